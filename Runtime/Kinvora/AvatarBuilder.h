#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Avatar;
class Transform;
namespace Korva
{
class GameObject;
}

// One human bone mapped to a transform (by the transform's name), with its
// limits in degrees; only min, max and the custom-limit flag are used.
struct HumanBoneMapping
{
    std::string m_BoneName;
    std::string m_HumanName;
    Vector3f m_Min = Vector3f(0, 0, 0);
    Vector3f m_Max = Vector3f(0, 0, 0);
    Vector3f m_Center = Vector3f(0, 0, 0);
    float m_AxisLength = 0;
    bool m_HasCustomLimit = false;
};

// One transform of the rig with its reference pose.
struct SkeletonBonePose
{
    std::string m_Name;
    Vector3f m_Position = Vector3f(0, 0, 0);
    Quaternionf m_Rotation;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    bool m_TransformModified = false;
};

// What a build is given: the human bone map, the rig's reference pose, the
// seven tuning parameters of the human and, for a generic rig, the name of
// the transform that carries root motion.
struct AvatarDescription
{
    std::vector<HumanBoneMapping> m_Human;
    std::vector<SkeletonBonePose> m_Skeleton;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0;
    std::string m_RootMotionBoneName;
};

// A collected transform: its game object's name, its path below the
// hierarchy's topmost transform ("/"-joined) and the transform.
struct NamedTransform
{
    std::string m_Name;
    std::string m_Path;
    Transform* m_Transform = nullptr;
};

namespace AvatarBuilder
{
enum BuildKind
{
    kGenericAvatar = 2,
    kHumanAvatar = 3
};
enum BuildOptions
{
    // Start the reference pose from the transforms' local poses.
    kUseTransformPose = 0x1,
    // Collect only transforms named by the description's skeleton bones.
    kFilterBySkeletonBones = 0x100
};

// Builds an avatar constant from the game object's hierarchy and installs
// it in the avatar. On failure the avatar is left as it was and `error` is
// "AvatarBuilder '<game object>': <problem>"; empty on success.
void BuildAvatar(std::string& error, Avatar& avatar, Korva::GameObject& gameObject,
                 const AvatarDescription& description, int kind, int options);

// The checks and the collection of the transforms that become skeleton
// nodes; an empty problem text means success.
void CollectAvatarTransforms(std::string& problem, Korva::GameObject& gameObject, std::vector<NamedTransform>& list,
                             const AvatarDescription& description, int kind, bool filterBySkeletonBones);
// Depth-first, pre-order, children in order, from `root` with its own path;
// a non-empty filter keeps only the transforms it names.
void CollectNamedTransforms(Transform& root, std::vector<NamedTransform>& list,
                            const std::vector<std::string>& filterNames);
} // namespace AvatarBuilder
