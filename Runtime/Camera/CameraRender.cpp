/*
 * Takes a camera from culling to a finished image. Cull fills a CameraCullOutput with node sets,
 * planes, LOD masks and shadow data; RenderFromCullResults then draws depth textures, sets targets
 * and shader values through SetupRender, runs the render loop hook, and applies flares, image
 * filters and the GUI layer. Render wraps both steps in a device frame and saves and restores the
 * outer state, and the cubemap functions repeat them per face under a scope that swaps the
 * camera's settings. The steps share m_CurrentTarget, m_UsingHDR and the render manager's current
 * camera, so their order matters.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/ITerrainManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// Replaced as a whole by SetCameraRenderHooks. While renderLoop is null, DoRender just clears the
// target, so the hooks have to be set before a camera can draw its scene.
CameraRenderHooks s_RenderHooks = {};
CameraGUILayerHook s_GUILayerHook = nullptr;

void SendToGameObject(Camera& camera, const MessageRecord& message)
{
    if (Korva::GameObject* go = camera.GetGameObjectPtr())
    {
        MessageArgument none;
        go->SendMessageToComponents(message, none);
    }
}

int QualityAntiAliasing()
{
    QualitySettings* q = GetQualitySettingsPtr();
    return q && q->GetQualitySettingsCount() > 0 ? q->GetCurrent().antiAliasing : 0;
}

float ClampDelta(float dt)
{
    // Keeps the divisions in SetCameraShaderProps finite: a dt of 0 becomes 0.005, whose inverse
    // is 200, and a stall of 1 second becomes 0.2, whose inverse is 5.
    return std::min(0.2f, std::max(0.005f, dt));
}

Shader* FindSupportedShaderByName(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(name) : nullptr;
    return shader && shader->IsSupported() ? shader : nullptr;
}

bool QualitySoftParticles()
{
    QualitySettings* q = GetQualitySettingsPtr();
    return q && q->GetQualitySettingsCount() > 0 && q->GetCurrent().softParticles;
}
} // namespace

Shader* GetDepthTextureShader()
{
    return FindSupportedShaderByName("Hidden/Camera-DepthTexture");
}

Shader* GetDepthNormalsTextureShader()
{
    return FindSupportedShaderByName("Hidden/Camera-DepthNormalTexture");
}

void SetCameraRenderHooks(const CameraRenderHooks& hooks)
{
    s_RenderHooks = hooks;
}

const CameraRenderHooks& GetCameraRenderHooks()
{
    return s_RenderHooks;
}

// Turns the wished path into one the device can run, in falling steps, so the order of the tests
// matters. A deferred camera on a device with shaderCaps 15 first drops to forward and then, being
// under 20, to vertex lit. Orthographic cameras do not get deferred either. Nothing is cached, so
// the answer follows a change of settings straight away.
int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathPlayerSetting)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        path = settings ? settings->m_RenderingPath : kRenderPathForward;
    }
    if (path == kRenderPathDeferred)
    {
        const bool deferredAllowed = gGraphicsCaps.supportsRenderTextures && gGraphicsCaps.supportsDepthTextures &&
                                     gGraphicsCaps.supportsPackedDepthStencil && gGraphicsCaps.shaderCaps >= 30;
        if (!deferredAllowed || m_Orthographic || !gGraphicsCaps.supportsRenderTextures)
            path = kRenderPathForward;
    }
    if (path == kRenderPathForward && gGraphicsCaps.shaderCaps < 20)
        path = kRenderPathVertexLit;
    return path;
}

// Culls for an explicit render: kCullEvenWhenDisabled lets a disabled camera or an inactive object
// through. An empty tag is recorded as no tag, with id 0, rather than looked up.
void Camera::Cull(Shader* replacementShader, const std::string& tag, CameraCullOutput& out)
{
    CullingOptions options;
    options.camera = this;
    options.replacementShader = replacementShader;
    options.hasReplacementTag = !tag.empty();
    options.replacementTag = tag.empty() ? 0 : Glimweave::TagStringToID(tag.c_str());
    options.options = kCullEvenWhenDisabled | kCullLights | (m_OcclusionCulling ? kCullWithOcclusion : 0);
    CustomCull(options, out);
}

// Leaves out kCullEvenWhenDisabled, so a camera that is disabled, or whose object is inactive,
// stops in CustomCull with its output not filled.
void Camera::CullForRenderManager(CameraCullOutput& out)
{
    CullingOptions options;
    options.camera = this;
    options.options = kCullLights | (m_OcclusionCulling ? kCullWithOcclusion : 0);
    CustomCull(options, out);
}

void Camera::CustomCull(const CullingOptions& options, CameraCullOutput& out)
{
    if (!IsValidToRender())
        return;
    // The message goes out before the enabled test and before the culling parameters are built,
    // because its receivers may move, change or disable this camera, and the code below then uses
    // the new state.
    SendToGameObject(*this, kPreCull);
    Korva::GameObject* go = GetGameObjectPtr();
    if ((!go || !go->IsActiveInHierarchy() || !GetEnabled()) && !(options.options & kCullEvenWhenDisabled))
        return;
    // Terrains queue their patches in this camera's list before the list
    // is taken into the culling parameters, and hand over their mesh trees.
    out.terrainNodes.clear();
    out.terrainBounds.clear();
    // With a culling mask of 0 the terrains are not asked; the lists were just cleared, so the
    // terrain node set has a count of 0.
    if (ITerrainManager* terrains = GetTerrainManagerInterface())
        if (GetCullingMask() != 0)
            terrains->CullAllTerrains(GetCullingMask(), out.terrainNodes, out.terrainBounds);
    Scene* scene = GetScenePtr();
    if (scene)
        scene->RecalculateDirtyBounds();
    PrepareSceneCullingParameters(options, CalculateRenderingPath(), out);
    out.replacementShader = options.replacementShader;
    out.replacementTag = options.replacementTag;
    out.hasReplacementTag = options.hasReplacementTag;
    if (options.options & kCullLights)
    {
        // An output used again frees its earlier shadow data here. The new data is computed after
        // PrepareSceneCullingParameters because it takes those parameters as input, and out keeps
        // the pointer afterwards.
        delete out.shadowCullData;
        ShadowCullData* shadow = new ShadowCullData;
        CalculateShadowCullData(*this, GetPosition(), out.replacementShader, out.replacementTag,
                                out.hasReplacementTag, out.sceneCullParameters, *shadow);
        if (out.sceneCullParameters.occlusionData && out.sceneCullParameters.occlusionQuery)
            shadow->cullOutput = &out;
        out.shadowCullData = shadow;
    }
    CullScene(out.sceneCullParameters, out);
}

void Camera::PrepareSceneCullingParameters(const CullingOptions& options, int renderingPath, CameraCullOutput& out)
{
    SceneCullingParameters& params = out.sceneCullParameters;
    Scene* scene = GetScenePtr();
    params.occlusionData = scene && (options.options & kCullWithOcclusion) ? scene->GetOcclusionData() : nullptr;
    params.occlusionQuery = params.occlusionData ? scene->GetOcclusionQuery() : nullptr;
    if (scene)
    {
        // Static nodes fill the front of the scene's arrays and dynamic ones follow. With 100
        // static and 20 dynamic nodes, the second set starts at index 100 and has a count of 20.
        const int statics = scene->GetStaticNodeCount();
        params.nodeSets[kNodeSetStatic] = {scene->GetBounds(), scene->GetNodes(), statics};
        params.nodeSets[kNodeSetDynamic] = {scene->GetBounds() + statics, scene->GetNodes() + statics,
                                            scene->GetDynamicNodeCount()};
        params.nodeSets[kNodeSetSceneIntermediate] = scene->GetIntermediateNodeSet();
    }
    params.nodeSets[kNodeSetCameraIntermediate] = m_IntermediateRenderers->GetNodeSet();
    // These are raw pointers into out's vectors, so terrainNodes and terrainBounds must not grow
    // or be cleared until culling is done.
    params.nodeSets[kNodeSetTerrain] = {out.terrainBounds.data(), out.terrainNodes.data(),
                                        int(out.terrainNodes.size())};
    for (int s = 0; s < kNodeSetCount; ++s)
        out.indexLists[s].Allocate(params.nodeSets[s].count);
    CalculateCullingParameters(params);
    params.useOcclusionCulling = params.occlusionData != nullptr;
    params.occlusionForShadows = params.useOcclusionCulling;
    params.occlusionForLights = params.useOcclusionCulling;
    params.cullLights = (options.options & kCullLights) != 0;
    params.renderingPath = renderingPath;
    // Forward rendering with dual lightmaps leaves the flag clear for the
    // shadow code; the other paths never set it.
    const LightmapSettings* lightmaps = GetLightmapSettings();
    params.lightmapFlag =
        renderingPath == kRenderPathForward && !(lightmaps && lightmaps->UseDualLightmapsInForward());
    // The deferred path needs per-object lights only for materials without a
    // deferred pass, which the material module reports; the other paths
    // always do.
    params.needsPerObjectLights = true;
    params.cullOutput = &out;
    params.occlusionParameterA = options.occlusionParameterA;
    params.occlusionParameterB = options.occlusionParameterB;
    // One LOD mask and fade per LOD group record, for this camera.
    if (LODGroupManager* lods = GetLODGroupManager())
    {
        // ComputeLODMasks is given params, so it has to follow CalculateCullingParameters, which
        // fills in the LOD position, field of view and pixel height. Masks and fades start at
        // zero.
        const size_t records = size_t(lods->GetRecordCount());
        out.lodMasks.assign(records, 0);
        out.lodFades.assign(records, 0.0f);
        lods->ComputeLODMasks(params, out.lodMasks.data(), out.lodFades.data());
    }
    params.lodMasks = out.lodMasks.data();
    params.lodMaskCount = int(out.lodMasks.size());
}

// The six planes of a world-to-clip matrix, with the far plane at
// farDistance; when the world-to-camera matrix is implicit or forceExact is
// set (the shadow caster culling), the near and far planes are made exact
// from the camera's position and back axis. Returns the base distance that
// the per-layer far distances are counted from.
float Camera::CalculateFrustumPlanes(const Matrix4x4f& worldToClip, float farDistance, bool forceExact,
                                     Plane planes[6]) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    // With a custom view matrix the camera's own position need not match what is drawn, so the
    // extracted planes are kept. Taking the far distance off the far plane's distance gives the
    // same kind of base that the exact branch returns.
    if (!m_ImplicitWorldToCamera && !forceExact)
        return planes[5].distance - farDistance;
    Vector3f back = GetCameraToWorldMatrix().GetAxis(2);
    const float length = Magnitude(back);
    back = length > 1e-5f ? back / length : Vector3f(0, 0, 0);
    const Vector3f c = GetPosition();
    // A plane keeps points where Dot(normal, p) + distance is not negative. For a camera at the
    // origin with back (0, 0, 1), near 0.3 and far 1000, the point (0, 0, -5) gives 5 - 0.3 = 4.7
    // for the near plane and -5 + 1000 = 995 for the far plane, so it is inside both.
    planes[4].normal = -back;
    planes[4].distance = Dot(back, c) - m_NearClip;
    planes[5].normal = back;
    planes[5].distance = -Dot(back, c) + farDistance;
    return -Dot(back, c);
}

// The camera's part of the culling parameters: the position, field of view,
// orthographic size and pixel height for LOD selection, the planes, the
// culling mask, the projection kind and the world-to-clip matrix.
void Camera::SetupCullingParameters(const Plane* planes, int planeCount, SceneCullingParameters& params) const
{
    params.lodPosition = GetPosition();
    params.fieldOfView = m_FieldOfView;
    params.orthoSize = m_OrthographicSize;
    params.pixelHeight = GetPixelRect(true).height;
    // CalculateCullingParameters passes params.planes itself, and std::copy must not be given a
    // destination that starts inside its own source range.
    if (planes != params.planes)
        std::copy(planes, planes + planeCount, params.planes);
    params.planeCount = planeCount;
    params.cullingMask = m_CullingMask.m_Bits;
    params.orthographic = m_Orthographic;
    params.worldToClip = GetWorldToClipMatrix();
    params.position = GetPosition();
}

void Camera::CalculateCullingParameters(SceneCullingParameters& params) const
{
    const float base = CalculateFrustumPlanes(GetWorldToClipMatrix(), m_FarClip, false, params.planes);
    SetupCullingParameters(params.planes, 6, params);
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, params.layerFarDistances);
        params.distanceMode = kCullDistanceSpherical;
    }
    else
    {
        // Planar values are ready-made far plane distances. With a base of -10, a far clip of 1000
        // and a layer distance of 50, the layer gets 40, and a layer left at 0 gets 990, the same
        // as the camera's far plane. The spherical branch copies the plain distances without the
        // base and leaves a 0 as it is.
        for (int i = 0; i < 32; ++i)
            params.layerFarDistances[i] =
                base + (m_LayerCullDistances[i] == 0.0f ? m_FarClip : m_LayerCullDistances[i]);
        params.distanceMode = kCullDistancePlanar;
    }
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    // Moving 0.5 units in a frame of 0.02 seconds gives 0.5 * 50 = 25 units per second. Without a
    // time manager the velocity is zero, yet the last position still advances.
    m_Velocity = (position - m_LastPosition) * (time ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;
}

void Camera::RenderFromCullResults(CameraCullOutput& cull, int options)
{
    if (!IsValidToRender())
        return;
    // Messages sent during DoRender can run code that renders this same camera again. The flag
    // turns that second call away before it replaces the targets and depth textures in use.
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camear.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return;
    }
    m_IsRendering = true;
    UpdateVelocity();
    if (HasRenderManager())
        GetRenderManager().SetCurrentCamera(this);
    // Depth textures are drawn first, so the main pass and the filters can sample them. Each one
    // runs SetupRender(0) under its own target, and the SetupRender on the next line then prepares
    // the filters and picks m_CurrentTarget afresh.
    RenderDepthTextures(cull);
    SetupRender(options | kRenderPrepareImageFilters);
    DoRender(cull, options);
    if ((options & kRenderExplicit) || GetEnabled())
    {
        if (!cull.replacementShader)
            RenderFlaresAndObjects();
        RunImageFilters(GetRenderLoop(), m_TargetTexture.Dereference(), false);
    }
    // Points away from the filters' temporary, back to the camera's own texture, before the GUI
    // layer is drawn and the temporaries are released.
    m_CurrentTarget = m_TargetTexture.Dereference();
    m_IsRendering = false;
    RenderGUILayer(options);
    // This camera's one-frame draws are done.
    m_IntermediateRenderers->Resize(0);
    // The loop's targets of this render are done with as well.
    GetRenderLoop().ReleaseTemporaries();
    ReleaseDepthTextures();
}

void Camera::ReleaseDepthTextures()
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (RenderTexture** slot : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        // The slots are cleared whether or not a pool exists, so a texture that was handed back is
        // not used again in the next render.
        if (*slot && pool)
            pool->Release(*slot);
        *slot = nullptr;
    }
}

void Camera::RenderDepthTextures(CameraCullOutput& cull)
{
    static const int softParticlesKeyword = ShaderKeywordFromName("SOFTPARTICLES_ON");
    // The keyword is global and may still be on from another camera, so it starts off and is
    // turned on again just where depth is expected to be available.
    g_ShaderKeywords.Disable(softParticlesKeyword);
    const bool deferred = cull.sceneCullParameters.renderingPath == kRenderPathDeferred;
    const bool softParticles = QualitySoftParticles();
    int mode = m_DepthTextureMode;
    if (softParticles && deferred)
        g_ShaderKeywords.Enable(softParticlesKeyword);
    // The deferred loop makes both textures itself from its own buffers;
    // without native depth textures it has no depth to share.
    const bool nativeDepth = gGraphicsCaps.supportsDepthTextures;
    // In mode the value 1 asks for depth and 2 for depth with normals. On the deferred path a mode
    // of 3 becomes 0 with native depth textures, so nothing is drawn here, and 1 without them.
    if (deferred)
    {
        if (!nativeDepth)
            mode |= 1;
        else
            mode &= ~1;
        mode &= ~2;
    }
    if (mode == 0 || !gGraphicsCaps.supportsRenderTextures || gGraphicsCaps.shaderCaps < 20 ||
        !gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    if (softParticles && (mode & 1))
        g_ShaderKeywords.Enable(softParticlesKeyword);
    if (!IsValidToRender() || !IsGfxDevice())
        return;
    static FastPropertyName depthName, depthNormalsName;
    const int32_t depthID = depthName.SetFromString("_CameraDepthTexture");
    const int32_t depthNormalsID = depthNormalsName.SetFromString("_CameraDepthNormalsTexture");
    if (mode & 1)
    {
        const float white[4] = {1, 1, 1, 1};
        RenderDepthTexture(cull, m_DepthTexture, kRTFormatDepth, GetDepthTextureShader(), white, depthID);
    }
    if (mode & 2)
    {
        const float flat[4] = {0.5f, 0.5f, 1, 1};
        RenderDepthTexture(cull, m_DepthNormalsTexture, kRTFormatARGB32, GetDepthNormalsTextureShader(), flat,
                           depthNormalsID);
    }
    // The OpenGL ES devices lose the camera's target when another is made
    // active.
    const int device = GetGfxDevice().GetRenderer();
    if ((mode & 3) && (device == 8 || device == 10 || device == 11))
        RenderTexture::SetActive(m_CurrentTarget, 0, -1, 0);
}

void Camera::RenderDepthTexture(CameraCullOutput& cull, RenderTexture*& slot, int format, Shader* shader,
                                const float clearColor[4], int32_t propertyID)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Gives back a texture left from an earlier render. If no shader, pool or new texture is
    // available, the slot stays null and the global property keeps its former value.
    if (slot && pool)
        pool->Release(slot);
    slot = nullptr;
    if (!shader || !pool)
        return;
    slot = pool->Get(-1, -1, 1, format, 0, 1, 1);
    if (!slot)
        return;
    // Point sampling: depths are not to be blended across edges.
    slot->SetFilterMode(0);
    if (!slot->IsCreated())
        slot->Create();
    RenderTexture::SetActive(slot, 0, -1, 0);
    GetGfxDevice().Clear(kGfxClearAll, clearColor, 1.0f, 0);
    // Without kRenderSetTarget this leaves the depth texture bound while it sets the camera's
    // matrices and shader values for drawing into it.
    SetupRender(0);
    RenderNodesWithReplacement(cull.visibleNodes, shader, "RenderType");
    GetGfxDevice().SetNormalizationAndWinding(0, false);
    const int w = slot->GetPixelWidth(), h = slot->GetPixelHeight();
    Glimweave::GetGlobalProperties().SetTextureWithID(propertyID, slot->GetTextureID(), w, h, 1.0f / float(w),
                                                      1.0f / float(h), 1.0f, 1.0f);
}

void Camera::RenderFlaresAndObjects()
{
    RenderCameraFlares(*this);
    if (HasRenderManager())
        GetRenderManager().InvokeOnRenderObjectCallbacks();
}

void Camera::DoRender(CameraCullOutput& cull, int options)
{
    // Pre-render goes out before the loop hook and post-render after it, so receivers can set up
    // and undo state around the drawing. Replacement renders send neither.
    if (!(options & kRenderWithReplacementShader))
        SendToGameObject(*this, kPreRender);
    if (s_RenderHooks.renderLoop)
        s_RenderHooks.renderLoop(*this, cull);
    else
        Clear();
    if (!(options & kRenderWithReplacementShader))
        SendToGameObject(*this, kPostRender);
    if (IsGfxDevice())
        GetGfxDevice().SetNormalizationAndWinding(0, false);
}

void SetCameraGUILayerHook(CameraGUILayerHook hook)
{
    s_GUILayerHook = hook;
}

void Camera::RenderGUILayer(int options)
{
    // Replacement-shader renders draw no GUI; a disabled camera draws its
    // layer only when rendered explicitly.
    if (options & kRenderWithReplacementShader)
        return;
    if (!(options & kRenderExplicit) && !GetEnabled())
        return;
    if (s_GUILayerHook)
        s_GUILayerHook(*this);
}

// The camera and the target are kept as instance ids, with 0 for none, because either may be
// destroyed while the nested render runs; the restore looks the id up again instead of following a
// stale pointer. Without a device nothing is written, and RestoreRenderState returns early under
// the same test.
void SaveRenderState(SavedRenderState& state)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(state.viewport);
    RenderTexture* active = RenderTexture::GetActive();
    state.activeRenderTexture = active ? active->GetInstanceID() : 0;
    Camera* current = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    state.currentCamera = current ? current->GetInstanceID() : 0;
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void RestoreRenderState(const SavedRenderState& state)
{
    if (!IsGfxDevice())
        return;
    Camera* current = CastToClass<Camera>(ObjectFromInstanceID(state.currentCamera));
    if (HasRenderManager())
        GetRenderManager().SetCurrentCamera(current);
    // SetupRender comes first because it writes the device's matrices and the built-in shader
    // values. The saved target, viewport and matrices go on top, so custom values in use before
    // the nested render win over the camera's own.
    if (current)
        current->SetupRender(0);
    RenderTexture::SetActive(CastToClass<RenderTexture>(ObjectFromInstanceID(state.activeRenderTexture)), 0, -1,
                             0);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    device.SetProjectionMatrix(state.projection);
    SetCameraWorldClipPlanes();
}

void Camera::Render(int options, Shader* replacementShader, const std::string& tag)
{
    PrepareRenderersForFrame();
    SavedRenderState saved;
    const bool restore = !(options & kRenderDontRestoreState);
    if (restore)
        SaveRenderState(saved);
    if (HasRenderManager())
        GetRenderManager().SetCurrentCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    CameraCullOutput cull;
    Cull(replacementShader, tag, cull);
    bool begun = false;
    // Rendering may be asked for inside a running frame or outside one. The frame is ended here
    // only if it was begun here; if the device turns out unusable, the frame is closed, the state
    // is put back and nothing is drawn.
    if (IsGfxDevice() && !GetGfxDevice().IsInsideFrame())
    {
        GetGfxDevice().BeginFrame();
        begun = true;
        if (!GetGfxDevice().IsValidState())
        {
            GetGfxDevice().EndFrame();
            if (restore)
                RestoreRenderState(saved);
            return;
        }
    }
    RenderFromCullResults(cull, options | kRenderExplicit | (replacementShader ? kRenderWithReplacementShader : 0));
    if (restore)
        RestoreRenderState(saved);
    if (begun)
        GetGfxDevice().EndFrame();
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    GetRenderLoop().GetImageFilters().Add(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    GetRenderLoop().GetImageFilters().Remove(filter.owner, filter.callback);
}

// Deferred needs a temporary in any case. Otherwise multisampling at 2 or more answers false even
// with filters attached, and after that the presence of a filter decides. A camera without a
// render loop or filter list gets false there.
bool Camera::CalculateNeedsIntermediateTarget() const
{
    if (CalculateRenderingPath() == kRenderPathDeferred)
        return true;
    if (gGraphicsCaps.supportsMultisample && QualityAntiAliasing() >= 2)
        return false;
    return m_RenderLoop && m_RenderLoop->imageFilters && m_RenderLoop->imageFilters->HasFilters();
}

int Camera::CalculateAntiAliasing() const
{
    RenderTexture* target = m_TargetTexture.Dereference();
    if (target && gGraphicsCaps.supportsMultisample && CalculateRenderingPath() != kRenderPathDeferred)
        return target->GetAntiAliasing();
    return 1;
}

bool Camera::CanRenderDirectlyToBackBuffer(bool needsIntermediate) const
{
    if (needsIntermediate || m_TargetTexture.Dereference())
        return false;
    if (IsGfxDevice() && GetTargetColorBuffer(0) != GetGfxDevice().GetBackBufferColorSurface())
        return false;
    // Cameras that clear neither to a skybox nor to a colour draw on top of what the screen
    // already holds, so they go straight to it. Others do so only under multisampling, and
    // otherwise use the filters' temporary if there is one.
    return (gGraphicsCaps.supportsMultisample && QualityAntiAliasing() >= 2) ||
           (m_ClearFlags != kCameraClearSkybox && m_ClearFlags != kCameraClearSolidColor);
}

// HDR is used when the camera asks for it, the device can render to its
// default HDR format, and the quality level has no anti-aliasing or the path
// is deferred.
bool Camera::CalculateUsingHDR(int renderingPath) const
{
    const int hdrFormat = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : -1;
    const bool hdrSupported =
        hdrFormat >= 0 && hdrFormat < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[hdrFormat];
    return m_HDR && hdrSupported && (QualityAntiAliasing() == 0 || renderingPath == kRenderPathDeferred);
}

void Camera::SetupRender(int options)
{
    const int path = CalculateRenderingPath();
    // The order counts: the path decides HDR, and HDR, the intermediate flag and the sample count
    // go into Prepare, which has to run before the filters' targets are asked for below.
    m_UsingHDR = CalculateUsingHDR(path);
    const bool needsIntermediate = CalculateNeedsIntermediateTarget();
    ImageFilters& filters = GetRenderLoop().GetImageFilters();
    if (options & kRenderPrepareImageFilters)
        filters.Prepare(needsIntermediate, m_UsingHDR, CalculateAntiAliasing());
    // The filters' temporary when the camera has one; else its target
    // texture (none for the screen).
    if (CanRenderDirectlyToBackBuffer(needsIntermediate))
        m_CurrentTarget = nullptr;
    else
    {
        RenderTexture* temporary =
            (options & kRenderSecondImageFilterTarget) ? filters.GetSecondTarget() : filters.GetFirstTarget();
        m_CurrentTarget = temporary ? temporary : m_TargetTexture.Dereference();
    }
    if (!HasRenderManager() || !IsGfxDevice())
        return;
    RenderManager& manager = GetRenderManager();
    const PixelRect viewport = RoundRectToPixels(GetPixelRect(false));
    manager.SetCurrentViewport(viewport);
    GfxDevice& device = GetGfxDevice();
    if (options & kRenderSetTarget)
    {
        RenderSurfaceHandle colors[4];
        int count;
        RenderSurfaceHandle depth;
        int face = -1;
        RenderTexture* texture = m_CurrentTarget;
        if (texture)
        {
            // If no created texture comes back, the back buffer's surfaces are bound instead. For
            // a cube texture the face comes from m_CurrentCubeFace, which RenderCubeFaces sets
            // before each face.
            texture = RenderTexture::EnsureCreated(texture);
            count = 1;
            colors[0] = texture ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
            depth = texture ? texture->GetDepthSurface() : device.GetBackBufferDepthSurface();
            if (texture && texture->GetDimension() == kTexDimCUBE)
                face = m_CurrentCubeFace;
        }
        else
        {
            // No texture was picked, so the camera's own buffers are bound; their count has to
            // stay within the four entries of colors. The first buffer's texture becomes
            // m_CurrentTarget unless the buffers were lost.
            count = m_TargetColorBufferCount;
            for (int i = 0; i < count; ++i)
                colors[i] = GetTargetColorBuffer(i);
            depth = GetTargetDepthBuffer();
            m_CurrentTarget = TargetBuffersLost() ? nullptr : m_TargetColorBufferTextures[0].Dereference();
            texture = m_CurrentTarget;
        }
        RenderTexture::SetActiveTargets(count, colors, depth, texture, 0, face, 1);
        // Off the back buffer the rectangle is taken from the render target, and in both cases it
        // goes through FlipRectForDevice before it becomes the viewport.
        PixelRect r = viewport;
        if (colors[0] != device.GetBackBufferColorSurface())
            r = RoundRectToPixels(GetRenderTargetRect());
        r = FlipRectForDevice(r);
        device.SetViewport(r.x, r.y, r.width, r.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetCameraShaderProps();
}

void Camera::SetCameraShaderProps()
{
    static const int cameraPos = CameraBuiltinVector("_WorldSpaceCameraPos");
    static const int worldToCamera = CameraBuiltinMatrix("_WorldToCamera");
    static const int cameraToWorld = CameraBuiltinMatrix("_CameraToWorld");
    static const int time = CameraBuiltinVector("_Time");
    static const int sinTime = CameraBuiltinVector("_SinTime");
    static const int cosTime = CameraBuiltinVector("_CosTime");
    static const int piTime = CameraBuiltinVector("_PiTime");
    static const int deltaTime = CameraBuiltinVector("korva_DeltaTime");
    static const int projectionParams = CameraBuiltinVector("_ProjectionParams");
    static const int screenParams = CameraBuiltinVector("_ScreenParams");
    static const int zBufferParams = CameraBuiltinVector("_ZBufferParams");
    static const int colorSpaceGrey = CameraBuiltinVector("korva_ColorSpaceGrey");

    const Vector3f p = GetPosition();
    SetBuiltinVector(cameraPos, p.x, p.y, p.z, 0.0f);
    Matrix4x4f tr, inverseTR;
    if (Korva::GameObject* go = GetGameObjectPtr())
        if (Transform* t = static_cast<Transform*>(go->GetTransformPtr()))
        {
            Vector3f position;
            Quaternionf rotation;
            t->GetPositionAndRotation(position, rotation);
            tr.SetTR(position, rotation);
            inverseTR.SetInverseTR(position, rotation);
        }
    SetBuiltinMatrix(worldToCamera, inverseTR);
    SetBuiltinMatrix(cameraToWorld, tr);
    SetCameraWorldClipPlanes();

    // The camera's rotation with y mirrored, for reflection effects.
    static FastPropertyName reflectionName;
    if (reflectionName.index == -1)
        reflectionName.SetFromString("_Reflection");
    Matrix4x4f reflection = GetCameraToWorldMatrix();
    reflection.m_Data[12] = reflection.m_Data[13] = reflection.m_Data[14] = 0.0f;
    Matrix4x4f mirrorY;
    mirrorY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    reflection *= mirrorY;
    Glimweave::GetGlobalProperties().SetValueArray(reflectionName.index, 16, reflection.m_Data);

    TimeManager* timeManager = GetTimeManagerPtr();
    const float t = timeManager ? timeManager->GetTimeSinceLevelLoad() : 0.0f;
    const float dt = ClampDelta(timeManager ? timeManager->GetDeltaTime() : 0.0f);
    const float sdt = ClampDelta(timeManager ? timeManager->GetSmoothDeltaTime() : 0.0f);
    const float pi = 3.14159265f;
    // At 20 seconds _Time holds (1, 20, 40, 60).
    SetBuiltinVector(time, t / 20.0f, t, 2 * t, 3 * t);
    SetBuiltinVector(sinTime, std::sin(t / 8), std::sin(t / 4), std::sin(t / 2), std::sin(t));
    SetBuiltinVector(cosTime, std::cos(t / 8), std::cos(t / 4), std::cos(t / 2), std::cos(t));
    SetBuiltinVector(piTime, std::fmod(t, pi), std::fmod(2 * t, pi), std::fmod(3 * t, pi), std::fmod(4 * t, pi));
    SetBuiltinVector(deltaTime, dt, 1.0f / dt, sdt, 1.0f / sdt);

    const float n = GetProjectionNear(), f = GetProjectionFar();
    SetBuiltinVector(projectionParams, 1.0f, n, f, 1.0f / f);
    const Rectf r = GetPixelRect(true);
    SetBuiltinVector(screenParams, r.width, r.height, 1.0f + 1.0f / r.width, 1.0f + 1.0f / r.height);
    // Dividing in double keeps precision when far is much larger than near. With near 1 and far
    // 1000 the vector is (-999, 1000, -0.999, 1), so 1 / (z * d + w) gives 1 at depth 0 and 1000
    // at depth 1, the two plane distances.
    const double ratio = double(f) / double(n);
    SetBuiltinVector(zBufferParams, float(1.0 - ratio), float(ratio), float((1.0 - ratio) / f), float(ratio / f));
    // Colour space 1 gets a grey of about 0.214, where the others get 0.5.
    const float g = GetEffectiveColorSpace() == 1 ? std::pow(0.526066f, 2.4f) : 0.5f;
    SetBuiltinVector(colorSpaceGrey, g, g, g, 0.5f);
}

// Makes the camera current and binds its target, matrices and shader values without culling or
// drawing. The filters are not prepared here, so their target is used just if they already hold
// one.
void Camera::SetupCurrent()
{
    if (HasRenderManager())
        GetRenderManager().SetCurrentCamera(this);
    SetupRender(kRenderExplicit | kRenderSetTarget);
}

// ---- Cube rendering -----------------------------------------------------------

namespace
{
// Rows of the rotation part of each face's world-to-camera matrix.
const float kCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
const int kCubemapClassID = 89;
} // namespace

// The third row of each table entry is the back axis, so faces 0 to 5 look along +x, -x, +y, -y,
// +z and -z. The last column is minus the rotated position. For face 0 and p (5, 0, 0) it is (0,
// 0, 5), which takes the point (6, 0, 0) to (0, 0, -1), one unit in front.
Matrix4x4f Camera::CubeFaceMatrix(int face, const Vector3f& p)
{
    Matrix4x4f m;
    for (int r = 0; r < 3; ++r)
    {
        const float* row = kCubeFaceRows[face][r];
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = row[c];
        m.Get(r, 3) = -(row[0] * p.x + row[1] * p.y + row[2] * p.z);
    }
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

// The camera's own values around a cube render: replaced on entry, put back
// on every way out.
struct Camera::CubeRenderScope
{
    Camera& camera;
    SavedRenderState state;
    PPtr<RenderTexture> target;
    float fov, aspect;
    bool implicitAspect;
    int32_t renderingPath;
    bool begunFrame = false;

    CubeRenderScope(Camera& c, RenderTexture* cubeTarget)
        : camera(c), target(c.m_TargetTexture), fov(c.m_FieldOfView), aspect(c.m_Aspect),
          implicitAspect(c.m_ImplicitAspect), renderingPath(c.m_RenderingPath)
    {
        // Saved before SetCurrentCamera below, as the record would otherwise name this camera
        // rather than the one that was current.
        SaveRenderState(state);
        if (HasRenderManager())
            GetRenderManager().SetCurrentCamera(&camera);
        camera.m_TargetTexture = PPtr<RenderTexture>(cubeTarget);
        // Six square views of 90 degrees together cover all directions without gaps.
        camera.m_FieldOfView = 90.0f;
        camera.m_Aspect = 1.0f;
        camera.m_ImplicitAspect = false;
        camera.MarkProjectionDirty();
        // Cube faces are drawn forward.
        if (camera.CalculateRenderingPath() == kRenderPathDeferred)
            camera.m_RenderingPath = kRenderPathForward;
    }
    // False when the device cannot draw now; nothing is rendered then.
    bool BeginFrame()
    {
        GfxDevice& device = GetGfxDevice();
        if (device.IsInsideFrame())
            return true;
        device.BeginFrame();
        // Noted before the validity test, so the destructor also ends a frame that began but
        // cannot be drawn in.
        begunFrame = true;
        return device.IsValidState();
    }
    ~CubeRenderScope()
    {
        // The camera's fields go back before RestoreRenderState, since that may call SetupRender
        // on this same camera, which reads its target, path and projection. Ending the frame comes
        // last, after the device state has been restored.
        camera.ResetWorldToCameraMatrix();
        camera.m_CurrentCubeFace = -1;
        camera.m_RenderingPath = renderingPath;
        camera.m_FieldOfView = fov;
        camera.m_Aspect = aspect;
        camera.m_ImplicitAspect = implicitAspect;
        camera.MarkProjectionDirty();
        camera.m_TargetTexture = target;
        RestoreRenderState(state);
        GetGfxDevice().SetRevertBackfacing(false);
        if (begunFrame)
            GetGfxDevice().EndFrame();
    }
};

// Draws the faces whose bit is set, so a mask of 5 draws faces 0 and 2. A cube target has each
// face bound in turn. A plain 2D target serves as one scratch image: each face is drawn over the
// last, so readBack has to take it before the next.
void Camera::RenderCubeFaces(RenderTexture& target, int faceMask, Cubemap* readBack)
{
    const bool cube = target.GetDimension() == kTexDimCUBE;
    const int size = target.GetPixelWidth();
    GfxDevice& device = GetGfxDevice();
    if (!cube)
        RenderTexture::SetActive(&target, 0, -1, 0);
    for (int face = 0; face < 6; ++face)
    {
        if (!(faceMask & (1 << face)))
            continue;
        m_CurrentCubeFace = face;
        if (cube)
            RenderTexture::SetActive(&target, 0, face, 0);
        device.SetViewport(0, 0, size, size);
        device.SetRevertBackfacing(true);
        SetWorldToCameraMatrix(CubeFaceMatrix(face, GetPosition()));
        // Each face looks in its own direction, so it culls anew into a fresh output, after its
        // view matrix has been set.
        CameraCullOutput cull;
        Cull(nullptr, std::string(), cull);
        RenderFromCullResults(cull, kRenderExplicit);
        if (readBack)
        {
            // Rendering may have left another target active, so this one is bound again before its
            // pixels are read.
            RenderTexture::SetActive(&target, 0, -1, 0);
            readBack->ReadPixels(face, 0, 0, float(size), float(size), 0, 0, false, false);
        }
    }
}

bool Camera::RenderToCubemap(RenderTexture* target, int faceMask)
{
    if (!target || target->GetDimension() != kTexDimCUBE)
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    if (!IsGfxDevice() || !gGraphicsCaps.supportsRenderTextures || !gGraphicsCaps.supportsRenderToCubemap)
        return false;
    // From here each return runs the scope's destructor, so the camera is put back even if the
    // frame cannot begin.
    CubeRenderScope scope(*this, target);
    if (!scope.BeginFrame())
        return false;
    RenderCubeFaces(*target, faceMask, nullptr);
    return true;
}

bool Camera::RenderToCubemap(Cubemap* target, int faceMask)
{
    if (!target)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    if (target->GetTextureFormat() != kTexFormatRGB24 && target->GetTextureFormat() != kTexFormatARGB32)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!IsGfxDevice() || !gGraphicsCaps.supportsRenderTextures || !RenderTexture::IsEnabled())
        return false;
    PrepareRenderersForFrame();
    const int size = target->GetPixelWidth();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* temporary = pool ? pool->Get(size, size, 1, kRTFormatARGB32, 0, 0, 1) : nullptr;
    if (!temporary)
    {
        ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }
    {
        // The inner braces end the scope before the temporary is released: until the destructor
        // has run, the camera's target still refers to that texture.
        CubeRenderScope scope(*this, temporary);
        if (scope.BeginFrame())
            RenderCubeFaces(*temporary, faceMask, target);
        else
            faceMask = -1;
    }
    pool->Release(temporary);
    if (faceMask == -1)
        return false;
    target->SetStoredColorSpace(1);
    target->ApplyPixelsWithMips();
    return true;
}
