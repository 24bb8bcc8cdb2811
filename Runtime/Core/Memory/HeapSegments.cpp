#include "Runtime/Core/Memory/HeapSegments.h"

#include <sys/mman.h>

namespace HeapSegments
{
std::atomic<std::atomic<uintptr_t>*> g_SegmentMap[kRootEntries];

namespace
{
// The leaf for a granule, created when missing; null when the system has
// no pages for it. Two threads may create one at once: the loser unmaps its
// copy.
std::atomic<uintptr_t>* LeafFor(uintptr_t granule)
{
    std::atomic<std::atomic<uintptr_t>*>& root = g_SegmentMap[granule >> kLeafShift];
    std::atomic<uintptr_t>* leaf = root.load(std::memory_order_acquire);
    if (leaf)
        return leaf;
    const size_t bytes = kLeafEntries * sizeof(std::atomic<uintptr_t>);
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
    std::atomic<uintptr_t>* fresh = static_cast<std::atomic<uintptr_t>*>(pages); // zero-filled
    if (root.compare_exchange_strong(leaf, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return fresh;
    munmap(pages, bytes);
    return leaf;
}

void Store(HeapSegment* segment, size_t bytes, uintptr_t value)
{
    const uintptr_t first = uintptr_t(segment) >> kSegmentShift;
    const uintptr_t last = (uintptr_t(segment) + bytes - 1) >> kSegmentShift;
    for (uintptr_t granule = first; granule <= last; ++granule)
        g_SegmentMap[granule >> kLeafShift].load(std::memory_order_acquire)[granule & (kLeafEntries - 1)].store(
            value, std::memory_order_release);
}
} // namespace

bool Register(HeapSegment* segment, size_t bytes, uintptr_t tag)
{
    const uintptr_t first = uintptr_t(segment) >> kSegmentShift;
    const uintptr_t last = (uintptr_t(segment) + bytes - 1) >> kSegmentShift;
    if (last >= kRootEntries * kLeafEntries)
        return false;
    for (uintptr_t granule = first; granule <= last; ++granule)
        if (!LeafFor(granule))
            return false;
    Store(segment, bytes, uintptr_t(segment) | tag);
    return true;
}

void Unregister(HeapSegment* segment, size_t bytes)
{
    Store(segment, bytes, 0);
}
} // namespace HeapSegments
