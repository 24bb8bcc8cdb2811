// The native halves of the managed Shader, over the shader assets and the
// name lookup of the script mapper.

#include <mono/metadata/loader.h>

#include "Runtime/Camera/ShaderWarmup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingPropertyID.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Texture.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

namespace
{
// Resolves the receiver of an instance call. The shader class ID passed here is what the cast
// relies on, so the two must change together.
Shader& SelfShader(ScriptingObjectPtr self)
{
    return *static_cast<Shader*>(ScriptingObjectToObjectOrThrow(self, Shader::GetClassIDStatic()));
}

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    // A missing mapper and an unknown name both end in a null result, not an exception.
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(ScriptingStringToStdString(name)) : nullptr;
    // A shader that still needs parsing is not handed out as it is. It is looked up by name once
    // more, with an empty shader list, and that result replaces the first one, even when it is
    // null.
    if (shader && shader->NeedsParsing())
    {
        std::vector<PPtr<Shader>> none;
        shader = Shader::FindShaderByName(ScriptingStringToStdString(name), none, false);
    }
    return shader ? GetOrCreateManagedWrapper(shader) : nullptr;
}

ScriptingObjectPtr Shader_FindBuiltin(ScriptingStringPtr name)
{
    // Goes past the script mapper that Shader_Find uses and asks the built-in resources by class
    // ID and name.
    return GetOrCreateManagedWrapper(
        GetBuiltinResourceManager().GetResource(Shader::GetClassIDStatic(), ScriptingStringToStdString(name)));
}

bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    return SelfShader(self).IsSupported();
}

int Shader_get_renderQueue(ScriptingObjectPtr self)
{
    return SelfShader(self).GetRenderQueue();
}

int Shader_get_maximumLOD(ScriptingObjectPtr self)
{
    // This limit belongs to the one shader; the global limit below is static and needs no
    // receiver.
    return SelfShader(self).GetMaximumLOD();
}

void Shader_set_maximumLOD(ScriptingObjectPtr self, int lod)
{
    SelfShader(self).SetMaximumLOD(lod);
}

int Shader_get_globalMaximumLOD()
{
    return Shader::GetGlobalMaximumLOD();
}

void Shader_set_globalMaximumLOD(int lod)
{
    // Set on the Shader class, not on one shader asset.
    Shader::SetGlobalMaximumLOD(lod);
}
// A keyword past the table's 64 entries maps to no bit and changes nothing.
void Shader_EnableKeyword(ScriptingStringPtr keyword)
{
    g_ShaderKeywords.Enable(ShaderKeywordFromName(ScriptingStringToStdString(keyword).c_str()));
}

void Shader_DisableKeyword(ScriptingStringPtr keyword)
{
    // Uses the same name lookup as enabling, so the same name clears the keyword that
    // EnableKeyword set. Both act on one shared keyword set, not on a single shader or material.
    g_ShaderKeywords.Disable(ShaderKeywordFromName(ScriptingStringToStdString(keyword).c_str()));
}

// Global colours are stored as they are given, with no colour-space change.
void Shader_INTERNAL_CALL_SetGlobalColor(int nameID, const ColorRGBAf* color)
{
    // The colour is stored as a four-part vector in the order r, g, b, a. The parts are copied
    // during the call, so the pointer is not kept.
    Glimweave::GetGlobalProperties().SetVector4(nameID, color->r, color->g, color->b, color->a);
}

void Shader_SetGlobalFloat(int nameID, float value)
{
    // The ID is expected to come from PropertyToID; no check is made here.
    Glimweave::GetGlobalProperties().SetFloat(nameID, value);
}

void Shader_SetGlobalTexture(int nameID, ScriptingObjectPtr texture)
{
    // Resolved before the global sheet is touched, so a texture that fails to resolve leaves the
    // earlier value in place.
    Texture* resolved = static_cast<Texture*>(ScriptingObjectToObjectOrThrow(texture, Texture::GetClassIDStatic()));
    Glimweave::GetGlobalProperties().SetTexture(nameID, resolved);
}

void Shader_INTERNAL_CALL_SetGlobalMatrix(int nameID, const Matrix4x4f* matrix)
{
    // A 4x4 matrix goes in as 16 floats in the order the matrix stores them, with no transposing.
    Glimweave::GetGlobalProperties().SetValueArray(nameID, 16, matrix->GetPtr());
}

void Shader_SetGlobalTexGenMode(ScriptingStringPtr propertyName, int mode)
{
    // Changes only a texture entry that already exists among the global properties. For a name
    // without one the call does nothing and logs nothing.
    if (Glimweave::TexEnv* env = Glimweave::GetGlobalProperties().FindTexEnv(ScriptingStringToPropertyID(propertyName)))
        env->SetTexGen(mode);
}

void Shader_SetGlobalTextureMatrixName(ScriptingStringPtr propertyName, ScriptingStringPtr matrixName)
{
    // These copies serve the two empty tests only; the property IDs further down are made from the
    // managed strings.
    const std::string property = ScriptingStringToStdString(propertyName);
    const std::string matrix = ScriptingStringToStdString(matrixName);
    if (property.empty())
    {
        // An empty name is logged and the call ends without an exception. The property name is
        // tested first, so when both are empty only this message appears.
        ErrorString("SetGlobalTextureMatrixName: Invalid empty propertyName");
        return;
    }
    if (matrix.empty())
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty matrixName");
        return;
    }
    Glimweave::TexEnv* env = Glimweave::GetGlobalProperties().FindTexEnv(ScriptingStringToPropertyID(propertyName));
    // A valid name that has no global texture entry is passed over silently, unlike an empty one.
    if (!env)
        return;
    // The two fields change together: once the entry names a matrix property, it must no longer be
    // marked as having the identity matrix.
    env->m_MatrixPropertyID = ScriptingStringToPropertyID(matrixName);
    env->m_IdentityMatrix = false;
}

// A null buffer or one already released binds 0.
void Shader_SetGlobalBuffer(ScriptingStringPtr propertyName, ScriptingObjectPtr buffer)
{
    // The sheet receives a handle to the buffer, not the managed object itself.
    Glimweave::GetGlobalProperties().SetComputeBuffer(ScriptingStringToPropertyID(propertyName),
                                                      ScriptingObjectToComputeBufferHandle(buffer));
}

int Shader_PropertyToID(ScriptingStringPtr name)
{
    // Gives the ID that the setters taking a nameID expect. The setters that take a name make the
    // same conversion on each call, so both ways reach the same property.
    return ScriptingStringToPropertyID(name);
}
} // namespace

// Each string must match the managed declaration exactly, class and method name included, because
// the function is tied to scripts by that text alone.
void RegisterShaderInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::Find", Shader_Find);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::FindBuiltin", Shader_FindBuiltin);
    // Registered directly, with no wrapper function in between, as it needs neither a receiver nor
    // converted arguments.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::WarmupAllShaders", WarmupAllShaders);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::get_isSupported", Shader_get_isSupported);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::EnableKeyword", Shader_EnableKeyword);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::DisableKeyword", Shader_DisableKeyword);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::get_renderQueue", Shader_get_renderQueue);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::get_maximumLOD", Shader_get_maximumLOD);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::set_maximumLOD", Shader_set_maximumLOD);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::get_globalMaximumLOD", Shader_get_globalMaximumLOD);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::set_globalMaximumLOD", Shader_set_globalMaximumLOD);
    // Colours and matrices are passed by pointer, and their managed names carry the INTERNAL_CALL_
    // prefix.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::INTERNAL_CALL_SetGlobalColor",
                                     Shader_INTERNAL_CALL_SetGlobalColor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::SetGlobalFloat", Shader_SetGlobalFloat);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::SetGlobalTexture", Shader_SetGlobalTexture);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::INTERNAL_CALL_SetGlobalMatrix",
                                     Shader_INTERNAL_CALL_SetGlobalMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::SetGlobalTexGenMode", Shader_SetGlobalTexGenMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::SetGlobalTextureMatrixName",
                                     Shader_SetGlobalTextureMatrixName);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::SetGlobalBuffer", Shader_SetGlobalBuffer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::PropertyToID", Shader_PropertyToID);
}
