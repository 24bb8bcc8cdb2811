// The native halves of the managed GUIUtility (control ids, hot and keyboard
// control, built-in skins, GUI pass queries) and GUIClip
// (the clip stack and GUI matrix of the GUI state).

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUISkins.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// Reduces a managed flag to 0 or 1 by its low 16 bits alone, so bits above them do not count:
// 0x00000100 gives 1, 0x00010000 gives 0. The calls below that take a flag from a script pass it
// through here first.
int MonoBool(int value)
{
    return (value & 0xffff) != 0;
}

// A skin that could not be had reaches the script as a null reference; only a present one is asked
// for its managed instance.
ScriptingObjectPtr SkinObject(MonoBehaviour* skin)
{
    return skin ? skin->GetInstance() : nullptr;
}

// ---- GUIUtility --------------------------------------------------------------------

int GUIUtility_GetControlID(int hint, int focusType)
{
    return GetControlID(GetGUIState(), hint, focusType);
}

// The rectangle selects the GetControlID overload that takes one. It arrives by address and is
// read without a check, so the managed caller must pass the address of a real struct.
int GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focusType, const Rectf* rect)
{
    return GetControlID(GetGUIState(), hint, focusType, *rect);
}

int GUIUtility_GetPermanentControlID()
{
    return GetPermanentControlID(GetGUIState());
}

int GUIUtility_Internal_GetHotControl()
{
    return GetGUIState().GetHotControl();
}

void GUIUtility_Internal_SetHotControl(int id)
{
    GetGUIState().SetHotControl(id);
}

// Empty but still registered below, so that a script's call finds a native function to bind to.
void GUIUtility_UpdateUndoName()
{
}

int GUIUtility_get_keyboardControl()
{
    return GetGUIState().keyboardControl;
}

void GUIUtility_set_keyboardControl(int id)
{
    GetGUIState().keyboardControl = id;
}

// The flag is dropped when there is no GUI manager.
void GUIUtility_SetDidGUIWindowsEatLastEvent(int value)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetDidGUIWindowsEatLastEvent(MonoBool(value));
}

// The managed argument is ignored: each value gives the same default skin.
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int)
{
    return SkinObject(GetDefaultSkin());
}

ScriptingObjectPtr GUIUtility_Internal_GetBuiltinSkin(int index)
{
    return SkinObject(GetBuiltinSkin(index));
}

// Does no native work and changes no GUI state; it exists for its registration.
void GUIUtility_Internal_ExitGUI()
{
}

int GUIUtility_Internal_GetGUIDepth()
{
    return GetGUIState().guiPassDepth;
}

int GUIUtility_get_mouseUsed()
{
    return GetGUIState().mouseUsed ? 1 : 0;
}

void GUIUtility_set_mouseUsed(int value)
{
    GetGUIState().mouseUsed = MonoBool(value);
}

int GUIUtility_get_hasModalWindow()
{
    return HasModalWindow(GetGUIState()) ? 1 : 0;
}

int GUIUtility_get_textFieldInput()
{
    // The && binds tighter than the ?:, so a missing input manager reads as 0, just as the setter
    // below ignores the value without one.
    InputManager* input = GetInputManagerPtr();
    return input && input->GetTextFieldInput() ? 1 : 0;
}

void GUIUtility_set_textFieldInput(int value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(MonoBool(value));
}

// ---- GUIClip -----------------------------------------------------------------------

GUIClipState& Clip()
{
    // Hands out the clip state by reference for the calls that need nothing else. Push, Pop,
    // Reapply and SetMatrix fetch the whole GUI state instead, because they also pass its current
    // event.
    return GetGUIState().clipState;
}

void GUIClip_INTERNAL_CALL_Push(const Rectf* rect, const Vector2f* scrollOffset, const Vector2f* renderOffset,
                                int resetOffset)
{
    // The state is fetched once so that the clip stack and the event handed on belong to the same
    // GUI state.
    GUIState& state = GetGUIState();
    GUIClip::Push(state.clipState, state.Event(), *rect, *scrollOffset, *renderOffset, MonoBool(resetOffset));
}

// Takes off what Push put on, so scripts must keep the two calls balanced.
void GUIClip_Pop()
{
    GUIState& state = GetGUIState();
    GUIClip::Pop(state.clipState, state.Event());
}

Rectf GUIClip_GetTopRect()
{
    return GUIClip::GetTopRect(Clip());
}

int GUIClip_get_enabled()
{
    return Clip().enabled ? 1 : 0;
}

// The point is both input and result: the old value is read as the argument, then overwritten in
// place. The three other Clip and Unclip calls below work the same way.
void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* point)
{
    *point = GUIClip::Unclip(Clip(), *point);
}

Rectf GUIClip_get_topmostRect()
{
    return GUIClip::GetTopmostRect(Clip());
}

void GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf* rect)
{
    *rect = GUIClip::Unclip(Clip(), *rect);
}

void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* point)
{
    *point = GUIClip::Clip(Clip(), *point);
}

void GUIClip_INTERNAL_CALL_Internal_Clip_Rect(Rectf* rect)
{
    *rect = GUIClip::Clip(Clip(), *rect);
}

void GUIClip_Reapply()
{
    GUIState& state = GetGUIState();
    GUIClip::Reapply(state.clipState, state.Event());
}

Matrix4x4f GUIClip_GetMatrix()
{
    return GUIClip::GetMatrix(Clip());
}

// The event goes along with the matrix, as it does for Push and Pop, whereas GetMatrix needs the
// clip state only.
void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix)
{
    GUIState& state = GetGUIState();
    GUIClip::SetMatrix(state.clipState, state.Event(), *matrix);
}

Rectf GUIClip_get_visibleRect()
{
    return GUIClip::GetVisibleRect(Clip());
}

// Copies the position held in the clip state; no clip or matrix is applied to it here.
void GUIClip_Internal_GetAbsoluteMousePosition(Vector2f* position)
{
    *position = Clip().absoluteMousePosition;
}
} // namespace

// The copy buffer's two calls are the shell's, registered with the player's
// own list.
void RegisterGUIUtilityInternalCalls()
{
// Builds the managed name and the function's name from the same two words: REG(GUIClip, Pop)
// registers GUIClip_Pop as "KorvaEngine.GUIClip::Pop". Renaming a function above therefore also
// changes the name the managed side has to declare.
#define REG(cls, name) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #cls "::" #name, cls##_##name)
    REG(GUIUtility, GetControlID);
    REG(GUIUtility, INTERNAL_CALL_Internal_GetNextControlID2);
    REG(GUIUtility, GetPermanentControlID);
    REG(GUIUtility, Internal_GetHotControl);
    REG(GUIUtility, Internal_SetHotControl);
    REG(GUIUtility, UpdateUndoName);
    REG(GUIUtility, get_keyboardControl);
    REG(GUIUtility, set_keyboardControl);
    REG(GUIUtility, SetDidGUIWindowsEatLastEvent);
    REG(GUIUtility, Internal_GetDefaultSkin);
    REG(GUIUtility, Internal_GetBuiltinSkin);
    REG(GUIUtility, Internal_ExitGUI);
    REG(GUIUtility, Internal_GetGUIDepth);
    REG(GUIUtility, get_mouseUsed);
    REG(GUIUtility, set_mouseUsed);
    REG(GUIUtility, get_hasModalWindow);
    REG(GUIUtility, get_textFieldInput);
    REG(GUIUtility, set_textFieldInput);

    REG(GUIClip, INTERNAL_CALL_Push);
    REG(GUIClip, Pop);
    REG(GUIClip, GetTopRect);
    REG(GUIClip, get_enabled);
    REG(GUIClip, INTERNAL_CALL_Unclip_Vector2);
    REG(GUIClip, get_topmostRect);
    REG(GUIClip, INTERNAL_CALL_Unclip_Rect);
    REG(GUIClip, INTERNAL_CALL_Clip_Vector2);
    REG(GUIClip, INTERNAL_CALL_Internal_Clip_Rect);
    REG(GUIClip, Reapply);
    REG(GUIClip, GetMatrix);
    REG(GUIClip, INTERNAL_CALL_SetMatrix);
    REG(GUIClip, get_visibleRect);
    REG(GUIClip, Internal_GetAbsoluteMousePosition);
#undef REG
}
