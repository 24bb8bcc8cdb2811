#include <limits>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardLightSetup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Tests/Camera/CameraDrawTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
TEST(LightScissorRect, ViewportUnitsToPixels)
{
    struct Case
    {
        bool viewportRelative;
        Rectf expected;
    };
    const Case cases[] = {{false, Rectf(60, 70, 100, 25)}, {true, Rectf(50, 50, 100, 25)}};
    for (const Case& c : cases)
    {
        const Rectf r = LightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(10, 20, 200, 100), c.viewportRelative);
        EXPECT_FLOAT_EQ(c.expected.x, r.x);
        EXPECT_FLOAT_EQ(c.expected.y, r.y);
        EXPECT_FLOAT_EQ(c.expected.width, r.width);
        EXPECT_FLOAT_EQ(c.expected.height, r.height);
    }
}

// Black in the base pass, a flat red added by every additional light's
// pass wherever it draws: what the additional passes cover shows as is.
const char* kFlatAddShader =
    "Shader \"Test/Flat Add\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Program \"vp\" { "
    "SubProgram \"gles \" { \"!!GLES #ifdef VERTEX attribute vec4 _glesVertex; uniform highp mat4 "
    "glstate_matrix_mvp; void main() { gl_Position = glstate_matrix_mvp * _glesVertex; } #endif #ifdef FRAGMENT "
    "void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); } #endif\" } } } Pass { Tags { \"LightMode\" = "
    "\"ForwardAdd\" } ZWrite Off Blend One One Program \"vp\" { SubProgram \"gles \" { \"!!GLES #ifdef VERTEX "
    "attribute vec4 _glesVertex; uniform highp mat4 glstate_matrix_mvp; void main() { gl_Position = "
    "glstate_matrix_mvp * _glesVertex; } #endif #ifdef FRAGMENT void main() { gl_FragColor = vec4(0.5, 0.0, "
    "0.0, 0.0); } #endif\" } } } } }";

// A wall filling the view of a camera at the origin looking along +z.
class ForwardLightScissorTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetRenderingPath(kRenderPathForward);
        settings = MakeManager<RenderSettings>(kRenderSettings);
        cube = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        BuildPrimitiveMesh(kPrimitiveMeshCube, *cube);
        MakeMeshRendererObject(cube, NewMaterial(kFlatAddShader), Vector3f(0, 0, 6), Vector3f(10, 10, 1));
    }
    void TearDown() override
    {
        SetGameManagerAtIndex(kRenderSettings, nullptr);
        RemoveAllSceneRenderers();
        CameraDrawTest::TearDown();
    }
    Light* MakeLight(int type, const Vector3f& position, float range)
    {
        Light* light = MakeLightObject(type, position, Quaternionf(0, 0, 0, 1), 1.0f, range);
        light->SetSpotAngle(20.0f);
        return light;
    }
    int Red(int x, int y) { return int(Pixel(x, y) >> 24); }
    int CountRed()
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += Red(x, y) > 60;
        return n;
    }
    void RenderFrame()
    {
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
    }
    RenderSettings* settings = nullptr;
    Mesh* cube = nullptr;
};

TEST_F(ForwardLightScissorTest, SpotAndPointLightsDrawOnlyInsideTheirScreenRectangles)
{
    struct Case
    {
        int type;
        Vector3f position;
        float range;
    };
    // A narrow spot light just in front of the wall's middle, pointing at
    // it; a point light whose range reaches the wall in a small circle.
    const Case cases[] = {{kLightSpot, Vector3f(0, 0, 4.5f), 10.0f}, {kLightPoint, Vector3f(0, 0, 5.0f), 0.9f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Light* light = MakeLight(c.type, c.position, c.range);
        RenderFrame();
        EXPECT_GT(Red(8, 8), 100) << "the light's pass draws at the middle";
        const int covered = CountRed();
        EXPECT_GT(covered, 0);
        EXPECT_LT(covered, kWidth * kHeight / 3) << "the pass is cut to the light's rectangle";
        for (int corner : {0, kWidth - 1})
            EXPECT_LT(Red(corner, corner), 10);
        EXPECT_FALSE(device->IsScissorEnabled()) << "the scissor state is put back";
        light->SetEnabled(false);
    }
}

TEST_F(ForwardLightScissorTest, AHugeLightCloseToTheCameraIsScissoredToTheWholeView)
{
    // Its screen rectangle reaches millions of screens past the view on
    // every side: the scissor keeps to the view and the pass covers it all.
    MakeLight(kLightPoint, Vector3f(0, 0, 1), 1e9f);
    RenderFrame();
    EXPECT_EQ(kWidth * kHeight, CountRed());
    EXPECT_FALSE(device->IsScissorEnabled());
    // The rectangles far outside, or NaN from damaged lights, keep to the
    // viewport instead of overflowing the pixel conversion.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Rectf rect;
        int expected[4];
    } rows[] = {
        {Rectf(-1e8f, -1e8f, 2e8f, 2e8f), {10, 20, 200, 100}},
        {Rectf(0.5f, -1e9f, 1e9f, 2e9f), {110, 20, 100, 100}},
        {Rectf(nan, nan, nan, nan), {10, 20, 0, 0}},
    };
    for (const auto& row : rows)
    {
        SetLightScissorRect(row.rect, Rectf(10, 20, 200, 100), false, *device);
        int r[4];
        device->GetScissorRect(r);
        EXPECT_EQ(std::vector<int>(r, r + 4), std::vector<int>(row.expected, row.expected + 4)) << row.rect.x;
    }
    device->DisableScissor();
}

TEST_F(ForwardLightScissorTest, DirectionalAdditionalLightIsNotScissored)
{
    // Two directional lights: the brighter is the main light, the other
    // draws the additional pass over the whole wall.
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f)->SetIntensity(1.0f);
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f)->SetIntensity(0.5f);
    RenderFrame();
    EXPECT_EQ(kWidth * kHeight, CountRed());
}
} // namespace
