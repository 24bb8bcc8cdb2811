#include "Runtime/Mono/Shell/ManagedRuntime.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <sys/stat.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
void (*s_RuntimeRegisterInternalCalls)() = nullptr;
MonoDomain* s_Domain = nullptr;

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

void SetInternalCallRegistration(void (*registerInternalCalls)())
{
    s_RuntimeRegisterInternalCalls = registerInternalCalls;
}

bool InitializeManagedRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int,
                              const std::string&)
{
    if (s_Domain)
        return true;
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
    {
        if (!IsFolder(assemblyFolders[i]))
        {
            ConsolePrint("Mono assembly folder '%s' does not exist\n", assemblyFolders[i].c_str());
            return false;
        }
    }
    if (assemblyFolders.empty())
        return false;

    // The bridge starts the runtime (configuration, search path, root domain,
    // main-thread mark) and registers every internal call once it is up.
    // Mono's own class libraries follow the data folder's assemblies.
    std::vector<std::string> paths = assemblyFolders;
    if (!mono_assembly_getrootdir())
        mono_set_dirs(nullptr, nullptr); // the runtime's installed root
    const std::string root = mono_assembly_getrootdir();
    paths.push_back(root + "/mono/4.5");
    paths.push_back(root + "/mono/4.5/Facades");
    // The runtime's configuration maps its native helper libraries; number
    // formatting fails without it. A bundle that ships no "mono/config" of
    // its own uses the runtime's installed one.
    struct stat info;
    const bool bundleHasConfig = stat((configFolder + "/mono/config").c_str(), &info) == 0;
    const std::string config = bundleHasConfig ? configFolder : std::string(mono_get_config_dir());
    SetRegisterInternalCallsFunction(s_RuntimeRegisterInternalCalls);
    if (!InitializeScriptingRuntime(paths, config))
        return false;
    s_Domain = mono_get_root_domain();
    return s_Domain != nullptr;
}

bool IsManagedRuntimeReady()
{
    return s_Domain != nullptr;
}

MonoDomain* GetScriptingDomain()
{
    return s_Domain;
}

void CleanupManagedRuntime()
{
    // Once per process: the embedded runtime cannot start again after it.
    if (!s_Domain)
        return;
    CleanupScriptingRuntime();
    s_Domain = nullptr;
}

ScopedScriptingThreadAttach::ScopedScriptingThreadAttach()
{
    if (s_Domain && !CurrentThreadIsMainThread())
        m_Attached = AttachCurrentThreadToScripting(s_Domain);
}

ScopedScriptingThreadAttach::~ScopedScriptingThreadAttach()
{
    if (m_Attached)
        DetachCurrentThreadFromScripting();
}

MonoObject* ScriptingBoxInt32(int value)
{
    return mono_value_box(s_Domain, mono_get_int32_class(), &value);
}

MonoObject* ScriptingBoxSingle(float value)
{
    return mono_value_box(s_Domain, mono_get_single_class(), &value);
}

MonoArray* CreateScriptingObjectArray(int length)
{
    return CreateScriptingArray(mono_get_object_class(), length < 0 ? 0 : size_t(length));
}

void SetScriptingArrayElement(MonoArray* array, int index, MonoObject* value)
{
    SetScriptingArrayElementObject(array, size_t(index), value);
}

MonoArray* CreateScriptingNativePointerArray(const std::vector<void*>& values)
{
    MonoArray* array = CreateScriptingArray(mono_get_intptr_class(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        SetScriptingArrayElementPointer(array, i, values[i]);
    return array;
}
