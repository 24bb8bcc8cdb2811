/*
 * Accumulates the visible lights into a screen light buffer, using the depth, stencil and normals
 * of geometry drawn earlier. RenderPrePassLighting prepares the shared state and calls
 * RenderPrePassLight for each light, the main light last. That function creates the buffer when
 * the first light needs it, renders a shadow map if wanted, and draws the light as a volume mesh
 * or a screen rectangle, with stencil tests choosing the pixels. Shadow rendering changes targets
 * and matrices, so the camera's saved matrices are loaded again after it. If no light has made a
 * buffer, a small cleared one is supplied instead.
 */
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Korva::Material;

namespace
{
const int kMeshClassID = 43;

// Shader names resolved to numbers. The groups are not interchangeable: property ids go to
// materials and property sheets, while lightMatrix0, lightShadowData and lightmapFade are slots
// for SetBuiltinMatrix and SetBuiltinVector.
struct LightPassIDs
{
    int lightPos, lightDir, lightColor, lightTexture0, lightTextureB0, lightAsQuad, shadowMapTexture;
    int cameraDepth, cameraNormals;
    int lightMatrix0, lightShadowData, lightmapFade;
    int shadowsOff, shadowsOn;
    LightPassIDs()
    {
        lightPos = DeferredPropertyID("_LightPos");
        lightDir = DeferredPropertyID("_LightDir");
        lightColor = DeferredPropertyID("_LightColor");
        lightTexture0 = DeferredPropertyID("_LightTexture0");
        lightTextureB0 = DeferredPropertyID("_LightTextureB0");
        lightAsQuad = DeferredPropertyID("_LightAsQuad");
        shadowMapTexture = DeferredPropertyID("_ShadowMapTexture");
        cameraDepth = DeferredPropertyID("_CameraDepthTexture");
        cameraNormals = DeferredPropertyID("_CameraNormalsTexture");
        lightMatrix0 = CameraBuiltinMatrix("_LightMatrix0");
        lightShadowData = CameraBuiltinVector("_LightShadowData");
        lightmapFade = CameraBuiltinVector("korva_LightmapFade");
        shadowsOff = ShaderKeywordFromName("SHADOWS_OFF");
        shadowsOn = ShaderKeywordFromName("SHADOWS_SCREEN");
    }
};

// The function-local static delays the name lookups until the first call, rather than running them
// during static initialisation.
const LightPassIDs& LightPassIDsOnce()
{
    static const LightPassIDs ids;
    return ids;
}

// The engine's lighting material and its light-volume meshes, made on first
// use; a mesh whose id no longer resolves is looked up again.
struct LightPassResources
{
    // Held by instance id: a test run or a reset that destroys every object
    // leaves no dangling pointer behind.
    int lightingID = 0;
    int meshIDs[3] = {0, 0, 0};

    // Resolves the id on each call and gives null once the material is gone, which is how
    // EnsureResources notices that it must make a new one.
    Material* Lighting() const
    {
        return lightingID ? static_cast<Material*>(PPtr<Object>(lightingID).Dereference()) : nullptr;
    }
};

LightPassResources& Resources()
{
    static LightPassResources resources;
    return resources;
}

// The values index both meshIDs and the name table in LightMesh, so all three must keep the same
// order.
enum
{
    kMeshIcosahedron = 0,
    kMeshIcosphere = 1,
    kMeshPyramid = 2
};

Mesh* LightMesh(int which)
{
    static const char* const kNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
    int& id = Resources().meshIDs[which];
    if (id != 0)
        if (Mesh* mesh = static_cast<Mesh*>(PPtr<Object>(id).Dereference()))
            return mesh;
    // The cached id no longer resolves, so it is dropped before the lookup. If that fails too, the
    // id stays 0 and the next call tries again.
    id = 0;
    Object* found = GetBuiltinResourceManager().GetResource(kMeshClassID, kNames[which]);
    if (!found)
        return nullptr;
    id = found->GetInstanceID();
    return static_cast<Mesh*>(found);
}

// Must run before any light is drawn, because RenderPrePassLight dereferences the lighting
// material without a test. It may still end without one when the shader is not found, so
// RenderPrePassLighting checks again.
void EnsureResources()
{
    LightPassResources& r = Resources();
    if (!r.Lighting())
    {
        r.lightingID = 0;
        ScriptMapper* mapper = GetScriptMapper();
        if (Shader* shader = mapper ? mapper->FindShader("Hidden/Internal-PrePassLighting") : nullptr)
            if (Material* m = Material::CreateMaterial(shader, 13))
                r.lightingID = m->GetInstanceID();
    }
    // Results are ignored here: a missing mesh only makes its lights fall back to the screen
    // rectangle.
    for (int i = 0; i < 3; ++i)
        LightMesh(i);
}

// Front and back faces get the same operations, so the result does not depend on which side is
// drawn. The reference value is not part of the state; it is passed to SetStencilState.
const DeviceStencilState* MakeStencil(GfxDevice& device, bool enabled, int readMask, int writeMask, int compare,
                                      int pass, int fail, int zFail)
{
    StencilStateDesc d;
    d.Clear();
    d.stencilEnable = enabled ? 1 : 0;
    d.readMask = uint8_t(readMask);
    d.writeMask = uint8_t(writeMask);
    d.stencilFuncFront = d.stencilFuncBack = compare;
    d.stencilPassOpFront = d.stencilPassOpBack = pass;
    d.stencilFailOpFront = d.stencilFailOpBack = fail;
    d.stencilZFailOpFront = d.stencilZFailOpBack = zFail;
    return device.CreateStencilState(d);
}

const DeviceDepthState* MakeDepth(GfxDevice& device, int compare)
{
    DepthStateDesc d;
    d.Clear();
    // Light shapes are tested against the scene's depth but must not change it, or later lights
    // would be tested against earlier volumes.
    d.depthWrite = 0;
    d.depthFunc = compare;
    return device.CreateDepthState(d);
}

const DeviceRasterState* MakeRaster(GfxDevice& device, int cull)
{
    RasterStateDesc d;
    d.Clear();
    d.cullMode = cull;
    return device.CreateRasterState(d);
}

// The mask selects colour channels: 0 writes none, which the stencil marking uses, and 15 writes
// all four.
const DeviceBlendState* MakeBlend(GfxDevice& device, int writeMask)
{
    BlendStateDesc d;
    d.Clear();
    d.renderTargetWriteMask = uint32_t(writeMask);
    return device.CreateBlendState(d);
}

// Clears the active target's colour to "no light": white, or black in HDR.
void ClearToNoLight(bool hdr)
{
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0};
    GetGfxDevice().Clear(kGfxClearColor, hdr ? black : white, 1.0f, 0);
}

// The light's rotation and position without scale.
Matrix4x4f LightToWorldNoScale(const Light& light)
{
    Matrix4x4f m;
    // A light without a game object or transform keeps the identity matrix, so it sits at the
    // origin facing +z.
    if (Korva::GameObject* go = light.GetGameObjectPtr())
        if (Transform* t = static_cast<Transform*>(go->GetTransformPtr()))
        {
            Vector3f position;
            Quaternionf rotation;
            t->GetPositionAndRotation(position, rotation);
            m.SetTR(position, rotation);
        }
    return m;
}

void DrawLightGeometry(RenderLoop& loop, const VisibleLight& record, const Vector3f& position,
                       const Matrix4x4f& lightToWorld, bool asQuad)
{
    const Light& light = *record.light;
    Camera& camera = *loop.camera;
    VertexChannelMap positionsOnly;
    positionsOnly.Bind(0, 1);
    if (!asQuad && light.GetType() == kLightPoint)
    {
        // screenRect[3] is the light's height as a fraction of the viewport. At 0.4 the icosphere
        // is used, at 0.1 the icosahedron. HasVolumeMesh repeats this choice and has to stay in
        // step.
        Mesh* mesh = LightMesh(record.screenRect[3] > 0.25f ? kMeshIcosphere : kMeshIcosahedron);
        if (mesh)
        {
            Matrix4x4f m;
            m.SetTranslate(position);
            // A sphere needs no rotation, so the matrix is the position plus the range on the
            // diagonal: range 10 scales the mesh by 10 on each axis.
            m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = light.GetRange();
            DrawMeshWithMatrix(positionsOnly, *mesh, m, -1);
            return;
        }
    }
    else if (!asQuad && light.GetType() == kLightSpot)
    {
        if (Mesh* mesh = LightMesh(kMeshPyramid))
        {
            const float cot = light.GetCotanHalfSpotAngle();
            const float range = light.GetRange();
            Matrix4x4f scale;
            // Range over cotangent is range times the tangent of the half angle, the cone's half
            // width at its far end. A 90 degree spot with range 10 has cotangent 1 and scales by
            // 10, 10, 10; at 60 degrees the width factor drops to about 5.77.
            scale.SetScale(Vector3f(range / cot, range / cot, range));
            DrawMeshWithMatrix(positionsOnly, *mesh, MultiplyMatrices(lightToWorld, scale), -1);
            return;
        }
    }
    // Directional lights, lights reaching through both clip planes, and
    // volumes whose mesh is missing: the light's screen rectangle, each
    // corner carrying its camera-space point at the near plane.
    GfxDevice& device = GetGfxDevice();
    const float nearPlane = camera.GetProjectionNear() * 1.001f;
    const float x = record.screenRect[0], y = record.screenRect[1];
    const float w = record.screenRect[2], h = record.screenRect[3];
    const Vector2f corners[4] = {Vector2f(x, y), Vector2f(x, y + h), Vector2f(x + w, y + h), Vector2f(x + w, y)};
    SavedDeviceMatrices saved;
    SaveDeviceViewProjection(saved);
    LoadFullScreenOrthoMatrix(0.0f, camera.GetProjectionFar(), false);
    device.ImmediateBegin(2);
    for (const Vector2f& c : corners)
    {
        const Vector3f p = camera.ViewportToCameraPoint(Vector3f(c.x, c.y, nearPlane));
        // The normal slot carries a camera-space position here, not a direction.
        // RenderPrePassLight sets _LightAsQuad to 1 for such draws so the shader can tell them
        // from volume meshes.
        device.ImmediateNormal(p.x, p.y, p.z);
        device.ImmediateVertex(c.x, c.y, 0.0f);
    }
    device.ImmediateEnd();
    RestoreDeviceViewProjection(saved);
}

// Whether the light can be drawn as a stencil-marked volume mesh.
bool HasVolumeMesh(const Light& light, const VisibleLight& record)
{
    // Has to test the very mesh that DrawLightGeometry would pick; with a different threshold the
    // light could pass here and then find its mesh missing.
    if (light.GetType() == kLightPoint)
        return LightMesh(record.screenRect[3] > 0.25f ? kMeshIcosphere : kMeshIcosahedron) != nullptr;
    return light.GetType() == kLightSpot && LightMesh(kMeshPyramid) != nullptr;
}

// What the lights of one RenderPrePassLighting call share. Several members point at that
// function's locals and parameters, so a context must not outlive the call. lightBuffer points to
// the caller's pointer, so a buffer made for one light is seen by the next.
struct LightCallContext
{
    RenderLoop* loop;
    int qualityShadows;
    int lightmapsMode;
    RenderTexture** lightBuffer;
    RenderTexture* depthTarget;
    const DeviceStencilState* stencilOff;
    const ReceiverBounds* receivers;
    Vector4f fade;
    const LayerStencilBits* bits;
    const SavedDeviceMatrices* saved;
};

// Draws one light and returns its shadow map only for the main light. For other lights the map
// goes back to the pool here. If the light buffer cannot be obtained, nothing is drawn and null is
// returned.
RenderTexture* RenderPrePassLight(LightCallContext& ctx, const VisibleLight& record, bool isMain)
{
    RenderLoop& loop = *ctx.loop;
    Camera& camera = *loop.camera;
    const Light& light = *record.light;
    GfxDevice& device = GetGfxDevice();
    const LightPassIDs& ids = LightPassIDsOnce();
    LightPassResources& res = Resources();
    Material& material = *res.Lighting();
    const bool hdr = camera.GetUsingHDR();

    // 0 means the light is treated as fully realtime, 2 as baked only; a light that really is in
    // the lightmaps passes on its own mode. The value decides the number of passes and their
    // stencil tests further down.
    int lmL = 0;
    if (light.GetLightmappingMode() == kLightmappingBakedOnly)
        lmL = 2;
    else if (light.GetActuallyLightmapped())
        lmL = light.GetLightmappingMode();
    const Matrix4x4f lightToWorld = LightToWorldNoScale(light);
    const Vector3f position = lightToWorld.GetPosition();

    RenderTexture*& buffer = *ctx.lightBuffer;
    if (!buffer)
    {
        TempRenderTexturePool* pool = GetTempRenderTexturePool();
        buffer = pool ? pool->Get(-1, -1, 0, hdr ? device.GetDefaultHDRRTFormat() : 0, 0, 1, 1) : nullptr;
        if (!buffer)
            return nullptr;
        if (!buffer->IsCreated())
            buffer->Create();
        buffer->SetFilterMode(0);
        RenderSurfaceHandle color = buffer->GetColorSurface();
        // The light buffer borrows the scene's depth surface, since the volume draws test against
        // its depth and stencil. That is why the clear that follows touches colour alone.
        RenderTexture::SetActiveTargets(1, &color, ctx.depthTarget->GetDepthSurface(), buffer, 0, -1, 4);
        ClearToNoLight(hdr);
    }

    light.ApplyLightKeyword();
    Glimweave::PropertySheet& globals = Glimweave::GetGlobalProperties();
    const ColorRGBAf c = GammaToActiveColorSpace(light.GetColor());
    // Colour is scaled by twice the intensity, so intensity 0.5 leaves it unchanged and 1 doubles
    // it. Alpha is taken from the unconverted colour, as only r, g and b go through the colour
    // space change.
    const float k = 2.0f * light.GetIntensity();
    globals.SetVector4(ids.lightColor, c.r * k, c.g * k, c.b * k, light.GetColor().a * k);

    const Matrix4x4f& W = light.GetWorldToLightMatrix();
    if (light.GetType() == kLightSpot)
    {
        Matrix4x4f t, persp, s;
        t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        persp.SetPerspectiveFromCotangent(light.GetCotanHalfSpotAngle(), 0.0f, light.GetRange());
        s.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        // Read from right to left: world to light space, halve x and y, project, then shift by
        // 0.5. After the divide by w the cone's width covers 0..1 in the cookie.
        SetBuiltinMatrix(ids.lightMatrix0, MultiplyMatrices(MultiplyMatrices(t, persp), MultiplyMatrices(s, W)));
    }
    else if (light.GetType() == kLightPoint && light.GetCookie())
        SetBuiltinMatrix(ids.lightMatrix0, W);
    else if (light.GetType() == kLightDirectional && light.GetCookie())
    {
        Matrix4x4f t, s;
        t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        // One cookie spans its size in light-space units, centred on the light: with size 10, x =
        // -5 maps to 0, x = 0 to 0.5 and x = 5 to 1.
        const float inv = 1.0f / light.GetCookieSize();
        s.SetScale(Vector3f(inv, inv, 0.0f));
        SetBuiltinMatrix(ids.lightMatrix0, MultiplyMatrices(MultiplyMatrices(t, s), W));
    }

    if (Texture* cookie = light.GetCookie())
        material.SetTexture(ids.lightTexture0, cookie);
    else if (light.GetType() == kLightSpot)
    {
        // Looked up for every light: a level's render settings may bring a
        // cookie of their own.
        RenderSettings* settings = GetRenderSettingsPtr();
        if (Texture* cookie = settings ? dynamic_cast<Texture*>(settings->GetDefaultSpotCookie()) : nullptr)
            material.SetTexture(ids.lightTexture0, cookie);
    }

    const bool pointOrSpot = light.GetType() == kLightPoint || light.GetType() == kLightSpot;
    // A volume crossing both clip planes can lose front faces to the near plane and back faces to
    // the far plane, leaving no complete set of faces to draw, so the rectangle is used.
    const bool asQuad = (record.intersectsNear && record.intersectsFar) || light.GetType() == kLightDirectional ||
                        !HasVolumeMesh(light, record);
    globals.SetFloat(ids.lightAsQuad, asQuad ? 1.0f : 0.0f);
    const float range = light.GetRange();
    // The fourth component is one over the range squared: for range 10 it is 0.01, so a squared
    // distance of 100 times it gives 1 at the edge of the range.
    globals.SetVector4(ids.lightPos, position.x, position.y, position.z, 1.0f / (range * range));
    const Vector3f dir = lightToWorld.MultiplyVector3(Vector3f(0, 0, 1));
    globals.SetVector4(ids.lightDir, dir.x, dir.y, dir.z, 0.0f);
    material.SetTexture(ids.lightTextureB0, GetBuiltinAttenuationTexture());

    RenderTexture* shadow = nullptr;
    // Shadows need a shadowed light, something to receive them and a quality level that allows
    // them. Otherwise the keywords are reset, so that those of an earlier light do not carry over.
    if (record.shadowedLight && !ctx.receivers->IsEmpty() && ctx.qualityShadows != 0)
    {
        int viewport[4];
        device.GetViewport(viewport);
        shadow = RenderDeferredLightShadows(loop, record, *ctx.receivers, ctx.qualityShadows, ctx.stencilOff);
        // Back to the light buffer with the camera's viewport and matrices.
        RenderSurfaceHandle color = buffer->GetColorSurface();
        RenderTexture::SetActiveTargets(1, &color, ctx.depthTarget->GetDepthSurface(), buffer, 0, -1, 0);
        device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        // These are the matrices saved before the first light. The world matrix is then set to
        // identity again, as it was when the light loop began.
        RestoreDeviceMatrices(*ctx.saved);
        device.SetWorldMatrix(Matrix4x4f());
        SetCameraWorldClipPlanes();
        device.SetNormalizationAndWinding(0, false);
    }
    else
        SetNoShadowsKeywords();

    int refs[2];
    const int passes = LightPassReferences(lmL, ctx.lightmapsMode, refs);
    // Marking works by counting the faces of a closed volume, so neither clip plane may cut it. It
    // is also limited to lmL 0, which has a single pass; that pass clears the marks, and a second
    // one would find none.
    const bool marking = !record.intersectsNear && !record.intersectsFar && lmL == 0 && pointOrSpot && !asQuad;
    const int excluded = ExcludedLayerBits(light.GetCullingMask(), *ctx.bits);

    if (marking)
    {
        Material* def = Material::GetDefault();
        // Colour writes are off below, so the default material serves only to have a shader bound
        // while the stencil is written.
        if (def)
            def->SetPass(0);
        device.SetBlendState(MakeBlend(device, 0), 0.0f);
        device.SetRasterState(MakeRaster(device, kCullOff));
        device.SetDepthState(MakeDepth(device, kFuncLEqual));
        // Both faces are drawn and each depth failure inverts the volume bit. For a surface inside
        // the volume only the back face fails, so the bit ends up set. For one in front both fail
        // and cancel out; for one behind neither fails.
        device.SetStencilState(MakeStencil(device, true, 0xFF, kPrePassStencilLightVolume,
                                           excluded ? kFuncNotEqual : kFuncAlways, kStencilOpKeep, kStencilOpKeep,
                                           kStencilOpInvert),
                               excluded | 0xC0);
        DrawLightGeometry(loop, record, position, lightToWorld, false);
        // Colour writes must come back on before the lighting draw, which uses the same device
        // state.
        device.SetBlendState(MakeBlend(device, 15), 0.0f);
    }

    const float s0 = light.GetShadowSettings().m_Strength;
    const Vector4f& F = ctx.fade;
    for (int i = 0; i < passes; ++i)
    {
        // One of the two vectors gets the z and w of the fade and the other gets zeros there. For
        // a light drawn in two passes, the second pass swaps the roles.
        if (i == 0 || lmL == 0)
        {
            SetBuiltinVector(ids.lightmapFade, F.x, F.y, 0, 0);
            SetBuiltinVector(ids.lightShadowData, 1 - s0, F.y, F.z, F.w);
        }
        else
        {
            SetBuiltinVector(ids.lightmapFade, F.x, F.y, F.z, F.w);
            SetBuiltinVector(ids.lightShadowData, 1 - s0, F.y, 0, 0);
        }
        if (Glimweave::PropertySheet* sheet = material.GetProperties())
            if (Glimweave::TexEnv* env = sheet->FindTexEnv(ids.lightTexture0))
                env->SetMipBias(-8.0f);
        // Pass 1 is used for HDR when the material has it; otherwise pass 0 serves both cases.
        material.SetPass(material.GetPassCount() >= 2 && hdr ? 1 : 0);

        LightPassStencil st = LightPassStencilFor(i, refs[i], lmL, excluded);
        int writeMask = 0xFF;
        int op = kStencilOpKeep;
        // The draw now also requires the volume bit. The same operation is given for pass, fail
        // and depth fail, so the bit is zeroed on covered pixels whatever the outcome, ready for
        // the next light's marking.
        if (marking)
        {
            st.ref |= kPrePassStencilLightVolume;
            st.readMask |= kPrePassStencilLightVolume;
            writeMask = kPrePassStencilLightVolume;
            op = kStencilOpZero;
        }
        device.SetStencilState(MakeStencil(device, true, st.readMask, writeMask, kFuncEqual, op, op, op), st.ref);
        // When the near plane cuts the volume, its front faces may be missing. The back faces are
        // drawn instead, with a reversed depth test that accepts pixels whose surface lies nearer
        // than the back of the volume.
        const bool inside = record.intersectsNear && !record.intersectsFar && pointOrSpot && !asQuad;
        device.SetRasterState(MakeRaster(device, inside ? kCullFront : kCullBack));
        device.SetDepthState(MakeDepth(device, inside ? kFuncGreater : kFuncLEqual));
        DrawLightGeometry(loop, record, position, lightToWorld, asQuad);
    }

    // The light has been drawn with its map by now, so the map can return to the pool for a later
    // light to use.
    if (!isMain && shadow)
    {
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->Release(shadow);
        return nullptr;
    }
    return isMain ? shadow : nullptr;
}
} // namespace

// Excluded layer bits enter the mask but not the reference, so a pixel carrying one fails the
// equality test. Mode 0 with excluded 0x04 gives mask 0x84 and reference 0x80. The second pass of
// mode 2 with nothing excluded gives mask 0xE0 and reference 0x80.
LightPassStencil LightPassStencilFor(int passIndex, int passReference, int lmMode, int excluded)
{
    LightPassStencil s;
    s.readMask = (lmMode == 0 ? 0x80 : 0xC0) | (passIndex != 0 && lmMode != 0 ? 0x20 : 0) | excluded;
    s.ref = passReference + 0x80;
    return s;
}

// Fills refs and returns how many passes to draw. Mode 0 takes one pass with 0; mode 1 takes one
// with 0x40 unless lightmapsMode is 1. The remaining cases take two, first 0x40 and then 0. Both
// entries are written even when one is used.
int LightPassReferences(int lmMode, int lightmapsMode, int refs[2])
{
    refs[0] = 0;
    refs[1] = 0;
    if (lmMode == 0)
        return 1;
    if (lmMode == 1 && lightmapsMode != 1)
    {
        refs[0] = 0x40;
        return 1;
    }
    refs[0] = 0x40;
    refs[1] = 0;
    return 2;
}

int ExcludedLayerBits(uint32_t cullingMask, const LayerStencilBits& bits)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    int excluded = 0;
    // A layer with a negative entry has no stencil bit and cannot be excluded this way. If the
    // mask lacks only layer 9 and bitOfLayer[9] is 2, the result is 1 << 2 = 4.
    for (int layer = 0; layer < 32; ++layer)
        if (!(cullingMask & (1u << layer)) && bits.bitOfLayer[layer] >= 0)
            excluded |= 1 << bits.bitOfLayer[layer];
    return excluded;
}

// Renders the light's shadow map and publishes the values needed to sample it. The caller has to
// set its own target, viewport and matrices again afterwards, even when null comes back. On null
// the no-shadow keywords are already set.
RenderTexture* RenderDeferredLightShadows(RenderLoop& loop, const VisibleLight& record, const ReceiverBounds& receivers,
                                          int qualityShadows, const DeviceStencilState* stencilOff)
{
    static const int world2Shadow = ShadowBuiltinMatrix("korva_World2Shadow");
    static const int offsets0 = ShadowBuiltinVector("_ShadowOffsets0");
    const Light& light = *record.light;
    GfxDevice& device = GetGfxDevice();
    // Quality "hard only" turns soft shadows hard.
    const int shadowType = qualityShadows == 1 && light.GetShadows() != 0 ? 1 : light.GetShadows();
    SetShadowsKeywords(light.GetType(), shadowType, false, true);
    device.SetViewMatrix(loop.worldToCamera);
    // The previous light's stencil test may still be active and would mask the shadow map drawing.
    device.SetStencilState(stencilOff, 0);
    RenderTexture* map = nullptr;
    ShadowCullData data;
    Matrix4x4f matrices[4];
    if (loop.shadowCullData)
    {
        // The shadow-map renderer writes its cascade values into the copy.
        data = *loop.shadowCullData;
        map = RenderShadowMap(data, record, MinMaxAABB(receivers.min, receivers.max), matrices);
    }
    if (!map)
    {
        SetNoShadowsKeywords();
        return nullptr;
    }
    SetBuiltinVector(LightPassIDsOnce().lightShadowData, 1.0f - light.GetShadowSettings().m_Strength, 0, 0, 0);
    if (light.GetType() != kLightPoint)
        SetBuiltinMatrix(world2Shadow, matrices[0]);
    // The split spheres and distances must be read after RenderShadowMap, which fills them in the
    // local copy.
    if (light.GetType() == kLightDirectional)
    {
        Vector4f spheres[4];
        for (int i = 0; i < 4; ++i)
            spheres[i] = Vector4f(data.splitSpheres[i].center.x, data.splitSpheres[i].center.y,
                                  data.splitSpheres[i].center.z, data.splitSpheres[i].radiusSq);
        SetCascadeShaderValues(matrices, data.splitDistances, spheres);
    }
    // Half a texel in each direction: a map 1024 pixels wide gives u = 0.5 / 1024, about 0.00049.
    // The four sign combinations go to consecutive slots, so the offsets vectors must stay
    // adjacent.
    const float u = 0.5f / float(map->GetPixelWidth()), v = 0.5f / float(map->GetPixelHeight());
    SetBuiltinVector(offsets0 + 0, -u, -v, 0, 0);
    SetBuiltinVector(offsets0 + 1, u, -v, 0, 0);
    SetBuiltinVector(offsets0 + 2, -u, v, 0, 0);
    SetBuiltinVector(offsets0 + 3, u, v, 0, 0);
    SetGlobalRenderTexture(LightPassIDsOnce().shadowMapTexture, *map, false);
    return map;
}

// Draws a unit square whose texture coordinates equal its positions, under a projection that maps
// 0..1 to the whole target. The previous matrices are restored before it returns.
void DrawFullScreenPass(Material& material, int pass)
{
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    device.SetWorldMatrix(Matrix4x4f());
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    material.SetPass(pass);
    device.ImmediateBegin(2);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.1f);
    }
    device.ImmediateEnd();
    RestoreDeviceMatrices(saved);
}

void RenderPrePassLighting(PrePassState& state, const VisibleLightSet& lights, RenderTexture* depthTarget,
                           RenderTexture* normals, RenderTexture*& lightBuffer, const Vector4f& fade,
                           const LayerStencilBits& bits, ReceiverBounds receivers, RenderTexture*& mainShadow)
{
    RenderLoop& loop = *state.loop;
    mainShadow = nullptr;
    GfxDevice& device = GetGfxDevice();
    const LightPassIDs& ids = LightPassIDsOnce();
    QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the value is 0, which turns shadows off for the whole pass.
    const int q = quality && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().shadows : 0;
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const int lm = lightmaps ? lightmaps->GetLightmapsMode() : 1;
    // The padding gives flat receivers some thickness: a floor at y = 0 spans -0.01 to 0.01. The
    // bounds were passed by value, so the caller's copy is unchanged.
    receivers.min = receivers.min - Vector3f(0.01f, 0.01f, 0.01f);
    receivers.max = receivers.max + Vector3f(0.01f, 0.01f, 0.01f);

    EnsureResources();
    Glimweave::PropertySheet& globals = Glimweave::GetGlobalProperties();
    // The depth comes with the normals buffer's pixel size: both cover the
    // camera's pixels.
    if (gGraphicsCaps.supportsDepthTextures)
        globals.SetTextureWithID(ids.cameraDepth, depthTarget->GetSecondaryTextureID(), normals->GetPixelWidth(),
                                 normals->GetPixelHeight(), 1.0f / normals->GetPixelWidth(),
                                 1.0f / normals->GetPixelHeight(), 1.0f, 1.0f);
    SetGlobalRenderTexture(ids.cameraNormals, *normals, false);
    device.SetNormalizationAndWinding(0, false);

    const DeviceStencilState* stencilOff =
        MakeStencil(device, false, 0xFF, 0xFF, kFuncAlways, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep);
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    device.SetWorldMatrix(Matrix4x4f());

    if (Resources().Lighting())
    {
        LightCallContext ctx{&loop, q, lm, &lightBuffer, depthTarget, stencilOff, &receivers, fade, &bits, &saved};
        // The main light is by convention the first entry, and the loop recognises it by address.
        // Drawing it last means that its shadow map, if it has one, is the last bound to
        // _ShadowMapTexture.
        const VisibleLight* main = lights.hasMainLight && !lights.lights.empty() ? &lights.lights[0] : nullptr;
        for (const VisibleLight& record : lights.lights)
            if (record.onScreen && &record != main && record.light)
                RenderPrePassLight(ctx, record, false);
        if (main && main->light)
            if (RenderTexture* shadow = RenderPrePassLight(ctx, *main, true))
            {
                // The map is handed to the loop instead of being released here, because the caller
                // still gets it through mainShadow.
                loop.AddTemporary(shadow);
                mainShadow = shadow;
            }
    }
    else
    {
        // The static flag limits the message to once per run; otherwise it would repeat with each
        // call.
        static bool logged = false;
        if (!logged)
            ErrorString("Deferred lighting: the shader Hidden/Internal-PrePassLighting was not found; objects are "
                        "drawn without lights");
        logged = true;
    }

    // Clears what the last light left behind, so that later draws do not pick up its shadow
    // variant, fade values or stencil test.
    SetNoShadowsKeywords();
    if (lm == 1)
        SetBuiltinVector(ids.lightmapFade, fade.x, fade.y, fade.z, fade.w);
    else
        SetBuiltinVector(ids.lightmapFade, fade.x, fade.y, 1, 1);
    device.SetStencilState(stencilOff, 0);

    // No light made a buffer, but the caller still expects one to read. Its colour is uniform, so
    // 16 by 16 pixels are enough. The pointer stays null if the pool cannot supply one.
    if (!lightBuffer)
    {
        TempRenderTexturePool* pool = GetTempRenderTexturePool();
        lightBuffer = pool ? pool->Get(16, 16, 0, 0, 0, 1, 1) : nullptr;
        if (lightBuffer)
        {
            RenderTexture::SetActive(lightBuffer, 0, -1, 0);
            ClearToNoLight(loop.camera->GetUsingHDR());
            device.MarkSurfaceRestoreExpected(depthTarget->GetDepthSurface());
        }
    }
    RestoreDeviceMatrices(saved);
}
