#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' count of their heap's live bytes (their runtimes export
// it; the compiler ships no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/OutOfMemoryReport.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"

// The router is process-wide and is set up once per process, so every test
// that needs the label allocators runs in a child process of its own (a
// fresh run of this binary). The child's console output goes to its error
// stream, so failed expectations and log lines show in the test's output,
// and it exits 0 only when every expectation held.
#define EXPECT_IN_SET_UP_PROCESS(body)                                                                                 \
    EXPECT_EXIT(                                                                                                       \
        {                                                                                                              \
            dup2(STDERR_FILENO, STDOUT_FILENO);                                                                        \
            ::testing::TestPartResultArray results;                                                                    \
            {                                                                                                          \
                ::testing::ScopedFakeTestPartResultReporter reporter(                                                  \
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);                     \
                AttachMainThreadMemory();                                                                              \
                body;                                                                                                  \
            }                                                                                                          \
            _exit(ReportChildResults(results));                                                                        \
        },                                                                                                             \
        ::testing::ExitedWithCode(0), "")

namespace
{
// Prints a child's failed expectations to its error stream; its exit code.
int ReportChildResults(const ::testing::TestPartResultArray& results)
{
    int failed = 0;
    for (int i = 0; i < results.size(); ++i)
    {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed())
            continue;
        ++failed;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "", result.line_number(),
                     result.message());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return failed ? 1 : 0;
}

class AllocatorRouterProcess : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Fails in every allocator's size check, before any system call, so no
// sanitizer or system limit is involved.
const size_t kHugeRequest = size_t(-1) - 8;

AllocatorRouter& Router()
{
    return GetAllocatorRouter();
}

const char* NameOfLabel(MemLabel label)
{
    BaseAllocator* allocator = Router().GetAllocatorForLabel(label);
    return allocator ? allocator->GetName() : "(none)";
}

BaseAllocator* Named(const char* name)
{
    for (int i = 0; i < Router().GetRegisteredAllocatorCount(); ++i)
        if (std::string(Router().GetRegisteredAllocator(i)->GetName()) == name)
            return Router().GetRegisteredAllocator(i);
    return nullptr;
}

// A label written at the call reads its default heap there, one known only
// at run time through the router's table: both requests land in the
// label's allocator, and both frees reach it.
template <MemLabel kLabel> void ExpectOneOwnerForTheLabelAtTheCallAndAtRunTime()
{
    volatile MemLabel runTime = kLabel;
    const MemLabel label = runTime;
    const bool counted = Router().IsServedByDefaultHeap(label);
    BaseAllocator* owner = Router().GetAllocatorForLabel(label);
    ASSERT_NE(nullptr, owner) << kLabel;
    const size_t count = owner->AllocationCount();
    void* atTheCall = AllocateMemory(64, 16, kLabel, 0, "", __LINE__);
    void* atRunTime = AllocateMemory(64, 16, label, 0, "", __LINE__);
    EXPECT_EQ(owner, Router().FindOwningAllocator(atTheCall)) << kLabel;
    EXPECT_EQ(owner, Router().FindOwningAllocator(atRunTime)) << kLabel;
    if (counted)
        EXPECT_EQ(count + 2, owner->AllocationCount()) << kLabel;
    FreeMemory(atTheCall, kLabel);
    FreeMemory(atRunTime, label);
    if (counted)
        EXPECT_EQ(count, owner->AllocationCount()) << kLabel;
}

void LabelsAreRouted()
{
    ASSERT_TRUE(Router().IsActive());
    const char* expected[] = {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    ASSERT_EQ(5, Router().GetRegisteredAllocatorCount());
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(expected[i], Router().GetRegisteredAllocator(i)->GetName());

    struct
    {
        MemLabel label;
        const char* allocator;
    } table[] = {
        {kMemDefault, "ALLOC_DEFAULT"},
        {kMemNewDelete, "IOS new_delete"},
        {kMemManager, "ALLOC_DEFAULT"},
        {kMemDynamicGeometry, "ALLOC_GFX"},
        {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"},
        {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemParticles, "ALLOC_DEFAULT"},
        {kMemTexture, "ALLOC_GFX"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemString, "ALLOC_DEFAULT"},
        {kMemStaticString, "ALLOC_FALLBACK"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemWiiDefault1, "ALLOC_DEFAULT"},
        {kMemWinRTTLS, "ALLOC_DEFAULT"},
        {93, "(none)"},
        {-1, "(none)"},
    };
    for (const auto& row : table)
        EXPECT_STREQ(row.allocator, NameOfLabel(row.label)) << "label " << row.label;

    ExpectOneOwnerForTheLabelAtTheCallAndAtRunTime<kMemDefault>();
    ExpectOneOwnerForTheLabelAtTheCallAndAtRunTime<kMemBaseObject>();
    ExpectOneOwnerForTheLabelAtTheCallAndAtRunTime<kMemTexture>();
    ExpectOneOwnerForTheLabelAtTheCallAndAtRunTime<kMemProfiler>();
    ExpectOneOwnerForTheLabelAtTheCallAndAtRunTime<kMemNewDelete>();
    ExpectOneOwnerForTheLabelAtTheCallAndAtRunTime<kMemStaticString>();
}

void WrongLabelFreeFindsTheOwner()
{
    BaseAllocator* gameObjects = Named("ALLOC_GAMEOBJECT");
    BaseAllocator* defaults = Named("ALLOC_DEFAULT");
    const size_t before = gameObjects->AllocationCount();
    void* block = AllocateMemory(100, 16, kMemBaseObject, 0, "", __LINE__);
    ASSERT_TRUE(gameObjects->Contains(block));
    EXPECT_FALSE(defaults->Contains(block));
    EXPECT_EQ(before + 1, gameObjects->AllocationCount());
    FreeMemory(block, kMemDefault);
    EXPECT_EQ(before, gameObjects->AllocationCount());

    // The totals sum the registered allocators and the thread stacks.
    const size_t allocated = Router().GetTotalAllocatedMemory();
    void* counted = AllocateMemory(1000, 16, kMemBaseObject, 0, "", __LINE__);
    void* temp = AllocateMemory(300, 16, kMemTempAlloc, 0, "", __LINE__);
    EXPECT_EQ(allocated + 1300, Router().GetTotalAllocatedMemory());
    FreeMemory(temp, kMemTempAlloc);
    FreeMemory(counted, kMemBaseObject);
    EXPECT_EQ(allocated, Router().GetTotalAllocatedMemory());

    // A StaticString block freed under another label, and a new/delete block
    // freed under a labelled one.
    const size_t fallbackBlocks = Router().GetFallbackHeap()->AllocationCount();
    void* text = AllocateMemory(40, 16, kMemStaticString, 0, "", __LINE__);
    EXPECT_TRUE(Router().GetFallbackHeap()->Contains(text));
    FreeMemory(text, kMemString);
    EXPECT_EQ(fallbackBlocks, Router().GetFallbackHeap()->AllocationCount());
    char* fromNew = new char[64];
    FreeMemory(fromNew, kMemTexture);

    // Labels beyond the table are served like Default.
    void* custom = AllocateMemory(32, 16, 120, 0, "", __LINE__);
    EXPECT_TRUE(defaults->Contains(custom));
    FreeMemory(custom, 120);
    EXPECT_FALSE(defaults->Contains(custom));
}

void NewAndAlignment()
{
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    ASSERT_NE(nullptr, a);
    EXPECT_NE(a, b);
    EXPECT_TRUE(Named("IOS new_delete")->Contains(a));
    ::operator delete(a);
    ::operator delete(b);

    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* wide = new Wide;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wide) % 64);
    delete wide;

    EXPECT_EQ(16u, RoundAllocationAlignment(1));
    EXPECT_EQ(16u, RoundAllocationAlignment(16));
    EXPECT_EQ(32u, RoundAllocationAlignment(20));
    EXPECT_EQ(64u, RoundAllocationAlignment(48)); // a multiple of 16 that is no power of two
    std::vector<void*> blocks;
    for (int i = 0; i < 32; ++i)
    {
        void* one = AllocateMemory(8, 1, kMemDefault, 0, "", __LINE__);
        void* twenty = AllocateMemory(8, 20, kMemDefault, 0, "", __LINE__);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(one) % 16);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(twenty) % 32);
        blocks.push_back(one);
        blocks.push_back(twenty);
    }
    for (void* block : blocks)
        FreeMemory(block, kMemDefault);
}

void TempAllocOnAndOffTheStack()
{
    TLSAllocator<StackAllocator>* temp = Router().GetThreadTempAllocator();
    ASSERT_NE(nullptr, temp);
    EXPECT_EQ(size_t(AllocatorRouter::kMainThreadStackSize), temp->ReservedBytes());
    void* block = AllocateMemory(256, 16, kMemTempAlloc, 0, "", __LINE__);
    EXPECT_TRUE(temp->Contains(block));
    EXPECT_EQ(256u, temp->AllocatedBytes());
    FreeMemory(block, kMemTempAlloc);
    EXPECT_EQ(0u, temp->AllocatedBytes());

    // A request too large for the stack takes a TempOverflow block.
    BaseAllocator* overflow = Router().GetAllocatorForLabel(kMemTempOverflow);
    const size_t before = overflow->AllocationCount();
    void* big = AllocateMemory(300 * 1024, 16, kMemTempAlloc, 0, "", __LINE__);
    EXPECT_TRUE(temp->Contains(big));
    EXPECT_EQ(before + 1, overflow->AllocationCount());
    FreeMemory(big, kMemTempAlloc);
    EXPECT_EQ(before, overflow->AllocationCount());

    // A thread that never attached is served under Default, and its free
    // under TempAlloc finds the default allocator by owner search.
    BaseAllocator* defaults = Named("ALLOC_DEFAULT");
    std::thread(
        [&]
        {
            EXPECT_FALSE(temp->ServesCallingThread());
            void* unattached = AllocateMemory(64, 16, kMemTempAlloc, 0, "", __LINE__);
            ASSERT_NE(nullptr, unattached);
            EXPECT_TRUE(defaults->Contains(unattached));
            FreeMemory(unattached, kMemTempAlloc);
            EXPECT_FALSE(defaults->Contains(unattached));
        })
        .join();
}

void ReallocateAcrossAllocators()
{
    BaseAllocator* gameObjects = Named("ALLOC_GAMEOBJECT");
    BaseAllocator* gfx = Named("ALLOC_GFX");
    char* block = static_cast<char*>(AllocateMemory(1000, 16, kMemBaseObject, 0, "", __LINE__));
    for (int i = 0; i < 1000; ++i)
        block[i] = char(i);
    const size_t objects = gameObjects->AllocationCount();
    char* moved = static_cast<char*>(ReallocateMemory(block, 500, 16, kMemTexture, 0, "", __LINE__));
    ASSERT_NE(nullptr, moved);
    EXPECT_TRUE(gfx->Contains(moved));
    EXPECT_EQ(objects - 1, gameObjects->AllocationCount());
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(char(i), moved[i]);
    // Under its own label the block is resized by its allocator.
    char* grown = static_cast<char*>(ReallocateMemory(moved, 4000, 16, kMemGeometry, 0, "", __LINE__));
    EXPECT_TRUE(gfx->Contains(grown));
    EXPECT_EQ(char(499), grown[499]);
    FreeMemory(grown, kMemGeometry);

    // A new/delete block keeps its contents when it moves.
    char* fromNew = new char[100];
    std::memset(fromNew, 'n', 100);
    char* relabelled = static_cast<char*>(ReallocateMemory(fromNew, 200, 16, kMemDefault, 0, "", __LINE__));
    EXPECT_EQ(std::string(100, 'n'), std::string(relabelled, 100));
    FreeMemory(relabelled, kMemDefault);

    // A temporary block moved off the stack.
    char* temp = static_cast<char*>(AllocateMemory(64, 16, kMemTempAlloc, 0, "", __LINE__));
    std::memset(temp, 't', 64);
    char* off = static_cast<char*>(ReallocateMemory(temp, 128, 16, kMemDefault, 0, "", __LINE__));
    EXPECT_TRUE(Named("ALLOC_DEFAULT")->Contains(off));
    EXPECT_EQ(std::string(64, 't'), std::string(off, 64));
    EXPECT_EQ(0u, Router().GetThreadTempAllocator()->AllocatedBytes());
    FreeMemory(off, kMemDefault);

    void* fresh = ReallocateMemory(nullptr, 64, 16, kMemBaseObject, 0, "", __LINE__); // a plain allocation
    EXPECT_TRUE(gameObjects->Contains(fresh));
    FreeMemory(fresh, kMemBaseObject);
}

void MayFailIsSilentAndOthersAreReported()
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, AllocateMemory(kHugeRequest, 16, kMemBaseObject, kAllocateOptionMayFail, "", __LINE__));
    EXPECT_EQ(nullptr, AllocateMemory(size_t(-1), 16, kMemNewDelete, kAllocateOptionMayFail, "", __LINE__));
    EXPECT_EQ(nullptr, AllocateMemory(size_t(-1) - 8, 16, kMemTempAlloc, kAllocateOptionMayFail, "", __LINE__));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    // Large alignments: up to a heap segment's (4 MB) a request is served
    // with a block its allocator owns, which then reallocates and frees as
    // any other (an empty block placed at the very end of its mapping was
    // owned by no allocator); beyond it no allocator serves the request and
    // it gives null.
    for (size_t alignment : {size_t(1) << 22, size_t(1) << 23, size_t(1) << 40, size_t(1) << 62, size_t(1) << 63})
        for (size_t size : {size_t(0), size_t(64)})
            for (MemLabel label : {kMemDefault, kMemBaseObject, kMemTempAlloc})
            {
                SCOPED_TRACE(testing::Message() << "alignment 2^" << __builtin_ctzll(alignment) << " size " << size
                                                << " label " << label);
                void* block = AllocateMemory(size, alignment, label, kAllocateOptionMayFail, "", __LINE__);
                EXPECT_EQ(alignment <= (size_t(1) << 22), block != nullptr);
                if (!block)
                    continue;
                EXPECT_EQ(0u, uintptr_t(block) & (alignment - 1));
                EXPECT_NE(nullptr, Router().FindOwningAllocator(block));
                testing::internal::CaptureStdout();
                void* moved = ReallocateMemory(block, 32, 16, label, kAllocateOptionMayFail, "", __LINE__);
                const std::string printed = testing::internal::GetCapturedStdout();
                EXPECT_EQ("", printed);
                ASSERT_NE(nullptr, moved);
                FreeMemory(moved, label);
            }

    void* kept = AllocateMemory(64, 16, kMemBaseObject, 0, "", __LINE__);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, ReallocateMemory(kept, size_t(-1) - 8, 16, kMemBaseObject, 0, "", __LINE__));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Could not allocate memory"));
    EXPECT_TRUE(Named("ALLOC_GAMEOBJECT")->Contains(kept)); // the old block stays
    FreeMemory(kept, kMemBaseObject);
}

// Bytes of the system heap in use, as its allocator counts them (the
// sanitizers' allocators stand in for it in their builds).
size_t LiveSystemHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

const size_t kLargeNewBlock = 1 << 20;

void LaterAllocationsWorkAfterTearDown()
{
    void* early = AllocateMemory(128, 16, kMemBaseObject, 0, "", __LINE__);
    char* fromNew = new char[32];
    char* largeFromNew = new char[kLargeNewBlock];
    std::memset(largeFromNew, 'n', kLargeNewBlock);
    DetachMainThreadMemory();
    EXPECT_FALSE(Router().IsActive());
    EXPECT_EQ(0, Router().GetRegisteredAllocatorCount());
    EXPECT_EQ(nullptr, Router().GetThreadTempAllocator());
    for (MemLabel label : {kMemDefault, kMemNewDelete, kMemBaseObject, kMemTempAlloc})
        EXPECT_STREQ("ALLOC_FALLBACK", NameOfLabel(label));

    std::vector<std::string> texts(100, std::string(50, 'x')); // through operator new
    void* late = AllocateMemory(64, 16, kMemTempAlloc, 0, "", __LINE__);
    EXPECT_TRUE(Router().GetFallbackHeap()->Contains(late));
    late = ReallocateMemory(late, 4096, 16, kMemDefault, 0, "", __LINE__);
    EXPECT_TRUE(Router().GetFallbackHeap()->Contains(late));
    FreeMemory(late, kMemDefault);
    // Blocks of the torn-down allocators are left alone, as static
    // destructors free them; operator new's blocks go back to the system
    // heap, where nothing would point at them any more.
    FreeMemory(early, kMemBaseObject);
    BaseAllocator* newOwner = Router().FindOwningAllocator(fromNew);
    ASSERT_NE(nullptr, newOwner);
    EXPECT_STREQ("IOS new_delete", newOwner->GetName());
    delete[] fromNew;
    const size_t beforeFree = LiveSystemHeapBytes();
    delete[] largeFromNew;
    EXPECT_GE(beforeFree - LiveSystemHeapBytes(), kLargeNewBlock) << "the block was not given back";
    AttachThreadMemory(0); // a thread starting now gets no stack
    EXPECT_EQ(nullptr, Router().GetThreadTempAllocator());
    DetachThreadMemory();
}

// A thread that keeps running past the main thread's tear-down keeps its
// stack, closed: a block it took before stays readable and its free is left
// alone, and its later temporary requests come from the fallback heap,
// inline paths and general ones alike.
void AThreadsStackIsClosedByTheTearDown()
{
    std::atomic<int> step(0);
    std::thread worker(
        [&]
        {
            AttachThreadMemory(0);
            char* before = static_cast<char*>(AllocateMemory(100, 16, kMemTempAlloc, 0, "", __LINE__));
            std::memset(before, 'w', 100);
            StackAllocator* stack = TLSAllocator<StackAllocator>::CurrentStack();
            EXPECT_TRUE(stack && stack->Contains(before));
            EXPECT_FALSE(stack && stack->IsClosed());
            step = 1;
            while (step != 2)
                std::this_thread::yield();
            EXPECT_TRUE(stack->IsClosed());
            EXPECT_EQ(stack, TLSAllocator<StackAllocator>::CurrentStack());
            for (size_t alignment : {16, 64})
            {
                void* late = AllocateMemory(64, alignment, kMemTempAlloc, 0, "", __LINE__);
                EXPECT_TRUE(Router().GetFallbackHeap()->Contains(late)) << alignment;
                EXPECT_FALSE(stack->Contains(late)) << alignment;
                const size_t fallbackBytes = Router().GetFallbackHeap()->AllocatedBytes();
                FreeMemory(late, kMemTempAlloc);
                EXPECT_EQ(fallbackBytes - 64, Router().GetFallbackHeap()->AllocatedBytes()) << alignment;
            }
            EXPECT_EQ(std::string(100, 'w'), std::string(before, 100));
            FreeMemory(before, kMemTempAlloc); // left to the process exit
            EXPECT_EQ(before, stack->Top());
            DetachThreadMemory(); // the torn-down allocator no longer releases the stack
            EXPECT_EQ(stack, TLSAllocator<StackAllocator>::CurrentStack());
            void* detached = AllocateMemory(64, 16, kMemTempAlloc, 0, "", __LINE__);
            EXPECT_TRUE(Router().GetFallbackHeap()->Contains(detached));
            FreeMemory(detached, kMemTempAlloc);
        });
    while (step != 1)
        std::this_thread::yield();
    DetachMainThreadMemory();
    step = 2;
    worker.join();
}

void ThreadsHaveTheirOwnStacks()
{
    const int kThreads = 8;
    TLSAllocator<StackAllocator>* temp = Router().GetThreadTempAllocator();
    std::atomic<int> attached(0);
    std::atomic<int> detached(0);
    std::atomic<bool> go(false);
    void* firstBlocks[kThreads] = {};
    size_t reservedWhileAllRun = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                AttachThreadMemory(0);
                EXPECT_TRUE(temp->ServesCallingThread());
                std::vector<char*> blocks;
                for (int i = 0; i < 20; ++i)
                {
                    char* block = static_cast<char*>(AllocateMemory(100 + i, 16, kMemTempAlloc, 0, "", __LINE__));
                    std::memset(block, 'a' + t, 100 + i);
                    EXPECT_TRUE(temp->Contains(block));
                    blocks.push_back(block);
                }
                firstBlocks[t] = blocks[0];
                ++attached;
                while (!go)
                    std::this_thread::yield();
                EXPECT_FALSE(temp->Contains(firstBlocks[(t + 1) % kThreads])) << "another thread's stack";
                for (int i = 19; i >= 0; --i)
                {
                    EXPECT_EQ(char('a' + t), blocks[i][99]);
                    FreeMemory(blocks[i], kMemTempAlloc);
                }
                ++detached;
                DetachThreadMemory();
            });
    while (attached < kThreads)
        std::this_thread::yield();
    reservedWhileAllRun = temp->ReservedBytes();
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(AllocatorRouter::kMainThreadStackSize + kThreads * AllocatorRouter::kThreadStackSize,
              reservedWhileAllRun);
    EXPECT_EQ(size_t(AllocatorRouter::kMainThreadStackSize), temp->ReservedBytes());
    EXPECT_EQ(kThreads, detached.load());
}

// Worker threads keep starting and stopping, each taking temporary memory,
// while the main thread tears the allocators down: every start and stop
// sees the allocators either whole or gone, never half torn down.
void ThreadsStartAndStopDuringTearDown()
{
    const int kThreads = 4;
    std::atomic<int> running(0);
    std::atomic<bool> stop(false);
    std::atomic<int> rounds(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                ++running;
                while (!stop)
                {
                    AttachThreadMemory(0);
                    void* block = AllocateMemory(64, 16, kMemTempAlloc, 0, "", __LINE__);
                    EXPECT_NE(nullptr, block);
                    std::memset(block, 0x5a, 64);
                    FreeMemory(block, kMemTempAlloc);
                    DetachThreadMemory();
                    ++rounds;
                }
            });
    while (running < kThreads || rounds < 200)
        std::this_thread::yield();
    DetachMainThreadMemory();
    const int atTearDown = rounds;
    while (rounds < atTearDown + 200)
        std::this_thread::yield();
    stop = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(Router().IsActive());
    EXPECT_EQ(nullptr, Router().GetThreadTempAllocator());
}

void SecondTlsAllocatorIsRefusedLoudly()
{
    testing::internal::CaptureStdout();
    {
        TLSAllocator<StackAllocator> second("ALLOC_TEMP_THREAD");
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              printed.find("Only one instance of the TLS allocator is allowed because of TLS implementation"));
}

void OutOfMemoryReportText()
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, AllocateMemory(kHugeRequest, 16, kMemBaseObject, 0, "Tests/Memory/Report.cpp", 42));
    std::string printed = testing::internal::GetCapturedStdout();

    const std::string request = "Could not allocate memory: System out of memory!\n"
                                "Trying to allocate: " +
                                std::to_string(kHugeRequest) +
                                "B with 16 alignment. MemoryLabel: BaseObject\n"
                                "Allocation happend at: Line:42 in Tests/Memory/Report.cpp\n"
                                "Memory overview\n\n";
    EXPECT_NE(std::string::npos, printed.find(request)) << printed;
    EXPECT_NE(std::string::npos, printed.find("\n[ IOS new_delete ] used: 0B | peak: 0B | reserved: 0B \n"));

    // The overview lists exactly the five registered allocators, in order.
    size_t at = printed.find("Memory overview");
    std::vector<std::string> names;
    for (size_t open = printed.find("\n[ ", at);
         open != std::string::npos && open < printed.find("Memory overview", at + 1);
         open = printed.find("\n[ ", open + 1))
        names.push_back(printed.substr(open + 3, printed.find(" ]", open) - open - 3));
    EXPECT_EQ((std::vector<std::string>{"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
                                        "ALLOC_PROFILER"}),
              names);
    EXPECT_EQ(std::string::npos, printed.find("ALLOC_TEMP_THREAD"));
    EXPECT_EQ(std::string::npos, printed.find("ALLOC_FALLBACK"));

    testing::internal::CaptureStdout();
    ReportOutOfMemory(100, 16, 93, 7, "x.cpp");
    printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Trying to allocate: 100B with 16 alignment. MemoryLabel: Custom\n"));

    TempString overview;
    PrintMemoryOverview(overview);
    EXPECT_EQ(0u, overview.find("Memory overview\n\n\n[ ALLOC_DEFAULT ] used: "));
}
} // namespace

TEST_F(AllocatorRouterProcess, LabelsAreRoutedAfterSetUp)
{
    EXPECT_IN_SET_UP_PROCESS(LabelsAreRouted());
}

TEST_F(AllocatorRouterProcess, FreeUnderTheWrongLabelFindsTheOwner)
{
    EXPECT_IN_SET_UP_PROCESS(WrongLabelFreeFindsTheOwner());
}

TEST_F(AllocatorRouterProcess, NewDeleteAndAlignmentRounding)
{
    EXPECT_IN_SET_UP_PROCESS(NewAndAlignment());
}

TEST_F(AllocatorRouterProcess, TempAllocUsesTheThreadStackOrDefault)
{
    EXPECT_IN_SET_UP_PROCESS(TempAllocOnAndOffTheStack());
}

TEST_F(AllocatorRouterProcess, ReallocateMovesBetweenAllocators)
{
    EXPECT_IN_SET_UP_PROCESS(ReallocateAcrossAllocators());
}

TEST_F(AllocatorRouterProcess, MayFailRequestsAreSilent)
{
    EXPECT_IN_SET_UP_PROCESS(MayFailIsSilentAndOthersAreReported());
}

TEST_F(AllocatorRouterProcess, FallbackHeapServesAfterTearDown)
{
    EXPECT_IN_SET_UP_PROCESS(LaterAllocationsWorkAfterTearDown());
}

TEST_F(AllocatorRouterProcess, AThreadRunningPastTheTearDownTakesTemporaryMemoryFromTheFallbackHeap)
{
    EXPECT_IN_SET_UP_PROCESS(AThreadsStackIsClosedByTheTearDown());
}

TEST_F(AllocatorRouterProcess, EveryThreadHasItsOwnTemporaryStack)
{
    EXPECT_IN_SET_UP_PROCESS(ThreadsHaveTheirOwnStacks());
}

TEST_F(AllocatorRouterProcess, ThreadsStartAndStopWhileTheMainThreadTearsDown)
{
    for (int run = 0; run < 20; ++run)
        EXPECT_IN_SET_UP_PROCESS(ThreadsStartAndStopDuringTearDown());
}

TEST_F(AllocatorRouterProcess, SecondTlsAllocatorLogsTheOneInstanceMessage)
{
    EXPECT_IN_SET_UP_PROCESS(SecondTlsAllocatorIsRefusedLoudly());
}

TEST_F(AllocatorRouterProcess, OutOfMemoryReportNamesRequestSiteAndAllocators)
{
    EXPECT_IN_SET_UP_PROCESS(OutOfMemoryReportText());
}

TEST_F(AllocatorRouterProcess, FailedOperatorNewReportsAndStops)
{
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            AttachMainThreadMemory();
            volatile size_t huge = kHugeRequest; // hidden from the compiler's size check
            void* never = ::operator new(huge);
            std::printf("returned %p\n", never);
        },
        "Could not allocate memory: System out of memory!\nTrying to allocate: [0-9]+B with 16 alignment. "
        "MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New");
}

TEST(AllocatorRouter, BeforeSetUpEverythingIsTheFallbackHeap)
{
    AllocatorRouter& router = GetAllocatorRouter();
    if (router.IsActive())
        GTEST_SKIP() << "the label allocators were set up by another test of this process";
    const size_t blocks = router.GetFallbackHeap()->AllocationCount();
    void* block = AllocateMemory(100, 16, kMemBaseObject, 0, "", __LINE__);
    EXPECT_TRUE(router.GetFallbackHeap()->Contains(block));
    EXPECT_EQ(static_cast<BaseAllocator*>(router.GetFallbackHeap()), router.FindOwningAllocator(block));
    EXPECT_EQ(blocks + 1, router.GetFallbackHeap()->AllocationCount());
    FreeMemory(block, kMemTempAlloc);
    EXPECT_EQ(blocks, router.GetFallbackHeap()->AllocationCount());
    // No report before set-up: the null comes back as it is.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, AllocateMemory(kHugeRequest, 16, kMemDefault, 0, "", __LINE__));
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("Could not allocate memory"));
}

// A child forked while another thread is inside the fallback heap (the heap
// of every request before set-up and of static strings after it) starts
// with that heap free: the fork waits for the heap, and the child, whose
// only thread is the forking one, takes a fresh lock. The other thread
// holds the heap's lock most of the time, so without that nearly every
// child would wait for good on a lock no thread of its own holds.
TEST(AllocatorRouter, AForkedChildAllocatesWhileAnotherThreadWasInTheFallbackHeap)
{
    std::atomic<bool> stop{false};
    std::thread busy(
        [&]
        {
            while (!stop.load(std::memory_order_relaxed))
                FreeMemory(AllocateMemory(64, 16, kMemStaticString, 0, "", __LINE__), kMemStaticString);
        });
    int stuck = 0, failed = 0;
    for (int round = 0; round < 50 && !stuck; ++round)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            void* block = AllocateMemory(64, 16, kMemStaticString, 0, "", __LINE__);
            const bool ok = block && GetAllocatorRouter().GetFallbackHeap()->Contains(block);
            FreeMemory(block, kMemStaticString);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        pid_t done = 0;
        for (int wait = 0; wait < 1000 && done == 0; ++wait) // up to 10 s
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
    busy.join();
    EXPECT_EQ(0, stuck);
    EXPECT_EQ(0, failed);
}

// Sizes near SIZE_MAX with every alignment, and reallocations to them, give
// null silently under may-fail and leave the old block intact; alignments
// above 16 that a segment serves stay aligned.
namespace
{
void HugeSizesAndAlignmentsFailQuietly()
{
    testing::internal::CaptureStdout();
    for (size_t alignment : {size_t(16), size_t(4096), size_t(1) << 21, size_t(1) << 22, size_t(1) << 30})
        for (size_t size : {size_t(-1), size_t(-1) - 15, size_t(-1) - alignment, size_t(-1) / 2, size_t(1) << 62})
            for (MemLabel label : {kMemDefault, kMemBaseObject, kMemTempAlloc, kMemSTL})
            {
                EXPECT_EQ(nullptr, AllocateMemory(size, alignment, label, kAllocateOptionMayFail, "", __LINE__))
                    << size << " " << alignment << " " << label;
                if (alignment > (size_t(1) << 22))
                    continue; // beyond a segment: refused by design
                void* kept = AllocateMemory(48, alignment, label, kAllocateOptionMayFail, "", __LINE__);
                ASSERT_NE(nullptr, kept) << alignment << " " << label;
                EXPECT_EQ(0u, uintptr_t(kept) & (alignment - 1));
                std::memset(kept, 0x5A, 48);
                EXPECT_EQ(nullptr, ReallocateMemory(kept, size, alignment, label, kAllocateOptionMayFail, "", __LINE__));
                EXPECT_EQ(0x5A, static_cast<uint8_t*>(kept)[47]);
                FreeMemory(kept, label);
            }
    // Alignment of 2^21 served for 3 MB: aligned and writable end to end.
    void* big = AllocateMemory(3u << 20, size_t(1) << 21, kMemDefault, kAllocateOptionMayFail, "", __LINE__);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(0u, uintptr_t(big) & ((size_t(1) << 21) - 1));
    std::memset(big, 1, 3u << 20);
    FreeMemory(big, kMemDefault);
    // (A temporary request that overflows its stack asks again without the
    // may-fail option, as the overflow path is laid down: reported, not silent.)
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, printed.find("MemoryLabel: Default")) << printed;
}
} // namespace

TEST_F(AllocatorRouterProcess, HugeSizesAndAlignmentsFailQuietly)
{
    EXPECT_IN_SET_UP_PROCESS(HugeSizesAndAlignmentsFailQuietly());
}
