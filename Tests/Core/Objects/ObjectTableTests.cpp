#include "Tests/Core/Objects/ObjectTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

using Korva::GameObject;

namespace
{
Object* NewObject(int classID = 1, int32_t id = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return CreateObjectFromClassID(classID, id, kMemBaseObject, mode);
}
} // namespace

TEST(ObjectTableIDTest, RuntimeIDsCountDownFromMinus12AndJumpOnce)
{
    // A fresh table starts a fresh run of ids.
    StopObjectEngine();
    StartObjectEngine();
    Object* a = NewObject();
    Object* b = NewObject();
    EXPECT_EQ(a->GetInstanceID(), -12);
    EXPECT_EQ(b->GetInstanceID(), -14);
    LowerRuntimeInstanceIDCounter();
    Object* c = NewObject();
    EXPECT_EQ(c->GetInstanceID(), -10002);
    LowerRuntimeInstanceIDCounter();
    EXPECT_EQ(NewObject()->GetInstanceID(), -10004);
    EXPECT_EQ(a->GetCachedClassID(), 1);
    DestroyAllObjects();
}

TEST_F(ObjectModelTest, CreationModesDecideRegistration)
{
    Object* registered = NewObject(1, 5000, kCreateObjectDefault);
    EXPECT_EQ(FindObjectLocked(5000), registered);

    Object* unregistered = NewObject(1, 5002, kCreateObjectDontRegister);
    ASSERT_NE(unregistered, nullptr);
    EXPECT_EQ(unregistered->GetInstanceID(), 5002);
    EXPECT_EQ(unregistered->GetCachedClassID(), 1);
    EXPECT_EQ(FindObjectLocked(5002), nullptr);
    Object::RegisterInstanceID(unregistered);
    EXPECT_EQ(FindObjectLocked(5002), unregistered);

    LockObjectTable();
    Object* lockHeld = NewObject(1, 0, kCreateObjectLockHeld);
    UnlockObjectTable();
    EXPECT_LT(lockHeld->GetInstanceID(), 0);
    EXPECT_EQ(FindObjectUnlocked(lockHeld->GetInstanceID()), lockHeld);

    // Without an id, mode 1 still gets a runtime id under the lock.
    Object* modeOne = NewObject(1, 0, kCreateObjectDontRegister);
    EXPECT_EQ(FindObjectLocked(modeOne->GetInstanceID()), modeOne);
}

// Even ids are answered by the direct index, odd ones by the map: for both,
// a second insertion changes nothing, not even the searches by class, and
// the erase of the id leaves nothing of either object behind.
TEST_F(ObjectModelTest, AnInsertionOfAPresentIDKeepsTheFirstObject)
{
    const int silent = SilentComponent::GetClassIDStatic();
    for (int32_t id : {6000, 6001})
    {
        Object* first = NewObject(silent, id);
        Object* second = NewObject(silent, id, kCreateObjectDontRegister);
        const size_t size = GetObjectTableSize();
        Object::RegisterInstanceID(second);
        EXPECT_EQ(FindObjectLocked(id), first) << id;
        EXPECT_EQ(GetObjectTableSize(), size) << id;
        dynamic_array<Object*> found;
        EXPECT_EQ(FindObjectsOfClass(silent, &found, false), 1u) << id;
        EXPECT_EQ(std::vector<Object*>(found.begin(), found.end()), std::vector<Object*>{first}) << id;

        LockObjectTable();
        UnregisterInstanceIDUnlocked(id);
        UnregisterInstanceIDUnlocked(id); // an absent id: nothing happens
        UnlockObjectTable();
        EXPECT_EQ(FindObjectLocked(id), nullptr) << id;
        EXPECT_EQ(FindObjectsOfClass(silent, nullptr, false), 0u) << id;
        EXPECT_EQ(GetObjectTableSize(), size - 1) << id;
        for (Object* object : {first, second})
        {
            object->SetInstanceID(0);
            Object::DestroyAndFree(object);
        }
    }
}

// Lookups answer the same for every kind of id: even and odd, positive and
// negative, at the ends of the range and across 4,096-id steps, after an
// erase and after the table is made anew.
TEST_F(ObjectModelTest, LookupsFindExactlyTheRegisteredIDs)
{
    const int32_t ids[] = {3, 7001, -7003, 8192, 8194, -8192, -8194, 2147483646, -2147483646, -2147483647, INT32_MIN};
    std::vector<Object*> objects;
    for (int32_t id : ids)
        objects.push_back(NewObject(1, id));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        EXPECT_EQ(FindObjectUnlocked(ids[i]), objects[i]) << ids[i];
        EXPECT_EQ(FindObjectLocked(ids[i]), objects[i]) << ids[i];
    }
    // Unregistered ids, some beside registered ones on the same page.
    for (int32_t id : {5, 7003, 8196, -8196, -8190, 2147483644, -2147483644})
    {
        Object* found = FindObjectUnlocked(id);
        EXPECT_EQ(found, nullptr) << id << " found " << (found ? found->GetInstanceID() : 0);
    }

    DeleteObject(objects[3]);
    EXPECT_EQ(FindObjectUnlocked(8192), nullptr);
    EXPECT_EQ(FindObjectUnlocked(8194), objects[4]);
    Object* again = NewObject(1, 8192);
    EXPECT_EQ(FindObjectUnlocked(8192), again);

    StopObjectEngine();
    StartObjectEngine();
    for (int32_t id : ids)
        EXPECT_EQ(FindObjectUnlocked(id), nullptr) << id;
}

// Ids at the ends of the range and beside the reserved ones, erased one by
// one: each leaves the lookups and the searches by class, and the others
// stay.
TEST_F(ObjectModelTest, ErasesAtTheEndsOfTheIDRangeLeaveOnlyTheirOwnEntry)
{
    const int32_t extremes[] = {INT32_MAX, 2147483646, INT32_MIN, -2147483647, -4, -3, 1, 2};
    std::vector<Object*> placed;
    for (int32_t id : extremes)
        placed.push_back(NewObject(SilentComponent::GetClassIDStatic(), id));
    for (size_t i = 0; i < placed.size(); ++i)
    {
        EXPECT_EQ(FindObjectUnlocked(extremes[i]), placed[i]) << extremes[i];
        DeleteObject(placed[i]);
        EXPECT_EQ(FindObjectUnlocked(extremes[i]), nullptr) << extremes[i];
        EXPECT_EQ(FindObjectLocked(extremes[i]), nullptr) << extremes[i];
        EXPECT_EQ(FindObjectsOfClass(SilentComponent::GetClassIDStatic(), nullptr, false), placed.size() - i - 1)
            << extremes[i];
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_EQ(FindObjectUnlocked(extremes[j]), placed[j]) << extremes[j] << " after " << extremes[i];
    }
}

// Screens made and deleted under ever new runtime ids leave deleted buckets
// behind: they must never grow the table (a map that may not shrink would
// double its buckets each time they fill it), and dropping them keeps every
// live object findable by id and by class.
TEST_F(ObjectModelTest, DeletedBucketsNeverGrowTheTable)
{
    std::vector<Object*> kept;
    for (int32_t id : {9001, 9002, -9004, 2147483646})
        kept.push_back(NewObject(1, id));
    const size_t buckets = GetObjectTableBucketCount();
    const size_t keptOfClass = FindObjectsOfClass(1, nullptr, false);

    // More inserts than the table has buckets, a screen of 1,000 at a time.
    Object* churned = NewObject(1, 7777, kCreateObjectDontRegister);
    int32_t id = -20000;
    for (size_t inserted = 0; inserted < buckets + buckets / 2;)
    {
        std::vector<int32_t> screen;
        for (int i = 0; i < 1000; ++i, ++inserted, id -= 2)
        {
            churned->SetInstanceID(id);
            Object::RegisterInstanceID(churned);
            screen.push_back(id);
        }
        for (int32_t erased : screen)
            UnregisterInstanceIDUnlocked(erased);
    }
    EXPECT_EQ(GetObjectTableBucketCount(), buckets);
    EXPECT_EQ(FindObjectUnlocked(id + 2), nullptr);
    for (Object* object : kept)
        EXPECT_EQ(FindObjectUnlocked(object->GetInstanceID()), object) << object->GetInstanceID();
    EXPECT_EQ(FindObjectsOfClass(1, nullptr, false), keptOfClass);
    churned->SetInstanceID(0);
    Object::DestroyAndFree(churned);
}

// The map makes the changes of even ids some changes after the table took
// them, and those of odd ids at once (after the waiting ones): over runs of
// even ids longer than the map keeps waiting, and odd ids between them, ids
// erased and registered again under another object and present ids
// registered twice, the table's size and lookups follow every change, and
// once the map has made them all (a read of its bucket count makes them
// first) its size is the same.
TEST_F(ObjectModelTest, TheMapFollowsEveryChangeInOrder)
{
    // From a map that has made every change before, so that this test's
    // own changes are the first to wait.
    const size_t buckets = GetObjectTableBucketCount();
    const size_t before = GetObjectTableSize();
    const int kIDs = 120;
    // Every 40th id odd.
    const auto idOf = [](int i) { return 50000 + 2 * i + (i % 40 == 39 ? 1 : 0); };
    std::vector<Object*> firsts, seconds;
    for (int i = 0; i < kIDs; ++i)
    {
        firsts.push_back(NewObject(1, 7000, kCreateObjectDontRegister));
        seconds.push_back(NewObject(1, 7000, kCreateObjectDontRegister));
    }
    std::map<int32_t, Object*> expected;
    const auto registerAs = [&](Object* object, int32_t id)
    {
        object->SetInstanceID(id);
        Object::RegisterInstanceID(object);
        expected.emplace(id, object);
    };
    const auto unregister = [&](int32_t id)
    {
        LockObjectTable();
        UnregisterInstanceIDUnlocked(id);
        UnlockObjectTable();
        expected.erase(id);
    };
    const auto check = [&](const char* step)
    {
        EXPECT_EQ(GetObjectTableSize(), before + expected.size()) << step;
        for (int i = 0; i < kIDs; ++i)
        {
            const auto it = expected.find(idOf(i));
            EXPECT_EQ(FindObjectUnlocked(idOf(i)), it == expected.end() ? nullptr : it->second)
                << step << " " << idOf(i);
        }
    };
    for (int i = 0; i < kIDs; ++i)
        registerAs(firsts[size_t(i)], idOf(i));
    check("registered");
    for (int i = 0; i < kIDs; i += 3)
        unregister(idOf(i));
    for (int i = 0; i < kIDs; i += 2)
        registerAs(seconds[size_t(i)], idOf(i)); // again where erased, a second time otherwise: kept
    unregister(idOf(kIDs)); // never registered: nothing happens
    check("erased and registered again");
    EXPECT_EQ(GetObjectTableBucketCount(), buckets);
    check("made in the map");
    // An erase and a new registration of one id waiting together: made in
    // the order asked, the map holds the id again when its growth is read.
    unregister(idOf(0));
    registerAs(firsts[0], idOf(0));
    EXPECT_EQ(GetObjectTableBucketCount(), buckets);
    check("erased and registered again, both waiting");
    for (int i = 0; i < kIDs; ++i)
        unregister(idOf(i));
    check("all erased");
    EXPECT_EQ(GetObjectTableBucketCount(), buckets);
    EXPECT_EQ(GetObjectTableSize(), before);
    for (std::vector<Object*>* objects : {&firsts, &seconds})
        for (Object* object : *objects)
        {
            object->SetInstanceID(0);
            Object::DestroyAndFree(object);
        }
}

TEST_F(ObjectModelTest, ReservedIDsAreRefused)
{
    // 0 names no object; -3 and 1, beside the three, are ordinary ids
    // (ErasesAtTheEndsOfTheIDRangeLeaveOnlyTheirOwnEntry registers them).
    for (int32_t reserved : {-1, -2, 0})
    {
        Object* object = NewObject(1, 7000, kCreateObjectDontRegister);
        object->SetInstanceID(reserved);
        size_t before = GetObjectTableSize();
        LogCapture log;
        Object::RegisterInstanceID(object);
        EXPECT_TRUE(log.Contains("is reserved"));
        EXPECT_EQ(GetObjectTableSize(), before);
        EXPECT_EQ(FindObjectLocked(reserved), nullptr);
        Object::DestroyAndFree(object);
    }
}

namespace
{
struct DeleteProbe
{
    int calls = 0;
    int lastEvent = 0;
    int32_t idDuringCallback = 0;
    bool foundDuringCallback = false;
};

void ProbeCallback(void* user, Object* object, int event)
{
    DeleteProbe* probe = static_cast<DeleteProbe*>(user);
    ++probe->calls;
    probe->lastEvent = event;
    probe->idDuringCallback = object->GetInstanceID();
    probe->foundDuringCallback = FindObjectLocked(object->GetInstanceID()) == object;
}
} // namespace

TEST_F(ObjectModelTest, DeletingCallsEventCallbacksOnceWhileTheIDIsValid)
{
    Object* object = NewObject();
    int32_t id = object->GetInstanceID();
    DeleteProbe probe;
    AddObjectEventCallback(object, &ProbeCallback, &probe);
    DeleteObject(object);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.lastEvent, kDidDeleteMainObject);
    EXPECT_EQ(probe.idDuringCallback, id);
    EXPECT_TRUE(probe.foundDuringCallback);
    EXPECT_EQ(FindObjectLocked(id), nullptr);
    DeleteObject(nullptr);
    DeleteObjectLocked(nullptr);
}

TEST_F(ObjectModelTest, ResolutionFallsBackToThePersistentManager)
{
    FakePersistentManager persistent;
    SetPersistentManager(&persistent);
    persistent.loadable[7000] = 1;

    EXPECT_TRUE(IsInstanceIDResolvable(7000));
    EXPECT_FALSE(IsInstanceIDResolvable(7002));
    EXPECT_EQ(LoadPersistentObject(-12), nullptr);
    Object* loaded = ObjectFromInstanceID(7000);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 7000);
    EXPECT_EQ(ObjectFromInstanceID(7000), loaded);

    // Deleting a persistent object makes the persistent manager forget it.
    DeleteObject(loaded);
    ASSERT_EQ(persistent.forgotten.size(), 1u);
    EXPECT_EQ(persistent.forgotten[0], std::make_pair(7000, 1));
    EXPECT_EQ(FindObjectLocked(7000), nullptr);
    EXPECT_TRUE(IsInstanceIDResolvable(7000));

    Object* runtime = NewObject();
    int32_t runtimeID = runtime->GetInstanceID();
    DeleteObjectByInstanceID(runtimeID);
    EXPECT_EQ(persistent.forgotten.back(), std::make_pair(runtimeID, 0));
    EXPECT_EQ(FindObjectLocked(runtimeID), nullptr);
    EXPECT_FALSE(IsInstanceIDResolvable(runtimeID));
}

TEST_F(ObjectModelTest, FindObjectsOfClassWalksLiveEntries)
{
    GameObject* a = MakeGameObject("a");
    GameObject* b = MakeGameObject("b");
    dynamic_array<int32_t> ids;
    EXPECT_EQ(FindObjectIDsOfClass(1, &ids, true), 2u);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_EQ(FindObjectIDsOfClass(2, nullptr, false), 2u); // the two transforms
    dynamic_array<Object*> objects;
    FindObjectsOfClass(1, &objects, true);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], b); // lower (more negative) id first
    EXPECT_EQ(objects[1], a);

    int32_t known[3] = {a->GetInstanceID(), 424242, b->GetInstanceID()};
    LockObjectTable();
    ClearKnownInstanceIDs(known, 3);
    UnlockObjectTable();
    EXPECT_EQ(known[0], 0);
    EXPECT_EQ(known[1], 424242);
    EXPECT_EQ(known[2], 0);
}

// The searches by class answer exactly the objects of the class and of its
// derived classes after the table has been filled and thinned out in
// another order: runtime and persistent ids, even and odd, of a class, its
// subclass, a sibling and an unrelated class, every third one deleted.
TEST_F(ObjectModelTest, SearchesByClassFindExactlyTheLiveObjectsOfTheClassAndItsSubclasses)
{
    const int classes[] = {1, RecorderComponent::GetClassIDStatic(), DerivedRecorderComponent::GetClassIDStatic(),
                           SilentComponent::GetClassIDStatic()};
    std::vector<Object*> live;
    for (int i = 0; i < 3000; ++i)
    {
        const int32_t id = i % 3 == 0 ? 0 : 20001 + i * (i % 2 ? 1 : 2); // runtime ids, odd and even ones
        live.push_back(NewObject(classes[size_t(i * 7 % 4)], id));
    }
    std::vector<Object*> kept;
    for (size_t i = 0; i < live.size(); ++i)
        if (i % 3 == 1)
            DeleteObject(live[i]);
        else
            kept.push_back(live[i]);
    for (int base : {0, 1, 2, RecorderComponent::GetClassIDStatic(), DerivedRecorderComponent::GetClassIDStatic(),
                     SilentComponent::GetClassIDStatic(), 4 /* Transform: none made */, -1, int(kClassIDCount)})
    {
        std::vector<int32_t> expected;
        for (Object* object : kept)
            if (IsDerivedFrom(object->GetClassID(), base))
                expected.push_back(object->GetInstanceID());
        std::sort(expected.begin(), expected.end());
        dynamic_array<int32_t> ids;
        EXPECT_EQ(FindObjectIDsOfClass(base, &ids, true), expected.size()) << "class " << base;
        EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), expected) << "class " << base;
        dynamic_array<Object*> objects;
        FindObjectsOfClass(base, &objects, false);
        std::vector<int32_t> unsorted;
        for (Object* object : objects)
            unsorted.push_back(object->GetInstanceID());
        std::sort(unsorted.begin(), unsorted.end());
        EXPECT_EQ(unsorted, expected) << "class " << base;
    }
}

// An unsorted search by class lists a class's objects in the order they
// were registered, whatever was erased between them: from the middle, the
// last ones (whose empty places are dropped) and most of a list at once
// (which is then closed up), under runtime and persistent ids alike.
TEST_F(ObjectModelTest, SearchesByClassKeepRegistrationOrderThroughErases)
{
    const int silent = SilentComponent::GetClassIDStatic();
    std::vector<Object*> expected;
    const auto check = [&](const char* step)
    {
        dynamic_array<Object*> found;
        EXPECT_EQ(FindObjectsOfClass(silent, &found, false), expected.size()) << step;
        EXPECT_EQ(std::vector<Object*>(found.begin(), found.end()), expected) << step;
    };
    const auto erase = [&](size_t at)
    {
        DeleteObject(expected[at]);
        expected.erase(expected.begin() + std::ptrdiff_t(at));
    };
    for (int i = 0; i < 48; ++i)
        expected.push_back(NewObject(silent, i % 2 ? 0 : 31001 + i));
    check("registered");
    erase(47);
    erase(46);
    erase(20);
    check("the last two and one from the middle erased");
    expected.push_back(NewObject(silent));
    check("one more after the dropped end");
    // Erase all but every fourth: the next insert finds the list mostly
    // empty and closes it up.
    for (size_t at = expected.size(); at-- > 0;)
        if (at % 4 != 0)
            erase(at);
    check("thinned out");
    for (int i = 0; i < 3; ++i)
        expected.push_back(NewObject(silent, i == 1 ? 32001 : 0));
    check("added after the close-up");
    while (!expected.empty())
        erase(expected.size() / 2);
    check("emptied");
    expected.push_back(NewObject(silent));
    check("refilled");
}

// The main thread looks objects up without the lock while a loading thread
// inserts enough objects to grow the table several times. The known ids
// are even and odd, so both the direct index and the map are read.
TEST_F(ObjectModelTest, MainThreadLookupsStayCorrectWhileALoadingThreadGrowsTheTable)
{
    const int kKnown = 64;
    std::vector<Object*> known;
    for (int i = 0; i < kKnown; ++i)
        known.push_back(NewObject(1, 100000 + i));

    const int kLoaded = 300000;
    std::vector<Object*> loaded(kLoaded);
    for (int i = 0; i < kLoaded; ++i)
        loaded[size_t(i)] = NewObject(1, 1000000 + 2 * i, kCreateObjectDontRegister);

    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            LockObjectTable();
            for (Object* object : loaded)
                Object::RegisterInstanceIDUnlocked(object);
            UnlockObjectTable();
            done = true;
        });

    size_t lookups = 0, misses = 0;
    while (!done || lookups < 10000)
    {
        for (int i = 0; i < kKnown; ++i, ++lookups)
            if (FindObjectUnlocked(100000 + i) != known[size_t(i)])
                ++misses;
    }
    loader.join();
    EXPECT_EQ(misses, 0u);
    for (int i = 0; i < kLoaded; i += 997)
        EXPECT_EQ(FindObjectUnlocked(1000000 + 2 * i), loaded[size_t(i)]);
}

// Walks of the table on the main thread (the class queries) see every object
// that was there before, while a loading thread grows the table under the
// lock: the walk must never run over buckets the growth has freed.
TEST_F(ObjectModelTest, MainThreadWalksStayCorrectWhileALoadingThreadGrowsTheTable)
{
    const int kKnown = 16;
    for (int i = 0; i < kKnown; ++i)
        NewObject(1, 100000 + 2 * i);
    const size_t before = FindObjectsOfClass(1, nullptr, false);

    const int kLoaded = 300000;
    std::vector<Object*> loaded(kLoaded);
    for (int i = 0; i < kLoaded; ++i)
        loaded[size_t(i)] = NewObject(1, 1000000 + 2 * i, kCreateObjectDontRegister);

    std::atomic<bool> started{false}, done{false};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < kLoaded; i += 1000)
            {
                LockObjectTable();
                started = true;
                for (int j = i; j < i + 1000; ++j)
                    Object::RegisterInstanceIDUnlocked(loaded[size_t(j)]);
                UnlockObjectTable();
            }
            done = true;
        });

    while (!started)
        std::this_thread::yield();
    size_t walks = 0, short_walks = 0, wrong_ids = 0;
    dynamic_array<int32_t> ids;
    while (!done || walks < 20)
    {
        ids.clear();
        const size_t count = FindObjectIDsOfClass(1, &ids, false);
        ++walks;
        if (count < before || count > before + kLoaded || ids.size() != count)
            ++short_walks;
        for (int32_t id : ids)
            if (id == -1 || id == -2 || id == 0)
                ++wrong_ids;
    }
    loader.join();
    EXPECT_EQ(short_walks, 0u);
    EXPECT_EQ(wrong_ids, 0u);
    EXPECT_EQ(FindObjectsOfClass(1, nullptr, false), before + kLoaded);
}

TEST_F(ObjectModelTest, OtherThreadsUseTheLockedPaths)
{
    FakePersistentManager persistent;
    SetPersistentManager(&persistent);
    persistent.loadable[9000] = 1;
    Object* object = NewObject();
    Object* found = nullptr;
    Object* loaded = nullptr;
    std::thread worker(
        [&]
        {
            found = ObjectFromInstanceIDAnyThread(object->GetInstanceID());
            loaded = ObjectFromInstanceIDAnyThread(9000);
        });
    worker.join();
    EXPECT_EQ(found, object);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 9000);
}

TEST_F(ObjectModelTest, ObjectBitsPackLabelHideFlagsPersistenceAndClass)
{
    Object* object = CreateObjectFromClassID(1, 0, kMemRenderer, kCreateObjectDefault);
    EXPECT_EQ(object->GetMemoryLabel(), kMemRenderer);
    // Made under a label a heap allocator serves.
    EXPECT_TRUE(object->IsHeapAllocated());
    object->SetHideFlags(0x1F);
    EXPECT_EQ(object->GetHideFlags(), 0xF);
    object->SetPersistentFlag(true);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetCachedClassID(), 1);
    EXPECT_EQ(object->GetMemoryLabel(), kMemRenderer);
    object->SetPersistentFlag(false);
    EXPECT_STREQ(object->GetClassName(), "GameObject");
}

namespace
{
int g_Pinned = 0, g_Released = 0, g_Cleared = 0;
uint32_t Pin(void*)
{
    ++g_Pinned;
    return 77;
}
void Release(uint32_t handle)
{
    g_Released += handle == 77 ? 1 : 100;
}
void ClearNative(void*)
{
    ++g_Cleared;
}
const ManagedObjectLinkHooks kLinkHooks = {&Pin, &Release, &ClearNative};
} // namespace

TEST_F(ObjectModelTest, TheManagedLinkIsPinnedAndReleasedThroughTheHooks)
{
    // The counters are process-wide: start from zero on every run.
    g_Pinned = g_Released = g_Cleared = 0;
    SetManagedObjectLinkHooks(&kLinkHooks);
    int managed = 0;
    Object* object = NewObject();
    object->SetManagedObject(&managed);
    EXPECT_EQ(object->GetManagedObject(), &managed);
    EXPECT_EQ(g_Pinned, 1);
    object->SetManagedObject(nullptr);
    EXPECT_EQ(g_Released, 1);
    EXPECT_EQ(g_Cleared, 1);
    EXPECT_EQ(object->GetManagedObject(), nullptr);
    object->SetManagedObject(&managed);
    DeleteObject(object); // the destructor releases the link
    EXPECT_EQ(g_Released, 2);
    EXPECT_EQ(g_Cleared, 2);
    SetManagedObjectLinkHooks(nullptr);
}
