#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The numbers after `marker` on the first line that has it.
std::vector<float> NumbersAfter(const std::string& output, const std::string& marker)
{
    std::vector<float> numbers;
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return numbers;
    std::istringstream line(output.substr(at + marker.size(), output.find('\n', at) - at - marker.size()));
    std::string word;
    while (line >> word)
    {
        char* end = nullptr;
        const float value = std::strtof(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0')
            numbers.push_back(value);
    }
    return numbers;
}
} // namespace

// The level's script lists the cameras, plays the first one, sees its
// picture arrive and move from frame to frame, draws it on a quad and reads
// the quad back, then pauses and stops the camera.
TEST(PlayerWebCam, AScriptPlaysTheCameraAndSeesItsPictureMove)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("WebCamWatcher", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = MakeTempFolder("korva-webcam-home-");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle, "-frames 200000", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("WebCamWatcher device Back Camera (back)\n")) << output;
    EXPECT_NE(std::string::npos, output.find("WebCamWatcher device Front Camera (front)\n")) << output;
    EXPECT_NE(std::string::npos, output.find("WebCamWatcher playing Back Camera: True\n")) << output;
    // Pixel (5, 5) counts rows from the bottom: row 138 of the 192 x 144
    // picture, column 5.
    EXPECT_NE(std::string::npos, output.find("WebCamWatcher frame 192x144 pixel 0.541 0.020\n")) << output;
    EXPECT_NE(std::string::npos, output.find("WebCamWatcher frame 192x144 pixel 0.541 0.020 moved\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("did not move")) << output;
    // The quad shows the camera's picture where it was sampled.
    for (const char* at : {"WebCamWatcher quad at 5: ", "WebCamWatcher quad at 100: "})
    {
        const std::vector<float> v = NumbersAfter(output, at);
        ASSERT_EQ(4u, v.size()) << at << output;
        EXPECT_NEAR(v[2], v[0], 1.5f / 255) << at;
        EXPECT_NEAR(v[3], v[1], 1.5f / 255) << at;
    }
    EXPECT_NEAR(NumbersAfter(output, "WebCamWatcher quad at 100: ")[1], 100.0f / 255, 1.5f / 255);
    EXPECT_NE(std::string::npos, output.find("WebCamWatcher paused: playing False, pixel alpha 1.000\n")) << output;
    EXPECT_NE(std::string::npos, output.find("WebCamWatcher stopped: playing False, pixel alpha 0.000\n")) << output;
    EXPECT_NE(std::string::npos, output.find("Cannot get pixels when webcam is not running")) << output;
    EXPECT_EQ(std::string::npos, output.find("OpenGLES error")) << output;
}
