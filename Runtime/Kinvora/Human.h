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
    static const char* TypeName() { return "Collider"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_X, "m_X");
        c.Field(m_Type, "m_Type");
        c.Field(m_XMotionType, "m_XMotionType");
        c.Field(m_YMotionType, "m_YMotionType");
        c.Field(m_ZMotionType, "m_ZMotionType");
        c.Field(m_MinLimitX, "m_MinLimitX");
        c.Field(m_MaxLimitX, "m_MaxLimitX");
        c.Field(m_MaxLimitY, "m_MaxLimitY");
        c.Field(m_MaxLimitZ, "m_MaxLimitZ");
    }
};

struct alignas(16) Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;
    static const char* TypeName() { return "Handle"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_X, "m_X");
        c.Field(m_ParentHumanIndex, "m_ParentHumanIndex");
        c.Field(m_ID, "m_ID");
    }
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
    static const char* TypeName() { return "Human"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_RootX, "m_RootX");
        c.Field(m_Skeleton, "m_Skeleton");
        c.Field(m_SkeletonPose, "m_SkeletonPose");
        // Hands a stream always holds are the -1 hands, not zero ones.
        memory::MaterialiseDefaultLink(c, m_LeftHand, &InitHand);
        c.Field(m_LeftHand, "m_LeftHand");
        memory::MaterialiseDefaultLink(c, m_RightHand, &InitHand);
        c.Field(m_RightHand, "m_RightHand");
        c.Array(m_HandlesCount, m_Handles, "m_Handles");
        c.Array(m_ColliderCount, m_ColliderArray, "m_ColliderArray");
        c.Field(AsStaticVector(m_HumanBoneIndex), "m_HumanBoneIndex");
        c.Field(AsStaticVector(m_HumanBoneMass), "m_HumanBoneMass");
        c.Field(AsStaticVector(m_ColliderIndex), "m_ColliderIndex");
        c.Field(m_Scale, "m_Scale");
        c.Field(m_ArmTwist, "m_ArmTwist");
        c.Field(m_ForeArmTwist, "m_ForeArmTwist");
        c.Field(m_UpperLegTwist, "m_UpperLegTwist");
        c.Field(m_LegTwist, "m_LegTwist");
        c.Field(m_ArmStretch, "m_ArmStretch");
        c.Field(m_LegStretch, "m_LegStretch");
        c.Field(m_FeetSpacing, "m_FeetSpacing");
        c.Field(m_HasLeftHand, "m_HasLeftHand");
        c.Field(m_HasRightHand, "m_HasRightHand");
        c.AlignStream();
    }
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
