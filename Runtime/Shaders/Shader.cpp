/*
 * Builds runtime shaders from text, finds them by name and keeps their shared state from start-up
 * to cleanup. Parse swaps in a new m_IntShader and must be followed by ResolveAndCachePasses,
 * which refills the pass pointers cleared with the old form. Shaders whose text does not build
 * borrow the one g_DefaultIntShader, so code that frees a form first compares it with that
 * pointer. A shader marked m_NeedsParsing has no form until PostLoad, a lookup by name or
 * ReloadAllShaders parses it. ScriptMapper supplies the name lookup for shaders that are not
 * baked.
 */
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuilder.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"

IMPLEMENT_OBJECT_SERIALIZE(Shader)
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

namespace
{
using Glimweave::IntShader;
using Glimweave::PropertySheet;

// The built-in form every shader that fails to build falls back to: one
// fixed-function pass of constant magenta with culling off.
const char kDefaultShaderText[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] { "
    "constantColor (1,0,1,1) combine constant }}}\t \n}";

// Shared by every shader without a form of its own and freed only by CleanupShaders. It is null
// before the first shader is constructed and again after cleanup.
IntShader* g_DefaultIntShader = nullptr;
Shader* s_DefaultShader = nullptr;
// Holds plain pointers without ownership: the constructor appends and the destructor removes.
std::vector<Shader*> s_LiveShaders;
bool s_ShaderSystemStarted = false;

int RendererKind()
{
    // Shaders can be parsed before a device exists; the parser is then given 8 as the renderer.
    return GetGfxDevicePtr() ? GetGfxDevice().GetRenderer() : 8;
}

// The lookups the device's parameter tables and texture-stage set-up use.
float FindValueService(const PropertySheet* sheet, int32_t id)
{
    // The result is dereferenced at once, so the lookup has to yield a readable value for ids it
    // does not know as well.
    return *Glimweave::FindPropertyValue(sheet, id, nullptr);
}

void FindVectorService(const PropertySheet* sheet, int32_t id, float out[4])
{
    std::memcpy(out, Glimweave::FindPropertyVector(sheet, id, nullptr), sizeof(float) * 4);
}

int FindValueArrayService(const PropertySheet* sheet, int32_t id, int count, float* out)
{
    int found = 0;
    const float* values = Glimweave::FindPropertyValueArray(sheet, id, count, &found, nullptr);
    // A negative count would become a huge size_t. With found = -1 nothing is copied and the
    // caller still receives -1.
    std::memcpy(out, values, sizeof(float) * size_t(std::max(found, 0)));
    return found;
}

void PrepareTexEnvService(const PropertySheet* sheet, int32_t id, int dimension, TexEnvData* out)
{
    Glimweave::FindPropertyTexEnv(sheet, id, dimension, nullptr)->PrepareData(0, -1, sheet, out);
}

uint32_t FindBufferService(const PropertySheet* sheet, int32_t id)
{
    return Glimweave::FindPropertyBuffer(sheet, id, nullptr);
}

int32_t PropertyIDService(const char* name)
{
    FastPropertyName n;
    return n.SetFromString(name);
}

IntShader* FindIntShaderService(const std::string& name, Glimweave::ShaderDependencies& dependencies, bool isBaked)
{
    // The parser keeps dependencies as plain ids while FindShaderByName takes PPtrs, so the list
    // is converted both ways. Copying it back is what carries a newly found dependency to the
    // parser.
    std::vector<PPtr<Shader>> deps;
    for (int32_t id : dependencies)
        deps.push_back(PPtr<Shader>(id));
    Shader* found = Shader::FindShaderByName(name, deps, isBaked);
    dependencies.clear();
    for (const PPtr<Shader>& d : deps)
        dependencies.push_back(d.GetInstanceID());
    return found ? found->GetIntShader() : nullptr;
}

void StartShaderSystem()
{
    if (s_ShaderSystemStarted)
        return;
    // Set before the work starts, so a nested call returns at once instead of starting over.
    s_ShaderSystemStarted = true;
    Glimweave::GetGlobalProperties();
    for (int d = 0; d < 6; ++d)
        Glimweave::GetDefaultTexEnv(d);
    GpuProgramPropertyServices services = GetGpuProgramPropertyServices();
    // The first three services are filled in only when empty, so ones installed earlier stay. The
    // property lookups below are replaced unconditionally.
    if (!services.propertyNameToID)
        services.propertyNameToID = PropertyIDService;
    if (!services.findStateMatrixParam)
        services.findStateMatrixParam = FindStateMatrixParam;
    if (!services.findStateVectorParam)
        services.findStateVectorParam = FindStateVectorParam;
    services.findValue = FindValueService;
    services.findVector = FindVectorService;
    services.findValueArray = FindValueArrayService;
    services.prepareTexEnv = PrepareTexEnvService;
    services.findBuffer = FindBufferService;
    SetGpuProgramPropertyServices(services);
    Glimweave::SetFindIntShaderByNameFunction(FindIntShaderService);
    GfxSubProgramAccess access;
    access.getGpuProgram = [](Glimweave::SubProgram* p) { return p->GetGpuProgram(); };
    access.getParameters = [](Glimweave::SubProgram* p, int fogMode) { return p->GetParameters(fogMode); };
    access.getChannels = [](Glimweave::SubProgram* p) { return &p->GetChannels(); };
    // The device layer hands the subprogram back for deletion here and must not use the pointer
    // afterwards.
    access.destroy = [](Glimweave::SubProgram* p) { delete p; };
    SetGfxSubProgramAccess(access);
}

void BuildDefaultIntShader()
{
    // The services have to be in place before any text is parsed.
    StartShaderSystem();
    ShaderErrors errors;
    Glimweave::ShaderDependencies dependencies;
    Glimweave::ParserShader* tree = nullptr;
    // Parsing changes the global current shader name. The name is put back afterwards, because a
    // caller may be relying on it.
    const std::string savedName = GetCurrentShaderName();
    // The - 1 leaves out the literal's terminating zero, which is not part of the shader text.
    g_DefaultIntShader = Glimweave::ParseShader(kDefaultShaderText, sizeof(kDefaultShaderText) - 1, dependencies, false,
                                                &tree, errors, RendererKind());
    SetCurrentShaderName(savedName);
    if (errors.HasErrors())
        ErrorString("Default Shader has errors! Something is wrong.");
    delete tree;
    if (!g_DefaultIntShader)
    {
        // Never leave the error form empty: an empty shader still answers
        // every query without drawing.
        g_DefaultIntShader = new IntShader();
    }
    g_DefaultIntShader->ResolveSubShaders();
    if (s_DefaultShader)
    {
        s_DefaultShader->ResolveAndCachePasses();
    }
}

bool IsBakedMatch(Shader* s, const std::string& name)
{
    if (s->GetParsedName() == name)
        return true;
    // A request by an old name also matches: "Alpha/Diffuse" finds a shader that parsed as
    // "Transparent/Diffuse".
    const char* renamed = FindRenamedShader(name);
    return renamed && s->GetParsedName() == renamed;
}

// Each row is an old name and its replacement. Matching is exact and the leading spaces count, so
// " Diffuse" is renamed while "Diffuse" is not. No replacement may appear as an old name in a way
// that forms a loop, since ScriptMapper::FindShader follows renames by calling itself.
const char* const kRenamedShaders[][2] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};
} // namespace

const char* FindRenamedShader(const std::string& oldName)
{
    for (const auto& r : kRenamedShaders)
        if (oldName == r[0])
            return r[1];
    return nullptr;
}

// ---------------------------------------------------------------- Shader

std::atomic<uint32_t> Shader::s_PropertyUseGeneration{1};

void Shader::PropertyUseChanged()
{
    // Relaxed order makes the increment atomic but orders no other memory, so seeing a new number
    // does not prove that the new runtime form is visible to another thread.
    s_PropertyUseGeneration.fetch_add(1, std::memory_order_relaxed);
}

Shader::Shader(MemLabel label, ObjectCreationMode mode) : TextAsset(label, mode)
{
    PropertyUseChanged();
    // The first shader constructed triggers this build. It creates an IntShader and no Shader, so
    // the constructor is not entered again.
    if (!g_DefaultIntShader)
        BuildDefaultIntShader();
    // Borrowed until Parse installs a form of the shader's own.
    m_IntShader = g_DefaultIntShader;
    s_LiveShaders.push_back(this);
    if (mode != kCreateObjectDontRegister)
        ResolveAndCachePasses();
}

Shader::~Shader()
{
    PropertyUseChanged();
    // Only an own form is deleted; other shaders may still be using the shared one.
    if (m_IntShader != g_DefaultIntShader)
        delete m_IntShader;
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    s_LiveShaders.erase(std::remove(s_LiveShaders.begin(), s_LiveShaders.end(), this), s_LiveShaders.end());
    m_Users.clear();
}

const std::vector<Shader*>& Shader::GetLiveShaders()
{
    return s_LiveShaders;
}

void Shader::ForgetRuntimeForm()
{
    if (m_IntShader && m_IntShader != g_DefaultIntShader)
        delete m_IntShader;
    // The form is left null rather than set to the shared one, so the caller must install a form
    // or mark the shader for parsing. The cached passes point into the deleted form and have to go
    // with it.
    m_IntShader = nullptr;
    m_CachedShadowCasterPass = m_CachedShadowCollectorPass = nullptr;
    PropertyUseChanged();
}

void Shader::ResolveAndCachePasses()
{
    PropertyUseChanged();
    m_CachedShadowCasterPass = m_CachedShadowCollectorPass = nullptr;
    // Without a form the pass pointers stay null, and the shadow pass getters return null too.
    if (!m_IntShader)
        return;
    m_IntShader->ResolveSubShaders();
    m_CachedShadowCasterPass = m_IntShader->FindPassWithLightMode(Glimweave::kLightModeShadowCaster);
    m_CachedShadowCollectorPass = m_IntShader->FindPassWithLightMode(Glimweave::kLightModeShadowCollector);
}

void Shader::Parse(const std::string& text)
{
    // Cleared before the build, so that a lookup which reaches this same shader while it is being
    // parsed does not start a second parse.
    m_NeedsParsing = false;
    ForgetRuntimeForm();
    ShaderErrors errors;
    Glimweave::ShaderDependencies dependencies;
    // The parser gets the known dependencies as input and may extend the list; the result then
    // replaces m_Dependencies. For a baked shader this list is the only place names are looked up.
    for (const PPtr<Shader>& d : m_Dependencies)
        dependencies.push_back(d.GetInstanceID());
    Glimweave::ParserShader* tree = nullptr;
    IntShader* built =
        Glimweave::ParseShader(text.data(), text.size(), dependencies, m_ShaderIsBaked, &tree, errors, RendererKind());
    m_Dependencies.clear();
    for (int32_t id : dependencies)
        m_Dependencies.push_back(PPtr<Shader>(id));
    delete tree;
    // Read straight after the build, before another parse can change the global name. It is stored
    // for failed builds as well, so baked lookups can still match such a shader by name.
    m_ParsedName = GetCurrentShaderName();
    if (!built)
    {
        ConsolePrint("Unsupported: %s\n", m_ParsedName.c_str());
        m_IntShader = g_DefaultIntShader;
        PropertyUseChanged();
        return;
    }
    if (built->GetSubShaderCount() == 0)
    {
        std::string message = "No valid subshaders in '" + m_ParsedName + "'.shader";
        // The fixed text takes 32 characters, so names up to 222 fit whole. A name of 300 gives
        // 332 characters and is cut to 254, which loses the end of the name and the closing text.
        if (message.size() > 254)
            message.resize(254);
        ErrorStringObject(message, GetInstanceID());
        // This form was built but never installed, so it is freed here before the shared one takes
        // its place.
        delete built;
        m_IntShader = g_DefaultIntShader;
        PropertyUseChanged();
        return;
    }
    m_IntShader = built;
    PropertyUseChanged();
}

void Shader::SetScriptText(const EngineString& text)
{
    SetShaderText(std::string(text.c_str(), text.size()));
}

bool Shader::SetShaderText(const std::string& text)
{
    // The text is stored before parsing because reloads and lookups by name parse again from
    // m_Script.
    m_Script = EngineString(text.c_str(), text.size());
    m_CachedShadowCasterPass = m_CachedShadowCollectorPass = nullptr;
    Parse(text);
    ResolveAndCachePasses();
    // False means the text did not build; the shader then draws with the shared form.
    return m_IntShader != g_DefaultIntShader;
}

void Shader::PostLoad(int mode)
{
    TextAsset::PostLoad(mode);
    // Builds even when a lookup by name has parsed this shader already. The earlier form is freed
    // by Parse, so pointers into it end here.
    Parse(std::string(m_Script.c_str(), m_Script.size()));
    ResolveAndCachePasses();
}

void Shader::PostLoadOnLoadingThread(int)
{
    // Detaches only a shader that still borrows the shared form and leaves an own form alone. The
    // text is not parsed here, only marked for it.
    if (m_IntShader == g_DefaultIntShader)
    {
        m_IntShader = nullptr;
        m_CachedShadowCasterPass = m_CachedShadowCollectorPass = nullptr;
        m_NeedsParsing = true;
        PropertyUseChanged();
    }
}

bool Shader::UnloadRuntimeData()
{
    // Gives up device resources but keeps the parsed form. The shared form is skipped because
    // other shaders use it.
    if (m_IntShader && m_IntShader != g_DefaultIntShader)
        m_IntShader->ReleaseDeviceResources();
    return true;
}

bool Shader::IsSupported() const
{
    return m_IntShader != g_DefaultIntShader;
}

void Shader::SetMaximumLOD(int lod)
{
    if (m_IntShader)
        m_IntShader->SetMaximumLOD(lod);
}

PropertySheet* Shader::CreatePropertySheet() const
{
    // With no form yet the result is a new empty sheet instead of null.
    return m_IntShader ? m_IntShader->CreatePropertySheet() : new PropertySheet();
}

const VertexChannelMap* Shader::ApplyPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                          const PropertySheet* sheet)
{
    // Null tells the caller that nothing was applied: the form is absent or an index lies outside
    // 0 to count - 1. With two passes, indices 0 and 1 are accepted and 2 is refused.
    if (!m_IntShader || subShaderIndex < 0 || subShaderIndex >= m_IntShader->GetSubShaderCount())
        return nullptr;
    Glimweave::SubShader& sub = m_IntShader->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= sub.GetPassCount())
        return nullptr;
    return sub.GetPass(passIndex)->ApplyPass(stateKey, sheet);
}

Glimweave::Pass* Shader::GetShadowCasterPass(int subShaderIndex) const
{
    if (!m_IntShader || subShaderIndex < 0 || subShaderIndex >= m_IntShader->GetSubShaderCount())
        return nullptr;
    const Glimweave::SubShader& sub = m_IntShader->GetSubShader(subShaderIndex);
    // This flag wins over everything below: a subshader that casts no shadows gets no pass, even
    // if it has one of its own.
    if (!sub.m_CastsShadows)
        return nullptr;
    // -1 means the subshader has no caster pass of its own, and the one cached by
    // ResolveAndCachePasses is used instead.
    return sub.m_ShadowCasterPass != -1 ? sub.GetPass(sub.m_ShadowCasterPass) : m_CachedShadowCasterPass;
}

Glimweave::Pass* Shader::GetShadowCollectorPass(int subShaderIndex) const
{
    if (!m_IntShader || subShaderIndex < 0 || subShaderIndex >= m_IntShader->GetSubShaderCount())
        return nullptr;
    const Glimweave::SubShader& sub = m_IntShader->GetSubShader(subShaderIndex);
    return sub.m_ShadowCollectorPass != -1 ? sub.GetPass(sub.m_ShadowCollectorPass) : m_CachedShadowCollectorPass;
}

int32_t Shader::GetActiveSubShaderTagValue(int32_t tagID) const
{
    return m_IntShader ? m_IntShader->GetTag(tagID, true) : -1;
}

int Shader::FindSubShaderWithTag(int32_t tagID, int32_t valueID) const
{
    if (!m_IntShader)
        return -1;
    // The lowest matching index wins when several subshaders carry the same value.
    for (int i = 0; i < m_IntShader->GetSubShaderCount(); ++i)
        if (m_IntShader->GetSubShader(i).GetTag(tagID) == valueID)
            return i;
    return -1;
}

Shader* Shader::GetDependency(const std::string& name)
{
    // Goes in two steps: the form's table turns the dependency name into a shader name, which is
    // then looked up like any other. For a shader that is not baked, that lookup may add to
    // m_Dependencies.
    const std::string* shaderName = m_IntShader ? m_IntShader->FindDependency(name) : nullptr;
    return shaderName ? FindShaderByName(*shaderName, m_Dependencies, m_ShaderIsBaked) : nullptr;
}

void Shader::AddUser(void* user, UserNotify dropCachedPassState)
{
    // Adding the same user twice makes two entries, and its callback then runs twice on a reload.
    // RemoveUser drops all of a user's entries in one call.
    m_Users.push_back(std::make_pair(user, dropCachedPassState));
}

void Shader::RemoveUser(void* user)
{
    // A user has to be removed before it is destroyed, since ReloadAllShaders passes the stored
    // pointer to its callback.
    m_Users.erase(std::remove_if(m_Users.begin(), m_Users.end(),
                                 [user](const std::pair<void*, UserNotify>& u) { return u.first == user; }),
                  m_Users.end());
}

int Shader::GetGlobalMaximumLOD()
{
    return Glimweave::GetGlobalMaximumShaderLOD();
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    // An unchanged limit returns early, as the loop below resolves the subshaders of every live
    // shader.
    if (lod == Glimweave::GetGlobalMaximumShaderLOD())
        return;
    // The new limit goes in first so that the resolves below run under it.
    Glimweave::SetGlobalMaximumShaderLODValue(lod);
    for (Shader* s : s_LiveShaders)
        if (s->m_IntShader)
            s->m_IntShader->ResolveSubShaders();
}

Shader* Shader::FindShaderByName(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool isBaked)
{
    // A lookup may parse other shaders while one is still being parsed. Restoring the name keeps
    // the outer parse from ending up with the name of its dependency.
    const std::string savedName = GetCurrentShaderName();
    Shader* found = nullptr;
    if (isBaked)
    {
        for (const PPtr<Shader>& d : dependencies)
        {
            Shader* s = d.Dereference();
            if (!s)
                continue;
            // The name to compare comes out of the text, so a pending dependency has to be parsed
            // before it can match.
            if (s->m_NeedsParsing)
            {
                s->Parse(std::string(s->m_Script.c_str(), s->m_Script.size()));
                s->ResolveAndCachePasses();
            }
            if (IsBakedMatch(s, name))
            {
                found = s;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapper())
    {
        // The mapper knows names from its own table, so only the shader found needs parsing.
        // Without a mapper the result is null.
        found = mapper->FindShader(name);
        if (found)
        {
            if (found->m_NeedsParsing)
            {
                found->Parse(std::string(found->m_Script.c_str(), found->m_Script.size()));
                found->ResolveAndCachePasses();
            }
            const int32_t id = found->GetInstanceID();
            // Records the shader by id once, however often its name is looked up.
            if (std::none_of(dependencies.begin(), dependencies.end(),
                             [id](const PPtr<Shader>& d) { return d.GetInstanceID() == id; }))
                dependencies.push_back(PPtr<Shader>(id));
        }
    }
    SetCurrentShaderName(savedName);
    return found;
}

Shader* Shader::GetDefault()
{
    if (!s_DefaultShader)
    {
        Shader* shader = new Shader(kMemShader, kCreateObjectDefault);
        shader->Reset();
        shader->m_IntShader = g_DefaultIntShader;
        shader->ResolveAndCachePasses();
        // 13 is 1 + 4 + 8, the same bits ScriptMapper::FindShader tests to treat a shader as
        // hidden.
        shader->SetHideFlags(13);
        s_DefaultShader = shader;
    }
    return s_DefaultShader;
}

void Shader::ReloadAllShaders()
{
    for (Shader* s : s_LiveShaders)
    {
        // Users drop their cached pass state while this shader's form still exists; it is deleted
        // just below.
        for (const auto& u : s->m_Users)
            if (u.second)
                u.second(u.first);
        if (s->m_IntShader != g_DefaultIntShader)
        {
            s->ForgetRuntimeForm();
            // All shaders are marked before any is parsed. A parse that looks up another shader
            // then builds it on demand rather than finding a missing form.
            s->m_NeedsParsing = true;
        }
    }
    // Walks a copy, because a shader created during a parse would grow s_LiveShaders and
    // invalidate the iterators.
    const std::vector<Shader*> shaders = s_LiveShaders;
    for (Shader* s : shaders)
    {
        // A shader parsed meanwhile as a dependency has its mark cleared and is not built twice.
        if (s == s_DefaultShader || !s->m_NeedsParsing)
            continue;
        s->Parse(std::string(s->m_Script.c_str(), s->m_Script.size()));
        s->ResolveAndCachePasses();
    }
}

// ---------------------------------------------------------------- ScriptMapper

void ScriptMapper::PostLoad(int mode)
{
    GlobalGameManager::PostLoad(mode);
    RebuildNameIndex();
}

void ScriptMapper::RebuildNameIndex()
{
    // The index is derived from m_ObjectToName and must be rebuilt after each change to it.
    // Several objects may share one name.
    m_NameIndex.clear();
    for (const auto& entry : m_Shaders.m_ObjectToName)
        m_NameIndex.insert(std::make_pair(std::string(entry.second.c_str(), entry.second.size()), entry.first));
}

void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    m_Shaders.m_ObjectToName.push_back(std::make_pair(PPtr<Shader>(shader), EngineString(name.c_str(), name.size())));
    // The whole index is rebuilt on every call, so adding many shaders one at a time costs more
    // with each one.
    RebuildNameIndex();
}

Shader* ScriptMapper::FindShader(const std::string& name)
{
    Shader* found = nullptr;
    auto range = m_NameIndex.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* s = it->second.Dereference();
        if (!s)
            continue;
        const int hidden = 1 | 4 | 8;
        // A fully hidden shader is taken only while nothing else has been found, and otherwise the
        // last match wins. Flags 13 count as hidden, but 5 does not, since 5 & 13 is 5. A visible
        // shader beats a hidden one in either order.
        if (found && (s->GetHideFlags() & hidden) == hidden)
            continue;
        found = s;
    }
    if (found)
        return found;
    // Tried only when the name has no living shader, so an existing shader with an old name takes
    // precedence over its replacement.
    if (const char* renamed = FindRenamedShader(name))
        return FindShader(renamed);
    return nullptr;
}

ScriptMapper* GetScriptMapper()
{
    return CastToClass<ScriptMapper>(GetGameManagerOrNull(kScriptMapper));
}

void RegisterShaderClasses()
{
    // Only the Shader class registers a cleanup callback, and CleanupShaders frees the state of
    // the whole shader system.
    RegisterClassCallbacks(Shader::GetClassIDStatic(), &Shader::RegisterClassInfo, nullptr, nullptr, &CleanupShaders);
    RegisterClassCallbacks(ScriptMapper::GetClassIDStatic(), &ScriptMapper::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(CGProgram::GetClassIDStatic(), &CGProgram::RegisterClassInfo, nullptr, nullptr, nullptr);
    StartShaderSystem();
}

void CleanupShaders()
{
    // Borrowed pointers must be cleared before the shared form is deleted. A shader destroyed
    // later would otherwise see its old pointer differ from the null g_DefaultIntShader and delete
    // the form a second time.
    for (Shader* s : s_LiveShaders)
        if (s->GetIntShader() == g_DefaultIntShader)
            s->PostLoadOnLoadingThread(0);
    delete g_DefaultIntShader;
    // Null makes the next shader constructed build the shared form again.
    g_DefaultIntShader = nullptr;
    Glimweave::CleanupBuiltinTexEnvs();
    Glimweave::CleanupGlobalProperties();
    Glimweave::CleanupDefaultTexEnvs();
    CleanupFastPropertyNames();
    CleanupShaderKeywords();
    Glimweave::CleanupShaderTags();
    // Lets StartShaderSystem run in full again if shaders are used after this cleanup.
    s_ShaderSystemStarted = false;
}
