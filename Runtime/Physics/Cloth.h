/*
 * Declares the cloth components: a base that owns one kit cloth with its buffers, a free cloth and
 * a skinned one. The base drives the life cycle through PostLoad, FixedUpdate and the pause
 * counter, and leaves Create, Release, Pause and Resume open to the derived kinds. The kit writes
 * into the simulation buffers, while the renderer reads through source pointers that lead to those
 * same buffers or to separate render copies. The Transfer templates at the end set which fields
 * are serialized and in what order; counts, buffers and the kit cloth are not among them.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Physics/KitCloth.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class Collider;
class Mesh;
class SkinnedMeshRenderer;

// A skinned cloth vertex's freedom around its skinned position, as files
// and scripts hold it.
struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0.0f;
    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};
// SetCoefficients takes these records through a bare pointer, so an added field should fail the
// build here and not shift every record after the first.
static_assert(sizeof(ClothConstrainCoefficients) == 16, "the coefficient record is four floats");

// A collider an interactive cloth is pinned to when it is built.
struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;
    static const char* GetTypeString() { return "ClothAttachment"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
        // Follows the two bools so that the next attachment in the list starts on an aligned
        // position in the stream.
        transfer.Align();
    }
};

namespace Korva
{
// The base of the cloth components: one kit cloth built from a mesh, the
// parameters both kinds share, the simulation buffers the kit writes, the
// render buffers the cloth renderer draws, and a pause counter (one count
// per reason: the component disabled, its renderer invisible).
class Cloth : public Behaviour, public PhysicsClothClient
{
    DECLARE_OBJECT_CLASS(Cloth, Behaviour, 183, "Cloth", true)
public:
    Cloth(MemLabel label, ObjectCreationMode mode);
    ~Cloth() override;
    DECLARE_OBJECT_SERIALIZE()

    // Seeds the shared random generator at start-up and after level loads.
    static void InitializeClass();
    static void CleanupClass();
    static void SeedRandom(uint32_t seed);
    static float NextRandom();

    void PostLoad(int mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;

    virtual void UpdateRenderData();
    // Both overridden versions and the base ones expect a live kit cloth; go through
    // ChangePauseCount, which checks for it and keeps the count.
    virtual void Pause();
    virtual void Resume();
    // Builds the kit cloth (each kind its own way).
    virtual void Create() {}
    virtual void Release();

    // Parameters; out-of-range values are logged and bounded.
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetBendingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetStretchingStiffness(float value);
    float GetDamping() const { return m_Damping; }
    void SetDamping(float value);
    float GetThickness() const { return m_Thickness; }
    void SetThickness(float value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool value);
    bool GetSelfCollision() const { return m_SelfCollision; }
    void SetSelfCollision(bool value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);

    // The simulation positions and normals (their full size).
    const std::vector<Vector3f>& GetVertices() const { return m_Positions; }
    const std::vector<Vector3f>& GetNormals() const { return m_Normals; }

    // Calls must be paired: each true needs a later false, or the cloth stays paused. PostLoad
    // restarts the count.
    void ChangePauseCount(bool add);
    int GetPauseCount() const { return m_PauseCount; }
    bool IsPaused() const { return m_Paused; }
    bool IsWakePending() const { return m_WakePending; }
    KitCloth* GetKitCloth() const { return m_Cloth; }

    // What the renderer reads.
    uint32_t GetSimulationVertexCount() const { return m_SimulationVertexCount; }
    uint32_t GetKitVertexCount() const { return m_KitVertexCount; }
    // The kit writes this same counter through a pointer, so the 0 lasts until it reports again.
    // Meanwhile CheckTear and UpdateRenderData see no torn vertices.
    void MarkKitDataTaken() { m_KitVertexCount = 0; }
    uint32_t GetRenderVertexCount() const { return m_RenderVertexCount; }
    uint32_t GetRenderIndexCount() const { return m_RenderIndexCount; }
    // The vector includes spare room, so read no further than GetRenderVertexCount. A rebuild may
    // switch the source to the other vector; do not hold the reference across one.
    const std::vector<Vector3f>& GetRenderPositions() const { return *m_RenderPositionSource; }
    const std::vector<Vector3f>& GetRenderNormals() const { return *m_RenderNormalSource; }
    const std::vector<uint16_t>& GetRenderIndices() const { return *m_RenderIndexSource; }
    const std::vector<Vector4f>& GetTangents() const { return m_Tangents; }
    const std::vector<Vector2f>& GetUV() const { return m_UV; }
    const std::vector<Vector2f>& GetUV2() const { return m_UV2; }
    std::vector<ColorRGBA32>& GetColors() { return m_Colors; }
    // In split mode welded copies that differ in texture coordinates or colour stay separate
    // render vertices. The target of the source pointer is the record of the mode.
    bool IsSplitMode() const { return m_RenderPositionSource == &m_RenderPositions; }

    // PhysicsClothClient.
    int GetParticleCount() const override { return int(m_SimulationVertexCount); }
    void ScaleExternalAcceleration(float factor) override;
    void WriteBack() override {}

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

    // Fills the buffers from the mesh; false when the mesh cannot be read.
    bool SetupMeshData(bool toWorld, bool skinned, int capacityFactor);
    // Needs the buffers of a successful SetupMeshData. The caller must release the result if no
    // kit cloth is made from it; afterwards Release does so through the cloth.
    KitClothMesh* CookClothMesh(bool tearable);
    void FillClothDesc(KitClothDesc& desc, bool tearable);
    void SetKitFlag(uint32_t flag, bool on);
    // The kit's defaults every cloth starts from.
    static KitClothDesc DefaultClothDesc();

    // Not part of Cloth's own Transfer; InteractiveCloth serializes it under the name "m_Mesh".
    PPtr<Mesh> m_MeshReference;
    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    float m_Damping = 0.0f;
    float m_Thickness = 0.2f;
    bool m_UseGravity = true;
    bool m_SelfCollision = false;
    Vector3f m_ExternalAcceleration = Vector3f(0, 0, 0);
    Vector3f m_RandomAcceleration = Vector3f(0, 0, 0);
    // Owned together with its cooked mesh, and null while nothing is built, so check it before
    // use.
    KitCloth* m_Cloth = nullptr;
    KitScene* m_ClothScene = nullptr;
    int32_t m_PauseCount = 0;
    // True only if Pause itself put the cloth to sleep; it can be false with a nonzero
    // m_PauseCount when the cloth was already at rest.
    bool m_Paused = false;
    // Raised when a parameter changes or a collider is attached or detached, and cleared by every
    // FixedUpdate, whether or not the cloth was woken.
    bool m_WakePending = false;
    // Vertices already taken into account. After a tear the kit's count runs ahead: 102 against
    // 100 means two new vertices, until UpdateRenderData levels them.
    uint32_t m_SimulationVertexCount = 0;
    uint32_t m_KitVertexCount = 0;
    uint32_t m_RenderVertexCount = 0;
    // The kit index count last carried over to the render data; a higher kit count calls for new
    // render triangles.
    uint32_t m_KnownIndexCount = 0;
    uint32_t m_KitIndexCount = 0;
    uint32_t m_RenderIndexCount = 0;
    // Indices taken from the mesh, without the reserve in m_Indices; a third of it is the triangle
    // count for cooking.
    uint32_t m_SimulationIndexCount = 0;
    // The kit holds raw pointers into the simulation vectors, so they must not be reallocated
    // while m_Cloth exists. The render vectors are filled in split mode and empty otherwise.
    std::vector<Vector3f> m_Positions, m_RenderPositions;
    std::vector<Vector3f>* m_RenderPositionSource;
    std::vector<Vector3f> m_Normals, m_RenderNormals;
    std::vector<Vector3f>* m_RenderNormalSource;
    std::vector<uint16_t> m_Indices, m_RenderIndices;
    std::vector<uint16_t>* m_RenderIndexSource;
    std::vector<Vector4f> m_Tangents;
    std::vector<Vector2f> m_UV, m_UV2;
    std::vector<ColorRGBA32> m_Colors;
    uint32_t m_KitParentIndexCount = 0;
    // Gives the particle a torn one split from: 7 at entry 100 means vertex 100 takes the
    // attributes of vertex 7. Empty when the cloth was set up without spare room.
    std::vector<uint16_t> m_ParentIndices;
    // Gives the particle of each render vertex in split mode, where several may share one and torn
    // vertices are appended. Empty in the direct mode of an unskinned cloth.
    std::vector<uint16_t> m_VertexRemap;
    BehaviourListNode m_ListNode;
};

// A free cloth in the main scene: collides with it, can be pinned to
// colliders, can tear, can be inflated by pressure and takes forces.
class InteractiveCloth : public Cloth
{
    DECLARE_OBJECT_CLASS(InteractiveCloth, Cloth, 160, "InteractiveCloth", false)
public:
    InteractiveCloth(MemLabel label, ObjectCreationMode mode) : Cloth(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void PostLoad(int mode) override;
    void Reset() override;
    void FixedUpdate() override;
    void UpdateRenderData() override;
    void Pause() override;
    void Resume() override;
    void Create() override;

    PPtr<Mesh> GetMesh() const { return m_MeshReference; }
    void SetMesh(PPtr<Mesh> mesh);
    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetDensity() const { return m_Density; }
    void SetDensity(float value);
    float GetPressure() const { return m_Pressure; }
    void SetPressure(float value);
    float GetCollisionResponse() const { return m_CollisionResponse; }
    void SetCollisionResponse(float value);
    float GetTearFactor() const { return m_TearFactor; }
    void SetTearFactor(float value);
    float GetAttachmentTearFactor() const { return m_AttachmentTearFactor; }
    void SetAttachmentTearFactor(float value);
    float GetAttachmentResponse() const { return m_AttachmentResponse; }
    void SetAttachmentResponse(float value);
    bool GetIsTeared() const { return m_Torn; }
    // Read when Create runs, so editing the list does not change the live cloth.
    std::vector<ClothAttachment>& GetAttachedColliders() { return m_AttachedColliders; }

    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int mode);
    void AttachToCollider(Collider& collider, bool tearable, bool twoWay);
    void DetachFromCollider(Collider& collider);

private:
    void CheckTear();

    float m_Friction = 0.5f;
    float m_Density = 1.0f;
    float m_Pressure = 0.0f;
    float m_CollisionResponse = 0.0f;
    // Zero means no tearing, and moving between zero and a positive value rebuilds a live cloth.
    float m_TearFactor = 0.0f;
    float m_AttachmentTearFactor = 0.5f;
    float m_AttachmentResponse = 0.2f;
    std::vector<ClothAttachment> m_AttachedColliders;
    // Stays set from the first tear to the next Create and keeps the pressure off meanwhile.
    bool m_Torn = false;
    // The mesh of the last Create. It is not serialized, so a load changes only m_MeshReference,
    // and the difference tells PostLoad to rebuild.
    PPtr<Mesh> m_BuiltFromMesh;
};

// The vertices of a skinned mesh behaving as cloth around their skinned
// positions, in a cloth scene of the manager's; the character's motion is
// fed in as an acceleration, and the allowed distances fade in and out.
class SkinnedCloth : public Cloth
{
    DECLARE_OBJECT_CLASS(SkinnedCloth, Cloth, 163, "SkinnedCloth", false)
public:
    SkinnedCloth(MemLabel label, ObjectCreationMode mode) : Cloth(label, mode) {}
    ~SkinnedCloth() override;
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void LateUpdate() override;
    // The late update for a frame of the given length.
    void LateUpdateWith(float deltaTime);
    void SetEnabled(bool enabled) override;
    void Create() override;
    void Release() override;

    const std::vector<ClothConstrainCoefficients>& GetCoefficients() const { return m_Coefficients; }
    // No count is passed, so the array's length has to be agreed with the caller.
    void SetCoefficients(const ClothConstrainCoefficients* coefficients);
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }
    void SetEnabledFading(bool enabled, float fadeTime);
    float GetFade() const { return m_Fade; }

    // The skinned vertices of this frame (called after skinning, through the
    // physics module) and the write-back after the cloth scene's step.
    void SetSkinnedVertices(const void* positions, const void* normals, const void* tangents, int stride);
    void WriteBack() override;
    void ApplyCoefficients();

    // The skinned cloth of a renderer, or null.
    static SkinnedCloth* FindForRenderer(const SkinnedMeshRenderer& renderer);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    SkinnedMeshRenderer* GetRenderer() const;
    Vector3f GetRootPosition() const;

    float m_Fade = 0.0f;
    float m_FadeTarget = 1.0f;
    float m_FadeTime = 0.1f;
    bool m_FirstFrame = true;
    // Byte pointers allow stepping by a stride known only at run time; m_SkinnedStride serves all
    // three.
    uint8_t* m_SkinnedPositions = nullptr;
    uint8_t* m_SkinnedNormals = nullptr;
    uint8_t* m_SkinnedTangents = nullptr;
    Matrix3x3f m_InverseRootRotation;
    int32_t m_SkinnedStride = 0;
    Vector3f m_LastRootPosition = Vector3f(0, 0, 0);
    Vector3f m_LastVelocity = Vector3f(0, 0, 0);
    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1.0f;
    std::vector<ClothConstrainCoefficients> m_Coefficients;
};

// The call order is the data order in a binary stream, so moving a line breaks data already
// written. Align follows the bools so that the vectors start on an aligned position.
template <class TransferFunction> void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    transfer.Align();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
}

// The base fields come first in the stream. Values are taken unchecked here; PostLoad runs them
// through the setters when a kit cloth exists.
template <class TransferFunction> void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Cloth::Transfer(transfer);
    transfer.Transfer(m_MeshReference, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}

// The fade state and skinned pointers are not written, so a newly created component has their
// defaults from the class.
template <class TransferFunction> void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Cloth::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
}
} // namespace Korva
