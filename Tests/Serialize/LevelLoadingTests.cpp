// Level loading: a replacing load destroys the scene except what is kept,
// an additive load only adds.
#include <thread>

#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "SerializeTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// Checks how a level read from disk joins or replaces the running scene. WriteLevel makes a small
// level file, ReadLevel reads it on a second thread into a post-load queue, and LoadLevel or
// AddLevel then brings the queued objects into the scene on the main thread. Level names and
// indices come from g_Levels through the callbacks in kLevels, which the fixture installs. The
// level list and level state are global, so the fixture resets them around each test.
std::string g_Levels[3] = {"mainData", "level1", "level2"};
// The name lookup folds both sides with ToLowerPath, so "LEVEL1" gives 1, and an unknown name
// gives -1. The second callback answers an index outside 0 to 2 with an empty string; the third
// indexes the array directly and needs a valid one. The lambdas capture nothing and reach g_Levels
// as a global.
const LevelListAccess kLevels = {
    [](const char* name)
    {
        for (int i = 0; i < 3; ++i)
            if (ToLowerPath(g_Levels[i]) == ToLowerPath(name))
                return i;
        return -1;
    },
    [](int index) { return index >= 0 && index < 3 ? g_Levels[index] : std::string(); },
    [](int index) { return g_Levels[index]; },
    []() { return 3; },
};

// A level file with a game object named `name` (with a transform) and a
// level manager.
void WriteLevel(const std::string& file, const char* name)
{
    // Each object is tied to a path id in the file, 1, 2 and 3, before it is written. The casts
    // are unchecked and rest on the class ids passed here.
    Korva::GameObject* go = static_cast<Korva::GameObject*>(ProduceObjectForFile(1, file, 1));
    go->SetName(name);
    Korva::Component* transform = static_cast<Korva::Component*>(ProduceObjectForFile(4, file, 2));
    go->AppendComponentEntry(*transform);
    Object* manager = ProduceObjectForFile(202, file, 3);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(WriteObjectsToSerializedFile(file, file, {go, transform, manager}));
    // The originals must go once they are written, or a later search by name would find them
    // instead of the loaded objects.
    DeleteObject(go);
    DeleteObject(transform);
    DeleteObject(manager);
}

// The loading thread's half: the level's objects read into a queue.
void ReadLevel(const std::string& file, PostLoadQueue& queue)
{
    PersistentManager& pm = *GetPersistentManagerInstance();
    // The reading is done on a real second thread, but the join comes before the queue is filled,
    // so the hand-over never overlaps with loading.
    std::thread loader([&] { EXPECT_FALSE(pm.LoadFileCompletelyThreaded(file, nullptr, nullptr, -1, true, nullptr)); });
    loader.join();
    pm.MoveThreadedObjectsToQueue(queue);
}

// Returns the first live object of class 1 with exactly this name, or null. The tests give each
// object its own name so that the answer is clear.
Korva::GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*> all;
    FindObjectsOfClass(1, &all, false);
    for (Object* o : all)
        if (std::string(o->GetName()) == name)
            return static_cast<Korva::GameObject*>(o);
    return nullptr;
}
} // namespace

class LevelLoadingTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        SetBaseFolder(m_Folder.Path());
        // The list is handed over by address; kLevels is a global and outlives its use, and
        // TearDown takes it out again.
        SetLevelListAccess(&kLevels);
        ResetLevelState(0);
    }
    void TearDown() override
    {
        SetLevelListAccess(nullptr);
        ResetLevelState(-1);
        ClearBaseFolder();
        SerializeTest::TearDown();
    }
    TempFolder m_Folder;
};

TEST_F(LevelLoadingTest, LevelPathsComeFromTheLevelList)
{
    WriteLevel("level1", "New");
    std::string level, shared;
    int index;
    // The index is found without regard to case, and the path comes back in the list's own
    // spelling. The shared file's name is built from the index: 1 gives sharedassets1.assets.
    ASSERT_TRUE(GetLevelPaths("LEVEL1", -1, level, shared, index));
    EXPECT_EQ("level1", level);
    EXPECT_EQ("sharedassets1.assets", shared);
    EXPECT_EQ(1, index);

    OutputCapture capture;
    EXPECT_FALSE(GetLevelPaths("level2", -1, level, shared, index)) << "listed but not on disk";
    EXPECT_FALSE(GetLevelPaths("Nowhere", -1, level, shared, index));
    EXPECT_TRUE(capture.Contains("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build "
                                 "settings."));
    // A failed lookup also resets its outputs, so the index 1 and the path "level1" from the
    // successful call do not linger.
    EXPECT_EQ(-1, index);
    EXPECT_TRUE(level.empty());
}

TEST_F(LevelLoadingTest, ReplacingLoadKeepsOnlyWhatSurvives)
{
    WriteLevel("level1", "New");
    // Each object stands for one rule: Old has nothing to save it, Kept is registered with
    // DontDestroyOnLoad, KeptChild survives only through its parent's transform, and Flagged
    // carries its own hide flag.
    Korva::GameObject* old = MakeTestGameObject("Old");
    AddTestTransform(*old);
    Korva::GameObject* kept = MakeTestGameObject("Kept");
    Transform* keptTransform = AddTestTransform(*kept);
    Korva::GameObject* keptChild = MakeTestGameObject("KeptChild");
    SetTestParent(*AddTestTransform(*keptChild), keptTransform);
    Korva::GameObject* flagged = MakeTestGameObject("Flagged");
    flagged->SetHideFlags(kHideFlagDontSave);
    TestBehaviour* listener = AddTestComponent<TestBehaviour>(*kept);
    kept->Activate();
    Object* oldManager = CreateObjectFromClassID(202, 0, kMemBaseObject, kCreateObjectDefault);
    // Ids are taken now because the pointers will dangle after the load; looking up an id does not
    // touch the destroyed object.
    const int32_t oldID = old->GetInstanceID(), oldManagerID = oldManager->GetInstanceID();
    DontDestroyOnLoad(*kept);

    PostLoadQueue queue;
    ReadLevel("level1", queue);
    EXPECT_EQ(nullptr, FindGameObject("New")) << "not live before the main thread's half";
    OutputCapture capture;
    LoadLevel(1, "level1", queue);

    EXPECT_TRUE(capture.Contains("UnloadTime: "));
    EXPECT_EQ(nullptr, FindObjectLocked(oldID));
    EXPECT_EQ(nullptr, FindObjectLocked(oldManagerID)) << "the old level's managers go";
    ASSERT_EQ(kept, FindGameObject("Kept"));
    EXPECT_EQ(keptChild, FindGameObject("KeptChild")) << "a kept object keeps its children";
    EXPECT_EQ(0, kept->GetHideFlags() & kHideFlagDontSave) << "the flag set for the load is cleared again";
    ASSERT_EQ(flagged, FindGameObject("Flagged"));
    EXPECT_EQ(kHideFlagDontSave, flagged->GetHideFlags() & kHideFlagDontSave);
    Korva::GameObject* loaded = FindGameObject("New");
    ASSERT_NE(nullptr, loaded);
    // One entry that is not null shows that the level's component reference was resolved to the
    // loaded transform.
    ASSERT_EQ(1, loaded->GetComponentCount());
    EXPECT_NE(nullptr, loaded->GetComponentPtrAtIndex(0));
    dynamic_array<int32_t> managers;
    FindObjectIDsOfClass(202, &managers, false);
    // A single manager means that the old one went and the level's own one arrived.
    EXPECT_EQ(1u, managers.size());
    EXPECT_EQ(1, GetLoadedLevel());
    EXPECT_EQ("level1", GetLoadedLevelName());
    EXPECT_EQ(std::vector<int>({1}), listener->levelsLoaded) << "active objects hear of the load";
    EXPECT_FALSE(GetPersistentManagerInstance()->HasOpenStream("level1")) << "the level's stream is closed";

    // A second replacing load that destroys nothing still reports its time,
    // and the kept object, no longer in the list, goes with the level.
    GetLevelState().dontDestroy.clear();
    WriteLevel("level2", "Second");
    PostLoadQueue second;
    ReadLevel("level2", second);
    // A second capture is needed, as the first already holds an "UnloadTime: " line from the
    // earlier load.
    OutputCapture again;
    LoadLevel(2, "level2", second);
    EXPECT_TRUE(again.Contains("UnloadTime: "));
    EXPECT_EQ(nullptr, FindGameObject("Kept"));
    EXPECT_EQ(nullptr, FindGameObject("New"));
    EXPECT_NE(nullptr, FindGameObject("Second"));
    EXPECT_NE(nullptr, FindGameObject("Flagged"));
}

TEST_F(LevelLoadingTest, AdditiveLoadOnlyAdds)
{
    WriteLevel("level1", "New");
    WriteLevel("level2", "Extra");
    PostLoadQueue first;
    ReadLevel("level1", first);
    LoadLevel(1, "level1", first);
    // The listener is made after the replacing load, so it is not destroyed by it and its list of
    // loaded levels starts empty.
    Korva::GameObject* listenerObject = MakeTestGameObject("Listener");
    TestBehaviour* listener = AddTestComponent<TestBehaviour>(*listenerObject);
    listenerObject->Activate();
    PostLoadQueue additive;
    ReadLevel("level2", additive);
    // AddLevel is given no index, and the loaded level stays at 1.
    AddLevel("level2", additive);
    EXPECT_NE(nullptr, FindGameObject("New"));
    EXPECT_NE(nullptr, FindGameObject("Extra"));
    EXPECT_EQ(1, GetLoadedLevel());
    dynamic_array<int32_t> managers;
    FindObjectIDsOfClass(202, &managers, false);
    // Nothing is replaced, so the managers of both levels are alive side by side.
    EXPECT_EQ(2u, managers.size());
    EXPECT_TRUE(listener->levelsLoaded.empty()) << "an additive load sends no message";
}
