/*
 * Supplies memory for kinvora constants in three ways: bump allocation over a growing chain of
 * blocks, forwarding to the engine heap, and carving up a buffer the caller owns. In the chain,
 * ordinary requests and reservations both link new blocks at the tail, and the cursor moves only
 * through the newest one. Space left in an older block is not used again.
 */
#include "Runtime/Kinvora/KinvoraMemory.h"

#include <new>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace kinvora
{
namespace memory
{
namespace
{
// Rounds up with a mask, which works only for powers of two; 0 counts as 1. With alignment 8,
// 0x1009 becomes 0x1010.
uint8_t* AlignUp(uint8_t* p, uint32_t alignment)
{
    uintptr_t a = alignment ? alignment : 1;
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

// The header, then the usable area from the next 16-byte boundary.
const size_t kBlockHeaderSpan = (sizeof(ChainedAllocator::Block) + 15) & ~size_t(15);
} // namespace

ChainedAllocator::Block* ChainedAllocator::NewBlock(uint32_t capacity)
{
    void* memory = AllocateMemory(kBlockHeaderSpan + capacity, 16, kMemAnimation, 0, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->begin = static_cast<uint8_t*>(memory) + kBlockHeaderSpan;
    block->capacity = capacity;
    return block;
}

void* ChainedAllocator::Allocate(uint32_t size, uint32_t alignment)
{
    if (!m_Head)
    {
        Block* first = NewBlock(m_BlockSize);
        if (!first)
            return nullptr;
        m_Head = m_Current = first;
        m_Cursor = first->begin;
    }
    // The worst-case alignment slack counts, so a block started here always
    // holds the request.
    uint64_t needed = uint64_t(size) + (alignment ? alignment - 1 : 0);
    // The sum is 64-bit, so a size near 4 GiB cannot wrap and pass the test.
    if (uint64_t(m_Cursor - m_Current->begin) + needed > m_Current->capacity)
    {
        uint64_t capacity = size > m_BlockSize ? size : m_BlockSize;
        if (capacity > 0xFFFFFFFFull)
            return nullptr;
        Block* block = NewBlock(uint32_t(capacity));
        if (!block)
            return nullptr;
        // Linked only once the block exists, so a failed request leaves the chain and cursor as
        // they were.
        m_Current->next = block;
        m_Current = block;
        m_Cursor = block->begin;
    }
    uint8_t* result = AlignUp(m_Cursor, alignment);
    m_Cursor = result + size;
    return result;
}

void* ChainedAllocator::Reserve(uint32_t size)
{
    if (size == 0)
        return nullptr;
    // With a block size of 1024, Reserve(300) makes a 300-byte block on an empty chain and a
    // 1024-byte one on a chain already begun.
    Block* block = NewBlock(m_Head ? (size > m_BlockSize ? size : m_BlockSize) : size);
    if (!block)
        return nullptr;
    if (m_Head)
        m_Current->next = block;
    else
        m_Head = block;
    m_Current = block;
    m_Cursor = block->begin;
    return block->begin;
}

void ChainedAllocator::Reset()
{
    for (Block* block = m_Head; block;)
    {
        // The header lies inside the memory being freed, so the link is read first.
        Block* next = block->next;
        FreeMemory(block, kMemAnimation);
        block = next;
    }
    m_Head = m_Current = nullptr;
    m_Cursor = nullptr;
}

int ChainedAllocator::GetBlockCount() const
{
    int count = 0;
    for (Block* block = m_Head; block; block = block->next)
        ++count;
    return count;
}

uint32_t ChainedAllocator::GetCurrentCapacity() const
{
    return m_Current ? m_Current->capacity : 0;
}

const void* ChainedAllocator::GetCurrentBegin() const
{
    return m_Current ? m_Current->begin : nullptr;
}

void* KinvoraAllocator::Allocate(uint32_t size, uint32_t alignment)
{
    return AllocateMemory(size ? size : 1, alignment < 16 ? 16 : alignment, m_Label, 0, __FILE__, __LINE__);
}

void KinvoraAllocator::Deallocate(void* block)
{
    if (block)
        FreeMemory(block, m_Label);
}

void* InPlaceAllocator::Allocate(uint32_t size, uint32_t alignment)
{
    // The address itself is aligned, not the offset, so a misaligned buffer loses its first bytes.
    // The cursor moves only on success, and a smaller request may still fit after a refusal.
    uint8_t* result = AlignUp(m_Cursor, alignment);
    if (uint64_t(result - m_Begin) + size > m_Size)
        return nullptr;
    m_Cursor = result + size;
    return result;
}
} // namespace memory
} // namespace kinvora
