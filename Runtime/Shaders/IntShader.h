#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

class ShaderErrors;

namespace Glimweave
{
class PropertySheet;

// A pass's light mode: which render path draws it.
enum LightMode
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrePassBase = 6,
    kLightModePrePassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeCount = 10
};

// Render paths as sub-shader mask bits.
enum RenderPathBits
{
    kRenderPathVertexLit = 1,
    kRenderPathVertexLitLightmapped = 2,
    kRenderPathForward = 4,
    kRenderPathPrePass = 8,
    kRenderPathCount = 4
};

enum PassType
{
    kPassNormal = 0,
    kPassGrab = 2
};

// The name of a light mode ("ALWAYS", ...); null out of range.
const char* GetLightModeName(int mode);
// A "Queue" tag value to its queue ("Transparent+1" gives 3001); false when
// the value names no queue.
bool ParseRenderQueue(const char* value, int* queue);

// The tag ids this system reads itself, interned once.
struct ShaderTagIDs
{
    int32_t queue, ignoreProjector, lightMode, requireOptions, forceNoShadowCasting, shadowCaster, shadowCollector,
        vertexLMRGBM, trueValue;
};
const ShaderTagIDs& GetShaderTagIDs();

// One fixed-function texture stage is Glimweave::TextureStage (device types).

// One pass: render state and programs, fixed-function texture stages,
// channel bindings, tags. Passes are reference-counted and shared between
// sub-shaders (fallbacks, passes used by name).
class Pass
{
public:
    explicit Pass(int type);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_RefCount; }
    void Release()
    {
        if (--m_RefCount == 0)
            delete this;
    }
    int32_t GetRefCount() const { return m_RefCount; }

    // Reads the light mode and the options bit from the tags.
    int ReadTags();
    int GetLightMode() const { return m_LightModeBits >> 16; }
    bool CanRun(const PropertySheet* sheet);
    uint32_t PrepareChannels(const PropertySheet* sheet);
    const VertexChannelMap* ApplyPass(int32_t stateKey, const PropertySheet* sheet);
    uint32_t ComputeValuesHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet);
    void ReleaseDeviceResources();
    // The tag's value id, or -1.
    int32_t GetTag(int32_t tagID) const;
    bool HasUsedProperty(int32_t id) const;

    PassState m_State;
    VertexChannelMap m_Channels;
    uint32_t m_ChannelFlags = 0;
    std::string m_Name;
    int32_t m_Type;
    std::vector<TextureStage> m_TextureStages;
    TextureCombinersHandle m_Combiners = nullptr;
    int32_t m_RefCount = 1;
    int32_t m_LightModeBits = 0;
    TagMap m_Tags;
    int32_t m_GrabTextureID = -1;
    std::vector<int32_t> m_UsedProperties; // sorted
    uint32_t m_UsedPropertyBytes = 0;

private:
    ~Pass();
    void FixedFunctionChannels(const PropertySheet* sheet);
};

// One alternative of a shader: its passes (shared references), tags, level
// of detail and what the render loops need to know of it.
class SubShader
{
public:
    SubShader();
    // The copy a fallback contributes: the same passes, each retained.
    explicit SubShader(const SubShader& source);
    SubShader& operator=(const SubShader&) = delete;
    ~SubShader();

    void AddPass(Pass* pass) { m_Passes.push_back(pass); }
    void UpdateRenderPaths();
    int FindPassWithLightMode(int mode) const;
    bool CheckSupport(const PropertySheet* sheet);
    void PrepareChannels(const PropertySheet* sheet);
    void ReleaseDeviceResources();
    int32_t GetTag(int32_t tagID) const;
    // Appends every pass of source named name (exactly), retained; returns
    // how many.
    static int AddPassesNamed(const SubShader& source, const std::string& name, SubShader& target);

    int GetPassCount() const { return int(m_Passes.size()); }
    Pass* GetPass(int index) const { return m_Passes[size_t(index)]; }

    std::vector<Pass*> m_Passes;
    int32_t m_ValidPassCount = 0;
    TagMap m_Tags;
    uint32_t m_RequiredChannels = 0;
    std::vector<int32_t> m_UsedProperties;
    int32_t m_LOD = 0;
    uint32_t m_RenderPaths = 0;
    bool m_HasForwardAdd = false;
    bool m_ForwardAddUsesShadows = false;
    bool m_CastsShadows = true;
    int32_t m_ShadowCasterPass = -1;
    int32_t m_ShadowCollectorPass = -1;
    int32_t m_RenderQueue = -1;
};

// The dependency context of a shader lookup by name: the instance ids the
// shader asset resolved its names to, and whether it resolves only among
// them (a baked shader).
typedef std::vector<int32_t> ShaderDependencies;

// The runtime form of one shader: its sub-shaders and the choice among
// them for each render path and level of detail.
class IntShader
{
public:
    IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;
    ~IntShader();

    void ResolveSubShaders();
    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const { return m_MaximumLOD; }
    void ResolveFallback(ShaderDependencies& dependencies, bool isBaked);
    void ResolveDependencies(ShaderDependencies& dependencies, bool isBaked);
    int32_t GetTag(int32_t tagID, bool activeOnly) const;
    // The shader name of the first dependency called name, or null.
    const std::string* FindDependency(const std::string& name) const;
    int GetSubShaderQueue(int index) const;
    // A new sheet copied from the defaults; the caller owns it.
    PropertySheet* CreatePropertySheet() const;
    Pass* FindPassWithLightMode(int mode) const;
    void PrepareStateObjects(int32_t key, const PropertySheet* sheet);
    void ReleaseDeviceResources();

    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[size_t(index)]; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[size_t(m_ActiveSubShader)]; }
    int GetPathSubShader(int path) const { return m_PathSubShader[path]; }
    int GetRenderQueue() const { return m_RenderQueue; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    const PropertySheet& GetDefaultProperties() const { return *m_DefaultProperties; }

    std::vector<SubShader*> m_SubShaders;
    int32_t m_PathSubShader[kRenderPathCount];
    int32_t m_ActiveSubShader = 0;
    int32_t m_RenderQueue = 2000;
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    std::vector<int32_t> m_PropertyReferences;
    PropertySheet* m_DefaultProperties;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_DependencyNames;
};

// Grab passes copy the frame into a texture through the render loops, which
// sit above this subsystem: they install the hook. It answers whether grab
// passes can run (query 0, pass null) and performs the grab of a pass
// (query 1).
enum GrabPassQuery
{
    kGrabPassQueryCanRun = 0,
    kGrabPassQueryApply = 1
};
typedef bool (*GrabPassHook)(int query, Pass* pass);
void SetGrabPassHook(GrabPassHook hook);

// The global level-of-detail limit (2147483647 at start).
int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLODValue(int lod);

// How the runtime model finds other shaders by name (fallbacks, dependencies,
// passes used by name): the shader asset installs it. It answers the runtime
// form of the shader found, parsed, or null.
typedef IntShader* (*FindIntShaderByNameFunction)(const std::string& name, ShaderDependencies& dependencies,
                                                   bool isBaked);
void SetFindIntShaderByNameFunction(FindIntShaderByNameFunction function);
IntShader* FindIntShaderByName(const std::string& name, ShaderDependencies& dependencies, bool isBaked);
} // namespace Glimweave
