#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <vector>

struct Ray;

// The raycast service the 3D physics module publishes through
// SetRaycastInterface while it runs. Particle systems cast through it from
// their update jobs (Intersect) and the world particle collider from the
// main thread (Raycast); without physics the slot is null and particles
// collide with nothing.
class IRaycast
{
public:
    // One segment of a batch query. The leading word is the caller's own
    // (a particle index, say); the query does not read it.
    struct Segment
    {
        int32_t userData = 0;
        Vector3f start = Vector3f(0, 0, 0);
        Vector3f end = Vector3f(0, 0, 0);
    };

    // The nearest non-trigger hit of segment `segmentIndex`; `bodyInstanceID`
    // is the collider's attached rigid body, or the collider itself when it
    // has none.
    struct SegmentHit
    {
        int32_t segmentIndex = 0;
        Vector3f point = Vector3f(0, 0, 0);
        Vector3f normal = Vector3f(0, 0, 0);
        int32_t colliderInstanceID = 0;
        int32_t bodyInstanceID = 0;
    };

    // The closest hit of a single ray: point, normal and the same two ids.
    struct Hit
    {
        Vector3f point = Vector3f(0, 0, 0);
        Vector3f normal = Vector3f(0, 0, 0);
        int32_t colliderInstanceID = 0;
        int32_t bodyInstanceID = 0;
    };

    virtual ~IRaycast() {}

    // Casts every segment of `segments` against the colliders of the main
    // scene under `layerMask` (static colliders only when `staticOnly`) and
    // appends one record per segment that hit, in segment order, to `hits`
    // (cleared first). Returns the number written. Safe to call from several
    // worker threads at once.
    virtual int Intersect(const std::vector<Segment>& segments, std::vector<SegmentHit>& hits, uint32_t layerMask,
                          bool staticOnly) = 0;

    // The closest hit of `ray` within `maxDistance` under `layerMask`; main
    // thread only.
    virtual bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, Hit& hit) = 0;
};
