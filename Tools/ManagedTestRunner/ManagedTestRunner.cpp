// Runs the [Test] methods of one managed test assembly under the embedded
// runtime and exits non-zero when any fails.
//
//   ManagedTestRunner <test assembly> [name filter]

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <string>

#include "Classes/RtlShaping.h"
#include "Runtime/Mono/RuntimeLibrariesAtExit.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <test assembly> [name filter]\n", argv[0]);
        return 2;
    }
    mono_config_parse(nullptr);
    MonoDomain* domain = mono_jit_init_version("Korva Root Domain", "v4.0.30319");
    if (!domain)
    {
        std::fprintf(stderr, "managed runtime failed to start\n");
        return 2;
    }
    // The class library's network classes read their settings through the
    // domain's configuration file and fail without one; the file need not
    // exist (the machine's settings then apply).
    mono_domain_set_config(domain, (std::string(KORVA_MANAGED_DIR) + "/").c_str(), "ManagedTestRunner.config");
    // The engine's math calls touch no engine state, so the value types'
    // native halves are the real ones here too.
    RegisterMathInternalCalls();
    // So is the game scripts' right-to-left shaping.
    RegisterRtlShaperInternalCalls();
    const std::string frameworkPath = std::string(KORVA_MANAGED_DIR) + "/KorvaTest.dll";
    MonoAssembly* framework = mono_domain_assembly_open(domain, frameworkPath.c_str());
    if (!framework)
    {
        std::fprintf(stderr, "cannot open %s\n", frameworkPath.c_str());
        return 2;
    }
    MonoClass* runner = mono_class_from_name(mono_assembly_get_image(framework), "KorvaTest", "Runner");
    MonoMethod* run = runner ? mono_class_get_method_from_name(runner, "Run", 2) : nullptr;
    if (!run)
    {
        std::fprintf(stderr, "KorvaTest.Runner.Run not found\n");
        return 2;
    }
    void* args[2] = {mono_string_new(domain, argv[1]), mono_string_new(domain, argc > 2 ? argv[2] : "")};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(run, nullptr, args, &exception);
    if (exception)
    {
        // Only the class name: formatting an exception that escaped into the
        // host can abort the embedded runtime (the runner reports its own
        // failures in managed code before they get here).
        MonoClass* type = mono_object_get_class(exception);
        std::fprintf(stderr, "test run failed: %s.%s\n", mono_class_get_namespace(type), mono_class_get_name(type));
        return 2;
    }
    std::fflush(stdout);
    int failures = *(int*)mono_object_unbox(result);
    KeepRuntimeLibrariesForLeakCheck();
    mono_jit_cleanup(domain);
    return failures == 0 ? 0 : 1;
}
