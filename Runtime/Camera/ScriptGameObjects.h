#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

namespace Korva
{
class Component;
class GameObject;
} // namespace Korva

// The native halves of the scripts' game-object creation; the script calls
// bind the results to their managed objects.

// A new game object named name ("New Game Object" for null) with a
// Transform.
Korva::GameObject* CreateGameObjectForScript(const char* name);

// Adds a component by engine class name (an engine-namespace prefix is
// ignored) or script class name; on failure logs the engine's reason with
// the game object as context and returns null.
Korva::Component* AddComponentForScript(Korva::GameObject* gameObject, const char* className);

// Adds a component of a managed type: a script class (derived from the
// script-behaviour base) adds a script component with the script asset
// registered for the class, made at run time when there is none or when
// createScript asks for a new one; any other type adds the engine class it
// maps to. Failures are logged as by AddComponentForScript (context 0 when
// the game object did not survive the add) and give null.
Korva::Component* AddComponentWithTypeForScript(Korva::GameObject* gameObject, ScriptingClassPtr klass,
                                                bool createScript);
