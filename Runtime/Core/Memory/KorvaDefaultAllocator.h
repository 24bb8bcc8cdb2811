#pragma once

#include <cstring>
#include <type_traits>

#include "Runtime/Core/Memory/AllocationStatistics.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/HeapBlockHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/PointerBitmap.h"
#include "Runtime/Core/Memory/ThreadBlockCache.h"

// The general heap allocator: every block is its own system-heap block with
// a heap block header in front, and a pointer bitmap answers which blocks
// are this allocator's. Any thread may call it at any time and no call takes
// a lock: the bitmap changes by atomic bit operations, and the statistics
// are kept per thread and summed when read (AllocationStatistics.h), so
// threads allocating at once neither wait for each other nor share a cache
// line. The totals are exact whenever no call is in flight. Over the
// system heap itself, freed small blocks are kept per thread for reuse
// (ThreadBlockCache.h).
template <class LowLevel = LowLevelAllocator> class KorvaDefaultAllocator : public BaseAllocator
{
public:
    // Bookkeeping counted for every live block besides the bitmap nodes.
    static constexpr size_t kBlockBookKeeping = 19;

    explicit KorvaDefaultAllocator(const char* name) : BaseAllocator(name), m_Cache(kCaching) {}
    ~KorvaDefaultAllocator() override {}

    void* Allocate(size_t size, size_t alignment) override
    {
        size_t real;
        if (!HeapBlockHeader::RealSize(size, alignment, &real) || (size >> (sizeof(size_t) * 8 - 1)))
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
        void* block = HeapBlockHeader::Place(memory, HeapBlockHeader::GapFor(memory, alignment), size);
        if (!RegisterAllocation(block))
        {
            Release(memory);
            return nullptr;
        }
        return block;
    }

    // Moves the block into a fresh system block. The new block is tracked
    // before the old one is let go, so a failure at any step (system heap or
    // bitmap node) leaves the old block valid and tracked.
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
        UnregisterAllocation(block);
        Release(HeapBlockHeader::UnderlyingMemory(block));
    }

    // The bit is tested and cleared in one atomic step.
    bool DeallocateIfOwned(void* block) override
    {
        const long freed = m_Bitmap.Clear(block);
        if (freed < 0)
            return false;
        if (freed)
            m_BitmapNodeBytes.fetch_sub(freed, std::memory_order_relaxed);
        m_Statistics.Remove(HeapBlockHeader::RequestedSize(block));
        Release(HeapBlockHeader::UnderlyingMemory(block));
        return true;
    }

    bool Contains(const void* block) const override { return m_Bitmap.Test(block); }

    size_t BlockRequestedSize(const void* block) const override { return HeapBlockHeader::RequestedSize(block); }
    void* GetBlockStart(void* block) const override { return block; }

    size_t AllocatedBytes() const override { return m_Statistics.AllocatedBytes(); }
    size_t UsedBytesWithOverhead() const override { return AllocatedBytes() + BookKeepingBytes(); }
    size_t ReservedBytes() const override
    {
        return m_Statistics.AllocatedBytes() + kBlockBookKeeping * m_Statistics.AllocationCount();
    }
    size_t PeakAllocatedBytes() const override { return m_Statistics.PeakAllocatedBytes(); }
    size_t BookKeepingBytes() const override
    {
        return kBlockBookKeeping * m_Statistics.AllocationCount() +
               size_t(m_BitmapNodeBytes.load(std::memory_order_relaxed));
    }
    size_t AllocationCount() const override { return m_Statistics.AllocationCount(); }

private:
    // Blocks are cached over the system heap itself only (the size-class
    // test reads its header).
    static constexpr bool kCaching = std::is_same<LowLevel, LowLevelAllocator>::value;

    void Release(void* memory)
    {
        if (!kCaching || !m_Cache.Keep(memory, LowLevelAllocator::RequestedSize(memory)))
            LowLevel::Free(memory);
    }

    bool RegisterAllocation(const void* block)
    {
        long created = m_Bitmap.Set(block);
        if (created < 0)
            return false;
        if (created)
            m_BitmapNodeBytes.fetch_add(created, std::memory_order_relaxed);
        m_Statistics.Add(HeapBlockHeader::RequestedSize(block));
        return true;
    }

    void UnregisterAllocation(const void* block)
    {
        const long freed = m_Bitmap.Clear(block);
        if (freed > 0)
            m_BitmapNodeBytes.fetch_sub(freed, std::memory_order_relaxed);
        m_Statistics.Remove(HeapBlockHeader::RequestedSize(block));
    }

    PointerBitmap<LowLevel> m_Bitmap;
    AllocationStatistics m_Statistics;
    std::atomic<long> m_BitmapNodeBytes{0};
    ThreadBlockCache m_Cache;
};
