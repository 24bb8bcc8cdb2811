#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SemaphoreLock.h"
#include "Runtime/Core/Threads/Thread.h"

// A job: a function, its user data and where its result goes (may be null).
typedef int (*JobFunction)(void* userData);

struct JobEntry
{
    JobFunction m_Function;
    void* m_UserData;
    int* m_Result;
};

// One job group. `pending` is -1 while the group is free; otherwise 1 for
// the owner plus 1 per submitted job that has not finished.
struct JobBatch
{
    std::atomic<int32_t> m_Pending{-1};
    int32_t m_WorkersOnGroup = 0; // changed under the scheduler's group lock
    std::atomic<int32_t> m_Taken{0};
    std::atomic<int32_t> m_Added{0};
    dynamic_array<JobEntry> m_Jobs{kMemDynamicArray};
    Semaphore m_Done; // signalled when pending reaches 0
};

// Spreads short, independent pieces of work over a pool of worker threads.
// The owner of a group claims it, submits up to the claimed number of jobs,
// and waits for it, running the group's remaining jobs itself meanwhile.
// Groups are independent, so several systems can have work in flight.
class JobScheduler
{
public:
    enum
    {
        kDefaultGroupCount = 16,
        kMaxWorkerCount = 128,
        kJobSlotStep = 256,
        // Tries at the group lock before a thread waits for it.
        kGroupLockSpins = 256
    };

    // With no workers, jobs run on the caller's thread at submission.
    JobScheduler(int workerCount, int groupCount, int firstProcessor);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Returns a group with room for jobCount jobs, or -1 when every group
    // is in use.
    int ClaimGroup(int jobCount);
    // The same, for work that does it itself when no group is free: -1
    // then logs nothing.
    int TryClaimGroup(int jobCount);
    // False when the group id is not a claimed group or the group is full;
    // the job is then not run.
    bool AddJob(int group, JobFunction function, void* userData, int* result);
    // `count` jobs of one function and user data (results not kept),
    // published at once: one update of the group's counts where as many
    // single submissions would each take the group's line from the workers
    // already taking its jobs. False, running none, when the group id is
    // not a claimed group or the jobs do not fit in it.
    bool AddJobs(int group, JobFunction function, void* userData, int count);
    // Returns when every job of the group has finished; the group is free
    // again afterwards. Results are readable once it returns.
    void CompleteGroup(int group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }
    const Thread& GetWorkerThread(int index) const { return m_Workers[index]; }

    // Workers for a device: one per processor beyond the first, at most 128.
    static int WorkerCountForProcessors(int processorCount);

    // The index (from 0) of the worker running the calling code, or -1 on
    // any thread that is not a scheduler's worker. A step that cuts its work
    // into per-thread shares uses it to give each thread the share it had
    // the frame before, whose data is still in that thread's cache.
    static int CurrentWorkerIndex();

private:
    static int WorkerLoop(void* userData);
    // AddJob's and AddJobs' submission with workers: `count` entries of one
    // function, user data and result published with one update of the
    // group's counts.
    bool PublishJobs(int group, JobFunction function, void* userData, int* result, int count);
    bool TakeJob(int group, JobEntry& job);
    void RunJob(int group, const JobEntry& job);
    bool FindJob(int& currentGroup, int& jobGroup, JobEntry& job);
    void WakeWorkers(int count);
    // A worker that took a job wakes one more sleeper while the group has
    // jobs nobody took, two while those outnumber the wakes under way.
    void WakeAnotherForGroup(int group);
    // True when a job was submitted (or the scheduler is quitting) within
    // a short watch, or since the count read `looked` (before the worker's
    // last look at the groups) once the watch is over; false when the
    // worker should sleep.
    bool WatchForJobs(uint32_t looked);
    bool IsClaimedGroup(int group) const;
    // Takes the group lock, trying for a short while before it waits.
    void LockGroups();

    JobBatch* m_Groups = nullptr;
    int m_GroupCount = 0;
    int m_WorkerCount = 0;
    Thread* m_Workers = nullptr;
    std::atomic<bool> m_Quit{false};
    SemaphoreLock m_GroupLock;
    Semaphore m_WakeSemaphore;
    std::atomic<int32_t> m_SleepingWorkers{0};
    // Wake signals sent that no woken worker has taken up yet.
    std::atomic<int32_t> m_WakesInFlight{0};
    std::atomic<int32_t> m_LastGroup{0};
    // Hands each starting worker its index.
    std::atomic<int32_t> m_NextWorkerIndex{0};
    // Jobs submitted so far (wrapping): a worker that found nothing watches
    // it for a short while before it sleeps.
    alignas(64) std::atomic<uint32_t> m_Submitted{0};
    // Workers watching it: a submission that they outnumber wakes no
    // sleeper, as one of them takes its job a moment later.
    std::atomic<int32_t> m_WatchingWorkers{0};
};

// The process-wide scheduler, created at engine start (graphics
// initialisation) and destroyed at engine shutdown.
void CreateJobScheduler();
// The same with a given number of workers (0 runs every job on the thread
// that submits it); replaces a scheduler that already exists.
void CreateJobScheduler(int workerCount);
JobScheduler* GetJobScheduler();
void DestroyJobScheduler();
// Changes whenever the process-wide scheduler is created or destroyed: work
// that keeps a group claimed across calls (a read ahead) completes it only
// while the generation it claimed it in lasts. A scheduler's destruction
// joins its workers, so once it is gone none of its jobs runs any more;
// the jobs that no worker took then never ran.
uint32_t GetJobSchedulerGeneration();
// Whether the calling thread's process may run on two processors or more
// (true when that cannot be asked): on one, workers that take a thread's
// work beside it would only take turns with it.
bool MayRunOnSeveralProcessors();
