// The registration list binds every internal call once: a second binding of
// the same name would silently replace the first.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <string>

#include "Classes/RegisterMonoModules.h"

namespace
{
bool s_Recording = false;
std::map<std::string, int> s_Bindings;
} // namespace

// Every binding of the test program passes through here (the executable's
// definition comes before the runtime library's); outside a recording it is
// handed on to the runtime.
extern "C" void mono_add_internal_call(const char* name, const void* method)
{
    if (s_Recording)
    {
        ++s_Bindings[name];
        return;
    }
    using Function = void (*)(const char*, const void*);
    static Function next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "mono_add_internal_call"));
    if (next)
        next(name, method);
}

// The pure math kernels are bound raw; they count the same.
extern "C" void mono_dangerous_add_raw_internal_call(const char* name, const void* method)
{
    if (s_Recording)
    {
        ++s_Bindings[name];
        return;
    }
    using Function = void (*)(const char*, const void*);
    static Function next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "mono_dangerous_add_raw_internal_call"));
    if (next)
        next(name, method);
}

TEST(InternalCallRegistration, EveryInternalCallIsBoundOnce)
{
    s_Bindings.clear();
    s_Recording = true;
    RegisterInternalCalls();
    s_Recording = false;
    ASSERT_FALSE(s_Bindings.empty());
    // One of the list's own and one of the scripting bridge's.
    EXPECT_EQ(1u, s_Bindings.count("KorvaEngine.GUIUtility::get_systemCopyBuffer"));
    EXPECT_EQ(1u, s_Bindings.count("KorvaEngine.Object::Destroy"));
    EXPECT_EQ(1u, s_Bindings.count("KorvaEngine.Vector3::INTERNAL_CALL_Slerp"));
    for (const auto& binding : s_Bindings)
        EXPECT_EQ(1, binding.second) << binding.first;
}
