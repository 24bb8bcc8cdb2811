/*
 * Checks the two input sources: accelerometer samples handed to a handler on another thread, and
 * raw finger events turned into touch objects. The motion test has to lock its results and wait
 * for the queue before reading them. The touch test runs on one thread, reusing a single event
 * whose fields carry over from step to step.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Input/MotionManager.h"
#include "Platform/Input/TouchTracker.h"
#include "Platform/Views/PlatformView.h"

TEST(MotionManager, SamplesReachTheHandlerOnTheQueueThreadInOrderWhileUpdatesRun)
{
    MotionManager manager;
    // Guards seen and handlerThread, which the handler writes on the queue thread and the test
    // reads on its own.
    std::mutex lock;
    std::vector<double> seen;
    std::thread::id handlerThread;
    // Its timestamp of 0.5 would show up as the first entry if it were kept.
    manager.DeliverAccelerometerSample({1, 0, 0, 0.5}); // not started: dropped
    manager.StartAccelerometerUpdates(1.0 / 60,
                                      [&](const AccelerometerData& d)
                                      {
                                          std::lock_guard<std::mutex> guard(lock);
                                          seen.push_back(d.timestamp);
                                          handlerThread = std::this_thread::get_id();
                                      });
    EXPECT_TRUE(manager.IsAccelerometerActive());
    for (int i = 1; i <= 50; ++i)
        manager.DeliverAccelerometerSample({0, 0, -1, double(i)});
    // Samples are handled asynchronously; without this wait the count could be read before all 50
    // have arrived.
    manager.WaitUntilIdle();
    {
        // The guard ends with this block, so the lock is free again before the next wait, when a
        // handler might need it.
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_EQ(50u, seen.size());
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(double(i + 1), seen[size_t(i)]);
        EXPECT_NE(std::this_thread::get_id(), handlerThread);
    }
    manager.StopAccelerometerUpdates();
    // Sent after the stop, so the count must stay at 50.
    manager.DeliverAccelerometerSample({0, 0, -1, 99});
    manager.WaitUntilIdle();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(50u, seen.size());
}

TEST(TouchTracker, FingersKeepOneTouchObjectAndLeaveTheReportedSetAfterTheirEnd)
{
    PlatformView view(PlatformRect{0, 0, 320, 480});
    TouchTracker tracker;
    InputEvent e;
    e.type = InputEvent::kTouchBegan;
    e.finger = 3;
    e.x = 100;
    e.y = 60;
    // The third argument is the scale: x = 100 pixels at scale 2 gives 50 points.
    const PlatformTouch* t = tracker.Apply(e, &view, 2.0f, 1.0);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(PlatformTouch::kBegan, t->phase);
    EXPECT_EQ(50.0f, t->location[0]); // pixels to points
    EXPECT_EQ(&view, t->view);
    ASSERT_EQ(1u, tracker.AllTouches().size());

    e.type = InputEvent::kTouchMoved;
    e.x = 120;
    // The same object is updated in place: the old 50 moves to previousLocation and 120 / 2 = 60
    // becomes the location.
    EXPECT_EQ(t, tracker.Apply(e, &view, 2.0f, 1.1));
    EXPECT_EQ(50.0f, t->previousLocation[0]);
    EXPECT_EQ(60.0f, t->location[0]);

    // The end is reported with its event, then the finger is gone; moves of
    // a finger that is not down are dropped.
    e.type = InputEvent::kTouchEnded;
    EXPECT_EQ(t, tracker.Apply(e, &view, 2.0f, 1.2));
    EXPECT_EQ(1u, tracker.AllTouches().size());
    // Ended touches are dropped here, not in Apply, so the end can still be seen while its event
    // is handled.
    tracker.EndEvent();
    EXPECT_TRUE(tracker.AllTouches().empty());
    e.type = InputEvent::kTouchMoved;
    EXPECT_EQ(nullptr, tracker.Apply(e, &view, 2.0f, 1.3));

    // A lost finger leaves the set without an event.
    e.type = InputEvent::kTouchBegan;
    // Finger 3 gets the same touch object back after having been lifted.
    EXPECT_EQ(t, tracker.Apply(e, &view, 2.0f, 1.4));
    e.type = InputEvent::kTouchLost;
    // Unlike an end, a loss takes effect inside Apply, with no EndEvent needed.
    EXPECT_EQ(nullptr, tracker.Apply(e, &view, 2.0f, 1.5));
    EXPECT_TRUE(tracker.AllTouches().empty());
}
