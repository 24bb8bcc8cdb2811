#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/BaseObject.h"

class PostLoadQueue;

// Fixed manager-table indices.
enum ManagerContextIndex
{
    kPlayerSettings = 0,
    kInputManager = 1,
    kTagManager = 2,
    kAudioManager = 3,
    kScriptMapper = 4,
    kMonoManager = 5,
    kGraphicsSettings = 6,
    kTimeManager = 7,
    kDelayedCallManager = 8,
    kPhysicsManager = 9,
    kBuildSettings = 10,
    kQualitySettings = 11,
    kResourceManager = 12,
    kNetworkManager = 13,
    kMasterServerInterface = 14,
    kNavMeshLayers = 15,
    kPhysics2DSettings = 16,
    kGlobalManagerCount = 17,
    kSceneSettings = 17,
    kRenderSettings = 18,
    kHaloManager = 19,
    kLightmapSettings = 20,
    kNavMeshSettings = 21,
    kManagerCount = 22
};

struct ManagerTable
{
    Object* m_Managers[kManagerCount];
    int m_ManagerClassIDs[kManagerCount];
};

ManagerTable& GetManagerTable();
// Null for an index outside the table (logged) or an empty slot.
Object* GetGameManagerByIndex(int index);
Object* GetGameManagerOrNull(int index);
void SetGameManagerAtIndex(int index, Object* manager);
const char* GetManagerClassName(int index);

void FillManagerClassIDs();
void PreloadGlobalManagers(EngineString& error, const char* dataFilePath);
void PlayerLoadGlobalManagers(EngineString& error, const char* dataFilePath);
void AssignLoadedManagers(EngineString& error);
void RegisterLevelManagers(PostLoadQueue& queue);
void CollectLevelManagerIDs(dynamic_array<int32_t>& ids);
void DestroyCurrentLevelManagers();
bool IsPlayMode();

// Callbacks run before the loaded managers are reassigned (audio hooks it).
typedef void (*BeforeManagersReassignedCallback)();
void AddBeforeManagersReassignedCallback(BeforeManagersReassignedCallback callback);
void ClearBeforeManagersReassignedCallbacks();

// Serialised-file queries the manager loading needs of the persistent
// manager; the player runtime installs them with the persistent manager.
class ManagerFileServices
{
public:
    virtual ~ManagerFileServices() {}
    // False when the path is not open. Fills the file-local object ids whose
    // class is registered.
    virtual bool GetObjectIDsOfFile(const char* path, dynamic_array<int32_t>& objectIDs) = 0;
    virtual int GetClassIDOfObject(const char* path, int32_t objectID) = 0;
    virtual int32_t GetInstanceIDOfObject(const char* path, int32_t objectID) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};
void SetManagerFileServices(ManagerFileServices* services);
