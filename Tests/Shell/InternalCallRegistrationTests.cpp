// The registration list binds every internal call once: a second binding of
// the same name would silently replace the first.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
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

// The navigation classes' calls: 63 of the agent, 11 of the mesh, 16 of the
// link, 5 of the path, 10 of the obstacle and one of the link record.
TEST(InternalCallRegistration, NavigationRegistersItsCalls)
{
    s_Bindings.clear();
    s_Recording = true;
    RegisterInternalCalls();
    s_Recording = false;
    const std::pair<const char*, int> classes[] = {
        {"KorvaEngine.NavMeshAgent::", 63}, {"KorvaEngine.NavMesh::", 11},       {"KorvaEngine.OffMeshLink::", 16},
        {"KorvaEngine.NavMeshPath::", 5},   {"KorvaEngine.NavMeshObstacle::", 10}, {"KorvaEngine.OffMeshLinkData::", 1},
    };
    for (const auto& c : classes)
    {
        int count = 0;
        for (const auto& binding : s_Bindings)
            count += binding.first.compare(0, std::strlen(c.first), c.first) == 0 ? 1 : 0;
        EXPECT_EQ(c.second, count) << c.first;
    }
    EXPECT_EQ(1u, s_Bindings.count("KorvaEngine.NavMeshAgent::INTERNAL_CALL_SetDestination"));
    EXPECT_EQ(1u, s_Bindings.count("KorvaEngine.NavMeshPath::.ctor"));
}

// The networking classes' 114 calls, by class.
TEST(InternalCallRegistration, NetworkingRegistersItsCalls)
{
    s_Bindings.clear();
    s_Recording = true;
    RegisterInternalCalls();
    s_Recording = false;
    const std::pair<const char*, int> classes[] = {
        {"KorvaEngine.NetworkPlayer::", 9}, {"KorvaEngine.NetworkViewID::", 5}, {"KorvaEngine.Ping::", 5},
        {"KorvaEngine.NetworkView::", 12},  {"KorvaEngine.Network::", 58},      {"KorvaEngine.BitStream::", 11},
        {"KorvaEngine.MasterServer::", 13}, {"KorvaEngine.NetworkMessageInfo::", 1},
    };
    for (const auto& c : classes)
    {
        int count = 0;
        for (const auto& binding : s_Bindings)
            count += binding.first.compare(0, std::strlen(c.first), c.first) == 0 ? 1 : 0;
        EXPECT_EQ(c.second, count) << c.first;
    }
    EXPECT_EQ(1u, s_Bindings.count("KorvaEngine.Ping::.ctor"));
    EXPECT_EQ(1u, s_Bindings.count("KorvaEngine.Network::INTERNAL_CALL_Instantiate"));
}

// The animator's 107 calls and the clip lookup of its clip records.
TEST(InternalCallRegistration, AnimatorRegistersItsCalls)
{
    s_Bindings.clear();
    s_Recording = true;
    RegisterInternalCalls();
    s_Recording = false;
    const std::pair<const char*, int> classes[] = {{"KorvaEngine.Animator::", 107},
                                                   {"KorvaEngine.AnimationInfo::", 1}};
    for (const auto& c : classes)
    {
        int count = 0;
        for (const auto& binding : s_Bindings)
            count += binding.first.compare(0, std::strlen(c.first), c.first) == 0 ? 1 : 0;
        EXPECT_EQ(c.second, count) << c.first;
    }
}
