/*
 * Works out from a shader's tags and passes which sub-shader draws each render path and in which
 * render queue. Each Pass decodes its light mode from its tags, SubShader gathers those modes into
 * a mask of render paths, and IntShader picks for each path the first sub-shader in list order
 * that fits the level-of-detail limit. Adding fallback sub-shaders or deleting unsupported ones
 * changes the list those picks index, so ResolveSubShaders has to run after either step. Passes
 * are shared between sub-shaders by reference count, while the SubShader objects belong to one
 * IntShader.
 */
#include "Runtime/Shaders/IntShader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace Glimweave
{
namespace
{
// Applies to shaders whose own m_MaximumLOD is -1. It is read only inside ResolveSubShaders, so a
// new value changes no shader's choice until that shader is resolved again.
int s_GlobalMaximumLOD = 2147483647;
FindIntShaderByNameFunction s_FindByName = nullptr;

// Indexed by LightMode value, so the order must match the enum.
const char* const kLightModeNames[kLightModeCount] = {"ALWAYS",      "VERTEX",       "VERTEXLM",     "VERTEXLMRGBM",
                                                      "FORWARDBASE", "FORWARDADD",   "PREPASSBASE",  "PREPASSFINAL",
                                                      "SHADOWCASTER", "SHADOWCOLLECTOR"};

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // The loop ends as soon as either string does, so this holds only when both ended together:
    // "true" does not equal "trueish".
    return *a == *b;
}

std::string UpperCase(const char* text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// Returns -1 for a missing tag, which callers rely on to tell absence from a value id.
int32_t FindTag(const TagMap& tags, int32_t tagID)
{
    auto found = tags.find(tagID);
    return found != tags.end() ? found->second : -1;
}

// Leaves *queue untouched when it returns false, so a caller can preset a default. A missing tag
// is silent; only a value that is present but names no queue is logged.
bool ReadQueueTag(const TagMap& tags, int* queue)
{
    const int32_t value = FindTag(tags, GetShaderTagIDs().queue);
    if (value == -1)
        return false;
    const char* text = TagIDToString(value);
    if (ParseRenderQueue(text, queue))
        return true;
    ErrorString(std::string("Undefined Queue: '") + text + "'");
    return false;
}
} // namespace

const char* GetLightModeName(int mode)
{
    return mode >= 0 && mode < kLightModeCount ? kLightModeNames[mode] : nullptr;
}

bool ParseRenderQueue(const char* value, int* queue)
{
    static const struct
    {
        const char* prefix;
        int queue;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000},
                   {"OVERLAY", 4000}};
    // Matching is done on an upper-cased copy. "Transparent+1" matches the 11 characters of
    // TRANSPARENT, leaves "+1" for strtol and gives 3000 + 1 = 3001; "Geometry-100" gives 1900.
    const std::string upper = UpperCase(value);
    for (const auto& q : kQueues)
    {
        const size_t length = std::strlen(q.prefix);
        if (upper.compare(0, length, q.prefix) != 0)
            continue;
        if (upper.size() == length)
        {
            *queue = q.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
        // otherwise reject a valid offset.
        errno = 0;
        const long offset = std::strtol(rest, &end, 10);
        // Text after the prefix that does not start with a number, as in "GeometryX", is refused.
        // No queue name is a prefix of another, so going on with the loop ends in false.
        if (end == rest)
            continue;
        // Offsets that do not fit the queue's 32 bits name no queue.
        const long long sum = (long long)q.queue + (long long)offset;
        if (errno == ERANGE || sum > 2147483647LL || sum < -2147483647LL - 1)
            continue;
        *queue = int(sum);
        return true;
    }
    return false;
}

// Returns a reference to one shared static, refilled when g_ShaderTagGeneration differs from the
// value seen at the last fill. Fetch it anew where it is needed rather than storing single ids,
// which would go stale when the generation moves on.
const ShaderTagIDs& GetShaderTagIDs()
{
    static ShaderTagIDs ids;
    static bool s_Filled = false;
    static uint32_t s_Generation = 0;
    if (!s_Filled || s_Generation != g_ShaderTagGeneration)
    {
        s_Generation = g_ShaderTagGeneration;
        ids.queue = TagStringToID("QUEUE");
        ids.ignoreProjector = TagStringToID("IGNOREPROJECTOR");
        ids.lightMode = TagStringToID("LIGHTMODE");
        ids.requireOptions = TagStringToID("REQUIREOPTIONS");
        ids.forceNoShadowCasting = TagStringToID("ForceNoShadowCasting");
        ids.shadowCaster = TagStringToID("SHADOWCASTER");
        ids.shadowCollector = TagStringToID("SHADOWCOLLECTOR");
        ids.vertexLMRGBM = TagStringToID("VertexLMRGBM");
        ids.trueValue = TagStringToID("true");
        s_Filled = true;
    }
    return ids;
}

// ---------------------------------------------------------------- Pass

Pass::Pass(int type) : m_Type(type) {}

// Private, so a pass can only be destroyed through Release, when the last sub-shader sharing it
// lets go.
Pass::~Pass()
{
    ReleaseDeviceResources();
}

int32_t Pass::GetTag(int32_t tagID) const
{
    return FindTag(m_Tags, tagID);
}

// The binary search relies on m_UsedProperties being sorted; an unsorted list would miss ids that
// are present.
bool Pass::HasUsedProperty(int32_t id) const
{
    return std::binary_search(m_UsedProperties.begin(), m_UsedProperties.end(), id);
}

// Packs the result into m_LightModeBits with the mode in the upper 16 bits and the soft vegetation
// option in bit 0, so FORWARDADD (5) with that option is stored as 0x50001 and GetLightMode shifts
// back to 5. Without a light mode tag, the pass counts as VERTEX if its state has lighting, else
// as ALWAYS. An unknown mode is logged and also becomes ALWAYS.
int Pass::ReadTags()
{
    const ShaderTagIDs& ids = GetShaderTagIDs();
    int mode;
    const int32_t value = GetTag(ids.lightMode);
    if (value == -1)
        mode = m_State.HasLighting() ? kLightModeVertex : kLightModeAlways;
    else
    {
        const char* text = TagIDToString(value);
        mode = -1;
        for (int i = 0; i < kLightModeCount && mode < 0; ++i)
            if (EqualsIgnoringCase(text, kLightModeNames[i]))
                mode = i;
        if (mode < 0)
        {
            ErrorString(std::string("Invalid lightMode: ") + text);
            mode = kLightModeAlways;
        }
    }
    int bits = 0;
    const int32_t options = GetTag(ids.requireOptions);
    // A substring search, so the option is also found when the tag value lists several.
    if (options != -1 && UpperCase(TagIDToString(options)).find("SOFTVEGETATION") != std::string::npos)
        bits = 1;
    m_LightModeBits = (mode << 16) | bits;
    return mode;
}

// ---------------------------------------------------------------- SubShader

SubShader::SubShader() = default;

// The valid pass count starts again at the full number of passes instead of being copied, so the
// copy needs its own CheckSupport. Every shared pass is retained because the destructor releases
// each one. Render paths and queue are not copied but worked out again by UpdateRenderPaths.
SubShader::SubShader(const SubShader& source)
    : m_Passes(source.m_Passes), m_ValidPassCount(int32_t(source.m_Passes.size())), m_Tags(source.m_Tags),
      m_RequiredChannels(source.m_RequiredChannels), m_LOD(source.m_LOD), m_CastsShadows(source.m_CastsShadows),
      m_ShadowCasterPass(source.m_ShadowCasterPass), m_ShadowCollectorPass(source.m_ShadowCollectorPass)
{
    for (Pass* p : m_Passes)
        p->Retain();
    UpdateRenderPaths();
}

SubShader::~SubShader()
{
    for (Pass* p : m_Passes)
        p->Release();
}

int32_t SubShader::GetTag(int32_t tagID) const
{
    return FindTag(m_Tags, tagID);
}

// Calls ReadTags on every pass, which also refreshes each pass's stored light mode. Forward-add
// and shadow passes set no path bit, so a sub-shader made only of those serves no render path.
void SubShader::UpdateRenderPaths()
{
    m_RenderPaths = 0;
    m_ForwardAddUsesShadows = false;
    bool hasAlways = false;
    for (Pass* p : m_Passes)
    {
        switch (p->ReadTags())
        {
        case kLightModeVertex: m_RenderPaths |= kRenderPathVertexLit; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: m_RenderPaths |= kRenderPathVertexLitLightmapped; break;
        case kLightModeForwardBase: m_RenderPaths |= kRenderPathForward; break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: m_RenderPaths |= kRenderPathPrePass; break;
        case kLightModeForwardAdd:
            m_HasForwardAdd = true;
            if (p->m_State.UsesShadowKeywords())
                m_ForwardAddUsesShadows = true;
            break;
        case kLightModeAlways: hasAlways = true; break;
        default: break;
        }
    }
    // ALWAYS passes count only when no other pass claimed a path. One ALWAYS pass plus a shadow
    // caster gives the mask 1 | 4 = 5, while ALWAYS plus FORWARDBASE gives just 4.
    if (m_RenderPaths == 0 && hasAlways)
        m_RenderPaths = kRenderPathVertexLit | kRenderPathForward;
    m_ShadowCasterPass = FindPassWithLightMode(kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassWithLightMode(kLightModeShadowCollector);
    const ShaderTagIDs& ids = GetShaderTagIDs();
    const int32_t noShadows = GetTag(ids.forceNoShadowCasting);
    if (noShadows != -1 && EqualsIgnoringCase(TagIDToString(noShadows), "true"))
        m_CastsShadows = false;
    int queue = -1;
    // -1 records that this sub-shader names no queue, and GetSubShaderQueue then answers with the
    // shader's.
    m_RenderQueue = ReadQueueTag(m_Tags, &queue) ? queue : -1;
}

// Looks only at the first m_ValidPassCount passes and only at explicit tags: an untagged pass that
// ReadTags treats as VERTEX or ALWAYS is not found here. The mode indexes the name table
// unchecked, so it must be below kLightModeCount.
int SubShader::FindPassWithLightMode(int mode) const
{
    const int32_t lightModeTag = GetShaderTagIDs().lightMode;
    const int count = std::min<int>(m_ValidPassCount, int(m_Passes.size()));
    for (int i = 0; i < count; ++i)
    {
        const int32_t value = m_Passes[size_t(i)]->GetTag(lightModeTag);
        if (value != -1 && EqualsIgnoringCase(TagIDToString(value), kLightModeNames[mode]))
            return i;
    }
    return -1;
}

// A pass that cannot run has one of three outcomes. A shadow pass stays in the list, a
// VertexLMRGBM pass is removed, and any other pass makes the whole sub-shader unsupported, upon
// which ResolveDependencies deletes it.
bool SubShader::CheckSupport(const PropertySheet* sheet)
{
    const ShaderTagIDs& ids = GetShaderTagIDs();
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass* p = m_Passes[i];
        if (p->CanRun(sheet))
        {
            ++i;
            continue;
        }
        const int32_t value = p->GetTag(ids.lightMode);
        const char* text = value != -1 ? TagIDToString(value) : "";
        if (EqualsIgnoringCase(text, "SHADOWCASTER") || EqualsIgnoringCase(text, "SHADOWCOLLECTOR"))
        {
            --m_ValidPassCount;
            ++i;
            continue;
        }
        if (EqualsIgnoringCase(text, "VertexLMRGBM"))
        {
            // Gives up only this sub-shader's reference; others sharing the pass keep it. Erasing
            // moves later passes down, so i is not advanced, and the shadow pass indices and path
            // mask are out of date until UpdateRenderPaths runs.
            p->Release();
            m_Passes.erase(m_Passes.begin() + long(i));
            --m_ValidPassCount;
            continue;
        }
        return false;
    }
    return true;
}

void SubShader::PrepareChannels(const PropertySheet* sheet)
{
    m_RequiredChannels = 0;
    for (Pass* p : m_Passes)
        m_RequiredChannels |= p->PrepareChannels(sheet);
}

void SubShader::ReleaseDeviceResources()
{
    for (Pass* p : m_Passes)
        p->ReleaseDeviceResources();
}

// Source and target must be different sub-shaders, since appending to the list being walked would
// invalidate the loop. Each added pass is retained to balance the release in the target's
// destructor.
int SubShader::AddPassesNamed(const SubShader& source, const std::string& name, SubShader& target)
{
    int added = 0;
    for (Pass* p : source.m_Passes)
    {
        if (p->m_Name != name)
            continue;
        p->Retain();
        target.m_Passes.push_back(p);
        ++added;
    }
    target.m_ValidPassCount += added;
    return added;
}

// ---------------------------------------------------------------- IntShader

IntShader::IntShader() : m_PathSubShader{-1, -1, -1, -1}, m_DefaultProperties(new PropertySheet()) {}

IntShader::~IntShader()
{
    m_DefaultProperties->Release();
    for (SubShader* s : m_SubShaders)
        delete s;
}

// For each path, takes the first sub-shader within the limit that has the path's bit, so list
// order is the order of preference. The active sub-shader is the first within the limit, whichever
// paths it serves. Tags are read again first, so the masks are current when the choice is made.
void IntShader::ResolveSubShaders()
{
    for (SubShader* s : m_SubShaders)
        s->UpdateRenderPaths();
    const int limit = m_MaximumLOD == -1 ? s_GlobalMaximumLOD : m_MaximumLOD;
    m_ActiveSubShader = -1;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        m_PathSubShader[path] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            const SubShader& s = *m_SubShaders[i];
            if (s.m_LOD > limit)
                continue;
            if (m_ActiveSubShader == -1)
                m_ActiveSubShader = int32_t(i);
            if (s.m_RenderPaths & (1u << path))
            {
                m_PathSubShader[path] = int32_t(i);
                break;
            }
        }
    }
    // Drops a path when a lower-numbered path found a sub-shader nearer the front of the list.
    // With forward in sub-shader 0 and pre-pass in sub-shader 1, path 3 holds 1, path 2 holds 0,
    // and path 3 is reset to -1. Path 1, lightmapped vertex lighting, is never dropped, though it
    // can cause later paths to be.
    for (int path : {0, 2, 3})
    {
        if (m_PathSubShader[path] == -1)
            continue;
        for (int earlier = 0; earlier < path; ++earlier)
            if (m_PathSubShader[earlier] != -1 && m_PathSubShader[earlier] < m_PathSubShader[path])
            {
                m_PathSubShader[path] = -1;
                break;
            }
    }
    // If nothing fits the limit, the first sub-shader is used anyway. With an empty list, index 0
    // refers to nothing, hence the return below before GetActiveSubShader is called.
    if (m_ActiveSubShader == -1)
        m_ActiveSubShader = 0;
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    const SubShader& active = GetActiveSubShader();
    int queue = 2000;
    if (ReadQueueTag(active.m_Tags, &queue))
        m_RenderQueue = queue;
    const int32_t ignore = active.GetTag(GetShaderTagIDs().ignoreProjector);
    m_IgnoreProjector = ignore != -1 && EqualsIgnoringCase(TagIDToString(ignore), "true");
}

void IntShader::SetMaximumLOD(int lod)
{
    if (m_MaximumLOD == lod)
        return;
    m_MaximumLOD = lod;
    ResolveSubShaders();
}

// Appends copies behind the shader's own sub-shaders, so its own are preferred when
// ResolveSubShaders takes the first match. A shader naming itself is treated as not found;
// otherwise the loop would append to the list it is walking.
void IntShader::ResolveFallback(ShaderDependencies& dependencies, bool isBaked)
{
    if (m_FallbackName.empty())
        return;
    IntShader* fallback = FindIntShaderByName(m_FallbackName, dependencies, isBaked);
    if (!fallback || fallback == this)
    {
        ConsolePrint("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName().c_str(),
                     m_FallbackName.c_str());
        return;
    }
    for (SubShader* s : fallback->m_SubShaders)
        m_SubShaders.push_back(new SubShader(*s));
}

// A missing dependency is only logged and stops nothing. Unsupported sub-shaders are deleted
// before channels and property references are gathered, so only the survivors contribute.
void IntShader::ResolveDependencies(ShaderDependencies& dependencies, bool isBaked)
{
    for (const auto& d : m_DependencyNames)
        if (!FindIntShaderByName(d.second, dependencies, isBaked))
            ConsolePrint("Shader '%s': dependency '%s' shader '%s' not found\n",
                         GetCurrentShaderName().c_str(), d.first.c_str(), d.second.c_str());
    // Runs from back to front so that erasing an entry does not shift those still to be checked.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
        if (!m_SubShaders[i]->CheckSupport(m_DefaultProperties))
        {
            delete m_SubShaders[i];
            m_SubShaders.erase(m_SubShaders.begin() + long(i));
        }
    for (SubShader* s : m_SubShaders)
    {
        s->PrepareChannels(m_DefaultProperties);
        for (Pass* p : s->m_Passes)
            p->m_State.CollectPropertyReferences(*m_DefaultProperties, m_PropertyReferences);
    }
}

// Without activeOnly, the first sub-shader in list order that has the tag answers, even one above
// the level-of-detail limit.
int32_t IntShader::GetTag(int32_t tagID, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (activeOnly)
        return GetActiveSubShader().GetTag(tagID);
    for (SubShader* s : m_SubShaders)
    {
        const int32_t v = s->GetTag(tagID);
        if (v != -1)
            return v;
    }
    return -1;
}

const std::string* IntShader::FindDependency(const std::string& name) const
{
    for (const auto& d : m_DependencyNames)
        if (d.first == name)
            return &d.second;
    return nullptr;
}

int IntShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || index >= int(m_SubShaders.size()))
        return m_RenderQueue;
    const int q = m_SubShaders[size_t(index)]->m_RenderQueue;
    return q != -1 ? q : m_RenderQueue;
}

PropertySheet* IntShader::CreatePropertySheet() const
{
    return new PropertySheet(*m_DefaultProperties);
}

// Searches all sub-shaders in list order, not just the active one. The pass returned is not
// retained, so a caller that keeps it must call Retain itself.
Pass* IntShader::FindPassWithLightMode(int mode) const
{
    for (SubShader* s : m_SubShaders)
    {
        const int i = s->FindPassWithLightMode(mode);
        if (i != -1)
            return s->GetPass(i);
    }
    return nullptr;
}

// Grab passes are skipped; only kPassNormal passes get state objects.
void IntShader::PrepareStateObjects(int32_t key, const PropertySheet* sheet)
{
    for (SubShader* s : m_SubShaders)
        for (Pass* p : s->m_Passes)
            if (p->m_Type == kPassNormal)
                p->m_State.CreateStateObjects(key, sheet);
}

void IntShader::ReleaseDeviceResources()
{
    for (SubShader* s : m_SubShaders)
        s->ReleaseDeviceResources();
}

int GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumLOD;
}

void SetGlobalMaximumShaderLODValue(int lod)
{
    s_GlobalMaximumLOD = lod;
}

void SetFindIntShaderByNameFunction(FindIntShaderByNameFunction function)
{
    s_FindByName = function;
}

// Until a lookup function is installed every name yields null, which ResolveFallback and
// ResolveDependencies report as not found.
IntShader* FindIntShaderByName(const std::string& name, ShaderDependencies& dependencies, bool isBaked)
{
    return s_FindByName ? s_FindByName(name, dependencies, isBaked) : nullptr;
}
} // namespace Glimweave
