#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Utilities/StartupShutdownTable.h"

namespace
{
// Runs the process's own start-up table the way engine start-up does and
// reports every missing piece of state; exits 0 when all was there.
void RunProcessStartupAndShutdown()
{
    std::string problems;
    RecordMainThread();
    AttachMainThreadMemory();
    if (GetRegisteredPoolCount() != -1)
        problems += "pool registry exists before start-up; ";

    RunStartupFunctions();
    if (GetRegisteredPoolCount() != 0)
        problems += "start-up did not make an empty pool registry; ";
    // An object is only entered in the table when start-up made the table.
    RecordAllClassEntries();
    InitializeClassRegistry();
    Object* object = CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault);
    if (!object)
        problems += "no game object could be made; ";
    else if (GetObjectTableSize() != 1 || FindObjectUnlocked(object->GetInstanceID()) != object)
        problems += "start-up did not make the object table; ";
    if (object)
        DeleteObject(object);

    RunShutdownFunctions();
    if (GetRegisteredPoolCount() != -1)
        problems += "shutdown did not free the pool registry; ";
    DetachMainThreadMemory();

    std::fputs(problems.c_str(), stderr);
    std::exit(problems.empty() ? 0 : 1);
}
} // namespace

// The process table is global: the check runs in a fresh child process so
// no other test's state is seen or disturbed.
TEST(EngineStartupTable, MakesThePoolRegistryAndObjectModelAndShutdownFreesThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunProcessStartupAndShutdown(), testing::ExitedWithCode(0), "^$");
}
