#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
// A job that counts its runs and records the thread it ran on.
struct CountedJob
{
    std::atomic<int> runs{0};
    int input = 0;
    pthread_t thread = pthread_t();
};

int RunCounted(void* userData)
{
    CountedJob* job = static_cast<CountedJob*>(userData);
    job->runs++;
    job->thread = pthread_self();
    return job->input * 3 + 1;
}

TEST(JobSchedulerTest, WorkerCountIsOnePerProcessorBeyondTheFirstUpTo128)
{
    const int cases[][2] = {{1, 0}, {2, 1}, {4, 3}, {128, 127}, {129, 128}, {200, 128}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], JobScheduler::WorkerCountForProcessors(c[0])) << c[0] << " processors";
}

TEST(JobSchedulerTest, WithoutWorkersJobsRunAtSubmissionOnTheCaller)
{
    JobScheduler scheduler(0, 16, -1);
    for (int round = 0; round < 20; ++round) // more rounds than groups: each wait frees its group
    {
        int group = scheduler.ClaimGroup(2);
        ASSERT_GE(group, 0);
        CountedJob job;
        job.input = round;
        int result = -1;
        EXPECT_TRUE(scheduler.AddJob(group, &RunCounted, &job, &result));
        EXPECT_EQ(1, job.runs.load());
        EXPECT_EQ(round * 3 + 1, result);
        EXPECT_TRUE(pthread_equal(pthread_self(), job.thread));
        EXPECT_TRUE(scheduler.AddJob(group, &RunCounted, &job, nullptr));
        scheduler.CompleteGroup(group);
        EXPECT_EQ(2, job.runs.load());
    }
}

TEST(JobSchedulerTest, EveryJobRunsOnceAndItsResultIsVisibleAfterTheWait)
{
    JobScheduler scheduler(3, 16, -1);
    ASSERT_EQ(3, scheduler.GetWorkerCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ("KorvaWorker", scheduler.GetWorkerThread(i).GetName());

    const int kJobs = 700; // more than one 256-slot step
    for (int round = 0; round < 5; ++round)
    {
        std::vector<CountedJob> jobs(kJobs);
        std::vector<int> results(kJobs, -1);
        int group = scheduler.ClaimGroup(kJobs);
        ASSERT_GE(group, 0);
        for (int i = 0; i < kJobs; ++i)
        {
            jobs[i].input = i + round;
            ASSERT_TRUE(scheduler.AddJob(group, &RunCounted, &jobs[i], &results[i]));
        }
        scheduler.CompleteGroup(group);
        for (int i = 0; i < kJobs; ++i)
        {
            ASSERT_EQ(1, jobs[i].runs.load()) << "job " << i;
            ASSERT_EQ((i + round) * 3 + 1, results[i]) << "job " << i;
        }
    }
}

TEST(JobSchedulerTest, ASeventeenthGroupIsRefusedUntilOneIsFree)
{
    JobScheduler scheduler(2, 16, -1);
    ConsoleCapture capture;
    std::vector<int> groups;
    for (int i = 0; i < 16; ++i)
        groups.push_back(scheduler.ClaimGroup(1));
    EXPECT_EQ(std::set<int>(groups.begin(), groups.end()).size(), 16u);
    EXPECT_EQ("", capture.Text());

    EXPECT_EQ(-1, scheduler.ClaimGroup(1));
    EXPECT_EQ("JobScheduler: too many job groups\n \n(Filename:  Line: 301)\n\n", capture.Text());

    // A group with no jobs completes at once and is free again.
    scheduler.CompleteGroup(groups[5]);
    EXPECT_EQ(groups[5], scheduler.ClaimGroup(1));
    for (int group : groups)
        scheduler.CompleteGroup(group);
}

TEST(JobSchedulerTest, BadGroupIdsAreRefusedWithoutRunningTheJob)
{
    JobScheduler scheduler(2, 16, -1);
    int unclaimed = 3;
    for (int group : {-1, 16, 1000, unclaimed})
    {
        SCOPED_TRACE(group);
        ConsoleCapture capture;
        CountedJob job;
        int result = -1;
        EXPECT_FALSE(scheduler.AddJob(group, &RunCounted, &job, &result));
        EXPECT_EQ("Invalid job group ID\n \n(Filename:  Line: 272)\n\n", capture.Text());
        capture.Clear();
        // Waiting on a group that is not claimed returns instead of blocking.
        scheduler.CompleteGroup(group);
        EXPECT_EQ("Invalid job group ID\n \n(Filename:  Line: 351)\n\n", capture.Text());
        EXPECT_EQ(0, job.runs.load());
        EXPECT_EQ(-1, result);
    }

    // Waiting twice on the same group: the second wait is refused too.
    int group = scheduler.ClaimGroup(1);
    scheduler.CompleteGroup(group);
    ConsoleCapture capture;
    scheduler.CompleteGroup(group);
    EXPECT_TRUE(capture.Contains("Invalid job group ID"));
}

TEST(JobSchedulerTest, AJobBeyondTheClaimedCountIsRefused)
{
    JobScheduler scheduler(2, 16, -1);
    for (int claimed : {0, 2, 256})
    {
        SCOPED_TRACE(claimed);
        std::vector<CountedJob> jobs(claimed + 1);
        int group = scheduler.ClaimGroup(claimed);
        ASSERT_GE(group, 0);
        for (int i = 0; i < claimed; ++i)
            ASSERT_TRUE(scheduler.AddJob(group, &RunCounted, &jobs[i], nullptr));
        ConsoleCapture capture;
        EXPECT_FALSE(scheduler.AddJob(group, &RunCounted, &jobs[claimed], nullptr));
        EXPECT_TRUE(capture.Contains("JobScheduler: job group " + std::to_string(group) + " is full (" +
                                     std::to_string(claimed) + " jobs claimed)"));
        scheduler.CompleteGroup(group);
        for (int i = 0; i < claimed; ++i)
            EXPECT_EQ(1, jobs[i].runs.load());
        EXPECT_EQ(0, jobs[claimed].runs.load());
    }

    // A negative count claims an empty group.
    int group = scheduler.ClaimGroup(-5);
    ASSERT_GE(group, 0);
    CountedJob job;
    ConsoleCapture capture;
    EXPECT_FALSE(scheduler.AddJob(group, &RunCounted, &job, nullptr));
    scheduler.CompleteGroup(group);
    EXPECT_EQ(0, job.runs.load());
}

// One user data for many jobs at once: a count only, as they run side by
// side.
int CountRun(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
    return 0;
}

// Jobs published together run as many times as submitted, beside single
// jobs of the same group; a batch that does not fit, or goes to a group
// that is not claimed, runs none of its jobs.
TEST(JobSchedulerTest, JobsPublishedTogetherEachRunOnce)
{
    for (int workers : {0, 3})
    {
        SCOPED_TRACE(workers);
        JobScheduler scheduler(workers, 16, -1);
        std::atomic<int> shared{0};
        CountedJob single;
        const int group = scheduler.ClaimGroup(300);
        ASSERT_GE(group, 0);
        EXPECT_TRUE(scheduler.AddJobs(group, &CountRun, &shared, 0));
        EXPECT_TRUE(scheduler.AddJob(group, &RunCounted, &single, nullptr));
        EXPECT_TRUE(scheduler.AddJobs(group, &CountRun, &shared, 299)); // beyond one 256-slot step
        scheduler.CompleteGroup(group);
        EXPECT_EQ(299, shared.load());
        EXPECT_EQ(1, single.runs.load());
        if (workers == 0)
            continue;

        std::atomic<int> refused{0};
        const int small = scheduler.ClaimGroup(4);
        ASSERT_GE(small, 0);
        ASSERT_TRUE(scheduler.AddJobs(small, &CountRun, &shared, 3));
        ConsoleCapture capture;
        EXPECT_FALSE(scheduler.AddJobs(small, &CountRun, &refused, 2));
        EXPECT_TRUE(capture.Contains("JobScheduler: job group " + std::to_string(small) + " is full (4 jobs claimed)"));
        capture.Clear();
        EXPECT_FALSE(scheduler.AddJobs(small == 5 ? 6 : 5, &CountRun, &refused, 1));
        EXPECT_EQ("Invalid job group ID\n \n(Filename:  Line: 272)\n\n", capture.Text());
        scheduler.CompleteGroup(small);
        EXPECT_EQ(302, shared.load());
        EXPECT_EQ(0, refused.load());
    }
}

struct BlockingJob
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
};

int Block(void* userData)
{
    BlockingJob* job = static_cast<BlockingJob*>(userData);
    job->entered.store(true);
    while (!job->release.load())
        sched_yield();
    return 0;
}

TEST(JobSchedulerTest, TheWaiterRunsItsOwnJobsWhenEveryWorkerIsBusy)
{
    JobScheduler scheduler(1, 16, -1);
    BlockingJob blocker;
    int busyGroup = scheduler.ClaimGroup(1);
    ASSERT_TRUE(scheduler.AddJob(busyGroup, &Block, &blocker, nullptr));
    while (!blocker.entered.load())
        sched_yield();

    const int kJobs = 50;
    std::vector<CountedJob> jobs(kJobs);
    std::vector<int> results(kJobs, 0);
    int group = scheduler.ClaimGroup(kJobs);
    for (int i = 0; i < kJobs; ++i)
    {
        jobs[i].input = i;
        ASSERT_TRUE(scheduler.AddJob(group, &RunCounted, &jobs[i], &results[i]));
    }
    scheduler.CompleteGroup(group);
    for (int i = 0; i < kJobs; ++i)
    {
        EXPECT_EQ(1, jobs[i].runs.load());
        EXPECT_EQ(i * 3 + 1, results[i]);
        EXPECT_TRUE(pthread_equal(pthread_self(), jobs[i].thread)) << "job " << i;
    }

    blocker.release.store(true);
    scheduler.CompleteGroup(busyGroup);
}

struct Owner
{
    JobScheduler* scheduler;
    int rounds;
    std::atomic<int>* failures;
};

int OwnGroups(void* userData)
{
    Owner* owner = static_cast<Owner*>(userData);
    const int kJobs = 40;
    CountedJob jobs[kJobs];
    int results[kJobs];
    for (int round = 0; round < owner->rounds; ++round)
    {
        int group = owner->scheduler->ClaimGroup(kJobs);
        if (group < 0)
        {
            (*owner->failures)++;
            continue;
        }
        for (int i = 0; i < kJobs; ++i)
        {
            jobs[i].runs = 0;
            jobs[i].input = round * kJobs + i;
            results[i] = -1;
            owner->scheduler->AddJob(group, &RunCounted, &jobs[i], &results[i]);
        }
        owner->scheduler->CompleteGroup(group);
        for (int i = 0; i < kJobs; ++i)
            if (jobs[i].runs.load() != 1 || results[i] != (round * kJobs + i) * 3 + 1)
                (*owner->failures)++;
    }
    return 0;
}

// Jobs that each wait until three threads are inside one at once (or a
// long while has passed): a group of them finishes promptly only when the
// sleeping workers are woken one after another as jobs are taken, since the
// submitter itself wakes just one.
struct MeetingJobs
{
    std::atomic<int> arrived{0};
    std::atomic<int> met{0};
};

int WaitForThreeThreads(void* userData)
{
    MeetingJobs& jobs = *static_cast<MeetingJobs*>(userData);
    jobs.arrived++;
    for (int spins = 0; jobs.arrived.load() < 3 && spins < 5000; ++spins)
        usleep(1000);
    if (jobs.arrived.load() >= 3)
        jobs.met++;
    return 0;
}

TEST(JobSchedulerTest, SleepingWorkersWakeEachOtherForTheJobsLeft)
{
    JobScheduler scheduler(4, 16, -1);
    // Long enough for every worker to stop watching and sleep.
    usleep(20000);
    MeetingJobs jobs;
    const int count = 3;
    int group = scheduler.ClaimGroup(count);
    ASSERT_GE(group, 0);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(scheduler.AddJob(group, &WaitForThreeThreads, &jobs, nullptr));
    scheduler.CompleteGroup(group);
    EXPECT_EQ(count, jobs.met.load()) << "the three jobs ran side by side on the owner and two woken workers";
}

// Jobs that each wait until every thread of the scheduler (the owner and
// three workers) is inside one, then record the index the running thread
// reports.
struct IndexedMeeting
{
    std::atomic<int> arrived{0};
    std::mutex lock;
    std::multiset<int> indices;
};

int RecordWorkerIndex(void* userData)
{
    IndexedMeeting& meeting = *static_cast<IndexedMeeting*>(userData);
    meeting.arrived++;
    for (int spins = 0; meeting.arrived.load() < 4 && spins < 5000; ++spins)
        usleep(1000);
    std::lock_guard<std::mutex> guard(meeting.lock);
    meeting.indices.insert(JobScheduler::CurrentWorkerIndex());
    return 0;
}

TEST(JobSchedulerTest, EachWorkerKnowsItsOwnIndexAndOtherThreadsNone)
{
    EXPECT_EQ(-1, JobScheduler::CurrentWorkerIndex());
    // A second scheduler numbers its own workers from 0 again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        JobScheduler scheduler(3, 16, -1);
        IndexedMeeting meeting;
        const int group = scheduler.ClaimGroup(4);
        ASSERT_GE(group, 0);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(scheduler.AddJob(group, &RecordWorkerIndex, &meeting, nullptr));
        scheduler.CompleteGroup(group);
        EXPECT_EQ((std::multiset<int>{-1, 0, 1, 2}), meeting.indices) << "the owner, then workers 0 to 2";
    }
}

// Lone jobs, each submitted while its owner goes on without helping (as a
// read ahead's owner does until it needs the job's work): a worker takes
// every one, also those submitted just as the workers stop finding jobs, go
// to watch for them or go to sleep. The owner starts each next job after a
// while that varies over those steps; a job that no worker takes within a
// second has been left to its owner, as no other submission comes to wake
// anybody.
TEST(JobSchedulerTest, AWorkerTakesEveryLoneJobWhileItsOwnerGoesOn)
{
    // One worker: the submission finds it watching, about to sleep or
    // asleep, never busy.
    JobScheduler scheduler(1, 16, -1);
    std::atomic<int> runs{0};
    uint32_t random = 2463534242u;
    const int kRounds = 40000;
    int left = -1;
    for (int round = 0; round < kRounds && left < 0; ++round)
    {
        const int group = scheduler.ClaimGroup(1);
        ASSERT_GE(group, 0);
        const int before = runs.load();
        ASSERT_TRUE(scheduler.AddJob(group, &CountRun, &runs, nullptr));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (runs.load() == before && std::chrono::steady_clock::now() < until)
            sched_yield();
        if (runs.load() == before)
            left = round;
        scheduler.CompleteGroup(group);
        // None, up to 3 us (workers between their last look and their
        // watch), or 40 to 60 us (watches ending): xorshift picks.
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        const int kind = int(random % 4);
        const int64_t ns = kind < 2 ? 0 : kind == 2 ? int64_t(random >> 8) % 3000 : 40000 + int64_t(random >> 8) % 20000;
        const auto next = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
        while (std::chrono::steady_clock::now() < next)
        {
        }
    }
    EXPECT_EQ(-1, left) << "the job of round " << left << " was left to its owner";
}

TEST(JobSchedulerTest, SeveralOwnersShareTheWorkersWithoutMixingGroups)
{
    JobScheduler scheduler(4, 16, -1);
    std::atomic<int> failures{0};
    const int kOwners = 6;
    Owner owners[kOwners];
    Thread threads[kOwners];
    for (int i = 0; i < kOwners; ++i)
    {
        owners[i] = Owner{&scheduler, 300, &failures};
        threads[i].Start(&OwnGroups, &owners[i]);
    }
    for (Thread& thread : threads)
        thread.Join(false);
    EXPECT_EQ(0, failures.load());
}

TEST(JobSchedulerTest, TheProcessWideSchedulerLivesBetweenCreateAndDestroy)
{
    EXPECT_EQ(nullptr, GetJobScheduler());
    CreateJobScheduler();
    ASSERT_NE(nullptr, GetJobScheduler());
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_EQ(JobScheduler::WorkerCountForProcessors((int)processors), GetJobScheduler()->GetWorkerCount());
    EXPECT_EQ(16, GetJobScheduler()->GetGroupCount());

    CountedJob job;
    int result = 0;
    int group = GetJobScheduler()->ClaimGroup(1);
    GetJobScheduler()->AddJob(group, &RunCounted, &job, &result);
    GetJobScheduler()->CompleteGroup(group);
    EXPECT_EQ(1, result);

    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());
}

} // namespace
