// The UI toolkit's text layout (UITextLayout, the algorithms behind every
// label) on a 10,000-character text: line breaking to a 300-pixel line and
// centred glyph quad emission, with the bytes one warm pass allocates as a
// counter.

#include <benchmark/benchmark.h>

#include "bench/ManagedCallsHost.h"

#include <mono/metadata/object.h>

#include <cstdint>

namespace
{
ManagedCallsBench::Host& TheRuntime()
{
    static ManagedCallsBench::Host runtime("Korva text layout bench",
                                           std::string(KORVA_MANAGED_DIR) + "/TextLayoutBenchScripts.dll",
                                           "TextLayoutBenchCalls");
    static const bool prepared = [] {
        int characters = 10000;
        void* args[1] = {&characters};
        runtime.Invoke("Prepare", args, 1);
        return true;
    }();
    (void)prepared;
    return runtime;
}

void Run(benchmark::State& state, const char* pass)
{
    ManagedCallsBench::Host& runtime = TheRuntime();
    for (int warm = 0; warm < 3; ++warm)
        runtime.Invoke(pass, nullptr, 0);
    int64_t allocated = 0;
    for (auto _ : state)
        allocated = *static_cast<int64_t*>(mono_object_unbox(runtime.Invoke(pass, nullptr, 0)));
    if (allocated < 0)
        state.SkipWithError("no quads were emitted");
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["bytes_allocated"] = static_cast<double>(allocated);
}

void BM_TextBreakLines10k(benchmark::State& state)
{
    Run(state, "Break");
}
void BM_TextEmitGlyphs10k(benchmark::State& state)
{
    Run(state, "Emit");
}
BENCHMARK(BM_TextBreakLines10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextEmitGlyphs10k)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
