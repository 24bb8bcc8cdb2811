#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "bench/BenchIterations.h"

// Mixed engine-like pattern: a fixed set of live slots per thread; each step
// frees one slot's block and allocates a new one, mostly small (16-256
// bytes), sometimes a few kilobytes, rarely 64 KB.
namespace
{
struct Heap
{
    void* (*allocate)(size_t size);
    void (*free)(void* block);
};

void* KorvaDefaultAllocate(size_t size)
{
    return AllocateMemory(size, 16, kMemDefault, 0, "", __LINE__);
}
void KorvaDefaultFree(void* block)
{
    FreeMemory(block, kMemDefault);
}
void* KorvaNewDeleteAllocate(size_t size)
{
    return AllocateMemory(size, 16, kMemNewDelete, 0, "", __LINE__);
}
void KorvaNewDeleteFree(void* block)
{
    FreeMemory(block, kMemNewDelete);
}
void* KorvaFallbackAllocate(size_t size)
{
    return AllocateMemory(size, 16, kMemStaticString, 0, "", __LINE__);
}
void KorvaFallbackFree(void* block)
{
    FreeMemory(block, kMemStaticString);
}
void* SystemAllocate(size_t size)
{
    return std::malloc(size);
}
void SystemFree(void* block)
{
    std::free(block);
}

// mimalloc and jemalloc through their own entry points.
void* (*s_MiMalloc)(size_t) = nullptr;
void (*s_MiFree)(void*) = nullptr;
void* (*s_JeMallocx)(size_t, int) = nullptr;
void (*s_JeDallocx)(void*, int) = nullptr;

void* MiAllocate(size_t size)
{
    return s_MiMalloc(size);
}
void MiFree(void* block)
{
    s_MiFree(block);
}
void* JeAllocate(size_t size)
{
    return s_JeMallocx(size, 0);
}
void JeFree(void* block)
{
    if (block) // unlike free, dallocx takes no null
        s_JeDallocx(block, 0);
}

void* OpenLocal(const char* name)
{
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!library)
        std::fprintf(stderr, "%s not loaded: %s\n", name, dlerror());
    return library;
}

// Under AddressSanitizer the other allocators are neither loaded nor timed:
// the sanitizer refuses a library opened with its own symbol binding (and
// ends the process), and its heap stands in for the system's anyway.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOtherAllocators = false;
#else
constexpr bool kOtherAllocators = true;
#endif

void LoadOtherAllocators()
{
    if (!kOtherAllocators)
        return;
    if (void* mi = OpenLocal("libmimalloc.so.2"))
    {
        s_MiMalloc = reinterpret_cast<void* (*)(size_t)>(dlsym(mi, "mi_malloc"));
        s_MiFree = reinterpret_cast<void (*)(void*)>(dlsym(mi, "mi_free"));
    }
    if (void* je = OpenLocal("libjemalloc.so.2"))
    {
        s_JeMallocx = reinterpret_cast<void* (*)(size_t, int)>(dlsym(je, "mallocx"));
        s_JeDallocx = reinterpret_cast<void (*)(void*, int)>(dlsym(je, "dallocx"));
    }
}

// Keeps a block alive for the optimiser. An input-only operand: the
// read-write form of the library's helper is miscompiled by this compiler
// for values written in a loop.
inline void Escape(void* block)
{
    asm volatile("" : : "g"(block) : "memory");
}

inline uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

inline size_t EngineLikeSize(uint32_t random)
{
    const uint32_t kind = random % 1000;
    if (kind < 900)
        return 16 + (random >> 10) % 241; // 16-256
    if (kind < 998)
        return 512 + (random >> 10) % 3585; // 0.5-4 KB
    return 64 * 1024;
}

void MixedPattern(benchmark::State& state, Heap heap)
{
    if (!heap.allocate)
    {
        state.SkipWithError("allocator not available");
        return;
    }
    const size_t kSlots = 4096;
    std::vector<void*> slots(kSlots, nullptr);
    uint32_t random = 0x9E3779B9u ^ uint32_t(state.thread_index() * 7919 + 1);
    for (auto _ : state)
    {
        const uint32_t r = NextRandom(random);
        void*& slot = slots[r % kSlots];
        heap.free(slot);
        slot = heap.allocate(EngineLikeSize(NextRandom(random)));
        Escape(slot);
    }
    for (void* block : slots)
        heap.free(block);
    state.SetItemsProcessed(state.iterations());
}

// Short-lived blocks: a few allocations freed again in reverse order, as a
// function's scratch buffers are.
void ShortLived(benchmark::State& state, bool temp)
{
    // The main thread already has its stack; other benchmark threads attach.
    const bool attach = temp && state.thread_index() != 0;
    if (attach)
        AttachThreadMemory(0);
    uint32_t random = 12345u + uint32_t(state.thread_index());
    for (auto _ : state)
    {
        void* blocks[4];
        for (int i = 0; i < 4; ++i)
        {
            const size_t size = 32 + NextRandom(random) % 993;
            blocks[i] = temp ? AllocateMemory(size, 16, kMemTempAlloc, 0, "", __LINE__) : std::malloc(size);
        }
        Escape(blocks[0]);
        Escape(blocks[3]);
        for (int i = 3; i >= 0; --i)
        {
            if (temp)
                FreeMemory(blocks[i], kMemTempAlloc);
            else
                std::free(blocks[i]);
        }
    }
    if (attach)
        DetachThreadMemory();
    state.SetItemsProcessed(state.iterations() * 4);
}

void RegisterAll()
{
    const struct
    {
        const char* name;
        Heap heap;
    } heaps[] = {
        {"Mixed/KorvaDefault", {KorvaDefaultAllocate, KorvaDefaultFree}},
        {"Mixed/KorvaNewDelete", {KorvaNewDeleteAllocate, KorvaNewDeleteFree}},
        {"Mixed/KorvaFallbackHeap", {KorvaFallbackAllocate, KorvaFallbackFree}},
        {"Mixed/GlibcMalloc", {SystemAllocate, SystemFree}},
        {"Mixed/Mimalloc", {s_MiMalloc ? MiAllocate : nullptr, MiFree}},
        {"Mixed/Jemalloc", {s_JeMallocx ? JeAllocate : nullptr, JeFree}},
    };
    // Every case runs in short rounds, shuffled among the other cases'
    // (main turns the shuffle on), and the medians are compared: a burst of
    // other work on the machine during one side's single run decided a
    // pair's ratio, on one thread as on eight. On a machine busier than its
    // cores, the CPU time per item of the eight-thread cases is the heaps'
    // own cost; the real time also holds the share of the processors the
    // threads got.
    const auto rounds = [](benchmark::internal::Benchmark* benchmark) {
        if (!KorvaBenchRunsOnce())
            benchmark->MinTime(0.2)->Repetitions(7);
    };
    for (int threads : {1, 8})
        for (const auto& entry : heaps)
            if (entry.heap.allocate || kOtherAllocators)
                rounds(benchmark::RegisterBenchmark(entry.name, MixedPattern, entry.heap)->Threads(threads)->UseRealTime());
    for (int threads : {1, 8})
    {
        rounds(benchmark::RegisterBenchmark("ShortLived/KorvaTempAlloc", ShortLived, true)
                   ->Threads(threads)
                   ->UseRealTime());
        rounds(benchmark::RegisterBenchmark("ShortLived/GlibcMalloc", ShortLived, false)
                   ->Threads(threads)
                   ->UseRealTime());
    }
}
} // namespace

int main(int argc, char** argv)
{
    // jemalloc keeps its thread state in static TLS, which a library loaded
    // at run time only gets when the loader reserves room for it: run again
    // with a larger reserve.
    if (!std::getenv("KORVA_ALLOCATOR_BENCH_CHILD"))
    {
        setenv("KORVA_ALLOCATOR_BENCH_CHILD", "1", 1);
        setenv("GLIBC_TUNABLES", "glibc.rtld.optional_static_tls=65536", 1);
        execv("/proc/self/exe", argv);
    }
    AttachMainThreadMemory();
    LoadOtherAllocators();
    RegisterAll();
    {
        // The rounds of all cases in a shuffled order, unless asked
        // otherwise. The argument list goes before the thread's memory is
        // detached, so that its block is freed while the heap still takes it.
        std::vector<char*> arguments(argv, argv + argc);
        char shuffle[] = "--benchmark_enable_random_interleaving=true";
        bool shuffleGiven = false;
        for (int i = 1; i < argc; ++i)
            shuffleGiven |= std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
        if (!shuffleGiven)
            arguments.insert(arguments.begin() + 1, shuffle);
        int count = int(arguments.size());
        arguments.push_back(nullptr);
        benchmark::Initialize(&count, arguments.data());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    DetachMainThreadMemory();
    return 0;
}
