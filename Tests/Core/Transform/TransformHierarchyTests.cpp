/*
 * Builds small transform trees and checks queries, reparenting, detaching and the repair of
 * damaged data. The fixture makes the objects, and the tests change the tree through Reparent or
 * DetachChildren and then look at both ends of a link, the father and the child list. A refused
 * change must log its message and leave the links as they were. The last tests put bad values or
 * links into a transform, as a damaged file would, and run the repair that follows loading.
 */
#include <cmath>
#include <limits>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Tests/Core/Transform/TransformTestSupport.h"

using Korva::GameObject;

TEST_F(TransformTest, ScaleKindOfTheLocalScale)
{
    struct Case
    {
        Vector3f scale;
        int expected;
    };
    // The results combine two things. 0 is a scale of one within a small tolerance, 1 is uniform
    // and 2 is non-uniform; 4 is added when an odd number of axes is negative. So (-1, 1, 1) gives
    // 2 + 4 = 6, while in (-1, -1, 1) the two signs cancel and leave 2. Three equal negative axes
    // count as non-uniform, hence 6, and all zeros count as uniform.
    const Case cases[] = {
        {{1, 1, 1}, 0}, {{1, 1, 1.00005f}, 0}, {{2, 2, 2}, 1},   {{-2, -2, -2}, 6},
        {{1, 2, 1}, 2}, {{-1, 1, 1}, 6},       {{-1, -1, 1}, 2}, {{0, 0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(Transform::ComputeScaleKind(c.scale)), c.expected)
            << c.scale.x << ", " << c.scale.y << ", " << c.scale.z;
}

TEST_F(TransformTest, QueriesOfTheHierarchy)
{
    // The tree is root with the children a and b, and a1 below a.
    Transform* root = TransformOf(*MakeGameObject("root"));
    Transform* a = MakeChild("a", root);
    Transform* b = MakeChild("b", root);
    Transform* a1 = MakeChild("a1", a);

    EXPECT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(1), b);
    EXPECT_EQ(a1->GetTopmost(), root);
    EXPECT_EQ(root->GetTopmost(), root);
    EXPECT_EQ(a1->GetDepth(), 2);
    EXPECT_EQ(root->GetDepth(), 0);
    EXPECT_TRUE(a1->IsChildOf(root));
    // A transform counts as a child of itself, so a caller that wants real descendants has to rule
    // out equality.
    EXPECT_TRUE(a1->IsChildOf(a1));
    EXPECT_FALSE(a1->IsChildOf(b));
    EXPECT_FALSE(a1->IsChildOf(nullptr));
    EXPECT_EQ(root->IndexOfChild(b), 1);
    // The result for an absent child is no valid index; callers have to compare it with the child
    // count before using it.
    EXPECT_EQ(root->IndexOfChild(a1), 2); // absent: the child count
}

TEST_F(TransformTest, ChildIndexOutsideTheChildrenIsRefusedWithAnError)
{
    Transform* root = TransformOf(*MakeGameObject("root"));
    MakeChild("a", root);
    LogCapture capture;
    // With one child, 1 is the first index past the end. Both bad indices return null and log one
    // error each.
    EXPECT_EQ(root->GetChild(1), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);
    EXPECT_EQ(capture.Count("Transform child index"), 2u);
}

TEST_F(TransformTest, ReparentingThatWouldMakeACycleIsRefusedAndChangesNothing)
{
    Transform* root = TransformOf(*MakeGameObject("root"));
    Transform* a = MakeChild("a", root);
    Transform* a1 = MakeChild("a1", a);
    // A pose other than the default, so that a refused move that still touched it would show at
    // the end.
    a->SetLocalPosition(Vector3f(1, 2, 3));

    LogCapture capture;
    // The three refused fathers are the transform itself, its child and, for root, its grandchild,
    // so the check has to look at more than the direct children.
    EXPECT_FALSE(a->Reparent(a));
    EXPECT_FALSE(a->Reparent(a1));
    EXPECT_FALSE(root->Reparent(a1));
    EXPECT_EQ(capture.Count("Cannot make a transform the child of itself or of one of its own children."), 3u);
    EXPECT_EQ(a->GetFather(), root);
    EXPECT_EQ(a1->GetFather(), a);
    EXPECT_EQ(root->GetFather(), nullptr);
    EXPECT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_EQ(a->GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(TransformTest, ReparentingToTheCurrentFatherMovesToTheEndAndNotifies)
{
    Transform* root = TransformOf(*MakeGameObject("root"));
    Transform* a = MakeChild("a", root);
    Transform* b = MakeChild("b", root);
    Transform* c = MakeChild("c", root);
    AddComponent<TransformListener>(a->GetGameObject());
    // The list is static and may hold messages from building the tree. Clearing it makes sure that
    // what is found later came from Reparent.
    TransformListener::s_Received.clear();

    // The father stays the same, but the child moves from first to last place: a, b, c becomes b,
    // c, a. The listener on a is told although its father did not change.
    EXPECT_TRUE(a->Reparent(root));
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(root->GetChild(1), c);
    EXPECT_EQ(root->GetChild(2), a);
    ASSERT_FALSE(TransformListener::s_Received.empty());
    EXPECT_EQ(TransformListener::s_Received.back().second, 0x20);
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPose)
{
    Transform* from = TransformOf(*MakeGameObject("from"));
    // Both fathers have a uniform scale. With a non-uniform one and a rotation below it, the world
    // pose could contain a shear that a local position, rotation and scale can't express.
    from->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0.2f, 0.3f, 0.1f, 0.9f), Vector3f(2, 2, 2));
    Transform* to = TransformOf(*MakeGameObject("to"));
    to->SetLocalTRS(Vector3f(-4, 0, 1), Quaternionf(0.5f, -0.1f, 0.3f, 0.8f), Vector3f(3, 3, 3));
    Transform* t = MakeChild("t", from);
    t->SetLocalTRS(Vector3f(0, 1, 0), Quaternionf(0, 0.4f, 0, 0.9f), Vector3f(1, 1, 1));

    // The world pose has to be read before the move, since it is computed through the father.
    const Vector3f position = t->GetPosition();
    const Quaternionf rotation = t->GetRotation();
    const Vector3f scale = t->GetApproximateWorldScale();
    ASSERT_TRUE(t->Reparent(to));
    EXPECT_EQ(t->GetFather(), to);
    EXPECT_EQ(from->GetChildCount(), 0);
    EXPECT_TRUE(VectorNear(t->GetPosition(), position, 1e-4f));
    EXPECT_TRUE(RotationNear(t->GetRotation(), rotation, 1e-5f));
    EXPECT_TRUE(VectorNear(t->GetApproximateWorldScale(), scale, 1e-4f));
    // The world scale is 1 * 2 = 2 below the old father. Below the new one, with scale 3, the
    // local scale must be 2 / 3 to give 2 again.
    EXPECT_TRUE(VectorNear(t->GetLocalScale(), Vector3f(2.0f / 3, 2.0f / 3, 2.0f / 3), 1e-5f));

    // Without the option the local pose is kept instead.
    const Vector3f local = t->GetLocalPosition();
    ASSERT_TRUE(t->Reparent(nullptr, kReparentNoOptions));
    EXPECT_EQ(t->GetLocalPosition(), local);
}

TEST_F(TransformTest, ReparentingDuringDestructionIsRefusedWithAnError)
{
    Transform* root = TransformOf(*MakeGameObject("root"));
    Transform* doomed = TransformOf(*MakeGameObject("doomed"));
    // The object is marked as being destroyed but still exists, so it can be tried both as the
    // child and as the new father. Either move is refused.
    doomed->GetGameObject().BeginDestruction();

    LogCapture capture;
    EXPECT_FALSE(doomed->Reparent(root));
    EXPECT_FALSE(root->Reparent(doomed));
    EXPECT_EQ(capture.Count("is being destroyed."), 2u);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(doomed->GetChildCount(), 0);
}

TEST_F(TransformTest, ReparentingWhileTheFatherIsActivatingIsRefused)
{
    Transform* father = TransformOf(*MakeGameObject("father"));
    Transform* child = MakeChild("child", father);
    Transform* other = TransformOf(*MakeGameObject("other"));
    // This component tries to move its own transform to m_Target when it is deactivated, which
    // happens in the middle of the father's pass over its children. Moving the child then would
    // change the list being walked.
    ReparentOnDeactivate* mover = AddComponent<ReparentOnDeactivate>(child->GetGameObject());
    mover->m_Target = other;

    LogCapture capture;
    father->GetGameObject().Deactivate(0);
    // One attempt shows that the callback really ran; without it, the unchanged father would prove
    // nothing.
    EXPECT_EQ(mover->m_Attempts, 1);
    EXPECT_FALSE(mover->m_LastResult);
    EXPECT_EQ(capture.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1u);
    EXPECT_EQ(child->GetFather(), father);

    // Outside the pass the same change is allowed.
    EXPECT_TRUE(child->Reparent(other));
}

TEST_F(TransformTest, DetachChildrenMakesEveryChildARoot)
{
    Transform* root = TransformOf(*MakeGameObject("root"));
    root->SetLocalPosition(Vector3f(5, 0, 0));
    Transform* a = MakeChild("a", root);
    Transform* b = MakeChild("b", root);
    b->SetLocalPosition(Vector3f(0, 1, 0));
    // The children keep their world position: b, at (0, 1, 0) below a root at (5, 0, 0), ends up
    // at (5, 1, 0) with no father.
    root->DetachChildren();
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(a->GetFather(), nullptr);
    EXPECT_EQ(b->GetFather(), nullptr);
    EXPECT_TRUE(VectorNear(b->GetPosition(), Vector3f(5, 1, 0), 1e-6f));
}

TEST_F(TransformTest, GameObjectsWalkTheHierarchyThroughTheTransform)
{
    GameObject* father = MakeGameObject("father");
    Transform* child = MakeChild("child", TransformOf(*father));
    Transform* grandchild = MakeChild("grandchild", child);
    // The call is made on the top object alone. The state of the grandchild shows that the change
    // passes through more than one level, both down and up again.
    father->Deactivate(0);
    EXPECT_FALSE(grandchild->GetGameObject().IsActiveInHierarchy());
    father->Activate();
    EXPECT_TRUE(grandchild->GetGameObject().IsActiveInHierarchy());
}

// Adds a helper that places raw values in the pose fields. It does not repair them; the test calls
// CheckConsistency itself afterwards.
class TransformConsistencyTest : public TransformTest
{
protected:
    // Runs the repair pass on a transform whose fields were loaded as given.
    static void SetLoadedFields(Transform& t, const Quaternionf& q, const Vector3f& p, const Vector3f& s)
    {
        // Writes through the references and not the setters, so that the values arrive as they
        // are, like those read from a file.
        t.GetLocalRotationRef() = q;
        t.GetLocalPositionRef() = p;
        t.GetLocalScaleRef() = s;
    }
};

TEST_F(TransformConsistencyTest, NonFiniteAndZeroPoseValuesAreRepaired)
{
    Transform* t = TransformOf(*MakeGameObject("t"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The repair works on single components: the NaN in x and the infinity in y become 0 and their
    // neighbours stay. A rotation of all zeros can't be normalized, so it becomes the identity.
    SetLoadedFields(*t, Quaternionf(0, 0, 0, 0), Vector3f(nan, 1, 2), Vector3f(1, inf, 1));
    t->CheckConsistency();
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity());
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(0, 1, 2));
    EXPECT_EQ(t->GetLocalScale(), Vector3f(1, 0, 1));

    // A rotation of length 2 has a usable direction and is normalized to (0, 0, 1, 0), not reset.
    SetLoadedFields(*t, Quaternionf(0, 0, 2, 0), Vector3f(), Vector3f(1, 1, 1));
    t->CheckConsistency();
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 1, 0));
}

namespace
{
// Writes the transform, swaps every reference to one id for another in its
// bytes, and reads it back into the same transform: a damaged file's links.
void RelinkTransformInItsStream(Transform& transform, int32_t from, int32_t to)
{
    CachedWriter out;
    BinaryStreamWriter writer(out, 0);
    transform.WriteBinary(writer);
    dynamic_array<uint8_t> bytes = out.GetBuffer();
    // Goes through the stream in steps of four bytes, as the ids are aligned, and replaces each
    // word equal to `from`. The match goes by bytes alone, so `from` must be an id that no other
    // field happens to equal.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        if (std::memcmp(&bytes[i], &from, 4) == 0)
            std::memcpy(&bytes[i], &to, 4);
    CachedReader in(bytes.data(), bytes.size(), "relinked transform");
    BinaryStreamReader reader(in, 0);
    transform.ReadBinary(reader);
}
} // namespace

// Read from a file, a transform's children that are itself, repeat another
// child or name another father are dropped, and a father chain that comes
// back to the transform is cut there: otherwise the post-load's own walk
// down, any walk up, or destroying the hierarchy goes on without end or
// deletes a child twice.
TEST_F(TransformTest, LoadedChildAndFatherLinksThatLoopOrRepeatAreCut)
{
    Transform* root = TransformOf(*MakeGameObject("root"));
    Transform* a = MakeChild("a", root);
    Transform* b = MakeChild("b", root);
    Transform* a1 = MakeChild("a1", a);

    // In the bytes of `read`, the id of `from` is replaced by that of `to`. `children` is the
    // number of children that must be left after the repair.
    struct Case
    {
        const char* what;
        Transform* read;
        Transform* from;
        Transform* to;
        const char* message;
        int children;
    };
    // The order matters, since each case works on what the one before left. First root's list a, b
    // becomes a, a and is cut to a. Then that one entry becomes root itself, whose father is not
    // root, and is dropped. Last, a's father becomes its own child a1; the father link is cut and
    // the child stays.
    const Case cases[] = {
        {"a child listed twice", root, b, a, "Transform child is linked multiple times", 1},
        {"its own child", root, a, root, "CheckConsistency: Transform child has another parent", 0},
        {"a father that is its own child", a, root, a1, "Transform is its own ancestor. Making it a root!", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the transform that is read back changes. The others keep their links, so the two
        // ends of a link can disagree until PostLoad.
        RelinkTransformInItsStream(*c.read, c.from->GetInstanceID(), c.to->GetInstanceID());
        LogCapture log;
        c.read->PostLoad(1);
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        EXPECT_EQ(c.read->GetChildCount(), c.children);
        EXPECT_NE(c.read->GetChild(0), c.read);
        // Depth and topmost both walk up the fathers, so these calls would not come back if a loop
        // were left.
        EXPECT_LE(c.read->GetDepth(), 1);
        EXPECT_NE(c.read->GetTopmost(), nullptr);
    }
    // The loop was cut at a's father link, so a is now a root and the link between a and a1 is
    // whole in both directions.
    EXPECT_EQ(a->GetFather(), nullptr);
    EXPECT_EQ(a1->GetFather(), a);
    EXPECT_EQ(a->GetChild(0), a1);
}
