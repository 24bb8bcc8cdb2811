/*
 * Checks how DelayedCallManager orders, filters, repeats, cancels and cleans up scheduled calls.
 * The fixture sets the clock to 10.0, a test schedules callbacks against target objects by
 * instance id, moves the time forward and calls Update with a mode mask, since nothing runs until
 * a pass asks for it. Callbacks are plain functions without a test object, so they report through
 * file-level pointers that the fixture or the test must set first. What ran and what was cleaned
 * up is then compared with the expected order and counts.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Player/PlayerObjectTest.h"
#include "Tests/Player/VirtualClock.h"

namespace
{
struct CallRecord
{
    std::vector<std::string> calls;
    int cleanups = 0;
};
// Points at the running test's m_Record. SetUp sets it anew for each test, so it must not be read
// before SetUp.
CallRecord* g_Record = nullptr;

// Callbacks record the text carried as user data.
void Record(Object* object, void* userData)
{
    // A callback that runs must receive a live target; a call whose object is gone is expected
    // never to get here.
    EXPECT_NE(object, nullptr);
    g_Record->calls.push_back(static_cast<const char*>(userData));
}
// Ignores the data pointer and just counts, so a clean-up that runs twice shows up as 2 where 1 is
// expected.
void CountCleanup(void*)
{
    g_Record->cleanups++;
}

class DelayedCallTest : public PlayerObjectTest
{
protected:
    VirtualClockScope clock;
    TimeManager* timeManager = nullptr;
    DelayedCallManager* calls = nullptr;
    // Targets of the calls: ids 1, 2 and 3 of the tests name these.
    int32_t ids[4] = {};

    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        g_Record = &m_Record;
        // Index 0 stays 0 so that the tests can use the numbers 1 to 3 directly.
        for (int i = 1; i <= 3; ++i)
            ids[i] = MakeGameObject("Target")->GetInstanceID();
        timeManager = MakeManager<TimeManager>(kTimeManager);
        calls = MakeManager<DelayedCallManager>(kDelayedCallManager);
        // Delays count from here: a call scheduled with 0.3 is due at 10.3. Tests that set a later
        // time choose it relative to this 10.0.
        timeManager->SetTime(10.0);
    }
    // Deletes the object but leaves its id in ids, so calls already scheduled for it now point at
    // a target that no longer resolves.
    void Gone(int which) { DeleteObject(FindObjectLocked(ids[which])); }
    TimeManager& Time() { return *timeManager; }

    CallRecord m_Record;
};

std::vector<std::string> V(std::initializer_list<const char*> items)
{
    return std::vector<std::string>(items.begin(), items.end());
}
} // namespace

// Scheduled out of order on purpose. The due times are c 10.3, a1 10.1, b 10.2, a2 10.1 and later
// 10.5, so a pass at 10.35 runs a1, a2, b, c and leaves one call. The tie at 10.1 is settled by
// scheduling order although the targets differ.
TEST_F(DelayedCallTest, DueCallsRunInDueTimeOrderTiesInSchedulingOrder)
{
    calls->Schedule(Record, ids[1], 0.3f, (void*)"c", 0, nullptr, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[1], 0.1f, (void*)"a1", 0, nullptr, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[2], 0.2f, (void*)"b", 0, nullptr, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[3], 0.1f, (void*)"a2", 0, nullptr, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[1], 0.5f, (void*)"later", 0, nullptr, kRunDynamicFrameRate);
    Time().SetTime(10.35);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(m_Record.calls, V({"a1", "a2", "b", "c"}));
    EXPECT_EQ(calls->GetCallCount(), 1u);
}

// The "both" entry shares a bit with the fixed and the dynamic mode. The fixed pass comes first
// and uses it up, as it is a one-shot call, so the first dynamic pass finds "frame" alone and the
// second finds nothing.
TEST_F(DelayedCallTest, PassRunsOnlyCallsWhoseModeSharesABit)
{
    struct Case
    {
        const char* name;
        int mode;
    } cases[] = {{"fixed", kRunFixedFrameRate}, {"frame", kRunDynamicFrameRate},
                 {"start", kRunStartupFrame},   {"load", kAfterLoadingCompleted},
                 {"end", kEndOfFrame},          {"both", 3}};
    for (const Case& c : cases)
        calls->Schedule(Record, ids[1], 0.0f, (void*)c.name, 0, nullptr, c.mode);

    const struct
    {
        int mask;
        std::vector<std::string> ran;
    } passes[] = {{kRunStartupFrame, V({"start"})},      {kRunFixedFrameRate, V({"fixed", "both"})},
                  {kRunDynamicFrameRate, V({"frame"})},  {kEndOfFrame, V({"end"})},
                  {kAfterLoadingCompleted, V({"load"})}, {kRunDynamicFrameRate, V({})}};
    for (const auto& pass : passes)
    {
        m_Record.calls.clear();
        calls->Update(pass.mask);
        EXPECT_EQ(m_Record.calls, pass.ran) << "mask " << pass.mask;
    }
    EXPECT_EQ(calls->GetCallCount(), 0u);
}

namespace
{
// Schedules a second call on the same object from within a running one and hands its own user data
// on, so the inner call writes to the test's vector. The unary plus turns the lambda into a plain
// function pointer.
void ScheduleZeroDelayFromInside(Object* object, void* userData)
{
    GetDelayedCallManager().Schedule(
        +[](Object*, void* text) { (*static_cast<std::vector<std::string>*>(text)).push_back("inner"); },
        object->GetInstanceID(), 0.0f, userData, 0, nullptr, kRunDynamicFrameRate);
}
} // namespace

// If the inner call ran in the pass that created it, a callback that keeps rescheduling itself
// with no delay would never let Update return. After the first pass it is therefore still counted
// as waiting.
TEST_F(DelayedCallTest, ZeroDelayScheduledInsideAPassRunsInTheNextMatchingPass)
{
    std::vector<std::string> ran;
    calls->Schedule(ScheduleZeroDelayFromInside, ids[1], 0.0f, &ran, 0, nullptr, kRunDynamicFrameRate);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(calls->GetCallCount(), 1u);
    calls->Update(kEndOfFrame); // not its mode
    EXPECT_TRUE(ran.empty());
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(ran, V({"inner"}));
}

// Two passes in the same frame must both leave the call alone even though it is due at once.
// Time().Update() is what moves the frame count on and releases it.
TEST_F(DelayedCallTest, NextFrameFlagHoldsADueCallUntilTheNextFrame)
{
    calls->Schedule(Record, ids[1], 0.0f, (void*)"next", 0, nullptr, kRunDynamicFrameRate | kWaitForNextFrame);
    calls->Update(kRunDynamicFrameRate);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(m_Record.calls.empty());
    Time().Update(); // frame count + 1
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(m_Record.calls, V({"next"}));
}

// Deleting the target does not remove its call straight away. The entry waits until it is due at
// 10.5, and the pass at 11.0 then drops it, running the clean-up but not the callback. The second
// pass at 11.0 proves the clean-up is not repeated.
TEST_F(DelayedCallTest, GoneTargetNeverRunsAndCleansUpOnce)
{
    char data[] = "gone";
    calls->Schedule(Record, ids[2], 0.5f, data, 0, CountCleanup, kRunDynamicFrameRate);
    Gone(2);
    calls->Update(kRunDynamicFrameRate); // not due yet
    EXPECT_EQ(m_Record.cleanups, 0);
    Time().SetTime(11.0);
    calls->Update(kRunDynamicFrameRate);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(m_Record.calls.empty());
    EXPECT_EQ(m_Record.cleanups, 1);
    EXPECT_EQ(calls->GetCallCount(), 0u);
}

namespace
{
int32_t g_CancelTarget = 0;
// Records itself, then cancels the Record calls of g_CancelTarget while the pass is still running.
// The null predicate means object and callback alone decide the match.
void CancelTarget(Object* object, void* userData)
{
    Record(object, userData);
    GetDelayedCallManager().CancelCallInfo(g_CancelTarget, Record, nullptr, nullptr);
}

void CountRepeat(Object*, void* userData)
{
    ++*static_cast<int*>(userData);
}

// Compares the characters and not the addresses, because equal string literals need not share one
// address.
bool SameText(void* userData, void* matchData)
{
    return std::string(static_cast<const char*>(userData)) == static_cast<const char*>(matchData);
}
} // namespace

// All three calls are due at 10.1, so the cancelled one is the very next in line. A pass that held
// on to that entry would run it or step through freed memory; instead its clean-up runs once and
// "third" still gets its turn.
TEST_F(DelayedCallTest, CancellingTheNextCallFromInsideACallbackSkipsItOnly)
{
    g_CancelTarget = ids[2];
    calls->Schedule(CancelTarget, ids[1], 0.1f, (void*)"first", 0, nullptr, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[2], 0.1f, (void*)"cancelled", 0, CountCleanup, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[3], 0.1f, (void*)"third", 0, nullptr, kRunDynamicFrameRate);
    Time().SetTime(10.2);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(m_Record.calls, V({"first", "third"}));
    EXPECT_EQ(m_Record.cleanups, 1);
}

TEST_F(DelayedCallTest, RepeatingCallCatchesUpWithinOnePass)
{
    int count = 0;
    calls->Schedule(CountRepeat, ids[1], 0.5f, &count, 0.01f, nullptr, kRunDynamicFrameRate);
    Time().SetTime(10.6);
    calls->Update(kRunDynamicFrameRate);
    // Due at 10.5 and then every 0.01 s up to 10.6: about eleven runs.
    EXPECT_GE(count, 10);
    // The range allows for rounding: 0.01f is not exact, so the run nominally due at 10.6 may fall
    // just before or just after the pass time.
    EXPECT_LE(count, 11);
    EXPECT_EQ(calls->GetCallCount(), 1u); // still scheduled
    const int afterFirstPass = count;
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(count, afterFirstPass); // nothing left that is due
}

TEST_F(DelayedCallTest, RepeatingCallWithoutDelayRunsOnceInItsFirstPass)
{
    // A one-shot zero delay sorts first (dated a second back); a repeating
    // one must not replay that second as missed periods.
    int count = 0;
    calls->Schedule(CountRepeat, ids[1], 0.0f, &count, 0.04f, nullptr, kRunDynamicFrameRate);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(count, 1);
    // The next period is due at 10.04 and the one after at 10.08, so a pass at 10.05 adds exactly
    // one run.
    Time().SetTime(10.05);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(count, 2); // the next period, once
}

// The call is due at 100001 and the pass comes at 100002. Catching up that second in steps of 1e-9
// would take about a billion runs, so one run for each of the two passes is expected instead.
TEST_F(DelayedCallTest, RepeatRateBelowTimeResolutionRunsOncePerPass)
{
    int count = 0;
    Time().SetTime(100000.0);
    calls->Schedule(CountRepeat, ids[1], 1.0f, &count, 1e-9f, nullptr, kRunDynamicFrameRate);
    Time().SetTime(100002.0);
    calls->Update(kRunDynamicFrameRate);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(count, 2);
}

// A value that is not a number compares false with everything and would break the sorting of the
// queue. Each case therefore schedules an ordinary call for 10.1 next to the odd one and checks
// that it still runs in its place.
TEST_F(DelayedCallTest, NonFiniteDelaysAndRatesKeepTheOrderForLaterCalls)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float delay, rate;
        int runs; // over two passes, at 10.2 and 10.4
        size_t errors;
    } cases[] = {
        {"nan delay", nan, 0.0f, 1, 1}, // refused and read as no delay
        {"nan rate", 0.05f, nan, 1, 1}, // refused: a one-shot call
        {"inf delay", inf, 0.0f, 0, 0}, // never due
        // Due at once; its next period, a largest float later, lands at 0
        // and is due too; the one after that never.
        {"-inf delay, inf rate", -inf, inf, 2, 0},
    };
    for (const Case& c : cases)
    {
        m_Record = CallRecord();
        // Removes what the previous case left waiting, such as the call with the infinite delay,
        // which never becomes due.
        calls->ClearAll();
        Time().SetTime(10.0);
        LogCapture log;
        calls->Schedule(Record, ids[1], c.delay, (void*)c.name, c.rate, nullptr, kRunDynamicFrameRate);
        calls->Schedule(Record, ids[2], 0.1f, (void*)"later", 0, nullptr, kRunDynamicFrameRate);
        Time().SetTime(10.2);
        calls->Update(kRunDynamicFrameRate);
        Time().SetTime(10.4);
        calls->Update(kRunDynamicFrameRate);
        // The runs of the case all stand before "later", so they must happen in the first pass.
        // With "nan rate", for example, the call is due at 10.05 and "later" at 10.1.
        std::vector<std::string> expected(size_t(c.runs), c.name);
        expected.push_back("later");
        EXPECT_EQ(m_Record.calls, expected) << c.name;
        EXPECT_EQ(log.Count("that is not a number"), c.errors) << c.name;
    }
}

// The clock is never moved, so nothing runs and the null data given to CountRepeat is never read.
// Cancelling "y" takes four calls to three, and cancelling both callbacks of the first object
// leaves the second object's call.
TEST_F(DelayedCallTest, CancelAndQueryByObjectCallbackAndPredicate)
{
    calls->Schedule(Record, ids[1], 1.0f, (void*)"x", 0, nullptr, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[1], 1.0f, (void*)"y", 0, nullptr, kRunDynamicFrameRate);
    calls->Schedule(CountRepeat, ids[1], 1.0f, nullptr, 0, nullptr, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[2], 1.0f, (void*)"x", 0, nullptr, kRunDynamicFrameRate);

    EXPECT_TRUE(calls->HasDelayedCall(ids[1], Record, SameText, (void*)"y"));
    EXPECT_FALSE(calls->HasDelayedCall(ids[3], Record, nullptr, nullptr));
    calls->CancelCallInfo(ids[1], Record, SameText, (void*)"y");
    EXPECT_FALSE(calls->HasDelayedCall(ids[1], Record, SameText, (void*)"y"));
    EXPECT_TRUE(calls->HasDelayedCall(ids[1], Record, SameText, (void*)"x"));
    EXPECT_EQ(calls->GetCallCount(), 3u);

    calls->CancelAllCallInfosOf(ids[1], Record, CountRepeat);
    EXPECT_EQ(calls->GetCallCount(), 1u);
    EXPECT_TRUE(calls->HasDelayedCall(ids[2], Record, nullptr, nullptr));
}

namespace
{
std::vector<std::string>* g_CleanedUp = nullptr;
// Records its text; the one named "sibling-canceller" cancels the object's
// other Record calls from inside its own clean-up.
void CleanUpInOrder(void* userData)
{
    const std::string text = static_cast<const char*>(userData);
    g_CleanedUp->push_back(text);
    // Runs a cancel inside a cancel of the same object and callback, while some of the matched
    // calls have not been cleaned up yet.
    if (text == "sibling-canceller")
        GetDelayedCallManager().CancelCallInfo(g_CancelTarget, Record, nullptr, nullptr);
}
} // namespace

// Calls are found by their object: a repeating call found again after each
// run, clean-ups of a cancel in due order (ties in scheduling order), and a
// clean-up that cancels the calls still waiting in that same cancel leaves
// each clean-up run once.
TEST_F(DelayedCallTest, CancelFindsTheObjectsCallsAfterRepeatsAndCleansUpInDueOrderOnce)
{
    std::vector<std::string> cleaned;
    g_CleanedUp = &cleaned;
    int count = 0;
    calls->Schedule(CountRepeat, ids[1], 0.1f, &count, 0.1f, nullptr, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[2], 0.1f, (void*)"other object", 0, nullptr, kRunDynamicFrameRate);
    for (int pass = 1; pass <= 3; ++pass)
    {
        // The extra 0.01 puts each pass clearly after the due times 10.1, 10.2 and 10.3, so
        // rounding cannot shift a run into another pass.
        Time().SetTime(10.0 + 0.1 * pass + 0.01);
        calls->Update(kRunDynamicFrameRate);
    }
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(calls->HasDelayedCall(ids[1], CountRepeat, nullptr, nullptr));
    calls->CancelCallInfo(ids[1], CountRepeat, nullptr, nullptr);
    EXPECT_FALSE(calls->HasDelayedCall(ids[1], CountRepeat, nullptr, nullptr));
    EXPECT_EQ(calls->GetCallCount(), 0u);

    g_CancelTarget = ids[3];
    calls->Schedule(Record, ids[3], 2.0f, (void*)"late", 0, CleanUpInOrder, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[3], 1.0f, (void*)"early", 0, CleanUpInOrder, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[3], 1.0f, (void*)"sibling-canceller", 0, CleanUpInOrder, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[3], 3.0f, (void*)"last", 0, CleanUpInOrder, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[1], 1.0f, (void*)"kept", 0, CleanUpInOrder, kRunDynamicFrameRate);
    // "early" and "sibling-canceller" are both due first and keep their scheduling order, then
    // come "late" and "last". The nested cancel may clean those two up itself, but neither may
    // appear twice. "kept" belongs to another object and stays.
    calls->CancelCallInfo(ids[3], Record, nullptr, nullptr);
    EXPECT_EQ(cleaned, V({"early", "sibling-canceller", "late", "last"}));
    EXPECT_EQ(calls->GetCallCount(), 1u);
    EXPECT_TRUE(calls->HasDelayedCall(ids[1], Record, SameText, (void*)"kept"));
    calls->ClearAll();
    EXPECT_EQ(cleaned.back(), "kept");
    g_CleanedUp = nullptr;
}

// Deleting the manager clears its queue. Two of the three calls carry data, one of them repeating,
// so two clean-ups run and no callback does.
TEST_F(DelayedCallTest, ClearingRunsEveryCleanupThatHasData)
{
    char data[] = "d";
    calls->Schedule(Record, ids[1], 1.0f, data, 0, CountCleanup, kRunDynamicFrameRate);
    calls->Schedule(Record, ids[1], 2.0f, nullptr, 0, CountCleanup, kRunDynamicFrameRate); // no data: no clean-up
    calls->Schedule(Record, ids[2], 3.0f, data, 0.5f, CountCleanup, kRunDynamicFrameRate);
    DeleteObject(calls);
    // The manager is gone, so the fixture's pointer must not be used any more.
    calls = nullptr;
    EXPECT_EQ(m_Record.cleanups, 2);
    EXPECT_TRUE(m_Record.calls.empty());
}

// Each round fills the queue with 2000 entries and empties it in one pass. Running them must leave
// the pool's block count as it was, which means that the blocks are kept and not given back one by
// one.
TEST_F(DelayedCallTest, EntriesComeFromThePoolAndItsBlocksAreReused)
{
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 2000; ++i)
            calls->Schedule(Record, ids[1], 0.0f, (void*)"n", 0, nullptr, kEndOfFrame);
        const size_t blocks = calls->GetPool().GetBlockCount();
        EXPECT_GT(blocks, 0u);
        m_Record.calls.clear();
        calls->Update(kEndOfFrame);
        EXPECT_EQ(m_Record.calls.size(), 2000u);
        EXPECT_EQ(calls->GetPool().GetBlockCount(), blocks);
    }
    EXPECT_STREQ(calls->GetPool().GetName(), "mempoolalloc");
}
