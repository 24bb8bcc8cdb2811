/*
 * Declares the body component and the list nodes by which the physics manager reaches it. A body
 * embeds its depth node and, while interpolated, owns a separately allocated InterpolationNode.
 * The nodes form circular lists that own nothing, so each must be unlinked before its memory goes.
 * Transfer stores only the settings; PostLoad builds the actor and files the nodes from them.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/PhysicsManager.h"

class Rigidbody;
class Transform;

// A link of one of the manager's depth buckets.
struct RigidbodyListNode
{
    // A node outside any list points at itself, so Unlink needs no null checks and may be called
    // twice. Neighbours hold its address, so a linked node must not be copied or moved.
    RigidbodyListNode* prev = this;
    RigidbodyListNode* next = this;
    Rigidbody* owner = nullptr;

    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
    void InsertBefore(RigidbodyListNode& position)
    {
        // Takes the node out of its present list first, so this also moves it between lists.
        // Inserting before the head of a ring puts it last: head, A becomes head, A, node.
        Unlink();
        prev = position.prev;
        next = &position;
        // Must come before position.prev is overwritten, since it still needs the old predecessor.
        position.prev->next = this;
        position.prev = this;
    }
};

// The previous simulated pose of an interpolated body.
struct InterpolationNode
{
    RigidbodyListNode link;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation;
    // Starts set, because position and rotation hold no simulated pose yet. SetPosition,
    // SetRotation and OnTransformChanged set it again when a dynamic body jumps.
    bool skip = true;
};

// Makes a game object a dynamic (or kinematic) body. Its actor holds the
// shapes of the colliders on its game object and on children without a
// body of their own.
class Rigidbody : public Korva::Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Korva::Component, 54, "Rigidbody", false)
public:
    Rigidbody(MemLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    void MessageInterestChanged(uint32_t mask) override;

    // Null until CreateActor has succeeded, and it changes when the body switches scenes, so do
    // not keep the pointer across activation.
    KitActor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    void CreateActor(bool inMainScene);
    void ReleaseActor(bool recreateShapes);
    void UpdateMassDistribution();
    void OnTransformChanged(int flags);

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& v);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& v);
    // The actor's figure can differ from m_Mass, for example after SetDensity; the field answers
    // only when there is no actor.
    float GetMass() const { return m_Actor ? m_Actor->GetMass() : m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int interpolation);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    Vector3f GetPosition() const;
    void SetPosition(const Vector3f& position);
    Quaternionf GetRotation() const;
    void SetRotation(const Quaternionf& rotation);
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    bool IsSleeping() const { return m_Actor && m_Actor->IsSleeping(); }
    void Sleep();
    void WakeUp();
    bool IsMovedKinematically() const { return m_MovedKinematically; }

    void SetDensity(float density);
    // True only with all three bits set: constraints of 48 freeze two of them and give false.
    bool GetFreezeRotation() const { return (m_Constraints & 112) == 112; }
    void SetFreezeRotation(bool freeze);
    void SetCollisionDetectionMode(int mode);
    // The mode the present shapes were asked to be built for, as against the requested one in
    // m_CollisionDetection. SetCollisionDetectionMode rebuilds only when its argument differs from
    // this.
    int GetAppliedCollisionDetectionMode() const { return m_AppliedCollisionDetection; }
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);
    // The nearest point of the world bounds of the body's shapes (the world
    // centre of mass without shapes), and its squared distance.
    Vector3f ClosestPointOnBounds(const Vector3f& point, float& squaredDistance) const;
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    bool GetAutomaticMass() const { return m_AutomaticMass; }
    bool GetDetectCollisions() const;
    void SetDetectCollisions(bool detect);
    bool GetUseConeFriction() const;
    void SetUseConeFriction(bool cone);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    int GetSolverIterationCount() const;
    void SetSolverIterationCount(int count);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    // Sweeps the body's shapes along direction (unit length) by distance
    // (infinity sweeps a million units): the nearest hit, or all (at most
    // 128, in a list the next call reuses).
    bool SweepTest(const Vector3f& direction, float distance, RaycastHitRecord& hit) const;
    const std::vector<RaycastHitRecord>& SweepTestAll(const Vector3f& direction, float distance) const;
    // The animator's root motion for the frame.
    void OnAnimatorMove(struct RootMotionData& motion);

    RigidbodyListNode& GetDepthNode() { return m_DepthNode; }
    // Null unless interpolation is on and the body is in the main scene. UpdateInterpolationNode
    // and ReleaseActor delete the node, so fetch it anew after calling either of them or
    // CreateActor.
    InterpolationNode* GetInterpolationNode() const { return m_Interpolation; }
    Transform& GetTransform() const;

private:
    void UpdateInterpolationNode();
    void FileDepth();

    RigidbodyListNode m_DepthNode;
    KitActor* m_Actor = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    // Tells which scene the last successfully created actor went into; CreateActor compares
    // against it to avoid needless rebuilding.
    bool m_InMainScene = false;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int m_Constraints = 0;
    int m_CollisionDetection = 0;
    uint8_t m_Interpolate = 0;
    // Set when a transform change, or PostLoad on an active object, places a kinematic body.
    // Setting a position, rotation or the kinematic state through this class clears it.
    bool m_MovedKinematically = false;
    // Cleared by setting the centre of mass, the inertia tensor or its rotation by hand. It is not
    // transferred, so a loaded body starts out automatic.
    bool m_AutomaticMass = true;
    int m_AppliedCollisionDetection = 0;
    InterpolationNode* m_Interpolation = nullptr;
};

// One function serves reading and writing, so the order of the calls is the layout of the data and
// the strings are the names it is stored under. Changing either affects data already saved.
template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The two bools and the uint8_t before this leave the stream off a four-byte boundary;
    // aligning puts the int that follows back on one.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
