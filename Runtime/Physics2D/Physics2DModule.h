#pragma once

// Records the 2D physics classes' registration callbacks; the module entry
// adds that recorder to the start-up module list once per process.
void RecordPhysics2DClasses();
void RegisterPhysics2DModule();
