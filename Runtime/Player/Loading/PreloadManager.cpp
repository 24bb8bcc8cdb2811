/*
 * Runs loading operations one at a time, split between a loading thread that reads in Perform and
 * the main thread that finishes the work in IntegrateMainThread. The thread parks an operation in
 * m_Awaiting and sleeps on a semaphore until UpdatePreloadingSingleStep has integrated it; it then
 * lands in m_Finished, from where the main thread invokes its coroutine and releases it.
 * m_QueueMutex guards the lists and m_Current, while m_IntegrationMutex is held by the thread as
 * it works. The main thread must keep stepping the manager, because those steps start the thread,
 * integrate objects and free a parked operation.
 */
#include "Runtime/Player/Loading/PreloadManager.h"

#include <algorithm>
#include <memory>
#include <pthread.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Loading/LoadProgress.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Player/Loading/UnloadUnusedAssets.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"

namespace
{
const int kLightmapSettingsClassID = 157;
const size_t kPreloadThreadStackSize = 512 * 1024;

std::unique_ptr<PreloadManager> s_PreloadManager;

// The loading thread's stay in the managed runtime: scripts read on it
// build their managed side there.
struct LoadingThreadScope
{
    LoadingThreadScope()
    {
        if (void (*attach)() = GetPlayerRuntimeServices().attachLoadingThread)
            attach();
    }
    ~LoadingThreadScope()
    {
        if (void (*detach)() = GetPlayerRuntimeServices().detachLoadingThread)
            detach();
    }
};
} // namespace

PreloadProceduralHooks& GetPreloadProceduralHooks()
{
    // Value-initialised, so all slots are null until the service fills them; callers test each
    // slot before using it.
    static PreloadProceduralHooks hooks = {};
    return hooks;
}

float PreloadIntegrationBudget(int threadPriority)
{
    // Priority 3 has no case of its own and gets the default, the same 0.004 as priority 1.
    switch (threadPriority)
    {
    case 0:
        return 0.002f;
    case 1:
        return 0.004f;
    case 2:
        return 0.010f;
    case 4:
        return 0.050f;
    default:
        return 0.004f;
    }
}

// ------------------------------------------------------------ level operation

PreloadLevelOperation::PreloadLevelOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                             int levelIndex, LoadLevelMode mode, bool mustCompleteNextFrame)
    : m_PreloadList(kMemDynamicArray), m_LevelIndex(levelIndex), m_LevelPath(levelPath),
      m_SharedAssetsPath(sharedAssetsPath), m_Mode(mode), m_MustCompleteNextFrame(mustCompleteNextFrame),
      m_PostLoadQueue(kMemDynamicArray)
{
}

void PreloadLevelOperation::SetProgress(float progress)
{
    m_Progress.store(progress, std::memory_order_release);
}

void PreloadLevelOperation::SetDone()
{
    // Release ordering makes the progress and results written earlier visible to a thread that
    // reads m_Done with acquire ordering.
    std::atomic_thread_fence(std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
}

void PreloadLevelOperation::Perform()
{
    PersistentManager* pm = GetPersistentManagerInstance();
    // With nothing to read from, the operation reports completion at once, so a caller polling it
    // does not wait forever.
    if (!pm)
    {
        SetProgress(1.0f);
        SetDone();
        return;
    }
    const PreloadProceduralHooks& procedural = GetPreloadProceduralHooks();
    // Must precede the first read, so that the materials read below count towards this load.
    if (procedural.loadStarted)
        procedural.loadStarted();

    // The shared-assets file lists at its path id 1 what to read ahead.
    if (!m_SharedAssetsPath.empty() && pm->GetSerializedFile(m_SharedAssetsPath) &&
        pm->ClassIDForPath(m_SharedAssetsPath, 1) == PreloadData::GetClassIDStatic())
    {
        const int32_t id = pm->InstanceIDForPath(m_SharedAssetsPath, 1);
        // The list may be in memory already; it is read only when the lookup finds nothing.
        Object* object = FindObjectLocked(id);
        if (!object)
            object = pm->ReadObjectThreaded(id);
        if (PreloadData* preload = CastToClass<PreloadData>(object))
            for (const PPtr<Object>& asset : preload->m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
    }

    // The level file's objects, in file order: the global managers were read
    // at start-up; an additive load keeps the current level's managers,
    // apart from the lightmap settings, which merge.
    std::vector<int32_t> keptPathIDs;
    if (!m_LevelPath.empty())
    {
        // The SerializedFile pointer is used only while the lock is held; just the path ids are
        // carried out of it.
        pm->Lock();
        if (SerializedFile* file = pm->GetSerializedFile(m_LevelPath))
        {
            std::vector<int32_t> all;
            file->GetAllFileIDs(all);
            for (int32_t pathID : all)
            {
                int classID = file->GetClassID(pathID);
                if (IsDerivedFrom(classID, GlobalGameManager::GetClassIDStatic()))
                    continue;
                if (m_Mode == kLoadLevelAdditive && IsDerivedFrom(classID, LevelGameManager::GetClassIDStatic()) &&
                    classID != kLightmapSettingsClassID)
                    continue;
                keptPathIDs.push_back(pathID);
            }
        }
        pm->Unlock();
    }

    const int total = int(m_PreloadList.size() + keptPathIDs.size());
    std::atomic<int> loaded{0};
    if (!m_PreloadList.empty())
        pm->LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()), &loaded);
    // With 40 preload ids and 60 level objects, 40 loaded gives 0.9 x 0.4 = 0.36. The last tenth
    // is left for the main thread, and the test on total avoids dividing by zero.
    if (total > 0)
        SetProgress(0.9f * std::min(1.0f, float(loaded.load()) / float(total)));
    // The procedural materials read by this operation are generated before
    // it counts as loaded; the progress record goes on from what was read.
    auto finishProcedural = [&]
    {
        if (!procedural.finishLoad)
            return;
        LoadProgress progress;
        progress.progress = &m_Progress;
        progress.weight = 0.9f;
        progress.total = float(total);
        // Read when the lambda is called, not when it is defined. The shared-assets read adds to
        // the same counter without being part of total, hence the clamp.
        progress.done = std::min(float(loaded.load()), float(total));
        procedural.finishLoad(&progress);
    };

    if (!m_LevelPath.empty())
    {
        if (!m_SharedAssetsPath.empty())
            pm->LoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, nullptr, -1, false, &loaded);
        // The shared assets go through integration before the level file is read, because
        // MoveThreadedObjectsToQueue below takes waiting objects into the level's own queue. The
        // main thread has to keep stepping meanwhile.
        pm->WaitForThreadedIntegration();
        if (!keptPathIDs.empty())
        {
            pm->Lock();
            bool missing = pm->LoadFileCompletelyThreaded(m_LevelPath, &keptPathIDs, nullptr, int(keptPathIDs.size()),
                                                          true, &loaded);
            pm->Unlock();
            // A failed read is reported but does not stop the load; the level continues with the
            // objects that were read.
            if (missing)
                ErrorString("The level '" + m_LevelPath + "' could not be read");
        }
        pm->MoveThreadedObjectsToQueue(m_PostLoadQueue);
        finishProcedural();
        // Done is not set in this branch: the level is complete only after IntegrateMainThread has
        // made its objects live.
        SetProgress(0.9f);
    }
    else
    {
        pm->WaitForThreadedIntegration();
        finishProcedural();
        // Without a level file this was only a read-ahead, so the operation is already done on the
        // loading thread.
        SetProgress(1.0f);
        SetDone();
    }
}

void PreloadLevelOperation::IntegrateMainThread()
{
    if (!m_LevelPath.empty())
    {
        switch (m_Mode)
        {
        case kLoadLevelReplace:
            LoadLevel(m_LevelIndex, m_LevelPath, m_PostLoadQueue);
            break;
        case kLoadLevelAdditive:
            AddLevel(m_LevelPath, m_PostLoadQueue);
            break;
        case kLoadLevelFirst:
            FinishFirstLevelLoad(m_PostLoadQueue);
            break;
        default:
            break;
        }
    }
    else if (PersistentManager* pm = GetPersistentManagerInstance())
        pm->IntegrateAllThreadedObjects();

    // Emptied now because the operation object can outlive the load in the hands of whoever holds
    // a reference to it.
    m_PreloadList.clear();
    m_PostLoadQueue.ClearAll();
    SetProgress(1.0f);
    SetDone();
}

// On the loading thread: what the collection can learn ahead of it, off the
// main thread's frame.
void UnloadUnusedAssetsOperation::Perform()
{
    PrepareUnloadUnusedAssets(kUnloadFollowManagedReferences);
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedAssets(kUnloadFollowManagedReferences);
    m_Progress.store(1.0f, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
}

// ------------------------------------------------------------ manager

PreloadManager::PreloadManager()
{
    m_Thread.SetName("KorvaPreload");
}

PreloadManager::~PreloadManager()
{
    // The thread runs on this object, so it must have ended before the members go away.
    StopThread();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    // This is the queue's own reference, given back in IntegrateFinishedOperations, or in
    // StopThread if the operation never ran. Queuing does not start the thread; the next step
    // does.
    operation->Retain();
    m_Queue.push_back(operation);
}

// The caller must hold m_QueueMutex. The strict comparison keeps equal priorities in the order
// added: of 0, 5, 5 the first 5 is taken. The reference held by the queue passes on with the
// returned pointer.
PreloadManagerOperation* PreloadManager::SelectNextOperation()
{
    if (m_Queue.empty())
        return nullptr;
    size_t best = 0;
    for (size_t i = 1; i < m_Queue.size(); ++i)
        if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
            best = i;
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(best));
    return operation;
}

int PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return 0;
}

void PreloadManager::Run()
{
    pthread_setname_np(pthread_self(), m_Thread.GetName()); // shown by debuggers and the process listing
    LoadingThreadScope scripting;
    while (!m_StopRequested.load())
    {
        m_QueueMutex.Lock();
        PreloadManagerOperation* operation = SelectNextOperation();
        if (!operation)
        {
            m_QueueMutex.Unlock();
            Thread::Sleep(0.1);
            continue;
        }
        // Set under the same lock that took the operation off the queue, so IsLoading cannot find
        // both empty in between.
        m_Current = operation;
        m_QueueMutex.Unlock();

        m_IntegrationMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            // Published before the wait. If the main thread signals before Wait is reached, the
            // semaphore keeps the count and the wake-up is not lost. The integration mutex is
            // released meanwhile, so LockPreloading can succeed while an operation is parked;
            // m_Current still marks it as loading.
            m_Awaiting.store(operation, std::memory_order_seq_cst);
            m_IntegrationMutex.Unlock();
            m_Semaphore.Wait();
            m_IntegrationMutex.Lock();
        }
        // Both changes happen under one lock, so an operation that no longer counts as current is
        // already in m_Finished.
        m_QueueMutex.Lock();
        m_Finished.push_back(operation);
        m_Current = nullptr;
        m_QueueMutex.Unlock();
        m_IntegrationMutex.Unlock();
    }
}

void PreloadManager::UpdatePreloading()
{
    // A single operation that must complete, running or queued, makes the main thread wait for the
    // entire queue, including operations that did not ask for it.
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_Current && m_Current->MustCompleteNextFrame())
            mustComplete = true;
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllAsyncOperationsToComplete();
    else
        UpdatePreloadingSingleStep(false);
}

void PreloadManager::UpdatePreloadingSingleStep(bool stopping)
{
    // The thread starts only when there is work for it, and not during a stop.
    if (!m_Thread.IsRunning() && !stopping)
    {
        bool queued;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            queued = !m_Queue.empty();
        }
        if (queued)
        {
            // StopThread leaves this flag set; without the reset Run would leave its loop
            // immediately.
            m_StopRequested = false;
            m_Thread.Join(false); // an earlier run that ended leaves its platform thread to join
            m_Thread.Start(&PreloadManager::ThreadEntry, this, kPreloadThreadStackSize);
        }
    }

    if (void (*proceduralUpdate)(bool) = GetPreloadProceduralHooks().update)
        proceduralUpdate(stopping);

    if (PersistentManager* pm = GetPersistentManagerInstance())
        pm->IntegrateThreadedObjects(PreloadIntegrationBudget(GetThreadPriority()));

    PreloadManagerOperation* awaiting = m_Awaiting.load(std::memory_order_seq_cst);
    // An operation that may not activate its scene stays parked from step to step and holds back
    // the ones queued behind it. Stopping overrides this, as the thread could not end otherwise.
    if (awaiting && (awaiting->GetAllowSceneActivation() || stopping))
    {
        // Cleared before integrating, so that a nested step reached from IntegrateMainThread does
        // not integrate the same operation again.
        m_Awaiting.store(nullptr, std::memory_order_seq_cst);
        awaiting->IntegrateMainThread();
        m_Semaphore.Signal();
    }
    IntegrateFinishedOperations();
}

void PreloadManager::IntegrateFinishedOperations()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Taken out under the lock but invoked without it, so a resumed coroutine can queue
        // another operation without blocking on m_QueueMutex.
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCoroutine();
        // Comes after the coroutine because it may drop the last reference.
        operation->Release();
    }
}

bool PreloadManager::IsLoading()
{
    // Never blocks on this mutex: failing to get it means that work is in progress or that
    // preloading is locked, and both count as loading.
    if (!m_IntegrationMutex.TryLock())
        return true;
    bool loading;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        loading = m_Current != nullptr || !m_Queue.empty();
    }
    m_IntegrationMutex.Unlock();
    return loading;
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    PersistentManager* pm = GetPersistentManagerInstance();
    while (IsLoading())
    {
        UpdatePreloadingSingleStep(false);
        // Sleeps only when no objects wait for integration, so a backlog is worked off without
        // pauses.
        if (!pm || !pm->HasThreadedObjects())
            Thread::Sleep(0.02);
    }
    // What the last step's thread finished after that step looked.
    IntegrateFinishedOperations();
}

void PreloadManager::LockPreloading()
{
    // Blocking on the mutex here could deadlock: the thread holds it during Perform, where it may
    // be waiting for this thread to integrate objects. Each success needs one UnlockPreloading.
    while (!m_IntegrationMutex.TryLock())
    {
        UpdatePreloadingSingleStep(false);
        Thread::Sleep(0.004);
    }
}

void PreloadManager::UnlockPreloading()
{
    m_IntegrationMutex.Unlock();
}

void PreloadManager::StopThread()
{
    // Run checks this only between operations, so the current one is carried through, and the loop
    // below keeps serving it until the thread ends.
    m_StopRequested = true;
    while (m_Thread.IsRunning())
    {
        UpdatePreloadingSingleStep(true);
        Thread::Sleep(0.01);
    }
    m_Thread.Join(false);
    IntegrateFinishedOperations();

    Mutex::AutoLock lock(m_QueueMutex);
    for (PreloadManagerOperation* operation : m_Queue)
    {
        // These operations never ran, so their coroutines are cleaned up rather than invoked.
        operation->CleanCoroutine();
        operation->Release();
    }
    m_Queue.clear();
    m_Finished.clear();
    m_Current = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (!s_PreloadManager)
        s_PreloadManager.reset(new PreloadManager());
    return *s_PreloadManager;
}

void StopPreloadManager()
{
    // The manager itself remains; an operation queued later starts the thread again at the next
    // step.
    if (s_PreloadManager)
        s_PreloadManager->StopThread();
}

void DestroyPreloadManager()
{
    // The destructor stops the thread first. A later GetPreloadManager call creates a new manager.
    s_PreloadManager.reset();
}

AsyncOperation* CreateLoadLevelOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                         int levelIndex, LoadLevelMode mode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation =
        new PreloadLevelOperation(levelPath, sharedAssetsPath, levelIndex, mode, mustCompleteNextFrame);
    // The queue takes its own reference to the object that is also returned, and reading starts
    // with a later manager step.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

AsyncOperation* CreateUnloadUnusedAssetsOperation()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

AsyncOperation* CreateFinishedOperation()
{
    // Never enters the queue, so the manager neither performs it nor invokes its coroutine.
    return new FinishedOperation();
}
