#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSetup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows/ShadowForward.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Camera/ShaderWarmup.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Glimweave::IntShader;
using Glimweave::SubShader;
using Korva::Material;

namespace
{
// The lightmap scale and offset a record draws with: statically batched
// renderers carry theirs in the baked vertices.
Vector4f LightmapScaleOffset(const RenderObjectData& rec)
{
    return rec.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : rec.visibleNode->renderer->GetLightmapTilingOffset();
}

// What the previous item left on the device. An item whose state equals it
// adds its draw to the running batch without setting lights or the pass
// again; any difference flushes and sets everything anew.
struct ForwardDrawState
{
    const BaseRenderer* renderer = nullptr;
    int transformType = 0;
    float invScale = 1.0f;
    float lodFade = 1.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    int lightMode = -1;
    int passIndex = -1;
    int queue = 0;
    const ForwardLightSet* lights = nullptr;
    uint16_t lightmapIndex = 255;
    Vector4f lightmapST;
    bool receivesShadows = false;
    // The channel assignment of the pass that was set; null until set.
    const VertexChannelMap* channels = nullptr;
};

bool SameLightSet(const ForwardLightSet* a, const ForwardLightSet* b)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    if (std::fabs(a->lastPixelLightFade - b->lastPixelLightFade) >= 1e-6f ||
        std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) >= 1e-6f)
        return false;
    const int lights = a->pixelLightCount + a->vertexLightCount;
    return std::equal(a->sh, a->sh + 27, b->sh) && std::equal(a->GetLights(), a->GetLights() + lights, b->GetLights());
}

// Fades close enough to share a draw still pick different shader variants
// when only one of them turns the fade keyword on.
bool LODFadeKeywordOn(float fade)
{
    return fade != 0.999f;
}

// Per-renderer property overrides are written into the shared material, so
// a renderer that has them never shares a pass set-up with another.
bool SameDrawState(const ForwardDrawState& a, const ForwardDrawState& b)
{
    if (!a.renderer || !b.renderer || a.renderer->GetCustomProperties() || b.renderer->GetCustomProperties())
        return false;
    return RendererStateWord(*a.renderer) == RendererStateWord(*b.renderer) && a.transformType == b.transformType &&
           a.material == b.material && a.shader == b.shader && SameLightSet(a.lights, b.lights) &&
           a.subShader == b.subShader && a.lightMode == b.lightMode && a.passIndex == b.passIndex &&
           a.queue == b.queue && std::fabs(a.invScale - b.invScale) < 1e-6f &&
           std::fabs(a.lodFade - b.lodFade) < 0.0625f && LODFadeKeywordOn(a.lodFade) == LODFadeKeywordOn(b.lodFade) &&
           a.lightmapIndex == b.lightmapIndex && a.receivesShadows == b.receivesShadows &&
           a.lightmapST.x == b.lightmapST.x && a.lightmapST.y == b.lightmapST.y && a.lightmapST.z == b.lightmapST.z &&
           a.lightmapST.w == b.lightmapST.w;
}

// The lights and lightmap of a pass that is not additive: the base lights
// for "FORWARDBASE", the device's vertex lights for the vertex modes, and
// no lighting for "ALWAYS" (lights are given in world space).
void ApplyBasePassLighting(int mode, const ForwardLightSet& set, const RenderObjectData& rec)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(Matrix4x4f());
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const Vector4f st = LightmapScaleOffset(rec);
    switch (mode)
    {
    case Glimweave::kLightModeForwardBase:
        ApplyForwardBaseLights(set);
        SetupObjectLightmaps(lightmaps, rec.lightmapIndex, st, false);
        break;
    case Glimweave::kLightModeVertex:
    case Glimweave::kLightModeVertexLM:
    case Glimweave::kLightModeVertexLMRGBM:
        SetupObjectLightmaps(lightmaps, rec.lightmapIndex, st, true);
        ApplyVertexLitLights(set.vertexLightCount, set.GetLights() + set.pixelLightCount);
        break;
    default:
    {
        const float noSH[27] = {};
        device.SetLightingModes(false, false, 0);
        SetSHConstants(noSH);
        SetupObjectLightmaps(lightmaps, rec.lightmapIndex, st, false);
        break;
    }
    }
}
} // namespace

bool ShouldRenderForwardPass(uint32_t availableOptions, uint32_t passOptions, int lightMode, bool lightmapped,
                             bool rgbmLightmaps, bool vertexLitSubShader, bool hasAdditionalLights)
{
    if ((passOptions & ~availableOptions) != 0)
        return false;
    if (vertexLitSubShader)
        return ShouldRenderVertexLitPass(availableOptions, passOptions, lightMode, lightmapped, rgbmLightmaps);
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

bool ForwardOpaqueLess(const RenderObjectDataList& objects, const ForwardPassItem& a, const ForwardPassItem& b)
{
    return OpaquePassItemLess(objects, a, b, kStaticBatchesDescending, true);
}

bool ForwardTransparentLess(const RenderObjectDataList& objects, const ForwardPassItem& a, const ForwardPassItem& b)
{
    return TransparentPassItemLess(objects, a, b, kStaticBatchesDescending, true);
}

namespace
{
// The fields of the two orders, each as an unsigned word that sorts
// ascending exactly as the comparator orders the field.
enum SortField
{
    kFieldLayer,
    kFieldOrder,
    kFieldQueue,
    kFieldLightmap,
    kFieldStaticBatch,
    kFieldMaterialSlot,
    kFieldShader,
    kFieldMaterial,
    kFieldDistance,
    kObjectFields,
    // Per item, not per record.
    kFieldNotFirstPass = kObjectFields,
    kFieldPass,
    kFieldObject,
    kFieldItem,
    kSortFields
};

uint32_t SignedOrder(int32_t v)
{
    return uint32_t(v) ^ 0x80000000u;
}

// Floats in ascending order; -0 and +0 are one value, as they compare equal.
uint32_t FloatOrder(float f)
{
    f += 0.0f;
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

int BitWidth(uint32_t range)
{
    return range ? 32 - __builtin_clz(range) : 0;
}

typedef unsigned __int128 ForwardSortKey;

// One field that varies between the items: its word less the field's
// smallest, shifted to its place in the key.
struct KeyPlacement
{
    int field;
    uint32_t minimum;
    int shift;
};

// Sorts distinct keys whose set bits all lie below bit `bits`, given in
// ascending order of their bits below `low`, into ascending order: a
// least-significant-digit radix sort over the bytes from bit `low` up, a
// count and a stable scatter per byte that varies. The keys' lowest field
// (their item index) thus needs no pass. Each byte is counted in four
// tables, so that a run of keys with one byte value does not make every
// count wait for the one before.
void RadixSortKeys(std::vector<uint64_t>& keys, std::vector<uint64_t>& scratch, int low, int bits)
{
    const size_t n = keys.size();
    scratch.resize(n);
    uint64_t* from = keys.data();
    uint64_t* to = scratch.data();
    for (int at = low; at < bits; at += 8)
    {
        uint32_t counts[4][256] = {};
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            ++counts[0][(from[i] >> at) & 0xFF];
            ++counts[1][(from[i + 1] >> at) & 0xFF];
            ++counts[2][(from[i + 2] >> at) & 0xFF];
            ++counts[3][(from[i + 3] >> at) & 0xFF];
        }
        for (; i < n; ++i)
            ++counts[0][(from[i] >> at) & 0xFF];
        uint32_t offsets[256];
        uint32_t offset = 0;
        bool shared = false;
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t c = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
            // A byte that every key shares moves nothing.
            shared |= c == n;
            offsets[b] = offset;
            offset += c;
        }
        if (shared)
            continue;
        for (i = 0; i < n; ++i)
        {
            const uint64_t key = from[i];
            to[offsets[(key >> at) & 0xFF]++] = key;
        }
        std::swap(from, to);
    }
    if (from != keys.data())
        std::copy(from, from + n, keys.data());
}

// Up to this many keys an insertion sort beats the radix sort, whose every
// pass clears and scans its 256-entry counts whatever the keys' number: a UI
// camera's few batches a frame spent more time there than in the rest of the
// sort.
const size_t kInsertionSortKeys = 32;

// Sorts distinct keys into ascending order, in place.
void InsertionSortKeys(std::vector<uint64_t>& keys)
{
    for (size_t i = 1; i < keys.size(); ++i)
    {
        const uint64_t key = keys[i];
        size_t j = i;
        for (; j > 0 && keys[j - 1] > key; --j)
            keys[j] = keys[j - 1];
        keys[j] = key;
    }
}

void SortItemsWithComparator(const RenderObjectDataList& objects, std::vector<ForwardPassItem>& items, bool opaque)
{
    if (opaque)
        std::sort(items.begin(), items.end(),
                  [&](const ForwardPassItem& a, const ForwardPassItem& b) { return ForwardOpaqueLess(objects, a, b); });
    else
        std::sort(items.begin(), items.end(),
                  [&](const ForwardPassItem& a, const ForwardPassItem& b)
                  { return ForwardTransparentLess(objects, a, b); });
}
} // namespace

void SortForwardPassItems(const RenderObjectDataList& objects, std::vector<ForwardPassItem>& items, bool opaque)
{
    const size_t n = items.size();
    if (n < 2)
        return;
    if (n > 0x7FFFFFFFu || objects.size() > 0x7FFFFFFFu)
    {
        SortItemsWithComparator(objects, items, opaque);
        return;
    }
    // Per field, the words of every item (its record's fields and its own).
    // Scratch kept per thread: a frame's sort allocates nothing once warm.
    static thread_local std::vector<uint32_t> words;
    static thread_local std::vector<ForwardSortKey> keys;
    static thread_local std::vector<uint64_t> keys64;
    static thread_local std::vector<uint64_t> keys64Scratch;
    static thread_local std::vector<ForwardPassItem> unsorted;
    words.resize(n * kSortFields);
    uint32_t* w[kSortFields];
    for (int f = 0; f < kSortFields; ++f)
        w[f] = words.data() + size_t(f) * n;
    const Object* lastShader = nullptr;
    const Object* lastMaterial = nullptr;
    uint32_t shaderWord = SignedOrder(0), materialWord = SignedOrder(0);
    // Whether the items come in their records' order, as the loop builds
    // them: then the record's index orders them as their own index does.
    bool inObjectOrder = true;
    int32_t previousObject = INT32_MIN;
    for (size_t i = 0; i < n; ++i)
    {
        const ForwardPassItem& item = items[i];
        inObjectOrder &= item.objectIndex >= previousObject;
        previousObject = item.objectIndex;
        const RenderObjectData& r = objects[size_t(item.objectIndex)];
        if (r.shader != lastShader)
        {
            lastShader = r.shader;
            shaderWord = SignedOrder(InstanceIDOrZero(r.shader));
        }
        if (r.material != lastMaterial)
        {
            lastMaterial = r.material;
            materialWord = SignedOrder(InstanceIDOrZero(r.material));
        }
        w[kFieldLayer][i] = SignedOrder(r.GetSortingLayer());
        w[kFieldOrder][i] = SignedOrder(r.GetSortingOrder());
        w[kFieldQueue][i] = SignedOrder(r.queue);
        w[kFieldLightmap][i] = r.lightmapIndex;
        // Descending: the larger batch index first.
        w[kFieldStaticBatch][i] = ~SignedOrder(r.staticBatchIndex);
        // The slot counts only between records outside static batches.
        w[kFieldMaterialSlot][i] = r.staticBatchIndex == 0 ? uint16_t(r.materialIndex) : 0u;
        w[kFieldShader][i] = shaderWord;
        w[kFieldMaterial][i] = materialWord;
        // Opaque draws the nearer (larger) distance first, transparent the
        // farther.
        w[kFieldDistance][i] = opaque ? ~FloatOrder(r.distance) : FloatOrder(r.distance);
        w[kFieldNotFirstPass][i] = item.IsFirstPass() ? 0u : 1u;
        w[kFieldPass][i] = uint32_t(item.GetPassIndex());
        w[kFieldObject][i] = uint32_t(item.objectIndex);
    }

    // The comparator's field order, most significant first; the item index
    // makes every key unique and says which item it is.
    const int opaqueOrder[] = {kFieldLayer,       kFieldOrder,        kFieldQueue,  kFieldNotFirstPass, kFieldLightmap,
                               kFieldStaticBatch, kFieldMaterialSlot, kFieldShader, kFieldMaterial,     kFieldPass,
                               kFieldDistance,    kFieldObject,       kFieldItem};
    const int transparentOrder[] = {kFieldLayer,        kFieldOrder,    kFieldQueue,       kFieldDistance,
                                    kFieldNotFirstPass, kFieldLightmap, kFieldStaticBatch, kFieldMaterialSlot,
                                    kFieldShader,       kFieldMaterial, kFieldPass,        kFieldObject,
                                    kFieldItem};
    const int* order = opaque ? opaqueOrder : transparentOrder;
    KeyPlacement place[kSortFields];
    int placed = 0;
    int shift = 0;
    for (int k = kSortFields - 1; k >= 0; --k)
    {
        const int f = order[k];
        // The record's index is the field just above the item's own: with
        // the items in record order, the item index alone orders the two,
        // and the key keeps its bits for the fields above (most frames'
        // keys then fit one word).
        if (f == kFieldObject && inObjectOrder)
            continue;
        uint32_t lo = f == kFieldItem ? 0 : UINT32_MAX, hi = f == kFieldItem ? uint32_t(n - 1) : 0;
        if (f != kFieldItem)
            for (size_t i = 0; i < n; ++i)
            {
                lo = std::min(lo, w[f][i]);
                hi = std::max(hi, w[f][i]);
            }
        const int width = BitWidth(hi - lo);
        if (width == 0)
            continue;
        place[placed++] = {f, lo, shift};
        shift += width;
    }
    if (shift > 128)
    {
        // Too many distinct values to pack: the comparator itself.
        SortItemsWithComparator(objects, items, opaque);
        return;
    }

    // The item index is the key's lowest field (it always varies). Keys of
    // up to 64 bits, the common case, sort as plain words by their bytes
    // above the item index; wider ones as 128-bit keys.
    unsorted.assign(items.begin(), items.end());
    const uint64_t itemMask = (uint64_t(1) << BitWidth(uint32_t(n - 1))) - 1;
    if (shift <= 64)
    {
        keys64.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            uint64_t key = i;
            for (int p = 1; p < placed; ++p)
                key |= uint64_t(w[place[p].field][i] - place[p].minimum) << place[p].shift;
            keys64[i] = key;
        }
        if (n <= kInsertionSortKeys)
            InsertionSortKeys(keys64);
        else
            RadixSortKeys(keys64, keys64Scratch, BitWidth(uint32_t(n - 1)), shift);
        for (size_t i = 0; i < n; ++i)
            items[i] = unsorted[size_t(keys64[i] & itemMask)];
        return;
    }
    keys.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        uint64_t low = i, high = 0;
        for (int p = 1; p < placed; ++p)
        {
            const uint64_t v = w[place[p].field][i] - place[p].minimum;
            const int at = place[p].shift;
            if (at < 64)
            {
                low |= v << at;
                high |= (v >> 1) >> (63 - at);
            }
            else
                high |= v << (at - 64);
        }
        keys[i] = (ForwardSortKey(high) << 64) | low;
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < n; ++i)
        items[i] = unsorted[size_t(uint64_t(keys[i]) & itemMask)];
}

void BuildForwardPassItems(const RenderObjectDataList& objects, const CameraCullOutput& cull, ForwardLoopItems& out)
{
    out.items.clear();
    out.lightBuffer.clear();
    out.lightSetOffsets.assign(objects.size(), 0);
    out.subShaders.assign(objects.size(), -1);
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool hasQuality = quality && quality->GetQualitySettingsCount() > 0;
    const int pixelLights = hasQuality ? quality->GetCurrent().pixelLightCount : 4;
    const uint32_t available = hasQuality && quality->GetCurrent().softVegetation ? kForwardOptionSoftVegetation : 0;
    RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBAf(0, 0, 0, 0);

    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& rec = objects[i];
        IntShader* shader = rec.shader ? rec.shader->GetIntShader() : nullptr;
        if (!shader || shader->GetSubShaderCount() == 0 || !rec.visibleNode)
            continue;
        const bool lightmapped = rec.lightmapIndex < 254;
        bool vertexLit = false;
        int sub = rec.subShaderIndex;
        if (sub < 0)
        {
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

        int32_t count = 0;
        const int32_t* indices = GetNodeLightIndices(cull, *rec.visibleNode, count);
        const size_t offset =
            BuildForwardLightSet(out.lightBuffer, indices, count, cull.visibleLights, *rec.visibleNode, lightmapped,
                                 false, vertexLit, pixelLights, !subShader.m_HasForwardAdd, ambient);
        out.lightSetOffsets[i] = offset;
        const ForwardLightSet& set = GetForwardLightSet(out.lightBuffer, offset);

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
            item.flags = uint32_t(j) | (uint32_t(subShader.GetPass(j)->GetLightMode()) << 8) |
                         (k == 0 ? ForwardPassItem::kFirstPass : 0u) | (acceptedCount >= 2 ? ForwardPassItem::kMultiPass : 0u);
            out.items.push_back(item);
        }
    }
}

namespace
{
bool ForwardShadowsEnabled()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return AreShadowsSupported() && quality && quality->GetQualitySettingsCount() > 0 &&
           quality->GetCurrent().shadows != 0 && quality->GetShadowDistance() > 0.0f;
}

// The main shadow light of the opaque call: the first object whose main
// light casts shadows names it, and every receiver lit mainly by it adds
// its bounds. Additional pixel lights that cast shadows onto a receiver
// whose additive pass takes shadows get records of their own. Objects
// inside the shadow distance are listed for the screen-space collection.
void CollectShadowReceivers(const RenderObjectDataList& objects, const ForwardLoopItems& built,
                            const ShadowCullData& data, const Matrix4x4f& worldToCamera, ForwardShadowRecord& main,
                            std::vector<ForwardShadowRecord>& additional, std::vector<int>& inside)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& rec = objects[i];
        if (built.subShaders[i] < 0 || !rec.visibleNode || !rec.shader || !rec.shader->GetIntShader())
            continue;
        const AABB& bounds = rec.visibleNode->worldAABB;
        if (!IsInShadowRange(data, bounds))
            continue;
        inside.push_back(int(i));
        if (!rec.visibleNode->renderer->GetReceiveShadows())
            continue;
        const ForwardLightSet& set = GetForwardLightSet(built.lightBuffer, built.lightSetOffsets[i]);
        const VisibleLight* light = set.mainLight;
        if (light && light->light && light->light->GetShadows() != 0)
        {
            if (!main.light)
                main.light = light;
            if (light == main.light)
            {
                main.receiverBounds.Encapsulate(bounds.GetMin());
                main.receiverBounds.Encapsulate(bounds.GetMax());
            }
        }
        const SubShader& sub = rec.shader->GetIntShader()->GetSubShader(built.subShaders[i]);
        const int addPass = sub.FindPassWithLightMode(Glimweave::kLightModeForwardAdd);
        if (addPass < 0 || !sub.GetPass(addPass)->m_State.UsesShadowKeywords())
            continue;
        for (int p = 0; p < set.pixelLightCount; ++p)
        {
            const VisibleLight* pixel = set.GetPixelLight(p);
            if (!pixel || !pixel->light || pixel->light->GetShadows() == 0)
                continue;
            auto found = std::find_if(additional.begin(), additional.end(),
                                      [&](const ForwardShadowRecord& r) { return r.light == pixel; });
            if (found == additional.end())
            {
                // A local light wholly beyond the shadow distance casts no
                // shadow worth a map.
                if (pixel->light->GetType() != kLightDirectional &&
                    -worldToCamera.MultiplyPoint3(pixel->light->GetWorldPosition()).z - pixel->light->GetRange() >
                        data.shadowDistance)
                    continue;
                additional.emplace_back();
                found = additional.end() - 1;
                found->light = pixel;
            }
            found->receiverBounds.Encapsulate(bounds.GetMin());
            found->receiverBounds.Encapsulate(bounds.GetMax());
        }
    }
}

const ForwardShadowRecord* FindShadowRecord(const std::vector<ForwardShadowRecord>& records, const VisibleLight* light)
{
    for (const ForwardShadowRecord& r : records)
        if (r.light == light)
            return &r;
    return nullptr;
}
} // namespace

void RenderForwardLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque, bool linear, bool firstHalf)
{
    if (!loop.cullOutput || !IsGfxDevice())
    {
        if (firstHalf && loop.camera)
            loop.camera->ClearNoSkybox(false);
        return;
    }
    CameraRenderableWalk renderables(*loop.cullOutput, loop.queueStart, loop.queueEnd);
    if (objects.empty())
    {
        if (firstHalf && loop.camera)
            loop.camera->ClearNoSkybox(false);
        renderables.Finish();
        return;
    }
    ForwardLoopItems built;
    BuildForwardPassItems(objects, *loop.cullOutput, built);
    std::vector<ForwardPassItem>& items = built.items;
    SortForwardPassItems(objects, items, opaque);

    // Shadow maps are drawn before the camera's own target is cleared and
    // drawn into.
    ForwardShadowRecord mainShadow;
    std::vector<ForwardShadowRecord> shadowedLights;
    const bool softShadows = AreSoftShadowsAllowed();
    if (opaque && loop.shadowCullData && loop.camera && ForwardShadowsEnabled())
    {
        std::vector<int> inside;
        CollectShadowReceivers(objects, built, *loop.shadowCullData, loop.camera->GetWorldToCameraMatrix(), mainShadow,
                               shadowedLights, inside);
        if (mainShadow.light)
        {
            const LightmapSettings* lightmaps = GetLightmapSettings();
            RenderLightShadowMap(mainShadow, *loop.shadowCullData, objects, inside, softShadows,
                                 lightmaps && lightmaps->UseDualLightmapsInForward(), firstHalf);
            if (!mainShadow.texture)
                mainShadow.light = nullptr;
        }
        for (ForwardShadowRecord& record : shadowedLights)
            RenderLightShadowMap(record, *loop.shadowCullData, objects, inside, softShadows, false, firstHalf);
        if (mainShadow.light || !shadowedLights.empty())
        {
            loop.camera->SetupRender(kRenderSetTarget);
            SetNoShadowsKeywords();
        }
    }
    const bool anyShadows = mainShadow.light || !shadowedLights.empty();
    if (firstHalf && loop.camera)
        loop.camera->ClearNoSkybox(false);

    GfxDevice& device = GetGfxDevice();
    // The additional point and spot lights draw inside their screen
    // rectangles; the scissor state of the caller comes back after each.
    const int savedScissorEnable = device.IsScissorEnabled() ? 1 : 0;
    int savedScissor[4];
    device.GetScissorRect(savedScissor);
    RenderSettings* settings = GetRenderSettingsPtr();
    device.SetSRGBWrite(linear);
    BatchRenderer batch;
    ForwardDrawState remembered;
    int lastQueue = INT_MIN;
    for (const ForwardPassItem& item : items)
    {
        const RenderObjectData& rec = objects[size_t(item.objectIndex)];
        // Renderables (halos, projectors) draw as the queues pass their keys;
        // they leave the device's draw state as the batch expects it.
        if (rec.queue > lastQueue)
        {
            batch.Flush();
            renderables.DrawUpTo(rec.queue);
            lastQueue = rec.queue;
        }
        const VisibleNode& node = *rec.visibleNode;
        const ForwardLightSet& set =
            GetForwardLightSet(built.lightBuffer, built.lightSetOffsets[size_t(item.objectIndex)]);
        const int sub = built.subShaders[size_t(item.objectIndex)];
        const int mode = item.GetLightMode();
        const bool receivesShadows =
            anyShadows && node.renderer->GetReceiveShadows() && IsInShadowRange(*loop.shadowCullData, node.worldAABB);

        ForwardDrawState state;
        state.renderer = node.renderer;
        state.transformType = node.transformType;
        state.invScale = node.invScale;
        state.lodFade = node.lodFade;
        state.material = rec.material;
        state.shader = rec.shader;
        state.subShader = sub;
        state.lightMode = mode;
        state.passIndex = item.GetPassIndex();
        state.queue = rec.queue;
        state.lights = &set;
        state.lightmapIndex = rec.lightmapIndex;
        state.lightmapST = LightmapScaleOffset(rec);
        state.receivesShadows = receivesShadows;

        // A shadow caster under the main shadow light is drawn on its own:
        // its own shadow map pass left the device's state behind.
        const bool mustFlush =
            rec.staticBatchIndex == 0 && (item.IsMultiPass() || (mainShadow.light && node.renderer->GetCastShadows()));
        // An equal state keeps the device as it is and joins the running
        // batch; the draws of an object with several passes are never merged
        // with another object's, only the set-up is kept.
        if (mode != Glimweave::kLightModeForwardAdd && SameDrawState(state, remembered))
        {
            if (mustFlush)
                batch.Flush();
            batch.Add(node.renderer, rec.subsetIndex, remembered.channels, node.worldMatrix, node.transformType);
            continue;
        }
        batch.Flush();
        remembered = state;

        // An additive pass draws once per additional pixel light; every
        // other pass once with the base lights.
        const int draws = mode == Glimweave::kLightModeForwardAdd ? set.pixelLightCount : 1;
        for (int d = 0; d < draws; ++d)
        {
            batch.Flush();
            bool shadowKeywordsSet = false;
            bool scissored = false;
            if (mode == Glimweave::kLightModeForwardAdd)
            {
                const VisibleLight* light = set.GetPixelLight(d);
                if (!light || !light->light)
                    continue;
                ApplyForwardAddLight(*light->light, d == set.pixelLightCount - 1 ? set.lastPixelLightFade : 1.0f);
                scissored = light->light->GetType() != kLightDirectional;
                if (scissored)
                {
                    const float* r = light->screenRect;
                    SetLightScissorRect(Rectf(r[0], r[1], r[2], r[3]), loop.renderRect, false, device);
                }
                const ForwardShadowRecord* shadow = receivesShadows ? FindShadowRecord(shadowedLights, light) : nullptr;
                if (shadow && shadow->texture)
                {
                    const Light& l = *light->light;
                    SetupShadowMapForLight(*loop.camera, l, shadow->texture, shadow->matrices[0], false);
                    SetShadowsKeywords(l.GetType(), l.GetShadows(), l.GetType() == kLightDirectional, softShadows);
                    shadowKeywordsSet = true;
                }
            }
            else
            {
                ApplyBasePassLighting(mode, set, rec);
                // Without a main shadow light (no directional light at all,
                // or one without a map) the base pass takes no shadow.
                if (mode == Glimweave::kLightModeForwardBase && receivesShadows && mainShadow.light &&
                    set.mainLight == mainShadow.light)
                {
                    const Light& light = *mainShadow.light->light;
                    SetupShadowMapForLight(*loop.camera, light, mainShadow.texture, mainShadow.matrices[0], false);
                    SetShadowsKeywords(light.GetType(), light.GetShadows(), true, softShadows);
                    shadowKeywordsSet = true;
                }
            }
            if (settings)
                settings->SetupAmbient();
            SetLODFadeAndScale(node.lodFade, node.invScale);
            const CustomPropertiesScope overrides =
                node.renderer->ApplyCustomPropertiesToMaterial(*rec.material, rec.shader, sub);
            // Pass set-up reads the world matrix (vertex lights, scale-dependent
            // state), so it is set first; the collector sets it again per draw.
            device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            const VertexChannelMap* channels = rec.material->SetPassWithShader(item.GetPassIndex(), rec.shader, sub);
            batch.Add(node.renderer, rec.subsetIndex, channels, node.worldMatrix, node.transformType);
            remembered.channels = channels;
            // The pass picked its variant when it was set.
            if (shadowKeywordsSet)
                SetNoShadowsKeywords();
            if (scissored)
            {
                // The draw goes out before the scissor changes back.
                batch.Flush();
                ApplyScissor(savedScissorEnable, savedScissor, device);
            }
        }
        // A pass that could not be set leaves nothing for the next item to
        // build on.
        if (!remembered.channels)
            remembered = ForwardDrawState();
    }
    batch.Flush();
    SetNoShadowsKeywords();
    ApplyScissor(savedScissorEnable, savedScissor, device);
    renderables.Finish();
    device.SetSRGBWrite(false);
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
    {
        if (mainShadow.texture)
            pool->Release(mainShadow.texture);
        for (const ForwardShadowRecord& record : shadowedLights)
            if (record.texture)
                pool->Release(record.texture);
    }
}
