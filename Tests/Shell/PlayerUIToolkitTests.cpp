// The UI toolkit's core in the running player: the widget, panel, batch
// renderer, toolbox, overlay and real-time suites of the probe script pass,
// and a panel of two materials clipped to a 200-unit square before an
// orthographic UI camera (one world unit per pixel, the origin at the
// screen's centre) shows each clip mode in the frame: a red quad 400 by 100
// at the centre and a green one 60 by 20 below it.
#include <gtest/gtest.h>

#include <cmath>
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
    // The probe's order cells: quads of two materials in one panel, with a
    // quad of each far behind (as a hidden screen's); of two materials the
    // nearer quad is drawn on top, of one material at one z the deeper one.
    ExpectPixels(frame, {{"a label nearer than a picture", -225, 200, 0, 10, 240, 255},
                         {"a picture nearer than a deeper label", -150, 200, 240, 255, 0, 10},
                         {"one material at one z, the deeper quad", -75, 200, 240, 255, 0, 10},
                         {"the front quad of the sandwich", 75, 200, 240, 255, 0, 10},
                         {"the middle quad of the sandwich", 90, 200, 0, 10, 240, 255},
                         {"the back quad of the sandwich", 100, 200, 240, 255, 0, 10}});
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
// submits; a drop-down picks a choice that a restart brings back; a 50-row
// list drags, springs back, glides and keeps its bar in step; a key
// shortcut presses and clicks (not while an entry types) and Shift turns a
// navigator's Tab round. The probe's own checks (highlights, copies, the
// mouse rules, callbacks, typing, saved entries, navigation keys, the event
// relay, the language picker, child centring, a collider fitted to its
// widgets and hit by a real ray) pass in the same run.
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
                         // The drop-down opens; its second item is picked.
                         "230 touch 1 began 450 100\n"
                         "231 touch 1 ended 450 100\n"
                         "250 touch 1 began 450 166\n"
                         "251 touch 1 ended 450 166\n"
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
                         "405 touch 1 ended 200 300\n"
                         // The handle is dragged 60 pixels to the right.
                         "500 touch 1 began 560 700\n"
                         "501 touch 1 moved 590 700\n"
                         "502 touch 1 moved 620 700\n"
                         "503 touch 1 ended 620 700\n"
                         // The key shortcut: "b" held for four frames; then
                         // again while a text entry has the typing focus.
                         "610 key b down\n"
                         "614 key b up\n"
                         "622 key b down\n"
                         "624 key b up\n"
                         // Shift held round a Tab sent to two navigators.
                         "640 key left shift down\n"
                         "647 key left shift up\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle, "-frames 660 -input " + input,
                           &output))
        << output;
    EXPECT_EQ(std::string::npos, output.find("UIInputProbe FAILED")) << output;
    const size_t done = output.find("\nUIInputProbe checks done: ");
    ASSERT_NE(std::string::npos, done) << output;
    EXPECT_GE(std::atoi(output.c_str() + done + 27), 45) << "the probe ran its checks\n" << output;
    EXPECT_NE(std::string::npos, output.find(", failed 0")) << output;
    EXPECT_NE(std::string::npos, output.find("UIInputProbe platform 8 camera touch True mouse False")) << output;
    // The keys, relay, language picker, centring and fitted-collider checks,
    // the last of them after the scripted keys.
    const size_t keys = output.find("\nUIInputProbe key checks done: ");
    ASSERT_NE(std::string::npos, keys) << output;
    EXPECT_GE(std::atoi(output.c_str() + keys + 31), 25) << "the key checks ran\n" << output;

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
        "Entry EntrySubmitted 'Abcdefgh'", "Entry SelectionChanged false",
        // The drop-down: a click opens it; the press on an item picks the
        // item and takes the selection away, which closes the list.
        "Drop PressChanged true", "Drop PressChanged false", "Drop SelectionChanged true", "Drop Clicked",
        "Drop OnSelectionChanged Green", "Drop SelectionChanged false",
        // The dragged handle: the drag turns its click off (60 pixels is past
        // the touch slop), but it ends over the handle, which it selects.
        "Handle PressChanged true", "Handle Dragged (60,0)", "Handle PressChanged false", "Handle SelectionChanged true"};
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

    // The object dragger moves its handle with the finger, no glide after.
    EXPECT_NE(std::string::npos, output.find("\nUIInputProbe handle moved 60.0 0.0\n")) << output;

    // The first run started from the first choice; a restart with the same
    // preferences starts from the saved one.
    EXPECT_NE(std::string::npos, output.find("\nUIInputProbe drop-down starts with Red\n")) << output;
    std::string restarted;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle, "-frames 4", &restarted)) << restarted;
    EXPECT_NE(std::string::npos, restarted.find("\nUIInputProbe drop-down starts with Green\n")) << restarted;
}

namespace
{
// The pixel at (x, y) from the screen's top left.
const uint8_t* FromTopLeft(const UIFrame& frame, unsigned x, unsigned y)
{
    return PixelAt(frame.rgba, frame.width, frame.height, x, frame.height - 1 - y);
}
} // namespace

namespace
{
// The start times, in seconds, of the bursts of the click's 2205 Hz in the
// sound: windows of 10 ms where its amplitude rises past a tenth of full
// scale after at least one window below it.
std::vector<double> ClickOnsets(const std::vector<float>& sound)
{
    const size_t window = 441;
    std::vector<double> onsets;
    bool inBurst = false;
    for (size_t at = 0; at + window <= sound.size(); at += window)
    {
        const bool loud = AmplitudeAt(sound, at, window, 2205.0) > 0.1;
        if (loud && !inBurst)
            onsets.push_back(double(at) / 44100.0);
        inBurst = loud;
    }
    return onsets;
}
} // namespace

// The sample level's toolkit screen, tapped through in the running player:
// the button clicks (and turns green), a row of the list clicks, the list
// scrolls under a flick and stays clipped to its window, the drop-down opens
// and its second item is picked, and the entry takes a name through the
// on-screen keyboard, its filter capitalising it. The button's click, the
// drop-down's opening and its pick each sound the click clip once, heard in
// the run's mixed sound over the level's own tone.
TEST(PlayerUIToolkit, TheToolkitScreenAnswersTapsEndToEnd)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("UIToolkitScreen", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = MakeTempFolder("korva-ui-screen-home-");
    const std::string input = bundle + "/input.txt";
    const std::string shot = bundle + "/frame.png";
    const std::string sound = bundle + "/sound.wav";
    WriteTextFile(input, "4 touch 1 began 120 60\n"
                         "5 touch 1 ended 120 60\n"
                         "20 touch 1 began 120 230\n"
                         "21 touch 1 ended 120 230\n"
                         "40 touch 1 began 120 380\n"
                         "41 touch 1 moved 120 330\n"
                         "42 touch 1 moved 120 280\n"
                         "43 touch 1 moved 120 230\n"
                         "44 touch 1 ended 120 230\n"
                         "80 touch 1 began 120 480\n"
                         "81 touch 1 ended 120 480\n"
                         "100 touch 1 began 120 540\n"
                         "101 touch 1 ended 120 540\n"
                         "120 touch 1 began 120 720\n"
                         "121 touch 1 ended 120 720\n"
                         "125 keyboard text ilka  varn\n"
                         "130 keyboard done\n");
    UIFrame frame;
    const int status = RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle + " KORVA_AUDIO_OUTPUT=wav:" + sound,
                                 "-frames 150 -input " + input + " -screenshot " + shot, &frame.output);
    const std::string& out = frame.output;
    ASSERT_EQ(0, status) << out;
    const size_t clicked = out.find("\nUIToolkitScreen clicked Play Button\n");
    ASSERT_NE(std::string::npos, clicked) << out;
    const size_t row = out.find("\nUIToolkitScreen row 0\n", clicked);
    ASSERT_NE(std::string::npos, row) << out;
    // The list's clip centre: its top aligned at rest (2 pixels of margin
    // above the first row), then far down the list after the flick.
    EXPECT_NE(std::string::npos, out.find("\nUIToolkitScreen frame 30 list at -2\n", row)) << out;
    const size_t flicked = out.find("\nUIToolkitScreen frame 90 list at -");
    ASSERT_NE(std::string::npos, flicked) << out;
    EXPECT_GT(std::atoi(out.c_str() + flicked + 35), 100) << "the flick scrolled\n" << out;
    // The first choice is shown at start, then the picked one.
    const size_t picked = out.find("\nUIToolkitScreen picked Green\n", out.find("\nUIToolkitScreen picked Red\n"));
    ASSERT_NE(std::string::npos, picked) << out;
    EXPECT_NE(std::string::npos, out.find("\nUIToolkitScreen entered Ilka Varn\n", picked)) << out;

    ASSERT_TRUE(ReadPng(shot, frame.rgba, frame.width, frame.height)) << out;
    const uint8_t* button = FromTopLeft(frame, 120, 60);
    EXPECT_TRUE(button[0] < 30 && button[1] > 220 && button[2] < 30)
        << "the clicked button is green: " << int(button[0]) << "," << int(button[1]) << "," << int(button[2]);
    const uint8_t* inWindow = FromTopLeft(frame, 120, 300);
    EXPECT_TRUE(inWindow[2] > 200 || (inWindow[0] > 200 && inWindow[1] > 200))
        << "a blue or yellow row fills the window: " << int(inWindow[0]) << "," << int(inWindow[1]) << ","
        << int(inWindow[2]);
    const uint8_t* belowWindow = FromTopLeft(frame, 120, 420);
    EXPECT_TRUE(belowWindow[0] < 10 && belowWindow[1] < 10 && belowWindow[2] < 10)
        << "rows below the window are clipped: " << int(belowWindow[0]) << "," << int(belowWindow[1]) << ","
        << int(belowWindow[2]);
    // The drop-down has closed again (no grey panel below it); the entry's
    // white face stands clear of the level's own GUI.
    const uint8_t* belowDrop = FromTopLeft(frame, 120, 540);
    EXPECT_TRUE(belowDrop[0] < 10 && belowDrop[1] < 10 && belowDrop[2] < 10)
        << "the list closed: " << int(belowDrop[0]) << "," << int(belowDrop[1]) << "," << int(belowDrop[2]);
    const uint8_t* entryFace = FromTopLeft(frame, 210, 720);
    EXPECT_TRUE(entryFace[0] > 240 && entryFace[1] > 240 && entryFace[2] > 240)
        << "the entry's face: " << int(entryFace[0]) << "," << int(entryFace[1]) << "," << int(entryFace[2]);
    // The entered name in black letters on the entry's face, and the picked
    // choice on the drop-down's.
    int entryInk = 0, captionInk = 0;
    for (unsigned x = 30; x < 200; ++x)
        for (unsigned dy = 0; dy < 20; ++dy)
        {
            const uint8_t* e = FromTopLeft(frame, x, 710 + dy);
            entryInk += e[0] < 80 && e[1] < 80 && e[2] < 80;
            const uint8_t* c = FromTopLeft(frame, x, 470 + dy);
            captionInk += c[0] < 80 && c[1] < 80 && c[2] < 80;
        }
    EXPECT_GT(entryInk, 40) << "the entered name shows";
    EXPECT_GT(captionInk, 20) << "the picked choice shows";

    // Three clicks: the button's release in frame 5, the drop-down's opening
    // in frame 81 and its pick in frame 100 (a pick answers the press). The
    // level's 441 Hz tone plays throughout and leaves the click's pitch alone.
    EXPECT_EQ(std::string::npos, out.find("UIToolkitScreen has no click sound")) << out;
    const std::vector<float> left = LeftChannel(sound);
    ASSERT_GT(left.size(), 44100u) << "the run's sound covers its 150 frames";
    EXPECT_LT(AmplitudeAt(left, 0, 2205, 2205.0), 0.01) << "no click before the first tap";
    const std::vector<double> onsets = ClickOnsets(left);
    ASSERT_EQ(3u, onsets.size()) << "three clicks";
    EXPECT_NEAR(5.0 / 60, onsets[0], 0.06);
    EXPECT_NEAR(76.0 / 60, onsets[1] - onsets[0], 0.04);
    EXPECT_NEAR(19.0 / 60, onsets[2] - onsets[1], 0.04);
    // Each click lasts its clip's 40 ms at the pitch of the clip.
    const size_t at = size_t(onsets[0] * 44100) + 441;
    EXPECT_GT(AmplitudeAt(left, at, 882, 2205.0), 0.2) << "the click at full effects volume";
    EXPECT_LT(AmplitudeAt(left, at + 3 * 882, 882, 2205.0), 0.01) << "and over after its 40 ms";
}
