#include "Runtime/Core/Memory/HeapSegments.h"

#include <sys/mman.h>

namespace HeapSegments
{
std::atomic<std::atomic<uintptr_t>*> g_SegmentMap{nullptr};

namespace
{
constexpr size_t kMapBytes = kMapEntries * sizeof(std::atomic<uintptr_t>);
constexpr size_t kMapPageBytes = 4096;
constexpr size_t kMapPages = kMapBytes / kMapPageBytes;

// Bit n: page n of the map is writable.
std::atomic<uint64_t> s_WritableMapPages[kMapPages / 64];

// The map, reserved when missing; null when the system has no address
// space for it. Two threads may reserve one at once: the loser unmaps its
// copy. It is reserved read-only (every entry reads as 0, and no memory is
// committed or counted as the process's data for it); a page of entries
// (2 GB of addresses) becomes writable when a segment is first entered in
// it.
std::atomic<uintptr_t>* Map()
{
    std::atomic<uintptr_t>* map = g_SegmentMap.load(std::memory_order_acquire);
    if (map)
        return map;
    void* pages = mmap(nullptr, kMapBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
    std::atomic<uintptr_t>* fresh = static_cast<std::atomic<uintptr_t>*>(pages); // zero-filled
    if (g_SegmentMap.compare_exchange_strong(map, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return fresh;
    munmap(pages, kMapBytes);
    return map;
}

// Makes the map's entries [first, last] writable; false when the system
// refuses. Two threads may do it for one page at once: both succeed.
bool MakeWritable(std::atomic<uintptr_t>* map, uintptr_t first, uintptr_t last)
{
    const size_t firstPage = first * sizeof(uintptr_t) / kMapPageBytes;
    const size_t lastPage = last * sizeof(uintptr_t) / kMapPageBytes;
    for (size_t page = firstPage; page <= lastPage; ++page)
    {
        std::atomic<uint64_t>& word = s_WritableMapPages[page / 64];
        const uint64_t bit = uint64_t(1) << (page % 64);
        if (word.load(std::memory_order_acquire) & bit)
            continue;
        if (mprotect(reinterpret_cast<char*>(map) + page * kMapPageBytes, kMapPageBytes, PROT_READ | PROT_WRITE) != 0)
            return false;
        word.fetch_or(bit, std::memory_order_acq_rel);
    }
    return true;
}

void Store(std::atomic<uintptr_t>* map, HeapSegment* segment, size_t bytes, uintptr_t value)
{
    const uintptr_t first = uintptr_t(segment) >> kSegmentShift;
    const uintptr_t last = (uintptr_t(segment) + bytes - 1) >> kSegmentShift;
    for (uintptr_t granule = first; granule <= last; ++granule)
        map[granule].store(value, std::memory_order_release);
}
} // namespace

std::atomic<uintptr_t>* ReserveMap()
{
    return Map();
}

bool Register(HeapSegment* segment, size_t bytes, uintptr_t tag)
{
    const uintptr_t last = (uintptr_t(segment) + bytes - 1) >> kSegmentShift;
    if (last >= kMapEntries)
        return false;
    std::atomic<uintptr_t>* map = Map();
    if (!map || !MakeWritable(map, uintptr_t(segment) >> kSegmentShift, last))
        return false;
    Store(map, segment, bytes, uintptr_t(segment) | tag);
    return true;
}

void Unregister(HeapSegment* segment, size_t bytes)
{
    if (std::atomic<uintptr_t>* map = g_SegmentMap.load(std::memory_order_acquire))
        Store(map, segment, bytes, 0);
}
} // namespace HeapSegments
