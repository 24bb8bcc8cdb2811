/*
 * Converts rotations between quaternions, matrices and Euler angles, and builds or blends them. A
 * matrix is the usual middle step: vector rotation, Euler extraction, from-to and look rotations
 * fill a Matrix3x3f first, then multiply by it, read angles from it or turn it back into a
 * quaternion. Two templates hold the conversion maths for both matrix sizes. Quaternions passed in
 * are taken as unit length; those read from a matrix are normalised on the way out.
 */
#include "Runtime/Core/Math/Quaternion.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
const float kQuaternionPI = 3.14159265358979323846f;
const float kQuaternionTwoPI = 2.0f * kQuaternionPI;

// Angles a hair below zero stay negative; everything else lands in [0, 2pi).
float WrapEulerAngle(float a)
{
    // At most one turn is added, enough for the -pi to 1.5pi that MatrixToEuler passes in: -0.5
    // becomes about 5.783. Keeping -0.00005 as it is stops rounding noise at zero from jumping to
    // nearly a full turn.
    if (a < -0.0001f)
        return a + kQuaternionTwoPI;
    if (a > kQuaternionTwoPI - 0.0001f)
        return a - kQuaternionTwoPI;
    return a;
}

template <class M> void QuaternionToRotationBlock(const Quaternionf& q, M& m)
{
    // A quarter turn about z, (0, 0, 0.7071, 0.7071), gives z2 = 1.4142, so m(0,0) = 0, m(1,0) = 1
    // and m(0,1) = -1: x is carried onto y.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    m.Get(0, 0) = 1.0f - (q.y * y2 + q.z * z2);
    m.Get(1, 0) = q.x * y2 + q.w * z2;
    m.Get(2, 0) = q.x * z2 - q.w * y2;
    m.Get(0, 1) = q.x * y2 - q.w * z2;
    m.Get(1, 1) = 1.0f - (q.x * x2 + q.z * z2);
    m.Get(2, 1) = q.y * z2 + q.w * x2;
    m.Get(0, 2) = q.x * z2 + q.w * y2;
    m.Get(1, 2) = q.y * z2 - q.w * x2;
    m.Get(2, 2) = 1.0f - (q.x * x2 + q.y * y2);
}

template <class M> void RotationBlockToQuaternion(const M& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a pure rotation the trace is 4w² - 1, so a positive one means |w| > 0.5 and r is a sound
    // divisor.
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + 1.0f);
        q.w = 0.5f * r;
        const float s = 0.5f / r;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // With w small, the largest diagonal entry picks the largest of x, y and z, which keeps r
        // away from zero. A half turn about x has diagonal (1, -1, -1): i = 0, r = 2, x = 1, w =
        // 0.
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        const float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        float* v = &q.x;
        v[i] = 0.5f * r;
        const float s = 0.5f / r;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        v[j] = (m.Get(i, j) + m.Get(j, i)) * s;
        v[k] = (m.Get(i, k) + m.Get(k, i)) * s;
    }
    q = Normalize(q);
}
} // namespace

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    // q and -q are the same rotation, so flipping one end picks the shorter way round.
    if (d < 0.0f)
    {
        q2 = -q2;
        d = -d;
    }
    // Close to d = 1, sinA tends to zero and rounding could push d outside the range of acos, so
    // near ends are blended linearly and renormalised.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float sinA = std::sin(angle);
        return (q1 * std::sin((1.0f - t) * angle) + q2 * std::sin(t * angle)) * (1.0f / sinA);
    }
    return Normalize(q1 + (q2 - q1) * t);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const float hx = euler.x * 0.5f, hy = euler.y * 0.5f, hz = euler.z * 0.5f;
    const Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    const Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    const Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    return (qy * qx) * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q, bool* outOk)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    const bool ok = MatrixToEuler(m, euler);
    if (outOk)
        *outOk = ok;
    return euler;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out)
{
    QuaternionToRotationBlock(q, out);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    QuaternionToRotationBlock(q, out);
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(0, 3) = out.Get(1, 3) = out.Get(2, 3) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    RotationBlockToQuaternion(m, out);
}
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out)
{
    RotationBlockToQuaternion(m, out);
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    const float m12 = m.Get(1, 2);
    bool ok;
    // The matrix is Ry * Rx * Rz, so m12 is -sin(x) and the other entries read here carry a factor
    // cos(x). That factor cancels in atan2 unless it is close to zero.
    if (m12 < 0.999f && m12 > -0.999f)
    {
        v.x = std::asin(-m12);
        v.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        v.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        ok = true;
    }
    else if (m12 <= -0.999f)
    {
        // At this pole y and z turn about the same axis and only y - z can be recovered; it all
        // goes into y. The other pole yields y + z.
        v.x = kQuaternionPI * 0.5f;
        v.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        v.z = 0.0f;
        ok = false;
    }
    else
    {
        v.x = kQuaternionPI * 1.5f;
        v.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
        v.z = 0.0f;
        ok = false;
    }
    v.x = WrapEulerAngle(v.x);
    v.y = WrapEulerAngle(v.y);
    v.z = WrapEulerAngle(v.z);
    return ok;
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float lf = Magnitude(from), lt = Magnitude(to);
    if (lf < kVectorEpsilon || lt < kVectorEpsilon)
        return Quaternionf::identity();
    Matrix3x3f m;
    m.SetFromToRotation(from / lf, to / lt);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    const float viewLength = Magnitude(view);
    if (viewLength < kVectorEpsilon)
    {
        out->SetIdentity();
        return false;
    }
    const Vector3f z = view / viewLength;
    // The length of this cross product also scales with up, so a very short up is rejected like a
    // parallel one.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < kVectorEpsilon)
    {
        out->SetIdentity();
        return false;
    }
    x /= xLength;
    const Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) >= 1e-6f)
        return false;
    out->SetColumn(0, x);
    out->SetColumn(1, y);
    out->SetColumn(2, z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    // On failure *out keeps its old value.
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    MatrixToQuaternion(m, *out);
    return true;
}
