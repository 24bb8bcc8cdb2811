// The physics kit's contacts: which pairs may touch, the combined material of a contact, and the contact and trigger reports after a step.
#include "Platform/Physics/KitInternal.h"

using namespace KitInternal;

namespace KitInternal
{
KitShape* ShapeOf(const btCollisionShape* shape)
{
    return shape ? static_cast<KitShape*>(shape->getUserPointer()) : nullptr;
}

// Whether two shapes may make contacts: neither is a trigger, they sit on
// different actors, their groups collide and the pair is not ignored.
bool ShapesCollide(const KitShape& a, const KitShape& b)
{
    if (a.IsTrigger() || b.IsTrigger() || &a.GetActor() == &b.GetActor() || a.GetType() == kKitShapeWheel ||
        b.GetType() == kKitShapeWheel)
        return false;
    const KitScene& scene = a.GetActor().GetScene();
    return scene.GetGroupCollisionFlag(a.GetGroup(), b.GetGroup()) && !scene.IsShapePairIgnored(a, b);
}

// Overlap tests (trigger probes, shape overlap queries) pair every child:
// their own rules decide what counts.
thread_local bool t_QueryingOverlaps = false;

// The materials of the pair whose points are being added (see
// KitShapePairRules).
thread_local const KitPairMaterials* t_PairMaterials = nullptr;

bool CompoundChildFilter(const btCollisionShape* s0, const btCollisionShape* s1)
{
    if (t_QueryingOverlaps)
        return true;
    const KitShape* a = ShapeOf(s0);
    const KitShape* b = ShapeOf(s1);
    return !a || !b || ShapesCollide(*a, *b);
}

// Whether the step moves the actor by the forces and contacts on it: a
// dynamic body that is not kinematic. A static actor stays where it is put
// and a kinematic body goes where it is moved to, so a pair of two such
// actors never makes contacts: it is passed over before the narrow phase,
// whatever their shapes overlap (stacked interface colliders would
// otherwise cost a box test and a contact callback per point every step).
// Triggers are found by their own overlap pass and are not affected.
bool MovedBySteps(const KitActor* actor)
{
    return actor && actor->IsDynamic() && !actor->IsKinematic();
}

// Object-level filter: a static shape object is one shape; a body's
// compound is judged child by child later.
struct KitPairFilter : btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        const btCollisionObject* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const btCollisionObject* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (o0->getUserPointer() == o1->getUserPointer())
            return false;
        const KitActor* a0 = static_cast<const KitActor*>(o0->getUserPointer());
        const KitActor* a1 = static_cast<const KitActor*>(o1->getUserPointer());
        if ((a0 && a0->GetCollisionsDisabled()) || (a1 && a1->GetCollisionsDisabled()))
            return false;
        if (!MovedBySteps(a0) && !MovedBySteps(a1))
            return false;
        const KitShape* a = ShapeOf(o0->getCollisionShape());
        const KitShape* b = ShapeOf(o1->getCollisionShape());
        if (a && b)
            return ShapesCollide(*a, *b);
        return true;
    }
};
KitPairFilter s_PairFilter;

struct RefilterCallback : btOverlapCallback
{
    bool processOverlap(btBroadphasePair& pair) override
    {
        return !s_PairFilter.needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }
};

// The length of the step the scene being stepped on this thread takes: the
// contact points its narrow phase finds judge their stick or slip over it.
thread_local float gKitStepTime = 0.02f;

// The combined value of a pair. A product of an infinite value and 0 (or a
// value that is not a number) combines to 0, so a contact never gets a
// friction or restitution that is not a number.
inline float CombineValues(int mode, float x, float y)
{
    float v;
    switch (mode)
    {
    case 1:
        v = std::min(x, y);
        break;
    case 2:
        v = x * y;
        break;
    case 3:
        v = std::max(x, y);
        break;
    default:
        v = (x + y) * 0.5f;
        break;
    }
    return std::isnan(v) ? 0.0f : v;
}

// The friction and restitution of a contact point between shapes of the
// materials a and b, combined by the higher of their modes. Friction is the
// static one while the point sticks and the dynamic one while it slides (the
// caller decides which). A material with anisotropic friction has its second
// frictions along its direction (turned by its shape's pose, laid on the
// contact plane) and the ordinary ones across it; a slip at an angle meets
// the friction of the ellipse between the two. A point without slip takes
// the lower of the two.
// Whether a material's second frictions apply: it is marked anisotropic and
// has a direction for them.
inline bool HasSecondFrictions(const KitMaterial& m)
{
    const Vector3f& d = m.frictionDirection2;
    return (m.flags & kKitMaterialAnisotropic) && d.x * d.x + d.y * d.y + d.z * d.z > 0;
}

// The shapes' poses are read only for an anisotropic material, the
// uncommon case: every contact point of a step comes here.
void CombineMaterial(const KitMaterial& a, const KitShape& shapeA, const KitMaterial& b, const KitShape& shapeB,
                     const btVector3& normal, const btVector3& slip, bool sliding, float& friction,
                     float& restitution)
{
    const int fm = std::max(a.frictionCombine, b.frictionCombine);
    const int rm = std::max(a.restitutionCombine, b.restitutionCombine);
    restitution = CombineValues(rm, a.restitution, b.restitution);
    const float fa = sliding ? a.dynamicFriction : a.staticFriction;
    const float fb = sliding ? b.dynamicFriction : b.staticFriction;
    friction = CombineValues(fm, fa, fb);
    const bool anisoA = HasSecondFrictions(a), anisoB = HasSecondFrictions(b);
    if (!anisoA && !anisoB)
        return;
    btVector3 along = anisoA ? ToBt(shapeA.GetGlobalPose()).getBasis() * ToBt(a.frictionDirection2)
                             : ToBt(shapeB.GetGlobalPose()).getBasis() * ToBt(b.frictionDirection2);
    along -= normal * along.dot(normal);
    if (along.length2() < 1e-8f)
        return;
    along.normalize();
    const float fa2 = anisoA ? (sliding ? a.dynamicFriction2 : a.staticFriction2) : fa;
    const float fb2 = anisoB ? (sliding ? b.dynamicFriction2 : b.staticFriction2) : fb;
    const float second = CombineValues(fm, fa2, fb2);
    const float speed = slip.length();
    if (!(speed > 1e-6f))
    {
        friction = std::min(friction, second);
        return;
    }
    const float c = std::max(-1.0f, std::min(1.0f, float(slip.dot(along) / speed)));
    // Each friction counts only with a share above 0, and the squares are
    // taken in double: an infinite (or overflowed) square times a zero share
    // would not be a number.
    const double along2 = double(c) * c;
    const double s2 = along2 > 0 ? double(second) * second * along2 : 0.0;
    const double f2 = along2 < 1 ? double(friction) * friction * (1 - along2) : 0.0;
    friction = float(std::sqrt(s2 + f2));
}

// Whether a contact point's slip leaves the material's part of its friction
// as it is: the static and dynamic frictions are the same value (bit for
// bit, so that the combined value is the one either would give) and no
// second direction applies (see CombineMaterial).
inline bool SlipChangesNothing(const KitMaterial& m)
{
    uint32_t staticBits, dynamicBits;
    std::memcpy(&staticBits, &m.staticFriction, sizeof staticBits);
    std::memcpy(&dynamicBits, &m.dynamicFriction, sizeof dynamicBits);
    return staticBits == dynamicBits && !HasSecondFrictions(m);
}

// CombineMaterial's values for two materials of which neither's friction
// depends on the slip (SlipChangesNothing).
inline void CombineFixedMaterial(const KitMaterial& a, const KitMaterial& b, float& friction, float& restitution)
{
    restitution = CombineValues(std::max(a.restitutionCombine, b.restitutionCombine), a.restitution, b.restitution);
    friction = CombineValues(std::max(a.frictionCombine, b.frictionCombine), a.staticFriction, b.staticFriction);
}

// The shape a contact names: a compound's child or a static object's own
// shape (a mesh's triangle carries no shape of its own).
inline KitShape* ContactShape(const btCollisionObjectWrapper* wrapper, int index)
{
    if (KitShape* shape = ShapeOf(wrapper->getCollisionShape()))
        return shape;
    return ResultShape(wrapper->getCollisionObject(), index);
}

// The material a shape names, or the scene's default one (which is never
// released) where it names none.
inline const KitMaterial& ShapeMaterial(const KitShape& shape)
{
    const KitScene::Impl& scene = *shape.GetActor().GetScene().GetImpl();
    const uint32_t index = shape.GetMaterialIndex();
    return index < scene.materials.size() && scene.materialUsed[index] ? scene.materials[index] : scene.materials[0];
}

// Each contact point the narrow phase finds, new or found again, takes the
// friction and restitution of its two shapes' materials for the slip it has
// now. (A point the collision library only keeps from an earlier step keeps
// what it was given then.)
bool KitContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                     const btCollisionObjectWrapper* w1, int, int index1)
{
    // A pair's algorithm that holds its shapes' materials hands them over:
    // the same values as below, without the look-ups.
    if (const KitPairMaterials* known = t_PairMaterials)
    {
        const btCollisionShape* s0 = w0->getCollisionShape();
        const btCollisionShape* s1 = w1->getCollisionShape();
        const int order = s0 == known->shapes[0] && s1 == known->shapes[1]   ? 0
                          : s0 == known->shapes[1] && s1 == known->shapes[0] ? 1
                                                                             : -1;
        if (order >= 0)
        {
            cp.m_combinedFriction = known->friction[order];
            cp.m_combinedRestitution = known->restitution[order];
            return true;
        }
    }
    const KitShape* a = ContactShape(w0, index0);
    const KitShape* b = ContactShape(w1, index1);
    if (!a || !b)
        return false;
    const KitMaterial &ma = ShapeMaterial(*a), &mb = ShapeMaterial(*b);
    float friction = 0, restitution = 0;
    // Materials whose static and dynamic frictions are the same value and
    // that have no second direction (the default one among them) give a
    // point the same friction whether it sticks or slides: the cone test,
    // and the speeds it is made of, decide nothing there.
    if (SlipChangesNothing(ma) && SlipChangesNothing(mb))
    {
        CombineFixedMaterial(ma, mb, friction, restitution);
        cp.m_combinedFriction = friction;
        cp.m_combinedRestitution = restitution;
        return true;
    }
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    const btRigidBody* b0 = btRigidBody::upcast(o0);
    const btRigidBody* b1 = btRigidBody::upcast(o1);
    // What the forces on each body (gravity among them) add to its speed over
    // the step, and the speeds by the end of the step were the contact not
    // there: a surface's at the point, which turns with its body, and the
    // body's own, that of its centre of mass.
    // Each is worked out once a point: every point of a step comes here.
    auto gained = [](const btRigidBody* body)
    { return body ? body->getTotalForce() * (body->getInvMass() * gKitStepTime) : btVector3(0, 0, 0); };
    const btVector3 gained0 = gained(b0), gained1 = gained(b1);
    const btVector3 speed0 = b0 ? b0->getLinearVelocity() + gained0 : btVector3(0, 0, 0);
    const btVector3 speed1 = b1 ? b1->getLinearVelocity() + gained1 : btVector3(0, 0, 0);
    auto pointSpeed = [](const btRigidBody* body, const btVector3& speed, const btVector3& at)
    {
        return body ? speed + body->getAngularVelocity().cross(at - body->getCenterOfMassPosition())
                    : btVector3(0, 0, 0);
    };
    const btVector3& normal = cp.m_normalWorldOnB;
    const btVector3 atPoint =
        pointSpeed(b0, speed0, cp.getPositionWorldOnA()) - pointSpeed(b1, speed1, cp.getPositionWorldOnB());
    const btVector3 ofBodies = speed0 - speed1;
    const btVector3 slip = atPoint - normal * atPoint.dot(normal);
    // The point sticks when the friction that would stop its slip within the
    // step stays inside the static cone: the tangential speed to take away is
    // at most the static friction times the normal speed the contact takes
    // away. That normal speed is at least what the forces pressing the bodies
    // together add (a contact that also pushes overlapping surfaces apart
    // removes more than the approach it sees). The test passes for the
    // point's own motion (a rolling body, whose point does not slip) or for
    // its body's (a body landing on one edge first, whose turn about that
    // edge the contact's push takes away). A point that needs more slides
    // under the dynamic friction; a body that static friction can hold comes
    // to rest, however it arrived.
    const btScalar pressing = -(gained0 - gained1).dot(normal);
    auto insideCone = [&](const btVector3& relative, float mu)
    {
        const btScalar along = relative.dot(normal);
        const btScalar approach = std::max(btScalar(0), std::max(pressing, -along));
        return (relative - normal * along).length() <= mu * approach;
    };
    CombineMaterial(ma, *a, mb, *b, normal, slip, false, friction, restitution);
    if (!insideCone(atPoint, friction) && !insideCone(ofBodies, friction))
        CombineMaterial(ma, *a, mb, *b, normal, slip, true, friction, restitution);
    cp.m_combinedFriction = friction;
    cp.m_combinedRestitution = restitution;
    return true;
}

KitShapePairRules::KitShapePairRules(const btCollisionShape* first, const btCollisionShape* second)
{
    m_Materials.shapes[0] = first;
    m_Materials.shapes[1] = second;
    const KitShape* a = ShapeOf(first);
    const KitShape* b = ShapeOf(second);
    // Without two kit shapes the filter lets the pair be and the callback
    // has no materials to combine.
    if (a && b)
    {
        m_Scene = a->GetActor().GetScene().GetImpl();
        Refresh();
    }
}

bool KitShapePairRules::Allow(const btCollisionShape* first, const btCollisionShape* second,
                              const KitPairMaterials*& materials)
{
    materials = nullptr;
    if (gCompoundChildShapePairCallback != &CompoundChildFilter || first != m_Materials.shapes[0] ||
        second != m_Materials.shapes[1])
        return !gCompoundChildShapePairCallback || gCompoundChildShapePairCallback(first, second);
    if (!m_Scene)
        return true;
    if (m_Settings != m_Scene->contactSettings)
        Refresh();
    if (m_Fixed)
        materials = &m_Materials;
    return t_QueryingOverlaps || m_Collide;
}

void KitShapePairRules::Refresh()
{
    const KitShape& a = *ShapeOf(m_Materials.shapes[0]);
    const KitShape& b = *ShapeOf(m_Materials.shapes[1]);
    m_Settings = m_Scene->contactSettings;
    m_Collide = ShapesCollide(a, b);
    const KitMaterial &ma = ShapeMaterial(a), &mb = ShapeMaterial(b);
    m_Fixed = SlipChangesNothing(ma) && SlipChangesNothing(mb);
    if (m_Fixed)
    {
        CombineFixedMaterial(ma, mb, m_Materials.friction[0], m_Materials.restitution[0]);
        CombineFixedMaterial(mb, ma, m_Materials.friction[1], m_Materials.restitution[1]);
    }
}

void KitInstallContactRules(btDiscreteDynamicsWorld& world)
{
    world.getPairCache()->setOverlapFilterCallback(&s_PairFilter);
    gCompoundChildShapePairCallback = &CompoundChildFilter;
    gContactAddedCallback = &KitContactAdded;
}
} // namespace KitInternal

void KitScene::Impl::Refilter()
{
    RefilterCallback cb;
    world->getPairCache()->processAllOverlappingPairs(&cb, world->getDispatcher());
}

void KitScene::FetchResults()
{
    if (!m_Impl->simulated)
        return;
    m_Impl->simulated = false;
    btDiscreteDynamicsWorld* world = m_Impl->world.get();

    // Joints the step broke are reported once, then released.
    std::vector<std::pair<KitJoint*, float>> broken;
    for (KitJoint* joint : m_Joints)
    {
        if (joint->m_State != kKitJointSimulating)
            continue;
        btTypedConstraint* c = joint->m_Impl->constraint.get();
        if (joint->m_Impl->brokenForce >= 0)
            broken.push_back({joint, joint->m_Impl->brokenForce});
        else if (c && !c->isEnabled())
            broken.push_back(
                {joint, m_Impl->lastStep > 0 ? std::fabs(c->getAppliedImpulse()) / m_Impl->lastStep : 0.0f});
    }
    for (const auto& b : broken)
    {
        b.first->m_State = kKitJointBroken;
        b.first->DropConstraint();
        if (m_JointBreakReport)
            m_JointBreakReport->OnJointBreak(*b.first, b.second);
        ReleaseJoint(*b.first);
    }

    // Touching actor pairs of this step, by differencing with the last: a
    // pair found touching is marked with this count of results; a pair the
    // last results found that these do not has stopped touching.
    typedef KitScene::Impl::Touch Touch;
    const uint32_t results = ++m_Impl->resultsCount;
    std::vector<std::pair<KitContactPair, uint32_t>> reports;
    btDispatcher* dispatcher = world->getDispatcher();
    const float invDt = m_Impl->lastStep > 0 ? 1.0f / m_Impl->lastStep : 0.0f;
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        // Each manifold's look-up waits on its bodies and then on their
        // actors: those of the manifolds a few places on are fetched while
        // this one is read.
        if (m + 6 < manifolds)
        {
            // The manifold's bodies and count follow its points.
            const btManifoldPoint* points = &dispatcher->getManifoldByIndexInternal(m + 6)->getContactPoint(0);
            __builtin_prefetch(points + MANIFOLD_CACHE_SIZE);
            __builtin_prefetch(&points->m_distance1);
        }
        if (m + 3 < manifolds)
        {
            const btPersistentManifold* ahead = dispatcher->getManifoldByIndexInternal(m + 3);
            __builtin_prefetch(ahead->getBody0()->getUserPointer());
            __builtin_prefetch(ahead->getBody1()->getUserPointer());
        }
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        KitActor* a0 = static_cast<KitActor*>(o0->getUserPointer());
        KitActor* a1 = static_cast<KitActor*>(o1->getUserPointer());
        if (!a0 || !a1 || a0 == a1)
            continue;
        bool any = false;
        for (int p = 0; p < manifold->getNumContacts() && !any; ++p)
            any = manifold->getContactPoint(p).getDistance() <= 0.0f;
        if (!any)
            continue;
        const PairKey key = MakeKey(a0, a1);
        auto found = m_Impl->touching.find(key);
        const bool wasTouching = found != m_Impl->touching.end();
        if (!wasTouching)
            found = m_Impl->touching.insert(std::make_pair(key, Touch{a0, a1, 0, -1})).first;
        Touch& touch = found->second;
        if (touch.results != results)
        {
            // The pair's first manifold in these results: it starts touching
            // unless it touched at the last.
            touch.results = results;
            touch.report = -1;
            const uint32_t wanted = GetActorGroupPairFlags(touch.actor0->GetGroup(), touch.actor1->GetGroup());
            const uint32_t events = (wasTouching ? 0u : uint32_t(kKitTouchStart)) | kKitTouch;
            if (events & wanted)
            {
                touch.report = int(reports.size());
                reports.emplace_back();
                reports.back().first.actor0 = touch.actor0;
                reports.back().first.actor1 = touch.actor1;
                reports.back().second = events & wanted;
            }
        }
        // Points and forces only matter to the pairs reported; the others
        // are kept for the touch state alone.
        if (touch.report < 0)
            continue;
        KitContactPair& pair = reports[size_t(touch.report)].first;
        const bool swapped = pair.actor0 != a0;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& cp = manifold->getContactPoint(p);
            if (cp.getDistance() > 0.0f)
                continue;
            KitContactPoint point;
            point.shape0 = ResultShape(o0, cp.m_index0);
            point.shape1 = ResultShape(o1, cp.m_index1);
            // Bullet's normal points from body 1 to body 0.
            btVector3 normal = cp.m_normalWorldOnB;
            point.point = FromBt(swapped ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB());
            if (swapped)
                std::swap(point.shape0, point.shape1);
            point.normal = FromBt(swapped ? -normal : normal);
            pair.points.push_back(point);
            const btVector3 nf = cp.m_normalWorldOnB * (cp.getAppliedImpulse() * invDt);
            const btVector3 ff = (cp.m_lateralFrictionDir1 * cp.m_appliedImpulseLateral1 +
                                  cp.m_lateralFrictionDir2 * cp.m_appliedImpulseLateral2) *
                                 invDt;
            pair.normalForce = pair.normalForce + FromBt(swapped ? -nf : nf);
            pair.frictionForce = pair.frictionForce + FromBt(swapped ? -ff : ff);
        }
    }
    for (auto t = m_Impl->touching.begin(); t != m_Impl->touching.end(); ++t)
    {
        if (t->second.results == results)
            continue;
        KitContactPair pair;
        pair.actor0 = t->second.actor0;
        pair.actor1 = t->second.actor1;
        if (GetActorGroupPairFlags(pair.actor0->GetGroup(), pair.actor1->GetGroup()) & kKitTouchEnd)
            reports.push_back(std::make_pair(pair, uint32_t(kKitTouchEnd)));
        // An erased entry keeps its slot until the table grows: the
        // iteration goes on past it.
        m_Impl->touching.erase(t);
    }

    // Trigger overlaps of this step: each trigger shape is tested where it
    // is now against every solid shape of another actor, at least one of
    // the two actors having a body.
    std::set<std::pair<KitShape*, KitShape*>> overlaps;
    std::vector<std::pair<KitShape*, KitShape*>> overlapOrder;
    for (KitShape* trigger : m_Impl->triggers)
    {
        btCollisionObject probe;
        probe.setCollisionShape(trigger->m_Impl->geometry.get());
        probe.setWorldTransform(ToBt(trigger->GetGlobalPose()));
        probe.setUserPointer(&trigger->GetActor());
        std::vector<KitShape*> others;
        KitOverlapCallback cb(&probe, 0xFFFFFFFFu, false);
        cb.out = &others;
        OverlapQueryScope scope;
        world->contactTest(&probe, cb);
        for (KitShape* other : others)
        {
            if (other->IsTrigger() || &other->GetActor() == &trigger->GetActor())
                continue;
            if (!trigger->GetActor().IsDynamic() && !other->GetActor().IsDynamic())
                continue;
            if (!GetGroupCollisionFlag(trigger->GetGroup(), other->GetGroup()) || IsShapePairIgnored(*trigger, *other))
                continue;
            if (overlaps.insert(std::make_pair(trigger, other)).second)
                overlapOrder.push_back(std::make_pair(trigger, other));
        }
    }
    std::vector<std::pair<std::pair<KitShape*, KitShape*>, int>> triggerReports;
    for (const auto& o : overlapOrder)
    {
        const bool was = m_Impl->triggerOverlaps.count(o) != 0;
        const int status = was ? kKitTriggerStay : kKitTriggerEnter;
        if (o.first->GetFlags() & status)
            triggerReports.push_back(std::make_pair(o, status));
    }
    for (const auto& o : m_Impl->triggerOverlaps)
        if (!overlaps.count(o) && (o.first->GetFlags() & kKitTriggerLeave))
            triggerReports.push_back(std::make_pair(o, int(kKitTriggerLeave)));
    m_Impl->triggerOverlaps.swap(overlaps);

    if (m_TriggerReport)
        for (const auto& r : triggerReports)
            m_TriggerReport->OnTrigger(*r.first.first, *r.first.second, r.second);
    if (m_ContactReport)
        for (const auto& r : reports)
            m_ContactReport->OnContact(r.first, r.second);
}

void KitScene::SetGroupCollisionFlag(uint32_t group1, uint32_t group2, bool collide)
{
    if (group1 >= 32 || group2 >= 32)
        return;
    m_Impl->ContactSettingsChanged();
    if (collide)
    {
        m_GroupCollision[group1] |= 1u << group2;
        m_GroupCollision[group2] |= 1u << group1;
    }
    else
    {
        m_GroupCollision[group1] &= ~(1u << group2);
        m_GroupCollision[group2] &= ~(1u << group1);
    }
    m_Impl->Refilter();
}

bool KitScene::GetGroupCollisionFlag(uint32_t group1, uint32_t group2) const
{
    return group1 < 32 && group2 < 32 && (m_GroupCollision[group1] & (1u << group2)) != 0;
}

void KitScene::SetActorGroupPairFlags(uint32_t group1, uint32_t group2, uint32_t flags)
{
    if (group1 >= 32 || group2 >= 32)
        return;
    m_ActorGroupFlags[group1][group2] = flags;
    m_ActorGroupFlags[group2][group1] = flags;
}

uint32_t KitScene::GetActorGroupPairFlags(uint32_t group1, uint32_t group2) const
{
    return group1 < 32 && group2 < 32 ? m_ActorGroupFlags[group1][group2] : 0;
}

void KitScene::SetShapePairIgnored(KitShape& a, KitShape& b, bool ignored)
{
    const PairKey key = MakeKey(&a, &b);
    m_Impl->ContactSettingsChanged();
    if (ignored)
        m_Impl->ignoredPairs.insert(key);
    else
        m_Impl->ignoredPairs.erase(key);
}

bool KitScene::IsShapePairIgnored(const KitShape& a, const KitShape& b) const
{
    return !m_Impl->ignoredPairs.empty() && m_Impl->ignoredPairs.count(MakeKey(&a, &b)) != 0;
}

uint32_t KitScene::CreateMaterial(const KitMaterial& material)
{
    // A shape naming an unused index had the default material until now.
    m_Impl->ContactSettingsChanged();
    for (size_t i = 1; i < m_Impl->materials.size(); ++i)
        if (!m_Impl->materialUsed[i])
        {
            m_Impl->materials[i] = material;
            m_Impl->materialUsed[i] = true;
            return uint32_t(i);
        }
    m_Impl->materials.push_back(material);
    m_Impl->materialUsed.push_back(true);
    return uint32_t(m_Impl->materials.size() - 1);
}

void KitScene::ReleaseMaterial(uint32_t index)
{
    if (index > 0 && index < m_Impl->materials.size())
        m_Impl->materialUsed[index] = false;
    m_Impl->ContactSettingsChanged();
}

bool KitScene::GetMaterial(uint32_t index, KitMaterial& out) const
{
    if (index >= m_Impl->materials.size() || !m_Impl->materialUsed[index])
        return false;
    out = m_Impl->materials[index];
    return true;
}

void KitScene::SetMaterial(uint32_t index, const KitMaterial& material)
{
    if (index < m_Impl->materials.size() && m_Impl->materialUsed[index])
        m_Impl->materials[index] = material;
    m_Impl->ContactSettingsChanged();
}
