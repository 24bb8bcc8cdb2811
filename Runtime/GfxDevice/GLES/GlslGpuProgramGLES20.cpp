/*
 * Builds and drives GLES 2.0 programs, both from shader text with VERTEX and FRAGMENT sections and
 * from ready fixed-function shaders. A text program is split, compiled and linked once as mode 0,
 * and its active uniforms become parameter lists that the per-draw code walks in the same order.
 * Fog variants are made on request by patching fog code into the kept texts and relinking with the
 * attribute locations of mode 0. Each linked program has its own cache of vector uniforms, because
 * GL keeps uniform values per program object. Uniform calls act on the current program, so a
 * program is made current before its values are set.
 */
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES20.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Graphics/GLSLUtilities.h"
#include "Runtime/Core/Graphics/VertexChannels.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"

namespace
{
// Ties a vertex attribute name in the shader text to a fixed GL location, a shader channel name
// and a channel-map target.
struct AttributeRow
{
    const char* name;
    unsigned location;
    const char* channel;
    int target;
};
// From _glesMultiTexCoord0 on, the location is the target minus 2 (target 7 is location 5); the
// tangent code in BindVertexAttributes relies on this. The fourth row keeps target 4 occupied, and
// its location is above any attribute limit, so it never gets bound.
const AttributeRow kAttributes[12] = {
    {"_glesVertex", 0, "Vertex", 1},
    {"_glesColor", 1, "Color", 2},
    {"_glesNormal", 2, "Normal", 3},
    {"_gles_unused__", 0xFFFFFFFFu, "", 4},
    {"_glesMultiTexCoord0", 3, "TexCoord", 5},
    {"_glesMultiTexCoord1", 4, "TexCoord1", 6},
    {"_glesMultiTexCoord2", 5, "TexCoord2", 7},
    {"_glesMultiTexCoord3", 6, "TexCoord3", 8},
    {"_glesMultiTexCoord4", 7, "TexCoord4", 9},
    {"_glesMultiTexCoord5", 8, "TexCoord5", 10},
    {"_glesMultiTexCoord6", 9, "TexCoord6", 11},
    {"_glesMultiTexCoord7", 10, "TexCoord7", 12},
};

struct StateUniformName
{
    std::string glsl;
    std::string engine;
};
// Builds the table from GLSL state names to engine names. Light fields expand per light, so
// "_glesLightSource[2].atten" maps to "korva_LightAtten2"; four lights and eight texture matrices
// have rows.
std::vector<StateUniformName> BuildStateUniformNames()
{
    std::vector<StateUniformName> names = {
        {"gl_ProjectionMatrix", "glstate_matrix_projection"},
        {"gl_NormalMatrix", "_glesNormalMatrix"},
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
        {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
        {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
        {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    };
    for (int i = 0; i < 8; ++i)
        names.push_back({"gl_TextureMatrix" + std::to_string(i), "glstate_matrix_texture" + std::to_string(i)});
    const char* const kLightFields[4][2] = {{"diffuse", "korva_LightColor"},
                                            {"position", "korva_LightPosition"},
                                            {"spotDirection", "korva_SpotDirection"},
                                            {"atten", "korva_LightAtten"}};
    for (const auto& field : kLightFields)
        for (int i = 0; i < 4; ++i)
            names.push_back({"_glesLightSource[" + std::to_string(i) + "]." + field[0], field[1] + std::to_string(i)});
    names.push_back({"_glesLightModel.ambient", "glstate_lightmodel_ambient"});
    return names;
}
// Stays unchanged after start-up, so the c_str() pointers that MapGLSLStateUniformName returns
// remain valid while the program runs.
const std::vector<StateUniformName> s_StateUniformNames = BuildStateUniformNames();

GfxDeviceGLES20* Device()
{
    return IsGfxDevice() ? &GetGLES20Device() : nullptr;
}

// Goes through the device when there is one, since the device keeps a record of the current
// program that a direct GL call would bypass. Without a device there is no record to keep, and GL
// is called directly.
void UseProgram(unsigned program)
{
    if (GfxDeviceGLES20* device = Device())
        device->UseGLProgram(program);
    else
        g_GL.UseProgram(program);
}

// Compiles one shader and logs the GL messages with the source on failure. The kind is 0 for
// vertex and 1 for fragment, as LogGLSLErrors expects. The shader object is left to the caller
// either way.
bool CompileGLSLShader(unsigned shader, int kind, const std::string& text)
{
    const char* source = text.c_str();
    g_GL.ShaderSource(shader, 1, &source, nullptr);
    g_GL.CompileShader(shader);
    GLint ok = 0;
    g_GL.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return true;
    LogGLSLErrors(shader, kind, source);
    return false;
}

// Binds the table's attributes that the vertex text names, and the tangent.
bool BindVertexAttributes(const std::string& vertexText, VertexChannelMap* channelMap, unsigned program)
{
    for (const AttributeRow& row : kAttributes)
    {
        // A plain text search decides whether an attribute is used, because the program is not
        // linked yet and GL cannot list its active attributes.
        if (vertexText.find(row.name) == std::string::npos)
            continue;
        // Locations are fixed rather than packed, so the limit applies to the highest one used.
        // With 8 attributes allowed, _glesMultiTexCoord5 at location 8 is refused even if few
        // others are in use.
        if (row.location >= unsigned(gGraphicsCaps.maxVertexAttribs))
        {
            ErrorString("Shader uses too many vertex attributes for this platform");
            return false;
        }
        // GL applies attribute bindings at the next link, so this has to come before LinkProgram.
        g_GL.BindAttribLocation(program, row.location, row.name);
        const int channel = GetShaderChannelFromName(row.channel);
        if (channel >= 0 && channelMap)
            channelMap->Bind(channel, row.target);
    }
    // The tangent has no slot of its own. It counts as used only when the word occurs at least
    // twice, so a single mention takes no slot.
    size_t first = vertexText.find("TANGENT");
    if (first != std::string::npos && vertexText.find("TANGENT", first + 1) != std::string::npos && channelMap)
    {
        // Takes the first texture-coordinate target from 7 to 11 that the shader left free. If
        // only targets 5 to 7 are taken, the tangent gets target 8 and location 6. The loop above
        // must have run first, or the mask would show used targets as free. With no free target,
        // the tangent stays unbound.
        for (int target = 7; target <= 11; ++target)
            if (!(channelMap->targetMask & (1u << target)))
            {
                channelMap->Bind(kShaderChannelTangent, target);
                g_GL.BindAttribLocation(program, target - 2, "_glesTANGENT");
                break;
            }
    }
    return true;
}

// Gives a fog variant the locations of the linked base program, so vertex data set up for one fits
// the other and the channel map needs no change. The source program must be linked, and the
// destination must be linked afterwards for the bindings to count.
void CopyAttributeBindings(unsigned from, unsigned to)
{
    GLint count = 0;
    g_GL.GetProgramiv(from, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        g_GL.GetActiveAttrib(from, i, sizeof(name), &length, &size, &type, name);
        const GLint location = g_GL.GetAttribLocation(from, name);
        // Built-in attributes have no location and report -1, so they are left out.
        if (location >= 0)
            g_GL.BindAttribLocation(to, location, name);
    }
}

// Header lines ('#' lines after white space) stay before the precision line.
size_t FragmentHeaderEnd(const std::string& text)
{
    size_t i = 0;
    for (;;)
    {
        while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)))
            ++i;
        if (i < text.size() && text[i] == '#')
        {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r')
                ++i;
            continue;
        }
        return i;
    }
}

// Turns the active uniforms of a linked program into parameters and assigns texture units to its
// samplers. A zero program adds nothing. The order in which parameters are added is the order in
// which ApplyParameters later reads their values.
void FillParamsFromGLSLUniforms(unsigned program, GpuProgramParameters& params, ProgramPropertySizes* sizes)
{
    if (!program)
        return;
    // The Uniform1i calls for samplers below write to the current program, so it has to be this
    // one.
    UseProgram(program);
    GLint count = 0;
    g_GL.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; ++u)
    {
        char name[1024];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        g_GL.GetActiveUniform(program, u, sizeof(name), &length, &size, &type, name);
        // The fog uniforms are left out because ApplyParameters sets them itself from the device's
        // fog settings; as parameters they would also expect data in the value block.
        if (std::strcmp(name, "_korva_FogParams") == 0 || std::strcmp(name, "_korva_FogColor") == 0 ||
            std::strncmp(name, "gl_", 3) == 0)
            continue;
        // The engine name and the location are looked up before the array code below rewrites the
        // name buffer; afterwards the name would no longer match GL's.
        const char* engineName = MapGLSLStateUniformName(name);
        const GLint location = g_GL.GetUniformLocation(program, name);
        bool elementZero = false;
        const bool isArray = IsArrayUniformName(name, length, size, &elementZero);
        int baseLength = length;
        if (isArray)
        {
            if (size >= 100)
            {
                ErrorString("GLSL: array sizes larger than 99 not supported");
                size = 99;
            }
            if (elementZero)
            {
                // Cuts the "[0]" ending and puts a plain 0 in its place: "foo[0]" with length 6
                // becomes "foo0", and baseLength 3 keeps "foo" as the stem for all elements.
                baseLength = length - 3;
                name[baseLength] = '0';
                name[baseLength + 1] = 0;
            }
        }
        std::string paramName = engineName ? engineName : name;

        int valueType = -1, cols = 0, rows = 0;
        switch (type)
        {
        case GL_FLOAT:
            valueType = GpuProgramParameters::kValueFloat;
            cols = 1;
            break;
        case GL_FLOAT_VEC2:
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4:
            valueType = GpuProgramParameters::kValueFloat;
            // The vector type constants are consecutive, so the distance from the VEC2 constant
            // plus 2 is the component count; GL_FLOAT_VEC3 gives 1 + 2 = 3.
            cols = int(type - GL_FLOAT_VEC2) + 2;
            break;
        case GL_INT:
            valueType = GpuProgramParameters::kValueInt;
            cols = 1;
            break;
        case GL_INT_VEC2:
        case GL_INT_VEC3:
        case GL_INT_VEC4:
            valueType = GpuProgramParameters::kValueInt;
            cols = int(type - GL_INT_VEC2) + 2;
            break;
        case GL_BOOL:
            valueType = GpuProgramParameters::kValueBool;
            cols = 1;
            break;
        case GL_BOOL_VEC2:
        case GL_BOOL_VEC3:
        case GL_BOOL_VEC4:
            valueType = GpuProgramParameters::kValueBool;
            cols = int(type - GL_BOOL_VEC2) + 2;
            break;
        case GL_FLOAT_MAT3:
            // A nonzero row count marks a matrix for the add lambda below; for scalars and vectors
            // it stays 0.
            rows = cols = 3;
            break;
        case GL_FLOAT_MAT4:
            rows = cols = 4;
            break;
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW_EXT:
        case GL_SAMPLER_CUBE:
        {
            // Units are handed out in the order samplers appear, the next one being the number of
            // textures already in params. The sampler is pointed at its unit once here, and
            // drawing then only has to put the texture on that unit.
            const int unit = int(params.GetTextureParams().size());
            g_GL.Uniform1i(location, unit);
            params.AddTextureParam(unit, -1, paramName.c_str(), type == GL_SAMPLER_CUBE ? kTexDimCUBE : kTexDim2D,
                                   sizes);
            continue;
        }
        default:
            // Uniforms of other types get no parameter and keep the value GL gave them at link
            // time.
            continue;
        }

        auto add = [&](int loc, const char* n)
        {
            if (rows)
                params.AddMatrixParam(loc, n, rows, cols, sizes);
            else
                params.AddVectorParam(loc, valueType, cols, n, sizes);
        };
        if (size < 2)
        {
            add(location, paramName.c_str());
            continue;
        }
        const std::string base(name, size_t(baseLength));
        // Each array element becomes a parameter of its own. It is looked up in GL as "foo[1]" but
        // named "foo1". An element GL does not know has location -1, which the uniform cache and
        // GL both ignore.
        for (int k = 0; k < size; ++k)
        {
            const std::string element = base + "[" + std::to_string(k) + "]";
            const GLint elementLocation = g_GL.GetUniformLocation(program, element.c_str());
            add(elementLocation, (base + std::to_string(k)).c_str());
        }
    }
}
} // namespace

// Returns the engine name for a GLSL state name, or null when the table has no exact match;
// callers then keep the GLSL name.
const char* MapGLSLStateUniformName(const char* name)
{
    for (const StateUniformName& n : s_StateUniformNames)
        if (n.glsl == name)
            return n.engine.c_str();
    return nullptr;
}

// Prints GL's messages for a shader (kind 0 or 1) or a program (kind 2). An empty log prints
// nothing, not even the source. The log is cut to the 4096-byte buffer.
void LogGLSLErrors(unsigned object, int kind, const char* text)
{
    char log[4096] = {};
    GLsizei length = 0;
    if (kind == 0 || kind == 1)
        g_GL.GetShaderInfoLog(object, sizeof(log), &length, log);
    else if (kind == 2)
        g_GL.GetProgramInfoLog(object, sizeof(log), &length, log);
    else
    {
        ErrorString("Unknown error type");
        return;
    }
    if (length <= 0 || log[0] == 0)
        return;
    if (text)
    {
        ErrorString(std::string("-------- failed compiling ") + (kind == 0 ? "vertex program" : "fragment shader") +
                    ":\n");
        const char* line = text;
        while (*line)
        {
            // The source is printed one line at a time by length, since the text has no terminator
            // at line ends. The last line may lack a newline, and then the step must not go past
            // the final zero.
            const char* end = std::strchr(line, '\n');
            const size_t n = end ? size_t(end - line) : std::strlen(line);
            ConsolePrint("%.*s\n", int(n), line);
            line += n + (end ? 1 : 0);
        }
    }
    ErrorString(std::string("-------- GLSL error: ") + log + "\n\n");
}

// Moves the body of the "#ifdef name" block into section and everything around it into shared.
// From "A\n#ifdef VERTEX\nv\n#endif\nB" come "\nv\n" and "A\nB". Without the block, or without its
// closing #endif, section is empty and shared is the whole text. Neither output may be the same
// string as text, since both are written while text is still read.
void ExtractGLSLSection(const char* name, const std::string& text, std::string& section, std::string& shared)
{
    section.clear();
    shared = text;
    const std::string opener = std::string("#ifdef ") + name;
    const size_t open = text.find(opener);
    if (open == std::string::npos)
        return;
    const size_t start = open + opener.size();
    size_t position = start;
    int depth = 1;
    size_t endif = std::string::npos;
    while (depth > 0)
    {
        endif = text.find("#endif", position);
        if (endif == std::string::npos)
            return;
        // "#if" also matches #ifdef and #ifndef, so each kind of nested condition raises the depth
        // and its #endif is not taken for the end of the section.
        const size_t nestedIf = text.find("#if", position);
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            ++depth;
            position = nestedIf + 1;
        }
        else
        {
            --depth;
            position = endif + 1;
        }
    }
    section = text.substr(start, endif - start);
    shared = text.substr(0, open);
    // Skips the six characters of "#endif" and the line break after it.
    if (endif + 7 < text.size())
        shared += text.substr(endif + 7);
}

// Adds fog to both shader texts: the vertex stage computes a factor from gl_Position.z and the
// fragment stage blends its output with the fog colour. The work is done on copies and written
// back only at the end, so a false return leaves the caller's texts as they were. The
// premultiplied form needs two vec4 varyings, the plain form one float.
bool PatchGLSLFog(std::string& vertexText, std::string& fragmentText, int fogMode, bool premultiplied)
{
    EngineString vertex(vertexText.c_str()), fragment(fragmentText.c_str());
    const int version = GetGLSLVersion(premultiplied ? vertex : fragment);
    const bool modern = version >= 150;
    const size_t vertexInsert = SkipGLSLPreamble(vertex);
    const size_t fragmentInsert = SkipGLSLPreamble(fragment);
    const char* vertexDecl;
    const char* fragmentDecl;
    if (!premultiplied)
    {
        vertexDecl = modern ? "uniform highp vec4 _korva_FogParams;\nout lowp float _korva_FogVar;\n"
                            : "uniform highp vec4 _korva_FogParams;\nvarying lowp float _korva_FogVar;\n";
        fragmentDecl = modern ? "uniform lowp vec4 _korva_FogColor;\nin lowp float _korva_FogVar;\n"
                              : "uniform lowp vec4 _korva_FogColor;\nvarying lowp float _korva_FogVar;\n";
    }
    else
    {
        vertexDecl = modern ? "uniform highp vec4 _korva_FogParams;\nuniform lowp vec4 _korva_FogColor;\nout lowp "
                              "vec4 _korva_FogColorPreMul;\nout lowp vec4 _korva_FogVar;\n"
                            : "uniform highp vec4 _korva_FogParams;\nuniform lowp vec4 _korva_FogColor;\nvarying "
                              "lowp vec4 _korva_FogColorPreMul;\nvarying lowp vec4 _korva_FogVar;\n";
        fragmentDecl = modern ? "in lowp vec4 _korva_FogColorPreMul;\nin lowp vec4 _korva_FogVar;\n"
                              : "varying lowp vec4 _korva_FogColorPreMul;\nvarying lowp vec4 _korva_FogVar;\n";
    }
    vertex.insert(vertexInsert, vertexDecl);
    fragment.insert(fragmentInsert, fragmentDecl);

    // Searched after the declarations are in, so the position already accounts for their length.
    // The fog code reads gl_Position.z and therefore goes after the statement that writes it.
    const size_t position = vertex.find("gl_Position");
    if (position == EngineString::npos)
        return false;
    size_t statementEnd = position;
    if (!SkipPastStatement(vertex, statementEnd))
        return false;
    // Indexed by fog mode: 1 is a linear ramp from z and w of the parameters, 2 is exponential
    // from y, 3 is squared exponential from x. A factor of 1 means no fog and 0 means full fog
    // colour.
    static const char* const kPlain[4] = {
        "", "  _korva_FogVar = clamp (_korva_FogParams.z * gl_Position.z + _korva_FogParams.w, 0.0, 1.0);\n",
        "  float _patchFog = _korva_FogParams.y * gl_Position.z;\n  _korva_FogVar = clamp (exp2(-_patchFog), 0.0, "
        "1.0);\n",
        "  float _patchFog = _korva_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  "
        "_korva_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"};
    // Here the fog colour's share is worked out per vertex, leaving one multiply and one add per
    // fragment. Setting the factor's alpha to 1 makes the added colour's alpha 0, so the shader's
    // own alpha comes through unchanged.
    static const char* const kPremultiplied[4] = {
        "",
        "  _korva_FogVar = vec4(clamp (_korva_FogParams.z * gl_Position.z + _korva_FogParams.w, 0.0, 1.0)); "
        "_korva_FogVar.a = 1.0;\n  _korva_FogColorPreMul = _korva_FogColor * (vec4(1.0)-_korva_FogVar);\n",
        "  float _patchFog = _korva_FogParams.y * gl_Position.z;\n  _korva_FogVar = vec4(clamp (exp2(-_patchFog), "
        "0.0, 1.0)); _korva_FogVar.a = 1.0;\n  _korva_FogColorPreMul = _korva_FogColor * "
        "(vec4(1.0)-_korva_FogVar);\n",
        "  float _patchFog = _korva_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  "
        "_korva_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _korva_FogVar.a = 1.0;\n  _korva_FogColorPreMul "
        "= _korva_FogColor * (vec4(1.0)-_korva_FogVar);\n"};
    // A mode outside the table inserts no computation (never an index past
    // it).
    if (fogMode >= 1 && fogMode <= 3)
        vertex.insert(statementEnd, premultiplied ? kPremultiplied[fogMode] : kPlain[fogMode]);

    const char* output = fragment.find("gl_FragData[0]") != EngineString::npos ? "gl_FragData[0]" : "gl_FragColor";
    const size_t outputAt = fragment.find(output);
    if (outputAt == EngineString::npos)
        return false;
    // Every use of the output becomes a local variable, which can be read back for the blend. The
    // first occurrence keeps its start index, so outputAt is still valid even though the new name
    // has another length.
    ReplaceAllInString(fragment, output, "_patchFragColor");
    size_t fragmentEnd = outputAt;
    if (!SkipPastStatement(fragment, fragmentEnd))
        return false;
    // Walks back to the preceding '{' or ';' and then over white space, to the start of the
    // statement that holds the first output. The variable is declared there, just before its first
    // use.
    size_t declaration = outputAt;
    while (declaration > 0 && fragment[declaration - 1] != '{' && fragment[declaration - 1] != ';')
        --declaration;
    while (declaration < fragment.size() &&
           (fragment[declaration] == ' ' || (fragment[declaration] >= 9 && fragment[declaration] <= 13)))
        ++declaration;
    static const char kDeclaration[] = "lowp vec4 _patchFragColor;\n";
    fragment.insert(declaration, kDeclaration);
    // The declaration went in ahead of fragmentEnd, so the index moves by its length without the
    // terminating zero.
    fragmentEnd += sizeof(kDeclaration) - 1;
    EngineString mix = premultiplied
                           ? "  _patchFragColor = _patchFragColor * _korva_FogVar + _korva_FogColorPreMul; "
                           : "  _patchFragColor.rgb = mix (_korva_FogColor.rgb, _patchFragColor.rgb, _korva_FogVar); ";
    mix += output;
    mix += " = _patchFragColor;\n";
    fragment.insert(fragmentEnd, mix);
    vertexText.assign(vertex.c_str(), vertex.size());
    fragmentText.assign(fragment.c_str(), fragment.size());
    return true;
}

// Sizes the cache to the highest location in use, with 16 bytes per location for up to four
// components; a highest location of 7 gives 8 slots. The two extra locations are for uniforms that
// are not in params, such as the fog pair. Matrices are not counted, as they are sent without the
// cache.
void UniformCacheGLES20::Init(GpuProgramParameters* params, int locationA, int locationB)
{
    Free();
    int largest = std::max(locationA, locationB);
    if (params)
    {
        for (const GpuProgramParameters::ValueParameter& p : params->GetValueParams())
            if (p.rows == 1 && p.arraySize <= 1)
                largest = std::max(largest, p.index);
        largest = std::max(largest, params->GetStateVector().location);
    }
    m_Count = largest + 1;
    m_Slots = static_cast<uint32_t*>(std::aligned_alloc(16, size_t(m_Count) * 16));
    // All bits set reads as a NaN in every component, which ordinary values do not equal, so the
    // first value for each location reaches GL.
    std::memset(m_Slots, 0xFF, size_t(m_Count) * 16);
}

void UniformCacheGLES20::Free()
{
    std::free(m_Slots);
    m_Slots = nullptr;
    m_Count = 0;
}

// Sends a vector uniform only when its bytes differ from the last ones sent. The cache must belong
// to the current program, and these uniforms must be changed through it alone, or a needed update
// would be skipped. Integer uniforms also arrive as floats and are truncated just before the call.
void UniformCacheGLES20::Set(bool isInt, int location, const float* value, int components)
{
    // A location outside the cache (a uniform the program does not use, -1)
    // makes no call.
    if (location < 0 || location >= m_Count)
        return;
    uint32_t* slot = m_Slots + size_t(location) * 4;
    const size_t bytes = size_t(components) * 4;
    if (std::memcmp(slot, value, bytes) == 0)
        return;
    std::memcpy(slot, value, bytes);
    if (isInt)
    {
        GLint v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = GLint(value[i]);
        switch (components)
        {
        case 1:
            g_GL.Uniform1iv(location, 1, v);
            break;
        case 2:
            g_GL.Uniform2iv(location, 1, v);
            break;
        case 3:
            g_GL.Uniform3iv(location, 1, v);
            break;
        default:
            g_GL.Uniform4iv(location, 1, v);
            break;
        }
        return;
    }
    switch (components)
    {
    case 1:
        g_GL.Uniform1fv(location, 1, value);
        break;
    case 2:
        g_GL.Uniform2fv(location, 1, value);
        break;
    case 3:
        g_GL.Uniform3fv(location, 1, value);
        break;
    default:
        g_GL.Uniform4fv(location, 1, value);
        break;
    }
}

// Builds the fog-free program and its parameters. Empty text leaves an object without a GL
// program, for which ApplyParameters does nothing. Fog variants wait for GetFogVariant.
GlslGpuProgramGLES20::GlslGpuProgramGLES20(const std::string& text, GpuProgramBuildOutput& output)
{
    output.perFogModeParams = true;
    m_Kind = kGpuProgramKindGLSL;
    if (text.empty())
        return;
    m_Source = text;
    VertexChannelMap* channels = output.CreateChannelMap();
    if (!BuildBaseProgram(channels))
    {
        m_Failed = true;
        return;
    }
    GpuProgramParameters* params = output.CreateParams();
    FillParamsFromGLSLUniforms(m_GLPrograms[0], *params, output.propertySizes);
    // Each sampler takes its own unit, so more samplers than the device has units marks the
    // program as failed.
    if (int(params->GetTextureParams().size()) > gGraphicsCaps.maxTexUnits)
        m_Failed = true;
    m_Caches[0].Init(params, -1, -1);
}

GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
    for (int mode = 0; mode < kFogModeCount; ++mode)
        DeleteMode(mode);
}

void GlslGpuProgramGLES20::DeleteMode(int mode)
{
    if (m_VertexShaders[mode])
        g_GL.DeleteShader(m_VertexShaders[mode]);
    if (m_FragmentShaders[mode])
        g_GL.DeleteShader(m_FragmentShaders[mode]);
    if (m_GLPrograms[mode])
        g_GL.DeleteProgram(m_GLPrograms[mode]);
    m_VertexShaders[mode] = m_FragmentShaders[mode] = m_GLPrograms[mode] = 0;
    m_Caches[mode].Free();
}

// Drops the GL names without deleting them, for when the context that owned them is gone; in a new
// context the same numbers could belong to other objects. The caches go too, since they describe
// uniform values of the lost programs.
void GlslGpuProgramGLES20::ForgetContextObjects()
{
    for (int mode = 0; mode < kFogModeCount; ++mode)
    {
        m_VertexShaders[mode] = m_FragmentShaders[mode] = m_GLPrograms[mode] = 0;
        m_Caches[mode].Free();
    }
}

// Splits the combined text and links mode 0. FRAGMENT is taken from what is left after VERTEX, so
// the shared part contains neither section and is put in front of both.
bool GlslGpuProgramGLES20::BuildBaseProgram(VertexChannelMap* channelMap)
{
    if (!gGraphicsCaps.supportsGLSLPrograms)
        return false;
    const std::string text = m_Source;
    std::string shared, vertexSection, fragmentSection, afterVertex;
    ExtractGLSLSection("VERTEX", text, vertexSection, afterVertex);
    ExtractGLSLSection("FRAGMENT", afterVertex, fragmentSection, shared);
    const std::string vertexText = shared + vertexSection;
    const std::string fragmentText = shared + fragmentSection;
    if (!CompileAndLink(0, vertexText, fragmentText, channelMap))
        return false;
    m_VertexText = vertexText;
    // From here on m_Source holds only the fragment text, which GetFogVariant patches. The
    // combined text is gone, so the split cannot be repeated on this object after a success.
    m_Source = fragmentText;
    return true;
}

// Compiles and links one mode into its slots of the arrays. On failure the objects made so far
// stay in those slots, to be released by DeleteMode.
bool GlslGpuProgramGLES20::CompileAndLink(int mode, const std::string& vertexText, const std::string& fragmentText,
                                          VertexChannelMap* channelMap)
{
    m_GLPrograms[mode] = g_GL.CreateProgram();
    const unsigned program = m_GLPrograms[mode];
    m_VertexShaders[mode] = g_GL.CreateShader(GL_VERTEX_SHADER);
    if (mode == 0)
        BindVertexAttributes(vertexText, channelMap, program);
    else
        CopyAttributeBindings(m_GLPrograms[0], program);
    if (!CompileGLSLShader(m_VertexShaders[mode], 0, vertexText))
        return false;
    m_FragmentShaders[mode] = g_GL.CreateShader(GL_FRAGMENT_SHADER);
    // Fragment shaders in GLSL ES have no default float precision, so one is added after the
    // header lines. It goes only into this local copy; the stored text stays without it, and each
    // variant gets the line once.
    const size_t header = FragmentHeaderEnd(fragmentText);
    const std::string fragment =
        fragmentText.substr(0, header) +
        (gGraphicsCaps.useHighpFragmentPrecision ? "precision highp float;\n" : "precision mediump float;\n") +
        fragmentText.substr(header);
    if (!CompileGLSLShader(m_FragmentShaders[mode], 1, fragment))
        return false;
    g_GL.AttachShader(program, m_VertexShaders[mode]);
    g_GL.AttachShader(program, m_FragmentShaders[mode]);
    g_GL.LinkProgram(program);
    GLint ok = 0;
    g_GL.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        LogGLSLErrors(program, 2, nullptr);
        return false;
    }
    return true;
}

// Returns the mode to draw with: fogMode once its variant exists, or 0 for the base program when
// the mode is out of range or its variant cannot be built. The variant is built on the first
// request and reused afterwards.
int GlslGpuProgramGLES20::GetFogVariant(int fogMode, GpuProgramParameters* params, VertexChannelMap* channelMap)
{
    if (fogMode <= 0 || fogMode >= kFogModeCount)
        return 0;
    if (m_VariantFailed[fogMode] || m_Source.empty())
        return 0;
    if (m_GLPrograms[fogMode])
        return fogMode;
    std::string vertex = m_VertexText, fragment = m_Source;
    // Chooses the two-varying form of the patch only if the vertex shader leaves enough varyings
    // free; otherwise the single float version is used.
    const bool premultiplied = HasRoomForVarying(EngineString(vertex.c_str()), gGraphicsCaps.maxVaryingVectors);
    if (!PatchGLSLFog(vertex, fragment, fogMode, premultiplied))
    {
        m_VariantFailed[fogMode] = true;
        return 0;
    }
    if (!CompileAndLink(fogMode, vertex, fragment, channelMap))
    {
        DeleteMode(fogMode);
        // Remembered so that later requests fall back at once instead of patching and compiling
        // again.
        m_VariantFailed[fogMode] = true;
        return 0;
    }
    if (params)
        FillParamsFromGLSLUniforms(m_GLPrograms[fogMode], *params, nullptr);
    m_FogParamsLocations[fogMode] = g_GL.GetUniformLocation(m_GLPrograms[fogMode], "_korva_FogParams");
    m_FogColorLocations[fogMode] = g_GL.GetUniformLocation(m_GLPrograms[fogMode], "_korva_FogColor");
    // The fog locations are passed separately because FillParamsFromGLSLUniforms leaves those
    // uniforms out; without them the cache could be too small and would drop the fog values.
    m_Caches[fogMode].Init(params, m_FogParamsLocations[fogMode], m_FogColorLocations[fogMode]);
    return fogMode;
}

// Makes the program for the current fog mode current and feeds it from the packed value block,
// returning the mode used. The block has no tags: vectors, matrices and textures are read in
// parameter order, so it must have been written from the same parameter list.
int GlslGpuProgramGLES20::ApplyParameters(GpuProgramParameters* params, const uint8_t* values)
{
    if (!m_GLPrograms[0])
        return 0;
    GfxDevice& device = GetRealGfxDevice();
    const FogParams& fog = device.GetFogParams();
    int mode = fog.mode;
    if (mode < 0 || mode >= kFogModeCount || !m_GLPrograms[mode])
        mode = 0; // the variant failed (or the mode is unknown): draw without fog
    UseProgram(m_GLPrograms[mode]);
    UniformCacheGLES20& cache = m_Caches[mode];
    for (const GpuProgramParameters::ValueParameter& p : params->GetValueParams())
    {
        if (p.rows == 1 && p.arraySize == 1)
        {
            float v[4];
            // A vector takes 16 bytes in the block whatever its component count; only the first
            // cols components are sent.
            std::memcpy(v, values, 16);
            values += 16;
            cache.Set(p.type != GpuProgramParameters::kValueFloat, p.index, v, std::max(1, std::min(4, int(p.cols))));
            continue;
        }
        // A matrix is stored as a 4-byte count followed by that many floats, so 16 floats move the
        // pointer on by 68 bytes.
        int32_t count = 0;
        std::memcpy(&count, values, 4);
        const float* m = reinterpret_cast<const float*>(values + 4);
        if (p.rows == 3 && p.cols == 3)
        {
            // The source is laid out as a 4x4 matrix, so the fourth element of each column is
            // skipped to get the 3x3 part.
            const float m3[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
            g_GL.UniformMatrix3fv(p.index, 1, GL_FALSE, m3);
        }
        else
            g_GL.UniformMatrix4fv(p.index, 1, GL_FALSE, m);
        values += 4 + size_t(count) * 4;
    }
    for (const GpuProgramParameters::TextureParameter& t : params->GetTextureParams())
    {
        TexEnvData data;
        std::memcpy(&data, values, sizeof(data));
        values += sizeof(data);
        // The parameter's index is the texture unit that its sampler was set to when the
        // parameters were filled.
        ApplyTexEnvData(t.index, t.index, data);
    }
    if (mode > 0)
    {
        const float color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
        cache.Set(false, m_FogColorLocations[mode], color, 4);
        // The shader uses exp2, and the factors turn that into powers of e: 1.442695 is 1 / ln 2,
        // and 1.2011224 is its square root because the squared mode squares the product. The
        // factor becomes exp(-density * z) or exp(-(density * z)^2).
        float fogParams[4] = {fog.density * 1.2011224f, fog.density * 1.442695f, 0.0f, 0.0f};
        if (mode == kFogLinear)
        {
            // The ramp is z * -e + end * e. With start 10 and end 50, e is 0.025 and the
            // parameters are -0.025 and 1.25, giving 1 at z = 10 and 0 at z = 50. When start and
            // end nearly coincide, e is 0, which avoids the division and gives full fog
            // everywhere.
            const float d = fog.end - fog.start;
            const float e = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
            fogParams[2] = -e;
            fogParams[3] = fog.end * e;
        }
        cache.Set(false, m_FogParamsLocations[mode], fogParams, 4);
    }
    return mode;
}

// Links two already compiled shaders. They remain the caller's: the destructor deletes the program
// only.
FixedFunctionProgramGLES20::FixedFunctionProgramGLES20(unsigned vertexShader, unsigned fragmentShader)
    : m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    Link();
}

void FixedFunctionProgramGLES20::Link()
{
    if (!gGraphicsCaps.supportsGLSLPrograms)
        return;
    m_Program = g_GL.CreateProgram();
    // GL accepts bindings for names the shader does not have, so the whole table is bound without
    // looking at the text. The limit test also drops the placeholder row.
    for (const AttributeRow& row : kAttributes)
        if (row.location < unsigned(gGraphicsCaps.maxVertexAttribs))
            g_GL.BindAttribLocation(m_Program, row.location, row.name);
    g_GL.AttachShader(m_Program, m_VertexShader);
    g_GL.AttachShader(m_Program, m_FragmentShader);
    g_GL.LinkProgram(m_Program);
    GLint ok = 0;
    g_GL.GetProgramiv(m_Program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        LogGLSLErrors(m_Program, 2, nullptr);
        g_GL.DeleteProgram(m_Program);
        // A zero program makes ApplyParameters return without doing anything.
        m_Program = 0;
        return;
    }
    UseProgram(m_Program);
    for (int i = 0; i < 8; ++i)
    {
        const std::string sampler = "u_sampler" + std::to_string(i);
        const GLint location = g_GL.GetUniformLocation(m_Program, sampler.c_str());
        // Sampler i reads unit i for the program's whole life. Samplers the shader does not use
        // report -1 and are passed over; samplers get no parameter in the loop below either.
        if (location >= 0)
            g_GL.Uniform1i(location, i);
    }
    GLint count = 0;
    g_GL.GetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; ++u)
    {
        char name[1024];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        g_GL.GetActiveUniform(m_Program, u, sizeof(name), &length, &size, &type, name);
        const char* engineName = MapGLSLStateUniformName(name);
        const char* paramName = engineName ? engineName : name;
        const GLint location = g_GL.GetUniformLocation(m_Program, name);
        if (type == GL_FLOAT)
            m_Params.AddVectorParam(location, GpuProgramParameters::kValueFloat, 1, paramName, nullptr);
        else if (type >= GL_FLOAT_VEC2 && type <= GL_FLOAT_VEC4)
            m_Params.AddVectorParam(location, GpuProgramParameters::kValueFloat, int(type - GL_FLOAT_VEC2) + 2,
                                    paramName, nullptr);
        else if (type == GL_FLOAT_MAT3)
            m_Params.AddMatrixParam(location, paramName, 3, 3, nullptr);
        else if (type == GL_FLOAT_MAT4)
            m_Params.AddMatrixParam(location, paramName, 4, 4, nullptr);
    }
    m_Cache.Init(&m_Params, -1, -1);
}

FixedFunctionProgramGLES20::~FixedFunctionProgramGLES20()
{
    if (m_Program)
        g_GL.DeleteProgram(m_Program);
    m_Cache.Free();
}

// Uploads the built-in values this program uses, looked up by parameter id instead of read from a
// packed block. Vectors go through the cache, while matrices are sent on every call.
void FixedFunctionProgramGLES20::ApplyParameters(const BuiltinParamValues& values)
{
    if (!m_Program)
        return;
    UseProgram(m_Program);
    for (const GpuProgramParameters::ValueParameter& p : m_Params.GetValueParams())
    {
        // The top two bits of an id give its kind, 0x40000000 for a built-in vector and 0x80000000
        // for a built-in matrix, and the rest is the index. An id of 0x40000005 is therefore
        // vector 5.
        const int index = p.nameID & ~0xC0000000;
        if (p.rows == 1 && p.arraySize == 1)
        {
            // Only built-in vectors come from the block; an id outside it
            // (not a built-in) has no value here.
            if ((p.nameID & 0xC0000000) != 0x40000000 || index >= BuiltinParamValues::kVectorCount)
                continue;
            m_Cache.Set(false, p.index, values.vectors[index], std::max(1, std::min(4, int(p.cols))));
            continue;
        }
        if ((uint32_t(p.nameID) & 0xC0000000u) != 0x80000000u || index >= BuiltinParamValues::kMatrixCount)
            continue;
        const float* m = values.matrices[index].GetPtr();
        if (p.rows == 3 && p.cols == 3)
        {
            const float m3[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
            g_GL.UniformMatrix3fv(p.index, 1, GL_FALSE, m3);
        }
        else
            g_GL.UniformMatrix4fv(p.index, 1, GL_FALSE, m);
    }
}

// The caller owns the returned program. It is returned even when the build failed, with the
// failure recorded in the object.
GpuProgram* CreateGlslGpuProgramGLES20(const std::string& text, GpuProgramBuildOutput& output)
{
    return new GlslGpuProgramGLES20(text, output);
}
