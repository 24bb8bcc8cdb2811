// The native halves of the managed renderer components beside Renderer:
// SkinnedMeshRenderer, Skybox, TextMesh, TrailRenderer, LineRenderer and
// SpriteRenderer. Plain fields are read and stored as they are; reference
// setters store the argument's instance id, so a destroyed object reads
// back as null.

#include <string>
#include <vector>

#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Geometry/Renderers/LineBuilder.h"
#include "Runtime/Geometry/Renderers/LineRenderer.h"
#include "Runtime/Geometry/Renderers/SpriteRenderer.h"
#include "Runtime/Geometry/Renderers/TrailRenderer.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Geometry/Text/TextMesh.h"
#include "Runtime/Shaders/Material.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

namespace
{
using Korva::Material;

// Every binding here gets its component through this. The helper raises a null-reference exception
// when self does not resolve, so the code after the call needs no null check, and a setter changes
// nothing if self is gone. T must be the class the binding is registered under, because the helper
// casts its result to T. The reference points at the engine's own object; the binding does not own
// it.
template <class T> T& RendererComponentSelf(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<T>(self);
}

// ---- SkinnedMeshRenderer ---------------------------------------------------------

ScriptingArrayPtr SkinnedMeshRenderer_get_bones(ScriptingObjectPtr self)
{
    // Held by reference, so both the size and the ids below are read from the renderer's own list
    // without copying it.
    const std::vector<PPtr<Transform>>& bones = RendererComponentSelf<SkinnedMeshRenderer>(self).GetBones();
    // The element class is the managed class for Transform, which makes this a typed array. It
    // gets one slot per bone, and an empty list gives an array of length 0, not null.
    ScriptingArrayPtr array =
        CreateScriptingArray(GetMonoManager().GetClassForClassID(Transform::GetClassIDStatic()), bones.size());
    // Slot i holds bone i, and bones that no longer exist keep their place. With three bones whose
    // second was destroyed, the result still has length 3 with null at index 1, so indices keep
    // matching the renderer's list.
    for (size_t i = 0; i < bones.size(); ++i)
        SetScriptingArrayElementObject(array, i, InstanceIDToScriptingObject(bones[i].GetInstanceID()));
    return array;
}

// Every element's instance id as it is; a null array empties the list.
void SkinnedMeshRenderer_set_bones(ScriptingObjectPtr self, ScriptingArrayPtr bones)
{
    // Resolved before the list is built, so a missing component raises before the vector allocates
    // anything.
    SkinnedMeshRenderer& renderer = RendererComponentSelf<SkinnedMeshRenderer>(self);
    std::vector<PPtr<Transform>> ids;
    // The test keeps the length from being asked of a null array. A count of 0 skips the loop and
    // hands an empty list to SetBones.
    const int count = bones ? GetScriptingArrayLength(bones) : 0;
    ids.reserve(size_t(count));
    // No element is resolved or dropped: four entries in give four ids out, in the same order and
    // with duplicates kept.
    for (int i = 0; i < count; ++i)
        ids.push_back(PPtr<Transform>(GetScriptingObjectInstanceID(GetScriptingArrayElementObject(bones, size_t(i)))));
    // The renderer gets the new list in a single call once it is complete, so it does not see a
    // half-filled one.
    renderer.SetBones(ids);
}

// Goes from the stored id straight to the managed object, without taking a native Transform
// pointer on the way as the mesh getter does with its Mesh.
ScriptingObjectPtr SkinnedMeshRenderer_get_rootBone(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(RendererComponentSelf<SkinnedMeshRenderer>(self).GetRootBone().GetInstanceID());
}

// Only a live transform is stored; anything else clears the root bone.
void SkinnedMeshRenderer_set_rootBone(ScriptingObjectPtr self, ScriptingObjectPtr bone)
{
    SkinnedMeshRenderer& renderer = RendererComponentSelf<SkinnedMeshRenderer>(self);
    // Gives null, without raising, for a null argument or one that does not resolve to a
    // Transform, so clearing the root bone from a script is legal.
    Transform* transform = ScriptingObjectToNative<Transform>(bone);
    // Id 0 stands for no bone. Passing a destroyed transform therefore stores 0 rather than its
    // old id, unlike set_bones, which keeps the ids it is given.
    renderer.SetRootBone(PPtr<Transform>(transform ? transform->GetInstanceID() : 0));
}

int SkinnedMeshRenderer_get_quality(ScriptingObjectPtr self)
{
    return RendererComponentSelf<SkinnedMeshRenderer>(self).GetQuality();
}
// The number is handed on as it came; this layer applies no range to it.
void SkinnedMeshRenderer_set_quality(ScriptingObjectPtr self, int quality)
{
    RendererComponentSelf<SkinnedMeshRenderer>(self).SetQuality(quality);
}

ScriptingObjectPtr SkinnedMeshRenderer_get_sharedMesh(ScriptingObjectPtr self)
{
    Mesh* mesh = RendererComponentSelf<SkinnedMeshRenderer>(self).GetMesh();
    // Without a mesh the script gets null, and no wrapper is requested for a null pointer.
    return mesh ? GetOrCreateManagedWrapper(mesh) : nullptr;
}
void SkinnedMeshRenderer_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    SkinnedMeshRenderer& renderer = RendererComponentSelf<SkinnedMeshRenderer>(self);
    Mesh* resolved = ScriptingObjectToNative<Mesh>(mesh);
    // Same rule as the root bone: a mesh that does not resolve is stored as id 0, which clears the
    // reference.
    renderer.SetMesh(PPtr<Mesh>(resolved ? resolved->GetInstanceID() : 0));
}

MonoBoolean SkinnedMeshRenderer_get_updateWhenOffscreen(ScriptingObjectPtr self)
{
    // Turned into exactly 1 or 0 for the managed side; the setter below accepts any nonzero value
    // as true.
    return RendererComponentSelf<SkinnedMeshRenderer>(self).GetUpdateWhenOffscreen() ? 1 : 0;
}
void SkinnedMeshRenderer_set_updateWhenOffscreen(ScriptingObjectPtr self, MonoBoolean value)
{
    RendererComponentSelf<SkinnedMeshRenderer>(self).SetUpdateWhenOffscreen(value != 0);
}

// Bounds cross the boundary by address in both directions: the getter fills the caller's struct
// and the setter copies from it. Neither tests the pointer, so the caller must supply a valid one.
void SkinnedMeshRenderer_INTERNAL_get_localBounds(ScriptingObjectPtr self, AABB* bounds)
{
    *bounds = RendererComponentSelf<SkinnedMeshRenderer>(self).GetLocalBounds();
}
void SkinnedMeshRenderer_INTERNAL_set_localBounds(ScriptingObjectPtr self, const AABB* bounds)
{
    RendererComponentSelf<SkinnedMeshRenderer>(self).SetLocalBounds(*bounds);
}

// The target must be a live mesh: a null or destroyed one raises.
void SkinnedMeshRenderer_BakeMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // Kept as its own statement so that self is checked before the mesh. In a single expression,
    // older C++ standards leave the order of those two checks open.
    SkinnedMeshRenderer& renderer = RendererComponentSelf<SkinnedMeshRenderer>(self);
    renderer.BakeMesh(ScriptingObjectToNativeOrThrow<Mesh>(mesh));
}

// The index goes to the renderer unchanged here and in the setter below; neither binding compares
// it with the number of blend shapes.
float SkinnedMeshRenderer_GetBlendShapeWeight(ScriptingObjectPtr self, int index)
{
    return RendererComponentSelf<SkinnedMeshRenderer>(self).GetBlendShapeWeight(index);
}
void SkinnedMeshRenderer_SetBlendShapeWeight(ScriptingObjectPtr self, int index, float weight)
{
    RendererComponentSelf<SkinnedMeshRenderer>(self).SetBlendShapeWeight(index, weight);
}

// ---- Skybox ------------------------------------------------------------------------

ScriptingObjectPtr Skybox_get_material(ScriptingObjectPtr self)
{
    Material* material = RendererComponentSelf<Skybox>(self).GetMaterial();
    return material ? GetOrCreateManagedWrapper(material) : nullptr;
}
void Skybox_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Skybox& skybox = RendererComponentSelf<Skybox>(self);
    // Passes the resolved pointer itself, not an id as the mesh setter does. An argument that does
    // not resolve arrives as a null material.
    skybox.SetMaterial(ScriptingObjectToNative<Material>(material));
}

// ---- TextMesh ----------------------------------------------------------------------

ScriptingStringPtr TextMesh_get_text(ScriptingObjectPtr self)
{
    // Only a char pointer is passed, so the managed string ends at the first zero byte of the
    // stored text.
    return CreateScriptingStringFromEngine(RendererComponentSelf<TextMesh>(self).GetText().c_str());
}
void TextMesh_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    // Self is resolved first, so a missing component raises before the string is converted.
    TextMesh& mesh = RendererComponentSelf<TextMesh>(self);
    mesh.SetText(ScriptingStringToStdString(text));
}

// The text's font, or the built-in one when none is set.
ScriptingObjectPtr TextMesh_get_font(ScriptingObjectPtr self)
{
    Font* font = RendererComponentSelf<TextMesh>(self).GetFont();
    return font ? GetOrCreateManagedWrapper(font) : nullptr;
}
void TextMesh_set_font(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    // Stores the id without resolving the font, unlike set_sharedMesh: whether the font is still
    // alive matters when it is read, not here.
    RendererComponentSelf<TextMesh>(self).SetFont(PPtr<Font>(GetScriptingObjectInstanceID(font)));
}

int TextMesh_get_fontSize(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TextMesh>(self).GetFontSize();
}
void TextMesh_set_fontSize(ScriptingObjectPtr self, int value)
{
    RendererComponentSelf<TextMesh>(self).SetFontSize(value);
}
int TextMesh_get_fontStyle(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TextMesh>(self).GetFontStyle();
}
void TextMesh_set_fontStyle(ScriptingObjectPtr self, int value)
{
    RendererComponentSelf<TextMesh>(self).SetFontStyle(value);
}
float TextMesh_get_offsetZ(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TextMesh>(self).GetOffsetZ();
}
void TextMesh_set_offsetZ(ScriptingObjectPtr self, float value)
{
    RendererComponentSelf<TextMesh>(self).SetOffsetZ(value);
}
// Alignment and anchor are kept in 16 bits.
int TextMesh_get_alignment(ScriptingObjectPtr self)
{
    // The cast sign-extends to int, so the result lies between -32768 and 32767, whatever wider
    // type the getter may return.
    return int16_t(RendererComponentSelf<TextMesh>(self).GetAlignment());
}
void TextMesh_set_alignment(ScriptingObjectPtr self, int value)
{
    // Only the low 16 bits survive: 65537 is stored as 1, and 40000 as -25536. Values from -32768
    // to 32767 pass unchanged. The anchor setter narrows the same way.
    RendererComponentSelf<TextMesh>(self).SetAlignment(int16_t(value));
}
int TextMesh_get_anchor(ScriptingObjectPtr self)
{
    return int16_t(RendererComponentSelf<TextMesh>(self).GetAnchor());
}
void TextMesh_set_anchor(ScriptingObjectPtr self, int value)
{
    RendererComponentSelf<TextMesh>(self).SetAnchor(int16_t(value));
}
float TextMesh_get_characterSize(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TextMesh>(self).GetCharacterSize();
}
void TextMesh_set_characterSize(ScriptingObjectPtr self, float value)
{
    RendererComponentSelf<TextMesh>(self).SetCharacterSize(value);
}
float TextMesh_get_lineSpacing(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TextMesh>(self).GetLineSpacing();
}
void TextMesh_set_lineSpacing(ScriptingObjectPtr self, float value)
{
    RendererComponentSelf<TextMesh>(self).SetLineSpacing(value);
}
float TextMesh_get_tabSize(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TextMesh>(self).GetTabSize();
}
void TextMesh_set_tabSize(ScriptingObjectPtr self, float value)
{
    RendererComponentSelf<TextMesh>(self).SetTabSize(value);
}
MonoBoolean TextMesh_get_richText(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TextMesh>(self).GetRichText() ? 1 : 0;
}
void TextMesh_set_richText(ScriptingObjectPtr self, MonoBoolean value)
{
    RendererComponentSelf<TextMesh>(self).SetRichText(value != 0);
}

// The colour is stored in 8 bits a channel.
void TextMesh_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* color)
{
    // Each channel comes back as a multiple of 1/255 between 0 and 1: 255 reads as 1.0 and 128 as
    // about 0.502.
    const ColorRGBA32 stored = RendererComponentSelf<TextMesh>(self).GetColor();
    *color = ColorRGBAf(stored.r / 255.0f, stored.g / 255.0f, stored.b / 255.0f, stored.a / 255.0f);
}
void TextMesh_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    // Rounding to 8 bits happens here, so a colour may not read back exactly. 0.5 has no exact
    // match; its neighbours are 127/255, about 0.498, and 128/255, about 0.502.
    RendererComponentSelf<TextMesh>(self).SetColor(color->ToColorRGBA32());
}

// ---- TrailRenderer -----------------------------------------------------------------

float TrailRenderer_get_time(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TrailRenderer>(self).GetTime();
}
void TrailRenderer_set_time(ScriptingObjectPtr self, float value)
{
    RendererComponentSelf<TrailRenderer>(self).SetTime(value);
}
// The two trail widths are set separately, whereas LineRenderer takes both ends in one call.
float TrailRenderer_get_startWidth(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TrailRenderer>(self).GetStartWidth();
}
void TrailRenderer_set_startWidth(ScriptingObjectPtr self, float value)
{
    RendererComponentSelf<TrailRenderer>(self).SetStartWidth(value);
}
float TrailRenderer_get_endWidth(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TrailRenderer>(self).GetEndWidth();
}
void TrailRenderer_set_endWidth(ScriptingObjectPtr self, float value)
{
    RendererComponentSelf<TrailRenderer>(self).SetEndWidth(value);
}
MonoBoolean TrailRenderer_get_autodestruct(ScriptingObjectPtr self)
{
    return RendererComponentSelf<TrailRenderer>(self).GetAutodestruct() ? 1 : 0;
}
void TrailRenderer_set_autodestruct(ScriptingObjectPtr self, MonoBoolean value)
{
    RendererComponentSelf<TrailRenderer>(self).SetAutodestruct(value != 0);
}

// ---- LineRenderer ------------------------------------------------------------------

void LineRenderer_INTERNAL_CALL_SetWidth(ScriptingObjectPtr self, float start, float end)
{
    // Width, colours, vertex count and positions can only be written through this group;
    // useWorldSpace is the one line property with a getter.
    RendererComponentSelf<LineRenderer>(self).SetWidth(start, end);
}
void LineRenderer_INTERNAL_CALL_SetColors(ScriptingObjectPtr self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    // Both colours are passed on as floats, without the 8-bit conversion the TextMesh binding
    // makes.
    RendererComponentSelf<LineRenderer>(self).SetColors(*start, *end);
}
void LineRenderer_INTERNAL_CALL_SetVertexCount(ScriptingObjectPtr self, int count)
{
    RendererComponentSelf<LineRenderer>(self).SetVertexCount(count);
}
void LineRenderer_INTERNAL_CALL_SetPosition(ScriptingObjectPtr self, int index, const Vector3f* position)
{
    // The index is not compared with the vertex count here, and the position is copied from the
    // caller's struct, which must be valid.
    RendererComponentSelf<LineRenderer>(self).SetPosition(index, *position);
}
MonoBoolean LineRenderer_get_useWorldSpace(ScriptingObjectPtr self)
{
    return RendererComponentSelf<LineRenderer>(self).GetUseWorldSpace() ? 1 : 0;
}
void LineRenderer_set_useWorldSpace(ScriptingObjectPtr self, MonoBoolean value)
{
    RendererComponentSelf<LineRenderer>(self).SetUseWorldSpace(value != 0);
}

// ---- SpriteRenderer ----------------------------------------------------------------

ScriptingObjectPtr SpriteRenderer_GetSprite_INTERNAL(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(RendererComponentSelf<SpriteRenderer>(self).GetSprite().GetInstanceID());
}
void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    // Stores the sprite's id without resolving it, as the font setter does; the getter turns the
    // id back into an object.
    RendererComponentSelf<SpriteRenderer>(self).SetSprite(PPtr<Sprite>(GetScriptingObjectInstanceID(sprite)));
}
void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* color)
{
    *color = RendererComponentSelf<SpriteRenderer>(self).GetColor();
}
void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    // Passed on as floats, so this binding itself loses no precision, unlike the TextMesh colour.
    RendererComponentSelf<SpriteRenderer>(self).SetColor(*color);
}
} // namespace

// Builds the managed name and the C++ function name from the same two words: (TextMesh, get_text)
// registers TextMesh_get_text as "KorvaEngine.TextMesh::get_text". A function must therefore be
// named class, underscore, method, or its line will not compile.
#define RENDERER_COMPONENT_CALL(klass, method)                                                                      \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

// The functions above have internal linkage, so this is how the runtime gets to them. A new
// binding needs both its function and a line here, and the name must match the managed extern
// declaration exactly. Leaving a line out still compiles, but a script calling that method will
// not find it.
void RegisterRendererComponentInternalCalls()
{
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, get_bones);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, set_bones);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, get_rootBone);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, set_rootBone);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, get_quality);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, set_quality);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, get_sharedMesh);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, set_sharedMesh);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, get_updateWhenOffscreen);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, set_updateWhenOffscreen);
    // The INTERNAL_ prefix is part of the registered name. These accessors pass a struct by
    // pointer instead of returning it.
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, INTERNAL_get_localBounds);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, INTERNAL_set_localBounds);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, BakeMesh);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, GetBlendShapeWeight);
    RENDERER_COMPONENT_CALL(SkinnedMeshRenderer, SetBlendShapeWeight);

    RENDERER_COMPONENT_CALL(Skybox, get_material);
    RENDERER_COMPONENT_CALL(Skybox, set_material);

    RENDERER_COMPONENT_CALL(TextMesh, get_text);
    RENDERER_COMPONENT_CALL(TextMesh, set_text);
    RENDERER_COMPONENT_CALL(TextMesh, get_font);
    RENDERER_COMPONENT_CALL(TextMesh, set_font);
    RENDERER_COMPONENT_CALL(TextMesh, get_fontSize);
    RENDERER_COMPONENT_CALL(TextMesh, set_fontSize);
    RENDERER_COMPONENT_CALL(TextMesh, get_fontStyle);
    RENDERER_COMPONENT_CALL(TextMesh, set_fontStyle);
    RENDERER_COMPONENT_CALL(TextMesh, get_offsetZ);
    RENDERER_COMPONENT_CALL(TextMesh, set_offsetZ);
    RENDERER_COMPONENT_CALL(TextMesh, get_alignment);
    RENDERER_COMPONENT_CALL(TextMesh, set_alignment);
    RENDERER_COMPONENT_CALL(TextMesh, get_anchor);
    RENDERER_COMPONENT_CALL(TextMesh, set_anchor);
    RENDERER_COMPONENT_CALL(TextMesh, get_characterSize);
    RENDERER_COMPONENT_CALL(TextMesh, set_characterSize);
    RENDERER_COMPONENT_CALL(TextMesh, get_lineSpacing);
    RENDERER_COMPONENT_CALL(TextMesh, set_lineSpacing);
    RENDERER_COMPONENT_CALL(TextMesh, get_tabSize);
    RENDERER_COMPONENT_CALL(TextMesh, set_tabSize);
    RENDERER_COMPONENT_CALL(TextMesh, get_richText);
    RENDERER_COMPONENT_CALL(TextMesh, set_richText);
    RENDERER_COMPONENT_CALL(TextMesh, INTERNAL_get_color);
    RENDERER_COMPONENT_CALL(TextMesh, INTERNAL_set_color);

    RENDERER_COMPONENT_CALL(TrailRenderer, get_time);
    RENDERER_COMPONENT_CALL(TrailRenderer, set_time);
    RENDERER_COMPONENT_CALL(TrailRenderer, get_startWidth);
    RENDERER_COMPONENT_CALL(TrailRenderer, set_startWidth);
    RENDERER_COMPONENT_CALL(TrailRenderer, get_endWidth);
    RENDERER_COMPONENT_CALL(TrailRenderer, set_endWidth);
    RENDERER_COMPONENT_CALL(TrailRenderer, get_autodestruct);
    RENDERER_COMPONENT_CALL(TrailRenderer, set_autodestruct);

    RENDERER_COMPONENT_CALL(LineRenderer, INTERNAL_CALL_SetWidth);
    RENDERER_COMPONENT_CALL(LineRenderer, INTERNAL_CALL_SetColors);
    RENDERER_COMPONENT_CALL(LineRenderer, INTERNAL_CALL_SetVertexCount);
    RENDERER_COMPONENT_CALL(LineRenderer, INTERNAL_CALL_SetPosition);
    RENDERER_COMPONENT_CALL(LineRenderer, get_useWorldSpace);
    RENDERER_COMPONENT_CALL(LineRenderer, set_useWorldSpace);

    // The marker is a suffix in these two names, not a prefix; it has to stay that way to match
    // the managed side.
    RENDERER_COMPONENT_CALL(SpriteRenderer, GetSprite_INTERNAL);
    RENDERER_COMPONENT_CALL(SpriteRenderer, SetSprite_INTERNAL);
    RENDERER_COMPONENT_CALL(SpriteRenderer, INTERNAL_get_color);
    RENDERER_COMPONENT_CALL(SpriteRenderer, INTERNAL_set_color);
}

#undef RENDERER_COMPONENT_CALL
