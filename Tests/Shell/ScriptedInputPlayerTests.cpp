#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fstream>
#include <sstream>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/ScriptedInput.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A copy of the sample bundle whose level script prints the shell's touch
// records and acceleration samples every frame.
std::string BundleWithInputScript()
{
    const std::string bundle = MakeTempFolder("korva-input-bundle-");
    EXPECT_EQ(0, std::system(("cp -R " + std::string(KORVA_SAMPLE_BUNDLE) + "/. " + bundle).c_str()));
    EXPECT_EQ(0, std::system(
                     ("cp " + std::string(SHELL_PLAYER_SCRIPTS_DLL) + " " + bundle + "/Data/Managed/SampleScripts.dll")
                         .c_str()));
    return bundle;
}

TEST(ScriptedInputPlayer, ATapInTheInputFileReachesTheTouchRecordsOnItsFrame)
{
    const std::string bundle = BundleWithInputScript();
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, "# a tap that begins and ends before frame 4\n"
                         "4 touch 0 began 320 480\n"
                         "4 touch 0 ended 320 480\n"
                         "\n"
                         "6 accel 0.5 0 -1\n"
                         "6 key space down\n"
                         "7 key space up\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 7 -input " + input, &output)) << output;
    // Began in frame 4 (640 x 960 pixels, origin bottom left), ended in 5,
    // nothing before or after.
    EXPECT_EQ(1u, CountConsoleLines(output, "FrameCounter touch finger 0 phase 0 at (320, 480) taps 1 in update 4\n"))
        << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "FrameCounter touch finger 0 phase 3 at (320, 480) taps 1 in update 5\n"))
        << output;
    EXPECT_EQ(2u, CountConsoleLines(output, "FrameCounter touch ")) << output;
    // The sample went through the motion queue into frame 6's list, which
    // stays until a later sample arrives.
    EXPECT_EQ(1u, CountConsoleLines(output, "FrameCounter acceleration (50, 0, -100) in update 6\n")) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "FrameCounter acceleration (50, 0, -100) in update 7\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("acceleration (50, 0, -100) in update 5")) << output;
    EXPECT_EQ(std::string::npos, output.find("unknown key name")) << output;
}

TEST(ScriptedInputPlayer, AMalformedInputFileIsRefusedBeforeLaunchWithItsLine)
{
    const std::string bundle = BundleWithInputScript();
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"2 touch 0 began 1 2\n3 touch 0 wiggled 1 2\n", "input.txt:2: a touch is"},
        {"0 key space down\n", "input.txt:1: the frame must be a whole number from 1, not '0'"},
        {"5 accel 1 2\n", "input.txt:1: an accelerometer sample is"},
        {"5 key left shift\n", "input.txt:1: a key is"},
        {"5 jump\n", "input.txt:1: unknown event 'jump'"},
        {"5 touch 1 began nan 3\n", "input.txt:1: a touch needs a position"},
    };
    for (const Case& c : cases)
    {
        WriteTextFile(bundle + "/input.txt", c.text);
        std::string output;
        EXPECT_EQ(1, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 2 -input " + bundle + "/input.txt", &output))
            << c.text;
        EXPECT_NE(std::string::npos, output.find(c.error)) << c.text << output;
        EXPECT_EQ(std::string::npos, output.find("applicationDidFinishLaunching")) << c.text;
    }
    std::string output;
    EXPECT_EQ(1, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-input " + bundle + "/missing.txt", &output));
    EXPECT_NE(std::string::npos, output.find("missing.txt: cannot be read")) << output;
}

TEST(ScriptedInput, EventsComeOutByFrameInFileOrder)
{
    ScriptedInput input;
    std::string error;
    ASSERT_TRUE(
        input.Parse("3 key a down\n2 touch 1 began 5 6\n3 key left shift up\n2 touch 1 lost\n9 accel 0 0 1\n", "t", &error))
        << error;
    EXPECT_TRUE(input.TakeNextFrameUpTo(1).empty());
    // Frames 2 and 3 are both due: one call takes frame 2 only, the next
    // frame 3, so the two never arrive as one batch.
    std::vector<InputEvent> events = input.TakeNextFrameUpTo(3);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(InputEvent::kTouchBegan, events[0].type);
    EXPECT_EQ(1, events[0].finger);
    EXPECT_EQ(5.0f, events[0].x);
    EXPECT_EQ(InputEvent::kTouchLost, events[1].type);
    events = input.TakeNextFrameUpTo(3);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(InputEvent::kKeyDown, events[0].type);
    EXPECT_EQ("a", events[0].key);
    EXPECT_EQ(InputEvent::kKeyUp, events[1].type);
    EXPECT_EQ("left shift", events[1].key) << "a key name of two words";
    EXPECT_TRUE(input.TakeNextFrameUpTo(8).empty());
    events = input.TakeNextFrameUpTo(100);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(1.0f, events[0].z);
    EXPECT_TRUE(input.Empty());
}

// A wait holds the events after it until its text was printed after the
// first acting event since the previous wait (output before that tap is not
// looked at, output between two tries of a tap is); the later events then
// count their frames from the frame it passed. A screenshot or a quit is no
// acting event, and an input without a wait keeps no output.
TEST(ScriptedInput, AWaitHoldsTheLaterEventsUntilItsTextIsPrintedAfterTheTapBeforeIt)
{
    ScriptedInput input;
    std::string error;
    ASSERT_TRUE(input.Parse("1 touch 1 began 5 6\n"
                            "2 touch 1 moved 5 6\n"
                            "3 wait request /api/cards #\n"
                            "3 wait LoadingScreen: done\n"
                            "5 touch 1 ended 5 6\n"
                            "5 screenshot /tmp/a.png\n"
                            "6 wait home: open\n"
                            "7 quit\n",
                            "t", &error))
        << error;
    EXPECT_TRUE(input.HasWaits());
    input.NoteOutput("request /api/cards #1 code 1\n");
    ASSERT_EQ(1u, input.TakeNextFrameUpTo(1).size());
    // The line came before the first tap: it does not count; one between
    // the two taps does.
    input.NoteOutput("LoadingScreen: done, data version 1\n");
    ASSERT_EQ(1u, input.TakeNextFrameUpTo(2).size());
    EXPECT_TRUE(input.TakeNextFrameUpTo(3).empty());
    EXPECT_TRUE(input.TakeNextFrameUpTo(10).empty());
    input.NoteOutput("request /api/cards #2 code 1 in 3 ms\n");
    // Both waits of the same tap see the lines in either order; they pass at
    // frame 11, so the events of frame 5 come at frame 13.
    EXPECT_TRUE(input.TakeNextFrameUpTo(11).empty());
    EXPECT_EQ(8, input.Delay());
    EXPECT_TRUE(input.TakeNextFrameUpTo(12).empty());
    std::vector<InputEvent> events = input.TakeNextFrameUpTo(13);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(InputEvent::kTouchEnded, events[0].type);
    EXPECT_EQ(InputEvent::kScreenshot, events[1].type);
    // The wait after it looks at the output after the ended touch only.
    input.NoteOutput("home: open\n");
    EXPECT_TRUE(input.TakeNextFrameUpTo(14).empty());
    events = input.TakeNextFrameUpTo(15);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kQuit, events[0].type);
    EXPECT_TRUE(input.Empty());

    ScriptedInput plain;
    ASSERT_TRUE(plain.Parse("2 touch 1 began 5 6\n", "t", &error)) << error;
    EXPECT_FALSE(plain.HasWaits());
}

// A when brings the events after it forward to the read after its text was
// printed (in a wait's window: output before the tap before it is not
// looked at), and the events after those by as many frames; without the
// text it passes at its own frame as the events before it count theirs. A
// wait after it counts from there.
TEST(ScriptedInput, AWhenBringsTheLaterEventsForwardOnceItsTextIsPrinted)
{
    ScriptedInput input;
    std::string error;
    ASSERT_TRUE(input.Parse("100 when Probe ready for tap 0 True\n"
                            "100 touch 1 began 5 6\n"
                            "102 touch 1 ended 5 6\n"
                            "250 when Probe ready for tap 1 True\n"
                            "250 touch 1 began 7 8\n"
                            "400 when Probe ready for tap 2 True\n"
                            "400 key a down\n"
                            "402 wait home: open\n"
                            "410 quit\n",
                            "t", &error))
        << error;
    EXPECT_TRUE(input.HasWaits());
    EXPECT_TRUE(input.TakeNextFrameUpTo(3).empty());
    input.NoteOutput("Probe ready for tap 0 True\nProbe ready for tap 1 True\n");
    std::vector<InputEvent> events = input.TakeNextFrameUpTo(4);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kTouchBegan, events[0].type);
    EXPECT_EQ(-96, input.Delay());
    EXPECT_TRUE(input.TakeNextFrameUpTo(5).empty());
    events = input.TakeNextFrameUpTo(6);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kTouchEnded, events[0].type);
    // Tap 1's line came before tap 0 was taken: the next tap comes at its
    // own frame, 150 frames after tap 0.
    EXPECT_TRUE(input.TakeNextFrameUpTo(153).empty());
    events = input.TakeNextFrameUpTo(154);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(7.0f, events[0].x);
    EXPECT_EQ(-96, input.Delay());
    // A line that holds the text among others passes the when at once.
    input.NoteOutput("Probe hits button\nProbe ready for tap 2 True at frame 200\n");
    events = input.TakeNextFrameUpTo(200);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kKeyDown, events[0].type);
    EXPECT_EQ(-200, input.Delay());
    // The wait after it holds from frame 202 until its line; the quit
    // comes 8 frames after it passed.
    EXPECT_TRUE(input.TakeNextFrameUpTo(230).empty());
    input.NoteOutput("home: open\n");
    EXPECT_TRUE(input.TakeNextFrameUpTo(231).empty());
    EXPECT_EQ(-171, input.Delay());
    events = input.TakeNextFrameUpTo(239);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kQuit, events[0].type);
    EXPECT_TRUE(input.Empty());
}

// In the running player: a tap named at frame 40 comes at the first read
// once the line it waits for was printed at launch, and the quit after a
// when whose line never comes ends the run at its frame as brought forward.
TEST(ScriptedInputPlayer, AWhenLineBringsTheTapForwardToTheFrameAfterItsConsoleLine)
{
    const std::string bundle = BundleWithInputScript();
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, "40 when applicationDidFinishLaunching\n"
                         "40 touch 0 began 320 480\n"
                         "41 touch 0 ended 320 480\n"
                         "60 when a line the player never prints\n"
                         "60 quit\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 100 -input " + input, &output)) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "FrameCounter touch finger 0 phase 0 at (320, 480) taps 1 in update 3\n"))
        << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "FrameCounter touch finger 0 phase 3 at (320, 480) taps 1 in update 4\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("-> the input ends the run at frame 22")) << output;
}

// Keyboard lines: the text keeps its inner and trailing spaces and its
// escapes become a line break and a backslash; done and cancel stand alone.
TEST(ScriptedInput, KeyboardLinesCarryTheTextAndTheButtons)
{
    ScriptedInput input;
    std::string error;
    ASSERT_TRUE(input.Parse("4 keyboard text Ilka  of the  North \n"
                            "4   keyboard\ttext\tline\\none\\\\two\n"
                            "4 keyboard text\n"
                            "4 keyboard text #not a comment\n"
                            "5 keyboard done\n"
                            "6 keyboard cancel\n",
                            "t", &error))
        << error;
    std::vector<InputEvent> events = input.TakeNextFrameUpTo(4);
    ASSERT_EQ(4u, events.size());
    EXPECT_EQ(InputEvent::kKeyboardText, events[0].type);
    EXPECT_EQ("Ilka  of the  North ", events[0].text);
    EXPECT_EQ("line\none\\two", events[1].text);
    EXPECT_EQ("", events[2].text);
    EXPECT_EQ("#not a comment", events[3].text);
    events = input.TakeNextFrameUpTo(5);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kKeyboardDone, events[0].type);
    events = input.TakeNextFrameUpTo(6);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kKeyboardCancel, events[0].type);

    // Page lines: one script word, then its answer as a keyboard text.
    ScriptedInput page;
    ASSERT_TRUE(page.Parse("3 page answer bridge.call()  go:a=1 b\\n\n"
                           "3 page answer bridge.call()\n"
                           "3 page navigate korva:go\n",
                           "t", &error))
        << error;
    events = page.TakeNextFrameUpTo(3);
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(InputEvent::kPageAnswer, events[0].type);
    EXPECT_EQ("bridge.call()", events[0].key);
    EXPECT_EQ(" go:a=1 b\n", events[0].text);
    EXPECT_EQ("", events[1].text);
    EXPECT_EQ(InputEvent::kPageNavigate, events[2].type);
    EXPECT_EQ("korva:go", events[2].text);

    const struct
    {
        const char* text;
        const char* error;
    } refused[] = {
        {"4 keyboard text a\\tb\n", "t:1: a keyboard text escapes only"},
        {"4 keyboard text ends in \\\n", "t:1: a keyboard text escapes only"},
        {"4 keyboard\n", "t:1: the keyboard is '<frame> keyboard text <text>' or '<frame> keyboard done|cancel'"},
        {"4 keyboard done now\n", "t:1: the keyboard is"},
        {"4 keyboard open\n", "t:1: the keyboard is"},
        {"4 page answer s a\\tb\n", "t:1: a page answer escapes only"},
        {"4 page answer\n",
         "t:1: a page line is '<frame> page answer <script> <result>' or '<frame> page navigate <address>'"},
        {"4 page navigate\n", "t:1: a page line is"},
        {"4 page navigate a b\n", "t:1: a page line is"},
        {"4 page tap a\n", "t:1: a page line is"},
        {"4 wait\n", "t:1: a wait is '<frame> wait <text>'"},
        {"4 wait  \n", "t:1: a wait is"},
        {"4 wait a\\nb\n", "t:1: a wait is"},
        {"4 when\n", "t:1: a when is '<frame> when <text>'"},
        {"4 quit now\n", "t:1: a quit is '<frame> quit'"},
    };
    for (const auto& c : refused)
    {
        ScriptedInput bad;
        EXPECT_FALSE(bad.Parse(c.text, "t", &error)) << c.text;
        EXPECT_EQ(0u, error.find(c.error)) << c.text << error;
    }
}
} // namespace

namespace
{
TEST(PlayerPrefsInThePlayer, ARunOfThePlayerKeepsThePreferencesOfAnEarlierRunAndSavesAtQuit)
{
    const std::string home = MakeTempFolder("korva-home-");
    const std::string path = home + "/Library/Preferences/KorvaPlayer.defaults";
    // An earlier run's file, its entries out of the store's key order.
    ASSERT_EQ(0, std::system(("mkdir -p " + home + "/Library/Preferences").c_str()));
    WriteTextFile(path, "KorvaUserDefaults 1\ns\tplayer_name\tIlka\nq\tKorvaGraphicsQuality\t2\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + std::string(KORVA_SAMPLE_BUNDLE), "-frames 2",
                           &output))
        << output;
    // The pause and the shutdown saved the store again, values intact, in
    // the current format with its end line.
    EXPECT_EQ("KorvaUserDefaults 2\nq\tKorvaGraphicsQuality\t2\ns\tplayer_name\tIlka\nend 2 64\n", ReadFile(path));
    UserDefaults later(path);
    UserDefaults::Value v;
    ASSERT_TRUE(later.ValueForKey("KorvaGraphicsQuality", &v));
    EXPECT_EQ(2, v.integer);
    ASSERT_TRUE(later.ValueForKey("player_name", &v));
    EXPECT_EQ("Ilka", v.text);
    EXPECT_EQ(std::string::npos, output.find("User defaults:")) << output;

    // The saved store cut short: the next run says so and keeps the cut file.
    const std::string saved = ReadFile(path);
    const std::string cut = saved.substr(0, saved.size() / 2);
    WriteTextFile(path, cut);
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + std::string(KORVA_SAMPLE_BUNDLE), "-frames 2",
                           &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("User defaults: " + path + " is truncated")) << output;
    EXPECT_EQ(cut, ReadFile(path + ".bad"));
}
} // namespace
