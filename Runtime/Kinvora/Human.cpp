#include "Runtime/Kinvora/Human.h"

#include <mutex>

namespace kinvora
{
namespace
{
const char* const kHumanBoneNames[kHumanBoneCount] = {
    "Hips",         "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg",  "RightLowerLeg", "LeftFoot",
    "RightFoot",    "Spine",        "Chest",         "Neck",          "Head",          "LeftShoulder",
    "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",
    "RightHand",    "LeftToes",     "RightToes",     "LeftEye",       "RightEye",      "Jaw"};

struct HumanMuscleRow
{
    const char* name;
    int32_t bone;
    int32_t axis; // 0 x, 1 y, 2 z
    float min, max, sign;
};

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

const float kHumanDefaultMass[kHumanBoneCount] = {12, 10, 10, 4, 4, 0.8f, 0.8f, 2.5f, 24, 1, 4, 0.5f,
                                                  0.5f, 2, 2, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};

const HumanLimbChain kHumanLimbs[kHumanGoalCount] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

struct HumanTables
{
    int32_t muscleOfBone[kHumanBoneCount][3]; // (z, y, x)
    AxesRow axes[kHumanBoneCount];
};

const HumanTables& GetHumanTables()
{
    static const HumanTables tables = [] {
        HumanTables t{};
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
        {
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

const char* BoneName(int32_t bone) { return bone >= 0 && bone < kHumanBoneCount ? kHumanBoneNames[bone] : ""; }
const char* MuscleName(int32_t muscle)
{
    return muscle >= 0 && muscle < kHumanMuscleCount ? kHumanMuscles[muscle].name : "";
}
bool RequiredBone(int32_t bone) { return bone >= 0 && bone < 32 && ((kRequiredHumanBones >> bone) & 1) != 0; }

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
    return GetHumanTables().axes[bone >= 0 && bone < kHumanBoneCount ? bone : 0];
}

float4 GetGoalRotationOffset(int32_t goal)
{
    static const float4 offsets[kHumanGoalCount] = {float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.5f, -0.5f, 0.5f, 0.5f),
                                                    float4(0.707107f, 0, 0.707107f, 0),
                                                    float4(0, 0.707107f, 0, 0.707107f)};
    return goal >= 0 && goal < kHumanGoalCount ? offsets[goal] : float4(0, 0, 0, 1);
}

const HumanLimbChain& GetHumanLimbChain(int32_t goal) { return kHumanLimbs[goal >= 0 && goal < kHumanGoalCount ? goal : 0]; }

float GetDefaultBoneMass(int32_t bone) { return bone >= 0 && bone < kHumanBoneCount ? kHumanDefaultMass[bone] : 0.0f; }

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

Human* CreateHuman(Skeleton* skeleton, SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& allocator)
{
    Human* human = memory::Construct<Human>(allocator, 16);
    if (!human)
        return nullptr;
    InitHuman(*human);
    Handle* handles = handleCount ? memory::ConstructArray<Handle>(allocator, handleCount, 16) : nullptr;
    Collider* colliders = colliderCount ? memory::ConstructArray<Collider>(allocator, colliderCount, 16) : nullptr;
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
            human.m_HumanBoneMass[move[0]] = 0;
        }
}

float GetFeetBottomHeight(const Human& human, bool left)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t node = human.m_HumanBoneIndex[left ? kLeftFoot : kRightFoot];
    if (!skeleton || node < 0 || uint32_t(node) >= skeleton->m_NodeCount)
        return 0;
    const int32_t axes = skeleton->m_Node[node].m_AxesId;
    return axes >= 0 && uint32_t(axes) < skeleton->m_AxesCount ? skeleton->m_AxesArray[axes].m_Length : 0.0f;
}
} // namespace kinvora
