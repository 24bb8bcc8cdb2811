/*
 * Builds, multiplies, inverts and classifies 4x4 column-major transforms, and applies them to
 * arrays of vectors. Entries 12 to 14 hold the translation, and affine matrices have 0 0 0 1 as
 * their bottom row. The setters overwrite the whole matrix and return it, while the Post functions
 * multiply onto what is already there. Two inverses are offered: a general one by elimination and
 * a shorter one that takes the bottom row for granted; both write zeros and return false on
 * failure. The packed array transforms forward to the strided ones.
 */
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Core/Math/Matrix3x3.h"

namespace
{
const float kPI = 3.14159265358979323846f;

// The rotation block of a quaternion from its doubled products.
void SetRotationColumns(Matrix4x4f& m, const Quaternionf& q)
{
    // Writes only the nine rotation entries, so the caller must fill the bottom row and the
    // translation. The formula expects a unit quaternion: (0,0,1,0), a half turn about z, gives
    // the diagonal -1, -1, 1.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    m.m_Data[0] = 1.0f - (q.y * y2 + q.z * z2);
    m.m_Data[1] = q.x * y2 + q.w * z2;
    m.m_Data[2] = q.x * z2 - q.w * y2;
    m.m_Data[4] = q.x * y2 - q.w * z2;
    m.m_Data[5] = 1.0f - (q.x * x2 + q.z * z2);
    m.m_Data[6] = q.y * z2 + q.w * x2;
    m.m_Data[8] = q.x * z2 + q.w * y2;
    m.m_Data[9] = q.y * z2 - q.w * x2;
    m.m_Data[10] = 1.0f - (q.x * x2 + q.y * y2);
}
} // namespace

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Starting from the identity leaves the translation at zero and the bottom row at 0 0 0 1,
    // since the loop touches only the 3x3 block.
    SetIdentity();
    for (int col = 0; col < 3; ++col)
    {
        Get(0, col) = a[col];
        Get(1, col) = b[col];
        Get(2, col) = c[col];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* cols[4] = {&x, &y, &z, &pos};
    for (int c = 0; c < 4; ++c)
    {
        Get(0, c) = cols[c]->x;
        Get(1, c) = cols[c]->y;
        Get(2, c) = cols[c]->z;
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::PostScale(const Vector3f& s)
{
    // Multiplies by the scale on the right, so points are scaled before the existing transform
    // acts. Row 3 is included so that projective matrices stay correct.
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::PostTranslate(const Vector3f& t)
{
    // Multiplies by a translation on the right: only column 3 changes, by the offset carried
    // through the existing axes. With a scale of 2 and t.x = 3, the x translation grows by 6.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) = Get(r, 3) + Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& pos, const Quaternionf& q)
{
    SetRotationColumns(*this, q);
    m_Data[3] = m_Data[7] = m_Data[11] = 0.0f;
    m_Data[12] = pos.x;
    m_Data[13] = pos.y;
    m_Data[14] = pos.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    SetTR(pos, q);
    // Scaling the columns puts the scale first, then the rotation, then the translation. Row 3 is
    // zero in these columns after SetTR, so it is skipped.
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetInverseTR(const Vector3f& pos, const Quaternionf& q)
{
    // Negating x, y and z gives the inverse rotation of a unit quaternion. The rotation has to be
    // in place before MultiplyVector3 uses it below.
    SetRotationColumns(*this, Quaternionf(-q.x, -q.y, -q.z, q.w));
    m_Data[3] = m_Data[7] = m_Data[11] = 0.0f;
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    // Undoing p' = R p + pos gives p = R^-1 p' - R^-1 pos, so the new translation is the inverse
    // rotation applied to -pos.
    const Vector3f t = MultiplyVector3(-pos);
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    // Half the angle as a fraction of a full turn; doubling it and multiplying by pi gives
    // radians. For fovy = 90 this is 0.125, then pi / 4, and the cotangent is 1.
    float halfAngle = (fovy * 0.5f) / 360.0f;
    halfAngle = (halfAngle + halfAngle) * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveFromCotangent(cotangent, zNear, zFar);
    // The call above wrote the same factor for x and y, so the aspect ratio must be applied after
    // it.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveFromCotangent(float cotangent, float zNear, float zFar)
{
    // The view looks down negative z, and depth maps to -1 at zNear and 1 at zFar after division
    // by w. With 1 and 3, deltaZ is -2 and the entries are -2 and -3: z = -3 gives 6 - 3 = 3 over
    // w = 3, which is 1.
    const float deltaZ = zNear - zFar;
    SetZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    // Puts -z into w; entry (3,3) stays zero from SetZero, so w is the distance in front of the
    // viewer.
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    // Each range maps onto -1 to 1, so opposite bounds must differ. With left = 0 and right = 10,
    // x is scaled by 0.2 and shifted by -1. The z scale is negative because zNear and zFar are
    // distances along negative z.
    const float dx = right - left, dy = top - bottom, dz = zFar - zNear;
    Get(0, 0) = 2.0f / dx;
    Get(1, 1) = 2.0f / dy;
    Get(2, 2) = -2.0f / dz;
    Get(0, 3) = -(left + right) / dx;
    Get(1, 3) = -(bottom + top) / dy;
    Get(2, 3) = -(zNear + zFar) / dz;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    // The product goes to tmp first, so m may be this same matrix. The argument stands on the
    // right and therefore acts on points before the old transform.
    Matrix4x4f tmp;
    MultiplyMatrix4x4(this, &m, &tmp);
    std::memcpy(m_Data, tmp.m_Data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    std::swap(m_Data[1], m_Data[4]);
    std::swap(m_Data[2], m_Data[8]);
    std::swap(m_Data[3], m_Data[12]);
    std::swap(m_Data[6], m_Data[9]);
    std::swap(m_Data[7], m_Data[13]);
    std::swap(m_Data[11], m_Data[14]);
    return *this;
}

double Matrix4x4f::Determinant() const
{
    // Entries are widened to double before the products to limit rounding where large terms
    // cancel.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // Cofactor expansion along the first row, from the 2x2 minors of the
    // bottom two rows.
    const double s0 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const double s1 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const double s2 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const double s3 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const double s4 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const double s5 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    // Each c value is the 3x3 minor of rows 1 to 3 with the column of its number left out; the
    // last line combines them with alternating signs.
    const double c0 = m[1][1] * s5 - m[1][2] * s4 + m[1][3] * s3;
    const double c1 = m[1][0] * s5 - m[1][2] * s2 + m[1][3] * s1;
    const double c2 = m[1][0] * s4 - m[1][1] * s2 + m[1][3] * s0;
    const double c3 = m[1][0] * s3 - m[1][1] * s1 + m[1][2] * s0;
    return m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const float target = r == c ? 1.0f : 0.0f;
            // Written as a negated less-than so that a NaN entry fails the test. The bound is
            // strict, so an epsilon of zero rejects even an exact identity.
            if (!(std::fabs(Get(r, c) - target) < epsilon))
                return false;
        }
    return true;
}

void MultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // The local array lets out be a or b. Both bottom rows are taken to be 0 0 0 1 without a
    // check, which is why the translation of a enters only in column 3.
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 3; ++row)
            r[c * 4 + row] = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c) +
                             (c == 3 ? a.Get(row, 3) : 0.0f);
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    std::memcpy(out.m_Data, r, sizeof(r));
}

bool InvertMatrix4x4Full(const Matrix4x4f& mat, Matrix4x4f& out)
{
    // 4 x 8 augmented matrix: the rows of m, each followed by the matching
    // row of the identity.
    float wtmp[4][8];
    // Elimination turns the left half into the identity while the right half becomes the inverse.
    // Working on this copy lets out be the same matrix as mat.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            wtmp[r][c] = mat.Get(r, c);
            wtmp[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    // Rows are exchanged by swapping these pointers, so no floats move and r0 to r3 give the
    // current row order.
    float* r0 = wtmp[0];
    float* r1 = wtmp[1];
    float* r2 = wtmp[2];
    float* r3 = wtmp[3];
    float m0, m1, m2, m3, s;

    auto fail = [&out]()
    {
        out.SetZero();
        return false;
    };

    // Column 0: pivot, then eliminate from rows 1-3.
    if (std::fabs(r3[0]) > std::fabs(r2[0]))
        std::swap(r3, r2);
    // The comparisons run from the bottom up and carry the largest entry to the top. A first
    // column of 1, 3, 2, 5 ends as 5, 1, 3, 2.
    if (std::fabs(r2[0]) > std::fabs(r1[0]))
        std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0]))
        std::swap(r1, r0);
    // The pivot is the largest entry of its column, so zero here means the whole column is zero
    // and the matrix is singular. The test is exact: a nearly singular matrix still goes through
    // and returns true.
    if (r0[0] == 0.0f)
        return fail();
    m1 = r1[0] / r0[0];
    m2 = r2[0] / r0[0];
    m3 = r3[0] / r0[0];
    // Starts at column 1 because the entries below the pivot are not read again, so they need not
    // be cleared.
    for (int c = 1; c < 4; ++c)
    {
        s = r0[c];
        r1[c] -= m1 * s;
        r2[c] -= m2 * s;
        r3[c] -= m3 * s;
    }
    for (int c = 4; c < 8; ++c)
    {
        s = r0[c];
        // The right half starts as the identity and holds many zeros, for which the row updates
        // can be skipped.
        if (s != 0.0f)
        {
            r1[c] -= m1 * s;
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    // Column 1.
    if (std::fabs(r3[1]) > std::fabs(r2[1]))
        std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1]))
        std::swap(r2, r1);
    // Only rows 1 to 3 took part in this choice, as row 0 is already fixed as the first pivot row.
    if (r1[1] == 0.0f)
        return fail();
    m2 = r2[1] / r1[1];
    m3 = r3[1] / r1[1];
    for (int c = 2; c < 4; ++c)
    {
        r2[c] -= m2 * r1[c];
        r3[c] -= m3 * r1[c];
    }
    for (int c = 4; c < 8; ++c)
    {
        s = r1[c];
        if (s != 0.0f)
        {
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    // Column 2.
    if (std::fabs(r3[2]) > std::fabs(r2[2]))
        std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    m3 = r3[2] / r2[2];
    for (int c = 3; c < 8; ++c)
        r3[c] -= m3 * r2[c];
    if (r3[3] == 0.0f)
        return fail();

    // Back-substitution.
    s = 1.0f / r3[3];
    for (int c = 4; c < 8; ++c)
        r3[c] *= s;

    // Works upwards from row 3, touching only the right half; the left entries serve as
    // multipliers. A row must be finished before it is subtracted from those above it.
    m2 = r2[3];
    s = 1.0f / r2[2];
    for (int c = 4; c < 8; ++c)
        r2[c] = s * (r2[c] - r3[c] * m2);
    m1 = r1[3];
    for (int c = 4; c < 8; ++c)
        r1[c] -= r3[c] * m1;
    m0 = r0[3];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r3[c] * m0;

    m1 = r1[2];
    s = 1.0f / r1[1];
    for (int c = 4; c < 8; ++c)
        r1[c] = s * (r1[c] - r2[c] * m1);
    m0 = r0[2];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r2[c] * m0;

    m0 = r0[1];
    s = 1.0f / r0[0];
    for (int c = 4; c < 8; ++c)
        r0[c] = s * (r0[c] - r1[c] * m0);

    // Reading through the pointers gives the rows in pivot order, which is the order of the rows
    // of the inverse.
    const float* rows[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = rows[r][c + 4];
    return true;
}

bool InvertMatrix4x4Affine(const Matrix4x4f& m, Matrix4x4f& out)
{
    // Inverts the 3x3 block by cofactors and derives the translation from it. The bottom row is
    // not read and is assumed to be 0 0 0 1.
    const float a00 = m.Get(0, 0), a01 = m.Get(0, 1), a02 = m.Get(0, 2);
    const float a10 = m.Get(1, 0), a11 = m.Get(1, 1), a12 = m.Get(1, 2);
    const float a20 = m.Get(2, 0), a21 = m.Get(2, 1), a22 = m.Get(2, 2);
    const Vector3f t = m.GetPosition();

    // Positive and negative triple products are summed apart, which keeps
    // the cancellation to one final subtraction.
    float pos = 0.0f, neg = 0.0f, term;
    term = a00 * a11 * a22;
    (term >= 0.0f ? pos : neg) += term;
    term = a10 * a21 * a02;
    (term >= 0.0f ? pos : neg) += term;
    term = a20 * a01 * a12;
    (term >= 0.0f ? pos : neg) += term;
    term = -a20 * a11 * a02;
    (term >= 0.0f ? pos : neg) += term;
    term = -a10 * a01 * a22;
    (term >= 0.0f ? pos : neg) += term;
    term = -a00 * a21 * a12;
    (term >= 0.0f ? pos : neg) += term;
    const float det = pos + neg;

    // Rejects determinants below about 3.2e-13 in size. The limit is absolute: a uniform scale of
    // 1e-4 has determinant 1e-12 and passes, while 1e-5 gives 1e-15 and fails.
    if (double(det) * double(det) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    const float inv = 1.0f / det;
    Matrix4x4f r;
    // These are the cofactors in transposed position over the determinant. They are collected in r
    // so that out may be m.
    r.Get(0, 0) = (a11 * a22 - a21 * a12) * inv;
    r.Get(0, 1) = -(a01 * a22 - a21 * a02) * inv;
    r.Get(0, 2) = (a01 * a12 - a11 * a02) * inv;
    r.Get(1, 0) = -(a10 * a22 - a20 * a12) * inv;
    r.Get(1, 1) = (a00 * a22 - a20 * a02) * inv;
    r.Get(1, 2) = -(a00 * a12 - a10 * a02) * inv;
    r.Get(2, 0) = (a10 * a21 - a20 * a11) * inv;
    r.Get(2, 1) = -(a00 * a21 - a20 * a01) * inv;
    r.Get(2, 2) = (a00 * a11 - a10 * a01) * inv;
    // The translation is the inverse 3x3 block applied to -t, so that block must be complete
    // first. A scale of 2 with t.x = 4 gives 0.5 and -2.
    for (int row = 0; row < 3; ++row)
        r.Get(row, 3) = -(r.Get(row, 0) * t.x + r.Get(row, 1) * t.y + r.Get(row, 2) * t.z);
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

bool MatricesNearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // The tolerance is absolute per entry, and NaN compares as different. Equal infinities do too,
    // because their difference is NaN.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}

ScaleKind ClassifyMatrixScale(const Matrix4x4f& m, float& outScale, float epsilon)
{
    // Stays 1 unless the scale is found to be uniform, so outScale alone does not tell the cases
    // apart.
    outScale = 1.0f;
    const float l0 = Magnitude(m.GetAxis(0));
    const float l1 = Magnitude(m.GetAxis(1));
    const float l2 = Magnitude(m.GetAxis(2));
    const float minLength = std::fmin(l0, std::fmin(l1, l2));
    const float maxLength = std::fmax(l0, std::fmax(l1, l2));
    const double eps = epsilon;
    // Tested first, so a rotation with small rounding errors counts as unscaled. Lengths carry no
    // sign, so a mirrored axis of length 1 passes as well.
    if (double(minLength) >= 1.0 - eps && double(maxLength) <= 1.0 + eps)
        return kNoScaleTransform;
    // Guards the division below; a matrix whose three axes are all zero is also reported as
    // non-uniform.
    if (minLength == 0.0f)
        return kNonUniformScaleTransform;
    // Lengths 2, 2, 2 give ratio 1 and a uniform scale of 2; lengths 1, 1, 2 give ratio 2 and are
    // non-uniform.
    const float ratio = maxLength / minLength;
    if (double(ratio) < 1.0 + eps)
    {
        outScale = minLength;
        return kUniformScaleTransform;
    }
    return kNonUniformScaleTransform;
}

void TransformPoints(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPointsStrided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformDirections(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformDirectionsStrided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPointsStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    // Strides are in bytes, and only the vector at the start of each output element is written, so
    // other data in the element survives. A count of zero or less does nothing.
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f p;
        // Copying through a local allows unaligned streams and lets the output be the same array
        // with the same stride.
        std::memcpy(&p, src, sizeof(p));
        p = m.MultiplyPoint3(p);
        std::memcpy(dst, &p, sizeof(p));
    }
}

void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    // Follows the same stride and aliasing rules as the point version, with MultiplyVector3
    // applied to each element.
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = m.MultiplyVector3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}
