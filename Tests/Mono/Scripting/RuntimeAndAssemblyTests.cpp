/*
 * Checks the managed runtime from the engine's side: which assemblies a start-up or a reload
 * leaves loaded, how assembly paths and collector options are judged, and whether wrappers stay
 * put under garbage collection. The first two tests read the log kept from the shared test world's
 * start-up, while the reload tests act on the live manager. Because that manager and the class map
 * are shared, a test that disturbs them rebuilds them before it ends.
 */
#include <thread>

#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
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
    // The count covers listed names, not loaded images: slots 1, 2 and 3 stay null, yet still
    // count towards the five.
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
    // An image keeps the index of its place in the list. The failures before it do not shift it
    // down, so the last one is still 4 although just two images loaded.
    EXPECT_EQ(4, GetMonoManager().GetImageIndex(GetMonoManager().GetImage(4)));
}

TEST(ScriptingRuntime, SecondReloadOnlyLogsItsError)
{
    MonoManager& manager = GetMonoManager();
    ScriptingImagePtr engine = manager.GetImage(0);
    LogCapture capture;
    // The refused call still reports success, so the logged error is the one sign of it; the
    // unchanged image pointer below shows that nothing was loaded again.
    EXPECT_EQ(MonoManager::kReloadOk, manager.ReloadAssembly());
    EXPECT_NE(std::string::npos, capture.Text().find("Reload Assembly may not be called multiple times in the player"));
    EXPECT_EQ(engine, manager.GetImage(0));
    // The reload cleared the caches; the next load rebuilds them.
    manager.CompleteReload(std::vector<bool>{true, false, false, false, true});
    // The flags passed above go by assembly slot: true for 0 and 4, the two that hold an image.
    EXPECT_NE(nullptr, manager.GetCommonClasses().monoBehaviour);
}

TEST(ScriptingRuntime, MissingEngineAssemblyFailsTheReloadAndClearsEverything)
{
    // A second manager over a folder without the engine assembly.
    MonoManager* previous = &GetMonoManager();
    // A copy, so the original path survives the change on the next line and can be put back.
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
        // This map is global rather than part of one manager, so the failed reload empties it for
        // the world's manager too.
        EXPECT_EQ(nullptr, g_ClassIDToScriptingClass);
        DestroyTestObject(&broken);
    }
    SetScriptingDataFolder(folder);
    SetMonoManager(previous);
    // Making the old manager current does not refill the map; without this step later tests would
    // find it null.
    previous->RebuildClassIDMap();
    EXPECT_NE(nullptr, g_ClassIDToScriptingClass);
}

TEST(ScriptingRuntime, PlatformAssemblyCheckComparesTheFolder)
{
    LogCapture capture;
    EXPECT_TRUE(IsPlatformAssembly("/usr/lib/mono/4.5/System.dll"));
    EXPECT_FALSE(IsPlatformAssembly("/somewhere/else/Game.dll"));
    // Backslashes count as folder separators too, and a bare file name, having no folder, is not a
    // platform assembly.
    EXPECT_TRUE(IsPlatformAssembly("\\usr\\lib\\mono\\4.5\\mscorlib.dll"));
    EXPECT_FALSE(IsPlatformAssembly("Bare.dll"));
    const std::string& text = capture.Text();
    EXPECT_NE(std::string::npos,
              text.find("Platform assembly: /usr/lib/mono/4.5/System.dll (this message is harmless)"));
    EXPECT_NE(std::string::npos,
              text.find("Non platform assembly: /somewhere/else/Game.dll (this message is harmless)"));
}

TEST(ScriptingRuntime, CollectorOptionsPutTheNurserySizeFirstAndKeepTheEnvironments)
{
    // Unset and empty behave alike. A nursery size in the environment wins wherever it stands:
    // with "soft-heap-limit=64m,nursery-size=8m" nothing is put in front.
    const struct
    {
        const char* environment;
        const char* options;
    } cases[] = {
        {nullptr, "nursery-size=16m"},
        {"", "nursery-size=16m"},
        {"major=marksweep-conc", "nursery-size=16m,major=marksweep-conc"},
        {"nursery-size=4m", "nursery-size=4m"},
        {"soft-heap-limit=64m,nursery-size=8m", "soft-heap-limit=64m,nursery-size=8m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.options, ScriptingCollectorOptions(c.environment)) << (c.environment ? c.environment : "(unset)");
}

// The engine keeps each wrapper's raw address beside its handle, so the
// wrapper must stay where it is through nursery collections. The test's own
// movable handles follow the wrappers wherever the collector puts them; the
// engine's link must still name that same object, and the object its native
// side. Garbage between the wrappers spreads them over the nursery.
TEST(ScriptingRuntime, LinkedWrappersStayTheSameObjectThroughCollections)
{
    struct Linked
    {
        Korva::GameObject* go;
        ScriptingObjectPtr wrapper;
        // A strong but unpinned handle: it keeps the wrapper alive without holding it in place, so
        // a move would show as a target that differs from the raw address.
        uint32_t movable;
    };
    std::vector<Linked> linked;
    const int collectionsBefore = mono_gc_collection_count(0);
    for (int i = 0; i < 400; ++i)
    {
        Korva::GameObject* go = CreateGameObjectWithComponents(("Linked " + std::to_string(i)).c_str(), "Transform", nullptr);
        ASSERT_NE(nullptr, go);
        ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(go);
        ASSERT_NE(nullptr, wrapper);
        linked.push_back({go, wrapper, mono_gchandle_new(wrapper, false)});
        for (int j = 0; j < 200; ++j)
            mono_string_new(mono_domain_get(), "garbage between the linked wrappers");
    }
    for (int i = 0; i < 3; ++i)
        mono_gc_collect(0);
    // At least three, not exactly: the 80,000 garbage strings may set off nursery collections of
    // their own.
    EXPECT_GE(mono_gc_collection_count(0) - collectionsBefore, 3);
    for (const Linked& l : linked)
    {
        ScriptingObjectPtr current = mono_gchandle_get_target(l.movable);
        EXPECT_EQ(l.wrapper, current) << "a linked wrapper moved";
        EXPECT_EQ(current, GetOrCreateManagedWrapper(l.go));
        EXPECT_EQ(static_cast<void*>(l.go), GetCachedNativePointer(current));
    }
    for (const Linked& l : linked)
    {
        // Until freed, the handle would keep the wrapper alive after its game object is gone.
        mono_gchandle_free(l.movable);
        DestroyObjectChecked(l.go, false);
    }
}
