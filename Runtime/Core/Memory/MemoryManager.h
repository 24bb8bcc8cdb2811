#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "Runtime/Core/Memory/AllocationStatistics.h"
#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/StackAllocator.h"

// The four allocation entry points. Every request names a label; the
// alignment is rounded up to a multiple of 16.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    kAllocateOptionMayFail = 1 // a failed request returns null without a report
};

// The most common request of all, a block of the default alignment under a
// label a default heap serves while the calling thread's cache holds a slot
// of its class: null, with nothing changed or counted, for any other, which
// the full path serves (AllocatorRouter.cpp).
void* AllocateMemoryCached(size_t size, MemLabel label);
void* AllocateMemoryFullPath(size_t size, size_t alignment, MemLabel label, int options, const char* file, int line);
// A free: a small block of a default heap goes into the calling thread's
// cache when it has room, anything else takes the full path.
void FreeMemoryRouted(void* block, MemLabel label);

// The same two for a label known where the call is made: its entry of the
// table of the labels' default heaps (null while the router is not active,
// and for labels no default heap serves) is read there, with one load, and
// handed in. The free's block and label come first, where its full path
// takes them.
extern std::atomic<KorvaDefaultAllocator<LowLevelAllocator>*> g_ActiveDefaultHeaps[kMemLabelCount];
void* AllocateFromHeapCache(KorvaDefaultAllocator<LowLevelAllocator>* heap, size_t size);
void FreeToHeapCache(void* block, MemLabel label, KorvaDefaultAllocator<LowLevelAllocator>* heap);
__attribute__((always_inline)) inline bool LabelKnownAtTheCall(MemLabel label)
{
    return __builtin_constant_p(label) && unsigned(label) < unsigned(kMemLabelCount);
}

// The calling thread's temporary stack allocator, never null: a thread
// without one holds the closed stack of none (TLSAllocator.h).
extern KORVA_MEMORY_THREAD_LOCAL void* g_ThreadStackSlot;

// Temporary memory is asked for and given back far more often than any
// other: its common cases (a block of the default alignment that fits the
// calling thread's stack, the pop of its newest block) are served inline,
// as the router would serve them; everything else goes through the router.
// A stack is open only while the router is active (the main thread's
// tear-down closes every stack), so the inline paths check the stack alone.
inline void* AllocateMemory(size_t size, size_t alignment, MemLabel label, int options, const char* file, int line)
{
    if (label == kMemTempAlloc && alignment <= 16)
        if (void* block = static_cast<StackAllocator*>(g_ThreadStackSlot)->AllocateInStack(size))
            return block;
    if (alignment <= 16)
    {
        if (void* block = LabelKnownAtTheCall(label)
                              ? AllocateFromHeapCache(g_ActiveDefaultHeaps[label].load(std::memory_order_acquire), size)
                              : AllocateMemoryCached(size, label))
            return block;
        // Every alignment up to 16 is served as 16.
        alignment = 16;
    }
    return AllocateMemoryFullPath(size, alignment, label, options, file, line);
}

inline void FreeMemory(void* block, MemLabel label)
{
    if (label == kMemTempAlloc && block)
        if (static_cast<StackAllocator*>(g_ThreadStackSlot)->PopIfTop(block))
            return;
    if (LabelKnownAtTheCall(label))
        FreeToHeapCache(block, label, g_ActiveDefaultHeaps[label].load(std::memory_order_acquire));
    else
        FreeMemoryRouted(block, label);
}

void* AllocateObjectMemory(size_t size, MemLabel label, int ignored, size_t alignment, const char* file, int line);
void* ReallocateMemory(void* block, size_t size, size_t alignment, MemLabel label, int options, const char* file,
                       int line);

// Main-thread memory set-up and tear-down, called by the engine's static
// start-up and its exit step.
void AttachMainThreadMemory();
void DetachMainThreadMemory();

// Every engine thread attaches on entry (its own temporary stack allocator;
// 0 picks the default size) and detaches on exit.
void AttachThreadMemory(size_t stackSize);
void DetachThreadMemory();

#define KORVA_MALLOC(label, size) AllocateMemory((size), 16, (label), 0, "", __LINE__)
#define KORVA_MALLOC_ALIGNED(label, size, align) AllocateMemory((size), (align), (label), 0, "", __LINE__)
#define KORVA_REALLOC(label, block, size) ReallocateMemory((block), (size), 16, (label), 0, "", __LINE__)
#define KORVA_FREE(label, block) FreeMemory((block), (label))

// Construct and destroy objects in labelled memory.
template <typename T, typename... Args> T* KorvaNew(MemLabel label, const char* file, int line, Args&&... args)
{
    void* p = AllocateMemory(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, label, 0, file, line);
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T> void KorvaDelete(T* object, MemLabel label)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, label);
}

#define KORVA_NEW(T, label, ...) KorvaNew<T>((label), "", __LINE__, ##__VA_ARGS__)
#define KORVA_DELETE(object, label) KorvaDelete((object), (label))
