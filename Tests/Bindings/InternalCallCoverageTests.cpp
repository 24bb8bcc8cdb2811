#include <gtest/gtest.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/tokentype.h>

#include <string>
#include <vector>

#include "Classes/RegisterMonoModules.h"

// The runtime reports an unregistered internal call only when a script first
// calls it; this walks every method the engine assembly declares as one and
// asks the runtime for its native function after the player's registration.
TEST(InternalCallCoverage, EveryInternalCallOfTheEngineAssemblyIsRegistered)
{
    mono_config_parse(nullptr);
    MonoDomain* domain = mono_jit_init_version("Korva Root Domain", "v4.0.30319");
    ASSERT_NE(nullptr, domain);
    RegisterInternalCalls();

    MonoAssembly* assembly = mono_domain_assembly_open(domain, KORVA_ENGINE_DLL);
    ASSERT_NE(nullptr, assembly) << KORVA_ENGINE_DLL;
    MonoImage* image = mono_assembly_get_image(assembly);
    const int methods = mono_image_get_table_rows(image, MONO_TABLE_METHOD);
    ASSERT_GT(methods, 0);

    int internalCalls = 0;
    std::vector<std::string> missing;
    for (int row = 1; row <= methods; ++row)
    {
        MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | row, nullptr);
        ASSERT_NE(nullptr, method);
        uint32_t implementationFlags = 0;
        mono_method_get_flags(method, &implementationFlags);
        if (!(implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL))
            continue;
        ++internalCalls;
        if (!mono_lookup_internal_call(method))
        {
            MonoClass* klass = mono_method_get_class(method);
            missing.push_back(std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) +
                              "::" + mono_method_get_name(method));
        }
    }
    EXPECT_GT(internalCalls, 50);
    std::string list;
    for (const std::string& name : missing)
        list += "\n  " + name;
    EXPECT_TRUE(missing.empty()) << missing.size() << " internal calls have no native function:" << list;
}
