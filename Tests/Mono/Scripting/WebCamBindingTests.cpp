#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "Classes/WebCam.h"
#include "Runtime/Textures/VideoTexture.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// The webcam texture as scripts use it, on the real runtime over the
// shell's synthetic cameras.
namespace
{
std::string WebCamProbe(const char* method)
{
    return CallStaticString("WebCamProbes", method);
}

std::string WebCamProbeXY(const char* method, int x, int y)
{
    ScriptingArgumentList arguments;
    arguments.AddInt(x);
    arguments.AddInt(y);
    return CallStaticString("WebCamProbes", method, &arguments);
}

std::string Make(const char* device, int width, int height, int fps)
{
    ScriptingArgumentList arguments;
    if (device)
        arguments.AddString(device);
    else
        arguments.AddObject(nullptr);
    arguments.AddInt(width);
    arguments.AddInt(height);
    arguments.AddInt(fps);
    return CallStaticString("WebCamProbes", "Make", &arguments);
}

class ScriptedWebCamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCaptureDevices({{"Back Camera", false}, {"Front Camera", true}});
        InstallWebCamCapture();
    }
    void TearDown() override
    {
        CallStatic("WebCamProbes", "Release");
        SetCaptureDevices({{"Back Camera", false}, {"Front Camera", true}});
    }
};
} // namespace

TEST_F(ScriptedWebCamTest, DevicesAndNamesComeFromThePlatformList)
{
    SetCaptureDevices({{"Cam", false}, {"Cam", true}});
    EXPECT_EQ("Cam/back;Cam 1/front;", WebCamProbe("Devices"));
    EXPECT_EQ("Cam", WebCamProbe("MakeDefault"));
    EXPECT_EQ("Cam 1|640x480@15", Make("Cam 1", 640, 480, 15));
    EXPECT_EQ("Cam|320x240@0", Make(nullptr, 320, 240, 0));
    SetCaptureDevices({});
    EXPECT_EQ("", WebCamProbe("Devices"));
    EXPECT_EQ("no camera available.", WebCamProbe("MakeDefault"));
}

TEST_F(ScriptedWebCamTest, WithoutACameraPlayStillPlaysAndPixelReadsExplainWhy)
{
    struct Case
    {
        const char* device;
        const char* message;
    };
    SetCaptureDevices({});
    for (const Case& c : {Case{"", "No available webcams are found."}, Case{"Nope", "Cannot find webcam device Nope."}})
    {
        Make(c.device, 0, 0, 0);
        std::string logged, state, pixel;
        {
            LogCapture log;
            state = WebCamProbe("Play");
            pixel = WebCamProbeXY("Pixel", 0, 0);
            logged = log.Text();
        }
        EXPECT_EQ(0u, state.find("playing=True updated=False")) << state;
        EXPECT_NE(std::string::npos, logged.find(c.message)) << logged;
        EXPECT_NE(std::string::npos, logged.find("Cannot get pixels when webcam is not running")) << logged;
        EXPECT_EQ("0,0,0,0", pixel);
        // A zero-width block is empty and says nothing, running or not.
        LogCapture quiet;
        EXPECT_EQ("0", WebCamProbe("EmptyBlock"));
        EXPECT_EQ("", quiet.Text());
        // A negative block is refused before anything is allocated for it.
        EXPECT_EQ("ArgumentException: Pixel rectangle -1 x 4 is out of range", WebCamProbe("NegativeBlock"));
    }
}

TEST_F(ScriptedWebCamTest, APlayingCameraUpdatesAndItsPixelsMoveUntilStopped)
{
    Make("Front Camera", 200, 150, 60); // the 192 x 144 preset
    WebCamProbe("Play");
    {
        LogCapture log;
        EXPECT_EQ("True", WebCamProbe("MarkNonReadable"));
        EXPECT_NE(std::string::npos, log.Text().find("Can't change readable state while already playing."));
    }
    // Frames reach the texture in the video textures' per-frame update. The
    // first one sizes the image; later ones carry the moving pattern.
    std::set<std::string> seen;
    bool updated = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < 2 && std::chrono::steady_clock::now() < end)
    {
        BaseVideoTexture::UpdateVideoTextures();
        if (WebCamProbe("State").find("updated=True") != std::string::npos)
        {
            updated = true;
            const std::string pixel = WebCamProbeXY("Agreeing", 5, 5);
            ASSERT_EQ(std::string::npos, pixel.find("differ")) << pixel;
            ASSERT_EQ(std::string::npos, pixel.find("length")) << pixel;
            // Every update shows a whole frame of the pattern: green is x,
            // red the row from the top (143 - 5 = 138).
            EXPECT_EQ(0u, pixel.find("0.541,0.02,")) << pixel;
            EXPECT_EQ(",1", pixel.substr(pixel.size() - 2)) << pixel;
            seen.insert(pixel);
            // Until the next update the picture holds still, however many
            // frames the camera delivers meanwhile (at 60 a second, a few in
            // this pause).
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_EQ(pixel, WebCamProbeXY("Agreeing", 5, 5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(updated);
    ASSERT_EQ(2u, seen.size()) << "the picture did not move";
    EXPECT_EQ(0u, WebCamProbe("State").find("playing=True")) << WebCamProbe("State");
    EXPECT_NE(std::string::npos, WebCamProbe("State").find("size=192x144")) << WebCamProbe("State");
    {
        LogCapture log;
        EXPECT_EQ("null", WebCamProbe("WrongLengthCopy"));
        EXPECT_NE(std::string::npos,
                  log.Text().find("Input color array length needs to match width * height, but 10 != 192 * 144"));
    }
    EXPECT_EQ("0 False", WebCamProbe("Turned")); // no screen orientation in this host

    // Paused, the capture stays and its last picture can still be read.
    EXPECT_EQ(0u, WebCamProbe("Pause").find("playing=False")) << WebCamProbe("State");
    {
        LogCapture log;
        EXPECT_NE("0,0,0,0", WebCamProbeXY("Pixel", 5, 5));
        EXPECT_EQ("", log.Text());
    }
    // Stopped, the capture is gone.
    EXPECT_EQ(0u, WebCamProbe("Stop").find("playing=False")) << WebCamProbe("State");
    {
        LogCapture log;
        EXPECT_EQ("0,0,0,0", WebCamProbeXY("Pixel", 5, 5));
        // Without a texture cache the texture cannot become non-readable.
        EXPECT_EQ("True", WebCamProbe("MarkNonReadable"));
        const std::string logged = log.Text();
        EXPECT_NE(std::string::npos, logged.find("Cannot get pixels when webcam is not running")) << logged;
        EXPECT_NE(std::string::npos,
                  logged.find("Can't change readable state because CVOpenGLESTextureCache is not supported."))
            << logged;
    }
}

TEST_F(ScriptedWebCamTest, TheWholeFrameCopyBeforePlayIsAnArrayOfTheVideoSizeWithNothingRead)
{
    // Before Play there is no frame buffer to read: the copy is an array of
    // the video's size as it stands (16 x 16 until a frame sizes it).
    Make("Back Camera", 320, 240, 0);
    EXPECT_EQ("256", WebCamProbe("CopyAll"));
}
