/*
 * Checks which change bits reach listening components when a transform is moved, reparented or
 * broadcast to, and which cached state goes stale with it. The fixture builds a small hierarchy
 * whose listeners append (name, bits) pairs to the static TransformListener::s_Received. Tests
 * empty that list just before the action they measure and compare it as a whole, so the order of
 * messages and the absence of extra ones count as much as the bits.
 */
#include <algorithm>

#include "Runtime/Core/Messages/MessageHandler.h"
#include "Tests/Core/Transform/TransformTestSupport.h"

using Korva::GameObject;
// Same type as TransformListener::s_Received, so an expected list compares with it directly.
typedef std::vector<std::pair<std::string, int>> Received;

class TransformNotificationTest : public TransformTest
{
protected:
    // father (listening) <- child (listening) <- grandchild (quiet), and a
    // quiet sibling of child.
    void SetUp() override
    {
        TransformTest::SetUp();
        GameObject* f = MakeGameObject("father");
        AddComponent<TransformListener>(*f);
        father = TransformOf(*f);
        child = MakeChild("child", father);
        AddComponent<TransformListener>(child->GetGameObject());
        grandchild = MakeChild("grandchild", child);
        AddComponent<QuietComponent>(grandchild->GetGameObject());
        sibling = MakeChild("sibling", father);
        // Drops whatever building the hierarchy recorded, so a test starts from an empty list.
        TransformListener::s_Received.clear();
    }
    Transform* father = nullptr;
    Transform* child = nullptr;
    Transform* grandchild = nullptr;
    Transform* sibling = nullptr;
};

TEST_F(TransformNotificationTest, OnlyGameObjectsWithAHandlingComponentAreFlagged)
{
    EXPECT_TRUE(father->SendsChangeMessages());
    EXPECT_TRUE(child->SendsChangeMessages());
    EXPECT_FALSE(grandchild->SendsChangeMessages());
    EXPECT_FALSE(sibling->SendsChangeMessages());

    // Removing the listener clears the flag.
    GameObject& go = child->GetGameObject();
    go.DetachComponentAt(go.IndexOfComponent(go.FindComponentExact(TransformListener::GetClassIDStatic())));
    EXPECT_FALSE(child->SendsChangeMessages());
}

// A turn or scale of the father also moves its child in world space, so the child expects the
// father's bits with 0x1 added: 0x2 becomes 0x3, while 0xB already holds 0x1 and stays. The quiet
// grandchild and sibling add no entries.
TEST_F(TransformNotificationTest, EachSetterSendsItsBitsAndDescendantsGetPositionToo)
{
    struct Case
    {
        const char* what;
        void (*change)(Transform&);
        int bits;
    };
    // All cases act on the same father without resetting it. The world position case therefore
    // sets (1, 2, 3) on a root that is already there and still expects its message.
    const Case cases[] = {
        {"local position", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, 0x1},
        {"world position", [](Transform& t) { t.SetPosition(Vector3f(1, 2, 3)); }, 0x1},
        {"local rotation", [](Transform& t) { t.SetLocalRotation(Quaternionf(0, 1, 0, 1)); }, 0x2},
        {"world rotation", [](Transform& t) { t.SetRotation(Quaternionf(1, 0, 0, 1)); }, 0x2},
        {"euler angles", [](Transform& t) { t.SetLocalEulerAngles(Vector3f(0, 90, 0)); }, 0x2},
        {"rotate around", [](Transform& t) { t.RotateAround(Vector3f(0, 1, 0), 0.5f); }, 0x2},
        {"position and rotation",
         [](Transform& t) { t.SetPositionAndRotation(Vector3f(1, 0, 0), Quaternionf(0, 0, 1, 1)); }, 0x3},
        {"local scale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 0xB},
        {"local TRS", [](Transform& t) { t.SetLocalTRS(Vector3f(), Quaternionf(), Vector3f(1, 1, 1)); }, 0xB},
        {"reset", [](Transform& t) { t.Reset(); }, 0x2B},
    };
    for (const Case& c : cases)
    {
        TransformListener::s_Received.clear();
        c.change(*father);
        EXPECT_EQ(TransformListener::s_Received, (Received{{"father", c.bits}, {"child", c.bits | 1}})) << c.what;
    }

    // Silent setters change the pose without any message.
    TransformListener::s_Received.clear();
    father->SetPositionSilently(Vector3f(9, 9, 9));
    father->SetRotationSilently(Quaternionf(0, 0, 0, 1));
    father->SetPositionAndRotationSilently(Vector3f(8, 8, 8), Quaternionf(0, 0, 0, 1));
    EXPECT_TRUE(TransformListener::s_Received.empty());
    // The last silent setter decides the pose; a tolerance of 0 asks for exact equality.
    EXPECT_TRUE(VectorNear(father->GetPosition(), Vector3f(8, 8, 8), 0));
}

TEST_F(TransformNotificationTest, EveryChangeInvalidatesTheWholeSubtreeEvenWithoutListeners)
{
    // Reading the matrix fills the cache first; otherwise an empty cache after the change would
    // prove nothing.
    for (Transform* t : {father, child, grandchild, sibling})
    {
        t->GetLocalToWorldMatrix();
        t->SetHasChanged(false);
    }
    child->SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_TRUE(child->GetHasChanged() && grandchild->GetHasChanged());
    EXPECT_FALSE(grandchild->HasCachedWorldMatrix());
    // Changes travel down only: the father and the sibling keep their flags and the sibling its
    // matrix.
    EXPECT_FALSE(father->GetHasChanged() || sibling->GetHasChanged());
    EXPECT_TRUE(sibling->HasCachedWorldMatrix());
}

// Marking (as a job does) sets every flag a notification sets and sends
// nothing; the messages it notes are the notification's own, in its order,
// and go out when sent. More listeners than the note holds flag the
// overflow, after which the caller notifies the hierarchy instead.
TEST_F(TransformNotificationTest, MarkingFlagsTheSubtreeAndNotesTheMessagesANotificationWouldSend)
{
    for (Transform* t : {father, child, grandchild, sibling})
    {
        t->GetLocalToWorldMatrix();
        t->SetHasChanged(false);
    }
    TransformChangeMessages owed;
    father->MarkHierarchyChanged(0x3, owed);
    EXPECT_TRUE(TransformListener::s_Received.empty());
    for (Transform* t : {father, child, grandchild, sibling})
        EXPECT_TRUE(t->GetHasChanged() && !t->HasCachedWorldMatrix()) << t->GetGameObject().GetName();
    // Only the two listeners are noted, although four transforms were flagged.
    EXPECT_EQ(2, owed.count);
    EXPECT_FALSE(owed.overflow);
    owed.Send();
    EXPECT_EQ(TransformListener::s_Received, (Received{{"father", 0x3}, {"child", 0x3 | 1}}));

    // With father and child this makes kCapacity + 2 listeners, two more than fit: the count stops
    // at kCapacity and the overflow flag is set.
    for (int i = 0; i < TransformChangeMessages::kCapacity; ++i)
        AddComponent<TransformListener>(MakeChild("extra", sibling)->GetGameObject());
    owed.Clear();
    father->MarkHierarchyChanged(0x1, owed);
    EXPECT_EQ(TransformChangeMessages::kCapacity, owed.count);
    EXPECT_TRUE(owed.overflow);
}

TEST_F(TransformNotificationTest, ReparentingNotifiesTheParentBitAfterTheRestoringSetters)
{
    Transform* other = TransformOf(*MakeGameObject("other"));
    TransformListener::s_Received.clear();
    ASSERT_TRUE(child->Reparent(other));
    // Keeping the world pose runs the rotation, position and scale setters, each with its own
    // message, before the parent bit 0x20 goes out. Neither the old nor the new father is told.
    EXPECT_EQ(TransformListener::s_Received,
              (Received{{"child", 0x2}, {"child", 0x1}, {"child", 0xB}, {"child", 0x20}}));

    TransformListener::s_Received.clear();
    ASSERT_TRUE(child->Reparent(father, kReparentNoOptions));
    // With no pose to restore there is one message: 0xB | 0x20 = 0x2B.
    EXPECT_EQ(TransformListener::s_Received, (Received{{"child", 0x2B}}));

    TransformListener::s_Received.clear();
    // The option also silences the setters that restore the world pose.
    ASSERT_TRUE(child->Reparent(other, kReparentWorldPositionStays | kReparentNoChangeNotification));
    EXPECT_TRUE(TransformListener::s_Received.empty());
    EXPECT_EQ(child->GetFather(), other);
}

TEST_F(TransformNotificationTest, BroadcastReachesHandlersOfTheWholeSubtree)
{
    // A broadcast hands on its argument unchanged: the child gets 77 as well, without the position
    // bit a change notification would add.
    MessageArgument data(kIntParameter, 77);
    father->BroadcastMessage(kTransformChanged, data);
    EXPECT_EQ(TransformListener::s_Received, (Received{{"father", 77}, {"child", 77}}));
}

TEST_F(TransformNotificationTest, ReparentingReevaluatesTheActivityOfTheSubtree)
{
    GameObject* inactive = MakeGameObject("inactive", false);
    ASSERT_TRUE(child->GetGameObject().IsActiveInHierarchy());
    ASSERT_TRUE(child->Reparent(TransformOf(*inactive)));
    EXPECT_FALSE(child->GetGameObject().IsActiveInHierarchy());
    EXPECT_FALSE(grandchild->GetGameObject().IsActiveInHierarchy());
    // Only the activity derived from the ancestors changes; the object's own flag stays set, which
    // lets it become active again once it is a root.
    EXPECT_TRUE(grandchild->GetGameObject().IsSelfActive());

    ASSERT_TRUE(child->Reparent(nullptr));
    EXPECT_TRUE(child->GetGameObject().IsActiveInHierarchy());
    EXPECT_TRUE(grandchild->GetGameObject().IsActiveInHierarchy());
}
