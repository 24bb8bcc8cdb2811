#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

#include <mono/metadata/mono-debug.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Runtime/Mono/EngineMessages.h"
#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"

void RegisterNativeProbeCalls();

#ifdef KORVA_FULL_AOT
extern "C" void KorvaRegisterAotModules(void);
#endif

// ---- TestObjectModel ---------------------------------------------------------------

TestObjectModel::TestObjectModel()
{
    classes = {{0, {"Object", -1}},    {1, {"GameObject", 0}},    {2, {"Component", 0}},
               {4, {"Transform", 2}},  {8, {"Behaviour", 2}},     {114, {"MonoBehaviour", 8}},
               {49, {"TextAsset", 0}}, {115, {"MonoScript", 49}}, {200, {"Vector3", 0}}};
}

NativeObject* TestObjectModel::CreateObject(int classID)
{
    NativeObject* object = new NativeObject();
    object->classID = classID;
    object->instanceID = nextInstanceID;
    nextInstanceID -= 2;
    objects[object->instanceID] = object;
    return object;
}

void TestObjectModel::DestroyObject(NativeObject* object)
{
    SetCachedScriptingObject(object, nullptr);
    objects.erase(object->instanceID);
    delete object;
}

NativeObject* TestObjectModel::ObjectFromInstanceID(int instanceID)
{
    auto found = objects.find(instanceID);
    return found == objects.end() ? nullptr : found->second;
}

void TestObjectModel::SetCachedScriptingObject(NativeObject* object, ScriptingObjectPtr managed)
{
    if (managed)
    {
        object->handle = ScriptingGCHandleNew(managed);
        object->managed = managed;
        return;
    }
    if (!object->managed)
        return;
    SetCachedNativePointer(object->managed, nullptr);
    ScriptingGCHandleRelease(object->handle);
    object->handle = 0;
    object->managed = nullptr;
}

void TestObjectModel::FindObjectIDsOfClass(int classID, std::vector<int>& ids)
{
    for (auto& entry : objects)
        if (IsDerivedFrom(entry.second->classID, classID))
            ids.push_back(entry.first);
}

bool TestObjectModel::IsDerivedFrom(int classID, int baseClassID)
{
    for (int id = classID; id != -1;)
    {
        if (id == baseClassID)
            return true;
        auto found = classes.find(id);
        if (found == classes.end())
            return false;
        id = found->second.second;
    }
    return false;
}

void TestObjectModel::FindDerivedClassIDs(int baseClassID, std::vector<int>& ids)
{
    for (auto& entry : classes)
        if (IsDerivedFrom(entry.first, baseClassID))
            ids.push_back(entry.first);
}

std::string TestObjectModel::ClassIDToName(int classID)
{
    auto found = classes.find(classID);
    return found == classes.end() ? std::string() : found->second.first;
}

int TestObjectModel::ClassIDFromName(const std::string& name)
{
    for (auto& entry : classes)
        if (entry.second.first == name)
            return entry.first;
    return -1;
}

int TestObjectModel::GetSuperClassID(int classID)
{
    auto found = classes.find(classID);
    return found == classes.end() || found->second.second < 0 ? 0 : found->second.second;
}

bool TestObjectModel::GetScriptIdentity(int scriptInstanceID, ScriptIdentity& identity)
{
    auto found = scripts.find(scriptInstanceID);
    if (found == scripts.end())
        return false;
    identity = found->second;
    return true;
}

// ---- Helpers ---------------------------------------------------------------------------

LogCapture::LogCapture()
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
}

LogCapture::~LogCapture()
{
    Text();
}

const std::string& LogCapture::Text()
{
    if (!m_Done)
    {
        std::fflush(stdout);
        m_Text = testing::internal::GetCapturedStdout();
        m_Done = true;
    }
    return m_Text;
}

ScriptingObjectPtr CallStatic(const char* className, const char* methodName, ScriptingArgumentList* arguments,
                              ScriptingExceptionPtr* exception)
{
    ScriptingMethodHandle* method =
        GetMonoManager().GetMethodCache().FindMethod("KorvaTests", className, methodName, kScriptingMethodStaticOnly);
    EXPECT_NE(nullptr, method) << className << "." << methodName;
    if (!method)
        return nullptr;
    ScriptingExceptionPtr local = nullptr;
    ScriptingArgumentList none;
    return ScriptingMethodInvoke(method, nullptr, arguments ? *arguments : none, exception ? exception : &local);
}

std::string CallStaticString(const char* className, const char* methodName, ScriptingArgumentList* arguments)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = CallStatic(className, methodName, arguments, &exception);
    EXPECT_EQ(nullptr, exception) << className << "." << methodName << " threw";
    return ScriptingStringToStdString((ScriptingStringPtr)result);
}

ScriptingClassPtr TestClass(const char* name, const char* ns)
{
    return GetMonoManager().GetClassCache().FindClass(ns, name);
}

int UnboxInt(ScriptingObjectPtr boxed)
{
    return boxed ? *(int32_t*)mono_object_unbox(boxed) : -12345;
}

int CountOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// ---- The shared environment ---------------------------------------------------------

namespace
{
ScriptingTestWorld* s_World = nullptr;

void RegisterTestInternalCalls()
{
    RegisterScriptingBridgeInternalCalls();
    RegisterNativeProbeCalls();
}

void CopyFile(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

class ScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        s_World = new ScriptingTestWorld();
        char pattern[] = "/tmp/korva-scripting-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        s_World->dataFolder = pattern;
        std::string managed = s_World->dataFolder + "/Managed";
        std::filesystem::create_directories(managed);
        CopyFile(KORVA_ENGINE_DLL, managed + "/KorvaEngine.dll");
        CopyFile(SCRIPTING_TEST_SCRIPTS_DLL, managed + "/ScriptingTestScripts.dll");
        for (const char* symbols : {KORVA_ENGINE_DLL ".mdb", SCRIPTING_TEST_SCRIPTS_DLL ".mdb"})
            if (std::filesystem::exists(symbols))
                CopyFile(symbols, managed + "/" + std::filesystem::path(symbols).filename().string());
        std::ofstream(managed + "/Corrupt.dll") << "this is not an assembly";

        SetScriptingObjectModel(&s_World->model);
        SetEngineMessageTable({
            {"OnLevelWasLoaded", nullptr, 0, 100000, 1},
            {"OnApplicationPause", nullptr, 1, 100001, 1},
            {"OnNamedOnly", "SomeEngineClass", 2, -1, 1},
            {"OnFloatForInt", nullptr, 3, 100000, 1},
            {"OnNoParameters", nullptr, 4, 0, 1},
            {"OnTwoParameters", nullptr, 5, 100000, 1},
            {"OnPreCull", nullptr, 6, 0, 1 | 4},
            {"OnObjectMessage", nullptr, 7, 100003, 1},
            {"OnNotForScripts", nullptr, 8, 0, 0},
        });
        SetRegisterInternalCallsFunction(RegisterTestInternalCalls);
        SetScriptingDataFolder(s_World->dataFolder);

#ifdef KORVA_FULL_AOT
        KorvaRegisterAotModules();
#endif
        // Line numbers in managed stack traces.
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
        LogCapture capture;
        bool started = InitializeScriptingRuntime({managed, "/usr/lib/mono/4.5", "/usr/lib/mono/4.5/Facades"}, "/etc");
        if (started)
        {
            s_World->manager = new MonoManager();
            s_World->manager->SetAssemblyNames(
                {"KorvaEngine.dll", "KorvaEditor.dll", "Missing.dll", "Corrupt.dll", "ScriptingTestScripts.dll"});
            s_World->manager->PostLoad(0);
        }
        s_World->startupLog = capture.Text();
        ASSERT_TRUE(started) << s_World->startupLog;
    }

    void TearDown() override
    {
        delete s_World->manager;
        CleanupScriptingRuntime();
        std::filesystem::remove_all(s_World->dataFolder);
        SetScriptingObjectModel(nullptr);
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptingEnvironment());
} // namespace

ScriptingTestWorld& World()
{
    return *s_World;
}
