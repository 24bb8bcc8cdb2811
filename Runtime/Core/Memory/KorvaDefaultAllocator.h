#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Memory/AllocationStatistics.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/HeapBlockHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/ThreadBlockCache.h"

// The general heap allocator: every block is its own system-heap block with
// a header in front. The header is two words, the owner tag and then the
// heap block header word (requested size << 1 | gap flag; with the flag
// set, the word before the tag holds the gap). The owner tag answers which
// blocks are this allocator's: it is a value no other allocator writes for
// the same address (bits 48-63 carry this allocator kind's mark, the rest
// the block address mixed with a key of this instance), written when the
// block is handed out and cleared when it is freed, so the ownership test
// is one read beside the block instead of a walk of a table. Any thread may
// call it at any time and no call takes a lock: the statistics are kept per
// thread and summed when read (AllocationStatistics.h), so threads
// allocating at once neither wait for each other nor share a cache line.
// The totals are exact whenever no call is in flight. Over the system heap
// itself, freed small blocks are kept per thread for reuse
// (ThreadBlockCache.h).
template <class LowLevel = LowLevelAllocator> class KorvaDefaultAllocator : public BaseAllocator
{
public:
    // Bookkeeping counted for every live block.
    static constexpr size_t kBlockBookKeeping = 19;
    // The owner tag and the heap block header word.
    static constexpr size_t kHeaderBytes = 2 * sizeof(size_t);

    explicit KorvaDefaultAllocator(const char* name) : BaseAllocator(name), m_TagKey(NextTagKey()), m_Cache(kCaching) {}
    ~KorvaDefaultAllocator() override {}

    void* Allocate(size_t size, size_t alignment) override
    {
        size_t real;
        if (__builtin_add_overflow(size, alignment + kHeaderBytes - 1, &real) || (size >> (sizeof(size_t) * 8 - 1)))
            return nullptr;
        void* memory;
        if (kCaching)
        {
            real = ThreadBlockCache::BlockSizeFor(real);
            memory = m_Cache.Take(real);
            if (!memory)
                memory = LowLevel::Malloc(real);
        }
        else
            memory = LowLevel::Malloc(real);
        if (!memory)
            return nullptr;
        // The memory is 16-aligned, so a non-zero gap is at least 16 bytes
        // and leaves room for the gap word.
        const size_t gap = size_t(-(intptr_t(memory) + intptr_t(kHeaderBytes))) & (alignment - 1);
        size_t* header = reinterpret_cast<size_t*>(static_cast<char*>(memory) + gap);
        if (gap)
            header[-1] = gap;
        char* block = reinterpret_cast<char*>(header + 2);
        header[1] = (size << 1) | (gap ? 1 : 0);
        header[0] = TagFor(block);
        m_Statistics.Add(size);
        return block;
    }

    // Moves the block into a fresh system block, so a failure leaves the old
    // block valid and owned.
    void* Reallocate(void* block, size_t size, size_t alignment) override
    {
        if (!block)
            return Allocate(size, alignment);
        void* fresh = Allocate(size, alignment);
        if (!fresh)
            return nullptr;
        const size_t oldSize = HeapBlockHeader::RequestedSize(block);
        std::memcpy(fresh, block, oldSize < size ? oldSize : size);
        Deallocate(block);
        return fresh;
    }

    void Deallocate(void* block) override
    {
        if (!block)
            return;
        TagOf(block) = 0; // a stale pointer must not pass the ownership test
        m_Statistics.Remove(HeapBlockHeader::RequestedSize(block));
        Release(UnderlyingMemory(block));
    }

    bool DeallocateIfOwned(void* block) override
    {
        if (!Contains(block))
            return false;
        Deallocate(block);
        return true;
    }

    // An address inside the first 16 bytes of a live block also answers
    // true (the test works on 16-byte granules).
    bool Contains(const void* block) const override
    {
        const uintptr_t granule = uintptr_t(block) & ~uintptr_t(15);
        return granule >= 4096 && TagOf(reinterpret_cast<const void*>(granule)) == TagFor(granule);
    }

    size_t BlockRequestedSize(const void* block) const override { return HeapBlockHeader::RequestedSize(block); }
    void* GetBlockStart(void* block) const override { return block; }

    size_t AllocatedBytes() const override { return m_Statistics.AllocatedBytes(); }
    size_t UsedBytesWithOverhead() const override { return AllocatedBytes() + BookKeepingBytes(); }
    size_t ReservedBytes() const override
    {
        return m_Statistics.AllocatedBytes() + kBlockBookKeeping * m_Statistics.AllocationCount();
    }
    size_t PeakAllocatedBytes() const override { return m_Statistics.PeakAllocatedBytes(); }
    size_t BookKeepingBytes() const override { return kBlockBookKeeping * m_Statistics.AllocationCount(); }
    size_t AllocationCount() const override { return m_Statistics.AllocationCount(); }

private:
    // Blocks are cached over the system heap itself only (the size-class
    // test reads its header).
    static constexpr bool kCaching = std::is_same<LowLevel, LowLevelAllocator>::value;

    // Bits 48-63 of every tag: no user-space address, size or count looks
    // like this, and the new/delete allocator's tags carry other bits there.
    static constexpr uintptr_t kTagMark = uintptr_t(0xDEFA) << 48;
    static constexpr uintptr_t kAddressMask = (uintptr_t(1) << 48) - 1;

    // Distinct for every instance, so one allocator never takes another's
    // block for its own.
    static uintptr_t NextTagKey()
    {
        static std::atomic<uintptr_t> s_Instances{0};
        return ((s_Instances.fetch_add(1, std::memory_order_relaxed) + 1) * uintptr_t(0x9E3779B97F4A7C15)) &
               kAddressMask;
    }

    uintptr_t TagFor(const void* block) const { return TagFor(uintptr_t(block)); }
    uintptr_t TagFor(uintptr_t block) const { return kTagMark | ((block ^ m_TagKey) & kAddressMask); }

    static uintptr_t& TagOf(const void* block)
    {
        return reinterpret_cast<uintptr_t*>(const_cast<char*>(static_cast<const char*>(block)))[-2];
    }

    static void* UnderlyingMemory(void* block)
    {
        const size_t* header = reinterpret_cast<const size_t*>(block) - 2;
        const size_t gap = (header[1] & 1) ? header[-1] : 0;
        return reinterpret_cast<char*>(const_cast<size_t*>(header)) - gap;
    }

    void Release(void* memory)
    {
        if (!kCaching || !m_Cache.Keep(memory, LowLevelAllocator::RequestedSize(memory)))
            LowLevel::Free(memory);
    }

    const uintptr_t m_TagKey;
    AllocationStatistics m_Statistics;
    ThreadBlockCache m_Cache;
};
