/*
 * Checks shadow set-up from settings to culling: cascade splits, map size and format, shader
 * keywords, fade and the planes that choose casters. Plain tests call functions that depend on
 * their arguments or the global device capabilities; fixture tests also need a camera and
 * registered quality settings. The capabilities, the keywords and the quality manager are global
 * state, so tests that change capabilities hold a scope object that puts them back, and the
 * fixture registers and removes its own settings. Culling tests run in two steps: a camera first
 * fills a shadow record, then range or caster tests read the planes and distances in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Camera/CameraTestSupport.h"

namespace
{
// The capability record as a test changes it, put back afterwards.
class CapsScope
{
public:
    CapsScope() : m_Saved(gGraphicsCaps) {}
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early
    // and would otherwise leave changed capabilities to the next test.
    ~CapsScope() { gGraphicsCaps = m_Saved; }

private:
    GfxDeviceCaps m_Saved;
};

// Adds quality settings to the camera fixture, for tests whose results depend on shadow
// projection, shadow distance or the quality level.
class ShadowTest : public CameraObjectTest
{
protected:
    void SetUp() override
    {
        CameraObjectTest::SetUp();
        m_Quality = CreateObjectFromClassID(QualitySettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
        // The settings get their defaults and finish loading before they are registered, so
        // nothing reads a half-built manager through the global slot.
        m_Quality->Reset();
        m_Quality->PostLoad(0);
        SetGameManagerAtIndex(kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // The slot is cleared before the object is deleted; in the other order it would briefly
        // hold a dangling pointer. The base fixture goes last because it was set up first.
        SetGameManagerAtIndex(kQualitySettings, nullptr);
        DeleteObject(m_Quality);
        CameraObjectTest::TearDown();
    }
    // The cast holds because SetUp creates the object with the class ID of QualitySettings. It is
    // valid only between SetUp and TearDown.
    QualitySettings& Quality() { return *static_cast<QualitySettings*>(m_Quality); }

    Object* m_Quality = nullptr;
};

// Reads the global keyword set, so it shows the state left by the latest keyword call, including
// anything that call failed to clear.
bool On(const char* keyword)
{
    return g_ShaderKeywords.IsEnabled(ShaderKeywordFromName(keyword));
}
} // namespace

// With four cascades the widths are 1, 2, 4 and 8 fifteenths of the range, so the splits fall at
// 1/15, 3/15 and 7/15. The range from 0.5 to 40.5 is 40 long, which puts the second split at 0.5 +
// 40 x 0.2 = 8.5.
TEST(ShadowCascades, SplitsFollowTheFixedFractionsOfEachCascadeCount)
{
    struct Case
    {
        int count;
        float fractions[5];
    };
    const Case cases[] = {
        {1, {0, 1}},
        {2, {0, 1.0f / 3, 1}},
        {4, {0, 0.0666667f, 0.2f, 0.4666667f, 1}},
    };
    for (const Case& c : cases)
    {
        float distances[5] = {}, fractions[5] = {};
        CalculateCascadeSplits(0.5f, 40.5f, c.count, distances, fractions);
        // The bound is inclusive because n cascades have n + 1 boundaries; four cascades fill all
        // five array elements.
        for (int i = 0; i <= c.count; ++i)
        {
            EXPECT_NEAR(c.fractions[i], fractions[i], 1e-6f) << c.count << " cascades, split " << i;
            EXPECT_NEAR(0.5f + 40.0f * c.fractions[i], distances[i], 1e-4f) << c.count << " cascades, split " << i;
        }
    }
}

// The expected sizes are powers of two with a lower limit of 32 for directional lights and 16 for
// spot and point lights. Each step of the resolution shift halves the map, so 4096 with shift 3
// gives 512. Shifts of 33 and 64 are at least as wide as a 32-bit int, where a plain C++ shift is
// undefined; the result must still be the lower limit.
TEST(ShadowMapSize, TheViewAndTheLightsScreenRectangleGiveTheMapSize)
{
    CapsScope caps;
    // Both limits equal the largest size in the table, so they cut none of its cases and only
    // view, light, memory and shift decide.
    gGraphicsCaps.maxRenderTextureSize = 4096;
    gGraphicsCaps.maxCubeMapSize = 4096;
    const float whole[4] = {0, 0, 1, 1};
    const float quarter[4] = {0, 0, 0.25f, 0.25f};
    const float tiny[4] = {0, 0, 0.005f, 0.005f};
    struct Case
    {
        const char* what;
        int type;
        float w, h, memoryMB;
        const float* rect;
        int shift, size;
    };
    const Case cases[] = {
        {"directional, 1024 x 768", kLightDirectional, 1024, 768, 512, whole, 0, 4096},
        {"directional, little video memory", kLightDirectional, 1024, 768, 256, whole, 0, 2048},
        {"directional, low resolution", kLightDirectional, 1024, 768, 512, whole, 3, 512},
        {"spot over a quarter of 640", kLightSpot, 640, 480, 512, quarter, 0, 512},
        {"spot, raw size 8", kLightSpot, 640, 480, 512, tiny, 0, 16},
        {"point, raw size 8", kLightPoint, 1600, 480, 512, tiny, 0, 16},
        {"directional, raw size 8", kLightDirectional, 2, 2, 512, whole, 0, 32},
        {"a resolution class far below the lowest", kLightDirectional, 1024, 768, 512, whole, 33, 32},
        {"the same for a spot light", kLightSpot, 640, 480, 512, whole, 64, 16},
    };
    for (const Case& c : cases)
    {
        // Video memory is read from the global capabilities, not passed in, so it has to be set
        // before each call.
        gGraphicsCaps.videoMemoryMB = c.memoryMB;
        EXPECT_EQ(c.size, CalculateShadowMapSize(c.type, c.w, c.h, c.rect, c.shift)) << c.what;
    }
    // With the memory that gave 4096 for this same light and view, only the lowered render-texture
    // limit can bring the result down to 1024.
    gGraphicsCaps.videoMemoryMB = 512;
    gGraphicsCaps.maxRenderTextureSize = 1024;
    EXPECT_EQ(1024, CalculateShadowMapSize(kLightDirectional, 1024, 768, whole, 0)) << "the render-buffer limit";
}

TEST(ShadowMapSize, AMapThatDoesNotFitTheMemoryBudgetIsHalvedOrRefused)
{
    CapsScope caps;
    gGraphicsCaps.videoMemoryMB = 16;
    // 30 % of 16 MB is 4915 KB: a 2048 map of 4-byte depth (16 MB) is halved
    // twice, to 512 (1 MB) which fits.
    int w = 2048, h = 2048;
    // Width and height are passed by reference and shrunk in place. The assertions below need a
    // successful fit, hence the ASSERT.
    ASSERT_TRUE(FitShadowMapToMemoryBudget(w, h, kRTFormatDepth, false));
    EXPECT_LT(w, 2048);
    EXPECT_EQ(w, h);
    EXPECT_LT(CalculateRenderTextureMemorySize(w, h, 1, kRTFormatDepth, 1, kTexDim2D, false) / 1024, 4915);
    // Together with the check above this brackets the result: the returned size fits and one twice
    // as large does not, so halving must stop at the first size that fits.
    EXPECT_GE(CalculateRenderTextureMemorySize(w * 2, h * 2, 1, kRTFormatDepth, 1, kTexDim2D, false) / 1024, 4915);
    // With no memory left nothing fits, however small.
    gGraphicsCaps.videoMemoryMB = 0;
    // The first call changed both sizes, so they are set again before the refusal is tested.
    w = h = 2048;
    EXPECT_FALSE(FitShadowMapToMemoryBudget(w, h, kRTFormatDepth, false));
}

// Without native comparison, directional and spot lights use the depth format, while a point light
// gets 0.
TEST(ShadowMapFormat, NativeComparisonPicksTheShadowMapFormatUnlessSpotLightsMayNotUseIt)
{
    CapsScope caps;
    gGraphicsCaps.supportsShadowSamplers = false;
    EXPECT_EQ(kRTFormatDepth, ShadowMapColorFormat(kLightDirectional));
    EXPECT_EQ(kRTFormatDepth, ShadowMapColorFormat(kLightSpot));
    EXPECT_EQ(0, ShadowMapColorFormat(kLightPoint));
    gGraphicsCaps.supportsShadowSamplers = true;
    gGraphicsCaps.shadowMapSizeOption = false;
    EXPECT_EQ(kRTFormatShadowMap, ShadowMapColorFormat(kLightDirectional));
    EXPECT_EQ(kRTFormatShadowMap, ShadowMapColorFormat(kLightSpot));
    // Whatever its name suggests, this flag acts on the format here: it moves spot lights back to
    // the depth format and leaves directional lights on the native one.
    gGraphicsCaps.shadowMapSizeOption = true;
    EXPECT_EQ(kRTFormatShadowMap, ShadowMapColorFormat(kLightDirectional));
    EXPECT_EQ(kRTFormatDepth, ShadowMapColorFormat(kLightSpot));
}

// The arguments after the light are the shadow type, whether shadows are screen-space, and whether
// soft shadows are allowed. The calls run on the same global keywords, so many checks also prove
// that a keyword set by an earlier call is cleared again.
TEST_F(ShadowTest, KeywordsFollowTheLightTheShadowTypeAndTheDevice)
{
    CapsScope caps;
    gGraphicsCaps.supportsShadowSamplers = false;
    // Projection 1 is the stable fit, the one that has a shadow sphere, so the split-sphere checks
    // below run under it.
    Quality().SetShadowProjection(1);
    SetShadowsKeywords(kLightPoint, 1, false, true);
    EXPECT_TRUE(On("SHADOWS_CUBE"));
    for (const char* off : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES",
                            "SHADOWS_NATIVE", "SHADOWS_OFF"})
        EXPECT_FALSE(On(off)) << off;

    SetShadowsKeywords(kLightDirectional, 0, false, true);
    EXPECT_FALSE(On("SHADOWS_SPLIT_SPHERES")) << "shadow type 0";
    SetShadowsKeywords(kLightDirectional, 2, false, true);
    EXPECT_TRUE(On("SHADOWS_SPLIT_SPHERES"));
    EXPECT_TRUE(On("SHADOWS_SOFT"));
    EXPECT_TRUE(On("SHADOWS_DEPTH"));
    EXPECT_FALSE(On("SHADOWS_NATIVE")) << "no native comparison on this device";
    // Same light and type as the call before; only the last argument differs, so type 2 alone is
    // not enough for soft shadows.
    SetShadowsKeywords(kLightDirectional, 2, false, false);
    EXPECT_FALSE(On("SHADOWS_SOFT"));

    // A device with native comparison: on for depth maps, except spot lights
    // where it is forbidden, and for screen-space shadows only when they are
    // not collected on the device.
    gGraphicsCaps.supportsShadowSamplers = true;
    gGraphicsCaps.shadowMapSizeOption = true;
    SetShadowsKeywords(kLightDirectional, 1, false, false);
    EXPECT_TRUE(On("SHADOWS_NATIVE"));
    // The directional call just above left native comparison on, so the spot light must actively
    // switch it off.
    SetShadowsKeywords(kLightSpot, 1, false, false);
    EXPECT_FALSE(On("SHADOWS_NATIVE"));
    gGraphicsCaps.shadowKeywordOptionA = true;
    SetShadowsKeywords(kLightDirectional, 1, true, false);
    EXPECT_TRUE(On("SHADOWS_SCREEN"));
    EXPECT_FALSE(On("SHADOWS_DEPTH"));
    EXPECT_FALSE(On("SHADOWS_NATIVE"));
    gGraphicsCaps.shadowKeywordOptionA = false;
    SetShadowsKeywords(kLightDirectional, 1, true, false);
    EXPECT_TRUE(On("SHADOWS_NATIVE"));

    // The preceding call left the screen-space and native keywords on, so this also shows that
    // they are cleared.
    SetNoShadowsKeywords();
    EXPECT_TRUE(On("SHADOWS_OFF"));
    for (const char* off : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
                            "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"})
        EXPECT_FALSE(On(off)) << off;
}

// The three results agree with width / 640 held between 1 and 2: 320 gives 0.5 and is raised to 1,
// 960 gives 1.5, and 1280 gives 2.
TEST(ShadowBlur, TheViewportScalesTheBlurBetweenOneAndTwo)
{
    EXPECT_EQ(1.0f, ScreenSpaceShadowBlurScale(320, 480));
    EXPECT_EQ(2.0f, ScreenSpaceShadowBlurScale(1280, 960));
    EXPECT_FLOAT_EQ(1.5f, ScreenSpaceShadowBlurScale(960, 480));
}

TEST_F(ShadowTest, SoftShadowsAreNeverAllowedOnADeviceThatForbidsThem)
{
    CapsScope caps;
    // The checks below start from a default quality level with shadow setting 2; if that default
    // changed, they would fail for an unrelated reason.
    ASSERT_EQ(2, Quality().GetCurrent().shadows);
    gGraphicsCaps.ignoresQualityShadowSetting = true;
    EXPECT_FALSE(AreSoftShadowsAllowed());
    gGraphicsCaps.ignoresQualityShadowSetting = false;
    EXPECT_TRUE(AreSoftShadowsAllowed());
    // The device flag is already off again, so a shadow distance of zero is the only thing left
    // that can forbid soft shadows.
    Quality().SetShadowDistance(0);
    EXPECT_FALSE(AreSoftShadowsAllowed());
}

TEST_F(ShadowTest, TheShadowSphereAndFadeFollowTheFieldOfViewAndTheShadowDistance)
{
    Camera* camera = MakeCamera("camera", Vector3f(1, 2, 3));
    camera->SetFar(30);
    camera->SetFov(180);
    EXPECT_EQ(0.0f, CalculateShadowSphereOffset(*camera));
    camera->SetFov(0);
    EXPECT_FLOAT_EQ(0.4f, CalculateShadowSphereOffset(*camera));
    camera->SetFov(90);
    EXPECT_FLOAT_EQ(0.2f, CalculateShadowSphereOffset(*camera));

    // Stable fit: the sphere sits f x r ahead of the camera with radius
    // (1 - f) x r, r the camera's far plane when it is nearer than the
    // quality distance (40).
    Quality().SetShadowProjection(1);
    Vector3f centre;
    float radius = 0;
    ASSERT_TRUE(CalculateShadowSphere(*camera, centre, radius));
    // The far plane 30 is nearer than 40, so r = 30; with f = 0.2 the radius is 0.8 x 30 = 24 and
    // the centre lies 6 ahead of the camera, at z = 3 + 6 = 9.
    EXPECT_NEAR(24.0f, radius, 1e-4f);
    EXPECT_NEAR(3.0f + 6.0f, centre.z, 1e-4f);
    Vector4f fade, fadeCentre;
    EXPECT_TRUE(CalculateShadowFade(*camera, 0.75f, fade, fadeCentre));
    // A strength of 0.75 is stored as 1 - 0.75.
    EXPECT_FLOAT_EQ(0.25f, fade.x);
    EXPECT_FLOAT_EQ(1.0f, fade.y);
    EXPECT_FLOAT_EQ(1.0f / 6.0f, fade.z);
    // z and w describe the ramp d x z + w over the distance d from the centre: d / 6 - 3 is 0 at
    // 18 and 1 at 24, so the fade ends exactly at the sphere's radius.
    EXPECT_FLOAT_EQ(-(24.0f - 6.0f) / 6.0f, fade.w);
    EXPECT_EQ(1.0f, fadeCentre.w);

    // Close fit: no sphere; the fade centre is the camera with type 0.
    Quality().SetShadowProjection(0);
    EXPECT_FALSE(CalculateShadowSphere(*camera, centre, radius));
    // False means there is no sphere, yet the outputs are still filled, as the next checks rely
    // on.
    EXPECT_FALSE(CalculateShadowFade(*camera, 1.0f, fade, fadeCentre));
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(fadeCentre.x, fadeCentre.y, fadeCentre.z));
    EXPECT_EQ(0.0f, fadeCentre.w);

    Quality().SetShadowDistance(0);
    CalculateShadowFade(*camera, 1.0f, fade, fadeCentre);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), fade.y);
    // A slope of 0 with an offset of 1 makes the ramp 1 at every distance, so a zero shadow
    // distance counts as fully faded.
    EXPECT_EQ(0.0f, fade.z);
    EXPECT_EQ(1.0f, fade.w);
}

// The quality distance is 40: a far plane of 25 therefore limits shadows to 25, and one of 100
// leaves them at 40.
TEST_F(ShadowTest, TheShadowRecordUsesTheNearerOfTheFarPlaneAndTheQualityDistance)
{
    Camera* camera = MakeCamera("camera");
    Quality().SetShadowProjection(0);
    camera->SetFar(25);
    SceneCullingParameters params;
    ShadowCullData data;
    CalculateShadowCullData(*camera, camera->GetPosition(), nullptr, 0, false, params, data);
    EXPECT_FLOAT_EQ(25.0f, data.shadowDistance);
    EXPECT_FALSE(data.useSphere);
    EXPECT_NEAR(0.0f, Magnitude(data.viewDir - Vector3f(0, 0, 1)), 1e-5f);
    // The range plane sits at the shadow distance, the camera far planes at
    // the far plane.
    EXPECT_NEAR(0.0f, data.shadowPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 25)), 1e-3f);
    // Boxes are given as centre and extent: this one ends at z = 24.5, inside the limit of 25,
    // while the next starts at 25.5, just past it.
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(0, 0, 24), Vector3f(0.5f, 0.5f, 0.5f))));
    EXPECT_FALSE(IsInShadowRange(data, AABB(Vector3f(0, 0, 26), Vector3f(0.5f, 0.5f, 0.5f))));
    camera->SetFar(100);
    // The same params and data are passed again, so the call must overwrite what the first one
    // stored.
    CalculateShadowCullData(*camera, camera->GetPosition(), nullptr, 0, false, params, data);
    EXPECT_FLOAT_EQ(40.0f, data.shadowDistance);
    EXPECT_NEAR(0.0f, data.shadowPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 40)), 1e-3f);
    // Only the shadow planes move in to the shadow distance; the camera far planes stay at 100.
    EXPECT_NEAR(0.0f, data.cameraFarPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 100)), 1e-3f);
    EXPECT_FALSE(IsInShadowRange(data, AABB(Vector3f(0, 0, 41), Vector3f(0.5f, 0.5f, 0.5f))));
}

TEST_F(ShadowTest, CasterPlanesOfALightInsideTheFrustumAreTheCamerasOwn)
{
    Camera* camera = MakeCamera("camera");
    Quality().SetShadowProjection(0);
    SceneCullingParameters params;
    ShadowCullData data;
    CalculateShadowCullData(*camera, camera->GetPosition(), nullptr, 0, false, params, data);
    const bool noSkip[6] = {};
    ShadowCasterCullPlanes planes;
    CalculateShadowCasterCullPlanes(data.shadowPlanes, data.shadowClipToWorld, data.eyePos, 1.0f,
                                    data.shadowDistanceRatio, kLightPoint, Vector3f(0, 0, 5), noSkip, planes);
    // The loop reads six planes, so the count has to be right before it runs. Comparing exactly,
    // without a tolerance, requires the planes to come through unchanged.
    ASSERT_EQ(6, planes.count);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(data.shadowPlanes[i].normal, planes.planes[i].normal) << i;
        EXPECT_EQ(data.shadowPlanes[i].distance, planes.planes[i].distance) << i;
    }
    // A directional light from the side: the planes facing it plus
    // silhouette planes, never more than ten.
    CalculateShadowCasterCullPlanes(data.shadowPlanes, data.shadowClipToWorld, data.eyePos, 1.0f,
                                    data.shadowDistanceRatio, kLightDirectional, Normalize(Vector3f(1, -1, 0.3f)),
                                    noSkip, planes);
    EXPECT_GT(planes.count, 3);
    EXPECT_LE(planes.count, 10);
    // A caster above the view, between the light and the frustum, is kept;
    // one on the far side of the frustum from the light is not.
    EXPECT_TRUE(IntersectAABBPlanes(planes.planes, planes.count, AABB(Vector3f(-8, 8, 10), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IntersectAABBPlanes(planes.planes, planes.count, AABB(Vector3f(40, -40, 10), Vector3f(1, 1, 1))));
}

namespace
{
// Minimal renderer that sets only the casting flag and the lightmap index the filter looks at.
class CasterBox : public BaseRenderer
{
public:
    CasterBox(bool casts, uint8_t lightmap)
    {
        m_CastShadows = casts;
        m_LightmapIndex = lightmap;
    }
    // Stays 0 in every case, so the cases on layers 3 and 4 pass only if the filter takes the
    // layer from the node.
    int GetLayer() const override { return 0; }
    void UpdateTransformInfo() override {}
};
} // namespace

// The record is filled by hand, without a camera, so each case depends on known numbers.
TEST(ShadowCasterFilter, CastingFlagLightmapLayerAndLayerDistanceDecide)
{
    ShadowCullData data;
    data.eyePos = Vector3f(0, 0, 0);
    data.shadowPlanes[5].normal = Vector3f(0, 0, -1);
    data.farPlaneBase = 0.0f;
    // With the eye at the origin and a base of 0, layer 3 ends 10 units away: the near box spans z
    // 4 to 6 and stays, the far box spans 19 to 21 and is dropped. Layer 0 is given no distance
    // here and keeps even the far box.
    data.layerCullDistances[3] = 10.0f;
    CasterBox casts(true, kNoLightmapIndex), silent(false, kNoLightmapIndex), lightmapped(true, 2);
    const AABB near(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), far(Vector3f(0, 0, 20), Vector3f(1, 1, 1));
    struct Case
    {
        const char* what;
        BaseRenderer* renderer;
        int layer;
        uint32_t mask;
        bool skipLightmapped, spherical;
        const AABB* bounds;
        bool caster;
    };
    const Case cases[] = {
        {"a caster", &casts, 0, ~0u, false, false, &far, true},
        {"casting off", &silent, 0, ~0u, false, false, &near, false},
        {"lightmapped, kept", &lightmapped, 0, ~0u, false, false, &near, true},
        {"lightmapped, skipped", &lightmapped, 0, ~0u, true, false, &near, false},
        {"layer outside the mask", &casts, 4, ~(1u << 4), false, false, &near, false},
        {"within its layer's distance", &casts, 3, ~0u, false, false, &near, true},
        {"beyond its layer's distance", &casts, 3, ~0u, false, false, &far, false},
        {"beyond its layer's distance, spherical", &casts, 3, ~0u, false, true, &far, false},
        {"within its layer's distance, spherical", &casts, 3, ~0u, false, true, &near, true},
    };
    for (const Case& c : cases)
    {
        RendererNode node;
        node.renderer = c.renderer;
        node.layer = c.layer;
        // The record is shared by all cases, so the flag is written each time and cannot carry
        // over from the case before.
        data.layerCullSpherical = c.spherical;
        EXPECT_EQ(c.caster, IsShadowCaster(data, c.skipLightmapped, c.mask, node, *c.bounds)) << c.what;
    }
}
