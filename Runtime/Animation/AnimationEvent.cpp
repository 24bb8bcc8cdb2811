/*
 * Delivers a clip's events to the scripts on a game object. FireAnimationClipEvents selects the
 * events passed between two times and hands each to FireAnimationEvent, which looks up the named
 * method on every script component and calls it with the argument its parameter asks for. Script
 * code runs in the middle of both loops, so they keep no iterators across a call.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// The managed AnimationEvent handed to a method: created without its
// constructor (source flag 0, so every setter refuses), naming the native
// event only while the method runs.
MonoClassField* EventPointerField(MonoClass* klass)
{
    // Remembers the last class and its field, so the lookup by name runs again only when a
    // different class comes in.
    static MonoClass* s_Class = nullptr;
    static MonoClassField* s_Field = nullptr;
    if (klass != s_Class)
    {
        s_Class = klass;
        s_Field = klass ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    }
    return s_Field;
}

void SetEventWrapperPointer(ScriptingObjectPtr wrapper, AnimationEvent* event)
{
    MonoObject* object = reinterpret_cast<MonoObject*>(wrapper);
    MonoClassField* field = EventPointerField(mono_object_get_class(object));
    // Mono takes the address of the value to store for a value-type field, hence &event: the field
    // receives the pointer itself, and a null event clears it.
    if (field)
        mono_field_set_value(object, field, &event);
}
} // namespace

// False means that there is no active game object. True does not promise that a method was called,
// as components without a match are passed over.
bool FireAnimationEvent(AnimationEvent& stored, AnimationState* state, Korva::Component& component)
{
    Korva::GameObject* go = component.GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy())
        return false;
    // Delivered from a copy: a method may change the clip's event list (add
    // an event, clear the clip), which would move or free the stored record
    // under the call.
    AnimationEvent event = stored;
    event.stateSender = nullptr;
    const bool haveManager = HasMonoManager();
    // The count is read again on each pass, because a called method may add or remove components.
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentClassIDAtIndex(i) != 114)
            continue;
        auto* behaviour = CastToClass<MonoBehaviour>(go->GetComponentPtrAtIndex(i));
        if (!behaviour || !behaviour->GetInstance() || !haveManager)
            continue;
        ScriptingMethodHandle* method = behaviour->FindMethod(event.functionName.c_str());
        if (!method)
            continue;
        const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        invocation.logException = true;
        ScriptingObjectPtr wrapper = nullptr;
        bool supported = true;
        const int parameters = GetScriptingMethodParameterCount(method->method);
        // A method without parameters is called with no arguments. With one, the parameter's class
        // chooses the event field: int and enum both take intParameter, while a double matches
        // nothing and is reported as unsupported.
        if (parameters == 1)
        {
            ScriptingClassPtr type = GetScriptingMethodFirstParameterClass(method->method);
            if (type == common.floatSingle)
                invocation.arguments.AddFloat(event.floatParameter);
            else if (type == common.int32)
                invocation.arguments.AddInt(event.intParameter);
            else if (type == common.systemString)
                invocation.arguments.AddString(event.stringParameter.c_str());
            else if (type && type == common.animationEvent)
            {
                wrapper = ScriptingObjectNew(type);
                if (wrapper)
                    SetEventWrapperPointer(wrapper, &event);
                invocation.arguments.AddObject(wrapper);
            }
            else if (type && common.engineObject &&
                     (type == common.engineObject || IsScriptingSubclassOf(type, common.engineObject)))
                invocation.arguments.AddObject(
                    GetOrCreateManagedWrapper(ObjectFromInstanceID(event.objectReferenceParameter.GetInstanceID())));
            else if (type && IsScriptingEnum(type))
                invocation.arguments.AddInt(event.intParameter);
            else
                supported = false;
        }
        else if (parameters > 1)
            supported = false;
        if (!supported)
        {
            ErrorStringObject(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have "
                                           "either 0 or 1 parameters and the parameter can only be: string, float, "
                                           "int, enum, Object and AnimationEvent.",
                                           event.functionName.c_str(), behaviour->GetScriptClassName().c_str())
                                  .c_str(),
                              behaviour->GetInstanceID());
            continue;
        }
        const bool forbidden = IsImmediateDestroyForbidden();
        // Immediate destruction is barred during the call, since the loop goes on using the game
        // object and behaviour afterwards. The previous setting is put back rather than false, so
        // a nested delivery does not lift the bar for the outer one.
        SetImmediateDestroyForbidden(true);
        event.stateSender = state;
        ScriptingExceptionPtr thrown = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&thrown);
        SetImmediateDestroyForbidden(forbidden);
        if (result)
            behaviour->TryStartCoroutineFromResult(method, result);
        event.stateSender = nullptr;
        // The wrapper points at a local copy, and a script may keep the wrapper after the call, so
        // the pointer is cleared before the copy goes away.
        if (wrapper)
            SetEventWrapperPointer(wrapper, nullptr);
    }
    return true;
}

// A forward step covers times after from, up to and including to: a step from 0.5 to 1 fires an
// event at 1, and the next step from 1 does not repeat it.
void FireAnimationClipEvents(AnimationClip& clip, float from, float to, Korva::Component& component)
{
    if (from == to)
        return;
    AnimationClip::Events& events = clip.GetEvents();
    // Indices, not iterators, and the list re-read on every step: an event
    // method may change it.
    if (from < to)
    {
        size_t start = 0;
        // An event at time 0 would fail the strict test against from, so a step starting at 0
        // fires it here.
        if (from == 0.0f && !events.empty() && events[0].time == 0.0f)
        {
            FireAnimationEvent(events[0], nullptr, component);
            start = 1;
        }
        for (size_t i = start; i < events.size(); ++i)
            if (events[i].time > from && events[i].time <= to)
                FireAnimationEvent(events[i], nullptr, component);
        return;
    }
    // With from greater than to, the events after from come first, then those before to: from 0.9
    // to 0.1, an event at 0.95 fires before one at 0.05.
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].time > from)
            FireAnimationEvent(events[i], nullptr, component);
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].time < to)
            FireAnimationEvent(events[i], nullptr, component);
}
