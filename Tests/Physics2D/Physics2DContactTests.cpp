/*
 * Puts a box on a static floor and checks which collision and trigger messages both objects
 * receive as the world steps. Scene builds the pair, Steps advances the simulation, and the
 * messages gather in a log shared through Physics2DMessageLog, which TakeLog empties so that the
 * next check sees new messages alone. One test feeds contact callbacks to the listener by hand and
 * then asks for a report. The last test leaves the scene aside and fills a ContactTable2D
 * directly.
 */
#include <algorithm>

#include "Tests/Physics2D/Physics2DTestSupport.h"

namespace
{
// A static ground box (no rigid body: the ground body) and a dynamic box
// resting on it, both recording their messages.
struct Contacts2D : Physics2DFixture
{
    Korva::GameObject* floor = nullptr;
    Korva::GameObject* box = nullptr;

    // The floor is one unit high and centred at -0.5, so its top lies at y = 0. A box one unit
    // high centred at 0.49 reaches down to -0.01, so the two already overlap and the first step
    // finds them touching.
    void Scene()
    {
        floor = &Make("Floor", Vector3f(0, -0.5f, 0));
        Add<BoxCollider2D>(*floor).SetSize(Vector2f(20, 1));
        box = &Box("Box", Vector3f(0, 0.49f, 0));
        Record(*floor);
        Record(*box);
    }
    // Sorting makes the comparison independent of which side is told first. Clearing the shared
    // log means that a message left unread would show up in the next check.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = Physics2DMessageLog();
        Physics2DMessageLog().clear();
        std::sort(log.begin(), log.end());
        return log;
    }
    // The two entries are written in sorted order, "Box:" before "Floor:", because TakeLog returns
    // a sorted list and the vectors are compared element by element.
    static std::vector<std::string> Both(const char* message)
    {
        return {std::string("Box:") + message + ":Floor", std::string("Floor:") + message + ":Box"};
    }
    // The world's list also holds pairs whose bounding boxes overlap without the shapes touching,
    // hence the IsTouching test. The contact belongs to the world and must not be kept across a
    // step that could end it.
    b2Contact* TouchingContact()
    {
        for (b2Contact* c = GetPhysics2DWorld()->GetContactList(); c; c = c->GetNext())
            if (c->IsTouching())
                return c;
        return nullptr;
    }
};
} // namespace

TEST_F(Contacts2D, EnterStayStayExitReachBothSides)
{
    Scene();
    Steps(1);
    EXPECT_EQ(TakeLog(), Both("OnCollisionEnter2D"));
    Steps(1);
    EXPECT_EQ(TakeLog(), Both("OnCollisionStay2D"));
    Steps(1);
    EXPECT_EQ(TakeLog(), Both("OnCollisionStay2D"));
    // Moving the box five units up separates the pair without a simulated bounce, so the exit
    // falls in exactly the next step.
    T(*box).SetPosition(Vector3f(0, 5, 0));
    Steps(1);
    EXPECT_EQ(TakeLog(), Both("OnCollisionExit2D"));
    Steps(1);
    EXPECT_TRUE(TakeLog().empty());
    // After the exit has been sent the record must be gone too, or the table would grow with pairs
    // that no longer touch.
    EXPECT_EQ(GetPhysics2DState().listener.GetTable().Size(), 0u);
}

// Callbacks the library would make within one step, applied to a record that
// is staying (or to a fresh table), and the message the next report sends.
TEST_F(Contacts2D, ContactEventsWithinOneStepBecomeOneMessage)
{
    enum Event
    {
        kBegin,
        kEnd,
        kInvalidate
    };
    struct Row
    {
        const char* name;
        bool fresh;
        std::vector<Event> events;
        const char* message; // null: no message, the record is dropped
    };
    // An end followed by a begin cancels out for a staying pair and reads as a stay. For a fresh
    // pair a begin followed by an end still sends the exit, although no enter went out before it.
    const Row rows[] = {
        {"nothing happens", false, {}, "OnCollisionStay2D"},
        {"the pair parts", false, {kEnd}, "OnCollisionExit2D"},
        {"exit and begin in one step", false, {kEnd, kBegin}, "OnCollisionStay2D"},
        {"a second fixture pair begins", false, {kBegin}, "OnCollisionEnter2D"},
        {"a collider is rebuilt", false, {kInvalidate}, nullptr},
        {"begin and end in one step", true, {kBegin, kEnd}, "OnCollisionExit2D"},
        {"begin only", true, {kBegin}, "OnCollisionEnter2D"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Scene();
        // The first step sends the enter and the second a stay, so rows that are not fresh start
        // from a staying record.
        Steps(2);
        b2Contact* contact = TouchingContact();
        ASSERT_NE(contact, nullptr);
        CollisionListener2D& listener = GetPhysics2DState().listener;
        // Clearing empties the listener's records but leaves the world's contact alive, so the
        // same contact can be passed to BeginContact as if it were new.
        if (row.fresh)
            listener.Clear();
        TakeLog();
        for (Event e : row.events)
        {
            if (e == kBegin)
                listener.BeginContact(contact);
            else if (e == kEnd)
                listener.EndContact(contact);
            else
                listener.InvalidateColliderContacts(static_cast<Collider2D*>(
                    box->FindComponentDerivedFrom(Collider2D::GetClassIDStatic())));
        }
        // The report is requested without a step, so the library adds no callbacks of its own to
        // those in the row.
        listener.ReportCollisions();
        if (row.message)
            EXPECT_EQ(TakeLog(), Both(row.message));
        else
        {
            EXPECT_TRUE(TakeLog().empty());
            EXPECT_EQ(listener.GetTable().Size(), 0u);
        }
        // Every row gets its own world. The framework's SetUp serves the first row and its
        // TearDown follows the last SetUp here, so the calls stay paired. Scene then replaces the
        // old floor and box pointers.
        TearDown();
        SetUp();
    }
}

TEST_F(Contacts2D, EachSideSeesTheOtherSideAndOppositeNormals)
{
    // The box falls onto the floor: the first report carries its speed.
    floor = &Make("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider2D>(*floor).SetSize(Vector2f(20, 1));
    box = &Box("Box", Vector3f(0, 1.0f, 0));
    Record(*floor);
    Record(*box);
    // The loop stops at the first recorded collision, before later stays can add entries. The
    // limit of 120 steps turns a missing contact into a failed size check instead of an endless
    // loop.
    for (int i = 0; i < 120 && Physics2DSeenCollisions().empty(); ++i)
        Steps(1);
    ASSERT_EQ(Physics2DSeenCollisions().size(), 2u);
    // These point into the recorded vector, so no step may run between here and the last check.
    const SeenCollision2D* atBox = nullptr;
    const SeenCollision2D* atFloor = nullptr;
    for (const SeenCollision2D& s : Physics2DSeenCollisions())
        (s.receiver == "Box" ? atBox : atFloor) = &s;
    ASSERT_TRUE(atBox && atFloor);
    EXPECT_EQ(atBox->message, "OnCollisionEnter2D");
    EXPECT_EQ(atBox->otherCollider, "Floor");
    // The floor has a collider but no rigid body, so the box is given a collider name and a null
    // body.
    EXPECT_EQ(atBox->otherRigidbody, "null");
    EXPECT_EQ(atBox->contactSelf, "Box");
    EXPECT_EQ(atFloor->otherCollider, "Box");
    EXPECT_EQ(atFloor->otherRigidbody, "Box");
    EXPECT_EQ(atFloor->contactSelf, "Floor");
    EXPECT_GT(atBox->points, 0);
    EXPECT_EQ(atBox->points, atFloor->points);
    // The normal points towards the receiver: up at the box, down at the floor.
    EXPECT_GT(atBox->normal.y, 0.9f);
    EXPECT_FLOAT_EQ(atFloor->normal.y, -atBox->normal.y);
    // The moving box sees its own (downward) velocity; the floor its negation.
    EXPECT_LT(atBox->relativeVelocity.y, -0.5f);
    EXPECT_FLOAT_EQ(atFloor->relativeVelocity.y, -atBox->relativeVelocity.y);
}

TEST_F(Contacts2D, ColliderDestroyedInItsOwnEnterGetsNoExit)
{
    Scene();
    Physics2DDestroyOnEnter() = "Box";
    Steps(1);
    EXPECT_EQ(TakeLog(), Both("OnCollisionEnter2D"));
    ASSERT_EQ(Physics2DPendingDestroys().size(), 1u);
    // Immediate destruction was refused while the messages went out.
    EXPECT_FALSE(Physics2DLogLines().empty());
    // The destruction queued during the enter runs between steps, once message delivery is over.
    // The following steps must then stay silent, because the pair's record went with the collider.
    Physics2DRunPendingDestroys();
    EXPECT_EQ(box->FindComponentDerivedFrom(Collider2D::GetClassIDStatic()), nullptr);
    Steps(2);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(GetPhysics2DState().listener.GetTable().Size(), 0u);
}

TEST_F(Contacts2D, TriggerPairsSendOnlyTriggerMessagesWithTheOtherCollider)
{
    Scene();
    Collider2D* boxCollider = static_cast<Collider2D*>(box->FindComponentDerivedFrom(Collider2D::GetClassIDStatic()));
    // The switch to a trigger comes before the first step, so the pair's first message is already
    // a trigger message.
    boxCollider->SetIsTrigger(true);
    // A trigger does not hold the box up. Without gravity it stays in the floor until the test
    // moves it.
    static_cast<Rigidbody2D*>(box->FindComponentDerivedFrom(50))->SetGravityScale(0.0f);
    Steps(1);
    EXPECT_EQ(TakeLog(), Both("OnTriggerEnter2D"));
    // The record keeps its kind while it lives.
    EXPECT_TRUE(GetPhysics2DState().listener.GetTable().Size() == 1u);
    Steps(1);
    EXPECT_EQ(TakeLog(), Both("OnTriggerStay2D"));
    T(*box).SetPosition(Vector3f(0, 5, 0));
    Steps(1);
    EXPECT_EQ(TakeLog(), Both("OnTriggerExit2D"));
    EXPECT_TRUE(Physics2DSeenCollisions().empty());
}

TEST_F(Contacts2D, DisablingATouchingColliderSendsNoExit)
{
    Scene();
    Steps(2);
    TakeLog();
    // Disabling drops the staying pair in silence, unlike moving the box away, which sends an
    // exit.
    static_cast<Collider2D*>(box->FindComponentDerivedFrom(Collider2D::GetClassIDStatic()))->SetEnabled(false);
    Steps(2);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(Physics2DFixture, ContactTableGrowsAndShrinksByItsRules)
{
    std::vector<Collider2D*> colliders;
    // Collider 0 is paired with the 33 others, which gives 33 distinct pairs. No step runs, so the
    // colliders serve as keys alone.
    for (int i = 0; i < 34; ++i)
    {
        Korva::GameObject& go = Make("C", Vector3f(float(i) * 10.0f, 100, 0));
        colliders.push_back(&Add<CircleCollider2D>(go));
    }
    ContactTable2D table;
    EXPECT_EQ(table.BucketCount(), 32u);
    for (int i = 0; i < 33; ++i)
    {
        // The table doubles when an insert would fill more than half of its buckets: the 16th pair
        // still fits in 32, the 17th moves to 64 and the 33rd to 128.
        table.Insert(MakeColliderPair2D(colliders[0], colliders[size_t(i) + 1])).state = kContact2DEntered;
        if (i == 15)
            EXPECT_EQ(table.BucketCount(), 32u);
        if (i == 16)
            EXPECT_EQ(table.BucketCount(), 64u);
    }
    EXPECT_EQ(table.BucketCount(), 128u);
    EXPECT_EQ(table.Size(), 33u);
    // Both orders of a pair find the same record.
    ASSERT_NE(table.Find(MakeColliderPair2D(colliders[5], colliders[0])), nullptr);
    EXPECT_EQ(table.Find(MakeColliderPair2D(colliders[5], colliders[0])),
              table.Find(MakeColliderPair2D(colliders[0], colliders[5])));
    // Erasing marks slots; the next insert shrinks the table first.
    for (size_t slot = table.NextLive(0); slot < table.BucketCount(); slot = table.NextLive(slot + 1))
        if (table.Size() > 3)
            table.EraseAt(slot);
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_EQ(table.BucketCount(), 128u);
    // This pair is new, since all earlier ones contain collider 0. With three live records the
    // table drops from 128 to 32 buckets in one go, then takes the fourth.
    table.Insert(MakeColliderPair2D(colliders[1], colliders[2]));
    EXPECT_EQ(table.BucketCount(), 32u);
    EXPECT_EQ(table.Size(), 4u);
}
