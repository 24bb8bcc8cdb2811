#include "Classes/PlayerStartup.h"
#include "Classes/GameCenterService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classes/DeviceQueries.h"
#include "Classes/Korva/KorvaRenderingSurface.h"
#include "Classes/Korva/DisplayManager.h"
#include "Platform/Views/WebView.h"
#include "Platform/Notifications/LocalNotifications.h"
#include "Classes/HardwareStatistics.h"
#include "Classes/MoviePlayer.h"
#include "Classes/iPhoneWWW.h"
#include "Runtime/Core/Utilities/BoolPreferences.h"
#include "Classes/Korva/GLESHelpers.h"
#include "Classes/KorvaAppController.h"
#include "Classes/ShaderTextureServices.h"
#include "Classes/KorvaView.h"
#include "Classes/MotionSensors.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/PlayerPrefs.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/RegisterMonoModules.h"
#include "Classes/WebCam.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ScriptMessageQueue.h"
#include "Classes/TouchInput.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Input/InputSource.h"
#include "Platform/Input/MotionManager.h"
#include "Platform/Input/ScriptedInput.h"
#include "Platform/Input/TouchTracker.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Geometry/Mesh/MeshSkinning.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/MouseEventDispatch.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingPropertyID.h"
#include "Runtime/Mono/Shell/ManagedRuntime.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Startup/PlayerEngineServices.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Player/Time/PlayerClock.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SavedPropertySheet.h"
#include "Runtime/Core/Cursor/CursorRegistry.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// What the device's capability rules and skinning jobs ask of the shell and
// the mesh code above it (the camera area installs the draw collector's).
void InstallGfxDeviceModuleServices()
{
    GfxDeviceCapsShellQueries caps;
    caps.physicalMemoryMB = QueryPhysicalMemoryMB;
    caps.deviceGeneration = QueryDeviceGeneration;
    caps.systemVersion = []() { return QuerySystemVersion().c_str(); };
    SetGfxDeviceCapsShellQueries(caps);

    GfxSkinningServices skinning;
    skinning.jobSize = sizeof(SkinMeshInfo);
    skinning.setOutput = [](void* record, void* output)
    { static_cast<SkinMeshInfo*>(record)->destination = static_cast<uint8_t*>(output); };
    skinning.skinJob = SkinMeshJob;
    skinning.releaseSource = [](void* record) { static_cast<SkinMeshInfo*>(record)->FreeStorage(); };
    SetGfxSkinningServices(skinning);
}
} // namespace

namespace
{
bool s_RenderingInitialized = false;
TouchTracker s_TouchTracker;

// One-shot flags set by platform callbacks and consumed by the next frame.
bool s_DisplaysUpdated = false;
bool s_BannerActionFinished = false;
bool s_BannerLoaded = false;
bool s_InterstitialLoaded = false;
DeferredEventCounts s_DeliveredCounts;

// The engine's managed static methods that the shell calls are entries of
// the script manager's common classes, filled when it loads the engine
// assembly (which logs the missing ones). Read at each call: the entries
// belong to the current load of the assemblies.
ScriptingMethodHandle* CommonMethod(ScriptingMethodHandle* CommonScriptingClasses::*entry)
{
    if (!IsManagedRuntimeReady() || !HasMonoManager())
        return nullptr;
    return GetMonoManager().GetCommonClasses().*entry;
}

// A managed exception is logged by the call and then dropped.
void InvokeEngineCallback(ScriptingMethodHandle* CommonScriptingClasses::*entry, void** args)
{
    ScriptingMethodHandle* method = CommonMethod(entry);
    if (!method)
        return;
    ScriptingExceptionPtr exception = nullptr;
    InvokeRuntimeMethodChecked(method->method, args, &exception);
}

void DeliverFlag(bool& flag, ScriptingMethodHandle* CommonScriptingClasses::*entry, unsigned& count)
{
    if (flag)
    {
        InvokeEngineCallback(entry, nullptr);
        ++count;
    }
    flag = false;
}

// A loading thread's stay in the managed runtime (see attachLoadingThread).
thread_local ScopedScriptingThreadAttach* t_LoadingThreadAttach = nullptr;

void AttachLoadingThread()
{
    if (!t_LoadingThreadAttach)
        t_LoadingThreadAttach = new ScopedScriptingThreadAttach();
}

void DetachLoadingThread()
{
    delete t_LoadingThreadAttach;
    t_LoadingThreadAttach = nullptr;
}

void ApplyPendingScreenResolution()
{
    if (ScreenManagerIPhone* sm = GetScreenManagerPtr())
        sm->ApplyRequestedResolution();
}

void SendQueuedScriptMessages()
{
    GetScriptMessageQueue().SendMessage();
}

const char* GfxVersionText()
{
    return IsGfxDevice() ? gGraphicsCaps.versionString.c_str() : "";
}

void FinishGfxWork()
{
    GfxDeviceFinish();
}

// The time keeping reads the run loop's clock: virtual refreshes in headless
// runs, so N display ticks are N frames of exactly the same length.
double RunLoopClockSeconds()
{
    return RunLoop::Main().Now();
}

// The cameras' window is the screen manager's drawing size; a camera that
// follows it recomputes its aspect when it changes.
void UpdateCameraWindowRect()
{
    ScreenManagerIPhone* sm = GetScreenManagerPtr();
    if (!sm || !HasRenderManager())
        return;
    const Rectf window(0.0f, 0.0f, float(sm->GetWidth()), float(sm->GetHeight()));
    if (window != GetRenderManager().GetWindowRect())
        GetRenderManager().SetWindowRect(window);
}

void RenderOnscreenCameras()
{
    UpdateCameraWindowRect();
    if (HasRenderManager())
        GetRenderManager().RenderCameras();
}

void RenderOffscreenCameras()
{
    UpdateCameraWindowRect();
    if (HasRenderManager())
        GetRenderManager().RenderOffscreenCameras();
}

void PresentFrameHook()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->PresentFrame();
}

ScreenManagerIPhone* ShellScreenManager()
{
    return GetScreenManagerPtr();
}

// One "/" between the parts, never doubled.
std::string JoinShellPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + "/" + b;
}
} // namespace

namespace
{
// The frame's device steps, on the device the start-up created (none: the
// step is skipped as if the device answered the default).
bool DeviceIsInsideFrame()
{
    return !IsGfxDevice() || GetGfxDevice().IsInsideFrame();
}
void DeviceBeginFrame()
{
    if (IsGfxDevice())
        GetGfxDevice().BeginFrame();
}
bool DeviceIsInvalidState()
{
    return IsGfxDevice() && !GetGfxDevice().IsValidState();
}
bool DeviceHandleInvalidState()
{
    return !IsGfxDevice() || GetGfxDevice().HandleInvalidState();
}
bool DeviceIsValid()
{
    return !IsGfxDevice() || GetGfxDevice().IsValidState();
}
void DeviceEndFrame()
{
    if (IsGfxDevice())
        GetGfxDevice().EndFrame();
}
void DeviceResetFrameStats()
{
    if (IsGfxDevice())
        GetGfxDevice().ResetFrameStats();
}

int ShaderPropertyIDFromName(const char* name)
{
    FastPropertyName property;
    return property.SetFromString(name);
}

// The message queue's receivers: the active game object at a path, and the
// delivery of a method call to its scripts.
void* FindActiveGameObjectForMessage(const char* path)
{
    Transform* transform = FindGameObjectByPath(path);
    return transform ? transform->GetGameObjectPtr() : nullptr;
}

bool SendQueuedMessageToScripts(void* gameObject, const char* method, MonoObject* argument)
{
    return SendMessageToGameObject(*static_cast<Korva::GameObject*>(gameObject), method, argument);
}

// The memory manager's end-of-frame hook (final 1 at process tear-down).
void AllocatorFrameMaintenance(int final)
{
    GetAllocatorRouter().EndFrame(final);
}

// The engine shutdown drops the log listeners with the rest of its caches.
void ReleaseEngineCaches()
{
    ClearLogListeners();
}

bool DeviceSupportsSRGB()
{
    return GetGfxDevicePtr() != nullptr && gGraphicsCaps.supportsSRGB;
}

bool GfxDeviceExists()
{
    return GetGfxDevicePtr() != nullptr;
}

uint32_t CursorTextureDeviceID(Object* object)
{
    Texture* texture = CastToClass<Texture>(object);
    return texture ? texture->GetTextureID() : 0;
}

// The colour space the renderer works in: the player settings' choice as the
// device allows it.
int PlayerActiveColorSpace()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetActiveColorSpace() : 0;
}
} // namespace

namespace
{
// The yes/no preferences ("StatsDone" among them) are player preferences,
// saved at once so that a later run sees them.
class PlayerPrefsStringStore : public StringPreferenceStore
{
public:
    std::string GetString(const std::string& key, const std::string& defaultValue) override
    {
        return PlayerPrefs::GetString(key, defaultValue);
    }
    bool SetString(const std::string& key, const std::string& value) override
    {
        const bool stored = PlayerPrefs::SetString(key, value);
        PlayerPrefs::Save();
        return stored;
    }
};
} // namespace

// The quality levels keep the chosen level in the player preferences and
// push a level's texture settings and resolution needs to the engine.
void InstallQualitySettingsServices()
{
    QualitySettingsServices& quality = GetQualitySettingsServices();
    quality.prefsGetInt = [](const char* key, int defaultValue) { return PlayerPrefs::GetInt(key, defaultValue); };
    quality.prefsSetInt = [](const char* key, int value) { PlayerPrefs::SetInt(key, value); };
    quality.setAnisotropicFilteringMode = [](int mode) { Texture::SetAnisotropicFilteringMode(mode, false); };
    quality.setMasterTextureLimit = [](int limit, bool reload) { Texture::SetMasterTextureLimit(limit, reload); };
    quality.getResolutionRequest = [](int* width, int* height, int* fullScreen, int* refreshRate)
    {
        const ScreenManager& screen = GetScreenManager();
        *width = screen.GetRequestedWidth();
        *height = screen.GetRequestedHeight();
        *fullScreen = screen.GetRequestedFullScreen();
        *refreshRate = -1;
    };
    quality.getCurrentResolution = [](int* width, int* height, bool* fullScreen, int* refreshRate)
    {
        const ScreenManager& screen = GetScreenManager();
        const ScreenManager::Resolution current = screen.GetCurrentResolution();
        *width = current.width;
        *height = current.height;
        *fullScreen = screen.IsFullScreen();
        *refreshRate = current.refreshRate;
    };
    quality.requestResolution = [](int width, int height, bool fullScreen, int refreshRate)
    { GetScreenManager().RequestResolution(width, height, fullScreen, refreshRate); };
}

void InstallShellHooks()
{
    InstallQualitySettingsServices();
    static PlayerPrefsStringStore s_PreferenceStore;
    SetStringPreferenceStore(&s_PreferenceStore);
    InstallPlayerEngineServices();
    PlayerRuntimeServices& runtime = GetPlayerRuntimeServices();
    runtime.setDisplayFrameInterval = SetDisplayLinkFrameRate;
    runtime.gfxFinishPendingWork = FinishGfxWork;
    runtime.shutdownManagedRuntime = CleanupManagedRuntime;
    runtime.attachLoadingThread = AttachLoadingThread;
    runtime.detachLoadingThread = DetachLoadingThread;
    runtime.createJobScheduler = CreateJobScheduler;
    runtime.startHardwareStatistics = StartHardwareStatistics;
    runtime.releaseHardwareStatistics = ReleaseHardwareStatistics;
    runtime.releaseJobScheduler = DestroyJobScheduler;
    runtime.releaseEngineCaches = ReleaseEngineCaches;
    runtime.memoryFrameMaintenance = AllocatorFrameMaintenance;
    // The pause, the resume and the clean-up at shutdown: the process may be
    // suspended or end after them, so they wait for the disk.
    runtime.synchronizePlayerPrefs = PlayerPrefs::SaveAndWait;
    runtime.resetTouches = ShutdownTouchInput;

    // The shell's work inside the frame, at the steps where the frame runs it;
    // the cameras render into the main display's surface.
    InstallCameraFrameServices();
    InstallIMGUIServices();
    PlayerFrameServices& frame = GetPlayerFrameServices();
    frame.renderOffscreenCameras = RenderOffscreenCameras;
    frame.renderOnscreenCameras = RenderOnscreenCameras;
    frame.deliverDeferredPlatformEvents = DeliverDeferredPlatformEvents;
    frame.sendScriptMessages = SendQueuedScriptMessages;
    InstallMouseEventDispatch();
    frame.presentFrame = PresentFrameHook;
    frame.deviceIsInsideFrame = DeviceIsInsideFrame;
    frame.deviceBeginFrame = DeviceBeginFrame;
    frame.deviceIsInvalidState = DeviceIsInvalidState;
    frame.deviceHandleInvalidState = DeviceHandleInvalidState;
    frame.isDeviceValid = DeviceIsValid;
    frame.deviceEndFrame = DeviceEndFrame;
    frame.deviceResetFrameStats = DeviceResetFrameStats;
    frame.screenManagerApplyRequests = ApplyPendingScreenResolution;
    frame.memoryFrameMaintenance = AllocatorFrameMaintenance;

    ScriptMessageReceivers receivers;
    receivers.findActiveGameObject = FindActiveGameObjectForMessage;
    receivers.sendMessageToScripts = SendQueuedMessageToScripts;
    SetScriptMessageReceivers(receivers);

    // The engine's downloads are the shell's web requests.
    RegisterPlatformWebRequests();
    // The engine's webcam textures capture from the shell's cameras.
    InstallWebCamCapture();

    SetGfxSupportsSRGBQuery(DeviceSupportsSRGB);
    SetGfxDeviceAvailableQuery(GfxDeviceExists);
    // Cursor records are kept per device texture.
    SetCursorTextureDeviceIDFunction(CursorTextureDeviceID);
    SetActiveColorSpaceFunction(PlayerActiveColorSpace);

    SetPlayerClockFunction(RunLoopClockSeconds);

    GfxDeviceShellHooks gfx;
    gfx.createGfxDeviceForDisplay = CreateGfxDeviceForDisplay;
    gfx.presentMainDisplay = PresentMainDisplay;
    gfx.mainDisplayIsMultisampled = IsMainDisplayMSAAEnabled;
    gfx.mainDisplayColorSurface = GetMainDisplayColorSurface;
    gfx.mainDisplayKeepsFrame = MainDisplayKeepsFrame;
    SetGfxDeviceShellHooks(gfx);
    InstallGfxDeviceModuleServices();

    SetInternalCallRegistration(RegisterInternalCalls);
    SetPropertyNameToIDFunction(ShaderPropertyIDFromName);

    // The device's program parameter tables name their properties through
    // the property-name registry; the property sheets add their lookups
    // when the shader system installs them.
    GpuProgramPropertyServices programProperties = GetGpuProgramPropertyServices();
    programProperties.propertyNameToID = ShaderPropertyIDFromName;
    programProperties.findStateMatrixParam = FindStateMatrixParam;
    programProperties.findStateVectorParam = FindStateVectorParam;
    SetGpuProgramPropertyServices(programProperties);
    InstallShaderTextureServices();

    // Materials resolve their saved texture references to texture objects.
    SavedTextureServices savedTextures;
    savedTextures.fromInstanceID = [](int32_t id) -> Texture*
    { return CastToClass<Texture>(ObjectFromInstanceID(id)); };
    savedTextures.toInstanceID = [](Texture* texture) { return texture->GetInstanceID(); };
    SetSavedTextureServices(savedTextures);
}

void FailPlayerStartup(const char* message)
{
    ConsolePrint("   %s\n", message);
    std::fflush(stdout);
    std::exit(1);
}

void PlayerStartup(const std::string& bundlePath)
{
    const std::string dataFolder = JoinShellPath(bundlePath, "Data");
    const std::string managedFolder = JoinShellPath(dataFolder, "Managed");

    if (!InitializeManagedRuntime({managedFolder}, managedFolder, 1, ""))
        FailPlayerStartup("mono intialization failed");
    // The script manager loads the listed assemblies from the data folder's
    // "Managed" folder, and stack traces name files relative to it.
    SetScriptingDataFolder(dataFolder);
    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath))
        FailPlayerStartup("engine intialization failed");

    ScreenManagerIPhone& screen = CreateScreenManager();
    screen.InitAutorotationFromSettings();
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        screen.SetRequestedOrientationFromSettings(settings->defaultScreenOrientation);

    if (!InitializeGfxDevice())
        FailPlayerStartup("gfx device intialization failed");
    InitMainDisplayRendering();
    if (!PlayerInitEngineGraphics())
        FailPlayerStartup("gfx intialization failed");
    LoadGameControllerClass();
    ResetTouchInput();
    StartMotionSensors();
    const char* version = GfxVersionText();
    if (!IsSupportedGLVersion(version))
    {
        ConsolePrint("PlayerInitEngineGraphics: GPU not supported; %s\n", version);
        FailPlayerStartup("gfx intialization failed");
    }
}

bool IsSupportedGLVersion(const char* versionText)
{
    static const char kPrefix[] = "OpenGL ES ";
    if (!versionText || std::strncmp(versionText, kPrefix, sizeof(kPrefix) - 1) != 0)
        return false;
    const char* v = versionText + sizeof(kPrefix) - 1;
    if (*v < '0' || *v > '9')
        return false;
    return std::atoi(v) >= 2;
}

void LoadFirstLevel()
{
    PlayerLoadFirstLevel();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->RestartFrameTiming();
}

void PlayerFrame()
{
    if (GetPlayerPause() != 0)
        return;
    PlayerLoop();
    // The quit flag is the input manager's: scripts set and clear it during
    // the frame, so it is read only after the frame.
    PlayerRuntimeServices& runtime = GetPlayerRuntimeServices();
    if (runtime.getQuitFlag && runtime.getQuitFlag())
    {
        PlayerShutdown();
        std::fflush(stdout);
        std::exit(0);
    }
}

namespace
{
// A key of the device's keyboard typed into the on-screen keyboard's text.
void TypeIntoKeyboard(KeyboardDelegate* keyboard, const InputEvent& e)
{
    std::string text = keyboard->GetText();
    if (e.key == "backspace")
    {
        // The last character goes, with all the bytes of its UTF-8 form.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xc0) == 0x80)
            text.pop_back();
        if (!text.empty())
            text.pop_back();
    }
    else if (e.key == "return")
    {
        if (!keyboard->IsMultiline())
        {
            keyboard->TextFieldShouldReturn();
            return;
        }
        text += '\n';
    }
    else if (e.key == "escape")
    {
        keyboard->TextInputCancel();
        return;
    }
    else
        text += e.text;
    keyboard->SetText(text.c_str());
}

// Text and buttons for the on-screen keyboard that is up; without one the
// event has nowhere to go and is reported.
void DeliverKeyboardInput(const InputEvent& e)
{
    if (!IsKeyboardActive())
    {
        // A key typed with no entry focused is only a key.
        if (e.type == InputEvent::kKeyboardTyped)
            return;
        const char* what = e.type == InputEvent::kKeyboardText   ? "text"
                           : e.type == InputEvent::kKeyboardDone ? "done"
                                                                 : "cancel";
        ConsolePrint("Input: no on-screen keyboard is up; keyboard %s ignored\n", what);
        return;
    }
    KeyboardDelegate* keyboard = KeyboardDelegate::Instance();
    if (e.type == InputEvent::kKeyboardTyped)
        TypeIntoKeyboard(keyboard, e);
    else if (e.type == InputEvent::kKeyboardText)
        keyboard->SetText(e.text.c_str());
    else if (e.type == InputEvent::kKeyboardDone)
        keyboard->TextInputDone();
    else
        keyboard->TextInputCancel();
}

// What the page of the front-most visible web view does; without one the
// event has nowhere to go and is reported.
void DeliverPageInput(const InputEvent& e)
{
    PlatformWebView* view = PlatformWebView::FrontmostVisible();
    const char* what = e.type == InputEvent::kPageAnswer ? "answer" : "navigate";
    if (!view)
    {
        ConsolePrint("Input: no web page is shown; page %s ignored\n", what);
        return;
    }
    if (e.type == InputEvent::kPageAnswer)
        view->SetScriptAnswer(e.key, e.text);
    else
        view->Navigate(e.text);
}
} // namespace

namespace
{
// The window's events held back: the keys typed with no keyboard up within
// kKeyHoldFrames frames of a tap, and what came after them, until the tap's
// entry has its keyboard up or kKeyHoldFrames frames have run (a tap on no
// entry).
std::vector<InputEvent> s_HeldPosted;
int s_HeldFrames = 0;
const int kKeyHoldFrames = 10;
// The frame of the window's last tap (a press or release of the pointer or
// a finger).
int s_LastTapFrame = -kKeyHoldFrames;
} // namespace

void DeliverPlatformInput()
{
    // The scripted input of a headless run arrives before the frame it names,
    // or, for a frame that ran without input, one frame's events per pump.
    std::vector<InputEvent> events = MainScriptedInput().TakeNextFrameUpTo(GetPlayerLoopFrameCount() + 1);
    const size_t scripted = events.size();
    std::vector<InputEvent> posted = TakeInputEvents();
    if (!s_HeldPosted.empty())
    {
        s_HeldPosted.insert(s_HeldPosted.end(), posted.begin(), posted.end());
        posted.clear();
        if (IsKeyboardActive() || ++s_HeldFrames >= kKeyHoldFrames)
        {
            posted.swap(s_HeldPosted);
            s_HeldFrames = 0;
        }
    }
    events.insert(events.end(), posted.begin(), posted.end());
    if (events.empty())
        return;
    InputManager* input = GetInputManagerPtr();
    KorvaView* view = AppKorvaView();
    MotionManager* motion = CurrentMotionManager();
    const double now = RunLoop::Main().Now();
    bool samplesSent = false;
    const int frame = GetPlayerLoopFrameCount();
    for (size_t i = 0; i < events.size(); ++i)
    {
        const InputEvent& e = events[i];
        // A person who types at once after tapping an entry: the entry's
        // scripts open its keyboard a frame or two after the tap's, so the
        // window's keys that come before it, and what follows them, wait
        // for that keyboard instead of finding none up. On a slow machine a
        // frame takes the tap and the keys together, or the tap and the
        // first keys come in the frames before the keyboard's.
        if (e.type == InputEvent::kKeyboardTyped && i >= scripted && !IsKeyboardActive() &&
            frame - s_LastTapFrame < kKeyHoldFrames)
        {
            s_HeldPosted.assign(events.begin() + long(i), events.end());
            s_HeldFrames = 0;
            break;
        }
        if (i >= scripted && (e.type == InputEvent::kPointerDown || e.type == InputEvent::kPointerUp ||
                              e.type == InputEvent::kTouchBegan || e.type == InputEvent::kTouchEnded))
            s_LastTapFrame = frame;
        switch (e.type)
        {
        case InputEvent::kKeyDown:
        case InputEvent::kKeyUp:
            if (const int code = KeyNameToCode(e.key.c_str()))
            {
                if (input)
                    input->SetKeyState(code, e.type == InputEvent::kKeyDown);
            }
            else
                ConsolePrint("Input: unknown key name '%s' ignored\n", e.key.c_str());
            break;
        case InputEvent::kKeyboardTyped:
        case InputEvent::kKeyboardText:
        case InputEvent::kKeyboardDone:
        case InputEvent::kKeyboardCancel:
            DeliverKeyboardInput(e);
            break;
        case InputEvent::kPageAnswer:
        case InputEvent::kPageNavigate:
            DeliverPageInput(e);
            break;
        case InputEvent::kScreenshot:
        {
            std::string error;
            if (WriteMainFrame(e.text, &error))
                ConsolePrint("-> wrote frame %d to %s\n", GetPlayerLoopFrameCount(), e.text.c_str());
            else
                ConsolePrint("could not write frame %d to %s: %s\n", GetPlayerLoopFrameCount(), e.text.c_str(),
                             error.c_str());
            break;
        }
        case InputEvent::kQuit:
            ConsolePrint("-> the input ends the run at frame %d\n", GetPlayerLoopFrameCount());
            RunLoop::Main().Stop();
            break;
        case InputEvent::kWait:
        case InputEvent::kWhen:
            break;
        case InputEvent::kAcceleration:
            // Samples reach the acceleration buffer on the motion queue.
            if (motion)
            {
                motion->DeliverAccelerometerSample({e.x, e.y, e.z, now});
                samplesSent = true;
            }
            break;
        default:
        {
            // The pointer and the fingers are touches of the main view.
            if (!view)
                break;
            const PlatformTouch* touch = s_TouchTracker.Apply(e, view, MainScreen()->scale, now);
            // A presented movie covers the window and takes the touch.
            if (touch && DeliverTouchToMovie(*touch))
                touch = nullptr;
            if (touch)
            {
                const KorvaView::TouchSet changed = {touch};
                switch (touch->phase)
                {
                case PlatformTouch::kBegan:
                    view->TouchesBegan(changed, s_TouchTracker.AllTouches());
                    break;
                case PlatformTouch::kEnded:
                    view->TouchesEnded(changed, s_TouchTracker.AllTouches());
                    break;
                case PlatformTouch::kCancelled:
                    view->TouchesCancelled(changed, s_TouchTracker.AllTouches());
                    break;
                default:
                    view->TouchesMoved(changed, s_TouchTracker.AllTouches());
                    break;
                }
            }
            s_TouchTracker.EndEvent();
            break;
        }
        }
    }
    // A sample belongs to the frame in which it arrives: the pump waits for
    // the motion queue to take them before the frame closes.
    if (samplesSent)
        motion->WaitUntilIdle();
}

void PumpInput()
{
    if (GetPlayerPause() != 0)
        return;
    DeliverPlatformInput();
    // Local notifications that came due reach the delegate before the frame.
    DeliverDueLocalNotifications(PlatformNowSinceReferenceDate());
    UpdateMotionSensors();
    UpdateTouchFrame();
}

void SetPlayerPaused(bool paused)
{
    SetPlayerPause(paused ? kPlayerPaused : kPlayerRunning);
    if (void (*synchronize)() = GetPlayerRuntimeServices().synchronizePlayerPrefs)
        synchronize();
}

void PlayerShutdown()
{
    // The motion queue's thread ends before the engine goes away, so no
    // sample arrives into a torn-down input manager.
    StopMotionSensors();
    // Should the managed runtime's clean-up never end, the process still
    // ends with the run's own status.
    SetExitStatusOnStuckCleanup(ApplicationExitStatus());
    PlayerCleanup();
    DestroyGfxDevice();
    RuntimeCleanup();
    // Environments that outlive the engine (the built-in and global ones)
    // still hold texture-user records; they go last.
    ReleaseShaderTextureUsers();
}

int QueryMainDisplayForDevice(void** window, unsigned* width, unsigned* height, int* apiLevel)
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    *window = main ? main->window : nullptr;
    QueryTargetRenderSize(width, height);
    *apiLevel = 0;
    if (!main)
        return 1;
    main->CreateContext(nullptr);
    if (main->surface.context && SetCurrentGLESContext(main->surface.context))
        *apiLevel = GetGLESContextAPI(main->surface.context);
    return 1;
}

GfxDevice* CreateGfxDeviceForDisplay()
{
    void* window = nullptr;
    unsigned width = 0, height = 0;
    int api = 0;
    QueryMainDisplayForDevice(&window, &width, &height, &api);
    if (ScreenManagerIPhone* sm = ShellScreenManager())
        sm->SetSystemScreenSize(int(width), int(height));
    if (!IsOpenGLES20Api(api))
        return nullptr;
    glViewport(0, 0, width, height);
    SetMainWindowForQueries(AppMainWindow());
    GfxDevice* device = CreateGfxDeviceGLES20();
    if (device)
        static_cast<GfxDeviceGLES20*>(device)->SetReloadGraphicsResourcesHook(ReloadGraphicsResources);
    if (ScreenManagerIPhone* sm = ShellScreenManager())
        sm->SetNPOTRenderTargetsSupported(gGraphicsCaps.npotRenderTextureSupport == 2);
    return device;
}

int InitMainDisplayRendering()
{
    InitGLESExtensions();
    s_RenderingInitialized = true;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (KorvaAppController* app = KorvaAppController::Current())
    {
        app->ShouldAttachRenderDelegate();
        if (RenderPluginDelegate* d = app->renderDelegate())
            d->MainDisplayInited(&main->surface);
    }
    if (KorvaView* view = AppKorvaView())
        view->RecreateGLESSurface();
    main->surface.allowScreenshot = true;
    BindRenderingSurfaceFramebuffer(&main->surface);
    GLESCHK(glViewport(0, 0, main->surface.targetW, main->surface.targetH));
    return 1;
}

bool IsMainDisplayRenderingInitialized()
{
    return s_RenderingInitialized;
}

void BindMainDisplayRenderFramebuffer()
{
    DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr;
    if (main && main->surface.context)
    {
        SetCurrentGLESContext(main->surface.context);
        BindRenderingSurfaceFramebuffer(&main->surface);
    }
}

void DeliverDeferredPlatformEvents()
{
    DeliverFlag(s_DisplaysUpdated, &CommonScriptingClasses::displayFireDisplaysUpdated,
                s_DeliveredCounts.displaysUpdated);
    DeliverFlag(s_BannerActionFinished, &CommonScriptingClasses::adBannerViewFireBannerWasClicked,
                s_DeliveredCounts.bannerActionFinished);
    DeliverFlag(s_BannerLoaded, &CommonScriptingClasses::adBannerViewFireBannerWasLoaded,
                s_DeliveredCounts.bannerLoaded);
    DeliverFlag(s_InterstitialLoaded, &CommonScriptingClasses::adInterstitialAdFireInterstitialWasLoaded,
                s_DeliveredCounts.interstitialLoaded);
    // The game-centre network's answers, one per frame.
    GameCenterCallbackQueue::DispatchOne();
}

const DeferredEventCounts& GetDeferredEventCounts()
{
    return s_DeliveredCounts;
}

void NotifyDisplayListChanged()
{
    s_DisplaysUpdated = true;
    if (!CommonMethod(&CommonScriptingClasses::displayRecreateDisplayList))
        return;
    std::vector<void*> screens;
    for (PlatformScreen* screen : ConnectedScreens())
        if (DisplayManager::Instance().DisplayAvailable(screen))
            screens.push_back(screen);
    void* args[1] = {CreateScriptingNativePointerArray(screens)};
    InvokeEngineCallback(&CommonScriptingClasses::displayRecreateDisplayList, args);
}

void SignalBannerActionFinished()
{
    s_BannerActionFinished = true;
}

void SignalBannerLoaded()
{
    s_BannerLoaded = true;
}

void SignalInterstitialLoaded()
{
    s_InterstitialLoaded = true;
}

bool IsOpenGLES20Api(int level)
{
    return level == 2;
}

bool IsGLExtensionSupportedByDevice(const char* name)
{
    return IsGLExtensionSupported(name);
}

void GfxDeviceFinish()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
}

void RequestMainDisplayResolution(unsigned width, unsigned height)
{
    ConsolePrint("Requesting Resolution: %ux%u\n", width, height);
    if (ScreenManagerIPhone* sm = ShellScreenManager())
        sm->RequestResolution(int(width), int(height), true, -1);
}

void GetScreenManagerSize(unsigned* width, unsigned* height)
{
    ScreenManagerIPhone* sm = ShellScreenManager();
    *width = sm ? unsigned(sm->GetWidth()) : 0;
    *height = sm ? unsigned(sm->GetHeight()) : 0;
}

bool IsOrientationAllowed(int mask)
{
    ScreenManagerIPhone* sm = ShellScreenManager();
    return sm && (mask & sm->GetAllowedOrientations()) != 0;
}

int GetRequestedOrientation()
{
    ScreenManagerIPhone* sm = ShellScreenManager();
    return sm ? sm->GetRequestedOrientation() : 1;
}

void SetScreenOrientation(int orientation)
{
    if (ScreenManagerIPhone* sm = ShellScreenManager())
        sm->SetOrientation(orientation);
}

bool GetUse32BitDisplayBuffer()
{
    PlayerSettings* s = GetPlayerSettingsPtr();
    return s ? s->use32BitDisplayBuffer : true;
}

bool GetUse24BitDepthBuffer()
{
    PlayerSettings* s = GetPlayerSettingsPtr();
    return s ? s->use24BitDepthBuffer : true;
}

bool GetUseOSAutorotation()
{
    PlayerSettings* s = GetPlayerSettingsPtr();
    return s ? s->useOSAutorotation : true;
}

int GetTargetResolution()
{
    PlayerSettings* s = GetPlayerSettingsPtr();
    return s ? s->targetResolution : 0;
}

int GetActivityIndicatorStyle()
{
    PlayerSettings* s = GetPlayerSettingsPtr();
    return s ? s->iosShowActivityIndicatorOnLoading : -1;
}

int GetAccelerometerFrequency()
{
    PlayerSettings* s = GetPlayerSettingsPtr();
    return s ? s->accelerometerFrequency : 0;
}

int GetQualityAntiAliasing(int fallback)
{
    QualitySettings* q = GetQualitySettingsPtr();
    int samples = q && q->GetQualitySettingsCount() > 0 ? q->GetCurrent().antiAliasing : fallback;
    return samples < 0 ? 0 : (samples > 4 ? 4 : samples);
}
