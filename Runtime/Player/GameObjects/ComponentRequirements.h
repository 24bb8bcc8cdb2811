#pragma once

#include <set>
#include <string>
#include <vector>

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

// A managed class, opaque to the player (the scripting bridge's class
// pointer).
typedef void* ManagedClassHandle;

// What the rules need of script components and their managed classes; the
// scripting bridge installs them when its classes start. Without them no
// script component can be added and script requirements are not known.
struct ComponentScriptServices
{
    int (*getLoadState)(Object* script);
    bool (*isEditorScript)(Object* script);
    const char* (*getScriptName)(Object* script);
    void (*setScript)(Korva::Component* component, Object* script);
    // The script of a script component (null when none).
    Object* (*getComponentScript)(Korva::Component* component);
    // The managed class of a script, null when it has none.
    ManagedClassHandle (*getScriptClass)(Object* script);
    // The class of a script component's managed instance, null when unbound.
    ManagedClassHandle (*getInstanceClass)(Korva::Component* component);
    // The managed class bound to an engine class id, null when none.
    ManagedClassHandle (*getClassForClassID)(int classID);
    // Whether `klass` is `base` or derives from it.
    bool (*isSubclassOrSame)(ManagedClassHandle klass, ManagedClassHandle base);
    // Namespace and name of a managed class.
    void (*getClassName)(ManagedClassHandle klass, std::string& ns, std::string& name);
    // The component types a script class requires (null entries left out).
    void (*getRequiredComponentTypes)(ManagedClassHandle klass, std::vector<ManagedClassHandle>& types);
    // Scripts of the script registry, by class name or by class.
    Object* (*findScriptByClassName)(const char* className);
    Object* (*findScriptByClass)(ManagedClassHandle klass);
    // Whether a script component has begun its destruction.
    bool (*isScriptBeingDestroyed)(Korva::Component* component);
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
// Whether the component's managed class (a script component's script class,
// else the class bound to its class id) is `klass` or derives from it.
bool ComponentSatisfiesType(Korva::Component& component, ManagedClassHandle klass);
