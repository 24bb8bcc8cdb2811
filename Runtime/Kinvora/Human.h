#pragma once

#include <cstdint>

#include "Runtime/Kinvora/Hand.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/Skeleton.h"

// The fixed human body: 24 bones moved by 52 muscles, which bones are
// required, the muscle-to-bone maps, the default axes, masses, goal
// rotation offsets and limb chains, and the Human record an avatar keeps.
namespace kinvora
{
enum
{
    kHumanBoneCount = 24,
    kHumanMuscleCount = 52,
    kHumanGoalCount = 4,
    kRequiredHumanBones = 0x7E4FF
};

enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw
};

struct alignas(16) Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0;
    float m_MaxLimitX = 0;
    float m_MaxLimitY = 0;
    float m_MaxLimitZ = 0;
};

struct alignas(16) Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;
};

struct alignas(16) Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    int32_t m_ColliderIndex[kHumanBoneCount];
    float m_Scale = 1;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
};

// Names of bones 0..23 and muscles 0..51; "" out of range.
const char* BoneName(int32_t bone);
const char* MuscleName(int32_t muscle);
bool RequiredBone(int32_t bone);
// -1 for a bone without a muscle on the axis (0 x, 1 y, 2 z) and for
// indices out of range.
int32_t MuscleFromBone(int32_t bone, int32_t axis);
int32_t BoneFromMuscle(int32_t muscle);
const AxesRow& GetBoneDefaultAxes(int32_t bone);
float4 GetGoalRotationOffset(int32_t goal);
// The bones of goal g's limb: end, upper, middle, end.
struct HumanLimbChain
{
    int32_t m_EndBone, m_TopBone, m_MidBone, m_LastBone;
};
const HumanLimbChain& GetHumanLimbChain(int32_t goal);
float GetDefaultBoneMass(int32_t bone);

void InitHuman(Human& human);
Human* CreateHuman(Skeleton* skeleton, SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& allocator);
void HumanAdjustMass(Human& human);
float GetFeetBottomHeight(const Human& human, bool left);

// The body transform of a global pose: t the mass centre, q the body
// rotation relative to the human's reference body rotation, s 1.
xform ComputeHumanRootX(const Human& human, const SkeletonPose& globalPose);
// Set-up steps of the avatar builder, after the bone map is filled: the
// reference body transform and scale, the reference local pose and the
// axes of every mapped body bone; then one collider per mapped bone.
void HumanSetupAxes(Human& human, const SkeletonPose& globalPose);
void HumanSetupColliders(Human& human, const SkeletonPose& globalPose);
} // namespace kinvora
