#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// The tag number of a tag name from a script. An undefined name (or a null
// string) raises KorvaEngine.KorvaException "Tag: %s is not defined!", so it
// may only be reached from an internal call registered through the
// raising-safe entry.
int TagNameToNumber(ScriptingStringPtr name);

// Registers the script forms of the tag queries of game objects
// ("KorvaEngine.GameObject::CompareTag", "::FindGameObjectWithTag").
void RegisterScriptGameObjectQueryInternalCalls();
