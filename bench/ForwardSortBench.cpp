#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Camera/ForwardRenderLoop.h"

namespace
{
const int kItems = 5000;

// Records spread over a few queues, sorting layers, lightmaps and material
// slots at random distances; one or two passes each.
struct SortScene
{
    RenderObjectDataList objects;
    std::vector<ForwardPassItem> items;
    std::vector<uint64_t> keys;

    SortScene()
    {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> small(0, 3);
        std::uniform_real_distribution<float> dist(-1000.0f, 0.0f);
        while (int(items.size()) < kItems)
        {
            RenderObjectData r;
            r.queue = int16_t(2000 + 50 * small(rng));
            r.sortingKey = uint32_t(small(rng) == 0 ? 1 : 0);
            r.lightmapIndex = uint16_t(small(rng) == 0 ? 255 : small(rng));
            r.materialIndex = int16_t(small(rng));
            r.distance = dist(rng);
            const int object = int(objects.size());
            objects.push_back(r);
            const int passes = 1 + (small(rng) == 0 ? 1 : 0);
            for (int p = 0; p < passes && int(items.size()) < kItems; ++p)
                items.push_back({object, uint32_t(p) | (p == 0 ? 1u << 24 : 0u) | (passes > 1 ? 1u << 25 : 0u)});
        }
        for (const ForwardPassItem& item : items)
        {
            const RenderObjectData& r = objects[size_t(item.objectIndex)];
            keys.push_back((uint64_t(r.sortingKey) << 48) | (uint64_t(uint16_t(r.queue)) << 32) |
                           (uint64_t(r.lightmapIndex) << 16) | uint64_t(item.objectIndex));
        }
    }
};

const SortScene& Scene()
{
    static const SortScene scene;
    return scene;
}

// Sorts copies of the scene's items with one of the loop's orders.
template <bool (*Less)(const RenderObjectDataList&, const ForwardPassItem&, const ForwardPassItem&)>
void BM_ForwardSort(benchmark::State& state)
{
    const SortScene& s = Scene();
    for (auto _ : state)
    {
        std::vector<ForwardPassItem> items = s.items;
        std::sort(items.begin(), items.end(),
                  [&](const ForwardPassItem& a, const ForwardPassItem& b) { return Less(s.objects, a, b); });
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK_TEMPLATE(BM_ForwardSort, &ForwardOpaqueLess)->Name("BM_ForwardOpaqueSort");
BENCHMARK_TEMPLATE(BM_ForwardSort, &ForwardTransparentLess)->Name("BM_ForwardTransparentSort");

// The floor: the same number of items sorted by one precomputed word.
void BM_BareKeySort(benchmark::State& state)
{
    const SortScene& s = Scene();
    for (auto _ : state)
    {
        std::vector<uint64_t> keys = s.keys;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareKeySort);
} // namespace

BENCHMARK_MAIN();
