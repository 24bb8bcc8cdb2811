#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/BaseClasses/AsyncOperation.h"

// An operation the preload manager runs: Perform on the loading thread,
// then (when it has one) its main-thread part once the thread hands it over.
class PreloadManagerOperation : public AsyncOperation
{
public:
    int GetPriority() override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }

    virtual void Perform() = 0;
    virtual void IntegrateMainThread() = 0;
    virtual bool HasIntegrateMainThread() = 0;
    virtual bool MustCompleteNextFrame() = 0;

protected:
    int m_Priority = 0;
};

// How a level load joins the world.
enum LoadLevelMode
{
    kLoadLevelReplace = 0,
    kLoadLevelAdditive = 1,
    kLoadLevelFirst = 2,
    kLoadAssetBundlePreload = 3
};

// Reads a level (and its shared assets) on the loading thread into a queue
// of its own; the main thread then replaces, adds or finishes the first
// level with it. Without a level path only the preload list is read.
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    PreloadLevelOperation(const std::string& levelPath, const std::string& sharedAssetsPath, int levelIndex,
                          LoadLevelMode mode, bool mustCompleteNextFrame);

    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    bool GetAllowSceneActivation() override { return m_AllowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowActivation = allow; }

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    dynamic_array<int32_t>& GetPreloadList() { return m_PreloadList; }
    LoadLevelMode GetMode() const { return m_Mode; }

private:
    void SetProgress(float progress);
    void SetDone();

    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<bool> m_AllowActivation{true};
    dynamic_array<int32_t> m_PreloadList;
    int32_t m_LevelIndex;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    LoadLevelMode m_Mode;
    bool m_MustCompleteNextFrame;
    PostLoadQueue m_PostLoadQueue;
};

// Runs the unused-asset collection, following managed references, on the
// main thread when the loading thread hands it over.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
    bool MustCompleteNextFrame() override { return false; }

private:
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

// An operation already done; nothing queues it.
class FinishedOperation : public AsyncOperation
{
public:
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

// Owns the "KorvaPreload" thread, which performs queued operations one at a
// time, highest priority first (the earliest queued among equals), while
// the main thread integrates what it read within a per-frame budget.
//
// Locks: the integration lock is held by the thread for a whole Perform and
// by LockPreloading; the queue lock guards the queue, the finished list and
// the current and awaiting slots. Order: integration lock, then queue lock.
class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();

    // Retains the operation and appends it to the queue.
    void AddToQueue(PreloadManagerOperation* operation);
    // Once a frame: a queued or current operation that must complete next
    // frame blocks until everything is loaded; otherwise one step.
    void UpdatePreloading();
    void UpdatePreloadingSingleStep(bool stopping);
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoading();
    void LockPreloading();
    void UnlockPreloading();
    // The application's background loading priority; takes effect only
    // while the thread runs.
    void SetThreadPriority(int priority) { m_Thread.SetPriority(priority); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    void StopThread();

private:
    static int ThreadEntry(void* self);
    void Run();
    // Under the queue lock: removes and returns the next operation.
    PreloadManagerOperation* SelectNextOperation();
    void IntegrateFinishedOperations();

    Thread m_Thread;
    Semaphore m_Semaphore;
    Mutex m_QueueMutex;
    Mutex m_IntegrationMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Current = nullptr;
    std::atomic<PreloadManagerOperation*> m_Awaiting{nullptr};
    std::atomic<bool> m_StopRequested{false};
};

// The seconds of threaded-object integration a frame gets at a loading
// thread priority: 0 → 2 ms, 1 → 4 ms, 2 → 10 ms, 4 → 50 ms, else 4 ms.
float PreloadIntegrationBudget(int threadPriority);

PreloadManager& GetPreloadManager();
void StopPreloadManager();
void DestroyPreloadManager();

// The caller owns one reference to what these return.
AsyncOperation* CreateLoadLevelOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                         int levelIndex, LoadLevelMode mode, bool mustCompleteNextFrame);
AsyncOperation* CreateUnloadUnusedAssetsOperation();
AsyncOperation* CreateFinishedOperation();
