// The game's script libraries in the running player: actions queued from a
// worker thread run on the main thread in the queue's next update, in order, and a
// failing one leaves the others running; the markup demonstration draws a
// linked text through the GUI and reports the link under a tap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

TEST(PlayerGameLibraries, QueuedActionsAndTheMarkupDemoRunInThePlayer)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("GameLibrariesProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // The linked text starts at the document's top left, (5, 50) on screen.
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, "8 touch 1 began 20 56\n"
                         "9 touch 1 ended 20 56\n"
                         "11 touch 1 began 700 600\n"
                         "12 touch 1 ended 700 600\n");
    const std::string shot = bundle + "/frame.png";
    std::string output;
    ASSERT_EQ(0,
              RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 14 -input " + input + " -screenshot " + shot, &output))
        << output;

    EXPECT_NE(std::string::npos, output.find("GameLibrariesProbe queue made: True\n")) << output;
    const size_t queued = output.find("GameLibrariesProbe queued in frame ");
    ASSERT_NE(std::string::npos, queued) << output;
    const int frame = std::atoi(output.c_str() + queued + 35);
    size_t at = queued;
    for (int n = 1; n <= 3; ++n)
    {
        // Queued in the probe's Start, before the queue's first Update: they
        // run in that Update, in queue order.
        const std::string line =
            "GameLibrariesProbe action " + std::to_string(n) + " in frame " + std::to_string(frame) + "\n";
        const size_t found = output.find(line, at);
        EXPECT_NE(std::string::npos, found) << "action " << n << " runs in the queue's next update, in order\n"
                                            << output;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_NE(std::string::npos, output.find("a queued action fails")) << "the failure is logged\n" << output;

    EXPECT_NE(std::string::npos, output.find("MarkupDemo started\n")) << output;
    EXPECT_NE(std::string::npos, output.find("link at its start: probe-link\n")) << output;
    EXPECT_NE(std::string::npos, output.find("MarkupDemo: clicked link probe-link\n")) << output;
    EXPECT_NE(std::string::npos, output.find("MarkupDemo: no link under the click\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("Markup: no font resource")) << output;

    // The link is drawn in the link colour (cyan) where the document sits.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(shot, rgba, width, height));
    int cyan = 0;
    for (unsigned y = height - 70; y < height - 50; ++y)
        for (unsigned x = 5; x < 200; ++x)
        {
            const uint8_t* p = PixelAt(rgba, width, height, x, y);
            if (p[0] < 90 && p[1] > 160 && p[2] > 160)
                ++cyan;
        }
    EXPECT_GT(cyan, 20) << "link-coloured text pixels in the document's first line";
}

// The UI toolkit's fonts and labels in the running player (the probe in the
// sample scripts): a dynamic-font label with colour codes and an outline, a
// bitmap font from the data builder's glyph sheet, a localised label that a
// language switch relabels, right-to-left shaping under the Hebrew locale,
// a symbol whose halves round to even, and a replacement ring refused.
TEST(PlayerGameLibraries, FontsLabelsAndLanguagesRunInThePlayer)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("UITextProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string shot = bundle + "/frame.png";
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 10 -screenshot " + shot, &output)) << output;

    // 13 characters of the dynamic font ("RED and GREEN"), five copies each
    // for the outline: four black offset copies first, the clean text last.
    EXPECT_NE(std::string::npos,
              output.find(
                  "UITextProbe outline quads: 65, first copy RGBA(0, 0, 0, 255), clean text RGBA(255, 32, 32, 255)\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe pixel layout: Pixel font|wraps here\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe localised English: Welcome, [FFD700]traveller[-]!\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe localised Deutsch: Willkommen, [FFD700]Reisende[-]!\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe stored language: Deutsch\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe second catalog gone: True, the first kept: True\n"))
        << output;
    // Under the right-to-left locale the label stores its text in display order.
    EXPECT_NE(std::string::npos, output.find("UITextProbe localised Hebrew: \xD7\x9D\xD7\x99\xD7\x90\xD7\x91\xD7\x94 "
                                             "\xD7\x9D\xD7\x99\xD7\x9B\xD7\x95\xD7\xA8\xD7\x91\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe missing language keeps Hebrew, key now Greeting\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe suffixed key: Tap to play\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe symbol: 2 2 10 12 14\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe symbol quads: 3\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe ring refused: True, A prints at size 23\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UIFontAsset: the replacement fonts lead back to this font")) << output;
    // A ring that saved data holds is followed once round and ends before the repeat.
    EXPECT_NE(std::string::npos,
              output.find("UIFontAsset: the replacement chain repeats; it ends before the repeat: Chain A"))
        << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe loaded ring: size 23, measures 1.22\n")) << output;
    EXPECT_NE(std::string::npos, output.find("UITextProbe font rules: dynamic 128, pixel 0.25, self none, pair broken, "
                                             "twins share True, leaving the atlas keeps True\n"))
        << output;
    // Password: two masks and the last character, on one line without
    // encoding; auto-resize with two lines of the 23-pixel font allowed
    // shrinks the scale from 23 until lines x scale fit 2 x 23.
    EXPECT_NE(std::string::npos,
              output.find("UITextProbe label rules: masked **c, single line 1 False, multi-line unmasks "
                          "True, shrunk to 14 in 3 lines, zero scale [] 0.01\n"))
        << output;

    // The coloured label's red letters and their black outline stand at the
    // top left of the screen.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(shot, rgba, width, height));
    int red = 0, black = 0;
    for (unsigned y = height - 60; y < height - 15; ++y)
        for (unsigned x = 15; x < 120; ++x)
        {
            const uint8_t* p = PixelAt(rgba, width, height, x, y);
            if (p[0] > 200 && p[1] < 80 && p[2] < 80)
                ++red;
            if (p[0] < 30 && p[1] < 30 && p[2] < 30)
                ++black;
        }
    EXPECT_GT(red, 40) << "red letter pixels";
    EXPECT_GT(black, 40) << "outline pixels";
}
