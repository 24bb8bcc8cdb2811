#pragma once

// The embedded managed runtime for benchmarks that time static methods of
// one class in one script assembly: the runtime starts once, on first use,
// and a managed exception or a missing method ends the run with a message.

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ManagedCallsBench
{
[[noreturn]] inline void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

struct Host
{
    MonoDomain* domain = nullptr;
    MonoClass* calls = nullptr;

    // Starts the runtime as the domain and opens the assembly (a path) to
    // find the class (in the global namespace) whose static methods are run.
    Host(const char* domainName, const std::string& assemblyPath, const char* className)
    {
        mono_config_parse(nullptr);
        domain = mono_jit_init_version(domainName, "v4.0.30319");
        MonoAssembly* assembly = mono_domain_assembly_open(domain, assemblyPath.c_str());
        if (!assembly)
            Fail("cannot open " + assemblyPath);
        calls = mono_class_from_name(mono_assembly_get_image(assembly), "", className);
        if (!calls)
            Fail(std::string(className) + " not found");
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
} // namespace ManagedCallsBench
