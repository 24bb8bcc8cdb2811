/*
 * Builds and combines 3x3 column-major matrices in place. The setters overwrite all nine entries
 * and return the object, so calls can be chained, while the two inversions report success as a
 * bool. Inversion widens the matrix to 4x4, runs the general inverse there and copies the upper
 * 3x3 block back.
 */
#include "Runtime/Core/Math/Matrix3x3.h"

#include <cmath>
#include <utility>

#include "Runtime/Core/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int col = 0; col < 3; ++col)
    {
        Get(0, col) = a[col];
        Get(1, col) = b[col];
        Get(2, col) = c[col];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // Widening adds a row and a column of the identity, so the upper 3x3 block of the 4x4 inverse
    // is the 3x3 inverse.
    Matrix4x4f m(*this);
    Matrix4x4f inverse;
    const bool ok = InvertMatrix4x4Full(m, inverse);
    FromMatrix4x4(inverse); // all zeros on failure
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& b)
{
    // The product is gathered in r because later columns still read the old entries; this also
    // lets b be this same matrix.
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = Get(row, 0) * b.Get(0, c) + Get(row, 1) * b.Get(1, c) + Get(row, 2) * b.Get(2, c);
    *this = r;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetRotationAboutAxis(const Vector3f& axis, float angle)
{
    const float x = axis.x, y = axis.y, z = axis.z;
    // A quarter turn about z has c = 0, s = 1, t = 1, which gives (1,0) = 1 and (0,1) = -1, so x
    // is carried onto y.
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    if (double(e) > 0.999999)
        return SetIdentity();

    if (double(e) < -0.999999)
    {
        // Opposite vectors: a half turn about an axis perpendicular to from.
        Vector3f a = Cross(from, Vector3f(1.0f, 0.0f, 0.0f));
        // A from vector along x gives a zero cross product that cannot be normalised, so y is used
        // instead.
        if (double(SqrMagnitude(a)) < 1e-6)
            a = Cross(from, Vector3f(0.0f, 1.0f, 0.0f));
        a = Normalize(a);
        // The matrix keeps b and negates from and a. For from = (1,0,0), a = (0,0,1) and b =
        // (0,-1,0), giving the diagonal -1, 1, -1.
        const Vector3f b = Cross(from, a);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                Get(r, c) = b[r] * b[c] - from[r] * from[c] - a[r] * a[c];
        return *this;
    }

    const Vector3f v = Cross(from, to);
    // For unit vectors Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e). The two early returns keep
    // this division away from a zero cross product.
    const float h = (1.0f - e) / Dot(v, v);
    Get(0, 0) = e + h * v.x * v.x;
    Get(1, 1) = e + h * v.y * v.y;
    Get(2, 2) = e + h * v.z * v.z;
    Get(1, 0) = h * v.x * v.y + v.z;
    Get(0, 1) = h * v.x * v.y - v.z;
    Get(2, 0) = h * v.x * v.z - v.y;
    Get(0, 2) = h * v.x * v.z + v.y;
    Get(2, 1) = h * v.y * v.z + v.x;
    Get(1, 2) = h * v.y * v.z - v.x;
    return *this;
}
