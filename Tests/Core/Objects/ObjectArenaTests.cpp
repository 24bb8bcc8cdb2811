// Objects placed in a load's arena: they count in the statistics as heap
// objects do (also as read on another thread while they come and go), a
// slot freed alone is used again, slots freed in filled blocks (on any
// thread, under either of a lane's labels) are used before a block is
// mapped, blocks outlive the arena while objects live in them, other
// threads free but never place, a run's placement takes the block's slots
// in Place's order and hands the block back, and a file's reads place their
// objects in the file's arena, a run of them taking its slots together as
// one-by-one reads take theirs.
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRecordCreation.h"
#include "Runtime/Core/BaseClasses/ObjectArena.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/FixedSizeRead.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Core/Serialize/SerializedFileWriter.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Tests/TempFolders.h"

// One stored number.
class ArenaTestObject : public Object
{
    DECLARE_OBJECT_CLASS(ArenaTestObject, Object, 212, "ArenaTestObject", false)
public:
    ArenaTestObject(MemLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    int32_t m_Value = 7;
};

template <class TransferFunction> void ArenaTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}
IMPLEMENT_OBJECT_SERIALIZE(ArenaTestObject)
IMPLEMENT_FIXED_SIZE_READ(ArenaTestObject)

namespace
{
bool s_ArenaTestClasses = AddTestClassRecorder([] { ArenaTestObject::RegisterClassInfo(); });

// The arena serves only once the label allocators are set up, which happens
// once per process: each test runs in a child process of its own that sets
// them up, and passes when every expectation in it held.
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

#define EXPECT_WITH_SET_UP_MEMORY(body)                                                                                \
    EXPECT_EXIT(                                                                                                       \
        {                                                                                                              \
            dup2(STDERR_FILENO, STDOUT_FILENO);                                                                        \
            ::testing::TestPartResultArray results;                                                                    \
            {                                                                                                          \
                ::testing::ScopedFakeTestPartResultReporter reporter(                                                  \
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);                     \
                AttachMainThreadMemory();                                                                              \
                StartObjectEngine();                                                                                   \
                body;                                                                                                  \
            }                                                                                                          \
            _exit(ReportChildResults(results));                                                                        \
        },                                                                                                             \
        ::testing::ExitedWithCode(0), "")

class ObjectArenaTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

BaseAllocator& ObjectHeap()
{
    return *GetAllocatorRouter().GetAllocatorForLabel(kMemBaseObject);
}

ArenaTestObject* Make(ObjectArena* arena, int32_t id = 2)
{
    return static_cast<ArenaTestObject*>(
        CreateObjectFromClassID(212, id, kMemBaseObject, kCreateObjectDontRegister, arena));
}

// What the statistics read at one moment.
struct Figures
{
    size_t allocated, count, reserved, total, heapCalls;
    static Figures Now()
    {
        return {ObjectHeap().AllocatedBytes(), ObjectHeap().AllocationCount(), ObjectHeap().ReservedBytes(),
                GetAllocatorRouter().GetTotalAllocatedMemory(), AllocatorRouter::HeapAllocationsOnThisThread()};
    }
    bool operator==(const Figures& o) const
    {
        return allocated == o.allocated && count == o.count && reserved == o.reserved && total == o.total &&
               heapCalls == o.heapCalls;
    }
};

std::string Describe(const Figures& f)
{
    return std::to_string(f.allocated) + " bytes, " + std::to_string(f.count) + " blocks, " +
           std::to_string(f.reserved) + " reserved, " + std::to_string(f.total) + " total, " +
           std::to_string(f.heapCalls) + " heap calls";
}

void PlacedObjectsCountAsHeapObjects()
{
    ObjectArena arena;
    // The arena's first block comes from the system's pages, outside every
    // statistic; making it first keeps the figures below about objects only.
    Object::DestroyAndFree(Make(&arena));

    for (int round = 0; round < 2; ++round)
    {
        Figures before[2], made[2], freed[2];
        for (int placed = 0; placed < 2; ++placed)
        {
            before[placed] = Figures::Now();
            ArenaTestObject* object = Make(placed ? &arena : nullptr);
            made[placed] = Figures::Now();
            ASSERT_NE(nullptr, object);
            EXPECT_EQ(placed == 1, object->IsPlacedInArena());
            EXPECT_TRUE(object->IsHeapAllocated());
            EXPECT_EQ(kMemBaseObject, object->GetMemoryLabel());
            EXPECT_EQ(212, object->GetCachedClassID());
            EXPECT_EQ(7, object->m_Value);
            Object::DestroyAndFree(object);
            freed[placed] = Figures::Now();
            EXPECT_EQ(before[placed].count, freed[placed].count);
            EXPECT_EQ(before[placed].allocated, freed[placed].allocated);
        }
        EXPECT_EQ(sizeof(ArenaTestObject), made[1].allocated - before[1].allocated);
        Figures heapMade = {made[0].allocated - before[0].allocated, made[0].count - before[0].count,
                            made[0].reserved - before[0].reserved, made[0].total - before[0].total,
                            made[0].heapCalls - before[0].heapCalls};
        Figures placedMade = {made[1].allocated - before[1].allocated, made[1].count - before[1].count,
                              made[1].reserved - before[1].reserved, made[1].total - before[1].total,
                              made[1].heapCalls - before[1].heapCalls};
        EXPECT_TRUE(heapMade == placedMade) << "heap: " << Describe(heapMade) << "; placed: " << Describe(placedMade);
    }
}

void AnObjectFreedAloneGivesItsSlotBack()
{
    ObjectArena arena;
    ArenaTestObject* a = Make(&arena);
    ArenaTestObject* b = Make(&arena);
    ASSERT_TRUE(a && b && a->IsPlacedInArena() && b->IsPlacedInArena());
    b->m_Value = 99;
    void* slotOfA = a;
    Object::DestroyAndFree(a);
    ArenaTestObject* c = Make(&arena);
    EXPECT_EQ(slotOfA, static_cast<void*>(c));
    EXPECT_EQ(7, c->m_Value) << "a reused slot holds a freshly constructed object";
    EXPECT_EQ(99, b->m_Value);
    EXPECT_EQ(1u, arena.GetBlockCount());
    Object::DestroyAndFree(b);
    Object::DestroyAndFree(c);
}

// A run's placement takes the owner's freed slots first (the last freed
// first, as Place takes them), then the block's untouched end, and hands
// both back when it ends: the placement after it takes the slot after the
// run's last, not one the run took nor one it passed over, and the run's
// objects count in the statistics.
void ARunTakesFreedSlotsFirstAndHandsTheBlockBack()
{
    ObjectArena arena;
    ArenaTestObject* made[4];
    for (ArenaTestObject*& object : made)
        object = Make(&arena);
    const size_t slotSize = (sizeof(ArenaTestObject) + 15) & ~size_t(15);
    ASSERT_EQ(reinterpret_cast<char*>(made[0]) + 3 * slotSize, reinterpret_cast<char*>(made[3]));
    void* const second = made[1];
    void* const third = made[2];
    Object::DestroyAndFree(made[1]);
    Object::DestroyAndFree(made[2]);
    const Figures before = Figures::Now();
    std::vector<Object*> run;
    ObjectArena::RunPlacement placement;
    placement.Start(&arena, sizeof(ArenaTestObject), kMemBaseObject);
    for (int i = 0; i < 3; ++i)
    {
        void* slot = placement.Next();
        ASSERT_NE(nullptr, slot) << i;
        run.push_back(ConstructInArenaSlot(slot, [](void* at) {
            return ConstructObjectIn<ArenaTestObject>(at, kMemBaseObject, kCreateObjectDontRegister);
        }));
    }
    placement.End();
    EXPECT_EQ(nullptr, placement.Next()) << "an ended run places nothing";
    EXPECT_EQ(third, static_cast<void*>(run[0]));
    EXPECT_EQ(second, static_cast<void*>(run[1]));
    EXPECT_EQ(reinterpret_cast<char*>(made[3]) + slotSize, reinterpret_cast<char*>(run[2]));
    const Figures after = Figures::Now();
    EXPECT_EQ(before.count + 3, after.count);
    EXPECT_EQ(before.allocated + 3 * sizeof(ArenaTestObject), after.allocated);
    ArenaTestObject* next = Make(&arena);
    EXPECT_EQ(reinterpret_cast<char*>(run[2]) + slotSize, reinterpret_cast<char*>(next));
    for (Object* object : run)
        EXPECT_TRUE(object->IsPlacedInArena() && object->IsHeapAllocated());
    run.push_back(made[0]);
    run.push_back(made[3]);
    run.push_back(next);
    for (Object* object : run)
        Object::DestroyAndFree(object);
    EXPECT_EQ(before.count - 2, Figures::Now().count);
    EXPECT_EQ(1u, arena.GetBlockCount());
}

uintptr_t BlockAddress(const void* slot)
{
    return reinterpret_cast<uintptr_t>(slot) & ~uintptr_t(ObjectArena::kBlockSize - 1);
}

// Slots freed in blocks the lane has filled and left, by the owner and by
// another thread, are placed again before the arena maps a block; so is
// the room of a block the lane left for another label.
void FreedSlotsInFilledBlocksComeBeforeNewBlocks()
{
    ObjectArena arena;
    std::vector<ArenaTestObject*> objects;
    std::vector<uintptr_t> blocks; // in the order they were first placed in
    while (blocks.size() < 4)
    {
        objects.push_back(Make(&arena, int32_t(2 * objects.size() + 2)));
        if (std::find(blocks.begin(), blocks.end(), BlockAddress(objects.back())) == blocks.end())
            blocks.push_back(BlockAddress(objects.back()));
    }
    ASSERT_EQ(4u, arena.GetBlockCount());
    // Three of the first block's objects freed here, every object of the
    // second on another thread.
    std::set<void*> freed;
    std::vector<ArenaTestObject*> elsewhere, kept;
    int ownFrees = 0;
    for (ArenaTestObject* object : objects)
    {
        const bool first = BlockAddress(object) == blocks[0];
        if (BlockAddress(object) == blocks[1] || (first && ownFrees < 3))
        {
            freed.insert(object);
            if (first)
            {
                ++ownFrees;
                Object::DestroyAndFree(object);
            }
            else
                elsewhere.push_back(object);
        }
        else
            kept.push_back(object);
    }
    std::thread other(
        [&]
        {
            AttachThreadMemory(0);
            for (ArenaTestObject* object : elsewhere)
                Object::DestroyAndFree(object);
            DetachThreadMemory();
        });
    other.join();
    // The fourth block's room, then the freed slots, and only then a block.
    const size_t perBlock = ObjectArena::kBlockSize / ((sizeof(ArenaTestObject) + 15) / 16 * 16);
    std::set<void*> reused;
    for (size_t i = 0; i < perBlock + freed.size() && reused.size() < freed.size(); ++i)
    {
        kept.push_back(Make(&arena));
        if (freed.count(kept.back()))
            reused.insert(kept.back());
    }
    EXPECT_EQ(freed.size(), reused.size());
    EXPECT_EQ(4u, arena.GetBlockCount());
    kept.push_back(Make(&arena));
    EXPECT_EQ(5u, arena.GetBlockCount()) << "every block is full again";

    // A lane of one size under two labels: the block left for the other
    // label keeps its room for its own.
    ASSERT_TRUE(GetAllocatorRouter().IsServedByDefaultHeap(kMemDefault));
    void* a = arena.Place(80, kMemBaseObject);
    void* b = arena.Place(80, kMemDefault);
    void* c = arena.Place(80, kMemBaseObject);
    void* d = arena.Place(80, kMemDefault);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(BlockAddress(a), BlockAddress(c));
    EXPECT_EQ(BlockAddress(b), BlockAddress(d));
    EXPECT_NE(BlockAddress(a), BlockAddress(b));
    EXPECT_EQ(7u, arena.GetBlockCount());
    for (void* slot : {a, b, c, d})
        ObjectArena::Free(slot);
    for (ArenaTestObject* object : kept)
        Object::DestroyAndFree(object);
}

// One thread places while another frees what it placed a little earlier:
// the freed slots keep coming back, so the arena holds about the blocks its
// live objects need however many it places (a slot lost to both the owner
// and the lists would leave its block unused for good).
void ObjectsFreedElsewhereAsTheyArePlacedKeepTheBlocksFew()
{
    constexpr size_t kPlaced = 200000, kLive = 1000, kBatch = 100;
    ObjectArena arena;
    std::mutex lock;
    std::vector<ArenaTestObject*> handed;
    std::atomic<bool> done{false};
    std::thread freer(
        [&]
        {
            AttachThreadMemory(0);
            for (;;)
            {
                std::vector<ArenaTestObject*> batch;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    batch.swap(handed);
                }
                for (ArenaTestObject* object : batch)
                    Object::DestroyAndFree(object);
                if (batch.empty())
                {
                    if (done.load())
                        break;
                    std::this_thread::yield();
                }
            }
            DetachThreadMemory();
        });
    std::vector<ArenaTestObject*> live;
    size_t mostBlocks = 0;
    for (size_t i = 0; i < kPlaced; ++i)
    {
        live.push_back(Make(&arena, int32_t(2 * (i % 100000) + 2)));
        if (live.size() >= kLive + kBatch)
        {
            std::lock_guard<std::mutex> guard(lock);
            handed.insert(handed.end(), live.begin(), live.begin() + kBatch);
            live.erase(live.begin(), live.begin() + kBatch);
        }
        // The freer may fall behind: the owner waits for it now and then.
        if (i % 1000 == 0)
            for (;;)
            {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (handed.empty())
                        break;
                }
                std::this_thread::yield();
            }
        mostBlocks = std::max(mostBlocks, arena.GetBlockCount());
    }
    done.store(true);
    freer.join();
    // Without reuse it would be some 600 blocks.
    EXPECT_GT(40u, mostBlocks);
    for (ArenaTestObject* object : live)
        Object::DestroyAndFree(object);
}

void BlocksLiveWhileTheirObjectsDo()
{
    const size_t mapped = ObjectArena::GetMappedBlockCount();
    const size_t objects = ObjectHeap().AllocationCount();
    std::vector<ArenaTestObject*> kept;
    {
        ObjectArena arena;
        // More objects than one block holds, and an empty block of another
        // size that the arena's end releases at once.
        const size_t perBlock = ObjectArena::kBlockSize / ((sizeof(ArenaTestObject) + 15) / 16 * 16);
        for (size_t i = 0; i < perBlock + 10; ++i)
            kept.push_back(Make(&arena, int32_t(2 * i + 2)));
        ObjectArena::Free(arena.Place(64, kMemBaseObject));
        EXPECT_EQ(3u, arena.GetBlockCount());
        EXPECT_EQ(mapped + 3, ObjectArena::GetMappedBlockCount());
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i]->m_Value = int32_t(i);
    }
    EXPECT_EQ(mapped + 2, ObjectArena::GetMappedBlockCount());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        ASSERT_TRUE(kept[i]->IsPlacedInArena());
        EXPECT_EQ(int32_t(i), kept[i]->m_Value);
    }
    // A plain delete finds the arena as well.
    delete kept.back();
    kept.pop_back();
    for (size_t i = 0; i + 1 < kept.size(); ++i)
        Object::DestroyAndFree(kept[i]);
    EXPECT_EQ(mapped + 1, ObjectArena::GetMappedBlockCount()) << "the last object's block stays";
    EXPECT_EQ(objects + 1, ObjectHeap().AllocationCount());
    Object::DestroyAndFree(kept.back());
    EXPECT_EQ(mapped, ObjectArena::GetMappedBlockCount());
    EXPECT_EQ(objects, ObjectHeap().AllocationCount());

    // Released blocks' pages are kept, a bounded number of them, and the
    // next block made (of any arena and size) takes them.
    {
        ObjectArena many;
        for (size_t size = 16; size <= 16 * 20; size += 16)
            ObjectArena::Free(many.Place(size, kMemBaseObject));
        EXPECT_EQ(20u, many.GetBlockCount());
    }
    const size_t keptBlocks = ObjectArena::GetKeptBlockCount();
    EXPECT_LT(0u, keptBlocks);
    EXPECT_GE(16u, keptBlocks) << "at most 16 released blocks are kept";
    EXPECT_EQ(mapped, ObjectArena::GetMappedBlockCount());
    {
        ObjectArena next;
        ArenaTestObject* reused = Make(&next, 1000);
        reused->m_Value = 77;
        EXPECT_EQ(keptBlocks - 1, ObjectArena::GetKeptBlockCount());
        EXPECT_EQ(mapped + 1, ObjectArena::GetMappedBlockCount());
        EXPECT_TRUE(ObjectArena::IsPlaced(reused));
        EXPECT_EQ(77, reused->m_Value);
        EXPECT_EQ(objects + 1, ObjectHeap().AllocationCount());
        Object::DestroyAndFree(reused);
    }
    EXPECT_EQ(keptBlocks, ObjectArena::GetKeptBlockCount());
    EXPECT_EQ(mapped, ObjectArena::GetMappedBlockCount());
    EXPECT_EQ(objects, ObjectHeap().AllocationCount());
}

void OtherThreadsFreeButDoNotPlace()
{
    ObjectArena arena;
    std::vector<ArenaTestObject*> objects;
    for (int i = 0; i < 50; ++i)
        objects.push_back(Make(&arena));
    const size_t count = ObjectHeap().AllocationCount();
    bool placedElsewhere = true;
    std::thread other(
        [&]
        {
            AttachThreadMemory(0);
            placedElsewhere = arena.Place(sizeof(ArenaTestObject), kMemBaseObject) != nullptr;
            ArenaTestObject* own = Make(&arena);
            placedElsewhere = placedElsewhere || own->IsPlacedInArena();
            Object::DestroyAndFree(own);
            for (ArenaTestObject* object : objects)
                Object::DestroyAndFree(object);
            DetachThreadMemory();
        });
    other.join();
    EXPECT_FALSE(placedElsewhere);
    EXPECT_EQ(count - 50, ObjectHeap().AllocationCount());
    // The slots the other thread freed are used again before the block's
    // untouched end.
    std::vector<void*> freed(objects.begin(), objects.end());
    for (int i = 0; i < 50; ++i)
    {
        ArenaTestObject* again = Make(&arena);
        EXPECT_NE(freed.end(), std::find(freed.begin(), freed.end(), static_cast<void*>(again)));
        objects[i] = again;
    }
    EXPECT_EQ(1u, arena.GetBlockCount());
    for (ArenaTestObject* object : objects)
        Object::DestroyAndFree(object);
}

// The figures read on another thread while one thread places objects and
// a third frees them never leave the range the live objects span, and are
// exact once nothing is in flight.
void FiguresReadElsewhereStayWithinTheLiveObjects()
{
    constexpr size_t kObjects = 3000; // several blocks' worth
    ObjectArena arena;
    std::vector<ArenaTestObject*> objects;
    objects.reserve(kObjects);
    // 0 set-up, 1 placing, 2 freeing, 3 freed, 4 done.
    std::atomic<int> phase{0};
    std::atomic<int> ready{0};
    size_t count = 0, bytes = 0;
    std::atomic<size_t> reads{0};
    std::atomic<bool> outside{false};
    std::thread reader(
        [&]
        {
            ready.fetch_add(1);
            while (phase.load() < 1)
                std::this_thread::yield();
            while (phase.load() < 3)
            {
                const size_t c = ObjectHeap().AllocationCount();
                const size_t b = ObjectHeap().AllocatedBytes();
                if (c < count || c > count + kObjects || b < bytes || b > bytes + kObjects * sizeof(ArenaTestObject))
                    outside.store(true);
                reads.fetch_add(1);
            }
        });
    std::thread freer(
        [&]
        {
            AttachThreadMemory(0);
            ready.fetch_add(1);
            while (phase.load() < 2)
                std::this_thread::yield();
            for (ArenaTestObject* object : objects)
                Object::DestroyAndFree(object);
            phase.store(3);
            while (phase.load() < 4)
                std::this_thread::yield();
            DetachThreadMemory();
        });
    while (ready.load() < 2)
        std::this_thread::yield();
    count = ObjectHeap().AllocationCount();
    bytes = ObjectHeap().AllocatedBytes();
    phase.store(1);
    for (size_t i = 0; i < kObjects; ++i)
        objects.push_back(Make(&arena));
    EXPECT_EQ(count + kObjects, ObjectHeap().AllocationCount());
    EXPECT_EQ(bytes + kObjects * sizeof(ArenaTestObject), ObjectHeap().AllocatedBytes());
    EXPECT_LT(1u, arena.GetBlockCount());
    // On a busy machine the reader may not have run yet: the frees wait for
    // its first read.
    while (reads.load() == 0)
        std::this_thread::yield();
    phase.store(2);
    while (phase.load() < 3)
        std::this_thread::yield();
    EXPECT_EQ(count, ObjectHeap().AllocationCount());
    EXPECT_EQ(bytes, ObjectHeap().AllocatedBytes());
    phase.store(4);
    reader.join();
    freer.join();
    EXPECT_FALSE(outside.load()) << "a figure read during the placements or the frees was out of range";
    EXPECT_LT(0u, reads.load());
}

// Objects placed and freed between two reads of the figures still lift the
// heap's peak: it misses at most the objects of the arena's last block.
void PlacementsBetweenReadsRaiseThePeak()
{
    const size_t objectSize = sizeof(ArenaTestObject);
    const size_t oneBlock = ObjectArena::kBlockSize / ((objectSize + 15) / 16 * 16) * objectSize;
    std::vector<ArenaTestObject*> objects;
    objects.reserve(64 * 1024);
    const size_t allocated = ObjectHeap().AllocatedBytes();
    const size_t peak = ObjectHeap().PeakAllocatedBytes();
    // Enough blocks' worth that the placements alone take the figure two
    // blocks past the peak so far.
    const size_t count = ((peak - allocated) / oneBlock + 4) * oneBlock / objectSize;
    ASSERT_GE(objects.capacity(), count);
    const size_t mapped = ObjectArena::GetMappedBlockCount();
    {
        ObjectArena arena;
        for (size_t i = 0; i < count; ++i)
            objects.push_back(Make(&arena, int32_t(2 * i + 2)));
        EXPECT_LT(3u, arena.GetBlockCount());
        for (ArenaTestObject* object : objects)
            Object::DestroyAndFree(object);
    }
    EXPECT_EQ(mapped, ObjectArena::GetMappedBlockCount());
    EXPECT_EQ(allocated, ObjectHeap().AllocatedBytes());
    EXPECT_LE(allocated + count * objectSize - oneBlock, ObjectHeap().PeakAllocatedBytes())
        << "peak before: " << peak << ", allocated: " << allocated << ", placed: " << count * objectSize;
}

// A file of `count` objects of class 212 whose numbers are 1000 + path id,
// in the test's folder.
std::string WriteNumbersFile(const TempFolder& folder, int count)
{
    EXPECT_TRUE(folder.Made());
    std::string path = folder.Path() + "/numbers.assets";
    SerializedFileWriter writer;
    for (int id = 1; id <= count; ++id)
    {
        const int32_t value = 1000 + id;
        writer.AddObject(id, 212, reinterpret_cast<const uint8_t*>(&value), sizeof(value));
    }
    EXPECT_TRUE(writer.WriteToFile(path));
    return path;
}

void ObjectsReadFromAFileOutliveIt()
{
    const int kCount = 1000;
    const TempFolder folder("korva-arena-");
    const std::string path = WriteNumbersFile(folder, kCount);
    const size_t mapped = ObjectArena::GetMappedBlockCount();
    const size_t count = ObjectHeap().AllocationCount();
    std::vector<Object*> objects;
    Object* registered = nullptr;
    {
        SerializedFile file;
        ASSERT_TRUE(file.InitializeRead(path, nullptr, 4096, 2, 0, 0));
        for (int id = 1; id <= kCount; ++id)
        {
            Object* object = nullptr;
            file.ReadObject(id, 100000 + 2 * id, kCreateObjectDontRegister, true, object);
            ASSERT_NE(nullptr, object);
            objects.push_back(object);
        }
        // A registered object read from the file is in the table and leaves
        // it when deleted.
        file.ReadObject(1, 90000, kCreateObjectDefault, true, registered);
        ASSERT_NE(nullptr, registered);
        EXPECT_EQ(registered, FindObjectLocked(90000));
        EXPECT_TRUE(registered->IsPlacedInArena());
        EXPECT_LT(mapped, ObjectArena::GetMappedBlockCount());
    }
    // (The table keeps memory of its own for the registered object, so
    // the counts are taken from here.)
    const size_t afterRead = ObjectHeap().AllocationCount();
    EXPECT_LE(count + kCount + 1, afterRead);
    for (int i = 0; i < kCount; ++i)
    {
        ASSERT_TRUE(objects[i]->IsPlacedInArena());
        EXPECT_EQ(1001 + i, static_cast<ArenaTestObject*>(objects[i])->m_Value);
        EXPECT_EQ(100002 + 2 * i, objects[i]->GetInstanceID());
        EXPECT_TRUE(objects[i]->IsPersistent());
        Object::DestroyAndFree(objects[i]);
    }
    EXPECT_EQ(afterRead - kCount, ObjectHeap().AllocationCount());
    EXPECT_EQ(1001, static_cast<ArenaTestObject*>(registered)->m_Value);
    DeleteObject(registered);
    EXPECT_EQ(nullptr, FindObjectLocked(90000));
    EXPECT_EQ(afterRead - kCount - 1, ObjectHeap().AllocationCount());
    EXPECT_EQ(mapped, ObjectArena::GetMappedBlockCount());
    DeleteRecursive(path.substr(0, path.rfind('/')));
}
// What one of a file's reads left of an object, as the object table, the
// statistics and the unload see it.
struct ReadObjectState
{
    int32_t value, instanceID;
    int classID;
    bool placed, heap, persistent, registered;
    MemLabel label;
    bool operator==(const ReadObjectState& o) const
    {
        return value == o.value && instanceID == o.instanceID && classID == o.classID && placed == o.placed &&
               heap == o.heap && persistent == o.persistent && registered == o.registered && label == o.label;
    }
};

ReadObjectState StateOf(Object* object)
{
    return {static_cast<ArenaTestObject*>(object)->m_Value,
            object->GetInstanceID(),
            object->GetCachedClassID(),
            object->IsPlacedInArena(),
            object->IsHeapAllocated(),
            object->IsPersistent(),
            FindObjectLocked(object->GetInstanceID()) == object,
            object->GetMemoryLabel()};
}

// A run's objects take their arena slots together, and leave what the
// one-object read leaves: the same values, ids, class, placement and heap
// marks, table entries and statistics, across the end of an arena block
// (where the run's placement runs out part-way and the object after it is
// made alone, in a new block) and past an object asked for without an id
// (made alone, with a new id from the table). Entered in the table as a
// load enters them, they are found, and deleting them takes them out of the
// table and gives every slot and block back.
void ARunsObjectsTakeTheirSlotsTogether()
{
    // Three blocks' worth of objects at 48-byte slots.
    const int kCount = 900;
    const int kWithoutID = 300;
    const TempFolder folder("korva-arena-");
    const std::string path = WriteNumbersFile(folder, kCount);
    std::vector<int32_t> ids(kCount + 1);
    for (int pathID = 1; pathID <= kCount; ++pathID)
        ids[size_t(pathID)] = pathID == kWithoutID ? 0 : 300000 + 2 * pathID;
    // What a side's reads add to the objects' heap and to this thread's
    // heap allocations, and the blocks they map.
    struct Added
    {
        size_t bytes, count, heapCalls, blocks;
        bool operator==(const Added& o) const
        {
            return bytes == o.bytes && count == o.count && heapCalls == o.heapCalls && blocks == o.blocks;
        }
    };
    // The table's own memory, made with its first entry, is not the reads'.
    DeleteObject(CreateObjectFromClassID(212, 0, kMemBaseObject, kCreateObjectDefault));
    const size_t mapped = ObjectArena::GetMappedBlockCount();
    std::vector<Object*> byRun(kCount + 1, nullptr), oneByOne(kCount + 1, nullptr);
    int readByRun = 0;
    const auto readSide = [&](std::vector<Object*>& objects, bool runs)
    {
        SerializedFile file;
        EXPECT_TRUE(file.InitializeRead(path, nullptr, 4096, 2, 0, 0));
        const Figures start = Figures::Now();
        const size_t blocks = ObjectArena::GetMappedBlockCount();
        for (int pathID = 1; pathID <= kCount;)
        {
            const int n = std::min(256, kCount - pathID + 1);
            int done = runs ? file.ReadObjectRun(pathID, &ids[size_t(pathID)], n, kCreateObjectDontRegister, true,
                                                 &objects[size_t(pathID)])
                            : 0;
            if (runs)
                readByRun += done;
            if (done == 0)
            {
                file.ReadObject(pathID, ids[size_t(pathID)], kCreateObjectDontRegister, true,
                                objects[size_t(pathID)]);
                done = 1;
            }
            pathID += done;
        }
        const Figures end = Figures::Now();
        return Added{end.allocated - start.allocated, end.count - start.count, end.heapCalls - start.heapCalls,
                     ObjectArena::GetMappedBlockCount() - blocks};
    };
    const Added runsAdded = readSide(byRun, true);
    const Added oneByOneAdded = readSide(oneByOne, false);
    EXPECT_EQ(3u, runsAdded.blocks);
    EXPECT_EQ(size_t(kCount) * sizeof(ArenaTestObject), runsAdded.bytes);
    EXPECT_TRUE(runsAdded == oneByOneAdded)
        << "by runs: " << runsAdded.bytes << " bytes, " << runsAdded.count << " objects, " << runsAdded.heapCalls
        << " heap calls, " << runsAdded.blocks << " blocks; one by one: " << oneByOneAdded.bytes << ", "
        << oneByOneAdded.count << ", " << oneByOneAdded.heapCalls << ", " << oneByOneAdded.blocks;
    // All but the first object (read before the file knows its class's
    // size) and the one without an id come by the run read.
    EXPECT_EQ(kCount - 2, readByRun);
    for (int pathID = 1; pathID <= kCount; ++pathID)
    {
        Object* run = byRun[size_t(pathID)];
        Object* one = oneByOne[size_t(pathID)];
        ASSERT_TRUE(run && one) << pathID;
        ReadObjectState got = StateOf(run), want = StateOf(one);
        if (pathID == kWithoutID)
        {
            // Each has an id of its own, from the table, and is in it.
            EXPECT_NE(0, got.instanceID);
            EXPECT_NE(want.instanceID, got.instanceID);
            want.instanceID = got.instanceID;
        }
        EXPECT_TRUE(got == want) << "object " << pathID << ": id " << got.instanceID << " class " << got.classID
                                 << " value " << got.value << " placed " << got.placed << " heap " << got.heap
                                 << " registered " << got.registered;
        EXPECT_EQ(1000 + pathID, got.value);
        EXPECT_TRUE(got.placed && got.heap && got.persistent) << pathID;
        EXPECT_EQ(pathID == kWithoutID, got.registered) << pathID;
    }
    // Entered in the table as a load enters them, found, and deleted.
    LockObjectTable();
    for (int pathID = 1; pathID <= kCount; ++pathID)
        if (pathID != kWithoutID)
            Object::RegisterLoadedObject(byRun[size_t(pathID)]);
    UnlockObjectTable();
    const size_t liveBytes = ObjectHeap().AllocatedBytes(), liveCount = ObjectHeap().AllocationCount();
    for (int pathID = 1; pathID <= kCount; ++pathID)
    {
        Object* object = byRun[size_t(pathID)];
        const int32_t id = object->GetInstanceID();
        EXPECT_EQ(object, FindObjectLocked(id)) << pathID;
        DeleteObject(object);
        EXPECT_EQ(nullptr, FindObjectLocked(id)) << pathID;
        if (pathID == kWithoutID)
            DeleteObject(oneByOne[size_t(pathID)]);
        else
            Object::DestroyAndFree(oneByOne[size_t(pathID)]);
    }
    EXPECT_EQ(liveCount - 2 * kCount, ObjectHeap().AllocationCount());
    EXPECT_EQ(liveBytes - 2 * kCount * sizeof(ArenaTestObject), ObjectHeap().AllocatedBytes());
    EXPECT_EQ(mapped, ObjectArena::GetMappedBlockCount());
    DeleteRecursive(path.substr(0, path.rfind('/')));
}
} // namespace

TEST_F(ObjectArenaTest, ARunsObjectsTakeTheirSlotsTogether)
{
    EXPECT_WITH_SET_UP_MEMORY(ARunsObjectsTakeTheirSlotsTogether());
}

TEST_F(ObjectArenaTest, PlacedObjectsCountAsHeapObjects)
{
    EXPECT_WITH_SET_UP_MEMORY(PlacedObjectsCountAsHeapObjects());
}

TEST_F(ObjectArenaTest, AnObjectFreedAloneGivesItsSlotBack)
{
    EXPECT_WITH_SET_UP_MEMORY(AnObjectFreedAloneGivesItsSlotBack());
}

TEST_F(ObjectArenaTest, ARunTakesFreedSlotsFirstAndHandsTheBlockBack)
{
    EXPECT_WITH_SET_UP_MEMORY(ARunTakesFreedSlotsFirstAndHandsTheBlockBack());
}

TEST_F(ObjectArenaTest, FreedSlotsInFilledBlocksComeBeforeNewBlocks)
{
    EXPECT_WITH_SET_UP_MEMORY(FreedSlotsInFilledBlocksComeBeforeNewBlocks());
}

TEST_F(ObjectArenaTest, ObjectsFreedElsewhereAsTheyArePlacedKeepTheBlocksFew)
{
    EXPECT_WITH_SET_UP_MEMORY(ObjectsFreedElsewhereAsTheyArePlacedKeepTheBlocksFew());
}

TEST_F(ObjectArenaTest, BlocksLiveWhileTheirObjectsDo)
{
    EXPECT_WITH_SET_UP_MEMORY(BlocksLiveWhileTheirObjectsDo());
}

TEST_F(ObjectArenaTest, OtherThreadsFreeButDoNotPlace)
{
    EXPECT_WITH_SET_UP_MEMORY(OtherThreadsFreeButDoNotPlace());
}

TEST_F(ObjectArenaTest, FiguresReadElsewhereStayWithinTheLiveObjects)
{
    EXPECT_WITH_SET_UP_MEMORY(FiguresReadElsewhereStayWithinTheLiveObjects());
}

TEST_F(ObjectArenaTest, PlacementsBetweenReadsRaiseThePeak)
{
    EXPECT_WITH_SET_UP_MEMORY(PlacementsBetweenReadsRaiseThePeak());
}

TEST_F(ObjectArenaTest, ObjectsReadFromAFileOutliveIt)
{
    EXPECT_WITH_SET_UP_MEMORY(ObjectsReadFromAFileOutliveIt());
}

// Without the label allocators (before the engine's memory set-up) the
// arena declines and objects are made on the heap as always.
TEST(ObjectArenaWithoutSetUp, DeclinesAndObjectsComeFromTheHeap)
{
    if (GetAllocatorRouter().IsActive())
        GTEST_SKIP() << "the label allocators were set up by another test of this process";
    StartObjectEngine();
    ObjectArena arena;
    EXPECT_EQ(nullptr, arena.Place(48, kMemBaseObject));
    ArenaTestObject* object = Make(&arena);
    ASSERT_NE(nullptr, object);
    EXPECT_FALSE(object->IsPlacedInArena());
    EXPECT_EQ(0u, arena.GetBlockCount());
    Object::DestroyAndFree(object);
}
