#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/AllocationStatistics.h"

// Freed small system-heap blocks of one allocator, kept per thread for the
// thread's next requests of the same size class, so that the common
// allocate-and-free pairs of a thread neither call the system heap nor touch
// memory that other threads use. Small requests take their system blocks in
// whole size classes (32-byte steps up to 1 KB, 256-byte steps up to 8 KB,
// 8 KB steps up to 128 KB), so any block of a class serves any request of
// it. A thread keeps about 8 KB of a class (4 to 64 blocks) and 512 KB in
// all; its blocks go back to the system
// heap when the thread ends, the rest when the cache is destroyed.
//
// A cached block is free as far as its allocator is concerned: it counts in
// no statistics and the allocator's ownership test denies it.
class ThreadBlockCache
{
public:
    static constexpr size_t kLargestCachedSize = 128 * 1024;

    // A disabled cache keeps nothing: Take gives null and Keep declines.
    explicit ThreadBlockCache(bool enabled);
    ~ThreadBlockCache();
    ThreadBlockCache(const ThreadBlockCache&) = delete;
    ThreadBlockCache& operator=(const ThreadBlockCache&) = delete;

    // The system-block size to ask for when `size` bytes are needed.
    static size_t BlockSizeFor(size_t size)
    {
        if (size <= 1024)
            return (size + 31) & ~size_t(31);
        if (size <= 8192)
            return 1024 + ((size - 1024 + 255) & ~size_t(255));
        if (size <= kLargestCachedSize)
            return (size + 8191) & ~size_t(8191);
        return size;
    }

    // A cached low-level block of exactly `blockSize` bytes, or null.
    void* Take(size_t blockSize)
    {
        if (!m_Enabled || blockSize > kLargestCachedSize)
            return nullptr;
        const int slot = AllocatorThreadSlot::CurrentSlot();
        if (slot == AllocatorThreadSlot::kSharedSlot)
            return nullptr;
        Slot& cache = m_Slots[slot];
        const int sizeClass = ClassOf(blockSize);
        void* block = cache.heads[sizeClass];
        if (!block)
            return nullptr;
        cache.heads[sizeClass] = *static_cast<void**>(block);
        --cache.counts[sizeClass];
        cache.bytes -= blockSize;
        return block;
    }

    // Keeps a freed low-level block of `blockSize` bytes; false when the
    // caller is to free it.
    bool Keep(void* block, size_t blockSize)
    {
        if (!m_Enabled || blockSize > kLargestCachedSize || BlockSizeFor(blockSize) != blockSize)
            return false;
        const int slot = AllocatorThreadSlot::CurrentSlot();
        if (slot == AllocatorThreadSlot::kSharedSlot)
            return false;
        Slot& cache = m_Slots[slot];
        const int sizeClass = ClassOf(blockSize);
        if (cache.counts[sizeClass] >= MaxBlocksOf(blockSize) || cache.bytes + blockSize > kMaxBytesPerThread)
            return false;
        *static_cast<void**>(block) = cache.heads[sizeClass];
        cache.heads[sizeClass] = block;
        ++cache.counts[sizeClass];
        cache.bytes += blockSize;
        return true;
    }

private:
    static constexpr int kClassCount = 1024 / 32 + (8192 - 1024) / 256 + (kLargestCachedSize - 8192) / 8192 + 1;
    static constexpr size_t kMaxBytesPerThread = 512 * 1024;

    // About 8 KB of each class (4 to 64 blocks), so that the large classes
    // cannot crowd the small ones out of the thread's share.
    static uint16_t MaxBlocksOf(size_t blockSize)
    {
        const size_t count = 8192 / blockSize;
        return uint16_t(count < 4 ? 4 : count > 64 ? 64 : count);
    }

    // For class sizes only.
    static int ClassOf(size_t blockSize)
    {
        if (blockSize <= 1024)
            return int(blockSize >> 5);
        if (blockSize <= 8192)
            return int(32 + ((blockSize - 1024) >> 8));
        return int(32 + 28 + ((blockSize - 8192) >> 13));
    }

    struct Slot
    {
        void* heads[kClassCount];
        uint16_t counts[kClassCount];
        size_t bytes;
    };

    static void ReleaseSlot(void* owner, int slot);
    void Empty(Slot& cache);

    Slot m_Slots[AllocatorThreadSlot::kSlotCount] = {};
    bool m_Enabled;
};
