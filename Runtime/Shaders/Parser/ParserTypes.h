#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

class ShaderErrors;
struct VertexChannelMap;

namespace Glimweave
{
// The parse tree of one shader description text: a passive record structure
// that keeps what the text says (numbers as floats, property references as
// property ids, tag words as tag ids), with the inherited render state
// already folded into every pass. The builder turns it into the runtime
// shader and the caller destroys it afterwards.

// A number that may come from a material property instead: when property is
// not -1 the value is taken from that property when the pass is used.
struct ParserValue
{
    float value;
    int32_t property;
};

inline ParserValue MakeParserValue(float value, int32_t property = -1)
{
    ParserValue v;
    v.value = value;
    v.property = property;
    return v;
}

// A colour whose channels, or the whole of it, may come from properties.
struct ParserColor
{
    ParserValue channels[4]; // r, g, b, a
    int32_t colorProperty = -1;

    ParserColor() : channels{{0, -1}, {0, -1}, {0, -1}, {0, -1}} {}
    ParserColor(float r, float g, float b, float a) : channels{{r, -1}, {g, -1}, {b, -1}, {a, -1}} {}
};

enum ParserPropertyType
{
    kParserPropColor = 0,
    kParserPropVector = 1,
    kParserPropFloat = 2,
    kParserPropRange = 3,
    kParserPropTexture = 4
};

enum
{
    kParserPropertyHideInInspector = 1,
    kParserPropertyPerRendererData = 2
};

// The default of a texture property.
struct ParserTexEnv
{
    std::string matrixName;
    std::string defaultTexture;
    int32_t dimension = 5; // TextureDimension: 2 2d/rect, 3 3d, 4 cube, 5 any
    int32_t texGenMode = 0;
};

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    int32_t type = kParserPropColor;
    int32_t flags = 0;
    float defaults[4] = {0, 0, 0, 0};
    ParserTexEnv texture;
};

// Vertex channel routing: for each of the 29 targets the mesh source channel
// that feeds it, or -1.
struct ParserChannelBindings
{
    enum
    {
        kTargetCount = 29
    };
    int32_t sourceForTarget[kTargetCount];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;

    ParserChannelBindings();
    // Binds source to target. With validate set, a pair the channel rule
    // refuses is reported to errors and nothing changes. A target outside
    // 0-28 is never stored.
    void Bind(int source, int target, bool validate, ShaderErrors* errors);
    // Copies every bound target of `from` and ors in its mask bits.
    void Merge(const ParserChannelBindings& from);
};

// True when the channel rule allows source to feed target; otherwise the
// error "Invalid channel binding (%d to %d)" goes to errors at line 0.
bool IsValidChannelBinding(int source, int target, ShaderErrors* errors);
// Copies the bindings into a runtime channel map and recomputes whether the
// map is directly wired.
void CopyChannelBindings(const ParserChannelBindings& bindings, VertexChannelMap& map);

// One fixed-function texture stage ("settexture").
struct ParserTextureStage
{
    int32_t texture = -1;
    int32_t matrix = -1;
    uint32_t colorCombiner = 0x01010000;
    uint32_t alphaCombiner = 0x01050004;
    ParserValue constantColor[4] = {{0, -1}, {0, -1}, {0, -1}, {0, -1}};
    int32_t constantColorProperty = -1;
    uint8_t hasConstantColor = 0;
};

enum ParserValueParamType
{
    kParserParamFloat = 0,
    kParserParamInt = 1,
    kParserParamBool = 2
};

struct ParserValueParam
{
    std::string name;
    int32_t type;
    int32_t index;
    int32_t dimension;
};

struct ParserMatrixParam
{
    std::string name;
    int32_t index;
    int32_t rowCount;
};

struct ParserTextureParam
{
    std::string name;
    int32_t index;
    int32_t samplerIndex;
    int32_t dimension;
};

struct ParserBufferParam
{
    std::string name;
    int32_t index;
};

struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserValueParam> valueParams;
    int32_t size;
};

struct ParserConstantBufferBinding
{
    std::string name;
    int32_t index;
};

// One keyword variant of a program block.
struct ParserSubProgram
{
    std::string programText;
    ParserChannelBindings channels;
    ShaderKeywordSet keywords;
    std::vector<ParserValueParam> valueParams;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserTextureParam> textureParams;
    std::vector<ParserBufferParam> bufferParams;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserConstantBufferBinding> constantBufferBindings;

    ParserSubProgram();
    void SetKeywords(const std::vector<std::string>& names);
    // Value and matrix parameters go to the most recent constant buffer when
    // there is one, else to the variant's own lists.
    void AddValueParam(int type, int index, int dimension, const std::string& name);
    void AddMatrixParam(int index, const std::string& name, int rowCount);
    void AddTextureParam(int index, const std::string& name, int dimension, int samplerIndex);
    void AddBufferParam(int index, const std::string& name);
    void AddConstantBuffer(const std::string& name, int size);
    void BindConstantBuffer(const std::string& name, int index);
};

struct ParserProgram
{
    std::vector<ParserSubProgram*> subPrograms;

    ParserProgram() = default;
    ParserProgram(const ParserProgram&) = delete;
    ParserProgram& operator=(const ParserProgram&) = delete;
    ~ParserProgram();
};

enum ProgramKind
{
    kProgramVertex = 1,
    kProgramFragment = 2,
    kProgramGeometry = 3,
    kProgramHull = 4,
    kProgramDomain = 5,
    kProgramKindCount = 6
};

// The render state a pass inherits from its enclosing blocks.
struct ParserPassState
{
    std::string name;
    ParserValue zTest = {0, -1};
    ParserValue zWrite = {0, -1};
    ParserValue alphaTestFunc = {0, -1};
    ParserValue alphaTestRef = {0, -1};
    ParserValue shininess = {0, -1};
    ParserValue cull = {0, -1};
    ParserValue offsetFactor = {0, -1};
    ParserValue offsetUnits = {0, -1};
    uint8_t lighting = 0;
    ParserValue alphaToMask = {0, -1};
    ParserValue blendSrc = {0, -1};
    ParserValue blendDst = {0, -1};
    ParserValue blendSrcAlpha = {0, -1};
    ParserValue blendDstAlpha = {0, -1};
    ParserValue blendOp = {0, -1};
    ParserValue blendOpAlpha = {0, -1};
    ParserValue colorMask = {0, -1};
    ParserColor color;
    ParserColor diffuse;
    ParserColor ambient;
    ParserColor specular;
    ParserColor emission;
    uint8_t separateSpecular = 0;
    ParserValue stencilPass = {0, -1};
    ParserValue stencilFail = {0, -1};
    ParserValue stencilZFail = {0, -1};
    ParserValue stencilComp = {0, -1};
    ParserValue stencilPassFront = {0, -1};
    ParserValue stencilFailFront = {0, -1};
    ParserValue stencilZFailFront = {0, -1};
    ParserValue stencilCompFront = {0, -1};
    ParserValue stencilPassBack = {0, -1};
    ParserValue stencilFailBack = {0, -1};
    ParserValue stencilZFailBack = {0, -1};
    ParserValue stencilCompBack = {0, -1};
    ParserValue stencilReadMask = {0, -1};
    ParserValue stencilWriteMask = {0, -1};
    ParserValue stencilRef = {0, -1};
    ParserValue fogStart = {0, -1};
    ParserValue fogEnd = {0, -1};
    ParserValue fogDensity = {0, -1};
    ParserColor fogColor;
    int32_t fogMode = 0;
    int32_t colorMaterial = 0;
    ParserChannelBindings channels;
    TagMap tags;
    int32_t lod = 0;
};

// Fills the state with the root defaults every parse starts from.
void InitDefaultParserState(ParserPassState& state);

enum ParserPassKind
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2
};

struct ParserBasePass
{
    int32_t kind;

    explicit ParserBasePass(int32_t k) : kind(k) {}
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;
    virtual ~ParserBasePass() = default;
};

struct ParserUsePass : ParserBasePass
{
    std::string name; // "shader/pass" as written

    explicit ParserUsePass(std::string n) : ParserBasePass(kParserPassUse), name(std::move(n)) {}
};

struct ParserGrabPass : ParserBasePass
{
    std::string name; // upper-cased
    std::string textureName;
    TagMap tags;

    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
};

struct ParserPass : ParserBasePass
{
    ParserPassState state;
    std::vector<ParserTextureStage> textureStages;
    ParserProgram* programs[kProgramKindCount] = {};

    explicit ParserPass(const ParserPassState& s) : ParserBasePass(kParserPassNormal), state(s) {}
    ~ParserPass() override;
};

struct ParserSubShader
{
    std::vector<ParserBasePass*> passes;
    TagMap tags;
    int32_t lod = 0;

    ParserSubShader() = default;
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;
    ~ParserSubShader();
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<ParserSubShader*> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    uint8_t fallbackOff = 0;

    ParserShader() = default;
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;
    ~ParserShader();

    void AddColorProperty(const std::string& name, const std::string& description,
                          const std::vector<std::string>& attributes, const float values[4]);
    void AddVectorProperty(const std::string& name, const std::string& description,
                           const std::vector<std::string>& attributes, const float values[4]);
    void AddFloatProperty(const std::string& name, const std::string& description,
                          const std::vector<std::string>& attributes, float value);
    void AddRangeProperty(const std::string& name, const std::string& description,
                          const std::vector<std::string>& attributes, float value, float min, float max);
    void AddTextureProperty(const std::string& name, const std::string& description,
                            const std::vector<std::string>& attributes, const ParserTexEnv& texture);

private:
    ParserProperty& AddProperty(const std::string& name, const std::string& description,
                                const std::vector<std::string>& attributes, int type);
};
} // namespace Glimweave
