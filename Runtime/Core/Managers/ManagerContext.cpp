/*
 * Keeps one process-wide table that pairs each manager index with a class id and a manager object,
 * and fills it from a data file, from live objects or by creating managers in code.
 * FillManagerClassIDs has to run before the loaders, because they search by the class ids it
 * stores. PlayerLoadGlobalManagers brings the global managers into existence and lets
 * AssignLoadedManagers rebuild the table from what is live. RegisterLevelManagers rebuilds it
 * again and tries to create whatever is absent, while DestroyCurrentLevelManagers deletes just the
 * level managers found in the table.
 */
#include "Runtime/Core/Managers/ManagerContext.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The position of a name is its manager index, so the order here must follow the index constants.
// Slots below kGlobalManagerCount are treated as global managers.
const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings",   "InputManager",      "TagManager",      "AudioManager",       "ScriptMapper",
    "MonoManager",      "GraphicsSettings",  "TimeManager",     "DelayedCallManager", "PhysicsManager",
    "BuildSettings",    "QualitySettings",   "ResourceManager", "NetworkManager",     "MasterServerInterface",
    "NavMeshLayers",    "Physics2DSettings", "SceneSettings",   "RenderSettings",     "HaloManager",
    "LightmapSettings", "NavMeshSettings"};

// A class id of -1 marks a slot without a class. A manager added to the table needs its own -1
// here, since an omitted initialiser would become 0.
ManagerTable g_ManagerTable = {
    {nullptr}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
// Borrowed, not owned. While it is null, collecting from a file yields an empty list.
ManagerFileServices* g_FileServices = nullptr;
std::vector<BeforeManagersReassignedCallback> g_BeforeReassignCallbacks;

struct ManagerInFile
{
    int classID;
    int32_t instanceID;
    // Compares class ids alone, so a search probe can carry any instance id.
    bool operator<(const ManagerInFile& other) const { return classID < other.classID; }
};

// Returns the file's global managers sorted by class id, the order FindManagerInFile relies on for
// its binary search. The lock is held over the listing and the per-object queries; a null path or
// a failed listing gives an empty result.
std::vector<ManagerInFile> CollectManagersFromFile(const char* path)
{
    std::vector<ManagerInFile> managers;
    if (!g_FileServices || !path)
        return managers;
    g_FileServices->Lock();
    dynamic_array<int32_t> objectIDs(kMemTempAlloc);
    if (g_FileServices->GetObjectIDsOfFile(path, objectIDs))
    {
        for (int32_t objectID : objectIDs)
        {
            int classID = g_FileServices->GetClassIDOfObject(path, objectID);
            if (IsDerivedFrom(classID, GlobalGameManager::GetClassIDStatic()))
                managers.push_back(ManagerInFile{classID, g_FileServices->GetInstanceIDOfObject(path, objectID)});
        }
    }
    g_FileServices->Unlock();
    std::sort(managers.begin(), managers.end());
    return managers;
}

Object* FindManagerInFile(const std::vector<ManagerInFile>& managers, int classID)
{
    // The search stops at the first class id not below the wanted one, so equality still has to be
    // checked: with ids 1, 5 and 9, looking for 6 lands on 9 and returns null. The match is on the
    // exact class; a derived class is not found.
    auto it = std::lower_bound(managers.begin(), managers.end(), ManagerInFile{classID, 0});
    if (it == managers.end() || it->classID != classID)
        return nullptr;
    return ObjectFromInstanceID(it->instanceID);
}

// Substitute for a manager that could not be found, named after its class. Returns null when the
// object cannot be created, and callers store that null in the slot.
Object* CreateManagerFromCode(int classID)
{
    Object* manager = CreateObjectFromClassID(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (!manager)
        return nullptr;
    manager->Reset();
    manager->PostLoad(0);
    manager->SetName(ClassIDToName(classID).c_str());
    return manager;
}

// Logs an error for a bad index, so the accessors below can return null or do nothing without a
// message of their own.
bool ValidIndex(int index)
{
    if (index >= 0 && index < kManagerCount)
        return true;
    ErrorString("Game manager index " + std::to_string(index) + " is out of range (0.." +
                std::to_string(kManagerCount - 1) + ")");
    return false;
}
} // namespace

ManagerTable& GetManagerTable()
{
    return g_ManagerTable;
}

Object* GetGameManagerByIndex(int index)
{
    return ValidIndex(index) ? g_ManagerTable.m_Managers[index] : nullptr;
}

Object* GetGameManagerOrNull(int index)
{
    return ValidIndex(index) ? g_ManagerTable.m_Managers[index] : nullptr;
}

void SetGameManagerAtIndex(int index, Object* manager)
{
    if (ValidIndex(index))
        g_ManagerTable.m_Managers[index] = manager;
}

const char* GetManagerClassName(int index)
{
    return index >= 0 && index < kManagerCount ? kManagerClassNames[index] : "";
}

void SetManagerFileServices(ManagerFileServices* services)
{
    g_FileServices = services;
}

// Callbacks run in the order added, and one added twice runs twice. A callback must not add or
// clear callbacks, because AssignLoadedManagers is iterating over this same vector when it calls
// them.
void AddBeforeManagersReassignedCallback(BeforeManagersReassignedCallback callback)
{
    g_BeforeReassignCallbacks.push_back(callback);
}

void ClearBeforeManagersReassignedCallbacks()
{
    g_BeforeReassignCallbacks.clear();
}

bool IsPlayMode()
{
    return true;
}

void FillManagerClassIDs()
{
    for (int i = 0; i < kManagerCount; ++i)
        g_ManagerTable.m_ManagerClassIDs[i] = -1;
    for (int i = 0; i < kManagerCount; ++i)
        g_ManagerTable.m_ManagerClassIDs[i] = ClassIDFromCString(kManagerClassNames[i]);
}

void PreloadGlobalManagers(EngineString& error, const char* dataFilePath)
{
    static const int kPreloadIndices[] = {kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings,
                                          kQualitySettings};
    std::vector<ManagerInFile> managers = CollectManagersFromFile(dataFilePath);
    for (int i = 0; i < 5; ++i)
    {
        int index = kPreloadIndices[i];
        int classID = g_ManagerTable.m_ManagerClassIDs[index];
        Object* manager = FindManagerInFile(managers, classID);
        // An object of another class never takes a manager's slot: callers
        // cast the slot to the manager's class.
        const bool ofItsClass = manager && manager->IsDerivedFrom(classID);
        // A failure empties this slot and stops. If the second entry fails (i=1), the first slot
        // keeps its manager and the remaining three are not touched.
        g_ManagerTable.m_Managers[index] = ofItsClass ? manager : nullptr;
        if (!ofItsClass)
        {
            char buffer[128];
            std::snprintf(buffer, sizeof(buffer), "Could..... not preload global game manager #%i   i=%i", index, i);
            error = buffer;
            return;
        }
    }
    error.clear();
}

void PlayerLoadGlobalManagers(EngineString& error, const char* dataFilePath)
{
    std::vector<ManagerInFile> managers = CollectManagersFromFile(dataFilePath);
    for (int index = 0; index < kGlobalManagerCount; ++index)
    {
        int classID = g_ManagerTable.m_ManagerClassIDs[index];
        if (classID == -1)
        {
            g_ManagerTable.m_Managers[index] = nullptr;
            continue;
        }
        Object* manager = FindManagerInFile(managers, classID);
        if (!manager)
        {
            // Absence from the file is not an error in itself. If creation fails as well, the slot
            // stays null and the check in AssignLoadedManagers can report the class as missing.
            manager = CreateManagerFromCode(classID);
            ConsolePrint("Loading manager failed, creating from code %d\n", classID);
        }
        g_ManagerTable.m_Managers[index] = manager;
    }

    EngineString assignError;
    // This clears and refills the slots written above, so the lasting effect of the loop is that
    // the managers exist. The callbacks run before the clearing and still see those slots.
    AssignLoadedManagers(assignError);
    if (!assignError.empty())
    {
        error = ("PlayerLoadGlobalManagers: " + std::string(assignError.c_str()) + "\n").c_str();
        return;
    }
    if (PersistentManagerServices* persistent = GetPersistentManager())
        persistent->ReserveLowInstanceIDs();
    else
        LowerRuntimeInstanceIDCounter();
    error.clear();
}

// Gives a slot its manager only when exactly one live object matches. Objects of derived classes
// count as matches here, unlike in RegisterLevelManagers, which groups by exact class.
void AssignLoadedManagers(EngineString& error)
{
    for (BeforeManagersReassignedCallback callback : g_BeforeReassignCallbacks)
        callback();
    error.clear();
    dynamic_array<Object*> live(kMemTempAlloc);
    FindObjectsOfClass(GameManager::GetClassIDStatic(), &live, false);
    for (int index = 0; index < kManagerCount; ++index)
    {
        g_ManagerTable.m_Managers[index] = nullptr;
        int classID = g_ManagerTable.m_ManagerClassIDs[index];
        if (classID == -1)
            continue;
        Object* found = nullptr;
        int count = 0;
        for (Object* manager : live)
        {
            if (manager->IsDerivedFrom(classID))
            {
                found = manager;
                ++count;
            }
        }
        if (count == 1)
            g_ManagerTable.m_Managers[index] = found;
        else if (index < kGlobalManagerCount)
            error +=
                (std::string(count == 0 ? " Missing " : " Too many instances of ") + ClassIDToName(classID).c_str())
                    .c_str();
    }
}

void RegisterLevelManagers(PostLoadQueue& queue)
{
    // The queued managers are processed before the live objects are gathered, so the table is
    // built after their queue has run.
    queue.RunQueueSortedByInstanceID(PostLoadQueue::kManagerQueue, 3);
    queue.Clear(PostLoadQueue::kManagerQueue);

    dynamic_array<Object*> live(kMemTempAlloc);
    FindObjectsOfClass(GameManager::GetClassIDStatic(), &live, false);
    std::map<int, std::vector<Object*>> byClass;
    for (Object* manager : live)
        byClass[manager->GetClassID()].push_back(manager);
    for (auto& entry : byClass)
        std::sort(entry.second.begin(), entry.second.end());

    for (int index = 0; index < kManagerCount; ++index)
    {
        g_ManagerTable.m_Managers[index] = nullptr;
        int classID = g_ManagerTable.m_ManagerClassIDs[index];
        if (classID == -1)
            continue;
        auto it = byClass.find(classID);
        if (it != byClass.end() && !it->second.empty())
        {
            // Duplicates are logged but not destroyed; one takes the slot and the others stay
            // alive outside the table.
            if (it->second.size() > 1)
                EmitLogMessage(
                    (std::string("Multiple managers are loaded of type: ") + ClassIDToName(classID).c_str()).c_str(), 0,
                    "", 281, kLogModeError, 0, 0);
            g_ManagerTable.m_Managers[index] = it->second.front();
            continue;
        }
        // Applies to global and level slots alike, so a class with an id ends up null only if
        // creation fails.
        g_ManagerTable.m_Managers[index] = CreateManagerFromCode(classID);
    }
}

// Appends to the list without clearing it, and skips empty slots and managers that are not level
// managers.
void CollectLevelManagerIDs(dynamic_array<int32_t>& ids)
{
    for (int index = 0; index < kManagerCount; ++index)
    {
        Object* manager = g_ManagerTable.m_Managers[index];
        if (manager && manager->IsDerivedFrom(LevelGameManager::GetClassIDStatic()))
            ids.push_back(manager->GetInstanceID());
    }
}

void DestroyCurrentLevelManagers()
{
    // Ids are gathered first and looked up again just before each deletion, so a manager that is
    // already gone by then is skipped instead of being reached through an old pointer.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectLevelManagerIDs(ids);
    // A manager is neither a game object nor a component: destroying one is
    // deleting it at once.
    for (int32_t id : ids)
        if (Object* manager = FindObjectUnlocked(id))
            DeleteObject(manager);
}
