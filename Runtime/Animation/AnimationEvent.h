#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/BaseClasses/PPtr.h"

class AnimationState;
class AnimationClip;
namespace Korva
{
class Component;
}

// One event of a clip: at `time` the method `functionName` of the scripts on
// the animated game object is called with at most one argument taken from
// the event.
struct AnimationEvent
{
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // The firing state while the event's method runs; null otherwise.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(stringParameter, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// Delivers one event to every script on the component's game object that
// has the method; false when that game object is not active in the
// hierarchy.
bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Korva::Component& component);
// The events of a clip between two clip times for an animator step: forward
// (from, to], plus an event at exactly 0 when starting at exactly 0; wrapped
// (from > to) the events after `from`, then those before `to`.
void FireAnimationClipEvents(AnimationClip& clip, float from, float to, Korva::Component& component);
