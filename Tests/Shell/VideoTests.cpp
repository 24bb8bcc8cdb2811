// Video decoding, the video player's texture path and the webcam texture on
// its synthetic camera.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Korva/GLESHelpers.h"
#include "Classes/Korva/MovieDecoder.h"
#include "Classes/MoviePlayer.h"
#include "Classes/VideoPlayer.h"
#include "Classes/WebCam.h"
#include "Platform/Application/RunLoop.h"
#include "Tests/Shell/ShellTestSupport.h"
#include "Tests/Shell/TestMovieClip.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

namespace
{
// Luma (video range) of picture i of the test clip as a full-range grey.
int ExpectedGrey(int index)
{
    return (int)(((index * 16) % 256 - 16) * 255.0 / 219.0 + 0.5);
}

std::string MakeClip(int frames)
{
    const std::string path = MakeTempFolder("korva-video-") + "/clip.mp4";
    std::string error;
    EXPECT_TRUE(WriteTestMovie(path, 64, 48, frames, 30, &error)) << error;
    return path;
}

class GLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        context = MakeCurrentES2Context(&error);
        ASSERT_NE(nullptr, context) << error;
    }
    void TearDown() override
    {
        SetCurrentGLESContext(nullptr);
        DestroyGLESContext(context);
    }
    // The red, green and blue of one texel, read through a framebuffer.
    std::vector<int> ReadTexel(unsigned texture, int x, int y)
    {
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
        return {rgba[0], rgba[1], rgba[2]};
    }
    GLESContext* context = nullptr;
};

struct RecordingVideoDelegate : VideoPlayerDelegate
{
    int ready = 0, finished = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
};
} // namespace

TEST(MovieDecoding, PicturesInOrderWithTheirTimesAndRefusedLocations)
{
    const std::string clip = MakeClip(6);
    MovieDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(clip, &error)) << error;
    EXPECT_EQ(64, decoder.Width());
    EXPECT_EQ(48, decoder.Height());
    DecodedVideoFrame frame;
    int count = 0;
    while (decoder.ReadFrame(frame))
    {
        EXPECT_NEAR(count / 30.0, frame.time, 1e-3);
        ASSERT_EQ(64u * 48u * 4u, frame.pixels.size());
        // A pixel left of the moving bar carries the picture's grey (BGRA).
        const uint8_t* p = &frame.pixels[(20 * 64 + 60) * 4];
        if (count > 0)
            EXPECT_NEAR(ExpectedGrey(count), p[1], 4) << count;
        EXPECT_EQ(255, p[3]);
        ++count;
    }
    EXPECT_EQ(6, count);

    // The same clip streamed over http from a loopback server.
    LoopbackHttp::Server server;
    const std::string bytes = ReadText(clip);
    // The handler keeps its own copy: the server, made first, goes last and
    // may still answer the decoder's last request after the clip's bytes
    // here are gone.
    server.Route("/clip.mp4", [bytes](const LoopbackHttp::Request&, LoopbackHttp::Response& r) {
        r.Send(200, bytes, {{"Content-Type", "video/mp4"}});
    });
    MovieDecoder streamed;
    ASSERT_TRUE(streamed.Open(server.Url("/clip.mp4"), &error)) << error;
    int streamedCount = 0;
    while (streamed.ReadFrame(frame))
        ++streamedCount;
    EXPECT_EQ(6, streamedCount);

    for (const char* refused : {"file:///etc/passwd", "ftp://127.0.0.1/x.mp4", "/nonexistent/clip.mp4"})
    {
        MovieDecoder other;
        EXPECT_FALSE(other.Open(refused, &error)) << refused;
        EXPECT_FALSE(error.empty());
    }
}

TEST(MovieModes, ControlStylesAndScalingRectangles)
{
    const struct
    {
        int mode, style;
        bool cancels;
    } modes[] = {{0, 2, false}, {1, 1, false}, {2, 0, true}, {3, 0, false}};
    for (const auto& m : modes)
    {
        EXPECT_EQ(m.style, MovieControlStyleForMode(m.mode)) << m.mode;
        EXPECT_EQ(m.cancels, MovieCancelsOnTouch(m.mode)) << m.mode;
    }
    const struct
    {
        int scaling;
        std::vector<int> rect;
    } cases[] = {
        {0, {270, 210, 100, 60}}, // unscaled, centred
        {1, {0, 48, 640, 384}},   // aspect fit
        {2, {-80, 0, 800, 480}},  // aspect fill
        {3, {0, 0, 640, 480}},    // fill
    };
    for (const auto& c : cases)
    {
        int out[4];
        MovieViewport(c.scaling, 100, 60, 640, 480, out);
        EXPECT_EQ(c.rect, (std::vector<int>{out[0], out[1], out[2], out[3]})) << c.scaling;
    }
}

TEST_F(GLTest, TheTextureShowsThePictureAfterThePlayersTime)
{
    const std::string clip = MakeClip(12);
    RecordingVideoDelegate delegate;
    VideoPlayer player;
    player.delegate = &delegate;
    EXPECT_FALSE(player.loadVideo(""));
    ASSERT_TRUE(player.loadVideo(clip));
    EXPECT_FALSE(player.playToTexture()); // not ready yet
    for (int i = 0; i < 5 && !player.readyToPlay(); ++i)
        RunLoop::Main().RunOneTurn();
    ASSERT_TRUE(player.readyToPlay());
    EXPECT_EQ(1, delegate.ready);
    float size[2];
    player.videoSize(size);
    EXPECT_EQ(64, size[0]);
    EXPECT_EQ(48, size[1]);
    // Twelve pictures at 30 per second (the container may leave out the last
    // picture's own duration).
    EXPECT_NEAR(0.38, player.durationSeconds(), 0.025);

    ASSERT_TRUE(player.playToTexture());
    player.pause();
    player.seekToTimestamp(MediaTime::FromSeconds(0.2, 600));
    const unsigned texture = player.curFrameTexture();
    ASSERT_NE(0u, texture);
    // The first picture after 0.2 s is picture 7 (0.233 s).
    EXPECT_NEAR(ExpectedGrey(7), ReadTexel(texture, 60, 20)[1], 4);
    // The same time again: the same texture, nothing decoded.
    EXPECT_EQ(texture, player.curFrameTexture());

    // Whole seconds only: 0.9 s seeks to 0.
    player.seekTo(0.9f);
    EXPECT_EQ(0.0, player.currentTime().Seconds());

    // Played on to the end: the delegate hears it once, and a texture
    // request past the last picture answers 0.
    player.resume();
    for (int i = 0; i < 60 && !delegate.finished; ++i)
        RunLoop::Main().RunOneTurn();
    EXPECT_EQ(1, delegate.finished);
    unsigned last = 1;
    for (int i = 0; i < 20 && last; ++i)
    {
        player.seekToTimestamp(MediaTime::FromSeconds(1.0 + i, 600));
        last = player.curFrameTexture();
    }
    EXPECT_EQ(0u, last);
    player.unloadPlayer();
    EXPECT_FALSE(player.readyToPlay());
}

TEST(WebCamDevices, NamesPresetsAndErrors)
{
    SetCaptureDevices({{"Camera", false}, {"Camera", true}, {"Camera", false}});
    std::vector<WebCamDeviceDescription> devices;
    GetWebCamDevices(devices);
    ASSERT_EQ(3u, devices.size());
    EXPECT_EQ("Camera", devices[0].name);
    EXPECT_EQ("Camera 1", devices[1].name);
    EXPECT_EQ(1, devices[1].flags);
    EXPECT_EQ("Camera 1 2", devices[2].name);
    InstallWebCamCapture();
    EXPECT_EQ(1, FindWebCamDeviceIndex("Camera 1"));
    EXPECT_EQ(-1, FindWebCamDeviceIndex("Other"));

    const std::vector<bool> all(4, true);
    for (const auto& c : std::vector<std::pair<int, int>>{{700, 2}, {1000, 3}, {560, 1}, {561, 2}, {0, 0}})
        EXPECT_EQ(c.second, ChooseCapturePreset(c.first, all)) << c.first;
    EXPECT_EQ(1, ChooseCapturePreset(700, {true, true, false, false}));
    EXPECT_EQ(-1, ChooseCapturePreset(700, {false, false, false, false}));

    SetCaptureDevices({});
    EXPECT_EQ(-1, FindWebCamDeviceIndex(""));
    EXPECT_EQ(nullptr, CreateWebCamCapture(0, 0, 0, 30, true));
    SetCaptureDevices({{"Back Camera", false}, {"Front Camera", true}});
}

// The capture keeps the latest frame from the camera queue and copies it
// into the image it was given, rows bottom-up, only when the texture takes
// it, so frames arriving in between leave the image alone; pausing lands
// what is already queued and then nothing arrives.
TEST(WebCamCapture, ReadableFramesLandInTheImageOnlyWhenTaken)
{
    std::unique_ptr<WebCamCapture> capture(CreateWebCamCapture(1, 200, 0, 60, true)); // 192 x 144, front
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->IsFrontFacing());
    EXPECT_TRUE(capture->NeedInitTexture());
    const int rowLength = BaseVideoTexture::ImageRowLength(192);
    std::vector<uint32_t> image(size_t(rowLength) * 145, 0);
    capture->InitTexture(image.data(), rowLength, 145);
    EXPECT_FALSE(capture->NeedInitTexture());
    unsigned width = 0, height = 0;
    // Waits for a frame not yet taken; the bound only keeps a broken capture
    // from hanging the test.
    auto nextFrame = [&]
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!capture->TakeNewFrameSize(&width, &height))
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    auto take = [&]
    {
        capture->LockImage();
        capture->CopyLatestFrame();
        capture->FrameConsumed();
        capture->UnlockImage();
    };
    // Row 0 of the image is the picture's last row (y = 143); blue is the
    // frame's index.
    const uint8_t* p = (const uint8_t*)&image[5];
    capture->Start();
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(0, p[3]) << "a frame landed before it was taken";
    take();
    EXPECT_EQ(192u, width);
    EXPECT_EQ(144u, height);
    EXPECT_EQ(5, p[1]);
    EXPECT_EQ(143, p[2]);
    EXPECT_EQ(255, p[3]);
    const uint8_t first = p[0];
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(first, p[0]) << "a later frame changed the image before it was taken";
    take();
    EXPECT_NE(first, p[0]) << "the pattern did not move";

    capture->Pause();
    take();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(capture->TakeNewFrameSize(&width, &height));
}
