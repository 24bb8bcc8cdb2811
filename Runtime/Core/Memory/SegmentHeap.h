#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Memory/AllocationStatistics.h"
#include "Runtime/Core/Memory/HeapSegments.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"

// The block store of a default heap allocator, over segments it maps itself
// (HeapSegments.h). Small requests take a slot of their size class; each
// thread keeps freed slots per class (about 32 KB of each) in an array of
// its own, so the common allocate-and-free pairs touch neither the blocks
// nor memory other threads use, and moves them to and from the classes'
// pages in batches of half that, under one lock per class. A page a thread
// has refilled from stays the thread's until the thread ends: only that
// thread refills from it, so the records and slots of a page serve one
// thread, apart from slots freed on another thread, which that thread's
// cache hands out again. Requests
// above 256 KB (or aligned above 4 KB) are mapped directly, one segment of
// whole 4 MB granules each. Pages whose slots are all back go back to their
// segment; a segment with no span left is unmapped, except one kept for
// reuse.
//
// Ownership, requested sizes and gaps come from the segment map and the
// slot records alone, so any address may be asked about at any time.
//
// Every heap's locks are held across a fork, so a child process (a death
// test, a spawned tool) never starts with a lock another thread of the
// parent held at that moment.
class SegmentHeap
{
public:
    typedef void* (*MapPagesFunction)(size_t bytes, size_t alignment);
    typedef void (*UnmapPagesFunction)(void* pages, size_t bytes);

    SegmentHeap(MapPagesFunction mapPages, UnmapPagesFunction unmapPages);
    ~SegmentHeap();
    SegmentHeap(const SegmentHeap&) = delete;
    SegmentHeap& operator=(const SegmentHeap&) = delete;

    // `alignment` is a power of two of at least 16; `thread` is the calling
    // thread's slot (AllocatorThreadSlot::CurrentSlot). Null when the
    // system has no pages for it or the size would overflow.
    __attribute__((always_inline)) void* Allocate(size_t size, size_t alignment, int thread)
    {
        // The slot's bytes past the block (at least the red zone) stay
        // poisoned under the address sanitizer, as does its gap.
        const size_t extra = alignment - 16 + SanitizerPoisoning::kRedZone;
        if (size > HeapSegments::kLargestClassSize || alignment > HeapSegments::kLargestClassAlignment ||
            size + extra > HeapSegments::kLargestClassSize)
            return AllocateLarge(size, alignment);
        const int sizeClass = HeapSegments::ClassOf(size + extra);
        void* slot = TakeSlot(sizeClass, thread);
        if (!slot)
            return nullptr;
        const uintptr_t start = uintptr_t(slot);
        const size_t gap = size_t(-start) & (alignment - 1);
        HeapSegments::HeapSegment* segment = HeapSegments::SegmentOf(slot);
        HeapSegments::RecordAt(segment, start + gap - uintptr_t(segment))
            ->store(HeapSegments::SlotRecord(sizeClass, size, gap), std::memory_order_relaxed);
        SanitizerPoisoning::Unpoison(reinterpret_cast<void*>(start + gap), size);
        return reinterpret_cast<void*>(start + gap);
    }

    // A live block of this heap, found from the map and the records.
    struct Located
    {
        HeapSegments::HeapSegment* segment;
        std::atomic<uint32_t>* record; // null for a large block
        uintptr_t slot;
        int sizeClass;
        size_t size;
    };

    // True for any address in the first 16 bytes of a live block. The map
    // entry says whether the segment is this heap's and holds one large
    // block: a small block's free reads its record alone.
    __attribute__((always_inline)) bool Locate(const void* block, Located& found) const
    {
        const uintptr_t entry = HeapSegments::LookupEntry(block);
        const uintptr_t tag = entry & HeapSegments::kEntryTagMask;
        HeapSegments::HeapSegment* segment = reinterpret_cast<HeapSegments::HeapSegment*>(entry - tag);
        const uintptr_t address = uintptr_t(block);
        if (tag != m_Tag)
        {
            if (tag != (m_Tag | 1))
                return false;
            const size_t sizePlusOne = segment->largeSizePlusOne.load(std::memory_order_relaxed);
            if (!sizePlusOne || ((address ^ segment->largeBlock) & ~uintptr_t(15)))
                return false;
            found = {segment, nullptr, 0, -1, sizePlusOne - 1};
            return true;
        }
        // Every user block starts a granule: an address in the second half
        // of one is no block's start, nor are the header units.
        const uintptr_t offset = address - uintptr_t(segment);
        if (offset < HeapSegments::kDataOffset || (offset & 16))
            return false;
        // The class comes from the segment's line of unit classes, which
        // stays in the cache; the record, often not in it, only confirms
        // that the block is live and of that class and gives its gap and
        // size, so what depends on the class (the thread's cache of it) goes
        // ahead while the record is fetched.
        const int sizeClass = segment->unitClass[offset >> HeapSegments::kUnitShift].load(std::memory_order_relaxed);
        std::atomic<uint32_t>* record = HeapSegments::RecordAt(segment, offset);
        const uint32_t value = record->load(std::memory_order_relaxed);
        if ((value & HeapSegments::kRecordLiveAndClassMask) != HeapSegments::RecordLiveWithClass(sizeClass))
            return false;
        const size_t gap = HeapSegments::RecordGap(value);
        found = {segment, record, (address & ~uintptr_t(31)) - gap, sizeClass,
                 HeapSegments::kClassSizes.size[sizeClass] - gap - (value >> 15)};
        return true;
    }

    // The common allocation, inlined into the router's entry point: a block
    // of the default alignment that the calling thread's cache holds a slot
    // for. `thread` is the calling thread's slot, or -1 before it has one:
    // that slot's cache, like the shared slot's, never holds a slot or has
    // an array, so neither fast path needs to check the slot number.
    // Null, with nothing changed, for any other request: the caller then
    // takes Allocate.
    __attribute__((always_inline)) void* TakeCached(size_t size, int thread)
    {
        if (size > HeapSegments::kLargestClassSize - SanitizerPoisoning::kRedZone)
            return nullptr;
        const int sizeClass = HeapSegments::ClassOf(size + SanitizerPoisoning::kRedZone);
        ThreadCache& cache = CacheOf(thread);
        ClassStack& stack = cache.classes[sizeClass];
        const unsigned count = stack.count;
        if (!count)
            return nullptr;
        // A cache that holds slots has its array.
        void* slot = cache.slots[stack.offset + count - 1];
        if (!slot)
            __builtin_unreachable(); // a cache holds slots only
        stack.count = uint16_t(count - 1);
        HeapSegments::HeapSegment* segment = HeapSegments::SegmentOf(slot);
        HeapSegments::RecordAt(segment, uintptr_t(slot) - uintptr_t(segment))
            ->store(HeapSegments::SlotRecord(sizeClass, size, 0), std::memory_order_relaxed);
        SanitizerPoisoning::Unpoison(slot, size);
        return slot;
    }

    // The common free, inlined into the router's entry point: a small block
    // of this heap, with no gap in front of it (a block of the default
    // alignment, which starts its slot), going into the calling thread's
    // cache, which has room for it. Its requested size goes to `size`.
    // False, with nothing changed, for anything else (another heap's block,
    // a large block, an aligned block with a gap, no block, a full cache, a
    // thread without a slot or a cache array): the caller then takes Locate
    // and Free, which answer every case. The slot is the block's granule, so
    // nothing but the statistics waits on the block's record.
    //
    // A small block's segment is the 4 MB granule it lies in: the map entry
    // only confirms that, so the segment's page information and the block's
    // record are found from the address alone and fetched while the entry
    // is, rather than after it. Only for a heap that has the map
    // (HasSegmentMap), read through its own pointer to it, which sits on
    // the line of the tag it is compared with.
    __attribute__((always_inline)) bool FreeToCache(const void* block, int thread, size_t& size)
    {
        const uintptr_t address = uintptr_t(block);
        const uintptr_t segment = address & ~(HeapSegments::kSegmentSize - 1);
        if (HeapSegments::EntryIn(m_Map, block) != segment + m_Tag)
            return false;
        const uintptr_t offset = address - segment;
        if (offset & 16)
            return false;
        const int sizeClass =
            reinterpret_cast<HeapSegments::HeapSegment*>(segment)->unitClass[offset >> HeapSegments::kUnitShift].load(
                std::memory_order_relaxed);
        ThreadCache& cache = CacheOf(thread);
        ClassStack& stack = cache.classes[sizeClass];
        const unsigned count = stack.count;
        // A cache without its array has no room for any class, nor any cache
        // for the header units' class (an address in the segment's header).
        if (count >= stack.limit)
            return false;
        std::atomic<uint32_t>* record =
            HeapSegments::RecordAt(reinterpret_cast<HeapSegments::HeapSegment*>(segment), offset);
        // The record's low bits (live, gap, class) match the class's empty
        // record's exactly when the block is live, of that class and starts
        // its slot.
        const uint32_t value = record->load(std::memory_order_relaxed);
        if ((value ^ HeapSegments::kClassSizes.emptyRecord[sizeClass]) & HeapSegments::kRecordLiveClassAndGapMask)
            return false;
        const uintptr_t slot = address & ~uintptr_t(31);
        size = HeapSegments::kClassSizes.size[sizeClass] - (value >> 15);
        record->store(0, std::memory_order_relaxed);
        SanitizerPoisoning::Poison(reinterpret_cast<void*>(slot), HeapSegments::kClassSizes.size[sizeClass]);
        cache.slots[stack.offset + count] = reinterpret_cast<void*>(slot);
        stack.count = uint16_t(count + 1);
        return true;
    }

    // True when the segment map was reserved as the heap was made (always,
    // unless the system had no address space for it): FreeToCache needs it.
    bool HasSegmentMap() const { return m_Map != nullptr; }

    // The statistics records of the threads' slots, one in each slot's
    // cache (AllocationStatistics.h): slot -1's first, the others a cache
    // apart.
    AllocationStatistics::Record* FirstStatisticsRecord() { return &m_Caches[0].statistics; }
    static constexpr size_t StatisticsStride() { return sizeof(ThreadCache); }
    AllocationStatistics::Record& StatisticsOf(int thread) { return CacheOf(thread).statistics; }

    // Frees a block that Locate found.
    __attribute__((always_inline)) void Free(const Located& found, int thread)
    {
        if (!found.record)
        {
            FreeLarge(found.segment);
            return;
        }
        found.record->store(0, std::memory_order_relaxed);
        SanitizerPoisoning::Poison(reinterpret_cast<void*>(found.slot), HeapSegments::kClassSizes.size[found.sizeClass]);
        GiveSlot(found.sizeClass, reinterpret_cast<void*>(found.slot), thread);
    }

private:
    // A thread's freed slots: per class a stack of up to its limit in
    // `slots` (created on the thread's first refill, kept for the next
    // thread of the slot number). A class's count, limit and the start of
    // its stack in `slots` share one 8-byte record, which a fast path
    // reads with the class alone: every limit is 0 until the array is made,
    // so a free into a cache without one needs no check of its own.
    struct ClassStack
    {
        uint32_t offset; // in `slots`
        uint16_t count;
        uint16_t limit;
    };
    // The thread's allocation statistics share the first line with the
    // array's start, so the fast paths touch no line of their own for them.
    // The header units' class has a stack too, always empty, limit 0.
    struct alignas(64) ThreadCache
    {
        void** slots;
        AllocationStatistics::Record statistics;
        ClassStack classes[HeapSegments::kClassCount + 1];
        HeapSegments::PageRecord* pages[HeapSegments::kClassCount]; // the page each class refills from
        // A cache's place is its slot's number shifted, not multiplied.
        char padding[2048 - sizeof(void**) - sizeof(AllocationStatistics::Record) -
                     sizeof(ClassStack) * (HeapSegments::kClassCount + 1) -
                     sizeof(void*) * HeapSegments::kClassCount];
    };
    static void** StackOf(ThreadCache& cache, int sizeClass) { return cache.slots + cache.classes[sizeClass].offset; }
    static_assert(sizeof(ThreadCache) == 2048, "a thread's cache is found by a shift");

    // Per class, the pages with free slots whose home is the thread of this
    // slot, and the epoch of that list: it moves on when the thread ends and
    // its pages become shared, so a page stamped with an older epoch is no
    // longer the thread's. Under the class's lock; written by whichever
    // thread gives slots back, so kept apart from the thread's cache.
    struct alignas(64) ThreadPages
    {
        HeapSegments::PageRecord* partial[HeapSegments::kClassCount];
        uint32_t epoch[HeapSegments::kClassCount];
    };

    // The pages of one class with free slots that no thread has as home,
    // under the class's lock.
    struct alignas(64) ClassPages
    {
        std::atomic<bool> locked{false};
        HeapSegments::PageRecord* partial = nullptr;
    };

    // The shared slot's cache, and every cache while caching is off, stays
    // empty and without an array: their calls always take the slow paths,
    // which serve them from the shared pages.
    void* TakeSlot(int sizeClass, int thread)
    {
        ThreadCache& cache = CacheOf(thread);
        ClassStack& stack = cache.classes[sizeClass];
        const unsigned count = stack.count;
        if (!count)
            return Refill(cache, sizeClass, thread);
        stack.count = uint16_t(count - 1);
        return cache.slots[stack.offset + count - 1];
    }

    void GiveSlot(int sizeClass, void* slot, int thread)
    {
        ThreadCache& cache = CacheOf(thread);
        ClassStack& stack = cache.classes[sizeClass];
        const unsigned count = stack.count;
        if (count < stack.limit)
        {
            cache.slots[stack.offset + count] = slot;
            stack.count = uint16_t(count + 1);
            return;
        }
        if (cache.slots)
        {
            ReturnHalf(cache, sizeClass);
            cache.slots[stack.offset + stack.count++] = slot;
            return;
        }
        ReturnSlots(sizeClass, &slot, 1);
    }

    void* TakeShared(int sizeClass);
    void* Refill(ThreadCache& cache, int sizeClass, int thread);
    void ReturnHalf(ThreadCache& cache, int sizeClass);
    void Flush(int thread);
    bool CreateCache(ThreadCache& cache);
    static void ReleaseThread(void* owner, int thread);

    // Up to `count` slots of a class into `slots`, from the thread's own
    // page `*own` (replaced, when full, by one of the thread's pages with
    // room, a shared one or a fresh one) or, without one, from any shared
    // page with room; the number taken (0 when the system has no pages).
    int FetchSlots(int sizeClass, int count, void** slots, HeapSegments::PageRecord** own, int thread);
    // Gives `count` slots back to their pages.
    void ReturnSlots(int sizeClass, void* const* slots, int count);
    // A thread's page goes back to the list of its home.
    void Disown(int sizeClass, HeapSegments::PageRecord* page);
    // The list a page with room belongs in, under the class's lock.
    HeapSegments::PageRecord*& ListOf(int sizeClass, HeapSegments::PageRecord* page);
    // An ended thread's pages of a class become shared.
    void Orphan(int sizeClass, int thread);

    HeapSegments::PageRecord* NewSpan(int sizeClass);
    void ReleaseSpan(HeapSegments::PageRecord* page);
    HeapSegments::HeapSegment* MapSegment(size_t bytes, size_t alignment, bool large);
    bool Publish(HeapSegments::HeapSegment* segment);
    HeapSegments::HeapSegment* NewSegment();
    void* AllocateLarge(size_t size, size_t alignment);
    void FreeLarge(HeapSegments::HeapSegment* segment);

    void LockSegments();
    void UnlockSegments();

    // The live heaps, for the fork handlers.
    static void PrepareFork();
    static void AfterFork();
    void LockAll();
    void UnlockAll();

    MapPagesFunction m_MapPages;
    UnmapPagesFunction m_UnmapPages;
    // This heap's tag in the segment map's entries: even, never 0, unique
    // among the live heaps.
    uintptr_t m_Tag;
    // The process-wide segment map (HeapSegments.h), or null when it could
    // not be reserved.
    std::atomic<uintptr_t>* m_Map;
    bool m_CachesEnabled;
    // One cache per slot from -1 (a thread before its first allocation)
    // to the shared slot, at slot + 1.
    ThreadCache m_Caches[AllocatorThreadSlot::kSlotCount + 2];
    ThreadCache& CacheOf(int thread) { return m_Caches[thread + 1]; }
    ThreadPages m_ThreadPages[AllocatorThreadSlot::kSlotCount];
    ClassPages m_Classes[HeapSegments::kClassCount];
    std::atomic<bool> m_SegmentsLocked{false};
    // Under the segment lock: the small-block segments, the large blocks and
    // the number of small-block segments without a span.
    HeapSegments::HeapSegment* m_Segments = nullptr;
    HeapSegments::HeapSegment* m_LargeSegments = nullptr;
    int m_EmptySegments = 0;
    // The list of live heaps, under its own lock.
    SegmentHeap* m_PreviousHeap = nullptr;
    SegmentHeap* m_NextHeap = nullptr;
};
