#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Object;

// What the object model needs of the persistent manager (the owner of
// objects that come from serialised files). The player runtime installs its
// manager with SetPersistentManager; until then no object is persistent,
// nothing is loaded from files and references are not file-local.
class PersistentManagerServices
{
public:
    virtual ~PersistentManagerServices() {}

    // Drops the id's file mapping; mode 1 also marks the object destroyed in
    // its file.
    virtual void ForgetObject(int32_t instanceID, int mode) = 0;
    virtual Object* LoadObject(int32_t instanceID) = 0;
    virtual Object* ReadObjectOnLoadingThread(int32_t instanceID) = 0;
    virtual bool IsInstanceIDResolvable(int32_t instanceID) = 0;
    virtual LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int32_t instanceID) = 0;
    virtual int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID) = 0;
    // Called once when the global managers are loaded: moves the positive
    // counter to at least 10000 and lowers the runtime counter.
    virtual void ReserveLowInstanceIDs() = 0;
};

PersistentManagerServices* GetPersistentManager();
void SetPersistentManager(PersistentManagerServices* manager);
