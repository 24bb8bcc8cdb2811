#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

// Hands out blocks of one fixed size from large chunks ("bubbles") taken
// from the engine allocator, with a free list threaded through the free
// blocks. A pool only grows: blocks go back to the free list, bubbles go
// back to the allocator only through FreeAllBubbles or destruction. The pool
// has no lock; callers that share one across threads lock around it. A
// block holds the free-list link, so blocks are at least one pointer wide.
class FixedBlockPool
{
public:
    FixedBlockPool(bool threadSafe, const char* name, int blockSize, int bubbleSize, MemLabel label);
    ~FixedBlockPool();

    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(m_BlockSize); }
    void Deallocate(void* block);
    void FreeAllBubbles();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemLabel GetLabel() const { return m_Label; }

    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

private:
    void AllocateBubble();

    unsigned m_BlockSize;
    unsigned m_BubbleSize;
    unsigned m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList;
    MemLabel m_Label;
};

// Pools made for container nodes are registered so that engine shutdown
// frees them all. Registered pool objects are allocated under PoolAlloc.
void RegisterFixedBlockPool(FixedBlockPool* pool);
void CreatePoolRegistry();
void DestroyRegisteredPools();
// Number of registered pools; -1 while the registry is absent.
int GetRegisteredPoolCount();
