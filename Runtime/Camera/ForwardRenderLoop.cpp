/*
 * Draws a camera's opaque or transparent objects with forward lighting. RenderForwardLoop has
 * BuildForwardPassItems pick a sub-shader, a light set and the passes for each object, sorts the
 * resulting items, then walks them, uploading light values, setting the pass and queueing the
 * geometry. Items refer to objects by index, and the sub-shader and light set arrays run parallel
 * to the object list, so that list must not change between building and drawing.
 */
#include "Runtime/Camera/ForwardRenderLoop.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLightSet.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

using Glimweave::IntShader;
using Glimweave::SubShader;
using Korva::Material;

namespace
{
// Sub-shader slots of the per-path choice.
const int kPathSlotVertexLit = 0;
const int kPathSlotVertexLitLightmapped = 1;
const int kPathSlotForward = 2;

const uint32_t kFirstPassBit = 1u << 24;
const uint32_t kMultiPassBit = 1u << 25;

int SignedInstanceID(const Object* o)
{
    return o ? o->GetInstanceID() : 0;
}

// Shared tail of both orders: lightmap, static batch, material slot,
// shader, material, pass.
int CompareMaterialState(const RenderObjectData& A, const RenderObjectData& B, const ForwardPassItem& a,
                         const ForwardPassItem& b)
{
    if (A.lightmapIndex != B.lightmapIndex)
        return A.lightmapIndex < B.lightmapIndex ? -1 : 1;
    // Higher batch indices come first, so objects at index 0 follow those with a positive one.
    if (A.staticBatchIndex != B.staticBatchIndex)
        return A.staticBatchIndex > B.staticBatchIndex ? -1 : 1;
    // The batch indices are equal by now, so testing A covers B too. The cast to 16 bits makes a
    // slot of -1 count as 65535 and sort last.
    if (A.staticBatchIndex == 0 && uint16_t(A.materialIndex) != uint16_t(B.materialIndex))
        return uint16_t(A.materialIndex) < uint16_t(B.materialIndex) ? -1 : 1;
    const int sa = SignedInstanceID(A.shader), sb = SignedInstanceID(B.shader);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    const int ma = SignedInstanceID(A.material), mb = SignedInstanceID(B.material);
    if (ma != mb)
        return ma < mb ? -1 : 1;
    if (a.GetPassIndex() != b.GetPassIndex())
        return unsigned(a.GetPassIndex()) < unsigned(b.GetPassIndex()) ? -1 : 1;
    return 0;
}

int CompareLayerOrderQueue(const RenderObjectData& A, const RenderObjectData& B)
{
    if (A.GetSortingLayer() != B.GetSortingLayer())
        return A.GetSortingLayer() < B.GetSortingLayer() ? -1 : 1;
    if (A.GetSortingOrder() != B.GetSortingOrder())
        return A.GetSortingOrder() < B.GetSortingOrder() ? -1 : 1;
    if (A.queue != B.queue)
        return A.queue < B.queue ? -1 : 1;
    return 0;
}
} // namespace

bool ShouldRenderForwardPass(uint32_t availableOptions, uint32_t passOptions, int lightMode, bool lightmapped,
                             bool rgbmLightmaps, bool vertexLitSubShader, bool hasAdditionalLights)
{
    // A pass is dropped if it asks for even one option that is not available: options 3 against
    // available 1 leaves 2, which is not zero.
    if ((passOptions & ~availableOptions) != 0)
        return false;
    // Apart from the always mode, each lightmap state has exactly one matching vertex-lit mode, so
    // passes written for different states do not both draw the same object.
    if (vertexLitSubShader)
    {
        switch (lightMode)
        {
        case Glimweave::kLightModeAlways:
            return true;
        case Glimweave::kLightModeVertex:
            return !lightmapped;
        case Glimweave::kLightModeVertexLM:
            return lightmapped && !rgbmLightmaps;
        case Glimweave::kLightModeVertexLMRGBM:
            return lightmapped && rgbmLightmaps;
        default:
            return false;
        }
    }
    switch (lightMode)
    {
    case Glimweave::kLightModeAlways:
    case Glimweave::kLightModeForwardBase:
        return true;
    case Glimweave::kLightModeForwardAdd:
        return hasAdditionalLights;
    default:
        return false;
    }
}

// Within one layer, order and queue, puts the first passes of all objects before any later pass,
// then groups by state so that equal state is drawn together. Distance decides just between items
// whose state compares equal.
bool ForwardOpaqueLess(const RenderObjectDataList& objects, const ForwardPassItem& a, const ForwardPassItem& b)
{
    const RenderObjectData& A = objects[size_t(a.objectIndex)];
    const RenderObjectData& B = objects[size_t(b.objectIndex)];
    if (int c = CompareLayerOrderQueue(A, B))
        return c < 0;
    if (a.IsFirstPass() != b.IsFirstPass())
        return a.IsFirstPass();
    if (int c = CompareMaterialState(A, B, a, b))
        return c < 0;
    if (A.distance != B.distance)
        return A.distance > B.distance;
    // std::sort is not stable; the index gives items of different objects a fixed order when all
    // else ties.
    return a.objectIndex < b.objectIndex;
}

// Distance is compared before pass and state, so depth order wins over grouping, and it runs
// opposite to the opaque order. An object's later passes are drawn before the next distance
// begins.
bool ForwardTransparentLess(const RenderObjectDataList& objects, const ForwardPassItem& a, const ForwardPassItem& b)
{
    const RenderObjectData& A = objects[size_t(a.objectIndex)];
    const RenderObjectData& B = objects[size_t(b.objectIndex)];
    if (int c = CompareLayerOrderQueue(A, B))
        return c < 0;
    if (A.distance != B.distance)
        return A.distance < B.distance;
    if (a.IsFirstPass() != b.IsFirstPass())
        return a.IsFirstPass();
    if (int c = CompareMaterialState(A, B, a, b))
        return c < 0;
    return a.objectIndex < b.objectIndex;
}

void BuildForwardPassItems(const RenderObjectDataList& objects, const CameraCullOutput& cull, ForwardLoopItems& out)
{
    out.items.clear();
    out.lightBuffer.clear();
    // Skipped objects keep offset 0 and sub-shader -1 but get no items, so the draw loop does not
    // read these placeholders.
    out.lightSetOffsets.assign(objects.size(), 0);
    out.subShaders.assign(objects.size(), -1);
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool hasQuality = quality && quality->GetQualitySettingsCount() > 0;
    const int pixelLights = hasQuality ? quality->GetCurrent().pixelLightCount : 4;
    const uint32_t available = hasQuality && quality->GetCurrent().softVegetation ? kForwardOptionSoftVegetation : 0;
    RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBAf(0, 0, 0, 0);
    const VisibleNode* firstNode = cull.visibleNodes.empty() ? nullptr : cull.visibleNodes.data();

    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& rec = objects[i];
        IntShader* shader = rec.shader ? rec.shader->GetIntShader() : nullptr;
        if (!shader || shader->GetSubShaderCount() == 0 || !rec.visibleNode)
            continue;
        // Indices of 254 and above mean no lightmap: 253 counts as lightmapped, 254 does not.
        const bool lightmapped = rec.lightmapIndex < 254;
        bool vertexLit = false;
        // A sub-shader already chosen in the record skips the path lookup and follows the forward
        // pass rules, since vertexLit stays false.
        int sub = rec.subShaderIndex;
        if (sub < 0)
        {
            // Forward is preferred, then the vertex-lit slot that matches the lightmap state, then
            // the plain one. vertexLit must follow the choice, as it goes into the light set and
            // decides which passes are accepted.
            sub = shader->GetPathSubShader(kPathSlotForward);
            if (sub < 0)
            {
                sub = shader->GetPathSubShader(lightmapped ? kPathSlotVertexLitLightmapped : kPathSlotVertexLit);
                if (sub < 0)
                    sub = shader->GetPathSubShader(kPathSlotVertexLit);
                vertexLit = true;
            }
            // A shader of unlit passes only serves every path with its
            // active sub-shader.
            if (sub < 0)
            {
                sub = shader->GetActiveSubShaderIndex();
                vertexLit = false;
            }
        }
        if (sub < 0 || sub >= shader->GetSubShaderCount())
            continue;
        const SubShader& subShader = shader->GetSubShader(sub);
        out.subShaders[i] = sub;

        // The node's lights from the cull.
        const size_t nodeIndex = firstNode ? size_t(rec.visibleNode - firstNode) : 0;
        const int32_t* indices = nullptr;
        int count = 0;
        // Node n owns the indices from offsets[n] up to offsets[n + 1]: with offsets 0, 3, 5, node
        // 1 starts at 3 and has 2 lights. visibleNode must point into cull.visibleNodes for its
        // index to hold; a node without a range gets no lights.
        if (nodeIndex + 1 < cull.objectLightOffsets.size())
        {
            const int32_t begin = cull.objectLightOffsets[nodeIndex];
            count = cull.objectLightOffsets[nodeIndex + 1] - begin;
            indices = cull.objectLightIndices.data() + begin;
        }
        // Built before the passes are filtered, because its pixel light count decides whether
        // additive passes are kept.
        const size_t offset =
            BuildForwardLightSet(out.lightBuffer, indices, count, cull.visibleLights, *rec.visibleNode, lightmapped,
                                 false, vertexLit, pixelLights, !subShader.m_HasForwardAdd, ambient);
        out.lightSetOffsets[i] = offset;
        const ForwardLightSet& set = GetForwardLightSet(out.lightBuffer, offset);

        // Accepted passes are gathered first, since the multi-pass bit on each item, the first
        // included, needs the final count. Stopping at 256 keeps the pass index within the eight
        // bits below the light mode.
        int accepted[256];
        int acceptedCount = 0;
        for (int j = 0; j < subShader.GetPassCount() && j < 256; ++j)
        {
            const Glimweave::Pass* pass = subShader.GetPass(j);
            const uint32_t options = uint32_t(pass->m_LightModeBits) & 0xFFFFu;
            if (ShouldRenderForwardPass(available, options, pass->GetLightMode(), lightmapped, false, vertexLit,
                                        set.pixelLightCount > 0))
                accepted[acceptedCount++] = j;
        }
        for (int k = 0; k < acceptedCount; ++k)
        {
            const int j = accepted[k];
            ForwardPassItem item;
            item.objectIndex = int32_t(i);
            // Pass 2 in light mode 4, the first of two accepted, packs to 2 + 0x400 + 0x1000000 +
            // 0x2000000 = 0x3000402.
            item.flags = uint32_t(j) | (uint32_t(subShader.GetPass(j)->GetLightMode()) << 8) |
                         (k == 0 ? kFirstPassBit : 0u) | (acceptedCount >= 2 ? kMultiPassBit : 0u);
            out.items.push_back(item);
        }
    }
}

void RenderForwardLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque, bool linear, bool firstHalf)
{
    // Comes before the early return, so a camera with no objects to draw is still cleared.
    if (firstHalf && loop.camera)
        loop.camera->ClearNoSkybox(false);
    if (objects.empty() || !loop.cullOutput || !IsGfxDevice())
        return;
    ForwardLoopItems built;
    BuildForwardPassItems(objects, *loop.cullOutput, built);
    std::vector<ForwardPassItem>& items = built.items;
    if (opaque)
        std::sort(items.begin(), items.end(),
                  [&](const ForwardPassItem& a, const ForwardPassItem& b) { return ForwardOpaqueLess(objects, a, b); });
    else
        std::sort(items.begin(), items.end(),
                  [&](const ForwardPassItem& a, const ForwardPassItem& b)
                  { return ForwardTransparentLess(objects, a, b); });

    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(linear);
    BatchRenderer batch;
    for (const ForwardPassItem& item : items)
    {
        const RenderObjectData& rec = objects[size_t(item.objectIndex)];
        const VisibleNode& node = *rec.visibleNode;
        const ForwardLightSet& set =
            GetForwardLightSet(built.lightBuffer, built.lightSetOffsets[size_t(item.objectIndex)]);
        const int sub = built.subShaders[size_t(item.objectIndex)];
        const int mode = item.GetLightMode();
        // An additive pass draws once per additional pixel light; every
        // other pass once with the base lights.
        const int draws = mode == Glimweave::kLightModeForwardAdd ? set.pixelLightCount : 1;
        for (int d = 0; d < draws; ++d)
        {
            // Geometry queued by the previous draw must go out before the lights and the pass
            // change, or it would be drawn with the new values.
            batch.Flush();
            if (mode == Glimweave::kLightModeForwardAdd)
            {
                const VisibleLight* light = set.GetPixelLight(d);
                if (!light || !light->light)
                    continue;
                // The fade applies to the last additive light alone: three lights at a fade of 0.5
                // draw with 1, 1 and 0.5.
                ApplyForwardAddLight(*light->light, d == set.pixelLightCount - 1 ? set.lastPixelLightFade : 1.0f);
            }
            else
                ApplyForwardBaseLights(set);
            const VertexChannelMap* channels = rec.material->SetPassWithShader(item.GetPassIndex(), rec.shader, sub);
            batch.Add(node.renderer, rec.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    // The last draw is still queued here and must go out before sRGB writing is switched off.
    batch.Flush();
    device.SetSRGBWrite(false);
}
