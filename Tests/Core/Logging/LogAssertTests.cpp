/*
 * Tests how a log message is formatted and handed to the console hook, the log callback, the ring
 * listeners, the preprocessor and the observer. Most tests install recording functions, emit a
 * message and compare what each receiver was given. The receivers write to globals, so a test
 * clears the ones it reads or relies on the fixture's SetUp. ConsoleCapture supplies the console
 * side and must be alive while the message is emitted. The remaining tests cover plain prints, the
 * splitting of long text, the assembly reload hook and the console log path.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/ConsoleLogPath.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
struct CallbackRecord
{
    std::string message;
    std::string stackTrace;
    int logType;
};

// This vector has no lock. When a worker thread fills it, the test reads it only after Join.
std::vector<CallbackRecord> g_Callbacks;
std::atomic<int> g_CallbackCalls{0};

void RecordingCallback(const char* message, const char* stackTrace, int logType)
{
    g_CallbackCalls++;
    g_Callbacks.push_back(CallbackRecord{message, stackTrace, logType});
}

// Every test starts and ends with no hooks installed.
class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback tests depend on the test's own thread counting as the main one, because an
        // unthreaded callback is run only there.
        RecordMainThread();
        g_Callbacks.clear();
        g_CallbackCalls = 0;
    }
    void TearDown() override
    {
        // These hooks outlive a single test, so a recorder left installed would also receive the
        // messages of the next one. The console hook is not reset here: ConsoleCapture removes it
        // in its destructor, and the test that installs one directly takes it out itself.
        SetLogCallback(nullptr, false);
        SetLogEntryPreprocessor(nullptr);
        SetLogEntryObserver(nullptr);
        SetAssemblyReloadHook(nullptr);
        ClearLogListeners();
    }
};

// One row of the mode table: the arguments for EmitLogMessage, then the console text, console
// level and callback type expected from them.
struct ModeCase
{
    const char* message;
    int errorNumber;
    const char* file;
    int line;
    int mode;
    // The layout is message, newline, stack trace, space, newline, then the bracketed location.
    // The trace is empty in these rows, which leaves a line holding a single space. "Error: N"
    // appears only for a nonzero number, negative ones included.
    const char* console;
    int level;
    int logType;
};

TEST_F(LogAssertTest, ModeDecidesTypeAndLevelAndConsoleFormHasFileAndLine)
{
    // Level and type are decided separately from the mode bits. Mode 0x4 alone gives level 3 with
    // type log, while 0x44 keeps level 3 but becomes an error. The exception bit 0x20000 outranks
    // the error bits for the type: 0x20104 is an exception at level 3, and 0x20001 is one at level
    // 0.
    const ModeCase cases[] = {
        {"abc", 0, "", 12, 0x1, "abc\n \n(Filename:  Line: 12)\n\n", 0, kLogTypeError},
        {"abc", 5, "", 12, 0x1, "abc\n \n(Error: 5 Filename:  Line: 12)\n\n", 0, kLogTypeError},
        {"m", 0, "Foo.cpp", 7, 0x0, "m\n \n(Filename: Foo.cpp Line: 7)\n\n", 0, kLogTypeLog},
        {"m", -3, "f", -1, 0x2, "m\n \n(Error: -3 Filename: f Line: -1)\n\n", 1, kLogTypeAssert},
        {"m", 0, "", 1, 0x4, "m\n \n(Filename:  Line: 1)\n\n", 3, kLogTypeLog},
        {"m", 0, "", 1, 0x11, "m\n \n(Filename:  Line: 1)\n\n", 0, kLogTypeError},
        {"m", 0, "", 1, 0x44, "m\n \n(Filename:  Line: 1)\n\n", 3, kLogTypeError},
        {"m", 0, "", 1, 0x80, "m\n \n(Filename:  Line: 1)\n\n", 2, kLogTypeWarning},
        {"m", 0, "", 1, 0x200, "m\n \n(Filename:  Line: 1)\n\n", 2, kLogTypeWarning},
        {"m", 0, "", 1, 0x804, "m\n \n(Filename:  Line: 1)\n\n", 3, kLogTypeError},
        {"m", 0, "", 1, 0x1000, "m\n \n(Filename:  Line: 1)\n\n", 0, kLogTypeWarning},
        {"m", 0, "", 1, 0x4400, "m\n \n(Filename:  Line: 1)\n\n", 3, kLogTypeLog},
        {"m", 0, "", 1, 0x4200, "m\n \n(Filename:  Line: 1)\n\n", 2, kLogTypeWarning},
        {"m", 0, "", 1, 0x4100, "m\n \n(Filename:  Line: 1)\n\n", 0, kLogTypeError},
        {"m", 0, "", 1, 0x8011, "m\n \n(Filename:  Line: 1)\n\n", 0, kLogTypeError},
        {"m", 0, "", 1, 0x20104, "m\n \n(Filename:  Line: 1)\n\n", 3, kLogTypeException},
        {"m", 0, "", 1, 0x20001, "m\n \n(Filename:  Line: 1)\n\n", 0, kLogTypeException},
        {"m", 0, "", 1, 0x40001, "m\n \n(Filename:  Line: 1)\n\n", 0, kLogTypeError},
        {"m", 0, "", 1, 0x100000, "m\n \n(Filename:  Line: 1)\n\n", 0, kLogTypeError},
    };
    SetLogCallback(&RecordingCallback, false);
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        ConsoleCapture capture;
        // The callback stays installed for the whole loop, so its records must be emptied for each
        // row. The console lines start empty because the capture is new each time.
        g_Callbacks.clear();
        EXPECT_EQ(0, EmitLogMessage(c.message, c.errorNumber, c.file, c.line, c.mode, 0, 0));
        std::vector<ConsoleCapture::Line> lines = capture.Lines();
        // A fatal check, because the next lines index element 0.
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(c.console, lines[0].text);
        EXPECT_EQ(c.level, lines[0].level);
        ASSERT_EQ(1u, g_Callbacks.size());
        EXPECT_EQ(c.message, g_Callbacks[0].message);
        // No preprocessor is installed, so nothing supplies a trace.
        EXPECT_EQ("", g_Callbacks[0].stackTrace);
        EXPECT_EQ(c.logType, g_Callbacks[0].logType);
    }
}

TEST_F(LogAssertTest, PlainPrintsUseLevelFive)
{
    ConsoleCapture capture;
    ConsolePrint("-> %s %d\n", "line", 3);
    std::vector<ConsoleCapture::Line> lines = capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(5, lines[0].level);
    EXPECT_EQ("-> line 3\n", lines[0].text);
}

TEST_F(LogAssertTest, LongMessagesReachTheConsoleWhole)
{
    std::string message(5000, 'x');
    // The tail marks the end of 5003 characters. A message cut at some fixed buffer size would
    // lose it.
    message += "END";
    ConsoleCapture capture;
    EmitLogMessage(message.c_str(), 0, "", 4, kLogModeError, 0, 0);
    EXPECT_EQ(message + "\n \n(Filename:  Line: 4)\n\n", capture.Text());
}

std::vector<std::pair<int, std::string>> g_ListenerA;
std::vector<std::string> g_ListenerOrder;

void ListenerA(int logType, const char* format, va_list args)
{
    // The messages sent to this listener are short. A longer one would be cut to 255 characters
    // and still be terminated.
    char text[256];
    std::vsnprintf(text, sizeof(text), format, args);
    g_ListenerA.emplace_back(logType, text);
    g_ListenerOrder.push_back("A");
}

void ListenerB(int, const char*, va_list)
{
    g_ListenerOrder.push_back("B");
}

TEST_F(LogAssertTest, ListenersGetTheBareMessageInRingOrder)
{
    g_ListenerA.clear();
    g_ListenerOrder.clear();
    // The order of registration is what the "A", "B" sequence below checks, once for each of the
    // two messages.
    AddLogListener(&ListenerA);
    AddLogListener(&ListenerB);

    ConsoleCapture capture;
    EmitLogMessage("abc", 5, "", 12, kLogModeError, 0, 0);
    EmitLogMessage("abc", 0, "", 12, kLogModeWarning, 0, 0);
    ASSERT_EQ(2u, g_ListenerA.size());
    EXPECT_EQ(kLogTypeError, g_ListenerA[0].first);
    // Listeners get no file or line. The error number is added only when it is nonzero, so the
    // warning below is just the message and two newlines.
    EXPECT_EQ("abc (Error: 5)\n\n", g_ListenerA[0].second);
    EXPECT_EQ(kLogTypeWarning, g_ListenerA[1].first);
    EXPECT_EQ("abc\n\n", g_ListenerA[1].second);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "A", "B"}), g_ListenerOrder);

    ClearLogListeners();
    EmitLogMessage("after", 0, "", 1, kLogModeError, 0, 0);
    EXPECT_EQ(2u, g_ListenerA.size());
    NotifyLogListeners(kLogTypeLog, "%s", "no ring"); // absent ring: nothing happens
    EXPECT_EQ(2u, g_ListenerA.size());
}

void LoggingCallback(const char* message, const char* stackTrace, int logType)
{
    g_CallbackCalls++;
    // Logs again while the outer message is still being delivered. If this were not dropped, the
    // callback would call itself without end.
    EmitLogMessage("inner", 0, "", 99, kLogModeError, 0, 0);
}

int g_HookLogs = 0;
int LoggingConsoleHook(int level, const char* format, va_list args)
{
    ++g_HookLogs;
    // The same re-entry, this time from the console stage. The counter shows whether the inner
    // message came back to the hook.
    EmitLogMessage("from hook", 0, "", 98, kLogModeError, 0, 0);
    return 0;
}

TEST_F(LogAssertTest, LoggingFromInsideLoggingIsDropped)
{
    {
        ConsoleCapture capture;
        SetLogCallback(&LoggingCallback, false);
        EmitLogMessage("outer", 0, "", 1, kLogModeError, 0, 0);
        // One call and one console line: the inner message reached neither the callback nor the
        // console.
        EXPECT_EQ(1, g_CallbackCalls.load());
        EXPECT_EQ("outer\n \n(Filename:  Line: 1)\n\n", capture.Text());

        // The guard is released afterwards: the next message is output.
        SetLogCallback(nullptr, false);
        EmitLogMessage("next", 0, "", 2, kLogModeError, 0, 0);
        EXPECT_TRUE(capture.Contains("next\n"));
        EXPECT_FALSE(capture.Contains("inner"));
    }

    g_HookLogs = 0;
    // Installed without a ConsoleCapture, so it has to be removed by hand below. Otherwise later
    // tests would keep calling it.
    SetConsoleHook(&LoggingConsoleHook);
    EmitLogMessage("outer", 0, "", 1, kLogModeError, 0, 0);
    SetConsoleHook(nullptr);
    EXPECT_EQ(1, g_HookLogs); // the hook's own message never reached the console
}

// Thread entry point. userData is the message text and is only read, which is why the callers may
// cast away const from a literal.
int LogFromThread(void* userData)
{
    EmitLogMessage(static_cast<const char*>(userData), 0, "", 5, kLogModeError, 0, 0);
    return 0;
}

TEST_F(LogAssertTest, ScriptCallbackRunsOffTheMainThreadOnlyWhenThreaded)
{
    ConsoleCapture capture;
    Thread thread;

    // With false, a message from another thread skips the callback but still reaches the console.
    SetLogCallback(&RecordingCallback, false);
    thread.Start(&LogFromThread, const_cast<char*>("worker one"));
    thread.Join(false);
    EXPECT_EQ(0, g_CallbackCalls.load());
    EXPECT_TRUE(capture.Contains("worker one\n \n(Filename:  Line: 5)"));

    // With true, the callback runs on the worker as well. The count goes from 0 to 1.
    SetLogCallback(&RecordingCallback, true);
    thread.Start(&LogFromThread, const_cast<char*>("worker two"));
    thread.Join(false);
    EXPECT_EQ(1, g_CallbackCalls.load());
    ASSERT_EQ(1u, g_Callbacks.size());
    EXPECT_EQ("worker two", g_Callbacks[0].message);

    // Back to unthreaded, but this message comes from the main thread, so the callback runs. The
    // count is cumulative and becomes 2.
    SetLogCallback(&RecordingCallback, false);
    EmitLogMessage("main", 0, "", 5, kLogModeError, 0, 0);
    EXPECT_EQ(2, g_CallbackCalls.load());
}

TEST_F(LogAssertTest, ConsoleHookResultDecidesWhetherStandardOutputGetsTheLine)
{
    {
        ConsoleCapture capture(0);
        // Standard output is captured only around the print, so the comparison sees nothing but
        // that line. With hook result 0 it stays empty, although the hook still recorded the text.
        testing::internal::CaptureStdout();
        ConsolePrint("suppressed %d\n", 1);
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        EXPECT_EQ("suppressed 1\n", capture.Text());
    }
    {
        ConsoleCapture capture(1);
        testing::internal::CaptureStdout();
        EmitLogMessage("both", 0, "", 3, kLogModeWarning, 0, 0);
        const char* expected = "both\n \n(Filename:  Line: 3)\n\n";
        EXPECT_EQ(expected, testing::internal::GetCapturedStdout());
        EXPECT_EQ(expected, capture.Text());
    }
    // Both captures are gone and no hook is installed, so the line goes straight to standard
    // output.
    testing::internal::CaptureStdout();
    ConsolePrint("plain %s\n", "stdout");
    EXPECT_EQ("plain stdout\n", testing::internal::GetCapturedStdout());
}

int g_ObserverCalls = 0;
std::string g_ObservedText, g_ObservedFile;
int g_ObservedValues[5];

void Observer(const char* fullText, int errorNumber, const char* file, int line, int mode, int instanceID,
              int identifier)
{
    ++g_ObserverCalls;
    g_ObservedText = fullText;
    g_ObservedFile = file;
    // The order fixed here is what the tests index by: element 1 is the line and element 2 the
    // mode.
    int values[5] = {errorNumber, line, mode, instanceID, identifier};
    std::copy(values, values + 5, g_ObservedValues);
}

void Preprocessor(const std::string& message, std::string& fullStackTrace, std::string& consoleStackTrace,
                  int errorNumber, std::string& file, int& line, int mode, int instanceID)
{
    fullStackTrace = "full trace of " + message;
    consoleStackTrace = "short trace";
    file = "Script.cs";
    line += 100;
}

TEST_F(LogAssertTest, PreprocessorAndObserverSeeTheEntry)
{
    g_ObserverCalls = 0;
    SetLogEntryObserver(&Observer);
    SetLogCallback(&RecordingCallback, false);
    {
        ConsoleCapture capture;
        EmitLogMessage("plain", 7, "a.cpp", 3, 0x804, 42, 9);
        EXPECT_EQ(1, g_ObserverCalls);
        // The observer's text is the message, a newline and the full trace. With no trace only the
        // newline follows.
        EXPECT_EQ("plain\n", g_ObservedText);
        EXPECT_EQ("a.cpp", g_ObservedFile);
        EXPECT_EQ((std::vector<int>{7, 3, 0x804, 42, 9}), std::vector<int>(g_ObservedValues, g_ObservedValues + 5));
    }

    SetLogEntryPreprocessor(&Preprocessor);
    ConsoleCapture capture;
    g_Callbacks.clear();
    EmitLogMessage("msg", 0, "a.cpp", 3, kLogModeError, 0, 0);
    // The console shows the short trace, while the callback and the observer get the full one. All
    // file and line output uses the rewritten values.
    EXPECT_EQ("msg\nshort trace \n(Filename: Script.cs Line: 103)\n\n", capture.Text());
    ASSERT_EQ(1u, g_Callbacks.size());
    EXPECT_EQ("full trace of msg", g_Callbacks[0].stackTrace);
    EXPECT_EQ("msg\nfull trace of msg", g_ObservedText);
    EXPECT_EQ("Script.cs", g_ObservedFile);
    EXPECT_EQ(103, g_ObservedValues[1]);

    SetLogEntryPreprocessor(nullptr);
    // Drops the earlier line, because Text joins everything recorded so far.
    capture.Clear();
    EmitLogMessage("msg", 0, "a.cpp", 3, kLogModeError, 0, 0);
    EXPECT_EQ("msg\n \n(Filename: a.cpp Line: 3)\n\n", capture.Text());
}

TEST_F(LogAssertTest, ManagedExceptionsCarryTheirOwnTraces)
{
    SetLogCallback(&RecordingCallback, false);
    ConsoleCapture capture;
    // The caller passes both traces itself: the first goes to the callback and the second, shorter
    // one to the console. No preprocessor is involved.
    FormatAndOutputLogMessage("NullReferenceException", "at Foo.Bar () [0x00000]\nat Foo.Baz ()", "at Foo.Bar ()", 0,
                              "", 0, kLogModeScriptingException, 0, 0);
    std::vector<ConsoleCapture::Line> lines = capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(3, lines[0].level);
    EXPECT_EQ("NullReferenceException\nat Foo.Bar () \n(Filename:  Line: 0)\n\n", lines[0].text);
    ASSERT_EQ(1u, g_Callbacks.size());
    EXPECT_EQ(kLogTypeException, g_Callbacks[0].logType);
    EXPECT_EQ("at Foo.Bar () [0x00000]\nat Foo.Baz ()", g_Callbacks[0].stackTrace);
}

struct LongTextCase
{
    std::string text;
    int maximum;
    std::vector<std::string> pieces;
};

TEST_F(LogAssertTest, PrintLongTextSplitsAtLineBreaksAndCutsLongPieces)
{
    // The default piece length is 1023, so this text splits into 1023, 1023 and 954 characters.
    // The 'b' and 'c' are the first characters of the second and third pieces, so a cut that is
    // off by one changes the comparison.
    std::string threeThousand(3000, 'a');
    threeThousand[1023] = 'b';
    threeThousand[2046] = 'c';
    // Runs of line breaks, at the start or between lines, produce no empty pieces. With maximum 2,
    // "abcde" becomes "ab", "cd", "e", and "abcd" is cut exactly at its break without an extra
    // blank piece. A maximum above 1023 is honoured, so 1100 characters under 1500 stay whole.
    const LongTextCase cases[] = {
        {threeThousand,
         -1,
         {threeThousand.substr(0, 1023), threeThousand.substr(1023, 1023), threeThousand.substr(2046)}},
        {"\r\n\nfirst\r\n\r\nsecond\nthird", -1, {"first", "second", "third"}},
        {"abcde\nfg", 2, {"ab", "cd", "e", "fg"}},
        {"abcd\nef\n", 2, {"ab", "cd", "ef"}},
        {"x\n", 0, {"x"}},
        {std::string(1100, 'z'), 1500, {std::string(1100, 'z')}},
        {"\n\r\n", -1, {}},
        {"", -1, {}},
    };
    for (const LongTextCase& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 20));
        ConsoleCapture capture;
        PrintLongText(c.text.c_str(), c.maximum);
        std::vector<ConsoleCapture::Line> lines = capture.Lines();
        // Text that is empty or holds only breaks must print nothing at all, so the counts are
        // compared before the pieces.
        ASSERT_EQ(c.pieces.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(c.pieces[i] + "\n", lines[i].text);
            EXPECT_EQ(5, lines[i].level);
        }
    }
}

int DoubleIt(int value)
{
    return value * 2;
}

TEST_F(LogAssertTest, AssemblyReloadHookAndConsoleLogPath)
{
    // With no hook installed the argument comes back unchanged. With DoubleIt installed, 21
    // becomes 42.
    EXPECT_EQ(21, CallAssemblyReloadHook(21));
    SetAssemblyReloadHook(&DoubleIt);
    EXPECT_EQ(42, CallAssemblyReloadHook(21));
    EXPECT_TRUE(GetConsoleLogPath().empty());
}

} // namespace
