#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"

// These run without the label allocators set up: overflow blocks come from
// the fallback heap, which is what TempOverflow maps to at that point.

TEST(StackAllocator, OutOfOrderFreeIsReclaimedWithTheBlockAbove)
{
    StackAllocator stack(4096, "test");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    EXPECT_EQ(600u, stack.AllocatedBytes());
    EXPECT_EQ(600u + 3 * StackAllocator::kBlockHeaderSize, stack.UsedBytesWithOverhead());

    stack.Deallocate(b);
    EXPECT_EQ(600u, stack.AllocatedBytes()); // only marked
    EXPECT_EQ(c, stack.Top());
    stack.Deallocate(c);
    EXPECT_EQ(a, stack.Top()); // c and b both went
    EXPECT_EQ(100u, stack.AllocatedBytes());

    void* again = stack.Allocate(200, 16);
    EXPECT_EQ(b, again); // the reclaimed space is reused
    stack.Deallocate(again);
    stack.Deallocate(a);
    EXPECT_EQ(nullptr, stack.Top());
    EXPECT_EQ(4096u, stack.ReservedBytes());
}

TEST(StackAllocator, BlocksAreAlignedAndHeaderSizesAdapt)
{
    StackAllocator stack(8192, "test");
    for (size_t alignment : {16, 32, 64, 256})
    {
        void* block = stack.Allocate(3, alignment);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment);
        EXPECT_EQ(3u, stack.BlockRequestedSize(block));
        EXPECT_TRUE(stack.InStack(block));
    }
}

TEST(StackAllocator, FullStackOverflowsUntilTheOverflowIsFreed)
{
    StackAllocator stack(64 * 1024, "test");
    void* small = stack.Allocate(64, 16);
    void* big = stack.Allocate(100 * 1024, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_FALSE(stack.InStack(big));
    void* after = stack.Allocate(64, 16);
    EXPECT_FALSE(stack.InStack(after)); // later blocks overflow too
    EXPECT_TRUE(stack.Contains(after));
    EXPECT_TRUE(stack.Contains(big));
    std::memset(big, 1, 100 * 1024);

    stack.Deallocate(after);
    stack.Deallocate(big);
    void* back = stack.Allocate(64, 16);
    EXPECT_TRUE(stack.InStack(back)); // the stack serves again
    stack.Deallocate(back);
    stack.Deallocate(small);
}

TEST(StackAllocator, ContainsCoversTheStackOnlyWhileBlocksLive)
{
    StackAllocator stack(4096, "test");
    char* a = static_cast<char*>(stack.Allocate(64, 16));
    EXPECT_TRUE(stack.Contains(a));
    EXPECT_TRUE(stack.Contains(a + 1000)); // a free area of the stack memory
    int local = 0;
    EXPECT_FALSE(stack.Contains(&local));
    stack.Deallocate(a);
    EXPECT_FALSE(stack.Contains(a));
}

TEST(StackAllocator, ReallocateInPlaceWhereItCan)
{
    StackAllocator stack(4096, "test");
    char* older = static_cast<char*>(stack.Allocate(200, 16));
    std::memset(older, 'o', 200);
    char* top = static_cast<char*>(stack.Allocate(100, 16));
    std::memset(top, 't', 100);

    EXPECT_EQ(top, stack.Reallocate(top, 1000, 16)); // the top grows in place
    EXPECT_EQ(1000u, stack.BlockRequestedSize(top));
    EXPECT_EQ(older, stack.Reallocate(older, 50, 16)); // an older block shrinks in place
    EXPECT_EQ(1050u, stack.AllocatedBytes());

    // An older block that grows moves to a new block with its contents.
    char* moved = static_cast<char*>(stack.Reallocate(older, 300, 16));
    EXPECT_NE(older, moved);
    EXPECT_EQ(std::string(50, 'o'), std::string(moved, 50));
    EXPECT_EQ(std::string(100, 't'), std::string(top, 100));

    // The top growing past the stack's end moves to an overflow block.
    char* overflowed = static_cast<char*>(stack.Reallocate(moved, 8000, 16));
    EXPECT_FALSE(stack.InStack(overflowed));
    EXPECT_EQ(std::string(50, 'o'), std::string(overflowed, 50));
    char* grown = static_cast<char*>(stack.Reallocate(overflowed, 20000, 16));
    EXPECT_EQ(std::string(50, 'o'), std::string(grown, 50));
    EXPECT_EQ(grown, stack.Top());
    stack.Deallocate(grown);
    stack.Deallocate(top);
    EXPECT_EQ(nullptr, stack.Top()); // the freed older blocks were popped too
}

// A new block starts right after the top block, whatever last changed the
// top: a push, a resize of the top in place, a pop, or a pop that takes
// blocks freed out of order with it.
TEST(StackAllocator, TheNextBlockFollowsTheTopWhateverMovedIt)
{
    StackAllocator stack(4096, "test");
    const size_t header = AlignUpSize(StackAllocator::kBlockHeaderSize, 16);
    auto after = [header](void* block, size_t size)
    { return reinterpret_cast<char*>(AlignUpSize(reinterpret_cast<size_t>(block) + size, 16)) + header; };

    char* a = static_cast<char*>(stack.AllocateInStack(100));
    char* b = static_cast<char*>(stack.AllocateInStack(40));
    EXPECT_EQ(after(a, 100), b);
    for (size_t size : {500, 8})
    {
        ASSERT_EQ(b, stack.Reallocate(b, size, 16)); // the top in place
        void* next = stack.AllocateInStack(10);
        EXPECT_EQ(after(b, size), next) << size;
        stack.Deallocate(next);
        next = stack.Allocate(10, 16); // the general path agrees
        EXPECT_EQ(after(b, size), next) << size;
        stack.Deallocate(next);
    }
    stack.Deallocate(b);
    EXPECT_EQ(b, stack.AllocateInStack(40)); // the pop gave the space back
    char* c = static_cast<char*>(stack.AllocateInStack(10));
    void* d = stack.AllocateInStack(10);
    stack.Deallocate(c); // only marked
    stack.Deallocate(d); // takes c with it
    EXPECT_EQ(b, stack.Top());
    EXPECT_EQ(c, stack.AllocateInStack(10));
}

// A closed stack's inline paths decline every request, with a block out or
// not; its general paths still serve and free what they are handed.
TEST(StackAllocator, AClosedStackDeclinesItsInlinePathsAndKeepsItsBlocks)
{
    StackAllocator stack(4096, "test");
    char* out = static_cast<char*>(stack.AllocateInStack(100));
    ASSERT_NE(nullptr, out);
    std::memset(out, 'k', 100);
    EXPECT_FALSE(stack.IsClosed());
    stack.Close();
    EXPECT_TRUE(stack.IsClosed());
    for (size_t size : {0, 16, 1000})
        EXPECT_EQ(nullptr, stack.AllocateInStack(size)) << size;
    EXPECT_FALSE(stack.PopIfTop(out));
    EXPECT_EQ(out, stack.Top());
    EXPECT_EQ(100u, stack.AllocatedBytes());
    EXPECT_EQ(std::string(100, 'k'), std::string(out, 100));

    void* general = stack.Allocate(40, 16);
    EXPECT_TRUE(stack.InStack(general));
    EXPECT_FALSE(stack.PopIfTop(general));
    stack.Deallocate(general);
    stack.Deallocate(out);
    EXPECT_EQ(nullptr, stack.Top());
    EXPECT_EQ(0u, stack.AllocatedBytes());
    EXPECT_EQ(nullptr, stack.AllocateInStack(16)); // closed for good
}

TEST(StackAllocator, ReallocatingAnOlderOverflowBlockRelinksTheChain)
{
    StackAllocator stack(1024, "test");
    char* first = static_cast<char*>(stack.Allocate(2000, 16)); // overflows
    char* second = static_cast<char*>(stack.Allocate(16, 16));
    std::memset(first, 'f', 2000);
    char* moved = static_cast<char*>(stack.Reallocate(first, 500000, 16));
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(std::string(2000, 'f'), std::string(moved, 2000));
    EXPECT_TRUE(stack.Contains(moved));
    stack.Deallocate(second);
    EXPECT_EQ(moved, stack.Top()); // second's link was re-pointed at the moved block
    stack.Deallocate(moved);
    EXPECT_EQ(nullptr, stack.Top());
}

TEST(StackAllocator, DestructorReturnsOverflowBlocks)
{
    AllocatorRouter& router = GetAllocatorRouter();
    if (router.IsActive())
        GTEST_SKIP() << "overflow blocks are counted on the fallback heap, which serves them only before set-up";
    const size_t before = router.GetFallbackHeap()->AllocationCount();
    {
        StackAllocator stack(1024, "test");
        stack.Allocate(100, 16);
        stack.Allocate(5000, 16);
        stack.Allocate(7000, 16);
        EXPECT_EQ(before + 2, router.GetFallbackHeap()->AllocationCount());
    }
    EXPECT_EQ(before, router.GetFallbackHeap()->AllocationCount());
}

TEST(StackAllocator, HugeRequestsAreRefused)
{
    StackAllocator stack(1024, "test");
    EXPECT_EQ(nullptr, stack.Allocate(size_t(-1) - 4, 16));
    EXPECT_EQ(nullptr, stack.Top());
}

// Once the top of the chain is an overflow block, every later block
// overflows too, whatever its alignment. An overflow block mapped just below
// the stack memory is the dangerous case: its end rounded up to a large
// alignment lies inside the stack, on top of live blocks. The sizes are
// chosen so that the system heap maps both on their own (new mappings come
// below older ones); the alignment is the one that rounds into the stack.
TEST(StackAllocator, BlocksAfterAnOverflowOverflowWhateverTheirAlignment)
{
    const size_t capacity = size_t(40) << 20;
    StackAllocator stack(capacity, "test");
    char* live = static_cast<char*>(stack.Allocate(1 << 20, 16));
    ASSERT_TRUE(stack.InStack(live));
    const uintptr_t stackStart = uintptr_t(live) - AlignUpSize(StackAllocator::kBlockHeaderSize, 16);
    std::memset(live, 'L', 1 << 20);

    char* overflow = static_cast<char*>(stack.Allocate(capacity, 16));
    ASSERT_NE(nullptr, overflow);
    ASSERT_FALSE(stack.InStack(overflow));
    const uintptr_t freeEnd = uintptr_t(overflow) + capacity;

    std::vector<size_t> alignments = {16, 64, 4096};
    for (size_t alignment = 16; alignment <= capacity / 2; alignment <<= 1)
    {
        const uintptr_t rounded = AlignUpSize(freeEnd, alignment);
        if (rounded >= stackStart && rounded < stackStart + (1 << 20))
        {
            alignments.push_back(alignment); // rounds onto the live block
            break;
        }
    }
    for (size_t alignment : alignments)
    {
        char* block = static_cast<char*>(stack.Allocate(128, alignment));
        ASSERT_NE(nullptr, block);
        EXPECT_FALSE(stack.InStack(block)) << "alignment " << alignment;
        EXPECT_EQ(0u, uintptr_t(block) % alignment);
        std::memset(block, 'X', 128);
        stack.Deallocate(block);
    }
    EXPECT_EQ(std::string(1 << 20, 'L'), std::string(live, 1 << 20));
    EXPECT_EQ(overflow, stack.Top());
    stack.Deallocate(overflow);
    EXPECT_EQ(live, stack.Top());
    stack.Deallocate(live);
}

// A block that ends in the stack's last bytes leaves no room for another,
// and an overflow top keeps every later block out of the stack: the inline
// and the general paths agree on both, and the stack serves again once the
// blocks are gone.
TEST(StackAllocator, TheStackEndAndAnOverflowTopHoldForEveryPath)
{
    const size_t capacity = 4096;
    StackAllocator stack(capacity, "test");
    const size_t header = AlignUpSize(StackAllocator::kBlockHeaderSize, 16);
    char* first = static_cast<char*>(stack.AllocateInStack(16));
    ASSERT_NE(nullptr, first);
    const uintptr_t end = uintptr_t(first) - header + capacity;

    char* last = static_cast<char*>(stack.AllocateInStack(16));
    const size_t size = size_t(end - 1 - uintptr_t(last));
    ASSERT_EQ(last, stack.Reallocate(last, size, 16)); // now ends one byte before the end
    std::memset(last, 'E', size);
    EXPECT_EQ(nullptr, stack.AllocateInStack(0));
    void* overflow = stack.Allocate(0, 16);
    ASSERT_NE(nullptr, overflow);
    EXPECT_FALSE(stack.InStack(overflow));
    EXPECT_EQ(nullptr, stack.AllocateInStack(0)); // above an overflow block
    stack.Deallocate(overflow);
    EXPECT_EQ(last, stack.Top());
    EXPECT_EQ(16u + size, stack.AllocatedBytes());

    stack.Deallocate(last);
    EXPECT_EQ(first, stack.Top());
    EXPECT_EQ(16u, stack.AllocatedBytes());
    EXPECT_EQ(last, stack.AllocateInStack(16)); // the space is back
    stack.Deallocate(last);
    stack.Deallocate(first);
    EXPECT_EQ(nullptr, stack.Top());
    EXPECT_EQ(0u, stack.AllocatedBytes());
}
