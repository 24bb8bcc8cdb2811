/*
 * Holds the slow paths of a last-in-first-out allocator: requests that spill to the heap, frees
 * the inline pop declined, resizing and membership tests. Stack and heap blocks share one chain of
 * headers that starts at m_Top. The top, the next free place and the two counters describe that
 * chain together, so code that changes it has to update them all.
 */
#include "Runtime/Core/Memory/StackAllocator.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// If the heap gives no memory, the capacity becomes 0 and the next place equals the limit, so no
// block ever fits and requests go to AllocateOverflow. m_Capacity reads m_Stack and relies on
// being declared after it.
StackAllocator::StackAllocator(size_t capacity, const char* name)
    : BaseAllocator(name), m_Stack(static_cast<char*>(LowLevelAllocator::Malloc(capacity))), m_ChainBytes(0),
      m_Top(nullptr), m_Capacity(m_Stack ? capacity : 0), m_ChainBlocks(0),
      m_NextUser(NextUserAfter(reinterpret_cast<uintptr_t>(m_Stack), 0)),
      m_StackLimit(AlignUpSize(reinterpret_cast<uintptr_t>(m_Stack) + m_Capacity, 16) + kDefaultHeaderSpace),
      m_PushLimit(m_StackLimit)
{
    m_ReservedBytes = m_Capacity;
    SanitizerPoisoning::Poison(m_Stack, m_Capacity);
}

StackAllocator::~StackAllocator()
{
    while (m_Top)
        PopTop();
    LowLevelAllocator::Free(m_Stack);
}

// A block that does not fit into the stack (or a request too large to size)
// is served from the heap and chained in as the new top.
void* StackAllocator::AllocateOverflow(size_t size, size_t alignment)
{
    // The header space is a multiple of the alignment, so an aligned heap block gives an aligned
    // user pointer. With 64-bit pointers, 100 bytes at alignment 16 take 32 of header space and
    // 144 in total.
    const size_t headerSpace = AlignUpSize(kBlockHeaderSize, alignment);
    size_t total;
    if (AddOverflows(size, headerSpace + alignment - 1, &total) || (size >> (sizeof(size_t) * 8 - 1)))
        return nullptr;
    total = AlignUpSize(size + headerSpace, alignment);
    char* start = static_cast<char*>(AllocateMemory(total, alignment, kMemTempOverflow, 0, "", 61));
    if (!start)
        return nullptr;
    void* block = Push(start + headerSpace, size);
    // The distance to the heap block depends on an alignment that is not recorded, so freeing
    // needs the start stored here.
    SetHeaderWord(block, 2, reinterpret_cast<size_t>(start));
    m_NextUser = m_StackLimit; // above an overflow block nothing fits the stack
    return block;
}

void StackAllocator::PopTop()
{
    void* block = m_Top;
    SetTop(PreviousOf(block));
    m_ChainBytes -= SizeOf(block);
    --m_ChainBlocks;
    if (!InStack(block))
        FreeMemory(UnderlyingOf(block), kMemTempOverflow);
    else
        SanitizerPoisoning::Poison(block, SizeOf(block));
}

void StackAllocator::DeallocateSlow(void* block)
{
    if (!block)
        return;
    if (block != m_Top)
    {
        SetHeaderWord(block, 0, HeaderWord(block, 0) | kFreedBit);
        if (InStack(block))
            SanitizerPoisoning::Poison(block, SizeOf(block));
        return;
    }
    PopTop();
    // With A, B and C pushed in that order, freeing B only marks it; freeing C then pops both C
    // and B and leaves A on top.
    while (m_Top && IsFreed(m_Top))
        PopTop();
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (!block)
        return Allocate(size, alignment);
    const size_t oldSize = SizeOf(block);
    const size_t headerSpace = AlignUpSize(kBlockHeaderSize, alignment);
    if (size >> (sizeof(size_t) * 8 - 2))
        return nullptr;

    if (InStack(block))
    {
        char* end = m_Stack + m_Capacity;
        char* freeStart = reinterpret_cast<char*>(AlignUpSize(reinterpret_cast<size_t>(TopEnd()), alignment));
        const bool aligned = (reinterpret_cast<size_t>(block) & (alignment - 1)) == 0;
        // Only the top may grow in place, as an older block has a neighbour after it. With an old
        // size of 100 and 48 bytes left past the rounded end, sizes up to 147 stay and 148 moves.
        if ((block == m_Top || size <= oldSize) && aligned && freeStart <= end &&
            size_t(end - freeStart) + oldSize > size)
        {
            SetHeaderWord(block, 0, size | (HeaderWord(block, 0) & kFreedBit));
            SanitizerPoisoning::Poison(block, oldSize);
            SanitizerPoisoning::Unpoison(block, size);
            m_ChainBytes = m_ChainBytes - oldSize + size;
            if (block == m_Top)
                SetTop(block);
            return block;
        }
    }
    else
    {
        char* underlying = UnderlyingOf(block);
        const size_t offset = size_t(static_cast<char*>(block) - underlying);
        // A heap resize keeps the data at its old offset, which is right only if the new alignment
        // needs the same header space. A block made at 16 has offset 32; resized at 64 it needs 64
        // and is copied below.
        if (offset == headerSpace)
        {
            char* moved = static_cast<char*>(ReallocateMemory(underlying, AlignUpSize(size + headerSpace, alignment),
                                                              alignment, kMemTempOverflow, 0, "", 102));
            if (!moved)
                return nullptr;
            char* user = moved + headerSpace;
            SetHeaderWord(user, 0, size | (HeaderWord(user, 0) & kFreedBit));
            SetHeaderWord(user, 2, reinterpret_cast<size_t>(moved));
            m_ChainBytes = m_ChainBytes - oldSize + size;
            if (block == m_Top)
                SetTop(user);
            else if (user != block)
            {
                // Re-point the newer overflow block that links to the old address.
                void* entry = m_Top;
                while (entry && !InStack(entry) && PreviousOf(entry) != block)
                    entry = PreviousOf(entry);
                if (entry && !InStack(entry))
                    SetHeaderWord(entry, 1, reinterpret_cast<size_t>(user));
                else
                    EmitLogMessage("Allocation no found in temp allocation list", 0, "", 182, kLogModeFatal, 0, 0);
            }
            return user;
        }
    }

    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, block, oldSize < size ? oldSize : size);
    // The new block is the top by now, so the old one is only marked and goes once the new one is
    // popped.
    Deallocate(block);
    return fresh;
}

bool StackAllocator::Contains(const void* block) const
{
    if (!block)
        return false;
    if (block == m_Top)
        return true;
    // Any address in the stack's memory counts here, while an overflow block matches only by its
    // exact start.
    if (m_Top && InStack(block))
        return true;
    for (void* entry = m_Top; entry && !InStack(entry); entry = PreviousOf(entry))
        if (entry == block)
            return true;
    return false;
}
