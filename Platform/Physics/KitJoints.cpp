// The physics kit's joints: revolute, six-degree and distance joints between actors.
#include "Platform/Physics/KitInternal.h"

using namespace KitInternal;

// ---------------------------------------------------------------------------
// Joints
//
// Revolute and six-degree joints are Bullet constraints between the actors'
// bodies; their frames are kept in the actors' frames and moved into the
// bodies' centre-of-mass frames whenever the constraint is made. The kit's
// distance joint (a band between the anchors with a spring) and the
// revolute joint's spring are forces this layer applies before each step.
// Approximations of what Bullet lacks: a break limit is one impulse
// threshold on the constraint's rows (the break force, or the break torque
// when the force is unlimited); hinge limit restitution is not modelled
// (hardness scales the limit's softness); six-degree swing limits follow
// Bullet's Euler limits (the second swing at most pi/2), so a swing cone is
// two independent swing ranges.

namespace
{
const float kKitLargestFloat = 3.4028235e38f;

bool KitFiniteRotation(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool KitUnitish(const Vector3f& v)
{
    const float l = v.x * v.x + v.y * v.y + v.z * v.z;
    return std::fabs(l - 1.0f) <= 0.1f;
}

float KitDot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

btRigidBody* KitBodyOf(KitActor* actor)
{
    return actor && actor->GetImpl() ? actor->GetImpl()->body.get() : nullptr;
}

// The frame (origin at the anchor) whose columns are the given axes, in the
// body's centre-of-mass frame (or the world's for no actor).
btTransform KitJointFrame(KitActor* actor, const Vector3f& anchor, const btVector3& x, const btVector3& y)
{
    btVector3 xn = x.normalized(), yn = (y - xn * xn.dot(y));
    if (yn.length2() < 1e-10f)
    {
        btVector3 q;
        btPlaneSpace1(xn, yn, q);
    }
    yn.normalize();
    const btVector3 zn = xn.cross(yn);
    btMatrix3x3 basis(xn.x(), yn.x(), zn.x(), xn.y(), yn.y(), zn.y(), xn.z(), yn.z(), zn.z());
    btTransform frame(basis, ToBt(anchor));
    if (actor && actor->GetImpl()->body)
        frame = actor->GetImpl()->centerOfMass.inverse() * frame;
    return frame;
}
} // namespace

bool KitJointDesc::IsValid() const
{
    if (actor[0] == actor[1])
        return false;
    for (KitActor* a : actor)
        if (a && !a->IsDynamic())
            return false;
    if (type != kKitJointRevolute && type != kKitJointDistance && type != kKitJointD6)
        return false;
    for (int i = 0; i < 2; ++i)
    {
        if (!Finite(localAnchor[i]) || !KitUnitish(localAxis[i]) || !KitUnitish(localNormal[i]) ||
            std::fabs(KitDot(localAxis[i], localNormal[i])) > 0.1f)
            return false;
    }
    if (!(maxForce > 0) || !(maxTorque > 0))
        return false;
    // The spring, damper and distances are worked into explicit forces:
    // infinite ones are refused with the negative ones.
    if (!std::isfinite(spring) || !std::isfinite(damper))
        return false;
    if (type == kKitJointRevolute)
    {
        const KitJointLimit* limits[2] = {&lowLimit, &highLimit};
        for (const KitJointLimit* l : limits)
            if (!(l->restitution >= 0 && l->restitution <= 1) || !(l->hardness >= 0 && l->hardness <= 1))
                return false;
        return projectionDistance >= 0 && projectionAngle >= 0.02f && lowLimit.value <= highLimit.value &&
               motorForce >= 0 && spring >= 0 && damper >= 0 && std::isfinite(springTarget);
    }
    if (type == kKitJointDistance)
        return minDistance >= 0 && maxDistance >= 0 && std::isfinite(minDistance) && std::isfinite(maxDistance) &&
               spring >= 0 && damper >= 0 && !(distanceFlags == 3 && maxDistance < minDistance);
    const float pi = 3.1415927f;
    // Written so that a NaN limit fails each test.
    if (motion[3] == kKitMotionLimited && !(swing1Limit >= 0 && swing1Limit <= pi))
        return false;
    if (motion[4] == kKitMotionLimited && !(swing2Limit >= 0 && swing2Limit <= pi))
        return false;
    if (motion[5] == kKitMotionLimited && !(twistLow >= -pi && twistHigh <= pi && twistLow <= twistHigh))
        return false;
    if (motion[0] == kKitMotionLimited || motion[1] == kKitMotionLimited || motion[2] == kKitMotionLimited)
        if (!(linearLimit >= 0))
            return false;
    for (const KitJointSoftness& s : softness)
        if (!(s.restitution >= 0 && s.restitution <= 1) || !(s.spring >= 0) || !(s.damping >= 0))
            return false;
    for (const KitJointDrive& d : drive)
        if (!(d.spring >= 0) || !(d.damping >= 0) || !(d.forceLimit >= 0))
            return false;
    // The slerp drive turns the frame as a whole: every angular motion must
    // be free to move.
    if ((d6Flags & kKitD6SlerpDrive) &&
        (motion[3] == kKitMotionLocked || motion[4] == kKitMotionLocked || motion[5] == kKitMotionLocked))
        return false;
    return !(projectionMode != 0 && !(projectionDistance >= 0)) && Finite(drivePosition) &&
           Finite(driveLinearVelocity) && Finite(driveAngularVelocity) && KitFiniteRotation(driveOrientation);
}

KitJoint::KitJoint(KitScene& scene, const KitJointDesc& desc)
    : userData(desc.userData), m_Scene(&scene), m_Desc(desc), m_Impl(new Impl)
{
}

KitJoint::~KitJoint()
{
    DropConstraint();
}

void KitJoint::DropConstraint()
{
    if (m_Impl->constraint)
        m_Scene->GetImpl()->world->removeConstraint(m_Impl->constraint.get());
    m_Impl->constraint.reset();
    m_Impl->bodies[0] = m_Impl->bodies[1] = nullptr;
}

namespace
{
float KitWrapAngle(float radians)
{
    const float turn = 6.2831853f;
    radians = std::fmod(radians, turn);
    if (radians > 3.1415927f)
        radians -= turn;
    else if (radians < -3.1415927f)
        radians += turn;
    return radians;
}

// The running angle with Bullet's reading now, taking the shorter way from
// the last reading: a hinge turns less than half a turn in a step.
float KitRunningAngle(const KitJoint::Impl& impl)
{
    const float raw = static_cast<btHingeConstraint*>(impl.constraint.get())->getHingeAngle() + impl.shift;
    return impl.runningAngle + KitWrapAngle(raw - impl.rawAngle);
}

// The running angle is brought up to date here, before every step.
// Bullet's hinge limit is a window of less than a turn about a centre, and
// its motor eases off near a stop only when the window's ends do not
// straddle its reading's wrap at +-pi; a pair of limits a half turn apart
// or more is not one it can hold. So before every step the window is the
// part of the limits within a quarter turn either side of the running angle
// (held at the nearer limit when the joint is past it), and Bullet's zero
// is moved to the window's centre by turning the second frame about the
// axis: Bullet then sees an ordinary window about 0, and its stops are the
// joint's own.
void KitHingeLimitWindow(KitJoint::Impl& impl, const KitJointDesc& desc)
{
    btHingeConstraint* hinge = static_cast<btHingeConstraint*>(impl.constraint.get());
    const float raw = hinge->getHingeAngle() + impl.shift;
    const float running = impl.runningAngle + KitWrapAngle(raw - impl.rawAngle);
    impl.rawAngle = raw;
    impl.runningAngle = running;
    const bool limited = (desc.revoluteFlags & kKitRevoluteLimitEnabled) != 0;
    const float lo = desc.lowLimit.value, hi = desc.highLimit.value, reach = 1.5707963f;
    const float at = std::max(lo, std::min(hi, running));
    const float low = std::max(lo, at - reach), high = std::min(hi, at + reach);
    const float centre = limited ? 0.5f * (low + high) : 0.0f;
    const float shift = KitWrapAngle(centre);
    if (shift != impl.shift)
    {
        hinge->setFrames(impl.frames[0],
                         impl.frames[1] * btTransform(btQuaternion(btVector3(0, 0, 1), -impl.shiftSense * shift)));
        impl.shift = shift;
    }
    if (limited)
        hinge->setLimit(low - centre, high - centre,
                        0.9f * std::max(0.1f, std::min(desc.lowLimit.hardness, desc.highLimit.hardness)));
    else
        hinge->setLimit(1.0f, -1.0f);
}
} // namespace

void KitJoint::Sync()
{
    if (m_State != kKitJointSimulating || m_Desc.type == kKitJointDistance)
        return;
    btRigidBody* bodies[2] = {KitBodyOf(m_Desc.actor[0]), KitBodyOf(m_Desc.actor[1])};
    bool same = m_Impl->constraint && bodies[0] == m_Impl->bodies[0] && bodies[1] == m_Impl->bodies[1];
    for (int i = 0; i < 2 && same; ++i)
        if (m_Desc.actor[i] && !(m_Desc.actor[i]->GetImpl()->centerOfMass == m_Impl->comOffsets[i]))
            same = false;
    if (same)
        return;
    DropConstraint();
    if ((m_Desc.actor[0] && !bodies[0]) || (m_Desc.actor[1] && !bodies[1]) || (!bodies[0] && !bodies[1]))
        return;
    btRigidBody& a = bodies[0] ? *bodies[0] : btTypedConstraint::getFixedBody();
    btRigidBody& b = bodies[1] ? *bodies[1] : btTypedConstraint::getFixedBody();
    if (m_Desc.type == kKitJointRevolute)
    {
        // Bullet's hinge turns about the frame's Z axis.
        const btTransform fa = KitJointFrame(m_Desc.actor[0], m_Desc.localAnchor[0], ToBt(m_Desc.localNormal[0]),
                                             ToBt(m_Desc.localAxis[0]).cross(ToBt(m_Desc.localNormal[0])));
        const btTransform fb = KitJointFrame(m_Desc.actor[1], m_Desc.localAnchor[1], ToBt(m_Desc.localNormal[1]),
                                             ToBt(m_Desc.localAxis[1]).cross(ToBt(m_Desc.localNormal[1])));
        btHingeConstraint* hinge = new btHingeConstraint(a, b, fa, fb);
        m_Impl->constraint.reset(hinge);
        m_Impl->frames[0] = fa;
        m_Impl->frames[1] = fb;
        m_Impl->shift = 0.0f;
        m_Impl->rawAngle = m_Impl->runningAngle = hinge->getHingeAngle();
        hinge->setFrames(fa, fb * btTransform(btQuaternion(btVector3(0, 0, 1), 0.5f)));
        m_Impl->shiftSense = KitWrapAngle(hinge->getHingeAngle() - m_Impl->rawAngle) > 0 ? 1.0f : -1.0f;
        hinge->setFrames(fa, fb);
    }
    else
    {
        // Twist about the axis (X), swing 1 about the normal (Y), swing 2
        // about the third axis (Z).
        const btTransform fa = KitJointFrame(m_Desc.actor[0], m_Desc.localAnchor[0], ToBt(m_Desc.localAxis[0]),
                                             ToBt(m_Desc.localNormal[0]));
        const btTransform fb = KitJointFrame(m_Desc.actor[1], m_Desc.localAnchor[1], ToBt(m_Desc.localAxis[1]),
                                             ToBt(m_Desc.localNormal[1]));
        m_Impl->constraint.reset(new btGeneric6DofConstraint(a, b, fa, fb, true));
    }
    m_Impl->constraint->enableFeedback(true);
    m_Impl->bodies[0] = bodies[0];
    m_Impl->bodies[1] = bodies[1];
    for (int i = 0; i < 2; ++i)
        m_Impl->comOffsets[i] = m_Desc.actor[i] ? m_Desc.actor[i]->GetImpl()->centerOfMass : btTransform::getIdentity();
    m_Scene->GetImpl()->world->addConstraint(m_Impl->constraint.get(), true);
    LoadFromDesc(m_Desc);
}

bool KitJoint::LoadFromDesc(const KitJointDesc& desc)
{
    if (!desc.IsValid() || desc.type != m_Desc.type)
        return false;
    const bool framesChanged = std::memcmp(desc.localAnchor, m_Desc.localAnchor, sizeof(desc.localAnchor)) != 0 ||
                               std::memcmp(desc.localAxis, m_Desc.localAxis, sizeof(desc.localAxis)) != 0 ||
                               std::memcmp(desc.localNormal, m_Desc.localNormal, sizeof(desc.localNormal)) != 0 ||
                               desc.actor[0] != m_Desc.actor[0] || desc.actor[1] != m_Desc.actor[1];
    m_Desc = desc;
    userData = desc.userData;
    if (framesChanged && m_Impl->constraint)
    {
        DropConstraint();
        Sync();
        return true;
    }
    btTypedConstraint* c = m_Impl->constraint.get();
    if (!c)
        return true;
    if (m_Desc.type == kKitJointRevolute)
    {
        btHingeConstraint* hinge = static_cast<btHingeConstraint*>(c);
        KitHingeLimitWindow(*m_Impl, m_Desc);
        const float dt = m_Scene->GetImpl()->lastStep;
        const bool motor =
            (m_Desc.revoluteFlags & kKitRevoluteMotorEnabled) != 0 && m_Desc.motorVelocity < kKitLargestFloat;
        hinge->enableAngularMotor(motor, m_Desc.motorVelocity, m_Desc.motorForce * dt);
    }
    else if (m_Desc.type == kKitJointD6)
    {
        btGeneric6DofConstraint* d6 = static_cast<btGeneric6DofConstraint*>(c);
        for (int i = 0; i < 3; ++i)
        {
            const int m = m_Desc.motion[i];
            const float lo = m == kKitMotionLocked ? 0.0f : m == kKitMotionLimited ? -m_Desc.linearLimit : 1.0f;
            const float hi = m == kKitMotionLocked ? 0.0f : m == kKitMotionLimited ? m_Desc.linearLimit : 0.0f;
            btVector3 lower, upper;
            d6->getLinearLowerLimit(lower);
            d6->getLinearUpperLimit(upper);
            lower[i] = lo;
            upper[i] = hi;
            d6->setLinearLowerLimit(lower);
            d6->setLinearUpperLimit(upper);
        }
        const float halfPi = 1.5707963f;
        const struct
        {
            int motion;
            float lo, hi;
        } angular[3] = {{m_Desc.motion[5], m_Desc.twistLow, m_Desc.twistHigh},
                        {m_Desc.motion[3], -std::min(m_Desc.swing1Limit, halfPi), std::min(m_Desc.swing1Limit, halfPi)},
                        {m_Desc.motion[4], -m_Desc.swing2Limit, m_Desc.swing2Limit}};
        for (int i = 0; i < 3; ++i)
        {
            const int m = angular[i].motion;
            const float lo = m == kKitMotionLocked ? 0.0f : m == kKitMotionLimited ? angular[i].lo : 1.0f;
            const float hi = m == kKitMotionLocked ? 0.0f : m == kKitMotionLimited ? angular[i].hi : 0.0f;
            d6->getRotationalLimitMotor(i)->m_loLimit = lo;
            d6->getRotationalLimitMotor(i)->m_hiLimit = hi;
        }
        // Restitution at the angular stops (twist takes the larger of its
        // two ends'). Bullet's stops are hard: a limit's spring and damper
        // soften it here only through the drives' explicit forces, not at
        // the stop itself.
        d6->getRotationalLimitMotor(0)->m_bounce =
            std::max(m_Desc.softness[kKitSoftTwistLow].restitution, m_Desc.softness[kKitSoftTwistHigh].restitution);
        d6->getRotationalLimitMotor(1)->m_bounce = m_Desc.softness[kKitSoftSwing1].restitution;
        d6->getRotationalLimitMotor(2)->m_bounce = m_Desc.softness[kKitSoftSwing2].restitution;
    }
    return true;
}

void KitJoint::SetBreakable(float maxForce, float maxTorque)
{
    if (maxForce > 0)
        m_Desc.maxForce = maxForce;
    if (maxTorque > 0)
        m_Desc.maxTorque = maxTorque;
}

void KitJoint::GetBreakable(float& maxForce, float& maxTorque) const
{
    maxForce = m_Desc.maxForce;
    maxTorque = m_Desc.maxTorque;
}

namespace
{
btVector3 KitJointWorldAxis(const KitJointDesc& desc)
{
    if (desc.actor[0])
        return ToBt(desc.actor[0]->GetGlobalPose()).getBasis() * ToBt(desc.localAxis[0]);
    return ToBt(desc.localAxis[1]);
}
} // namespace

float KitJoint::GetAngle() const
{
    if (m_Desc.type != kKitJointRevolute || !m_Impl->constraint)
        return 0.0f;
    // Bullet's hinge angle is the turn of the first body (the joint's own)
    // about the axis relative to the second, the sense its limits and its
    // motor act in; this is its running angle, which goes on past a half
    // turn.
    return KitRunningAngle(*m_Impl);
}

float KitJoint::GetVelocity() const
{
    if (m_Desc.type != kKitJointRevolute)
        return 0.0f;
    const btVector3 axis = KitJointWorldAxis(m_Desc).normalized();
    btRigidBody* a = KitBodyOf(m_Desc.actor[0]);
    btRigidBody* b = KitBodyOf(m_Desc.actor[1]);
    const btVector3 wa = a ? a->getAngularVelocity() : btVector3(0, 0, 0);
    const btVector3 wb = b ? b->getAngularVelocity() : btVector3(0, 0, 0);
    return (wa - wb).dot(axis);
}

void KitJoint::SetDrivePosition(const Vector3f& position)
{
    if (Finite(position))
        m_Desc.drivePosition = position;
}

void KitJoint::SetDriveOrientation(const Quaternionf& orientation)
{
    if (KitFiniteRotation(orientation))
        m_Desc.driveOrientation = orientation;
}

void KitJoint::SetDriveLinearVelocity(const Vector3f& velocity)
{
    if (Finite(velocity))
        m_Desc.driveLinearVelocity = velocity;
}

void KitJoint::SetDriveAngularVelocity(const Vector3f& velocity)
{
    if (Finite(velocity))
        m_Desc.driveAngularVelocity = velocity;
}

void KitJoint::SetRevoluteFlags(uint32_t flags)
{
    KitJointDesc d = m_Desc;
    d.revoluteFlags = flags;
    LoadFromDesc(d);
}

void KitJoint::SetMotor(float velocity, float force, bool freeSpin)
{
    KitJointDesc d = m_Desc;
    d.motorVelocity = velocity;
    d.motorForce = force;
    d.motorFreeSpin = freeSpin;
    LoadFromDesc(d);
}

void KitJoint::SetSpring(float spring, float damper, float target)
{
    KitJointDesc d = m_Desc;
    d.spring = spring;
    d.damper = damper;
    d.springTarget = target;
    LoadFromDesc(d);
}

void KitJoint::SetLimits(const KitJointLimit& low, const KitJointLimit& high)
{
    KitJointDesc d = m_Desc;
    d.lowLimit = low;
    d.highLimit = high;
    LoadFromDesc(d);
}

// The forces of the distance joint and the hinge's spring, and the break
// thresholds of the constraints for a step of dt.
void KitJoint::ApplyForces(float dt)
{
    if (m_State != kKitJointSimulating || !(dt > 0))
        return;
    btRigidBody* a = KitBodyOf(m_Desc.actor[0]);
    btRigidBody* b = KitBodyOf(m_Desc.actor[1]);
    if (m_Impl->constraint)
    {
        const float limit = m_Desc.maxForce < kKitLargestFloat ? m_Desc.maxForce : m_Desc.maxTorque;
        m_Impl->constraint->setBreakingImpulseThreshold(limit < kKitLargestFloat ? limit * dt : SIMD_INFINITY);
        if (m_Desc.type == kKitJointRevolute && (m_Desc.revoluteFlags & kKitRevoluteMotorEnabled))
            static_cast<btHingeConstraint*>(m_Impl->constraint.get())->setMaxMotorImpulse(m_Desc.motorForce * dt);
        if (m_Desc.type == kKitJointRevolute)
            KitHingeLimitWindow(*m_Impl, m_Desc);
    }
    if (m_Desc.type == kKitJointD6)
        ApplyDrives();
    if (m_Desc.type == kKitJointRevolute && (m_Desc.revoluteFlags & kKitRevoluteSpringEnabled) &&
        !(m_Desc.revoluteFlags & kKitRevoluteMotorEnabled))
    {
        const btVector3 axis = KitJointWorldAxis(m_Desc).normalized();
        const float torque = -m_Desc.spring * (GetAngle() - m_Desc.springTarget) - m_Desc.damper * GetVelocity();
        if (a)
            a->applyTorque(axis * torque);
        if (b)
            b->applyTorque(-axis * torque);
        if (a)
            a->activate();
        if (b)
            b->activate();
    }
    if (m_Desc.type == kKitJointDistance)
    {
        const btVector3 pa = m_Desc.actor[0] ? ToBt(m_Desc.actor[0]->GetGlobalPose()) * ToBt(m_Desc.localAnchor[0])
                                             : ToBt(m_Desc.localAnchor[0]);
        const btVector3 pb = m_Desc.actor[1] ? ToBt(m_Desc.actor[1]->GetGlobalPose()) * ToBt(m_Desc.localAnchor[1])
                                             : ToBt(m_Desc.localAnchor[1]);
        btVector3 d = pb - pa;
        const float distance = d.length();
        if (distance < 1e-6f)
            return;
        d /= distance;
        float stretch = 0;
        if ((m_Desc.distanceFlags & kKitDistanceMaxEnabled) && distance > m_Desc.maxDistance)
            stretch = distance - m_Desc.maxDistance;
        else if ((m_Desc.distanceFlags & kKitDistanceMinEnabled) && distance < m_Desc.minDistance)
            stretch = distance - m_Desc.minDistance;
        if (stretch == 0)
            return;
        const btVector3 va = a ? a->getVelocityInLocalPoint(pa - a->getCenterOfMassPosition()) : btVector3(0, 0, 0);
        const btVector3 vb = b ? b->getVelocityInLocalPoint(pb - b->getCenterOfMassPosition()) : btVector3(0, 0, 0);
        float force = 0;
        if (m_Desc.distanceFlags & kKitDistanceSpringEnabled)
            force = m_Desc.spring * stretch + m_Desc.damper * (vb - va).dot(d);
        if (std::fabs(force) > m_Desc.maxForce)
        {
            m_Impl->brokenForce = std::fabs(force);
            return;
        }
        // An explicit spring stiffer than the bodies' masses allow for the
        // step would overshoot further each step: it is held to the force
        // that closes the gap in one step.
        const float inverseMass = (a ? a->getInvMass() : 0.0f) + (b ? b->getInvMass() : 0.0f);
        if (inverseMass > 0)
        {
            const float closing = std::fabs(stretch) / (inverseMass * dt * dt);
            force = std::max(-closing, std::min(closing, force));
        }
        if (a)
        {
            a->applyForce(d * force, pa - a->getCenterOfMassPosition());
            a->activate();
        }
        if (b)
        {
            b->applyForce(-d * force, pb - b->getCenterOfMassPosition());
            b->activate();
        }
    }
}

namespace
{
// A drive's force along (or torque about) one direction: the spring pulls
// the error to zero, the damper the velocity to its target; the sum is
// clamped to the drive's limit.
float KitDriveForce(const KitJointDrive& d, float positionError, float velocityError)
{
    float f = 0.0f;
    if (d.type & kKitDrivePosition)
        f += d.spring * positionError;
    if (d.type != 0)
        f += d.damping * velocityError;
    return std::max(-d.forceLimit, std::min(d.forceLimit, f));
}

// The rotation vector (axis times angle, the short way) of a unit quaternion.
btVector3 KitRotationVector(btQuaternion q)
{
    if (q.getW() < 0)
        q = -q;
    const btVector3 v(q.getX(), q.getY(), q.getZ());
    const float s = v.length();
    if (s < 1e-7f)
        return v * 2.0f;
    return v * (2.0f * std::atan2(s, float(q.getW())) / s);
}
} // namespace

// The six-degree drives, as explicit forces before the step (Bullet's
// six-degree constraint has motors but no spring-damper drives towards a
// pose). The linear drives act along actor 0's frame axes on the anchors;
// the angular ones split the rotation error of actor 1's frame against the
// target into twist (about X) and swing (Y, Z), or take it whole for the
// slerp drive. The split of twist and swing is a small-angle one: the error
// vector's X part drives twist, its Y and Z parts swing.
void KitJoint::ApplyDrives()
{
    btGeneric6DofConstraint* d6 = static_cast<btGeneric6DofConstraint*>(m_Impl->constraint.get());
    bool any = false;
    for (const KitJointDrive& d : m_Desc.drive)
        any = any || d.type != 0;
    if (!d6 || !any)
        return;
    btRigidBody* a = KitBodyOf(m_Desc.actor[0]);
    btRigidBody* b = KitBodyOf(m_Desc.actor[1]);
    d6->calculateTransforms();
    const btTransform& ta = d6->getCalculatedTransformA();
    const btTransform& tb = d6->getCalculatedTransformB();
    const btMatrix3x3& basis = ta.getBasis();
    const btVector3 pa = ta.getOrigin(), pb = tb.getOrigin();
    const btVector3 va = a ? a->getVelocityInLocalPoint(pa - a->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    const btVector3 vb = b ? b->getVelocityInLocalPoint(pb - b->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    const btVector3 relPos = basis.transpose() * (pb - pa);
    const btVector3 relVel = basis.transpose() * (vb - va);
    btVector3 force(0, 0, 0);
    for (int i = 0; i < 3; ++i)
    {
        const KitJointDrive& d = m_Desc.drive[kKitDriveX + i];
        if (d.type != 0)
            force[i] = KitDriveForce(d, ToBt(m_Desc.drivePosition)[i] - relPos[i],
                                     ToBt(m_Desc.driveLinearVelocity)[i] - relVel[i]);
    }
    const btVector3 wa = a ? a->getAngularVelocity() : btVector3(0, 0, 0);
    const btVector3 wb = b ? b->getAngularVelocity() : btVector3(0, 0, 0);
    const btVector3 relW = basis.transpose() * (wb - wa);
    const btQuaternion rel = ta.getRotation().inverse() * tb.getRotation();
    btQuaternion target = ToBt(m_Desc.driveOrientation);
    target = target.length2() > 1e-10f && std::isfinite(target.length2()) ? target.normalized()
                                                                          : btQuaternion::getIdentity();
    const btVector3 error = KitRotationVector(target * rel.inverse());
    const btVector3 wError = ToBt(m_Desc.driveAngularVelocity) - relW;
    btVector3 torque(0, 0, 0);
    if (m_Desc.d6Flags & kKitD6SlerpDrive)
    {
        const KitJointDrive& d = m_Desc.drive[kKitDriveSlerp];
        btVector3 t(0, 0, 0);
        if (d.type & kKitDrivePosition)
            t += error * d.spring;
        if (d.type != 0)
            t += wError * d.damping;
        const float length = t.length();
        torque = length > d.forceLimit && length > 0 ? t * (d.forceLimit / length) : t;
    }
    else
    {
        const KitJointDrive& twist = m_Desc.drive[kKitDriveTwist];
        const KitJointDrive& swing = m_Desc.drive[kKitDriveSwing];
        if (twist.type != 0)
            torque[0] = KitDriveForce(twist, error[0], wError[0]);
        if (swing.type != 0)
            for (int i = 1; i < 3; ++i)
                torque[i] = KitDriveForce(swing, error[i], wError[i]);
    }
    const btVector3 f = basis * force, t = basis * torque;
    if (b)
    {
        b->applyForce(f, pb - b->getCenterOfMassPosition());
        b->applyTorque(t);
        b->activate();
    }
    if (a)
    {
        a->applyForce(-f, pa - a->getCenterOfMassPosition());
        a->applyTorque(-t);
        a->activate();
    }
}

// Projection, for a six-degree joint whose linear motions are all locked:
// when the step leaves the anchors further apart than the projection
// distance, the body of actor 1 (or actor 0's when actor 1 is the world) is
// moved back until they are that far apart, and loses its velocity along
// the gap. When the angular motions are all locked too, a turn of that
// body's frame against the other's past the projection angle is turned back
// to the angle, about the anchor.
void KitJoint::Project()
{
    // Only a six-degree joint's constraint is taken as one.
    if (m_Desc.type != kKitJointD6 || m_Desc.projectionMode == 0 || m_State != kKitJointSimulating)
        return;
    btGeneric6DofConstraint* d6 = static_cast<btGeneric6DofConstraint*>(m_Impl->constraint.get());
    if (!d6)
        return;
    for (int i = 0; i < 3; ++i)
        if (m_Desc.motion[i] != kKitMotionLocked)
            return;
    btRigidBody* body = KitBodyOf(m_Desc.actor[1]);
    const bool second = body != nullptr;
    if (!second)
        body = KitBodyOf(m_Desc.actor[0]);
    if (!body || body->isStaticOrKinematicObject())
        return;
    const auto place = [body](const btTransform& t)
    {
        body->setWorldTransform(t);
        body->setInterpolationWorldTransform(t);
        if (body->getMotionState())
            body->getMotionState()->setWorldTransform(t);
    };
    d6->calculateTransforms();
    btVector3 gap = d6->getCalculatedTransformB().getOrigin() - d6->getCalculatedTransformA().getOrigin();
    if (!second)
        gap = -gap;
    const float length = gap.length();
    if (length > m_Desc.projectionDistance && length > 0)
    {
        const btVector3 n = gap / length;
        btTransform t = body->getWorldTransform();
        t.setOrigin(t.getOrigin() - n * (length - m_Desc.projectionDistance));
        place(t);
        const btVector3 v = body->getLinearVelocity();
        const float along = v.dot(n);
        if (along > 0)
            body->setLinearVelocity(v - n * along);
    }
    for (int i = 3; i < 6; ++i)
        if (m_Desc.motion[i] != kKitMotionLocked)
            return;
    d6->calculateTransforms();
    const btTransform& own = second ? d6->getCalculatedTransformB() : d6->getCalculatedTransformA();
    const btTransform& other = second ? d6->getCalculatedTransformA() : d6->getCalculatedTransformB();
    btQuaternion rel = other.getRotation().inverse() * own.getRotation();
    if (rel.getW() < 0)
        rel = -rel;
    const float angle = 2.0f * std::acos(std::min(1.0f, float(rel.getW())));
    if (!(angle > m_Desc.projectionAngle))
        return;
    const btQuaternion allowed = btQuaternion::getIdentity().slerp(rel, m_Desc.projectionAngle / angle);
    const btQuaternion delta = (other.getRotation() * allowed) * own.getRotation().inverse();
    const btVector3 pivot = own.getOrigin();
    btTransform t = body->getWorldTransform();
    t.setOrigin(pivot + quatRotate(delta, t.getOrigin() - pivot));
    t.setRotation((delta * t.getRotation()).normalized());
    place(t);
    btRigidBody* fixed = KitBodyOf(m_Desc.actor[second ? 0 : 1]);
    body->setAngularVelocity(fixed ? fixed->getAngularVelocity() : btVector3(0, 0, 0));
}

KitJoint* KitScene::CreateJoint(const KitJointDesc& desc)
{
    if (!desc.IsValid())
        return nullptr;
    for (KitActor* a : desc.actor)
        if (a && &a->GetScene() != this)
            return nullptr;
    KitJoint* joint = new KitJoint(*this, desc);
    m_Joints.push_back(joint);
    joint->Sync();
    return joint;
}

void KitScene::ReleaseJoint(KitJoint& joint)
{
    auto it = std::find(m_Joints.begin(), m_Joints.end(), &joint);
    if (it == m_Joints.end())
        return;
    m_Joints.erase(it);
    delete &joint;
}
