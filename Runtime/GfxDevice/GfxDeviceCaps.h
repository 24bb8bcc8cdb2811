#pragma once

#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The one capability record of the process: defaults at static
// initialisation, filled by InitGLES20 when the device is created (on the
// thread that owns the context), post-checked once, read-only afterwards.
struct GfxDeviceCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string fixedVersionString; // the version scripts see
    std::string driverVersionString;
    int vendorID = 0;
    int rendererID = 0;
    int shaderCaps = 20;
    float videoMemoryMB = 16.0f;
    int maxLights = 8;
    int maxAnisoLevel = 1;
    int maxTexUnits = 8;
    int maxTexCoords = 1;
    int maxTexImageUnits = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxMRTs = 1;
    bool supportsAnisotropicFilter = false;
    bool supportsMipBias = false;
    bool supportsMipMaxLevel = false;
    bool supportsFixedFunction = true;
    bool supportsMultisample = false;
    bool supportsMultisampledRenderToTexture = false;
    bool supportsSquaredBlendFactors = false;
    bool supportsSeparateAlphaBlend = false;
    bool supportsBlendSubtract = false;
    bool supportsBlendMinMax = false;
    bool supportsBlendLogicOps = false;
    bool supportsLoadTimeDXTCompression = false;
    bool supportsRenderTextureMipmaps = false;
    bool supportsTextureFormat[kTexFormatTotalCount];
    bool supportsRenderTextureFormat[kRTFormatCount];
    bool supports3DTextures = false;
    int npotSupport = 0; // 0 none, 1 restricted, 2 full
    int npotRenderTextureSupport = 0;
    bool supportsSRGB = false;
    bool supportsComputeShaders = false;
    bool supportsInstancing = false;
    bool supportsRenderTextures = false;
    bool supportsRenderToCubemap = false;
    bool supportsStencil = false;
    bool supportsStencilInDepthTexture = false;
    bool supportsDepthTextures = false;
    bool supportsDepthStencilTextures = false;
    bool supportsShadowSamplers = false;
    bool shadowKeywordOptionA = true;
    bool isMobileGPUVendor = false;
    bool supportsPackedDepthStencil = false;
    bool renderLoopOption = true;
    bool supportsHalfFloatVertices = false;
    bool meshColorOption = false;
    bool fontTextureOption = false;
    bool supportsGrabPass = true;
    bool supportsPrePassLighting = false;
    bool ignoresQualityShadowSetting = false;
    bool cubemapRenderOption = false;
    bool meshOption = false;
    bool renderTextureMipOptionA = false;
    bool renderTextureMipOptionB = false;
    bool shadowMapSizeOption = false;
    bool shadowKeywordOptionB = false;
    int maxVertexAttribs = 0;
    int maxVaryingVectors = 0;
    int maxSamples = 0;
    bool supportsGLSLPrograms = false;
    bool useSingleMappedRing = false;
    bool isPowerVROrAdreno = false;
    bool dynamicGeometryInClientMemory = false;
    bool customIndicesFromBuffers = false;
    bool supportsDepth24 = false;
    bool supportsMapBuffer = false;
    bool supportsMapBufferRange = false;
    bool supportsDiscardFramebuffer = false;
    bool supportsHalfFloatLinearFilter = false;
    bool supportsAppleMultisample = false;
    bool supportsImgMultisampledRenderToTexture = false;
    bool needsBlendStateWorkaround = false;
    bool useHighpFragmentPrecision = false;
    bool isAdrenoGPU = false;
    bool supportsNonLinearDepth = false;
    bool supportsNVDrawBuffers = false;
    bool supportsQcomAlphaTest = false;

    GfxDeviceCaps();
    // Back to the static defaults (tests fill the record more than once).
    void ResetToDefaults();
    void InitGLES20();
    void InitDeviceStrings();
    void PostInitialize();
};

extern GfxDeviceCaps gGraphicsCaps;

// Why this GPU cannot run the player; empty on this device.
std::string GetGpuUnsupportedReason(const GfxDeviceCaps& caps);

// Whole-token search of the driver's extension string (kept after the first
// successful fetch). False for a null or empty name or one with a space.
bool IsGLExtensionSupported(const char* name);
// Forgets the kept extension string (a new context, or a test's new source).
void ResetGLExtensionCache();

// The strings the capability rules read (GL_EXTENSIONS, GL_RENDERER,
// GL_VENDOR, GL_VERSION) come from this source: GL by default, fixture
// strings in tests. Null restores GL. Setting a source forgets the kept
// extension string.
typedef const char* (*GLCapsStringSource)(unsigned name);
void SetGLCapsStringSource(GLCapsStringSource source);
const char* GetGLCapsString(unsigned name);

// What the capability rules ask of the shell: physical memory in MB (0 when
// unknown), the device generation code and the system version text. Unset
// entries answer 0, 0 and "".
struct GfxDeviceCapsShellQueries
{
    int (*physicalMemoryMB)() = nullptr;
    int (*deviceGeneration)() = nullptr;
    const char* (*systemVersion)() = nullptr;
};
void SetGfxDeviceCapsShellQueries(const GfxDeviceCapsShellQueries& queries);

// The video memory estimate from the physical memory: rounded up to a power
// of two, divided by 4.
float EstimateVideoMemoryMB(int physicalMemoryMB);
// The driver words after "OpenGL ES <digit...>", or "n/a".
std::string ParseDriverVersion(const char* version);
