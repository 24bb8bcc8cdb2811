/*
 * Turns a camera's settings and its game object's transform into view, projection and clip
 * matrices, resolves its viewport and render targets, and converts points between world, viewport
 * and screen. The matrices are cached: setters and transform messages raise dirty flags and the
 * getters rebuild on demand, so other code here reads them through the getters. A matrix set
 * explicitly replaces the computed one until the matching reset. A new depth or target texture
 * makes a camera that is in the render manager leave and rejoin it. Clearing and skybox drawing
 * build on the same rects, flags and matrices.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES20.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/RenderTexture.h"

IMPLEMENT_OBJECT_SERIALIZE(Camera)

namespace
{
// Registered in InitializeClass under the camera's class ID, which is what makes the unchecked
// cast valid.
void CameraTransformChanged(Object* receiver, int, MessageArgument&)
{
    static_cast<Camera*>(receiver)->OnTransformChanged();
}

// Null when the camera has no game object. Callers test for it: GetPosition then answers the
// origin and CopyFrom leaves both transforms alone.
Transform* TransformOf(const Camera& camera)
{
    Korva::GameObject* go = camera.GetGameObjectPtr();
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}

// The matrix is column-major, with element (row, column) at m[row + 4 * column], and p is taken as
// a point with a fourth coordinate of 1. The result is not divided: w comes back separately so
// that callers can test it against zero and read its sign first.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p, float& w)
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return Vector3f(x, y, z);
}

// The unprojection of (x, y, z) in normalised device coordinates; false when
// w is about zero.
bool Unproject(const Matrix4x4f& inverseClip, const Vector3f& ndc, Vector3f& out)
{
    float w;
    const Vector3f p = ProjectPoint(inverseClip, ndc, w);
    if (std::fabs(w) <= 1e-7f)
        return false;
    out = p / w;
    return true;
}
} // namespace

// The intermediate renderers exist from construction, so their getter can dereference without a
// test; the render loop is made only when first asked for.
Camera::Camera(MemLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_IntermediateRenderers(new IntermediateRenderers())
{
}

Camera::~Camera()
{
    RenderLoop::Destroy(m_RenderLoop);
    delete m_IntermediateRenderers;
}

IntermediateRenderers& Camera::GetIntermediateRenderers()
{
    return *m_IntermediateRenderers;
}

RenderLoop& Camera::GetRenderLoop()
{
    if (!m_RenderLoop)
        m_RenderLoop = RenderLoop::Create(*this);
    return *m_RenderLoop;
}

void Camera::InitializeClass()
{
    // Ties the two spellings of this field's name together for serialised cameras.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &CameraTransformChanged,
                           kTransformChanged.parameterClassID);
}

void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255, 77.0f / 255, 121.0f / 255, 5.0f / 255);
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathPlayerSetting;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    // The fields above were written without their setters, so nothing has marked the cached
    // matrices as stale yet.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true;
}

// Pulls the rendering path into -1..2 and keeps the clip planes apart. Near is raised first
// because far is then held at least 0.01 beyond it: a perspective camera with near 0.001 and far
// 0.005 ends with 0.01 and 0.02. An orthographic camera may keep a near plane of zero or below.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::min(2, std::max(-1, int(m_RenderingPath)));
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading may have changed the depth or the target by which the manager files the camera, so
    // it is entered again. A load with bit 0 of the mode set skips this.
    if ((mode & 1) == 0 && IsInRenderManager())
    {
        GetRenderManager().RemoveCamera(*this);
        GetRenderManager().AddCamera(*this);
    }
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true;
    if (m_ImplicitAspect)
        ResetAspect();
    // Both checks only warn and leave m_HDR as it is. Missing quality settings count as no
    // antialiasing. Without a graphics device the format is -1, which leads to the second warning;
    // the range test must come before the lookup, as the format is used as an index.
    if (m_HDR)
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        const int antiAliasing =
            quality && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().antiAliasing : 0;
        if (antiAliasing > 0 && CalculateRenderingPath() == kRenderPathForward)
            WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This "
                                "camera will render without HDR buffers. Disable Antialiasing in the Quality "
                                "settings if you want to use HDR.",
                                GetInstanceID());
        const int format = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : -1;
        if (format < 0 || format >= kRTFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
            WarningStringObject("HDR RenderTexture format is not supported on this platform. This camera will render "
                                "without HDR buffers.",
                                GetInstanceID());
    }
}

bool Camera::IsInRenderManager() const
{
    return HasRenderManager() && IsAddedToManager();
}

void Camera::AddToManager()
{
    if (HasRenderManager())
        GetRenderManager().AddCamera(*this);
    // The window or target may have changed size while the camera was out of the manager, so an
    // automatic aspect is worked out again.
    if (m_ImplicitAspect)
        ResetAspect();
    // The last position is brought up to date along with the zero velocity, so a difference taken
    // against it does not include moves made before the camera was added.
    m_Velocity = Vector3f(0, 0, 0);
    m_LastPosition = GetPosition();
}

void Camera::RemoveFromManager()
{
    if (HasRenderManager())
        GetRenderManager().RemoveCamera(*this);
}

// Leaving and rejoining lets the manager place the camera by its new depth. A camera that is
// disabled, inactive or not added is skipped. Going through AddToManager also zeroes the velocity
// and refreshes an automatic aspect.
void Camera::ReSort()
{
    if (GetEnabled() && IsGameObjectActive() && IsAddedToManager())
    {
        RemoveFromManager();
        AddToManager();
    }
}

// The projection does not depend on the transform, so its flag stays as it is. The matrices
// themselves are rebuilt by the next getter call, however many moves came before it.
void Camera::OnTransformChanged()
{
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

Vector3f Camera::GetPosition() const
{
    Transform* t = TransformOf(*this);
    return t ? t->GetPosition() : Vector3f(0, 0, 0);
}

// ---- matrices

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // An explicit matrix is returned as it stands even when the flag is set, so moving the
    // transform cannot overwrite it.
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        Matrix4x4f inverse;
        if (Transform* t = TransformOf(*this))
        {
            // Only position and rotation enter the view, so the transform's scale has no effect on
            // it.
            Vector3f position;
            Quaternionf rotation;
            t->GetPositionAndRotation(position, rotation);
            inverse.SetInverseTR(position, rotation);
        }
        // The camera looks along its transform's +z but along -z in view space, so z is mirrored
        // after the inverse: a point 3 units ahead gets a view z of -3.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        m_WorldToCamera = MultiplyMatrices(flip, inverse);
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCamera;
}

// A full inversion is used because an explicit view matrix need not be a plain rotation and
// translation.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), out);
    return out;
}

Matrix4x4f Camera::CalculateProjectionMatrixWithNearFar(float nearPlane, float farPlane) const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        // The size is half the height of the view, and the aspect gives the half width: size 5 and
        // aspect 2 scale x by 0.1 and y by 0.2. With planes at 1 and 11, m[10] is -0.2 and m[14]
        // is -1.2, so view z -1 maps to -1 and view z -11 to 1.
        const float w = m_OrthographicSize * m_Aspect, h = m_OrthographicSize;
        m.SetZero();
        m[0] = 1.0f / w;
        m[5] = 1.0f / h;
        m[10] = -2.0f / (farPlane - nearPlane);
        m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
        m[15] = 1.0f;
    }
    else
        m.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
    return m;
}

Matrix4x4f Camera::CalculateProjectionMatrixWithNear(float nearPlane) const
{
    return CalculateProjectionMatrixWithNearFar(nearPlane, m_FarClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        m_Projection = CalculateProjectionMatrixWithNearFar(m_NearClip, m_FarClip);
        m_DirtyProjection = false;
    }
    return m_Projection;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // The product needs a flag of its own: after a transform change, a lone call of
    // GetWorldToCameraMatrix clears the view's flag while the product is still old.
    if (m_DirtyWorldToClip || m_DirtyProjection || m_DirtyWorldToCamera)
    {
        const Matrix4x4f& projection = GetProjectionMatrix();
        m_WorldToClip = MultiplyMatrices(projection, GetWorldToCameraMatrix());
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClip;
}

namespace
{
// Compares exactly with zero. An off-centre perspective has entries in its third column and
// counts; a centred one does not.
bool HasOffDiagonal3x3(const Matrix4x4f& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.Get(r, c) != 0.0f)
                return true;
    return false;
}
} // namespace

// Measures the plane only for an explicit projection with off-diagonal terms; otherwise the
// setting is the answer. The third row plus the fourth is the near plane in view space, and its
// constant over the length of its normal is the distance. With m[10] = -2, m[11] = -1, m[14] = -3
// and the other entries of both rows 0, the normal is (0, 0, -3) and the result 3 / 3 = 1.
float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || !HasOffDiagonal3x3(m))
        return m_NearClip;
    const Vector3f n(m[2] + m[3], m[6] + m[7], m[10] + m[11]);
    return -(m[14] + m[15]) / Magnitude(n);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || !HasOffDiagonal3x3(m))
        return m_FarClip;
    // The far plane is the fourth row minus the third. The same numbers give the normal (0, 0, 1)
    // and a distance of 3.
    const Vector3f n(m[3] - m[2], m[7] - m[6], m[11] - m[10]);
    return (m[15] - m[14]) / Magnitude(n);
}

// The transform stops driving the view until ResetWorldToCameraMatrix. The product with the
// projection is now old and has to be marked.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& m)
{
    m_WorldToCamera = m;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

// Field of view, clip planes and aspect can still be changed after this, but GetProjectionMatrix
// keeps returning the given matrix until ResetProjectionMatrix.
void Camera::SetProjectionMatrix(const Matrix4x4f& m)
{
    m_Projection = m;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    MarkProjectionDirty();
}

// ---- settings

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    MarkProjectionDirty();
}

void Camera::SetNear(float nearPlane)
{
    m_NearClip = nearPlane;
    MarkProjectionDirty();
}

void Camera::SetFar(float farPlane)
{
    m_FarClip = farPlane;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

// Setting an aspect turns the automatic one off, so later viewport or target changes leave it
// alone until ResetAspect.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

// Uses the clipped pixel rect, so the aspect fits what is visible: 800 by 600 gives about 1.333. A
// height of zero gives 1 instead of a division by zero.
void Camera::ResetAspect()
{
    const Rectf r = GetPixelRect();
    m_Aspect = r.height == 0.0f ? 1.0f : r.width / r.height;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    ReSort();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

bool Camera::SetLayerCullDistances(const float* distances, int count)
{
    // The copy below always fills the whole array, so a shorter input would be read past its end;
    // any other count is refused and the old distances stay.
    if (count != 32)
        return false;
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
    return true;
}

void Camera::SetReplacementShader(int shaderID, const std::string& tag)
{
    m_ReplacementShader = shaderID;
    m_ReplacementTag = tag;
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShader = 0;
    m_ReplacementTag.clear();
}

// ---- viewport

Rectf Camera::GetPixelRect(bool zeroOrigin) const
{
    // The target is the live target texture, else the texture behind the first colour buffer, else
    // the window, or 128 by 128 without a render manager. `zeroOrigin` matters only for the
    // window, as textures start at 0 anyway.
    Rectf target;
    if (RenderTexture* texture = m_TargetTexture.Dereference())
        target = Rectf(0, 0, float(texture->GetPixelWidth()), float(texture->GetPixelHeight()));
    else if (RenderTexture* owner = m_TargetColorBuffers[0] && !TargetBuffersLost()
                                        ? m_TargetColorBufferTextures[0].Dereference()
                                        : nullptr)
        target = Rectf(0, 0, float(owner->GetPixelWidth()), float(owner->GetPixelHeight()));
    else
    {
        target = HasRenderManager() ? GetRenderManager().GetWindowRect() : Rectf(0, 0, 128, 128);
        if (zeroOrigin)
            target.x = target.y = 0.0f;
    }
    const Rectf& v = m_NormalizedViewPortRect;
    // The viewport is scaled to the target and then cut to it. On an 800 by 600 target at the
    // origin, x 0.5 with width 1 spans 400 to 1200, is cut at 800 and comes out 400 wide. A
    // viewport wholly outside gets a size of 0, never a negative one.
    float x0 = v.x * target.width + target.x, y0 = v.y * target.height + target.y;
    float x1 = x0 + v.width * target.width, y1 = y0 + v.height * target.height;
    x0 = std::max(x0, target.x);
    y0 = std::max(y0, target.y);
    x1 = std::min(x1, target.x + target.width);
    y1 = std::min(y1, target.y + target.height);
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

void Camera::SetPixelRect(const Rectf& rect)
{
    float w, h;
    if (RenderTexture* texture = m_TargetTexture.Dereference())
        w = float(texture->GetPixelWidth()), h = float(texture->GetPixelHeight());
    else
    {
        const Rectf window = HasRenderManager() ? GetRenderManager().GetWindowRect() : Rectf(0, 0, 128, 128);
        w = window.width, h = window.height;
    }
    // No fraction can be formed from an empty target, so the viewport becomes empty, which
    // IsValidToRender rejects.
    if (w <= 0.0f || h <= 0.0f)
        m_NormalizedViewPortRect = Rectf(0, 0, 0, 0);
    else
        m_NormalizedViewPortRect = Rectf(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
    if (m_ImplicitAspect)
        ResetAspect();
}

Rectf Camera::GetRenderTargetRect() const
{
    // The viewport applies to the camera's own target; any other current target is covered whole.
    if (!m_CurrentTarget || m_CurrentTarget == m_TargetTexture.Dereference())
        return GetPixelRect(false);
    return Rectf(0, 0, float(m_CurrentTarget->GetPixelWidth()), float(m_CurrentTarget->GetPixelHeight()));
}

bool Camera::IsValidToRender() const
{
    // Written as the positive tests so that a NaN from damaged data or a
    // script fails them too and the camera draws nothing.
    const Rectf& v = m_NormalizedViewPortRect;
    if (!(v.width > 1e-5f) || !(v.height > 1e-5f))
        return false;
    // Part of the viewport must lie inside the unit square, and touching its edge is not enough: x
    // -0.5 with width 0.5 ends at 0 and is refused.
    if (!(v.x < 1.0f) || !(v.x + v.width > 0.0f) || !(v.y < 1.0f) || !(v.y + v.height > 0.0f))
        return false;
    if (!(m_NearClip < m_FarClip))
        return false;
    if (!m_Orthographic && !(m_NearClip > 0.0f))
        return false;
    // Tested by magnitude, so a negative size passes; one near zero would leave no usable
    // projection.
    const float size = m_Orthographic ? m_OrthographicSize : m_FieldOfView;
    return std::fabs(size) >= 1e-6f;
}

// ---- targets

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Dereference();
}

namespace
{
// A buffer of a render texture whose texture is gone or holds other
// surfaces now.
bool BufferLost(const PPtr<RenderTexture>& texture, RenderSurfaceHandle surface)
{
    // No recorded texture means a screen buffer or none at all, so there is no owner that could
    // have gone.
    if (texture.GetInstanceID() == 0)
        return false;
    const RenderTexture* live = texture.Dereference();
    return !live || !live->OwnsSurface(surface);
}
} // namespace

// One lost buffer counts for all of them, so the colour and depth getters fall back to the screen
// together and do not pair a texture's surface with a screen one.
bool Camera::TargetBuffersLost() const
{
    for (int i = 0; i < m_TargetColorBufferCount; ++i)
        if (BufferLost(m_TargetColorBufferTextures[i], m_TargetColorBuffers[i]))
            return true;
    return BufferLost(m_TargetDepthBufferTexture, m_TargetDepthBuffer);
}

RenderSurfaceHandle Camera::GetTargetColorBuffer(int index) const
{
    if (index < 0 || index >= m_TargetColorBufferCount)
        return nullptr;
    // The surfaces of a destroyed or released texture went with it: the
    // screen instead.
    const bool lost = TargetBuffersLost();
    if (m_TargetColorBuffers[index] && !lost)
        return m_TargetColorBuffers[index];
    // Only the first colour buffer has a screen counterpart; the others give null.
    return index == 0 && IsGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
}

RenderSurfaceHandle Camera::GetTargetDepthBuffer() const
{
    if (m_TargetDepthBuffer && !TargetBuffersLost())
        return m_TargetDepthBuffer;
    return IsGfxDevice() ? GetGfxDevice().GetBackBufferDepthSurface() : nullptr;
}

// The texture is also recorded as the owner of both surfaces, so TargetBuffersLost can notice when
// they go. Null gives one null colour buffer, which stands for the screen.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    const RenderSurfaceHandle color = texture ? texture->GetColorSurface() : nullptr;
    TargetBufferTextures textures;
    textures.colors[0] = textures.depth = texture;
    SetTargetBuffersInternal(texture, 1, &color, texture ? texture->GetDepthSurface() : nullptr, textures);
}

void Camera::SetTargetBuffersInternal(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, const TargetBufferTextures& textures)
{
    // Instance IDs are compared, not live pointers, so a destroyed texture that is still recorded
    // does not pass for having no target.
    auto idOf = [](const RenderTexture* t) { return t ? t->GetInstanceID() : 0; };
    const bool sameTexture = m_TargetTexture.GetInstanceID() == idOf(texture);
    if (sameTexture && !texture)
    {
        // Nothing changes when no target texture is set and the same
        // buffers are given again.
        bool same = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer &&
                    m_TargetDepthBufferTexture.GetInstanceID() == idOf(textures.depth);
        for (int i = 0; i < count && same; ++i)
            same = colors[i] == m_TargetColorBuffers[i] &&
                   m_TargetColorBufferTextures[i].GetInstanceID() == idOf(textures.colors[i]);
        if (same)
            return;
    }
    // Both values describe the state before the change, so they must be read before the fields are
    // overwritten and the camera is removed.
    const bool wasCurrent = HasRenderManager() && GetRenderManager().GetCurrentCamera() == this;
    const bool hadTarget =
        m_TargetTexture.Dereference() != nullptr || m_TargetColorBufferTextures[0].Dereference() != nullptr;
    m_TargetTexture = PPtr<RenderTexture>(texture);
    // Entries from `count` up are cleared, so no old surface or owner lingers in an unused slot.
    for (int i = 0; i < 4; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
        m_TargetColorBufferTextures[i] = PPtr<RenderTexture>(i < count ? textures.colors[i] : nullptr);
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    m_TargetDepthBufferTexture = PPtr<RenderTexture>(textures.depth);
    // The same target texture given again keeps the camera where it is; its
    // surfaces are taken afresh, as the texture may have made new ones.
    if (sameTexture)
        return;
    // The target decides the camera's list; leaving it resets the current
    // camera, which a camera drawing into a texture stays.
    if (IsInRenderManager())
    {
        GetRenderManager().RemoveCamera(*this);
        GetRenderManager().AddCamera(*this);
        if (wasCurrent && hadTarget && (texture || textures.colors[0]))
            GetRenderManager().SetCurrentCamera(this);
    }
}

// Returns null on success; otherwise the text gives the reason, and the camera's targets are
// unchanged because every check comes before the store.
const char* Camera::SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                     const TargetBufferTextures& textures)
{
    if (count < 1 || count > 4)
        return "Invalid color buffer count for SetTargetBuffers";
    // Null buffers are resolved to the screen's for the checks alone. The caller's own values are
    // what gets stored, so a null stays null and the getters look the back buffer up when asked.
    RenderSurfaceHandle resolved[4];
    for (int i = 0; i < count; ++i)
        resolved[i] = colors[i] ? colors[i] : (IsGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr);
    const RenderSurfaceHandle resolvedDepth =
        depth ? depth : (IsGfxDevice() ? GetGfxDevice().GetBackBufferDepthSurface() : nullptr);
    auto isScreen = [](RenderSurfaceHandle h) { return !h || h->backBuffer; };
    const bool firstIsScreen = isScreen(resolved[0]);
    for (int i = 1; i < count; ++i)
        if (isScreen(resolved[i]) != firstIsScreen)
            return "You're trying to mix color buffers from RenderTexture and from screen.";
    if (isScreen(resolvedDepth) != firstIsScreen)
        return "You're trying to mix color and depth buffers from RenderTexture and from screen.";
    for (int i = 0; i < count; ++i)
    {
        // Each colour buffer is compared with the next and the last one with the depth buffer, so
        // when all are present, equal neighbours mean one size throughout.
        const RenderSurfaceHandle other = i + 1 < count ? resolved[i + 1] : resolvedDepth;
        if (resolved[i] && other && (resolved[i]->width != other->width || resolved[i]->height != other->height))
            return "Camera.SetTargetBuffers can only accept RenderBuffers with same size.";
    }
    SetTargetBuffersInternal(nullptr, count, colors, depth, textures);
    return nullptr;
}

namespace
{
// ID 0 stands for the screen: the outputs stay null, and the given surface must be null or the
// current back buffer. Any other ID must name a live render texture that owns the surface, so a
// handle left over from a released texture is refused.
const char* ResolveScriptTargetBuffer(const ScriptTargetBuffer& buffer, bool color, RenderSurfaceHandle& surface,
                                      RenderTexture*& texture)
{
    surface = nullptr;
    texture = nullptr;
    if (buffer.renderTextureInstanceID == 0)
    {
        if (!buffer.surface)
            return nullptr;
        const RenderSurfaceHandle screen =
            !IsGfxDevice() ? nullptr
            : color        ? GetGfxDevice().GetBackBufferColorSurface()
                           : GetGfxDevice().GetBackBufferDepthSurface();
        return buffer.surface == screen ? nullptr : "Camera.SetTargetBuffers: the buffer's surface is not the screen's";
    }
    // The ID could name any kind of object, so the type is checked before the cast.
    Object* object = ObjectFromInstanceID(buffer.renderTextureInstanceID);
    if (!object || !object->IsDerivedFrom(RenderTexture::GetClassIDStatic()))
        return "Camera.SetTargetBuffers: the buffer's render texture does not exist";
    texture = static_cast<RenderTexture*>(object);
    if (!texture->OwnsSurface(buffer.surface))
        return "Camera.SetTargetBuffers: the buffer's surface does not belong to its render texture";
    surface = buffer.surface;
    return nullptr;
}
} // namespace

// Stops at the first refusal, when earlier colours are already written, so the outputs count only
// if null is returned.
const char* ResolveScriptTargetBuffers(int count, const ScriptTargetBuffer* colorBuffers,
                                       const ScriptTargetBuffer& depthBuffer, RenderSurfaceHandle* colors,
                                       RenderSurfaceHandle& depth, TargetBufferTextures& textures)
{
    textures = TargetBufferTextures();
    if (count < 1 || count > 4)
        return "Invalid color buffer count for SetTargetBuffers";
    for (int i = 0; i < count; ++i)
        if (const char* refusal = ResolveScriptTargetBuffer(colorBuffers[i], true, colors[i], textures.colors[i]))
            return refusal;
    return ResolveScriptTargetBuffer(depthBuffer, false, depth, textures.depth);
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = TransformOf(*this);
    Transform* theirs = TransformOf(other);
    // The transform moves first, and the matrices and flags copied below replace whatever the move
    // left in them. Position and rotation are copied in world space, the scale in local space.
    if (mine && theirs)
    {
        mine->SetLocalScale(theirs->GetLocalScale());
        Vector3f position;
        Quaternionf rotation;
        theirs->GetPositionAndRotation(position, rotation);
        mine->SetPositionAndRotation(position, Normalize(rotation));
    }
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    // The cached matrices travel with their dirty and implicit flags; without them a stale matrix
    // could pass for a current one.
    m_WorldToCamera = other.m_WorldToCamera;
    m_Projection = other.m_Projection;
    m_WorldToClip = other.m_WorldToClip;
    m_DirtyWorldToCamera = other.m_DirtyWorldToCamera;
    m_DirtyProjection = other.m_DirtyProjection;
    m_DirtyWorldToClip = other.m_DirtyWorldToClip;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitProjection = other.m_ImplicitProjection;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTarget = other.m_CurrentTarget;
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    // The surfaces are bare handles, so their owning textures are copied too and this camera can
    // tell when they are lost.
    std::memcpy(m_TargetColorBuffers, other.m_TargetColorBuffers, sizeof(m_TargetColorBuffers));
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    for (int i = 0; i < 4; ++i)
        m_TargetColorBufferTextures[i] = other.m_TargetColorBufferTextures[i];
    m_TargetDepthBufferTexture = other.m_TargetDepthBufferTexture;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other.m_ClearStencilAfterLightingPass;
    m_RenderingPath = other.m_RenderingPath;
    std::memcpy(m_LayerCullDistances, other.m_LayerCullDistances, sizeof(m_LayerCullDistances));
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_OcclusionCulling = other.m_OcclusionCulling;
}

// ---- conversions

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* inFront) const
{
    const PixelRect r = RoundRectToPixels(GetPixelRect(true));
    float w;
    const Vector3f clip = ProjectPoint(GetWorldToClipMatrix(), p, w);
    // A w of about zero has no projection, so the point comes back as zero and not in front.
    if (std::fabs(w) <= 1e-7f)
    {
        if (inFront)
            *inFront = false;
        return Vector3f(0, 0, 0);
    }
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // The third axis of the camera-to-world matrix points backwards, hence the minus sign: depth
    // is the distance along the view direction, positive in front.
    const Vector3f forward = cameraToWorld.GetAxis(2);
    const float depth = -Dot(forward, p - cameraToWorld.GetPosition());
    if (inFront)
        *inFront = w > 0.0f;
    // Device coordinates run from -1 to 1, so 1 is added before scaling by half the size: x 0.5 in
    // a rect 800 wide at 0 gives 1.5 * 400 = 600. The z returned is a world distance, which
    // ScreenToWorldPoint takes back.
    return Vector3f(r.x + (clip.x / w + 1.0f) * r.width * 0.5f, r.y + (clip.y / w + 1.0f) * r.height * 0.5f, depth);
}

Vector3f Camera::ScreenToWorldPointOnRect(const Vector3f& p, const Rectf& rect, bool& ok) const
{
    ok = false;
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(GetWorldToClipMatrix(), inverse))
        return Vector3f(0, 0, 0);
    // The fixed 0.95 only picks some point on the line under the pixel; the wanted depth p.z is
    // applied further down.
    const Vector3f ndc((p.x - rect.x) * 2.0f / rect.width - 1.0f, (p.y - rect.y) * 2.0f / rect.height - 1.0f, 0.95f);
    Vector3f point;
    if (!Unproject(inverse, ndc, point))
        return Vector3f(0, 0, 0);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f view = -cameraToWorld.GetAxis(2);
    const float d = Dot(view, point - position);
    // At no depth from the camera, the point could not be stretched to p.z without dividing by
    // about zero.
    if (std::fabs(d) < 1e-6f)
        return Vector3f(0, 0, 0);
    ok = true;
    // An orthographic product inverts to a matrix whose last row is (0, 0, 0, 1). Testing that
    // row, not m_Orthographic, also covers matrices that were set explicitly.
    const bool perspective = inverse.Get(3, 0) != 0.0f || inverse.Get(3, 1) != 0.0f || inverse.Get(3, 2) != 0.0f ||
                             inverse.Get(3, 3) != 1.0f;
    // Perspective lines meet at the camera, so the offset is stretched: from depth 4 to a p.z of
    // 10 the factor is 2.5.
    if (perspective)
        return position + (point - position) * (p.z / d);
    // Parallel lines keep their distance, so the point slides along the view, by 6 with the same
    // numbers.
    return point + view * (p.z - d);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p) const
{
    // The same rounded rect as in WorldToScreenPoint, so that the two undo each other. A failure
    // shows only as the zero point, since `ok` is dropped.
    const PixelRect r = RoundRectToPixels(GetPixelRect(true));
    bool ok;
    return ScreenToWorldPointOnRect(p, Rectf(float(r.x), float(r.y), float(r.width), float(r.height)), ok);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    const Rectf r = GetPixelRect(true);
    return Vector3f(p.x * r.width + r.x, p.y * r.height + r.y, p.z);
}

// Undoes ViewportToScreenPoint with the same unrounded rect, which must not be empty; z passes
// through as the depth.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetPixelRect(true);
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(p));
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(p));
}

Ray Camera::ScreenPointToRay(const Vector2f& p) const
{
    const PixelRect r = RoundRectToPixels(GetPixelRect(true));
    const Rectf rect(float(r.x), float(r.y), float(r.width), float(r.height));
    bool ok1, ok2;
    // Two points under the pixel, one unit of depth apart, fix the line. The origin lies at the
    // near distance and not at the eye, which also suits an orthographic view, whose lines do not
    // meet there.
    const Vector3f a = ScreenToWorldPointOnRect(Vector3f(p.x, p.y, m_NearClip), rect, ok1);
    const Vector3f b = ScreenToWorldPointOnRect(Vector3f(p.x, p.y, m_NearClip + 1.0f), rect, ok2);
    Ray ray;
    // Without two distinct points there is no direction to normalise, so the ray starts at the
    // camera and runs along world +z.
    if (!ok1 || !ok2 || SqrMagnitude(b - a) <= 0.0f)
    {
        ray.origin = GetPosition();
        ray.direction = Vector3f(0, 0, 1);
        return ray;
    }
    ray.origin = a;
    ray.direction = Normalize(b - a);
    return ray;
}

Ray Camera::ViewportPointToRay(const Vector2f& p) const
{
    const Vector3f s = ViewportToScreenPoint(Vector3f(p.x, p.y, 0));
    return ScreenPointToRay(Vector2f(s.x, s.y));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& p) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetProjectionMatrix(), inverse);
    const Vector3f ndc(p.x * 2.0f - 1.0f, p.y * 2.0f - 1.0f, 2.0f * (p.z - m_NearClip) / m_FarClip - 1.0f);
    float w;
    Vector3f out = ProjectPoint(inverse, ndc, w);
    // The unprojected z is not used: the caller's depth is returned in its place, and a w near
    // zero gives x and y of 0.
    if (std::fabs(w) > 1e-7f)
        out = out / w;
    else
        out.x = out.y = 0.0f;
    out.z = p.z;
    return out;
}

// Measures between the two lower corners of the view at the far distance. An orthographic size of
// 5 with aspect 2 gives 20.
float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf r = GetPixelRect(true);
    const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(b - a);
}

// ---- clearing

bool Camera::HasSkybox() const
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    // Without an installed hook the answer is false, and Clear then falls back to the background
    // colour.
    return hooks.hasSkybox && hooks.hasSkybox(*this);
}

void Camera::DrawSkybox()
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    // The mode is tested here, so Clear can call this after any clear.
    if (m_ClearFlags == kCameraClearSkybox && HasSkybox() && hooks.drawSkybox)
        hooks.drawSkybox(*this);
}

// Ignores the clear mode, unlike DrawSkybox, and sets the camera's own matrices on the device
// before drawing.
void Camera::DrawSkyboxForCamera(bool clearDepth)
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (!IsGfxDevice() || !HasSkybox() || !hooks.drawSkybox)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    if (clearDepth)
    {
        // The colour has no effect, as the flags name only depth and stencil.
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    }
    hooks.drawSkybox(*this);
}

void Camera::Clear()
{
    uint32_t flags;
    switch (m_ClearFlags)
    {
    case kCameraClearNothing:
        return;
    case kCameraClearSkybox:
        // A skybox will cover the colour, so clearing it is left out; with none, the background
        // colour has to fill the target.
        flags = HasSkybox() ? (kGfxClearDepth | kGfxClearStencil) : kGfxClearAll;
        break;
    case kCameraClearDepthOnly:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    default:
        flags = kGfxClearAll;
        break;
    }
    ClearWithRect(flags, GetRenderTargetRect(), m_BackGroundColor);
    DrawSkybox();
}

void Camera::ClearNoSkybox(bool colorOnly)
{
    // The skybox mode clears everything here, colour included, since no skybox is drawn
    // afterwards.
    uint32_t flags = m_ClearFlags == kCameraClearDepthOnly ? (kGfxClearDepth | kGfxClearStencil)
                     : m_ClearFlags == kCameraClearNothing ? 0u
                                                           : uint32_t(kGfxClearAll);
    // For the depth-only mode nothing is left after this mask, so a colour-only request ends
    // without a clear.
    if (colorOnly)
        flags &= kGfxClearColor;
    if (flags == 0)
        return;
    ClearWithRect(flags, GetRenderTargetRect(), GammaToActiveColorSpace(m_BackGroundColor));
}
