#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/MuscleClip.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/MuscleClipBaker.h"

using namespace kinvora;
using kinvora::memory::ChainedAllocator;

namespace
{
class MuscleClipSamplingTest : public AnimationTest
{
};

// A clip's curves baked into its muscle clip sample to the curves' values,
// forward and after the time went back.
TEST_F(MuscleClipSamplingTest, ABakedClipSamplesItsCurves)
{
    AnimationClip* clip = NewClip("baked");
    clip->m_AnimationType = AnimationClip::kGeneric;
    std::vector<AnimationCurve> curves(2);
    curves[0] = Linear(0, 0, 2, 4);
    curves[1].AddKey(Keyframe(0, 1));
    Keyframe end(1, 3);
    curves[1].AddKey(end);
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(clip->GetAllocator(), 16);
    muscle->m_Clip.Set(muscle_clip_baker::BakeClip(curves, clip->GetAllocator()));
    clip->InstallMuscleClip(muscle, 1680);
    ASSERT_NE(nullptr, clip->GetMuscleClip());
    const Clip& data = *clip->GetMuscleClip()->m_Clip.Get();
    ASSERT_EQ(2u, GetClipCurveCount(data));
    StreamedClipCursor cursor;
    float out[2];
    for (float t : {0.0f, 0.5f, 0.9f, 0.25f, 1.5f})
    {
        SampleClip(data, cursor, t, out);
        EXPECT_NEAR(curves[0].EvaluateClamped(t), out[0], 1e-5f) << t;
        if (t <= 1)
            EXPECT_NEAR(curves[1].EvaluateClamped(t), out[1], 1e-5f) << t;
    }
}

// One streamed, two dense and three constant curves: index 2 is dense
// column 1 and index 4 the second constant; dense frame 3 of a clip
// beginning at 0.5 with 30 samples a second is at 0.6.
TEST_F(MuscleClipSamplingTest, CurvesAreNumberedStreamedDenseConstant)
{
    ChainedAllocator chain(4096);
    Clip* clip = memory::Construct<Clip>(chain, 4);
    std::vector<AnimationCurve> streamed(1);
    streamed[0].AddKey(Keyframe(0, 7));
    Clip* baked = muscle_clip_baker::BakeClip(streamed, chain);
    clip->m_StreamedClip.dataSize = baked->m_StreamedClip.dataSize;
    clip->m_StreamedClip.data.Set(baked->m_StreamedClip.data.Get());
    clip->m_StreamedClip.curveCount = 1;
    float* samples = memory::ConstructArray<float>(chain, 8, 4);
    for (int i = 0; i < 8; ++i)
        samples[i] = float(i); // frame f: columns (2f, 2f + 1)
    clip->m_DenseClip.m_FrameCount = 4;
    clip->m_DenseClip.m_CurveCount = 2;
    clip->m_DenseClip.m_SampleRate = 30;
    clip->m_DenseClip.m_BeginTime = 0.5f;
    clip->m_DenseClip.m_SampleArraySize = 8;
    clip->m_DenseClip.m_SampleArray.Set(samples);
    float* constants = memory::ConstructArray<float>(chain, 3, 4);
    constants[0] = 10, constants[1] = 11, constants[2] = 12;
    clip->m_ConstantClip.dataSize = 3;
    clip->m_ConstantClip.data.Set(constants);
    StreamedClipCursor cursor;
    float out[6];
    SampleClip(*clip, cursor, 0.5f + 3.0f / 30.0f, out);
    EXPECT_EQ(7.0f, out[0]);
    EXPECT_NEAR(7.0f, out[2], 1e-4f); // dense column 1 of frame 3
    EXPECT_EQ(11.0f, out[4]);
    // Beyond the last frame the dense samples hold it.
    SampleClip(*clip, cursor, 9.0f, out);
    EXPECT_NEAR(6.0f, out[1], 1e-4f);
}

// A damaged streamed sequence: a frame whose key count runs past the data,
// and a key naming a curve the clip does not have. The walk stops inside
// the data and leaves the curves it knows.
TEST_F(MuscleClipSamplingTest, DamagedStreamedFramesStayInsideTheirData)
{
    ChainedAllocator chain(4096);
    std::vector<uint32_t> words = {
        muscle_clip_baker::FloatBits(0),
        2,
        0,
        muscle_clip_baker::FloatBits(0),
        muscle_clip_baker::FloatBits(0),
        muscle_clip_baker::FloatBits(2),
        muscle_clip_baker::FloatBits(1),
        99,
        0,
        0,
        0,
        0, // a curve index beyond the table
        muscle_clip_baker::FloatBits(0.5f),
        1000000, // far more keys than data
    };
    Clip* clip = memory::Construct<Clip>(chain, 4);
    uint32_t* data = memory::ConstructArray<uint32_t>(chain, uint32_t(words.size()), 4);
    std::memcpy(data, words.data(), words.size() * 4);
    clip->m_StreamedClip.dataSize = uint32_t(words.size());
    clip->m_StreamedClip.data.Set(data);
    clip->m_StreamedClip.curveCount = 1;
    StreamedClipCursor cursor;
    float out[1];
    SampleClip(*clip, cursor, 1.0f, out);
    EXPECT_FLOAT_EQ(3.0f, out[0]); // 1 + 2 d from the frame at 0
    EXPECT_LE(cursor.nextWord, words.size());
}
// Damaged curve counts that add up past 32 bits give a clip of no curves
// that samples nothing, instead of a small total that the sampler then
// writes far beyond.
TEST_F(MuscleClipSamplingTest, CurveCountsThatWrapGiveAnEmptyClip)
{
    ChainedAllocator chain(4096);
    Clip* clip = memory::Construct<Clip>(chain, 4);
    clip->m_StreamedClip.curveCount = 2;
    clip->m_DenseClip.m_CurveCount = 0xFFFFFFFFu;
    EXPECT_EQ(0u, GetClipCurveCount(*clip));
    float out[2] = {7, 7};
    StreamedClipCursor cursor;
    SampleClip(*clip, cursor, 0.5f, out);
    EXPECT_EQ(7.0f, out[0]);
    EXPECT_EQ(7.0f, out[1]);
    clip->m_DenseClip.m_CurveCount = 3;
    EXPECT_EQ(5u, GetClipCurveCount(*clip));
}
} // namespace
