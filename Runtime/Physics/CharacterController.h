#pragma once

#include <vector>

#include "Platform/Physics/KitController.h"
#include "Runtime/Physics/Collider.h"

struct RootMotionData;

// One touch of a controller's move, as the shared hit report keeps it until
// the move has finished.
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f motionDirection = Vector3f(0, 0, 0);
    float motionLength = 0.0f;
};

// A character moved as an upright capsule that slides along walls, climbs
// steps and walkable slopes and is never pushed by physics. Its shape is
// the kit controller's; every touch of a move reaches the scripts of its
// game object as "OnControllerColliderHit" once the move is done.
class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider, 143, "CharacterController", false)
public:
    CharacterController(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void Reset() override;
    void ResetWithDefaults() override;
    void PostLoad(int mode) override;
    bool SupportsMaterial() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void ReleaseShape() override;
    void OnTransformChanged(int flags) override;

    // Moves by the displacement; returns the collision flags of the move.
    int Move(const Vector3f& displacement);
    // Moves at the speed (its y unused) with gravity of its own; true when
    // the move ends on the ground.
    bool SimpleMove(const Vector3f& speed);
    void ApplyRootMotion(RootMotionData& motion);

    bool IsGrounded() const { return (m_CollisionFlags & kKitControllerDown) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int GetCollisionFlags() const { return m_CollisionFlags; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float limit);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }

    KitController* GetKitController() const { return m_Controller; }
    float GetScaledRadius() const;
    float GetScaledHeight() const;

private:
    Vector3f GetWorldCenter() const;

    KitController* m_Controller = nullptr;
    float m_MinMoveDistance = 0.0f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45.0f;
    float m_StepOffset = 0.3f;
    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    Vector3f m_Center = Vector3f(0, 0, 0);
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_GroundedVelocity = Vector3f(0, 0, 0);
    int m_CollisionFlags = 0;
};

// The process-wide controller manager, made after the scenes at start-up and
// destroyed at shutdown; null while physics is not running.
void CreateCharacterControllerManager();
void DestroyCharacterControllerManager();
KitControllerManager* GetCharacterControllerManager();

// How a hit record becomes the script's hit object; the scripting bindings
// install it. Without it the hits reach no script.
typedef void* (*ControllerHitConverter)(CharacterController& controller, const ControllerHitRecord& hit);
void SetControllerHitConverter(ControllerHitConverter converter);

template <class TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    // The component's fields only: a controller has no material, trigger
    // flag or enabled field of its own in the file.
    Korva::Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}
