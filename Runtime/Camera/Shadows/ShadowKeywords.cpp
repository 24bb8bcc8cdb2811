/*
 * Prepares what shadow-receiving shaders read: the global shadow keywords, the cascade layout as
 * built-in values, and a blurred copy of the screen-space shadows. The two keyword setters share
 * one index table and write every keyword in it, on or off, so nothing set for the previous light
 * carries over to the next. Names are turned into indices or ids on first use and kept in statics.
 * The blur draws its source into a second pooled texture and swaps the two, so a caller must go on
 * with the returned pointer and not with the one it passed in.
 */
#include "Runtime/Camera/Shadows/ShadowKeywords.h"

#include <algorithm>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Korva::Material;

namespace
{

int PropertyID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

// The eight blur sample offsets.
const float kBlurOffsets[8][2] = {{-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},
                                  {0.599230f, -0.881100f},  {-0.288248f, -0.855525f}, {0.038728f, 0.890072f},
                                  {0.954100f, -0.130284f},  {-0.455428f, 0.317178f}};

// The blur materials, made on first use; a missing shader is looked for
// again on the next call.
Material* g_BlurMaterial = nullptr;
Material* g_RotatedBlurMaterial = nullptr;

// The slot is a reference to the pointer, so the material made here lands in the caller's global
// and later calls return it without asking the script mapper.
Material* BlurMaterial(Material*& slot, const char* shaderName)
{
    if (!slot)
        if (ScriptMapper* mapper = GetScriptMapper())
            if (Shader* shader = mapper->FindShader(shaderName))
                slot = Material::CreateMaterial(shader, 13);
    return slot;
}
} // namespace

int ShadowBuiltinVector(const char* name)
{
    // The lookup's own result is ignored, so index needs a defined value in case nothing is
    // written to it.
    int index = 0;
    FindBuiltinVectorParam(name, index);
    return index;
}

int ShadowBuiltinMatrix(const char* name)
{
    int index = 0;
    FindBuiltinMatrixParam(name, index);
    return index;
}

uint32_t ShadowDrawSortKey(const BaseRenderer& renderer, int transformType, const Matrix4x4f& worldToClip,
                           const Vector3f& c)
{
    // Only rows 2 and 3 of the matrix are multiplied out, because the key needs clip z and w but
    // not x and y.
    const float z =
        worldToClip.Get(2, 0) * c.x + worldToClip.Get(2, 1) * c.y + worldToClip.Get(2, 2) * c.z + worldToClip.Get(2, 3);
    const float w =
        worldToClip.Get(3, 0) * c.x + worldToClip.Get(3, 1) * c.y + worldToClip.Get(3, 2) * c.z + worldToClip.Get(3, 3);
    // A centre with w of 0 has no projected depth; it gets 0 rather than a division by zero.
    const float depth = w != 0.0f ? z / w : 0.0f;
    // Both ends are clamped before the cast, as converting an out-of-range float to an unsigned
    // integer is undefined. A depth of 0.5 gives 8191.
    const uint32_t depthKey = depth > 1.0f ? 0x3FFFu : uint32_t(std::max(0.0f, depth) * 16383.0f);
    // Mesh key in bits 16 to 31, transform kind in bits 14 and 15, depth in the low 14, so equal
    // meshes sort together and depth only breaks ties. Mesh key 3, kind 1 and depth 0.5 give
    // 0x35FFF. RenderShadowCasters shifts the depth away by 14 bits, so the layout and that shift
    // must change together.
    return ((renderer.GetMeshSortKey() & 0xFFFFu) << 16) | ((uint32_t(transformType) & 3u) << 14) | depthKey;
}

const ShadowKeywordIndices& GetShadowKeywordIndices()
{
    // The values fill the struct by position, so their order must stay that of its fields: off,
    // depth, screen, cube, soft, splitSpheres, native.
    static const ShadowKeywordIndices indices = {
        ShaderKeywordFromName("SHADOWS_OFF"),  ShaderKeywordFromName("SHADOWS_DEPTH"),
        ShaderKeywordFromName("SHADOWS_SCREEN"), ShaderKeywordFromName("SHADOWS_CUBE"),
        ShaderKeywordFromName("SHADOWS_SOFT"), ShaderKeywordFromName("SHADOWS_SPLIT_SPHERES"),
        ShaderKeywordFromName("SHADOWS_NATIVE")};
    return indices;
}

int GetShadowProjectionParamsID()
{
    static const int id = PropertyID("_ShadowProjectionParams");
    return id;
}

void SetNoShadowsKeywords()
{
    const ShadowKeywordIndices& k = GetShadowKeywordIndices();
    g_ShaderKeywords.Enable(k.off);
    for (int index : {k.depth, k.screen, k.cube, k.soft, k.splitSpheres, k.native})
        g_ShaderKeywords.Disable(index);
}

void SetShadowsKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    const ShadowKeywordIndices& k = GetShadowKeywordIndices();
    ShaderKeywordSet& set = g_ShaderKeywords;
    set.Disable(k.off);
    // Cleared up front because the branches below only ever switch it on.
    set.Disable(k.native);
    if (shadowType == 2 && softAllowed)
        set.Enable(k.soft);
    else
        set.Disable(k.soft);
    QualitySettings* quality = GetQualitySettingsPtr();
    const int projection =
        quality && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().shadowProjection : 0;
    // Split spheres go with projection mode 1, the stable fit, which is the one where
    // FitDirectionalCascade computes a bounding sphere for each cascade.
    if (shadowType != 0 && lightType == 1 && projection == 1)
        set.Enable(k.splitSpheres);
    else
        set.Disable(k.splitSpheres);
    // Exactly one of screen, depth and cube is left on. The screen-space case is tested first, so
    // it wins over the light type.
    if (screenSpace)
    {
        set.Enable(k.screen);
        set.Disable(k.depth);
        set.Disable(k.cube);
        if (gGraphicsCaps.supportsShadowSamplers && !gGraphicsCaps.shadowKeywordOptionA)
            set.Enable(k.native);
    }
    else if (lightType == 2)
    {
        set.Enable(k.cube);
        set.Disable(k.depth);
        set.Disable(k.screen);
    }
    else
    {
        set.Enable(k.depth);
        set.Disable(k.cube);
        set.Disable(k.screen);
        // The device may refuse native comparison for spot lights.
        if (gGraphicsCaps.supportsShadowSamplers && !(lightType == 0 && gGraphicsCaps.shadowMapSizeOption))
            set.Enable(k.native);
    }
}

void SetCascadeShaderValues(const Matrix4x4f matrices[4], const float splits[5], const Vector4f spheres[4])
{
    static const int m1 = ShadowBuiltinMatrix("korva_World2Shadow1"), m2 = ShadowBuiltinMatrix("korva_World2Shadow2"),
                     m3 = ShadowBuiltinMatrix("korva_World2Shadow3");
    static const int nearSplits = ShadowBuiltinVector("_LightSplitsNear"), farSplits = ShadowBuiltinVector("_LightSplitsFar");
    static const int sphere0 = ShadowBuiltinVector("korva_ShadowSplitSpheres0");
    static const int radii = ShadowBuiltinVector("korva_ShadowSplitSqRadii");
    SetBuiltinMatrix(m1, matrices[1]);
    SetBuiltinMatrix(m2, matrices[2]);
    SetBuiltinMatrix(m3, matrices[3]);
    // Five boundaries describe four cascades: cascade i runs from splits[i] to splits[i + 1], so
    // the near vector takes entries 0 to 3 and the far vector entries 1 to 4.
    SetBuiltinVector(nearSplits, splits[0], splits[1], splits[2], splits[3]);
    SetBuiltinVector(farSplits, splits[1], splits[2], splits[3], splits[4]);
    // Counts on the four sphere vectors having consecutive indices, as only the first is looked up
    // by name.
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(sphere0 + i, spheres[i].x, spheres[i].y, spheres[i].z, spheres[i].w);
    // The squared radii are repeated in one vector, next to the w of each sphere.
    SetBuiltinVector(radii, spheres[0].w, spheres[1].w, spheres[2].w, spheres[3].w);
}

float ScreenSpaceShadowBlurScale(float viewportWidth, float viewportHeight)
{
    // 800 x 600 gives 1.25 x 1.25 = 1.5625, while 1280 x 720 gives 2 x 1.5 = 3 and is cut to 2.
    const float k = (viewportWidth / 640.0f) * (viewportHeight / 480.0f);
    return k < 1.0f ? 1.0f : std::min(k, 2.0f);
}

// Every early exit returns src itself, still owned by the caller; only a finished blur releases
// src and returns another texture.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* src, float farPlane, float softness, float softnessFade)
{
    if (!src || !IsGfxDevice())
        return src;
    Material* rotated = BlurMaterial(g_RotatedBlurMaterial, "Hidden/Shadow-ScreenBlurRotated");
    Material* plain = BlurMaterial(g_BlurMaterial, "Hidden/Shadow-ScreenBlur");
    Material* material = plain;
    float factor = 1.0f;
    // The rotated blur is preferred where its shader is supported, with a radius reduced to 0.8 of
    // the plain one's.
    if (rotated && rotated->GetShader() && rotated->GetShader()->IsSupported())
    {
        material = rotated;
        factor = 0.8f;
    }
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Without a blur shader the collected shadows stay as they are.
    if (!material || !pool)
        return src;
    static const int blurParams = PropertyID("korva_ShadowBlurParams");
    Glimweave::GetGlobalProperties().SetVector4(blurParams, 0.2f / farPlane, 4.0f * softnessFade / farPlane, 0, 0);
    src->SetFilterMode(0);
    RenderTexture* dst = pool->Get(-1, -1, 0, 0, 0, 1, 1);
    if (!dst)
        return src;
    RenderTexture::SetActive(dst, 0, -1, 12);
    GfxDevice& device = GetGfxDevice();
    // Wireframe would reduce the full-screen quad to its edges, so it is switched off and put back
    // after the draw.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);

    const PixelRect& viewport = GetRenderManager().GetCurrentViewport();
    const float radius = softness * factor * ScreenSpaceShadowBlurScale(float(viewport.width), float(viewport.height));
    static int offsetIDs[8];
    static bool haveIDs = false;
    if (!haveIDs)
    {
        for (int i = 0; i < 8; ++i)
            offsetIDs[i] = PropertyID(("_BlurOffsets" + std::to_string(i)).c_str());
        haveIDs = true;
    }
    // The offsets are in texels and are scaled to texture coordinates by the texel size. With a
    // radius of 2 and a width of 1024, the x offset 0.9541 becomes about 0.00186.
    for (int i = 0; i < 8; ++i)
        material->SetColor(offsetIDs[i], ColorRGBAf(kBlurOffsets[i][0] * radius * src->GetTexelSizeX(),
                                                    kBlurOffsets[i][1] * radius * src->GetTexelSizeY(), 0, 0));
    // The full-screen projection replaces the device matrices, which the caller's later draws
    // still need.
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    const float clearColor[4] = {1, 0, 1, 0};
    device.Clear(kGfxClearColor, clearColor, 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    static const int mainTex = PropertyID("_MainTex");
    material->SetTexture(mainTex, src);
    if (material->SetPass(0))
    {
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateTexCoordAll(0, 0, 0);
        device.ImmediateVertex(0, 0, 0);
        device.ImmediateTexCoordAll(1, 0, 0);
        device.ImmediateVertex(1, 0, 0);
        device.ImmediateTexCoordAll(1, 1, 0);
        device.ImmediateVertex(1, 1, 0);
        device.ImmediateTexCoordAll(0, 1, 0);
        device.ImmediateVertex(0, 1, 0);
        device.ImmediateEnd();
    }
    // Released only after the quad that samples it has been drawn, since the pool may hand it out
    // again.
    pool->Release(src);
    RestoreDeviceMatrices(saved);
    device.SetWireframe(wireframe);
    return dst;
}
