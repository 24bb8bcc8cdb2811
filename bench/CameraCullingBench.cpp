// Frustum culling of the scene's node table (10k and 100k nodes) against a
// bare loop that tests the same boxes against the same six planes (also
// alternated with it in shuffled rounds, the median ratio), and the
// forward light selection of 1,000 objects lit by 8 lights against a bare
// importance computation and sort per object (also alternated with it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Scene.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/CameraBenchSupport.h"

namespace
{
// Boxes scattered in a 200-unit cube around a camera at the origin looking
// down +z: about a sixth of them in view.
struct CullScene
{
    BoxField field;
    const std::vector<AABB>& bounds;
    SceneCullingParameters params;

    explicit CullScene(int count) : field(count, 7u), bounds(field.bounds)
    {
        Matrix4x4f projection, flip;
        projection.SetPerspective(60, 1.5f, 0.3f, 150.0f);
        flip.SetScale(Vector3f(1, 1, -1));
        ExtractProjectionPlanes(MultiplyMatrices(projection, flip), params.planes);
        params.planeCount = 6;
        params.distanceMode = kCullDistanceNone;
        params.nodeSets[kNodeSetDynamic] = field.AsNodeSet();
    }
};

void BM_CullSceneFrustum(benchmark::State& state)
{
    CullScene scene(int(state.range(0)));
    CameraCullOutput out;
    for (int s = 0; s < kNodeSetCount; ++s)
        out.indexLists[s].Allocate(scene.params.nodeSets[s].count);
    for (auto _ : state)
    {
        CullSceneFrustum(scene.params, out);
        benchmark::DoNotOptimize(out.indexLists[kNodeSetDynamic].size);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: the same boxes against the same planes in one tight loop.
void BM_CullBarePlaneLoop(benchmark::State& state)
{
    CullScene scene(int(state.range(0)));
    std::vector<int> visible(scene.bounds.size());
    for (auto _ : state)
    {
        int n = 0;
        for (size_t i = 0; i < scene.bounds.size(); ++i)
        {
            const AABB& b = scene.bounds[i];
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
            {
                const Plane& plane = scene.params.planes[p];
                const float r = std::fabs(plane.normal.x) * b.m_Extent.x + std::fabs(plane.normal.y) * b.m_Extent.y +
                                std::fabs(plane.normal.z) * b.m_Extent.z;
                inside = plane.GetDistanceToPoint(b.m_Center) + r >= 0.0f;
            }
            if (inside)
                visible[size_t(n++)] = int(i);
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The cull and its bare loop alternated in short shuffled rounds
// (bench/AlternatedPair.h): the median of the rounds' ratios.
void BM_CullFrustumOverBare(benchmark::State& state)
{
    CullScene scene(int(state.range(0)));
    CameraCullOutput out;
    for (int s = 0; s < kNodeSetCount; ++s)
        out.indexLists[s].Allocate(scene.params.nodeSets[s].count);
    std::vector<int> visible(scene.bounds.size());
    const auto cull = [&]
    {
        CullSceneFrustum(scene.params, out);
        benchmark::DoNotOptimize(out.indexLists[kNodeSetDynamic].size);
    };
    const auto bare = [&]
    {
        int n = 0;
        for (size_t i = 0; i < scene.bounds.size(); ++i)
        {
            const AABB& b = scene.bounds[i];
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
            {
                const Plane& plane = scene.params.planes[p];
                const float r = std::fabs(plane.normal.x) * b.m_Extent.x + std::fabs(plane.normal.y) * b.m_Extent.y +
                                std::fabs(plane.normal.z) * b.m_Extent.z;
                inside = plane.GetDistanceToPoint(b.m_Center) + r >= 0.0f;
            }
            if (inside)
                visible[size_t(n++)] = int(i);
        }
        benchmark::DoNotOptimize(n);
    };
    const int calls = state.range(0) >= 100000 ? 5 : 50;
    AlternatedPairResult result;
    for (auto _ : state)
        result = RunAlternatedPair(cull, bare, KorvaBenchCount(41, 1), KorvaBenchCount(calls, 1));
    state.counters["ratio_to_bare"] = result.ratio;
    state.counters["cull_us"] = result.firstNs / 1000;
    state.counters["bare_us"] = result.secondNs / 1000;
}

struct LightScene
{
    std::vector<Light*> lights;
    VisibleLightSet set;
    std::vector<VisibleNode> nodes;
    std::vector<int32_t> indices;

    LightScene()
    {
        StartCameraBenchClasses();
        for (int i = 0; i < 8; ++i)
        {
            Light* light =
                static_cast<Light*>(CreateObjectFromClassID(Light::GetClassIDStatic(), 0, kMemBaseObject,
                                                            kCreateObjectDefault));
            light->Reset();
            light->SetType(i == 0 ? kLightDirectional : kLightPoint);
            light->SetIntensity(0.5f + 0.1f * float(i));
            lights.push_back(light);
            VisibleLight r;
            r.light = light;
            r.type = light->GetType();
            r.cullingMask = -1;
            CacheLightSelection(r);
            set.lights.push_back(r);
            indices.push_back(i);
        }
        set.hasMainLight = true;
        set.directionalCount = 1;
        set.pointCount = 7;
        // As the culling makes it: every record cached, none off-screen.
        set.madeByCulling = true;
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> d(-20.0f, 20.0f);
        nodes.resize(1000);
        for (VisibleNode& node : nodes)
        {
            node.worldAABB = AABB(Vector3f(d(rng), d(rng), d(rng)), Vector3f(1, 1, 1));
            node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        }
    }
    ~LightScene()
    {
        for (Light* light : lights)
            DeleteObject(light);
    }
};

// The light sets of the scene's objects, as the forward loop builds them.
void BuildLightSets(LightScene& scene, LightSetBuffer& buffer)
{
    buffer.clear();
    for (const VisibleNode& node : scene.nodes)
        BuildForwardLightSet(buffer, scene.indices.data(), 8, scene.set, node, false, false, false, 2, false,
                             ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    benchmark::DoNotOptimize(buffer.data());
}

// The floor: each object's 8 importances computed and sorted, nothing else.
void SortImportances(LightScene& scene, std::vector<std::pair<int, float>>& pairs)
{
    float sum = 0.0f;
    for (const VisibleNode& node : scene.nodes)
    {
        for (int i = 0; i < 8; ++i)
        {
            const Light& l = *scene.lights[size_t(i)];
            const ColorRGBAf& c = l.GetColor();
            float importance = l.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
            if (l.GetType() != kLightDirectional)
                importance *= l.AttenuationAt(SqrMagnitude(node.worldAABB.m_Center - l.GetWorldPosition()));
            pairs[size_t(i)] = {i, importance};
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const std::pair<int, float>& a, const std::pair<int, float>& b) { return a.second > b.second; });
        sum += pairs[0].second;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_BuildForwardLightSets(benchmark::State& state)
{
    LightScene scene;
    LightSetBuffer buffer;
    for (auto _ : state)
        BuildLightSets(scene, buffer);
    state.SetItemsProcessed(state.iterations() * int64_t(scene.nodes.size()));
}

void BM_BareImportanceSort(benchmark::State& state)
{
    LightScene scene;
    std::vector<std::pair<int, float>> pairs(8);
    for (auto _ : state)
        SortImportances(scene, pairs);
    state.SetItemsProcessed(state.iterations() * int64_t(scene.nodes.size()));
}

// The light selection and its floor alternated in short shuffled rounds
// (bench/AlternatedPair.h): the median of the rounds' ratios.
void BM_LightSetsOverBareSort(benchmark::State& state)
{
    LightScene scene;
    LightSetBuffer buffer;
    std::vector<std::pair<int, float>> pairs(8);
    AlternatedPairResult result;
    for (auto _ : state)
        result = RunAlternatedPair([&] { BuildLightSets(scene, buffer); }, [&] { SortImportances(scene, pairs); },
                                   KorvaBenchCount(41, 1), KorvaBenchCount(20, 1));
    state.counters["ratio_to_bare_sort"] = result.ratio;
    state.counters["light_sets_us"] = result.firstNs / 1000;
    state.counters["bare_sort_us"] = result.secondNs / 1000;
}
} // namespace

BENCHMARK(BM_CullSceneFrustum)->Arg(10000)->Arg(100000);
BENCHMARK(BM_CullBarePlaneLoop)->Arg(10000)->Arg(100000);
BENCHMARK(BM_CullFrustumOverBare)->Arg(10000)->Arg(100000)->Iterations(1);
BENCHMARK(BM_BuildForwardLightSets);
BENCHMARK(BM_BareImportanceSort);
BENCHMARK(BM_LightSetsOverBareSort)->Iterations(1);
BENCHMARK_MAIN();
