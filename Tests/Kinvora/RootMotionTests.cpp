/*
 * Checks how root motion is read from a clip and how root motion outputs are copied, blended and
 * layered. The output tests fill whole outputs with one recognizable value and look at which
 * groups of fields changed. The clip tests use a clip whose motion x equals its time in seconds,
 * so expected positions and deltas follow from the normalized times alone. MotionClip's constant
 * and memory are shared by all evaluations in a test, so an option set on the constant stays on
 * until it is set back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Kinvora/ClipMuscle.h"
#include "Runtime/Kinvora/RootMotion.h"
#include "Tests/Kinvora/ClipBuilder.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// Gives every transform the same x translation and a turn about y by the same number, taken as
// radians. Scales keep their initial value, and a value of 0 gives identity transforms.
RootMotionOutput Filled(float value, float gravity)
{
    RootMotionOutput out;
    InitRootMotionOutput(&out);
    xform* all[] = {&out.m_DX,       &out.m_MotionX,       &out.m_MotionStartX,   &out.m_MotionStopX,
                    &out.m_PrevRootX, &out.m_PrevLeftFootX, &out.m_PrevRightFootX, &out.m_TargetX};
    for (xform* x : all)
    {
        x->t = float4(value, 0, 0, 0);
        x->q = QuatAxisAngle(float4(0, 1, 0, 0), value);
    }
    out.m_GravityWeight = gravity;
    return out;
}

// A new mask has every bit clear; bit 0 is the root.
HumanPoseMask RootOnly()
{
    HumanPoseMask mask;
    mask.Set(0, true);
    return mask;
}

// A muscle clip whose motion x is its time in seconds on [0, 2] (dense,
// two frames) and stop motion at x = 2.
struct MotionClip
{
    explicit MotionClip(memory::Allocator& allocator)
    {
        ClipBuilder builder;
        // The frames hold 0 and 2, so interpolation gives x = t at t seconds.
        builder.Dense(2, 1, 0.5f, 0, {0, 2});
        m_Constant = CreateClipMuscleConstant(allocator, 16);
        m_Constant->m_Clip.Set(builder.Build(allocator));
        // Entry 0 selects the clip curve that drives motion x. An entry of -1 would mean that
        // there is no such curve.
        m_Constant->m_IndexArray[0] = 0;
        m_Constant->m_StartTime = 0;
        m_Constant->m_StopTime = 2;
        // Matches the curve's last value. Deltas that wrap are measured up to this stop and on
        // from the start, so a different value would shift them.
        m_Constant->m_MotionStopX.t = float4(2, 0, 0, 0);
        m_Constant->m_KeepOriginalPositionY = false;
        // Needs the clip, so it has to come after the clip is set.
        m_Memory = CreateClipMemory(*m_Constant->m_Clip.Get(), 1, allocator);
    }
    // Times are normalized, so 0.5 samples the two-second clip at 1 s. Each call starts from a
    // freshly initialized output, while the clip memory is reused.
    RootMotionOutput Evaluate(float current, float previous, bool reverse = false)
    {
        ClipMuscleInput input;
        input.m_Time = current;
        input.m_PreviousTime = previous;
        input.m_Reverse = reverse;
        RootMotionOutput out;
        InitRootMotionOutput(&out);
        EvaluateClipRootMotion(*m_Constant, input, out, *m_Memory);
        return out;
    }
    ClipMuscleConstant* m_Constant;
    ClipMemory* m_Memory;
};
} // namespace

TEST(KinvoraRootMotion, GroupsFollowTheFlags)
{
    const RootMotionOutput src = Filled(0.5f, 0.8f);
    struct Row
    {
        const char* what;
        int hasRootMotion, isHuman;
        HumanPoseMask mask;
        // The groups that should be written. The delta goes with gravity and needs generic root
        // motion or a human with the root bit; the motion group needs generic root motion.
        // Previous transforms and target belong to humans: the target needs the root bit, the
        // previous ones more than that bit.
        bool delta, motion, previous, target;
    } rows[] = {
        {"neither", 0, 0, FullHumanPoseMask(), false, false, false, false},
        {"human, no root, no legs", 0, 1, HumanPoseMask(), false, false, false, false},
        {"human, root only", 0, 1, RootOnly(), true, false, false, true},
        {"human, full", 0, 1, FullHumanPoseMask(), true, false, true, true},
        {"generic root motion", 1, 0, HumanPoseMask(), true, true, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each operation gets its own destination starting at 0, so a nonzero x can only come from
        // the source.
        RootMotionOutput dst = Filled(0, 0.2f);
        CopyRootMotionOutputMasked(dst, src, row.hasRootMotion, row.isHuman, row.mask);
        // Exact comparison works because a masked copy does no arithmetic.
        EXPECT_EQ(row.delta, dst.m_DX.t.x == 0.5f);
        EXPECT_EQ(row.delta, dst.m_GravityWeight == 0.8f);
        EXPECT_EQ(row.motion, dst.m_MotionStopX.t.x == 0.5f);
        EXPECT_EQ(row.previous, dst.m_PrevRightFootX.t.x == 0.5f);
        EXPECT_EQ(row.target, dst.m_TargetX.t.x == 0.5f);
        RootMotionOutput layered = Filled(0, 0.2f);
        BlendRootMotionOutputLayer(layered, src, 0.3f, row.hasRootMotion, row.isHuman, row.mask);
        // The blend leaves 0.3 * 0.5 = 0.15 in a selected group, so the check is only for a change
        // from 0.
        EXPECT_EQ(row.delta, layered.m_DX.t.x != 0);
        EXPECT_EQ(row.previous, layered.m_PrevLeftFootX.t.x != 0);
        RootMotionOutput added = Filled(0, 0.2f);
        AddRootMotionOutputLayer(added, src, 0.3f, row.hasRootMotion, row.isHuman, row.mask);
        EXPECT_EQ(row.target, added.m_TargetX.t.x != 0);
        EXPECT_EQ(row.motion, added.m_MotionX.t.x != 0);
    }
}

TEST(KinvoraRootMotion, BlendTable)
{
    const HumanPoseMask full = FullHumanPoseMask();
    // One source at 0.5: translations halve, the missing weight goes to the
    // identity rotation, gravity is the source's.
    RootMotionOutput a = Filled(1.0f, 0.2f);
    const RootMotionOutput* one[] = {&a};
    const float half[] = {0.5f};
    RootMotionOutput dst;
    BlendRootMotionOutputs(dst, one, half, 1, 1, 1, full);
    EXPECT_FLOAT_EQ(0.5f, dst.m_DX.t.x);
    // Equal parts of the rotation and the identity give the halfway turn, 0.5 radians out of 1.
    ExpectFloat4Near(Normalize4(a.m_DX.q * 0.5f + float4(0, 0, 0, 0.5f)), dst.m_DX.q, 1e-6f);
    // Gravity is divided by the sum of the weights, so a single source at half weight keeps its
    // full 0.2.
    EXPECT_FLOAT_EQ(0.2f, dst.m_GravityWeight);

    // Weights 0.3 and 0.5 of gravity 0.2 and 0.8: (0.06 + 0.4) / 0.8.
    RootMotionOutput b = Filled(1.0f, 0.8f);
    // A scale other than 1 shows that the blend does not carry scales over: the result has to be
    // exactly 1.
    b.m_DX.s = float4(3, 3, 3, 1);
    const RootMotionOutput* two[] = {&a, &b};
    const float weights[] = {0.3f, 0.5f};
    BlendRootMotionOutputs(dst, two, weights, 2, 1, 1, full);
    EXPECT_NEAR(0.575f, dst.m_GravityWeight, 1e-6f);
    ExpectFloat4Near(float4(1, 1, 1, 1), dst.m_DX.s, 0);

    // q and -q blend like two copies of q.
    RootMotionOutput negated = a;
    negated.m_DX.q = -a.m_DX.q;
    const RootMotionOutput* opposite[] = {&a, &negated};
    const RootMotionOutput* same[] = {&a, &a};
    const float halves[] = {0.5f, 0.5f};
    RootMotionOutput fromOpposite, fromSame;
    BlendRootMotionOutputs(fromOpposite, opposite, halves, 2, 1, 1, full);
    BlendRootMotionOutputs(fromSame, same, halves, 2, 1, 1, full);
    // Without aligning the signs first, q and -q at equal weights would cancel to a zero
    // quaternion.
    ExpectFloat4Near(fromSame.m_DX.q, fromOpposite.m_DX.q, 1e-6f);

    // Override 0.3: 0.2 + 0.3 (0.8 - 0.2); weight 1 is the masked copy.
    RootMotionOutput over = Filled(0, 0.2f);
    BlendRootMotionOutputLayer(over, b, 0.3f, 1, 1, full);
    EXPECT_NEAR(0.38f, over.m_GravityWeight, 1e-6f);
    RootMotionOutput copied = Filled(0, 0.2f);
    // A weight above 1 acts like 1. The copy takes the whole transform, including the scale of 3
    // that the weighted blend drops.
    BlendRootMotionOutputLayer(copied, b, 1.5f, 1, 1, full);
    EXPECT_EQ(0, std::memcmp(&copied.m_DX, &b.m_DX, sizeof(xform)));

    // Additive 0.3: 0.2 + 0.3 * 0.8; an identity source leaves dst alone.
    RootMotionOutput add = Filled(0.4f, 0.2f);
    AddRootMotionOutputLayer(add, b, 0.3f, 1, 1, full);
    EXPECT_NEAR(0.44f, add.m_GravityWeight, 1e-6f);
    RootMotionOutput identity;
    // An initialized output is the neutral element for adding: zero translations and identity
    // rotations.
    InitRootMotionOutput(&identity);
    RootMotionOutput kept = Filled(0.4f, 0.2f);
    const RootMotionOutput before = kept;
    AddRootMotionOutputLayer(kept, identity, 0.3f, 1, 1, full);
    ExpectFloat4Near(before.m_MotionX.t, kept.m_MotionX.t, 1e-6f);
    ExpectSameRotation(before.m_MotionX.q, kept.m_MotionX.q, 1e-6f);
}

TEST(KinvoraClipTime, ComputeClipTimeTable)
{
    struct Row
    {
        float time, offset;
        bool loop, reverse;
        // Cycles counts time plus offset, cut towards zero: 0.9 + 0.25 gives 1 even without
        // looping, where the offset does not move the sampled time. With looping the same input
        // samples 0.15, which is 0.3 s. Without looping the time is clamped to 0..1, so 1.3 ends
        // at 2 s.
        float normalized, cycles, seconds;
    } rows[] = {
        {-0.2f, 0, false, false, 0, -0.0f, 0},  {1.3f, 0, false, false, 1, 1, 2},
        {0.9f, 0.25f, true, false, 0.15f, 1, 0.3f}, {0.9f, 0.25f, false, false, 0.9f, 1, 1.8f},
        {0.5f, 0, false, true, 0.5f, 0, 1.0f},  {0.25f, 0, false, true, 0.75f, 0, 1.5f},
        {2.1f, 0, true, false, 0.1f, 2, 0.2f},
    };
    for (const Row& row : rows)
    {
        // Neither result is expected to be -1, so an output that was never written shows up.
        float normalized = -1, cycles = -1;
        const float seconds = ComputeClipTime(row.time, 0, 2, row.offset, row.loop, row.reverse, normalized, cycles);
        EXPECT_NEAR(row.normalized, normalized, 1e-6f) << row.time;
        // Floating-point comparison treats -0 and 0 as equal, so the first row accepts either
        // sign, but not the -1 that rounding down would give.
        EXPECT_EQ(row.cycles, cycles) << row.time;
        EXPECT_NEAR(row.seconds, seconds, 1e-5f) << row.time;
    }
}

TEST(KinvoraClipTime, MotionDeltaWrapTable)
{
    memory::ChainedAllocator allocator(1 << 14);
    MotionClip clip(allocator);
    ASSERT_TRUE(ClipMuscleConstantIsValid(*clip.m_Constant));
    struct Row
    {
        bool loop;
        // The delta is x now minus x before, with x twice the normalized time: 0.2 - 1.8 = -1.6
        // without looping. With looping the path leads through the end of the clip: (2 - 1.8) +
        // (0.2 - 0) = 0.4. The opposite step gives -0.4.
        float current, previous, dx;
    } rows[] = {
        {false, 0.1f, 0.9f, -1.6f}, // no wrap
        {true, 0.1f, 0.9f, 0.4f},   // forwards through the stop
        {true, 0.9f, 0.1f, -0.4f},  // backwards through the start
        {true, 2.1f, 0.9f, 0.4f},   // several cycles count as one
        {true, 0.3f, 0.2f, 0.2f},   // inside one cycle
    };
    for (const Row& row : rows)
    {
        clip.m_Constant->m_LoopTime = row.loop;
        const RootMotionOutput out = clip.Evaluate(row.current, row.previous);
        EXPECT_NEAR(row.dx, out.m_DX.t.x, 1e-5f) << row.current << " from " << row.previous;
    }
    clip.m_Constant->m_LoopTime = true;
    const RootMotionOutput still = clip.Evaluate(0.4f, 0.4f);
    const xform identity;
    // Comparing bytes rules out even a rounding error, so a paused clip cannot drift.
    EXPECT_EQ(0, std::memcmp(&still.m_DX, &identity, sizeof(xform))) << "equal times: exactly the identity";

    // Reverse: 0.5 samples at 1.0 s, 0.25 at 1.5 s.
    clip.m_Constant->m_LoopTime = false;
    // Reversing mirrors the normalized time before sampling, so x goes from 1.5 to 1.0 and the
    // delta is -0.5.
    const RootMotionOutput reversed = clip.Evaluate(0.5f, 0.25f, true);
    EXPECT_NEAR(1.0f, reversed.m_MotionX.t.x, 1e-5f);
    EXPECT_NEAR(-0.5f, reversed.m_DX.t.x, 1e-5f);
}

TEST(KinvoraClipTime, MotionTransformOptions)
{
    memory::ChainedAllocator allocator(1 << 14);
    MotionClip clip(allocator);
    // A reference, so the options below change the clip itself. Each block resets its flags, but
    // the start translation set for the level check stays and is used again for the XZ check.
    ClipMuscleConstant& c = *clip.m_Constant;

    c.m_OrientationOffsetY = 90;
    RootMotionOutput turned = clip.Evaluate(0.5f, 0.25f);
    // 90 degrees about y is the quaternion with sin 45 and cos 45, both 0.7071.
    ExpectFloat4Near(float4(0, 0.7071068f, 0, 0.7071068f), turned.m_MotionStartX.q, 1e-5f);
    EXPECT_NEAR(1.0f, turned.m_MotionX.t.x, 1e-5f) << "translations unchanged";
    c.m_OrientationOffsetY = 0;

    c.m_MotionStartX.t = float4(0.4f, 0.1f, -0.3f, 0);
    c.m_LoopBlendPositionY = true;
    c.m_Level = 0.7f;
    RootMotionOutput level = clip.Evaluate(0.5f, 0.25f);
    // Motion, start and stop all sit at the level plus the start height, 0.7 + 0.1 = 0.8. With one
    // common height the delta has no vertical part.
    for (const xform* x : {&level.m_MotionX, &level.m_MotionStartX, &level.m_MotionStopX})
        EXPECT_NEAR(0.8f, x->t.y, 1e-6f);
    EXPECT_EQ(0, level.m_DX.t.y);
    c.m_KeepOriginalPositionY = true;
    level = clip.Evaluate(0.5f, 0.25f);
    EXPECT_NEAR(0.7f, level.m_MotionX.t.y, 1e-6f) << "kept: only the level";
    c.m_LoopBlendPositionY = false;
    c.m_KeepOriginalPositionY = false;
    c.m_Level = 0;

    // Keep XZ: x relative to the start.
    c.m_KeepOriginalPositionXZ = true;
    RootMotionOutput kept = clip.Evaluate(0.7f, 0.25f);
    // At 0.7 the curve gives 1.4, and the start's x of 0.4 is taken off. The z curve is absent, so
    // 0 minus the start's -0.3 leaves 0.3.
    EXPECT_NEAR(1.4f - 0.4f, kept.m_MotionX.t.x, 1e-5f);
    EXPECT_NEAR(0.3f, kept.m_MotionX.t.z, 1e-5f);

    // No motion curve: identity delta and motion, the rest untouched.
    c.m_IndexArray[0] = -1;
    ClipMuscleInput input;
    input.m_Time = 0.5f;
    // Filled with 3 so that fields reset to the identity can be told from those left alone.
    RootMotionOutput none = Filled(3, 0.5f);
    EvaluateClipRootMotion(c, input, none, *clip.m_Memory);
    EXPECT_EQ(0, none.m_DX.t.x);
    EXPECT_EQ(0, none.m_MotionX.t.x);
    EXPECT_EQ(3, none.m_MotionStopX.t.x);
    EXPECT_EQ(0.5f, none.m_GravityWeight);

    // Goals outside 0..3, negative ones too, read as the identity.
    xform goal;
    // Starts away from the identity, so the zero below proves that the call wrote to it. It is set
    // again before the second call for the same reason.
    goal.t = float4(5, 5, 5, 0);
    GetClipGoalX(goal, c, *clip.m_Memory, 0.5f, -1);
    EXPECT_EQ(0, goal.t.x);
    goal.t = float4(5, 5, 5, 0);
    GetClipGoalX(goal, c, *clip.m_Memory, 0.5f, 4);
    EXPECT_EQ(0, goal.t.x);

    // A human curve index past the clip's curves is refused at load.
    c.m_IndexArray[5] = 9;
    EXPECT_FALSE(ClipMuscleConstantIsValid(c));
    // Only -1 stands for an absent curve; other negative numbers are refused.
    c.m_IndexArray[5] = -3;
    EXPECT_FALSE(ClipMuscleConstantIsValid(c));
}
