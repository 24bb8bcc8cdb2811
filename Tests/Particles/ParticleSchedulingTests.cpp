/*
 * Steps particle systems frame by frame and compares the particles, clocks, list positions and ray
 * budgets that come out. The fixture pins the time step to 1/30 s, so results can be predicted or
 * repeated exactly. A frame has a fixed order: advance the time manager, begin the update, wait
 * for its jobs, end the update; a test that looks at state in the middle makes those calls itself
 * instead of using the fixture's helper. The list of playing systems is shared by all of them, so
 * tests that build several batches pause one batch before they measure the next.
 */
#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Particles/ParticleTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
class ParticleSchedulingTest : public ParticleTest
{
protected:
    // The capture frame rate makes each time update advance by 1/30 s whatever the real clock
    // says. The update at the end gives a valid delta time before the first frame, which the tests
    // that read it early depend on.
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_Time = MakeManager<TimeManager>(kTimeManager);
        m_Time->SetCaptureFramerate(30);
        m_Time->Update();
    }
    // The order matters: pending jobs are finished before the scheduler they run on is destroyed,
    // and both happen before the base class tears down the objects those jobs work on. The time
    // manager's slot is cleared last, so the manager stays registered during the base teardown.
    void TearDown() override
    {
        ParticleSystem::CompletePendingUpdate();
        DestroyJobScheduler();
        ParticleTest::TearDown();
        SetGameManagerAtIndex(kTimeManager, nullptr);
    }
    void Frame()
    {
        m_Time->Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    // The emission rate is 0 and the lifetime far exceeds any test, so the particle count stays at
    // the number emitted here. That lets a test predict a ray budget from the count. No Play call
    // is needed, as emitting by hand is enough to get the system stepped.
    ParticleSystem* MakeWorldCollider(const char* name, int quality, int particles)
    {
        ParticleSystem* ps = MakeSystem(0.0f, 7, name);
        ps->m_CollisionModule->enabled = true;
        ps->m_CollisionModule->type = 1;
        ps->m_CollisionModule->quality = quality;
        ps->m_InitialModule.startLifetime.SetScalar(1000.0f);
        ps->Emit(particles);
        return ps;
    }
    TimeManager* m_Time = nullptr;
};

// Compares bits, with no tolerance, so a difference in the order of floating-point operations
// counts as a mismatch. The counts are compared first and short-circuit the rest; without that,
// memcmp could read past the end of the shorter array. Position, velocity, lifetime and seed take
// part, other arrays do not.
bool ParticleSchedulingSame(const ParticleArrays& a, const ParticleArrays& b)
{
    const uint32_t n = a.GetCount();
    return n == b.GetCount() && std::memcmp(a.position.data(), b.position.data(), n * sizeof(Vector3f)) == 0 &&
           std::memcmp(a.velocity.data(), b.velocity.data(), n * sizeof(Vector3f)) == 0 &&
           std::memcmp(a.lifetime.data(), b.lifetime.data(), n * sizeof(float)) == 0 &&
           std::memcmp(a.randomSeed.data(), b.randomSeed.data(), n * sizeof(uint32_t)) == 0;
}
} // namespace

TEST_F(ParticleSchedulingTest, JobsOnAnyNumberOfWorkersGiveTheParticlesOfTheMainThread)
{
    const int systems = 12, frames = 20;
    // The reference: every system stepped on this thread.
    std::vector<ParticleArrays> reference(systems);
    for (int k = 0; k < systems; ++k)
    {
        // Rate, seed and modules must match the scheduled systems below exactly. For k = 3 both
        // loops give rate 130, seed 103 and no force; a change made in one loop alone would break
        // the bitwise comparison.
        ParticleSystem* ps = MakeSystem(100.0f + 10.0f * float(k), uint32_t(100 + k), "reference");
        ps->m_ShapeModule.enabled = true;
        ps->m_ForceModule->enabled = k % 2 == 0;
        ps->m_ForceModule->y.SetScalar(-2.0f);
        ps->Play();
        for (int f = 0; f < frames; ++f)
            StepFrame(*ps, m_Time->GetDeltaTime());
        // Takes a copy of the arrays, which stays as the expected result for all three worker
        // counts. Pausing then takes the system off the playing list, so that the scheduled frames
        // below do not step it again.
        reference[size_t(k)] = ps->GetParticles();
        ps->Pause();
    }
    for (int workers : {0, 3, 7})
    {
        CreateJobScheduler(workers);
        std::vector<ParticleSystem*> scheduled;
        for (int k = 0; k < systems; ++k)
        {
            ParticleSystem* ps = MakeSystem(100.0f + 10.0f * float(k), uint32_t(100 + k), "scheduled");
            ps->m_ShapeModule.enabled = true;
            ps->m_ForceModule->enabled = k % 2 == 0;
            ps->m_ForceModule->y.SetScalar(-2.0f);
            ps->Play();
            scheduled.push_back(ps);
        }
        for (int f = 0; f < frames; ++f)
            Frame();
        for (int k = 0; k < systems; ++k)
            EXPECT_TRUE(ParticleSchedulingSame(scheduled[size_t(k)]->GetParticles(), reference[size_t(k)]))
                << workers << " workers, system " << k;
        for (ParticleSystem* ps : scheduled)
            ps->Pause();
        // An empty list here means the next worker count starts with its own twelve systems and no
        // leftovers from this pass.
        EXPECT_EQ(ParticleSystem::GetPlayingCount(), 0);
    }
}

// A parent whose particles die within a few frames, each death starting
// particles of its child (a sub-emitter, playing as a system of its own
// ahead of the parent), and systems with no sub-emitters beside them: on
// workers the frames give the particles of the main thread, the child's
// among them, whose state the parent's preparation sets before any job of
// the frame reads it.
TEST_F(ParticleSchedulingTest, SubEmittersOnWorkersGiveTheParticlesOfTheMainThread)
{
    // Slot 0 holds the run with no workers, which serves as the expected result, and slot 1 the
    // run with three.
    std::vector<ParticleArrays> results[2];
    int run = 0;
    for (int workers : {0, 3})
    {
        CreateJobScheduler(workers);
        ParticleSystem* parent = MakeSystem(200.0f, 11, "parent");
        ParticleSystem* child = MakeSystem(0.0f, 12, "child");
        // At 1/30 s a frame, 0.1 s is about three frames, so parent particles start dying well
        // inside the twelve frames run below. The child's long lifetime and high particle limit
        // keep what those deaths add from expiring or being cut off.
        parent->m_InitialModule.startLifetime.SetScalar(0.1f);
        parent->m_SubModule->enabled = true;
        parent->m_SubModule->refs[4].instanceID = child->GetInstanceID(); // on death
        EmissionSettings& burst = child->m_EmissionModule.settings;
        burst.burstCount = 1;
        burst.burstTime[0] = 0.0f;
        burst.burstParticleCount[0] = 2;
        child->m_InitialModule.startLifetime.SetScalar(1000.0f);
        child->m_InitialModule.maxNumParticles = 100000;
        // The child plays first, ahead of its parent in the frame's order.
        child->Emit(3);
        child->Play();
        std::vector<ParticleSystem*> systems = {child, parent};
        for (int k = 0; k < 6; ++k)
            systems.push_back(MakeSystem(50.0f, uint32_t(20 + k), "plain"));
        for (ParticleSystem* ps : systems)
            ps->Play();
        // The ordering is the condition under test, so it is asserted before any frame runs. The
        // child is stepped ahead of the parent, yet receives particles because of the parent's
        // deaths; with the order reversed the case would no longer be covered.
        ASSERT_LT(child->GetPlayingIndex(), parent->GetPlayingIndex());
        for (int f = 0; f < 12; ++f)
            Frame();
        ASSERT_GT(child->GetParticles().GetCount(), 0u) << workers << " workers";
        for (ParticleSystem* ps : systems)
        {
            results[run].push_back(ps->GetParticles());
            ps->Pause();
            ps->Clear(true);
        }
        ++run;
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    // The index follows the order of the systems list: 0 is the child, 1 the parent and 2 to 7 the
    // plain ones, which tells from a failure message which kind differs.
    for (size_t k = 0; k < results[0].size(); ++k)
        EXPECT_TRUE(ParticleSchedulingSame(results[1][k], results[0][k])) << "system " << k;
}

// The systems that cast rays and the others go to two job groups: every
// system of both is stepped once a frame, by whichever thread takes its
// job, the ones that share the frame's budget (none here: the quality
// settings give no budget) among the others once the budget is shared.
TEST_F(ParticleSchedulingTest, EverySystemOfBothJobGroupsStepsOnceAFrame)
{
    CreateJobScheduler(3);
    std::vector<ParticleSystem*> casting, plain, sharing;
    for (int k = 0; k < 5; ++k)
        casting.push_back(MakeWorldCollider("casting", 0, 20)); // high quality: a budget of every particle
    for (int k = 0; k < 3; ++k)
        sharing.push_back(MakeWorldCollider("sharing", 1, 20));
    for (int k = 0; k < 9; ++k)
    {
        plain.push_back(MakeSystem(0.0f, uint32_t(k + 1), "plain"));
        plain.back()->m_InitialModule.startLifetime.SetScalar(1000.0f);
        plain.back()->Emit(20);
    }
    const float dt = m_Time->GetDeltaTime();
    for (int f = 1; f <= 3; ++f)
    {
        m_Time->Update();
        ParticleSystem::BeginUpdateAll();
        // The clocks and budgets belong to the jobs until this wait returns, so the checks come
        // after it. The end call follows them to close the frame.
        ParticleSystem::CompletePendingUpdate();
        for (ParticleSystem* ps : casting)
        {
            EXPECT_GT(ps->m_RaycastBudget, 0);
            // The clock counts the steps. In frame 2 it should read about 0.0667 s; a system left
            // out once would show 0.0333 and one stepped twice in each frame 0.1333, both far
            // outside the tolerance.
            EXPECT_NEAR(ps->GetState().time, dt * float(f), 1e-5f) << "frame " << f;
        }
        for (ParticleSystem* ps : plain)
            EXPECT_NEAR(ps->GetState().time, dt * float(f), 1e-5f) << "frame " << f;
        for (ParticleSystem* ps : sharing)
        {
            // A budget of 0 takes away the rays but not the step, so the clock below must still
            // advance.
            EXPECT_EQ(ps->m_RaycastBudget, 0);
            EXPECT_NEAR(ps->GetState().time, dt * float(f), 1e-5f) << "frame " << f;
        }
        ParticleSystem::EndUpdateAll();
    }
}

TEST_F(ParticleSchedulingTest, AFrameShorterThanATenthOfAMillisecondChangesNothing)
{
    ParticleSystem* ps = MakeSystem(100.0f);
    ps->Play();
    Frame();
    // One normal frame first gives the clock a value above zero, so that a reset to zero could not
    // pass for an unchanged clock. The comparison after the short frame is exact for the same
    // reason: even a tiny advance has to fail.
    const float time = ps->GetState().time;
    EXPECT_GT(time, 0.0f);
    m_Time->SetCaptureFramerate(20000); // 0.00005 s
    Frame();
    EXPECT_EQ(ps->GetState().time, time);
    EXPECT_FALSE(ParticleSystem::IsUpdatePending());
}

TEST_F(ParticleSchedulingTest, RemovingAnInactiveSystemDoesNotSkipTheOneMovedIntoItsSlot)
{
    ParticleSystem* a = MakeSystem(10.0f, 1, "a");
    ParticleSystem* b = MakeSystem(10.0f, 2, "b");
    ParticleSystem* c = MakeSystem(10.0f, 3, "c");
    a->Play();
    b->Play();
    c->Play();
    ASSERT_EQ(b->GetPlayingIndex(), 1);
    // The list is a, b, c at 0, 1, 2. Taking b out puts c at index 1, the slot just visited; a
    // loop that moved on to index 2 would miss c for this frame and leave its clock at 0.
    b->GetGameObject().SetActive(false);
    Frame();
    EXPECT_EQ(b->GetPlayingIndex(), -1);
    EXPECT_EQ(c->GetPlayingIndex(), 1);
    EXPECT_GT(c->GetState().time, 0.0f); // pre-updated and updated in the same frame
    EXPECT_GT(a->GetState().time, 0.0f);
}

TEST_F(ParticleSchedulingTest, AFinishedSystemLeavesThePlayingListAtTheEndOfItsFrame)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    // The first frame brings the age to about 0.033 s and the second to about 0.067 s, past the
    // 0.05 s lifetime. With a rate of 0 nothing replaces the three particles, so the system is
    // finished within the second frame.
    ps->m_InitialModule.startLifetime.SetScalar(0.05f);
    ps->Emit(3);
    Frame();
    Frame();
    EXPECT_EQ(ps->GetParticles().GetCount(), 0u);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->GetPlayingIndex(), -1);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSchedulingTest, TheRaycastBudgetIsSharedAndLowQualityCastsEveryFifthFrame)
{
    ParticleSystem* big = MakeWorldCollider("big", 1, 300);
    ParticleSystem* small = MakeWorldCollider("small", 1, 50);
    ParticleSystem* high = MakeWorldCollider("high", 0, 40);
    ParticleSystem::DistributeRaycastBudget(256);
    // The two medium systems want 350 rays out of 256. The small one gets its full 50 and the big
    // one the remaining 206. The high quality system's 40 come on top and do not reduce that
    // share.
    EXPECT_EQ(big->m_RaycastBudget, 206);
    EXPECT_EQ(small->m_RaycastBudget, 50);
    EXPECT_EQ(high->m_RaycastBudget, 40); // high quality casts for every particle
    // Paused systems leave the list and no longer draw on the budget, so the low quality system
    // below has the 256 rays to itself.
    big->Pause();
    small->Pause();
    high->Pause();

    ParticleSystem* low = MakeWorldCollider("low", 2, 20);
    std::vector<int> budgets, counters;
    for (int f = 0; f < 11; ++f)
    {
        ParticleSystem::DistributeRaycastBudget(256);
        budgets.push_back(low->m_RaycastBudget);
        counters.push_back(low->m_RaycastSkipCounter);
    }
    // The counter drops by one a call, and the call that finds it at 0 sets it back to 4 and
    // grants the rays. That happens at indices 4 and 9, five calls apart, with a budget of 20, one
    // ray for each particle.
    const std::vector<int> expectedCounters = {3, 2, 1, 0, 4, 3, 2, 1, 0, 4, 3};
    const std::vector<int> expectedBudgets = {0, 0, 0, 0, 20, 0, 0, 0, 0, 20, 0};
    EXPECT_EQ(counters, expectedCounters);
    EXPECT_EQ(budgets, expectedBudgets);
}

TEST_F(ParticleSchedulingTest, ScriptAccessWaitsForThePendingJobs)
{
    CreateJobScheduler(3);
    ParticleSystem* ps = MakeSystem(300.0f);
    ps->Play();
    m_Time->Update();
    ParticleSystem::BeginUpdateAll();
    // The update has to count as pending until someone completes it, even if the workers have
    // already finished their jobs by now; otherwise this check would depend on timing.
    EXPECT_TRUE(ParticleSystem::IsUpdatePending());
    ParticleSystem::CompletePendingUpdate();
    EXPECT_FALSE(ParticleSystem::IsUpdatePending());
    // 300 particles a second over 1/30 s give 10; the tolerance of one allows for rounding at the
    // frame's edge.
    EXPECT_NEAR(float(ps->GetParticles().GetCount()), 10.0f, 1.0f);
    ParticleSystem::EndUpdateAll();
}

namespace
{
// Records the "OnParticleCollision" messages its game object receives.
class ParticleCollisionListener : public Korva::Component
{
    DECLARE_OBJECT_CLASS(ParticleCollisionListener, Korva::Component, 211, "ParticleCollisionListener", false)
public:
    ParticleCollisionListener(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    static void InitializeClass()
    {
        // The handler is registered for this class's ID, which is what makes the static cast of
        // the receiver valid. A message without an object is recorded as 0, so the number of
        // entries still equals the number of messages.
        RegisterMessageHandler(
            GetClassIDStatic(), kParticleCollisionEvent,
            [](Object* receiver, int, MessageArgument& data)
            {
                ParticleCollisionListener* self = static_cast<ParticleCollisionListener*>(receiver);
                Korva::GameObject* other = data.GetObject<Korva::GameObject>();
                self->received.push_back(other ? other->GetInstanceID() : 0);
            },
            kParticleCollisionEvent.parameterClassID);
    }
    std::vector<int32_t> received;
};

void ParticleCollisionListenerRecord()
{
    RegisterClassCallbacks(ParticleCollisionListener::GetClassIDStatic(), &ParticleCollisionListener::RegisterClassInfo,
                           &ParticleCollisionListener::InitializeClass, nullptr, nullptr);
}
// Initialising this constant makes the call during static initialisation, before main runs, so the
// listener class is recorded before any test adds the component.
const bool kParticleCollisionListenerRecorded = AddTestClassRecorder(&ParticleCollisionListenerRecord);
} // namespace

TEST_F(ParticleSchedulingTest, ConsecutiveEventsOfOneColliderSendOnePairOfMessages)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    ps->m_CollisionModule->enabled = true;
    ps->m_CollisionModule->collisionMessages = true;
    ps->m_InitialModule.startLifetime.SetScalar(1000.0f);
    ps->Emit(1); // keeps the system listed
    ParticleCollisionListener* mine = AddComponent<ParticleCollisionListener>(ps->GetGameObject());
    Korva::GameObject* wall = MakeGameObject("wall");
    Korva::GameObject* floor = MakeGameObject("floor");
    ParticleCollisionListener* wallListener = AddComponent<ParticleCollisionListener>(*wall);
    ParticleCollisionListener* floorListener = AddComponent<ParticleCollisionListener>(*floor);
    // Events name the component that was hit, while the messages carry game objects. The
    // listeners' own instance IDs are therefore used in the events, and the game objects' IDs in
    // the expectations.
    const int32_t wallID = wallListener->GetInstanceID(), floorID = floorListener->GetInstanceID();
    CollisionEventBuffer& events = ps->GetParticles().collisionEvents;
    ps->GetParticles().SetUsesCollisionEvents(true);
    for (int i = 0; i < 3; ++i)
        events.Append(ParticleCollisionEvent{Vector3f(), Vector3f(0, 1, 0), Vector3f(), 501, wallID});
    events.Append(ParticleCollisionEvent{Vector3f(), Vector3f(0, 1, 0), Vector3f(), 502, floorID});
    // No update was begun, so the events delivered are exactly the four appended above: three for
    // the wall in a row and one for the floor. The run of three collapses into one pair of
    // messages, which leaves two for the system's listener, in event order, and one for each
    // collider.
    ParticleSystem::EndUpdateAll();
    ASSERT_EQ(mine->received.size(), 2u);
    EXPECT_EQ(mine->received[0], wall->GetInstanceID());
    EXPECT_EQ(mine->received[1], floor->GetInstanceID());
    ASSERT_EQ(wallListener->received.size(), 1u);
    EXPECT_EQ(wallListener->received[0], ps->GetGameObject().GetInstanceID());
    EXPECT_EQ(floorListener->received.size(), 1u);
    // The list just delivered is now the one scripts read.
    EXPECT_EQ(ps->GetSafeCollisionEventSize(), 4);
    EXPECT_FALSE(IsImmediateDestroyForbidden());
}
