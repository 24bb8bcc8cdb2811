#pragma once

#include "Runtime/Core/Containers/EngineString.h"

// The console log file; there is none on this platform, so the path is empty.
// Kept apart from LogAssert.h so that the memory layer can log without
// depending on the engine string types.
StaticString GetConsoleLogPath();
