#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class LightmapSettings;
namespace Korva
{
class Material;
}

// Prepares every program variant of every loaded shader before the game
// first draws with it: each pass variant is set up once and draws three
// degenerate vertices, so nothing reaches the screen. Logs the number of
// shaders and of set-ups with the time taken. The device's matrices and the
// global keywords are as before afterwards.
void WarmupAllShaders();

// Small services the render loops share: an object's lightmap keywords and
// textures, its world matrix, the quality level's pass filter, and the
// per-object LOD fade and scale.

// Selects "LIGHTMAP_ON"/"DIRLIGHTMAP_*" and binds the entry's three
// textures (black for a missing second or third) with "korva_LightmapST"
// when the index names an entry with a first texture; with setMatrix also
// "korva_LightmapMatrix". Otherwise selects "LIGHTMAP_OFF" and
// "DIRLIGHTMAP_OFF" and binds nothing. True when drawn with a lightmap.
bool SetupObjectLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& tilingOffset,
                          bool setMatrix);

// The device's world matrix with the transform kind.
void SetWorldMatrixAndTransformType(const Matrix4x4f& matrix, int transformType);

// The current quality level's soft vegetation.
bool QualityUsesSoftVegetation();

// Whether a pass of the material's active sub-shader may be drawn at the
// current quality level: a pass that needs soft vegetation only when the
// level has it; a pass with any other requirement never.
bool ShouldRenderPass(int passIndex, Korva::Material* material);

// The device's built-in scale vector (0, 0, fade, inverse scale) and
// "ENABLE_LOD_FADE", on unless the fade is 0.999 (fully shown).
void SetLODFadeAndScale(float fade, float invScale);
