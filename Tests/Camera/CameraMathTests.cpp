/*
 * Checks the camera's geometry and settings against numbers worked out by hand: pixel rounding,
 * frustum planes, projection and view matrices, conversions between world, viewport and screen,
 * and which inputs are refused. The fixture tests make a camera, change it through setters and
 * read the result back, so the steps within a test build on each other. They start from a 200 x
 * 100 window, from which the expected pixels and the aspect of 2 follow. Target buffers are tested
 * here with bare surface objects that no render texture owns.
 */
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES20.h"
#include "Tests/Camera/CameraTestSupport.h"

namespace
{
class CameraMathTest : public CameraObjectTest
{
};

void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace

TEST(CameraRects, RoundRectToPixelsKeepsTheFarEdgesOfTheUnroundedRect)
{
    const struct
    {
        Rectf in;
        PixelRect out;
    } cases[] = {
        {Rectf(0.4f, 0.6f, 10.2f, 10.2f), {0, 1, 11, 10}},
        {Rectf(0, 0, 640, 960), {0, 0, 640, 960}},
        {Rectf(2.5f, 2.49f, 3.0f, 3.0f), {3, 2, 3, 3}},
        // A far edge left of zero becomes 0.
        {Rectf(-5, -5, 2, 2), {-5, -5, 5, 5}},
    };
    for (const auto& c : cases)
    {
        const PixelRect r = RoundRectToPixels(c.in);
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
        EXPECT_EQ(r.width, c.out.width) << c.in.x << "," << c.in.y;
        EXPECT_EQ(r.height, c.out.height) << c.in.x << "," << c.in.y;
    }
}

// The distances are signed and positive on the inside, so a point lies in the frustum only if all
// six are positive. The order of the planes matters too: index 4 is the near plane and 5 the far
// one.
TEST(CameraRects, ExtractedPlanesHaveUnitNormalsPointingInside)
{
    Matrix4x4f p;
    p.SetPerspective(60, 1.5f, 0.5f, 100.0f);
    Plane planes[6];
    ExtractProjectionPlanes(p, planes);
    // View space looks down -z: (0, 0, -10) is inside, (0, 0, 10) behind.
    for (const Plane& plane : planes)
    {
        EXPECT_NEAR(Magnitude(plane.normal), 1.0f, 1e-5f);
        EXPECT_GT(plane.GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f);
    }
    EXPECT_LT(planes[4].GetDistanceToPoint(Vector3f(0, 0, -0.4f)), 0.0f) << "in front of the near plane";
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0, 0, -0.5f)), 0.0f, 1e-4f);
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0, 0, -100)), 0.0f, 1e-2f);
}

TEST_F(CameraMathTest, ProjectionMatricesFollowTheSettings)
{
    Camera* camera = MakeCamera("camera");
    // Implicit aspect: the window is 200 x 100.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(4);
    camera->SetNear(1);
    camera->SetFar(11);
    // Elements are in column order, index 4 x column + row. The size of 4 is half the view height,
    // so half the width is 4 x 2 = 8. Depth gets the scale -2 / (11 - 1) and the offset -(11 + 1)
    // / (11 - 1).
    const Matrix4x4f& o = camera->GetProjectionMatrix();
    EXPECT_FLOAT_EQ(o[0], 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(o[5], 1.0f / 4.0f);
    EXPECT_FLOAT_EQ(o[10], -2.0f / 10.0f);
    EXPECT_FLOAT_EQ(o[14], -12.0f / 10.0f);
    EXPECT_FLOAT_EQ(o[15], 1.0f);
    EXPECT_FLOAT_EQ(o[11], 0.0f);

    camera->SetOrthographic(false);
    camera->SetFov(90);
    const Matrix4x4f& p = camera->GetProjectionMatrix();
    EXPECT_NEAR(p[5], 1.0f, 1e-6f) << "cot(45 degrees)";
    EXPECT_NEAR(p[0], 0.5f, 1e-6f);
    // Here w becomes -z, the distance in front of the camera, where the orthographic matrix leaves
    // w at 1.
    EXPECT_FLOAT_EQ(p[11], -1.0f);
    EXPECT_FLOAT_EQ(camera->GetProjectionNear(), 1.0f);

    // A hand-set projection stays until reset; setters do not touch it.
    Matrix4x4f custom;
    custom.SetOrtho(-1, 1, -1, 1, 2, 3);
    camera->SetProjectionMatrix(custom);
    camera->SetFov(30);
    EXPECT_TRUE(MatricesNearlyEqual(camera->GetProjectionMatrix(), custom));
    camera->ResetProjectionMatrix();
    // The 30 degrees were set while the custom matrix was in force and take effect only now: half
    // of 30 is 15, and cot(15 degrees) is about 3.73.
    EXPECT_NEAR(camera->GetProjectionMatrix()[5], 1.0f / std::tan(15.0f * 3.14159265f / 180.0f), 1e-4f);
}

TEST_F(CameraMathTest, WorldToCameraFlipsZAndIgnoresScale)
{
    Camera* camera = MakeCamera("camera", Vector3f(1, 2, 3));
    // If this scale entered the matrix, the point 5 units ahead would come out at -5 / 4 = -1.25.
    TransformOf(camera->GetGameObject())->SetLocalScale(Vector3f(4, 4, 4));
    camera->OnTransformChanged();
    // A point 5 units in front of the camera (+z in the world) is at -5 in
    // camera space.
    const Vector3f p = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 8));
    ExpectVectorNear(p, Vector3f(0, 0, -5), 1e-5f, "in front");
    ExpectVectorNear(camera->GetCameraToWorldMatrix().GetPosition(), Vector3f(1, 2, 3), 1e-5f, "position");
}

// A viewport from -0.5 with width 1 spans pixels -100 to 100; clipping leaves 0 to 100, so the
// width is 100 and not 200. One that starts at 1 begins on the right edge and keeps no width, and
// an empty rect is not valid to render.
TEST_F(CameraMathTest, PixelRectsComeFromTheNormalizedViewportClippedToTheTarget)
{
    Camera* camera = MakeCamera("camera");
    const struct
    {
        Rectf viewport;
        Rectf pixels;
        bool valid;
    } cases[] = {
        {Rectf(0, 0, 1, 1), Rectf(0, 0, 200, 100), true},
        {Rectf(0.5f, 0.5f, 0.5f, 0.5f), Rectf(100, 50, 100, 50), true},
        {Rectf(-0.5f, 0, 1, 1), Rectf(0, 0, 100, 100), true},
        {Rectf(0, 0, 0, 1), Rectf(0, 0, 0, 100), false},
        {Rectf(1, 0, 1, 1), Rectf(200, 0, 0, 100), false},
    };
    for (const auto& c : cases)
    {
        camera->SetNormalizedViewportRect(c.viewport);
        const Rectf r = camera->GetPixelRect();
        EXPECT_EQ(r, c.pixels) << c.viewport.x << " " << c.viewport.width << ": " << r.x << "," << r.y << ","
                               << r.width << "," << r.height;
        EXPECT_EQ(camera->IsValidToRender(), c.valid) << c.viewport.x << " " << c.viewport.width;
    }
    // A NaN in the viewport or the clip planes (damaged data, a script) is
    // not valid to render.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN per rect, so a check that forgets a single field fails. Ordered comparisons with NaN
    // are false, so a test such as width <= 0 would not catch it.
    const Rectf nanViewports[] = {Rectf(nan, 0, 1, 1), Rectf(0, nan, 1, 1), Rectf(0, 0, nan, 1), Rectf(0, 0, 1, nan)};
    for (const Rectf& v : nanViewports)
    {
        camera->SetNormalizedViewportRect(v);
        EXPECT_FALSE(camera->IsValidToRender()) << v.x << " " << v.y << " " << v.width << " " << v.height;
    }
    // The good viewport goes back first, so that the NaN plane is the only possible cause of the
    // refusal.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera->SetNear(nan);
    EXPECT_FALSE(camera->IsValidToRender()) << "NaN near plane";
    camera->SetNear(0.3f);
    camera->SetFar(nan);
    EXPECT_FALSE(camera->IsValidToRender()) << "NaN far plane";
    camera->SetFar(1000.0f);
    EXPECT_TRUE(camera->IsValidToRender());
    // Back from pixels, and the aspect follows while it is implicit.
    camera->SetPixelRect(Rectf(50, 25, 100, 25));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.25f, 0.25f, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 4.0f);
    camera->SetAspect(1.5f);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 400, 100));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.5f) << "a hand-set aspect stays";
    camera->ResetAspect();
    // The normalized viewport stayed the same while the window grew to 400 wide, so the pixel rect
    // is now 200 x 25 and the implicit aspect 8.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 8.0f);
}

TEST_F(CameraMathTest, ConsistencyClampsThePlanesAndThePath)
{
    Camera* camera = MakeCamera("camera");
    camera->SetNear(0);
    camera->SetFar(0);
    camera->SetRenderingPath(7);
    camera->CheckConsistency();
    // A perspective near plane of 0 is raised to 0.01 and the far plane ends up 0.01 beyond it,
    // which keeps the depth range from being empty.
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.01f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 0.02f);
    EXPECT_EQ(camera->GetRenderingPath(), 2);
    camera->SetOrthographic(true);
    camera->SetNear(0);
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.0f) << "an orthographic camera may start at 0";
}

TEST_F(CameraMathTest, ScreenAndWorldPointsRoundTrip)
{
    for (bool orthographic : {false, true})
    {
        Camera* camera = MakeCamera("camera", Vector3f(0, 1, -10));
        camera->SetOrthographic(orthographic);
        const Vector3f points[] = {Vector3f(0, 1, 0), Vector3f(2, -1, 5), Vector3f(-3, 2, 20)};
        for (const Vector3f& p : points)
        {
            const Vector3f screen = camera->WorldToScreenPoint(p);
            // Screen z is the distance along the view axis in world units, not a depth from 0 to
            // 1: seen from z = -10, the point at z = 5 has 15. ScreenToWorldPoint() needs that
            // same distance to find the point again.
            EXPECT_NEAR(screen.z, p.z + 10.0f, 1e-3f) << "depth in front of the camera";
            ExpectVectorNear(camera->ScreenToWorldPoint(screen), p, 2e-3f * (1 + std::fabs(screen.z)), "round trip");
            const Vector3f viewport = camera->WorldToViewportPoint(p);
            ExpectVectorNear(camera->ViewportToWorldPoint(viewport), p, 2e-3f * (1 + std::fabs(screen.z)),
                             "viewport round trip");
            ExpectVectorNear(camera->ScreenToViewportPoint(camera->ViewportToScreenPoint(viewport)), viewport, 1e-5f,
                             "viewport to screen and back");
        }
        // The view centre maps to the middle of the pixel rect.
        ExpectVectorNear(camera->WorldToScreenPoint(Vector3f(0, 1, 0)), Vector3f(100, 50, 10), 1e-3f, "centre");
        if (orthographic)
        {
            const Vector3f a = camera->ScreenToWorldPoint(Vector3f(30, 70, 2));
            const Vector3f b = camera->ScreenToWorldPoint(Vector3f(30, 70, 9));
            EXPECT_NEAR(a.x, b.x, 1e-4f) << "orthographic x does not depend on depth";
            EXPECT_NEAR(a.y, b.y, 1e-4f);
        }
        else
        {
            const Vector3f onNear = camera->ScreenToWorldPoint(Vector3f(30, 70, camera->GetNear()));
            EXPECT_NEAR(onNear.z, -10.0f + camera->GetNear(), 1e-4f) << "on the near plane";
        }
        // Disabling comes first because it takes the camera out of the render manager. The next
        // round makes a new camera, as this one is gone after the destruction.
        DisableAllCameras();
        DestroyAllObjects();
    }
}

TEST_F(CameraMathTest, PointsOnTheCameraPlaneAndRaysFallBackSafely)
{
    Camera* camera = MakeCamera("camera");
    // Starts as true, so the call itself has to write false. The point lies beside the camera at
    // depth 0, where there is no w to divide by, and the result must be exactly zero instead of
    // infinite.
    bool inFront = true;
    ExpectVectorNear(camera->WorldToScreenPoint(Vector3f(3, 0, 0), &inFront), Vector3f(0, 0, 0), 0, "w = 0");
    EXPECT_FALSE(inFront);
    const Ray ray = camera->ScreenPointToRay(Vector2f(100, 50));
    ExpectVectorNear(ray.direction, Vector3f(0, 0, 1), 1e-4f, "through the centre");
    EXPECT_NEAR(ray.origin.z, camera->GetNear(), 1e-4f);
    const Ray corner = camera->ViewportPointToRay(Vector2f(1, 1));
    EXPECT_NEAR(Magnitude(corner.direction), 1.0f, 1e-5f);
    EXPECT_GT(corner.direction.x, 0.0f);
    EXPECT_GT(corner.direction.y, 0.0f);
    // At 90 degrees and aspect 2 the far plane is 2 x far x aspect wide.
    camera->SetFov(90);
    camera->SetFar(10);
    EXPECT_NEAR(camera->GetFarPlaneWorldWidth(), 40.0f, 1e-2f);
}

TEST_F(CameraMathTest, LayerCullDistancesTakeExactlyThirtyTwoFloats)
{
    Camera* camera = MakeCamera("camera");
    // One float more than is accepted, so the call that claims 33 still describes a real buffer.
    // Both refused calls must leave the stored distances as they were.
    std::vector<float> distances(33, 7.0f);
    EXPECT_FALSE(camera->SetLayerCullDistances(distances.data(), 31));
    EXPECT_FALSE(camera->SetLayerCullDistances(distances.data(), 33));
    EXPECT_EQ(camera->GetLayerCullDistances()[0], 0.0f);
    EXPECT_TRUE(camera->SetLayerCullDistances(distances.data(), 32));
    EXPECT_EQ(camera->GetLayerCullDistances()[31], 7.0f);
}

TEST_F(CameraMathTest, CopyFromTakesTheSettingsButNotHDR)
{
    Camera* a = MakeCamera("a", Vector3f(4, 5, 6), 3);
    a->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    a->SetFov(33);
    a->SetHDR(true);
    Camera* b = MakeCamera("b");
    b->CopyFrom(*a);
    EXPECT_EQ(b->GetDepth(), 3.0f);
    EXPECT_EQ(b->GetFov(), 33.0f);
    EXPECT_EQ(b->GetBackgroundColor().r, 1.0f);
    EXPECT_FALSE(b->GetHDR());
    ExpectVectorNear(b->GetPosition(), Vector3f(4, 5, 6), 1e-5f, "pose copied");
}

// SetTargetBuffers() returns null on success and otherwise the reason for the refusal. A null
// handle stands for the screen, so a texture colour buffer with a null depth buffer is already a
// mix.
TEST_F(CameraMathTest, TargetBuffersMustAllComeFromTexturesOrAllFromTheScreenAndMatchInSize)
{
    Camera* camera = MakeCamera("camera");
    RenderSurfaceBase color, color2, depth, small;
    color.width = color2.width = depth.width = 64;
    color.height = color2.height = depth.height = 64;
    depth.colorSurface = false;
    small.width = small.height = 32;
    const RenderSurfaceHandle one[] = {&color};
    const RenderSurfaceHandle two[] = {&color, &color2};
    const RenderSurfaceHandle mixed[] = {&color, nullptr};
    const RenderSurfaceHandle sizes[] = {&color, &small};
    // Repeating one surface keeps sizes and sources equal, so only the count, one above the limit
    // of 4, can cause the refusal.
    const RenderSurfaceHandle five[] = {&color, &color, &color, &color, &color};
    EXPECT_STREQ(camera->SetTargetBuffers(1, one, nullptr),
                 "You're trying to mix color and depth buffers from RenderTexture and from screen.");
    EXPECT_STREQ(camera->SetTargetBuffers(2, mixed, &depth),
                 "You're trying to mix color buffers from RenderTexture and from screen.");
    EXPECT_STREQ(camera->SetTargetBuffers(2, sizes, &depth),
                 "Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
    EXPECT_STREQ(camera->SetTargetBuffers(5, five, &depth), "Invalid color buffer count for SetTargetBuffers");
    EXPECT_EQ(camera->SetTargetBuffers(2, two, &depth), nullptr);
    EXPECT_EQ(camera->GetTargetColorBuffer(1), &color2);
    EXPECT_EQ(camera->GetTargetDepthBuffer(), &depth);
}
