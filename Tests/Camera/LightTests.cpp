/*
 * Checks lights from their own settings through culling to the per-object selection for forward
 * rendering. Some tests make lights and a camera, cull, and read the visible set; others fill
 * VisibleLight records by hand and pass them straight to the selection. BuildForwardLightSet ranks
 * an object's lights and appends one set to a byte buffer, split into main light, pixel lights,
 * vertex lights and SH. Several tests run two paths over the same input and demand identical bits.
 * A set points into the visible set's light array, and a reference into a buffer lasts only until
 * the next build.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightManager.h"
#include "Tests/Camera/CameraTestSupport.h"

namespace
{
// Adds cleanup and a culling shortcut to the shared camera fixture. Lights are listed in a
// globally reached manager while they are enabled, so TearDown disables every light it finds
// before the base class runs.
class LightTest : public CameraObjectTest
{
protected:
    void TearDown() override
    {
        dynamic_array<Object*> lights(kMemTempAlloc);
        FindObjectsOfClass(Light::GetClassIDStatic(), &lights, false);
        for (Object* light : lights)
            static_cast<Light*>(light)->SetEnabled(false);
        CameraObjectTest::TearDown();
    }
    // The set a camera at the origin looking down +z sees.
    VisibleLightSet Visible(Camera& camera)
    {
        // The result is copied out of the local output and is a snapshot: a later change to a
        // light needs another call. Its records still point to the Light objects themselves.
        CameraCullOutput out;
        camera.CullForRenderManager(out);
        return out.visibleLights;
    }
};
} // namespace

TEST_F(LightTest, ANewLightHasTheDefaultsAndSettersClamp)
{
    Light* light = MakeLight(kLightPoint);
    EXPECT_EQ(light->GetType(), kLightPoint);
    EXPECT_EQ(light->GetRange(), 10.0f);
    EXPECT_EQ(light->GetSpotAngle(), 30.0f);
    EXPECT_EQ(light->GetCookieSize(), 10.0f);
    EXPECT_EQ(light->GetShadowSettings().m_Resolution, -1);
    EXPECT_EQ(light->GetShadowSettings().m_Bias, 0.05f);
    EXPECT_EQ(light->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(light->GetLightmappingMode(), kLightmappingAuto);
    // Half of the default 30 degrees is 15: cot 15° = 3.7320508 and 1 / cos 15° = 1.0352762.
    EXPECT_NEAR(light->GetCotanHalfSpotAngle(), 3.7320508f, 1e-5f);
    EXPECT_NEAR(light->GetInvCosHalfSpotAngle(), 1.0352762f, 1e-5f);
    EXPECT_TRUE(light->IsInLightList());
    EXPECT_EQ(light->GetLightKeyword(), 3) << "POINT";

    // Spot angles are held to 1..179 and intensities to 0..8; the last pair of each table lies
    // inside the range and must pass through unchanged.
    const struct
    {
        float in, stored;
    } spot[] = {{0, 1}, {200, 179}, {45, 45}}, intensity[] = {{12, 8}, {-1, 0}, {2, 2}};
    for (const auto& c : spot)
    {
        light->SetSpotAngle(c.in);
        EXPECT_EQ(light->GetSpotAngle(), c.stored);
    }
    for (const auto& c : intensity)
    {
        light->SetIntensity(c.in);
        EXPECT_EQ(light->GetIntensity(), c.stored);
    }
    // NaN fails every ordered comparison, so a clamp that only tests for range < 0 would store it.
    // The loop leaves the range at 0, which the validity check after it relies on.
    for (float range : {-5.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        light->SetRange(range);
        EXPECT_EQ(light->GetRange(), 0.0f) << range;
    }
    EXPECT_FALSE(light->IsValidForRendering());
    // These writes go through a reference and pass by the setters, so the values stay out of range
    // until CheckConsistency pulls them in: -3 to 0, 20 to 8, 0 to 0.1.
    light->GetShadowSettings().m_Bias = -3;
    light->GetShadowSettings().m_Softness = 20;
    light->GetShadowSettings().m_SoftnessFade = 0;
    light->CheckConsistency();
    EXPECT_EQ(light->GetShadowSettings().m_Bias, 0.0f);
    EXPECT_EQ(light->GetShadowSettings().m_Softness, 8.0f);
    EXPECT_FLOAT_EQ(light->GetShadowSettings().m_SoftnessFade, 0.1f);
    light->SetType(kLightDirectional);
    EXPECT_EQ(light->GetLightKeyword(), 1) << "DIRECTIONAL";
    EXPECT_EQ(light->GetLightTextureKind(), 3);
}

TEST(LightCurves, AttenuationFollowsItsCurve)
{
    // The expected values fit 1 / (1 + 25x): at 0.5 that is 1 / 13.5. At 0.8 a fade towards zero
    // applies as well: 1 / 21 × 0.2 / 0.36 = 0.026455. At 1.2 the result must be exactly 0.
    EXPECT_NEAR(LightAttenuationCurve(0.5f), 0.0740741f, 1e-6f);
    EXPECT_NEAR(LightAttenuationCurve(0.8f), 0.0264550f, 1e-6f);
    EXPECT_EQ(LightAttenuationCurve(1.2f), 0.0f);
    EXPECT_FLOAT_EQ(LightQuadraticAttenuation(5), 1.0f);
}

TEST_F(LightTest, TheManagerListsLightsInTheOrderTheyJoined)
{
    Light* a = MakeLight(kLightPoint);
    Light* b = MakeLight(kLightSpot);
    Light* c = MakeLight(kLightPoint);
    // Leaves c on layer 4 alone, so the layer 0 query drops it, while the layer 4 query returns it
    // together with a, whose mask has all bits set.
    c->SetCullingMask(1u << 4);
    EXPECT_EQ(GetLightManager().GetAllLights(), (std::vector<Light*>{a, b, c}));
    EXPECT_EQ(GetLightManager().GetLights(kLightPoint, 0), (std::vector<Light*>{a}));
    EXPECT_EQ(GetLightManager().GetLights(kLightPoint, 4), (std::vector<Light*>{a, c}));
    // Disabling takes a light out of the list and enabling appends it, so a moves from first to
    // last.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(GetLightManager().GetAllLights(), (std::vector<Light*>{b, c, a}));
}

TEST_F(LightTest, PointLightsNearTheFrustumBecomeOffScreenWithAFade)
{
    Camera* camera = MakeCamera("eye");
    camera->SetFar(100);
    // The left plane of a 60-degree camera with aspect 2 (the window): a
    // light at depth 20, moved left of it by d along the plane's normal.
    CameraCullOutput probe;
    // Culled once before any light exists, to read the camera's planes.
    camera->CullForRenderManager(probe);
    const Plane left = probe.sceneCullParameters.planes[0];
    // Projects the point at depth 20 onto the plane: p - n × distance(p). The normal points into
    // the frustum, so subtracting more of it moves a light outwards.
    const Vector3f onPlane = Vector3f(0, 0, 20) - left.normal * left.GetDistanceToPoint(Vector3f(0, 0, 20));
    // With a range of 4, a light 2 outside still reaches in. At 6 the fade fits 1 - (6 - 4) / 4 =
    // 0.5. At 8.5, beyond twice the range, the light is dropped.
    const struct
    {
        float outside;
        int onScreen, offScreen;
        float fade;
    } cases[] = {{2, 1, 0, 1.0f}, {6, 0, 1, 0.5f}, {8.5f, 0, 0, 0.0f}};
    for (const auto& c : cases)
    {
        Light* light = MakeLight(kLightPoint, onPlane - left.normal * c.outside);
        light->SetRange(4);
        const VisibleLightSet set = Visible(*camera);
        EXPECT_EQ(set.pointCount, c.onScreen) << c.outside;
        EXPECT_EQ(set.offScreenPointCount, c.offScreen) << c.outside;
        if (c.offScreen)
        {
            ASSERT_EQ(set.lights.size(), 1u);
            EXPECT_NEAR(set.lights[0].fade, c.fade, 1e-4f);
            EXPECT_TRUE(set.lights[0].offScreen);
        }
        // Each case expects its light to be the only one, so it must leave the manager before the
        // next is made.
        light->SetEnabled(false);
    }
}

// A built set with its lights as positions in the visible set, and its
// other fields' bytes (the coefficients' bits, the fades').
static std::vector<int64_t> Described(const LightSetBuffer& buffer, const VisibleLightSet& lights)
{
    const ForwardLightSet& s = GetForwardLightSet(buffer, 0);
    // The two sets under comparison can point into different light arrays, where raw pointers
    // would differ; positions within each set's own array can be compared. A null main light
    // becomes -1.
    auto at = [&](const VisibleLight* light) { return light ? int64_t(light - lights.lights.data()) : int64_t(-1); };
    std::vector<int64_t> out;
    // Floats go in as bit patterns, so 0 and -0 count as different and identical NaNs as equal.
    for (float v : s.sh)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        out.push_back(bits);
    }
    out.push_back(at(s.mainLight));
    out.push_back(s.pixelLightCount);
    out.push_back(s.vertexLightCount);
    for (float v : {s.lastPixelLightFade, s.lastVertexLightFade})
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        out.push_back(bits);
    }
    // Pixel and vertex lights lie in one array, so the sum of both counts covers it.
    for (int i = 0; i < s.pixelLightCount + s.vertexLightCount; ++i)
        out.push_back(at(s.GetLights()[i]));
    return out;
}

// A set the culling made tells the selection that its records are cached
// and where its off-screen lights start; the sets built from it are the
// very bytes of the same set read record by record.
TEST_F(LightTest, ACulledSetSelectsTheLightsItsRecordsWouldGive)
{
    Camera* camera = MakeCamera("eye");
    camera->SetFar(100);
    CameraCullOutput probe;
    camera->CullForRenderManager(probe);
    const Plane left = probe.sceneCullParameters.planes[0];
    const Vector3f onPlane = Vector3f(0, 0, 20) - left.normal * left.GetDistanceToPoint(Vector3f(0, 0, 20));
    MakeLight(kLightDirectional)->SetIntensity(0.3f);
    for (int i = 0; i < 6; ++i)
    {
        Light* light = MakeLight(kLightPoint, Vector3f(float(i) - 2.5f, float(i % 3) - 1.0f, 15.0f + float(i)));
        light->SetRange(12);
        light->SetIntensity(0.5f + 0.2f * float(i));
    }
    // Lying 6 outside with a range of 4 makes this the off-screen light. It is the last of the
    // eight records, index 7, which the lists below depend on.
    Light* outside = MakeLight(kLightPoint, onPlane - left.normal * 6.0f);
    outside->SetRange(4);
    outside->SetIntensity(8.0f);
    VisibleLightSet culled = Visible(*camera);
    ASSERT_TRUE(culled.madeByCulling);
    ASSERT_EQ(culled.offScreenPointCount, 1);
    ASSERT_EQ(culled.lights.size(), 8u);
    // The same records with the flag cleared, so the selection is not told that their values are
    // cached or where the off-screen lights begin. The copy has its own light array.
    VisibleLightSet read = culled;
    read.madeByCulling = false;

    // The lists put the off-screen light last, first, alone and nowhere, and one list is out of
    // index order. With three centres and two modes that makes 30 comparisons.
    const std::vector<std::vector<int32_t>> lists = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {7, 1, 2}, {3, 7}, {0, 4, 2, 6, 1, 5, 3}, {7}};
    for (const Vector3f& center : {Vector3f(0, 0, 18), Vector3f(-6, 1, 20), Vector3f(2, -1, 16)})
        for (const std::vector<int32_t>& list : lists)
            for (bool vertexLitOnly : {false, true})
            {
                VisibleNode node;
                node.worldAABB = AABB(center, Vector3f(1, 1, 1));
                node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
                // New buffers on each turn, so both sets begin at offset 0, where Described looks.
                LightSetBuffer fromSet, fromRecords;
                BuildForwardLightSet(fromSet, list.data(), int(list.size()), culled, node, false, false, vertexLitOnly,
                                     2, false, ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
                BuildForwardLightSet(fromRecords, list.data(), int(list.size()), read, node, false, false,
                                     vertexLitOnly, 2, false, ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
                EXPECT_EQ(Described(fromSet, culled), Described(fromRecords, read))
                    << list.size() << " " << vertexLitOnly;
                LightImportanceList a, b;
                ComputeLightImportance(list.data(), int(list.size()), culled, center, a);
                ComputeLightImportance(list.data(), int(list.size()), read, center, b);
                EXPECT_EQ(a, b);
            }
    // The off-screen light ends a list it is in (except for vertex-lit
    // objects): the list {7, 1, 2} selects nothing.
    VisibleNode node;
    node.worldAABB = AABB(Vector3f(0, 0, 18), Vector3f(1, 1, 1));
    LightSetBuffer buffer;
    const int32_t startsOffScreen[] = {7, 1, 2};
    // The inner build finishes before GetForwardLightSet runs, so the reference is taken after the
    // buffer has grown. It holds until the next build.
    const ForwardLightSet& s = GetForwardLightSet(
        buffer, BuildForwardLightSet(buffer, startsOffScreen, 3, culled, node, false, false, false, 2, false,
                                     ColorRGBAf(0, 0, 0, 1)));
    EXPECT_EQ(s.pixelLightCount + s.vertexLightCount, 0);
}

TEST_F(LightTest, DimAndLayerMaskedLightsAreSkippedAndTheMainLightIsTheMostImportant)
{
    Camera* camera = MakeCamera("eye");
    Light* dim = MakeLight(kLightDirectional);
    // Just under the limit of 0.01, which the end of the test shows to be inclusive.
    dim->SetIntensity(0.009f);
    Light* first = MakeLight(kLightDirectional);
    Light* second = MakeLight(kLightDirectional);
    Light* masked = MakeLight(kLightDirectional);
    masked->SetCullingMask(0);
    VisibleLightSet set = Visible(*camera);
    ASSERT_EQ(set.directionalCount, 2);
    EXPECT_TRUE(set.hasMainLight);
    EXPECT_EQ(set.lights[0].light, first) << "equal importance: the one that joined first";
    // The two lights now differ in their shadows alone, and the factor of 16 lifts the later one
    // over the first.
    second->SetShadows(1);
    set = Visible(*camera);
    EXPECT_EQ(set.lights[0].light, second) << "shadows weigh 16 times";
    // A not-important light is never the main light, even alone.
    first->SetEnabled(false);
    second->SetRenderMode(kLightRenderNotImportant);
    set = Visible(*camera);
    ASSERT_EQ(set.directionalCount, 1);
    EXPECT_FALSE(set.hasMainLight);
    EXPECT_EQ(set.lights[0].light, second);
    // At 0.01 the dim light counts, next to second; first is disabled and masked has an empty
    // mask.
    dim->SetIntensity(0.01f);
    EXPECT_EQ(Visible(*camera).directionalCount, 2);
}

TEST_F(LightTest, ASpotLightsBoundingRadiusCoversItsCone)
{
    Camera* camera = MakeCamera("eye");
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, 20));
    const VisibleLightSet set = Visible(*camera);
    ASSERT_EQ(set.spotCount, 1);
    // The cone's rim lies farther from the light than its range: 10 / cos 15° = 10.352762. A
    // sphere with the plain range of 10 would leave the rim outside.
    EXPECT_NEAR(spot->GetRange() * spot->GetInvCosHalfSpotAngle(), 10.352762f, 1e-4f);
    EXPECT_TRUE(set.lights[0].onScreen);
    EXPECT_GT(set.lights[0].screenRect[2], 0.0f);
}

TEST_F(LightTest, ObjectLightListsKeepLightsThatReachTheObject)
{
    Camera* camera = MakeCamera("eye");
    MakeLight(kLightDirectional);
    // The object spans z 9 to 11. This light at 12 reaches it with a range of 3; the one at z 30
    // has the same range and falls far short.
    Light* nearPoint = MakeLight(kLightPoint, Vector3f(0, 0, 12));
    nearPoint->SetRange(3);
    Light* farPoint = MakeLight(kLightPoint, Vector3f(4, 0, 30));
    farPoint->SetRange(3);
    Light* baked = MakeLight(kLightPoint, Vector3f(0, 0, 11));
    baked->SetActuallyLightmapped(true);
    TestRenderer renderer(AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)));
    GetScene().AddRenderer(&renderer);
    CameraCullOutput out;
    camera->CullForRenderManager(out);
    ASSERT_EQ(out.visibleNodes.size(), 1u);
    // Offsets bracket each object's run in objectLightIndices: object i owns offsets[i] up to, but
    // not including, offsets[i + 1], so one object needs two entries.
    ASSERT_EQ(out.objectLightOffsets, (std::vector<int32_t>{0, 3}));
    std::vector<Light*> lit;
    for (int32_t index : out.objectLightIndices)
        lit.push_back(out.visibleLights.lights[size_t(index)].light);
    EXPECT_EQ(lit.size(), 3u) << "directional, the near point light and the baked one; not the far one";
    EXPECT_EQ(std::count(lit.begin(), lit.end(), farPoint), 0);

    // A lightmapped object in single-lightmap mode skips auto-lightmapped
    // lights that are baked; with dual lightmaps it keeps them.
    std::vector<int32_t> single, dual;
    const VisibleNode& node = out.visibleNodes[0];
    // The two calls differ in the dual-lightmap flag alone. One light is marked as baked, and new
    // lights are in Auto mode, so the lists differ by one entry.
    BuildObjectLightIndices(out.visibleLights, node.worldAABB, node.localAABB, node.worldMatrix, 1.0f, 1, true,
                            false, single);
    BuildObjectLightIndices(out.visibleLights, node.worldAABB, node.localAABB, node.worldMatrix, 1.0f, 1, true, true,
                            dual);
    EXPECT_EQ(single.size() + 1, dual.size());
}

// ---- per-object selection

namespace
{
// Visible records of point lights whose importances come from their
// intensities (white, at the object's centre, Auto unless given).
struct SelectionScene
{
    std::vector<std::unique_ptr<Light>> owned;
    VisibleLightSet set;
    VisibleNode node;
    std::vector<int32_t> indices;
    SelectionScene() { node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); }
};
} // namespace

TEST_F(LightTest, PixelVertexAndSHSplitWithFadesAtTheBoundaries)
{
    // Importances 5, 4, 3, 1 (intensities at the centre: attenuation 1).
    VisibleLightSet set;
    std::vector<Light*> lights;
    for (float intensity : {5.0f, 4.0f, 3.0f, 1.0f})
    {
        Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0));
        light->SetIntensity(intensity);
        lights.push_back(light);
        // The record is filled by hand, without cached values, so the selection reads the light. A
        // mask of -1 has every bit set, and the set's counts have to be filled in to match the
        // records.
        VisibleLight r;
        r.light = light;
        r.type = kLightPoint;
        r.cullingMask = -1;
        set.lights.push_back(r);
    }
    set.pointCount = 4;
    VisibleNode node;
    node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The list is not in order of importance, so the ranking has to sort it: importances 5, 4, 3
    // and 1 belong to records 0, 1, 2 and 3.
    const int32_t indices[] = {3, 1, 0, 2};
    LightSetBuffer buffer;
    const size_t at = BuildForwardLightSet(buffer, indices, 4, set, node, false, false, false, 2, false,
                                           ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    const ForwardLightSet& s = GetForwardLightSet(buffer, at);
    ASSERT_EQ(s.pixelLightCount, 2);
    EXPECT_EQ(s.GetPixelLight(0)->light, lights[0]);
    EXPECT_EQ(s.GetPixelLight(1)->light, lights[1]);
    // The fade compares the last pixel light with the first light that missed the limit: 1 / 2.001
    // is about 0.49975. It nears 0 as their importances draw together, which makes the hand-over
    // from pixel to vertex lighting gradual.
    EXPECT_NEAR(s.lastPixelLightFade, (4.0f - 3.0f) / (5.0f - 3.0f + 0.001f), 1e-5f);
    ASSERT_EQ(s.vertexLightCount, 3);
    EXPECT_EQ(s.GetVertexLight(0)->light, lights[1]) << "the faded pixel light is also the first vertex light";
    EXPECT_EQ(s.GetVertexLight(1)->light, lights[2]);
    EXPECT_EQ(s.GetVertexLight(2)->light, lights[3]);
    EXPECT_EQ(s.lastVertexLightFade, 1.0f);
    // 3.5449078 is 1 / 0.2820948, the inverse of the constant SH basis function, so evaluating
    // that term gives back the ambient 0.2.
    EXPECT_NEAR(s.sh[0], 0.2f * 3.5449078f, 1e-5f) << "ambient in coefficient 0";
    EXPECT_EQ(s.mainLight, nullptr);

    // The next set follows back to back; an important light is always a
    // pixel light and never sets the fade; without an add pass all go to
    // vertex lights. Building it may move the buffer, so the first set's
    // size is read before.
    const size_t firstSize = s.GetByteSize();
    lights[3]->SetRenderMode(kLightRenderImportant);
    // The record has its own copy of the render mode and no culling runs here to refresh it, so
    // both are set.
    set.lights[3].renderMode = kLightRenderImportant;
    const size_t next = BuildForwardLightSet(buffer, indices, 4, set, node, false, false, false, 1, false,
                                             ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(next, at + firstSize);
    const ForwardLightSet& important = GetForwardLightSet(buffer, next);
    EXPECT_EQ(important.GetPixelLight(0)->light, lights[3]);
    EXPECT_EQ(important.pixelLightCount, 1) << "the limit of 1 is taken by the important light";
    EXPECT_EQ(important.lastPixelLightFade, 1.0f);
    // With the flag for a missing add pass set, the limit of 2 has no effect: all four lights, the
    // important one included, become vertex lights.
    const size_t noAdd = BuildForwardLightSet(buffer, indices, 4, set, node, false, false, false, 2, true,
                                              ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(GetForwardLightSet(buffer, noAdd).pixelLightCount, 0);
    EXPECT_EQ(GetForwardLightSet(buffer, noAdd).vertexLightCount, 4);
    // A lightmapped object keeps pixel lights but gets no vertex lights.
    const size_t mapped = BuildForwardLightSet(buffer, indices, 4, set, node, true, false, false, 2, false,
                                               ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(GetForwardLightSet(buffer, mapped).vertexLightCount, 0);
    EXPECT_EQ(GetForwardLightSet(buffer, mapped).pixelLightCount, 2);
}

// A set is appended whole; one with more lights than the stack holds takes
// the scratch lists. Equal sets are equal bytes, padding included.
TEST_F(LightTest, ShortAndLongLightListsAppendWholeSetsOfEqualBytes)
{
    VisibleLightSet set;
    std::vector<int32_t> indices;
    for (int i = 0; i < 40; ++i)
    {
        Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0));
        light->SetIntensity(0.1f + 0.1f * float(i)); // distinct within the clamp
        light->SetRenderMode(kLightRenderImportant);
        VisibleLight r;
        r.light = light;
        r.type = kLightPoint;
        r.renderMode = kLightRenderImportant;
        r.cullingMask = -1;
        set.lights.push_back(r);
        indices.push_back(i);
    }
    set.pointCount = 40;
    VisibleNode node;
    node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (int count : {3, 40})
    {
        // Bytes already there stay, garbage the set must not show; the sets
        // in a buffer start at multiples of their alignment, as the sets
        // before them end there.
        LightSetBuffer buffer(alignof(ForwardLightSet), 0xAB);
        const size_t first = BuildForwardLightSet(buffer, indices.data(), count, set, node, false, false, false, 2,
                                                  false, ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
        const size_t second = BuildForwardLightSet(buffer, indices.data(), count, set, node, false, false, false, 2,
                                                   false, ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
        // Taken after the second build, which may have moved the buffer.
        const ForwardLightSet& s = GetForwardLightSet(buffer, first);
        EXPECT_EQ(first, alignof(ForwardLightSet)) << count;
        ASSERT_EQ(s.pixelLightCount, count) << "important lights are all pixel lights";
        // Intensities rise with the index, so the ranking is the list reversed: of 40 lights,
        // pixel light 0 is record 39. The limit of 2 does not hold back important lights.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(s.GetPixelLight(i) - set.lights.data(), count - 1 - i) << count << " at " << i;
        ASSERT_EQ(second, first + s.GetByteSize()) << count;
        ASSERT_EQ(buffer.size(), second + s.GetByteSize()) << count;
        EXPECT_EQ(std::memcmp(buffer.data() + first, buffer.data() + second, s.GetByteSize()), 0) << count;
    }
    // A cleared buffer keeps its room and the bytes in it: a short set built
    // over a long one's bytes is the same bytes as in a new buffer.
    LightSetBuffer fresh, reused;
    // The long set leaves old bytes where the padding of the short sets will lie, so padding left
    // unwritten can show up in the comparison.
    BuildForwardLightSet(reused, indices.data(), 40, set, node, false, false, false, 2, false, ColorRGBAf(1, 1, 1, 1));
    reused.clear();
    for (LightSetBuffer* buffer : {&fresh, &reused})
        for (int count : {3, 1})
            BuildForwardLightSet(*buffer, indices.data(), count, set, node, false, false, false, 2, false,
                                 ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    ASSERT_EQ(reused.size(), fresh.size());
    EXPECT_EQ(std::memcmp(reused.data(), fresh.data(), fresh.size()), 0);
}

// The walk of the common lights (automatic render mode, no cookie) gives
// the set the full walk gives. A cookie changes nothing for a point light,
// so point lights marked with one send the list through the full walk from
// the first of them: each pair of sets, over objects around the lights and
// pixel light limits from none to more than the lights, is equal bytes.
TEST_F(LightTest, TheCommonLightsWalkGivesTheSetsTheFullWalkGives)
{
    VisibleLightSet set;
    const Vector3f places[] = {Vector3f(0, 0, 0), Vector3f(3, 0, 1),   Vector3f(-2, 4, 0), Vector3f(0, -3, 5),
                               Vector3f(6, 6, 6), Vector3f(-5, 1, -2), Vector3f(1, 1, -7)};
    for (int i = 0; i < 9; ++i)
    {
        // A main directional light, seven point lights, a second directional light.
        const bool directional = i == 0 || i == 8;
        Light* light =
            MakeLight(directional ? kLightDirectional : kLightPoint, directional ? Vector3f(0, 0, 0) : places[i - 1]);
        light->SetIntensity(0.3f + 0.15f * float(i));
        light->SetRange(4.0f + float(i));
        VisibleLight r;
        r.light = light;
        r.type = light->GetType();
        r.cullingMask = -1;
        // Comes after the light, its intensity and its range are set, since the cached values are
        // taken from them.
        CacheLightSelection(r);
        set.lights.push_back(r);
    }
    set.hasMainLight = true;
    set.directionalCount = 2;
    set.pointCount = 7;
    const int32_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    int compared = 0;
    // 11 limits over 5 × 4 places make 220 pairs of sets.
    for (int limit = 0; limit <= 10; ++limit)
        for (int x = -6; x <= 6; x += 3)
            for (int y = -6; y <= 6; y += 4)
            {
                VisibleNode node;
                node.worldAABB = AABB(Vector3f(float(x), float(y), 1), Vector3f(1, 1, 1));
                node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
                LightSetBuffer common, full;
                // The turn before left the point lights marked, so the marks are cleared first.
                for (VisibleLight& r : set.lights)
                    r.hasCookie = false;
                const size_t a = BuildForwardLightSet(common, indices, 9, set, node, false, false, false, limit, false,
                                                      ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
                // Records 1 to 7 are the point lights. The directional ones at 0 and 8 stay
                // unmarked, as the rule that a cookie changes nothing covers point lights only.
                for (size_t i = 1; i < 8; ++i)
                    set.lights[i].hasCookie = true;
                const size_t b = BuildForwardLightSet(full, indices, 9, set, node, false, false, false, limit, false,
                                                      ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
                ASSERT_EQ(common.size(), full.size()) << limit << " " << x << " " << y;
                // Both offsets are 0 in new buffers, so the size of the whole buffer is also the
                // length of the set.
                EXPECT_EQ(std::memcmp(common.data() + a, full.data() + b, common.size()), 0)
                    << limit << " " << x << " " << y;
                // Counts the sets with vertex lights, so the test cannot pass without having
                // compared at least one of them.
                compared += GetForwardLightSet(common, a).vertexLightCount > 0;
            }
    EXPECT_GT(compared, 0) << "some sets have vertex lights";
}

TEST_F(LightTest, DirectionalLightsBecomeTheMainLightOrSHAndVertexLitKeepsTheDeviceLimit)
{
    VisibleLightSet set;
    Light* sun = MakeLight(kLightDirectional);
    Light* weak = MakeLight(kLightDirectional);
    weak->SetRenderMode(kLightRenderNotImportant);
    for (Light* l : {sun, weak})
    {
        VisibleLight r;
        r.light = l;
        r.type = kLightDirectional;
        r.renderMode = l->GetRenderMode();
        r.cullingMask = -1;
        set.lights.push_back(r);
    }
    set.directionalCount = 2;
    // The flag makes the first record the main light, so sun has to be pushed before weak.
    set.hasMainLight = true;
    TestRenderer renderer(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    VisibleNode node;
    node.renderer = &renderer;
    node.worldAABB = renderer.m_Bounds;
    const int32_t indices[] = {0, 1};
    LightSetBuffer buffer;
    const ForwardLightSet& s = GetForwardLightSet(
        buffer, BuildForwardLightSet(buffer, indices, 2, set, node, false, false, false, 4, false, ColorRGBAf()));
    EXPECT_EQ(s.mainLight, &set.lights[0]);
    EXPECT_EQ(s.pixelLightCount + s.vertexLightCount, 0);
    EXPECT_NE(s.sh[0], 0.0f) << "the not-important directional light went to SH";

    // Six lights, vertex lit only: the device's four, no SH.
    for (int i = 0; i < 4; ++i)
    {
        // Growing the array may move the records, so s.mainLight must not be followed from here
        // on; s itself ends with the clear below.
        VisibleLight r = set.lights[0];
        set.lights.push_back(r);
    }
    const int32_t six[] = {0, 1, 2, 3, 4, 5};
    buffer.clear();
    const ForwardLightSet& v =
        GetForwardLightSet(buffer, BuildForwardLightSet(buffer, six, 6, set, node, false, false, true, 4, false,
                                                        ColorRGBAf(1, 1, 1, 1)));
    // Six lights are cut to four. hasMainLight is still set and the ambient is white, yet the
    // vertex-lit set gets no main light and no ambient.
    EXPECT_EQ(v.vertexLightCount, 4);
    EXPECT_EQ(v.sh[0], 0.0f);
    EXPECT_EQ(v.mainLight, nullptr);
}

TEST_F(LightTest, APointLightAtTheCentreOnlyAddsAmbientSH)
{
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    VisibleLight r;
    r.light = light;
    r.type = kLightPoint;
    VisibleNode node;
    // A box without extent, centred on the light, leaves no direction towards it, so the
    // direction-dependent terms must stay zero. That leaves coefficients 0 to 2, the constant term
    // of red, green and blue.
    node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    node.localAABB = node.worldAABB;
    float sh[27] = {};
    AddLightToSH(node, r, sh, 1.0f);
    EXPECT_GT(sh[0], 0.0f);
    for (int i = 3; i < 27; ++i)
        EXPECT_EQ(sh[i], 0.0f) << i;
}

// The selection reads a record's cached light values (CacheLightSelection),
// four lights a step, and ranks them; a record without them has its light
// read. Both must give the very importances (bit for bit) and order of the
// light-by-light computation, most important first with ties in list order
// (up to 16 lights), lists with equal or NaN importances included.
TEST_F(LightTest, CachedSelectionValuesGiveTheLightsOwnImportancesAndOrder)
{
    struct Spec
    {
        int type;
        Vector3f position;
        float intensity, range;
        ColorRGBAf color;
        int shadows, renderMode;
    };
    const Spec specs[] = {
        {kLightDirectional, Vector3f(0, 0, 0), 0.5f, 10, ColorRGBAf(1, 1, 1, 1), 0, kLightRenderAuto},
        {kLightPoint, Vector3f(1, 2, 3), 1.2f, 8, ColorRGBAf(1, 0.5f, 0.2f, 1), 0, kLightRenderAuto},
        {kLightPoint, Vector3f(-4, 0, 1), 0.9f, 20, ColorRGBAf(0.3f, 1, 1, 1), 0, kLightRenderImportant},
        {kLightDirectional, Vector3f(0, 0, 0), 0.5f, 10, ColorRGBAf(1, 1, 1, 1), 2, kLightRenderAuto},
        {kLightSpot, Vector3f(0, 5, 0), 2.0f, 5, ColorRGBAf(1, 1, 1, 1), 0, kLightRenderNotImportant},
        // The first light again: an equal importance.
        {kLightDirectional, Vector3f(0, 0, 0), 0.5f, 10, ColorRGBAf(1, 1, 1, 1), 0, kLightRenderAuto},
        {kLightPoint, Vector3f(6, -2, 0), 0.7f, 12, ColorRGBAf(1, 1, 1, 1), 0, kLightRenderAuto},
        // Intensity 0 of a negative luminance: -0 (the important one: 1000).
        {kLightPoint, Vector3f(0, 0, 9), 0.0f, 10, ColorRGBAf(-1, 0, 0, 1), 0, kLightRenderAuto},
        {kLightPoint, Vector3f(0, 0, 9), 0.0f, 10, ColorRGBAf(-1, 0, 0, 1), 0, kLightRenderImportant},
        {kLightPoint, Vector3f(2, 2, 2), 3.0f, 30, ColorRGBAf(0.1f, 0.2f, 0.3f, 1), 0, kLightRenderAuto},
    };
    VisibleLightSet cached, plain;
    std::vector<Light*> lights;
    for (int i = 0; i < 20; ++i)
    {
        const Spec& spec = specs[i % 10];
        // Records 10 to 19 repeat the specs 3 units further along z. Position does not count for
        // directional lights, so records 0, 5, 10 and 15 tie at 0.5 and exercise the tie order.
        Light* light = MakeLight(spec.type, spec.position + Vector3f(0, 0, float(i / 10) * 3.0f));
        light->SetIntensity(spec.intensity);
        light->SetRange(spec.range);
        light->SetColor(spec.color);
        light->SetShadows(spec.shadows);
        light->SetRenderMode(spec.renderMode);
        lights.push_back(light);
        VisibleLight r;
        r.light = light;
        r.type = spec.type;
        r.renderMode = spec.renderMode;
        // Stored before CacheLightSelection runs, so for this copy the selection has to read the
        // light itself.
        plain.lights.push_back(r);
        CacheLightSelection(r);
        cached.lights.push_back(r);
    }
    // A light of range 0 at the object's centre: 0 × 25 / 0 is NaN.
    Light* nan = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    nan->SetRange(0.0f);
    // The list of lights stays in step with the records: index 20 means this light in all three.
    lights.push_back(nan);
    VisibleLight r;
    r.light = nan;
    r.type = kLightPoint;
    plain.lights.push_back(r);
    CacheLightSelection(r);
    cached.lights.push_back(r);

    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(3, 1, -2), Vector3f(0, 0, 9)};
    // The lengths leave every remainder from 0 to 3 after steps of four, and 16 and 17 lie on
    // either side of the limit for a stable order.
    const std::vector<std::vector<int32_t>> lists = {
        {1, 2},
        {0, 3, 5},
        {6, 1, 9, 2, 4},
        {0, 1, 2, 3, 4, 5, 6, 7},
        {8, 7, 5, 0, 3, 9, 1, 2, 6},
        {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {1, 20, 2, 6},
    };
    for (const Vector3f& point : points)
        for (const std::vector<int32_t>& list : lists)
        {
            LightImportanceList fromCache, fromLights;
            ComputeLightImportance(list.data(), int(list.size()), cached, point, fromCache);
            ComputeLightImportance(list.data(), int(list.size()), plain, point, fromLights);
            ASSERT_EQ(fromCache.size(), list.size());
            ASSERT_EQ(fromLights.size(), list.size());
            // NaN breaks the strict ordering that std::stable_sort requires, so lists containing
            // one end with the comparison of the two paths.
            bool hasNaN = false;
            for (size_t i = 0; i < list.size(); ++i)
            {
                EXPECT_EQ(fromCache[i].first, fromLights[i].first) << i;
                // Bits are compared because NaN is unequal to itself and -0 equals 0 under ==.
                EXPECT_EQ(std::memcmp(&fromCache[i].second, &fromLights[i].second, sizeof(float)), 0) << i;
                hasNaN |= std::isnan(fromLights[i].second);
            }
            // Up to 16 lights the order is the stable one of the importances
            // (longer lists take the library's sort, which is not stable).
            if (hasNaN || list.size() > 16)
                continue;
            std::vector<std::pair<int, float>> expected;
            for (int32_t index : list)
            {
                const Light& light = *lights[size_t(index)];
                const ColorRGBAf& c = light.GetColor();
                // The grouping matters, as another order of operations could round differently.
                // Record 3 comes to 0.5 × 1 × 16 = 8 through its shadows. Important lights gain
                // 1000 at the end, which puts them above every light here that is not important.
                float importance = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
                if (light.GetType() == kLightDirectional)
                    importance *= light.GetShadows() != 0 ? 16.0f : 1.0f;
                else
                    importance *= light.AttenuationAt(SqrMagnitude(point - light.GetWorldPosition()));
                if (light.GetRenderMode() == kLightRenderImportant)
                    importance += 1000.0f;
                else if (light.GetRenderMode() == kLightRenderNotImportant)
                    importance -= 1000.0f;
                expected.emplace_back(index, importance);
            }
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            for (size_t i = 0; i < list.size(); ++i)
            {
                EXPECT_EQ(fromCache[i].first, expected[i].first) << i;
                EXPECT_EQ(std::memcmp(&fromCache[i].second, &expected[i].second, sizeof(float)), 0) << i;
            }
        }
}

// A light's SH terms, four coefficients a step, are the very values (bit
// for bit) of the real SH basis taken one coefficient at a time:
// coefficient 3b + ch gains colour[ch] × basis[b].
TEST_F(LightTest, LightSHAddsTheBasisTimesTheColourToEachCoefficient)
{
    Light* sun = MakeLight(kLightDirectional);
    TransformOf(*sun->GetGameObjectPtr())->SetRotation(Quaternionf(0.3f, 0.5f, -0.2f, 0.787f));
    sun->SetColor(ColorRGBAf(0.9f, 0.6f, 0.3f, 1));
    Light* point = MakeLight(kLightPoint, Vector3f(3, -2, 5));
    point->SetColor(ColorRGBAf(0.2f, 0.7f, 1.0f, 1));
    point->SetIntensity(1.7f);
    // From the light itself and from the record's cached values alike.
    for (bool cached : {false, true})
    for (Light* light : {sun, point})
        for (const Vector3f& centre : {Vector3f(0, 0, 0), Vector3f(-1, 4, 2), Vector3f(3, -2, 4)})
        {
            VisibleLight r;
            r.light = light;
            r.type = light->GetType();
            if (cached)
                CacheLightSelection(r);
            VisibleNode node;
            node.worldAABB = AABB(centre, Vector3f(1, 2, 1));
            node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 1));
            float sh[27], expected[27];
            // Non-zero start values show that the light is added to what is there and does not
            // overwrite it.
            for (int i = 0; i < 27; ++i)
                sh[i] = expected[i] = 0.01f * float(i) - 0.1f;
            AddLightToSH(node, r, sh, 0.75f);

            Vector3f direction;
            float k = light->GetIntensity();
            // The direction runs from the object to the light, hence the minus sign for a
            // directional light.
            if (r.type == kLightDirectional)
                direction = -light->GetWorldDirection();
            else
            {
                const Vector3f offset = light->GetWorldPosition() - centre;
                const float length = Magnitude(offset);
                direction = offset / length;
                const float r2 = SqrMagnitude(node.localAABB.m_Extent);
                // The squared distance is not taken below the box's squared half diagonal, 1 + 4 +
                // 1 = 6. The centre (3, -2, 4) is 1 away from the light, so 6 is used there; from
                // the origin it is 9 + 4 + 25 = 38.
                k *= light->AttenuationAt(std::max(SqrMagnitude(offset), r2));
            }
            const ColorRGBAf c = GammaToActiveColorSpace(light->GetColor());
            // 0.75 is the weight passed to AddLightToSH above and must change with it. The order
            // of the factors counts, since the results are compared bit for bit.
            const float f = k * 2.0f * 0.75f * 2.956793f;
            const float color[3] = {c.r * f, c.g * f, c.b * f};
            const float x = direction.x, y = direction.y, z = direction.z;
            // The order is constant, y, z, x, xy, yz, z², xz, x² - y², and the minus signs belong
            // to the basis.
            const float basis[9] = {0.2820948f,          -0.4886025f * y,
                                    0.4886025f * z,      -0.4886025f * x,
                                    1.0925485f * x * y,  -1.0925485f * y * z,
                                    0.9461747f * (z * z - 1.0f / 3.0f), -1.0925485f * x * z,
                                    0.5462742f * (x * x - y * y)};
            // The three channels of a basis function lie side by side: b = 6 and ch = 2 give
            // coefficient 20.
            for (int b = 0; b < 9; ++b)
                for (int ch = 0; ch < 3; ++ch)
                    expected[3 * b + ch] += color[ch] * basis[b];
            for (int i = 0; i < 27; ++i)
                EXPECT_EQ(std::memcmp(&sh[i], &expected[i], sizeof(float)), 0)
                    << "coefficient " << i << ": " << sh[i] << " against " << expected[i];
        }
}
