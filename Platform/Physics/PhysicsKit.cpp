// The physics kit over Bullet: scenes and their actors (static ones and bodies). Shapes and wheels, joints, queries and contacts have files of their own.
#include "Platform/Physics/KitInternal.h"
#include "Platform/Physics/KitCloth.h"

using namespace KitInternal;

// ---------------------------------------------------------------------------
// Actors

KitActor::KitActor(KitScene& scene, bool dynamic, const KitBodyDesc& body, const KitPose& pose)
    : m_Scene(&scene), m_Dynamic(dynamic), m_Impl(new Impl)
{
    m_Impl->pose = ToBt(pose);
    m_Impl->desc = body;
    // A mass of zero or less becomes 1, so a descriptor with mass 0 still yields a body that
    // moves. The descriptor keeps the given value, while m_Impl->mass holds the one used from here
    // on.
    m_Impl->mass = body.mass > 0 ? body.mass : 1.0f;
}

// Everything leaves the Bullet world before its memory goes, because the world holds plain
// pointers to the objects. The frees then run from user to used: the body points at the compound,
// and the compound points at the geometry that the shapes own.
KitActor::~KitActor()
{
    btDiscreteDynamicsWorld* world = m_Scene->GetImpl()->world.get();
    std::vector<KitShape*>& triggers = m_Scene->GetImpl()->triggers;
    for (KitShape* shape : m_Shapes)
    {
        // Shapes of a static actor each have a collision object of their own. Shapes of a body
        // have none, since they are children of its compound.
        if (shape->m_Impl->object)
            world->removeCollisionObject(shape->m_Impl->object.get());
        triggers.erase(std::remove(triggers.begin(), triggers.end(), shape), triggers.end());
    }
    if (m_Impl->body)
        world->removeRigidBody(m_Impl->body.get());
    m_Impl->body.reset();
    m_Impl->compound.reset();
    for (KitShape* shape : m_Shapes)
        delete shape;
}

// Gives one shape of a static actor its own collision object, or brings the existing one up to
// date with the shape's descriptor.
void KitActor::SyncStaticShape(KitShape& shape)
{
    btDiscreteDynamicsWorld* world = m_Scene->GetImpl()->world.get();
    btCollisionObject* object = shape.m_Impl->object.get();
    const bool added = object != nullptr;
    if (!object)
    {
        shape.m_Impl->object.reset(new btCollisionObject);
        object = shape.m_Impl->object.get();
        // The user pointer names the actor, not the shape. KitCCDCallback compares it to leave out
        // the swept body's own object.
        object->setUserPointer(this);
    }
    else
        world->removeCollisionObject(object);
    object->setCollisionShape(shape.m_Impl->geometry.get());
    // Read from right to left: the geometry's own frame, then the shape's place in the actor, then
    // the actor's place in the world. SetGlobalPose builds the same product and must stay in step
    // with this one.
    object->setWorldTransform(m_Impl->pose * ToBt(shape.m_Desc.localPose) * GeometryFrame(shape.m_Desc));
    // The custom-material flag makes Bullet call its contact-added callback for contacts on this
    // object.
    int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (shape.IsTrigger())
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    KitMaterial material;
    m_Scene->GetMaterial(shape.m_Desc.materialIndex, material);
    object->setFriction(material.dynamicFriction);
    object->setRestitution(material.restitution);
    (void)added;
    // The mask is every filter bit except the static one, so two static shapes do not form a pair.
    world->addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

// A body's compound is rebuilt from its shapes: the centre of mass is the
// volume-weighted centroid of its solid shapes, and the compound's children
// are placed relative to it so that Bullet's body frame is that centre.
void KitActor::RebuildBody()
{
    btDiscreteDynamicsWorld* world = m_Scene->GetImpl()->world.get();
    // The pose is worked out from the old body with the current centerOfMass. A caller that
    // changes centerOfMass first therefore gets a shifted pose here and has to restore the actor's
    // pose afterwards.
    btTransform actorPose = ToBt(GetGlobalPose());
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    bool wasSleeping = false;
    if (m_Impl->body)
    {
        linear = m_Impl->body->getLinearVelocity();
        angular = m_Impl->body->getAngularVelocity();
        wasSleeping = m_Impl->body->getActivationState() == ISLAND_SLEEPING;
        // The body has to be out of the world before line-by-line replacement of what it points at
        // begins, since its old compound is freed in the next step.
        world->removeRigidBody(m_Impl->body.get());
    }
    m_Impl->compound.reset(new btCompoundShape(false, int(m_Shapes.size())));
    m_Impl->compound->setUserPointer(nullptr);
    const btTransform comInverse = m_Impl->centerOfMass.inverse();
    KitMaterial firstMaterial;
    bool haveMaterial = false;
    for (size_t i = 0; i < m_Shapes.size(); ++i)
    {
        KitShape* shape = m_Shapes[i];
        // The child index equals the shape's position in m_Shapes. Removing a shape shifts the
        // later ones, which is one reason ReleaseShape rebuilds the body.
        shape->m_Impl->childIndex = int(i);
        // Children are placed relative to the centre of mass: with the centre at x = 2, a shape at
        // local x = 5 becomes a child at x = 3.
        m_Impl->compound->addChildShape(comInverse * ToBt(shape->m_Desc.localPose), shape->m_Impl->geometry.get());
        // Bullet keeps one friction and one restitution per body, so the first solid shape whose
        // material is found supplies them. Without one, the fallbacks below are 0.6 and 0.
        if (!haveMaterial && !shape->IsTrigger())
            haveMaterial = m_Scene->GetMaterial(shape->m_Desc.materialIndex, firstMaterial);
    }
    btVector3 inertia(0, 0, 0);
    // Bullet treats a mass of 0 as immovable, which a kinematic body needs. m_Impl->mass is left
    // alone, so the real mass returns when the body stops being kinematic.
    const float mass = m_Impl->desc.kinematic ? 0.0f : m_Impl->mass;
    // A zero override means that none was set, and the inertia is then calculated from the
    // compound. A body without shapes keeps zero inertia and so does not turn under torque.
    if (mass > 0 && !m_Impl->inertiaOverride.isZero())
        inertia = m_Impl->inertiaOverride;
    else if (mass > 0 && m_Shapes.size())
        m_Impl->compound->calculateLocalInertia(mass, inertia);
    if (!m_Impl->motion)
        m_Impl->motion.reset(new btDefaultMotionState);
    // The motion state must hold the pose before the body is built, because Bullet's constructor
    // reads the starting transform from it. An actor at x = 10 with its centre of mass at local x
    // = 2 gets a body at x = 12.
    m_Impl->motion->setWorldTransform(actorPose * m_Impl->centerOfMass);
    btRigidBody::btRigidBodyConstructionInfo info(mass, m_Impl->motion.get(), m_Impl->compound.get(), inertia);
    info.m_linearDamping = m_Impl->desc.linearDamping;
    info.m_angularDamping = m_Impl->desc.angularDamping;
    info.m_friction = haveMaterial ? firstMaterial.dynamicFriction : 0.6f;
    info.m_restitution = haveMaterial ? firstMaterial.restitution : 0.0f;
    m_Impl->body.reset(new btRigidBody(info));
    m_Impl->body->setUserPointer(this);
    m_Impl->body->setCollisionFlags(m_Impl->body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (m_Impl->desc.kinematic)
    {
        m_Impl->body->setCollisionFlags(m_Impl->body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet moves a kinematic body by reading its pose each step, so it must not fall asleep.
        m_Impl->body->setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        // The new body starts at rest, so the old velocities are carried over. A kinematic body
        // does not get them: a switch to kinematic drops the motion.
        m_Impl->body->setLinearVelocity(linear);
        m_Impl->body->setAngularVelocity(angular);
    }
    // Flags have to be set before this call, because Bullet picks the body's filter group from
    // whether it is static or kinematic. The call also gives the body the world's gravity, so
    // ApplyBodySettings must come after it to put the actor's own choice back.
    world->addRigidBody(m_Impl->body.get());
    ApplyBodySettings();
    // A new body starts awake; without this, each change to a sleeping body would wake it. Bullet
    // ignores the call for a body with deactivation disabled, so one that has just become
    // kinematic stays awake.
    if (wasSleeping)
        m_Impl->body->setActivationState(ISLAND_SLEEPING);
}

// Adds a shape to a living actor. A body is rebuilt as a whole, while a static actor only gains
// one more object. The centre of mass is not moved here; UpdateMassFromShapes does that.
KitShape* KitActor::CreateShape(const KitShapeDesc& desc)
{
    if (!desc.IsValid())
        return nullptr;
    KitShape* shape = new KitShape(*this, desc);
    m_Shapes.push_back(shape);
    if (shape->IsTrigger())
        m_Scene->GetImpl()->triggers.push_back(shape);
    if (m_Dynamic)
        RebuildBody();
    else
        SyncStaticShape(*shape);
    return shape;
}

void KitActor::ReleaseShape(KitShape& shape)
{
    auto it = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    // A shape that belongs to another actor is left untouched.
    if (it == m_Shapes.end())
        return;
    KitScene::Impl* scene = m_Scene->GetImpl();
    if (shape.m_Impl->object)
        scene->world->removeCollisionObject(shape.m_Impl->object.get());
    scene->triggers.erase(std::remove(scene->triggers.begin(), scene->triggers.end(), &shape), scene->triggers.end());
    // Overlaps and ignored pairs hold plain shape pointers, so each entry naming this shape has to
    // go before the shape is deleted.
    for (auto o = scene->triggerOverlaps.begin(); o != scene->triggerOverlaps.end();)
        o = (o->first == &shape || o->second == &shape) ? scene->triggerOverlaps.erase(o) : std::next(o);
    for (auto p = scene->ignoredPairs.begin(); p != scene->ignoredPairs.end();)
        p = (p->a == &shape || p->b == &shape) ? scene->ignoredPairs.erase(p) : std::next(p);
    scene->ContactSettingsChanged();
    // The shape leaves the list before the rebuild, so the new compound is made without it.
    m_Shapes.erase(it);
    if (m_Dynamic)
    {
        // The compound still names the geometry until it is rebuilt.
        RebuildBody();
    }
    delete &shape;
}

KitPose KitActor::GetGlobalPose() const
{
    // The body's transform is the frame of its centre of mass, so that offset is undone: a body at
    // x = 12 with its centre at local x = 2 gives an actor at x = 10. Without a body the stored
    // pose is the answer.
    return FromBt(GetImpl()->body ? m_Impl->body->getWorldTransform() * m_Impl->centerOfMass.inverse() : m_Impl->pose);
}

void KitActor::SetGlobalPose(const KitPose& pose)
{
    m_Impl->pose = ToBt(pose);
    if (m_Impl->body)
    {
        const btTransform com = m_Impl->pose * m_Impl->centerOfMass;
        m_Impl->body->setWorldTransform(com);
        // The interpolation transform moves too. Bullet derives a kinematic body's velocity from
        // the gap between the two transforms, and a gap left here would turn the jump into speed.
        m_Impl->body->setInterpolationWorldTransform(com);
        if (m_Impl->motion)
            m_Impl->motion->setWorldTransform(com);
        // The broad phase learns the new bounds at once, so a query made before the next step
        // finds the body in its new place.
        m_Scene->GetImpl()->world->updateSingleAabb(m_Impl->body.get());
        return;
    }
    for (KitShape* shape : m_Shapes)
        if (shape->m_Impl->object)
        {
            shape->m_Impl->object->setWorldTransform(m_Impl->pose * ToBt(shape->m_Desc.localPose) *
                                                     GeometryFrame(shape->m_Desc));
            m_Scene->GetImpl()->world->updateSingleAabb(shape->m_Impl->object.get());
        }
}

Vector3f KitActor::GetLinearVelocity() const
{
    return m_Impl->body ? FromBt(m_Impl->body->getLinearVelocity()) : Vector3f(0, 0, 0);
}

void KitActor::SetLinearVelocity(const Vector3f& v)
{
    if (m_Impl->body)
    {
        m_Impl->body->setLinearVelocity(ToBt(v));
        // Bullet does not move a sleeping body, so a velocity set without waking it would have no
        // effect yet.
        m_Impl->body->activate();
    }
}

Vector3f KitActor::GetAngularVelocity() const
{
    return m_Impl->body ? FromBt(m_Impl->body->getAngularVelocity()) : Vector3f(0, 0, 0);
}

void KitActor::SetAngularVelocity(const Vector3f& v)
{
    if (m_Impl->body)
    {
        m_Impl->body->setAngularVelocity(ToBt(v));
        m_Impl->body->activate();
    }
}

float KitActor::GetMass() const
{
    return m_Dynamic ? m_Impl->mass : 0.0f;
}

void KitActor::SetMass(float mass)
{
    // The test is written as a negated comparison so that NaN is refused along with zero and
    // negative masses.
    if (!m_Dynamic || !(mass > 0) || !Finite(mass))
        return;
    m_Impl->mass = mass;
    // The inertia depends on the mass, so the body is rebuilt and not just given the new number.
    RebuildBody();
}

namespace
{
// A force of a mode as the change of momentum it makes in one step of dt.
btVector3 ImpulseOf(const btVector3& v, int mode, float mass, float dt, bool& isForce)
{
    // Tells the caller which Bullet call to use. A force is gathered and acts over the next step,
    // while an impulse changes the velocity at once.
    isForce = false;
    switch (mode)
    {
    case 0:
        isForce = true;
        return v;
    case 1:
    case 3:
        return v;
    case 2:
    case 4:
        // A velocity change is scaled by the mass to become an impulse: a change of 3 on a mass of
        // 2 is an impulse of 6, which Bullet divides by the mass to get 3 again.
        return v * mass;
    case 5:
        // An acceleration times the mass is a force, so bodies of different mass gain speed alike.
        isForce = true;
        return v * mass;
    default:
        // Unknown modes act as a plain force.
        isForce = true;
        return v;
    }
}
} // namespace

void KitActor::AddForce(const Vector3f& force, int mode)
{
    btRigidBody* body = m_Impl->body.get();
    // Static actors have no body and kinematic ones do not answer to forces. A non-finite force is
    // refused because it would spread into the body's velocity and then its position.
    if (!body || IsKinematic() || !Finite(force))
        return;
    bool isForce = false;
    const btVector3 f = ImpulseOf(ToBt(force), mode, m_Impl->mass, 0, isForce);
    if (isForce)
        body->applyCentralForce(f);
    else
        body->applyCentralImpulse(f);
    body->activate();
}

void KitActor::AddTorque(const Vector3f& torque, int mode)
{
    btRigidBody* body = m_Impl->body.get();
    if (!body || IsKinematic() || !Finite(torque))
        return;
    bool isForce = false;
    const btVector3 t = ImpulseOf(ToBt(torque), mode, 1.0f, 0, isForce);
    if (isForce)
        body->applyTorque(t);
    else
        body->applyTorqueImpulse(t);
    body->activate();
}

void KitActor::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    btRigidBody* body = m_Impl->body.get();
    if (!body || IsKinematic() || !Finite(force) || !Finite(position))
        return;
    bool isForce = false;
    const btVector3 f = ImpulseOf(ToBt(force), mode, m_Impl->mass, 0, isForce);
    // Bullet wants the offset from the centre of mass along world axes, not a point in the body's
    // frame. A force through the centre itself gives a zero offset and no turning.
    const btVector3 rel = ToBt(position) - body->getCenterOfMassPosition();
    if (isForce)
        body->applyForce(f, rel);
    else
        body->applyImpulse(f, rel);
    body->activate();
}

Vector3f KitActor::GetPointVelocity(const Vector3f& worldPoint) const
{
    btRigidBody* body = m_Impl->body.get();
    if (!body)
        return Vector3f(0, 0, 0);
    return FromBt(body->getVelocityInLocalPoint(ToBt(worldPoint) - body->getCenterOfMassPosition()));
}

bool KitActor::IsKinematic() const
{
    return m_Dynamic && m_Impl->desc.kinematic;
}

void KitActor::SetKinematic(bool kinematic)
{
    if (!m_Dynamic || kinematic == m_Impl->desc.kinematic)
        return;
    m_Impl->desc.kinematic = kinematic;
    // Mass, collision flags and filter group all differ between the two kinds of body, so it is
    // built anew. The actor's pose is kept.
    RebuildBody();
    if (!kinematic)
        m_Impl->body->activate(true);
}

void KitActor::SetDamping(float linear, float angular)
{
    // The values are stored as well as applied, because RebuildBody makes its next body from the
    // descriptor.
    m_Impl->desc.linearDamping = linear;
    m_Impl->desc.angularDamping = angular;
    if (m_Impl->body)
        m_Impl->body->setDamping(linear, angular);
}

bool KitActor::GetGravityEnabled() const
{
    return m_Impl->gravity;
}

void KitActor::SetGravityEnabled(bool enabled)
{
    m_Impl->gravity = enabled;
    ApplyBodySettings();
}

uint32_t KitActor::GetFreezeFlags() const
{
    return m_Impl->freeze;
}

void KitActor::SetFreezeFlags(uint32_t flags)
{
    // 126 is the sum of the six freeze bits from 2 to 64, so other bits are dropped. For instance
    // 112 (16 + 32 + 64) stops all rotation and leaves movement free.
    m_Impl->freeze = flags & 126;
    ApplyBodySettings();
}

// Gravity per body and frozen axes, which Bullet keeps as per-body gravity
// and linear and angular factors; continuous detection, which Bullet does
// with a swept sphere: the one inscribed in the smallest skeleton's bounds.
void KitActor::ApplyBodySettings()
{
    btRigidBody* body = m_Impl->body.get();
    if (!body)
        return;
    float sweptRadius = 0;
    for (KitShape* shape : m_Shapes)
    {
        const KitMesh* skeleton = shape->GetCCDSkeleton();
        if (!skeleton || skeleton->points.empty())
            continue;
        Vector3f lo = skeleton->points[0], hi = skeleton->points[0];
        for (const Vector3f& p : skeleton->points)
        {
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // Half the shortest side of the skeleton's bounds: a skeleton of 0.4 by 1 by 2 gives a
        // radius of 0.2. A flat one gives 0 and is passed over, so it does not switch detection
        // off for the others.
        const float r = 0.5f * std::min(hi.x - lo.x, std::min(hi.y - lo.y, hi.z - lo.z));
        if (r > 0 && (sweptRadius == 0 || r < sweptRadius))
            sweptRadius = r;
    }
    // The radius serves as the threshold too. With no usable skeleton both are 0, which is how
    // Simulate tells that the body needs no sweep.
    body->setCcdMotionThreshold(sweptRadius);
    body->setCcdSweptSphereRadius(sweptRadius);
    const uint32_t f = m_Impl->freeze;
    body->setLinearFactor(btVector3((f & 2) ? 0 : 1, (f & 4) ? 0 : 1, (f & 8) ? 0 : 1));
    body->setAngularFactor(btVector3((f & 16) ? 0 : 1, (f & 32) ? 0 : 1, (f & 64) ? 0 : 1));
    // With this flag Bullet leaves the body out when gravity is set on the world. Setting the
    // body's gravity to zero alone would last only until the next such change.
    if (!m_Impl->gravity)
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    else
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(m_Impl->gravity ? m_Scene->GetImpl()->world->getGravity() : btVector3(0, 0, 0));
}

bool KitActor::IsSleeping() const
{
    return m_Impl->body && m_Impl->body->getActivationState() == ISLAND_SLEEPING;
}

void KitActor::WakeUp(float)
{
    // The argument forces the wake-up even for static or kinematic objects and restarts Bullet's
    // count towards sleep. The wake counter passed in is not used.
    if (m_Impl->body)
        m_Impl->body->activate(true);
}

void KitActor::PutToSleep()
{
    if (m_Impl->body)
    {
        // The velocities are cleared first, so the body does not resume its old motion when
        // something wakes it.
        m_Impl->body->setLinearVelocity(btVector3(0, 0, 0));
        m_Impl->body->setAngularVelocity(btVector3(0, 0, 0));
        m_Impl->body->setActivationState(ISLAND_SLEEPING);
    }
}

void KitActor::UpdateMassFromShapes(float density, float totalMass)
{
    if (!m_Dynamic)
        return;
    const btTransform actorPose = ToBt(GetGlobalPose());
    // Summed in double and each volume held to the float range, so that a
    // shape of an enormous size still gives a finite centre of mass.
    double centroid[3] = {0, 0, 0};
    double volume = 0;
    for (KitShape* shape : m_Shapes)
    {
        if (!shape->CountsForMass())
            continue;
        // The lower bound lets a shape without volume, such as a box with zero extents, still have
        // a say in the centre.
        const double v = std::min(std::max(double(ShapeVolume(shape->m_Desc)), 1e-9), double(std::numeric_limits<float>::max()));
        const Vector3f& p = shape->m_Desc.localPose.position;
        centroid[0] += double(p.x) * v;
        centroid[1] += double(p.y) * v;
        centroid[2] += double(p.z) * v;
        volume += v;
    }
    m_Impl->centerOfMass = btTransform::getIdentity();
    // An inertia set by hand is forgotten, so RebuildBody calculates it from the shapes again.
    m_Impl->inertiaOverride = btVector3(0, 0, 0);
    // The volume-weighted mean: a volume of 1 at x = 0 and one of 3 at x = 4 give 12 / 4 = 3. If
    // no shape counts, the centre stays at the actor's origin.
    if (volume > 0)
        m_Impl->centerOfMass.setOrigin(
            btVector3(btScalar(centroid[0] / volume), btScalar(centroid[1] / volume), btScalar(centroid[2] / volume)));
    // A given total mass wins over the density. With density 2 and a volume of 4 the mass is 8; if
    // neither can be used the old mass stays.
    if (totalMass > 0)
        m_Impl->mass = totalMass;
    else if (density > 0 && volume > 0)
        m_Impl->mass = density * volume;
    m_Impl->pose = actorPose;
    RebuildBody();
    // RebuildBody combined the old body's transform with the new centre of mass, so the actor has
    // shifted by the difference. Putting back the pose saved at the top corrects that.
    SetGlobalPose(FromBt(actorPose));
}

Vector3f KitActor::GetCenterOfMassLocal() const
{
    return FromBt(m_Impl->centerOfMass.getOrigin());
}

KitPose KitActor::GetCenterOfMassLocalPose() const
{
    return FromBt(m_Impl->centerOfMass);
}

void KitActor::SetCenterOfMassLocalPose(const KitPose& pose)
{
    if (!m_Dynamic || !Finite(pose.position))
        return;
    // The pose is read before the centre changes and set again after the rebuild, for the same
    // reason as in UpdateMassFromShapes.
    const btTransform actorPose = ToBt(GetGlobalPose());
    m_Impl->centerOfMass = ToBt(pose);
    m_Impl->pose = actorPose;
    RebuildBody();
    SetGlobalPose(FromBt(actorPose));
}

KitPose KitActor::GetCenterOfMassGlobalPose() const
{
    if (m_Impl->body)
        return FromBt(m_Impl->body->getCenterOfMassTransform());
    return GetGlobalPose();
}

Vector3f KitActor::GetMassSpaceInertia() const
{
    btRigidBody* body = m_Impl->body.get();
    if (!body)
        return Vector3f(0, 0, 0);
    const btVector3 inv = body->getInvInertiaDiagLocal();
    // Bullet stores the inverse inertia. An axis with an inverse of 0 cannot be turned, and it is
    // reported as 0 to avoid a division by zero; a kinematic body gives 0 on all three.
    return Vector3f(inv.x() != 0 ? 1 / inv.x() : 0, inv.y() != 0 ? 1 / inv.y() : 0, inv.z() != 0 ? 1 / inv.z() : 0);
}

void KitActor::SetMassSpaceInertia(const Vector3f& inertia)
{
    if (!m_Dynamic || !Finite(inertia))
        return;
    // On a kinematic body the value is only stored, and RebuildBody applies it once the body is
    // dynamic again.
    m_Impl->inertiaOverride = ToBt(inertia);
    if (m_Impl->body && !m_Impl->desc.kinematic)
    {
        m_Impl->body->setMassProps(m_Impl->mass, m_Impl->inertiaOverride);
        // The solver works with the inertia in world space, which Bullet derives from the local
        // one. It has to be refreshed here to match the new values.
        m_Impl->body->updateInertiaTensor();
    }
}

void KitActor::SetCollisionsDisabled(bool disabled)
{
    if (disabled == m_CollisionsDisabled)
        return;
    m_CollisionsDisabled = disabled;
    m_Scene->GetImpl()->Refilter();
    // A sleeping body is woken so that it can react to the change, for example by falling once its
    // floor no longer holds it.
    if (m_Impl->body)
        m_Impl->body->activate(true);
}

float KitActor::GetSleepLinearVelocity() const
{
    return m_Impl->body ? m_Impl->body->getLinearSleepingThreshold() : 0.0f;
}

void KitActor::SetSleepLinearVelocity(float velocity)
{
    if (m_Impl->body && Finite(velocity))
        m_Impl->body->setSleepingThresholds(velocity, m_Impl->body->getAngularSleepingThreshold());
}

float KitActor::GetSleepAngularVelocity() const
{
    return m_Impl->body ? m_Impl->body->getAngularSleepingThreshold() : 0.0f;
}

void KitActor::SetSleepAngularVelocity(float velocity)
{
    if (m_Impl->body && Finite(velocity))
        m_Impl->body->setSleepingThresholds(m_Impl->body->getLinearSleepingThreshold(), velocity);
}

// ---------------------------------------------------------------------------
// Scenes

KitScene::KitScene(const Vector3f& gravity) : m_Impl(new Impl)
{
    m_Impl->owner = this;
    m_Impl->world.reset(
        new btDiscreteDynamicsWorld(&m_Impl->dispatcher, &m_Impl->broadphase, &m_Impl->solver, &m_Impl->configuration));
    KitInstallContactRules(*m_Impl->world);
    KitInstallCompoundPairs(*m_Impl);
    m_Impl->world->setGravity(ToBt(gravity));
    for (int i = 0; i < 32; ++i)
    {
        // All 32 bits are set, so at first each shape group collides with every group. The
        // actor-group flags start at 0, so no pair of groups asks for events.
        m_GroupCollision[i] = 0xFFFFFFFFu;
        for (int j = 0; j < 32; ++j)
            m_ActorGroupFlags[i][j] = 0;
    }
    // Fills slot 0 with the default material, the index a shape descriptor has unless told
    // otherwise. The two lists are indexed alike and grow together.
    m_Impl->materials.push_back(KitMaterial());
    m_Impl->materialUsed.push_back(true);
}

KitScene::~KitScene()
{
    KitReleaseSceneCloths(*this);
    // Joints go before the actors whose bodies they tie together. Both loops rely on the release
    // call taking its item out of the list.
    while (!m_Joints.empty())
        ReleaseJoint(*m_Joints.back());
    // Each released actor would otherwise look through every touching pair.
    m_Impl->touching.clear();
    while (!m_Actors.empty())
        ReleaseActor(*m_Actors.back());
}

void KitScene::SetGravity(const Vector3f& gravity)
{
    m_Impl->world->setGravity(ToBt(gravity));
    // Bullet's own setter passes over sleeping bodies and those with world gravity disabled, so
    // each actor's setting is applied again.
    for (KitActor* actor : m_Actors)
        actor->ApplyBodySettings();
}

Vector3f KitScene::GetGravity() const
{
    return FromBt(m_Impl->world->getGravity());
}

KitActor* KitScene::CreateActor(const KitPose& pose, const std::vector<KitShapeDesc>& shapes, const KitBodyDesc* body)
{
    // Everything is checked before anything is made, so a refused descriptor leaves the scene
    // unchanged.
    for (const KitShapeDesc& d : shapes)
        if (!d.IsValid())
            return nullptr;
    if (body && (!Finite(body->mass) || body->mass < 0))
        return nullptr;
    KitActor* actor = new KitActor(*this, body != nullptr, body ? *body : KitBodyDesc(), pose);
    m_Actors.push_back(actor);
    for (const KitShapeDesc& d : shapes)
    {
        // Shapes are made directly and not through CreateShape, which would rebuild a body once
        // for each. A body with ten shapes is built once, after the loop.
        KitShape* shape = new KitShape(*actor, d);
        actor->m_Shapes.push_back(shape);
        if (shape->IsTrigger())
            m_Impl->triggers.push_back(shape);
        if (!body)
            actor->SyncStaticShape(*shape);
    }
    if (body)
        actor->RebuildBody();
    return actor;
}

void KitScene::ReleaseActor(KitActor& actor)
{
    auto it = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    // An actor that this scene does not hold is ignored.
    if (it == m_Actors.end())
        return;
    m_Actors.erase(it);
    // Joints on the actor stop acting; their owners still release them.
    for (KitJoint* joint : m_Joints)
        if (joint->m_Desc.actor[0] == &actor || joint->m_Desc.actor[1] == &actor)
        {
            // The constraint refers to the actor's body, so it is dropped while that body still
            // exists.
            joint->DropConstraint();
            // A null actor in a joint otherwise stands for the world, so the state is set to
            // broken as well as clearing the pointer.
            joint->m_State = kKitJointBroken;
            for (KitActor*& a : joint->m_Desc.actor)
                if (a == &actor)
                    a = nullptr;
        }
    for (auto t = m_Impl->touching.begin(); t != m_Impl->touching.end(); ++t)
        if (t->second.actor0 == &actor || t->second.actor1 == &actor)
            m_Impl->touching.erase(t);
    for (KitShape* shape : actor.m_Shapes)
    {
        // These lists outlive the actor and hold plain shape pointers, so they are cleared before
        // the delete below frees the shapes.
        for (auto o = m_Impl->triggerOverlaps.begin(); o != m_Impl->triggerOverlaps.end();)
            o = (o->first == shape || o->second == shape) ? m_Impl->triggerOverlaps.erase(o) : std::next(o);
        for (auto p = m_Impl->ignoredPairs.begin(); p != m_Impl->ignoredPairs.end();)
            p = (p->a == shape || p->b == shape) ? m_Impl->ignoredPairs.erase(p) : std::next(p);
    }
    m_Impl->ContactSettingsChanged();
    delete &actor;
}

int KitScene::GetStaticShapeCount() const
{
    int count = 0;
    for (KitActor* actor : m_Actors)
        if (!actor->IsDynamic())
            count += actor->GetShapeCount();
    return count;
}

namespace
{
// The first shape a continuous sweep may stop at: a solid shape of another
// actor that the body's shapes collide with.
struct KitCCDCallback : btCollisionWorld::ClosestConvexResultCallback
{
    const KitActor* self;
    const KitShape* probe;
    KitCCDCallback(const KitActor* actor, const KitShape* shape, const btVector3& from, const btVector3& to)
        : btCollisionWorld::ClosestConvexResultCallback(from, to), self(actor), probe(shape)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // This replaces Bullet's own filter-mask test and only leaves out the moving body itself.
        // The finer choice between shapes is made in addSingleResult.
        return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer() != self;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        int child = -1;
        // For a hit on a compound, Bullet reports part -1 and puts the child's index in the
        // triangle field. Otherwise that field is a mesh triangle, and child stays -1.
        if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
            child = r.m_localShapeInfo->m_triangleIndex;
        const KitShape* shape = ResultShape(r.m_hitCollisionObject, child);
        if (!shape || !ShapesCollide(*probe, *shape) || shape->GetActor().GetCollisionsDisabled())
            return m_closestHitFraction;
        return btCollisionWorld::ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
} // namespace

void KitScene::Simulate(float dt)
{
    // A zero, negative or NaN dt moves nothing and only refreshes the collision pairs.
    if (dt > 0)
    {
        // Bullet sweeps only convex bodies and every body here is a
        // compound, so continuous detection is done here: a body with
        // skeletons is swept from where it was to where the step took it and
        // stopped where its swept sphere first meets a shape it collides with.
        struct Start
        {
            KitActor* actor;
            btTransform from;
        };
        std::vector<Start> starts;
        for (KitActor* actor : m_Actors)
        {
            btRigidBody* body = actor->m_Impl->body.get();
            if (body && body->getCcdMotionThreshold() > 0 && !actor->IsKinematic() && !actor->GetCollisionsDisabled())
                starts.push_back(Start{actor, body->getWorldTransform()});
        }
        for (KitJoint* joint : m_Joints)
        {
            // Joints are brought in line with the current bodies first, because a body may have
            // been rebuilt since the last step. Joint and wheel forces must be in place before
            // Bullet steps.
            joint->Sync();
            joint->ApplyForces(dt);
        }
        if (m_Impl->wheelShapes > 0)
            for (KitActor* actor : m_Actors)
                if (actor->m_Impl->body)
                    for (KitShape* shape : actor->m_Shapes)
                        if (shape->GetType() == kKitShapeWheel)
                            shape->StepWheel(dt);
        // One step of exactly dt: the engine's fixed step decides its length.
        gKitStepTime = dt;
        // With 0 as the maximum number of substeps, Bullet takes a single step of the given length
        // and does not gather time or interpolate.
        m_Impl->world->stepSimulation(dt, 0, dt);
        m_Impl->lastStep = dt;
        for (KitJoint* joint : m_Joints)
            joint->Project();
        KitStepSceneCloths(*this, dt);
        for (const Start& start : starts)
        {
            btRigidBody* body = start.actor->m_Impl->body.get();
            const KitShape* probe = nullptr;
            // The first solid shape stands for the whole body when asking what it collides with. A
            // body made only of triggers has none and is not stopped.
            for (KitShape* shape : start.actor->m_Shapes)
                if (!shape->IsTrigger())
                {
                    probe = shape;
                    break;
                }
            const btTransform to = body->getWorldTransform();
            const btVector3 motion = to.getOrigin() - start.from.getOrigin();
            // A body that moved no further than its sphere's radius is left where the step put it.
            // With a radius of 0.2, 30 units per second and a dt of 0.02, it moves 0.6 and is
            // swept.
            if (!probe || motion.length() <= body->getCcdMotionThreshold())
                continue;
            btSphereShape sphere(body->getCcdSweptSphereRadius());
            const btTransform a(btQuaternion::getIdentity(), start.from.getOrigin());
            const btTransform b(btQuaternion::getIdentity(), to.getOrigin());
            KitCCDCallback cb(start.actor, probe, a.getOrigin(), b.getOrigin());
            m_Impl->world->convexSweepTest(&sphere, a, b, cb);
            if (!cb.hasHit())
                continue;
            btTransform stopped = to;
            // The centre goes back to the point of the hit, while the rotation from the step is
            // kept. A hit at fraction 0.5 of a 0.6 move leaves the body 0.3 from its start. Its
            // velocity is not changed here.
            stopped.setOrigin(a.getOrigin().lerp(b.getOrigin(), cb.m_closestHitFraction));
            body->setWorldTransform(stopped);
            body->setInterpolationWorldTransform(stopped);
            // The motion state follows too, so that it does not keep the position beyond the
            // obstacle.
            if (body->getMotionState())
                body->getMotionState()->setWorldTransform(stopped);
        }
        for (KitActor* actor : m_Actors)
        {
            btRigidBody* body = actor->m_Impl->body.get();
            const float limit = actor->GetMaxAngularVelocity();
            // A limit of zero or less, or NaN, switches the clamp off.
            if (!body || !(limit > 0))
                continue;
            const btVector3 w = body->getAngularVelocity();
            if (w.length2() > limit * limit)
                body->setAngularVelocity(w * (limit / w.length()));
        }
    }
    else
        m_Impl->world->performDiscreteCollisionDetection();
    m_Impl->simulated = true;
}
