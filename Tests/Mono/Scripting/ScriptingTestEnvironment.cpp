/*
 * Brings up one engine and one Mono runtime for the whole test process, and holds the helpers the
 * tests share. A static initialiser hands the environment to GoogleTest; SetUp then builds a
 * temporary folder of assemblies, registers classes and managers, starts the runtime and creates
 * the MonoManager, and TearDown removes script objects before the runtime stops. Tests reach the
 * result through World(), call managed code with CallStatic and read printed messages with
 * LogCapture. The clock is shared as well: it moves only in RunPlayerFrame and keeps its value
 * from test to test.
 */
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/EngineMessages.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Classes/ScreenManagerIPhone.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Player/Time/PlayerClock.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkingModule.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"

void RegisterNativeProbeCalls();
void RecordComponentRuleTestClasses();
void RecordModuleHookTestClasses();

#include "Classes/RegisterMonoModulesAot.h"
#include "Tests/TempFolders.h"

// Defined only where compiled modules are linked (ScriptingTestsAot); null in
// the JIT build of the same objects.
extern "C" void KorvaRegisterAotModules(void) __attribute__((weak));

// ---- Engine objects --------------------------------------------------------------

// Messages the script cache tests check parameters against, beside the
// engine's own.
MessageRecord kTestNamedOnly("OnNamedOnly", -1, kSendToScripts, "SomeEngineClass");
MessageRecord kTestFloatForInt("OnFloatForInt", kIntParameter, kSendToScripts);
MessageRecord kTestNoParameters("OnNoParameters", kNoParameter, kSendToScripts);
MessageRecord kTestTwoParameters("OnTwoParameters", kIntParameter, kSendToScripts);
MessageRecord kTestObjectMessage("OnObjectMessage", kScriptObjectParameter, kSendToScripts);
// Has no kSendToScripts flag, unlike the records above.
MessageRecord kTestNotForScripts("OnNotForScripts", kNoParameter, 0);

// Settled at link time: the address of a weak function that nothing defines is null. Without the
// weak attribute the JIT build would not link.
bool RunsWithoutTheJit()
{
    return KorvaRegisterAotModules != nullptr;
}

int MessageIndex(const char* name)
{
    return GetMessageHandlerTable()->MessageNameToID(name);
}

Object* NewObject(int classID)
{
    return CreateObjectFromClassID(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

void DestroyTestObject(Object* object)
{
    DeleteObject(object);
}

// ---- Helpers ---------------------------------------------------------------------------

LogCapture::LogCapture()
{
    // Sends out what was printed earlier, which would otherwise land in the captured text.
    std::fflush(stdout);
    // GoogleTest allows one stdout capture at a time, so a LogCapture must have ended before the
    // next is made; the tests use blocks for this.
    testing::internal::CaptureStdout();
}

// Ends the capture if nobody asked for the text; otherwise stdout would stay redirected.
LogCapture::~LogCapture()
{
    Text();
}

// The first call ends the capture and keeps the text; later calls return the same text. What is
// printed after the first call is not in it, so call it once everything of interest has run.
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

// Runs a static method of a class in KorvaTests. Without an exception pointer a thrown exception
// goes into a local and is dropped, so a caller that cares must pass one.
ScriptingObjectPtr CallStatic(const char* className, const char* methodName, ScriptingArgumentList* arguments,
                              ScriptingExceptionPtr* exception)
{
    ScriptingMethodHandle* method =
        GetMonoManager().GetMethodCache().FindMethod("KorvaTests", className, methodName, kScriptingMethodStaticOnly);
    // Records a failure but lets the test go on, so callers have to cope with the null result.
    EXPECT_NE(nullptr, method) << className << "." << methodName;
    if (!method)
        return nullptr;
    ScriptingExceptionPtr local = nullptr;
    ScriptingArgumentList none;
    return ScriptingMethodInvoke(method, nullptr, arguments ? *arguments : none, exception ? exception : &local);
}

// Unlike CallStatic, turns a thrown exception into a test failure.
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

// The odd value for null keeps a failed call apart from a real 0.
int UnboxInt(ScriptingObjectPtr boxed)
{
    return boxed ? *(int32_t*)mono_object_unbox(boxed) : -12345;
}

// Matches don't overlap: "aa" in "aaa" is found at 0, the search goes on from 2, and the count is
// 1. The text looked for must not be empty, as the search moves on by its length.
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
// Set at the start of SetUp, so World() can be used from tests but not from static initialisers.
ScriptingTestWorld* s_World = nullptr;

// The player clock of the tests: it moves only when a frame is run.
double s_ClockSeconds = 0.0;

double ReadTestClock()
{
    return s_ClockSeconds;
}

// A manager of the class at its manager-table index.
template <class T> void MakeManager(int index)
{
    Object* manager = CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    // Reset comes before the table entry, so nobody can fetch a manager that has not been reset.
    manager->Reset();
    SetGameManagerAtIndex(index, manager);
}

// The system clipboard as the player binds it: the shell's copy buffer.
ScriptingStringPtr GetShellCopyBuffer()
{
    return CreateScriptingStringFromCString(GetSystemCopyBuffer().c_str());
}
void SetShellCopyBuffer(ScriptingStringPtr value)
{
    SetSystemCopyBuffer(ScriptingStringToStdString(value));
}

// Handed to the runtime as a callback instead of being called here. The clipboard names must match
// the managed methods exactly.
void RegisterTestInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GUIUtility::get_systemCopyBuffer", GetShellCopyBuffer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GUIUtility::set_systemCopyBuffer", SetShellCopyBuffer);
    RegisterScriptingBridgeInternalCalls();
    RegisterNativeProbeCalls();
    RegisterEngineApiInternalCalls();
    RegisterNetworkInternalCalls();
}

// Throws if the copy fails, for instance when the source file is absent.
void CopyFile(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// GoogleTest calls SetUp once before the first test and TearDown once after the last, so all tests
// share one runtime and what they leave in it.
class ScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        s_World = new ScriptingTestWorld();
        // Removed here at the end, or when the process exits where the
        // end is not reached.
        s_World->dataFolder = MakeProcessTempFolder("korva-scripting-");
        ASSERT_FALSE(s_World->dataFolder.empty());
        std::string managed = s_World->dataFolder + "/Managed";
        std::filesystem::create_directories(managed);
        CopyFile(KORVA_ENGINE_DLL, managed + "/KorvaEngine.dll");
        CopyFile(SCRIPTING_TEST_SCRIPTS_DLL, managed + "/ScriptingTestScripts.dll");
        // Debug symbols are optional and are copied under their own file names, beside their
        // assemblies.
        for (const std::string& symbols : {std::string(KORVA_ENGINE_DLL) + ".mdb", std::string(SCRIPTING_TEST_SCRIPTS_DLL) + ".mdb"})
            if (std::filesystem::exists(symbols))
                CopyFile(symbols, managed + "/" + std::filesystem::path(symbols).filename().string());
        // A file that exists but can't be loaded. The temporary stream closes at the end of the
        // statement, so the text is on disk before the runtime looks.
        std::ofstream(managed + "/Corrupt.dll") << "this is not an assembly";

        RecordMainThread();
        RegisterAndInitializeScriptingEngineClasses(
            {&RecordComponentRuleTestClasses, &RecordModuleHookTestClasses, &RegisterTextureClasses,
             &RegisterCameraClasses, &RegisterShaderClasses, &RegisterMaterialClasses, &RecordGeometryClasses,
             &RegisterGUIElementClasses, &RecordPhysicsClasses, &RecordAudioClasses,
             &RecordLegacyParticleClasses, &RecordPhysics2DClasses, &RecordParticleClasses, &RegisterAnimationModuleClasses, &RecordNavigationClasses,
             &RecordTerrainClasses, &RegisterProceduralClasses,
             &RecordNetworkingClasses});
        s_ClockSeconds = 100.0;
        // In place before the time manager is made and before the first PlayerLoop, so both see
        // the test clock at 100 seconds.
        SetPlayerClockFunction(&ReadTestClock);
        MakeManager<TimeManager>(kTimeManager);
        MakeManager<DelayedCallManager>(kDelayedCallManager);
        MakeManager<BuildSettings>(kBuildSettings);
        MakeManager<PhysicsManager>(kPhysicsManager);
        MakeManager<Physics2DSettings>(kPhysics2DSettings);
        MakeManager<NetworkManager>(kNetworkManager);
        MakeManager<MasterServerInterface>(kMasterServerInterface);
        // The time manager's first frame after a reset keeps its time; past
        // it, game time follows the test clock exactly.
        PlayerLoop();

        // The callback and the data folder are set before the runtime starts, as is the
        // registration of compiled modules, which Mono needs before it is initialised.
        SetRegisterInternalCallsFunction(RegisterTestInternalCalls);
        SetScriptingDataFolder(s_World->dataFolder);

        if (RunsWithoutTheJit())
            KorvaRegisterAotModules();
        // Covers both the start of the runtime and the manager's PostLoad, so startupLog holds the
        // messages of both.
        LogCapture capture;
        bool started = InitializeScriptingRuntime({managed, "/usr/lib/mono/4.5", "/usr/lib/mono/4.5/Facades"}, "/etc");
        if (started)
        {
            s_World->manager = static_cast<MonoManager*>(NewObject(MonoManager::GetClassIDStatic()));
            // KorvaEditor.dll and Missing.dll are not copied to the folder above and Corrupt.dll
            // is plain text, so the list mixes absent and unreadable files with the two real
            // assemblies, and the test scripts come last.
            s_World->manager->SetAssemblyNames(
                {"KorvaEngine.dll", "KorvaEditor.dll", "Missing.dll", "Corrupt.dll", "ScriptingTestScripts.dll"});
            s_World->manager->PostLoad(0);
        }
        // Taken before the assertion, which prints it; this also gives stdout back to the tests.
        s_World->startupLog = capture.Text();
        ASSERT_TRUE(started) << s_World->startupLog;
    }

    // The order matters: behaviours first, then game objects (class ID 1), then the scripts the
    // behaviours refer to, then the MonoManager, and only after these the runtime.
    void TearDown() override
    {
        // Script components and scripts go while the runtime still runs.
        for (int classID : {MonoBehaviour::GetClassIDStatic(), 1, MonoScript::GetClassIDStatic()})
        {
            dynamic_array<Object*> objects(kMemTempAlloc);
            FindObjectsOfClass(classID, &objects, true);
            for (Object* object : objects)
                if (ObjectFromInstanceID(object->GetInstanceID()))
                    DeleteObject(object);
        }
        DeleteObject(s_World->manager);
        CleanupScriptingRuntime();
        for (int index : {kBuildSettings, kDelayedCallManager, kTimeManager})
        {
            Object* manager = GetGameManagerOrNull(index);
            // The table entry is cleared before the delete, so nothing can look up a manager that
            // is being destroyed.
            SetGameManagerAtIndex(index, nullptr);
            if (manager)
                DeleteObject(manager);
        }
        SetPlayerClockFunction(nullptr);
        std::filesystem::remove_all(s_World->dataFolder);
    }
};

// The variable exists for its initialiser, which registers the environment before main runs the
// tests. GoogleTest owns the object and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptingEnvironment());
} // namespace

ScriptingTestWorld& World()
{
    return *s_World;
}

// Moves the clock first, so the frame already sees the new time: from 100.0 a step of 0.5 runs a
// frame at 100.5.
void RunPlayerFrame(float deltaTime)
{
    s_ClockSeconds += deltaTime;
    PlayerLoop();
}

InputManager* BeginTestInputManager(InputManager** owned)
{
    *owned = nullptr;
    // Uses an input manager that is already in the table; otherwise makes one and reports it in
    // owned, which stays null in the first case.
    if (!GetGameManagerOrNull(kInputManager))
    {
        *owned = static_cast<InputManager*>(
            CreateObjectFromClassID(InputManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        (*owned)->Reset();
        SetGameManagerAtIndex(kInputManager, *owned);
    }
    InputManager* input = GetInputManagerPtr();
    // Clears input left by an earlier test, which matters when the manager is shared.
    input->ResetInputAxes();
    return input;
}

// Pass the owned pointer that BeginTestInputManager wrote. A manager made there leaves the table
// and is deleted; with null, the one that was already there stays, with its axes reset.
void EndTestInputManager(InputManager* input, InputManager* owned)
{
    input->ResetInputAxes();
    if (owned)
    {
        SetGameManagerAtIndex(kInputManager, nullptr);
        DeleteObject(owned);
    }
}
