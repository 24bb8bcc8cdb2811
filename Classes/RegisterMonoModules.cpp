#include "Classes/RegisterMonoModules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/OSVersion.h"
#include "Classes/PluginEntryPoints.h"
#include "Platform/Foundation/SystemLog.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/TextureClasses.h"

#include <mono/jit/jit.h>

#include "Classes/RegisterMonoModulesAot.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Networking/NetworkingModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Terrain/TerrainModule.h"

// Defined only where compiled modules are linked (the full-AOT player); null
// elsewhere.
extern "C" const KorvaAotModule* KorvaLinkedAotModules(int* count) __attribute__((weak));
extern "C" void KorvaLoadAotAssemblyFiles(void) __attribute__((weak));

namespace
{
RuntimeSwitches s_Switches;
bool s_MirrorConsole = false;
int s_UnresolvedEntryPoints = 0;

const char* const kModules[] = {
    "Assembly-CSharp-firstpass",
    "Assembly-CSharp",
    "Connector",
    "ISocialnet",
    "DralmLib",
    "Mono.Posix",
    "Mono.Security",
    "RTL",
    "System.Configuration",
    "System.Core",
    "System.Security",
    "System.Xml",
    "System",
    "KorvaEngine",
    "mscorlib",
};

#define KORVA_ENTRY(name)                                                                                              \
    {                                                                                                                  \
#name, reinterpret_cast < void*>(&name)                                                                        \
    }
const PluginEntryPoint kEntryPoints[] = {
    KORVA_ENTRY(webViewPluginInit),
    KORVA_ENTRY(webViewPluginDestroy),
    KORVA_ENTRY(webViewPluginLoadURL),
    KORVA_ENTRY(webViewPluginSetVisibility),
    KORVA_ENTRY(webViewPluginSetFrame),
    KORVA_ENTRY(webViewPluginSetMargins),
    KORVA_ENTRY(_share),
    KORVA_ENTRY(_prewarm),
    KORVA_ENTRY(_addCustomActivity),
    KORVA_ENTRY(_isSocialnetConnected),
    KORVA_ENTRY(_isTwitterConnected),
    KORVA_ENTRY(iosInit),
    KORVA_ENTRY(iosLogin),
    KORVA_ENTRY(iosLogout),
    KORVA_ENTRY(iosSetShareDialogMode),
    KORVA_ENTRY(iosFeedRequest),
    KORVA_ENTRY(iosAppRequest),
    KORVA_ENTRY(iosSNSettingsPublishInstall),
    KORVA_ENTRY(iosSNAppEventsLogEvent),
    KORVA_ENTRY(iosSNAppEventsLogPurchase),
    KORVA_ENTRY(iosSNAppEventsSetLimitEventUsage),
    KORVA_ENTRY(iosGetDeepLink),
    KORVA_ENTRY(_GetIDFA),
    KORVA_ENTRY(vq_ad_init),
    KORVA_ENTRY(vq_ad_reportEvent),
    KORVA_ENTRY(InAppPurchase),
    KORVA_ENTRY(InAppPurchasesToCredit),
    KORVA_ENTRY(FinishInAppPurchase),
    KORVA_ENTRY(OpenWebView),
    KORVA_ENTRY(OpenWebBrowser),
    KORVA_ENTRY(KorvaNSObject_RetainObject),
    KORVA_ENTRY(KorvaNSObject_ReleaseObject),
    KORVA_ENTRY(KorvaNSError_Code),
    KORVA_ENTRY(KorvaNSError_Description),
    KORVA_ENTRY(KorvaNSError_Reason),
    KORVA_ENTRY(KorvaNSNotification_Name),
};
#undef KORVA_ENTRY
} // namespace

void DetectOSVersionAndConsole()
{
    DetectOSVersion(PlatformSystemVersion());
    std::fputs("\n", stdout);
    std::fflush(stdout);
    // A pipe or a terminal cannot seek: console lines then also go to the
    // system log, where the developer reads them.
    s_MirrorConsole = lseek(STDOUT_FILENO, 0, SEEK_CUR) < 0;
    SetConsoleHook(s_MirrorConsole ? ConsoleToNSLog : nullptr);
}

bool IsConsoleMirroredToSystemLog()
{
    return s_MirrorConsole;
}

// The system log takes whole lines: console text written in pieces (the
// managed console writes a line's text and its newline apart) is held per
// thread until its line ends.
int ConsoleToNSLog(int, const char* format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof(buffer), format ? format : "", args);
    thread_local std::string pending;
    pending += buffer;
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
    {
        SystemLog("%s", pending.substr(0, end).c_str());
        pending.erase(0, end + 1);
    }
    return 1;
}

int EnginePreInit(int argc, char** argv)
{
    RuntimeInitialize();
    // The scripting bridge's classes (scripts, script components, text
    // assets, the managed runtime's manager) join the class list beside the
    // player's, before the engine records it.
    static bool s_ScriptingClassesListed = false;
    if (!s_ScriptingClassesListed)
    {
        s_ScriptingClassesListed = true;
        RegisterModuleCallbacks(&RegisterScriptingBridgeClasses, nullptr);
        RegisterGeometryClassModule();
        RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
        RegisterModuleCallbacks(&RegisterCameraClasses, nullptr);
        RegisterModuleCallbacks(&RegisterGUIElementClasses, nullptr);
        RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr);
        RegisterModuleCallbacks(&RegisterShaderClasses, nullptr);
        RegisterPhysicsClassModule();
        // Lens flares are hidden by what the physics rays hit.
        SetFlareRaycastFunction(&PhysicsOcclusionRaycast);
        RegisterAudioModule();
        RegisterParticlesModule();
        RegisterLegacyParticlesModule();
        RegisterPhysics2DModule();
        RegisterTerrainModule();
        RegisterAnimationModule();
        RegisterNavigationModule();
        RegisterNetworkingModule();
        RegisterModuleCallbacks(&RegisterProceduralClasses, nullptr);
    }
    RecordCommandLine(argc, argv);
    return 1;
}

namespace
{
// Registers the modules compiled ahead of time and linked into this
// executable: those of the module list in its order, then any other linked
// module (the sample level's scripts). With any module linked the runtime
// then runs ahead-of-time code only; an executable without compiled modules
// (a JIT build) compiles the assemblies of the data folder's Managed folder
// instead, as it must to run them at all.
void RegisterLinkedAotModules()
{
    int linkedCount = 0;
    const KorvaAotModule* linked = KorvaLinkedAotModules ? KorvaLinkedAotModules(&linkedCount) : nullptr;
    if (!linked || linkedCount == 0)
        return;
    std::vector<bool> registered(size_t(linkedCount), false);
    int listed = 0;
    const char* const* names = ManagedModuleNames(&listed);
    for (int i = 0; i < listed; ++i)
        for (int j = 0; j < linkedCount; ++j)
            if (!registered[j] && std::strcmp(linked[j].name, names[i]) == 0)
            {
                mono_aot_register_module(reinterpret_cast<void**>(*linked[j].info));
                registered[j] = true;
            }
    for (int j = 0; j < linkedCount; ++j)
        if (!registered[j])
            mono_aot_register_module(reinterpret_cast<void**>(*linked[j].info));
    if (KorvaLoadAotAssemblyFiles)
        KorvaLoadAotAssemblyFiles();
    mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
}
} // namespace

void RegisterAotModulesAndPInvokes()
{
    s_Switches.aotOnly = true;
    s_Switches.gyroscopeEnabled = false;
    s_Switches.rememberCompiledCode = false;
    RegisterLinkedAotModules();

    // Scripts resolve the entry points through the executable's exported
    // symbols; each must resolve to the function of the table.
    s_UnresolvedEntryPoints = 0;
    void* self = dlopen(nullptr, RTLD_NOW);
    for (const PluginEntryPoint& e : kEntryPoints)
    {
        void* found = self ? dlsym(self, e.name) : nullptr;
        if (found != e.function)
        {
            ++s_UnresolvedEntryPoints;
            ErrorString(std::string("Plug-in entry point ") + e.name + " is not exported by the executable");
        }
    }
    if (self)
        dlclose(self);
}

const RuntimeSwitches& GetRuntimeSwitches()
{
    return s_Switches;
}

const char* const* ManagedModuleNames(int* count)
{
    *count = int(sizeof(kModules) / sizeof(kModules[0]));
    return kModules;
}

const PluginEntryPoint* PluginEntryPoints(int* count)
{
    *count = int(sizeof(kEntryPoints) / sizeof(kEntryPoints[0]));
    return kEntryPoints;
}

int UnresolvedPluginEntryPoints()
{
    return s_UnresolvedEntryPoints;
}
