#pragma once

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/IntShader.h"

namespace Glimweave
{
class PropertySheet;
}

// A shader file: its text in the shader description language and the
// runtime form built from it. A text that does not build gets the built-in
// error form, which draws magenta.
class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, 48, "Shader", false)
public:
    Shader(MemLabel label, ObjectCreationMode mode);
    ~Shader() override;
    DECLARE_OBJECT_SERIALIZE()

    bool UnloadRuntimeData() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread(int mode) override;
    const char* GetName() const override { return m_ParsedName.c_str(); }
    void SetScriptText(const EngineString& text) override;
    // Stores the text, parses it and resolves; true when it built.
    bool SetShaderText(const std::string& text);

    void Parse(const std::string& text);
    void ResolveAndCachePasses();
    bool IsSupported() const;
    Glimweave::IntShader* GetIntShader() const { return m_IntShader; }
    int GetRenderQueue() const { return m_IntShader ? m_IntShader->GetRenderQueue() : 2000; }
    int GetActiveSubShaderIndex() const { return m_IntShader ? m_IntShader->GetActiveSubShaderIndex() : 0; }
    int GetMaximumLOD() const { return m_IntShader ? m_IntShader->GetMaximumLOD() : -1; }
    void SetMaximumLOD(int lod);
    Glimweave::PropertySheet* CreatePropertySheet() const;
    const VertexChannelMap* ApplyPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                      const Glimweave::PropertySheet* sheet);
    Glimweave::Pass* GetShadowCasterPass(int subShaderIndex) const;
    Glimweave::Pass* GetShadowCollectorPass(int subShaderIndex) const;
    // The first shadow-caster and shadow-collector passes over all
    // sub-shaders, or null.
    Glimweave::Pass* GetCachedShadowCasterPass() const { return m_CachedShadowCasterPass; }
    Glimweave::Pass* GetCachedShadowCollectorPass() const { return m_CachedShadowCollectorPass; }
    int FindSubShaderWithTag(int32_t tagID, int32_t valueID) const;
    // The tag's value on the active sub-shader, or -1.
    int32_t GetActiveSubShaderTagValue(int32_t tagID) const;
    Shader* GetDependency(const std::string& name);
    const std::string& GetParsedName() const { return m_ParsedName; }
    bool NeedsParsing() const { return m_NeedsParsing; }
    const std::vector<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // Materials that use this shader: told to drop their cached pass state
    // when every shader reloads.
    typedef void (*UserNotify)(void* user);
    void AddUser(void* user, UserNotify dropCachedPassState);
    void RemoveUser(void* user);
    size_t GetUserCount() const { return m_Users.size(); }

    static int GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);
    static Shader* FindShaderByName(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool isBaked);
    static Shader* GetDefault();
    static void ReloadAllShaders();
    static const std::vector<Shader*>& GetLiveShaders();
    // Changes whenever a shader appears, goes or changes its runtime form
    // (its passes and the properties they use): what a material learnt about
    // its shader's use of a property holds while this stays the same.
    static uint32_t GetPropertyUseGeneration() { return s_PropertyUseGeneration.load(std::memory_order_relaxed); }

private:
    // Shaders may be made on the loading thread.
    static std::atomic<uint32_t> s_PropertyUseGeneration;
    static void PropertyUseChanged();
    void ForgetRuntimeForm();

    Glimweave::IntShader* m_IntShader = nullptr;
    Glimweave::Pass* m_CachedShadowCasterPass = nullptr;
    Glimweave::Pass* m_CachedShadowCollectorPass = nullptr;
    std::vector<std::pair<void*, UserNotify>> m_Users;
    std::string m_ParsedName;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParsing = false;
};

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

// The serialised map from shader objects to their names.
struct NameToObjectMap
{
    std::vector<std::pair<PPtr<Shader>, EngineString>> m_ObjectToName;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    }
};

// The global manager that finds shaders by name (the scripts' Shader.Find
// and the engine's own lookups of built-in shaders).
class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94, "ScriptMapper", false)
public:
    ScriptMapper(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override;

    Shader* FindShader(const std::string& name);
    void AddShader(Shader* shader, const std::string& name);
    void RebuildNameIndex();

private:
    NameToObjectMap m_Shaders;
    std::multimap<std::string, PPtr<Shader>> m_NameIndex;
};

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

// A text asset that only has to load.
class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset, 109, "CGProgram", false)
public:
    CGProgram(MemLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    const char* GetName() const override { return m_ScriptName.c_str(); }

private:
    std::string m_ScriptText;
    std::string m_ScriptName;
};

ScriptMapper* GetScriptMapper();
// The old shader names that now go by another one; null when the name was
// never renamed.
const char* FindRenamedShader(const std::string& oldName);

// Registers the shader classes and starts the shader system's services (a
// module's record callback).
void RegisterShaderClasses();
// Frees the error form and the shader system's process-wide state.
void CleanupShaders();
