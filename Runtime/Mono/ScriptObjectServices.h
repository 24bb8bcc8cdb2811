#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

class Object;
class MonoScript;
class MonoBehaviour;
namespace Korva
{
class GameObject;
}

// The native operations behind the scripts' object services: messages to
// the scripts of game objects, destruction from scripts, component searches
// and scriptable objects.

// Calls the named method on every script of the game object (active in the
// hierarchy) that has one, with the optional argument; true when any script
// received it. Delivery stops when a receiver destroyed the game object.
bool SendMessageToGameObject(Korva::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The game object and its descendants, depth first, each before its
// children.
bool BroadcastMessageToGameObject(Korva::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The game object, then each parent up to the root.
bool SendMessageUpwardsFromGameObject(Korva::GameObject& gameObject, const char* methodName,
                                      ScriptingObjectPtr argument);

// Destroy from a script: with a delay of 0 or less the behaviours go
// disabled at once (a game object's and its direct children's); the
// destruction itself runs from the delayed calls.
void ScriptDestroyObject(int32_t instanceID, float delay);
void DestroyObjectImmediateFromScript(Object* object);

// The first component of the game object (inactive included) whose class
// matches a managed class (engine or script), or null.
ScriptingObjectPtr GetComponentOfClass(Korva::GameObject& gameObject, ScriptingClassPtr klass);
// The wrappers of every matching component, in order.
ScriptingArrayPtr GetComponentsOfClass(Korva::GameObject& gameObject, ScriptingClassPtr klass, bool typedArray,
                                       bool recursive, bool includeInactive);

// The component named by an engine class name (its first component of that
// class or a derived one) or by a script class name, or null.
ScriptingObjectPtr GetComponentByName(Korva::GameObject& gameObject, const char* name);

// The wrappers of every live object of the class in ascending instance-id
// order. Mode 0 includes assets, mode 1 only scene objects of active game
// objects (and scriptable objects), mode 2 everything, hidden included.
// Null, with a logged error, for a missing or non-engine class.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingClassPtr klass, int mode);

// Scriptable objects.
MonoScript* FindScriptForScriptableClass(ScriptingClassPtr klass);
ScriptingObjectPtr CreateScriptableObjectFromClass(ScriptingClassPtr klass);
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
// A scriptable object made with new in a script: warns and gives it a
// native object.
void CreateNativeScriptableObject(ScriptingObjectPtr managed);

void RegisterScriptObjectServiceInternalCalls();
