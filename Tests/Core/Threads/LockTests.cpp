/*
 * Tests mutual exclusion, signalling and hand-over of Mutex, Semaphore and SemaphoreLock with real
 * threads. A test shares a small struct with its threads, whose entry functions take it as a void
 * pointer; the struct has to outlive them, so the threads are joined before it goes out of scope.
 * Progress is seen through atomics or the lock's own counter, polled with WaitUntil, and plain
 * fields are read after the join. Short sleeps give a wrong extra wake-up time to show before a
 * count is checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SemaphoreLock.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
// Polls and yields the processor between tries. It has no time limit, so a condition that never
// comes true hangs the test instead of failing it.
void WaitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        sched_yield();
}

// The results are plain bools: the probing thread writes them, and the test reads them after Join.
struct MutexProbe
{
    Mutex* mutex;
    bool tryLock = false;
    bool isLocked = false;
};

// Asks IsLocked before TryLock, because a successful TryLock would make this thread the holder and
// change the answer. It gives the mutex back, so a probe leaves it as it was.
int ProbeMutex(void* userData)
{
    MutexProbe* probe = static_cast<MutexProbe*>(userData);
    probe->isLocked = probe->mutex->IsLocked();
    probe->tryLock = probe->mutex->TryLock();
    if (probe->tryLock)
        probe->mutex->Unlock();
    return 0;
}

TEST(MutexTest, IsRecursiveForItsHolderAndExcludesOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    // With the two locks above, this successful TryLock makes three holds, and it takes three
    // unlocks to free the mutex for others.
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsLocked()); // held by this thread: it locks again

    MutexProbe probe{&mutex};
    Thread thread;
    thread.Start(&ProbeMutex, &probe);
    thread.Join(false);
    EXPECT_TRUE(probe.isLocked);
    EXPECT_FALSE(probe.tryLock);

    // Each lock needs its own unlock.
    mutex.Unlock();
    // Two of the three holds are gone here, and another thread must still be kept out. Only the
    // unlock after the next probe frees the mutex.
    mutex.Unlock();
    thread.Start(&ProbeMutex, &probe);
    thread.Join(false);
    EXPECT_TRUE(probe.isLocked);
    mutex.Unlock();
    thread.Start(&ProbeMutex, &probe);
    thread.Join(false);
    EXPECT_FALSE(probe.isLocked);
    EXPECT_TRUE(probe.tryLock);

    {
        Mutex::AutoLock lock(mutex);
        thread.Start(&ProbeMutex, &probe);
        thread.Join(false);
        EXPECT_TRUE(probe.isLocked);
    }
}

// The test thread polls `passed` while the waiter runs, so it is atomic. `waits` is a plain int
// and has to be set before the thread starts.
struct Waiter
{
    Semaphore semaphore;
    std::atomic<int> passed{0};
    int waits = 1;
};

int WaitOnSemaphore(void* userData)
{
    Waiter* waiter = static_cast<Waiter*>(userData);
    for (int i = 0; i < waiter->waits; ++i)
    {
        waiter->semaphore.Wait();
        waiter->passed++;
    }
    return 0;
}

// The engine's heaps hand a freed block out again without the thread
// sanitizer seeing the free. A mutex made where a dead standard mutex was
// (whose end the sanitizer is never told of) starts with no lock order of
// its own: taken in the other order than the dead one was, it is no
// deadlock. Under the sanitizer a report ends the child with its own status.
TEST(MutexLockOrderTest, AMutexMadeWhereADeadMutexWasKeepsNoLockOrderOfIt)
{
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the lock order is checked by the thread sanitizer's build";
#else
    // The child locks `dead` and then `other`, destroys `dead`, and then locks `other` followed by
    // `fresh` at the same address. If the old order still held for that address, the two orders
    // together would look like a deadlock.
    EXPECT_EXIT(
        {
            Mutex other;
            static_assert(sizeof(Mutex) == sizeof(std::mutex), "the two mutexes share the place");
            // Fresh memory, with no mutex of an earlier test in it.
            void* place = std::malloc(sizeof(Mutex));
            std::mutex* dead = new (place) std::mutex;
            dead->lock();
            other.Lock();
            other.Unlock();
            dead->unlock();
            dead->~mutex();
            Mutex* fresh = new (place) Mutex;
            other.Lock();
            fresh->Lock();
            fresh->Unlock();
            other.Unlock();
            fresh->~Mutex();
            std::free(place);
            std::fflush(stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

TEST(SemaphoreTest, SignalsAreBankedAndEachReleasesOneWait)
{
    Semaphore semaphore;
    // Both signals come before any wait, so they must be counted. If the second were lost, the
    // second Wait would block for good.
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Wait();
    semaphore.Wait();

    Waiter waiter;
    waiter.waits = 2;
    Thread thread;
    thread.Start(&WaitOnSemaphore, &waiter);
    waiter.semaphore.Signal();
    WaitUntil([&] { return waiter.passed.load() == 1; });
    // The thread is now in or near its second wait. The pause gives it time to pass wrongly, so a
    // count that is still 1 means that one signal released one wait.
    Thread::Sleep(0.02);
    EXPECT_EQ(1, waiter.passed.load());
    waiter.semaphore.Signal();
    thread.Join(false);
    EXPECT_EQ(2, waiter.passed.load());
}

// Shared with a signal handler, which can't take a parameter of the test's own, so it is a global.
// The handler does nothing but an atomic increment, as few operations are allowed there.
std::atomic<int> g_SignalsHandled{0};
void CountSignal(int)
{
    g_SignalsHandled++;
}

TEST(SemaphoreTest, ASignalHandlerDoesNotEndTheWait)
{
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = &CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: the platform wait returns EINTR
    // The earlier handling of the signal is kept in `previous` and put back at the end, so that
    // other tests don't run with this handler.
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));

    ConsoleCapture capture;
    Waiter waiter;
    Thread thread;
    thread.Start(&WaitOnSemaphore, &waiter);
    Thread::Sleep(0.02);
    for (int i = 0; i < 3; ++i)
    {
        // The count is read before the signal is sent, so its handling can't be missed. The
        // signals go one at a time because equal pending signals can merge into one.
        int before = g_SignalsHandled.load();
        // Aimed at the waiting thread; a signal sent to the whole process could be handled by
        // another thread and interrupt no wait.
        pthread_kill(thread.GetNativeHandle().m_Thread, SIGUSR1);
        WaitUntil([&] { return g_SignalsHandled.load() > before; });
    }
    Thread::Sleep(0.02);
    EXPECT_EQ(0, waiter.passed.load());
    waiter.semaphore.Signal();
    thread.Join(false);
    EXPECT_EQ(1, waiter.passed.load());
    // The interrupted waits are resumed silently, with no error on the console.
    EXPECT_EQ("", capture.Text());
    sigaction(SIGUSR1, &previous, nullptr);
}

struct Contended
{
    SemaphoreLock lock;
    long counter = 0; // guarded by the lock only
    int rounds = 0;
};

// Splits the increment into a read and a write, and yields between them in every 64th round (i =
// 0, 64, 128 and so on). If two threads were inside at once, both could write the same value and
// an increment would be lost.
int IncrementUnderLock(void* userData)
{
    Contended* contended = static_cast<Contended*>(userData);
    for (int i = 0; i < contended->rounds; ++i)
    {
        contended->lock.Lock();
        long value = contended->counter;
        if ((i & 63) == 0)
            sched_yield();
        contended->counter = value + 1;
        contended->lock.Unlock();
    }
    return 0;
}

TEST(SemaphoreLockTest, ExcludesUnderContention)
{
    Contended contended;
    contended.rounds = 20000;
    Thread threads[4];
    for (Thread& thread : threads)
        thread.Start(&IncrementUnderLock, &contended);
    for (Thread& thread : threads)
        thread.Join(false);
    // Four threads of 20000 rounds make 80000 if no increment was lost. The lock's counter is back
    // at 0 once nobody holds it or waits for it.
    EXPECT_EQ(4L * 20000, contended.counter);
    EXPECT_EQ(0, contended.lock.GetCounter());
}

// `release` keeps a thread inside the lock until the test lets it go, and `entered` counts the
// threads that have got in so far.
struct HandOver
{
    SemaphoreLock lock;
    Semaphore release;
    std::atomic<int> entered{0};
};

int HoldUntilReleased(void* userData)
{
    HandOver* handOver = static_cast<HandOver*>(userData);
    handOver->lock.Lock();
    handOver->entered++;
    handOver->release.Wait();
    handOver->lock.Unlock();
    return 0;
}

// TryLock takes only a free lock, and a lock taken so is handed on by its
// Unlock like any other: to a waiter when there is one.
TEST(SemaphoreLockTest, TryLockTakesOnlyAFreeLock)
{
    HandOver handOver;
    ASSERT_TRUE(handOver.lock.TryLock());
    EXPECT_FALSE(handOver.lock.TryLock());
    // The counter covers the holder and the waiters. The failed TryLock added nothing, so it is 1,
    // and it becomes 2 when the other thread queues up in Lock.
    EXPECT_EQ(1, handOver.lock.GetCounter());
    Thread waiter;
    waiter.Start(&HoldUntilReleased, &handOver);
    WaitUntil([&] { return handOver.lock.GetCounter() == 2; });
    EXPECT_EQ(0, handOver.entered.load());
    handOver.lock.Unlock();
    WaitUntil([&] { return handOver.entered.load() == 1; });
    EXPECT_FALSE(handOver.lock.TryLock()) << "the waiter holds it now";
    handOver.release.Signal();
    waiter.Join(false);
    EXPECT_EQ(0, handOver.lock.GetCounter());
    EXPECT_TRUE(handOver.lock.TryLock());
    handOver.lock.Unlock();
}

TEST(SemaphoreLockTest, EachUnlockHandsTheLockToExactlyOneWaiter)
{
    HandOver handOver;
    Thread threads[3];
    for (Thread& thread : threads)
        thread.Start(&HoldUntilReleased, &handOver);
    // A counter of 3 means one holder and two waiters, so all three threads have reached the lock
    // before the first hand-over.
    WaitUntil([&] { return handOver.lock.GetCounter() == 3; });
    EXPECT_EQ(1, handOver.entered.load());

    // In a round one signal lets the holder unlock, and one waiter takes over. Round 1 ends with 2
    // entered and a counter of 2, round 2 with 3 entered and a counter of 1. The last holder is
    // released after the loop.
    for (int holder = 1; holder <= 2; ++holder)
    {
        handOver.release.Signal();
        WaitUntil([&] { return handOver.entered.load() == holder + 1; });
        Thread::Sleep(0.02);
        EXPECT_EQ(holder + 1, handOver.entered.load());
        EXPECT_EQ(3 - holder, handOver.lock.GetCounter());
    }
    handOver.release.Signal();
    for (Thread& thread : threads)
        thread.Join(false);
    EXPECT_EQ(0, handOver.lock.GetCounter());
}

} // namespace
