#include <gtest/gtest.h>

#include "Runtime/Kinvora/AnimatorRecorder.h"
#include "Runtime/Kinvora/AnimatorMemory.h"
#include "Tests/Animation/ControllerFixture.h"
#include "Tests/Core/Objects/ObjectTestSupport.h"
#include "Tools/DataBuilder/SampleAvatars.h"

namespace animator_recorder_tests
{
using namespace controller_fixture;

// The working memory of one animator of the two-state controller, in
// scattered blocks; each recorded frame is marked by its layer weight.
struct ArLiveMemory
{
    memory::ChainedAllocator allocator{1024};
    AvatarEvalMemory* root = nullptr;

    ArLiveMemory()
    {
        AvatarPathTable paths;
        AvatarConstant* avatar = BuildSampleAvatarConstant(kSampleAvatarChain, allocator, paths);
        ControllerConstant* controller = TwoStateController(allocator);
        ControllerClipSet* clips = CreateControllerClipSet(*controller, allocator);
        root = CreateAvatarEvalMemory(avatar, allocator);
        root->m_ControllerMemory.Set(CreateControllerMemory(*controller, *avatar, *clips, nullptr, allocator));
    }
    void Mark(float weight) { root->m_ControllerMemory->m_LayerWeights[0] = weight; }
};

float ArMark(const AvatarEvalMemory* frame)
{
    return frame ? frame->m_ControllerMemory->m_LayerWeights[0] : -1.0f;
}

// A ring of three keeps the newest three of five frames; seeking picks the
// last frame not later than the time, clamped to the recorded range, and
// each kept block is a working copy of the memory as it was.
TEST(AnimatorRecorder, ARingKeepsTheNewestFramesAndSeeksWithinThem)
{
    ArLiveMemory live;
    AnimatorRecorder recorder(kMemAnimation);
    EXPECT_EQ(-1.0f, recorder.GetStartTime());
    EXPECT_EQ(-1.0f, recorder.GetStopTime());
    EXPECT_EQ(-1.0f, recorder.GetCursorTime());
    float frameTime = 5;
    EXPECT_EQ(nullptr, recorder.SeekToTime(0, frameTime));

    ASSERT_EQ(3, recorder.Init(3));
    EXPECT_EQ(-1.0f, recorder.GetStartTime()) << "nothing recorded yet";
    for (int i = 0; i < 5; ++i)
    {
        live.Mark(float(i + 1));
        recorder.RecordFrame(0.1f, *live.root);
    }
    EXPECT_FLOAT_EQ(0.2f, recorder.GetStartTime());
    EXPECT_FLOAT_EQ(0.4f, recorder.GetStopTime());
    EXPECT_FLOAT_EQ(0.4f, recorder.GetCursorTime());

    const struct
    {
        float time;
        float frameTime;
        float mark;
    } seeks[] = {{0.0f, 0.2f, 3}, {0.25f, 0.2f, 3}, {0.31f, 0.3f, 4}, {0.4f, 0.4f, 5}, {7.0f, 0.4f, 5}};
    for (const auto& s : seeks)
    {
        const AvatarEvalMemory* frame = recorder.SeekToTime(s.time, frameTime);
        EXPECT_FLOAT_EQ(s.frameTime, frameTime) << "seek to " << s.time;
        EXPECT_EQ(s.mark, ArMark(frame)) << "seek to " << s.time;
        EXPECT_FLOAT_EQ(s.frameTime, recorder.GetCursorTime());
    }
    live.Mark(99);
    EXPECT_EQ(5.0f, ArMark(recorder.SeekToTime(1, frameTime))) << "a frame is a copy, not the live memory";
}

TEST(AnimatorRecorder, CapacityLimitsAndUninitialisedRecording)
{
    ArLiveMemory live;
    AnimatorRecorder recorder(kMemAnimation);
    {
        LogCapture log;
        recorder.RecordFrame(0.1f, *live.root);
        EXPECT_EQ(1u, log.Count("Could not record Animator. Frame allocation has failed."));
    }
    EXPECT_EQ(-1.0f, recorder.GetStopTime()) << "nothing is stored before Init";
    {
        LogCapture log;
        EXPECT_EQ(10000, recorder.Init(20000));
        EXPECT_EQ(1u, log.Count("Could not allocate requested frameCount for Animator Recording. 10000 frames where "
                                "allocated."));
    }
    {
        LogCapture log;
        EXPECT_EQ(0, recorder.Init(0));
        EXPECT_EQ(0, recorder.Init(-4));
        EXPECT_EQ("", log.Text());
    }
    for (int i = 0; i < 50; ++i)
    {
        live.Mark(float(i));
        recorder.RecordFrame(0.5f, *live.root);
    }
    EXPECT_EQ(0.0f, recorder.GetStartTime()) << "without limit nothing is dropped";
    EXPECT_FLOAT_EQ(24.5f, recorder.GetStopTime());
    float frameTime = 0;
    EXPECT_EQ(0.0f, ArMark(recorder.SeekToTime(-1, frameTime)));
    EXPECT_EQ(49.0f, ArMark(recorder.SeekToTime(100, frameTime)));
}

// Recording again after a seek back continues from the sought frame: later
// frames are replaced, and the ring's overwritten slot gives its block back
// (the leak check of the sanitizer build sees the rest).
TEST(AnimatorRecorder, RecordingAfterASeekBackContinuesFromTheSoughtFrame)
{
    for (int capacity : {0, 4})
    {
        ArLiveMemory live;
        AnimatorRecorder recorder(kMemAnimation);
        recorder.Init(capacity);
        for (int i = 0; i < 4; ++i)
        {
            live.Mark(float(i));
            recorder.RecordFrame(1, *live.root);
        }
        float frameTime = 0;
        ASSERT_EQ(1.0f, ArMark(recorder.SeekToTime(1.5f, frameTime)));
        live.Mark(42);
        recorder.RecordFrame(0.25f, *live.root);
        EXPECT_FLOAT_EQ(1.25f, recorder.GetStopTime()) << "capacity " << capacity;
        EXPECT_EQ(42.0f, ArMark(recorder.SeekToTime(1.3f, frameTime))) << "capacity " << capacity;
        EXPECT_EQ(0.0f, recorder.GetStartTime()) << "capacity " << capacity;
        EXPECT_EQ(0.0f, ArMark(recorder.SeekToTime(0, frameTime)));
    }
}
} // namespace animator_recorder_tests
