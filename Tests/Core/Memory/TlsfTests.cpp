/*
 * Drives the TLSF allocator through its free functions and compares the outcome with two views of
 * a pool: the block list collected by Walk and the result of tlsf_check, which is 0 for a
 * consistent pool. The first two tests bring their own memory to try the size bounds, while the
 * TlsfPool tests start from a fresh 64 KB pool made by the fixture. Free neighbours merge, so a
 * test that has released everything expects a single block again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "Runtime/Core/Memory/tlsf.h"

namespace
{
struct WalkedBlock
{
    size_t size;
    bool used;
};

std::vector<WalkedBlock> Walk(tlsf_pool pool)
{
    std::vector<WalkedBlock> blocks;
    // The walker takes a plain function pointer, so the lambda captures nothing and reaches the
    // vector through the user pointer.
    tlsf_walk_pool(
        pool,
        [](void*, size_t size, int used, void* user) {
            static_cast<std::vector<WalkedBlock>*>(user)->push_back({size, used != 0});
        },
        &blocks);
    return blocks;
}

class TlsfPool : public ::testing::Test
{
protected:
    static const size_t kBytes = 64 * 1024;
    void SetUp() override
    {
        m_Memory = std::malloc(kBytes);
        m_Pool = tlsf_create(m_Memory, kBytes);
        ASSERT_NE(nullptr, m_Pool);
    }
    void TearDown() override
    {
        tlsf_destroy(m_Pool);
        std::free(m_Memory);
    }
    void* m_Memory = nullptr;
    tlsf_pool m_Pool = nullptr;
};
} // namespace

TEST(Tlsf, PoolSizeBoundsFollowControlAndBlockSizes)
{
    // The minimum is the overhead plus one smallest block, so one byte less has to be refused.
    EXPECT_EQ(tlsf::kPoolOverhead + tlsf::kBlockSizeMin, tlsf::kMinPoolSize);
    std::vector<char> memory(tlsf::kMinPoolSize + 64);

    // Capturing has to start before the call, because a refused size is reported on stdout.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, tlsf_create(memory.data(), tlsf::kMinPoolSize - 1));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              printed.find("tlsf_create: Pool size must be between " + std::to_string(tlsf::kMinPoolSize) + " and " +
                           std::to_string(tlsf::kMaxPoolSize) + " bytes.\n"));

    // The smallest pool holds exactly one free block of the minimum size.
    tlsf_pool pool = tlsf_create(memory.data(), tlsf::kMinPoolSize);
    ASSERT_NE(nullptr, pool);
    std::vector<WalkedBlock> blocks = Walk(pool);
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(tlsf::kBlockSizeMin, blocks[0].size);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(0, tlsf_check(pool));
    void* only = tlsf_malloc(pool, 1);
    EXPECT_NE(nullptr, only);
    // The only block has the minimum size and was handed out whole, so nothing is left for a
    // second request.
    EXPECT_EQ(nullptr, tlsf_malloc(pool, 1));
    tlsf_free(pool, only);
    EXPECT_EQ(0, tlsf_check(pool));
}

TEST(Tlsf, LargestAcceptedPoolStaysInsideTheClassTable)
{
    // About a gigabyte of address space; only the pages the pool touches
    // (its control structure, block headers and end) are ever backed.
    const size_t bytes = tlsf::kMaxPoolSize;
    void* memory =
        mmap(nullptr, bytes + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure with MAP_FAILED, not with null.
    ASSERT_NE(MAP_FAILED, memory);

    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, tlsf_create(memory, bytes + tlsf::kAlignSize));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("tlsf_create: Pool size must be between"));

    tlsf_pool pool = tlsf_create(memory, bytes);
    ASSERT_NE(nullptr, pool);
    std::vector<WalkedBlock> blocks = Walk(pool);
    ASSERT_EQ(1u, blocks.size());
    // The comparison is strict: even the largest pool must give a first block below kBlockSizeMax.
    EXPECT_LT(blocks[0].size, tlsf::kBlockSizeMax);
    EXPECT_EQ(0, tlsf_check(pool));

    void* half = tlsf_malloc(pool, tlsf::kBlockSizeMax / 2);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(0, tlsf_check(pool));
    tlsf_free(pool, half);
    EXPECT_EQ(1u, Walk(pool).size());
    EXPECT_EQ(0, tlsf_check(pool));
    munmap(memory, bytes + 4096);
}

TEST_F(TlsfPool, FreshPoolIsOneFreeBlockAndConsistent)
{
    std::vector<WalkedBlock> blocks = Walk(m_Pool);
    ASSERT_EQ(1u, blocks.size());
    // The mask clears the low bits and so rounds down to a multiple of the alignment; this works
    // because the alignment is a power of two. With an alignment of 8, for instance, 61 would
    // become 56.
    EXPECT_EQ((kBytes - tlsf::kPoolOverhead) & ~(tlsf::kAlignSize - 1), blocks[0].size);
    EXPECT_EQ(0, tlsf_check(m_Pool));
}

TEST_F(TlsfPool, RequestSizesAreAdjusted)
{
    void* tiny = tlsf_malloc(m_Pool, 1);
    ASSERT_NE(nullptr, tiny);
    EXPECT_EQ(tlsf::kBlockSizeMin, tlsf_block_size(tiny));
    void* odd = tlsf_malloc(m_Pool, 101);
    ASSERT_NE(nullptr, odd);
    EXPECT_EQ(0u, tlsf_block_size(odd) % tlsf::kAlignSize);
    EXPECT_GE(tlsf_block_size(odd), 101u);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(odd) % tlsf::kAlignSize);

    EXPECT_EQ(nullptr, tlsf_malloc(m_Pool, 0));
    EXPECT_EQ(nullptr, tlsf_malloc(m_Pool, tlsf::kBlockSizeMax));
    // The largest size_t would wrap round to a tiny size if it were rounded up to the alignment,
    // so it must be refused, not rounded.
    EXPECT_EQ(nullptr, tlsf_malloc(m_Pool, size_t(-1)));
    EXPECT_EQ(nullptr, tlsf_malloc(m_Pool, kBytes)); // larger than the pool
    EXPECT_EQ(0, tlsf_check(m_Pool));
}

TEST_F(TlsfPool, SplitLeavesTheRemainderFree)
{
    // Read before the allocation, because the split shrinks this block.
    const size_t whole = Walk(m_Pool)[0].size;
    void* block = tlsf_malloc(m_Pool, 1000);
    ASSERT_NE(nullptr, block);
    std::vector<WalkedBlock> blocks = Walk(m_Pool);
    ASSERT_EQ(2u, blocks.size());
    EXPECT_TRUE(blocks[0].used);
    EXPECT_EQ(1000u, blocks[0].size);
    EXPECT_FALSE(blocks[1].used);
    // The split costs a header besides the 1000 bytes, and that header comes out of the remainder.
    EXPECT_EQ(whole - 1000 - tlsf::kBlockOverhead, blocks[1].size);
    EXPECT_EQ(0, tlsf_check(m_Pool));
}

TEST_F(TlsfPool, AdjacentFreesMergeInAnyOrder)
{
    const size_t sizes[3] = {64, 200, 512};
    int order[3] = {0, 1, 2};
    // Runs all six orders of freeing; next_permutation returns false after the last one, which
    // covers them all only because the array starts sorted.
    do
    {
        void* blocks[3];
        for (int i = 0; i < 3; ++i)
            blocks[i] = tlsf_malloc(m_Pool, sizes[i]);
        void* guard = tlsf_malloc(m_Pool, 64); // keeps the three apart from the pool's rest
        for (int i : order)
            tlsf_free(m_Pool, blocks[i]);

        std::vector<WalkedBlock> walked = Walk(m_Pool);
        ASSERT_GE(walked.size(), 2u);
        EXPECT_FALSE(walked[0].used);
        // 64 + 200 + 512 gives 776 bytes of payload. The headers of the second and third block
        // become payload too, while the first block keeps its own, hence two overheads and not
        // three.
        EXPECT_EQ(64u + 200 + 512 + 2 * tlsf::kBlockOverhead, walked[0].size)
            << "order " << order[0] << order[1] << order[2];
        EXPECT_TRUE(walked[1].used);
        EXPECT_EQ(0, tlsf_check(m_Pool));

        // The guard has free space on both sides now, so freeing it joins everything and the next
        // order starts from one block.
        tlsf_free(m_Pool, guard);
        ASSERT_EQ(1u, Walk(m_Pool).size()); // everything merged back
    } while (std::next_permutation(order, order + 3));
}

TEST_F(TlsfPool, ReallocGrowsInPlaceIntoAFreeNeighbourAndMovesOtherwise)
{
    char* a = static_cast<char*>(tlsf_malloc(m_Pool, 64));
    std::memset(a, 'a', 64);
    EXPECT_EQ(a, tlsf_realloc(m_Pool, a, 300)); // the rest of the pool follows it
    EXPECT_EQ('a', a[63]);

    char* b = static_cast<char*>(tlsf_malloc(m_Pool, 64)); // now a's neighbour is used
    char* moved = static_cast<char*>(tlsf_realloc(m_Pool, a, 2000));
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(a, moved);
    // Only the first 64 bytes were ever written, so the comparison stops there.
    EXPECT_EQ(std::string(64, 'a'), std::string(moved, 64));

    EXPECT_EQ(moved, tlsf_realloc(m_Pool, moved, 100));  // shrinking stays
    EXPECT_EQ(nullptr, tlsf_realloc(m_Pool, moved, 0));  // size 0 frees
    EXPECT_EQ(nullptr, tlsf_realloc(m_Pool, b, kBytes)); // cannot fit: the block stays
    // A failed realloc leaves b at its old size and still owned by the caller, which is why it is
    // freed below.
    EXPECT_EQ(64u, tlsf_block_size(b));
    tlsf_free(m_Pool, b);
    EXPECT_EQ(1u, Walk(m_Pool).size());
    EXPECT_EQ(0, tlsf_check(m_Pool));
}

TEST_F(TlsfPool, CheckCountsDamagedBlocks)
{
    void* a = tlsf_malloc(m_Pool, 64);
    // Stays allocated behind a, so that freeing a cannot merge it with the rest of the pool.
    tlsf_malloc(m_Pool, 64);
    tlsf_free(m_Pool, a);
    ASSERT_EQ(0, tlsf_check(m_Pool));
    // Clear the free bit of the listed free block: it is now listed but used.
    size_t* sizeWord = reinterpret_cast<size_t*>(static_cast<char*>(a) - sizeof(size_t));
    *sizeWord &= ~size_t(1);
    EXPECT_LT(tlsf_check(m_Pool), 0);
    *sizeWord |= 1;
    EXPECT_EQ(0, tlsf_check(m_Pool));
}

TEST_F(TlsfPool, ManyMixedOperationsStayConsistent)
{
    std::vector<void*> live;
    // A fixed seed repeats the same sequence in every run; the unsigned arithmetic below wraps by
    // definition.
    unsigned seed = 12345;
    for (int i = 0; i < 4000; ++i)
    {
        seed = seed * 1103515245 + 12345;
        // About two steps in three allocate. An empty list forces an allocation, which also keeps
        // the modulo by live.size() from dividing by zero.
        if (live.empty() || (seed >> 16) % 3 != 0)
        {
            // Sizes run from 1 to 700. A null result from a full pool is accepted and just not
            // recorded.
            if (void* p = tlsf_malloc(m_Pool, 1 + (seed >> 8) % 700))
                live.push_back(p);
        }
        else
        {
            size_t index = (seed >> 4) % live.size();
            tlsf_free(m_Pool, live[index]);
            live.erase(live.begin() + long(index));
        }
    }
    EXPECT_EQ(0, tlsf_check(m_Pool));
    for (void* p : live)
        tlsf_free(m_Pool, p);
    EXPECT_EQ(1u, Walk(m_Pool).size());
}
