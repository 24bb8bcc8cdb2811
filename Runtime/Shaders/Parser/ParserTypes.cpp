/*
 * Builds, combines and frees the records of the parse tree. Channel bindings pass a source/target
 * rule in Bind, are laid over each other by Merge and end in CopyChannelBindings, which fills the
 * runtime map. Sub-program parameters land according to call order, since an added constant buffer
 * takes the value and matrix parameters that follow it. Ownership runs down the tree through raw
 * pointers, from shader to sub-shaders, passes, programs and sub-programs, so a node may hang in
 * just one place.
 */
#include "Runtime/Shaders/Parser/ParserTypes.h"

#include <cstdio>

#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace Glimweave
{
namespace
{
int32_t PropertyID(const char* name)
{
    FastPropertyName p;
    return p.SetFromString(name);
}

// The pairs a runtime channel map counts as wired without remapping: each
// mesh source feeding its own vertex input.
bool IsDirectPair(int source, int target)
{
    // Indexed by source, so 0 feeds 1 and 1 feeds 3. Source 3 into target 4 passes
    // IsValidChannelBinding yet is not direct, because its own target is 5.
    static const int kTargetOfSource[6] = {1, 3, 2, 5, 6, 7};
    return source >= 0 && source < 6 && kTargetOfSource[source] == target;
}
} // namespace

// ---- channel bindings ----

ParserChannelBindings::ParserChannelBindings()
{
    for (int32_t& s : sourceForTarget)
        s = -1;
}

// Targets 1 to 3 each take one fixed source, 4 to 12 take source 3, 4 or 5, and 13 to 28 take any
// source value unchecked. Target 0 and those outside the range fail, so source 1 is refused for
// target 2 but passes for 3. With null errors the verdict is the same, just without a message.
bool IsValidChannelBinding(int source, int target, ShaderErrors* errors)
{
    bool valid;
    if (target == 1)
        valid = source == 0;
    else if (target == 2)
        valid = source == 2;
    else if (target == 3)
        valid = source == 1;
    else if (target >= 4 && target <= 12)
        valid = source == 3 || source == 4 || source == 5;
    else
        valid = target >= 13 && target <= 28;
    if (!valid && errors)
    {
        // Two ints at their longest, -2147483648, make 52 characters plus the terminator, so the
        // message is never cut.
        char message[64];
        snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        errors->AddError(message, 0, false);
    }
    return valid;
}

void ParserChannelBindings::Bind(int source, int target, bool validate, ShaderErrors* errors)
{
    if (validate && !IsValidChannelBinding(source, target, errors))
        return;
    // Needed even after the rule above, which an unvalidated call skips; it keeps the array index
    // and the shift in range.
    if (target < 0 || target >= kTargetCount)
        return;
    sourceForTarget[target] = source;
    targetMask |= 1u << target;
    if (source >= 0 && source < 32)
        sourceMask |= 1u << source;
}

void ParserChannelBindings::Merge(const ParserChannelBindings& from)
{
    for (int t = 0; t < kTargetCount; ++t)
    {
        const int source = from.sourceForTarget[t];
        // An unbound target leaves the existing entry alone; where both sides bind a target, the
        // one in from wins.
        if (source == -1)
            continue;
        sourceForTarget[t] = source;
        targetMask |= 1u << t;
        if (source >= 0 && source < 32)
            sourceMask |= 1u << source;
    }
}

void CopyChannelBindings(const ParserChannelBindings& bindings, VertexChannelMap& map)
{
    for (int t = 0; t < ParserChannelBindings::kTargetCount; ++t)
        map.sourceForTarget[t] = int8_t(bindings.sourceForTarget[t]);
    map.targetMask = bindings.targetMask;
    map.sourceMask = bindings.sourceMask;
    // Unbound targets are ignored, so empty bindings count as directly wired. With 0 to 1 and 3 to
    // 4 bound, the second pair clears the flag.
    map.isDirectlyWired = true;
    for (int t = 0; t < ParserChannelBindings::kTargetCount; ++t)
        if ((map.targetMask & (1u << t)) && !IsDirectPair(map.sourceForTarget[t], t))
            map.isDirectlyWired = false;
}

// ---- sub-programs ----

ParserSubProgram::ParserSubProgram()
{
    valueParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    // Starts from an empty set, so a second call replaces the earlier keywords instead of adding
    // to them.
    keywords = ShaderKeywordSet();
    for (const std::string& name : names)
        keywords.Enable(ShaderKeywordFromName(name.c_str()));
}

void ParserSubProgram::AddValueParam(int type, int index, int dimension, const std::string& name)
{
    // Once a buffer exists, the variant's own list gets no more entries here; parameters meant for
    // it must come before the first AddConstantBuffer.
    std::vector<ParserValueParam>& list = constantBuffers.empty() ? valueParams : constantBuffers.back().valueParams;
    list.push_back(ParserValueParam{name, type, index, dimension});
}

void ParserSubProgram::AddMatrixParam(int index, const std::string& name, int rowCount)
{
    std::vector<ParserMatrixParam>& list = constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams;
    list.push_back(ParserMatrixParam{name, index, rowCount});
}

void ParserSubProgram::AddTextureParam(int index, const std::string& name, int dimension, int samplerIndex)
{
    textureParams.push_back(ParserTextureParam{name, index, samplerIndex, dimension});
}

void ParserSubProgram::AddBufferParam(int index, const std::string& name)
{
    bufferParams.push_back(ParserBufferParam{name, index});
}

void ParserSubProgram::AddConstantBuffer(const std::string& name, int size)
{
    ParserConstantBuffer buffer;
    buffer.name = name;
    buffer.size = size;
    constantBuffers.push_back(std::move(buffer));
}

void ParserSubProgram::BindConstantBuffer(const std::string& name, int index)
{
    // Recorded by name without looking for such a buffer, so it may come before or after
    // AddConstantBuffer.
    constantBufferBindings.push_back(ParserConstantBufferBinding{name, index});
}

ParserProgram::~ParserProgram()
{
    for (ParserSubProgram* sub : subPrograms)
        delete sub;
}

// ---- passes, sub-shaders, shader ----

ParserPass::~ParserPass()
{
    for (ParserProgram* program : programs)
        delete program;
}

ParserSubShader::~ParserSubShader()
{
    // The passes are of mixed kinds behind a base pointer; the virtual ParserBasePass destructor
    // is what lets a ParserPass free its programs.
    for (ParserBasePass* pass : passes)
        delete pass;
}

ParserShader::~ParserShader()
{
    for (ParserSubShader* sub : subShaders)
        delete sub;
}

// The returned reference points into properties and holds only until the next AddProperty, which
// may move the array, so callers fill in the defaults at once.
ParserProperty& ParserShader::AddProperty(const std::string& name, const std::string& description,
                                          const std::vector<std::string>& attributes, int type)
{
    ParserProperty p;
    p.name = name;
    p.description = description;
    p.type = type;
    for (const std::string& attribute : attributes)
    {
        // The two known words become flag bits whatever their case and stay out of the attribute
        // list; both together give flags 3. Other words are kept as written, in order.
        if (CompareCaseInsensitive(attribute.c_str(), "HideInInspector") == 0)
            p.flags |= kParserPropertyHideInInspector;
        else if (CompareCaseInsensitive(attribute.c_str(), "PerRendererData") == 0)
            p.flags |= kParserPropertyPerRendererData;
        else
            p.attributes.push_back(attribute);
    }
    properties.push_back(std::move(p));
    return properties.back();
}

void ParserShader::AddColorProperty(const std::string& name, const std::string& description,
                                    const std::vector<std::string>& attributes, const float values[4])
{
    ParserProperty& p = AddProperty(name, description, attributes, kParserPropColor);
    for (int i = 0; i < 4; ++i)
        p.defaults[i] = values[i];
}

void ParserShader::AddVectorProperty(const std::string& name, const std::string& description,
                                     const std::vector<std::string>& attributes, const float values[4])
{
    ParserProperty& p = AddProperty(name, description, attributes, kParserPropVector);
    for (int i = 0; i < 4; ++i)
        p.defaults[i] = values[i];
}

void ParserShader::AddFloatProperty(const std::string& name, const std::string& description,
                                    const std::vector<std::string>& attributes, float value)
{
    AddProperty(name, description, attributes, kParserPropFloat).defaults[0] = value;
}

void ParserShader::AddRangeProperty(const std::string& name, const std::string& description,
                                    const std::vector<std::string>& attributes, float value, float min, float max)
{
    ParserProperty& p = AddProperty(name, description, attributes, kParserPropRange);
    // Stored in the order value, min, max without clamping: a value of 5 with range 0 to 1 stays
    // 5.
    p.defaults[0] = value;
    p.defaults[1] = min;
    p.defaults[2] = max;
}

void ParserShader::AddTextureProperty(const std::string& name, const std::string& description,
                                      const std::vector<std::string>& attributes, const ParserTexEnv& texture)
{
    AddProperty(name, description, attributes, kParserPropTexture).texture = texture;
}

// ---- the root state ----

void InitDefaultParserState(ParserPassState& state)
{
    // Wipes whatever the state held, so fields not set below keep their struct defaults, such as
    // blendDst at 0 with no property.
    state = ParserPassState();
    state.zTest = MakeParserValue(4);
    state.zWrite = MakeParserValue(1);
    state.cull = MakeParserValue(2);
    state.blendSrc = MakeParserValue(1);
    state.blendSrcAlpha = MakeParserValue(1);
    state.colorMask = MakeParserValue(15);
    state.color = ParserColor(0, 0, 0, 1);
    state.diffuse = ParserColor(0, 0, 0, 1);
    state.ambient = ParserColor(0, 0, 0, 1);
    state.specular = ParserColor(0, 0, 0, 1);
    state.emission = ParserColor(0, 0, 0, 1);
    state.stencilComp = MakeParserValue(8);
    state.stencilCompFront = MakeParserValue(8);
    state.stencilCompBack = MakeParserValue(8);
    state.stencilReadMask = MakeParserValue(255);
    state.stencilWriteMask = MakeParserValue(255);
    // The fog numbers come from these properties when the pass is used; the 0 is only a filler
    // beside the id.
    state.fogStart = MakeParserValue(0, PropertyID("korva_FogStart"));
    state.fogEnd = MakeParserValue(0, PropertyID("korva_FogEnd"));
    state.fogDensity = MakeParserValue(0, PropertyID("korva_FogDensity"));
    state.fogColor = ParserColor();
    state.fogColor.colorProperty = PropertyID("korva_FogColor");
    state.fogMode = -1;
}
} // namespace Glimweave
