#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/Application/DisplayLink.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

TEST(RunLoop, DeferredCallsRunOnTheNextTurnAndCallsTheyQueueWaitAnotherTurn)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<int> order;
    loop.PerformOnNextTurn(
        [&]()
        {
            order.push_back(1);
            loop.PerformOnNextTurn([&]() { order.push_back(3); });
        });
    loop.PerformOnNextTurn([&]() { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    loop.RunOneTurn();
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    loop.RunOneTurn();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

TEST(RunLoop, DisplayLinkFiresOnEveryIntervalthRefreshAndRunStopsAfterExactTickCount)
{
    RunLoop& loop = RunLoop::Main();
    loop.SetClockMode(RunLoop::kVirtualClock);
    int fired = 0;
    DisplayLink link([&]() { ++fired; });
    link.SetFrameInterval(2);
    link.AddToMainRunLoop();

    const uint64_t refreshesBefore = loop.Refreshes();
    const double timeBefore = loop.Now();
    loop.Run(5);
    EXPECT_EQ(5, fired);
    EXPECT_EQ(10u, loop.Refreshes() - refreshesBefore);
    // The virtual clock advances one sixtieth of a second per refresh.
    EXPECT_DOUBLE_EQ(10.0 / 60.0, loop.Now() - timeBefore);

    link.SetFrameInterval(0); // ignored: an interval is at least 1
    EXPECT_EQ(2, link.GetFrameInterval());
    link.Invalidate();
    loop.RunOneTurn();
    loop.RunOneTurn();
    EXPECT_EQ(5, fired);
}

TEST(RunLoop, CallsFromOtherThreadsRunOnTheLoopThread)
{
    RecordMainThread();
    RunLoop& loop = RunLoop::Main();
    bool ranOnMain = false;
    int ran = 0;
    std::thread t(
        [&]()
        {
            loop.PerformOnNextTurn(
                [&]()
                {
                    ranOnMain = CurrentThreadIsMainThread();
                    ++ran;
                });
        });
    t.join();
    EXPECT_EQ(0, ran);
    loop.RunOneTurn();
    EXPECT_EQ(1, ran);
    EXPECT_TRUE(ranOnMain);
}

TEST(RunLoop, StopEndsRunBeforeTheTickLimit)
{
    RunLoop& loop = RunLoop::Main();
    int fired = 0;
    DisplayLink link(
        [&]()
        {
            if (++fired == 3)
                loop.Stop();
        });
    link.AddToMainRunLoop();
    loop.Run(100);
    EXPECT_EQ(3, fired);
}

TEST(RunLoop, ABoundedHeadlessRunWithoutDisplayLinksEnds)
{
    RunLoop& loop = RunLoop::Main();
    loop.SetClockMode(RunLoop::kVirtualClock);
    const uint64_t before = loop.Refreshes();
    testing::internal::CaptureStdout();
    loop.Run(2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(2u * 60u + 600u, loop.Refreshes() - before);
    EXPECT_NE(std::string::npos, out.find("the display links made 0 of 2 ticks")) << out;
}
