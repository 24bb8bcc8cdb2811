#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/AllocationStatistics.h"
#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/KorvaDefaultAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"

// The memory a load places its objects in: for every object size, blocks of
// equal slots taken straight from the system's pages (a few released
// blocks' pages are kept for the next blocks made), so that making an
// object is a pop from a free list or a pointer bump and freeing it a push,
// instead of a trip through the label's heap.
//
// Only the thread that first places an object in an arena places objects in
// it; other threads (and sizes above kMaxObjectSize, and labels that no
// default heap serves) get null and take the ordinary heap path.
//
// Any thread may free a placed object at any time, also after the arena
// itself is gone: a block lives until its arena is gone and its last object
// is freed, whichever comes last. Each placed object counts in its label's
// heap statistics exactly as a heap block of the object's size would, from
// placement to free: its block counts it, and the heap adds the counts of
// the blocks placed under its label when its statistics are read
// (CountPlacedBlocks), so neither a placement nor a free touches the heap.
// The heap's peak takes the blocks' objects when the arena maps blocks and
// when it goes (RaiseHeapPeak).
//
// A lane (one object size) places in its current block until it is full;
// then it takes a block from its list of blocks with room, and maps a new
// block only when that list has none of the label. A block that is not the
// current one goes on the list when a free gives it a slot, once until the
// owner takes it again, so a full lane finds room without looking at the
// blocks it filled, however many it holds.
class ObjectArena
{
public:
    static constexpr size_t kMaxObjectSize = 1024;
    static constexpr size_t kBlockSize = 16384;

    ObjectArena();
    ~ObjectArena();
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;

    // Memory for an object of `size` bytes (16-byte aligned) counted under
    // `label`; null when the arena cannot serve the request. Inline for the
    // common case: a slot of the lane's current block of the label, on the
    // owner's thread.
    void* Place(size_t size, MemLabel label);

    // Frees a slot that Place returned (the object is already destroyed).
    // Inline for a free on the block owner's thread.
    static void Free(void* slot);

    // Slots for many objects of one size and label placed one after another
    // on the owner's thread, as a file's read makes a run of objects of one
    // class: what Place checks of the request, the thread and the lane's
    // current block is checked once when the run starts, each object then
    // takes the block's next free or untouched slot (as Place would give
    // it), and the run's placements are counted once, when it ends. Next
    // gives null when the run cannot start or the block has no slot left
    // that way; the caller then places that object through Place (which may
    // move the lane to another block) and starts the run again after it.
    //
    // The run holds the block's free list and untouched end itself from
    // Start to End, which hands them back to the block: each slot taken is
    // then one load from the last, with no store to the block and reload of
    // it in between. Between the two the owner thread places nothing in the
    // block and frees nothing to it other than through the run (a run's
    // loop makes only its own objects and reads their fields; the caller
    // ends the run before it makes or frees any other object).
    struct Block;
    class RunPlacement
    {
    public:
        RunPlacement() = default;
        RunPlacement(const RunPlacement&) = delete;
        RunPlacement& operator=(const RunPlacement&) = delete;
        ~RunPlacement() { End(); }
        // Ends the run before (if any) and starts one in `arena` (null: none).
        void Start(ObjectArena* arena, size_t size, MemLabel label);
        void* Next();
        // Hands the block's free list and end back and counts the run's
        // placements in it; Next gives null after it.
        void End();

    private:
        Block* m_Block = nullptr;
        int64_t m_Placed = 0;
        // The block's free list and untouched end while the run holds them.
        void* m_Local = nullptr;
        char* m_Bump = nullptr;
        char* m_End = nullptr;
        size_t m_SlotSize = 0;
    };
    // Whether `memory` lies in a block of any arena still mapped; takes a
    // lock, for the rare frees that do not know where an object lives.
    static bool IsPlaced(const void* memory);

    // Blocks this arena holds (for the arena's own tests).
    size_t GetBlockCount() const;
    // Blocks mapped by all arenas and not yet released.
    static size_t GetMappedBlockCount();
    // Released blocks whose pages are kept for the next blocks to take.
    static size_t GetKeptBlockCount();

    struct RoomLists; // below

    // A block: this header, then equal slots up to the block's end. Blocks
    // are aligned to their size, so a slot finds its header by masking its
    // address.
    //
    // The owner counts its placements in `placed` alone (a plain load and
    // store, which other threads may read); every free, from any thread,
    // takes one from `state`. When the arena goes it adds its placements and
    // the detached mark to `state`, which from then on holds the mark plus
    // the live objects; whoever brings it to "detached, none live" unmaps
    // the block. So a placement costs no atomic operation and a free one,
    // and the block's live objects, which the heap statistics sum, are
    // `placed` + `state` while the arena lives and `state` - the mark after.
    //
    // `freed` is a stack of slots freed by threads other than the owner (any
    // thread pushes, only the owner takes the whole stack); `local` holds the
    // owner's own frees and is touched by the owner alone.
    //
    // `roomMark` says who may look at the block's room: kHeld while the
    // block is its lane's current one, on the lane's list of blocks with
    // room or in the owner's hands; kOffList once the owner let it go full.
    // The free that moves it from kOffList to kHeld puts it on the list
    // (linked by `nextWithRoom`), so it is there at most once.
    struct Block
    {
        static constexpr int64_t kDetached = int64_t(1) << 62;
        static constexpr uint32_t kOffList = 0;
        static constexpr uint32_t kHeld = 1;

        std::atomic<int64_t> state;
        std::atomic<int64_t> placed;
        uint32_t slotSize;
        uint32_t objectSize;
        MemLabel label;
        std::atomic<uint32_t> roomMark;
        // The heap whose statistics count the block's objects.
        KorvaDefaultAllocator<LowLevelAllocator>* heap;
        std::atomic<void*> freed;
        void* local;
        char* bump; // the untouched slots start here and end at the block's end
        const void* ownerThread;
        Block* next; // the lane's next block, for the owner
        Block* nextWithRoom;
        // The lists of blocks with room of the block's arena.
        RoomLists* rooms;
        // All mapped blocks, for the statistics' sums (under their lock).
        Block* previousMapped;
        Block* nextMapped;
    };

    static constexpr size_t kLaneCount = kMaxObjectSize / 8 + 1;

    // Each lane's list of blocks with room, which any thread's free pushes
    // on and the owner takes whole. It lives apart from the arena, until the
    // arena and every one of its blocks are gone (`references`: one for the
    // arena, one for each block still mapped), so a free after the arena is
    // gone still finds it.
    struct RoomLists
    {
        std::atomic<int64_t> references;
        std::atomic<Block*> heads[kLaneCount];
    };

    // The calling thread's identity: the address of a thread-local byte.
    static const void* CurrentThreadTag() { return &t_ThreadTag; }

    // The slot whose object the calling thread is constructing, set around
    // the constructor's run: an object made there lives under a label a
    // default heap serves, so its constructor sets the heap flag without
    // asking the router.
    static KORVA_MEMORY_THREAD_LOCAL const void* t_SlotBeingFilled;

private:
    struct Lane
    {
        Block* current = nullptr;
        Block* blocks = nullptr; // all of the lane's blocks, through `next`
        // Blocks of the lane with room that the owner took from the lane's
        // list (or let go with room when the lane changed label).
        Block* withRoom = nullptr;
    };
    Block* NewBlock(Lane& lane, size_t slotSize, size_t objectSize, MemLabel label,
                    KorvaDefaultAllocator<LowLevelAllocator>* heap);
    void* PlaceInBlock(Block* block);
    void* PlaceSlow(size_t size, MemLabel label);
    // The lane's current block leaves it: kept in the owner's hands when it
    // has room, let go off the list when full.
    void LetGoOfCurrent(Lane& lane);
    // A block of the lane with room of `label`, taken off its lists; null
    // when none.
    Block* TakeBlockWithRoom(Lane& lane, size_t laneIndex, MemLabel label);
    // Puts a block that a free gave a slot on its lane's list, when it is
    // off the list.
    static void ListBlockWithRoom(Block* block);
    static void FreeFromOtherThread(void* slot);
    static void ReleaseBlock(Block* block);
    static void DropRoomLists(RoomLists* rooms);
    static Block* BlockOf(const void* slot)
    {
        return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(slot) & ~(kBlockSize - 1));
    }
    static char* EndOf(Block* block) { return reinterpret_cast<char*>(block) + kBlockSize; }
    // Placements on the owner's thread: only the owner writes `placed`.
    static void CountPlacement(Block* block, int64_t count = 1)
    {
        block->placed.store(block->placed.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
        t_RouterHeapAllocations += size_t(count);
    }
    // The lane's current block when a placement of `size` and `label` may
    // take its next slot without the slow path: a size the lanes serve, the
    // owner's thread, the router still set up, and the block of that label.
    // Null otherwise. After the router's tear-down the heaps are gone (and
    // the router is never set up again): the arena declines, as it does
    // before set-up.
    Block* FastBlockFor(size_t size, MemLabel label) const;
    // The block's next slot on the owner's thread: the owner's own frees
    // first, then (when no other thread freed any) the block's untouched
    // end; null when neither has one.
    static void* TakeFastSlot(Block* block)
    {
        return TakeSlot(block, block->local, block->bump, EndOf(block), block->slotSize);
    }
    // That order of slots on a free list and untouched end held apart from
    // the block (the block's own, or a run's copies of them), which it
    // advances past the slot it gives; `end` is the block's end.
    static void* TakeSlot(Block* block, void*& local, char*& bump, const char* end, size_t slotSize);
    static int64_t LiveObjects(const Block* block);
    // The live objects and their bytes in the blocks placed for `heap`.
    static PlacedBlockTotals CountPlacedFor(const void* heap);
    static PlacedBlockTotals CountPlacedForLocked(const void* heap); // under the mapped blocks' lock
    // Raises `heap`'s peak to its allocated bytes with the live objects of
    // the blocks placed for it: a placement or a free leaves the peak alone,
    // so the owner reports the figure when it maps blocks and when the arena
    // goes (the bound is beside the heap's PeakAllocatedBytes).
    static void RaiseHeapPeak(KorvaDefaultAllocator<LowLevelAllocator>* heap);
    // A free slot's first word links it to the next free slot.
    KORVA_NO_SANITIZE_ADDRESS static void* NextFree(void* slot) { return *static_cast<void**>(slot); }
    KORVA_NO_SANITIZE_ADDRESS static void SetNextFree(void* slot, void* next) { *static_cast<void**>(slot) = next; }

    static KORVA_MEMORY_THREAD_LOCAL char t_ThreadTag;

    // One lane per object size in steps of 8 bytes.
    Lane m_Lanes[kLaneCount];
    RoomLists* m_Rooms; // made with the first block
    const void* m_OwnerThread;
    // Blocks mapped since the heap's peak last took the placed objects.
    size_t m_BlocksSinceReport;
};

inline ObjectArena::Block* ObjectArena::FastBlockFor(size_t size, MemLabel label) const
{
    if (size - 1 < kMaxObjectSize && size % 8 == 0 && m_OwnerThread == CurrentThreadTag() &&
        g_AllocatorRouterActive.load(std::memory_order_acquire))
        if (Block* block = m_Lanes[size / 8].current; block && block->label == label)
            return block;
    return nullptr;
}

inline void* ObjectArena::TakeSlot(Block* block, void*& local, char*& bump, const char* end, size_t slotSize)
{
    void* slot = local;
    if (slot)
        local = NextFree(slot);
    else if (!block->freed.load(std::memory_order_relaxed) && size_t(end - bump) >= slotSize)
    {
        slot = bump;
        bump += slotSize;
    }
    return slot;
}

inline void* ObjectArena::Place(size_t size, MemLabel label)
{
    // The rest takes the slow path.
    if (Block* block = FastBlockFor(size, label))
        if (void* slot = TakeFastSlot(block))
        {
            CountPlacement(block);
            SanitizerPoisoning::Unpoison(slot, block->objectSize);
            return slot;
        }
    return PlaceSlow(size, label);
}

inline void ObjectArena::RunPlacement::Start(ObjectArena* arena, size_t size, MemLabel label)
{
    End();
    // Place's checks, made once for the run.
    m_Block = arena ? arena->FastBlockFor(size, label) : nullptr;
    if (Block* const block = m_Block)
    {
        m_Local = block->local;
        m_Bump = block->bump;
        m_End = EndOf(block);
        m_SlotSize = block->slotSize;
    }
}

inline void* ObjectArena::RunPlacement::Next()
{
    Block* const block = m_Block;
    if (!block)
        return nullptr;
    // Place's order of slots on the run's copies, counted at the run's end.
    void* const slot = TakeSlot(block, m_Local, m_Bump, m_End, m_SlotSize);
    if (!slot)
        return nullptr;
    ++m_Placed;
    SanitizerPoisoning::Unpoison(slot, block->objectSize);
    return slot;
}

inline void ObjectArena::RunPlacement::End()
{
    Block* const block = m_Block;
    if (!block)
        return;
    block->local = m_Local;
    block->bump = m_Bump;
    if (m_Placed)
    {
        CountPlacement(block, m_Placed);
        m_Placed = 0;
    }
    m_Block = nullptr;
}

inline void ObjectArena::Free(void* slot)
{
    Block* block = BlockOf(slot);
    if (block->ownerThread != CurrentThreadTag())
    {
        FreeFromOtherThread(slot);
        return;
    }
    SanitizerPoisoning::Poison(slot, block->slotSize);
    SetNextFree(slot, block->local);
    block->local = slot;
    // The owner let the block go full: it has room now.
    if (block->roomMark.load(std::memory_order_relaxed) == Block::kOffList)
        ListBlockWithRoom(block);
    if (block->state.fetch_sub(1, std::memory_order_acq_rel) == (Block::kDetached | 1u))
        ReleaseBlock(block);
}
