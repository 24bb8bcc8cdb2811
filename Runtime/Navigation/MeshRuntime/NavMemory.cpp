/*
 * Sends the navigation hooks to the core memory manager; blocks are freed under the label they
 * were allocated with, so change it everywhere together.
 */
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"

#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

void* NavMemAlloc(size_t size)
{
    return AllocateMemory(size, 16, kMemNavigation, kAllocateOptionNone, "", __LINE__);
}

void* NavMemRealloc(void* block, size_t size)
{
    return ReallocateMemory(block, size, 16, kMemNavigation, kAllocateOptionNone, "", __LINE__);
}

void NavMemFree(void* block)
{
    FreeMemory(block, kMemNavigation);
}
