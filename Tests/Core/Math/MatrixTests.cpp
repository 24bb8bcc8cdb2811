/*
 * Checks the 4x4 and 3x3 float matrices against values worked out by hand or against a second
 * route to the same result. Expected matrices are written row by row, and the helpers go through
 * Get(row, column), so only the tests that touch m_Data, operator[] or the array constructor
 * depend on the storage order. Several tests change one or two entries of a default-constructed
 * matrix and so rely on the default being identity. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Tests/Core/Math/TransferTestHelpers.h"

namespace
{
// Builds a matrix from rows, as matrices are written on paper.
Matrix4x4f FromRows(const float rows[4][4])
{
    // All 16 entries are overwritten, so the default contents do not matter here.
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

// The streamed row and column tell which entry failed, since the reported source line is the same
// for all 16.
void ExpectRowsNear(const Matrix4x4f& m, const float rows[4][4], float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.Get(r, c), rows[r][c], tolerance) << "row " << r << " column " << c;
}

// The comparison is exact: -0.0 counts as zero, while a NaN makes the result false because NaN !=
// 0 is true.
bool AllZero(const Matrix4x4f& m)
{
    for (float e : m.m_Data)
        if (e != 0.0f)
            return false;
    return true;
}
} // namespace

// Entry (r, c) lives at index r + 4 * c, so the translation column c = 3 starts at 12.
TEST(MatrixTest, LayoutIsColumnMajorWithTranslationIn12To14)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    // Comparing addresses, not values, proves that Get returns a reference into m_Data: row 1,
    // column 3 is 1 + 4 * 3 = 13.
    EXPECT_EQ(&m.Get(1, 3), &m.m_Data[13]);
    const Vector3f p = m.MultiplyPoint3(Vector3f(1, 1, 1));
    EXPECT_EQ(p, Vector3f(2, 3, 4));
}

// operator*= multiplies on the right, so in ts = t * s the point meets s first: 1 * 2 + 10 = 12.
// With the operands swapped it is (1 + 10) * 2 = 22.
TEST(MatrixTest, ProductAppliesTheRightOperandFirst)
{
    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(10, 0, 0));
    s.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f ts = t;
    ts *= s; // scale, then translate
    EXPECT_EQ(ts.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(12, 0, 0));
    Matrix4x4f st = s;
    st *= t; // translate, then scale
    EXPECT_EQ(st.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(22, 0, 0));

    // MultiplyAffine takes its operands in the same order as t *= s and writes the product to its
    // third argument.
    Matrix4x4f affine;
    MultiplyAffine(t, s, affine);
    EXPECT_TRUE(MatricesNearlyEqual(affine, ts, 1e-6f));
}

TEST(MatrixTest, InverseFullAgainstExactValues)
{
    // The determinant is 25, so the entries of the inverse are multiples of 0.04, for example 12 /
    // 25 = 0.48. The last column is minus the inverse 3x3 part times (3, -1, 2): -(0.48 * 3 - 0.04
    // - 0.24) = -1.16.
    const float m1[4][4] = {{2, 0, 1, 3}, {1, 3, 0, -1}, {0, 1, 4, 2}, {0, 0, 0, 1}};
    const float inv1[4][4] = {
        {0.48f, 0.04f, -0.12f, -1.16f}, {-0.16f, 0.32f, 0.04f, 0.72f}, {0.04f, -0.08f, 0.24f, -0.68f}, {0, 0, 0, 1}};
    // A zero in the first pivot position forces row exchanges.
    const float m2[4][4] = {{0, 7, 2, 1}, {3, 6, 1, 0}, {2, 5, 3, 8}, {1, 0, 2, 1}};
    // These are integers over the determinant 314, for example -83 / 314 = -0.26433121.
    const float inv2[4][4] = {{-0.26433121f, 0.289808917f, 0.0222929936f, 0.0859872611f},
                              {0.105095541f, 0.0414012739f, 0.00318471338f, -0.130573248f},
                              {0.162420382f, -0.117834395f, -0.0859872611f, 0.525477707f},
                              {-0.0605095541f, -0.0541401274f, 0.149681529f, -0.136942675f}};
    Matrix4x4f out;
    ASSERT_TRUE(InvertMatrix4x4Full(FromRows(m1), out));
    ExpectRowsNear(out, inv1, 1e-6f);
    ASSERT_TRUE(InvertMatrix4x4Full(FromRows(m2), out));
    ExpectRowsNear(out, inv2, 1e-6f);

    // The affine inverse agrees on the affine one; in place works.
    Matrix4x4f a = FromRows(m1);
    // Source and destination are the same object, so the function must not overwrite an input
    // entry that it still needs.
    ASSERT_TRUE(InvertMatrix4x4Affine(a, a));
    ExpectRowsNear(a, inv1, 1e-6f);
    // Floats near 314 are about 3e-5 apart, so with this tolerance a result in float precision has
    // to be exactly 314.
    EXPECT_NEAR(FromRows(m2).Determinant(), 314.0, 1e-9);
}

TEST(MatrixTest, SingularInversesFailWithZeros)
{
    // Clearing (1, 1) of the identity leaves column 1 all zeros, so elimination finds no pivot
    // there, whichever rows it exchanges.
    Matrix4x4f zeroColumn;
    zeroColumn.Get(0, 1) = 0.0f;
    zeroColumn.Get(1, 1) = 0.0f;
    Matrix4x4f out;
    EXPECT_FALSE(InvertMatrix4x4Full(zeroColumn, out));
    EXPECT_TRUE(AllZero(out));

    // The determinants are 1e-15 and 1e-12. The first matrix must be refused and the second
    // inverted, so a change to the singularity limit has to keep it between the two.
    Matrix4x4f tiny, small;
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));
    small.SetScale(Vector3f(1e-4f, 1e-4f, 1e-4f));
    // out is still all zeros from the failed call above. Without this reset the next AllZero check
    // would pass even if the affine inverse wrote nothing.
    out.SetIdentity();
    EXPECT_FALSE(InvertMatrix4x4Affine(tiny, out));
    EXPECT_TRUE(AllZero(out));
    ASSERT_TRUE(InvertMatrix4x4Affine(small, out));
    EXPECT_NEAR(out.Get(0, 0), 1e4f, 1e-1f);

    Matrix3x3f m3;
    m3.SetScale(Vector3f(1, 0, 1));
    // Invert works in place, so a failure replaces the matrix itself with zeros; a caller that
    // needs the old values must keep a copy.
    EXPECT_FALSE(m3.Invert());
    for (float e : m3.m_Data)
        EXPECT_EQ(e, 0.0f);
}

TEST(MatrixTest, Matrix3x3InverseAndNormalMatrix)
{
    Matrix3x3f m;
    // The off-diagonal 1 makes the inverse unsymmetric: its (1, 0) is -0.5 and its (0, 1) is 0.
    // That lets the InvertTranspose checks below tell a transposed result from a plain inverse.
    m.SetRows(Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 4));
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    Matrix3x3f product = m;
    product *= inv;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product.Get(r, c), r == c ? 1.0f : 0.0f, 1e-6f);
    Matrix3x3f normal = m;
    ASSERT_TRUE(normal.InvertTranspose());
    EXPECT_FLOAT_EQ(normal.Get(0, 1), inv.Get(1, 0));
    EXPECT_FLOAT_EQ(normal.Get(1, 0), inv.Get(0, 1));
}

TEST(MatrixTest, TRSAndInverseTR)
{
    const Quaternionf q = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f));
    const Vector3f pos(3, -2, 5);
    Matrix4x4f tr, inv, product;
    tr.SetTR(pos, q);
    inv.SetInverseTR(pos, q);
    // inv * tr moves a point out and then back, so the product has to be the identity up to
    // rounding.
    product = inv;
    product *= tr;
    EXPECT_TRUE(product.IsIdentity(1e-5f));

    // SetTRS = translate x rotate x scale.
    Matrix4x4f trs, t, r, s;
    // SetTRS must equal the product built below by right multiplication, in which a point is
    // scaled first, then rotated, then moved.
    trs.SetTRS(pos, q, Vector3f(2, 3, 4));
    t.SetTranslate(pos);
    r.SetTR(Vector3f(0, 0, 0), q);
    s.SetScale(Vector3f(2, 3, 4));
    t *= r;
    t *= s;
    EXPECT_TRUE(MatricesNearlyEqual(trs, t, 1e-5f));
    EXPECT_EQ(trs.Get(3, 3), 1.0f);
}

// With an aspect of 1, entries (0, 0) and (1, 1) are both cot(30 degrees) = 1.7320508. The third
// row is -(far + near) / (far - near) and -2 * far * near / (far - near), and the -1 in (3, 2)
// makes w = -z. A point at z = -0.3 gives clip z -0.3 and w 0.3, so the near plane lands on -1.
TEST(MatrixTest, PerspectiveAndOrtho)
{
    Matrix4x4f p;
    p.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    EXPECT_NEAR(p.Get(1, 1), 1.7320508f, 1e-6f);
    EXPECT_NEAR(p.Get(0, 0), 1.7320508f, 1e-6f);
    EXPECT_NEAR(p.Get(2, 2), -1000.3f / 999.7f, 1e-6f);
    EXPECT_NEAR(p.Get(2, 3), -2.0f * 0.3f * 1000.0f / 999.7f, 1e-5f);
    EXPECT_EQ(p.Get(3, 2), -1.0f);
    EXPECT_EQ(p.Get(3, 3), 0.0f);

    Matrix4x4f o;
    // The last two arguments are distances along -z: near 1 is the plane z = -1 and far 11 is z =
    // -11. That is why the corner lo has z = -1 and hi has z = -11.
    o.SetOrtho(-2, 6, -1, 3, 1, 11);
    // The box corners land on the unit cube.
    const Vector3f lo = o.MultiplyPoint3(Vector3f(-2, -1, -1));
    const Vector3f hi = o.MultiplyPoint3(Vector3f(6, 3, -11));
    EXPECT_NEAR(lo.x, -1.0f, 1e-6f);
    EXPECT_NEAR(lo.y, -1.0f, 1e-6f);
    EXPECT_NEAR(lo.z, -1.0f, 1e-6f);
    EXPECT_NEAR(hi.x, 1.0f, 1e-6f);
    EXPECT_NEAR(hi.y, 1.0f, 1e-6f);
    EXPECT_NEAR(hi.z, 1.0f, 1e-6f);
}

TEST(MatrixTest, IdentityTestIsStrict)
{
    Matrix4x4f m;
    // As a float, 1.00001f is about 1.00136e-5 above 1, just over the threshold, while 1.000009f
    // is about 8.94e-6 above and passes.
    m.Get(3, 3) = 1.00001f;
    EXPECT_FALSE(m.IsIdentity(1e-5f));
    m.Get(3, 3) = 1.000009f;
    EXPECT_TRUE(m.IsIdentity(1e-5f));
    // Entry (3, 3) is still within tolerance, so this off-diagonal entry alone must cause the
    // failure.
    m.Get(1, 2) = 2e-5f;
    EXPECT_FALSE(m.IsIdentity(1e-5f));
}

TEST(MatrixTest, ClassifyScale)
{
    struct Case
    {
        Vector3f scale;
        int kind;
        // Expected output of the classifier: the common factor for a uniform scale, and 1 for both
        // other kinds. A zero on one axis counts as non-uniform.
        float outScale;
    } cases[] = {{Vector3f(1, 1, 1), kNoScaleTransform, 1.0f},
                 {Vector3f(2, 2, 2), kUniformScaleTransform, 2.0f},
                 {Vector3f(1, 1, 2), kNonUniformScaleTransform, 1.0f},
                 {Vector3f(1, 0, 1), kNonUniformScaleTransform, 1.0f}};
    const Quaternionf q = Normalize(Quaternionf(0.3f, 0.1f, -0.2f, 0.9f));
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // The rotation spreads the scale over the entries, so it cannot be read off the diagonal.
        m.SetTRS(Vector3f(5, 6, 7), q, c.scale);
        // -1 is no expected result, so a call that leaves outScale unset fails.
        float outScale = -1.0f;
        EXPECT_EQ(ClassifyMatrixScale(m, outScale, 1e-5f), c.kind) << c.scale.x << c.scale.y << c.scale.z;
        EXPECT_NEAR(outScale, c.outScale, 1e-5f);
    }
}

TEST(MatrixTest, PostOperationsUseAllFourRows)
{
    Matrix4x4f m;
    // With bottom row (0.5, 0, 0, 1), translating by 2 in x must turn (3, 3) into 0.5 * 2 + 1 = 2.
    // A shortcut that assumes an affine matrix would leave it at 1.
    m.Get(3, 0) = 0.5f; // a projective bottom row
    Matrix4x4f expected = m, t;
    t.SetTranslate(Vector3f(2, 0, 0));
    expected *= t;
    m.PostTranslate(Vector3f(2, 0, 0));
    EXPECT_EQ(m.Get(3, 3), 2.0f);
    EXPECT_TRUE(MatricesNearlyEqual(m, expected, 1e-6f));

    Matrix4x4f s;
    s.SetScale(Vector3f(2, 3, 4));
    expected = m;
    expected *= s;
    m.PostScale(Vector3f(2, 3, 4));
    EXPECT_TRUE(MatricesNearlyEqual(m, expected, 1e-6f));
}

TEST(MatrixTest, TransposeRowsAndAxes)
{
    // The array fills the matrix column by column, so entry (1, 0) starts as 1 and, once
    // transposed, is d[4] = 4.
    float d[16];
    for (int i = 0; i < 16; ++i)
        d[i] = float(i);
    Matrix4x4f m(d);
    m.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(r, c), d[r * 4 + c]);

    Matrix4x4f rows;
    rows.SetRows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(rows.Get(0, 2), 3.0f);
    EXPECT_EQ(rows.Get(2, 0), 7.0f);
    EXPECT_EQ(rows.Get(3, 3), 1.0f);
    Matrix4x4f axes;
    // The position comes first, then the three axes, which become columns; SetRows above lays its
    // vectors out as rows.
    axes.SetPositionAndAxes(Vector3f(9, 8, 7), Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(axes.GetAxis(1), Vector3f(4, 5, 6));
    EXPECT_EQ(axes.GetPosition(), Vector3f(9, 8, 7));
    EXPECT_EQ(axes.Get(3, 3), 1.0f);
    EXPECT_EQ(axes.Get(3, 0), 0.0f);
}

TEST(MatrixTest, PointAndDirectionArrays)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0, 0.5f, 0, 1)), Vector3f(2, 1, 1));
    const Vector3f in[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(3, -1, 2)};
    Vector3f points[3], dirs[3];
    TransformPoints(m, in, points, 3);
    TransformDirections(m, in, dirs, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(points[i], m.MultiplyPoint3(in[i]));
        EXPECT_EQ(dirs[i], m.MultiplyVector3(in[i]));
    }

    // Strided: vectors embedded in 20-byte records, the rest untouched.
    struct Record
    {
        Vector3f v;
        float pad[2];
    } records[3];
    for (int i = 0; i < 3; ++i)
        records[i] = Record{in[i], {-1.0f, -2.0f}};
    // Strides are in bytes, and source and destination are the same records, so each vector is
    // transformed in place. A write running past the vector would show in pad.
    TransformPointsStrided(m, records, sizeof(Record), records, sizeof(Record), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(records[i].v, points[i]);
        EXPECT_EQ(records[i].pad[1], -2.0f);
    }
    // The two strides may differ: packed vectors are read and 20-byte records written.
    TransformDirectionsStrided(m, in, sizeof(Vector3f), records, sizeof(Record), 3);
    EXPECT_EQ(records[2].v, dirs[2]);
}

TEST(MatrixTest, PersistentFormIsRowByRow)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i);
    TransferTest::Recorder rec;
    rec.Transfer(m, "m");
    // One record for the matrix itself and 16 for its entries; e10 is at 5 because the first row
    // takes 1 to 4.
    ASSERT_EQ(rec.fields.size(), 17u);
    EXPECT_EQ(rec.fields[0].type, "Matrix4x4f");
    EXPECT_EQ(rec.fields[1].name, "e00");
    EXPECT_EQ(rec.fields[2].name, "e01");
    EXPECT_EQ(rec.fields[5].name, "e10");
    EXPECT_EQ(rec.fields[16].name, "e33");

    TransferTest::Writer w;
    m.Transfer(w);
    // The second float in the stream is row 0, column 1, which memory holds at index 4. A raw dump
    // of m_Data would give 1 here.
    float second;
    std::memcpy(&second, &w.bytes[4], 4);
    EXPECT_EQ(second, m.Get(0, 1)); // e01 = entry 4
    Matrix4x4f back;
    TransferTest::Reader r(w.bytes);
    back.Transfer(r);
    EXPECT_EQ(std::memcmp(back.m_Data, m.m_Data, sizeof(m.m_Data)), 0);
}
