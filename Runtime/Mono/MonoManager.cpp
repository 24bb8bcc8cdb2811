#include "Runtime/Mono/MonoManager.h"

#include "Runtime/Core/Threads/Deadline.h"
#include "Runtime/Mono/RuntimeLibrariesAtExit.h"
#include "Runtime/Mono/UnloadManagedReferences.h"

#include <algorithm>
#include <cstdlib>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/threads.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingObjectModel.h"
#include "Runtime/Mono/ScriptingUtility.h"

#if defined(__SANITIZE_ADDRESS__)
// The embedded runtime keeps memory of its own until the process ends (its
// domains, images and the collector's tables), which the leak checker would
// report at the exit of every executable that starts it, the data builder
// among them; leaks of the engine's own blocks are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}
#endif

extern "C"
{
    // Exported by the runtime but not declared in its public headers.
    void mono_set_defaults(int verboseLevel, uint32_t optimizations);
    uint32_t mono_parse_default_optimizations(const char* text);
}

#if defined(__SANITIZE_ADDRESS__)
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Under AddressSanitizer only, in every process that starts the managed
// runtime (this file is linked wherever it starts): the runtime formats its
// names through libc's fortified vasprintf, which the sanitizer does not
// intercept, so a leak report of a name the runtime keeps (the full-AOT
// loader keeps some until exit) names only libc, built without frame
// pointers, as malloc's caller: it can neither be told apart from the
// process's own frames nor suppressed as the runtime's. Formatted here, the
// name's memory is allocated by a frame with a frame pointer, and the report
// reaches the runtime's frame that asked for it. Same result as libc's; the
// format string is checked by the sanitizer's printf instead of fortify.
extern "C" int __vasprintf_chk(char** out, int, const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return -1;
    char* text = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (!text)
        return -1;
    std::vsnprintf(text, size_t(length) + 1, format, args);
    *out = text;
    return length;
}
#endif

namespace
{
// One element of the streamed script registry.
struct MonoScriptReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};
MonoDomain* s_RootDomain = nullptr;
std::vector<std::string>* s_PlatformDirectories = nullptr;
void (*s_RegisterInternalCalls)() = nullptr;
std::vector<void (*)()> s_ModuleCallbacks;
std::vector<void (*)(const CommonScriptingClasses&)> s_CommonClassesLoadedCallbacks;
std::string s_DataFolder;

const char* const kRuntimeVersion = "v4.0.30319";
const char* const kManagerFile = "Runtime/Mono/MonoManager";

double MonotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (a.back() == '/')
        return b.front() == '/' ? a + b.substr(1) : a + b;
    return b.front() == '/' ? a + b : a + "/" + b;
}

std::string MakeAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return JoinPath(s_DataFolder, path);
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadFileToBytes(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// ---- Thread table --------------------------------------------------------------

struct ScriptingThreadSlot
{
    uintptr_t threadID;
    MonoThread* thread;
    int count;
    // The thread was the runtime's before it took the slot (a thread that
    // managed code started): freeing the slot leaves it attached.
    bool runtimeOwned;
};

// Created at static set-up, destroyed at exit; guards the slots.
Mutex& ThreadTableMutex()
{
    static Mutex mutex;
    return mutex;
}
ScriptingThreadSlot s_ThreadSlots[kScriptingThreadSlots];
pthread_t s_MainScriptingThread;
bool s_HasMainScriptingThread = false;
thread_local bool t_HoldsSlot = false;

uintptr_t CallingThreadID()
{
    return (uintptr_t)pthread_self();
}
} // namespace

// ---- Runtime start-up ------------------------------------------------------------

void SetRegisterInternalCallsFunction(void (*registerInternalCalls)())
{
    s_RegisterInternalCalls = registerInternalCalls;
}

void AddScriptingRuntimeModuleCallback(void (*callback)())
{
    s_ModuleCallbacks.push_back(callback);
}

void AddCommonClassesLoadedCallback(void (*callback)(const CommonScriptingClasses& common))
{
    if (std::find(s_CommonClassesLoadedCallbacks.begin(), s_CommonClassesLoadedCallbacks.end(), callback) ==
        s_CommonClassesLoadedCallbacks.end())
        s_CommonClassesLoadedCallbacks.push_back(callback);
}

const std::vector<std::string>& GetPlatformDirectoryList()
{
    static const std::vector<std::string> empty;
    return s_PlatformDirectories ? *s_PlatformDirectories : empty;
}

void SetScriptingDataFolder(const std::string& folder)
{
    s_DataFolder = folder;
}

const std::string& GetScriptingDataFolder()
{
    return s_DataFolder;
}

// Every managed wrapper of an engine object is held by a pinned handle for as
// long as the object lives (its raw address is kept on the native side), and
// pinned objects stay where the nursery allocated them. A screen that opens
// with thousands of widgets pins thousands of small objects across the
// runtime's default 4 MB nursery, cutting it into pieces too small to
// allocate in, so the nursery "fills" again after a small part of it is used: a burst of
// 50 notice windows took dozens of collections and frames of hundreds of
// milliseconds. A 16 MB nursery keeps room between the pins (one or two
// collections for the same burst).
std::string ScriptingCollectorOptions(const char* environmentOptions)
{
    static const char kNurserySize[] = "nursery-size=16m";
    if (!environmentOptions || !*environmentOptions)
        return kNurserySize;
    if (std::strstr(environmentOptions, "nursery-size="))
        return environmentOptions;
    return std::string(kNurserySize) + "," + environmentOptions;
}

bool InitializeScriptingRuntime(const std::vector<std::string>& paths, const std::string& configPath)
{
    // The runtime can start once per process.
    if (s_RootDomain)
    {
        ErrorString("The scripting runtime is already initialized");
        return false;
    }
    delete s_PlatformDirectories;
    s_PlatformDirectories = new std::vector<std::string>();

    for (size_t i = 0; i < paths.size(); ++i)
        ConsolePrint("Mono path[%d] = '%s'\n", (int)i, paths[i].c_str());
    ConsolePrint("Mono config path = '%s'\n", configPath.c_str());

    // The runtime's own root stays where it was installed: it resolves its
    // native helper library relative to that root. The given folders come
    // first on the search path, so the project's assemblies are found there.
    // The root text is copied first: setting the root frees the old one.
    const char* installedRoot = mono_assembly_getrootdir();
    const std::string root = installedRoot ? installedRoot : "";
    mono_set_dirs(installedRoot ? root.c_str() : nullptr, configPath.c_str());
    std::string searchPath;
    for (size_t i = 0; i < paths.size(); ++i)
        searchPath += (i ? ":" : "") + paths[i];
    mono_set_assemblies_path(searchPath.c_str());
    *s_PlatformDirectories = paths;

    // Without the default configuration, number formatting fails.
    mono_config_parse(nullptr);
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));
    // Each assembly's debug symbols (beside it, "<name>.dll.mdb") are read as
    // it loads, so managed stack traces name file and line. Only before the
    // root domain exists; a host may have switched it on already.
    if (!mono_debug_enabled())
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    // Threads are suspended for collection by signals, with no cooperative
    // state transitions: engine code calls into the runtime from native
    // frames everywhere (plug-in entry points, callbacks, internal calls), and
    // a thread left in the runtime's "blocking" state by such a call aborts
    // the process as soon as a runtime lock is contended. The environment may
    // still choose another mode.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    setenv("MONO_GC_PARAMS", ScriptingCollectorOptions(getenv("MONO_GC_PARAMS")).c_str(), 1);
    s_RootDomain = mono_jit_init_version("Korva Root Domain", kRuntimeVersion);
    if (!s_RootDomain)
        return false;
    // The class library's network classes read their settings through the
    // domain's configuration file, and fail without one (the first TLS stream
    // of a script). The file beside the assemblies need not exist: the
    // machine's settings then apply.
    if (!paths.empty())
        mono_domain_set_config(s_RootDomain, (paths[0] + "/").c_str(), "KorvaPlayer.config");

    mono_thread_set_main(mono_thread_current());
    s_MainScriptingThread = pthread_self();
    s_HasMainScriptingThread = true;
    MeasureScriptingLayout();
    InstallManagedObjectLinkHooks();
    InstallUnloadManagedReferenceWalker();

    if (s_RegisterInternalCalls)
        s_RegisterInternalCalls();
    for (void (*callback)() : s_ModuleCallbacks)
        callback();
    return true;
}

bool IsScriptingRuntimeRunning()
{
    return s_RootDomain != nullptr;
}

namespace
{
int s_ExitStatusOnStuckCleanup = 0;
// Far beyond a clean-up's own time (well under a second, a few under the
// sanitizers).
const double kCleanupDeadlineSeconds = 30.0;
} // namespace

void SetExitStatusOnStuckCleanup(int status)
{
    s_ExitStatusOnStuckCleanup = status;
}

void CleanupScriptingRuntime()
{
    // Shutting down, thread and thread-pool clean-up and the root domain's
    // clean-up are one call of the runtime. That call waits for the
    // runtime's threads, and a thread-pool worker that closes a socket (an
    // idle web connection) once the runtime's I/O selector has ended waits
    // for that selector for good: past a deadline the process ends with the
    // status it was ending with, saying so, instead of never ending.
    if (s_RootDomain)
    {
        KeepRuntimeLibrariesForLeakCheck();
        MonoDomain* domain = s_RootDomain;
        RunWithDeadline([domain] { mono_jit_cleanup(domain); }, kCleanupDeadlineSeconds, [] {
            ConsolePrint("Scripting: the runtime's clean-up has waited %.0f s for its threads; the process ends "
                         "without it\n",
                         kCleanupDeadlineSeconds);
            std::fflush(stdout);
            std::_Exit(s_ExitStatusOnStuckCleanup);
        });
    }
    s_RootDomain = nullptr;
    s_HasMainScriptingThread = false;
    delete s_PlatformDirectories;
    s_PlatformDirectories = nullptr;
}

bool IsPlatformAssembly(const char* path)
{
    std::string copy = path ? path : "";
    std::replace(copy.begin(), copy.end(), '\\', '/');
    size_t slash = copy.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : copy.substr(0, slash);
    const std::vector<std::string>& directories = GetPlatformDirectoryList();
    bool found = std::find(directories.begin(), directories.end(), folder) != directories.end();
    if (found)
        ConsolePrint("Platform assembly: %s (this message is harmless)\n", path);
    else
        ConsolePrint("Non platform assembly: %s (this message is harmless)\n", path);
    return found;
}

namespace
{
void PlatformAssemblyLoadHook(MonoAssembly* assembly, void*)
{
    MonoImage* image = mono_assembly_get_image(assembly);
    IsPlatformAssembly(image ? mono_image_get_filename(image) : "");
}
} // namespace

void InstallPlatformAssemblyCheck()
{
    // This runtime has no code-access security to switch off; the check is
    // reported for every assembly loaded from now on. The hook cannot be
    // removed, so it is installed once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    mono_install_assembly_load_hook(PlatformAssemblyLoadHook, nullptr);
}

// ---- Threads ------------------------------------------------------------------------

uintptr_t AttachCurrentThreadToScripting(MonoDomain* domain)
{
    Mutex::AutoLock lock(ThreadTableMutex());
    uintptr_t self = CallingThreadID();
    for (ScriptingThreadSlot& slot : s_ThreadSlots)
        if (slot.threadID == self)
        {
            ++slot.count;
            return self;
        }
    for (ScriptingThreadSlot& slot : s_ThreadSlots)
        if (slot.threadID == 0)
        {
            slot.threadID = self;
            slot.runtimeOwned = mono_domain_get() != nullptr;
            slot.thread = mono_thread_attach(domain);
            slot.count = 1;
            t_HoldsSlot = true;
            return self;
        }
    return 0;
}

bool DetachCurrentThreadFromScripting()
{
    Mutex::AutoLock lock(ThreadTableMutex());
    uintptr_t self = CallingThreadID();
    for (ScriptingThreadSlot& slot : s_ThreadSlots)
        if (slot.threadID == self)
        {
            if (--slot.count == 0)
            {
                if (!slot.runtimeOwned)
                    mono_thread_detach(slot.thread);
                slot = ScriptingThreadSlot();
                t_HoldsSlot = false;
            }
            return true;
        }
    return false;
}

bool IsCurrentThreadAttachedToScripting()
{
    return t_HoldsSlot || (s_HasMainScriptingThread && pthread_equal(s_MainScriptingThread, pthread_self()));
}

// ---- ScriptingManager ---------------------------------------------------------------

ScriptingClassPtr* g_ClassIDToScriptingClass = nullptr;
ScriptingVTablePtr* g_ClassIDToScriptingVTable = nullptr;

ScriptingManager::ScriptingManager(MemLabel label, ObjectCreationMode mode, IScriptingTypeProvider* provider)
    : GlobalGameManager(label, mode), m_MethodFactory(new ScriptingMethodFactory_Mono()),
      m_ClassCache(new ScriptingClassCache(provider)),
      m_MethodCache(new ScriptingMethodCache(m_MethodFactory.get(), m_ClassCache.get()))
{
    m_CommonClasses.Clear();
}

ScriptingManager::~ScriptingManager()
{
    // The method cache releases its handles through the factory, so it goes
    // first.
    m_MethodCache.reset();
    m_ClassCache.reset();
    m_MethodFactory.reset();
}

int ScriptingManager::GetClassIDForClass(ScriptingClassPtr klass) const
{
    auto found = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass,
                                  [](const std::pair<ScriptingClassPtr, int32_t>& entry, ScriptingClassPtr k)
                                  { return entry.first < k; });
    if (found != m_ClassToClassID.end() && found->first == klass)
        return found->second;
    return -1;
}

void ScriptingManager::RebuildClassIDMap()
{
    IScriptingObjectModel* model = GetScriptingObjectModel();
    std::vector<int> ids;
    if (model)
        model->FindDerivedClassIDs(kClassIDObject, ids);
    int largest = -1;
    for (int id : ids)
        largest = std::max(largest, id);
    m_ClassIDToClass.assign(largest >= 0 ? largest + 1 : 1, nullptr);
    g_ClassIDToScriptingClass = m_ClassIDToClass.data();

    m_ClassToClassID.clear();
    ScriptingClassPtr engineObject = m_ClassCache->FindClass("KorvaEngine", "Object");
    auto candidate = [&](int classID) -> ScriptingClassPtr
    {
        std::string name = model->ClassIDToName(classID);
        if (name.empty())
            return nullptr;
        ScriptingClassPtr klass = m_ClassCache->FindClass("KorvaEngine", name.c_str());
        return klass && IsScriptingSubclassOf(klass, engineObject) ? klass : nullptr;
    };
    for (int id : ids)
    {
        ScriptingClassPtr own = candidate(id);
        ScriptingClassPtr mapped = own;
        for (int walk = id; !mapped && walk != kClassIDObject;)
        {
            walk = model->GetSuperClassID(walk);
            mapped = candidate(walk);
        }
        m_ClassIDToClass[id] = mapped;
        if (own)
        {
            auto at = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), own,
                                       [](const std::pair<ScriptingClassPtr, int32_t>& e, ScriptingClassPtr k)
                                       { return e.first < k; });
            if (at != m_ClassToClassID.end() && at->first == own)
                at->second = id;
            else
                m_ClassToClassID.insert(at, std::make_pair(own, (int32_t)id));
        }
    }
}

// ---- MonoManager --------------------------------------------------------------------

MonoManager::MonoManager(MemLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode, this)
{
    SetGameManagerAtIndex(kMonoManagerIndex, this);
    g_ClassIDToScriptingClass = nullptr;
    g_ClassIDToScriptingVTable = nullptr;
}

MonoManager::~MonoManager()
{
    g_ClassIDToScriptingClass = nullptr;
    g_ClassIDToScriptingVTable = nullptr;
    if (GetGameManagerOrNull(kMonoManagerIndex) == this)
        SetGameManagerAtIndex(kMonoManagerIndex, nullptr);
}

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The registry streams as a sequence of script references; reading
    // replaces it, remapping keeps what the remapper wrote back.
    std::vector<MonoScriptReference> scripts;
    for (int32_t id : m_Scripts)
        scripts.push_back(MonoScriptReference{id});
    transfer.Transfer(scripts, "m_Scripts");
    if (transfer.IsReading() || transfer.IsRemapping())
    {
        m_Scripts.clear();
        for (const MonoScriptReference& script : scripts)
            m_Scripts.insert(script.instanceID);
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

bool HasMonoManager()
{
    return GetGameManagerOrNull(kMonoManagerIndex) != nullptr;
}

void SetMonoManager(MonoManager* manager)
{
    SetGameManagerAtIndex(kMonoManagerIndex, manager);
}

MonoManager& GetMonoManager()
{
    return *static_cast<MonoManager*>(GetGameManagerOrNull(kMonoManagerIndex));
}

ScriptingManager& GetScriptingManager()
{
    return GetMonoManager();
}

void MonoManager::PostLoad(int)
{
    std::vector<bool> mask(m_AssemblyNames.size(), false);
    if (!mask.empty())
        mask[0] = true;
    if (m_AssemblyNames.size() >= 3)
        for (size_t i = 2; i < m_AssemblyNames.size(); ++i)
            mask[i] = IsRegularFile(MakeAbsolutePath(JoinPath("Managed", m_AssemblyNames[i])));
    if (ReloadAssembly() == kReloadFailed)
        return;
    CompleteReload(mask);
}

int MonoManager::ReloadAssembly()
{
    ConsolePrint("Begin MonoManager ReloadAssembly\n");
    m_ReloadStartTime = MonotonicSeconds();
    if (!m_Images.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Script components let go of their instances and method tables first,
    // in execution order (ties by instance id), then every live object lets
    // go of its managed object before the caches and images are dropped.
    {
        dynamic_array<Object*> behaviours(kMemTempAlloc);
        FindObjectsOfClass(MonoBehaviour::GetClassIDStatic(), &behaviours, true);
        std::vector<std::pair<int, int32_t>> order;
        for (Object* object : behaviours)
        {
            MonoScript* script = static_cast<MonoBehaviour*>(object)->GetScript();
            order.emplace_back(script ? script->GetExecutionOrder() : 0, object->GetInstanceID());
        }
        std::sort(order.begin(), order.end());
        for (const auto& entry : order)
            if (MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(ObjectFromInstanceID(entry.second)))
                behaviour->ReleaseMonoInstance();
    }
    if (IScriptingObjectModel* model = GetScriptingObjectModel())
    {
        std::vector<int> ids;
        model->FindObjectIDsOfClass(kClassIDObject, ids);
        for (int id : ids)
            if (NativeObject* object = model->ObjectFromInstanceID(id))
                if (model->GetCachedScriptingObject(object))
                    model->SetCachedScriptingObject(object, nullptr);
    }

    m_CommonClasses.Clear();
    m_MethodCache->Clear();
    m_ClassCache->Clear();

    LoadAssemblies(std::vector<bool>(2, false));
    InstallPlatformAssemblyCheck();
    std::vector<bool> engineOnly(2, false);
    engineOnly[0] = true;
    bool failed = LoadAssemblies(engineOnly);
    mono_gc_collect(mono_gc_max_generation());

    if (failed)
    {
        ClearAfterFailedReload();
        return kReloadFailed;
    }
    return kReloadOk;
}

void MonoManager::ClearAfterFailedReload()
{
    std::fill(m_Images.begin(), m_Images.end(), nullptr);
    m_ClassIDToClass.clear();
    m_ClassIDToVTable.clear();
    g_ClassIDToScriptingClass = nullptr;
    g_ClassIDToScriptingVTable = nullptr;
    m_CommonClasses.Clear();
}

bool MonoManager::LoadAssemblies(const std::vector<bool>& mask)
{
    bool failed = false;
    bool engineAttempted = false;
    size_t count = std::min(m_AssemblyNames.size(), mask.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (!mask[i])
        {
            if (i < m_Images.size())
                m_Images[i] = nullptr;
            continue;
        }
        if (m_Images.size() < i + 1)
            m_Images.resize(i + 1, nullptr);
        if (i < 2 && m_Images[i])
            continue;

        const std::string& name = m_AssemblyNames[i];
        std::string path = MakeAbsolutePath(JoinPath("Managed", name));
        std::vector<char> bytes;
        bool read = ReadFileToBytes(path, bytes);
        m_Images[i] = nullptr;

        MonoImage* loadedImage = nullptr;
        if (read)
        {
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoImage* image = bytes.empty() ? nullptr
                                             : mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(),
                                                                                   1, &status, 0, path.c_str());
            if (!image)
                ConsolePrint("Failed loading assembly %s\n", name.c_str());
            else
            {
                ConsolePrint("Loading %s into Korva Child Domain\n", path.c_str());
                MonoAssembly* assembly = mono_assembly_load_from_full(image, path.c_str(), &status, 0);
                if (!assembly)
                {
                    mono_image_close(image);
                    ConsolePrint("Failed loading assembly '%s'\n", name.c_str());
                }
                else
                {
                    loadedImage = mono_assembly_get_image(assembly);
                    mono_image_close(image);
                }
            }
        }
        if (i < 2)
            engineAttempted = true;
        if (loadedImage)
        {
            m_Images[i] = loadedImage;
            if (i == 0)
                MeasureEngineObjectLayout(mono_class_from_name(loadedImage, "KorvaEngine", "Object"));
        }
        else
        {
            std::string message = "Loading script assembly \"" + name + "\" failed!";
            EmitLogMessage(message.c_str(), 0, kManagerFile, __LINE__, kLogModeScriptingAssemblyError, 0, 0);
            failed = true;
        }
    }
    if (engineAttempted)
    {
        if (MonoMethod* method = FindEngineMethod("UnhandledExceptionHandler", "RegisterUECatcher"))
        {
            ScriptingExceptionPtr exception = nullptr;
            InvokeRuntimeMethodChecked(method, nullptr, &exception);
        }
    }
    return failed;
}

namespace
{
// The engine module's own start-up (it makes the log writer the managed
// console output), once its assembly is loaded.
void RunEngineModuleInitializer()
{
    ScriptingMethodPtr initialize = FindEngineMethod("EngineModuleInitializer", "Initialize");
    if (!initialize)
        return;
    ScriptingExceptionPtr exception = nullptr;
    InvokeRuntimeMethodChecked(initialize, nullptr, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}
} // namespace

bool MonoManager::CompleteReload(const std::vector<bool>& mask)
{
    bool failed = LoadAssemblies(mask);
    RebuildClassIDMap();
    RebuildCommonClasses();
    if (IScriptingObjectModel* model = GetScriptingObjectModel())
    {
        std::vector<int> ids;
        model->FindObjectIDsOfClass(kClassIDMonoBehaviour, ids);
        if (!ids.empty())
            ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
        ids.clear();
        model->FindObjectIDsOfClass(kClassIDMonoScript, ids);
        if (!ids.empty())
            ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    }
    ConsolePrint("- Completed reload, in %6.3f seconds\n", MonotonicSeconds() - m_ReloadStartTime);
    RunEngineModuleInitializer();
    return failed;
}

namespace
{
void ForgetScriptingClassIDs();
} // namespace

void MonoManager::RebuildClassIDMap()
{
    // The classes of the assemblies just loaded are new ones.
    ForgetScriptingClassIDs();
    ScriptingManager::RebuildClassIDMap();
    m_ClassIDToVTable.assign(m_ClassIDToClass.size(), nullptr);
    MonoDomain* domain = mono_domain_get();
    for (size_t i = 0; i < m_ClassIDToClass.size(); ++i)
        if (m_ClassIDToClass[i])
            m_ClassIDToVTable[i] = mono_class_vtable(domain, m_ClassIDToClass[i]);
    g_ClassIDToScriptingVTable = m_ClassIDToVTable.data();
}

ScriptingVTablePtr MonoManager::GetVTableForClassID(int classID) const
{
    if (classID < 0 || (size_t)classID >= m_ClassIDToVTable.size())
        return nullptr;
    return m_ClassIDToVTable[classID];
}

ScriptingObjectPtr CreateScriptingObjectForClassID(int classID)
{
    if (!HasMonoManager())
        return nullptr;
    ScriptingVTablePtr vtable = GetMonoManager().GetVTableForClassID(classID);
    return vtable ? mono_object_new_specific(vtable) : nullptr;
}

namespace
{
// The engine's math records cross into native code as plain float (or
// byte) structs: check once per load that the managed side agrees.
void CheckEngineValueTypeLayouts(const CommonScriptingClasses& common)
{
    static const ManagedRecordField xy[] = {{"x", 0}, {"y", 4}};
    static const ManagedRecordField xyzw[] = {{"x", 0}, {"y", 4}, {"z", 8}, {"w", 12}};
    static const ManagedRecordField rgba[] = {{"r", 0}, {"g", 4}, {"b", 8}, {"a", 12}};
    static const ManagedRecordField rgba32[] = {{"r", 0}, {"g", 1}, {"b", 2}, {"a", 3}};
    struct Record
    {
        ScriptingClassPtr klass;
        size_t size;
        const ManagedRecordField* fields;
        size_t count;
    } records[] = {
        {common.vector2, 8, xy, 2},       {common.vector3, 12, xyzw, 3}, {common.vector4, 16, xyzw, 4},
        {common.quaternion, 16, xyzw, 4}, {common.color, 16, rgba, 4},   {common.color32, 4, rgba32, 4},
    };
    for (const Record& record : records)
        if (record.klass)
            CheckManagedRecordLayout(record.klass, record.size, record.fields, record.count);
}
} // namespace

void MonoManager::RebuildCommonClasses()
{
    FillCommonClasses();
    CheckEngineValueTypeLayouts(m_CommonClasses);
    for (void (*callback)(const CommonScriptingClasses&) : s_CommonClassesLoadedCallbacks)
        callback(m_CommonClasses);
    if (ScriptingMethodHandle* setProjectFolder = m_CommonClasses.setProjectFolder)
    {
        std::string folder = s_DataFolder;
        if (!folder.empty())
            folder += "/";
        void* args[1] = {CreateScriptingStringFromStd(folder)};
        if (!IsCurrentThreadAttachedToScripting())
        {
            ErrorString("Thread is not attached to scripting runtime");
            return;
        }
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setProjectFolder->method, nullptr, args, &exception);
        if (exception)
            LogScriptingException((ScriptingExceptionPtr)exception, 0, "");
    }
}

void MonoManager::FillCommonClasses()
{
    void** entries = m_CommonClasses.Entries();
    for (int i = 0; i < kCommonScriptingClassCount; ++i)
    {
        const CommonScriptingClassEntry& entry = kCommonScriptingClassTable[i];
        void* value = nullptr;
        switch (entry.fill)
        {
        case kFillNone:
            break;
        case kFillEngine:
            value = m_ClassCache->FindClass("KorvaEngine", entry.className);
            if (!value)
                ErrorString(std::string("Unable to find type KorvaEngine.") + entry.className);
            break;
        case kFillClass:
            value = m_ClassCache->FindClass(entry.ns, entry.className);
            break;
        case kFillEngineClassLogged:
            value = GetEngineClass(entry.className, false);
            break;
        case kFillAllAssemblies:
            value = FindClassInAssemblies(entry.className, entry.ns);
            break;
        case kFillMethodLogged:
            value = m_MethodCache->FindMethod(entry.ns, entry.className, entry.methodName, 0);
            if (!value)
                ErrorString(std::string("Unable to find method ") + entry.methodName + " in " + entry.className);
            break;
        case kFillMethod:
            value = m_MethodCache->FindMethod(entry.ns, entry.className, entry.methodName, 0);
            break;
        case kFillEnumClass:
            value = mono_get_enum_class();
            break;
        case kFillFloatArray:
            value = m_CommonClasses.floatSingle ? mono_array_class_get(m_CommonClasses.floatSingle, 1) : nullptr;
            break;
        }
        entries[i] = value;
    }
}

ScriptingClassPtr MonoManager::GetEngineClass(const char* name, bool quiet)
{
    MonoImage* engine = GetImage(0);
    MonoClass* klass = engine ? mono_class_from_name(engine, "KorvaEngine", name) : nullptr;
    if (!klass && !quiet)
        ErrorString(std::string("Mono Class ") + name +
                    " couldn't be found! This might lead to random crashes later on!");
    return klass;
}

ScriptingClassPtr MonoManager::FindClassInAssemblies(const char* name, const char* ns)
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), ns, name))
        return klass;
    for (MonoImage* image : m_Images)
        if (image)
            if (MonoClass* klass = mono_class_from_name(image, ns, name))
                return klass;
    return nullptr;
}

int MonoManager::GetAssemblyIndex(const std::string& assemblyName) const
{
    auto found = std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), assemblyName);
    return found == m_AssemblyNames.end() ? -1 : (int)(found - m_AssemblyNames.begin());
}

ScriptingClassPtr MonoManager::FindScriptClass(const std::string& assemblyName, const std::string& ns,
                                               const std::string& className)
{
    int index = GetAssemblyIndex(assemblyName);
    MonoImage* image = nullptr;
    if (index >= 0)
        image = GetImage((size_t)index);
    else
    {
        MonoAssemblyName* parsed = mono_assembly_name_new(assemblyName.c_str());
        if (parsed)
        {
            if (MonoAssembly* loaded = mono_assembly_loaded(parsed))
                image = mono_assembly_get_image(loaded);
            mono_assembly_name_free(parsed);
        }
    }
    return image ? mono_class_from_name(image, ns.c_str(), className.c_str()) : nullptr;
}

int MonoManager::GetImageIndex(ScriptingImagePtr image) const
{
    auto found = std::find(m_Images.begin(), m_Images.end(), image);
    return found == m_Images.end() ? -1 : (int)(found - m_Images.begin());
}

void MonoManager::RegisterScript(int scriptInstanceID)
{
    m_Scripts.insert(scriptInstanceID);
}

template <typename Match> int MonoManager::FindScriptMatching(Match match)
{
    IScriptingObjectModel* model = GetScriptingObjectModel();
    if (!model)
        return 0;
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        ScriptIdentity identity;
        if (!model->GetScriptIdentity(*it, identity))
        {
            it = m_Scripts.erase(it);
            continue;
        }
        if (match(identity))
            return *it;
        ++it;
    }
    return 0;
}

int MonoManager::FindScriptByClassName(const std::string& className)
{
    return FindScriptMatching([&](const ScriptIdentity& s) { return s.className == className; });
}

int MonoManager::FindScript(const std::string& className, const std::string& ns, const std::string& assemblyName)
{
    return FindScriptMatching([&](const ScriptIdentity& s)
                              { return s.className == className && s.ns == ns && s.assemblyName == assemblyName; });
}

int MonoManager::FindScriptByClass(ScriptingClassPtr klass)
{
    return FindScriptMatching([&](const ScriptIdentity& s) { return s.klass == klass; });
}

// ---- Lookups by name ---------------------------------------------------------------

ScriptingMethodPtr FindEngineMethod(const char* className, const char* methodName)
{
    if (!HasMonoManager())
        return nullptr;
    static const char* const kNamespaces[] = {"KorvaEngine", "KorvaEditor", "KorvaEditorInternal"};
    for (const char* ns : kNamespaces)
        if (MonoClass* klass = GetMonoManager().FindClassInAssemblies(className, ns))
            return mono_class_get_method_from_name(klass, methodName, -1);
    return nullptr;
}

void PostprocessStackTraceText(const std::string& text, std::string& out)
{
    if (!HasMonoManager())
        return;
    ScriptingMethodHandle* postprocess = GetMonoManager().GetCommonClasses().postprocessStacktrace;
    if (!postprocess)
        return;
    if (!IsCurrentThreadAttachedToScripting())
    {
        ErrorString("Thread is not attached to scripting runtime");
        return;
    }
    MonoBoolean strip = 1;
    void* args[2] = {CreateScriptingStringFromStd(text), &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(postprocess->method, nullptr, args, &exception);
    if (exception)
    {
        ConsolePrint("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToStdString((MonoString*)result);
}

namespace
{
// The engine class id of each managed class asked about, for the object
// model that answered: a script's fields are classified by it each time an
// instance is written, read or remapped, and the answer (a walk up the
// class's bases with a name look-up at each engine class) only changes with
// the loaded assemblies or the model.
struct ScriptingClassIDCache
{
    Mutex mutex;
    IScriptingObjectModel* model = nullptr;
    std::unordered_map<ScriptingClassPtr, int> ids;
};

ScriptingClassIDCache& ClassIDCache()
{
    static ScriptingClassIDCache* cache = new ScriptingClassIDCache();
    return *cache;
}

void ForgetScriptingClassIDs()
{
    ScriptingClassIDCache& cache = ClassIDCache();
    Mutex::AutoLock lock(cache.mutex);
    cache.ids.clear();
}

int FindClassIDForScriptingClass(IScriptingObjectModel& model, ScriptingClassPtr klass)
{
    for (; klass; klass = mono_class_get_parent(klass))
    {
        if (std::strcmp(mono_class_get_namespace(klass), "KorvaEngine") != 0)
            continue;
        std::string name = mono_class_get_name(klass);
        if (name == "ScriptableObject")
            name = "MonoBehaviour";
        int classID = model.ClassIDFromName(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}
} // namespace

int GetClassIDForScriptingClass(ScriptingClassPtr klass)
{
    IScriptingObjectModel* model = GetScriptingObjectModel();
    if (!model || !klass)
        return -1;
    ScriptingClassIDCache& cache = ClassIDCache();
    {
        Mutex::AutoLock lock(cache.mutex);
        if (cache.model != model)
        {
            cache.ids.clear();
            cache.model = model;
        }
        auto found = cache.ids.find(klass);
        if (found != cache.ids.end())
            return found->second;
    }
    int classID = FindClassIDForScriptingClass(*model, klass);
    Mutex::AutoLock lock(cache.mutex);
    if (cache.model == model)
        cache.ids.emplace(klass, classID);
    return classID;
}
