// The native halves of the managed GUIStyleState, RectOffset and GUIStyle:
// script-owned native style records and the wrappers that borrow their
// states and offsets, the style accessors, drawing and measuring.

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/Texture2D.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/GUIBindingSupport.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"
#include "iPhonePlayer-armv7Generated/ScriptOwnedRecords.h"

namespace
{
// The three tables tie a managed wrapper to the native record it owns. s_Styles has a second use:
// FindPart looks up a borrowed wrapper's source style in it. States and offsets that live inside a
// style are not entered in s_States or s_Offsets.
ScriptOwnedRecords<GUIStyle> s_Styles;
ScriptOwnedRecords<GUIStyleState> s_States;
ScriptOwnedRecords<RectOffset> s_Offsets;

// The managed content record of GUIContent, laid out by the runtime.
struct ContentLayout
{
    // Byte offsets from the start of the managed object, as mono reports them with the object
    // header included, so they can be added straight to the object pointer.
    size_t text = 0, image = 0, tooltip = 0;
    // Set once all three fields were found; until then the offsets must not be used.
    bool ready = false;
};

ContentLayout& GetContentLayout()
{
    // Kept for the life of the process. A failed lookup leaves ready false, so the next call tries
    // again.
    static ContentLayout layout;
    if (!layout.ready)
    {
        MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("GUIContent");
        MonoClassField* text = klass ? mono_class_get_field_from_name(klass, "text") : nullptr;
        MonoClassField* image = klass ? mono_class_get_field_from_name(klass, "image") : nullptr;
        MonoClassField* tooltip = klass ? mono_class_get_field_from_name(klass, "tooltip") : nullptr;
        // All or nothing: one missing field leaves the layout unready, so no caller can read at a
        // half-filled set of offsets.
        if (text && image && tooltip)
        {
            layout.text = mono_field_get_offset(text);
            layout.image = mono_field_get_offset(image);
            layout.tooltip = mono_field_get_offset(tooltip);
            layout.ready = true;
        }
    }
    return layout;
}

// Turns a null managed string into empty text. The length is passed along in UTF-16 units, so a
// zero character inside the string does not cut it short.
Utf16Text CopyText(ScriptingStringPtr text)
{
    if (!text)
        return Utf16Text();
    return Utf16Text((const uint16_t*)mono_string_chars(text), mono_string_length(text));
}

// Where a state or offset wrapper keeps the style whose record it points
// into (null for a standalone wrapper).
size_t SourceStyleOffset(const char* className)
{
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass(className);
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, "sourceStyle") : nullptr;
    // Zero stands for "no such field". It cannot clash with a real offset, since a managed object
    // begins with its header.
    return field ? mono_field_get_offset(field) : 0;
}

// Reads the wrapper's sourceStyle reference. With offset 0 the answer is null, and FindPart then
// treats the wrapper as standalone.
ScriptingObjectPtr SourceStyle(ScriptingObjectPtr wrapper, size_t offset)
{
    return offset ? *(ScriptingObjectPtr*)((char*)wrapper + offset) : nullptr;
}

// A wrapper's record: a standalone one must be live; a borrowed one must be
// one of the parts of its source style's live record. A script can write any
// address into the wrapper, so no address is used unchecked.
template <typename T, typename Part>
T* FindPart(ScriptingObjectPtr wrapper, ScriptOwnedRecords<T>& standalone, size_t sourceOffset, int partCount,
            Part part)
{
    if (!wrapper)
        return nullptr;
    ScriptingObjectPtr source = SourceStyle(wrapper, sourceOffset);
    // No source style means that the wrapper owns its record, and the table of standalone records
    // decides whether it is live.
    if (!source)
        return standalone.Find(wrapper);
    // The source style must still have a live record, because the borrowed part is stored inside
    // it.
    GUIStyle* style = s_Styles.Find(source);
    T* pointer = ScriptOwnedRecords<T>::Field(wrapper);
    if (!style || !pointer)
        return nullptr;
    // Compares addresses without reading through the wrapper's pointer. For an offset wrapper
    // partCount is 4: a pointer equal to GetOffset(2) is accepted at i = 2, and one that matches
    // none of the four ends in null.
    for (int i = 0; i < partCount; ++i)
        if ((style->*part)(i) == pointer)
            return pointer;
    return nullptr;
}

GUIStyleState* FindState(ScriptingObjectPtr wrapper)
{
    // Looked up once, on the first call, and kept whatever the outcome, so the engine's classes
    // have to be loaded by then.
    static size_t offset = SourceStyleOffset("GUIStyleState");
    // The 8 covers state indices 0 to 7, the range GetStyleStatePtr is asked for. A new state in
    // GUIStyle needs this count raised, or wrappers of it are refused.
    return FindPart(wrapper, s_States, offset, 8, &GUIStyle::GetState);
}

RectOffset* FindOffset(ScriptingObjectPtr wrapper)
{
    static size_t offset = SourceStyleOffset("RectOffset");
    // Four offsets, indices 0 to 3, under the same rule as the states.
    return FindPart(wrapper, s_Offsets, offset, 4, &GUIStyle::GetOffset);
}

// Turns a failed lookup into a managed NullReferenceException. The raise must not return, since
// the next statement dereferences the record.
template <typename T> T& Require(T* record)
{
    if (!record)
        RaiseNullReferenceException("%s", "");
    return *record;
}

// The reference may point into a style: writing through a borrowed wrapper changes that style
// directly, with no need to assign the state back.
GUIStyleState& SelfState(ScriptingObjectPtr self)
{
    return Require(FindState(self));
}

// As with SelfState, the offset may be a part of a live style, and a write then lands in the
// style.
RectOffset& SelfOffset(ScriptingObjectPtr self)
{
    return Require(FindOffset(self));
}

// A style wrapper has no borrowed form, so the table lookup alone is enough.
GUIStyle& SelfStyle(ScriptingObjectPtr self)
{
    return Require(s_Styles.Find(self));
}

// Frees a record when its wrapper goes. Release decides ownership: if it yields no record, as for
// a wrapper that owns none, nothing is deleted.
template <typename T> void ReleaseRecord(ScriptOwnedRecords<T>& records, ScriptingObjectPtr self)
{
    if (T* record = records.Release(self))
    {
        // Done before the delete, while the address still belongs to this record; afterwards a new
        // allocation could receive the same address.
        records.Forget(record);
        delete record;
    }
}

// ---- GUIStyleState ---------------------------------------------------------------

void GUIStyleState_Init(ScriptingObjectPtr self)
{
    s_States.Adopt(RequireNonNull(self), new GUIStyleState);
}

// Runs on the collector's finaliser thread: touches only the owner's record.
void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    ReleaseRecord(s_States, self);
}

void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    GUIStyleState& state = SelfState(self);
    Texture2D* native = ScriptingObjectToNative<Texture2D>(texture);
    // The state keeps an instance ID instead of a pointer, so it does not hold the texture's
    // address; 0 means no background.
    state.m_Background = native ? native->GetInstanceID() : 0;
}

ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    // Resolves the stored ID at the time of the call.
    return InstanceIDToScriptingObject(SelfState(self).m_Background);
}

void GUIStyleState_INTERNAL_get_textColor(ScriptingObjectPtr self, ColorRGBAf* value)
{
    *value = SelfState(self).m_TextColor;
}

void GUIStyleState_INTERNAL_set_textColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    SelfState(self).m_TextColor = *value;
}

// ---- RectOffset ------------------------------------------------------------------

void RectOffset_Init(ScriptingObjectPtr self)
{
    s_Offsets.Adopt(RequireNonNull(self), new RectOffset);
}

// A style's own offsets are parts of its record and go with it, so the cleanup concerns standalone
// offsets.
void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    ReleaseRecord(s_Offsets, self);
}

int RectOffset_get_left(ScriptingObjectPtr self)
{
    return SelfOffset(self).m_Left;
}
void RectOffset_set_left(ScriptingObjectPtr self, int value)
{
    // On a borrowed offset this edits the style it came from.
    SelfOffset(self).m_Left = value;
}
int RectOffset_get_right(ScriptingObjectPtr self)
{
    return SelfOffset(self).m_Right;
}
void RectOffset_set_right(ScriptingObjectPtr self, int value)
{
    SelfOffset(self).m_Right = value;
}
int RectOffset_get_top(ScriptingObjectPtr self)
{
    return SelfOffset(self).m_Top;
}
void RectOffset_set_top(ScriptingObjectPtr self, int value)
{
    SelfOffset(self).m_Top = value;
}
int RectOffset_get_bottom(ScriptingObjectPtr self)
{
    return SelfOffset(self).m_Bottom;
}
void RectOffset_set_bottom(ScriptingObjectPtr self, int value)
{
    SelfOffset(self).m_Bottom = value;
}
int RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffset& o = SelfOffset(self);
    // The sum of both sides, computed on each read: left 3 and right 5 give 8. There is no stored
    // total to keep up to date.
    return o.m_Left + o.m_Right;
}
int RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffset& o = SelfOffset(self);
    return o.m_Top + o.m_Bottom;
}

Rectf RectOffset_INTERNAL_CALL_Add(ScriptingObjectPtr self, const Rectf* rect)
{
    // The script's rectangle is read through a const pointer and stays as it was; the adjusted one
    // is the return value.
    return SelfOffset(self).Add(*rect);
}

Rectf RectOffset_INTERNAL_CALL_Remove(ScriptingObjectPtr self, const Rectf* rect)
{
    return SelfOffset(self).Remove(*rect);
}

// ---- GUIStyle --------------------------------------------------------------------

void GUIStyle_Init(ScriptingObjectPtr self)
{
    s_Styles.Adopt(RequireNonNull(self), new GUIStyle);
}

void GUIStyle_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // The source is looked up first, so a null or dead one raises before a new record is made for
    // self.
    GUIStyle& source = Require(s_Styles.Find(other));
    // The copy is a record of its own: later changes to either style do not reach the other
    // through this record.
    s_Styles.Adopt(RequireNonNull(self), new GUIStyle(source));
}

void GUIStyle_Cleanup(ScriptingObjectPtr self)
{
    // The style's states and offsets disappear with its record. A wrapper still naming this style
    // as its source is refused from then on, because FindPart no longer finds the style.
    ReleaseRecord(s_Styles, self);
}

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(SelfStyle(self).m_Name);
}

void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    SelfStyle(self).m_Name = ScriptingStringRefToStdString(name);
}

// The managed side asks only for indices 0-7 and 0-3; anything else yields a
// null address, which the wrapper then refuses.
void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int index)
{
    // The address points into the style's record and is good for as long as that record lives. It
    // is the same address FindPart later compares a wrapper's pointer with.
    return SelfStyle(self).GetState(index);
}

void GUIStyle_AssignStyleState(ScriptingObjectPtr self, int index, void* source)
{
    // Copies the state by value into its fixed place, so wrappers that already borrow this state
    // stay valid and see the new contents. A null target or source leaves the style unchanged.
    GUIStyleState* target = SelfStyle(self).GetState(index);
    if (target && source)
        *target = *static_cast<GUIStyleState*>(source);
}

void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int index)
{
    return SelfStyle(self).GetOffset(index);
}

void GUIStyle_AssignRectOffset(ScriptingObjectPtr self, int index, void* source)
{
    // Same value copy as in AssignStyleState, here for the four offsets.
    RectOffset* target = SelfStyle(self).GetOffset(index);
    if (target && source)
        *target = *static_cast<RectOffset*>(source);
}

int GUIStyle_get_imagePosition(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_ImagePosition;
}
void GUIStyle_set_imagePosition(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_ImagePosition = value;
}
int GUIStyle_get_alignment(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_Alignment;
}
void GUIStyle_set_alignment(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_Alignment = value;
}
int GUIStyle_get_wordWrap(ScriptingObjectPtr self)
{
    // The style's flags cross to script as ints, 1 or 0, and come back through MonoBool.
    return SelfStyle(self).m_WordWrap ? 1 : 0;
}
void GUIStyle_set_wordWrap(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_WordWrap = MonoBool(value);
}
int GUIStyle_get_clipping(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_TextClipping;
}
void GUIStyle_set_clipping(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_TextClipping = value;
}
void GUIStyle_INTERNAL_get_contentOffset(ScriptingObjectPtr self, Vector2f* value)
{
    *value = SelfStyle(self).m_ContentOffset;
}
void GUIStyle_INTERNAL_set_contentOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    SelfStyle(self).m_ContentOffset = *value;
}
void GUIStyle_INTERNAL_get_Internal_clipOffset(ScriptingObjectPtr self, Vector2f* value)
{
    *value = SelfStyle(self).m_ClipOffset;
}
void GUIStyle_INTERNAL_set_Internal_clipOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    SelfStyle(self).m_ClipOffset = *value;
}
float GUIStyle_get_fixedWidth(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_FixedWidth;
}
void GUIStyle_set_fixedWidth(ScriptingObjectPtr self, float value)
{
    SelfStyle(self).m_FixedWidth = value;
}
float GUIStyle_get_fixedHeight(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_FixedHeight;
}
void GUIStyle_set_fixedHeight(ScriptingObjectPtr self, float value)
{
    SelfStyle(self).m_FixedHeight = value;
}
int GUIStyle_get_stretchWidth(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_StretchWidth ? 1 : 0;
}
void GUIStyle_set_stretchWidth(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_StretchWidth = MonoBool(value);
}
int GUIStyle_get_stretchHeight(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_StretchHeight ? 1 : 0;
}
void GUIStyle_set_stretchHeight(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_StretchHeight = MonoBool(value);
}

// From here on, the calls that take a void* style receive the record's address, not the managed
// wrapper, and StyleAt turns it into a reference.
float GUIStyle_Internal_GetLineHeight(void* style)
{
    return StyleAt(style).GetLineHeight();
}

void GUIStyle_SetFontInternal(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    GUIStyle& style = SelfStyle(self);
    Font* native = ScriptingObjectToNative<Font>(font);
    // The font is kept by instance ID, like a state's background; a null font stores 0.
    style.m_Font = native ? native->GetInstanceID() : 0;
}

ScriptingObjectPtr GUIStyle_GetFontInternal(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(SelfStyle(self).m_Font);
}

int GUIStyle_get_fontSize(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_FontSize;
}
void GUIStyle_set_fontSize(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_FontSize = value;
}
int GUIStyle_get_fontStyle(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_FontStyle;
}
void GUIStyle_set_fontStyle(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_FontStyle = value;
}
int GUIStyle_get_richText(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_RichText ? 1 : 0;
}
void GUIStyle_set_richText(ScriptingObjectPtr self, int value)
{
    SelfStyle(self).m_RichText = MonoBool(value);
}

// The managed argument records of the two drawing calls.
struct DrawArguments
{
    // The record is filled by managed code and read here in place, so the order and size of the
    // fields must match the managed struct exactly. The flags are ints for that reason, and the
    // calls test them against 0.
    void* target;
    Rectf position;
    int isHover, isActive, on, hasKeyboardFocus;
};

struct DrawWithTextSelectionArguments
{
    void* target;
    Rectf position;
    // A selection is given by its two ends; both are handed on in this order, without sorting them
    // here.
    int firstPos, lastPos;
    ColorRGBAf cursorColor, selectionColor;
    int isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};

void GUIStyle_Internal_Draw(ScriptingObjectPtr content, const DrawArguments* arguments)
{
    GUIStyle& style = StyleAt(arguments->target);
    // The content lands in the one shared temporary record, so the reference holds good until the
    // next ManagedToTempGUIContent call overwrites it.
    const GUIContent& native = ManagedToTempGUIContent(content);
    style.Draw(GetGUIState(), arguments->position, native, arguments->isHover != 0, arguments->isActive != 0,
               arguments->on != 0, arguments->hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, const Rectf* position, ScriptingObjectPtr content, int id,
                                           int on)
{
    GUIStyle& target = StyleAt(style);
    // The id identifies the control, and DrawForControl is given it in place of the separate
    // hover, active and focus flags that Internal_Draw passes.
    target.DrawForControl(GetGUIState(), *position, ManagedToTempGUIContent(content), id, MonoBool(on));
}

void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const Rectf* position, ScriptingObjectPtr content,
                                                     int id, int on)
{
    GUIStyle& target = StyleAt(style);
    // Uses the prefix label's own record, so that conversions into the temporary one do not
    // overwrite the label's content.
    const GUIContent& native = ConvertManagedGUIContent(content, GetPrefixLabelGUIContent());
    target.DrawForControl(GetGUIState(), *position, native, id, MonoBool(on));
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    // Reports the time of the last input event; without a GUI manager the answer is 0.
    GUIManager* manager = GetGUIManagerPtr();
    return manager ? manager->GetLastInputEventTime() : 0.0f;
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf* position, ScriptingObjectPtr content,
                                                int index, const ColorRGBAf* color)
{
    GUIStyle& target = StyleAt(style);
    target.DrawCursor(GetGUIState(), *position, ManagedToTempGUIContent(content), index, *color);
}

void GUIStyle_Internal_DrawWithTextSelection(ScriptingObjectPtr content, const DrawWithTextSelectionArguments* a)
{
    GUIStyle& target = StyleAt(a->target);
    // The order differs from the record's: the composition flag goes before the two positions.
    // Check this list by name when the struct changes, as the flags share one type and a swap
    // would still compile.
    target.DrawWithTextSelection(GetGUIState(), a->position, ManagedToTempGUIContent(content), a->isHover != 0,
                                 a->isActive != 0, a->on != 0, a->hasKeyboardFocus != 0,
                                 a->drawSelectionAsComposition != 0, a->firstPos, a->lastPos, a->cursorColor,
                                 a->selectionColor);
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // A null font arrives as a null pointer, and the setting is static, so it is not tied to one
    // style.
    GUIStyle::SetDefaultFont(ScriptingObjectToNative<Font>(font));
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf* position,
                                                            ScriptingObjectPtr content, int index, Vector2f* result)
{
    GUIStyle& target = StyleAt(style);
    *result = target.GetCursorPixelPosition(GetGUIState(), *position, ManagedToTempGUIContent(content), index);
}

int GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf* position,
                                                         ScriptingObjectPtr content, const Vector2f* point)
{
    GUIStyle& target = StyleAt(style);
    return target.GetCursorStringIndex(GetGUIState(), *position, ManagedToTempGUIContent(content), *point);
}

int GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* style, ScriptingStringPtr text, float width)
{
    GUIStyle& target = StyleAt(style);
    // The text goes through a std::string and is widened again, unlike content text, which
    // CopyText takes straight from the managed string.
    return target.GetNumCharactersThatFitWithinWidth(Utf16Text(ScriptingStringRefToStdString(text)), width);
}

void GUIStyle_Internal_CalcSize(void* style, ScriptingObjectPtr content, Vector2f* result)
{
    GUIStyle& target = StyleAt(style);
    *result = target.CalcSize(GetGUIState(), ManagedToTempGUIContent(content));
}

float GUIStyle_Internal_CalcHeight(void* style, ScriptingObjectPtr content, float width)
{
    GUIStyle& target = StyleAt(style);
    return target.CalcHeight(GetGUIState(), ManagedToTempGUIContent(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    GUIStyle& target = StyleAt(style);
    // Both widths are returned through the caller's pointers.
    target.CalcMinMaxWidth(GetGUIState(), ManagedToTempGUIContent(content), minWidth, maxWidth);
}

// ---- Script fields holding styles and offsets ----------------------------------

// A missing record (no owner instance) still gives the whole layout and takes
// what is read, through a default one.
template <typename Record>
void TransferRecord(int pass, void* transferFunction, void* record, const char* name, uint32_t metaFlags)
{
    // Stands in when record is null: a describe pass still sees the full set of fields, and a read
    // pass still consumes its bytes, which keeps the stream in place for the field that follows.
    Record scratch;
    Record& value = record ? *static_cast<Record*>(record) : scratch;
    // The pass number tells what transferFunction really points to, so each cast must match its
    // case. All four use the same name and flags, which keeps the described layout in line with
    // what is read and written. An unknown pass does nothing.
    switch (pass)
    {
    case kScriptRecordDescribe:
        static_cast<TypeTreeBuilder*>(transferFunction)->Transfer(value, name, metaFlags);
        break;
    case kScriptRecordRead:
        static_cast<BinaryStreamReader*>(transferFunction)->Transfer(value, name, metaFlags);
        break;
    case kScriptRecordWrite:
        static_cast<BinaryStreamWriter*>(transferFunction)->Transfer(value, name, metaFlags);
        break;
    case kScriptRecordRemap:
        static_cast<ReferenceRemapper*>(transferFunction)->Transfer(value, name, metaFlags);
        break;
    }
}

// Gives null for a style without a live record, which TransferRecord answers with its default one.
void* StyleRecordOf(ScriptingObjectPtr style)
{
    return s_Styles.Find(style);
}

void* OffsetRecordOf(ScriptingObjectPtr offset)
{
    // Goes through FindOffset, so a field holding a borrowed offset is transferred in place inside
    // its source style.
    return FindOffset(offset);
}

// ---- GUISettings -----------------------------------------------------------------

// The text cursor's flash period on this platform, in seconds.
float GUISettings_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}
} // namespace

// The way in for other bindings, such as the GUITexture border; it returns null where SelfOffset
// would raise.
RectOffset* FindManagedRectOffset(ScriptingObjectPtr offset)
{
    return offset ? FindOffset(offset) : nullptr;
}

ScriptingObjectPtr NewManagedRectOffset(const RectOffset& value)
{
    ScriptingObjectPtr object = ScriptingObjectNew(GetMonoManager().GetCommonClasses().rectOffset);
    if (!object)
        return nullptr;
    // The constructor makes the offset's own record.
    RunParameterlessConstructorLogged(object);
    // The constructor may have failed, with the error logged. The object then has no record and is
    // returned without the value.
    if (RectOffset* record = FindOffset(object))
        *record = value;
    return object;
}

// Pairs the lookup with the transfer for the same type. The record travels between the two as a
// void*, so the compiler cannot catch a mismatched pair.
const ScriptValueRecordKind kGUIStyleRecordKind = {&StyleRecordOf, &TransferRecord<GUIStyle>};
const ScriptValueRecordKind kRectOffsetRecordKind = {&OffsetRecordOf, &TransferRecord<RectOffset>};

GUIContent& ConvertManagedGUIContent(ScriptingObjectPtr content, GUIContent& record)
{
    const ContentLayout& layout = GetContentLayout();
    // Two cases share this path: null content, which also logs a warning, and an unready layout,
    // which stays silent.
    if (!content || !layout.ready)
    {
        if (!content)
            KORVA_LOG_AT("GUIContent is null. Use GUIContent.none.", kLogModeWarning, 0);
        // The record is reused between calls, so all three fields are cleared; otherwise the
        // previous caller's text or image would show up again.
        record.text = Utf16Text();
        record.tooltip = Utf16Text();
        record.image = 0;
        return record;
    }
    char* base = (char*)content;
    // Reads the managed fields at the cached offsets, so the content object must really be a
    // GUIContent.
    record.text = CopyText(*(ScriptingStringPtr*)(base + layout.text));
    record.tooltip = CopyText(*(ScriptingStringPtr*)(base + layout.tooltip));
    ScriptingObjectPtr image = *(ScriptingObjectPtr*)(base + layout.image);
    Texture* texture = ScriptingObjectToNative<Texture>(image);
    // An image with no native texture behind it counts as no image.
    record.image = texture ? texture->GetInstanceID() : 0;
    return record;
}

// The usual conversion for drawing and measuring. Two contents cannot be held this way at once,
// since the second call overwrites the first.
GUIContent& ManagedToTempGUIContent(ScriptingObjectPtr content)
{
    return ConvertManagedGUIContent(content, GetTempGUIContent());
}

GUIStyle* FindManagedGUIStyle(ScriptingObjectPtr style)
{
    // Null tells the caller that the wrapper has no live style; nothing is raised.
    return s_Styles.Find(style);
}

void RegisterGUIStyleInternalCalls()
{
// Joins class and method into both names: REG(GUIStyle, Init) binds "KorvaEngine.GUIStyle::Init"
// to GUIStyle_Init. A new function needs its line here to be reachable from script.
#define REG(cls, name) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #cls "::" #name, cls##_##name)
    REG(GUIStyleState, Init);
    REG(GUIStyleState, Cleanup);
    REG(GUIStyleState, SetBackgroundInternal);
    REG(GUIStyleState, GetBackgroundInternal);
    REG(GUIStyleState, INTERNAL_get_textColor);
    REG(GUIStyleState, INTERNAL_set_textColor);

    REG(RectOffset, Init);
    REG(RectOffset, Cleanup);
    REG(RectOffset, get_left);
    REG(RectOffset, set_left);
    REG(RectOffset, get_right);
    REG(RectOffset, set_right);
    REG(RectOffset, get_top);
    REG(RectOffset, set_top);
    REG(RectOffset, get_bottom);
    REG(RectOffset, set_bottom);
    REG(RectOffset, get_horizontal);
    REG(RectOffset, get_vertical);
    REG(RectOffset, INTERNAL_CALL_Add);
    REG(RectOffset, INTERNAL_CALL_Remove);

    REG(GUIStyle, Init);
    REG(GUIStyle, InitCopy);
    REG(GUIStyle, Cleanup);
    REG(GUIStyle, get_name);
    REG(GUIStyle, set_name);
    REG(GUIStyle, GetStyleStatePtr);
    REG(GUIStyle, AssignStyleState);
    REG(GUIStyle, GetRectOffsetPtr);
    REG(GUIStyle, AssignRectOffset);
    REG(GUIStyle, get_imagePosition);
    REG(GUIStyle, set_imagePosition);
    REG(GUIStyle, get_alignment);
    REG(GUIStyle, set_alignment);
    REG(GUIStyle, get_wordWrap);
    REG(GUIStyle, set_wordWrap);
    REG(GUIStyle, get_clipping);
    REG(GUIStyle, set_clipping);
    REG(GUIStyle, INTERNAL_get_contentOffset);
    REG(GUIStyle, INTERNAL_set_contentOffset);
    REG(GUIStyle, INTERNAL_get_Internal_clipOffset);
    REG(GUIStyle, INTERNAL_set_Internal_clipOffset);
    REG(GUIStyle, get_fixedWidth);
    REG(GUIStyle, set_fixedWidth);
    REG(GUIStyle, get_fixedHeight);
    REG(GUIStyle, set_fixedHeight);
    REG(GUIStyle, get_stretchWidth);
    REG(GUIStyle, set_stretchWidth);
    REG(GUIStyle, get_stretchHeight);
    REG(GUIStyle, set_stretchHeight);
    REG(GUIStyle, Internal_GetLineHeight);
    REG(GUIStyle, SetFontInternal);
    REG(GUIStyle, GetFontInternal);
    REG(GUIStyle, get_fontSize);
    REG(GUIStyle, set_fontSize);
    REG(GUIStyle, get_fontStyle);
    REG(GUIStyle, set_fontStyle);
    REG(GUIStyle, get_richText);
    REG(GUIStyle, set_richText);
    REG(GUIStyle, Internal_Draw);
    REG(GUIStyle, INTERNAL_CALL_Internal_Draw2);
    REG(GUIStyle, INTERNAL_CALL_Internal_DrawPrefixLabel);
    REG(GUIStyle, Internal_GetCursorFlashOffset);
    REG(GUIStyle, INTERNAL_CALL_Internal_DrawCursor);
    REG(GUIStyle, Internal_DrawWithTextSelection);
    REG(GUIStyle, SetDefaultFont);
    REG(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition);
    REG(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex);
    REG(GUIStyle, Internal_GetNumCharactersThatFitWithinWidth);
    REG(GUIStyle, Internal_CalcSize);
    REG(GUIStyle, Internal_CalcHeight);
    REG(GUIStyle, Internal_CalcMinMaxWidth);
#undef REG
}

void RegisterGUISettingsInternalCalls()
{
    // Written out in full because REG is already undefined at this point.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GUISettings::Internal_GetCursorFlashSpeed",
                                     GUISettings_Internal_GetCursorFlashSpeed);
}
