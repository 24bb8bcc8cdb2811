#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Classes/PlayerPrefs.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"
#include "Tests/TempFolders.h"

// Cameras, lights, textures, the screen and the quality levels as scripts
// use them, on the real runtime and a real ES 2.0 device.
namespace
{
class ScriptedRenderingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(CreateOffscreenTarget(16, 16, OffscreenDepth::kDepthStencil, &target, &error)) << error;
        gGraphicsCaps.ResetToDefaults();
        device = CreateGfxDeviceGLES20();
        SetGfxDevice(device);
        if (HasRenderManager())
            GetRenderManager().SetWindowRect(Rectf(0, 0, 16, 16));
    }
    void TearDown() override
    {
        CallStatic("CameraProbes", "DestroyMade");
        SetGfxDevice(nullptr);
        delete device;
        DestroyOffscreenTarget(&target);
        gGraphicsCaps.ResetToDefaults();
    }

    OffscreenTarget target;
    GfxDevice* device = nullptr;
};

const int kMainCameraTag = 5;

std::string Convert(const char* kind, float x, float y, float z, bool orthographic = false, float rectX = 0.0f)
{
    ScriptingArgumentList arguments;
    arguments.AddString(kind);
    arguments.AddFloat(x);
    arguments.AddFloat(y);
    arguments.AddFloat(z);
    arguments.AddBoolean(orthographic);
    arguments.AddFloat(rectX);
    return CallStaticString("CameraProbes", "Convert", &arguments);
}
} // namespace

// A camera at the origin looking down +z onto a 200 x 100 target with a 90
// degree field of view: at depth z the view spans z up and down and 2z
// across.
TEST_F(ScriptedRenderingTest, PointConversionsThroughTheCameraApi)
{
    struct Case
    {
        const char* kind;
        float x, y, z;
        bool orthographic;
        float rectX;
        const char* expected;
    };
    const Case cases[] = {
        {"WorldToScreen", 0, 0, 10, false, 0, "(100,50,10)"},
        {"WorldToScreen", 20, 10, 10, false, 0, "(200,100,10)"},
        {"WorldToViewport", -10, 5, 10, false, 0, "(0.25,0.75,10)"},
        {"ViewportToWorld", 0.5f, 0.5f, 10, false, 0, "(0,0,10)"},
        {"ViewportToWorld", 1, 1, 4, false, 0, "(8,4,4)"},
        {"ScreenToWorld", 100, 50, 4, false, 0, "(0,0,4)"},
        {"ScreenToViewport", 50, 25, 3, false, 0, "(0.25,0.25,3)"},
        {"ViewportToScreen", 1, 1, 5, false, 0, "(200,100,5)"},
        // Orthographic: size 5 spans 10 units up and (aspect 2) 20 across.
        {"WorldToScreen", 5, 0, 10, true, 0, "(150,50,10)"},
        {"ScreenToWorld", 0, 0, 1, true, 0, "(-10,-5,1)"},
        // The viewport's right half: its pixel rectangle starts at x 100.
        {"ViewportToScreen", 0.5f, 0.5f, 1, false, 0.5f, "(150,50,1)"},
        {"ScreenToViewport", 150, 50, 1, false, 0.5f, "(0.5,0.5,1)"},
        {"ScreenRay", 100, 50, 0, false, 0, "(0,0,0.3) (0,0,1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Convert(c.kind, c.x, c.y, c.z, c.orthographic, c.rectX))
            << c.kind << " " << c.x << "," << c.y << "," << c.z << (c.orthographic ? " orthographic" : "");
}

// The lists hold enabled cameras in depth order; a depth change re-sorts at
// once; main is the enabled camera tagged "MainCamera". The engine's kept
// list for its once-a-frame callers holds the same cameras, nulls the rest
// of its array and counts them all.
TEST_F(ScriptedRenderingTest, CameraListsMainCameraAndDepthOrder)
{
    ScriptingObjectPtr tagged = CallStatic("CameraProbes", "MakeListCameras");
    Korva::GameObject* go = static_cast<Korva::GameObject*>(ScriptingObjectToObject(tagged, kClassIDGameObject));
    ASSERT_NE(nullptr, go);
    go->SetTag(kMainCameraTag);
    EXPECT_EQ("b,a,c | fresh arrays count all first kept b,a,c tail null | main c | a,b,c | main none | a,b | 7 32 | KorvaException: Array needs to contain exactly 32 "
              "floats for layerCullDistances.",
              CallStaticString("CameraProbes", "Lists"));
}

TEST_F(ScriptedRenderingTest, LightSettingsRoundTripWithTheirClamps)
{
    EXPECT_EQ("Spot 0.25,0.5,0.75 8 1.5 0 45 Soft 0.5 0.1 16 ForcePixel spot lights on layer 4: 1 on layer 40: 0",
              CallStaticString("CameraProbes", "LightRoundTrip"));
}

TEST_F(ScriptedRenderingTest, DestroyedCamerasLightsAndTexturesRaiseNullReference)
{
    EXPECT_EQ("NullReferenceException NullReferenceException NullReferenceException NullReferenceException "
              "NullReferenceException",
              CallStaticString("CameraProbes", "AfterDestroy"));
}

// The fixture goes to the GPU through SetPixels32 and Apply; a camera clears
// a render texture to green; ReadPixels brings the left half back over the
// fixture and the right half keeps it.
TEST_F(ScriptedRenderingTest, PixelsSetRenderedIntoATextureAndReadBack)
{
    EXPECT_EQ("painted 8 kept 8", CallStaticString("CameraProbes", "RenderAndReadBack"));
}

// Once a downloaded texture was used without the host's permission, reading
// the screen back raises instead of copying.
TEST_F(ScriptedRenderingTest, ScreenReadsAreRefusedAfterTheirPermissionIsWithdrawn)
{
    SetScreenReadPermission(false);
    const std::string refused = CallStaticString("CameraProbes", "ReadScreenPixel");
    SetScreenReadPermission(true);
    EXPECT_EQ("SecurityException:Reading from the screen is not allowed when you have used a downloaded texture "
              "without proper crossdomain.xml authorization",
              refused);
    EXPECT_EQ("none", CallStaticString("CameraProbes", "ReadScreenPixel"));
}

TEST_F(ScriptedRenderingTest, PixelAccessIsRefusedOnUnreadableTexturesAndOversizedBlocks)
{
    const std::string notReadable = "KorvaException:Texture 'sealed' is not readable, the texture memory can not be "
                                    "accessed from scripts. You can make the texture readable in the Texture Import "
                                    "Settings.";
    LogCapture log;
    EXPECT_EQ(notReadable + " | " + notReadable +
                  " | not resized | ArgumentException:Pixel rectangle 65536 x 65536 is out of range | "
                  "ArgumentException:Pixel rectangle -1 x 4 is out of range | KorvaException:LoadRawTextureData: "
                  "not enough data provided (will result in overread). | none",
              CallStaticString("CameraProbes", "RefusedPixelAccess"));
    EXPECT_NE(std::string::npos, log.Text().find("Texture is not readable.")) << log.Text();
}

// A negative spacing from a script packs as no spacing instead of growing
// the packer's tree until memory runs out.
TEST_F(ScriptedRenderingTest, PackedTexturesWithANegativeSpacingPackWithoutSpacing)
{
    const auto pack = [](int spacing)
    {
        ScriptingArgumentList arguments;
        arguments.AddInt(spacing);
        return CallStaticString("CameraProbes", "PackTwo", &arguments);
    };
    EXPECT_EQ("16x8 (0 0 0.5 1) (0.5 0 0.5 1)", pack(0));
    EXPECT_EQ(pack(0), pack(-5));
    EXPECT_EQ(pack(0), pack(-2147483647));
}

TEST_F(ScriptedRenderingTest, EncodedPngLoadsBackToTheSamePixels)
{
    EXPECT_EQ("True 3x2 same 6 garbage True 8x8", CallStaticString("CameraProbes", "EncodeAndLoad"));
}

// Depth bits map to 16 or 24; asking for a buffer creates the surfaces;
// a temporary texture with 3 samples is refused.
TEST_F(ScriptedRenderingTest, RenderTextureSettingsAsScriptsSeeThem)
{
    EXPECT_EQ("16 True False | 24 True | False | aa3 null True",
              CallStaticString("CameraProbes", "RenderTextureSettings"));
}

// A level switch is clamped, kept under "KorvaGraphicsQuality", and chosen
// again by the quality settings of the next start.
TEST(QualityBindings, ALevelSwitchIsStoredAndSurvivesARestart)
{
    const TempFolder folder("korva-quality-");
    ASSERT_TRUE(folder.Made());
    UserDefaults defaults(folder.Path() + "/preferences");
    PlayerPrefs::SetUserDefaultsForTests(&defaults);
    const QualitySettingsServices saved = GetQualitySettingsServices();
    GetQualitySettingsServices().prefsGetInt = [](const char* key, int value)
    { return PlayerPrefs::GetInt(key, value); };
    GetQualitySettingsServices().prefsSetInt = [](const char* key, int value) { PlayerPrefs::SetInt(key, value); };

    auto start = []
    {
        Object* quality =
            CreateObjectFromClassID(QualitySettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
        quality->Reset();
        quality->PostLoad(0);
        SetGameManagerAtIndex(kQualitySettings, quality);
        return quality;
    };
    auto stop = [](Object* quality)
    {
        SetGameManagerAtIndex(kQualitySettings, nullptr);
        DeleteObject(quality);
    };
    auto level = [](int index)
    {
        ScriptingArgumentList arguments;
        arguments.AddInt(index);
        return CallStaticString("CameraProbes", "Quality", &arguments);
    };

    Object* first = start();
    EXPECT_EQ("5 Fantastic 5", level(99));
    EXPECT_EQ("0 Fastest 0", level(-3));
    EXPECT_EQ("2 1 0 0", CallStaticString("CameraProbes", "QualityFields"));
    EXPECT_EQ("4 Beautiful 4", level(4));
    stop(first);

    Object* second = start();
    EXPECT_EQ(4, static_cast<QualitySettings*>(second)->GetCurrentIndex());
    stop(second);

    GetQualitySettingsServices() = saved;
    PlayerPrefs::SetUserDefaultsForTests(nullptr);
}

// Buffers keep their sizes and leave read-back arrays unchanged on this
// device; a released buffer, or one whose handle a script rewrote, raises
// a null-reference exception instead of being used.
TEST(ComputeBindings, BuffersAreBookkeptAndForgedHandlesAreRefused)
{
    EXPECT_EQ("100 16 | 1,2,3 | NullReferenceException | NullReferenceException | NullReferenceException | 4",
              CallStaticString("ComputeProbes", "Buffers"));
}

TEST(ComputeBindings, DispatchIsRefusedOnThisDeviceAndNullBindingsRaise)
{
    Object* shader = NewObject(ComputeShader::GetClassIDStatic());
    ASSERT_NE(nullptr, shader);
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(shader));
    LogCapture log;
    EXPECT_EQ("-1 NullReferenceException NullReferenceException",
              CallStaticString("ComputeProbes", "Shader", &arguments));
    EXPECT_EQ(1, CountOccurrences(log.Text(), "Platform does not support compute shaders")) << log.Text();
    DestroyTestObject(shader);
}

TEST(DisplayBindings, TheShellsRebuildMakesOneDisplayPerScreenHandle)
{
    EXPECT_EQ("2 16 32 True fired 1", CallStaticString("CameraProbes", "RebuildDisplays"));
}

// An unpacked sprite has its texture rectangle but no packing mode; no
// texture gives no sprite.
TEST_F(ScriptedRenderingTest, ScriptMadeSpritesReportGeometryAndRefuseUndefinedPacking)
{
    EXPECT_EQ("64x32 | (0.32,0.16,0.1) | True | False | KorvaException:Sprite is not packed. | none | True",
              CallStaticString("CameraProbes", "Sprites"));
}

// ARGB32 keeps bytes: 5/8 comes back as 159/255.
TEST_F(ScriptedRenderingTest, VolumeTexturesKeepTheirColoursAndRefuseInvalidSizes)
{
    EXPECT_EQ("2 ARGB32 8 0.624 KorvaException:Failed to create texture because of invalid parameters.",
              CallStaticString("CameraProbes", "Volumes"));
}
