// The permission dialog on the running player: a level script asks for the
// web cam, which this run has not granted; the dialog's window is drawn in
// the middle of the screen, and a scripted tap on one of its buttons answers
// the request, which the waiting script then reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The 640 x 960 screen's window: (640 / 2 - 192, 960 / 2 - 77, 385, 155).
const unsigned kWindowX = 128, kWindowY = 403, kWindowW = 385, kWindowH = 155;

struct Shot
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;

    // The pixel at GUI coordinates (from the top left).
    const uint8_t* At(unsigned x, unsigned y) const { return &rgba[(y * width + x) * 4]; }

    // Pixels of the block that are brighter than the level behind it.
    int Bright(unsigned x, unsigned y, unsigned w, unsigned h) const
    {
        int n = 0;
        for (unsigned j = y; j < y + h; ++j)
            for (unsigned i = x; i < x + w; ++i)
                n += (At(i, j)[0] > 150 && At(i, j)[1] > 150 && At(i, j)[2] > 150) ? 1 : 0;
        return n;
    }

    // Pixels of the block in the warning icon's yellow.
    int Yellow(unsigned x, unsigned y, unsigned w, unsigned h) const
    {
        int n = 0;
        for (unsigned j = y; j < y + h; ++j)
            for (unsigned i = x; i < x + w; ++i)
                n += (At(i, j)[0] > 200 && At(i, j)[1] > 150 && At(i, j)[2] < 90) ? 1 : 0;
        return n;
    }
};

// The skin count the asking script logged in a frame, -1 when it did not.
int SkinsInFrame(const std::string& output, int frame)
{
    const std::string suffix = " in frame " + std::to_string(frame) + "\n";
    const std::string prefix = "\nAuthorizationAsker skins ";
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
    {
        const size_t start = at + prefix.size();
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end + 1 - start);
        const size_t split = line.find(' ');
        if (split != std::string::npos && line.substr(split) == suffix)
            return std::atoi(line.c_str());
    }
    return -1;
}

bool Dark(const uint8_t* p) { return p[0] < 90 && p[1] < 90 && p[2] < 110; }
bool Sky(const uint8_t* p) { return p[2] > 180 && p[0] < 150; }

struct Answer
{
    const char* button;
    unsigned x, y; // the tap, in screen points from the top left
    const char* said;
};

// Runs the level with the asking script, only the microphone granted, for
// the frames and input lines given; home is where the run keeps its files.
std::string RunAsker(const std::string& inputLines, int frames, std::string& home)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("AuthorizationAsker", &error);
    EXPECT_FALSE(bundle.empty()) << error;
    if (bundle.empty())
        return "";
    CopyFile(SHELL_PLAYER_SCRIPTS_DLL, bundle + "/Data/Managed/SampleScripts.dll");
    home = MakeTempFolder("korva-authorization-home-");
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, inputLines);
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_USER_AUTHORIZATION_GRANTED=2 KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle,
                           "-frames " + std::to_string(frames) + " -input " + input, &output))
        << output;
    return output;
}

// A tap at frame 5; the screenshot of frame 3 goes to shot.
std::string RunWithTap(const Answer& answer, Shot& shot)
{
    const std::string x = std::to_string(answer.x), y = std::to_string(answer.y);
    std::string home;
    const std::string output =
        RunAsker("5 touch 1 began " + x + " " + y + "\n6 touch 1 ended " + x + " " + y + "\n", 10, home);
    EXPECT_TRUE(ReadPng(home + "/Documents/authorization.png", shot.rgba, shot.width, shot.height)) << output;
    return output;
}
} // namespace

// Each button gives its answer to the script that waits; the window was
// drawn with its frame, title and warning icon while the question was open,
// and nothing else was answered before the tap.
TEST(PlayerAuthorizationDialog, ATapOnAButtonAnswersTheWaitingScript)
{
    if (TestPlayerIsFullAot())
        GTEST_SKIP() << "the stand-in script assembly is not compiled into the ahead-of-time player";
    const Answer answers[] = {
        {"allow", 478, 537, "AuthorizationAsker answered in frame 5: web cam allowed"},
        {"deny", 160, 537, "AuthorizationAsker answered in frame 5: web cam denied"},
        {"always allow", 330, 537, "AuthorizationAsker answered in frame 5: web cam allowed"},
    };
    for (const Answer& answer : answers)
    {
        SCOPED_TRACE(answer.button);
        Shot shot;
        const std::string output = RunWithTap(answer, shot);
        EXPECT_NE(std::string::npos, output.find("AuthorizationAsker asked, done False")) << output;
        EXPECT_NE(std::string::npos, output.find(answer.said)) << output;
        EXPECT_EQ(std::string::npos, output.find("could not be loaded")) << output;
        // The dialog's last skin goes with the dialog.
        EXPECT_EQ(SkinsInFrame(output, 4) - 1, SkinsInFrame(output, 9)) << output;
        ASSERT_EQ(640u, shot.width);
        ASSERT_EQ(960u, shot.height);
        // The title is lit on the window's dark frame, which stands on the
        // level's sky just outside it.
        EXPECT_GT(shot.Bright(kWindowX + 100, kWindowY + 2, kWindowW - 200, 14), 40) << "the title";
        EXPECT_TRUE(Dark(shot.At(kWindowX + 5, kWindowY + 137))) << "the window's frame, left of the deny button";
        EXPECT_TRUE(Dark(shot.At(kWindowX + 200, kWindowY + 150))) << "the window's bottom edge";
        EXPECT_TRUE(Sky(shot.At(kWindowX - 8, kWindowY + 137))) << "left of the window";
        EXPECT_TRUE(Sky(shot.At(kWindowX + 172, kWindowY - 8))) << "above the window";
        // The request text is laid out inside the content box: none of it
        // runs on to the window's right edge, where a line too long for the
        // window would be cut off.
        EXPECT_EQ(0, shot.Bright(kWindowX + kWindowW - 10, kWindowY + 30, 8, 80)) << "the request text is cut off";
        // The warning icon stands left of the text, in the middle of the
        // content box; none of its yellow is on the text's side.
        EXPECT_GT(shot.Yellow(kWindowX + 20, kWindowY + 45, 45, 45), 250) << "the warning icon";
        EXPECT_EQ(0, shot.Yellow(kWindowX + 70, kWindowY + 30, kWindowW - 80, 80)) << "yellow beside the icon";
    }
}

// The dialog makes a fresh skin for every GUI pass; while it stays open for
// many frames (no answer comes) the number of skins stays the same.
TEST(PlayerAuthorizationDialog, AnOpenDialogKeepsTheSkinCountBounded)
{
    if (TestPlayerIsFullAot())
        GTEST_SKIP() << "the stand-in script assembly is not compiled into the ahead-of-time player";
    std::string home;
    const std::string output = RunAsker("", 24, home);
    EXPECT_EQ(std::string::npos, output.find("AuthorizationAsker answered")) << output;
    const int early = SkinsInFrame(output, 4);
    const int late = SkinsInFrame(output, 24);
    ASSERT_GT(early, 0) << output;
    EXPECT_EQ(early, late) << output;
}
