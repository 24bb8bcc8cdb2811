// The full-AOT player (KorvaPlayerAot) on the sample data: every assembly it
// runs comes from the modules linked into it, the runtime runs without the
// JIT, and the sample level's script runs in every frame. Registered only in
// the full-AOT pass (KORVA_TEST_FULL_AOT=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

TEST(AotPlayer, RunsTheSampleLevelOnItsLinkedModulesWithoutTheJIT)
{
    if (!TestPlayerIsFullAot())
        GTEST_SKIP() << "runs in the full-AOT pass only (KORVA_TEST_FULL_AOT=1)";
    const std::string bundle = KORVA_SAMPLE_BUNDLE;
    std::string output;
    // The runtime's own log of its ahead-of-time loader shows where each
    // module's code came from.
    ASSERT_EQ(0, RunPlayer("MONO_LOG_LEVEL=debug MONO_LOG_MASK=aot KORVA_BUNDLE_PATH=" + bundle,
                           "-frames 4 -screenshot " + MakeTempFolder("korva-aot-shot-") + "/last.png", &output))
        << output;
    for (const char* module : {"mscorlib", "KorvaEngine", "SampleScripts"})
        EXPECT_NE(std::string::npos, output.find(std::string("Found statically linked AOT module '") + module + "'"))
            << module << "\n"
            << output;
    EXPECT_EQ(std::string::npos, output.find("Attempting to JIT compile")) << output;
    EXPECT_EQ(std::string::npos, output.find("Failed to load AOT module")) << output;

    const std::string marker = "-> player loop ran ";
    const size_t at = output.find(marker);
    ASSERT_NE(std::string::npos, at) << output;
    const int frames = std::atoi(output.c_str() + at + marker.size());
    ASSERT_GT(frames, 4) << output;
    EXPECT_NE(std::string::npos, output.find("FrameCounter started\n")) << output;
    for (int frame = 1; frame <= frames; ++frame)
        EXPECT_NE(std::string::npos, output.find("\nFrameCounter update " + std::to_string(frame) + "\n"))
            << frame << "\n"
            << output;
}
