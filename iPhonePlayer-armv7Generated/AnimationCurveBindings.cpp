// The native halves of the managed AnimationCurve: a float curve the managed
// object owns through the address in its first field, its keys, evaluation
// and wrap modes. The scripts' field walk finds the curve of a curve field
// through the lookup registered here.

#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/AnimationCurveEditing.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/GUIBindingSupport.h"
#include "iPhonePlayer-armv7Generated/ScriptOwnedRecords.h"

namespace
{
// AssignKeys and AnimationCurve_GetKeys copy whole key arrays with memcpy, so the native and
// managed strides have to agree. The assert covers the size only; reordering the fields of
// Keyframe would still build and would swap values.
static_assert(sizeof(Keyframe) == 16, "curve keys cross as the managed Keyframe");

// Links each managed object to its native curve: Init adopts into it, Cleanup releases from it,
// and the other bindings look the curve up here.
ScriptOwnedRecords<AnimationCurve> s_Curves;

// Answers null for an object without a curve instead of raising, because the field walk calls it
// through kRecordAccess. Bindings that need a curve go through SelfCurve.
AnimationCurve* FindCurve(ScriptingObjectPtr self)
{
    return s_Curves.Find(self);
}

AnimationCurve& SelfCurve(ScriptingObjectPtr self)
{
    AnimationCurve* curve = s_Curves.Find(self);
    // The dereference below relies on this raise not returning.
    if (!curve)
        RaiseNullReferenceException("%s", "");
    return *curve;
}

// A key index is checked before the curve, then against the key count.
AnimationCurve& SelfCurveAtKey(ScriptingObjectPtr self, int index)
{
    // Index -1 on an object with no curve therefore raises the index exception, not the
    // null-reference one.
    if (index < 0)
        RaiseIndexOutOfRangeException("%s", "");
    AnimationCurve& curve = SelfCurve(self);
    // With 3 keys, 0 to 2 pass and 3 raises; an empty curve rejects every index.
    if (index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("%s", "");
    return curve;
}

// Replaces the keys with a copy of the array (none for null), sorted by time.
void AssignKeys(AnimationCurve& curve, ScriptingArrayPtr keys)
{
    // This is the curve's own container, so the resize and the copy below change the curve in
    // place.
    AnimationCurve::KeyframeContainer& stored = curve.GetKeys();
    const size_t count = keys ? size_t(GetScriptingArrayLength(keys)) : 0;
    stored.resize(count);
    // Skipped for a null or empty array, which has no first element to take the address of. The
    // resize above has already made room for count keys.
    if (count)
        std::memcpy(stored.data(), ScriptingArrayElementAddress(keys, 0, sizeof(Keyframe)), count * sizeof(Keyframe));
    // The raw copy keeps the order of the array: times 2, 0, 1 are stored that way until this call
    // puts them in order.
    curve.Sort();
}

void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    AnimationCurve* curve = new AnimationCurve;
    // The object owns the curve before any key is copied into it.
    s_Curves.Adopt(RequireNonNull(self), curve);
    // A null array leaves the curve as it was constructed.
    if (keys)
        AssignKeys(*curve, keys);
}

// Only the finaliser calls it; the field is cleared with the release, so a
// second call frees nothing.
void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    if (AnimationCurve* curve = s_Curves.Release(self))
    {
        // Done before the delete, while the address still names this curve; afterwards a new curve
        // could be given the same address.
        s_Curves.Forget(curve);
        delete curve;
    }
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return SelfCurve(self).Evaluate(time);
}

// The key crosses by address, so it is checked for null before it is read. Its tangents come from
// the caller, unlike AnimationCurve_AddKey, which passes only a time and a value.
int AnimationCurve_AddKey_Internal(ScriptingObjectPtr self, const Keyframe* key)
{
    return SelfCurve(self).AddKey(*RequireNonNull(key));
}

int AnimationCurve_AddKey(ScriptingObjectPtr self, float time, float value)
{
    return AddKeySmoothTangents(SelfCurve(self), time, value);
}

int AnimationCurve_MoveKey(ScriptingObjectPtr self, int index, const Keyframe* key)
{
    return MoveCurveKey(SelfCurveAtKey(self, index), index, *RequireNonNull(key));
}

void AnimationCurve_SmoothTangents(ScriptingObjectPtr self, int index, float weight)
{
    SmoothTangents(SelfCurveAtKey(self, index), index, weight);
}

// The range is half open: index 2 removes [2, 3), a single key. The index check also keeps index +
// 1 within the key count.
void AnimationCurve_RemoveKey(ScriptingObjectPtr self, int index)
{
    SelfCurveAtKey(self, index).RemoveKeyRange(index, index + 1);
}

int AnimationCurve_get_length(ScriptingObjectPtr self)
{
    return SelfCurve(self).GetKeyCount();
}

// Null empties the curve here, because AssignKeys treats it as zero keys.
void AnimationCurve_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    AssignKeys(SelfCurve(self), keys);
}

// The key is returned by value, so a script that changes it has to hand it back through MoveKey or
// SetKeys.
Keyframe AnimationCurve_GetKey_Internal(ScriptingObjectPtr self, int index)
{
    return SelfCurveAtKey(self, index).GetKey(index);
}

ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    const AnimationCurve& curve = SelfCurve(self);
    const size_t count = size_t(curve.GetKeyCount());
    // An empty curve asks for a zero-length array rather than answering null. The result is a
    // copy, so editing it leaves the curve alone.
    ScriptingArrayPtr keys = CreateScriptingArray(GetMonoManager().GetCommonClasses().keyframe, count);
    if (keys && count)
        std::memcpy(ScriptingArrayElementAddress(keys, 0, sizeof(Keyframe)), curve.GetKeys().data(),
                    count * sizeof(Keyframe));
    return keys;
}

int AnimationCurve_get_preWrapMode(ScriptingObjectPtr self)
{
    return SelfCurve(self).GetPreWrapMode();
}

// The mode crosses as a plain int and is not range-checked here.
void AnimationCurve_set_preWrapMode(ScriptingObjectPtr self, int mode)
{
    SelfCurve(self).SetPreWrapMode(mode);
}

int AnimationCurve_get_postWrapMode(ScriptingObjectPtr self)
{
    return SelfCurve(self).GetPostWrapMode();
}

void AnimationCurve_set_postWrapMode(ScriptingObjectPtr self, int mode)
{
    SelfCurve(self).SetPostWrapMode(mode);
}

// Curves here; the style family's records through their own bindings.
const ScriptValueRecordAccess kRecordAccess = {&FindCurve, &kGUIStyleRecordKind, &kRectOffsetRecordKind};
} // namespace

// The strings have to match the managed declarations exactly; the compiler checks only that the
// native functions exist.
void RegisterAnimationCurveInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::Init", AnimationCurve_Init);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::Cleanup", AnimationCurve_Cleanup);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::Evaluate", AnimationCurve_Evaluate);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal", AnimationCurve_AddKey_Internal);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::AddKey", AnimationCurve_AddKey);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::INTERNAL_CALL_MoveKey", AnimationCurve_MoveKey);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::SmoothTangents", AnimationCurve_SmoothTangents);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::RemoveKey", AnimationCurve_RemoveKey);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::get_length", AnimationCurve_get_length);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::SetKeys", AnimationCurve_SetKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::GetKey_Internal", AnimationCurve_GetKey_Internal);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::GetKeys", AnimationCurve_GetKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::get_preWrapMode", AnimationCurve_get_preWrapMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::set_preWrapMode", AnimationCurve_set_preWrapMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::get_postWrapMode", AnimationCurve_get_postWrapMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AnimationCurve::set_postWrapMode", AnimationCurve_set_postWrapMode);
    // Hands over the address of a namespace-level constant, which stays valid for the life of the
    // program.
    SetScriptValueRecordAccess(&kRecordAccess);
}
