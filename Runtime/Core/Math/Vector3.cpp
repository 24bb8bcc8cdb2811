/*
 * Implements the direction helpers: building perpendicular frames, stepping or interpolating
 * between vectors, and normalising with care for scale. The turning functions treat direction and
 * length separately, rotating a unit vector through RotateAbout and then applying a length. Where
 * two directions are too close to define an axis they fall back to straight-line movement, and
 * where they are opposite they take an axis from PerpendicularUnitVector.
 */
#include "Runtime/Core/Math/Vector3.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"

const Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
const Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
const Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
const Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
const Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);

namespace
{
const float kVectorPI = 3.14159265358979323846f;

Vector3f RotateAbout(const Vector3f& v, const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetRotationAboutAxis(axis, angle);
    return m.MultiplyVector3(v);
}
} // namespace

Vector3f PerpendicularUnitVector(const Vector3f& n)
{
    // For a unit n, this choice keeps the sum under the root at about one half or more. For
    // example (0, 0, 1) takes this branch and gives (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalize(Vector3f* normal, Vector3f* tangent)
{
    const float normalLength = Magnitude(*normal);
    if (normalLength > kVectorEpsilon)
        *normal /= normalLength;
    else
        *normal = Vector3f(1.0f, 0.0f, 0.0f);

    *tangent -= *normal * Dot(*normal, *tangent);
    const float tangentLength = Magnitude(*tangent);
    if (tangentLength < kVectorEpsilon)
        *tangent = PerpendicularUnitVector(*normal);
    else
        *tangent /= tangentLength;
}

// Order sets priority: the normal keeps its direction, the tangent loses its part along the
// normal, and the binormal loses both. A usable binormal stays on its own side, so the frame's
// handedness follows the input.
void OrthoNormalize(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    const float normalLength = Magnitude(*normal);
    if (normalLength > kVectorEpsilon)
        *normal /= normalLength;
    else
        *normal = Vector3f(1.0f, 0.0f, 0.0f);

    *tangent -= *normal * Dot(*normal, *tangent);
    const float tangentLength = Magnitude(*tangent);
    if (tangentLength > kVectorEpsilon)
        *tangent /= tangentLength;
    else
        *tangent = PerpendicularUnitVector(*normal);

    *binormal -= *tangent * Dot(*tangent, *binormal) + *normal * Dot(*normal, *binormal);
    const float binormalLength = Magnitude(*binormal);
    if (binormalLength > kVectorEpsilon)
        *binormal /= binormalLength;
    else
        *binormal = Cross(*normal, *tangent);
}

Vector3f StepTowards(const Vector3f& current, const Vector3f& target, float maxDelta)
{
    const Vector3f delta = target - current;
    const float sqrDistance = SqrMagnitude(delta);
    // Comparing squares avoids a root when the target is within reach, and returning the target
    // itself prevents overshoot. From the origin towards (10, 0, 0) with maxDelta 3, the result is
    // (3, 0, 0).
    if (sqrDistance > maxDelta * maxDelta)
    {
        const float distance = std::sqrt(sqrDistance);
        if (distance > kVectorEpsilon)
            return current + delta / distance * maxDelta;
        return current;
    }
    return target;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    const float lc = Magnitude(current);
    const float lt = Magnitude(target);
    if (lc <= kVectorEpsilon || lt <= kVectorEpsilon)
        return StepTowards(current, target, maxMagnitudeDelta);

    const Vector3f cn = current / lc;
    const Vector3f tn = target / lt;
    const float d = Dot(cn, tn);
    if (d > 0.99999f)
        return StepTowards(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    // Opposite vectors have a cross product near zero, so any perpendicular axis serves.
    if (d < -0.99999f)
    {
        axis = PerpendicularUnitVector(cn);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = Normalize(Cross(cn, tn));
        angle = std::fmin(std::acos(d), maxRadiansDelta);
    }
    const Vector3f direction = RotateAbout(cn, axis, angle);

    // Length moves by its own limit in either direction: from 5 towards 2 with a limit of 1 gives
    // 4.
    const float delta = lt - lc;
    const float length =
        delta > 0.0f ? lc + std::fmin(delta, maxMagnitudeDelta) : lc - std::fmin(-delta, maxMagnitudeDelta);
    return direction * length;
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < kVectorEpsilon || lb < kVectorEpsilon)
        return a * (1.0f - t) + b * t;
    const float cosine = Dot(a, b) / (la * lb);
    if (cosine > 0.99999f)
        return a * (1.0f - t) + b * t;

    const Vector3f an = a / la;
    Vector3f rotated;
    if (cosine < -0.99999f)
        rotated = RotateAbout(an, PerpendicularUnitVector(an), t * kVectorPI);
    else
        rotated = RotateAbout(an, Normalize(Cross(a, b)), t * std::acos(cosine));
    // The angle and the length both follow t: from (1, 0, 0) to (0, 3, 0) at t = 0.5 the result
    // points at 45 degrees with length 2.
    return rotated * (lb * t + la * (1.0f - t));
}

Vector3f NormalizeStable(const Vector3f& vIn, float* outScale, float* outLargest)
{
    Vector3f v = vIn;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(v[i]) < kVectorEpsilon)
            v[i] = 0.0f;

    int largest = 0;
    if (std::fabs(v.y) > std::fabs(v[largest]))
        largest = 1;
    if (std::fabs(v.z) > std::fabs(v[largest]))
        largest = 2;

    const float magnitude = std::fabs(v[largest]);
    // Scale 0 over largest 1 makes the inverse length in the other overload 0 instead of 0 / 0.
    if (magnitude == 0.0f)
    {
        *outScale = 0.0f;
        *outLargest = 1.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // The ratios lie within -1 to 1, so the sum under the root stays between 1 and 3. For (3, 0,
    // -4): largest = 2, magnitude 4, r1 = 0.75, s = 0.8, giving (0.6, 0, -0.8).
    const int o1 = (largest + 1) % 3;
    const int o2 = (largest + 2) % 3;
    const float r1 = v[o1] / magnitude;
    const float r2 = v[o2] / magnitude;
    const float s = 1.0f / std::sqrt(1.0f + r1 * r1 + r2 * r2);
    Vector3f result;
    result[largest] = v[largest] < 0.0f ? -s : s;
    result[o1] = r1 * s;
    result[o2] = r2 * s;
    *outScale = s;
    *outLargest = magnitude;
    return result;
}

Vector3f NormalizeStable(const Vector3f& v, float* outInverseLength)
{
    float scale, largest;
    const Vector3f result = NormalizeStable(v, &scale, &largest);
    *outInverseLength = scale / largest;
    return result;
}
