// An unhandled managed exception on the main thread ends the process, and
// the player preferences set before it (a pending purchase, say) are on disk
// when it has ended; on another thread nothing ends.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <thread>

#include "Classes/PlayerPrefs.h"
#include "Classes/UnhandledExceptionExit.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Tests/Shell/ShellTestSupport.h"

TEST(UnhandledExceptionExit, TheMainThreadSavesThePreferencesThenEnds)
{
    RecordMainThread();
    const std::string path = MakeTempFolder("korva-unhandled-") + "/Preferences/test.defaults";
    {
        std::unique_ptr<UserDefaults> store(new UserDefaults(path));
        PlayerPrefs::SetUserDefaultsForTests(store.get());
        ASSERT_TRUE(PlayerPrefs::SetString("pending purchase", "gems-500"));

        // Another thread only returns, and nothing is written for it.
        bool ended = true;
        std::thread other([&] { ended = EndProcessForUnhandledException(); });
        other.join();
        EXPECT_FALSE(ended);
        UserDefaults unsaved(path);
        UserDefaults::Value value;
        EXPECT_FALSE(unsaved.ValueForKey(PlayerPrefs::MapKey("pending purchase"), &value));

        // The end is abnormal (the crash reporter sees it); its line goes to
        // the console, so only the signal is matched here. In a process whose
        // earlier tests started the managed runtime, the runtime's own
        // SIGABRT handler writes a native crash report first (13 s); the
        // child takes the default action, as in a process without it.
        EXPECT_EXIT(
            {
                std::signal(SIGABRT, SIG_DFL);
                EndProcessForUnhandledException();
            },
            ::testing::KilledBySignal(SIGABRT), "");
        PlayerPrefs::SetUserDefaultsForTests(nullptr);
    }
    UserDefaults reloaded(path);
    UserDefaults::Value value;
    ASSERT_TRUE(reloaded.ValueForKey(PlayerPrefs::MapKey("pending purchase"), &value));
    EXPECT_EQ("gems-500", value.text);
}
