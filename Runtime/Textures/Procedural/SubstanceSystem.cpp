/*
 * Runs a worker thread that links queued materials and computes their textures, then hands
 * finished images back for upload. A material without a handle waits in m_IntegrationQueue until
 * IntegrateQueuedMaterials packs it. Its job then passes from m_ProcessingQueue through
 * m_CurrentJob to m_Completed, where Update uploads and frees the images. The containers have
 * their own mutexes, and the fixed nesting order between them must be kept. The worker sleeps
 * until Wake and does a limited number of steps per signal, so Update has to be called regularly
 * for long queues to drain.
 */
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

namespace
{
SubstanceSystem* s_SubstanceSystem = nullptr;
// Limits both the steps the worker takes per wake-up and the finished jobs Update uploads per
// call.
const int kSubstanceJobsPerStep = 40;
const double kSubstancePollSeconds = 0.001;

// The byte count of each budget level (any other level gives 1).
uint32_t SubstanceBudgetBytes(int level)
{
    switch (level)
    {
    case 0: return 134217728u;
    case 1: return 268435456u;
    case 2: return 536870912u;
    case 3: return 0u;
    default: return 1u;
    }
}
} // namespace

// The function-local static is constructed on first use, and the language makes that construction
// thread-safe. IntegrateQueuedMaterials holds this mutex while packing rewrites the inputs.
Mutex& GetSubstanceInputMutex()
{
    static Mutex mutex;
    return mutex;
}

SubstanceSystem* GetSubstanceSystem()
{
    return s_SubstanceSystem;
}

// Repeated calls keep the existing system. The constructor starts the worker before the global is
// assigned, which works because the thread gets its object as an argument and sleeps until the
// first Wake.
void CreateSubstanceSystem()
{
    if (!s_SubstanceSystem)
        s_SubstanceSystem = new SubstanceSystem;
}

// The global is cleared after the delete, so kit callbacks that look the system up still find it
// while the destructor waits for the worker.
void DestroySubstanceSystem()
{
    delete s_SubstanceSystem;
    s_SubstanceSystem = nullptr;
}

SubstanceSystem::SubstanceSystem()
{
    if (procKitContextCreate(&m_Context, this, kProcEngineApiVersion, 0) != kProcKitOK)
        ErrorString("Failed to initialize substance context");
    else
    {
        // The callbacks are in place before the worker starts, so its first computation already
        // uses them.
        procKitContextSetCallback(m_Context, kProcCallbackMalloc, reinterpret_cast<void*>(&OnMalloc));
        procKitContextSetCallback(m_Context, kProcCallbackFree, reinterpret_cast<void*>(&OnFree));
        procKitContextSetCallback(m_Context, kProcCallbackInputImageLock, reinterpret_cast<void*>(&OnInputImageLock));
        procKitContextSetCallback(m_Context, kProcCallbackInputImageUnlock,
                                  reinterpret_cast<void*>(&OnInputImageUnlock));
        procKitContextSetCallback(m_Context, kProcCallbackBudgetRaise, reinterpret_cast<void*>(&OnBudgetRaise));
        procKitContextSetCallback(m_Context, kProcCallbackOutputCompleted,
                                  reinterpret_cast<void*>(&OnOutputCompleted));
    }
    m_Thread.SetName("KorvaSubstanceThread");
    m_Thread.Start(&ThreadMain, this);
    SetProcessorUsage(1);
}

// Stops the worker before touching the lists, which is why they can be emptied without their
// mutexes.
SubstanceSystem::~SubstanceSystem()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_Quit = true;
        // The worker's wait tests this flag and not m_Quit, so setting m_Quit alone would leave it
        // asleep and Join would not return.
        m_WakeSignaled = true;
    }
    m_WakeCondition.notify_all();
    m_Thread.Join(true);
    for (std::list<SubstanceJob*>* list : {&m_PendingInputs, &m_ProcessingQueue, &m_Completed})
    {
        for (SubstanceJob* job : *list)
        {
            // Image buffers are given back separately, before the job that refers to them is
            // deleted.
            for (auto& entry : job->outputs)
                OnFree(entry.second.buffer);
            delete job;
        }
        list->clear();
    }
    if (m_Context)
        procKitContextRelease(m_Context);
}

// Quitting is checked once per wake-up, so a run of steps already under way finishes before the
// thread ends.
int SubstanceSystem::ThreadMain(void* userData)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(userData);
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(system->m_WakeMutex);
            // The predicate covers both a spurious wake-up and a signal sent before the wait
            // began.
            system->m_WakeCondition.wait(lock, [system] { return system->m_WakeSignaled; });
            // Every signal that arrived meanwhile counts as one.
            system->m_WakeSignaled = false;
            if (system->m_Quit)
                return 0;
        }
        // Runs without the wake mutex, so other threads can signal meanwhile. Steps with nothing
        // queued return quickly. With 50 jobs waiting, 40 are handled now and the rest need
        // another signal, which Update sends while work remains.
        for (int i = 0; i < kSubstanceJobsPerStep; ++i)
            system->ProcessNextJob();
    }
}

// The flag is set under the mutex so that a signal cannot slip in between the worker's test of it
// and its going to sleep.
void SubstanceSystem::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_WakeSignaled = true;
    }
    m_WakeCondition.notify_one();
}

bool SubstanceSystem::ListHas(std::list<SubstanceJob*>& list, ProceduralMaterial* material)
{
    return ListFind(list, material) != nullptr;
}

// The caller has to hold the list's mutex, and keep it for as long as it uses the returned job,
// since another thread may otherwise move or delete it. Null means the material has no job in the
// list.
SubstanceJob* SubstanceSystem::ListFind(std::list<SubstanceJob*>& list, ProceduralMaterial* material)
{
    for (SubstanceJob* job : list)
        if (job->material == material)
            return job;
    return nullptr;
}

// The checks follow the direction in which work moves, and a job enters its next container before
// it leaves the last or under both locks. One that advances between two checks is therefore met by
// the later one.
bool SubstanceSystem::IsIdle()
{
    // Each container under its own mutex, none nested: the fixed nestings
    // elsewhere (pending inputs before the queues) stay the only ones.
    {
        Mutex::AutoLock lock(m_IntegrationQueueMutex);
        if (!m_IntegrationQueue.empty())
            return false;
    }
    {
        Mutex::AutoLock lock(m_PendingInputMutex);
        if (!m_PendingInputs.empty())
            return false;
    }
    {
        Mutex::AutoLock lock(m_ProcessingMutex);
        if (!m_ProcessingQueue.empty())
            return false;
    }
    {
        Mutex::AutoLock lock(m_CurrentJobMutex);
        if (m_CurrentJob)
            return false;
    }
    Mutex::AutoLock lock(m_CompletedMutex);
    return m_Completed.empty();
}

// Looks only for materials of the present load epoch, so work left from other epochs does not hold
// up a load. Values waiting in m_PendingInputs count as work here.
bool SubstanceSystem::IsLoadEpochDone()
{
    const uint32_t epoch = GetLoadEpoch();
    auto listHasEpoch = [epoch](std::list<SubstanceJob*>& list)
    {
        for (SubstanceJob* job : list)
            if (job->material->GetLoadEpoch() == epoch)
                return true;
        return false;
    };
    {
        Mutex::AutoLock lock(m_IntegrationQueueMutex);
        for (ProceduralMaterial* material : m_IntegrationQueue)
            if (material->GetLoadEpoch() == epoch)
                return false;
    }
    {
        Mutex::AutoLock lock(m_PendingInputMutex);
        if (listHasEpoch(m_PendingInputs))
            return false;
    }
    {
        Mutex::AutoLock lock(m_ProcessingMutex);
        if (listHasEpoch(m_ProcessingQueue))
            return false;
    }
    {
        Mutex::AutoLock lock(m_CompletedMutex);
        if (listHasEpoch(m_Completed))
            return false;
    }
    Mutex::AutoLock lock(m_CurrentJobMutex);
    return !(m_CurrentJob && m_CurrentJob->material->GetLoadEpoch() == epoch);
}

// Does not look at pending input values, because a value by itself does not queue a computation. A
// material counts as busy until Update has taken its finished job off m_Completed.
bool SubstanceSystem::IsMaterialBusy(ProceduralMaterial* material)
{
    {
        Mutex::AutoLock lock(m_IntegrationQueueMutex);
        if (std::find(m_IntegrationQueue.begin(), m_IntegrationQueue.end(), material) != m_IntegrationQueue.end())
            return true;
    }
    {
        Mutex::AutoLock lock(m_ProcessingMutex);
        if (ListHas(m_ProcessingQueue, material))
            return true;
    }
    {
        Mutex::AutoLock lock(m_CurrentJobMutex);
        if (m_CurrentJob && m_CurrentJob->material == material)
            return true;
    }
    Mutex::AutoLock lock(m_CompletedMutex);
    return ListHas(m_Completed, material);
}

void SubstanceSystem::WaitForLoadEpoch(LoadProgress* progress)
{
    // While this is set, Update leaves time-driven materials alone, so animation does not add new
    // work to what is being waited for.
    m_Waiting = true;
    size_t previous = 0;
    {
        Mutex::AutoLock lock(m_IntegrationQueueMutex);
        previous = m_IntegrationQueue.size();
    }
    if (progress)
        progress->AddTotal(float(previous));
    while (!IsLoadEpochDone())
    {
        // Finished jobs leave m_Completed through Update. On the main thread this loop has to call
        // it itself or it would wait forever; on another thread it relies on the main thread doing
        // so.
        if (CurrentThreadIsMainThread())
            Update(false);
        if (progress)
        {
            size_t now = 0;
            {
                Mutex::AutoLock lock(m_IntegrationQueueMutex);
                now = m_IntegrationQueue.size();
            }
            // Progress follows the shrinking of the integration queue. A drop from 5 to 3 reports
            // 2 items; a rise to 6 reports nothing but becomes the new starting point.
            if (now < previous)
                progress->ItemsCompleted(float(previous - now));
            previous = now;
        }
        Thread::Sleep(kSubstancePollSeconds);
    }
    m_Waiting = false;
}

// Returns once the material is in none of the places IsMaterialBusy checks. As in
// WaitForLoadEpoch, the main thread has to run Update itself to take finished jobs off the list.
void SubstanceSystem::WaitForMaterial(ProceduralMaterial* material)
{
    m_Waiting = true;
    while (IsMaterialBusy(material))
    {
        if (CurrentThreadIsMainThread())
            Update(false);
        Thread::Sleep(kSubstancePollSeconds);
    }
    m_Waiting = false;
}

// Does nothing for a failed material or one that already has a handle, so a material is not linked
// again while it holds one.
void SubstanceSystem::QueueForIntegration(ProceduralMaterial* material)
{
    if (material->IsFailed() || material->GetSubstanceHandle())
        return;
    {
        Mutex::AutoLock lock(m_PendingInputMutex);
        if (SubstanceJob* pending = ListFind(m_PendingInputs, material))
        {
            // Waiting values go straight into the material so that the coming link sees them, and
            // the job that carried them is no longer needed.
            for (auto& entry : pending->inputs)
                material->SetInputValue(entry.first, entry.second);
            m_PendingInputs.remove(pending);
            delete pending;
        }
    }
    {
        Mutex::AutoLock lock(m_IntegrationQueueMutex);
        // The search keeps a material from being packed twice in one batch.
        if (std::find(m_IntegrationQueue.begin(), m_IntegrationQueue.end(), material) == m_IntegrationQueue.end())
            m_IntegrationQueue.push_back(material);
    }
    Wake();
}

// Can be called at any stage: a material without a handle is sent to be linked first, and
// IntegrateQueuedMaterials calls this again afterwards.
void SubstanceSystem::RequestProcessing(ProceduralMaterial* material)
{
    if (material->IsFailed())
        return;
    if (!material->GetSubstanceHandle())
    {
        // In play mode, loading behavior 0 means that linking is not followed by a computation.
        // The flag records that one was asked for explicitly.
        if (IsPlayMode() && material->GetLoadingBehavior() == 0)
            material->ChangeFlags(ProceduralMaterial::kFlagForceGeneration, true);
        QueueForIntegration(material);
        return;
    }
    {
        Mutex::AutoLock lock(m_ProcessingMutex);
        // One queued job is enough, since QueueInputValue adds later values to it. A job already
        // running is no longer in this queue, so a request made during it queues another run.
        if (ListHas(m_ProcessingQueue, material))
            return;
    }
    {
        Mutex::AutoLock lock(m_PendingInputMutex);
        if (SubstanceJob* pending = ListFind(m_PendingInputs, material))
        {
            // The job holding the waiting values becomes the processing job, so they are applied
            // just before the computation. The processing mutex is taken inside the pending one,
            // so the job cannot be seen in neither list.
            m_PendingInputs.remove(pending);
            Mutex::AutoLock queueLock(m_ProcessingMutex);
            m_ProcessingQueue.push_back(pending);
        }
        else
        {
            SubstanceJob* job = new SubstanceJob;
            job->material = material;
            Mutex::AutoLock queueLock(m_ProcessingMutex);
            m_ProcessingQueue.push_back(job);
        }
    }
    Wake();
}

// Marking the material as last integrated makes ProcessNextJob set its memory budget again before
// computing.
void SubstanceSystem::ForceProcessing(ProceduralMaterial* material)
{
    m_LastIntegrated = material;
    RequestProcessing(material);
}

// Puts the value where the next computation will find it: in the material if it has no handle or
// is being integrated, otherwise in its queued job or its pending one. A second value for the same
// name replaces the first. A pending value needs RequestProcessing before the next Update, which
// empties that list.
void SubstanceSystem::QueueInputValue(ProceduralMaterial* material, const std::string& name,
                                      const SubstanceValue& value)
{
    if (material->IsFailed())
        return;
    if (!material->GetSubstanceHandle())
    {
        material->SetInputValue(name, value);
        return;
    }
    {
        Mutex::AutoLock lock(m_ProcessingMutex);
        if (SubstanceJob* job = ListFind(m_ProcessingQueue, material))
        {
            job->inputs[name] = value;
            return;
        }
    }
    Mutex::AutoLock lock(m_PendingInputMutex);
    if (SubstanceJob* pending = ListFind(m_PendingInputs, material))
    {
        pending->inputs[name] = value;
        return;
    }
    {
        // Taken while the pending mutex is held; code that needs both must lock them in this
        // order.
        Mutex::AutoLock queueLock(m_IntegrationQueueMutex);
        if (std::find(m_IntegrationQueue.begin(), m_IntegrationQueue.end(), material) != m_IntegrationQueue.end())
        {
            material->SetInputValue(name, value);
            return;
        }
    }
    SubstanceJob* pending = new SubstanceJob;
    pending->material = material;
    pending->inputs[name] = value;
    m_PendingInputs.push_back(pending);
}

// Materials without the time-driven flag are ignored, and the search keeps one from being animated
// twice per update.
void SubstanceSystem::AddTimeDrivenMaterial(ProceduralMaterial* material)
{
    if (!(material->GetFlags() & ProceduralMaterial::kFlagTimeDriven))
        return;
    Mutex::AutoLock lock(m_TimeDrivenMutex);
    if (std::find(m_TimeDriven.begin(), m_TimeDriven.end(), material) == m_TimeDriven.end())
        m_TimeDriven.push_back(material);
}

// Does the main thread's share of the work. With stop set, it skips animation, still uploads
// finished jobs up to the limit, and then drops the queued ones.
void SubstanceSystem::Update(bool stop)
{
    // The worker takes a limited number of steps per signal, so it is woken again here for as long
    // as anything is left.
    if (!IsIdle())
        Wake();
    {
        Mutex::AutoLock lock(m_PendingInputMutex);
        for (SubstanceJob* job : m_PendingInputs)
            delete job;
        m_PendingInputs.clear();
    }
    if (!m_Waiting && !stop)
    {
        Mutex::AutoLock lock(m_TimeDrivenMutex);
        const float now = GetTimeManagerPtr() ? float(GetTimeManagerPtr()->GetCurTime()) : 0.0f;
        // Walking a copy keeps the iteration valid if the list changes during an UpdateAnimation
        // call.
        const std::vector<ProceduralMaterial*> listed = m_TimeDriven;
        for (ProceduralMaterial* material : listed)
            material->UpdateAnimation(now);
    }
    for (int i = 0; i < kSubstanceJobsPerStep; ++i)
    {
        SubstanceJob* job = nullptr;
        {
            // The mutex covers just the removal from the list, so the worker can add finished jobs
            // while images are being uploaded.
            Mutex::AutoLock lock(m_CompletedMutex);
            if (m_Completed.empty())
                break;
            job = m_Completed.front();
            m_Completed.pop_front();
        }
        // All images are uploaded before the buffers go, since the upload reads from them.
        for (auto& entry : job->outputs)
            entry.first->UploadOutput(entry.second);
        for (auto& entry : job->outputs)
            OnFree(entry.second.buffer);
        delete job;
    }
    if (stop)
        ClearProcessingQueue();
}

// Drops jobs that have not started. The running one has already left this list and goes on to its
// end.
void SubstanceSystem::ClearProcessingQueue()
{
    Mutex::AutoLock lock(m_ProcessingMutex);
    for (SubstanceJob* job : m_ProcessingQueue)
        delete job;
    m_ProcessingQueue.clear();
}

// Usage 2 and 3 run the worker at normal priority and other values at the lowest. SetMemoryBudget
// reads the stored value again when it fills the budget record.
void SubstanceSystem::SetProcessorUsage(int usage)
{
    m_ProcessorUsage = usage;
    m_Thread.SetPriority(usage == 2 || usage == 3 ? Thread::kNormalPriority : Thread::kLowestPriority);
}

// Saves the usage found on entry, so nested scopes restore correctly when they end in reverse
// order.
ScopedProcessorUsage::ScopedProcessorUsage(int usage)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        m_Saved = system->GetProcessorUsage();
        system->SetProcessorUsage(usage);
    }
}

ScopedProcessorUsage::~ScopedProcessorUsage()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetProcessorUsage(m_Saved);
}

// The lock ends with the return, so the answer is a snapshot: the job may be over by the time the
// caller uses it.
ProceduralMaterial* SubstanceSystem::GetCurrentJobMaterial()
{
    Mutex::AutoLock lock(m_CurrentJobMutex);
    return m_CurrentJob ? m_CurrentJob->material : nullptr;
}

void SubstanceSystem::SetCurrentJobOutputs(const SubstanceOutputs& outputs)
{
    Mutex::AutoLock lock(m_CurrentJobMutex);
    if (m_CurrentJob)
        m_CurrentJob->outputs = outputs;
}

void SubstanceSystem::IntegrateQueuedMaterials()
{
    {
        // This early test spares the step mutex when nothing is queued.
        Mutex::AutoLock lock(m_IntegrationQueueMutex);
        if (m_IntegrationQueue.empty())
            return;
    }
    // Held for the whole batch. RemoveMaterial and RemoveArchive take the same mutex, so they wait
    // until no batch is using a material.
    Mutex::AutoLock stepLock(m_IntegrationStepMutex);
    std::vector<ProceduralMaterial*> batch;
    {
        Mutex::AutoLock lock(m_IntegrationQueueMutex);
        // The materials stay in the queue while the copy is packed, so IsIdle and IsMaterialBusy
        // go on reporting them as work in progress.
        batch = m_IntegrationQueue;
    }
    {
        Mutex::AutoLock inputLock(GetSubstanceInputMutex());
        PackSubstances(batch);
    }
    for (ProceduralMaterial* material : batch)
    {
        // Outside play mode a linked material is always computed. In play mode that takes a
        // nonzero loading behavior or the force flag; otherwise it is linked and left without
        // images until requested.
        if (!material->IsFailed() &&
            ((material->GetFlags() & ProceduralMaterial::kFlagForceGeneration) || !IsPlayMode() ||
             material->GetLoadingBehavior() != 0))
        {
            RequestProcessing(material);
            m_LastIntegrated = material;
        }
        // The material leaves this queue after its job has been queued, so a waiting thread does
        // not find it idle in between.
        Mutex::AutoLock lock(m_IntegrationQueueMutex);
        m_IntegrationQueue.erase(std::remove(m_IntegrationQueue.begin(), m_IntegrationQueue.end(), material),
                                 m_IntegrationQueue.end());
    }
}

// One step of the worker: link what is waiting, then compute at most one job. Linking comes first
// so that a material just packed can be computed in the same step.
void SubstanceSystem::ProcessNextJob()
{
    IntegrateQueuedMaterials();
    SubstanceJob* job = nullptr;
    {
        Mutex::AutoLock lock(m_ProcessingMutex);
        if (m_ProcessingQueue.empty())
            return;
        // Both mutexes are held while the job changes place, so an observer finds it either in the
        // queue or as the current job.
        Mutex::AutoLock current(m_CurrentJobMutex);
        job = m_ProcessingQueue.front();
        m_ProcessingQueue.pop_front();
        m_CurrentJob = job;
    }
    ProceduralMaterial* material = job->material;
    // Values are applied here, right before the computation, so that calls to QueueInputValue do
    // not alter a material while it is being computed.
    for (auto& entry : job->inputs)
        material->SetInputValue(entry.first, entry.second);
    // A freshly linked or forced material gets its resting budget once, and clearing the mark
    // keeps later jobs from repeating that.
    if (material == m_LastIntegrated)
    {
        SetMemoryBudget(material, false, false);
        m_LastIntegrated = nullptr;
    }
    // OnOutputCompleted ignores outputs not listed here, so entries of the previous job must not
    // remain.
    m_RequestedOutputs.clear();
    SubstanceOutputs outputs;
    // True means there are images to upload, and the job passes to Update, which deletes it.
    // Otherwise it ends here.
    const bool upload = material->StartComputation(job->outputs);
    if (upload)
    {
        Mutex::AutoLock lock(m_CompletedMutex);
        m_Completed.push_back(job);
    }
    else
        delete job;
    Mutex::AutoLock current(m_CurrentJobMutex);
    // Cleared after a job with images has entered m_Completed. RemoveMaterial waits for this
    // before it sweeps that list, so it also catches the job that was running.
    m_CurrentJob = nullptr;
}

// The budget belongs to the record, so it applies to all materials linked into the same handle.
// With processing set, the size follows budgetLevel; otherwise it follows cacheSize, whose default
// of 4 gives 1 byte.
void SubstanceSystem::SetMemoryBudget(ProceduralMaterial* material, bool processing, bool raise)
{
    SubstanceHandleRecord* record = material->GetHandleRecord();
    if (!record)
        return;
    SubstanceBudgetRecord budget = {};
    const int cores = int(std::thread::hardware_concurrency());
    // The core count may be reported as 0, and one core halves to 0, so the result is kept at 1 or
    // more.
    const int half = std::max(cores >= 1 ? cores / 2 : 0, 1);
    const int usage = GetProcessorUsage();
    // Fills 32 bytes according to the processor usage. With 8 cores, usage 2 writes 9 to the first
    // 4 and 1 to the other 28; usage 1 writes 9 to the first alone; other usages write 9 to all.
    for (int i = 0; i < 32; ++i)
        budget.bytes[4 + i] = ((usage == 2 && i >= half) || (usage == 1 && i > 0)) ? 1 : 9;
    // From level 0, successive raises give 256 MiB, then 512 MiB, then the value 0 of level 3.
    if (raise)
        ++record->budgetLevel;
    uint32_t bytes = 0;
    if (processing)
    {
        bytes = SubstanceBudgetBytes(record->budgetLevel);
        // A level outside the table gives 1 byte, which is replaced by 128 MiB while computing.
        if (bytes == 1)
            bytes = 134217728u;
    }
    else
        bytes = SubstanceBudgetBytes(record->cacheSize);
    std::memcpy(budget.bytes + 68, &bytes, 4);
    if (procKitHandleSetBudget(record->handle, 0, &budget, nullptr, 0) != kProcKitOK)
        ErrorStringObject("Failed to set substance memory budget", material->GetInstanceID());
    // A raise arrives through a kit callback, so it sets the new budget without starting another
    // compute call on the handle.
    if (!raise && procKitHandleCompute(record->handle, 0) != kProcKitOK)
        ErrorStringObject("Failed to update substance memory budget", material->GetInstanceID());
}

// Gives the processing budget to the current job's material and returns the previous holder's
// handle to its resting size. When both share a handle that reduction is skipped, as it would
// shrink the handle about to be used.
void SubstanceSystem::SwitchBudgetHolder()
{
    // Held to the end, so RemoveMaterial cannot finish clearing a holder while its handle is still
    // being adjusted here.
    Mutex::AutoLock lock(m_BudgetHolderMutex);
    ProceduralMaterial* current = GetCurrentJobMaterial();
    if (m_BudgetHolder && current && m_BudgetHolder->GetSubstanceHandle() != current->GetSubstanceHandle())
        SetMemoryBudget(m_BudgetHolder, false, false);
    m_BudgetHolder = current;
    if (current)
        SetMemoryBudget(current, true, false);
}

// Failure is logged and passed on to the kit as null. Blocks have to go back through OnFree, which
// uses the same memory label.
void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* block = AllocateMemory(size, alignment, kMemSubstance, kAllocateOptionMayFail, __FILE__,
                                 __LINE__);
    if (!block)
        ErrorString("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return block;
}

// Accepts null, so the cleanup loops need no test for outputs without an image.
void SubstanceSystem::OnFree(void* block)
{
    if (block)
        FreeMemory(block, kMemSubstance);
}

// Goes by the job being computed, not by the handle passed in. Level 3 is the last step, and
// further requests leave the budget as it is.
void SubstanceSystem::OnBudgetRaise(ProcKitHandle*)
{
    SubstanceSystem* system = GetSubstanceSystem();
    ProceduralMaterial* material = system ? system->GetCurrentJobMaterial() : nullptr;
    if (material && material->GetHandleRecord() && material->GetHandleRecord()->budgetLevel != 3)
        system->SetMemoryBudget(material, true, true);
}

void SubstanceSystem::OnInputImageLock(ProcKitHandle*, unsigned inputIndex, SubstanceTextureInputRecord* request)
{
    SubstanceSystem* system = GetSubstanceSystem();
    ProceduralMaterial* material = system ? system->GetCurrentJobMaterial() : nullptr;
    if (material && request)
        ApplyTextureInput(*material, inputIndex, *request);
}

void SubstanceSystem::OnInputImageUnlock(ProcKitHandle*, unsigned) {}

// Runs during a computation and moves one finished image into the current job. The system is found
// through the user data given when the context was created.
void SubstanceSystem::OnOutputCompleted(ProcKitHandle* handle, unsigned outputIndex)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(procKitContextGetUserData(procKitHandleGetContext(handle)));
    ProcKitOutputDesc desc = {};
    if (!system || procKitHandleGetOutputDesc(handle, outputIndex, &desc) != kProcKitOK)
        return;
    // The map leads from the output's identifier to the key under which the job stores the image.
    // Outputs that were not requested are skipped.
    auto found = system->m_RequestedOutputs.find(desc.identifier);
    if (found == system->m_RequestedOutputs.end())
        return;
    Mutex::AutoLock lock(system->m_CurrentJobMutex);
    if (!system->m_CurrentJob)
        return;
    SubstanceTextureImage& image = system->m_CurrentJob->outputs[found->second];
    // A cached image the kit replaces is freed first.
    OnFree(image.buffer);
    // The entry is emptied after the free so that, if fetching the new image fails, no pointer to
    // the released buffer is left for Update to upload.
    image = SubstanceTextureImage();
    if (procKitHandleGetOutputs(handle, kProcPushByIdentifier, desc.identifier, 1, &image) != kProcKitOK)
        ErrorStringObject("Failed to retrieve substance texture data", system->m_CurrentJob->material->GetInstanceID());
}

// Clears the places a job starts from first, then waits for the computation, then sweeps finished
// jobs. Sweeping m_Completed earlier would miss a job that ends during the wait. It must not be
// called by the worker from inside a job on the same handle, as that wait could not end.
void SubstanceSystem::RemoveMaterial(ProceduralMaterial* material)
{
    if (material->GetFlags() & ProceduralMaterial::kFlagTimeDriven)
    {
        Mutex::AutoLock lock(m_TimeDrivenMutex);
        m_TimeDriven.erase(std::remove(m_TimeDriven.begin(), m_TimeDriven.end(), material), m_TimeDriven.end());
    }
    {
        // RemoveArchive takes these three in the same order. The step mutex makes this wait for a
        // running batch, which could still queue a job for the material; the processing queue is
        // therefore cleaned afterwards.
        Mutex::AutoLock a(m_TimeDrivenMutex), b(m_IntegrationStepMutex), c(m_IntegrationQueueMutex);
        m_IntegrationQueue.erase(std::remove(m_IntegrationQueue.begin(), m_IntegrationQueue.end(), material),
                                 m_IntegrationQueue.end());
    }
    {
        Mutex::AutoLock lock(m_ProcessingMutex);
        for (auto it = m_ProcessingQueue.begin(); it != m_ProcessingQueue.end();)
            if ((*it)->material == material)
            {
                delete *it;
                it = m_ProcessingQueue.erase(it);
            }
            else
                ++it;
    }
    {
        Mutex::AutoLock lock(m_PendingInputMutex);
        for (auto it = m_PendingInputs.begin(); it != m_PendingInputs.end();)
            if ((*it)->material == material)
            {
                delete *it;
                it = m_PendingInputs.erase(it);
            }
            else
                ++it;
    }
    // A computation of any material sharing the handle must end first; a
    // material without a handle can only be the current job itself.
    for (;;)
    {
        // Looked up again on each pass, because the worker may have moved on to another material
        // that shares the handle.
        ProceduralMaterial* current = GetCurrentJobMaterial();
        if (!current || !(current == material || (material->GetSubstanceHandle() &&
                                                  current->GetSubstanceHandle() == material->GetSubstanceHandle())))
            break;
        Thread::Sleep(kSubstancePollSeconds);
    }
    {
        // Every completed record of the material goes, with its buffers.
        Mutex::AutoLock lock(m_CompletedMutex);
        for (auto it = m_Completed.begin(); it != m_Completed.end();)
            if ((*it)->material == material)
            {
                for (auto& entry : (*it)->outputs)
                    OnFree(entry.second.buffer);
                delete *it;
                it = m_Completed.erase(it);
            }
            else
                ++it;
    }
    // The remaining plain pointers are cleared as well. SwitchBudgetHolder would otherwise use a
    // removed material, and a new one at the same address could be taken for the last integrated.
    Mutex::AutoLock lock(m_BudgetHolderMutex);
    if (m_BudgetHolder == material)
        m_BudgetHolder = nullptr;
    if (m_LastIntegrated == material)
        m_LastIntegrated = nullptr;
}

// Removes the archive's materials from the work lists and waits for a computation that uses them.
// The archive's destructor relies on this before it frees the linked bytes.
void SubstanceSystem::RemoveArchive(SubstanceArchive* archive)
{
    // Materials are collected first and removed at the end, because RemoveMaterial takes the same
    // mutexes and erases from the lists walked here.
    std::vector<ProceduralMaterial*> affected;
    {
        Mutex::AutoLock a(m_TimeDrivenMutex), b(m_IntegrationStepMutex), c(m_IntegrationQueueMutex);
        for (ProceduralMaterial* material : m_IntegrationQueue)
            if (material->GetArchive() == archive)
                affected.push_back(material);
        for (ProceduralMaterial* material : m_TimeDriven)
            if (material->GetArchive() == archive)
                affected.push_back(material);
    }
    {
        Mutex::AutoLock lock(m_ProcessingMutex);
        for (SubstanceJob* job : m_ProcessingQueue)
            if (job->material->GetArchive() == archive)
                affected.push_back(job->material);
    }
    {
        Mutex::AutoLock lock(m_CompletedMutex);
        for (SubstanceJob* job : m_Completed)
            if (job->material->GetArchive() == archive)
                affected.push_back(job->material);
    }
    if (ProceduralMaterial* current = GetCurrentJobMaterial())
        if (current->GetArchive() == archive)
            affected.push_back(current);
    // A material can turn up in several lists, for example as both time-driven and queued. Sorting
    // brings equal pointers together, which std::unique needs to drop the repeats.
    std::sort(affected.begin(), affected.end());
    affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
    for (ProceduralMaterial* material : affected)
        RemoveMaterial(material);
}
