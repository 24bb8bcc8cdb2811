// The native halves of the managed Shader, over the shader assets and the
// name lookup of the script mapper.

#include <mono/metadata/loader.h>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
Shader& SelfShader(ScriptingObjectPtr self)
{
    return *static_cast<Shader*>(ScriptingObjectToObjectOrThrow(self, Shader::GetClassIDStatic()));
}

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(ScriptingStringToStdString(name)) : nullptr;
    if (shader && shader->NeedsParsing())
    {
        std::vector<PPtr<Shader>> none;
        shader = Shader::FindShaderByName(ScriptingStringToStdString(name), none, false);
    }
    return shader ? GetOrCreateManagedWrapper(shader) : nullptr;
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
    Shader::SetGlobalMaximumLOD(lod);
}
} // namespace

void RegisterShaderInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::Find", Shader_Find);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::get_isSupported", Shader_get_isSupported);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::get_renderQueue", Shader_get_renderQueue);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::get_maximumLOD", Shader_get_maximumLOD);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::set_maximumLOD", Shader_set_maximumLOD);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::get_globalMaximumLOD", Shader_get_globalMaximumLOD);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Shader::set_globalMaximumLOD", Shader_set_globalMaximumLOD);
}
