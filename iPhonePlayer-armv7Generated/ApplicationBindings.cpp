// The native halves of the managed Application: the run state, the levels of
// the build and their loading through the preload manager, the folders scripts
// see, the engine version, the frame-rate and background settings, and the
// script log callback that hands every engine log entry to the scripts.

#include <mono/jit/jit.h>
#include <mono/metadata/loader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Classes/DeviceQueries.h"
#include "Classes/WebViewController.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/UserAuthorization/UserAuthorizationManager.h"
#include "Runtime/Core/Utilities/VersionNumber.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Runtime/Player/Utilities/ScreenShot.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const char kKorvaVersion[] = "4.3.1f1";
const int kApplicationObjectClassID = 0;
// The runtime platform code of this player.
const int kPlatformCode = 8;

// The engine log's script callback: the entry goes to the managed
// Application.CallLogCallback. The handler's own exceptions and log calls are
// dropped (they would be logged inside the log's re-entrancy guard).
void CallScriptLogCallback(const char* message, const char* stackTrace, int logType)
{
    if (!HasMonoManager())
        return;
    ScriptingMethodHandle* method = GetMonoManager().GetCommonClasses().callLogCallback;
    if (!method)
        return;
    // The arguments are made on the calling thread once it may hold managed
    // objects. throughTable: the call goes through the engine's invocation,
    // which needs the thread to be the main one or hold a slot.
    auto call = [&](bool throughTable)
    {
        ScriptingInvocation invocation(method);
        invocation.arguments.AddString(message ? message : "");
        invocation.arguments.AddString(stackTrace ? stackTrace : "");
        invocation.arguments.AddInt(logType);
        invocation.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        if (throughTable)
            invocation.Invoke(&exception);
        else
            ScriptingMethodInvoke(method, nullptr, invocation.arguments, &exception);
    };
    if (IsCurrentThreadAttachedToScripting())
    {
        call(true);
        return;
    }
    // A threaded handler also gets the entries of threads the engine did not
    // attach itself. A thread the runtime runs already (a script's own
    // thread) calls the handler as it is, without a slot of the thread table,
    // so any number of them can log at once.
    if (mono_domain_get())
    {
        call(false);
        return;
    }
    // Any other thread (a native worker) is attached for the call, as every
    // call into managed code needs.
    if (AttachCurrentThreadToScripting(mono_get_root_domain()) == 0)
    {
        // Every thread slot is taken. A log entry made here would be dropped
        // by the log's re-entrancy guard, so the refusal goes to the console.
        ConsolePrint("Thread is not attached to scripting runtime\n");
        return;
    }
    call(true);
    DetachCurrentThreadFromScripting();
}

void Application_SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    SetLogCallback(defined ? &CallScriptLogCallback : nullptr, threaded != 0);
}

void Application_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(true);
}

void Application_CancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(false);
}

MonoBoolean Application_get_isPlaying()
{
    return IsPlayMode();
}

MonoBoolean Application_get_isEditor()
{
    return false;
}

MonoBoolean Application_get_isWebPlayer()
{
    return false;
}

int Application_get_platform()
{
    return kPlatformCode;
}

MonoBoolean Application_get_runInBackground()
{
    return GetRunInBackground();
}

void Application_set_runInBackground(MonoBoolean run)
{
    SetRunInBackground(run != 0);
}

int Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int rate)
{
    SetTargetFrameRate(rate);
}

int Application_get_backgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

// The priority is applied only while the loading thread runs.
void Application_set_backgroundLoadingPriority(int priority)
{
    PreloadManager& manager = GetPreloadManager();
    if (manager.IsThreadRunning())
        manager.SetThreadPriority(priority);
}

int Application_get_loadedLevel()
{
    return GetLoadedLevel();
}

MonoString* Application_get_loadedLevelName()
{
    return CreateScriptingStringFromCString(GetLoadedLevelName().c_str());
}

// A level that cannot be resolved is reported by the resolution and answers
// null; otherwise the queued load's one reference goes to the managed handle.
ScriptingObjectPtr Application_LoadLevelAsync(MonoString* name, int index, MonoBoolean additive,
                                              MonoBoolean mustCompleteNextFrame)
{
    std::string levelPath;
    std::string sharedAssetsPath;
    int resolvedIndex = -1;
    if (!GetLevelPaths(ScriptingStringToStdString(name), index, levelPath, sharedAssetsPath, resolvedIndex))
        return nullptr;
    AsyncOperation* operation =
        CreateLoadLevelOperation(levelPath, sharedAssetsPath, resolvedIndex,
                                 additive ? kLoadLevelAdditive : kLoadLevelReplace, mustCompleteNextFrame != 0);
    return WrapAsyncOperation(operation);
}

MonoBoolean Application_get_isLoadingLevel()
{
    return GetPreloadManager().IsLoading();
}

int Application_get_levelCount()
{
    return GetLevelCount();
}

float Application_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

float Application_GetStreamProgressForLevel(int index)
{
    return index >= 0 && index < GetLevelCount() ? 1.0f : 0.0f;
}

int Application_get_streamedBytes()
{
    return 0;
}

MonoBoolean Application_CanStreamedLevelBeLoaded(int index)
{
    return index >= 0 && index < GetLevelCount();
}

MonoBoolean Application_CanStreamedLevelBeLoadedByName(MonoString* name)
{
    const std::string levelName = ScriptingStringToStdString(name);
    if (BuildSettings* settings = GetBuildSettingsPtr())
        if (settings->GetLevelIndexByName(levelName.c_str()) != -1)
            return true;
    return HasStreamedLevel(levelName);
}

void Application_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    if (Object* object = static_cast<Object*>(ScriptingObjectToObject(target, kApplicationObjectClassID)))
        DontDestroyOnLoad(*object);
}

MonoString* Application_get_dataPath()
{
    return CreateScriptingStringFromCString(GetDataFolder().c_str());
}

MonoString* Application_get_streamingAssetsPath()
{
    return CreateScriptingStringFromCString(GetStreamingAssetsFolder().c_str());
}

MonoString* Application_get_persistentDataPath()
{
    return CreateScriptingStringFromCString(GetPersistentDataFolder().c_str());
}

MonoString* Application_get_temporaryCachePath()
{
    return CreateScriptingStringFromCString(GetTemporaryCacheFolder().c_str());
}

// This player has no hosting web page: the call is only logged.
int Application_get_internetReachability()
{
    return QueryNetworkReachability();
}

void Application_Internal_ExternalCall(MonoString* script)
{
    std::string message = "External Call: " + ScriptingStringToStdString(script);
    KORVA_LOG_AT(message, kLogModeLog, 0);
}

MonoString* Application_get_srcValue()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return CreateScriptingStringFromCString(settings ? settings->srcValue.c_str() : "");
}

MonoString* Application_get_absoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return CreateScriptingStringFromCString(settings ? settings->absoluteURL.c_str() : "");
}

// Recorded for the player, which writes the shot after the frame.
void Application_CaptureScreenshot(MonoString* fileName, int superSize)
{
    const std::string name = ScriptingStringToStdString(fileName);
    if (!IsPlainFileName(name))
    {
        ErrorString("CaptureScreenshot: '" + name + "' is not a plain file name; no screenshot is taken.");
        return;
    }
    // The documents folder is made on first use; the shot is written after
    // the frame and would fail in a folder that does not exist yet.
    GetPersistentDataFolder();
    RequestScreenShot(name, superSize);
}

// A configured answer ("deny", "allow" for this request, "always") stands in
// for a tap on the permission dialog's button, on the run loop's next turn,
// as a user would after the frame; without one the request stays pending
// until the dialog is answered.
void AnswerLikeTheDialog()
{
    const char* answer = std::getenv("KORVA_USER_AUTHORIZATION_ANSWER");
    if (!answer)
        return;
    bool reply = false;
    bool remember = false;
    if (std::strcmp(answer, "allow") == 0)
        reply = true;
    else if (std::strcmp(answer, "always") == 0)
        reply = remember = true;
    else if (std::strcmp(answer, "deny") != 0)
    {
        ErrorString(std::string("KORVA_USER_AUTHORIZATION_ANSWER '") + answer +
                    "' is not deny, allow or always; the request stays pending.");
        return;
    }
    RunLoop::Main().PerformOnNextTurn([reply, remember] {
        UserAuthorizationManager& manager = GetUserAuthorizationManager();
        if (manager.GetRequestedMode() != 0)
            manager.ReplyToUserAuthorizationRequest(reply, remember);
    });
}

// The devices granted at start-up: both, unless the configuration names
// fewer (mode bits 0 to 3), as on a device whose user has not yet allowed
// them. Other values are reported and leave both granted.
void ApplyGrantedDevicesSetting()
{
    // Once per process: a later start of the runtime keeps what was granted.
    static bool applied = false;
    if (applied)
        return;
    applied = true;
    const char* granted = std::getenv("KORVA_USER_AUTHORIZATION_GRANTED");
    if (!granted)
        return;
    char* end = nullptr;
    const long mode = std::strtol(granted, &end, 10);
    if (*granted == '\0' || *end != '\0' || mode < 0 || mode > 3)
    {
        ErrorString(std::string("KORVA_USER_AUTHORIZATION_GRANTED '") + granted +
                    "' is not a device mode from 0 to 3; both devices stay granted.");
        return;
    }
    GetUserAuthorizationManager().SetGrantedMode(int(mode));
}

// User authorisation: the manager holds the request; the returned operation
// finishes when the request is answered (at once when nothing is asked).
ScriptingObjectPtr Application_RequestUserAuthorization(int mode)
{
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    const bool wasPending = manager.GetRequestedMode() != 0;
    AsyncOperation* operation = manager.RequestUserAuthorization(mode);
    if (!wasPending && manager.GetRequestedMode() != 0)
        AnswerLikeTheDialog();
    return WrapAsyncOperation(operation);
}

MonoBoolean Application_HasUserAuthorization(int mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(mode);
}

void Application_ReplyToUserAuthorizationRequest(MonoBoolean reply, MonoBoolean remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply != 0, remember != 0);
}

int Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationManager().GetRequestedMode();
}

MonoString* Application_get_korvaVersion()
{
    return CreateScriptingStringFromCString(kKorvaVersion);
}

int Application_GetBuildKorvaVersion()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? int(settings->GetNumericVersion()) : 0;
}

int Application_GetNumericKorvaVersion(MonoString* version)
{
    return int(VersionStringToNumber(ScriptingStringToStdString(version).c_str()));
}

MonoBoolean Application_get_webSecurityEnabled()
{
    return false;
}

MonoString* Application_get_webSecurityHostUrl()
{
    return CreateScriptingStringFromCString("");
}

// Deliberate failures for testing crash reporting: 0 faults, 1 logs a fatal
// error, 2 aborts; any other mode does nothing.
void Application_CommitSuicide(int mode)
{
    if (mode == 0)
    {
        std::printf("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        std::fflush(stdout);
        volatile int* nowhere = nullptr;
        *nowhere = 0;
        std::abort();
    }
    else if (mode == 1)
        KORVA_LOG_AT("Intentionally caused fatal error", kLogModeFatal, 0);
    else if (mode == 2)
        std::abort();
}
// The URL goes to the platform layer, which records it and runs nothing.
void Application_OpenURL(ScriptingStringPtr url)
{
    if (url)
        OpenURL(ScriptingStringToStdString(url).c_str());
}
} // namespace

void RegisterApplicationInternalCalls()
{
    ApplyGrantedDevicesSetting();
    static const InternalCallEntry kEntries[] = {
        {"KorvaEngine.Application::SetLogCallbackDefined", (const void*)&Application_SetLogCallbackDefined},
        {"KorvaEngine.Application::Quit", (const void*)&Application_Quit},
        {"KorvaEngine.Application::CancelQuit", (const void*)&Application_CancelQuit},
        {"KorvaEngine.Application::get_isPlaying", (const void*)&Application_get_isPlaying},
        {"KorvaEngine.Application::get_isEditor", (const void*)&Application_get_isEditor},
        {"KorvaEngine.Application::get_isWebPlayer", (const void*)&Application_get_isWebPlayer},
        {"KorvaEngine.Application::get_platform", (const void*)&Application_get_platform},
        {"KorvaEngine.Application::get_runInBackground", (const void*)&Application_get_runInBackground},
        {"KorvaEngine.Application::set_runInBackground", (const void*)&Application_set_runInBackground},
        {"KorvaEngine.Application::get_targetFrameRate", (const void*)&Application_get_targetFrameRate},
        {"KorvaEngine.Application::set_targetFrameRate", (const void*)&Application_set_targetFrameRate},
        {"KorvaEngine.Application::get_backgroundLoadingPriority",
         (const void*)&Application_get_backgroundLoadingPriority},
        {"KorvaEngine.Application::set_backgroundLoadingPriority",
         (const void*)&Application_set_backgroundLoadingPriority},
        {"KorvaEngine.Application::get_loadedLevel", (const void*)&Application_get_loadedLevel},
        {"KorvaEngine.Application::get_loadedLevelName", (const void*)&Application_get_loadedLevelName},
        {"KorvaEngine.Application::LoadLevelAsync", (const void*)&Application_LoadLevelAsync},
        {"KorvaEngine.Application::get_isLoadingLevel", (const void*)&Application_get_isLoadingLevel},
        {"KorvaEngine.Application::get_levelCount", (const void*)&Application_get_levelCount},
        {"KorvaEngine.Application::GetStreamProgressForLevelByName",
         (const void*)&Application_GetStreamProgressForLevelByName},
        {"KorvaEngine.Application::GetStreamProgressForLevel", (const void*)&Application_GetStreamProgressForLevel},
        {"KorvaEngine.Application::get_streamedBytes", (const void*)&Application_get_streamedBytes},
        {"KorvaEngine.Application::CanStreamedLevelBeLoaded", (const void*)&Application_CanStreamedLevelBeLoaded},
        {"KorvaEngine.Application::CanStreamedLevelBeLoadedByName",
         (const void*)&Application_CanStreamedLevelBeLoadedByName},
        {"KorvaEngine.Application::DontDestroyOnLoad", (const void*)&Application_DontDestroyOnLoad},
        {"KorvaEngine.Application::get_dataPath", (const void*)&Application_get_dataPath},
        {"KorvaEngine.Application::get_streamingAssetsPath", (const void*)&Application_get_streamingAssetsPath},
        {"KorvaEngine.Application::get_persistentDataPath", (const void*)&Application_get_persistentDataPath},
        {"KorvaEngine.Application::get_temporaryCachePath", (const void*)&Application_get_temporaryCachePath},
        {"KorvaEngine.Application::Internal_ExternalCall", (const void*)&Application_Internal_ExternalCall},
        {"KorvaEngine.Application::get_korvaVersion", (const void*)&Application_get_korvaVersion},
        {"KorvaEngine.Application::get_srcValue", (const void*)&Application_get_srcValue},
        {"KorvaEngine.Application::get_absoluteURL", (const void*)&Application_get_absoluteURL},
        {"KorvaEngine.Application::CaptureScreenshot", (const void*)&Application_CaptureScreenshot},
        {"KorvaEngine.Application::RequestUserAuthorization", (const void*)&Application_RequestUserAuthorization},
        {"KorvaEngine.Application::HasUserAuthorization", (const void*)&Application_HasUserAuthorization},
        {"KorvaEngine.Application::ReplyToUserAuthorizationRequest",
         (const void*)&Application_ReplyToUserAuthorizationRequest},
        {"KorvaEngine.Application::GetUserAuthorizationRequestMode_Internal",
         (const void*)&Application_GetUserAuthorizationRequestMode_Internal},
        {"KorvaEngine.Application::GetBuildKorvaVersion", (const void*)&Application_GetBuildKorvaVersion},
        {"KorvaEngine.Application::GetNumericKorvaVersion", (const void*)&Application_GetNumericKorvaVersion},
        {"KorvaEngine.Application::get_webSecurityEnabled", (const void*)&Application_get_webSecurityEnabled},
        {"KorvaEngine.Application::get_webSecurityHostUrl", (const void*)&Application_get_webSecurityHostUrl},
        {"KorvaEngine.Application::CommitSuicide", (const void*)&Application_CommitSuicide},
        {"KorvaEngine.Application::OpenURL", (const void*)&Application_OpenURL},
        {"KorvaEngine.Application::get_internetReachability", (const void*)&Application_get_internetReachability},
    };
    RegisterInternalCallEntries(kEntries);
}
