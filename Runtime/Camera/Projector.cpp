/*
 * Draws a projector's material over renderers that the camera has already found visible.
 * AddToManager registers the projector under the key from GetRenderOrder; RenderRenderable then
 * asks SetupProjectorSettings for matrices that start from world space, tests each visible node
 * against the frustum they describe and redraws the remaining renderers with the projector's
 * passes. Those matrices divide by the far plane and by the near-to-far span, so CheckConsistency
 * adjusts fields that would collapse that span.
 */
#include "Runtime/Camera/Projector.h"

#include <cmath>
#include <strings.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(Projector)

using Korva::Material;

namespace
{
Matrix4x4f Mul(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out *= b;
    return out;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity with its first row (row index 0) replaced by (0, 0, 1, 0): the
// first output coordinate is the input's depth. The other rows stay those of
// the identity, so the matrix is not a permutation.
Matrix4x4f DepthToFirstRow()
{
    Matrix4x4f r;
    r.Get(0, 0) = 0.0f;
    r.Get(0, 2) = 1.0f;
    return r;
}

// Pushes values too close to zero out to 1e-8 and keeps their sign: -1e-9 becomes -1e-8, exactly 0
// becomes +1e-8. Larger magnitudes pass through, negative ones included.
float KeepAwayFromZero(float v)
{
    if (std::fabs(v) < 1e-8f)
        return v < 0.0f ? -1e-8f : 1e-8f;
    return v;
}

bool ShaderIgnoresProjectors(Material* material)
{
    // A subset without a material does not count as ignoring projectors, so it is still drawn.
    if (!material)
        return false;
    const EngineString tag = material->GetTag("IGNOREPROJECTOR", false, "");
    return strcasecmp(tag.c_str(), "true") == 0;
}

const int kDefaultQueue = 2000;
const int kDefaultProjectorOrder = 2501;
} // namespace

Projector::~Projector()
{
    // Removal is repeated here so that the manager is not left with a pointer to a destroyed
    // projector.
    if (HasRenderManager())
        GetRenderManager().RemoveCameraRenderable(this);
}

void Projector::InitializeClass()
{
    RegisterFieldRename("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterFieldRename("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

// These defaults repeat the member initialisers in the header, so change both together.
void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = 0;
    m_OrthographicSize = 10.0f;
    m_Material.m_InstanceID = 0;
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Orthographic)
    {
        // An orthographic box may have negative planes or far below near, so only the gap is
        // enforced, on the side where far already lies: near 5 with far 4.995 gives 4.99, and
        // equal planes at 5 give 5.01.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < 0.01f)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - 0.01f : m_NearClipPlane + 0.01f;
    }
    else
    {
        // A perspective needs near above zero and far beyond it. Near is fixed first because far's
        // limit is computed from it: 0 and 0 become 0.01 and 0.02.
        if (m_NearClipPlane < 0.01f)
            m_NearClipPlane = 0.01f;
        if (m_FarClipPlane < m_NearClipPlane + 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    m_FieldOfView = KeepAwayFromZero(m_FieldOfView);
    m_AspectRatio = KeepAwayFromZero(m_AspectRatio);
    m_OrthographicSize = KeepAwayFromZero(m_OrthographicSize);
}

Material* Projector::GetMaterial() const
{
    return m_Material.m_InstanceID ? PPtr<Material>(m_Material.m_InstanceID).Dereference() : nullptr;
}

int Projector::GetRenderOrder() const
{
    Material* material = GetMaterial();
    const int queue = material ? material->GetActualRenderQueue() : kDefaultQueue;
    // Queue 2000, also used when there is no material, moves to 2501; another queue is kept, so
    // 3000 stays 3000.
    return queue == kDefaultQueue ? kDefaultProjectorOrder : queue;
}

void Projector::AddToManager()
{
    if (!HasRenderManager())
        return;
    // Removing first makes a repeated call move the projector to its current order instead of
    // registering it twice.
    GetRenderManager().RemoveCameraRenderable(this);
    GetRenderManager().AddCameraRenderable(this, GetRenderOrder());
}

void Projector::RemoveFromManager()
{
    if (HasRenderManager())
        GetRenderManager().RemoveCameraRenderable(this);
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f p;
    if (m_Orthographic)
    {
        // The size is half the height: size 10 with aspect 1.5 gives a box from -15 to 15 across
        // and -10 to 10 up.
        const float h = m_OrthographicSize, w = m_OrthographicSize * m_AspectRatio;
        p.SetOrtho(-w, w, -h, h, m_NearClipPlane, m_FarClipPlane);
    }
    else
        p.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return p;
}

bool Projector::SetupProjectorSettings(Material* material, ProjectorSettings& settings) const
{
    Shader* shader = material ? material->GetShader() : nullptr;
    Glimweave::IntShader* parsed = shader ? shader->GetIntShader() : nullptr;
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return false;
    // The projector's pose without its scale: the frustum's size is its
    // fields alone.
    Matrix4x4f world;
    Korva::GameObject* go = GetGameObjectPtr();
    if (Transform* t = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr)
        world.SetInverseTR(t->GetPosition(), t->GetRotation());
    const Matrix4x4f p = GetProjectionMatrix();
    const float nearPlane = m_NearClipPlane, farPlane = m_FarClipPlane;
    const Matrix4x4f r = DepthToFirstRow();

    // Local space looks along +z, the projection along -z: flip z first.
    const Matrix4x4f projected = Mul(p, Mul(Scale(1, 1, -1), world));
    // Halving x and y before the projection and adding 0.5 after it turns the frustum's -1..1 into
    // 0..1. In a perspective the shift is multiplied by w, so it survives the divide.
    settings.projectorMatrix = Mul(Translate(0.5f, 0.5f, 0), Mul(p, Mul(Scale(1, 1, -1), Mul(Scale(0.5f, 0.5f, 1), world))));
    settings.distanceMatrix = Mul(r, Mul(Scale(1 / farPlane, 1 / farPlane, 1 / farPlane), world));
    const float range = 1 / (farPlane - nearPlane);
    // Near is subtracted before scaling: near 10 and far 110 put depth 60 at (60 - 10) / 100 =
    // 0.5.
    settings.clipMatrix = Mul(r, Mul(Scale(range, range, range), Mul(Translate(-nearPlane, -nearPlane, -nearPlane), world)));
    settings.cullMatrix = projected;
    settings.material = material;
    settings.shader = shader;
    settings.passCount = parsed->GetSubShader(0).GetPassCount();
    return true;
}

void Projector::RenderRenderable(const CameraCullOutput& cull)
{
    Material* material = GetMaterial();
    if (!material || cull.replacementShader || !IsGfxDevice())
        return;
    Camera* camera = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    Korva::GameObject* go = GetGameObjectPtr();
    // This mask test concerns the projector's own layer; the layers of the renderers it hits are
    // filtered by m_IgnoreLayers below.
    if (!camera || !go || (camera->GetCullingMask() & go->GetLayerMask()) == 0)
        return;
    ProjectorSettings settings;
    if (!SetupProjectorSettings(material, settings))
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    Plane planes[6];
    // cullMatrix starts from world space, so the planes come out in world space and can be tested
    // against worldAABB directly.
    ExtractProjectionPlanes(settings.cullMatrix, planes);
    static const int kProjectorSlot = CameraBuiltinMatrix("_Projector");
    static const int kDistanceSlot = CameraBuiltinMatrix("_ProjectorDistance");
    static const int kClipSlot = CameraBuiltinMatrix("_ProjectorClip");

    for (const VisibleNode& node : cull.visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (!renderer || !IntersectAABBFrustum(node.worldAABB, planes))
            continue;
        const int layer = renderer->GetLayer();
        if (layer >= 0 && layer < 32 && (m_IgnoreLayers.m_Bits & (1u << layer)) != 0)
            continue;
        // The transform info must be brought up to date before its world matrix is read below.
        if (renderer->m_TransformDirty || renderer->m_BoundsDirty)
        {
            renderer->UpdateTransformInfo();
            renderer->m_TransformDirty = renderer->m_BoundsDirty = false;
        }
        const TransformInfo& info = renderer->GetTransformInfo();
        SetBuiltinMatrix(kProjectorSlot, Mul(settings.projectorMatrix, info.worldMatrix));
        SetBuiltinMatrix(kDistanceSlot, Mul(settings.distanceMatrix, info.worldMatrix));
        SetBuiltinMatrix(kClipSlot, Mul(settings.clipMatrix, info.worldMatrix));
        device.SetWorldMatrixAndType(info.worldMatrix, info.transformType);
        const int materialCount = renderer->GetMaterialCount();
        for (int pass = 0; pass < settings.passCount; ++pass)
        {
            const VertexChannelMap* channels = material->SetPassWithShader(pass, settings.shader, 0);
            if (!channels)
                continue;
            // The renderer's own materials only decide whether a subset is skipped; the drawing
            // uses the projector pass set above.
            for (int m = 0; m < materialCount; ++m)
                if (!ShaderIgnoresProjectors(renderer->GetMaterial(m).Dereference()))
                    renderer->Render(renderer->GetSubsetIndex(m), *channels);
        }
    }
    RestoreDeviceMatrices(saved);
}
