#pragma once

// Records the registration callbacks of every engine class of the build
// under its class id, then lets the feature modules record theirs. Nothing
// is registered until InitializeClassRegistry runs the callbacks.
void RecordAllClassEntries();

// Brings up every recorded class: the class registry, the engine-message
// table, the game managers' class ids, each class's initialisation and
// post-initialisation, and the per-class message handler table. Callers
// record the engine's classes (and any of their own) first.
void InitializeRecordedClasses();

// A feature module takes part with two functions: the first records its
// class entries, the second runs when the script layer starts (right after
// the internal calls are registered).
typedef void (*ModuleCallback)();
void RegisterModuleCallbacks(ModuleCallback recordClasses, ModuleCallback scriptingStarted);
void RegisterModuleClasses();
void NotifyModulesScriptingStarted();
void ClearModuleCallbacks();

// The process-wide object-model state made at engine start (class registry
// containers, object table, event pool, tag and layer registries) and freed
// in reverse at shutdown: the start-up and shutdown pair of the object model.
void ObjectModelStaticInitialize();
void ObjectModelStaticCleanup();
