/*
 * Samples, searches and edits keyframe curves whose keys must stand in ascending time, because
 * lookups are binary searches or short walks from a remembered key. Evaluate and EvaluateClamped
 * first try the cubic held in their own cache; on a miss inside the keyed range they find the
 * segment with LocateSegment, load it with FillSegmentCache and finish in EvaluateCache.
 * EvaluateUncached solves the Hermite form directly and takes only a search hint from the
 * evaluation cache. A cached cubic stays in use until its time range is left, so the methods here
 * that change keys or wrap modes reset both caches.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Serves both as the slope value that marks a step and as the open end of a cached constant
// stretch.
const float kInfinity = std::numeric_limits<float>::infinity();

// Per-component access, so one implementation serves every value type.
inline int ComponentCount(const float&)
{
    return 1;
}
inline int ComponentCount(const Vector3f&)
{
    return 3;
}
inline int ComponentCount(const Quaternionf&)
{
    return 4;
}
// The mutable overloads return a reference so that loops can assign one component in place; the
// const ones return a copy. A float has a single component, so its index is ignored.
inline float& Component(float& v, int)
{
    return v;
}
inline float Component(const float& v, int)
{
    return v;
}
inline float& Component(Vector3f& v, int i)
{
    return v[i];
}
inline float Component(const Vector3f& v, int i)
{
    return v[i];
}
inline float& Component(Quaternionf& v, int i)
{
    return v[i];
}
inline float Component(const Quaternionf& v, int i)
{
    return v[i];
}

// Only positive infinity counts as a step; negative infinity does not match.
inline bool IsStepSlope(float s)
{
    return s == kInfinity;
}

// Quaternion segments step as a whole when any component is stepped; the
// other types step component by component.
template <class T> struct WholeValueSteps
{
    static const bool value = false;
};
template <> struct WholeValueSteps<Quaternionf>
{
    static const bool value = true;
};

// One stepped component on either side of the segment is enough. Callers pass the left key's
// outSlope and the right key's inSlope.
template <class T> bool AnyStepped(const T& outSlope, const T& inSlope)
{
    for (int i = 0; i < ComponentCount(outSlope); ++i)
        if (IsStepSlope(Component(outSlope, i)) || IsStepSlope(Component(inSlope, i)))
            return true;
    return false;
}

// First index whose key time is not less than the given time, or the key count when there is none.
// For key times 0, 1, 2 and time 1 it gives 1, where UpperBound gives 2.
template <class K> int LowerBound(const K& keys, float time)
{
    int lo = 0, hi = int(keys.size());
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (keys[mid].time < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// First index whose key time is greater than the given time, or the key count when there is none.
// The key before it is therefore the last one at or before that time.
template <class K> int UpperBound(const K& keys, float time)
{
    int lo = 0, hi = int(keys.size());
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (time < keys[mid].time)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
} // namespace

// A script code other than loop or ping-pong becomes clamp, so it reads back through
// InternalToScriptWrap as clamp-forever and not as the number passed in.
template <class T> int AnimationCurveTpl<T>::ScriptToInternalWrap(int scriptWrapMode)
{
    if (scriptWrapMode == kScriptWrapLoop)
        return kCurveWrapRepeat;
    if (scriptWrapMode == kScriptWrapPingPong)
        return kCurveWrapPingPong;
    return kCurveWrapClamp;
}

template <class T> int AnimationCurveTpl<T>::InternalToScriptWrap(int internalCode)
{
    if (internalCode == kCurveWrapPingPong)
        return kScriptWrapPingPong;
    if (internalCode == kCurveWrapRepeat)
        return kScriptWrapLoop;
    return kScriptWrapClampForever;
}

template <class T> void AnimationCurveTpl<T>::SetPreWrapMode(int scriptWrapMode)
{
    m_PreInfinity = ScriptToInternalWrap(scriptWrapMode);
    // A cached stretch outside the keys was built under the old mode. After clamping past the end,
    // for example, the cache covers everything from the last key on and would keep answering with
    // the end value.
    ResetCaches();
}

template <class T> void AnimationCurveTpl<T>::SetPostWrapMode(int scriptWrapMode)
{
    m_PostInfinity = ScriptToInternalWrap(scriptWrapMode);
    ResetCaches();
}

template <class T> void AnimationCurveTpl<T>::GetRange(float* first, float* last) const
{
    // The reversed range makes the first comparison in SegmentIndexAt succeed for an empty curve,
    // which then reports no segment.
    if (m_Curve.empty())
    {
        *first = kInfinity;
        *last = -kInfinity;
        return;
    }
    *first = m_Curve[0].time;
    *last = m_Curve.back().time;
}

template <class T> int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    ResetCaches();
    const int at = LowerBound(m_Curve, key.time);
    // The key at this index is the first one not earlier than the new key, so if it is not later
    // either, the time is taken. Written as a negation, the test also refuses a NaN time once the
    // curve has a key.
    if (at < int(m_Curve.size()) && !(m_Curve[at].time > key.time))
        return -1;
    m_Curve.insert(m_Curve.begin() + at, key);
    return at;
}

template <class T> int AnimationCurveTpl<T>::RemoveKeyRange(int first, int last)
{
    ResetCaches();
    // The range is half-open, so equal bounds are valid and remove nothing. With five keys,
    // removing 1 to 3 leaves the old keys 0, 3 and 4 and returns 3. A bad range is logged and the
    // unchanged count returned.
    if (first < 0 || last < first || last > int(m_Curve.size()))
    {
        ErrorString("AnimationCurve: key range to remove is outside the curve");
        return int(m_Curve.size());
    }
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    return int(m_Curve.size());
}

template <class T> void AnimationCurveTpl<T>::ScaleTimeAxis(float factor)
{
    ResetCaches();
    // A factor that is not positive and finite, or one that would turn a
    // finite time or slope infinite (a finite slope divided into +infinity
    // would read as a stepped key) or fold two key times into one, would
    // break the curve: it is refused and the curve left as it is.
    bool usable = factor > 0.0f && std::isfinite(factor);
    // This pass only checks. Nothing is written until every key has passed, so a refusal cannot
    // leave the curve half scaled.
    for (size_t k = 0; usable && k < m_Curve.size(); ++k)
    {
        const Keyframe& key = m_Curve[k];
        const float time = key.time * factor;
        if (std::isfinite(key.time) && !std::isfinite(time))
            usable = false;
        // Rounding or underflow can make two distinct times equal after scaling. Keys that already
        // share a time are not held against the factor.
        if (k > 0 && m_Curve[k - 1].time < key.time && !(m_Curve[k - 1].time * factor < time))
            usable = false;
        // Infinite slopes are skipped: divided by a positive finite factor they stay infinite, so
        // stepped keys remain stepped.
        for (int i = 0; usable && i < ComponentCount(key.value); ++i)
            for (float slope : {Component(key.inSlope, i), Component(key.outSlope, i)})
                if (std::isfinite(slope) && !std::isfinite(slope / factor))
                    usable = false;
    }
    if (!usable)
    {
        ErrorString("AnimationCurve: time axis scale must be positive and keep every key time and slope finite");
        return;
    }
    for (Keyframe& key : m_Curve)
    {
        // Slopes are value per unit of time, so they shrink as time stretches: with factor 2, a
        // key at time 1 with slope 3 moves to time 2 with slope 1.5.
        key.time *= factor;
        for (int i = 0; i < ComponentCount(key.value); ++i)
        {
            Component(key.inSlope, i) /= factor;
            Component(key.outSlope, i) /= factor;
        }
    }
}

template <class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float begin, float end, const T& value) const
{
    // The index is left alone, so the next LocateSegment on this cache still starts from the last
    // real segment.
    cache.time = begin;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = CurveZero<T>();
    cache.coeff[3] = value;
}

template <class T> T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float time)
{
    // Time is counted from the start of the cached range, which keeps the cubic valid when
    // FillSegmentCache has moved that range by an offset.
    const float x = time - cache.time;
    T r;
    for (int i = 0; i < ComponentCount(r); ++i)
        Component(r, i) =
            ((Component(cache.coeff[0], i) * x + Component(cache.coeff[1], i)) * x + Component(cache.coeff[2], i)) * x +
            Component(cache.coeff[3], i);
    return r;
}

// Finds the keys on either side of t, trying up to three segments forwards or backwards from the
// cached index before a full binary search. The hint is bounds-checked and compared with the
// current keys, so an old index costs time but not correctness. The curve must not be empty, which
// the callers rule out first.
template <class T> void AnimationCurveTpl<T>::LocateSegment(const Cache& cache, float t, int* left, int* right) const
{
    const int n = int(m_Curve.size());
    const int k = cache.index;
    if (k != -1 && k >= 0 && k < n)
    {
        if (t > m_Curve[k].time)
        {
            for (int j = 0; j < 3; ++j)
            {
                const int a = k + j + 1;
                if (a < n && t < m_Curve[a].time)
                {
                    *left = a - 1;
                    *right = std::min(a, n - 1);
                    return;
                }
            }
        }
        else
        {
            for (int j = 0; j < 3; ++j)
            {
                const int i = k - j;
                if (i >= 0 && m_Curve[i].time <= t)
                {
                    *left = i;
                    *right = std::min(i + 1, n - 1);
                    return;
                }
            }
        }
    }
    // A time exactly on a key belongs to the segment that starts there. Before the first key both
    // results are 0, and at or after the last key both are the last index.
    const int p = UpperBound(m_Curve, t);
    *left = std::max(p - 1, 0);
    *right = std::min(p, n - 1);
}

template <class T> void AnimationCurveTpl<T>::FillSegmentCache(Cache& cache, int l, int r, float timeOffset) const
{
    const Keyframe& k0 = m_Curve[l];
    const Keyframe& k1 = m_Curve[r];
    // Remembered as the starting hint for the next LocateSegment.
    cache.index = l;
    // The offset places the range in the caller's unwrapped time. If both keys have the same time
    // the range is empty, so the cache answers this one query and never hits afterwards.
    cache.time = k0.time + timeOffset;
    cache.timeEnd = k1.time + timeOffset;

    // A zero-width or reversed segment gets a small width instead of a
    // division by zero.
    const float dx = std::max(0.0001f, k1.time - k0.time);
    const float dx2 = dx * dx;
    const bool wholeStepped = WholeValueSteps<T>::value && AnyStepped(k0.outSlope, k1.inSlope);
    for (int i = 0; i < ComponentCount(k0.value); ++i)
    {
        const float v0 = Component(k0.value, i);
        const float dy = Component(k1.value, i) - v0;
        // Only the slopes facing into the segment matter: the one leaving the left key and the one
        // arriving at the right key.
        const float m0 = Component(k0.outSlope, i);
        const float m1 = Component(k1.inSlope, i);
        float& c0 = Component(cache.coeff[0], i);
        float& c1 = Component(cache.coeff[1], i);
        float& c2 = Component(cache.coeff[2], i);
        float& c3 = Component(cache.coeff[3], i);
        if (wholeStepped || IsStepSlope(m0) || IsStepSlope(m1))
        {
            // The left value holds across the segment, and infinite slopes stay out of the
            // arithmetic below, where they would spoil the coefficients.
            c0 = c1 = c2 = 0.0f;
            c3 = v0;
            continue;
        }
        // For keys (0, 0) and (1, 1) with zero slopes this gives c0 = -2, c1 = 3, c2 = 0 and c3 =
        // 0, which at x = 0.5 yields 0.5.
        c0 = ((m0 * dx + m1 * dx - dy - dy) / dx2) / dx;
        c1 = (3.0f * dy - m0 * dx - m0 * dx - m1 * dx) / dx2;
        c2 = m0;
        c3 = v0;
    }
}

// Maps a time outside the keys back into their range by the wrap mode of the side it lies on.
// Times within the range, both ends included, and all times on an empty curve come back unchanged.
template <class T> float AnimationCurveTpl<T>::WrapIntoRange(float t) const
{
    if (m_Curve.empty())
        return t;
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    int mode;
    float clampAnswer;
    if (t < first)
    {
        mode = m_PreInfinity;
        clampAnswer = first;
    }
    else if (t > last)
    {
        mode = m_PostInfinity;
        clampAnswer = last;
    }
    else
        return t;

    if (mode == kCurveWrapClamp)
        return clampAnswer;
    const float range = last - first;
    // Keys that share one time leave nothing to repeat over; dividing by the
    // empty range would give NaN.
    if (!(range > 0.0f))
        return first;
    // With keys from 1 to 3, time 3.5 has d = 2.5: repeat gives 1.5 and ping-pong, on its way
    // back, gives 2.5. Floor rather than truncation keeps times before the first key right: 0.5
    // has d = -0.5 and repeats to 2.5.
    const float d = t - first;
    if (mode == kCurveWrapPingPong)
        return first + (range - std::fabs(d - 2.0f * range * std::floor(d / (2.0f * range)) - range));
    return first + (d - range * std::floor(d / range));
}

template <class T> T AnimationCurveTpl<T>::EvaluateUncached(float time) const
{
    const int n = int(m_Curve.size());
    if (n == 0)
        return CurveZero<T>();
    if (n == 1)
        return m_Curve[0].value;

    const float t = WrapIntoRange(time);
    int l, r;
    // The evaluation cache is only read here, for its index.
    LocateSegment(m_EvaluationCache, t, &l, &r);
    const Keyframe& p0 = m_Curve[l];
    const Keyframe& p1 = m_Curve[r];
    const float dx = p1.time - p0.time;
    // The width is zero when t falls on the last key, since both ends are then that key. With u =
    // 0 the weights reduce to the left value alone.
    const float u = dx != 0.0f ? (t - p0.time) / dx : 0.0f;
    const float u2 = u * u, u3 = u2 * u;
    // Hermite weights for the two values (h00, h01) and the two slopes (h10, h11). At u = 0.5 they
    // are 0.5, 0.5, 0.125 and -0.125.
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h11 = u3 - u2;
    const float h01 = -2.0f * u3 + 3.0f * u2;

    const bool wholeStepped = WholeValueSteps<T>::value && AnyStepped(p0.outSlope, p1.inSlope);
    T result;
    for (int i = 0; i < ComponentCount(result); ++i)
    {
        const float m0s = Component(p0.outSlope, i);
        const float m1s = Component(p1.inSlope, i);
        if (wholeStepped || IsStepSlope(m0s) || IsStepSlope(m1s))
        {
            Component(result, i) = Component(p0.value, i);
            continue;
        }
        // Slopes are per unit of time while u runs from 0 to 1 over the segment, so they are
        // scaled by its width.
        const float m0 = dx != 0.0f ? m0s * dx : 0.0f;
        const float m1 = dx != 0.0f ? m1s * dx : 0.0f;
        Component(result, i) = ((h00 * Component(p0.value, i) + h10 * m0) + h11 * m1) + h01 * Component(p1.value, i);
    }
    return result;
}

template <class T> T AnimationCurveTpl<T>::Evaluate(float t)
{
    Cache& cache = m_EvaluationCache;
    // A reset cache starts at infinity and ends at 0, so this test fails until the cache has been
    // filled.
    if (cache.time <= t && t < cache.timeEnd)
        return EvaluateCache(cache, t);

    const int n = int(m_Curve.size());
    if (n == 0)
        return CurveZero<T>();
    // A single key answers for all times, whatever the wrap modes, and needs no cache.
    if (n == 1)
        return m_Curve[0].value;

    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    // Every case but repeat answers here; repeat goes on below.
    if (t >= last)
    {
        if (m_PostInfinity == kCurveWrapClamp)
        {
            // The open end lets all later queries past the last key hit the cache.
            SetConstantCache(cache, last, kInfinity, m_Curve.back().value);
            return EvaluateCache(cache, t);
        }
        // The mirrored passes of ping-pong run backwards through a segment, which a cached cubic
        // that is merely shifted in time cannot express.
        if (m_PostInfinity != kCurveWrapRepeat)
            return EvaluateUncached(t);
    }
    else if (t < first)
    {
        if (m_PreInfinity == kCurveWrapClamp)
        {
            // There is no start at minus infinity, because EvaluateCache counts time from the
            // start. The range reaches 1000 before t instead: t = -5 with a first key at 0 caches
            // -1005 to 0, and an earlier query builds a new range.
            SetConstantCache(cache, t - 1000.0f, first, m_Curve[0].value);
            return EvaluateCache(cache, t);
        }
        if (m_PreInfinity != kCurveWrapRepeat)
            return EvaluateUncached(t);
    }
    else
    {
        int l, r;
        LocateSegment(cache, t, &l, &r);
        FillSegmentCache(cache, l, r, 0.0f);
        return EvaluateCache(cache, t);
    }

    // Only repeat gets this far, from either side of the range. A time equal to the last key's
    // wraps to the first key.
    const float range = last - first;
    // Keys sharing one time have no range to repeat over: answer from the
    // first key instead of a NaN.
    const float w = range > 0.0f ? first + ((t - first) - std::floor((t - first) / range) * range) : first;
    int l, r;
    LocateSegment(cache, w, &l, &r);
    // The shift is a whole number of ranges, so further queries in this pass over the segment hit
    // without wrapping. With keys at 1 and 3, t = 3.5 gives w = 1.5 and offset 2, and the cache
    // covers 3 to 5.
    FillSegmentCache(cache, l, r, t - w);
    return EvaluateCache(cache, t);
}

template <class T> T AnimationCurveTpl<T>::EvaluateClamped(float t)
{
    // The wrap modes play no part here, so a separate cache is needed: the evaluation cache may
    // hold a repeated segment for times past the last key, where this method must return the end
    // value.
    Cache& cache = m_ClampCache;
    if (cache.time <= t && t < cache.timeEnd)
        return EvaluateCache(cache, t);

    const int n = int(m_Curve.size());
    if (n == 0)
        return CurveZero<T>();
    if (n == 1)
        return m_Curve[0].value;

    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    // A time equal to the last key's goes to the segment branch, where the cubic is taken at x = 0
    // and gives the key's value.
    if (t > last)
        SetConstantCache(cache, last, kInfinity, m_Curve.back().value);
    else if (t < first)
        SetConstantCache(cache, t - 1000.0f, first, m_Curve[0].value);
    else
    {
        int l, r;
        LocateSegment(cache, t, &l, &r);
        FillSegmentCache(cache, l, r, 0.0f);
    }
    return EvaluateCache(cache, t);
}

template <class T> int AnimationCurveTpl<T>::SegmentIndexAt(float t) const
{
    float first, last;
    GetRange(&first, &last);
    // Both end times count as outside. Passing this test means at least two keys exist, so n - 2
    // below is not negative.
    if (t <= first || t >= last)
        return -1;
    const int n = int(m_Curve.size());
    // An inner key's own time selects the segment that ends there, unlike in LocateSegment: with
    // keys at 0, 1 and 2, t = 1 gives segment 0.
    const int p = LowerBound(m_Curve, t);
    return std::min(std::max(p - 1, 0), n - 2);
}

template <class T> int AnimationCurveTpl<T>::SegmentIndexNear(int k, float t) const
{
    const int n = int(m_Curve.size());
    if (k != -1 && k >= 0 && k < n)
    {
        if (t > m_Curve[k].time)
        {
            // The walk is tried only when all three keys it may read exist; otherwise the binary
            // search below decides.
            if (k + 3 < n)
                for (int i = 0; i < 3; ++i)
                    if (t < m_Curve[k + i + 1].time)
                        return k + i;
        }
        else if (k - 3 >= 0)
        {
            for (int i = 0; i < 3; ++i)
                if (m_Curve[k - 1 - i].time < t)
                    return k - 1 - i;
        }
    }
    const int p = LowerBound(m_Curve, t);
    // Unlike SegmentIndexAt this has no answer for "outside": times beyond the keys give the first
    // or last segment, and a curve with fewer than two keys gives 0.
    return std::max(0, std::min(p - 1, n - 2));
}

// Overwrites only what is stepped and leaves the rest of value as passed in, so the caller must
// put the interpolated value there first. A vector stepped in y alone keeps its x and z, while a
// quaternion is replaced whole or not at all.
template <class T> void AnimationCurveTpl<T>::ApplySteppedValue(const Keyframe& left, const Keyframe& right, T& value)
{
    if (WholeValueSteps<T>::value)
    {
        if (AnyStepped(left.outSlope, right.inSlope))
            value = left.value;
        return;
    }
    for (int i = 0; i < ComponentCount(value); ++i)
        if (IsStepSlope(Component(left.outSlope, i)) || IsStepSlope(Component(right.inSlope, i)))
            Component(value, i) = Component(left.value, i);
}

template <class T>
void AnimationCurveTpl<T>::ApplySteppedTangent(const Keyframe& left, const Keyframe& right, T& tangent)
{
    // This goes component by component even for quaternions, unlike ApplySteppedValue. The result
    // carries the same infinity that IsStepSlope recognises.
    for (int i = 0; i < ComponentCount(tangent); ++i)
        if (IsStepSlope(Component(left.outSlope, i)) || IsStepSlope(Component(right.inSlope, i)))
            Component(tangent, i) = kInfinity;
}

// Float curves have the whole set; vector and quaternion curves are sampled
// clamped and edited through keys only.
template class AnimationCurveTpl<float>;

// The template bodies live in this source file, so other files can link only to what is
// instantiated here. A member left out of the list, such as Evaluate, compiles when called on a
// Vector3f curve elsewhere but fails to link until it is added.
#define KORVA_INSTANTIATE_CURVE_SUBSET(T)                                                                              \
    template void AnimationCurveTpl<T>::GetRange(float*, float*) const;                                                \
    template int AnimationCurveTpl<T>::AddKey(const Keyframe&);                                                        \
    template void AnimationCurveTpl<T>::SetPreWrapMode(int);                                                           \
    template void AnimationCurveTpl<T>::SetPostWrapMode(int);                                                          \
    template T AnimationCurveTpl<T>::EvaluateClamped(float);                                                           \
    template void AnimationCurveTpl<T>::LocateSegment(const Cache&, float, int*, int*) const;                          \
    template void AnimationCurveTpl<T>::FillSegmentCache(Cache&, int, int, float) const;                               \
    template int AnimationCurveTpl<T>::SegmentIndexAt(float) const;                                                    \
    template int AnimationCurveTpl<T>::SegmentIndexNear(int, float) const;                                             \
    template void AnimationCurveTpl<T>::ApplySteppedValue(const Keyframe&, const Keyframe&, T&);                       \
    template void AnimationCurveTpl<T>::ApplySteppedTangent(const Keyframe&, const Keyframe&, T&);

KORVA_INSTANTIATE_CURVE_SUBSET(Vector3f)
KORVA_INSTANTIATE_CURVE_SUBSET(Quaternionf)
