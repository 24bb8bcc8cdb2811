// The sample character's animator driven by a script of the sample level in
// the running player: the character rests ("Idle"), swings ("Swing") by
// exit time, and a scripted space key makes the script set the "Rest"
// trigger, which sends it back to rest. The script prints, after every
// frame's animation, the state and where the tip bone stands; the test
// reads those frames back, and the last frame's pixels through the
// character's own camera (switched on here: Bone2's blue square stands at
// pixel (440, 600) at rest and at (200, 360) swung), from a run with the
// key and one without.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
struct PasFrame
{
    std::string state;
    bool transition = false;
    double tipX = 0, tipY = 0;
};

std::map<int, PasFrame> PasFrames(const std::string& output)
{
    std::map<int, PasFrame> frames;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find("AnimatorTriggerProbe frame ");
        if (at == std::string::npos)
            continue;
        std::istringstream in(line.substr(at));
        std::string word, time, transition;
        int frame = 0;
        PasFrame f;
        in >> word >> word >> frame >> word >> f.state >> word >> time >> word >> transition >> word >> f.tipX >>
            f.tipY;
        f.transition = transition == "True";
        frames[frame] = f;
    }
    return frames;
}

// Ends after the way back to rest and before the next exit time (most of a
// second of rest later; the headless player steps 1/30 s a frame).
const int kPasFrames = 115;
const int kPasKeyFrame = 100;
const char* const kPasCamera = "object 2411 Camera\n  m_Enabled = ";

std::string PasBundle(std::string* error)
{
    std::string description = SampleDescriptionWithScript("AnimatorTriggerProbe");
    if (description.find(std::string(kPasCamera) + "false") == std::string::npos)
    {
        *error = "the sample description has no character camera that is off";
        return "";
    }
    ReplaceAll(description, std::string(kPasCamera) + "false", std::string(kPasCamera) + "true");
    return MakeBundleFromDescription(description, error);
}

std::string PasRun(const std::string& bundle, bool withKey, SampleFrame& last)
{
    const std::string shot = bundle + (withKey ? "/keyed.png" : "/plain.png");
    std::string arguments = "-frames " + std::to_string(kPasFrames) + " -screenshot " + shot;
    if (withKey)
    {
        const std::string input = bundle + "/input.txt";
        WriteTextFile(input, std::to_string(kPasKeyFrame) + " key space down\n" + std::to_string(kPasKeyFrame + 1) +
                                 " key space up\n");
        arguments += " -input " + input;
    }
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle, arguments, &last.output);
    EXPECT_EQ(0, status) << last.output;
    last.ran = status == 0 && ReadPng(shot, last.rgba, last.width, last.height);
    return last.output;
}
} // namespace

TEST(PlayerAnimatorScript, AScriptedTriggerSendsTheCharacterBackToRest)
{
    std::string error;
    const std::string bundle = PasBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    SampleFrame plainFrame, keyedFrame;
    const std::string plain = PasRun(bundle, false, plainFrame);
    const std::string keyed = PasRun(bundle, true, keyedFrame);
    ASSERT_TRUE(plainFrame.ran && keyedFrame.ran) << keyed;
    const std::map<int, PasFrame> without = PasFrames(plain), with = PasFrames(keyed);
    ASSERT_TRUE(without.count(kPasFrames - 1) && with.count(kPasFrames - 1)) << keyed;
    EXPECT_EQ(1u, CountConsoleLines(keyed, "AnimatorTriggerProbe: trigger Rest in frame " +
                                               std::to_string(kPasKeyFrame)))
        << keyed;
    EXPECT_EQ(std::string::npos, plain.find("trigger Rest")) << plain;

    // Both runs rest first and swing by exit time before the key.
    const PasFrame& restBefore = without.at(10);
    const PasFrame& swingBefore = without.at(kPasKeyFrame - 1);
    EXPECT_EQ("Idle", restBefore.state);
    EXPECT_EQ("Swing", swingBefore.state);
    EXPECT_EQ("Swing", with.at(kPasKeyFrame - 1).state);
    EXPECT_GT(std::hypot(swingBefore.tipX - restBefore.tipX, swingBefore.tipY - restBefore.tipY), 0.5)
        << "the swing moves the tip bone";

    // With the key the character is back at rest a few frames later, the tip
    // where it rested; without it, it keeps swinging.
    const int after = kPasKeyFrame + 12;
    EXPECT_EQ("Idle", with.at(after).state) << keyed;
    EXPECT_FALSE(with.at(after).transition);
    EXPECT_NEAR(restBefore.tipX, with.at(after).tipX, 0.02) << keyed;
    EXPECT_NEAR(restBefore.tipY, with.at(after).tipY, 0.02) << keyed;
    EXPECT_EQ("Swing", without.at(after).state) << plain;
    EXPECT_NEAR(swingBefore.tipX, without.at(after).tipX, 0.02) << plain;
    bool transitionSeen = false;
    for (int frame = kPasKeyFrame; frame < after; ++frame)
        transitionSeen = transitionSeen || (with.count(frame) && with.at(frame).transition);
    EXPECT_TRUE(transitionSeen) << "the trigger starts the transition back";

    // The last frames: at rest Bone2 stands above Bone1 again, swung it
    // stands to its left.
    const Probe rest[] = {
        {"Bone1", 440, 360, 255, 0, 0},
        {"Bone2 back above Bone1", 440, 600, 0, 0, 255},
        {"no Bone2 to the left", 200, 360, 13, 13, 13},
    };
    ExpectProbes(keyedFrame.rgba, keyedFrame.width, keyedFrame.height, rest);
    const Probe swung[] = {
        {"Bone1", 440, 360, 255, 0, 0},
        {"Bone2 still swung to the left", 200, 360, 0, 0, 255},
        {"no Bone2 above", 440, 600, 13, 13, 13},
    };
    ExpectProbes(plainFrame.rgba, plainFrame.width, plainFrame.height, swung);
}
