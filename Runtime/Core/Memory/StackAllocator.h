#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"

// A last-in-first-out stack of short-lived blocks, owned by one thread.
// Allocation bumps a pointer; freeing the newest block pops it, and a block
// freed out of order is only marked until everything above it is gone. When
// the stack is full, blocks come from the general heap (TempOverflow) and
// are still chained in, so the chain is always: stack blocks at the bottom,
// overflow blocks at the top.
//
// Every block is preceded by three words: (requested size << 1) | freed
// flag, the previous (older) block, and the start of the block's underlying
// memory (its aligned start in the stack, or the overflow block).
//
// Under the address sanitizer the stack's free space, the headers and the
// padding between blocks are poisoned: a block's neighbours are headers,
// so an access past either end of a block is reported, as is one into a
// block freed out of order.
class StackAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kBlockHeaderSize = 3 * sizeof(void*);

    StackAllocator(size_t capacity, const char* name);
    ~StackAllocator() override;

    // The common cases, a block that fits and a pop of the newest block, are
    // inline: a pointer bump plus a header, and a pointer move.
    void* Allocate(size_t size, size_t alignment) override
    {
        // Above an overflow block the chain continues in the heap: the free
        // pointer then lies outside the stack, and rounding it up to a large
        // alignment could land on live stack blocks.
        if (m_Top && !InStack(m_Top))
            return AllocateOverflow(size, alignment);
        const size_t headerSpace = AlignUpSize(kBlockHeaderSize, alignment);
        char* start = reinterpret_cast<char*>(AlignUpSize(reinterpret_cast<size_t>(FreePointer()), alignment));
        char* end = m_Stack + m_Capacity;
        if (size < m_Capacity && start >= m_Stack && start < end &&
            AlignUpSize(size + headerSpace, alignment) < size_t(end - start))
            return Push(start + headerSpace, size, start);
        return AllocateOverflow(size, alignment);
    }

    // Allocate at alignment 16 when the block fits the stack; null when the
    // request needs the general path (it may still be served there).
    void* AllocateInStack(size_t size)
    {
        if (m_Top && !InStack(m_Top))
            return nullptr;
        char* start = reinterpret_cast<char*>(AlignUpSize(reinterpret_cast<size_t>(m_Free), 16));
        const size_t headerSpace = AlignUpSize(kBlockHeaderSize, 16);
        char* end = m_Stack + m_Capacity;
        if (size < m_Capacity && start < end && AlignUpSize(size + headerSpace, 16) < size_t(end - start))
            return Push(start + headerSpace, size, start);
        return nullptr;
    }

    void* Reallocate(void* block, size_t size, size_t alignment) override;

    void Deallocate(void* block) override
    {
        if (block && block == m_Top && InStack(block))
        {
            void* previous = PreviousOf(block);
            if (!previous)
            {
                m_Top = nullptr;
                m_Free = m_Stack;
                m_ChainBytes -= SizeOf(block);
                --m_ChainBlocks;
                SanitizerPoisoning::Poison(block, SizeOf(block));
                return;
            }
            const size_t word = HeaderWord(previous, 0);
            if (!(word & 1))
            {
                m_Top = previous;
                m_Free = static_cast<char*>(previous) + (word >> 1);
                m_ChainBytes -= SizeOf(block);
                --m_ChainBlocks;
                SanitizerPoisoning::Poison(block, SizeOf(block));
                return;
            }
        }
        DeallocateSlow(block);
    }

    bool Contains(const void* block) const override;

    size_t AllocatedBytes() const override { return m_ChainBytes; }
    size_t UsedBytesWithOverhead() const override { return m_ChainBytes + m_ChainBlocks * kBlockHeaderSize; }
    size_t ReservedBytes() const override { return m_Capacity; }
    size_t BlockRequestedSize(const void* block) const override { return SizeOf(block); }

    void* Top() const { return m_Top; }
    bool InStack(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return m_Stack && p >= m_Stack && p < m_Stack + m_Capacity;
    }

private:
    static size_t* HeaderOf(const void* block)
    {
        return reinterpret_cast<size_t*>(const_cast<char*>(static_cast<const char*>(block)) - kBlockHeaderSize);
    }
    // The header is read and written only through these two (it stays
    // poisoned under the address sanitizer).
    KORVA_NO_SANITIZE_ADDRESS static size_t HeaderWord(const void* block, int word) { return HeaderOf(block)[word]; }
    KORVA_NO_SANITIZE_ADDRESS static void SetHeaderWord(void* block, int word, size_t value)
    {
        HeaderOf(block)[word] = value;
    }
    static size_t SizeOf(const void* block) { return HeaderWord(block, 0) >> 1; }
    static bool IsFreed(const void* block) { return (HeaderWord(block, 0) & 1) != 0; }
    static void* PreviousOf(const void* block) { return reinterpret_cast<void*>(HeaderWord(block, 1)); }
    static char* UnderlyingOf(const void* block) { return reinterpret_cast<char*>(HeaderWord(block, 2)); }

    char* FreePointer() const { return m_Free; }
    // Every change of the top, or of the top's size, moves m_Free with it.
    void SetTop(void* top)
    {
        m_Top = top;
        m_Free = top ? static_cast<char*>(top) + SizeOf(top) : m_Stack;
    }
    void* Push(char* user, size_t size, char* start)
    {
        SetHeaderWord(user, 0, size << 1);
        SetHeaderWord(user, 1, reinterpret_cast<size_t>(m_Top));
        SetHeaderWord(user, 2, reinterpret_cast<size_t>(start));
        SanitizerPoisoning::Unpoison(user, size);
        m_Top = user;
        m_Free = user + size;
        m_ChainBytes += size;
        ++m_ChainBlocks;
        return user;
    }
    void* AllocateOverflow(size_t size, size_t alignment);
    void DeallocateSlow(void* block);
    void PopTop();

    // The two counters are kept apart: side by side, the compiler updates
    // them as one 16-byte value, and the next push's 16-byte load of what
    // the last one stored as two words stalls.
    char* m_Stack;
    size_t m_ChainBytes;
    void* m_Top;
    size_t m_Capacity;
    size_t m_ChainBlocks;
    // The end of the top block (the stack's start when the chain is empty):
    // kept beside the top so that a push does not wait for the top's header.
    char* m_Free;
};
