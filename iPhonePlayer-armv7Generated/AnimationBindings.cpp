// The native halves of the managed AnimationEvent, AnimationClip, Animation
// and AnimationState, and of GameObject.SampleAnimation: thin conversions to
// the clip, event, component and state code of the animation area.

#include <mono/metadata/object.h>

#include <cstring>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Kinvora/OneShotSampling.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// ---- Managed field access -------------------------------------------------

// The first instance field of an AnimationEvent, AnimationCurve or
// AnimationState: the native record's address; an AnimationEvent's second
// field is its source flag.
void*& AnimationRecordField(ScriptingObjectPtr object)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + g_ScriptingLayout.objectHeaderSize);
}

int32_t AnimationEventSource(ScriptingObjectPtr object)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + g_ScriptingLayout.objectHeaderSize +
                                       sizeof(void*));
}

AnimationEvent& EventForRead(ScriptingObjectPtr self)
{
    void* record = AnimationRecordField(self);
    if (!record)
        RaiseNullReferenceException("Animation Event is out of scope");
    return *static_cast<AnimationEvent*>(record);
}

// The flag comes first: a callback event refuses changes also once it is
// out of scope.
AnimationEvent& EventForWrite(ScriptingObjectPtr self)
{
    if (AnimationEventSource(self) != 1)
        RaiseKorvaException("AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent "
                            "data");
    return EventForRead(self);
}

AnimationClip& ClipOrThrow(ScriptingObjectPtr object)
{
    return *static_cast<AnimationClip*>(ScriptingObjectToObjectOrThrow(object, AnimationClip::GetClassIDStatic()));
}

Animation& AnimationOrThrow(ScriptingObjectPtr object)
{
    return *static_cast<Animation*>(ScriptingObjectToObjectOrThrow(object, Animation::GetClassIDStatic()));
}

AnimationState& StateOf(ScriptingObjectPtr self)
{
    void* record = AnimationRecordField(self);
    if (!record)
        RaiseNullReferenceException("%s", "");
    return *static_cast<AnimationState*>(record);
}

// The one managed handle of a native state; the state's first field holds
// the runtime handle, the managed object's the state's address.
ScriptingObjectPtr StateToScripting(AnimationState* state)
{
    if (!state || !HasMonoManager())
        return nullptr;
    return GetOrCreateHeldScriptingObject(&state->ManagedHandle(), GetMonoManager().GetCommonClasses().animationState);
}

void ReleaseStateWrapper(AnimationState& state)
{
    ScriptingGCHandle& handle = state.ManagedHandle();
    if (ScriptingObjectPtr target = ScriptingGCHandleGetTarget(handle))
        AnimationRecordField(target) = nullptr;
    ScriptingGCHandleRelease(handle);
    handle = 0;
}

std::string TextOf(ScriptingStringPtr s)
{
    return ScriptingStringToStdString(s);
}

// ---- AnimationEvent -------------------------------------------------------

void AnimationEvent_Create(ScriptingObjectPtr self)
{
    AnimationRecordField(self) = new AnimationEvent();
}

void AnimationEvent_Destroy(ScriptingObjectPtr self)
{
    if (void* record = AnimationRecordField(self))
        delete static_cast<AnimationEvent*>(record);
}

ScriptingStringPtr AnimationEvent_get_data(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(EventForRead(self).stringParameter);
}
void AnimationEvent_set_data(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    EventForWrite(self).stringParameter = TextOf(value);
}
float AnimationEvent_get_floatParameter(ScriptingObjectPtr self)
{
    return EventForRead(self).floatParameter;
}
void AnimationEvent_set_floatParameter(ScriptingObjectPtr self, float value)
{
    EventForWrite(self).floatParameter = value;
}
int AnimationEvent_get_intParameter(ScriptingObjectPtr self)
{
    return EventForRead(self).intParameter;
}
void AnimationEvent_set_intParameter(ScriptingObjectPtr self, int value)
{
    EventForWrite(self).intParameter = value;
}
ScriptingObjectPtr AnimationEvent_get_objectReferenceParameter(ScriptingObjectPtr self)
{
    return GetOrCreateManagedWrapper(ObjectFromInstanceID(EventForRead(self).objectReferenceParameter.GetInstanceID()));
}
void AnimationEvent_set_objectReferenceParameter(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    AnimationEvent& event = EventForWrite(self);
    Object* object = ScriptingObjectToObject(value, 0);
    event.objectReferenceParameter.SetInstanceID(object ? object->GetInstanceID() : 0);
}
ScriptingStringPtr AnimationEvent_get_functionName(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(EventForRead(self).functionName);
}
void AnimationEvent_set_functionName(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    EventForWrite(self).functionName = TextOf(value);
}
float AnimationEvent_get_time(ScriptingObjectPtr self)
{
    return EventForRead(self).time;
}
void AnimationEvent_set_time(ScriptingObjectPtr self, float value)
{
    EventForWrite(self).time = value;
}
int AnimationEvent_get_messageOptions(ScriptingObjectPtr self)
{
    return EventForRead(self).messageOptions;
}
void AnimationEvent_set_messageOptions(ScriptingObjectPtr self, int value)
{
    EventForWrite(self).messageOptions = value;
}
ScriptingObjectPtr AnimationEvent_get_animationState(ScriptingObjectPtr self)
{
    return StateToScripting(EventForRead(self).stateSender);
}

// ---- AnimationClip --------------------------------------------------------

void AnimationClip_Internal_CreateAnimationClip(ScriptingObjectPtr self)
{
    auto* clip = static_cast<AnimationClip*>(
        CreateObjectFromClassID(AnimationClip::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    if (!clip)
        return;
    clip->Reset();
    BindManagedWrapper(self, clip);
    clip->PostLoad(4);
}
float AnimationClip_get_length(ScriptingObjectPtr self)
{
    return ClipOrThrow(self).GetRange().second;
}
float AnimationClip_get_startTime(ScriptingObjectPtr self)
{
    return ClipOrThrow(self).GetRange().first;
}
float AnimationClip_get_stopTime(ScriptingObjectPtr self)
{
    return ClipOrThrow(self).GetRange().second;
}
float AnimationClip_get_frameRate(ScriptingObjectPtr self)
{
    return ClipOrThrow(self).GetSampleRate();
}
void AnimationClip_set_frameRate(ScriptingObjectPtr self, float rate)
{
    ClipOrThrow(self).SetSampleRate(rate);
}

// The engine class of a managed type: the first class of the engine's
// namespace up its base chain whose name is a registered class
// ("ScriptableObject" counting as "MonoBehaviour"); -1 when none.
int AnimationScriptingClassToClassID(ScriptingClassPtr klass)
{
    for (ScriptingClassPtr k = klass; k; k = GetScriptingParentClass(k))
    {
        if (std::strcmp(GetScriptingClassNamespace(k), "KorvaEngine") != 0)
            continue;
        const char* name = GetScriptingClassName(k);
        int id = ClassIDFromCString(std::strcmp(name, "ScriptableObject") == 0 ? "MonoBehaviour" : name);
        if (id != -1)
            return id;
    }
    return -1;
}

void AnimationClip_SetCurve(ScriptingObjectPtr self, ScriptingStringPtr path, ScriptingTypeObjectPtr type,
                            ScriptingStringPtr property, ScriptingObjectPtr curve)
{
    RequireNonNull(type);
    ScriptingClassPtr klass = GetClassOfTypeObject(type);
    int classID = AnimationScriptingClassToClassID(klass);
    int scriptID = 0;
    if (classID == 114)
    {
        scriptID = HasMonoManager() ? GetMonoManager().FindScriptByClass(klass) : 0;
        if (!scriptID)
        {
            ErrorString("The script class couldn't be found");
            return;
        }
    }
    AnimationClip& clip = ClipOrThrow(self);
    const AnimationCurve* native = curve ? static_cast<AnimationCurve*>(AnimationRecordField(curve)) : nullptr;
    if (curve && !native)
        RaiseNullReferenceException("%s", "");
    clip.SetCurve(TextOf(path), classID, scriptID, TextOf(property), native);
}
void AnimationClip_EnsureQuaternionContinuity(ScriptingObjectPtr clip)
{
    ClipOrThrow(clip).EnsureQuaternionContinuity();
}
void AnimationClip_ClearCurves(ScriptingObjectPtr clip)
{
    ClipOrThrow(clip).ClearCurves();
}
int AnimationClip_get_wrapMode(ScriptingObjectPtr self)
{
    return ClipOrThrow(self).m_WrapMode;
}
void AnimationClip_set_wrapMode(ScriptingObjectPtr self, int mode)
{
    ClipOrThrow(self).m_WrapMode = mode;
}
void AnimationClip_AddEvent(ScriptingObjectPtr self, ScriptingObjectPtr event)
{
    RequireNonNull(event);
    AnimationEvent* record = static_cast<AnimationEvent*>(RequireNonNull(AnimationRecordField(event)));
    ClipOrThrow(self).AddEvent(*record);
}
void AnimationClip_INTERNAL_get_localBounds(ScriptingObjectPtr self, AABB* value)
{
    *value = ClipOrThrow(self).m_Bounds;
}
void AnimationClip_INTERNAL_set_localBounds(ScriptingObjectPtr self, AABB* value)
{
    ClipOrThrow(self).m_Bounds = *value;
}

// ---- Animation ------------------------------------------------------------

ScriptingObjectPtr Animation_get_clip(ScriptingObjectPtr self)
{
    return GetOrCreateManagedWrapper(ObjectFromInstanceID(AnimationOrThrow(self).GetClip().GetInstanceID()));
}
void Animation_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    AnimationOrThrow(self).SetClip(PPtr<AnimationClip>(clip ? GetScriptingObjectInstanceID(clip) : 0));
}
bool Animation_get_playAutomatically(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).m_PlayAutomatically;
}
void Animation_set_playAutomatically(ScriptingObjectPtr self, int value)
{
    AnimationOrThrow(self).m_PlayAutomatically = (value & 0xFFFF) != 0;
}
int Animation_get_wrapMode(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).GetWrapMode();
}
void Animation_set_wrapMode(ScriptingObjectPtr self, int mode)
{
    AnimationOrThrow(self).SetWrapMode(mode);
}
void Animation_Stop(ScriptingObjectPtr animation)
{
    AnimationOrThrow(animation).Stop();
}
void Animation_Internal_StopByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AnimationOrThrow(self).Stop(TextOf(name));
}
void Animation_Internal_RewindByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AnimationOrThrow(self).Rewind(TextOf(name));
}
void Animation_Rewind(ScriptingObjectPtr animation)
{
    AnimationOrThrow(animation).Rewind();
}
void Animation_Sample(ScriptingObjectPtr animation)
{
    AnimationOrThrow(animation).Sample();
}
bool Animation_get_isPlaying(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).IsPlaying();
}
bool Animation_IsPlaying(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return AnimationOrThrow(self).IsPlaying(TextOf(name));
}
bool Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr name, int mode)
{
    return AnimationOrThrow(self).Play(TextOf(name), mode);
}
void Animation_CrossFade(ScriptingObjectPtr self, ScriptingStringPtr name, float fadeLength, int mode)
{
    AnimationOrThrow(self).CrossFade(TextOf(name), fadeLength, mode);
}
void Animation_Blend(ScriptingObjectPtr self, ScriptingStringPtr name, float weight, float fadeLength)
{
    AnimationOrThrow(self).Blend(TextOf(name), weight, fadeLength);
}
ScriptingObjectPtr Animation_CrossFadeQueued(ScriptingObjectPtr self, ScriptingStringPtr name, float fadeLength,
                                             int queue, int mode)
{
    return StateToScripting(AnimationOrThrow(self).QueueCrossFade(TextOf(name), fadeLength, queue, mode));
}
ScriptingObjectPtr Animation_PlayQueued(ScriptingObjectPtr self, ScriptingStringPtr name, int queue, int mode)
{
    return StateToScripting(AnimationOrThrow(self).QueueCrossFade(TextOf(name), 0, queue, mode));
}
void Animation_AddClip(ScriptingObjectPtr self, ScriptingObjectPtr clip, ScriptingStringPtr name, int first, int last,
                       int addLoopFrame)
{
    Animation& animation = AnimationOrThrow(self);
    AnimationClip& source = ClipOrThrow(clip);
    animation.AddClip(source, TextOf(name), first, last, (addLoopFrame & 0xFFFF) != 0);
}
void Animation_RemoveClip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    Animation& animation = AnimationOrThrow(self);
    animation.RemoveClip(ClipOrThrow(clip));
}
int Animation_GetClipCount(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).GetClipCount();
}
void Animation_RemoveClip2(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AnimationOrThrow(self).RemoveClip(TextOf(name));
}
bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int mode)
{
    return AnimationOrThrow(self).PlayDefaultAnimation(mode);
}
void Animation_SyncLayer(ScriptingObjectPtr animation, int layer)
{
    AnimationOrThrow(animation).SyncLayer(layer);
}
ScriptingObjectPtr Animation_GetState(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return StateToScripting(AnimationOrThrow(self).GetState(TextOf(name)));
}
ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int index)
{
    Animation& animation = AnimationOrThrow(self);
    if (index < 0 || index >= animation.GetStateCount())
        RaiseKorvaException("Animation State out of bounds!");
    return StateToScripting(animation.GetStateAtIndex(index));
}
int Animation_GetStateCount(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).GetStateCount();
}
bool Animation_get_animatePhysics(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).GetAnimatePhysics();
}
void Animation_set_animatePhysics(ScriptingObjectPtr self, int value)
{
    AnimationOrThrow(self).SetAnimatePhysics((value & 0xFFFF) != 0);
}
bool Animation_get_animateOnlyIfVisible(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).GetCullingType() == 1;
}
void Animation_set_animateOnlyIfVisible(ScriptingObjectPtr self, int value)
{
    AnimationOrThrow(self).SetCullingType((value & 0xFFFF) != 0 ? 1 : 0);
}
int Animation_get_cullingType(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).GetCullingType();
}
void Animation_set_cullingType(ScriptingObjectPtr self, int type)
{
    AnimationOrThrow(self).SetCullingType(type);
}
// The animation has no bounds of its own.
void Animation_INTERNAL_get_localBounds(ScriptingObjectPtr self, AABB* value)
{
    AnimationOrThrow(self);
    *value = AABB();
}
void Animation_INTERNAL_set_localBounds(ScriptingObjectPtr self, AABB*)
{
    AnimationOrThrow(self);
}

// ---- AnimationState -------------------------------------------------------

bool AnimationState_get_enabled(ScriptingObjectPtr self)
{
    return StateOf(self).GetEnabled();
}
void AnimationState_set_enabled(ScriptingObjectPtr self, int value)
{
    StateOf(self).SetEnabled((value & 0xFFFF) != 0);
}
float AnimationState_get_weight(ScriptingObjectPtr self)
{
    return StateOf(self).GetWeight();
}
void AnimationState_set_weight(ScriptingObjectPtr self, float value)
{
    StateOf(self).SetWeight(value);
}
int AnimationState_get_wrapMode(ScriptingObjectPtr self)
{
    return StateOf(self).GetWrapMode();
}
void AnimationState_set_wrapMode(ScriptingObjectPtr self, int mode)
{
    StateOf(self).SetWrapMode(mode);
}
float AnimationState_get_time(ScriptingObjectPtr self)
{
    return float(StateOf(self).GetTime());
}
void AnimationState_set_time(ScriptingObjectPtr self, float value)
{
    StateOf(self).SetTime(value);
}
// Normalised by the state's length; a clip without length reads 0 rather
// than a non-number.
float AnimationState_get_normalizedTime(ScriptingObjectPtr self)
{
    AnimationState& s = StateOf(self);
    return s.GetLength() != 0 ? float(s.GetTime() / double(s.GetLength())) : 0.0f;
}
void AnimationState_set_normalizedTime(ScriptingObjectPtr self, float value)
{
    AnimationState& s = StateOf(self);
    s.SetTime(value * s.GetLength());
}
float AnimationState_get_speed(ScriptingObjectPtr self)
{
    return StateOf(self).GetSpeed();
}
void AnimationState_set_speed(ScriptingObjectPtr self, float value)
{
    StateOf(self).SetSpeed(value);
}
float AnimationState_get_normalizedSpeed(ScriptingObjectPtr self)
{
    AnimationState& s = StateOf(self);
    return s.GetLength() != 0 ? s.GetSpeed() / s.GetLength() : 0.0f;
}
void AnimationState_set_normalizedSpeed(ScriptingObjectPtr self, float value)
{
    AnimationState& s = StateOf(self);
    s.SetSpeedsDirect(value * s.GetLength());
}
float AnimationState_get_length(ScriptingObjectPtr self)
{
    return StateOf(self).GetLength();
}
int AnimationState_get_layer(ScriptingObjectPtr self)
{
    return StateOf(self).GetLayer();
}
void AnimationState_set_layer(ScriptingObjectPtr self, int layer)
{
    StateOf(self).SetLayer(layer);
}
ScriptingObjectPtr AnimationState_get_clip(ScriptingObjectPtr self)
{
    return GetOrCreateManagedWrapper(StateOf(self).GetClip());
}
void AnimationState_AddMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr mix, int recursive)
{
    AnimationState& s = StateOf(self);
    auto* t = static_cast<Transform*>(ScriptingObjectToObjectOrThrow(mix, Transform::GetClassIDStatic()));
    s.AddMixingTransform(*t, (recursive & 0xFFFF) != 0);
}
void AnimationState_RemoveMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr mix)
{
    AnimationState& s = StateOf(self);
    auto* t = static_cast<Transform*>(ScriptingObjectToObjectOrThrow(mix, Transform::GetClassIDStatic()));
    s.RemoveMixingTransform(*t);
}
ScriptingStringPtr AnimationState_get_name(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(StateOf(self).GetName());
}
void AnimationState_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    StateOf(self).SetName(TextOf(name));
}
int AnimationState_get_blendMode(ScriptingObjectPtr self)
{
    return StateOf(self).GetBlendMode();
}
void AnimationState_set_blendMode(ScriptingObjectPtr self, int mode)
{
    StateOf(self).SetBlendMode(mode);
}

// ---- AnimatorOverrideController -------------------------------------------

AnimatorOverrideController& OverrideControllerOrThrow(ScriptingObjectPtr object)
{
    return *static_cast<AnimatorOverrideController*>(
        ScriptingObjectToObjectOrThrow(object, AnimatorOverrideController::GetClassIDStatic()));
}

AnimationClip* ClipOrNull(ScriptingObjectPtr clip)
{
    return clip ? static_cast<AnimationClip*>(ScriptingObjectToObject(clip, AnimationClip::GetClassIDStatic()))
                : nullptr;
}

void AnimatorOverrideController_Internal_CreateAnimationSet(ScriptingObjectPtr self)
{
    auto* controller = static_cast<AnimatorOverrideController*>(CreateObjectFromClassID(
        AnimatorOverrideController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    if (!controller)
        return;
    controller->Reset();
    BindManagedWrapper(self, controller);
    controller->PostLoad(4);
}
ScriptingObjectPtr AnimatorOverrideController_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    return GetOrCreateManagedWrapper(OverrideControllerOrThrow(self).GetController());
}
void AnimatorOverrideController_set_runtimeAnimatorController(ScriptingObjectPtr self, ScriptingObjectPtr controller)
{
    AnimatorOverrideController& overrides = OverrideControllerOrThrow(self);
    auto* base = controller ? static_cast<RuntimeAnimatorController*>(ScriptingObjectToObject(
                                  controller, RuntimeAnimatorController::GetClassIDStatic()))
                            : nullptr;
    overrides.SetController(PPtr<RuntimeAnimatorController>(base));
}
ScriptingObjectPtr AnimatorOverrideController_Internal_GetClipByName(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                                     bool returnEffective)
{
    AnimatorOverrideController& overrides = OverrideControllerOrThrow(self);
    return GetOrCreateManagedWrapper(overrides.GetClipByName(TextOf(name), returnEffective));
}
void AnimatorOverrideController_Internal_SetClipByName(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                       ScriptingObjectPtr clip)
{
    AnimatorOverrideController& overrides = OverrideControllerOrThrow(self);
    overrides.SetClipByName(TextOf(name), ClipOrNull(clip));
}
ScriptingObjectPtr AnimatorOverrideController_Internal_GetClip(ScriptingObjectPtr self, ScriptingObjectPtr original,
                                                               bool returnEffective)
{
    AnimatorOverrideController& overrides = OverrideControllerOrThrow(self);
    return GetOrCreateManagedWrapper(overrides.GetClip(ClipOrNull(original), returnEffective));
}
void AnimatorOverrideController_Internal_SetClip(ScriptingObjectPtr self, ScriptingObjectPtr original,
                                                 ScriptingObjectPtr clip)
{
    AnimatorOverrideController& overrides = OverrideControllerOrThrow(self);
    overrides.SetClip(ClipOrNull(original), ClipOrNull(clip));
}

// A new managed clip array; each wrapper is made before it is stored, so
// the array holds only live references, stored through the barrier.
ScriptingArrayPtr OverrideClipArray(const AnimationClipList& clips)
{
    ScriptingClassPtr klass = GetMonoManager().GetClassForClassID(AnimationClip::GetClassIDStatic());
    ScriptingArrayPtr array =
        CreateScriptingArray(klass ? klass : GetMonoManager().GetClassForClassID(0), clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
        SetScriptingArrayElementObject(array, i, GetOrCreateManagedWrapper(clips[i].Dereference()));
    return array;
}
ScriptingArrayPtr AnimatorOverrideController_GetOriginalClips(ScriptingObjectPtr self)
{
    return OverrideClipArray(OverrideControllerOrThrow(self).GetOriginalClips());
}
ScriptingArrayPtr AnimatorOverrideController_GetOverrideClips(ScriptingObjectPtr self)
{
    return OverrideClipArray(OverrideControllerOrThrow(self).GetOverrideClips());
}

// ---- GameObject -----------------------------------------------------------

void GameObject_SampleAnimation(ScriptingObjectPtr self, ScriptingObjectPtr clip, float time)
{
    auto* go = static_cast<Korva::GameObject*>(ScriptingObjectToObjectOrThrow(self, 1));
    AnimationClip& sampled = ClipOrThrow(clip);
    SampleClipOnGameObject(*go, sampled, time, sampled.m_WrapMode);
}
} // namespace

void RegisterAnimationInternalCalls()
{
    static_assert(sizeof(AABB) == 24, "bounds cross as centre and extent");
    AnimationState::SetReleaseWrapperFunction(&ReleaseStateWrapper);
#define KORVA_ANIMATION_CALL(name, function) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." name, function)
    KORVA_ANIMATION_CALL("AnimationEvent::Create", AnimationEvent_Create);
    KORVA_ANIMATION_CALL("AnimationEvent::Destroy", AnimationEvent_Destroy);
    KORVA_ANIMATION_CALL("AnimationEvent::get_data", AnimationEvent_get_data);
    KORVA_ANIMATION_CALL("AnimationEvent::set_data", AnimationEvent_set_data);
    KORVA_ANIMATION_CALL("AnimationEvent::get_stringParameter", AnimationEvent_get_data);
    KORVA_ANIMATION_CALL("AnimationEvent::set_stringParameter", AnimationEvent_set_data);
    KORVA_ANIMATION_CALL("AnimationEvent::get_floatParameter", AnimationEvent_get_floatParameter);
    KORVA_ANIMATION_CALL("AnimationEvent::set_floatParameter", AnimationEvent_set_floatParameter);
    KORVA_ANIMATION_CALL("AnimationEvent::get_intParameter", AnimationEvent_get_intParameter);
    KORVA_ANIMATION_CALL("AnimationEvent::set_intParameter", AnimationEvent_set_intParameter);
    KORVA_ANIMATION_CALL("AnimationEvent::get_objectReferenceParameter", AnimationEvent_get_objectReferenceParameter);
    KORVA_ANIMATION_CALL("AnimationEvent::set_objectReferenceParameter", AnimationEvent_set_objectReferenceParameter);
    KORVA_ANIMATION_CALL("AnimationEvent::get_functionName", AnimationEvent_get_functionName);
    KORVA_ANIMATION_CALL("AnimationEvent::set_functionName", AnimationEvent_set_functionName);
    KORVA_ANIMATION_CALL("AnimationEvent::get_time", AnimationEvent_get_time);
    KORVA_ANIMATION_CALL("AnimationEvent::set_time", AnimationEvent_set_time);
    KORVA_ANIMATION_CALL("AnimationEvent::get_messageOptions", AnimationEvent_get_messageOptions);
    KORVA_ANIMATION_CALL("AnimationEvent::set_messageOptions", AnimationEvent_set_messageOptions);
    KORVA_ANIMATION_CALL("AnimationEvent::get_animationState", AnimationEvent_get_animationState);

    KORVA_ANIMATION_CALL("AnimationClip::Internal_CreateAnimationClip", AnimationClip_Internal_CreateAnimationClip);
    KORVA_ANIMATION_CALL("AnimationClip::get_length", AnimationClip_get_length);
    KORVA_ANIMATION_CALL("AnimationClip::get_startTime", AnimationClip_get_startTime);
    KORVA_ANIMATION_CALL("AnimationClip::get_stopTime", AnimationClip_get_stopTime);
    KORVA_ANIMATION_CALL("AnimationClip::get_frameRate", AnimationClip_get_frameRate);
    KORVA_ANIMATION_CALL("AnimationClip::set_frameRate", AnimationClip_set_frameRate);
    KORVA_ANIMATION_CALL("AnimationClip::SetCurve", AnimationClip_SetCurve);
    KORVA_ANIMATION_CALL("AnimationClip::INTERNAL_CALL_EnsureQuaternionContinuity",
                         AnimationClip_EnsureQuaternionContinuity);
    KORVA_ANIMATION_CALL("AnimationClip::INTERNAL_CALL_ClearCurves", AnimationClip_ClearCurves);
    KORVA_ANIMATION_CALL("AnimationClip::get_wrapMode", AnimationClip_get_wrapMode);
    KORVA_ANIMATION_CALL("AnimationClip::set_wrapMode", AnimationClip_set_wrapMode);
    KORVA_ANIMATION_CALL("AnimationClip::AddEvent", AnimationClip_AddEvent);
    KORVA_ANIMATION_CALL("AnimationClip::INTERNAL_get_localBounds", AnimationClip_INTERNAL_get_localBounds);
    KORVA_ANIMATION_CALL("AnimationClip::INTERNAL_set_localBounds", AnimationClip_INTERNAL_set_localBounds);

    KORVA_ANIMATION_CALL("Animation::get_clip", Animation_get_clip);
    KORVA_ANIMATION_CALL("Animation::set_clip", Animation_set_clip);
    KORVA_ANIMATION_CALL("Animation::get_playAutomatically", Animation_get_playAutomatically);
    KORVA_ANIMATION_CALL("Animation::set_playAutomatically", Animation_set_playAutomatically);
    KORVA_ANIMATION_CALL("Animation::get_wrapMode", Animation_get_wrapMode);
    KORVA_ANIMATION_CALL("Animation::set_wrapMode", Animation_set_wrapMode);
    KORVA_ANIMATION_CALL("Animation::INTERNAL_CALL_Stop", Animation_Stop);
    KORVA_ANIMATION_CALL("Animation::Internal_StopByName", Animation_Internal_StopByName);
    KORVA_ANIMATION_CALL("Animation::Internal_RewindByName", Animation_Internal_RewindByName);
    KORVA_ANIMATION_CALL("Animation::INTERNAL_CALL_Rewind", Animation_Rewind);
    KORVA_ANIMATION_CALL("Animation::INTERNAL_CALL_Sample", Animation_Sample);
    KORVA_ANIMATION_CALL("Animation::get_isPlaying", Animation_get_isPlaying);
    KORVA_ANIMATION_CALL("Animation::IsPlaying", Animation_IsPlaying);
    KORVA_ANIMATION_CALL("Animation::Play", Animation_Play);
    KORVA_ANIMATION_CALL("Animation::CrossFade", Animation_CrossFade);
    KORVA_ANIMATION_CALL("Animation::Blend", Animation_Blend);
    KORVA_ANIMATION_CALL("Animation::CrossFadeQueued", Animation_CrossFadeQueued);
    KORVA_ANIMATION_CALL("Animation::PlayQueued", Animation_PlayQueued);
    KORVA_ANIMATION_CALL("Animation::AddClip", Animation_AddClip);
    KORVA_ANIMATION_CALL("Animation::RemoveClip", Animation_RemoveClip);
    KORVA_ANIMATION_CALL("Animation::GetClipCount", Animation_GetClipCount);
    KORVA_ANIMATION_CALL("Animation::RemoveClip2", Animation_RemoveClip2);
    KORVA_ANIMATION_CALL("Animation::PlayDefaultAnimation", Animation_PlayDefaultAnimation);
    KORVA_ANIMATION_CALL("Animation::INTERNAL_CALL_SyncLayer", Animation_SyncLayer);
    KORVA_ANIMATION_CALL("Animation::GetState", Animation_GetState);
    KORVA_ANIMATION_CALL("Animation::GetStateAtIndex", Animation_GetStateAtIndex);
    KORVA_ANIMATION_CALL("Animation::GetStateCount", Animation_GetStateCount);
    KORVA_ANIMATION_CALL("Animation::get_animatePhysics", Animation_get_animatePhysics);
    KORVA_ANIMATION_CALL("Animation::set_animatePhysics", Animation_set_animatePhysics);
    KORVA_ANIMATION_CALL("Animation::get_animateOnlyIfVisible", Animation_get_animateOnlyIfVisible);
    KORVA_ANIMATION_CALL("Animation::set_animateOnlyIfVisible", Animation_set_animateOnlyIfVisible);
    KORVA_ANIMATION_CALL("Animation::get_cullingType", Animation_get_cullingType);
    KORVA_ANIMATION_CALL("Animation::set_cullingType", Animation_set_cullingType);
    KORVA_ANIMATION_CALL("Animation::INTERNAL_get_localBounds", Animation_INTERNAL_get_localBounds);
    KORVA_ANIMATION_CALL("Animation::INTERNAL_set_localBounds", Animation_INTERNAL_set_localBounds);

    KORVA_ANIMATION_CALL("AnimationState::get_enabled", AnimationState_get_enabled);
    KORVA_ANIMATION_CALL("AnimationState::set_enabled", AnimationState_set_enabled);
    KORVA_ANIMATION_CALL("AnimationState::get_weight", AnimationState_get_weight);
    KORVA_ANIMATION_CALL("AnimationState::set_weight", AnimationState_set_weight);
    KORVA_ANIMATION_CALL("AnimationState::get_wrapMode", AnimationState_get_wrapMode);
    KORVA_ANIMATION_CALL("AnimationState::set_wrapMode", AnimationState_set_wrapMode);
    KORVA_ANIMATION_CALL("AnimationState::get_time", AnimationState_get_time);
    KORVA_ANIMATION_CALL("AnimationState::set_time", AnimationState_set_time);
    KORVA_ANIMATION_CALL("AnimationState::get_normalizedTime", AnimationState_get_normalizedTime);
    KORVA_ANIMATION_CALL("AnimationState::set_normalizedTime", AnimationState_set_normalizedTime);
    KORVA_ANIMATION_CALL("AnimationState::get_speed", AnimationState_get_speed);
    KORVA_ANIMATION_CALL("AnimationState::set_speed", AnimationState_set_speed);
    KORVA_ANIMATION_CALL("AnimationState::get_normalizedSpeed", AnimationState_get_normalizedSpeed);
    KORVA_ANIMATION_CALL("AnimationState::set_normalizedSpeed", AnimationState_set_normalizedSpeed);
    KORVA_ANIMATION_CALL("AnimationState::get_length", AnimationState_get_length);
    KORVA_ANIMATION_CALL("AnimationState::get_layer", AnimationState_get_layer);
    KORVA_ANIMATION_CALL("AnimationState::set_layer", AnimationState_set_layer);
    KORVA_ANIMATION_CALL("AnimationState::get_clip", AnimationState_get_clip);
    KORVA_ANIMATION_CALL("AnimationState::AddMixingTransform", AnimationState_AddMixingTransform);
    KORVA_ANIMATION_CALL("AnimationState::RemoveMixingTransform", AnimationState_RemoveMixingTransform);
    KORVA_ANIMATION_CALL("AnimationState::get_name", AnimationState_get_name);
    KORVA_ANIMATION_CALL("AnimationState::set_name", AnimationState_set_name);
    KORVA_ANIMATION_CALL("AnimationState::get_blendMode", AnimationState_get_blendMode);
    KORVA_ANIMATION_CALL("AnimationState::set_blendMode", AnimationState_set_blendMode);

    KORVA_ANIMATION_CALL("GameObject::SampleAnimation", GameObject_SampleAnimation);

    KORVA_ANIMATION_CALL("AnimatorOverrideController::Internal_CreateAnimationSet",
                         AnimatorOverrideController_Internal_CreateAnimationSet);
    KORVA_ANIMATION_CALL("AnimatorOverrideController::get_runtimeAnimatorController",
                         AnimatorOverrideController_get_runtimeAnimatorController);
    KORVA_ANIMATION_CALL("AnimatorOverrideController::set_runtimeAnimatorController",
                         AnimatorOverrideController_set_runtimeAnimatorController);
    KORVA_ANIMATION_CALL("AnimatorOverrideController::Internal_GetClipByName",
                         AnimatorOverrideController_Internal_GetClipByName);
    KORVA_ANIMATION_CALL("AnimatorOverrideController::Internal_SetClipByName",
                         AnimatorOverrideController_Internal_SetClipByName);
    KORVA_ANIMATION_CALL("AnimatorOverrideController::Internal_GetClip", AnimatorOverrideController_Internal_GetClip);
    KORVA_ANIMATION_CALL("AnimatorOverrideController::Internal_SetClip", AnimatorOverrideController_Internal_SetClip);
    KORVA_ANIMATION_CALL("AnimatorOverrideController::GetOriginalClips", AnimatorOverrideController_GetOriginalClips);
    KORVA_ANIMATION_CALL("AnimatorOverrideController::GetOverrideClips", AnimatorOverrideController_GetOverrideClips);
#undef KORVA_ANIMATION_CALL
}
