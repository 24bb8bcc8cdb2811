// Shadow-caster culling of the scene's node table (10k nodes) for one
// directional light, against a bare loop that tests the same boxes against
// the same caster planes: each alone, and the two alternated in short
// shuffled rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/CameraBenchSupport.h"

namespace
{
// Boxes scattered in a 200-unit cube around a camera at the origin looking
// down +z with a 40-unit shadow distance, and a directional light.
struct ShadowScene
{
    // Must stay declared before bounds, which refers into it: members are initialised in
    // declaration order.
    BoxField field;
    const std::vector<AABB>& bounds;
    SceneCullingParameters params;
    ShadowCullData data;
    Light* light = nullptr;
    // Used by the bare loop alone; CullShadowCasters is handed only the light and data.
    ShadowCasterCullPlanes planes;

    explicit ShadowScene(int count) : field(count, 11u), bounds(field.bounds)
    {
        StartCameraBenchClasses();
        // Only the dynamic set is filled, so the caster counts are read from that set's list.
        params.nodeSets[kNodeSetDynamic] = field.AsNodeSet();

        Matrix4x4f projection, flip;
        projection.SetPerspective(60, 1.5f, 0.3f, 150.0f);
        // Negates z ahead of the projection: a point at (0, 0, 10) reaches it with z = -10, which
        // gives the view down +z.
        flip.SetScale(Vector3f(1, 1, -1));
        data.shadowWorldToClip = MultiplyMatrices(projection, flip);
        InvertMatrix4x4Full(data.shadowWorldToClip, data.shadowClipToWorld);
        ExtractProjectionPlanes(data.shadowWorldToClip, data.shadowPlanes);
        data.farPlaneBase = 0.0f;
        data.shadowDistance = 40.0f;
        // Pulls the far plane in from 150 to the shadow distance, so it has to follow the
        // extraction that writes all the planes. With the eye at the origin and an inward normal
        // of (0, 0, -1), a point at z = 30 gives 10 and is inside, one at z = 50 gives -10 and is
        // outside.
        data.shadowPlanes[5].distance = 40.0f;
        data.projectionNear = 0.3f;
        data.projectionFar = 150.0f;
        // The matrices still reach to 150, so the shadow distance is also given as a fraction of
        // that range, about 0.267.
        data.shadowDistanceRatio = 40.0f / 150.0f;
        // Points at this object's own member, so a scene must not be copied or moved while data is
        // in use.
        data.sceneCullParameters = &params;

        light = static_cast<Light*>(
            CreateObjectFromClassID(Light::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // Reset comes before SetType, so that the directional type is what the light keeps.
        light->Reset();
        light->SetType(kLightDirectional);
        const bool noSkip[6] = {};
        CalculateShadowCasterCullPlanes(data.shadowPlanes, data.shadowClipToWorld, data.eyePos, 1.0f,
                                        data.shadowDistanceRatio, kLightDirectional, light->GetWorldDirection(),
                                        noSkip, planes);
    }
    ~ShadowScene() { DeleteObject(light); }
};

void BM_CullShadowCasters(benchmark::State& state)
{
    ShadowScene scene(int(state.range(0)));
    CameraCullOutput out;
    // Room for each set's full count, the case where nothing is culled. Allocated once, outside
    // the timing, and reused by each iteration.
    for (int s = 0; s < kNodeSetCount; ++s)
        out.indexLists[s].Allocate(scene.params.nodeSets[s].count);
    for (auto _ : state)
    {
        CullShadowCasters(*scene.light, scene.data, false, out);
        benchmark::DoNotOptimize(out.indexLists[kNodeSetDynamic].size);
    }
    state.counters["casters"] = float(out.indexLists[kNodeSetDynamic].size);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: the same boxes against the same caster planes in one tight
// loop.
// The boxes inside the caster planes, their indices in `visible`.
int BarePlaneLoop(const ShadowScene& scene, std::vector<int>& visible)
{
    int n = 0;
    for (size_t i = 0; i < scene.bounds.size(); ++i)
    {
        const AABB& b = scene.bounds[i];
        bool inside = true;
        // Leaves at the first plane that rejects the box. With no planes, each box counts as
        // visible.
        for (int p = 0; p < scene.planes.count && inside; ++p)
        {
            const Plane& plane = scene.planes.planes[p];
            // The box's reach along the plane normal. For a normal of (0.6, 0, 0.8) and extents of
            // 1 it is 1.4: a centre 1 unit behind the plane gives 0.4 and passes, one 2 units
            // behind gives -0.6 and is rejected.
            const float r = std::fabs(plane.normal.x) * b.m_Extent.x + std::fabs(plane.normal.y) * b.m_Extent.y +
                            std::fabs(plane.normal.z) * b.m_Extent.z;
            inside = plane.GetDistanceToPoint(b.m_Center) + r >= 0.0f;
        }
        // Indices are packed at the front, and n never passes i, so a vector as long as bounds is
        // enough. Entries from n on are left over from earlier calls.
        if (inside)
            visible[size_t(n++)] = int(i);
    }
    benchmark::DoNotOptimize(n);
    return n;
}

void BM_ShadowCullBarePlaneLoop(benchmark::State& state)
{
    ShadowScene scene(int(state.range(0)));
    std::vector<int> visible(scene.bounds.size());
    int n = 0;
    for (auto _ : state)
        n = BarePlaneLoop(scene, visible);
    state.counters["casters"] = float(n);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CullShadowCastersOverBareLoop(benchmark::State& state)
{
    ShadowScene scene(int(state.range(0)));
    CameraCullOutput out;
    for (int s = 0; s < kNodeSetCount; ++s)
        out.indexLists[s].Allocate(scene.params.nodeSets[s].count);
    std::vector<int> visible(scene.bounds.size());
    int n = 0;
    AlternatedPairResult pair;
    // One iteration is a whole alternated run, and pair keeps only the last one. Both sides work
    // on the same scene, so they see identical boxes.
    for (auto _ : state)
        pair = RunAlternatedPair(
            [&]
            {
                CullShadowCasters(*scene.light, scene.data, false, out);
                benchmark::DoNotOptimize(out.indexLists[kNodeSetDynamic].size);
            },
            [&] { n = BarePlaneLoop(scene, visible); }, KorvaBenchCount(31, 1), KorvaBenchCount(50, 1));
    SetAlternatedPairCounters(state, "ratio_to_floor", "cull_us", "bare_loop_us", pair, 1e3);
    // Both counts are reported so that a difference in what the two sides keep shows beside the
    // ratio.
    state.counters["casters"] = float(out.indexLists[kNodeSetDynamic].size);
    state.counters["bare_casters"] = float(n);
}
} // namespace

BENCHMARK(BM_CullShadowCasters)->Arg(10000);
BENCHMARK(BM_ShadowCullBarePlaneLoop)->Arg(10000);
// Fixed at one iteration, since the library would otherwise repeat the whole alternated run to
// fill its minimum time.
BENCHMARK(BM_CullShadowCastersOverBareLoop)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
