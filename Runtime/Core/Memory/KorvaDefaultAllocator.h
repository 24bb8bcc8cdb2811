#pragma once

#include <cstring>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/HeapBlockHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/PointerBitmap.h"
#include "Runtime/Core/Threads/Mutex.h"

// The general heap allocator: every block is its own system-heap block with
// a heap block header in front, and a pointer bitmap answers which blocks
// are this allocator's. Statistics and the bitmap change under the mutex;
// the system-heap calls themselves run outside it.
template <class LowLevel = LowLevelAllocator> class KorvaDefaultAllocator : public BaseAllocator
{
public:
    // Bookkeeping counted for every live block besides the bitmap nodes.
    static constexpr size_t kBlockBookKeeping = 19;

    explicit KorvaDefaultAllocator(const char* name) : BaseAllocator(name) {}
    ~KorvaDefaultAllocator() override {}

    void* Allocate(size_t size, size_t alignment) override
    {
        size_t real;
        if (!HeapBlockHeader::RealSize(size, alignment, &real) || (size >> (sizeof(size_t) * 8 - 1)))
            return nullptr;
        void* memory = LowLevel::Malloc(real);
        if (!memory)
            return nullptr;
        void* block = HeapBlockHeader::Place(memory, HeapBlockHeader::GapFor(memory, alignment), size);
        if (!RegisterAllocation(block))
        {
            LowLevel::Free(memory);
            return nullptr;
        }
        return block;
    }

    // Moves the block into a fresh system block. The new block is tracked
    // before the old one is let go, so a failure at any step (system heap or
    // bitmap node) leaves the old block valid and tracked.
    void* Reallocate(void* block, size_t size, size_t alignment) override
    {
        if (!block)
            return Allocate(size, alignment);
        void* fresh = Allocate(size, alignment);
        if (!fresh)
            return nullptr;
        const size_t oldSize = HeapBlockHeader::RequestedSize(block);
        std::memcpy(fresh, block, oldSize < size ? oldSize : size);
        Deallocate(block);
        return fresh;
    }

    void Deallocate(void* block) override
    {
        if (!block)
            return;
        UnregisterAllocation(block);
        LowLevel::Free(HeapBlockHeader::UnderlyingMemory(block));
    }

    bool Contains(const void* block) const override
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Bitmap.Test(block);
    }

    size_t BlockRequestedSize(const void* block) const override { return HeapBlockHeader::RequestedSize(block); }
    void* GetBlockStart(void* block) const override { return block; }

private:
    bool RegisterAllocation(const void* block)
    {
        const size_t size = HeapBlockHeader::RequestedSize(block);
        Mutex::AutoLock lock(m_Mutex);
        long created = m_Bitmap.Set(block);
        if (created < 0)
            return false;
        AddAllocationStatistics(size, kBlockBookKeeping + size_t(created));
        m_ReservedBytes += size + kBlockBookKeeping;
        return true;
    }

    void UnregisterAllocation(const void* block)
    {
        const size_t size = HeapBlockHeader::RequestedSize(block);
        Mutex::AutoLock lock(m_Mutex);
        long freed = m_Bitmap.Clear(block);
        RemoveAllocationStatistics(size, kBlockBookKeeping + size_t(freed));
        m_ReservedBytes -= size + kBlockBookKeeping;
    }

    mutable Mutex m_Mutex;
    PointerBitmap<LowLevel> m_Bitmap;
};
