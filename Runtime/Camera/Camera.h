#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class RenderTexture;
class Shader;
struct CameraCullOutput;
struct SceneCullingParameters;

// A render buffer as a script hands it over: the instance id of its render
// texture (0 for the screen) and a surface handle, which the script could
// have set to anything.
struct ScriptTargetBuffer
{
    int32_t renderTextureInstanceID;
    RenderSurfaceHandle surface;
};

// The render textures a camera's target buffers belong to, null for the
// screen's: each colour buffer's and the depth buffer's.
struct TargetBufferTextures
{
    RenderTexture* colors[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderTexture* depth = nullptr;
};

// Checks a script's target buffers before any of their handles is used: a
// screen buffer carries no surface or the back buffer's own; any other names
// a live render texture and one of that texture's own surfaces. Returns the
// refusal, or null with the handles in colors and depth (null for the
// screen) and the buffers' render textures in textures.
const char* ResolveScriptTargetBuffers(int count, const ScriptTargetBuffer* colorBuffers,
                                       const ScriptTargetBuffer& depthBuffer, RenderSurfaceHandle* colors,
                                       RenderSurfaceHandle& depth, TargetBufferTextures& textures);

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4
};

enum RenderingPath
{
    kRenderPathPlayerSetting = -1,
    kRenderPathVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathDeferred = 2
};

// Options of the render entries.
enum CameraRenderOptions
{
    kRenderExplicit = 1,
    kRenderSetTarget = 2,
    kRenderPrepareImageFilters = 4,
    kRenderDontRestoreState = 8,
    kRenderSecondImageFilterTarget = 0x10,
    kRenderWithReplacementShader = 0x20
};

// Options of the culling entries.
enum CullingOptionBits
{
    kCullEvenWhenDisabled = 1,
    kCullWithOcclusion = 2,
    kCullLights = 4
};

struct CullingOptions
{
    class Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool hasReplacementTag = false;
    int options = 0;
    int occlusionParameterA = 0;
    int occlusionParameterB = 0;
};

// The device and camera state a script-driven render puts back.
struct SavedRenderState
{
    int viewport[4] = {0, 0, 0, 0};
    int32_t currentCamera = 0;
    int32_t activeRenderTexture = 0;
    Matrix4x4f world, view, projection;
};
void SaveRenderState(SavedRenderState& state);
void RestoreRenderState(const SavedRenderState& state);

// What the render loops of the other modules do for one camera; without a
// loop installed the camera clears its target with its clear settings.
struct CameraRenderHooks
{
    // The loop of the cull output's rendering path.
    void (*renderLoop)(class Camera& camera, CameraCullOutput& cull);
    // The camera's (or the scene's) sky material exists / draw it.
    bool (*hasSkybox)(const class Camera& camera);
    void (*drawSkybox)(class Camera& camera);
    // The renderers waiting for a scene-membership update join the scene.
    void (*processPendingSceneUpdates)();
};
void SetCameraRenderHooks(const CameraRenderHooks& hooks);
const CameraRenderHooks& GetCameraRenderHooks();

// Draws the screen-space GUI elements a camera's GUI layer shows, after the
// camera's image filters; the GUI module installs it when it registers.
typedef void (*CameraGUILayerHook)(class Camera& camera);
void SetCameraGUILayerHook(CameraGUILayerHook hook);

// The component that looks at the scene: view and projection, the viewport
// on its target, clear settings, layer masks and cull distances.
// The shaders of the camera's depth and depth-normals textures, looked up
// by name on every call (a level may bring its own); null when missing or
// not supported, and the texture is then not drawn.
Shader* GetDepthTextureShader();
Shader* GetDepthNormalsTextureShader();

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, 20, "Camera", false)
public:
    Camera(MemLabel label, ObjectCreationMode mode);
    ~Camera() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f CalculateProjectionMatrixWithNear(float nearPlane) const;
    Matrix4x4f CalculateProjectionMatrixWithNearFar(float nearPlane, float farPlane) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& m);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& m);
    void ResetProjectionMatrix();
    void OnTransformChanged();

    // Viewport.
    Rectf GetPixelRect(bool zeroOrigin = true) const;
    void SetPixelRect(const Rectf& rect);
    Rectf GetRenderTargetRect() const;
    bool IsValidToRender() const;
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);

    // Settings.
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fov);
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearPlane);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farPlane);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    void ResetAspectIfImplicit()
    {
        if (m_ImplicitAspect)
            ResetAspect();
    }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_OcclusionCulling = use; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    bool CalculateUsingHDR(int renderingPath) const;
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    // Exactly 32 floats; false (nothing stored) for any other count.
    bool SetLayerCullDistances(const float* distances, int count);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool clear) { m_ClearStencilAfterLightingPass = clear; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetReplacementShader(int shaderID, const std::string& tag);
    void ResetReplacementShader();
    int GetReplacementShaderID() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }

    // Targets.
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    // Stores a target (a texture, or buffers with the textures that own
    // them) and moves the camera to the list the target decides; nothing
    // changes when neither the texture nor the buffers differ.
    void SetTargetBuffersInternal(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                                  RenderSurfaceHandle depth, const TargetBufferTextures& textures);
    // Null colour or depth handles stand for the back buffer. textures are
    // the render textures the buffers belong to (none for the screen's); the
    // first colour buffer's is the target rectangle, and the buffers replace
    // the target texture. Returns the refusal message, or null when the
    // buffers were stored.
    const char* SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                 const TargetBufferTextures& textures = TargetBufferTextures());
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTarget; }
    RenderSurfaceHandle GetTargetColorBuffer(int index) const;
    RenderSurfaceHandle GetTargetDepthBuffer() const;

    void CopyFrom(const Camera& other);

    // Conversions (screen points in pixels of the zero-origin pixel rect).
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* inFront = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& p) const;
    Vector3f ViewportToScreenPoint(const Vector3f& p) const;
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& p) const;
    Ray ScreenPointToRay(const Vector2f& p) const;
    Ray ViewportPointToRay(const Vector2f& p) const;
    Vector3f ViewportToCameraPoint(const Vector3f& p) const;
    float GetFarPlaneWorldWidth() const;

    // Clearing.
    void Clear();
    void ClearNoSkybox(bool colorOnly);
    bool HasSkybox() const;
    // The skybox of a skybox-clearing camera, drawn after its clear.
    void DrawSkybox();
    // The skybox drawn for this camera whatever its clear flags (the
    // scripts' GL.ClearWithSkybox): with a skybox material, the camera's
    // projection and view are loaded into the device, depth and stencil
    // cleared when asked, and the skybox drawn; else nothing.
    void DrawSkyboxForCamera(bool clearDepth);
    // The camera's render loop, made on first use.
    struct RenderLoop& GetRenderLoop();
    // The one-frame draws only this camera draws; emptied after each of its
    // renders.
    class IntermediateRenderers& GetIntermediateRenderers();

    // Culling and rendering.
    int CalculateRenderingPath() const;
    void Cull(Shader* replacementShader, const std::string& tag, CameraCullOutput& out);
    void CullForRenderManager(CameraCullOutput& out);
    void CustomCull(const CullingOptions& options, CameraCullOutput& out);
    void PrepareSceneCullingParameters(const CullingOptions& options, int renderingPath, CameraCullOutput& out);
    void CalculateCullingParameters(SceneCullingParameters& params) const;
    float CalculateFrustumPlanes(const Matrix4x4f& worldToClip, float farDistance, bool forceExact,
                                 Plane planes[6]) const;
    void SetupCullingParameters(const Plane* planes, int planeCount, SceneCullingParameters& params) const;
    void RenderFromCullResults(CameraCullOutput& cull, int options);
    // The script-driven render of one camera.
    void Render(int options, Shader* replacementShader, const std::string& tag);
    void SetupRender(int options);
    void SetCameraShaderProps();
    void SetupCurrent();
    bool IsRendering() const { return m_IsRendering; }
    // The depth and depth-normals textures the depth texture mode asks for,
    // drawn from the cull before the render loop and published as global
    // textures; back to the pool at the end of the render.
    void RenderDepthTextures(CameraCullOutput& cull);
    // The texture of this render (null outside one or when not drawn).
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }

    // Image filters: scripts with OnRenderImage on the camera's game object.
    void AddImageFilter(const struct ImageFilter& filter);
    void RemoveImageFilter(const struct ImageFilter& filter);
    // The camera renders into a temporary texture first (deferred path, or
    // image filters without a multisampled back buffer).
    bool CalculateNeedsIntermediateTarget() const;
    // The anti-aliasing of the filters' temporaries.
    int CalculateAntiAliasing() const;
    bool CanRenderDirectlyToBackBuffer(bool needsIntermediate) const;
    // The texture the rest of this render draws into (null: the screen).
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTarget = texture; }

    // Renders the six (masked) faces of a cube render texture, or of a cube
    // map through a temporary texture read back per face. False with an
    // error when the target cannot be rendered into.
    bool RenderToCubemap(RenderTexture* target, int faceMask);
    bool RenderToCubemap(class Cubemap* target, int faceMask);
    // The world-to-camera matrix of a cube face (0 +x, 1 -x, 2 +y, 3 -y,
    // 4 +z, 5 -z) for a camera at position.
    static Matrix4x4f CubeFaceMatrix(int face, const Vector3f& position);

    Vector3f GetPosition() const;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    struct RenderLoop* m_RenderLoop = nullptr;
    class IntermediateRenderers* m_IntermediateRenderers = nullptr;
    bool IsInRenderManager() const;
    // A target buffer's render texture is gone or no longer holds the
    // buffer's surface (released or made again).
    bool TargetBuffersLost() const;
    void ReSort();
    void UpdateVelocity();
    void DoRender(CameraCullOutput& cull, int options);
    void RenderGUILayer(int options);
    // After the loop, without a replacement shader: the enabled flare layer's
    // flares, then the "OnRenderObject" receivers.
    void RenderFlaresAndObjects();
    void RenderDepthTexture(CameraCullOutput& cull, RenderTexture*& slot, int format, Shader* shader,
                            const float clearColor[4], int32_t propertyID);
    void ReleaseDepthTextures();
    // What a cube render changes on the camera, and puts back.
    struct CubeRenderScope;
    void RenderCubeFaces(RenderTexture& target, int faceMask, class Cubemap* readBack);
    Vector3f ScreenToWorldPointOnRect(const Vector3f& p, const Rectf& rect, bool& ok) const;
    void MarkProjectionDirty()
    {
        m_DirtyProjection = true;
        m_DirtyWorldToClip = true;
    }

    mutable Matrix4x4f m_WorldToCamera;
    mutable Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldToClip;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceHandle m_TargetColorBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_TargetColorBufferCount = 1;
    RenderSurfaceHandle m_TargetDepthBuffer = nullptr;
    // The render textures the target buffers belong to, held by id: once one
    // is destroyed or released its surfaces are never used again. The first
    // colour buffer's texture is the target rectangle.
    PPtr<RenderTexture> m_TargetColorBufferTextures[4];
    PPtr<RenderTexture> m_TargetDepthBufferTexture;
    RenderTexture* m_CurrentTarget = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    int m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor = ColorRGBAf(49.0f / 255, 77.0f / 255, 121.0f / 255, 5.0f / 255);
    Rectf m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    BitField m_CullingMask;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int32_t m_RenderingPath = kRenderPathPlayerSetting;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0f;
    int32_t m_TransparencySortMode = 0;
    int32_t m_CurrentCubeFace = -1;
    int32_t m_DepthTextureMode = 0;
    mutable bool m_DirtyWorldToCamera = true;
    mutable bool m_DirtyProjection = true;
    mutable bool m_DirtyWorldToClip = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_UsingHDR = false;
    bool m_IsRendering = false;
    bool m_ClearStencilAfterLightingPass = false;
};

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 0x800);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 0x800);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
}
