// Lookups by key in the five static content tables (cards, items, skills,
// progress steps and groups, and the game parameters' accessors) of 1000
// rows each, against a plain dictionary lookup of the same keys in the same
// runtime (the floor). One benchmark iteration is 1000 lookups.

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK_MAIN();
