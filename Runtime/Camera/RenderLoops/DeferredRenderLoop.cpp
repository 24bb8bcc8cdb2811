/*
 * Draws a camera's opaque records with deferred lighting by going over one sorted list twice. The
 * base pass writes normals, depth and stencil flags, the lighting pass turns these into a light
 * buffer, and the final pass draws the records again into the camera's target, reading that
 * buffer. The passes share the depth-stencil surface picked at the start, the stencil bits and one
 * batcher, so their order is fixed. Records without a pre-pass sub-shader, or the whole list when
 * a needed target can't be made, go to a leftover list that the forward loop draws afterwards.
 */
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSetup.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"
#include "Runtime/Camera/ShaderWarmup.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Korva::Material;

namespace
{
// The sub-shader a record draws with in the deferred passes: its own
// choice, else the shader's pre-pass sub-shader (-1: none).
int PrePassSubShader(const RenderObjectData& rec)
{
    // Both passes over the records ask this same question, so a record the base pass leaves over
    // is also skipped by the final pass.
    if (rec.subShaderIndex >= 0)
        return rec.subShaderIndex;
    Glimweave::IntShader* shader = rec.shader ? rec.shader->GetIntShader() : nullptr;
    return shader ? shader->GetPathSubShader(kPathSlotPrePass) : -1;
}

struct PrePassIDs
{
    int lightmapFade, shadowFadeCenter, ambient;
    int lightBuffer, depthNormals, hdrKeyword;
    PrePassIDs()
    {
        lightmapFade = CameraBuiltinVector("korva_LightmapFade");
        shadowFadeCenter = CameraBuiltinVector("korva_ShadowFadeCenterAndType");
        ambient = CameraBuiltinVector("korva_Ambient");
        lightBuffer = DeferredPropertyID("_LightBuffer");
        depthNormals = DeferredPropertyID("_CameraDepthNormalsTexture");
        hdrKeyword = ShaderKeywordFromName("HDR_LIGHT_PREPASS_ON");
    }
};

const PrePassIDs& PrePassIDsOnce()
{
    // Built on the first call, so the name lookups run once and not before something asks for an
    // id.
    static const PrePassIDs ids;
    return ids;
}

TempRenderTexturePool* Pool()
{
    return GetTempRenderTexturePool();
}

// A camera-size temporary: colour only, point filtered, created.
RenderTexture* ScreenTemporary(int depthFormat, int colorFormat)
{
    TempRenderTexturePool* pool = Pool();
    // With no pool, or no texture from it, the result is null. Callers must test for that before
    // they use a surface.
    RenderTexture* rt = pool ? pool->Get(-1, -1, depthFormat, colorFormat, 0, 1, 1) : nullptr;
    if (!rt)
        return nullptr;
    rt->SetFilterMode(0);
    // Created here because callers take its surfaces at once, to bind them as targets.
    if (!rt->IsCreated())
        rt->Create();
    return rt;
}

// What decides whether a statically batched record joins the running
// batch of the base or final pass.
struct PrePassBatchKey
{
    // The defaults match no record that gets this far: its sub-shader is at least 0 and its
    // material and shader are set. The first record therefore starts a new batch.
    int transformType = -1;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    int lightmapIndex = -1;
    Vector4f st = Vector4f(0, 0, 0, 0);
    float invScale = 0, lodFade = 0;
    uint32_t propertiesHash = 0;

    PrePassBatchKey() = default;
    PrePassBatchKey(const RenderObjectData& rec, int sub, const Vector4f& lightmapST)
        : transformType(rec.visibleNode->transformType), material(rec.material), shader(rec.shader), subShader(sub),
          lightmapIndex(rec.lightmapIndex), st(lightmapST), invScale(rec.visibleNode->invScale),
          lodFade(rec.visibleNode->lodFade), propertiesHash(rec.visibleNode->renderer->GetCustomPropertiesHash())
    {
    }
    // The final pass also keeps the lightmap (compared bit for bit) and
    // allows less LOD fade difference than the base pass.
    bool Continues(const PrePassBatchKey& p, bool withLightmap) const
    {
        // Fades of 0.50 and 0.55 differ by 0.05, so they share a batch in the base pass (below
        // 0.0625) but split in the final pass.
        const float lodTolerance = withLightmap ? 1e-6f : 0.0625f;
        if (transformType != p.transformType || material != p.material || shader != p.shader ||
            subShader != p.subShader || std::fabs(invScale - p.invScale) >= 1e-6f ||
            std::fabs(lodFade - p.lodFade) >= lodTolerance || propertiesHash != p.propertiesHash)
            return false;
        return !withLightmap || (lightmapIndex == p.lightmapIndex && st.x == p.st.x && st.y == p.st.y &&
                                 st.z == p.st.z && st.w == p.st.w);
    }
};

// Counts the record into the running batch, or flushes the batcher and
// starts a new batch with its key.
void JoinOrStartBatch(PrePassState& state, const RenderObjectData& rec, const PrePassBatchKey& key,
                      PrePassBatchKey& previous, int& batchCount, bool withLightmap)
{
    // A static batch index of 0 means the record is not statically batched, and it then starts a
    // new batch even when its key equals the previous one.
    if (rec.visibleNode->renderer->GetStaticBatchIndex() != 0 && key.Continues(previous, withLightmap))
    {
        // The count is 0 for the record that opens a batch, so four matching records see 0, 1, 2
        // and 3. The callers set the pass state while it is at most 1, that is for the first two,
        // and the rest draw with what is already set.
        ++batchCount;
        return;
    }
    // What was gathered so far must be drawn before the caller changes LOD fade, material
    // overrides or pass state for the next record.
    state.batcher->Flush();
    previous = key;
    batchCount = 0;
}
} // namespace

void SetGlobalRenderTexture(int32_t id, const RenderTexture& texture, bool depth)
{
    // The texture must have a non-zero width and height, as both are divided by to give the texel
    // size.
    const int w = texture.GetPixelWidth(), h = texture.GetPixelHeight();
    Glimweave::GetGlobalProperties().SetTextureWithID(id,
                                                      depth ? texture.GetSecondaryTextureID() : texture.GetTextureID(),
                                                      w, h, 1.0f / float(w), 1.0f / float(h), 1.0f, 1.0f);
}

LayerStencilBits BuildLayerStencilBits(uint32_t mask)
{
    LayerStencilBits bits;
    bits.mask = mask;
    std::fill(bits.bitOfLayer, bits.bitOfLayer + 32, -1);
    // Layer bits are handed out downwards from 3 to 0, which keeps them clear of the flags in the
    // upper four bits. A mask of 0x26 (layers 1, 2 and 5) gives layer 1 bit 3, layer 2 bit 2 and
    // layer 5 bit 1.
    int next = 3;
    for (int layer = 0; layer < 32; ++layer)
    {
        if (!(mask & (1u << layer)))
            continue;
        if (bits.count < 4)
            bits.bitOfLayer[layer] = next--;
        // Counts the layers that got no bit too: with six layers in the mask it ends at 6, and the
        // last two keep -1. A count above 4 thus tells that the stencil can't express every layer.
        ++bits.count;
    }
    return bits;
}

bool ComparePrePassObjects(const RenderObjectData& a, const RenderObjectData& b)
{
    // The order puts records that can share a batch next to each other, since a batch only ever
    // continues from the record just before. Equal records compare false both ways, as std::sort
    // requires.
    if (int c = CompareLayerOrderQueue(a, b))
        return c < 0;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex;
    if (a.material != b.material)
        return InstanceIDOrZero(a.material) < InstanceIDOrZero(b.material);
    return a.distance > b.distance;
}

ReceiverBounds::ReceiverBounds()
{
    // The box starts inside out, so the first box added replaces both corners without a special
    // case.
    const float inf = std::numeric_limits<float>::infinity();
    min = Vector3f(inf, inf, inf);
    max = Vector3f(-inf, -inf, -inf);
}

bool ReceiverBounds::IsEmpty() const
{
    const float inf = std::numeric_limits<float>::infinity();
    return (min.x == inf && min.y == inf && min.z == inf) || (max.x == -inf && max.y == -inf && max.z == -inf);
}

void ReceiverBounds::Encapsulate(const AABB& box)
{
    // From the empty state, a box with centre 2 and extent 1 on an axis gives 1 to 3. Adding one
    // with centre 5 and extent 1 widens that to 1 to 6.
    const Vector3f lo = box.m_Center - box.m_Extent, hi = box.m_Center + box.m_Extent;
    min = Vector3f(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
    max = Vector3f(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
}

// Lays down normals and depth and stamps each pixel's stencil with what the lighting pass must
// know about its object. It also fills leftovers and grows the receiver box. The returned normals
// buffer belongs to the loop's temporaries, so the caller doesn't release it; null means it could
// not be made and nothing was drawn or added to leftovers.
RenderTexture* RenderPrePassBase(PrePassState& state, const PrePassTargets& targets, const LayerStencilBits& bits,
                                 RenderObjectDataList& leftovers, ReceiverBounds& receivers)
{
    RenderLoop& loop = *state.loop;
    GfxDevice& device = GetGfxDevice();
    // Without shadow cull data the distance is 0, so just the boxes that reach the camera plane or
    // lie behind it count as within shadow range.
    const float shadowDistance = loop.shadowCullData ? loop.shadowCullData->shadowDistance : 0.0f;
    device.SetNormalizationAndWinding(0, false);

    StencilStateDesc desc;
    desc.Clear();
    desc.stencilEnable = 1;
    desc.readMask = 0xFF;
    desc.writeMask = kPrePassBaseWriteMask;
    desc.stencilFuncFront = desc.stencilFuncBack = kFuncAlways;
    // The reference replaces the stencil only where the depth test passes. A hidden surface keeps
    // its hands off, so the value left in a pixel belongs to the surface that is seen there.
    desc.stencilPassOpFront = desc.stencilPassOpBack = kStencilOpReplace;
    desc.stencilFailOpFront = desc.stencilFailOpBack = kStencilOpKeep;
    desc.stencilZFailOpFront = desc.stencilZFailOpBack = kStencilOpKeep;
    const DeviceStencilState* stencil = device.CreateStencilState(desc);

    RenderTexture* normals = ScreenTemporary(0, 0);
    if (!normals)
        return nullptr;
    // A camera that clears nothing and shares its own depth buffer must keep the depth already in
    // it, so only the normals are cleared. A private depth buffer holds nothing worth keeping and
    // is cleared in full.
    const bool keepTarget = loop.camera->GetClearFlags() == kCameraClearNothing && !targets.privateDepth;
    RenderSurfaceHandle color = normals->GetColorSurface();
    RenderTexture::SetActiveTargets(1, &color, targets.depth->GetDepthSurface(), normals, 0, -1, keepTarget ? 4 : 12);
    loop.AddTemporary(normals);
    const float black[4] = {0, 0, 0, 0};
    // Where the stencil is cleared, 0 marks a pixel no pre-pass record has drawn, as each
    // reference below has the drawn bit set.
    device.Clear(keepTarget ? kGfxClearColor : kGfxClearAll, black, 1.0f, 0);
    device.SetViewMatrix(loop.worldToCamera);

    const LightmapSettings* lightmaps = GetLightmapSettings();
    const LightProbes* probes = GetLightProbes();
    // Missing lightmap settings count as a mode other than 1, so probes alone are enough to make
    // this true.
    const bool probesOutsideDual =
        probes && probes->GetProbeCount() > 0 && !(lightmaps && lightmaps->GetLightmapsMode() == 1);
    const Matrix4x4f& view = loop.worldToCamera;

    PrePassBatchKey previous;
    int batchCount = 0, lastPass = -1, lastRef = -1;
    const VertexChannelMap* channels = nullptr;

    for (RenderObjectData& rec : *state.objects)
    {
        const VisibleNode& node = *rec.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int sub = PrePassSubShader(rec);
        const Vector3f& e = node.worldAABB.m_Extent;
        // Half the box's size along the view's depth axis. A view turned 45 degrees about y has a
        // row of about (0.71, 0, 0.71), so extents (1, 2, 1) reach 1.41.
        const float reach =
            std::fabs(view.Get(2, 0)) * e.x + std::fabs(view.Get(2, 1)) * e.y + std::fabs(view.Get(2, 2)) * e.z;
        // Tests the near side of the box, not its centre. With a reach of 1.41 and a shadow
        // distance of 50, a depth of 51 is still within (49.59), while 52 is beyond (50.59).
        const bool withinShadow = rec.viewDepth <= shadowDistance || rec.viewDepth - reach <= shadowDistance;
        if (sub < 0)
        {
            // Leftovers can receive shadows as well, so the receiver box handed to the lighting
            // pass has to cover them.
            if (withinShadow && renderer.GetReceiveShadows())
                receivers.Encapsulate(node.worldAABB);
            leftovers.push_back(rec);
            continue;
        }
        // Comes before the LOD and override calls because it may flush records that need the old
        // values. The tiling is left at zero as this pass doesn't compare lightmaps.
        JoinOrStartBatch(state, rec, PrePassBatchKey(rec, sub, Vector4f(0, 0, 0, 0)), previous, batchCount, false);
        SetLODFadeAndScale(node.lodFade, node.invScale);
        const CustomPropertiesScope overrides =
            renderer.ApplyCustomPropertiesToMaterial(*rec.material, rec.shader, sub);

        // Builds the stencil reference. A real-time lit object within shadow range whose layer
        // owns bit 3 gets 0x80 + 0x40 + 0x08 = 0xC8; a lightmapped one beyond the range with no
        // layer bit gets 0x80 + 0x20 = 0xA0.
        int base = kPrePassStencilDrawn;
        const bool probeLit =
            probesOutsideDual && renderer.GetRendererType() != kRendererIntermediate && renderer.UsesLightProbes();
        // Lightmapped and probe-lit objects go without this bit, so the light passes can tell them
        // from purely real-time ones.
        if (!renderer.IsLightmappedForRendering() && !probeLit)
            base |= kPrePassStencilRealtimeLit;
        if (!withinShadow)
            base |= kPrePassStencilBeyondShadows;
        const int layer = renderer.GetLayer();
        // The range test guards the 32-entry table. A layer that no light leaves out, or one past
        // the first four, yields -1 and adds nothing.
        const int layerBit = layer >= 0 && layer < 32 ? bits.bitOfLayer[layer] : -1;
        const int ref = base | (layerBit >= 0 ? 1 << layerBit : 0);

        const Glimweave::SubShader& subShader = rec.shader->GetIntShader()->GetSubShader(sub);
        for (int i = 0; i < subShader.GetPassCount(); ++i)
        {
            if (subShader.GetPass(i)->GetLightMode() != Glimweave::kLightModePrePassBase)
                continue;
            // The reference is compared here because the batch key doesn't hold it: two records
            // with equal keys can sit on different layers, and sharing a batch would stamp one
            // with the other's bits.
            const bool same = i == lastPass && ref == lastRef;
            if (!same)
            {
                state.batcher->Flush();
                batchCount = 0;
            }
            // When this is skipped, channels still holds the result of the last pass that was set,
            // which the later records of the batch use.
            if (!same || batchCount <= 1)
            {
                device.SetStencilState(stencil, ref);
                device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
                channels = rec.material->SetPassWithShader(i, rec.shader, sub);
                lastPass = i;
                lastRef = ref;
            }
            // Unlike leftovers, drawn records widen the box whatever their distance or their
            // receive-shadows setting.
            receivers.Encapsulate(node.worldAABB);
            if (channels)
                state.batcher->Add(&renderer, rec.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    state.batcher->Flush();
    return normals;
}

// Draws the same records in the same order into the camera's target, now with the light buffer,
// lightmaps and probe or ambient light. It must run after the lighting pass, and it leaves sRGB
// writing off.
void RenderPrePassFinal(PrePassState& state, const PrePassTargets& targets, RenderTexture* lightBuffer, bool usingHDR,
                        bool linear)
{
    RenderLoop& loop = *state.loop;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const PrePassIDs& ids = PrePassIDsOnce();
    device.SetNormalizationAndWinding(0, false);
    RenderTexture* target = targets.current;
    RenderTexture::SetActive(target, 0, -1, 0);
    if (!target)
        SetViewportFromRect(camera.GetPixelRect(false));
    // Conversion on write is for linear rendering without HDR only, and a render texture must
    // itself be an sRGB one. Drawing without a render texture passes that last test.
    device.SetSRGBWrite(!usingHDR && linear && (!target || target->GetSRGBReadWrite()));
    // A current target without a depth buffer of its own that the lights
    // could read kept its depth private: its own depth buffer starts clear.
    camera.ClearNoSkybox(!targets.privateDepth);

    Glimweave::PropertySheet& globals = Glimweave::GetGlobalProperties();
    // The global is set even without a light buffer, so the shaders don't read a texture bound
    // earlier.
    if (lightBuffer)
        SetGlobalRenderTexture(ids.lightBuffer, *lightBuffer, false);
    else
        globals.SetTextureWithPlacement(ids.lightBuffer, usingHDR ? GetBuiltinBlackTexture() : GetBuiltinWhiteTexture(),
                                        1, 1, 0, 0);
    // Keywords are global and outlast this call, so the HDR one is set either way and not just
    // switched on.
    if (usingHDR)
        g_ShaderKeywords.Enable(ids.hdrKeyword);
    else
        g_ShaderKeywords.Disable(ids.hdrKeyword);

    LightProbes* probes = GetLightProbes();
    const bool probesPresent = probes && probes->GetProbeCount() > 0;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBAf(0, 0, 0, 0);
    // Scaled once for all records and added to the first coefficient of each colour channel below.
    // An ambient value of 0.2 adds about 0.709.
    const float a[3] = {ambient.r * 3.5449078f, ambient.g * 3.5449078f, ambient.b * 3.5449078f};
    const LightmapSettings* lightmaps = GetLightmapSettings();

    PrePassBatchKey previous;
    int batchCount = 0, lastPass = -1;
    const VertexChannelMap* channels = nullptr;

    for (const RenderObjectData& rec : *state.objects)
    {
        const int sub = PrePassSubShader(rec);
        if (sub < 0)
            continue;
        const VisibleNode& node = *rec.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        // Records with a static batch index share one identity tiling, so between them the
        // lightmap comparison in the key comes down to the lightmap index.
        const Vector4f st = rec.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapTilingOffset();
        JoinOrStartBatch(state, rec, PrePassBatchKey(rec, sub, st), previous, batchCount, true);
        SetLODFadeAndScale(node.lodFade, node.invScale);
        const CustomPropertiesScope overrides =
            renderer.ApplyCustomPropertiesToMaterial(*rec.material, rec.shader, sub);

        const Glimweave::SubShader& subShader = rec.shader->GetIntShader()->GetSubShader(sub);
        for (int i = 0; i < subShader.GetPassCount(); ++i)
        {
            if (subShader.GetPass(i)->GetLightMode() != Glimweave::kLightModePrePassFinal)
                continue;
            const bool same = i == lastPass;
            // The pass index alone decides here, as this pass sets no stencil reference per
            // record.
            if (!same)
            {
                state.batcher->Flush();
                batchCount = 0;
            }
            if (!same || batchCount <= 1)
            {
                // Lightmaps, harmonics and world matrix go in before SetPassWithShader. Records
                // further into a batch reuse them, which is why the key compares the lightmap
                // index and tiling in this pass.
                SetupObjectLightmaps(lightmaps, rec.lightmapIndex, st, false);
                // Starts at zero, so a record that uses no probes is left with the ambient term
                // alone.
                float sh[27] = {};
                if (probesPresent && renderer.GetRendererType() != kRendererIntermediate && renderer.UsesLightProbes())
                {
                    // The cast depends on the test above having ruled out intermediate renderers.
                    Renderer& r = static_cast<Renderer&>(renderer);
                    int cell = -1;
                    probes->GetInterpolatedLightProbe(r.GetLightProbeSamplePosition(node.worldAABB.m_Center), &r, sh,
                                                      cell);
                }
                // Added after the probe lookup, which fills the same array, so ambient comes on
                // top of the probe light.
                sh[0] += a[0];
                sh[1] += a[1];
                sh[2] += a[2];
                SetSHConstants(sh);
                device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
                channels = rec.material->SetPassWithShader(i, rec.shader, sub);
            }
            lastPass = i;
            if (channels)
                state.batcher->Add(&renderer, rec.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    // The last batch has to be drawn while sRGB writing is still as chosen above.
    state.batcher->Flush();
    device.SetSRGBWrite(false);
}

namespace
{
// The depth of the records the forward loop will draw, into the shared
// depth buffer, so that screen-space shadows fall on them too.
void RenderLeftoverDepth(RenderLoop& loop, const PrePassTargets& targets, RenderTexture* normals,
                         const RenderObjectDataList& leftovers, const VisibleLightSet& lights)
{
    if (!gGraphicsCaps.supportsDepthTextures || leftovers.empty())
        return;
    const int mode = loop.camera->GetDepthTextureMode();
    bool mainShadowed = false;
    // The main light, when there is one, is read from the first entry of the list. Only a
    // directional light that casts shadows counts here.
    if (lights.hasMainLight && !lights.lights.empty() && lights.lights[0].light)
    {
        const Light& main = *lights.lights[0].light;
        mainShadowed = main.GetType() == kLightDirectional && main.GetShadows() != 0;
    }
    if (!mainShadowed && !(mode & 1))
        return;
    Shader* depthShader = GetDepthTextureShader();
    if (!depthShader)
        return;
    RenderObjectDataList list;
    for (const RenderObjectData& rec : leftovers)
    {
        // When the camera asks for a depth texture (bit 1), every leftover goes in. Otherwise the
        // main light's shadows are the only reason to be here, so just shadow receivers with a
        // sub-shader in path slot 2 are drawn.
        if (mode & 1)
        {
            list.push_back(rec);
            continue;
        }
        Glimweave::IntShader* shader = rec.shader ? rec.shader->GetIntShader() : nullptr;
        if (rec.visibleNode->renderer->GetReceiveShadows() && shader && shader->GetPathSubShader(2) >= 0)
            list.push_back(rec);
    }
    if (list.empty())
        return;
    RenderSurfaceHandle color = normals->GetColorSurface();
    // Nothing is cleared, so these records are added to the depth the base pass wrote. The
    // lighting pass reads that same surface.
    RenderTexture::SetActiveTargets(1, &color, targets.depth->GetDepthSurface(), targets.depth, 0, -1, 0);
    RenderRecordsWithReplacement(list, depthShader, "RenderType");
}

// The depth-normals texture from the depth and normals just drawn.
RenderTexture* CombineDepthNormals(RenderLoop& loop, const PrePassTargets& targets)
{
    static int combineID = 0;
    RenderTexture* result = nullptr;
    // Without the material or the temporary the result is null, and the global texture keeps what
    // it had.
    if (Material* combine = EngineMaterial(combineID, "Hidden/Internal-CombineDepthNormals"))
    {
        result = ScreenTemporary(0, 0);
        if (result)
        {
            RenderTexture::SetActive(result, 0, -1, 0);
            const float clear[4] = {0.5f, 0.5f, 1, 1};
            GetGfxDevice().Clear(kGfxClearColor, clear, 1, 0);
            DrawFullScreenPass(*combine, 0);
            loop.AddTemporary(result);
            SetGlobalRenderTexture(PrePassIDsOnce().depthNormals, *result, false);
        }
    }
    // Runs on failure too, so the caller finds the camera's target current whatever happened
    // above.
    RenderTexture::SetActive(targets.current, 0, -1, 0);
    return result;
}

// The depth-stencil texture the base and light passes share (see
// PrePassTargets).
PrePassTargets ChooseTargets(RenderLoop& loop)
{
    PrePassTargets targets;
    targets.current = loop.camera->GetCurrentTargetTexture();
    RenderTexture* t = targets.current;
    // Created before the test below, which asks for its depth surface.
    if (t && !t->IsCreated())
        t->Create();
    if (t && t->GetDepthSurface() && t->IsDepthTexture() && RenderTexture::SupportsStencil(t))
    {
        targets.depth = t;
        return targets;
    }
    // Depth format 2: 24 bits with stencil.
    targets.depth = ScreenTemporary(2, 0);
    // Set even if the allocation failed. Callers must look at depth for null first, and only then
    // does this flag mean anything.
    targets.privateDepth = true;
    if (targets.depth)
        loop.AddTemporary(targets.depth);
    return targets;
}
} // namespace

Material* EngineMaterial(int& cachedID, const char* shaderName)
{
    // The cache holds an instance id and not a pointer, so a material destroyed in the meantime
    // comes back as null and is made again. An id of 0 is never looked up.
    if (Material* cached = cachedID ? static_cast<Material*>(PPtr<Object>(cachedID).Dereference()) : nullptr)
        return cached;
    cachedID = 0;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(shaderName) : nullptr;
    Material* made = shader ? Material::CreateMaterial(shader, 13) : nullptr;
    cachedID = made ? made->GetInstanceID() : 0;
    return made;
}

void RenderPrePassLoop(RenderLoop& loop, RenderObjectDataList& objects, RenderObjectDataList& leftovers,
                       RenderTexture*& normalsBuffer, RenderTexture*& depthNormals, RenderTexture*& mainShadow,
                       const VisibleLightSet& lights, bool linear, bool& plainTarget)
{
    // Outputs are reset first, so each early return below leaves them defined.
    normalsBuffer = nullptr;
    depthNormals = nullptr;
    mainShadow = nullptr;
    plainTarget = false;
    if (!IsGfxDevice() || !loop.camera)
        return;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    const PrePassIDs& ids = PrePassIDsOnce();
    BatchRenderer batcher;
    // Sorts the caller's own list in place. The base and final passes both walk this order, and
    // the forward fallbacks receive it too.
    std::sort(objects.begin(), objects.end(), ComparePrePassObjects);
    PrePassState state;
    state.loop = &loop;
    state.objects = &objects;
    state.batcher = &batcher;

    Vector4f fade, centre;
    CalculateShadowFade(camera, 1.0f, fade, centre);
    SetBuiltinVector(ids.lightmapFade, fade.x, fade.y, fade.z, fade.w);
    SetBuiltinVector(ids.shadowFadeCenter, centre.x, centre.y, centre.z, centre.w);
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBAf(0, 0, 0, 0);
    SetBuiltinVector(ids.ambient, ambient.r, ambient.g, ambient.b, ambient.a);

    const PrePassTargets targets = ChooseTargets(loop);
    if (!targets.depth)
    {
        // Without a depth-stencil target nothing can be lit deferred: the
        // forward loop draws everything.
        leftovers.insert(leftovers.end(), objects.begin(), objects.end());
        return;
    }

    uint32_t unlitMask = 0;
    // Goes over all lights of the manager, not just the visible ones in lights.
    const std::vector<Light*> all = GetLightManager().GetAllLights();
    if (!all.empty())
    {
        uint32_t lit = 0xFFFFFFFFu;
        for (const Light* light : all)
        {
            const uint32_t mask = light->GetCullingMask();
            // A layer stays lit only if each light's mask has it. Masks 0xFFFFFFFF and 0xFFFFFEFF
            // leave 0xFFFFFEFF, so unlitMask is 0x100 and layer 8 gets a stencil bit. A mask of 0
            // is skipped, as it would mark all 32 layers and use up the four bits.
            lit &= mask == 0 ? 0xFFFFFFFFu : mask;
        }
        unlitMask = ~lit;
    }
    const LayerStencilBits bits = BuildLayerStencilBits(unlitMask);

    // Off while the loop's own stencil values are written and read. It is a global, so both ways
    // out from here must switch it on again.
    Glimweave::g_PassStencilAllowed = false;
    ReceiverBounds receivers;
    RenderTexture* normals = RenderPrePassBase(state, targets, bits, leftovers, receivers);
    normalsBuffer = normals;
    if (!normals)
    {
        Glimweave::g_PassStencilAllowed = true;
        // The base pass may have been meant to split the list, but without normals nothing is lit
        // deferred, so leftovers is rebuilt to hold every record.
        leftovers.clear();
        leftovers.insert(leftovers.end(), objects.begin(), objects.end());
        return;
    }
    // Has to come between the base and lighting passes: it tests against the base depth, and the
    // lights then read the joined result.
    RenderLeftoverDepth(loop, targets, normals, leftovers, lights);

    RenderTexture* lightBuffer = nullptr;
    RenderPrePassLighting(state, lights, targets.depth, normals, lightBuffer, fade, bits, receivers, mainShadow);
    Glimweave::g_PassStencilAllowed = true;

    // The stencil can go only now, since the lighting pass reads the flags and layer bits stamped
    // by the base pass.
    if (camera.GetClearStencilAfterLightingPass())
    {
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearStencil, black, 1, 0);
    }
    RenderPrePassFinal(state, targets, lightBuffer, camera.GetUsingHDR(), linear);
    if (lightBuffer)
    {
        device.SetSurfaceParams(lightBuffer->GetColorSurface(), 0, -4);
        device.SetSurfaceParams(lightBuffer->GetDepthSurface(), 0, -4);
        // The light buffer joins the loop's temporaries after the final pass has read it. Until
        // then this function is its holder.
        loop.AddTemporary(lightBuffer);
    }
    // Bit 2 of the mode asks for depth and normals in one texture. This comes after the final pass
    // because it switches the render target and then makes the camera's target current again.
    if (camera.GetDepthTextureMode() & 2)
        depthNormals = CombineDepthNormals(loop, targets);
    // Put back for whatever draws next, such as the forward loop over the leftovers.
    device.SetViewMatrix(loop.worldToCamera);
    device.SetNormalizationAndWinding(0, false);
}

DeferredDepthTargets RenderDeferredOpaqueHalf(RenderLoop& loop, CameraCullOutput& cull, bool linear)
{
    RenderObjectDataList leftovers;
    RenderTexture *normals = nullptr, *depthNormals = nullptr, *mainShadow = nullptr;
    bool plainTarget = false;
    RenderPrePassLoop(loop, loop.opaqueList, leftovers, normals, depthNormals, mainShadow, cull.visibleLights, linear,
                      plainTarget);
    DeferredDepthTargets targets;
    targets.depth = normals;
    targets.depthNormals = depthNormals;
    targets.plainTarget = plainTarget;
    // Also the path taken when the deferred loop gave up early: leftovers then holds the full
    // list, the forward loop draws all of it, and the depth targets passed on are null.
    if (!leftovers.empty())
    {
        RenderForwardLoop(loop, leftovers, true, linear, false);
        RenderLoop::RenderDepthTextures(*loop.camera, normals, depthNormals, leftovers, plainTarget, true,
                                        kRenderSetTarget);
    }
    return targets;
}
