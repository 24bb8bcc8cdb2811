/*
 * Drives a physics-kit wheel shape from a component's serialized settings. Create fills a shape
 * description from the fields and attaches it to the Rigidbody found for this wheel; without one
 * there is no shape. The setters store the new value first and then, if m_Shape exists, push it to
 * the shape and wake the actor, so settings made before Create are picked up when it runs.
 * Transform messages arrive through a static handler and end in OnTransformChanged. Motor torque,
 * brake torque and steering angle live in the shape alone, so their getters return 0 without one.
 */
#include "Runtime/Physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/Rigidbody.h"

IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

namespace
{
const float kWheelPi = 3.1415927f;

// Registered under WheelCollider's class ID, which is what makes the cast of the receiver valid;
// data.value carries the change bits.
void WheelTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<WheelCollider*>(receiver)->OnTransformChanged(int(data.value));
}

KitTireFunction WheelTire(const WheelFrictionCurve& c)
{
    KitTireFunction f;
    f.extremumSlip = c.extremumSlip;
    f.extremumValue = c.extremumValue;
    f.asymptoteSlip = c.asymptoteSlip;
    f.asymptoteValue = c.asymptoteValue;
    f.stiffnessFactor = c.stiffnessFactor;
    return f;
}

// The curve that Reset and ResetWithDefaults install: value 20000 at slip 1 and 10000 at slip 2.
// The struct's own member initializers hold other numbers, so a bare WheelFrictionCurve is no
// substitute.
WheelFrictionCurve WheelDefaultCurve()
{
    WheelFrictionCurve c;
    c.extremumSlip = 1;
    c.extremumValue = 20000;
    c.asymptoteSlip = 2;
    c.asymptoteValue = 10000;
    c.stiffnessFactor = 1;
    return c;
}
} // namespace

void WheelCollider::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &WheelTransformChanged,
                           kTransformChanged.parameterClassID);
}

void WheelCollider::Reset()
{
    // The fields are written directly and not through the setters, so a live shape keeps its old
    // values until PostLoad or Create passes the new ones on.
    Collider::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_SuspensionSpring = JointSpring();
    m_SuspensionSpring.spring = 1;
    m_ForwardFriction = WheelDefaultCurve();
    m_SidewaysFriction = WheelDefaultCurve();
    m_Radius = 1;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1;
}

void WheelCollider::ResetWithDefaults()
{
    AABB box;
    // The pointer is tested before GetGameObject() is used. A fitted half height of 0.5 gives a
    // radius of 0.5 and a suspension distance of 0.05; going through the setters lets a live shape
    // follow.
    if (GetGameObjectPtr() && GetLocalAABBForFitting(GetGameObject(), box))
    {
        SetCenter(box.m_Center);
        SetRadius(box.m_Extent.y);
        SetSuspensionDistance(box.m_Extent.y * 0.1f);
    }
    else
    {
        SetCenter(Vector3f(0, 0, 0));
        SetRadius(1);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(WheelDefaultCurve());
    SetSidewaysFriction(WheelDefaultCurve());
}

float WheelCollider::GetScaledRadius() const
{
    // Only the y scale counts. A radius of 0.5 under a y scale of -2 gives 1.0, and the floor of
    // 1e-5 keeps a zero scale from producing a zero radius.
    return std::max(std::fabs(GetTransform().GetApproximateWorldScale().y * m_Radius), 1e-5f);
}

float WheelCollider::GetScaledSuspensionTravel() const
{
    return std::max(std::fabs(GetTransform().GetApproximateWorldScale().y * m_SuspensionDistance), 1e-5f);
}

void WheelCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    const Transform& t = GetTransform();
    position = t.TransformPoint(m_Center);
    rotation = t.GetRotation();
}

void WheelCollider::WakeUp()
{
    if (m_Shape)
        m_Shape->GetActor().WakeUp(0.4f);
}

void WheelCollider::Create(Rigidbody* ignored)
{
    // Create may run again on a live wheel, so the previous shape is released before a new one is
    // described.
    if (m_Shape)
        Collider::ReleaseShape();
    KitShapeDesc desc;
    desc.type = kKitShapeWheel;
    desc.radius = GetScaledRadius();
    desc.suspensionTravel = GetScaledSuspensionTravel();
    desc.suspensionSpring = m_SuspensionSpring.spring;
    desc.suspensionDamper = m_SuspensionSpring.damper;
    desc.suspensionTarget = m_SuspensionSpring.targetPosition;
    desc.longitudinalTire = WheelTire(m_ForwardFriction);
    desc.lateralTire = WheelTire(m_SidewaysFriction);
    // The kit takes the inverse mass; the floor keeps the division finite, about 100000 for a mass
    // of 0.
    desc.inverseWheelMass = 1.0f / std::max(m_Mass, 1e-5f);
    desc.wheelFlags = 6;
    // A wheel is never a trigger, whatever the flag held before.
    m_IsTrigger = false;
    // Without a body the wheel stays shapeless, and the methods guarded by m_Shape do nothing.
    if (FindNewAttachedRigidbody(ignored))
        FinalizeCreate(desc, false, ignored);
    else
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
}

void WheelCollider::ScaleChanged()
{
    if (!m_Shape)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    m_Shape->SetSuspensionTravel(GetScaledSuspensionTravel());
    WakeUp();
}

void WheelCollider::OnTransformChanged(int flags)
{
    if (!m_Shape)
        return;
    // Under a Rigidbody the shape is posed relative to that body; if no relative pose can be had,
    // the old local pose stays.
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        KitPose local;
        if (GetRelativePose(*body, local))
            m_Shape->SetLocalPose(local);
    }
    else
        UpdateStaticPose();
    // Radius and suspension travel contain the world scale, so they are refreshed only when the
    // scale bit is set.
    if (flags & kColliderScaleChanged)
        ScaleChanged();
    WakeUp();
}

void WheelCollider::PostLoad(int mode)
{
    // Loading can change the fields without passing through the setters, so a live shape is given
    // its settings again. The scale bit is left out because radius and travel are pushed directly
    // below.
    if (m_Shape)
    {
        OnTransformChanged(kColliderPositionChanged | kColliderRotationChanged);
        m_Shape->SetRadius(GetScaledRadius());
        m_Shape->SetSuspensionTravel(GetScaledSuspensionTravel());
        m_Shape->SetSuspension(m_SuspensionSpring.spring, m_SuspensionSpring.damper, m_SuspensionSpring.targetPosition);
        m_Shape->SetLongitudinalTireForceFunction(WheelTire(m_ForwardFriction));
        m_Shape->SetLateralTireForceFunction(WheelTire(m_SidewaysFriction));
        m_Shape->SetInverseWheelMass(1.0f / m_Mass);
    }
    Collider::PostLoad(mode);
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    // The centre affects only the shape's pose, so the scale path is not needed.
    if (m_Shape)
        OnTransformChanged(kColliderPositionChanged | kColliderRotationChanged);
}

void WheelCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape)
    {
        m_Shape->SetRadius(GetScaledRadius());
        WakeUp();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance == m_SuspensionDistance)
        return;
    m_SuspensionDistance = distance;
    if (m_Shape)
    {
        m_Shape->SetSuspensionTravel(GetScaledSuspensionTravel());
        WakeUp();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (spring.spring == m_SuspensionSpring.spring && spring.damper == m_SuspensionSpring.damper &&
        spring.targetPosition == m_SuspensionSpring.targetPosition)
        return;
    m_SuspensionSpring = spring;
    if (m_Shape)
    {
        m_Shape->SetSuspension(spring.spring, spring.damper, spring.targetPosition);
        WakeUp();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    // Written as a negated != because the struct defines no operator==.
    if (!(curve != m_ForwardFriction))
        return;
    m_ForwardFriction = curve;
    if (m_Shape)
    {
        m_Shape->SetLongitudinalTireForceFunction(WheelTire(curve));
        WakeUp();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!(curve != m_SidewaysFriction))
        return;
    m_SidewaysFriction = curve;
    if (m_Shape)
    {
        m_Shape->SetLateralTireForceFunction(WheelTire(curve));
        WakeUp();
    }
}

void WheelCollider::SetMass(float mass)
{
    if (mass == m_Mass)
        return;
    // Zero and negative masses are raised to 1e-5 so that the inverse below stays finite and
    // positive.
    m_Mass = std::max(mass, 1e-5f);
    if (m_Shape)
    {
        m_Shape->SetInverseWheelMass(1.0f / m_Mass);
        WakeUp();
    }
}

float WheelCollider::GetMotorTorque() const
{
    return m_Shape ? m_Shape->GetMotorTorque() : 0.0f;
}

void WheelCollider::SetMotorTorque(float torque)
{
    // Without a shape the torque is dropped, not remembered, and Create does not copy it into the
    // next shape.
    if (!m_Shape)
        return;
    m_Shape->SetMotorTorque(torque);
    WakeUp();
}

float WheelCollider::GetBrakeTorque() const
{
    return m_Shape ? m_Shape->GetBrakeTorque() : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (!m_Shape)
        return;
    m_Shape->SetBrakeTorque(torque);
    WakeUp();
}

float WheelCollider::GetSteerAngle() const
{
    // The shape holds radians: pi / 2 becomes a quarter turn and then 90 degrees. SetSteerAngle
    // does the reverse.
    return m_Shape ? m_Shape->GetSteerAngle() * 0.5f / kWheelPi * 360.0f : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (!m_Shape)
        return;
    m_Shape->SetSteerAngle(degrees / 360.0f * 2.0f * kWheelPi);
    WakeUp();
}

bool WheelCollider::IsGrounded() const
{
    KitWheelContact contact;
    return m_Shape && m_Shape->GetContact(contact);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    KitWheelContact contact;
    // On false, hit keeps whatever the caller had in it.
    if (!m_Shape || !m_Shape->GetContact(contact))
        return false;
    hit.point = contact.point;
    hit.normal = contact.normal;
    hit.forwardDir = contact.longitudinalDirection;
    hit.sidewaysDir = contact.lateralDirection;
    hit.force = contact.force;
    hit.forwardSlip = contact.longitudinalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // The user data is read back as a Collider*, so that is the pointer type the other shape must
    // carry.
    hit.collider = static_cast<Collider*>(contact.otherShape->userData);
    return true;
}

float WheelCollider::GetRpm() const
{
    // Radians per second become turns per minute: an axle speed of 6.2831855 is one turn per
    // second, hence 60.
    return m_Shape ? m_Shape->GetAxleSpeed() / 6.2831855f * 60.0f : 0.0f;
}
