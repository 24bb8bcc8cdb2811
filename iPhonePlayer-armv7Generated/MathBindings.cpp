/*
 * Implements the arithmetic behind the managed vector, quaternion, matrix, bounds and scalar math
 * calls, and binds each function to its managed name. Struct arguments arrive as pointers and
 * results go back by value or through an out pointer, so no state is shared between calls. The
 * functions are mostly thin: they clamp or normalise input, choose a fallback for degenerate
 * values, then use the core math library or compute the result in place. RegisterMathInternalCalls
 * ties them to the runtime, and must run before a script calls any of these names.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/loader.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "Runtime/Camera/PerlinNoise.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// Structured results come back by value; the managed side declares the same
// small structs, so both follow this machine's calling convention only if
// the native types stay plain data.
static_assert(std::is_trivially_copyable<Vector3f>::value && sizeof(Vector3f) == 12, "Vector3f must be 3 floats");
static_assert(std::is_trivially_copyable<Quaternionf>::value && sizeof(Quaternionf) == 16,
              "Quaternionf must be 4 floats");
static_assert(std::is_trivially_copyable<Matrix4x4f>::value && sizeof(Matrix4x4f) == 64,
              "Matrix4x4f must be 16 floats");
static_assert(std::is_trivially_copyable<AABB>::value && sizeof(AABB) == 24, "AABB must be centre and extent");

namespace
{
// The larger limit guards quaternion and forward lengths and is the identity tolerance; the
// smaller one guards axis lengths and rotation angles.
const float kEpsilon5 = 0.00001f;
const float kEpsilon6 = 0.000001f;
const float kPI = 3.1415927f;

float Clamp01(float t)
{
    // A NaN t fails the comparison, and fmin then returns its other argument, so NaN becomes 1 and
    // does not spread into the interpolation.
    return t < 0.0f ? 0.0f : std::fmin(t, 1.0f);
}

// Scales q to unit length, or gives the identity when q is too short to have a usable direction.
// The two conversions out of quaternion form go through here, so an all-zero quaternion reads as
// no rotation and causes no division by zero.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < kEpsilon5 ? Quaternionf::identity() : q * (1.0f / length);
}

// Vector3

Vector3f Vector3_Slerp(const Vector3f* a, const Vector3f* b, float t)
{
    return Slerp(*a, *b, Clamp01(t));
}

Vector3f Vector3_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                               float maxMagnitudeDelta)
{
    // Both limits are passed on as given; unlike the interpolation calls, nothing is clamped here.
    return RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

void Vector3_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    OrthoNormalize(a, b);
}

void Vector3_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    OrthoNormalize(a, b, c);
}

// Quaternion

Quaternionf AxisAngleQuaternion(const Vector3f& axis, float halfAngle)
{
    // The axis need not be unit length, because dividing the sine by its length normalises it in
    // the same step. The negated comparison also sends a NaN length to the identity.
    const float length = Magnitude(axis);
    if (!(length > kEpsilon6))
        return Quaternionf::identity();
    const float s = std::sin(halfAngle) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

Quaternionf Quaternion_AngleAxis(float degrees, const Vector3f* axis)
{
    // Turns degrees into half the angle in radians, since a quaternion stores the half angle. For
    // 90 degrees: 90 / 360 * 2 = 0.5, times pi and 0.5 is about 0.785, so w is about 0.707.
    return AxisAngleQuaternion(*axis, ((degrees / 360.0f) * 2.0f) * kPI * 0.5f);
}

Quaternionf Quaternion_AxisAngle(const Vector3f* axis, float radians)
{
    return AxisAngleQuaternion(*axis, radians * 0.5f);
}

Quaternionf Quaternion_FromToRotation(const Vector3f* from, const Vector3f* to)
{
    return FromToRotation(*from, *to);
}

// Tries three results in order: the full look rotation; if that fails but forward has a usable
// length, a rotation taking +Z onto forward, which ignores up; and for a near-zero forward, a log
// line and the identity.
Quaternionf Quaternion_LookRotation(const Vector3f* forward, const Vector3f* up)
{
    Quaternionf q = Quaternionf::identity();
    if (LookRotationToQuaternion(*forward, *up, &q))
        return q;
    const float length = Magnitude(*forward);
    if (length > kEpsilon5)
        return FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
    KORVA_LOG_FIXED_LINE("Look rotation viewing vector is zero", kLogModeLog, 63);
    return Quaternionf::identity();
}

Quaternionf Quaternion_Slerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    return Slerp(*a, *b, Clamp01(t));
}

Quaternionf Quaternion_UnclampedSlerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    // Here t may lie outside 0 to 1, which extrapolates beyond a or b; Quaternion_Slerp is the
    // clamped form.
    return Slerp(*a, *b, t);
}

Quaternionf Quaternion_Lerp(const Quaternionf* a, const Quaternionf* bIn, float t)
{
    t = Clamp01(t);
    // q and -q are the same rotation, so b is negated when the dot product is negative. The blend
    // then takes the shorter way round and stays clear of the near-zero sum that opposite signs
    // could give. Normalize restores the unit length a straight blend loses.
    const Quaternionf b = Dot(*a, *bIn) < 0.0f ? -*bIn : *bIn;
    return Normalize(*a + (b - *a) * t);
}

Quaternionf Quaternion_Inverse(const Quaternionf* q)
{
    // The conjugate equals the inverse for a unit quaternion only, so callers must pass a
    // normalised one.
    return Conjugate(*q);
}

Vector3f Quaternion_ToEulerRad(const Quaternionf* q)
{
    return QuaternionToEuler(NormalizedOrIdentity(*q));
}

Quaternionf Quaternion_FromEulerRad(const Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

void Quaternion_ToAxisAngleRad(const Quaternionf* qIn, Vector3f* axis, float* angle)
{
    const Quaternionf q = NormalizedOrIdentity(*qIn);
    *angle = 2.0f * std::acos(q.w);
    // Near angle zero w is close to 1 and the divisor below would be about zero, so a fixed X axis
    // stands in. Otherwise the divisor is the sine of the half angle: w = 0.707 gives an angle of
    // about 1.571 and a divisor of about 0.707.
    if (std::fabs(*angle) < kEpsilon6)
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
    else
        *axis = Vector3f(q.x, q.y, q.z) / std::sqrt(1.0f - q.w * q.w);
}

// Matrix4x4

Matrix4x4f Matrix4x4_Inverse(const Matrix4x4f* m)
{
    Matrix4x4f result;
    // The success flag is dropped here; a caller that must detect a matrix without an inverse uses
    // Matrix4x4_Invert, which returns it.
    InvertMatrix4x4Full(*m, result);
    return result;
}

bool Matrix4x4_Invert(const Matrix4x4f* m, Matrix4x4f* result)
{
    return InvertMatrix4x4Full(*m, *result);
}

Matrix4x4f Matrix4x4_Transpose(const Matrix4x4f* m)
{
    Matrix4x4f result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.Get(r, c) = m->Get(c, r);
    return result;
}

// Each element is compared with its identity value using an absolute tolerance. The negated test
// makes a NaN element fail, so such a matrix is not taken for the identity.
bool Matrix4x4_IsIdentity(const Matrix4x4f* m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(m->Get(r, c) - (r == c ? 1.0f : 0.0f)) < kEpsilon5))
                return false;
    return true;
}

// The rotation of q as given (not normalised), columns scaled by s.
Matrix4x4f Matrix4x4_TRS(const Vector3f* t, const Quaternionf* q, const Vector3f* s)
{
    // Columns 0 to 2 are the rotated axes times their scale, and column 3 is the translation. With
    // z = w = 0.7071 and s.x = 2, column 0 becomes about (0, 2, 0, 0): X turned onto Y at twice
    // the length. A q that is not unit length distorts these axes.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    Matrix4x4f m;
    m.Get(0, 0) = (1.0f - 2.0f * (y * y + z * z)) * s->x;
    m.Get(1, 0) = 2.0f * (x * y + w * z) * s->x;
    m.Get(2, 0) = 2.0f * (x * z - w * y) * s->x;
    m.Get(3, 0) = 0.0f;
    m.Get(0, 1) = 2.0f * (x * y - w * z) * s->y;
    m.Get(1, 1) = (1.0f - 2.0f * (x * x + z * z)) * s->y;
    m.Get(2, 1) = 2.0f * (y * z + w * x) * s->y;
    m.Get(3, 1) = 0.0f;
    m.Get(0, 2) = 2.0f * (x * z + w * y) * s->z;
    m.Get(1, 2) = 2.0f * (y * z - w * x) * s->z;
    m.Get(2, 2) = (1.0f - 2.0f * (x * x + y * y)) * s->z;
    m.Get(3, 2) = 0.0f;
    m.Get(0, 3) = t->x;
    m.Get(1, 3) = t->y;
    m.Get(2, 3) = t->z;
    m.Get(3, 3) = 1.0f;
    return m;
}

// Maps the box onto -1 to 1 on each axis, looking down -Z. With zNear 1 and zFar 11 the depth
// terms are -0.2 and -1.2, so z = -1 gives -1 and z = -11 gives 1. The two limits of each pair
// must differ, as their difference is a divisor.
Matrix4x4f Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 0) = 2.0f / (right - left);
    m.Get(1, 1) = 2.0f / (top - bottom);
    m.Get(2, 2) = -2.0f / (zFar - zNear);
    m.Get(0, 3) = -(left + right) / (right - left);
    m.Get(1, 3) = -(bottom + top) / (top - bottom);
    m.Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    m.Get(3, 3) = 1.0f;
    return m;
}

Matrix4x4f Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    // fov is the full vertical angle in degrees; a is half of it in radians and c its cotangent,
    // so 90 degrees gives c = 1.
    const float a = fov * 0.5f / 360.0f * 2.0f * kPI;
    const float c = std::cos(a) / std::sin(a);
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 0) = c / aspect;
    m.Get(1, 1) = c;
    m.Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    m.Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    // Puts -z into w for the perspective divide. With zNear 1 and zFar 3, z = -1 gives -1 / 1 = -1
    // and z = -3 gives 3 / 3 = 1.
    m.Get(3, 2) = -1.0f;
    return m;
}

// Bounds

bool Bounds_Contains(const AABB* bounds, const Vector3f* p)
{
    // Points exactly on a face count as inside.
    for (int i = 0; i < 3; ++i)
        if ((*p)[i] < bounds->m_Center[i] - bounds->m_Extent[i] || (*p)[i] > bounds->m_Center[i] + bounds->m_Extent[i])
            return false;
    return true;
}

float Bounds_SqrDistance(const AABB* bounds, const Vector3f* p)
{
    // Adds, per axis, the squared overshoot past the nearer face; an axis within the box adds
    // nothing, so a point inside gives 0. For centre 0 and extent 1, a point at (3, 0, 0) gives (3
    // - 1)^2 = 4.
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = (*p)[i] - bounds->m_Center[i];
        const float e = bounds->m_Extent[i];
        if (d < -e)
            sum += (d + e) * (d + e);
        else if (d > e)
            sum += (d - e) * (d - e);
    }
    return sum;
}

// A ray as the managed side lays it out: origin, then normalised direction.
struct ScriptRay
{
    Vector3f origin;
    Vector3f direction;
};

// The slab test; the distance is the entry, negative from inside the box.
bool Bounds_IntersectRay(const ScriptRay* ray, const AABB* bounds, float* distance)
{
    // Keeps the range of distances that lies within every slab so far. For origin x = -5,
    // direction 1, centre 0 and extent 1, k is 5, so t1 = 6 and t2 = 4 narrow the range to 4..6. A
    // zero direction component makes inv infinite, so the range becomes unbounded between the two
    // faces and empty outside them.
    float tmin = -INFINITY;
    float tmax = INFINITY;
    for (int i = 0; i < 3; ++i)
    {
        const float k = bounds->m_Center[i] - ray->origin[i];
        const float inv = 1.0f / ray->direction[i];
        const float t1 = (k + bounds->m_Extent[i]) * inv;
        const float t2 = (k - bounds->m_Extent[i]) * inv;
        if (t1 < t2)
        {
            if (t2 < tmax)
                tmax = t2;
            if (tmin < t1)
                tmin = t1;
        }
        else
        {
            if (t1 < tmax)
                tmax = t1;
            if (tmin < t2)
                tmin = t2;
        }
        // An empty range means the slabs do not overlap on the ray; a negative tmax means the box
        // lies wholly behind the origin. On a miss distance is left unwritten.
        if (tmax < tmin || tmax < 0.0f)
            return false;
    }
    *distance = tmin;
    return true;
}

// Mathf, on the 32-bit patterns.

int Mathf_NextPowerOfTwo(int v)
{
    // Subtracting 1 first keeps exact powers unchanged; the shifts then copy the top set bit into
    // all lower ones. 5 goes 4, 7, 8, while 8 goes 7, 7, 8. Zero wraps to all ones and back to 0,
    // which is why the work is unsigned.
    uint32_t x = uint32_t(v) - 1u;
    x |= x >> 16;
    x |= x >> 8;
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    return int32_t(x + 1u);
}

int Mathf_ClosestPowerOfTwo(int v)
{
    const uint32_t n = uint32_t(Mathf_NextPowerOfTwo(v));
    const uint32_t p = n >> 1;
    // A tie goes to the larger power: 5 lies 1 from 4 and 3 from 8 and gives 4, while 6 lies 2
    // from both and gives 8.
    return uint32_t(v) - p < n - uint32_t(v) ? int32_t(p) : int32_t(n);
}

bool Mathf_IsPowerOfTwo(int v)
{
    // Clearing the lowest set bit leaves nothing for a single bit: 8 & 7 is 0, but 6 & 5 is 4.
    // Zero passes the test as well.
    return (uint32_t(v) & (uint32_t(v) - 1u)) == 0;
}

float Mathf_GammaToLinearSpace(float f)
{
    // The sRGB decoding curve: linear near black, including negative input, then an offset power.
    // From 1 upwards a plain power is used; both forms give 1 at f = 1, so there is no jump.
    if (f <= 0.04045f)
        return f / 12.92f;
    if (f < 1.0f)
        return std::pow((f + 0.055f) / 1.055f, 2.4f);
    return std::pow(f, 2.4f);
}

float Mathf_LinearToGammaSpace(float f)
{
    if (f <= 0.0f)
        return 0.0f;
    if (f <= 0.0031308f)
        return f * 12.92f;
    // The exponent is close to 1 / 2.4, the reverse of the decoding power. The offset form gives
    // 1.055 - 0.055 = 1 at f = 1, where it meets the plain power used above.
    const float g = std::pow(f, 0.41666f);
    if (f <= 1.0f)
        return g * 1.055f + -0.055f;
    return g;
}

float Mathf_PerlinNoise(float x, float y)
{
    // Shifts and scales the noise so that -0.69 becomes 0 and 0.793 becomes 1; the result is not
    // clamped.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

// The kernels are pure arithmetic on their arguments: they never call back
// into the runtime, allocate or raise, so they are bound raw, without the
// transition the runtime wraps around ordinary internal calls (a third of the
// crossing's cost). The look rotation logs, and a log entry can reach script
// callbacks, so it keeps the ordinary binding.
void Register(const char* name, const void* function)
{
    mono_dangerous_add_raw_internal_call(name, function);
}
} // namespace

// The casts to const void* discard the signatures, so the compiler cannot check a function against
// its managed declaration; change both sides together.
void RegisterMathInternalCalls()
{
    Register("KorvaEngine.Vector3::INTERNAL_CALL_Slerp", (const void*)&Vector3_Slerp);
    Register("KorvaEngine.Vector3::INTERNAL_CALL_RotateTowards", (const void*)&Vector3_RotateTowards);
    Register("KorvaEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2", (const void*)&Vector3_OrthoNormalize2);
    Register("KorvaEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3", (const void*)&Vector3_OrthoNormalize3);

    Register("KorvaEngine.Quaternion::INTERNAL_CALL_AngleAxis", (const void*)&Quaternion_AngleAxis);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_AxisAngle", (const void*)&Quaternion_AxisAngle);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_FromToRotation", (const void*)&Quaternion_FromToRotation);
    mono_add_internal_call("KorvaEngine.Quaternion::INTERNAL_CALL_LookRotation", (const void*)&Quaternion_LookRotation);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_Slerp", (const void*)&Quaternion_Slerp);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp", (const void*)&Quaternion_UnclampedSlerp);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_Lerp", (const void*)&Quaternion_Lerp);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_Inverse", (const void*)&Quaternion_Inverse);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", (const void*)&Quaternion_ToEulerRad);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", (const void*)&Quaternion_FromEulerRad);
    Register("KorvaEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad", (const void*)&Quaternion_ToAxisAngleRad);

    Register("KorvaEngine.Matrix4x4::INTERNAL_CALL_Inverse", (const void*)&Matrix4x4_Inverse);
    Register("KorvaEngine.Matrix4x4::INTERNAL_CALL_Invert", (const void*)&Matrix4x4_Invert);
    Register("KorvaEngine.Matrix4x4::INTERNAL_CALL_Transpose", (const void*)&Matrix4x4_Transpose);
    Register("KorvaEngine.Matrix4x4::get_isIdentity", (const void*)&Matrix4x4_IsIdentity);
    Register("KorvaEngine.Matrix4x4::INTERNAL_CALL_TRS", (const void*)&Matrix4x4_TRS);
    Register("KorvaEngine.Matrix4x4::Ortho", (const void*)&Matrix4x4_Ortho);
    Register("KorvaEngine.Matrix4x4::Perspective", (const void*)&Matrix4x4_Perspective);

    Register("KorvaEngine.Bounds::INTERNAL_CALL_Internal_Contains", (const void*)&Bounds_Contains);
    Register("KorvaEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", (const void*)&Bounds_SqrDistance);
    Register("KorvaEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", (const void*)&Bounds_IntersectRay);

    Register("KorvaEngine.Mathf::NextPowerOfTwo", (const void*)&Mathf_NextPowerOfTwo);
    Register("KorvaEngine.Mathf::ClosestPowerOfTwo", (const void*)&Mathf_ClosestPowerOfTwo);
    Register("KorvaEngine.Mathf::IsPowerOfTwo", (const void*)&Mathf_IsPowerOfTwo);
    Register("KorvaEngine.Mathf::GammaToLinearSpace", (const void*)&Mathf_GammaToLinearSpace);
    Register("KorvaEngine.Mathf::LinearToGammaSpace", (const void*)&Mathf_LinearToGammaSpace);
    Register("KorvaEngine.Mathf::PerlinNoise", (const void*)&Mathf_PerlinNoise);
}
