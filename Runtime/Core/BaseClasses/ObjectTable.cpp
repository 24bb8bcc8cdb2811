// The object table: instance id -> object, one recursive lock, the runtime
// id counter, creation by class id and destruction.

#include <algorithm>
#include <atomic>
#include <limits>
#include <linux/membarrier.h>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRecordCreation.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/ObjectArena.h"
#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

namespace
{
const size_t kObjectTableExpectedSize = 0x20000;
const int32_t kEmptyInstanceID = -1;
const int32_t kDeletedInstanceID = -2;

InstanceIDMap* g_IDToObject = nullptr;
int32_t g_LowestInstanceID = -10;
bool g_ImmediateDestroyForbidden = false;
PersistentManagerServices* g_PersistentManager = nullptr;

Mutex& ObjectTableMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

// How deep the calling thread holds the table lock.
thread_local int t_TableLockDepth = 0;

void LockTable()
{
    ObjectTableMutex().Lock();
    ++t_TableLockDepth;
}

void UnlockTable()
{
    --t_TableLockDepth;
    ObjectTableMutex().Unlock();
}

class TableLock
{
public:
    TableLock() { LockTable(); }
    ~TableLock() { UnlockTable(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

// The main thread reads the table without the lock, while a loading thread
// may insert (and grow the table) under it. The two sides meet on two
// words: the main thread marks each unlocked read in g_MainThreadReading;
// a change off the main thread first raises g_TableGuard and waits until no
// unlocked read is in flight, and a read that sees the guard raised takes
// the lock instead.
//
// Bit 0 of the guard is raised by an off-main thread holding the lock,
// before its first change since the main thread last held the lock, and
// stays up until the main thread next takes the lock: a loading thread that
// holds the lock over many inserts raises it once. The higher bits count
// changes made off the main thread without the lock.
//
// The two sides need store-load ordering against each other. Where the
// kernel offers a process-wide barrier, the writer, which raises the guard
// rarely, pays for it and the main thread's reads carry no fence;
// otherwise both sides use sequentially consistent atomics.
const unsigned kLockedWriterBit = 1;
const unsigned kUnlockedWriter = 2;
// Each word on a cache line of its own: the main thread writes one on every
// lookup, loading threads the other.
alignas(64) std::atomic<unsigned> g_TableGuard{0};
alignas(64) std::atomic<int> g_MainThreadReading{0};
alignas(64) std::atomic<bool> g_ProcessBarrier{false};

void SetUpProcessBarrier()
{
    static const bool available = syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    g_ProcessBarrier.store(available, std::memory_order_relaxed);
}

// After the guard is raised: the main thread's unlocked read in flight (if
// any) is visible in g_MainThreadReading, and every later read sees the
// guard.
void PublishGuard()
{
    if (g_ProcessBarrier.load(std::memory_order_relaxed))
        syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

void WaitForMainThreadReads()
{
    while (g_MainThreadReading.load(std::memory_order_acquire) != 0)
        sched_yield();
}

class TableWriteScope
{
public:
    // The main thread's changes need nothing here: the check stays in the
    // caller and the rest, off the main thread, out of line.
    inline __attribute__((always_inline)) TableWriteScope() : m_Unlocked(false)
    {
        if (!CurrentThreadIsMainThread())
            EnterOffMainThread();
    }
    inline __attribute__((always_inline)) ~TableWriteScope()
    {
        if (m_Unlocked)
            g_TableGuard.fetch_sub(kUnlockedWriter, std::memory_order_release);
    }
    TableWriteScope(const TableWriteScope&) = delete;
    TableWriteScope& operator=(const TableWriteScope&) = delete;

private:
    __attribute__((noinline)) void EnterOffMainThread()
    {
        if (t_TableLockDepth > 0)
        {
            if (!(g_TableGuard.load(std::memory_order_relaxed) & kLockedWriterBit))
            {
                g_TableGuard.fetch_or(kLockedWriterBit);
                PublishGuard();
            }
        }
        else
        {
            m_Unlocked = true;
            g_TableGuard.fetch_add(kUnlockedWriter);
            PublishGuard();
        }
        WaitForMainThreadReads();
    }

    bool m_Unlocked;
};

// Starts an unlocked read of the main thread; false when a change off the
// main thread may be under way (the caller then reads under the lock).
inline bool BeginMainThreadRead()
{
    if (g_ProcessBarrier.load(std::memory_order_relaxed))
    {
        g_MainThreadReading.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (g_TableGuard.load(std::memory_order_acquire) == 0)
            return true;
    }
    else
    {
        g_MainThreadReading.store(1, std::memory_order_seq_cst);
        if (g_TableGuard.load(std::memory_order_seq_cst) == 0)
            return true;
    }
    g_MainThreadReading.store(0, std::memory_order_release);
    return false;
}

inline void EndMainThreadRead()
{
    g_MainThreadReading.store(0, std::memory_order_release);
}

// The main thread holding the lock: no locked change off the main thread
// is under way any more, so its unlocked reads may resume.
void MainThreadHoldsTheLock()
{
    if (g_TableGuard.load(std::memory_order_relaxed) & kLockedWriterBit)
        g_TableGuard.fetch_and(~kLockedWriterBit);
}

// Beside the map, a direct index from even ids to objects, for lookups:
// runtime ids count down from -12 and the persistent manager hands out
// ascending ids, both in steps of two, so the ids in use fill a dense range
// on each side of 0. An entry is 8 bytes where the map's bucket is 16 and
// spread over the whole table by the hash, so a lookup reads far less
// memory. The map stays what the table is (its insert, erase and walk
// order); the index holds exactly the table's entries with even ids, kept
// in step under the same rules (the map makes their latest changes a few
// changes later: QueuedMapChanges), and odd ids are looked up in the map.
//
// An id's slot is its bits as unsigned, halved: the negative ids fill the
// top half. Pages are only ever added while the table lives (and freed
// with it), and entries and directory entries are single atomic words, so
// a lookup of the index is safe on any thread while another changes it:
// it needs neither the lock nor the main thread's guard, which protect the
// map's buckets from a growth freeing them under a read.
class EvenIDIndex
{
public:
    static constexpr int kPageBits = 12;
    static constexpr size_t kPageEntries = size_t(1) << kPageBits;
    // Half of the 2^32 ids are even: 2^31 slots, in pages of 4,096.
    static constexpr size_t kDirectoryEntries = (size_t(1) << 31) >> kPageBits;

    // The words are read and written only through the compiler's atomic
    // builtins, which are always inlined: std::atomic's members are calls
    // the compiler may leave out of line in a large translation unit.
    struct Page
    {
        Object* entries[kPageEntries];
    };

    // The object of an id (null when absent); false when the index cannot
    // answer (an odd id, or the index gave up) and the map must.
    inline __attribute__((always_inline)) bool Find(int32_t id, Object** object) const
    {
        if ((id & 1) || __atomic_load_n(&m_GaveUp, __ATOMIC_RELAXED))
            return false;
        const size_t slot = size_t(uint32_t(id) >> 1);
        const Page* page = __atomic_load_n(&m_Directory[slot >> kPageBits], __ATOMIC_ACQUIRE);
        *object = page ? __atomic_load_n(&page->entries[slot & (kPageEntries - 1)], __ATOMIC_ACQUIRE) : nullptr;
        return true;
    }

    // False when the index does not hold the id's entry: an odd id, or an
    // index that has given up (now or before).
    inline __attribute__((always_inline)) bool Set(int32_t id, Object* object)
    {
        if ((id & 1) || __atomic_load_n(&m_GaveUp, __ATOMIC_RELAXED))
            return false;
        const size_t slot = size_t(uint32_t(id) >> 1);
        Page* page = __atomic_load_n(&m_Directory[slot >> kPageBits], __ATOMIC_RELAXED);
        if (__builtin_expect(!page, 0))
        {
            if (!object)
                return true;
            page = AddPage(slot);
            if (!page)
                return false;
        }
        // Released: a lookup on another thread that finds the object sees
        // it as its creator left it.
        __atomic_store_n(&page->entries[slot & (kPageEntries - 1)], object, __ATOMIC_RELEASE);
        return true;
    }

    void Clear()
    {
        for (Page*& entry : m_Directory)
            if (Page* page = __atomic_load_n(&entry, __ATOMIC_RELAXED))
            {
                __atomic_store_n(&entry, nullptr, __ATOMIC_RELAXED);
                FreeMemory(page, kMemBaseObject);
            }
        __atomic_store_n(&m_GaveUp, false, __ATOMIC_RELAXED);
    }

private:
    // A zeroed page for the slot's range, published in the directory; null
    // when out of memory, and from then on the map answers alone.
    __attribute__((noinline)) Page* AddPage(size_t slot)
    {
        void* memory = AllocateMemory(sizeof(Page), 16, kMemBaseObject, kAllocateOptionMayFail, "", __LINE__);
        if (!memory)
        {
            __atomic_store_n(&m_GaveUp, true, __ATOMIC_RELAXED);
            return nullptr;
        }
        Page* page = new (memory) Page();
        __atomic_store_n(&m_Directory[slot >> kPageBits], page, __ATOMIC_RELEASE);
        return page;
    }

    Page* m_Directory[kDirectoryEntries];
    // False in zero-initialised storage, so the index is whole from the
    // start whatever the order of static initialisation.
    bool m_GaveUp;
};

// Zero-initialised static storage; only the directory entries in use are
// ever touched.
EvenIDIndex g_EvenIDs;

// Beside the map, the registered objects listed by the class id they were
// registered with, so a search for the objects of a class reads the lists
// of the classes derived from it instead of walking the whole table. Each
// object keeps its place in its list (Object::GetClassListSlot). An erase
// empties the object's place without touching another object; a list is
// closed up when an insert finds half of it empty, so the places a run of
// erases leaves cost one pass over the list, not a move for each erase.
// The lists change with the map, under the same rules (the lock, and the
// main thread's guard). Objects whose class id is outside the registry's
// range are in no list, as no search by class ever found them.
class ClassLists
{
public:
    struct List
    {
        std::vector<Object*, ObjectTableAllocator<Object*>> places;
        size_t live = 0;
    };

    inline __attribute__((always_inline)) void Add(Object* object)
    {
        const int classID = object->GetCachedClassID();
        if (classID >= kClassIDCount)
            return;
        List& list = m_Lists[classID];
        if (__builtin_expect(list.places.size() >= 2 * list.live + 16, 0))
            CloseUp(list);
        object->SetClassListSlot(uint32_t(list.places.size()));
        list.places.push_back(object);
        ++list.live;
    }

    inline __attribute__((always_inline)) void Remove(Object* object)
    {
        const int classID = object->GetCachedClassID();
        if (classID >= kClassIDCount)
            return;
        List& list = m_Lists[classID];
        const size_t slot = object->GetClassListSlot();
        if (__builtin_expect(slot >= list.places.size() || list.places[slot] != object, 0))
            return RemoveFromElsewhere(list, object);
        EmptyPlace(list, slot);
    }

    const List& Of(int classID) const { return m_Lists[classID]; }

    void Clear()
    {
        for (List& list : m_Lists)
        {
            decltype(list.places)().swap(list.places);
            list.live = 0;
        }
    }

private:
    static inline __attribute__((always_inline)) void EmptyPlace(List& list, size_t slot)
    {
        list.places[slot] = nullptr;
        --list.live;
        // A list never ends in an empty place, so only removing its last
        // object leaves empty places to drop at its end.
        if (slot + 1 == list.places.size())
            DropEmptyEnd(list);
    }

    // The object is not at its recorded place (an object registered under
    // a second id keeps the later place): found by a search.
    static __attribute__((noinline)) void RemoveFromElsewhere(List& list, Object* object)
    {
        const size_t slot = size_t(std::find(list.places.begin(), list.places.end(), object) - list.places.begin());
        if (slot != list.places.size())
            EmptyPlace(list, slot);
    }

    static __attribute__((noinline)) void DropEmptyEnd(List& list)
    {
        while (!list.places.empty() && !list.places.back())
            list.places.pop_back();
    }

    static __attribute__((noinline)) void CloseUp(List& list)
    {
        size_t kept = 0;
        for (Object* object : list.places)
            if (object)
            {
                object->SetClassListSlot(uint32_t(kept));
                list.places[kept++] = object;
            }
        list.places.resize(kept);
    }

    List m_Lists[kClassIDCount];
};

ClassLists g_ClassLists;

// An erased entry leaves a deleted bucket that the map counts as taken
// until it next rehashes. The table's map never shrinks (min load factor 0),
// and such a map answers a rehash that only had to drop deleted buckets by
// doubling its buckets all the same, so screens whose objects are made and
// deleted under ever new runtime ids would double the table again and
// again. After an insert that grew the map, the table takes the map back
// to the bucket count it had when the live entries fill at most four fifths
// of that count's enlarge threshold (half its buckets): the growth was the
// deleted buckets' alone. A fuller map keeps its growth, or it would rehash
// again after a few inserts.
__attribute__((noinline, cold)) void AfterGrowth(size_t bucketsBefore)
{
    const size_t threshold = size_t(float(bucketsBefore) * g_IDToObject->max_load_factor());
    if (g_IDToObject->size() * 5 > threshold * 4)
        return;
    // The map's smallest bucket count for a quarter of `bucketsBefore`
    // entries at its load factor of one half is `bucketsBefore` itself.
    InstanceIDMap fresh(bucketsBefore / 4);
    fresh.set_empty_key(kEmptyInstanceID);
    fresh.set_deleted_key(kDeletedInstanceID);
    fresh.min_load_factor(0.0f);
    for (InstanceIDMap::const_iterator it = g_IDToObject->begin(); it != g_IDToObject->end(); ++it)
        fresh.insert(*it);
    g_IDToObject->swap(fresh);
}

// Starts fetching the bucket where the map's probe for `id` begins, at the
// top of an insert or erase: a queued change (QueuedMapChanges) finds it at
// hand when the map makes the change, and one made at once overlaps the
// miss with the checks and the index's read. The bucket array is the map's
// own: it ends at the map's end position.
inline __attribute__((always_inline)) void PrefetchBucket(int32_t id)
{
    const size_t buckets = g_IDToObject->bucket_count();
    const InstanceIDMap::value_type* table = g_IDToObject->end().pos - buckets;
    __builtin_prefetch(&table[InstanceIDHashFunctor()(id) & (buckets - 1)], 1);
}

// An insert into the map alone, and the take-back of a growth it made;
// false when the id was present (the map keeps the object it holds).
inline __attribute__((always_inline)) bool InsertIntoMapAlone(int32_t id, Object* object)
{
    const size_t buckets = g_IDToObject->bucket_count();
    const bool inserted = g_IDToObject->insert(std::make_pair(id, object)).second;
    if (__builtin_expect(g_IDToObject->bucket_count() != buckets, 0))
        AfterGrowth(buckets);
    return inserted;
}

// An insert into the map: the lists by class and the index follow it.
void InsertIntoMap(int32_t id, Object* object)
{
    if (InsertIntoMapAlone(id, object))
    {
        g_EvenIDs.Set(id, object);
        g_ClassLists.Add(object);
    }
}

// The map's latest inserts and erases of ids the index of even ids holds,
// made in the map a few changes later. The map's bucket is 16 bytes of an
// array the hash spreads every id over; an insert or erase probes it at
// once, and its probe's branches wait on the bucket's cache miss, so one
// change after another each waits for its own miss. A change of an id the
// index holds is done in the index and the lists by class at once (they
// answer every lookup of such an id and every search by class) and queued
// with its bucket fetched; the map makes it when the queue is full, its
// bucket at hand by then.
//
// The map makes every change in the order the table was asked for them:
// a change of any other id (odd, or with the index given up) and anything
// that reads the map's buckets of even ids or its growth first makes the
// queued ones. The map's entries of queued ids are read by nothing else
// (lookups of even ids read the index alone), so what the table answers is
// what it answered with no queue; an erased object's pointer waits in its
// bucket until its erase is made, never read. The queue changes with the
// map, under the same rules (the lock, and the main thread's guard).
class QueuedMapChanges
{
public:
    static constexpr unsigned kDepth = 16;

    // Queues the insert of `object` under `id` (an erase when null), whose
    // bucket is being fetched; makes the oldest change when the queue is full.
    inline __attribute__((always_inline)) void Queue(int32_t id, Object* object)
    {
        if (__builtin_expect(m_Count == kDepth, 1))
        {
            Make(m_Changes[m_Head]);
            m_Changes[m_Head] = Change{id, object};
            m_Head = (m_Head + 1) & (kDepth - 1);
        }
        else
            m_Changes[(m_Head + m_Count++) & (kDepth - 1)] = Change{id, object};
        m_SizeChange += object ? 1 : -1;
    }

    // Makes every queued change, oldest first.
    inline __attribute__((always_inline)) void MakeAll()
    {
        if (m_Count)
            MakeAllQueued();
    }

    bool Any() const { return m_Count != 0; }

    // The change the queued changes make to the map's size.
    ptrdiff_t SizeChange() const { return m_SizeChange; }

    // Forgets the queue, with the map it was for.
    void Drop()
    {
        m_Count = 0;
        m_Head = 0;
        m_SizeChange = 0;
    }

private:
    struct Change
    {
        int32_t id;
        Object* object;
    };

    inline __attribute__((always_inline)) void Make(const Change& change)
    {
        if (change.object)
        {
            --m_SizeChange;
            InsertIntoMapAlone(change.id, change.object);
        }
        else
        {
            ++m_SizeChange;
            InstanceIDMap::iterator it = g_IDToObject->find(change.id);
            if (it != g_IDToObject->end())
                g_IDToObject->erase(it);
        }
    }

    __attribute__((noinline)) void MakeAllQueued()
    {
        for (; m_Count; --m_Count, m_Head = (m_Head + 1) & (kDepth - 1))
            Make(m_Changes[m_Head]);
        m_Head = 0;
    }

    Change m_Changes[kDepth];
    unsigned m_Head = 0;
    unsigned m_Count = 0;
    ptrdiff_t m_SizeChange = 0;
};

QueuedMapChanges g_QueuedChanges;

__attribute__((noinline, cold)) void ReportNoTable()
{
    ErrorString("The object table does not exist: the object is not registered");
}

__attribute__((noinline, cold)) void ReportReservedID(int32_t id)
{
    ErrorString("Instance id " + std::to_string(id) + " is reserved and cannot be registered");
}

void InsertIntoTable(Object* object)
{
    if (__builtin_expect(!g_IDToObject, 0))
        return ReportNoTable();
    const int32_t id = object->GetInstanceID();
    PrefetchBucket(id);
    // The table's two reserved keys (and 0, "no object") cannot name an
    // object; inserting a reserved key would corrupt the table. The three
    // are -2, -1 and 0: one unsigned comparison.
    static_assert(kDeletedInstanceID == -2 && kEmptyInstanceID == -1, "the reserved ids are -2 and -1");
    if (__builtin_expect(uint32_t(id) + 2u <= 2u, 0))
        return ReportReservedID(id);
    Object* indexed;
    if (__builtin_expect(g_EvenIDs.Find(id, &indexed), 1))
    {
        // An id the index holds is in the map: the insert would keep the
        // object already stored and change nothing.
        if (indexed)
            return;
        TableWriteScope scope;
        if (__builtin_expect(g_EvenIDs.Set(id, object), 1))
        {
            g_ClassLists.Add(object);
            g_QueuedChanges.Queue(id, object);
            return;
        }
        // The index gave up just now: the map answers alone from here on.
        g_QueuedChanges.MakeAll();
        return InsertIntoMap(id, object);
    }
    TableWriteScope scope;
    g_QueuedChanges.MakeAll();
    InsertIntoMap(id, object);
}

void EraseFromTable(int32_t instanceID)
{
    if (!g_IDToObject)
        return;
    PrefetchBucket(instanceID);
    // For an even id the index names the object the map holds (or tells
    // that it holds none).
    Object* indexed;
    if (__builtin_expect(g_EvenIDs.Find(instanceID, &indexed), 1))
    {
        if (!indexed)
            return;
        TableWriteScope scope;
        g_ClassLists.Remove(indexed);
        g_EvenIDs.Set(instanceID, nullptr);
        g_QueuedChanges.Queue(instanceID, nullptr);
        return;
    }
    TableWriteScope scope;
    g_QueuedChanges.MakeAll();
    InstanceIDMap::iterator it = g_IDToObject->find(instanceID);
    if (it == g_IDToObject->end())
        return;
    g_ClassLists.Remove(it->second);
    g_IDToObject->erase(it);
}

inline __attribute__((always_inline)) Object* FindInTable(int32_t instanceID)
{
    if (!g_IDToObject || instanceID == kEmptyInstanceID || instanceID == kDeletedInstanceID)
        return nullptr;
    Object* indexed;
    if (g_EvenIDs.Find(instanceID, &indexed))
        return indexed;
    InstanceIDMap::const_iterator it = g_IDToObject->find(instanceID);
    return it == g_IDToObject->end() ? nullptr : it->second;
}

int32_t NextRuntimeInstanceID()
{
    g_LowestInstanceID -= 2;
    return g_LowestInstanceID;
}
} // namespace

PersistentManagerServices* GetPersistentManager()
{
    return g_PersistentManager;
}
void SetPersistentManager(PersistentManagerServices* manager)
{
    g_PersistentManager = manager;
}

void InitializeBaseObjectRegistry()
{
    CreateClassRegistryContainers();
    if (!g_IDToObject)
    {
        // A new table starts a new run of runtime ids.
        g_LowestInstanceID = -10;
        void* memory = AllocateMemory(sizeof(InstanceIDMap), 16, kMemBaseObject, 0, "", __LINE__);
        g_IDToObject = new (memory) InstanceIDMap(kObjectTableExpectedSize);
        g_IDToObject->set_empty_key(kEmptyInstanceID);
        g_IDToObject->set_deleted_key(kDeletedInstanceID);
        // Made large, the table stays at least as large: a screen change
        // deletes a screen's objects and loads the next one's, and a table
        // that shrank after the deletes would be grown again bucket array
        // by bucket array (each one rehashed and faulted in anew).
        g_IDToObject->min_load_factor(0.0f);
    }
    SetUpProcessBarrier();
}

void CleanupBaseObjectRegistry()
{
    if (g_IDToObject)
    {
        g_QueuedChanges.Drop();
        g_IDToObject->~InstanceIDMap();
        FreeMemory(g_IDToObject, kMemBaseObject);
        g_EvenIDs.Clear();
        g_ClassLists.Clear();
        g_IDToObject = nullptr;
    }
    DestroyClassRegistryContainers();
}

void LockObjectTable()
{
    LockTable();
}
void UnlockObjectTable()
{
    UnlockTable();
}

void LowerRuntimeInstanceIDCounter()
{
    if (g_LowestInstanceID > -10000)
        g_LowestInstanceID = -10000;
}

void Object::AssignNewInstanceID(Object* object)
{
    TableLock lock;
    AssignNewInstanceIDUnlocked(object);
}

void Object::AssignNewInstanceIDUnlocked(Object* object)
{
    object->SetInstanceID(NextRuntimeInstanceID());
    object->SetCachedClassID(object->GetClassID());
    InsertIntoTable(object);
}

void Object::RegisterInstanceIDUnlocked(Object* object)
{
    InsertIntoTable(object);
}

void UnregisterInstanceIDUnlocked(int32_t instanceID)
{
    EraseFromTable(instanceID);
}

void Object::RegisterInstanceID(Object* object)
{
    TableLock lock;
    InsertIntoTable(object);
}

void Object::RegisterLoadedObject(Object* object)
{
    object->SetCachedClassID(object->GetClassID());
    InsertIntoTable(object);
}

void Object::DestroyAndFree(Object* object)
{
    if (!object)
        return;
    MemLabel label = object->GetMemoryLabel();
    const bool placed = object->IsPlacedInArena();
    object->~Object();
    if (placed)
        ObjectArena::Free(object);
    else
        FreeMemory(object, label);
}

// Enters a new object of `classID` (its record's, which its class's own
// id query answers as well) in the table as its creation mode asks.
static inline Object* RegisterCreatedObject(Object* object, int classID, int32_t instanceID, ObjectCreationMode mode)
{
    if (instanceID != 0)
    {
        object->SetInstanceID(instanceID);
        object->SetCachedClassID(classID);
        if (mode == kCreateObjectLockHeld)
            Object::RegisterInstanceIDUnlocked(object);
        else if (mode == kCreateObjectDefault)
            Object::RegisterInstanceID(object);
    }
    else if (mode == kCreateObjectLockHeld)
        Object::AssignNewInstanceIDUnlocked(object);
    else
        Object::AssignNewInstanceID(object);
    return object;
}

Object* CreateObjectFromClassID(int classID, int32_t instanceID, MemLabel label, ObjectCreationMode mode)
{
    return CreateObjectFromClassID(classID, instanceID, label, mode, nullptr);
}

Object* CreateObjectFromClassRecord(const ClassRecord* record, int32_t instanceID, MemLabel label,
                                    ObjectCreationMode mode, ObjectArena* arena)
{
    if (!record || !record->factory)
        return nullptr;
    Object* object = nullptr;
    if (arena && record->construct)
        if (void* slot = arena->Place(size_t(record->size), label))
            object = ConstructInArenaSlot(slot, [&](void* at) { return record->construct(at, label, mode); });
    if (!object)
        object = record->factory(label, mode);
    if (!object)
        return nullptr;
    return RegisterCreatedObject(object, record->classID, instanceID, mode);
}

Object* CreateObjectFromClassID(int classID, int32_t instanceID, MemLabel label, ObjectCreationMode mode,
                                ObjectArena* arena)
{
    return CreateObjectFromClassRecord(FindClassRecord(classID), instanceID, label, mode, arena);
}

static void Unregister(Object* object)
{
    EventListNode*& head = object->GetEventListHead();
    if (head)
    {
        InvokeObjectEventCallbacks(object, kDidDeleteMainObject);
        FreeObjectEventList(head);
        head = nullptr;
    }
    EraseFromTable(object->GetInstanceID());
    object->SetInstanceID(0);
}

void DeleteObjectUnlocked(Object* object)
{
    if (!object)
        return;
    Unregister(object);
    Object::DestroyAndFree(object);
}

void DeleteObjectLocked(Object* object)
{
    if (!object)
        return;
    TableLock lock;
    DeleteObjectUnlocked(object);
}

void DeleteObject(Object* object)
{
    if (!object)
        return;
    if (object->IsPersistent() && g_PersistentManager)
        g_PersistentManager->ForgetObject(object->GetInstanceID(), 1);
    DeleteObjectLocked(object);
}

void DeleteObjectByInstanceID(int32_t instanceID)
{
    if (g_PersistentManager)
        g_PersistentManager->ForgetObject(instanceID, 0);
    Object* object = FindObjectLocked(instanceID);
    if (object)
        DeleteObjectLocked(object);
}

void SetImmediateDestroyForbidden(bool forbidden)
{
    g_ImmediateDestroyForbidden = forbidden;
}
bool IsImmediateDestroyForbidden()
{
    return g_ImmediateDestroyForbidden;
}

// The main thread's lookup while a change off the main thread may be under
// way: under the lock. Out of line, so the common path needs no frame.
static __attribute__((noinline, cold)) Object* FindOnMainThreadLocked(int32_t instanceID)
{
    TableLock lock;
    MainThreadHoldsTheLock();
    return FindInTable(instanceID);
}

// Even ids (every runtime id and every id the persistent manager hands
// out) are answered by the index alone, on any thread; only odd ids read
// the map, which on the main thread needs the guard.
Object* FindObjectUnlocked(int32_t instanceID)
{
    Object* indexed;
    if (g_EvenIDs.Find(instanceID, &indexed))
        return indexed;
    if (!CurrentThreadIsMainThread())
        return FindInTable(instanceID);
    if (__builtin_expect(BeginMainThreadRead(), 1))
    {
        Object* found = FindInTable(instanceID);
        EndMainThreadRead();
        return found;
    }
    return FindOnMainThreadLocked(instanceID);
}

Object* FindObjectLocked(int32_t instanceID)
{
    TableLock lock;
    return FindInTable(instanceID);
}

Object* LoadPersistentObject(int32_t instanceID)
{
    if (instanceID <= 0 || !g_PersistentManager)
        return nullptr;
    return g_PersistentManager->LoadObject(instanceID);
}

Object* ObjectFromInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = FindObjectUnlocked(instanceID);
    if (!object && instanceID > 0)
        object = LoadPersistentObject(instanceID);
    return object;
}

Object* ObjectFromInstanceIDAnyThread(int32_t instanceID)
{
    if (CurrentThreadIsMainThread())
        return ObjectFromInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = FindObjectLocked(instanceID);
    if (!object && instanceID > 0 && g_PersistentManager)
        object = g_PersistentManager->ReadObjectOnLoadingThread(instanceID);
    return object;
}

bool IsInstanceIDResolvable(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    if (FindObjectUnlocked(instanceID))
        return true;
    return g_PersistentManager && g_PersistentManager->IsInstanceIDResolvable(instanceID);
}

LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int32_t instanceID)
{
    if (instanceID == 0 || !g_PersistentManager)
        return LocalSerializedObjectIdentifier();
    return g_PersistentManager->InstanceIDToFileAndPathID(instanceID);
}

int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
{
    if (!g_PersistentManager)
        return 0;
    return g_PersistentManager->FileAndPathIDToInstanceID(fileID, pathID);
}

void ClearKnownInstanceIDs(int32_t* ids, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (FindInTable(ids[i]))
            ids[i] = 0;
}

// The objects of a class are its own and its derived classes' lists, in
// class-id order (every object, for class 0): the lists hold the objects
// densely, where a walk of the map reads every bucket of a table sized for
// far more objects than a level holds.
template <class Out> static size_t WalkObjectsOfClass(int classID, Out* out)
{
    size_t count = 0;
    for (int listed = 0; listed < kClassIDCount; ++listed)
    {
        const ClassLists::List& list = g_ClassLists.Of(listed);
        if (list.live == 0 || !IsDerivedFrom(listed, classID))
            continue;
        count += list.live;
        if (out)
            for (Object* object : list.places)
                if (object)
                    out->push_back(object->GetInstanceID(), object);
    }
    return count;
}

// The walk reads the table like a lookup does: unlocked on the main thread
// unless a change off the main thread may be under way, else under the
// lock, for the whole walk.
template <class Out> static size_t CollectObjectsOfClass(int classID, Out* out, bool sort)
{
    if (!g_IDToObject)
        return 0;
    size_t count;
    if (CurrentThreadIsMainThread() && BeginMainThreadRead())
    {
        count = WalkObjectsOfClass(classID, out);
        EndMainThreadRead();
    }
    else
    {
        TableLock lock;
        if (CurrentThreadIsMainThread())
            MainThreadHoldsTheLock();
        count = WalkObjectsOfClass(classID, out);
    }
    if (out && sort)
        out->Sort();
    return count;
}

namespace
{
struct IDCollector
{
    dynamic_array<int32_t>* list;
    void push_back(int32_t id, Object*) { list->push_back(id); }
    void Sort() { std::sort(list->begin(), list->end()); }
};
struct ObjectCollector
{
    dynamic_array<Object*>* list;
    void push_back(int32_t, Object* object) { list->push_back(object); }
    void Sort()
    {
        std::sort(list->begin(), list->end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
};
} // namespace

size_t FindObjectIDsOfClass(int classID, dynamic_array<int32_t>* out, bool sort)
{
    IDCollector collector{out};
    return CollectObjectsOfClass(classID, out ? &collector : nullptr, sort);
}

size_t FindObjectsOfClass(int classID, dynamic_array<Object*>* out, bool sort)
{
    ObjectCollector collector{out};
    return CollectObjectsOfClass(classID, out ? &collector : nullptr, sort);
}

size_t GetObjectTableSize()
{
    return g_IDToObject ? size_t(ptrdiff_t(g_IDToObject->size()) + g_QueuedChanges.SizeChange()) : 0;
}

size_t GetObjectTableBucketCount()
{
    if (!g_IDToObject)
        return 0;
    // The map's growth is made with its changes: the queued ones first.
    TableLock lock;
    if (g_QueuedChanges.Any())
    {
        TableWriteScope scope;
        g_QueuedChanges.MakeAll();
    }
    return g_IDToObject->bucket_count();
}
