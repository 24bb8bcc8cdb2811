#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

struct VisibleLightSet;

// One pass of one record in the forward loop: bits 0-7 pass index, 8-15
// light mode, 24 first pass of its object, 25 the object has several passes.
struct ForwardPassItem
{
    int32_t objectIndex;
    uint32_t flags;

    int GetPassIndex() const { return int(flags & 0xFFu); }
    int GetLightMode() const { return int((flags >> 8) & 0xFFu); }
    // The flags word's marks: the first pass item of its object, and an
    // object with more than one pass to draw.
    static constexpr uint32_t kFirstPass = 1u << 24;
    static constexpr uint32_t kMultiPass = 1u << 25;

    bool IsFirstPass() const { return (flags & kFirstPass) != 0; }
    bool IsMultiPass() const { return (flags & kMultiPass) != 0; }
};

enum
{
    kForwardOptionSoftVegetation = 1
};

// Whether a pass of the given light mode and required options is drawn for
// an object in the forward loop.
bool ShouldRenderForwardPass(uint32_t availableOptions, uint32_t passOptions, int lightMode, bool lightmapped,
                             bool rgbmLightmaps, bool vertexLitSubShader, bool hasAdditionalLights);

// The draw orders of the two halves; both are total orders.
bool ForwardOpaqueLess(const RenderObjectDataList& objects, const ForwardPassItem& a, const ForwardPassItem& b);
bool ForwardTransparentLess(const RenderObjectDataList& objects, const ForwardPassItem& a, const ForwardPassItem& b);
// Sorts the items into one of the two orders (the opaque order when
// `opaque`): the result is exactly that of sorting with the order's
// comparator, reached through one packed key per item.
void SortForwardPassItems(const RenderObjectDataList& objects, std::vector<ForwardPassItem>& items, bool opaque);

// Builds the pass items of the records (in list order, unsorted).
struct ForwardLoopItems
{
    std::vector<ForwardPassItem> items;
    LightSetBuffer lightBuffer;
    std::vector<size_t> lightSetOffsets;
    std::vector<int> subShaders;
};
void BuildForwardPassItems(const RenderObjectDataList& objects, const CameraCullOutput& cull, ForwardLoopItems& out);

// Draws the records with the forward path: opaque selects the opaque order,
// the first half clears the camera first.
void RenderForwardLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque, bool linear, bool firstHalf);
