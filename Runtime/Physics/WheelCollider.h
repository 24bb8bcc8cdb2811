/*
 * Declares a wheel component whose settings are serialized and mirrored into a kit wheel shape.
 * WheelFrictionCurve describes the tire in one slip direction, and WheelHit is the record that
 * GetGroundHit fills from the shape's contact. Create builds the shape from the fields, and the
 * setters then keep both in step. Torques, steering, ground contact and rpm go straight to the
 * shape and are not serialized.
 */
#pragma once

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joints.h"

// A tire's force curve as files and scripts see it.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    // These initial values differ from the ones Reset installs in a collider, yet value times
    // stiffness agrees: 0.02 * 1000000 and 20000 * 1 are both 20000.
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", 0x800);
        transfer.Transfer(extremumValue, "extremumValue", 0x800);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", 0x800);
        transfer.Transfer(asymptoteValue, "asymptoteValue", 0x800);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", 0x800);
    }
    bool operator!=(const WheelFrictionCurve& o) const
    {
        // An exact comparison, which the friction setters use to skip unchanged curves. NaN is
        // unequal to itself, so a curve holding one always counts as changed.
        return extremumSlip != o.extremumSlip || extremumValue != o.extremumValue || asymptoteSlip != o.asymptoteSlip ||
               asymptoteValue != o.asymptoteValue || stiffnessFactor != o.stiffnessFactor;
    }
};

// The ground under a wheel.
struct WheelHit
{
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f forwardDir = Vector3f(0, 0, 0);
    Vector3f sidewaysDir = Vector3f(0, 0, 0);
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    // Not owned: it comes from the user data of the shape the wheel touches.
    Collider* collider = nullptr;
};

// A vehicle wheel: the kit's wheel shape on the actor of the rigid body
// above it, with a ray-cast suspension, two tire curves and an axle.
class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider, 146, "WheelCollider", false)
public:
    WheelCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void Reset() override;
    void ResetWithDefaults() override;
    void PostLoad(int mode) override;
    // Grip comes from the two friction curves instead of a material.
    bool SupportsMaterial() const override { return false; }
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void OnTransformChanged(int flags) override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);

    float GetMotorTorque() const;
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const;
    void SetBrakeTorque(float torque);
    // Degrees.
    float GetSteerAngle() const;
    void SetSteerAngle(float degrees);
    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    float GetRpm() const;

    // Computed from the transform's world scale at each call and held at 1e-5 or more. These
    // values, not the raw fields, go to the shape.
    float GetScaledRadius() const;
    float GetScaledSuspensionTravel() const;

private:
    void WakeUp();

    // In the transform's local space; GetShapeWorldPose takes it through TransformPoint.
    Vector3f m_Center = Vector3f(0, 0, 0);
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    // Radius and suspension distance are stored unscaled.
    float m_Radius = 1.0f;
    float m_SuspensionDistance = 0.1f;
    float m_Mass = 1.0f;
};

template <class TransferFunction> void WheelCollider::Transfer(TransferFunction& transfer)
{
    // Calls Component's Transfer directly and passes over Collider's, so m_Enabled has to be
    // transferred here. The order of the calls is the order of the fields in the stream; moving or
    // adding one changes the layout of stored data.
    Korva::Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 0x800);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 0x800);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    // Pads the stream after m_Enabled so that whatever follows starts aligned.
    transfer.Align();
}
