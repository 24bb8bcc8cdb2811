// The UI toolkit's core in the running player: the widget, panel, batch
// renderer, toolbox, overlay and real-time suites of the probe script pass,
// and a panel of two materials clipped to a 200-unit square before an
// orthographic UI camera (one world unit per pixel, the origin at the
// screen's centre) shows each clip mode in the frame: a red quad 400 by 100
// at the centre and a green one 60 by 20 below it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
struct UIFrame
{
    std::string output;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
};

// Runs the probe with the panel's clip mode; false (with the reason) when
// the run or its screenshot fails.
::testing::AssertionResult RunProbe(int clipMode, UIFrame& frame)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("UIToolkitProbe", &error);
    if (bundle.empty())
        return ::testing::AssertionFailure() << error;
    const std::string home = MakeTempFolder("korva-ui-home-");
    const std::string shot = bundle + "/frame.png";
    const int status = RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle +
                                     " KORVA_UI_PROBE_CLIP=" + std::to_string(clipMode),
                                 "-frames 6 -screenshot " + shot, &frame.output);
    if (status != 0)
        return ::testing::AssertionFailure() << "exit " << status << "\n" << frame.output;
    if (!ReadPng(shot, frame.rgba, frame.width, frame.height))
        return ::testing::AssertionFailure() << "no screenshot\n" << frame.output;
    return ::testing::AssertionSuccess();
}

// The pixel at (dx, dy) from the screen's centre, y upwards.
const uint8_t* At(const UIFrame& frame, int dx, int dy)
{
    return PixelAt(frame.rgba, frame.width, frame.height, frame.width / 2 + dx, frame.height / 2 + dy);
}

struct Expect
{
    const char* where;
    int dx, dy;
    int rMin, rMax, gMin, gMax;
};

void ExpectPixels(const UIFrame& frame, const std::vector<Expect>& expects)
{
    for (const Expect& e : expects)
    {
        const uint8_t* p = At(frame, e.dx, e.dy);
        EXPECT_TRUE(p[0] >= e.rMin && p[0] <= e.rMax && p[1] >= e.gMin && p[1] <= e.gMax && p[2] < 10)
            << e.where << ": (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ")";
    }
}
} // namespace

TEST(PlayerUIToolkit, TheCoreSuitesPassAndAnUnclippedPanelDrawsBothMaterials)
{
    UIFrame frame;
    ASSERT_TRUE(RunProbe(0, frame));
    const std::string& out = frame.output;
    EXPECT_EQ(std::string::npos, out.find("UIToolkitProbe FAILED")) << out;
    const size_t summary = out.find("UIToolkitProbe suites: ");
    ASSERT_NE(std::string::npos, summary) << out;
    EXPECT_NE(std::string::npos, out.find(" passed, 0 failed", summary)) << out;
    EXPECT_GT(std::atoi(out.c_str() + summary + 23), 100) << "the suites ran their checks\n" << out;
    // The batch limit and the whole-quad rule are logged with the count.
    EXPECT_NE(std::string::npos, out.find("too many vertices for one draw call (the limit is 64996); vertices: 65000"))
        << out;
    EXPECT_NE(std::string::npos, out.find("not whole quads); vertices: 6")) << out;
    // Two materials: two batch renderers, each one mesh renderer with one
    // material, so two draw calls.
    EXPECT_NE(std::string::npos, out.find("UIToolkitProbe screen batches 2, single-material renderers 2")) << out;
    EXPECT_EQ(std::string::npos, out.find("UIToolkitProbe clip material")) << "no clip copy without clipping\n" << out;

    ExpectPixels(frame, {{"centre", 0, 0, 240, 255, 0, 10},
                         {"inside the clip square", 95, 0, 240, 255, 0, 10},
                         {"beyond the clip square, unclipped", 150, 0, 240, 255, 0, 10},
                         {"past the red quad's end", 250, 0, 0, 10, 0, 10},
                         {"the second material's quad", 0, -80, 0, 10, 240, 255}});
}

TEST(PlayerUIToolkit, HardAndSoftClippingShowInTheFrame)
{
    UIFrame hard;
    ASSERT_TRUE(RunProbe(1, hard));
    EXPECT_EQ(std::string::npos, hard.output.find("UIToolkitProbe FAILED")) << hard.output;
    // The clip rectangle (centre 0, half sizes 100) reaches the clip copy.
    EXPECT_NE(std::string::npos,
              hard.output.find("UIToolkitProbe clip material UI/Unlit Vertex Colour (Hard Clip) scale 0.01"))
        << hard.output;
    ExpectPixels(hard, {{"centre", 0, 0, 240, 255, 0, 10},
                        {"just inside the edge", 95, 0, 240, 255, 0, 10},
                        {"just outside the edge", 105, 0, 0, 10, 0, 10},
                        {"well outside", 150, 0, 0, 10, 0, 10},
                        {"left, outside", -150, 0, 0, 10, 0, 10},
                        {"the second material inside", 0, -80, 0, 10, 240, 255}});

    UIFrame soft;
    ASSERT_TRUE(RunProbe(3, soft));
    EXPECT_NE(std::string::npos,
              soft.output.find(
                  "UIToolkitProbe clip material UI/Unlit Vertex Colour (Soft Clip) scale 0.01 offset 0 sharpness 2.5"))
        << soft.output;
    // The soft edge is 40 units: full colour up to 60 from the centre, then a
    // fade to nothing at 100 (an eighth of the colour at 95).
    ExpectPixels(soft, {{"centre", 0, 0, 240, 255, 0, 10},
                        {"before the soft edge", 50, 0, 240, 255, 0, 10},
                        {"in the soft edge", 80, 0, 110, 145, 0, 10},
                        {"near the edge", 95, 0, 20, 45, 0, 10},
                        {"outside", 150, 0, 0, 10, 0, 10},
                        {"the second material half faded", 0, -80, 0, 10, 110, 145}});
}

// The toolkit's motion, layout and tick boxes in the running player: the
// update manager's order, the tweens' delay and pass boundaries and the
// springs on a virtual clock, the animation driver over a test playback,
// grid and table layouts, the screen scaler at 240, 768 and 2048 pixels,
// the anchor and area fitter, a radio group's announcements in order,
// real-time tweens and delayed destroys moving while the time scale is 0,
// and the press feedback and trigger actions answering the UI camera's
// event messages.
TEST(PlayerUIToolkit, MotionLayoutAndTickBoxSuitesPass)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("UIMotionProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 12", &output)) << output;
    EXPECT_EQ(std::string::npos, output.find("UIMotionProbe FAILED")) << output;
    const size_t summary = output.find("UIMotionProbe suites: ");
    ASSERT_NE(std::string::npos, summary) << output;
    EXPECT_NE(std::string::npos, output.find(" passed, 0 failed", summary)) << output;
    EXPECT_GT(std::atoi(output.c_str() + summary + 22), 140) << "the suites ran their checks\n" << output;
    // The volume tween without an audio source says so in the log (the
    // probe counts that it does so once).
    EXPECT_NE(std::string::npos, output.find("UIVolumeTween: the object has no audio source to fade")) << output;
}

namespace
{
// The UI camera's event lines of a run, in order, without their frames.
std::vector<std::string> EventLines(const std::string& output)
{
    std::vector<std::string> lines;
    // The player also copies each console line to its log with a prefix;
    // only the lines that start with the text count.
    const std::string prefix = "\nUIInputProbe event ";
    size_t at = 0;
    while ((at = output.find(prefix, at)) != std::string::npos)
    {
        const size_t end = output.find('\n', at + 1);
        std::string line = output.substr(at + prefix.size(), end - at - prefix.size());
        const size_t frame = line.rfind(" at ");
        lines.push_back(line.substr(0, frame));
        at = end;
    }
    return lines;
}

// The list positions the probe logged, by frame.
std::map<int, float> ListPositions(const std::string& output)
{
    std::map<int, float> positions;
    const std::string prefix = "\nUIInputProbe list ";
    size_t at = 0;
    while ((at = output.find(prefix, at)) != std::string::npos)
    {
        int frame = 0;
        float y = 0, bar = 0;
        if (std::sscanf(output.c_str() + at + prefix.size(), "%d y %f bar %f", &frame, &y, &bar) == 3)
            positions[frame] = y;
        at += prefix.size();
    }
    return positions;
}

// The last logged position at or before the frame.
float PositionAt(const std::map<int, float>& positions, int frame)
{
    auto it = positions.upper_bound(frame);
    return it == positions.begin() ? 0.0f : std::prev(it)->second;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
} // namespace

// Scripted touches reach box colliders through the engine's ray casts and
// come back as the UI camera's events in their exact order: a tap, presses
// that travel 39 and 41 pixels, a drag dropped on another object, a short
// slide that still clicks where it began, and a tap on a text entry whose
// on-screen keyboard types (digits filtered, eight characters at most) and
// submits; a 50-row list drags, springs back, glides and keeps its bar in
// step. The probe's own checks (highlights, copies, the mouse rules,
// callbacks, typing, saved entries) pass in the same run.
TEST(PlayerUIToolkit, ScriptedTouchesBecomeUICameraEventsInOrder)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("UIInputProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = MakeTempFolder("korva-ui-input-home-");
    const std::string input = bundle + "/input.txt";
    // A is centred at (100, 100) from the top left, B at (300, 100), C at
    // (380, 100), each 80 x 40; the entry at (200, 250), 200 x 40.
    WriteTextFile(input, "4 touch 1 began 100 100\n"
                         "5 touch 1 ended 100 100\n"
                         "40 touch 1 began 80 100\n"
                         "41 touch 1 moved 119 100\n"
                         "42 touch 1 ended 119 100\n"
                         "80 touch 2 began 70 100\n"
                         "81 touch 2 moved 111 100\n"
                         "82 touch 2 ended 111 100\n"
                         "120 touch 1 began 100 100\n"
                         "121 touch 1 moved 200 100\n"
                         "122 touch 1 moved 300 100\n"
                         "123 touch 1 ended 300 100\n"
                         "150 touch 1 began 330 100\n"
                         "151 touch 1 moved 360 100\n"
                         "152 touch 1 ended 360 100\n"
                         "200 touch 1 began 200 250\n"
                         "201 touch 1 ended 200 250\n"
                         "205 keyboard text Ab1cdefghijk\n"
                         "210 keyboard done\n"
                         // The list: pulled down past its top edge and let go,
                         // then flicked up.
                         "300 touch 1 began 200 380\n"
                         "301 touch 1 moved 200 430\n"
                         "302 touch 1 moved 200 480\n"
                         "303 touch 1 moved 200 530\n"
                         "304 touch 1 ended 200 530\n"
                         "400 touch 1 began 200 500\n"
                         "401 touch 1 moved 200 450\n"
                         "402 touch 1 moved 200 400\n"
                         "403 touch 1 moved 200 350\n"
                         "404 touch 1 moved 200 300\n"
                         "405 touch 1 ended 200 300\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle, "-frames 600 -input " + input,
                           &output))
        << output;
    EXPECT_EQ(std::string::npos, output.find("UIInputProbe FAILED")) << output;
    EXPECT_NE(std::string::npos, output.find("UIInputProbe checks done: ")) << output;
    EXPECT_NE(std::string::npos, output.find(", failed 0")) << output;
    EXPECT_NE(std::string::npos, output.find("UIInputProbe platform 8 camera touch True mouse False")) << output;

    const std::vector<std::string> expected = {
        // The tap: the first click after start is no double click.
        "A PressChanged true", "A PressChanged false", "A SelectionChanged true", "A Clicked",
        // 39 pixels of travel: no drag; A stays selected.
        "A PressChanged true", "A PressChanged false", "A Clicked",
        // 41 pixels: the first drag carries the whole travel.
        "A PressChanged true", "A Dragged (41,0)", "A PressChanged false", "A Clicked",
        // Dragged from A and dropped on B.
        "A PressChanged true", "A Dragged (100,0)", "A Dragged (100,0)", "A PressChanged false", "B DroppedOn A",
        // 30 pixels from B to C: B clicks; the press on B ended A's selection.
        "B PressChanged true", "A SelectionChanged false", "B PressChanged false", "B SelectionChanged true",
        "B Clicked",
        // The entry: selected by the tap, typed through the keyboard, submitted.
        "Entry PressChanged true", "B SelectionChanged false", "Entry PressChanged false",
        "Entry SelectionChanged true", "Entry Clicked", "Entry EntryTextChanged 'Abcdefgh'",
        "Entry EntrySubmitted 'Abcdefgh'", "Entry SelectionChanged false"};
    EXPECT_EQ(Joined(expected), Joined(EventLines(output))) << output;

    // The 50-row list. The first 50 pixels of a press start its drag and do
    // not move it; the next 50 move it fully, the 50 after that by half (the
    // list is past its top edge by then, and the rubber band halves). Let go,
    // it springs back exactly to its start.
    const std::map<int, float> y = ListPositions(output);
    EXPECT_EQ(0.0f, PositionAt(y, 301)) << output;
    EXPECT_NEAR(-75.0f, PositionAt(y, 303), 1.0f) << output;
    EXPECT_EQ(0.0f, PositionAt(y, 390)) << "springs back to its start\n" << output;
    // The flick: 150 pixels under the finger, then a glide that carries it on
    // and comes to rest inside the list's range; the bar is in step with the
    // list in every frame.
    const float released = PositionAt(y, 404);
    EXPECT_NEAR(150.0f, released, 1.0f) << output;
    EXPECT_GT(PositionAt(y, 420), released + 20.0f) << "glides on after release\n" << output;
    const float rest = PositionAt(y, 590);
    EXPECT_EQ(rest, PositionAt(y, 570)) << "comes to rest\n" << output;
    EXPECT_LE(rest, 1800.0f);
    EXPECT_NE(std::string::npos, output.find(" frames, 0 out of step")) << output;
}
