#include <gtest/gtest.h>

#include "Tests/Shell/ShellTestSupport.h"

#include <png.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <vector>

#include "Classes/Korva/GLESHelpers.h"
#include "Classes/Korva/KorvaRenderingSurface.h"
#include "Classes/Korva/LowerResBlit.h"
#include "Classes/ShaderTextureServices.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/Player/Utilities/ScreenShot.h"
#include "Tests/Camera/SampleShaderText.h"
#include "Tests/Core/Objects/ObjectTestSupport.h"

namespace
{
GfxDevice* CreateDeviceOnCurrentContext()
{
    return CreateGfxDeviceGLES20();
}

// A surface over a layer of the given size with its own ES 2.0 context, and
// the graphics device on that context.
class RenderingSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        context = MakeCurrentES2Context(&error);
        ASSERT_NE(nullptr, context) << error;
        GfxDeviceShellHooks hooks;
        hooks.createGfxDeviceForDisplay = CreateDeviceOnCurrentContext;
        SetGfxDeviceShellHooks(hooks);
        ASSERT_TRUE(InitializeGfxDevice());
        InitGLESExtensions();
        layer.boundsWidth = 32;
        layer.boundsHeight = 16;
        layer.contentScale = 2;
        surface.layer = &layer;
        surface.context = context;
    }

    void TearDown() override
    {
        DestroyRenderingSurface(&surface);
        DestroyGfxDevice();
    }

    RenderingSurfaceParams Params(int w = 0, int h = 0) const
    {
        RenderingSurfaceParams p;
        p.renderWidth = w;
        p.renderHeight = h;
        return p;
    }

    // RGBA of one pixel of the bound framebuffer.
    static std::array<unsigned char, 4> Pixel(int x, int y)
    {
        std::array<unsigned char, 4> rgba{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    GLESContext* context = nullptr;
    GLESLayer layer;
    KorvaRenderingSurface surface;
};

typedef std::array<unsigned char, 4> RGBA;
} // namespace

TEST_F(RenderingSurfaceTest, AFrameClearedThroughTheSurfaceIsPresentedAndReadBack)
{
    EXPECT_EQ(unsigned(kRebuiltScreenFramebuffer | kRebuiltTargetFramebuffers | kRebuiltDepthRenderbuffer |
                       kRecreatedKorvaSurfaces),
              RebuildRenderingSurface(&surface, Params(), 64, 32));
    // Rendering at the screen size needs no off-screen target.
    EXPECT_EQ(0u, surface.targetFB);
    EXPECT_EQ(0u, surface.targetColorRT);
    EXPECT_EQ(surface.systemFB, RenderingSurfaceFramebuffer(&surface));
    EXPECT_EQ(unsigned(kSurfaceColorRGBA8), surface.colorFormat);
    ASSERT_NE(nullptr, surface.korvaColorBuffer);
    EXPECT_EQ(surface.systemColorRB, surface.korvaColorBuffer->renderbuffer);

    BindRenderingSurfaceFramebuffer(&surface);
    EXPECT_EQ(surface.systemFB, GetGLES20Device().GetMainFramebuffer());
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    glViewport(0, 0, 64, 32);
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    GetGfxDevice().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    ResolveFrameForPresent(&surface, context);
    ASSERT_TRUE(PresentLayerRenderbuffer(context, &layer, surface.systemColorRB));

    std::string rgba;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(ReadLayerPixels(context, &layer, &rgba, &w, &h));
    ASSERT_EQ(64u, w);
    ASSERT_EQ(32u, h);
    for (size_t i : {size_t(0), size_t(w * h / 2 + 7), size_t(w * h - 1)})
    {
        EXPECT_EQ(255, (unsigned char)rgba[i * 4 + 0]);
        EXPECT_NEAR(128, (unsigned char)rgba[i * 4 + 1], 1);
        EXPECT_EQ(0, (unsigned char)rgba[i * 4 + 2]);
        EXPECT_EQ(255, (unsigned char)rgba[i * 4 + 3]);
    }

    // The top quarter blue (GL's rows count from the bottom), read into the
    // string that holds the last frame: the image's first rows are the
    // screen's top, and nothing of the earlier frame is left.
    BindRenderingSurfaceFramebuffer(&surface);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 24, 64, 8);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ResolveFrameForPresent(&surface, context);
    ASSERT_TRUE(PresentLayerRenderbuffer(context, &layer, surface.systemColorRB));
    ASSERT_TRUE(ReadLayerPixels(context, &layer, &rgba, &w, &h));
    ASSERT_EQ(size_t(64 * 32 * 4), rgba.size());
    for (unsigned y : {0u, 7u, 8u, 15u, 16u, 31u})
        for (unsigned x : {0u, 63u})
        {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&rgba[(size_t(y) * w + x) * 4]);
            const bool blue = y < 8;
            EXPECT_EQ(blue ? 0 : 255, p[0]) << "row " << y;
            EXPECT_EQ(blue ? 255 : 0, p[2]) << "row " << y;
        }
}

// Left half red, right half blue at half the screen's size, presented: the
// screen shows both halves stretched over it, blended across the middle,
// with the viewport as it was.
class LowerResolutionPresentTest : public RenderingSurfaceTest
{
protected:
    // The copy's texture is an engine object: the objects live for one test,
    // so a copy material or mapper of another test's context is never drawn.
    void SetUp() override
    {
        SetExtraClassRecorder([] {
            RegisterShaderClasses();
            RegisterMaterialClasses();
        });
        StartObjectEngineWithClass(Shader::GetClassIDStatic());
        RenderingSurfaceTest::SetUp();
    }
    void TearDown() override
    {
        SetGameManagerAtIndex(kScriptMapper, nullptr);
        DestroyAllObjects();
        RenderingSurfaceTest::TearDown();
    }
    void CheckLowerResolutionPresent()
    {
    RenderingSurfaceParams params;
    params.renderWidth = 16;
    params.renderHeight = 8;
    RebuildRenderingSurface(&surface, params, 64, 32);
    ASSERT_NE(0u, surface.targetFB);
    ASSERT_NE(0u, surface.targetColorRT);
    EXPECT_EQ(16u, surface.targetW);
    EXPECT_EQ(surface.targetFB, RenderingSurfaceFramebuffer(&surface));
    EXPECT_EQ(surface.targetColorRT, surface.korvaColorBuffer->backBufferTexture);

    // Left half red, right half blue, at the render size.
    BindRenderingSurfaceFramebuffer(&surface);
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    glViewport(0, 0, 16, 8);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 8);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(8, 0, 8, 8);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    GLint viewportBefore[4];
    glGetIntegerv(GL_VIEWPORT, viewportBefore);
    ResolveFrameForPresent(&surface, context);
    GLint viewportAfter[4];
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    EXPECT_EQ(0, std::memcmp(viewportBefore, viewportAfter, sizeof(viewportBefore)));
    // The device's viewport record agrees with GL afterwards, so that code
    // saving and restoring the viewport through the device restores this one.
    int deviceViewport[4];
    GetGfxDevice().GetViewport(deviceViewport);
    EXPECT_EQ(0, std::memcmp(viewportAfter, deviceViewport, sizeof(deviceViewport)));

    // The copy went to the screen framebuffer, which is bound afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB);
    EXPECT_EQ((RGBA{255, 0, 0, 255}), Pixel(2, 2));
    EXPECT_EQ((RGBA{255, 0, 0, 255}), Pixel(20, 30));
    EXPECT_EQ((RGBA{0, 0, 255, 255}), Pixel(44, 2));
    EXPECT_EQ((RGBA{0, 0, 255, 255}), Pixel(63, 31));
    // Linear filtering blends across the middle column.
    RGBA middle = Pixel(32, 16);
    EXPECT_GT(middle[0], 0);
    EXPECT_GT(middle[2], 0);
    }
};

// Data without the engine's copy shader: the shell's own copy program.
TEST_F(LowerResolutionPresentTest, ALowerRenderResolutionIsStretchedOverTheWholeScreen)
{
    CheckLowerResolutionPresent();
}

// Each context is destroyed with its surface, and a later one may be made at
// the same address: the shell's copy program is built again for every new
// context (known by its serial), never taken from a destroyed one.
TEST_F(LowerResolutionPresentTest, TheShellsCopyProgramIsBuiltAgainForEachNewContext)
{
    CheckLowerResolutionPresent();
    unsigned long serial = GetGLESContextSerial(context);
    EXPECT_NE(0u, serial);
    for (int round = 0; round < 3; ++round)
    {
        RenderingSurfaceTest::TearDown();
        RenderingSurfaceTest::SetUp();
        EXPECT_GT(GetGLESContextSerial(context), serial) << round;
        serial = GetGLESContextSerial(context);
        CheckLowerResolutionPresent();
    }
}

// The copy's texture is an object like any other: once it is destroyed (as
// the teardown of every object does), the next copy makes a live texture
// again and still draws.
TEST_F(LowerResolutionPresentTest, TheCopysTextureIsMadeAgainAfterItIsDestroyed)
{
    const int32_t first = GetLowerResBlitTexture()->GetInstanceID();
    DeleteObject(GetLowerResBlitTexture());
    ASSERT_EQ(nullptr, ObjectFromInstanceID(first));
    LowerResBlitTexture* again = GetLowerResBlitTexture();
    EXPECT_NE(first, again->GetInstanceID());
    EXPECT_EQ(again, ObjectFromInstanceID(again->GetInstanceID()));
    CheckLowerResolutionPresent();
}

// With the built-in copy shader found by name, the engine's blit material
// draws the copy.
TEST_F(LowerResolutionPresentTest, ALowerRenderResolutionIsStretchedWithTheEngineCopyMaterial)
{
    InstallShaderTextureServices();
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        CreateObjectFromClassID(ScriptMapper::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    Shader* copy =
        static_cast<Shader*>(CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_TRUE(copy->SetShaderText(SampleShaderText(KORVA_SAMPLE_DESCRIPTION, "Hidden/BlitCopy")));
    mapper->AddShader(copy, "Hidden/BlitCopy");
    SetGameManagerAtIndex(kScriptMapper, mapper);
    ASSERT_NE(nullptr, GetBlitCopyMaterial(false));
    // The render manager's window is the screen only while the copy draws.
    // The manager may belong to the running engine: the test removes only
    // one it made and gives a kept one its window back.
    const bool madeRenderManager = !HasRenderManager();
    InitializeRenderManager();
    const Rectf windowBefore = GetRenderManager().GetWindowRect();
    const Rectf window(3, 4, 50, 20);
    GetRenderManager().SetWindowRect(window);

    CheckLowerResolutionPresent();
    EXPECT_EQ(window, GetRenderManager().GetWindowRect());
    // Its pixel rectangle follows the restored window.
    const PixelRect pixels = GetRenderManager().GetCurrentViewport();
    EXPECT_EQ((std::array<int, 4>{3, 4, 50, 20}), (std::array<int, 4>{pixels.x, pixels.y, pixels.width, pixels.height}));
    if (madeRenderManager)
        CleanupRenderManager();
    else
        GetRenderManager().SetWindowRect(windowBefore);
    EXPECT_EQ(kTexDim2D, GetLowerResBlitTexture()->GetDimension());
    EXPECT_EQ(16, GetLowerResBlitTexture()->GetPixelWidth());
    SetGameManagerAtIndex(kScriptMapper, nullptr);
}

TEST_F(RenderingSurfaceTest, ARebuildRemakesOnlyWhatTheChangeTouches)
{
    struct Case
    {
        const char* change;
        RenderingSurfaceParams params;
        unsigned screenW, screenH;
        unsigned expected;
        bool startAtHalfSize = false;
    };
    RenderingSurfaceParams base = Params(), depth16 = Params(), color16 = Params(), half = Params(32, 16),
                           msaa = Params(), cache = Params();
    depth16.use24bitDepth = false;
    color16.use32bitColor = false;
    msaa.sampleCount = 4;
    cache.useCVTextureCache = true;
    const unsigned all =
        kRebuiltScreenFramebuffer | kRebuiltTargetFramebuffers | kRebuiltDepthRenderbuffer | kRecreatedKorvaSurfaces;
    const Case cases[] = {
        {"nothing", base, 64, 32, kRebuiltNothing},
        {"depth only", depth16, 64, 32, kRebuiltDepthRenderbuffer | kRecreatedKorvaSurfaces},
        // At the screen size the depth buffer goes with the screen framebuffer
        // and is made again, so the frame keeps its depth.
        {"colour only", color16, 64, 32, all},
        {"render size", half, 64, 32, kRebuiltTargetFramebuffers | kRebuiltDepthRenderbuffer | kRecreatedKorvaSurfaces},
        {"screen size", base, 128, 64, all},
        // Without the multisample extension a sample count changes nothing.
        {"samples without the extension", msaa, 64, 32,
         GLESExtensions().multisample
             ? unsigned(kRebuiltTargetFramebuffers | kRebuiltDepthRenderbuffer | kRecreatedKorvaSurfaces)
             : unsigned(kRebuiltNothing)},
        // No video cache here: an ordinary target texture, with the depth
        // buffer attached to its new framebuffer.
        {"video cache", cache, 64, 32,
         kRebuiltTargetFramebuffers | kRebuiltDepthRenderbuffer | kRecreatedKorvaSurfaces},
        {"colour at a lower resolution",
         [&]()
         {
             RenderingSurfaceParams p = half;
             p.use32bitColor = false;
             return p;
         }(),
         64, 32,
         kRebuiltScreenFramebuffer | kRebuiltTargetFramebuffers | kRebuiltDepthRenderbuffer | kRecreatedKorvaSurfaces,
         true},
        {"nothing at a lower resolution", half, 64, 32, kRebuiltNothing, true},
    };
    for (const Case& c : cases)
    {
        DestroyRenderingSurface(&surface);
        std::string error;
        surface.layer = &layer;
        surface.context = CreateGLESContext(2, nullptr, &error);
        ASSERT_NE(nullptr, surface.context) << error;
        context = surface.context;
        ASSERT_TRUE(SetCurrentGLESContext(context));
        RebuildRenderingSurface(&surface, c.startAtHalfSize ? half : base, 64, 32);
        const KorvaRenderingSurface before = surface;
        layer.boundsWidth = c.screenW / 2.0f;
        layer.boundsHeight = c.screenH / 2.0f;

        testing::internal::CaptureStdout();
        const unsigned steps = RebuildRenderingSurface(&surface, c.params, c.screenW, c.screenH);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.expected, steps) << c.change;
        EXPECT_EQ(std::string::npos, out.find("OpenGLES error")) << c.change << ": " << out;
        if (!(steps & kRebuiltScreenFramebuffer))
        {
            EXPECT_EQ(before.systemFB, surface.systemFB) << c.change;
        }
        if (!(steps & kRebuiltDepthRenderbuffer))
        {
            EXPECT_EQ(before.depthRB, surface.depthRB) << c.change;
        }
        // Whatever was rebuilt, the render framebuffer is complete and has
        // its depth buffer.
        BindRenderingSurfaceFramebuffer(&surface);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER)) << c.change;
        GLint depthName = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthName);
        EXPECT_NE(0, depthName) << c.change;
        EXPECT_EQ(GLint(surface.depthRB), depthName) << c.change;
        EXPECT_EQ(0, surface.msaaSamples * !GLESExtensions().multisample) << c.change;
        layer.boundsWidth = 32;
        layer.boundsHeight = 16;
    }
}

TEST_F(RenderingSurfaceTest, DepthFormatFollowsTheDepthSettingAndPackedStencilSupport)
{
    struct Case
    {
        bool use24bit, packed;
        unsigned format;
    };
    const GLESExtensionFlags saved = GLESExtensions();
    for (const Case& c : {Case{true, true, kSurfaceDepth24Stencil8}, Case{true, false, kSurfaceDepth24},
                          Case{false, true, kSurfaceDepth16}})
    {
        GLESExtensions().packedDepthStencil = c.packed && saved.packedDepthStencil;
        if (c.packed && !saved.packedDepthStencil)
            continue;
        RenderingSurfaceParams p = Params();
        p.use24bitDepth = c.use24bit;
        surface.use24bitDepth = !c.use24bit; // force the depth rebuild
        RebuildRenderingSurface(&surface, p, 64, 32);
        EXPECT_EQ(c.format, surface.depthFormat);
        BindRenderingSurfaceFramebuffer(&surface);
        GLint stencilType = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencilType);
        EXPECT_EQ(c.format == kSurfaceDepth24Stencil8 ? GLint(GL_RENDERBUFFER) : GLint(GL_NONE), stencilType);
    }
    GLESExtensions() = saved;
}

TEST_F(RenderingSurfaceTest, APendingScreenshotIsCapturedFromTheRenderFramebufferWhenAllowed)
{
    const std::string home = MakeTempFolder("KorvaShellShot");
    ASSERT_FALSE(home.empty());
    CreateFolderChain(home + "/Documents");
    SetApplicationHomeFolder(home);
    GetScreenShotServices() = ScreenShotServices{};

    struct Case
    {
        int renderW, renderH; // 0: the screen size
        bool allow;
        unsigned shotW, shotH; // 0: no shot
    };
    const Case cases[] = {
        {0, 0, true, 64, 32},  // straight from the screen framebuffer
        {16, 8, true, 16, 8},  // from the lower-resolution target, before the stretch
        {0, 0, false, 0, 0},   // a surface that may not be captured leaves the shot pending
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        const std::string name = "shot" + std::to_string(index++) + ".png";
        RebuildRenderingSurface(&surface, Params(c.renderW, c.renderH), 64, 32);
        surface.allowScreenshot = c.allow;
        RequestScreenShot(name, 1);

        BindRenderingSurfaceFramebuffer(&surface);
        glViewport(0, 0, c.renderW ? c.renderW : 64, c.renderH ? c.renderH : 32);
        const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        GetGfxDevice().Clear(kGfxClearColor, color, 1.0f, 0);
        ResolveFrameForPresent(&surface, context);
        WaitForScreenShotStore();

        const std::string path = home + "/Documents/" + name;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!c.shotW)
        {
            EXPECT_TRUE(IsScreenShotPending());
            EXPECT_FALSE(IsRegularFile(path));
            continue;
        }
        EXPECT_FALSE(IsScreenShotPending());
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
        EXPECT_EQ(c.shotW, image.width);
        EXPECT_EQ(c.shotH, image.height);
        image.format = PNG_FORMAT_RGBA;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
        const size_t middle = (size_t(image.height / 2) * image.width + image.width / 2) * 4;
        EXPECT_EQ((RGBA{0, 255, 0, 255}), (RGBA{pixels[middle], pixels[middle + 1], pixels[middle + 2], pixels[middle + 3]}));
    }

    // Nothing is left pending for other tests; the surface tears down in TearDown.
    surface.allowScreenshot = true;
    ResolveFrameForPresent(&surface, context);
    WaitForScreenShotStore();
    GetScreenShotServices() = ScreenShotServices{};
    SetApplicationHomeFolder("");
    RemovePathTree(home);
}
