#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/ShaderTextureServices.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/SampleShaderText.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Scripts' image filters (OnRenderImage with Graphics.Blit), blits and cube
// renders through the real embedded runtime on a real OpenGL ES 2.0 device.
namespace
{
// The copy shader the built-in resources carry, found by name as the
// player's script mapper finds it.
Shader* LoadBuiltinBlitCopy()
{
    const std::string text = SampleShaderText(KORVA_SAMPLE_DATA_DESCRIPTION, "Hidden/BlitCopy");
    Shader* shader =
        static_cast<Shader*>(CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    EXPECT_TRUE(shader->SetShaderText(text)) << "the sample data's Hidden/BlitCopy";
    return shader;
}

bool Near(uint32_t pixel, int r, int g, int b)
{
    const int got[3] = {int(pixel >> 24), int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF)};
    const int want[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 3)
            return false;
    return true;
}

class ImageFilterBindingTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        World();
        GfxDeviceTest::SetUp();
        gGraphicsCaps.npotRenderTextureSupport = 2;
        InstallShaderTextureServices();
        // Another suite of this process may have replaced the filter hooks.
        m_SavedRender = GetScriptRenderServices();
        InstallImageFilterServices();
        m_Mapper = static_cast<ScriptMapper*>(
            CreateObjectFromClassID(ScriptMapper::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        m_Mapper->AddShader(LoadBuiltinBlitCopy(), "Hidden/BlitCopy");
        SetGameManagerAtIndex(kScriptMapper, m_Mapper);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
    }
    void TearDown() override
    {
        SetGameManagerAtIndex(kScriptMapper, nullptr);
        GetScriptRenderServices() = m_SavedRender;
        GetRenderManager().SetCurrentCamera(nullptr);
        GfxDeviceTest::TearDown();
    }
    ScriptRenderServices m_SavedRender;
    ScriptMapper* m_Mapper = nullptr;
};
} // namespace

// A camera clearing to (51, 102, 153) with inverting filter scripts: one
// gives the inverse, two give back the frame, and disabling one leaves the
// inverse again.
TEST_F(ImageFilterBindingTest, AnInvertingScriptFilterAppliedTwiceGivesBackTheFrame)
{
    TestGameObject object("Filtered Camera");
    Camera* camera =
        static_cast<Camera*>(AddComponentByClassID(*object.go, Camera::GetClassIDStatic(), nullptr, nullptr));
    ASSERT_NE(nullptr, camera);
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
    camera->PostLoad(0);
    auto render = [&]
    {
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
        return Pixel(4, 4);
    };
    EXPECT_TRUE(Near(render(), 51, 102, 153)) << std::hex << Pixel(4, 4);

    MonoBehaviour* first = object.AddScript("InvertImageFilter");
    EXPECT_TRUE(Near(render(), 204, 153, 102)) << "one filter: " << std::hex << Pixel(4, 4);
    object.AddScript("InvertImageFilter");
    EXPECT_TRUE(Near(render(), 51, 102, 153)) << "two filters: " << std::hex << Pixel(4, 4);
    first->SetEnabled(false);
    EXPECT_TRUE(Near(render(), 204, 153, 102)) << "one left: " << std::hex << Pixel(4, 4);
}

TEST_F(ImageFilterBindingTest, ScriptsBlitIntoRenderTexturesAndOntoTheScreen)
{
    ClearTo(0, 0, 0, 1);
    EXPECT_EQ("True:1,0,0:True", CallStaticString("ImageFilterProbes", "BlitIntoTextureAndScreen"));
    EXPECT_TRUE(Near(Pixel(8, 8), 0, 0, 255)) << std::hex << Pixel(8, 8);

    LogCapture log;
    CallStatic("ImageFilterProbes", "BlitWithoutMaterial");
    EXPECT_TRUE((log.Text().find("Graphics.Blit: material is null") != std::string::npos));
    EXPECT_TRUE((log.Text().find("Graphics.BlitMultiTap: material is null") != std::string::npos));
}

// Camera.RenderToCubemap renders a cube render texture and refuses a flat
// one; the camera's own field of view is back afterwards.
TEST_F(ImageFilterBindingTest, ScriptsRenderCamerasIntoCubeTextures)
{
    gGraphicsCaps.supportsRenderToCubemap = true;
    TestGameObject object("Cube Camera");
    Camera* camera =
        static_cast<Camera*>(AddComponentByClassID(*object.go, Camera::GetClassIDStatic(), nullptr, nullptr));
    camera->PostLoad(0);
    LogCapture log;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(camera));
    EXPECT_EQ("True:False:60", CallStaticString("ImageFilterProbes", "RenderCube", &arguments));
    EXPECT_TRUE((log.Text().find("Render texture must be a cubemap") != std::string::npos)) << log.Text();
}
