#pragma once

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
