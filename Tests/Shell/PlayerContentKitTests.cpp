// The game's content kit in the running player: the title scene drawn from
// it, the game bundle starting on the title screen, every prefab of the kit instantiated and drawn under the title's UI
// camera, every text and table parsed by the game's JSON reader, every
// locale complete, and one table the same from the content bundle as from
// the built-in resources. Scripts whose classes later issues build are
// named by the engine's missing-type line and nothing else goes wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

namespace
{
// In the probe's order of places (rows of four); the modal background's dim
// sheet, the widest, goes last, where it dims only the lower right.
const char* const kKitPrefabs[] = {"rows/card_row",
                                   "rows/gear_row",
                                   "screens/message",
                                   "screens/title",
                                   "screens/loading",
                                   "screens/common/toast",
                                   "screens/common/exitpopup",
                                   "screens/common/errordialog",
                                   "atlases/kit",
                                   "atlases/cards",
                                   "atlases/cards_locked",
                                   "fonts/kit",
                                   "fonts/latin",
                                   "fonts/ideographs",
                                   "fonts/small",
                                   "screens/common/transitionblocker",
                                   "screens/common/modalbackground"};
const char* const kKitLocales[] = {"en", "he", "ja", "fr", "zh-TW"};
const char* const kKitTables[] = {"cards", "gear",     "skills", "chapters", "mazes",
                                  "slots", "progress", "params", "guides",   "constants"};

template <size_t N> std::string QuotedList(const char* const (&items)[N], const std::string& prefix = "")
{
    std::string list = "[";
    for (size_t i = 0; i < N; ++i)
        list += std::string(i ? ", " : "") + "\"" + prefix + items[i] + "\"";
    return list + "]";
}

// The number of keys of the kit's default text table (one member a line).
int KitTextKeyCount()
{
    std::istringstream lines(ReadText(std::string(KORVA_SOURCE_DIR) +
                                      "/Tools/DataBuilder/GameContent/Texts/strings_en.json"));
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("\": \"") != std::string::npos)
            ++count;
    return count;
}

// The texts and tables of the kit by resource path.
std::string KitTextPaths()
{
    std::vector<std::string> paths;
    for (const char* locale : kKitLocales)
        paths.push_back(std::string("texts/text_") + locale + "_table");
    for (const char* kind : {"words_", "names_", "help_"})
        for (const char* locale : kKitLocales)
            paths.push_back(std::string("texts/") + kind + locale);
    for (const char* table : kKitTables)
        paths.push_back(std::string("tables/") + table);
    std::string list = "[";
    for (size_t i = 0; i < paths.size(); ++i)
        list += std::string(i ? ", " : "") + "\"" + paths[i] + "\"";
    return list + "]";
}

// A bundle of the kit's data with the kit probe in its start scene (and the
// sample scripts' assembly that holds it); empty with the reason on failure.
std::string MakeKitBundle(bool instantiate, std::string* error, bool throughLoader = false)
{
    const std::string root = MakeTempFolder("korva-kit-bundle-");
    const std::string content = std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent";
    if (std::system(("cp -r '" + content + "' '" + root + "/kit'").c_str()) != 0)
    {
        *error = "the kit could not be copied";
        return "";
    }
    std::string description = ReadText(root + "/kit/GameData.txt");
    ReplaceAll(description, "\"Assembly-CSharp.dll\"]", "\"Assembly-CSharp.dll\", \"SampleScripts.dll\"]");
    const std::string probe = std::string("prefab Probe 1100\n  node \"Kit Probe\"\n    script KitProbe SampleScripts.dll\n") +
                              "      instantiate = " + (instantiate ? "true" : "false") +
                              "\n      throughLoader = " + (throughLoader ? "true" : "false") + "\n      prefabs = " +
                              QuotedList(kKitPrefabs) + "\n      texts = " + KitTextPaths() +
                              "\n      locales = " + QuotedList(kKitLocales) + "\nend\n";
    ReplaceAll(description, "\nfile sharedassets0.assets\n", "\n" + probe + "\nfile sharedassets0.assets\n");
    WriteTextFile(root + "/kit/GameData.txt", description);
    if (!BuildKitDataWithStartScene(root, std::string(KORVA_SAMPLE_BUNDLE) + "/Data", error))
        return "";
    std::system(("mkdir -p '" + root + "/Data/Managed'").c_str());
    for (const char* file :
         {"KorvaEngine.dll", "Assembly-CSharp-firstpass.dll", "DralmLib.dll", "ISocialnet.dll", "Connector.dll",
          "Assembly-CSharp.dll", "SampleScripts.dll"})
        CopyFile(std::string(KORVA_SAMPLE_BUNDLE) + "/Data/Managed/" + file, root + "/Data/Managed/" + file);
    return root;
}

struct KitRun
{
    std::string output;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
};

::testing::AssertionResult RunKit(bool instantiate, KitRun& run)
{
    std::string error;
    const std::string bundle = MakeKitBundle(instantiate, &error);
    if (bundle.empty())
        return ::testing::AssertionFailure() << error;
    const std::string shot = bundle + "/frame.png";
    const int status = RunPlayer("KORVA_HOME=" + MakeTempFolder("korva-kit-home-") + " KORVA_BUNDLE_PATH=" + bundle,
                                 "-frames 6 -screenshot " + shot, &run.output);
    if (status != 0)
        return ::testing::AssertionFailure() << "exit " << status << "\n" << run.output;
    if (!ReadPng(shot, run.rgba, run.width, run.height))
        return ::testing::AssertionFailure() << "no screenshot\n" << run.output;
    return ::testing::AssertionSuccess();
}

// Every line of the run that reports a problem (an error, a failure, a
// missing or unknown thing, an object whose data did not load), apart from
// the missing-type lines of the classes later issues build.
std::vector<std::string> ProblemLines(const std::string& output)
{
    // The title screen starts the ad-event client and reports the launch;
    // these runs have no deployment file, so the native service says so.
    std::set<std::string> allowed = {"reportEvent refused: the ad cipher settings are missing or malformed"};
    std::vector<std::string> problems;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
    {
        // Player lines come twice, once with the process's prefix.
        const size_t prefix = line.find("] ");
        const std::string text = line.rfind("KorvaPlayer[", 0) == 0 && prefix != std::string::npos
                                     ? line.substr(prefix + 2)
                                     : line;
        // The GL extension list names error handling of its own, and the
        // probe's good lines about prefabs name their paths (the error
        // dialog's among them).
        const bool goodPrefabLine = text.rfind("KitProbe instantiated ", 0) == 0 ||
                                    (text.rfind("KitProbe popup ", 0) == 0 &&
                                     text.find(" has its two labels") == text.size() - 19);
        const bool noDeployment = text.rfind("AdvertService: no deployment settings: the deployment file ", 0) == 0;
        if (allowed.count(text) || text.find("GL_") != std::string::npos || goodPrefabLine || noDeployment)
            continue;
        for (const char* word : {"rror", "ailed", "issing", "not match", "cannot", "could not", "Unknown", "refused",
                                 "differ", "xception", "orrupt"})
            if (text.find(word) != std::string::npos)
            {
                problems.push_back(text);
                break;
            }
    }
    return problems;
}

// The title screen's start button (its fill left of its label and its
// frame's edge), the band at the top and the background the UI camera clears
// to, from the bottom left of the frame.
const Probe kTitleProbes[] = {
    {"start button fill", 215, 280, 240, 170, 40},
    {"start button edge", 202, 280, 120, 60, 10},
    {"title band", 20, 810, 24, 32, 64},
    {"background", 320, 100, 26, 13, 51},
};

// How many pixels of the frame hold a colour (within `tolerance` per
// channel), in the whole frame or in the rectangle [x0, x1) x [y0, y1)
// counted from the bottom left.
int CountColour(const KitRun& run, int r, int g, int b, int tolerance = 3, unsigned x0 = 0, unsigned y0 = 0,
                unsigned x1 = ~0u, unsigned y1 = ~0u)
{
    int count = 0;
    for (unsigned y = y0; y < std::min(y1, run.height); ++y)
        for (unsigned x = x0; x < std::min(x1, run.width); ++x)
        {
            const uint8_t* px = PixelAt(run.rgba, run.width, run.height, x, y);
            if (std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance &&
                std::abs(px[2] - b) <= tolerance)
                ++count;
        }
    return count;
}

// The title's labels: the name's white letters on the band, and the start
// button's label in the dark colour the kit gives it, on the button.
void ExpectTitleLabels(const KitRun& run)
{
    EXPECT_GT(CountColour(run, 255, 255, 255, 40, 0, 710, 640, 910), 200) << "the name on the band";
    EXPECT_GT(CountColour(run, 77, 31, 5, 12, 200, 240, 440, 320), 100) << "the start label's own colour";
}
} // namespace

TEST(PlayerContentKit, TheTitleSceneIsDrawnFromTheKit)
{
    KitRun run;
    ASSERT_TRUE(RunKit(false, run));
    EXPECT_EQ(std::vector<std::string>(), ProblemLines(run.output)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("TitleScreen: the configuration version ")) << "the title screen's own script starts\n"
                                                                                          << run.output;
    ASSERT_EQ(640u, run.width);
    ASSERT_EQ(960u, run.height);
    ExpectProbes(run.rgba, run.width, run.height, kTitleProbes);
    ExpectTitleLabels(run);
}

// The game bundle as scripts/run runs it (the player's own frame count, the
// last frame and the mixed sound written out): the first level, the start
// scene, shows the title screen with no probe script loading any level.
TEST(PlayerContentKit, TheGameBundleStartsOnTheTitleScreen)
{
    const std::string home = MakeTempFolder("korva-game-run-");
    const std::string shot = home + "/LastFrame.png";
    std::string output;
    const int status = RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + KORVA_GAME_BUNDLE +
                                     " KORVA_AUDIO_OUTPUT=wav:" + home + "/LastFrame.wav",
                                 "-screenshot " + shot, &output);
    ASSERT_EQ(0, status) << output;
    EXPECT_EQ(std::vector<std::string>(), ProblemLines(output)) << output;
    EXPECT_EQ(std::string::npos, output.find("KitProbe")) << "the game bundle carries no probe\n" << output;
    EXPECT_NE(std::string::npos, output.find("GameConfig: start 14: done")) << output;
    KitRun run;
    ASSERT_TRUE(ReadPng(shot, run.rgba, run.width, run.height)) << output;
    ASSERT_EQ(640u, run.width);
    ASSERT_EQ(960u, run.height);
    ExpectProbes(run.rgba, run.width, run.height, kTitleProbes);
    ExpectTitleLabels(run);
}

TEST(PlayerContentKit, EveryPrefabIsInstantiatedAndDrawnAndEveryTextAndTableReads)
{
    KitRun run;
    ASSERT_TRUE(RunKit(true, run));
    const std::string& out = run.output;
    EXPECT_EQ(std::vector<std::string>(), ProblemLines(out)) << out;
    for (const char* prefab : kKitPrefabs)
        EXPECT_NE(std::string::npos, out.find(std::string("KitProbe instantiated ") + prefab + " as ")) << prefab;
    EXPECT_NE(std::string::npos, out.find("KitProbe parsed 30 of 30 texts")) << out;
    const std::string keys = std::to_string(KitTextKeyCount());
    ASSERT_NE("0", keys);
    for (const char* locale : kKitLocales)
        EXPECT_NE(std::string::npos,
                  out.find(std::string("KitProbe locale ") + locale + ": all " + keys + " keys have texts"))
            << locale << "\n"
            << out;
    // The screen stack finds the kit's roots, shared prefabs and fonts by its
    // own names.
    EXPECT_NE(std::string::npos, out.find("KitProbe screen stack: first screen Title, tagged root Overlay Root"))
        << out;
    for (const char* line : {"KitProbe stack prefab Screens/Common/TransitionBlocker loads",
                             "KitProbe stack prefab Screens/Common/ModalBackground loads",
                             "KitProbe stack prefab Screens/Common/Toast loads",
                             "KitProbe placeholders load", "KitProbe text table: Something happened.", "KitProbe dialog texts: 5 of 5", "KitProbe popup Common/ExitPopup has its two labels",
                             "KitProbe popup Common/ExitPopup answers yes and no",
                             "KitProbe popup Common/ErrorDialog has its two labels", "KitProbe font GameFont loads",
                             "KitProbe font PixFont loads"})
        EXPECT_NE(std::string::npos, out.find(line)) << line;
    EXPECT_NE(std::string::npos, out.find("KitProbe index lists 2 assets")) << out;
    EXPECT_NE(std::string::npos, out.find("KitProbe tables/cards from the bundle and the resources agree (")) << out;
    // The copies draw: the panels' fill (popup, toast), the
    // fire card's picture and the dim sheet's darkening are all in the frame.
    EXPECT_GT(CountColour(run, 230, 225, 210), 20) << "panel fill";
    EXPECT_GT(CountColour(run, 220, 90, 40), 4) << "fire card";
    // The locked fire card beside it, grey: the luminance of (220, 90, 40).
    EXPECT_GT(CountColour(run, 123, 123, 123), 4) << "locked fire card";
    // Labels stay in front of the pictures when copies join the panel: the
    // title's own name, and the dark lines of the message popup's copy on
    // its cream panel (the third place of the first row).
    ASSERT_EQ(640u, run.width);
    ASSERT_EQ(960u, run.height);
    EXPECT_GT(CountColour(run, 255, 255, 255, 40, 0, 710, 640, 910), 200) << "the title's name on its band";
    // The copy is drawn at a sixth of its size, so its dark letters are
    // averaged with the cream between their strokes: brown-grey pixels.
    EXPECT_GT(CountColour(run, 140, 120, 100, 45, 360, 625, 440, 655), 10) << "the popup copy's lines";
    EXPECT_EQ(0, CountColour(run, 255, 255, 255, 12, 360, 625, 440, 655)) << "no white line on the popup copy's panel";
}

// The game's asset loader over the kit's bundles as a content server serves
// them: the index downloaded from where the loader asks for it, and the
// table fetched from the content bundle is the built-in resources' copy.
TEST(PlayerContentKit, TheAssetLoaderTakesTheKitsTableFromItsBundle)
{
    std::string error;
    const std::string bundle = MakeKitBundle(false, &error, true);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string index = ReadText(bundle + "/Data/bundles/index_ios.bundle");
    const std::string content = ReadText(bundle + "/Data/bundles/ios/content_v1.bundle");
    ASSERT_FALSE(index.empty());
    ASSERT_FALSE(content.empty());
    std::string output;
    {
        LoopbackHttp::Server server;
        server.Route("/bundles/index_ios.bundle",
                     [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, index); });
        server.Route("/bundles/ios/content_v1.bundle",
                     [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, content); });
        const std::string deployment = bundle + "/deployment.json";
        WriteTextFile(deployment, "{\"bundle_address\": \"" + server.Url("/") + "\", \"allowed_hosts\": [\"127.0.0.1\"]}");
        EXPECT_EQ(0, RunPlayer("KORVA_HOME=" + MakeTempFolder("korva-kit-home-") + " KORVA_BUNDLE_PATH=" + bundle +
                                   " KORVA_DEPLOYMENT_FILE=" + deployment,
                               "-frames 100000", &output))
            << output;
    }
    EXPECT_NE(std::string::npos, output.find("KitProbe loader index: 1 bundles, 2 assets")) << output;
    EXPECT_NE(std::string::npos,
              output.find("KitProbe the loader's tables/cards came from the bundle and agrees with the resources"))
        << output;
}
