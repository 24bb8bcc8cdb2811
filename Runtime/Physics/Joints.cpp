/*
 * Keeps the kit's joints in step with the components that own them. Creation starts from a
 * descriptor, merges in the live joint's saved state and the component's settings, brings both
 * actors to their transforms' poses, and then reloads the live joint or creates a new one. Many
 * setters store a value and forward it only if a kit joint exists. The shared state is m_Joint:
 * while it is null the component merely stores settings, and releasing, breaking or deactivating
 * ends the link.
 */
#include "Runtime/Physics/Joints.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace Korva
{
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)
IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)
} // namespace Korva

namespace
{
// Components store angles in degrees and the kit takes radians, so multiply on the way in and
// divide on the way out. 90 degrees becomes about 1.5708.
const float kJointDegToRad = 2.0f * 3.1415927f / 360.0f;
const float kJointLargestFloat = 3.4028235e38f;
// Must stay equal to Rigidbody's class ID, because GetOwnBody casts whatever is found under this
// ID to Rigidbody without checking.
const int kJointRigidbodyClassID = 54;

// Replaces positive infinity with the largest finite float, so the kit gets a finite break limit.
// Finite values, negative infinity and NaN pass through unchanged.
float JointKitLimit(float value)
{
    return std::isinf(value) && value > 0 ? kJointLargestFloat : value;
}

// The component must already sit on a game object, since there is no null check here.
// ComputeFrames and ComputeConnectedAnchor test the connected body for one before they call this.
Transform& JointTransformOf(Korva::Component& c)
{
    return *static_cast<Transform*>(c.GetGameObject().GetTransformPtr());
}

// The kit's break callback: a record for the manager's dispatch, and the
// joint forgets its handle (the kit releases the broken joint).
class JointBreakReport : public KitJointBreakReport
{
public:
    void OnJointBreak(KitJoint& joint, float breakingForce) override
    {
        // SetupDescriptor stored the component in userData, which is how a kit joint is traced
        // back to its owner.
        Korva::Joint* owner = static_cast<Korva::Joint*>(joint.userData);
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (!owner)
            return;
        // If the handle stayed, a later ReleaseKitJoint would release the same joint a second
        // time.
        owner->ForgetKitJoint();
        // The record holds an instance ID and not a pointer, so nothing dangles if the component
        // is destroyed before the record is read.
        if (manager)
            manager->GetJointBreakReports().push_back(JointBreakRecord{breakingForce, owner->GetInstanceID()});
    }
};
// One stateless object serves each scene it is installed in. It has static lifetime because the
// scenes are handed its address.
JointBreakReport s_JointBreakReport;
} // namespace

void InstallJointBreakReport(KitScene& scene)
{
    scene.SetJointBreakReport(&s_JointBreakReport);
}

namespace Korva
{
Joint::~Joint()
{
    // Without this the kit joint would outlive the component, and its userData would point to
    // freed memory.
    ReleaseKitJoint();
}

// Clearing the handle makes a repeated call do nothing, so callers need not know whether a joint
// exists.
void Joint::ReleaseKitJoint()
{
    if (!m_Joint)
        return;
    m_Joint->GetScene().ReleaseJoint(*m_Joint);
    m_Joint = nullptr;
}

void Joint::PostLoad(int mode)
{
    Component::PostLoad(mode);
    // Loading can change both the settings and the active state, so an active object builds or
    // refreshes its kit joint and an inactive or unattached one drops it.
    if (GetGameObjectPtr() && GetGameObject().IsActiveInHierarchy())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    // A joint cannot tie a body to itself. If the connected body is the one on this game object,
    // the reference is cleared and the joint connects to the world instead.
    if (GetGameObjectPtr() && m_ConnectedBody.Dereference() &&
        static_cast<Object*>(m_ConnectedBody.Dereference()) ==
            GetGameObject().FindComponentDerivedFrom(kJointRigidbodyClassID))
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Component::Reset();
    m_Anchor = Vector3f(0, 0, 0);
    // Puts the anchor at the top of the object's fitted box: a centre y of 0.5 and an extent y of
    // 0.5 give an anchor y of 1. Without a box it stays at the origin.
    AABB box;
    if (GetGameObjectPtr() && GetLocalAABBForFitting(GetGameObject(), box))
        m_Anchor.y = box.m_Center.y + box.m_Extent.y;
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::Deactivate(int mode)
{
    ReleaseKitJoint();
    Component::Deactivate(mode);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ApplyFrames(1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ApplyFrames(2);
}

// In auto-configure mode a live joint recomputes the connected anchor inside ApplyFrames, which
// overwrites the value stored here. A chosen anchor lasts only with that mode off.
void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    ApplyFrames(2);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    ApplyFrames(3);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both break limits in one call, so the unchanged torque is sent along with the
    // new force.
    if (m_Joint)
        m_Joint->SetBreakable(JointKitLimit(m_BreakForce), JointKitLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint)
        m_Joint->SetBreakable(JointKitLimit(m_BreakForce), JointKitLimit(m_BreakTorque));
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    m_ConnectedBody = body;
    // Create is enough to switch bodies, because SetupDescriptor notices the different actor and
    // drops the old kit joint first.
    if (GetGameObjectPtr() && GetGameObject().IsActiveInHierarchy())
        Create();
}

Rigidbody* Joint::GetOwnBody() const
{
    return GetGameObjectPtr()
               ? static_cast<Rigidbody*>(GetGameObject().FindComponentDerivedFrom(kJointRigidbodyClassID))
               : nullptr;
}

// A connected body on an inactive game object counts as none, which leaves its actor slot in the
// descriptor null.
Rigidbody* Joint::GetConnectedBodyIfActive() const
{
    Rigidbody* body = m_ConnectedBody.Dereference();
    return body && body->GetGameObjectPtr() && body->GetGameObject().IsActiveInHierarchy() ? body : nullptr;
}

void Joint::GetWorldFrames(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // An axis of almost no length cannot be normalized, so X stands in for it. The test is on the
    // squared length, which puts the threshold at a length of about 0.003.
    Vector3f x = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    // The normal is perpendicular to both axis and anchor: axis (1, 0, 0) and anchor (0, 1, 0)
    // give (0, 0, 1). An anchor at the origin or along the axis gives a zero vector, which leaves
    // the choice of normal to OrthoNormalize.
    Vector3f n = Cross(x, m_Anchor);
    OrthoNormalize(&x, &n);
    Transform& t = JointTransformOf(*this);
    anchor = t.TransformPoint(m_Anchor);
    axis = t.TransformDirection(x);
    normal = t.TransformDirection(n);
}

// Returns the connected anchor in world space. In auto mode it also rewrites m_ConnectedAnchor so
// that it coincides with the own anchor; in manual mode it only reads it. The member is local to
// the connected body, or a world position if there is none.
Vector3f Joint::ComputeConnectedAnchor()
{
    Rigidbody* connected = m_ConnectedBody.Dereference();
    if (m_AutoConfigureConnectedAnchor)
    {
        const Vector3f w = JointTransformOf(*this).TransformPoint(m_Anchor);
        if (connected && connected->GetGameObjectPtr())
        {
            Transform& other = JointTransformOf(*connected);
            m_ConnectedAnchor = other.InverseTransformPoint(w);
            // Going back through the stored local value gives the same result that manual mode
            // would compute from it.
            return other.TransformPoint(m_ConnectedAnchor);
        }
        m_ConnectedAnchor = w;
        return w;
    }
    if (connected && connected->GetGameObjectPtr())
        return JointTransformOf(*connected).TransformPoint(m_ConnectedAnchor);
    return m_ConnectedAnchor;
}

// Converts the world frame into each body's local space. Flag 2 writes the anchors and flag 1 the
// axes and normals; parts not selected keep what the descriptor already holds. The connected
// anchor is computed in either case, so m_ConnectedAnchor may change even when only the axes are
// wanted.
void Joint::ComputeFrames(KitJointDesc& desc, int flags, int ownIndex)
{
    Vector3f a, x, n;
    GetWorldFrames(a, x, n);
    const Vector3f c = ComputeConnectedAnchor();
    Transform& t0 = JointTransformOf(*this);
    Rigidbody* connected = m_ConnectedBody.Dereference();
    Transform* t1 = connected && connected->GetGameObjectPtr() ? &JointTransformOf(*connected) : nullptr;
    const int own = ownIndex, other = 1 - ownIndex;
    if (flags & 2)
    {
        // The offset is only rotated, not divided by the transform's scale, because a kit pose has
        // position and rotation but no scale. With a uniform scale of 2, an anchor at local x = 1
        // lies 2 units away and is written as 2.
        desc.localAnchor[own] = t0.InverseTransformDirection(a - t0.GetPosition());
        // Without a connected body that side of the joint is the world, so world coordinates
        // already are its local ones.
        desc.localAnchor[other] = t1 ? t1->InverseTransformDirection(c - t1->GetPosition()) : c;
    }
    if (flags & 1)
    {
        // Both sides get the same world directions, so the bodies' relative rotation at this
        // moment becomes the joint's rest rotation.
        desc.localNormal[own] = t0.InverseTransformDirection(n);
        desc.localAxis[own] = t0.InverseTransformDirection(x);
        desc.localNormal[other] = t1 ? t1->InverseTransformDirection(n) : n;
        desc.localAxis[other] = t1 ? t1->InverseTransformDirection(x) : x;
    }
}

// Fills in actors, break limits and, when needed, frames. It may release m_Joint on the way, so
// callers must test the handle again afterwards.
void Joint::SetupDescriptor(KitJointDesc& desc, int ownIndex)
{
    desc.maxForce = JointKitLimit(m_BreakForce);
    desc.maxTorque = JointKitLimit(m_BreakTorque);
    desc.userData = this;
    const int own = ownIndex, other = 1 - ownIndex;
    bool ownChanged = false;
    KitActor* ownActor = nullptr;
    if (Rigidbody* body = GetOwnBody())
    {
        body->CreateActor(true);
        ownActor = body->GetActor();
        if (ownActor)
        {
            // The frames are computed from the transforms, so the actor is moved to its
            // transform's pose first. An actor that lagged behind would be joined with a wrong
            // offset.
            KitPose pose;
            pose.position = body->GetTransform().GetPosition();
            pose.rotation = body->GetTransform().GetRotation();
            ownActor->SetGlobalPose(pose);
        }
    }
    if (desc.actor[own] != ownActor)
    {
        desc.actor[own] = ownActor;
        ownChanged = true;
    }
    KitActor* otherActor = nullptr;
    if (Rigidbody* connected = GetConnectedBodyIfActive())
    {
        connected->CreateActor(true);
        otherActor = connected->GetActor();
        if (otherActor)
        {
            KitPose pose;
            pose.position = connected->GetTransform().GetPosition();
            pose.rotation = connected->GetTransform().GetRotation();
            otherActor->SetGlobalPose(pose);
        }
    }
    // A different actor on either side drops the old kit joint, which makes the caller create a
    // new one and not reload the old one with other bodies.
    if (desc.actor[other] != otherActor)
    {
        desc.actor[other] = otherActor;
        ReleaseKitJoint();
    }
    else if (ownChanged)
        ReleaseKitJoint();
    // Tested after the possible releases above. A surviving joint keeps the frames saved in the
    // descriptor, so bodies that have moved since are not given a new rest pose.
    if (!m_FramesInitialized || !m_Joint)
    {
        ComputeFrames(desc, 3, ownIndex);
        m_FramesInitialized = true;
    }
}

// Shared path for creating and refreshing. The order matters: saved state first, then the
// component's settings over it, then actors and frames, and only then the kit call.
void Joint::CreateWith(int type, void (*fill)(Joint& self, KitJointDesc& desc), int ownIndex)
{
    KitJointDesc desc;
    desc.type = type;
    if (m_Joint && m_Joint->GetState() == kKitJointSimulating)
        m_Joint->SaveToDesc(desc);
    fill(*this, desc);
    SetupDescriptor(desc, ownIndex);
    // Still set only if SetupDescriptor found the same actors as before; otherwise the joint was
    // released and a new one is created below.
    if (m_Joint)
    {
        m_Joint->LoadFromDesc(desc);
        return;
    }
    KitScene* scene = GetPhysicsMainScene();
    // A joint needs the body of its own game object; without one no kit
    // joint is made and the component only stores its settings.
    if (!scene || !desc.actor[ownIndex])
        return;
    m_Joint = scene->CreateJoint(desc);
}

// Saves the live joint, replaces the selected frame parts and loads it back, so its other settings
// survive. Without a kit joint nothing is lost, as Create computes the frames from the members.
void Joint::ApplyFrames(int flags)
{
    if (!m_Joint || !GetGameObjectPtr() || !GetGameObject().IsActiveInHierarchy())
        return;
    KitJointDesc desc;
    m_Joint->SaveToDesc(desc);
    ComputeFrames(desc, flags);
    m_Joint->LoadFromDesc(desc);
}

// ---------------------------------------------------------------------------
// Hinge

void HingeJoint::ConvertHingeLimits(const JointLimits& limits, KitJointLimit& low, KitJointLimit& high)
{
    const char* const message =
        "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.";
    float ends[2] = {limits.min, limits.max};
    // Each end is clamped on its own and logs its own error: -400 to 90 becomes -360 to 90 with
    // one message.
    for (float& e : ends)
    {
        if (e < -360.0f)
        {
            e = -360.0f;
            ErrorString(message);
        }
        else if (e > 360.0f)
        {
            e = 360.0f;
            ErrorString(message);
        }
    }
    low.value = ends[0] * kJointDegToRad;
    high.value = ends[1] * kJointDegToRad;
    low.restitution = limits.minBounce;
    high.restitution = limits.maxBounce;
    low.hardness = limits.minHardness;
    high.hardness = limits.maxHardness;
    // Whole limits are swapped, not just the angles, so bounce and hardness stay with their end. A
    // min of 90 and a max of -45 give a low limit of -45 that carries maxBounce.
    if (low.value > high.value)
        std::swap(low, high);
}

void HingeJoint::Fill(Joint& base, KitJointDesc& desc)
{
    HingeJoint& self = static_cast<HingeJoint&>(base);
    desc.motorVelocity = self.m_Motor.targetVelocity * kJointDegToRad;
    desc.motorForce = self.m_Motor.force;
    desc.motorFreeSpin = self.m_Motor.freeSpin != 0;
    ConvertHingeLimits(self.m_Limits, desc.lowLimit, desc.highLimit);
    desc.spring = self.m_Spring.spring;
    desc.damper = self.m_Spring.damper;
    desc.springTarget = self.m_Spring.targetPosition * kJointDegToRad;
    // Assigned and not or-ed in, so a bit saved from the live joint is cleared when its option is
    // now off.
    desc.revoluteFlags = (self.m_UseMotor ? kKitRevoluteMotorEnabled : 0u) |
                         (self.m_UseLimits ? kKitRevoluteLimitEnabled : 0u) |
                         (self.m_UseSpring ? kKitRevoluteSpringEnabled : 0u);
}

void HingeJoint::Create()
{
    CreateWith(kKitJointRevolute, &HingeJoint::Fill);
}

// Changes one bit of the live flags and leaves the others as they are. Without a kit joint the
// caller's stored bool is enough, because Fill builds the flags from it.
void HingeJoint::SetFlag(uint32_t bit, bool on)
{
    if (m_Joint)
        m_Joint->SetRevoluteFlags(on ? (m_Joint->GetRevoluteFlags() | bit) : (m_Joint->GetRevoluteFlags() & ~bit));
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetFlag(kKitRevoluteLimitEnabled, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetFlag(kKitRevoluteMotorEnabled, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetFlag(kKitRevoluteSpringEnabled, use);
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    if (m_Joint)
        m_Joint->SetMotor(motor.targetVelocity * kJointDegToRad, motor.force, motor.freeSpin != 0);
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (m_Joint)
        m_Joint->SetSpring(spring.spring, spring.damper, spring.targetPosition * kJointDegToRad);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (!m_Joint)
        return;
    KitJointLimit low, high;
    ConvertHingeLimits(limits, low, high);
    m_Joint->SetLimits(low, high);
    m_Joint->SetMotor(m_Motor.targetVelocity * kJointDegToRad, m_Motor.force, m_Motor.freeSpin != 0);
}

float HingeJoint::GetAngle() const
{
    // The kit reports radians. Zero can mean either the rest angle or that there is no kit joint.
    return m_Joint ? m_Joint->GetAngle() / kJointDegToRad : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    return m_Joint ? m_Joint->GetVelocity() / kJointDegToRad : 0.0f;
}

// ---------------------------------------------------------------------------
// Fixed

void FixedJoint::Fill(Joint&, KitJointDesc& desc)
{
    for (int& m : desc.motion)
        m = kKitMotionLocked;
}

void FixedJoint::Create()
{
    // The live joint's saved settings come after the locked motions and win.
    KitJointDesc desc;
    // A fixed joint is a six-degree joint with each motion locked.
    desc.type = kKitJointD6;
    Fill(*this, desc);
    if (m_Joint && m_Joint->GetState() == kKitJointSimulating)
        m_Joint->SaveToDesc(desc);
    SetupDescriptor(desc, 0);
    if (m_Joint)
    {
        m_Joint->LoadFromDesc(desc);
        return;
    }
    KitScene* scene = GetPhysicsMainScene();
    if (scene && desc.actor[0])
        m_Joint = scene->CreateJoint(desc);
}

// ---------------------------------------------------------------------------
// Spring

void SpringJoint::Reset()
{
    Joint::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::Fill(Joint& base, KitJointDesc& desc)
{
    SpringJoint& self = static_cast<SpringJoint&>(base);
    desc.spring = self.m_Spring;
    desc.damper = self.m_Damper;
    // The two distances may be entered in either order: a min of 3 and a max of 1 reach the kit as
    // 1 and 3, while the members stay as entered.
    desc.minDistance = std::min(self.m_MinDistance, self.m_MaxDistance);
    desc.maxDistance = std::max(self.m_MinDistance, self.m_MaxDistance);
    desc.distanceFlags |= kKitDistanceMaxEnabled | kKitDistanceMinEnabled | kKitDistanceSpringEnabled;
}

void SpringJoint::Create()
{
    CreateWith(kKitJointDistance, &SpringJoint::Fill);
}

// The round trip through a descriptor keeps the frames, actors and break limits of the live joint;
// Fill replaces only the spring and distance settings.
void SpringJoint::UpdateLive()
{
    if (!m_Joint)
        return;
    KitJointDesc desc;
    m_Joint->SaveToDesc(desc);
    Fill(*this, desc);
    m_Joint->LoadFromDesc(desc);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    UpdateLive();
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    UpdateLive();
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    UpdateLive();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    UpdateLive();
}
// ---------------------------------------------------------------------------
// Character

void CharacterJoint::Reset()
{
    Joint::Reset();
    m_RotationDrive.positionSpring = 50;
    m_RotationDrive.positionDamper = 5;
    m_RotationDrive.maximumForce = 20;
    m_LowTwistLimit = SoftJointLimit();
    // Limits are in degrees. The twist range is lopsided, from -20 to 70, and the second swing
    // limit keeps the default of SoftJointLimit.
    m_LowTwistLimit.limit = -20;
    m_HighTwistLimit = SoftJointLimit();
    m_HighTwistLimit.limit = 70;
    m_Swing1Limit = SoftJointLimit();
    m_Swing1Limit.limit = 40;
    m_Swing2Limit = SoftJointLimit();
}

// Twist limits are signed, swing limits are sizes and start at 0: a twist of 200 becomes 180 and a
// swing of -30 becomes 0. A low twist above the high one is left alone here, since WriteLimits
// sorts the pair.
void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_LowTwistLimit.limit = std::min(std::max(m_LowTwistLimit.limit, -180.0f), 180.0f);
    m_HighTwistLimit.limit = std::min(std::max(m_HighTwistLimit.limit, -180.0f), 180.0f);
    m_Swing1Limit.limit = std::min(std::max(m_Swing1Limit.limit, 0.0f), 180.0f);
    m_Swing2Limit.limit = std::min(std::max(m_Swing2Limit.limit, 0.0f), 180.0f);
}

void CharacterJoint::GetWorldFrames(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f x = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    // The normal comes from the swing axis and not from the anchor as in the base class. The twist
    // axis is passed first to OrthoNormalize, so it keeps its direction and the swing axis is bent
    // to be perpendicular.
    Vector3f n = m_SwingAxis;
    OrthoNormalize(&x, &n);
    Transform& t = JointTransformOf(*this);
    anchor = t.TransformPoint(m_Anchor);
    axis = t.TransformDirection(x);
    normal = t.TransformDirection(n);
}

void CharacterJoint::WriteLimits(KitJointDesc& desc) const
{
    // Motions 0 to 2 are linear and 3 to 5 angular. The bodies cannot slide apart at the anchor,
    // and rotation is held within the twist and swing limits.
    for (int i = 0; i < 3; ++i)
        desc.motion[i] = kKitMotionLocked;
    for (int i = 3; i < 6; ++i)
        desc.motion[i] = kKitMotionLimited;
    // Sorted in local copies, so a low of 70 and a high of -20 reach the kit in order while the
    // members keep what was set.
    float low = m_LowTwistLimit.limit * kJointDegToRad, high = m_HighTwistLimit.limit * kJointDegToRad;
    if (low > high)
        std::swap(low, high);
    desc.twistLow = low;
    desc.twistHigh = high;
    desc.swing1Limit = m_Swing1Limit.limit * kJointDegToRad;
    desc.swing2Limit = m_Swing2Limit.limit * kJointDegToRad;
}

void CharacterJoint::Fill(Joint& base, KitJointDesc& desc)
{
    static_cast<CharacterJoint&>(base).WriteLimits(desc);
}

void CharacterJoint::Create()
{
    CreateWith(kKitJointD6, &CharacterJoint::Fill);
    // CreateWith leaves no joint if there is no scene or no own body. Otherwise the object's
    // present world rotation becomes the target rotation.
    if (m_Joint)
        SetTargetRotation(JointTransformOf(*this).GetRotation());
}

// Differs from the base version in setting the angular motions to limited again before the
// descriptor is loaded back.
void CharacterJoint::ApplyFrames(int flags)
{
    if (!m_Joint || !GetGameObjectPtr() || !GetGameObject().IsActiveInHierarchy())
        return;
    KitJointDesc desc;
    m_Joint->SaveToDesc(desc);
    for (int i = 3; i < 6; ++i)
        desc.motion[i] = kKitMotionLimited;
    ComputeFrames(desc, flags);
    m_Joint->LoadFromDesc(desc);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    ApplyFrames(1);
}

// Rewrites motions and limits on the live joint and keeps its frames. Each limit setter ends here
// because the low and high twist are sorted as a pair.
void CharacterJoint::UpdateLimits()
{
    if (!m_Joint)
        return;
    KitJointDesc desc;
    m_Joint->SaveToDesc(desc);
    WriteLimits(desc);
    m_Joint->LoadFromDesc(desc);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    UpdateLimits();
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    UpdateLimits();
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    UpdateLimits();
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    UpdateLimits();
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Without a kit joint the call is ignored and the member keeps its earlier value.
    if (!m_Joint)
        return;
    // Stored at unit length: (0, 0, 0, 2) becomes (0, 0, 0, 1). A length below 0.00001 falls back
    // to the default quaternion, which avoids dividing by almost zero.
    const float length = Magnitude(rotation);
    m_TargetRotation = length < 1e-5f ? Quaternionf()
                                      : Quaternionf(rotation.x / length, rotation.y / length, rotation.z / length,
                                                    rotation.w / length);
}
} // namespace Korva
