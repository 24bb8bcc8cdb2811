/*
 * Puts a 16-byte header in front of blocks from the system heap and maps aligned page ranges with
 * mmap. Malloc, Calloc and Realloc end in WriteHeader, which turns the system pointer into the
 * caller's; Realloc and Free step back by the same 16 bytes. Page ranges carry no header, so the
 * caller hands their size back to UnmapPages. Under AddressSanitizer, mapping and unmapping share
 * one lock with the fork calls.
 */
#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#if defined(__SANITIZE_ADDRESS__)
#include <pthread.h>
#include <sanitizer/lsan_interface.h>
#endif

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"

#if defined(__SANITIZE_ADDRESS__)
namespace
{
// The leak checker's root regions change under this lock (see
// LockPagesForFork).
pthread_mutex_t s_RootRegionsLock = PTHREAD_MUTEX_INITIALIZER;

void ChangeRootRegion(void* pages, size_t bytes, bool add)
{
    pthread_mutex_lock(&s_RootRegionsLock);
    if (add)
        __lsan_register_root_region(pages, bytes);
    else
        __lsan_unregister_root_region(pages, bytes);
    pthread_mutex_unlock(&s_RootRegionsLock);
}
} // namespace
#endif

void LowLevelAllocator::LockPagesForFork()
{
#if defined(__SANITIZE_ADDRESS__)
    // Until UnlockPagesAfterFork runs, this thread must not map or unmap pages: the mutex is not
    // recursive.
    pthread_mutex_lock(&s_RootRegionsLock);
#endif
}

void LowLevelAllocator::UnlockPagesAfterFork()
{
#if defined(__SANITIZE_ADDRESS__)
    pthread_mutex_unlock(&s_RootRegionsLock);
#endif
}

static void* WriteHeader(void* system, size_t size)
{
    // Null passes through, so callers hand over the system's result unchecked.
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
    // A size near the top of size_t would otherwise wrap to a tiny total.
    if (AddOverflows(size, kHeaderSize, &total))
        return nullptr;
    return WriteHeader(std::malloc(total), size);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    size_t bytes, total;
    // calloc sees one element of the whole total, so the product is checked here. Calloc(3, 40)
    // asks for 136 bytes and records 120.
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
    // The total is at least 16, so a size of 0 still yields a block. On failure the old block
    // stays valid with its header intact.
    void* system = std::realloc(static_cast<char*>(block) - kHeaderSize, total);
    return WriteHeader(system, size);
}

void LowLevelAllocator::Free(void* block)
{
    if (block)
        std::free(static_cast<char*>(block) - kHeaderSize);
}

// Maps `alignment` more than asked and gives back the parts before and after
// the aligned range.
void* LowLevelAllocator::MapPages(size_t bytes, size_t alignment)
{
    size_t span;
    if (AddOverflows(bytes, alignment, &span))
        return nullptr;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = uintptr_t(mapped);
    // The mask needs a power-of-two alignment. With bytes and alignment 0x10000 and start 0x7000,
    // aligned is 0x10000; 0x9000 bytes go back in front and 0x7000 behind.
    const uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (start + span > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), start + span - (aligned + bytes));
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker looks for pointers to the system heap in these pages too.
    ChangeRootRegion(reinterpret_cast<void*>(aligned), bytes, true);
#endif
    return reinterpret_cast<void*>(aligned);
}

void LowLevelAllocator::UnmapPages(void* pages, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    // Must come before munmap: afterwards another thread could map and register the same range,
    // and this call could remove its entry.
    ChangeRootRegion(pages, bytes, false);
#endif
    // The next mapping at these addresses starts addressable.
    SanitizerPoisoning::Unpoison(pages, bytes);
    munmap(pages, bytes);
}
