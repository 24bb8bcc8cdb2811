#pragma once

#include "Runtime/Camera/Shadows/ShadowCulling.h"

class RenderTexture;
struct VisibleLight;

// Split distances and fractions of 1, 2 or 4 cascades between near and far.
void CalculateCascadeSplits(float nearPlane, float farPlane, int cascadeCount, float distances[5],
                            float fractions[5]);
// Whether the device can draw shadow maps at all.
bool AreShadowsSupported();
// Whether soft shadows may be drawn (never on a device that forbids them).
bool AreSoftShadowsAllowed();
// The side of a light's shadow map before the memory budget: from the view
// size in pixels, the light's screen rectangle and the resolution shift.
int CalculateShadowMapSize(int lightType, float viewWidth, float viewHeight, const float screenRect[4], int shift);
// Halves width and height until the texture fits within 30 % of the video
// memory that textures and render textures leave; false when it never does.
bool FitShadowMapToMemoryBudget(int& width, int& height, int colorFormat, bool cube);
// The shadow-map description of a light: colour format 1 (depth) or 3
// (native comparison), and the height (half the width for two cascades).
int ShadowMapColorFormat(int lightType);

// Draws the light's shadow map over the receiver bounds and hands back the
// world-to-shadow matrices (entries past the cascade count zeroed); null
// when no map is made. The caller releases the map to the pool.
RenderTexture* RenderShadowMap(ShadowCullData& data, const VisibleLight& light, const MinMaxAABB& receiverBounds,
                               Matrix4x4f outMatrices[4]);
// Draws every caster whose cascade mask has the cascade's bit, sorted by
// material and then by mesh, transform kind and depth.
void RenderShadowCasters(int cascade, const ShadowCasters& casters, const ShadowCasterParts& parts,
                         const ShadowCullData& data);
