// The preload manager: queued operations run on the "KorvaPreload" thread by
// priority, level loads read there and go live on the main thread, the
// per-frame integration budget, and stopping with work left.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Loading/LoadProgress.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "SerializeTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
std::string Preloadg_Levels[3] = {"mainData", "level1", "level2"};
const LevelListAccess PreloadkLevels = {
    [](const char* name)
    {
        for (int i = 0; i < 3; ++i)
            if (ToLowerPath(Preloadg_Levels[i]) == ToLowerPath(name))
                return i;
        return -1;
    },
    [](int index) { return index >= 0 && index < 3 ? Preloadg_Levels[index] : std::string(); },
    [](int index) { return Preloadg_Levels[index]; },
    []() { return 3; },
};

void PreloadWriteLevel(const std::string& file, const char* name)
{
    Korva::GameObject* go = static_cast<Korva::GameObject*>(ProduceObjectForFile(1, file, 1));
    go->SetName(name);
    Korva::Component* transform = static_cast<Korva::Component*>(ProduceObjectForFile(4, file, 2));
    go->AppendComponentEntry(*transform);
    ASSERT_TRUE(WriteObjectsToSerializedFile(file, file, {go, transform}));
    DeleteObject(go);
    DeleteObject(transform);
}

// "sharedassets1.assets" whose preload data names one asset of
// "other.assets"; aheadID is that asset's instance id (0 when a file could
// not be written).
void PreloadWriteSharedAssetsWithAhead(int32_t& aheadID)
{
    aheadID = 0;
    Object* ahead = ProduceObjectForFile(TestAsset::GetClassIDStatic(), "other.assets", 1);
    PreloadData* preload =
        static_cast<PreloadData*>(ProduceObjectForFile(PreloadData::GetClassIDStatic(), "sharedassets1.assets", 1));
    preload->m_Assets.push_back(PPtr<Object>(ahead));
    const bool written = WriteObjectsToSerializedFile("other.assets", "other.assets", {ahead}) &&
                         WriteObjectsToSerializedFile("sharedassets1.assets", "sharedassets1.assets", {preload});
    if (written)
        aheadID = ahead->GetInstanceID();
    DeleteObject(ahead);
    DeleteObject(preload);
}

Korva::GameObject* PreloadFindGameObject(const char* name)
{
    dynamic_array<Object*> all;
    FindObjectsOfClass(1, &all, false);
    for (Object* o : all)
        if (std::string(o->GetName()) == name)
            return static_cast<Korva::GameObject*>(o);
    return nullptr;
}

size_t CountLiveAssets()
{
    dynamic_array<Object*> all;
    FindObjectsOfClass(TestAsset::GetClassIDStatic(), &all, false);
    return all.size();
}

// Runs frames of preloading until `done` holds; a bound on the frames keeps
// a broken manager from hanging the test.
template <class Condition> bool StepUntil(Condition done)
{
    for (int frame = 0; frame < 2000; ++frame)
    {
        if (done())
            return true;
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

std::vector<std::string> g_Performed;
std::mutex g_PerformedMutex;

// An operation that records that it ran; with a main-thread part it waits
// for it as a level load does.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(const char* name, int priority, bool mainThreadPart = false)
        : m_Name(name), m_MainThreadPart(mainThreadPart)
    {
        m_Priority = priority;
    }
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    bool GetAllowSceneActivation() override { return m_Allow; }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }
    void Perform() override
    {
        std::lock_guard<std::mutex> lock(g_PerformedMutex);
        g_Performed.push_back(m_Name);
        if (!m_MainThreadPart)
            m_Done = true;
    }
    void IntegrateMainThread() override
    {
        g_Performed.push_back(m_Name + ":main");
        m_Done = true;
    }
    bool HasIntegrateMainThread() override { return m_MainThreadPart; }
    bool MustCompleteNextFrame() override { return false; }

private:
    std::string m_Name;
    bool m_MainThreadPart;
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Allow{true};
};

// What completion callbacks and clean-ups ran, by user data.
std::vector<std::string> g_Callbacks;
void RecordCallback(Object*, void* userData)
{
    g_Callbacks.push_back(std::string("callback ") + static_cast<const char*>(userData));
}
void RecordCleanup(void* userData)
{
    g_Callbacks.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

double g_FakeSeconds = 0;
// Every reading of the clock moves it 3 ms on.
double FakeClock()
{
    g_FakeSeconds += 0.003;
    return g_FakeSeconds;
}
} // namespace

class PreloadManagerTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        SetBaseFolder(m_Folder.Path());
        SetLevelListAccess(&PreloadkLevels);
        ResetLevelState(0);
        g_Performed.clear();
        g_Callbacks.clear();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        GetPersistentManagerInstance()->SetIntegrationClock(nullptr);
        SetLevelListAccess(nullptr);
        ResetLevelState(-1);
        ClearBaseFolder();
        SerializeTest::TearDown();
    }
    TempFolder m_Folder;
};

TEST(PreloadIntegrationBudget, FollowsTheLoadingThreadPriority)
{
    const struct
    {
        int priority;
        float seconds;
    } cases[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.010f}, {3, 0.004f}, {4, 0.050f}, {-1, 0.004f}, {7, 0.004f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.seconds, PreloadIntegrationBudget(c.priority)) << c.priority;
}

TEST_F(PreloadManagerTest, HighestPriorityRunsFirstAndEqualPrioritiesInQueueOrder)
{
    RecordingOperation* low = new RecordingOperation("low", 0);
    RecordingOperation* high = new RecordingOperation("high", 4);
    RecordingOperation* high2 = new RecordingOperation("high2", 4);
    RecordingOperation* middle = new RecordingOperation("middle", 2);
    for (RecordingOperation* op : {low, high, high2, middle})
        GetPreloadManager().AddToQueue(op);
    EXPECT_FALSE(GetPreloadManager().IsThreadRunning()) << "the thread starts with the first step";
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(GetPreloadManager().IsThreadRunning());
    EXPECT_EQ((std::vector<std::string>{"high", "high2", "middle", "low"}), g_Performed);
    for (RecordingOperation* op : {low, high, high2, middle})
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(1, op->GetReferenceCount()) << "the manager gave its reference back";
        op->Release();
    }
}

TEST_F(PreloadManagerTest, PriorityBeforeTheThreadRunsHasNoEffect)
{
    GetPreloadManager().SetThreadPriority(4);
    EXPECT_EQ(2, GetPreloadManager().GetThreadPriority());
    RecordingOperation* op = new RecordingOperation("one", 0);
    GetPreloadManager().AddToQueue(op);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    GetPreloadManager().SetThreadPriority(0);
    EXPECT_EQ(0, GetPreloadManager().GetThreadPriority());
    op->Release();
}

// Integration stops once a frame's budget is spent: with a clock that moves
// 3 ms per reading, 10 ms (priority 2) takes four objects and 2 ms
// (priority 0) one.
TEST_F(PreloadManagerTest, IntegrationOfAFrameKeepsToTheBudgetOfThePriority)
{
    std::vector<Object*> assets;
    for (int i = 1; i <= 12; ++i)
        assets.push_back(ProduceObjectForFile(TestAsset::GetClassIDStatic(), "many.assets", i));
    ASSERT_TRUE(WriteObjectsToSerializedFile("many.assets", "many.assets", assets));
    for (Object* asset : assets)
        DeleteObject(asset);

    PersistentManager& pm = *GetPersistentManagerInstance();
    std::thread loader([&] { pm.LoadFileCompletelyThreaded("many.assets", nullptr, nullptr, -1, false, nullptr); });
    loader.join();
    ASSERT_EQ(0u, CountLiveAssets());
    pm.SetIntegrationAllowed(true);
    pm.SetIntegrationClock(&FakeClock);

    GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(4u, CountLiveAssets());

    // The priority takes effect once the thread runs.
    RecordingOperation* op = new RecordingOperation("start", 0);
    GetPreloadManager().AddToQueue(op);
    GetPreloadManager().UpdatePreloading();
    ASSERT_TRUE(GetPreloadManager().IsThreadRunning());
    EXPECT_EQ(8u, CountLiveAssets());
    GetPreloadManager().SetThreadPriority(0);
    GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(9u, CountLiveAssets());
    GetPreloadManager().SetThreadPriority(4);
    GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(12u, CountLiveAssets()) << "50 ms covers the rest";
    pm.SetIntegrationAllowed(false);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    op->Release();
}

TEST_F(PreloadManagerTest, AsynchronousLevelLoadWaitsForActivationAndThenReplacesTheLevel)
{
    PreloadWriteLevel("level1", "New");
    Korva::GameObject* old = MakeTestGameObject("Old");
    AddTestTransform(*old);
    const int32_t oldID = old->GetInstanceID();

    std::string level, shared;
    int index = -1;
    ASSERT_TRUE(GetLevelPaths("level1", -1, level, shared, index));
    AsyncOperation* op = CreateLoadLevelOperation(level, shared, index, kLoadLevelReplace, false);
    op->SetAllowSceneActivation(false);
    ASSERT_TRUE(StepUntil([&] { return op->GetProgress() >= 0.9f; }));
    for (int i = 0; i < 5; ++i)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FLOAT_EQ(0.9f, op->GetProgress());
    EXPECT_FALSE(op->IsDone());
    EXPECT_TRUE(GetPreloadManager().IsLoading());
    EXPECT_EQ(nullptr, PreloadFindGameObject("New")) << "nothing is live before activation";
    EXPECT_EQ(old, FindObjectLocked(oldID));

    op->SetAllowSceneActivation(true);
    OutputCapture capture; // the unload time line
    ASSERT_TRUE(StepUntil([&] { return op->IsDone(); }));
    EXPECT_FLOAT_EQ(1.0f, op->GetProgress());
    EXPECT_NE(nullptr, PreloadFindGameObject("New"));
    EXPECT_EQ(nullptr, FindObjectLocked(oldID));
    EXPECT_EQ(1, GetLoadedLevel());
    EXPECT_TRUE(StepUntil([&] { return !GetPreloadManager().IsLoading(); }));
    op->Release();
}

// A load that must complete next frame makes that frame block until every
// operation, the earlier asynchronous one too, is finished.
TEST_F(PreloadManagerTest, SynchronousLoadBlocksTheFrameUntilEverythingIsLoaded)
{
    PreloadWriteLevel("level1", "First");
    PreloadWriteLevel("level2", "Added");
    AsyncOperation* async = CreateLoadLevelOperation("level1", "", 1, kLoadLevelReplace, false);
    AsyncOperation* sync = CreateLoadLevelOperation("level2", "", 2, kLoadLevelAdditive, true);
    {
        OutputCapture capture;
        GetPreloadManager().UpdatePreloading();
    }
    EXPECT_TRUE(async->IsDone());
    EXPECT_TRUE(sync->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsLoading());
    EXPECT_NE(nullptr, PreloadFindGameObject("First"));
    EXPECT_NE(nullptr, PreloadFindGameObject("Added"));
    EXPECT_EQ(1, GetLoadedLevel()) << "an additive load keeps the loaded level's index";
    async->Release();
    sync->Release();
}

// Quitting integrates an operation that waits for activation, and runs the
// clean-ups but not the callbacks of operations still queued.
TEST_F(PreloadManagerTest, StoppingIntegratesTheWaitingOperationAndCleansUpTheQueued)
{
    Korva::GameObject* waiter = MakeTestGameObject("Waiter");
    RecordingOperation* waiting = new RecordingOperation("waiting", 4, true);
    waiting->SetAllowSceneActivation(false);
    RecordingOperation* queued = new RecordingOperation("queued", 0);
    static char waitingTag[] = "waiting", queuedTag[] = "queued";
    waiting->SetCoroutineCallback(&RecordCallback, waiter, waitingTag, &RecordCleanup);
    queued->SetCoroutineCallback(&RecordCallback, waiter, queuedTag, &RecordCleanup);
    GetPreloadManager().AddToQueue(waiting);
    GetPreloadManager().AddToQueue(queued);
    ASSERT_TRUE(StepUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(g_PerformedMutex);
            return !g_Performed.empty();
        }));
    for (int i = 0; i < 3; ++i)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(waiting->IsDone()) << "held for activation";

    StopPreloadManager();
    EXPECT_FALSE(GetPreloadManager().IsThreadRunning());
    EXPECT_TRUE(waiting->IsDone());
    EXPECT_FALSE(queued->IsDone());
    EXPECT_EQ((std::vector<std::string>{"waiting", "waiting:main"}), g_Performed);
    EXPECT_EQ((std::vector<std::string>{"callback waiting", "cleanup waiting", "cleanup queued"}), g_Callbacks);
    EXPECT_EQ(1, waiting->GetReferenceCount());
    EXPECT_EQ(1, queued->GetReferenceCount());
    EXPECT_FALSE(GetPreloadManager().IsLoading());
    waiting->Release();
    queued->Release();
}

// The shared-assets file's preload data (path id 1) names objects of other
// files; they are read ahead of the level.
TEST_F(PreloadManagerTest, ThePreloadDataOfTheSharedAssetsIsReadAheadOfTheLevel)
{
    PreloadWriteLevel("level1", "New");
    int32_t aheadID = 0;
    PreloadWriteSharedAssetsWithAhead(aheadID);
    ASSERT_NE(0, aheadID);

    AsyncOperation* op = CreateLoadLevelOperation("level1", "sharedassets1.assets", 1, kLoadLevelReplace, true);
    {
        OutputCapture capture;
        GetPreloadManager().UpdatePreloading();
    }
    EXPECT_TRUE(op->IsDone());
    EXPECT_NE(nullptr, PreloadFindGameObject("New"));
    EXPECT_NE(nullptr, FindObjectLocked(aheadID)) << "read ahead and integrated";
    op->Release();
}

namespace
{
// What the procedural hooks of the loader were called with, in order.
std::vector<std::string> g_PreloadHookCalls;
std::mutex g_PreloadHookMutex;
LoadProgress g_PreloadHookProgress;
int g_PreloadHookSteps[2] = {0, 0};
} // namespace

// A level load starts a procedural load before it reads anything and lets
// the procedural system finish once everything is read, with a progress
// record weighted 0.9 over the preload list and the level's kept objects;
// every loading step, a stopping one too, runs the procedural update.
TEST_F(PreloadManagerTest, ALevelLoadCallsTheProceduralHooksWithItsProgress)
{
    PreloadWriteLevel("level1", "New");
    int32_t aheadID = 0;
    PreloadWriteSharedAssetsWithAhead(aheadID);
    ASSERT_NE(0, aheadID);

    g_PreloadHookCalls.clear();
    g_PreloadHookSteps[0] = g_PreloadHookSteps[1] = 0;
    PreloadProceduralHooks& hooks = GetPreloadProceduralHooks();
    const PreloadProceduralHooks saved = hooks;
    hooks.loadStarted = []
    {
        std::lock_guard<std::mutex> lock(g_PreloadHookMutex);
        g_PreloadHookCalls.push_back("started");
    };
    hooks.finishLoad = [](LoadProgress* progress)
    {
        std::lock_guard<std::mutex> lock(g_PreloadHookMutex);
        g_PreloadHookCalls.push_back(progress ? "finish" : "finish without progress");
        if (!progress)
            return;
        g_PreloadHookProgress = *progress;
        progress->ItemsCompleted(0); // writes weight x done / total
    };
    hooks.update = [](bool stopping) { ++g_PreloadHookSteps[stopping ? 1 : 0]; };

    AsyncOperation* op = CreateLoadLevelOperation("level1", "sharedassets1.assets", 1, kLoadLevelReplace, false);
    op->SetAllowSceneActivation(false);
    ASSERT_TRUE(StepUntil([&] { return op->GetProgress() >= 0.9f; }));
    {
        std::lock_guard<std::mutex> lock(g_PreloadHookMutex);
        EXPECT_EQ((std::vector<std::string>{"started", "finish"}), g_PreloadHookCalls);
        EXPECT_FLOAT_EQ(0.9f, g_PreloadHookProgress.weight);
        // One asset read ahead, the level's game object and transform.
        EXPECT_FLOAT_EQ(3.0f, g_PreloadHookProgress.total);
        EXPECT_FLOAT_EQ(3.0f, g_PreloadHookProgress.done);
    }
    EXPECT_GT(g_PreloadHookSteps[0], 0);
    EXPECT_EQ(0, g_PreloadHookSteps[1]);
    {
        OutputCapture capture;
        StopPreloadManager();
    }
    EXPECT_GT(g_PreloadHookSteps[1], 0) << "the stopping steps tell the procedural update";
    EXPECT_TRUE(op->IsDone());
    op->Release();
    hooks = saved;
}

// Advancing a progress record counts within its total and writes the
// weighted share; with nothing to count the operation is complete.
TEST(LoadProgress, AdvancesWithinItsTotal)
{
    std::atomic<float> value{-1.0f};
    LoadProgress progress;
    progress.progress = &value;
    progress.weight = 0.9f;
    progress.total = 4.0f;
    progress.done = 1.0f;
    progress.ItemsCompleted(2.0f);
    EXPECT_FLOAT_EQ(0.675f, value.load()); // 0.9 x 3 / 4
    progress.AddTotal(2.0f);
    progress.ItemsCompleted(1.0f);
    EXPECT_FLOAT_EQ(0.6f, value.load()); // 0.9 x 4 / 6
    progress.ItemsCompleted(10.0f);
    EXPECT_FLOAT_EQ(6.0f, progress.done);
    EXPECT_FLOAT_EQ(0.9f, value.load());

    LoadProgress empty;
    empty.progress = &value;
    empty.weight = 0.9f;
    empty.ItemsCompleted(1.0f);
    EXPECT_FLOAT_EQ(0.0f, empty.done);
    EXPECT_FLOAT_EQ(1.0f, value.load());
}
