// The object table against a bare dense_hash_map and std::unordered_map at
// 100k ids (insert+erase and find, each also alternated with the dense map in
// one run), a search for the objects of one class among them alternated with
// its floor and with a walk of a map like the table's, and engine-message delivery
// to 10k game objects with five components each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kIDCount = 100000;

class HandlingComponent : public Korva::Component
{
    DECLARE_OBJECT_CLASS(HandlingComponent, Korva::Component, 7, "HandlingComponent", false)
public:
    HandlingComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    static void InitializeClass();
    int m_Count = 0;
};

class QuietComponent : public Korva::Component
{
    DECLARE_OBJECT_CLASS(QuietComponent, Korva::Component, 14, "QuietComponent", false)
public:
    QuietComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
};

void OnLayers(Object* receiver, int, MessageArgument&)
{
    ++static_cast<HandlingComponent*>(receiver)->m_Count;
}
void HandlingComponent::InitializeClass()
{
    RegisterMessageHandler(7, kLayersChanged, &OnLayers, 0);
}

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // As the engine's start-up does: the label allocators are set up before
    // anything else, so objects are made in the engine's own heaps rather
    // than the start-up fallback heap.
    RecordMainThread();
    AttachMainThreadMemory();
    ObjectModelStaticInitialize();
    RecordAllClassEntries();
    RegisterClassCallbacks(7, &HandlingComponent::RegisterClassInfo, &HandlingComponent::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(14, &QuietComponent::RegisterClassInfo, nullptr, nullptr, nullptr);
    InitializeRecordedClasses();
}

std::vector<int32_t> ShuffledIDs()
{
    std::vector<int32_t> ids;
    for (int i = 0; i < kIDCount; ++i)
        ids.push_back(-12 - 2 * i);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    return ids;
}

// Objects with ids but not in the table, for the table's own benchmarks.
std::vector<Object*>& UnregisteredObjects()
{
    static std::vector<Object*> objects;
    if (objects.empty())
    {
        StartEngine();
        for (int32_t id : ShuffledIDs())
            objects.push_back(CreateObjectFromClassID(1, id, kMemBaseObject, kCreateObjectDontRegister));
    }
    return objects;
}

void BM_ObjectTable_InsertErase(benchmark::State& state)
{
    std::vector<Object*>& objects = UnregisteredObjects();
    for (auto _ : state)
    {
        LockObjectTable();
        for (Object* object : objects)
            Object::RegisterInstanceIDUnlocked(object);
        for (Object* object : objects)
            UnregisterInstanceIDUnlocked(object->GetInstanceID());
        UnlockObjectTable();
    }
    state.SetItemsProcessed(state.iterations() * kIDCount * 2);
}
BENCHMARK(BM_ObjectTable_InsertErase)->Unit(benchmark::kMillisecond);

void BM_ObjectTable_Find(benchmark::State& state)
{
    std::vector<Object*>& objects = UnregisteredObjects();
    for (Object* object : objects)
        Object::RegisterInstanceID(object);
    std::vector<int32_t> ids = ShuffledIDs();
    for (auto _ : state)
        for (int32_t id : ids)
            benchmark::DoNotOptimize(FindObjectUnlocked(id));
    state.SetItemsProcessed(state.iterations() * kIDCount);
    for (Object* object : objects)
        UnregisterInstanceIDUnlocked(object->GetInstanceID());
}
BENCHMARK(BM_ObjectTable_Find)->Unit(benchmark::kMillisecond);

// The same map type as the table, without the lock and the thread checks.
void BM_InstanceIDMapBare_InsertErase(benchmark::State& state)
{
    std::vector<Object*>& objects = UnregisteredObjects();
    InstanceIDMap map(0x20000);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    for (auto _ : state)
    {
        for (Object* object : objects)
            map.insert(std::make_pair(object->GetInstanceID(), object));
        for (Object* object : objects)
            map.erase(object->GetInstanceID());
    }
    state.SetItemsProcessed(state.iterations() * kIDCount * 2);
}
BENCHMARK(BM_InstanceIDMapBare_InsertErase)->Unit(benchmark::kMillisecond);

void BM_DenseHashMap_InsertErase(benchmark::State& state)
{
    std::vector<Object*>& objects = UnregisteredObjects();
    google::dense_hash_map<int32_t, Object*> map(0x20000);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    for (auto _ : state)
    {
        for (Object* object : objects)
            map.insert(std::make_pair(object->GetInstanceID(), object));
        for (Object* object : objects)
            map.erase(object->GetInstanceID());
    }
    state.SetItemsProcessed(state.iterations() * kIDCount * 2);
}
BENCHMARK(BM_DenseHashMap_InsertErase)->Unit(benchmark::kMillisecond);

void BM_UnorderedMap_InsertErase(benchmark::State& state)
{
    std::vector<Object*>& objects = UnregisteredObjects();
    std::unordered_map<int32_t, Object*> map(0x20000);
    for (auto _ : state)
    {
        for (Object* object : objects)
            map.insert(std::make_pair(object->GetInstanceID(), object));
        for (Object* object : objects)
            map.erase(object->GetInstanceID());
    }
    state.SetItemsProcessed(state.iterations() * kIDCount * 2);
}
BENCHMARK(BM_UnorderedMap_InsertErase)->Unit(benchmark::kMillisecond);

template <class Map> void FindIn(benchmark::State& state, Map& map)
{
    for (Object* object : UnregisteredObjects())
        map.insert(std::make_pair(object->GetInstanceID(), object));
    std::vector<int32_t> ids = ShuffledIDs();
    for (auto _ : state)
        for (int32_t id : ids)
        {
            auto it = map.find(id);
            benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        }
    state.SetItemsProcessed(state.iterations() * kIDCount);
}

void BM_DenseHashMap_Find(benchmark::State& state)
{
    google::dense_hash_map<int32_t, Object*> map(0x20000);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    FindIn(state, map);
}
BENCHMARK(BM_DenseHashMap_Find)->Unit(benchmark::kMillisecond);

void BM_InstanceIDMapBare_Find(benchmark::State& state)
{
    InstanceIDMap map(0x20000);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    FindIn(state, map);
}
BENCHMARK(BM_InstanceIDMapBare_Find)->Unit(benchmark::kMillisecond);

void BM_UnorderedMap_Find(benchmark::State& state)
{
    std::unordered_map<int32_t, Object*> map(0x20000);
    FindIn(state, map);
}
BENCHMARK(BM_UnorderedMap_Find)->Unit(benchmark::kMillisecond);

// The table's insert+erase and its find, each alternated with the same
// work on a bare dense_hash_map in short shuffled rounds
// (bench/AlternatedPair.h): the medians of the rounds' ratios. The bare
// map shrinks after the erases as a default one does; the table keeps its
// size, so its inserts grow nothing again. The insert+erase is also
// alternated with a bare map of the table's own type, set up as the table
// sets up its map: that ratio is what the table adds to its map (the lock
// checks, the index of even ids, the lists by class) less what its queue of
// the map's changes saves (their buckets fetched before the map makes
// them), and the bare map's time over the dense map's is the cost of the
// map's hash, which spreads consecutive ids over the whole bucket array.
void BM_ObjectTableOverDenseHashMap(benchmark::State& state)
{
    std::vector<Object*>& objects = UnregisteredObjects();
    google::dense_hash_map<int32_t, Object*> map(0x20000);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    InstanceIDMap sameMap(0x20000);
    sameMap.set_empty_key(-1);
    sameMap.set_deleted_key(-2);
    sameMap.min_load_factor(0.0f);
    const auto sameMapInsertErase = [&]
    {
        for (Object* object : objects)
            sameMap.insert(std::make_pair(object->GetInstanceID(), object));
        for (Object* object : objects)
        {
            InstanceIDMap::iterator it = sameMap.find(object->GetInstanceID());
            if (it != sameMap.end())
                sameMap.erase(it);
        }
    };
    const auto tableInsertErase = [&]
    {
        LockObjectTable();
        for (Object* object : objects)
            Object::RegisterInstanceIDUnlocked(object);
        for (Object* object : objects)
            UnregisterInstanceIDUnlocked(object->GetInstanceID());
        UnlockObjectTable();
    };
    const auto mapInsertErase = [&]
    {
        for (Object* object : objects)
            map.insert(std::make_pair(object->GetInstanceID(), object));
        for (Object* object : objects)
            map.erase(object->GetInstanceID());
    };
    std::vector<int32_t> ids = ShuffledIDs();
    const auto tableFind = [&]
    {
        for (int32_t id : ids)
            benchmark::DoNotOptimize(FindObjectUnlocked(id));
    };
    const auto mapFind = [&]
    {
        for (int32_t id : ids)
        {
            auto it = map.find(id);
            benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        }
    };
    AlternatedPairResult insertErase, overSameMap, find;
    for (auto _ : state)
    {
        insertErase =
            RunAlternatedPair(tableInsertErase, mapInsertErase, KorvaBenchCount(21, 1), KorvaBenchCount(3, 1));
        for (Object* object : objects)
        {
            Object::RegisterInstanceID(object);
            map.insert(std::make_pair(object->GetInstanceID(), object));
        }
        find = RunAlternatedPair(tableFind, mapFind, KorvaBenchCount(21, 1), KorvaBenchCount(3, 1));
        for (Object* object : objects)
        {
            UnregisterInstanceIDUnlocked(object->GetInstanceID());
            map.erase(object->GetInstanceID());
        }
        // After the find, so that the find meets the table and the dense
        // map as it did before this pair was added.
        overSameMap =
            RunAlternatedPair(tableInsertErase, sameMapInsertErase, KorvaBenchCount(21, 1), KorvaBenchCount(3, 1));
    }
    state.counters["insert_erase_ratio"] = insertErase.ratio;
    state.counters["insert_erase_table_ms"] = insertErase.firstNs / 1e6;
    state.counters["insert_erase_map_ms"] = insertErase.secondNs / 1e6;
    state.counters["insert_erase_over_same_map_ratio"] = overSameMap.ratio;
    state.counters["insert_erase_same_map_ms"] = overSameMap.secondNs / 1e6;
    state.counters["find_ratio"] = find.ratio;
    state.counters["find_table_ms"] = find.firstNs / 1e6;
    state.counters["find_map_ms"] = find.secondNs / 1e6;
}
BENCHMARK(BM_ObjectTableOverDenseHashMap)->Iterations(1)->Unit(benchmark::kMillisecond);

// A search for the objects of one class (1,000 of the quiet component's
// among the 100,000 game objects), sorted by id as the scripts' search for
// objects of a type asks, alternated in short shuffled rounds with its
// floor, a copy and sort of the same ids from a bare array, and with the
// search as it was, a walk of a map like the table's (the same objects in
// a map sized as the table is made) that picks the class's objects.
void BM_SearchByClassOverFloor(benchmark::State& state)
{
    std::vector<Object*>& objects = UnregisteredObjects();
    for (Object* object : objects)
        Object::RegisterInstanceID(object);
    const int kQuiet = 1000;
    std::vector<Object*> quiet;
    std::vector<int32_t> quietIDs;
    for (int i = 0; i < kQuiet; ++i)
    {
        // Ids of their own: the game objects hold the runtime ids.
        quiet.push_back(CreateObjectFromClassID(14, 1000000 + 2 * i, kMemBaseObject, kCreateObjectDefault));
        quietIDs.push_back(quiet.back()->GetInstanceID());
    }
    dynamic_array<int32_t> found(kMemTempAlloc), copied(kMemTempAlloc);
    const auto search = [&]
    {
        found.clear();
        FindObjectIDsOfClass(14, &found, true);
        benchmark::DoNotOptimize(found.data());
    };
    const auto floor = [&]
    {
        copied.clear();
        for (int32_t id : quietIDs)
            copied.push_back(id);
        std::sort(copied.begin(), copied.end());
        benchmark::DoNotOptimize(copied.data());
    };
    InstanceIDMap walked(0x20000);
    walked.set_empty_key(-1);
    walked.set_deleted_key(-2);
    for (Object* object : objects)
        walked.insert(std::make_pair(object->GetInstanceID(), object));
    for (Object* object : quiet)
        walked.insert(std::make_pair(object->GetInstanceID(), object));
    dynamic_array<int32_t> picked(kMemTempAlloc);
    const auto wholeTable = [&]
    {
        picked.clear();
        for (InstanceIDMap::const_iterator it = walked.begin(); it != walked.end(); ++it)
            if (it->second->IsDerivedFrom(14))
                picked.push_back(it->first);
        std::sort(picked.begin(), picked.end());
        benchmark::DoNotOptimize(picked.data());
    };
    AlternatedPairResult overFloor, overWalk;
    for (auto _ : state)
    {
        overFloor = RunAlternatedPair(search, floor, KorvaBenchCount(21, 1), KorvaBenchCount(20, 1));
        overWalk = RunAlternatedPair(search, wholeTable, KorvaBenchCount(21, 1), KorvaBenchCount(20, 1));
    }
    const bool same = found.size() == size_t(kQuiet) && std::is_sorted(found.begin(), found.end()) &&
                      std::equal(found.begin(), found.end(), copied.begin()) && picked.size() == found.size() &&
                      std::equal(found.begin(), found.end(), picked.begin());
    for (Object* object : quiet)
        DeleteObject(object);
    for (Object* object : objects)
        UnregisterInstanceIDUnlocked(object->GetInstanceID());
    if (!same)
    {
        state.SkipWithError("the search did not find exactly the quiet components");
        return;
    }
    state.counters["search_us"] = overFloor.firstNs / 1e3;
    state.counters["floor_us"] = overFloor.secondNs / 1e3;
    state.counters["ratio_to_floor"] = overFloor.ratio;
    state.counters["map_walk_us"] = overWalk.secondNs / 1e3;
    state.counters["ratio_to_map_walk"] = overWalk.ratio;
}
BENCHMARK(BM_SearchByClassOverFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SendMessageToComponents(benchmark::State& state)
{
    StartEngine();
    std::vector<Korva::GameObject*> gameObjects;
    for (int i = 0; i < 10000; ++i)
    {
        Korva::GameObject* go =
            static_cast<Korva::GameObject*>(CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        for (int c = 0; c < 5; ++c)
        {
            int classID = c == 0 ? 14 : 7;
            Korva::Component* component = static_cast<Korva::Component*>(
                CreateObjectFromClassID(classID, 0, kMemBaseObject, kCreateObjectDefault));
            go->AttachComponent(*component);
        }
        gameObjects.push_back(go);
    }
    MessageArgument none;
    for (auto _ : state)
        for (Korva::GameObject* go : gameObjects)
            go->SendMessageToComponents(kLayersChanged, none);
    state.SetItemsProcessed(state.iterations() * 10000);
    for (Korva::GameObject* go : gameObjects)
    {
        for (int c = go->GetComponentCount() - 1; c >= 0; --c)
            DeleteObject(go->GetComponentPtrAtIndex(c));
        DeleteObject(go);
    }
}
BENCHMARK(BM_SendMessageToComponents)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
