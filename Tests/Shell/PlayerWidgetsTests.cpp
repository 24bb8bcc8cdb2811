// The game widgets in the running player, on a widget screen that a probe
// script builds under its own UI camera: an outlined label whose twin draws
// the outline (pixel probes), a label shaped in the right-to-left locale as
// GNU FriBidi orders it, a 100-row recycling list dragged by a scripted
// input file with no object made while it moves, the rich-text demo panel
// reporting the link under a scripted tap (and refusing a link that opens
// no screen), and the touch-area, filter and counting widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
void WidgetsReplace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
}

// The sample level with the widgets probe as its script, the rich-text
// device's fonts ("fonts/" + font key) as prefabs over the sample's engine
// font, and the probe's assembly beside the others.
std::string MakeWidgetsBundle(std::string* error)
{
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    WidgetsReplace(description, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
                   "m_ClassName = \"WidgetsProbe\"\n  m_AssemblyName = \"WidgetsProbe.dll\"");
    WidgetsReplace(description, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"WidgetsProbe.dll\"]");
    WidgetsReplace(description, "\nfile sharedassets0.assets\n",
                   "\nfile sharedassets0.assets\nprefab RichFont 3900\n  node \"Rich Font\"\n"
                   "    script UIFontAsset\n      m_DynamicFont = ref 943\n      m_DynamicSize = 24\nend\n");
    WidgetsReplace(description, "[\"uisounds/click\", ref \"sharedassets0.assets\" 952]]",
                   "[\"uisounds/click\", ref \"sharedassets0.assets\" 952], [\"fonts/gamefont31\", prefab \"RichFont\"], "
                   "[\"fonts/gamefont31b\", prefab \"RichFont\"], [\"fonts/gamefont31i\", prefab \"RichFont\"], "
                   "[\"fonts/kits16\", prefab \"RichFont\"]]");
    return MakeBundleWithProbeAssembly(description, SHELL_WIDGETS_PROBE_DLL, "korva-widgets-", error);
}

// The content kit with the widget screen's probe in its start scene, set to
// show the screen in `locale`.
std::string MakeWidgetsKitBundle(const std::string& locale, std::string* error)
{
    const std::string root = MakeTempFolder("korva-widgets-kit-");
    const std::string assemblies = root + "/assemblies";
    std::system(("mkdir -p '" + assemblies + "/Managed' && cp '" + std::string(KORVA_SAMPLE_BUNDLE) +
                 "'/Data/Managed/*.dll '" + assemblies + "/Managed/' && cp '" + SHELL_WIDGETS_PROBE_DLL + "' '" +
                 assemblies + "/Managed/' && cp -r '" + KORVA_SOURCE_DIR + "/Tools/DataBuilder/GameContent' '" + root +
                 "/kit'")
                    .c_str());
    std::string description = ReadText(root + "/kit/GameData.txt");
    WidgetsReplace(description, "\"Assembly-CSharp.dll\"]", "\"Assembly-CSharp.dll\", \"WidgetsProbe.dll\"]");
    WidgetsReplace(description, "\nfile sharedassets0.assets\n",
                   "\nprefab Probe 1100\n  node \"Widgets Kit Probe\"\n    script WidgetsKitProbe WidgetsProbe.dll\n"
                   "      locale = \"" + locale + "\"\nend\n\nfile sharedassets0.assets\n");
    WriteTextFile(root + "/kit/GameData.txt", description);
    if (!BuildKitDataWithStartScene(root, assemblies, error))
        return "";
    std::system(("mkdir -p " + root + "/Data/Managed && cp " + assemblies + "/Managed/* " + root + "/Data/Managed/").c_str());
    return root;
}

std::string WidgetsLine(const std::string& output, const std::string& start)
{
    const size_t at = output.find("WidgetsProbe " + start);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find('\n', at);
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// GNU FriBidi's visual order of a right-to-left paragraph.
std::string FriBidiVisual(const std::string& logical, const std::string& folder)
{
    const std::string in = folder + "/fribidi-in.txt", out = folder + "/fribidi-out.txt";
    WriteTextFile(in, logical + "\n");
    if (std::system(("fribidi --nopad --nobreak --rtl < '" + in + "' > '" + out + "'").c_str()) != 0)
        return "fribidi failed";
    std::string visual = ReadText(out);
    while (!visual.empty() && visual.back() == '\n')
        visual.pop_back();
    return visual;
}

// GNU FriBidi's visual order of each of several right-to-left paragraphs,
// one process for them all.
std::vector<std::string> FriBidiVisualAll(const std::vector<std::string>& logical, const std::string& folder)
{
    const std::string in = folder + "/fribidi-all-in.txt", out = folder + "/fribidi-all-out.txt";
    std::string joined;
    for (const std::string& line : logical)
        joined += line + "\n";
    WriteTextFile(in, joined);
    std::vector<std::string> visual;
    if (std::system(("fribidi --nopad --nobreak --rtl < '" + in + "' > '" + out + "'").c_str()) != 0)
        return visual;
    const std::string text = ReadText(out);
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = text.find('\n', at);
        visual.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return visual;
}

// The lines a label shows for a paragraph, checked against FriBidi: one line
// is the paragraph in visual order; more lines split the paragraph between
// words, top line first, each line in visual order. The error, or "".
std::string CheckWrappedLines(const std::string& paragraph, const std::vector<std::string>& lines, const std::string& folder)
{
    if (lines.empty())
        return "no lines";
    // Every way to break the paragraph at its blanks into as many pieces as
    // there are lines, each piece in visual order.
    std::vector<std::vector<std::string>> splits;
    std::vector<size_t> blanks;
    for (size_t i = 0; i < paragraph.size(); ++i)
        if (paragraph[i] == ' ')
            blanks.push_back(i);
    std::vector<size_t> pick;
    std::function<void(size_t)> choose = [&](size_t from) {
        if (pick.size() + 1 == lines.size())
        {
            std::vector<std::string> pieces;
            size_t start = 0;
            for (size_t b : pick)
            {
                pieces.push_back(paragraph.substr(start, b - start));
                start = b + 1;
            }
            pieces.push_back(paragraph.substr(start));
            splits.push_back(pieces);
            return;
        }
        for (size_t i = from; i < blanks.size(); ++i)
        {
            pick.push_back(blanks[i]);
            choose(i + 1);
            pick.pop_back();
        }
    };
    choose(0);
    std::vector<std::string> all;
    for (const auto& pieces : splits)
        all.insert(all.end(), pieces.begin(), pieces.end());
    const std::vector<std::string> visual = FriBidiVisualAll(all, folder);
    if (visual.size() != all.size())
        return "fribidi failed";
    for (size_t s = 0, at = 0; s < splits.size(); at += splits[s].size(), ++s)
        if (std::equal(lines.begin(), lines.end(), visual.begin() + at))
            return "";
    return "the lines are no split of the paragraph between words, each in visual order, top line first";
}

struct WidgetsPixels
{
    int white = 0, black = 0;
};

// Counts near-white and near-black pixels of a region given from the top left.
WidgetsPixels CountPixels(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, unsigned x0, unsigned y0,
                          unsigned x1, unsigned y1)
{
    WidgetsPixels n;
    for (unsigned y = y0; y < y1 && y < height; ++y)
        for (unsigned x = x0; x < x1 && x < width; ++x)
        {
            const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
            if (p[0] > 230 && p[1] > 230 && p[2] > 230)
                ++n.white;
            else if (p[0] < 30 && p[1] < 30 && p[2] < 30)
                ++n.black;
        }
    return n;
}
} // namespace

TEST(PlayerWidgets, LabelsListsRichTextAndTouchAreasWorkOnTheWidgetScreen)
{
    std::string error;
    const std::string bundle = MakeWidgetsBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    // The list window is centred at (240, 420) from the top left, 300 x 200:
    // a finger drags it up by 480 pixels in twelve steps, then lets go.
    std::string drag = "20 touch 1 began 240 500\n";
    for (int i = 1; i <= 12; ++i)
        drag += std::to_string(20 + i) + " touch 1 moved 240 " + std::to_string(500 - 40 * i) + "\n";
    drag += "34 touch 1 ended 240 20\n";
    const std::string input = bundle + "/drag.txt";
    WriteTextFile(input, drag);
    const std::string shot = bundle + "/frame.png";
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home",
                           "-frames 310 -input " + input + " -screenshot " + shot, &output))
        << output;

    // Labels: the outline is drawn by the engine font's twin; the right-to-
    // left text is shaped as FriBidi orders it.
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe twin Base Label_TextTwin_ effect Outline")) << output;
    EXPECT_EQ("WidgetsProbe rtl text [" + FriBidiVisual("שלום abc עולם", bundle) + "]", WidgetsLine(output, "rtl text"))
        << output;
    EXPECT_EQ("WidgetsProbe base text [WIDE]", WidgetsLine(output, "base text"));
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(shot, rgba, width, height)) << output;
    // The outlined word at (40, 60): white strokes inside black outlines on
    // the grey background; an empty stretch of the background has neither.
    const WidgetsPixels word = CountPixels(rgba, width, height, 40, 30, 200, 90);
    EXPECT_GT(word.white, 50) << "text pixels";
    EXPECT_GT(word.black, 50) << "outline pixels";
    const WidgetsPixels empty = CountPixels(rgba, width, height, 420, 400, 620, 600);
    EXPECT_EQ(0, empty.white + empty.black);

    // A panel's batch renderer is left alone while the panel stands still and
    // takes the panel's place, turn and scale once it moves.
    EXPECT_EQ("WidgetsProbe follow still batch written False", WidgetsLine(output, "follow still")) << output;
    EXPECT_EQ("WidgetsProbe follow moved batch at panel True turned True scaled True (2, 3, 1)",
              WidgetsLine(output, "follow moved"))
        << output;

    // The recycling list: ten items for 100 rows, moved while dragged, no
    // object made meanwhile.
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe list items 10 of 100")) << output;
    EXPECT_EQ(std::string::npos, output.find("WidgetsProbe objects grew")) << output;
    const std::string before = WidgetsLine(output, "list frame 10 ");
    const std::string after = WidgetsLine(output, "list frame 60 ");
    EXPECT_NE(std::string::npos, before.find("first 0 last 9 fills 10")) << before;
    int first = -1, last = -1;
    ASSERT_EQ(2, std::sscanf(after.substr(after.find(" first ")).c_str(), " first %d last %d", &first, &last)) << after;
    EXPECT_GE(first, 8) << after;
    EXPECT_EQ(first + 9, last) << after;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe three elements active 3")) << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe no elements active 0 items 10")) << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe cleared 0")) << output;

    // Touch areas, the filter and the counting label.
    EXPECT_NE(std::string::npos,
              output.find("WidgetsProbe parent collider size (200, 60, 1) centre (100, 0, 0) own (5, 5, 5)"))
        << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe row A (200, 80, 1) (100, 10, 0) B (200, 60, 1) (100, 7, 0)"))
        << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe stacked twice A centre y 15 size (200, 125, 1)")) << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe filter [visit *example*, you *]")) << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe filter out of time [*]")) << output;
    EXPECT_NE(std::string::npos, output.find("TextFilter: a pattern ran out of time; the text is masked whole, length 41"))
        << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe zero maximum text 0 colour True")) << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe count done at 80")) << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe registry 2 first True second True")) << output;

    // The shrink step: the label's scale comes down from 48 until its lines
    // fit the height of one line of its font (32 pixels).
    float shrink = 0;
    int shrinkLines = 0;
    const std::string shrinkLine = WidgetsLine(output, "shrink scale ");
    ASSERT_EQ(2, std::sscanf(shrinkLine.c_str(), "WidgetsProbe shrink scale %f lines %d", &shrink, &shrinkLines)) << output;
    EXPECT_LT(shrink, 48.f);
    EXPECT_GE(shrink, 1.f);
    EXPECT_LE(shrink * shrinkLines, 32.f) << shrinkLine;

    // Countdowns (clock text once a second, the duration stopping below a
    // minute), the font switch, the letterbox of the portrait screen, the
    // centred row, the width panel, the pixel snap, the scroll centre
    // springing to its item, the tail marker and the label fixer.
    const std::vector<std::string> lines = {
        // Password forces one line and no markup, markup or multi-line end it,
        // line counts stay at least 0, an empty key leaves the text, a null
        // text clears it and marks the label changed.
        "WidgetsProbe setters password 1 False markup clears it False multi-line False 0 lines 0 empty key [] shown "
        "null text [] changed True\n",
        "WidgetsProbe clock starts [00:00:03] invoking True\n",
        "WidgetsProbe clock at 65 [00:00:02] invoking True\n",
        "WidgetsProbe clock at 125 [00:00:01] invoking True\n",
        "WidgetsProbe clock at 185 [00:00:00] invoking True\n",
        "WidgetsProbe clock at 245 [00:00:00] invoking False\n",
        "WidgetsProbe duration without a label 61\n",
        "WidgetsProbe duration at 65 60 invoking True\n",
        "WidgetsProbe duration at 125 0 invoking False\n",
        "clock 65 [00:01:05]\n",
        "WidgetsProbe font switch outside True in the base locale True\n",
        "WidgetsProbe letterbox 0 0.28 1 0.43\n",
        "WidgetsProbe centred row x 40\n",
        "WidgetsProbe width panel target 0 0 0 100\n",
        "WidgetsProbe snapped scale (30, 20, 1)\n",
        "WidgetsProbe centre found True lonely True\n",
        "WidgetsProbe centre target 0 240 300 200\n",
        "WidgetsProbe fixer key [widgets.sample] now [] rtl False text [",
    };
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
    float clipY = 0;
    const std::string clip = WidgetsLine(output, "centre clip after a second ");
    ASSERT_EQ(1, std::sscanf(clip.c_str(), "WidgetsProbe centre clip after a second %*f %f", &clipY)) << output;
    EXPECT_NEAR(240.f, clipY, 1.f) << clip;
    float markerX = 0, labelX = 0, printed = 0;
    const std::string tail = WidgetsLine(output, "tail marker x ");
    ASSERT_EQ(3, std::sscanf(tail.c_str(), "WidgetsProbe tail marker x %f label x %f printed %f", &markerX, &labelX, &printed))
        << output;
    EXPECT_GT(printed, 20.f) << tail;
    EXPECT_FLOAT_EQ(labelX + printed, markerX) << tail;

    // Rich text: the links of the demo's link sample, and a hostile text
    // whose link opens nothing and whose size is clamped.
    EXPECT_NE(std::string::npos, output.find("RichTextDemoPanel started")) << output;
    const size_t link = output.find("WidgetsProbe link title ");
    ASSERT_NE(std::string::npos, link) << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe link message:hello ")) << output;
    for (const char* refused : {"shop\n", "main:a.b\n"})
        EXPECT_NE(std::string::npos,
                  output.find(std::string("the link opens no screen of the game and stays plain text: ") + refused))
            << refused << output;
    EXPECT_NE(std::string::npos, output.find("WidgetsProbe hostile links 0")) << output;
    EXPECT_NE(std::string::npos, output.find("no font resource for GameFont96\n")) << "the size is clamped\n" << output;
    EXPECT_EQ(std::string::npos, output.find("GameFont5000")) << output;

    // A second run taps the first link where the first run drew it.
    float x = 0, y = 0;
    const std::string linkLine = output.substr(link, output.find('\n', link) - link);
    ASSERT_EQ(2, std::sscanf(linkLine.substr(linkLine.find(" at ")).c_str(), " at %f %f", &x, &y)) << linkLine;
    const std::string tap = bundle + "/tap.txt";
    WriteTextFile(tap, "100 touch 1 began " + std::to_string(int(x)) + " " + std::to_string(int(y)) + "\n101 touch 1 ended " +
                           std::to_string(int(x)) + " " + std::to_string(int(y)) + "\n");
    std::string tapped;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home2", "-frames 110 -input " + tap,
                           &tapped))
        << tapped;
    EXPECT_NE(std::string::npos, tapped.find("RichTextDemoPanel link title\n")) << linkLine << "\n" << tapped;
}

// The content kit's widget screen in the base and in the right-to-left
// locale: the keyed label shows the locale's text (shaped as FriBidi orders
// it in the right-to-left locale) with its outline drawn round it, the tail
// marker follows the label in the base locale and stands at its fixed place
// in the mirrored one, the rich-text panel draws its first sample, the
// tailed label leaves the frame once its own object is switched off, and in
// the right-to-left locale every tip of the battle result popup wraps into
// lines that read top line first, each as FriBidi orders it; in the other,
// the group list row's two-line description shrinks a long text to fit.
TEST(PlayerWidgets, TheKitsWidgetScreenShowsTheBaseAndTheRightToLeftLocale)
{
    struct Case
    {
        const char* locale;
        const char* logical;
    };
    for (const Case& c : {Case{"zh-TW", "元件"}, Case{"he", "רכיבים"}})
    {
        std::string error;
        const std::string bundle = MakeWidgetsKitBundle(c.locale, &error);
        ASSERT_FALSE(bundle.empty()) << error;
        const std::string shot = bundle + "/frame.png";
        std::string output;
        ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home",
                               "-frames 70 -screenshot " + shot, &output))
            << output;
        const std::string expected = std::string(c.locale) == "he" ? FriBidiVisual(c.logical, bundle) : c.logical;
        EXPECT_EQ("WidgetsKitProbe sample text [" + expected + "] twin Outline",
                  output.substr(output.find("WidgetsKitProbe sample text"),
                                output.find('\n', output.find("WidgetsKitProbe sample text")) -
                                    output.find("WidgetsKitProbe sample text")))
            << output;
        const size_t tail = output.find("WidgetsKitProbe tail marker x ");
        ASSERT_NE(std::string::npos, tail) << output;
        float x = 0, printed = 0;
        ASSERT_EQ(2, std::sscanf(output.c_str() + tail, "WidgetsKitProbe tail marker x %f printed %f", &x, &printed));
        if (std::string(c.locale) == "he")
            EXPECT_FLOAT_EQ(664.f, x) << "the mirrored layout's fixed place";
        else
            EXPECT_FLOAT_EQ(-250.f + printed, x) << "behind the label's end";
        if (std::string(c.locale) == "he")
        {
            // The battle result popup's tips, each drawn after the tip word:
            // wrapped at the label's width, the first words read stay on the
            // top line and each line reads as FriBidi orders it.
            EXPECT_EQ(std::string::npos, output.find("WidgetsKitProbe tips: no result popup")) << output;
            for (int n = 1; n <= 37; ++n)
            {
                const std::string head = "WidgetsKitProbe tip " + std::to_string(n) + " [";
                const size_t at = output.find(head);
                ASSERT_NE(std::string::npos, at) << n << output;
                const std::string line = output.substr(at + head.size(), output.find('\n', at) - at - head.size());
                const size_t mid = line.find("] lines [");
                ASSERT_NE(std::string::npos, mid) << line;
                const std::string paragraph = line.substr(0, mid);
                std::string shown = line.substr(mid + 9, line.size() - mid - 10);
                std::vector<std::string> lines;
                for (size_t from = 0;;)
                {
                    const size_t bar = shown.find('|', from);
                    lines.push_back(shown.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
                    if (bar == std::string::npos)
                        break;
                    from = bar + 1;
                }
                EXPECT_LE(lines.size(), 2u) << line;
                EXPECT_EQ("", CheckWrappedLines(paragraph, lines, bundle)) << "tip " << n << ": " << line;
            }
        }
        else
        {
            // The group row's description shrinking to fit its two lines of
            // 12 pixels (the kit's 12-pixel font rasterises at 32): the long
            // French text shrinks until its lines stand within 24 pixels and
            // 110 wide; a word keeps the 12 pixels on one line.
            struct Shrunk
            {
                float scale = 0, height = 0, width = 0;
                int lines = 0;
            } shrunk[2];
            const char* heads[2] = {"WidgetsKitProbe shrink long ", "WidgetsKitProbe shrink word "};
            for (int i = 0; i < 2; ++i)
            {
                const size_t at = output.find(heads[i]);
                ASSERT_NE(std::string::npos, at) << output;
                ASSERT_EQ(4, std::sscanf(output.c_str() + at + std::strlen(heads[i]), "scale %f lines %d height %f width %f",
                                         &shrunk[i].scale, &shrunk[i].lines, &shrunk[i].height, &shrunk[i].width))
                    << output.substr(at, 120);
            }
            EXPECT_LT(shrunk[0].scale, 12.f) << output.substr(output.find(heads[0]), 120);
            EXPECT_GT(shrunk[0].scale, 1.f);
            EXPECT_GT(shrunk[0].lines, 2) << "shrunk, the text takes more lines of the wider line";
            EXPECT_LE(shrunk[0].height, 24.5f) << output.substr(output.find(heads[0]), 120);
            EXPECT_LE(shrunk[0].width, 110.5f);
            EXPECT_FLOAT_EQ(12.f, shrunk[1].scale);
            EXPECT_EQ(1, shrunk[1].lines);
        }
        EXPECT_NE(std::string::npos, output.find("RichTextDemoPanel started")) << output;
        EXPECT_EQ(std::string::npos, output.find("no font resource")) << output;
        EXPECT_NE(std::string::npos, output.find("WidgetsKitProbe rich children ")) << output;
        EXPECT_EQ(std::string::npos, output.find("WidgetsKitProbe rich children 0 ")) << output;
        // The label's outline: white strokes and black outline pixels round
        // the label at (-120, 400) of the 960-high view, centred.
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(shot, rgba, width, height)) << output;
        const unsigned cx = width / 2 - 120 * height / 960, cy = height / 2 - 400 * height / 960;
        const WidgetsPixels label = CountPixels(rgba, width, height, cx - 120, cy - 40, cx + 120, cy + 40);
        EXPECT_GT(label.white, 30) << c.locale;
        EXPECT_GT(label.black, 30) << c.locale;
        // The marker (the kit's orange button picture) stands right of
        // "Tail" in the base locale; in the mirrored layout it has left
        // that place for its fixed one.
        int orange = 0;
        for (unsigned y = 150; y < 210; ++y)
            for (unsigned px = 90; px < 180; ++px)
            {
                const uint8_t* p = PixelAt(rgba, width, height, px, height - 1 - y);
                if (p[0] > 200 && p[1] > 110 && p[1] < 200 && p[2] < 90)
                    ++orange;
            }
        if (std::string(c.locale) == "he")
            EXPECT_EQ(0, orange) << "no marker behind the label";
        else
            EXPECT_GT(orange, 40) << "the marker behind the label";
        // "Tail" (at (-250, 300), drawn by its twin beside it) was drawn,
        // then its own object was switched off: none of its white is left.
        EXPECT_NE(std::string::npos, output.find("WidgetsKitProbe tail label switched off, drawn by its twin before True"))
            << output;
        const unsigned tx = width / 2 - 250 * height / 960, ty = height / 2 - 300 * height / 960;
        EXPECT_EQ(0, CountPixels(rgba, width, height, tx - 10, ty - 20, tx + 70, ty + 20).white) << c.locale;
    }
}
