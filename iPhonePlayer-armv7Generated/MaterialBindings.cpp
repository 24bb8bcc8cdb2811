// The native halves of the managed Material: properties by id (and the
// texture placement by name), keywords, passes, the render queue, copies,
// blends and the three ways of making a material.

#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingPropertyID.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

using Korva::Material;

namespace
{
// The pass the last Material.SetPass set up: its material, by instance id
// so that a destroyed material reads as none, and the channels it needs.
struct CurrentScriptPass
{
    // 0 means no current pass, and the channels are then not to be read.
    int materialID = 0;
    VertexChannelMap channels;
};
// Written only by Material_SetPass and read only by GetCurrentScriptPassChannels. There is one for
// the whole program, so each successful SetPass replaces the last, whichever material it was for.
CurrentScriptPass s_CurrentPass;

// Raises when the managed object has no live native material, so callers can use the reference
// without a test. The class id given to the lookup is what the static_cast rests on.
Material& SelfMaterial(ScriptingObjectPtr self)
{
    return *static_cast<Material*>(ScriptingObjectToObjectOrThrow(self, Material::GetClassIDStatic()));
}

// For arguments, where a missing material is the caller's to handle: it gives null where
// SelfMaterial raises.
Material* ToMaterial(ScriptingObjectPtr object)
{
    return static_cast<Material*>(ScriptingObjectToObject(object, Material::GetClassIDStatic()));
}

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    return GetOrCreateManagedWrapper(SelfMaterial(self).GetShader());
}

void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    // Resolved in a statement of its own so that a dead material raises before the argument is
    // converted. In a single expression, C++ before C++17 leaves that order open. The texture,
    // placement and keyword calls below do the same.
    Material& material = SelfMaterial(self);
    // This lookup does not throw, so a shader that fails to resolve reaches SetShader as null.
    material.SetShader(static_cast<Shader*>(ScriptingObjectToObject(shader, Shader::GetClassIDStatic())));
}

// The colour arrives by pointer, as the INTERNAL_CALL entries here take their structs, and is read
// without a null test.
void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int nameID, const ColorRGBAf* color)
{
    SelfMaterial(self).SetColor(nameID, *color);
}

ColorRGBAf Material_GetColor(ScriptingObjectPtr self, int nameID)
{
    return SelfMaterial(self).GetColor(nameID);
}

// A missing texture clears the property's texture.
void Material_SetTexture(ScriptingObjectPtr self, int nameID, ScriptingObjectPtr texture)
{
    Material& material = SelfMaterial(self);
    material.SetTexture(nameID, static_cast<Texture*>(ScriptingObjectToObject(texture, Texture::GetClassIDStatic())));
}

ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, int nameID)
{
    return GetOrCreateManagedWrapper(SelfMaterial(self).GetTexture(nameID));
}

// Takes the property by name, unlike the calls that receive a ready id, so the name is turned into
// an id on each call. The result goes back through the out pointer.
void Material_Internal_GetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2f* out)
{
    Material& material = SelfMaterial(self);
    *out = material.GetTextureOffset(ScriptingStringToPropertyID(name));
}

void Material_Internal_GetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2f* out)
{
    Material& material = SelfMaterial(self);
    *out = material.GetTextureScale(ScriptingStringToPropertyID(name));
}

void Material_INTERNAL_CALL_SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name, const Vector2f* offset)
{
    Material& material = SelfMaterial(self);
    material.SetTextureOffset(ScriptingStringToPropertyID(name), *offset);
}

void Material_INTERNAL_CALL_SetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name, const Vector2f* scale)
{
    Material& material = SelfMaterial(self);
    material.SetTextureScale(ScriptingStringToPropertyID(name), *scale);
}

void Material_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int nameID, const Matrix4x4f* matrix)
{
    // The engine takes the matrix as a bare float pointer, so its layout is passed through
    // unchanged.
    SelfMaterial(self).SetMatrix(nameID, matrix->GetPtr());
}

Matrix4x4f Material_GetMatrix(ScriptingObjectPtr self, int nameID)
{
    Matrix4x4f result;
    SelfMaterial(self).GetMatrix(nameID, result.GetPtr());
    return result;
}

void Material_SetFloat(ScriptingObjectPtr self, int nameID, float value)
{
    SelfMaterial(self).SetFloat(nameID, value);
}

// A null buffer or one already released binds 0.
void Material_SetBuffer(ScriptingObjectPtr self, ScriptingStringPtr propertyName, ScriptingObjectPtr buffer)
{
    // This setter also goes by name. It passes a handle to the material, not the managed buffer
    // object.
    SelfMaterial(self).SetComputeBuffer(ScriptingStringToPropertyID(propertyName),
                                        ScriptingObjectToComputeBufferHandle(buffer));
}

float Material_GetFloat(ScriptingObjectPtr self, int nameID)
{
    return SelfMaterial(self).GetFloat(nameID);
}

MonoBoolean Material_HasProperty(ScriptingObjectPtr self, int nameID)
{
    return SelfMaterial(self).HasProperty(nameID);
}

ScriptingStringPtr Material_GetTag(ScriptingObjectPtr self, ScriptingStringPtr tag, MonoBoolean searchFallbacks,
                                   ScriptingStringPtr defaultValue)
{
    Material& material = SelfMaterial(self);
    // Both strings are kept in locals because GetTag gets raw pointers into them, which must stay
    // valid through the call.
    const std::string tagText = ScriptingStringToStdString(tag);
    const std::string defaultText = ScriptingStringToStdString(defaultValue);
    // Without fallbacks only the sub-shader in use is searched.
    const EngineString value = material.GetTag(tagText.c_str(), !searchFallbacks, defaultText.c_str());
    return CreateScriptingStringFromEngine(value);
}

// Start and end are required and resolved first, so a missing one raises before the target is
// resolved or changed.
void Material_Lerp(ScriptingObjectPtr self, ScriptingObjectPtr start, ScriptingObjectPtr end, float t)
{
    Material& from = *static_cast<Material*>(ScriptingObjectToObjectOrThrow(start, Material::GetClassIDStatic()));
    Material& to = *static_cast<Material*>(ScriptingObjectToObjectOrThrow(end, Material::GetClassIDStatic()));
    SelfMaterial(self).Lerp(from, to, t);
}

int Material_get_passCount(ScriptingObjectPtr self)
{
    return SelfMaterial(self).GetPassCount();
}

// Sets up a pass for drawing and records the channels it needs for GetCurrentScriptPassChannels.
// The result is true only when the engine returned a channel map.
MonoBoolean Material_SetPass(ScriptingObjectPtr self, int pass)
{
    Material& material = SelfMaterial(self);
    const int count = material.GetPassCount();
    // Valid passes run from 0 to count - 1: with two passes, 0 and 1 are accepted and 2 is
    // refused. A refusal returns before the record is touched, so the pass set earlier stays
    // current.
    if (pass < 0 || pass >= count)
    {
        // The instance id ties the logged error to this material. The "(0)" is fixed text, not a
        // computed index.
        ErrorStringObject(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid "
                                       "passes.",
                                       pass, material.GetName(), count)
                              .c_str(),
                          material.GetInstanceID());
        return false;
    }
    // Null means the pass could not be set up. The id then becomes 0, which ends the previous pass
    // too; its old channels stay in the record but are no longer handed out.
    const VertexChannelMap* channels = material.SetPass(pass);
    s_CurrentPass.materialID = channels ? material.GetInstanceID() : 0;
    // Copied by value, so the record does not depend on how long the engine's map lives.
    if (channels)
        s_CurrentPass.channels = *channels;
    return channels != nullptr;
}

// Reads the actual queue, while the setter below writes the custom one. A caller should not count
// on reading back the number it wrote.
int Material_get_renderQueue(ScriptingObjectPtr self)
{
    return SelfMaterial(self).GetActualRenderQueue();
}

void Material_set_renderQueue(ScriptingObjectPtr self, int queue)
{
    SelfMaterial(self).SetCustomRenderQueue(queue);
}

// A new material owned by the script's object; refused when the object is
// already bound to one.
void BindNewMaterial(ScriptingObjectPtr self, Material* material)
{
    // Binding returns the wrapper the material ended up with, and anything but self means it was
    // refused. A null material skips all this without a message, leaving the object unbound, so
    // later calls on it raise in SelfMaterial.
    if (material && BindManagedWrapper(RequireNonNull(self), material) != self)
        ErrorString("A material object can be made only once.");
}

void Material_Internal_CreateWithString(ScriptingObjectPtr self, ScriptingStringPtr contents)
{
    // Held in a local because the parser gets a raw pointer into it.
    const std::string text = ScriptingStringToStdString(contents);
    BindNewMaterial(self, Material::CreateMaterialFromString(text.c_str(), 0));
}

void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    // The shader must be live; a missing one raises before any material is made.
    Shader* resolved = static_cast<Shader*>(ScriptingObjectToObjectOrThrow(shader, Shader::GetClassIDStatic()));
    BindNewMaterial(self, Material::CreateMaterial(resolved, 0));
}

void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    // The source must be live too, or the call raises with nothing created.
    Material* resolved =
        static_cast<Material*>(ScriptingObjectToObjectOrThrow(source, Material::GetClassIDStatic()));
    BindNewMaterial(self, Material::CreateMaterialFromMaterial(resolved, 0));
}

void Material_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // The two materials are treated differently: a dead target raises, while a missing source only
    // logs an error and leaves the target as it was.
    Material& material = SelfMaterial(self);
    Material* source = ToMaterial(other);
    if (!source)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    material.CopyPropertiesFrom(*source);
}

// The keyword is converted to the engine's own string type first. Only this material is changed.
void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = SelfMaterial(self);
    material.EnableKeyword(ScriptingStringToEngineString(keyword));
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = SelfMaterial(self);
    material.DisableKeyword(ScriptingStringToEngineString(keyword));
}

ScriptingArrayPtr Material_get_shaderKeywords(ScriptingObjectPtr self)
{
    // The engine's strings are copied into standard ones, the type the array helper is given here.
    // Passing the size copies the whole text without searching for a terminator.
    std::vector<std::string> names;
    for (const EngineString& keyword : SelfMaterial(self).GetShaderKeywords())
        names.emplace_back(keyword.c_str(), keyword.size());
    return StringVectorToScriptingArray(names);
}

// Replaces the whole keyword set and does not add to it. The list is completed before the material
// is touched, and an empty array hands over an empty list.
void Material_set_shaderKeywords(ScriptingObjectPtr self, ScriptingArrayPtr keywords)
{
    Material& material = SelfMaterial(self);
    std::vector<EngineString> names;
    const int count = GetScriptingArrayLength(keywords);
    for (int i = 0; i < count; ++i)
        names.push_back(ScriptingStringToEngineString((ScriptingStringPtr)GetScriptingArrayElementObject(keywords, i)));
    material.SetShaderKeywords(names);
}
} // namespace

// Lets engine code outside this file ask which vertex channels the script's current pass needs;
// null means there is no such pass. The pointer is to the shared record, so the next successful
// SetPass changes what it shows.
const VertexChannelMap* GetCurrentScriptPassChannels()
{
    // The id is looked up again on each call. If a script sets a pass and then destroys that
    // material, the id is still nonzero but finds no object, and the pass reads as none.
    if (s_CurrentPass.materialID == 0 || !ObjectFromInstanceID(s_CurrentPass.materialID))
        return nullptr;
    return &s_CurrentPass.channels;
}

// Must run before scripts use Material, since Mono finds these functions by the given names. A
// renamed managed method needs its string changed here, and a changed parameter list needs the
// matching C++ function changed with it.
void RegisterMaterialInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::get_shader", Material_get_shader);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::set_shader", Material_set_shader);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::INTERNAL_CALL_SetColor", Material_INTERNAL_CALL_SetColor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::GetColor", Material_GetColor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::SetTexture", Material_SetTexture);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::GetTexture", Material_GetTexture);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::Internal_GetTextureOffset",
                                     Material_Internal_GetTextureOffset);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::Internal_GetTextureScale",
                                     Material_Internal_GetTextureScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::INTERNAL_CALL_SetTextureOffset",
                                     Material_INTERNAL_CALL_SetTextureOffset);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::INTERNAL_CALL_SetTextureScale",
                                     Material_INTERNAL_CALL_SetTextureScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::INTERNAL_CALL_SetMatrix", Material_INTERNAL_CALL_SetMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::GetMatrix", Material_GetMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::SetFloat", Material_SetFloat);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::GetFloat", Material_GetFloat);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::SetBuffer", Material_SetBuffer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::HasProperty", Material_HasProperty);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::GetTag", Material_GetTag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::Lerp", Material_Lerp);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::get_passCount", Material_get_passCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::SetPass", Material_SetPass);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::get_renderQueue", Material_get_renderQueue);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::set_renderQueue", Material_set_renderQueue);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::Internal_CreateWithString",
                                     Material_Internal_CreateWithString);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::Internal_CreateWithShader",
                                     Material_Internal_CreateWithShader);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::Internal_CreateWithMaterial",
                                     Material_Internal_CreateWithMaterial);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::CopyPropertiesFromMaterial",
                                     Material_CopyPropertiesFromMaterial);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::EnableKeyword", Material_EnableKeyword);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::DisableKeyword", Material_DisableKeyword);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::get_shaderKeywords", Material_get_shaderKeywords);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Material::set_shaderKeywords", Material_set_shaderKeywords);
}
