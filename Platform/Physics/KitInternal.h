#pragma once
// The physics kit's own parts, shared by its files (scenes and bodies,
// shapes and wheels, joints, queries, contacts): the state each kit object
// keeps beside Bullet's, the conversions to and from Bullet's types, and the
// helpers more than one part calls. Only the kit's files include it.
#include "Platform/Physics/PhysicsKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include <sparsehash/dense_hash_map>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

// Bullet's compound algorithms ask this global before pairing two child
// shapes: it is how shapes of one body get filters of their own.
typedef bool (*btShapePairCallback)(const btCollisionShape* pShape0, const btCollisionShape* pShape1);
extern btShapePairCallback gCompoundChildShapePairCallback;

namespace
{
inline btVector3 ToBt(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vector3f FromBt(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternionf FromBt(const btQuaternion& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBt(const KitPose& pose)
{
    return btTransform(ToBt(pose.rotation), ToBt(pose.position));
}
inline KitPose FromBt(const btTransform& t)
{
    KitPose pose;
    pose.position = FromBt(t.getOrigin());
    pose.rotation = FromBt(t.getRotation());
    return pose;
}
inline bool Finite(float f)
{
    return std::isfinite(f);
}
inline bool Finite(const Vector3f& v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

// Rays longer than this are clipped to the scene's bounds: Bullet works on
// segments and an end point at the largest float is no point at all.
const float kLongRay = 1e7f;
} // namespace

struct KitMeshData
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> indices;
    std::vector<int> triangleIndices;
    bool convex = false;
    int references = 1;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};
class KitMesh : public KitMeshData
{
};


// ---------------------------------------------------------------------------
// Internal state

struct KitShape::Impl
{
    std::unique_ptr<btCollisionShape> geometry;
    // A static actor's shape is an object of its own in the world; a body's
    // shape is a child of the body's compound.
    std::unique_ptr<btCollisionObject> object;
    int childIndex = -1;
};

struct KitActor::Impl
{
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btDefaultMotionState> motion;
    // The actor's own frame: static actors keep it here; a body's is its
    // centre-of-mass transform times the inverse of this offset.
    btTransform pose = btTransform::getIdentity();
    btTransform centerOfMass = btTransform::getIdentity();
    KitBodyDesc desc;
    float mass = 1.0f;
    bool gravity = true;
    uint32_t freeze = 0;
    // An inertia set by the engine; zero while it follows the shapes.
    btVector3 inertiaOverride = btVector3(0, 0, 0);
};

struct KitJoint::Impl
{
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* bodies[2] = {nullptr, nullptr};
    btTransform comOffsets[2];
    // The force of a break found before the step (the distance joint's).
    float brokenForce = -1.0f;
    // A revolute joint's running angle: Bullet's hinge angle wraps at +-pi,
    // ours goes on across it, so that limits up to two turns apart and a
    // spring's target past a half turn mean what they say. rawAngle is
    // Bullet's reading when running was last brought up to date.
    float rawAngle = 0.0f;
    float runningAngle = 0.0f;
    // The hinge's frames as made, the turn its second frame is given about
    // the axis to move Bullet's zero (see KitHingeLimitWindow), and the
    // sense in which such a turn moves Bullet's reading.
    btTransform frames[2];
    float shift = 0.0f;
    float shiftSense = 1.0f;
};

struct PairKey
{
    const void* a;
    const void* b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};

// The low bits of a pair's hash choose its slot in a table of a power of
// two slots, so both pointers are mixed into all of them (a pointer's own
// low bits are its alignment's zeros).
struct PairKeyHash
{
    size_t operator()(const PairKey& k) const
    {
        const uint64_t a = reinterpret_cast<uintptr_t>(k.a), b = reinterpret_cast<uintptr_t>(k.b);
        uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return size_t(h ^ (h >> 32));
    }
};

inline PairKey MakeKey(const void* a, const void* b)
{
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

struct KitScene::Impl
{
    KitScene* owner = nullptr;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    // The dispatcher's choices of algorithm for pairs of one-shape bodies
    // (KitCompoundPairs.cpp); they outlive the world that asks for them.
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> pairFuncs;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::set<PairKey> ignoredPairs;
    std::vector<KitMaterial> materials;
    std::vector<bool> materialUsed;
    // The touching actor pairs (first actor as first seen), each with the
    // count of the results that last found it touching: the pairs the
    // latest results did not find again have stopped touching. The pairs
    // that go on touching stay in place from step to step, so results that
    // find the same pairs make no entries. `report` is the pair's place
    // among the latest results' reports, or -1.
    struct Touch
    {
        KitActor* actor0;
        KitActor* actor1;
        uint32_t results;
        int report;
    };
    // Open addressed: every touching pair is looked up every step. The
    // empty and erased keys name no actor pair (an actor is never null).
    google::dense_hash_map<PairKey, Touch, PairKeyHash> touching;
    uint32_t resultsCount = 0;
    // And the previous step's trigger overlaps (trigger shape, other shape).
    std::set<std::pair<KitShape*, KitShape*>> triggerOverlaps;
    std::vector<KitShape*> triggers;
    // The wheel shapes of the scene's actors: a step without any passes
    // over the wheels' pass.
    int wheelShapes = 0;
    // Counts the changes to what decides whether two shapes make contacts
    // and with which materials: shapes' groups, trigger flags and material
    // indices, the group rules, ignored pairs and the materials. The pair
    // algorithms keep both for their shapes while it stays the same
    // (KitShapePairRules).
    uint64_t contactSettings = 0;
    void ContactSettingsChanged() { ++contactSettings; }
    float lastStep = 1.0f / 60.0f;
    bool simulated = false;

    Impl()
    {
        touching.set_empty_key(PairKey{nullptr, nullptr});
        touching.set_deleted_key(PairKey{nullptr, reinterpret_cast<const void*>(uintptr_t(1))});
    }

    // Pairs the broad phase found earlier keep their contacts until it looks
    // again; a changed filter rule drops the pairs it no longer allows.
    void Refilter();
};

namespace KitInternal
{
// The kit shape a Bullet shape stands for (its user pointer), or null.
KitShape* ShapeOf(const btCollisionShape* shape);
// Whether two shapes may make contacts (KitContacts.cpp).
bool ShapesCollide(const KitShape& a, const KitShape& b);
// Set while an overlap test runs on this thread (OverlapQueryScope).
extern thread_local bool t_QueryingOverlaps;
struct OverlapQueryScope
{
    bool previous;
    OverlapQueryScope() : previous(t_QueryingOverlaps) { t_QueryingOverlaps = true; }
    ~OverlapQueryScope() { t_QueryingOverlaps = previous; }
};
// The shape a ray or contact result names (KitQueries.cpp).
KitShape* ResultShape(const btCollisionObject* object, int childIndex);
// A shape's geometry and its frame within its actor, and its volume
// (KitShapes.cpp).
btTransform GeometryFrame(const KitShapeDesc& d);
btCollisionShape* MakeGeometry(const KitShapeDesc& d);
float ShapeVolume(const KitShapeDesc& d);
// The length of the step being taken on this thread (KitContacts.cpp).
extern thread_local float gKitStepTime;
// Installs the scene's pair filters and its contact callback on its world
// (KitContacts.cpp).
void KitInstallContactRules(btDiscreteDynamicsWorld& world);
// Has the scene's dispatcher pair compounds of one child without walking
// them (KitCompoundPairs.cpp). KitUseCompoundPairs(scene, false) gives the
// pairs the scene makes from then on Bullet's own algorithms, which pair
// such bodies with the same results (the tests compare the two); it answers
// whether the scene has the direct algorithms at all.
void KitInstallCompoundPairs(KitScene::Impl& scene);
bool KitUseCompoundPairs(KitScene::Impl& scene, bool direct);

// The friction and restitution the contact callback gives every point
// between two shapes whose materials do not depend on the slip, in both
// orders: [0] with shapes[0] as the callback's first object, [1] with
// shapes[1].
struct KitPairMaterials
{
    const btCollisionShape* shapes[2];
    float friction[2];
    float restitution[2];
};
// Set by a pair's algorithm while it adds the points of its two shapes
// (PairMaterialsScope); null otherwise (KitContacts.cpp).
extern thread_local const KitPairMaterials* t_PairMaterials;
struct PairMaterialsScope
{
    const KitPairMaterials* previous;
    explicit PairMaterialsScope(const KitPairMaterials* materials) : previous(t_PairMaterials)
    {
        t_PairMaterials = materials;
    }
    ~PairMaterialsScope() { t_PairMaterials = previous; }
};

// What a pair's algorithm keeps of its two shapes from step to step: whether
// the shape-pair rule lets them make contacts (the compound child filter's
// answer) and, where neither material depends on the slip, the combined
// materials of their points. Both are taken again once the scene's contact
// settings have changed (KitScene::Impl::contactSettings), so the answers
// are always the ones the filter and the callback would give now
// (KitContacts.cpp).
class KitShapePairRules
{
public:
    // The shapes in the order the filter is asked about them.
    KitShapePairRules(const btCollisionShape* first, const btCollisionShape* second);
    // The compound child filter's answer for the two shapes, and the
    // materials the callback may take for their points (null where it works
    // them out itself). Shapes other than the rules' own are asked of the
    // filter.
    bool Allow(const btCollisionShape* first, const btCollisionShape* second, const KitPairMaterials*& materials);

private:
    void Refresh();
    const KitScene::Impl* m_Scene = nullptr;
    uint64_t m_Settings = 0;
    bool m_Collide = true;
    bool m_Fixed = false;
    KitPairMaterials m_Materials;
};

// Collects the other shapes a query object touches (or the first).
struct KitOverlapCallback : btCollisionWorld::ContactResultCallback
{
    const btCollisionObject* query;
    uint32_t groupMask;
    bool stopAtFirst;
    std::vector<KitShape*>* out = nullptr;
    std::set<KitShape*> seen;
    bool any = false;

    KitOverlapCallback(const btCollisionObject* q, uint32_t mask, bool first)
        : query(q), groupMask(mask), stopAtFirst(first)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return !(stopAtFirst && any); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override
    {
        if (cp.getDistance() > 0)
            return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
        KitShape* shape = ShapeOf(other->getCollisionShape());
        if (!shape || !(groupMask & (1u << shape->GetGroup())))
            return 0;
        any = true;
        if (out && seen.insert(shape).second)
            out->push_back(shape);
        return 0;
    }
};
} // namespace KitInternal
