#include "Runtime/Core/Math/AnimationCurveEditing.h"

#include <cmath>

namespace
{
const float kMinSegmentTime = 0.00001f;

// The slope of a middle key's segment; flat when the segment has no length.
float SegmentSlope(const Keyframe& from, const Keyframe& to)
{
    const float dt = to.time - from.time;
    return std::fabs(dt) > kMinSegmentTime ? (to.value - from.value) / dt : 0.0f;
}

// The slope of an end key's one segment; flat, not a division by zero, when
// its neighbour shares its time (keys set with equal times).
float EndSegmentSlope(const Keyframe& from, const Keyframe& to)
{
    const float dt = to.time - from.time;
    return dt != 0.0f ? (to.value - from.value) / dt : 0.0f;
}
} // namespace

void RecalculateSplineSlope(AnimationCurve& curve, int index, float bias)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    AnimationCurve::KeyframeContainer& keys = curve.GetKeys();
    float slope;
    if (index == 0)
        slope = EndSegmentSlope(keys[0], keys[1]);
    else if (index == count - 1)
        slope = EndSegmentSlope(keys[index - 1], keys[index]);
    else
    {
        const float toPrevious = SegmentSlope(keys[index - 1], keys[index]);
        const float toNext = SegmentSlope(keys[index], keys[index + 1]);
        slope = (1.0f - bias) / 2.0f * toNext + (1.0f + bias) / 2.0f * toPrevious;
    }
    keys[index].inSlope = slope;
    keys[index].outSlope = slope;
    curve.ResetCaches();
}

int AddKeySmoothTangents(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(Keyframe(time, value));
    if (index < 0)
        return -1;
    if (index > 0)
        RecalculateSplineSlope(curve, index - 1, 0.0f);
    RecalculateSplineSlope(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlope(curve, index + 1, 0.0f);
    return index;
}

int MoveCurveKey(AnimationCurve& curve, int index, const Keyframe& key)
{
    const float oldTime = curve.GetKey(index).time;
    curve.RemoveKeyRange(index, index + 1);
    Keyframe moved = key;
    for (const Keyframe& other : curve.GetKeys())
    {
        if (std::fabs(other.time - moved.time) <= kMinSegmentTime)
        {
            moved.time = oldTime;
            break;
        }
    }
    const int at = curve.AddKey(moved);
    if (at >= 0)
        return at;
    // Keys set with equal times can still hold the old time: the moved key
    // goes in after them rather than being dropped.
    AnimationCurve::KeyframeContainer& keys = curve.GetKeys();
    int after = 0;
    while (after < int(keys.size()) && !(keys[after].time > moved.time))
        ++after;
    keys.insert(keys.begin() + after, moved);
    curve.ResetCaches();
    return after;
}
