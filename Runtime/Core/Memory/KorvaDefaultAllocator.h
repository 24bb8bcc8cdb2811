#pragma once

#include <cstring>

#include "Runtime/Core/Memory/AllocationStatistics.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/SegmentHeap.h"

// The general heap allocator. It owns its memory: segments of size-class
// pages mapped through the low-level layer's page calls, per-thread caches
// of freed slots with batched returns, large blocks mapped directly
// (SegmentHeap.h). A process-wide segment map and the slot records answer
// which blocks are this allocator's, and their requested sizes, without
// reading the blocks, so a block already freed may be asked about.
//
// Any thread may call it at any time: the statistics are kept per thread
// and summed when read (AllocationStatistics.h), exact whenever no call is
// in flight; they include the blocks an object arena placed under the
// heap's label. Every live block counts 19 bookkeeping bytes (its share of
// the slot records, page records and segment map); reserved bytes are the
// allocated bytes plus that bookkeeping.
template <class LowLevel = LowLevelAllocator> class KorvaDefaultAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kBlockBookKeeping = 19;

    explicit KorvaDefaultAllocator(const char* name)
        : BaseAllocator(name), m_Heap(&LowLevel::MapPages, &LowLevel::UnmapPages),
          m_Statistics(m_Heap.FirstStatisticsRecord(), SegmentHeap::StatisticsStride())
    {
    }
    ~KorvaDefaultAllocator() override {}

    void* Allocate(size_t size, size_t alignment) override { return AllocateInline(size, alignment); }

    // The same two operations inlined at the call, for the router, which
    // knows the allocators of this type that it created.
    __attribute__((always_inline)) void* AllocateInline(size_t size, size_t alignment)
    {
        const int thread = AllocatorThreadSlot::CurrentSlot();
        void* block = m_Heap.Allocate(size, alignment < 16 ? 16 : alignment, thread);
        if (block)
            m_Statistics.Add(size, thread);
        return block;
    }

    // The router's common cases, inlined into its entry points: a block of
    // the default alignment taken from the calling thread's cache, and a
    // small block given back to it. Null or false, with nothing changed or
    // counted, for every other request, which the two calls above serve.
    __attribute__((always_inline)) void* AllocateCached(size_t size)
    {
        const int thread = AllocatorThreadSlot::t_SlotPlusOne - 1;
        void* block = m_Heap.TakeCached(size, thread);
        if (!block)
            return nullptr;
        return m_Statistics.AddOwnReturning(size, m_Heap.StatisticsOf(thread), block);
    }
    // DeallocateCached is for an allocator whose heap has the segment map.
    bool ServesCachedFrees() const { return m_Heap.HasSegmentMap(); }
    __attribute__((always_inline)) bool DeallocateCached(const void* block)
    {
        const int thread = AllocatorThreadSlot::t_SlotPlusOne - 1;
        size_t size;
        if (!m_Heap.FreeToCache(block, thread, size))
            return false;
        m_Statistics.RemoveOwn(size, m_Heap.StatisticsOf(thread));
        return true;
    }

    // Moves the block into a fresh one. The new block is taken before the
    // old one is let go, so a failure leaves the old block valid and
    // tracked.
    void* Reallocate(void* block, size_t size, size_t alignment) override
    {
        if (!block)
            return Allocate(size, alignment);
        SegmentHeap::Located found;
        if (!m_Heap.Locate(block, found))
            return nullptr;
        void* fresh = Allocate(size, alignment);
        if (!fresh)
            return nullptr;
        std::memcpy(fresh, block, found.size < size ? found.size : size);
        Release(found);
        return fresh;
    }

    void Deallocate(void* block) override { DeallocateIfOwned(block); }

    bool DeallocateIfOwned(void* block) override { return DeallocateIfOwnedInline(block); }

    __attribute__((always_inline)) bool DeallocateIfOwnedInline(void* block)
    {
        SegmentHeap::Located found;
        if (!block || !m_Heap.Locate(block, found))
            return false;
        Release(found);
        return true;
    }

    bool Contains(const void* block) const override
    {
        SegmentHeap::Located found;
        return m_Heap.Locate(block, found);
    }

    size_t BlockRequestedSize(const void* block) const override
    {
        SegmentHeap::Located found;
        return m_Heap.Locate(block, found) ? found.size : 0;
    }
    void* GetBlockStart(void* block) const override { return block; }

    // Blocks placed in memory of their placer's own (the object arenas)
    // under this heap's label count as this heap's blocks: the placer keeps
    // their counts and they are added here, when the figures are read.
    size_t AllocatedBytes() const override { return m_Statistics.AllocatedBytes() + CountPlacedBlocks(this).bytes; }
    size_t UsedBytesWithOverhead() const override { return ReservedBytes(); }
    size_t ReservedBytes() const override
    {
        const PlacedBlockTotals placed = CountPlacedBlocks(this);
        return m_Statistics.AllocatedBytes() + placed.bytes +
               kBlockBookKeeping * (m_Statistics.AllocationCount() + placed.count);
    }
    // Placed blocks enter the peak as they are when a figure is read, and
    // whenever their placer reports their live bytes (RaisePeakWithPlacedBytes).
    // An object arena reports them when it goes, and when it maps a block
    // once it has mapped at least a 32nd of all mapped arena blocks since its
    // last report (each report walks them all). So, for a load that places
    // its objects before it frees them, the peak misses per arena at most
    // the objects placed since its last report: with up to 32 arena blocks
    // mapped, one block's objects of each object size; with more, also those
    // of the blocks it mapped since, fewer than a 32nd of the mapped ones.
    // Slots freed and filled again between two reports can add to that.
    size_t PeakAllocatedBytes() const override { return m_Statistics.PeakAllocatedBytes(CountPlacedBlocks(this).bytes); }
    // `placedBytes`: the live bytes of all blocks placed under this heap's
    // label, which the heap's own figure at this moment is raised by for
    // the peak.
    void RaisePeakWithPlacedBytes(size_t placedBytes)
    {
        m_Statistics.RaisePeakTo(m_Statistics.AllocatedBytes() + placedBytes);
    }
    size_t BookKeepingBytes() const override { return kBlockBookKeeping * AllocationCount(); }
    size_t AllocationCount() const override { return m_Statistics.AllocationCount() + CountPlacedBlocks(this).count; }

private:
    __attribute__((always_inline)) void Release(const SegmentHeap::Located& found)
    {
        const int thread = AllocatorThreadSlot::CurrentSlot();
        m_Statistics.Remove(found.size, thread);
        m_Heap.Free(found, thread);
    }

    SegmentHeap m_Heap;
    AllocationStatistics m_Statistics;
};
