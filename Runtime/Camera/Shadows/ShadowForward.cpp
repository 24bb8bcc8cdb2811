/*
 * Renders the shadow map of one light for forward rendering and, for directional lights where the
 * device supports it, turns it into a screen-space shadow texture. RenderLightShadowMap drives
 * this: it renders the map, then may pass it to CollectScreenSpaceShadows, which draws the
 * receivers with their collector passes and can blur the result. SetupShadowMapForLight supplies
 * the shader values that the collection reads. The cascade values must come from the
 * ShadowCullData copy that went through RenderShadowMap, so that step has to run first.
 */
#include "Runtime/Camera/Shadows/ShadowForward.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Korva::Material;

namespace
{
void GrowBounds(MinMaxAABB& box, float amount)
{
    const Vector3f d(amount, amount, amount);
    box.m_Min = box.m_Min - d;
    box.m_Max = box.m_Max + d;
}
} // namespace

void SetupShadowMapForLight(const Camera& camera, const Light& light, RenderTexture* map, const Matrix4x4f& matrix,
                            bool dualLightmaps)
{
    // The ids are looked up on the first call and kept in statics for later ones.
    static const int world2Shadow = ShadowBuiltinMatrix("korva_World2Shadow");
    static const int positionRange = ShadowBuiltinVector("_LightPositionRange");
    static const int lightmapFade = ShadowBuiltinVector("korva_LightmapFade");
    static const int shadowData = ShadowBuiltinVector("_LightShadowData");
    static const int fadeCenter = ShadowBuiltinVector("korva_ShadowFadeCenterAndType");
    static const int offsets0 = ShadowBuiltinVector("_ShadowOffsets0");
    static FastPropertyName mapName;
    static const int mapID = mapName.SetFromString("_ShadowMapTexture");

    SetBuiltinMatrix(world2Shadow, matrix);
    Glimweave::GetGlobalProperties().SetTexture(mapID, map);
    if (light.GetType() == kLightPoint)
    {
        const Vector3f p = light.GetWorldPosition();
        SetBuiltinVector(positionRange, p.x, p.y, p.z, 1.0f / light.GetRange());
    }
    Vector4f fade, centre;
    CalculateShadowFade(camera, light.GetShadowSettings().m_Strength, fade, centre);
    SetBuiltinVector(lightmapFade, fade.x, fade.y, fade.z, fade.w);
    // With dualLightmaps the ramp in z and w becomes a constant 0, while korva_LightmapFade above
    // still gets the real values.
    SetBuiltinVector(shadowData, fade.x, fade.y, dualLightmaps ? 0.0f : fade.z, dualLightmaps ? 0.0f : fade.w);
    SetBuiltinVector(fadeCenter, centre.x, centre.y, centre.z, centre.w);
    // The four offsets are half a texel towards each corner: a width of 1024 gives about 0.00049
    // to either side. A null map counts as 1 by 1, which avoids reading its size.
    const float w = map ? float(map->GetPixelWidth()) : 1.0f, h = map ? float(map->GetPixelHeight()) : 1.0f;
    SetBuiltinVector(offsets0 + 0, -0.5f / w, -0.5f / h, 0, 0);
    SetBuiltinVector(offsets0 + 1, 0.5f / w, -0.5f / h, 0, 0);
    SetBuiltinVector(offsets0 + 2, -0.5f / w, 0.5f / h, 0, 0);
    SetBuiltinVector(offsets0 + 3, 0.5f / w, 0.5f / h, 0, 0);
}

void RenderLightShadowMap(ForwardShadowRecord& record, const ShadowCullData& cameraData,
                          const RenderObjectDataList& objects, const std::vector<int>& insideShadowDistance,
                          bool softShadows, bool dualLightmapsInForward, bool firstHalf)
{
    // Cleared first, so the early return below leaves no texture from a previous call in the
    // record.
    record.texture = nullptr;
    if (!record.light || !record.light->light || !cameraData.camera)
        return;
    const Light& light = *record.light->light;
    Camera& camera = *cameraData.camera;
    // Changes the record's own bounds. A perfectly flat receiver gains a thickness of 0.02 and no
    // longer has an empty axis.
    GrowBounds(record.receiverBounds, 0.01f);
    SetShadowsKeywords(light.GetType(), light.GetShadows(), false, softShadows);
    GetGfxDevice().SetViewMatrix(camera.GetWorldToCameraMatrix());
    // The shadow-map renderer writes its cascade values into the copy.
    ShadowCullData data = cameraData;
    RenderTexture* map = RenderShadowMap(data, *record.light, record.receiverBounds, record.matrices);
    record.texture = map;
    // Other lights, and devices without this option, keep the plain shadow map as the record's
    // texture.
    if (map && light.GetType() == kLightDirectional && gGraphicsCaps.shadowKeywordOptionA)
    {
        SetShadowsKeywords(kLightDirectional, light.GetShadows(), false, softShadows);
        record.texture = CollectScreenSpaceShadows(camera, light, map, record.matrices, data, objects,
                                                   insideShadowDistance, !dualLightmapsInForward, firstHalf);
    }
    else
        SetNoShadowsKeywords();
}

// Returns the texture to use from now on. If the pool or the screen texture is not available, that
// is map itself, still held by the caller; otherwise map goes back to the pool and must not be
// used again.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const Light& light, RenderTexture* map,
                                         const Matrix4x4f matrices[4], const ShadowCullData& data,
                                         const RenderObjectDataList& objects, const std::vector<int>& inside,
                                         bool dualLightmaps, bool firstHalf)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return map;
    struct Entry
    {
        uint32_t key;
        uint32_t materialKey;
        int object;
    };
    std::vector<Entry> entries;
    entries.reserve(inside.size());
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    for (int index : inside)
    {
        const RenderObjectData& rec = objects[size_t(index)];
        if (!rec.material || !rec.shader || !rec.visibleNode)
            continue;
        const int sub = rec.subShaderIndex >= 0 ? rec.subShaderIndex : rec.shader->GetActiveSubShaderIndex();
        // Objects without a collector pass are left out, so they add nothing to the screen
        // texture.
        if (!rec.shader->GetShadowCollectorPass(sub))
            continue;
        BaseRenderer* renderer = rec.visibleNode->renderer;
        // Brings a stale transform up to date before the renderer goes into the sort key.
        if (renderer->m_TransformDirty)
            renderer->UpdateTransformInfo();
        const uint32_t key = ShadowDrawSortKey(*renderer, rec.visibleNode->transformType, worldToClip,
                                               rec.visibleNode->worldAABB.m_Center);
        entries.push_back({key, rec.material->GetShadowCollectorHash(), index});
    }
    // Sorting by material hash first puts objects that can share a pass next to each other, which
    // the batching below depends on.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.materialKey != b.materialKey ? a.materialKey < b.materialKey : a.key < b.key;
    });

    // The collection shares the camera's depth when the camera draws into a
    // plain render texture with depth.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const bool shareDepth = target && target->GetDepthFormat() != 0 && target->GetAntiAliasing() == 1;
    RenderTexture* screen = pool->Get(-1, -1, shareDepth ? 0 : 2, 0, 0, 1, 1);
    if (!screen)
        return map;
    if (shareDepth)
    {
        // Both textures are created before their surfaces are read, as the handles bound below
        // come from them.
        target = RenderTexture::EnsureCreated(target);
        screen = RenderTexture::EnsureCreated(screen);
        RenderSurfaceHandle color = screen->GetColorSurface();
        RenderTexture::SetActiveTargets(1, &color, target->GetDepthSurface(), screen, 0, -1, 0);
    }
    else
        RenderTexture::SetActive(screen, 0, -1, 0);
    const float white[4] = {1, 1, 1, 0};
    GfxDevice& device = GetGfxDevice();
    // With shared depth, the second half clears color alone and so keeps the depth already in the
    // camera's target. Pixels that no collector pass touches hold the clear color.
    device.Clear(shareDepth && !firstHalf ? kGfxClearColor : kGfxClearAll, white, 1.0f, 0);
    camera.SetupRender(0);
    // The first matrix goes into the single-matrix slot here; SetCascadeShaderValues below
    // receives all four.
    SetupShadowMapForLight(camera, light, map, matrices[0], dualLightmaps);
    Vector4f spheres[4];
    // The squared radius goes into w, so it can be compared with a squared distance without a
    // root.
    for (int i = 0; i < 4; ++i)
        spheres[i] = Vector4f(data.splitSpheres[i].center.x, data.splitSpheres[i].center.y,
                              data.splitSpheres[i].center.z, data.splitSpheres[i].radiusSq);
    SetCascadeShaderValues(matrices, data.splitDistances, spheres);
    light.ApplyLightColorAndCookie(1.0f);
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetObjectScaleParam(1.0f);

    BatchRenderer batch;
    const Entry* previous = nullptr;
    uint32_t previousHash = 0;
    const VertexChannelMap* channels = nullptr;
    for (const Entry& e : entries)
    {
        const RenderObjectData& rec = objects[size_t(e.object)];
        BaseRenderer* renderer = rec.visibleNode->renderer;
        const int sub = rec.subShaderIndex >= 0 ? rec.subShaderIndex : rec.shader->GetActiveSubShaderIndex();
        // Lives until the end of the iteration, so it spans both the pass setup and the draw.
        const CustomPropertiesScope overrides = renderer->ApplyCustomPropertiesToMaterial(*rec.material, rec.shader, sub);
        const uint32_t hash = renderer->GetCustomPropertiesHash();
        // Objects are drawn one by one when depth is shared, for the first entry, when the
        // property hash changes, or when the renderer has custom properties. The batch is flushed
        // first, because its pending draws belong to the pass set before.
        if (shareDepth || !previous || previousHash != hash || renderer->GetCustomProperties())
        {
            batch.Flush();
            channels = rec.material->SetShadowCollectorPassWithShader(rec.shader, sub);
            if (channels)
            {
                device.SetWorldMatrixAndType(rec.visibleNode->worldMatrix, rec.visibleNode->transformType);
                renderer->Render(rec.subsetIndex, *channels);
            }
        }
        else
        {
            // The low 14 bits of the key do not split a batch: 0x4001 and 0x7FFF both shift to 1
            // and can share one, while 0x8000 shifts to 2 and starts another. Otherwise the pass
            // and channels of the previous entry are reused.
            if ((previous->key >> 14) != (e.key >> 14) || previous->materialKey != e.materialKey)
            {
                batch.Flush();
                channels = rec.material->SetShadowCollectorPassWithShader(rec.shader, sub);
            }
            if (channels)
                batch.Add(renderer, rec.subsetIndex, channels, rec.visibleNode->worldMatrix,
                          rec.visibleNode->transformType);
        }
        // The pointer stays valid because entries is not changed after the sort.
        previous = &e;
        previousHash = hash;
    }
    // The last batch has to be drawn before map is released, since the collector passes use it as
    // their shadow texture.
    batch.Flush();
    pool->Release(map);
    // The blur may hand back a different texture, so its result replaces screen.
    if (light.GetShadows() == 2 && AreSoftShadowsAllowed())
        screen = BlurScreenSpaceShadows(screen, camera.GetFar(), light.GetShadowSettings().m_Softness,
                                        light.GetShadowSettings().m_SoftnessFade);
    return screen;
}
