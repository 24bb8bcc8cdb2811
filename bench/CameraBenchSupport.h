#pragma once

#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"

// The object model with the player's and the camera module's classes
// initialised, once per process: the light and LOD group managers exist.
inline void StartCameraBenchClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterModuleCallbacks(&RegisterCameraClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
}
