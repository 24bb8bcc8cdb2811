#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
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
    EXPECT_GT(heap.BookKeepingBytes(), 16u * 19); // bitmap nodes on top

    heap.Deallocate(blocks.back());
    blocks.pop_back();
    EXPECT_EQ(bytes, heap.PeakAllocatedBytes());
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_EQ(0u, heap.AllocatedBytes());
    EXPECT_EQ(0u, heap.AllocationCount());
    EXPECT_EQ(0u, heap.ReservedBytes());
    EXPECT_EQ(0u, heap.BookKeepingBytes()); // every bitmap node is gone again
}

TEST(KorvaDefaultAllocator, ContainsOnlyItsOwnBlocks)
{
    KorvaDefaultAllocator<> heap("a");
    KorvaDefaultAllocator<> other("b");
    void* mine = heap.Allocate(64, 16);
    void* theirs = other.Allocate(64, 16);
    EXPECT_TRUE(heap.Contains(mine));
    EXPECT_FALSE(heap.Contains(theirs));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(mine) + 16)); // the next granule
    EXPECT_TRUE(heap.Contains(static_cast<char*>(mine) + 8));   // same 16-byte granule
    int onStack = 0;
    EXPECT_FALSE(heap.Contains(&onStack));
    heap.Deallocate(mine);
    other.Deallocate(theirs);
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

TEST_F(CappedHeap, DefaultAllocatorFailureLeavesNothingBehind)
{
    KorvaDefaultAllocator<CappedLowLevel> heap("test");
    void* block = heap.Allocate(100, 16);
    Fill(block, 100, 9);
    CappedLowLevel::s_Limit = 1000;
    EXPECT_EQ(nullptr, heap.Allocate(5000, 16));
    EXPECT_EQ(nullptr, heap.Reallocate(block, 5000, 16));
    EXPECT_TRUE(heap.Contains(block)); // the old block is still valid and tracked
    EXPECT_TRUE(Holds(block, 100, 9));
    EXPECT_EQ(100u, heap.AllocatedBytes());
    EXPECT_EQ(nullptr, heap.Allocate(kHugeHeapRequest, 16)); // size + padding would wrap
    heap.Deallocate(block);
    EXPECT_EQ(0u, heap.BookKeepingBytes());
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
    KorvaDefaultAllocator<> other("other"); // same header layout, foreign memory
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
}
