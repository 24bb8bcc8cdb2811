#pragma once

#include <map>
#include <string>

// The least OpenGL ES 2.0 graphics device the shell needs: capability record,
// texture-id table, clear, depth state, finish, present and the engine's
// render surfaces over framebuffer objects. The full device (state cache,
// vertex buffers, programs) takes its place behind these names.

struct GfxDeviceCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string rendererVersion;
    std::string driverVersion;
    float videoMemoryMB = 16.0f;
    bool hasRenderToTextureNPOT = false;
    // Bit 0: the linear colour space is supported.
    unsigned char colorSpaceFlags = 0;
    int maxVaryings = 0;
};

// An engine render surface over a framebuffer object's colour or depth
// storage.
struct RenderSurfaceHandle
{
    bool isColor = true;
    unsigned framebuffer = 0;
    unsigned renderbuffer = 0; // colour or depth renderbuffer (0 for a texture)
    unsigned texture = 0;      // colour texture (0 for a renderbuffer)
    int width = 0;
    int height = 0;
    bool wideFormat = false; // 32-bit colour or 24-bit depth
};

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();

    const GfxDeviceCaps& GetCaps() const { return m_Caps; }

    // Texture unit, engine texture id, dimension (2 = 2D, 4 = cube), bias.
    virtual void SetTexture(int unit, int textureID, int dimension, float bias);
    // Binds on unit 0 and sets wrap and filtering (0 point, 1 bilinear,
    // 2 trilinear with mip maps).
    virtual void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisotropy, bool hasMipMaps);

    virtual void Clear(unsigned flags, const float color[4], float depth, int stencil);
    virtual void DisableDepthTest();
    virtual void FinishRendering();
    // End of every player frame: hands the frame to the shell to present.
    virtual void PresentFrame();
    virtual void RestartFrameTiming();
    double GetFrameTimingRestartTime() const { return m_FrameTimingRestart; }

    RenderSurfaceHandle* CreateRenderColorSurface(RenderSurfaceHandle* existing, unsigned texture, unsigned framebuffer,
                                                  unsigned colorRB, int width, int height, bool is32bit);
    RenderSurfaceHandle* CreateRenderDepthSurface(RenderSurfaceHandle* existing, unsigned framebuffer, unsigned depthRB,
                                                  int width, int height, bool is24bit);
    void DestroyRenderSurface(RenderSurfaceHandle* surface);

    // The framebuffer object the device treats as the back buffer.
    void SetDefaultFramebuffer(unsigned framebuffer) { m_DefaultFramebuffer = framebuffer; }
    unsigned GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }

    // The engine texture id to GL name table.
    int AllocateTextureID() { return m_NextTextureID++; }
    void SetTextureName(int textureID, unsigned glName) { m_TextureNames[textureID] = glName; }
    unsigned GetTextureName(int textureID) const;

protected:
    GfxDeviceCaps m_Caps;

private:
    std::map<int, unsigned> m_TextureNames;
    int m_NextTextureID = 1;
    unsigned m_DefaultFramebuffer = 0;
    unsigned m_BoundTextures[8] = {};
    double m_FrameTimingRestart = 0.0;
};

// Hooks through which the device reaches the shell (the device never includes
// shell headers): the device creation for the main display and its present.
struct GfxDeviceShellHooks
{
    GfxDevice* (*createGfxDeviceForDisplay)() = nullptr;
    void (*presentMainDisplay)() = nullptr;
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);

// Creates the global device through the shell; true when there is one.
bool InitializeGfxDevice();
GfxDevice* GetGfxDevice();
void DestroyGfxDevice();
// The OpenGL ES 2.0 device over the current context (capabilities from GL).
GfxDevice* CreateGfxDeviceGLES20();
// Looks the name up in the GL extension string (fetched once, cached).
bool IsGLExtensionSupported(const char* name);
void ResetGLExtensionCache();
