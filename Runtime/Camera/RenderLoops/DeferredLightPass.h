#pragma once

#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

class Light;
class DeviceStencilState;
class Mesh;
struct VisibleLight;
struct VisibleLightSet;
namespace Korva
{
class Material;
}

// Adds every on-screen visible light into the light buffer (made by the
// first light drawn, or a 16 x 16 placeholder when none is), reading the
// depth of `depthTarget` and the normals buffer. The main directional light's
// screen-space shadow texture, when one was made, goes to mainShadow.
void RenderPrePassLighting(PrePassState& state, const VisibleLightSet& lights, RenderTexture* depthTarget,
                           RenderTexture* normals, RenderTexture*& lightBuffer, const Vector4f& fade,
                           const LayerStencilBits& bits, ReceiverBounds receivers, RenderTexture*& mainShadow);

// The stencil reference and read mask of one lighting pass (see the stencil
// bits of DeferredRenderLoop.h): lmMode is the light's lightmapping (0
// real-time only, 1 lightmapped, 2 baked), excluded the layer bits the light
// does not light.
struct LightPassStencil
{
    int ref;
    int readMask;
};
LightPassStencil LightPassStencilFor(int passIndex, int passReference, int lmMode, int excluded);

// The passes a light is drawn with (1 or 2) and their stencil references.
int LightPassReferences(int lmMode, int lightmapsMode, int refs[2]);

// The OR of the stencil bits of the layers the culling mask leaves out.
int ExcludedLayerBits(uint32_t cullingMask, const LayerStencilBits& bits);

// Renders a shadowed deferred light's shadow map over the receivers and
// returns it, or null with the no-shadow keywords set. The light's passes
// find the map as "_ShadowMapTexture" with "_World2Shadow", the cascade
// values and the shadow keywords; every light, the main directional one
// too, samples the map itself in the light pass (the device collects no
// shadows in screen space). The caller makes the light buffer current
// again and releases the map.
RenderTexture* RenderDeferredLightShadows(RenderLoop& loop, const VisibleLight& light, const ReceiverBounds& receivers,
                                          int qualityShadows, const DeviceStencilState* stencilOff);

// One quad over the whole viewport with the pass that is set.
void DrawFullScreenPass(Korva::Material& material, int pass);
