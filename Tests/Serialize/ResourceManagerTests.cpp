// Resources by path with their dependencies, and the built-in resources by
// name and class, read from serialised files as the player reads them.
#include <string>
#include <vector>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "SerializeTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// Tests the path-keyed resource manager and the built-in resource index against files written by
// the test itself. Each test produces objects, writes them to a serialised file in a temporary
// folder and deletes them, so that later lookups have to read from disk. Instance ids come from
// the persistent manager, which ties a file name and a path id to an object. The fixture sets the
// base folder before a test body runs and clears the global index and folder after it.
const char kFile[] = "res.assets";

std::vector<std::string> NamesOf(ResourceManager::range range)
{
    std::vector<std::string> names;
    for (auto it = range.first; it != range.second; ++it)
    {
        // The written objects were deleted, so a name here shows that the pointer led back to the
        // asset in the file; one that resolves to nothing is listed as "null".
        Object* object = it->second;
        names.push_back(std::string(it->first.c_str()) + "=" + (object ? object->GetName() : "null"));
    }
    return names;
}

int32_t IDOf(int pathID)
{
    return GetPersistentManagerInstance()->InstanceIDForPath(kFile, pathID);
}

// A resource manager (path id 1) and five assets: the container written out
// of order, with two objects under one path, and a dependency cycle
// a -> b -> (c, a), c -> a.
ResourceManager* WriteAndReadResources()
{
    std::vector<Object*> objects;
    ResourceManager* manager = static_cast<ResourceManager*>(ProduceObjectForFile(147, kFile, 1));
    objects.push_back(manager);
    const char* names[] = {"a", "b", "c", "tex", "mat"};
    std::vector<Object*> assets;
    for (int i = 0; i < 5; ++i)
    {
        // Path id 1 is the manager's, so the assets take 2 to 6: a=2, b=3, c=4, tex=5, mat=6. The
        // tests below use these numbers directly.
        TestAsset* asset = static_cast<TestAsset*>(ProduceObjectForFile(TestAsset::GetClassIDStatic(), kFile, i + 2));
        asset->SetName(names[i]);
        assets.push_back(asset);
        objects.push_back(asset);
    }
    auto add = [&](const char* path, Object* object) {
        manager->m_Container.push_back({EngineString(path), PPtr<Object>(object)});
    };
    add("zeta", assets[0]);
    add("icons/hero", assets[3]);
    add("icons/hero", assets[4]);
    add("icons", assets[1]);
    add("icons/hero2", assets[2]);
    auto depend = [&](Object* object, std::vector<Object*> on)
    {
        ResourceManager_Dependency record;
        record.m_Object = PPtr<Object>(object);
        for (Object* o : on)
            record.m_Dependencies.push_back(PPtr<Object>(o));
        manager->m_DependentAssets.push_back(record);
    };
    // Records go in as c, b, a, the reverse of their path ids, so the sorting check has something
    // to detect.
    depend(assets[2], {assets[0]});
    depend(assets[1], {assets[2], assets[0]});
    depend(assets[0], {assets[1]});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void;
    // callers check the returned manager instead.
    EXPECT_TRUE(WriteObjectsToSerializedFile(kFile, kFile, objects));
    // With the originals gone, the lookup below must build the manager from the file.
    for (Object* object : objects)
        DeleteObject(object);
    return CastToClass<ResourceManager>(ObjectFromInstanceID(IDOf(1)));
}
} // namespace

class ResourceManagerTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        // Lets relative names such as "res.assets" resolve inside this test's own folder.
        SetBaseFolder(m_Folder.Path());
    }
    void TearDown() override
    {
        // The index is global and outlives the fixture, and the built-in test expects a lookup to
        // fail before Build, so entries must not carry over.
        GetBuiltinResourceManager().Clear();
        ClearBaseFolder();
        SerializeTest::TearDown();
    }
    TempFolder m_Folder;
};

TEST_F(ResourceManagerTest, PathsAreFoundInKeyOrderAndSharedPathsKeepTheirStoredOrder)
{
    ResourceManager* manager = WriteAndReadResources();
    ASSERT_NE(nullptr, manager);
    // tex was added before mat, and equal keys must keep that order.
    EXPECT_EQ((std::vector<std::string>{"icons/hero=tex", "icons/hero=mat"}), NamesOf(manager->FindPath("icons/hero")));
    EXPECT_EQ((std::vector<std::string>{"icons=b", "icons/hero=tex", "icons/hero=mat", "icons/hero2=c", "zeta=a"}),
              NamesOf(manager->GetAll()));
    // A prefix of a stored path is no match: the whole key has to be equal.
    EXPECT_TRUE(NamesOf(manager->FindPath("icons/her")).empty());
    EXPECT_TRUE(NamesOf(manager->FindPath("nowhere")).empty());
    // The dependency records are sorted by their object's id once read.
    ASSERT_EQ(3u, manager->m_DependentAssets.size());
    for (size_t i = 1; i < manager->m_DependentAssets.size(); ++i)
        EXPECT_LT(manager->m_DependentAssets[i - 1].m_Object.GetInstanceID(),
                  manager->m_DependentAssets[i].m_Object.GetInstanceID());
}

TEST_F(ResourceManagerTest, PreloadingDependenciesFollowsACycleToItsEnd)
{
    ResourceManager* manager = WriteAndReadResources();
    ASSERT_NE(nullptr, manager);
    // Looks objects up by id without loading them, which gives the baseline for the checks after
    // the preload. Calling NamesOf first would load the assets and spoil it.
    for (int pathID : {2, 3, 4})
        ASSERT_EQ(nullptr, FindObjectLocked(IDOf(pathID))) << "not loaded by reading the manager";
    // From a (2) the records lead to b (3), then to c (4) and back to a; c also names a. The walk
    // ends only if objects already visited are not followed again.
    manager->PreloadDependencies(IDOf(2));
    for (int pathID : {2, 3, 4})
        EXPECT_NE(nullptr, FindObjectLocked(IDOf(pathID))) << pathID;
    EXPECT_EQ(nullptr, FindObjectLocked(IDOf(5))) << "what nothing depends on stays on disk";
    manager->PreloadDependencies(IDOf(6)); // no record: nothing to do
}

// The built-in file here holds a script component (class "MonoBehaviour")
// under the game skin's id and an asset of another class under a script's id.
TEST_F(ResourceManagerTest, BuiltinResourcesAreFoundByNameAndClass)
{
    const std::string file = kDefaultResourcesPath;
    Object* skin = ProduceObjectForFile(TestScript::GetClassIDStatic(), file, 11000);
    Object* impostor = ProduceObjectForFile(TestAsset::GetClassIDStatic(), file, 12001);
    ASSERT_TRUE(WriteObjectsToSerializedFile(file, "builtin.resources", {skin, impostor}));
    DeleteObject(skin);
    DeleteObject(impostor);
    PersistentManager& pm = *GetPersistentManagerInstance();
    // The objects are addressed by the default resources path but stored as "builtin.resources";
    // the remap joins the two and must be in place before the first load.
    pm.SetPathRemap(file, m_Folder.File("builtin.resources"));

    BuiltinResourceManager& index = GetBuiltinResourceManager();
    const int script = TestScript::GetClassIDStatic();
    EXPECT_EQ(nullptr, index.GetResource(script, "GameSkin/GameSkin.guiskin")) << "not before the index is built";
    index.Build(file);
    // The file holds just two objects, so the entries don't come from its contents.
    ASSERT_EQ(69u, index.GetEntries().size());
    for (size_t i = 1; i < index.GetEntries().size(); ++i)
    {
        const auto& a = index.GetEntries()[i - 1];
        const auto& b = index.GetEntries()[i];
        // Ordered by name, then by class id; equal pairs are allowed.
        EXPECT_TRUE(a.name < b.name || (a.name == b.name && a.classID <= b.classID)) << a.name << " " << b.name;
    }

    Object* found = index.GetResource(script, "GameSkin/GameSkin.guiskin");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(script, found->GetClassID());
    EXPECT_EQ(pm.InstanceIDForPath(file, 11000), found->GetInstanceID());

    // Capturing starts here and ends at the first Text or Contains call, so all lookups must come
    // before that.
    OutputCapture capture;
    EXPECT_EQ(nullptr, index.GetResource(script, "Not-Listed.shader"));
    EXPECT_EQ(nullptr, index.GetResource(TestAsset::GetClassIDStatic(), "GameSkin/GameSkin.guiskin"))
        << "listed under another class";
    EXPECT_EQ(nullptr, index.GetResource(-1, "GameSkin/box.png")) << "a class this player lacks";
    EXPECT_FALSE(capture.Contains("could not be loaded")) << capture.Text();
}

// Path id 11000 now holds a TestAsset (class 200) while the index lists the skin as class 114. The
// name and class are found in the index, but the loaded object has the wrong class, so the result
// is null and, unlike for an unlisted name, an error is printed.
TEST_F(ResourceManagerTest, ABuiltinResourceThatDoesNotLoadAsItsClassIsAnError)
{
    const std::string file = kDefaultResourcesPath;
    Object* impostor = ProduceObjectForFile(TestAsset::GetClassIDStatic(), file, 11000);
    ASSERT_TRUE(WriteObjectsToSerializedFile(file, "builtin.resources", {impostor}));
    DeleteObject(impostor);
    GetPersistentManagerInstance()->SetPathRemap(file, m_Folder.File("builtin.resources"));
    BuiltinResourceManager& index = GetBuiltinResourceManager();
    index.Build(file);

    OutputCapture capture;
    EXPECT_EQ(nullptr, index.GetResource(TestScript::GetClassIDStatic(), "GameSkin/GameSkin.guiskin"));
    EXPECT_TRUE(capture.Contains("The resource GameSkin/GameSkin.guiskin could not be loaded from the resource file!"))
        << capture.Text();
}
