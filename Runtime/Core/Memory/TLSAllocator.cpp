/*
 * Gives each registered thread its own temporary stack and forwards requests to it. The
 * thread-local slot leads to the calling thread's stack, so no lock is taken here to allocate or
 * free. The m_Threads entries serve the byte totals, and the mutex-guarded list serves closing. A
 * thread registers its stack before using it and releases it from that same thread.
 */
#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

NoThreadStackStorage g_NoThreadStack;
KORVA_MEMORY_THREAD_LOCAL void* g_ThreadStackSlot = &g_NoThreadStack.stack;

namespace
{
// Counts live instances. They would all share the one thread slot, so a second one is reported,
// though its construction still completes.
std::atomic<int> s_InstanceCount(0);
} // namespace

template <class Stack> TLSAllocator<Stack>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    for (auto& entry : m_Threads)
        entry.store(nullptr, std::memory_order_relaxed);
    if (s_InstanceCount.fetch_add(1) != 0)
        EmitLogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 19,
                       kLogModeError, 0, 0);
}

template <class Stack> TLSAllocator<Stack>::~TLSAllocator()
{
    s_InstanceCount.fetch_sub(1);
}

template <class Stack> void* TLSAllocator<Stack>::Allocate(size_t size, size_t alignment)
{
    Stack* stack = CurrentStack();
    return stack ? stack->Allocate(size, alignment) : nullptr;
}

// Null also means that the block is not from the calling thread's stack; it is then left
// untouched. Testing the top first spares the common case the walk in Contains.
template <class Stack> void* TLSAllocator<Stack>::Reallocate(void* block, size_t size, size_t alignment)
{
    Stack* stack = CurrentStack();
    if (!stack || (block != stack->Top() && !stack->Contains(block)))
        return nullptr;
    return stack->Reallocate(block, size, alignment);
}

// Unlike TryDeallocate, this does not check ownership: the block has to come from the calling
// thread's stack.
template <class Stack> void TLSAllocator<Stack>::Deallocate(void* block)
{
    if (Stack* stack = CurrentStack())
        stack->Deallocate(block);
}

template <class Stack> bool TLSAllocator<Stack>::Contains(const void* block) const
{
    Stack* stack = CurrentStack();
    return stack && stack->Contains(block);
}

template <class Stack> bool TLSAllocator<Stack>::TryDeallocate(void* block)
{
    Stack* stack = CurrentStack();
    if (!stack || (block != stack->Top() && !stack->Contains(block)))
        return false;
    stack->Deallocate(block);
    return true;
}

// The acquire load pairs with the exchange in RegisterThreadAllocator, so a stack found here is
// seen fully constructed. Stacks that got no entry are not in the sum.
template <class Stack> size_t TLSAllocator<Stack>::AllocatedBytes() const
{
    size_t sum = 0;
    for (const auto& entry : m_Threads)
        if (Stack* stack = entry.load(std::memory_order_acquire))
            sum += stack->AllocatedBytes();
    return sum;
}

template <class Stack> size_t TLSAllocator<Stack>::UsedBytesWithOverhead() const
{
    size_t sum = 0;
    for (const auto& entry : m_Threads)
        if (Stack* stack = entry.load(std::memory_order_acquire))
            sum += stack->UsedBytesWithOverhead();
    return sum;
}

template <class Stack> size_t TLSAllocator<Stack>::ReservedBytes() const
{
    size_t sum = 0;
    for (const auto& entry : m_Threads)
        if (Stack* stack = entry.load(std::memory_order_acquire))
            sum += stack->ReservedBytes();
    return sum;
}

template <class Stack> size_t TLSAllocator<Stack>::BlockRequestedSize(const void* block) const
{
    Stack* stack = CurrentStack();
    return stack ? stack->BlockRequestedSize(block) : 0;
}

template <class Stack> void TLSAllocator<Stack>::RegisterThreadAllocator(Stack* stack)
{
    {
        std::lock_guard<std::mutex> list(m_ListLock);
        // Testing the flag and linking under one lock leaves no gap: either CloseEveryStack finds
        // this stack in the list, or the stack is closed here.
        if (m_Closed)
            stack->Close();
        stack->m_ListedPrevious = nullptr;
        stack->m_ListedNext = m_Listed;
        if (m_Listed)
            m_Listed->m_ListedPrevious = stack;
        m_Listed = stack;
    }
    g_ThreadStackSlot = stack;
    // Threads start concurrently: claim the first empty entry atomically.
    for (auto& entry : m_Threads)
    {
        // A failed exchange overwrites this with the entry's value, so it is reset for each entry.
        Stack* expected = nullptr;
        if (entry.compare_exchange_strong(expected, stack, std::memory_order_acq_rel))
            return;
    }
}

template <class Stack> void TLSAllocator<Stack>::ReleaseThreadAllocator()
{
    Stack* stack = CurrentStack();
    if (!stack)
        return;
    g_ThreadStackSlot = &g_NoThreadStack.stack;
    for (auto& entry : m_Threads)
    {
        Stack* expected = stack;
        if (entry.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            break;
    }
    {
        // Unlinking under the lock comes before destruction, so CloseEveryStack cannot reach a
        // stack that is being destroyed.
        std::lock_guard<std::mutex> list(m_ListLock);
        if (stack->m_ListedPrevious)
            stack->m_ListedPrevious->m_ListedNext = stack->m_ListedNext;
        else
            m_Listed = stack->m_ListedNext;
        if (stack->m_ListedNext)
            stack->m_ListedNext->m_ListedPrevious = stack->m_ListedPrevious;
    }
    stack->~Stack();
    // The stack object itself is returned under this label, so it has to be allocated under the
    // same one before it is registered.
    FreeMemory(stack, kMemManager);
}

// Walks the list rather than m_Threads, because a stack is listed even when no entry was free.
// Live blocks stay valid and are freed through DeallocateSlow.
template <class Stack> void TLSAllocator<Stack>::CloseEveryStack()
{
    std::lock_guard<std::mutex> list(m_ListLock);
    m_Closed = true;
    for (Stack* stack = m_Listed; stack; stack = stack->m_ListedNext)
        stack->Close();
}

// The member definitions are in this source file, so a different stack type needs its own
// instantiation here.
template class TLSAllocator<StackAllocator>;
