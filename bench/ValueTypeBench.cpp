// Per iteration, one managed call that runs kOps iterations of:
//   - cross, add, scale, subtract, normalise and dot on the engine's Vector3,
//     and the same on System.Numerics.Vector3;
//   - a quaternion product and a vector rotation on the engine's Quaternion,
//     and the same on System.Numerics.Quaternion;
//   - one crossing into a trivial native function registered as an ordinary
//     internal call, and the same function registered raw.
// Items processed are the inner operations, so the rates compare directly.

#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>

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

void RunLoop(benchmark::State& state, const char* name)
{
    MonoMethod* method = mono_class_get_method_from_name(GetRuntime().loops, name, 1);
    if (!method)
    {
        state.SkipWithError(name);
        return;
    }
    int ops = kOps;
    void* args[1] = {&ops};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
        benchmark::DoNotOptimize(result);
        if (exception)
        {
            state.SkipWithError("managed exception");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kOps);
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
BENCHMARK_MAIN();
