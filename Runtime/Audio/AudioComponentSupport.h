#pragma once

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"

// What the listener and the sources both ask of their game object.

// Class id of the rigid body: a listener or source on an object that has
// one, or under a parent that has one, takes its velocity in the fixed step.
const int kAudioRigidbodyClassID = 54;

// The transform of the component's game object, or null without one.
inline Transform* AudioTransformOf(const Korva::Component& component)
{
    Korva::GameObject* go = component.GetGameObjectPtr();
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}
