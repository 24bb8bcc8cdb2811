// Unloading unused assets: what nothing live refers to goes, what a scene
// object, a manager, hide flag 4 or managed memory refers to stays, and a
// deleted asset loads again from its file.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/UnloadUnusedAssets.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "SerializeTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
const char kFile[] = "assets.assets";

int32_t IDOf(int pathID)
{
    return GetPersistentManagerInstance()->InstanceIDForPath(kFile, pathID);
}

// Path ids 1 "material" -> 2 "texture"; 3 "loose"; 4 "flagged"; 5 "static".
void WriteAssets()
{
    std::vector<Object*> objects;
    const char* names[] = {"material", "texture", "loose", "flagged", "static"};
    for (int i = 0; i < 5; ++i)
    {
        TestAsset* asset = static_cast<TestAsset*>(ProduceObjectForFile(TestAsset::GetClassIDStatic(), kFile, i + 1));
        asset->SetName(names[i]);
        objects.push_back(asset);
    }
    static_cast<TestAsset*>(objects[0])->m_Ref = PPtr<Object>(objects[1]);
    ASSERT_TRUE(WriteObjectsToSerializedFile(kFile, kFile, objects));
    for (Object* object : objects)
        DeleteObject(object);
}

bool Loaded(int pathID)
{
    return FindObjectLocked(IDOf(pathID)) != nullptr;
}

int32_t g_StaticHeld = 0;
// Stands in for the scripting bridge's walk: one engine object held by a
// managed static.
bool WalkStatics(Object* const*, size_t, UnloadMarkFunction mark, void* context)
{
    mark(g_StaticHeld, context);
    return true;
}
} // namespace

class UnloadUnusedAssetsTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        SetBaseFolder(m_Folder.Path());
        WriteAssets();
    }
    void TearDown() override
    {
        SetUnloadManagedReferenceWalker(nullptr);
        DestroyPreloadManager();
        ClearBaseFolder();
        SerializeTest::TearDown();
    }
    TempFolder m_Folder;
};

TEST_F(UnloadUnusedAssetsTest, ExactlyTheUnreferencedObjectsGoAndComeBackFromTheirFile)
{
    for (int pathID = 1; pathID <= 5; ++pathID)
        ASSERT_NE(nullptr, ObjectFromInstanceID(IDOf(pathID))) << pathID;
    FindObjectLocked(IDOf(4))->SetHideFlags(4);
    g_StaticHeld = IDOf(5);
    SetUnloadManagedReferenceWalker(&WalkStatics);
    Korva::GameObject* scene = MakeTestGameObject("Scene");
    AddTestTransform(*scene);
    TestBehaviour* user = AddTestComponent<TestBehaviour>(*scene);
    user->m_Target = PPtr<Object>(IDOf(1));
    TestAsset* madeAtRunTime =
        static_cast<TestAsset*>(CreateObjectFromClassID(200, 0, kMemBaseObject, kCreateObjectDefault));
    const int32_t madeID = madeAtRunTime->GetInstanceID();

    {
        OutputCapture capture;
        UnloadUnusedAssets(kUnloadFollowManagedReferences);
        EXPECT_TRUE(capture.Contains("Unloading 2 unused Assets to reduce memory usage.")) << capture.Text();
        EXPECT_TRUE(capture.Contains("Total: ")) << capture.Text();
    }
    EXPECT_TRUE(Loaded(1)) << "used by a scene component";
    EXPECT_TRUE(Loaded(2)) << "used by the material";
    EXPECT_FALSE(Loaded(3));
    EXPECT_TRUE(Loaded(4)) << "hide flag 4";
    EXPECT_TRUE(Loaded(5)) << "held by managed memory";
    EXPECT_EQ(nullptr, FindObjectLocked(madeID)) << "made at run time and unreferenced";
    EXPECT_NE(nullptr, FindObjectLocked(scene->GetInstanceID()));
    EXPECT_NE(nullptr, FindObjectLocked(user->GetInstanceID()));

    // Without the managed references followed, the static keeps nothing.
    {
        OutputCapture capture;
        UnloadUnusedAssets(0);
        EXPECT_TRUE(capture.Contains("Unloading 1 unused Assets")) << capture.Text();
    }
    EXPECT_FALSE(Loaded(5));

    DestroyObjectChecked(scene, false);
    {
        OutputCapture capture;
        UnloadUnusedAssets(kUnloadFollowManagedReferences);
    }
    EXPECT_FALSE(Loaded(1));
    EXPECT_FALSE(Loaded(2));
    Object* again = ObjectFromInstanceID(IDOf(2));
    ASSERT_NE(nullptr, again) << "a deleted asset keeps its identity and loads again";
    EXPECT_STREQ("texture", again->GetName());
}

// Game objects and transforms of an asset (loaded from a file, unlike a
// scene's) are candidates like any asset; one that is kept keeps what it
// refers to: a game object its components, a transform its game object, its
// children and its father. Each part below is a game object with a
// transform and a component holding an asset made at run time; the held
// part reaches its sibling's asset only up through its father and down
// through the father's children.
TEST_F(UnloadUnusedAssetsTest, AKeptAssetHierarchyKeepsWhatItsObjectsReferTo)
{
    struct Part
    {
        Korva::GameObject* go;
        Transform* transform;
        TestBehaviour* user;
        int32_t asset;
    };
    const auto make = [](const char* name)
    {
        Part part;
        part.go = MakeTestGameObject(name);
        part.transform = AddTestTransform(*part.go);
        part.user = AddTestComponent<TestBehaviour>(*part.go);
        Object* asset = CreateObjectFromClassID(200, 0, kMemBaseObject, kCreateObjectDefault);
        part.user->m_Target = PPtr<Object>(asset);
        part.asset = asset->GetInstanceID();
        for (Object* object : {static_cast<Object*>(part.go), static_cast<Object*>(part.transform),
                               static_cast<Object*>(part.user)})
            object->SetPersistentFlag(true);
        return part;
    };
    const Part root = make("Root"), held = make("Held"), sibling = make("Sibling");
    SetTestParent(*held.transform, root.transform);
    SetTestParent(*sibling.transform, root.transform);
    held.go->SetHideFlags(4);
    std::vector<int32_t> ids;
    for (const Part& part : {root, held, sibling})
        for (int32_t id : {part.go->GetInstanceID(), part.transform->GetInstanceID(), part.user->GetInstanceID(),
                           part.asset})
            ids.push_back(id);
    {
        OutputCapture capture;
        UnloadUnusedAssets(kUnloadFollowManagedReferences);
        EXPECT_TRUE(capture.Contains("Unloading 0 unused Assets")) << capture.Text();
    }
    for (int32_t id : ids)
        EXPECT_NE(nullptr, FindObjectLocked(id)) << id;

    held.go->SetHideFlags(0);
    {
        OutputCapture capture;
        UnloadUnusedAssets(kUnloadFollowManagedReferences);
        EXPECT_TRUE(capture.Contains("Unloading 12 unused Assets")) << capture.Text();
    }
    for (int32_t id : ids)
        EXPECT_EQ(nullptr, FindObjectLocked(id)) << id;
}

TEST_F(UnloadUnusedAssetsTest, NothingUnusedReportsZeroAndTheLiveCount)
{
    Korva::GameObject* scene = MakeTestGameObject("Scene");
    AddTestTransform(*scene);
    OutputCapture capture;
    UnloadUnusedAssets(kUnloadFollowManagedReferences);
    const std::string expected = "Unloading 0 unused Assets to reduce memory usage. Loaded Objects now: " +
                                 std::to_string(GetObjectTableSize()) + ".";
    EXPECT_TRUE(capture.Contains(expected)) << capture.Text();
}

TEST_F(UnloadUnusedAssetsTest, TheAsynchronousOperationUnloadsOnTheMainThread)
{
    ASSERT_NE(nullptr, ObjectFromInstanceID(IDOf(3)));
    AsyncOperation* operation = CreateUnloadUnusedAssetsOperation();
    {
        OutputCapture capture;
        for (int i = 0; i < 2000 && !operation->IsDone(); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_FALSE(Loaded(3));
    operation->Release();
}
