/*
 * Builds, updates and tears down the Box2D joints behind the 2D joint components. The settings in
 * the component are the lasting copy; the library joint in m_Joint is rebuilt from them when a
 * change cannot be applied in place. A rebuild runs through ReCreate: Cleanup destroys the old
 * joint, then, if the component is enabled on an active game object, the subclass's Create clamps
 * the settings, fills a joint definition and passes it to FinalizeCreateJoint, which picks the
 * bodies and stores the result. A build can end without a joint, so m_Joint may be null, and
 * setters store their value before they touch the library.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include "Runtime/Physics2D/Box2DAdapter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"

IMPLEMENT_OBJECT_SERIALIZE(Joint2D)
IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)

namespace
{
const float kJoint2DDegToRad = 0.017453292f;
// Marks "no saved reference angle": ReferenceAngle measures the bodies when it is handed this
// value. A real angle is finite, so the two cannot be confused.
const float kJoint2DInfinity = std::numeric_limits<float>::infinity();

// Null when the joint has no game object or the object carries no rigid body; callers must test
// for it.
Rigidbody2D* Joint2DOwnRigidbody(const Joint2D& joint)
{
    Korva::GameObject* go = joint.GetGameObjectPtr();
    return go ? static_cast<Rigidbody2D*>(go->FindComponentDerivedFrom(Rigidbody2D::GetClassIDStatic())) : nullptr;
}

// One bad coordinate discards the whole anchor: (NaN, 3) becomes (0, 0), not (0, 3).
void Joint2DFixAnchor(Vector2f& anchor)
{
    if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y))
        anchor = Vector2f(0, 0);
}

// Returns a copy with both values in range: a speed of 2000000 comes back as 1000000 and a
// negative force as 0. A NaN turns into 0 here, not into the value stored before.
JointMotor2D Joint2DClampMotor(const JointMotor2D& motor)
{
    JointMotor2D m;
    m.m_MotorSpeed = Box2DAdapter::ClampKeepingNaN(motor.m_MotorSpeed, -1000000.0f, 1000000.0f, 0.0f);
    m.m_MaximumMotorForce = Box2DAdapter::ClampKeepingNaN(motor.m_MaximumMotorForce, 0.0f, 1000000.0f, 0.0f);
    return m;
}
} // namespace

Joint2D::~Joint2D()
{
    // Subclass parts are already gone in this destructor, so the base version is named outright.
    // It keeps the world from holding a joint whose owner no longer exists.
    Joint2D::Cleanup();
}

void Joint2D::Reset()
{
    Behaviour::Reset();
    // The library joint goes before the defaults are set and is not rebuilt here. Subclass Resets
    // call this first and then set their own defaults.
    Cleanup();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_CollideConnected = false;
}

void Joint2D::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    if (mode == 0)
        ReCreate();
}

void Joint2D::AddToManager()
{
    // ReCreate is virtual, so a hinge or slider also settles its saved reference angle on this
    // path.
    ReCreate();
}

void Joint2D::RemoveFromManager()
{
    Cleanup();
}

void Joint2D::Deactivate(int mode)
{
    Cleanup();
    Behaviour::Deactivate(mode);
}

// Safe to call in any state: with the component disabled or its object inactive it only destroys
// the old joint. Create is virtual and ends in FinalizeCreateJoint, which may still decline to
// make a joint.
void Joint2D::ReCreate()
{
    Cleanup();
    if (IsGameObjectActive() && GetEnabled())
        Create();
}

void Joint2D::Cleanup()
{
    if (!m_Joint)
        return;
    // Without a world the pointer is only forgotten, since a Box2D world frees its joints when it
    // is deleted. The module's own shutdown calls Cleanup while the world is still there.
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyJoint(m_Joint);
    // Makes a second Cleanup do nothing; otherwise Deactivate followed by the destructor would
    // destroy the same joint twice.
    m_Joint = nullptr;
}

void Joint2D::SetAnchor(const Vector2f& anchor)
{
    // A non-finite anchor is refused as a whole and the old one stays in force.
    if (!Box2DAdapter::IsFiniteVector(anchor))
        return;
    m_Anchor = anchor;
    // Box2D fixes the local anchors when a joint is made, so a live joint has to be rebuilt.
    // Without one, the stored value waits for the next Create.
    if (m_Joint)
        ReCreate();
}

void Joint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    if (!Box2DAdapter::IsFiniteVector(anchor))
        return;
    m_ConnectedAnchor = anchor;
    if (m_Joint)
        ReCreate();
}

void Joint2D::SetConnectedBody(PPtr<Rigidbody2D> body)
{
    m_ConnectedRigidBody = body;
    // Rebuilds even when there is no live joint: an earlier attempt may have failed because of the
    // old body, for instance one that tied the object to itself, and the new body can make it
    // succeed.
    ReCreate();
}

void Joint2D::SetCollideConnected(bool collide)
{
    m_CollideConnected = collide;
    // Box2D takes this flag from the definition only, so the change needs a new joint.
    ReCreate();
}

b2Body* Joint2D::GetOwnB2Body() const
{
    Rigidbody2D* own = Joint2DOwnRigidbody(*this);
    if (!own)
        return nullptr;
    // The joint may be built before the rigid body has set up its library body, so that is asked
    // for first. The same holds for the connected body below.
    own->CreateBody();
    return own->GetBody();
}

b2Body* Joint2D::GetConnectedB2Body() const
{
    if (Rigidbody2D* connected = m_ConnectedRigidBody)
    {
        connected->CreateBody();
        return connected->GetBody();
    }
    // With no connected rigid body, the other end is pinned to the world through the static ground
    // body.
    return GetPhysics2DGroundBody();
}

void Joint2D::CheckAnchors()
{
    Joint2DFixAnchor(m_Anchor);
    Joint2DFixAnchor(m_ConnectedAnchor);
}

void Joint2D::FillAnchors(b2Vec2& anchorA, b2Vec2& anchorB) const
{
    // Box2D bodies have no scale, so it is multiplied into the anchors: anchor (1, 0.5) on an
    // object scaled (2, 4) becomes (2, 2). A later change of scale reaches the joint only when it
    // is rebuilt.
    const Vector3f s = static_cast<Transform*>(GetGameObject().GetTransformPtr())->GetApproximateWorldScale();
    // A scale of 1 stands for the ground body. That body sits unrotated at the origin, so the
    // connected anchor is then a world position.
    Vector3f t(1, 1, 1);
    if (Rigidbody2D* connected = m_ConnectedRigidBody)
        if (connected->GetGameObjectPtr())
            t = connected->GetTransform().GetApproximateWorldScale();
    anchorA.Set(m_Anchor.x * s.x, m_Anchor.y * s.y);
    anchorB.Set(m_ConnectedAnchor.x * t.x, m_ConnectedAnchor.y * t.y);
}

// Box2D measures a joint's angle as angleB - angleA - referenceAngle. With no saved value the
// present difference is used, so the joint starts at angle zero: bodies at 0.5 and 0.75 radians
// give 0.25.
float Joint2D::ReferenceAngle(float saved) const
{
    if (saved != kJoint2DInfinity)
        return saved;
    b2Body* a = GetOwnB2Body();
    b2Body* b = GetConnectedB2Body();
    return (b ? b->GetAngle() : 0.0f) - (a ? a->GetAngle() : 0.0f);
}

// Completes the definition and makes the joint. Each early return leaves m_Joint as it was, which
// is null when the call comes through ReCreate, as Cleanup has run by then.
void Joint2D::FinalizeCreateJoint(b2JointDef& def)
{
    if (!IsGameObjectActive() || !Joint2DOwnRigidbody(*this))
        return;
    b2World* world = GetPhysics2DWorld();
    b2Body* a = GetOwnB2Body();
    b2Body* b = GetConnectedB2Body();
    if (!world || !a || !b)
        return;
    // Box2D requires two different bodies. Both ends are the same when the connected body is the
    // object's own, so this is reported and no joint is made.
    if (a == b)
    {
        WarningStringObject(std::string("Cannot create 2D joint on '") + GetGameObject().GetName() +
                                "' as it connects to itself.\n",
                            GetInstanceID());
        return;
    }
    def.bodyA = a;
    def.bodyB = b;
    def.collideConnected = m_CollideConnected;
    // Written before CreateJoint, which copies what it needs from the definition; a later change
    // to the definition would not reach the joint.
    Box2DAdapter::SetOwner(def, this);
    m_Joint = world->CreateJoint(&def);
}

// Distance: a rope.

void DistanceJoint2D::Reset()
{
    Joint2D::Reset();
    m_Distance = 1.0f;
    m_Anchor = m_ConnectedAnchor = Vector2f(0, 0);
}

void DistanceJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    ClampValues();
}

void DistanceJoint2D::ClampValues()
{
    // The last argument is what a NaN falls back to: the default here, as the stored value itself
    // may be the NaN.
    m_Distance = Box2DAdapter::ClampKeepingNaN(m_Distance, 0.005f, 1000000.0f, 1.0f);
    CheckAnchors();
}

void DistanceJoint2D::SetDistance(float distance)
{
    // Here a NaN falls back to the current distance, so a bad argument leaves the setting alone.
    m_Distance = Box2DAdapter::ClampKeepingNaN(distance, 0.005f, 1000000.0f, m_Distance);
    // The length is changed in place, so the joint keeps its identity and no ReCreate is needed.
    Box2DAdapter::SetRopeMaxLength(m_Joint, m_Distance);
}

void DistanceJoint2D::Create()
{
    if (!IsGameObjectActive())
        return;
    // The loader does not repair stored values: they are clamped here
    // before they reach the library.
    ClampValues();
    b2DistanceJointDef def;
    FillAnchors(def.localAnchorA, def.localAnchorB);
    Box2DAdapter::FillRope(def, m_Distance);
    FinalizeCreateJoint(def);
}

// Spring.

void SpringJoint2D::Reset()
{
    Joint2D::Reset();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 10.0f;
    m_Anchor = m_ConnectedAnchor = Vector2f(0, 0);
}

void SpringJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    ClampValues();
}

void SpringJoint2D::ClampValues()
{
    m_Distance = Box2DAdapter::ClampKeepingNaN(m_Distance, 0.005f, 1000000.0f, 1.0f);
    m_DampingRatio = Box2DAdapter::ClampKeepingNaN(m_DampingRatio, 0.0f, 1.0f, 0.0f);
    m_Frequency = Box2DAdapter::ClampKeepingNaN(m_Frequency, 0.0f, 1000000.0f, 10.0f);
    CheckAnchors();
}

void SpringJoint2D::SetDistance(float distance)
{
    m_Distance = Box2DAdapter::ClampKeepingNaN(distance, 0.005f, 1000000.0f, m_Distance);
    Box2DAdapter::SetSpringLength(m_Joint, m_Distance);
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = Box2DAdapter::ClampKeepingNaN(ratio, 0.0f, 1.0f, m_DampingRatio);
    // Both numbers are passed on whichever one changed: in Box2D's spring formulas the damping
    // coefficient depends on the frequency as well as on the ratio.
    Box2DAdapter::SetSpringFrequencyAndDamping(m_Joint, m_Frequency, m_DampingRatio);
}

void SpringJoint2D::SetFrequency(float frequency)
{
    m_Frequency = Box2DAdapter::ClampKeepingNaN(frequency, 0.0f, 1000000.0f, m_Frequency);
    Box2DAdapter::SetSpringFrequencyAndDamping(m_Joint, m_Frequency, m_DampingRatio);
}

void SpringJoint2D::Create()
{
    if (!IsGameObjectActive())
        return;
    // The loader does not repair stored values: they are clamped here
    // before they reach the library.
    ClampValues();
    b2DistanceJointDef def;
    FillAnchors(def.localAnchorA, def.localAnchorB);
    // The stiffness comes from the masses of both bodies.
    def.bodyA = GetOwnB2Body();
    def.bodyB = GetConnectedB2Body();
    Box2DAdapter::FillSpring(def, m_Distance, m_Frequency, m_DampingRatio);
    // Sets the same two bodies again, and it is here that a missing one stops the creation.
    FinalizeCreateJoint(def);
}

// Hinge.

void HingeJoint2D::Reset()
{
    Joint2D::Reset();
    m_UseMotor = false;
    m_UseLimits = false;
    m_Motor.m_MotorSpeed = 0.0f;
    m_Motor.m_MaximumMotorForce = 10000.0f;
    m_AngleLimits.m_LowerAngle = 0.0f;
    m_AngleLimits.m_UpperAngle = 359.0f;
    m_Anchor = m_ConnectedAnchor = Vector2f(0, 0);
}

void HingeJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    ClampValues();
}

void HingeJoint2D::ClampValues()
{
    m_Motor = Joint2DClampMotor(m_Motor);
    m_AngleLimits.m_LowerAngle = Box2DAdapter::ClampKeepingNaN(m_AngleLimits.m_LowerAngle, -359.9999f, 359.9999f, 0.0f);
    m_AngleLimits.m_UpperAngle = Box2DAdapter::ClampKeepingNaN(m_AngleLimits.m_UpperAngle, -359.9999f, 359.9999f, 359.0f);
    CheckAnchors();
}

// Keeps the zero point of the joint angle over a rebuild. If the reference is 0.25 and the bodies
// have since turned to a difference of 0.75, the new joint still reads 0.5; a fresh measurement
// would read 0 and shift the limits by that much.
void HingeJoint2D::ReCreate()
{
    // Must run before the base ReCreate, which destroys the joint the angle is read from. After a
    // deactivation there is no joint left, so the next activation measures afresh.
    if (m_Joint && IsGameObjectActive() && GetEnabled())
        m_SavedReferenceAngle = static_cast<b2RevoluteJoint*>(m_Joint)->GetReferenceAngle();
    else
        m_SavedReferenceAngle = kJoint2DInfinity;
    Joint2D::ReCreate();
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint)
        static_cast<b2RevoluteJoint*>(m_Joint)->EnableMotor(use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint)
        static_cast<b2RevoluteJoint*>(m_Joint)->EnableLimit(use);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = Joint2DClampMotor(motor);
    // Giving a motor also switches it on, even if it was turned off before; the limits setter does
    // the same with its own flag.
    m_UseMotor = true;
    if (!m_Joint)
        return;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint);
    joint->EnableMotor(true);
    joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJoint2DDegToRad);
    joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
}

void HingeJoint2D::SetLimits(const JointAngleLimit2D& limits)
{
    // Each bound falls back to its own old value on NaN, so one bad bound does not lose the other.
    m_AngleLimits.m_LowerAngle =
        Box2DAdapter::ClampKeepingNaN(limits.m_LowerAngle, -359.9999f, 359.9999f, m_AngleLimits.m_LowerAngle);
    m_AngleLimits.m_UpperAngle =
        Box2DAdapter::ClampKeepingNaN(limits.m_UpperAngle, -359.9999f, 359.9999f, m_AngleLimits.m_UpperAngle);
    m_UseLimits = true;
    if (!m_Joint)
        return;
    static_cast<b2RevoluteJoint*>(m_Joint)->EnableLimit(true);
    Box2DAdapter::SetRevoluteLimits(m_Joint, m_AngleLimits.m_LowerAngle * kJoint2DDegToRad,
                                    m_AngleLimits.m_UpperAngle * kJoint2DDegToRad);
}

void HingeJoint2D::Create()
{
    if (!IsGameObjectActive())
        return;
    // The loader does not repair stored values: they are clamped here
    // before they reach the library.
    ClampValues();
    b2RevoluteJointDef def;
    FillAnchors(def.localAnchorA, def.localAnchorB);
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * kJoint2DDegToRad;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    def.enableLimit = m_UseLimits;
    def.lowerAngle = m_AngleLimits.m_LowerAngle * kJoint2DDegToRad;
    def.upperAngle = m_AngleLimits.m_UpperAngle * kJoint2DDegToRad;
    // The two bounds are clamped separately and can be stored the wrong way round, such as 90 and
    // 30, while Box2D needs lower <= upper. Only the definition is passed, so the stored limits
    // stay as entered.
    Box2DAdapter::OrderLimits(def.lowerAngle, def.upperAngle);
    def.referenceAngle = ReferenceAngle(m_SavedReferenceAngle);
    FinalizeCreateJoint(def);
}

// Slider.

void SliderJoint2D::Reset()
{
    Joint2D::Reset();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_UseLimits = false;
    m_Motor.m_MotorSpeed = 0.0f;
    m_Motor.m_MaximumMotorForce = 10000.0f;
    m_TranslationLimits.m_LowerTranslation = 0.0f;
    m_TranslationLimits.m_UpperTranslation = 0.0f;
    m_Anchor = m_ConnectedAnchor = Vector2f(0, 0);
}

void SliderJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    ClampValues();
}

void SliderJoint2D::ClampValues()
{
    // The angle is clamped, not wrapped: 360 becomes 359.9999 and -90 becomes 0.
    m_Angle = Box2DAdapter::ClampKeepingNaN(m_Angle, 0.0f, 359.9999f, 0.0f);
    m_Motor = Joint2DClampMotor(m_Motor);
    m_TranslationLimits.m_LowerTranslation =
        Box2DAdapter::ClampKeepingNaN(m_TranslationLimits.m_LowerTranslation, -1000000.0f, 1000000.0f, 0.0f);
    m_TranslationLimits.m_UpperTranslation =
        Box2DAdapter::ClampKeepingNaN(m_TranslationLimits.m_UpperTranslation, -1000000.0f, 1000000.0f, 0.0f);
    CheckAnchors();
}

// Same scheme as the hinge: the reference angle is read before the old joint is destroyed, so the
// relative rotation the slider holds survives a rebuild.
void SliderJoint2D::ReCreate()
{
    if (m_Joint && IsGameObjectActive() && GetEnabled())
        m_SavedReferenceAngle = static_cast<b2PrismaticJoint*>(m_Joint)->GetReferenceAngle();
    else
        m_SavedReferenceAngle = kJoint2DInfinity;
    Joint2D::ReCreate();
}

void SliderJoint2D::SetAngle(float angle)
{
    m_Angle = Box2DAdapter::ClampKeepingNaN(angle, 0.0f, 359.9999f, m_Angle);
    // The slide axis is fixed when the library joint is made, so a new angle needs a rebuild.
    if (m_Joint)
        ReCreate();
}

void SliderJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint)
        static_cast<b2PrismaticJoint*>(m_Joint)->EnableMotor(use);
}

void SliderJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint)
        static_cast<b2PrismaticJoint*>(m_Joint)->EnableLimit(use);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = Joint2DClampMotor(motor);
    m_UseMotor = true;
    if (!m_Joint)
        return;
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(m_Joint);
    joint->EnableMotor(true);
    joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJoint2DDegToRad);
    joint->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    m_TranslationLimits.m_LowerTranslation = Box2DAdapter::ClampKeepingNaN(
        limits.m_LowerTranslation, -1000000.0f, 1000000.0f, m_TranslationLimits.m_LowerTranslation);
    m_TranslationLimits.m_UpperTranslation = Box2DAdapter::ClampKeepingNaN(
        limits.m_UpperTranslation, -1000000.0f, 1000000.0f, m_TranslationLimits.m_UpperTranslation);
    m_UseLimits = true;
    if (!m_Joint)
        return;
    static_cast<b2PrismaticJoint*>(m_Joint)->EnableLimit(true);
    Box2DAdapter::SetPrismaticLimits(m_Joint, m_TranslationLimits.m_LowerTranslation,
                                     m_TranslationLimits.m_UpperTranslation);
}

void SliderJoint2D::Create()
{
    if (!IsGameObjectActive())
        return;
    // The loader does not repair stored values: they are clamped here
    // before they reach the library.
    ClampValues();
    b2PrismaticJointDef def;
    FillAnchors(def.localAnchorA, def.localAnchorB);
    b2Body* own = GetOwnB2Body();
    const float theta = m_Angle * kJoint2DDegToRad;
    const float alpha = own ? own->GetAngle() : 0.0f;
    // The axis is wanted in the body's own frame, so the body's angle is taken off. For m_Angle 90
    // and a body turned by 30 degrees, the local axis is that of 60 degrees, (0.866, -0.5); turned
    // back by the body's 30 degrees it points along (1, 0) in the world, the same as for an
    // unturned body.
    def.localAxisA.Set(std::sin(theta - alpha), -std::cos(theta - alpha));
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * kJoint2DDegToRad;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    def.enableLimit = m_UseLimits;
    def.lowerTranslation = m_TranslationLimits.m_LowerTranslation;
    def.upperTranslation = m_TranslationLimits.m_UpperTranslation;
    Box2DAdapter::OrderLimits(def.lowerTranslation, def.upperTranslation);
    def.referenceAngle = ReferenceAngle(m_SavedReferenceAngle);
    FinalizeCreateJoint(def);
}
