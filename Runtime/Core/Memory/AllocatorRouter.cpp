#include "Runtime/Core/Memory/AllocatorRouter.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/KorvaDefaultAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/OutOfMemoryReport.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

namespace
{
// Threads attach and detach while the main thread may tear the allocators
// down: the three never overlap, so a thread sees either the allocators
// whole or none of them. Starting and stopping threads is rare; the
// allocation paths take no lock.
std::mutex s_ThreadAttachLock;

// Every object starts on a cache line: the default allocators keep their
// per-thread records on lines of their own.
constexpr size_t kArenaAlignment = 64;

constexpr size_t ArenaSlot(size_t size)
{
    return (size + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
}

// Room for the router, its fallback heap and every allocator that the
// label set-up creates, taken from the real object sizes.
constexpr size_t kArenaSize =
    ArenaSlot(sizeof(AllocatorRouter)) + ArenaSlot(sizeof(DynamicHeapAllocator<LowLevelAllocator>)) +
    ArenaSlot(sizeof(TLSAllocator<StackAllocator>)) + 4 * ArenaSlot(sizeof(KorvaDefaultAllocator<LowLevelAllocator>)) +
    ArenaSlot(sizeof(IphoneNewLabelAllocator));

// A bump pointer over static storage; nothing taken from it is ever freed.
// Used only while the main thread creates the router or sets it up.
class StaticArena
{
public:
    void* Take(size_t size)
    {
        size = ArenaSlot(size);
        if (size > kArenaSize - m_Used)
            return nullptr;
        void* p = m_Storage + m_Used;
        m_Used += size;
        return p;
    }

    template <class T, class... Args> T* New(Args&&... args)
    {
        static_assert(alignof(T) <= kArenaAlignment, "the arena cannot align this object");
        void* p = Take(sizeof(T));
        return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
    }

private:
    alignas(kArenaAlignment) char m_Storage[kArenaSize];
    size_t m_Used;
};

// Zero-initialised static storage: usable before any constructor runs.
StaticArena s_Arena;

// The fallback heap serves every request before set-up (the whole process's
// operator new among them) and static strings after it, under a lock: a
// child forked while another thread held it would wait on it for good. Its
// lock is held across every fork. No path holding it takes another
// allocator's lock, nor the other way round, so the order of these
// handlers against the default heaps' does not matter.
DynamicHeapAllocator<LowLevelAllocator>* s_ForkFallback = nullptr;

void LockFallbackForFork()
{
    s_ForkFallback->LockForFork();
}

void UnlockFallbackAfterFork()
{
    s_ForkFallback->UnlockAfterFork();
}

void ResetFallbackInForkedChild()
{
    s_ForkFallback->ResetLockInForkedChild();
}

AllocatorRouter* CreateRouter()
{
    AllocatorRouter* router = s_Arena.New<AllocatorRouter>();
    s_ForkFallback = router->GetFallbackHeap();
    if (s_ForkFallback)
        pthread_atfork(&LockFallbackForFork, &UnlockFallbackAfterFork, &ResetFallbackInForkedChild);
    return router;
}
} // namespace

std::atomic<AllocatorRouter*> g_AllocatorRouter{nullptr};
std::atomic<bool> g_AllocatorRouterActive{false};

// The entry points' common cases read a label's default heap with one load:
// the router's table of them, copied here while the router is active and
// null in every entry while it is not.
std::atomic<KorvaDefaultAllocator<LowLevelAllocator>*> g_ActiveDefaultHeaps[kMemLabelCount];

AllocatorRouter& CreateAllocatorRouter()
{
    static AllocatorRouter* router = CreateRouter();
    g_AllocatorRouter.store(router, std::memory_order_release);
    return *router;
}

AllocatorRouter::AllocatorRouter()
    : m_DefaultHeaps(), m_ThreadTemp(nullptr), m_Fallback(nullptr), m_Registered(), m_RegisteredCount(0), m_NewDelete(nullptr),
      m_LabelsSetUp(false), m_Active(false), m_Labels()
{
    m_Fallback = s_Arena.New<DynamicHeapAllocator<LowLevelAllocator>>(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    for (auto& entry : m_Labels)
        entry = m_Fallback;
}

void AllocatorRouter::RegisterAllocator(BaseAllocator* allocator)
{
    if (allocator && m_RegisteredCount < kMaxRegisteredAllocators)
        m_Registered[m_RegisteredCount++] = allocator;
}

void AllocatorRouter::SetupLabelAllocators()
{
    m_ThreadTemp = s_Arena.New<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");

    KorvaDefaultAllocator<LowLevelAllocator>* defaultAllocator =
        s_Arena.New<KorvaDefaultAllocator<LowLevelAllocator>>("ALLOC_DEFAULT");
    RegisterAllocator(defaultAllocator);
    if (defaultAllocator)
        for (auto& entry : m_Labels)
            entry = defaultAllocator;

    if (m_ThreadTemp)
        m_Labels[kMemTempAlloc] = m_ThreadTemp;
    m_Labels[kMemStaticString] = m_Fallback;

    m_NewDelete = s_Arena.New<IphoneNewLabelAllocator>("IOS new_delete");
    RegisterAllocator(m_NewDelete);
    if (m_NewDelete)
        m_Labels[kMemNewDelete] = m_NewDelete;

    auto* gameObject = s_Arena.New<KorvaDefaultAllocator<LowLevelAllocator>>("ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObject);
    auto* gfx = s_Arena.New<KorvaDefaultAllocator<LowLevelAllocator>>("ALLOC_GFX");
    RegisterAllocator(gfx);
    auto* profiler = s_Arena.New<KorvaDefaultAllocator<LowLevelAllocator>>("ALLOC_PROFILER");
    RegisterAllocator(profiler);

    if (gfx)
        for (MemLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                               kMemBatchedGeometry, kMemTexture})
            m_Labels[label] = gfx;
    if (gameObject)
        m_Labels[kMemBaseObject] = gameObject;
    if (profiler)
        for (MemLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
            m_Labels[label] = profiler;

    for (int label = 0; label < kMemLabelCount; ++label)
        for (KorvaDefaultAllocator<LowLevelAllocator>* heap : {defaultAllocator, gameObject, gfx, profiler})
            if (heap && m_Labels[label] == heap)
                m_DefaultHeaps[label] = heap;

    m_LabelsSetUp.store(true, std::memory_order_release);
    m_Active.store(defaultAllocator != nullptr && m_ThreadTemp != nullptr, std::memory_order_release);
    g_AllocatorRouterActive.store(IsActive(), std::memory_order_release);
    // The short paths' heaps have the segment map (a heap without one, when
    // the system had no address space for it, is served by the full paths).
    if (IsActive())
        for (int label = 0; label < kMemLabelCount; ++label)
            if (m_DefaultHeaps[label] && m_DefaultHeaps[label]->ServesCachedFrees())
                g_ActiveDefaultHeaps[label].store(m_DefaultHeaps[label], std::memory_order_release);
}

// Heap requests (allocations and reallocations past the thread's temporary
// stack) the calling thread has made: what a "no allocation per frame" check
// compares before and after its frames.
KORVA_MEMORY_THREAD_LOCAL size_t t_RouterHeapAllocations = 0;

size_t AllocatorRouter::HeapAllocationsOnThisThread()
{
    return t_RouterHeapAllocations;
}

void* AllocatorRouter::Allocate(size_t size, size_t alignment, MemLabel label, int options, const char* file, int line)
{
    return AllocateInline(size, alignment, label, options, file, line);
}

__attribute__((always_inline)) inline void* AllocatorRouter::AllocateInline(size_t size, size_t alignment,
                                                                            MemLabel label, int options,
                                                                            const char* file, int line)
{
    alignment = RoundAllocationAlignment(alignment);
    if (!IsActive())
    {
        ++t_RouterHeapAllocations;
        return m_Fallback->Allocate(size, alignment);
    }

    if (label == kMemTempAlloc)
    {
        // The calling thread's own stack, without a lock or a virtual call.
        if (StackAllocator* stack = TLSAllocator<StackAllocator>::CurrentStack())
            if (void* block = stack->Allocate(size, alignment))
                return block;
        label = kMemDefault; // the calling thread has no stack (or it could not overflow)
    }

    ++t_RouterHeapAllocations;
    const MemLabel served = label >= 0 && label < kMemLabelCount ? label : kMemDefault;
    KorvaDefaultAllocator<LowLevelAllocator>* heap = m_DefaultHeaps[served];
    if (void* block = heap ? heap->AllocateInline(size, alignment) : m_Labels[served]->Allocate(size, alignment))
        return block;
    if (!(options & kAllocateOptionMayFail))
        ReportOutOfMemory(size, alignment, label, line, file);
    return nullptr;
}

BaseAllocator* AllocatorRouter::FindOwningAllocator(const void* block) const
{
    if (TLSAllocator<StackAllocator>* temp = ThreadTemp(); temp && temp->Contains(block))
        return temp;
    // The main thread's tear-down marks the router inactive before it
    // destroys the registered allocators: a search on another thread that
    // finds it inactive leaves them alone (before set-up and after the
    // tear-down there are none).
    if (IsActive())
        for (int i = 0; i < m_RegisteredCount; ++i)
            if (m_Registered[i]->ServesCallingThread() && m_Registered[i]->Contains(block))
                return m_Registered[i];
    if (m_Fallback->Contains(block))
        return m_Fallback;
    // Past the tear-down, operator new's blocks are still told by their tag
    // and given back to the system heap: the allocator keeps no state of its
    // own and outlives the tear-down, so the static destructors that free
    // what they took after set-up (the test framework's failure records
    // among them) return it rather than leave it unreferenced.
    if (!IsActive() && m_NewDelete && m_NewDelete->Contains(block))
        return m_NewDelete;
    return nullptr;
}

void AllocatorRouter::FreeByOwner(void* block)
{
    if (BaseAllocator* owner = FindOwningAllocator(block))
        owner->Deallocate(block);
    else if (IsActive())
        std::free(block); // memory of the system heap that no engine allocator handed out
}

void AllocatorRouter::Deallocate(void* block, MemLabel label)
{
    DeallocateInline(block, label);
}

__attribute__((always_inline)) inline void AllocatorRouter::DeallocateInline(void* block, MemLabel label)
{
    if (!block)
        return;
    if (!IsActive())
    {
        FreeByOwner(block);
        return;
    }
    if (label == kMemTempAlloc)
    {
        StackAllocator* stack = TLSAllocator<StackAllocator>::CurrentStack();
        if (stack && (block == stack->Top() || stack->Contains(block)))
            stack->Deallocate(block);
        else
            FreeByOwner(block);
        return;
    }
    if (label < 0 || label >= kMemLabelCount)
    {
        FreeByOwner(block);
        return;
    }
    KorvaDefaultAllocator<LowLevelAllocator>* heap = m_DefaultHeaps[label];
    if (!(heap ? heap->DeallocateIfOwnedInline(block) : m_Labels[label]->DeallocateIfOwned(block)))
        FreeByOwner(block);
}

size_t AllocatorRouter::OwnedBlockSize(BaseAllocator* owner, const void* block) const
{
    // The new/delete allocator keeps no requested sizes; the system heap's
    // usable size is what the block can hold.
    if (owner == m_NewDelete)
        return m_NewDelete->GetSystemBlockSize(block);
    return owner->BlockRequestedSize(block);
}

void* AllocatorRouter::Reallocate(void* block, size_t size, size_t alignment, MemLabel label, int options,
                                  const char* file, int line)
{
    if (!block)
        return Allocate(size, alignment, label, options, file, line);
    alignment = RoundAllocationAlignment(alignment);

    if (!IsActive())
    {
        ++t_RouterHeapAllocations;
        if (m_Fallback->Contains(block))
            return m_Fallback->Reallocate(block, size, alignment);
        EmitLogMessage("Could not reallocate a block that no allocator owns", 0, "", line, kLogModeError, 0, 0);
        return nullptr;
    }

    if (label == kMemTempAlloc)
    {
        if (TLSAllocator<StackAllocator>* temp = ThreadTemp())
            if (void* moved = temp->Reallocate(block, size, alignment))
                return moved;
        label = kMemDefault;
    }

    ++t_RouterHeapAllocations;
    BaseAllocator* allocator = AllocatorOrDefault(label);
    if (allocator->Contains(block))
    {
        if (void* moved = allocator->Reallocate(block, size, alignment))
            return moved;
        if (!(options & kAllocateOptionMayFail))
            ReportOutOfMemory(size, alignment, label, line, file);
        return nullptr;
    }

    // The block moves between allocators.
    BaseAllocator* owner = FindOwningAllocator(block);
    if (!owner)
    {
        EmitLogMessage("Could not reallocate a block that no allocator owns", 0, "", line, kLogModeError, 0, 0);
        return nullptr;
    }
    void* fresh = Allocate(size, alignment, label, options, file, line);
    if (!fresh)
        return nullptr;
    const size_t old = OwnedBlockSize(owner, block);
    std::memcpy(fresh, block, old < size ? old : size);
    owner->Deallocate(block);
    return fresh;
}

void AllocatorRouter::AttachThread(size_t stackSize)
{
    AttachThread(stackSize, CurrentThreadIsMainThread());
}

void AllocatorRouter::DetachThread()
{
    DetachThread(CurrentThreadIsMainThread());
}

void AllocatorRouter::AttachThread(size_t stackSize, bool mainThread)
{
    size_t defaultSize = kThreadStackSize;
    if (mainThread && !LabelsSetUp())
    {
        SetupLabelAllocators();
        defaultSize = kMainThreadStackSize;
    }
    // Before set-up and after tear-down there is no temporary memory: such
    // threads' TempAlloc requests are served under Default.
    std::lock_guard<std::mutex> attach(s_ThreadAttachLock);
    TLSAllocator<StackAllocator>* temp = ThreadTemp();
    if (!temp || temp->ServesCallingThread())
        return;
    void* memory = AllocateMemory(sizeof(StackAllocator), 16, kMemManager, 0, "", 697);
    if (!memory)
        return;
    StackAllocator* stack = new (memory) StackAllocator(stackSize ? stackSize : defaultSize, "ALLOC_TEMP_THREAD");
    // A router that never became active serves no request from a stack.
    if (!IsActive())
        stack->Close();
    temp->RegisterThreadAllocator(stack);
}

void AllocatorRouter::DetachThread(bool mainThread)
{
    std::lock_guard<std::mutex> detach(s_ThreadAttachLock);
    for (int i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->ReleaseThreadAllocator();
    if (TLSAllocator<StackAllocator>* temp = ThreadTemp())
        temp->ReleaseThreadAllocator();

    if (!mainThread || !IsActive())
        return;

    // From here on everything is served and freed by the fallback heap and
    // owner search; blocks still live in the destroyed allocators are left
    // to the process exit. The other threads' stacks stay, closed: their
    // requests and frees go the way the inactive router sends them.
    if (TLSAllocator<StackAllocator>* temp = ThreadTemp())
        temp->CloseEveryStack();
    __atomic_store_n(&m_ThreadTemp, nullptr, __ATOMIC_RELEASE);
    for (auto& heap : g_ActiveDefaultHeaps)
        heap.store(nullptr, std::memory_order_release);
    m_Active.store(false, std::memory_order_release);
    g_AllocatorRouterActive.store(false, std::memory_order_release);
    // The operator new allocator is kept (it holds nothing but its name):
    // its blocks are freed through it after the tear-down as well.
    for (int i = 0; i < m_RegisteredCount; ++i)
    {
        if (m_Registered[i] != m_NewDelete)
            m_Registered[i]->~BaseAllocator();
        m_Registered[i] = nullptr;
    }
    m_RegisteredCount = 0;
    for (auto& entry : m_Labels)
        entry = m_Fallback;
    for (auto& heap : m_DefaultHeaps)
        heap = nullptr;
}

void AllocatorRouter::EndFrame(int cleanup)
{
    if (TLSAllocator<StackAllocator>* temp = ThreadTemp())
        temp->EndFrame(cleanup);
    for (int i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->EndFrame(cleanup);
}

size_t AllocatorRouter::GetTotalAllocatedMemory() const
{
    TLSAllocator<StackAllocator>* temp = ThreadTemp();
    size_t total = temp ? temp->AllocatedBytes() : 0;
    for (int i = 0; i < m_RegisteredCount; ++i)
        total += m_Registered[i]->AllocatedBytes();
    return total;
}

size_t AllocatorRouter::GetTotalReservedMemory() const
{
    TLSAllocator<StackAllocator>* temp = ThreadTemp();
    size_t total = temp ? temp->ReservedBytes() : 0;
    for (int i = 0; i < m_RegisteredCount; ++i)
        total += m_Registered[i]->ReservedBytes();
    return total;
}

// The entry points' out-of-line halves, beside the router so that its
// allocate and free paths can be inlined into them. The temporary
// allocator's other common cases (a larger alignment, a block above an
// overflow block) are served here directly, without the calls through the
// router.
//
// The most common request of all, a block of the default alignment under a
// label a default heap serves while the calling thread's cache holds a slot
// of its class, is served by a short call of its own, inlined from the
// heap; so is the free of a small block of such a heap into a cache with
// room. Anything else takes the router's full paths, which see the request
// unchanged.
namespace
{
__attribute__((always_inline)) inline KorvaDefaultAllocator<LowLevelAllocator>* DefaultHeapOf(MemLabel label)
{
    if (unsigned(label) >= unsigned(kMemLabelCount))
        return nullptr;
    return g_ActiveDefaultHeaps[label].load(std::memory_order_acquire);
}

} // namespace

// The common allocation takes two arguments and answers a miss with null
// rather than by calling the full path itself: a function that went on to
// the full path would have to keep the six arguments of that call alive
// through its own, which costs it saved registers on every call, hit or
// miss. The entry point in MemoryManager.h calls the full path on a miss
// with the arguments its caller gave.
void* AllocateMemoryCached(size_t size, MemLabel label)
{
    return AllocateFromHeapCache(DefaultHeapOf(label), size);
}

void* AllocateFromHeapCache(KorvaDefaultAllocator<LowLevelAllocator>* heap, size_t size)
{
    if (heap)
        if (void* block = heap->AllocateCached(size))
        {
            ++t_RouterHeapAllocations;
            return block;
        }
    return nullptr;
}

// Out of line, so that the free's common case needs no saved registers.
__attribute__((noinline)) void FreeMemoryFullPath(void* block, MemLabel label);

// The free has two arguments only: it goes on to the full path itself, which
// spares its callers keeping the block across a call.
void FreeMemoryRouted(void* block, MemLabel label)
{
    FreeToHeapCache(block, label, DefaultHeapOf(label));
}

void FreeToHeapCache(void* block, MemLabel label, KorvaDefaultAllocator<LowLevelAllocator>* heap)
{
    if (heap && heap->DeallocateCached(block))
        return;
    FreeMemoryFullPath(block, label);
}

void* AllocateMemoryFullPath(size_t size, size_t alignment, MemLabel label, int options, const char* file, int line)
{
    if (label == kMemTempAlloc)
        if (StackAllocator* stack = TLSAllocator<StackAllocator>::CurrentStack())
            if (GetAllocatorRouter().IsActive())
            {
                if (void* block = stack->Allocate(size, RoundAllocationAlignment(alignment)))
                    return block;
                label = kMemDefault; // what the router does when the stack cannot serve
            }
    return GetAllocatorRouter().AllocateInline(size, alignment, label, options, file, line);
}

void* AllocateObjectMemory(size_t size, MemLabel label, int, size_t alignment, const char* file, int line)
{
    return GetAllocatorRouter().AllocateInline(size, alignment, label, 0, file, line);
}

void FreeMemoryFullPath(void* block, MemLabel label)
{
    if (label == kMemTempAlloc && block)
        if (StackAllocator* stack = TLSAllocator<StackAllocator>::CurrentStack())
            if (block == stack->Top() && GetAllocatorRouter().IsActive())
            {
                stack->Deallocate(block);
                return;
            }
    GetAllocatorRouter().DeallocateInline(block, label);
}
