#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class BaseRenderer;
class RenderTexture;

// Positions of built-in shader values by name (0 for an unknown name).
int ShadowBuiltinVector(const char* name);
int ShadowBuiltinMatrix(const char* name);
// The draw order key of a shadow pass: the renderer's mesh key, its
// transform kind and the depth of its bounds centre through worldToClip.
uint32_t ShadowDrawSortKey(const BaseRenderer& renderer, int transformType, const Matrix4x4f& worldToClip,
                           const Vector3f& centre);

// The global keywords shaders pick their shadow-receiving variant by.
struct ShadowKeywordIndices
{
    int off, depth, screen, cube, soft, splitSpheres, native;
};
const ShadowKeywordIndices& GetShadowKeywordIndices();
// The id of the global "_ShadowProjectionParams".
int GetShadowProjectionParamsID();

// "SHADOWS_OFF" on, every other shadow keyword off.
void SetNoShadowsKeywords();
// The keywords for a light of that type and shadow type.
void SetShadowsKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed);
// The cascade layout as built-in shader values: matrices 1 to 3, the split
// distances and the split spheres (centre and squared radius).
void SetCascadeShaderValues(const Matrix4x4f matrices[4], const float splits[5], const Vector4f spheres[4]);

// The screen-space blur scale of a viewport: (w / 640) x (h / 480), at
// least 1 and at most 2.
float ScreenSpaceShadowBlurScale(float viewportWidth, float viewportHeight);
// Softens a screen-space shadow texture; src goes back to the pool and the
// caller owns the returned texture. Null (src kept by the caller) when no
// blur shader is available.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* src, float farPlane, float softness, float softnessFade);
