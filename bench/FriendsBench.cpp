// The friend list in the player: 500 friends dragged up and down for 600
// frames over ten recycled rows, against the same ten rows standing still
// (the floor), the two lists' frames in alternated runs of a random order.
// The content kit is built once with the probe in its start scene; the
// probe times every frame's recycling step and prints one figure per line
// ("drag_over_floor": the median of the runs' median steps' ratios).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"

namespace
{
const KitProbeBench kFriendsBench = {
    "korva-friends-bench-",
    FRIENDS_PROBE_DLL,
    "prefab FriendsBenchProbe 1100\n  node \"Friends Bench\"\n    script FriendsBenchProbe FriendsProbe.dll\nend\n",
    "FriendsProbe.dll",
    20000,
    "FriendsBench",
    "FriendsBenchProbe done"};

void BM_FriendListDrag(benchmark::State& state)
{
    RunKitProbeBench(
        state, kFriendsBench,
        [](const std::map<std::string, double>& figures)
        {
            return !(figures.count("drag_rows") == 0 || figures.at("drag_rows") != 10 ||
                     figures.count("floor_rows") == 0 || figures.at("floor_rows") != 10 ||
                     figures.count("drag_over_floor") == 0);
        },
        "the player run did not measure a list of ten rows");
}
BENCHMARK(BM_FriendListDrag)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
