/*
 * Runs static script methods that log and checks the native log entries that result. Each test
 * creates a DebugEntryRecorder, whose observer copies entries into one shared list, then calls a
 * DebugProbes method and inspects what was copied. The recorder has to exist before the script
 * call, or its entries are missed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
struct DebugEntry
{
    std::string text;
    std::string file;
    int line;
    int mode;
    int instanceID;
};
std::vector<DebugEntry> s_DebugEntries;

// Null text or file is stored as an empty string, because building a std::string from a null
// pointer is undefined.
void ObserveDebugEntry(const char* text, int, const char* file, int line, int mode, int instanceID, int)
{
    s_DebugEntries.push_back({text ? text : "", file ? file : "", line, mode, instanceID});
}

// The log entries made while alive.
struct DebugEntryRecorder
{
    // Recorders must not overlap: they share one list, and the destructor clears the observer
    // instead of restoring an earlier one. Entries stay readable after destruction, until the next
    // recorder empties the list here.
    DebugEntryRecorder()
    {
        s_DebugEntries.clear();
        SetLogEntryObserver(&ObserveDebugEntry);
    }
    ~DebugEntryRecorder() { SetLogEntryObserver(nullptr); }
};
} // namespace

TEST(DebugBindings, LogFrontsPickTheLevelAndTheNullRule)
{
    LogCapture console;
    DebugEntryRecorder recorder;
    // Level 1 fronts and the level-2 front with a context raise on null
    // before anything is logged.
    EXPECT_EQ("1;3;4;", CallStaticString("DebugProbes", "LogNullAtEachLevel"));
    // Stops the test on a wrong count, since the checks below index the list directly.
    ASSERT_EQ(3u, s_DebugEntries.size());
    EXPECT_EQ(kLogModeScriptLog, s_DebugEntries[0].mode);
    EXPECT_EQ(kLogModeScriptError, s_DebugEntries[1].mode);
    EXPECT_EQ(kLogModeScriptLog, s_DebugEntries[2].mode);
    EXPECT_NE(std::string::npos, s_DebugEntries[2].text.find("5"));
    EXPECT_EQ(s_DebugEntries[0].text.substr(0, 4), s_DebugEntries[1].text.substr(0, 4)) << "the same null marker";
    EXPECT_EQ("iPhonePlayer-armv7Generated/KorvaEngineDebug", s_DebugEntries[0].file);
    EXPECT_EQ(53, s_DebugEntries[0].line);
}

TEST(DebugBindings, AnyOtherLevelIsAnErrorAndTheContextGivesItsStoredId)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("LifecycleProbe");
    const int id = behaviour->GetInstanceID();
    ScriptingArgumentList arguments;
    // The level comes first, then the message, then the context object; 7 stands for a level
    // without a front of its own.
    arguments.AddInt(7);
    arguments.AddString("seven");
    arguments.AddObject(behaviour->GetInstance());
    LogCapture console;
    DebugEntryRecorder recorder;
    CallStatic("DebugProbes", "LogAtLevel", &arguments);
    ASSERT_EQ(1u, s_DebugEntries.size());
    EXPECT_EQ(kLogModeScriptError, s_DebugEntries[0].mode);
    EXPECT_EQ(id, s_DebugEntries[0].instanceID);
}

TEST(DebugBindings, ExceptionsAreLoggedWithTheirTrace)
{
    LogCapture console;
    DebugEntryRecorder recorder;
    CallStatic("DebugProbes", "LogAnException");
    ASSERT_EQ(1u, s_DebugEntries.size());
    EXPECT_EQ(kLogModeScriptingException, s_DebugEntries[0].mode);
    EXPECT_NE(std::string::npos, s_DebugEntries[0].text.find("probe failure"));
    EXPECT_NE(std::string::npos, s_DebugEntries[0].text.find("DebugProbes:LogAnException"));
}

TEST(DebugBindings, ConsoleWritesReachTheEngineConsoleAsTheyAre)
{
    std::string text;
    std::string answer;
    {
        LogCapture console;
        DebugEntryRecorder recorder;
        answer = CallStaticString("DebugProbes", "ConsoleAndDrawing");
        // Copied out while the capture is still alive, so the comparison can follow once both
        // helpers are gone.
        text = console.Text();
        EXPECT_TRUE(s_DebugEntries.empty()) << "console writes make no log entry";
    }
    EXPECT_EQ("abc", text);
    EXPECT_EQ("hidden", answer);
}
