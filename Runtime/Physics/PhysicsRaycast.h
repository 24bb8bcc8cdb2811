#pragma once

#include "Runtime/Core/BaseClasses/IRaycast.h"
#include "Runtime/Core/Threads/SemaphoreLock.h"

// The raycast service of the running physics module: particle segment
// batches from worker threads and single rays from the main thread, against
// the main scene. The shape query over the scene's bounds tree runs
// unlocked; each shape's own ray test is serialised by the service's lock.
class PhysicsRaycast : public IRaycast
{
public:
    // The most shapes one batch considers: the first the scene reports.
    static const size_t kMaxBatchShapes = 256;

    int Intersect(const std::vector<Segment>& segments, std::vector<SegmentHit>& hits, uint32_t layerMask,
                  bool staticOnly) override;
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, Hit& hit) override;

private:
    SemaphoreLock m_Lock;
};

// Creates the service and publishes it through SetRaycastInterface; the
// release clears the slot and deletes it.
void CreatePhysicsRaycastService();
void ReleasePhysicsRaycastService();
