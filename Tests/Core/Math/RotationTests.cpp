/*
 * Checks the conversions between Euler angles, quaternions and matrices, the rotations built from
 * directions, interpolation, and the vector and segment helpers. Results are compared with fixed
 * reference values or sent through a conversion and back. Quaternions mostly go through
 * ExpectSameRotation, which accepts either sign; the few direct comparisons also pin the sign.
 * kEulerCases is constant and shared by three tests. Angles are in radians throughout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/SegmentBounds.h"
#include "Runtime/Core/Math/Vector3.h"

// Reference values below were computed independently in double precision:
// Euler rotations as the matrix product Ry * Rx * Rz of the elementary
// rotations, look rotations from their basis vectors, from-to rotations from
// axis and angle, each converted to a quaternion with w >= 0.

namespace
{
const float kPI = 3.14159265358979323846f;

// q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& q, const Quaternionf& expected, float tolerance)
{
    // A negative dot product means that q lies nearer to -expected, so q is flipped before the
    // comparison. For example (0, 0, 0, -1) against (0, 0, 0, 1) has dot -1 and passes after the
    // flip.
    const float sign = Dot(q, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x * sign, expected.x, tolerance);
    EXPECT_NEAR(q.y * sign, expected.y, tolerance);
    EXPECT_NEAR(q.z * sign, expected.z, tolerance);
    EXPECT_NEAR(q.w * sign, expected.w, tolerance);
}

void ExpectVectorNear(const Vector3f& v, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// One rotation in both forms. The row with pi / 2 about y is easy to check by hand: the half angle
// is 45 degrees, so y and w are both 0.7071.
struct EulerCase
{
    Vector3f euler;
    Quaternionf q;
};
const EulerCase kEulerCases[] = {
    {{0.3f, 0.2f, 0.1f}, {0.153439302f, 0.0911575493f, 0.0342707986f, 0.983347443f}},
    {{1.0f, -0.5f, 2.0f}, {0.068283969f, -0.508190278f, 0.779589538f, 0.359611031f}},
    {{-1.2f, 3.0f, 0.7f}, {-0.244777139f, -0.787051384f, -0.549100085f, 0.138287265f}},
    {{0.0f, 1.57079633f, 0.0f}, {0.0f, 0.707106781f, 0.0f, 0.707106781f}},
    {{2.5f, 0.4f, -2.9f}, {-0.0498873939f, -0.930839576f, 0.32950384f, 0.149920486f}},
};
} // namespace

TEST(RotationTest, EulerToQuaternionAgainstReference)
{
    for (const EulerCase& c : kEulerCases)
    {
        // A failure inside ExpectSameRotation reports the helper's line, so the trace adds the
        // angles of the case.
        SCOPED_TRACE(testing::Message() << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
        ExpectSameRotation(EulerToQuaternion(c.euler), c.q, 1e-6f);
    }
}

TEST(RotationTest, QuaternionToEulerRoundTrips)
{
    for (const EulerCase& c : kEulerCases)
    {
        const Vector3f e = QuaternionToEuler(c.q);
        for (int i = 0; i < 3; ++i)
        {
            // Angles come back in one turn starting at 0. The lower limit sits slightly below zero
            // because tiny negative angles are left unwrapped, as
            // EulerAnglesJustBelowZeroStayNegative checks.
            EXPECT_GE(e[i], -0.0001f);
            EXPECT_LT(e[i], 2.0f * kPI);
        }
        // Euler angles are not unique; the rotation they give back is.
        ExpectSameRotation(EulerToQuaternion(e), c.q, 2e-6f);
    }
    // Each call has to change the flag: it starts false and must become true, then enters the pole
    // case as true and must become false.
    bool ok = false;
    const Vector3f e = QuaternionToEuler(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f), &ok);
    ExpectVectorNear(e, Vector3f(0, kPI / 2, 0), 1e-5f);
    EXPECT_TRUE(ok);
    // Looking straight down is a pole: the flag says so.
    QuaternionToEuler(EulerToQuaternion(Vector3f(kPI / 2, 0.3f, 0)), &ok);
    EXPECT_FALSE(ok);
}

// At x = +-90 degrees, turning about y and about z has the same effect, so only their combination
// is defined. MatrixToEuler then returns false but still writes a usable result with z = 0. At -90
// degrees, x is wrapped to 3 * pi / 2 = 4.712389.
TEST(RotationTest, MatrixToEulerAtThePoles)
{
    Matrix3x3f plus90, minus90;
    plus90.SetRotationAboutAxis(Vector3f(1, 0, 0), kPI / 2);
    minus90.SetRotationAboutAxis(Vector3f(1, 0, 0), -kPI / 2);
    // Makes sure the input really sits at the pole before the result is judged.
    ASSERT_NEAR(plus90.Get(1, 2), -1.0f, 1e-6f);
    Vector3f e;
    EXPECT_FALSE(MatrixToEuler(plus90, e));
    ExpectVectorNear(e, Vector3f(kPI / 2, 0, 0), 1e-6f);
    EXPECT_FALSE(MatrixToEuler(minus90, e));
    ExpectVectorNear(e, Vector3f(4.712389f, 0, 0), 1e-6f);
}

TEST(RotationTest, EulerAnglesJustBelowZeroStayNegative)
{
    // A rotation about z alone yields z = atan2(m10, m11), the angle itself.
    const struct
    {
        // -0.00005 comes back as it is, while -0.0002 has a full turn added and becomes about
        // 6.28299. The wrapping limit must stay between the two, or angles a hair below zero would
        // jump to almost a full turn.
        float angle;
        float expected;
    } cases[] = {{-0.00005f, -0.00005f}, {-0.0002f, 6.2829857f}, {0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        Matrix3x3f m;
        m.SetRotationAboutAxis(Vector3f(0, 0, 1), c.angle);
        Vector3f e;
        EXPECT_TRUE(MatrixToEuler(m, e));
        EXPECT_NEAR(e.z, c.expected, 1e-6f) << c.angle;
    }
}

TEST(RotationTest, QuaternionMatrixRoundTrip)
{
    for (const EulerCase& c : kEulerCases)
    {
        Matrix3x3f m;
        QuaternionToMatrix(c.q, m);
        // The columns are the images of the axes.
        ExpectVectorNear(m.GetColumn(2), RotateVectorByQuat(c.q, Vector3f(0, 0, 1)), 1e-6f);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(back, c.q, 1e-6f);

        Matrix4x4f m4;
        // The translation is planted on purpose: QuaternionToMatrix must overwrite the whole 4x4
        // matrix, not just its 3x3 part.
        m4.SetTranslate(Vector3f(5, 5, 5));
        QuaternionToMatrix(c.q, m4);
        EXPECT_EQ(m4.GetPosition(), Vector3f(0, 0, 0));
        EXPECT_EQ(m4.Get(3, 3), 1.0f);
        MatrixToQuaternion(m4, back);
        ExpectSameRotation(back, c.q, 1e-6f);
    }
    // Trace below zero on each axis picks that axis first.
    const Quaternionf halfTurns[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // A half turn about x gives diag(1, -1, -1), with trace -1 and w = 0. A formula that divides
    // by w cannot be used there, so the conversion has to start from the largest diagonal entry.
    for (const Quaternionf& q : halfTurns)
    {
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(back, q, 1e-7f);
    }
}

TEST(RotationTest, LookRotationAgainstReference)
{
    // view and up need neither unit length nor a right angle between them. The rotation takes +z
    // to view: for view (1, 0, 0) that is a quarter turn about y.
    const struct
    {
        Vector3f view, up;
        Quaternionf q;
    } cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 0, 0, 1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0.707106781f, 0, 0.707106781f}},
        {{1, 2, 3}, {0, 1, 0}, {-0.274656748f, 0.153856452f, 0.0445706545f, 0.948106175f}},
        {{0, -1, 0.5f}, {0, 0, 1}, {0.525731112f, 0, 0, 0.850650808f}},
        {{-3, 0.5f, -2}, {0.2f, 1, 0.1f}, {-0.0444248593f, -0.879060612f, -0.054300132f, 0.471519213f}},
    };
    for (const auto& c : cases)
    {
        Quaternionf q;
        ASSERT_TRUE(LookRotationToQuaternion(c.view, c.up, &q));
        ExpectSameRotation(q, c.q, 1e-6f);
    }
}

// The two forms fail differently. The quaternion form leaves its output alone, while the matrix
// form writes identity, so a caller that ignores the result gets an old value from one and no
// rotation from the other.
TEST(RotationTest, LookRotationDegenerateInputs)
{
    // Values that no unit rotation has, so a write would show.
    Quaternionf q(1, 2, 3, 4);
    // With view parallel to up their cross product is zero, and no sideways axis can be formed.
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4)); // untouched
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &q));

    Matrix3x3f m;
    // The scale of 5 shows that the identity found below was written by the failing call.
    m.SetScale(Vector3f(5, 5, 5));
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &m));
    EXPECT_EQ(m.Get(0, 0), 1.0f); // identity
    EXPECT_EQ(m.Get(1, 0), 0.0f);
}

// Lengths do not matter, so (0, 3, 0) to (0, 1, 0) is no rotation. Turning z to (0, 0.6, 0.8) is
// acos(0.8) = 36.87 degrees about -x, giving x = -sin(18.43 degrees) = -0.3162. Opposite vectors
// leave the axis open, and for x to -x the result is fixed as a half turn about y.
TEST(RotationTest, FromToRotationAgainstReference)
{
    const struct
    {
        Vector3f from, to;
        Quaternionf q;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 0.707106781f, 0.707106781f}},
        {{1, 2, 3}, {-2, 0.5f, 1}, {0.0371346777f, -0.519885487f, 0.334212099f, 0.785265795f}},
        {{0, 0, 1}, {0, 0.6f, 0.8f}, {-0.316227766f, 0, 0, 0.948683298f}},
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0, 0}},
        {{0, 3, 0}, {0, 1, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases)
        ExpectSameRotation(FromToRotation(c.from, c.to), c.q, 1e-6f);

    Matrix3x3f half;
    half.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    // A half turn about y negates x and z. The matrix is symmetric, so row or column order makes
    // no difference here.
    const float diag[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(half.m_Data[i], diag[i], 1e-7f);

    // A zero vector has no direction; the result is the identity, not NaN.
    EXPECT_EQ(FromToRotation(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), Quaternionf(0, 0, 0, 1));
}

TEST(RotationTest, SlerpQuaternions)
{
    // Identity to 2 radians about (1, 2, -1) / sqrt(6): slerp at t turns by 2t.
    const Quaternionf from(0, 0, 0, 1);
    // The half angle is 1, so w = cos(1) = 0.5403 and x = sin(1) / sqrt(6) = 0.3435. At t = 0.25
    // the half angle is 0.25 and w = cos(0.25) = 0.9689.
    const Quaternionf to(0.343529091f, 0.687058182f, -0.343529091f, 0.540302306f);
    const struct
    {
        float t;
        Quaternionf q;
    } cases[] = {{0.25f, {0.101002243f, 0.202004487f, -0.101002243f, 0.968912422f}},
                 {0.5f, {0.195724657f, 0.391449313f, -0.195724657f, 0.877582562f}},
                 {0.8f, {0.292859398f, 0.585718796f, -0.292859398f, 0.696706709f}}};
    for (const auto& c : cases)
    {
        ExpectSameRotation(Slerp(from, to, c.t), c.q, 1e-6f);
        // The shortest arc: the negated target gives the same path.
        ExpectSameRotation(Slerp(from, -to, c.t), c.q, 1e-6f);
    }

    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f})
    {
        // q and -q are the same rotation, so once the sign is folded the arc has zero length and a
        // division by its sine would fail. The result must stay q for each t, even past 1, and
        // with the sign of the first argument, which is why it is compared directly.
        const Quaternionf r = Slerp(q, -q, t);
        EXPECT_NEAR(r.x, q.x, 1e-6f);
        EXPECT_NEAR(r.w, q.w, 1e-6f);
    }
}

TEST(RotationTest, PerpendicularAndOrthoNormalize)
{
    for (const Vector3f& n : {Vector3f(0, 0, 1), Vector3f(1, 2, 3), Vector3f(0.3f, -0.9f, 0.1f)})
    {
        const Vector3f p = PerpendicularUnitVector(n);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
    }

    // Zero vectors give no direction to keep, so the x and y axes are used instead.
    Vector3f n(0, 0, 0), t(0, 0, 0);
    OrthoNormalize(&n, &t);
    EXPECT_EQ(n, Vector3f(1, 0, 0));
    EXPECT_EQ(t, Vector3f(0, 1, 0));

    // The vectors are handled in order, and n keeps its direction. t loses its part along n, (3,
    // 5, 0) to (3, 0, 0), and b loses its parts along both, (1, 1, 1) to (0, 0, 1).
    Vector3f n3(0, 2, 0), t3(3, 5, 0), b3(1, 1, 1);
    OrthoNormalize(&n3, &t3, &b3);
    EXPECT_EQ(n3, Vector3f(0, 1, 0));
    ExpectVectorNear(t3, Vector3f(1, 0, 0), 1e-6f);
    ExpectVectorNear(b3, Vector3f(0, 0, 1), 1e-6f);

    // A binormal in the plane of the other two becomes their cross product.
    Vector3f n4(1, 0, 0), t4(0, 1, 0), b4(1, 1, 0);
    OrthoNormalize(&n4, &t4, &b4);
    EXPECT_EQ(b4, Vector3f(0, 0, 1));
}

TEST(RotationTest, RotateTowardsAndStepTowards)
{
    // Opposite vectors: rotation by the full step, past the target.
    // The perpendicular of x is y, so this turns 4 radians about y.
    Vector3f r = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 4.0f, 0.0f);
    // The target lies at pi, about 3.14, so the turn goes 0.86 past it to about (-0.654, 0,
    // 0.757). A length delta of 0 keeps the length at 1.
    ExpectVectorNear(r, Vector3f(std::cos(4.0f), 0, -std::sin(4.0f)), 1e-6f);

    // A small step is limited by the angle; length moves by at most its delta.
    r = RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 5, 0), 0.5f, 1.0f);
    // The angle stops at 0.5 of the pi / 2 available, and the length goes from 2 towards 5 by 1,
    // to 3.
    ExpectVectorNear(r, Vector3f(std::cos(0.5f), std::sin(0.5f), 0) * 3.0f, 1e-6f);
    // Both limits exceed what is left, pi / 2 in angle and 0.5 in length, so the result is the
    // target itself.
    r = RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 1.5f, 0), 10.0f, 1.0f);
    ExpectVectorNear(r, Vector3f(0, 1.5f, 0), 1e-6f);

    EXPECT_EQ(StepTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 3.0f), Vector3f(3, 0, 0));
    EXPECT_EQ(StepTowards(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 3.0f), Vector3f(1, 0, 0));
    // A zero-length vector falls back to stepping.
    EXPECT_EQ(RotateTowards(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 1.0f, 1.0f), Vector3f(0, 1, 0));
}

TEST(RotationTest, SlerpVectors)
{
    // Direction and length are interpolated separately: 45 degrees, with the length halfway from 2
    // to 4. A plain lerp would give (1, 2, 0).
    const Vector3f half = Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    ExpectVectorNear(half, Vector3f(std::sqrt(0.5f), std::sqrt(0.5f), 0) * 3.0f, 1e-6f);
    // Nearly parallel: the plain lerp.
    EXPECT_EQ(Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0));
    // Opposite: a half turn about the perpendicular, scaled.
    const Vector3f opposite = Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    // Only the length and the right angle are checked, so the choice of perpendicular stays open.
    EXPECT_NEAR(Magnitude(opposite), 1.0f, 1e-6f);
    EXPECT_NEAR(Dot(opposite, Vector3f(1, 0, 0)), 0.0f, 1e-6f);
}

TEST(RotationTest, NormalizeStable)
{
    float scale, largest, inverseLength;
    // The length is 5, so its inverse is 0.2. The y component would come out as 2e-7 but is
    // flushed to exactly zero, as the next check demands.
    Vector3f v = NormalizeStable(Vector3f(3, 0.000001f, 4), &inverseLength);
    ExpectVectorNear(v, Vector3f(0.6f, 0, 0.8f), 1e-7f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(inverseLength, 0.2f, 1e-7f);

    v = NormalizeStable(Vector3f(-5, 5, 0), &scale, &largest);
    EXPECT_NEAR(v.x, -std::sqrt(0.5f), 1e-7f); // ties prefer x
    EXPECT_EQ(largest, 5.0f);

    // A vector this short counts as zero: the result is the fixed direction (0, 1, 0) with largest
    // 1. The scale of 0 is how a caller can tell this from a real y direction.
    v = NormalizeStable(Vector3f(1e-6f, -1e-6f, 0), &scale, &largest);
    EXPECT_EQ(v, Vector3f(0, 1, 0));
    EXPECT_EQ(scale, 0.0f);
    EXPECT_EQ(largest, 1.0f);
    NormalizeStable(Vector3f(0, 0, 0), &inverseLength);
    EXPECT_EQ(inverseLength, 0.0f);

    // Far beyond the range where squaring the components would overflow.
    v = NormalizeStable(Vector3f(3e30f, 0, -4e30f), &inverseLength);
    // 3e30 squared is 9e60, while a float ends near 3.4e38. Dividing by 4e30 first gives (0.75, 0,
    // -1) with length 1.25, and so 0.6 and -0.8.
    ExpectVectorNear(v, Vector3f(0.6f, 0, -0.8f), 1e-6f);
}

TEST(RotationTest, SegmentBatches)
{
    dynamic_array<SegmentQuery> segments;
    // Without segments the box is inverted, min at +infinity and max at -infinity, so merging it
    // with another box by min and max yields that other box.
    const BoundsMinMax empty = BoundsOfSegments(segments);
    EXPECT_TRUE(std::isinf(empty.min.x) && empty.min.x > 0);
    EXPECT_TRUE(std::isinf(empty.max.y) && empty.max.y < 0);

    segments.push_back(SegmentQuery{1, Vector3f(0, 0, 0), Vector3f(1, -2, 3)});
    segments.push_back(SegmentQuery{2, Vector3f(-4, 5, 0), Vector3f(0, 0, 1)});
    const BoundsMinMax b = BoundsOfSegments(segments);
    // The limits are taken per axis and can come from different segments: x = -4 from the second,
    // y = -2 from the first.
    EXPECT_EQ(b.min, Vector3f(-4, -2, 0));
    EXPECT_EQ(b.max, Vector3f(1, 5, 3));

    const SegmentQuery s{0, Vector3f(0, 0, 0), Vector3f(2, 0, 0)};
    const AABB far(Vector3f(10, 0, 0), Vector3f(1, 1, 1));
    // The box is given by centre and half size, so it spans x from 2 to 4 and meets the segment's
    // end exactly at 2. Mere contact counts as overlap.
    const AABB touching(Vector3f(3, 0, 0), Vector3f(1, 1, 1));
    const AABB boxes[] = {far, touching};
    // The count limits the search: 1 sees only the far box, and 0 finds nothing.
    EXPECT_FALSE(SegmentBoundsOverlapAny(s, boxes, 1));
    EXPECT_TRUE(SegmentBoundsOverlapAny(s, boxes, 2));
    EXPECT_FALSE(SegmentBoundsOverlapAny(s, boxes, 0));
}
