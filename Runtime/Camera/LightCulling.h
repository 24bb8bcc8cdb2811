#pragma once

#include <vector>

#include "Runtime/Camera/CullResults.h"

// The lights a camera can see, in group order, with the main directional
// light first (see VisibleLightSet).
void FindVisibleLights(const SceneCullingParameters& params, const ShadowCullData& shadow, VisibleLightSet& out);
// Appends the positions in `set` of the lights that touch one renderer.
void BuildObjectLightIndices(const VisibleLightSet& set, const AABB& worldBounds, const AABB& localBounds,
                             const Matrix4x4f& localToWorld, float inverseScale, uint32_t layerMask,
                             bool objectBaked, bool dualLightmaps, std::vector<int32_t>& out);
// The light volume's screen rectangle in viewport units; false when empty.
bool ComputeLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld,
                            float outRect[4]);
// Light culling and the per-object light lists of a cull.
void CullLightsAndObjectLights(SceneCullingParameters& params, CameraCullOutput& output);
void CopyVisibleNodeTransforms(CameraCullOutput& output);

// The lightmap state the per-object lists read; the lightmap settings
// install it (without it nothing is lightmapped and the mode is single).
struct LightmapQueries
{
    int (*lightmapsMode)();
    bool (*hasLightProbes)();
};
void SetLightmapQueries(const LightmapQueries& queries);
