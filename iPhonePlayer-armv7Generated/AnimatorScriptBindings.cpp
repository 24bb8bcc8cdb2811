// The native halves of the managed Animator and AnimationInfo: every member
// resolves the animator (a null or destroyed one raises the null-reference
// exception before anything else runs), converts its arguments and calls
// the animator's script operation. Work that makes engine strings or arrays
// runs in helpers below the resolution, so no destructor is pending when a
// resolution raises.

#include <mono/metadata/object.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorControllerParameters.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// The weight mask crosses by reference, laid out as the managed record.
struct AbWeightMask
{
    // AbRequireWeightMask compares the offsets of both members with the managed fields, so moving
    // or retyping one needs the same change on the managed side.
    Vector3f positionWeights;
    float rotationWeight;
};

// Pairs a managed field name with the byte offset of the native member. Renaming the native member
// breaks the build, while a wrong managed name can only show up when the layout check runs.
#define ANIMATOR_RECORD_FIELD(type, member, name)                                                                      \
    {                                                                                                                  \
        name, offsetof(type, member)                                                                                   \
    }

// The records read or written as native structs are checked against the
// loaded engine assembly first; a mismatch raises before any byte moves.
void AbRequireStateInfo()
{
    // One check object per record type, kept between calls and passed to
    // RequireManagedRecordLayout each time. The other AbRequire functions below follow the same
    // pattern.
    static ManagedRecordCheck check;
    static const ManagedRecordField fields[] = {
        ANIMATOR_RECORD_FIELD(AnimatorStateInfo, nameHash, "m_NameHash"),
        ANIMATOR_RECORD_FIELD(AnimatorStateInfo, pathHash, "m_PathHash"),
        ANIMATOR_RECORD_FIELD(AnimatorStateInfo, normalizedTime, "m_NormalizedTime"),
        ANIMATOR_RECORD_FIELD(AnimatorStateInfo, length, "m_Length"),
        ANIMATOR_RECORD_FIELD(AnimatorStateInfo, tagHash, "m_TagHash"),
        ANIMATOR_RECORD_FIELD(AnimatorStateInfo, loop, "m_Loop"),
    };
    // The total size is passed along with the fields, and the count, 6 here, follows from the
    // table. A member added to the struct needs its own row, or its offset is not compared.
    RequireManagedRecordLayout(check, "AnimatorStateInfo", sizeof(AnimatorStateInfo), fields,
                               sizeof(fields) / sizeof(fields[0]));
}

void AbRequireTransitionInfo()
{
    static ManagedRecordCheck check;
    static const ManagedRecordField fields[] = {
        ANIMATOR_RECORD_FIELD(AnimatorTransitionInfo, nameHash, "m_NameHash"),
        ANIMATOR_RECORD_FIELD(AnimatorTransitionInfo, userNameHash, "m_UserNameHash"),
        ANIMATOR_RECORD_FIELD(AnimatorTransitionInfo, normalizedTime, "m_NormalizedTime"),
    };
    RequireManagedRecordLayout(check, "AnimatorTransitionInfo", sizeof(AnimatorTransitionInfo), fields,
                               sizeof(fields) / sizeof(fields[0]));
}

// The native struct is AnimatorClipInfo but the managed record is called AnimationInfo, and the
// check has to use the managed name. The clip crosses as an instance id, which
// AnimationInfo_ClipInstanceToScriptingObject later turns into an object.
void AbRequireClipInfo()
{
    static ManagedRecordCheck check;
    static const ManagedRecordField fields[] = {
        ANIMATOR_RECORD_FIELD(AnimatorClipInfo, clipInstanceID, "m_ClipInstanceId"),
        ANIMATOR_RECORD_FIELD(AnimatorClipInfo, weight, "m_Weight"),
    };
    RequireManagedRecordLayout(check, "AnimationInfo", sizeof(AnimatorClipInfo), fields,
                               sizeof(fields) / sizeof(fields[0]));
}

// Needed because MatchTarget reads the mask straight through the managed address; with other
// offsets it would take the rotation weight from the wrong bytes.
void AbRequireWeightMask()
{
    static ManagedRecordCheck check;
    static const ManagedRecordField fields[] = {
        ANIMATOR_RECORD_FIELD(AbWeightMask, positionWeights, "m_PositionWeight"),
        ANIMATOR_RECORD_FIELD(AbWeightMask, rotationWeight, "m_RotationWeight"),
    };
    RequireManagedRecordLayout(check, "MatchTargetWeightMask", sizeof(AbWeightMask), fields,
                               sizeof(fields) / sizeof(fields[0]));
}

// The class id passed to the lookup is what justifies the static_cast. Bindings call this before
// they build strings or vectors, and use the reference only for the length of the call.
Animator& AnimatorOrThrow(ScriptingObjectPtr object)
{
    return *static_cast<Animator*>(ScriptingObjectToObjectOrThrow(object, Animator::GetClassIDStatic()));
}

// Turns an address that crossed by reference into a C++ reference, raising for null. It serves
// both inputs and outputs, since T may be const.
template <class T> T& AbRef(T* value)
{
    if (!value)
        RaiseNullArgumentReference();
    return *value;
}

// The hash of a managed name: its UTF-8 bytes (the low bytes when every
// unit is ASCII, which is the same); 0 for null and "".
uint32_t AbHashName(const std::string& name)
{
    // The by-name calls and Animator_StringToHash both come through here, so a hash that a script
    // stores matches the one computed from the name.
    return name.empty() ? 0 : kinvora::ComputeCrc32(name.data(), name.size());
}

// Null and the empty string both become an empty string, so later code has a single case to
// handle.
std::string AbName(ScriptingStringPtr name)
{
    return name ? ScriptingStringToStdString(name) : std::string();
}

// ---- Parameters -------------------------------------------------------------

// A by-name call: hashed here, reported with the name.
template <class Op> void AbByName(Animator& animator, ScriptingStringPtr managedName, Op op)
{
    // The string lives in this frame because it is used twice, once for the hash and once for the
    // report. The animator arrives already resolved, so this destructor is not pending during the
    // resolution.
    const std::string name = AbName(managedName);
    const int result = op(AbHashName(name));
    // The result is passed on after success as well as failure; telling the two apart is left to
    // the report.
    animator.ReportParameterError(result, name);
}

// The cast keeps the bits, so a script's -1 looks up 4294967295. The report gets the signed value
// the script passed, not the converted one.
template <class Op> void AbByHash(Animator& animator, int hash, Op op)
{
    animator.ReportParameterErrorByHash(op(uint32_t(hash)), hash);
}

// The pattern of the by-name calls: resolve the animator, then let AbByName hash the name, run the
// operation and report its result. The lambda may capture by reference because it runs before
// AbByName returns.
void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    Animator& a = AnimatorOrThrow(self);
    AbByName(a, name, [&](uint32_t id) { return a.SetFloat(id, value); });
}
// The ID form skips the hashing and can report only the number, since no name crosses.
void Animator_SetFloatID(ScriptingObjectPtr self, int id, float value)
{
    Animator& a = AnimatorOrThrow(self);
    AbByHash(a, id, [&](uint32_t h) { return a.SetFloat(h, value); });
}
float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& a = AnimatorOrThrow(self);
    // GetFloat delivers the value through this variable and returns a result code. Starting at 0
    // gives the script a defined answer when nothing is written; the bool and integer getters
    // start at false and 0 for the same reason.
    float value = 0;
    AbByName(a, name, [&](uint32_t id) { return a.GetFloat(id, value); });
    return value;
}
float Animator_GetFloatID(ScriptingObjectPtr self, int id)
{
    Animator& a = AnimatorOrThrow(self);
    float value = 0;
    AbByHash(a, id, [&](uint32_t h) { return a.GetFloat(h, value); });
    return value;
}
void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, MonoBoolean value)
{
    Animator& a = AnimatorOrThrow(self);
    // The managed boolean is a byte, so it is compared with 0 instead of passed on: 1 and 2 both
    // become true.
    AbByName(a, name, [&](uint32_t id) { return a.SetBool(id, value != 0); });
}
void Animator_SetBoolID(ScriptingObjectPtr self, int id, MonoBoolean value)
{
    Animator& a = AnimatorOrThrow(self);
    AbByHash(a, id, [&](uint32_t h) { return a.SetBool(h, value != 0); });
}
MonoBoolean Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& a = AnimatorOrThrow(self);
    // A native bool, because GetBool writes through a bool reference; the return converts it to a
    // managed 0 or 1.
    bool value = false;
    AbByName(a, name, [&](uint32_t id) { return a.GetBool(id, value); });
    return value;
}
MonoBoolean Animator_GetBoolID(ScriptingObjectPtr self, int id)
{
    Animator& a = AnimatorOrThrow(self);
    bool value = false;
    AbByHash(a, id, [&](uint32_t h) { return a.GetBool(h, value); });
    return value;
}
void Animator_SetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name, int value)
{
    Animator& a = AnimatorOrThrow(self);
    AbByName(a, name, [&](uint32_t id) { return a.SetInteger(id, value); });
}
void Animator_SetIntegerID(ScriptingObjectPtr self, int id, int value)
{
    Animator& a = AnimatorOrThrow(self);
    AbByHash(a, id, [&](uint32_t h) { return a.SetInteger(h, value); });
}
int Animator_GetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& a = AnimatorOrThrow(self);
    int32_t value = 0;
    AbByName(a, name, [&](uint32_t id) { return a.GetInteger(id, value); });
    return value;
}
int Animator_GetIntegerID(ScriptingObjectPtr self, int id)
{
    Animator& a = AnimatorOrThrow(self);
    int32_t value = 0;
    AbByHash(a, id, [&](uint32_t h) { return a.GetInteger(h, value); });
    return value;
}
// A trigger crosses with no value: this call sets it and the reset calls below clear it, with the
// same lookup and reporting as the other parameters.
void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& a = AnimatorOrThrow(self);
    AbByName(a, name, [&](uint32_t id) { return a.SetTrigger(id); });
}
void Animator_SetTriggerID(ScriptingObjectPtr self, int id)
{
    Animator& a = AnimatorOrThrow(self);
    AbByHash(a, id, [&](uint32_t h) { return a.SetTrigger(h); });
}
void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& a = AnimatorOrThrow(self);
    AbByName(a, name, [&](uint32_t id) { return a.ResetTrigger(id); });
}
void Animator_ResetTriggerID(ScriptingObjectPtr self, int id)
{
    Animator& a = AnimatorOrThrow(self);
    AbByHash(a, id, [&](uint32_t h) { return a.ResetTrigger(h); });
}
// Code 4 answers true, 0 false; other codes are reported and answer false.
MonoBoolean Animator_IsParameterControlledByCurveString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& a = AnimatorOrThrow(self);
    // Kept outside the lambda because AbByName returns nothing, and what the lambda returns goes
    // to the error report instead of the script.
    int code = 0;
    AbByName(a, name, [&](uint32_t id) {
        code = a.IsParameterControlledByCurve(id);
        // Being controlled by a curve is an answer, not an error, so it is reported as done. With
        // code 4 the report sees kParameterDone while the function still answers true; a code that
        // marks an error goes through unchanged and answers false.
        return code == kParameterControlledByCurve ? int(kParameterDone) : code;
    });
    return code == kParameterControlledByCurve;
}
MonoBoolean Animator_IsParameterControlledByCurveID(ScriptingObjectPtr self, int id)
{
    Animator& a = AnimatorOrThrow(self);
    int code = 0;
    AbByHash(a, id, [&](uint32_t h) {
        code = a.IsParameterControlledByCurve(h);
        // The same translation as in the by-name form, so that a true answer is not reported as an
        // error.
        return code == kParameterControlledByCurve ? int(kParameterDone) : code;
    });
    return code == kParameterControlledByCurve;
}
// Both the damping time and the time step come from the script; no clock is read here.
void Animator_SetFloatStringDamp(ScriptingObjectPtr self, ScriptingStringPtr name, float value, float dampTime,
                                 float deltaTime)
{
    Animator& a = AnimatorOrThrow(self);
    AbByName(a, name, [&](uint32_t id) { return a.SetFloatDamp(id, value, dampTime, deltaTime); });
}
void Animator_SetFloatIDDamp(ScriptingObjectPtr self, int id, float value, float dampTime, float deltaTime)
{
    Animator& a = AnimatorOrThrow(self);
    AbByHash(a, id, [&](uint32_t h) { return a.SetFloatDamp(h, value, dampTime, deltaTime); });
}

// Needs no animator, so it takes no object. The unsigned hash is returned as a managed int, so
// large hashes appear negative: 4294967295 becomes -1, and AbByHash converts it back to the same
// bits.
int Animator_StringToHash(ScriptingStringPtr name)
{
    return int(AbHashName(AbName(name)));
}

// ---- Settings and assets ------------------------------------------------------

MonoBoolean Animator_get_isOptimizable(ScriptingObjectPtr self) { return AnimatorOrThrow(self).IsOptimizable(); }
MonoBoolean Animator_get_isHuman(ScriptingObjectPtr self) { return AnimatorOrThrow(self).IsHuman(); }
MonoBoolean Animator_get_hasRootMotion(ScriptingObjectPtr self) { return AnimatorOrThrow(self).HasRootMotion(); }
MonoBoolean Animator_get_hasTransformHierarchy(ScriptingObjectPtr self)
{
    return AnimatorOrThrow(self).GetHasTransformHierarchy();
}
// Asks about the current state only, which the property name does not say.
MonoBoolean Animator_get_isMatchingTarget(ScriptingObjectPtr self)
{
    return AnimatorOrThrow(self).IsMatchingTargetInCurrentState();
}
MonoBoolean Animator_get_isInManagerList(ScriptingObjectPtr self) { return AnimatorOrThrow(self).IsInManagerList(); }
float Animator_get_humanScale(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetHumanScale(); }
float Animator_get_gravityWeight(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetGravityWeight(); }
float Animator_get_pivotWeight(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetPivotWeight(); }
float Animator_get_leftFeetBottomHeight(ScriptingObjectPtr self)
{
    return AnimatorOrThrow(self).GetLeftFeetBottomHeight();
}
float Animator_get_rightFeetBottomHeight(ScriptingObjectPtr self)
{
    return AnimatorOrThrow(self).GetRightFeetBottomHeight();
}
int Animator_get_layerCount(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetLayerCount(); }
Vector3f Animator_get_deltaPosition(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetDeltaPosition(); }
Vector3f Animator_get_pivotPosition(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetPivotPosition(); }
Vector3f Animator_get_targetPosition(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetTargetPosition(); }
Quaternionf Animator_get_deltaRotation(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetDeltaRotation(); }
Quaternionf Animator_get_targetRotation(ScriptingObjectPtr self)
{
    return AnimatorOrThrow(self).GetScriptTargetRotation();
}
// The native result is turned into its managed wrapper before it crosses; scripts never receive a
// native address.
ScriptingObjectPtr Animator_get_avatarRoot(ScriptingObjectPtr self)
{
    return GetOrCreateManagedWrapper(AnimatorOrThrow(self).GetAvatarRoot());
}

// Defines a getter and a setter from one line. The name is pasted into both, so applyRootMotion
// gives Animator_get_applyRootMotion and Animator_set_applyRootMotion, the names the registration
// at the end refers to. The setter reduces the managed byte to a bool.
#define ANIMATOR_FLAG(name, getter, setter)                                                                            \
    MonoBoolean Animator_get_##name(ScriptingObjectPtr self) { return AnimatorOrThrow(self).getter(); }                \
    void Animator_set_##name(ScriptingObjectPtr self, MonoBoolean value) { AnimatorOrThrow(self).setter(value != 0); }
// The float pair passes the value through unchanged; any limit on it is up to the setter named in
// the last argument.
#define ANIMATOR_FLOAT(name, getter, setter)                                                                           \
    float Animator_get_##name(ScriptingObjectPtr self) { return AnimatorOrThrow(self).getter(); }                      \
    void Animator_set_##name(ScriptingObjectPtr self, float value) { AnimatorOrThrow(self).setter(value); }

// A name changed here has to change in the registration list too, which otherwise stops building.
// playbackTime is the one entry wired to the Checked accessors.
ANIMATOR_FLAG(applyRootMotion, GetApplyRootMotion, SetApplyRootMotion)
ANIMATOR_FLAG(animatePhysics, GetAnimatePhysics, SetAnimatePhysics)
ANIMATOR_FLAG(stabilizeFeet, GetStabilizeFeet, SetStabilizeFeet)
ANIMATOR_FLAG(layersAffectMassCenter, GetLayersAffectMassCenter, SetLayersAffectMassCenter)
ANIMATOR_FLAG(logWarnings, GetLogWarnings, SetLogWarnings)
ANIMATOR_FLAG(fireEvents, GetFireEvents, SetFireEvents)
ANIMATOR_FLOAT(speed, GetSpeed, SetSpeed)
ANIMATOR_FLOAT(feetPivotActive, GetFeetPivotActive, SetFeetPivotActive)
ANIMATOR_FLOAT(playbackTime, GetPlaybackTimeChecked, SetPlaybackTimeChecked)
#undef ANIMATOR_FLAG
#undef ANIMATOR_FLOAT

float Animator_get_recorderStartTime(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetRecorderStartTime(); }
float Animator_get_recorderStopTime(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetRecorderStopTime(); }
// The recorded range is the recorder's: setting it has no effect.
void Animator_set_recorderStartTime(ScriptingObjectPtr self, float) { AnimatorOrThrow(self); }
// The reference is dropped on purpose: the call remains so that a null or destroyed animator
// raises here as in the other members.
void Animator_set_recorderStopTime(ScriptingObjectPtr self, float) { AnimatorOrThrow(self); }

int Animator_get_cullingMode(ScriptingObjectPtr self) { return AnimatorOrThrow(self).GetCullingMode(); }
// The mode crosses as a plain int and is handed on without a range check.
void Animator_set_cullingMode(ScriptingObjectPtr self, int mode) { AnimatorOrThrow(self).SetCullingMode(mode); }

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    // The animator holds its controller as a PPtr, so it is dereferenced to a native object before
    // the wrapper is fetched.
    return GetOrCreateManagedWrapper(AnimatorOrThrow(self).GetRuntimeAnimatorController().Dereference());
}
// An argument that is not a live controller counts as none.
void Animator_set_runtimeAnimatorController(ScriptingObjectPtr self, ScriptingObjectPtr controller)
{
    Animator& a = AnimatorOrThrow(self);
    // Uses the lookup that answers null instead of the raising one, so a script can clear the
    // controller by assigning null. The class id makes the cast valid.
    auto* native = static_cast<RuntimeAnimatorController*>(
        ScriptingObjectToObject(controller, RuntimeAnimatorController::GetClassIDStatic()));
    // The controller is passed as an instance id, not an address; id 0 stands for none.
    a.SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(native ? native->GetInstanceID() : 0));
}
ScriptingObjectPtr Animator_get_avatar(ScriptingObjectPtr self)
{
    return GetOrCreateManagedWrapper(AnimatorOrThrow(self).GetAvatar().Dereference());
}
// Same rule as for the controller: null, destroyed or not an avatar gives id 0, which clears the
// reference.
void Animator_set_avatar(ScriptingObjectPtr self, ScriptingObjectPtr avatar)
{
    Animator& a = AnimatorOrThrow(self);
    auto* native = static_cast<Avatar*>(ScriptingObjectToObject(avatar, Avatar::GetClassIDStatic()));
    a.SetAvatar(PPtr<Avatar>(native ? native->GetInstanceID() : 0));
}

void Animator_Update(ScriptingObjectPtr self, float deltaTime) { AnimatorOrThrow(self).Update(deltaTime); }

// ---- Root, body, IK and look-at ----------------------------------------------

void Animator_INTERNAL_get_rootPosition(ScriptingObjectPtr self, Vector3f* out)
{
    // Resolved in its own statement so that a bad animator is reported before a null address. The
    // accessors below that take an address keep this order.
    Animator& a = AnimatorOrThrow(self);
    AbRef(out) = a.GetRootPosition();
}
void Animator_INTERNAL_set_rootPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    Animator& a = AnimatorOrThrow(self);
    // The value is read through the managed address during this call.
    a.SetRootPosition(AbRef(value));
}
void Animator_INTERNAL_get_rootRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    Animator& a = AnimatorOrThrow(self);
    AbRef(out) = a.GetRootRotation();
}
void Animator_INTERNAL_set_rootRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    Animator& a = AnimatorOrThrow(self);
    a.SetRootRotation(AbRef(value));
}
void Animator_INTERNAL_get_bodyPosition(ScriptingObjectPtr self, Vector3f* out)
{
    Animator& a = AnimatorOrThrow(self);
    AbRef(out) = a.GetBodyPosition();
}
void Animator_INTERNAL_set_bodyPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    Animator& a = AnimatorOrThrow(self);
    a.SetBodyPosition(AbRef(value));
}
void Animator_INTERNAL_get_bodyRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    Animator& a = AnimatorOrThrow(self);
    AbRef(out) = a.GetBodyRotation();
}
void Animator_INTERNAL_set_bodyRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    Animator& a = AnimatorOrThrow(self);
    a.SetBodyRotation(AbRef(value));
}

// Getters with a goal return the value directly, while the matching setters take an address and
// carry the INTERNAL_CALL prefix. The goal is passed on without a range check here.
Vector3f Animator_GetIKPosition(ScriptingObjectPtr self, int goal) { return AnimatorOrThrow(self).GetIKPosition(goal); }
void Animator_INTERNAL_CALL_SetIKPosition(ScriptingObjectPtr self, int goal, const Vector3f* position)
{
    Animator& a = AnimatorOrThrow(self);
    a.SetIKPosition(goal, AbRef(position));
}
Quaternionf Animator_GetIKRotation(ScriptingObjectPtr self, int goal) { return AnimatorOrThrow(self).GetIKRotation(goal); }
void Animator_INTERNAL_CALL_SetIKRotation(ScriptingObjectPtr self, int goal, const Quaternionf* rotation)
{
    Animator& a = AnimatorOrThrow(self);
    a.SetIKRotation(goal, AbRef(rotation));
}
// Position and rotation have separate weights for each goal, so setting one does not touch the
// other through these bindings.
float Animator_GetIKPositionWeight(ScriptingObjectPtr self, int goal)
{
    return AnimatorOrThrow(self).GetIKPositionWeight(goal);
}
void Animator_SetIKPositionWeight(ScriptingObjectPtr self, int goal, float weight)
{
    AnimatorOrThrow(self).SetIKPositionWeight(goal, weight);
}
float Animator_GetIKRotationWeight(ScriptingObjectPtr self, int goal)
{
    return AnimatorOrThrow(self).GetIKRotationWeight(goal);
}
void Animator_SetIKRotationWeight(ScriptingObjectPtr self, int goal, float weight)
{
    AnimatorOrThrow(self).SetIKRotationWeight(goal, weight);
}
void Animator_INTERNAL_CALL_SetLookAtPosition(ScriptingObjectPtr self, const Vector3f* position)
{
    Animator& a = AnimatorOrThrow(self);
    a.SetLookAtPosition(AbRef(position));
}
// Five floats in a row, so the compiler cannot notice a swap: the order has to stay weight, body,
// head, eyes, clamp on both sides.
void Animator_SetLookAtWeight(ScriptingObjectPtr self, float weight, float body, float head, float eyes, float clamp)
{
    AnimatorOrThrow(self).SetLookAtWeight(weight, body, head, eyes, clamp);
}

// ---- Layers, states and transitions ----------------------------------------

ScriptingStringPtr AbLayerName(Animator& animator, int layer)
{
    // Any engine string made here is gone by the end of this statement, and the animator was
    // resolved before this helper was entered.
    return CreateScriptingStringFromStd(animator.GetLayerName(layer));
}
ScriptingStringPtr Animator_GetLayerName(ScriptingObjectPtr self, int layer)
{
    return AbLayerName(AnimatorOrThrow(self), layer);
}
float Animator_GetLayerWeight(ScriptingObjectPtr self, int layer) { return AnimatorOrThrow(self).GetLayerWeight(layer); }
void Animator_SetLayerWeight(ScriptingObjectPtr self, int layer, float weight)
{
    AnimatorOrThrow(self).SetLayerWeight(layer, weight);
}
AnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int layer)
{
    // The layout check comes first, so a mismatched engine assembly raises even when the animator
    // is null. It is required because the struct is returned by value and its bytes are read as
    // the managed record.
    AbRequireStateInfo();
    AnimatorStateInfo info;
    // True selects the current state; Animator_GetNextAnimatorStateInfo makes the same call with
    // false.
    AnimatorOrThrow(self).GetAnimatorStateInfo(layer, true, info);
    return info;
}
AnimatorStateInfo Animator_GetNextAnimatorStateInfo(ScriptingObjectPtr self, int layer)
{
    AbRequireStateInfo();
    AnimatorStateInfo info;
    AnimatorOrThrow(self).GetAnimatorStateInfo(layer, false, info);
    return info;
}
AnimatorTransitionInfo Animator_GetAnimatorTransitionInfo(ScriptingObjectPtr self, int layer)
{
    // The transition record has its own layout check; the one for states does not cover it.
    AbRequireTransitionInfo();
    AnimatorTransitionInfo info;
    AnimatorOrThrow(self).GetAnimatorTransitionInfo(layer, info);
    return info;
}

// Shared by the current and next forms. Callers run AbRequireClipInfo first, because the elements
// are written as native structs, and they pass an animator that is already resolved, because the
// vector here has a destructor.
ScriptingArrayPtr AbClipState(Animator& animator, int layer, bool current)
{
    std::vector<AnimatorClipInfo> clips;
    animator.GetAnimationClipState(layer, current, clips);
    // Sized from the collected clips, so a layer with none gives a zero-length array.
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().animationInfo, clips.size());
    // Each element is an instance id and a weight with no managed reference inside, so plain
    // assignment into the array is enough.
    for (size_t i = 0; i < clips.size(); ++i)
        *static_cast<AnimatorClipInfo*>(ScriptingArrayElementAddress(array, i, sizeof(AnimatorClipInfo))) = clips[i];
    return array;
}
ScriptingArrayPtr Animator_GetCurrentAnimationClipState(ScriptingObjectPtr self, int layer)
{
    AbRequireClipInfo();
    return AbClipState(AnimatorOrThrow(self), layer, true);
}
ScriptingArrayPtr Animator_GetNextAnimationClipState(ScriptingObjectPtr self, int layer)
{
    AbRequireClipInfo();
    // False asks for the clips of the next state; the current form passes true.
    return AbClipState(AnimatorOrThrow(self), layer, false);
}
MonoBoolean Animator_IsInTransition(ScriptingObjectPtr self, int layer) { return AnimatorOrThrow(self).IsInTransition(layer); }
void Animator_CrossFade(ScriptingObjectPtr self, int stateHash, float duration, int layer, float normalizedTime)
{
    // The arguments change order: CrossFade(h, 0.25, 1, 0.5) becomes GotoState(1, h, 0.5, 0.25,
    // 0). Duration and normalized time are both floats, so the compiler would not notice a swap.
    AnimatorOrThrow(self).GotoState(layer, uint32_t(stateHash), normalizedTime, duration, 0);
}
void Animator_Play(ScriptingObjectPtr self, int stateHash, int layer, float normalizedTime)
{
    // The same operation as CrossFade with a duration of 0: Play(h, 0, 0.5) becomes GotoState(0,
    // h, 0.5, 0, 0).
    AnimatorOrThrow(self).GotoState(layer, uint32_t(stateHash), normalizedTime, 0, 0);
}

// ---- Target matching, transforms and the recorder ------------------------------

void Animator_INTERNAL_CALL_MatchTarget(ScriptingObjectPtr self, const Vector3f* position, const Quaternionf* rotation,
                                        int target, const AbWeightMask* mask, float startTime, float targetTime)
{
    // Checked before the mask is read, since its fields are taken directly from managed memory.
    AbRequireWeightMask();
    Animator& a = AnimatorOrThrow(self);
    // Position, rotation and mask all cross by address, and each one raises if it is null. The
    // mask is then split into its vector and its float for the call.
    const AbWeightMask& weights = AbRef(mask);
    a.MatchTarget(AbRef(position), AbRef(rotation), target, weights.positionWeights, weights.rotationWeight, startTime,
                  targetTime);
}
void Animator_InterruptMatchTarget(ScriptingObjectPtr self, MonoBoolean complete)
{
    AnimatorOrThrow(self).InterruptMatchTarget(complete != 0);
}
void Animator_SetTarget(ScriptingObjectPtr self, int target, float targetTime)
{
    AnimatorOrThrow(self).SetTarget(target, targetTime);
}

// Ignores its second argument and answers false for a live animator. The resolution stays so that
// a null or destroyed one still raises.
MonoBoolean Animator_IsControlled(ScriptingObjectPtr self, ScriptingObjectPtr)
{
    AnimatorOrThrow(self);
    return false;
}
MonoBoolean Animator_IsBoneTransform(ScriptingObjectPtr self, ScriptingObjectPtr transform)
{
    Animator& a = AnimatorOrThrow(self);
    // The transform goes through the lookup that does not raise, so an argument that is not a live
    // transform reaches IsBoneTransform as null. Only the animator itself has to be valid.
    return a.IsBoneTransform(
        static_cast<Transform*>(ScriptingObjectToObject(transform, Transform::GetClassIDStatic())));
}
ScriptingObjectPtr Animator_GetBoneTransform(ScriptingObjectPtr self, int humanBone)
{
    // The bone number goes to the animator as it came, and the transform found is wrapped for the
    // script.
    return GetOrCreateManagedWrapper(AnimatorOrThrow(self).GetBoneTransform(humanBone));
}

void Animator_StartPlayback(ScriptingObjectPtr self) { AnimatorOrThrow(self).StartPlayback(); }
void Animator_StopPlayback(ScriptingObjectPtr self) { AnimatorOrThrow(self).StopPlayback(); }
// The frame count is handed over unchanged; what it may be is decided by the animator.
void Animator_StartRecording(ScriptingObjectPtr self, int frameCount) { AnimatorOrThrow(self).StartRecording(frameCount); }
void Animator_StopRecording(ScriptingObjectPtr self) { AnimatorOrThrow(self).StopRecording(); }

// ---- AnimationInfo ------------------------------------------------------------

ScriptingObjectPtr AnimationInfo_ClipInstanceToScriptingObject(int instanceID)
{
    // Id 0 means no clip and answers null without a lookup. The ids come from the m_ClipInstanceId
    // field that AbClipState fills in.
    return instanceID ? InstanceIDToScriptingObject(instanceID) : nullptr;
}
} // namespace

// Has to run before a script calls one of these members, since it is what ties the managed names
// to the functions above.
void RegisterAnimatorInternalCalls()
{
// Builds both halves from one name: Play gives the string "KorvaEngine.Animator::Play" and the
// function Animator_Play. A name with no such function fails to build, but a string that the
// managed class does not declare is not caught here.
#define KORVA_ANIMATOR_CALL(name) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Animator::" #name, Animator_##name)
    // Written out in full because it belongs to AnimationInfo, and the macro only produces
    // Animator names.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationInfo::ClipInstanceToScriptingObject",
                                     AnimationInfo_ClipInstanceToScriptingObject);
    KORVA_ANIMATOR_CALL(get_isOptimizable);
    KORVA_ANIMATOR_CALL(get_isHuman);
    KORVA_ANIMATOR_CALL(get_hasRootMotion);
    KORVA_ANIMATOR_CALL(get_humanScale);
    KORVA_ANIMATOR_CALL(get_deltaPosition);
    KORVA_ANIMATOR_CALL(get_deltaRotation);
    // The INTERNAL_ prefix is part of the managed name and has to stay; these accessors pass their
    // value by address.
    KORVA_ANIMATOR_CALL(INTERNAL_get_rootPosition);
    KORVA_ANIMATOR_CALL(INTERNAL_set_rootPosition);
    KORVA_ANIMATOR_CALL(INTERNAL_get_rootRotation);
    KORVA_ANIMATOR_CALL(INTERNAL_set_rootRotation);
    // The function behind this entry, like the other flag and float pairs, is generated by the
    // ANIMATOR_FLAG and ANIMATOR_FLOAT lines, so searching for its full name does not find a
    // definition.
    KORVA_ANIMATOR_CALL(get_applyRootMotion);
    KORVA_ANIMATOR_CALL(set_applyRootMotion);
    KORVA_ANIMATOR_CALL(get_animatePhysics);
    KORVA_ANIMATOR_CALL(set_animatePhysics);
    KORVA_ANIMATOR_CALL(get_hasTransformHierarchy);
    KORVA_ANIMATOR_CALL(get_gravityWeight);
    KORVA_ANIMATOR_CALL(INTERNAL_get_bodyPosition);
    KORVA_ANIMATOR_CALL(INTERNAL_set_bodyPosition);
    KORVA_ANIMATOR_CALL(INTERNAL_get_bodyRotation);
    KORVA_ANIMATOR_CALL(INTERNAL_set_bodyRotation);
    KORVA_ANIMATOR_CALL(GetIKPosition);
    KORVA_ANIMATOR_CALL(INTERNAL_CALL_SetIKPosition);
    KORVA_ANIMATOR_CALL(GetIKRotation);
    KORVA_ANIMATOR_CALL(INTERNAL_CALL_SetIKRotation);
    KORVA_ANIMATOR_CALL(GetIKPositionWeight);
    KORVA_ANIMATOR_CALL(SetIKPositionWeight);
    KORVA_ANIMATOR_CALL(GetIKRotationWeight);
    KORVA_ANIMATOR_CALL(SetIKRotationWeight);
    KORVA_ANIMATOR_CALL(INTERNAL_CALL_SetLookAtPosition);
    KORVA_ANIMATOR_CALL(SetLookAtWeight);
    KORVA_ANIMATOR_CALL(get_stabilizeFeet);
    KORVA_ANIMATOR_CALL(set_stabilizeFeet);
    KORVA_ANIMATOR_CALL(get_layerCount);
    KORVA_ANIMATOR_CALL(GetLayerName);
    KORVA_ANIMATOR_CALL(GetLayerWeight);
    KORVA_ANIMATOR_CALL(SetLayerWeight);
    KORVA_ANIMATOR_CALL(GetCurrentAnimatorStateInfo);
    KORVA_ANIMATOR_CALL(GetNextAnimatorStateInfo);
    KORVA_ANIMATOR_CALL(GetAnimatorTransitionInfo);
    KORVA_ANIMATOR_CALL(GetCurrentAnimationClipState);
    KORVA_ANIMATOR_CALL(GetNextAnimationClipState);
    KORVA_ANIMATOR_CALL(IsInTransition);
    KORVA_ANIMATOR_CALL(get_feetPivotActive);
    KORVA_ANIMATOR_CALL(set_feetPivotActive);
    KORVA_ANIMATOR_CALL(get_pivotWeight);
    KORVA_ANIMATOR_CALL(get_pivotPosition);
    KORVA_ANIMATOR_CALL(INTERNAL_CALL_MatchTarget);
    KORVA_ANIMATOR_CALL(InterruptMatchTarget);
    KORVA_ANIMATOR_CALL(get_isMatchingTarget);
    KORVA_ANIMATOR_CALL(get_speed);
    KORVA_ANIMATOR_CALL(set_speed);
    KORVA_ANIMATOR_CALL(CrossFade);
    KORVA_ANIMATOR_CALL(Play);
    KORVA_ANIMATOR_CALL(SetTarget);
    KORVA_ANIMATOR_CALL(get_targetPosition);
    KORVA_ANIMATOR_CALL(get_targetRotation);
    KORVA_ANIMATOR_CALL(IsControlled);
    KORVA_ANIMATOR_CALL(IsBoneTransform);
    KORVA_ANIMATOR_CALL(get_avatarRoot);
    KORVA_ANIMATOR_CALL(GetBoneTransform);
    KORVA_ANIMATOR_CALL(get_cullingMode);
    KORVA_ANIMATOR_CALL(set_cullingMode);
    KORVA_ANIMATOR_CALL(StartPlayback);
    KORVA_ANIMATOR_CALL(StopPlayback);
    KORVA_ANIMATOR_CALL(get_playbackTime);
    KORVA_ANIMATOR_CALL(set_playbackTime);
    KORVA_ANIMATOR_CALL(StartRecording);
    KORVA_ANIMATOR_CALL(StopRecording);
    KORVA_ANIMATOR_CALL(get_recorderStartTime);
    KORVA_ANIMATOR_CALL(set_recorderStartTime);
    KORVA_ANIMATOR_CALL(get_recorderStopTime);
    KORVA_ANIMATOR_CALL(set_recorderStopTime);
    KORVA_ANIMATOR_CALL(get_runtimeAnimatorController);
    KORVA_ANIMATOR_CALL(set_runtimeAnimatorController);
    KORVA_ANIMATOR_CALL(StringToHash);
    KORVA_ANIMATOR_CALL(get_avatar);
    KORVA_ANIMATOR_CALL(set_avatar);
    // Overloads that take a name or a hash are registered under separate names, ending in String
    // and ID, so each string points to exactly one native function.
    KORVA_ANIMATOR_CALL(SetFloatString);
    KORVA_ANIMATOR_CALL(SetFloatID);
    KORVA_ANIMATOR_CALL(GetFloatString);
    KORVA_ANIMATOR_CALL(GetFloatID);
    KORVA_ANIMATOR_CALL(SetBoolString);
    KORVA_ANIMATOR_CALL(SetBoolID);
    KORVA_ANIMATOR_CALL(GetBoolString);
    KORVA_ANIMATOR_CALL(GetBoolID);
    KORVA_ANIMATOR_CALL(SetIntegerString);
    KORVA_ANIMATOR_CALL(SetIntegerID);
    KORVA_ANIMATOR_CALL(GetIntegerString);
    KORVA_ANIMATOR_CALL(GetIntegerID);
    KORVA_ANIMATOR_CALL(SetTriggerString);
    KORVA_ANIMATOR_CALL(SetTriggerID);
    KORVA_ANIMATOR_CALL(ResetTriggerString);
    KORVA_ANIMATOR_CALL(ResetTriggerID);
    KORVA_ANIMATOR_CALL(IsParameterControlledByCurveString);
    KORVA_ANIMATOR_CALL(IsParameterControlledByCurveID);
    KORVA_ANIMATOR_CALL(SetFloatStringDamp);
    KORVA_ANIMATOR_CALL(SetFloatIDDamp);
    KORVA_ANIMATOR_CALL(get_layersAffectMassCenter);
    KORVA_ANIMATOR_CALL(set_layersAffectMassCenter);
    KORVA_ANIMATOR_CALL(get_leftFeetBottomHeight);
    KORVA_ANIMATOR_CALL(get_rightFeetBottomHeight);
    KORVA_ANIMATOR_CALL(Update);
    KORVA_ANIMATOR_CALL(get_isInManagerList);
    KORVA_ANIMATOR_CALL(get_logWarnings);
    KORVA_ANIMATOR_CALL(set_logWarnings);
    KORVA_ANIMATOR_CALL(get_fireEvents);
    KORVA_ANIMATOR_CALL(set_fireEvents);
#undef KORVA_ANIMATOR_CALL
}
