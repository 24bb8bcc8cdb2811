#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES20.h"
#include "Runtime/GfxDevice/GfxDevice.h"

struct DeviceBlendState
{
    BlendStateDesc desc;
};

struct DeviceDepthState
{
    DepthStateDesc desc;
    unsigned glFunc;
};

struct DeviceStencilState
{
    StencilStateDesc desc;
    unsigned glFuncFront, glFailFront, glZFailFront, glPassFront;
    unsigned glFuncBack, glFailBack, glZFailBack, glPassBack;
};

struct DeviceRasterState
{
    RasterStateDesc desc;
};

// Orders descriptors by their raw bytes (callers clear them whole).
template <class Desc> struct DescBytesLess
{
    bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof(Desc)) < 0; }
};

// One texture unit of the device.
struct TextureUnitStateGLES20
{
    int boundTexture = -1; // GL name
    int dimension = 0;
    uint32_t colorCombiner = 0xFFFFFFFFu;
    uint32_t alphaCombiner = 0xFFFFFFFFu;
    float constantColor[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    int texGenMode = -1;
    Matrix4x4f textureMatrix;
    bool identityMatrix = true;
    bool projectiveMatrix = false;
    bool usesPositionTexGen = false;
    bool usesNormalTexGen = false;
};

class DynamicGLES2VBO;

// A fixed-function texture-stage setup: the packed combiner words of each
// stage (built by CreateTextureCombiners from the shader system's stages,
// or filled directly).
struct TextureCombinersGLES20
{
    int stageCount = 0;
    Glimweave::TextureStage stages[8];
    uint32_t colorCombiners[8] = {};
    uint32_t alphaCombiners[8] = {};
};

// One vertex of immediate-mode drawing (124 bytes).
struct ImmediateVertexGLES20
{
    float position[3];
    float normal[3];
    uint8_t color[4]; // red first
    float texCoords[8][3];
};
static_assert(sizeof(ImmediateVertexGLES20) == 124, "immediate vertex is 124 bytes");

// Vertices gathered between ImmediateBegin and ImmediateEnd.
struct ImmediateModeRecordGLES20
{
    enum
    {
        kQuadCount = 2048,
        kBatchLimit = 2044
    };
    std::vector<ImmediateVertexGLES20> vertices;
    ImmediateVertexGLES20 current = {};
    int shape = 0;                     // 0 triangles, 1 triangle strip, 2 quads, 3 lines
    std::vector<uint16_t> quadIndices; // triangles of 2048 quads
    unsigned quadIndexBuffer = 0;
};
class GlslGpuProgramGLES20;
class FixedFunctionProgramGLES20;
class UniformCacheGLES20;

// The device's copy of the GL pipeline state; "unknown" values are ones no
// real setting equals, so the next setting reaches GL.
struct DeviceStateGLES20
{
    unsigned renderTargetFramebuffer = 0;
    unsigned resolveFramebuffer = 0;
    int depthFunc = -1;
    int depthWrite = -1;
    // The bound target's depth buffer holds the far plane (1.0) everywhere:
    // it was cleared whole to it, and no state that writes depth has been
    // set since. A draw that writes no depth and tests less-or-equal (or
    // always) then passes the test at every fragment, so the test is left
    // off for it (`depthTestSkipped`): the rasteriser reads no depth for
    // the interface's draws, and every pixel comes out the same.
    bool depthAtFarPlane = false;
    bool depthTestSkipped = false;
    int blendEnabled = -1;
    int blendSrcRGB = -1, blendDstRGB = -1, blendSrcAlpha = -1, blendDstAlpha = -1;
    int blendEquationRGB = -1, blendEquationAlpha = -1;
    int alphaTestFunc = -1;
    float alphaTestRef = -1.0f;
    int cullMode = -1;
    bool flipWinding = false;
    bool revertBackfacing = false;
    int normalizationMode = -1;
    int scissorEnabled = -1;
    bool lightingEnabled = false;
    bool separateSpecular = false;
    float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmission[4];
    float ambientColor[4];
    float materialShininess = -1.0f;
    int colorMaterialMode = -1;
    float polygonOffsetFactor = -1000.0f;
    float polygonOffsetUnits = -1000.0f;
    int colorMask = -1;
    float currentColor[4];
    TextureUnitStateGLES20 textureUnits[8];
    int activeUnitCount = 0;
    int activeTextureUnit = -1;
    uint32_t positionTexGenMask = 0;
    uint32_t normalTexGenMask = 0;
    int lightCount = 0;
    int lightKinds[8];
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    uint32_t matrixDirty = 7;
    DynamicGLES2VBO* dynamicVBO = nullptr;
    bool vertexColorPresent = true;
    int viewport[4] = {0, 0, 0, 0};
    int scissorRect[4] = {0, 0, 0, 0};
    int topology = 0;
    GlslGpuProgramGLES20* activeGpuProgram = nullptr;
    GpuProgramParameters* activeProgramParameters = nullptr;
    std::vector<uint8_t> activeProgramValues;
    int currentProgram = -1;
    std::map<BlendStateDesc, DeviceBlendState, DescBytesLess<BlendStateDesc>> blendStates;
    std::map<DepthStateDesc, DeviceDepthState, DescBytesLess<DepthStateDesc>> depthStates;
    std::map<StencilStateDesc, DeviceStencilState, DescBytesLess<StencilStateDesc>> stencilStates;
    std::map<RasterStateDesc, DeviceRasterState, DescBytesLess<RasterStateDesc>> rasterStates;
    const DeviceBlendState* currentBlendState = nullptr;
    const DeviceDepthState* currentDepthState = nullptr;
    const DeviceStencilState* currentStencilState = nullptr;
    int stencilRef = -1;
    const DeviceRasterState* currentRasterState = nullptr;
    ImmediateModeRecordGLES20 immediate;

    // Back to the unknown values (the state-object caches, the current
    // state objects, the utility framebuffers, the dynamic buffer and the
    // topology are kept).
    void Invalidate();
};

class GfxDeviceGLES20 : public GfxThreadableDevice
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetRenderingToTexture(bool) override {}
    bool IsRenderingToTexture() const override { return false; }
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetRevertBackfacing(bool enable) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& outMatrix) override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_State.worldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override { return m_State.projectionMatrix; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_State.projectionMatrix; }
    void SetNormalizationAndWinding(int normalMode, bool flipWinding) override;
    void SetLightingModes(bool lighting, bool separateSpecular, int colorMaterial) override;
    void SetMaterialColors(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                           const ColorRGBAf& emission, float shininess) override;
    void SetColor(const ColorRGBAf& color) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int out[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissorEnabled == 1; }
    void GetScissorRect(int out[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int stageCount, const Glimweave::TextureStage* stages,
                                                  const Glimweave::PropertySheet* sheet, bool hasVertexColor,
                                                  bool separateSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Glimweave::PropertySheet* sheet) override;
    void SetTexture(int shaderStage, int unit, int samplerUnit, TextureID texture, TextureDimension dim,
                    float mipBias) override;
    // Makes unit 0 the active unit (uploads and parameters go to the texture
    // bound there), keeping the cache true.
    void ActivateTextureUnitZero();
    void SetTextureParams(TextureID texture, TextureDimension dim, int filterMode, int wrapMode, int anisoLevel,
                          bool hasMipMap, int colorSpace) override;
    void SetTextureTransform(int unit, TextureDimension dim, int texGenMode, bool identity,
                             const float matrix[16]) override;
    void SetTextureLabel(TextureID, const char*) override {}
    bool HasActiveProgram() override { return m_State.activeGpuProgram != nullptr; }
    void DestroySubProgram(Glimweave::SubProgram* subProgram) override;
    void DisableLightsFrom(int firstLight) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbientColor(const float rgba[4]) override;
    void EnableFog(const FogParams& fog) override;
    void DisableFog() override;
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    GpuSkinBuffer* CreateGpuSkinBuffer() override { return nullptr; }
    void DeleteGpuSkinBuffer(GpuSkinBuffer*) override {}
    void DrawGpuSkinnedMesh(GpuSkinBuffer*, int) override {}
    void UpdateGpuSkinSource(GpuSkinBuffer*, int, const void*, bool) override {}
    void SkinWithGpuBuffer(GpuSkinBuffer*, const void*, int) override {}
    RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                           TextureDimension dim, int format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dim,
                                           int depthFormat, uint32_t createFlags) override;
    void DestroySurface(RenderSurfaceHandle& surface) override;
    bool SetRenderTargets(int colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int cubeFace) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    void SetSurfaceParams(RenderSurfaceHandle, int, int) override {}
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, int dataSize, int width,
                         int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    bool PresentsAtFrameEnd() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override { return true; }
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitive) override;
    void ImmediateEnd() override;
    bool ReadbackPixelsRGBA32(int x, int y, int width, int height, uint8_t* out) override;
    bool ReadbackImage(ImageReference& destination, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionTexGen(int unit) const override;
    bool IsNormalTexGen(int unit) const override;
    bool AnyPositionTexGen() const override;
    bool AnyNormalTexGen() const override;
    void ReleaseContextResources() override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    intptr_t GetNativeTexturePointer(TextureID texture) override { return GetNativeTextureID(texture); }
    void ReservedHook120(int) override {}
    void ReservedHook121(int) override {}
    bool IsThreadable() const override { return true; }
    void SetTextureStages(TextureCombinersHandle combiners, const TexEnvData* records,
                          const float constantColors[][4]) override;
    void SetShaderProgram(GpuProgram* const programs[6], GpuProgramParameters* const params[6],
                          const uint8_t* const values[6]) override;
    int CreateSubProgram(Glimweave::SubProgram* subProgram, int fogMode) override;

    // Device-internal operations other device code calls.
    void UseGLProgram(unsigned program);
    void UpdateFramebufferDepthFormat();
    // Depth test off without touching the current depth state (the shell
    // after drawing its own full-screen image).
    void ForceDepthTestOff();
    // The depth test as GL_NEVER (off) or a compare function, sent to GL
    // when it differs from the last.
    void ApplyDepthFunc(unsigned func);
    void ForgetDepthContents();
    // The GL name of a texture id; a new name is generated and stored for an
    // id without one.
    unsigned GetOrCreateGLTexture(TextureID texture);
    // The framebuffer the device treats as the window's (the shell notes it
    // when it binds its surface), with its size in pixels when the shell
    // knows it (0: not known).
    void SetMainFramebuffer(unsigned framebuffer, int width = 0, int height = 0)
    {
        m_MainFramebuffer = framebuffer;
        m_MainFramebufferNoted = true;
        m_MainFramebufferSize[0] = width;
        m_MainFramebufferSize[1] = height;
    }
    unsigned GetMainFramebuffer() const { return m_MainFramebuffer; }
    int GetFramebufferDepthFormat() const { return m_FramebufferDepthFormat; }
    bool ActiveTargetHasColor() const;
    // The render-texture format of the first active colour surface; for the
    // back buffer, found from GL's colour bits.
    int GetActiveColorFormat() const;
    bool IsActiveTargetMultisampled() const;
    // A temporary colour surface holding the resolved image of the
    // multisampled main display, left attached to drawFramebuffer (bound);
    // null without multisample renderbuffers. The caller destroys it.
    RenderSurfaceHandle CreateResolvedDisplayCopy(RenderSurfaceHandle display, int format, unsigned drawFramebuffer,
                                                  unsigned readFramebuffer);
    // Resolves a multisampled renderbuffer into a texture through the two
    // framebuffers; the bound framebuffer is kept.
    void ResolveMultisampleAPPLE(unsigned texture, unsigned renderbuffer, unsigned drawFramebuffer,
                                 unsigned readFramebuffer);
    // The render-target and resolve framebuffers, generated on first use.
    void EnsureUtilityFramebuffers();

    void SetTopology(int topology) { m_State.topology = topology; }
    void SetVertexColorPresent(bool present) { m_State.vertexColorPresent = present; }

    DeviceStateGLES20& GetState() { return m_State; }
    const DeviceStateGLES20& GetState() const { return m_State; }

    // The fixed-function path of BeforeDrawCall: picks (building on first
    // use) the program for the current fixed-function state.
    typedef FixedFunctionProgramGLES20* (*FixedFunctionProgramSource)(GfxDeviceGLES20& device);
    void SetFixedFunctionProgramSource(FixedFunctionProgramSource source) { m_PrepareFixedFunctionDraw = source; }
    // Re-creates the engine's resources after a context change (textures,
    // shaders, render textures: flag bits 4, 2, 1); filled by the modules
    // that own them.
    void SetReloadGraphicsResourcesHook(void (*reload)(int flags)) { m_ReloadGraphicsResources = reload; }

    // Makes the back-buffer surfaces the targets and binds the window's
    // framebuffer.
    void BindMainFramebuffer();

private:
    enum
    {
        kMaxColorTargets = 4
    };
    void InitBackBufferSurfaces();
    void LeaveTarget();
    void EnterTarget();
    void ApplyFrontFace();
    void ApplyBuiltinStateUniforms(GpuProgramParameters& params, UniformCacheGLES20& cache);
    // The renderer's property block given to slot 50, over the program's
    // values: textures by sampler name, values by uniform name and row count.
    void ApplyCustomProperties(GpuProgramParameters& params, UniformCacheGLES20& cache);
    void NoteMainFramebuffer();

    DeviceStateGLES20 m_State;
    unsigned m_MainFramebuffer = 0;
    bool m_MainFramebufferNoted = false;
    int m_MainFramebufferSize[2] = {0, 0};
    // The scissor rectangle holds every pixel of the bound target.
    bool ScissorHoldsTarget() const;
    int m_FramebufferDepthFormat = 0;
    RenderSurfaceHandle m_ActiveColor = nullptr;
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    RenderSurfaceHandle m_ActiveColors[kMaxColorTargets] = {};
    int m_ActiveColorCount = 0;
    int m_ActiveMip = 0;
    int m_ActiveFace = -1;
    FixedFunctionProgramSource m_PrepareFixedFunctionDraw = nullptr;
    void (*m_ReloadGraphicsResources)(int flags) = nullptr;
};

GfxDeviceGLES20& GetGLES20Device();

// While it lives, a multisampled main display is read through a resolved
// copy in the given format, bound as the current framebuffer; on leaving,
// the framebuffer bound before is bound again and the copy destroyed.
// Nothing happens when the current target is not multisampled or the device
// has no multisample renderbuffers.
class ScopedResolvedDisplayCopy
{
public:
    ScopedResolvedDisplayCopy(GfxDeviceGLES20& device, int format);
    ~ScopedResolvedDisplayCopy();
    ScopedResolvedDisplayCopy(const ScopedResolvedDisplayCopy&) = delete;
    ScopedResolvedDisplayCopy& operator=(const ScopedResolvedDisplayCopy&) = delete;
    RenderSurfaceHandle Get() const { return m_Copy; }

private:
    GfxDeviceGLES20& m_Device;
    RenderSurfaceHandle m_Copy = nullptr;
    int m_Bound = 0;
};
// The main display's colour surface when the current target draws
// multisampled into it and the device resolves multisample renderbuffers;
// null otherwise.
RenderSurfaceHandle MultisampledDisplayToResolve(const GfxDeviceGLES20& device);

// Writes one light's built-in vectors (colour, view-space position or
// direction, spot direction and attenuation).
void SetupVertexLightParams(BuiltinParamValues& values, int index, const GfxVertexLight& light);
