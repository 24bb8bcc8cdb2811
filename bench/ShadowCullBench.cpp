// Shadow-caster culling of the scene's node table (10k nodes) for one
// directional light, against a bare loop that tests the same boxes against
// the same caster planes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "bench/CameraBenchSupport.h"

namespace
{
// Boxes scattered in a 200-unit cube around a camera at the origin looking
// down +z with a 40-unit shadow distance, and a directional light.
struct ShadowScene
{
    BoxField field;
    const std::vector<AABB>& bounds;
    SceneCullingParameters params;
    ShadowCullData data;
    Light* light = nullptr;
    ShadowCasterCullPlanes planes;

    explicit ShadowScene(int count) : field(count, 11u), bounds(field.bounds)
    {
        StartCameraBenchClasses();
        params.nodeSets[kNodeSetDynamic] = field.AsNodeSet();

        Matrix4x4f projection, flip;
        projection.SetPerspective(60, 1.5f, 0.3f, 150.0f);
        flip.SetScale(Vector3f(1, 1, -1));
        data.shadowWorldToClip = MultiplyMatrices(projection, flip);
        InvertMatrix4x4Full(data.shadowWorldToClip, data.shadowClipToWorld);
        ExtractProjectionPlanes(data.shadowWorldToClip, data.shadowPlanes);
        data.farPlaneBase = 0.0f;
        data.shadowDistance = 40.0f;
        data.shadowPlanes[5].distance = 40.0f;
        data.projectionNear = 0.3f;
        data.projectionFar = 150.0f;
        data.shadowDistanceRatio = 40.0f / 150.0f;
        data.sceneCullParameters = &params;

        light = static_cast<Light*>(
            CreateObjectFromClassID(Light::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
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
void BM_ShadowCullBarePlaneLoop(benchmark::State& state)
{
    ShadowScene scene(int(state.range(0)));
    std::vector<int> visible(scene.bounds.size());
    int n = 0;
    for (auto _ : state)
    {
        n = 0;
        for (size_t i = 0; i < scene.bounds.size(); ++i)
        {
            const AABB& b = scene.bounds[i];
            bool inside = true;
            for (int p = 0; p < scene.planes.count && inside; ++p)
            {
                const Plane& plane = scene.planes.planes[p];
                const float r = std::fabs(plane.normal.x) * b.m_Extent.x + std::fabs(plane.normal.y) * b.m_Extent.y +
                                std::fabs(plane.normal.z) * b.m_Extent.z;
                inside = plane.GetDistanceToPoint(b.m_Center) + r >= 0.0f;
            }
            if (inside)
                visible[size_t(n++)] = int(i);
        }
        benchmark::DoNotOptimize(n);
    }
    state.counters["casters"] = float(n);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_CullShadowCasters)->Arg(10000);
BENCHMARK(BM_ShadowCullBarePlaneLoop)->Arg(10000);
BENCHMARK_MAIN();
