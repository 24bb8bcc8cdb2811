#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

// A script on the sample level drives its legacy particle emitter through
// the script API at start and reports what the engine stored; every line is
// what the native components answer, not what the script wrote.
TEST(PlayerLegacyParticles, ScriptsDriveTheSampleEmitterAnimatorAndRenderer)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("LegacySparksProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 2", &output)) << output;
    const char* const lines[] = {
        "LegacySparks cleared: 0\n",
        "LegacySparks emitted one: 1 at 1,2,3 energy 4 rotation 0 red 1 green 0\n",
        "LegacySparks emitted five more: 6\n",
        "LegacySparks assigned three: 2, rotation 45.00, x 2, start energy 2\n",
        "LegacySparks setters: minSize 0, angularVelocity -30\n",
        "LegacySparks animator: keys 5, refused ' Array needs to contain exactly 5 Colors for colorAnimation.', "
        "magenta 1,0,1, damping 1.5\n",
        "LegacySparks renderer: xTile 1, mode 1, tiles 1, no-op 0\n",
        "LegacySparks simulated: 2 left, energy 1.5\n",
    };
    for (const char* line : lines)
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
}
