#pragma once

// Records the player runtime's engine classes (behaviours and the global
// managers it owns) with the class registry. Added once to the module list,
// before the engine registers its classes.
void RecordPlayerClassEntries();
void RegisterPlayerClassModule();
