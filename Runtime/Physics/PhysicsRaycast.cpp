/*
 * Answers ray queries for code that knows only the IRaycast interface, reporting hits as instance
 * IDs. Segment batches gather candidate shapes once with a box around all segments, then test each
 * segment against the shapes whose boxes it overlaps and keep the nearest hit. Single rays go
 * through the physics manager instead. The service object is published in the interface slot by
 * the create function and withdrawn by the release function.
 */
#include "Runtime/Physics/PhysicsRaycast.h"

#include <cmath>

#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// Padding for each box side. A segment along x at y = 0 has no thickness in y; grown, it spans
// -0.00001 to 0.00001.
const float kPhysicsRaycastGrowth = 1e-5f;
// Segments no longer than this are skipped, as dividing by such a length gives no dependable
// direction.
const float kPhysicsRaycastMinLength = 1e-6f;

struct PhysicsRaycastBox
{
    Vector3f min, max;

    void Grow(float by)
    {
        min = min - Vector3f(by, by, by);
        max = max + Vector3f(by, by, by);
    }
    // The comparisons are inclusive, so boxes that just touch count as overlapping.
    bool Overlaps(const PhysicsRaycastBox& o) const
    {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
};

// Sorts the ends per axis, since a segment may run towards smaller coordinates.
PhysicsRaycastBox SegmentBox(const IRaycast::Segment& s)
{
    PhysicsRaycastBox box;
    box.min = Vector3f(std::fmin(s.start.x, s.end.x), std::fmin(s.start.y, s.end.y), std::fmin(s.start.z, s.end.z));
    box.max = Vector3f(std::fmax(s.start.x, s.end.x), std::fmax(s.start.y, s.end.y), std::fmax(s.start.z, s.end.z));
    return box;
}

// The id a hit names as its body: the collider's rigid body, else the
// collider itself.
int32_t BodyOrColliderID(const Collider& collider)
{
    // For a collider without a body, the body and collider IDs of a hit are therefore equal.
    if (Rigidbody* body = collider.GetAttachedRigidbody())
        return body->GetInstanceID();
    return collider.GetInstanceID();
}

PhysicsRaycast* s_PhysicsRaycastService = nullptr;
} // namespace

// Returns the number of hits, at most one per segment and in segment order. Segments that hit
// nothing leave no entry, so match results by segmentIndex, not by position in the list.
int PhysicsRaycast::Intersect(const std::vector<Segment>& segments, std::vector<SegmentHit>& hits, uint32_t layerMask,
                              bool staticOnly)
{
    // Cleared before the early returns, so a reused list holds no hits from an earlier batch.
    hits.clear();
    KitScene* scene = GetPhysicsMainScene();
    if (!scene || segments.empty())
        return 0;

    // One box around the whole batch selects the candidate shapes.
    PhysicsRaycastBox all = SegmentBox(segments[0]);
    // Starting from the first segment, not a zero box, keeps the origin out: x ranges 5 to 7 and 6
    // to 9 give 5 to 9.
    for (const Segment& s : segments)
    {
        const PhysicsRaycastBox box = SegmentBox(s);
        all.min =
            Vector3f(std::fmin(all.min.x, box.min.x), std::fmin(all.min.y, box.min.y), std::fmin(all.min.z, box.min.z));
        all.max =
            Vector3f(std::fmax(all.max.x, box.max.x), std::fmax(all.max.y, box.max.y), std::fmax(all.max.z, box.max.z));
    }
    all.Grow(kPhysicsRaycastGrowth);

    std::vector<KitShape*> shapes;
    shapes.reserve(kMaxBatchShapes);
    scene->OverlapBounds(all.min, all.max, layerMask, staticOnly, kMaxBatchShapes, shapes);
    if (shapes.empty())
        return 0;
    // Bounds are fetched once per shape and reused for every segment; boxes[k] belongs to
    // shapes[k].
    std::vector<PhysicsRaycastBox> boxes(shapes.size());
    for (size_t k = 0; k < shapes.size(); ++k)
    {
        shapes[k]->GetWorldBounds(boxes[k].min, boxes[k].max);
        boxes[k].Grow(kPhysicsRaycastGrowth);
    }

    for (size_t i = 0; i < segments.size(); ++i)
    {
        const Segment& s = segments[i];
        PhysicsRaycastBox box = SegmentBox(s);
        box.Grow(kPhysicsRaycastGrowth);
        const Vector3f delta = s.end - s.start;
        const float length = Magnitude(delta);
        // Written as a negated test so that a NaN length is skipped as well.
        if (!(length > kPhysicsRaycastMinLength))
            continue;
        const Vector3f direction = delta / length;
        bool found = false;
        float nearest = 0.0f;
        SegmentHit best;
        for (size_t k = 0; k < shapes.size(); ++k)
        {
            if (!box.Overlaps(boxes[k]))
                continue;
            KitRaycastHit kit;
            // Held for one shape test at a time, so batches on other threads can take turns
            // between shapes. The result lands in a local record, which needs no lock afterwards.
            m_Lock.Lock();
            const bool hit = shapes[k]->Raycast(s.start, direction, length, kit);
            m_Lock.Unlock();
            if (!hit)
                continue;
            // Triggers and shapes without a collider never stop a segment.
            const Collider* collider = static_cast<const Collider*>(shapes[k]->userData);
            // Skipping here, before nearest changes, keeps a trigger at distance 1 from hiding a
            // wall at distance 3.
            if (!collider || collider->GetIsTrigger() || shapes[k]->IsTrigger())
                continue;
            // With distances 4, 2.5 and 2.5 the second shape replaces the first and the third is
            // dropped, so a tie keeps the earlier shape. The found flag is needed because nearest
            // starts at 0.
            if (found && kit.distance >= nearest)
                continue;
            found = true;
            nearest = kit.distance;
            best.segmentIndex = int32_t(i);
            best.point = kit.point;
            best.normal = kit.normal;
            best.colliderInstanceID = collider->GetInstanceID();
            best.bodyInstanceID = BodyOrColliderID(*collider);
        }
        if (found)
            hits.push_back(best);
    }
    return int(hits.size());
}

// Leaves hit untouched when it returns false. It does not take m_Lock.
bool PhysicsRaycast::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, Hit& hit)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager)
        return false;
    // The manager's rays take a unit direction; a zero direction hits nothing.
    const float length = Magnitude(ray.direction);
    if (!(length > 0.0f))
        return false;
    // Scaling the direction keeps maxDistance in world units: (0, 0, 2) becomes (0, 0, 1), and a
    // limit of 10 still means 10 units.
    PhysicsRay unit = {ray.origin, ray.direction / length};
    RaycastHitRecord record;
    if (!manager->Raycast(unit, maxDistance, record, int(layerMask)) || !record.collider)
        return false;
    hit.point = record.point;
    hit.normal = record.normal;
    hit.colliderInstanceID = record.collider->GetInstanceID();
    hit.bodyInstanceID = BodyOrColliderID(*record.collider);
    return true;
}

void CreatePhysicsRaycastService()
{
    // A second call keeps the published service and its lock.
    if (s_PhysicsRaycastService)
        return;
    s_PhysicsRaycastService = new PhysicsRaycast;
    SetRaycastInterface(s_PhysicsRaycastService);
}

void ReleasePhysicsRaycastService()
{
    // Withdraws the service before deleting it, and leaves the slot alone if another service now
    // occupies it.
    if (GetRaycastInterface() == s_PhysicsRaycastService)
        SetRaycastInterface(nullptr);
    delete s_PhysicsRaycastService;
    s_PhysicsRaycastService = nullptr;
}
