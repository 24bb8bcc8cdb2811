#pragma once

// Records the navigation classes' registration callbacks; the module entry
// adds that recorder to the start-up module list once per process.
void RecordNavigationClasses();
void RegisterNavigationModule();
