#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"

class AnimationClip;

// Edits of float, vector and quaternion curves: sampled keys, sub-ranges,
// loop frames, sign-continuous rotations and curves combined from
// per-component float curves.

template <class T> struct CurveComponents;
template <> struct CurveComponents<float>
{
    static const int kCount = 1;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};
template <> struct CurveComponents<Vector3f>
{
    static const int kCount = 3;
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
};
template <> struct CurveComponents<Quaternionf>
{
    static const int kCount = 4;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
};

// A key on the segment (k0, k1) at time t: outside it by more than 0.00001
// of its length a copy of the nearer end with flat slopes; inside the cubic
// Hermite value and its slope. A segment without length gives its left key.
template <class T> KeyframeTpl<T> SampleKeyAt(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float t);
// The index of the key nearest to t, a tie going to the earlier key.
template <class T> int FindNearestKey(const AnimationCurveTpl<T>& curve, float t);
// The keys of [begin, end] clamped to the curve, their times counted from
// `begin`; false (out untouched) for fewer than two keys or an empty range.
template <class T>
bool ExtractCurveRange(const AnimationCurveTpl<T>& curve, AnimationCurveTpl<T>& out, float begin, float end);
// Closes a curve into a loop with a key at `time` holding the first value.
template <class T> void AddLoopFrame(AnimationCurveTpl<T>& curve, float time);
template <class T> void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int index, float bias);
template <class T> void RecalculateLoopSplineSlope(AnimationCurveTpl<T>& curve, int index, float bias);
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);
void EnsureQuaternionLoopContinuity(AnimationCurveQuat& curve);
// Component c of the vector or quaternion curve from a float curve.
void CombineVector3CurveComponent(const AnimationCurve& curve, int component, Vector3Curve& target);
void CombineQuaternionCurveComponent(const AnimationCurve& curve, int component, AnimationCurveQuat& target);
// Appends to the target clip the range [min(a, b), max(a, b)] of every
// rotation, position, scale and float curve of the source.
void CopyAnimationClipRange(AnimationClip& source, AnimationClip& target, float a, float b, bool addLoopFrame);
