// The game widgets' own work in the embedded runtime: the game label's
// wrapping against the toolkit's plain line breaking of the same 10k mixed
// string (the floor), the banned-word mask of 200 chat lines against plain
// regular expressions of the same patterns compiled once (the floor), and
// one frame of a 1,000-element recycling list while dragged against the
// same ten rows standing still (the floor).

#include <benchmark/benchmark.h>

#include "bench/ManagedCallsHost.h"

namespace
{
ManagedCallsBench::Host& TheRuntime()
{
    static ManagedCallsBench::Host runtime(
        "Korva widgets bench", std::string(KORVA_MANAGED_DIR) + "/WidgetsBenchScripts.dll", "WidgetsBenchCalls");
    return runtime;
}

void Run(benchmark::State& state, const char* prepare, const char* call)
{
    ManagedCallsBench::Host& runtime = TheRuntime();
    runtime.Invoke(prepare, nullptr, 0);
    for (int warm = 0; warm < 3; ++warm)
        runtime.Invoke(call, nullptr, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(runtime.Invoke(call, nullptr, 0));
}

void BM_GameLabelWrap10kMixed(benchmark::State& state) { Run(state, "PrepareWrap", "GameWrap"); }
void BM_ToolkitBreakLines10kMixed(benchmark::State& state) { Run(state, "PrepareWrap", "ToolkitBreak"); }
void BM_TextFilterMask200Lines(benchmark::State& state) { Run(state, "PrepareMask", "MaskChat"); }
void BM_PlainRegex200Lines(benchmark::State& state) { Run(state, "PrepareMask", "RegexChat"); }
void BM_RecyclingListDragFrame(benchmark::State& state) { Run(state, "PrepareList", "DragFrame"); }
void BM_RecyclingListStillFrame(benchmark::State& state) { Run(state, "PrepareList", "StillFrame"); }

BENCHMARK(BM_GameLabelWrap10kMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitBreakLines10kMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextFilterMask200Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRegex200Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecyclingListDragFrame)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RecyclingListStillFrame)->Unit(benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
