#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;
struct ProgramPropertySizes;
class GfxDevice;

namespace Glimweave
{
class Program;
class SubProgram;
class PropertySheet;
struct ParserColor;
struct ParserPassState;
struct ParserValue;

// The device state objects made for one state key.
struct PassStateObjects
{
    int32_t key;
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceRasterState* raster;
    const DeviceStencilState* stencil;
};

// A stencil group: compare function, pass, fail and depth-fail operations.
struct StencilGroupRef
{
    ShaderPropertyValueRef compare;
    ShaderPropertyValueRef pass;
    ShaderPropertyValueRef fail;
    ShaderPropertyValueRef zFail;
};

// The render-state half of a pass: its programs (one per kind) and every
// fixed-function and output-merger setting, each a literal or a property
// reference resolved when the pass is used.
class PassState
{
public:
    enum
    {
        kProgramKinds = 6
    };
    PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;
    ~PassState();

    // Fills the state from the parse tree, registering the properties it
    // refers to, and makes the key-0 state objects from the global sheet.
    void Build(const ParserPassState& parsed, std::vector<int32_t>& subShaderUsed, ProgramPropertySizes& passUsed);
    // Keeps a usable program (adding a reference) and returns its channel
    // mask; an unusable one marks the state unsupported.
    uint32_t SetProgram(int kind, Program* program);
    void CreateStateObjects(int32_t key, const PropertySheet* sheet);
    void CollectPropertyReferences(const PropertySheet& defaults, std::vector<int32_t>& shaderReferences);
    bool IsSupported() const;
    bool UsesShadowKeywords() const;
    // Sets fog, programs, lighting, colours and the state objects of the key
    // on the device; returns the vertex variant's channels or null.
    const VertexChannelMap* Apply(int32_t key, const PropertySheet* sheet);
    void ReleasePrograms();

    Program* GetProgram(int kind) const { return m_Programs[kind]; }
    const std::vector<PassStateObjects>& GetStateObjects() const { return m_StateObjects; }
    const std::vector<int32_t>& GetPropertyRefs() const { return m_PropertyRefs; }
    bool DependsOnProperties() const { return m_DependsOnProperties; }
    bool HasLighting() const { return m_Lighting; }
    bool HasSeparateSpecular() const { return m_SeparateSpecular; }
    int GetColorMaterial() const { return m_ColorMaterial; }
    int GetFogMode() const { return m_FogMode; }

    std::vector<PassStateObjects> m_StateObjects;
    ShaderPropertyValueRef m_AlphaRef;
    ShaderPropertyValueRef m_Shininess;
    ShaderColorValueRef m_Color;
    ShaderColorValueRef m_Diffuse;
    ShaderColorValueRef m_Ambient;
    ShaderColorValueRef m_Specular;
    ShaderColorValueRef m_Emission;
    ShaderPropertyValueRef m_StencilRef;
    bool m_Lighting;
    bool m_SeparateSpecular;
    ShaderPropertyValueRef m_FogStart;
    ShaderPropertyValueRef m_FogEnd;
    ShaderPropertyValueRef m_FogDensity;
    ShaderColorValueRef m_FogColor;
    int32_t m_FogMode;
    int32_t m_ColorMaterial;
    Program* m_Programs[kProgramKinds];
    bool m_Unsupported;
    std::vector<int32_t> m_PropertyRefs;
    bool m_DependsOnProperties;
    // Source, destination, source alpha, destination alpha factor, colour
    // and alpha operation, write mask, alpha-test function, alpha to mask.
    ShaderPropertyValueRef m_Blend[9];
    ShaderPropertyValueRef m_Depth[2];  // write, compare function
    ShaderPropertyValueRef m_Raster[3]; // cull, depth bias, slope-scaled bias
    ShaderPropertyValueRef m_StencilReadMask;
    ShaderPropertyValueRef m_StencilWriteMask;
    StencilGroupRef m_StencilGroups[3]; // general, front, back

private:
    // The last application, remembered when everything it read is covered by
    // a count that moves on change: the device's pass-state count after the
    // application (any later call that may change fog, programs, lighting,
    // colours or state objects moves it), the given and the global sheet's
    // change counts, the keywords, the key, the stencil switch and the scene
    // fog. While all stand, applying again would set what the device holds.
    struct AppliedRecord
    {
        uint64_t device = 0; // the device's identity; 0 remembers nothing
        uint32_t deviceSerial = 0;
        const PropertySheet* sheet = nullptr;
        uint64_t sheetIdentity = 0;
        uint32_t sheetChanges = 0;
        uint64_t globalIdentity = 0;
        uint32_t globalChanges = 0;
        ShaderKeywordSet keywords;
        int32_t key = 0;
        bool stencilAllowed = false;
        const VertexChannelMap* channels = nullptr;
    };
    bool IsUnchangedApplication(const GfxDevice& device, int32_t key, const PropertySheet* sheet) const;
    // Whether an application with these variants read only what the record
    // covers: a vertex program, no fog, no state key of its own, no built-in
    // value and no texture or buffer the programs sample.
    bool IsRememberable(const GfxDevice& device, SubProgram* const subPrograms[], int setIndex) const;
    void Remember(const GfxDevice& device, int32_t key, const PropertySheet* sheet, const VertexChannelMap* channels);
    void Forget() { m_Applied.device = 0; }

    AppliedRecord m_Applied;
    // The blend set-up of the first cache entry, which the support test reads.
    BlendStateDesc m_FirstBlendDesc;
};

// Records that a pass refers to an ordinary property (built-in ids and -1 are
// skipped): its bytes in the pass's record, the id once in the sub-shader's
// list. A colour registers its whole-colour id (16 bytes) or each channel's
// (4 bytes each).
void RegisterPropertyUse(int32_t id, int32_t bytes, std::vector<int32_t>& subShaderUsed,
                         ProgramPropertySizes& passUsed);
void RegisterColorPropertyUse(const ShaderColorValueRef& color, std::vector<int32_t>& subShaderUsed,
                              ProgramPropertySizes& passUsed);

// (literal, id) of the parse tree to a value reference: the literal is kept
// only when no property is named.
ShaderPropertyValueRef ConvertValue(const ParserValue& value);
ShaderColorValueRef ConvertColorValue(const ParserColor& color);
StencilGroupRef ConvertStencilOps(const ParserValue& pass, const ParserValue& fail, const ParserValue& zFail,
                                  const ParserValue& compare);

// While false (the deferred lighting loop renders its lights), passes leave
// the stencil state alone.
extern bool g_PassStencilAllowed;
// The scene's fog mode, for passes whose fog mode follows the scene; the
// render settings publish it (0 without fog).
extern int g_SceneFogMode;
} // namespace Glimweave
