#include "Runtime/Core/Memory/SanitizerPoisoning.h"

// Built with AddressSanitizer only: every engine allocator shows the
// sanitizer its blocks, so a write one byte past a block, a read one byte
// before it and a read of a freed block end the process with the
// sanitizer's report, while every byte of a live block stays usable.
#if defined(KORVA_ADDRESS_SANITIZER)

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Memory/KorvaDefaultAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"

namespace
{
// One engine allocator's way to make and free a block of `size` bytes; the
// allocator itself lives as long as the process (each case runs in a child
// process of its own).
struct SanitizedHeapCase
{
    const char* name;
    size_t size;
    std::function<char*(size_t)> allocate;
    std::function<void(char*)> release;
};

KorvaDefaultAllocator<>& SanitizedDefaultHeap()
{
    static KorvaDefaultAllocator<> heap("sanitized default");
    return heap;
}

DynamicHeapAllocator<>& SanitizedPoolHeap()
{
    static DynamicHeapAllocator<> heap(0x10000, 0, true, "sanitized pools");
    return heap;
}

StackAllocator& SanitizedStack()
{
    static StackAllocator stack(0x10000, "sanitized stack");
    return stack;
}

FixedBlockPool& SanitizedBlockPool()
{
    static FixedBlockPool pool(false, "sanitized pool", 24, 4096, kMemPoolAlloc);
    return pool;
}

std::vector<SanitizedHeapCase> SanitizedHeapCases()
{
    // A live neighbour of the same size is made beside each heap block: an
    // access past the block lands in the block's own red zone, not in the
    // neighbour.
    auto defaultHeap = [](size_t size) {
        char* block = static_cast<char*>(SanitizedDefaultHeap().Allocate(size, 16));
        SanitizedDefaultHeap().Allocate(size, 16);
        return block;
    };
    auto freeDefault = [](char* block) { SanitizedDefaultHeap().Deallocate(block); };
    auto poolHeap = [](size_t size) {
        char* block = static_cast<char*>(SanitizedPoolHeap().Allocate(size, 16));
        SanitizedPoolHeap().Allocate(size, 16);
        return block;
    };
    auto freePool = [](char* block) { SanitizedPoolHeap().Deallocate(block); };
    // Blocks sit on the stack between older blocks and the free space: a
    // younger block is made on top so that the freed one is not the top.
    auto stack = [](size_t size) {
        char* block = static_cast<char*>(SanitizedStack().Allocate(size, 16));
        SanitizedStack().Allocate(8, 16);
        return block;
    };
    auto freeStack = [](char* block) { SanitizedStack().Deallocate(block); };
    // The freed neighbour after the block is where an overrun lands.
    auto blockPool = [](size_t) {
        char* block = static_cast<char*>(SanitizedBlockPool().AllocateBlock());
        SanitizedBlockPool().Deallocate(SanitizedBlockPool().AllocateBlock());
        return block;
    };
    auto freeBlock = [](char* block) { SanitizedBlockPool().Deallocate(block); };
    // Through the entry points of a set-up engine: the label allocators of
    // the player and the calling thread's temporary stack.
    auto routed = [](MemLabel label) {
        return [label](size_t size) {
            AttachMainThreadMemory();
            return static_cast<char*>(AllocateMemory(size, 16, label, 0, "", __LINE__));
        };
    };
    auto routedFree = [](MemLabel label) { return [label](char* block) { FreeMemory(block, label); }; };
    return {
        {"default heap, small block", 40, defaultHeap, freeDefault},
        {"default heap, block of a whole size class", 64, defaultHeap, freeDefault},
        {"default heap, large block", 300000, defaultHeap, freeDefault},
        {"pool heap, pool block", 100, poolHeap, freePool},
        {"pool heap, large block", 0x4000, poolHeap, freePool},
        {"temporary stack", 100, stack, freeStack},
        {"fixed-size block pool", 24, blockPool, freeBlock},
        {"engine default label", 48, routed(kMemDefault), routedFree(kMemDefault)},
        {"engine game object label", 200, routed(kMemBaseObject), routedFree(kMemBaseObject)},
        {"engine temporary label", 100, routed(kMemTempAlloc), routedFree(kMemTempAlloc)},
    };
}

// The sanitizer's own words for a poisoned byte, a system heap block's
// neighbour, or (a large block's mapping given back) an unmapped page.
const char* const kSanitizerReport =
    "AddressSanitizer: (use-after-poison|heap-buffer-overflow|heap-use-after-free|SEGV)";

void WriteAll(char* block, size_t size)
{
    std::memset(block, 0x5A, size);
}
} // namespace

TEST(SanitizerPoisoning, EveryEngineAllocatorReportsOverrunsUnderrunsAndUseAfterFree)
{
    for (const SanitizedHeapCase& heapCase : SanitizedHeapCases())
    {
        SCOPED_TRACE(heapCase.name);
        // The whole block is the caller's: filling it and reading it back
        // reports nothing.
        EXPECT_EXIT(
            {
                char* block = heapCase.allocate(heapCase.size);
                WriteAll(block, heapCase.size);
                int sum = 0;
                for (size_t i = 0; i < heapCase.size; ++i)
                    sum += static_cast<volatile char*>(block)[i];
                heapCase.release(block);
                _exit(sum == int(heapCase.size) * 0x5A ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_DEATH(
            {
                char* block = heapCase.allocate(heapCase.size);
                WriteAll(block, heapCase.size);
                static_cast<volatile char*>(block)[heapCase.size] = 1;
            },
            kSanitizerReport);
        EXPECT_DEATH(
            {
                char* block = heapCase.allocate(heapCase.size);
                (void)static_cast<volatile char*>(block)[-1];
            },
            kSanitizerReport);
        EXPECT_DEATH(
            {
                char* block = heapCase.allocate(heapCase.size);
                WriteAll(block, heapCase.size);
                heapCase.release(block);
                (void)static_cast<volatile char*>(block)[heapCase.size / 2];
            },
            kSanitizerReport);
    }
}

// The overrun the fuzz targets missed before: past a standard container's
// block, which comes from the engine's operator new (the fallback heap
// before the engine is set up).
TEST(SanitizerPoisoning, AStandardContainerOverrunIsReported)
{
    EXPECT_DEATH(
        {
            std::vector<char> bytes(10, 'a');
            static_cast<volatile char*>(bytes.data())[bytes.size() + 2] = 1;
        },
        kSanitizerReport);
}

#endif
