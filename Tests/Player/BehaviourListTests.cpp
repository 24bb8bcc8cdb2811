#include <gtest/gtest.h>

#include <memory>

#include "Tests/Player/FieldTransfer.h"
#include "Tests/Player/TestBehaviour.h"

namespace
{
class BehaviourListTest : public ::testing::Test
{
protected:
    BehaviourManagersScope managers;
    std::vector<std::string> trace;

    std::unique_ptr<TestBehaviour> Make(const char* name, int key = 0, bool active = true)
    {
        auto b = std::make_unique<TestBehaviour>(name, &trace, key, active);
        b->PostLoad(0);
        return b;
    }
    std::vector<std::string> RunUpdate()
    {
        trace.clear();
        GetBehaviourManager().RunList();
        return trace;
    }
};

typedef std::vector<std::string> Trace;
} // namespace

TEST_F(BehaviourListTest, OrderKeysAscendThenArrivalOrderAndTheOrderHolds)
{
    auto late = Make("late", 100);
    auto mid1 = Make("mid1", 0);
    auto early = Make("early", -100);
    auto mid2 = Make("mid2", 0);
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
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    b->onUpdate = [&] { b->SetEnabled(false); };
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:b", "U:c"}));
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:c"}));
}

TEST_F(BehaviourListTest, RemovingOneNotYetReachedSkipsIt)
{
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    // Destroying a behaviour takes its nodes out of every list.
    a->onUpdate = [&] { b.reset(); };
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:c"}));
    EXPECT_EQ(GetBehaviourManager().CountBehaviours(), 2u);
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:c"}));
}

TEST_F(BehaviourListTest, EnabledDuringARunFirstRunsNextTime)
{
    auto a = Make("a");
    auto b = Make("b");
    b->SetEnabled(false);
    // A later key is not reached early either: new behaviours wait in the
    // pending list until the next run.
    auto c = Make("c", 50);
    c->SetEnabled(false);
    a->onUpdate = [&] {
        b->SetEnabled(true);
        c->SetEnabled(true);
    };
    EXPECT_EQ(RunUpdate(), (Trace{"U:a"}));
    EXPECT_EQ(RunUpdate(), (Trace{"U:a", "U:b", "U:c"}));
}

TEST_F(BehaviourListTest, RemovedAndReAddedInOneRunRunsOnlyFromTheNext)
{
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    auto d = Make("d");
    // a takes c out and puts it back before c was reached; c waits for the
    // next run and then comes after the others.
    bool firstRun = true;
    a->onUpdate = [&] {
        if (!firstRun)
            return;
        c->SetEnabled(false);
        c->SetEnabled(true);
    };
    // d re-adds a, which already ran: a is not called a second time.
    d->onUpdate = [&] {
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
    auto a = Make("a");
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
    auto a = Make("a", 0, false);
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_FALSE(a->IsAddedToManager());
    EXPECT_EQ(a->addCount, 0);
    EXPECT_EQ(RunUpdate(), Trace{});
    a->SetGameObjectActive(true);
    EXPECT_EQ(RunUpdate(), Trace{"U:a"});
    a->Deactivate(0);
    EXPECT_EQ(RunUpdate(), Trace{});
}

TEST_F(BehaviourListTest, EnabledIsStoredAsAnAlignedByte)
{
    TestBehaviour b("b", nullptr);
    FieldTransfer writer(false);
    b.Transfer(writer);
    ASSERT_EQ(writer.Paths(), Trace{"m_Enabled"});
    EXPECT_EQ(writer.fields[0].flags, 0x101u);
    EXPECT_EQ(writer.alignments, Trace{"m_Enabled"});

    FieldTransfer reader(true);
    reader.numbers["m_Enabled"] = 0;
    b.Transfer(reader);
    EXPECT_FALSE(b.GetEnabled());
    b.PostLoad(1);
    EXPECT_FALSE(b.IsAddedToManager());
}
