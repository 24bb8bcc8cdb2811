#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
// The camera fixture on a real 16 x 16 device.
class CameraClearTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordCameraTestClasses);
        StartObjectEngine();
        GfxDeviceTest::SetUp();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        device->InvalidateState();
    }
    void TearDown() override
    {
        DisableAllCameras();
        DestroyAllObjects();
        GfxDeviceTest::TearDown();
    }
    Camera* Make(float depth, const ColorRGBAf& color, const Rectf& viewport, uint32_t clearFlags)
    {
        Korva::GameObject* go = MakeGameObject("camera");
        Camera* camera = AddComponent<Camera>(*go);
        camera->SetDepth(depth);
        camera->SetBackgroundColor(color);
        camera->SetNormalizedViewportRect(viewport);
        camera->SetClearFlags(clearFlags);
        camera->PostLoad(0);
        return camera;
    }
};
} // namespace

TEST_F(CameraClearTest, TwoCamerasClearTheirViewportsInDepthOrder)
{
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1, 0);
    // Drawn second (greater depth) over the right half only.
    Make(1, ColorRGBAf(1, 0, 0, 1), Rectf(0.5f, 0, 0.5f, 1), kCameraClearSolidColor);
    Make(0, ColorRGBAf(0, 0, 1, 1), Rectf(0, 0, 1, 1), kCameraClearSolidColor);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(Pixel(2, 8), 0x0000FFFFu) << "the first camera's colour";
    EXPECT_EQ(Pixel(7, 8), 0x0000FFFFu) << "just left of the second viewport";
    EXPECT_EQ(Pixel(8, 8), 0xFF0000FFu) << "the second camera's viewport";
    EXPECT_EQ(Pixel(15, 0), 0xFF0000FFu);
    EXPECT_FALSE(device->IsScissorEnabled()) << "the clear leaves no scissor behind";
}

TEST_F(CameraClearTest, ClearFlagsDecideWhatIsCleared)
{
    const struct
    {
        uint32_t flags;
        bool colorCleared;
    } cases[] = {{kCameraClearSkybox, true}, // no sky material: the colour too
                 {kCameraClearSolidColor, true},
                 {kCameraClearDepthOnly, false},
                 {kCameraClearNothing, false}};
    for (const auto& c : cases)
    {
        const float green[4] = {0, 1, 0, 1};
        device->Clear(kGfxClearAll, green, 1, 0);
        Camera* camera = Make(0, ColorRGBAf(1, 1, 1, 1), Rectf(0, 0, 1, 1), c.flags);
        camera->Clear();
        EXPECT_EQ(Pixel(4, 4), c.colorCleared ? 0xFFFFFFFFu : 0x00FF00FFu) << "clear flags " << c.flags;
        // The render loops' clear: the colour-only flag leaves depth-only
        // cameras clearing nothing.
        device->Clear(kGfxClearAll, green, 1, 0);
        camera->ClearNoSkybox(true);
        EXPECT_EQ(Pixel(4, 4), c.colorCleared ? 0xFFFFFFFFu : 0x00FF00FFu) << "colour-only, flags " << c.flags;
        DisableAllCameras();
        DestroyAllObjects();
    }
}

TEST_F(CameraClearTest, AScriptRenderDrawsADisabledCameraAndPutsTheDeviceStateBack)
{
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1, 0);
    Camera* camera = Make(0, ColorRGBAf(0, 1, 0, 1), Rectf(0, 0, 0.5f, 0.5f), kCameraClearSolidColor);
    camera->SetEnabled(false);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(Pixel(2, 2), 0x000000FFu) << "the render manager skips a disabled camera";
    device->SetViewport(1, 2, 3, 4);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(5, 6, 7));
    device->SetViewMatrix(view);
    camera->Render(kRenderSetTarget, nullptr, "");
    EXPECT_EQ(Pixel(2, 2), 0x00FF00FFu) << "the script's render clears the camera's rect";
    EXPECT_EQ(Pixel(12, 12), 0x000000FFu) << "and only its rect";
    int viewport[4];
    device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(MatricesNearlyEqual(device->GetViewMatrix(), view));
}

namespace
{
// A sky that always exists (or never) and records each draw with the
// projection the device holds at that moment.
struct SkyRecord
{
    static bool exists;
    static std::vector<Matrix4x4f> projections;
    static bool Has(const Camera&) { return exists; }
    static void Draw(Camera&) { projections.push_back(GetGfxDevice().GetProjectionMatrix()); }
};
bool SkyRecord::exists = false;
std::vector<Matrix4x4f> SkyRecord::projections;
} // namespace

// The scripts' skybox clear draws the sky for any camera with a sky
// material, not only for one whose clear flags are the skybox's.
TEST_F(CameraClearTest, SkyboxForCameraDrawsWheneverASkyMaterialExists)
{
    const CameraRenderHooks saved = GetCameraRenderHooks();
    CameraRenderHooks hooks = saved;
    hooks.hasSkybox = &SkyRecord::Has;
    hooks.drawSkybox = &SkyRecord::Draw;
    SetCameraRenderHooks(hooks);
    for (uint32_t flags : {kCameraClearSkybox, kCameraClearSolidColor, kCameraClearDepthOnly, kCameraClearNothing})
        for (bool exists : {true, false})
        {
            SkyRecord::exists = exists;
            SkyRecord::projections.clear();
            Camera* camera = Make(0, ColorRGBAf(1, 1, 1, 1), Rectf(0, 0, 1, 1), flags);
            camera->SetFov(30.0f);
            device->SetProjectionMatrix(Matrix4x4f());
            camera->DrawSkyboxForCamera(true);
            ASSERT_EQ(SkyRecord::projections.size(), exists ? 1u : 0u) << "clear flags " << flags;
            if (exists)
                EXPECT_TRUE(MatricesNearlyEqual(SkyRecord::projections[0], camera->GetProjectionMatrix()))
                    << "the camera's projection is loaded before the sky is drawn, flags " << flags;
            DisableAllCameras();
            DestroyAllObjects();
        }
    SetCameraRenderHooks(saved);
}
