// The sample data folder, built from its description with the engine's real
// classes (the scripting bridge's included), and read back as the player
// reads it.
#include <mono/jit/jit.h>

#include <filesystem>
#include <map>
#include <thread>

#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"
#include "Tests/SampleDescriptionSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "Tools/DataBuilder/SampleAvatars.h"
#include "Tests/TempFolders.h"

namespace
{
// The builder makes a manager of its own while it writes "mainData"; the
// test world's manager is put back afterwards.
bool BuildSample(const std::string& folder, std::string& error)
{
    std::string text;
    if (!ReadFileToString(KORVA_SAMPLE_DATA_DESCRIPTION, text))
    {
        error = "cannot read the sample description";
        return false;
    }
    DataDescription description;
    if (!ParseDataDescription(text, "SampleData.txt", description, error))
        return false;
    PrepareSampleDescriptionWithoutScriptFields(description, KORVA_SAMPLE_DATA_DESCRIPTION);
    MonoManager* world = &GetMonoManager();
    bool built;
    {
        LogCapture quiet;
        built = BuildDataFolder(description, "SampleData.txt", folder, error);
    }
    SetMonoManager(world);
    world->RebuildClassIDMap();
    return built;
}

// The sample built into a new folder with the test world's persistent
// manager reading it; its end removes the manager and the folder, however
// the test ends.
struct BuiltSample
{
    // Removed last, after the manager that reads it.
    const TempFolder made{"korva-sample-"};
    std::string folder, error;
    bool built = false;

    BuiltSample()
    {
        if (!made.Made())
        {
            error = "no temporary folder";
            return;
        }
        folder = made.Path();
        CreatePathNamePersistentManager();
        SetBaseFolder(folder);
        built = BuildSample(folder, error);
    }

    ~BuiltSample()
    {
        if (folder.empty())
            return;
        CleanupPersistentManager();
        // Destroying the persistent manager empties the rename registry that
        // class set-up filled; the environment's classes stay set up.
        MonoBehaviour::RegisterFieldRenames();
        ClearBaseFolder();
    }
};
} // namespace

TEST(SampleData, TheSampleFolderBuildsAndItsFirstLevelCarriesTheScriptComponent)
{
    BuiltSample sample;
    ASSERT_TRUE(sample.built) << sample.error;
    const std::string& folder = sample.folder;
    for (const char* file : {"mainData", "sharedassets0.assets", "level0", "sharedassets1.assets",
                             "korva default resources", "Resources/korva_builtin_extra"})
        EXPECT_TRUE(IsRegularFile(folder + "/" + file)) << file;

    // A fresh persistent manager, as the player starts.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    SerializedFile* mainData = pm.GetSerializedFile("mainData");
    ASSERT_NE(nullptr, mainData);
    // The objects the player needs; the description may hold more.
    for (int pathID : {1, 2, 3, 4, 5, 101, 102, 103, 104, 105, 200, 201, 202, 203, 204})
        EXPECT_TRUE(mainData->IsAvailable(pathID)) << pathID;
    EXPECT_EQ(78, pm.ClassIDForPath("mainData", 1));
    // The settings managers that start-up preloads.
    const int settingsClasses[] = {129, 13, 141, 30, 47};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(settingsClasses[i], pm.ClassIDForPath("mainData", 101 + i)) << i;
    Object* camera = ObjectFromInstanceID(pm.InstanceIDForPath("mainData", 2));
    ASSERT_NE(nullptr, camera);
    EXPECT_STREQ("Main Camera", camera->GetName());
    EXPECT_EQ(5, static_cast<Korva::GameObject*>(camera)->GetTag());
    Transform* cameraTransform =
        CastToClass<Transform>(static_cast<Korva::GameObject*>(camera)->GetComponentPtrAtIndex(0));
    ASSERT_NE(nullptr, cameraTransform);
    EXPECT_EQ(-10, cameraTransform->GetLocalPosition().z);
    pm.SetPathRemap(kDefaultResourcesPath, folder + "/korva default resources");
    EXPECT_NE(nullptr, pm.GetSerializedFile("Library/korva default resources"));

    // The script asset names its class in the scripts' assembly; the level's
    // game object carries a script component that refers to it.
    EXPECT_EQ(MonoManager::GetClassIDStatic(), pm.ClassIDForPath("mainData", 200));
    MonoScript* script;
    Korva::GameObject* counter;
    {
        LogCapture capture; // the scripts' assembly is not loaded here
        script = CastToClass<MonoScript>(ObjectFromInstanceID(pm.InstanceIDForPath("mainData", 201)));
        counter = CastToClass<Korva::GameObject>(ObjectFromInstanceID(pm.InstanceIDForPath("mainData", 202)));
    }
    ASSERT_NE(nullptr, script);
    EXPECT_EQ("FrameCounter", script->GetScriptClassName());
    EXPECT_EQ("", script->GetNamespace());
    EXPECT_EQ("SampleScripts.dll", script->GetAssemblyName());
    ASSERT_NE(nullptr, counter);
    EXPECT_STREQ("Frame Counter", counter->GetName());
    ASSERT_EQ(2, counter->GetComponentCount());
    MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(counter->GetComponentPtrAtIndex(1));
    ASSERT_NE(nullptr, behaviour);
    EXPECT_EQ(script, behaviour->GetScript());
    EXPECT_EQ(counter, behaviour->GetGameObjectPtr());
    EXPECT_TRUE(behaviour->GetEnabled());

    // What was read goes again before the next test.
    DestroyObjectChecked(counter, false);
    DestroyObjectChecked(static_cast<Korva::GameObject*>(camera), false);
    DestroyTestObject(script);
}

// A script component read on a loading thread (as a level's components are
// read while its script assets wait in mainData) leaves its script asset for
// the main thread to make live with the rest of the load: the thread never
// puts an object into the object table while it still writes it. Made live,
// the component has its script.
TEST(SampleData, AScriptComponentReadOnALoadingThreadLeavesItsScriptForTheMainThreadToMakeLive)
{
    BuiltSample sample;
    ASSERT_TRUE(sample.built) << sample.error;
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    const int32_t scriptID = pm.InstanceIDForPath("mainData", 201);
    int32_t behaviourID = 0;
    for (int path = 202; path < 232 && !behaviourID; ++path)
        if (pm.ClassIDForPath("mainData", path) == MonoBehaviour::GetClassIDStatic())
            behaviourID = pm.InstanceIDForPath("mainData", path);
    ASSERT_NE(0, behaviourID) << "the sample's script component";

    Object* read = nullptr;
    {
        LogCapture capture; // the scripts' assembly is not loaded here
        std::thread loader(
            [&]
            {
                // In the managed runtime, as the player's loading thread is.
                const bool attached = AttachCurrentThreadToScripting(mono_get_root_domain()) != 0;
                read = pm.ReadObjectThreaded(behaviourID);
                if (attached)
                    DetachCurrentThreadFromScripting();
            });
        loader.join();
    }
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(nullptr, FindObjectLocked(scriptID)) << "the loading thread made the script live";
    EXPECT_EQ(nullptr, FindObjectLocked(behaviourID));

    PostLoadQueue queue;
    pm.MoveThreadedObjectsToQueue(queue);
    {
        LogCapture capture;
        queue.RegisterObjects();
        queue.RunSortedByInstanceID(3);
    }
    MonoScript* script = CastToClass<MonoScript>(FindObjectLocked(scriptID));
    ASSERT_NE(nullptr, script) << "the script is live once the load is";
    EXPECT_EQ("FrameCounter", script->GetScriptClassName());
    MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(FindObjectLocked(behaviourID));
    ASSERT_EQ(read, behaviour);
    EXPECT_EQ(script, behaviour->GetScript());

    if (Korva::GameObject* owner = behaviour->GetGameObjectPtr())
        DestroyObjectChecked(owner, false);
    else
        DestroyTestObject(behaviour);
    DestroyTestObject(script);
}

// The builder writes the fixture rigs as avatars of the first level's
// shared assets; read back as the player reads them, each stores the same
// bytes as the rig built afresh.
TEST(SampleData, TheFirstLevelsSharedAssetsCarryTheFixtureAvatars)
{
    BuiltSample sample;
    ASSERT_TRUE(sample.built) << sample.error;
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    for (int rig = 0; rig < 5; ++rig)
    {
        ASSERT_EQ(Avatar::GetClassIDStatic(), pm.ClassIDForPath("sharedassets0.assets", 2120 + rig)) << rig;
        auto* stored =
            CastToClass<Avatar>(ObjectFromInstanceID(pm.InstanceIDForPath("sharedassets0.assets", 2120 + rig)));
        ASSERT_NE(nullptr, stored) << rig;
        EXPECT_STREQ(SampleAvatarName(SampleAvatarRig(rig)), stored->GetName());
        ASSERT_TRUE(stored->IsValid()) << rig;
        EXPECT_EQ(rig >= kSampleAvatarHuman, stored->IsHuman()) << rig;
        EXPECT_EQ(rig == kSampleAvatarRootBone, stored->HasRootMotion()) << rig;
        auto* fresh = static_cast<Avatar*>(
            CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        fresh->Reset();
        ASSERT_TRUE(FillSampleAvatar(*fresh, SampleAvatarRig(rig)));
        // The stored form, where every link a stream always holds is filled
        // in on both sides.
        auto streamOf = [](Avatar& avatar)
        {
            CachedWriter cache;
            BinaryStreamWriter writer(cache, 0);
            avatar.WriteBinary(writer);
            return std::vector<uint8_t>(cache.GetData(), cache.GetData() + cache.GetPosition());
        };
        EXPECT_EQ(streamOf(*fresh), streamOf(*stored)) << rig;
        EXPECT_EQ(fresh->GetPathTable(), stored->GetPathTable()) << rig;
        DestroyTestObject(fresh);
        DestroyTestObject(stored);
    }
}

// The second level is listed in the build settings of "mainData" and loads
// as the player loads a level: read on a loading thread, then made live in
// place of the first level.
TEST(SampleData, TheSecondLevelLoadsByItsNameFromTheBuildSettings)
{
    BuiltSample sample;
    ASSERT_TRUE(sample.built) << sample.error;
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();

    BuildSettings* settings =
        CastToClass<BuildSettings>(ObjectFromInstanceID(pm.InstanceIDForPath("mainData", 103)));
    ASSERT_NE(nullptr, settings);
    Object* previous = GetGameManagerOrNull(kBuildSettings);
    SetGameManagerAtIndex(kBuildSettings, settings);
    ResetLevelState(0);
    ASSERT_EQ(2, GetLevelCount());

    std::string levelPath, sharedPath;
    int index = -1;
    ASSERT_TRUE(GetLevelPaths("second", -1, levelPath, sharedPath, index));
    EXPECT_EQ("level0", levelPath);
    EXPECT_EQ("sharedassets1.assets", sharedPath);
    EXPECT_EQ(1, index);

    PostLoadQueue queue;
    std::thread loader(
        [&]
        {
            EXPECT_FALSE(pm.LoadFileCompletelyThreaded(sharedPath, nullptr, nullptr, -1, false, nullptr));
            EXPECT_FALSE(pm.LoadFileCompletelyThreaded(levelPath, nullptr, nullptr, -1, true, nullptr));
        });
    loader.join();
    pm.MoveThreadedObjectsToQueue(queue);
    {
        LogCapture quiet; // the unload time line
        LoadLevel(index, levelPath, queue);
    }
    EXPECT_EQ(1, GetLoadedLevel());
    EXPECT_EQ("Second", GetLoadedLevelName());

    std::map<std::string, Korva::GameObject*> loaded;
    dynamic_array<Object*> all;
    FindObjectsOfClass(1, &all, false);
    for (Object* o : all)
        loaded[o->GetName()] = static_cast<Korva::GameObject*>(o);
    ASSERT_TRUE(loaded.count("Second Camera"));
    ASSERT_TRUE(loaded.count("Arena"));
    ASSERT_TRUE(loaded.count("Arena Floor"));
    EXPECT_EQ(5, loaded["Second Camera"]->GetTag());
    EXPECT_TRUE(loaded["Arena"]->IsActiveInHierarchy());
    Transform* arena = CastToClass<Transform>(loaded["Arena"]->GetComponentPtrAtIndex(0));
    Transform* floor = CastToClass<Transform>(loaded["Arena Floor"]->GetComponentPtrAtIndex(0));
    ASSERT_NE(nullptr, arena);
    ASSERT_NE(nullptr, floor);
    EXPECT_EQ(arena, floor->GetFather());
    ASSERT_EQ(1, arena->GetChildCount());
    EXPECT_EQ(floor, arena->GetChild(0));
    EXPECT_EQ(8, floor->GetLocalScale().x);

    DestroyObjectChecked(loaded["Arena"], 0);
    DestroyObjectChecked(loaded["Second Camera"], 0);
    SetGameManagerAtIndex(kBuildSettings, previous);
    DestroyTestObject(settings);
    ResetLevelState(-1);
}

// The second level loads asynchronously through the preload manager while
// frames run: read on the "KorvaPreload" thread, made live by a later frame's
// preload step, and a script coroutine that yields the operation resumes
// once it is done.
TEST(SampleData, TheSecondLevelLoadsAsynchronouslyWhileFramesRun)
{
    BuiltSample sample;
    ASSERT_TRUE(sample.built) << sample.error;
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    BuildSettings* settings =
        CastToClass<BuildSettings>(ObjectFromInstanceID(pm.InstanceIDForPath("mainData", 103)));
    ASSERT_NE(nullptr, settings);
    Object* previous = GetGameManagerOrNull(kBuildSettings);
    SetGameManagerAtIndex(kBuildSettings, settings);
    ResetLevelState(0);
    PlayerFrameServices& frame = GetPlayerFrameServices();
    void (*previousPreloading)() = frame.updatePreloading;
    frame.updatePreloading = [] { GetPreloadManager().UpdatePreloading(); };

    {
        TestGameObject waiter("Waiter");
        DontDestroyOnLoad(*waiter.go);
        MonoBehaviour* behaviour = waiter.AddScript("OperationWaiter");
        TakeTrace();

        std::string levelPath, sharedPath;
        int index = -1;
        ASSERT_TRUE(GetLevelPaths("Second", -1, levelPath, sharedPath, index));
        AsyncOperation* operation = CreateLoadLevelOperation(levelPath, sharedPath, index, kLoadLevelReplace, false);
        operation->Retain(); // the test's own; the wrapper takes the creator's
        ScriptingArgumentList arguments;
        arguments.AddObject(WrapAsyncOperation(operation));
        arguments.AddString("L");
        CallOn(behaviour, "Wait", &arguments);
        EXPECT_EQ("L0;", TakeTrace());

        std::string trace;
        {
            LogCapture quiet; // the unload time line
            // The coroutine resumes in the frame after the thread hands the
            // finished operation back.
            for (int i = 0; i < 2000 && !Has(trace, "L1:"); ++i)
            {
                RunPlayerFrame(0.02f);
                trace += TakeTrace();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        ASSERT_TRUE(operation->IsDone());
        EXPECT_TRUE(Has(trace, "U;")) << "frames ran while the level loaded";
        EXPECT_TRUE(Has(trace, "L1:done;")) << trace;
        EXPECT_EQ(1, GetLoadedLevel());
        EXPECT_EQ("Second", GetLoadedLevelName());
        EXPECT_TRUE(waiter.Alive()) << "kept across the load";

        std::map<std::string, Korva::GameObject*> loaded;
        dynamic_array<Object*> all;
        FindObjectsOfClass(1, &all, false);
        for (Object* o : all)
            loaded[o->GetName()] = static_cast<Korva::GameObject*>(o);
        ASSERT_TRUE(loaded.count("Second Camera"));
        ASSERT_TRUE(loaded.count("Arena Floor"));
        EXPECT_TRUE(loaded["Arena"]->IsActiveInHierarchy());
        DestroyObjectChecked(loaded["Arena"], 0);
        DestroyObjectChecked(loaded["Second Camera"], 0);
        operation->Release();
    }

    DestroyPreloadManager();
    frame.updatePreloading = previousPreloading;
    SetGameManagerAtIndex(kBuildSettings, previous);
    DestroyTestObject(settings);
    ResetLevelState(-1);
}
