#include "Runtime/Core/BaseClasses/ObjectArena.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include <pthread.h>

#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/KorvaDefaultAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"

namespace
{
constexpr size_t kHeaderSize = 128;
static_assert(sizeof(ObjectArena::Block) <= kHeaderSize, "the block header outgrows its room");

// Mapped blocks by address, for the frees that only have an address; kept
// for the life of the process (blocks may be freed during static
// destruction).
std::mutex& RegistryLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::set<uintptr_t>& Registry()
{
    static std::set<uintptr_t>* blocks = new std::set<uintptr_t>;
    return *blocks;
}

// The same blocks linked through their headers, for the heap statistics'
// sums. A lock of their own, never held across an allocation: the
// registry's lock is held while its set allocates, and a failed allocation's
// report reads the statistics.
std::mutex& MappedListLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
ObjectArena::Block* s_FirstMapped = nullptr;
size_t s_MappedCount = 0; // the list's length

// An arena reports its heap's figure to the peak once it has mapped this
// share of all mapped blocks since its last report (and at least one
// block): each report walks every mapped block, so a load's reports cost a
// fixed walk per block it maps, however many blocks stay mapped.
constexpr size_t kBlocksPerReportShare = 32;

// Released blocks' pages kept mapped for the next blocks (of any arena) to
// take, up to kKeptBlocks: a load of a small file maps one block and lets
// it go with the file, and a block's mapping and release cost three system
// calls and its first touches a fault a page, more than the rest of such a
// load's making of its objects. Linked through their first word; poisoned
// while kept. The lock is set up with the process, so the first block
// taken allocates nothing, and is never torn down (blocks may be freed
// during static destruction).
constexpr size_t kKeptBlocks = 16;
class KeptBlocksLocked
{
public:
    KeptBlocksLocked() { pthread_mutex_lock(&s_Lock); }
    ~KeptBlocksLocked() { pthread_mutex_unlock(&s_Lock); }
    KeptBlocksLocked(const KeptBlocksLocked&) = delete;
    KeptBlocksLocked& operator=(const KeptBlocksLocked&) = delete;

private:
    static pthread_mutex_t s_Lock;
};
pthread_mutex_t KeptBlocksLocked::s_Lock = PTHREAD_MUTEX_INITIALIZER;
void* s_KeptBlocks = nullptr;
size_t s_KeptCount = 0;

// Pages for a block: a kept block's, else new ones.
void* TakeBlockPages()
{
    {
        KeptBlocksLocked lock;
        if (void* pages = s_KeptBlocks)
        {
            SanitizerPoisoning::Unpoison(pages, ObjectArena::kBlockSize);
            s_KeptBlocks = *static_cast<void**>(pages);
            --s_KeptCount;
            return pages;
        }
    }
    return LowLevelAllocator::MapPages(ObjectArena::kBlockSize, ObjectArena::kBlockSize);
}

// Keeps a released block's pages, or unmaps them when enough are kept.
void GiveBackBlockPages(void* pages)
{
    {
        KeptBlocksLocked lock;
        if (s_KeptCount < kKeptBlocks)
        {
#if defined(KORVA_ADDRESS_SANITIZER)
            // The leak checker reads mapped pages as roots: a kept block's
            // old objects would keep whatever they pointed to from being
            // reported.
            SanitizerPoisoning::Unpoison(pages, ObjectArena::kBlockSize);
            std::memset(pages, 0, ObjectArena::kBlockSize);
#else
            SanitizerPoisoning::Unpoison(pages, sizeof(void*));
#endif
            *static_cast<void**>(pages) = s_KeptBlocks;
            SanitizerPoisoning::Poison(pages, ObjectArena::kBlockSize);
            s_KeptBlocks = pages;
            ++s_KeptCount;
            return;
        }
    }
    SanitizerPoisoning::Unpoison(pages, ObjectArena::kBlockSize);
    LowLevelAllocator::UnmapPages(pages, ObjectArena::kBlockSize);
}
} // namespace

void ObjectArena::DropRoomLists(RoomLists* rooms)
{
    if (rooms->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        rooms->~RoomLists();
        LowLevelAllocator::Free(rooms);
    }
}

void ObjectArena::ReleaseBlock(Block* block)
{
    RoomLists* const rooms = block->rooms;
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        Registry().erase(reinterpret_cast<uintptr_t>(block));
    }
    {
        std::lock_guard<std::mutex> lock(MappedListLock());
        if (block->previousMapped)
            block->previousMapped->nextMapped = block->nextMapped;
        else
            s_FirstMapped = block->nextMapped;
        if (block->nextMapped)
            block->nextMapped->previousMapped = block->previousMapped;
        --s_MappedCount;
    }
    GiveBackBlockPages(block);
    DropRoomLists(rooms);
}

KORVA_MEMORY_THREAD_LOCAL char ObjectArena::t_ThreadTag;
KORVA_MEMORY_THREAD_LOCAL const void* ObjectArena::t_SlotBeingFilled;

ObjectArena::ObjectArena() : m_Rooms(nullptr), m_OwnerThread(nullptr), m_BlocksSinceReport(0) {}

ObjectArena::~ObjectArena()
{
    // The objects still placed enter their heaps' peaks before the arena
    // lets its blocks go, once for each heap its blocks count for.
    KorvaDefaultAllocator<LowLevelAllocator>* reported[8];
    size_t reportedCount = 0;
    for (const Lane& lane : m_Lanes)
        for (const Block* block = lane.blocks; block; block = block->next)
            if (std::find(reported, reported + reportedCount, block->heap) == reported + reportedCount)
            {
                if (reportedCount < 8)
                    reported[reportedCount++] = block->heap;
                RaiseHeapPeak(block->heap);
            }
    for (Lane& lane : m_Lanes)
    {
        Block* block = lane.blocks;
        while (block)
        {
            Block* next = block->next;
            // No one takes from the lists from here on: frees stop putting
            // the block on them (a free already doing so still may, into
            // lists that outlive the arena while the block is mapped).
            block->roomMark.store(Block::kHeld, std::memory_order_relaxed);
            const int64_t placed = block->placed.load(std::memory_order_relaxed);
            const int64_t before = block->state.fetch_add(Block::kDetached + placed, std::memory_order_acq_rel);
            if (before + placed == 0)
                ReleaseBlock(block);
            block = next;
        }
        lane.current = lane.blocks = lane.withRoom = nullptr;
    }
    if (m_Rooms)
        DropRoomLists(m_Rooms);
}

ObjectArena::Block* ObjectArena::NewBlock(Lane& lane, size_t slotSize, size_t objectSize, MemLabel label,
                                          KorvaDefaultAllocator<LowLevelAllocator>* heap)
{
    if (!m_Rooms)
    {
        void* memory = LowLevelAllocator::Calloc(1, sizeof(RoomLists));
        if (!memory)
            return nullptr;
        m_Rooms = new (memory) RoomLists;
        m_Rooms->references.store(1, std::memory_order_relaxed); // the arena's
        for (std::atomic<Block*>& head : m_Rooms->heads)
            head.store(nullptr, std::memory_order_relaxed);
    }
    void* pages = TakeBlockPages();
    if (!pages)
        return nullptr;
    m_Rooms->references.fetch_add(1, std::memory_order_relaxed);
    Block* block = new (pages) Block;
    block->state.store(0, std::memory_order_relaxed);
    block->placed.store(0, std::memory_order_relaxed);
    block->slotSize = uint32_t(slotSize);
    block->objectSize = uint32_t(objectSize);
    block->label = label;
    block->roomMark.store(Block::kHeld, std::memory_order_relaxed);
    block->heap = heap;
    block->freed.store(nullptr, std::memory_order_relaxed);
    block->local = nullptr;
    block->bump = static_cast<char*>(pages) + kHeaderSize;
    block->ownerThread = m_OwnerThread;
    block->next = lane.blocks;
    block->nextWithRoom = nullptr;
    block->rooms = m_Rooms;
    block->previousMapped = nullptr;
    lane.blocks = block;
    lane.current = block;
    SanitizerPoisoning::Poison(block->bump, size_t(EndOf(block) - block->bump));
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        Registry().insert(reinterpret_cast<uintptr_t>(pages));
    }
    // The heaps' statistics ask the mapped blocks from the first one on.
    static const bool s_CounterSet = (SetPlacedBlockCounter(&CountPlacedFor), true);
    (void)s_CounterSet;
    bool report = false;
    size_t placedBytes = 0;
    {
        std::lock_guard<std::mutex> lock(MappedListLock());
        block->nextMapped = s_FirstMapped;
        if (s_FirstMapped)
            s_FirstMapped->previousMapped = block;
        s_FirstMapped = block;
        ++s_MappedCount;
        // The lane's blocks are full: the objects placed so far enter the
        // peak.
        if (++m_BlocksSinceReport * kBlocksPerReportShare >= s_MappedCount)
        {
            m_BlocksSinceReport = 0;
            placedBytes = CountPlacedForLocked(heap).bytes;
            report = true;
        }
    }
    if (report)
        heap->RaisePeakWithPlacedBytes(placedBytes);
    return block;
}

inline void* ObjectArena::PlaceInBlock(Block* block)
{
    void* slot = block->local;
    if (!slot)
        slot = block->freed.exchange(nullptr, std::memory_order_acquire);
    if (slot)
        block->local = NextFree(slot);
    else if (size_t(EndOf(block) - block->bump) >= block->slotSize)
    {
        slot = block->bump;
        block->bump += block->slotSize;
    }
    else
        return nullptr;
    CountPlacement(block);
    SanitizerPoisoning::Unpoison(slot, block->objectSize);
    return slot;
}

void* ObjectArena::PlaceSlow(size_t size, MemLabel label)
{
    if (size == 0 || size > kMaxObjectSize || size % 8 != 0)
        return nullptr;
    if (!g_AllocatorRouterActive.load(std::memory_order_acquire))
        return nullptr;
    const void* thread = CurrentThreadTag();
    if (m_OwnerThread != thread)
    {
        if (m_OwnerThread)
            return nullptr;
        m_OwnerThread = thread;
    }
    Lane& lane = m_Lanes[size / 8];
    // Mostly the lane's current block is of the label and has room.
    if (Block* current = lane.current; current && current->label == label)
        if (void* slot = PlaceInBlock(current))
            return slot;
    AllocatorRouter& router = GetAllocatorRouter();
    if (!router.IsActive() || !router.IsServedByDefaultHeap(label))
        return nullptr;
    // The label's heap is a default heap, of this type, whenever the router
    // says it is served by one.
    auto* heap = static_cast<KorvaDefaultAllocator<LowLevelAllocator>*>(router.GetAllocatorForLabel(label));

    const size_t slotSize = (size + 15) & ~size_t(15);
    // The current block, when of the label, was tried above and is full.
    if (lane.current)
        LetGoOfCurrent(lane);
    while (Block* block = TakeBlockWithRoom(lane, size / 8, label))
    {
        lane.current = block;
        if (void* slot = PlaceInBlock(block))
            return slot;
        LetGoOfCurrent(lane); // not expected: a block with room stays so until its owner places
    }
    Block* block = NewBlock(lane, slotSize, size, label, heap);
    return block ? PlaceInBlock(block) : nullptr;
}

void ObjectArena::LetGoOfCurrent(Lane& lane)
{
    Block* block = lane.current;
    lane.current = nullptr;
    const bool room = block->local || size_t(EndOf(block) - block->bump) >= block->slotSize ||
                      block->freed.load(std::memory_order_relaxed);
    if (!room)
    {
        // Off the list: the next free puts it there. A free from another
        // thread since the check above saw the block held and left it to
        // us; of the two, one sees the other (the free pushes its slot,
        // then reads the mark; here the mark is written, then the stack
        // read).
        block->roomMark.store(Block::kOffList, std::memory_order_seq_cst);
        uint32_t off = Block::kOffList;
        if (!block->freed.load(std::memory_order_seq_cst) ||
            !block->roomMark.compare_exchange_strong(off, Block::kHeld, std::memory_order_seq_cst))
            return;
    }
    block->nextWithRoom = lane.withRoom;
    lane.withRoom = block;
}

ObjectArena::Block* ObjectArena::TakeBlockWithRoom(Lane& lane, size_t laneIndex, MemLabel label)
{
    // Mostly a lane holds one label, and the first block matches.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (Block** link = &lane.withRoom; *link; link = &(*link)->nextWithRoom)
            if ((*link)->label == label)
            {
                Block* block = *link;
                *link = block->nextWithRoom;
                return block;
            }
        if (pass == 1)
            break;
        // The blocks frees have put on the lane's list since it was last
        // taken join the owner's.
        Block* listed = m_Rooms ? m_Rooms->heads[laneIndex].exchange(nullptr, std::memory_order_acquire) : nullptr;
        if (!listed)
            break;
        Block* last = listed;
        while (last->nextWithRoom)
            last = last->nextWithRoom;
        last->nextWithRoom = lane.withRoom;
        lane.withRoom = listed;
    }
    return nullptr;
}

void ObjectArena::ListBlockWithRoom(Block* block)
{
    uint32_t off = Block::kOffList;
    if (!block->roomMark.compare_exchange_strong(off, Block::kHeld, std::memory_order_seq_cst))
        return; // another free put it there, or the owner took it back
    std::atomic<Block*>& head = block->rooms->heads[block->objectSize / 8];
    Block* first = head.load(std::memory_order_relaxed);
    do
        block->nextWithRoom = first;
    while (!head.compare_exchange_weak(first, block, std::memory_order_release, std::memory_order_relaxed));
}

// A free on a thread other than the block's owner: the slot goes on the
// block's stack of such frees.
void ObjectArena::FreeFromOtherThread(void* slot)
{
    Block* block = BlockOf(slot);
    SanitizerPoisoning::Poison(slot, block->slotSize);
    void* head = block->freed.load(std::memory_order_relaxed);
    do
        SetNextFree(slot, head);
    while (!block->freed.compare_exchange_weak(head, slot, std::memory_order_seq_cst, std::memory_order_relaxed));
    // Before the free's count: the lists live while the block does.
    if (block->roomMark.load(std::memory_order_seq_cst) == Block::kOffList)
        ListBlockWithRoom(block);
    const int64_t before = block->state.fetch_sub(1, std::memory_order_acq_rel);
    if (before == (Block::kDetached | 1u))
        ReleaseBlock(block);
}

bool ObjectArena::IsPlaced(const void* memory)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(BlockOf(memory));
    std::lock_guard<std::mutex> lock(RegistryLock());
    return Registry().count(base) != 0;
}

size_t ObjectArena::GetBlockCount() const
{
    size_t count = 0;
    for (const Lane& lane : m_Lanes)
        for (Block* block = lane.blocks; block; block = block->next)
            ++count;
    return count;
}

size_t ObjectArena::GetMappedBlockCount()
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    return Registry().size();
}

size_t ObjectArena::GetKeptBlockCount()
{
    KeptBlocksLocked lock;
    return s_KeptCount;
}

// `state` is read first: a free it shows came after the placement of its
// slot, which the following read of `placed` then shows as well, so the
// figure is never below the objects live at both reads. Once detached,
// `placed` no longer changes and `state` alone holds the live objects.
int64_t ObjectArena::LiveObjects(const Block* block)
{
    const int64_t state = block->state.load(std::memory_order_acquire);
    if (state > 0)
        return state - Block::kDetached;
    return block->placed.load(std::memory_order_relaxed) + state;
}

PlacedBlockTotals ObjectArena::CountPlacedFor(const void* heap)
{
    std::lock_guard<std::mutex> lock(MappedListLock());
    return CountPlacedForLocked(heap);
}

PlacedBlockTotals ObjectArena::CountPlacedForLocked(const void* heap)
{
    PlacedBlockTotals totals = {0, 0};
    for (const Block* block = s_FirstMapped; block; block = block->nextMapped)
        if (block->heap == heap)
        {
            const size_t live = size_t(LiveObjects(block));
            totals.count += live;
            totals.bytes += live * block->objectSize;
        }
    return totals;
}

void ObjectArena::RaiseHeapPeak(KorvaDefaultAllocator<LowLevelAllocator>* heap)
{
    // After the router's tear-down the heaps are gone.
    if (!g_AllocatorRouterActive.load(std::memory_order_acquire))
        return;
    heap->RaisePeakWithPlacedBytes(CountPlacedFor(heap).bytes);
}
