#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// The script half of the component rules: which components a script class
// requires, and the script services the player's rules call.

// The managed array of component types (System.Type, entries may be null)
// that the class's attributes require, from
// KorvaEngine.AttributeHelperEngine.GetRequiredComponents; null when the
// class requires nothing, when the method is missing, or when it threw (the
// exception is logged).
ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass);

// Installs (and removes) the scripting bridge's answers to the component
// rules' script questions and the game-object creation's add of a script
// component by class name; run at the script component class's start-up
// and clean-up.
void InstallComponentScriptServices();
void RemoveComponentScriptServices();
