#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"
#include "Runtime/Mono/ScriptingExceptions.h"

// The window calls of the managed layout utility: it reads a window's rect
// before placing the window's laid-out content and moves the window to the
// laid-out size afterwards.
namespace
{
Rectf GUILayoutUtility_Internal_GetWindowRect(int windowID)
{
    GUIState& state = GetGUIState();
    const GUIWindow* window = state.windows ? state.windows->Find(windowID) : nullptr;
    return window ? window->rect : Rectf(0, 0, 0, 0);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int windowID, const Rectf* rect)
{
    MoveWindow(GetGUIState(), windowID, *rect);
}

Rectf GUILayoutUtility_GetWindowsBounds()
{
    return GetWindowsBounds(GetGUIState());
}
} // namespace

#define GUILAYOUTUTILITY_CALL(method)                                                                                  \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GUILayoutUtility::" #method, GUILayoutUtility_##method)

void RegisterGUILayoutUtilityInternalCalls()
{
    GUILAYOUTUTILITY_CALL(Internal_GetWindowRect);
    GUILAYOUTUTILITY_CALL(INTERNAL_CALL_Internal_MoveWindow);
    GUILAYOUTUTILITY_CALL(GetWindowsBounds);
}

#undef GUILAYOUTUTILITY_CALL
