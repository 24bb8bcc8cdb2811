#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The PNG's pixels as RGBA rows, top row first, read with libpng.
bool ReadPng(const std::string& path, std::vector<uint8_t>& rgba, unsigned& width, unsigned& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    width = image.width;
    height = image.height;
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

struct Probe
{
    const char* where;
    unsigned x, yFromBottom;
    int r, g, b;
};
} // namespace

// The sample level's main camera clears the screen to its background colour
// and the inset camera, rendered after it, clears only its viewport (the
// lower-left quarter of each side) to its own colour; read back from the
// player's last frame on the real device.
TEST(CameraFrame, CamerasClearTheirViewportsWithTheirBackgroundColoursInDepthOrder)
{
    const std::string shot = MakeTempFolder("korva-camera-shot-") + "/last.png";
    std::string output;
    ASSERT_EQ(0, RunPlayer(std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE, "-frames 3 -screenshot " + shot,
                           &output))
        << output;
    // The script still runs every frame beside the cameras.
    EXPECT_NE(std::string::npos, output.find("FrameCounter update 3")) << output;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(shot, rgba, width, height));
    ASSERT_EQ(640u, width);
    ASSERT_EQ(960u, height);
    // Main camera (0.2, 0.4, 0.8); inset camera (0.9, 0.3, 0.1) over the
    // rect (0, 0, 160, 240) in pixels from the bottom left.
    const Probe probes[] = {
        {"screen centre", 320, 480, 51, 102, 204},    {"top right corner", 636, 956, 51, 102, 204},
        {"inset centre", 80, 120, 230, 77, 26},       {"inset's bottom-left pixel", 0, 0, 230, 77, 26},
        {"inset's far corner", 159, 239, 230, 77, 26}, {"just right of the inset", 160, 100, 51, 102, 204},
        {"just above the inset", 60, 240, 51, 102, 204},
    };
    for (const Probe& p : probes)
    {
        const size_t row = height - 1 - p.yFromBottom;
        const uint8_t* px = &rgba[(row * width + p.x) * 4];
        EXPECT_NEAR(px[0], p.r, 3) << p.where;
        EXPECT_NEAR(px[1], p.g, 3) << p.where;
        EXPECT_NEAR(px[2], p.b, 3) << p.where;
    }
}
