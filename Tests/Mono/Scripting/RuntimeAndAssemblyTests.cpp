#include <thread>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

TEST(ScriptingRuntime, StartupPrintsPathsAndLoadsListedAssembliesThatExist)
{
    const std::string& log = World().startupLog;
    EXPECT_NE(std::string::npos, log.find("Mono path[0] = '" + World().dataFolder + "/Managed'"));
    EXPECT_NE(std::string::npos, log.find("Mono config path = '/etc'"));
    EXPECT_NE(std::string::npos, log.find("Begin MonoManager ReloadAssembly"));
    EXPECT_NE(std::string::npos,
              log.find("Loading " + World().dataFolder + "/Managed/KorvaEngine.dll into Korva Child Domain"));
    EXPECT_NE(std::string::npos, log.find("- Completed reload, in "));

    MonoManager& manager = GetMonoManager();
    ASSERT_EQ(5u, manager.GetImageCount());
    EXPECT_NE(nullptr, manager.GetImage(0));
    EXPECT_EQ(nullptr, manager.GetImage(1)); // never chosen by the player
    EXPECT_EQ(nullptr, manager.GetImage(2)); // absent: skipped silently
    EXPECT_EQ(std::string::npos, log.find("Missing.dll"));
}

TEST(ScriptingRuntime, CorruptAssemblyIsLoggedAndLaterAssembliesStillLoad)
{
    const std::string& log = World().startupLog;
    EXPECT_NE(std::string::npos, log.find("Failed loading assembly Corrupt.dll"));
    EXPECT_NE(std::string::npos, log.find("Loading script assembly \"Corrupt.dll\" failed!"));
    EXPECT_EQ(nullptr, GetMonoManager().GetImage(3));
    EXPECT_NE(nullptr, GetMonoManager().GetImage(4));
    EXPECT_EQ(4, GetMonoManager().GetImageIndex(GetMonoManager().GetImage(4)));
}

TEST(ScriptingRuntime, SecondReloadOnlyLogsItsError)
{
    MonoManager& manager = GetMonoManager();
    ScriptingImagePtr engine = manager.GetImage(0);
    LogCapture capture;
    EXPECT_EQ(MonoManager::kReloadOk, manager.ReloadAssembly());
    EXPECT_NE(std::string::npos, capture.Text().find("Reload Assembly may not be called multiple times in the player"));
    EXPECT_EQ(engine, manager.GetImage(0));
    // The reload cleared the caches; the next load rebuilds them.
    manager.CompleteReload(std::vector<bool>{true, false, false, false, true});
    EXPECT_NE(nullptr, manager.GetCommonClasses().monoBehaviour);
}

TEST(ScriptingRuntime, MissingEngineAssemblyFailsTheReloadAndClearsEverything)
{
    // A second manager over a folder without the engine assembly.
    MonoManager* previous = &GetMonoManager();
    std::string folder = GetScriptingDataFolder();
    SetScriptingDataFolder(folder + "/nowhere");
    {
        MonoManager& broken = *static_cast<MonoManager*>(NewObject(MonoManager::GetClassIDStatic()));
        broken.SetAssemblyNames({"KorvaEngine.dll"});
        LogCapture capture;
        EXPECT_EQ(MonoManager::kReloadFailed, broken.ReloadAssembly());
        EXPECT_NE(std::string::npos, capture.Text().find("Loading script assembly \"KorvaEngine.dll\" failed!"));
        EXPECT_EQ(nullptr, broken.GetImage(0));
        EXPECT_EQ(nullptr, broken.GetCommonClasses().monoBehaviour);
        EXPECT_EQ(nullptr, g_ClassIDToScriptingClass);
        DestroyTestObject(&broken);
    }
    SetScriptingDataFolder(folder);
    SetMonoManager(previous);
    previous->RebuildClassIDMap();
    EXPECT_NE(nullptr, g_ClassIDToScriptingClass);
}

TEST(ScriptingRuntime, PlatformAssemblyCheckComparesTheFolder)
{
    LogCapture capture;
    EXPECT_TRUE(IsPlatformAssembly("/usr/lib/mono/4.5/System.dll"));
    EXPECT_FALSE(IsPlatformAssembly("/somewhere/else/Game.dll"));
    EXPECT_TRUE(IsPlatformAssembly("\\usr\\lib\\mono\\4.5\\mscorlib.dll"));
    EXPECT_FALSE(IsPlatformAssembly("Bare.dll"));
    const std::string& text = capture.Text();
    EXPECT_NE(std::string::npos,
              text.find("Platform assembly: /usr/lib/mono/4.5/System.dll (this message is harmless)"));
    EXPECT_NE(std::string::npos,
              text.find("Non platform assembly: /somewhere/else/Game.dll (this message is harmless)"));
}
