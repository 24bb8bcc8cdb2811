#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"

// Edits of float curves that keep their slopes smooth, as scripts make them.
// The callers check key indices.

// Sets key `index`'s in and out slopes from its neighbours: the first and
// last keys take the slope of their one segment; a middle key blends the
// slopes towards its previous (weight (1 + bias) / 2) and next (weight
// (1 - bias) / 2) keys, a segment shorter than 0.00001 counting as flat.
// Nothing changes on a curve of fewer than two keys.
void RecalculateSplineSlope(AnimationCurve& curve, int index, float bias);

// Inserts the key (time, value) with the slopes of it and of its neighbours
// recalculated (bias 0). -1, and no change, when a key has exactly that time.
int AddKeySmoothTangents(AnimationCurve& curve, float time, float value);

// Replaces key `index` by `key`, put back in its place by time; a new time
// within 0.00001 of another key's time keeps the moved key's old time (and a
// key set at the same time as others goes in after them rather than being
// dropped). The key's new index.
int MoveCurveKey(AnimationCurve& curve, int index, const Keyframe& key);

inline void SmoothTangents(AnimationCurve& curve, int index, float weight)
{
    RecalculateSplineSlope(curve, index, weight);
}
