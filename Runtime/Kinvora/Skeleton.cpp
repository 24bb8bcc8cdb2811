/*
 * Moves skeleton poses between parent-relative and global space, and turns joint rotations into
 * three axes values and back. The tree passes rely on every parent standing before its children,
 * the order SkeletonIsValid checks. SetupAxes fills a node's axes record from a global pose, and
 * the conversions, SkeletonKeepTwist and the hinge step of SolveLimbIK then read it. No state is
 * held here: results go into the poses and arrays the caller passes, so a caller that edits local
 * transforms must refresh the globals that depend on them before reading those. LimbStretch and
 * SolveLimbIK leave their final answer in the local pose.
 */
#include "Runtime/Kinvora/Skeleton.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
using namespace math;

// The axes must be orthonormal and right-handed. Each branch divides by four times one quaternion
// component, chosen from the trace or the largest diagonal entry so that the divisor stays well
// away from zero. A half turn about x has the diagonal 1, -1, -1: the trace is -1, the second
// branch gives s = 4 and the result is (1, 0, 0, 0).
float4 math::QuatFromFrame(const float4& x, const float4& y, const float4& z)
{
    // Matrix m with columns x, y, z: m(row, col).
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    float4 q;
    if (trace > 0)
    {
        // trace + 1 equals 4w², so s is 1 / (4w) and 0.25 / s gives w back. For the identity the
        // trace is 3, s is 0.25 and w is 1.
        float s = 0.5f / std::sqrt(trace + 1.0f);
        q = float4((m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s);
    }
    else if (m00 > m11 && m00 > m22)
    {
        float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        q = float4(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    else if (m11 > m22)
    {
        float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        q = float4((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    else
    {
        float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        q = float4((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
    }
    return Normalize4(q);
}

// Angles are in radians. The product rz * ry * rx turns about x first, then y, then z, all about
// fixed axes.
float4 math::QuatFromEulerZYX(float x, float y, float z)
{
    const float4 rx = QuatAxisAngle(float4(1, 0, 0, 0), x);
    const float4 ry = QuatAxisAngle(float4(0, 1, 0, 0), y);
    const float4 rz = QuatAxisAngle(float4(0, 0, 1, 0), z);
    return QuatMul(QuatMul(rz, ry), rx);
}

// Returns null on any failure, with everything allocated so far released. A zero count leaves its
// array null, and counts are written after their pointers are set, so a count never promises an
// array that is not there.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = memory::Construct<Skeleton>(allocator, 4);
    if (!skeleton)
        return nullptr;
    bool ok = true;
    if (nodeCount)
    {
        Node* nodes = memory::ConstructArray<Node>(allocator, nodeCount, 4);
        uint32_t* ids = memory::ConstructArray<uint32_t>(allocator, nodeCount, 4);
        ok = nodes && ids && skeleton->m_Node.Set(nodes) && skeleton->m_ID.Set(ids);
        if (ok)
            skeleton->m_NodeCount = skeleton->m_IDCount = nodeCount;
        else
        {
            // The two arrays succeed or fail together. Both pointers are cleared after the release
            // because DestroySkeleton runs next and would otherwise free the arrays a second time.
            allocator.Deallocate(nodes);
            allocator.Deallocate(ids);
            skeleton->m_Node.Set(nullptr);
            skeleton->m_ID.Set(nullptr);
        }
    }
    if (ok && axesCount)
    {
        Axes* axes = memory::ConstructArray<Axes>(allocator, axesCount, 16);
        ok = axes && skeleton->m_AxesArray.Set(axes);
        if (ok)
            skeleton->m_AxesCount = axesCount;
        else
            allocator.Deallocate(axes);
    }
    if (!ok)
    {
        DestroySkeleton(skeleton, allocator);
        return nullptr;
    }
    return skeleton;
}

// Needs the allocator that CreateSkeleton was given. The arrays go before the skeleton because the
// pointers to them are stored inside it.
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (!skeleton)
        return;
    if (!skeleton->m_AxesArray.IsNull())
        allocator.Deallocate(skeleton->m_AxesArray.Get());
    if (!skeleton->m_ID.IsNull())
        allocator.Deallocate(skeleton->m_ID.Get());
    if (!skeleton->m_Node.IsNull())
        allocator.Deallocate(skeleton->m_Node.Get());
    allocator.Deallocate(skeleton);
}

// A null skeleton or one without nodes gives an empty pose, not a failure; null means that an
// allocation or the pointer set-up failed.
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    SkeletonPose* pose = memory::Construct<SkeletonPose>(allocator, 4);
    if (!pose)
        return nullptr;
    const uint32_t count = skeleton ? skeleton->m_NodeCount : 0;
    if (count)
    {
        xform* x = memory::ConstructArray<xform>(allocator, count, 16);
        if (!x || !pose->m_X.Set(x))
        {
            allocator.Deallocate(x);
            allocator.Deallocate(pose);
            return nullptr;
        }
        pose->m_Count = count;
    }
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (!pose)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

bool SkeletonIsValid(const Skeleton& skeleton)
{
    if (skeleton.m_IDCount != skeleton.m_NodeCount)
        return false;
    if ((skeleton.m_NodeCount && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull())) ||
        (skeleton.m_AxesCount && skeleton.m_AxesArray.IsNull()))
        return false;
    const Node* nodes = skeleton.m_Node.Get();
    for (uint32_t i = 0; i < skeleton.m_NodeCount; ++i)
    {
        const int32_t parent = nodes[i].m_ParentId, axes = nodes[i].m_AxesId;
        // Parent below child is what lets SkeletonPoseComputeGlobal work in one forward pass, and
        // it also rules out cycles. Node 0 can therefore only be a root, while later nodes may be
        // further roots with parent -1.
        if (parent < -1 || parent >= int32_t(i))
            return false;
        // The sign is tested before the cast, since -1 as an unsigned number would exceed every
        // count.
        if (axes < -1 || (axes >= 0 && uint32_t(axes) >= skeleton.m_AxesCount))
            return false;
    }
    return true;
}

// Poses of different sizes share their leading nodes; entries of the destination beyond the
// source's count keep their values.
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t n = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < n; ++i)
        destination.m_X[i] = source.m_X[i];
}

// index[i] is the destination slot of source entry i. Each must be a real slot: -1 is not skipped
// here, unlike in SkeletonPoseCopyByID.
void SkeletonPoseCopyByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                             const int32_t* index)
{
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[index[i]] = source.m_X[i];
}

// Nodes of A whose id is absent from B are skipped, and nodes of B that nothing matches keep their
// transform. Each node costs a linear search through B's ids.
void SkeletonPoseCopyByID(const Skeleton& skeletonA, const SkeletonPose& poseA, const Skeleton& skeletonB,
                          SkeletonPose& poseB)
{
    for (uint32_t i = 0; i < skeletonA.m_NodeCount; ++i)
    {
        const int32_t j = SkeletonFindNode(skeletonB, skeletonA.m_ID[i]);
        if (j != -1)
            poseB.m_X[j] = poseA.m_X[i];
    }
}

// With duplicate ids the first node wins. Returns -1 when the id is absent or there is no id
// array.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_ID.Get();
    for (uint32_t i = 0; ids && i < skeleton.m_IDCount; ++i)
        if (ids[i] == id)
            return int32_t(i);
    return -1;
}

// The map needs room for one entry per source node; a node without a counterpart gets -1.
void SkeletonBuildIndexMap(int32_t* map, const Skeleton& source, const Skeleton& target)
{
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
        map[i] = SkeletonFindNode(target, source.m_ID[i]);
}

// The inverse needs one entry per target node. The map {2, 0, -1} onto three target nodes becomes
// {1, -1, 0}. If two source nodes map to the same target, the later one stays.
void SkeletonInvertIndexMap(int32_t* inverse, const int32_t* map, const Skeleton& source, const Skeleton& target)
{
    for (uint32_t k = 0; k < target.m_NodeCount; ++k)
        inverse[k] = -1;
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
        if (map[i] != -1)
            inverse[map[i]] = int32_t(i);
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_NodeCount == 0)
        return;
    global.m_X[0] = local.m_X[0];
    // Going forward, the parent's global is already final when a child reads it.
    for (uint32_t i = 1; i < skeleton.m_NodeCount; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        global.m_X[i] = parent < 0 ? local.m_X[i] : XformMul(global.m_X[parent], local.m_X[i]);
    }
}

void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    if (skeleton.m_NodeCount == 0)
        return;
    // Going from last to first, a parent is still global when its children read it, so both
    // arguments may be the same pose. The early return matters too: with no nodes the unsigned
    // start value would wrap round.
    for (uint32_t i = skeleton.m_NodeCount - 1; i >= 1; --i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        local.m_X[i] = parent < 0 ? global.m_X[i] : XformInvMul(global.m_X[parent], global.m_X[i]);
    }
    local.m_X[0] = global.m_X[0];
}

namespace
{
// Recomputes the node's global from its parent's, after the parent's own
// when the parent lies on the path below `stop`.
template <bool kRotationOnly>
void SkeletonChainDown(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                       int32_t stop)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    // The stop node is recomputed too, from its parent's stored global, which must be current. In
    // a chain 0-1-2-3 with node 3 and stop 2, nodes 2 and 3 are refreshed and 1 is taken as it is.
    // A stop that is not on the path, such as -1, carries the walk to the root.
    if (node != stop && parent >= 0)
        SkeletonChainDown<kRotationOnly>(skeleton, local, global, parent, stop);
    if constexpr (kRotationOnly)
        global.m_X[node].q =
            parent < 0 ? local.m_X[node].q : Normalize4(QuatMul(global.m_X[parent].q, local.m_X[node].q));
    else
        global.m_X[node] = parent < 0 ? local.m_X[node] : XformMul(global.m_X[parent], local.m_X[node]);
}

// Walks from the node up to and including the stop, or to the root if the stop is not met. Just
// the globals are read, so those of the whole path and of the stop's parent must be current. The
// rotation-only form leaves the rest of each transform untouched.
template <bool kRotationOnly>
void SkeletonChainUp(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                     int32_t stop)
{
    for (int32_t i = node; i >= 0; i = skeleton.m_Node[i].m_ParentId)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        if constexpr (kRotationOnly)
            local.m_X[i].q =
                parent < 0 ? global.m_X[i].q : Normalize4(QuatMul(QuatConj(global.m_X[parent].q), global.m_X[i].q));
        else
            local.m_X[i] = parent < 0 ? global.m_X[i] : XformInvMul(global.m_X[parent], global.m_X[i]);
        if (i == stop)
            break;
    }
}

// The node must have an axes record; an id of -1 is not caught here.
const Axes& SkeletonNodeAxes(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
}

// For a turn about one axis, a / w is the tangent of half the angle: a = w gives 2 * atan(1), a
// quarter turn. Since q and -q have the same ratio, they give the same angle. At a half turn w
// reaches 0, hence no plain division.
float HalfAngleAtan(float a, float w) { return 2.0f * std::atan(a * ClampedReciprocal(w)); }

float4 AxesLimitScale(const Axes& axes, const float4& v)
{
    // The limit on the side of the value's sign: m_Max for v >= 0, -m_Min below.
    const float4& mn = axes.m_Limit.m_Min;
    const float4& mx = axes.m_Limit.m_Max;
    return float4(v.x >= 0 ? mx.x : -mn.x, v.y >= 0 ? mx.y : -mn.y, v.z >= 0 ? mx.z : -mn.z, 0);
}
} // namespace

void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t node, int32_t stop)
{
    SkeletonChainDown<false>(skeleton, local, global, node, stop);
}

void SkeletonPoseComputeGlobalChainQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                     int32_t node, int32_t stop)
{
    SkeletonChainDown<true>(skeleton, local, global, node, stop);
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t node, int32_t stop)
{
    SkeletonChainUp<false>(skeleton, global, local, node, stop);
}

void SkeletonPoseComputeLocalChainQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                    int32_t node, int32_t stop)
{
    SkeletonChainUp<true>(skeleton, global, local, node, stop);
}

// Moves the rotation into the joint's own frame, splits it into angles by axes type, then applies
// signs and limits. A rotation equal to m_PreQ * conj(m_PostQ) is the joint's zero.
float4 RotationToAxes(const Axes& axes, const float4& q)
{
    const float4 qa = QuatMul(QuatMul(QuatConj(axes.m_PreQ), q), axes.m_PostQ);
    float4 angles;
    switch (axes.m_Type)
    {
    case kAxesZYRoll:
        angles = float4(HalfAngleAtan(qa.x, qa.w), HalfAngleAtan(qa.y, qa.w), HalfAngleAtan(qa.z, qa.w), 0);
        break;
    case kAxesTwistSwing:
    case kAxesSwingTwist:
    {
        // Keeping x and w isolates the twist about x. The rest is the swing, whose x is zero, and
        // the side it is taken from decides whether qa is swing * twist or twist * swing.
        const float4 t = Normalize4(float4(qa.x, 0, 0, qa.w));
        const float4 s = axes.m_Type == kAxesTwistSwing ? QuatMul(qa, QuatConj(t)) : QuatMul(QuatConj(t), qa);
        angles = float4(HalfAngleAtan(t.x, t.w), HalfAngleAtan(s.y, s.w), HalfAngleAtan(s.z, s.w), 0);
        break;
    }
    default:
    {
        const float x = qa.x, y = qa.y, z = qa.z, w = qa.w;
        const float test = x * z - w * y;
        // 2 * test is minus the sine of the y angle. Within about 0.1 degrees of a quarter turn
        // the x and z turns share one axis, so z is set to 0 and x takes the whole turn. This also
        // keeps the asin argument below inside its range.
        if (test >= 0.499999f)
            angles = float4(std::atan2(w * x - y * z, -x * z - w * y), -float(M_PI) / 2, 0, 0);
        else if (test <= -0.499999f)
            angles = float4(std::atan2(x * y - w * z, y * y + w * w - 0.5f), float(M_PI) / 2, 0, 0);
        else
            angles = float4(std::atan2(w * x + y * z, w * w + z * z - 0.5f), -std::asin(2.0f * test),
                            std::atan2(w * z + x * y, w * w + x * x - 0.5f), 0);
        break;
    }
    }
    const float4 v = axes.m_Type == kAxesEulerZYX ? angles : angles * axes.m_Sgn;
    const float4 limit = AxesLimitScale(axes, v);
    // Each side is scaled by its own limit: with a range of -0.5 to 1, an angle of -0.25 becomes
    // -0.5 and 0.25 stays 0.25. A zero limit locks the axis at 0 instead of dividing. Values
    // beyond the limits are not clamped.
    float4 r(limit.x != 0 ? v.x / limit.x : 0, limit.y != 0 ? v.y / limit.y : 0, limit.z != 0 ? v.z / limit.z : 0, 0);
    return r;
}

float4 AxesToRotation(const Axes& axes, const float4& values)
{
    float4 qa;
    // Values of this type are taken directly as radians, without limits or signs.
    if (axes.m_Type == kAxesEulerZYX)
        qa = QuatFromEulerZYX(values.x, values.y, values.z);
    else
    {
        // The limit side follows the sign of the value, before m_Sgn is applied: 0.5 with a
        // maximum of 0.8 is 0.4 radians, or -0.4 when the sign is -1.
        const float4 limit = AxesLimitScale(axes, values);
        const float4 a = float4(values.x * limit.x, values.y * limit.y, values.z * limit.z, 0) * axes.m_Sgn;
        if (axes.m_Type == kAxesZYRoll)
            qa = Normalize4(float4(std::tan(a.x / 2), std::tan(a.y / 2), std::tan(a.z / 2), 1));
        else
        {
            const float4 t(std::sin(a.x / 2), 0, 0, std::cos(a.x / 2));
            // Half-angle tangents over w = 1 undo HalfAngleAtan. With x at 0 the swing carries no
            // twist, so all of that stays in t.
            const float4 s = Normalize4(float4(0, std::tan(a.y / 2), std::tan(a.z / 2), 1));
            qa = axes.m_Type == kAxesTwistSwing ? QuatMul(s, t) : QuatMul(t, s);
        }
    }
    return Normalize4(QuatMul(QuatMul(axes.m_PreQ, qa), QuatConj(axes.m_PostQ)));
}

void RotationToAxes(float4& values, const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    values = RotationToAxes(SkeletonNodeAxes(skeleton, node), pose.m_X[node].q);
}

void AxesToRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node)
{
    pose.m_X[node].q = AxesToRotation(SkeletonNodeAxes(skeleton, node), values);
}

// Nodes without an axes record are left alone. The pose must be global, since directions and
// rotations are read from it directly. A referenceNode of -1 means there is no bone to measure;
// with axis code 0 as well, the frame stays the identity.
void SetupAxes(Skeleton& skeleton, const SkeletonPose& globalPose, const AxesRow& row, int32_t node,
               int32_t referenceNode, bool side, float lengthFactor)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0)
        return;
    Axes& axes = skeleton.m_AxesArray[axesId];
    const float kDegToRad = 0.017453292f;
    const float f = side ? 1.0f : -1.0f;
    axes.m_Limit.m_Min = float4(row.m_Min[0] * kDegToRad, row.m_Min[1] * kDegToRad, row.m_Min[2] * kDegToRad, 0);
    axes.m_Limit.m_Max = float4(row.m_Max[0] * kDegToRad, row.m_Max[1] * kDegToRad, row.m_Max[2] * kDegToRad, 0);
    // The other side mirrors x and z but not y: a row of (1, 1, -1) gives (-1, 1, 1). The fourth
    // entry has no effect on the angles, whose w is 0.
    axes.m_Sgn = float4(row.m_Sgn[0] * f, row.m_Sgn[1], row.m_Sgn[2] * f, f);
    axes.m_Type = row.m_Type;

    const float4 nodePosition = globalPose.m_X[node].t;
    const float4 bone = referenceNode >= 0 ? (globalPose.m_X[referenceNode].t - nodePosition) : float4(0, 0, 0, 0);
    float4 frame = QuatIdentity();
    const bool hasAxis = row.m_AxisCode != 0 || referenceNode >= 0;
    if (hasAxis)
    {
        float4 a;
        switch (row.m_AxisCode)
        {
        // A negative lengthFactor reverses the twist axis, while m_Length below uses its
        // magnitude.
        case 0: a = Normalize3(bone * lengthFactor); break;
        case 1: a = float4(1, 0, 0, 0); break;
        case -1: a = float4(-1, 0, 0, 0); break;
        case 2: a = float4(0, 1, 0, 0); break;
        case -2: a = float4(0, -1, 0, 0); break;
        case 3: a = float4(0, 0, 1, 0); break;
        default: a = float4(0, 0, -1, 0); break;
        }
        const float4 m(row.m_MainAxis[0], row.m_MainAxis[1], row.m_MainAxis[2], 0);
        // Removing the part of m along a makes z perpendicular to the twist axis, so m must not be
        // parallel to a. With a = (1, 0, 0) and m = (0.6, 0, 0.8), z is (0, 0, 1), y is (0, 1, 0)
        // and the frame is the identity.
        const float4 z = Normalize3(m - a * Dot3(m, a));
        const float4 y = Cross(z, a);
        frame = QuatFromFrame(a, y, z);
    }
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    const float4 parentQ = parent >= 0 ? globalPose.m_X[parent].q : QuatIdentity();
    // Negating w inverts the rotation, which gives the mirrored side the opposite offset.
    const float4 pre = Normalize4(float4(row.m_PreQ[0], row.m_PreQ[1], row.m_PreQ[2], row.m_PreQ[3] * f));
    // m_PostQ is the joint frame seen from the node and m_PreQ the same frame, turned by pre, seen
    // from the parent. In m_PreQ * conj(m_PostQ) the frame cancels, so with an identity pre the
    // joint's zero is exactly the node's local rotation in this pose.
    axes.m_PostQ = Normalize4(QuatMul(QuatConj(globalPose.m_X[node].q), frame));
    axes.m_PreQ = Normalize4(QuatMul(QuatMul(QuatConj(parentQ), pre), frame));
    axes.m_Length = (referenceNode >= 0 ? Length3(bone) : 1.0f) * std::fabs(lengthFactor);
}

// Replaces qB by qA plus the part of their difference that turns about the node's twist axis; the
// swing is dropped. A difference of (0.5, 0.5, 0.5, 0.5) about an x axis keeps a quarter turn
// about x. Without axes qB is unchanged.
void SkeletonKeepTwist(const Skeleton& skeleton, const float4& qA, float4& qB, int32_t node)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0)
        return;
    const float4 axis = QuatRotate(skeleton.m_AxesArray[axesId].m_PostQ, float4(1, 0, 0, 0));
    const float4 r = QuatMul(QuatConj(qA), qB);
    const float4 projected = axis * Dot3(axis, r);
    const float4 twist = Normalize4(float4(projected.x, projected.y, projected.z, r.w));
    qB = Normalize4(QuatMul(qA, twist));
}

// Lengthens both bones as the goal nears or passes full reach. Lengths come from the global pose
// but just the local offsets change, so the globals must be recomputed before SolveLimbIK uses
// them.
void LimbStretch(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& goal,
                 const float4& stretch, SkeletonPose& local, SkeletonPose& global)
{
    (void)skeleton;
    const float4 pt = global.m_X[top].t, pm = global.m_X[mid].t, pe = global.m_X[end].t;
    const float length = Length3(pm - pt) + Length3(pe - pm);
    const float d = Length3(goal - pt);
    const float k = stretch.x;
    const float ratio = d * ClampedReciprocal(length);
    // Written as a negated test so that a NaN ratio returns as well.
    if (!(ratio > 1.0f - k))
        return;
    float u = (ratio - (1.0f - k)) * ClampedReciprocal(2.0f * k);
    u = std::min(std::max(u, 0.0f), 1.0f);
    // Stretch starts gently before full reach. With k = 0.1 a ratio of 0.9 gives no stretch, 1.0
    // gives u = 0.5 and a factor of 1.025, and 1.1 gives 1.1, which just meets the goal. Farther
    // goals keep that last factor.
    const float factor = 1.0f + k * u * u;
    for (int32_t n : {mid, end})
    {
        float4& t = local.m_X[n].t;
        t = float4(t.x * factor, t.y * factor, t.z * factor, t.w);
    }
}

// The goal is a global position and both poses must agree on entry. Mid is bent first to set the
// distance from top to end, then top is turned to point at the goal, as that turn does not alter
// the distance. Afterwards the globals do not hold the blended result, so the chain must be
// recomputed from the local pose.
void SolveLimbIK(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& goal, float weight,
                 SkeletonPose& local, SkeletonPose& global)
{
    // Saved before the hinge step, so that a weight of 0 returns to the incoming rotations.
    const float4 q0Top = local.m_X[top].q;
    const float4 q0Mid = local.m_X[mid].q;

    // Mid becomes a hinge: no roll, a little less spread.
    if (skeleton.m_Node[mid].m_AxesId >= 0)
    {
        float4 v;
        RotationToAxes(v, skeleton, local, mid);
        AxesToRotation(skeleton, local, float4(v.x, 0, 0.9f * v.z, 0), mid);
    }
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, mid);

    const float4 pt = global.m_X[top].t, pm = global.m_X[mid].t, pe = global.m_X[end].t;
    const float4 A = pm - pt, B = pe - pm;
    const float a = Length3(A), b = Length3(B), c = Length3(pe - pt), d = Length3(goal - pt);
    const float inv2ab = ClampedReciprocal(2.0f * a * b);
    auto clampedAcos = [](float x) { return std::acos(std::min(std::max(x, -1.0f), 1.0f)); };
    // Law of cosines for the inner angle at mid, now and as needed. With both bones 1 long, a goal
    // at distance 1 needs 60 degrees; at distance 3 the cosine of -3.5 is clamped to -1, which
    // straightens the limb.
    const float theta0 = clampedAcos((a * a + b * b - c * c) * inv2ab);
    const float theta1 = clampedAcos((a * a + b * b - d * d) * inv2ab);

    // Bend at mid.
    const float4 axis = Normalize3(Cross(A, B));
    const float4 bend = QuatAxisAngle(axis, theta0 - theta1);
    global.m_X[mid].q = Normalize4(QuatMul(bend, global.m_X[mid].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, mid, mid);
    // q and -q are the same rotation, so signs are aligned before the component-wise blend, which
    // could otherwise pass near zero.
    const float4 q1Mid = QuatAlign(q0Mid, local.m_X[mid].q);
    local.m_X[mid].q = Normalize4(q0Mid + (q1Mid - q0Mid) * weight);
    // The aim below must start from where the end lands after the blended bend, not the full one.
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, mid);

    // Aim the top at the goal.
    const float4 E = global.m_X[end].t - pt, D = goal - pt;
    const float4 cross = Cross(E, D);
    // Shortest turn from E to D without trigonometry: for perpendicular unit vectors the cross
    // product has length 1 and w is 1, which normalises to a quarter turn.
    const float4 aim = Normalize4(float4(cross.x, cross.y, cross.z, Length3(E) * Length3(D) + Dot3(E, D)));
    global.m_X[top].q = Normalize4(QuatMul(aim, global.m_X[top].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, top, top);
    const float4 q1Top = local.m_X[top].q;
    const float4 q0TopAligned = QuatAlign(q1Top, q0Top);
    // Top follows the weight much faster than mid: at 0.5 mid is halfway, but k is 0.0625, so top
    // is almost fully aimed. Weights 0 and 1 still give exactly the old and the solved rotation.
    const float k = std::pow(1.0f - weight, 4.0f);
    local.m_X[top].q = Normalize4(q1Top + (q0TopAligned - q1Top) * k);
}
} // namespace kinvora
