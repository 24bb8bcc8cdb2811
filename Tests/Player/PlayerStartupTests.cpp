/*
 * Checks how the player starts, pauses, changes its frame rate and shuts down, mostly by the order
 * in which it calls its runtime services. RegisterTracingServices replaces those services with
 * stubs that append a line to g_Steps, and a listening test behaviour adds the pause and quit
 * messages to the same vector, so one list shows service calls and script messages in sequence.
 * Loader failures are simulated by setting an error text that the matching stub hands back. The
 * last test runs real frames in a child process, because it ends in a call to exit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Player/PlayerObjectTest.h"
#include "Tests/Player/TestBehaviour.h"
#include "Tests/Player/VirtualClock.h"

namespace
{
std::vector<std::string> g_Steps;

// The engine messages to all scripts, as a test behaviour receives them.
void OnPause(Object*, int, MessageArgument& data)
{
    g_Steps.push_back(data.value ? "OnApplicationPause(true)" : "OnApplicationPause(false)");
}
// The text depends on whether objects still exist when the message arrives. A quit message sent
// too late would therefore get a different entry and fail the comparison in the clean-up test.
void OnQuit(Object*, int, MessageArgument&)
{
    g_Steps.push_back(std::string("OnApplicationQuit()") + (GetObjectTableSize() > 0 ? "" : " after the objects went"));
}
// Written through the setQuitFlag stub and read back through getQuitFlag, so the player and the
// tests see the same value.
bool g_Quit = false;
// A test that puts a text here makes the preloadSettingsManagers stub report it as its error;
// g_LoadError does the same for loadGlobalManagers.
std::string g_PreloadError;
std::string g_LoadError;

// The name is pasted into the lambda body as a literal, so nothing is captured and the unary plus
// can turn the lambda into the function pointer a slot holds.
#define STEP(name) +[] { g_Steps.push_back(name); }

void RegisterTracingServices()
{
    PlayerRuntimeServices& s = GetPlayerRuntimeServices();
    // Starts from an empty table, so slots not assigned below hold their default and not a
    // leftover of an earlier test.
    s = PlayerRuntimeServices{};
    s.createPersistentManager = STEP("createPersistentManager");
    s.destroyPersistentManager = STEP("destroyPersistentManager");
    s.setDataFolder = +[](const char* f) { g_Steps.push_back(std::string("setDataFolder ") + f); };
    s.mapBuiltinResourcePath =
        +[](const char* from, const char* to) { g_Steps.push_back(std::string("map '") + from + "' -> '" + to + "'"); };
    s.registerEngineClasses = STEP("registerEngineClasses");
    s.createInstanceIDTable = STEP("createInstanceIDTable");
    s.fillManagerClassIDs = STEP("fillManagerClassIDs");
    s.createEngineServices = STEP("createEngineServices");
    s.runClassPostInitializations = STEP("runClassPostInitializations");
    s.preloadSettingsManagers = +[](EngineString& error)
    {
        g_Steps.push_back("preloadSettingsManagers");
        error = g_PreloadError.c_str();
    };
    s.createJobScheduler = STEP("createJobScheduler");
    s.runGraphicsCallbacks = STEP("runGraphicsCallbacks");
    s.startHardwareStatistics = STEP("startHardwareStatistics");
    s.releaseHardwareStatistics = STEP("releaseHardwareStatistics");
    s.loadGlobalManagers = +[](EngineString& error)
    {
        g_Steps.push_back("loadGlobalManagers");
        error = g_LoadError.c_str();
    };
    s.setDefaultGUIFont = STEP("setDefaultGUIFont");
    s.audioSetPaused = +[](bool p) { g_Steps.push_back(p ? "audio paused" : "audio resumed"); };
    s.screenCursorLeftAndUnlocked = STEP("cursor released");
    // Stores the value as well as tracing the call; the frame loop at the end of the file depends
    // on the stored flag to stop.
    s.setQuitFlag = +[](bool q)
    {
        g_Quit = q;
        g_Steps.push_back("quit flag");
    };
    s.getQuitFlag = +[] { return g_Quit; };
    s.audioReleaseVideoTextures = STEP("audioReleaseVideoTextures");
    s.networkQuit = STEP("networkQuit");
    s.screenReleaseCursorSettings = STEP("screenReleaseCursorSettings");
    s.stopPreloadThread = STEP("stopPreloadThread");
    s.destroyPreloadManager = STEP("destroyPreloadManager");
    s.synchronizePlayerPrefs = STEP("synchronizePlayerPrefs");
    s.resetTouches = STEP("resetTouches");
    s.shutdownManagedRuntime = STEP("shutdownManagedRuntime");
    s.setDisplayFrameInterval = +[](int rate) { g_Steps.push_back("frame interval " + std::to_string(rate)); };
    s.gfxFinishPendingWork = STEP("gfxFinishPendingWork");
    s.flushTextMeshes = STEP("flushTextMeshes");
    s.releasePooledRenderTextures = STEP("releasePooledRenderTextures");
    s.releaseMessageDispatchTable = STEP("releaseMessageDispatchTable");
    s.releaseClassCallbacks = STEP("releaseClassCallbacks");
    s.releaseRendererState = STEP("releaseRendererState");
    s.releaseRenderTexturePool = STEP("releaseRenderTexturePool");
    s.releaseGUIManager = STEP("releaseGUIManager");
    s.releaseJobScheduler = STEP("releaseJobScheduler");
    s.releaseInstanceIDTableExtras = STEP("releaseInstanceIDTableExtras");
    s.releaseScreenManager = STEP("releaseScreenManager");
    s.releaseEngineCaches = STEP("releaseEngineCaches");
}
#undef STEP

} // namespace

// Kept outside the unnamed namespace because PlayerTestClasses.cpp declares it and passes it on as
// a callback of the TestBehaviour class. The handlers themselves can stay local, since only their
// addresses leave this file.
void RegisterStartupTestMessageHandlers()
{
    // Registered with a bool parameter because OnPause reads data.value; the quit handler ignores
    // its argument and is registered without one.
    RegisterMessageHandler(TestBehaviour::GetClassIDStatic(), kApplicationPause, &OnPause, kBoolParameter);
    RegisterMessageHandler(TestBehaviour::GetClassIDStatic(), kApplicationQuit, &OnQuit, kNoParameter);
}

namespace
{
class PlayerStartupTest : public PlayerObjectTest
{
protected:
    VirtualClockScope clock;
    TimeManager* timeManager = nullptr;
    std::string dataFolder;

    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        g_Steps.clear();
        g_Quit = false;
        g_PreloadError.clear();
        g_LoadError.clear();
        RegisterTracingServices();
        timeManager = MakeManager<TimeManager>(kTimeManager);
        // This behaviour is what receives the pause and quit messages. It gets no trace vector, so
        // its own updates do not mix with the steps.
        AddTestBehaviour(*MakeGameObject("Listener"), "listener", nullptr);
        // Pausing is ignored without build settings, and the quit notice does nothing without
        // player settings, so both must exist for the tests that expect steps.
        MakeManager<BuildSettings>(kBuildSettings);
        MakeManager<PlayerSettings>(kPlayerSettings);
        // The pause state outlives a test: the clean-up test leaves the player paused. Setting it
        // here gives each test a running player.
        SetPlayerPause(kPlayerRunning);
        // Cleared a second time because the set-up above, above all the change of pause state, may
        // have traced steps of its own.
        g_Steps.clear();
        // Named after the running test, so the tests of this fixture do not find each other's
        // files.
        dataFolder = std::string(KORVA_BUILD_DIR) + "/PlayerStartupTestData/" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CreateFolderChain(dataFolder);
    }
    void TearDown() override
    {
        RemovePathTree(dataFolder);
        // The stubs are removed before the base class takes the object model down.
        GetPlayerRuntimeServices() = PlayerRuntimeServices{};
        PlayerObjectTest::TearDown();
    }
    TimeManager& Time() { return *timeManager; }
    // Only the presence of the file counts here, since the preload is a stub that does not read
    // it. The temporary stream closes the file at the end of the statement.
    void WriteMainData() { std::ofstream(dataFolder + "/mainData") << "x"; }
};
} // namespace

TEST_F(PlayerStartupTest, MissingMainDataFailsBeforeAnyOtherStep)
{
    ::testing::internal::CaptureStdout();
    // The data folder itself exists at this point; just the mainData file in it is missing.
    EXPECT_FALSE(PlayerInitEngineNoGraphics(dataFolder, "/bundle"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No mainData file was found, quitting player!\n");
    // Not even the persistent manager may have been created, so a failed start leaves nothing to
    // undo.
    EXPECT_TRUE(g_Steps.empty());
    // A folder of that name is not the file either.
    CreateFolderChain(dataFolder + "/mainData");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(PlayerInitEngineNoGraphics(dataFolder, "/bundle"));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_Steps.empty());
}

TEST_F(PlayerStartupTest, EngineWithoutGraphicsStartsInOrder)
{
    WriteMainData();
    EXPECT_TRUE(PlayerInitEngineNoGraphics(dataFolder, "/bundle"));
    // The bundle path appears only in the first mapping, while the second maps to a relative path.
    // Settings are preloaded last, after the classes, the id table and the engine services exist.
    const std::vector<std::string> expected = {
        "createPersistentManager",
        "setDataFolder " + dataFolder,
        "map 'library/korva default resources' -> '/bundle/Data/korva default resources'",
        "map 'resources/korva_builtin_extra' -> 'Resources/korva_builtin_extra'",
        "registerEngineClasses",
        "createInstanceIDTable",
        "fillManagerClassIDs",
        "createEngineServices",
        "runClassPostInitializations",
        "preloadSettingsManagers"};
    EXPECT_EQ(g_Steps, expected);
}

TEST_F(PlayerStartupTest, LoaderFailuresAreReportedWithTheirText)
{
    WriteMainData();
    g_PreloadError = "Could..... not preload global game manager #10   i=2";
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(PlayerInitEngineNoGraphics(dataFolder, "/bundle"));
    // The error text has no line end of its own; the report adds the prefix and the newline.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #10   i=2\n");

    g_LoadError = "PlayerLoadGlobalManagers: broken\n";
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(PlayerInitEngineGraphics());
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Searched for and not compared as a whole, because starting the graphics side can print the
    // engine version line first.
    EXPECT_NE(out.find("PlayerInitEngineGraphics: PlayerLoadGlobalManagers: broken\n"), std::string::npos);
    // The default font comes after loading the managers, so a failed load must stop the start
    // before that step.
    EXPECT_EQ(std::count(g_Steps.begin(), g_Steps.end(), "setDefaultGUIFont"), 0);
}

TEST_F(PlayerStartupTest, GraphicsStartOnceThenLoadsManagers)
{
    CleanupEngine(); // forget an earlier test's start
    g_Steps.clear();
    // The loadGlobalManagers stub creates nothing, so the quality manager has to be made here for
    // the start to find one.
    QualitySettings* quality = MakeManager<QualitySettings>(kQualitySettings);
    GetQualitySettingsServices().setAnisotropicFilteringMode =
        +[](int mode) { g_Steps.push_back("anisotropic " + std::to_string(mode)); };
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(PlayerInitEngineGraphics());
    // The second start must succeed without doing anything: the version line is printed once and
    // the step list holds a single createJobScheduler.
    EXPECT_TRUE(InitializeEngineGraphics());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Initialize engine version: 4.3.1f1 (a61e0b52d7c4)\n");
    // TearDown does not reset the quality services, so the tracing lambda is removed here.
    GetQualitySettingsServices() = QualitySettingsServices{};
    EXPECT_EQ(quality->GetCurrentIndex(), 3);
    // The loaded quality level ("Good": anisotropic mode 1) is applied again.
    EXPECT_EQ(g_Steps,
              (std::vector<std::string>{"createJobScheduler", "runGraphicsCallbacks", "startHardwareStatistics",
                                        "loadGlobalManagers", "anisotropic 1", "setDefaultGUIFont"}));
}

TEST_F(PlayerStartupTest, PauseSendsOncePerChangeAndStepsTimeAfterwards)
{
    SetPlayerPause(kPlayerPaused);
    // A repeated request for the current state must be silent, so the list below holds one set of
    // pause steps.
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"audio paused", "cursor released", "OnApplicationPause(true)",
                                                 "audio resumed", "OnApplicationPause(false)"}));
    // The first frame after the pause advances exactly 0.02 s.
    Time().Update();
    // Further updates, one of them after a full second, take the time manager through ordinary
    // frames before the pause is tried.
    Time().Update();
    VirtualClock::Advance(1.0);
    Time().Update();
    // The player is paused and resumed before the clock moves, so the 60 seconds fall into the
    // first frame after the pause. Game time must grow by 0.02 and not by 60.
    const double before = Time().GetCurTime();
    SetPlayerPause(kPlayerPaused);
    SetPlayerPause(kPlayerRunning);
    VirtualClock::Advance(60.0);
    Time().Update();
    EXPECT_NEAR(Time().GetCurTime() - before, double(0.02f), 1e-9);
}

TEST_F(PlayerStartupTest, PauseBeforeBuildSettingsIsIgnored)
{
    // Deleting the manager also leaves its slot empty, which is the state before the settings are
    // loaded. The request is then dropped and not remembered.
    DeleteObject(GetGameManagerOrNull(kBuildSettings));
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(g_Steps.empty());
}

TEST_F(PlayerStartupTest, RunInBackgroundResumesAPausedPlayer)
{
    EXPECT_FALSE(GetRunInBackground());
    SetPlayerPause(kPlayerPaused);
    // Turning the setting on does more than store it: a player that is paused at that moment is
    // resumed.
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    // With no player settings to ask, the answer falls back to false.
    DeleteObject(GetGameManagerOrNull(kPlayerSettings));
    EXPECT_FALSE(GetRunInBackground());
}

TEST_F(PlayerStartupTest, TargetFrameRateReachesTheShell)
{
    EXPECT_EQ(GetTargetFrameRate(), -1);
    SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(g_Steps, std::vector<std::string>{"frame interval 30"});
    // Restores the value the first check expects, as neither SetUp nor TearDown does. It comes
    // after the step comparison, so nothing it traces can disturb that.
    SetTargetFrameRate(-1);
}

TEST_F(PlayerStartupTest, CleanupTellsScriptsFirstThenTearsDownInOrder)
{
    MakeGameObject("Scene object");
    PlayerCleanup();
    // The fixture's listener and managers count too, so nothing made by SetUp may survive either.
    EXPECT_EQ(GetObjectTableSize(), 0u);
    // A slot that kept its pointer would refer to a destroyed manager.
    for (int index = 0; index < kManagerCount; ++index)
        EXPECT_EQ(GetGameManagerOrNull(index), nullptr) << index;
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    // The quit flag is set before the scripts are told, and the message has no suffix, which
    // proves that objects still existed then. The persistent manager goes last, and
    // flushTextMeshes is expected twice in a row.
    const std::vector<std::string> expected = {"quit flag",
                                               "OnApplicationQuit()",
                                               "audioReleaseVideoTextures",
                                               "networkQuit",
                                               "screenReleaseCursorSettings",
                                               "stopPreloadThread",
                                               "destroyPreloadManager",
                                               "synchronizePlayerPrefs",
                                               "resetTouches",
                                               "gfxFinishPendingWork",
                                               "flushTextMeshes",
                                               "flushTextMeshes",
                                               "releasePooledRenderTextures",
                                               "releaseMessageDispatchTable",
                                               "releaseClassCallbacks",
                                               "releaseRendererState",
                                               "releaseRenderTexturePool",
                                               "releaseGUIManager",
                                               "releaseJobScheduler",
                                               "releaseInstanceIDTableExtras",
                                               "releaseScreenManager",
                                               "releaseEngineCaches",
                                               "shutdownManagedRuntime",
                                               "releaseHardwareStatistics",
                                               "destroyPersistentManager"};
    EXPECT_EQ(g_Steps, expected);
}

// Neither the flag nor the message may go out, so the missing settings stop the notice before its
// first step.
TEST_F(PlayerStartupTest, QuitWithoutPlayerSettingsSendsNothing)
{
    DeleteObject(GetGameManagerOrNull(kPlayerSettings));
    NotifyPlayerQuit();
    EXPECT_TRUE(g_Steps.empty());
    EXPECT_FALSE(g_Quit);
}

TEST_F(PlayerStartupTest, CleanupDestroysSceneObjectsBeforeKeptOnes)
{
    // Created before the scene object on purpose for the check: destroying in order of creation
    // would put it first and fail the comparison.
    Korva::GameObject* kept = MakeGameObject("Kept");
    kept->SetHideFlags(4); // not saved with the scene
    AddRecorder(*kept, "kept");
    AddRecorder(*MakeGameObject("Scene"), "scene");
    // Drops the events recorded while the components were added.
    RecorderComponent::s_Events.clear();
    CleanupAllObjects();
    std::vector<std::string> destructions;
    for (const std::string& e : RecorderComponent::s_Events)
        if (e.compare(0, 12, "destruction:") == 0)
            destructions.push_back(e);
    EXPECT_EQ(destructions, (std::vector<std::string>{"destruction:scene", "destruction:kept"}));
    EXPECT_EQ(GetObjectTableSize(), 0u);
}

namespace
{
// The frame the shell runs on every display tick, then its quit check.
void RunFramesUntilQuit()
{
    RuntimeInitialize();
    TestBehaviour& quitter = *AddTestBehaviour(*MakeGameObject("Quitter"), "quitter", nullptr);
    int frames = 0;
    quitter.onUpdate = [&]
    {
        // Set from inside the third update. That frame still runs to its end, because the flag is
        // looked at only after PlayerLoop returns.
        if (++frames == 3)
            GetPlayerRuntimeServices().setQuitFlag(true);
    };
    // The limit keeps a loop that never sees the flag from hanging; it then ends with exit code 3,
    // which the test does not accept.
    for (int i = 0; i < 10; ++i)
    {
        PlayerLoop();
        if (g_Quit)
        {
            PlayerCleanup();
            RuntimeCleanup();
            // The count is a local of this function, so it can still be printed after the
            // behaviour that raised it is gone. The test matches this text on the error stream.
            std::fprintf(stderr, "quit after %d frames\n", frames);
            std::exit(0);
        }
    }
    std::exit(3);
}
} // namespace

TEST_F(PlayerStartupTest, QuitFlagAfterAFrameCleansUpAndExitsZero)
{
    // The quitting player runs in a fresh process: a child forked from a
    // process whose earlier tests ran the engine (its threads not copied)
    // would exit with their state half there, and the leak check at its exit
    // would report what those threads held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child starts the test program again and runs this test from its
    // beginning, so SetUp has prepared the stubs there as well.
    EXPECT_EXIT(RunFramesUntilQuit(), ::testing::ExitedWithCode(0), "quit after 3 frames");
}
