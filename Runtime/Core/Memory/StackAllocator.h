#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"

// A last-in-first-out stack of short-lived blocks, owned by one thread.
// Allocation bumps a pointer; freeing the newest block pops it, and a block
// freed out of order is only marked until everything above it is gone. When
// the stack is full, blocks come from the general heap (TempOverflow) and
// are still chained in, so the chain is always: stack blocks at the bottom,
// overflow blocks at the top.
//
// Every block is preceded by three words: the requested size with the
// freed flag in its top bit (every size is below it, so a live block's
// word is its size), the previous (older) block, and, for an overflow
// block, the heap block it lies in (a stack block leaves the third word
// unwritten: nothing reads it).
//
// A stack is closed (Close) when the temporary allocator stops serving its
// thread: the inline paths then decline every request, and the general
// paths decide where it goes. Only its owning thread allocates and frees
// in it; the close may come from any thread.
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

    // The stack of a thread without one (NoThreadStack below): no memory,
    // empty and closed, made at compile time.
    struct NoMemory
    {
    };
    constexpr explicit StackAllocator(NoMemory)
        : BaseAllocator("no thread stack", 0), m_Stack(nullptr), m_ChainBytes(0), m_Top(nullptr), m_Capacity(0),
          m_ChainBlocks(0), m_NextUser(0), m_StackLimit(0), m_PushLimit(0)
    {
    }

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
        // The top's end rounded up to 16 is where the next default push
        // starts; every larger alignment is a multiple of 16.
        char* start = reinterpret_cast<char*>(AlignUpSize(m_NextUser - kDefaultHeaderSpace, alignment));
        char* end = m_Stack + m_Capacity;
        if (size < m_Capacity && start >= m_Stack && start < end &&
            AlignUpSize(size + headerSpace, alignment) < size_t(end - start))
            return Push(start + headerSpace, size);
        return AllocateOverflow(size, alignment);
    }

    // Allocate at alignment 16 when the block fits the stack and the stack
    // is open; null when the request needs the general path (it may still
    // be served there). Above an overflow block the next block's place is
    // the push limit, so no block fits; a closed stack's limit is 0.
    void* AllocateInStack(size_t size)
    {
        // Every block that fits is smaller than the stack; the first test
        // only keeps the sum below from wrapping.
        if ((size >> 48) == 0 && NextUserAfter(m_NextUser, size) < m_PushLimit.load(std::memory_order_relaxed))
            return Push(reinterpret_cast<char*>(m_NextUser), size);
        return nullptr;
    }

    void* Reallocate(void* block, size_t size, size_t alignment) override;

    void Deallocate(void* block) override
    {
        if (!block || !PopIfTop(block))
            DeallocateSlow(block);
    }

    // Pops a non-null block when the stack is open and the block is the top,
    // lies in the stack and the block below it is live (or there is none):
    // the common free, a pointer move. False, with nothing changed,
    // otherwise.
    bool PopIfTop(void* block)
    {
        // Below the push limit the top is a stack block (at the limit it may
        // be either, and the general free decides); m_NextUser never passes
        // the limit, and every place is at or past a closed stack's 0.
        if (block != m_Top || m_NextUser >= m_PushLimit.load(std::memory_order_relaxed))
            return false;
        void* previous = PreviousOf(block);
        // The top is never marked freed (a block freed as the top is popped
        // at once, and so is every marked block that becomes the top): its
        // word is its size.
        const size_t size = HeaderWord(block, 0);
        if (!previous)
        {
            m_Top = nullptr;
            m_NextUser = NextUserAfter(reinterpret_cast<uintptr_t>(m_Stack), 0);
        }
        else
        {
            const size_t word = HeaderWord(previous, 0);
            if (word & kFreedBit)
                return false;
            m_Top = previous;
            m_NextUser = NextUserAfter(reinterpret_cast<uintptr_t>(previous), word);
        }
        m_ChainBytes -= size;
        --m_ChainBlocks;
        SanitizerPoisoning::Poison(block, size);
        return true;
    }

    bool Contains(const void* block) const override;

    size_t AllocatedBytes() const override { return m_ChainBytes; }
    size_t UsedBytesWithOverhead() const override { return m_ChainBytes + m_ChainBlocks * kBlockHeaderSize; }
    size_t ReservedBytes() const override { return m_Capacity; }
    size_t BlockRequestedSize(const void* block) const override { return SizeOf(block); }

    void* Top() const { return m_Top; }

    // From now on the inline paths decline every request. Any thread may
    // call it, at any time; it is never undone.
    void Close() { m_PushLimit.store(0, std::memory_order_relaxed); }
    bool IsClosed() const { return m_PushLimit.load(std::memory_order_relaxed) == 0; }

    // The links of the temporary allocator's list of every registered
    // stack (TLSAllocator.h), under that allocator's lock.
    StackAllocator* m_ListedPrevious = nullptr;
    StackAllocator* m_ListedNext = nullptr;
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
    // poisoned under the address sanitizer). Each word is stored on its
    // own: a block is often freed right after it was pushed, and the free's
    // one-word reads of its header (and of the block below) are then served
    // from the pending stores only when each matches a store of its own
    // size; stores the compiler merges into one 16-byte write stall them.
    KORVA_NO_SANITIZE_ADDRESS static size_t HeaderWord(const void* block, int word) { return HeaderOf(block)[word]; }
    KORVA_NO_SANITIZE_ADDRESS static void SetHeaderWord(void* block, int word, size_t value)
    {
        static_cast<volatile size_t*>(HeaderOf(block))[word] = value;
    }
    static constexpr size_t kFreedBit = ~(~size_t(0) >> 1);
    static size_t SizeOf(const void* block) { return HeaderWord(block, 0) & ~kFreedBit; }
    static bool IsFreed(const void* block) { return (HeaderWord(block, 0) & kFreedBit) != 0; }
    static void* PreviousOf(const void* block) { return reinterpret_cast<void*>(HeaderWord(block, 1)); }
    static char* UnderlyingOf(const void* block) { return reinterpret_cast<char*>(HeaderWord(block, 2)); }

    static constexpr size_t kDefaultHeaderSpace = (kBlockHeaderSize + 15) & ~size_t(15);
    // Where a default-aligned block pushed after one of `size` bytes at
    // `user` starts: past its end rounded up to 16, and a header.
    static uintptr_t NextUserAfter(uintptr_t user, size_t size)
    {
        return (user + size + 15 + kDefaultHeaderSpace) & ~uintptr_t(15);
    }
    // The end of the top block (the stack's start when the chain is empty).
    char* TopEnd() const { return m_Top ? static_cast<char*>(m_Top) + SizeOf(m_Top) : m_Stack; }
    // Every change of the top, or of the top's size, moves m_NextUser with
    // it.
    void SetTop(void* top)
    {
        m_Top = top;
        m_NextUser = top && !InStack(top)
                         ? m_StackLimit
                         : NextUserAfter(reinterpret_cast<uintptr_t>(top ? top : m_Stack), top ? SizeOf(top) : 0);
    }
    void* Push(char* user, size_t size)
    {
        SetHeaderWord(user, 0, size);
        SetHeaderWord(user, 1, reinterpret_cast<size_t>(m_Top));
        SanitizerPoisoning::Unpoison(user, size);
        m_Top = user;
        m_NextUser = NextUserAfter(reinterpret_cast<uintptr_t>(user), size);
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
    // Where the next default-aligned block would start: past the top's end
    // (the stack's start when the chain is empty) rounded up to 16, and a
    // header; m_StackLimit while the top is an overflow block. Kept beside
    // the top so that a push neither waits for the top's header nor rounds,
    // and so that one comparison tells whether the top is in the stack.
    uintptr_t m_NextUser;
    // The stack's end rounded up to 16, plus a header: a block pushed at
    // m_NextUser fits exactly when the block after it would start below
    // this. Every stack block ends below the stack's end, so m_NextUser is
    // at most this; it equals it while the top is an overflow block, and
    // after a block of a larger alignment (or one grown in place) that ends
    // in the stack's last 16 bytes: there the inline paths decline and the
    // general ones serve.
    uintptr_t m_StackLimit;
    // What the inline paths compare with: m_StackLimit while the stack is
    // open, 0 once it is closed. The owning thread reads it with a plain
    // load (relaxed), so the close costs the common paths nothing.
    std::atomic<uintptr_t> m_PushLimit;
};

// What a thread's stack slot holds while the thread has no stack, so that
// the inline paths read a stack without checking for none: it declines
// every request and every free. Never destroyed, so it serves to the very
// end of the process.
union NoThreadStackStorage
{
    StackAllocator stack;
    constexpr NoThreadStackStorage() : stack(StackAllocator::NoMemory()) {}
    ~NoThreadStackStorage() {}
};
extern NoThreadStackStorage g_NoThreadStack;
