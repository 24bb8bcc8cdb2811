/*
 * Checks how a transform hierarchy turns local poses into world matrices, and when cached world
 * matrices are filled or dropped. The tests build small hierarchies with MakeChild, set local or
 * world values, and compare the results with matrices and rotations worked out by the two helpers
 * below. The cache tests depend on call order: ComputeWorldMatrix fills caches on the way up the
 * hierarchy, and a later local change empties them from the changed transform downwards.
 */
#include <cmath>
#include <vector>

#include "Runtime/Core/Math/MathKernels.h"
#include "Tests/Core/Transform/TransformTestSupport.h"

namespace
{
// Builds the quaternion from the half angle: the sine scales the unit axis into x, y, z and the
// cosine becomes w. The axis is normalised first, so (0, 0, 2) and (0, 0, 1) give the same
// rotation.
Quaternionf AxisRotation(const Vector3f& axis, float radians)
{
    const Vector3f u = Normalize(axis);
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(u.x * s, u.y * s, u.z * s, std::cos(radians * 0.5f));
}

// Rebuilds the local matrix from the three local getters, so the expected products do not go
// through the world-matrix code they are compared with.
Matrix4x4f LocalMatrixOf(const Transform& t)
{
    Matrix4x4f m;
    m.SetTRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    return m;
}
} // namespace

class TransformWorldSpaceTest : public TransformTest
{
protected:
    // 40 transforms, each the child of the previous, with varied poses.
    std::vector<Transform*> MakeChain(int length)
    {
        std::vector<Transform*> chain;
        for (int i = 0; i < length; ++i)
        {
            Transform* t = MakeChild("link", chain.empty() ? nullptr : chain.back());
            // Link 0 has an angle of 0 and so no turn. In a chain of 40, links 3, 10, 17, 24, 31
            // and 38 get a slightly non-uniform scale; the factors stay near 1, so the long
            // product keeps a size that suits an absolute tolerance.
            t->SetLocalTRS(Vector3f(0.1f * i, 1.0f, -0.05f * i), AxisRotation(Vector3f(1, 2, 3), 0.05f * i),
                           i % 7 == 3 ? Vector3f(1.02f, 0.99f, 1.0f) : Vector3f(1, 1, 1));
            chain.push_back(t);
        }
        return chain;
    }
};

TEST_F(TransformWorldSpaceTest, DeepChainMatchesTheProductOfLocalMatricesAndCachesUpToTheFoldedAncestor)
{
    std::vector<Transform*> chain = MakeChain(40);
    // prefix[i]: the product of the local matrices of links 0 .. i.
    std::vector<Matrix4x4f> prefix;
    Matrix4x4f product;
    for (Transform* t : chain)
    {
        const Matrix4x4f local = LocalMatrixOf(*t);
        // The parent's product is the left operand, so a point passes through the link's own
        // matrix first. The call overwrites its own left input and relies on the multiply
        // accepting that; the first pass also relies on a new Matrix4x4f being the identity.
        MultiplyMatrix4x4(&product, &local, &product);
        prefix.push_back(product);
    }
    for (Transform* t : chain)
        EXPECT_FALSE(t->HasCachedWorldMatrix());

    Matrix4x4f world;
    // The leaf is link 39, so its 30 nearest ancestors are links 38 down to 9. With link 8 that
    // makes 32 filled caches.
    chain.back()->ComputeWorldMatrix(world);
    EXPECT_TRUE(MatrixNear(world, prefix.back(), 1e-4f));

    // The leaf and its 30 nearest ancestors fill their caches; the 31st
    // ancestor (link 8) is folded recursively and cached alone.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(chain[size_t(i)]->HasCachedWorldMatrix(), i >= 8) << "link " << i;
    for (int i = 8; i < 40; ++i)
        EXPECT_TRUE(MatrixNear(chain[size_t(i)]->GetLocalToWorldMatrix(), prefix[size_t(i)], 1e-4f)) << "link " << i;

    // Links above the folded one compute their own matrices correctly later.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(MatrixNear(chain[size_t(i)]->GetLocalToWorldMatrix(), prefix[size_t(i)], 1e-5f)) << "link " << i;
}

TEST_F(TransformWorldSpaceTest, CacheIsDroppedExactlyForTheSubtreeThatAChangeReaches)
{
    Transform* root = MakeChild("root", nullptr);
    Transform* a = MakeChild("a", root);
    Transform* a1 = MakeChild("a1", a);
    Transform* b = MakeChild("b", root);
    Matrix4x4f m;
    // Computing a1 also fills a and root. All four caches must be full before the change, or the
    // checks for dropped caches would prove nothing.
    a1->ComputeWorldMatrix(m);
    b->ComputeWorldMatrix(m);
    ASSERT_TRUE(root->HasCachedWorldMatrix() && a->HasCachedWorldMatrix() && a1->HasCachedWorldMatrix() &&
                b->HasCachedWorldMatrix());

    a->SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_TRUE(root->HasCachedWorldMatrix());
    EXPECT_TRUE(b->HasCachedWorldMatrix());
    EXPECT_FALSE(a->HasCachedWorldMatrix());
    EXPECT_FALSE(a1->HasCachedWorldMatrix());

    // The recomputed matrix reflects the change; the sibling's cache is reused.
    a1->ComputeWorldMatrix(m);
    EXPECT_TRUE(VectorNear(m.GetPosition(), Vector3f(5, 0, 0), 1e-6f));
    EXPECT_TRUE(a->HasCachedWorldMatrix());

    // Reading world values never fills or drops a cache.
    b->GetPosition();
    a1->GetWorldToLocalMatrix();
    EXPECT_TRUE(b->HasCachedWorldMatrix() && a1->HasCachedWorldMatrix());

    root->SetLocalScale(Vector3f(2, 2, 2));
    for (Transform* t : {root, a, a1, b})
        EXPECT_FALSE(t->HasCachedWorldMatrix());
    b->ComputeWorldMatrix(m);
    EXPECT_NEAR(m.Get(0, 0), 2.0f, 1e-6f);
}

TEST_F(TransformWorldSpaceTest, WorldSettersRoundTripUnderAScaledRotatedFather)
{
    Transform* father = MakeChild("father", nullptr);
    father->SetLocalTRS(Vector3f(1, -2, 3), AxisRotation(Vector3f(0.3f, 1, -0.2f), 0.9f), Vector3f(2, 2, 2));
    // The father has to be posed before the child joins it. Joining divides the father's 2 out of
    // the child's world scale of 1, which leaves the local scale of 0.5 checked at the end.
    Transform* child = MakeChild("child", father);

    const Vector3f point(4, 5, -6);
    child->SetPosition(point);
    EXPECT_TRUE(VectorNear(child->GetPosition(), point, 1e-4f));

    const Quaternionf rotation = AxisRotation(Vector3f(-1, 0.5f, 2), 1.3f);
    child->SetRotation(rotation);
    EXPECT_TRUE(RotationNear(child->GetRotation(), rotation, 1e-5f));

    child->SetPositionAndRotation(Vector3f(0, 1, 0), AxisRotation(Vector3f(0, 0, 1), -0.4f));
    Vector3f p;
    Quaternionf q;
    child->GetPositionAndRotation(p, q);
    EXPECT_TRUE(VectorNear(p, Vector3f(0, 1, 0), 1e-4f));
    EXPECT_TRUE(RotationNear(q, AxisRotation(Vector3f(0, 0, 1), -0.4f), 1e-5f));

    // Conversions agree with the world matrix and with each other.
    Matrix4x4f world;
    child->ComputeWorldMatrix(world);
    const Vector3f local(0.5f, -1, 2);
    EXPECT_TRUE(VectorNear(child->TransformPoint(local), world.MultiplyPoint3(local), 1e-4f));
    EXPECT_TRUE(VectorNear(child->InverseTransformPoint(child->TransformPoint(local)), local, 1e-4f));
    EXPECT_TRUE(VectorNear(child->GetWorldToLocalMatrix().MultiplyPoint3(world.MultiplyPoint3(local)), local, 1e-4f));
    const Vector3f direction(0, 0, 1);
    EXPECT_TRUE(VectorNear(child->InverseTransformDirection(child->TransformDirection(direction)), direction, 1e-5f));
    // The child kept its world scale of 1 when it joined the father.
    EXPECT_TRUE(VectorNear(child->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f), 1e-6f));
    EXPECT_TRUE(VectorNear(child->GetApproximateWorldScale(), Vector3f(1, 1, 1), 1e-5f));
}

TEST_F(TransformWorldSpaceTest, DegenerateInputIsAbsorbed)
{
    Transform* father = MakeChild("father", nullptr);
    father->SetLocalRotation(AxisRotation(Vector3f(0, 1, 0), 0.7f));
    Transform* child = MakeChild("child", father);

    // A zero quaternion becomes the identity relative to the father.
    child->SetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(child->GetLocalRotation(), Quaternionf::identity());

    // A father squashed flat cannot place the child off its plane.
    father->SetLocalScale(Vector3f(1, 0, 1));
    // The father turns about y, so the world height of 3 lies wholly along the axis scaled to 0.
    // The local y must come out as exactly 0, where a plain division by the scale would give
    // infinity.
    child->SetPosition(Vector3f(0, 3, 0));
    EXPECT_EQ(child->GetLocalPosition().y, 0.0f);

    // A zero axis leaves the rotation alone.
    const Quaternionf before = child->GetLocalRotation();
    child->RotateAroundLocal(Vector3f(0, 0, 0), 1.0f);
    child->RotateAround(Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(child->GetLocalRotation(), before);
}

TEST_F(TransformWorldSpaceTest, RotationsAndEulerAngles)
{
    Transform* father = MakeChild("father", nullptr);
    father->SetLocalRotation(AxisRotation(Vector3f(1, 0, 0), 0.5f));
    Transform* t = MakeChild("t", father);

    t->SetLocalEulerAngles(Vector3f(30, 45, 60));
    EXPECT_TRUE(VectorNear(t->GetLocalEulerAngles(), Vector3f(30, 45, 60), 1e-3f));

    // RotateAroundLocal turns about an axis of the father's space,
    // RotateAround about a world axis.
    t->SetLocalRotation(Quaternionf::identity());
    t->RotateAroundLocal(Vector3f(0, 0, 2), 0.3f);
    EXPECT_TRUE(RotationNear(t->GetLocalRotation(), AxisRotation(Vector3f(0, 0, 1), 0.3f), 1e-6f));

    const Quaternionf worldBefore = t->GetRotation();
    t->RotateAround(Vector3f(0, 3, 0), 0.8f);
    // The new turn multiplies from the left, which applies it after the old rotation and so about
    // the world's axis. The father's turn about x makes its y axis differ from the world's, so a
    // turn about the father's axis would fail here.
    EXPECT_TRUE(RotationNear(t->GetRotation(), AxisRotation(Vector3f(0, 1, 0), 0.8f) * worldBefore, 1e-5f));
}

TEST_F(TransformWorldSpaceTest, WorldRotationScaleAndMovingALocalPoint)
{
    Transform* father = MakeChild("father", nullptr);
    father->SetLocalTRS(Vector3f(0, 0, 0), AxisRotation(Vector3f(0, 0, 1), 0.6f), Vector3f(2, 2, 2));
    Transform* t = MakeChild("t", father);
    t->SetLocalTRS(Vector3f(1, 0, 0), AxisRotation(Vector3f(0, 1, 0), 0.2f), Vector3f(1, 3, 0.5f));

    // Setting the world rotation-and-scale it already has leaves the scale.
    t->SetWorldRotationScale3x3(t->GetWorldRotationScale3x3());
    EXPECT_TRUE(VectorNear(t->GetLocalScale(), Vector3f(1, 3, 0.5f), 1e-4f));
    EXPECT_EQ(t->GetLocalType(), kNonUniformScaleTransform);

    const Vector3f localPoint(0, 1, 0);
    const Vector3f target(7, 8, 9);
    // The offset (0, 1, 0) is scaled by 3 and then by 2, so the point lies 6 world units from t's
    // origin. Placing the origin itself on the target would miss by that distance.
    t->MoveLocalPointTo(target, localPoint);
    EXPECT_TRUE(VectorNear(t->TransformPoint(localPoint), target, 1e-4f));
}

TEST_F(TransformWorldSpaceTest, WorldScaleKinds)
{
    struct Case
    {
        Vector3f fatherScale, childScale;
        int expected;
        float uniform;
    };
    // Neither transform is rotated, so the scales multiply by component. The first pair gives (-1,
    // -1, 1), which loses the odd-negative flag but still counts as non-uniform; the last gives
    // (2, 4, 2), which has no single factor, so uniform stays 1.
    const Case cases[] = {
        {{-1, 1, 1}, {1, -1, 1}, kNonUniformScaleTransform, 1.0f}, // two flips cancel
        {{-1, 1, 1}, {1, 1, 1}, kNonUniformScaleTransform | kOddNegativeScaleTransform, 1.0f},
        {{2, 2, 2}, {3, 3, 3}, kUniformScaleTransform, 6.0f},
        {{1, 1, 1}, {1, 1, 1}, kNoScaleTransform, 1.0f},
        {{2, 2, 2}, {1, 2, 1}, kNonUniformScaleTransform, 1.0f},
    };
    for (const Case& c : cases)
    {
        Transform* father = MakeChild("father", nullptr);
        Transform* child = MakeChild("child", father);
        father->SetLocalScale(c.fatherScale);
        child->SetLocalScale(c.childScale);
        child->SetLocalPosition(Vector3f(1, 2, 3));

        Matrix4x4f world, out, scaleOnly;
        EXPECT_EQ(int(child->ComputeWorldMatrix(world)), c.expected);
        Vector3f p;
        Quaternionf q;
        EXPECT_EQ(int(child->GetPositionRotationAndType(p, q)), c.expected);
        float uniform = 0;
        EXPECT_EQ(int(child->ComputeWorldMatrixAndScale(out, scaleOnly, uniform)), c.expected);
        EXPECT_FLOAT_EQ(uniform, c.uniform);
        if (c.expected & kNonUniformScaleTransform)
        {
            // The pose and the scale-only part multiply back to the world.
            Matrix4x4f recombined;
            // The scale stands on the right because it acts on a point before the pose does; the
            // other order would scale the translation too.
            MultiplyMatrix4x4(&out, &scaleOnly, &recombined);
            EXPECT_TRUE(MatrixNear(recombined, world, 1e-5f));
            EXPECT_TRUE(MatrixNear(out, child->GetWorldPoseMatrix(), 1e-6f));
        }
        else
        {
            // A uniform scale stays inside out, so nothing is left for scaleOnly, and the factor,
            // such as 2 * 3 = 6, is reported separately in uniform.
            EXPECT_TRUE(MatrixNear(out, world, 1e-5f));
            EXPECT_TRUE(scaleOnly.IsIdentity());
        }
        // The cached form agrees with the uncached one.
        Matrix4x4f scaleOnlyCached;
        EXPECT_EQ(int(child->CalculateScaleOnlyMatrix(scaleOnlyCached)), c.expected);
        if (c.expected & kNonUniformScaleTransform)
        {
            EXPECT_TRUE(MatrixNear(scaleOnlyCached, scaleOnly, 1e-5f));
        }
        else if (c.expected == kNoScaleTransform)
        {
            EXPECT_TRUE(scaleOnlyCached.IsIdentity());
        }
    }
}

TEST_F(TransformWorldSpaceTest, InverseWorldPoseIsTheInverseOfThePose)
{
    Transform* father = MakeChild("father", nullptr);
    father->SetLocalTRS(Vector3f(3, 1, 2), AxisRotation(Vector3f(1, 1, 0), 1.1f), Vector3f(1, 1, 1));
    Transform* t = MakeChild("t", father);
    t->SetLocalPosition(Vector3f(0, 2, 0));
    Matrix4x4f product;
    const Matrix4x4f pose = t->GetWorldPoseMatrix();
    const Matrix4x4f inverse = t->GetInverseWorldPoseMatrix();
    // The inverse is applied after the pose, so turn and offset must both cancel to the identity
    // within rounding.
    MultiplyMatrix4x4(&inverse, &pose, &product);
    EXPECT_TRUE(product.IsIdentity(1e-5f));
}
