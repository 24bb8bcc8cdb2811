/*
 * Drives parent and child particle systems by hand and checks what the birth or death of a parent
 * particle makes the child emit. Link connects the two; a test then sets limits and lifetimes,
 * emits, plays and steps the parent, and reads the result in the child. Deaths are either recorded
 * as commands and executed in FinishUpdate, or executed at once into the child's staging
 * container, which must be merged before the child's own count shows them. The last two tests
 * stand apart: one compares analytic with stepped simulation, the other fills the list of emission
 * batches.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
class ParticleSubEmitterTest : public ParticleTest
{
protected:
    // A parent whose death (or birth) sub-emitter is `child`; the child
    // bursts `burst` particles at time 0 and has no rate of its own.
    void Link(ParticleSystem& parent, ParticleSystem& child, int slot, int burst)
    {
        parent.m_SubModule->enabled = true;
        parent.m_SubModule->refs[slot].instanceID = child.GetInstanceID();
        EmissionSettings& e = child.m_EmissionModule.settings;
        // The rate is zeroed here, so a test that wants the child to emit by rate has to set it
        // after Link, as the birth test does.
        e.rate.SetScalar(0.0f);
        e.burstCount = burst > 0 ? 1 : 0;
        e.burstTime[0] = 0.0f;
        e.burstParticleCount[0] = uint16_t(burst);
    }
};
} // namespace

TEST_F(ParticleSubEmitterTest, TwoThousandDeathsInAJobRecordAtMost1024Commands)
{
    ParticleSystem* parent = MakeSystem(0.0f, 7, "parent");
    ParticleSystem* child = MakeSystem(0.0f, 8, "child");
    Link(*parent, *child, 4, 1);
    // Both limits lie well above the 2000 particles involved, so the 1024 seen below comes from
    // the command list and not from a particle limit.
    child->m_InitialModule.maxNumParticles = 100000;
    child->m_InitialModule.startLifetime.SetScalar(10.0f);
    parent->m_InitialModule.maxNumParticles = 5000;
    // Shorter than the 0.1 s update, so all 2000 particles die within the single Update call.
    parent->m_InitialModule.startLifetime.SetScalar(0.05f);
    parent->Emit(2000);
    parent->Play();
    ASSERT_EQ(parent->GetParticles().GetCount(), 2000u);
    // As the job update runs it: recorded, then executed at the finish.
    parent->GetState().recordSubEmits = true;
    parent->PreUpdate(0.1f);
    EXPECT_EQ(parent->GetState().commandCapacity, 1024u);
    parent->Update(parent->GetParticles(), 0.1f, false, false, 0);
    EXPECT_EQ(parent->GetParticles().GetCount(), 0u);
    EXPECT_EQ(parent->GetState().commands.size(), 1024u);
    // The deaths are recorded but not yet executed; the child's particles appear in FinishUpdate,
    // which also empties the list.
    EXPECT_EQ(child->GetParticles().GetCount(), 0u);
    parent->FinishUpdate();
    EXPECT_EQ(parent->GetState().commands.size(), 0u);
    // One particle per command: 1024 commands give 1024 particles, and the 976 deaths beyond the
    // capacity give none.
    EXPECT_EQ(child->GetParticles().GetCount(), 1024u);
    // The child is marked as a sub-emitter: playing it directly does nothing.
    EXPECT_TRUE(child->GetState().isSubEmitter);
    // Pausing first means that a true IsPlaying afterwards could come from nothing but the Play
    // call.
    child->Pause();
    child->Play();
    EXPECT_FALSE(child->IsPlaying());
}

TEST_F(ParticleSubEmitterTest, OnTheMainThreadDeathsEmitAtOnceUpToTheChildsLimit)
{
    ParticleSystem* parent = MakeSystem(0.0f, 7, "parent");
    ParticleSystem* child = MakeSystem(0.0f, 8, "child");
    Link(*parent, *child, 5, 4); // the second death slot alone: death sub-emitter 0
    EXPECT_EQ(parent->m_SubModule->CountSubEmitters(kSubEmitterDeath), 1);
    EXPECT_EQ(parent->m_SubModule->CountSubEmitters(3), 0);
    child->m_InitialModule.maxNumParticles = 5;
    parent->m_InitialModule.startLifetime.SetScalar(0.05f);
    parent->Emit(2);
    // The dead particles sit still: the child's particles start where they died.
    parent->GetParticles().velocity[0] = parent->GetParticles().velocity[1] = Vector3f(0, 0, 0);
    parent->GetParticles().position[0] = parent->GetParticles().position[1] = Vector3f(1, 2, 3);
    parent->Play();
    StepFrame(*parent, 0.1f);
    EXPECT_EQ(parent->GetParticles().GetCount(), 0u);
    // Executed at once into the child's staging container, merged at its
    // next step.
    EXPECT_EQ(child->GetParticles().GetCount(), 0u);
    EXPECT_EQ(child->GetStagingParticles().GetCount(), 5u); // 8 asked for, 5 allowed
    child->MergeStaging();
    EXPECT_EQ(child->GetParticles().GetCount(), 5u);
    // The child's particles fly along +z, so y keeps the height of the death position whatever
    // their age.
    for (uint32_t i = 0; i < child->GetParticles().GetCount(); ++i)
        EXPECT_NEAR(child->GetParticles().position[i].y, 2.0f, 0.2f);
}

TEST_F(ParticleSubEmitterTest, ABirthSubEmitterFollowsItsOwnRateFromItsDelayToItsDuration)
{
    ParticleSystem* parent = MakeSystem(0.0f, 7, "parent");
    ParticleSystem* child = MakeSystem(0.0f, 8, "child");
    // A burst of 0 leaves burstCount at 0, which makes the rate set next the one source of child
    // particles.
    Link(*parent, *child, 0, 0);
    child->m_EmissionModule.settings.rate.SetScalar(10.0f);
    child->GetSettings().startDelay = 0.5f;
    child->GetSettings().lengthInSec = 1.0f;
    child->GetSettings().looping = false;
    // No child particle dies within the 3 s run, so the final count equals the number emitted.
    child->m_InitialModule.startLifetime.SetScalar(100.0f);
    parent->m_InitialModule.startLifetime.SetScalar(3.0f);
    parent->Play();
    parent->Emit(1);
    parent->Play();
    parent->GetState().stopEmitting = true;
    // 120 frames of 0.025 s make 3 s, the parent particle's whole lifetime: it outlives the
    // child's emission window and is gone at the end.
    for (int f = 0; f < 120; ++f)
    {
        StepFrame(*parent, 0.025f);
        // The child itself is not stepped here, so its staged particles are merged by hand after
        // each parent frame.
        child->MergeStaging();
    }
    EXPECT_EQ(parent->GetParticles().GetCount(), 0u);
    // From age 0.5 s to 1.5 s at 10 per second.
    EXPECT_NEAR(float(child->GetParticles().GetCount()), 10.0f, 1.0f);
}

TEST_F(ParticleSubEmitterTest, AnalyticSimulationAgreesWithSteppedSimulation)
{
    SetParticleSystemGravityProvider([] { return Vector3f(0, -1.0f, 0); });
    auto make = [this](const char* name, bool analytic)
    {
        ParticleSystem* ps = MakeSystem(40.0f, 11, name);
        ps->m_InitialModule.gravityModifier = 1.0f;
        ps->m_InitialModule.startLifetime.SetScalar(2.0f);
        ps->m_InitialModule.startSpeed.SetScalar(3.0f);
        ps->m_VelocityModule->enabled = true;
        ps->m_VelocityModule->x.SetScalar(0.5f);
        ps->m_VelocityModule->y.SetScalar(0.0f);
        ps->m_VelocityModule->z.SetScalar(0.0f);
        // Chosen before Simulate, which is where the two systems part: false forces fixed steps,
        // true allows the closed form.
        ps->GetState().supportsProcedural = analytic;
        ps->Simulate(3.3f, true);
        return ps;
    };
    ParticleSystem* stepped = make("stepped", false);
    ParticleSystem* analytic = make("analytic", true);
    ASSERT_TRUE(analytic->IsAnalyticValid());
    ASSERT_FALSE(stepped->IsAnalyticValid());
    const ParticleArrays& s = stepped->GetParticles();
    const ParticleArrays& a = analytic->GetParticles();
    // 40 per second with 2 s to live keeps about 80 particles alive, enough for a comparison that
    // means something.
    ASSERT_GT(s.GetCount(), 60u);
    ASSERT_LE(std::abs(int(a.GetCount()) - int(s.GetCount())), 1);
    // Without a shape every particle's place depends on its age alone: pair
    // them youngest first and compare.
    auto order = [](const ParticleArrays& p)
    {
        std::vector<uint32_t> idx(p.GetCount());
        for (uint32_t i = 0; i < p.GetCount(); ++i)
            idx[i] = i;
        // lifetime counts down, so the largest value belongs to the youngest particle.
        std::sort(idx.begin(), idx.end(), [&](uint32_t x, uint32_t y) { return p.lifetime[x] > p.lifetime[y]; });
        return idx;
    };
    const std::vector<uint32_t> so = order(s), ao = order(a);
    // The counts may differ by one at the old end, so the last pair is left out. The asserts above
    // guarantee at least 60 entries, so the unsigned subtraction cannot wrap.
    const size_t n = std::min(so.size(), ao.size()) - 1;
    for (size_t k = 0; k < n; ++k)
    {
        const uint32_t i = ao[k], j = so[k];
        EXPECT_NEAR(a.lifetime[i], s.lifetime[j], 0.03f) << k;
        EXPECT_NEAR(a.position[i].x, s.position[j].x, 0.05f) << k;
        EXPECT_NEAR(a.position[i].y, s.position[j].y, 0.05f) << k;
        // At speed 3 the allowed age difference of 0.03 s already moves z by 0.09, hence a wider
        // tolerance than for x.
        EXPECT_NEAR(a.position[i].z, s.position[j].z, 0.1f) << k;
        EXPECT_NEAR(a.velocity[i].y, s.velocity[j].y, 0.05f) << k;
    }
    EXPECT_NEAR(analytic->GetState().time, stepped->GetState().time, 1e-4f);
}

TEST_F(ParticleSubEmitterTest, AFullBatchListRecordsNoMoreEmissions)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    ps->m_InitialModule.maxNumParticles = 10;
    // With a limit of 10 the first batch takes 6, the second is cut to the remaining 4, and the
    // third finds no room and is not stored.
    ps->RecordEmissionBatch(0.1f, 0.02f, 6, 6);
    ps->RecordEmissionBatch(0.2f, 0.02f, 6, 6);
    ps->RecordEmissionBatch(0.3f, 0.02f, 6, 6);
    ASSERT_EQ(ps->GetState().batches.size(), 2u);
    EXPECT_EQ(ps->GetState().batches[1].count, 4);
}
