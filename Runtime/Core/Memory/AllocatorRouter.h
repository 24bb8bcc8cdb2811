#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Core/Memory/AllocationStatistics.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class BaseAllocator;
class StackAllocator;
class IphoneNewLabelAllocator;
template <class Stack> class TLSAllocator;
struct LowLevelAllocator;
template <class LowLevel> class DynamicHeapAllocator;
template <class LowLevel> class KorvaDefaultAllocator;

// Maps every memory label to one allocator, gives each engine thread its own
// temporary stack allocator, finds the owner of a block freed under the
// wrong label and reports allocations that fail. Before the main thread has
// set it up, everything goes to one fallback heap, so allocation works from
// the first static constructor on. There is one router per process, created
// on first use and never destroyed; it and every allocator it creates live
// in one static arena.
class AllocatorRouter
{
public:
    static constexpr int kMaxRegisteredAllocators = 16;
    static constexpr size_t kMainThreadStackSize = 0x20000;
    static constexpr size_t kThreadStackSize = 0x10000;
    static constexpr size_t kFallbackPoolSize = 0x100000;

    AllocatorRouter();

    void* Allocate(size_t size, size_t alignment, MemLabel label, int options, const char* file, int line);
    void* Reallocate(void* block, size_t size, size_t alignment, MemLabel label, int options, const char* file,
                     int line);
    void Deallocate(void* block, MemLabel label);

    // Allocator of a label 0..92; null for any other label.
    BaseAllocator* GetAllocatorForLabel(MemLabel label) const
    {
        return label >= 0 && label < kMemLabelCount ? m_Labels[label] : nullptr;
    }
    BaseAllocator* FindOwningAllocator(const void* block) const;
    // True when the label is served by one of the default heap allocators
    // the set-up created (they know the start of every block they give).
    bool IsServedByDefaultHeap(MemLabel label) const
    {
        return label >= 0 && label < kMemLabelCount && m_DefaultHeaps[label] != nullptr;
    }
    // The default heap allocator serving a label 0..92, or null.
    KorvaDefaultAllocator<LowLevelAllocator>* DefaultHeapFor(MemLabel label) const { return m_DefaultHeaps[label]; }

    // Every engine thread attaches on entry (0 picks the default stack size)
    // and detaches on exit. The main thread's first attach sets up the label
    // allocators; its detach tears them down.
    void AttachThread(size_t stackSize);
    void DetachThread();
    void AttachThread(size_t stackSize, bool mainThread);
    void DetachThread(bool mainThread);

    void EndFrame(int cleanup);

    // Heap allocations and reallocations made on the calling thread since it
    // started, under any label; the temporary stack's blocks do not count.
    static size_t HeapAllocationsOnThisThread();

    size_t GetTotalAllocatedMemory() const;
    size_t GetTotalReservedMemory() const;
    size_t GetTotalUnusedReservedMemory() const { return GetTotalReservedMemory() - GetTotalAllocatedMemory(); }

    // Hooks around the unused-asset collector's walk of the scripting heap.
    void BeginLivenessScan() {}
    void EndLivenessScan() {}

    bool IsActive() const { return m_Active.load(std::memory_order_acquire); }
    bool LabelsSetUp() const { return m_LabelsSetUp.load(std::memory_order_acquire); }
    int GetRegisteredAllocatorCount() const { return m_RegisteredCount; }
    BaseAllocator* GetRegisteredAllocator(int index) const { return m_Registered[index]; }
    TLSAllocator<StackAllocator>* GetThreadTempAllocator() const { return ThreadTemp(); }
    DynamicHeapAllocator<LowLevelAllocator>* GetFallbackHeap() const { return m_Fallback; }

    AllocatorRouter(const AllocatorRouter&) = delete;
    AllocatorRouter& operator=(const AllocatorRouter&) = delete;

private:
    // Allocate and Deallocate, inlined into the entry points' out-of-line
    // halves (defined beside them, used nowhere else).
    friend void FreeMemoryRouted(void*, MemLabel);
    friend void* AllocateMemoryFullPath(size_t, size_t, MemLabel, int, const char*, int);
    friend void FreeMemoryFullPath(void*, MemLabel);
    friend void* AllocateObjectMemory(size_t, MemLabel, int, size_t, const char*, int);
    inline void* AllocateInline(size_t size, size_t alignment, MemLabel label, int options, const char* file,
                                int line);
    inline void DeallocateInline(void* block, MemLabel label);

    void SetupLabelAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    void FreeByOwner(void* block);
    // Labels outside the table are served like the Default label.
    BaseAllocator* AllocatorOrDefault(MemLabel label) const
    {
        return label >= 0 && label < kMemLabelCount ? m_Labels[label] : m_Labels[kMemDefault];
    }
    size_t OwnedBlockSize(BaseAllocator* owner, const void* block) const;

    // The labels served by one of the default heap allocators that the
    // set-up creates: the same allocator as the label table's, known by its
    // type so that the common requests call it directly. Null for every
    // other label and whenever the router is not set up.
    KorvaDefaultAllocator<LowLevelAllocator>* m_DefaultHeaps[kMemLabelCount];

    // The main thread's tear-down clears the temporary allocator while other
    // threads may still start, stop or free: each reads it once, atomically,
    // so a check and the call after it see the same allocator (its storage
    // outlives the tear-down).
    TLSAllocator<StackAllocator>* ThreadTemp() const { return __atomic_load_n(&m_ThreadTemp, __ATOMIC_ACQUIRE); }
    TLSAllocator<StackAllocator>* m_ThreadTemp;
    DynamicHeapAllocator<LowLevelAllocator>* m_Fallback;
    BaseAllocator* m_Registered[kMaxRegisteredAllocators];
    int m_RegisteredCount;
    IphoneNewLabelAllocator* m_NewDelete;
    std::atomic<bool> m_LabelsSetUp;
    std::atomic<bool> m_Active;
    BaseAllocator* m_Labels[kMemLabelCount];
};

// Whether the router is active (AllocatorRouter::IsActive), readable with
// one load: the inline temporary-memory paths ask on every call.
extern std::atomic<bool> g_AllocatorRouterActive;

// The calling thread's heap requests (AllocatorRouter::HeapAllocationsOnThisThread),
// counted inline by the object arenas' placements.
extern KORVA_MEMORY_THREAD_LOCAL size_t t_RouterHeapAllocations;

// The router, created on first use (the first static constructor that
// allocates runs single-threaded); after that one load.
extern std::atomic<AllocatorRouter*> g_AllocatorRouter;
AllocatorRouter& CreateAllocatorRouter();

inline AllocatorRouter& GetAllocatorRouter()
{
    AllocatorRouter* router = g_AllocatorRouter.load(std::memory_order_acquire);
    return router ? *router : CreateAllocatorRouter();
}

// Alignment of every request: a power of two of at least 16 (1..16 give 16,
// 17..32 give 32); 0 is treated as 16.
inline size_t RoundAllocationAlignment(size_t alignment)
{
    if (alignment <= 16)
        return 16;
    if (alignment > (size_t(1) << 62))
        return size_t(1) << 62; // no allocator can serve it: the request fails
    size_t rounded = ((alignment - 1) | 15) + 1;
    if (rounded & (rounded - 1))
        rounded = size_t(1) << (sizeof(size_t) * 8 - __builtin_clzl(rounded));
    return rounded;
}
