/*
 * Holds the settings of a joint with six separately configured degrees of freedom and defines how
 * they are serialized. The inline getters read the stored members and not the kit, so they answer
 * the same whether or not a kit joint exists. Settings travel to the kit in a joint descriptor,
 * and OwnIndex decides which of its two body slots belongs to this component. Transfer lists the
 * members in the order in which they are streamed.
 */
#pragma once

#include <cstdint>

#include "Runtime/Physics/Joints.h"

namespace Korva
{
// The kit's six-degree joint almost field for field: a motion (locked,
// limited, free) for each linear and angular degree of freedom, soft limits,
// drives towards target poses and velocities, projection, and two options
// that configure the frame in world space or swap the two bodies' roles.
class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, 153, "ConfigurableJoint", false)
public:
    ConfigurableJoint(MemLabel label, ObjectCreationMode mode) : Joint(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    // The results are in world space: a point and two directions. Joint::ComputeFrames makes this
    // call virtually and then converts the results to each body's local space, so an override that
    // returned local values would be converted twice.
    void GetWorldFrames(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    // Joint::PostLoad and Joint::SetConnectedBody call this whenever the game object is active, so
    // it has to cope with a kit joint that already exists as well as with none.
    void Create() override;
    // Flag 1 selects axis and normal, flag 2 the anchors, and 3 both, as in Joint::ComputeFrames.
    // The base version passes no own index, while here the index depends on m_SwapBodies.
    void ApplyFrames(int flags) override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // Gives the axis as stored; it need not be of unit length or perpendicular to the main axis.
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    // Motions: 0 locked, 1 limited, 2 free.
    int GetXMotion() const { return m_XMotion; }
    void SetXMotion(int motion);
    int GetYMotion() const { return m_YMotion; }
    void SetYMotion(int motion);
    int GetZMotion() const { return m_ZMotion; }
    void SetZMotion(int motion);
    int GetAngularXMotion() const { return m_AngularXMotion; }
    void SetAngularXMotion(int motion);
    int GetAngularYMotion() const { return m_AngularYMotion; }
    void SetAngularYMotion(int motion);
    int GetAngularZMotion() const { return m_AngularZMotion; }
    void SetAngularZMotion(int motion);

    // The limits and drives come back as references into this object, so copy a value that must
    // outlive the joint or a later change.
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    void SetLinearLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    void SetAngularYLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetAngularZLimit(const SoftJointLimit& limit);

    const JointDrive& GetXDrive() const { return m_XDrive; }
    void SetXDrive(const JointDrive& drive);
    const JointDrive& GetYDrive() const { return m_YDrive; }
    void SetYDrive(const JointDrive& drive);
    const JointDrive& GetZDrive() const { return m_ZDrive; }
    void SetZDrive(const JointDrive& drive);
    const JointDrive& GetAngularXDrive() const { return m_AngularXDrive; }
    void SetAngularXDrive(const JointDrive& drive);
    const JointDrive& GetAngularYZDrive() const { return m_AngularYZDrive; }
    void SetAngularYZDrive(const JointDrive& drive);
    const JointDrive& GetSlerpDrive() const { return m_SlerpDrive; }
    void SetSlerpDrive(const JointDrive& drive);

    int GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(int mode);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float degrees);
    // 0 drives through the X and YZ drives, anything else the slerp drive.
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetRotationDriveMode(int mode);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    void SetConfiguredInWorldSpace(bool value);
    bool GetSwapBodies() const { return m_SwapBodies; }
    void SetSwapBodies(bool value);

    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    void SetTargetPosition(const Vector3f& position);
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);

    // The members as the kit's six-degree descriptor holds them.
    void FillDescriptor(KitJointDesc& desc) const;

private:
    // Has the signature that CreateWith expects of its fill callback. CreateWith calls it after
    // saving a simulating joint into the descriptor, so what is written here replaces the live
    // value and what is left alone keeps it.
    static void Fill(Joint& self, KitJointDesc& desc);
    void UpdateKitJoint();
    void Recreate();
    // Slot of this component's own body in the descriptor's two-element arrays; the other body
    // gets 1 minus this. With swapped bodies the own slot is 1 and the connected body's slot is 0.
    int OwnIndex() const { return m_SwapBodies ? 1 : 0; }

    // All six motions start at 2, free, so a new joint holds back no degree of freedom until one
    // is changed.
    int32_t m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int32_t m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    SoftJointLimit m_LinearLimit;
    // Rotation about X has separate low and high ends and can be asymmetric, whereas Y and Z have
    // one limit each.
    SoftJointLimit m_LowAngularXLimit, m_HighAngularXLimit, m_AngularYLimit, m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    // In degrees, like the parameter of its setter.
    float m_ProjectionAngle = 5.0f;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition = Vector3f(0, 0, 0);
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity = Vector3f(0, 0, 0);
    Vector3f m_TargetAngularVelocity = Vector3f(0, 0, 0);
    // Perpendicular to the main axis (1, 0, 0) that Joint::Reset sets, so the two defaults span a
    // proper frame, with (0, 0, 1) as the third direction.
    Vector3f m_SecondaryAxis = Vector3f(0, 1, 0);
};

// The same body serves each kind of transfer, so reading and writing stay in step. In a sequential
// stream the order of these calls is the data layout: moving, adding or removing one shifts the
// fields after it.
template <class TransferFunction> void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    // Goes to Component directly and not through Joint. The shared joint fields are placed by
    // TransferAnchors and TransferBreakLimits instead, which lets this class's own fields sit
    // between them.
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800);
    TransferAnchors(transfer, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // The two bools before this take a byte each, so the stream is padded back to its alignment
    // before the break limits follow.
    transfer.Align();
    TransferBreakLimits(transfer);
}
} // namespace Korva
