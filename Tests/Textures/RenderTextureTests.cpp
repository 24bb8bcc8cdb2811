/*
 * Follows a RenderTexture from its defaults and setters through load-time correction and creation
 * to being drawn into and sampled. Most tests first write the global gGraphicsCaps, because what a
 * target accepts depends on the capabilities read there. The last test uses the real GL context:
 * activating a target creates and binds its surfaces, and deactivating it returns drawing to the
 * back buffer. The enabled switch and the active target are static state shared by the tests, so
 * they are put back before a test ends.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
// Creates the object by class ID and records it in the caller's list; the tests pass the fixture's
// own. The cast is unchecked, so the ID must be one that yields a RenderTexture.
RenderTexture* NewRenderTexture(std::vector<Object*>& created)
{
    Object* object = CreateObjectFromClassID(84, 0, kMemTexture, kCreateObjectDefault);
    created.push_back(object);
    return static_cast<RenderTexture*>(object);
}
} // namespace

// Each setter is checked through a getter, and a refused value must leave the earlier one in
// place.
TEST_F(TextureTest, RenderTextureSettersAndDefaults)
{
    RenderTexture* rt = NewRenderTexture(created);
    EXPECT_EQ(256, rt->GetPixelWidth());
    EXPECT_EQ(2, rt->GetDepthFormat());
    EXPECT_EQ(1, rt->GetSettings().m_WrapMode);
    ConsoleCapture console;
    // 3 isn't an allowed sample count, so the value stays at 1.
    rt->SetAntiAliasing(3);
    EXPECT_TRUE(console.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
    EXPECT_EQ(1, rt->GetAntiAliasing());
    rt->SetAntiAliasing(4);
    EXPECT_EQ(4, rt->GetAntiAliasing());
    // The default format is a placeholder: what reads back is the device's actual choice.
    rt->SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(device->GetDefaultRTFormat(), rt->GetColorFormat());
    rt->SetColorFormat(kRTFormatDepth);
    // Choosing the depth format also turns anisotropic filtering off.
    EXPECT_EQ(0, rt->GetSettings().m_Aniso);

    // Set before SetMipMap so that the device counts as supporting mipmapped targets.
    gGraphicsCaps.supportsRenderTextureMipmaps = true;
    RenderTexture* mipped = NewRenderTexture(created);
    mipped->SetMipMap(true);
    EXPECT_TRUE(mipped->HasMipChain());
    console.Clear();
    // A new target has a depth buffer by default, which rules out manual mip generation; the
    // request is refused and automatic generation stays on.
    mipped->SetGenerateMips(false);
    EXPECT_TRUE(console.Contains("Mipmapped RenderTextures with manual mip generation can't have depth buffer"));
    EXPECT_TRUE(mipped->GetGenerateMips());

    rt->SetWidth(64);
    // The texel size follows the width: 1 / 64.
    EXPECT_FLOAT_EQ(1.0f / 64, rt->GetTexelSizeX());

    // Comparing whole vectors fixes the order of the stored fields as well as their names.
    const std::vector<std::string> names = StoredFieldNames(*rt);
    const std::vector<std::string> expected = {"m_Name",        "m_Width",          "m_Height", "m_AntiAliasing",
                                               "m_DepthFormat", "m_ColorFormat",    "m_MipMap", "m_GenerateMips",
                                               "m_SRGB",        "m_TextureSettings"};
    EXPECT_EQ(expected, names);
}

// The setters accept values a target can't use; PostLoad is the step that corrects them. The
// second half checks the memory estimate.
TEST_F(TextureTest, RenderTexturePostLoadSanitisesAndMemorySize)
{
    RenderTexture* rt = NewRenderTexture(created);
    rt->SetWidth(0);
    rt->SetHeight(100);
    // Wrap mode 0 can't stay on a target with a height of 100, so PostLoad must change it to 1.
    rt->GetSettings().m_WrapMode = 0;
    rt->SetColorFormat(kRTFormatARGBHalf);
    // Without linear filtering of half-float formats the filter mode has to drop to 0.
    gGraphicsCaps.supportsHalfFloatLinearFilter = false;
    rt->PostLoad(0);
    // A width of 0 is raised to 1.
    EXPECT_EQ(1, rt->GetPixelWidth());
    EXPECT_EQ(1, rt->GetSettings().m_WrapMode) << "100 is not a power of two";
    EXPECT_EQ(0, rt->GetSettings().m_FilterMode);

    RenderTexture* cube = NewRenderTexture(created);
    cube->SetDimension(kTexDimCUBE);
    cube->SetWidth(32);
    cube->SetHeight(16);
    cube->PostLoad(0);
    // Cube faces are square, so the height of 16 is replaced by the width.
    EXPECT_EQ(32, cube->GetPixelHeight());

    RenderTexture* plain = NewRenderTexture(created);
    // Four bytes of colour and four of depth for each pixel: 524288 in total.
    EXPECT_EQ(size_t(256 * 256 * 4 + 256 * 256 * 4), plain->GetRuntimeMemorySize());
    plain->SetAntiAliasing(2);
    // Two samples double both colour and depth.
    EXPECT_EQ(size_t(2 * (256 * 256 * 8)), plain->GetRuntimeMemorySize());
    // Six faces of 16 * 16 * 4 bytes without depth: 6144.
    EXPECT_EQ(6 * 16 * 16 * 4, CalculateRenderTextureMemorySize(16, 16, 0, 0, 1, kTexDimCUBE, false));
}

// The capabilities are fixed first so that each row of the table meets a known limit. A failed
// Create must name its reason and leave the target uncreated.
TEST_F(TextureTest, RenderTextureCreateValidates)
{
    gGraphicsCaps.supportsRenderTextures = true;
    gGraphicsCaps.maxRenderTextureSize = 2048;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBFloat] = false;
    gGraphicsCaps.npotRenderTextureSupport = 0;
    // 3000x1000 is both too large and not a power of two, and the size is what must be reported.
    // 100x64 is within the limit, so there the missing non-power-of-two support decides.
    struct Case
    {
        int width, height, dimension, format;
        const char* message;
    } cases[] = {
        {0, 4, kTexDim2D, 0, "RenderTexture.Create failed: width & height must be larger than 0"},
        {16, 8, kTexDimCUBE, 0,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {3000, 1000, kTexDim2D, 0, "RenderTexture.Create failed: requested size is too large."},
        {64, 64, kTexDim2D, kRTFormatARGBFloat, "RenderTexture.Create failed: format unsupported."},
        {100, 64, kTexDim2D, 0, "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {16, 16, kTexDim3D, 0, "RenderTexture.Create failed: volume texture not supported."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        RenderTexture* rt = NewRenderTexture(created);
        rt->SetWidth(c.width);
        rt->SetHeight(c.height);
        rt->SetDimension(c.dimension);
        rt->SetColorFormat(c.format);
        ConsoleCapture console;
        EXPECT_FALSE(rt->Create());
        EXPECT_TRUE(console.Contains(c.message)) << console.Text();
        EXPECT_FALSE(rt->IsCreated());
    }
    // An oversize power-of-two target is halved until the device takes it.
    RenderTexture* big = NewRenderTexture(created);
    big->SetWidth(4096);
    big->SetHeight(4096);
    // 4096 is over the limit of 2048 set above; one halving of both sides fits and keeps the
    // shape.
    big->Create();
    EXPECT_EQ(2048, big->GetPixelWidth());
    EXPECT_EQ(2048, big->GetPixelHeight());
}

// While switched off, Create fails without a message, unlike the validation failures, and no
// target is active.
TEST_F(TextureTest, RenderTexturesCanBeSwitchedOff)
{
    gGraphicsCaps.supportsRenderTextures = true;
    EXPECT_TRUE(RenderTexture::IsEnabled());
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(RenderTexture::IsEnabled());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    RenderTexture* rt = NewRenderTexture(created);
    ConsoleCapture console;
    EXPECT_FALSE(rt->Create());
    EXPECT_EQ("", console.Text());
    // The switch is static, so leaving it off would make later tests fail.
    RenderTexture::SetEnabled(true);
    EXPECT_TRUE(RenderTexture::IsEnabled());
}

// The colours tell the surfaces apart: green goes into the target, black into the back buffer, and
// green seen there later must have come from sampling.
TEST_F(TextureTest, DrawnIntoThroughTheDeviceThenSampled)
{
    gGraphicsCaps.supportsRenderTextures = true;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    RenderTexture* rt = NewRenderTexture(created);
    rt->SetWidth(8);
    rt->SetHeight(8);
    rt->PostLoad(4);
    ASSERT_TRUE(RenderTexture::SetActive(rt, 0, -1, 0));
    ASSERT_TRUE(rt->IsCreated()) << "activation creates the surfaces";
    EXPECT_TRUE(rt->IsDepthTexture()) << "the default 24-bit depth buffer is readable as a texture here";
    EXPECT_EQ(rt, RenderTexture::GetActive());
    int viewport[4];
    device->GetViewport(viewport);
    // Activation also sets the viewport to the size of the target.
    EXPECT_EQ(8, viewport[2]);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    device->Clear(1, green, 1.0f, 0);
    // Asks GL directly whether the attached surfaces form a usable framebuffer.
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    EXPECT_EQ(0x00FF00FFu, Pixel(1, 1)) << "the target is bound while active";
    // The target must be unbound before it is sampled, because GL leaves reading a texture
    // undefined while it is being rendered to.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());

    // The back buffer was not touched; sampling the texture gives green.
    const float black[4] = {0, 0, 0, 1};
    device->Clear(1, black, 1.0f, 0);
    EXPECT_EQ(0x000000FFu, Pixel(3, 3));
    // The device's texture ID isn't a GL name, so it is translated before being handed to GL.
    DrawFullScreen(GLuint(device->GetNativeTextureID(rt->GetTextureID())));
    EXPECT_EQ(0x00FF00FFu, Pixel(3, 3));
    // The far corner shows that the draw covered the whole window.
    EXPECT_EQ(0x00FF00FFu, Pixel(kWidth - 1, kHeight - 1));

    // Released, the next activation creates it again.
    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_TRUE(RenderTexture::SetActive(rt, 0, -1, 0));
    EXPECT_TRUE(rt->IsCreated());
    // Leaves the back buffer bound and no target active.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}
