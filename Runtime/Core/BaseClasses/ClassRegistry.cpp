/*
 * Keeps the engine's table of classes and answers questions about names, bases and descent.
 * Start-up callbacks are first stored by class id; InitializeClassRegistry runs the registering
 * ones, which fill the class map, the name map and the by-id array, and then flattens the base
 * chains into a bit matrix. Descent queries answer false until that matrix is built, while
 * look-ups by id or name work as soon as a class is registered. The containers are shared globals
 * that this code does not lock.
 */
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/ClassRecordCreation.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Core/Containers/LabelAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Orders names by their text; the default order for char pointers would compare addresses, and a
// look-up with another copy of the name would fail.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

typedef std::map<int, ClassRecord, std::less<int>, LabelAllocator<std::pair<const int, ClassRecord>, kMemPermanent>>
    ClassMap;
typedef std::map<const char*, int, CStringLess, LabelAllocator<std::pair<const char* const, int>, kMemNewDelete>>
    NameMap;

struct ClassCallbacks
{
    ClassCallbackFunction registerClass = nullptr;
    ClassCallbackFunction init = nullptr;
    ClassCallbackFunction postInitialize = nullptr;
    ClassCallbackFunction cleanup = nullptr;
};
typedef std::vector<ClassCallbacks, LabelAllocator<ClassCallbacks, kMemPermanent>> CallbackTable;
typedef std::vector<bool, LabelAllocator<bool, kMemBaseObject>> BitVector;

ClassMap* g_ClassMap = nullptr;
NameMap* g_NameMap = nullptr;
// One row of kClassIDCount bits per class; the bit in column b says that the row's class is b or
// descends from it.
BitVector* g_DerivationMatrix = nullptr;
BitVector* g_RegisteredClasses = nullptr;
// Callbacks may be recorded before the containers exist (the generated list
// runs early), so the table is created on first use.
CallbackTable* g_ClassCallbacks = nullptr;

const EngineString& EmptyName()
{
    static const EngineString empty;
    return empty;
}

CallbackTable& Callbacks()
{
    if (!g_ClassCallbacks)
        g_ClassCallbacks = KORVA_NEW(CallbackTable, kMemBaseObject);
    return *g_ClassCallbacks;
}

// An entry added beyond the current index is still visited in the same pass, one added below it is
// not. Entries may hold null callbacks, so each fn tests its own.
template <class Fn> void ForEachCallback(Fn fn)
{
    if (!g_ClassCallbacks)
        return;
    // A callback may record further entries: re-read the bounds every turn.
    for (size_t i = 0; i < g_ClassCallbacks->size(); ++i)
        fn((*g_ClassCallbacks)[i]);
}
} // namespace

// The records of g_ClassMap by class id (map nodes never move).
const ClassRecord* g_RecordsByID[kClassIDCount];
std::atomic<uint32_t> g_ClassRegistryTearDowns{0};

void CreateClassRegistryContainers()
{
    if (!g_ClassMap)
        g_ClassMap = KORVA_NEW(ClassMap, kMemBaseObject);
    if (!g_NameMap)
        g_NameMap = KORVA_NEW(NameMap, kMemBaseObject);
    if (!g_DerivationMatrix)
        g_DerivationMatrix = KORVA_NEW(BitVector, kMemBaseObject);
    if (!g_RegisteredClasses)
        g_RegisteredClasses = KORVA_NEW(BitVector, kMemBaseObject);
}

void DestroyClassRegistryContainers()
{
    // The name map's keys point into the className strings of the class map's records, so it must
    // not outlive them.
    KORVA_DELETE(g_NameMap, kMemBaseObject);
    KORVA_DELETE(g_ClassMap, kMemBaseObject);
    KORVA_DELETE(g_DerivationMatrix, kMemBaseObject);
    KORVA_DELETE(g_RegisteredClasses, kMemBaseObject);
    KORVA_DELETE(g_ClassCallbacks, kMemBaseObject);
    g_NameMap = nullptr;
    g_ClassMap = nullptr;
    // The inline FindClassRecord reads this array without looking at the map, so stale entries
    // would hand out freed records.
    for (const ClassRecord*& record : g_RecordsByID)
        record = nullptr;
    g_ClassRegistryTearDowns.fetch_add(1, std::memory_order_relaxed);
    g_DerivationMatrix = nullptr;
    g_RegisteredClasses = nullptr;
    g_ClassCallbacks = nullptr;
}

void RegisterObjectClass(int classID, int baseClassID, const char* name, int size, ObjectFactoryFunction factory,
                         bool isAbstract, ObjectConstructFunction construct)
{
    if (classID < 0 || classID >= kClassIDCount)
    {
        ErrorString("Class " + std::string(name ? name : "") + " has the class id " + std::to_string(classID) +
                    ", outside the registry's range 0.." + std::to_string(kClassIDCount - 1) + "; not registered");
        return;
    }
    CreateClassRegistryContainers();
    // A repeat is normal: registering a derived class may already have registered its base, whose
    // own callback then arrives here again. Keeping the first record also keeps the pointers to it
    // valid.
    if (g_ClassMap->count(classID))
        return;
    const ClassRecord* base = nullptr;
    // A base id of -1 marks a root. The base is looked up just this once, so it has to be
    // registered before its derived classes; registering it later does not repair the link.
    if (baseClassID != -1)
    {
        auto it = g_ClassMap->find(baseClassID);
        if (it != g_ClassMap->end())
            base = &it->second;
    }
    ClassRecord& record = (*g_ClassMap)[classID];
    record.base = base;
    record.factory = factory;
    // A class without a factory can't be constructed in place either.
    record.construct = factory ? construct : nullptr;
    record.classID = classID;
    // The name map uses this string's characters as its key, so className must stay unchanged
    // while that map is in use. If two classes share a name, the later id is the one found by
    // name.
    record.className = name ? name : "";
    record.isAbstract = isAbstract;
    record.size = size;
    g_RecordsByID[classID] = &record;
    (*g_NameMap)[record.className.c_str()] = classID;
}

void RegisterClassCallbacks(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction init,
                            ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup)
{
    if (classID < 0 || classID >= kClassIDCount)
    {
        ErrorString("Class callbacks for the class id " + std::to_string(classID) +
                    ", outside the registry's range 0.." + std::to_string(kClassIDCount - 1) + ", are ignored");
        return;
    }
    CallbackTable& table = Callbacks();
    // The table is indexed by class id, so gaps get empty entries: id 5 on an empty table makes
    // six entries, 0 to 5.
    if (table.size() < size_t(classID) + 1)
        table.resize(size_t(classID) + 1);
    ClassCallbacks& entry = table[size_t(classID)];
    // An entry counts as taken once one callback is set; a registration of four nulls leaves it
    // free.
    if (entry.registerClass || entry.init || entry.postInitialize || entry.cleanup)
    {
        char buffer[128];
        std::snprintf(buffer, sizeof(buffer), "ClassID: %d is already registered. ClassID's have to be unique",
                      classID);
        EmitLogMessage(buffer, 0, "", 1284, kLogModeFatal, 0, 0);
    }
    entry.registerClass = registerClass;
    entry.init = init;
    entry.postInitialize = postInitialize;
    entry.cleanup = cleanup;
}

void InitializeClassRegistry()
{
    // With no callbacks recorded the matrix is not built, even if classes were registered
    // directly.
    if (!g_ClassCallbacks || g_ClassCallbacks->empty())
        return;
    CreateClassRegistryContainers();
    ForEachCallback(
        [](ClassCallbacks& c)
        {
            if (c.registerClass)
                c.registerClass();
        });

    // Assigning clears results of an earlier run as well as setting the size.
    g_DerivationMatrix->assign(size_t(kClassIDCount) * kClassIDCount, false);
    g_RegisteredClasses->assign(kClassIDCount, false);
    for (int i = 0; i < kClassIDCount; ++i)
        (*g_RegisteredClasses)[size_t(i)] = g_ClassMap->count(i) != 0;
    for (int i = 0; i < kClassIDCount; ++i)
    {
        if (!(*g_RegisteredClasses)[size_t(i)])
            continue;
        const ClassRecord* derived = &g_ClassMap->find(i)->second;
        // Walks from the class itself up to its root. If class 4 derives from 2 and 2 from 0, row
        // 4 gets columns 4, 2 and 0, so a class counts as derived from itself.
        for (const ClassRecord* r = derived; r; r = r->base)
            (*g_DerivationMatrix)[size_t(i) * kClassIDCount + size_t(r->classID)] = true;
    }
}

void InitializeClasses()
{
    ForEachCallback(
        [](ClassCallbacks& c)
        {
            if (c.init)
                c.init();
        });
}

void PostInitializeClasses()
{
    ForEachCallback(
        [](ClassCallbacks& c)
        {
            if (c.postInitialize)
                c.postInitialize();
        });
}

void CleanupClasses()
{
    ForEachCallback(
        [](ClassCallbacks& c)
        {
            if (c.cleanup)
                c.cleanup();
        });
    // Initialising again after this does nothing until callbacks are recorded anew.
    KORVA_DELETE(g_ClassCallbacks, kMemBaseObject);
    g_ClassCallbacks = nullptr;
}

const EngineString& ClassIDToName(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record ? record->className : EmptyName();
}

// Gives -1 for a null or unknown name, and also while the name map doesn't exist.
int ClassIDFromCString(const char* name)
{
    if (!g_NameMap || !name)
        return -1;
    auto it = g_NameMap->find(name);
    return it == g_NameMap->end() ? -1 : it->second;
}

int ClassIDFromName(const EngineString& name)
{
    return ClassIDFromCString(name.c_str());
}

// The result 0 is ambiguous: it means a direct child of class 0, a class without a base, or an
// unknown id.
int BaseClassIDOf(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record && record->base ? record->base->classID : 0;
}

bool IsDerivedFrom(int classID, int baseClassID)
{
    if (classID < 0 || classID >= kClassIDCount || baseClassID < 0 || baseClassID >= kClassIDCount)
        return false;
    size_t bit = size_t(classID) * kClassIDCount + size_t(baseClassID);
    // The size test covers the time when the containers exist but the matrix is still empty. In
    // the example of 4 deriving from 2, bit 4 * kClassIDCount + 2 is set, while the reverse
    // question reads row 2, column 4, and gets false.
    return g_DerivationMatrix && bit < g_DerivationMatrix->size() && (*g_DerivationMatrix)[bit];
}

// Appends matching ids to out in ascending order without clearing it. The base class itself is
// included if it is registered, unless onlyConcrete drops it as abstract.
void FindDerivedClassIDs(int baseClassID, std::vector<int>& out, bool onlyConcrete)
{
    if (!g_RegisteredClasses || g_RegisteredClasses->empty())
        return;
    for (int i = 0; i < kClassIDCount; ++i)
    {
        if (!(*g_RegisteredClasses)[size_t(i)] || !IsDerivedFrom(i, baseClassID))
            continue;
        // The record can be dereferenced unchecked because the registered bit was tested first.
        if (onlyConcrete && FindClassRecord(i)->isAbstract)
            continue;
        out.push_back(i);
    }
}
