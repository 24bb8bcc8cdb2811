#pragma once

#include <cstddef>

// The system heap with a 16-byte header in front of every block; the first
// header word holds the requested size. The returned address is 16 bytes
// past the system block, so it keeps the system heap's 16-byte alignment.
struct LowLevelAllocator
{
    static constexpr size_t kHeaderSize = 16;

    static void* Malloc(size_t size);
    static void* Calloc(size_t count, size_t size);
    static void* Realloc(void* block, size_t size);
    static void Free(void* block);

    // Zero-filled pages straight from the system, `alignment` (a multiple
    // of the page size) aligned; null on failure. `bytes` is a multiple of
    // the page size.
    static void* MapPages(size_t bytes, size_t alignment);
    static void UnmapPages(void* pages, size_t bytes);

    // Held across a fork by the heaps' fork handlers, after their own
    // locks: under AddressSanitizer, mapping and unmapping pages registers
    // them with the leak checker under a lock of its own, which a child
    // forked in the middle of a registration would inherit held (its first
    // mapping would then wait for ever). Nothing in other builds.
    static void LockPagesForFork();
    static void UnlockPagesAfterFork();

    // The size a block was asked for, from its header.
    static size_t RequestedSize(const void* block) { return static_cast<const size_t*>(block)[-2]; }
};
