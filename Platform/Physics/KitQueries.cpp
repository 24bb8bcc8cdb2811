// The physics kit's queries: rays, overlaps and sweeps of shapes, bodies and scenes.
#include "Platform/Physics/KitInternal.h"

using namespace KitInternal;

namespace KitInternal
{

// The shape a ray or contact result names: the object's own shape, or the
// child of a compound by index.
KitShape* ResultShape(const btCollisionObject* object, int childIndex)
{
    // A compound hit must carry a valid child index; the -1 that the callbacks start from gives
    // null here, which RayAccepts then turns down. For a shape that is not a compound the index is
    // ignored.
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
    // An index past the end leaves faceIndex, u and v as they were. The bound is written as an
    // addition on the left so that an empty index list cannot wrap around.
    if (triangle < 0 || size_t(triangle) * 3 + 2 >= mesh->indices.size() + 0)
        return;
    const btTransform pose = ToBt(shape.GetGlobalPose());
    const btVector3 a = pose * ToBt(mesh->points[mesh->indices[size_t(triangle) * 3]]);
    const btVector3 b = pose * ToBt(mesh->points[mesh->indices[size_t(triangle) * 3 + 1]]);
    const btVector3 c = pose * ToBt(mesh->points[mesh->indices[size_t(triangle) * 3 + 2]]);
    const btVector3 e1 = b - a, e2 = c - a, p = ToBt(hit.point) - a;
    // With p = u e1 + v e2, dotting both sides with e1 and e2 gives two equations in u and v,
    // solved by Cramer's rule. For a = (0,0,0), b = (2,0,0), c = (0,4,0) and p = (1,1,0): d11 = 4,
    // d12 = 0, d22 = 16, p1 = 2, p2 = 4, so the denominator is 64, u = 32/64 = 0.5 and v = 16/64 =
    // 0.25.
    const float d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), p1 = p.dot(e1), p2 = p.dot(e2);
    const float denominator = d11 * d22 - d12 * d12;
    hit.faceIndex = uint32_t(triangle);
    // The denominator is four times the squared area. A triangle squeezed to a line or a point
    // would divide by nearly zero, so it keeps its face index but gets no u and v.
    if (std::fabs(denominator) > 1e-20f)
    {
        hit.u = (d22 * p1 - d12 * p2) / denominator;
        hit.v = (d11 * p2 - d12 * p1) / denominator;
    }
}

// The filter shared by rays and sweeps, so wheels and no-raycast shapes are passed over by both.
// The group is a bit number in a 32-bit mask and must stay below 32.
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
    // The path does not reach the shape between fractions 0 and 1; both callbacks then drop the
    // library's hit.
    kEntryMissed,
    // The one answer that comes with `fraction` and `normal` filled in.
    kEntryMet,
    kEntryStartsInside,
    kEntryNotExact
};

namespace
{
// Double precision, because the quadratics below subtract large, nearly equal squares when a path
// is long and the shape small.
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
    // Infinity lets the first valid offer win, and reads as a miss if none is made.
    double t = std::numeric_limits<double>::infinity();
    Vec3d normal{0, 0, 0};
    bool inside = false;
    // Keeps the earliest entry on the path, in whatever order the parts are tried: offers of 0.6,
    // 0.3 and 0.4 leave 0.3. Fractions outside 0 to 1 and NaN fail the comparisons, and on a tie
    // the first normal stays.
    void Offer(double at, const Vec3d& n)
    {
        if (at >= 0 && at <= 1 && at < t)
        {
            t = at;
            normal = n;
        }
    }
};

// Slab test: the path is inside the box while it is between all three pairs of faces, from the
// latest entry to the earliest exit. With o = (-3,0,0), d = (4,0,0) and h = 1 on each axis, x
// gives t0 = 0.5 and t1 = 1, so the box is entered at 0.5 with normal (-1,0,0).
void EnterBox(const Vec3d& o, const Vec3d& d, const double h[3], Entry& e)
{
    double enter = -std::numeric_limits<double>::infinity(), leave = std::numeric_limits<double>::infinity();
    int axis = -1;
    double side = 0;
    for (int i = 0; i < 3; ++i)
    {
        // A path parallel to these faces never crosses them, and dividing by d[i] would be a
        // division by zero. It either misses the box altogether or is not limited by this axis.
        if (d[i] == 0)
        {
            if (o[i] < -h[i] || o[i] > h[i])
                return;
            continue;
        }
        double t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        // t0 belongs to the face at -h, whose outward normal is negative. When the path runs the
        // other way the two crossings swap, and the entry face is the one at +h.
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
    // The slabs are not all occupied at one time, or the whole box lies behind the start.
    if (enter > leave || leave < 0)
        return;
    // No axis set means the path does not move and begins in the box; a negative entry means the
    // box was entered before the start. A start exactly on a face, moving in, has enter = 0 and
    // still counts as an entry.
    if (axis < 0 || enter < 0)
    {
        e.inside = true;
        return;
    }
    Vec3d n{0, 0, 0};
    n[axis] = side;
    e.Offer(enter, n);
}

// Solves |f + d t| = r, that is a t² + 2 b t + k = 0; b is half the usual coefficient, so the 2
// and 4 of the textbook formula drop out. With f = (-5,0,0), d = (10,0,0) and r = 1: a = 100, b =
// -50, k = 24, disc = 100, and t = (50 - 10) / 100 = 0.4, at x = -1.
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
    // A path of no length has a = 0 and would divide by zero below; a negative discriminant means
    // the line passes the sphere by.
    if (a == 0 || disc < 0)
        return;
    // The smaller root is the way in. It is negative for a sphere behind the start, and Offer
    // drops it.
    const double t = (-b - std::sqrt(disc)) / a;
    e.Offer(t, (f + d * t) * (1 / r));
}

// A capsule of radius r about the segment p-q: the round side, then the two
// end spheres.
void EnterCapsule(const Vec3d& o, const Vec3d& d, const Vec3d& p, const Vec3d& q, double r, Entry& e)
{
    const Vec3d axis = q - p;
    const double length2 = Dot(axis, axis);
    // If both ends coincide there is no axis to divide by, and the end spheres alone describe the
    // shape.
    if (length2 > 0)
    {
        // Components across the axis.
        const Vec3d f = o - p;
        // Taking away the part along the axis turns the endless cylinder into a circle, so the
        // side is solved with the sphere's quadratic.
        const Vec3d fo = f - axis * (Dot(f, axis) / length2);
        const Vec3d dd = d - axis * (Dot(d, axis) / length2);
        const double a = Dot(dd, dd), b = Dot(fo, dd), k = Dot(fo, fo) - r * r;
        const double along = Dot(f, axis) / length2;
        // Only the stretch between the ends is judged here; a start inside a rounded end is found
        // by EnterSphere.
        if (k < 0 && along >= 0 && along <= 1)
        {
            e.inside = true;
            return;
        }
        const double disc = b * b - a * k;
        // With a = 0 the path runs along the axis and cannot enter through the side. With k below
        // 0 it begins within the endless cylinder but beyond an end, so it can only come in
        // through an end sphere.
        if (a > 0 && disc >= 0 && k >= 0)
        {
            const double t = (-b - std::sqrt(disc)) / a;
            // Position of the side hit along the axis, 0 at p and 1 at q; outside that range the
            // cylinder is not part of the capsule.
            const double at = Dot(f + d * t, axis) / length2;
            if (at >= 0 && at <= 1)
                e.Offer(t, (fo + dd * t) * (1 / r));
        }
    }
    // The half of each sphere buried in the cylinder does no harm: a path reaching it has already
    // crossed the side or the other end, and Offer keeps the earlier entry.
    EnterSphere(o, d, p, r, e);
    EnterSphere(o, d, q, r, e);
}
} // namespace

// Moving a sphere against a shape is the same as moving its centre against the shape grown by the
// radius, so `inflate` is simply added to the sizes. A fraction found in the shape's frame holds
// in the world too, since the pose only rotates and shifts. `fraction` and `normal` are written
// only for kEntryMet.
ExactEntry ExactShapeEntry(const KitShape& shape, const btVector3& from, const btVector3& to, float inflate,
                           double& fraction, btVector3& normal)
{
    const int type = shape.GetType();
    if (type != kKitShapeBox && type != kKitShapeSphere && type != kKitShapeCapsule)
        return kEntryNotExact;
    const btTransform pose = ToBt(shape.GetGlobalPose());
    const btMatrix3x3& basis = pose.getBasis();
    const btVector3 lf = pose.invXform(from);
    // The transpose of a rotation is its inverse. The path's direction is turned but not shifted,
    // unlike its start.
    const btVector3 ld = basis.transpose() * (to - from);
    const Vec3d o{lf.x(), lf.y(), lf.z()}, d{ld.x(), ld.y(), ld.z()};
    const double r = inflate;
    Entry e;
    if (type == kKitShapeSphere)
        EnterSphere(o, d, Vec3d{0, 0, 0}, double(shape.GetRadius()) + r, e);
    else if (type == kKitShapeCapsule)
    {
        // The capsule lies along its local Y axis, and its height is the distance between the
        // end-sphere centres, without the rounded ends.
        const double half = 0.5 * double(shape.GetHeight());
        EnterCapsule(o, d, Vec3d{0, -half, 0}, Vec3d{0, half, 0}, double(shape.GetRadius()) + r, e);
    }
    else
    {
        const Vector3f size = shape.GetBoxDimensions();
        // The dimensions serve as half extents: the box reaches from -h to h on each axis.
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
                // k is the axis the edge runs along, i and j the other two, whose signs pick one
                // of its four parallel edges. For k = 0 the edges run from -h[0] to h[0] in x, at
                // y = ±h[1] and z = ±h[2].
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
    // Checked before any entry: the grown box is made of overlapping parts, and a path that begins
    // in one part may enter another without crossing the outer surface.
    if (e.inside)
        return kEntryStartsInside;
    // Written as a negation so that the untouched infinity, and NaN as well, count as a miss.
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
    // Turns a fraction of the path into a distance; fraction 0.25 of a length of 40 is 10. This is
    // in world units only if the caller's direction has unit length.
    float length;
    KitRaycastHit best;
    bool found = false;
    // Not owned. It must be set before a ray is cast in kAll mode, where every accepted hit is
    // appended through it.
    std::vector<KitRaycastHit>* all = nullptr;

    KitRayCallback(Mode m, uint32_t mask, const btVector3& f, const btVector3& t, float len)
        : mode(m), groupMask(mask), from(f), to(t), length(len)
    {
    }
    // Replaces Bullet's own group and mask test. Groups belong to shapes here, and one object may
    // hold several, so the choice waits until the shape is known.
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    // Bullet goes on with the returned fraction as the ray's remaining length. A rejected hit
    // therefore returns the current value unchanged, so that it does not hide what lies behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        int child = -1;
        // For a compound, Bullet marks the result with shape part -1 and puts the child's index in
        // the triangle field. A real mesh triangle has a part of 0 or more.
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
            // The library compares its own approximate fraction with the closest so far. With a
            // closest hit at 0.5000, one reported at 0.4999 whose exact place is 0.5001 gets this
            // far and must be dropped.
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
            // A fraction of 0 leaves no ray to test, so the search ends at the first accepted hit,
            // which need not be the nearest.
            m_closestHitFraction = 0;
            return 0;
        case kClosest:
            best = hit;
            m_closestHitFraction = fraction;
            return fraction;
        case kAll:
            // The fraction is not shortened, so objects farther along are still reported. Hits
            // arrive in the library's order, not by distance.
            all->push_back(hit);
            return m_closestHitFraction;
        }
        return m_closestHitFraction;
    }
};

struct KitSweepCallback : btCollisionWorld::ConvexResultCallback
{
    uint32_t groupMask;
    size_t maxHits;
    // Not owned. It also serves as the record of shapes already reported, so entries present
    // before the sweep count towards the limit and suppress a second hit on the same shape.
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
        // The collision object's user pointer is its actor, so a whole actor is left out before
        // any of its shapes is tested.
        return !exclude || static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer() != exclude;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        int child = -1;
        if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
            child = r.m_localShapeInfo->m_triangleIndex;
        KitShape* shape = ResultShape(r.m_hitCollisionObject, child);
        // Every path returns the fraction unchanged, so a sweep is never cut short by a hit and
        // goes on to report what lies beyond.
        if (!RayAccepts(shape, groupMask) || hits->size() >= maxHits)
            return m_closestHitFraction;
        KitRaycastHit hit;
        hit.shape = shape;
        hit.point = FromBt(r.m_hitPointLocal);
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // For sweeps the distance is a fraction of the motion from 0 to 1, not a length as for
        // rays: 0.25 on a motion of 4 units is 1 unit.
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
                // The exact entry places the sphere's centre; stepping back along the normal by
                // the radius gives the point touched. A centre at x = -1.5 with normal (-1,0,0)
                // and radius 0.5 touches at x = -1.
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
} // namespace KitInternal

// Tests this shape alone, through a temporary collision object that is never added to the world.
// `hit` is written only when the answer is true.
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
    // The pair test runs on two temporary objects, but it needs a world to find its algorithms, so
    // the shape's actor must be in a scene.
    m_Actor->GetScene().GetImpl()->world->contactPairTest(&probe, &self, cb);
    return cb.any;
}

// Sweeps the actor's shapes one at a time, merges their hits to the nearest for each shape struck,
// then sorts, trims and appends them. Entries already in `hits` keep their place and do not count
// towards maxHits.
void KitActor::Sweep(const Vector3f& motion, size_t maxHits, std::vector<KitRaycastHit>& hits) const
{
    if (!Finite(motion))
        return;
    std::vector<KitRaycastHit> all;
    for (KitShape* shape : m_Shapes)
    {
        btCollisionShape* geometry = shape->m_Impl->geometry.get();
        // Bullet can only sweep convex shapes, and the cast below relies on this check; meshes and
        // other concave shapes take no part.
        if (shape->IsTrigger() || !geometry->isConvex())
            continue;
        const btTransform from = ToBt(shape->GetGlobalPose());
        btTransform to = from;
        to.setOrigin(from.getOrigin() + ToBt(motion));
        KitSweepCallback cb;
        cb.groupMask = 0xFFFFFFFFu;
        // No limit while collecting: the hits are not yet in order, and trimming early could lose
        // the nearest.
        cb.maxHits = std::numeric_limits<size_t>::max();
        cb.exclude = this;
        if (shape->GetType() == kKitShapeSphere)
            cb.SweepsSphere(shape->GetRadius(), from.getOrigin(), to.getOrigin());
        std::vector<KitRaycastHit> mine;
        cb.hits = &mine;
        m_Scene->GetImpl()->world->convexSweepTest(static_cast<btConvexShape*>(geometry), from, to, cb);
        for (const KitRaycastHit& h : mine)
        {
            // Two shapes of this actor may strike the same target; with distances 0.6 and 0.4 the
            // 0.4 is kept.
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

namespace
{
// The length a ray is actually cast: the requested one, clipped to where
// it leaves the box around every object of the scene.
float EffectiveRayLength(const btCollisionWorld& world, const Vector3f& origin, float maxDistance)
{
    // Short rays are cast as asked. Only longer ones are clipped, since a hit's place is a
    // fraction of the length and loses precision as the length grows.
    if (maxDistance <= kLongRay)
        return maxDistance;
    btVector3 lo, hi;
    const_cast<btCollisionWorld&>(world).getBroadphase()->getBroadphaseAabb(lo, hi);
    const btVector3 o = ToBt(origin);
    float far = 0;
    for (int i = 0; i < 8; ++i)
    {
        // The three low bits of i choose low or high on x, y and z, which runs through all eight
        // corners. No point of the box is farther from the origin than its farthest corner, so
        // with a unit direction nothing is cut off. For a box from 0 to 10 on each axis, seen from
        // (0,0,0), that is about 17.3, and the ray is cast to 18.3.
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
    // On a miss the caller's `hit` is left untouched.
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
    // Hits are appended to what the vector already holds, unsorted; a caller that needs them by
    // distance must sort them.
    cb.all = &hits;
    m_Impl->world->rayTest(from, to, cb);
}

void KitScene::OverlapSphere(const Vector3f& centre, float radius, uint32_t groupMask,
                             std::vector<KitShape*>& out) const
{
    // Written as a negation so that a NaN radius is refused along with zero and negative ones.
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
    // With true as the last argument the result is read from `any`; OverlapSphere passes false and
    // collects shapes through `out`.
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
    // Coincident ends give no direction to normalise, so the rotation stays the identity and the
    // capsule is in effect a sphere.
    if (halfHeight > 1e-6f)
    {
        axis /= halfHeight * 2.0f;
        const btVector3 up(0, 1, 0);
        const float d = up.dot(axis);
        // Close to straight up or down the cross product nearly vanishes and cannot serve as an
        // axis. Down becomes a half turn about X, up needs no turn. Otherwise, for p0 = (0,0,0)
        // and p1 = (2,0,0), d = 0 and the axis is (0,0,-1), so a quarter turn takes Y onto X,
        // about the centre (1,0,0).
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
    // Bullet's capsule height is the distance between the end centres. The small minimum keeps it
    // above zero when p0 and p1 coincide.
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
    // Must use the same threshold as the choice of shape above: exact placing holds for a sphere's
    // path, and would be wrong for a true capsule.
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
        // Once the list is full nothing more is added; `take` checks again because a single
        // compound can fill it midway.
        if (out->size() >= maxShapes)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        if (!actor || (staticOnly && actor->IsDynamic()))
            return true;
        auto take = [&](KitShape* shape)
        {
            // Only the group is asked about here; no-raycast shapes and wheels are included,
            // unlike in rays and sweeps.
            if (!shape || !(groupMask & (1u << shape->GetGroup())) || out->size() >= maxShapes)
                return;
            Vector3f lo, hi;
            shape->GetWorldBounds(lo, hi);
            // The broad phase works with one box for the whole object, so each shape's own bounds
            // are compared again. Touching counts as overlap: lo.x = 1 against max.x = 1 is taken.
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

// Compares bounding boxes only, so a shape may be listed although its surface does not reach the
// given box. Shapes are appended, and those already in `out` count towards maxShapes.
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
