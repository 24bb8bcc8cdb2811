/*
 * Tests a pool that cuts equal blocks out of larger chunks, called bubbles, and the registry that
 * destroys pools at shutdown. A bubble is taken when a block is first needed, and freed blocks are
 * reused before untouched ones.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"

TEST(FixedBlockPool, SmallBlocksAreRaisedToOnePointer)
{
    // A free block carries the free-list link, so it is never smaller.
    FixedBlockPool pool(false, "test", 2, 4096, kMemPoolAlloc);
    EXPECT_EQ(sizeof(void*), pool.GetBlockSize());
    // With 8-byte pointers this is 4096 / 8 = 512 blocks, not the 2048 that the requested 2 bytes
    // would give.
    EXPECT_EQ(4096 / sizeof(void*), pool.GetBlocksPerBubble());
    void* first = pool.AllocateBlock();
    void* second = pool.AllocateBlock();
    EXPECT_EQ(static_cast<char*>(first) + sizeof(void*), second);
}

TEST(FixedBlockPool, OversizedRequestIsRefusedWithBothSizes)
{
    FixedBlockPool pool(false, "test", 12, 4096, kMemPoolAlloc);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, pool.Allocate(13));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("requested larger amount than block size! requested: 13, blocksize: 12"));
    // A refused request takes no memory: the pool still has no bubble.
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate(12));
}

TEST(FixedBlockPool, BlocksComeInAddressOrderAndFreedOnesFirst)
{
    FixedBlockPool pool(false, "test", 12, 4096, kMemPoolAlloc);
    char* first = static_cast<char*>(pool.AllocateBlock());
    char* second = static_cast<char*>(pool.AllocateBlock());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first + 12, second);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16); // a bubble start is 16-aligned

    pool.Deallocate(first);
    pool.Deallocate(second);
    // The free list is last in, first out: second was freed last, so it comes back before first.
    EXPECT_EQ(second, pool.AllocateBlock());
    EXPECT_EQ(first, pool.AllocateBlock());
    pool.Deallocate(nullptr);
}

TEST(FixedBlockPool, ExhaustedBubbleAddsAnotherAndFreeAllStartsOver)
{
    FixedBlockPool pool(false, "test", 16, 64, kMemPoolAlloc); // 4 blocks per bubble
    void* blocks[6];
    for (void*& block : blocks)
        block = pool.AllocateBlock();
    // The first bubble is full after four blocks; the fifth request adds the second.
    EXPECT_EQ(2u, pool.GetBubbleCount());
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_NE(blocks[i], blocks[j]);

    pool.FreeAllBubbles();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.AllocateBlock());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(FixedBlockPool, BubbleSmallerThanABlockYieldsNothing)
{
    // 32 / 64 leaves no whole block in a bubble.
    FixedBlockPool pool(false, "test", 64, 32, kMemPoolAlloc);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, pool.AllocateBlock());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("out of memory!"));
}

TEST(FixedBlockPool, RegistryFreesEveryRegisteredPoolAtShutdown)
{
    // A count of -1 means no registry, 0 an empty one. With a live registry,
    // DestroyRegisteredPools below would take the engine's pools too.
    if (GetRegisteredPoolCount() != -1)
        GTEST_SKIP() << "the engine's pool registry is live in this process";
    CreatePoolRegistry();
    EXPECT_EQ(0, GetRegisteredPoolCount());
    for (int i = 0; i < 5; ++i) // grows through capacities 1, 2, 4, 8
    {
        FixedBlockPool* pool =
            KORVA_NEW(FixedBlockPool, kMemPoolAlloc, false, "mempoolalloc", 24, 32768, kMemPoolAlloc);
        ASSERT_NE(nullptr, pool->AllocateBlock());
        // The registry owns the pool from here and destroys it, so the test must not delete it.
        RegisterFixedBlockPool(pool);
    }
    EXPECT_EQ(5, GetRegisteredPoolCount());
    DestroyRegisteredPools();
    EXPECT_EQ(-1, GetRegisteredPoolCount());
}
