/*
 * Turns a joint component's settings into a kit D6 joint and keeps the live joint in step when
 * they change. Creation hands the base class a fill callback, which copies the settings into a
 * descriptor. Later edits take one of four routes: most setters save the live descriptor, overlay
 * the settings and load it back; a secondary axis change recomputes the frames only; a world space
 * or body swap change rebuilds the joint; drive targets go straight to the kit joint. Every setter
 * stores its member first, so a value set while no joint exists waits there for the next creation.
 */
#include "Runtime/Physics/ConfigurableJoint.h"

#include <algorithm>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace Korva
{
IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)
} // namespace Korva

namespace
{
// The angle settings are in degrees and the descriptor takes radians: a limit of 90 becomes about
// 1.571.
const float kConfigurableDegToRad = 2.0f * 3.1415927f / 360.0f;

// The component must already be attached to a game object with a transform, as neither is checked
// here.
Transform& ConfigurableTransformOf(Korva::Component& c)
{
    return *static_cast<Transform*>(c.GetGameObject().GetTransformPtr());
}

// Leaves out the limit value itself, which FillDescriptor writes separately because angles need
// converting and the linear distance does not.
KitJointSoftness ConfigurableSoftness(const SoftJointLimit& limit)
{
    KitJointSoftness s;
    s.restitution = limit.bounciness;
    s.spring = limit.spring;
    s.damping = limit.damper;
    return s;
}

// The mode is passed through as a number, so its values have to agree with the kit's drive types.
KitJointDrive ConfigurableDrive(const JointDrive& drive)
{
    KitJointDrive d;
    d.type = drive.mode;
    d.spring = drive.positionSpring;
    d.damping = drive.positionDamper;
    d.forceLimit = drive.maximumForce;
    return d;
}
} // namespace

namespace Korva
{
void ConfigurableJoint::Reset()
{
    Joint::Reset();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    JointDrive drive;
    // The largest finite float, so a drive is in effect uncapped until a lower maximum is set.
    drive.maximumForce = 3.4028235e38f;
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = drive;
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf();
    m_TargetVelocity = Vector3f(0, 0, 0);
    m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

// Writes settings but no anchors, axes or actors. That lets UpdateKitJoint lay it over a
// descriptor saved from a live joint without disturbing its frames.
void ConfigurableJoint::FillDescriptor(KitJointDesc& desc) const
{
    desc.motion[0] = m_XMotion;
    desc.motion[1] = m_YMotion;
    desc.motion[2] = m_ZMotion;
    // The angular slots run Y, Z, X, not X, Y, Z: Y and Z are the two swings and X, the twist,
    // comes last.
    desc.motion[3] = m_AngularYMotion;
    desc.motion[4] = m_AngularZMotion;
    desc.motion[5] = m_AngularXMotion;
    desc.linearLimit = m_LinearLimit.limit;
    desc.softness[kKitSoftLinear] = ConfigurableSoftness(m_LinearLimit);
    desc.swing1Limit = m_AngularYLimit.limit * kConfigurableDegToRad;
    desc.softness[kKitSoftSwing1] = ConfigurableSoftness(m_AngularYLimit);
    desc.swing2Limit = m_AngularZLimit.limit * kConfigurableDegToRad;
    desc.softness[kKitSoftSwing2] = ConfigurableSoftness(m_AngularZLimit);
    desc.twistLow = m_LowAngularXLimit.limit * kConfigurableDegToRad;
    desc.twistHigh = m_HighAngularXLimit.limit * kConfigurableDegToRad;
    desc.softness[kKitSoftTwistLow] = ConfigurableSoftness(m_LowAngularXLimit);
    desc.softness[kKitSoftTwistHigh] = ConfigurableSoftness(m_HighAngularXLimit);
    // An inverted twist pair goes whole: each end keeps its own softness.
    if (desc.twistLow > desc.twistHigh)
    {
        // Example: low 40 and high -10 degrees reach the kit as -10 to 40. The members keep the
        // order they were set in.
        std::swap(desc.twistLow, desc.twistHigh);
        std::swap(desc.softness[kKitSoftTwistLow], desc.softness[kKitSoftTwistHigh]);
    }
    desc.drive[kKitDriveX] = ConfigurableDrive(m_XDrive);
    desc.drive[kKitDriveY] = ConfigurableDrive(m_YDrive);
    desc.drive[kKitDriveZ] = ConfigurableDrive(m_ZDrive);
    // One setting drives both swing axes, while the twist about X has its own.
    desc.drive[kKitDriveSwing] = ConfigurableDrive(m_AngularYZDrive);
    desc.drive[kKitDriveTwist] = ConfigurableDrive(m_AngularXDrive);
    desc.drive[kKitDriveSlerp] = ConfigurableDrive(m_SlerpDrive);
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    desc.projectionAngle = m_ProjectionAngle * kConfigurableDegToRad;
    // All six drives are filled in whatever the mode; any non-zero mode sets the slerp flag. The
    // assignment replaces the whole flag word.
    desc.d6Flags = m_RotationDriveMode != 0 ? uint32_t(kKitD6SlerpDrive) : 0u;
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    desc.driveOrientation = m_TargetRotation;
    desc.driveLinearVelocity = m_TargetVelocity;
    desc.drivePosition = m_TargetPosition;
}

void ConfigurableJoint::GetWorldFrames(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // An axis shorter than about 0.003 has no usable direction, so X stands in. The work is done
    // on copies, leaving the stored axes as they were set.
    Vector3f x = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    Vector3f n = m_SecondaryAxis;
    OrthoNormalize(&x, &n);
    Transform& t = ConfigurableTransformOf(*this);
    anchor = t.TransformPoint(m_Anchor);
    // The setting affects the axes only: the anchor is a local point in both cases and has already
    // been transformed.
    if (m_ConfiguredInWorldSpace)
    {
        axis = x;
        normal = n;
        return;
    }
    axis = t.TransformDirection(x);
    normal = t.TransformDirection(n);
}

// The cast is unchecked, so this may only be paired with a ConfigurableJoint, as Create does.
void ConfigurableJoint::Fill(Joint& base, KitJointDesc& desc)
{
    static_cast<ConfigurableJoint&>(base).FillDescriptor(desc);
}

// With swapped bodies the own body takes actor slot 1 and its frames are
// computed straight into that slot, on creation and on every later frame
// update alike, so a live swapped joint never has its slots exchanged twice.
void ConfigurableJoint::Create()
{
    CreateWith(kKitJointD6, &ConfigurableJoint::Fill, OwnIndex());
}

void ConfigurableJoint::ApplyFrames(int flags)
{
    if (!m_Joint || !GetGameObjectPtr() || !GetGameObject().IsActiveInHierarchy())
        return;
    KitJointDesc desc;
    // Starting from the live descriptor carries the limits, drives and targets through the frame
    // update.
    m_Joint->SaveToDesc(desc);
    ComputeFrames(desc, flags, OwnIndex());
    m_Joint->LoadFromDesc(desc);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    ApplyFrames(1);
}

// Pushes all the settings at once. A broken joint is left alone, so edits to it change only the
// members.
void ConfigurableJoint::UpdateKitJoint()
{
    if (!m_Joint || m_Joint->GetState() == kKitJointBroken)
        return;
    KitJointDesc desc;
    m_Joint->SaveToDesc(desc);
    FillDescriptor(desc);
    m_Joint->LoadFromDesc(desc);
}

void ConfigurableJoint::Recreate()
{
    ReleaseKitJoint();
    // Cleared before Create so the new joint does not inherit the mark left by the old one's
    // frames. On an inactive object the joint stays released.
    m_FramesInitialized = false;
    if (GetGameObjectPtr() && GetGameObject().IsActiveInHierarchy())
        Create();
}

// These setters neither clamp nor compare values. Limits can be set one at a time: with high at
// 10, setting low to 50 gives the kit 10 to 50 for the moment, and setting high to 80 then gives
// 50 to 80.
#define CONFIGURABLE_SETTER(Name, Type, Member)                                                                        \
    void ConfigurableJoint::Set##Name(Type value)                                                                      \
    {                                                                                                                  \
        Member = value;                                                                                                \
        UpdateKitJoint();                                                                                              \
    }
CONFIGURABLE_SETTER(XMotion, int, m_XMotion)
CONFIGURABLE_SETTER(YMotion, int, m_YMotion)
CONFIGURABLE_SETTER(ZMotion, int, m_ZMotion)
CONFIGURABLE_SETTER(AngularXMotion, int, m_AngularXMotion)
CONFIGURABLE_SETTER(AngularYMotion, int, m_AngularYMotion)
CONFIGURABLE_SETTER(AngularZMotion, int, m_AngularZMotion)
CONFIGURABLE_SETTER(LinearLimit, const SoftJointLimit&, m_LinearLimit)
CONFIGURABLE_SETTER(LowAngularXLimit, const SoftJointLimit&, m_LowAngularXLimit)
CONFIGURABLE_SETTER(HighAngularXLimit, const SoftJointLimit&, m_HighAngularXLimit)
CONFIGURABLE_SETTER(AngularYLimit, const SoftJointLimit&, m_AngularYLimit)
CONFIGURABLE_SETTER(AngularZLimit, const SoftJointLimit&, m_AngularZLimit)
CONFIGURABLE_SETTER(XDrive, const JointDrive&, m_XDrive)
CONFIGURABLE_SETTER(YDrive, const JointDrive&, m_YDrive)
CONFIGURABLE_SETTER(ZDrive, const JointDrive&, m_ZDrive)
CONFIGURABLE_SETTER(AngularXDrive, const JointDrive&, m_AngularXDrive)
CONFIGURABLE_SETTER(AngularYZDrive, const JointDrive&, m_AngularYZDrive)
CONFIGURABLE_SETTER(SlerpDrive, const JointDrive&, m_SlerpDrive)
CONFIGURABLE_SETTER(ProjectionMode, int, m_ProjectionMode)
CONFIGURABLE_SETTER(ProjectionDistance, float, m_ProjectionDistance)
CONFIGURABLE_SETTER(ProjectionAngle, float, m_ProjectionAngle)
CONFIGURABLE_SETTER(RotationDriveMode, int, m_RotationDriveMode)
#undef CONFIGURABLE_SETTER

void ConfigurableJoint::SetConfiguredInWorldSpace(bool value)
{
    // The flag changes how the axes are read, which FillDescriptor does not cover, hence the
    // rebuild.
    m_ConfiguredInWorldSpace = value;
    Recreate();
}

void ConfigurableJoint::SetSwapBodies(bool value)
{
    // Swapping moves the own body to the other actor slot, which a settings update would leave
    // untouched.
    m_SwapBodies = value;
    Recreate();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    // The member must be kept as well, since the next UpdateKitJoint sends all targets again from
    // the members.
    m_TargetPosition = position;
    if (m_Joint)
        m_Joint->SetDrivePosition(position);
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (m_Joint)
        m_Joint->SetDriveLinearVelocity(velocity);
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    // Passed on without the degree conversion the limits get.
    m_TargetAngularVelocity = velocity;
    if (m_Joint)
        m_Joint->SetDriveAngularVelocity(velocity);
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Sent whichever rotation drive mode is selected.
    m_TargetRotation = rotation;
    if (m_Joint)
        m_Joint->SetDriveOrientation(rotation);
}
} // namespace Korva
