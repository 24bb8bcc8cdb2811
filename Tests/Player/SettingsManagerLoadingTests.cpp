/*
 * Checks that the settings managers are loaded from real files in a data folder. The fixture
 * installs the player's actual services and reaches the persistent manager through their slots, as
 * the start-up does. WriteFile creates objects with default fields, serialises them and numbers
 * them by position, so a test can build a mainData file with chosen classes in a chosen order. The
 * tests then preload from it and check the error text and the manager slots. Two further tests
 * cover renamed fields in older data and the re-registering of managers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/SerializedFileWriter.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Startup/PlayerEngineServices.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
// A data folder with a real persistent manager, reached through the
// start-up's own slots.
class SettingsManagerLoadingTest : public PlayerObjectTest
{
protected:
    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        folder = std::string(KORVA_BUILD_DIR) + "/SettingsManagerLoadingTestData/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removes what an interrupted run may have left, so each test starts with an empty folder.
        RemovePathTree(folder);
        CreateFolderChain(folder);
        // The slots called in the next two lines are filled here, so this has to come first.
        InstallPlayerEngineServices();
        GetPlayerRuntimeServices().createPersistentManager();
        GetPlayerRuntimeServices().setDataFolder(folder.c_str());
    }
    void TearDown() override
    {
        // The order matters: objects go first, then the slots that pointed to them, then the
        // persistent manager. The service table is emptied only after its last two functions have
        // been called.
        DestroyAllObjects();
        for (int index = 0; index < kManagerCount; ++index)
            SetGameManagerAtIndex(index, nullptr);
        GetPlayerRuntimeServices().destroyPersistentManager();
        GetPlayerRuntimeServices().clearDataFolder();
        GetPlayerRuntimeServices() = PlayerRuntimeServices{};
        GetPlayerFrameServices() = PlayerFrameServices{};
        RemovePathTree(folder);
        PlayerObjectTest::TearDown();
    }

    // Writes one object per class (in this order, path ids from 1) into a
    // file of the data folder, each with its default fields.
    void WriteFile(const char* name, const std::vector<int>& classIDs)
    {
        SerializedFileWriter writer;
        // Path ids follow the order of the list, so the second class given can be looked up as
        // path 2.
        int32_t pathID = 1;
        for (int classID : classIDs)
        {
            Object* object = CreateObjectFromClassID(classID, 0, kMemManager, kCreateObjectDefault);
            ASSERT_NE(object, nullptr) << classID;
            object->Reset();
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            WriteObjectToVector(*object, bytes, kTransferFileRefs);
            writer.AddObject(pathID++, classID, bytes.data(), bytes.size());
            // Only the bytes are needed from here on. Deleting the object also keeps it from being
            // mistaken for one loaded from the file.
            DeleteObject(object);
        }
        ASSERT_TRUE(writer.WriteToFile(folder + "/" + name));
    }

    std::string folder;
};
} // namespace

TEST_F(SettingsManagerLoadingTest, StartupPreloadsTheFiveSettingsManagersOfMainData)
{
    // Listed in the order of the preload. The i in each message is the position in this list: 141
    // is third, so leaving it out is reported with i=2.
    const std::vector<int> all = {129, 13, 141, 30, 47};
    const struct
    {
        int omitted;
        const char* error;
    } cases[] = {{129, "Could..... not preload global game manager #0   i=0"},
                 {13, "Could..... not preload global game manager #1   i=1"},
                 {141, "Could..... not preload global game manager #10   i=2"},
                 {30, "Could..... not preload global game manager #6   i=3"},
                 {47, "Could..... not preload global game manager #11   i=4"}};
    for (const auto& c : cases)
    {
        std::vector<int> classes;
        for (int classID : all)
            if (classID != c.omitted)
                classes.push_back(classID);
        classes.push_back(5); // other managers of the file do not matter
        // A new persistent manager for each case, so nothing remembered about the previous
        // mainData affects the next file.
        GetPlayerRuntimeServices().destroyPersistentManager();
        GetPlayerRuntimeServices().createPersistentManager();
        WriteFile("mainData", classes);
        EngineString error;
        GetPlayerRuntimeServices().preloadSettingsManagers(error);
        EXPECT_EQ(error, c.error) << c.omitted;
        // Managers loaded by one case would otherwise still be alive in the next and could hide
        // the class it leaves out.
        DestroyAllObjects();
    }

    GetPlayerRuntimeServices().destroyPersistentManager();
    GetPlayerRuntimeServices().createPersistentManager();
    // The reverse order shows that managers are found by class and not by their place in the file.
    WriteFile("mainData", {47, 30, 141, 13, 129});
    // Starts with a text in it, so the check below proves that a successful preload clears the
    // error.
    EngineString error("stale");
    GetPlayerRuntimeServices().preloadSettingsManagers(error);
    EXPECT_EQ(error, "");
    const struct
    {
        int index, classID;
    } slots[] = {{kPlayerSettings, 129},
                 {kInputManager, 13},
                 {kBuildSettings, 141},
                 {kGraphicsSettings, 30},
                 {kQualitySettings, 47}};
    for (const auto& slot : slots)
    {
        Object* manager = GetGameManagerOrNull(slot.index);
        ASSERT_NE(manager, nullptr) << slot.index;
        EXPECT_EQ(manager->GetClassID(), slot.classID);
        EXPECT_GT(manager->GetInstanceID(), 0) << "loaded from the file";
    }
    // The input manager was written with its default fields, so its 15 axes must come back from
    // the file.
    EXPECT_EQ(GetInputManager().GetAxes().size(), 15u);
    EXPECT_EQ(GetGameManagerOrNull(kTimeManager), nullptr) << "only the five are preloaded";
}

TEST_F(SettingsManagerLoadingTest, PreloadRefusesAnObjectOfAnotherClassAtAManagersPlace)
{
    WriteFile("mainData", {129, 13, 141, 30, 47});
    // The instance id of the file's input manager already names a live
    // object of another class.
    PersistentManager& pm = *GetPersistentManagerInstance();
    // The input manager is the second class written above, hence path 2.
    const int32_t inputID = pm.InstanceIDForPath("mainData", 2);
    // Created under that very id, so looking up the id yields this time manager and not the object
    // in the file.
    Object* other =
        CreateObjectFromClassID(TimeManager::GetClassIDStatic(), inputID, kMemManager, kCreateObjectDefault);
    ASSERT_NE(other, nullptr);
    EngineString error;
    GetPlayerRuntimeServices().preloadSettingsManagers(error);
    EXPECT_EQ(error, "Could..... not preload global game manager #1   i=1");
    EXPECT_EQ(GetInputManagerPtr(), nullptr) << "the other object does not take the input manager's slot";
    // The player settings come before the input manager and stay loaded although the preload
    // fails.
    EXPECT_NE(GetGameManagerOrNull(kPlayerSettings), nullptr);
}

TEST_F(SettingsManagerLoadingTest, PreloadNeedsMainDataToBeASerialisedFile)
{
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the preload reads the file.
    std::ofstream(folder + "/mainData") << "not a serialised file";
    EngineString error;
    GetPlayerRuntimeServices().preloadSettingsManagers(error);
    // No manager is found in it, the first one is reported; the log names
    // the file.
    EXPECT_EQ(error, "Could..... not preload global game manager #0   i=0");
}

TEST_F(SettingsManagerLoadingTest, PlayerSettingsUnderTheOldWebScreenNamesFillTheCurrentFields)
{
    // The class set-up registers the renames: start the engine again so that
    // it runs with the persistent manager in place.
    StopObjectEngine();
    StartObjectEngine();

    PlayerSettings* settings = static_cast<PlayerSettings*>(
        CreateObjectFromClassID(PlayerSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    // Known values, one of them under a name that does not change, so the checks can tell renamed
    // fields from untouched ones.
    settings->defaultScreenWidth = 800;
    settings->defaultScreenWidthWeb = 1280;
    settings->defaultScreenHeightWeb = 720;
    settings->productName = "Korva";
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*settings, bytes, kTransferFileRefs);
    // Describes the layout of the bytes just written. Only names in this tree are changed below;
    // the bytes stay as they are.
    TypeTree stored;
    GenerateTypeTree(*settings, stored, 0);
    DeleteObject(settings);
    // The layout as older data stored it.
    int renamed = 0;
    for (TypeTree& child : stored.m_Children)
    {
        if (std::string(child.m_Name.c_str()) == "defaultScreenWidthWeb")
            child.m_Name = "defaultWebScreenWidth", ++renamed;
        else if (std::string(child.m_Name.c_str()) == "defaultScreenHeightWeb")
            child.m_Name = "defaultWebScreenHeight", ++renamed;
    }
    // Makes sure both fields were found. If one were missing, the file would keep its current name
    // and the test would no longer exercise the rename.
    ASSERT_EQ(renamed, 2);
    SerializedFileWriter writer;
    // The edited tree is stored with the object, so the loader sees the old names and has to map
    // them to the current fields.
    writer.AddTypeTree(PlayerSettings::GetClassIDStatic(), stored);
    writer.AddObject(1, PlayerSettings::GetClassIDStatic(), bytes.data(), bytes.size());
    ASSERT_TRUE(writer.WriteToFile(folder + "/old.assets"));

    PersistentManager& pm = *GetPersistentManagerInstance();
    // Asking for the object by its instance id is what loads it from the file.
    PlayerSettings* loaded =
        CastToClass<PlayerSettings>(ObjectFromInstanceID(pm.InstanceIDForPath("old.assets", 1)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->defaultScreenWidthWeb, 1280);
    EXPECT_EQ(loaded->defaultScreenHeightWeb, 720);
    EXPECT_EQ(loaded->defaultScreenWidth, 800);
    EXPECT_EQ(loaded->productName, "Korva");
}

TEST_F(SettingsManagerLoadingTest, ReregisteringBeforeTheFirstLevelTakesTheFirstOfSeveralAndMakesMissingOnes)
{
    InputManager* input = MakeManager<InputManager>(kInputManager);
    TimeManager* a = MakeManager<TimeManager>(kTimeManager);
    TimeManager* b = MakeManager<TimeManager>(kTimeManager);
    // Both time managers stay alive while their slot is empty, so the re-registering has to search
    // the objects for them.
    SetGameManagerAtIndex(kTimeManager, nullptr);
    ASSERT_EQ(GetGameManagerOrNull(kDelayedCallManager), nullptr);

    LogCapture log;
    GetPlayerRuntimeServices().reregisterManagers();
    EXPECT_TRUE(log.Contains("Multiple managers are loaded of type: TimeManager"));
    // Of the two, the one at the lower address is expected. Which one that is depends on the
    // allocator, so the test works it out.
    EXPECT_EQ(GetGameManagerOrNull(kTimeManager), a < b ? a : b) << "the first of the two, not an empty slot";
    EXPECT_EQ(GetInputManagerPtr(), input);
    Object* delayed = GetGameManagerOrNull(kDelayedCallManager);
    ASSERT_NE(delayed, nullptr) << "a missing manager is made from its class";
    EXPECT_EQ(delayed->GetClassID(), DelayedCallManager::GetClassIDStatic());
}
