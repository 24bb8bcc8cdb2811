/*
 * Lets cloth follow a skinned mesh. Each frame SetSkinnedVertices copies the skinned vertices into
 * the cloth's arrays and passes them on as constraints, and WriteBack later puts the cloth's
 * positions and normals into the same buffers. LateUpdate feeds the root's motion to the cloth as
 * acceleration and advances the fade, which scales how far vertices may stray. Create and Release
 * also keep the renderer's link to this cloth in step.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace Korva
{
IMPLEMENT_OBJECT_SERIALIZE(SkinnedCloth)

SkinnedCloth::~SkinnedCloth()
{
    // Called here because a virtual call from the base destructor would no longer reach this
    // class's Release.
    Release();
}

void SkinnedCloth::Reset()
{
    Cloth::Reset();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
}

void SkinnedCloth::AddToManager()
{
    GetLateBehaviourManager().AddBehaviour(m_ListNode, 0);
}

void SkinnedCloth::RemoveFromManager()
{
    GetLateBehaviourManager().RemoveBehaviour(m_ListNode);
}

// Without a skinned mesh renderer on its game object a skinned cloth has
// nothing to follow: it builds nothing and skips the renderer's work.
SkinnedMeshRenderer* SkinnedCloth::GetRenderer() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return go ? static_cast<SkinnedMeshRenderer*>(go->FindComponentDerivedFrom(SkinnedMeshRenderer::GetClassIDStatic()))
              : nullptr;
}

Vector3f SkinnedCloth::GetRootPosition() const
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    Transform* root = renderer ? renderer->GetRootTransform() : nullptr;
    // Without a root the position stays at the origin, so LateUpdateWith sees no motion.
    return root ? root->GetPosition() : Vector3f(0, 0, 0);
}

SkinnedCloth* SkinnedCloth::FindForRenderer(const SkinnedMeshRenderer& renderer)
{
    return CastToClass<SkinnedCloth>(renderer.GetCloth());
}

void SkinnedCloth::Create()
{
    Release();
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (!renderer || !renderer->GetMesh())
        return;
    // Restarts the motion history; otherwise the distance from an old root position would reach
    // the cloth as one huge acceleration.
    m_LastRootPosition = GetRootPosition();
    m_LastVelocity = Vector3f(0, 0, 0);
    renderer->SetCloth(this);
    m_MeshReference = renderer->GetMeshReference();
    if (!SetupMeshData(false, true, 1))
        return;
    KitClothDesc desc = DefaultClothDesc();
    FillClothDesc(desc, false);
    desc.flags |= kKitClothNoCollision;
    KitScene* scene = desc.clothMesh ? PhysicsManager::AcquireClothScene(*this) : nullptr;
    m_ClothScene = scene;
    m_Cloth = scene ? KitCreateCloth(*scene, desc) : nullptr;
    // On failure the cooked mesh and the scene share taken above have no cloth to own them, so
    // both are given back here.
    if (!m_Cloth)
    {
        KitReleaseClothMesh(desc.clothMesh);
        PhysicsManager::ReleaseClothFromScene(*this);
        m_ClothScene = nullptr;
    }
    // Runs even without a cloth, because it also sizes m_Coefficients to the simulated vertices.
    ApplyCoefficients();
    // These pointed into buffers of an earlier SetSkinnedVertices call. While they are null
    // WriteBack does nothing.
    m_SkinnedPositions = m_SkinnedNormals = m_SkinnedTangents = nullptr;
    m_SkinnedStride = 0;
}

void SkinnedCloth::Release()
{
    Cloth::Release();
    PhysicsManager::ReleaseClothFromScene(*this);
    m_SkinnedPositions = m_SkinnedNormals = m_SkinnedTangents = nullptr;
    // While the game object is destroyed its components are deleted one by
    // one and still listed: the renderer found through it may be deleted
    // already. It goes with the game object, so nothing is unlinked.
    Korva::GameObject* go = GetGameObjectPtr();
    if (go && go->IsDestroying())
        return;
    if (SkinnedMeshRenderer* renderer = GetRenderer())
        if (renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
}

void SkinnedCloth::SetCoefficients(const ClothConstrainCoefficients* coefficients)
{
    // Reads as many entries as m_Coefficients holds, one per simulated vertex and not per mesh
    // vertex, so the caller's array must be at least that long.
    std::copy(coefficients, coefficients + m_Coefficients.size(), m_Coefficients.begin());
    ApplyCoefficients();
}

void SkinnedCloth::ApplyCoefficients()
{
    m_Coefficients.resize(m_SimulationVertexCount);
    if (!m_Cloth || m_Coefficients.empty())
        return;
    std::vector<KitClothConstrainCoefficients> sent(m_Coefficients.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        const ClothConstrainCoefficients& c = m_Coefficients[i];
        sent[i].maxDistance = c.maxDistance;
        sent[i].maxDistanceBias = c.maxDistanceBias;
        sent[i].collisionSphereRadius = c.collisionSphereRadius;
        sent[i].collisionSphereDistance = c.collisionSphereDistance;
    }
    // Scales the copy and not m_Coefficients, so repeated fading does not add up. A max distance
    // of 0.4 is sent as 0.2 at fade 0.5 and as 0 when faded out.
    if (m_Fade != 1.0f)
        for (KitClothConstrainCoefficients& c : sent)
            c.maxDistance *= m_Fade;
    m_Cloth->SetConstrainCoefficients(sent.data(), sizeof(KitClothConstrainCoefficients));
}

void SkinnedCloth::SetEnabledFading(bool enabled, float fadeTime)
{
    // SetEnabled(true) resets the fade target and time, so the caller's values must be written
    // after it. Fading out leaves the cloth enabled for now; LateUpdateWith disables it once the
    // fade reaches 0.
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_FadeTarget = enabled ? 1.0f : 0.0f;
    m_FadeTime = fadeTime;
}

void SkinnedCloth::SetEnabled(bool enabled)
{
    // Without this, enabling an enabled cloth would restart its fade from 0.
    if (enabled == GetEnabled())
        return;
    Cloth::SetEnabled(enabled);
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (enabled)
    {
        m_Fade = 0.0f;
        m_FadeTarget = 1.0f;
        m_FadeTime = 0.1f;
        m_FirstFrame = true;
        if (renderer && m_Cloth)
            renderer->SetCloth(this);
        m_LastRootPosition = GetRootPosition();
        m_LastVelocity = Vector3f(0, 0, 0);
    }
    else if (renderer && renderer->GetCloth() == this)
        renderer->SetCloth(nullptr);
}

void SkinnedCloth::LateUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    LateUpdateWith(time ? time->GetDeltaTime() : 0.0f);
}

void SkinnedCloth::LateUpdateWith(float deltaTime)
{
    if (m_Cloth)
    {
        const float r1 = NextRandom(), r2 = NextRandom(), r3 = NextRandom();
        const Vector3f& r = m_RandomAcceleration;
        // Maps each random number from 0..1 to a range of plus or minus r: 0 gives r, 0.5 gives 0
        // and 1 gives -r.
        const Vector3f random(r.x * (1 - 2 * r1), r.y * (1 - 2 * r2), r.z * (1 - 2 * r3));
        // The root's motion as seen by the cloth: its velocity gives air
        // drag, its change of velocity inertia.
        const Vector3f p = GetRootPosition();
        // A frame of almost no length uses a factor of 1 in place of a division by nearly zero.
        const float k = deltaTime > 1e-5f ? 1.0f / deltaTime : 1.0f;
        const Vector3f v = (m_LastRootPosition - p) * k;
        const Vector3f u = m_LastVelocity;
        m_LastRootPosition = p;
        m_LastVelocity = v;
        // v points against the root's motion. If the root goes from rest to 0.1 along x in 0.02 s,
        // v is -5: with the default scales drag adds -5 * 5 * 0.5 = -12.5 and inertia -(0 + 5) *
        // 50 = -250, so the cloth trails behind.
        m_Cloth->SetExternalAcceleration(m_ExternalAcceleration + random + v * Magnitude(v) * m_WorldVelocityScale -
                                         (u - v) * k * m_WorldAccelerationScale);
    }
    if (m_Fade != m_FadeTarget)
    {
        if (m_FadeTime == 0)
            m_Fade = m_FadeTarget;
        else
        {
            const float step = deltaTime / m_FadeTime;
            m_Fade =
                m_FadeTarget > m_Fade ? std::min(m_FadeTarget, m_Fade + step) : std::max(m_FadeTarget, m_Fade - step);
        }
        ApplyCoefficients();
    }
    // Faded out: also a cloth asked to fade out before it ever faded in,
    // whose fade was 0 already.
    if (m_Fade == 0 && m_FadeTarget == 0)
        SetEnabled(false);
}

void SkinnedCloth::SetSkinnedVertices(const void* positions, const void* normals, const void* tangents, int stride)
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (!renderer || !positions || stride <= 0)
        return;
    Mesh* mesh = renderer->GetMesh();
    if (!mesh)
        return;
    if (renderer->GetMeshReference() != m_MeshReference || mesh->GetVertexCount() != m_VertexRemap.size())
        Create();
    // Checked again because Create may have failed or left a remap of another size, and the loop
    // below indexes the mesh buffers by it.
    if (!m_Cloth || mesh->GetVertexCount() != m_VertexRemap.size())
        return;
    Transform* root = renderer->GetRootTransform();
    QuaternionToMatrix(root ? Conjugate(root->GetRotation()) : Quaternionf(), m_InverseRootRotation);
    const uint8_t* p = static_cast<const uint8_t*>(positions);
    const uint8_t* n = static_cast<const uint8_t*>(normals);
    for (size_t i = 0; i < m_VertexRemap.size(); ++i)
    {
        // Several mesh vertices can share one simulated vertex; with a remap of 0, 1, 0 the third
        // overwrites the first. The stride is in bytes, and memcpy copes with any alignment.
        std::memcpy(&m_Positions[m_VertexRemap[i]], p + i * size_t(stride), sizeof(Vector3f));
        if (n)
            std::memcpy(&m_Normals[m_VertexRemap[i]], n + i * size_t(stride), sizeof(Vector3f));
    }
    // The first frame after enabling puts the particles themselves on the skinned pose, so the
    // cloth does not start from where it was last left.
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        m_Cloth->SetParticlePositions(m_Positions.data(), sizeof(Vector3f));
    }
    m_Cloth->SetConstrainPositions(m_Positions.data(), sizeof(Vector3f));
    if (n)
        m_Cloth->SetConstrainNormals(m_Normals.data(), sizeof(Vector3f));
    // Kept for WriteBack, which writes through them despite the const parameters: the buffers must
    // be writable and stay alive until then.
    m_SkinnedPositions = const_cast<uint8_t*>(p);
    m_SkinnedNormals = const_cast<uint8_t*>(n);
    m_SkinnedTangents = static_cast<uint8_t*>(const_cast<void*>(tangents));
    m_SkinnedStride = stride;
}

void SkinnedCloth::WriteBack()
{
    if (!m_SkinnedPositions)
        return;
    const Matrix3x3f& r = m_InverseRootRotation;
    // Turned here, once per simulated vertex, because the loop below can visit a shared one
    // several times. The arrays change in place, so a second call without new positions would turn
    // them twice.
    for (uint32_t i = 0; i < m_SimulationVertexCount && i < m_Positions.size(); ++i)
    {
        m_Positions[i] = r.MultiplyVector3(m_Positions[i]);
        m_Normals[i] = r.MultiplyVector3(m_Normals[i]);
    }
    const size_t stride = size_t(m_SkinnedStride);
    for (size_t i = 0; i < m_VertexRemap.size(); ++i)
    {
        std::memcpy(m_SkinnedPositions + i * stride, &m_Positions[m_VertexRemap[i]], sizeof(Vector3f));
        if (m_SkinnedNormals)
            std::memcpy(m_SkinnedNormals + i * stride, &m_Normals[m_VertexRemap[i]], sizeof(Vector3f));
        if (m_SkinnedTangents)
        {
            // Tangents are not simulated; the skinned ones are only rotated to match. Just three
            // floats are touched, so whatever follows them in the vertex stays.
            Vector3f t;
            std::memcpy(&t, m_SkinnedTangents + i * stride, sizeof(Vector3f));
            t = r.MultiplyVector3(t);
            std::memcpy(m_SkinnedTangents + i * stride, &t, sizeof(Vector3f));
        }
    }
}
} // namespace Korva
