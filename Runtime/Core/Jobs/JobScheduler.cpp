#include "Runtime/Core/Jobs/JobScheduler.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <sched.h>
#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// Fixed line numbers of this file's messages, so their console form stays
// the same when the file changes.
enum
{
    kLineAddJobInvalidGroup = 272,
    kLineTooManyGroups = 301,
    kLineCompleteInvalidGroup = 351
};

static const char* const kWorkerThreadName = "KorvaWorker";

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_GroupCount(groupCount > 0 ? groupCount : 0), m_WorkerCount(workerCount)
{
    if (m_GroupCount > 0)
    {
        m_Groups = static_cast<JobBatch*>(KORVA_MALLOC(kMemThread, sizeof(JobBatch) * (size_t)m_GroupCount));
        if (m_Groups)
        {
            for (int i = 0; i < m_GroupCount; ++i)
                new (&m_Groups[i]) JobBatch();
        }
        else
            m_GroupCount = 0;
    }

    if (m_WorkerCount > 0)
    {
        m_Workers = static_cast<Thread*>(KORVA_MALLOC(kMemThread, sizeof(Thread) * (size_t)m_WorkerCount));
        if (!m_Workers)
        {
            // Without worker threads every job runs at submission.
            m_WorkerCount = 0;
            return;
        }
        for (int i = 0; i < m_WorkerCount; ++i)
            new (&m_Workers[i]) Thread();
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Workers[i].SetName(kWorkerThreadName);
            m_Workers[i].Start(&JobScheduler::WorkerLoop, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i);
        }
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        m_Quit.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_WakeSemaphore.Signal();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].Join(true);
    }
    if (m_Workers)
    {
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].~Thread();
        KORVA_FREE(kMemThread, m_Workers);
        m_Workers = nullptr;
    }
    if (m_Groups)
    {
        for (int i = 0; i < m_GroupCount; ++i)
            m_Groups[i].~JobBatch();
        KORVA_FREE(kMemThread, m_Groups);
        m_Groups = nullptr;
    }
}

int JobScheduler::WorkerCountForProcessors(int processorCount)
{
    int count = processorCount - 1;
    if (count > kMaxWorkerCount)
        count = kMaxWorkerCount;
    return count > 0 ? count : 0;
}

int JobScheduler::ClaimGroup(int jobCount)
{
    const int group = TryClaimGroup(jobCount);
    if (group < 0)
        KORVA_LOG_FIXED_LINE("JobScheduler: too many job groups", kLogModeError, kLineTooManyGroups);
    return group;
}

int JobScheduler::TryClaimGroup(int jobCount)
{
    if (jobCount < 0)
        jobCount = 0;

    // First look for a free group that no worker is on; then take any free
    // group and wait for its workers to leave.
    for (int pass = 0; pass < 2; ++pass)
    {
        LockGroups();
        for (int i = 0; i < m_GroupCount; ++i)
        {
            JobBatch& batch = m_Groups[i];
            if (batch.m_Pending.load() != -1 || (pass == 0 && batch.m_WorkersOnGroup != 0))
                continue;

            batch.m_Pending.store(1);
            while (batch.m_WorkersOnGroup != 0)
            {
                m_GroupLock.Unlock();
                LockGroups();
            }
            batch.m_Taken.store(0);
            batch.m_Added.store(0);
            // Slots are reserved in steps of 256 so that submitting never
            // allocates.
            int64_t reserved = ((int64_t)jobCount + kJobSlotStep - 1) / kJobSlotStep * kJobSlotStep;
            batch.m_Jobs.reserve((size_t)reserved);
            batch.m_Jobs.resize((size_t)jobCount);
            m_GroupLock.Unlock();
            return i;
        }
        m_GroupLock.Unlock();
    }
    return -1;
}

void JobScheduler::LockGroups()
{
    // The lock is held for a look over the groups: the workers that a new
    // group sets off all come here at once, and waiting on the lock's
    // semaphore would hand it from one to the next a wake-up at a time.
    for (int i = 0; i < kGroupLockSpins; ++i)
    {
        // A plain read first: the tries of the others do not take the
        // lock's line for writing while it is held.
        if (m_GroupLock.GetCounter() == 0 && m_GroupLock.TryLock())
            return;
        __builtin_ia32_pause();
    }
    m_GroupLock.Lock();
}

bool JobScheduler::IsClaimedGroup(int group) const
{
    // While its owner holds the group, pending counts the owner and so is at
    // least 1; a free group reads -1.
    return group >= 0 && group < m_GroupCount && m_Groups[group].m_Pending.load() >= 1;
}

bool JobScheduler::AddJob(int group, JobFunction function, void* userData, int* result)
{
    if (m_WorkerCount <= 0)
    {
        int value = function(userData);
        if (result)
            *result = value;
        return true;
    }
    return PublishJobs(group, function, userData, result, 1);
}

bool JobScheduler::AddJobs(int group, JobFunction function, void* userData, int count)
{
    if (count <= 0)
        return true;
    if (m_WorkerCount <= 0)
    {
        for (int i = 0; i < count; ++i)
            function(userData);
        return true;
    }
    return PublishJobs(group, function, userData, nullptr, count);
}

bool JobScheduler::PublishJobs(int group, JobFunction function, void* userData, int* result, int count)
{
    if (!IsClaimedGroup(group))
    {
        KORVA_LOG_FIXED_LINE("Invalid job group ID", kLogModeError, kLineAddJobInvalidGroup);
        return false;
    }

    JobBatch& batch = m_Groups[group];
    // Only the owner submits, so `added` cannot change under us.
    const int32_t first = batch.m_Added.load();
    if ((size_t)first + (size_t)count > batch.m_Jobs.size())
    {
        char message[128];
        std::snprintf(message, sizeof(message), "JobScheduler: job group %d is full (%d jobs claimed)", group,
                      (int)batch.m_Jobs.size());
        ErrorString(message);
        return false;
    }

    batch.m_Pending.fetch_add(count);
    for (int i = 0; i < count; ++i)
    {
        JobEntry& entry = batch.m_Jobs[(size_t)(first + i)];
        entry.m_Function = function;
        entry.m_UserData = userData;
        entry.m_Result = result;
    }
    const int32_t added = batch.m_Added.fetch_add(count) + count;
    m_Submitted.fetch_add((uint32_t)count);
    // The submitter wakes one sleeper at a time (each wake is a system call
    // on its own thread, which meanwhile runs no job); every worker that
    // takes a job wakes the next while jobs are left, so the wakes of a
    // large group are made by the workers, side by side. Jobs that workers
    // watching for them outnumber wake nobody: those workers see the count
    // just raised. (The count's raise above and a watcher's leaving are
    // both full barriers before each reads the other's value, so either
    // this read sees the watcher gone or the watcher sees the raise.)
    const int32_t untaken = added - batch.m_Taken.load();
    if (untaken > 0 && m_WakesInFlight.load(std::memory_order_acquire) <= 0 &&
        untaken > m_WatchingWorkers.load())
        WakeWorkers(1);
    return true;
}

bool JobScheduler::TakeJob(int group, JobEntry& job)
{
    JobBatch& batch = m_Groups[group];
    int32_t taken = batch.m_Taken.load();
    for (;;)
    {
        if (taken >= batch.m_Added.load())
            return false;
        // On failure `taken` is reloaded with the current value.
        if (batch.m_Taken.compare_exchange_weak(taken, taken + 1))
        {
            job = batch.m_Jobs[(size_t)taken];
            return true;
        }
    }
}

void JobScheduler::RunJob(int group, const JobEntry& job)
{
    int value = job.m_Function(job.m_UserData);
    if (job.m_Result)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *job.m_Result = value;
    }
    JobBatch& batch = m_Groups[group];
    if (batch.m_Pending.fetch_sub(1) - 1 == 0)
        batch.m_Done.Signal();
}

bool JobScheduler::FindJob(int& currentGroup, int& jobGroup, JobEntry& job)
{
    // Fast path: a worker that stays on the last group takes its jobs
    // without the lock.
    if (currentGroup == m_LastGroup.load(std::memory_order_relaxed) && TakeJob(currentGroup, job))
    {
        jobGroup = currentGroup;
        return true;
    }

    LockGroups();
    if (currentGroup != -1)
        m_Groups[currentGroup].m_WorkersOnGroup -= 1;

    int start = m_LastGroup.load(std::memory_order_relaxed);
    for (int n = 0; n < m_GroupCount; ++n)
    {
        int group = (start + n) % m_GroupCount;
        if (TakeJob(group, job))
        {
            m_Groups[group].m_WorkersOnGroup += 1;
            m_LastGroup.store(group, std::memory_order_relaxed);
            currentGroup = group;
            jobGroup = group;
            m_GroupLock.Unlock();
            return true;
        }
    }
    currentGroup = -1;
    m_GroupLock.Unlock();
    return false;
}

// A worker that finds no job watches the submission count for this long
// before it sleeps: the groups of one frame come a few microseconds apart,
// and a sleeping worker costs its waker a system call and itself a
// scheduler round trip before it runs again (together more than a short
// job), so a worker that keeps up with them is never put to sleep.
static const std::chrono::microseconds kWorkerWatchTime(50);

bool JobScheduler::WatchForJobs(uint32_t looked)
{
    const uint32_t seen = m_Submitted.load(std::memory_order_acquire);
    m_WatchingWorkers.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + kWorkerWatchTime;
    for (int round = 0;; ++round)
    {
        for (int i = 0; i < 32; ++i)
        {
            if (m_Submitted.load(std::memory_order_acquire) != seen || m_Quit.load(std::memory_order_relaxed))
            {
                m_WatchingWorkers.fetch_sub(1);
                return true;
            }
            __builtin_ia32_pause();
        }
        if (std::chrono::steady_clock::now() >= until)
        {
            // A submission made while this worker counted as watching may
            // have woken nobody: it is looked for once more. So is one that
            // the worker's last look at the groups missed though the count
            // read above already held it (the watch waited for a further
            // one), so the count is compared with the one read before that
            // look.
            m_WatchingWorkers.fetch_sub(1);
            return m_Submitted.load() != looked;
        }
        // A thread that has work (the owner among them) may be waiting for
        // this processor: the watch gives it up between its looks.
        sched_yield();
    }
}

static thread_local int t_WorkerIndex = -1;

int JobScheduler::CurrentWorkerIndex()
{
    return t_WorkerIndex;
}

int JobScheduler::WorkerLoop(void* userData)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(userData);
    t_WorkerIndex = scheduler->m_NextWorkerIndex.fetch_add(1, std::memory_order_relaxed);
    int currentGroup = -1;
    while (!scheduler->m_Quit.load())
    {
        // The count before the look at the groups: a submission that the
        // look missed has raised it since, so the watch's end and the way
        // to sleep see it (see WatchForJobs).
        const uint32_t looked = scheduler->m_Submitted.load();
        int jobGroup = -1;
        JobEntry job;
        if (scheduler->FindJob(currentGroup, jobGroup, job))
        {
            scheduler->WakeAnotherForGroup(jobGroup);
            scheduler->RunJob(jobGroup, job);
        }
        else if (!scheduler->WatchForJobs(looked))
        {
            // Counted as sleeping before the last look at the count: a
            // submission either finds this worker among the sleepers (and
            // wakes one) or is seen here. A worker that finds one withdraws
            // from the sleepers unless a waker has taken it already, whose
            // signal it then takes.
            scheduler->m_SleepingWorkers.fetch_add(1);
            if (scheduler->m_Submitted.load() != looked)
            {
                int32_t sleeping = scheduler->m_SleepingWorkers.load();
                while (sleeping > 0 && !scheduler->m_SleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1))
                {
                }
                if (sleeping > 0)
                    continue;
            }
            scheduler->m_WakeSemaphore.Wait();
            scheduler->m_WakesInFlight.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
    return 0;
}

void JobScheduler::WakeAnotherForGroup(int group)
{
    const JobBatch& batch = m_Groups[group];
    if (m_SleepingWorkers.load(std::memory_order_relaxed) < 1)
        return;
    const int32_t untaken =
        batch.m_Added.load(std::memory_order_relaxed) - batch.m_Taken.load(std::memory_order_relaxed);
    if (untaken <= 0)
        return;
    // Two sleepers while the jobs nobody took outnumber the workers already
    // woken for them: the wakes spread as a tree, so the last of eight
    // workers starts after three wake-ups rather than eight in a row.
    const int32_t unanswered = untaken - m_WakesInFlight.load(std::memory_order_acquire);
    WakeWorkers(unanswered >= 2 ? 2 : 1);
}

void JobScheduler::WakeWorkers(int count)
{
    for (int i = 0; i < count && m_SleepingWorkers.load() >= 1; ++i)
    {
        if (m_SleepingWorkers.fetch_sub(1) - 1 >= 0)
        {
            m_WakesInFlight.fetch_add(1, std::memory_order_acq_rel);
            m_WakeSemaphore.Signal();
        }
        else
        {
            m_SleepingWorkers.fetch_add(1);
            break;
        }
    }
}

void JobScheduler::CompleteGroup(int group)
{
    if (!IsClaimedGroup(group))
    {
        // Out of range, or a group that is not claimed: waiting on it would
        // never end.
        KORVA_LOG_FIXED_LINE("Invalid job group ID", kLogModeError, kLineCompleteInvalidGroup);
        return;
    }

    JobBatch& batch = m_Groups[group];
    if (batch.m_Pending.fetch_sub(1) - 1 != 0)
    {
        // Workers look here first while the owner helps with the rest.
        m_LastGroup.store(group, std::memory_order_relaxed);
        JobEntry job;
        while (TakeJob(group, job))
            RunJob(group, job);
        // The jobs left are running on workers: their end is watched for a
        // short while (see kWorkerWatchTime), so the owner is not put to
        // sleep and woken for a wait of a few microseconds. The signal of
        // the last job is taken either way.
        const auto until = std::chrono::steady_clock::now() + kWorkerWatchTime;
        while (batch.m_Pending.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < until)
        {
            for (int i = 0; i < 32 && batch.m_Pending.load(std::memory_order_relaxed) != 0; ++i)
                __builtin_ia32_pause();
            sched_yield();
        }
        batch.m_Done.Wait();
    }
    // From 0 to -1: the group is free.
    batch.m_Pending.fetch_sub(1);
}

// ---------------------------------------------------------------------------

static JobScheduler* s_JobScheduler = nullptr;
static std::atomic<uint32_t> s_JobSchedulerGeneration{0};

void CreateJobScheduler()
{
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    CreateJobScheduler(JobScheduler::WorkerCountForProcessors(processors > 0 ? (int)processors : 1));
}

void CreateJobScheduler(int workerCount)
{
    DestroyJobScheduler();
    s_JobScheduler = KORVA_NEW(JobScheduler, kMemThread, workerCount, (int)JobScheduler::kDefaultGroupCount, -1);
    s_JobSchedulerGeneration.fetch_add(1);
}

JobScheduler* GetJobScheduler()
{
    return s_JobScheduler;
}

uint32_t GetJobSchedulerGeneration()
{
    return s_JobSchedulerGeneration.load();
}

bool MayRunOnSeveralProcessors()
{
    cpu_set_t processors;
    return sched_getaffinity(0, sizeof(processors), &processors) != 0 || CPU_COUNT(&processors) >= 2;
}

void DestroyJobScheduler()
{
    s_JobSchedulerGeneration.fetch_add(1);
    KORVA_DELETE(s_JobScheduler, kMemThread);
    s_JobScheduler = nullptr;
}
