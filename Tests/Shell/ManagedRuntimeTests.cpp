#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Shell/ManagedRuntime.h"
#include "Tests/Shell/ShellTestSupport.h"

// Loading threads enter the managed runtime for the scope of their reads;
// the main thread belongs to the runtime and is never attached this way.
TEST(ScopedScriptingThreadAttach, AttachesOtherThreadsForItsScopeAndNeverTheMainThread)
{
    ASSERT_NE(nullptr, ShellTestAssembly());
    {
        ScopedScriptingThreadAttach onMain;
        EXPECT_FALSE(onMain.IsAttached());
        EXPECT_TRUE(IsCurrentThreadAttachedToScripting());
    }
    EXPECT_TRUE(IsCurrentThreadAttachedToScripting());

    bool before = true, inside = false, attached = false, after = true;
    std::thread loader(
        [&]
        {
            before = IsCurrentThreadAttachedToScripting();
            {
                ScopedScriptingThreadAttach scope;
                attached = scope.IsAttached();
                inside = IsCurrentThreadAttachedToScripting();
            }
            after = IsCurrentThreadAttachedToScripting();
        });
    loader.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(after);
}
