#pragma once

// Enters the geometry area's classes into the engine's class list (once);
// called by the shell before the engine records its classes.
void RegisterGeometryClassModule();
// The module callback itself, for hosts that list their modules directly
// (the data builder).
void RecordGeometryClasses();
