#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"

// ---- Runtime start-up and shutdown ---------------------------------------------

// Starts the managed runtime once per process. paths[0] is the runtime's
// assembly folder; every path joins the assembly search path.
bool InitializeScriptingRuntime(const std::vector<std::string>& paths, const std::string& configPath);
void CleanupScriptingRuntime();
// The status the process ends with should the runtime's clean-up never
// finish (0 unless set): the shell sets the status it is ending with.
void SetExitStatusOnStuckCleanup(int status);
// The collector options the runtime starts with, given the environment's
// own (null when unset): the player's nursery size first, so that any option
// of the environment's, and a nursery size above all, still wins.
std::string ScriptingCollectorOptions(const char* environmentOptions);
// True from a successful start-up of the runtime until its shutdown.
bool IsScriptingRuntimeRunning();

// The registration list of internal calls, and the callbacks that modules
// run once the runtime is up; both are installed before start-up.
void SetRegisterInternalCallsFunction(void (*registerInternalCalls)());
void AddScriptingRuntimeModuleCallback(void (*callback)());
// Callbacks run each time the common classes are looked up again after the
// assemblies loaded: bindings check the managed records they read in place
// against their native mirrors there. Adding one twice keeps one.
void AddCommonClassesLoadedCallback(void (*callback)(const CommonScriptingClasses& common));

// The runtime's search folders as given at start-up.
const std::vector<std::string>& GetPlatformDirectoryList();
bool IsPlatformAssembly(const char* path);
void InstallPlatformAssemblyCheck();

// The data folder that "Managed" and relative paths are resolved against,
// and the project folder of stack traces. Set by the player at start-up.
void SetScriptingDataFolder(const std::string& folder);
const std::string& GetScriptingDataFolder();

// ---- Threads -----------------------------------------------------------------------

// Attaches the calling thread (counted); the thread's id, or 0 when all
// slots belong to other threads.
uintptr_t AttachCurrentThreadToScripting(MonoDomain* domain);
bool DetachCurrentThreadFromScripting();
// The main thread that started the runtime, or a thread holding a slot.
bool IsCurrentThreadAttachedToScripting();
enum
{
    kScriptingThreadSlots = 4
};

// ---- The managers ------------------------------------------------------------------

// The scripting manager's part that does not depend on the runtime in use:
// the script registry, the common classes, the class-id maps and the caches.
class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemLabel label, ObjectCreationMode mode, IScriptingTypeProvider* provider);
    ~ScriptingManager() override;

    virtual void RebuildClassIDMap();
    virtual bool IsReloadingScripts() const { return false; }

    ScriptingClassPtr GetClassForClassID(int classID) const { return m_ClassIDToClass[classID]; }
    size_t GetClassIDMapSize() const { return m_ClassIDToClass.size(); }
    int GetClassIDForClass(ScriptingClassPtr klass) const;

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    ScriptingMethodCache& GetMethodCache() { return *m_MethodCache; }
    ScriptingClassCache& GetClassCache() { return *m_ClassCache; }

protected:
    std::set<int32_t> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<ScriptingClassPtr> m_ClassIDToClass;
    std::vector<std::pair<ScriptingClassPtr, int32_t>> m_ClassToClassID;
    std::unique_ptr<IScriptingMethodFactory> m_MethodFactory;
    std::unique_ptr<ScriptingClassCache> m_ClassCache;
    std::unique_ptr<ScriptingMethodCache> m_MethodCache;
};

// The managed runtime's manager: loads the project's assemblies and maps
// engine classes to their managed wrapper classes.
// It sits in the game-manager table at index 5.
class MonoManager : public ScriptingManager, public IScriptingTypeProvider
{
    DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, 116, "MonoManager", false)
public:
    MonoManager(MemLabel label, ObjectCreationMode mode);
    ~MonoManager() override;
    DECLARE_OBJECT_SERIALIZE()

    // After the manager was read: loads every listed assembly present.
    void PostLoad(int mode) override;
    enum
    {
        kReloadOk = 0,
        kReloadFailed = 2
    };
    int ReloadAssembly();
    bool LoadAssemblies(const std::vector<bool>& mask);
    bool CompleteReload(const std::vector<bool>& mask);

    void RebuildClassIDMap() override;
    void RebuildCommonClasses();
    void FillCommonClasses();

    ScriptingClassPtr GetEngineClass(const char* name, bool quiet = false);
    ScriptingClassPtr FindClassInAssemblies(const char* name, const char* ns);
    ScriptingClassPtr FindScriptClass(const std::string& assemblyName, const std::string& ns,
                                      const std::string& className);
    int GetImageIndex(ScriptingImagePtr image) const;
    int GetAssemblyIndex(const std::string& assemblyName) const;
    ScriptingImagePtr GetImage(size_t index) const { return index < m_Images.size() ? m_Images[index] : nullptr; }
    size_t GetImageCount() const { return m_Images.size(); }
    ScriptingVTablePtr GetVTableForClassID(int classID) const;

    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }

    // Script registry: instance ids of MonoScript objects, resolved through
    // the object model.
    void RegisterScript(int scriptInstanceID);
    int FindScriptByClassName(const std::string& className);
    int FindScript(const std::string& className, const std::string& ns, const std::string& assemblyName);
    int FindScriptByClass(ScriptingClassPtr klass);

    // IScriptingTypeProvider
    ScriptingClassPtr FindClass(const char* ns, const char* name) override { return FindClassInAssemblies(name, ns); }
    ScriptingClassPtr ClassToHandle(ScriptingClassPtr klass) override { return klass; }
    void ReleaseClassHandle(ScriptingClassPtr) override {}

private:
    template <typename Match> int FindScriptMatching(Match match);
    void ClearAfterFailedReload();

    std::vector<ScriptingImagePtr> m_Images;
    std::vector<std::string> m_AssemblyNames;
    std::vector<ScriptingVTablePtr> m_ClassIDToVTable;
    double m_ReloadStartTime = 0.0;
};

enum
{
    kMonoManagerIndex = 5
};
// Whether the game-manager table holds the manager (index 5).
bool HasMonoManager();
// Enters a manager in the table (a manager's constructor enters itself).
void SetMonoManager(MonoManager* manager);
MonoManager& GetMonoManager();
ScriptingManager& GetScriptingManager();

// Process-wide mirrors of the class-id map and vtable list.
extern ScriptingClassPtr* g_ClassIDToScriptingClass;
extern ScriptingVTablePtr* g_ClassIDToScriptingVTable;

// A new, unconstructed managed object of the class mapped to the id.
ScriptingObjectPtr CreateScriptingObjectForClassID(int classID);

// The first method of that name (any parameter count) of the class found in
// the engine namespaces, or null.
ScriptingMethodPtr FindEngineMethod(const char* className, const char* methodName);
// The post-processed form of a stack trace; out is untouched on failure.
void PostprocessStackTraceText(const std::string& text, std::string& out);

// The engine class id of a managed class (walking its parents), or -1.
int GetClassIDForScriptingClass(ScriptingClassPtr klass);
