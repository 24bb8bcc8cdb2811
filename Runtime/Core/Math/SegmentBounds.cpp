/*
 * Bounds a batch of segments, and tests one segment's box against a list of boxes.
 */
#include "Runtime/Core/Math/SegmentBounds.h"

#include <cmath>
#include <limits>

BoundsMinMax BoundsOfSegments(const dynamic_array<SegmentQuery>& segments)
{
    const float inf = std::numeric_limits<float>::infinity();
    BoundsMinMax b;
    // Starting inverted lets the first endpoint replace both corners.
    b.min = Vector3f(inf, inf, inf);
    b.max = Vector3f(-inf, -inf, -inf);
    for (const SegmentQuery& s : segments)
    {
        b.min = Min(Min(b.min, s.from), s.to);
        b.max = Max(Max(b.max, s.from), s.to);
    }
    return b;
}

bool SegmentBoundsOverlapAny(const SegmentQuery& segment, const AABB* boxes, int count)
{
    const Vector3f delta = segment.to - segment.from;
    const Vector3f center = segment.from + delta * 0.5f;
    const Vector3f extent = Abs(delta) * 0.5f;
    for (int i = 0; i < count; ++i)
    {
        const AABB& box = boxes[i];
        bool overlaps = true;
        // Boxes overlap when, on each axis, the centres are no further apart than the summed half
        // sizes; one separated axis settles it. Zero boxes give false.
        for (int axis = 0; axis < 3 && overlaps; ++axis)
            overlaps = std::fabs(center[axis] - box.m_Center[axis]) <= extent[axis] + box.m_Extent[axis];
        if (overlaps)
            return true;
    }
    return false;
}
