#include "Runtime/Mono/MouseEventDispatch.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"

void SendMouseEventsToScripts(int mouseUsedByGUI, int skipTextureCameras)
{
    if (!HasMonoManager())
        return;
    // Missing from the engine assembly: reported once when the classes were
    // filled, so nothing more is said here.
    ScriptingMethodHandle* dispatch = GetMonoManager().GetCommonClasses().doSendMouseEvents;
    if (!dispatch)
        return;
    ScriptingArgumentList arguments;
    arguments.AddInt(mouseUsedByGUI);
    arguments.AddInt(skipTextureCameras);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(dispatch, nullptr, arguments, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

void InstallMouseEventDispatch()
{
    GetPlayerFrameServices().sendMouseEvents = SendMouseEventsToScripts;
}
