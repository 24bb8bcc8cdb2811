/*
 * Runs small entry functions on Thread objects and checks starting, joining, quitting, stack size,
 * priority and sleeping. An entry gets a void pointer to data of the test and leaves its result
 * there, which the test reads after Join. The record of the main thread is shared by the whole
 * process, so tests that depend on it record it again first. Failures and misuse are checked
 * through the captured console text, and several tests also require that nothing was printed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <sched.h>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
// `wasMainThread` starts as true, so an entry that never ran can't pass for one that ran off the
// main thread.
struct Work
{
    int input = 0;
    int output = 0;
    bool wasMainThread = true;
};

int Double(void* userData)
{
    Work* work = static_cast<Work*>(userData);
    work->output = work->input * 2;
    work->wasMainThread = CurrentThreadIsMainThread();
    return work->output;
}

TEST(ThreadTest, RunsEntryWithUserDataOffTheMainThreadAndCanRunAgain)
{
    // Whichever thread recorded last counts as the main thread, so the test records its own before
    // it asks.
    RecordMainThread();
    EXPECT_TRUE(CurrentThreadIsMainThread());
    EXPECT_TRUE(pthread_equal(MainThreadIdentity(), CallingThreadIdentity()));

    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(Thread::kNormalPriority, thread.GetPriority());

    // The same Thread object runs twice, giving 42 and then 10. Join has to clear the native
    // handle for that, which the checks in the loop confirm.
    for (int input : {21, 5})
    {
        Work work;
        work.input = input;
        thread.Start(&Double, &work);
        thread.Join(false);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_FALSE(thread.GetNativeHandle().m_HasThread);
        EXPECT_EQ(input * 2, work.output);
        EXPECT_FALSE(work.wasMainThread);
    }
}

// Takes over the main thread record and doesn't give it back, so the test has to record its own
// thread again afterwards.
int RecordHere(void* userData)
{
    RecordMainThread();
    *static_cast<bool*>(userData) = CurrentThreadIsMainThread();
    return 0;
}

// Only the thread recorded last is the main thread: a thread recorded
// earlier stops being it, and becomes it again when it records again.
TEST(ThreadTest, RecordingAnotherThreadMovesTheMainThread)
{
    RecordMainThread();
    bool otherWasMain = false;
    Thread thread;
    thread.Start(&RecordHere, &otherWasMain);
    thread.Join(false);
    EXPECT_TRUE(otherWasMain);
    EXPECT_FALSE(CurrentThreadIsMainThread());
    EXPECT_FALSE(pthread_equal(MainThreadIdentity(), CallingThreadIdentity()));

    RecordMainThread();
    EXPECT_TRUE(CurrentThreadIsMainThread());
    EXPECT_TRUE(pthread_equal(MainThreadIdentity(), CallingThreadIdentity()));
}

// The argument is the Thread that runs this function, since the quit flag is read from it. The
// loop ends through that flag alone, so the thread must be joined with true.
int LoopUntilQuit(void* userData)
{
    Thread* self = static_cast<Thread*>(userData);
    while (!self->IsQuitSignaled())
        sched_yield();
    return 0;
}

TEST(ThreadTest, JoinWithQuitEndsAPollingLoop)
{
    Thread thread;
    thread.Start(&LoopUntilQuit, &thread);
    EXPECT_TRUE(thread.IsRunning());
    thread.Join(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());

    // Start clears the quit flag of the previous run.
    std::atomic<int> runs{0};
    // Reuses the object whose quit flag is still set from the join above. A flag left standing
    // would end a polling entry at once.
    thread.Start([](void* data) { return ++*static_cast<std::atomic<int>*>(data); }, &runs);
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.Join(false);
    EXPECT_EQ(1, runs.load());
}

TEST(ThreadTest, JoinWithoutQuitOnAFinishedThreadIsRepeatable)
{
    Thread thread;
    Work work;
    thread.Start(&Double, &work);
    // Waits for the entry to finish without joining, so the next Join meets a thread that has
    // ended but is not yet joined. The later calls meet one already joined, and must do nothing
    // and log nothing.
    while (thread.IsRunning())
        sched_yield();
    ConsoleCapture capture;
    thread.Join(true); // finished: the quit flag is not set
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.Join(false);
    thread.Join(true);
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ("", capture.Text());
}

// Reports the stack size the thread really got. The attributes are filled in by
// pthread_getattr_np, so they are destroyed only when it succeeded; on failure the size stays 0.
int ReadStackSize(void* userData)
{
    pthread_attr_t attributes;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    *static_cast<size_t*>(userData) = size;
    return 0;
}

TEST(ThreadTest, StackSizeZeroTakesThePlatformDefaultOtherwiseExactly)
{
    pthread_attr_t defaults;
    size_t defaultSize = 0;
    // The default is asked of the platform at run time, because it can differ between systems.
    ASSERT_EQ(0, pthread_getattr_default_np(&defaults));
    pthread_attr_getstacksize(&defaults, &defaultSize);
    pthread_attr_destroy(&defaults);

    const struct
    {
        size_t requested;
        size_t expected;
    } cases[] = {{0, defaultSize}, {524288, 524288}, {1048576, 1048576}};
    for (const auto& c : cases)
    {
        Thread thread;
        size_t seen = 0;
        thread.Start(&ReadStackSize, &seen, c.requested);
        thread.Join(false);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer enlarges small thread stacks for its own use.
        EXPECT_GE(seen, c.expected) << "requested " << c.requested;
#else
        EXPECT_EQ(c.expected, seen) << "requested " << c.requested;
#endif
    }
}

TEST(ThreadTest, FailedCreationIsLoggedAndLeavesTheThreadIdle)
{
    ConsoleCapture capture;
    Thread thread;
    thread.SetName("Huge");
    Work work;
    // More stack than the address space can hold.
    thread.Start(&Double, &work, size_t(1) << 60);
    // Nothing was started, so Join must return at once, even when asked to signal quit, and the
    // untouched output of 0 shows that the entry never ran.
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(capture.Contains("Failed to create thread 'Huge'"));
    thread.Join(true);
    EXPECT_EQ(0, work.output);
}

// `started` holds the thread back until the test has copied its native handle.
struct SelfJoin
{
    Thread thread;
    std::atomic<bool> started{false};
};

int JoinSelf(void* userData)
{
    SelfJoin* selfJoin = static_cast<SelfJoin*>(userData);
    // Joining itself clears the handle in the Thread object. Without this wait the test could read
    // the handle too late and have nothing left to join.
    while (!selfJoin->started.load())
        sched_yield();
    selfJoin->thread.Join(false);
    return 0;
}

TEST(ThreadTest, JoiningItselfIsLoggedAndClearsTheHandle)
{
    ConsoleCapture capture;
    SelfJoin selfJoin;
    selfJoin.thread.SetName("KorvaPreload");
    selfJoin.thread.Start(&JoinSelf, &selfJoin);
    // This copy is the only way to reach the platform thread after it has cleared its own handle.
    pthread_t platformThread = selfJoin.thread.GetNativeHandle().m_Thread;
    selfJoin.started.store(true);
    // The thread cleared its own handle; join it here so it does not leak.
    pthread_join(platformThread, nullptr);
    EXPECT_FALSE(selfJoin.thread.GetNativeHandle().m_HasThread);
    EXPECT_TRUE(capture.Contains("***Thread 'KorvaPreload' tried to join itself!***\n \n(Filename:  Line: 107)"));
    char joinError[64];
    // The error is printed as a number, so the expected text is built from EDEADLK, the platform's
    // code for a thread that joins itself. The line numbers in both messages are compared as text.
    std::snprintf(joinError, sizeof(joinError), "Error joining threads: %d\n \n(Filename:  Line: 114)", EDEADLK);
    EXPECT_TRUE(capture.Contains(joinError));
}

TEST(ThreadTest, PriorityMapsIntoThePolicyRange)
{
    // The range is 15 to 47 with 31 as the normal value. Priority 4 gives the top, 2 the normal
    // value, 1 the middle between bottom and normal, (15 + 31) / 2 = 23, and 0 the bottom. Values
    // with no mapping of their own, such as 3, -1 and 7, also give the bottom.
    const struct
    {
        int priority;
        int expected;
    } cases[] = {{4, 47}, {2, 31}, {1, 23}, {0, 15}, {3, 15}, {-1, 15}, {7, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Thread::MapPriority(c.priority, 15, 47, 31)) << "priority " << c.priority;
    // Below normal rounds towards zero.
    EXPECT_EQ(1, Thread::MapPriority(1, 0, 99, 3));
}

TEST(ThreadTest, SetPriorityOnlyChangesARunningThread)
{
    Thread thread;
    thread.SetPriority(Thread::kHighestPriority);
    // The thread has not been started, so the call is ignored and the priority stays normal.
    EXPECT_EQ(Thread::kNormalPriority, thread.GetPriority());

    ConsoleCapture capture;
    // The polling entry can't end before Join(true), so the thread is certainly running when its
    // priority changes.
    thread.Start(&LoopUntilQuit, &thread);
    thread.SetPriority(Thread::kLowestPriority);
    EXPECT_EQ(Thread::kLowestPriority, thread.GetPriority());
    thread.Join(true);
    // The default policy's range is a single value here: nothing to change,
    // nothing to report.
    EXPECT_EQ("", capture.Text());
}

TEST(ThreadTest, SleepIntervalTakesWholeSecondsAndMicroseconds)
{
    // The seconds are rounded down and the rest is cut to whole microseconds. 0.0000004 s is less
    // than one microsecond and becomes 0, while -0.5 becomes -1 s plus 500000000 ns, which keeps
    // the nanoseconds positive.
    const struct
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    } cases[] = {
        {1.5, 1, 500000000}, {0.0000004, 0, 0}, {0.0, 0, 0}, {2.25, 2, 250000000}, {-0.5, -1, 500000000},
    };
    for (const auto& c : cases)
    {
        timespec interval = Thread::SleepInterval(c.seconds);
        EXPECT_EQ(c.wholeSeconds, (long)interval.tv_sec) << c.seconds;
        EXPECT_EQ(c.nanoseconds, interval.tv_nsec) << c.seconds;
    }
    EXPECT_EQ(0, Thread::Sleep(0.001));
    // The platform refuses a negative interval; its result is passed on.
    EXPECT_EQ(-1, Thread::Sleep(-0.5));
}

} // namespace
