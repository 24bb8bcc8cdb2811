#pragma once

#include "Classes/MotionSensors.h"
#include "Classes/TouchInput.h"
#include "Runtime/Mono/ScriptingObjectModel.h"

// What the current input calls and the legacy device-input calls share: the
// same shell data, the same checks and the same exception texts. The raising
// helpers may only run inside a registered internal call.

// The live engine object at an address a script passed, or null. The address
// is compared with the object table's entries and never dereferenced.
NativeObject* FindLiveObject(const void* pointer);
// The index-th touch current in this frame; an index outside the count raises
// "Index out of bounds.", a touch the shell no longer finds "Internal error.".
void ReadCurrentTouch(int index, TouchRecord* out);
// The index-th acceleration sample of this frame; outside the count raises
// "Index out of bounds.".
void ReadAccelerationEvent(int index, AccelerationEvent* out);
// The last location; prints the not-running warning first unless location
// updates are running.
LocationInfo ReadLastLocationWithWarning();
void StartLocationUpdates(float desiredAccuracy, float updateDistance);
