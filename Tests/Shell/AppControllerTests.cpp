#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "Classes/Korva/DisplayManager.h"
#include "Classes/DeviceQueries.h"
#include "Classes/KorvaAppController.h"
#include "Classes/MoviePlayer.h"
#include "Classes/PlayerStartup.h"
#include "Classes/RegisterMonoModules.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Application/DisplayLink.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Input/InputSource.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Shell/ShellTestSupport.h"
#include "Tests/Shell/TestMovieClip.h"

namespace
{
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The launch, its frames and its pause, on the whole engine as the process
// entry starts it.
void LaunchStartsOnTheNextTurnTicksRunFramesAndPauseStopsThem()
{
    const std::string bundle = MakeTempFolder("korva-app-");
    mkdir((bundle + "/Data").c_str(), 0755);
    mkdir((bundle + "/Data/Managed").c_str(), 0755);
    CopySampleMainData(bundle + "/Data");
    setenv("KORVA_BUNDLE_PATH", bundle.c_str(), 1);

    InstallShellHooks();
    // As the process entry does: the runtime, then the engine's modules (the
    // camera area among them, which serves the device's draw collector).
    ASSERT_EQ(1, EnginePreInit(0, nullptr));
    KorvaAppController* app = new KorvaAppController;
    SetApplicationDelegate(app);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(app->DidFinishLaunching(LaunchOptions()));
    EXPECT_FALSE(IsEngineStarted());
    const double beforeStart = SteadySeconds();
    RunLoop::Main().RunDeferredCalls();
    const std::string launchOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(IsEngineStarted()) << launchOutput;
    // The device's frame timing started again once the first level was
    // loaded, during the start.
    ASSERT_NE(nullptr, GetGfxDevicePtr());
    EXPECT_TRUE(GetGfxDevicePtr()->IsFrameTimingRestarted());
    EXPECT_GE(GetGfxDevicePtr()->GetFrameTimingStart(), beforeStart);
    EXPECT_LE(GetGfxDevicePtr()->GetFrameTimingStart(), SteadySeconds());
    EXPECT_NE(std::string::npos, launchOutput.find("-> applicationDidFinishLaunching()\n"));

    // The first frame shows three frames: the one inside the surface build
    // and the first frame are not presented, the repaint after them is.
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    ASSERT_NE(nullptr, main->surface.layer);
    EXPECT_EQ(3, GetPlayerLoopFrameCount());
    EXPECT_EQ(1u, main->surface.layer->presentedFrames);
    EXPECT_EQ(640u, main->surface.systemW);
    EXPECT_EQ(960u, main->surface.systemH);
    EXPECT_EQ(main->surface.systemW, main->surface.targetW);

    // The engine started from the serialised "mainData": every global
    // manager of the build, the clocks, delayed calls and resources among
    // them, was read from the file, none made from code, and the first
    // level's objects are loaded.
    for (int index : {kTagManager, kTimeManager, kDelayedCallManager, kResourceManager})
    {
        Object* manager = GetGameManagerOrNull(index);
        ASSERT_NE(nullptr, manager) << index;
        EXPECT_TRUE(manager->IsPersistent()) << index;
    }
    EXPECT_EQ(std::string::npos, launchOutput.find("Loading manager failed, creating from code")) << launchOutput;
    dynamic_array<Object*> gameObjects;
    FindObjectsOfClass(Korva::GameObject::GetClassIDStatic(), &gameObjects, false);
    std::vector<std::string> names;
    for (Object* o : gameObjects)
        names.push_back(o->GetName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"2D Camera", "Animated Rig", "Badge Image", "Blue Ball", "Bone1", "Bone1", "Bone2", "Bone2", "Bone3", "Caption", "Character Camera", "Cloth Banner", "Cloth Camera", "Cloth Post", "Corner Marker", "Cube", "Directional Light", "Far Cube", "Frame Counter", "Framed Panel", "GUI Panel", "Ground", "Ground Strip", "Ground2D", "Halo", "Hidden Box", "Inset Camera", "Legacy Sparks", "Line", "Lit Cube", "Main Camera", "Navigation Agent", "Navigation Agent Marker", "Navigation Camera", "Navigation Floor", "Navigation Wall", "Occluder Wall", "Point Light", "Pointer Pad", "Procedural Box", "Procedural Camera", "Ray Caster", "Red Box", "Sample Character", "Sample Terrain", "Seen Box", "Shadow Light", "Skinned Strip", "Sparkle", "Speaker", "Sphere", "Sprite", "Strip Root Bone", "Strip Tip Bone", "Terrain Camera", "Terrain Marker", "Terrain Wind", "Texture Strip", "Title", "Title Label", "Trail", "Tree Prefab", "Trigger Zone", "UI Atlas", "UI Camera", "UI Font", "UI Root"}),
              names);

    // The start-up made the job scheduler, and the colour space follows the
    // player settings as the device allows it.
    EXPECT_NE(nullptr, GetJobScheduler());
    // The device's capability rules asked the shell for the machine's memory,
    // and the renderers and mesh code serve its draw collector and skinning
    // jobs.
    ASSERT_GT(QueryPhysicalMemoryMB(), 1);
    EXPECT_EQ(EstimateVideoMemoryMB(QueryPhysicalMemoryMB()), gGraphicsCaps.videoMemoryMB);
    EXPECT_NE(nullptr, GetBatchRendererServices().render);
    EXPECT_NE(nullptr, GetBatchRendererServices().drawMeshBatch);
    EXPECT_NE(nullptr, GetBatchRendererServices().drawSpriteBatch);
    EXPECT_NE(0u, GetGfxSkinningServices().jobSize);
    PlayerSettings* settings = GetPlayerSettingsPtr();
    ASSERT_NE(nullptr, settings);
    ASSERT_NE(nullptr, GetGfxDevicePtr());
    const int linearIfSupported = gGraphicsCaps.supportsSRGB ? 1 : 0;
    settings->m_ActiveColorSpace = 1;
    EXPECT_EQ(linearIfSupported, GetEffectiveColorSpace());
    // This machine's ES 2.0 device may lack sRGB: with a device that has it
    // the linear setting is the active space.
    SetGfxSupportsSRGBQuery(+[] { return true; });
    EXPECT_EQ(1, GetEffectiveColorSpace());
    settings->m_ActiveColorSpace = 0;
    EXPECT_EQ(0, GetEffectiveColorSpace());
    InstallShellHooks();

    // No target frame rate: 30 frames a second, every second refresh.
    ASSERT_NE(nullptr, app->displayLink());
    EXPECT_EQ(2, app->displayLink()->GetFrameInterval());
    int frames = GetPlayerLoopFrameCount();
    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(nullptr, time);
    const double timeBefore = time->GetCurTime();
    const int timeFramesBefore = time->GetFrameCount();
    RunLoop::Main().Run(5);
    EXPECT_EQ(frames + 5, GetPlayerLoopFrameCount());
    EXPECT_EQ(6u, main->surface.layer->presentedFrames);
    // The run loop's virtual clock drives the time keeping: five frames of
    // two refreshes each are exactly ten sixtieths of a second.
    EXPECT_EQ(timeFramesBefore + 5, time->GetFrameCount());
    EXPECT_NEAR(10.0 / 60.0, time->GetCurTime() - timeBefore, 1e-9);

    // Resigning active pauses (twice stays paused); ticks then run no frame.
    testing::internal::CaptureStdout();
    RaiseApplicationEvent(kEventWillResignActive);
    RaiseApplicationEvent(kEventWillResignActive);
    EXPECT_EQ(2, GetPlayerPause());
    EXPECT_TRUE(IsAppPaused());
    frames = GetPlayerLoopFrameCount();
    RunLoop::Main().Run(4);
    EXPECT_EQ(frames, GetPlayerLoopFrameCount());
    EXPECT_EQ(6u, main->surface.layer->presentedFrames);
    RaiseApplicationEvent(kEventDidBecomeActive);
    const std::string pauseOutput = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, pauseOutput.find("-> applicationWillResignActive()\n"));
    EXPECT_EQ(0, GetPlayerPause());
    RunLoop::Main().Run(3);
    EXPECT_EQ(frames + 3, GetPlayerLoopFrameCount());

    // A movie pauses the player while its pictures are shown; a second
    // request meanwhile is ignored, and resigning active stops the movie.
    {
        const std::string raw = GetAppBundlePath() + "/Data/Raw";
        mkdir((GetAppBundlePath() + "/Data").c_str(), 0755);
        mkdir(raw.c_str(), 0755);
        const std::string clip = raw + "/korva-app-controller-test.mp4";
        std::string clipError;
        ASSERT_TRUE(WriteTestMovie(clip, 32, 32, 120, 30, &clipError)) << clipError;
        const unsigned char black[4] = {0, 0, 0, 255};
        const int accepted = GetPlayedMovieCount();
        ASSERT_TRUE(PlayFullScreenMovie("korva-app-controller-test.mp4", black, 3, 1));
        EXPECT_FALSE(PlayFullScreenMovie("korva-app-controller-test.mp4", black, 3, 1));
        EXPECT_EQ(accepted + 1, GetPlayedMovieCount());
        EXPECT_EQ(2, GetPlayerPause());
        frames = GetPlayerLoopFrameCount();
        RunLoop::Main().Run(20);
        EXPECT_EQ(frames, GetPlayerLoopFrameCount());
        EXPECT_GT(GetLastMoviePlayback().framesShown, 0);
        EXPECT_TRUE(IsFullScreenMoviePlaying());
        testing::internal::CaptureStdout();
        RaiseApplicationEvent(kEventWillResignActive);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(IsFullScreenMoviePlaying());
        EXPECT_TRUE(GetLastMoviePlayback().cancelled);
        EXPECT_LT(GetLastMoviePlayback().framesShown, 120);
        EXPECT_NE(0, GetPlayerPause());
        testing::internal::CaptureStdout();
        RaiseApplicationEvent(kEventDidBecomeActive);
        EXPECT_EQ(0, GetPlayerPause());
        RunLoop::Main().Run(2);
        // The engine's frames after the movie draw without GL errors.
        EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("OpenGLES error"));
        EXPECT_EQ(frames + 2, GetPlayerLoopFrameCount());
        std::remove(clip.c_str());
    }

    // A script's later rate changes the interval at once.
    SetTargetFrameRate(20);
    EXPECT_EQ(3, app->displayLink()->GetFrameInterval());
    SetTargetFrameRate(0);
    EXPECT_EQ(1, app->displayLink()->GetFrameInterval());

    // The input source's keys and pointer reach the input manager at the
    // next repaint: held keys and the first mouse button, the pointer in
    // bottom-up screen pixels.
    InputManager* input = GetInputManagerPtr();
    ASSERT_NE(nullptr, input);
    InputEvent key;
    key.type = InputEvent::kKeyDown;
    key.key = "space";
    PostInputEvent(key);
    InputEvent pointer;
    pointer.type = InputEvent::kPointerDown;
    pointer.x = 100;
    pointer.y = 200;
    PostInputEvent(pointer);
    RunLoop::Main().Run(1);
    EXPECT_TRUE(input->GetKey(KeyNameToCode("space")));
    EXPECT_TRUE(input->GetKey(kKeyCodeMouse0));
    EXPECT_EQ(100.0f, input->mousePosition[0]);
    EXPECT_EQ(760.0f, input->mousePosition[1]);
    key.type = InputEvent::kKeyUp;
    PostInputEvent(key);
    pointer.type = InputEvent::kPointerUp;
    PostInputEvent(pointer);
    RunLoop::Main().Run(1);
    EXPECT_FALSE(input->GetKey(KeyNameToCode("space")));
    EXPECT_FALSE(input->GetKey(kKeyCodeMouse0));

    // Keys typed after a tap and before the tapped entry's keyboard is up
    // wait for that keyboard: here the tap comes in one frame, the keys in
    // the next (a slow machine's frames), and the keyboard two frames after
    // the tap, as an entry's scripts open it; the keyboard takes them in
    // order. Keys typed with no keyboard up long after any tap are only keys.
    {
        pointer.type = InputEvent::kPointerDown;
        PostInputEvent(pointer);
        pointer.type = InputEvent::kPointerUp;
        PostInputEvent(pointer);
        RunLoop::Main().Run(1);
        InputEvent typed;
        typed.type = InputEvent::kKeyboardTyped;
        for (const char* text : {"W", "i"})
        {
            typed.text = text;
            PostInputEvent(typed);
        }
        RunLoop::Main().Run(1);
        ShowKeyboard(0, false, false, false, false, "", "");
        typed.text = "n";
        PostInputEvent(typed);
        RunLoop::Main().Run(2);
        EXPECT_EQ("Win", GetKeyboardText());
        DismissKeyboard();
        RunLoop::Main().Run(12);
        typed.text = "x";
        PostInputEvent(typed);
        RunLoop::Main().Run(1);
        ShowKeyboard(0, false, false, false, false, "", "");
        RunLoop::Main().Run(2);
        EXPECT_EQ("", GetKeyboardText());
        DismissKeyboard();
        RunLoop::Main().Run(1);
    }

    // Each landscape orientation rebuilds the main framebuffer at the rotated
    // size, complete, and the next frame is drawn and presented at it; back
    // in portrait it is the screen's size again.
    struct Rotation
    {
        int orientation;
        unsigned width, height;
    };
    for (const Rotation r : {Rotation{3, 960, 640}, Rotation{4, 960, 640}, Rotation{1, 640, 960}})
    {
        testing::internal::CaptureStdout();
        GetScreenManagerPtr()->SetRequestedOrientation(r.orientation);
        RunLoop::Main().Run(2);
        const std::string rotateOutput = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string::npos, rotateOutput.find("OpenGLES")) << r.orientation << "\n" << rotateOutput;
        EXPECT_EQ(r.orientation, GetContentOrientation());
        EXPECT_EQ(r.width, main->surface.systemW) << r.orientation;
        EXPECT_EQ(r.height, main->surface.systemH) << r.orientation;
        EXPECT_EQ(r.width, main->surface.targetW) << r.orientation;
        EXPECT_EQ(0u, main->surface.targetFB) << r.orientation;
        ASSERT_TRUE(SetCurrentGLESContext(main->surface.context));
        glBindFramebuffer(GL_FRAMEBUFFER, main->surface.systemFB);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER)) << r.orientation;
        GLint colorW = 0, colorH = 0, depthW = 0, depthH = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, main->surface.systemColorRB);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &colorW);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &colorH);
        glBindRenderbuffer(GL_RENDERBUFFER, main->surface.depthRB);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &depthW);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &depthH);
        EXPECT_EQ(GLint(r.width), colorW) << r.orientation;
        EXPECT_EQ(GLint(r.height), colorH) << r.orientation;
        EXPECT_EQ(GLint(r.width), depthW) << r.orientation;
        EXPECT_EQ(GLint(r.height), depthH) << r.orientation;
        BindMainDisplayRenderFramebuffer();
        std::string rgba;
        unsigned shotW = 0, shotH = 0;
        EXPECT_TRUE(ReadLayerPixels(main->surface.context, main->surface.layer, &rgba, &shotW, &shotH));
        EXPECT_EQ(r.width, shotW) << r.orientation;
        EXPECT_EQ(r.height, shotH) << r.orientation;
    }

    // A resolution change through the screen manager rebuilds the surface on
    // the next frame; the frame inside the rebuild is not presented.
    testing::internal::CaptureStdout();
    RequestMainDisplayResolution(320, 480);
    const unsigned long presented = main->surface.layer->presentedFrames;
    frames = GetPlayerLoopFrameCount();
    // The first frame applies the request, the next repaint rebuilds.
    RunLoop::Main().Run(2);
    const std::string resizeOutput = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, resizeOutput.find("Requesting Resolution: 320x480\n"));
    EXPECT_EQ(std::string::npos, resizeOutput.find("OpenGLES error")) << resizeOutput;
    EXPECT_EQ(320u, main->surface.targetW);
    EXPECT_EQ(480u, main->surface.targetH);
    EXPECT_NE(0u, main->surface.targetFB);
    EXPECT_EQ(frames + 3, GetPlayerLoopFrameCount());
    EXPECT_EQ(presented + 2, main->surface.layer->presentedFrames);

    // An external screen gets a connection but no surface until the engine
    // asks for it; two changes between frames deliver one update.
    EXPECT_EQ(1u, DisplayManager::Instance().DisplayCount());
    const unsigned updatesBefore = GetDeferredEventCounts().displaysUpdated;
    PlatformScreen* external = ConnectExternalScreen(400, 300, 1);
    PlatformScreen* second = ConnectExternalScreen(200, 100, 1);
    EXPECT_EQ(3u, DisplayManager::Instance().DisplayCount());
    DisplayConnection* connection = DisplayManager::Instance().Display(external);
    ASSERT_NE(nullptr, connection);
    EXPECT_EQ(0u, connection->surface.systemFB);
    RunLoop::Main().Run(1);
    EXPECT_EQ(updatesBefore + 1, GetDeferredEventCounts().displaysUpdated);
    int w = 0, h = 0;
    GetDisplaySystemSize(external, &w, &h);
    EXPECT_EQ(400, w);
    EXPECT_EQ(300, h);
    EXPECT_NE(0u, connection->surface.systemFB);
    // A rendering resolution for an external display waits for its present.
    SetDisplayRenderingResolution(external, 200, 150);
    EXPECT_EQ(400u, connection->surface.targetW);
    RunLoop::Main().Run(1);
    EXPECT_EQ(200u, connection->surface.targetW);
    EXPECT_EQ(150u, connection->surface.targetH);
    // A handle that names no display reads as an absent display.
    int unknown = 0;
    GetDisplaySystemSize(reinterpret_cast<PlatformScreen*>(&unknown), &w, &h);
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    EXPECT_FALSE(IsDisplayAvailable(reinterpret_cast<PlatformScreen*>(&unknown)));
    DisconnectExternalScreen(external);
    DisconnectExternalScreen(second);
    EXPECT_EQ(1u, DisplayManager::Instance().DisplayCount());
    RunLoop::Main().Run(1);
    EXPECT_EQ(updatesBefore + 2, GetDeferredEventCounts().displaysUpdated);
}
} // namespace

// The launch starts the whole engine, which stays up until its process ends:
// the test runs in a process of its own, so the tests after it in this
// executable start without it.
TEST(AppControllerDeathTest, LaunchStartsOnTheNextTurnTicksRunFramesAndPauseStopsThem)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);
            LaunchStartsOnTheNextTurnTicksRunFramesAndPauseStopsThem();
            const bool failed = ::testing::Test::HasFailure();
            std::fprintf(stderr, "launch test %s\n", failed ? "failed" : "passed");
            std::fflush(stderr);
            // The child's bundle goes with it, unless kept for the failure.
            if (!failed)
                RemoveTempFolders();
            std::_Exit(failed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "launch test passed\n");
}

// A death test's child is forked from the test process and inherits its
// list of temporary folders, the process's home among them: the child's
// clean-up removes the folders it made and leaves the parent's.
TEST(TempFoldersDeathTest, AChildRemovesTheFoldersItMadeAndLeavesItsParentsAlone)
{
    const std::string parents = MakeTempFolder("korva-parent-");
    ASSERT_FALSE(parents.empty());
    EXPECT_EXIT(
        {
            const std::string childs = MakeTempFolder("korva-child-");
            RemoveTempFolders();
            struct stat info;
            const bool childsGone = !childs.empty() && stat(childs.c_str(), &info) != 0;
            const bool parentsKept = stat(parents.c_str(), &info) == 0;
            std::fprintf(stderr, "child's folder %s, parent's folder %s\n", childsGone ? "removed" : "kept",
                         parentsKept ? "kept" : "removed");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "child's folder removed, parent's folder kept\n");
    struct stat info;
    EXPECT_EQ(0, stat(parents.c_str(), &info)) << parents;
}

TEST(AppController, OpenURLPostsOnlyTheValuesItWasGiven)
{
    KorvaAppController app;
    std::map<std::string, std::string> received;
    int calls = 0;
    NotificationCenter::Default().AddObserver(&received, kKorvaOnOpenURL,
                                              [&](const PlatformNotification& n)
                                              {
                                                  ++calls;
                                                  EXPECT_EQ(&app, n.Sender());
                                                  received = static_cast<PlatformDictionary*>(n.UserInfo())->values;
                                              });
    EXPECT_TRUE(app.OpenURL("korva://open", nullptr, nullptr));
    EXPECT_EQ(1, calls);
    EXPECT_EQ((std::map<std::string, std::string>{{"url", "korva://open"}}), received);
    EXPECT_TRUE(app.OpenURL("korva://x", "com.example.mail", "note"));
    EXPECT_EQ(3u, received.size());
    NotificationCenter::Default().RemoveObserver(&received);
}
