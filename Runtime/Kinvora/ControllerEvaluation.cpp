/*
 * Evaluates the layers of an animator controller into one set of animated values, one root motion
 * and, for human avatars, one pose. EvaluateStateMachines leaves each machine's playing motions
 * and blend factor in the workspace, and EvaluateLayer reads them from there, so it has to run
 * first. EvaluateLayer samples the clips of a layer into numbered scratch slots and blends the
 * slots; EvaluateControllerLayers then stacks the layers in order onto the output. The scratch
 * arrays and masks are shared by all clips and layers, so the order of steps decides what they
 * hold. ApplyRootMotion finally moves the avatar by the resulting frame delta.
 */
#include "Runtime/Kinvora/ControllerEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Kinvora/HumanClip.h"
#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Runtime/Kinvora/KinvoraMath.h"
#include "Runtime/Kinvora/Skeleton.h"
#include "Runtime/Kinvora/ValueArrayBlend.h"

namespace kinvora
{
using namespace math;

namespace
{
const LayerConstant& CeLayer(const ControllerConstant& c, uint32_t i) { return *c.m_LayerArray[i].Get(); }

// Tells whether a lone motion carries the whole layer, in which case it can be copied instead of
// blended. The tolerance absorbs rounding in products of weights.
bool CeNear1(float w) { return std::fabs(w - 1.0f) < 1e-6f; }

void CeClearMask(ValueArrayMask& mask) { SetValueArrayMask(mask, false); }

// The sign test comes before the cast, since -1 would turn into a huge unsigned index. An index
// outside the array reads as 0.
float CeFloatValue(const ValueArray& values, int32_t index)
{
    return index >= 0 && uint32_t(index) < values.m_FloatCount ? values.m_FloatValues[index] : 0.0f;
}

// Gathers the recorded start and stop curve values of one clip into value arrays. It must follow
// ClipToValues for the same entry: a set mask bit proves that the index array exists and the curve
// index is not negative. Values whose bit is clear keep whatever an earlier clip left there.
void CeLoadClipValueDeltas(const ClipMuscleConstant& clip, const ClipSetEntry& entry, const ValueArrayMask& mask,
                           ValueArray& start, ValueArray& stop)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.Get();
    const uint32_t count = clip.m_ValueArrayDeltaCount;
    auto read = [&](int32_t curve, int lanes, float w, float4& a, float4& b) {
        float sa[4] = {0, 0, 0, w}, sb[4] = {0, 0, 0, w};
        // Each lane is checked by itself, so a vector that runs past the recorded deltas is read
        // in part. With 12 deltas and a curve at 10, lanes 0 and 1 take deltas 10 and 11 and lane
        // 2 stays 0.
        for (int l = 0; l < lanes; ++l)
            if (curve >= 0 && uint32_t(curve + l) < count)
            {
                sa[l] = deltas[curve + l].m_Start;
                sb[l] = deltas[curve + l].m_Stop;
            }
        a = float4(sa[0], sa[1], sa[2], sa[3]);
        b = float4(sb[0], sb[1], sb[2], sb[3]);
    };
    for (uint32_t v = 0; v < start.m_PositionCount && v < mask.m_PositionCount; ++v)
        if (mask.m_PositionValues[v])
            read(entry.m_PositionIndexArray[v], 3, 0, start.m_PositionValues[v], stop.m_PositionValues[v]);
    for (uint32_t v = 0; v < start.m_QuaternionCount && v < mask.m_QuaternionCount; ++v)
        if (mask.m_QuaternionValues[v])
            read(entry.m_QuaternionIndexArray[v], 4, 0, start.m_QuaternionValues[v], stop.m_QuaternionValues[v]);
    for (uint32_t v = 0; v < start.m_ScaleCount && v < mask.m_ScaleCount; ++v)
        if (mask.m_ScaleValues[v])
            read(entry.m_ScaleIndexArray[v], 3, 0, start.m_ScaleValues[v], stop.m_ScaleValues[v]);
    for (uint32_t v = 0; v < start.m_FloatCount && v < mask.m_FloatCount; ++v)
        if (mask.m_FloatValues[v])
        {
            const int32_t curve = entry.m_FloatIndexArray[v];
            const bool inside = curve >= 0 && uint32_t(curve) < count;
            start.m_FloatValues[v] = inside ? deltas[curve].m_Start : 0.0f;
            stop.m_FloatValues[v] = inside ? deltas[curve].m_Stop : 0.0f;
        }
}

// Raises the running maxima in speeds: x and y are the linear and angular speed of the left foot,
// z and w those of the right. Motions count in full whatever their blend weight. dt must not be 0;
// a negative one gives no positive speed, so the zeros set at the start of the evaluation stand.
void CeFootSpeeds(const AvatarEvalWorkspace& workspace, const LayerMotionScratch& scratch, uint32_t n, float dt,
                  float4& speeds)
{
    float lanes[4] = {speeds.x, speeds.y, speeds.z, speeds.w};
    for (uint32_t k = 0; k < n; ++k)
    {
        const RootMotionOutput& motion = *scratch.m_Motions[k];
        const HumanPose& pose = *scratch.m_HumanPoses[k];
        const xform& d = motion.m_DX;
        for (int side = 0; side < 2; ++side)
        {
            const xform& x = side == 0 ? motion.m_PrevLeftFootX : motion.m_PrevRightFootX;
            const xform& g = pose.m_GoalArray[side].m_X;
            // The current foot goal is carried through the frame delta, which puts it in the same
            // space as the previous foot transform. Without this step the avatar's own travel
            // would be missing from the comparison.
            const float4 p = d.t + QuatRotate(d.q, d.s * g.t);
            const float speed = Length3(QuatRotate(QuatConj(x.q), p - x.t) * ClampedReciprocal(x.s)) / dt;
            const float4 r = QuatMul(QuatConj(x.q), QuatMul(d.q, g.q));
            const float rw = ClampedReciprocal(r.w);
            // For a turn about one axis, r.x / r.w is the tangent of half the angle. A quarter
            // turn about x has x and w both near 0.7071, so the ratio is 1, the arc tangent 0.785
            // and the angle 1.571 radians. Dividing by w also makes q and -q give the same angles.
            const float4 angles(2 * std::atan(r.x * rw), 2 * std::atan(r.y * rw), 2 * std::atan(r.z * rw), 0);
            const float angular = Length3(angles) / dt;
            lanes[2 * side] = std::max(lanes[2 * side], speed);
            lanes[2 * side + 1] = std::max(lanes[2 * side + 1], angular);
        }
    }
    (void)workspace;
    speeds = float4(lanes[0], lanes[1], lanes[2], lanes[3]);
}

// What stays fixed while one layer is evaluated, handed to both sides of its transition. It holds
// references only, so it must not outlive the EvaluateLayer call that builds it. That call fills
// it by position: swapping two of the adjacent bools here would still compile and silently change
// their meaning.
struct CeLayerContext
{
    const ControllerBindingSet& bindings;
    const AvatarEvalInput& input;
    uint32_t layer;
    bool additive;
    bool humanoid;
    bool rootMotion;
    AvatarEvalWorkspace& workspace;
    ControllerEvalWorkspace& controller;
    ClipSetMemory& clipMemory;
};

// Samples the motions of one side of a transition and appends them to the scratch slots from n on.
// n is carried from the left side to the right, so both end up in one list that the layer blends
// at once. Leaves that find no free slot are dropped.
void CeEvaluateLayerMotions(CeLayerContext& c, const StateOutput& side, float sideWeight, uint32_t& n,
                            AvatarEvalOutput* directOutput)
{
    const ControllerConstant& constant = *c.bindings.m_ControllerConstant;
    const LayerConstant& layer = CeLayer(constant, c.layer);
    const ControllerClipSet& set = *c.bindings.m_ClipSet;
    LayerMotionScratch& scratch = *c.controller.m_LayerMotionScratch;
    const MotionSetOutput& leaves = side.m_MotionOutputArray[layer.m_StateMachineMotionSetIndex];
    for (uint32_t h = 0; h < leaves.m_Count && n < scratch.m_SlotCount; ++h)
    {
        // A leaf without a usable clip is skipped without taking a slot. The slot number n can
        // therefore fall behind the leaf number h, and the scratch arrays have to be indexed by n.
        const uint32_t slot = leaves.m_LeafIndexArray[h];
        if (slot >= set.m_LayerClipCountArray[c.layer])
            continue;
        const ClipSetEntry& entry = set.m_LayerClipArray[c.layer][slot];
        ClipMemory* clipMemory = c.clipMemory.m_ClipMemoryArray[c.layer][slot];
        if (!entry.m_Clip || !clipMemory)
            continue;
        const ClipMuscleConstant& clip = *entry.m_Clip;
        ClipMuscleInput muscleInput;
        muscleInput.m_Time = side.m_StateTime;
        muscleInput.m_PreviousTime = side.m_PreviousStateTime;
        muscleInput.m_Reverse = leaves.m_ReverseArray[h];
        muscleInput.m_Mirror = leaves.m_MirrorArray[h];
        muscleInput.m_CycleOffset = leaves.m_CycleOffsetArray[h];
        // Without motion scratch, the root motion, the human pose and the gravity weight are all
        // skipped for this clip, and only its values are sampled.
        RootMotionOutput* motion = scratch.m_Motions ? scratch.m_Motions[n] : nullptr;
        if (motion)
        {
            if (c.humanoid)
                EvaluateClipPreviousHumanX(clip, muscleInput, *motion, *clipMemory);
            else
                EvaluateClipRootMotion(clip, muscleInput, *motion, *clipMemory);
        }
        // The first motion of the base layer is written straight into the output. If it turns out
        // to be the only one at full weight, EvaluateLayer has nothing left to copy.
        ValueArray& destination =
            directOutput && n == 0 ? *directOutput->m_DynamicValues : *scratch.m_ValueArrays[n];
        float normalized, cycles;
        // The clip's own cycle offset and that of the leaf add up: 0.25 and 0.5 start the clip at
        // 0.75 of its cycle. The previous time further down uses the same sum, so the two times
        // stay comparable.
        const float offset = clip.m_CycleOffset + muscleInput.m_CycleOffset;
        ClipInput clipInput;
        clipInput.m_Time = ComputeClipTime(side.m_StateTime, clip.m_StartTime, clip.m_StopTime, offset,
                                           clip.m_LoopTime, muscleInput.m_Reverse, normalized, cycles);
        ClipOutput& curves = *c.clipMemory.m_ClipOutput;
        SampleClip(*clip.m_Clip, clipInput, *clipMemory, curves);
        ClipToValues(*c.bindings.m_DefaultValues, entry, curves.m_CurveValues, set.m_IntegerTableStride, destination,
                     *c.controller.m_ClipValueMask);
        // The clip mask is rewritten for every clip, while the layer mask gathers what at least
        // one motion of the layer has written.
        OrValueArrayMask(*c.controller.m_LayerMask, *c.controller.m_ClipValueMask);
        const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
        // An additive layer subtracts the clip's start values, so they are
        // this clip's own also when it does not loop-blend.
        if (loopBlend || c.additive)
            CeLoadClipValueDeltas(clip, entry, *c.controller.m_ClipValueMask, *c.controller.m_ClipStartValues,
                                  *c.controller.m_ClipStopValues);
        // Root motion is taken out before the subtraction and loop correction below, which alter
        // the sampled values. The generic branch also rewrites the start and stop arrays. When
        // neither loop blending nor an additive layer filled them, they hold leftovers, but then
        // nothing below reads them.
        if (motion)
        {
            if (c.humanoid)
            {
                ClipMuscleInput humanInput = muscleInput;
                // The requested target is clamped into 0 to 5, so -1 becomes 0 and 7 becomes 5.
                humanInput.m_TargetIndex = std::min(std::max(c.input.m_TargetIndex, 0), 5);
                humanInput.m_TargetTime = c.input.m_TargetTime;
                HumanPose& pose = *scratch.m_HumanPoses[n];
                EvaluateHumanClip(clip, humanInput, curves.m_CurveValues, *motion, pose, *clipMemory);
                if (c.additive)
                {
                    // The goals are made relative to the pose's root while that root is still the
                    // one they were evaluated with. The next statement replaces it, so the two
                    // steps cannot change places.
                    for (int g = 0; g < 4; ++g)
                        pose.m_GoalArray[g].m_X = XformInvMul(pose.m_RootX, pose.m_GoalArray[g].m_X);
                    pose.m_RootX = XformMul(motion->m_MotionX, pose.m_RootX);
                    // The reference pose is shared workspace memory, so it is reset before the
                    // clip's recorded deltas are loaded into it. Subtracting it leaves only the
                    // difference that an additive layer adds on top.
                    HumanPose& reference = *c.workspace.m_WorkspaceHumanPose;
                    InitHumanPose(reference);
                    ValueDeltasToHumanPose(clip, clip.m_ValueArrayDelta.Get(), reference);
                    SubtractHumanPose(pose, pose, reference);
                }
            }
            else
                RootMotionFromSkeleton(c.bindings, *motion, destination, *c.controller.m_ClipStartValues,
                                       *c.controller.m_ClipStopValues, c.workspace);
            const int32_t gravityIndex = set.m_GravityWeightIndex;
            const ValueArrayMask& mask = *c.controller.m_ClipValueMask;
            // The gravity weight counts as animated only if this clip wrote it. Otherwise
            // destination holds the default value, and the clip's vertical loop option picks 1 or
            // 0 instead.
            const bool written = gravityIndex >= 0 && uint32_t(gravityIndex) < mask.m_FloatCount &&
                                 mask.m_FloatValues[gravityIndex];
            motion->m_GravityWeight =
                written ? CeFloatValue(destination, gravityIndex) : (clip.m_LoopBlendPositionY ? 1.0f : 0.0f);
        }
        if (c.additive)
            ValueArraySubtractReference(*c.controller.m_ClipStartValues, destination, *c.controller.m_ClipValueMask);
        // The loop correction needs the normalised time of the current frame, which is why the
        // previous time is computed later and into a variable of its own.
        if (loopBlend)
            ValueArrayAddDelta(*c.controller.m_ClipStartValues, *c.controller.m_ClipStopValues, destination, normalized,
                               *c.controller.m_ClipValueMask);
        // The share of the transition side times the share of the leaf within it: a side at 0.75
        // with a leaf at 0.4 gives 0.3.
        const float weight = sideWeight * leaves.m_WeightArray[h];
        scratch.m_Weights[n] = weight;
        // The playback list is shared by all layers and must have room for every slot of every
        // layer: 8 slots and 3 layers make 24 entries. EvaluateControllerLayers sets its count
        // back to 0 at the start of an evaluation.
        const uint32_t capacity = scratch.m_SlotCount * constant.m_LayerCount;
        if (c.controller.m_ClipPlaybackInfoCount < capacity)
        {
            ClipPlaybackInfo& info = c.controller.m_ClipPlaybackInfoArray[c.controller.m_ClipPlaybackInfoCount++];
            info.m_ClipIndex = entry.m_ClipIndex;
            info.m_LayerIndex = int32_t(c.layer);
            info.m_Weight = weight;
            float previousNormalized;
            info.m_PreviousTime = ComputeClipTime(side.m_PreviousStateTime, clip.m_StartTime, clip.m_StopTime, offset,
                                                  clip.m_LoopTime, muscleInput.m_Reverse, previousNormalized, cycles);
            info.m_Time = clipInput.m_Time;
            info.m_Reverse = muscleInput.m_Reverse;
        }
        // The slot counts only now that its values, weight and any motion are complete.
        ++n;
    }
}
} // namespace

// Spreads the flat curve values of a clip over the typed arrays and records in clipMask which
// values the clip animates. A missing index array acts like an index of -1 for each value, which
// yields the default and a clear bit. Indices are not checked against the number of curves, and
// defaults must be at least as long as destination.
void ClipToValues(const ValueArray& defaults, const ClipSetEntry& entry, const float* curves, int32_t integerStride,
                  ValueArray& destination, ValueArrayMask& clipMask)
{
    for (uint32_t v = 0; v < destination.m_PositionCount; ++v)
    {
        const int32_t idx = entry.m_PositionIndexArray ? entry.m_PositionIndexArray[v] : -1;
        destination.m_PositionValues[v] =
            idx < 0 ? defaults.m_PositionValues[v] : float4(curves[idx], curves[idx + 1], curves[idx + 2], 0);
        if (v < clipMask.m_PositionCount)
            clipMask.m_PositionValues[v] = idx >= 0;
    }
    for (uint32_t v = 0; v < destination.m_QuaternionCount; ++v)
    {
        const int32_t idx = entry.m_QuaternionIndexArray ? entry.m_QuaternionIndexArray[v] : -1;
        destination.m_QuaternionValues[v] =
            idx < 0 ? defaults.m_QuaternionValues[v]
                    : float4(curves[idx], curves[idx + 1], curves[idx + 2], curves[idx + 3]);
        if (v < clipMask.m_QuaternionCount)
            clipMask.m_QuaternionValues[v] = idx >= 0;
    }
    for (uint32_t v = 0; v < destination.m_ScaleCount; ++v)
    {
        const int32_t idx = entry.m_ScaleIndexArray ? entry.m_ScaleIndexArray[v] : -1;
        destination.m_ScaleValues[v] =
            idx < 0 ? defaults.m_ScaleValues[v] : float4(curves[idx], curves[idx + 1], curves[idx + 2], 1);
        if (v < clipMask.m_ScaleCount)
            clipMask.m_ScaleValues[v] = idx >= 0;
    }
    for (uint32_t v = 0; v < destination.m_FloatCount; ++v)
    {
        const int32_t idx = entry.m_FloatIndexArray ? entry.m_FloatIndexArray[v] : -1;
        destination.m_FloatValues[v] = idx < 0 ? defaults.m_FloatValues[v] : curves[idx];
        if (v < clipMask.m_FloatCount)
            clipMask.m_FloatValues[v] = idx >= 0;
    }
    // An integer curve holds a position in the entry's table, not the integer itself.
    for (uint32_t v = 0; v < destination.m_IntCount; ++v)
    {
        const int32_t idx = entry.m_IntIndexArray ? entry.m_IntIndexArray[v] : -1;
        // A curve value that is no table position (negative, NaN, at or past
        // the table's end) reads as the default rather than out of range.
        if (idx < 0 || !entry.m_IntegerTable || integerStride <= 0 || !(curves[idx] >= 0) ||
            !(curves[idx] < float(entry.m_IntegerTableCount)))
            destination.m_IntValues[v] = defaults.m_IntValues[v];
        else
        {
            int32_t word;
            const uint8_t* table = static_cast<const uint8_t*>(entry.m_IntegerTable);
            // The position is cut to a whole number and multiplied by the stride in bytes: a curve
            // value of 2.7 with stride 12 reads the word at byte 24. The copy through memcpy works
            // for a stride that leaves the word unaligned.
            std::memcpy(&word, table + size_t(uint32_t(curves[idx])) * size_t(integerStride), 4);
            destination.m_IntValues[v] = word;
        }
        // The bit is set whenever a curve is bound, even if its value fell outside the table and
        // the default was taken.
        if (v < clipMask.m_IntCount)
            clipMask.m_IntValues[v] = idx >= 0;
    }
}

// Takes the given motion out of the bone that carries it, so that the motion can move the avatar
// without being applied twice. It builds the chain's global pose from values, puts motionX at the
// root, and stores the bone's new local transform back. If a needed skeleton, binding table or
// pose is absent or too small, values stay untouched.
void SkeletonValuesToRootMotion(const ControllerBindingSet& bindings, const xform& motionX, ValueArray& values,
                                AvatarEvalWorkspace& workspace)
{
    const AvatarConstant* avatar = bindings.m_AvatarConstant;
    if (!avatar || avatar->m_RootMotionSkeleton.IsNull() || avatar->m_AvatarSkeleton.IsNull() ||
        !bindings.m_SkeletonBindings || !workspace.m_RootMotionLocalPose || !workspace.m_RootMotionGlobalPose)
        return;
    const Skeleton& chain = *avatar->m_RootMotionSkeleton;
    SkeletonPose& local = *workspace.m_RootMotionLocalPose;
    SkeletonPose& global = *workspace.m_RootMotionGlobalPose;
    const uint32_t n = chain.m_NodeCount;
    if (n == 0 || local.m_Count < n || global.m_Count < n)
        return;
    // The motion bone is the last node of the chain. The walks below follow parent ids from it and
    // stop before node 0, the root.
    const int32_t bone = int32_t(n) - 1;
    const int32_t* map = avatar->m_RootMotionSkeletonIndexArray.Get();
    const uint32_t mapCount = map ? avatar->m_RootMotionSkeletonIndexCount : 0;
    const uint32_t avatarNodes = avatar->m_AvatarSkeleton->m_NodeCount;
    const SkeletonPose* defaults = avatar->m_AvatarSkeletonPose.Get();
    // The avatar node of a chain node, or -1 when it has none.
    auto avatarNode = [&](int32_t k) {
        // The cast makes a negative k fail the bounds test as well. The mapped node is checked
        // against the avatar skeleton too, because it indexes the bindings.
        const int32_t a = uint32_t(k) < mapCount ? map[k] : -1;
        return a >= 0 && uint32_t(a) < avatarNodes ? a : -1;
    };

    // The bone and its ancestors below the root, from their bound values;
    // what no value animates keeps the avatar's own pose.
    for (int32_t k = bone; k > 0; k = chain.m_Node[k].m_ParentId)
    {
        const int32_t a = avatarNode(k);
        if (a < 0)
            continue;
        // The bindings hold three indices per avatar node, for position, rotation and scale, so
        // node 4 uses entries 12 to 14. A negative index means that no value drives that part.
        const int32_t* b = bindings.m_SkeletonBindings + 3 * a;
        const xform d = defaults && uint32_t(a) < defaults->m_Count ? defaults->m_X[a] : xform();
        xform& x = local.m_X[k];
        x.t = b[0] >= 0 && uint32_t(b[0]) < values.m_PositionCount ? values.m_PositionValues[b[0]] : d.t;
        x.q = b[1] >= 0 && uint32_t(b[1]) < values.m_QuaternionCount ? values.m_QuaternionValues[b[1]] : d.q;
        x.s = b[2] >= 0 && uint32_t(b[2]) < values.m_ScaleCount ? values.m_ScaleValues[b[2]] : d.s;
    }
    // With the root at identity, the global transforms come out relative to the root, as the
    // sampled values describe them.
    local.m_X[0] = xform();
    SkeletonPoseComputeGlobal(chain, local, global);

    // The motion becomes the root; the bone's parent follows it and the bone
    // is re-expressed under that parent so that its global xform stays.
    local.m_X[0] = motionX;
    const int32_t parent = chain.m_Node[bone].m_ParentId;
    if (avatar->m_RootMotionBoneIndex > 0 && parent >= 0)
        SkeletonPoseComputeGlobalChain(chain, local, global, parent, 0);
    // Here the bone's global transform is still the old one while its parent's may already include
    // the motion. Recomputing the whole global pose in between would move the bone along and
    // cancel the extraction.
    SkeletonPoseComputeLocalChain(chain, global, local, bone, bone);
    local.m_X[0] = xform();

    for (int32_t k = bone; k > 0; k = chain.m_Node[k].m_ParentId)
    {
        const int32_t a = avatarNode(k);
        if (a < 0)
            continue;
        const int32_t* b = bindings.m_SkeletonBindings + 3 * a;
        const xform& x = local.m_X[k];
        // Only parts bound to a value can be stored; the rest of the new local transform is
        // dropped.
        if (b[0] >= 0 && uint32_t(b[0]) < values.m_PositionCount)
            values.m_PositionValues[b[0]] = x.t;
        if (b[1] >= 0 && uint32_t(b[1]) < values.m_QuaternionCount)
            values.m_QuaternionValues[b[1]] = x.q;
        if (b[2] >= 0 && uint32_t(b[2]) < values.m_ScaleCount)
            values.m_ScaleValues[b[2]] = x.s;
    }
}

// The start and stop values go through the same extraction as the current ones, each with its own
// motion transform. Otherwise the later subtraction and loop correction would mix values with and
// without root motion. The three calls reuse the same two workspace poses, so they have to run one
// after the other.
void RootMotionFromSkeleton(const ControllerBindingSet& bindings, const RootMotionOutput& motion, ValueArray& values,
                            ValueArray& startValues, ValueArray& stopValues, AvatarEvalWorkspace& workspace)
{
    SkeletonValuesToRootMotion(bindings, motion.m_MotionStartX, startValues, workspace);
    SkeletonValuesToRootMotion(bindings, motion.m_MotionStopX, stopValues, workspace);
    SkeletonValuesToRootMotion(bindings, motion.m_MotionX, values, workspace);
}

// Advances each state machine by one frame and leaves its result in the workspace for
// EvaluateLayer. Without a controller, its memory or its workspace nothing happens, and the feet
// request keeps its old value.
void EvaluateStateMachines(const AvatarConstant*, const AvatarEvalInput& input, AvatarEvalOutput*,
                           AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                           const ControllerConstant* controller)
{
    if (!controller || memory.m_ControllerMemory.IsNull() || !workspace.m_ControllerWorkspace)
        return;
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    ControllerEvalWorkspace& w = *workspace.m_ControllerWorkspace;
    workspace.m_IKOnFeetRequested = false;
    for (uint32_t i = 0; i < controller->m_StateMachineCount && i < controllerMemory.m_StateMachineCount; ++i)
    {
        // The input is built anew for each machine, so a state change requested for one machine
        // does not reach the next.
        StateMachineInput machineInput;
        machineInput.m_DeltaTime = input.m_DeltaTime;
        machineInput.m_Values = controllerMemory.m_Values.Get();
        machineInput.m_MotionSetTimingWeightArray = w.m_MotionSetWeightArray;
        const StateMachineConstant& machine = *controller->m_StateMachineArray[i];
        for (uint32_t j = 0; j < controller->m_LayerCount; ++j)
        {
            const LayerConstant& layer = CeLayer(*controller, j);
            // Several layers can share one machine, each with its own motion set. Layers of other
            // machines, and those whose set the machine lacks, are passed over.
            if (layer.m_StateMachineIndex != i || layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
                continue;
            const uint32_t m = layer.m_StateMachineMotionSetIndex;
            // Set 0 belongs to the layer that drives the machine, so only that layer's state
            // change request is used.
            if (m == 0)
                machineInput.m_GotoStateInfo = input.m_GotoStateInfoArray ? &input.m_GotoStateInfoArray[j] : nullptr;
            // Set 0 has full say over the timing. A synced layer that affects timing counts with
            // its layer weight, such as 0.5, and one that doesn't counts 0, so it follows the
            // timing without changing it.
            w.m_MotionSetWeightArray[m] = m == 0 ? 1.0f
                                          : layer.m_SyncedLayerAffectsTiming ? controllerMemory.m_LayerWeights[j]
                                                                             : 0.0f;
        }
        w.m_StateMachineWorkspaceArray[i]->m_ValuesConstant = controller->m_Values.Get();
        StateMachineOutput& output = *w.m_StateMachineOutputArray[i];
        EvaluateStateMachine(machine, machineInput, output, *controllerMemory.m_StateMachineMemory[i],
                             *w.m_StateMachineWorkspaceArray[i]);
        // Gathered over all machines: one playing side that asks for it is enough.
        workspace.m_IKOnFeetRequested =
            workspace.m_IKOnFeetRequested || output.m_Left.m_IKOnFeet || output.m_Right.m_IKOnFeet;
    }
}

// Blends the motions of one layer, the left side of a transition at 1 - b and the right side at b,
// and returns how many took part. The values end in m_LayerValues, unless direct is set: then they
// already lie in directOutput and m_LayerValues is stale. With a result of 0 the layer motion and
// layer pose still hold an earlier layer's data.
uint32_t EvaluateLayer(const ControllerBindingSet& bindings, const AvatarEvalInput& input, uint32_t layerIndex,
                       AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace, AvatarEvalOutput* directOutput,
                       ClipSetMemory& clipMemory, bool& direct)
{
    direct = false;
    const ControllerConstant& constant = *bindings.m_ControllerConstant;
    const AvatarConstant& avatar = *bindings.m_AvatarConstant;
    const LayerConstant& layer = CeLayer(constant, layerIndex);
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    ControllerEvalWorkspace& w = *workspace.m_ControllerWorkspace;
    const uint32_t s = layer.m_StateMachineIndex;
    StateMachineMemory& machineMemory = *controllerMemory.m_StateMachineMemory[s];
    const StateMachineOutput& machineOutput = *w.m_StateMachineOutputArray[s];
    LayerBlendingState& blending = controllerMemory.m_InteruptedTransitionsBlendingStateArray[layerIndex];
    LayerMotionScratch& scratch = *w.m_LayerMotionScratch;
    CeLayerContext c{bindings, input, layerIndex, layer.m_LayerBlendingMode == 1, AvatarIsHuman(avatar),
                     avatar.m_RootMotionBoneIndex != -1, workspace, w, clipMemory};
    const int hasRootMotion = c.rootMotion ? 1 : 0, isHuman = c.humanoid ? 1 : 0;
    uint32_t n = 0;
    // Cleared once per layer, because each motion only adds bits to it.
    CeClearMask(*w.m_LayerMask);
    const float b = machineOutput.m_BlendFactor;
    AvatarEvalOutput* layerDirect = directOutput;
    // When a transition was interrupted, the left side is no longer a playing state but the blend
    // captured earlier. It takes slot 0 at weight 1 - b, and the right side's motions follow from
    // slot 1.
    if (machineMemory.m_InInterruptedTransition && scratch.m_SlotCount > 0)
    {
        // Slot 0 now lies in scratch memory, so the shortcut of writing the first motion into the
        // output must be off.
        layerDirect = nullptr;
        scratch.m_Weights[0] = 1 - b;
        // Mind the argument order: ValueArrayCopy takes the source first, while the mask, motion
        // and pose copies take the destination first.
        ValueArrayCopy(*blending.m_DynamicValuesBlending, *scratch.m_ValueArrays[0]);
        CopyValueArrayMask(*w.m_ClipValueMask, *blending.m_DynamicValuesBlendingMask);
        OrValueArrayMask(*w.m_LayerMask, *w.m_ClipValueMask);
        if (scratch.m_Motions && !blending.m_MotionBlending.IsNull())
            CopyRootMotionOutputMasked(*scratch.m_Motions[0], *blending.m_MotionBlending, hasRootMotion, isHuman,
                                       layer.m_BodyMask);
        if (scratch.m_HumanPoses && !blending.m_HumanPoseBlending.IsNull())
            CopyHumanPose(*scratch.m_HumanPoses[0], *blending.m_HumanPoseBlending);
        n = 1;
    }
    else
        CeEvaluateLayerMotions(c, machineOutput.m_Left, 1 - b, n, layerDirect);
    // If the left side played nothing, n is still 0 and the right side's first motion takes slot
    // 0, and with it the output in the base layer.
    CeEvaluateLayerMotions(c, machineOutput.m_Right, b, n, layerDirect);

    // During a transition the layer's result is also stored in the controller memory, where the
    // interrupted branch above picks it up in a later evaluation.
    const bool capture = machineMemory.m_InTransition;
    ValueArray& layerValues = *w.m_LayerValues;
    const ValueArray& defaults = *bindings.m_DefaultValues;
    if (n == 0)
        ValueArrayCopy(defaults, layerValues);
    else if (n == 1 && CeNear1(scratch.m_Weights[0]))
    {
        if (layerDirect)
            direct = true;
        else
            ValueArrayCopy(*scratch.m_ValueArrays[0], layerValues);
    }
    else
    {
        // Layer 0's first motion lies in the output: the blend reads it there.
        ValueArray* slot0 = scratch.m_ValueArrays[0];
        // The slot pointer is swapped only for the blend. It must be restored afterwards, as later
        // layers use the same slot array and would otherwise write into the output.
        if (layerDirect)
            scratch.m_ValueArrays[0] = layerDirect->m_DynamicValues;
        ValueArrayBlend(defaults, layerValues, scratch.m_ValueArrays, scratch.m_Weights, n, *w.m_LayerMask);
        scratch.m_ValueArrays[0] = slot0;
        // Values no motion wrote take their defaults.
        ValueArrayMask& rest = *w.m_ClipValueMask;
        // The clips of this layer are done, so the clip mask is free to serve as a temporary here.
        CopyValueArrayMask(rest, *w.m_LayerMask);
        InvertValueArrayMask(rest);
        ValueArrayCopyMasked(defaults, layerValues, rest);
    }
    if (capture)
    {
        // The capture reads from wherever the result lies. It is taken before the caller narrows
        // the layer mask and before later layers change the output, so it holds this layer alone.
        ValueArrayCopy(direct ? *layerDirect->m_DynamicValues : layerValues, *blending.m_DynamicValuesBlending);
        CopyValueArrayMask(*blending.m_DynamicValuesBlendingMask, *w.m_LayerMask);
    }
    // Nothing is written when no motion played; the caller checks the returned count before it
    // uses the layer motion.
    if ((c.rootMotion || c.humanoid) && !w.m_LayerMotion.IsNull() && n > 0)
    {
        RootMotionOutput& layerMotion = *w.m_LayerMotion;
        if (n == 1 && CeNear1(scratch.m_Weights[0]))
            CopyRootMotionOutputMasked(layerMotion, *scratch.m_Motions[0], hasRootMotion, isHuman, layer.m_BodyMask);
        else
            BlendRootMotionOutputs(layerMotion, scratch.m_Motions, scratch.m_Weights, n, hasRootMotion, isHuman,
                                   layer.m_BodyMask);
        if (capture && !blending.m_MotionBlending.IsNull())
            CopyRootMotionOutputMasked(*blending.m_MotionBlending, layerMotion, hasRootMotion, isHuman,
                                       layer.m_BodyMask);
    }
    if (c.humanoid && !w.m_LayerHumanPose.IsNull() && n > 0)
    {
        HumanPose& layerPose = *w.m_LayerHumanPose;
        if (n == 1 && CeNear1(scratch.m_Weights[0]))
            CopyHumanPose(layerPose, *scratch.m_HumanPoses[0]);
        else
            BlendHumanPoses(layerPose, scratch.m_HumanPoses, scratch.m_Weights, n);
        if (capture && !blending.m_HumanPoseBlending.IsNull())
            CopyHumanPose(*blending.m_HumanPoseBlending, layerPose);
    }
    // The zero test protects the division by the frame time. The maxima keep growing from layer to
    // layer within one evaluation.
    if (c.humanoid && input.m_DeltaTime != 0 && n > 0)
        CeFootSpeeds(workspace, scratch, n, input.m_DeltaTime, workspace.m_FootSpeeds);
    return n;
}

// Layer 0 replaces the result outright and ignores weight, mask and blend mode; later layers are
// added or blended on top. A weight of 0 or less leaves the result as it was.
void AccumulateLayerRootMotion(const RootMotionOutput& src, uint32_t layer, float weight, bool additive,
                               RootMotionOutput& dst, int rootMotion, int humanoid, const HumanPoseMask& mask)
{
    if (layer == 0)
    {
        dst = src;
        return;
    }
    if (weight <= 0)
        return;
    if (additive)
        AddRootMotionOutputLayer(dst, src, weight, rootMotion, humanoid, mask);
    else
        BlendRootMotionOutputLayer(dst, src, weight, rootMotion, humanoid, mask);
}

// Stacks a layer onto two poses, the visible one and the one used for the mass centre. Layer 0
// copies its masked parts into both whatever its weight.
void AccumulateLayerHumanPose(const Human& human, const HumanPose& src, const HumanPoseMask& mask, uint32_t layer,
                              float weight, bool additive, HumanPose& pose, HumanPose& massPose)
{
    if (layer == 0)
    {
        CopyHumanPoseMasked(massPose, src, mask);
        CopyHumanPoseMasked(pose, src, mask);
        return;
    }
    if (weight <= 0)
        return;
    // The mask is copied because the layer's own mask belongs to the constant data. Hands that the
    // avatar doesn't have are switched off in the copy.
    HumanPoseMask local = mask;
    if (!human.m_HasLeftHand)
        local.Set(57, false);
    if (!human.m_HasRightHand)
        local.Set(58, false);
    auto blend = [&](HumanPose& target) {
        if (additive)
            AddHumanPoseLayer(target, src, weight, local);
        else
            BlendHumanPoseLayer(target, src, weight, local);
    };
    blend(pose);
    // The mass centre pose follows a later layer only if that layer's mask includes bit 0, so a
    // layer limited to other parts leaves it alone.
    if (local.Test(0))
        blend(massPose);
}

// Runs the layers in order and completes the output. With no controller, workspace or state
// machine it returns early: the motion and foot speeds are reset, but the dynamic values are not
// written.
void EvaluateControllerLayers(const ControllerBindingSet& bindings, const AvatarEvalInput& input,
                              AvatarEvalOutput& output, AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                              ClipSetMemory& clipMemory)
{
    const AvatarConstant& avatar = *bindings.m_AvatarConstant;
    const bool humanoid = AvatarIsHuman(avatar);
    const bool rootMotion = avatar.m_RootMotionBoneIndex != -1;
    ControllerEvalWorkspace* w = workspace.m_ControllerWorkspace;
    if (w)
    {
        // Every value starts out as needing its default, which is filled in after the last layer
        // for those still marked.
        SetValueArrayMask(*w->m_DefaultMask, true);
        w->m_ClipPlaybackInfoCount = 0;
    }
    if ((rootMotion || humanoid) && output.m_MotionOutput)
        InitRootMotionOutput(output.m_MotionOutput);
    // The speeds are maxima, so without this reset the fastest earlier frame would stick.
    if (humanoid)
        workspace.m_FootSpeeds = float4(0, 0, 0, 0);
    const ControllerConstant* constant = bindings.m_ControllerConstant;
    if (!constant || !w || memory.m_ControllerMemory.IsNull() || memory.m_ControllerMemory->m_StateMachineCount == 0)
        return;
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    const Human* human = avatar.m_Human.Get();
    for (uint32_t i = 0; i < constant->m_LayerCount; ++i)
    {
        const LayerConstant& layer = CeLayer(*constant, i);
        // The highest unsigned index marks a layer that has no state machine, and testing it first
        // keeps it from being used as an array index.
        if (layer.m_StateMachineIndex == 0xFFFFFFFFu)
            continue;
        const StateMachineMemory& machine = *controllerMemory.m_StateMachineMemory[layer.m_StateMachineIndex];
        // The base layer has full weight whatever the memory says. Other layers multiply their set
        // weight by the machine's automatic weight: 0.5 and 0.8 give 0.4.
        const float weight = i == 0 ? 1.0f
                                    : controllerMemory.m_LayerWeights[i] *
                                          machine.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex];
        const bool additive = layer.m_LayerBlendingMode == 1;
        bool direct = false;
        const uint32_t n =
            EvaluateLayer(bindings, input, i, memory, workspace, i == 0 ? &output : nullptr, clipMemory, direct);
        // Limits what the motions wrote to the values this layer may drive. It has to come before
        // the mask is used to stack the layer.
        if (ValueArrayMask* layerMask = bindings.m_ClipSet->m_LayerValueMaskArray[i])
            AndValueArrayMask(*w->m_LayerMask, *layerMask);
        if (direct)
        {
            // In the direct case the output may also hold values that the layer mask has just
            // excluded. Marking everything outside the mask as default overwrites them after the
            // loop.
            CopyValueArrayMask(*w->m_DefaultMask, *w->m_LayerMask);
            InvertValueArrayMask(*w->m_DefaultMask);
        }
        else
            ValueArrayLayerBlend(*bindings.m_DefaultValues, *w->m_LayerValues, *w->m_LayerMask, weight, additive,
                                 *output.m_DynamicValues, *w->m_DefaultMask);
        // A layer after the first that played no motion contributes none:
        // its layer motion and pose still hold the previous layer's.
        if ((rootMotion || humanoid) && output.m_MotionOutput)
        {
            if (n == 0 && i == 0)
                InitRootMotionOutput(output.m_MotionOutput);
            else if (n > 0)
                AccumulateLayerRootMotion(*w->m_LayerMotion, i, weight, additive, *output.m_MotionOutput,
                                          rootMotion && bindings.m_LayerRootMotionArray &&
                                                  bindings.m_LayerRootMotionArray[i]
                                              ? 1
                                              : 0,
                                          humanoid ? 1 : 0, layer.m_BodyMask);
        }
        if (humanoid && output.m_HumanPose && output.m_MassCenterPose)
        {
            if (n == 0 && i == 0)
            {
                ResetHumanPose(*output.m_HumanPose);
                ResetHumanPose(*output.m_MassCenterPose);
            }
            else if (n > 0)
                AccumulateLayerHumanPose(*human, *w->m_LayerHumanPose, layer.m_BodyMask, i, weight, additive,
                                         *output.m_HumanPose, *output.m_MassCenterPose);
        }
    }
    ValueArrayCopyMasked(*bindings.m_DefaultValues, *output.m_DynamicValues, *w->m_DefaultMask);
    const ControllerClipSet& set = *bindings.m_ClipSet;
    // This comes after the defaults are filled in, so the index map works on a complete set of
    // values.
    if (const ValueArrayConstant* parameters = constant->m_Values.Get())
        if (bindings.m_ValuesConstant && set.m_ValueIndexArray)
            CopyValuesFromIndexMap(*bindings.m_ValuesConstant, *output.m_DynamicValues, *parameters,
                                   *controllerMemory.m_Values, set.m_ValueIndexArray);
    if (!humanoid || !output.m_MotionOutput || !output.m_HumanPose)
        return;
    RootMotionOutput& motion = *output.m_MotionOutput;
    // The stored pivot stems from the previous evaluation, so the first one has nothing to compare
    // with. This must also run before the pivot and its weight are replaced below.
    if (!memory.m_FirstEval)
    {
        const float4 pl = motion.m_PrevLeftFootX.t, pr = motion.m_PrevRightFootX.t;
        // Measures how far the pivot between the feet has slipped. With previous feet at x 0 and
        // 0.4 and a weight of 0.5 the point is 0.2; a stored pivot at 0.25 gives a shift of 0.05,
        // which is added to the frame delta. Height is left out, and m_FeetPivotActive at 0 turns
        // the correction off.
        float4 shift = memory.m_Pivot - (pl + (pr - pl) * memory.m_PivotWeight);
        shift.y = 0;
        shift = shift * input.m_FeetPivotActive;
        motion.m_DX.t = motion.m_DX.t + QuatRotate(motion.m_DX.q, shift * motion.m_DX.s);
    }
    const float l = workspace.m_FootSpeeds.x, r = workspace.m_FootSpeeds.z;
    // The pivot leans towards the slower foot, 0 being the left and 1 the right. A still left foot
    // and a right foot at speed 1 give 0.25 / 1.5, about 0.17. The constants keep the divisor
    // above zero and give 0.5 when both feet rest.
    memory.m_PivotWeight = std::min(std::max((l + 0.25f) / (l + r + 0.5f), 0.0f), 1.0f);
    const float4 gl = output.m_HumanPose->m_GoalArray[0].m_X.t, gr = output.m_HumanPose->m_GoalArray[1].m_X.t;
    memory.m_Pivot = gl + (gr - gl) * memory.m_PivotWeight;
    const float scale = human->m_Scale;
    // The delta is scaled in a copy because ApplyRootMotion scales m_DX itself; scaling it in
    // place would apply the human scale twice.
    xform delta = motion.m_DX;
    delta.t = delta.t * scale;
    xform next = memory.m_AvatarX;
    next.t = next.t + QuatRotate(next.q, next.s * delta.t);
    next.q = Normalize4(QuatMul(next.q, delta.q));
    next.s = next.s * delta.s;
    // This is a forecast of the avatar transform for this frame. The stored m_AvatarX changes only
    // in ApplyRootMotion.
    workspace.m_NextAvatarX = next;
}

// Composes the frame delta onto the stored avatar transform, so each call moves the avatar again
// and one evaluation should be applied once. Human deltas are scaled to the avatar's size and
// generic ones are used as they are. An avatar that is neither human nor has a root motion bone
// stays put.
void ApplyRootMotion(const AvatarConstant& avatar, const AvatarEvalInput*, const AvatarEvalOutput& output,
                     AvatarEvalMemory& memory)
{
    if (!output.m_MotionOutput)
        return;
    const xform& d = output.m_MotionOutput->m_DX;
    float4 t;
    if (AvatarIsHuman(avatar))
        t = d.t * avatar.m_Human->m_Scale;
    else if (avatar.m_RootMotionBoneIndex == -1)
        return;
    else
        t = d.t;
    xform& a = memory.m_AvatarX;
    // The translation uses the rotation and scale from before this frame, so it has to precede the
    // next two lines. With scale 2 and no rotation, a delta of 1 along x moves the avatar by 2.
    a.t = a.t + QuatRotate(a.q, a.s * t);
    // Normalising on each step keeps rounding errors from building up over many frames.
    a.q = Normalize4(QuatMul(a.q, d.q));
    a.s = a.s * d.s;
}
} // namespace kinvora
