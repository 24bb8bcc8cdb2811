#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

// The sample level's three-bone rig played by its Animation component in the
// running player: its script plays, blends, cross-fades and queues clips and
// reports after every frame's animation update the bones' local positions and
// each state's enabled flag, weight, time and layer. The bones must stand
// where the reported states put them: "Swing" moves the bones to (t, 0, 0),
// (0, 2t, 0) and (0, 0, 3t) at its looped time t, "Lift" holds them at 10, 20
// and 30, and the states' weights blend them layer by layer. The player runs
// once for the suite.
namespace
{
const int kAnimationFrames = 160;

struct ProbeState
{
    std::string name;
    bool enabled = false;
    double weight = 0, time = 0;
    int layer = 0;
};

struct ProbeFrame
{
    int frame = 0;
    double bones[9] = {};
    std::vector<ProbeState> states;
};

ProbeFrame ParseFrame(const std::string& line)
{
    ProbeFrame f;
    std::istringstream in(line);
    std::string word, dt;
    in >> word >> word >> f.frame >> word >> dt >> word;
    for (double& b : f.bones)
        in >> b;
    std::string rest;
    std::getline(in, rest);
    size_t at = 0;
    while ((at = rest.find(" | ", at)) != std::string::npos)
    {
        at += 3;
        size_t end = rest.find(" | ", at);
        std::string part = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The name may hold blanks: the last four fields are the numbers.
        std::vector<std::string> fields;
        std::istringstream words(part);
        for (std::string w; words >> w;)
            fields.push_back(w);
        if (fields.size() < 5)
            continue;
        ProbeState s;
        size_t n = fields.size();
        s.layer = std::atoi(fields[n - 1].c_str());
        s.time = std::atof(fields[n - 2].c_str());
        s.weight = std::atof(fields[n - 3].c_str());
        s.enabled = fields[n - 4] == "1";
        for (size_t i = 0; i + 4 < n; ++i)
            s.name += (i ? " " : "") + fields[i];
        f.states.push_back(s);
    }
    return f;
}

// What a clip puts into the nine bone coordinates at a state's time.
bool ClipValues(const ProbeState& s, double out[9])
{
    for (int i = 0; i < 9; ++i)
        out[i] = 0;
    if (s.name == "Swing" || s.name == "Swing - Queued Clone")
    {
        double t = std::fmod(s.time, 1.0);
        out[0] = t, out[4] = 2 * t, out[8] = 3 * t;
        return true;
    }
    if (s.name == "Lift")
    {
        out[0] = 10, out[4] = 20, out[8] = 30;
        return true;
    }
    return false;
}

class PlayerAnimation : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = new SampleFrame;
        // The suite reads the probe's lines, not the level's pixels: the
        // level's cameras draw nothing, as the scene was most of each frame.
        std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION), missing;
        if (TurnLevelCamerasOff(description, &missing))
            RunDescriptionForLastFrame(description, kAnimationFrames, *s_Run);
        else
            s_Run->output = "the sample description lacks the level camera " + missing;
        std::istringstream lines(s_Run->output);
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, 21, "AnimationProbe frame ") == 0)
            {
                ProbeFrame f = ParseFrame(line);
                s_Frames[f.frame] = f;
            }
    }
    static void TearDownTestSuite()
    {
        delete s_Run;
        s_Run = nullptr;
        s_Frames.clear();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Run->ran) << s_Run->output;
        ASSERT_GE(s_Frames.size(), size_t(kAnimationFrames - 5)) << s_Run->output;
    }
    static size_t Find(const std::string& text, size_t from = 0) { return s_Run->output.find(text, from); }

    static SampleFrame* s_Run;
    static std::map<int, ProbeFrame> s_Frames;
};
SampleFrame* PlayerAnimation::s_Run = nullptr;
std::map<int, ProbeFrame> PlayerAnimation::s_Frames;

// Play of a name without a state reports false with the component's error;
// the rig's three clips give three states before anything played.
TEST_F(PlayerAnimation, PlayOfAnUnknownNameFailsWithItsMessage)
{
    EXPECT_NE(std::string::npos, Find("AnimationProbe states 3 clips 3"));
    EXPECT_NE(std::string::npos, Find("AnimationProbe play missing False"));
    EXPECT_NE(std::string::npos, Find("The animation state Missing could not be played because it couldn't be found!\n"
                                      "Please attach an animation clip with the name 'Missing' or call this function "
                                      "only for existing animations."));
    EXPECT_NE(std::string::npos, Find("AnimationProbe play swing True"));
}

// Every frame the bones stand at the layer-weighted blend of the playing
// states' clip values: higher layers take weight first, the rest goes to
// the lower ones, and the weights are normalised to 1.
TEST_F(PlayerAnimation, BonesFollowTheBlendedStatesEveryFrame)
{
    int checked = 0;
    const ProbeFrame* previous = nullptr;
    for (auto& entry : s_Frames)
    {
        const ProbeFrame& f = entry.second;
        // A state that stopped in this update is shown once more at the pose
        // it stopped in; such frames and those without a playing clip are
        // left out.
        bool stoppedNow = false;
        if (previous)
            for (const ProbeState& before : previous->states)
                for (const ProbeState& now : f.states)
                    if (before.name == now.name && before.enabled && !now.enabled)
                        stoppedNow = true;
        previous = &f;
        std::map<int, double> layerSums;
        std::vector<const ProbeState*> playing;
        double values[9];
        for (const ProbeState& s : f.states)
            if (s.enabled && s.weight > 0.0001 && ClipValues(s, values))
            {
                playing.push_back(&s);
                layerSums[s.layer] += s.weight;
            }
        if (stoppedNow || playing.empty())
            continue;
        std::map<int, double> factor;
        double remaining = 1;
        for (auto it = layerSums.rbegin(); it != layerSums.rend(); ++it)
        {
            factor[it->first] = remaining / std::max(it->second, 1.0);
            remaining = std::max(remaining - remaining * it->second, 0.0);
        }
        double total = 0, expected[9] = {};
        for (const ProbeState* s : playing)
            total += s->weight * factor[s->layer];
        for (const ProbeState* s : playing)
        {
            ClipValues(*s, values);
            for (int i = 0; i < 9; ++i)
                expected[i] += values[i] * s->weight * factor[s->layer] / total;
        }
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(expected[i], f.bones[i], 0.002) << "frame " << f.frame << " coordinate " << i;
        ++checked;
    }
    EXPECT_GT(checked, 120);
}

// Blend on a higher layer at weight 0.25: the lower layer keeps 0.75.
TEST_F(PlayerAnimation, AHigherLayerAtAQuarterLeavesThreeQuartersBelow)
{
    for (int frame = 21; frame < 40; ++frame)
    {
        const ProbeFrame& f = s_Frames[frame];
        double swing = -1;
        for (const ProbeState& s : f.states)
        {
            if (s.name == "Lift")
            {
                EXPECT_EQ(1, s.layer) << frame;
                EXPECT_NEAR(0.25, s.weight, 1e-5) << frame;
            }
            if (s.name == "Swing")
                swing = std::fmod(s.time, 1.0);
        }
        ASSERT_GE(swing, 0) << frame;
        EXPECT_NEAR(0.25 * 10 + 0.75 * swing, f.bones[0], 0.002) << frame;
        EXPECT_NEAR(0.25 * 30 + 0.75 * 3 * swing, f.bones[8], 0.005) << frame;
    }
}

// The cross-fade over half a second moves each weight from where it was to
// its target in that time (Lift from 0.25 up to 1, Swing from 1 down to 0); the queued clone waits for the
// once-played state to end and then plays alone.
TEST_F(PlayerAnimation, CrossFadeAndQueueRunTheirCourse)
{
    auto weightOf = [](const ProbeFrame& f, const std::string& name)
    {
        for (const ProbeState& s : f.states)
            if (s.name == name)
                return s.enabled ? s.weight : -1.0;
        return -2.0;
    };
    for (int frame = 41; frame < 52; ++frame)
    {
        double rise = weightOf(s_Frames[frame], "Lift") - weightOf(s_Frames[frame - 1], "Lift");
        double fall = weightOf(s_Frames[frame], "Swing") - weightOf(s_Frames[frame - 1], "Swing");
        EXPECT_NEAR(0.75 * 0.0333 / 0.5, rise, 0.002) << frame;
        EXPECT_NEAR(-0.0333 / 0.5, fall, 0.002) << frame;
    }
    EXPECT_EQ(-1.0, weightOf(s_Frames[80], "Swing"));
    EXPECT_NEAR(1.0, weightOf(s_Frames[80], "Lift"), 1e-5);
    EXPECT_NE(std::string::npos, Find("AnimationProbe queued Swing - Queued Clone"));
    int started = 0;
    for (int frame = 90; frame < 140 && !started; ++frame)
        if (weightOf(s_Frames[frame], "Swing - Queued Clone") > 0)
            started = frame;
    ASSERT_GT(started, 90);
    EXPECT_EQ(-1.0, weightOf(s_Frames[started], "Lift"));
    EXPECT_LT(weightOf(s_Frames[started - 1], "Lift"), 0.1);
    EXPECT_NEAR(1.0, weightOf(s_Frames[started], "Swing - Queued Clone"), 1e-5);
    // Stopped, the clone is cleaned up at the next update.
    EXPECT_EQ(-2.0, weightOf(s_Frames[141], "Swing - Queued Clone"));
}

// Each argument type reaches its method (an event that a method adds to the
// clip that fires it is delivered in its turn); a method taking the event sees its
// values and state while it runs, cannot change it, and finds it out of
// scope afterwards (the refusal of a change is reported first even then); a
// method with two parameters is refused with the error.
TEST_F(PlayerAnimation, EventMethodsReceiveTheirArguments)
{
    const char* expected[] = {
        "AnimationProbe float 1.50000\n",
        "AnimationProbe added 5\n", // added to the firing clip by the float method
        "AnimationProbe int 7\n",
        "AnimationProbe string hello\n",
        "AnimationProbe object Bone2\n",
        "AnimationProbe event OnEvent 42 payload state Swing\n",
        "AnimationProbe event set: KorvaException AnimationEvents sent by an Animation Event callback may not modify "
        "the AnimationEvent data\n",
        "AnimationProbe kept event get: NullReferenceException Animation Event is out of scope\n",
        "AnimationProbe kept event set: KorvaException AnimationEvents sent by an Animation Event callback may not "
        "modify the AnimationEvent data\n",
        "AnimationProbe enum StopAll\n",
        "Failed to call AnimationEvent OnTwo of class AnimationProbe.\nThe function must have either 0 or 1 "
        "parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
    };
    size_t at = 0;
    for (const char* line : expected)
    {
        size_t found = Find(line, at);
        ASSERT_NE(std::string::npos, found) << line << "\n" << s_Run->output.substr(at, 4000);
        at = found;
    }
    EXPECT_EQ(std::string::npos, Find("AnimationProbe two "));
}

// A looping state moved from 0.9 over the end to 0.1 fires the events in
// (0.9, 1], then those in [0, 0.1]; a ping-pong state moved from 0.9 over
// its end fires the events up to the end, the one at the end once, and
// those on the way back down.
TEST_F(PlayerAnimation, LoopAndPingPongPassesFireTheirEventsInOrder)
{
    auto ticksIn = [&](int frame)
    {
        std::vector<std::string> labels;
        const std::string suffix = " in frame " + std::to_string(frame) + "\n";
        std::istringstream lines(s_Run->output);
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, 20, "AnimationProbe tick ") == 0 && (line + "\n").find(suffix) != std::string::npos)
                labels.push_back(line.substr(20, 5));
        return labels;
    };
    EXPECT_EQ((std::vector<std::string>{"b0.95", "c1.00", "d0.00", "e0.05"}), ticksIn(141));
    EXPECT_EQ((std::vector<std::string>{"b0.95", "c1.00", "b0.95"}), ticksIn(151));
    EXPECT_TRUE(ticksIn(140).empty());
    EXPECT_TRUE(ticksIn(150).empty());
}
} // namespace
