#pragma once

#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"

class Light;
class RenderTexture;
struct VisibleLight;

// A light's shadow in one forward call: the light, its shadow texture (the
// map, or the screen-space shadows collected from it), its matrices and the
// bounds of the objects that receive it.
struct ForwardShadowRecord
{
    const VisibleLight* light = nullptr;
    RenderTexture* texture = nullptr;
    Matrix4x4f matrices[4];
    MinMaxAABB receiverBounds;
};

// Binds a light's shadow map and its values for the receivers' passes.
void SetupShadowMapForLight(const Camera& camera, const Light& light, RenderTexture* map, const Matrix4x4f& matrix,
                            bool dualLightmaps);
// Draws the light's shadow map over the record's receivers (grown by 0.01)
// and, on a device that collects shadows in screen space, collects them
// from the objects inside the shadow distance. The record's texture is the
// result (null for none).
void RenderLightShadowMap(ForwardShadowRecord& record, const ShadowCullData& cameraData,
                          const RenderObjectDataList& objects, const std::vector<int>& insideShadowDistance,
                          bool softShadows, bool dualLightmapsInForward, bool firstHalf);
// Draws every listed object's shadow-collector pass into a screen-sized
// target with the map bound; the map goes back to the pool.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const Light& light, RenderTexture* map,
                                         const Matrix4x4f matrices[4], const ShadowCullData& data,
                                         const RenderObjectDataList& objects, const std::vector<int>& inside,
                                         bool dualLightmaps, bool firstHalf);
