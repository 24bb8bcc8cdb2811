#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Memory/BaseAllocator.h"

static void* WriteHeader(void* system, size_t size)
{
    if (!system)
        return nullptr;
    size_t* header = static_cast<size_t*>(system);
    header[0] = size;
    header[1] = 0; // kept zero: heap block headers rely on it (see HeapBlockHeader.h)
    return static_cast<char*>(system) + LowLevelAllocator::kHeaderSize;
}

void* LowLevelAllocator::Malloc(size_t size)
{
    size_t total;
    if (AddOverflows(size, kHeaderSize, &total))
        return nullptr;
    return WriteHeader(std::malloc(total), size);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    size_t bytes, total;
    if (__builtin_mul_overflow(count, size, &bytes) || AddOverflows(bytes, kHeaderSize, &total))
        return nullptr;
    return WriteHeader(std::calloc(1, total), bytes);
}

void* LowLevelAllocator::Realloc(void* block, size_t size)
{
    if (!block)
        return Malloc(size);
    size_t total;
    if (AddOverflows(size, kHeaderSize, &total))
        return nullptr;
    void* system = std::realloc(static_cast<char*>(block) - kHeaderSize, total);
    return WriteHeader(system, size);
}

void LowLevelAllocator::Free(void* block)
{
    if (block)
        std::free(static_cast<char*>(block) - kHeaderSize);
}
