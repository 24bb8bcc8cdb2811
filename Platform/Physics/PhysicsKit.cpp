#include "Platform/Physics/PhysicsKit.h"

#include "Platform/Physics/KitCloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "Platform/Physics/KitHeightField.h"

// Bullet's compound algorithms ask this global before pairing two child
// shapes: it is how shapes of one body get filters of their own.
typedef bool (*btShapePairCallback)(const btCollisionShape* pShape0, const btCollisionShape* pShape1);
extern btShapePairCallback gCompoundChildShapePairCallback;

namespace
{
btVector3 ToBt(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}
Vector3f FromBt(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}
btQuaternion ToBt(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
Quaternionf FromBt(const btQuaternion& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}
btTransform ToBt(const KitPose& pose)
{
    return btTransform(ToBt(pose.rotation), ToBt(pose.position));
}
KitPose FromBt(const btTransform& t)
{
    KitPose pose;
    pose.position = FromBt(t.getOrigin());
    pose.rotation = FromBt(t.getRotation());
    return pose;
}
bool Finite(float f)
{
    return std::isfinite(f);
}
bool Finite(const Vector3f& v)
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

struct PairKeyHash
{
    size_t operator()(const PairKey& k) const
    {
        const size_t a = reinterpret_cast<size_t>(k.a), b = reinterpret_cast<size_t>(k.b);
        return a * 0x9E3779B97F4A7C15ull ^ (b + (a << 6) + (a >> 2));
    }
};

PairKey MakeKey(const void* a, const void* b)
{
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

struct KitScene::Impl
{
    KitScene* owner = nullptr;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::set<PairKey> ignoredPairs;
    std::vector<KitMaterial> materials;
    std::vector<bool> materialUsed;
    // The previous step's touching actor pairs (first actor as first seen)
    // and trigger overlaps (trigger shape, other shape).
    std::unordered_map<PairKey, std::pair<KitActor*, KitActor*>, PairKeyHash> touching;
    std::set<std::pair<KitShape*, KitShape*>> triggerOverlaps;
    std::vector<KitShape*> triggers;
    float lastStep = 1.0f / 60.0f;
    bool simulated = false;

    // Pairs the broad phase found earlier keep their contacts until it looks
    // again; a changed filter rule drops the pairs it no longer allows.
    void Refilter();
};

namespace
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

struct OverlapQueryScope
{
    bool previous;
    OverlapQueryScope() : previous(t_QueryingOverlaps) { t_QueryingOverlaps = true; }
    ~OverlapQueryScope() { t_QueryingOverlaps = previous; }
};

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
} // namespace

void KitScene::Impl::Refilter()
{
    RefilterCallback cb;
    world->getPairCache()->processAllOverlappingPairs(&cb, world->getDispatcher());
}

namespace
{

// The shape a ray or contact result names: the object's own shape, or the
// child of a compound by index.
KitShape* ResultShape(const btCollisionObject* object, int childIndex)
{
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound())
    {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
            return nullptr;
        return ShapeOf(compound->getChildShape(childIndex));
    }
    return ShapeOf(shape);
}

// The triangle's index and the hit's (u, v) inside it: the hit point is
// (1 - u - v) a + u b + v c of the triangle's world corners.
void FillTriangleHit(const KitShape& shape, int triangle, KitRaycastHit& hit)
{
    const KitMesh* mesh = shape.GetMesh();
    if (triangle < 0 || size_t(triangle) * 3 + 2 >= mesh->indices.size() + 0)
        return;
    const btTransform pose = ToBt(shape.GetGlobalPose());
    const btVector3 a = pose * ToBt(mesh->points[mesh->indices[size_t(triangle) * 3]]);
    const btVector3 b = pose * ToBt(mesh->points[mesh->indices[size_t(triangle) * 3 + 1]]);
    const btVector3 c = pose * ToBt(mesh->points[mesh->indices[size_t(triangle) * 3 + 2]]);
    const btVector3 e1 = b - a, e2 = c - a, p = ToBt(hit.point) - a;
    const float d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), p1 = p.dot(e1), p2 = p.dot(e2);
    const float denominator = d11 * d22 - d12 * d12;
    hit.faceIndex = uint32_t(triangle);
    if (std::fabs(denominator) > 1e-20f)
    {
        hit.u = (d22 * p1 - d12 * p2) / denominator;
        hit.v = (d11 * p2 - d12 * p1) / denominator;
    }
}

bool RayAccepts(const KitShape* shape, uint32_t groupMask)
{
    return shape && !(shape->GetFlags() & kKitShapeNoRaycast) && shape->GetType() != kKitShapeWheel &&
           (groupMask & (1u << shape->GetGroup()));
}

// Where a ray (or a sphere of radius `inflate` moving from `from` to `to`)
// first meets a box, a sphere or a capsule, worked out exactly in the
// shape's own frame. The collision library's general convex tests are close
// but not exact: a ray stops a little short of a box's face (by up to a
// thousandth of a unit at ten units out), its normals on round shapes are a
// fraction of a degree off, and a sphere swept past a box's rounded edge
// (the box grown by the sphere's radius) stops short by the box's margin.
// `fraction` is along from-to; `normal` is the unit outward normal of the
// grown shape where it is met. Where the path starts inside, the library's
// own answer is kept; other shape types are never exact here.
enum ExactEntry
{
    kEntryMissed,
    kEntryMet,
    kEntryStartsInside,
    kEntryNotExact
};

namespace
{
struct Vec3d
{
    double x, y, z;
    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
};
Vec3d operator+(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3d operator-(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d operator*(const Vec3d& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The nearest entry so far: its fraction and outward normal, or a start
// inside some part.
struct Entry
{
    double t = std::numeric_limits<double>::infinity();
    Vec3d normal{0, 0, 0};
    bool inside = false;
    void Offer(double at, const Vec3d& n)
    {
        if (at >= 0 && at <= 1 && at < t)
        {
            t = at;
            normal = n;
        }
    }
};

void EnterBox(const Vec3d& o, const Vec3d& d, const double h[3], Entry& e)
{
    double enter = -std::numeric_limits<double>::infinity(), leave = std::numeric_limits<double>::infinity();
    int axis = -1;
    double side = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (d[i] == 0)
        {
            if (o[i] < -h[i] || o[i] > h[i])
                return;
            continue;
        }
        double t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        double s = -1;
        if (t0 > t1)
        {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter)
        {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
    }
    if (enter > leave || leave < 0)
        return;
    if (axis < 0 || enter < 0)
    {
        e.inside = true;
        return;
    }
    Vec3d n{0, 0, 0};
    n[axis] = side;
    e.Offer(enter, n);
}

void EnterSphere(const Vec3d& o, const Vec3d& d, const Vec3d& c, double r, Entry& e)
{
    const Vec3d f = o - c;
    const double a = Dot(d, d), b = Dot(f, d), k = Dot(f, f) - r * r;
    if (k < 0)
    {
        e.inside = true;
        return;
    }
    const double disc = b * b - a * k;
    if (a == 0 || disc < 0)
        return;
    const double t = (-b - std::sqrt(disc)) / a;
    e.Offer(t, (f + d * t) * (1 / r));
}

// A capsule of radius r about the segment p-q: the round side, then the two
// end spheres.
void EnterCapsule(const Vec3d& o, const Vec3d& d, const Vec3d& p, const Vec3d& q, double r, Entry& e)
{
    const Vec3d axis = q - p;
    const double length2 = Dot(axis, axis);
    if (length2 > 0)
    {
        // Components across the axis.
        const Vec3d f = o - p;
        const Vec3d fo = f - axis * (Dot(f, axis) / length2);
        const Vec3d dd = d - axis * (Dot(d, axis) / length2);
        const double a = Dot(dd, dd), b = Dot(fo, dd), k = Dot(fo, fo) - r * r;
        const double along = Dot(f, axis) / length2;
        if (k < 0 && along >= 0 && along <= 1)
        {
            e.inside = true;
            return;
        }
        const double disc = b * b - a * k;
        if (a > 0 && disc >= 0 && k >= 0)
        {
            const double t = (-b - std::sqrt(disc)) / a;
            const double at = Dot(f + d * t, axis) / length2;
            if (at >= 0 && at <= 1)
                e.Offer(t, (fo + dd * t) * (1 / r));
        }
    }
    EnterSphere(o, d, p, r, e);
    EnterSphere(o, d, q, r, e);
}
} // namespace

ExactEntry ExactShapeEntry(const KitShape& shape, const btVector3& from, const btVector3& to, float inflate,
                           double& fraction, btVector3& normal)
{
    const int type = shape.GetType();
    if (type != kKitShapeBox && type != kKitShapeSphere && type != kKitShapeCapsule)
        return kEntryNotExact;
    const btTransform pose = ToBt(shape.GetGlobalPose());
    const btMatrix3x3& basis = pose.getBasis();
    const btVector3 lf = pose.invXform(from);
    const btVector3 ld = basis.transpose() * (to - from);
    const Vec3d o{lf.x(), lf.y(), lf.z()}, d{ld.x(), ld.y(), ld.z()};
    const double r = inflate;
    Entry e;
    if (type == kKitShapeSphere)
        EnterSphere(o, d, Vec3d{0, 0, 0}, double(shape.GetRadius()) + r, e);
    else if (type == kKitShapeCapsule)
    {
        const double half = 0.5 * double(shape.GetHeight());
        EnterCapsule(o, d, Vec3d{0, -half, 0}, Vec3d{0, half, 0}, double(shape.GetRadius()) + r, e);
    }
    else
    {
        const Vector3f size = shape.GetBoxDimensions();
        const double h[3] = {size.x, size.y, size.z};
        if (r <= 0)
            EnterBox(o, d, h, e);
        else
        {
            // The box grown by r: three boxes each grown along one axis, and
            // a capsule about each of the twelve edges (their ends are the
            // rounded corners).
            for (int i = 0; i < 3; ++i)
            {
                double g[3] = {h[0], h[1], h[2]};
                g[i] += r;
                EnterBox(o, d, g, e);
            }
            for (int k = 0; k < 3; ++k)
            {
                const int i = (k + 1) % 3, j = (k + 2) % 3;
                for (double si : {-1.0, 1.0})
                    for (double sj : {-1.0, 1.0})
                    {
                        Vec3d p{0, 0, 0};
                        p[i] = si * h[i];
                        p[j] = sj * h[j];
                        Vec3d q = p;
                        p[k] = -h[k];
                        q[k] = h[k];
                        EnterCapsule(o, d, p, q, r, e);
                    }
            }
        }
    }
    if (e.inside)
        return kEntryStartsInside;
    if (!(e.t <= 1))
        return kEntryMissed;
    fraction = e.t;
    normal = basis * btVector3(btScalar(e.normal.x), btScalar(e.normal.y), btScalar(e.normal.z));
    return kEntryMet;
}

// Reports each accepted hit to a sink; the sink's answer decides whether
// the ray goes on (all), shortens (closest) or stops (any).
struct KitRayCallback : btCollisionWorld::RayResultCallback
{
    enum Mode
    {
        kAny,
        kClosest,
        kAll
    };
    Mode mode;
    uint32_t groupMask;
    btVector3 from, to;
    float length;
    KitRaycastHit best;
    bool found = false;
    std::vector<KitRaycastHit>* all = nullptr;

    KitRayCallback(Mode m, uint32_t mask, const btVector3& f, const btVector3& t, float len)
        : mode(m), groupMask(mask), from(f), to(t), length(len)
    {
    }
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        int child = -1;
        if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
            child = r.m_localShapeInfo->m_triangleIndex;
        KitShape* shape = ResultShape(r.m_collisionObject, child);
        if (!RayAccepts(shape, groupMask))
            return m_closestHitFraction;
        // A box, sphere or capsule hit is placed exactly; one the library
        // met only by falling short is no hit, and one behind the closest so
        // far does not replace it.
        btScalar fraction = r.m_hitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        double exact = 0;
        btVector3 exactNormal;
        const ExactEntry entry = ExactShapeEntry(*shape, from, to, 0.0f, exact, exactNormal);
        if (entry == kEntryMissed)
            return m_closestHitFraction;
        if (entry == kEntryMet)
        {
            if (mode == kClosest && found && exact >= m_closestHitFraction)
                return m_closestHitFraction;
            fraction = btScalar(exact);
            n = exactNormal;
        }
        KitRaycastHit hit;
        hit.shape = shape;
        hit.distance = fraction * length;
        hit.point = FromBt(from.lerp(to, fraction));
        if (n.length2() > 0)
            n.normalize();
        hit.normal = FromBt(n);
        if (shape->GetType() == kKitShapeMesh && r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart >= 0)
            FillTriangleHit(*shape, r.m_localShapeInfo->m_triangleIndex, hit);
        found = true;
        m_collisionObject = r.m_collisionObject;
        switch (mode)
        {
        case kAny:
            best = hit;
            m_closestHitFraction = 0;
            return 0;
        case kClosest:
            best = hit;
            m_closestHitFraction = fraction;
            return fraction;
        case kAll:
            all->push_back(hit);
            return m_closestHitFraction;
        }
        return m_closestHitFraction;
    }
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

// The length of the step the scene being stepped on this thread takes: the
// contact points its narrow phase finds judge their stick or slip over it.
thread_local float gKitStepTime = 0.02f;

// The combined value of a pair. A product of an infinite value and 0 (or a
// value that is not a number) combines to 0, so a contact never gets a
// friction or restitution that is not a number.
float CombineValues(int mode, float x, float y)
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
void CombineMaterial(const KitMaterial& a, const btMatrix3x3& turnA, const KitMaterial& b, const btMatrix3x3& turnB,
                     const btVector3& normal, const btVector3& slip, bool sliding, float& friction,
                     float& restitution)
{
    const int fm = std::max(a.frictionCombine, b.frictionCombine);
    const int rm = std::max(a.restitutionCombine, b.restitutionCombine);
    restitution = CombineValues(rm, a.restitution, b.restitution);
    const float speed = slip.length();
    const float fa = sliding ? a.dynamicFriction : a.staticFriction;
    const float fb = sliding ? b.dynamicFriction : b.staticFriction;
    friction = CombineValues(fm, fa, fb);
    auto anisotropic = [](const KitMaterial& m)
    {
        const Vector3f& d = m.frictionDirection2;
        return (m.flags & kKitMaterialAnisotropic) && d.x * d.x + d.y * d.y + d.z * d.z > 0;
    };
    const bool anisoA = anisotropic(a), anisoB = anisotropic(b);
    if (!anisoA && !anisoB)
        return;
    btVector3 along = anisoA ? turnA * ToBt(a.frictionDirection2) : turnB * ToBt(b.frictionDirection2);
    along -= normal * along.dot(normal);
    if (along.length2() < 1e-8f)
        return;
    along.normalize();
    const float fa2 = anisoA ? (sliding ? a.dynamicFriction2 : a.staticFriction2) : fa;
    const float fb2 = anisoB ? (sliding ? b.dynamicFriction2 : b.staticFriction2) : fb;
    const float second = CombineValues(fm, fa2, fb2);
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

// The shape a contact names: a compound's child or a static object's own
// shape (a mesh's triangle carries no shape of its own).
KitShape* ContactShape(const btCollisionObjectWrapper* wrapper, int index)
{
    if (KitShape* shape = ShapeOf(wrapper->getCollisionShape()))
        return shape;
    return ResultShape(wrapper->getCollisionObject(), index);
}

KitMaterial ShapeMaterial(const KitShape& shape)
{
    KitMaterial material;
    const KitScene& scene = shape.GetActor().GetScene();
    if (!scene.GetMaterial(shape.GetMaterialIndex(), material))
        scene.GetMaterial(0, material);
    return material;
}

// Each contact point the narrow phase finds, new or found again, takes the
// friction and restitution of its two shapes' materials for the slip it has
// now. (A point the collision library only keeps from an earlier step keeps
// what it was given then.)
bool KitContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                     const btCollisionObjectWrapper* w1, int, int index1)
{
    const KitShape* a = ContactShape(w0, index0);
    const KitShape* b = ContactShape(w1, index1);
    if (!a || !b)
        return false;
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    const btRigidBody* b0 = btRigidBody::upcast(o0);
    const btRigidBody* b1 = btRigidBody::upcast(o1);
    // What the forces on each body (gravity among them) add to its speed over
    // the step, and the speeds by the end of the step were the contact not
    // there: a surface's at the point, which turns with its body, and the
    // body's own, that of its centre of mass.
    auto gained = [](const btRigidBody* body)
    { return body ? body->getTotalForce() * (body->getInvMass() * gKitStepTime) : btVector3(0, 0, 0); };
    auto bodySpeed = [&](const btRigidBody* body)
    { return body ? body->getLinearVelocity() + gained(body) : btVector3(0, 0, 0); };
    auto pointSpeed = [&](const btRigidBody* body, const btVector3& at)
    {
        return body ? bodySpeed(body) + body->getAngularVelocity().cross(at - body->getCenterOfMassPosition())
                    : btVector3(0, 0, 0);
    };
    const btVector3& normal = cp.m_normalWorldOnB;
    const btVector3 atPoint = pointSpeed(b0, cp.getPositionWorldOnA()) - pointSpeed(b1, cp.getPositionWorldOnB());
    const btVector3 ofBodies = bodySpeed(b0) - bodySpeed(b1);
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
    const btScalar pressing = -(gained(b0) - gained(b1)).dot(normal);
    auto insideCone = [&](const btVector3& relative, float mu)
    {
        const btScalar along = relative.dot(normal);
        const btScalar approach = std::max(btScalar(0), std::max(pressing, -along));
        return (relative - normal * along).length() <= mu * approach;
    };
    const KitMaterial ma = ShapeMaterial(*a), mb = ShapeMaterial(*b);
    const btMatrix3x3 turnA = ToBt(a->GetGlobalPose()).getBasis(), turnB = ToBt(b->GetGlobalPose()).getBasis();
    float friction = 0, restitution = 0;
    CombineMaterial(ma, turnA, mb, turnB, normal, slip, false, friction, restitution);
    if (!insideCone(atPoint, friction) && !insideCone(ofBodies, friction))
        CombineMaterial(ma, turnA, mb, turnB, normal, slip, true, friction, restitution);
    cp.m_combinedFriction = friction;
    cp.m_combinedRestitution = restitution;
    return true;
}

struct KitSweepCallback : btCollisionWorld::ConvexResultCallback
{
    uint32_t groupMask;
    size_t maxHits;
    std::vector<KitRaycastHit>* hits;
    const KitActor* exclude = nullptr;
    // A swept sphere (radius above 0): its centre's path, along which its
    // hits on boxes, spheres and capsules are placed exactly.
    float sphereRadius = 0.0f;
    btVector3 sphereFrom, sphereTo;
    void SweepsSphere(float radius, const btVector3& from, const btVector3& to)
    {
        sphereRadius = radius;
        sphereFrom = from;
        sphereTo = to;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return !exclude || static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer() != exclude;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        int child = -1;
        if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
            child = r.m_localShapeInfo->m_triangleIndex;
        KitShape* shape = ResultShape(r.m_hitCollisionObject, child);
        if (!RayAccepts(shape, groupMask) || hits->size() >= maxHits)
            return m_closestHitFraction;
        KitRaycastHit hit;
        hit.shape = shape;
        hit.point = FromBt(r.m_hitPointLocal);
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit.distance = r.m_hitFraction;
        if (sphereRadius > 0)
        {
            double exact = 0;
            btVector3 exactNormal;
            const ExactEntry entry = ExactShapeEntry(*shape, sphereFrom, sphereTo, sphereRadius, exact, exactNormal);
            if (entry == kEntryMissed)
                return m_closestHitFraction;
            if (entry == kEntryMet)
            {
                n = exactNormal;
                hit.distance = float(exact);
                hit.point = FromBt(sphereFrom.lerp(sphereTo, btScalar(exact)) - n * sphereRadius);
            }
        }
        if (n.length2() > 0)
            n.normalize();
        hit.normal = FromBt(n);
        // One hit per shape: Bullet may report a shape once per child test.
        for (const KitRaycastHit& h : *hits)
            if (h.shape == shape)
                return m_closestHitFraction;
        hits->push_back(hit);
        return m_closestHitFraction;
    }
};
} // namespace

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
}

KitShape::~KitShape()
{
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
    if (m_Impl->object)
        m_Actor->SyncStaticShape(*this);
    else
        m_Actor->GetScene().GetImpl()->Refilter();
}

void KitShape::SetFlag(uint32_t flag, bool value)
{
    const bool wasTrigger = IsTrigger();
    m_Desc.flags = value ? (m_Desc.flags | flag) : (m_Desc.flags & ~flag);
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

bool KitShape::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const
{
    const float length = std::min(maxDistance, kLongRay);
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + ToBt(direction) * length;
    btCollisionObject probe;
    probe.setCollisionShape(m_Impl->geometry.get());
    probe.setWorldTransform(ToBt(GetGlobalPose()));
    KitRayCallback cb(KitRayCallback::kClosest, 0xFFFFFFFFu, from, to, length);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &probe, m_Impl->geometry.get(),
                                    probe.getWorldTransform(), cb);
    // The shape's own test ignores its no-raycast flag and its group.
    if (!cb.found)
        return false;
    hit = cb.best;
    hit.shape = const_cast<KitShape*>(this);
    return true;
}

bool KitShape::OverlapsSphere(const Vector3f& centre, float radius) const
{
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    btCollisionObject self;
    self.setCollisionShape(m_Impl->geometry.get());
    self.setWorldTransform(ToBt(GetGlobalPose()));
    KitOverlapCallback cb(&probe, 0xFFFFFFFFu, true);
    OverlapQueryScope scope;
    m_Actor->GetScene().GetImpl()->world->contactPairTest(&probe, &self, cb);
    return cb.any;
}

// ---------------------------------------------------------------------------
// Actors

KitActor::KitActor(KitScene& scene, bool dynamic, const KitBodyDesc& body, const KitPose& pose)
    : m_Scene(&scene), m_Dynamic(dynamic), m_Impl(new Impl)
{
    m_Impl->pose = ToBt(pose);
    m_Impl->desc = body;
    m_Impl->mass = body.mass > 0 ? body.mass : 1.0f;
}

KitActor::~KitActor()
{
    btDiscreteDynamicsWorld* world = m_Scene->GetImpl()->world.get();
    std::vector<KitShape*>& triggers = m_Scene->GetImpl()->triggers;
    for (KitShape* shape : m_Shapes)
    {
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

void KitActor::SyncStaticShape(KitShape& shape)
{
    btDiscreteDynamicsWorld* world = m_Scene->GetImpl()->world.get();
    btCollisionObject* object = shape.m_Impl->object.get();
    const bool added = object != nullptr;
    if (!object)
    {
        shape.m_Impl->object.reset(new btCollisionObject);
        object = shape.m_Impl->object.get();
        object->setUserPointer(this);
    }
    else
        world->removeCollisionObject(object);
    object->setCollisionShape(shape.m_Impl->geometry.get());
    object->setWorldTransform(m_Impl->pose * ToBt(shape.m_Desc.localPose) * GeometryFrame(shape.m_Desc));
    int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (shape.IsTrigger())
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    KitMaterial material;
    m_Scene->GetMaterial(shape.m_Desc.materialIndex, material);
    object->setFriction(material.dynamicFriction);
    object->setRestitution(material.restitution);
    (void)added;
    world->addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

// A body's compound is rebuilt from its shapes: the centre of mass is the
// volume-weighted centroid of its solid shapes, and the compound's children
// are placed relative to it so that Bullet's body frame is that centre.
void KitActor::RebuildBody()
{
    btDiscreteDynamicsWorld* world = m_Scene->GetImpl()->world.get();
    btTransform actorPose = ToBt(GetGlobalPose());
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    bool wasSleeping = false;
    if (m_Impl->body)
    {
        linear = m_Impl->body->getLinearVelocity();
        angular = m_Impl->body->getAngularVelocity();
        wasSleeping = m_Impl->body->getActivationState() == ISLAND_SLEEPING;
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
        shape->m_Impl->childIndex = int(i);
        m_Impl->compound->addChildShape(comInverse * ToBt(shape->m_Desc.localPose), shape->m_Impl->geometry.get());
        if (!haveMaterial && !shape->IsTrigger())
            haveMaterial = m_Scene->GetMaterial(shape->m_Desc.materialIndex, firstMaterial);
    }
    btVector3 inertia(0, 0, 0);
    const float mass = m_Impl->desc.kinematic ? 0.0f : m_Impl->mass;
    if (mass > 0 && !m_Impl->inertiaOverride.isZero())
        inertia = m_Impl->inertiaOverride;
    else if (mass > 0 && m_Shapes.size())
        m_Impl->compound->calculateLocalInertia(mass, inertia);
    if (!m_Impl->motion)
        m_Impl->motion.reset(new btDefaultMotionState);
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
        m_Impl->body->setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        m_Impl->body->setLinearVelocity(linear);
        m_Impl->body->setAngularVelocity(angular);
    }
    world->addRigidBody(m_Impl->body.get());
    ApplyBodySettings();
    if (wasSleeping)
        m_Impl->body->setActivationState(ISLAND_SLEEPING);
}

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
    if (it == m_Shapes.end())
        return;
    KitScene::Impl* scene = m_Scene->GetImpl();
    if (shape.m_Impl->object)
        scene->world->removeCollisionObject(shape.m_Impl->object.get());
    scene->triggers.erase(std::remove(scene->triggers.begin(), scene->triggers.end(), &shape), scene->triggers.end());
    for (auto o = scene->triggerOverlaps.begin(); o != scene->triggerOverlaps.end();)
        o = (o->first == &shape || o->second == &shape) ? scene->triggerOverlaps.erase(o) : std::next(o);
    for (auto p = scene->ignoredPairs.begin(); p != scene->ignoredPairs.end();)
        p = (p->a == &shape || p->b == &shape) ? scene->ignoredPairs.erase(p) : std::next(p);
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
    return FromBt(GetImpl()->body ? m_Impl->body->getWorldTransform() * m_Impl->centerOfMass.inverse() : m_Impl->pose);
}

void KitActor::SetGlobalPose(const KitPose& pose)
{
    m_Impl->pose = ToBt(pose);
    if (m_Impl->body)
    {
        const btTransform com = m_Impl->pose * m_Impl->centerOfMass;
        m_Impl->body->setWorldTransform(com);
        m_Impl->body->setInterpolationWorldTransform(com);
        if (m_Impl->motion)
            m_Impl->motion->setWorldTransform(com);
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
    if (!m_Dynamic || !(mass > 0) || !Finite(mass))
        return;
    m_Impl->mass = mass;
    RebuildBody();
}

namespace
{
// A force of a mode as the change of momentum it makes in one step of dt.
btVector3 ImpulseOf(const btVector3& v, int mode, float mass, float dt, bool& isForce)
{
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
        return v * mass;
    case 5:
        isForce = true;
        return v * mass;
    default:
        isForce = true;
        return v;
    }
}
} // namespace

void KitActor::AddForce(const Vector3f& force, int mode)
{
    btRigidBody* body = m_Impl->body.get();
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
    RebuildBody();
    if (!kinematic)
        m_Impl->body->activate(true);
}

void KitActor::SetDamping(float linear, float angular)
{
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
        const float r = 0.5f * std::min(hi.x - lo.x, std::min(hi.y - lo.y, hi.z - lo.z));
        if (r > 0 && (sweptRadius == 0 || r < sweptRadius))
            sweptRadius = r;
    }
    body->setCcdMotionThreshold(sweptRadius);
    body->setCcdSweptSphereRadius(sweptRadius);
    const uint32_t f = m_Impl->freeze;
    body->setLinearFactor(btVector3((f & 2) ? 0 : 1, (f & 4) ? 0 : 1, (f & 8) ? 0 : 1));
    body->setAngularFactor(btVector3((f & 16) ? 0 : 1, (f & 32) ? 0 : 1, (f & 64) ? 0 : 1));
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
    if (m_Impl->body)
        m_Impl->body->activate(true);
}

void KitActor::PutToSleep()
{
    if (m_Impl->body)
    {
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
        const double v = std::min(std::max(double(ShapeVolume(shape->m_Desc)), 1e-9), double(std::numeric_limits<float>::max()));
        const Vector3f& p = shape->m_Desc.localPose.position;
        centroid[0] += double(p.x) * v;
        centroid[1] += double(p.y) * v;
        centroid[2] += double(p.z) * v;
        volume += v;
    }
    m_Impl->centerOfMass = btTransform::getIdentity();
    m_Impl->inertiaOverride = btVector3(0, 0, 0);
    if (volume > 0)
        m_Impl->centerOfMass.setOrigin(
            btVector3(btScalar(centroid[0] / volume), btScalar(centroid[1] / volume), btScalar(centroid[2] / volume)));
    if (totalMass > 0)
        m_Impl->mass = totalMass;
    else if (density > 0 && volume > 0)
        m_Impl->mass = density * volume;
    m_Impl->pose = actorPose;
    RebuildBody();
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
    return Vector3f(inv.x() != 0 ? 1 / inv.x() : 0, inv.y() != 0 ? 1 / inv.y() : 0, inv.z() != 0 ? 1 / inv.z() : 0);
}

void KitActor::SetMassSpaceInertia(const Vector3f& inertia)
{
    if (!m_Dynamic || !Finite(inertia))
        return;
    m_Impl->inertiaOverride = ToBt(inertia);
    if (m_Impl->body && !m_Impl->desc.kinematic)
    {
        m_Impl->body->setMassProps(m_Impl->mass, m_Impl->inertiaOverride);
        m_Impl->body->updateInertiaTensor();
    }
}

void KitActor::SetCollisionsDisabled(bool disabled)
{
    if (disabled == m_CollisionsDisabled)
        return;
    m_CollisionsDisabled = disabled;
    m_Scene->GetImpl()->Refilter();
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

void KitActor::Sweep(const Vector3f& motion, size_t maxHits, std::vector<KitRaycastHit>& hits) const
{
    if (!Finite(motion))
        return;
    std::vector<KitRaycastHit> all;
    for (KitShape* shape : m_Shapes)
    {
        btCollisionShape* geometry = shape->m_Impl->geometry.get();
        if (shape->IsTrigger() || !geometry->isConvex())
            continue;
        const btTransform from = ToBt(shape->GetGlobalPose());
        btTransform to = from;
        to.setOrigin(from.getOrigin() + ToBt(motion));
        KitSweepCallback cb;
        cb.groupMask = 0xFFFFFFFFu;
        cb.maxHits = std::numeric_limits<size_t>::max();
        cb.exclude = this;
        if (shape->GetType() == kKitShapeSphere)
            cb.SweepsSphere(shape->GetRadius(), from.getOrigin(), to.getOrigin());
        std::vector<KitRaycastHit> mine;
        cb.hits = &mine;
        m_Scene->GetImpl()->world->convexSweepTest(static_cast<btConvexShape*>(geometry), from, to, cb);
        for (const KitRaycastHit& h : mine)
        {
            auto same =
                std::find_if(all.begin(), all.end(), [&](const KitRaycastHit& o) { return o.shape == h.shape; });
            if (same == all.end())
                all.push_back(h);
            else if (h.distance < same->distance)
                *same = h;
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const KitRaycastHit& a, const KitRaycastHit& b) { return a.distance < b.distance; });
    if (all.size() > maxHits)
        all.resize(maxHits);
    hits.insert(hits.end(), all.begin(), all.end());
}

// ---------------------------------------------------------------------------
// Scenes

KitScene::KitScene(const Vector3f& gravity) : m_Impl(new Impl)
{
    m_Impl->owner = this;
    m_Impl->world.reset(
        new btDiscreteDynamicsWorld(&m_Impl->dispatcher, &m_Impl->broadphase, &m_Impl->solver, &m_Impl->configuration));
    m_Impl->world->getPairCache()->setOverlapFilterCallback(&s_PairFilter);
    m_Impl->world->setGravity(ToBt(gravity));
    gCompoundChildShapePairCallback = &CompoundChildFilter;
    gContactAddedCallback = &KitContactAdded;
    for (int i = 0; i < 32; ++i)
    {
        m_GroupCollision[i] = 0xFFFFFFFFu;
        for (int j = 0; j < 32; ++j)
            m_ActorGroupFlags[i][j] = 0;
    }
    m_Impl->materials.push_back(KitMaterial());
    m_Impl->materialUsed.push_back(true);
}

KitScene::~KitScene()
{
    KitReleaseSceneCloths(*this);
    while (!m_Joints.empty())
        ReleaseJoint(*m_Joints.back());
    while (!m_Actors.empty())
        ReleaseActor(*m_Actors.back());
}

void KitScene::SetGravity(const Vector3f& gravity)
{
    m_Impl->world->setGravity(ToBt(gravity));
    for (KitActor* actor : m_Actors)
        actor->ApplyBodySettings();
}

Vector3f KitScene::GetGravity() const
{
    return FromBt(m_Impl->world->getGravity());
}

KitActor* KitScene::CreateActor(const KitPose& pose, const std::vector<KitShapeDesc>& shapes, const KitBodyDesc* body)
{
    for (const KitShapeDesc& d : shapes)
        if (!d.IsValid())
            return nullptr;
    if (body && (!Finite(body->mass) || body->mass < 0))
        return nullptr;
    KitActor* actor = new KitActor(*this, body != nullptr, body ? *body : KitBodyDesc(), pose);
    m_Actors.push_back(actor);
    for (const KitShapeDesc& d : shapes)
    {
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
    if (it == m_Actors.end())
        return;
    m_Actors.erase(it);
    // Joints on the actor stop acting; their owners still release them.
    for (KitJoint* joint : m_Joints)
        if (joint->m_Desc.actor[0] == &actor || joint->m_Desc.actor[1] == &actor)
        {
            joint->DropConstraint();
            joint->m_State = kKitJointBroken;
            for (KitActor*& a : joint->m_Desc.actor)
                if (a == &actor)
                    a = nullptr;
        }
    for (auto t = m_Impl->touching.begin(); t != m_Impl->touching.end();)
        t = (t->second.first == &actor || t->second.second == &actor) ? m_Impl->touching.erase(t) : std::next(t);
    for (KitShape* shape : actor.m_Shapes)
    {
        for (auto o = m_Impl->triggerOverlaps.begin(); o != m_Impl->triggerOverlaps.end();)
            o = (o->first == shape || o->second == shape) ? m_Impl->triggerOverlaps.erase(o) : std::next(o);
        for (auto p = m_Impl->ignoredPairs.begin(); p != m_Impl->ignoredPairs.end();)
            p = (p->a == shape || p->b == shape) ? m_Impl->ignoredPairs.erase(p) : std::next(p);
    }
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
        return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer() != self;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        int child = -1;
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
            joint->Sync();
            joint->ApplyForces(dt);
        }
        for (KitActor* actor : m_Actors)
            if (actor->m_Impl->body)
                for (KitShape* shape : actor->m_Shapes)
                    if (shape->GetType() == kKitShapeWheel)
                        shape->StepWheel(dt);
        // One step of exactly dt: the engine's fixed step decides its length.
        gKitStepTime = dt;
        m_Impl->world->stepSimulation(dt, 0, dt);
        m_Impl->lastStep = dt;
        for (KitJoint* joint : m_Joints)
            joint->Project();
        KitStepSceneCloths(*this, dt);
        for (const Start& start : starts)
        {
            btRigidBody* body = start.actor->m_Impl->body.get();
            const KitShape* probe = nullptr;
            for (KitShape* shape : start.actor->m_Shapes)
                if (!shape->IsTrigger())
                {
                    probe = shape;
                    break;
                }
            const btTransform to = body->getWorldTransform();
            const btVector3 motion = to.getOrigin() - start.from.getOrigin();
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
            stopped.setOrigin(a.getOrigin().lerp(b.getOrigin(), cb.m_closestHitFraction));
            body->setWorldTransform(stopped);
            body->setInterpolationWorldTransform(stopped);
            if (body->getMotionState())
                body->getMotionState()->setWorldTransform(stopped);
        }
        for (KitActor* actor : m_Actors)
        {
            btRigidBody* body = actor->m_Impl->body.get();
            const float limit = actor->GetMaxAngularVelocity();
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

    // Touching actor pairs of this step, by differencing with the last.
    std::unordered_map<PairKey, KitContactPair, PairKeyHash> now;
    now.reserve(size_t(world->getDispatcher()->getNumManifolds()));
    std::vector<PairKey> order;
    btDispatcher* dispatcher = world->getDispatcher();
    const float invDt = m_Impl->lastStep > 0 ? 1.0f / m_Impl->lastStep : 0.0f;
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        KitActor* a0 = static_cast<KitActor*>(o0->getUserPointer());
        KitActor* a1 = static_cast<KitActor*>(o1->getUserPointer());
        if (!a0 || !a1 || a0 == a1)
            continue;
        bool any = false;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
            if (manifold->getContactPoint(p).getDistance() <= 0.0f)
                any = true;
        if (!any)
            continue;
        const PairKey key = MakeKey(a0, a1);
        auto found = now.find(key);
        if (found == now.end())
        {
            auto previous = m_Impl->touching.find(key);
            KitContactPair pair;
            pair.actor0 = previous != m_Impl->touching.end() ? previous->second.first : a0;
            pair.actor1 = previous != m_Impl->touching.end() ? previous->second.second : a1;
            found = now.emplace(key, pair).first;
            order.push_back(key);
        }
        KitContactPair& pair = found->second;
        // Points and forces only matter to pairs whose groups want reports;
        // the others are kept for the touch state alone.
        if (!GetActorGroupPairFlags(pair.actor0->GetGroup(), pair.actor1->GetGroup()))
            continue;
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

    std::vector<std::pair<KitContactPair, uint32_t>> reports;
    for (const PairKey& key : order)
    {
        KitContactPair& pair = now[key];
        const bool wasTouching = m_Impl->touching.count(key) != 0;
        const uint32_t wanted = GetActorGroupPairFlags(pair.actor0->GetGroup(), pair.actor1->GetGroup());
        const uint32_t events = (wasTouching ? 0u : uint32_t(kKitTouchStart)) | kKitTouch;
        if (events & wanted)
            reports.push_back(std::make_pair(pair, events & wanted));
    }
    for (const auto& old : m_Impl->touching)
        if (!now.count(old.first))
        {
            KitContactPair pair;
            pair.actor0 = old.second.first;
            pair.actor1 = old.second.second;
            if (GetActorGroupPairFlags(pair.actor0->GetGroup(), pair.actor1->GetGroup()) & kKitTouchEnd)
                reports.push_back(std::make_pair(pair, uint32_t(kKitTouchEnd)));
        }
    m_Impl->touching.clear();
    for (const auto& entry : now)
        m_Impl->touching.emplace(entry.first, std::make_pair(entry.second.actor0, entry.second.actor1));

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
}

namespace
{
// The length a ray is actually cast: the requested one, clipped to where
// it leaves the box around every object of the scene.
float EffectiveRayLength(const btCollisionWorld& world, const Vector3f& origin, float maxDistance)
{
    if (maxDistance <= kLongRay)
        return maxDistance;
    btVector3 lo, hi;
    const_cast<btCollisionWorld&>(world).getBroadphase()->getBroadphaseAabb(lo, hi);
    const btVector3 o = ToBt(origin);
    float far = 0;
    for (int i = 0; i < 8; ++i)
    {
        const btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
        far = std::max(far, (corner - o).length());
    }
    return std::min(maxDistance, far + 1.0f);
}
} // namespace

bool KitScene::RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                          uint32_t groupMask) const
{
    const float length = EffectiveRayLength(*m_Impl->world, origin, maxDistance);
    const btVector3 from = ToBt(origin), to = from + ToBt(direction) * length;
    KitRayCallback cb(KitRayCallback::kAny, groupMask, from, to, length);
    m_Impl->world->rayTest(from, to, cb);
    return cb.found;
}

bool KitScene::RaycastClosest(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groupMask,
                              KitRaycastHit& hit) const
{
    const float length = EffectiveRayLength(*m_Impl->world, origin, maxDistance);
    const btVector3 from = ToBt(origin), to = from + ToBt(direction) * length;
    KitRayCallback cb(KitRayCallback::kClosest, groupMask, from, to, length);
    m_Impl->world->rayTest(from, to, cb);
    if (cb.found)
        hit = cb.best;
    return cb.found;
}

void KitScene::RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groupMask,
                          std::vector<KitRaycastHit>& hits) const
{
    const float length = EffectiveRayLength(*m_Impl->world, origin, maxDistance);
    const btVector3 from = ToBt(origin), to = from + ToBt(direction) * length;
    KitRayCallback cb(KitRayCallback::kAll, groupMask, from, to, length);
    cb.all = &hits;
    m_Impl->world->rayTest(from, to, cb);
}

void KitScene::OverlapSphere(const Vector3f& centre, float radius, uint32_t groupMask,
                             std::vector<KitShape*>& out) const
{
    if (!(radius > 0) || !Finite(radius) || !Finite(centre))
        return;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    KitOverlapCallback cb(&probe, groupMask, false);
    cb.out = &out;
    OverlapQueryScope scope;
    m_Impl->world->contactTest(&probe, cb);
}

bool KitScene::CheckSphere(const Vector3f& centre, float radius, uint32_t groupMask) const
{
    if (!(radius > 0) || !Finite(radius) || !Finite(centre))
        return false;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    KitOverlapCallback cb(&probe, groupMask, true);
    OverlapQueryScope scope;
    m_Impl->world->contactTest(&probe, cb);
    return cb.any;
}

namespace
{
// A capsule between two end-sphere centres, as Bullet's Y-axis capsule and
// the transform that lays it along p0-p1.
btTransform CapsuleFrame(const Vector3f& p0, const Vector3f& p1, float& halfHeight)
{
    const btVector3 a = ToBt(p0), b = ToBt(p1);
    btVector3 axis = b - a;
    halfHeight = axis.length() * 0.5f;
    btQuaternion rotation = btQuaternion::getIdentity();
    if (halfHeight > 1e-6f)
    {
        axis /= halfHeight * 2.0f;
        const btVector3 up(0, 1, 0);
        const float d = up.dot(axis);
        if (d < -0.9999f)
            rotation = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
        else if (d < 0.9999f)
            rotation = btQuaternion(up.cross(axis).normalized(), std::acos(std::max(-1.0f, std::min(1.0f, d))));
    }
    return btTransform(rotation, (a + b) * 0.5f);
}
} // namespace

bool KitScene::CheckCapsule(const Vector3f& p0, const Vector3f& p1, float radius, uint32_t groupMask) const
{
    if (!(radius > 0) || !Finite(radius) || !Finite(p0) || !Finite(p1))
        return false;
    float halfHeight = 0;
    const btTransform frame = CapsuleFrame(p0, p1, halfHeight);
    btCapsuleShape capsule(radius, std::max(halfHeight * 2.0f, 1e-5f));
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    probe.setWorldTransform(frame);
    KitOverlapCallback cb(&probe, groupMask, true);
    OverlapQueryScope scope;
    m_Impl->world->contactTest(&probe, cb);
    return cb.any;
}

void KitScene::CapsuleSweep(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& motion,
                            uint32_t groupMask, size_t maxHits, std::vector<KitRaycastHit>& hits,
                            const KitActor* exclude) const
{
    if (!(radius > 0) || !Finite(radius) || !Finite(p0) || !Finite(p1) || !Finite(motion))
        return;
    float halfHeight = 0;
    const btTransform from = CapsuleFrame(p0, p1, halfHeight);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(motion));
    std::unique_ptr<btConvexShape> shape;
    if (halfHeight > 1e-6f)
        shape.reset(new btCapsuleShape(radius, halfHeight * 2.0f));
    else
        shape.reset(new btSphereShape(radius));
    KitSweepCallback cb;
    cb.groupMask = groupMask;
    cb.maxHits = maxHits;
    cb.hits = &hits;
    cb.exclude = exclude;
    if (halfHeight <= 1e-6f)
        cb.SweepsSphere(radius, from.getOrigin(), to.getOrigin());
    m_Impl->world->convexSweepTest(shape.get(), from, to, cb);
    // The broad phase's order is not the order along the sweep; the callers
    // that keep one hit want the nearest.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const KitRaycastHit& a, const KitRaycastHit& b) { return a.distance < b.distance; });
}

namespace
{
struct KitBoundsCallback : btBroadphaseAabbCallback
{
    uint32_t groupMask;
    bool staticOnly;
    size_t maxShapes;
    std::vector<KitShape*>* out;
    Vector3f min, max;
    bool process(const btBroadphaseProxy* proxy) override
    {
        if (out->size() >= maxShapes)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        if (!actor || (staticOnly && actor->IsDynamic()))
            return true;
        auto take = [&](KitShape* shape)
        {
            if (!shape || !(groupMask & (1u << shape->GetGroup())) || out->size() >= maxShapes)
                return;
            Vector3f lo, hi;
            shape->GetWorldBounds(lo, hi);
            if (lo.x <= max.x && hi.x >= min.x && lo.y <= max.y && hi.y >= min.y && lo.z <= max.z && hi.z >= min.z)
                out->push_back(shape);
        };
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->isCompound())
        {
            const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                take(ShapeOf(compound->getChildShape(i)));
        }
        else
            take(ShapeOf(shape));
        return true;
    }
};
} // namespace

void KitScene::OverlapBounds(const Vector3f& min, const Vector3f& max, uint32_t groupMask, bool staticOnly,
                             size_t maxShapes, std::vector<KitShape*>& out) const
{
    KitBoundsCallback cb;
    cb.groupMask = groupMask;
    cb.staticOnly = staticOnly;
    cb.maxShapes = maxShapes;
    cb.out = &out;
    cb.min = min;
    cb.max = max;
    m_Impl->world->getBroadphase()->aabbTest(ToBt(min), ToBt(max), cb);
}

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
