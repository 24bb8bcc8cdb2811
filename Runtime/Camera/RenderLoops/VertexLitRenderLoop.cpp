/*
 * Draws render records with per-vertex lighting in one opaque or transparent half. Each record is
 * first expanded into one small item per accepted pass, with its lights and sub-shader stored in
 * side arrays indexed by the record's position. The items are then sorted and drawn in turn, and
 * the pass set-up is skipped when an item matches the state remembered from the last set-up.
 * Camera renderables are interleaved by queue, and drawing them discards the remembered state. The
 * record list must not be reordered between building and drawing, since items refer to it by
 * index.
 */
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSetup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShaderWarmup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/LightmapSettings.h"

using Glimweave::IntShader;
using Glimweave::SubShader;
using Korva::Material;

namespace
{
// Whether the record's renderer has a lightmap entry with a texture.
bool HasLightmapTexture(const LightmapSettings* settings, int index)
{
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // a huge number.
    if (!settings || index < 0 || size_t(index) >= settings->GetLightmaps().size())
        return false;
    return settings->GetLightmaps()[size_t(index)].m_Lightmap.Dereference() != nullptr;
}

// One object's vertex lights as the selection appended them: a count and
// the light pointers, unaligned in the byte buffer.
struct VertexLightList
{
    // At most eight lights are kept, the size of the array below.
    int count = 0;
    const VisibleLight* lights[8] = {};

    void Read(const LightSetBuffer& buffer, size_t offset)
    {
        // memcpy is used because an offset into the byte buffer need not be aligned for an int or
        // a pointer, so reading through a cast pointer would be undefined behaviour.
        std::memcpy(&count, buffer.data() + offset, sizeof(int));
        count = std::min(count, 8);
        std::memcpy(lights, buffer.data() + offset + sizeof(int), sizeof(void*) * size_t(count));
    }
    bool operator==(const VertexLightList& o) const
    {
        // Only the first count entries are compared; slots past them carry no meaning.
        return count == o.count && std::equal(lights, lights + count, o.lights);
    }
};

// What consecutive items compare to skip state set-up.
struct VertexLitDrawState
{
    uint32_t rendererWord = 0;
    int transformType = 0;
    float invScale = 1.0f;
    float lodFade = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    int pass = -1;
    VertexLightList lights;
    int lightmapIndex = 0;
    Vector4f lightmapST = Vector4f(1, 1, 0, 0);
    uint32_t propertiesHash = 0;

    // Invisible differences in scale and fade are tolerated so that they do not break up runs of
    // draws. The loop compares with the state last set, not with the previous item, so small steps
    // cannot add up: after a set-up at fade 0.50, an item at 0.55 still matches, but one at 0.60
    // differs by 0.10 and forces a new set-up.
    bool operator==(const VertexLitDrawState& o) const
    {
        return rendererWord == o.rendererWord && transformType == o.transformType &&
               std::fabs(invScale - o.invScale) < 1e-6f && std::fabs(lodFade - o.lodFade) < 0.0625f &&
               material == o.material && shader == o.shader && subShader == o.subShader && pass == o.pass &&
               lights == o.lights && lightmapIndex == o.lightmapIndex && lightmapST.x == o.lightmapST.x &&
               lightmapST.y == o.lightmapST.y && lightmapST.z == o.lightmapST.z && lightmapST.w == o.lightmapST.w &&
               propertiesHash == o.propertiesHash;
    }
};
} // namespace

bool ShouldRenderVertexLitPass(uint32_t availableOptions, uint32_t passOptions, int lightMode, bool lightmapped,
                               bool rgbmLightmaps)
{
    // Every option bit the pass asks for must be available. With available 1, a pass asking for 0
    // or 1 goes on, while one asking for 2 leaves bit 2 set and is refused.
    if ((passOptions & ~availableOptions) != 0)
        return false;
    // The vertex modes exclude each other: for a given object at most one of the three matches, so
    // a shader that has a pass for each is not drawn once per variant.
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

// An item holds just an index and flags, so the list must be the one the items were built from.
bool VertexLitOpaqueLess(const RenderObjectDataList& objects, const VertexLitPassItem& a, const VertexLitPassItem& b)
{
    return OpaquePassItemLess(objects, a, b, kStaticBatchesAscending, false);
}

bool VertexLitTransparentLess(const RenderObjectDataList& objects, const VertexLitPassItem& a, const VertexLitPassItem& b)
{
    return TransparentPassItemLess(objects, a, b, kStaticBatchesAscending, false);
}

// Fills the output from scratch, so one object can be reused. The offset and sub-shader arrays
// stay parallel to the records; a skipped record keeps 0 and -1 there, which nothing reads because
// it has no items.
void BuildVertexLitPassItems(const RenderObjectDataList& objects, const CameraCullOutput& cull, VertexLitLoopItems& out)
{
    out.items.clear();
    out.lightBuffer.clear();
    out.lightBuffer.reserve(objects.size() * 4 * sizeof(uint32_t));
    out.lightOffsets.assign(objects.size(), 0);
    out.subShaders.assign(objects.size(), -1);
    const uint32_t available = QualityUsesSoftVegetation() ? 1u : 0u;
    // The OpenGL ES 2.0 device class reports no RGBM-lightmap capability.
    const bool rgbm = false;
    const LightmapSettings* lightmaps = GetLightmapSettings();

    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& rec = objects[i];
        IntShader* shader = rec.shader ? rec.shader->GetIntShader() : nullptr;
        if (!shader || shader->GetSubShaderCount() == 0 || !rec.visibleNode)
            continue;
        const bool lightmapped = HasLightmapTexture(lightmaps, rec.lightmapIndex);
        // A sub-shader index already set on the record wins. Only a negative one leads to the
        // search by path.
        int sub = rec.subShaderIndex;
        if (sub < 0)
        {
            sub = shader->GetPathSubShader(lightmapped ? kPathSlotVertexLitLightmapped : kPathSlotVertexLit);
            // A shader of unlit passes only serves every path with its
            // active sub-shader.
            if (sub < 0 && shader->GetPathSubShader(kPathSlotForward) < 0)
                sub = shader->GetActiveSubShaderIndex();
        }
        // Covers both a search that found nothing and a record whose index lies outside this
        // shader.
        if (sub < 0 || sub >= shader->GetSubShaderCount())
            continue;
        const SubShader& subShader = shader->GetSubShader(sub);
        out.subShaders[i] = sub;

        int32_t count = 0;
        const int32_t* indices = GetNodeLightIndices(cull, *rec.visibleNode, count);
        // An offset is stored instead of a pointer because the buffer may reallocate while later
        // objects append their lists.
        out.lightOffsets[i] = SelectVertexLitLights(out.lightBuffer, indices, count, cull.visibleLights,
                                                    *rec.visibleNode, gGraphicsCaps.maxLights);

        // The accepted passes are collected before any item is made, since the multi-pass mark on
        // the first item depends on the final count. The limit of 256 also keeps each pass index
        // within the eight bits the flags reserve for it.
        int accepted[256];
        int acceptedCount = 0;
        for (int j = 0; j < subShader.GetPassCount() && j < 256; ++j)
        {
            const Glimweave::Pass* pass = subShader.GetPass(j);
            if (ShouldRenderVertexLitPass(available, uint32_t(pass->m_LightModeBits) & 0xFFFFu, pass->GetLightMode(),
                                          lightmapped, rgbm))
                accepted[acceptedCount++] = j;
        }
        for (int k = 0; k < acceptedCount; ++k)
        {
            VertexLitPassItem item;
            item.objectIndex = int32_t(i);
            // If passes 1 and 3 are accepted, the two items get the flags 0x30001 and 0x20003.
            item.flags =
                uint32_t(accepted[k]) | (k == 0 ? VertexLitPassItem::kFirstPass : 0u) | (acceptedCount >= 2 ? VertexLitPassItem::kMultiPass : 0u);
            out.items.push_back(item);
        }
    }
}

// Packs the fields at bit offsets 0, 8, 16 and 24; type 1, lightmap 2 and both shadow values 1
// give 0x01010201. The word is only compared for equality here, never unpacked.
uint32_t RendererStateWord(const BaseRenderer& r)
{
    return uint32_t(r.GetRendererType()) | (uint32_t(r.GetLightmapIndex()) << 8) |
           (uint32_t(r.GetCastShadows()) << 16) | (uint32_t(r.GetReceiveShadows()) << 24);
}

void RenderVertexLitLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque, bool linear, bool firstHalf)
{
    if (!IsGfxDevice() || !loop.camera)
        return;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    // Conversion on write is wanted only in linear mode when the camera has no target texture; it
    // is switched off again at the end.
    device.SetSRGBWrite(linear && !camera.GetCurrentTargetTexture());
    if (firstHalf)
        camera.ClearNoSkybox(false);
    // The walk exists whenever there is cull output, even with no records, so renderables do not
    // depend on objects being visible. The draw loop dereferences it without a test because that
    // branch requires cull output too.
    std::unique_ptr<CameraRenderableWalk> renderables;
    if (loop.cullOutput)
        renderables.reset(new CameraRenderableWalk(*loop.cullOutput, loop.queueStart, loop.queueEnd));
    if (!objects.empty() && loop.cullOutput)
    {
        VertexLitLoopItems built;
        BuildVertexLitPassItems(objects, *loop.cullOutput, built);
        std::vector<VertexLitPassItem>& items = built.items;
        if (opaque)
            std::sort(items.begin(), items.end(),
                      [&](const VertexLitPassItem& a, const VertexLitPassItem& b)
                      { return VertexLitOpaqueLess(objects, a, b); });
        else
            std::sort(items.begin(), items.end(),
                      [&](const VertexLitPassItem& a, const VertexLitPassItem& b)
                      { return VertexLitTransparentLess(objects, a, b); });

        RenderSettings* settings = GetRenderSettingsPtr();
        const LightmapSettings* lightmaps = GetLightmapSettings();
        VertexLitDrawState remembered;
        bool haveState = false;
        const VertexChannelMap* channels = nullptr;
        // Starting at the lowest int makes the first item of any higher queue trigger the
        // renderables due before it.
        int lastQueue = INT_MIN;
        for (const VertexLitPassItem& item : items)
        {
            const RenderObjectData& rec = objects[size_t(item.objectIndex)];
            // Renderables draw as the queues pass their keys; the pass they
            // set is not the remembered one.
            if (rec.queue > lastQueue)
            {
                renderables->DrawUpTo(rec.queue);
                lastQueue = rec.queue;
                haveState = false;
            }
            const VisibleNode& node = *rec.visibleNode;
            BaseRenderer& renderer = *node.renderer;
            const bool staticBatched = rec.staticBatchIndex != 0;
            VertexLitDrawState state;
            state.rendererWord = RendererStateWord(renderer);
            state.transformType = node.transformType;
            state.invScale = node.invScale;
            state.lodFade = node.lodFade;
            state.material = rec.material;
            state.shader = rec.shader;
            state.subShader = built.subShaders[size_t(item.objectIndex)];
            state.pass = item.GetPassIndex();
            state.lights.Read(built.lightBuffer, built.lightOffsets[size_t(item.objectIndex)]);
            state.lightmapIndex = rec.lightmapIndex;
            // Static-batched objects all use the identity tiling, so differing renderer offsets do
            // not split their runs.
            state.lightmapST = staticBatched ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapTilingOffset();
            state.propertiesHash = renderer.GetCustomPropertiesHash();

            // Set-up is redone when nothing valid is remembered, for each item of a multi-pass
            // object outside a static batch, and when the state differs.
            const bool setState = !haveState || (!staticBatched && item.IsMultiPass()) || !(state == remembered);
            if (setState)
            {
                remembered = state;
                haveState = true;
            }
            // Lights are given in world space.
            device.SetWorldMatrix(Matrix4x4f());
            if (settings)
                settings->SetupAmbient();
            SetLODFadeAndScale(node.lodFade, node.invScale);
            // Applied for every item, even one that skips the set-up, and before
            // SetPassWithShader. The named scope lasts until the item has been rendered.
            const CustomPropertiesScope overrides = renderer.ApplyCustomPropertiesToMaterial(*rec.material, rec.shader, state.subShader);
            if (setState)
            {
                SetupObjectLightmaps(lightmaps, rec.lightmapIndex, state.lightmapST, true);
                ApplyVertexLitLights(state.lights.count, state.lights.lights);
                // A null result is remembered along with the state, so following items that match
                // it are skipped as well.
                channels = rec.material->SetPassWithShader(state.pass, rec.shader, state.subShader);
            }
            if (channels)
            {
                // Replaces the identity matrix that was set for the lights, so it has to come
                // after ApplyVertexLitLights.
                device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
                renderer.Render(rec.subsetIndex, *channels);
            }
        }
    }
    // Placed outside the record branch so that the walk is completed even when the list is empty.
    if (renderables)
        renderables->Finish();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
}
