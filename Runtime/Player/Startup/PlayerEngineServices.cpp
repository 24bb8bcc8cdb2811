#include "Runtime/Player/Startup/PlayerEngineServices.h"

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Player/Utilities/Primitives.h"

namespace
{
const char kMainDataFile[] = "mainData";
const char kFirstLevelSharedAssets[] = "sharedassets0.assets";

std::string s_DataFolder;

// Static-library members are linked only when referenced: this reference
// keeps the pool registry's start-up pair (registered by FixedBlockPool.cpp)
// in every executable that installs these services.
int (*volatile s_KeepPoolRegistry)() = &GetRegisteredPoolCount;
bool s_ClassesRegistered = false;

// The manager table's view of the serialised files: what the persistent
// manager has opened.
class PersistentManagerFiles : public ManagerFileServices
{
public:
    bool GetObjectIDsOfFile(const char* path, dynamic_array<int32_t>& objectIDs) override
    {
        PersistentManager* pm = GetPersistentManagerInstance();
        SerializedFile* file = pm ? pm->GetSerializedFile(path) : nullptr;
        if (!file)
            return false;
        std::vector<int32_t> ids;
        file->GetAllFileIDs(ids);
        for (int32_t id : ids)
            objectIDs.push_back(id);
        return true;
    }
    int GetClassIDOfObject(const char* path, int32_t objectID) override
    {
        PersistentManager* pm = GetPersistentManagerInstance();
        SerializedFile* file = pm ? pm->GetSerializedFile(path) : nullptr;
        return file ? file->GetClassID(objectID) : -1;
    }
    int32_t GetInstanceIDOfObject(const char* path, int32_t objectID) override
    {
        PersistentManager* pm = GetPersistentManagerInstance();
        return pm ? pm->InstanceIDForPath(path, objectID) : 0;
    }
    void Lock() override
    {
        if (PersistentManager* pm = GetPersistentManagerInstance())
            pm->Lock();
    }
    void Unlock() override
    {
        if (PersistentManager* pm = GetPersistentManagerInstance())
            pm->Unlock();
    }
};
PersistentManagerFiles s_ManagerFiles;

void CreatePersistentManager()
{
    if (!GetPersistentManagerInstance())
        CreatePathNamePersistentManager();
    SetManagerFileServices(&s_ManagerFiles);
}

void DestroyPersistentManager()
{
    GetBuiltinResourceManager().Clear(); // its instance ids belong to this manager
    SetManagerFileServices(nullptr);
    CleanupPersistentManager();
}

void MapBuiltinResourcePath(const char* nameInFiles, const char* path)
{
    if (PersistentManager* pm = GetPersistentManagerInstance())
        pm->SetPathRemap(nameInFiles, path);
}

// Relative file names ("mainData", level and asset files) resolve inside the
// data folder.
void SetDataFolder(const char* folder)
{
    s_DataFolder = folder ? folder : "";
    SetBaseFolder(s_DataFolder);
}

void ClearDataFolder()
{
    s_DataFolder.clear();
    ClearBaseFolder();
}

// The engine's class list (the object model's, the transform among them, and
// the player's module), then the registry with its derivation matrix and the
// message table the classes' handlers are entered into.
void RegisterEngineClasses()
{
    if (s_ClassesRegistered)
        return;
    s_ClassesRegistered = true;
    RegisterPlayerClassModule();
    RecordAllClassEntries();
    InitializeClassRegistry();
    CreateMessageTable();
}

void RunClassPostInitializations()
{
    InitializeClasses();
    PostInitializeClasses();
}

void ReleaseClassCallbacks()
{
    if (!s_ClassesRegistered)
        return;
    CleanupClasses();
    s_ClassesRegistered = false;
}

// The settings managers (player, input, build, graphics and quality
// settings) are taken from "mainData", each of its own class. A "mainData"
// that does not open has none of them: after an error naming the file, the
// first is reported missing.
void PreloadSettingsManagers(EngineString& error)
{
    PersistentManager* pm = GetPersistentManagerInstance();
    if (!pm || !pm->GetSerializedFile(kMainDataFile))
        ErrorString(std::string("The file '") + kMainDataFile + "' in '" + s_DataFolder +
                    "' is not a readable serialised file");
    PreloadGlobalManagers(error, kMainDataFile);
}

// The input manager's part of the frame: the axes follow the keys once a
// frame with the frame's delta time while the world plays, the per-frame
// state is cleared at the frame's end, and a GUI text field that takes the
// keyboard releases every axis and key.
void ProcessInputStep()
{
    InputManager* input = GetInputManagerPtr();
    if (!input || !IsPlayMode())
        return;
    TimeManager* time = GetTimeManagerPtr();
    input->ProcessInput(time ? time->GetDeltaTime() : 0.0f);
}

bool TextFieldTakesKeyboard()
{
    InputManager* input = GetInputManagerPtr();
    return input && input->GetTextFieldInput();
}

void InputEndFrameStep()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

void ResetInputStep()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

// The scripts' quit request is the input manager's flag.
void SetQuitRequested(bool quit)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(quit);
}

bool GetQuitRequested()
{
    InputManager* input = GetInputManagerPtr();
    return input && input->GetQuitRequested();
}

void LoadGlobalManagers(EngineString& error)
{
    PlayerLoadGlobalManagers(error, kMainDataFile);
}

void ResetLevelStateToFirst()
{
    ResetLevelState(0);
}

// Before the first level loads, every manager slot takes the loaded manager
// of its class: of several the first is taken (and the duplicate logged), a
// missing one is made from its class, so no slot is left empty.
void ReregisterManagers()
{
    PostLoadQueue queue;
    RegisterLevelManagers(queue);
}

// The first level ("mainData" after its global managers, with the shared
// assets "sharedassets0.assets") comes through the preload manager as a load
// that must complete next frame: the main thread integrates while the
// loading thread reads, until nothing is loading.
void LoadFirstLevelAndWait()
{
    if (!GetPersistentManagerInstance())
        return;
    const bool hasShared = IsRegularFile(s_DataFolder + "/" + kFirstLevelSharedAssets);
    AsyncOperation* operation =
        CreateLoadLevelOperation(kMainDataFile, hasShared ? kFirstLevelSharedAssets : "", 0, kLoadLevelFirst, true);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
}

// The built-in resource index is built once the built-in file is mapped;
// primitives take their meshes from it.
void BuildBuiltinResourceIndex()
{
    GetBuiltinResourceManager().Build(kDefaultResourcesPath);
}

Object* GetBuiltinResourceByName(int classID, const char* name)
{
    return GetBuiltinResourceManager().GetResource(classID, name ? name : "");
}

void UpdatePreloadingStep()
{
    GetPreloadManager().UpdatePreloading();
}
} // namespace

void InstallPlayerEngineServices()
{
    (void)s_KeepPoolRegistry;
    PlayerRuntimeServices& s = GetPlayerRuntimeServices();
    s.createPersistentManager = &CreatePersistentManager;
    s.destroyPersistentManager = &DestroyPersistentManager;
    s.mapBuiltinResourcePath = &MapBuiltinResourcePath;
    s.setDataFolder = &SetDataFolder;
    s.clearDataFolder = &ClearDataFolder;
    s.registerEngineClasses = &RegisterEngineClasses;
    s.fillManagerClassIDs = &FillManagerClassIDs;
    s.runClassPostInitializations = &RunClassPostInitializations;
    s.preloadSettingsManagers = &PreloadSettingsManagers;
    s.buildMessageDispatchTable = &BuildMessageHandlerTable;
    s.loadGlobalManagers = &LoadGlobalManagers;
    s.resetLevelState = &ResetLevelStateToFirst;
    s.reregisterManagers = &ReregisterManagers;
    s.loadFirstLevelAndWait = &LoadFirstLevelAndWait;
    s.stopPreloadThread = &StopPreloadManager;
    s.markBuiltinResourcesReady = &BuildBuiltinResourceIndex;
    s.destroyPreloadManager = &DestroyPreloadManager;
    s.releaseClassCallbacks = &ReleaseClassCallbacks;
    s.setQuitFlag = &SetQuitRequested;
    s.getQuitFlag = &GetQuitRequested;

    PlayerFrameServices& frame = GetPlayerFrameServices();
    frame.processInput = &ProcessInputStep;
    frame.webStreamsUpdate = &UpdateAllWebStreams;
    frame.updatePreloading = &UpdatePreloadingStep;
    frame.getInputConsumed = &TextFieldTakesKeyboard;
    frame.inputEndFrame = &InputEndFrameStep;
    frame.inputResetAll = &ResetInputStep;

    SetCheckedDestroyFunction(&DestroyObjectChecked);
    GetPrimitiveServices().getBuiltinResource = &GetBuiltinResourceByName;
}
