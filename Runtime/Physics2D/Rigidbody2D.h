/*
 * Declares a component that pairs stored physics settings with a Box2D body held by pointer. The
 * settings are plain fields with defaults, so they can be read, written and serialized while no
 * body exists. The body and interpolation pointers start null and take no part in Transfer, which
 * makes them run-time state to be set up separately from loading.
 */
#pragma once

#include <cstdint>

#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

// Only pointers and references to these types appear below, so declarations are enough; code that
// looks inside them needs their full headers.
class Transform;
struct RootMotionData;
struct InterpolationInfo2D;
namespace Korva
{
class GameObject;
}

// Makes its game object a dynamic or kinematic body of the 2D world.
class Rigidbody2D : public Korva::Component
{
    DECLARE_OBJECT_CLASS(Rigidbody2D, Korva::Component, 50, "Rigidbody2D", false)
public:
    Rigidbody2D(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    ~Rigidbody2D() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    // Brings mass, drags and gravity scale into their ranges (a NaN takes
    // the default).
    void ClampValues();
    void Reset() override;
    void Deactivate(int mode) override;

    // Hands out the pointer as it stands, which is null until a body is set, so callers must check
    // it.
    b2Body* GetBody() const { return m_Body; }
    void CreateBody();
    void DestroyBody();
    void UpdateMass();
    void RecreateColliders();
    void RecreateJoints();
    void OnTransformChanged(int flags);
    void OnAnimatorMove(RootMotionData& motion);

    // This getter and those for the other settings read the stored field and never ask the body,
    // so they give an answer without one.
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    bool GetFixedAngle() const { return m_FixedAngle; }
    void SetFixedAngle(bool fixed);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    int GetSleepMode() const { return m_SleepingMode; }
    void SetSleepMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);

    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    // The parameter is in degrees while Box2D works in radians per second: 180 here corresponds to
    // about 3.14 there.
    void SetAngularVelocity(float degreesPerSecond);
    void AddForce(const Vector2f& force);
    void AddTorque(float torque);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position);
    void SetSleeping(bool sleeping);
    bool IsSleeping() const;

    Vector3f GetBodyPosition() const;
    Quaternionf GetBodyRotation() const;
    InterpolationInfo2D* GetInterpolationInfo() const { return m_Interpolation; }
    Transform& GetTransform() const;

private:
    void UpdateInterpolationEntry();
    void ApplySettingsToBody();

    b2Body* m_Body = nullptr;
    InterpolationInfo2D* m_Interpolation = nullptr;
    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_FixedAngle = false;
    bool m_IsKinematic = false;
    // The three modes take one byte each although their accessors trade in int, so only 0 to 255
    // can be held.
    uint8_t m_Interpolate = 0;
    uint8_t m_SleepingMode = 1;
    uint8_t m_CollisionDetection = 0;
};

// The active rigid body of the game object or of its nearest ancestor that
// has one, skipping `ignore`; null when there is none.
Rigidbody2D* FindAttachedRigidbody2D(Korva::GameObject* gameObject, Rigidbody2D* ignore);

// The 2D pose of a transform: x, y of the world position and the z Euler
// angle (radians) of the world rotation.
void Transform2DPose(const Transform& transform, b2Vec2& position, float& angle);

// One template serves each kind of transfer, reading and writing alike. A transfer that goes by
// position relies on the order and width of these calls, so moving, adding or retyping a field
// changes the stored layout.
template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_FixedAngle, "m_FixedAngle");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // Five one-byte values come just before this, so the stream has to be brought back to its
    // alignment before whatever follows.
    transfer.Align();
}
