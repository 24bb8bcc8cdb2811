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
