/*
 * Turns a parsed shader into indented text. DumpParseTree walks from the shader's own settings
 * through its properties and sub-shaders to the passes, and branches on the kind of each pass. For
 * an ordinary pass, DumpState writes the settings that differ from a fresh default state, and
 * DumpSubProgram writes the keywords, text and parameters of each subprogram. These functions
 * append to one stream, while the small helpers return strings for single values. Property ids are
 * turned into names through FastPropertyName, so the dump has to be taken before
 * CleanupFastPropertyNames forgets them.
 */
#include "Tests/Shaders/ParseTreeDump.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace Glimweave;

namespace
{
std::string Num(float f)
{
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros: 1 prints as "1" and 0.1f as "0.1".
    // Floats that differ only beyond that print alike.
    snprintf(buf, sizeof(buf), "%g", double(f));
    return buf;
}

std::string Hex(uint32_t v)
{
    char buf[16];
    // Padded to eight digits, so 0x2A gives "0x0000002A" and two results can be joined into one
    // 64-bit number, as the keywords are.
    snprintf(buf, sizeof(buf), "0x%08X", v);
    return buf;
}

std::string Prop(int32_t id)
{
    FastPropertyName p;
    p.index = id;
    // An id without a known name does not fail; it prints as [<noninit>].
    return std::string("[") + p.GetName() + "]";
}

std::string Val(const ParserValue& v)
{
    // A property of -1 marks a literal number. With a reference set, the number stored beside it
    // is not shown.
    return v.property == -1 ? Num(v.value) : Prop(v.property);
}

std::string Col(const ParserColor& c)
{
    // A property for the whole colour takes the place of the four channels. If the first channel
    // also holds a reference or a nonzero number, " +channels" is added to show it.
    if (c.colorProperty != -1)
        return Prop(c.colorProperty) + (c.channels[0].property != -1 || c.channels[0].value != 0 ? " +channels" : "");
    return "(" + Val(c.channels[0]) + "," + Val(c.channels[1]) + "," + Val(c.channels[2]) + "," + Val(c.channels[3]) +
           ")";
}

bool Same(const ParserValue& a, const ParserValue& b)
{
    // The comparison is exact and covers both members, so a property reference counts as different
    // even where the number beside it equals the default.
    return a.value == b.value && a.property == b.property;
}

bool Same(const ParserColor& a, const ParserColor& b)
{
    for (int i = 0; i < 4; ++i)
        if (!Same(a.channels[i], b.channels[i]))
            return false;
    return a.colorProperty == b.colorProperty;
}

std::string Tags(const TagMap& tags)
{
    std::string out;
    // The pairs come out in the map's own iteration order, with both the key and the value turned
    // from ids into words.
    for (const auto& t : tags)
        out += std::string(out.empty() ? "" : " ") + TagIDToString(t.first) + "=" + TagIDToString(t.second);
    return out;
}

std::string Channels(const ParserChannelBindings& b)
{
    std::string out;
    // Either sign of a binding is enough to print it. Bind(-1, 20, false, ...) stores no source
    // but sets the target bit, and shows as "-1->20".
    for (int t = 0; t < ParserChannelBindings::kTargetCount; ++t)
        if (b.sourceForTarget[t] != -1 || (b.targetMask & (1u << t)))
            out += (out.empty() ? "" : " ") + std::to_string(b.sourceForTarget[t]) + "->" + std::to_string(t);
    char masks[64];
    // The masks are printed as stored, not worked out from the pairs, because a source bit can
    // remain after its target has been given another source. At most 40 characters are written,
    // which fits the buffer.
    snprintf(masks, sizeof(masks), " (targets 0x%X sources 0x%X)", b.targetMask, b.sourceMask);
    return out + masks;
}

void DumpState(std::ostringstream& o, const ParserPassState& s, const char* indent)
{
    ParserPassState d;
    // The baseline is asked for rather than written out here, so when a default changes, the
    // fields left out of the dump change with it.
    InitDefaultParserState(d);
// The three macros use o, s, d and indent from this function. #f makes the member's own name the
// label, so renaming a field in ParserPassState also changes the dumped text.
#define VALUE_FIELD(f)                                                                                                 \
    if (!Same(s.f, d.f))                                                                                               \
        o << indent << #f << " " << Val(s.f) << "\n";
#define COLOR_FIELD(f)                                                                                                 \
    if (!Same(s.f, d.f))                                                                                               \
        o << indent << #f << " " << Col(s.f) << "\n";
// The cast makes the stream print a number whatever the field's type is: a bool that is true shows
// as 1.
#define INT_FIELD(f)                                                                                                   \
    if (s.f != d.f)                                                                                                    \
        o << indent << #f << " " << int(s.f) << "\n";
    // The name, the channels and the tags are not compared with the default state; they are
    // printed whenever they are present.
    if (!s.name.empty())
        o << indent << "name " << s.name << "\n";
    // The order of this list is the order of the output lines, and a state field missing from it
    // never shows up in a dump.
    VALUE_FIELD(zTest)
    VALUE_FIELD(zWrite)
    VALUE_FIELD(alphaTestFunc)
    VALUE_FIELD(alphaTestRef)
    VALUE_FIELD(shininess)
    VALUE_FIELD(cull)
    VALUE_FIELD(offsetFactor)
    VALUE_FIELD(offsetUnits)
    INT_FIELD(lighting)
    VALUE_FIELD(alphaToMask)
    VALUE_FIELD(blendSrc)
    VALUE_FIELD(blendDst)
    VALUE_FIELD(blendSrcAlpha)
    VALUE_FIELD(blendDstAlpha)
    VALUE_FIELD(blendOp)
    VALUE_FIELD(blendOpAlpha)
    VALUE_FIELD(colorMask)
    COLOR_FIELD(color)
    COLOR_FIELD(diffuse)
    COLOR_FIELD(ambient)
    COLOR_FIELD(specular)
    COLOR_FIELD(emission)
    INT_FIELD(separateSpecular)
    VALUE_FIELD(stencilPass)
    VALUE_FIELD(stencilFail)
    VALUE_FIELD(stencilZFail)
    VALUE_FIELD(stencilComp)
    VALUE_FIELD(stencilPassFront)
    VALUE_FIELD(stencilFailFront)
    VALUE_FIELD(stencilZFailFront)
    VALUE_FIELD(stencilCompFront)
    VALUE_FIELD(stencilPassBack)
    VALUE_FIELD(stencilFailBack)
    VALUE_FIELD(stencilZFailBack)
    VALUE_FIELD(stencilCompBack)
    VALUE_FIELD(stencilReadMask)
    VALUE_FIELD(stencilWriteMask)
    VALUE_FIELD(stencilRef)
    VALUE_FIELD(fogStart)
    VALUE_FIELD(fogEnd)
    VALUE_FIELD(fogDensity)
    COLOR_FIELD(fogColor)
    INT_FIELD(fogMode)
    INT_FIELD(colorMaterial)
    INT_FIELD(lod)
#undef VALUE_FIELD
#undef COLOR_FIELD
#undef INT_FIELD
    if (s.channels.targetMask)
        o << indent << "channels " << Channels(s.channels) << "\n";
    if (!s.tags.empty())
        o << indent << "tags " << Tags(s.tags) << "\n";
}

void DumpSubProgram(std::ostringstream& o, const ParserSubProgram& sp)
{
    // Joins the two words into one number, dropping the second "0x". Keywords 3 and 40 give low
    // 0x00000008 and high 0x00000100, printed as 0x0000010000000008.
    o << "        subprogram keywords " << Hex(sp.keywords.high) << Hex(sp.keywords.low).substr(2) << "\n";
    // The text goes out unescaped, so a program with line breaks spreads over several lines of the
    // dump.
    o << "          text \"" << sp.programText << "\"\n";
    if (sp.channels.targetMask)
        o << "          bind " << Channels(sp.channels) << "\n";
    // Both lambdas take the indent as an argument because they serve the subprogram's own
    // parameters and, two spaces deeper, those inside a constant buffer.
    auto values = [&o](const std::vector<ParserValueParam>& list, const char* indent)
    {
        for (const ParserValueParam& p : list)
            o << indent << "value " << p.name << " type " << p.type << " index " << p.index << " dim " << p.dimension
              << "\n";
    };
    auto matrices = [&o](const std::vector<ParserMatrixParam>& list, const char* indent)
    {
        for (const ParserMatrixParam& p : list)
            o << indent << "matrix " << p.name << " index " << p.index << " rows " << p.rowCount << "\n";
    };
    values(sp.valueParams, "          ");
    matrices(sp.matrixParams, "          ");
    for (const ParserTextureParam& p : sp.textureParams)
        o << "          texture " << p.name << " index " << p.index << " sampler " << p.samplerIndex << " dim "
          << p.dimension << "\n";
    for (const ParserBufferParam& p : sp.bufferParams)
        o << "          buffer " << p.name << " index " << p.index << "\n";
    // A value or matrix parameter added after a constant buffer is stored in that buffer and not
    // in the subprogram's lists, so it is printed here and nowhere else.
    for (const ParserConstantBuffer& cb : sp.constantBuffers)
    {
        o << "          cbuffer " << cb.name << " size " << cb.size << "\n";
        values(cb.valueParams, "            ");
        matrices(cb.matrixParams, "            ");
    }
    for (const ParserConstantBufferBinding& b : sp.constantBufferBindings)
        o << "          bindcb " << b.name << " " << b.index << "\n";
}
} // namespace

std::string DumpParseTree(const ParserShader& shader)
{
    std::ostringstream o;
    o << "shader \"" << shader.name << "\"\n";
    if (!shader.fallbackName.empty())
        o << "  fallback \"" << shader.fallbackName << "\"\n";
    // A separate flag, so a shader that switches its fallback off can be told from one that names
    // none, which prints no fallback line.
    if (shader.fallbackOff)
        o << "  fallback off\n";
    if (!shader.customEditor.empty())
        o << "  customeditor \"" << shader.customEditor << "\"\n";
    for (const auto& d : shader.dependencies)
        o << "  dependency \"" << d.first << "\" = \"" << d.second << "\"\n";
    // Indexed by the property's type, so the order must follow the numeric values of the property
    // types. A type outside 0 to 4 prints as "?".
    static const char* const kTypes[] = {"color", "vector", "float", "range", "texture"};
    for (const ParserProperty& p : shader.properties)
    {
        o << "  property " << p.name << " \"" << p.description << "\" "
          << (p.type >= 0 && p.type <= 4 ? kTypes[p.type] : "?") << " flags " << p.flags;
        // Attributes that became flags are no longer in this list: HideInInspector,
        // PerRendererData and Toggle together print as "flags 3 [Toggle]".
        for (const std::string& a : p.attributes)
            o << " [" << a << "]";
        // A texture property is described by its texture record. The other types print all four
        // default numbers whether or not they use them; a range keeps its upper limit in the
        // third.
        if (p.type == kParserPropTexture)
            o << " \"" << p.texture.defaultTexture << "\" dim " << p.texture.dimension << " texgen "
              << p.texture.texGenMode << " matrix \"" << p.texture.matrixName << "\"";
        else
            o << " (" << Num(p.defaults[0]) << "," << Num(p.defaults[1]) << "," << Num(p.defaults[2]) << ","
              << Num(p.defaults[3]) << ")";
        o << "\n";
    }
    for (const ParserSubShader* sub : shader.subShaders)
    {
        o << "  subshader lod " << sub->lod;
        if (!sub->tags.empty())
            o << " tags " << Tags(sub->tags);
        o << "\n";
        for (const ParserBasePass* base : sub->passes)
        {
            // The kind is what makes the static_casts below valid: it has to match the type the
            // pass was created as, since nothing else checks it.
            if (base->kind == kParserPassUse)
            {
                o << "    usepass \"" << static_cast<const ParserUsePass*>(base)->name << "\"\n";
                continue;
            }
            if (base->kind == kParserPassGrab)
            {
                const ParserGrabPass* g = static_cast<const ParserGrabPass*>(base);
                o << "    grabpass name \"" << g->name << "\" texture \"" << g->textureName << "\"";
                if (!g->tags.empty())
                    o << " tags " << Tags(g->tags);
                o << "\n";
                continue;
            }
            // Whatever is neither a use nor a grab pass is treated as an ordinary pass, so a new
            // kind needs its own branch before this cast.
            const ParserPass* pass = static_cast<const ParserPass*>(base);
            o << "    pass\n";
            DumpState(o, pass->state, "      ");
            for (const ParserTextureStage& st : pass->textureStages)
            {
                // The combiners are shown as raw bits, without being decoded.
                o << "      settexture " << Prop(st.texture) << " color " << Hex(st.colorCombiner) << " alpha "
                  << Hex(st.alphaCombiner);
                if (st.matrix != -1)
                    o << " matrix " << Prop(st.matrix);
                if (st.hasConstantColor)
                {
                    // The stage keeps its constant colour in loose members; gathering them into a
                    // ParserColor lets Col print numbers and references just as it does for the
                    // pass state.
                    ParserColor c;
                    for (int i = 0; i < 4; ++i)
                        c.channels[i] = st.constantColor[i];
                    c.colorProperty = st.constantColorProperty;
                    o << " constant " << Col(c);
                }
                o << "\n";
            }
            // Indexed by program kind, so the array needs an entry for every value below
            // kProgramKindCount; raising that count without adding a name here would read past the
            // end.
            static const char* const kKinds[] = {"?", "vp", "fp", "gp", "hp", "dp"};
            for (int k = 0; k < kProgramKindCount; ++k)
            {
                // A null slot means the pass has no program of this kind.
                if (!pass->programs[k])
                    continue;
                o << "      program " << kKinds[k] << "\n";
                for (const ParserSubProgram* sp : pass->programs[k]->subPrograms)
                    DumpSubProgram(o, *sp);
            }
        }
    }
    return o.str();
}
