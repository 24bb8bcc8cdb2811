/*
 * Feeds the capability rules chosen GL strings and shell answers, then checks the flags and limits
 * they produce. Fill puts the strings into one static record, points the string lookup at it, and
 * resets and reinitialises gGraphicsCaps, which the assertions then read. Numeric limits still
 * come from the live context made by the base fixture. The string source, shell queries and record
 * are process-wide, so TearDown puts them back between tests. The DriverVersionAndVideoMemory test
 * uses no fixture and runs without a context.
 */
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
// Fixture strings the capability rules read instead of the driver's.
struct FixtureStrings
{
    const char* extensions = "";
    const char* renderer = "Fixture Renderer";
    const char* vendor = "Fixture Vendor";
    // The part after "OpenGL ES 2.0 " is what driverVersionString is expected to hold: "Fixture
    // Driver 1.2".
    const char* version = "OpenGL ES 2.0 Fixture Driver 1.2";
};
// FixtureSource receives nothing but the name, so the strings it serves have to live at file
// scope.
FixtureStrings s_Strings;

const char* FixtureSource(unsigned name)
{
    switch (name)
    {
    case GL_EXTENSIONS:
        return s_Strings.extensions;
    case GL_RENDERER:
        return s_Strings.renderer;
    case GL_VENDOR:
        return s_Strings.vendor;
    case GL_VERSION:
        return s_Strings.version;
    // Any other name yields null instead of falling through to the driver.
    default:
        return nullptr;
    }
}

class GfxDeviceCapsTest : public GfxDeviceTest
{
protected:
    void TearDown() override
    {
        // Dropping FixtureSource lets RealDriverStringsAreMesas read the driver's strings whatever
        // test ran before it.
        SetGLCapsStringSource(nullptr);
        SetGfxDeviceCapsShellQueries(GfxDeviceCapsShellQueries());
        s_Strings = FixtureStrings();
        GfxDeviceTest::TearDown();
    }
    // Fills the record from the fixture strings (GL limits from Mesa).
    const GfxDeviceCaps& Fill(const char* extensions, const char* renderer = "Fixture Renderer")
    {
        // Only the pointers are kept, so the arguments must outlive the fill; the tests pass
        // literals.
        s_Strings.extensions = extensions;
        s_Strings.renderer = renderer;
        SetGLCapsStringSource(FixtureSource);
        // Without the reset, a flag set by an earlier Fill in the same test could survive into
        // this record.
        gGraphicsCaps.ResetToDefaults();
        gGraphicsCaps.InitGLES20();
        return gGraphicsCaps;
    }
};
} // namespace

TEST_F(GfxDeviceCapsTest, ExtensionLookupMatchesWholeNamesOnly)
{
    // The first name contains GL_OES_texture_float as a prefix, so a plain substring search would
    // find an extension that is not listed. GL_A ends the string, which covers a name with no
    // space after it.
    s_Strings.extensions = "GL_OES_texture_float_linear GL_EXT_sRGB GL_A";
    SetGLCapsStringSource(FixtureSource);
    EXPECT_FALSE(IsGLExtensionSupported("GL_OES_texture_float"));
    EXPECT_TRUE(IsGLExtensionSupported("GL_OES_texture_float_linear"));
    EXPECT_TRUE(IsGLExtensionSupported("GL_EXT_sRGB"));
    EXPECT_TRUE(IsGLExtensionSupported("GL_A"));
    EXPECT_FALSE(IsGLExtensionSupported("sRGB"));
    EXPECT_FALSE(IsGLExtensionSupported(""));
    EXPECT_FALSE(IsGLExtensionSupported(nullptr));
    // This text does occur in the list, but it spans two names and so matches neither.
    EXPECT_FALSE(IsGLExtensionSupported("GL_EXT_sRGB GL_A"));
}

TEST_F(GfxDeviceCapsTest, FloatAndHalfRenderTextureFormatsFollowTheirExtensions)
{
    struct Case
    {
        const char* extensions;
        // These are exact expectations except for floatRGBA: true there only means the format may
        // be probed, and the loop then asserts nothing about it.
        bool half, floatRGBA, rgFloat, rFloat, rgHalf, r8;
    };
    // The first row checks that the "_linear" name does not count as GL_OES_texture_float. In the
    // last row GL_EXT_texture_rg alone gives R8 but no float or half RG format.
    const Case cases[] = {
        {"GL_OES_texture_float_linear", false, false, false, false, false, false},
        {"GL_OES_texture_float GL_OES_texture_half_float GL_EXT_color_buffer_half_float", true, true, false, false,
         false, false},
        {"GL_OES_texture_float", false, true, false, false, false, false},
        {"GL_EXT_texture_rg", false, false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        const GfxDeviceCaps& caps = Fill(c.extensions);
        SCOPED_TRACE(c.extensions);
        EXPECT_EQ(c.half, caps.supportsRenderTextureFormat[kRTFormatARGBHalf]);
        // With the extension the probe decides (Mesa's ES 2.0 does not
        // render to float textures); without it the format is never probed.
        if (!c.floatRGBA)
            EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatARGBFloat]);
        EXPECT_EQ(c.rgFloat, caps.supportsRenderTextureFormat[kRTFormatRGFloat]);
        EXPECT_EQ(c.rFloat, caps.supportsRenderTextureFormat[kRTFormatRFloat]);
        EXPECT_EQ(c.rgHalf, caps.supportsRenderTextureFormat[kRTFormatRGHalf]);
        EXPECT_EQ(c.r8, caps.supportsRenderTextureFormat[kRTFormatR8]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB32]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatRGB565]);
    }
}

TEST_F(GfxDeviceCapsTest, VendorNamesAreSearchedCaseSensitively)
{
    const GfxDeviceCaps& powerVR = Fill("", "Imagination PowerVR SGX 543");
    EXPECT_TRUE(powerVR.isPowerVROrAdreno);
    EXPECT_TRUE(powerVR.isMobileGPUVendor);
    EXPECT_TRUE(powerVR.dynamicGeometryInClientMemory);
    EXPECT_FALSE(powerVR.isAdrenoGPU);

    // Each reference names the same global record, so this Fill overwrites what powerVR shows; its
    // checks have to come first.
    const GfxDeviceCaps& adreno = Fill("GL_OES_packed_depth_stencil", "Adreno (TM) 320");
    EXPECT_TRUE(adreno.isAdrenoGPU);
    EXPECT_TRUE(adreno.useHighpFragmentPrecision);
    EXPECT_TRUE(adreno.supportsStencil);
    EXPECT_FALSE(adreno.supportsStencilInDepthTexture);

    // All three names are present in capitals, so a search that ignored case would set the flag.
    const GfxDeviceCaps& upper = Fill("", "POWERVR MALI ADRENO");
    EXPECT_FALSE(upper.isMobileGPUVendor);
}

TEST_F(GfxDeviceCapsTest, TextureFormatsAndLimits)
{
    // DXT1 support must not imply DXT5, nor BGRA32 imply ARGB32, while RGBA4444 is expected
    // without an extension of its own.
    const GfxDeviceCaps& caps =
        Fill("GL_EXT_texture_compression_dxt1 GL_OES_compressed_ETC1_RGB8_texture GL_EXT_texture_format_BGRA8888");
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT1]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT5]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatETC_RGB4]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatBGRA32]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatARGB32]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatRGBA4444]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatPVRTC_RGB4]);
    EXPECT_GE(caps.maxTexUnits, 1);
    EXPECT_LE(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTexUnits, caps.maxTexImageUnits);
    EXPECT_EQ(1, caps.maxMRTs);
    EXPECT_EQ(30, caps.shaderCaps);
    EXPECT_EQ(4, caps.maxLights);
    EXPECT_GT(caps.maxVaryingVectors, 0);
    EXPECT_EQ("Fixture Driver 1.2", caps.driverVersionString);
    EXPECT_EQ(caps.versionString, caps.fixedVersionString);
}

TEST_F(GfxDeviceCapsTest, PrePassLightingNeedsEnoughMemory)
{
    const char* kExtensions = "GL_OES_packed_depth_stencil GL_OES_depth_texture";
    struct Case
    {
        int memory;
        bool expected;
    };
    // 449 and 450 lie on either side of the threshold, and an answer of 0 does not count as too
    // little memory.
    for (Case c : {Case{449, false}, Case{450, true}, Case{0, true}})
    {
        // The query lambda captures nothing; a static is how it sees the current case.
        static int s_Memory;
        s_Memory = c.memory;
        GfxDeviceCapsShellQueries queries;
        queries.physicalMemoryMB = [] { return s_Memory; };
        SetGfxDeviceCapsShellQueries(queries);
        Fill(kExtensions).supportsRenderTextures;
        // Runs after Fill, since Fill resets the record and would discard what this step works
        // out.
        gGraphicsCaps.PostInitialize();
        EXPECT_EQ(c.expected, gGraphicsCaps.supportsPrePassLighting) << c.memory;
    }
}

TEST(GfxDeviceCapsRules, DriverVersionAndVideoMemory)
{
    EXPECT_EQ("Mesa 22.3 (git)", ParseDriverVersion("OpenGL ES 2.0 Mesa 22.3 (git)"));
    EXPECT_EQ("n/a", ParseDriverVersion("OpenGL ES 2.0"));
    // The number must follow "OpenGL ES " directly and the text must start with that prefix;
    // otherwise the result is "n/a", as it is when nothing follows the number.
    EXPECT_EQ("n/a", ParseDriverVersion("OpenGL ES v2.0 Driver"));
    EXPECT_EQ("n/a", ParseDriverVersion("WebGL ES 2.0 Driver"));
    // The results fit rounding to a power of two and then taking an integer quarter: 1000 becomes
    // 1024 and gives 256, while 1 stays 1 and gives 0.
    EXPECT_EQ(128.0f, EstimateVideoMemoryMB(512));
    EXPECT_EQ(256.0f, EstimateVideoMemoryMB(1000));
    EXPECT_EQ(0.0f, EstimateVideoMemoryMB(1));
    EXPECT_EQ(0.0f, EstimateVideoMemoryMB(0));
    // Above 2^31 MB the rounding needs 64 bits.
    EXPECT_EQ(float(uint64_t(1) << 29), EstimateVideoMemoryMB(0x7FFFFFFF));
}

TEST_F(GfxDeviceCapsTest, RealDriverStringsAreMesas)
{
    gGraphicsCaps.ResetToDefaults();
    gGraphicsCaps.InitGLES20();
    EXPECT_NE(std::string::npos, gGraphicsCaps.versionString.find("OpenGL ES 2.0"));
    EXPECT_NE("<unknown>", gGraphicsCaps.rendererString);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32]);
}

TEST_F(GfxDeviceCapsTest, BlendStateWorkaroundFollowsTheShellsGenerationAndSystemVersion)
{
    struct Case
    {
        int generation;
        const char* system;
        bool expected;
    };
    static Case s_Case;
    // Both answers must match: generation 10 with system 4.3 or 4.3.5. An older, newer or empty
    // version turns the workaround off, and so does generation 11 on 4.3.
    const Case cases[] = {{10, "4.3", true},  {10, "4.3.5", true}, {10, "4.2.1", false},
                          {10, "5.0", false}, {10, "", false},     {11, "4.3", false}};
    for (const Case& c : cases)
    {
        s_Case = c;
        GfxDeviceCapsShellQueries queries;
        queries.deviceGeneration = [] { return s_Case.generation; };
        queries.systemVersion = [] { return s_Case.system; };
        SetGfxDeviceCapsShellQueries(queries);
        EXPECT_EQ(c.expected, Fill("").needsBlendStateWorkaround) << c.generation << " " << c.system;
    }
}
