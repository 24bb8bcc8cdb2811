/*
 * Serves heap blocks out of two circular lists of TLSF pools, one for small and one for larger
 * requests, chosen by the rounded request size. Allocate tries the pool at the head of a list
 * first, then for modest sizes the others and a new pool, and finally a system block of its own.
 * Each block carries a HeapBlockHeader, from which Deallocate and Reallocate recover its requested
 * size and the address the pool or system returned. One mutex guards the lists; with m_UseLocking
 * set it is held for a whole operation and taken again inside helpers, so it has to be re-entrant.
 */
#pragma once

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/HeapBlockHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"
#include "Runtime/Core/Memory/tlsf.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

// A heap that serves requests from large system blocks (pools), each managed
// by a TLSF pool; requests too large for a pool go straight to the system
// heap and are kept in a list. Pools appear on demand and go back to the
// system as soon as their last block is freed.
//
// Under the address sanitizer a pool's space is poisoned from its creation
// on (the pool's own records are kept by code the sanitizer does not
// check), each block takes a red zone more and only its own bytes are
// addressable while it lives.
template <class LowLevel = LowLevelAllocator> class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Charged per block in the statistics, and taken off again with the same value on free, so
    // both sides must keep using this constant.
    static constexpr size_t kBlockBookKeeping = 19;

    // A pool's record is a system allocation separate from the memory it describes. The same type
    // serves as list sentinel in m_SmallPools and m_LargePools, where only the two links are used.
    struct HeapPool
    {
        HeapPool* prev;
        HeapPool* next;
        tlsf_pool tlsf;
        char* memory;
        size_t size;
        // Goes up once per block handed out and down once per free; a resize in place leaves it
        // alone. Reaching zero releases the pool.
        size_t liveBlocks;
    };

    struct LargeAllocation
    {
        LargeAllocation* next;
        // The address the system heap returned, which Deallocate matches and frees. It differs
        // from block, the address the caller holds, by the gap and header.
        void* memory;
        void* block;
        size_t size;
    };

    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name)
        : BaseAllocator(name), m_SplitSize(splitSize), m_UseLocking(useLocking), m_PoolSize(poolSize)
    {
        // An empty list is a sentinel pointing at itself, so linking and unlinking never have to
        // test for null.
        m_SmallPools.prev = m_SmallPools.next = &m_SmallPools;
        m_LargePools.prev = m_LargePools.next = &m_LargePools;
    }

    ~DynamicHeapAllocator() override
    {
        // Pools are destroyed whatever their liveBlocks says, so pointers into them are dead
        // afterwards.
        Mutex::AutoLock lock(m_Mutex);
        DestroyPools(m_SmallPools);
        DestroyPools(m_LargePools);
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        size_t rounded;
        if (!RoundedSize(size, alignment, &rounded))
            return nullptr;
        Lock lock(*this);
        // The rounded size, not the requested one, picks the list: a request just below
        // m_SplitSize may be rounded up into the larger list.
        HeapPool& list = rounded < m_SplitSize ? m_SmallPools : m_LargePools;

        void* memory = nullptr;
        HeapPool* pool = nullptr;
        if (list.next != &list)
        {
            // The head is the pool that last satisfied a search or was created last, so a run of
            // similar requests usually succeeds here without a walk.
            pool = list.next;
            memory = tlsf_malloc(pool->tlsf, rounded);
        }
        // From a quarter of the pool size upwards only the head pool is tried before the request
        // gets its own system block. With a pool size of 1 MiB the limit is 256 KiB.
        if (!memory && size < m_PoolSize / 4)
        {
            // Walks from the tail towards the head; a pool that can serve the request moves to the
            // front, where the next request tries it first.
            for (pool = list.prev; pool != &list; pool = pool->prev)
            {
                memory = tlsf_malloc(pool->tlsf, rounded);
                if (memory)
                {
                    MoveToHead(list, pool);
                    break;
                }
            }
            if (!memory)
                memory = AllocateFromNewPool(list, rounded, size, &pool);
        }
        if (memory)
        {
            // A pool from AllocateFromNewPool arrives with a count of zero, so its first block is
            // counted here too.
            ++pool->liveBlocks;
            return PlaceBlock(memory, size, alignment);
        }
        return AllocateLarge(rounded, size, alignment);
    }

    void Deallocate(void* block) override
    {
        if (!block)
            return;
        Lock lock(*this);
        // The header has to be read before the memory is given back, since the pool may reuse
        // those bytes at once.
        RemoveAllocationStatistics(HeapBlockHeader::RequestedSize(block), kBlockBookKeeping);
        void* memory = HeapBlockHeader::UnderlyingMemory(block);
        if (HeapPool* pool = FindPool(memory))
        {
            SanitizerPoisoning::Poison(block, HeapBlockHeader::RequestedSize(block));
            tlsf_free(pool->tlsf, memory);
            // ReleasePool frees the pool's memory and record, so neither may be touched after
            // this.
            if (--pool->liveBlocks == 0)
                ReleasePool(pool);
            return;
        }
        // Walks the links rather than the records, so that removing the first record needs no
        // special case.
        LargeAllocation** link = &m_LargeAllocations;
        while (*link && (*link)->memory != memory)
            link = &(*link)->next;
        if (!*link)
        {
            EmitLogMessage("Could not find reallocpointer in LargeAllocationlist", 0, "", 307, kLogModeError, 0, 0);
            return;
        }
        LargeAllocation* record = *link;
        *link = record->next;
        m_ReservedBytes -= record->size;
        LowLevel::Free(record->memory);
        LowLevel::Free(record);
    }

    void* Reallocate(void* block, size_t size, size_t alignment) override
    {
        if (!block)
            return Allocate(size, alignment);
        size_t real;
        // Sizes with the top bit set are refused, as in RoundedSize. The old block is untouched
        // and still belongs to the caller.
        if (!HeapBlockHeader::RealSize(size, alignment, &real) || (size >> (sizeof(size_t) * 8 - 1)))
            return nullptr;
        const size_t oldSize = HeapBlockHeader::RequestedSize(block);
        {
            Lock lock(*this);
            const size_t oldGap = HeapBlockHeader::Gap(block);
            void* memory = HeapBlockHeader::UnderlyingMemory(block);
            // Resized in its pool only when the block's gap stays valid in
            // place; the pool may trim the block's tail before the data
            // could be moved to another gap. Under the address sanitizer
            // every block moves: the pool's own copy of a moved block could
            // not see which bytes of the pool are addressable.
            HeapPool* pool = SanitizerPoisoning::kRedZone == 0 ? FindPool(memory) : nullptr;
            if (pool && HeapBlockHeader::GapFor(memory, alignment) == oldGap)
            {
                // The block stays within the same pool even if it moves, so liveBlocks needs no
                // change. A null result leaves the old block intact, and the code below moves it
                // by hand.
                char* moved = static_cast<char*>(tlsf_realloc(pool->tlsf, memory, real));
                if (moved)
                {
                    const size_t gap = HeapBlockHeader::GapFor(moved, alignment);
                    // The pool copies raw bytes, so the data still sits at the old gap. When the
                    // new address needs another gap, the data is shifted before Place writes the
                    // header, which could otherwise overwrite it. The ranges may overlap, hence
                    // memmove.
                    if (gap != oldGap || moved != memory)
                        std::memmove(moved + gap + HeapBlockHeader::kHeaderSize,
                                     moved + oldGap + HeapBlockHeader::kHeaderSize, oldSize < size ? oldSize : size);
                    RemoveAllocationStatistics(oldSize, kBlockBookKeeping);
                    AddAllocationStatistics(size, kBlockBookKeeping);
                    return HeapBlockHeader::Place(moved, gap, size);
                }
            }
        }
        // Runs after the lock's scope has ended; Allocate and Deallocate take it themselves. If no
        // new block can be had, the old one stays valid with its contents.
        void* fresh = Allocate(size, alignment);
        if (!fresh)
            return nullptr;
        std::memcpy(fresh, block, oldSize < size ? oldSize : size);
        Deallocate(block);
        return fresh;
    }

    bool Contains(const void* block) const override
    {
        // Even with m_UseLocking off, the helpers that relink pools take m_Mutex, so a thread
        // other than the main one locks here to avoid walking half-changed links.
        const bool lock = m_UseLocking || !CurrentThreadIsMainThread();
        if (lock)
            m_Mutex.Lock();
        // Any address within a pool's range counts as contained, even one inside a block or in
        // free space; a large allocation matches only by its exact block address.
        bool found = FindPool(block) != nullptr;
        for (LargeAllocation* record = m_LargeAllocations; !found && record; record = record->next)
            found = record->block == block;
        if (lock)
            m_Mutex.Unlock();
        return found;
    }

    bool VerifyStructures() override
    {
        Mutex::AutoLock lock(m_Mutex);
        bool ok = true;
        // The check comes before "&& ok" so that every pool is examined even after one has failed.
        for (HeapPool* list : {&m_SmallPools, &m_LargePools})
            for (HeapPool* pool = list->next; pool != list; pool = pool->next)
                ok = tlsf_check(pool->tlsf) == 0 && ok;
        return ok;
    }

    void GetFreeBlockHistogram(int* counts, int bucketCount) override
    {
        Mutex::AutoLock lock(m_Mutex);
        for (int i = 0; i < bucketCount; ++i)
            counts[i] = 0;
        WalkBlocks(counts, bucketCount, false);
    }

    void GetUsedBlockHistogram(int* counts, int bucketCount) override
    {
        Mutex::AutoLock lock(m_Mutex);
        WalkBlocks(counts, bucketCount, true);
    }

    size_t BlockRequestedSize(const void* block) const override { return HeapBlockHeader::RequestedSize(block); }
    void* GetBlockStart(void* block) const override { return block; }

    // Held across a fork by the owner's fork handlers, so that a child never
    // starts with the lock taken by a thread it does not have: the parent
    // unlocks it after the fork, the child makes it anew.
    void LockForFork() { m_Mutex.Lock(); }
    void UnlockAfterFork() { m_Mutex.Unlock(); }
    void ResetLockInForkedChild() { m_Mutex.ResetInForkedChild(); }

    // Pools currently held, for tests and the profiler.
    size_t PoolCount() const
    {
        Mutex::AutoLock lock(m_Mutex);
        size_t count = 0;
        for (const HeapPool* list : {&m_SmallPools, &m_LargePools})
            for (const HeapPool* pool = list->next; pool != list; pool = pool->next)
                ++count;
        return count;
    }

    size_t LargeAllocationCount() const
    {
        Mutex::AutoLock lock(m_Mutex);
        size_t count = 0;
        for (LargeAllocation* record = m_LargeAllocations; record; record = record->next)
            ++count;
        return count;
    }

private:
    // Locks only when the heap was built with m_UseLocking. Code that must exclude other threads
    // regardless uses Mutex::AutoLock directly.
    class Lock
    {
    public:
        explicit Lock(DynamicHeapAllocator& heap) : m_Heap(heap)
        {
            if (m_Heap.m_UseLocking)
                m_Heap.m_Mutex.Lock();
        }
        ~Lock()
        {
            if (m_Heap.m_UseLocking)
                m_Heap.m_Mutex.Unlock();
        }

    private:
        DynamicHeapAllocator& m_Heap;
    };

    // Header plus worst-case gap, rounded up to a whole TLSF second-level
    // class so that the class search wastes nothing.
    static bool RoundedSize(size_t size, size_t alignment, size_t* rounded)
    {
        size_t real;
        if (!HeapBlockHeader::RealSize(size, alignment, &real) || (size >> (sizeof(size_t) * 8 - 1)) ||
            AddOverflows(real, SanitizerPoisoning::kRedZone, &real))
            return false;
        if (real > 32)
        {
            const int log2 = int(sizeof(size_t) * 8 - 1) - __builtin_clzl(real);
            // The step is 1/32 of the power of two below the size. For 1000 bytes log2 is 9 and
            // the step 16, giving 1008; 100 bytes has a step of 2 and stays 100.
            const size_t step = size_t(1) << (log2 - 5);
            if (AddOverflows(real, step - 1, &real))
                return false;
            real &= ~(step - 1);
        }
        *rounded = real;
        return true;
    }

    // Turns raw memory into the caller's block: the gap aligns it, the header records the size,
    // and just the requested bytes become addressable.
    void* PlaceBlock(void* memory, size_t size, size_t alignment)
    {
        void* block = HeapBlockHeader::Place(memory, HeapBlockHeader::GapFor(memory, alignment), size);
        SanitizerPoisoning::Unpoison(block, size);
        AddAllocationStatistics(size, kBlockBookKeeping);
        return block;
    }

    void* AllocateFromNewPool(HeapPool& list, size_t rounded, size_t size, HeapPool** poolOut)
    {
        size_t amount = m_PoolSize;
        char* memory = nullptr;
        while (!memory)
        {
            // Halves the pool after each refusal by the system, but never down to twice the
            // request. For 200 KiB and a 1 MiB pool it tries 1 MiB and 512 KiB, then gives up, as
            // 256 KiB is under 400 KiB.
            if (amount <= 2 * size || amount < tlsf::kMinPoolSize)
                return nullptr;
            memory = static_cast<char*>(LowLevel::Malloc(amount));
            if (!memory)
                amount /= 2;
        }
        HeapPool* pool = static_cast<HeapPool*>(LowLevel::Calloc(1, sizeof(HeapPool)));
        tlsf_pool tlsf = pool ? tlsf_create(memory, amount) : nullptr;
        if (!tlsf)
        {
            // Reached with a null pool when the record could not be allocated, so LowLevel::Free
            // has to accept null.
            LowLevel::Free(pool);
            LowLevel::Free(memory);
            return nullptr;
        }
        SanitizerPoisoning::Poison(memory, amount);
        pool->tlsf = tlsf;
        pool->memory = memory;
        pool->size = amount;
        m_ReservedBytes += amount;
        {
            Mutex::AutoLock lock(m_Mutex);
            pool->next = list.next;
            pool->prev = &list;
            list.next->prev = pool;
            list.next = pool;
        }
        void* block = tlsf_malloc(tlsf, rounded);
        if (!block)
        {
            // The pool is already linked and counted as reserved, and ReleasePool undoes both.
            ReleasePool(pool); // too small after all: the request takes the large path
            return nullptr;
        }
        *poolOut = pool;
        return block;
    }

    void* AllocateLarge(size_t rounded, size_t size, size_t alignment)
    {
        void* memory = LowLevel::Malloc(rounded);
        // The record is allocated separately; if it fails, the block is given back too, because
        // Deallocate could not find a block without a record.
        LargeAllocation* record =
            memory ? static_cast<LargeAllocation*>(LowLevel::Malloc(sizeof(LargeAllocation))) : nullptr;
        if (!record)
        {
            LowLevel::Free(memory);
            ConsolePrint("DynamicHeapAllocator out of memory - Could not get memory for large allocation\n");
            return nullptr;
        }
        SanitizerPoisoning::Poison(memory, rounded);
        // Counts the requested size, and record->size holds the same value so that Deallocate
        // subtracts exactly what was added.
        m_ReservedBytes += size;
        record->memory = memory;
        record->size = size;
        record->block = PlaceBlock(memory, size, alignment);
        {
            Mutex::AutoLock lock(m_Mutex);
            record->next = m_LargeAllocations;
            m_LargeAllocations = record;
        }
        return record->block;
    }

    // Linear in the number of pools. The end of a range is exclusive, so a pool starting right
    // behind another is not confused with it.
    HeapPool* FindPool(const void* address) const
    {
        const char* p = static_cast<const char*>(address);
        for (const HeapPool* list : {&m_SmallPools, &m_LargePools})
            for (HeapPool* pool = list->next; pool != list; pool = pool->next)
                if (p >= pool->memory && p < pool->memory + pool->size)
                    return pool;
        return nullptr;
    }

    void MoveToHead(HeapPool& list, HeapPool* pool)
    {
        Mutex::AutoLock lock(m_Mutex);
        pool->prev->next = pool->next;
        pool->next->prev = pool->prev;
        pool->next = list.next;
        pool->prev = &list;
        list.next->prev = pool;
        list.next = pool;
    }

    void ReleasePool(HeapPool* pool)
    {
        {
            // Unlinked under the lock before anything is destroyed, so a walk that holds the lock
            // cannot reach a freed pool.
            Mutex::AutoLock lock(m_Mutex);
            pool->prev->next = pool->next;
            pool->next->prev = pool->prev;
        }
        tlsf_destroy(pool->tlsf);
        m_ReservedBytes -= pool->size;
        LowLevel::Free(pool->memory);
        LowLevel::Free(pool);
    }

    void DestroyPools(HeapPool& list)
    {
        while (list.next != &list)
        {
            HeapPool* pool = list.next;
            // The successor is read before the record holding it is freed. The prev links go stale
            // meanwhile; the sentinel's is reset once the list is empty.
            list.next = pool->next;
            tlsf_destroy(pool->tlsf);
            LowLevel::Free(pool->memory);
            LowLevel::Free(pool);
        }
        list.prev = &list;
    }

    struct HistogramWalk
    {
        int* counts;
        int bucketCount;
        bool used;
    };

    static void HistogramWalker(void*, size_t size, int used, void* user)
    {
        HistogramWalk* walk = static_cast<HistogramWalk*>(user);
        if ((used != 0) != walk->used)
            return;
        // Bucket n counts sizes from 2^n up to 2^(n+1) - 1, so 100 bytes falls in bucket 6. Size 0
        // goes to bucket 0, and the last bucket takes everything larger.
        int bucket = size ? int(sizeof(size_t) * 8 - 1) - __builtin_clzl(size) : 0;
        walk->counts[bucket < walk->bucketCount - 1 ? bucket : walk->bucketCount - 1]++;
    }

    // Visits pool blocks only; large allocations are not in the histograms. The caller holds
    // m_Mutex.
    void WalkBlocks(int* counts, int bucketCount, bool used)
    {
        if (bucketCount <= 0)
            return;
        HistogramWalk walk = {counts, bucketCount, used};
        for (HeapPool* list : {&m_SmallPools, &m_LargePools})
            for (HeapPool* pool = list->next; pool != list; pool = pool->next)
                tlsf_walk_pool(pool->tlsf, &DynamicHeapAllocator::HistogramWalker, &walk);
    }

    size_t m_SplitSize;
    HeapPool m_SmallPools = {};
    HeapPool m_LargePools = {};
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations = nullptr;
};
