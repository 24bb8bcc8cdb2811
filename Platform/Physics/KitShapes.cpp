// The physics kit's meshes, shape descriptors, tire curves, shapes and wheels.
#include "Platform/Physics/KitInternal.h"
#include "Platform/Physics/KitCloth.h"
#include "Platform/Physics/KitHeightField.h"

using namespace KitInternal;

KitMesh* KitCreateMesh(const std::vector<Vector3f>& points, const std::vector<uint32_t>& indices, bool convex)
{
    if (points.empty() || (!convex && (indices.empty() || indices.size() % 3 != 0)))
        return nullptr;
    for (const Vector3f& p : points)
        if (!Finite(p))
            return nullptr;
    for (uint32_t i : indices)
        if (i >= points.size())
            return nullptr;
    KitMesh* mesh = new KitMesh;
    mesh->points = points;
    mesh->indices = indices;
    mesh->convex = convex;
    if (!convex)
    {
        mesh->triangleIndices.assign(indices.begin(), indices.end());
        mesh->array.reset(new btTriangleIndexVertexArray(int(indices.size() / 3), mesh->triangleIndices.data(),
                                                         3 * sizeof(int), int(points.size()),
                                                         const_cast<btScalar*>(&mesh->points[0].x), sizeof(Vector3f)));
        mesh->bvh.reset(new btBvhTriangleMeshShape(mesh->array.get(), true));
    }
    return mesh;
}

void KitRetainMesh(KitMesh* mesh)
{
    if (mesh)
        ++mesh->references;
}

void KitReleaseMesh(KitMesh* mesh)
{
    if (mesh && --mesh->references == 0)
        delete mesh;
}

bool KitMeshIsConvex(const KitMesh* mesh)
{
    return mesh && mesh->convex;
}

const std::vector<Vector3f>& KitMeshPoints(const KitMesh* mesh)
{
    return mesh->points;
}

const std::vector<uint32_t>& KitMeshIndices(const KitMesh* mesh)
{
    return mesh->indices;
}

bool KitShapeDesc::IsValid() const
{
    const Quaternionf& q = localPose.rotation;
    if (!Finite(localPose.position) || !Finite(q.x) || !Finite(q.y) || !Finite(q.z) || !Finite(q.w))
        return false;
    if (group >= 32 || materialIndex == 0xFFFF)
        return false;
    if (skinWidth != -1.0f && !(skinWidth >= 0.0f))
        return false;
    switch (type)
    {
    case kKitShapeBox:
        return Finite(boxHalfExtents) && boxHalfExtents.x >= 0 && boxHalfExtents.y >= 0 && boxHalfExtents.z >= 0;
    case kKitShapeSphere:
        return Finite(radius) && radius > 0;
    case kKitShapeCapsule:
        return Finite(radius) && radius > 0 && Finite(height) && height > 0;
    case kKitShapeConvex:
        return mesh && mesh->convex;
    case kKitShapeMesh:
        return mesh && !mesh->convex;
    case kKitShapeHeightField:
        return heightField && Finite(heightScale) && heightScale > 0 && Finite(rowScale) && rowScale > 0 &&
               Finite(columnScale) && columnScale > 0;
    case kKitShapeWheel:
        return Finite(radius) && radius > 0 && Finite(suspensionTravel) && suspensionTravel >= 0 &&
               Finite(inverseWheelMass) && inverseWheelMass > 0 && Finite(motorTorque) && Finite(brakeTorque) &&
               brakeTorque >= 0 && Finite(steerAngle) && suspensionSpring >= 0 && suspensionDamper >= 0 &&
               longitudinalTire.IsValid() && lateralTire.IsValid();
    default:
        return false;
    }
}

bool KitTireFunction::IsValid() const
{
    return extremumSlip > 0 && extremumSlip < asymptoteSlip && extremumValue > 0 && asymptoteValue > 0 &&
           stiffnessFactor >= 0;
}

// Our tire curve (the kit's own spline is not ours to copy): a parabola
// from 0 that meets the extremum with zero slope, a smooth step from the
// extremum down (or up) to the asymptote, and the asymptote beyond.
float KitTireFunction::Evaluate(float slip) const
{
    const float s = std::fabs(slip);
    float value;
    if (s <= extremumSlip)
    {
        const float t = s / extremumSlip;
        value = extremumValue * t * (2.0f - t);
    }
    else if (s < asymptoteSlip)
    {
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        const float smooth = t * t * (3.0f - 2.0f * t);
        value = extremumValue + (asymptoteValue - extremumValue) * smooth;
    }
    else
        value = asymptoteValue;
    value *= stiffnessFactor;
    return slip < 0 ? -value : value;
}


namespace KitInternal
{
// A height-field geometry keeps the heights it reads alive while it exists,
// even when its field is reloaded at another size or released.
class KitHeightFieldGeometry : public btHeightfieldTerrainShape
{
public:
    KitHeightFieldGeometry(const KitHeightField& field, float heightScale)
        : btHeightfieldTerrainShape(field.GetRows(), field.GetColumns(), field.GetHeights()->data(), heightScale,
                                    -32768.0f * heightScale, 32767.0f * heightScale, 1, PHY_SHORT, true),
          m_Heights(field.GetHeights())
    {
    }

private:
    std::shared_ptr<std::vector<int16_t>> m_Heights;
};

// Bullet centres a height field on its bounds; the kit puts sample (0, 0)
// at the shape's origin, so the geometry sits this far into the shape.
btTransform GeometryFrame(const KitShapeDesc& d)
{
    if (d.type != kKitShapeHeightField || !d.heightField)
        return btTransform::getIdentity();
    const float rows = float(d.heightField->GetRows() - 1), columns = float(d.heightField->GetColumns() - 1);
    return btTransform(btQuaternion::getIdentity(),
                       btVector3(0.5f * rows * d.rowScale, -0.5f * d.heightScale, 0.5f * columns * d.columnScale));
}

btCollisionShape* MakeGeometry(const KitShapeDesc& d)
{
    switch (d.type)
    {
    case kKitShapeHeightField:
    {
        KitHeightFieldGeometry* field = new KitHeightFieldGeometry(*d.heightField, d.heightScale);
        field->setLocalScaling(btVector3(d.rowScale, 1.0f, d.columnScale));
        return field;
    }
    case kKitShapeSphere:
        return new btSphereShape(d.radius);
    case kKitShapeCapsule:
        return new btCapsuleShape(d.radius, d.height);
    case kKitShapeConvex:
        return new btConvexHullShape(&d.mesh->points[0].x, int(d.mesh->points.size()), sizeof(Vector3f));
    case kKitShapeWheel:
        // A wheel meets the world through its ray only; this small sphere
        // gives the compound a child that never makes contacts.
        return new btSphereShape(1e-3f);
    case kKitShapeMesh:
        // Each shape wraps the mesh's shared tree, so it has a user pointer
        // of its own.
        return new btScaledBvhTriangleMeshShape(d.mesh->bvh.get(), btVector3(1, 1, 1));
    case kKitShapeBox:
    default:
    {
        // Bullet keeps a collision margin inside boxes; zero-thickness boxes
        // are valid in the kit and keep a margin of their own size.
        btBoxShape* box = new btBoxShape(ToBt(d.boxHalfExtents));
        return box;
    }
    }
}

float ShapeVolume(const KitShapeDesc& d)
{
    const float pi = 3.1415927f;
    switch (d.type)
    {
    case kKitShapeSphere:
        return 4.0f / 3.0f * pi * d.radius * d.radius * d.radius;
    case kKitShapeCapsule:
        return pi * d.radius * d.radius * (d.height + 4.0f / 3.0f * d.radius);
    default:
        return 8.0f * d.boxHalfExtents.x * d.boxHalfExtents.y * d.boxHalfExtents.z;
    }
}
} // namespace KitInternal

// ---------------------------------------------------------------------------
// Shapes

KitShape::KitShape(KitActor& actor, const KitShapeDesc& desc) : m_Actor(&actor), m_Desc(desc), m_Impl(new Impl)
{
    userData = desc.userData;
    KitRetainMesh(desc.mesh);
    m_Impl->geometry.reset(MakeGeometry(desc));
    m_Impl->geometry->setUserPointer(this);
    m_CCDSkeleton = desc.ccdSkeleton;
    KitRetainMesh(m_CCDSkeleton);
    m_Desc.ccdSkeleton = nullptr;
    if (m_Desc.type == kKitShapeWheel)
        ++actor.GetScene().GetImpl()->wheelShapes;
}

KitShape::~KitShape()
{
    if (m_Desc.type == kKitShapeWheel)
        --m_Actor->GetScene().GetImpl()->wheelShapes;
    KitForgetClothShape(*this);
    m_Impl->geometry.reset();
    KitReleaseMesh(m_Desc.mesh);
    KitReleaseMesh(m_CCDSkeleton);
}

void KitShape::SetCCDSkeleton(KitMesh* skeleton)
{
    KitRetainMesh(skeleton);
    KitReleaseMesh(m_CCDSkeleton);
    m_CCDSkeleton = skeleton;
    m_Actor->ApplyBodySettings();
}

void KitShape::RebuildGeometry()
{
    // Sizes change in place for the three primitive types.
    btCollisionShape* g = m_Impl->geometry.get();
    switch (m_Desc.type)
    {
    case kKitShapeBox:
        g->setLocalScaling(btVector3(1, 1, 1));
        static_cast<btBoxShape*>(g)->setImplicitShapeDimensions(
            ToBt(m_Desc.boxHalfExtents) - btVector3(g->getMargin(), g->getMargin(), g->getMargin()));
        break;
    case kKitShapeSphere:
        static_cast<btSphereShape*>(g)->setUnscaledRadius(m_Desc.radius);
        break;
    case kKitShapeCapsule:
        static_cast<btCapsuleShape*>(g)->setImplicitShapeDimensions(
            btVector3(m_Desc.radius, 0.5f * m_Desc.height, m_Desc.radius));
        static_cast<btCapsuleShape*>(g)->setSafeMargin(m_Desc.radius);
        break;
    }
    if (m_Actor->IsDynamic())
        m_Actor->RebuildBody();
    else
        m_Actor->SyncStaticShape(*this);
}

void KitShape::SetGroup(uint32_t group)
{
    m_Desc.group = group & 31;
    m_Actor->GetScene().GetImpl()->ContactSettingsChanged();
    if (m_Impl->object)
        m_Actor->SyncStaticShape(*this);
    else
        m_Actor->GetScene().GetImpl()->Refilter();
}

void KitShape::SetFlag(uint32_t flag, bool value)
{
    const bool wasTrigger = IsTrigger();
    m_Desc.flags = value ? (m_Desc.flags | flag) : (m_Desc.flags & ~flag);
    m_Actor->GetScene().GetImpl()->ContactSettingsChanged();
    if (wasTrigger != IsTrigger())
    {
        std::vector<KitShape*>& triggers = m_Actor->GetScene().GetImpl()->triggers;
        if (IsTrigger())
            triggers.push_back(this);
        else
            triggers.erase(std::remove(triggers.begin(), triggers.end(), this), triggers.end());
        if (m_Actor->IsDynamic())
            m_Actor->RebuildBody();
        else
            m_Actor->SyncStaticShape(*this);
    }
}

void KitShape::SetMaterialIndex(uint32_t index)
{
    m_Desc.materialIndex = index;
    m_Actor->GetScene().GetImpl()->ContactSettingsChanged();
    if (m_Impl->object)
        m_Actor->SyncStaticShape(*this);
    else if (m_Actor->IsDynamic())
        m_Actor->RebuildBody();
}

void KitShape::SetLocalPose(const KitPose& pose)
{
    m_Desc.localPose = pose;
    if (m_Actor->IsDynamic())
        m_Actor->RebuildBody();
    else
        m_Actor->SyncStaticShape(*this);
}

KitPose KitShape::GetGlobalPose() const
{
    return FromBt(ToBt(m_Actor->GetGlobalPose()) * ToBt(m_Desc.localPose));
}

void KitShape::SetGlobalPose(const KitPose& pose)
{
    m_Actor->SetGlobalPose(FromBt(ToBt(pose) * ToBt(m_Desc.localPose).inverse()));
}

void KitShape::SetBoxDimensions(const Vector3f& halfExtents)
{
    if (m_Desc.type != kKitShapeBox || !Finite(halfExtents) || halfExtents.x < 0 || halfExtents.y < 0 ||
        halfExtents.z < 0)
        return;
    m_Desc.boxHalfExtents = halfExtents;
    RebuildGeometry();
}

void KitShape::SetRadius(float radius)
{
    if ((m_Desc.type != kKitShapeSphere && m_Desc.type != kKitShapeCapsule && m_Desc.type != kKitShapeWheel) ||
        !Finite(radius) || !(radius > 0))
        return;
    m_Desc.radius = radius;
    RebuildGeometry();
}

void KitShape::SetHeight(float height)
{
    if (m_Desc.type != kKitShapeCapsule || !Finite(height) || !(height > 0))
        return;
    m_Desc.height = height;
    RebuildGeometry();
}

void KitShape::GetWorldBounds(Vector3f& min, Vector3f& max) const
{
    btVector3 lo, hi;
    m_Impl->geometry->getAabb(ToBt(GetGlobalPose()), lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
}

// ---------------------------------------------------------------------------
// Wheels
//
// Our own wheel model: the suspension is a ray from the wheel's centre down
// its -Y by the travel plus the radius; the spring pushes with spring x
// compression past the target (a fraction of the travel) plus damper x the
// compression's rate, never pulling. The ray is cast with the exact convex
// test: the approximate one is off by half a millimetre from step to step,
// which the spring turns into a rocking that never dies down. The rate is
// the wheel's speed along its up axis against the ground's, not a
// difference of two ray lengths.
//
// The tire's forces follow its two curves, of the longitudinal slip (the
// contact patch's speed from the axle against the ground's, over the larger
// of the two) and of the lateral slip (the angle of the patch's sideways
// speed, in radians). The axle turns from the motor torque, the brake and
// the tire's reaction, with the inertia of a disc of the wheel's mass.
//
// The slips are taken from the speed the patch will have at the end of the
// step before the tire acts: its speed now plus what gravity adds in the
// step. A tire never pushes more than stops that speed. So on a slope:
// - A braked wheel holds still while the pull down the slope on its share of
//   the body is within what its curve gives and within the brake torque over
//   the radius; past the brake the axle turns and the car rolls, past the
//   curve it slides at the curve's force.
// - Across a slope the lateral curve holds the car the same way, braked or
//   not; past it the car slides sideways at the curve's force.
// - An unbraked wheel rolls down a slope freely: only its axle's inertia
//   and the motor hold it back.

namespace
{
struct KitWheelRayCallback : btCollisionWorld::ClosestRayResultCallback
{
    const KitActor* exclude;
    uint32_t groupMask;
    KitShape* shape = nullptr;
    KitWheelRayCallback(const btVector3& from, const btVector3& to, const KitActor* self, uint32_t mask)
        : ClosestRayResultCallback(from, to), exclude(self), groupMask(mask)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer() != exclude;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        int child = -1;
        if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
            child = r.m_localShapeInfo->m_triangleIndex;
        KitShape* hit = ResultShape(r.m_collisionObject, child);
        if (!hit || hit->IsTrigger() || hit->GetType() == kKitShapeWheel || !(groupMask & (1u << hit->GetGroup())))
            return m_closestHitFraction;
        shape = hit;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
} // namespace

void KitShape::SetSuspensionTravel(float travel)
{
    if (m_Desc.type == kKitShapeWheel && Finite(travel) && travel >= 0)
        m_Desc.suspensionTravel = travel;
}

void KitShape::SetSuspension(float spring, float damper, float target)
{
    if (m_Desc.type != kKitShapeWheel || !(spring >= 0) || !(damper >= 0))
        return;
    m_Desc.suspensionSpring = spring;
    m_Desc.suspensionDamper = damper;
    m_Desc.suspensionTarget = target;
}

void KitShape::GetSuspension(float& spring, float& damper, float& target) const
{
    spring = m_Desc.suspensionSpring;
    damper = m_Desc.suspensionDamper;
    target = m_Desc.suspensionTarget;
}

void KitShape::SetLongitudinalTireForceFunction(const KitTireFunction& f)
{
    if (m_Desc.type == kKitShapeWheel && f.IsValid())
        m_Desc.longitudinalTire = f;
}

void KitShape::SetLateralTireForceFunction(const KitTireFunction& f)
{
    if (m_Desc.type == kKitShapeWheel && f.IsValid())
        m_Desc.lateralTire = f;
}

void KitShape::SetInverseWheelMass(float inverseMass)
{
    if (m_Desc.type == kKitShapeWheel && Finite(inverseMass) && inverseMass > 0)
        m_Desc.inverseWheelMass = inverseMass;
}

void KitShape::SetMotorTorque(float torque)
{
    if (m_Desc.type == kKitShapeWheel && Finite(torque))
        m_Desc.motorTorque = torque;
}

void KitShape::SetBrakeTorque(float torque)
{
    if (m_Desc.type == kKitShapeWheel && Finite(torque) && torque >= 0)
        m_Desc.brakeTorque = torque;
}

void KitShape::SetSteerAngle(float radians)
{
    if (m_Desc.type == kKitShapeWheel && Finite(radians))
        m_Desc.steerAngle = radians;
}

bool KitShape::GetContact(KitWheelContact& out) const
{
    out = m_Contact;
    return m_Desc.type == kKitShapeWheel && m_Contact.otherShape != nullptr;
}

namespace
{
// The brake stops the axle, never turns it back.
float Braked(float axleSpeed, float brake)
{
    return std::fabs(axleSpeed) <= brake ? 0.0f : axleSpeed - (axleSpeed > 0 ? brake : -brake);
}


// The outward normal of the face of a box (its pose, its half extents)
// that a point on its surface lies on.
btVector3 BoxFaceNormal(const btTransform& pose, const btVector3& half, const btVector3& point)
{
    const btVector3 local = pose.invXform(point);
    int face = 0;
    float best = -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float depth = half[axis] > 0 ? std::fabs(local[axis]) / half[axis] : 0.0f;
        if (depth > best)
        {
            best = depth;
            face = axis;
        }
    }
    btVector3 n(0, 0, 0);
    n[face] = local[face] < 0 ? -1.0f : 1.0f;
    return (pose.getBasis() * n).normalized();
}
} // namespace

void KitShape::StepWheel(float dt)
{
    m_Contact = KitWheelContact();
    btRigidBody* body = m_Actor->GetImpl()->body.get();
    if (m_Desc.type != kKitShapeWheel || !body || !(dt > 0))
        return;
    const float r = m_Desc.radius;
    const float inertia = 0.5f * r * r / m_Desc.inverseWheelMass;
    const btTransform pose = ToBt(GetGlobalPose());
    const btVector3 up = pose.getBasis().getColumn(1).normalized();
    const btVector3 from = pose.getOrigin();
    const float reach = m_Desc.suspensionTravel + r;
    const btVector3 to = from - up * reach;
    KitWheelRayCallback ray(from, to, m_Actor, m_Actor->GetScene().m_GroupCollision[m_Desc.group]);
    ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    m_Actor->GetScene().GetImpl()->world->rayTest(from, to, ray);
    float torque = m_Desc.motorTorque;
    bool braked = false;
    if (!ray.hasHit() || !ray.shape)
    {
        m_AxleSpeed += torque / inertia * dt;
    }
    else
    {
        const btVector3 point = ray.m_hitPointWorld;
        btVector3 normal = ray.m_hitNormalWorld;
        normal.normalize();
        // The exact convex test finds the distance to a box well but tilts
        // its normal by up to a thousandth on a large box, a little
        // differently under each wheel: the loads would then push the car
        // sideways for ever. A box's face is flat: its normal is the face's.
        if (ray.shape->GetType() == kKitShapeBox)
            normal = BoxFaceNormal(ToBt(ray.shape->GetGlobalPose()), ToBt(ray.shape->GetBoxDimensions()), point);
        const float compression = std::min(reach - (point - from).length(), m_Desc.suspensionTravel);
        const btVector3 arm = point - body->getCenterOfMassPosition();
        btVector3 groundSpeed(0, 0, 0);
        if (const btRigidBody* ground = btRigidBody::upcast(ray.m_collisionObject))
            groundSpeed = ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
        const btVector3 relative = body->getVelocityInLocalPoint(arm) - groundSpeed;
        const float rate = -relative.dot(up);
        const float rest = m_Desc.suspensionTarget * m_Desc.suspensionTravel;
        const float load =
            std::max(m_Desc.suspensionSpring * (compression - rest) + m_Desc.suspensionDamper * rate, 0.0f);
        // The heading: the wheel's forward (local Z) turned by the steering
        // about its up axis, laid on the ground.
        const btQuaternion steer(up, m_Desc.steerAngle);
        btVector3 forward = quatRotate(steer, pose.getBasis().getColumn(2));
        forward -= normal * forward.dot(normal);
        if (forward.length2() < 1e-10f)
        {
            btVector3 unused;
            btPlaneSpace1(normal, forward, unused);
        }
        forward.normalize();
        const btVector3 side = normal.cross(forward).normalized();
        // The slips are of the speed the patch will have after this step's
        // gravity; the limits below of the speed it has now plus the pull.
        const btVector3 v = relative + body->getGravity() * dt;
        const float vLong = v.dot(forward), vLat = v.dot(side);
        const float vLongNow = relative.dot(forward), vLatNow = relative.dot(side);
        const float patch = m_AxleSpeed * r;
        const float longSlip = (patch - vLong) / std::max(std::max(std::fabs(vLong), std::fabs(patch)), 0.1f);
        const float latSlip = std::atan2(-vLat, std::max(std::fabs(vLong), 0.1f));
        float longForce = m_Desc.longitudinalTire.Evaluate(longSlip);
        float latForce = m_Desc.lateralTire.Evaluate(latSlip);
        // The explicit step must not overshoot: each tire force is limited
        // to what cancels its slip speed in one step for this wheel's share
        // of the mass the body shows at the contact along the force. A push
        // below the centre of mass also turns the body, so the contact's
        // speed changes by more than the push alone would give the mass.
        // Gravity's pull on the wheel's share of the whole mass is met in
        // full on top: it acts at the centre of mass and turns nothing, and
        // the turn that meeting it at the contact gives is the suspension's
        // to carry, as on a real slope. Without it the held wheel only ever
        // cancels a part of the speed each step's gravity adds, and the car
        // creeps.
        int wheels = 0;
        for (KitShape* other : m_Actor->m_Shapes)
            wheels += other->GetType() == kKitShapeWheel ? 1 : 0;
        auto shareAlong = [&](const btVector3& direction)
        {
            const btVector3 turn = arm.cross(direction);
            const float inverse = body->getInvMass() + turn.dot(body->getInvInertiaTensorWorld() * turn);
            return body->getInvMass() > 0 && inverse > 0 ? 1.0f / inverse / float(std::max(wheels, 1)) : 0.0f;
        };
        const btVector3 pull =
            body->getInvMass() > 0 ? body->getGravity() / body->getInvMass() / float(std::max(wheels, 1)) : btVector3(0, 0, 0);
        // The force that holds the patch, or the curve's force towards it
        // when the curve gives less.
        auto hold = [](float wanted, float curve)
        { return std::fabs(curve) >= std::fabs(wanted) ? wanted : std::copysign(std::fabs(curve), wanted); };
        latForce = hold(-vLatNow * shareAlong(side) / dt - pull.dot(side), latForce);
        // Longitudinally the force also turns the axle back, unless the
        // brake holds it: then only the body's share counts, and the pull.
        const float share = shareAlong(forward);
        const float inverseShare = share > 0 ? 1.0f / share : 0.0f;
        const float held = hold((patch - vLongNow) * share / dt - pull.dot(forward), longForce);
        if (m_Desc.brakeTorque > 0 && std::fabs(held) * r <= m_Desc.brakeTorque)
        {
            longForce = held;
            m_AxleSpeed = vLongNow / r;
        }
        else
        {
            // A turning axle: the motor and the brake act on it first, and
            // the tire then pulls the patch towards the ground's speed. The
            // brake slows the axle, never turns it back, so a brake too weak
            // for the pull leaves a wheel that rolls at the ground's speed.
            m_AxleSpeed += torque / inertia * dt;
            torque = 0;
            m_AxleSpeed = Braked(m_AxleSpeed, m_Desc.brakeTorque / inertia * dt);
            braked = true;
            const float turned = m_AxleSpeed * r;
            const float freeLimit = std::fabs(turned - vLongNow) / (dt * (r * r / inertia + inverseShare));
            longForce = m_Desc.longitudinalTire.Evaluate(
                (turned - vLong) / std::max(std::max(std::fabs(vLong), std::fabs(turned)), 0.1f));
            longForce = std::max(-freeLimit, std::min(freeLimit, longForce));
        }
        torque -= longForce * r;
        const btVector3 force = normal * load + forward * longForce + side * latForce;
        body->applyForce(force, point - body->getCenterOfMassPosition());
        body->activate();
        m_AxleSpeed += torque / inertia * dt;
        m_Contact.otherShape = ray.shape;
        m_Contact.point = FromBt(point);
        m_Contact.normal = FromBt(normal);
        m_Contact.longitudinalDirection = FromBt(forward);
        m_Contact.lateralDirection = FromBt(side);
        m_Contact.force = load;
        m_Contact.longitudinalSlip = longSlip;
        m_Contact.lateralSlip = latSlip;
    }
    if (!braked)
        m_AxleSpeed = Braked(m_AxleSpeed, m_Desc.brakeTorque / inertia * dt);
}
