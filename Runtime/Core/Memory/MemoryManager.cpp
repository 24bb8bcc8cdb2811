#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

// Plain system-heap routing; the labelled allocators replace this.

static size_t RoundAlignment(size_t alignment)
{
    return ((alignment - 1) | 15) + 1;
}

void* AllocateMemory(size_t size, size_t alignment, MemLabel, int, const char*, int)
{
    void* p = nullptr;
    if (posix_memalign(&p, RoundAlignment(alignment ? alignment : 16), size ? size : 1) != 0)
        return nullptr;
    return p;
}

void* AllocateObjectMemory(size_t size, MemLabel label, int, size_t alignment, const char* file, int line)
{
    return AllocateMemory(size, alignment, label, 0, file, line);
}

void* ReallocateMemory(void* block, size_t size, size_t alignment, MemLabel label, int options, const char* file, int line)
{
    if (!block)
        return AllocateMemory(size, alignment, label, options, file, line);
    void* fresh = AllocateMemory(size, alignment, label, options, file, line);
    if (!fresh)
        return nullptr;
    size_t old = malloc_usable_size(block);
    std::memcpy(fresh, block, old < size ? old : size);
    std::free(block);
    return fresh;
}

void FreeMemory(void* block, MemLabel)
{
    std::free(block);
}

void AttachMainThreadMemory() {}
void DetachMainThreadMemory() {}
void AttachThreadMemory(size_t) {}
void DetachThreadMemory() {}
