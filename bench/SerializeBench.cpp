// Reading a serialised file of 100,000 small objects, against the physical
// limit of mapping the same bytes and copying them once and against making
// and freeing the same objects without reading them (from the heap, and in
// a load's arena as the read makes them), the read against those floors
// also at 10,000 and 1,000,000 objects, with the read's own parts (the
// file's opening, and its objects read into one existing object) timed
// beside it; objects kept in a load's arena until all are made, against
// the heap, at 10,000 to 1,000,000 objects; and the main-thread and
// loading-thread halves of a level load of 10,000 objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ObjectArena.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/FixedSizeRead.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "Tests/TempFolders.h"

// A small component: a few numbers, a flag and a reference (24 bytes).
class BenchComponent : public Korva::Component
{
    DECLARE_OBJECT_CLASS(BenchComponent, Korva::Component, 203, "BenchComponent", false)
public:
    BenchComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    int32_t m_A = 1;
    float m_B = 2;
    bool m_C = true;
    PPtr<Object> m_D;
};

template <class TransferFunction> void BenchComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_A, "m_A");
    transfer.Transfer(m_B, "m_B");
    transfer.Transfer(m_C, "m_C");
    transfer.Align();
    transfer.Transfer(m_D, "m_D");
}
IMPLEMENT_OBJECT_SERIALIZE(BenchComponent)
// Its fields are the same whatever its state, as the engine's fixed-size
// components' are, so its runs are read without a check of each field.
IMPLEMENT_FIXED_EXTENT_READ(BenchComponent)

namespace
{
std::string g_Folder;

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    // As the engine's start-up does: the label allocators are set up before
    // anything else, so objects are made in the engine's own heaps rather
    // than the start-up fallback heap.
    RecordMainThread();
    AttachMainThreadMemory();
    ObjectModelStaticInitialize();
    RecordAllClassEntries();
    RegisterClassCallbacks(203, &BenchComponent::RegisterClassInfo, nullptr, nullptr, nullptr);
    InitializeRecordedClasses();
    CreatePathNamePersistentManager();
    // As the engine's start-up does: a large table is read by the job
    // system's workers (and so is the read-ahead window after the one a
    // pass takes, in a file read without a mapping).
    CreateJobScheduler();
    // Removed at the end of main, or when the process exits.
    g_Folder = MakeProcessTempFolder("korva-serialize-bench-");
    SetBaseFolder(g_Folder);
    started = true;
}

// `count` objects: components only, or game objects each with one component.
void WriteFile(const std::string& name, int count, bool gameObjects)
{
    std::vector<Object*> objects;
    for (int i = 1; i <= count; ++i)
    {
        if (gameObjects && i % 2 == 1)
        {
            Korva::GameObject* go = static_cast<Korva::GameObject*>(ProduceObjectForFile(1, name, i));
            go->SetName("Object");
            objects.push_back(go);
            continue;
        }
        BenchComponent* c = static_cast<BenchComponent*>(ProduceObjectForFile(203, name, i));
        if (gameObjects)
            static_cast<Korva::GameObject*>(objects.back())->AppendComponentEntry(*c);
        objects.push_back(c);
    }
    WriteObjectsToSerializedFile(name, name, objects);
    for (Object* o : objects)
        DeleteObject(o);
}

// The files of small components the reads take, each written once for the
// benchmarks that read it (whichever of them runs first): the 100,000 of
// most cases, and the sizes the read is timed at against its floors.
const int kSmallFileCount = 100000;
std::string SmallFileName(int count)
{
    return count == kSmallFileCount ? std::string("small.assets") : "small-" + std::to_string(count) + ".assets";
}
void WriteSmallFileOnce(int count = kSmallFileCount)
{
    StartEngine();
    static std::vector<int> written;
    if (std::find(written.begin(), written.end(), count) == written.end())
    {
        WriteFile(SmallFileName(count), count, false);
        written.push_back(count);
    }
}

// The size of the last-level cache the bench's core uses, as the kernel
// reports it (the C library's figure can be a whole package's under a
// hypervisor, eight times as much here); 32 MB when it reports none.
size_t LastLevelCacheBytes()
{
    size_t largest = 0;
    for (int index = 0; index < 8; ++index)
    {
        std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
        size_t size = 0;
        char unit = 0;
        if (!(in >> size))
            continue;
        in >> unit;
        size *= unit == 'K' ? 1024 : unit == 'M' ? 1024 * 1024 : 1;
        largest = std::max(largest, size);
    }
    return largest ? largest : size_t(32) << 20;
}

// Pushes the bench's data out of the processor's caches by reading a
// buffer twice the size of the last-level cache (at least 64 MB), one word
// a cache line. A side run after it finds the file's bytes in the page
// cache but in no processor cache, as a load does.
void EmptyProcessorCaches()
{
    static const std::vector<uint64_t> sweep = []
    {
        const size_t bytes = std::max<size_t>(size_t(64) << 20, 2 * LastLevelCacheBytes());
        return std::vector<uint64_t>(bytes / sizeof(uint64_t), 1);
    }();
    uint64_t sum = 0;
    for (size_t i = 0; i < sweep.size(); i += 64 / sizeof(uint64_t))
        sum += sweep[i];
    benchmark::DoNotOptimize(sum);
}

void BM_ReadSerializedFile(benchmark::State& state)
{
    WriteSmallFileOnce();
    const int kCount = kSmallFileCount;
    PersistentManager& pm = *GetPersistentManagerInstance();
    const int32_t base = pm.InstanceIDForPath("small.assets", 1) - 2;
    size_t bytes = FileSizeAtPath(MakeAbsolutePath("small.assets"));
    for (auto _ : state)
    {
        SerializedFile file;
        file.InitializeRead(MakeAbsolutePath("small.assets"), nullptr, 7168, 2, 0, 0);
        for (int i = 1; i <= kCount; ++i)
        {
            Object* object = nullptr;
            file.ReadObject(i, base + 2 * i, kCreateObjectDontRegister, true, object);
            Object::DestroyAndFree(object);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["objects"] = kCount;
}

// The part of the read that is object creation and destruction alone: the
// same 100,000 objects produced unregistered and freed, nothing read.
void BM_ProduceAndFreeObjects(benchmark::State& state)
{
    StartEngine();
    const int kCount = 100000;
    for (auto _ : state)
    {
        for (int i = 1; i <= kCount; ++i)
        {
            Object* object = CreateObjectFromClassID(203, 2 * i, kMemBaseObject, kCreateObjectDontRegister);
            object->SetPersistentFlag(true);
            Object::DestroyAndFree(object);
        }
    }
    state.counters["objects"] = kCount;
}

// The same, with the objects placed in a load's arena as the read places
// them: the floor of the read's own making and freeing.
void BM_ProduceAndFreeObjectsInArena(benchmark::State& state)
{
    StartEngine();
    const int kCount = 100000;
    ObjectArena arena;
    for (auto _ : state)
    {
        for (int i = 1; i <= kCount; ++i)
        {
            Object* object = CreateObjectFromClassID(203, 2 * i, kMemBaseObject, kCreateObjectDontRegister, &arena);
            object->SetPersistentFlag(true);
            Object::DestroyAndFree(object);
        }
    }
    state.counters["objects"] = kCount;
}

void BM_MmapAndCopy(benchmark::State& state)
{
    WriteSmallFileOnce();
    std::string path = MakeAbsolutePath("small.assets");
    size_t bytes = FileSizeAtPath(path);
    std::vector<uint8_t> out(bytes);
    for (auto _ : state)
    {
        int fd = open(path.c_str(), O_RDONLY);
        void* map = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
        std::memcpy(out.data(), map, bytes);
        benchmark::DoNotOptimize(out.data());
        munmap(map, bytes);
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The read alternated with each of its floors in short shuffled rounds
// (bench/AlternatedPair.h): the medians of the rounds' ratios against the
// arena's produce-and-free of as many objects and against mapping and
// copying the file.
void BM_ReadSerializedFileOverFloors(benchmark::State& state)
{
    const int kCount = int(state.range(0));
    WriteSmallFileOnce(kCount);
    const std::string name = SmallFileName(kCount);
    PersistentManager& pm = *GetPersistentManagerInstance();
    const int32_t base = pm.InstanceIDForPath(name, 1) - 2;
    const std::string path = MakeAbsolutePath(name);
    const size_t bytes = FileSizeAtPath(path);
    std::vector<uint8_t> out(bytes);
    ObjectArena arena;
    // As a load reads: runs of objects of one class with the run read, the
    // object where one breaks with the one-object read; each short stretch
    // freed once it is read.
    const auto read = [&]
    {
        SerializedFile file;
        file.InitializeRead(path, nullptr, 7168, 2, 0, 0);
        const int kStretch = 64;
        int32_t ids[kStretch];
        Object* objects[kStretch];
        for (int i = 1; i <= kCount;)
        {
            const int n = std::min(kStretch, kCount - i + 1);
            for (int k = 0; k < n; ++k)
                ids[k] = base + 2 * (i + k);
            int read = file.ReadObjectRun(i, ids, n, kCreateObjectDontRegister, true, objects);
            if (read == 0)
            {
                objects[0] = nullptr;
                file.ReadObject(i, ids[0], kCreateObjectDontRegister, true, objects[0]);
                read = 1;
            }
            for (int k = 0; k < read; ++k)
                Object::DestroyAndFree(objects[k]);
            i += read;
        }
    };
    const auto produceAndFree = [&]
    {
        for (int i = 1; i <= kCount; ++i)
        {
            Object* object = CreateObjectFromClassID(203, 2 * i, kMemBaseObject, kCreateObjectDontRegister, &arena);
            object->SetPersistentFlag(true);
            Object::DestroyAndFree(object);
        }
    };
    const auto mapAndCopy = [&]
    {
        int fd = open(path.c_str(), O_RDONLY);
        void* map = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
        std::memcpy(out.data(), map, bytes);
        benchmark::DoNotOptimize(out.data());
        munmap(map, bytes);
        close(fd);
    };
    // The read's own parts, each alternated with the read: opening the file
    // alone (its header, object table and externals), and opening it and
    // reading every object's bytes into one object made beforehand (the
    // read without making or freeing any object).
    const auto open = [&]
    {
        SerializedFile file;
        file.InitializeRead(path, nullptr, 7168, 2, 0, 0);
    };
    Object* one = CreateObjectFromClassID(203, 2, kMemBaseObject, kCreateObjectDontRegister, &arena);
    const auto readIntoOne = [&]
    {
        SerializedFile file;
        file.InitializeRead(path, nullptr, 7168, 2, 0, 0);
        for (int i = 1; i <= kCount; ++i)
            file.ReadObject(i, base + 2 * i, kCreateObjectDontRegister, true, one);
    };
    AlternatedPairResult overArena, overCopy, overOpen, overReadIntoOne;
    for (auto _ : state)
    {
        // As many objects a round at every size (about 200,000), so each
        // round is long enough to time and the small file's rounds are not
        // all start-up.
        const int calls = std::max(1, 200000 / kCount);
        overArena = RunAlternatedPair(read, produceAndFree, KorvaBenchCount(21, 1), KorvaBenchCount(calls, 1));
        // The copy's time hangs on whether the file's bytes and the copy's
        // destination are still in the processor's caches: left to the
        // side before it, a copy after a copy ran about twice as fast as
        // one after a read, so the ratio followed the rounds' order, and
        // the warm second call of a round followed the machine's other
        // work in the shared cache. So every side's run starts from
        // emptied caches (untimed) and is one call, in more rounds.
        const auto emptyCaches = [] { EmptyProcessorCaches(); };
        overCopy = RunAlternatedPair(read, mapAndCopy, KorvaBenchCount(41, 1), 1, emptyCaches, emptyCaches);
        overOpen = RunAlternatedPair(read, open, KorvaBenchCount(11, 1), KorvaBenchCount(calls, 1));
        overReadIntoOne = RunAlternatedPair(read, readIntoOne, KorvaBenchCount(11, 1), KorvaBenchCount(calls, 1));
    }
    Object::DestroyAndFree(one);
    state.counters["objects"] = kCount;
    state.counters["read_ns_an_object"] = overArena.firstNs / kCount;
    // Each ratio with the lowest and highest of its rounds, the spread that
    // other work on the machine puts on the median.
    SetAlternatedPairCounters(state, "ratio_to_arena_produce_free", overArena);
    state.counters["arena_ns_an_object"] = overArena.secondNs / kCount;
    SetAlternatedPairCounters(state, "ratio_to_mmap_copy", overCopy);
    state.counters["open_ns_an_object"] = overOpen.secondNs / kCount;
    state.counters["read_into_one_ns_an_object"] = overReadIntoOne.secondNs / kCount;
}

// A load that keeps its objects, as a scene's load does: `count` objects
// made in a fresh arena and kept, then freed and the arena let go, against
// the same objects made on the default heap, alternated in short rounds.
// The arena's figure an object stays flat as the count grows only when a
// full lane finds its next block without searching the ones it filled.
void BM_KeptObjectsInArenaOverHeap(benchmark::State& state)
{
    StartEngine();
    const int kCount = int(state.range(0));
    std::vector<Object*> kept;
    kept.reserve(size_t(kCount));
    const auto makeAndFree = [&](bool inArena)
    {
        std::unique_ptr<ObjectArena> arena(inArena ? new ObjectArena : nullptr);
        for (int i = 1; i <= kCount; ++i)
        {
            Object* object =
                CreateObjectFromClassID(203, 2 * i, kMemBaseObject, kCreateObjectDontRegister, arena.get());
            object->SetPersistentFlag(true);
            kept.push_back(object);
        }
        for (Object* object : kept)
            Object::DestroyAndFree(object);
        kept.clear();
    };
    const auto placed = [&] { makeAndFree(true); };
    const auto onHeap = [&] { makeAndFree(false); };
    AlternatedPairResult pair;
    for (auto _ : state)
    {
        const int calls = std::max(1, 200000 / kCount);
        pair = RunAlternatedPair(placed, onHeap, KorvaBenchCount(21, 1), KorvaBenchCount(calls, 1));
    }
    state.counters["objects"] = kCount;
    state.counters["arena_ns_an_object"] = pair.firstNs / kCount;
    state.counters["heap_ns_an_object"] = pair.secondNs / kCount;
    SetAlternatedPairCounters(state, "ratio_to_heap", pair);
}

void BM_LevelLoad(benchmark::State& state)
{
    StartEngine();
    const int kCount = 10000;
    static bool written = false;
    if (!written)
    {
        WriteFile("level.bench", kCount, true);
        written = true;
    }
    PersistentManager& pm = *GetPersistentManagerInstance();
    for (auto _ : state)
    {
        PostLoadQueue queue;
        pm.LoadFileCompletelyThreaded("level.bench", nullptr, nullptr, -1, true, nullptr);
        pm.MoveThreadedObjectsToQueue(queue);
        LoadLevel(1, "level.bench", queue);
    }
    state.counters["objects"] = kCount;
}
} // namespace

BENCHMARK(BM_ReadSerializedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProduceAndFreeObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProduceAndFreeObjectsInArena)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MmapAndCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSerializedFileOverFloors)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptObjectsInArenaOverHeap)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);
// The benchmarks' files live in one scratch folder, removed when they are done.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_Folder.empty())
    {
        std::error_code error;
        std::filesystem::remove_all(g_Folder, error);
    }
    return 0;
}
