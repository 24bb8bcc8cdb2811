#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// The script's Collision2D for a 2D contact record (the argument of the 2D
// collision messages), as the receiving side sees it.
ScriptingObjectPtr CreateScriptingCollision2D(void* nativeRecord);
