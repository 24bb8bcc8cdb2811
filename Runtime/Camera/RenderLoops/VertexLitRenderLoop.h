#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

class BaseRenderer;

// One pass of one record in the vertex-lit loop: bits 0-7 pass index, bit
// 16 first pass of its object, bit 17 the object has several passes.
struct VertexLitPassItem
{
    int32_t objectIndex;
    uint32_t flags;

    int GetPassIndex() const { return int(flags & 0xFFu); }
    // The flags word's marks: the first pass item of its object, and an
    // object with more than one pass to draw.
    static constexpr uint32_t kFirstPass = 1u << 16;
    static constexpr uint32_t kMultiPass = 1u << 17;

    bool IsFirstPass() const { return (flags & kFirstPass) != 0; }
    bool IsMultiPass() const { return (flags & kMultiPass) != 0; }
};

// Whether a pass of the given light mode is drawn by the vertex-lit path.
bool ShouldRenderVertexLitPass(uint32_t availableOptions, uint32_t passOptions, int lightMode, bool lightmapped,
                               bool rgbmLightmaps);

// The draw orders of the two halves; both are total orders.
bool VertexLitOpaqueLess(const RenderObjectDataList& objects, const VertexLitPassItem& a, const VertexLitPassItem& b);
bool VertexLitTransparentLess(const RenderObjectDataList& objects, const VertexLitPassItem& a,
                              const VertexLitPassItem& b);

// The pass items of the records (in list order, unsorted), each object's
// vertex-light list in the light buffer and its sub-shader.
struct VertexLitLoopItems
{
    std::vector<VertexLitPassItem> items;
    LightSetBuffer lightBuffer;
    std::vector<size_t> lightOffsets;
    std::vector<int> subShaders;
};
void BuildVertexLitPassItems(const RenderObjectDataList& objects, const CameraCullOutput& cull,
                             VertexLitLoopItems& out);

// Draws the records with per-vertex lights and lightmaps, no shadows and no
// pixel lights; the first half clears the camera first.
// The renderer's type, lightmap index and shadow flags as one word: both
// render loops let consecutive draws share their set-up only when it is equal.
uint32_t RendererStateWord(const BaseRenderer& renderer);

void RenderVertexLitLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque, bool linear, bool firstHalf);
