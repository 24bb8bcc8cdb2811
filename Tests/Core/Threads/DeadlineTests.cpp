#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/Core/Threads/Deadline.h"

// Work past its deadline has `late` called once while it still runs; work
// within it never has, and returns at once rather than at the deadline.
TEST(RunWithDeadline, CallsLateOnlyForWorkPastItsDeadline)
{
    std::atomic<int> lateCalls{0};
    std::atomic<bool> workRunningWhenLate{false};
    std::atomic<bool> working{false};
    RunWithDeadline(
        [&] {
            working = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            working = false;
        },
        0.05,
        [&] {
            workRunningWhenLate = working.load();
            ++lateCalls;
        });
    EXPECT_EQ(1, lateCalls.load());
    EXPECT_TRUE(workRunningWhenLate.load());

    lateCalls = 0;
    int ran = 0;
    const auto start = std::chrono::steady_clock::now();
    RunWithDeadline([&] { ++ran; }, 30.0, [&] { ++lateCalls; });
    EXPECT_EQ(1, ran);
    EXPECT_EQ(0, lateCalls.load());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
