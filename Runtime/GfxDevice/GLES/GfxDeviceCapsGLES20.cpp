/*
 * Finds out what the current GL context can do and stores it in a GfxDeviceCaps. InitGLES20 needs
 * a current context: it reads the driver strings, loads the extension entry points, then settles
 * the flags from fixed values, extension names, integer queries, trial framebuffers and the
 * renderer name. PostInitialize combines some of those results, so it comes after. Driver strings
 * pass through GetGLCapsString and machine facts through the shell queries; both sources are
 * replaceable file-wide state, as is the cached extension list, so install them before
 * initialising.
 */
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

GfxDeviceCaps gGraphicsCaps;

namespace
{
GLCapsStringSource s_StringSource = nullptr;
GfxDeviceCapsShellQueries s_ShellQueries;
// Borrowed pointer to the extension list, fetched on first use; null means there is no list yet.
const char* s_Extensions = nullptr;

// Checks a version text "a.b.c" against "x.y" numerically, part by part.
int CompareVersions(const char* a, const char* b)
{
    // Goes on while either text has characters left. A missing part reads as 0 because strtol
    // finds no digits, so "5" equals "5.0" and "4.3" is below "4.3.1". Parts compare as numbers,
    // which puts "4.10" above "4.3". Text after the digits is skipped, so "4.3b2" equals "4.3".
    while (*a || *b)
    {
        long x = std::strtol(a, const_cast<char**>(&a), 10);
        long y = std::strtol(b, const_cast<char**>(&b), 10);
        if (x != y)
            return x < y ? -1 : 1;
        if (*a == '.')
            ++a;
        else
            while (*a && *a != '.')
                ++a;
        if (*b == '.')
            ++b;
        else
            while (*b && *b != '.')
                ++b;
    }
    return 0;
}

int GetInteger(GLenum name, int fallback)
{
    // glGetIntegerv writes nothing when it rejects the name, so the preset fallback is what comes
    // back then.
    GLint value = fallback;
    g_GL.GetIntegerv(name, &value);
    return value;
}

// Checks whether a colour texture of the format can be rendered to, with a
// 16-bit depth renderbuffer beside it. Restores the bindings it changes.
class RenderTargetFormatProbe
{
public:
    // Saves the current bindings first, then leaves the probe's own framebuffer bound.
    // IsRenderable attaches to whatever framebuffer is bound, so nothing else may rebind it during
    // the probe's life.
    RenderTargetFormatProbe()
    {
        g_GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &m_SavedFramebuffer);
        g_GL.GetIntegerv(GL_RENDERBUFFER_BINDING, &m_SavedRenderbuffer);
        g_GL.GenFramebuffers(1, &m_Framebuffer);
        g_GL.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        g_GL.GenRenderbuffers(1, &m_Depth);
        g_GL.BindRenderbuffer(GL_RENDERBUFFER, m_Depth);
        g_GL.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
        g_GL.GenTextures(1, &m_Texture);
    }
    ~RenderTargetFormatProbe()
    {
        // Detaching acts on the bound framebuffer, so it must come before the saved one is bound
        // again; the other way round it would strip the caller's attachments.
        g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        g_GL.BindFramebuffer(GL_FRAMEBUFFER, m_SavedFramebuffer);
        g_GL.DeleteFramebuffers(1, &m_Framebuffer);
        g_GL.BindRenderbuffer(GL_RENDERBUFFER, m_SavedRenderbuffer);
        g_GL.DeleteRenderbuffers(1, &m_Depth);
        g_GL.DeleteTextures(1, &m_Texture);
    }
    bool IsRenderable(GLenum internalFormat, GLenum format, GLenum type)
    {
        g_GL.BindTexture(GL_TEXTURE_2D, m_Texture);
        // The default minification filter needs mipmaps, which this one-level texture does not
        // have.
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Respecifies the same texture on each call, so one probe can test several formats in
        // turn. The 8 by 8 size matches the depth buffer, as OpenGL ES 2.0 wants attachments of
        // equal size.
        g_GL.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, 8, 8, 0, format, type, nullptr);
        g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);
        g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
        const GLenum status = g_GL.CheckFramebufferStatus(GL_FRAMEBUFFER);
        g_GL.BindTexture(GL_TEXTURE_2D, 0);
        return status == GL_FRAMEBUFFER_COMPLETE;
    }

private:
    GLint m_SavedFramebuffer = 0;
    GLint m_SavedRenderbuffer = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_Depth = 0;
    GLuint m_Texture = 0;
};

// Prints a long text in pieces of at most 1023 characters, breaking at line
// ends where there are any.
void PrintTextByLines(const char* text)
{
    const size_t kPiece = 1023;
    while (*text)
    {
        // A line of 2500 characters comes out as pieces of 1023, 1023 and 454. The newline is
        // consumed only when the piece stopped at it, so a line of exactly 1023 characters does
        // not print an extra blank line.
        size_t n = 0;
        while (text[n] && text[n] != '\n' && n < kPiece)
            ++n;
        ConsolePrint("%.*s\n", int(n), text);
        text += n;
        if (*text == '\n')
            ++text;
    }
}

std::string StringOrUnknown(const char* s)
{
    return s ? s : "<unknown>";
}
} // namespace

void SetGLCapsStringSource(GLCapsStringSource source)
{
    // The cached list belongs to the previous source, so it is dropped along with it. A null
    // source goes back to asking the driver.
    s_StringSource = source;
    ResetGLExtensionCache();
}

const char* GetGLCapsString(unsigned name)
{
    if (s_StringSource)
        return s_StringSource(name);
    return reinterpret_cast<const char*>(g_GL.GetString(name));
}

void SetGfxDeviceCapsShellQueries(const GfxDeviceCapsShellQueries& queries)
{
    s_ShellQueries = queries;
}

bool IsGLExtensionSupported(const char* name)
{
    // Only the pointer is kept, so the source's string must stay valid until the cache is reset. A
    // null answer is not remembered: the next call asks again.
    if (!s_Extensions)
    {
        s_Extensions = GetGLCapsString(GL_EXTENSIONS);
        if (!s_Extensions)
            return false;
    }
    // An empty name would match at any position, and one with a space could span two entries.
    if (!name || !*name || std::strchr(name, ' '))
        return false;
    const size_t length = std::strlen(name);
    for (const char* hit = std::strstr(s_Extensions, name); hit; hit = std::strstr(hit + 1, name))
    {
        // Only whole words count: "GL_EXT_texture" must not be found inside "GL_EXT_texture_rg". A
        // partial hit moves the search on by one character, since the real entry may come later in
        // the list.
        const bool startsWord = hit == s_Extensions || hit[-1] == ' ';
        const bool endsWord = hit[length] == 0 || hit[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

void ResetGLExtensionCache()
{
    s_Extensions = nullptr;
}

float EstimateVideoMemoryMB(int physicalMemoryMB)
{
    // Also keeps m at 1 or more below, as __builtin_clz is undefined for 0.
    if (physicalMemoryMB <= 1)
        return 0.0f;
    // Rounded up to a power of two in 64 bits, so large sizes do not
    // overflow the shift.
    const uint32_t m = uint32_t(physicalMemoryMB) - 1;
    // Subtracting one first leaves exact powers unchanged: 512 gives m = 511, 23 leading zeros and
    // 1 << 9 = 512, so the estimate is 128. A size of 513 rounds up to 1024 and gives 256.
    const uint64_t rounded = uint64_t(1) << (32 - __builtin_clz(m));
    return float(rounded / 4);
}

std::string ParseDriverVersion(const char* version)
{
    if (!version)
        return "n/a";
    const char* p = version;
    // Word 1 begins "OpenGL", word 2 "ES", word 3 with a digit; each word is
    // followed by a space.
    const char* words[3];
    // Leaves p just after the third space. "OpenGL ES 2.0 build 7" yields "build 7", while "OpenGL
    // ES 2.0" has no third space and yields "n/a".
    for (int i = 0; i < 3; ++i)
    {
        words[i] = p;
        const char* space = std::strchr(p, ' ');
        if (!space)
            return "n/a";
        p = space + 1;
    }
    if (std::strncmp(words[0], "OpenGL", 6) != 0 || std::strncmp(words[1], "ES", 2) != 0 || words[2][0] < '0' ||
        words[2][0] > '9')
        return "n/a";
    return p;
}

GfxDeviceCaps::GfxDeviceCaps()
{
    // Relies on enumerator order: each format up to kTexFormatRGBA4444 starts as supported, so a
    // format inserted before it becomes supported by default.
    for (int f = 0; f < kTexFormatTotalCount; ++f)
        supportsTextureFormat[f] = f <= kTexFormatRGBA4444;
    for (int f = 0; f < kRTFormatCount; ++f)
        supportsRenderTextureFormat[f] = f == kRTFormatDefault || f == kRTFormatDefaultHDR;
}

void GfxDeviceCaps::ResetToDefaults()
{
    *this = GfxDeviceCaps();
}

void GfxDeviceCaps::InitDeviceStrings()
{
    vendorID = 0;
    rendererID = 0;
    rendererString = StringOrUnknown(GetGLCapsString(GL_RENDERER));
    vendorString = StringOrUnknown(GetGLCapsString(GL_VENDOR));
    versionString = StringOrUnknown(GetGLCapsString(GL_VERSION));
    driverVersionString = ParseDriverVersion(versionString.c_str());
    fixedVersionString = versionString;
    ConsolePrint("Renderer: %s\n", rendererString.c_str());
    ConsolePrint("Vendor:   %s\n", vendorString.c_str());
    ConsolePrint("Version:  %s\n", versionString.c_str());
    if (const char* extensions = GetGLCapsString(GL_EXTENSIONS))
        PrintTextByLines(extensions);
    else
        ConsolePrint("glGetString(GL_EXTENSIONS) - failure");
    // With no memory query installed the size counts as 0, and so does the estimate.
    videoMemoryMB = EstimateVideoMemoryMB(s_ShellQueries.physicalMemoryMB ? s_ShellQueries.physicalMemoryMB() : 0);
}

void GfxDeviceCaps::InitGLES20()
{
    InitDeviceStrings();
    // Has to run before the checks below that test g_GL entries as well as extension names. Until
    // it has run those entries are null, and the features would be reported as absent.
    LoadGLExtensionFunctions();
    shaderCaps = 30;
    maxLights = 4;

    supportsAnisotropicFilter = IsGLExtensionSupported("GL_EXT_texture_filter_anisotropic");
    maxAnisoLevel = supportsAnisotropicFilter ? GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;

    // Kept within 1 to 8, so a driver reporting 32 units gives 8. The per-unit arrays of
    // FixedFunctionStateGLES20 also hold eight entries.
    maxTexUnits = GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 8);
    if (maxTexUnits > 8)
        maxTexUnits = 8;
    if (maxTexUnits < 1)
        maxTexUnits = 1;
    maxTexCoords = maxTexImageUnits = maxTexUnits;
    // The value already in the field serves as the fallback, so a failed query leaves the limit as
    // it was.
    maxTextureSize = GetInteger(GL_MAX_TEXTURE_SIZE, maxTextureSize);
    maxCubeMapSize = GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE, maxCubeMapSize);
    maxRenderTextureSize = GetInteger(GL_MAX_RENDERBUFFER_SIZE, maxRenderTextureSize);

    supportsMipBias = IsGLExtensionSupported("GL_EXT_texture_lod_bias");
    supportsMipMaxLevel = IsGLExtensionSupported("GL_APPLE_texture_max_level");
    supportsAppleMultisample = IsGLExtensionSupported("GL_APPLE_framebuffer_multisample");
    // Both the name and the entry points are required, because eglGetProcAddress may return a
    // non-null pointer for a function the context does not support.
    supportsImgMultisampledRenderToTexture = IsGLExtensionSupported("GL_IMG_multisampled_render_to_texture") &&
                                             g_GL.RenderbufferStorageMultisampleIMG &&
                                             g_GL.FramebufferTexture2DMultisampleIMG;
    supportsMultisampledRenderToTexture = supportsImgMultisampledRenderToTexture;
    supportsMultisample = supportsAppleMultisample || supportsMultisampledRenderToTexture;

    supportsSquaredBlendFactors = true;
    supportsSeparateAlphaBlend = true;
    supportsBlendSubtract = true;
    supportsBlendMinMax = IsGLExtensionSupported("GL_EXT_blend_minmax");
    supportsBlendLogicOps = false;
    supportsRenderTextureMipmaps = true;
    supports3DTextures = false;
    // Core OpenGL ES 2.0 takes non-power-of-two textures only with clamped edges and no mipmaps;
    // level 2 means an extension lifts those limits.
    npotSupport = 1;
    if (IsGLExtensionSupported("GL_OES_texture_npot") || IsGLExtensionSupported("GL_ARB_texture_non_power_of_two"))
        npotSupport = 2;
    npotRenderTextureSupport = npotSupport;
    supportsRenderTextures = true;
    shadowKeywordOptionA = false;
    renderLoopOption = false;
    supportsRenderToCubemap = true;

    const bool s3tc = IsGLExtensionSupported("GL_EXT_texture_compression_s3tc");
    supportsTextureFormat[kTexFormatARGB32] = false;
    supportsTextureFormat[kTexFormatBGR24] = false;
    supportsTextureFormat[kTexFormatAlphaLum16] = false;
    // The s3tc extension covers all three DXT formats; without it each can still be enabled by an
    // extension of its own.
    supportsTextureFormat[kTexFormatDXT1] = s3tc || IsGLExtensionSupported("GL_EXT_texture_compression_dxt1");
    supportsTextureFormat[kTexFormatDXT3] = s3tc || IsGLExtensionSupported("GL_CHROMIUM_texture_compression_dxt3");
    supportsTextureFormat[kTexFormatDXT5] = s3tc || IsGLExtensionSupported("GL_CHROMIUM_texture_compression_dxt5");
    for (int f = kTexFormatPVRTC_RGB2; f <= kTexFormatPVRTC_RGBA4; ++f)
        supportsTextureFormat[f] = IsGLExtensionSupported("GL_IMG_texture_compression_pvrtc");
    supportsTextureFormat[kTexFormatETC_RGB4] = IsGLExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = IsGLExtensionSupported("GL_AMD_compressed_ATC_texture") ||
                     IsGLExtensionSupported("GL_ATI_texture_compression_atitc");
    supportsTextureFormat[kTexFormatATC_RGB4] = atc;
    supportsTextureFormat[kTexFormatATC_RGBA8] = atc;
    supportsTextureFormat[kTexFormatBGRA32] = IsGLExtensionSupported("GL_APPLE_texture_format_BGRA8888") ||
                                              IsGLExtensionSupported("GL_EXT_texture_format_BGRA8888");

    supportsRenderTextureFormat[kRTFormatARGB32] = true;
    const bool halfFloat =
        IsGLExtensionSupported("GL_EXT_color_buffer_half_float") && IsGLExtensionSupported("GL_OES_texture_half_float");
    const bool rg = IsGLExtensionSupported("GL_EXT_texture_rg");
    const bool floatTextures = IsGLExtensionSupported("GL_OES_texture_float");
    supportsRenderTextureFormat[kRTFormatARGBHalf] = halfFloat;
    supportsRenderTextureFormat[kRTFormatRGHalf] = halfFloat && rg;
    supportsRenderTextureFormat[kRTFormatRHalf] = halfFloat && rg;
    supportsRenderTextureFormat[kRTFormatR8] = rg;
    {
        // The block ends the probe's life here, so the caller's framebuffer and renderbuffer are
        // bound again before the remaining queries. These formats are tried out on the driver,
        // unlike the half-float ones above, which follow from extension names alone.
        RenderTargetFormatProbe probe;
        supportsRenderTextureFormat[kRTFormatRGB565] = probe.IsRenderable(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        supportsRenderTextureFormat[kRTFormatARGB4444] =
            probe.IsRenderable(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        supportsRenderTextureFormat[kRTFormatARGB1555] =
            probe.IsRenderable(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
        // Cleared first so that they stay off without float textures. The one- and two-channel
        // formats also need GL_EXT_texture_rg, which defines the enums passed to the probe.
        supportsRenderTextureFormat[kRTFormatARGBFloat] = false;
        supportsRenderTextureFormat[kRTFormatRFloat] = false;
        supportsRenderTextureFormat[kRTFormatRGFloat] = false;
        if (floatTextures)
        {
            supportsRenderTextureFormat[kRTFormatARGBFloat] = probe.IsRenderable(GL_RGBA, GL_RGBA, GL_FLOAT);
            if (rg)
            {
                supportsRenderTextureFormat[kRTFormatRFloat] = probe.IsRenderable(GL_RED_EXT, GL_RED_EXT, GL_FLOAT);
                supportsRenderTextureFormat[kRTFormatRGFloat] = probe.IsRenderable(GL_RG_EXT, GL_RG_EXT, GL_FLOAT);
            }
        }
    }

    // Case-sensitive substring matches on the renderer string, so "Mali-400 MP" counts as Mali.
    // The unknown-renderer text matches none of them.
    const bool powerVR = rendererString.find("PowerVR") != std::string::npos;
    const bool mali = rendererString.find("Mali") != std::string::npos;
    const bool adreno = rendererString.find("Adreno") != std::string::npos;

    const bool packedDepthStencil = IsGLExtensionSupported("GL_OES_packed_depth_stencil");
    supportsStencilInDepthTexture = packedDepthStencil;
    supportsPackedDepthStencil = packedDepthStencil;
    supportsStencil = packedDepthStencil;
    // Withdraws only stencil inside depth textures; plain stencil and packed depth-stencil stay
    // on. The loss carries over to supportsDepthStencilTextures just below and to pre-pass
    // lighting in PostInitialize, so this must come before both.
    if (adreno && !IsGLExtensionSupported("GL_OES_depth_texture_cube_map"))
        supportsStencilInDepthTexture = false;
    supportsDepthTextures =
        IsGLExtensionSupported("GL_OES_depth_texture") || IsGLExtensionSupported("GL_GOOGLE_depth_texture");
    supportsDepthStencilTextures = supportsStencilInDepthTexture && supportsDepthTextures;
    supportsDepth24 = IsGLExtensionSupported("GL_OES_depth24");
    supportsShadowSamplers = IsGLExtensionSupported("GL_EXT_shadow_samplers");
    supportsRenderTextureFormat[8] = false;
    supportsRenderTextureFormat[10] = false;
    supportsRenderTextureFormat[kRTFormatDepth] = supportsDepthTextures;
    supportsRenderTextureFormat[kRTFormatShadowMap] = supportsShadowSamplers;

    supportsHalfFloatVertices = IsGLExtensionSupported("GL_OES_vertex_half_float");
    meshColorOption = false;
    supportsSRGB = IsGLExtensionSupported("GL_EXT_sRGB") && IsGLExtensionSupported("GL_NV_sRGB_formats");
    ignoresQualityShadowSetting = true;
    supportsGLSLPrograms = true;
    // Stands in as the fallback when the actual limit is queried near the end.
    maxVertexAttribs = 16;
    supportsNonLinearDepth = IsGLExtensionSupported("GL_NV_depth_nonlinear");
    supportsQcomAlphaTest = IsGLExtensionSupported("GL_QCOM_alpha_test") && g_GL.AlphaFuncQCOM;
    supportsMapBuffer = IsGLExtensionSupported("GL_OES_mapbuffer") && g_GL.MapBufferOES && g_GL.UnmapBufferOES;
    // Ranges mapped through this extension are released with the OES unmap call, hence the check
    // on an entry from GL_OES_mapbuffer.
    supportsMapBufferRange =
        IsGLExtensionSupported("GL_EXT_map_buffer_range") && g_GL.MapBufferRangeEXT && g_GL.UnmapBufferOES;

    if (IsGLExtensionSupported("GL_NV_draw_buffers") && IsGLExtensionSupported("GL_NV_fbo_color_attachments"))
    {
        supportsNVDrawBuffers = g_GL.DrawBuffersNV != nullptr;
        if (supportsNVDrawBuffers)
        {
            // Limited to 1 to 4 targets: a driver reporting 8 gives 4. Where the extensions or the
            // entry point are absent, maxMRTs is left as it was.
            maxMRTs = GetInteger(GL_MAX_DRAW_BUFFERS_NV, 1);
            if (maxMRTs < 1)
                maxMRTs = 1;
            if (maxMRTs > 4)
                maxMRTs = 4;
        }
    }
    else
        supportsNVDrawBuffers = false;

    // Queries that are not installed give 0 and an empty text, which leaves the workaround flag
    // untouched.
    const int generation = s_ShellQueries.deviceGeneration ? s_ShellQueries.deviceGeneration() : 0;
    const char* system = s_ShellQueries.systemVersion ? s_ShellQueries.systemVersion() : "";
    // The version range includes 4.3 and excludes 5.0: "4.3.1" qualifies, "4.2.2" and "5.0" do
    // not. The null and empty tests come first because CompareVersions dereferences its arguments
    // at once.
    if (generation == 10 && system && *system && CompareVersions(system, "4.3") >= 0 &&
        CompareVersions(system, "5.0") < 0)
        needsBlendStateWorkaround = true;

    isPowerVROrAdreno = powerVR || adreno;
    isMobileGPUVendor = powerVR || mali || adreno;
    dynamicGeometryInClientMemory = isMobileGPUVendor;
    isAdrenoGPU = adreno;
    useHighpFragmentPrecision = adreno;
    supportsDiscardFramebuffer = IsGLExtensionSupported("GL_EXT_discard_framebuffer") && g_GL.DiscardFramebufferEXT;
    supportsHalfFloatLinearFilter = IsGLExtensionSupported("GL_OES_texture_half_float_linear");
    customIndicesFromBuffers = true;
    useSingleMappedRing = false;

    maxVertexAttribs = GetInteger(GL_MAX_VERTEX_ATTRIBS, maxVertexAttribs);
    maxVaryingVectors = GetInteger(GL_MAX_VARYING_VECTORS, maxVaryingVectors);
    // The enum of each sample query comes from its extension, so it is asked only where that
    // extension was found. With both present, the IMG answer replaces the Apple one.
    if (supportsAppleMultisample)
        maxSamples = GetInteger(GL_MAX_SAMPLES_APPLE, maxSamples);
    if (supportsImgMultisampledRenderToTexture)
        maxSamples = GetInteger(GL_MAX_SAMPLES_IMG, maxSamples);
}

void GfxDeviceCaps::PostInitialize()
{
    // A size of 0 means the memory is unknown and does not rule the feature out; a known size must
    // reach 450, so 449 fails. The other conditions read fields that InitGLES20 sets, and calling
    // this earlier would judge the defaults instead.
    const int memory = s_ShellQueries.physicalMemoryMB ? s_ShellQueries.physicalMemoryMB() : 0;
    supportsPrePassLighting = shaderCaps >= 30 && supportsRenderTextures &&
                              supportsRenderTextureFormat[kRTFormatDepth] && supportsStencilInDepthTexture &&
                              supportsPackedDepthStencil && (memory == 0 || memory >= 450);
}

// The capabilities are not examined, so the answer is the same for every GPU.
std::string GetGpuUnsupportedReason(const GfxDeviceCaps&)
{
    return std::string();
}
