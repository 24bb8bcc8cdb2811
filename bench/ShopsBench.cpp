// The goods shop opening in the player: the kit's shop screen with two
// groups' tabs and the special group's two goods as 30 items with their
// pictures, against the same screen with 30 items made straight from the
// item prefab, without a product list (the floor). The probe times each
// opening to its laid-out grid, the two alternated in rounds of a random
// order, and prints the medians and "ratio", the median of the rounds'
// ratios (with _min, _max and _rounds); the counters are their means over
// the runs. The content kit is built once with the probe in its start scene.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"

namespace
{
const KitProbeBench kShopsBench = {
    "korva-shops-bench-",
    SHOPS_PROBE_DLL,
    "prefab ShopsBenchProbe 1100\n  node \"Shops Bench\"\n    script ShopsBenchProbe ShopsProbe.dll\nend\n",
    "ShopsProbe.dll",
    5000,
    "ShopsBench",
    "ShopsBenchProbe done"};

void BM_GoodsShopOpening(benchmark::State& state)
{
    RunKitProbeBench(
        state, kShopsBench,
        [](const std::map<std::string, double>& figures)
        {
            return !(figures.count("shop_items") == 0 || figures.at("shop_items") != 30 ||
                     figures.count("floor_items") == 0 || figures.at("floor_items") != 30);
        },
        "the player run did not open a shop of 30 items");
}
BENCHMARK(BM_GoodsShopOpening)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
