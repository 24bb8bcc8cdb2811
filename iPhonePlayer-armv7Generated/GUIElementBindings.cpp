/*
 * Connects script calls on the GUI elements to their native objects. The getters and setters turn
 * the managed self into a native element through SelfTexture or SelfText, then read or write it in
 * place. The hit tests and the screen rectangle resolve self the same way, and the GUIElement
 * calls also need a pixel rectangle, which CameraOrWindowRect supplies. Object references such as
 * fonts, materials and textures come back to script as managed wrappers, and a border crosses as a
 * RectOffset record. RegisterGUIElementInternalCalls binds the functions to their script names, so
 * it has to run before a script uses one of them.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "iPhonePlayer-armv7Generated/GUIBindingSupport.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

// The native halves of the managed GUIElement, GUITexture, GUIText and
// GUILayer: plain field accessors over the native elements, their screen
// rectangles and the hit tests.
namespace
{
// Passed with the name "Font.mat" in GUIText_get_material, where the result is static_cast to a
// Material; the id and that cast must stay in step.
const int kMaterialClassID = 21;

// The camera's pixel rectangle, or the whole window for a null camera.
Rectf CameraOrWindowRect(ScriptingObjectPtr camera)
{
    // A wrapper that yields no native camera takes the window path too, so a missing camera is not
    // an error here.
    if (Camera* native = ScriptingObjectToNative<Camera>(camera))
        return native->GetPixelRect();
    // With no render manager there is no window to measure, and the result is an empty rectangle
    // at the origin.
    Rectf window = HasRenderManager() ? GetRenderManager().GetWindowRect() : Rectf(0, 0, 0, 0);
    // Keeps the size and drops the window's own origin: a window at (10, 20) sized 640 by 480
    // gives (0, 0, 640, 480).
    return Rectf(0, 0, window.width, window.height);
}

// A script colour as 8 bits a channel (the engine's one packing).
ColorRGBA32 ColorRGBAfToColorRGBA(const ColorRGBAf& c)
{
    return c.ToColorRGBA32();
}

// Tests the point in two dimensions: position's z is ignored. The rectangle comes from the same
// helper as in GetScreenRect, so both calls treat a null camera alike.
MonoBoolean GUIElement_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* position,
                                             ScriptingObjectPtr camera)
{
    GUIElement& element = ScriptingObjectToNativeOrThrow<GUIElement>(self);
    return element.HitTest(Vector2f(position->x, position->y), CameraOrWindowRect(camera)) ? 1 : 0;
}

Rectf GUIElement_GetScreenRect(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    GUIElement& element = ScriptingObjectToNativeOrThrow<GUIElement>(self);
    return element.GetScreenRect(CameraOrWindowRect(camera));
}

// Shared entry of the GUITexture accessors. The reference is to the live native element, so
// assigning through it changes the element at once.
GUITexture& SelfTexture(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<GUITexture>(self);
}

void GUITexture_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* value)
{
    *value = SelfTexture(self).m_Color;
}
void GUITexture_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    // Goes through SetColor although the getter reads m_Color directly; keep writes on this path
    // so that whatever the element does on a colour change still happens.
    SelfTexture(self).SetColor(*value);
}
ScriptingObjectPtr GUITexture_get_texture(ScriptingObjectPtr self)
{
    // The element holds its texture by instance ID, and the ID is turned back into a managed
    // object on each read.
    return InstanceIDToScriptingObject(SelfTexture(self).m_Texture.GetInstanceID());
}
void GUITexture_set_texture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    GUITexture& element = SelfTexture(self);
    // A null texture reaches SetTexture as a null pointer, which is how a script clears it.
    element.SetTexture(ScriptingObjectToNative<Texture>(texture));
}
void GUITexture_INTERNAL_get_pixelInset(ScriptingObjectPtr self, Rectf* value)
{
    *value = SelfTexture(self).m_PixelInset;
}
void GUITexture_INTERNAL_set_pixelInset(ScriptingObjectPtr self, const Rectf* value)
{
    SelfTexture(self).m_PixelInset = *value;
}
// The border is handed out as a copy: changing the offset a script got
// changes the element only once it is set back.
ScriptingObjectPtr GUITexture_get_border(ScriptingObjectPtr self)
{
    const GUITexture& element = SelfTexture(self);
    RectOffset border;
    border.m_Left = element.m_LeftBorder;
    border.m_Right = element.m_RightBorder;
    border.m_Top = element.m_TopBorder;
    border.m_Bottom = element.m_BottomBorder;
    // Copies the four edges into a new managed offset with a record of its own; the result is null
    // if that object could not be created.
    return NewManagedRectOffset(border);
}
void GUITexture_set_border(ScriptingObjectPtr self, ScriptingObjectPtr border)
{
    GUITexture& element = SelfTexture(self);
    // Accepts a standalone offset as well as one borrowed from a GUIStyle; null means the wrapper
    // is null or has no valid record.
    const RectOffset* record = FindManagedRectOffset(border);
    // Checked before the first edge is written, so a bad offset leaves the old border whole.
    if (!record)
        RaiseNullReferenceException("%s", "");
    element.m_LeftBorder = record->m_Left;
    element.m_RightBorder = record->m_Right;
    element.m_TopBorder = record->m_Top;
    element.m_BottomBorder = record->m_Bottom;
}

// Counterpart of SelfTexture for GUIText; the macro-made accessors further down rely on it as
// well.
GUIText& SelfText(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<GUIText>(self);
}

ScriptingStringPtr GUIText_get_text(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(SelfText(self).m_Text);
}
void GUIText_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    GUIText& element = SelfText(self);
    // m_Text has no null state, so a null string is stored as empty text.
    element.m_Text = text ? ScriptingStringToStdString(text) : std::string();
}

// The element's own copy of its material, made on first read from the
// font's (or the built-in font material) and kept from then on.
ScriptingObjectPtr GUIText_get_material(ScriptingObjectPtr self)
{
    GUIText& element = SelfText(self);
    // The pair's second half is the material the element would draw with; it may be null, hence
    // the built-in fallback.
    Korva::Material* material = element.GetFontAndMaterial().second;
    if (!material)
        material = static_cast<Korva::Material*>(
            GetBuiltinResourceManager().GetResource(kMaterialClassID, "Font.mat"));
    // Neither source gave a material, so there is nothing to copy and the script gets null.
    if (!material)
        return nullptr;
    Korva::Material* instantiated = Korva::Material::GetInstantiated(material, &element, false);
    // Records the ID only when GetInstantiated gave back a different object. If it returned the
    // same material, m_Material is left as it was.
    if (instantiated && instantiated != material)
        element.m_Material.SetInstanceID(instantiated->GetInstanceID());
    return GetOrCreateManagedWrapper(instantiated);
}
void GUIText_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    GUIText& element = SelfText(self);
    // Stores the given material's ID without making a copy; a copy can come about later, when a
    // script reads the material back.
    element.m_Material.SetInstanceID(GetScriptingObjectInstanceID(material));
}
void GUIText_Internal_GetPixelOffset(ScriptingObjectPtr self, Vector2f* value)
{
    *value = SelfText(self).m_PixelOffset;
}
void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    SelfText(self).m_PixelOffset = *value;
}
ScriptingObjectPtr GUIText_get_font(ScriptingObjectPtr self)
{
    // Asks GetFont() instead of reading m_Font, so the script sees the font the element resolves
    // to, while set_font writes the stored ID itself.
    return GetOrCreateManagedWrapper(SelfText(self).GetFont());
}
void GUIText_set_font(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    GUIText& element = SelfText(self);
    element.m_Font.SetInstanceID(GetScriptingObjectInstanceID(font));
}
int GUIText_get_alignment(ScriptingObjectPtr self)
{
    return SelfText(self).m_Alignment;
}
void GUIText_set_alignment(ScriptingObjectPtr self, int value)
{
    // The field is 16 bits wide, so higher bits are dropped: 65537 would be stored as 1.
    SelfText(self).m_Alignment = int16_t(value);
}
int GUIText_get_anchor(ScriptingObjectPtr self)
{
    return SelfText(self).m_Anchor;
}
void GUIText_set_anchor(ScriptingObjectPtr self, int value)
{
    // Narrowed to 16 bits like the alignment.
    SelfText(self).m_Anchor = int16_t(value);
}

// The plain fields: stored and returned as they stand.
#define GUITEXT_FIELD(Type, Name, Field)                                                                               \
    Type GUIText_get_##Name(ScriptingObjectPtr self)                                                                   \
    {                                                                                                                  \
        return SelfText(self).Field;                                                                                   \
    }                                                                                                                  \
    void GUIText_set_##Name(ScriptingObjectPtr self, Type value)                                                       \
    {                                                                                                                  \
        SelfText(self).Field = value;                                                                                  \
    }
// Each use makes a getter and a setter, here GUIText_get_lineSpacing and GUIText_set_lineSpacing.
// The second argument must match the script's property name, because the registration below pastes
// the same names together.
GUITEXT_FIELD(float, lineSpacing, m_LineSpacing)
GUITEXT_FIELD(float, tabSize, m_TabSize)
GUITEXT_FIELD(int, fontSize, m_FontSize)
GUITEXT_FIELD(int, fontStyle, m_FontStyle)
#undef GUITEXT_FIELD

MonoBoolean GUIText_get_richText(ScriptingObjectPtr self)
{
    return SelfText(self).m_RichText ? 1 : 0;
}
void GUIText_set_richText(ScriptingObjectPtr self, MonoBoolean value)
{
    // A value with a bit set in its low 16 counts as true, so 2 works as well as 1.
    SelfText(self).m_RichText = (value & 0xFFFF) != 0;
}
void GUIText_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* value)
{
    // The colour is kept as bytes, so a read gives multiples of 1/255: a stored 51 comes back as
    // 0.2, and a value that was set may return slightly rounded.
    ColorRGBA32 c = SelfText(self).m_Color;
    *value = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
void GUIText_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    SelfText(self).m_Color = ColorRGBAfToColorRGBA(*value);
}

ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* position)
{
    GUILayer& layer = ScriptingObjectToNativeOrThrow<GUILayer>(self);
    // Returns the wrapper of the element the layer found at the point's x and y; z plays no part.
    return GetOrCreateManagedWrapper(layer.HitTest(Vector2f(position->x, position->y)));
}
} // namespace

// Builds both the script name and the function name from one pair: GUI_CALL(GUIText, get_text)
// binds "KorvaEngine.GUIText::get_text" to GUIText_get_text. Renaming a function above therefore
// means renaming its script side too.
#define GUI_CALL(Class, method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #Class "::" #method, Class##_##method)

void RegisterGUIElementInternalCalls()
{
    GUI_CALL(GUIElement, INTERNAL_CALL_HitTest);
    GUI_CALL(GUIElement, GetScreenRect);
    GUI_CALL(GUITexture, INTERNAL_get_color);
    GUI_CALL(GUITexture, INTERNAL_set_color);
    GUI_CALL(GUITexture, get_texture);
    GUI_CALL(GUITexture, set_texture);
    GUI_CALL(GUITexture, INTERNAL_get_pixelInset);
    GUI_CALL(GUITexture, INTERNAL_set_pixelInset);
    GUI_CALL(GUITexture, get_border);
    GUI_CALL(GUITexture, set_border);
    GUI_CALL(GUIText, get_text);
    GUI_CALL(GUIText, set_text);
    GUI_CALL(GUIText, get_material);
    GUI_CALL(GUIText, set_material);
    GUI_CALL(GUIText, Internal_GetPixelOffset);
    GUI_CALL(GUIText, INTERNAL_CALL_Internal_SetPixelOffset);
    GUI_CALL(GUIText, get_font);
    GUI_CALL(GUIText, set_font);
    GUI_CALL(GUIText, get_alignment);
    GUI_CALL(GUIText, set_alignment);
    GUI_CALL(GUIText, get_anchor);
    GUI_CALL(GUIText, set_anchor);
    // This and the following seven entries refer to functions made by GUITEXT_FIELD, so a search
    // for their full names finds no written definition.
    GUI_CALL(GUIText, get_lineSpacing);
    GUI_CALL(GUIText, set_lineSpacing);
    GUI_CALL(GUIText, get_tabSize);
    GUI_CALL(GUIText, set_tabSize);
    GUI_CALL(GUIText, get_fontSize);
    GUI_CALL(GUIText, set_fontSize);
    GUI_CALL(GUIText, get_fontStyle);
    GUI_CALL(GUIText, set_fontStyle);
    GUI_CALL(GUIText, get_richText);
    GUI_CALL(GUIText, set_richText);
    GUI_CALL(GUIText, INTERNAL_get_color);
    GUI_CALL(GUIText, INTERNAL_set_color);
    GUI_CALL(GUILayer, INTERNAL_CALL_HitTest);
}

#undef GUI_CALL
