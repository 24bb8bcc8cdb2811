// A 1 MB player answer (about 9000 owned cards) parsed by the game's JSON
// reader into the card store (records, index, template lookups) and sorted by
// array B and by score, against the runtime's own System.Json parsing the
// same text alone (the floor), in the same runtime: each alone, and the two
// alternated in short shuffled rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ManagedCallsHost.h"

#include <mono/metadata/object.h>

#include <cstdint>

namespace
{
ManagedCallsBench::Host& PlayerStateRuntime()
{
    static ManagedCallsBench::Host runtime("Korva player state bench",
                                           std::string(KORVA_MANAGED_DIR) + "/PlayerStateBenchScripts.dll",
                                           "PlayerStateBenchCalls");
    return runtime;
}

void PlayerStateRun(benchmark::State& state, const char* call)
{
    ManagedCallsBench::Host& runtime = PlayerStateRuntime();
    int bytes = 1024 * 1024;
    void* sizeArg[1] = {&bytes};
    MonoObject* answer = runtime.Invoke("MakeAnswer", sizeArg, 1);
    uint32_t handle = mono_gchandle_new(answer, false);
    int cards = 0;
    for (auto _ : state)
    {
        void* args[1] = {mono_gchandle_get_target(handle)};
        cards = *static_cast<int*>(mono_object_unbox(runtime.Invoke(call, args, 1)));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["cards"] = cards;
    mono_gchandle_free(handle);
}

void BM_PlayerAnswerIntoSortedCollections(benchmark::State& state) { PlayerStateRun(state, "ParseIntoCollections"); }
void BM_SystemJsonParseOnly(benchmark::State& state) { PlayerStateRun(state, "ParseSystemJson"); }
BENCHMARK(BM_PlayerAnswerIntoSortedCollections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemJsonParseOnly)->Unit(benchmark::kMillisecond);

void BM_PlayerAnswerOverSystemJson(benchmark::State& state)
{
    ManagedCallsBench::Host& runtime = PlayerStateRuntime();
    int bytes = 1024 * 1024;
    void* sizeArg[1] = {&bytes};
    uint32_t handle = mono_gchandle_new(runtime.Invoke("MakeAnswer", sizeArg, 1), false);
    int cards = 0;
    const auto run = [&](const char* call)
    {
        void* args[1] = {mono_gchandle_get_target(handle)};
        return *static_cast<int*>(mono_object_unbox(runtime.Invoke(call, args, 1)));
    };
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { cards = run("ParseIntoCollections"); }, [&] { run("ParseSystemJson"); },
                                 KorvaBenchCount(21, 1), KorvaBenchCount(2, 1));
    mono_gchandle_free(handle);
    SetAlternatedPairCounters(state, "ratio_to_floor", "collections_ms", "system_json_ms", pair, 1e6);
    state.counters["cards"] = cards;
}
BENCHMARK(BM_PlayerAnswerOverSystemJson)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
