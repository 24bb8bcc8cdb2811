#include <gtest/gtest.h>

#include <mono/jit/jit.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/UserAuthorization/UserAuthorizationManager.h"
#include "Runtime/Core/Utilities/VersionNumber.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Runtime/Player/Utilities/ScreenShot.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
std::vector<std::pair<std::string, int>> s_Entries;

void Observe(const char* text, int, const char*, int, int mode, int, int)
{
    s_Entries.push_back({text ? text : "", mode});
}

struct EntryRecorder
{
    EntryRecorder()
    {
        s_Entries.clear();
        SetLogEntryObserver(&Observe);
    }
    ~EntryRecorder() { SetLogEntryObserver(nullptr); }
};

// A global manager installed at its index while alive, for the worlds that
// have none.
template <class T> struct ScopedManager
{
    explicit ScopedManager(int index) : index(index)
    {
        if (GetGameManagerOrNull(index))
            return;
        manager = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        manager->Reset();
        SetGameManagerAtIndex(index, manager);
    }
    ~ScopedManager()
    {
        if (!manager)
            return;
        SetGameManagerAtIndex(index, nullptr);
        DeleteObject(manager);
    }
    T* Get() { return static_cast<T*>(GetGameManagerOrNull(index)); }
    int index;
    T* manager = nullptr;
};

// Removes the scripts' handler even when an expectation fails.
struct HandlerScope
{
    explicit HandlerScope(const char* registrar) { CallStatic("ApplicationProbes", registrar); }
    ~HandlerScope() { CallStatic("ApplicationProbes", "Unregister"); }
};
} // namespace

// Every entry made on the main thread reaches the scripts' handler with its
// classification; after the handler is removed nothing more arrives.
TEST(ApplicationBindings, TheLogCallbackReceivesEntriesUntilItIsRemoved)
{
    LogCapture console;
    {
        HandlerScope handler("RegisterRecorder");
        ErrorString("first");
        LogString("second");
        KORVA_LOG_AT("third", kLogModeWarning, 0);
        // Entries of another thread are not delivered while the handler is not
        // the threaded one.
        std::thread([] { LogString("elsewhere"); }).join();
        EXPECT_EQ("0:first|3:second|2:third|", CallStaticString("ApplicationProbes", "Received"));
    }
    LogString("after removal");
    EXPECT_EQ("0:first|3:second|2:third|", CallStaticString("ApplicationProbes", "Received"));
    EXPECT_NE(std::string::npos, console.Text().find("after removal"));
}

// A threaded handler gets the entries of threads the engine never attached:
// a script's own thread and a native thread, each attached for the call. The
// runtime's thread stays usable after its lines (it logs three in a row).
TEST(ApplicationBindings, AThreadedLogCallbackReceivesEntriesOfUnattachedThreads)
{
    LogCapture console;
    HandlerScope handler("RegisterThreadedRecorder");
    CallStatic("ApplicationProbes", "LogOnOwnThread");
    std::thread(
        []
        {
            EXPECT_FALSE(IsCurrentThreadAttachedToScripting());
            LogString("native thread");
            EXPECT_FALSE(IsCurrentThreadAttachedToScripting());
        })
        .join();
    EXPECT_EQ("3:own thread 1|3:own thread 2|3:own thread 3|3:native thread|",
              CallStaticString("ApplicationProbes", "Received"));
    EXPECT_EQ(std::string::npos, console.Text().find("Thread is not attached")) << console.Text();
}

// Native threads holding every slot of the thread table until Release.
class SlotHolders
{
public:
    SlotHolders()
    {
        for (int i = 0; i < kScriptingThreadSlots; ++i)
            m_Threads.emplace_back(
                [this]
                {
                    const bool attached = AttachCurrentThreadToScripting(mono_get_root_domain()) != 0;
                    std::unique_lock<std::mutex> guard(m_Lock);
                    m_Holding += attached ? 1 : 0;
                    m_Changed.notify_all();
                    m_Changed.wait(guard, [this] { return m_Release; });
                    guard.unlock();
                    if (attached)
                        DetachCurrentThreadFromScripting();
                });
        std::unique_lock<std::mutex> guard(m_Lock);
        m_Changed.wait(guard, [this] { return m_Holding == kScriptingThreadSlots; });
    }
    ~SlotHolders() { Release(); }

    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Release = true;
        }
        m_Changed.notify_all();
        for (std::thread& holder : m_Threads)
            if (holder.joinable())
                holder.join();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Holding = 0;
    bool m_Release = false;
    std::vector<std::thread> m_Threads;
};

// With every thread slot held by other threads, an entry of one more thread
// does not reach the handler, and the console says why.
TEST(ApplicationBindings, AThreadThatCannotBeAttachedIsReportedOnTheConsole)
{
    SlotHolders holders;
    std::string consoleText;
    {
        LogCapture console;
        HandlerScope handler("RegisterThreadedRecorder");
        std::thread([] { LogString("fifth thread"); }).join();
        holders.Release();
        consoleText = console.Text();
    }
    EXPECT_EQ("", CallStaticString("ApplicationProbes", "Received"));
    EXPECT_NE(std::string::npos, consoleText.find("Thread is not attached to scripting runtime")) << consoleText;
    EXPECT_NE(std::string::npos, consoleText.find("fifth thread")) << consoleText;
}

// A script's own threads need no slot of the thread table for their lines:
// with every slot held by native threads, eight of them logging at once all
// reach the handler.
TEST(ApplicationBindings, ScriptThreadsLoggingAtOnceReachTheHandlerWithEverySlotTaken)
{
    SlotHolders holders;
    std::string consoleText, counted;
    {
        LogCapture console;
        HandlerScope handler("RegisterThreadedCounter");
        CallStatic("ApplicationProbes", "LogOnEightThreadsAtOnce");
        counted = CallStaticString("ApplicationProbes", "Counted");
        consoleText = console.Text();
    }
    holders.Release();
    EXPECT_EQ("400", counted);
    EXPECT_EQ(std::string::npos, consoleText.find("Thread is not attached")) << consoleText;
}

// A handler that throws or logs itself does not disturb the entry: its own
// exception and log are dropped, and the entry still reaches the console.
TEST(ApplicationBindings, AHandlerThatThrowsOrLogsIsContained)
{
    for (const char* registrar : {"RegisterThrower", "RegisterReLogger"})
    {
        std::string consoleText;
        std::vector<std::pair<std::string, int>> entries;
        {
            LogCapture console;
            EntryRecorder recorder;
            {
                HandlerScope handler(registrar);
                LogString("outer entry");
            }
            consoleText = console.Text();
            entries = s_Entries;
        }
        const std::string received = CallStaticString("ApplicationProbes", "Received");
        EXPECT_NE(std::string::npos, received.find("outer entry")) << registrar << ": " << received;
        ASSERT_EQ(1u, entries.size()) << registrar;
        EXPECT_EQ(0u, entries[0].first.find("outer entry"));
        EXPECT_NE(std::string::npos, consoleText.find("outer entry"));
        EXPECT_EQ(std::string::npos, consoleText.find("inside the handler"));
        EXPECT_EQ(std::string::npos, consoleText.find("from the handler"));
    }
}

TEST(ApplicationBindings, FixedAnswersOfThisPlayer)
{
    const std::string playing = IsPlayMode() ? "True" : "False";
    EXPECT_EQ("8|False|False|True|4.3.1f1|False|[]|0|0|0|1|False|False|" + playing,
              CallStaticString("ApplicationProbes", "FixedAnswers"));
    EXPECT_EQ(int(VersionStringToNumber("4.3.1f1")), UnboxInt(CallStatic("ApplicationProbes", "NumericVersion")));
    EXPECT_NE(0, UnboxInt(CallStatic("ApplicationProbes", "NumericVersion")));
}

TEST(ApplicationBindings, FoldersAreTheDataFolderAndTheShellFolders)
{
    const std::string data = GetDataFolder();
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data + "|" + data + "/Raw|" + GetPersistentDataFolder() + "|" + GetTemporaryCacheFolder(),
              CallStaticString("ApplicationProbes", "Folders"));
}

TEST(ApplicationBindings, RunInBackgroundAndTheTargetFrameRateAreStored)
{
    ScopedManager<PlayerSettings> settings(kPlayerSettings);
    const bool before = GetRunInBackground();
    EXPECT_EQ(std::string(before ? "False" : "True") + "|30", CallStaticString("ApplicationProbes", "Settings"));
    EXPECT_EQ(before, GetRunInBackground()) << "the probe puts the setting back";
}

// A level that is not in the build gives null and the resolution's error;
// nothing is queued.
TEST(ApplicationBindings, LoadingALevelOutsideTheBuildAnswersNull)
{
    LogCapture console;
    EXPECT_EQ("True|True|False|False", CallStaticString("ApplicationProbes", "LoadMissingLevels"));
    EXPECT_NE(std::string::npos, console.Text().find("Level 'NoSuchLevel' (-1) couldn't be loaded"));
    EXPECT_NE(std::string::npos, console.Text().find("Level '' (9999) couldn't be loaded"));
}

TEST(ApplicationBindings, QuitSetsAndCancelQuitClearsTheQuitRequest)
{
    ScopedManager<InputManager> manager(kInputManager);
    InputManager* input = manager.Get();
    ASSERT_NE(nullptr, input);
    CallStatic("ApplicationProbes", "Quit");
    EXPECT_TRUE(input->GetQuitRequested());
    CallStatic("ApplicationProbes", "CancelQuit");
    EXPECT_FALSE(input->GetQuitRequested());
}

// Evaluated script text is only logged, ended with ";".
TEST(ApplicationBindings, ExternalEvaluationIsLoggedWithItsSemicolon)
{
    EntryRecorder recorder;
    for (const char* script : {"f(1)", "g();"})
    {
        ScriptingArgumentList arguments;
        arguments.AddString(script);
        CallStatic("ApplicationProbes", "Eval", &arguments);
    }
    ASSERT_EQ(2u, s_Entries.size());
    EXPECT_EQ("External Call: f(1);\n", s_Entries[0].first);
    EXPECT_EQ("External Call: g();\n", s_Entries[1].first);
    EXPECT_EQ(kLogModeLog, s_Entries[1].second);
}

// Each argument becomes a script literal of the page's language; the call is
// only logged on this player.
TEST(ApplicationBindings, ExternalCallsBuildTheInvocationFromScriptLiterals)
{
    EntryRecorder recorder;
    CallStatic("ApplicationProbes", "CallExternal");
    ASSERT_EQ(3u, s_Entries.size());
    EXPECT_EQ("External Call: f(1, \"ab\", 2.5);\n", s_Entries[0].first);
    EXPECT_EQ("External Call: g(null, \"q\\\"b\\\\s\\nl\\rcz\", \"x\", \"\\\"\", [1, 2], [\"in\", null], \"True\", -3, "
              "1.25, 4000000000, \"7\");\n",
              s_Entries[1].first);
    EXPECT_EQ("External Call: h();\n", s_Entries[2].first);
    EXPECT_EQ(kLogModeLog, s_Entries[0].second);
}

TEST(ApplicationBindings, TheWebPageTextsComeFromThePlayerSettings)
{
    ScopedManager<PlayerSettings> settings(kPlayerSettings);
    ASSERT_NE(nullptr, settings.Get());
    settings.Get()->srcValue = "game.data";
    settings.Get()->absoluteURL = "https://example.invalid/page.html";
    EXPECT_EQ("game.data|https://example.invalid/page.html|https://example.invalid/page.html",
              CallStaticString("ApplicationProbes", "WebPage"));
    settings.Get()->srcValue = "";
    settings.Get()->absoluteURL = "";
}

// A plain file name is recorded in the documents folder with the size factor
// clamped; any name that could leave the folder records nothing.
TEST(ApplicationBindings, AScreenshotIsRecordedOnlyUnderAPlainFileName)
{
    struct Case
    {
        const char* name;
        int superSize;
        bool recorded;
        int expectedSize;
    };
    const Case cases[] = {
        {"shot.png", 40, true, 16}, {"shot.png", -2, true, 0}, {"shot.png", 3, true, 3},
        {"../up.png", 0, false, 0}, {"a/b.png", 0, false, 0},  {"..", 0, false, 0},
        {".", 0, false, 0},         {"", 0, false, 0},         {"a\\b.png", 0, false, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture console;
        ScriptingArgumentList arguments;
        arguments.AddString(c.name);
        arguments.AddInt(c.superSize);
        CallStatic("ApplicationProbes", "Capture", &arguments);
        EXPECT_EQ(c.recorded, IsScreenShotPending()) << c.name;
        if (c.recorded)
        {
            EXPECT_EQ(GetApplicationDocumentsFolder() + "/" + c.name, GetPendingScreenShotPath());
            EXPECT_EQ(c.expectedSize, GetPendingScreenShotSuperSize()) << c.superSize;
        }
        else
            EXPECT_NE(std::string::npos, console.Text().find("is not a plain file name")) << c.name;
        // Taking the shot consumes the request (no back buffer here).
        CaptureScreenShot();
        WaitForScreenShotStore();
        ASSERT_FALSE(IsScreenShotPending());
    }
    ScriptingArgumentList arguments;
    arguments.AddString("native.png");
    CallStatic("ApplicationProbes", "CaptureAtNativeSize", &arguments);
    EXPECT_EQ(0, GetPendingScreenShotSuperSize());
    EXPECT_EQ(GetApplicationDocumentsFolder() + "/native.png", GetPendingScreenShotPath());
    LogCapture quiet;
    CaptureScreenShot();
    WaitForScreenShotStore();
}

namespace
{
bool RequestAuthorization(int mode)
{
    ScriptingArgumentList arguments;
    arguments.AddInt(mode);
    return UnboxBool(CallStatic("ApplicationProbes", "RequestAuthorization", &arguments));
}

bool HasAuthorization(int mode)
{
    ScriptingArgumentList arguments;
    arguments.AddInt(mode);
    return UnboxBool(CallStatic("ApplicationProbes", "HasAuthorization", &arguments));
}
} // namespace

// Both devices start granted, so asking for them finishes at once. A request
// for more stays pending until the reply, which grants the bits only when it
// is positive; a second request meanwhile is refused and finished.
TEST(ApplicationBindings, UserAuthorizationRequestsFinishWithTheReply)
{
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    EXPECT_TRUE(HasAuthorization(3));
    EXPECT_TRUE(RequestAuthorization(1));
    EXPECT_EQ(0, manager.GetRequestedMode());

    EXPECT_FALSE(RequestAuthorization(8));
    EXPECT_EQ(8, manager.GetRequestedMode());
    EXPECT_FALSE(CallStaticBool("ApplicationProbes", "AuthorizationDone"));
    {
        EntryRecorder recorder;
        ScriptingArgumentList arguments;
        arguments.AddInt(16);
        EXPECT_TRUE(UnboxBool(CallStatic("ApplicationProbes", "RequestAuthorization", &arguments)));
        ASSERT_EQ(1u, s_Entries.size());
        EXPECT_EQ(0u, s_Entries[0].first.find("A RequestUserAuthorization is already pending."));
    }
    EXPECT_EQ(8, manager.GetRequestedMode()) << "the first request stays pending";

    manager.ReplyToUserAuthorizationRequest(false);
    EXPECT_EQ(0, manager.GetRequestedMode());
    EXPECT_FALSE(HasAuthorization(8));

    EXPECT_FALSE(RequestAuthorization(8));
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(CallStaticBool("ApplicationProbes", "AuthorizationDone"));
    EXPECT_TRUE(HasAuthorization(8 | 3));
    EXPECT_TRUE(RequestAuthorization(8));
}

// The dialog's stand-in answers a new request on the run loop's next turn
// as configured; an unknown answer is reported and leaves the request to be
// answered otherwise.
TEST(ApplicationBindings, TheDialogStandInAnswersAsConfigured)
{
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    struct Case
    {
        const char* answer;
        int mode;
        bool granted;
    };
    const Case cases[] = {{"deny", 32, false}, {"allow", 32, true}, {"always", 64, true}};
    for (const Case& c : cases)
    {
        setenv("KORVA_USER_AUTHORIZATION_ANSWER", c.answer, 1);
        EXPECT_FALSE(RequestAuthorization(c.mode)) << c.answer;
        EXPECT_FALSE(CallStaticBool("ApplicationProbes", "AuthorizationDone")) << "answered only after the frame";
        RunLoop::Main().RunDeferredCalls();
        EXPECT_TRUE(CallStaticBool("ApplicationProbes", "AuthorizationDone")) << c.answer;
        EXPECT_EQ(c.granted, HasAuthorization(c.mode)) << c.answer;
    }
    setenv("KORVA_USER_AUTHORIZATION_ANSWER", "maybe", 1);
    {
        LogCapture console;
        EXPECT_FALSE(RequestAuthorization(128));
        EXPECT_NE(std::string::npos, console.Text().find("'maybe' is not deny, allow or always")) << console.Text();
    }
    unsetenv("KORVA_USER_AUTHORIZATION_ANSWER");
    RunLoop::Main().RunDeferredCalls();
    EXPECT_FALSE(CallStaticBool("ApplicationProbes", "AuthorizationDone"));
    manager.ReplyToUserAuthorizationRequest(false);
    EXPECT_TRUE(CallStaticBool("ApplicationProbes", "AuthorizationDone"));
}
