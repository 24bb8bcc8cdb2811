#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
} // namespace

// A script of the sample level asks for a screenshot in its second frame:
// the player writes that frame as a PNG into the documents folder, with the
// level's sky and the inset camera's viewport where the frame has them. A
// name that would leave the folder is refused and writes nothing.
TEST(PlayerScreenshot, AScriptsScreenshotIsTheFrameWrittenIntoTheDocumentsFolder)
{
    // A player without the JIT runs only the assemblies compiled into it, and
    // this test swaps a stand-in assembly into the bundle.
    if (TestPlayerIsFullAot())
        GTEST_SKIP() << "the stand-in script assembly is not compiled into the ahead-of-time player";
    std::string error;
    const std::string bundle = MakeBundleWithScript("ScreenshotTaker", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    CopyFile(SHELL_PLAYER_SCRIPTS_DLL, bundle + "/Data/Managed/SampleScripts.dll");
    const std::string home = MakeTempFolder("korva-screenshot-home-");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle, "-frames 4", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("ScreenshotTaker asked for frame2.png in update 2")) << output;
    EXPECT_NE(std::string::npos, output.find("CaptureScreenshot: '../escaped.png' is not a plain file name")) << output;
    EXPECT_FALSE(Exists(home + "/escaped.png"));

    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(home + "/Documents/frame2.png", rgba, width, height)) << output;
    ASSERT_EQ(640u, width);
    ASSERT_EQ(960u, height);
    // Sky front (0.4, 0.6, 0.9) and the inset camera's (0.9, 0.3, 0.1) over
    // (0, 0, 160, 240) from the bottom left, clear of the cube.
    const Probe probes[] = {
        {"above the cube", 320, 700, 102, 153, 230},      {"top right corner", 636, 956, 102, 153, 230},
        {"inset, left of the cube", 30, 120, 230, 77, 26}, {"inset's far corner", 159, 239, 230, 77, 26},
        {"just right of the inset", 160, 100, 102, 153, 230},
    };
    ExpectProbes(rgba, width, height, probes);
}

// The tests that read no pixel run their players without the rasteriser's
// fill (LP_NO_RAST), and a shot of such a run holds whatever the colour
// buffer kept. A pixel check added to one of them later must not pass by
// chance: reading a shot then fails the test and says why, through ReadPng
// and every reader built on it; with the fill (LP_NO_RAST=0) the same file
// reads as written.
TEST(PlayerScreenshot, AShotReadWhileThePlayersRunWithoutTheFillFailsTheTest)
{
    const std::string png = MakeTempFolder("korva-unfilled-") + "/shot.png";
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const uint8_t written[] = {255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, written, 0, nullptr)) << png;
    const char* had = std::getenv("LP_NO_RAST");
    const std::string kept = had ? had : "";

    setenv("LP_NO_RAST", "1", 1);
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    bool read = true;
    EXPECT_NONFATAL_FAILURE(read = ReadPng(png, rgba, width, height), "without the rasteriser's fill (LP_NO_RAST is set)");
    EXPECT_FALSE(read);
    std::string seen;
    bool near = true;
    EXPECT_NONFATAL_FAILURE(near = PngPixelNear(png, 0, 0, 255, 0, 0, 8, &seen), "reads the pixels of " + png);
    EXPECT_FALSE(near);
    // A run whose shots a person looks at gets its fill back.
    EXPECT_EQ(" LP_NO_RAST=0", FilledFramesEnvironment());

    setenv("LP_NO_RAST", "0", 1);
    EXPECT_TRUE(ReadPng(png, rgba, width, height));
    EXPECT_EQ(std::vector<uint8_t>(written, written + sizeof(written)), rgba);
    EXPECT_EQ("", FilledFramesEnvironment());

    if (had)
        setenv("LP_NO_RAST", kept.c_str(), 1);
    else
        unsetenv("LP_NO_RAST");
}
