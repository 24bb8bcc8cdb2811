#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// Shader property ids of managed strings. The property-name registry belongs
// to the shader module, above the scripting bridge; the player wires its
// name-to-id function in at start-up.
typedef int (*PropertyNameToIDFunction)(const char* name);
void SetPropertyNameToIDFunction(PropertyNameToIDFunction function);

// The shader property id of a managed string; -1 for a null string (and,
// with an error logged, when no shader module is wired in). Short ASCII
// strings are converted on the stack, anything else through the runtime's
// UTF-8 conversion.
int ScriptingStringToPropertyID(ScriptingStringPtr string);
