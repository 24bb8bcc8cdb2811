/*
 * Drives WebCamTexture, with its camera access replaced by hooks, through the BaseVideoTexture
 * code: allocation, frame copy, upload, per-frame update and stop. The fixture installs the hooks
 * once the base set-up is done and puts default ones back before the base tear-down deletes the
 * textures. Tests that depend on non-power-of-two support write gGraphicsCaps before
 * InitVideoMemory, since the sizes checked afterwards follow from it. A frame goes from
 * CopyPixelBuffer into the image buffer and from UploadFrame to the GPU, where the copy test reads
 * it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Textures/VideoTexture.h"
#include "Tests/Textures/TextureTestSupport.h"

// The video texture base on a real GL ES 2.0 device: the frame image's size
// and padding, the GPU copy with its repeated edge, the bottom-up frame copy
// and the guards; a webcam texture without a camera stands in for every
// video texture.
namespace
{
// The fixture's hook reads this at every call, so a test can change the answer after SetUp has
// installed the hook.
bool s_CacheSupported = false;

class VideoTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        WebCamCaptureHooks hooks;
        hooks.textureCacheSupported = [] { return s_CacheSupported; };
        SetWebCamCaptureHooks(hooks);
    }
    void TearDown() override
    {
        s_CacheSupported = false;
        // A test may have installed hooks of its own, so the whole set is replaced, not just the
        // flag. Otherwise a later fixture could meet this one's camera.
        SetWebCamCaptureHooks(WebCamCaptureHooks());
        TextureTest::TearDown();
    }
};
} // namespace

TEST_F(VideoTextureTest, FrameImageAndPaddingFollowTheDevicesNonPowerOfTwoSupport)
{
    struct Case
    {
        int npot;
        int paddedWidth, paddedHeight, imageWidth, imageHeight;
        float uvX, uvY;
    };
    // With npot 2 the frame size is kept as it is. With npot 0 the image gains one column and one
    // row, 641 x 481, and the padded size is the next power of two, 1024 x 512; the UV scales are
    // then 640 / 1024 = 0.625 and 480 / 512 = 0.9375.
    for (const Case& c : {Case{2, 640, 480, 640, 480, 1.0f, 1.0f}, Case{0, 1024, 512, 641, 481, 0.625f, 0.9375f}})
    {
        gGraphicsCaps.npotSupport = c.npot;
        WebCamTexture* texture = NewObject<WebCamTexture>();
        texture->InitVideoMemory(640, 480);
        EXPECT_EQ(640, texture->GetPixelWidth());
        EXPECT_EQ(480, texture->GetPixelHeight());
        EXPECT_EQ(c.paddedWidth, texture->GetPaddedWidth()) << c.npot;
        EXPECT_EQ(c.paddedHeight, texture->GetPaddedHeight()) << c.npot;
        EXPECT_EQ(c.imageWidth, texture->GetImageWidth()) << c.npot;
        EXPECT_EQ(c.imageHeight, texture->GetImageHeight()) << c.npot;
        EXPECT_FLOAT_EQ(c.uvX, texture->GetUVScaleX());
        EXPECT_FLOAT_EQ(c.uvY, texture->GetUVScaleY());
        EXPECT_EQ(size_t(c.paddedWidth) * c.paddedHeight * 4, texture->GetRuntimeMemorySize());
        // The static row length is given only the frame width, yet it must match the image
        // allocated under the same caps: 640 in the first case, 641 in the second.
        EXPECT_EQ(c.imageWidth, BaseVideoTexture::ImageRowLength(640));
        ASSERT_NE(nullptr, texture->GetImageBuffer());
        EXPECT_EQ(255u, texture->GetImageBuffer()[0]);
        EXPECT_TRUE(texture->DidUpdateThisFrame());
        EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    }
}

TEST_F(VideoTextureTest, AFrameIsCopiedBottomUpAndUploadedWithItsLastRowAndColumnRepeated)
{
    gGraphicsCaps.npotSupport = 0;
    WebCamTexture* texture = NewObject<WebCamTexture>();
    // Width 3 needs padding and gets its extra column, 3 + 1 = 4. Height 2 is already a power of
    // two, so no row is added.
    texture->InitVideoMemory(3, 2); // padded 4 x 2, image 4 x 2
    ASSERT_EQ(4, texture->GetImageWidth());
    ASSERT_EQ(2, texture->GetImageHeight());
    // Two rows of BGRA pixels from the top, each pixel's bytes (i, 10 * row, 0, 255).
    std::vector<uint8_t> frame;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 3; ++i)
            frame.insert(frame.end(), {uint8_t(i + 1), uint8_t(10 * (row + 1)), 0, 255});
    VideoPixelBuffer buffer;
    buffer.width = 3;
    buffer.height = 2;
    // Source rows are packed, 3 * 4 = 12 bytes, while a row of the image holds 4 pixels, or 16
    // bytes. The copy therefore has to step through the two at different strides.
    buffer.bytesPerRow = 12;
    buffer.baseAddress = frame.data();
    unsigned width = 0, height = 0;
    BaseVideoTexture::CopyPixelBuffer(buffer, &width, &height, texture->GetImageBuffer());
    EXPECT_EQ(3u, width);
    EXPECT_EQ(2u, height);
    texture->UploadFrame();
    EXPECT_TRUE(texture->DidUpdateThisFrame());

    // The GPU copy as RGBA: image row 0 is the frame's bottom row (green
    // 20), and column 3 repeats column 2.
    const std::vector<uint8_t> pixels = ReadTexture(GLuint(device->GetNativeTextureID(texture->GetTextureID())), 4, 2);
    // Indexed by row, column and channel. The frame's bytes (1, 20, 0, 255) in BGRA order come
    // back as (0, 20, 1, 255) in RGBA.
    const uint8_t expected[2][4][4] = {{{0, 20, 1, 255}, {0, 20, 2, 255}, {0, 20, 3, 255}, {0, 20, 3, 255}},
                                       {{0, 10, 1, 255}, {0, 10, 2, 255}, {0, 10, 3, 255}, {0, 10, 3, 255}}};
    ASSERT_EQ(sizeof(expected), pixels.size());
    EXPECT_EQ(0, std::memcmp(expected, pixels.data(), sizeof(expected)));

    // A size-only call leaves the destination alone.
    BaseVideoTexture::CopyPixelBuffer(buffer, &width, &height, nullptr);
    EXPECT_EQ(3u, width);
}

TEST_F(VideoTextureTest, ANonReadableTextureKeepsNoImageAndCountsEveryFrameAsUpdated)
{
    gGraphicsCaps.npotSupport = 2;
    WebCamTexture* texture = NewObject<WebCamTexture>();
    // Without the platform's texture cache the texture stays readable.
    texture->SetReadable(false);
    EXPECT_TRUE(texture->IsReadable());
    // From here the hook answers true and the same request succeeds. It is made before
    // InitVideoMemory, so that no image is allocated.
    s_CacheSupported = true;
    texture->SetReadable(false);
    ASSERT_FALSE(texture->IsReadable());
    texture->InitVideoMemory(64, 48);
    EXPECT_EQ(nullptr, texture->GetImageBuffer());
    // Clears the updated mark, so that the check after UploadFrame can only pass through that
    // call.
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture->DidUpdateThisFrame());
    texture->UploadFrame();
    EXPECT_TRUE(texture->DidUpdateThisFrame());
    // No image, nothing to hand out.
    std::vector<uint8_t> out(64 * 48 * 4);
    EXPECT_FALSE(texture->ExtractImage(ImageReference(kTexFormatRGBA32, 64, 48, 64 * 4, out.data())));
}

TEST_F(VideoTextureTest, AFrameTooLargeToHoldLeavesTheTextureWithoutImage)
{
    gGraphicsCaps.npotSupport = 2;
    WebCamTexture* texture = NewObject<WebCamTexture>();
    ::testing::internal::CaptureStdout();
    // 40000 * 40000 pixels of 4 bytes are 6,400,000,000 bytes, more than 32 bits can count. The
    // size calculation must report this and leave no buffer.
    texture->InitVideoMemory(40000, 40000);
    std::fflush(stdout);
    const std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, logged.find("integer overflow in multiplication")) << logged;
    EXPECT_EQ(nullptr, texture->GetImageBuffer());
    // Unlike the non-readable texture, this one lacks its image because allocation failed, so an
    // upload must not count as an update.
    texture->UploadFrame();
    EXPECT_FALSE(texture->DidUpdateThisFrame());
}

// The capture gets the requested rate truncated; a rate no integer holds
// (NaN, negative, too large) reaches it as 0, the capture's own default.
TEST_F(VideoTextureTest, TheRequestedRateReachesTheCaptureTruncated)
{
    // Static, so the hook's lambda can use it without a capture; cleared because it keeps its
    // contents if the test is repeated in one process.
    static std::vector<int> s_Rates;
    s_Rates.clear();
    WebCamCaptureHooks hooks;
    hooks.enumerateDevices = [](std::vector<WebCamDeviceDescription>& devices) { devices = {{"Camera", 0}}; };
    // Returning no capture leaves the texture unready, so each Play in the loop asks again and
    // adds one rate to the list.
    hooks.createCapture = [](int, int, int, int fps, bool) -> WebCamCapture*
    {
        s_Rates.push_back(fps);
        return nullptr;
    };
    SetWebCamCaptureHooks(hooks);
    WebCamTexture* texture = NewObject<WebCamTexture>();
    for (float fps : {29.9f, -5.0f, 1e30f, std::nanf("")})
    {
        texture->SetRequestedFPS(fps);
        texture->Play();
        EXPECT_FALSE(texture->IsCaptureReady());
    }
    EXPECT_EQ((std::vector<int>{29, 0, 0, 0}), s_Rates);
}

TEST_F(VideoTextureTest, ThePlayerLoopUpdatesAndStopsTheVideoTextures)
{
    EXPECT_EQ(&BaseVideoTexture::UpdateVideoTextures, GetPlayerFrameServices().audioUpdateVideoTextures);
    EXPECT_EQ(&BaseVideoTexture::StopVideoTextures, GetPlayerRuntimeServices().audioReleaseVideoTextures);
    WebCamTexture* texture = NewObject<WebCamTexture>();
    // Creating the object is enough to enter it in the list; neither InitVideoMemory nor Play has
    // run yet.
    ASSERT_EQ(1u, BaseVideoTexture::GetVideoTextures().size());
    texture->Play(); // no camera: playing, without capture
    EXPECT_TRUE(texture->IsPlaying());
    EXPECT_FALSE(texture->IsCaptureReady());
    BaseVideoTexture::StopVideoTextures();
    EXPECT_FALSE(texture->IsPlaying());
    // Deleted by hand to see the list empty itself. The fixture's record must be cleared as well,
    // or TearDown would delete the same object twice.
    DeleteObject(texture);
    created.clear();
    EXPECT_TRUE(BaseVideoTexture::GetVideoTextures().empty());
}
