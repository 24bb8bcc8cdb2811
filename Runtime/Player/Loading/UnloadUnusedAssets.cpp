/*
 * Collects unused objects by mark and sweep, in four steps that must run in the order
 * UnloadUnusedAssets calls them. FindLiveObjects fills one entry array and marks the roots in it,
 * CreateObjectMapping lets the remaining entries be found by instance id, MarkObjects follows
 * references until its stack is empty, and DeleteObjects destroys what is still unmarked. The
 * steps refer to entries by their position in that array, so its order is fixed once the first
 * step ends. The scripting bridge takes part through two optional function pointers held at file
 * scope.
 */
#include "Runtime/Player/Loading/UnloadUnusedAssets.h"

#include <chrono>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Serialize/PersistentManager.h"

namespace
{
UnloadManagedReferenceWalker s_ManagedWalker = nullptr;
UnloadManagedReferencePreparer s_ManagedPreparer = nullptr;

// An entry's flags hold the class id in the low 29 bits and the state bits above it, so class and
// mark can be tested without reading the object.
const uint32_t kClassIDMask = 0x1FFFFFFF;
const uint32_t kMarkedBit = 0x20000000;
const uint32_t kPersistentBit = 0x40000000;
const int kHideFlagDontSaveValue = 4;
const int32_t kFlatArrayLimit = 64000;
// The objects lie far apart in memory and each is read once a pass: each
// one is asked for this many objects ahead.
const size_t kAhead = 8;

enum
{
    kGameObjectClassID = 1,
    kScriptBehaviourClassID = 114,
    kAssetBundleClassID = 142
};

// Classes whose references are not followed: marking them is enough.
bool IsLeafClass(int classID)
{
    // Class 142 is the asset bundle. FindLiveObjects makes it a root, yet listed here its own
    // references are not followed, so a loaded bundle stays without keeping alive the assets it
    // refers to. List a class here only if nothing depends on it alone to stay loaded.
    switch (classID)
    {
    case 27:
    case 28:
    case 43:
    case 78:
    case 84:
    case 89:
    case 94:
    case 115:
    case 117:
    case 142:
    case 147:
    case 149:
    case 150:
    case 158:
        return true;
    default:
        return false;
    }
}

// Instance id to entry index: open addressing over a power-of-two table at
// most half full, sized once for the unmarked entries, so building it makes
// no allocation per entry and a look-up reads one or two adjacent slots.
class EntryIndex
{
public:
    void Reserve(size_t count)
    {
        // Doubles until there are at least two slots per entry: 20 entries go 16, 32, 64. A power
        // of two lets the hash be masked, and the slots left free are what ends a probe for an
        // absent id.
        size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        m_Slots.assign(capacity, Slot());
    }

    // The table does not grow, so Reserve must first be given at least the number of ids to come.
    // An id inserted twice keeps the later index.
    void Insert(int32_t id, int32_t index)
    {
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(id) & mask;; i = (i + 1) & mask)
            if (m_Slots[i].index < 0 || m_Slots[i].id == id)
            {
                m_Slots[i] = {id, index};
                return;
            }
    }

    // -1 when the id has no entry.
    int32_t Find(int32_t id) const
    {
        if (m_Slots.empty())
            return -1;
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(id) & mask;; i = (i + 1) & mask)
        {
            if (m_Slots[i].index < 0)
                return -1;
            if (m_Slots[i].id == id)
                return m_Slots[i].index;
        }
    }

private:
    struct Slot
    {
        int32_t id = 0;
        int32_t index = -1;
    };

    static size_t Hash(int32_t id)
    {
        uint32_t key = uint32_t(id);
        key ^= key >> 16;
        key *= 0x7feb352dU;
        key ^= key >> 15;
        return size_t(key);
    }

    std::vector<Slot> m_Slots;
};

// Whether a script component is a root of the managed walk: one on a game
// object, or one that is never saved.
bool IsManagedWalkRoot(Object* script)
{
    // Asked when the script list is built and again when MarkObjects picks a remapper. The two
    // answers must agree, or a script the bridge was not given would have its fields left out.
    return static_cast<Korva::Component*>(script)->GetGameObjectPtr() != nullptr ||
           (script->GetHideFlags() & kHideFlagDontSaveValue) != 0;
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Serves one collection. It is itself the functor both remappers call, so a remap pass over an
// object becomes a series of GenerateInstanceID calls, each marking one referenced id.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(int options)
        : m_Options(options), m_Remapper(0x2002000, false),
          m_WalkedRemapper(0x2002000 | kTransferScriptFieldsWalked, false), m_Entries(kMemDynamicArray),
          m_Stack(kMemDynamicArray), m_Scripts(kMemDynamicArray)
    {
        m_Remapper.SetGenerateIDFunctor(this);
        m_WalkedRemapper.SetGenerateIDFunctor(this);
    }

    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        MarkInstanceID(instanceID);
        // Handing back the same id makes the remap pass a pure visit that leaves the object's
        // references as they were.
        return instanceID;
    }

    void FindLiveObjects()
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfClass(0, &all, false);
        m_Entries.reserve(all.size());
        // Enough for the whole mark phase, since the mark bit lets an entry be pushed at most
        // once.
        m_Stack.reserve(all.size());
        for (size_t i = 0; i < all.size(); ++i)
        {
            if (i + kAhead < all.size())
                __builtin_prefetch(all[i + kAhead]);
            Object* object = all[i];
            const int classID = object->GetClassID();
            m_Entries.push_back(
                {object, (uint32_t(classID) & kClassIDMask) | (object->IsPersistent() ? kPersistentBit : 0)});
            // The script components that root the scripting bridge's walk.
            if (IsDerivedFrom(classID, kScriptBehaviourClassID) && IsManagedWalkRoot(object))
                m_Scripts.push_back(object);
        }

        // No increment here, because removing an entry moves the last one into slot k, which must
        // then be examined itself. Only slot k and the end change, so the positions MarkEntry has
        // already pushed, all below k, stay valid.
        for (size_t k = 0; k < m_Entries.size();)
        {
            if (k + kAhead < m_Entries.size())
                __builtin_prefetch(m_Entries[k + kAhead].object);
            Object* object = m_Entries[k].object;
            const int classID = int(m_Entries[k].flags & kClassIDMask);
            const bool dontSave = (object->GetHideFlags() & kHideFlagDontSaveValue) != 0;
            bool root;
            if (!object->IsPersistent())
            {
                // Scene game objects and transforms leave the array altogether, so the sweep
                // cannot delete them and a reference to one finds no entry. Their components are
                // judged on their own below.
                if (classID == kGameObjectClassID || classID == kTransformClassID)
                {
                    m_Entries[k] = m_Entries[m_Entries.size() - 1];
                    m_Entries.pop_back();
                    continue;
                }
                if (IsDerivedFrom(classID, kScriptBehaviourClassID))
                    root = static_cast<Korva::Component*>(object)->GetGameObjectPtr() != nullptr || dontSave;
                else if (object->IsDerivedFrom(Korva::Component::GetClassIDStatic()))
                    root = true;
                else
                    root = classID == kAssetBundleClassID || dontSave;
            }
            else
                root = classID == kAssetBundleClassID || dontSave;
            if (root)
                MarkEntry(k);
            ++k;
        }
    }

    void CreateObjectMapping()
    {
        // Marked roots are left out of the mapping. Looking one up gives -1, which has the same
        // effect as finding it already marked, and their memory need not be read.
        int32_t largest = 0;
        size_t unmarked = 0;
        for (size_t k = 0; k < m_Entries.size(); ++k)
        {
            if (k + kAhead < m_Entries.size() && !(m_Entries[k + kAhead].flags & kMarkedBit))
                __builtin_prefetch(m_Entries[k + kAhead].object);
            if (m_Entries[k].flags & kMarkedBit)
                continue;
            ++unmarked;
            largest = std::max(largest, m_Entries[k].object->GetInstanceID());
        }
        // With ids 12, 40 and -6 the largest is 40, so the array gets 41 elements; 12 and 40 go
        // there and -6 goes to the hash index. A single id of 64000 or more leaves the array empty
        // and sends every id to the index.
        const bool flat = largest < kFlatArrayLimit;
        if (flat)
            m_Flat.assign(size_t(largest) + 1, -1);
        m_Index.Reserve(unmarked);
        for (size_t k = 0; k < m_Entries.size(); ++k)
        {
            if (m_Entries[k].flags & kMarkedBit)
                continue;
            int32_t id = m_Entries[k].object->GetInstanceID();
            if (id > 0 && flat)
                m_Flat[size_t(id)] = int32_t(k);
            else
                m_Index.Insert(id, int32_t(k));
        }
    }

    void MarkObjects()
    {
        for (int index = 0; index < kManagerCount; ++index)
            if (Object* manager = GetGameManagerOrNull(index))
                MarkInstanceID(manager->GetInstanceID());
        bool scriptsWalked = false;
        // The bridge marks onto the same stack and must finish before it is drained, because its
        // answer decides how the scripts are remapped below. With no walker, or a false answer,
        // scripts get the full remap pass.
        if ((m_Options & kUnloadFollowManagedReferences) && s_ManagedWalker)
            scriptsWalked = s_ManagedWalker(m_Scripts.data(), m_Scripts.size(), &MarkFromWalker, this);
        while (!m_Stack.empty())
        {
            int32_t k = m_Stack[m_Stack.size() - 1];
            m_Stack.pop_back();
            const Entry& entry = m_Entries[size_t(k)];
            // The game object and the transform, the most common of the
            // classes marked (an asset's hierarchy lists them all), by their
            // references directly: the ones their remap pass visits.
            const int classID = int(entry.flags & kClassIDMask);
            if (classID == kGameObjectClassID)
            {
                for (const Korva::GameObject::ComponentPair& pair :
                     static_cast<Korva::GameObject*>(entry.object)->GetComponentContainer())
                    MarkInstanceID(pair.component.GetInstanceID());
                continue;
            }
            if (classID == kTransformClassID)
            {
                const Transform* transform = static_cast<Transform*>(entry.object);
                // The links are followed both ways, to the children and to the father, so reaching
                // one transform of an asset's hierarchy keeps the whole of it.
                MarkInstanceID(transform->GetGameObjectInstanceID());
                for (const auto& child : transform->GetChildrenInternal())
                    MarkInstanceID(child.GetInstanceID());
                MarkInstanceID(transform->GetFatherInstanceID());
                continue;
            }
            // A script whose managed instance the walk followed has its
            // fields' references marked already: only its header is remapped.
            const bool walked = scriptsWalked && IsDerivedFrom(classID, kScriptBehaviourClassID) &&
                                IsManagedWalkRoot(entry.object);
            entry.object->RemapReferences(walked ? m_WalkedRemapper : m_Remapper);
        }
    }

    void DeleteObjects()
    {
        // Ids are gathered before anything is destroyed, so no entry's pointer is read once
        // deletion has begun.
        dynamic_array<int32_t> doomed(kMemDynamicArray);
        for (const Entry& entry : m_Entries)
            if (!(entry.flags & kMarkedBit))
                doomed.push_back(entry.object->GetInstanceID());
        DestroyObjectsByInstanceID(doomed.data(), doomed.size());
    }

private:
    struct Entry
    {
        Object* object;
        uint32_t flags;
    };

    static void MarkFromWalker(int32_t instanceID, void* self)
    {
        static_cast<GenericSlowGarbageCollector*>(self)->MarkInstanceID(instanceID);
    }

    void MarkEntry(size_t k)
    {
        Entry& entry = m_Entries[k];
        // This also ends the walk on cycles: two objects that refer to each other are each pushed
        // once.
        if (entry.flags & kMarkedBit)
            return;
        entry.flags |= kMarkedBit;
        if (!IsLeafClass(int(entry.flags & kClassIDMask)))
            m_Stack.push_back(int32_t(k));
    }

    void MarkInstanceID(int32_t id)
    {
        if (id == 0)
            return;
        int32_t k = -1;
        // An empty array means the hash index holds every mapped id. An id found in neither
        // belongs to a root marked earlier, a scene game object or transform, or an object that is
        // not loaded, and is ignored: marking looks objects up and does not load them.
        if (id < 0 || m_Flat.empty())
            k = m_Index.Find(id);
        else if (size_t(id) < m_Flat.size())
            k = m_Flat[size_t(id)];
        if (k >= 0)
            MarkEntry(size_t(k));
    }

    int m_Options;
    ReferenceRemapper m_Remapper;
    // The same pass without the fields of the scripts the managed walk
    // followed.
    ReferenceRemapper m_WalkedRemapper;
    dynamic_array<Entry> m_Entries;
    dynamic_array<int32_t> m_Stack;
    dynamic_array<Object*> m_Scripts;
    EntryIndex m_Index;
    std::vector<int32_t> m_Flat;
};
} // namespace

void SetUnloadManagedReferenceWalker(UnloadManagedReferenceWalker walker)
{
    s_ManagedWalker = walker;
}

void SetUnloadManagedReferencePreparer(UnloadManagedReferencePreparer preparer)
{
    s_ManagedPreparer = preparer;
}

void PrepareUnloadUnusedAssets(int options)
{
    if ((options & kUnloadFollowManagedReferences) && s_ManagedPreparer)
        s_ManagedPreparer();
}

void UnloadUnusedAssets(int options)
{
    auto begin = std::chrono::steady_clock::now();
    const size_t liveBefore = GetObjectTableSize();
    GenericSlowGarbageCollector collector(options);

    auto t0 = std::chrono::steady_clock::now();
    collector.FindLiveObjects();
    auto t1 = std::chrono::steady_clock::now();
    collector.CreateObjectMapping();
    auto t2 = std::chrono::steady_clock::now();
    collector.MarkObjects();
    auto t3 = std::chrono::steady_clock::now();
    // Compared before the deletion, which changes the count itself. An object that appeared since
    // the entries were gathered has no entry, so marking could not follow its references.
    if (GetObjectTableSize() != liveBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                    "crashes.");
    auto t4 = std::chrono::steady_clock::now();
    collector.DeleteObjects();
    auto t5 = std::chrono::steady_clock::now();
    if (PersistentManager* pm = GetPersistentManagerInstance())
        pm->UnloadUnusedStreams();
    auto end = std::chrono::steady_clock::now();

    const size_t liveNow = GetObjectTableSize();
    ConsolePrint("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 int(liveBefore) - int(liveNow), int(liveNow));
    ConsolePrint("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                 "%f ms)\n\n",
                 Milliseconds(end - begin), Milliseconds(t1 - t0), Milliseconds(t2 - t1), Milliseconds(t3 - t2),
                 Milliseconds(t5 - t4));
}
