/*
 * Draws a light's shadow map and builds the matrices that take a world position to a place in it.
 * RenderShadowMap drives the work: it sets the cascade splits, picks a size and format, takes a
 * texture from the pool, gathers the casters, then calls RenderShadowCasters for each cube face,
 * for the single spot view or for each valid cascade tile. ShadowCullData carries splits, spheres
 * and the resolution shift from step to step, so these are filled in before the calls that receive
 * it. The view and projection must be on the device before the casters are drawn, because their
 * sort depth is computed from the device's matrices. A null result comes with four zero matrices
 * and no texture to release.
 */
#include "Runtime/Camera/Shadows/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Korva::Material;

namespace
{
const int kDeviceGLES20 = 8;
const int kDeviceGLES30 = 11;

// Gives the smallest power of two not below v: 600 becomes 1024 and 512 stays. Zero and negative
// values give 1, and the stop at 1 << 30 keeps the shift from overflowing a signed int.
int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Null when there is no quality level to read, so each caller supplies its own fallback.
const QualitySetting* CurrentQuality()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetQualitySettingsCount() > 0 ? &quality->GetCurrent() : nullptr;
}

// Clip space to texture space: scale 0.5 and offset 0.5 on x, y and z.
Matrix4x4f ClipToTexture()
{
    // Only six entries are written; the others rely on a new matrix being the identity. A clip
    // coordinate of -1 maps to 0 and 1 maps to 1.
    Matrix4x4f b;
    for (int i = 0; i < 3; ++i)
    {
        b.Get(i, i) = 0.5f;
        b.Get(i, 3) = 0.5f;
    }
    return b;
}

// World to a view looking along the light's forward axis from eye.
Matrix4x4f LightViewMatrix(const Vector3f& right, const Vector3f& up, const Vector3f& forward, const Vector3f& eye)
{
    Matrix4x4f view;
    // The third row is the negated forward axis, so what lies ahead of the eye has negative view
    // z: a point 5 units along forward gets z = -5. The spot light's view is flipped to the same
    // convention.
    const Vector3f rows[3] = {right, up, -forward};
    for (int r = 0; r < 3; ++r)
    {
        view.Get(r, 0) = rows[r].x;
        view.Get(r, 1) = rows[r].y;
        view.Get(r, 2) = rows[r].z;
        // Moves the eye to the origin: each row's offset is minus the eye's coordinate along that
        // axis.
        view.Get(r, 3) = -Dot(rows[r], eye);
    }
    return view;
}

void SetShadowProjectionParams(float nearPlane, float farPlane)
{
    // Near goes in y and far in z. The values are global, so they must be set again for each new
    // projection before its casters are drawn.
    Glimweave::GetGlobalProperties().SetVector4(GetShadowProjectionParamsID(), 0, nearPlane, farPlane, 0);
}

void SetLightShadowBias(float x, float y)
{
    static const int index = ShadowBuiltinVector("korva_LightShadowBias");
    SetBuiltinVector(index, x, y, 0, 0);
}

void ClearShadowTarget()
{
    // Depth is cleared to 1, the far end, so a texel no caster covers holds the greatest depth.
    const float white[4] = {1, 1, 1, 1};
    GetGfxDevice().Clear(kGfxClearAll, white, 1.0f, 0);
}

void SetViewProjection(const Matrix4x4f& view, const Matrix4x4f& projection)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    // Comes after both matrices so that the clip planes are not set while one of them is still the
    // old one.
    SetCameraWorldClipPlanes();
}

// The corners of a min/max box.
void BoxCorners(const MinMaxAABB& box, Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y,
                          (i & 4) ? box.m_Max.z : box.m_Min.z);
}

// Fits one directional cascade; false leaves it invalid.
bool FitDirectionalCascade(const ShadowCullData& data, const Camera& camera, int projectionMode, float fractionNear,
                           float fractionFar, const Vector3f axes[3], const MinMaxAABB& receivers,
                           const MinMaxAABB& casters, int tileWidth, int tileHeight, ShadowCascadeInfo& cascade)
{
    const float pn = data.projectionNear, pf = data.projectionFar;
    float effective = data.shadowDistance;
    // In this mode the shadow distance bounds a sphere and not a flat depth. The sphere has its
    // centre f x distance ahead of the camera and a radius of (1 - f) x distance.
    if (projectionMode == 1)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4Full(camera.CalculateProjectionMatrixWithNearFar(camera.GetNear(), camera.GetFar()), inverse);
        const Vector3f corner = inverse.MultiplyPoint3(Vector3f(1, 1, 1));
        // MultiplyPoint3 does no perspective divide, so w is summed here from the bottom row for
        // the point (1, 1, 1). A w near zero leaves the corner undivided.
        const float w = inverse.Get(3, 0) + inverse.Get(3, 1) + inverse.Get(3, 2) + inverse.Get(3, 3);
        const Vector3f viewCorner = std::fabs(w) > 1e-7f ? corner / w : corner;
        // The far corner's distance relative to the far plane: the length of a corner ray for each
        // unit of depth.
        const float k = Magnitude(viewCorner) / camera.GetFar();
        const float f = CalculateShadowSphereOffset(camera);
        const float k2 = k * k;
        if (k2 > 0.0f)
            effective = data.shadowDistance * (f + std::sqrt(k2 * (1 - f) * (1 - f) - k2 * f * f + f * f)) / k2;
    }
    // The share of the projection's depth range that has shadows. Cascade fractions count within
    // that share, so they are multiplied by r to become fractions of the whole frustum. With
    // planes at 1 and 101 and an effective distance of 51, r is 0.5, and a cascade ending at 1/3
    // stops at about 17.7.
    const float r = (effective - pn) / (pf - pn);
    // Written as a negated comparison so that a NaN is refused too.
    if (!(r > 1e-5f))
        return false;
    cascade.minViewDistance = pn + (pf - pn) * fractionNear * r;
    cascade.maxViewDistance = pn + (pf - pn) * fractionFar * r;
    Vector3f frustum[8], slice[8];
    GetFrustumCorners(data.shadowClipToWorld, frustum);
    SliceFrustumCorners(frustum, fractionNear * r, fractionFar * r, slice);

    const Vector3f& right = axes[0];
    const Vector3f& up = axes[1];
    const Vector3f& forward = axes[2];
    float minX, maxX, minY, maxY;
    if (projectionMode == 0)
    {
        // Close fit: the slice's light-space rectangle cut down to the
        // receivers' one.
        minX = minY = std::numeric_limits<float>::infinity();
        maxX = maxY = -std::numeric_limits<float>::infinity();
        for (const Vector3f& p : slice)
        {
            minX = std::min(minX, Dot(p, right));
            maxX = std::max(maxX, Dot(p, right));
            minY = std::min(minY, Dot(p, up));
            maxY = std::max(maxY, Dot(p, up));
        }
        Vector3f box[8];
        BoxCorners(receivers, box);
        float rMinX = std::numeric_limits<float>::infinity(), rMaxX = -rMinX, rMinY = rMinX, rMaxY = -rMinX;
        for (const Vector3f& p : box)
        {
            rMinX = std::min(rMinX, Dot(p, right));
            rMaxX = std::max(rMaxX, Dot(p, right));
            rMinY = std::min(rMinY, Dot(p, up));
            rMaxY = std::max(rMaxY, Dot(p, up));
        }
        // The overlap of the two rectangles: the larger of the minimums and the smaller of the
        // maximums. Fewer world units for the same tile mean finer texels.
        minX = std::max(minX, rMinX);
        maxX = std::min(maxX, rMaxX);
        minY = std::max(minY, rMinY);
        maxY = std::min(maxY, rMaxY);
        // No overlap means no receiver rectangle meets this slice. Fixed matrices are stored and
        // the cascade is left without being enabled, so RenderShadowMap skips its tile.
        if (!(minX < maxX) || !(minY < maxY))
        {
            cascade.lightMatrix.SetIdentity();
            cascade.projMatrix.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
            return false;
        }
    }
    else
    {
        // Stable fit: the bounding sphere of the slice, centred on the view
        // axis so that it does not change as the camera turns.
        const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
        const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
        Vector3f centre(0, 0, 0);
        Vector3f viewPoints[8];
        for (int i = 0; i < 8; ++i)
        {
            viewPoints[i] = worldToCamera.MultiplyPoint3(slice[i]);
            // Adds an eighth of each of the eight corners, which gives their average.
            centre = centre + viewPoints[i] * 0.125f;
        }
        float radius = 0.0f;
        for (const Vector3f& p : viewPoints)
            radius = std::max(radius, Magnitude(p - centre));
        // Back to world space, as RenderShadowMap copies the centre and squared radius into the
        // split spheres.
        cascade.outerSphereCenter = cameraToWorld.MultiplyPoint3(centre);
        cascade.outerSphereRadius = radius;
        const float cx = Dot(cascade.outerSphereCenter, right), cy = Dot(cascade.outerSphereCenter, up);
        minX = cx - radius;
        maxX = cx + radius;
        minY = cy - radius;
        maxY = cy + radius;
    }

    // Depth: everything that throws or receives a shadow.
    MinMaxAABB both = CombineMinMaxAABB(receivers, casters);
    Vector3f box[8];
    BoxCorners(both, box);
    // The range covers the whole of both bounds and not just the slice, because a caster outside
    // the slice but nearer the light can still throw a shadow into it.
    float minZ = std::numeric_limits<float>::infinity(), maxZ = -minZ;
    for (const Vector3f& p : box)
    {
        minZ = std::min(minZ, Dot(p, forward));
        maxZ = std::max(maxZ, Dot(p, forward));
    }

    // Moves the projection in whole texels so that edges do not crawl.
    const float width = maxX - minX, height = maxY - minY;
    float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
    // The world size of one texel. A width of 20 over 1024 texels gives 0.01953, and a centre at
    // 3.01 moves back to 3.0078, which is 154 whole texels. A size of zero is skipped, as fmod by
    // zero gives NaN.
    const float texelX = width / float(tileWidth), texelY = height / float(tileHeight);
    if (texelX > 0)
        cx -= std::fmod(cx, texelX);
    if (texelY > 0)
        cy -= std::fmod(cy, texelY);
    const float cz = (minZ + maxZ) * 0.5f;
    // Half the depth of the contents, kept above zero so that near and far stay apart even for a
    // flat scene facing the light.
    const float d = std::max((maxZ - minZ) * 0.5f, 1e-3f);
    const Vector3f centre = right * cx + up * cy + forward * cz;
    // The eye sits 1.1 d behind the centre, leaving a margin of 0.1 d at both ends. With d = 10
    // the contents lie 1 to 21 units from the eye, between planes at 1 and 22.
    const Vector3f eye = centre - forward * (1.1f * d);
    cascade.nearPlane = 0.1f * d;
    cascade.farPlane = 2.2f * d;
    cascade.projMatrix.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, cascade.nearPlane,
                                cascade.farPlane);
    cascade.lightMatrix = LightViewMatrix(right, up, forward, eye);
    // Applied from right to left: world to light view, then to clip space, then to the 0 to 1
    // texture range.
    cascade.shadowMatrix = MultiplyMatrices(ClipToTexture(), MultiplyMatrices(cascade.projMatrix, cascade.lightMatrix));
    cascade.enabled = true;
    return true;
}

// The fixed look of each cube face (+x, -x, +y, -y, +z, -z): right, up and
// forward axes of the face's view.
const Vector3f kCubeFaceAxes[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
};
} // namespace

void CalculateCascadeSplits(float nearPlane, float farPlane, int cascadeCount, float distances[5],
                            float fractions[5])
{
    // Any count other than 2 or 4 is treated as one cascade.
    const int c = cascadeCount == 4 || cascadeCount == 2 ? cascadeCount : 1;
    distances[0] = nearPlane;
    distances[c] = farPlane;
    fractions[0] = 0.0f;
    fractions[c] = 1.0f;
    if (c == 4)
    {
        // Each cascade is twice as deep as the one before: 1, 2, 4 and 8 fifteenths. From 1 to 151
        // the inner splits fall at 11, 31 and 71. Two cascades follow the same rule with thirds.
        fractions[1] = 1.0f / 15.0f;
        fractions[2] = 3.0f / 15.0f;
        fractions[3] = 7.0f / 15.0f;
    }
    else if (c == 2)
        fractions[1] = 1.0f / 3.0f;
    // Only entries 0 to c are written; RenderShadowMap fills in those after them.
    for (int i = 1; i < c; ++i)
        distances[i] = nearPlane + (farPlane - nearPlane) * fractions[i];
}

bool AreShadowsSupported()
{
    const GfxDeviceCaps& caps = gGraphicsCaps;
    // Cube map rendering is required whatever the light type, so a device without it gets no
    // shadows at all from this test.
    return caps.supportsRenderTextures && caps.supportsRenderToCubemap && caps.shaderCaps >= 20 &&
           caps.supportsDepthTextures && caps.npotRenderTextureSupport != 0;
}

bool AreSoftShadowsAllowed()
{
    // The device's "ignores the quality shadow setting" flag forbids soft
    // shadows (set on the OpenGL ES device).
    if (gGraphicsCaps.ignoresQualityShadowSetting)
        return false;
    const QualitySetting* q = CurrentQuality();
    // With no quality level the answer is no, and a shadow distance of zero rules soft shadows out
    // as well.
    return q && q->shadows >= 2 && q->shadowDistance > 0.0f;
}

int CalculateShadowMapSize(int lightType, float viewWidth, float viewHeight, const float screenRect[4], int shift)
{
    const GfxDeviceCaps& caps = gGraphicsCaps;
    const bool bigMemory = caps.videoMemoryMB >= 480.0f;
    // A light's stored resolution class can be any int; a shift past the
    // int's width would be undefined, and from 31 on every size is 0 anyway.
    shift = std::min(std::max(shift, 0), 30);
    int raw, upper, lower;
    if (lightType == kLightSpot)
    {
        // Twice the larger side of the light's screen rectangle, rounded up to a power of two and
        // then halved once per shift. A light filling a 1920 x 1080 view gives 3840, then 4096,
        // and 2048 with a shift of 1.
        raw = NextPowerOfTwo(int(2.0f * std::max(viewWidth * screenRect[2], viewHeight * screenRect[3]))) >> shift;
        upper = std::min(caps.maxRenderTextureSize, bigMemory ? 2048 : 1024);
        lower = 16;
    }
    else if (lightType == kLightPoint)
    {
        // Without the spot light's factor of 2, as this is the size of one face and the cube has
        // six of them.
        raw = NextPowerOfTwo(int(std::max(viewWidth * screenRect[2], viewHeight * screenRect[3]))) >> shift;
        upper = std::min(caps.maxCubeMapSize, bigMemory ? 1024 : 512);
        lower = 16;
    }
    else
    {
        // Does not use the screen rectangle, as a directional light reaches the whole view. At
        // 1920 wide, 3.8 x 1920 = 7296 rounds up to 8192 before the shift and the limits.
        raw = NextPowerOfTwo(int(3.8f * float(int(std::max(viewWidth, viewHeight))))) >> shift;
        upper = std::min(caps.maxRenderTextureSize, bigMemory ? 4096 : 2048);
        lower = 32;
    }
    // The lower limit is tested first, so a small size is raised to it without being compared with
    // the upper one.
    return raw < lower ? lower : std::min(raw, upper);
}

// Width and height are changed in place, halved together so that their ratio holds. On false they
// keep the last size tried, which did not fit.
bool FitShadowMapToMemoryBudget(int& width, int& height, int colorFormat, bool cube)
{
    int64_t usedBytes = 0;
    if (GfxDevice* device = GetGfxDevicePtr())
        usedBytes = device->GetFrameStats().GetRenderTextureBytes();
    const int used = int(usedBytes / 1024);
    // In kilobytes: 0.3 of the video memory that render textures leave free. With 512 MB in all
    // and 112 MB used, the budget is 122880 KB. If more is used than exists the budget is
    // negative, and the loop ends by returning false.
    const int budget = int(float(int(gGraphicsCaps.videoMemoryMB * 1024.0f) - used) * 0.3f);
    while (CalculateRenderTextureMemorySize(width, height, 1, colorFormat, 1, cube ? kTexDimCUBE : kTexDim2D, false) /
               1024 >=
           budget)
    {
        if (width < 10 || height <= 9)
            return false;
        width /= 2;
        height /= 2;
    }
    return true;
}

int ShadowMapColorFormat(int lightType)
{
    if (lightType == kLightPoint)
        return 0;
    if (!gGraphicsCaps.supportsShadowSamplers)
        return kRTFormatDepth;
    // The device may refuse native maps for spot lights.
    if (lightType == kLightSpot && gGraphicsCaps.shadowMapSizeOption)
        return kRTFormatDepth;
    return kRTFormatShadowMap;
}

void RenderShadowCasters(int cascade, const ShadowCasters& casters, const ShadowCasterParts& parts,
                         const ShadowCullData&)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetObjectScaleParam(1.0f);
    // Taken once from the device, so the caller's projection and view have to be in place already.
    const Matrix4x4f worldToClip = MultiplyMatrices(device.GetProjectionMatrix(), device.GetViewMatrix());

    struct Item
    {
        // Depends on the caster only, so all parts of one renderer carry the same key; materialKey
        // is what tells them apart.
        uint32_t key;
        uint32_t materialKey;
        int caster;
        int part;
    };
    std::vector<Item> items;
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const ShadowCasterData& caster = casters[c];
        // One bit for each cascade: cascade 2 tests the value 4. The cube faces all use bit 0,
        // which is rewritten before each face.
        if ((caster.visibleCascades & (1u << cascade)) == 0)
            continue;
        BaseRenderer* renderer = caster.node->renderer;
        // Must come before the transform kind is read for the key, and the draw loop uses the same
        // info for the world matrix.
        if (renderer->m_TransformDirty)
            renderer->UpdateTransformInfo();
        const uint32_t key = ShadowDrawSortKey(*renderer, renderer->GetTransformInfo().transformType, worldToClip,
                                               caster.worldAABB.m_Center);
        // The caster's parts are a half-open range in the shared list, so equal start and end draw
        // nothing.
        for (int p = caster.partsStart; p < caster.partsEnd; ++p)
        {
            Material* material = parts[size_t(p)].material;
            // The properties are built before the caster hash is read from the material.
            if (!material->GetPropertiesIfBuilt())
                material->BuildProperties();
            items.push_back({key, material->GetShadowCasterHash(), int(c), p});
        }
    }
    // Material first, so that parts able to share a pass end up next to each other and the pass is
    // set fewer times; within a material, mesh, transform kind and depth decide.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.materialKey != b.materialKey)
            return a.materialKey < b.materialKey;
        return a.key < b.key;
    });

    BatchRenderer batch;
    const Item* previous = nullptr;
    uint32_t previousHash = 0;
    const VertexChannelMap* channels = nullptr;
    for (const Item& item : items)
    {
        const ShadowCasterData& caster = casters[size_t(item.caster)];
        const ShadowCasterPartData& part = parts[size_t(item.part)];
        BaseRenderer* renderer = caster.node->renderer;
        // Has to stay alive until this item's draw has gone out, which is why it is a named local
        // of the loop body.
        const CustomPropertiesScope overrides =
            renderer->ApplyCustomPropertiesToMaterial(*part.material, part.shader, part.subShaderIndex);
        const uint32_t hash = renderer->GetCustomPropertiesHash();
        // The shift drops the 14 depth bits, so items that differ only in depth stay in one batch:
        // 0x34001 and 0x35FFF both give 0xD. A renderer with its own properties always gets a
        // fresh pass.
        if (!previous || (previous->key >> 14) != (item.key >> 14) || previous->materialKey != item.materialKey ||
            previousHash != hash || renderer->GetCustomProperties())
        {
            // Queued draws belong to the pass that was set when they were added, so they go out
            // before it changes.
            batch.Flush();
            channels = part.material->SetShadowCasterPassWithShader(part.shader, part.subShaderIndex);
        }
        previous = &item;
        previousHash = hash;
        // Without channels the pass could not be used, and items are passed over until the next
        // pass change.
        if (channels)
        {
            const TransformInfo& info = renderer->GetTransformInfo();
            batch.Add(renderer, part.subMeshIndex, channels, info.worldMatrix, info.transformType);
        }
        // A renderer's own properties are undone when its scope ends, so its
        // draw goes out before that.
        if (renderer->GetCustomProperties())
            batch.Flush();
    }
    // Sends the last batch before the saved matrices return.
    batch.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

RenderTexture* RenderShadowMap(ShadowCullData& data, const VisibleLight& visible, const MinMaxAABB& receiverBounds,
                               Matrix4x4f outMatrices[4])
{
    // Zeroed before the first check, so every null return leaves the caller with zero matrices.
    for (int i = 0; i < 4; ++i)
        outMatrices[i].SetZero();
    if (!receiverBounds.IsValid() || !visible.light || !data.camera || !IsGfxDevice())
        return nullptr;
    const Light& light = *visible.light;
    Camera& camera = *data.camera;
    const int type = light.GetType();
    const QualitySetting* quality = CurrentQuality();
    GfxDevice& device = GetGfxDevice();

    // Bounded first: the stored class may be any int, and 3 - INT_MIN overflows.
    data.resolutionShift = 3 - std::max(light.GetShadowResolution(), -64);
    int cascades = 1;
    if (type == kLightDirectional && !camera.GetOrthographic())
    {
        const int kind = device.GetRenderer();
        // These two device kinds are held to one cascade whatever the quality level says.
        cascades = kind == kDeviceGLES20 || kind == kDeviceGLES30 ? 1 : (quality ? quality->shadowCascades : 1);
        if (cascades != 2 && cascades != 4)
            cascades = 1;
        CalculateCascadeSplits(camera.GetNear(), data.shadowDistance, cascades, data.splitDistances,
                               data.splitFractions);
        // SetCascadeShaderValues takes all five boundaries, so the unused ones need values too.
        // Each is 1.1 times the last: one cascade ending at 100 is followed by 110, 121 and 133.1.
        for (int i = cascades + 1; i <= 4; ++i)
        {
            data.splitDistances[i] = data.splitDistances[i - 1] * 1.1f;
            data.splitFractions[i] = data.splitFractions[i - 1] * 1.1f;
        }
    }
    else
    {
        data.splitDistances[0] = camera.GetNear();
        data.splitDistances[1] = data.shadowDistance;
        data.splitFractions[0] = 0.0f;
        data.splitFractions[1] = 1.0f;
        for (int i = 2; i <= 4; ++i)
        {
            data.splitDistances[i] = data.splitDistances[i - 1] * 1.1f;
            data.splitFractions[i] = data.splitFractions[i - 1] * 1.1f;
        }
    }
    data.cascadeCount = cascades;
    // No squared distance is below minus infinity, so an unused sphere contains no point.
    for (ShadowCullData::SplitSphere& s : data.splitSpheres)
        s = {Vector3f(0, 0, 0), -std::numeric_limits<float>::infinity()};

    int width = CalculateShadowMapSize(type, data.viewWidth, data.viewHeight, visible.screenRect,
                                       std::max(0, data.resolutionShift));
    if (type == kLightPoint && !gGraphicsCaps.supportsRenderToCubemap)
        return nullptr;
    const int colorFormat = ShadowMapColorFormat(type);
    // Two cascades lie side by side, so half the height keeps their tiles square: 2048 x 1024
    // holds two of 1024 x 1024. Four cascades fill a square map two by two.
    int height = cascades == 2 ? width / 2 : width;
    if (!FitShadowMapToMemoryBudget(width, height, colorFormat, type == kLightPoint))
        return nullptr;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return nullptr;
    // From here on the map is held by this function: each later failure has to release it to the
    // pool, and success passes it to the caller.
    RenderTexture* map =
        pool->Get(width, height, 1, colorFormat, type == kLightPoint ? TempRenderTexturePool::kCubeMap : 0, 1, 1);
    if (!map)
        return nullptr;
    const bool filter = colorFormat == kRTFormatShadowMap && !gGraphicsCaps.shadowKeywordOptionB &&
                        (gGraphicsCaps.shadowKeywordOptionA || light.GetShadows() == 2);
    map->SetFilterMode(filter ? 1 : 0);
    if (!map->IsCreated() && !map->Create())
    {
        pool->Release(map);
        return nullptr;
    }

    ShadowCullData& cull = data;
    CameraCullOutput visibleCasters;
    CullShadowCasters(light, cull, cull.sceneCullParameters && cull.sceneCullParameters->lightmapFlag,
                      visibleCasters);
    MinMaxAABB casterBounds;
    ShadowCasters casters;
    ShadowCasterParts parts;
    casters.reserve(64);
    parts.reserve(64);
    CollectShadowCasters(light, cull, visibleCasters, casterBounds, casters, parts);
    // With nothing to throw a shadow the map is returned to the pool unused, and the caller gets
    // null just as it does on a failure.
    if (casters.empty())
    {
        pool->Release(map);
        return nullptr;
    }
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // The directional fit takes its depth range from these bounds, so they need usable values; the
    // receivers' bounds are already known to be valid.
    if (!casterBounds.IsValid())
        casterBounds = receiverBounds;

    const Matrix4x4f& lightToWorld = light.GetLightToWorldMatrix();
    const Vector3f position = light.GetWorldPosition();
    const float range = light.GetRange();
    static const int positionRange = ShadowBuiltinVector("_LightPositionRange");

    if (type == kLightPoint)
    {
        SetBuiltinVector(positionRange, position.x, position.y, position.z, 1.0f / range);
        // The near plane is 0.01 or a hundredth of the range, whichever is smaller: a range of 0.5
        // gives 0.005 and a range of 10 gives 0.01. The far plane lies 1% past the range.
        const float nearPlane = std::min(0.01f, 0.01f * range), farPlane = 1.01f * range;
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(map, 0, face, 12);
            ClearShadowTarget();
            const Vector3f* axes = kCubeFaceAxes[face];
            const Matrix4x4f view = LightViewMatrix(axes[0], axes[1], axes[2], position);
            SetViewProjection(view, projection);
            SetShadowProjectionParams(nearPlane, farPlane);
            Plane planes[6];
            ExtractProjectionPlanes(MultiplyMatrices(projection, view), planes);
            // The mask is rewritten for every face, so it serves here as a flag for "seen by this
            // face", and RenderShadowCasters is called with cascade 0 to match.
            for (ShadowCasterData& c : casters)
                c.visibleCascades = IntersectAABBPlaneBounds(c.worldAABB, planes, 4) ? 1u : 0u;
            RenderShadowCasters(0, casters, parts, cull);
        }
    }
    else if (type == kLightSpot)
    {
        RenderTexture::SetActive(map, 0, -1, 12);
        ClearShadowTarget();
        Matrix4x4f view = light.GetWorldToLightMatrix();
        // Light space looks along +z and the view along -z, so the z row changes sign.
        for (int c = 0; c < 4; ++c)
            view.Get(2, c) = -view.Get(2, c);
        const float nearPlane = 0.04f * range, farPlane = range;
        Matrix4x4f projection;
        projection.SetPerspectiveFromCotangent(light.GetCotanHalfSpotAngle(), nearPlane, farPlane);
        SetViewProjection(view, projection);
        SetLightShadowBias(light.GetShadowSettings().m_Bias, 0);
        outMatrices[0] = MultiplyMatrices(ClipToTexture(), MultiplyMatrices(projection, view));
        SetShadowProjectionParams(nearPlane, farPlane);
        RenderShadowCasters(0, casters, parts, cull);
    }
    else
    {
        RenderTexture::SetActive(map, 0, -1, 12);
        ClearShadowTarget();
        const int columns = cascades == 1 ? 1 : 2;
        const int rows = cascades == 4 ? 2 : 1;
        const int tileWidth = width / columns, tileHeight = height / rows;
        const int projectionMode = quality ? quality->shadowProjection : 0;
        Vector3f axes[3] = {Normalize(lightToWorld.GetAxis(0)), Normalize(lightToWorld.GetAxis(1)),
                            Normalize(lightToWorld.GetAxis(2))};
        ShadowCascadeInfo infos[4];
        // The returned flag is not needed here, as the loops below test each cascade's enabled
        // field.
        for (int i = 0; i < cascades; ++i)
            FitDirectionalCascade(cull, camera, projectionMode, cull.splitFractions[i], cull.splitFractions[i + 1],
                                  axes, receiverBounds, casterBounds, tileWidth, tileHeight, infos[i]);
        for (int i = 0; i < cascades; ++i)
        {
            cull.splitSpheres[i] = {infos[i].outerSphereCenter,
                                    infos[i].outerSphereRadius * infos[i].outerSphereRadius};
            outMatrices[i] = infos[i].enabled ? infos[i].shadowMatrix : Matrix4x4f();
        }
        // Needs every cascade fitted first, and must precede the draws, which pick their casters
        // by the visibleCascades mask.
        AssignCasterCascades(casters, infos, cascades, lightToWorld, cull);
        for (int i = 0; i < cascades; ++i)
        {
            if (!infos[i].enabled)
                continue;
            const int column = i % columns, row = i / columns;
            SetViewProjection(infos[i].lightMatrix, infos[i].projMatrix);
            // The orthographic z scale is -2 / (far - near), so negating it turns a bias in world
            // units into a positive clip depth. Over a depth of 21, a bias of 0.05 becomes about
            // 0.0048.
            SetLightShadowBias(-infos[i].projMatrix.Get(2, 2) * light.GetShadowSettings().m_Bias, 1);
            SetShadowProjectionParams(infos[i].nearPlane, infos[i].farPlane);
            // Shrinks the 0 to 1 range to this cascade's tile. It multiplies from the left so that
            // it acts last. For cascade 3 of 4, column and row are both 1, and the range becomes
            // 0.5 to 1 on each axis.
            Matrix4x4f tile;
            tile.Get(0, 0) = 1.0f / float(columns);
            tile.Get(1, 1) = 1.0f / float(rows);
            tile.Get(0, 3) = float(column) / float(columns);
            tile.Get(1, 3) = float(row) / float(rows);
            outMatrices[i] = MultiplyMatrices(tile, outMatrices[i]);
            // A single cascade keeps a frame one texel wide at the cleared depth around the map;
            // with several, each viewport covers its full tile.
            const int border = cascades == 1 ? 1 : 0;
            device.SetViewport(column * tileWidth + border, row * tileHeight + border, tileWidth - 2 * border,
                               tileHeight - 2 * border);
            RenderShadowCasters(i, casters, parts, cull);
        }
    }
    device.SetWireframe(wireframe);
    return map;
}
