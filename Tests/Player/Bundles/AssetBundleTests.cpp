// Asset bundles opened from memory, from a file and from a fed stream; the
// compatibility checks, lookups and unloading.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/AssetBundleLoadOperation.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Tests/Player/Bundles/BundleTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/SampleTextures.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
const int kGameObjectClassID = 1;
const int kTransformClassID = 4;

std::vector<uint8_t> ReadBundleFixture(const std::string& name)
{
    std::ifstream in(std::string(KORVA_TEST_FIXTURES) + "/Bundles/Fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AssetBundleTest : public BundleTest
{
protected:
    // A fixture stream fed whole and opened as a bundle (null when it cannot be).
    AssetBundle* OpenDamagedFixture(const std::string& name)
    {
        std::vector<uint8_t> bytes = ReadBundleFixture(name);
        EXPECT_FALSE(bytes.empty()) << name;
        if (bytes.empty())
            return nullptr;
        KorvaWebStream* stream = FeedFromThread(bytes);
        EXPECT_TRUE(stream->IsDone()) << name;
        AssetBundle* bundle = stream->IsDone() ? CreateAssetBundleFromStream(stream, "damaged", true) : nullptr;
        stream->Release();
        return bundle;
    }

    AssetBundle* LoadFromMemory(const std::vector<uint8_t>& bytes, bool check = true)
    {
        AssetBundleCreateRequest* request = CreateAssetBundleCreateRequest(bytes.data(), bytes.size());
        request->SetCheckCompatibility(check);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(1.0f, request->GetProgress());
        AssetBundle* bundle = request->GetAssetBundle();
        request->Release();
        return bundle;
    }

    // The stones bundle's lookups answer as described.
    static void ExpectStones(AssetBundle* bundle)
    {
        ASSERT_NE(nullptr, bundle);
        EXPECT_STREQ("stones", bundle->GetName());
        EXPECT_EQ(4, bundle->GetHideFlags());
        AssetBundleTypeFilter gameObjects = AssetBundleClassFilter(&kGameObjectClassID);
        AssetBundleTypeFilter transforms = AssetBundleClassFilter(&kTransformClassID);
        Object* stone = LoadNamedObjectFromAssetBundle(*bundle, "STONE", gameObjects);
        ASSERT_NE(nullptr, stone);
        EXPECT_STREQ("Stone", stone->GetName());
        Transform* t = CastToClass<Transform>(LoadNamedObjectFromAssetBundle(*bundle, "stone", transforms));
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(7.0f, t->GetLocalPosition().x);
        EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*bundle, "granite", gameObjects));
        EXPECT_EQ(stone, LoadMainObjectFromAssetBundle(*bundle));
        std::vector<Object*> all;
        LoadAllObjectsFromAssetBundle(*bundle, gameObjects, all);
        EXPECT_EQ(2u, all.size());
    }
};
} // namespace

TEST_F(AssetBundleTest, RawAndLzmaBundlesLoadFromMemory)
{
    for (const char* kind : {"raw", "lzma"})
    {
        SCOPED_TRACE(kind);
        Build(StoneBundle("s.bundle", kind));
        AssetBundle* bundle = LoadFromMemory(Read("s.bundle"));
        ExpectStones(bundle);
        ASSERT_NE(nullptr, bundle);
        UnloadAssetBundle(*bundle, true);
        EXPECT_FALSE(GetPersistentManagerInstance()->HasOpenStream("CAB-stones"));
    }
}

TEST_F(AssetBundleTest, ABundleFedInPiecesOpensFromItsStreamOnce)
{
    Build(StoneBundle("s.lzma", "lzma"));
    KorvaWebStream* stream = FeedFromThread(Read("s.lzma"), "", 0, 0, 1000);
    ASSERT_TRUE(stream->IsDone());
    AssetBundle* bundle = CreateAssetBundleFromStream(stream, "stones", true);
    ExpectStones(bundle);
    EXPECT_EQ(bundle, CreateAssetBundleFromStream(stream, "stones", true)) << "a stream yields one bundle";
    stream->Release(); // the bundle keeps its own reference
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(*bundle, false);
}

TEST_F(AssetBundleTest, PlainBundleFilesOpenInPlace)
{
    Build(StoneBundle("s.raw"));
    AssetBundle* bundle = CreateAssetBundleFromFile(DataPath("s.raw"));
    ExpectStones(bundle);
    ASSERT_NE(nullptr, bundle);
    ASSERT_NE(nullptr, bundle->GetFileList());
    EXPECT_EQ(2u, bundle->GetFileList()->size());

    // The same files a second time.
    {
        LogCapture log;
        EXPECT_EQ(nullptr, CreateAssetBundleFromFile(DataPath("s.raw")));
        EXPECT_TRUE(log.Contains("can't be loaded because another asset bundle with the same files are already "
                                 "loaded."));
    }
    int32_t stoneID = GetPersistentManagerInstance()->InstanceIDForPath("CAB-stones", 2);
    ASSERT_NE(nullptr, FindObjectLocked(stoneID));
    UnloadAssetBundle(*bundle, true);
    EXPECT_EQ(nullptr, FindObjectLocked(stoneID)) << "unloading all objects destroys what was loaded";
    ExpectStones(CreateAssetBundleFromFile(DataPath("s.raw")));
}

TEST_F(AssetBundleTest, FilesThatCannotBeOpenedInPlace)
{
    Build(StoneBundle("s.lzma", "lzma"));
    WriteBytes(DataPath("short"), std::vector<uint8_t>(20, 'K'));
    struct Case
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"s.lzma", "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'KorvaRaw', got "
                   "'KorvaWeb'"},
        {"short", "Error while reading asset bundle header!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, CreateAssetBundleFromFile(DataPath(c.file)));
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    }
    EXPECT_EQ(nullptr, CreateAssetBundleFromFile(DataPath("missing")));
}

TEST_F(AssetBundleTest, ASecondBundleWithTheSameFilesIsRefusedAndLeavesTheFirst)
{
    Build(StoneBundle("s.raw"));
    AssetBundle* first = LoadFromMemory(Read("s.raw"));
    ASSERT_NE(nullptr, first);
    LogCapture log;
    EXPECT_EQ(nullptr, LoadFromMemory(Read("s.raw")));
    EXPECT_TRUE(log.Contains("The asset bundle '<unknown>' can't be loaded because another asset bundle with the "
                             "same files are already loaded"));
    ExpectStones(first);
}

// This binary registers a stand-in of its own under the texture's class id
// (the object model's rule tests): the builder's typed producer refuses it,
// so a built-in texture is never filled through a pointer of the wrong type,
// and the sample texture is not made.
TEST_F(AssetBundleTest, AStandInUnderTheTexturesClassIdMakesNoSampleTexture)
{
    Build("file sharedassets0.assets\nobject 1 GameObject\n");
    Object* standIn = ProduceObjectForFile(Texture2D::GetClassIDStatic(), "sharedassets0.assets", 77);
    ASSERT_NE(nullptr, standIn);
    EXPECT_EQ(nullptr, dynamic_cast<Texture2D*>(standIn));
    EXPECT_EQ(nullptr, ProduceEngineObjectForFile<Texture2D>("sharedassets0.assets", 77));
    DeleteObject(standIn);
    LogCapture log;
    EXPECT_TRUE(MakeSampleTexturesForFile("sharedassets0.assets").empty());
    EXPECT_TRUE(log.Contains("The sample level's checker texture could not be made."));
}

TEST_F(AssetBundleTest, DirectoriesThatNameNoBundleAndTruncatedBytes)
{
    Build("file sharedassets0.assets\nobject 1 GameObject\nfile level9\nobject 1 GameObject\n"
          "bundle plain.raw raw 3 sharedassets0.assets level9\n"
          "file sharedassets1.assets\nobject 1 GameObject\nfile BuildPlayer-Level\nobject 1 GameObject\n"
          "bundle player.raw raw 3 sharedassets1.assets BuildPlayer-Level\n");
    {
        LogCapture log;
        EXPECT_EQ(nullptr, LoadFromMemory(Read("plain.raw")));
        EXPECT_TRUE(log.Contains("The korva3d file is not a valid asset bundle."));
    }
    {
        // A player build's files: the second one names it; no AssetBundle
        // object, so only an unchecked open succeeds.
        LogCapture log;
        EXPECT_EQ(nullptr, LoadFromMemory(Read("player.raw")));
        EXPECT_TRUE(log.Contains("is not compatible with this newer version of the Korva runtime"));
        AssetBundle* unchecked = LoadFromMemory(Read("player.raw"), false);
        ASSERT_NE(nullptr, unchecked);
        UnloadAssetBundle(*unchecked, true);
    }
    std::vector<uint8_t> bytes = Read("plain.raw");
    struct Case
    {
        size_t length;
        const char* message;
    } cases[] = {{10, "Asset bundle is incomplete"}, {0, "Asset bundle is incomplete"}};
    for (const Case& c : cases)
    {
        LogCapture log;
        AssetBundleCreateRequest* request = CreateAssetBundleCreateRequest(bytes.data(), c.length);
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(1.0f, request->GetProgress());
        EXPECT_EQ(nullptr, request->GetAssetBundle());
        request->Release();
        EXPECT_TRUE(log.Contains(c.message));
    }
    bytes[2] = 'x';
    LogCapture log;
    AssetBundleCreateRequest* request = CreateAssetBundleCreateRequest(bytes.data(), bytes.size());
    EXPECT_TRUE(request->IsDone());
    request->Release();
    EXPECT_TRUE(log.Contains("Error parsing asset bundle"));
}

TEST_F(AssetBundleTest, ClassHashesThatDifferFailTheCheck)
{
    std::string description = StoneBundle("h.raw");
    description.insert(description.find("  m_RuntimeCompatibility = 1"), "  m_ClassCompatibility = [[4, 0x1111]]\n");
    Build(description);
    BuildSettings* settings = MakeManager<BuildSettings>(kBuildSettings);
    // No runtime hash for the class: nothing to compare.
    AssetBundle* bundle = LoadFromMemory(Read("h.raw"));
    ASSERT_NE(nullptr, bundle);
    ASSERT_EQ(1u, bundle->m_ClassCompatibility.size());
    UnloadAssetBundle(*bundle, true);

    settings->runtimeClassHashes.push_back({4, 0x2222});
    LogCapture log;
    EXPECT_EQ(nullptr, LoadFromMemory(Read("h.raw")));
    EXPECT_TRUE(log.Contains("AssetBundle loading failed because the Transform class serialization hash does not "
                             "match. Supported: 00002222, loading: 00001111"));
    EXPECT_TRUE(log.Contains("The asset bundle '<unknown>' could not be loaded because it contains run-time classes "
                             "of incompatible version."));
    EXPECT_FALSE(GetPersistentManagerInstance()->HasOpenStream("CAB-stones")) << "a failed check unloads the files";
    settings->runtimeClassHashes.back().second = 0x1111;
    AssetBundle* matching = LoadFromMemory(Read("h.raw"));
    ASSERT_NE(nullptr, matching);
    UnloadAssetBundle(*matching, true);
    SetGameManagerAtIndex(kBuildSettings, nullptr);
    DeleteObject(settings);
}

TEST_F(AssetBundleTest, ReferencesOutsideTheDataFolderAreRefused)
{
    // The bundle's transform refers to "level-out", a file outside the
    // bundle; in the shipped bytes the name becomes "../../out".
    Build("file CAB-escape\nobject 1 AssetBundle\n  m_RuntimeCompatibility = 1\nobject 2 GameObject\n"
          "  component 3\nobject 3 Transform\n  m_Father = ref level-out 1\n"
          "file level-out\nobject 1 Transform\nbundle e.raw raw 3 CAB-escape\n");
    std::vector<uint8_t> bytes = Read("e.raw");
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("level-out");
    ASSERT_NE(std::string::npos, at);
    const char escape[] = "../../out";
    std::copy(escape, escape + 9, bytes.begin() + long(at));
    LogCapture log;
    EXPECT_EQ(nullptr, LoadFromMemory(bytes));
    EXPECT_TRUE(log.Contains("refers to the file '../../out' outside the data folder"));
    EXPECT_FALSE(GetPersistentManagerInstance()->HasOpenStream("CAB-escape"));
}

TEST_F(AssetBundleTest, TheMainAssetLoadsWithItsRangeThroughThePreloadManager)
{
    Build(StoneBundle("s.bundle"));
    AssetBundle* bundle = LoadFromMemory(Read("s.bundle"));
    ASSERT_NE(nullptr, bundle);
    ASSERT_EQ(3u, bundle->m_PreloadTable.size());
    const int32_t stoneID = bundle->m_MainAsset.asset.GetInstanceID();
    const int32_t transformID = bundle->m_PreloadTable[1].GetInstanceID();
    EXPECT_EQ(nullptr, FindObjectLocked(stoneID)) << "opening a bundle loads none of its assets";
    Object* stone = LoadMainObjectFromAssetBundle(*bundle);
    ASSERT_NE(nullptr, stone);
    EXPECT_STREQ("Stone", stone->GetName());
    EXPECT_NE(nullptr, FindObjectLocked(transformID)) << "the main entry's range came with it";
    EXPECT_EQ(0, PreloadAssetBundleRange(*bundle, "")) << "a loaded asset's range is not read again";
    EXPECT_EQ(1, PreloadAssetBundleRange(*bundle, "pebble"));
    EXPECT_EQ(0, PreloadAssetBundleRange(*bundle, "granite"));
    UnloadAssetBundle(*bundle, true);
}

TEST_F(AssetBundleTest, AnEntryIsFoundByItsLoweredNameAndADamagedRangeLoadsNothing)
{
    Build(StoneBundle("s.bundle"));
    AssetBundle* bundle = LoadFromMemory(Read("s.bundle"));
    ASSERT_NE(nullptr, bundle);
    ASSERT_EQ(3u, bundle->m_PreloadTable.size());
    EXPECT_EQ(1, PreloadAssetBundleRange(*bundle, "PEBBLE")) << "names are looked up lowered";

    const int32_t lastID = bundle->m_PreloadTable[2].GetInstanceID();
    const bool lastLoaded = FindObjectLocked(lastID) != nullptr;
    struct Case
    {
        int32_t index, size;
    };
    for (Case c : {Case{2, 5}, Case{-1, 3}, Case{1, -1}})
    {
        bundle->m_MainAsset.preloadIndex = c.index;
        bundle->m_MainAsset.preloadSize = c.size;
        LogCapture log;
        EXPECT_EQ(0, PreloadAssetBundleRange(*bundle, "")) << c.index << "," << c.size;
        EXPECT_TRUE(log.Contains("outside its preload table of 3 objects")) << c.index << "," << c.size;
        EXPECT_EQ(lastLoaded, FindObjectLocked(lastID) != nullptr) << "no object of another range was loaded";
    }
    UnloadAssetBundle(*bundle, true);
}

// A damaged stream (found by fuzzing, 804 bytes) whose game object lists a
// transform that names no game object: the game object takes it as its own
// when the entry is first used, so every component a game object answers
// with is its own, and unloading everything (which destroys the transform)
// leaves no game object holding its address.
TEST_F(AssetBundleTest, AComponentNamingNoGameObjectIsTakenByTheOneListingIt)
{
    AssetBundle* bundle = OpenDamagedFixture("component-naming-no-game-object.stream");
    ASSERT_NE(nullptr, bundle);
    std::vector<Object*> all;
    LoadAllObjectsFromAssetBundle(*bundle, AssetBundleClassFilter(&kGameObjectClassID), all);
    ASSERT_FALSE(all.empty());
    int components = 0;
    for (Object* object : all)
    {
        Korva::GameObject* go = CastToClass<Korva::GameObject>(object);
        ASSERT_NE(nullptr, go);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (Korva::Component* component = go->GetComponentPtrAtIndex(i))
            {
                ++components;
                EXPECT_EQ(go, component->GetGameObjectPtr()) << go->GetName() << " component " << i;
            }
    }
    EXPECT_GT(components, 0);
    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(GetPersistentManagerInstance()->HasOpenStream("CAB-raw3"));
}

// Damaged streams (found by fuzzing) holding a component whose game object
// does not list it, or that a second game object lists too. Such a component
// outlived the game object it names and kept its address, so destroying it
// afterwards (unloading everything does, in id order) went through freed
// memory. Loading makes the links agree, naming each broken one: the named
// game object takes the component, another game object listing it drops the
// entry. Destroying a game object then takes every component that names it.
TEST_F(AssetBundleTest, LoadingMakesComponentAndGameObjectLinksAgree)
{
    for (const char* name : {"component-of-a-foreign-owner-1.stream", "component-of-a-foreign-owner-2.stream"})
    {
        SCOPED_TRACE(name);
        AssetBundle* bundle = OpenDamagedFixture(name);
        ASSERT_NE(nullptr, bundle);
        LogCapture log;
        // Loading the main object loads everything the stream holds.
        LoadMainObjectFromAssetBundle(*bundle);
        EXPECT_TRUE(log.Contains("GameObject does not reference component") ||
                    log.Contains("Failed to load component")) << "the broken link is named";
        const std::vector<std::string> files = bundle->GetFileNames();
        std::set<int32_t> ids;
        for (const std::string& file : files)
            GetPersistentManagerInstance()->GetLoadedInstanceIDsAtPath(file, ids);
        EXPECT_GT(ids.size(), 2u);

        std::map<int32_t, std::vector<int32_t>> named; // game object -> components naming it
        std::vector<int32_t> gameObjects;
        for (int32_t id : ids)
        {
            Object* object = FindObjectLocked(id);
            if (Korva::Component* component = CastToClass<Korva::Component>(object))
            {
                if (Korva::GameObject* go = component->GetGameObjectPtr())
                {
                    EXPECT_NE(-1, go->IndexOfComponent(component)) << "component " << id << " is not listed";
                    named[go->GetInstanceID()].push_back(id);
                }
            }
            else if (Korva::GameObject* go = CastToClass<Korva::GameObject>(object))
            {
                gameObjects.push_back(id);
                for (int i = 0; i < go->GetComponentCount(); ++i)
                {
                    Korva::Component* component = go->GetComponentPtrAtIndex(i);
                    EXPECT_TRUE(!component || component->GetGameObjectPtr() == go)
                        << "game object " << id << " entry " << i;
                }
            }
        }
        for (int32_t id : gameObjects)
        {
            if (!FindObjectLocked(id))
                continue;
            DestroyObjectChecked(FindObjectLocked(id), false);
            EXPECT_EQ(nullptr, FindObjectLocked(id));
            for (int32_t component : named[id])
                EXPECT_EQ(nullptr, FindObjectLocked(component)) << "component " << component << " outlived game object "
                                                                << id;
        }
        UnloadAssetBundle(*bundle, true);
        for (int32_t id : ids)
            EXPECT_EQ(nullptr, FindObjectLocked(id)) << "object " << id << " outlived the unload";
        for (const std::string& file : files)
            EXPECT_FALSE(GetPersistentManagerInstance()->HasOpenStream(file)) << file;
    }
}
