// The sample data folder, built from its description with the engine's real
// classes (the scripting bridge's included), and read back as the player
// reads it.
#include <filesystem>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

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
} // namespace

TEST(SampleData, TheSampleFolderBuildsAndItsFirstLevelCarriesTheScriptComponent)
{
    char pattern[] = "/tmp/korva-sample-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    CreatePathNamePersistentManager();
    SetBaseFolder(folder);
    std::string error;
    ASSERT_TRUE(BuildSample(folder, error)) << error;
    for (const char* file :
         {"mainData", "sharedassets0.assets", "korva default resources", "Resources/korva_builtin_extra"})
        EXPECT_TRUE(IsRegularFile(folder + "/" + file)) << file;

    // A fresh persistent manager, as the player starts.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    SerializedFile* mainData = pm.GetSerializedFile("mainData");
    ASSERT_NE(nullptr, mainData);
    EXPECT_EQ(15u, mainData->GetObjects().size());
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
        dynamic_korva_cast<Transform>(static_cast<Korva::GameObject*>(camera)->GetComponentPtrAtIndex(0));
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
        script = dynamic_korva_cast<MonoScript>(ObjectFromInstanceID(pm.InstanceIDForPath("mainData", 201)));
        counter = dynamic_korva_cast<Korva::GameObject>(ObjectFromInstanceID(pm.InstanceIDForPath("mainData", 202)));
    }
    ASSERT_NE(nullptr, script);
    EXPECT_EQ("FrameCounter", script->GetScriptClassName());
    EXPECT_EQ("", script->GetNamespace());
    EXPECT_EQ("SampleScripts.dll", script->GetAssemblyName());
    ASSERT_NE(nullptr, counter);
    EXPECT_STREQ("Frame Counter", counter->GetName());
    ASSERT_EQ(2, counter->GetComponentCount());
    MonoBehaviour* behaviour = dynamic_korva_cast<MonoBehaviour>(counter->GetComponentPtrAtIndex(1));
    ASSERT_NE(nullptr, behaviour);
    EXPECT_EQ(script, behaviour->GetScript());
    EXPECT_EQ(counter, behaviour->GetGameObjectPtr());
    EXPECT_TRUE(behaviour->GetEnabled());

    // What was read goes again before the next test.
    DestroyObjectChecked(counter, false);
    DestroyObjectChecked(static_cast<Korva::GameObject*>(camera), false);
    DestroyTestObject(script);
    CleanupPersistentManager();
    // Destroying the persistent manager empties the rename registry that
    // class set-up filled; the environment's classes stay set up.
    MonoBehaviour::RegisterFieldRenames();
    ClearBaseFolder();
    std::filesystem::remove_all(folder);
}
