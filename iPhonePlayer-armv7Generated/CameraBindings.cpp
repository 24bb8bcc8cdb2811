/*
 * Exposes cameras to scripts as Mono internal calls, each a thin function that turns a managed
 * handle into a native Camera and forwards to it. Settings stay in the native camera, so most
 * functions only convert: masks and enums to int, booleans to bytes, native objects to managed
 * wrappers. The camera lists come from the render manager, which may not exist yet and is tested
 * for first. Bad arguments are either logged against the camera, leaving it unchanged, or raised
 * as managed exceptions, depending on the call. RegisterCameraInternalCalls binds every function
 * by a name built from its own, and has to run before scripts use Camera.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

// The native halves of the managed Camera: its settings, matrices, point
// conversions, the camera lists and the script-driven renders. Every call
// that takes a camera resolves it first, so a destroyed camera raises a
// null-reference exception before anything is touched.
namespace
{
const int kCameraRenderFlags = kRenderSetTarget;
// Differs from the plain render flags only by kRenderDontRestoreState; Camera_RenderDontRestore is
// its one user.
const int kCameraRenderDontRestoreFlags = kRenderSetTarget | kRenderDontRestoreState;
// Used both to look up a cubemap target and, in RenderToCubemap, to choose the overload that takes
// a Cubemap.
const int kCubemapClassID = 89;

// Callers use the result without a null check, since a handle with no native camera has already
// raised. The class ID passed must be that of the type in the static_cast.
Camera& CameraSelf(ScriptingObjectPtr self)
{
    return *static_cast<Camera*>(ScriptingObjectToObjectOrThrow(self, Camera::GetClassIDStatic()));
}

// Null stays null, so a missing camera or texture reaches scripts as a null reference. Otherwise
// an existing wrapper is reused or a new one is made.
ScriptingObjectPtr CameraWrapperOf(NativeObject* object)
{
    return object ? GetOrCreateManagedWrapper(object) : nullptr;
}

// ---- Plain settings ------------------------------------------------------------

float Camera_get_fieldOfView(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetFov();
}
void Camera_set_fieldOfView(ScriptingObjectPtr self, float value)
{
    CameraSelf(self).SetFov(value);
}
float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetNear();
}
void Camera_set_nearClipPlane(ScriptingObjectPtr self, float value)
{
    CameraSelf(self).SetNear(value);
}
float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetFar();
}
void Camera_set_farClipPlane(ScriptingObjectPtr self, float value)
{
    CameraSelf(self).SetFar(value);
}
int Camera_get_renderingPath(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetRenderingPath();
}
void Camera_set_renderingPath(ScriptingObjectPtr self, int value)
{
    CameraSelf(self).SetRenderingPath(value);
}
// Gives the path the camera works out for itself, which can differ from the setting returned by
// Camera_get_renderingPath.
int Camera_get_actualRenderingPath(ScriptingObjectPtr self)
{
    return CameraSelf(self).CalculateRenderingPath();
}

// HDR is in effect only where the device has the HDR render-texture format
// and anti-aliasing does not rule it out (it does except in deferred lighting).
MonoBoolean Camera_get_hdr(ScriptingObjectPtr self)
{
    Camera& camera = CameraSelf(self);
    // The device test has to come before GetGfxDevice() below. With no device the answer is false,
    // whatever the camera's own setting.
    if (!camera.GetHDR() || !IsGfxDevice())
        return 0;
    const int format = GetGfxDevice().GetDefaultHDRRTFormat();
    // The format is about to index the capability table, so a value outside 0 to kRTFormatCount -
    // 1 is turned away first and counts as unsupported.
    if (format < 0 || format >= kRTFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
        return 0;
    QualitySettings* quality = GetQualitySettingsPtr();
    // GetCurrent() is reached only when settings exist and hold at least one level; otherwise
    // anti-aliasing counts as 0, that is, off.
    const int antiAliasing = quality && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().antiAliasing : 0;
    // With anti-aliasing 0 the result is true on any path. With 4 it is true only if the
    // calculated path is kRenderPathDeferred, so the same camera can change its answer when the
    // quality level changes.
    return antiAliasing == 0 || camera.CalculateRenderingPath() == kRenderPathDeferred;
}
// Stores the request alone. Camera_get_hdr may still return false right after this is set to true,
// because the getter also weighs the device, the anti-aliasing level and the rendering path.
void Camera_set_hdr(ScriptingObjectPtr self, MonoBoolean value)
{
    CameraSelf(self).SetHDR(value != 0);
}
float Camera_get_orthographicSize(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetOrthographicSize();
}
void Camera_set_orthographicSize(ScriptingObjectPtr self, float value)
{
    CameraSelf(self).SetOrthographicSize(value);
}
MonoBoolean Camera_get_orthographic(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetOrthographic();
}
void Camera_set_orthographic(ScriptingObjectPtr self, MonoBoolean value)
{
    CameraSelf(self).SetOrthographic(value != 0);
}
int Camera_get_transparencySortMode(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetTransparencySortMode();
}
void Camera_set_transparencySortMode(ScriptingObjectPtr self, int value)
{
    CameraSelf(self).SetTransparencySortMode(value);
}
float Camera_get_depth(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetDepth();
}
void Camera_set_depth(ScriptingObjectPtr self, float value)
{
    CameraSelf(self).SetDepth(value);
}
float Camera_get_aspect(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetAspect();
}
void Camera_set_aspect(ScriptingObjectPtr self, float value)
{
    CameraSelf(self).SetAspect(value);
}
// The mask is 32 unsigned bits carried in a signed int. A mask with all bits set reads as -1 in
// scripts, and one with bit 31 set is negative, so compare bits and not magnitudes.
int Camera_get_cullingMask(ScriptingObjectPtr self)
{
    return int(CameraSelf(self).GetCullingMask());
}
// Casting back restores the same bits: -1 becomes 0xFFFFFFFF, which selects all 32 layers.
void Camera_set_cullingMask(ScriptingObjectPtr self, int value)
{
    CameraSelf(self).SetCullingMask(uint32_t(value));
}
int Camera_get_eventMask(ScriptingObjectPtr self)
{
    return int(CameraSelf(self).GetEventMask());
}
void Camera_set_eventMask(ScriptingObjectPtr self, int value)
{
    CameraSelf(self).SetEventMask(uint32_t(value));
}
// Structs such as colours, rectangles and matrices are written through a pointer to the caller's
// storage in these property getters, and read through one in the setters.
void Camera_INTERNAL_get_backgroundColor(ScriptingObjectPtr self, ColorRGBAf* value)
{
    *value = CameraSelf(self).GetBackgroundColor();
}
void Camera_INTERNAL_set_backgroundColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    CameraSelf(self).SetBackgroundColor(*value);
}
void Camera_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    *value = CameraSelf(self).GetNormalizedViewportRect();
}
void Camera_INTERNAL_set_rect(ScriptingObjectPtr self, const Rectf* value)
{
    CameraSelf(self).SetNormalizedViewportRect(*value);
}
void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* value)
{
    *value = CameraSelf(self).GetPixelRect();
}
void Camera_INTERNAL_set_pixelRect(ScriptingObjectPtr self, const Rectf* value)
{
    CameraSelf(self).SetPixelRect(*value);
}

// ---- Targets -------------------------------------------------------------------

ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    return CameraWrapperOf(CameraSelf(self).GetTargetTexture());
}
// The camera must exist, but the texture goes through the lookup that doesn't raise, so having no
// texture reaches the camera as a null pointer.
void Camera_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    Camera& camera = CameraSelf(self);
    camera.SetTargetTexture(
        static_cast<RenderTexture*>(ScriptingObjectToObject(texture, RenderTexture::GetClassIDStatic())));
}

// The buffers are checked against their render textures before any handle
// is used, then by the camera itself; a refusal of either is logged against
// the camera and changes nothing.
void StoreTargetBuffers(Camera& camera, int count, const ScriptingRenderBuffer* colorBuffers,
                        const ScriptingRenderBuffer& depthBuffer)
{
    // Zero-filled, so slots past count hold no instance ID and no surface when the whole array is
    // handed on.
    ScriptTargetBuffer buffers[4] = {};
    // The limit of 4 keeps writes inside the fixed array. The callers pass 1, or a count already
    // checked to be from 1 to 4.
    for (int i = 0; i < count && i < 4; ++i)
        buffers[i] = {colorBuffers[i].renderTextureInstanceID, colorBuffers[i].surface};
    const ScriptTargetBuffer depth = {depthBuffer.renderTextureInstanceID, depthBuffer.surface};
    RenderSurfaceHandle colors[4] = {};
    RenderSurfaceHandle depthSurface = nullptr;
    TargetBufferTextures textures;
    // A null result means the buffers were accepted; otherwise it is the text to log. On success
    // colors, depthSurface and textures carry the resolved values that the camera is given next.
    const char* refusal = ResolveScriptTargetBuffers(count, buffers, depth, colors, depthSurface, textures);
    // The camera is asked only when the first check passed, so it never sees unresolved handles,
    // and the message logged is that of the first check to fail.
    if (!refusal)
        refusal = camera.SetTargetBuffers(count, colors, depthSurface, textures);
    if (refusal)
        ErrorStringObject(refusal, camera.GetInstanceID());
}

// The single-target form is the multi-target one with a count of 1: the pointer to one colour
// buffer serves as an array of one element.
void Camera_SetTargetBuffersImpl(ScriptingObjectPtr self, const ScriptingRenderBuffer* color,
                                 const ScriptingRenderBuffer* depth)
{
    StoreTargetBuffers(CameraSelf(self), 1, color, *depth);
}

void Camera_SetTargetBuffersMRTImpl(ScriptingObjectPtr self, ScriptingArrayPtr colors,
                                    const ScriptingRenderBuffer* depth)
{
    // Resolved before the count is checked, because the error below is logged with this camera's
    // instance ID.
    Camera& camera = CameraSelf(self);
    const int count = GetScriptingArrayLength(colors);
    // This has to precede taking the address of element 0, which an empty array doesn't have, and
    // it keeps the count within the four slots of StoreTargetBuffers.
    if (count < 1 || count > 4)
    {
        ErrorStringObject("Invalid color buffer count for SetTargetBuffers", camera.GetInstanceID());
        return;
    }
    // The managed elements are read in place as a plain C array starting at element 0, so
    // ScriptingRenderBuffer must match the managed struct in size and field order.
    StoreTargetBuffers(camera, count,
                       static_cast<const ScriptingRenderBuffer*>(
                           ScriptingArrayElementAddress(colors, 0, sizeof(ScriptingRenderBuffer))),
                       *depth);
}

// The width is a float taken from the pixel rectangle, and need not be a whole number or equal the
// screen's width.
float Camera_get_pixelWidth(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetPixelRect().width;
}
float Camera_get_pixelHeight(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetPixelRect().height;
}

// ---- Matrices ------------------------------------------------------------------

void Camera_INTERNAL_get_cameraToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = CameraSelf(self).GetCameraToWorldMatrix();
}
void Camera_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = CameraSelf(self).GetWorldToCameraMatrix();
}
void Camera_INTERNAL_set_worldToCameraMatrix(ScriptingObjectPtr self, const Matrix4x4f* value)
{
    CameraSelf(self).SetWorldToCameraMatrix(*value);
}
void Camera_INTERNAL_CALL_ResetWorldToCameraMatrix(ScriptingObjectPtr self)
{
    CameraSelf(self).ResetWorldToCameraMatrix();
}
void Camera_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = CameraSelf(self).GetProjectionMatrix();
}
void Camera_INTERNAL_set_projectionMatrix(ScriptingObjectPtr self, const Matrix4x4f* value)
{
    CameraSelf(self).SetProjectionMatrix(*value);
}
void Camera_INTERNAL_CALL_ResetProjectionMatrix(ScriptingObjectPtr self)
{
    CameraSelf(self).ResetProjectionMatrix();
}
void Camera_INTERNAL_CALL_ResetAspect(ScriptingObjectPtr self)
{
    CameraSelf(self).ResetAspect();
}
void Camera_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* value)
{
    *value = CameraSelf(self).GetVelocity();
}
int Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return int(CameraSelf(self).GetClearFlags());
}
void Camera_set_clearFlags(ScriptingObjectPtr self, int value)
{
    CameraSelf(self).SetClearFlags(uint32_t(value));
}

// ---- Conversions -----------------------------------------------------------------

Vector3f Camera_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return CameraSelf(self).WorldToScreenPoint(*point);
}
Vector3f Camera_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return CameraSelf(self).WorldToViewportPoint(*point);
}
Vector3f Camera_INTERNAL_CALL_ViewportToWorldPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return CameraSelf(self).ViewportToWorldPoint(*point);
}
Vector3f Camera_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return CameraSelf(self).ScreenToWorldPoint(*point);
}
Vector3f Camera_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return CameraSelf(self).ScreenToViewportPoint(*point);
}
Vector3f Camera_INTERNAL_CALL_ViewportToScreenPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return CameraSelf(self).ViewportToScreenPoint(*point);
}
// Only x and y are used. A point of (0.5, 0.5, 10) gives the same ray as (0.5, 0.5, 0).
Ray Camera_INTERNAL_CALL_ViewportPointToRay(ScriptingObjectPtr self, const Vector3f* point)
{
    return CameraSelf(self).ViewportPointToRay(Vector2f(point->x, point->y));
}
// As with the viewport form, z is dropped and has no effect on the ray.
Ray Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* point)
{
    return CameraSelf(self).ScreenPointToRay(Vector2f(point->x, point->y));
}

// ---- The camera lists --------------------------------------------------------------

ScriptingObjectPtr Camera_get_main()
{
    return CameraWrapperOf(FindMainCamera());
}
// Scripts can ask before a render manager exists; they then get null, the same answer as when no
// camera is current.
ScriptingObjectPtr Camera_get_current()
{
    return HasRenderManager() ? CameraWrapperOf(GetRenderManager().GetCurrentCamera()) : nullptr;
}

// On-screen cameras first, then those with a target texture, each in list
// order. Ids that no longer resolve are left out rather than stored as null.
void CollectAllCameras(std::vector<Camera*>& cameras)
{
    // Cleared ahead of the early return, so a vector reused from an earlier call can't hand back
    // old pointers when there is no render manager.
    cameras.clear();
    if (!HasRenderManager())
        return;
    const RenderManager& manager = GetRenderManager();
    // The order of this pair is what puts on-screen cameras first. Pointers are used so that
    // neither list is copied. With on-screen ids {10, 12}, off-screen ids {20} and 12 already
    // destroyed, the result is the cameras 10 and 20.
    for (const std::vector<int32_t>* list : {&manager.GetOnscreenCameras(), &manager.GetOffscreenCameras()})
        for (int32_t id : *list)
            if (Camera* camera = CastToClass<Camera>(ObjectFromInstanceID(id)))
                cameras.push_back(camera);
}
ScriptingArrayPtr Camera_get_allCameras()
{
    std::vector<Camera*> cameras;
    CollectAllCameras(cameras);
    // Sized after collecting, so ids that didn't resolve leave no empty places at the end of the
    // array.
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().camera, cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i)
        SetScriptingArrayElementObject(array, i, CameraWrapperOf(cameras[i]));
    return array;
}
// The same cameras written into the caller's array from its start, as many
// as fit, the rest of it set to null; the count of them all. The engine's
// once-a-frame callers keep one array instead of taking a new one a frame.
int Camera_INTERNAL_GetAllCameras(ScriptingArrayPtr into)
{
    // Static so that its storage is kept between calls and a steady number of cameras needs no new
    // allocation. It is one vector shared by all calls, so two of them must not overlap, and its
    // pointers mean nothing once a call has returned.
    static std::vector<Camera*> cameras;
    CollectAllCameras(cameras);
    // A null array counts as length 0, so the loop is skipped and the call simply returns how many
    // cameras there are.
    const size_t length = into ? size_t(mono_array_length(into)) : 0;
    // Walks the array and not the camera list. With 5 cameras and 3 places, the first 3 are
    // stored; with 8 places, 5 are stored and 3 set to null, which drops references left there by
    // an earlier call.
    for (size_t i = 0; i < length; ++i)
        SetScriptingArrayElementObject(into, i, i < cameras.size() ? CameraWrapperOf(cameras[i]) : nullptr);
    // The full count, even when the array was too short, so a caller can see that 5 is more than
    // its 3 places and make a larger array.
    return int(cameras.size());
}
float Camera_GetScreenWidth()
{
    return float(GetScreenManager().GetWidth());
}
float Camera_GetScreenHeight()
{
    return float(GetScreenManager().GetHeight());
}

// ---- Rendering -----------------------------------------------------------------------

void Camera_DoClear(ScriptingObjectPtr self)
{
    CameraSelf(self).Clear();
}
// No replacement shader and an empty tag: the camera draws with the objects' own shaders.
void Camera_Render(ScriptingObjectPtr self)
{
    CameraSelf(self).Render(kCameraRenderFlags, nullptr, std::string());
}
void Camera_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr tag)
{
    Camera& camera = CameraSelf(self);
    // A missing shader doesn't raise. It becomes null, and the call then passes the same flags and
    // shader argument as Camera_Render, with only the tag still handed on.
    Shader* replacement = static_cast<Shader*>(ScriptingObjectToObject(shader, Shader::GetClassIDStatic()));
    camera.Render(kCameraRenderFlags, replacement, ScriptingStringToStdString(tag));
}
// Unlike Camera_RenderWithShader, which replaces shaders for one render, this stores the
// replacement in the camera until it is set again or reset.
void Camera_SetReplacementShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr tag)
{
    Camera& camera = CameraSelf(self);
    NativeObject* replacement = ScriptingObjectToObject(shader, Shader::GetClassIDStatic());
    // The camera is given the shader's instance ID and not its address, with 0 standing for no
    // shader.
    camera.SetReplacementShader(replacement ? replacement->GetInstanceID() : 0, ScriptingStringToStdString(tag));
}
void Camera_INTERNAL_CALL_ResetReplacementShader(ScriptingObjectPtr self)
{
    CameraSelf(self).ResetReplacementShader();
}
MonoBoolean Camera_get_useOcclusionCulling(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetUseOcclusionCulling();
}
void Camera_set_useOcclusionCulling(ScriptingObjectPtr self, MonoBoolean value)
{
    CameraSelf(self).SetUseOcclusionCulling(value != 0);
}
// Renders like Camera_Render but asks for the earlier state not to be put back, so what follows
// runs with whatever this render left set.
void Camera_RenderDontRestore(ScriptingObjectPtr self)
{
    CameraSelf(self).Render(kCameraRenderDontRestoreFlags, nullptr, std::string());
}
void Camera_SetupCurrent(ScriptingObjectPtr camera)
{
    // Null is a legal argument here, so the lookup that doesn't raise is used in place of
    // CameraSelf. A live camera sets itself up, and the rest of the function handles none.
    if (Camera* native = static_cast<Camera*>(ScriptingObjectToObject(camera, Camera::GetClassIDStatic())))
    {
        native->SetupCurrent();
        return;
    }
    // Without a render manager there is no current camera to clear, yet the active render texture
    // below is still reset.
    if (HasRenderManager())
        GetRenderManager().SetCurrentCamera(nullptr);
    // Passing null leaves no render texture active, so a null camera undoes the target as well as
    // the current camera.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// A null target is refused before the camera is touched.
MonoBoolean RenderToCubemap(ScriptingObjectPtr self, ScriptingObjectPtr target, int classID, int faceMask)
{
    // Comes first so that a missing camera raises, and so that a missing target can be logged
    // against this camera.
    Camera& camera = CameraSelf(self);
    // classID decides both what the target is looked up as and which cast is made below. The two
    // wrappers that follow each pass a fixed one, so the cast agrees with the lookup.
    Object* native = ScriptingObjectToObject(target, classID);
    if (!native)
    {
        ErrorStringObject("Cubemap must not be null", camera.GetInstanceID());
        return 0;
    }
    // The two casts pick different overloads of the camera's method. Anything that isn't the
    // cubemap ID is treated as a RenderTexture, so a third kind of target would need its own
    // branch here.
    if (classID == kCubemapClassID)
        return camera.RenderToCubemap(static_cast<Cubemap*>(native), faceMask);
    return camera.RenderToCubemap(static_cast<RenderTexture*>(native), faceMask);
}
MonoBoolean Camera_Internal_RenderToCubemapRT(ScriptingObjectPtr self, ScriptingObjectPtr target, int faceMask)
{
    return RenderToCubemap(self, target, RenderTexture::GetClassIDStatic(), faceMask);
}
MonoBoolean Camera_Internal_RenderToCubemapTexture(ScriptingObjectPtr self, ScriptingObjectPtr target, int faceMask)
{
    return RenderToCubemap(self, target, kCubemapClassID, faceMask);
}

ScriptingArrayPtr Camera_get_layerCullDistances(ScriptingObjectPtr self)
{
    // Points into the camera's own data; the loop copies 32 floats out, so scripts hold a snapshot
    // and must assign the array back to change a distance.
    const float* distances = CameraSelf(self).GetLayerCullDistances();
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().floatSingle, 32);
    for (size_t i = 0; i < 32; ++i)
        *static_cast<float*>(ScriptingArrayElementAddress(array, i, sizeof(float))) = distances[i];
    return array;
}
// Unlike the calls that log and return, bad input here raises a managed exception. The camera is
// checked first, then the array for null, then its length, and nothing is stored unless all three
// pass.
void Camera_set_layerCullDistances(ScriptingObjectPtr self, ScriptingArrayPtr distances)
{
    Camera& camera = CameraSelf(self);
    if (!distances)
        RaiseNullReferenceException("%s", "");
    // The camera is handed a bare float pointer with a count of 32, so a shorter array would be
    // read past its end. A longer one is refused too, not cut.
    if (GetScriptingArrayLength(distances) != 32)
        RaiseKorvaException("%s", " Array needs to contain exactly 32 floats for layerCullDistances.");
    camera.SetLayerCullDistances(static_cast<const float*>(ScriptingArrayElementAddress(distances, 0, sizeof(float))),
                                 32);
}
MonoBoolean Camera_get_layerCullSpherical(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetLayerCullSpherical();
}
void Camera_set_layerCullSpherical(ScriptingObjectPtr self, MonoBoolean value)
{
    CameraSelf(self).SetLayerCullSpherical(value != 0);
}
void Camera_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    Camera& camera = CameraSelf(self);
    // The source uses the lookup that doesn't raise: a missing one is logged and this camera keeps
    // its settings, while a missing self has already raised on the line above.
    Camera* source = static_cast<Camera*>(ScriptingObjectToObject(other, Camera::GetClassIDStatic()));
    if (!source)
    {
        ErrorStringObject("Camera to copy from must not be null", camera.GetInstanceID());
        return;
    }
    camera.CopyFrom(*source);
}
int Camera_get_depthTextureMode(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetDepthTextureMode();
}
void Camera_set_depthTextureMode(ScriptingObjectPtr self, int value)
{
    CameraSelf(self).SetDepthTextureMode(value);
}
MonoBoolean Camera_get_clearStencilAfterLightingPass(ScriptingObjectPtr self)
{
    return CameraSelf(self).GetClearStencilAfterLightingPass();
}
void Camera_set_clearStencilAfterLightingPass(ScriptingObjectPtr self, MonoBoolean value)
{
    CameraSelf(self).SetClearStencilAfterLightingPass(value != 0);
}
// Answers true without resolving the camera, so a destroyed one doesn't raise here.
MonoBoolean Camera_IsFiltered(ScriptingObjectPtr)
{
    return 1;
}
} // namespace

// One token gives both names: CAMERA_CALL(get_depth) registers Camera_get_depth as
// "KorvaEngine.Camera::get_depth". Renaming a function thus changes the name scripts are bound to,
// and prefixes such as INTERNAL_CALL_ are part of the managed method's name.
#define CAMERA_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Camera::" #method, Camera_##method)

// The bindings have internal linkage, so this list is what makes them reachable from scripts. A
// new one needs its line here as well as its managed declaration.
void RegisterCameraInternalCalls()
{
    CAMERA_CALL(get_fieldOfView);
    CAMERA_CALL(set_fieldOfView);
    CAMERA_CALL(get_nearClipPlane);
    CAMERA_CALL(set_nearClipPlane);
    CAMERA_CALL(get_farClipPlane);
    CAMERA_CALL(set_farClipPlane);
    CAMERA_CALL(get_renderingPath);
    CAMERA_CALL(set_renderingPath);
    CAMERA_CALL(get_actualRenderingPath);
    CAMERA_CALL(get_hdr);
    CAMERA_CALL(set_hdr);
    CAMERA_CALL(get_orthographicSize);
    CAMERA_CALL(set_orthographicSize);
    CAMERA_CALL(get_orthographic);
    CAMERA_CALL(set_orthographic);
    CAMERA_CALL(get_transparencySortMode);
    CAMERA_CALL(set_transparencySortMode);
    CAMERA_CALL(get_depth);
    CAMERA_CALL(set_depth);
    CAMERA_CALL(get_aspect);
    CAMERA_CALL(set_aspect);
    CAMERA_CALL(get_cullingMask);
    CAMERA_CALL(set_cullingMask);
    CAMERA_CALL(get_eventMask);
    CAMERA_CALL(set_eventMask);
    CAMERA_CALL(INTERNAL_get_backgroundColor);
    CAMERA_CALL(INTERNAL_set_backgroundColor);
    CAMERA_CALL(INTERNAL_get_rect);
    CAMERA_CALL(INTERNAL_set_rect);
    CAMERA_CALL(INTERNAL_get_pixelRect);
    CAMERA_CALL(INTERNAL_set_pixelRect);
    CAMERA_CALL(get_targetTexture);
    CAMERA_CALL(set_targetTexture);
    CAMERA_CALL(SetTargetBuffersImpl);
    CAMERA_CALL(SetTargetBuffersMRTImpl);
    CAMERA_CALL(get_pixelWidth);
    CAMERA_CALL(get_pixelHeight);
    CAMERA_CALL(INTERNAL_get_cameraToWorldMatrix);
    CAMERA_CALL(INTERNAL_get_worldToCameraMatrix);
    CAMERA_CALL(INTERNAL_set_worldToCameraMatrix);
    CAMERA_CALL(INTERNAL_CALL_ResetWorldToCameraMatrix);
    CAMERA_CALL(INTERNAL_get_projectionMatrix);
    CAMERA_CALL(INTERNAL_set_projectionMatrix);
    CAMERA_CALL(INTERNAL_CALL_ResetProjectionMatrix);
    CAMERA_CALL(INTERNAL_CALL_ResetAspect);
    CAMERA_CALL(INTERNAL_get_velocity);
    CAMERA_CALL(get_clearFlags);
    CAMERA_CALL(set_clearFlags);
    CAMERA_CALL(INTERNAL_CALL_WorldToScreenPoint);
    CAMERA_CALL(INTERNAL_CALL_WorldToViewportPoint);
    CAMERA_CALL(INTERNAL_CALL_ViewportToWorldPoint);
    CAMERA_CALL(INTERNAL_CALL_ScreenToWorldPoint);
    CAMERA_CALL(INTERNAL_CALL_ScreenToViewportPoint);
    CAMERA_CALL(INTERNAL_CALL_ViewportToScreenPoint);
    CAMERA_CALL(INTERNAL_CALL_ViewportPointToRay);
    CAMERA_CALL(INTERNAL_CALL_ScreenPointToRay);
    CAMERA_CALL(get_main);
    CAMERA_CALL(get_current);
    CAMERA_CALL(get_allCameras);
    CAMERA_CALL(INTERNAL_GetAllCameras);
    CAMERA_CALL(GetScreenWidth);
    CAMERA_CALL(GetScreenHeight);
    CAMERA_CALL(DoClear);
    CAMERA_CALL(Render);
    CAMERA_CALL(RenderWithShader);
    CAMERA_CALL(SetReplacementShader);
    CAMERA_CALL(INTERNAL_CALL_ResetReplacementShader);
    CAMERA_CALL(get_useOcclusionCulling);
    CAMERA_CALL(set_useOcclusionCulling);
    CAMERA_CALL(RenderDontRestore);
    CAMERA_CALL(SetupCurrent);
    CAMERA_CALL(Internal_RenderToCubemapRT);
    CAMERA_CALL(Internal_RenderToCubemapTexture);
    CAMERA_CALL(get_layerCullDistances);
    CAMERA_CALL(set_layerCullDistances);
    CAMERA_CALL(get_layerCullSpherical);
    CAMERA_CALL(set_layerCullSpherical);
    CAMERA_CALL(CopyFrom);
    CAMERA_CALL(get_depthTextureMode);
    CAMERA_CALL(set_depthTextureMode);
    CAMERA_CALL(get_clearStencilAfterLightingPass);
    CAMERA_CALL(set_clearStencilAfterLightingPass);
    CAMERA_CALL(IsFiltered);
}

#undef CAMERA_CALL
