#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/EngineString.h"

class Object;
struct MessageRecord;
struct MessageArgument;
namespace Korva
{
class GameObject;
class Component;
} // namespace Korva

// Objects deleted together, under one hold of the object-table lock.
struct DestructionList
{
    std::vector<Object*> objects;
};

// Destroys the object now when the rules allow it; every refusal is logged.
// Every destruction of a game object or component goes through here (the
// object model's own code reaches it through DestroyObjectByRules).
bool DestroyObjectChecked(Object* object, bool skipRemovalCheck);
// Destroys the object through DestroyObjectChecked after the delay in
// seconds, in the delayed-call passes of the fixed steps and the frame (a
// delay of 0 or less is due at the next pass). The object is held by its
// instance id: one gone by then is not touched.
void DestroyObjectDelayed(Object* object, float delay);
void DestroyGameObjectHierarchy(Korva::GameObject& gameObject);
void DestroyObjectsBatch(DestructionList& list);
void DestroyObjectsByInstanceID(const int32_t* ids, size_t count);

// Sends an engine message to the components of every game object active in
// the hierarchy, in ascending instance-id order; receivers may destroy or
// deactivate other game objects while it runs.
void SendMessageToAllActiveGameObjects(const MessageRecord& message, MessageArgument& data);

Korva::GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, std::vector<Korva::GameObject*>& out);
void GetComponentsInChildren(Korva::GameObject& gameObject, bool includeInactive, int classID,
                             std::vector<Korva::Component*>& out);
Korva::Component* GetComponentInParents(Korva::GameObject& gameObject, int classID);
// The Camera (class 20) of the first game object tagged "MainCamera" whose
// camera is enabled.
Korva::Component* FindMainCamera();
// The first component deriving from the class; for script components
// (class 114) the first whose managed instance's class is the script's class
// or derives from it (null without a script or its class).
Korva::Component* FindComponentOfClassOrScript(Korva::GameObject& gameObject, int classID, Object* script);
// "name (type)": the type is "KorvaEngine." and the class name, or a script
// component's full script class name; "null" for no object.
EngineString GetObjectDescription(Object* object);
void ResetAndPostLoad(Object& object);
