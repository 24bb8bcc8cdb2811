#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Math/Color.h"

// Records and enumerations that cross the graphics device interface.

typedef uint32_t TextureID;
typedef uint32_t ComputeBufferID;

struct RenderSurfaceBase;
typedef RenderSurfaceBase* RenderSurfaceHandle;
struct TextureCombinersGLES20;
typedef TextureCombinersGLES20* TextureCombinersHandle;

enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
    kFuncCount = 9
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
    kBlendModeCount = 11
};

enum BlendOp
{
    kBlendOpAdd = 0,
    kBlendOpSub = 1,
    kBlendOpRevSub = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
    kBlendOpCount = 5
};

enum StencilOp
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
    kStencilOpCount = 8
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2
};

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
    kFogModeCount = 4
};

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5
};

// The engine's texture format numbers.
enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2, // one 16-bit word A4 R4 G4 B4 from the high bits down
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6, // four 32-bit floats
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,      // the same bytes as RGB24
    kTexFormatAlphaLum16 = 9, // a format GL cannot take
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13, // one 16-bit word R4 G4 B4 A4
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatBGRA32 = 37,
    kTexFormatTotalCount = 60 // 38 to 59: further compressed formats
};

// The render-texture format numbers.
enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatCount = 17
};

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

// Bits 0-1 of a transform type: the normal mode; bit 2: odd negative scale.
enum
{
    kTransformTypeNormalModeMask = 3,
    kTransformTypeOddNegativeScale = 4
};

struct FogParams
{
    int32_t mode; // FogMode
    ColorRGBAf color;
    float start;
    float end;
    float density;
};

// Descriptors compare as raw bytes: clear the whole record before filling
// it (Clear() below does so and stores the defaults the shader system uses).
struct BlendStateDesc
{
    int32_t srcBlend;
    int32_t dstBlend;
    int32_t srcBlendAlpha;
    int32_t dstBlendAlpha;
    int32_t blendOp;
    int32_t blendOpAlpha;
    uint32_t renderTargetWriteMask; // bit 0 alpha, 1 blue, 2 green, 3 red
    int32_t alphaTest;              // CompareFunction, 0 = off
    uint8_t alphaToMask;
    uint8_t padding[3];

    void Clear()
    {
        std::memset(this, 0, sizeof(*this));
        srcBlend = srcBlendAlpha = kBlendOne;
        dstBlend = dstBlendAlpha = kBlendZero;
        renderTargetWriteMask = 15;
    }
};

struct DepthStateDesc
{
    uint8_t depthWrite;
    uint8_t padding[3];
    int32_t depthFunc; // CompareFunction

    void Clear()
    {
        std::memset(this, 0, sizeof(*this));
        depthWrite = 1;
        depthFunc = kFuncLEqual;
    }
};

struct StencilStateDesc
{
    uint8_t stencilEnable;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t padding;
    int32_t stencilFuncFront;
    int32_t stencilPassOpFront;
    int32_t stencilFailOpFront;
    int32_t stencilZFailOpFront;
    int32_t stencilFuncBack;
    int32_t stencilPassOpBack;
    int32_t stencilFailOpBack;
    int32_t stencilZFailOpBack;

    void Clear()
    {
        std::memset(this, 0, sizeof(*this));
        readMask = writeMask = 255;
        stencilFuncFront = stencilFuncBack = kFuncAlways;
    }
};

struct RasterStateDesc
{
    int32_t cullMode; // CullMode
    int32_t depthBias;
    float slopeScaledDepthBias;

    void Clear()
    {
        std::memset(this, 0, sizeof(*this));
        cullMode = kCullBack;
    }
};

// Which mesh channel (source 0-5) feeds which program input (target 0-28).
struct VertexChannelMap
{
    enum
    {
        kTargetCount = 29
    };
    uint32_t targetMask;
    uint32_t sourceMask;
    int8_t sourceForTarget[kTargetCount];
    bool isDirectlyWired;

    VertexChannelMap();
    void Bind(int source, int target);
    void Unbind(int target);
};

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" (any ASCII
// case) to 0-5; -1 for anything else.
int GetShaderChannelFromName(const char* name);

// A render-state value that may come from a material property: the literal
// when the id is -1.
struct ShaderPropertyValueRef
{
    float value;
    int32_t propertyID;
};

struct ShaderColorValueRef
{
    ShaderPropertyValueRef r, g, b, a;
    int32_t colorPropertyID;
};

namespace Glimweave
{
// One fixed-function texture stage of a pass, as the texture-combiner slots
// read it: the texture and matrix properties it samples with, the colour and
// alpha combiner words and an optional constant colour.
struct TextureStage
{
    int32_t textureProperty = -1;
    int32_t matrixProperty = -1;
    uint32_t colorCombiner = 0x01010000;
    uint32_t alphaCombiner = 0x01050004;
    ShaderColorValueRef constantColor = {{0, -1}, {0, -1}, {0, -1}, {0, -1}, -1};
    bool hasConstantColor = false;
};
} // namespace Glimweave

// The binding record of a texture environment (80 bytes).
struct TexEnvData
{
    TextureID textureID;
    int32_t unit;
    float mipBias;
    uint32_t flags; // bits 0-3 TextureDimension, 4-7 coordinate generation, bit 8 identity matrix
    float matrix[16];
};
static_assert(sizeof(TexEnvData) == 80, "texture binding record is 80 bytes");

// One fixed-function light of slot 57.
struct GfxVertexLight
{
    float position[4]; // w 0 for a directional light
    float spotDirection[4];
    ColorRGBAf color;
    float range;
    float quadraticAttenuation;
    float spotAngle; // degrees; 0 or less for lights that are not spots
    int32_t type;    // 1 directional
};

// Build target numbers for which pointer-sized values are written as two
// 32-bit words: 19, 22, 24 and 25.
bool Is64BitBuildTarget(int buildTarget);
