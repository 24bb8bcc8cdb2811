#pragma once

#include <cstddef>
#include <cstdint>

// Accounts memory the engine did not allocate through its own allocators
// (graphics buffers and textures held by the driver) by address or handle,
// and catches double registrations.
struct ExternalAllocationRecord
{
    size_t size;
    const void* owner;
    const char* file;
    int line;
};

void RegisterExternalAllocation(const void* address, size_t size, const void* owner, const char* file, int line);
void UnregisterExternalAllocation(const void* address);

// The record of an address; false when it is not registered.
bool FindExternalAllocation(const void* address, ExternalAllocationRecord* record);
