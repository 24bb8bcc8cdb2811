#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Player/Utilities/UserList.h"

// The table of a rig's transform paths: the CRC-32 of each path text mapped
// to the text.
typedef std::map<uint32_t, std::string> AvatarPathTable;

// A quaternion (x, y, z, w) and a vector as the avatar's queries answer
// them.
struct AvatarQuaternion
{
    float x = 0, y = 0, z = 0, w = 1;
};
struct AvatarVector3
{
    float x = 0, y = 0, z = 0;
};

// A character rig for every animator that plays it: one avatar constant
// (skeleton, poses, optional human and root-motion parts), owned by the
// avatar's chained allocator, the rig's path table and the animators that
// use it. Queries never fail: without a constant, a human, a mapped bone or
// its axes they give the neutral answer.
class Avatar : public NamedObject
{
    DECLARE_OBJECT_CLASS(Avatar, NamedObject, 90, "Avatar", false)
public:
    Avatar(MemLabel label, ObjectCreationMode mode);
    ~Avatar() override;

    // Class set-up: the avatar constant's old member names.
    static void InitializeClass();

    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override;
    void CheckConsistency() override;

    // Installs a blob copy of a built constant and a copy of its path table
    // (the old constant goes with the allocator's reset) and tells the users.
    void SetAsset(const kinvora::AvatarConstant* constant, const AvatarPathTable& table);
    const kinvora::AvatarConstant* GetAsset() const { return m_Avatar; }
    kinvora::AvatarConstant* GetAsset() { return m_Avatar; }
    const AvatarPathTable& GetPathTable() const { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }

    bool IsValid() const { return m_Avatar != nullptr; }
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;

    // Parameters 0..6: arm, forearm, upper-leg and leg twist, arm and leg
    // stretch, feet spacing. Changes the constant in place.
    void SetParameter(int32_t parameter, float value);
    // One muscle's limit range, in degrees. Changes the constant in place.
    void SetMuscleMinMax(int32_t muscle, float minDegrees, float maxDegrees);

    // Human bone 0..53 to its node of the human skeleton, or -1.
    int32_t HumanBoneToSkeletonIndex(int32_t humanBone) const;
    float GetAxisLength(int32_t humanBone) const;
    AvatarQuaternion GetPreRotation(int32_t humanBone) const;
    AvatarQuaternion GetPostRotation(int32_t humanBone) const;
    AvatarVector3 GetLimitSign(int32_t humanBone) const;
    // The rotation three muscle values (one per degree of freedom) give the
    // bone.
    AvatarQuaternion GetZYRoll(int32_t humanBone, const AvatarVector3& values) const;
    // The rotation with its twist about the bone's own axis removed.
    AvatarQuaternion GetZYPostQ(int32_t humanBone, const AvatarQuaternion& parentRotation,
                                const AvatarQuaternion& rotation) const;
    bool HasCollider(int32_t humanBone) const;

    UserList& GetUsers() { return m_Users; }

    // The stored-data check a loaded constant must pass before anything reads
    // it: every node, bone, axes, collider and map index inside the array it
    // indexes and every pose as long as its skeleton. The reason of the first
    // failure goes to `reason`.
    static bool ConstantIsValid(const kinvora::AvatarConstant& constant, std::string& reason);

private:
    const kinvora::Axes* FindHumanAxes(int32_t humanBone) const;
    void DropConstant();
    void NotifyUsers();

    kinvora::memory::ChainedAllocator m_Allocator{4096};
    kinvora::AvatarConstant* m_Avatar = nullptr;
    AvatarPathTable m_TOS;
    uint32_t m_AvatarSize = 0;
    UserList m_Users;
};

// Stored avatar constants name two members by their old names: "m_Skeleton"
// reads as "m_AvatarSkeleton", "m_SkeletonPose" as "m_AvatarSkeletonPose".
void RegisterAvatarConstantRenames();

// The fixed human vocabulary beyond the tables the evaluation core keeps:
// the bone hierarchy and the names by body part, and the avatar-dependent
// collider question. Numbers as scripts use them (bones 0..53, muscles
// 0..91); every index outside its range, negative ones included, gives the
// neutral answer.
namespace HumanTrait
{
int32_t MuscleFromBone(int32_t humanBone, int32_t degreeOfFreedom);
int32_t BoneFromMuscle(int32_t muscle);
bool RequiredBone(int32_t humanBone);
int32_t GetRequiredBoneCount();
bool HasCollider(const Avatar& avatar, int32_t humanBone);
// The parent bone of the human hierarchy; -1 for "Hips" and out of range.
int32_t GetParentBone(int32_t humanBone);
float GetMuscleDefaultMin(int32_t muscle);
float GetMuscleDefaultMax(int32_t muscle);
std::vector<std::string> GetMuscleNames();
std::vector<std::string> GetBoneNames();
int32_t GetBodyBoneCount();
std::string GetBodyBoneName(int32_t bone);
int32_t GetLeftHandBoneCount();
int32_t GetRightHandBoneCount();
std::string GetLeftHandBoneName(int32_t bone);
std::string GetRightHandBoneName(int32_t bone);
// "Left " or "Right ", the finger, a blank and the muscle (4f + d, at most
// 19) or phalanx (3f + p, at most 14); the side alone past the last index.
std::string GetHandMuscleName(int32_t index, bool left);
std::string GetHandBoneName(int32_t index, bool left);
} // namespace HumanTrait
