#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/HeapSegments.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/KorvaDefaultAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"

namespace
{
// The system heap, refusing every request above a limit (and counting).
struct CappedLowLevel
{
    static size_t s_Limit;
    static int s_Refused;
    static void* Malloc(size_t size)
    {
        if (size > s_Limit)
        {
            ++s_Refused;
            return nullptr;
        }
        return LowLevelAllocator::Malloc(size);
    }
    static void* Calloc(size_t count, size_t size)
    {
        return count * size > s_Limit ? nullptr : LowLevelAllocator::Calloc(count, size);
    }
    static void* Realloc(void* block, size_t size)
    {
        return size > s_Limit ? nullptr : LowLevelAllocator::Realloc(block, size);
    }
    static void Free(void* block) { LowLevelAllocator::Free(block); }
    static void* MapPages(size_t bytes, size_t alignment)
    {
        if (bytes > s_Limit)
        {
            ++s_Refused;
            return nullptr;
        }
        return LowLevelAllocator::MapPages(bytes, alignment);
    }
    static void UnmapPages(void* pages, size_t bytes) { LowLevelAllocator::UnmapPages(pages, bytes); }
};
size_t CappedLowLevel::s_Limit = size_t(-1);
int CappedLowLevel::s_Refused = 0;

struct CappedHeap : ::testing::Test
{
    void SetUp() override
    {
        CappedLowLevel::s_Limit = size_t(-1);
        CappedLowLevel::s_Refused = 0;
    }
    void TearDown() override { CappedLowLevel::s_Limit = size_t(-1); }
};

void Fill(void* block, size_t size, char seed)
{
    for (size_t i = 0; i < size; ++i)
        static_cast<char*>(block)[i] = char(seed + i);
}

bool Holds(const void* block, size_t size, char seed)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<const char*>(block)[i] != char(seed + i))
            return false;
    return true;
}

const size_t kHugeHeapRequest = size_t(-1) - 8;
} // namespace

// --- default heap allocator ---

TEST(KorvaDefaultAllocator, EmptyBlockIsAlignedTrackedAndSized)
{
    KorvaDefaultAllocator<> heap("test");
    void* block = heap.Allocate(0, 16);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    EXPECT_EQ(0u, heap.BlockRequestedSize(block));
    EXPECT_TRUE(heap.Contains(block));
    EXPECT_EQ(block, heap.GetBlockStart(block));
    heap.Deallocate(block);
    EXPECT_FALSE(heap.Contains(block));
}

TEST(KorvaDefaultAllocator, StatisticsAndBookkeepingReturnExactly)
{
    KorvaDefaultAllocator<> heap("test");
    std::vector<void*> blocks;
    for (size_t alignment : {16, 32, 64, 128})
        for (size_t size : {1, 24, 1000, 70000})
            blocks.push_back(heap.Allocate(size, alignment));
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        ASSERT_NE(nullptr, blocks[i]);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[i]) % (size_t(16) << (i / 4)));
    }
    const size_t bytes = 4 * (1 + 24 + 1000 + 70000);
    EXPECT_EQ(bytes, heap.AllocatedBytes());
    EXPECT_EQ(16u, heap.AllocationCount());
    EXPECT_EQ(bytes + 16 * 19, heap.ReservedBytes());
    EXPECT_EQ(16u * 19, heap.BookKeepingBytes());

    heap.Deallocate(blocks.back());
    blocks.pop_back();
    EXPECT_EQ(bytes, heap.PeakAllocatedBytes());
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_EQ(0u, heap.AllocatedBytes());
    EXPECT_EQ(0u, heap.AllocationCount());
    EXPECT_EQ(0u, heap.ReservedBytes());
    EXPECT_EQ(0u, heap.BookKeepingBytes());
}

// Small blocks and large blocks mapped on their own alike.
TEST(KorvaDefaultAllocator, ContainsOnlyItsOwnBlocks)
{
    for (size_t size : {size_t(64), size_t(5) << 20})
    {
        KorvaDefaultAllocator<> heap("a");
        KorvaDefaultAllocator<> other("b");
        void* mine = heap.Allocate(size, 16);
        void* theirs = other.Allocate(size, 16);
        EXPECT_TRUE(heap.Contains(mine)) << size;
        EXPECT_FALSE(heap.Contains(theirs)) << size;
        EXPECT_FALSE(heap.DeallocateIfOwned(theirs)) << size;
        EXPECT_TRUE(other.Contains(theirs)) << size;
        EXPECT_FALSE(heap.Contains(static_cast<char*>(mine) + 16)) << size; // the next granule
        EXPECT_TRUE(heap.Contains(static_cast<char*>(mine) + 8)) << size;   // same 16-byte granule
        int onStack = 0;
        EXPECT_FALSE(heap.Contains(&onStack));
        heap.Deallocate(mine);
        other.Deallocate(theirs);
        EXPECT_EQ(0u, heap.AllocationCount());
        EXPECT_EQ(0u, other.AllocationCount());
    }

    // A heap destroyed with a live block: no heap made after it claims the
    // block, which stays mapped.
    char* left;
    {
        KorvaDefaultAllocator<> gone("gone");
        left = static_cast<char*>(gone.Allocate(64, 16));
        ASSERT_NE(nullptr, left);
    }
    std::memset(left, 1, 64);
    for (int i = 0; i < 3; ++i)
    {
        KorvaDefaultAllocator<> next("next");
        void* fresh = next.Allocate(64, 16);
        EXPECT_FALSE(next.Contains(left));
        EXPECT_FALSE(next.DeallocateIfOwned(left));
        next.Deallocate(fresh);
    }
}

// Ownership is answered for the first 16 bytes of a block alone: the rest
// of its slot, the padding in front of an aligned block and the addresses
// around it are no block's, and freeing through the block's own granule
// frees the block.
TEST(KorvaDefaultAllocator, OnlyABlocksFirstSixteenBytesAnswer)
{
    for (size_t alignment : {16, 32, 64, 256, 4096})
        for (size_t size : {1, 100, 3000, 20000})
        {
            KorvaDefaultAllocator<> heap("test");
            char* block = static_cast<char*>(heap.Allocate(size, alignment));
            ASSERT_NE(nullptr, block);
            EXPECT_TRUE(heap.Contains(block + 15)) << size << " " << alignment;
            for (ptrdiff_t offset : {-4096, -256, -32, -16, 16, 32, 48, 64, 4096})
                EXPECT_FALSE(heap.Contains(block + offset)) << size << " " << alignment << " " << offset;
            EXPECT_FALSE(heap.DeallocateIfOwned(block + 16));
            EXPECT_EQ(1u, heap.AllocationCount());
            EXPECT_TRUE(heap.DeallocateIfOwned(block + 8));
            EXPECT_EQ(0u, heap.AllocationCount());
            EXPECT_FALSE(heap.Contains(block));
        }
}

// The inline free takes a block into the thread's cache only when it
// starts its slot, is this heap's and the cache has its array: every other
// block is refused with nothing changed, and the full free serves it (as
// the router does). A block taken in at the wrong slot or size would show
// in the totals or as blocks that overlap.
TEST(KorvaDefaultAllocator, TheCachedFreeRefusesWhatOnlyTheFullFreeServes)
{
    KorvaDefaultAllocator<> heap("test");
    KorvaDefaultAllocator<> other("other");
    auto freeLikeTheRouter = [&heap](void* block) {
        const bool cached = heap.DeallocateCached(block);
        if (!cached)
            heap.Deallocate(block);
        return cached;
    };

    // A thread that never allocated from the heap has no cache array.
    void* fromMain = heap.Allocate(48, 16);
    ASSERT_NE(nullptr, fromMain);
    // The same low bits above the map's range read the block's own map
    // entry, which names another granule.
    for (int bit : {47, 52, 63})
        EXPECT_FALSE(heap.DeallocateCached(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(fromMain) + (uintptr_t(1) << bit))))
            << bit;
    EXPECT_EQ(48u, heap.AllocatedBytes());
    std::thread([&] {
        EXPECT_FALSE(heap.DeallocateCached(fromMain));
        EXPECT_EQ(48u, heap.BlockRequestedSize(fromMain));
        heap.Deallocate(fromMain);
    }).join();
    EXPECT_EQ(0u, heap.AllocatedBytes());

    // Addresses in a segment's header units (its page records and the slot
    // records) are refused by a cache that has its array, whatever their
    // granule holds, and none is handed out later.
    {
        void* warm = heap.Allocate(32, 16);
        ASSERT_NE(nullptr, warm);
        ASSERT_TRUE(heap.DeallocateCached(warm)); // the cache has its array now
        void* live = heap.Allocate(32, 16);
        const uintptr_t segment = uintptr_t(HeapSegments::SegmentOf(live));
        const size_t bytes = heap.AllocatedBytes();
        // The refusal must not rest on what the header's bytes read as a
        // record: the header units carry the class whose stack has no room.
        for (int unit = 0; unit < HeapSegments::kFirstDataUnit; ++unit)
            EXPECT_EQ(HeapSegments::kHeaderUnitClass, HeapSegments::SegmentOf(live)->unitClass[unit].load()) << unit;
        for (uintptr_t offset = 0; offset < HeapSegments::kDataOffset; offset += 4096 + 32)
            EXPECT_FALSE(heap.DeallocateCached(reinterpret_cast<void*>(segment + (offset & ~uintptr_t(31)))))
                << offset;
        EXPECT_EQ(bytes, heap.AllocatedBytes());
        EXPECT_EQ(1u, heap.AllocationCount());
        std::vector<void*> again;
        for (int i = 0; i < 200; ++i)
        {
            again.push_back(heap.Allocate(32, 16));
            EXPECT_GE(uintptr_t(again.back()) - segment, HeapSegments::kDataOffset) << i;
        }
        for (void* block : again)
            heap.Deallocate(block);
        heap.Deallocate(live);
        EXPECT_EQ(0u, heap.AllocationCount());
    }

    // A 64-aligned request of this size takes the 160-byte class in every
    // build (the alignment's 48 bytes and the sanitizer's red zone are
    // added first): every other slot of a page of that class starts 32
    // bytes short of 64, so some of the blocks sit after a gap.
    const size_t gappedSize = 160 - 48 - SanitizerPoisoning::kRedZone;
    const struct
    {
        const char* what;
        size_t size, alignment;
        int cachedAtLeast, cachedAtMost; // of 8 frees
    } cases[] = {
        {"default blocks", 100, 16, 8, 8},
        {"64-aligned blocks, some after a gap", gappedSize, 64, 0, 7},
        {"4096-aligned blocks after a gap", 3000, 4096, 0, 7},
        {"large blocks", size_t(1) << 20, 16, 0, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<void*> blocks;
        for (int i = 0; i < 8; ++i)
        {
            blocks.push_back(heap.Allocate(c.size, c.alignment));
            ASSERT_NE(nullptr, blocks.back()) << c.what;
            EXPECT_FALSE(other.DeallocateCached(blocks.back())) << c.what;
        }
        EXPECT_EQ(8 * c.size, heap.AllocatedBytes()) << c.what;
        int cached = 0;
        for (void* block : blocks)
            cached += freeLikeTheRouter(block);
        EXPECT_GE(cached, c.cachedAtLeast) << c.what;
        EXPECT_LE(cached, c.cachedAtMost) << c.what;
        EXPECT_EQ(0u, heap.AllocatedBytes()) << c.what;
        EXPECT_EQ(0u, heap.AllocationCount()) << c.what;

        // The slots come back whole: blocks made from them keep their bytes.
        std::vector<void*> again;
        for (int i = 0; i < 16; ++i)
        {
            again.push_back(heap.Allocate(c.size, 16));
            ASSERT_NE(nullptr, again.back()) << c.what;
            Fill(again.back(), c.size, char(i));
        }
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(Holds(again[size_t(i)], c.size, char(i))) << c.what << " " << i;
        for (void* block : again)
            freeLikeTheRouter(block);
        EXPECT_EQ(0u, heap.AllocatedBytes()) << c.what;
    }
}

// A block's record gives back its requested size in every class, at both
// ends of the class, with and without a gap in front, and again when its
// slot comes back from the thread's cache: the largest classes' sizes
// overflow the record's slack bits, so only the difference may be kept.
TEST(KorvaDefaultAllocator, EveryClassKeepsTheRequestedSizeFromTheCacheAndAfterAGap)
{
    KorvaDefaultAllocator<> heap("test");
    const size_t redZone = SanitizerPoisoning::kRedZone;
    for (int sizeClass = 0; sizeClass < HeapSegments::kClassCount; ++sizeClass)
    {
        const size_t top = HeapSegments::ClassSize(sizeClass);
        const size_t bottom = sizeClass ? HeapSegments::ClassSize(sizeClass - 1) + 1 : 1;
        for (size_t slotBytes : {bottom, top})
            for (size_t alignment : {size_t(16), size_t(256)})
            {
                const size_t extra = alignment - 16 + redZone;
                if (slotBytes <= extra)
                    continue;
                const size_t size = slotBytes - extra;
                void* block = heap.Allocate(size, alignment);
                ASSERT_NE(nullptr, block) << sizeClass;
                EXPECT_EQ(size, heap.BlockRequestedSize(block)) << sizeClass << " " << alignment;
                EXPECT_EQ(size, heap.AllocatedBytes()) << sizeClass << " " << alignment;
                if (!heap.DeallocateCached(block))
                    heap.Deallocate(block);
                EXPECT_EQ(0u, heap.AllocatedBytes()) << sizeClass << " " << alignment;
                if (alignment != 16)
                    continue;
                void* cached = heap.AllocateCached(size);
                ASSERT_EQ(block, cached) << sizeClass;
                EXPECT_EQ(size, heap.BlockRequestedSize(cached)) << sizeClass;
                EXPECT_EQ(size, heap.AllocatedBytes()) << sizeClass;
                heap.Deallocate(cached);
            }
    }
    EXPECT_EQ(0u, heap.AllocatedBytes());
    EXPECT_EQ(0u, heap.AllocationCount());
}

// Each size up to the largest class gets the smallest class that holds it.
TEST(KorvaDefaultAllocator, EverySizeGetsTheSmallestClassThatHoldsIt)
{
    for (size_t size = 1; size <= HeapSegments::kLargestClassSize; ++size)
    {
        const int sizeClass = HeapSegments::ClassOf(size);
        ASSERT_GE(HeapSegments::ClassSize(sizeClass), size) << size;
        if (sizeClass > 0)
            ASSERT_LT(HeapSegments::ClassSize(sizeClass - 1), size) << size;
    }
    EXPECT_EQ(0, HeapSegments::ClassOf(0));
}

TEST(KorvaDefaultAllocator, ReallocateKeepsLeadingBytes)
{
    KorvaDefaultAllocator<> heap("test");
    for (size_t alignment : {16, 64, 256})
    {
        void* block = heap.Allocate(5000, alignment);
        Fill(block, 5000, 3);
        void* smaller = heap.Reallocate(block, 100, alignment);
        ASSERT_NE(nullptr, smaller);
        EXPECT_TRUE(Holds(smaller, 100, 3));
        EXPECT_EQ(100u, heap.BlockRequestedSize(smaller));
        void* larger = heap.Reallocate(smaller, 20000, alignment);
        EXPECT_TRUE(Holds(larger, 100, 3));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(larger) % alignment);
        EXPECT_TRUE(heap.Contains(larger));
        heap.Deallocate(larger);
    }
    EXPECT_EQ(0u, heap.AllocationCount());
}

// The default allocator takes its memory in 4 MB segments and maps blocks
// above 256 KB on their own: a refused mapping fails only the request that
// needed it.
TEST_F(CappedHeap, DefaultAllocatorFailureLeavesNothingBehind)
{
    KorvaDefaultAllocator<CappedLowLevel> heap("test");
    CappedLowLevel::s_Limit = 0;
    EXPECT_EQ(nullptr, heap.Allocate(100, 16)); // no segment yet
    EXPECT_EQ(0u, heap.AllocationCount());
    CappedLowLevel::s_Limit = size_t(-1);
    void* block = heap.Allocate(100, 16);
    ASSERT_NE(nullptr, block);
    Fill(block, 100, 9);
    CappedLowLevel::s_Limit = 1 << 20;
    EXPECT_EQ(nullptr, heap.Allocate(5 << 20, 16));
    EXPECT_EQ(nullptr, heap.Reallocate(block, 5 << 20, 16));
    EXPECT_TRUE(heap.Contains(block)); // the old block is still valid and tracked
    EXPECT_TRUE(Holds(block, 100, 9));
    EXPECT_EQ(100u, heap.AllocatedBytes());
    EXPECT_EQ(nullptr, heap.Allocate(kHugeHeapRequest, 16)); // size + padding would wrap
    EXPECT_EQ(nullptr, heap.Allocate(64, size_t(1) << 62));
    void* small = heap.Allocate(5000, 16); // the segment already mapped serves it
    EXPECT_NE(nullptr, small);
    heap.Deallocate(small);
    heap.Deallocate(block);
    EXPECT_EQ(0u, heap.AllocationCount());
    EXPECT_EQ(0u, heap.BookKeepingBytes());
}

// Ownership comes from the segment map and the slot records, never from the
// block: blocks already freed (small, span-sized and mapped on their own)
// are denied and nothing changes; slots taken again answer for their new
// block only.
TEST(KorvaDefaultAllocator, FreedBlocksAreDeniedWithoutBeingRead)
{
    KorvaDefaultAllocator<> heap("test");
    std::vector<void*> freed;
    for (size_t size : {1, 48, 3000, 70000, 200000, 300000, 5000000})
        for (size_t alignment : {16, 256, 8192})
        {
            void* block = heap.Allocate(size, alignment);
            ASSERT_NE(nullptr, block);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment);
            EXPECT_EQ(size, heap.BlockRequestedSize(block));
            EXPECT_TRUE(heap.Contains(block));
            heap.Deallocate(block);
            freed.push_back(block);
        }
    for (void* block : freed)
    {
        EXPECT_FALSE(heap.Contains(block)) << block;
        EXPECT_FALSE(heap.DeallocateIfOwned(block)) << block;
    }
    EXPECT_EQ(0u, heap.AllocationCount());
    EXPECT_EQ(0u, heap.AllocatedBytes());

    // Two blocks of one class: a freed slot taken again at another
    // alignment is its new block, not the old address.
    void* first = heap.Allocate(40, 16);
    heap.Deallocate(first);
    void* again = heap.Allocate(8, 32);
    EXPECT_EQ(again == first, heap.Contains(first));
    EXPECT_TRUE(heap.Contains(again));
    heap.Deallocate(again);
}

// Eight threads allocate and free at once, half of the frees on another
// thread than the allocation: the statistics are exact again once they are
// done, and the ownership test answers for every block.
TEST(KorvaDefaultAllocator, ConcurrentStatisticsTotalsAreExact)
{
    KorvaDefaultAllocator<> heap("test");
    const int kThreads = 8, kBlocks = 2000;
    std::vector<std::vector<void*>> kept(kThreads);
    std::atomic<int> arrived{0};
    auto work = [&](int t)
    {
        std::vector<void*> mine;
        for (int i = 0; i < kBlocks; ++i)
        {
            mine.push_back(heap.Allocate(size_t(16 + (i * 37 + t) % 3000), 16));
            if (i % 3 == 0)
            {
                heap.Deallocate(mine.back());
                mine.pop_back();
            }
        }
        kept[size_t(t)] = mine;
        arrived.fetch_add(1);
        while (arrived.load() < kThreads)
            std::this_thread::yield();
        // Free the next thread's blocks.
        for (void* block : kept[size_t((t + 1) % kThreads)])
        {
            EXPECT_TRUE(heap.Contains(block));
            heap.Deallocate(block);
        }
    };
    size_t expectedCount = 0, expectedBytes = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kBlocks; ++i)
            if (i % 3 != 0)
            {
                ++expectedCount;
                expectedBytes += size_t(16 + (i * 37 + t) % 3000);
            }

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0u, heap.AllocatedBytes());
    EXPECT_EQ(0u, heap.AllocationCount());
    EXPECT_EQ(0u, heap.ReservedBytes());
    EXPECT_EQ(0u, heap.BookKeepingBytes());
    EXPECT_GE(heap.PeakAllocatedBytes(), expectedBytes - size_t(kThreads) * 64 * 1024);
    for (const std::vector<void*>& blocks : kept)
        for (void* block : blocks)
            EXPECT_FALSE(heap.Contains(block));

    // The same blocks again, counted while all are live.
    std::vector<void*> live;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kBlocks; ++i)
            if (i % 3 != 0)
                live.push_back(heap.Allocate(size_t(16 + (i * 37 + t) % 3000), 16));
    EXPECT_EQ(expectedCount, heap.AllocationCount());
    EXPECT_EQ(expectedBytes, heap.AllocatedBytes());
    EXPECT_EQ(expectedBytes + 19 * expectedCount, heap.ReservedBytes());
    for (void* block : live)
        heap.Deallocate(block);
    EXPECT_EQ(0u, heap.BookKeepingBytes());
}

// A child forked while other threads are inside the heap (refilling and
// returning slots of one class, mapping and unmapping large blocks) takes
// slots of that class and a large block of its own: it must never wait on
// a lock that a thread of the parent held at the fork.
TEST(KorvaDefaultAllocator, AForkedChildAllocatesWhileOtherThreadsWereInTheHeap)
{
    KorvaDefaultAllocator<> heap("test");
    std::atomic<bool> stop{false};
    auto churn = [&](size_t large)
    {
        std::vector<void*> blocks;
        while (!stop.load(std::memory_order_relaxed))
        {
            for (int i = 0; i < 200; ++i)
                blocks.push_back(heap.Allocate(48, 16));
            blocks.push_back(heap.Allocate(large, 16));
            for (void* block : blocks)
                heap.Deallocate(block);
            blocks.clear();
        }
    };
    std::vector<std::thread> threads;
    for (size_t large : {size_t(300000), size_t(700000), size_t(1 << 20)})
        threads.emplace_back(churn, large);

    int stuck = 0, failed = 0;
    for (int round = 0; round < 40 && !stuck; ++round)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            std::vector<void*> blocks;
            for (int i = 0; i < 300; ++i)
                blocks.push_back(heap.Allocate(48, 16));
            blocks.push_back(heap.Allocate(500000, 16));
            bool ok = true;
            for (void* block : blocks)
                ok = ok && block && heap.DeallocateIfOwned(block);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        pid_t done = 0;
        for (int wait = 0; wait < 2000 && done == 0; ++wait) // up to 20 s
        {
            done = waitpid(child, &status, WNOHANG);
            if (done == 0)
                usleep(10000);
        }
        if (done == 0)
        {
            ++stuck;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failed;
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, stuck);
    EXPECT_EQ(0, failed);
    EXPECT_EQ(0u, heap.AllocationCount());
}

// The peak is exact with one thread, also across many hand-overs of its
// counts; with several threads holding memory at once it misses at most
// what each had not handed over (64 KB).
TEST(KorvaDefaultAllocator, PeakFollowsTheHighestTotal)
{
    KorvaDefaultAllocator<> heap("test");
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(heap.Allocate(1000, 16));
    for (void* block : blocks)
        heap.Deallocate(block);
    blocks.clear();
    EXPECT_EQ(300000u, heap.PeakAllocatedBytes());
    for (int i = 0; i < 150; ++i)
        blocks.push_back(heap.Allocate(3000, 16));
    heap.Deallocate(blocks.back());
    blocks.pop_back();
    EXPECT_EQ(450000u, heap.PeakAllocatedBytes());
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_EQ(450000u, heap.PeakAllocatedBytes());

    // The same when the inline allocation from the thread's cache is the
    // one that hands the sum over: it still gives its block back.
    KorvaDefaultAllocator<> inlined("inlined");
    std::vector<void*> warm;
    for (int i = 0; i < 16; ++i)
        warm.push_back(inlined.Allocate(1000, 16));
    for (void* block : warm)
        ASSERT_TRUE(inlined.DeallocateCached(block));
    std::vector<void*> held;
    for (int i = 0; i < 40; ++i)
        held.push_back(inlined.Allocate(1500, 16));
    for (int i = 0; i < 10; ++i)
    {
        held.push_back(inlined.AllocateCached(1000));
        ASSERT_NE(nullptr, held.back()) << i;
        EXPECT_EQ(1000u, inlined.BlockRequestedSize(held.back())) << i;
    }
    EXPECT_EQ(70000u, inlined.AllocatedBytes());
    EXPECT_EQ(70000u, inlined.PeakAllocatedBytes());
    for (void* block : held)
        inlined.Deallocate(block);
    EXPECT_EQ(0u, inlined.AllocatedBytes());
    EXPECT_EQ(70000u, inlined.PeakAllocatedBytes());

    KorvaDefaultAllocator<> shared("shared");
    const int kThreads = 4;
    std::atomic<int> holding{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                std::vector<void*> mine;
                for (int i = 0; i < 1000; ++i)
                    mine.push_back(shared.Allocate(1000, 16));
                holding.fetch_add(1);
                while (holding.load() < kThreads)
                    std::this_thread::yield();
                for (void* block : mine)
                    shared.Deallocate(block);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GE(shared.PeakAllocatedBytes(), size_t(kThreads) * 1000000 - size_t(kThreads) * 64 * 1024);
    EXPECT_LE(shared.PeakAllocatedBytes(), size_t(kThreads) * 1000000);
}

// Threads beyond the per-thread slots share one slot, which keeps no cache
// of its own: their blocks are taken from and given back to the shared
// pages directly, with the same answers and counts as every other thread's.
TEST(KorvaDefaultAllocator, ThreadsBeyondTheSlotsShareOnePath)
{
    KorvaDefaultAllocator<> heap("test");
    const int kThreads = AllocatorThreadSlot::kSlotCount + 8;
    const int kBlocks = 40;
    std::atomic<int> ready{0}, sharers{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                std::vector<void*> mine;
                for (int i = 0; i < kBlocks; ++i)
                {
                    void* block = heap.Allocate(size_t(16 + (t * 37 + i * 101) % 3000), 16);
                    wrong += block == nullptr;
                    mine.push_back(block);
                }
                // Every thread holds its slot until all have allocated.
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                sharers += AllocatorThreadSlot::CurrentSlot() == AllocatorThreadSlot::kSharedSlot;
                for (int i = 0; i < kBlocks; ++i)
                {
                    wrong += heap.BlockRequestedSize(mine[size_t(i)]) != size_t(16 + (t * 37 + i * 101) % 3000);
                    wrong += !heap.DeallocateIfOwned(mine[size_t(i)]);
                    wrong += heap.Contains(mine[size_t(i)]);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GT(sharers.load(), 0) << "some threads ran on the shared slot";
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(0u, heap.AllocationCount());
    EXPECT_EQ(0u, heap.AllocatedBytes());
}

// Slots that come back to a page a thread refilled from stay that thread's:
// another thread's refills, while the first lives, come from other pages, so
// no two threads write the records of one page. Once the first thread has
// ended its pages with room serve the others again.
TEST(KorvaDefaultAllocator, APagesFreedSlotsServeOnlyItsThreadWhileItLives)
{
    KorvaDefaultAllocator<> heap("test");
    const size_t kSize = 48;
    const int kBlocks = 3000; // a few pages of the class
    auto unitOf = [](const void* block) { return uintptr_t(block) >> HeapSegments::kUnitShift; };
    std::vector<void*> first, second;
    std::atomic<int> phase{0};
    std::thread firstThread(
        [&]
        {
            std::vector<void*> all;
            for (int i = 0; i < kBlocks; ++i)
                all.push_back(heap.Allocate(kSize, 16));
            // Every other block goes back: the thread's pages have room.
            for (int i = 0; i < kBlocks; ++i)
                if (i % 2)
                    heap.Deallocate(all[size_t(i)]);
                else
                    first.push_back(all[size_t(i)]);
            phase = 1;
            while (phase.load() < 2)
                std::this_thread::yield();
        });
    while (phase.load() < 1)
        std::this_thread::yield();
    std::vector<uintptr_t> firstUnits;
    for (void* block : first)
        firstUnits.push_back(unitOf(block));
    std::thread(
        [&]
        {
            for (int i = 0; i < kBlocks; ++i)
                second.push_back(heap.Allocate(kSize, 16));
        })
        .join();
    int shared = 0;
    for (void* block : second)
        shared += std::find(firstUnits.begin(), firstUnits.end(), unitOf(block)) != firstUnits.end();
    EXPECT_EQ(0, shared) << "blocks of another thread taken from the first thread's pages";
    phase = 2;
    firstThread.join();

    // Both threads have ended: a third takes its slots from their pages.
    std::vector<void*> third;
    std::thread(
        [&]
        {
            for (int i = 0; i < kBlocks / 2; ++i)
                third.push_back(heap.Allocate(kSize, 16));
        })
        .join();
    int reused = 0;
    for (void* block : third)
        reused += std::find(firstUnits.begin(), firstUnits.end(), unitOf(block)) != firstUnits.end();
    EXPECT_GT(reused, 0) << "the ended thread's free slots are not used again";

    for (const std::vector<void*>* blocks : {&first, &second, &third})
        for (void* block : *blocks)
            EXPECT_TRUE(heap.DeallocateIfOwned(block));
    EXPECT_EQ(0u, heap.AllocationCount());
    EXPECT_EQ(0u, heap.AllocatedBytes());
}

// A thread refilling its cache from its pages while other threads free its
// blocks back into those pages: every slot is handed out once at a time
// (never a block the thread still holds) and each freed block's contents
// are still the owner's when it is freed.
TEST(KorvaDefaultAllocator, SlotsFreedOnOtherThreadsDuringRefillsAreHandedOutOnce)
{
    KorvaDefaultAllocator<> heap("test");
    const size_t kSize = 64;
    const int kRounds = 20000, kFreers = 3;
    std::vector<void*> passed;
    std::atomic<bool> passing{false}, done{false};
    std::atomic<int> wrongContents{0};
    auto lockPassed = [&]
    {
        while (passing.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    };
    auto unlockPassed = [&] { passing.store(false, std::memory_order_release); };
    std::vector<std::thread> freers;
    for (int f = 0; f < kFreers; ++f)
        freers.emplace_back(
            [&]
            {
                for (;;)
                {
                    void* block = nullptr;
                    lockPassed();
                    if (!passed.empty())
                    {
                        block = passed.back();
                        passed.pop_back();
                    }
                    unlockPassed();
                    if (!block)
                    {
                        if (done.load())
                            return;
                        std::this_thread::yield();
                        continue;
                    }
                    if (*static_cast<void**>(block) != block)
                        ++wrongContents;
                    heap.Deallocate(block);
                }
            });
    std::vector<void*> held;
    int duplicates = 0;
    uint32_t random = 77;
    std::thread owner(
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
            {
                void* block = heap.Allocate(kSize, 16);
                ASSERT_NE(nullptr, block);
                duplicates += std::find(held.begin(), held.end(), block) != held.end();
                *static_cast<void**>(block) = block;
                held.push_back(block);
                random = random * 1103515245u + 12345u;
                // Most blocks go to the freers; a few hundred stay held.
                if (held.size() > 300 || (random >> 16) % 4)
                {
                    const size_t at = (random >> 8) % held.size();
                    lockPassed();
                    passed.push_back(held[at]);
                    unlockPassed();
                    held[at] = held.back();
                    held.pop_back();
                }
            }
        });
    owner.join();
    done = true;
    for (std::thread& freer : freers)
        freer.join();
    EXPECT_EQ(0, duplicates) << "a slot handed out while its block was still held";
    EXPECT_EQ(0, wrongContents.load()) << "a block written by another holder before it was freed";
    for (void* block : held)
        EXPECT_TRUE(heap.DeallocateIfOwned(block));
    EXPECT_EQ(0u, heap.AllocationCount());
    EXPECT_EQ(0u, heap.AllocatedBytes());
}

// --- pool heap allocator ---

TEST(DynamicHeapAllocator, SmallRequestsShareOnePoolThatGoesWhenEmpty)
{
    DynamicHeapAllocator<> heap(0x10000, 0, true, "test");
    std::vector<void*> blocks;
    for (int i = 0; i < 50; ++i)
        blocks.push_back(heap.Allocate(100 + i, 16));
    EXPECT_EQ(1u, heap.PoolCount());
    EXPECT_EQ(0x10000u, heap.ReservedBytes());
    EXPECT_TRUE(heap.VerifyStructures());
    for (void* block : blocks)
    {
        EXPECT_TRUE(heap.Contains(block));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    }
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_EQ(0u, heap.PoolCount());
    EXPECT_EQ(0u, heap.ReservedBytes());
    EXPECT_EQ(0u, heap.AllocatedBytes());
    EXPECT_FALSE(heap.Contains(blocks[0]));
}

TEST(DynamicHeapAllocator, QuarterPoolRequestTakesTheLargePath)
{
    DynamicHeapAllocator<> heap(0x10000, 0, true, "test");
    void* large = heap.Allocate(0x4000, 16);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(0u, heap.PoolCount());
    EXPECT_EQ(1u, heap.LargeAllocationCount());
    EXPECT_EQ(0x4000u, heap.ReservedBytes());
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(large) + 16));

    Fill(large, 0x4000, 1);
    void* moved = heap.Reallocate(large, 0x8000, 16);
    ASSERT_NE(nullptr, moved);
    EXPECT_TRUE(Holds(moved, 0x4000, 1));
    EXPECT_EQ(1u, heap.LargeAllocationCount()); // the old record is gone
    EXPECT_EQ(0x8000u, heap.ReservedBytes());
    heap.Deallocate(moved);
    EXPECT_EQ(0u, heap.LargeAllocationCount());
    EXPECT_EQ(0u, heap.ReservedBytes());
}

TEST(DynamicHeapAllocator, SplitSizeSeparatesSmallAndLargeRequests)
{
    DynamicHeapAllocator<> heap(0x10000, 256, true, "test");
    void* small = heap.Allocate(64, 16);
    void* big = heap.Allocate(1000, 16);
    EXPECT_EQ(2u, heap.PoolCount()); // one pool per list
    heap.Deallocate(small);
    EXPECT_EQ(1u, heap.PoolCount());
    heap.Deallocate(big);
    EXPECT_EQ(0u, heap.PoolCount());
}

TEST(DynamicHeapAllocator, ReallocateInsideAPoolKeepsContents)
{
    // Several blocks, so that shrinking to a smaller alignment changes the
    // gap in front of some of them.
    DynamicHeapAllocator<> heap(0x10000, 0, true, "test");
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
    {
        void* block = heap.Allocate(300 + 8 * i, 64);
        Fill(block, 300, char(i));
        blocks.push_back(block);
    }
    for (int i = 0; i < 8; ++i)
    {
        void* grown = heap.Reallocate(blocks[i], 2000, 64);
        ASSERT_NE(nullptr, grown);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(grown) % 64);
        EXPECT_TRUE(Holds(grown, 300, char(i)));
        void* shrunk = heap.Reallocate(grown, 10, 16);
        EXPECT_TRUE(Holds(shrunk, 10, char(i))) << "block " << i;
        blocks[i] = shrunk;
    }
    EXPECT_EQ(80u, heap.AllocatedBytes());
    EXPECT_TRUE(heap.VerifyStructures());
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_EQ(0u, heap.PoolCount());
}

TEST_F(CappedHeap, NewPoolHalvesUntilTheSystemHeapGives)
{
    DynamicHeapAllocator<CappedLowLevel> heap(0x100000, 0, true, "test");
    CappedLowLevel::s_Limit = 100 * 1024;
    void* block = heap.Allocate(10 * 1024, 16);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(4, CappedLowLevel::s_Refused); // 1 MB, 512 KB, 256 KB and 128 KB
    EXPECT_EQ(1u, heap.PoolCount());
    EXPECT_EQ(64u * 1024, heap.ReservedBytes());
    heap.Deallocate(block);
}

TEST_F(CappedHeap, PoolHeapFailureIsReportedAndReturnsNull)
{
    DynamicHeapAllocator<CappedLowLevel> heap(0x10000, 0, true, "test");
    CappedLowLevel::s_Limit = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, heap.Allocate(100, 16));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "DynamicHeapAllocator out of memory - Could not get memory for large allocation"));
    EXPECT_EQ(nullptr, heap.Allocate(kHugeHeapRequest, 16));
    EXPECT_EQ(0u, heap.AllocationCount());
}

TEST(DynamicHeapAllocator, UnknownAddressIsLoggedAndNotFreed)
{
    DynamicHeapAllocator<> heap(0x10000, 0, true, "test");
    KorvaDefaultAllocator<> other("other"); // foreign memory
    void* foreign = other.Allocate(32, 16);
    testing::internal::CaptureStdout();
    heap.Deallocate(foreign);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("Could not find reallocpointer in LargeAllocationlist"));
    EXPECT_TRUE(other.Contains(foreign));
    other.Deallocate(foreign);
}

TEST(DynamicHeapAllocator, FreeBlockHistogramBuckets)
{
    DynamicHeapAllocator<> heap(0x10000, 0, true, "test");
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(100, 16);
    heap.Allocate(100, 16);
    heap.Deallocate(a);

    int counts[4] = {7, 7, 7, 7};
    heap.GetFreeBlockHistogram(counts, 4);
    EXPECT_EQ(0, counts[0] + counts[1] + counts[2]);
    EXPECT_EQ(2, counts[3]); // the freed block and the pool's rest

    int used[4] = {1, 0, 0, 0};
    heap.GetUsedBlockHistogram(used, 4);
    EXPECT_EQ(1, used[0]); // added to, not cleared
    EXPECT_EQ(2, used[3]);
    heap.Deallocate(b);
}

// --- new/delete allocator ---

TEST(IphoneNewLabelAllocator, KeepsNoStatisticsAndKnowsItsBlocks)
{
    IphoneNewLabelAllocator heap("IOS new_delete");
    void* block = heap.Allocate(40, 16);
    void* aligned = heap.Allocate(40, 128);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned) % 128);
    EXPECT_TRUE(heap.Contains(block));
    EXPECT_TRUE(heap.Contains(aligned));
    EXPECT_GE(heap.GetSystemBlockSize(block), 40u);
    EXPECT_EQ(0u, heap.BlockRequestedSize(block));
    EXPECT_EQ(0u, heap.AllocatedBytes());
    EXPECT_EQ(0u, heap.ReservedBytes());

    Fill(aligned, 40, 2);
    void* moved = heap.Reallocate(aligned, 4000, 128);
    EXPECT_TRUE(Holds(moved, 40, 2));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % 128);
    heap.Deallocate(moved);
    heap.Deallocate(block);
    EXPECT_EQ(nullptr, heap.Allocate(size_t(-1), 16));
}

TEST(IphoneNewLabelAllocator, DoesNotClaimOtherAllocatorsBlocks)
{
    IphoneNewLabelAllocator heap("IOS new_delete");
    KorvaDefaultAllocator<> defaults("default");
    DynamicHeapAllocator<> pools(0x10000, 0, true, "pools");
    StackAllocator stack(4096, "stack");
    std::vector<void*> foreign;
    for (size_t alignment : {16, 32, 64})
    {
        foreign.push_back(defaults.Allocate(24, alignment));
        foreign.push_back(pools.Allocate(24, alignment));
        foreign.push_back(pools.Allocate(0x8000, alignment)); // large path
        foreign.push_back(stack.Allocate(24, alignment));
    }
    for (void* block : foreign)
        EXPECT_FALSE(heap.Contains(block)) << block;
    for (size_t i = 0; i < foreign.size(); i += 4)
    {
        defaults.Deallocate(foreign[i]);
        pools.Deallocate(foreign[i + 1]);
        pools.Deallocate(foreign[i + 2]);
    }
    void* mine = heap.Allocate(24, 16);
    EXPECT_TRUE(heap.Contains(mine));
    heap.Deallocate(mine);

    // Default blocks have no header: the word before one is its neighbour's
    // data, here the very tag this allocator would look for.
    std::vector<void*> neighbours;
    for (int i = 0; i < 64; ++i)
    {
        void* block = defaults.Allocate(32, 16);
        uintptr_t* words = static_cast<uintptr_t*>(block);
        words[2] = (uintptr_t(0xA11C5EED) << 32) ^ (uintptr_t(block) + 32);
        neighbours.push_back(block);
    }
    for (void* block : neighbours)
        EXPECT_FALSE(heap.Contains(block)) << block;
    for (void* block : neighbours)
        defaults.Deallocate(block);
}

// A block the system heap maps for itself can land in the address space
// right after one of the default allocators' large blocks. The segment map
// must not answer for it: the new/delete allocator would then deny its own
// block and the router would hand it to the system heap's free at the
// wrong address. Blocks the size of a landscape frame and smaller ones,
// with the system heap mapping everything from 128 KB up, as the player
// sets it (a sanitizer's heap takes no such setting; the checks hold all
// the same).
TEST(IphoneNewLabelAllocator, KnowsItsBlocksMappedBesideALargeDefaultBlock)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    IphoneNewLabelAllocator heap("IOS new_delete");
    KorvaDefaultAllocator<> defaults("default");
    const size_t kGranule = HeapSegments::kSegmentSize;
    std::vector<void*> large, mine;
    for (size_t size : {size_t(300000), size_t(960 * 640 * 4), size_t(5000000)})
    {
        void* block = defaults.Allocate(size, 16);
        ASSERT_NE(nullptr, block);
        large.push_back(block);

        // Whatever else is mapped, whether placed by the system or asked
        // for at the end of the block's last 4 MB granule, is not the map's.
        const uintptr_t end = (uintptr_t(block) + size + kGranule - 1) & ~uintptr_t(kGranule - 1);
        void* beside = mmap(reinterpret_cast<void*>(end - 65536), 65536, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (beside != MAP_FAILED)
        {
            EXPECT_EQ(nullptr, HeapSegments::Lookup(beside)) << size;
            munmap(beside, 65536);
        }
        else
            EXPECT_EQ(EEXIST, errno);

        for (size_t own : {size_t(200000), size_t(960 * 640 * 4), size_t(1 << 20)})
        {
            void* system = heap.Allocate(own, 16);
            ASSERT_NE(nullptr, system);
            EXPECT_EQ(nullptr, HeapSegments::Lookup(system)) << own;
            EXPECT_TRUE(heap.Contains(system)) << own;
            EXPECT_FALSE(defaults.Contains(system)) << own;
            mine.push_back(system);
        }
    }
    for (void* block : mine)
        heap.Deallocate(block);
    for (void* block : large)
    {
        EXPECT_TRUE(defaults.Contains(block));
        defaults.Deallocate(block);
    }
    EXPECT_EQ(0u, defaults.AllocationCount());
}
