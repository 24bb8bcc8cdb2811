// The native halves of the managed GUI class: the GUI state's colours and
// flags, tooltips, the native label, button and toggle, named controls, the
// clip materials and the windows, whose functions run back through the
// managed window delegate call.

#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/GUIBindingSupport.h"

namespace
{
// Only the low 16 bits decide: 1 gives true, while 65536 (0x10000) gives false. Inside this
// namespace the definition hides the support header's function of the same name, so a change there
// does not reach the calls below.
int MonoBool(int value)
{
    return (value & 0xffff) != 0;
}

// The static draw calls receive the style's address from its own managed
// object; a null address (a style whose record was never made) is refused.
GUIStyle& StyleAt(void* style)
{
    // The raise must leave the function, since the return below dereferences the address.
    if (!style)
        RaiseNullReferenceException("%s", "");
    return *static_cast<GUIStyle*>(style);
}

// Missing and empty tooltips both reach scripts as a null string. Otherwise the length is passed
// along in UTF-16 units, so the conversion need not look for a terminator.
ScriptingStringPtr TooltipString(const Utf16Text* text)
{
    if (!text || text->empty())
        return nullptr;
    return CreateScriptingStringFromUTF16(text->text(), size_t(text->length()));
}

void GUI_INTERNAL_get_color(ColorRGBAf* value)
{
    *value = GetGUIState().color;
}
void GUI_INTERNAL_set_color(const ColorRGBAf* value)
{
    // Colours cross the boundary by address: setters read the caller's struct and getters fill it,
    // and neither tests the pointer.
    GetGUIState().color = *value;
}
void GUI_INTERNAL_get_backgroundColor(ColorRGBAf* value)
{
    *value = GetGUIState().backgroundColor;
}
void GUI_INTERNAL_set_backgroundColor(const ColorRGBAf* value)
{
    GetGUIState().backgroundColor = *value;
}
void GUI_INTERNAL_get_contentColor(ColorRGBAf* value)
{
    *value = GetGUIState().contentColor;
}
void GUI_INTERNAL_set_contentColor(const ColorRGBAf* value)
{
    GetGUIState().contentColor = *value;
}
int GUI_get_changed()
{
    return GetGUIState().changed ? 1 : 0;
}
void GUI_set_changed(int value)
{
    // The flag can be cleared as well as set from scripts, and the argument is first reduced to
    // its low half-word.
    GetGUIState().changed = MonoBool(value);
}
int GUI_get_enabled()
{
    return GetGUIState().enabled ? 1 : 0;
}
void GUI_set_enabled(int value)
{
    GetGUIState().enabled = MonoBool(value);
}

ScriptingStringPtr GUI_Internal_GetTooltip()
{
    return TooltipString(GetTooltip(GetGUIState()));
}

void GUI_Internal_SetTooltip(ScriptingStringPtr text)
{
    // The Utf16Text is a temporary that ends with this statement, so SetTooltip must not hold on
    // to its address.
    SetTooltip(GetGUIState(), Utf16Text(ScriptingStringRefToStdString(text)));
}

ScriptingStringPtr GUI_Internal_GetMouseTooltip()
{
    // The state may hold no mouse tooltip; the null pointer then becomes a null string in
    // TooltipString.
    return TooltipString(GetGUIState().mouseTooltip.get());
}

int GUI_get_depth()
{
    return GetGUIState().depth;
}
void GUI_set_depth(int value)
{
    GetGUIState().depth = value;
}

void GUI_INTERNAL_CALL_DoLabel(const Rectf* position, ScriptingObjectPtr content, void* style)
{
    // The style is resolved before the content is converted, so a null style raises before the
    // shared temporary content record is overwritten. DoButton and DoToggle keep the same order.
    GUIStyle& target = StyleAt(style);
    // The content sits in one shared record, so it is good only until the next conversion; a
    // nested conversion during the draw would replace it.
    DoLabel(GetGUIState(), *position, ManagedToTempGUIContent(content), target);
}

void GUI_InitializeGUIClipTexture()
{
    GUIClip::InitializeGUIClipTexture();
}

ScriptingObjectPtr GUI_get_blendMaterial()
{
    return GetOrCreateManagedWrapper(GetGUIClipMaterial());
}

ScriptingObjectPtr GUI_get_blitMaterial()
{
    return GetOrCreateManagedWrapper(GetGUIBlitMaterial());
}

int GUI_INTERNAL_CALL_DoButton(const Rectf* position, ScriptingObjectPtr content, void* style)
{
    GUIStyle& target = StyleAt(style);
    return DoButton(GetGUIState(), *position, ManagedToTempGUIContent(content), target) ? 1 : 0;
}

void GUI_SetNextControlName(ScriptingStringPtr name)
{
    SetNextControlName(GetGUIState(), ScriptingStringRefToStdString(name));
}

ScriptingStringPtr GUI_GetNameOfFocusedControl()
{
    return CreateScriptingStringFromStd(GetNameOfFocusedControl(GetGUIState()));
}

void GUI_FocusControl(ScriptingStringPtr name)
{
    FocusControl(GetGUIState(), ScriptingStringRefToStdString(name));
}

int GUI_INTERNAL_CALL_DoToggle(const Rectf* position, int id, int value, ScriptingObjectPtr content, void* style)
{
    GUIStyle& target = StyleAt(style);
    // The incoming value is reduced to a truth value first, and the new state goes back as exactly
    // 1 or 0.
    return DoToggle(GetGUIState(), *position, id, MonoBool(value), ManagedToTempGUIContent(content), target) ? 1 : 0;
}

int GUI_get_usePageScrollbars()
{
    // A fixed answer that does not depend on the GUI state.
    return 1;
}

// Does nothing, but is registered below so that the managed call of this name finds a native
// function.
void GUI_InternalRepaintEditorWindow()
{
}

// A window keeps its function, skin and style as GC handles until its next
// declaration or the end of the event. A declaration the window code refused
// (a second modal window) took no handles, so they are released here.
Rectf DeclareWindow(int id, const Rectf& rect, ScriptingObjectPtr function, ScriptingObjectPtr content,
                    ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect, bool modal)
{
    GUIState& state = GetGUIState();
    GUIWindowReferences references;
    // Zero stands for "no handle" in all three fields; the release and call hooks rely on the same
    // convention. New handles are made for each declaration, whether or not the window takes them.
    references.callback = function ? ScriptingGCHandleNew(function) : 0;
    references.skin = skin ? ScriptingGCHandleNew(skin) : 0;
    references.style = style ? ScriptingGCHandleNew(style) : 0;
    const GUIContent& native = ManagedToTempGUIContent(content);
    const Rectf result =
        DoWindow(state, id, rect, references, native, FindManagedGUIStyle(style), forceRect, modal);
    // Looked up after DoWindow, which may have just created the window; the window list itself can
    // be null.
    GUIWindow* window = state.windows ? state.windows->Find(id) : nullptr;
    // All three handles must match for the window to count as their owner. If it still holds 11,
    // 12 and 0 while this call made 21, 22 and 0, the declaration was not taken and 21 and 22 must
    // be released. Releasing adopted handles instead would leave the window with dead ones.
    const bool adopted = window && window->references.callback == references.callback &&
                         window->references.skin == references.skin && window->references.style == references.style;
    if (!adopted && GetGUIWindowCallbacks().releaseReferences)
        GetGUIWindowCallbacks().releaseReferences(references);
    return result;
}

Rectf GUI_INTERNAL_CALL_DoModalWindow(int id, const Rectf* rect, ScriptingObjectPtr function,
                                      ScriptingObjectPtr content, ScriptingObjectPtr style, ScriptingObjectPtr skin)
{
    // A modal window is always declared with its rectangle forced; only DoWindow lets the script
    // choose.
    return DeclareWindow(id, *rect, function, content, style, skin, true, true);
}

Rectf GUI_INTERNAL_CALL_DoWindow(int id, const Rectf* rect, ScriptingObjectPtr function, ScriptingObjectPtr content,
                                 ScriptingObjectPtr style, ScriptingObjectPtr skin, int forceRect)
{
    return DeclareWindow(id, *rect, function, content, style, skin, MonoBool(forceRect), false);
}

void GUI_INTERNAL_CALL_DragWindow(const Rectf* rect)
{
    DragWindow(GetGUIState(), *rect);
}

void GUI_BringWindowToFront(int id)
{
    BringWindowToFront(GetGUIState(), id);
}

void GUI_BringWindowToBack(int id)
{
    BringWindowToBack(GetGUIState(), id);
}

void GUI_FocusWindow(int id)
{
    FocusWindow(GetGUIState(), id);
}

void GUI_UnfocusWindow()
{
    // The id -1 stands for no window here, so focus is taken away through the same call that gives
    // it.
    FocusWindow(GetGUIState(), -1);
}

void GUI_Internal_BeginWindows()
{
    BeginWindows(GetGUIState(), false, true);
}

void GUI_Internal_EndWindows()
{
    EndWindows(GetGUIState(), true);
}

// ---- The window hooks ------------------------------------------------------------

void ReleaseWindowHandles(GUIWindowReferences& references)
{
    // Walks the addresses of the fields, not copies, so that each handle can be zeroed in the
    // record itself. A second release of the same record then does nothing.
    for (uint32_t* handle : {&references.callback, &references.skin, &references.style})
    {
        if (*handle)
            ScriptingGCHandleRelease(*handle);
        *handle = 0;
    }
}

// Runs the window's function through the managed window delegate call; an
// early exit of the GUI code is not an error, anything else is logged.
void CallWindowFunction(GUIState&, GUIWindow& window)
{
    ScriptingObjectPtr function = ScriptingGCHandleGetTarget(window.references.callback);
    // A zero handle means the window was declared without a skin, and the managed call gets null
    // for it; the style below is treated alike.
    ScriptingObjectPtr skin = window.references.skin ? ScriptingGCHandleGetTarget(window.references.skin) : nullptr;
    ScriptingObjectPtr style =
        window.references.style ? ScriptingGCHandleGetTarget(window.references.style) : nullptr;
    // Value arguments are passed to the managed call by address, so id, flag and sizes are copied
    // into locals that live through the call.
    int id = window.id;
    int forceRect = window.forceRect ? 1 : 0;
    float width = window.rect.width, height = window.rect.height;
    // The order must match the parameters of the managed CallWindowDelegate: function, id, skin,
    // forced flag, width, height, style. Objects go in as pointers themselves, plain values as
    // addresses.
    void* arguments[] = {function, &id, skin, &forceRect, &width, &height, style};
    ScriptingExceptionPtr exception = nullptr;
    CallEngineStaticMethod("GUI", "CallWindowDelegate", arguments, &exception);
    if (!exception)
        return;
    void* exceptionArgument[] = {exception};
    ScriptingExceptionPtr second = nullptr;
    // The managed side decides whether the exception was just an early exit, and answers with a
    // boxed boolean. A failure inside this call lands in `second`, apart from the first exception.
    ScriptingObjectPtr handled =
        CallEngineStaticMethod("GUIUtility", "EndGUIFromException", exceptionArgument, &second);
    // The original exception is logged in three cases: the handler itself threw, it returned
    // nothing, or it answered false. The null test must stay ahead of the unboxing, which reads
    // through the returned object.
    if (second || !handled || !*(MonoBoolean*)mono_object_unbox((MonoObject*)handled))
        LogScriptingException(exception, 0, "");
}
} // namespace

void RegisterGUIInternalCalls()
{
// REG(FocusWindow) binds "KorvaEngine.GUI::FocusWindow" to GUI_FocusWindow, so each function name
// has to repeat the managed one after the prefix.
#define REG(name) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GUI::" #name, GUI_##name)
    REG(INTERNAL_get_color);
    REG(INTERNAL_set_color);
    REG(INTERNAL_get_backgroundColor);
    REG(INTERNAL_set_backgroundColor);
    REG(INTERNAL_get_contentColor);
    REG(INTERNAL_set_contentColor);
    REG(get_changed);
    REG(set_changed);
    REG(get_enabled);
    REG(set_enabled);
    REG(Internal_GetTooltip);
    REG(Internal_SetTooltip);
    REG(Internal_GetMouseTooltip);
    REG(get_depth);
    REG(set_depth);
    REG(INTERNAL_CALL_DoLabel);
    REG(InitializeGUIClipTexture);
    REG(get_blendMaterial);
    REG(get_blitMaterial);
    REG(INTERNAL_CALL_DoButton);
    REG(SetNextControlName);
    REG(GetNameOfFocusedControl);
    REG(FocusControl);
    REG(INTERNAL_CALL_DoToggle);
    REG(get_usePageScrollbars);
    REG(InternalRepaintEditorWindow);
    REG(INTERNAL_CALL_DoModalWindow);
    REG(INTERNAL_CALL_DoWindow);
    REG(INTERNAL_CALL_DragWindow);
    REG(BringWindowToFront);
    REG(BringWindowToBack);
    REG(FocusWindow);
    REG(UnfocusWindow);
    REG(Internal_BeginWindows);
    REG(Internal_EndWindows);
#undef REG
    // These hooks let the window code run script functions and drop GC handles. DeclareWindow uses
    // the release hook too, and skips releasing while it is unset, so both belong in place before
    // any window is declared.
    GUIWindowCallbacks& callbacks = GetGUIWindowCallbacks();
    callbacks.callWindow = &CallWindowFunction;
    callbacks.releaseReferences = &ReleaseWindowHandles;
}
