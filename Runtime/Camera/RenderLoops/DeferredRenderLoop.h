#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace Korva
{
class Material;
}

class BatchRenderer;
struct CameraCullOutput;
class RenderTexture;
struct VisibleLightSet;

// A shader property's id by name (registered on first sight).
inline int32_t DeferredPropertyID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

// Binds a render texture's colour (or, with depth, its depth texture) as a
// global shader texture by its device id and pixel size.
void SetGlobalRenderTexture(int32_t id, const RenderTexture& texture, bool depth);

// Stencil bits the deferred loop keeps in the current target's stencil
// buffer, per pixel.
enum
{
    kPrePassStencilDrawn = 0x80,
    kPrePassStencilRealtimeLit = 0x40,
    kPrePassStencilBeyondShadows = 0x20,
    kPrePassStencilLightVolume = 0x10,
    // The base pass never writes the light-volume bit.
    kPrePassBaseWriteMask = 0xEF
};

// Layers that at least one light leaves unlit, and the stencil bit (3..0)
// each of the first four of them stamps; -1 for the others.
struct LayerStencilBits
{
    uint32_t mask = 0;
    int32_t bitOfLayer[32];
    int32_t count = 0;
};

LayerStencilBits BuildLayerStencilBits(uint32_t mask);

// The base and final passes' order: sorting layer, sorting order, queue,
// lightmap, static batch (larger first), then material instance id, or the
// sort distance (nearer first) for one material. True when a goes first.
bool ComparePrePassObjects(const RenderObjectData& a, const RenderObjectData& b);

// The receiver box the base pass grows; empty while its minimum is +inf.
struct ReceiverBounds
{
    Vector3f min, max;
    ReceiverBounds();
    bool IsEmpty() const;
    void Encapsulate(const AABB& box);
};

// What the three passes of one call share.
struct PrePassState
{
    RenderLoop* loop = nullptr;
    RenderObjectDataList* objects = nullptr;
    BatchRenderer* batcher = nullptr;
};

// The render texture whose depth-stencil surface the base and light passes
// share: the current target when it has a depth surface the shaders can
// sample, else a private one of the camera's pixel size (the final pass then
// draws into the current target with its own depth buffer).
struct PrePassTargets
{
    RenderTexture* current = nullptr;
    RenderTexture* depth = nullptr;
    bool privateDepth = false;
};

// Draws the opaque records with the deferred lighting path. Records whose
// shader has no pre-pass sub-shader are appended to leftovers for the
// forward loop. Outputs the normals buffer, the depth-normals texture (or
// null), the main light's screen-space shadow texture (or null) and the
// plain-target flag (always false).
void RenderPrePassLoop(RenderLoop& loop, RenderObjectDataList& objects, RenderObjectDataList& leftovers,
                       RenderTexture*& normalsBuffer, RenderTexture*& depthNormals, RenderTexture*& mainShadow,
                       const VisibleLightSet& lights, bool linear, bool& plainTarget);

RenderTexture* RenderPrePassBase(PrePassState& state, const PrePassTargets& targets, const LayerStencilBits& bits,
                                 RenderObjectDataList& leftovers, ReceiverBounds& receivers);
void RenderPrePassFinal(PrePassState& state, const PrePassTargets& targets, RenderTexture* lightBuffer, bool usingHDR,
                        bool linear);

// The built-in shader of that name made into an engine material once (hide
// flags 13); looked up again while it is missing.
Korva::Material* EngineMaterial(int& cachedID, const char* shaderName);

// What the deferred loop leaves for the depth textures of the records it
// does not draw: its normals buffer (the depth target), its depth-normals
// texture and whether the normals buffer is made current on its own.
struct DeferredDepthTargets
{
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool plainTarget = false;
};

// The opaque half of a camera on the deferred path: the deferred loop, then
// the forward loop over the records it leaves (without clearing again) and
// their share of the depth-normals texture.
DeferredDepthTargets RenderDeferredOpaqueHalf(RenderLoop& loop, CameraCullOutput& cull, bool linear);
