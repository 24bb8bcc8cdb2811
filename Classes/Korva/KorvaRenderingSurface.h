#pragma once

#include "Platform/OpenGLES/GLESContext.h"

struct RenderSurfaceBase;
typedef RenderSurfaceBase* RenderSurfaceHandle;

// One display's drawing surface: the layer that shows the picture, its GL
// context and the framebuffer objects the engine renders into. All zero until
// first built.
struct KorvaRenderingSurface
{
    GLESLayer* layer = nullptr;
    GLESContext* context = nullptr;
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    RenderSurfaceHandle korvaColorBuffer = nullptr;
    RenderSurfaceHandle korvaDepthBuffer = nullptr;
    unsigned systemFB = 0;
    unsigned systemColorRB = 0;
    unsigned targetFB = 0;
    unsigned targetColorRT = 0;
    unsigned msaaFB = 0;
    unsigned msaaColorRB = 0;
    unsigned depthRB = 0;
    unsigned systemW = 0, systemH = 0;
    unsigned targetW = 0, targetH = 0;
    unsigned colorFormat = 0;
    unsigned depthFormat = 0;
    int msaaSamples = 0;
    bool use32bitColor = false;
    bool use24bitDepth = false;
    bool allowScreenshot = false;
    bool useCVTextureCache = false;
};

// A rebuild request. Sizes of 0 or less mean "the screen size".
struct RenderingSurfaceParams
{
    int sampleCount = 0;
    int renderWidth = 0;
    int renderHeight = 0;
    bool use32bitColor = true;
    bool use24bitDepth = true;
    bool useCVTextureCache = false;
};

// GL internal formats of the surface.
enum
{
    kSurfaceColorRGBA8 = 0x8058,
    kSurfaceColorRGB565 = 0x8D62,
    kSurfaceDepth16 = 0x81A5,
    kSurfaceDepth24 = 0x81A6,
    kSurfaceDepth24Stencil8 = 0x88F0
};

// Extension flags, set once from the graphics device.
struct GLESExtensionFlags
{
    bool discard = false;
    bool multisample = false;
    bool packedDepthStencil = false;
};
void InitGLESExtensions();
GLESExtensionFlags& GLESExtensions();

void BuildScreenFramebuffer(KorvaRenderingSurface* s);
void ReleaseScreenFramebuffer(KorvaRenderingSurface* s);
void BuildTargetFramebuffers(KorvaRenderingSurface* s);
void ReleaseTargetFramebuffers(KorvaRenderingSurface* s);
void BuildDepthRenderbuffer(KorvaRenderingSurface* s);
void ReleaseDepthRenderbuffer(KorvaRenderingSurface* s);
// Binds msaaFB, else targetFB, else systemFB, and makes it the graphics
// device's default framebuffer.
void BindRenderingSurfaceFramebuffer(KorvaRenderingSurface* s);
unsigned RenderingSurfaceFramebuffer(const KorvaRenderingSurface* s);
void CreateKorvaRenderSurfaces(KorvaRenderingSurface* s);
void DestroyKorvaRenderSurfaces(KorvaRenderingSurface* s);

// What a rebuild did.
enum RebuildSteps
{
    kRebuiltNothing = 0,
    kRebuiltScreenFramebuffer = 1,
    kRebuiltTargetFramebuffers = 2,
    kRebuiltDepthRenderbuffer = 4,
    kRecreatedKorvaSurfaces = 8
};
// Rebuilds what the new parameters and screen size change; returns the
// RebuildSteps that ran.
unsigned RebuildRenderingSurface(KorvaRenderingSurface* s, const RenderingSurfaceParams& params, unsigned screenW,
                                 unsigned screenH);
void ResolveFrameForPresent(KorvaRenderingSurface* s, GLESContext* mainContext);
// Tears everything down: system objects, target and multisample objects,
// depth buffer, engine surfaces; then the context, and clears the surface.
void DestroyRenderingSurface(KorvaRenderingSurface* s);

bool IsMainDisplayMSAAEnabled();
// Whether the main display's colour buffer holds the presented frame until
// the next one draws (no multisample buffer, no lower-resolution target).
bool MainDisplayKeepsFrame();
RenderSurfaceHandle GetMainDisplayColorSurface();
