#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The memory of the default heap allocators: 4 MB segments aligned to their
// size, taken from the system page layer, and a process-wide segment map
// that says for any address whether it lies in a segment, where that
// segment starts, which heap it belongs to and whether it holds one large
// block, without touching the address itself or the segment.
//
// A small-block segment is 64 units of 64 KB. Units 0-7 hold the segment
// header (one page record per unit) and the slot records; units 8-63 are
// handed out in spans of one or more units, each span serving one size
// class. Every 32-byte granule of units 8-63 has a 32-bit slot record; a
// live block's record (size class, requested size, gap from its slot to the
// user block, live bit) sits at the granule where the user block starts, and
// every other record is 0. Slots are multiples of 32 bytes from 64 KB
// boundaries, so every user block starts a granule and its record is found
// from its address alone, without a division by the slot size. Ownership and
// sizes are answered from the records, never from the block's own memory:
// asking about a block already freed is safe. A large block is a segment of
// its own (mapped directly, whole 4 MB granules so that no other mapping
// shares one with it) with the same header in front.
namespace HeapSegments
{
constexpr int kSegmentShift = 22;
constexpr size_t kSegmentSize = size_t(1) << kSegmentShift;
constexpr int kUnitShift = 16;
constexpr size_t kUnitSize = size_t(1) << kUnitShift;
constexpr int kUnitCount = int(kSegmentSize / kUnitSize);
constexpr int kFirstDataUnit = 8;
constexpr int kGranuleShift = 5;
constexpr size_t kDataOffset = size_t(kFirstDataUnit) << kUnitShift;
// One record per granule of the data units, in address order.
constexpr size_t kRecordAreaSize = (kUnitSize >> kGranuleShift) * sizeof(uint32_t);
constexpr size_t kRecordsOffset = kUnitSize;
static_assert(kRecordsOffset + (kUnitCount - kFirstDataUnit) * kRecordAreaSize <= kDataOffset,
              "the slot records must fit in front of the first data unit");

// --- size classes: 32-byte steps up to 1 KB, then 8 classes per doubling up
// to 256 KB (at most 12.5 % rounding).
constexpr int kClassCount = 96;
constexpr size_t kLargestClassSize = 256 * 1024;
// Alignments above this go to the large path (the gap field has 7 bits of
// 32-byte steps).
constexpr size_t kLargestClassAlignment = 4096;

constexpr int ComputeClassOf(size_t bytes)
{
    if (bytes <= 1024)
        return bytes ? int((bytes - 1) >> 5) : 0;
    const size_t m = bytes - 1;
    int bit = 63;
    while (!(m >> bit))
        --bit;
    return 32 + (bit - 10) * 8 + int((m >> (bit - 3)) & 7);
}

// Every class looked up by the size in 32-byte steps, which split every
// class (32 bytes apart up to 1 KB, then at least 128) exactly: the
// allocate path takes one load and no branch on the size, whose small and
// larger requests come mixed.
struct ClassTable
{
    uint8_t sizeClass[(kLargestClassSize >> 5) + 1];
    constexpr ClassTable() : sizeClass()
    {
        for (size_t step = 0; step <= (kLargestClassSize >> 5); ++step)
            sizeClass[step] = uint8_t(ComputeClassOf(step * 32));
    }
};
inline constexpr ClassTable kClasses{};

// `bytes` at most kLargestClassSize.
inline int ClassOf(size_t bytes)
{
    return kClasses.sizeClass[(bytes + 31) >> 5];
}

constexpr size_t ClassSize(int sizeClass)
{
    return sizeClass < 32 ? size_t(sizeClass + 1) * 32
                          : size_t(9 + (sizeClass - 32) % 8) << (10 + (sizeClass - 32) / 8 - 3);
}

// Units of a span: one up to 16 KB slots, then room for at least 4 slots.
constexpr int ClassUnits(int sizeClass)
{
    return ClassSize(sizeClass) <= 16384 ? 1 : int((4 * ClassSize(sizeClass) + kUnitSize - 1) / kUnitSize);
}

// Blocks a thread keeps of a class: about 32 KB, 2 to 64 blocks.
constexpr int ClassCacheLimit(int sizeClass)
{
    return 32768 / ClassSize(sizeClass) < 2    ? 2
           : 32768 / ClassSize(sizeClass) > 64 ? 64
                                               : int(32768 / ClassSize(sizeClass));
}

// The same, looked up rather than divided out, and where each class's
// blocks start in a thread's cache array.
struct CacheLimitTable
{
    uint16_t limit[kClassCount];
    uint16_t offset[kClassCount];
    size_t total;
    constexpr CacheLimitTable() : limit(), offset(), total(0)
    {
        for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
        {
            limit[sizeClass] = uint16_t(ClassCacheLimit(sizeClass));
            offset[sizeClass] = uint16_t(total);
            total += limit[sizeClass];
        }
    }
};
inline constexpr CacheLimitTable kCacheLimits{};

// The class sizes looked up, for the allocate and free paths, and per
// class the record of a live block without a gap as if it had asked for no
// bytes: a block's record is that less its requested size in the slack's
// place (SlotRecord), one load and a subtraction on the allocate path.
struct ClassSizeTable
{
    uint32_t size[kClassCount];
    uint32_t emptyRecord[kClassCount];
    constexpr ClassSizeTable() : size(), emptyRecord()
    {
        for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
        {
            size[sizeClass] = uint32_t(ClassSize(sizeClass));
            // The slack's bits wrap past the top: only the difference with
            // the requested size, which fits them, is ever stored.
            emptyRecord[sizeClass] = uint32_t(ClassSize(sizeClass) << 15) | uint32_t(sizeClass << 8) | 1u;
        }
    }
};
inline constexpr ClassSizeTable kClassSizes{};

// The class the header units carry in a segment's unit classes: past every
// size class, with a thread-cache stack that never has room, so a free's
// cache check turns away an address in the header without a check of the
// offset.
constexpr int kHeaderUnitClass = kClassCount;

static_assert(ClassSize(kClassCount - 1) == kLargestClassSize, "the last class is the largest");
static_assert(ClassUnits(kClassCount - 1) <= kUnitCount - kFirstDataUnit, "the largest span fits a segment");

// --- slot records: (slack << 15) | (size class << 8) | (gap / 32 << 1) |
// live, where the slack is the slot's bytes past the requested size and the
// gap (at most 12.5 % of the slot plus an alignment's padding: below 2^16).
// A free reads its block's class and size from the record alone.
// Computed modulo 2^32: the low 15 bits of the class's empty record are
// untouched by the subtraction, and the slack that is left fits its bits.
inline uint32_t SlotRecord(int sizeClass, size_t size, size_t gap)
{
    return (kClassSizes.emptyRecord[sizeClass] - uint32_t((gap + size) << 15)) | uint32_t((gap >> 5) << 1);
}
inline size_t RecordGap(uint32_t record)
{
    return size_t((record >> 1) & 127) << 5;
}
inline int RecordClass(uint32_t record)
{
    return int((record >> 8) & 127);
}
// The record bits that say a block is live and of a class, and their value
// for a live block of `sizeClass`.
constexpr uint32_t kRecordLiveAndClassMask = (127u << 8) | 1u;
// The same bits and the gap's, which are 0 for a block that starts its slot.
constexpr uint32_t kRecordLiveClassAndGapMask = kRecordLiveAndClassMask | (127u << 1);
constexpr uint32_t RecordLiveWithClass(int sizeClass)
{
    return (uint32_t(sizeClass) << 8) | 1u;
}
inline size_t RecordSize(uint32_t record)
{
    return kClassSizes.size[RecordClass(record)] - RecordGap(record) - (record >> 15);
}
static_assert(ClassSize(kClassCount - 1) - ClassSize(kClassCount - 2) + kLargestClassAlignment < (size_t(1) << 16),
              "the slack fits its 16 bits");
static_assert(kClassCount <= 128 && kLargestClassAlignment - 32 <= (127 << 5), "class and gap fit their 7 bits");

struct HeapSegment;

// One per unit, read without a lock by the batched transfers and by every
// free: for every unit of a span, `firstUnit` is the span's first unit (0
// for a free unit); the other fields are the first unit's. Written only
// when a span is made or given back, and kept apart from the page records
// below, which the batched transfers write, so the two never share a cache
// line.
struct PageInfo
{
    std::atomic<uint8_t> firstUnit;
    std::atomic<uint32_t> slotSize;
    std::atomic<uint32_t> capacity;
};

// One per unit, the first unit's for a span, under the class's lock: the
// span's length, slots out of the page (live or cached by a thread), slots
// carved so far, the page's free slots, and the links of the list of pages
// with free slots it is in. A page a thread takes its slots from is that
// thread's alone (`owned`, in no list) until it is full, and stays the
// thread's after (`home`, the thread's slot, with the thread's list epoch
// at the time): slots that come back to it put it in that thread's list,
// which only that thread refills from, so the slots, and their records, of
// one page serve one thread and two threads seldom write one cache line of
// records. Pages of no thread (`home` is the shared slot) are in the
// class's shared list.
struct alignas(64) PageRecord
{
    uint8_t units;
    bool owned;
    uint8_t home;
    uint32_t used;
    uint32_t carved;
    uint32_t homeEpoch;
    void* freeList;
    PageRecord* prev;
    PageRecord* next;
};

struct HeapSegment
{
    bool large;
    size_t mappedBytes;
    // Large blocks: the user block and its requested size + 1 (0 once freed).
    uintptr_t largeBlock;
    std::atomic<size_t> largeSizePlusOne;
    // Under the owner's segment lock, on a cache line of their own: spans
    // are made and given back while other threads free the segment's
    // blocks.
    alignas(64) HeapSegment* prev; // the owner's list
    HeapSegment* next;
    uint64_t freeUnits; // bit n: unit n is free
    int usedUnits;
    // For every unit of a span, the span's class, which a free takes from
    // here rather than from the block's slot record, so that finding the
    // cache a slot goes to never waits on that record: one byte a unit, so
    // the whole segment's fit one line that every free reads and only a
    // span's making writes. The header units' is kHeaderUnitClass.
    alignas(64) std::atomic<uint8_t> unitClass[kUnitCount];
    alignas(64) PageInfo info[kUnitCount];
    PageRecord pages[kUnitCount];
};
static_assert(sizeof(HeapSegment) <= kRecordsOffset, "the segment header fits its first unit");

inline HeapSegment* SegmentOf(const void* address)
{
    return reinterpret_cast<HeapSegment*>(uintptr_t(address) & ~(kSegmentSize - 1));
}

// The record of the granule at `offset` from the segment's start (at least
// kDataOffset, a multiple of 16). The records start where the data's
// offsets, divided by the granule's bytes per record, would put them, so a
// record's place is its granule's offset divided by 8, rounded to its
// 4 bytes.
static_assert((size_t(1) << kGranuleShift) / sizeof(uint32_t) == 8 && kRecordsOffset == kDataOffset / 8,
              "a record lies at its granule's offset divided by 8");
inline std::atomic<uint32_t>* RecordAt(HeapSegment* segment, uintptr_t offset)
{
    return reinterpret_cast<std::atomic<uint32_t>*>(reinterpret_cast<char*>(segment) +
                                                    ((offset >> 3) & ~uintptr_t(3)));
}

// --- the segment map: one entry per 4 MB of the 47-bit address space, in
// one flat table of address space reserved when the first heap is made or
// the first segment entered (read as zero until a page of it is first
// written, and only the pages written take memory), so a lookup is a single
// load. An entry is the segment's start with a tag in its low bits: the
// owning heap's tag (even, never 0), plus 1 for a large block's segment. 0
// for an address in no segment.
constexpr size_t kMapEntries = size_t(1) << (47 - kSegmentShift);
extern std::atomic<std::atomic<uintptr_t>*> g_SegmentMap; // null until it is reserved

constexpr uintptr_t kEntryTagMask = kSegmentSize - 1;

// The map entry for `address`, 0 when it lies in no segment.
inline uintptr_t LookupEntry(const void* address)
{
    // The frees and ownership questions that reach here are mostly of the
    // heaps' own blocks: the map exists, and their path runs straight. The
    // map's start does not depend on the address, so only the entry's load
    // waits on it.
    const uintptr_t granule = uintptr_t(address) >> kSegmentShift;
    std::atomic<uintptr_t>* map = g_SegmentMap.load(std::memory_order_acquire);
    if (__builtin_expect(granule >= kMapEntries || !map, 0))
        return 0;
    return map[granule].load(std::memory_order_acquire);
}

// Reserves the map when it is missing (nothing is entered in it); null
// when the system has no address space for it.
std::atomic<uintptr_t>* ReserveMap();

// The same entry read through the reserved map, for a caller that holds it
// and compares the entry with the address's own 4 MB granule plus a tag:
// an address past the map's range reads another granule's entry, whose
// segment is never the address's, so the comparison rejects it without a
// check of its own.
inline uintptr_t EntryIn(const std::atomic<uintptr_t>* map, const void* address)
{
    return map[(uintptr_t(address) >> kSegmentShift) & (kMapEntries - 1)].load(std::memory_order_acquire);
}

// The start of the segment holding `address`, or null.
inline HeapSegment* Lookup(const void* address)
{
    return reinterpret_cast<HeapSegment*>(LookupEntry(address) & ~kEntryTagMask);
}

// Enters every 4 MB granule of [segment, segment + bytes) with `tag`;
// false (and nothing entered) when the map cannot be reserved.
bool Register(HeapSegment* segment, size_t bytes, uintptr_t tag);
void Unregister(HeapSegment* segment, size_t bytes);
} // namespace HeapSegments
