/*
 * Turns the device's fixed-function state (lighting, texture units, combiners, fog, alpha test)
 * into generated GLSL ES shaders and cached program objects. GetFixedFunctionProgramGLES20
 * condenses the state into a key and looks for a program; on a miss it takes the two shaders from
 * their own caches and generates those not yet there. Each cache has an ordering that compares the
 * fields its result depends on. A new key field read by a generator must therefore join the
 * matching orderings, or differing states would share one shader.
 */
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES20.h"

#include <map>
#include <sstream>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/TextureCombiner.h"

namespace
{
std::string SourceName(int source, int unit)
{
    // The returned names must match the text of the fragment generator, which declares prev and
    // texture as locals of each unit's block and one constant colour uniform per unit. An unknown
    // source is logged and becomes white, so the shader still compiles.
    switch (source)
    {
    case kCombinerPrevious:
        return "prev";
    case kCombinerTexture:
        return "texture";
    case kCombinerConstant:
        return "_glesTextureEnvColor" + std::to_string(unit);
    case kCombinerPrimary:
        return "v_color";
    default:
        ConsolePrint("Error: Unsupported combiner source %d\n", source);
        return "vec4(1.0)";
    }
}

// channel: 0 all four, 1 rgb, 2 alpha only.
std::string Argument(const TextureCombiner& d, int n, int unit, int channel)
{
    // Operand 0 reads the colour, 1 the alpha, and 2 and 3 the same subtracted from one. Operand 3
    // on the texture with channel 1 gives "(vec4(1.0) - texture).aaa".
    const int operand = d.modifiers[n];
    std::string s = "(";
    if (operand == 2 || operand == 3)
        s += "vec4(1.0) - ";
    s += SourceName(d.sources[n], unit) + ")";
    if (operand <= 3)
    {
        const bool alpha = operand == 1 || operand == 3;
        if (channel == 0)
            s += alpha ? ".aaaa" : ".rgba";
        else if (channel == 1)
            s += alpha ? ".aaa" : ".rgb";
        else
            s += ".a";
    }
    return s;
}

void WriteCombinerLine(std::ostringstream& out, int unit, uint32_t word, int channel)
{
    // The fixed-function stages have no fourth three-operand operation: its
    // selector falls back to the interpolation, as on the device.
    const TextureCombiner d = DecodeTextureCombiner(word, false);
    // Bit 15 of the word marks a third operand. MakeCombiner leaves it clear, since its operation
    // takes bits 8 to 14.
    const bool threeOperands = (word & 0x8000) != 0;
    if (d.operation == 6 || d.operation == 7)
    {
        // Operations 6 and 7 yield all four channels, so their colour line is widened to the whole
        // vector. As a separate alpha combiner they write nothing, and color.a keeps the value it
        // had.
        if (channel == 2)
            return;
        channel = 0;
    }
    static const char* const kSuffix[3] = {"", ".rgb", ".a"};
    static const char* const kType[3] = {"vec4", "vec3", "float"};
    const std::string T = kType[channel];
    const std::string s0 = Argument(d, 0, unit, channel), s1 = Argument(d, 1, unit, channel);
    const std::string s2 = threeOperands ? Argument(d, 2, unit, channel) : std::string("vec4(1.0)");
    std::string e;
    switch (d.operation)
    {
    case 0:
        e = s0;
        break;
    case 1:
        e = s0 + " * " + s1;
        break;
    case 2:
        e = "(" + s0 + " + " + s1 + ")";
        break;
    case 3:
        e = "(" + s0 + " + " + s1 + " - " + T + "(0.5)" + ")";
        break;
    case 4:
        e = "(" + s0 + " - " + s1 + ")";
        break;
    case 5:
        // GLSL's mix returns its second argument at weight 1, hence s1 before s0: a third-operand
        // alpha of 1 selects s0. The weight is that single alpha even on a colour line.
        e = "mix(" + s1 + ", " + s0 + ", " + Argument(d, 2, unit, 2) + ")";
        break;
    case 6:
        // Inputs hold signed vectors packed into 0 to 1. As (2a - 1)(2b - 1) equals 4(a - 0.5)(b -
        // 0.5), the factor 4 unpacks both at once. Operation 6 keeps the first argument's alpha,
        // while 7 puts the dot product in alpha too.
        e = "vec4(vec3(4.0 * dot(" + Argument(d, 0, unit, 1) + " - vec3(0.5), " + Argument(d, 1, unit, 1) +
            " - vec3(0.5))), " + Argument(d, 0, unit, 2) + ")";
        break;
    case 7:
        e = "vec4(4.0 * dot(" + Argument(d, 0, unit, 1) + " - vec3(0.5), " + Argument(d, 1, unit, 1) + " - vec3(0.5)))";
        break;
    case 8:
        e = "(" + s0 + " * " + s2 + " + " + s1 + ")";
        break;
    case 9:
        e = "(" + s0 + " * " + s2 + " - " + s1 + ")";
        break;
    default:
        // White of the line's own type keeps the assignment valid after the error is logged.
        ErrorString("Error: Unsupported combiner operation " + std::to_string(d.operation) + "\n");
        e = T + "(1.0)";
        break;
    }
    out << "        color" << kSuffix[channel] << " = " << e;
    if (d.scale != 1)
        out << " * float(" << d.scale << ".0)";
    out << ";\n";
}

std::string M(int k)
{
    return "glstate_matrix_texture" + std::to_string(k);
}

bool NeedsEyePosition(const FixedFunctionStateGLES20& key)
{
    // Point and spot lights need the vertex position to find their direction and distance; a
    // directional light doesn't. Generation mode 4 reflects that position.
    if (key.lighting && key.lightCount > 0 && !key.allLightsDirectional)
        return true;
    for (int k = 0; k < key.unitCount && k < 8; ++k)
        if (key.texGen[k] == 4)
            return true;
    return false;
}

// Compares field by field; returns -1, 0 or 1.
template <class T> int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
// Returns from the enclosing function at the first differing field and falls through on equality.
// It expects the two keys there to be called a and b.
#define KORVA_COMPARE(x)                                                                                               \
    if (int c = Compare(a.x, b.x))                                                                                     \
        return c < 0;

bool VertexPrefixLess(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b, bool& decided)
{
    // Set before the comparisons because each of them may return. Reaching the end clears it,
    // which tells the caller to go on with its own fields; a plain false couldn't tell "equal so
    // far" from "greater".
    decided = true;
    KORVA_COMPARE(lighting)
    KORVA_COMPARE(specular)
    KORVA_COMPARE(lightCount)
    KORVA_COMPARE(allLightsDirectional)
    KORVA_COMPARE(lightTypes)
    KORVA_COMPARE(matrixBits)
    KORVA_COMPARE(constantColor)
    KORVA_COMPARE(colorMaterialAmbientDiffuse)
    KORVA_COMPARE(colorMaterialEmission)
    KORVA_COMPARE(fogMode)
    decided = false;
    return false;
}

struct FixedFunctionCaches
{
    // Keys that differ in fields an ordering ignores share one entry. A change of the alpha test
    // alone thus makes a new fragment shader and program but finds the same vertex shader.
    std::map<FixedFunctionStateGLES20, unsigned, FixedFunctionVertexKeyLess> vertexShaders;
    std::map<FixedFunctionStateGLES20, unsigned, FixedFunctionFragmentKeyLess> fragmentShaders;
    std::map<FixedFunctionStateGLES20, FixedFunctionProgramGLES20*, FixedFunctionProgramKeyLess> programs;
};
FixedFunctionCaches s_Caches;

unsigned CompileShader(GLenum type, const std::string& text)
{
    const unsigned shader = g_GL.CreateShader(type);
    const char* source = text.c_str();
    g_GL.ShaderSource(shader, 1, &source, nullptr);
    g_GL.CompileShader(shader);
    GLint ok = 0;
    g_GL.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A shader that fails is logged and still returned, so its cache keeps the name and doesn't
    // compile the same text again.
    if (!ok)
        LogGLSLErrors(shader, type == GL_VERTEX_SHADER ? 0 : 1, source);
    return shader;
}
} // namespace

FixedFunctionStateGLES20::FixedFunctionStateGLES20()
{
    // Gives fields the builder doesn't set a fixed value, so that leftovers can't split equal
    // states into several keys. The specular flag stays true without lighting for the same reason.
    std::memset(this, 0, sizeof(*this));
    for (int i = 0; i < 8; ++i)
        colorCombiner[i] = alphaCombiner[i] = 0xFFFFFFFFu;
    specular = true;
}

uint32_t MakeCombiner(int operation, int source0, int operand0, int source1, int operand1, int scale)
{
    // Packs source 1 at bit 0, operand 1 at 2, operation at 8, source 0 at 16, operand 0 at 18 and
    // scale at 24. Operation 1 with source0 2, source1 0, operands 0 and scale 1 gives 0x01020100.
    // Values too large for their field lose their upper bits.
    return uint32_t(source1 & 3) | (uint32_t(operand1 & 0x3F) << 2) | (uint32_t(operation & 0x7F) << 8) |
           (uint32_t(source0 & 3) << 16) | (uint32_t(operand0 & 0x3F) << 18) | (uint32_t(scale & 0xFF) << 24);
}

bool FixedFunctionVertexKeyLess::operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
{
    bool decided = false;
    const bool less = VertexPrefixLess(a, b, decided);
    if (decided)
        return less;
    // Combiners and the alpha test are left out, as the vertex text doesn't depend on them. The
    // unit count is compared before the loop, so a's count holds for both keys.
    KORVA_COMPARE(pointSize)
    KORVA_COMPARE(unitCount)
    for (int i = 0; i < a.unitCount && i < 8; ++i)
    {
        KORVA_COMPARE(cube[i])
        KORVA_COMPARE(texGen[i])
    }
    return false;
}

bool FixedFunctionFragmentKeyLess::operator()(const FixedFunctionStateGLES20& a,
                                              const FixedFunctionStateGLES20& b) const
{
    // Lighting and matrix bits don't enter the fragment text, so they are not compared and don't
    // cause another compilation.
    KORVA_COMPARE(fogMode)
    KORVA_COMPARE(unitCount)
    for (int i = 0; i < a.unitCount && i < 8; ++i)
    {
        KORVA_COMPARE(cube[i])
        KORVA_COMPARE(texGen[i])
        KORVA_COMPARE(colorCombiner[i])
        KORVA_COMPARE(alphaCombiner[i])
    }
    KORVA_COMPARE(alphaTest)
    return false;
}

bool FixedFunctionProgramKeyLess::operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
{
    bool decided = false;
    const bool less = VertexPrefixLess(a, b, decided);
    if (decided)
        return less;
    // Together with the shared prefix this covers the fields of both shader orderings, because a
    // program is tied to one particular pair of shaders.
    KORVA_COMPARE(unitCount)
    for (int i = 0; i < a.unitCount && i < 8; ++i)
    {
        KORVA_COMPARE(cube[i])
        KORVA_COMPARE(texGen[i])
        KORVA_COMPARE(colorCombiner[i])
        KORVA_COMPARE(alphaCombiner[i])
    }
    KORVA_COMPARE(alphaTest)
    KORVA_COMPARE(pointSize)
    return false;
}
#undef KORVA_COMPARE

std::string GenerateFixedFunctionVertexShader(const FixedFunctionStateGLES20& key)
{
    std::ostringstream o;
    // Decided once, so the modelview uniform and the eyePosition local are emitted under the same
    // condition.
    const bool eye = NeedsEyePosition(key);
    // The key's per-unit arrays hold eight entries, so the count is held to 0 to 8 before it
    // indexes them.
    const int units = key.unitCount < 0 ? 0 : (key.unitCount > 8 ? 8 : key.unitCount);
    o << "uniform highp mat4 glstate_matrix_mvp;\n";
    if (eye)
        o << "uniform highp mat4 glstate_matrix_modelview0;\n";
    o << "attribute highp vec4 _glesVertex;\n"
      << "attribute mediump vec3 _glesNormal;\n";
    o << (key.constantColor ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n");
    o << "varying lowp vec4 v_color;\n";
    if (key.fogMode > 0)
        o << "uniform highp vec4 _glesFogParams;\n"
          << "uniform lowp  vec4 _glesFogColor;\n"
          << "varying lowp  vec4 _glesFogColorPreMul;\n"
          << "varying lowp  vec4 _glesFogVar;\n";
    for (int k = 0; k < units; ++k)
    {
        // Each unit has two bits in matrixBits: the lower applies its texture matrix, the upper
        // adds a divide by w. For unit 3 these are bits 6 and 7.
        const bool matrix = (key.matrixBits >> (2 * k)) & 1;
        o << "attribute " << (matrix ? "highp" : "mediump") << " vec4 _glesMultiTexCoord" << k << ";\n";
        // The type and name of each varying must match the fragment generator, which makes the
        // same three-way choice; otherwise the program won't link. Generation mode 2 passes four
        // components so that the divide can happen per pixel.
        if (key.cube[k])
            o << "varying highp vec3 v_texCoord" << k << ";\n";
        else if (key.texGen[k] == 2)
            o << "varying highp vec4 v_texGenObjCoord" << k << ";\n";
        else
            o << "varying mediump vec2 v_texCoord" << k << ";\n";
        // A cube unit always reads its texture matrix, so it is declared for
        // every cube unit (not only with the matrix bit), or the text would
        // not compile.
        if (matrix || key.cube[k])
            o << "uniform highp mat4 " << M(k) << ";\n";
    }
    // GLSL expressions, not values: they are pasted into the text wherever the diffuse, ambient or
    // emission colour is read, so colour material needs no branch in the shader.
    const char* D = key.colorMaterialAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";
    const char* A = key.colorMaterialAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.ambient";
    const char* E = key.colorMaterialEmission ? "vertexColor" : "_glesFrontMaterial.emission";
    if (key.lighting)
    {
        o << "struct LightModelParameters {\n    vec4 ambient;\n};\n";
        o << "struct MaterialParameters {\n    vec4 emission;\n    vec4 ambient;\n    vec4 diffuse;\n    vec4 "
             "specular;\n    float shininess;\n};\n";
        o << "uniform LightModelParameters _glesLightModel;\nuniform MaterialParameters _glesFrontMaterial;\n";
        if (key.lightCount > 0)
        {
            o << "struct LightSourceParameters {\n    vec4 diffuse;\n    vec4 position;\n    vec3 spotDirection;\n    "
                 "vec4 atten;\n};\n";
            o << "uniform vec4 glstate_lightmodel_ambient;\n";
            // Uniforms for four lights are declared whatever the count; main reads those of the
            // lights in use, four at most.
            for (int k = 0; k < 4; ++k)
                o << "uniform vec4 korva_LightColor" << k << ";\nuniform vec4 korva_LightPosition" << k
                  << ";\nuniform vec4 korva_SpotDirection" << k << ";\nuniform vec4 korva_LightAtten" << k << ";\n";
            o << "uniform mat3 _glesNormalMatrix;\n";
            // Handles both kinds of homogeneous position: with w = 1 on both sides it is the plain
            // difference, and with a target w of 0 it is the target's xyz, a direction.
            o << "\nvec3 direction (vec4 from, vec4 to)\n{\n    return (to.xyz * from.w - from.xyz * to.w);\n}\n";
            // The vertex colour is a parameter because the pasted diffuse expression may name it,
            // and it is a local of main.
            o << "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 "
                 "vertexColor)\n{\n    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n    vec3 color = NdotL * "
              << D << ".rgb * light.diffuse.rgb;\n";
            if (key.specular)
                o << "    if (NdotL > 0.0)\n    {\n        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
                     "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n        color += pow(HdotN, "
                     "_glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n    }\n";
            o << "    return color;\n}\n";
            o << "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n{\n    vec3 "
                 "dirToLight = light.position.xyz;\n    return clamp(computeLighting(light, dirToLight, eyeNormal, "
                 "vertexColor), 0.0, 1.0);\n}\n";
            // Opening lines shared by the point and spot functions, including the brace that each
            // of them closes. With atten.z = 0.25 and a distance of 2, the attenuation is 1 / (1 +
            // 0.25 x 4) = 0.5.
            const char* distance = "{\n    vec3 dirToLight = direction(eyePosition, light.position);\n    float "
                                   "distSqr = dot(dirToLight, dirToLight);\n    float att = 1.0 / (1.0 + "
                                   "light.atten.z * distSqr);\n";
            o << "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                 "vertexColor)\n"
              << distance
              << "    dirToLight *= inversesqrt(distSqr);\n    return clamp(att * computeLighting(light, dirToLight, "
                 "eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
            // Here atten.x is the cosine at which the cone fades to zero and atten.y the slope of
            // the fade. With 0.8 and 10, a cosine of 0.85 gives half strength, and from 0.9
            // upwards full strength.
            o << "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                 "vertexColor)\n"
              << distance
              << "    dirToLight *= inversesqrt(distSqr);\n    float rho = max(dot(dirToLight, light.spotDirection), "
                 "0.0);\n    float spotAtt = (rho - light.atten.x) * light.atten.y;\n    spotAtt = clamp(spotAtt, "
                 "0.0, 1.0);\n    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, "
                 "vertexColor), 0.0, 1.0);\n}\n";
        }
    }
    o << "\nvoid main()\n{\n";
    o << "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    // OpenGL ES 2.0 leaves the size of points undefined unless the vertex shader writes it.
    if (key.pointSize)
        o << "    gl_PointSize = 1.0;\n";
    o << (key.constantColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n");
    if (eye)
        o << "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";
    for (int k = 0; k < units; ++k)
    {
        const bool matrix = (key.matrixBits >> (2 * k)) & 1;
        const bool projected = (key.matrixBits >> (2 * k + 1)) & 1;
        if (key.cube[k])
        {
            o << "    v_texCoord" << k << " = vec3(" << M(k) << " * _glesMultiTexCoord" << k << ");\n";
            // The transformed coordinate serves as the normal and is then overwritten by the
            // reflected eye vector. The extra braces give n a scope of its own, so several units
            // can each declare it.
            if (key.texGen[k] == 4)
                o << "{\n    vec3 n = v_texCoord" << k << ".xyz;\n    v_texCoord" << k
                  << " = reflect(eyePosition.xyz * eyePosition.w, n);\n}\n";
        }
        else if (key.texGen[k] == 2)
            o << "    v_texGenObjCoord" << k << " = (" << M(k) << " * _glesMultiTexCoord" << k << ").xyzw;\n";
        else if (matrix)
        {
            // A four-component temporary keeps w for the divide, which the two-component varying
            // couldn't hold. The projection bit has an effect only in this branch, so the matrix
            // bit must be set as well.
            o << "    vec4 tmpTexCoord" << k << " = (" << M(k) << " * _glesMultiTexCoord" << k << ").xyzw;\n";
            o << "    v_texCoord" << k << " = tmpTexCoord" << k;
            if (projected)
                o << ".xy / tmpTexCoord" << k << ".w;\n";
            else
                o << ".xy;\n";
        }
        else
            o << "    v_texCoord" << k << " = _glesMultiTexCoord" << k << ".xy;\n";
    }
    // The factor is the share of the fragment's own colour: an exponent of 1 gives 0.5, half
    // colour and half fog. Its alpha is forced to 1, which also makes the premultiplied fog alpha
    // 0, so fog leaves alpha unchanged.
    const char* fogTail = "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
    const char* fogPreMul = "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";
    switch (key.fogMode)
    {
    // Mode 3 squares the scaled depth before the shared exponential and mode 2 uses it as it is.
    case 3:
        o << "    float _patchFog = _glesFogParams.x * gl_Position.z;\n    _patchFog = _patchFog * _patchFog;\n"
          << fogTail << fogPreMul;
        break;
    case 2:
        o << "    float _patchFog = _glesFogParams.y * gl_Position.z;\n" << fogTail << fogPreMul;
        break;
    case 1:
        // Linear fog is a slope in z plus an offset in w. A fade from depth 10 to 20 uses -0.1 and
        // 2, which gives 0.5 at depth 15.
        o << "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); "
             "_glesFogVar.a = 1.0;\n"
          << fogPreMul;
        break;
    default:
        break;
    }
    if (key.lighting)
    {
        // Starts with the terms that need no light source; each light then adds its share.
        o << "    vec3 color        = " << E << ".rgb + " << A << ".rgb * _glesLightModel.ambient.rgb;\n";
        if (key.lightCount > 0)
        {
            o << "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            for (int k = 0; k < key.lightCount && k < 4; ++k)
            {
                o << "    LightSourceParameters light" << k << ";\n";
                o << "    light" << k << ".diffuse = korva_LightColor" << k << ";\n";
                o << "    light" << k << ".position = korva_LightPosition" << k << ";\n";
                o << "    light" << k << ".spotDirection = korva_SpotDirection" << k << ".xyz;\n";
                o << "    light" << k << ".atten = korva_LightAtten" << k << ";\n";
                // Four bits per light: 0 is a spot light, 1 directional, anything else a point
                // light. With two lights, 0x21 makes light 0 directional and light 1 a point
                // light.
                const int type = int((key.lightTypes >> (4 * k)) & 15);
                if (type == 0)
                    o << "    color += computeSpotLight(light" << k << ", eyePosition, eyeNormal, vertexColor);\n";
                else if (type == 1)
                    o << "    color += computeDirLight(light" << k << ", eyeNormal, vertexColor);\n";
                else
                    o << "    color += computePointLight(light" << k << ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Alpha comes from the diffuse colour alone; the lights add to the other three channels.
        o << "    float alpha = " << D << ".a;\n    v_color = vec4(color, alpha);\n";
    }
    else
        o << "    v_color = vertexColor;\n";
    o << "}\n";
    return o.str();
}

std::string GenerateFixedFunctionFragmentShader(const FixedFunctionStateGLES20& key)
{
    std::ostringstream o;
    const int units = key.unitCount < 0 ? 0 : (key.unitCount > 8 ? 8 : key.unitCount);
    o << "varying lowp vec4 v_color;\n";
    // Declared under the same condition as the test at the end of main that reads it.
    if (key.alphaTest != 0)
        o << "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode > 0)
        o << "varying lowp vec4 _glesFogColorPreMul;\nvarying lowp vec4 _glesFogVar;\n";
    for (int i = 0; i < units; ++i)
    {
        if (key.cube[i])
            o << "varying highp vec3 v_texCoord" << i << ";\n";
        else if (key.texGen[i] == 2)
            o << "varying highp vec4 v_texGenObjCoord" << i << ";\n";
        else
            o << "varying mediump vec2 v_texCoord" << i << ";\n";
        o << (key.cube[i] ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") << i << ";\n";
        o << "uniform lowp vec4 _glesTextureEnvColor" << i << ";\n";
    }
    o << "\nvoid main()\n{\n    lowp vec4 color = v_color;\n";
    // Divides per pixel and stores the result under the name a plain unit has as its varying, so
    // the sampling code below needs no special case.
    for (int i = 0; i < units; ++i)
        if (!key.cube[i] && key.texGen[i] == 2)
            o << "\thighp vec2 v_texCoord" << i << " = v_texGenObjCoord" << i << ".xy / v_texGenObjCoord" << i
              << ".w;\n";
    for (int i = 0; i < units; ++i)
    {
        o << "    {\n        /* Combiner " << i << " */\n";
        o << "        lowp vec4 texture = " << (key.cube[i] ? "textureCube" : "texture2D") << "(u_sampler" << i
          << ", v_texCoord" << i << ");\n";
        // A copy, not another name for color: the alpha line runs after the colour line has
        // changed color but must still see the previous unit's result.
        o << "        lowp vec4 prev = " << (i == 0 ? "v_color" : "color") << ";\n";
        // Equal words need one four-channel line. Otherwise colour goes first, because a dot
        // product there also writes alpha, which the alpha combiner then replaces.
        if (key.colorCombiner[i] == key.alphaCombiner[i])
            WriteCombinerLine(o, i, key.colorCombiner[i], 0);
        else
        {
            WriteCombinerLine(o, i, key.colorCombiner[i], 1);
            WriteCombinerLine(o, i, key.alphaCombiner[i], 2);
        }
        o << "    }\n";
    }
    if (key.fogMode > 0)
        o << "    gl_FragColor = color * _glesFogVar + _glesFogColorPreMul;\n";
    else
        o << "    gl_FragColor = color;\n";
    if (key.alphaTest != 0)
    {
        // Holds the comparison that fails the test, since the shader discards on failure: function
        // 2 passes on "less", so its entry is ">=". The first two entries are never used, as no
        // test is written for 0 and 1.
        static const char* const kOpposite[8] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
        const int f = key.alphaTest;
        if (f >= 2 && f <= 7)
            o << "    if (color.a " << kOpposite[f] << "_glesAlphaTestReference)\n        discard;\n";
    }
    o << "}\n";
    return o.str();
}

FixedFunctionProgramGLES20* GetFixedFunctionProgramGLES20(GfxDeviceGLES20& device)
{
    // The returned program belongs to the cache and remains valid until
    // ClearFixedFunctionCachesGLES20 runs.
    const DeviceStateGLES20& s = device.GetState();
    FixedFunctionStateGLES20 key;
    // Light and material settings are read only while lighting is on, so values left from earlier
    // drawing don't lead to extra shaders.
    if (s.lightingEnabled)
    {
        key.lighting = true;
        key.lightCount = int8_t(s.lightCount);
        key.allLightsDirectional = true;
        for (int i = 0; i < s.lightCount && i < 8; ++i)
        {
            // Eight lights of four bits fill the 32-bit word exactly, which is why the loop stops
            // at eight.
            key.lightTypes |= uint32_t(s.lightKinds[i] & 15) << (4 * i);
            if (s.lightKinds[i] != 1)
                key.allLightsDirectional = false;
        }
        key.specular = s.separateSpecular;
        if (s.colorMaterialMode == 1)
            key.colorMaterialEmission = true;
        else if (s.colorMaterialMode == 2)
            key.colorMaterialAmbientDiffuse = true;
        else if (s.colorMaterialMode != 0)
            ErrorString("Unsupported color material mode");
    }
    key.constantColor = !s.vertexColorPresent;
    key.unitCount = s.activeUnitCount;
    for (int i = 0; i < s.activeUnitCount && i < 8; ++i)
    {
        const TextureUnitStateGLES20& u = s.textureUnits[i];
        key.cube[i] = u.dimension == kTexDimCUBE;
        key.colorCombiner[i] = u.colorCombiner;
        key.alphaCombiner[i] = u.alphaCombiner;
        key.texGen[i] = u.texGenMode;
        // Coordinate generation sets the matrix bit even for an identity matrix: the mode 2 code
        // multiplies by the texture matrix, and its uniform is declared for that bit.
        if (!u.identityMatrix || u.texGenMode > 0)
            key.matrixBits |= 1u << (2 * i);
        if (u.projectiveMatrix)
            key.matrixBits |= 2u << (2 * i);
    }
    const int fog = device.GetFogParams().mode;
    // Modes outside the known range count as no fog.
    key.fogMode = int8_t(fog > 0 && fog < kFogModeCount ? fog : 0);
    const int alpha = s.alphaTestFunc;
    // Stays 0 when the device can test alpha itself or the function lies outside kFuncLess to
    // kFuncGEqual, so such states share a program without a discard.
    key.alphaTest = int8_t(gGraphicsCaps.supportsQcomAlphaTest || alpha < kFuncLess || alpha > kFuncGEqual ? 0 : alpha);
    key.pointSize = s.topology == kPrimitivePoints;

    auto found = s_Caches.programs.find(key);
    if (found != s_Caches.programs.end())
        return found->second;
    // The lookup inserts 0 for a new key, and 0 means not compiled yet. Entries of a std::map
    // don't move on insertion, so the reference can be filled in afterwards.
    unsigned& vertex = s_Caches.vertexShaders[key];
    if (!vertex)
        vertex = CompileShader(GL_VERTEX_SHADER, GenerateFixedFunctionVertexShader(key));
    unsigned& fragment = s_Caches.fragmentShaders[key];
    if (!fragment)
    {
        const std::string text = GenerateFixedFunctionFragmentShader(key);
        // GLSL ES has no default float precision in fragment shaders, and the generated text
        // leaves some floats unqualified, so this line must come first.
        const std::string precision =
            gGraphicsCaps.useHighpFragmentPrecision ? "precision highp float;\n" : "precision mediump float;\n";
        fragment = CompileShader(GL_FRAGMENT_SHADER, precision + text);
    }
    FixedFunctionProgramGLES20* program = new FixedFunctionProgramGLES20(vertex, fragment);
    s_Caches.programs[key] = program;
    return program;
}

void ClearFixedFunctionCachesGLES20()
{
    // Needs a current GL context. GL keeps a deleted shader alive while it is attached to a
    // program, so shaders may go before the programs. Program pointers handed out earlier are
    // invalid afterwards.
    for (auto& v : s_Caches.vertexShaders)
        if (v.second)
            g_GL.DeleteShader(v.second);
    for (auto& f : s_Caches.fragmentShaders)
        if (f.second)
            g_GL.DeleteShader(f.second);
    for (auto& p : s_Caches.programs)
        delete p.second;
    // Emptying the maps keeps later lookups from finding deleted names; the next request compiles
    // again.
    s_Caches.vertexShaders.clear();
    s_Caches.fragmentShaders.clear();
    s_Caches.programs.clear();
}
