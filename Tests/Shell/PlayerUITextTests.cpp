// The UI toolkit's fonts, labels and languages in the running player (in
// the full-AOT pass too, with the rest of the toolkit's player suite).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

// The UI toolkit's fonts and labels in the running player (the probe in the
// sample scripts): a dynamic-font label with colour codes and an outline, a
// bitmap font from the data builder's glyph sheet, a localised label that a
// language switch relabels, right-to-left shaping under the Hebrew locale,
// a symbol whose halves round to even, and a replacement ring refused.
TEST(PlayerUIToolkit, FontsLabelsAndLanguagesRunInThePlayer)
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
    EXPECT_NE(std::string::npos,
              output.find("UITextProbe entry default Willkommen, [FFD700]Reisende[-]!, label typed by the player\n"))
        << "a text entry's label keeps the typed text; the entry's default text is localised\n"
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
    EXPECT_NE(std::string::npos, output.find("UITextProbe back to Hebrew, greeting translated: True\n")) << output;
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

// A refill of the dynamic font's texture moves the glyphs of every label of
// that font, of both of its assets (32 and 16 pixels): the labels' panel
// draws the moved glyphs in the same frame when a label of a later panel
// refills it or a later label of their own panel does, and a label inactive
// during a refill draws the moved glyphs once shown.
TEST(PlayerUIToolkit, LabelsDrawTheMovedGlyphsAfterTheFontTextureRefills)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("GlyphRefillProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 20", &output)) << output;
    EXPECT_NE(std::string::npos,
              output.find("GlyphRefillProbe earlier panel: refilled True, Title True, Level True, drawn True\n"))
        << output;
    EXPECT_NE(std::string::npos,
              output.find("GlyphRefillProbe same panel: refilled True, Title True, Level True, drawn True\n"))
        << output;
    EXPECT_NE(std::string::npos,
              output.find("GlyphRefillProbe shown after: refilled True, Accept True, Title True, Level True, drawn True\n"))
        << output;
}
