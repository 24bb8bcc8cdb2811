// The game scripts' JSON reader (JsonText.Parse) against the runtime's own
// System.Json reader on the same 64 KB and 1 MB answers, in the same runtime;
// and one compile and draw of a 5 KB markup text on a back end that draws
// nothing, with the bytes one warm compile and draw allocates as a counter.

#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

struct Runtime
{
    MonoDomain* domain = nullptr;
    MonoClass* calls = nullptr;

    Runtime()
    {
        mono_config_parse(nullptr);
        domain = mono_jit_init_version("Korva JSON bench", "v4.0.30319");
        const std::string path = std::string(KORVA_MANAGED_DIR) + "/JsonBenchScripts.dll";
        MonoAssembly* assembly = mono_domain_assembly_open(domain, path.c_str());
        if (!assembly)
            Fail("cannot open " + path);
        calls = mono_class_from_name(mono_assembly_get_image(assembly), "", "JsonBenchCalls");
        if (!calls)
            Fail("JsonBenchCalls not found");
    }

    MonoObject* Invoke(const char* name, void** args, int count)
    {
        MonoMethod* method = mono_class_get_method_from_name(calls, name, count);
        if (!method)
            Fail(std::string("no method ") + name);
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
        if (exception)
        {
            MonoString* text = mono_object_to_string(exception, nullptr);
            char* utf8 = mono_string_to_utf8(text);
            Fail(std::string(name) + " failed: " + utf8);
        }
        return result;
    }
};

Runtime& TheRuntime()
{
    static Runtime runtime;
    return runtime;
}

void Parse(benchmark::State& state, const char* parser)
{
    Runtime& runtime = TheRuntime();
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

void BM_MarkupCompileAndDraw5KB(benchmark::State& state)
{
    Runtime& runtime = TheRuntime();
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
