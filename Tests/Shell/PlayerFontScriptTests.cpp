#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

// The level's script subscribes to the built-in font's rebuild callback: a
// request that fits calls nothing, one that makes the font refill its
// texture reaches the script once, and the glyph is then there to query.
// The start-up no longer misses the glyph record or the callback.
TEST(PlayerFontScript, ARefillOfTheBuiltinFontReachesTheLevelsScriptOnce)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("FontRebuildWatcher", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = MakeTempFolder("korva-font-script-home-");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle, "-frames 2", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("FontRebuildWatcher rebuilds after a fitting request: 0\n")) << output;
    EXPECT_NE(std::string::npos, output.find("FontRebuildWatcher rebuilds after a refill: 1\n")) << output;
    EXPECT_NE(std::string::npos, output.find("FontRebuildWatcher glyph A at 120: True index 65 size 120 advance True\n"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Unable to find type KorvaEngine.CharacterInfo")) << output;
    EXPECT_EQ(std::string::npos, output.find("InvokeFontTextureRebuildCallback_Internal")) << output;
    EXPECT_EQ(std::string::npos, output.find("does not match")) << output;
}
