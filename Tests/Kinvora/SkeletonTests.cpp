/*
 * Checks skeleton records, pose conversions, axes values and limb solving with Google Test. Most
 * tests build a SkeletonChain, edit its nodes or local transforms, run an operation and compare
 * the result with values worked out by hand. An edit to the local pose does not reach the global
 * pose until one of the compute functions runs, so the tests recompute globals before a call that
 * reads them, unless they fill the globals themselves. Where an allocator is needed it is declared
 * before the chains, because they keep a reference to it and use it in their destructors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Kinvora/Skeleton.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// A chain of `count` nodes, each the child of the one before, with one axes
// record per node; ids are 100 + index.
struct SkeletonChain
{
    // Keeps the allocator by reference, so the allocator has to outlive the chain.
    SkeletonChain(uint32_t count, memory::Allocator& allocator) : m_Allocator(allocator)
    {
        m_Skeleton = CreateSkeleton(count, count, allocator);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Index 0 gives -1, which marks a root; every later node gets the index before its
            // own, so parents come before children.
            m_Skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
            m_Skeleton->m_Node[i].m_AxesId = int32_t(i);
            m_Skeleton->m_ID[i] = 100 + i;
        }
        // Both poses are sized from the skeleton. The global one holds its creation defaults until
        // a test computes or fills it.
        m_Local = CreateSkeletonPose(m_Skeleton, allocator);
        m_Global = CreateSkeletonPose(m_Skeleton, allocator);
    }
    ~SkeletonChain()
    {
        // Reverse of the creation order, with the skeleton last.
        DestroySkeletonPose(m_Global, m_Allocator);
        DestroySkeletonPose(m_Local, m_Allocator);
        DestroySkeleton(m_Skeleton, m_Allocator);
    }
    // Returns a reference into the pose, so tests can assign through it as well as read.
    xform& L(int i) { return m_Local->m_X[i]; }
    xform& G(int i) { return m_Global->m_X[i]; }
    memory::Allocator& m_Allocator;
    Skeleton* m_Skeleton;
    SkeletonPose* m_Local;
    SkeletonPose* m_Global;
};

xform MakeX(const float4& t, const float4& q, const float4& s)
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

// Rotations get their own comparison because q and -q are the same rotation, although their
// components differ.
void ExpectXformNear(const xform& a, const xform& b, float tolerance)
{
    ExpectFloat4Near(a.t, b.t, tolerance, false);
    ExpectSameRotation(a.q, b.q, tolerance);
    ExpectFloat4Near(a.s, b.s, tolerance, false);
}

// Gives x, y and z the same range on both sides of zero. Pre- and post-rotations, signs and length
// keep the values that Axes starts with.
Axes AxesOfKind(uint32_t type, float limit)
{
    Axes axes;
    axes.m_Type = type;
    axes.m_Limit.m_Min = float4(-limit, -limit, -limit, 0);
    axes.m_Limit.m_Max = float4(limit, limit, limit, 0);
    return axes;
}

const float4 kX(1, 0, 0, 0), kY(0, 1, 0, 0), kZ(0, 0, 1, 0);
} // namespace

TEST(KinvoraSkeleton, CreatedRecordsHaveTheirDefaultsAndGoBack)
{
    CountingKinvoraAllocator allocator;
    // Three nodes and two axes records: the counts differ, so the checks below look at the last
    // element of each array, node 2 and axes 1.
    Skeleton* skeleton = CreateSkeleton(3, 2, allocator);
    ASSERT_NE(nullptr, skeleton);
    EXPECT_EQ(-1, skeleton->m_Node[2].m_ParentId);
    EXPECT_EQ(-1, skeleton->m_Node[2].m_AxesId);
    const Axes& axes = skeleton->m_AxesArray[1];
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&axes) % 16);
    // The default range is inverted, with min 1 above max -1.
    ExpectFloat4Near(float4(1, 1, 1, 1), axes.m_Limit.m_Min, 0);
    ExpectFloat4Near(float4(-1, -1, -1, -1), axes.m_Limit.m_Max, 0);
    EXPECT_EQ(3u, axes.m_Type);
    EXPECT_EQ(1.0f, axes.m_Length);
    SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
    ExpectFloat4Near(float4(0, 0, 0, 1), pose->m_X[2].q, 0);
    Skeleton* empty = CreateSkeleton(0, 0, allocator);
    // Zero counts still give a skeleton record, but its links stay null.
    EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_AxesArray.IsNull());
    SkeletonPose* emptyPose = CreateSkeletonPose(empty, allocator);
    EXPECT_EQ(0u, emptyPose->m_Count);
    EXPECT_TRUE(emptyPose->m_X.IsNull());

    // A byte copy of a pose reads the same values through its links.
    std::vector<uint8_t> bytes(sizeof(SkeletonPose));
    // Only the pose record is copied, not the transforms it links to. The same bytes at another
    // address give another pointer, so a link is resolved from where it lies. The pointer is
    // compared and never followed.
    std::memcpy(bytes.data(), pose, sizeof(SkeletonPose));
    EXPECT_TRUE(reinterpret_cast<SkeletonPose*>(bytes.data())->m_X.Get() != pose->m_X.Get());

    for (SkeletonPose* p : {pose, emptyPose})
        DestroySkeletonPose(p, allocator);
    // Null is accepted by both destroy functions and changes no count.
    DestroySkeletonPose(nullptr, allocator);
    DestroySkeleton(empty, allocator);
    DestroySkeleton(skeleton, allocator);
    DestroySkeleton(nullptr, allocator);
    EXPECT_EQ(0, allocator.m_Live);
}

TEST(KinvoraSkeleton, StoredIndicesAreCheckedOnce)
{
    CountingKinvoraAllocator allocator;
    SkeletonChain chain(3, allocator);
    EXPECT_TRUE(SkeletonIsValid(*chain.m_Skeleton));
    // Each row breaks one field of one node: a node that is its own parent, a parent placed after
    // its child, a parent below -1, an axes index equal to the count of 3, and an axes index below
    // -1.
    struct Row
    {
        int node;
        int32_t parent, axes;
    } rows[] = {{1, 1, 1}, {1, 2, 1}, {2, -2, 2}, {2, 1, 3}, {2, 1, -5}};
    for (const Row& row : rows)
    {
        // The node is put back after each row, so a failure can only come from the row being
        // tested.
        Node saved = chain.m_Skeleton->m_Node[row.node];
        chain.m_Skeleton->m_Node[row.node].m_ParentId = row.parent;
        chain.m_Skeleton->m_Node[row.node].m_AxesId = row.axes;
        EXPECT_FALSE(SkeletonIsValid(*chain.m_Skeleton)) << row.node << " " << row.parent << " " << row.axes;
        chain.m_Skeleton->m_Node[row.node] = saved;
    }
    // Two ids for three nodes: the id count has to match the node count. It is set back before the
    // chain is destroyed.
    chain.m_Skeleton->m_IDCount = 2;
    EXPECT_FALSE(SkeletonIsValid(*chain.m_Skeleton));
    chain.m_Skeleton->m_IDCount = 3;
}

TEST(KinvoraSkeleton, IndexMapsAndCopies)
{
    CountingKinvoraAllocator allocator;
    SkeletonChain human(3, allocator), avatar(4, allocator);
    // Human ids 100, 101, 102; avatar ids 102, 100, 7, 100.
    const uint32_t avatarIds[] = {102, 100, 7, 100};
    for (int i = 0; i < 4; ++i)
        avatar.m_Skeleton->m_ID[i] = avatarIds[i];
    human.m_Skeleton->m_ID[2] = 100; // two human nodes with one id
    int32_t map[3], inverse[4];
    // The map holds, for each human node, the first avatar node with the same id. Human 0 and 2
    // both have id 100 and get avatar 1, not 3; id 101 has no match and gives -1.
    SkeletonBuildIndexMap(map, *human.m_Skeleton, *avatar.m_Skeleton);
    EXPECT_EQ(1, map[0]);
    EXPECT_EQ(-1, map[1]);
    EXPECT_EQ(1, map[2]);
    // Avatar 1 is claimed by human 0 and then by human 2, and the later one stays. Avatar 3 also
    // has id 100 but gets -1, since the map never points to it.
    SkeletonInvertIndexMap(inverse, map, *human.m_Skeleton, *avatar.m_Skeleton);
    const int32_t expectedInverse[] = {-1, 2, -1, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedInverse[i], inverse[i]) << i;

    human.L(0).t = float4(5, 0, 0, 0);
    human.L(1).t = float4(6, 0, 0, 0);
    SkeletonPoseCopyByID(*human.m_Skeleton, *human.m_Local, *avatar.m_Skeleton, *avatar.m_Local);
    EXPECT_EQ(0.0f, avatar.L(1).t.x) << "the later node with the id copied last";
    avatar.L(2).t = float4(1, 1, 1, 0);
    // Entry i names the destination of source node i: human 0 goes to avatar 3 and human 1 to
    // avatar 0.
    const int32_t index[] = {3, 0};
    SkeletonPoseCopyByIndex(*human.m_Local, *avatar.m_Local, 2, index);
    EXPECT_EQ(5.0f, avatar.L(3).t.x);
    EXPECT_EQ(6.0f, avatar.L(0).t.x);
    // The source has four nodes and the destination three; human 2 receives the 1 written to
    // avatar 2 above.
    SkeletonPoseCopy(*avatar.m_Local, *human.m_Local);
    EXPECT_EQ(1.0f, human.L(2).t.x);
}

TEST(KinvoraSkeleton, GlobalAndLocalAreInverses)
{
    CountingKinvoraAllocator allocator;
    SkeletonChain chain(4, allocator);
    chain.m_Skeleton->m_Node[3].m_ParentId = 1; // a branch
    for (int i = 0; i < 4; ++i)
        chain.L(i) = MakeX(float4(1 + i, 0.5f * i, -0.25f, 0),
                           Normalize4(float4(0.1f * i, 0.2f, -0.3f * i, 1)), float4(1 + 0.1f * i, 1, 0.9f, 1));
    // Taken before any conversion, because the last part of the test overwrites the local pose.
    std::vector<xform> start(chain.m_Local->m_X.Get(), chain.m_Local->m_X.Get() + 4);
    SkeletonPoseComputeGlobal(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global);
    // Node 3 now hangs from node 1, so its global is the product of 0, 1 and 3; a result that
    // included node 2 would fail.
    ExpectXformNear(XformMul(XformMul(chain.L(0), chain.L(1)), chain.L(3)), chain.G(3), 1e-5f);
    // Source and destination are the same pose here. A child's local needs its parent's global, so
    // a pass that converted parents first would read values already overwritten.
    SkeletonPoseComputeLocal(*chain.m_Skeleton, *chain.m_Global, *chain.m_Global);
    for (int i = 0; i < 4; ++i)
        ExpectXformNear(start[i], chain.G(i), 1e-5f);
    // One pose as both source and destination.
    SkeletonPoseComputeGlobal(*chain.m_Skeleton, *chain.m_Local, *chain.m_Local);
    SkeletonPoseComputeLocal(*chain.m_Skeleton, *chain.m_Local, *chain.m_Local);
    for (int i = 0; i < 4; ++i)
        ExpectXformNear(start[i], chain.L(i), 1e-5f);
}

TEST(KinvoraSkeleton, ChainsStopWhereTheyAreTold)
{
    CountingKinvoraAllocator allocator;
    SkeletonChain chain(3, allocator);
    for (int i = 0; i < 3; ++i)
        chain.L(i).t = float4(1, 0, 0, 0);
    // A value no computation here could give, so an untouched node can be told from a recomputed
    // one.
    const float4 sentinel(50, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        chain.G(i).t = sentinel;
    // The walk covers nodes 2 and 1, the stop included, and takes node 0's global as it stands: 50
    // + 1 = 51, then 52.
    SkeletonPoseComputeGlobalChain(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global, 2, 1);
    EXPECT_EQ(50, chain.G(0).t.x) << "above the stop: kept";
    EXPECT_EQ(51, chain.G(1).t.x);
    EXPECT_EQ(52, chain.G(2).t.x);
    // A stop of -1 runs up to the root, so the sentinel is replaced and the positions become 1, 2
    // and 3.
    SkeletonPoseComputeGlobalChain(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global, 2, -1);
    EXPECT_EQ(1, chain.G(0).t.x);
    EXPECT_EQ(3, chain.G(2).t.x);

    // If positions were recomputed too, node 2 would move to x = 2 + cos 0.5, about 2.88, instead
    // of staying at 3.
    chain.L(1).q = QuatAxisAngle(kZ, 0.5f);
    SkeletonPoseComputeGlobalChainQ(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global, 2, -1);
    ExpectSameRotation(QuatAxisAngle(kZ, 0.5f), chain.G(2).q, 1e-6f);
    EXPECT_EQ(3, chain.G(2).t.x) << "rotation-only leaves positions";

    chain.L(2).t = float4(9, 9, 9, 0);
    SkeletonPoseComputeGlobal(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global);
    // The locals are cleared after the globals are computed, so a 9 in node 2 can only come from
    // the global pose, and a 0 in node 1 shows it was not written.
    chain.L(1).t = chain.L(2).t = float4(0, 0, 0, 0);
    SkeletonPoseComputeLocalChain(*chain.m_Skeleton, *chain.m_Global, *chain.m_Local, 2, 2);
    ExpectFloat4Near(float4(9, 9, 9, 0), chain.L(2).t, 1e-5f, false);
    EXPECT_EQ(0, chain.L(1).t.x) << "the walk stopped at node 2";
}

TEST(KinvoraSkeleton, AxesValuesTable)
{
    struct Row
    {
        const char* what;
        Axes axes;
        float4 q;
        float4 expected;
    };
    // A max of 2 with a min of -0.5 shows which side is used: -0.2 is divided by 0.5 and gives
    // -0.4; dividing by 2 would give -0.1.
    Axes asymmetric = AxesOfKind(kAxesZYRoll, 2);
    asymmetric.m_Limit.m_Min = float4(-0.5f, -0.5f, -0.5f, 0);
    // One rotation is read by two kinds below. Taken in the other order, the y swing is seen
    // through the x twist, so 0.2 splits into 0.2 cos 0.3 = 0.191 on y and 0.2 sin 0.3 = 0.059 on
    // z.
    const float4 xThenY = QuatMul(QuatAxisAngle(kX, 0.3f), QuatAxisAngle(kY, 0.2f));
    const Row rows[] = {
        {"kind 0, 0.3 about x", AxesOfKind(kAxesZYRoll, 2), QuatAxisAngle(kX, 0.3f), float4(0.15f, 0, 0, 0)},
        {"kind 0, -0.2 about y, min -0.5", asymmetric, QuatAxisAngle(kY, -0.2f), float4(0, -0.4f, 0, 0)},
        {"kind 2, twist then swing", AxesOfKind(kAxesSwingTwist, 1), xThenY, float4(0.3f, 0.2f, 0, 0)},
        {"kind 1, swing then twist", AxesOfKind(kAxesTwistSwing, 1), xThenY, float4(0.3f, 0.191f, 0.059f, 0)},
        {"kind 3 divides by the limits", AxesOfKind(kAxesEulerZYX, 2), QuatAxisAngle(kX, 0.3f),
         float4(0.15f, 0, 0, 0)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ExpectFloat4Near(row.expected, RotationToAxes(row.axes, row.q), 2e-3f);
        // Kind 3 is left out because its two directions differ: 0.3 becomes 0.15 under a limit of
        // 2, and 0.15 goes back as an angle of 0.15.
        if (row.axes.m_Type != kAxesEulerZYX)
            ExpectSameRotation(row.q, AxesToRotation(row.axes, RotationToAxes(row.axes, row.q)), 1e-5f);
    }
    // Kind 3 reads values as angles on the way back.
    ExpectSameRotation(QuatAxisAngle(kX, 0.15f), AxesToRotation(AxesOfKind(kAxesEulerZYX, 2), float4(0.15f, 0, 0, 0)),
                       1e-6f);
    // Pre- and post-rotations and signs round-trip too.
    Axes framed = AxesOfKind(kAxesTwistSwing, 1.5f);
    // The two frames are unequal and tilted about all three axes, so swapping or dropping one
    // would change the result.
    framed.m_PreQ = Normalize4(float4(0.1f, -0.2f, 0.3f, 0.9f));
    framed.m_PostQ = Normalize4(float4(-0.3f, 0.1f, 0.2f, 0.9f));
    framed.m_Sgn = float4(-1, 1, -1, -1);
    const float4 q = Normalize4(float4(0.2f, 0.1f, 0.15f, 0.95f));
    ExpectSameRotation(q, AxesToRotation(framed, RotationToAxes(framed, q)), 1e-5f);
}

TEST(KinvoraSkeleton, SetupAxesFromADefaultRow)
{
    CountingKinvoraAllocator allocator;
    SkeletonChain chain(3, allocator);
    for (int i = 0; i < 3; ++i)
        chain.L(i).t = float4(0, 0.5f, 0, 0);
    // SetupAxes is given the global pose, so the new bone offsets have to be carried into it
    // first.
    SkeletonPoseComputeGlobal(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global);
    // The limits are in degrees: 40 becomes 0.6981317 radians in the axes record.
    AxesRow row = {{0, 0, 0, 1}, {0, 0, 1}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, kAxesTwistSwing, 0};

    SetupAxes(*chain.m_Skeleton, *chain.m_Global, row, 1, 2, true, 1.0f);
    // A reference into the skeleton's array, so it also shows what the second SetupAxes call
    // writes.
    const Axes& axes = chain.m_Skeleton->m_AxesArray[1];
    EXPECT_NEAR(0.6981317f, axes.m_Limit.m_Max.x, 1e-6f);
    EXPECT_NEAR(-0.6981317f, axes.m_Limit.m_Min.z, 1e-6f);
    ExpectFloat4Near(float4(1, 1, 1, 1), axes.m_Sgn, 0);
    EXPECT_NEAR(0.5f, axes.m_Length, 1e-6f);
    // The bone runs along +y: the twist axis (post-rotation x) follows it.
    ExpectFloat4Near(kY, QuatRotate(axes.m_PostQ, kX), 1e-5f, false);

    row.m_AxisCode = 2;
    row.m_MainAxis[0] = 1;
    row.m_MainAxis[2] = 0;
    chain.L(2).t = float4(0.3f, 0, 0.4f, 0);
    SkeletonPoseComputeGlobal(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global);
    // The bone now runs along (0.3, 0, 0.4), still 0.5 long, and the main axis is x. The expected
    // twist axis, +y, is at right angles to both. The row's signs are all 1, so the -1 values are
    // put in by SetupAxes.
    SetupAxes(*chain.m_Skeleton, *chain.m_Global, row, 1, 2, false, -2.0f);
    ExpectFloat4Near(float4(-1, 1, -1, -1), axes.m_Sgn, 0);
    ExpectFloat4Near(kY, QuatRotate(axes.m_PostQ, kX), 1e-5f, false);
    EXPECT_NEAR(1.0f, axes.m_Length, 1e-5f) << "0.5 to the reference, times |-2|";
}

TEST(KinvoraSkeleton, LimbStretchTable)
{
    CountingKinvoraAllocator allocator;
    // The limb is 2 long, so the goals are 1.1, 0.75 and 1.5 times its length. The near goal
    // leaves the bones alone and the far one stops at 1 + 0.2. The first gives 1.1125 rather than
    // 1.1, so the scale does not simply follow the distance.
    struct Row
    {
        float goal, expectedScale;
    } rows[] = {{2.2f, 1.1125f}, {1.5f, 1.0f}, {3.0f, 1.2f}};
    for (const Row& row : rows)
    {
        // A new chain for each row, since the stretch writes to the poses.
        SkeletonChain chain(3, allocator);
        chain.L(1).t = chain.L(2).t = float4(1, 0, 0, 0);
        SkeletonPoseComputeGlobal(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global);
        LimbStretch(*chain.m_Skeleton, 0, 1, 2, float4(row.goal, 0, 0, 0), float4(0.2f, 0.2f, 0.2f, 0.2f),
                    *chain.m_Local, *chain.m_Global);
        // Both bones start at length 1, so the x offset is the scale itself.
        EXPECT_NEAR(row.expectedScale, chain.L(1).t.x, 1e-5f) << row.goal;
        EXPECT_NEAR(row.expectedScale, chain.L(2).t.x, 1e-5f) << row.goal;
    }
}

TEST(KinvoraSkeleton, LimbIKReachesAndBlends)
{
    CountingKinvoraAllocator allocator;
    // Bending the middle joint gives the limb a plane to bend in, which a straight one lacks.
    // Limits of 3 on each side leave the joints wide room.
    auto build = [](SkeletonChain& chain) {
        chain.L(1).t = chain.L(2).t = float4(1, 0, 0, 0);
        chain.L(1).q = QuatAxisAngle(kZ, 0.4f); // bent in the x-y plane
        for (int i = 0; i < 3; ++i)
        {
            Axes& axes = chain.m_Skeleton->m_AxesArray[i];
            axes = AxesOfKind(kAxesZYRoll, 3);
        }
        SkeletonPoseComputeGlobal(*chain.m_Skeleton, *chain.m_Local, *chain.m_Global);
    };
    // About 1.53 from the root, within the limb's reach of 2, and off the x-y plane, so the root
    // has to turn as well.
    const float4 goal(1.2f, 0.9f, 0.3f, 0);

    SkeletonChain full(3, allocator);
    build(full);
    SolveLimbIK(*full.m_Skeleton, 0, 1, 2, goal, 1.0f, *full.m_Local, *full.m_Global);
    // Recomputed from the solved locals, so the check covers the rotations that the solver wrote.
    SkeletonPoseComputeGlobal(*full.m_Skeleton, *full.m_Local, *full.m_Global);
    ExpectFloat4Near(goal, full.G(2).t, 1e-4f, false);
    const float4 solvedMid = full.L(1).q;

    SkeletonChain half(3, allocator);
    build(half);
    const float4 beforeMid = half.L(1).q;
    SolveLimbIK(*half.m_Skeleton, 0, 1, 2, goal, 0.5f, *half.m_Local, *half.m_Global);
    // Half weight means a normalized blend halfway from the old rotation to the fully solved one.
    // The solved rotation is sign-aligned first, since blending q with a nearly opposite -q would
    // pass close to zero.
    ExpectSameRotation(Normalize4(beforeMid + (QuatAlign(beforeMid, solvedMid) - beforeMid) * 0.5f), half.L(1).q,
                       1e-5f);

    // A zero-length bone gives clamped cosines, not NaN.
    SkeletonChain degenerate(3, allocator);
    build(degenerate);
    // Puts node 1 on top of node 0, so a cosine worked out from the bone lengths would divide by
    // zero.
    degenerate.L(1).t = float4(0, 0, 0, 0);
    SkeletonPoseComputeGlobal(*degenerate.m_Skeleton, *degenerate.m_Local, *degenerate.m_Global);
    SolveLimbIK(*degenerate.m_Skeleton, 0, 1, 2, goal, 1.0f, *degenerate.m_Local, *degenerate.m_Global);
    EXPECT_FALSE(std::isnan(degenerate.L(1).q.w) || std::isnan(degenerate.L(0).q.w));
}

TEST(KinvoraSkeleton, KeepTwistKeepsOnlyTheTwist)
{
    CountingKinvoraAllocator allocator;
    SkeletonChain chain(1, allocator);
    const float4 qA = QuatAxisAngle(kY, 0.3f);
    // Relative to qA, this is a swing of 0.4 about z followed by a twist of 0.7 about x.
    float4 qB = QuatMul(qA, QuatMul(QuatAxisAngle(kZ, 0.4f), QuatAxisAngle(kX, 0.7f)));
    SkeletonKeepTwist(*chain.m_Skeleton, qA, qB, 0);
    // Removing qA leaves the relative rotation; zero y and z mean it turns about x alone. The
    // bound on x keeps a result with no rotation at all from passing.
    float4 twist = QuatMul(QuatConj(qA), qB);
    EXPECT_NEAR(0, twist.y, 1e-5f);
    EXPECT_NEAR(0, twist.z, 1e-5f);
    EXPECT_GT(std::fabs(twist.x), 0.1f);
}
