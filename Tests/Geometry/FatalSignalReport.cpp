#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

// A whole run of this executable once ended inside a test with nothing
// after the test's start line, and it did not happen again in hundreds of
// runs. A fatal signal now writes, before the process dies of it as
// before, which signal it was, the test that was running and the frames
// of the thread it hit (as the executable's offsets, which addr2line
// turns into lines), so a recurrence names its place.
//
// The handler takes no lock: the running test's name is copied at each
// test's start, and only write() reaches the output (a crash inside the
// standard output's own lock would otherwise hang the run).
namespace
{
char s_RunningTest[256] = "no test";

class RunningTestRecorder : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        std::snprintf(s_RunningTest, sizeof(s_RunningTest), "%s.%s", test.test_suite_name(), test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { std::strcpy(s_RunningTest, "no test"); }
};

void WriteText(const char* text)
{
    const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

void WriteNumber(int value)
{
    char digits[12];
    int at = sizeof(digits) - 1;
    digits[at] = '\0';
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do
    {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude && at > 1);
    if (value < 0)
        digits[--at] = '-';
    WriteText(digits + at);
}

void OnFatalSignal(int signal)
{
    WriteText("\nfatal signal ");
    WriteNumber(signal);
    WriteText(" during ");
    WriteText(s_RunningTest);
    WriteText("; the frames of the thread it hit:\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    // The handler was reset as it ran: the signal's own action ends the
    // process, with the status it always had.
    raise(signal);
}

bool InstallFatalSignalReport()
{
    // The first backtrace loads the unwinder, which must not happen in the
    // handler.
    void* warm[1];
    backtrace(warm, 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestRecorder);
    struct sigaction action = {};
    action.sa_handler = &OnFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(signal, &action, nullptr);
    return true;
}

const bool s_FatalSignalReportInstalled = InstallFatalSignalReport();
} // namespace
