/*
 * Embeds the Mono runtime, registers a native function as an internal call, then invokes a managed
 * method by name and checks its text and that the native function ran once.
 */
#include <gtest/gtest.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <string>

namespace
{
int s_NativeCalls = 0;

int NativeMultiply(int a, int b)
{
    ++s_NativeCalls;
    return a * b;
}
}

TEST(MonoHost, InternalCallAndInvokeByName)
{
    mono_config_parse(nullptr);
    MonoDomain* domain = mono_jit_init_version("Korva Root Domain", "v4.0.30319");
    ASSERT_NE(nullptr, domain);
    EXPECT_STREQ("Korva Root Domain", mono_domain_get_friendly_name(domain));

    // Registered before the invoke, since the managed side resolves the call by this full name
    // when it is needed.
    mono_add_internal_call("KorvaTestHost.HostProbe::NativeMultiply", (const void*)&NativeMultiply);

    MonoAssembly* assembly = mono_domain_assembly_open(domain, MONO_HOST_TEST_DLL);
    ASSERT_NE(nullptr, assembly);
    MonoImage* image = mono_assembly_get_image(assembly);
    MonoClass* klass = mono_class_from_name(image, "KorvaTestHost", "HostProbe");
    ASSERT_NE(nullptr, klass);
    MonoMethod* method = mono_class_get_method_from_name(klass, "Describe", 2);
    ASSERT_NE(nullptr, method);

    int a = 6, b = 7;
    // Value-type arguments are passed as pointers to their values, and the null object below means
    // a static method.
    void* args[2] = {&a, &b};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, result);
    char* text = mono_string_to_utf8((MonoString*)result);
    EXPECT_EQ(std::string("6 x 7 = 42 (10.50)"), text);
    // The converted text is a separate buffer that the caller must release.
    mono_free(text);
    EXPECT_EQ(1, s_NativeCalls);
}
