// The native halves of the managed HumanTrait, Avatar and AvatarBuilder:
// the human vocabulary, the avatar's queries and the builder over a managed
// human description.

#include <mono/metadata/object.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/AvatarBuilder.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// ---- The managed description records, as the runtime lays them out -------

struct ManagedHumanLimit
{
    // Field order and sizes have to match the managed record, since elements are read straight
    // from managed memory through this struct. With 12-byte vectors, the three take bytes 0 to 35,
    // axisLength sits at 36 and useDefaultValues at 40, which makes 44 bytes in all.
    Vector3f min;
    Vector3f max;
    Vector3f center;
    float axisLength;
    int32_t useDefaultValues;
};
struct ManagedHumanBone
{
    // Two string references come first and the limit is embedded by value, so a change to
    // ManagedHumanLimit also changes the size of this record and the step from one element of the
    // human array to the next.
    ScriptingStringPtr boneName;
    ScriptingStringPtr humanName;
    ManagedHumanLimit limit;
};
struct ManagedSkeletonBone
{
    ScriptingStringPtr name;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    int32_t modifiedFlag;
};
// Crosses by value: the two arrays and the seven parameters.
struct ManagedHumanDescription
{
    // Holds ManagedHumanBone elements, and the array after it ManagedSkeletonBone ones. Both have
    // the same handle type, so the reader has to pick the right element struct for each.
    ScriptingArrayPtr human;
    ScriptingArrayPtr skeleton;
    float armTwist, foreArmTwist, upperLegTwist, legTwist, armStretch, legStretch, feetSpacing;
};

// Pairs a managed field name with the byte offset of its native member. The offset follows the
// struct by itself; the name has to be kept in step by hand, and some names carry the m_ prefix
// while others, such as "limit" and "modifiedFlag", do not.
#define AVATAR_RECORD_FIELD(type, member, name)                                                                        \
    {                                                                                                                  \
        name, offsetof(type, member)                                                                                   \
    }

// The four records are checked against the loaded engine assembly before
// the builder reads one; a mismatch raises before anything is read.
void RequireHumanDescriptionLayouts()
{
    // Static, so a check object keeps its state from one build to the next. Each record has its
    // own, so the state of one is not taken for that of another.
    static ManagedRecordCheck limitCheck, boneCheck, skeletonCheck, descriptionCheck;
    static const ManagedRecordField limitFields[] = {
        AVATAR_RECORD_FIELD(ManagedHumanLimit, min, "m_Min"),
        AVATAR_RECORD_FIELD(ManagedHumanLimit, max, "m_Max"),
        AVATAR_RECORD_FIELD(ManagedHumanLimit, center, "m_Center"),
        AVATAR_RECORD_FIELD(ManagedHumanLimit, axisLength, "m_AxisLength"),
        AVATAR_RECORD_FIELD(ManagedHumanLimit, useDefaultValues, "m_UseDefaultValues"),
    };
    static const ManagedRecordField boneFields[] = {
        AVATAR_RECORD_FIELD(ManagedHumanBone, boneName, "m_BoneName"),
        AVATAR_RECORD_FIELD(ManagedHumanBone, humanName, "m_HumanName"),
        AVATAR_RECORD_FIELD(ManagedHumanBone, limit, "limit"),
    };
    static const ManagedRecordField skeletonFields[] = {
        AVATAR_RECORD_FIELD(ManagedSkeletonBone, name, "name"),
        AVATAR_RECORD_FIELD(ManagedSkeletonBone, position, "position"),
        AVATAR_RECORD_FIELD(ManagedSkeletonBone, rotation, "rotation"),
        AVATAR_RECORD_FIELD(ManagedSkeletonBone, scale, "scale"),
        AVATAR_RECORD_FIELD(ManagedSkeletonBone, modifiedFlag, "modifiedFlag"),
    };
    static const ManagedRecordField descriptionFields[] = {
        AVATAR_RECORD_FIELD(ManagedHumanDescription, human, "human"),
        AVATAR_RECORD_FIELD(ManagedHumanDescription, skeleton, "skeleton"),
        AVATAR_RECORD_FIELD(ManagedHumanDescription, armTwist, "m_ArmTwist"),
        AVATAR_RECORD_FIELD(ManagedHumanDescription, foreArmTwist, "m_ForeArmTwist"),
        AVATAR_RECORD_FIELD(ManagedHumanDescription, upperLegTwist, "m_UpperLegTwist"),
        AVATAR_RECORD_FIELD(ManagedHumanDescription, legTwist, "m_LegTwist"),
        AVATAR_RECORD_FIELD(ManagedHumanDescription, armStretch, "m_ArmStretch"),
        AVATAR_RECORD_FIELD(ManagedHumanDescription, legStretch, "m_LegStretch"),
        AVATAR_RECORD_FIELD(ManagedHumanDescription, feetSpacing, "m_FeetSpacing"),
    };
    // The struct size is passed along with the fields because it is also the step between array
    // elements: a wrong size would misplace each element after the first. The field count is taken
    // from the table, so an added row is included without another edit.
    RequireManagedRecordLayout(limitCheck, "HumanLimit", sizeof(ManagedHumanLimit), limitFields,
                               sizeof(limitFields) / sizeof(limitFields[0]));
    RequireManagedRecordLayout(boneCheck, "HumanBone", sizeof(ManagedHumanBone), boneFields,
                               sizeof(boneFields) / sizeof(boneFields[0]));
    RequireManagedRecordLayout(skeletonCheck, "SkeletonBone", sizeof(ManagedSkeletonBone), skeletonFields,
                               sizeof(skeletonFields) / sizeof(skeletonFields[0]));
    RequireManagedRecordLayout(descriptionCheck, "HumanDescription", sizeof(ManagedHumanDescription), descriptionFields,
                               sizeof(descriptionFields) / sizeof(descriptionFields[0]));
}

// Converts the managed description (a null array counts as empty).
void ReadHumanDescription(const ManagedHumanDescription& managed, AvatarDescription& description)
{
    // Appends to the description and does not clear it, so it expects a fresh one, as
    // RunAvatarBuild passes. With a count of 0 the loop is skipped and m_Human is left as it was.
    const int humanCount = managed.human ? GetScriptingArrayLength(managed.human) : 0;
    for (int i = 0; i < humanCount; ++i)
    {
        // The address is worked out from the native struct size, so it is right only once
        // RequireHumanDescriptionLayouts has passed. The pointer leads into the managed array
        // itself.
        const auto* bone = static_cast<const ManagedHumanBone*>(
            ScriptingArrayElementAddress(managed.human, size_t(i), sizeof(ManagedHumanBone)));
        HumanBoneMapping mapping;
        // A null string becomes an empty name and the entry is kept, so the mappings match the
        // managed array in number and order.
        mapping.m_BoneName = bone->boneName ? ScriptingStringToStdString(bone->boneName) : std::string();
        mapping.m_HumanName = bone->humanName ? ScriptingStringToStdString(bone->humanName) : std::string();
        mapping.m_Min = bone->limit.min;
        mapping.m_Max = bone->limit.max;
        mapping.m_Center = bone->limit.center;
        mapping.m_AxisLength = bone->limit.axisLength;
        // The flag is turned round here: 1 gives false, 0 gives true, and so would another value
        // such as 2. The limit numbers above are copied in either case, so they mean a custom
        // limit only when this is true.
        mapping.m_HasCustomLimit = bone->limit.useDefaultValues != 1;
        description.m_Human.push_back(mapping);
    }
    const int skeletonCount = managed.skeleton ? GetScriptingArrayLength(managed.skeleton) : 0;
    for (int i = 0; i < skeletonCount; ++i)
    {
        const auto* bone = static_cast<const ManagedSkeletonBone*>(
            ScriptingArrayElementAddress(managed.skeleton, size_t(i), sizeof(ManagedSkeletonBone)));
        SkeletonBonePose pose;
        pose.m_Name = bone->name ? ScriptingStringToStdString(bone->name) : std::string();
        pose.m_Position = bone->position;
        pose.m_Rotation = bone->rotation;
        pose.m_Scale = bone->scale;
        // Compared with 0 and not with 1, so a value such as 2 counts as set here.
        pose.m_TransformModified = bone->modifiedFlag != 0;
        description.m_Skeleton.push_back(pose);
    }
    description.m_ArmTwist = managed.armTwist;
    description.m_ForeArmTwist = managed.foreArmTwist;
    description.m_UpperLegTwist = managed.upperLegTwist;
    description.m_LegTwist = managed.legTwist;
    description.m_ArmStretch = managed.armStretch;
    description.m_LegStretch = managed.legStretch;
    description.m_FeetSpacing = managed.feetSpacing;
}

// Makes a native avatar that has no managed wrapper yet; the builder bindings ask for one after
// the build. If creation fails, null goes back to them, and Reset is skipped.
Avatar* NewAvatarObject()
{
    auto* avatar = static_cast<Avatar*>(
        CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    if (avatar)
        avatar->Reset();
    return avatar;
}

// Runs the build (everything with a destructor lives here, below the
// binding that may raise), logs its message and finishes the avatar.
void RunAvatarBuild(Avatar& avatar, Korva::GameObject& gameObject, const ManagedHumanDescription* managed,
                    ScriptingStringPtr rootMotionName)
{
    AvatarDescription description;
    // Starts as a generic build, which a managed description turns into a human one. The
    // description wins if both pointers are given; with neither, the root motion bone name keeps
    // its initial value.
    int kind = AvatarBuilder::kGenericAvatar, options = 0;
    if (managed)
    {
        ReadHumanDescription(*managed, description);
        kind = AvatarBuilder::kHumanAvatar;
        options = AvatarBuilder::kFilterBySkeletonBones;
    }
    else if (rootMotionName)
        description.m_RootMotionBoneName = ScriptingStringToStdString(rootMotionName);
    std::string error;
    AvatarBuilder::BuildAvatar(error, avatar, gameObject, description, kind, options);
    // A message is logged and not raised, so the caller still gets an avatar back after a build
    // that reported a problem. A non-null result alone does not show that the build went well.
    if (!error.empty())
        ErrorString(error);
    // Has to follow BuildAvatar, and is reached with or without a message, so both outcomes leave
    // through the same step.
    avatar.PostLoad(4);
}

Korva::GameObject& GameObjectOrThrow(ScriptingObjectPtr gameObject)
{
    return *static_cast<Korva::GameObject*>(ScriptingObjectToObjectOrThrow(gameObject, 1));
}

// ---- AvatarBuilder ---------------------------------------------------------

ScriptingObjectPtr AvatarBuilder_BuildHumanAvatar(ScriptingObjectPtr gameObject, ManagedHumanDescription description)
{
    // Comes first, so that a layout mismatch raises while no avatar has been created yet.
    RequireHumanDescriptionLayouts();
    Avatar* avatar = NewAvatarObject();
    Korva::GameObject& go = GameObjectOrThrow(gameObject);
    if (!avatar)
        return nullptr;
    // The address of the by-value argument is enough, because the build is over before this
    // function returns. Passing it is also what selects the human build.
    RunAvatarBuild(*avatar, go, &description, nullptr);
    return GetOrCreateManagedWrapper(avatar);
}

ScriptingObjectPtr AvatarBuilder_BuildGenericAvatar(ScriptingObjectPtr gameObject, ScriptingStringPtr rootMotionName)
{
    Avatar* avatar = NewAvatarObject();
    Korva::GameObject& go = GameObjectOrThrow(gameObject);
    if (!avatar)
        return nullptr;
    // This path needs no layout check: the null description means that no managed record is read.
    RunAvatarBuild(*avatar, go, nullptr, rootMotionName);
    return GetOrCreateManagedWrapper(avatar);
}

// ---- Avatar ----------------------------------------------------------------

Avatar& AvatarOrThrow(ScriptingObjectPtr object)
{
    return *static_cast<Avatar*>(ScriptingObjectToObjectOrThrow(object, Avatar::GetClassIDStatic()));
}

// This function and FromQuaternion convert between the engine's quaternion and the avatar's own
// type one component at a time, with w last. Neither normalises, so the length of the input is
// left alone.
Quaternionf ToQuaternion(const AvatarQuaternion& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

AvatarQuaternion FromQuaternion(const Quaternionf& q)
{
    AvatarQuaternion out;
    out.x = q.x;
    out.y = q.y;
    out.z = q.z;
    out.w = q.w;
    return out;
}

MonoBoolean Avatar_get_isValid(ScriptingObjectPtr self)
{
    return AvatarOrThrow(self).IsValid();
}
MonoBoolean Avatar_get_isHuman(ScriptingObjectPtr self)
{
    return AvatarOrThrow(self).IsHuman();
}
// Neither the muscle index nor the order of minimum and maximum is tested here; Avatar is given
// what managed code sent.
void Avatar_SetMuscleMinMax(ScriptingObjectPtr self, int muscle, float minimum, float maximum)
{
    AvatarOrThrow(self).SetMuscleMinMax(muscle, minimum, maximum);
}
void Avatar_SetParameter(ScriptingObjectPtr self, int parameter, float value)
{
    AvatarOrThrow(self).SetParameter(parameter, value);
}
float Avatar_GetAxisLength(ScriptingObjectPtr self, int humanBone)
{
    return AvatarOrThrow(self).GetAxisLength(humanBone);
}
Quaternionf Avatar_GetPreRotation(ScriptingObjectPtr self, int humanBone)
{
    return ToQuaternion(AvatarOrThrow(self).GetPreRotation(humanBone));
}
Quaternionf Avatar_GetPostRotation(ScriptingObjectPtr self, int humanBone)
{
    return ToQuaternion(AvatarOrThrow(self).GetPostRotation(humanBone));
}
Quaternionf Avatar_INTERNAL_CALL_GetZYPostQ(ScriptingObjectPtr self, int humanBone, const Quaternionf* parentRotation,
                                            const Quaternionf* rotation)
{
    Avatar& avatar = AvatarOrThrow(self);
    // The avatar is resolved above, so a bad handle is reported before a null rotation. The raise
    // must not return, since both pointers are dereferenced right below.
    if (!parentRotation || !rotation)
        RaiseNullArgumentReference();
    return ToQuaternion(avatar.GetZYPostQ(humanBone, FromQuaternion(*parentRotation), FromQuaternion(*rotation)));
}
Quaternionf Avatar_INTERNAL_CALL_GetZYRoll(ScriptingObjectPtr self, int humanBone, const Vector3f* values)
{
    Avatar& avatar = AvatarOrThrow(self);
    if (!values)
        RaiseNullArgumentReference();
    // AvatarVector3 is a type apart from the engine's Vector3f, so the components are copied
    // across one by one; GetLimitSign does the same in the other direction.
    AvatarVector3 v;
    v.x = values->x;
    v.y = values->y;
    v.z = values->z;
    return ToQuaternion(avatar.GetZYRoll(humanBone, v));
}
Vector3f Avatar_GetLimitSign(ScriptingObjectPtr self, int humanBone)
{
    const AvatarVector3 sign = AvatarOrThrow(self).GetLimitSign(humanBone);
    return Vector3f(sign.x, sign.y, sign.z);
}

// ---- HumanTrait ------------------------------------------------------------

int HumanTrait_get_MuscleCount()
{
    // The count and the names come from the same list, so muscle indexes into the names run from 0
    // to this count minus 1. The bone count and bone names are tied in the same way.
    return int(HumanTrait::GetMuscleNames().size());
}
ScriptingArrayPtr HumanTrait_get_MuscleName()
{
    // The list is converted on each read of the property, so a managed loop does better to keep
    // the array than to read the property for every index.
    return StringVectorToScriptingArray(HumanTrait::GetMuscleNames());
}
int HumanTrait_get_BoneCount()
{
    return int(HumanTrait::GetBoneNames().size());
}
ScriptingArrayPtr HumanTrait_get_BoneName()
{
    return StringVectorToScriptingArray(HumanTrait::GetBoneNames());
}
// Takes a bone and a degree of freedom, while BoneFromMuscle goes back to the bone alone, so the
// degree of freedom cannot be recovered from a muscle through these two calls.
int HumanTrait_MuscleFromBone(int bone, int degreeOfFreedom)
{
    return HumanTrait::MuscleFromBone(bone, degreeOfFreedom);
}
int HumanTrait_BoneFromMuscle(int muscle)
{
    return HumanTrait::BoneFromMuscle(muscle);
}
MonoBoolean HumanTrait_RequiredBone(int bone)
{
    return HumanTrait::RequiredBone(bone);
}
int HumanTrait_get_RequiredBoneCount()
{
    return HumanTrait::GetRequiredBoneCount();
}
// The one HumanTrait call that needs an object, and so the one that resolves a handle and may
// raise on it; the rest take plain indexes or nothing.
MonoBoolean HumanTrait_HasCollider(ScriptingObjectPtr avatar, int bone)
{
    return HumanTrait::HasCollider(AvatarOrThrow(avatar), bone);
}
float HumanTrait_GetMuscleDefaultMin(int muscle)
{
    // No avatar is passed in, so this does not reflect limits given to a particular avatar through
    // Avatar_SetMuscleMinMax.
    return HumanTrait::GetMuscleDefaultMin(muscle);
}
float HumanTrait_GetMuscleDefaultMax(int muscle)
{
    return HumanTrait::GetMuscleDefaultMax(muscle);
}
} // namespace

// Has to run before managed code makes one of these calls, because the functions above are local
// to this source file and are found by name.
void RegisterAvatarInternalCalls()
{
// Adjacent string literals are joined, so name has to be a literal: "Avatar::get_isValid" becomes
// "KorvaEngine.Avatar::get_isValid". The function is given separately and not derived from the
// name, so a wrong pairing can compile; compare the two arguments when adding a line.
#define KORVA_AVATAR_CALL(name, function) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." name, function)
    KORVA_AVATAR_CALL("AvatarBuilder::BuildHumanAvatar", AvatarBuilder_BuildHumanAvatar);
    KORVA_AVATAR_CALL("AvatarBuilder::BuildGenericAvatar", AvatarBuilder_BuildGenericAvatar);

    KORVA_AVATAR_CALL("Avatar::get_isValid", Avatar_get_isValid);
    KORVA_AVATAR_CALL("Avatar::get_isHuman", Avatar_get_isHuman);
    KORVA_AVATAR_CALL("Avatar::SetMuscleMinMax", Avatar_SetMuscleMinMax);
    KORVA_AVATAR_CALL("Avatar::SetParameter", Avatar_SetParameter);
    KORVA_AVATAR_CALL("Avatar::GetAxisLength", Avatar_GetAxisLength);
    KORVA_AVATAR_CALL("Avatar::GetPreRotation", Avatar_GetPreRotation);
    KORVA_AVATAR_CALL("Avatar::GetPostRotation", Avatar_GetPostRotation);
    // INTERNAL_CALL_ is part of the name managed code asks for. The two calls that carry it take
    // their vectors and rotations by pointer.
    KORVA_AVATAR_CALL("Avatar::INTERNAL_CALL_GetZYPostQ", Avatar_INTERNAL_CALL_GetZYPostQ);
    KORVA_AVATAR_CALL("Avatar::INTERNAL_CALL_GetZYRoll", Avatar_INTERNAL_CALL_GetZYRoll);
    KORVA_AVATAR_CALL("Avatar::GetLimitSign", Avatar_GetLimitSign);

    KORVA_AVATAR_CALL("HumanTrait::get_MuscleCount", HumanTrait_get_MuscleCount);
    KORVA_AVATAR_CALL("HumanTrait::get_MuscleName", HumanTrait_get_MuscleName);
    KORVA_AVATAR_CALL("HumanTrait::get_BoneCount", HumanTrait_get_BoneCount);
    KORVA_AVATAR_CALL("HumanTrait::get_BoneName", HumanTrait_get_BoneName);
    KORVA_AVATAR_CALL("HumanTrait::MuscleFromBone", HumanTrait_MuscleFromBone);
    KORVA_AVATAR_CALL("HumanTrait::BoneFromMuscle", HumanTrait_BoneFromMuscle);
    KORVA_AVATAR_CALL("HumanTrait::RequiredBone", HumanTrait_RequiredBone);
    KORVA_AVATAR_CALL("HumanTrait::get_RequiredBoneCount", HumanTrait_get_RequiredBoneCount);
    KORVA_AVATAR_CALL("HumanTrait::HasCollider", HumanTrait_HasCollider);
    KORVA_AVATAR_CALL("HumanTrait::GetMuscleDefaultMin", HumanTrait_GetMuscleDefaultMin);
    KORVA_AVATAR_CALL("HumanTrait::GetMuscleDefaultMax", HumanTrait_GetMuscleDefaultMax);
#undef KORVA_AVATAR_CALL
}
