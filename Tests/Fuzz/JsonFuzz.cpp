// The scripts' JSON readers (the plain reader, the node reader's text and
// binary forms, the game's reader), driven through the embedded managed
// runtime: the first byte picks the reader, the rest is its input. A reader
// must either read the input or refuse it with its own error; any other
// managed exception (an index out of range, a null reference, a stack run
// out by nesting), or a value read that cannot be written again, aborts.
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
MonoDomain* g_JsonFuzzDomain = nullptr;
MonoMethod* g_JsonFuzzRun = nullptr;

MonoImage* OpenJsonFuzzAssembly(const char* name)
{
    const std::string path = std::string(KORVA_MANAGED_DIR) + "/" + name;
    MonoAssembly* assembly = mono_domain_assembly_open(g_JsonFuzzDomain, path.c_str());
    if (!assembly)
    {
        std::fprintf(stderr, "fuzz: cannot open %s\n", path.c_str());
        std::exit(2);
    }
    return mono_assembly_get_image(assembly);
}

void StartJsonFuzzRuntime()
{
    if (g_JsonFuzzRun)
        return;
    // Native faults inside the runtime reach the driver's handlers, which
    // record the input; managed null references stay the runtime's.
    mono_set_signal_chaining(1);
    mono_config_parse(nullptr);
    g_JsonFuzzDomain = mono_jit_init_version("Korva Fuzz Domain", "v4.0.30319");
    if (!g_JsonFuzzDomain)
    {
        std::fprintf(stderr, "fuzz: the managed runtime failed to start\n");
        std::exit(2);
    }
    OpenJsonFuzzAssembly("Assembly-CSharp-firstpass.dll");
    OpenJsonFuzzAssembly("Assembly-CSharp.dll");
    MonoClass* harness = mono_class_from_name(OpenJsonFuzzAssembly("JsonFuzzHarness.dll"), "", "JsonFuzzHarness");
    g_JsonFuzzRun = harness ? mono_class_get_method_from_name(harness, "Run", 1) : nullptr;
    if (!g_JsonFuzzRun)
    {
        std::fprintf(stderr, "fuzz: JsonFuzzHarness.Run not found\n");
        std::exit(2);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartJsonFuzzRuntime();
    MonoArray* input = mono_array_new(g_JsonFuzzDomain, mono_get_byte_class(), size);
    for (size_t i = 0; i < size; ++i)
        mono_array_set(input, uint8_t, i, data[i]);
    void* args[1] = {input};
    MonoObject* exception = nullptr;
    MonoObject* finding = mono_runtime_invoke(g_JsonFuzzRun, nullptr, args, &exception);
    if (exception || finding)
    {
        char* utf8 = finding ? mono_string_to_utf8(reinterpret_cast<MonoString*>(finding)) : nullptr;
        std::fprintf(stderr, "fuzz: a JSON reader failed on a %zu-byte input (reader %d): %s\n", size,
                     size ? data[0] % 4 : -1, utf8 ? utf8 : "the harness raised");
        mono_free(utf8);
        std::abort();
    }
    return 0;
}
