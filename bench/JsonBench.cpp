// The game scripts' JSON reader (JsonText.Parse) against the runtime's own
// System.Json reader on the same 64 KB and 1 MB answers, in the same runtime
// (and the two alternated in one run);
// and one compile and draw of a 5 KB markup text on a back end that draws
// nothing, with the bytes one warm compile and draw allocates as a counter.

#include <benchmark/benchmark.h>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ManagedCallsHost.h"

#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cstdint>

namespace
{
ManagedCallsBench::Host& TheRuntime()
{
    static ManagedCallsBench::Host runtime("Korva JSON bench", std::string(KORVA_MANAGED_DIR) + "/JsonBenchScripts.dll",
                                           "JsonBenchCalls");
    return runtime;
}

void Parse(benchmark::State& state, const char* parser)
{
    ManagedCallsBench::Host& runtime = TheRuntime();
    int bytes = static_cast<int>(state.range(0));
    void* sizeArg[1] = {&bytes};
    MonoObject* answer = runtime.Invoke("MakeAnswer", sizeArg, 1);
    uint32_t handle = mono_gchandle_new(answer, false);
    for (auto _ : state)
    {
        void* args[1] = {mono_gchandle_get_target(handle)};
        benchmark::DoNotOptimize(runtime.Invoke(parser, args, 1));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    mono_gchandle_free(handle);
}

void BM_GameJsonParse(benchmark::State& state) { Parse(state, "ParseGame"); }
void BM_SystemJsonParse(benchmark::State& state) { Parse(state, "ParseSystemJson"); }
BENCHMARK(BM_GameJsonParse)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemJsonParse)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

// The two readers on the same answer alternated in short shuffled rounds
// (bench/AlternatedPair.h): the median of the rounds' ratios.
void BM_GameOverSystemJsonAlternated(benchmark::State& state)
{
    ManagedCallsBench::Host& runtime = TheRuntime();
    int bytes = static_cast<int>(state.range(0));
    void* sizeArg[1] = {&bytes};
    uint32_t handle = mono_gchandle_new(runtime.Invoke("MakeAnswer", sizeArg, 1), false);
    const auto parse = [&](const char* parser)
    {
        void* args[1] = {mono_gchandle_get_target(handle)};
        benchmark::DoNotOptimize(runtime.Invoke(parser, args, 1));
    };
    const int calls = KorvaBenchCount(bytes > 256 * 1024 ? 1 : 5, 1);
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { parse("ParseGame"); }, [&] { parse("ParseSystemJson"); }, KorvaBenchCount(21, 1), calls);
    SetAlternatedPairCounters(state, "game_over_system_json", pair);
    mono_gchandle_free(handle);
}
BENCHMARK(BM_GameOverSystemJsonAlternated)->Arg(64 * 1024)->Arg(1024 * 1024)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MarkupCompileAndDraw5KB(benchmark::State& state)
{
    ManagedCallsBench::Host& runtime = TheRuntime();
    runtime.Invoke("PrepareMarkup", nullptr, 0);
    for (int warm = 0; warm < 3; ++warm)
        runtime.Invoke("MarkupCompileDraw", nullptr, 0);
    int64_t allocated = 0;
    for (auto _ : state)
        allocated = *static_cast<int64_t*>(mono_object_unbox(runtime.Invoke("MarkupCompileDraw", nullptr, 0)));
    state.counters["bytes_allocated"] = static_cast<double>(allocated);
}
BENCHMARK(BM_MarkupCompileAndDraw5KB)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
