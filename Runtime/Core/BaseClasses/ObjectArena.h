#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

struct LowLevelAllocator;
template <class LowLevel> class KorvaDefaultAllocator;

// The memory a load places its objects in: for every object size, blocks of
// equal slots taken straight from the system's pages, so that making an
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
// placement to free.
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
    // `label`; null when the arena cannot serve the request.
    void* Place(size_t size, MemLabel label);

    // Frees a slot that Place returned (the object is already destroyed).
    static void Free(void* slot);
    // Whether `memory` lies in a block of any arena still mapped; takes a
    // lock, for the rare frees that do not know where an object lives.
    static bool IsPlaced(const void* memory);

    // Blocks this arena holds (for the arena's own tests).
    size_t GetBlockCount() const;
    // Blocks mapped by all arenas and not yet released.
    static size_t GetMappedBlockCount();

    struct Block;

private:
    struct Lane
    {
        Block* current = nullptr;
    };
    Block* NewBlock(Lane& lane, size_t slotSize, size_t objectSize, MemLabel label,
                    KorvaDefaultAllocator<LowLevelAllocator>* heap);
    void* PlaceInBlock(Block* block);
    void ReturnUncounted(Block* block, void* slot);

    // One lane per object size in steps of 8 bytes.
    Lane m_Lanes[kMaxObjectSize / 8 + 1];
    const void* m_OwnerThread;
};
