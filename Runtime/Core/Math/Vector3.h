/*
 * Defines the three-float vector that the maths code here builds on, with its operators and small
 * helpers inline and the longer direction helpers declared at the end. The inline functions work
 * per component and check nothing, so callers test lengths against kVectorEpsilon before dividing.
 * The declared helpers make those tests themselves and choose a fallback.
 */
#pragma once

#include <cmath>

// Three-component float vector: positions, directions, scales, Euler angles.
struct Vector3f
{
    float x, y, z;

    Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    // Relies on x, y and z being adjacent and in this order; i must be 0 to 2.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    // Exact, so results of arithmetic are better compared through a distance and an epsilon.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    // Defined in Vector3.cpp. Initialisation order across source files is not fixed, so a global
    // elsewhere that reads these while being constructed may still see zeros.
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator*(const Vector3f& a, float s)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
inline Vector3f operator*(float s, const Vector3f& a)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
inline Vector3f operator/(const Vector3f& a, float s)
{
    return Vector3f(a.x / s, a.y / s, a.z / s);
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Right-handed in the sense that xAxis × yAxis = zAxis. Swapping the arguments flips the sign, and
// parallel inputs give zero.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
// Needs a non-zero length, since the zero vector gives NaN; NormalizeStable accepts one.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
// Works per component, so the result can mix both inputs: (1, 5, 0) and (2, 3, 0) give (1, 3, 0).
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
// t is not clamped, so values outside 0 to 1 extrapolate.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a * (1.0f - t) + b * t;
}

// The engine's vector epsilon, shared by the rotation builders and the
// identity tests.
const float kVectorEpsilon = 1e-5f;

// Direction helpers. They never fail: degenerate inputs fall back to fixed
// axes so scripts always get a usable vector.
Vector3f PerpendicularUnitVector(const Vector3f& n);
// Both vectors are changed in place.
void OrthoNormalize(Vector3f* normal, Vector3f* tangent);
void OrthoNormalize(Vector3f* normal, Vector3f* tangent, Vector3f* binormal);
Vector3f StepTowards(const Vector3f& current, const Vector3f& target, float maxDelta);
// The two limits apply independently, one to the angle in radians and one to the length.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);
// Turns the direction at an even rate and blends the length linearly, so the inputs need not be
// unit vectors.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);
// Normalises without overflow or underflow by dividing by the largest
// component first. Components below the epsilon count as zero; the zero
// vector gives (0, 1, 0). The second form hands back 1 / length.
Vector3f NormalizeStable(const Vector3f& v, float* outScale, float* outLargest);
// For a vector treated as zero the inverse length is 0.
Vector3f NormalizeStable(const Vector3f& v, float* outInverseLength);
