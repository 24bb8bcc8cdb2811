#include <gtest/gtest.h>

#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/Player/FieldTransfer.h"
#include "Tests/Player/PlayerObjectTest.h"
#include "Tests/Player/TestBehaviour.h"

namespace
{
typedef std::vector<std::string> Trace;

class BehaviourListTest : public PlayerObjectTest
{
protected:
    std::vector<std::string> trace;
    Korva::GameObject* go = nullptr;

    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        go = MakeGameObject("Holder");
    }
    TestBehaviour* Make(const char* name, int key = 0) { return AddTestBehaviour(*go, name, &trace, key); }
    Trace RunUpdate()
    {
        trace.clear();
        GetBehaviourManager().RunList();
        return trace;
    }
};
} // namespace

TEST_F(BehaviourListTest, OrderKeysAscendThenArrivalOrderAndTheOrderHolds)
{
    Make("late", 100);
    Make("mid1", 0);
    Make("early", -100);
    Make("mid2", 0);
    const Trace expected = {"U:early", "U:mid1", "U:mid2", "U:late"};
    EXPECT_EQ(RunUpdate(), expected);
    EXPECT_EQ(RunUpdate(), expected);

    trace.clear();
    GetFixedBehaviourManager().RunList();
    GetLateBehaviourManager().RunList();
    EXPECT_EQ(trace, (Trace{"F:early", "F:mid1", "F:mid2", "F:late", "L:early", "L:mid1", "L:mid2", "L:late"}));
    // Nothing registers with the fourth list.
    GetUpdateManager().RunList();
    EXPECT_EQ(GetUpdateManager().CountBehaviours(), 0u);
}

TEST_F(BehaviourListTest, DisablingItselfDoesNotSkipTheNext)
{
    Make("a");
    TestBehaviour* b = Make("b");
    Make("c");
    b->onUpdate = [b] { b->SetEnabled(false); };
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:b", "U:c"}));
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:c"}));
}

TEST_F(BehaviourListTest, DestroyingOneNotYetReachedSkipsIt)
{
    TestBehaviour* a = Make("a");
    TestBehaviour* b = Make("b");
    Make("c");
    bool destroyed = false;
    a->onUpdate = [&]
    {
        if (!destroyed)
            destroyed = DestroyObjectChecked(b, false);
    };
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:c"}));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(GetBehaviourManager().CountBehaviours(), 2u);
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:c"}));
}

TEST_F(BehaviourListTest, EnabledDuringARunFirstRunsNextTime)
{
    TestBehaviour* a = Make("a");
    TestBehaviour* b = Make("b");
    b->SetEnabled(false);
    // A later key is not reached early either: new behaviours wait in the
    // pending list until the next run.
    TestBehaviour* c = Make("c", 50);
    c->SetEnabled(false);
    a->onUpdate = [=]
    {
        b->SetEnabled(true);
        c->SetEnabled(true);
    };
    EXPECT_EQ(RunUpdate(), (Trace{"U:a"}));
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:b", "U:c"}));
}

TEST_F(BehaviourListTest, RemovedAndReAddedInOneRunRunsOnlyFromTheNext)
{
    TestBehaviour* a = Make("a");
    Make("b");
    TestBehaviour* c = Make("c");
    TestBehaviour* d = Make("d");
    bool firstRun = true;
    // a takes c out and puts it back before c was reached; c waits for the
    // next run and then comes after the others.
    a->onUpdate = [&]
    {
        if (!firstRun)
            return;
        c->SetEnabled(false);
        c->SetEnabled(true);
    };
    // d re-adds a, which already ran: a is not called a second time.
    d->onUpdate = [&]
    {
        if (!firstRun)
            return;
        firstRun = false;
        a->SetEnabled(false);
        a->SetEnabled(true);
    };
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:b", "U:d"}));
    EXPECT_EQ(RunUpdate(), (Trace{"U:b", "U:d", "U:c", "U:a"}));
}

TEST_F(BehaviourListTest, EnabledStateChangesCallTheManagersOnlyOnChange)
{
    TestBehaviour* a = Make("a");
    EXPECT_EQ(a->addCount, 1);
    a->SetEnabled(true);
    EXPECT_EQ(a->addCount, 1);
    EXPECT_EQ(a->removeCount, 0);
    a->SetEnabled(false);
    a->SetEnabled(false);
    EXPECT_EQ(a->removeCount, 1);
    a->Deactivate(0);
    EXPECT_EQ(a->removeCount, 1);
}

TEST_F(BehaviourListTest, InactiveGameObjectKeepsAnEnabledBehaviourOut)
{
    Korva::GameObject* off = MakeGameObject("Off", false);
    TestBehaviour* a = AddTestBehaviour(*off, "a", &trace);
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_FALSE(a->IsAddedToManager());
    EXPECT_EQ(a->addCount, 0);
    EXPECT_EQ(RunUpdate(), Trace{});
    off->Activate();
    EXPECT_EQ(RunUpdate(), Trace{"U:a"});
    off->Deactivate(0);
    EXPECT_EQ(RunUpdate(), Trace{});
}

TEST_F(BehaviourListTest, EnabledIsStoredAsAnAlignedByteAfterTheComponent)
{
    TestBehaviour* b = Make("b");
    FieldTransfer writer(false);
    b->Transfer(writer);
    ASSERT_EQ(writer.Paths(), (Trace{"m_GameObject", "m_Enabled"}));
    EXPECT_EQ(writer.fields[1].flags, 0x101u);
    EXPECT_EQ(writer.alignments, Trace{"m_Enabled"});

    FieldTransfer reader(true);
    reader.numbers["m_Enabled"] = 0;
    reader.numbers["m_GameObject"] = go->GetInstanceID();
    b->Transfer(reader);
    EXPECT_FALSE(b->GetEnabled());
    b->PostLoad(1);
    EXPECT_FALSE(b->IsAddedToManager());
}

// From its second run on, the list calls a behaviour that offers a direct
// call without asking the behaviour. Whatever the direct call relied on
// (the linked instance, the game object, its activity, the behaviour's own
// call table) that changes in between sends the next call the full way, and
// the call after that is direct again, on what holds now.
TEST_F(BehaviourListTest, DirectCallsFollowTheInstanceTheGameObjectAndItsActivity)
{
    TestBehaviour* a = Make("a");
    TestBehaviour* b = Make("b");
    for (TestBehaviour* t : {a, b})
    {
        t->offerDirectCall = true;
        t->SetManagedObject(&t->m_Targets[0]);
    }
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"D0:a", "D0:b"}));

    // Another instance linked: the next call is made on it.
    a->SetManagedObject(&a->m_Targets[1]);
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "D0:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "D0:b"}));
    InvalidateBehaviourDirectCalls();
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "D0:b"}));

    // Moved to another game object.
    Korva::GameObject* other = MakeGameObject("Other");
    b->SetGameObjectInternal(other);
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "U:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "D0:b"}));

    // The game object it points at goes inactive (the object it was attached
    // to keeps it listed): the direct call stops, and the behaviour is asked
    // every time until the game object is active again.
    other->Deactivate(0);
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "U:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "U:b"}));
    other->Activate();
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "U:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "D0:b"}));

    // Read back from bytes that name another game object: the read moves
    // it, and the direct call waits until the facts were checked again.
    dynamic_array<uint8_t> onOther(kMemSerialization);
    WriteObjectToVector(*b, onOther, 0);
    b->SetGameObjectInternal(go);
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "U:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "D0:b"}));
    ASSERT_TRUE(ReadObjectFromVector(*b, onOther, 0));
    EXPECT_EQ(other, b->GetGameObjectPtr());
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "U:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"D1:a", "D0:b"}));

    // An instance unlinked: no direct call without one.
    a->SetManagedObject(nullptr);
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "D0:b"}));
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "D0:b"}));
    b->SetManagedObject(nullptr);
    b->SetGameObjectInternal(go);
}
