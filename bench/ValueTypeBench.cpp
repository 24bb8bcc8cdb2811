// Per iteration, one managed call that runs kOps iterations of:
//   - cross, add, scale, subtract, normalise and dot on the engine's Vector3,
//     and the same on System.Numerics.Vector3;
//   - a quaternion product and a vector rotation on the engine's Quaternion,
//     and the same on System.Numerics.Quaternion;
//   - one crossing into a trivial native function registered as an ordinary
//     internal call, and the same function registered raw.
// Items processed are the inner operations, so the rates compare directly.
// Each engine loop is also timed alternated with its System.Numerics or raw
// counterpart in short shuffled rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const int kOps = 10000;

int Crossing(int value)
{
    return value + 1;
}

struct Runtime
{
    MonoClass* loops = nullptr;

    Runtime()
    {
        setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
        mono_config_parse(nullptr);
        MonoDomain* domain = mono_jit_init_version("Korva Root Domain", "v4.0.30319");
        RegisterMathInternalCalls();
        mono_add_internal_call("KorvaBench.ValueTypeLoops::NormalCrossing", (const void*)&Crossing);
        mono_dangerous_add_raw_internal_call("KorvaBench.ValueTypeLoops::RawCrossing", (const void*)&Crossing);
        MonoAssembly* engine = mono_domain_assembly_open(domain, (std::string(KORVA_MANAGED_DIR) + "/KorvaEngine.dll").c_str());
        MonoAssembly* assembly = mono_domain_assembly_open(domain, VALUE_TYPE_LOOPS_DLL);
        if (!engine || !assembly)
        {
            std::fprintf(stderr, "cannot open the benchmark assemblies\n");
            std::exit(1);
        }
        loops = mono_class_from_name(mono_assembly_get_image(assembly), "KorvaBench", "ValueTypeLoops");
    }
};

Runtime& GetRuntime()
{
    static Runtime runtime;
    return runtime;
}

// One call of a loop of kOps operations; false when it raised.
bool CallLoop(MonoMethod* method)
{
    int ops = kOps;
    void* args[1] = {&ops};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    benchmark::DoNotOptimize(result);
    return !exception;
}

MonoMethod* FindLoop(benchmark::State& state, const char* name)
{
    MonoMethod* method = mono_class_get_method_from_name(GetRuntime().loops, name, 1);
    if (!method)
        state.SkipWithError(name);
    return method;
}

void RunLoop(benchmark::State& state, const char* name)
{
    MonoMethod* method = FindLoop(state, name);
    if (!method)
        return;
    for (auto _ : state)
        if (!CallLoop(method))
        {
            state.SkipWithError("managed exception");
            return;
        }
    state.SetItemsProcessed(state.iterations() * kOps);
}

// Each engine loop against its counterpart, alternated; per operation.
void BM_EngineOverCounterparts(benchmark::State& state)
{
    // The two loops, the ratio's counter and each side's.
    const char* const pairs[3][5] = {
        {"EngineVector3", "NumericsVector3", "vector3_over_numerics", "vector3_ns", "numerics_vector3_ns"},
        {"EngineQuaternion", "NumericsQuaternion", "quaternion_over_numerics", "quaternion_ns", "numerics_quaternion_ns"},
        {"NormalCrossings", "RawCrossings", "normal_call_over_raw", "normal_call_ns", "raw_call_ns"}};
    MonoMethod* methods[3][2];
    for (int p = 0; p < 3; ++p)
        for (int side = 0; side < 2; ++side)
            if (!(methods[p][side] = FindLoop(state, pairs[p][side])))
                return;
    bool raised = false;
    AlternatedPairResult results[3];
    for (auto _ : state)
        for (int p = 0; p < 3; ++p)
            results[p] = RunAlternatedPair([&] { raised = !CallLoop(methods[p][0]) || raised; },
                                           [&] { raised = !CallLoop(methods[p][1]) || raised; },
                                           KorvaBenchCount(31, 1), KorvaBenchCount(20, 1));
    if (raised)
        state.SkipWithError("managed exception");
    for (int p = 0; p < 3; ++p)
        SetAlternatedPairCounters(state, pairs[p][2], pairs[p][3], pairs[p][4], results[p], kOps);
}

void BM_EngineVector3(benchmark::State& state)
{
    RunLoop(state, "EngineVector3");
}
void BM_NumericsVector3(benchmark::State& state)
{
    RunLoop(state, "NumericsVector3");
}
void BM_EngineQuaternion(benchmark::State& state)
{
    RunLoop(state, "EngineQuaternion");
}
void BM_NumericsQuaternion(benchmark::State& state)
{
    RunLoop(state, "NumericsQuaternion");
}
void BM_InternalCallNormal(benchmark::State& state)
{
    RunLoop(state, "NormalCrossings");
}
void BM_InternalCallRaw(benchmark::State& state)
{
    RunLoop(state, "RawCrossings");
}
} // namespace

BENCHMARK(BM_EngineVector3);
BENCHMARK(BM_NumericsVector3);
BENCHMARK(BM_EngineQuaternion);
BENCHMARK(BM_NumericsQuaternion);
BENCHMARK(BM_InternalCallNormal);
BENCHMARK(BM_InternalCallRaw);
BENCHMARK(BM_EngineOverCounterparts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
