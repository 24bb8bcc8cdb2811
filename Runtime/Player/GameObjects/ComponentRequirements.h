#pragma once

#include <set>

#include "Runtime/Core/Containers/EngineString.h"

class Object;
namespace Korva
{
class GameObject;
class Component;
} // namespace Korva

// The fixed rules of which component needs which other one on its game
// object, which exclude each other and which may appear more than once,
// built from the class registry on the first query.
const std::set<int>& GetRequiredComponentClasses(int classID);
const std::set<int>& GetConflictingComponentClasses(int classID);
bool AllowsMultipleComponents(int classID);
// Frees the rule tables (at shutdown); the next query builds them again.
void CleanupComponentRequirements();

// What the rules need of script components: a script's load state and name
// and whether it is an editor script, and attaching a script to a new
// component. Without them no script component can be added.
struct ComponentScriptServices
{
    int (*getLoadState)(Object* script);
    bool (*isEditorScript)(Object* script);
    const char* (*getScriptName)(Object* script);
    void (*setScript)(Korva::Component* component, Object* script);
};
ComponentScriptServices& GetComponentScriptServices();

// Adds a component of the class under the rules; on refusal returns null and
// stores the reason in `error` when given.
Korva::Component* AddComponentChecked(Korva::GameObject& gameObject, int classID, Object* script, EngineString* error);
// The same by class name ("KorvaEngine." prefix allowed).
Korva::Component* AddComponentByName(Korva::GameObject& gameObject, const char* name, EngineString* error);
// A null-terminated list of names; every refusal is logged and the rest are
// still tried.
void AddComponentsByName(Korva::GameObject& gameObject, const char* firstName, ...);
// A new game object with a run-time id, reset, named and post-loaded; with
// the hide flags set first, active when `activate` is 1; then the named
// components (a null-terminated list) are added under the rules.
Korva::GameObject* CreateGameObjectWithHideFlags(const char* name, int activate, int hideFlags,
                                                 const char* firstComponentName, ...);
// Whether removing the component leaves every requirement of its game object
// met (`replacementClassID` -1 when nothing takes its place). The reason is
// always written.
bool CanRemoveComponent(Korva::Component& component, int replacementClassID, EngineString& error);
