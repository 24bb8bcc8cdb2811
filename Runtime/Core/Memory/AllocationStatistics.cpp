/*
 * Hands out thread slots from a 64-bit mask and keeps the slow half of the per-slot allocation
 * counts. A thread's first CurrentSlot call lands in AcquireSlot, and a pthread key destructor
 * later runs the release callbacks and returns the slot. Owned records pass their pending bytes to
 * m_HandedOver in HandOver, while the shared record updates that total on every call. Readers sum
 * the records without a lock.
 */
#include "Runtime/Core/Memory/AllocationStatistics.h"

#include <cstdint>
#include <mutex>
#include <pthread.h>

namespace AllocatorThreadSlot
{
KORVA_MEMORY_THREAD_LOCAL int t_SlotPlusOne = 0;

namespace
{
// Bit n set: slot n belongs to a live thread.
std::atomic<uint64_t> s_TakenSlots{0};
pthread_key_t s_ExitKey;
pthread_once_t s_ExitKeyOnce = PTHREAD_ONCE_INIT;

constexpr int kMaxCallbacks = 16;
struct ReleaseCallback
{
    SlotReleaseCallback callback;
    void* owner;
};
std::mutex s_CallbackMutex;
ReleaseCallback s_Callbacks[kMaxCallbacks];

// At thread exit the slot goes back; anything the thread still allocates or
// frees after this (later exit clean-ups) counts on the shared record.
void ReleaseSlot(void*)
{
    const int slot = t_SlotPlusOne - 1;
    t_SlotPlusOne = kSharedSlot + 1;
    if (slot < 0 || slot >= kSlotCount)
        return;
    {
        // Held while the callbacks run, so a callback must not add or remove callbacks itself: the
        // mutex is not recursive.
        std::lock_guard<std::mutex> lock(s_CallbackMutex);
        for (const ReleaseCallback& entry : s_Callbacks)
            if (entry.callback)
                entry.callback(entry.owner, slot);
    }
    // Cleared last, since another thread may take the slot at once. The release pairs with the
    // acquire in AcquireSlot, so the next owner sees what this thread wrote to the slot's data.
    s_TakenSlots.fetch_and(~(uint64_t(1) << slot), std::memory_order_release);
}

void CreateExitKey()
{
    pthread_key_create(&s_ExitKey, &ReleaseSlot);
}
} // namespace

int AcquireSlot()
{
    uint64_t taken = s_TakenSlots.load(std::memory_order_relaxed);
    int slot = kSharedSlot;
    while (~taken)
    {
        // Lowest clear bit: with slots 0, 1 and 3 taken this gives 2. A failed exchange reloads
        // `taken`; once all 64 bits are set the loop ends and the shared slot stays chosen.
        const int free = __builtin_ctzll(~taken);
        if (s_TakenSlots.compare_exchange_weak(taken, taken | (uint64_t(1) << free), std::memory_order_acquire,
                                               std::memory_order_relaxed))
        {
            slot = free;
            break;
        }
    }
    // Set before the pthread calls, so an allocation made inside them finds the slot instead of
    // acquiring a second one.
    t_SlotPlusOne = slot + 1;
    if (slot != kSharedSlot)
    {
        // The exit hook: the key's value must be non-null for it to run.
        pthread_once(&s_ExitKeyOnce, &CreateExitKey);
        pthread_setspecific(s_ExitKey, &t_SlotPlusOne);
    }
    return slot;
}

bool AddSlotReleaseCallback(SlotReleaseCallback callback, void* owner)
{
    std::lock_guard<std::mutex> lock(s_CallbackMutex);
    for (ReleaseCallback& entry : s_Callbacks)
        if (!entry.callback)
        {
            entry = {callback, owner};
            return true;
        }
    return false;
}

void RemoveSlotReleaseCallback(SlotReleaseCallback callback, void* owner)
{
    // ReleaseSlot holds this mutex during its callbacks, so none is still running for this owner
    // once the removal returns.
    std::lock_guard<std::mutex> lock(s_CallbackMutex);
    for (ReleaseCallback& entry : s_Callbacks)
        if (entry.callback == callback && entry.owner == owner)
            entry = {nullptr, nullptr};
}
void LockCallbacks()
{
    s_CallbackMutex.lock();
}

void UnlockCallbacks()
{
    s_CallbackMutex.unlock();
}
} // namespace AllocatorThreadSlot

void AllocationStatistics::HandOver(Record& record, ptrdiff_t pending)
{
    // `highest` was measured from the total before this addition: with 100000 handed over and a
    // highest of 70000 the candidate is 170000, even if `pending` is negative by now.
    const ptrdiff_t before = m_HandedOver.fetch_add(pending, std::memory_order_relaxed);
    RaisePeak(before + record.highest.load(std::memory_order_relaxed));
    record.base.store(record.base.load(std::memory_order_relaxed) + size_t(pending), std::memory_order_relaxed);
    record.pending.store(0, std::memory_order_relaxed);
    record.highest.store(0, std::memory_order_relaxed);
}

void* AllocationStatistics::HandOverReturning(Record& record, ptrdiff_t pending, void* block)
{
    HandOver(record, pending);
    return block;
}

// Several threads write this record, hence the atomic additions. Its bytes reach m_HandedOver at
// once, so its `highest` and `base` stay zero.
void AllocationStatistics::AddShared(Record& record, size_t size)
{
    record.pending.fetch_add(size, std::memory_order_relaxed);
    record.count.fetch_add(1, std::memory_order_relaxed);
    RaisePeak(m_HandedOver.fetch_add(ptrdiff_t(size), std::memory_order_relaxed) + ptrdiff_t(size));
}

void AllocationStatistics::RemoveShared(Record& record, size_t size)
{
    record.pending.fetch_sub(size, std::memory_order_relaxed);
    record.count.fetch_sub(1, std::memory_order_relaxed);
    m_HandedOver.fetch_sub(ptrdiff_t(size), std::memory_order_relaxed);
}

void AllocationStatistics::RaisePeak(ptrdiff_t candidate)
{
    // The shared total can dip below zero when frees are handed over before the matching
    // allocations; cast to size_t, that would become a huge peak.
    if (candidate <= 0)
        return;
    size_t peak = m_Peak.load(std::memory_order_relaxed);
    while (size_t(candidate) > peak &&
           !m_Peak.compare_exchange_weak(peak, size_t(candidate), std::memory_order_relaxed))
    {
    }
}

size_t AllocationStatistics::AllocatedBytes() const
{
    size_t sum = 0;
    for (int slot = -1; slot < kRecordCount - 1; ++slot)
    {
        const Record& record = RecordOf(slot);
        // Unsigned wrap cancels out: if one thread allocates 100 bytes and another frees them, the
        // records hold 100 and 2^64 - 100, which sum to 0.
        sum += record.base.load(std::memory_order_relaxed) + record.pending.load(std::memory_order_relaxed);
    }
    return sum;
}

size_t AllocationStatistics::AllocationCount() const
{
    size_t sum = 0;
    for (int slot = -1; slot < kRecordCount - 1; ++slot)
        sum += RecordOf(slot).count.load(std::memory_order_relaxed);
    return sum;
}

size_t AllocationStatistics::PeakAllocatedBytes(size_t uncountedBytes) const
{
    size_t peak = m_Peak.load(std::memory_order_relaxed);
    const ptrdiff_t handedOver = m_HandedOver.load(std::memory_order_relaxed);
    for (int slot = -1; slot < kRecordCount - 1; ++slot)
    {
        const ptrdiff_t candidate = handedOver + RecordOf(slot).highest.load(std::memory_order_relaxed);
        if (candidate > 0 && size_t(candidate) > peak)
            peak = size_t(candidate);
    }
    const size_t current = AllocatedBytes() + uncountedBytes;
    // Records read while other threads update them can sum to below zero, which wraps to a huge
    // value; the 2^62 bound discards it.
    return current > peak && current < (size_t(1) << 62) ? current : peak;
}

namespace
{
std::atomic<PlacedBlockCounter> s_PlacedBlockCounter{nullptr};
}

void SetPlacedBlockCounter(PlacedBlockCounter counter)
{
    s_PlacedBlockCounter.store(counter, std::memory_order_release);
}

PlacedBlockTotals CountPlacedBlocks(const void* heap)
{
    const PlacedBlockCounter counter = s_PlacedBlockCounter.load(std::memory_order_acquire);
    return counter ? counter(heap) : PlacedBlockTotals{0, 0};
}
