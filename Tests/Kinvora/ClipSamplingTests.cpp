/*
 * Checks that clips give the right curve values from their streamed, dense and constant stores.
 * Clips come from ClipBuilder and are sampled as a whole with SampleClip or one curve at a time
 * with SampleClipCurve. For streamed curves a ClipMemory keeps the last time, the position in the
 * stream and the current keys, so what a call has to do depends on the calls before it. The tests
 * therefore sample forwards, repeatedly and backwards. Others cover refused clips and the release
 * of memories.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Kinvora/Clip.h"
#include "Tests/Kinvora/ClipBuilder.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;

namespace
{
// Two streamed curves: curve 0 is 1 + t until 1.0, then 10 + 2 (t - 1);
// curve 1 is 5, then at 1.0 two keys (7, then 8: the later one holds).
ClipBuilder TwoStreamedCurves()
{
    ClipBuilder builder;
    // The frame at plus infinity closes the stream; ClipIsValid refuses a stream without it.
    builder.Streamed(2)
        .Frame(ClipBuilder::MinusInfinity(), {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 5}})
        .Frame(1.0f, {{0, 0, 0, 2, 10}, {1, 0, 0, 0, 7}, {1, 0, 0, 0, 8}})
        .Frame(ClipBuilder::Infinity(), {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
    return builder;
}

ClipBuilder TwoStreamedCurvesFromZero()
{
    // This stream starts at time 0, so earlier times come before any key. Curve 0 begins as 1 + t,
    // which gives 1.5 at 0.5.
    ClipBuilder builder;
    builder.Streamed(2)
        .Frame(0.0f, {{0, 0, 0, 1, 1}, {1, 0, 0, 0, 5}})
        .Frame(1.0f, {{0, 0, 0, 2, 10}, {1, 0, 0, 0, 7}, {1, 0, 0, 0, 8}})
        .Frame(ClipBuilder::Infinity(), {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
    return builder;
}

// Returns one curve but writes the whole output, so a test can read the other curves from it
// afterwards. The memory carries over from call to call.
float Sample(const Clip& clip, ClipMemory& memory, ClipOutput& output, float time, uint32_t curve)
{
    ClipInput input;
    input.m_Time = time;
    SampleClip(clip, input, memory, output);
    return output.m_CurveValues[curve];
}
} // namespace

TEST(KinvoraClipSampling, StreamedCurvesForwardRepeatedAndRewound)
{
    memory::ChainedAllocator allocator(4096);
    Clip* clip = TwoStreamedCurvesFromZero().Build(allocator);
    ASSERT_TRUE(ClipIsValid(*clip));
    ClipMemory* memory = CreateClipMemory(*clip, GetClipTotalCurveCount(*clip), allocator);
    // One slot more than the clip has curves, with a marker in it to show writes past the end.
    ClipOutput* output = CreateClipOutput(3, allocator);
    output->m_CurveValues[2] = 42;

    EXPECT_FLOAT_EQ(1.5f, Sample(*clip, *memory, *output, 0.5f, 0));
    EXPECT_FLOAT_EQ(5, output->m_CurveValues[1]);
    EXPECT_EQ(42, output->m_CurveValues[2]) << "nothing written past the clip's curves";
    // Passes the frame at 1.0, so the new keys apply: 10 + 2 * 0.5 = 11.
    EXPECT_FLOAT_EQ(11, Sample(*clip, *memory, *output, 1.5f, 0));
    EXPECT_FLOAT_EQ(8, output->m_CurveValues[1]) << "the second key of one curve in a frame holds";

    // Sampling the same time again must leave both the time and the stream position where they
    // are.
    const float time = memory->m_Time;
    const uint32_t offset = memory->m_FrameOffset;
    EXPECT_FLOAT_EQ(11, Sample(*clip, *memory, *output, 1.5f, 0));
    EXPECT_EQ(time, memory->m_Time);
    EXPECT_EQ(offset, memory->m_FrameOffset);

    // Back to 0.5: the same as a fresh memory at 0.5.
    ClipMemory* fresh = CreateClipMemory(*clip, GetClipTotalCurveCount(*clip), allocator);
    // Time goes back across the frame at 1.0, so the keys read there must no longer apply. Both
    // results are kept in locals because the next call writes to the same output.
    const float rewound = Sample(*clip, *memory, *output, 0.5f, 0);
    const float rewoundOther = output->m_CurveValues[1];
    EXPECT_FLOAT_EQ(Sample(*clip, *fresh, *output, 0.5f, 0), rewound);
    EXPECT_FLOAT_EQ(output->m_CurveValues[1], rewoundOther);
    EXPECT_EQ(fresh->m_FrameOffset, memory->m_FrameOffset);

    ClipInput input;
    input.m_Time = 1.25f;
    // The memory stands at 0.5, so this call has to move past the frame at 1.0 by itself: 10 + 2 *
    // 0.25 = 10.5.
    EXPECT_FLOAT_EQ(10.5f, SampleClipCurve(*clip, input, *memory, 0));

    // Before the first frame no key has been read: the cache holds zeros,
    // not whatever the allocator's memory held.
    ClipMemory* early = CreateClipMemory(*clip, GetClipTotalCurveCount(*clip), allocator);
    EXPECT_EQ(0, Sample(*clip, *early, *output, -1.0f, 0));
    EXPECT_EQ(0, output->m_CurveValues[1]);
}

TEST(KinvoraClipSampling, FourLaneEvaluationMatchesOneAtATime)
{
    memory::ChainedAllocator allocator(1 << 16);
    ClipBuilder builder;
    std::vector<ClipKey> first, last;
    // Seven curves make one full group of four and a remainder of three. The coefficients differ
    // from curve to curve, so a mixed-up lane would change a result.
    for (uint32_t c = 0; c < 7; ++c)
    {
        first.push_back({c, 0.1f * c, -0.3f, 1.0f + c, float(c)});
        last.push_back({c, 0, 0, 0, 0});
    }
    builder.Streamed(7).Frame(0, first).Frame(ClipBuilder::Infinity(), last);
    Clip* clip = builder.Build(allocator);
    ClipMemory* all = CreateClipMemory(*clip, 7, allocator);
    // A memory of its own, so the single-curve path has to read the keys itself instead of finding
    // them cached.
    ClipMemory* one = CreateClipMemory(*clip, 7, allocator);
    ClipOutput* output = CreateClipOutput(7, allocator);
    ClipInput input;
    input.m_Time = 0.37f;
    SampleClip(*clip, input, *all, *output);
    // The comparison is exact: both paths must round in the same way, not just come close.
    for (uint32_t c = 0; c < 7; ++c)
        EXPECT_EQ(SampleClipCurve(*clip, input, *one, c), output->m_CurveValues[c]) << c;
}

TEST(KinvoraClipSampling, DenseTable)
{
    memory::ChainedAllocator allocator(4096);
    ClipBuilder builder;
    // Three frames at 10 per second, starting at time 0, so the frame position is time x 10. At
    // 0.15 it is 1.5, halfway between 10 and 20.
    builder.Dense(3, 1, 10, 0, {0, 10, 20});
    Clip* three = builder.Build(allocator);
    ClipBuilder single;
    // With a single frame there is no second sample to blend with, so 7 is expected at any time,
    // even for a time that is not a number.
    single.Dense(1, 1, 10, 0, {7});
    Clip* one = single.Build(allocator);
    struct Row
    {
        float time, three, one;
    } rows[] = {
        {0.1f, 10, 7},     // on a frame
        {0.15f, 15, 7},    // between frames
        {-0.05f, -5, 7},   // half a frame early: extrapolates along frames 0 and 1
        {-0.2f, 0, 7},     // a whole frame early: the first sample
        {0.2f, 20, 7},     // the last frame
        {5.0f, 20, 7},     // after the end
        {1e30f, 20, 7},    // far after the end
        {NAN, 0, 7},       // no time: frame 0
    };
    for (const Row& row : rows)
    {
        float out = -1;
        // Both the whole-clip function and the single-curve function must agree with the table.
        SampleDenseClip(three->m_DenseClip, row.time, &out);
        EXPECT_NEAR(row.three, out, 1e-5f) << row.time;
        EXPECT_NEAR(row.three, SampleDenseClipCurve(three->m_DenseClip, 0, row.time), 1e-5f) << row.time;
        EXPECT_EQ(row.one, SampleDenseClipCurve(one->m_DenseClip, 0, row.time)) << row.time;
    }
}

TEST(KinvoraClipSampling, CurveIndicesSpanTheThreeStores)
{
    memory::ChainedAllocator allocator(4096);
    ClipBuilder builder = TwoStreamedCurves();
    // Indices run through the stores in turn: 0 and 1 are streamed, 2 is dense, 3 and 4 are
    // constants.
    builder.Dense(2, 1, 1, 0, {30, 40}).Constants({100, 200});
    Clip* clip = builder.Build(allocator);
    ASSERT_TRUE(ClipIsValid(*clip));
    ClipMemory* memory = CreateClipMemory(*clip, GetClipTotalCurveCount(*clip), allocator);
    ClipInput input;
    input.m_Time = 0.5f;
    // At 0.5 with one frame per second the value is halfway from 30 to 40.
    EXPECT_FLOAT_EQ(35, SampleClipCurve(*clip, input, *memory, 2)) << "index S: the first dense curve";
    EXPECT_FLOAT_EQ(100, SampleClipCurve(*clip, input, *memory, 3)) << "index S + D: the first constant";

    // A memory that reads one constant copies one, and a total below the
    // other stores copies none.
    ClipMemory* fewer = CreateClipMemory(*clip, 4, allocator);
    EXPECT_EQ(1u, fewer->m_ConstantCount);
    ClipMemory* none = CreateClipMemory(*clip, 1, allocator);
    EXPECT_EQ(0u, none->m_ConstantCount);
    ClipMemory* more = CreateClipMemory(*clip, 50, allocator);
    EXPECT_EQ(2u, more->m_ConstantCount) << "never more constants than the clip has";
    ClipOutput* output = CreateClipOutput(5, allocator);
    // Curve 4 is the second constant, which this memory does not cover, so the marker must
    // survive.
    output->m_CurveValues[4] = -9;
    SampleClip(*clip, input, *fewer, *output);
    EXPECT_EQ(100, output->m_CurveValues[3]);
    EXPECT_EQ(-9, output->m_CurveValues[4]);

    // Constants only.
    ClipBuilder constants;
    constants.Constants({3, 4});
    Clip* onlyConstants = constants.Build(allocator);
    ClipMemory* constantMemory = CreateClipMemory(*onlyConstants, 2, allocator);
    // With no streamed curves there are no keys to keep.
    EXPECT_EQ(nullptr, constantMemory->m_KeyCache);
    SampleClip(*onlyConstants, input, *constantMemory, *output);
    EXPECT_EQ(3, output->m_CurveValues[0]);
    EXPECT_EQ(4, output->m_CurveValues[1]);
}

TEST(KinvoraClipSampling, DamagedClipsAreRefusedAtLoad)
{
    memory::ChainedAllocator allocator(1 << 16);
    // The word numbers follow the stream layout: the first frame has its time in word 0, its count
    // in word 1 and its keys at words 2 and 7, and the second frame starts at word 12. Setting
    // word 7 to 0 keys curve 0 twice and leaves curve 1 without a key. The short dense case needs
    // 3 x 2 = 6 samples and has 5.
    struct Case
    {
        const char* what;
        void (*damage)(ClipBuilder&);
    } cases[] = {
        {"no +infinity frame", [](ClipBuilder& b) { b.Words().resize(b.Words().size() - 12); }},
        {"frame runs past the data", [](ClipBuilder& b) { b.Words().pop_back(); }},
        {"curve index past the streamed count", [](ClipBuilder& b) { b.Words()[2] = 2; }},
        {"frame without keys", [](ClipBuilder& b) { b.Frame(ClipBuilder::Infinity(), {}); }},
        {"a curve not keyed in the first frame", [](ClipBuilder& b) { b.Words()[7] = 0; }},
        {"time goes back", [](ClipBuilder& b) { b.Words()[12] = ClipBuilder::Bits(-1.0f); }},
        {"dense samples short", [](ClipBuilder& b) { b.Dense(3, 2, 1, 0, {1, 2, 3, 4, 5}); }},
        {"dense curves without frames", [](ClipBuilder& b) { b.Dense(0, 1, 1, 0, {1}); }},
    };
    ASSERT_TRUE(ClipIsValid(*TwoStreamedCurvesFromZero().Build(allocator)));
    for (const Case& c : cases)
    {
        ClipBuilder builder = TwoStreamedCurvesFromZero();
        // The damage is done to the builder, so it has to come before Build copies the words.
        c.damage(builder);
        EXPECT_FALSE(ClipIsValid(*builder.Build(allocator))) << c.what;
    }
}

TEST(KinvoraClipSampling, MemoriesGoBackToTheirAllocator)
{
    CountingKinvoraAllocator counting;
    // The clip gets a separate allocator, so the counts cover just the memory and the outputs.
    memory::ChainedAllocator clipMemory(4096);
    Clip* clip = TwoStreamedCurves().Build(clipMemory);
    ClipMemory* memory = CreateClipMemory(*clip, 2, counting);
    ClipOutput* output = CreateClipOutput(2, counting);
    ClipOutput* empty = CreateClipOutput(0, counting);
    EXPECT_EQ(nullptr, empty->m_CurveValues);
    // Read after the last create call, so any increase comes from sampling.
    const int allocations = counting.m_Allocations;
    // The times run from 0 to 1.98 and pass the key frame at 1.0, so the stream is read during the
    // loop too.
    for (int frame = 0; frame < 100; ++frame)
        Sample(*clip, *memory, *output, frame * 0.02f, 0);
    EXPECT_EQ(allocations, counting.m_Allocations) << "sampling allocates nothing";
    DestroyClipOutput(empty, counting);
    DestroyClipOutput(output, counting);
    DestroyClipMemory(memory, counting);
    DestroyClipMemory(nullptr, counting);
    EXPECT_EQ(0, counting.m_Live);
}
