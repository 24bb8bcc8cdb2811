/*
 * Lets scripts create and edit native fonts, and lets native font rebuilds call back into scripts.
 * Instance calls turn the managed object into its Font first and then read or change that font
 * directly. Calls that move whole glyph records also pass a layout check, whose outcome sits in
 * two flags shared by those calls and refreshed when the engine classes load. Registration binds
 * the calls, installs the rebuild hook and resets the flags, so it has to come before scripts use
 * fonts.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

// The native halves of the managed Font, and the font's way back into
// scripts: the rebuild hook that runs the managed font's rebuild callback.
namespace
{
// The managed CharacterInfo as the runtime lays it out and this file reads
// and writes it in place: the native glyph record keeps other fields (its
// last use) and a one-byte flag, so the two are copied field by field.
struct ManagedCharacterInfo
{
    int32_t index;
    Rectf uv;
    Rectf vert;
    float width;
    int32_t size;
    int32_t style;
    uint8_t flipped;
    // Named so that value-initialising a record also zeroes these bytes, which go to managed
    // memory with the rest in a whole-record copy.
    uint8_t padding[3];
};
// The sum is 4 + 16 + 16 + 4 + 4 + 4 + 1 + 3 = 52, which puts uv at 4, vert at 20, width at 36,
// size at 40, style at 44 and flipped at 48.
static_assert(sizeof(ManagedCharacterInfo) == 52, "the managed glyph record is 52 bytes");

// Whether the loaded engine assembly lays CharacterInfo out as above; the
// glyph calls refuse to touch managed memory otherwise.
bool s_CharacterInfoLayoutChecked = false;
// Starts false, so glyph calls are refused until a check has succeeded.
bool s_CharacterInfoLayoutMatches = false;

void CheckCharacterInfoLayout(const CommonScriptingClasses& common)
{
    // Pairs each managed field name with its offset in the struct above; a field added, renamed or
    // moved there needs the same change here.
    static const ManagedRecordField fields[] = {
        {"index", offsetof(ManagedCharacterInfo, index)}, {"uv", offsetof(ManagedCharacterInfo, uv)},
        {"vert", offsetof(ManagedCharacterInfo, vert)},   {"width", offsetof(ManagedCharacterInfo, width)},
        {"size", offsetof(ManagedCharacterInfo, size)},   {"style", offsetof(ManagedCharacterInfo, style)},
        {"flipped", offsetof(ManagedCharacterInfo, flipped)},
    };
    // A missing class does not count as checked, so RequireCharacterInfoLayout may try again
    // later. A class that was found but differs does count, and is not examined again until the
    // classes are next loaded.
    s_CharacterInfoLayoutChecked = common.characterInfo != nullptr;
    s_CharacterInfoLayoutMatches =
        common.characterInfo &&
        CheckManagedRecordLayout(common.characterInfo, sizeof(ManagedCharacterInfo), fields,
                                 sizeof(fields) / sizeof(fields[0]));
}

void RequireCharacterInfoLayout()
{
    // Covers a glyph call that arrives before the load callback has recorded a result.
    if (!s_CharacterInfoLayoutChecked && HasMonoManager())
        CheckCharacterInfoLayout(RenderingCommonClasses());
    // This also raises when no check could run at all, for instance without a Mono manager.
    if (!s_CharacterInfoLayoutMatches)
        RaiseKorvaException("The managed CharacterInfo does not match the engine's glyph record");
}

// Runs the managed font's rebuild callback, making the managed font first
// when the native one has none yet.
void InvokeManagedFontRebuildCallback(Font* font)
{
    if (!font || !HasMonoManager())
        return;
    // The method may be absent from the class table; the rebuild then passes without a script
    // call.
    ScriptingMethodHandle* method = RenderingCommonClasses().invokeFontTextureRebuildCallback;
    if (!method)
        return;
    ScriptingObjectPtr managed = GetOrCreateManagedWrapper(font);
    if (!managed)
        return;
    ScriptingInvocation invocation(method);
    invocation.object = managed;
    invocation.objectInstanceIDContextForException = font->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

Font& SelfFont(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<Font>(self);
}

void Font_Internal_CreateFont(ScriptingObjectPtr managed, ScriptingStringPtr name)
{
    Object* object = CreateObjectFromClassID(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (!object)
        return;
    object->Reset();
    object->PostLoad(0);
    // A null name becomes an empty one. The converted string lives until the end of this
    // statement, long enough for SetName to read it.
    static_cast<Font*>(object)->SetName(name ? ScriptingStringToStdString(name).c_str() : "");
    // Binding comes last, so the managed object is attached only to a font that has been reset,
    // loaded and named. If creation failed above, it stays unbound.
    BindManagedWrapper(managed, object);
}

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(SelfFont(self).GetDefaultMaterial().GetInstanceID());
}

void Font_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Font& font = SelfFont(self);
    // The material travels as an instance id, so no native material has to be looked up here.
    PPtr<Korva::Material> reference;
    reference.SetInstanceID(GetScriptingObjectInstanceID(material));
    font.SetDefaultMaterial(reference);
}

MonoBoolean Font_HasCharacter(ScriptingObjectPtr self, uint16_t character)
{
    return SelfFont(self).HasCharacter(character, 0, 0) ? 1 : 0;
}

ScriptingArrayPtr Font_get_fontNames(ScriptingObjectPtr self)
{
    const std::vector<std::string>& names = SelfFont(self).GetFontNames();
    // The array has one slot per name, so a font without names gives an empty array and not null.
    ScriptingArrayPtr array = CreateScriptingArray(RenderingCommonClasses().systemString, names.size());
    for (size_t i = 0; i < names.size(); ++i)
        SetScriptingArrayElementObject(array, i, (ScriptingObjectPtr)CreateScriptingStringFromStd(names[i]));
    return array;
}

void Font_set_fontNames(ScriptingObjectPtr self, ScriptingArrayPtr names)
{
    Font& font = SelfFont(self);
    // The names are gathered in a local list first and handed over in one call, so the font's own
    // list is not touched while the managed array is being read.
    std::vector<std::string> values;
    size_t count = GetScriptingArrayLength(names);
    values.reserve(count);
    for (size_t i = 0; i < count; ++i)
        values.push_back(ScriptingStringToStdString((ScriptingStringPtr)GetScriptingArrayElementObject(names, i)));
    font.SetFontNames(values);
}

ScriptingArrayPtr Font_get_characterInfo(ScriptingObjectPtr self)
{
    Font& font = SelfFont(self);
    RequireCharacterInfoLayout();
    const std::vector<CharacterInfo>& rects = font.GetCharacterRects();
    ScriptingArrayPtr array = CreateScriptingArray(RenderingCommonClasses().characterInfo, rects.size());
    for (size_t i = 0; i < rects.size(); ++i)
    {
        ManagedCharacterInfo out = {};
        out.index = int32_t(rects[i].index);
        out.uv = rects[i].uv;
        out.vert = rects[i].vert;
        out.width = rects[i].width;
        out.size = rects[i].size;
        out.style = int32_t(rects[i].style);
        out.flipped = rects[i].flipped ? 1 : 0;
        // Elements are addressed with the native record size as the stride, so element 2 starts
        // 104 bytes into the data. The layout check above is what makes that stride match the
        // managed array.
        std::memcpy(ScriptingArrayElementAddress(array, i, sizeof(out)), &out, sizeof(out));
    }
    return array;
}

void Font_set_characterInfo(ScriptingObjectPtr self, ScriptingArrayPtr infos)
{
    Font& font = SelfFont(self);
    RequireCharacterInfoLayout();
    size_t count = GetScriptingArrayLength(infos);
    // Reads the managed elements in place as packed 52-byte records, which is valid only because
    // the layout was checked first.
    const ManagedCharacterInfo* in = PackedScriptingArrayData<ManagedCharacterInfo>(infos);
    std::vector<CharacterInfo> rects(count);
    for (size_t i = 0; i < count; ++i)
    {
        rects[i].index = uint32_t(in[i].index);
        rects[i].uv = in[i].uv;
        rects[i].vert = in[i].vert;
        rects[i].width = in[i].width;
        rects[i].size = in[i].size;
        rects[i].style = uint32_t(in[i].style);
        // Any non-zero byte counts as flipped, and get_characterInfo writes it back as 1.
        rects[i].flipped = in[i].flipped != 0;
    }
    // Replaces the whole list at once; the old glyphs end up in the local vector and are freed on
    // return. An empty array therefore clears the list.
    font.GetCharacterRects().swap(rects);
    // Has to follow the swap, so that the lookup is built from the new glyphs and not from the
    // list just replaced.
    font.RebuildCharacterLookup();
}

void Font_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, int size, int style)
{
    Font& font = SelfFont(self);
    // Null text asks for nothing, but the font was resolved first, so an invalid font still
    // raises.
    if (!characters)
        return;
    MonoString* text = (MonoString*)characters;
    // The characters are read straight from the managed string without a copy. The length counts
    // UTF-16 units, so a character stored as a surrogate pair counts as two.
    font.RequestCharacters(reinterpret_cast<const uint16_t*>(mono_string_chars(text)), mono_string_length(text), size,
                           unsigned(style));
}

MonoBoolean Font_GetCharacterInfo(ScriptingObjectPtr self, uint16_t character, ManagedCharacterInfo* info, int size,
                                  int style)
{
    Font& font = SelfFont(self);
    RequireCharacterInfoLayout();
    // One look-up for the whole record: text layout asks once per character.
    Rectf vert, uv;
    bool flipped = false;
    float advance = 0.0f;
    // On a miss the call returns 0 before any write, so the caller's record keeps its old
    // contents.
    if (!font.GetCachedCharacter(character, size, unsigned(style), &vert, &uv, &flipped, &advance))
        return 0;
    info->index = character;
    // Size and style repeat the request, while the rectangles, flip flag and advance come from the
    // cached glyph.
    info->size = size;
    info->style = style;
    info->vert = vert;
    info->uv = uv;
    info->flipped = flipped ? 1 : 0;
    info->width = advance;
    return 1;
}
} // namespace

// FONT_CALL(HasCharacter) binds "KorvaEngine.Font::HasCharacter" to Font_HasCharacter, so the
// function names must follow the managed ones.
#define FONT_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Font::" #method, Font_##method)

void RegisterFontInternalCalls()
{
    FONT_CALL(Internal_CreateFont);
    FONT_CALL(get_material);
    FONT_CALL(set_material);
    FONT_CALL(HasCharacter);
    FONT_CALL(get_fontNames);
    FONT_CALL(set_fontNames);
    FONT_CALL(get_characterInfo);
    FONT_CALL(set_characterInfo);
    FONT_CALL(RequestCharactersInTexture);
    FONT_CALL(GetCharacterInfo);
    // Refills reach the scripts from now on, and the glyph record is checked
    // each time the engine assembly's classes are looked up.
    SetFontTextureRebuildCallback(&InvokeManagedFontRebuildCallback);
    // Cleared before the callback is added, so a result recorded by that callback cannot be wiped
    // by these two lines.
    s_CharacterInfoLayoutChecked = false;
    s_CharacterInfoLayoutMatches = false;
    AddCommonClassesLoadedCallback(&CheckCharacterInfoLayout);
}

#undef FONT_CALL
