// The platform library's lenient JSON reader (Dralm.Json.Deserialize) against
// the runtime's own System.Json reader, the floor, on the same 1 MB
// pay-channel list, in the same runtime; the two are also timed alternated in
// one run.

#include <benchmark/benchmark.h>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ManagedCallsHost.h"

#include <mono/metadata/object.h>

#include <cstdint>

namespace
{
ManagedCallsBench::Host& DralmJsonRuntime()
{
    static ManagedCallsBench::Host runtime("Korva platform JSON bench",
                                           std::string(KORVA_MANAGED_DIR) + "/DralmJsonBenchScripts.dll", "DralmJsonBenchCalls");
    return runtime;
}

void DralmJsonParse(benchmark::State& state, const char* parser)
{
    ManagedCallsBench::Host& runtime = DralmJsonRuntime();
    int bytes = static_cast<int>(state.range(0));
    void* sizeArg[1] = {&bytes};
    uint32_t handle = mono_gchandle_new(runtime.Invoke("MakeChannelList", sizeArg, 1), false);
    int channels = 0;
    for (auto _ : state)
    {
        void* args[1] = {mono_gchandle_get_target(handle)};
        channels = *static_cast<int*>(mono_object_unbox(runtime.Invoke(parser, args, 1)));
    }
    state.counters["channels"] = channels;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    mono_gchandle_free(handle);
}

void BM_PlatformJsonParse(benchmark::State& state) { DralmJsonParse(state, "ParseLibrary"); }
void BM_PlatformSystemJsonParse(benchmark::State& state) { DralmJsonParse(state, "ParseSystemJson"); }
BENCHMARK(BM_PlatformJsonParse)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformSystemJsonParse)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

// The two readers on the same list alternated in short shuffled rounds
// (bench/AlternatedPair.h): the median of the rounds' ratios.
void BM_PlatformOverSystemJsonAlternated(benchmark::State& state)
{
    ManagedCallsBench::Host& runtime = DralmJsonRuntime();
    int bytes = static_cast<int>(state.range(0));
    void* sizeArg[1] = {&bytes};
    uint32_t handle = mono_gchandle_new(runtime.Invoke("MakeChannelList", sizeArg, 1), false);
    const auto parse = [&](const char* parser)
    {
        void* args[1] = {mono_gchandle_get_target(handle)};
        benchmark::DoNotOptimize(runtime.Invoke(parser, args, 1));
    };
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { parse("ParseLibrary"); }, [&] { parse("ParseSystemJson"); }, KorvaBenchCount(21, 1), 1);
    SetAlternatedPairCounters(state, "platform_over_system_json", pair);
    mono_gchandle_free(handle);
}
BENCHMARK(BM_PlatformOverSystemJsonAlternated)->Arg(1024 * 1024)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
