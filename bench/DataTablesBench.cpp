// Lookups by key in the five static content tables (cards, items, skills,
// progress steps and groups, and the game parameters' accessors) of 1000
// rows each, against a plain dictionary lookup of the same keys in the same
// runtime (the floor). One benchmark iteration is 1000 lookups. Each table is
// also timed against the floor alternated in one run.

#include <benchmark/benchmark.h>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ManagedCallsHost.h"

#include <mono/metadata/object.h>

namespace
{
ManagedCallsBench::Host& TheTables()
{
    static ManagedCallsBench::Host runtime("Korva table bench", std::string(KORVA_MANAGED_DIR) + "/DataTablesBenchScripts.dll",
                                           "DataTablesBenchCalls");
    static bool prepared = false;
    if (!prepared)
    {
        int rows = 1000;
        void* args[1] = {&rows};
        runtime.Invoke("Prepare", args, 1);
        prepared = true;
    }
    return runtime;
}

void Lookups(benchmark::State& state, int table)
{
    ManagedCallsBench::Host& runtime = TheTables();
    int n = 1000;
    void* args[2] = {&table, &n};
    int found = 0;
    for (auto _ : state)
        found = *static_cast<int*>(mono_object_unbox(runtime.Invoke("Lookup", args, 2)));
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_CardTableFind(benchmark::State& state) { Lookups(state, 0); }
void BM_ItemTableFind(benchmark::State& state) { Lookups(state, 1); }
void BM_SkillTableFind(benchmark::State& state) { Lookups(state, 2); }
void BM_ProgressFindStep(benchmark::State& state) { Lookups(state, 3); }
void BM_ProgressFindGroup(benchmark::State& state) { Lookups(state, 4); }
void BM_GameParamsTwoReads(benchmark::State& state) { Lookups(state, 5); }
void BM_DictionaryFloor(benchmark::State& state) { Lookups(state, 6); }
BENCHMARK(BM_CardTableFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemTableFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkillTableFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressFindStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressFindGroup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameParamsTwoReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DictionaryFloor)->Unit(benchmark::kMicrosecond);

// Each table's lookups against the dictionary floor alternated in short
// shuffled rounds (bench/AlternatedPair.h): the median of the rounds'
// ratios. The argument is the table (0 cards ... 5 game parameters).
void BM_TableOverFloorAlternated(benchmark::State& state)
{
    ManagedCallsBench::Host& runtime = TheTables();
    int table = static_cast<int>(state.range(0)), floor = 6, n = 1000;
    void* tableArgs[2] = {&table, &n};
    void* floorArgs[2] = {&floor, &n};
    const auto find = [&] { benchmark::DoNotOptimize(runtime.Invoke("Lookup", tableArgs, 2)); };
    const auto dictionary = [&] { benchmark::DoNotOptimize(runtime.Invoke("Lookup", floorArgs, 2)); };
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(find, dictionary, KorvaBenchCount(41, 1), KorvaBenchCount(20, 1));
    SetAlternatedPairCounters(state, "table_over_dictionary", pair);
}
BENCHMARK(BM_TableOverFloorAlternated)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
