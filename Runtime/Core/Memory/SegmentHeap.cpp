#include "Runtime/Core/Memory/SegmentHeap.h"

#include <initializer_list>
#include <new>
#include <pthread.h>
#include <sched.h>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

using namespace HeapSegments;

namespace
{
constexpr size_t kCacheArrayBytes = (kCacheLimits.total * sizeof(void*) + 4095) & ~size_t(4095);

// A spin, then the processor goes to other threads: a lock holder that was
// preempted must get to run. A batched transfer holds a class's lock while
// it walks up to 32 free slots' links, most of them cache misses, so the
// spin outlasts a transfer in progress: yielding sooner sent eight threads
// sharing the classes into the scheduler for a tenth of their time.
void Acquire(std::atomic<bool>& lock)
{
    int spins = 0;
    while (lock.exchange(true, std::memory_order_acquire))
        while (lock.load(std::memory_order_relaxed))
        {
            if (++spins < 512)
                __builtin_ia32_pause();
            else
                sched_yield();
        }
}

void Release(std::atomic<bool>& lock)
{
    lock.store(false, std::memory_order_release);
}

class Locked
{
public:
    explicit Locked(std::atomic<bool>& lock) : m_Lock(lock) { Acquire(lock); }
    ~Locked() { Release(m_Lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    std::atomic<bool>& m_Lock;
};

// A free slot's first word links it to the next free slot of its page.
// Free slots are poisoned under the address sanitizer: only the heap itself
// reads and writes the link.
KORVA_NO_SANITIZE_ADDRESS void* SegmentFreeLink(void* slot)
{
    return *static_cast<void**>(slot);
}

KORVA_NO_SANITIZE_ADDRESS void SetSegmentFreeLink(void* slot, void* next)
{
    *static_cast<void**>(slot) = next;
}

char* SpanStart(PageRecord* page)
{
    HeapSegment* segment = SegmentOf(page);
    return reinterpret_cast<char*>(segment) + (size_t(page - segment->pages) << kUnitShift);
}

PageRecord* PageOf(void* slot)
{
    HeapSegment* segment = SegmentOf(slot);
    return &segment->pages[segment->info[(uintptr_t(slot) >> kUnitShift) & (kUnitCount - 1)].firstUnit.load(
        std::memory_order_relaxed)];
}

PageInfo& InfoOf(PageRecord* page)
{
    HeapSegment* segment = SegmentOf(page);
    return segment->info[page - segment->pages];
}

// The first of `units` consecutive set bits, or -1.
int FindRun(uint64_t free, int units)
{
    uint64_t run = free;
    for (int i = 1; i < units && run; ++i)
        run &= free >> i;
    return run ? __builtin_ctzll(run) : -1;
}

uint64_t RunMask(int first, int units)
{
    return (units == 64 ? ~uint64_t(0) : ((uint64_t(1) << units) - 1)) << first;
}

// Segments and pages sit in doubly linked lists.
template <class Node> void Link(Node*& list, Node* node)
{
    node->prev = nullptr;
    node->next = list;
    if (list)
        list->prev = node;
    list = node;
}

template <class Node> void Unlink(Node*& list, Node* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        list = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

// The live heaps, for the fork handlers and the choice of a new heap's
// tag, and the last tag given out, under their lock.
std::atomic<bool> s_HeapsLocked{false};
SegmentHeap* s_Heaps = nullptr;
uintptr_t s_LastTag = 0;
pthread_once_t s_ForkHandlersOnce = PTHREAD_ONCE_INIT;
} // namespace

SegmentHeap::SegmentHeap(MapPagesFunction mapPages, UnmapPagesFunction unmapPages)
    : m_MapPages(mapPages), m_UnmapPages(unmapPages), m_Tag(0), m_Map(HeapSegments::ReserveMap()),
      m_CachesEnabled(false), m_Caches(), m_ThreadPages()
{
    // Without a release callback a thread's cache could not be emptied
    // when the thread ends: every call then goes to the shared pages.
    m_CachesEnabled = AllocatorThreadSlot::AddSlotReleaseCallback(&SegmentHeap::ReleaseThread, this);
    pthread_once(&s_ForkHandlersOnce, [] { pthread_atfork(&PrepareFork, &AfterFork, &AfterFork); });
    Locked lock(s_HeapsLocked);
    // The next even tag that no live heap has (the tags wrap after about
    // two million heaps).
    for (bool taken = true; taken;)
    {
        s_LastTag = (s_LastTag + 2) & kEntryTagMask;
        taken = s_LastTag == 0;
        for (SegmentHeap* heap = s_Heaps; heap && !taken; heap = heap->m_NextHeap)
            taken = heap->m_Tag == s_LastTag;
    }
    m_Tag = s_LastTag;
    m_NextHeap = s_Heaps;
    if (s_Heaps)
        s_Heaps->m_PreviousHeap = this;
    s_Heaps = this;
}

// Segments that still hold live blocks stay mapped (blocks live at the
// owner's destruction stay valid until the process ends), but leave the
// map: nothing answers for them any more.
SegmentHeap::~SegmentHeap()
{
    {
        Locked lock(s_HeapsLocked);
        if (m_PreviousHeap)
            m_PreviousHeap->m_NextHeap = m_NextHeap;
        else
            s_Heaps = m_NextHeap;
        if (m_NextHeap)
            m_NextHeap->m_PreviousHeap = m_PreviousHeap;
    }
    if (m_CachesEnabled)
    {
        AllocatorThreadSlot::RemoveSlotReleaseCallback(&SegmentHeap::ReleaseThread, this);
        for (int thread = 0; thread <= AllocatorThreadSlot::kSlotCount; ++thread)
            if (CacheOf(thread).slots)
            {
                Flush(thread);
                m_UnmapPages(CacheOf(thread).slots, kCacheArrayBytes);
            }
    }
    for (HeapSegment* list : {m_Segments, m_LargeSegments})
        while (HeapSegment* segment = list)
        {
            list = segment->next;
            bool live = segment->large;
            for (int unit = kFirstDataUnit; unit < kUnitCount && !live; ++unit)
                live =
                    segment->info[unit].firstUnit.load(std::memory_order_relaxed) == unit && segment->pages[unit].used;
            Unregister(segment, segment->mappedBytes);
            if (!live)
                m_UnmapPages(segment, segment->mappedBytes);
        }
}

void SegmentHeap::ReleaseThread(void* owner, int thread)
{
    static_cast<SegmentHeap*>(owner)->Flush(thread);
}

// The thread's cached slots go back, then its pages become shared.
void SegmentHeap::Flush(int thread)
{
    ThreadCache& cache = CacheOf(thread);
    for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
    {
        if (cache.classes[sizeClass].count)
        {
            ReturnSlots(sizeClass, StackOf(cache, sizeClass), cache.classes[sizeClass].count);
            cache.classes[sizeClass].count = 0;
        }
        if (cache.pages[sizeClass])
        {
            Disown(sizeClass, cache.pages[sizeClass]);
            cache.pages[sizeClass] = nullptr;
        }
        if (thread < AllocatorThreadSlot::kSlotCount)
            Orphan(sizeClass, thread);
    }
}

bool SegmentHeap::CreateCache(ThreadCache& cache)
{
    cache.slots = static_cast<void**>(m_MapPages(kCacheArrayBytes, 4096));
    if (!cache.slots)
        return false;
    for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
    {
        cache.classes[sizeClass].offset = kCacheLimits.offset[sizeClass];
        cache.classes[sizeClass].limit = kCacheLimits.limit[sizeClass];
    }
    return true;
}

void* SegmentHeap::TakeShared(int sizeClass)
{
    void* slot;
    return FetchSlots(sizeClass, 1, &slot, nullptr, AllocatorThreadSlot::kSharedSlot) ? slot : nullptr;
}

void* SegmentHeap::Refill(ThreadCache& cache, int sizeClass, int thread)
{
    if (thread == AllocatorThreadSlot::kSharedSlot || !m_CachesEnabled)
        return TakeShared(sizeClass);
    if (!cache.slots && !CreateCache(cache))
        return TakeShared(sizeClass);
    void** slots = StackOf(cache, sizeClass);
    const int taken = FetchSlots(sizeClass, kCacheLimits.limit[sizeClass] / 2, slots, &cache.pages[sizeClass], thread);
    if (!taken)
        return nullptr;
    cache.classes[sizeClass].count = uint16_t(taken - 1);
    return slots[taken - 1];
}

// The older half goes back; the recently freed half stays for reuse.
void SegmentHeap::ReturnHalf(ThreadCache& cache, int sizeClass)
{
    void** slots = StackOf(cache, sizeClass);
    const int count = cache.classes[sizeClass].count;
    const int half = count / 2;
    ReturnSlots(sizeClass, slots, half);
    std::memmove(slots, slots + half, size_t(count - half) * sizeof(void*));
    cache.classes[sizeClass].count = uint16_t(count - half);
}

// A page's whole list of freed slots is taken off the page under the lock
// and walked after it: the walk reads each slot, often a cache miss, which
// under the lock would keep the class's other threads waiting. The slots
// of a list taken off are this call's alone (a slot freed meanwhile goes to
// the page's new list), so walking them needs no lock. A list longer than
// the slots still wanted is walked under the lock, as is any list once
// kDetachedLists are waiting.
int SegmentHeap::FetchSlots(int sizeClass, int count, void** slots, PageRecord** own, int thread)
{
    static constexpr int kDetachedLists = 8;
    struct Detached
    {
        void* head;
        int at;
        int count;
    } detached[kDetachedLists];
    int detachedCount = 0;
    ClassPages& pages = m_Classes[sizeClass];
    Acquire(pages.locked);
    int taken = 0;
    while (taken < count)
    {
        PageRecord* page;
        if (own)
        {
            page = *own;
            if (page && page->used == InfoOf(page).capacity.load(std::memory_order_relaxed))
            {
                page->owned = false; // full: it rejoins the list when a slot comes back
                page = nullptr;
            }
            if (!page)
            {
                ThreadPages& home = m_ThreadPages[thread];
                if ((page = home.partial[sizeClass]) != nullptr)
                    Unlink(home.partial[sizeClass], page);
                else if ((page = pages.partial) != nullptr)
                    Unlink(pages.partial, page);
                else if (!(page = NewSpan(sizeClass)))
                {
                    *own = nullptr;
                    break;
                }
                page->owned = true;
                page->home = uint8_t(thread);
                page->homeEpoch = home.epoch[sizeClass];
                *own = page;
            }
        }
        else if (!(page = pages.partial))
        {
            if (!(page = NewSpan(sizeClass)))
                break;
            Link(pages.partial, page);
        }
        const PageInfo& info = InfoOf(page);
        const uint32_t capacity = info.capacity.load(std::memory_order_relaxed);
        // Every carved slot is out or in the page's list.
        const uint32_t listed = page->carved - page->used;
        if (listed && listed <= uint32_t(count - taken) && detachedCount < kDetachedLists)
        {
            detached[detachedCount++] = {page->freeList, taken, int(listed)};
            page->freeList = nullptr;
            page->used += listed;
            taken += int(listed);
        }
        while (taken < count && page->used < capacity)
        {
            void* slot = page->freeList;
            if (slot)
                page->freeList = SegmentFreeLink(slot);
            else
                slot = SpanStart(page) + size_t(page->carved++) * info.slotSize.load(std::memory_order_relaxed);
            slots[taken++] = slot;
            ++page->used;
        }
        if (!own && page->used == capacity)
            Unlink(pages.partial, page);
    }
    Release(pages.locked);
    for (int list = 0; list < detachedCount; ++list)
    {
        void* slot = detached[list].head;
        void** out = slots + detached[list].at;
        for (int i = 0; i < detached[list].count; ++i)
        {
            out[i] = slot;
            slot = SegmentFreeLink(slot);
        }
    }
    return taken;
}

void SegmentHeap::Disown(int sizeClass, PageRecord* page)
{
    ClassPages& pages = m_Classes[sizeClass];
    Locked lock(pages.locked);
    page->owned = false;
    if (page->used < InfoOf(page).capacity.load(std::memory_order_relaxed))
        Link(ListOf(sizeClass, page), page);
}

PageRecord*& SegmentHeap::ListOf(int sizeClass, PageRecord* page)
{
    if (page->home != AllocatorThreadSlot::kSharedSlot)
    {
        ThreadPages& home = m_ThreadPages[page->home];
        if (home.epoch[sizeClass] == page->homeEpoch)
            return home.partial[sizeClass];
        page->home = AllocatorThreadSlot::kSharedSlot;
    }
    return m_Classes[sizeClass].partial;
}

// An empty page goes back to its segment unless the shared list has no
// other page with room.
void SegmentHeap::Orphan(int sizeClass, int thread)
{
    ClassPages& pages = m_Classes[sizeClass];
    Locked lock(pages.locked);
    ThreadPages& home = m_ThreadPages[thread];
    while (PageRecord* page = home.partial[sizeClass])
    {
        Unlink(home.partial[sizeClass], page);
        page->home = AllocatorThreadSlot::kSharedSlot;
        if (page->used == 0 && pages.partial)
            ReleaseSpan(page);
        else
            Link(pages.partial, page);
    }
    ++home.epoch[sizeClass];
}

// Each run of slots of one page is linked up before the lock is taken (a
// slot's link is a store to memory that is often not in the cache), in the
// order the slots would join the page's list one by one; under the lock a
// run joins its page's list as a whole. The page of a slot that is out
// stays as it is, so it is found without the lock.
void SegmentHeap::ReturnSlots(int sizeClass, void* const* slots, int count)
{
    static constexpr int kRuns = 64;
    struct Run
    {
        PageRecord* page;
        void* first; // its link goes to the page's list
        void* last;  // the new head of the page's list
        uint32_t count;
    } runs[kRuns];
    ClassPages& pages = m_Classes[sizeClass];
    while (count > 0)
    {
        int runCount = 0, linked = 0;
        for (; linked < count; ++linked)
        {
            void* slot = slots[linked];
            PageRecord* page = PageOf(slot);
            if (runCount && runs[runCount - 1].page == page)
            {
                Run& run = runs[runCount - 1];
                SetSegmentFreeLink(slot, run.last);
                run.last = slot;
                ++run.count;
                continue;
            }
            if (runCount == kRuns)
                break;
            runs[runCount++] = {page, slot, slot, 1};
        }
        Locked lock(pages.locked);
        for (int i = 0; i < runCount; ++i)
        {
            const Run& run = runs[i];
            PageRecord* page = run.page;
            SetSegmentFreeLink(run.first, page->freeList);
            page->freeList = run.last;
            const bool wasFull = page->used == InfoOf(page).capacity.load(std::memory_order_relaxed);
            page->used -= run.count;
            if (page->owned)
                continue; // its thread takes the slots again
            PageRecord*& list = ListOf(sizeClass, page);
            if (wasFull)
                Link(list, page);
            // An empty page goes back to its segment unless it is the only
            // page with room in its list.
            if (page->used == 0 && (list != page || page->next))
            {
                Unlink(list, page);
                ReleaseSpan(page);
            }
        }
        slots += linked;
        count -= linked;
    }
}

PageRecord* SegmentHeap::NewSpan(int sizeClass)
{
    const int units = ClassUnits(sizeClass);
    HeapSegment* segment = nullptr;
    int first = -1;
    LockSegments();
    for (HeapSegment* candidate = m_Segments; candidate && first < 0; candidate = candidate->next)
        if ((first = FindRun(candidate->freeUnits, units)) >= 0)
            segment = candidate;
    if (!segment && (segment = NewSegment()) != nullptr)
        first = FindRun(segment->freeUnits, units);
    if (!segment)
    {
        UnlockSegments();
        return nullptr;
    }
    if (segment->usedUnits == 0)
        --m_EmptySegments;
    segment->freeUnits &= ~RunMask(first, units);
    segment->usedUnits += units;
    UnlockSegments();

    PageRecord* page = &segment->pages[first];
    PageInfo& info = segment->info[first];
    const size_t slotSize = ClassSize(sizeClass);
    page->units = uint8_t(units);
    info.slotSize.store(uint32_t(slotSize), std::memory_order_relaxed);
    info.capacity.store(uint32_t(size_t(units) * kUnitSize / slotSize), std::memory_order_relaxed);
    page->owned = false;
    page->home = uint8_t(AllocatorThreadSlot::kSharedSlot);
    page->homeEpoch = 0;
    page->used = 0;
    page->carved = 0;
    page->freeList = nullptr;
    page->prev = page->next = nullptr;
    for (int unit = first; unit < first + units; ++unit)
    {
        segment->unitClass[unit].store(uint8_t(sizeClass), std::memory_order_relaxed);
        segment->info[unit].firstUnit.store(uint8_t(first), std::memory_order_relaxed);
    }
    return page;
}

void SegmentHeap::ReleaseSpan(PageRecord* page)
{
    HeapSegment* segment = SegmentOf(page);
    const int first = int(page - segment->pages);
    const int units = page->units;
    segment->info[first].capacity.store(0, std::memory_order_relaxed);
    for (int unit = first; unit < first + units; ++unit)
        segment->info[unit].firstUnit.store(0, std::memory_order_relaxed);

    LockSegments();
    segment->freeUnits |= RunMask(first, units);
    segment->usedUnits -= units;
    // One empty segment stays for the next span.
    const bool unmap = segment->usedUnits == 0 && m_EmptySegments > 0;
    if (unmap)
        Unlink(m_Segments, segment);
    else if (segment->usedUnits == 0)
        ++m_EmptySegments;
    UnlockSegments();
    if (unmap)
    {
        Unregister(segment, segment->mappedBytes);
        m_UnmapPages(segment, segment->mappedBytes);
    }
}

HeapSegment* SegmentHeap::MapSegment(size_t bytes, size_t alignment, bool large)
{
    void* pages = m_MapPages(bytes, alignment);
    if (!pages)
        return nullptr;
    HeapSegment* segment = new (pages) HeapSegment();
    segment->large = large;
    segment->mappedBytes = bytes;
    return segment;
}

// Enters a segment set up in full into the map; unmaps it when the map has
// no room.
bool SegmentHeap::Publish(HeapSegment* segment)
{
    if (Register(segment, segment->mappedBytes, m_Tag | (segment->large ? 1 : 0)))
        return true;
    m_UnmapPages(segment, segment->mappedBytes);
    return false;
}

// Under the segment lock.
HeapSegment* SegmentHeap::NewSegment()
{
    HeapSegment* segment = MapSegment(kSegmentSize, kSegmentSize, false);
    if (!segment)
        return nullptr;
    segment->freeUnits = ~uint64_t(0) << kFirstDataUnit;
    segment->usedUnits = 0;
    for (int unit = 0; unit < kFirstDataUnit; ++unit)
        segment->unitClass[unit].store(uint8_t(kHeaderUnitClass), std::memory_order_relaxed);
    // Every slot is poisoned until it is handed out.
    SanitizerPoisoning::Poison(reinterpret_cast<char*>(segment) + kDataOffset, kSegmentSize - kDataOffset);
    if (!Publish(segment))
        return nullptr;
    Link(m_Segments, segment);
    ++m_EmptySegments;
    return segment;
}

// The mapping covers whole 4 MB granules, even where the block ends
// earlier: the segment map answers for every address of a granule it
// holds, so no other mapping (the system heap's own among them) may ever
// be placed in the rest of one. The pages past the block are never
// touched and cost address space only.
void* SegmentHeap::AllocateLarge(size_t size, size_t alignment)
{
    // An alignment beyond a segment's would map (and, under the address
    // sanitizer, poison) that much address space again for the padding
    // alone: such a request is not served.
    if (alignment > kSegmentSize)
        return nullptr;
    size_t offset, bytes;
    if (AddOverflows(sizeof(HeapSegment) + SanitizerPoisoning::kRedZone, alignment - 1, &offset))
        return nullptr;
    offset &= ~(alignment - 1);
    // Even an empty block lies inside its mapping: at the mapping's very end
    // no allocator would own it.
    if (AddOverflows(offset, size ? size : 1, &bytes) || AddOverflows(bytes, kSegmentSize - 1, &bytes))
        return nullptr;
    bytes &= ~(kSegmentSize - 1);
    HeapSegment* segment = MapSegment(bytes, alignment > kSegmentSize ? alignment : kSegmentSize, true);
    if (!segment)
        return nullptr;
    segment->largeBlock = uintptr_t(segment) + offset;
    segment->largeSizePlusOne.store(size + 1, std::memory_order_relaxed);
    // The padding after the header and the mapping past the block are
    // poisoned under the address sanitizer.
    SanitizerPoisoning::Poison(reinterpret_cast<char*>(segment) + sizeof(HeapSegment), offset - sizeof(HeapSegment));
    SanitizerPoisoning::Poison(reinterpret_cast<char*>(segment) + offset + size, bytes - offset - size);
    if (!Publish(segment))
        return nullptr;
    LockSegments();
    Link(m_LargeSegments, segment);
    UnlockSegments();
    return reinterpret_cast<void*>(segment->largeBlock);
}

void SegmentHeap::FreeLarge(HeapSegment* segment)
{
    segment->largeSizePlusOne.store(0, std::memory_order_relaxed);
    LockSegments();
    Unlink(m_LargeSegments, segment);
    UnlockSegments();
    Unregister(segment, segment->mappedBytes);
    m_UnmapPages(segment, segment->mappedBytes);
}

void SegmentHeap::LockSegments()
{
    Acquire(m_SegmentsLocked);
}

void SegmentHeap::UnlockSegments()
{
    Release(m_SegmentsLocked);
}

// In the order the heap's own paths take them: the thread-end callbacks
// (which return slots), each class, then the segments. No path holds two
// class locks, so taking all of them cannot wait on a thread that waits on
// one of ours.
void SegmentHeap::PrepareFork()
{
    AllocatorThreadSlot::LockCallbacks();
    Acquire(s_HeapsLocked);
    for (SegmentHeap* heap = s_Heaps; heap; heap = heap->m_NextHeap)
        heap->LockAll();
    // Last: a thread holding one of the heaps' locks may be mapping pages.
    LowLevelAllocator::LockPagesForFork();
}

// In the parent and in the child alike.
void SegmentHeap::AfterFork()
{
    LowLevelAllocator::UnlockPagesAfterFork();
    for (SegmentHeap* heap = s_Heaps; heap; heap = heap->m_NextHeap)
        heap->UnlockAll();
    Release(s_HeapsLocked);
    AllocatorThreadSlot::UnlockCallbacks();
}

void SegmentHeap::LockAll()
{
    for (ClassPages& pages : m_Classes)
        Acquire(pages.locked);
    LockSegments();
}

void SegmentHeap::UnlockAll()
{
    UnlockSegments();
    for (ClassPages& pages : m_Classes)
        Release(pages.locked);
}
