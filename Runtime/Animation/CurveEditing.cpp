/*
 * Cuts, samples and reshapes keyframe curves, working one component at a time through
 * CurveComponents so that the same code serves floats, vectors and quaternions.
 * CopyAnimationClipRange joins most of it: ExtractCurveRange cuts a piece, with FindNearestKey and
 * SampleKeyAt supplying its two end keys, and AddLoopFrame may close it. Combining goes the other
 * way and merges a float curve into one component of a wider curve. Code that writes keys directly
 * has to finish with ResetCaches, because the curve is not told of such changes.
 */
#include "Runtime/Animation/CurveEditing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"

namespace
{
const float kCurveEditInfinity = std::numeric_limits<float>::infinity();

} // namespace

template <class T> KeyframeTpl<T> SampleKeyAt(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float t)
{
    typedef CurveComponents<T> C;
    KeyframeTpl<T> out;
    out.time = t;
    const float dt = k1.time - k0.time;
    for (int i = 0; i < C::kCount; ++i)
    {
        float v0 = C::Get(k0.value, i), v1 = C::Get(k1.value, i);
        float o0 = C::Get(k0.outSlope, i), i1 = C::Get(k1.inSlope, i);
        float value, slope;
        // A segment without length has no inside: its left key holds.
        float s = dt != 0.0f ? (t - k0.time) / dt : 0.0f;
        if (s < -0.00001f)
        {
            value = v0;
            slope = 0;
        }
        else if (s > 1.00001f)
        {
            value = v1;
            slope = 0;
        }
        else if (std::isinf(o0) || std::isinf(i1))
        {
            // An infinite slope on either side makes the segment stepped: the left value holds
            // through it, and the infinite slopes given to the new key keep it stepped too.
            value = v0;
            slope = kCurveEditInfinity;
        }
        else
        {
            float s2 = s * s, s3 = s2 * s;
            // Slopes are per unit of time, so they are scaled by dt for the unit interval. For
            // keys (0, 0) and (2, 4) with slopes 2 and t = 1, s is 0.5 and the value is 0.5 + 2 -
            // 0.5 = 2.
            value = v0 * (2 * s3 - 3 * s2 + 1) + dt * o0 * (s3 - 2 * s2 + s) + v1 * (-2 * s3 + 3 * s2) +
                    dt * i1 * (s3 - s2);
            float derivative = v0 * (6 * s2 - 6 * s) + dt * o0 * (3 * s2 - 4 * s + 1) + v1 * (-6 * s2 + 6 * s) +
                               dt * i1 * (3 * s2 - 2 * s);
            // The derivative is per unit of s; dividing by dt makes it per unit of time, 4 / 2 = 2
            // in the example above. A very short segment gets a fixed slope in place of the
            // division.
            slope = dt > 0.00000017453293f ? derivative / dt : 5729578.0f;
        }
        C::Get(out.value, i) = value;
        C::Get(out.inSlope, i) = slope;
        C::Get(out.outSlope, i) = slope;
    }
    return out;
}

template <class T> int FindNearestKey(const AnimationCurveTpl<T>& curve, float t)
{
    const auto& keys = curve.GetKeys();
    int n = int(keys.size());
    int lo = 0, hi = n;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (keys[mid].time < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Here lo is the first key not earlier than t. An empty curve also ends in this branch and
    // yields -1, so callers check for keys before they index with the result.
    if (lo >= n)
        return n - 1;
    if (lo == 0)
        return 0;
    // With keys at 0, 1 and 3 and t = 2, lo is 2 and both distances are 1; the strict comparison
    // then picks index 1.
    return std::fabs(t - keys[lo].time) < std::fabs(t - keys[lo - 1].time) ? lo : lo - 1;
}

template <class T>
bool ExtractCurveRange(const AnimationCurveTpl<T>& curve, AnimationCurveTpl<T>& out, float begin, float end)
{
    const auto& keys = curve.GetKeys();
    const int n = int(keys.size());
    if (n < 2)
        return false;
    const float first = keys[0].time, last = keys[n - 1].time;
    const float a = std::min(std::max(begin, first), last);
    const float b = std::min(std::max(end, first), last);
    // Written as a negated comparison so that a NaN bound is refused along with a range shorter
    // than 0.001.
    if (!(std::fabs(a - b) >= 0.001f))
        return false;
    typename AnimationCurveTpl<T>::KeyframeContainer result(kMemAnimation);
    // An end within 0.001 of an existing key takes that key whole, with its own time and slopes,
    // so no near-duplicate is sampled right beside it.
    auto endKey = [&](float at)
    {
        int nearest = FindNearestKey(curve, at);
        if (std::fabs(keys[nearest].time - at) < 0.001f)
            return keys[nearest];
        int segment = 0;
        // The bound stops segment at n - 2 at the latest, so keys[segment + 1] exists even when
        // the end lies on the last key.
        while (segment + 2 < n && keys[segment + 1].time <= at)
            ++segment;
        return SampleKeyAt(keys[segment], keys[segment + 1], at);
    };
    KeyframeTpl<T> startKey = endKey(a);
    KeyframeTpl<T> stopKey = endKey(b);
    result.push_back(startKey);
    // Compared with the end keys' own times, not with a and b: a reused key can lie slightly
    // inside the range and would otherwise be added a second time.
    for (int i = 0; i < n; ++i)
        if (keys[i].time > startKey.time && keys[i].time < stopKey.time)
            result.push_back(keys[i]);
    result.push_back(stopKey);
    // For keys at 0, 1 and 2 and the range 0.5 to 3, the result has keys at 0, 0.5 and 1.5. The
    // requested begin is subtracted, not the clamped one, so a range starting before the curve
    // keeps its leading gap.
    for (auto& key : result)
        key.time -= begin;
    // Only the keys are handed over. The wrap modes of out stay as they were, so a caller that
    // cares sets them itself.
    out.GetKeys() = result;
    out.ResetCaches();
    return true;
}

// Gives a key one slope for both sides, which also replaces a stepped slope. The end keys take the
// slope of their only segment; an inner key blends its two neighbours by bias. With slopes 1
// before and 3 after, bias 0 gives 2 and bias 1 gives 1. An index outside the curve changes
// nothing.
template <class T> void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int index, float bias)
{
    typedef CurveComponents<T> C;
    auto& keys = curve.GetKeys();
    const int n = int(keys.size());
    if (n < 2 || index < 0 || index >= n)
        return;
    for (int c = 0; c < C::kCount; ++c)
    {
        float slope;
        auto segment = [&](int from, int to, bool threshold)
        {
            float dt = keys[to].time - keys[from].time;
            if (threshold ? !(std::fabs(dt) > 0.00001f) : dt == 0.0f)
                return 0.0f;
            return (C::Get(keys[to].value, c) - C::Get(keys[from].value, c)) / dt;
        };
        if (index == 0)
            slope = segment(0, 1, false);
        else if (index == n - 1)
            slope = segment(n - 2, n - 1, false);
        else
            slope = (1 - bias) / 2 * segment(index, index + 1, true) + (1 + bias) / 2 * segment(index - 1, index, true);
        C::Get(keys[index].inSlope, c) = slope;
        C::Get(keys[index].outSlope, c) = slope;
    }
    curve.ResetCaches();
}

template <class T> void RecalculateLoopSplineSlope(AnimationCurveTpl<T>& curve, int index, float bias)
{
    typedef CurveComponents<T> C;
    auto& keys = curve.GetKeys();
    const int n = int(keys.size());
    if (n < 2 || index < 0 || index >= n)
        return;
    // The last key of a loop repeats the first, so the neighbours across the seam are the
    // second-last key and key 1.
    int previous = index == 0 ? n - 2 : index - 1;
    int next = index == n - 1 ? 1 : index + 1;
    // With two keys those indices would name the key itself, so the other key serves as both
    // neighbours.
    if (n == 2)
        previous = next = 1 - index;
    for (int c = 0; c < C::kCount; ++c)
    {
        float d1 = keys[index].time - keys[previous].time;
        float d2 = keys[next].time - keys[index].time;
        float s1 = std::fabs(d1) > 0.00001f ? (C::Get(keys[index].value, c) - C::Get(keys[previous].value, c)) / d1 : 0;
        float s2 = std::fabs(d2) > 0.00001f ? (C::Get(keys[next].value, c) - C::Get(keys[index].value, c)) / d2 : 0;
        float slope = (1 - bias) / 2 * s2 + (1 + bias) / 2 * s1;
        C::Get(keys[index].inSlope, c) = slope;
        C::Get(keys[index].outSlope, c) = slope;
    }
    curve.ResetCaches();
}

// The time has to lie after the last key, because the second recalculation takes the final index
// for the added key. The slopes copied here are provisional: both ends of the loop are
// recalculated once the key is in place.
template <class T> void AddLoopFrame(AnimationCurveTpl<T>& curve, float time)
{
    if (curve.GetKeyCount() < 2)
        return;
    KeyframeTpl<T> key;
    key.time = time;
    key.value = curve.GetKey(0).value;
    key.inSlope = curve.GetKey(0).outSlope;
    key.outSlope = curve.GetKey(0).outSlope;
    curve.AddKey(key);
    RecalculateLoopSplineSlope(curve, 0, 0.0f);
    RecalculateLoopSplineSlope(curve, curve.GetKeyCount() - 1, 0.0f);
}

namespace
{
float CurveEditDot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
Quaternionf CurveEditNegate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, -q.w);
}
} // namespace

// A quaternion and its negation are the same rotation, but blending components between opposite
// signs takes the long way round. Key 0 is first matched to the last key, then every key to the
// one before it, in ascending order since each test relies on the sign already settled for its
// predecessor. Slopes follow in a second pass because they depend on the neighbours' final signs.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    auto& keys = curve.GetKeys();
    const int n = int(keys.size());
    if (n < 2)
        return;
    if (CurveEditDot(keys[0].value, keys[n - 1].value) < 0)
        keys[0].value = CurveEditNegate(keys[0].value);
    for (int i = 1; i < n; ++i)
        if (CurveEditDot(keys[i].value, keys[i - 1].value) < 0)
            keys[i].value = CurveEditNegate(keys[i].value);
    for (int i = 0; i < n; ++i)
        RecalculateSplineSlopeT(curve, i, 0.0f);
}

void EnsureQuaternionLoopContinuity(AnimationCurveQuat& curve)
{
    auto& keys = curve.GetKeys();
    const int n = int(keys.size());
    if (n < 2)
        return;
    // The closing key was copied from the first key and may have the opposite sign to the key it
    // now follows.
    if (CurveEditDot(keys[n - 1].value, keys[n - 2].value) < 0)
        keys[n - 1].value = CurveEditNegate(keys[n - 1].value);
    RecalculateLoopSplineSlope(curve, n - 1, 0.0f);
}

namespace
{
// A value and slopes of a float curve at a time, for combining.
Keyframe FloatKeyAt(const AnimationCurve& curve, float t)
{
    const auto& keys = curve.GetKeys();
    const int n = int(keys.size());
    Keyframe k(t, 0.0f);
    if (n == 0)
        return k;
    if (n == 1)
    {
        k.value = keys[0].value;
        return k;
    }
    int nearest = FindNearestKey(curve, t);
    // On an existing key the key itself is returned, which preserves differing in and out slopes;
    // a sampled key has the same slope on both sides.
    if (std::fabs(keys[nearest].time - t) <= 0.000002f)
        return keys[nearest];
    int segment = 0;
    while (segment + 2 < n && keys[segment + 1].time <= t)
        ++segment;
    return SampleKeyAt(keys[segment], keys[segment + 1], t);
}

// Merges in two passes so that both curves end up with keys at the same times. The target first
// gains a key at each float key time it lacks, sampled from itself so that its other components
// keep their course, and then component c of every key is read from the float curve. Component 0
// also brings the wrap modes.
template <class T> void CombineComponent(const AnimationCurve& curve, int c, AnimationCurveTpl<T>& target)
{
    typedef CurveComponents<T> C;
    if (c < 0 || c >= C::kCount)
        return;
    if (c == 0)
    {
        target.SetPreWrapMode(curve.GetPreWrapMode());
        target.SetPostWrapMode(curve.GetPostWrapMode());
    }
    auto& keys = target.GetKeys();
    if (!keys.empty())
    {
        for (const Keyframe& fk : curve.GetKeys())
        {
            KeyframeTpl<T> inserted;
            const int n = int(keys.size());
            if (n < 2)
            {
                inserted = keys[0];
                inserted.time = fk.time;
            }
            else
            {
                int segment = 0;
                while (segment + 2 < n && keys[segment + 1].time <= fk.time)
                    ++segment;
                // A key at this time already exists; the second pass fills in its component.
                if (std::fabs(keys[segment].time - fk.time) <= 0.000002f ||
                    std::fabs(keys[segment + 1].time - fk.time) <= 0.000002f)
                    continue;
                inserted = SampleKeyAt(keys[segment], keys[segment + 1], fk.time);
            }
            target.AddKey(inserted);
        }
        // This covers the target's older keys too. Where the float curve has no keys of its own,
        // before its start or after its end, they get its end value with flat slopes.
        for (auto& vk : keys)
        {
            Keyframe fk = FloatKeyAt(curve, vk.time);
            C::Get(vk.value, c) = fk.value;
            C::Get(vk.inSlope, c) = fk.inSlope;
            C::Get(vk.outSlope, c) = fk.outSlope;
        }
    }
    else
    {
        // The first component merged into an empty target lays down the keys, and the other
        // components stay zero until their own curves are combined.
        for (const Keyframe& fk : curve.GetKeys())
        {
            KeyframeTpl<T> key;
            key.time = fk.time;
            key.value = CurveZero<T>();
            key.inSlope = CurveZero<T>();
            key.outSlope = CurveZero<T>();
            C::Get(key.value, c) = fk.value;
            C::Get(key.inSlope, c) = fk.inSlope;
            C::Get(key.outSlope, c) = fk.outSlope;
            keys.push_back(key);
        }
    }
    target.ResetCaches();
}
} // namespace

void CombineVector3CurveComponent(const AnimationCurve& curve, int component, Vector3Curve& target)
{
    CombineComponent(curve, component, target);
}

void CombineQuaternionCurveComponent(const AnimationCurve& curve, int component, AnimationCurveQuat& target)
{
    CombineComponent(curve, component, target);
}

// The two clips must be different objects, since the loops append to the target's lists while
// walking the source's. Curves that ExtractCurveRange refuses are left out of the target.
void CopyAnimationClipRange(AnimationClip& source, AnimationClip& target, float a, float b, bool addLoopFrame)
{
    const float lo = std::min(a, b), hi = std::max(a, b);
    // The loop key comes one sample after the cut ends. A range from 1 to 2 at 30 samples per
    // second puts it at about 1.033, counted from the new start.
    const float loopTime = (hi - lo) + 1.0f / source.GetSampleRate();
    for (RotationCurveRecord& record : source.GetRotationCurves())
    {
        RotationCurveRecord copy;
        copy.path = record.path;
        if (!ExtractCurveRange(record.curve, copy.curve, lo, hi))
            continue;
        copy.curve.SetPreWrapMode(1);
        copy.curve.SetPostWrapMode(1);
        if (addLoopFrame)
        {
            AddLoopFrame(copy.curve, loopTime);
            // Runs after AddLoopFrame because it corrects the sign of the key just added.
            EnsureQuaternionLoopContinuity(copy.curve);
        }
        target.GetRotationCurves().push_back(copy);
    }
    for (int list = 0; list < 2; ++list)
    {
        auto& from = list == 0 ? source.GetPositionCurves() : source.GetScaleCurves();
        auto& to = list == 0 ? target.GetPositionCurves() : target.GetScaleCurves();
        for (Vector3CurveRecord& record : from)
        {
            Vector3CurveRecord copy;
            copy.path = record.path;
            if (!ExtractCurveRange(record.curve, copy.curve, lo, hi))
                continue;
            copy.curve.SetPreWrapMode(1);
            copy.curve.SetPostWrapMode(1);
            if (addLoopFrame)
                AddLoopFrame(copy.curve, loopTime);
            to.push_back(copy);
        }
    }
    for (FloatCurve& record : source.GetFloatCurves())
    {
        FloatCurve copy;
        copy.path = record.path;
        copy.attribute = record.attribute;
        copy.classID = record.classID;
        copy.script = record.script;
        if (!ExtractCurveRange(record.curve, copy.curve, lo, hi))
            continue;
        copy.curve.SetPreWrapMode(1);
        copy.curve.SetPostWrapMode(1);
        if (addLoopFrame)
            AddLoopFrame(copy.curve, loopTime);
        target.GetFloatCurves().push_back(copy);
    }
}

// The header only declares these templates, so other sources can link only against the types
// instantiated here; a further value type needs its own line below and a CurveComponents
// specialization.
#define KORVA_INSTANTIATE_CURVE_EDITS(T)                                                                               \
    template KeyframeTpl<T> SampleKeyAt(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);                          \
    template int FindNearestKey(const AnimationCurveTpl<T>&, float);                                                   \
    template bool ExtractCurveRange(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float);                 \
    template void AddLoopFrame(AnimationCurveTpl<T>&, float);                                                          \
    template void RecalculateSplineSlopeT(AnimationCurveTpl<T>&, int, float);                                          \
    template void RecalculateLoopSplineSlope(AnimationCurveTpl<T>&, int, float);
KORVA_INSTANTIATE_CURVE_EDITS(float)
KORVA_INSTANTIATE_CURVE_EDITS(Vector3f)
KORVA_INSTANTIATE_CURVE_EDITS(Quaternionf)
