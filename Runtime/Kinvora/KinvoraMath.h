#pragma once

#include <cfloat>
#include <cmath>

#include "Runtime/Kinvora/KinvoraTypes.h"

// Four-lane arithmetic on the constant layer's float4 and xform: vectors,
// Hamilton quaternion products (x, y, z, w with w the scalar part) and the
// transform algebra every pose operation is written in. Reciprocals are
// clamped to the finite float range, so 0 / 0 gives 0 and a zero quaternion
// normalises to zero rather than to NaN.
namespace kinvora
{
namespace math
{
inline float4 operator+(const float4& a, const float4& b) { return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline float4 operator-(const float4& a, const float4& b) { return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline float4 operator*(const float4& a, const float4& b) { return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline float4 operator*(const float4& a, float s) { return float4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline float4 operator*(float s, const float4& a) { return a * s; }
inline float4 operator-(const float4& a) { return float4(-a.x, -a.y, -a.z, -a.w); }

inline float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float4 Cross(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
}
inline float Length3(const float4& a) { return std::sqrt(Dot3(a, a)); }

// 1 / x clamped to +-FLT_MAX (1 / 0 gives FLT_MAX, so 0 * (1 / 0) is 0).
inline float ClampedReciprocal(float x)
{
    float r = 1.0f / x;
    if (r > FLT_MAX)
        return FLT_MAX;
    if (r < -FLT_MAX)
        return -FLT_MAX;
    return r;
}
inline float4 ClampedReciprocal(const float4& v)
{
    return float4(ClampedReciprocal(v.x), ClampedReciprocal(v.y), ClampedReciprocal(v.z), ClampedReciprocal(v.w));
}
inline float ClampedRsqrt(float x) { return ClampedReciprocal(std::sqrt(x)); }

inline float4 Normalize4(const float4& q) { return q * ClampedRsqrt(Dot4(q, q)); }
inline float4 Normalize3(const float4& v)
{
    float4 r = v * ClampedRsqrt(Dot3(v, v));
    r.w = 0;
    return r;
}

inline float4 QuatIdentity() { return float4(0, 0, 0, 1); }
inline float4 QuatConj(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }
inline float4 QuatMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
// rotate(q, v) = q v q^-1 for a unit q; the w lane of the result is 0.
inline float4 QuatRotate(const float4& q, const float4& v)
{
    float4 u(q.x, q.y, q.z, 0);
    float4 v3(v.x, v.y, v.z, 0);
    float4 t = Cross(u, v3) * 2.0f;
    float4 r = v3 + t * q.w + Cross(u, t);
    r.w = 0;
    return r;
}
inline float4 QuatAxisAngle(const float4& axis, float angle)
{
    float s = std::sin(angle * 0.5f);
    return float4(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}
// q with its sign flipped when it lies in the other hemisphere from
// `reference`, so the two blend along the short arc.
inline float4 QuatAlign(const float4& reference, const float4& q) { return Dot4(reference, q) < 0 ? -q : q; }
// The rotation whose matrix has the columns x, y, z (an orthonormal frame).
float4 QuatFromFrame(const float4& x, const float4& y, const float4& z);
// The rotation Rz(z) * Ry(y) * Rx(x).
float4 QuatFromEulerZYX(float x, float y, float z);

// a . b: t = a.t + rotate(a.q, a.s * b.t), q = normalise(a.q b.q), s = a.s * b.s.
inline xform XformMul(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + QuatRotate(a.q, a.s * b.t);
    r.q = Normalize4(QuatMul(a.q, b.q));
    r.s = a.s * b.s;
    return r;
}
// a^-1 . b: the transform that takes a to b.
inline xform XformInvMul(const xform& a, const xform& b)
{
    float4 rs = ClampedReciprocal(a.s);
    xform r;
    r.t = QuatRotate(QuatConj(a.q), b.t - a.t) * rs;
    r.q = Normalize4(QuatMul(QuatConj(a.q), b.q));
    r.s = b.s * rs;
    return r;
}
// The inverse of a transform: a^-1 . identity.
inline xform XformInverse(const xform& a) { return XformInvMul(a, xform()); }
// A position carried by a transform.
inline float4 XformPoint(const xform& a, const float4& p) { return a.t + QuatRotate(a.q, a.s * p); }
} // namespace math
} // namespace kinvora
