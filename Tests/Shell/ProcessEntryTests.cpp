/*
 * Checks three pieces of process-wide state: where console lines go, the recorded command line,
 * and the folders the shell reports. The console test swaps the real standard output descriptor
 * for a pipe and then a file, runs detection on each and reads back what arrived. Since the state
 * outlives a test, the tests put descriptors, environment variables and folder overrides back, and
 * empty the command line record.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/RegisterMonoModules.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Platform/Foundation/Bundle.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// Reads from the descriptor's current offset until end of file or an error, which look alike to
// the caller. On a pipe it blocks until every write end is closed.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(n));
    return text;
}

// Points standard output at the given descriptor, runs the entry's console
// detection and prints one console line; returns what the system log
// (standard error) received.
std::string DetectAndPrintWithStdoutOn(int fd, bool* mirrored)
{
    // Text already buffered must leave before the swap, or it would land in the descriptor under
    // test.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    DetectOSVersionAndConsole();
    *mirrored = IsConsoleMirroredToSystemLog();
    // Capture starts after detection, so anything detection itself writes to standard error stays
    // out of the result.
    testing::internal::CaptureStderr();
    ConsolePrint("console line %d\n", 42);
    const std::string systemLog = testing::internal::GetCapturedStderr();
    // The line may still sit in the stdio buffer; flushing after the restore would send it to the
    // old output.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return systemLog;
}

// Restores an environment variable when the test ends.
struct SavedEnvironment
{
    explicit SavedEnvironment(const char* name) : m_Name(name)
    {
        const char* value = std::getenv(name);
        // Kept apart from the value so that a variable set to an empty string is not unset at the
        // end.
        m_Had = value != nullptr;
        if (m_Had)
            m_Value = value;
    }
    ~SavedEnvironment()
    {
        if (m_Had)
            setenv(m_Name, m_Value.c_str(), 1);
        else
            unsetenv(m_Name);
    }
    const char* m_Name;
    bool m_Had;
    std::string m_Value;
};
} // namespace

TEST(ProcessEntry, ConsoleLinesAreMirroredToTheSystemLogOnlyWhenStandardOutputCannotSeek)
{
    // A pipe cannot seek: the line goes to standard output and the system log.
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    bool mirrored = false;
    std::string systemLog = DetectAndPrintWithStdoutOn(pipeEnds[1], &mirrored);
    // The last write end: the helper's copy on standard output is already gone, so ReadAll meets
    // end of file instead of hanging.
    close(pipeEnds[1]);
    const std::string piped = ReadAll(pipeEnds[0]);
    close(pipeEnds[0]);
    EXPECT_TRUE(mirrored);
    EXPECT_EQ("\nconsole line 42\n", piped);
    EXPECT_NE(std::string::npos, systemLog.find("] console line 42\n")) << systemLog;

    // A regular file can: the line goes only to the file.
    const std::string path = MakeTempFolder("korva-console-") + "/out.txt";
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    systemLog = DetectAndPrintWithStdoutOn(file, &mirrored);
    // The duplicated descriptor shares this file offset, which the writes left at the end.
    lseek(file, 0, SEEK_SET);
    const std::string written = ReadAll(file);
    close(file);
    EXPECT_FALSE(mirrored);
    EXPECT_EQ("\nconsole line 42\n", written);
    EXPECT_EQ(std::string::npos, systemLog.find("console line 42")) << systemLog;

    SetConsoleHook(nullptr);
}

TEST(ProcessEntry, TheEntryRecordsTheCommandLineInTheEnginesStore)
{
    static const char* const kArguments[] = {"KorvaPlayer", "-BatchMode", "-logFile", "out.log"};
    ASSERT_EQ(1, EnginePreInit(4, const_cast<char**>(kArguments)));
    // "-BatchMode" is found without its dash and in another case.
    EXPECT_TRUE(HasArgument("batchmode"));
    EXPECT_FALSE(IsInteractiveSession());
    EXPECT_EQ("out.log", GetFirstValueForArgument("logfile"));
    EXPECT_FALSE(HasArgument("window"));
    // Replaces the record with an empty one, so batch mode does not leak into later tests.
    RecordCommandLine(0, nullptr);
}

TEST(ProcessEntry, ShellFoldersFollowTheEnginesApplicationFolders)
{
    SavedEnvironment savedHome("KORVA_HOME");
    SavedEnvironment savedBundle("KORVA_BUNDLE_PATH");
    const std::string home = MakeTempFolder("korva-home-");
    const std::string bundle = MakeTempFolder("korva-bundle-");
    setenv("KORVA_HOME", home.c_str(), 1);
    setenv("KORVA_BUNDLE_PATH", bundle.c_str(), 1);
    EXPECT_EQ(home + "/Documents", GetDocumentsFolder());
    EXPECT_EQ(home + "/Library/Caches", GetCachesFolder());
    EXPECT_EQ(bundle, MainBundlePath());

    // The shell's own overrides win over the environment for both.
    const std::string otherHome = MakeTempFolder("korva-home-");
    const std::string otherBundle = MakeTempFolder("korva-bundle-");
    SetApplicationHomeFolder(otherHome);
    SetApplicationBundleFolder(otherBundle);
    EXPECT_EQ(otherHome + "/Documents", GetDocumentsFolder());
    EXPECT_EQ(GetApplicationCachesFolder(), GetCachesFolder());
    EXPECT_EQ(otherBundle, MainBundlePath());
    // EXPECT failures do not return early, so these resets still run.
    SetApplicationHomeFolder("");
    SetApplicationBundleFolder("");
}
