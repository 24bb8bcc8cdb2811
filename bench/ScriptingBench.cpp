// 1,000 calls of a parameterless managed instance method (Base.Increment of
// the test scripts) per iteration:
//   - through ScriptingInvocationNoArgs as the player makes them (fast calls
//     off: the runtime's invoke);
//   - through the same invocation with the fast-call thunk switched on;
//   - a bare loop of the runtime's unmanaged thunk: the floor.

#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
const int kCalls = 1000;

struct Fixture
{
    MonoClass* base = nullptr;
    MonoObject* instance = nullptr;
    ScriptingGCHandle handle = 0;
    ScriptingMethodFactory_Mono factory;

    Fixture()
    {
        if (!InitializeScriptingRuntime({KORVA_MANAGED_DIR, "/usr/lib/mono/4.5", "/usr/lib/mono/4.5/Facades"}, "/etc"))
        {
            std::fprintf(stderr, "managed runtime failed to start\n");
            std::exit(1);
        }
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), SCRIPTING_TEST_SCRIPTS_DLL);
        base = assembly ? mono_class_from_name(mono_assembly_get_image(assembly), "KorvaTests", "Base") : nullptr;
        if (!base)
        {
            std::fprintf(stderr, "cannot load %s\n", SCRIPTING_TEST_SCRIPTS_DLL);
            std::exit(1);
        }
        instance = mono_object_new(mono_domain_get(), base);
        mono_runtime_object_init(instance);
        handle = ScriptingGCHandleNew(instance); // keeps it in place
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void InvocationPath(benchmark::State& state, bool fastCalls)
{
    Fixture& f = Get();
    SetScriptingFastCallsEnabled(fastCalls);
    ScriptingMethodHandle* method = f.factory.FindMethod(f.base, "Increment", 0);
    SetScriptingFastCallsEnabled(false);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            ScriptingInvocationNoArgs invocation(method);
            invocation.object = f.instance;
            ScriptingExceptionPtr exception = nullptr;
            benchmark::DoNotOptimize(invocation.Invoke(&exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    f.factory.ReleaseHandle(method);
}

void BM_InvocationRuntimeInvoke(benchmark::State& state)
{
    InvocationPath(state, false);
}
BENCHMARK(BM_InvocationRuntimeInvoke);

void BM_InvocationFastCallThunk(benchmark::State& state)
{
    InvocationPath(state, true);
}
BENCHMARK(BM_InvocationFastCallThunk);

void BM_BareUnmanagedThunkLoop(benchmark::State& state)
{
    Fixture& f = Get();
    MonoMethod* method = mono_class_get_method_from_name(f.base, "Increment", 0);
    typedef int (*Thunk)(MonoObject*, MonoException**);
    Thunk thunk = (Thunk)mono_method_get_unmanaged_thunk(method);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            MonoException* exception = nullptr;
            benchmark::DoNotOptimize(thunk(f.instance, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BareUnmanagedThunkLoop);
} // namespace

BENCHMARK_MAIN();
