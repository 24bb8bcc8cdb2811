#pragma once

#include <atomic>
#include <mutex>

#include "Runtime/Core/Memory/AllocationStatistics.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"

// The one router-facing allocator of temporary memory: it forwards every
// call to the calling thread's own stack allocator, held in thread-specific
// storage, and keeps a table of every live thread's stack for statistics.
// The thread slot is process-wide, so only one instance may exist.
// The calling thread's stack: plain thread-specific storage, read without
// any call. A thread without a stack holds the closed stack of none
// (g_NoThreadStack, StackAllocator.h) there, from before the first static
// constructor on.
extern KORVA_MEMORY_THREAD_LOCAL void* g_ThreadStackSlot;

template <class Stack> class TLSAllocator final : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) const override;
    bool ServesCallingThread() const override { return CurrentStack() != nullptr; }
    bool VerifyStructures() override { return true; }

    // Frees the block when the calling thread's stack holds it.
    bool TryDeallocate(void* block);

    size_t AllocatedBytes() const override;
    size_t UsedBytesWithOverhead() const override;
    size_t ReservedBytes() const override;
    size_t BlockRequestedSize(const void* block) const override;
    void* GetBlockStart(void*) const override { return nullptr; }

    void RegisterThreadAllocator(Stack* stack) override;
    void ReleaseThreadAllocator() override;

    static Stack* CurrentStack()
    {
        void* stack = g_ThreadStackSlot;
        return stack == &g_NoThreadStack.stack ? nullptr : static_cast<Stack*>(stack);
    }

    // Closes every registered stack, and every stack registered from now
    // on: their inline paths decline, and the general paths decide.
    void CloseEveryStack();

private:
    std::atomic<Stack*> m_Threads[kMaxThreads];
    // Every registered stack, the table's and any beyond it, so that all
    // can be closed; under m_ListLock, as is m_Closed.
    std::mutex m_ListLock;
    Stack* m_Listed = nullptr;
    bool m_Closed = false;
};

#include "Runtime/Core/Memory/StackAllocator.h"
extern template class TLSAllocator<StackAllocator>;
