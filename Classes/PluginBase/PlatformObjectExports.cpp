#include <cstdio>

#include "Classes/PluginEntryPoints.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PlatformObject.h"
#include "Runtime/Core/Logging/LogAssert.h"

// Handles come from scripts: each is looked up among the live platform
// objects of the expected kind before it is used, and a stale or foreign
// handle is reported instead of being dereferenced.

namespace
{
PlatformObject* Checked(intptr_t handle, PlatformObject::Kind kind, const char* entryPoint)
{
    PlatformObject* object = PlatformObject::FromHandle(handle, kind);
    if (!object && handle != 0)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "%s: 0x%llx is not a live platform object of the expected kind",
                      entryPoint, (unsigned long long)handle);
        ErrorString(message);
    }
    return object;
}
} // namespace

extern "C"
{
    intptr_t KorvaNSObject_RetainObject(intptr_t handle)
    {
        PlatformObject* object = Checked(handle, PlatformObject::kKindObject, "KorvaNSObject_RetainObject");
        if (!object)
            return 0;
        object->Retain();
        return handle;
    }

    void KorvaNSObject_ReleaseObject(intptr_t handle)
    {
        if (PlatformObject* object = Checked(handle, PlatformObject::kKindObject, "KorvaNSObject_ReleaseObject"))
            object->Release();
    }

    int KorvaNSError_Code(intptr_t handle)
    {
        PlatformError* error =
            static_cast<PlatformError*>(Checked(handle, PlatformObject::kKindError, "KorvaNSError_Code"));
        return error ? int(error->Code()) : 0;
    }

    const char* KorvaNSError_Description(intptr_t handle)
    {
        PlatformError* error =
            static_cast<PlatformError*>(Checked(handle, PlatformObject::kKindError, "KorvaNSError_Description"));
        return error ? error->Description().c_str() : nullptr;
    }

    const char* KorvaNSError_Reason(intptr_t handle)
    {
        PlatformError* error =
            static_cast<PlatformError*>(Checked(handle, PlatformObject::kKindError, "KorvaNSError_Reason"));
        return error ? error->Reason() : nullptr;
    }

    const char* KorvaNSNotification_Name(intptr_t handle)
    {
        PlatformNotification* n = static_cast<PlatformNotification*>(
            Checked(handle, PlatformObject::kKindNotification, "KorvaNSNotification_Name"));
        return n ? n->Name().c_str() : nullptr;
    }
}
