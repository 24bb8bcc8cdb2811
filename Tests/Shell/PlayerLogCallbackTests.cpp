// The running player's script log callback: a threaded handler registered by
// a level script receives the lines the script logs on a thread of its own.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

TEST(PlayerLogCallback, AThreadedHandlerReceivesTheLinesOfTheScriptsOwnThread)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("ThreadedLogListener", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 3", &output)) << output;
    for (int line = 1; line <= 3; ++line)
        EXPECT_EQ(1u, CountConsoleLines(output, "ThreadedLogListener received 'line " + std::to_string(line) +
                                                    " of the script's thread' on another thread"))
            << line << "\n"
            << output;
    EXPECT_EQ(1u,
              CountConsoleLines(output, "ThreadedLogListener received 'line of the main thread' on the main thread"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Thread is not attached")) << output;
}
