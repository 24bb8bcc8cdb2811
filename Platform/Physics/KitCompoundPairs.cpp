// The physics kit's pairs of one-shape bodies. Every body is a compound of
// its shapes, and Bullet pairs a compound with anything through an algorithm
// that walks its children, two such layers for two compounds: for a body of
// one shape (most bodies) that walk is the larger part of the pair's narrow
// phase. The algorithms here take the same steps for a compound of one child
// directly, in the same order and on the same transforms, boxes and
// manifolds, so that the same contact points come out with the same shape
// indices, in manifolds made, kept and dropped at the same steps:
// - every step, the manifolds the pair keeps are brought up to date first;
// - the child is paired only when the shape-pair rule allows it and its box
//   overlaps the other side's, through the algorithm Bullet would choose for
//   the two shapes, made when the pair is first met;
// - that algorithm (and its manifold) is dropped as soon as the boxes no
//   longer overlap, and made again when they overlap once more.
// A pair of two one-shape bodies takes both layers in one. Compounds of more
// shapes keep Bullet's own algorithms. The kit never edits a compound in
// place (a body's changes build a new one and add the body again), so the
// compound a pair was made for keeps its one child while the pair lasts.
#include "Platform/Physics/KitInternal.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btPoolAllocator.h>

using KitInternal::KitPairMaterials;
using KitInternal::KitShapePairRules;
using KitInternal::PairMaterialsScope;

namespace
{
const btCompoundShape* OneChild(const btCollisionObjectWrapper* wrap)
{
    const btCollisionShape* shape = wrap->getCollisionShape();
    if (!shape->isCompound())
        return nullptr;
    const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
    return compound->getNumChildShapes() == 1 && !compound->getDynamicAabbTree() ? compound : nullptr;
}

bool ChildPairAllowed(const btCollisionShape* other, const btCollisionShape* child)
{
    return !gCompoundChildShapePairCallback || gCompoundChildShapePairCallback(other, child);
}

void Release(btDispatcher* dispatcher, btCollisionAlgorithm*& algorithm)
{
    if (!algorithm)
        return;
    algorithm->~btCollisionAlgorithm();
    dispatcher->freeCollisionAlgorithm(algorithm);
    algorithm = nullptr;
}

// Brings the manifolds of a child's algorithm up to date before the child is
// paired again (points that have drifted apart go).
void RefreshManifolds(btCollisionAlgorithm* algorithm, btManifoldArray& manifolds, btManifoldResult* out)
{
    if (!algorithm)
        return;
    manifolds.resize(0);
    algorithm->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m)
        if (manifolds[m]->getNumContacts())
        {
            out->setPersistentManifold(manifolds[m]);
            out->refreshContactPoints();
            out->setPersistentManifold(nullptr);
        }
    manifolds.resize(0);
}

// Puts a child's wrapper in the result's place for its body while the child
// is paired, so that points name the child's index; restores it after.
struct ChildInResult
{
    btManifoldResult* out;
    const btCollisionObjectWrapper* saved;
    bool first;
    ChildInResult(btManifoldResult* result, const btCollisionObjectWrapper* child) : out(result)
    {
        first = out->getBody0Internal() == child->getCollisionObject();
        if (first)
        {
            saved = out->getBody0Wrap();
            out->setBody0Wrap(child);
            out->setShapeIdentifiersA(-1, 0);
        }
        else
        {
            saved = out->getBody1Wrap();
            out->setBody1Wrap(child);
            out->setShapeIdentifiersB(-1, 0);
        }
    }
    ~ChildInResult()
    {
        if (first)
            out->setBody0Wrap(saved);
        else
            out->setBody1Wrap(saved);
    }
};

// A compound of one child against any other object.
class KitOneChildAlgorithm : public btActivatingCollisionAlgorithm
{
public:
    KitOneChildAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                         const btCollisionObjectWrapper* w1, bool swapped, bool listsManifolds)
        : btActivatingCollisionAlgorithm(ci, w0, w1), m_Swapped(swapped), m_Lists(listsManifolds),
          m_Shared(ci.m_manifold),
          m_Rules((swapped ? w0 : w1)->getCollisionShape(),
                  static_cast<const btCompoundShape*>((swapped ? w1 : w0)->getCollisionShape())->getChildShape(0))
    {
        const btCollisionObjectWrapper* own = swapped ? w1 : w0;
        const btCollisionObjectWrapper* other = swapped ? w0 : w1;
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(own->getCollisionShape());
        btCollisionObjectWrapper child(own, compound->getChildShape(0), own->getCollisionObject(),
                                       own->getWorldTransform(), -1, 0);
        m_Child = m_dispatcher->findAlgorithm(&child, other, m_Shared, BT_CONTACT_POINT_ALGORITHMS);
    }
    ~KitOneChildAlgorithm() override { Release(m_dispatcher, m_Child); }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override
    {
        const btCollisionObjectWrapper* own = m_Swapped ? w1 : w0;
        const btCollisionObjectWrapper* other = m_Swapped ? w0 : w1;
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(own->getCollisionShape());
        const btCollisionShape* shape = compound->getChildShape(0);
        const btTransform& childFrame = compound->getChildTransform(0);
        RefreshManifolds(m_Child, m_Manifolds, out);
        const btTransform world = own->getWorldTransform() * childFrame;
        btVector3 min0, max0, min1, max1;
        shape->getAabb(world, min0, max0);
        other->getCollisionShape()->getAabb(other->getWorldTransform(), min1, max1);
        const KitPairMaterials* materials = nullptr;
        if (m_Rules.Allow(other->getCollisionShape(), shape, materials))
        {
            const btVector3 extend(out->m_closestPointDistanceThreshold, out->m_closestPointDistanceThreshold,
                                   out->m_closestPointDistanceThreshold);
            if (TestAabbAgainstAabb2(min0 - extend, max0 + extend, min1, max1))
            {
                const btTransform pre = own->m_preTransform ? childFrame * *own->m_preTransform : childFrame;
                btCollisionObjectWrapper child(own, shape, own->getCollisionObject(), world, pre, -1, 0);
                const bool closest = out->m_closestPointDistanceThreshold > 0;
                btCollisionAlgorithm* algorithm =
                    closest ? m_dispatcher->findAlgorithm(&child, other, nullptr, BT_CLOSEST_POINT_ALGORITHMS)
                            : m_Child;
                if (!algorithm)
                    algorithm = m_Child =
                        m_dispatcher->findAlgorithm(&child, other, m_Shared, BT_CONTACT_POINT_ALGORITHMS);
                {
                    ChildInResult placed(out, &child);
                    PairMaterialsScope known(materials);
                    algorithm->processCollision(&child, other, info, out);
                }
                if (closest)
                    Release(m_dispatcher, algorithm);
            }
        }
        if (m_Child && !TestAabbAgainstAabb2(min0, max0, min1, max1))
            Release(m_dispatcher, m_Child);
    }

    // The kit's steps are discrete: as for Bullet's compounds, no time of
    // impact.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1;
    }

    // Bullet's pair of two compounds lists no manifolds of its children; its
    // algorithm for a compound and another shape lists its child's.
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        if (m_Child && m_Lists)
            m_Child->getAllContactManifolds(manifolds);
    }

private:
    btCollisionAlgorithm* m_Child = nullptr;
    bool m_Swapped;
    bool m_Lists;
    btPersistentManifold* m_Shared;
    btManifoldArray m_Manifolds;
    KitShapePairRules m_Rules;
};

// Two compounds of one child each: the first's child against the second
// compound, which in turn pairs its child against the first's. The outer
// layer lasts while the first child's box overlaps the second compound's,
// the inner (the shapes' own algorithm) while the two children's overlap.
class KitOneChildPairAlgorithm : public btActivatingCollisionAlgorithm
{
public:
    KitOneChildPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                             const btCollisionObjectWrapper* w1)
        : btActivatingCollisionAlgorithm(ci, w0, w1), m_Shared(ci.m_manifold),
          m_Rules(static_cast<const btCompoundShape*>(w0->getCollisionShape())->getChildShape(0),
                  static_cast<const btCompoundShape*>(w1->getCollisionShape())->getChildShape(0))
    {
        const btCompoundShape* c0 = static_cast<const btCompoundShape*>(w0->getCollisionShape());
        const btCompoundShape* c1 = static_cast<const btCompoundShape*>(w1->getCollisionShape());
        btCollisionObjectWrapper child0(w0, c0->getChildShape(0), w0->getCollisionObject(), w0->getWorldTransform(), -1,
                                        0);
        btCollisionObjectWrapper child1(w1, c1->getChildShape(0), w1->getCollisionObject(), w1->getWorldTransform(), -1,
                                        0);
        m_Child = m_dispatcher->findAlgorithm(&child1, &child0, m_Shared, BT_CONTACT_POINT_ALGORITHMS);
    }
    ~KitOneChildPairAlgorithm() override { Release(m_dispatcher, m_Child); }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override
    {
        const btCompoundShape* c0 = static_cast<const btCompoundShape*>(w0->getCollisionShape());
        const btCompoundShape* c1 = static_cast<const btCompoundShape*>(w1->getCollisionShape());
        const btCollisionShape* shape0 = c0->getChildShape(0);
        const btCollisionShape* shape1 = c1->getChildShape(0);
        const btTransform& frame0 = c0->getChildTransform(0);
        const btTransform& frame1 = c1->getChildTransform(0);
        // Refreshing the kept manifolds once does what the two layers' two
        // refreshes did to the points' places and to which points stay: the
        // second finds them as the first left them. Each refresh also ages
        // the kept points by one (their lifetime counter), so a point of two
        // one-shape bodies ages by one a step here where it aged by two;
        // nothing the kit or its solver uses reads that counter, and the
        // kit installs no callback on processed contacts.
        RefreshManifolds(m_Child, m_Manifolds, out);
        const btTransform world0 = w0->getWorldTransform() * frame0;
        btVector3 childMin0, childMax0, min1, max1;
        shape0->getAabb(world0, childMin0, childMax0);
        c1->getAabb(w1->getWorldTransform(), min1, max1);
        const btScalar t = out->m_closestPointDistanceThreshold;
        const bool outerOverlaps = TestAabbAgainstAabb2(childMin0, childMax0, min1, max1);
        if (ChildPairAllowed(c1, shape0) &&
            TestAabbAgainstAabb2(childMin0 - btVector3(t, t, t), childMax0 + btVector3(t, t, t), min1, max1))
        {
            const btTransform pre0 = w0->m_preTransform ? frame0 * *w0->m_preTransform : frame0;
            btCollisionObjectWrapper child0(w0, shape0, w0->getCollisionObject(), world0, pre0, -1, 0);
            if (t > 0)
            {
                // Closest points: a passing algorithm of Bullet's own for the
                // first child against the second compound, kept no longer.
                btCollisionAlgorithm* algorithm =
                    m_dispatcher->findAlgorithm(&child0, w1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
                {
                    ChildInResult placed(out, &child0);
                    algorithm->processCollision(&child0, w1, info, out);
                }
                Release(m_dispatcher, algorithm);
            }
            else
            {
                if (!m_Outer)
                {
                    // The outer layer is made again, and with it the inner.
                    m_Outer = true;
                    btCollisionObjectWrapper first(w1, shape1, w1->getCollisionObject(), w1->getWorldTransform(), -1,
                                                   0);
                    m_Child = m_dispatcher->findAlgorithm(&first, &child0, m_Shared, BT_CONTACT_POINT_ALGORITHMS);
                }
                ChildInResult placed0(out, &child0);
                const btTransform world1 = w1->getWorldTransform() * frame1;
                btVector3 childMin1, childMax1;
                shape1->getAabb(world1, childMin1, childMax1);
                const bool innerOverlaps = TestAabbAgainstAabb2(childMin1, childMax1, childMin0, childMax0);
                const KitPairMaterials* materials = nullptr;
                if (m_Rules.Allow(shape0, shape1, materials) && innerOverlaps)
                {
                    const btTransform pre1 = w1->m_preTransform ? frame1 * *w1->m_preTransform : frame1;
                    btCollisionObjectWrapper child1(w1, shape1, w1->getCollisionObject(), world1, pre1, -1, 0);
                    if (!m_Child)
                        m_Child = m_dispatcher->findAlgorithm(&child1, &child0, m_Shared, BT_CONTACT_POINT_ALGORITHMS);
                    ChildInResult placed1(out, &child1);
                    PairMaterialsScope known(materials);
                    m_Child->processCollision(&child1, &child0, info, out);
                }
                if (m_Child && !innerOverlaps)
                    Release(m_dispatcher, m_Child);
            }
        }
        if (m_Outer && !outerOverlaps)
        {
            m_Outer = false;
            Release(m_dispatcher, m_Child);
        }
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        // As Bullet's pair of compounds, which keeps its children's
        // manifolds out of this list.
    }

private:
    bool m_Outer = true;
    btCollisionAlgorithm* m_Child = nullptr;
    btPersistentManifold* m_Shared;
    btManifoldArray m_Manifolds;
    KitShapePairRules m_Rules;
};

// Chooses the algorithms above for pairs with a compound of one child on the
// side Bullet's compound algorithms would walk, and Bullet's own otherwise.
struct KitCompoundPairFunc : btCollisionAlgorithmCreateFunc
{
    btCollisionAlgorithmCreateFunc* original;
    int type0, type1;
    KitCompoundPairFunc(btCollisionAlgorithmCreateFunc* f, int a, int b) : original(f), type0(a), type1(b) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override
    {
        // They walk the first object's children when it is a compound, the
        // second's otherwise.
        const bool firstCompound = type0 == COMPOUND_SHAPE_PROXYTYPE;
        const bool secondCompound = type1 == COMPOUND_SHAPE_PROXYTYPE;
        if (firstCompound && OneChild(w0))
        {
            if (secondCompound && OneChild(w1))
                return new (ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(KitOneChildPairAlgorithm)))
                    KitOneChildPairAlgorithm(ci, w0, w1);
            return new (ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(KitOneChildAlgorithm)))
                KitOneChildAlgorithm(ci, w0, w1, false, !secondCompound);
        }
        if (!firstCompound && OneChild(w1))
            return new (ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(KitOneChildAlgorithm)))
                KitOneChildAlgorithm(ci, w0, w1, true, true);
        return original->CreateCollisionAlgorithm(ci, w0, w1);
    }
};
} // namespace

namespace KitInternal
{
void KitInstallCompoundPairs(KitScene::Impl& scene)
{
    btCollisionConfiguration* configuration = scene.dispatcher.getCollisionConfiguration();
    // The algorithms live in the dispatcher's pool, whose blocks fit the
    // largest of Bullet's own.
    const int block = configuration->getCollisionAlgorithmPool()->getElementSize();
    if (int(std::max(sizeof(KitOneChildAlgorithm), sizeof(KitOneChildPairAlgorithm))) > block)
        return;
    for (int a = 0; a < MAX_BROADPHASE_COLLISION_TYPES; ++a)
        for (int b = 0; b < MAX_BROADPHASE_COLLISION_TYPES; ++b)
        {
            if (a != COMPOUND_SHAPE_PROXYTYPE && b != COMPOUND_SHAPE_PROXYTYPE)
                continue;
            if (btCollisionAlgorithmCreateFunc* original = configuration->getCollisionAlgorithmCreateFunc(a, b))
                scene.pairFuncs.emplace_back(new KitCompoundPairFunc(original, a, b));
        }
    KitUseCompoundPairs(scene, true);
}

bool KitUseCompoundPairs(KitScene::Impl& scene, bool direct)
{
    for (const std::unique_ptr<btCollisionAlgorithmCreateFunc>& f : scene.pairFuncs)
    {
        KitCompoundPairFunc* func = static_cast<KitCompoundPairFunc*>(f.get());
        scene.dispatcher.registerCollisionCreateFunc(func->type0, func->type1, direct ? func : func->original);
    }
    return !scene.pairFuncs.empty();
}
} // namespace KitInternal
