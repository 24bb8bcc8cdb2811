/*
 * Turns a parse tree into the runtime shader, working top down: shader, sub-shaders, passes,
 * programs, then one sub-program per keyword variant. ParseShader is the entry from text; the
 * builders below it can also take a finished tree. Messages collect in one ShaderErrors along the
 * way, while the dependency list goes to the lookups of other shaders. Property use flows upwards,
 * as sub-programs, texture stages and pass state add to one record per pass. A sub-shader that
 * cannot be completed is dropped, and the rest of the shader is still built.
 */
#include "Runtime/Shaders/ShaderBuilder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Glimweave
{
namespace
{
// The cast comes before the shift because shifting a 32-bit value by 32 is undefined. With
// keywords 11 and 33 enabled, low is 0x800 and high is 2, so the key is 0x200000800.
uint64_t KeywordKey(const ShaderKeywordSet& k)
{
    return (uint64_t(k.high) << 32) | k.low;
}

// The shader-name part of a pass used by name is limited to this many bytes.
const size_t kUsePassShaderNameLimit = 255;
} // namespace

IntShader* ParseShader(const char* text, size_t length, ShaderDependencies& dependencies, bool isBaked,
                       ParserShader** tree, ShaderErrors& errors, int rendererId)
{
    errors.Clear();
    ParserShader* parsed = ParseShaderText(text, length, rendererId, errors);
    // Stored before any check, so the caller receives the tree, and has to destroy it, even when
    // the result is null.
    if (tree)
        *tree = parsed;
    if (!parsed)
        return nullptr;
    // Warnings do not stop the build. Errors added later by BuildIntShader are not tested again,
    // so a shader can be returned with errors recorded as long as it has a sub-shader.
    if (errors.HasErrors())
        return nullptr;
    IntShader* shader = BuildIntShader(*parsed, dependencies, isBaked, errors);
    if (!shader)
        return nullptr;
    if (shader->GetSubShaderCount() > 0)
        return shader;
    // With the fallback turned off the result is still null, but no message is recorded for it.
    if (!parsed->fallbackOff)
        errors.AddError("No subshaders can run on this graphics card", -1, true);
    delete shader;
    return nullptr;
}

IntShader* BuildIntShader(const ParserShader& parsed, ShaderDependencies& dependencies, bool isBaked,
                          ShaderErrors& errors)
{
    // A baked shader keeps the list it came with. The clearing has to come first, since the
    // sub-shaders and the resolve steps below are handed this same list.
    if (!isBaked)
        dependencies.clear();
    IntShader* shader = new IntShader();
    // The empty test keeps a shader with neither name nor fallback from being reported as falling
    // back to itself. On a real self-reference the fallback name is left unset and the build goes
    // on.
    if (parsed.fallbackName.empty() || parsed.fallbackName != parsed.name)
        shader->m_FallbackName = parsed.fallbackName;
    else
        errors.AddError("can't fallback to the same shader name '" + parsed.fallbackName + "'", 0, true);
    shader->m_CustomEditorName = parsed.customEditor;
    shader->m_DependencyNames = parsed.dependencies;

    PropertySheet& sheet = *shader->m_DefaultProperties;
    for (const ParserProperty& p : parsed.properties)
    {
        FastPropertyName name;
        const int32_t id = name.SetFromString(p.name.c_str());
        switch (p.type)
        {
        // Colours and vectors are stored by the same call; the mark is what tells them apart.
        case kParserPropColor:
            sheet.MarkColorProperty(id);
            sheet.SetVector(id, p.defaults);
            break;
        case kParserPropVector: sheet.SetVector(id, p.defaults); break;
        case kParserPropFloat:
        case kParserPropRange: sheet.SetFloat(id, p.defaults[0]); break;
        case kParserPropTexture:
        {
            TexEnv* env = new TexEnv(p.texture);
            sheet.AddTexEnv(id, env);
            // Environments of a shader's defaults belong to no material.
            env->m_OwnerSheet = nullptr;
            break;
        }
        default: break;
        }
    }

    shader->m_SubShaders.reserve(parsed.subShaders.size());
    // Dropped sub-shaders leave no gap, so indices can differ from the parse tree: if the second
    // of three is dropped, the third ends up at index 1.
    for (const ParserSubShader* s : parsed.subShaders)
        if (SubShader* built = BuildSubShader(*s, dependencies, isBaked, errors))
            shader->m_SubShaders.push_back(built);
    shader->ResolveFallback(dependencies, isBaked);
    shader->ResolveDependencies(dependencies, isBaked);
    return shader;
}

SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderDependencies& dependencies, bool isBaked,
                          ShaderErrors& errors)
{
    SubShader* sub = new SubShader();
    sub->m_Passes.reserve(parsed.passes.size());
    for (const ParserBasePass* record : parsed.passes)
    {
        switch (record->kind)
        {
        case kParserPassNormal:
            sub->AddPass(BuildPass(static_cast<const ParserPass&>(*record), errors, sub->m_UsedProperties));
            ++sub->m_ValidPassCount;
            break;
        case kParserPassGrab:
            sub->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*record)));
            ++sub->m_ValidPassCount;
            break;
        case kParserPassUse:
        {
            const std::string& text = static_cast<const ParserUsePass&>(*record).name;
            const size_t slash = text.rfind('/');
            int added = 0;
            // The last slash separates the parts, so "A/B/C" means pass "C" of shader "A/B". "/C"
            // is refused for its empty shader name, while "A/" passes this test with an empty pass
            // name.
            if (slash == std::string::npos || slash == 0)
                errors.AddError("UsePass: unable to separate shader/passname part in '" + text + "'", -1, false);
            else if (slash > kUsePassShaderNameLimit)
                errors.AddError("UsePass: shader name too long in '" + text + "'", -1, false);
            else
            {
                const std::string shaderName = text.substr(0, slash);
                const std::string passName = text.substr(slash + 1);
                // The lookup may parse the other shader; the name of the one
                // being built is kept for the messages that follow.
                const std::string current = GetCurrentShaderName();
                IntShader* other = FindIntShaderByName(shaderName, dependencies, isBaked);
                SetCurrentShaderName(current);
                // Only the other shader's first sub-shader is searched for the pass name.
                if (other && other->GetSubShaderCount() > 0)
                    added = SubShader::AddPassesNamed(other->GetSubShader(0), passName, *sub);
            }
            // Zero stands for a malformed name, an unknown shader and an unmatched pass name
            // alike. One such record drops the whole sub-shader, including passes already added.
            if (added == 0)
            {
                delete sub;
                return nullptr;
            }
            break;
        }
        default: break;
        }
    }
    sub->m_Tags = parsed.tags;
    sub->m_LOD = parsed.lod;
    return sub;
}

Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors, std::vector<int32_t>& subShaderUsed)
{
    Pass* pass = new Pass(kPassNormal);
    // Collects the properties of this pass alone, whereas subShaderUsed keeps growing over the
    // normal passes of the sub-shader.
    ProgramPropertySizes used;
    pass->m_State.Build(parsed.state, subShaderUsed, used);
    CopyChannelBindings(parsed.state.channels, pass->m_Channels);
    pass->m_Tags = parsed.state.tags;
    pass->m_Name = parsed.state.name;
    for (int k = 0; k < kProgramKindCount; ++k)
    {
        if (!parsed.programs[k])
            continue;
        Program* program = BuildProgram(*parsed.programs[k], errors, used);
        pass->m_ChannelFlags |= pass->m_State.SetProgram(k, program);
        // Gives up the reference held here, so it must follow SetProgram, and the program is not
        // touched afterwards.
        program->Release();
    }
    pass->m_TextureStages.resize(parsed.textureStages.size());
    for (size_t i = 0; i < parsed.textureStages.size(); ++i)
    {
        const ParserTextureStage& in = parsed.textureStages[i];
        TextureStage& out = pass->m_TextureStages[i];
        out.textureProperty = in.texture;
        RegisterPropertyUse(in.texture, 80, subShaderUsed, used);
        out.matrixProperty = in.matrix;
        RegisterPropertyUse(in.matrix, 64, subShaderUsed, used);
        out.colorCombiner = in.colorCombiner;
        out.alphaCombiner = in.alphaCombiner;
        out.constantColor = ShaderColorValueRef{{0, -1}, {0, -1}, {0, -1}, {0, -1}, -1};
        if (in.hasConstantColor)
        {
            ParserColor color;
            for (int c = 0; c < 4; ++c)
                color.channels[c] = in.constantColor[c];
            color.colorProperty = in.constantColorProperty;
            out.constantColor = ConvertColorValue(color);
            out.hasConstantColor = true;
            RegisterColorPropertyUse(out.constantColor, subShaderUsed, used);
        }
    }
    // Copied last, once the state, the programs and the texture stages have all added their
    // properties to the record.
    pass->m_UsedProperties.assign(used.ids.begin(), used.ids.end());
    pass->m_UsedPropertyBytes = uint32_t(used.totalBytes);
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kPassGrab);
    pass->m_Name = parsed.name;
    pass->m_Tags = parsed.tags;
    // Without a texture name the pass keeps the texture id its constructor gave it.
    if (!parsed.textureName.empty())
    {
        FastPropertyName name;
        pass->m_GrabTextureID = name.SetFromString(parsed.textureName.c_str());
    }
    return pass;
}

Program* BuildProgram(const ParserProgram& parsed, ShaderErrors& errors, ProgramPropertySizes& sizes)
{
    // The index can be kept for the whole process because built-in keywords get the same indices
    // even after the registry is freed and rebuilt.
    static const int kShadowsNative = ShaderKeywordFromName("SHADOWS_NATIVE");
    std::map<uint64_t, SubProgram*> variants;
    std::vector<ShaderKeywordSet> order;
    for (const ParserSubProgram* sp : parsed.subPrograms)
    {
        const uint64_t key = KeywordKey(sp->keywords);
        auto found = variants.find(key);
        // A variant already kept is final only if its GPU program exists and is supported.
        // Otherwise a later one with the same keywords replaces it: given unsupported A, then
        // supported B and C, A is destroyed, B takes its place and C is skipped.
        if (found != variants.end() && found->second->GetGpuProgram() && found->second->GetGpuProgram()->IsSupported())
            continue;
        if (!gGraphicsCaps.supportsShadowSamplers && sp->keywords.IsEnabled(kShadowsNative))
            continue;
        if (!IsGpuProgramTextSupported(sp->programText.c_str()))
            continue;
        SubProgram* built = BuildSubProgram(*sp, errors, sizes);
        if (found != variants.end())
        {
            if (GfxDevice* device = GetGfxDevicePtr())
                device->DestroySubProgram(found->second);
            else
                delete found->second;
            found->second = built;
        }
        else
        {
            variants[key] = built;
            order.push_back(sp->keywords);
        }
    }
    // Variants are added in the order their keyword sets were first kept; walking the map would
    // sort them by key instead. A replacement keeps its predecessor's position. If nothing was
    // kept, the program is empty but not null.
    Program* program = new Program(int(order.size()));
    for (const ShaderKeywordSet& k : order)
        program->AddSubProgram(variants[KeywordKey(k)], k);
    return program;
}

SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, ProgramPropertySizes& sizes)
{
    SubProgram* sp = new SubProgram(parsed.programText, errors, &sizes);
    VertexChannelMap& channels = sp->GetChannels();
    // Channel bindings come from the first source that has any: the sub-program itself, then the
    // parsed record, then a single default binding.
    if (channels.targetMask == 0)
        CopyChannelBindings(parsed.channels, channels);
    if (channels.targetMask == 0)
        channels.Bind(0, 1);
    GpuProgramParameters& params = *sp->GetParameters(0);
    for (const ParserValueParam& v : parsed.valueParams)
        params.AddVectorParam(v.index, v.type, v.dimension, v.name.c_str(), &sizes);
    for (const ParserMatrixParam& m : parsed.matrixParams)
        params.AddMatrixParam(m.index, m.name.c_str(), m.rowCount, 4, &sizes);
    params.Finalize();
    for (const ParserTextureParam& t : parsed.textureParams)
        params.AddTextureParam(t.index, t.samplerIndex, t.name.c_str(), t.dimension, &sizes);
    // Counted only after every texture parameter is in. With 8 units, a ninth texture marks the
    // program unsupported, which lets BuildProgram replace it with a later variant of the same
    // keywords.
    if (sp->GetGpuProgram() && int(params.GetTextureParams().size()) > gGraphicsCaps.maxTexUnits)
        sp->GetGpuProgram()->MarkUnsupported();
    for (const ParserBufferParam& b : parsed.bufferParams)
        params.AddBufferParam(b.index, b.name.c_str(), &sizes);
    return sp;
}
} // namespace Glimweave
