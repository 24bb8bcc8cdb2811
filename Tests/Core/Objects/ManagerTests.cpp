/*
 * Runs the loading, registering and destroying of the engine's manager objects against a fake data
 * file. ManagerTest restarts the object engine for each test with extra manager classes recorded,
 * and installs a FakeDataFile and a FakePersistentManager as the services the loading code asks.
 * FakeDataFile::Add feeds both fakes, so an object listed in the file can also be loaded by its
 * instance id. The test managers write their PostLoad calls to s_PostLoads, through which the
 * tests see who was woken and with which mode.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Managers/ManagerContext.h"

namespace
{
// The class is registered under the plain name, without the Test prefix, so logs and errors show
// names such as "TimeManager". PostLoad replaces the base's version and only notes the name and
// mode, for example "TimeManager:0".
#define KORVA_TEST_MANAGER(Name, ID, Base)                                                                             \
    class Test##Name : public Base                                                                                     \
    {                                                                                                                  \
        DECLARE_OBJECT_CLASS(Test##Name, Base, ID, #Name, false)                                                       \
    public:                                                                                                            \
        Test##Name(MemLabel label, ObjectCreationMode mode) : Base(label, mode) {}                                     \
        void PostLoad(int mode) override { s_PostLoads.push_back(std::string(#Name) + ":" + std::to_string(mode)); }   \
    };

// Shared by all the test managers and kept between tests, so SetUp has to clear it.
std::vector<std::string> s_PostLoads;
KORVA_TEST_MANAGER(PlayerSettings, 129, GlobalGameManager)
KORVA_TEST_MANAGER(InputManager, 13, GlobalGameManager)
KORVA_TEST_MANAGER(BuildSettings, 141, GlobalGameManager)
KORVA_TEST_MANAGER(GraphicsSettings, 30, GlobalGameManager)
KORVA_TEST_MANAGER(QualitySettings, 47, GlobalGameManager)
KORVA_TEST_MANAGER(TimeManager, 5, GlobalGameManager)
KORVA_TEST_MANAGER(RenderSettings, 104, LevelGameManager)

template <class T> void Record()
{
    RegisterClassCallbacks(T::GetClassIDStatic(), &T::RegisterClassInfo, nullptr, nullptr, nullptr);
}

// Handed to the engine as a function pointer. A class left out here has no class record from this
// file, and FakeDataFile then leaves its objects out of the id list.
void RecordManagers()
{
    Record<TestPlayerSettings>();
    Record<TestInputManager>();
    Record<TestBuildSettings>();
    Record<TestGraphicsSettings>();
    Record<TestQualitySettings>();
    Record<TestTimeManager>();
    Record<TestRenderSettings>();
}

// A data file: file-local object ids with their class and instance ids.
class FakeDataFile : public ManagerFileServices
{
public:
    struct Entry
    {
        int32_t objectID;
        int classID;
        int32_t instanceID;
    };
    // An unknown path fails without touching ids. Entries whose class has no record are passed
    // over, so a listed object can be looked up by class.
    bool GetObjectIDsOfFile(const char* path, dynamic_array<int32_t>& ids) override
    {
        if (m_Path != path)
            return false;
        for (const Entry& e : m_Entries)
            if (FindClassRecord(e.classID))
                ids.push_back(e.objectID);
        return true;
    }
    int GetClassIDOfObject(const char*, int32_t objectID) override { return Find(objectID).classID; }
    int32_t GetInstanceIDOfObject(const char*, int32_t objectID) override { return Find(objectID).instanceID; }
    void Lock() override { ++m_Locks; }
    void Unlock() override { --m_Locks; }

    // Object ids count 1, 2, 3 and instance ids are twice that: the second object added gets
    // object id 2 and instance id 4. The ids are positive, which sets them apart from the negative
    // ones of managers made from code. The persistent manager must learn the same instance id, or
    // the object would be listed but not loadable.
    void Add(int classID, FakePersistentManager& persistent)
    {
        int32_t instanceID = 2 * int32_t(m_Entries.size() + 1);
        m_Entries.push_back(Entry{int32_t(m_Entries.size() + 1), classID, instanceID});
        persistent.loadable[instanceID] = classID;
    }

    std::string m_Path = "mainData";
    std::vector<Entry> m_Entries;
    // Counts up on Lock and down on Unlock, so 0 after a call means that the two were balanced.
    int m_Locks = 0;

private:
    const Entry& Find(int32_t objectID)
    {
        for (const Entry& e : m_Entries)
            if (e.objectID == objectID)
                return e;
        // Stands for an object id that is not in the file: class -1 and instance id 0. It is
        // static because the function returns a reference.
        static const Entry none = {0, -1, 0};
        return none;
    }
};
} // namespace

class ManagerTest : public ::testing::Test
{
protected:
    // The engine may still be running from another test, so it is stopped first. The recorder has
    // to be in place before the start, or the table would be set up without the test managers. The
    // fakes follow once the engine runs.
    void SetUp() override
    {
        StopObjectEngine();
        SetExtraClassRecorder(&RecordManagers);
        StartObjectEngine();
        SetPersistentManager(&persistent);
        SetManagerFileServices(&file);
        s_PostLoads.clear();
    }
    // The services point at members of this fixture, so they are taken out before those members
    // are destroyed. The recorder and the colour space function are process-wide and would
    // otherwise carry over into later tests.
    void TearDown() override
    {
        SetManagerFileServices(nullptr);
        SetPersistentManager(nullptr);
        StopObjectEngine();
        SetExtraClassRecorder(nullptr);
        SetActiveColorSpaceFunction(nullptr);
    }
    void AddAllPreloaded()
    {
        // The classes of the five slots that the preload fills. Leaving one out makes the preload
        // fail at that manager.
        for (int classID : {129, 13, 141, 30, 47})
            file.Add(classID, persistent);
    }
    FakePersistentManager persistent;
    FakeDataFile file;
};

TEST_F(ManagerTest, ClassIDsOfManagersNotInTheBuildStayUnset)
{
    ManagerTable& table = GetManagerTable();
    EXPECT_EQ(table.m_ManagerClassIDs[kPlayerSettings], 129);
    EXPECT_EQ(table.m_ManagerClassIDs[kTagManager], 78);
    EXPECT_EQ(table.m_ManagerClassIDs[kRenderSettings], 104);
    // No class was recorded for these two, and -1 marks that. Loading relies on it to tell a
    // manager outside the build from one that merely was not in the file.
    EXPECT_EQ(table.m_ManagerClassIDs[kAudioManager], -1);
    EXPECT_EQ(table.m_ManagerClassIDs[kNavMeshSettings], -1);
    EXPECT_TRUE(IsPlayMode());
    LogCapture log;
    EXPECT_EQ(GetGameManagerByIndex(22), nullptr);
    EXPECT_TRUE(log.Contains("Game manager index 22 is out of range"));
}

TEST_F(ManagerTest, PreloadStopsAtTheFirstMissingManager)
{
    // Class 141, BuildSettings, is left out. It is third in the preload's order, hence i=2 in the
    // message, while #10 is its manager index. GraphicsSettings is in the file but comes later, so
    // its slot stays empty.
    for (int classID : {129, 13, 30, 47})
        file.Add(classID, persistent);
    EngineString error;
    PreloadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "Could..... not preload global game manager #10   i=2");
    EXPECT_NE(GetGameManagerOrNull(kInputManager), nullptr);
    EXPECT_EQ(GetGameManagerOrNull(kGraphicsSettings), nullptr);
    // The file has to be unlocked on the failing path too.
    EXPECT_EQ(file.m_Locks, 0);

    // The file services refuse this path, so already the first manager fails. The new message
    // replaces the old one instead of being added to it.
    PreloadGlobalManagers(error, "otherFile");
    EXPECT_EQ(error, "Could..... not preload global game manager #0   i=0");
}

TEST_F(ManagerTest, PreloadFillsTheFiveSettingsSlots)
{
    AddAllPreloaded();
    // Starts with old text to show that a successful preload clears the string.
    EngineString error("stale");
    PreloadGlobalManagers(error, "mainData");
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(GetGameManagerOrNull(kBuildSettings)->GetClassID(), 141);
    EXPECT_EQ(GetGameManagerOrNull(kQualitySettings)->GetClassID(), 47);
    EXPECT_EQ(GetEffectiveColorSpace(), 0);
    SetActiveColorSpaceFunction([] { return 1; });
    EXPECT_EQ(GetEffectiveColorSpace(), 1);
}

TEST_F(ManagerTest, LoadingCreatesMissingGlobalManagersFromCode)
{
    AddAllPreloaded();
    // With TagManager added, TimeManager is the only global manager in the build that the file
    // lacks, so exactly one line is logged.
    file.Add(78, persistent);
    EngineString error;
    LogCapture log;
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_TRUE(error.empty()) << error.c_str();
    EXPECT_TRUE(log.Contains("Loading manager failed, creating from code 5\n"));
    EXPECT_EQ(log.Count("Loading manager failed"), 1u);
    Object* time = GetGameManagerOrNull(kTimeManager);
    ASSERT_NE(time, nullptr);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    EXPECT_LT(time->GetInstanceID(), 0);
    // Only the manager made from code is woken here, with mode 0; those loaded from the file leave
    // no entry.
    EXPECT_EQ(s_PostLoads, (std::vector<std::string>{"TimeManager:0"}));
    EXPECT_EQ(GetGameManagerOrNull(kAudioManager), nullptr);
    EXPECT_EQ(persistent.reserveCalls, 1);
    // The runtime counter moved past the managers' ids.
    Object* next = CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_LE(next->GetInstanceID(), -10002);
}

TEST_F(ManagerTest, TwoLiveTagManagersFailTheLoad)
{
    AddAllPreloaded();
    file.Add(78, persistent);
    // This live TagManager and the one loaded from the file make two. The load then fails before
    // ids are reserved and leaves the slot empty.
    CreateObjectFromClassID(78, 0, kMemBaseObject, kCreateObjectDefault);
    EngineString error;
    LogCapture log;
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "PlayerLoadGlobalManagers:  Too many instances of TagManager\n");
    EXPECT_EQ(GetGameManagerOrNull(kTagManager), nullptr);
    EXPECT_EQ(persistent.reserveCalls, 0);
}

TEST_F(ManagerTest, AMissingGlobalManagerAfterReassignmentIsReported)
{
    EngineString error;
    // Nothing was loaded, so the slots are empty and the error gathers several names in one
    // string.
    AssignLoadedManagers(error);
    EXPECT_NE(std::string(error.c_str()).find(" Missing PlayerSettings"), std::string::npos);
    EXPECT_NE(std::string(error.c_str()).find(" Missing TagManager"), std::string::npos);
    // Level managers are not reported.
    EXPECT_EQ(std::string(error.c_str()).find("RenderSettings"), std::string::npos);
}

TEST_F(ManagerTest, LevelManagersAreRegisteredAfterALevelLoad)
{
    Object* a = CreateObjectFromClassID(104, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = CreateObjectFromClassID(104, 0, kMemBaseObject, kCreateObjectDefault);
    PostLoadQueue queue;
    queue.Add(*a);
    queue.Add(*b);
    LogCapture log;
    RegisterLevelManagers(queue);
    EXPECT_TRUE(log.Contains("Multiple managers are loaded of type: RenderSettings"));
    // std::min compares the pointers, so the object at the lower address takes the slot, whichever
    // was made or queued first.
    EXPECT_EQ(GetGameManagerOrNull(kRenderSettings), std::min(a, b));
    // Both duplicates are woken, with mode 3, although only one of them is registered.
    EXPECT_EQ(s_PostLoads[0], "RenderSettings:3");
    EXPECT_EQ(s_PostLoads[1], "RenderSettings:3");
    EXPECT_TRUE(queue.GetQueue(0).empty());
    // Missing ones (of classes in the build) are made from code.
    EXPECT_NE(GetGameManagerOrNull(kTimeManager), nullptr);
    EXPECT_NE(GetGameManagerOrNull(kTagManager), nullptr);

    dynamic_array<int32_t> ids;
    CollectLevelManagerIDs(ids);
    // Only the registered RenderSettings counts as a level manager; its duplicate and the global
    // managers are not collected.
    ASSERT_EQ(ids.size(), 1u);
    DestroyCurrentLevelManagers();
    // Looked up by id, because the object's pointer can no longer be used. The global managers
    // survive the change of level.
    EXPECT_EQ(FindObjectLocked(ids[0]), nullptr);
    EXPECT_EQ(GetGameManagerOrNull(kRenderSettings), nullptr);
    EXPECT_NE(GetGameManagerOrNull(kTimeManager), nullptr);
}

TEST_F(ManagerTest, PostLoadQueueWakesManagersFirstAndSkipsDestroyedEntries)
{
    Object* go = CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault);
    Object* manager = CreateObjectFromClassID(5, 0, kMemBaseObject, kCreateObjectDefault);
    // Of a recording class on purpose: if the queue woke it after its deletion, "PlayerSettings:8"
    // would appear in s_PostLoads.
    Object* gone = CreateObjectFromClassID(129, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(PostLoadQueue::QueueOfClass(1), 3);
    EXPECT_EQ(PostLoadQueue::QueueOfClass(4), 3);
    EXPECT_EQ(PostLoadQueue::QueueOfClass(5), 0);
    EXPECT_EQ(PostLoadQueue::QueueOfClass(114), 6);
    EXPECT_EQ(PostLoadQueue::QueueOfClass(130), 1);
    PostLoadQueue queue;
    queue.Add(*go);
    queue.Add(*manager);
    queue.Add(*gone);
    DeleteObject(gone);
    queue.RunInExecutionOrder(8);
    EXPECT_EQ(s_PostLoads, (std::vector<std::string>{"TimeManager:8"}));
    LogCapture log;
    // Queue 7 lies just past 6, the highest number seen above. It is refused with a log line.
    queue.RunQueueSortedByInstanceID(7, 0);
    EXPECT_TRUE(log.Contains("out of range"));
}
