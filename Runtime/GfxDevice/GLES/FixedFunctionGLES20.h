#pragma once

#include <cstdint>
#include <string>

// The fixed-function state of one draw, condensed into the key of the
// generated shaders.
struct FixedFunctionStateGLES20
{
    uint32_t colorCombiner[8];
    uint32_t alphaCombiner[8];
    uint8_t cube[8];
    int32_t texGen[8];
    int32_t unitCount;
    uint32_t lightTypes; // 4 bits per light: 0 spot, 1 directional, 2+ point
    uint32_t matrixBits; // per unit: bit 2i texture matrix, bit 2i+1 projected
    int8_t lightCount;
    int8_t fogMode;
    int8_t alphaTest; // CompareFunction, 0 no test
    bool lighting;
    bool specular;
    bool allLightsDirectional;
    bool pointSize;
    bool constantColor;
    bool colorMaterialAmbientDiffuse;
    bool colorMaterialEmission;

    // The empty key: no lights, units or fog, specular on, combiners -1.
    FixedFunctionStateGLES20();
};

std::string GenerateFixedFunctionVertexShader(const FixedFunctionStateGLES20& key);
std::string GenerateFixedFunctionFragmentShader(const FixedFunctionStateGLES20& key);

struct FixedFunctionProgramKeyLess
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionVertexKeyLess
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionFragmentKeyLess
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};

// Packed combiner words: replace/modulate/... of (source, operand) pairs.
enum CombinerSource
{
    kCombinerPrevious = 0,
    kCombinerTexture = 1,
    kCombinerConstant = 2,
    kCombinerPrimary = 3
};
uint32_t MakeCombiner(int operation, int source0, int operand0, int source1, int operand1, int scale);

class GfxDeviceGLES20;
class FixedFunctionProgramGLES20;
// Builds the key from the device's state and returns its program, making
// the shaders and the program the first time a key is seen. Installed on
// the device as its fixed-function program source.
FixedFunctionProgramGLES20* GetFixedFunctionProgramGLES20(GfxDeviceGLES20& device);
// Deletes every cached shader and program (context loss, device end).
void ClearFixedFunctionCachesGLES20();
