#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

// The level's script reads the main camera, the screen, the displays and
// the quality level, and changes the level's light, through the engine API.
TEST(PlayerCameraApi, TheLevelScriptReadsTheMainCameraAndScreenAndDimsTheLight)
{
    const std::string home = MakeTempFolder("korva-camera-api-home-");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + std::string(KORVA_SAMPLE_BUNDLE), "-frames 2",
                           &output))
        << output;
    // The main, the inset and the UI camera; the headless surface is 640 x 960.
    EXPECT_NE(std::string::npos,
              output.find("FrameCounter main camera Main Camera depth 0, screen 640x960, 3 cameras\n"))
        << output;
    // The shell's display list: the built-in screen, the size it renders at.
    EXPECT_NE(std::string::npos, output.find("FrameCounter displays 1, main renders 640x960\n")) << output;
    EXPECT_NE(std::string::npos, output.find("FrameCounter light Directional Light intensity 0.5\n")) << output;
}

// A level switch made by a script is stored and chosen again at the next
// start of the player with the same home folder.
TEST(PlayerCameraApi, AScriptsQualityLevelSwitchSurvivesARestart)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("QualitySwitcher", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = MakeTempFolder("korva-quality-home-");
    const std::string environment = "KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle;
    std::string first, second;
    ASSERT_EQ(0, RunPlayer(environment, "-frames 2", &first)) << first;
    ASSERT_EQ(0, RunPlayer(environment, "-frames 2", &second)) << second;
    EXPECT_NE(std::string::npos, first.find("QualitySwitcher started at level 3 Good\n")) << first;
    EXPECT_NE(std::string::npos, first.find("QualitySwitcher switched to level 2 Simple\n")) << first;
    EXPECT_NE(std::string::npos, second.find("QualitySwitcher started at level 2 Simple\n")) << second;
    EXPECT_NE(std::string::npos, second.find("QualitySwitcher switched to level 1 Fast\n")) << second;
}
