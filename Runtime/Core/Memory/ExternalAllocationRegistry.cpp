/*
 * Keeps a process-wide map from the address of an externally made allocation to its size, owner
 * and source position. Registering creates the map on first use, while removal and lookup treat a
 * missing map as an empty one. All three run under one mutex, so they may be called from any
 * thread.
 */
#include "Runtime/Core/Memory/ExternalAllocationRegistry.h"

#include <cstdio>
#include <functional>
#include <map>
#include <new>

#include "Runtime/Core/Containers/LabelAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
typedef std::pair<const uintptr_t, ExternalAllocationRecord> Entry;
typedef std::map<uintptr_t, ExternalAllocationRecord, std::less<uintptr_t>, LabelAllocator<Entry, kMemMemoryProfiler>>
    ExternalAllocationMap;

// Null until the first registration succeeds in allocating it, and guarded by RegistryMutex.
ExternalAllocationMap* s_Map = nullptr;

// The lock is built in static storage on first use and never destroyed, so
// registrations from other static constructors and destructors are safe.
Mutex& RegistryMutex()
{
    alignas(Mutex) static char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}
} // namespace

void RegisterExternalAllocation(const void* address, size_t size, const void* owner, const char* file, int line)
{
    Mutex::AutoLock lock(RegistryMutex());
    if (!s_Map)
    {
        // If this fails, s_Map stays null and the next registration tries again.
        void* memory = AllocateMemory(sizeof(ExternalAllocationMap), 16, kMemNewDelete, 0, "Overloaded New", 0);
        if (!memory)
            return;
        s_Map = new (memory) ExternalAllocationMap();
    }
    const uintptr_t key = uintptr_t(address);
    auto found = s_Map->find(key);
    // The first registration wins: a second one for the same address is logged with both source
    // positions and dropped, until the address is unregistered.
    if (found != s_Map->end())
    {
        const ExternalAllocationRecord& old = found->second;
        char message[1024];
        std::snprintf(message, sizeof(message),
                      "allocation 0x%p already registered @ %s:l%d size %zu; now calling from %s:l%d size %zu?",
                      address, old.file ? old.file : "", old.line, old.size, file ? file : "", line, size);
        EmitLogMessage(message, 0, "", 1018, kLogModeError, 0, 0);
        return;
    }
    try
    {
        // Without an owner the allocation counts as its own owner. The file name is kept as a
        // pointer, so the string must outlive the entry.
        s_Map->emplace(key, ExternalAllocationRecord{size, owner ? owner : address, file, line});
    }
    catch (const std::bad_alloc&)
    {
        // The failure was already reported by the allocator; the address
        // simply stays unregistered.
    }
}

void UnregisterExternalAllocation(const void* address)
{
    if (!address)
        return;
    Mutex::AutoLock lock(RegistryMutex());
    // Erasing by key does nothing for an address that was never registered.
    if (s_Map)
        s_Map->erase(uintptr_t(address));
}

bool FindExternalAllocation(const void* address, ExternalAllocationRecord* record)
{
    Mutex::AutoLock lock(RegistryMutex());
    if (!s_Map)
        return false;
    auto found = s_Map->find(uintptr_t(address));
    if (found == s_Map->end())
        return false;
    if (record)
        *record = found->second;
    return true;
}
