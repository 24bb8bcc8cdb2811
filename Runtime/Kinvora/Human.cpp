/*
 * Describes the human body as fixed tables of bones, muscles, limits and masses, and fits that
 * description to a concrete skeleton. A Human is created with no bones mapped; after its
 * bone-to-node indices are filled in, HumanAdjustMass moves the mass of missing optional bones,
 * HumanSetupAxes derives root, scale and joint axes from a global pose, and HumanSetupColliders
 * sizes the body shapes from axis lengths. Bone codes index the bone tables, and the row number of
 * a muscle is its code, so the order of rows is part of the data.
 */
#include "Runtime/Kinvora/Human.h"

#include <initializer_list>
#include <mutex>

#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
namespace
{
// Indexed by bone code, so an entry's place matters as much as its text; kHumanFrames and
// kHumanDefaultMass use the same order.
const char* const kHumanBoneNames[kHumanBoneCount] = {
    "Hips",         "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg",  "RightLowerLeg", "LeftFoot",
    "RightFoot",    "Spine",        "Chest",         "Neck",          "Head",          "LeftShoulder",
    "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",
    "RightHand",    "LeftToes",     "RightToes",     "LeftEye",       "RightEye",      "Jaw"};

// One muscle turns one bone about one axis. GetHumanTables copies limits and sign into the bone's
// axes row.
struct HumanMuscleRow
{
    const char* name;
    int32_t bone;
    int32_t axis; // 0 x, 1 y, 2 z
    float min, max, sign;
};

// A bone and axis pair occurs at most once; a second row for it would overwrite the first in
// GetHumanTables. Left and right have their own rows because their signs can differ, as in the two
// upper leg In-Out muscles with 1 and -1.
const HumanMuscleRow kHumanMuscles[kHumanMuscleCount] = {
    {"Spine Front-Back", kSpine, 2, -40, 40, 1},
    {"Spine Left-Right", kSpine, 1, -40, 40, 1},
    {"Spine Twist Left-Right", kSpine, 0, -40, 40, 1},
    {"Chest Front-Back", kChest, 2, -40, 40, 1},
    {"Chest Left-Right", kChest, 1, -40, 40, 1},
    {"Chest Twist Left-Right", kChest, 0, -40, 40, 1},
    {"Neck Nod Down-Up", kNeck, 2, -40, 40, 1},
    {"Neck Tilt Left-Right", kNeck, 1, -40, 40, 1},
    {"Neck Turn Left-Right", kNeck, 0, -40, 40, 1},
    {"Head Nod Down-Up", kHead, 2, -40, 40, 1},
    {"Head Tilt Left-Right", kHead, 1, -40, 40, 1},
    {"Head Turn Left-Right", kHead, 0, -40, 40, 1},
    {"Left Eye Down-Up", kLeftEye, 2, -10, 15, -1},
    {"Left Eye In-Out", kLeftEye, 1, -20, 20, 1},
    {"Right Eye Down-Up", kRightEye, 2, -10, 15, -1},
    {"Right Eye In-Out", kRightEye, 1, -20, 20, -1},
    {"Jaw Close", kJaw, 2, -10, 10, -1},
    {"Jaw Left-Right", kJaw, 1, -10, 10, 1},
    {"Left Upper Leg Front-Back", kLeftUpperLeg, 2, -90, 50, 1},
    {"Left Upper Leg In-Out", kLeftUpperLeg, 1, -60, 60, 1},
    {"Left Upper Leg Twist In-Out", kLeftUpperLeg, 0, -60, 60, 1},
    {"Left Lower Leg Stretch", kLeftLowerLeg, 2, -80, 80, -1},
    {"Left Lower Leg Twist In-Out", kLeftLowerLeg, 0, -90, 90, 1},
    {"Left Foot Up-Down", kLeftFoot, 2, -50, 50, 1},
    {"Left Foot Twist In-Out", kLeftFoot, 1, -30, 30, 1},
    {"Left Toes Up-Down", kLeftToes, 2, -50, 50, 1},
    {"Right Upper Leg Front-Back", kRightUpperLeg, 2, -90, 50, 1},
    {"Right Upper Leg In-Out", kRightUpperLeg, 1, -60, 60, -1},
    {"Right Upper Leg Twist In-Out", kRightUpperLeg, 0, -60, 60, -1},
    {"Right Lower Leg Stretch", kRightLowerLeg, 2, -80, 80, -1},
    {"Right Lower Leg Twist In-Out", kRightLowerLeg, 0, -90, 90, -1},
    {"Right Foot Up-Down", kRightFoot, 2, -50, 50, 1},
    {"Right Foot Twist In-Out", kRightFoot, 1, -30, 30, -1},
    {"Right Toes Up-Down", kRightToes, 2, -50, 50, 1},
    {"Left Shoulder Down-Up", kLeftShoulder, 2, -15, 30, -1},
    {"Left Shoulder Front-Back", kLeftShoulder, 1, -15, 15, 1},
    {"Left Arm Down-Up", kLeftUpperArm, 2, -60, 100, -1},
    {"Left Arm Front-Back", kLeftUpperArm, 1, -100, 100, 1},
    {"Left Arm Twist In-Out", kLeftUpperArm, 0, -90, 90, 1},
    {"Left Forearm Stretch", kLeftLowerArm, 2, -80, 80, -1},
    {"Left Forearm Twist In-Out", kLeftLowerArm, 0, -90, 90, 1},
    {"Left Hand Down-Up", kLeftHand, 2, -80, 80, -1},
    {"Left Hand In-Out", kLeftHand, 1, -40, 40, 1},
    {"Right Shoulder Down-Up", kRightShoulder, 2, -15, 30, 1},
    {"Right Shoulder Front-Back", kRightShoulder, 1, -15, 15, 1},
    {"Right Arm Down-Up", kRightUpperArm, 2, -60, 100, 1},
    {"Right Arm Front-Back", kRightUpperArm, 1, -100, 100, 1},
    {"Right Arm Twist In-Out", kRightUpperArm, 0, -90, 90, -1},
    {"Right Forearm Stretch", kRightLowerArm, 2, -80, 80, 1},
    {"Right Forearm Twist In-Out", kRightLowerArm, 0, -90, 90, -1},
    {"Right Hand Down-Up", kRightHand, 2, -80, 80, 1},
    {"Right Hand In-Out", kRightHand, 1, -40, 40, 1},
};

// Pre-rotation, main axis and axis code per bone; limits and signs come
// from the muscle rows.
struct HumanFrameRow
{
    // Stored with the fourth value at 1, so a row with other non-zero values is not a unit
    // quaternion.
    float pre[4];
    float main[3];
    int32_t code;
};
const HumanFrameRow kHumanFrames[kHumanBoneCount] = {
    {{0, 0, 0, 1}, {-1, 0, 0}, 0},            // Hips
    {{-0.268f, 0, 0, 1}, {1, 0, 0}, 0},       // LeftUpperLeg
    {{-0.268f, 0, 0, 1}, {1, 0, 0}, 0},       // RightUpperLeg
    {{0.839f, 0, 0, 1}, {1, 0, 0}, 0},        // LeftLowerLeg
    {{0.839f, 0, 0, 1}, {1, 0, 0}, 0},        // RightLowerLeg
    {{0, 0, 0, 1}, {1, 0, 0}, -2},            // LeftFoot
    {{0, 0, 0, 1}, {1, 0, 0}, -2},            // RightFoot
    {{0, 0, 0, 1}, {-1, 0, 0}, 0},            // Spine
    {{0, 0, 0, 1}, {-1, 0, 0}, 0},            // Chest
    {{0, 0, 0, 1}, {-1, 0, 0}, 0},            // Neck
    {{0, 0, 0, 1}, {-1, 0, 0}, 2},            // Head
    {{0, 0, 0, 1}, {0, 0, 1}, 0},             // LeftShoulder
    {{0, 0, 0, 1}, {0, 0, 1}, 0},             // RightShoulder
    {{0, 0.268f, 0.364f, 1}, {0, 0, 1}, 0},   // LeftUpperArm
    {{0, -0.268f, -0.364f, 1}, {0, 0, 1}, 0}, // RightUpperArm
    {{0, 0.839f, 0, 1}, {0, 1, 0}, 0},        // LeftLowerArm
    {{0, -0.839f, 0, 1}, {0, 1, 0}, 0},       // RightLowerArm
    {{0, 0, 0, 1}, {0, 0, 1}, 0},             // LeftHand
    {{0, 0, 0, 1}, {0, 0, 1}, 0},             // RightHand
    {{0, 0, 0, 1}, {1, 0, 0}, 3},             // LeftToes
    {{0, 0, 0, 1}, {1, 0, 0}, 3},             // RightToes
    {{0, 0, 0, 1}, {1, 0, 0}, 3},             // LeftEye
    {{0, 0, 0, 1}, {1, 0, 0}, 3},             // RightEye
    {{0.09f, 0, 0, 1}, {1, 0, 0}, 3},         // Jaw
};

// Relative weights, not shares: they add up to 82.5 and InitHuman divides by that sum. Eyes and
// jaw weigh nothing, so they don't move the centre of mass.
const float kHumanDefaultMass[kHumanBoneCount] = {12, 10, 10, 4, 4, 0.8f, 0.8f, 2.5f, 24, 1, 4, 0.5f,
                                                  0.5f, 2, 2, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};

// Rows are indexed by goal: left foot, right foot, left hand, right hand. Each ends on the bone
// the goal itself stands for, and GetGoalRotationOffset uses the same order.
const HumanLimbChain kHumanLimbs[kHumanGoalCount] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

struct HumanTables
{
    // Filled with 2 - axis as column; -1 where no muscle moves the axis.
    int32_t muscleOfBone[kHumanBoneCount][3]; // (z, y, x)
    AxesRow axes[kHumanBoneCount];
};

// Turns the muscle list, which is handy to edit, into per-bone tables, which are quick to look up.
// They are built once, on the first call, and the language makes that initialization safe when
// several threads arrive together.
const HumanTables& GetHumanTables()
{
    static const HumanTables tables = [] {
        HumanTables t{};
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
        {
            // Zero is a valid muscle code, so the zeroed table must be set to -1 before muscles
            // are entered.
            for (int a = 0; a < 3; ++a)
                t.muscleOfBone[b][a] = -1;
            AxesRow& row = t.axes[b];
            for (int i = 0; i < 4; ++i)
                row.m_PreQ[i] = kHumanFrames[b].pre[i];
            for (int i = 0; i < 3; ++i)
            {
                row.m_MainAxis[i] = kHumanFrames[b].main[i];
                // Axes without a muscle have no range; Hips has +-40 and
                // signs 1 on every axis although no muscle moves it.
                row.m_Min[i] = b == kHips ? -40.0f : 0.0f;
                row.m_Max[i] = b == kHips ? 40.0f : 0.0f;
                row.m_Sgn[i] = 1;
            }
            row.m_Type = kAxesTwistSwing;
            row.m_AxisCode = kHumanFrames[b].code;
        }
        // Runs after the defaults so that muscle limits replace them. Row 18, Left Upper Leg
        // Front-Back on axis 2, puts 18 into column 0 of its bone and sets that bone's z range to
        // -90 and 50.
        for (int32_t m = 0; m < kHumanMuscleCount; ++m)
        {
            const HumanMuscleRow& muscle = kHumanMuscles[m];
            t.muscleOfBone[muscle.bone][2 - muscle.axis] = m;
            AxesRow& row = t.axes[muscle.bone];
            row.m_Min[muscle.axis] = muscle.min;
            row.m_Max[muscle.axis] = muscle.max;
            row.m_Sgn[muscle.axis] = muscle.sign;
        }
        return t;
    }();
    return tables;
}
} // namespace

// An invalid code gives an empty name, not null, so the result can be used as text unchecked.
const char* BoneName(int32_t bone) { return bone >= 0 && bone < kHumanBoneCount ? kHumanBoneNames[bone] : ""; }
const char* MuscleName(int32_t muscle)
{
    return muscle >= 0 && muscle < kHumanMuscleCount ? kHumanMuscles[muscle].name : "";
}
// The set of required bones is a bit mask with one bit per bone code. The range check keeps the
// shift within 32 bits.
bool RequiredBone(int32_t bone) { return bone >= 0 && bone < 32 && ((kRequiredHumanBones >> bone) & 1) != 0; }

// Also answers -1 for a valid bone without a muscle on that axis: the hips have none at all, and
// the lower legs have none on y.
int32_t MuscleFromBone(int32_t bone, int32_t axis)
{
    if (bone < 0 || bone >= kHumanBoneCount || axis < 0 || axis > 2)
        return -1;
    return GetHumanTables().muscleOfBone[bone][2 - axis];
}

int32_t BoneFromMuscle(int32_t muscle)
{
    return muscle >= 0 && muscle < kHumanMuscleCount ? kHumanMuscles[muscle].bone : -1;
}

const AxesRow& GetBoneDefaultAxes(int32_t bone)
{
    // Falls back to the hips' row for an invalid code, so there is a row to refer to in any case.
    return GetHumanTables().axes[bone >= 0 && bone < kHumanBoneCount ? bone : 0];
}

// Both feet share one offset while the hands have different ones. An unknown goal gets the
// identity rotation.
float4 GetGoalRotationOffset(int32_t goal)
{
    static const float4 offsets[kHumanGoalCount] = {float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.5f, -0.5f, 0.5f, 0.5f),
                                                    float4(0.707107f, 0, 0.707107f, 0),
                                                    float4(0, 0.707107f, 0, 0.707107f)};
    return goal >= 0 && goal < kHumanGoalCount ? offsets[goal] : float4(0, 0, 0, 1);
}

// An unknown goal yields the left foot's chain, so callers that care must check the goal first.
const HumanLimbChain& GetHumanLimbChain(int32_t goal) { return kHumanLimbs[goal >= 0 && goal < kHumanGoalCount ? goal : 0]; }

float GetDefaultBoneMass(int32_t bone) { return bone >= 0 && bone < kHumanBoneCount ? kHumanDefaultMass[bone] : 0.0f; }

// Resets the whole struct, then marks all bones and colliders as unmapped and turns the weights
// into shares of 1. The hips, for example, get 12 / 82.5, about 0.145.
void InitHuman(Human& human)
{
    human = Human();
    float total = 0;
    for (float m : kHumanDefaultMass)
        total += m;
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        human.m_HumanBoneIndex[b] = -1;
        human.m_ColliderIndex[b] = -1;
        human.m_HumanBoneMass[b] = kHumanDefaultMass[b] / total;
    }
}

// Allocates the human and its optional handle and collider arrays. The skeleton and pose are only
// linked, so they are not released here on failure and remain the caller's to deal with.
Human* CreateHuman(Skeleton* skeleton, SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& allocator)
{
    Human* human = memory::Construct<Human>(allocator, 16);
    if (!human)
        return nullptr;
    // Must come before the links are set, because it overwrites the whole struct.
    InitHuman(*human);
    // A count of 0 leaves the array null on purpose; the check below treats null as a failure only
    // when a count was asked for.
    Handle* handles = handleCount ? memory::ConstructArray<Handle>(allocator, handleCount, 16) : nullptr;
    Collider* colliders = colliderCount ? memory::ConstructArray<Collider>(allocator, colliderCount, 16) : nullptr;
    // Allocation and linking failures share one exit, which gives back the arrays and the human,
    // so the caller gets either a complete human or null.
    if ((handleCount && !handles) || (colliderCount && !colliders) || !human->m_Skeleton.Set(skeleton) ||
        !human->m_SkeletonPose.Set(pose) || !human->m_Handles.Set(handles) || !human->m_ColliderArray.Set(colliders))
    {
        allocator.Deallocate(colliders);
        allocator.Deallocate(handles);
        allocator.Deallocate(human);
        return nullptr;
    }
    human->m_HandlesCount = handleCount;
    human->m_ColliderCount = colliderCount;
    return human;
}

// Needs the bone indices filled in first. The total mass stays the same. With default shares and
// neck, shoulders and chest all missing, the chest first collects 24 + 1 + 0.5 + 0.5 = 26 parts,
// then the spine ends up with 28.5 of 82.5.
void HumanAdjustMass(Human& human)
{
    // Missing optional bones pass their mass on to a neighbour, in this order
    // (so a missing Chest passes on what it collected).
    const int32_t moves[][2] = {{kNeck, kChest},     {kLeftShoulder, kChest}, {kRightShoulder, kChest},
                                {kChest, kSpine},    {kLeftToes, kLeftFoot},  {kRightToes, kRightFoot}};
    for (const auto& move : moves)
        if (human.m_HumanBoneIndex[move[0]] < 0)
        {
            human.m_HumanBoneMass[move[1]] += human.m_HumanBoneMass[move[0]];
            // Clearing the source keeps the sum unchanged and makes a second call add nothing
            // more.
            human.m_HumanBoneMass[move[0]] = 0;
        }
}

// Reads the length stored in the foot's axes, so it is meaningful only after the axes are set up.
// Without a skeleton, a mapped foot or axes for it, the answer is 0.
float GetFeetBottomHeight(const Human& human, bool left)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t node = human.m_HumanBoneIndex[left ? kLeftFoot : kRightFoot];
    if (!skeleton || node < 0 || uint32_t(node) >= skeleton->m_NodeCount)
        return 0;
    const int32_t axes = skeleton->m_Node[node].m_AxesId;
    return axes >= 0 && uint32_t(axes) < skeleton->m_AxesCount ? skeleton->m_AxesArray[axes].m_Length : 0.0f;
}

namespace
{
// Does no check of its own: the bone must be mapped, since -1 would be used as an index into the
// pose.
float4 HumanBonePosition(const Human& human, const SkeletonPose& pose, int32_t bone)
{
    return pose.m_X[human.m_HumanBoneIndex[bone]].t;
}

bool HumanMapped(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

// Estimates where a bone's mass sits, mostly from neighbouring joints, because a joint is an end
// of its body part and not its middle. Neighbours read without a HumanMapped test must be mapped
// too. Feet, toes, hands, head, eyes and jaw use their own joint.
float4 HumanBoneMassCentre(const Human& human, const SkeletonPose& pose, int32_t bone)
{
    using namespace math;
    auto p = [&](int32_t b) { return HumanBonePosition(human, pose, b); };
    auto mid = [&](int32_t a, int32_t b) { return (p(a) + p(b)) * 0.5f; };
    switch (bone)
    {
    case kHips: return (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * 0.33333334f;
    case kLeftUpperLeg: return mid(kLeftUpperLeg, kLeftLowerLeg);
    case kRightUpperLeg: return mid(kRightUpperLeg, kRightLowerLeg);
    case kLeftLowerLeg: return mid(kLeftLowerLeg, kLeftFoot);
    case kRightLowerLeg: return mid(kRightLowerLeg, kRightFoot);
    case kSpine:
        // Without a chest the spine stands for the whole trunk and leans towards the shoulders.
        // The weights 0.1 + 0.45 + 0.45 add up to 1: a spine at height 1.0 and both arms at 1.4
        // give 0.1 + 1.26 = 1.36.
        return HumanMapped(human, kChest) ? mid(kSpine, kChest)
                                          : p(kSpine) * 0.1f + (p(kLeftUpperArm) + p(kRightUpperArm)) * 0.45f;
    case kChest:
        // Neck and shoulders are used only if all three exist; otherwise the upper arms take their
        // place, so no unmapped bone is read.
        if (HumanMapped(human, kNeck) && HumanMapped(human, kLeftShoulder) && HumanMapped(human, kRightShoulder))
            return (p(kChest) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder)) * 0.25f;
        return (p(kChest) + p(kLeftUpperArm) + p(kRightUpperArm)) * (1.0f / 3.0f);
    case kNeck: return mid(kNeck, kHead);
    case kLeftShoulder: return mid(kLeftShoulder, kLeftUpperArm);
    case kRightShoulder: return mid(kRightShoulder, kRightUpperArm);
    case kLeftUpperArm: return mid(kLeftUpperArm, kLeftLowerArm);
    case kRightUpperArm: return mid(kRightUpperArm, kRightLowerArm);
    case kLeftLowerArm: return mid(kLeftUpperArm, kLeftHand);
    case kRightLowerArm: return mid(kRightLowerArm, kRightHand);
    default: return p(bone);
    }
}
} // namespace

// Builds the body's root: its position is the centre of mass, its rotation comes from the hips and
// shoulders. Upper legs and upper arms must be mapped, as their positions are read
// unconditionally.
xform ComputeHumanRootX(const Human& human, const SkeletonPose& globalPose)
{
    using namespace math;
    float4 sum(0, 0, 0, 0);
    float total = 0;
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        // Unmapped bones add neither position nor mass, so the result is a proper average even if
        // the mapped shares don't add up to 1.
        if (!HumanMapped(human, b))
            continue;
        sum = sum + HumanBoneMassCentre(human, globalPose, b) * human.m_HumanBoneMass[b];
        total += human.m_HumanBoneMass[b];
    }
    xform root;
    root.t = sum * ClampedReciprocal(total);
    root.t.w = 0;
    auto p = [&](int32_t b) { return HumanBonePosition(human, globalPose, b); };
    // The sideways direction, left to right, adds hips and shoulders, so a twist between them is
    // evened out.
    const float4 x = Normalize3((p(kRightUpperLeg) - p(kLeftUpperLeg)) + (p(kRightUpperArm) - p(kLeftUpperArm)));
    // The upward direction runs from the middle of the upper legs to the middle of the upper arms.
    const float4 y = Normalize3((p(kLeftUpperArm) + p(kRightUpperArm)) * 0.5f - (p(kLeftUpperLeg) + p(kRightUpperLeg)) * 0.5f);
    const float4 z = Cross(x, y);
    // The measured x and y need not be at right angles; y is kept and x gives way. With x = (0.8,
    // 0.6, 0) and y = (0, 1, 0), z is (0, 0, 0.8) and the new x is (0.8, 0, 0).
    const float4 xo = Cross(y, z);
    // The stored root rotation is taken out, so the result is relative to the pose in which the
    // human was set up.
    root.q = Normalize4(QuatMul(QuatFromFrame(xo, y, z), QuatConj(human.m_RootX.q)));
    return root;
}

// Derives root, scale and reference pose from the global pose, then sets up the axes of each
// mapped bone. Does nothing without a skeleton.
void HumanSetupAxes(Human& human, const SkeletonPose& globalPose)
{
    Skeleton* skeleton = human.m_Skeleton.Get();
    SkeletonPose* reference = human.m_SkeletonPose.Get();
    if (!skeleton)
        return;
    // Cleared first because ComputeHumanRootX removes the stored rotation; an earlier set-up would
    // otherwise leak into the new root.
    human.m_RootX = xform();
    human.m_RootX = ComputeHumanRootX(human, globalPose);
    // The scale is the height of the centre of mass, so the pose has to stand on the ground at y =
    // 0.
    human.m_Scale = human.m_RootX.t.y;
    if (reference)
        SkeletonPoseComputeLocal(*skeleton, globalPose, *reference);
    auto idx = [&human](int32_t bone) { return human.m_HumanBoneIndex[bone]; };
    // Returns a node index, not a bone code, taking the first mapped bone in the order given; -1
    // if none is mapped.
    auto firstMapped = [&](std::initializer_list<int32_t> bones) {
        for (int32_t b : bones)
            if (idx(b) >= 0)
                return idx(b);
        return -1;
    };
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        const int32_t node = idx(b);
        if (node < 0)
            continue;
        // This reference is a node index and hides the pose pointer of the same name above. It
        // usually names the next bone along the limb; a negative factor goes with a bone that lies
        // before this one.
        int32_t reference = -1;
        float factor = 1;
        switch (b)
        {
        case kHips: reference = idx(kSpine); break;
        case kLeftUpperLeg: reference = idx(kLeftLowerLeg); break;
        case kRightUpperLeg: reference = idx(kRightLowerLeg); break;
        case kLeftLowerLeg: reference = idx(kLeftFoot); break;
        case kRightLowerLeg: reference = idx(kRightFoot); break;
        case kLeftFoot:
        // Feet get no reference; their height above y = 0 serves as the factor. A foot joint at
        // 0.08 gives -0.08.
        case kRightFoot: factor = -globalPose.m_X[node].t.y; break;
        // Skips over missing optional bones: without chest and neck, the spine refers straight to
        // the head.
        case kSpine: reference = firstMapped({kChest, kNeck, kHead}); break;
        case kChest: reference = firstMapped({kNeck, kHead}); break;
        case kNeck: reference = idx(kHead); break;
        case kHead:
            // No bone of the chain follows the head, so the nearest mapped one below it is used.
            // The further down that is, the longer the distance, and the smaller the factor: 1,
            // 0.5, then 0.25 in size.
            if (idx(kNeck) >= 0)
            {
                reference = idx(kNeck);
                factor = -1;
            }
            else if (idx(kChest) >= 0)
            {
                reference = idx(kChest);
                factor = -0.5f;
            }
            else
            {
                reference = idx(kSpine);
                factor = -0.25f;
            }
            break;
        case kLeftShoulder: reference = idx(kLeftUpperArm); break;
        case kRightShoulder: reference = idx(kRightUpperArm); break;
        case kLeftUpperArm: reference = idx(kLeftLowerArm); break;
        case kRightUpperArm: reference = idx(kRightLowerArm); break;
        case kLeftLowerArm: reference = idx(kLeftHand); break;
        case kRightLowerArm: reference = idx(kRightHand); break;
        case kLeftHand:
            reference = idx(kLeftLowerArm);
            // Nothing beyond the hand is mapped in this skeleton, so half the forearm stands in,
            // negated because the forearm comes before the hand.
            factor = -0.5f;
            break;
        case kRightHand:
            reference = idx(kRightLowerArm);
            factor = -0.5f;
            break;
        case kLeftToes:
            reference = idx(kLeftFoot);
            factor = 0.5f;
            break;
        case kRightToes:
            reference = idx(kRightFoot);
            factor = 0.5f;
            break;
        default: factor = 0.1f; break; // eyes and jaw
        }
        // The side flag is true for right bones as well: the body table has separate left and
        // right rows with their own signs, unlike the finger table.
        SetupAxes(*skeleton, globalPose, GetBoneDefaultAxes(b), node, reference, true, factor);
    }
}

// Hands out colliders to mapped bones and fills in size, offset and joint limits. Run it after the
// axes are set up, since shapes are sized from their lengths. Upper legs and upper arms must be
// mapped, because their distances are measured before the loop.
void HumanSetupColliders(Human& human, const SkeletonPose& globalPose)
{
    using namespace math;
    const Skeleton* skeleton = human.m_Skeleton.Get();
    Collider* colliders = human.m_ColliderArray.Get();
    auto p = [&](int32_t b) { return HumanBonePosition(human, globalPose, b); };
    const float wh = Length3(p(kRightUpperLeg) - p(kLeftUpperLeg));
    const float ws = Length3(p(kRightUpperArm) - p(kLeftUpperArm));
    uint32_t next = 0;
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        const int32_t node = human.m_HumanBoneIndex[b];
        // Colliders go out in bone order until they run out; a bone left over keeps its old index.
        // With one collider, the hips get index 0 and a fresh human's upper legs stay at -1.
        if (node < 0 || next >= human.m_ColliderCount || !skeleton)
            continue;
        human.m_ColliderIndex[b] = int32_t(next);
        Collider& c = colliders[next++];
        const int32_t axes = skeleton->m_Node[node].m_AxesId;
        // A node without axes has no length, so 1 is used to keep the shape from collapsing.
        const float l = axes >= 0 ? skeleton->m_AxesArray[axes].m_Length : 1.0f;
        c.m_X.s.x = l;
        // Moves the shape half its length along x, so that it covers the bone from its joint
        // onwards.
        c.m_X.t.x = 0.5f * l;
        auto motion = [&c](uint32_t x, uint32_t y, uint32_t z) {
            c.m_XMotionType = x;
            c.m_YMotionType = y;
            c.m_ZMotionType = z;
        };
        // Only x takes separate lower and upper limits; y and z take a single maximum.
        auto limits = [&c](float minX, float maxX, float maxY, float maxZ) {
            c.m_MinLimitX = minX;
            c.m_MaxLimitX = maxX;
            c.m_MaxLimitY = maxY;
            c.m_MaxLimitZ = maxZ;
        };
        switch (b)
        {
        case kHips:
            c.m_Type = 1;
            c.m_X.s.y = wh;
            c.m_X.s.z = 1.5f * wh;
            // Bones with motion codes 0, 0, 0 set no limits here; the collider keeps the values it
            // had.
            motion(0, 0, 0);
            break;
        case kLeftUpperLeg:
        case kRightUpperLeg:
        case kLeftLowerLeg:
        case kRightLowerLeg:
        {
            // Upper and lower legs share a shape whose thickness is 0.175 of its length, but
            // differ in motion and limits.
            const bool upper = b == kLeftUpperLeg || b == kRightUpperLeg;
            c.m_Type = 4;
            c.m_X.s.y = c.m_X.s.z = 0.175f * l;
            if (upper)
            {
                motion(2, 2, 2);
                limits(-70, 10, 45, 60);
            }
            else
            {
                motion(2, 1, 2);
                limits(0, 130, 0, 10);
            }
            break;
        }
        case kLeftFoot:
        case kRightFoot:
            c.m_Type = 1;
            c.m_X.s.y = 0.85f * ws;
            c.m_X.s.z = 0.4f * ws;
            // Lowers the foot's shape by a quarter of its y size, so that size must be set first.
            // With shoulders 0.4 apart, y is 0.34 and the offset -0.085.
            c.m_X.t.y = -0.25f * c.m_X.s.y;
            motion(2, 2, 2);
            limits(-45, 20, 30, 50);
            break;
        case kSpine:
            c.m_Type = 2;
            c.m_X.s.y = 0.8f * wh;
            c.m_X.s.z = 1.2f * wh;
            motion(2, 2, 2);
            limits(-7, 7, 7, 7);
            break;
        case kChest:
            c.m_Type = 1;
            c.m_X.s.y = 0.6f * ws;
            c.m_X.s.z = ws;
            motion(2, 2, 2);
            limits(-11, 11, 11, 11);
            break;
        case kNeck:
            c.m_Type = 2;
            c.m_X.s.y = c.m_X.s.z = 0.33f * l;
            c.m_X.t.y = 0.1f * l;
            motion(2, 2, 2);
            limits(-10, 10, 20, 5);
            break;
        case kHead:
            c.m_Type = 2;
            // The head is sized from the shoulder width alone, replacing the x size set above,
            // while the x offset still comes from the bone's length.
            c.m_X.s = float4(0.6f * ws, 0.45f * ws, 0.4f * ws, 1);
            c.m_X.t.y = 0.12f * ws;
            motion(2, 2, 2);
            limits(-5, 8, 20, 10);
            break;
        case kLeftShoulder:
        case kRightShoulder:
            c.m_Type = 0;
            c.m_X.s.y = 0.2f * ws;
            c.m_X.s.z = 0.1f * ws;
            motion(0, 0, 0);
            break;
        case kLeftUpperArm:
        case kRightUpperArm:
            c.m_Type = 4;
            c.m_X.s.y = c.m_X.s.z = 0.25f * l;
            motion(2, 2, 2);
            limits(-100, 100, 20, 45);
            break;
        case kLeftLowerArm:
        case kRightLowerArm:
            c.m_Type = 4;
            c.m_X.s.y = c.m_X.s.z = 0.25f * l;
            motion(2, 1, 2);
            // The x range is mirrored between the arms: the left elbow bends from -130 to 0, the
            // right from 0 to 130. The lower legs above share one range.
            if (b == kLeftLowerArm)
                limits(-130, 0, 5, 20);
            else
                limits(0, 130, 5, 20);
            break;
        case kLeftHand:
        case kRightHand:
            c.m_Type = 1;
            c.m_X.s.y = 0.2f * l;
            c.m_X.s.z = 0.5f * l;
            motion(2, 2, 2);
            limits(-30, 30, 40, 25);
            break;
        case kLeftToes:
        case kRightToes:
            c.m_Type = 0;
            c.m_X.s.y = 0.2f * ws;
            c.m_X.s.z = 0.4f * ws;
            c.m_X.t.y = -0.1f * ws;
            motion(0, 0, 0);
            break;
        // Eyes and jaw end up here; they keep the length-based x size and the collider's existing
        // y and z sizes.
        default:
            c.m_Type = 0;
            motion(0, 0, 0);
            break;
        }
    }
}
} // namespace kinvora
