// The managed runtime of the script targets: Mono started on the build's
// managed folder with the game's assemblies and the harness assembly open,
// each harness's Run method looked up once.
#include "Tests/Fuzz/ManagedFuzz.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
MonoDomain* g_ManagedFuzzDomain = nullptr;
MonoImage* g_ManagedFuzzHarnesses = nullptr;

MonoImage* OpenManagedFuzzAssembly(const char* name)
{
    const std::string path = std::string(KORVA_MANAGED_DIR) + "/" + name;
    MonoAssembly* assembly = mono_domain_assembly_open(g_ManagedFuzzDomain, path.c_str());
    if (!assembly)
    {
        std::fprintf(stderr, "fuzz: cannot open %s\n", path.c_str());
        std::exit(2);
    }
    return mono_assembly_get_image(assembly);
}

void StartManagedFuzzRuntime()
{
    if (g_ManagedFuzzHarnesses)
        return;
    // Native faults inside the runtime reach the driver's handlers, which
    // record the input; managed null references stay the runtime's.
    mono_set_signal_chaining(1);
    mono_config_parse(nullptr);
    g_ManagedFuzzDomain = mono_jit_init_version("Korva Fuzz Domain", "v4.0.30319");
    if (!g_ManagedFuzzDomain)
    {
        std::fprintf(stderr, "fuzz: the managed runtime failed to start\n");
        std::exit(2);
    }
    OpenManagedFuzzAssembly("KorvaEngine.dll");
    OpenManagedFuzzAssembly("Assembly-CSharp-firstpass.dll");
    OpenManagedFuzzAssembly("Assembly-CSharp.dll");
    g_ManagedFuzzHarnesses = OpenManagedFuzzAssembly("ManagedFuzzHarness.dll");
}

MonoMethod* ManagedFuzzRunMethod(const char* harnessClass)
{
    static std::map<std::string, MonoMethod*> methods;
    MonoMethod*& method = methods[harnessClass];
    if (method)
        return method;
    MonoClass* harness = mono_class_from_name(g_ManagedFuzzHarnesses, "", harnessClass);
    method = harness ? mono_class_get_method_from_name(harness, "Run", 1) : nullptr;
    if (!method)
    {
        std::fprintf(stderr, "fuzz: %s.Run not found\n", harnessClass);
        std::exit(2);
    }
    return method;
}
} // namespace

int RunManagedFuzzHarness(const char* harnessClass, const uint8_t* data, size_t size)
{
    StartManagedFuzzRuntime();
    MonoMethod* run = ManagedFuzzRunMethod(harnessClass);
    MonoArray* input = mono_array_new(g_ManagedFuzzDomain, mono_get_byte_class(), size);
    for (size_t i = 0; i < size; ++i)
        mono_array_set(input, uint8_t, i, data[i]);
    void* args[1] = {input};
    MonoObject* exception = nullptr;
    MonoObject* finding = mono_runtime_invoke(run, nullptr, args, &exception);
    if (exception || finding)
    {
        char* utf8 = finding ? mono_string_to_utf8(reinterpret_cast<MonoString*>(finding)) : nullptr;
        std::fprintf(stderr, "fuzz: %s found a fault on a %zu-byte input: %s\n", harnessClass, size,
                     utf8 ? utf8 : "the harness raised");
        mono_free(utf8);
        std::abort();
    }
    return 0;
}
