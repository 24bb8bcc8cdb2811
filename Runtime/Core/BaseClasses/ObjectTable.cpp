// The object table: instance id -> object, one recursive lock, the runtime
// id counter, creation by class id and destruction.

#include <algorithm>
#include <atomic>
#include <limits>
#include <sched.h>
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

namespace
{
const size_t kObjectTableExpectedSize = 0x20000;
const int32_t kEmptyInstanceID = -1;
const int32_t kDeletedInstanceID = -2;

InstanceIDMap* g_IDToObject = nullptr;
int32_t g_LowestInstanceID = -10;
bool g_ImmediateDestroyForbidden = false;
PersistentManagerServices* g_PersistentManager = nullptr;

Mutex& ObjectTableMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

// The main thread reads the table without the lock, while a loading thread
// may insert (and grow the table) under it. A change made off the main
// thread therefore first announces itself and waits until no unlocked
// main-thread lookup is in flight; a lookup that sees a change announced
// takes the lock instead. Both sides use sequentially consistent atomics,
// so at least one of them always sees the other.
std::atomic<int> g_OffMainThreadWriters{0};
std::atomic<int> g_MainThreadReading{0};

class TableWriteScope
{
public:
    TableWriteScope() : m_OffMain(!CurrentThreadIsMainThread())
    {
        if (!m_OffMain)
            return;
        g_OffMainThreadWriters.fetch_add(1);
        while (g_MainThreadReading.load() != 0)
            sched_yield();
    }
    ~TableWriteScope()
    {
        if (m_OffMain)
            g_OffMainThreadWriters.fetch_sub(1);
    }

private:
    bool m_OffMain;
};

void InsertIntoTable(Object* object)
{
    if (!g_IDToObject)
    {
        ErrorString("The object table does not exist: the object is not registered");
        return;
    }
    int32_t id = object->GetInstanceID();
    // The table's two reserved keys (and 0, "no object") cannot name an
    // object; inserting a reserved key would corrupt the table.
    if (id == kEmptyInstanceID || id == kDeletedInstanceID || id == 0)
    {
        ErrorString("Instance id " + std::to_string(id) + " is reserved and cannot be registered");
        return;
    }
    TableWriteScope scope;
    g_IDToObject->insert(std::make_pair(id, object));
}

void EraseFromTable(int32_t instanceID)
{
    if (!g_IDToObject)
        return;
    TableWriteScope scope;
    g_IDToObject->erase(instanceID);
}

Object* FindInTable(int32_t instanceID)
{
    if (!g_IDToObject || instanceID == kEmptyInstanceID || instanceID == kDeletedInstanceID)
        return nullptr;
    InstanceIDMap::const_iterator it = g_IDToObject->find(instanceID);
    return it == g_IDToObject->end() ? nullptr : it->second;
}

int32_t NextRuntimeInstanceID()
{
    g_LowestInstanceID -= 2;
    return g_LowestInstanceID;
}
} // namespace

PersistentManagerServices* GetPersistentManager()
{
    return g_PersistentManager;
}
void SetPersistentManager(PersistentManagerServices* manager)
{
    g_PersistentManager = manager;
}

void InitializeBaseObjectRegistry()
{
    CreateClassRegistryContainers();
    if (!g_IDToObject)
    {
        // A new table starts a new run of runtime ids.
        g_LowestInstanceID = -10;
        void* memory = AllocateMemory(sizeof(InstanceIDMap), 16, kMemBaseObject, 0, "", __LINE__);
        g_IDToObject = new (memory) InstanceIDMap(kObjectTableExpectedSize);
        g_IDToObject->set_empty_key(kEmptyInstanceID);
        g_IDToObject->set_deleted_key(kDeletedInstanceID);
    }
}

void CleanupBaseObjectRegistry()
{
    if (g_IDToObject)
    {
        g_IDToObject->~InstanceIDMap();
        FreeMemory(g_IDToObject, kMemBaseObject);
        g_IDToObject = nullptr;
    }
    DestroyClassRegistryContainers();
}

void LockObjectTable()
{
    ObjectTableMutex().Lock();
}
void UnlockObjectTable()
{
    ObjectTableMutex().Unlock();
}

void LowerRuntimeInstanceIDCounter()
{
    if (g_LowestInstanceID > -10000)
        g_LowestInstanceID = -10000;
}

void Object::AssignNewInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectTableMutex());
    AssignNewInstanceIDUnlocked(object);
}

void Object::AssignNewInstanceIDUnlocked(Object* object)
{
    object->SetInstanceID(NextRuntimeInstanceID());
    object->SetCachedClassID(object->GetClassID());
    InsertIntoTable(object);
}

void Object::RegisterInstanceIDUnlocked(Object* object)
{
    InsertIntoTable(object);
}

void UnregisterInstanceIDUnlocked(int32_t instanceID)
{
    EraseFromTable(instanceID);
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectTableMutex());
    InsertIntoTable(object);
}

void Object::RegisterLoadedObject(Object* object)
{
    object->SetCachedClassID(object->GetClassID());
    InsertIntoTable(object);
}

void Object::DestroyAndFree(Object* object)
{
    if (!object)
        return;
    MemLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeMemory(object, label);
}

Object* CreateObjectFromClassID(int classID, int32_t instanceID, MemLabel label, ObjectCreationMode mode)
{
    const ClassRecord* record = FindClassRecord(classID);
    if (!record || !record->factory)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (!object)
        return nullptr;
    if (instanceID != 0)
    {
        object->SetInstanceID(instanceID);
        object->SetCachedClassID(object->GetClassID());
        if (mode == kCreateObjectLockHeld)
            Object::RegisterInstanceIDUnlocked(object);
        else if (mode == kCreateObjectDefault)
            Object::RegisterInstanceID(object);
    }
    else if (mode == kCreateObjectLockHeld)
        Object::AssignNewInstanceIDUnlocked(object);
    else
        Object::AssignNewInstanceID(object);
    return object;
}

static void Unregister(Object* object)
{
    EventListNode*& head = object->GetEventListHead();
    if (head)
    {
        InvokeObjectEventCallbacks(object, kDidDeleteMainObject);
        FreeObjectEventList(head);
        head = nullptr;
    }
    EraseFromTable(object->GetInstanceID());
    object->SetInstanceID(0);
}

void DeleteObjectUnlocked(Object* object)
{
    if (!object)
        return;
    Unregister(object);
    Object::DestroyAndFree(object);
}

void DeleteObjectLocked(Object* object)
{
    if (!object)
        return;
    Mutex::AutoLock lock(ObjectTableMutex());
    DeleteObjectUnlocked(object);
}

void DeleteObject(Object* object)
{
    if (!object)
        return;
    if (object->IsPersistent() && g_PersistentManager)
        g_PersistentManager->ForgetObject(object->GetInstanceID(), 1);
    DeleteObjectLocked(object);
}

void DeleteObjectByInstanceID(int32_t instanceID)
{
    if (g_PersistentManager)
        g_PersistentManager->ForgetObject(instanceID, 0);
    Object* object = FindObjectLocked(instanceID);
    if (object)
        DeleteObjectLocked(object);
}

void SetImmediateDestroyForbidden(bool forbidden)
{
    g_ImmediateDestroyForbidden = forbidden;
}
bool IsImmediateDestroyForbidden()
{
    return g_ImmediateDestroyForbidden;
}

Object* FindObjectUnlocked(int32_t instanceID)
{
    if (!CurrentThreadIsMainThread())
        return FindInTable(instanceID);
    // Unlocked fast path of the main thread; falls back to the lock while a
    // loading thread changes the table.
    // The announcement needs store-load ordering against the writer's count;
    // the end of the read only has to publish that the read is over.
    g_MainThreadReading.store(1, std::memory_order_seq_cst);
    if (g_OffMainThreadWriters.load(std::memory_order_seq_cst) == 0)
    {
        Object* found = FindInTable(instanceID);
        g_MainThreadReading.store(0, std::memory_order_release);
        return found;
    }
    g_MainThreadReading.store(0, std::memory_order_release);
    return FindObjectLocked(instanceID);
}

Object* FindObjectLocked(int32_t instanceID)
{
    Mutex::AutoLock lock(ObjectTableMutex());
    return FindInTable(instanceID);
}

Object* LoadPersistentObject(int32_t instanceID)
{
    if (instanceID <= 0 || !g_PersistentManager)
        return nullptr;
    return g_PersistentManager->LoadObject(instanceID);
}

Object* ObjectFromInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = FindObjectUnlocked(instanceID);
    if (!object && instanceID > 0)
        object = LoadPersistentObject(instanceID);
    return object;
}

Object* ObjectFromInstanceIDAnyThread(int32_t instanceID)
{
    if (CurrentThreadIsMainThread())
        return ObjectFromInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = FindObjectLocked(instanceID);
    if (!object && instanceID > 0 && g_PersistentManager)
        object = g_PersistentManager->ReadObjectOnLoadingThread(instanceID);
    return object;
}

bool IsInstanceIDResolvable(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    if (FindObjectUnlocked(instanceID))
        return true;
    return g_PersistentManager && g_PersistentManager->IsInstanceIDResolvable(instanceID);
}

LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int32_t instanceID)
{
    if (instanceID == 0 || !g_PersistentManager)
        return LocalSerializedObjectIdentifier();
    return g_PersistentManager->InstanceIDToFileAndPathID(instanceID);
}

int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
{
    if (!g_PersistentManager)
        return 0;
    return g_PersistentManager->FileAndPathIDToInstanceID(fileID, pathID);
}

void ClearKnownInstanceIDs(int32_t* ids, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (FindInTable(ids[i]))
            ids[i] = 0;
}

template <class Out> static size_t CollectObjectsOfClass(int classID, Out* out, bool sort)
{
    if (!g_IDToObject)
        return 0;
    size_t count = 0;
    for (InstanceIDMap::const_iterator it = g_IDToObject->begin(); it != g_IDToObject->end(); ++it)
    {
        Object* object = it->second;
        if (!object || !object->IsDerivedFrom(classID))
            continue;
        ++count;
        if (out)
            out->push_back(it->first, object);
    }
    if (out && sort)
        out->Sort();
    return count;
}

namespace
{
struct IDCollector
{
    dynamic_array<int32_t>* list;
    void push_back(int32_t id, Object*) { list->push_back(id); }
    void Sort() { std::sort(list->begin(), list->end()); }
};
struct ObjectCollector
{
    dynamic_array<Object*>* list;
    void push_back(int32_t, Object* object) { list->push_back(object); }
    void Sort()
    {
        std::sort(list->begin(), list->end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
};
} // namespace

size_t FindObjectIDsOfClass(int classID, dynamic_array<int32_t>* out, bool sort)
{
    IDCollector collector{out};
    return CollectObjectsOfClass(classID, out ? &collector : nullptr, sort);
}

size_t FindObjectsOfClass(int classID, dynamic_array<Object*>* out, bool sort)
{
    ObjectCollector collector{out};
    return CollectObjectsOfClass(classID, out ? &collector : nullptr, sort);
}

size_t GetObjectTableSize()
{
    return g_IDToObject ? g_IDToObject->size() : 0;
}
