#pragma once

// Records the player runtime's engine classes (behaviours, the global
// managers it owns, and the input manager and graphics settings it loads
// with them) with the class registry. Added once to the module list,
// before the engine registers its classes.
void RecordPlayerClassEntries();
void RegisterPlayerClassModule();
