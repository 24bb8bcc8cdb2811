#pragma once

#include <vector>

#include "Runtime/Core/Containers/EngineString.h"

class Object;
namespace Korva
{
class GameObject;
class Component;
} // namespace Korva

// Adds a new component of the class to the game object, refusing classes
// that are not components or that conflict with a component already there
// (the reason goes to error when given). Returns the component or null.
Korva::Component* AddComponentByClassID(Korva::GameObject& gameObject, int classID, Object* script,
                                        EngineString* error);

// The classes that may not share a game object with the class.
const std::vector<int>& GetConflictingClasses(int classID);
// Records that two classes exclude each other (the component modules fill
// this at start-up).
void AddConflictingClasses(int classID, int otherClassID);
void ClearConflictingClasses();

// A new, active game object with one component per class name; the list of
// names ends with null. Null (and nothing left behind) when a class is
// unknown or cannot be added.
Korva::GameObject* CreateGameObjectWithComponents(const char* name, const char* componentClassName, ...);

// Adds a component named by a class the object model does not know (a
// script class of the managed engine); the scripting bridge installs it at
// start-up. Without it such names are refused.
typedef Korva::Component* (*AddScriptComponentFunction)(Korva::GameObject& gameObject, const char* className,
                                                         EngineString* error);
void SetAddScriptComponentFunction(AddScriptComponentFunction function);

// The object model's own code destroys game objects and components through
// the player runtime's checked destruction (the rules of immediate
// destruction, a game object with its whole subtree, each component told
// first), which the player installs. Returns whether the object went;
// without an installed destruction nothing is destroyed and an error says so.
typedef bool (*CheckedDestroyFunction)(Object* object, bool skipRemovalCheck);
void SetCheckedDestroyFunction(CheckedDestroyFunction function);
bool DestroyObjectByRules(Object* object);
