// The UI toolkit's text layout (UITextLayout, the algorithms behind every
// label) on a 10,000-character text: line breaking to a 300-pixel line and
// centred glyph quad emission, with the bytes one warm pass allocates as a
// counter.

#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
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
        domain = mono_jit_init_version("Korva text layout bench", "v4.0.30319");
        const std::string path = std::string(KORVA_MANAGED_DIR) + "/TextLayoutBenchScripts.dll";
        MonoAssembly* assembly = mono_domain_assembly_open(domain, path.c_str());
        if (!assembly)
            Fail("cannot open " + path);
        calls = mono_class_from_name(mono_assembly_get_image(assembly), "", "TextLayoutBenchCalls");
        if (!calls)
            Fail("TextLayoutBenchCalls not found");
        int characters = 10000;
        void* args[1] = {&characters};
        Invoke("Prepare", args, 1);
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

void Run(benchmark::State& state, const char* pass)
{
    Runtime& runtime = TheRuntime();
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
