#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"

// One element of a batched segment query.
struct SegmentQuery
{
    int32_t id;
    Vector3f from;
    Vector3f to;
};

struct BoundsMinMax
{
    Vector3f min;
    Vector3f max;
};

// The box around every endpoint of the batch; an empty batch gives the
// inverted box (+inf ... -inf).
BoundsMinMax BoundsOfSegments(const dynamic_array<SegmentQuery>& segments);
// True when the segment's box touches or overlaps any of the boxes.
bool SegmentBoundsOverlapAny(const SegmentQuery& segment, const AABB* boxes, int count);
