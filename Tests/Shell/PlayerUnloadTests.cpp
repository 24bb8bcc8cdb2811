// The player on a level whose script unloads unused assets: the run-time
// objects that a managed static and a running coroutine still hold stay,
// the dropped one goes; the script reads the real graphics device.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

TEST(PlayerUnloading, UnloadingCollectsWhatScriptsDroppedAndKeepsWhatTheyHold)
{
    std::string description = SampleDescriptionWithScript("UnloadingScript");
    // The data class needs a script of its own for its objects to be made.
    ReplaceAll(description, "m_Scripts = [ref 201]", "m_Scripts = [ref 201, ref 205]");
    ReplaceAll(description, "\nfile sharedassets0.assets\n",
                   "object 205 MonoScript\n  m_Name = \"SampleData\"\n  m_ClassName = \"SampleData\"\n"
                   "  m_AssemblyName = \"SampleScripts.dll\"\n\nfile sharedassets0.assets\n");
    std::string error;
    const std::string bundle = MakeBundleFromDescription(description, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 30 -screenshot " + bundle + "/last.png", &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("UnloadingScript made 3\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UnloadingScript done True, left 2, held True, local 2\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UnloadingScript graphics llvmpipe")) << output;
}
