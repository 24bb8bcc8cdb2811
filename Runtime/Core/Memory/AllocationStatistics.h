#pragma once

#include <atomic>
#include <cstddef>

// Allocation statistics that any thread updates without a lock and without
// a shared cache line: every thread that allocates holds a small
// process-wide slot number while it lives, and an allocator keeps one record
// per slot that only the slot's thread writes. The totals are the sums over
// the records, so they are exact whenever no allocation is in flight.
//
// Threads beyond the slots (and a thread whose exit clean-up has run) share
// one extra record, updated with atomic additions.
namespace AllocatorThreadSlot
{
constexpr int kSlotCount = 64;
constexpr int kSharedSlot = kSlotCount;

// The engine is linked into executables only, never into a library: the
// memory paths' thread-specific variables use the local-exec model, whose
// place from the thread pointer is fixed when the executable is linked, so
// a read is one instruction. Position-independent code would otherwise call
// the runtime for their address (and keep every argument register across
// that call), or load their offset first.
#define KORVA_MEMORY_THREAD_LOCAL __thread __attribute__((tls_model("local-exec")))

// The calling thread's slot + 1; 0 until its first allocation.
extern KORVA_MEMORY_THREAD_LOCAL int t_SlotPlusOne;

int AcquireSlot();

// Allocators that keep something per slot (block caches) are told when a
// slot's thread ends, on that thread, before the slot can be taken again.
typedef void (*SlotReleaseCallback)(void* owner, int slot);
bool AddSlotReleaseCallback(SlotReleaseCallback callback, void* owner); // false when the table is full
void RemoveSlotReleaseCallback(SlotReleaseCallback callback, void* owner);
// Holds the callback table (a thread that ends runs the callbacks under it)
// across a fork, so the child never inherits it taken.
void LockCallbacks();
void UnlockCallbacks();

inline int CurrentSlot()
{
    const int slot = t_SlotPlusOne;
    return slot ? slot - 1 : AcquireSlot();
}
} // namespace AllocatorThreadSlot

// Allocated bytes, live block count and peak allocated bytes of one
// allocator.
//
// The records, one per slot from -1 (a thread before its first
// allocation) to the shared slot, live where their owner keeps each
// thread's other hot fields (the default heap: on the first line of the
// thread's block cache), a fixed stride apart, so a thread's fast path
// reaches its record from the address it already has.
//
// The peak: each record also keeps the bytes its thread added since it
// last handed them to the shared total, and the highest that sum reached.
// A thread hands its sum over when it moves by 64 KB either way, and the
// shared total plus the highest sum is a candidate for the peak. With one
// thread allocating, the peak is exact; with several it can miss at most
// what the other threads had not handed over yet (64 KB each).
class AllocationStatistics
{
public:
    // The record's allocated bytes are base + pending; both may wrap, since
    // blocks are freed on other threads. Its owner zero-initialises it.
    struct Record
    {
        // The bytes added since the record last handed its sum over.
        std::atomic<size_t> pending{0};
        std::atomic<size_t> count{0};
        std::atomic<ptrdiff_t> highest{0};
        // The record's allocated bytes when it last handed its sum over.
        std::atomic<size_t> base{0};
    };
    static constexpr int kRecordCount = AllocatorThreadSlot::kSlotCount + 2;

    // `first` is slot -1's record; the others follow `stride` bytes apart.
    AllocationStatistics(Record* first, size_t stride) : m_First(reinterpret_cast<char*>(first)), m_Stride(stride) {}
    AllocationStatistics(const AllocationStatistics&) = delete;
    AllocationStatistics& operator=(const AllocationStatistics&) = delete;

    // `slot` is the calling thread's (AllocatorThreadSlot::CurrentSlot).
    void Add(size_t size, int slot)
    {
        if (slot == AllocatorThreadSlot::kSharedSlot)
        {
            AddShared(RecordOf(slot), size);
            return;
        }
        AddOwn(size, RecordOf(slot));
    }

    void Remove(size_t size, int slot)
    {
        if (slot == AllocatorThreadSlot::kSharedSlot)
        {
            RemoveShared(RecordOf(slot), size);
            return;
        }
        RemoveOwn(size, RecordOf(slot));
    }

    // The same for the record of a slot that is a thread's own (not the
    // shared one), which the caller found. The highest sum stays below the
    // hand-over threshold (a sum that reaches it is handed over at once),
    // so only a new highest can reach it.
    void AddOwn(size_t size, Record& record) { AddOwnReturning(size, record, nullptr); }

    // AddOwn for an allocation path that returns `block` right after it:
    // the rare hand-over is a call that gives the block back, so the path
    // keeps nothing in a saved register across a call.
    void* AddOwnReturning(size_t size, Record& record, void* block)
    {
        const ptrdiff_t pending = ptrdiff_t(record.pending.load(std::memory_order_relaxed) + size);
        record.pending.store(size_t(pending), std::memory_order_relaxed);
        Bump(record.count, 1);
        if (pending > record.highest.load(std::memory_order_relaxed))
        {
            record.highest.store(pending, std::memory_order_relaxed);
            if (pending >= kHandOverBytes)
                return HandOverReturning(record, pending, block);
        }
        return block;
    }

    void RemoveOwn(size_t size, Record& record)
    {
        const ptrdiff_t pending = ptrdiff_t(record.pending.load(std::memory_order_relaxed) - size);
        record.pending.store(size_t(pending), std::memory_order_relaxed);
        Bump(record.count, size_t(0) - 1);
        if (pending <= -kHandOverBytes)
            HandOver(record, pending);
    }

    size_t AllocatedBytes() const;
    size_t AllocationCount() const;
    // The peak, with the current figure raised by `uncountedBytes`: bytes
    // of blocks counted outside the records (an owner's placed blocks) that
    // are part of the owner's allocated bytes now.
    size_t PeakAllocatedBytes(size_t uncountedBytes = 0) const;
    // Raises the peak to `bytes`, a figure the owner's allocated bytes
    // reached with blocks counted outside the records (a figure that wrapped
    // below zero is left out).
    void RaisePeakTo(size_t bytes)
    {
        if (bytes < (size_t(1) << 62))
            RaisePeak(ptrdiff_t(bytes));
    }

private:
    static constexpr ptrdiff_t kHandOverBytes = 64 * 1024;

    // Only the record's own thread writes it: a load and a store, no
    // read-modify-write. On x86-64 that is one add to memory without a lock
    // prefix (the compiler keeps an atomic's load and store apart, with the
    // address worked out first): other threads' loads of the aligned word
    // see its value before or after, never a mix.
    static void Bump(std::atomic<size_t>& counter, size_t delta)
    {
#if defined(__x86_64__)
        asm("addq %1, %0" : "+m"(counter) : "er"(delta));
#else
        counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
#endif
    }

    void HandOver(Record& record, ptrdiff_t pending);
    void* HandOverReturning(Record& record, ptrdiff_t pending, void* block);
    void AddShared(Record& record, size_t size);
    void RemoveShared(Record& record, size_t size);
    void RaisePeak(ptrdiff_t candidate);

    // Slot -1's record is never written and sums as zero.
    Record& RecordOf(int slot) const { return *reinterpret_cast<Record*>(m_First + size_t(slot + 1) * m_Stride); }
    char* m_First;
    size_t m_Stride;
    std::atomic<ptrdiff_t> m_HandedOver{0};
    std::atomic<size_t> m_Peak{0};
};

// Blocks that their placer put in memory of its own and counts itself (the
// object arenas) under a label a default heap serves: the heap adds what the
// placer's counter reports for it whenever its statistics are read, so a
// placement or a free updates nothing of the heap's. The counter is set once
// (by the first arena block) and may be called from any thread at any time;
// it must not allocate.
struct PlacedBlockTotals
{
    size_t bytes;
    size_t count;
};
typedef PlacedBlockTotals (*PlacedBlockCounter)(const void* heap);
void SetPlacedBlockCounter(PlacedBlockCounter counter);
// Zero before a counter is set.
PlacedBlockTotals CountPlacedBlocks(const void* heap);
