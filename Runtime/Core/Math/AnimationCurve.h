#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

// The zero of each value type (a quaternion's default is the identity, not
// zero, so slopes and coefficients start from this instead).
template <class T> inline T CurveZero()
{
    return T();
}
template <> inline Quaternionf CurveZero<Quaternionf>()
{
    return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
}

// One key of a curve: a time, a value and the slopes arriving at and
// leaving the key. A slope component of +infinity marks a stepped segment
// (the left value holds until the right key).
template <class T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0f), value(CurveZero<T>()), inSlope(CurveZero<T>()), outSlope(CurveZero<T>()) {}
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(CurveZero<T>()), outSlope(CurveZero<T>())
    {
    }

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

// Keys are plain records stored exactly as they lie in memory: a float key
// is 16 bytes, a vector key 40 and a rotation key 52.
static_assert(sizeof(KeyframeTpl<float>) == 16, "float keys are four floats");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "vector keys are ten floats");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "rotation keys are thirteen floats");

// Whether a pass reads arrays of plain records as one block (the binary
// read pass does; describing, writing and remapping go field by field).
template <class TransferFunction, class = void> struct CurveKeysReadAsBlock : std::false_type
{
};
template <class TransferFunction>
struct CurveKeysReadAsBlock<TransferFunction, decltype(std::declval<TransferFunction&>().TransferRawBlockArray(
                                                  std::declval<dynamic_array<KeyframeTpl<float>>&>()))>
    : std::true_type
{
};

// The cubic of one segment and the unwrapped time range [time, timeEnd)
// in which it is valid. The value at t is ((c0 x + c1) x + c2) x + c3 with
// x = t - time, per component.
template <class T> struct AnimationCurveCacheTpl
{
    int32_t index;
    float time;
    float timeEnd;
    T coeff[4];

    AnimationCurveCacheTpl() { Reset(); }
    void Reset()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
        timeEnd = 0.0f;
        coeff[0] = coeff[1] = coeff[2] = coeff[3] = CurveZero<T>();
    }
};

// Internal wrap codes stored in m_PreInfinity / m_PostInfinity.
enum CurveWrapCode
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2
};

// Wrap-mode codes as scripts see them.
enum ScriptWrapMode
{
    kScriptWrapLoop = 2,
    kScriptWrapPingPong = 4,
    kScriptWrapClampForever = 8
};

// Piecewise cubic Hermite curve over time, for float, Vector3f and
// Quaternionf values. It caches the polynomial of the last evaluated
// segment, so successive queries in one segment cost one cubic.
template <class T> class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef AnimationCurveCacheTpl<T> Cache;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    AnimationCurveTpl() : m_Curve(kMemAnimation), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp) {}

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The keys are read as one raw block of count x key size.
        if constexpr (CurveKeysReadAsBlock<TransferFunction>::value)
            transfer.TransferRawBlockArray(m_Curve);
        else
            transfer.Transfer(m_Curve, "m_Curve", kMetaInner);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kMetaInner);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kMetaInner);
        // Whatever was cached belongs to the keys before the read.
        if (transfer.IsReading())
            ResetCaches();
    }

    void ResetCaches()
    {
        m_EvaluationCache.Reset();
        m_ClampCache.Reset();
    }

    // The keys in ascending time (equal times in no defined order), the
    // caches dropped.
    void Sort()
    {
        std::sort(m_Curve.begin(), m_Curve.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        ResetCaches();
    }

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    // Direct access for loaders and scripts that replace the keys; the
    // caller resets the caches afterwards.
    KeyframeContainer& GetKeys() { return m_Curve; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    // (first key time, last key time); (+inf, -inf) when empty.
    void GetRange(float* first, float* last) const;
    // Index at which the key now stands, or -1 when its time is taken.
    int AddKey(const Keyframe& key);
    // Removes keys [first, last); returns the new key count.
    int RemoveKeyRange(int first, int last);
    // Stretches the time axis, keeping the shape: times * factor, slopes /
    // factor. A factor that is not positive and finite, or that would make a
    // finite time or slope infinite or two key times equal, is refused.
    void ScaleTimeAxis(float factor);

    void SetPreWrapMode(int scriptWrapMode);
    void SetPostWrapMode(int scriptWrapMode);
    int GetPreWrapMode() const { return InternalToScriptWrap(m_PreInfinity); }
    int GetPostWrapMode() const { return InternalToScriptWrap(m_PostInfinity); }
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }

    // Float curves: honours the wrap modes, writes the evaluation cache.
    T Evaluate(float time);
    // Clamped to the end values outside the keyed range; writes the clamp
    // cache. Quaternion results are not normalised.
    T EvaluateClamped(float time);
    // Honours the wrap modes and writes no cache.
    T EvaluateUncached(float time) const;
    float WrapIntoRange(float time) const;

    void LocateSegment(const Cache& cache, float time, int* left, int* right) const;
    // The Hermite segment between keys left and right as a cubic in t counted
    // from the left key (cache.coeff: t^3, t^2, t, 1; the key distance taken
    // as at least 1e-4; a stepped segment is its left value), and its start
    // and end times moved by timeOffset.
    void FillSegmentCache(Cache& cache, int left, int right, float timeOffset) const;
    int SegmentIndexAt(float time) const;
    int SegmentIndexNear(int hint, float time) const;

    static void ApplySteppedValue(const Keyframe& left, const Keyframe& right, T& value);
    static void ApplySteppedTangent(const Keyframe& left, const Keyframe& right, T& tangent);

    static int ScriptToInternalWrap(int scriptWrapMode);
    static int InternalToScriptWrap(int internalCode);

    const Cache& GetEvaluationCache() const { return m_EvaluationCache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

private:
    void SetConstantCache(Cache& cache, float begin, float end, const T& value) const;
    static T EvaluateCache(const Cache& cache, float time);

    Cache m_EvaluationCache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
};

typedef KeyframeTpl<float> Keyframe;
typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> Vector3Curve;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;
