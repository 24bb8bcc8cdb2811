/*
 * Steps single particle systems through played frames, scripted simulation and a binary round
 * trip, and checks counts, clocks and particle data against numbers worked out by hand. Most tests
 * follow one path: MakeSystem gives a stopped, empty system, the test changes its settings, Play
 * starts it, and StepFrame or Simulate advances it before the state is read. Frame lengths are
 * often binary fractions, so that times can be compared exactly. The storage tests go through the
 * write and read helpers, and a system that was read needs PostLoad before it is played. The
 * remaining tests feed in extreme speeds, times and damaged bytes and check that limits hold and
 * values stay finite.
 */
#include <cfloat>
#include <cstdio>
#include <limits>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// Appends a burst behind those already set. The entry at burstCount must still be free: a count
// read from a file is held to 4.
void ParticleUpdateBurst(ParticleSystem& ps, float time, int count)
{
    EmissionSettings& e = ps.m_EmissionModule.settings;
    e.burstTime[e.burstCount] = time;
    e.burstParticleCount[e.burstCount] = uint16_t(count);
    e.burstCount++;
}

// Copies the written bytes out, because the cache that owns them ends with this function. The
// position after writing is the number of bytes.
std::vector<uint8_t> ParticleUpdateWrite(ParticleSystem& ps)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    ps.WriteBinary(writer);
    return std::vector<uint8_t>(cache.GetData(), cache.GetData() + cache.GetPosition());
}

// The failure flag is looked at after the whole read, so on false the system may already hold some
// of the new values. PostLoad is left to the caller.
bool ParticleUpdateRead(ParticleSystem& ps, const std::vector<uint8_t>& bytes)
{
    CachedReader cache(bytes.data(), bytes.size());
    BinaryStreamReader reader(cache, 0);
    ps.ReadBinary(reader);
    return !reader.HasFailed();
}

// Compares bit patterns and order, not just values: 0.0 and -0.0 count as different. The counts
// are compared first because one length serves both sides of each memcmp, and two empty systems
// are equal.
bool ParticleUpdateSameArrays(const ParticleArrays& a, const ParticleArrays& b)
{
    const uint32_t n = a.GetCount();
    if (n != b.GetCount())
        return false;
    return std::memcmp(a.position.data(), b.position.data(), n * sizeof(Vector3f)) == 0 &&
           std::memcmp(a.velocity.data(), b.velocity.data(), n * sizeof(Vector3f)) == 0 &&
           std::memcmp(a.lifetime.data(), b.lifetime.data(), n * sizeof(float)) == 0 &&
           std::memcmp(a.size.data(), b.size.data(), n * sizeof(float)) == 0 &&
           std::memcmp(a.color.data(), b.color.data(), n * sizeof(ColorRGBA32)) == 0 &&
           std::memcmp(a.randomSeed.data(), b.randomSeed.data(), n * sizeof(uint32_t)) == 0;
}
} // namespace

TEST_F(ParticleTest, AFrameIsCutIntoEqualStepsThatSpreadTheirParticles)
{
    // A frame of 3/32 s is four steps of 3/128 s (all exact in binary); 32
    // per second gives 0.75 particles a step, carried from step to step.
    const float h = 3.0f / 128.0f;
    // The carry runs 0.75, then 1.5, 1.25 and 1.0 before whole particles are taken off, so step 1
    // emits nothing and steps 2, 3 and 4 emit one each.
    ParticleSystem* ps = MakeSystem(32.0f);
    ps->Play();
    StepFrame(*ps, 4.0f * h);
    const ParticleArrays& p = ps->GetParticles();
    ASSERT_EQ(p.GetCount(), 3u);
    EXPECT_EQ(ps->GetState().time, 4.0f * h);
    // Born in steps 2, 3 and 4 at fractions 2/3, 1/3 and 0 of their step
    // ((k + carry) × interval), then aged by the later steps.
    const float expected[3] = {1.0f - (2.0f / 3.0f) * h - 2.0f * h, 1.0f - (1.0f / 3.0f) * h - h, 1.0f};
    // The expected lifetimes are 0.9375, 0.96875 and 1: neighbours are 1/32 s apart, as a rate of
    // 32 per second asks, even across step borders.
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(p.lifetime[i], expected[i], 1e-5f) << i;
        // Speed 1 along +z: the distance travelled equals the age.
        EXPECT_NEAR(p.position[i].z, 1.0f - expected[i], 1e-5f) << i;
        EXPECT_NEAR(p.velocity[i].z, 1.0f, 1e-6f);
    }
    // Four times 0.75 is exactly 3, so nothing is left over and an exact comparison is possible.
    EXPECT_EQ(ps->GetState().emissionState.carry, 0.0f);
}

TEST_F(ParticleTest, RateTenEmitsOnlyInTheFourthStep)
{
    ParticleSystem* ps = MakeSystem(10.0f);
    ps->Play();
    // One frame of 0.1 s is four steps of 0.025 s: a particle.
    ParticleSystem* whole = MakeSystem(10.0f, 7, "whole");
    // The same 0.1 s is run once as a single frame here and once as four frames below; both must
    // end with one particle.
    whole->Play();
    StepFrame(*whole, 0.1f);
    EXPECT_EQ(whole->GetParticles().GetCount(), 1u);
    EXPECT_NEAR(whole->GetState().time, 0.1f, 1e-6f);
    // Each step adds 10 × 0.025 = 0.25. The fourth brings the carry to 1, which becomes a particle
    // and leaves 0.
    const float carries[4] = {0.25f, 0.5f, 0.75f, 0.0f};
    for (int step = 0; step < 4; ++step)
    {
        StepFrame(*ps, 0.025f);
        EXPECT_NEAR(ps->GetState().emissionState.carry, carries[step], 1e-6f) << step;
        EXPECT_EQ(ps->GetParticles().GetCount(), step == 3 ? 1u : 0u) << step;
        // The interval is the distance between two particles measured in steps, 1 / 0.25 = 4, and
        // it is set in steps that emit nothing as well.
        EXPECT_FLOAT_EQ(ps->GetState().emissionState.interval, 4.0f);
    }
}

TEST_F(ParticleTest, AStartDelayIsConsumedBeforeEmissionStarts)
{
    ParticleSystem* ps = MakeSystem(20.0f);
    ps->GetSettings().startDelay = 1.0f;
    ps->Play();
    // Four frames of 0.25 s use up the delay of 1 s exactly; the system's clock stands at 0 until
    // it is gone.
    for (int frame = 0; frame < 4; ++frame)
    {
        StepFrame(*ps, 0.25f);
        EXPECT_EQ(ps->GetParticles().GetCount(), 0u) << frame;
        EXPECT_EQ(ps->GetState().time, 0.0f) << frame;
    }
    // The first frame after the delay counts in full: 20 × 0.25 = 5 particles.
    StepFrame(*ps, 0.25f);
    EXPECT_EQ(ps->GetParticles().GetCount(), 5u);
    EXPECT_NEAR(ps->GetState().time, 0.25f, 1e-5f);
    EXPECT_EQ(ps->GetState().delayLeft, 0.0f);
}

TEST_F(ParticleTest, BurstsFireAtTheStartAtTheEndAndAcrossTheWrap)
{
    struct Case
    {
        float burstTime;
        bool looping;
        int frames;
        uint32_t expected;
        const char* what;
    };
    // A step covers its start time but not its end time. After 16 frames the clock is at 0.5, yet
    // the burst at 0.5 belongs to the step that starts there, in frame 17. A burst at the duration
    // 2.0 therefore needs the wrap in frame 65, which a system that does not loop has no way to
    // reach.
    const Case cases[] = {
        {0.0f, true, 1, 30, "a burst at 0 fires in the first step"},
        {0.5f, true, 16, 0, "a burst at 0.5 waits while the steps end at 0.5"},
        {0.5f, true, 17, 30, "and fires in the step after"},
        {2.0f, true, 64, 0, "a burst at the duration waits for the wrap"},
        {2.0f, true, 65, 30, "and fires when the time wraps"},
        {2.0f, false, 80, 0, "without looping it never fires"},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* ps = MakeSystem(0.0f);
        ps->GetSettings().lengthInSec = 2.0f;
        ps->GetSettings().looping = c.looping;
        // Longer than the longest case, 80 frames or 2.5 s, so no particle dies and the count
        // shows what has fired.
        ps->m_InitialModule.startLifetime.SetScalar(100.0f);
        ParticleUpdateBurst(*ps, c.burstTime, 30);
        ps->Play();
        // Frames of 1/32 s: two exact steps of 1/64 s each.
        for (int f = 0; f < c.frames; ++f)
            StepFrame(*ps, 1.0f / 32.0f);
        EXPECT_EQ(ps->GetParticles().GetCount(), c.expected) << c.what;
    }

    // The counting of one interval that wraps past the end: bursts at 1.995,
    // at the duration and at 0 all fire; the rate takes both sides.
    EmissionSettings s;
    s.rate.SetScalar(100.0f);
    s.burstCount = 3;
    s.burstTime[0] = 1.995f, s.burstTime[1] = 2.0f, s.burstTime[2] = 0.0f;
    // The counts 1, 10 and 100 make the sum tell which bursts fired: 111 is all three, while 101
    // would mean that the one at the duration was missed.
    s.burstParticleCount[0] = 1, s.burstParticleCount[1] = 10, s.burstParticleCount[2] = 100;
    EmissionState state;
    // Starting from half a particle, 100 × 0.02 gives 2.5, so a small rounding error in the
    // product cannot change the whole number 2.
    state.carry = 0.5f;
    int continuous = 0;
    // The end time 0.01 lies before the start time 1.99, which is how an interval that wraps at
    // the length 2.0 is passed.
    const int count = EmissionModule::ComputeEmissionCount(state, s, Vector3f(), 1.99f, 0.01f, 0.02f, 2.0f, continuous);
    EXPECT_EQ(continuous, 2);
    EXPECT_EQ(count, 2 + 111);
    // Only the bursts in use fire.
    s.burstCount = 1;
    // The range 0 to 3 covers all three stored times, and entries 1 and 2 still hold their counts;
    // burstCount alone keeps them out.
    EXPECT_EQ(EmissionModule::CountBursts(s, 0.0f, 3.0f), 1);
}

TEST_F(ParticleTest, DistanceEmissionCountsTheEmitterPath)
{
    EmissionSettings s;
    // Type 1 reads the rate as particles per unit of distance instead of per second.
    s.type = 1;
    s.rate.SetScalar(2.0f);
    EmissionState state;
    int continuous = 0;
    // Speed 5 for 0.1 s is a path of 0.5 units, and at 2 per unit that makes exactly one particle.
    EXPECT_EQ(EmissionModule::ComputeEmissionCount(state, s, Vector3f(5, 0, 0), 0.0f, 0.1f, 0.1f, 5.0f, continuous), 1);
    EXPECT_EQ(EmissionModule::ComputeEmissionCount(state, s, Vector3f(0, 0, 0), 0.1f, 0.2f, 0.1f, 5.0f, continuous), 0);
    // The last call had an emitter at rest and nothing to emit, yet the interval is a finite 1 and
    // not the result of a division by zero.
    EXPECT_FLOAT_EQ(state.interval, 1.0f);
}

TEST_F(ParticleTest, TheParticleLimitDropsTheRestOfAnEmission)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    ps->m_InitialModule.maxNumParticles = 10;
    // 15 particles against a limit of 10: the first ten are made and five are dropped.
    ParticleUpdateBurst(*ps, 0.0f, 15);
    ps->Play();
    StepFrame(*ps, 0.1f);
    EXPECT_EQ(ps->GetParticles().GetCount(), 10u);
    // The ten live for 1 s, so they are all still there after 0.2 s and the count must stay at the
    // limit.
    StepFrame(*ps, 0.1f);
    EXPECT_EQ(ps->GetParticles().GetCount(), 10u);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticlesBitForBit)
{
    auto run = [this](uint32_t seed)
    {
        ParticleSystem* ps = MakeSystem(200.0f, seed);
        ps->m_ShapeModule.enabled = true; // a cone: random positions and directions
        // Size between two constants and colour between two colours draw further random values, so
        // more than the cone's positions depends on the seed.
        ps->m_InitialModule.startSize.minCurve.GetKeys()[0].value = 0.5f;
        ps->m_InitialModule.startSize.SetState(MinMaxCurve::kRandomConstants);
        ps->m_InitialModule.startColor.minColor = ColorRGBA32(0, 0, 0, 255);
        ps->m_InitialModule.startColor.minMaxState = MinMaxGradient::kRandomColors;
        // MakeSystem ran PostLoad before these module changes, so it is run again to take them in.
        ps->PostLoad(1);
        ps->Play();
        for (int f = 0; f < 30; ++f)
            StepFrame(*ps, 1.0f / 60.0f);
        return ps;
    };
    ParticleSystem* a = run(7);
    ParticleSystem* b = run(7);
    ParticleSystem* c = run(8);
    // About 100 particles are expected from 0.5 s at 200 per second. The check matters because two
    // empty systems would also compare equal.
    ASSERT_GT(a->GetParticles().GetCount(), 50u);
    EXPECT_TRUE(ParticleUpdateSameArrays(a->GetParticles(), b->GetParticles()));
    EXPECT_FALSE(ParticleUpdateSameArrays(a->GetParticles(), c->GetParticles()));
}

TEST_F(ParticleTest, ANonLoopingSystemStopsEmittingAtItsDurationAndFinishes)
{
    ParticleSystem* ps = MakeSystem(10.0f);
    ps->GetSettings().lengthInSec = 2.0f;
    ps->GetSettings().looping = false;
    ps->Play();
    // 64 frames of 1/32 s end exactly at the duration of 2 s, and the system must count as stopped
    // at that point, not one frame later.
    for (int f = 0; f < 64; ++f)
        StepFrame(*ps, 1.0f / 32.0f);
    EXPECT_TRUE(ps->GetState().stopped);
    EXPECT_TRUE(ps->GetState().stopEmitting);
    const uint32_t emitted = ps->GetParticles().GetCount();
    EXPECT_GT(emitted, 0u);
    StepFrame(*ps, 0.1f);
    EXPECT_LE(ps->GetParticles().GetCount(), emitted);
    // Having stopped does not end the system's life: it stays alive as long as particles from its
    // last second remain.
    EXPECT_TRUE(ps->IsAlive());
    // Another 2 s, twice the lifetime of 1 s, so even the youngest particle is gone.
    for (int f = 0; f < 20; ++f)
        StepFrame(*ps, 0.1f);
    EXPECT_EQ(ps->GetParticles().GetCount(), 0u);
}

TEST_F(ParticleTest, PlaybackSpeedZeroDoesNothingWhileAScriptedSimulationStillBounds)
{
    ParticleSystem* ps = MakeSystem(10.0f);
    ps->Emit(3);
    // The value 42 is a marker far from where the particles are. If it survives the frame, the
    // bounds were not recomputed.
    ps->GetState().boundsMin = ps->GetState().boundsMax = Vector3f(42, 42, 42);
    ps->GetSettings().speed = 0.0f;
    StepFrame(*ps, 0.1f);
    EXPECT_EQ(ps->GetState().boundsMin.x, 42.0f);
    ps->GetSettings().speed = 1.0f;
    // Without a restart the three emitted particles are kept, so there is something to compute new
    // bounds from.
    ps->Simulate(0.1f, false);
    EXPECT_NE(ps->GetState().boundsMin.x, 42.0f);
    EXPECT_TRUE(ps->IsPaused());
}

// A huge playback speed or a huge scripted time without restart would ask
// for more fixed steps than a float can count down (the accumulated time no
// longer changes by one step): the steps are capped, older time is skipped,
// and the system's time still lands inside its duration.
TEST_F(ParticleTest, AHugeSpeedOrSimulatedTimeRunsABoundedNumberOfSteps)
{
    struct Case
    {
        const char* name;
        float speed;
        float simulate; // 0: one played frame of 1/30 s
        bool looping;
    };
    // A speed of 1e30 turns one frame of 1/30 s into about 3.3e28 s, and 3e38 lies just below the
    // largest float. The looping and the single-run form are both listed because they must end in
    // different states.
    const Case cases[] = {{"speed 1e30", 1e30f, 0.0f, true},
                          {"speed 1e30 once", 1e30f, 0.0f, false},
                          {"simulate 1e9", 1.0f, 1e9f, true},
                          {"simulate 1e9 once", 1.0f, 1e9f, false},
                          {"simulate 3e38", 1.0f, 3e38f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = MakeSystem(10.0f);
        ps->GetSettings().lengthInSec = 5.0f;
        ps->GetSettings().looping = c.looping;
        ps->GetSettings().speed = c.speed;
        ps->Play();
        if (c.simulate > 0.0f)
            ps->Simulate(c.simulate, false);
        else
            StepFrame(*ps, 1.0f / 30.0f);
        const ParticleSystemRuntimeState& state = ps->GetState();
        EXPECT_GE(state.time, 0.0f);
        EXPECT_LE(state.time, 5.0f);
        // Time that was skipped must not stay behind as a debt for the next frame.
        EXPECT_LT(state.accumulatedTime, 1.0f);
        // A looping system goes on emitting, while the other must have noticed that its duration
        // has passed.
        EXPECT_EQ(c.looping, !state.stopEmitting);
        // Only particles of the last second (lifetime 1) are alive.
        EXPECT_LE(ps->GetParticles().GetCount(), 12u);
        // Ten per second for a lifetime of 1 s gives about 10. The lower bound holds for looping
        // systems alone, since a finished one may be empty.
        if (c.looping)
            EXPECT_GE(ps->GetParticles().GetCount(), 8u);
        for (uint32_t i = 0; i < ps->GetParticles().GetCount(); ++i)
            EXPECT_TRUE(std::isfinite(ps->GetParticles().position[i].x));
    }
}

TEST_F(ParticleTest, PlayStopPauseAndEmitChangeTheStateAsScriptsSeeIt)
{
    ParticleSystem* ps = MakeSystem(10.0f);
    EXPECT_TRUE(ps->IsStopped());
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    // A playing system has a place in the list of active systems; -1, as after Pause, means that
    // it is in none.
    EXPECT_GE(ps->GetPlayingIndex(), 0);
    ps->Pause();
    EXPECT_TRUE(ps->IsPaused());
    EXPECT_EQ(ps->GetPlayingIndex(), -1);
    ps->Play();
    ps->Emit(5);
    EXPECT_TRUE(ps->GetState().stopEmitting); // emitting by hand stops the system's own emission
    // No step ran between Play and Emit, so the five can only come from the call.
    EXPECT_EQ(ps->GetParticles().GetCount(), 5u);
    // Stop leaves existing particles in place, so the system is still alive until Clear removes
    // them.
    ps->Stop();
    EXPECT_TRUE(ps->IsAlive());
    ps->Clear(true);
    EXPECT_FALSE(ps->IsAlive());
    // A scripted particle without lifetime left is dropped.
    ParticleRecord r;
    // Clears the fields that the test does not set, so that no indeterminate value gets into the
    // system.
    std::memset(&r, 0, sizeof(r));
    r.lifetime = 0.0f;
    r.startLifetime = 1.0f;
    ps->EmitParticle(r);
    EXPECT_EQ(ps->GetParticles().GetCount(), 0u);
    // Five seconds left of a start lifetime of 1 s cannot be; the particle is accepted, but with 1
    // s.
    r.lifetime = 5.0f;
    ps->EmitParticle(r);
    EXPECT_EQ(ps->GetParticles().GetCount(), 1u);
    EXPECT_EQ(ps->GetParticles().lifetime[0], 1.0f); // capped at its start lifetime
}

TEST_F(ParticleTest, ARestartingSimulationRunsOnlyTheTimeThatCanStillBeAlive)
{
    ParticleSystem* ps = MakeSystem(10.0f);
    ps->GetSettings().lengthInSec = 5.0f;
    ps->Simulate(3.0f, true);
    EXPECT_TRUE(ps->IsPaused());
    // Lifetime 1: only the last second emits particles that are still alive.
    EXPECT_NEAR(float(ps->GetParticles().GetCount()), 10.0f, 1.0f);
    // The clock shows the full 3 s although the early part, whose particles would be dead by now,
    // was not stepped.
    EXPECT_NEAR(ps->GetState().time, 3.0f, 0.03f);

    ParticleSystem* over = MakeSystem(10.0f);
    over->GetSettings().lengthInSec = 2.0f;
    over->GetSettings().looping = false;
    // Opened before Simulate so that it catches what the call logs.
    LogCapture log;
    over->Simulate(4.0f, true);
    // Emission ends at 2 s and its last particles die by 3 s, so nothing is left at 4 s.
    EXPECT_EQ(over->GetParticles().GetCount(), 0u);
    EXPECT_TRUE(over->IsStopped() || over->IsPaused());
    EXPECT_FALSE(log.Contains("Precision"));
}

TEST_F(ParticleTest, PrewarmWithAHugeLifetimeEnds)
{
    ParticleSystem* ps = MakeSystem(1.0f);
    ps->GetSettings().prewarm = true;
    ps->GetSettings().lengthInSec = 100000.0f;
    // Lifetime and duration are both 100000 s, so a prewarm that covered all the time with living
    // particles would take millions of small steps.
    ps->m_InitialModule.startLifetime.SetScalar(100000.0f);
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    // Read directly after Play with no frame between, so these particles come from the prewarm
    // itself. A complete one would have asked for about 100000.
    EXPECT_GT(ps->GetParticles().GetCount(), 0u);
    EXPECT_LE(ps->GetParticles().GetCount(), 1000u);
}

TEST_F(ParticleTest, AStartLifetimeOfZeroGivesNoNotANumber)
{
    // 0 / 0 would be NaN; a particle without any lifetime counts as being at the end of its life
    // instead.
    EXPECT_EQ(ParticleNormalizedAge(0.0f, 0.0f), 1.0f);
    ParticleSystem* ps = MakeSystem(0.0f);
    ps->m_InitialModule.startLifetime.SetScalar(0.0f); // a script may store 0
    ps->m_SizeModule->enabled = true;
    // Key 1 is the end of the curve, the place that a normalized age of 1 reads, so the size
    // expected below is its 0.5.
    ps->m_SizeModule->curve.maxCurve.GetKeys()[1].value = 0.5f;
    ps->m_SizeModule->curve.SetState(MinMaxCurve::kCurve);
    ps->Emit(2);
    ASSERT_EQ(ps->GetParticles().GetCount(), 2u);
    ColorRGBA32 colors[2];
    float sizes[2];
    ParticleDrawValues v;
    v.colors = colors;
    v.sizes = sizes;
    // Matches the two arrays above; the range 0 to 2 asked for below fills them completely.
    v.capacity = 2;
    ps->GetDrawValues(ps->GetParticles(), v, 0, 2);
    EXPECT_TRUE(std::isfinite(sizes[0]));
    EXPECT_NEAR(sizes[0], 0.5f, 1e-5f);
}

TEST_F(ParticleTest, FileValuesAreClampedAndCapped)
{
    ParticleSystem* ps = MakeSystem(1e9f);
    ps->m_InitialModule.maxNumParticles = 50000000;
    // Written straight into the stored field, with a value below the 0.05 that reading allows.
    ps->m_InitialModule.startLifetime.scalar = 0.01f;
    ps->m_InitialModule.startSpeed.scalar = 1e20f;
    ps->m_UVModule->tilesX = 0;
    ps->m_UVModule->cycles = 2.7f;
    // The upper limit depends on another field: with 4 rows the last valid index is 3, so 7
    // becomes 3.
    ps->m_UVModule->rowIndex = 7;
    ps->m_UVModule->tilesY = 4;
    // A range without width would mean a division by zero when a speed is mapped into it. Reading
    // widens it to 0.999 and 1.001.
    ps->m_SizeBySpeedModule->range = Vector2f(1, 1);
    ps->m_RotationBySpeedModule->range = Vector2f(1, 1);
    ps->m_CollisionModule->particleRadius = 0.0f;
    ps->m_CollisionModule->bounce = 3.0f;
    ps->m_ShapeModule.radius = 0.0f;
    ps->m_ShapeModule.angle = 120.0f;
    ps->m_ShapeModule.type = 12;
    ps->GetSettings().lengthInSec = 0.0f;
    ps->GetSettings().speed = -1.0f;
    ps->GetSettings().startDelay = -2.0f;
    ps->m_EmissionModule.settings.burstCount = 9;
    // A write and read back runs every clamp; a second round trip gives the
    // same bytes.
    ParticleSystem* read = MakeSystem(1.0f, 7, "read");
    const std::vector<uint8_t> bytes = ParticleUpdateWrite(*ps);
    ASSERT_TRUE(ParticleUpdateRead(*read, bytes));
    EXPECT_FALSE(read->IsAnalyticValid()); // read, not yet post-loaded
    const std::vector<uint8_t> again = ParticleUpdateWrite(*read);
    ParticleSystem* third = MakeSystem(1.0f, 7, "third");
    ASSERT_TRUE(ParticleUpdateRead(*third, again));
    // The values were already clamped once, so another read and write must leave them alone. A
    // clamp that moved its own result would show up here.
    EXPECT_EQ(ParticleUpdateWrite(*third), again);
    EXPECT_FLOAT_EQ(read->GetSettings().lengthInSec, 0.1f);
    EXPECT_FLOAT_EQ(read->GetSettings().speed, 0.0f);
    EXPECT_FLOAT_EQ(read->GetSettings().startDelay, 0.0f);
    // The checks below are about the system that was read, not the source with its raw values.
    ps = read;
    EXPECT_EQ(ps->m_InitialModule.maxNumParticles, kParticleSystemMaxParticles);
    EXPECT_FLOAT_EQ(ps->m_InitialModule.startLifetime.scalar, 0.05f);
    EXPECT_FLOAT_EQ(ps->m_InitialModule.startSpeed.scalar, kParticleSystemMaxStartSpeed);
    EXPECT_FLOAT_EQ(ps->m_EmissionModule.settings.rate.scalar, kParticleSystemMaxEmissionRate);
    EXPECT_EQ(ps->m_EmissionModule.settings.burstCount, 4);
    EXPECT_EQ(ps->m_UVModule->tilesX, 1);
    // The fraction of 2.7 is cut off, not rounded up to 3.
    EXPECT_EQ(ps->m_UVModule->cycles, 2.0f);
    EXPECT_EQ(ps->m_UVModule->rowIndex, 3);
    EXPECT_FLOAT_EQ(ps->m_SizeBySpeedModule->range.x, 0.999f);
    EXPECT_FLOAT_EQ(ps->m_RotationBySpeedModule->range.y, 1.001f);
    EXPECT_FLOAT_EQ(ps->m_CollisionModule->particleRadius, 0.01f);
    EXPECT_FLOAT_EQ(ps->m_CollisionModule->bounce, 2.0f);
    EXPECT_FLOAT_EQ(ps->m_ShapeModule.radius, 0.01f);
    EXPECT_FLOAT_EQ(ps->m_ShapeModule.angle, 90.0f);
    EXPECT_EQ(ps->m_ShapeModule.type, 9);
}

TEST_F(ParticleTest, TheStoredLayoutIsTheMainSettingsThenSixteenModuleNodes)
{
    ParticleSystem* ps = MakeSystem(1.0f);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    ps->DescribeFields(builder);
    std::vector<std::string> names, types;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name.c_str());
        types.push_back(child.m_Type.c_str());
    }
    // Names and order are both part of the stored format: a field that is moved or renamed fails
    // here even if the set stays the same.
    const std::vector<std::string> expected = {
        "m_GameObject",           "lengthInSec",         "startDelay",          "speed",
        "randomSeed",             "looping",             "prewarm",             "playOnAwake",
        "moveWithTransform",      "InitialModule",       "ShapeModule",         "EmissionModule",
        "SizeModule",             "RotationModule",      "ColorModule",         "UVModule",
        "VelocityModule",         "ForceModule",         "ExternalForcesModule", "ClampVelocityModule",
        "SizeBySpeedModule",      "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule",
        "SubModule"};
    EXPECT_EQ(names, expected);
    // Entries 0 to 8 are the game object and the main settings; the 16 modules start at 9.
    for (size_t i = 9; i < names.size(); ++i)
    {
        EXPECT_EQ(types[i], names[i]) << "a module node is typed with its class name";
        const TypeTree& module = *std::next(tree.m_Children.begin(), long(i));
        // Has to be an assert, because front() on an empty list is undefined.
        ASSERT_FALSE(module.m_Children.empty());
        EXPECT_STREQ(module.m_Children.front().m_Name.c_str(), "enabled");
    }
    // Entry 4 is randomSeed, which must be stored as an unsigned type.
    EXPECT_EQ(types[4], "unsigned int");
    // Four bools end the main settings on a 4-byte boundary: 16 + 4 bytes
    // after the game object reference.
    const std::vector<uint8_t> bytes = ParticleUpdateWrite(*ps);
    EXPECT_EQ(bytes.size() % 4, 0u);
}

// Damaged stored systems: a system with every module on, its bytes mutated
// or cut short by a fixed-seed generator, read into a fresh system. A read
// either fails or gives a system that plays, simulates, emits and draws
// within its particle limit.
TEST_F(ParticleTest, DamagedStoredSystemsLoadWithinTheirLimits)
{
    ParticleSystem* source = MakeSystem(50.0f);
    source->m_InitialModule.startLifetime.SetScalar(2.0f);
    for (ParticleSystemModule* m :
         {static_cast<ParticleSystemModule*>(source->m_SizeModule.get()),
          static_cast<ParticleSystemModule*>(source->m_RotationModule.get()),
          static_cast<ParticleSystemModule*>(source->m_ColorModule.get()),
          static_cast<ParticleSystemModule*>(source->m_UVModule.get()),
          static_cast<ParticleSystemModule*>(source->m_VelocityModule.get()),
          static_cast<ParticleSystemModule*>(source->m_ForceModule.get()),
          static_cast<ParticleSystemModule*>(source->m_ClampVelocityModule.get()),
          static_cast<ParticleSystemModule*>(source->m_SizeBySpeedModule.get()),
          static_cast<ParticleSystemModule*>(source->m_CollisionModule.get())})
        m->enabled = true;
    source->m_ShapeModule.enabled = true;
    source->m_SizeModule->curve.SetState(MinMaxCurve::kRandomCurves);
    source->m_EmissionModule.settings.burstCount = 2;
    const std::vector<uint8_t> clean = ParticleUpdateWrite(*source);
    // Also keeps the modulus in the damage loop, size minus 16, above zero.
    ASSERT_GT(clean.size(), 64u);
    uint32_t state = 12345u;
    auto next = [&state]
    {
        // The product wraps at 32 bits, which is well defined for unsigned values. The low 8 bits
        // are shifted away because they repeat after short periods in this kind of generator.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int loaded = 0;
    uint64_t drawn = 0;
    for (int round = 0; round < 2000; ++round)
    {
        // Each round starts from the undamaged bytes, so damage does not pile up and a failing
        // round can be looked at by itself.
        std::vector<uint8_t> bytes = clean;
        // Every tenth round cuts the stream to a length from 0 to one byte less than the whole.
        // The others overwrite 1 to 6 bytes, where the same place may be hit twice.
        if (round % 10 == 9)
            bytes.resize(next() % bytes.size());
        else
            // The first 16 bytes hold the component's game-object reference,
            // which the loader resolves, not the system.
            for (int k = 0, n = 1 + int(next() % 6); k < n; ++k)
                bytes[16 + next() % (bytes.size() - 16)] = uint8_t(next());
        ParticleSystem* read = MakeSystem(0.0f, 7, "damaged");
        // Taken before the read, which replaces the system's game-object reference; afterwards
        // there would be no way back to this object.
        Korva::GameObject* own = &read->GetGameObject();
        if (!ParticleUpdateRead(*read, bytes))
        {
            // Destroyed on this path as well, so that 2000 rounds do not leave their objects
            // behind.
            DestroyObjectChecked(own, false);
            continue;
        }
        ++loaded;
        // The stream's game-object reference names the source's game object,
        // which does not list this system: a load would move the system
        // there. It stays the damaged one's own.
        read->SetGameObjectInternal(own);
        read->PostLoad(1);
        read->Play(true);
        for (int f = 0; f < 4; ++f)
            StepFrame(*read, 0.1f);
        // Goes through the paths that add particles outside a normal frame, by hand and by a
        // restarted simulation, which must respect the limit too.
        read->Emit(10);
        read->Simulate(1.0f, true);
        // Damage can make the stored limit negative, and -1 cast to unsigned would be 4294967295,
        // a bound that any count meets.
        const int limit = std::max(0, read->m_InitialModule.maxNumParticles);
        EXPECT_LE(read->GetParticles().GetCount(), uint32_t(limit)) << "round " << round;
        EXPECT_LE(limit, kParticleSystemMaxParticles) << "round " << round;
        drawn += read->GetParticles().GetCount();
        DestroyObjectChecked(own, false);
    }
    // Guards the test itself: if nearly every read failed, the loop above would check hardly
    // anything.
    EXPECT_GT(loaded, 700) << "most small damage still reads";
    EXPECT_GT(drawn, uint64_t(loaded)) << "the systems that read still make particles";
}

// Speeds and simulated times that are not numbers, infinite, negative or
// huge: the system's clock stays finite and within its duration, nothing is
// owed for later, every particle stays finite, and no call takes long. A
// simulated time that is not a finite number of seconds, 0 or more, is
// ignored with one warning.
TEST_F(ParticleTest, HostileSpeedsAndTimesLeaveTheSystemFinite)
{
    // These cannot be written as plain literals, and the table below needs both, infinity also
    // with a minus sign.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float speed, simulate, length;
        bool looping;
        int frames;
    };
    // A simulate value of 0 means that frames are played instead. The length 0.05 is shorter than
    // a file could give, since reading raises it to 0.1, so the clock has to wrap more than once
    // in a frame.
    const Case cases[] = {
        {"speed nan", nan, 0, 5, true, 3},          {"speed inf", inf, 0, 5, true, 3},
        {"speed -inf", -inf, 0, 5, true, 3},        {"speed -5", -5, 0, 5, true, 3},
        {"speed max", 3.4e38f, 0, 5, true, 3},      {"speed 1e30 len 0.05", 1e30f, 0, 0.05f, true, 3},
        {"speed 1e7 frames", 1e7f, 0, 5, true, 30}, {"simulate inf", 1, inf, 5, true, 0},
        {"simulate nan", 1, nan, 5, true, 0},       {"simulate -1", 1, -1, 5, true, 0},
        {"simulate 1e9 len 0.05", 1, 1e9f, 0.05f, true, 0},
        {"speed 1e30 prewarmless once", 1e30f, 0, 5, false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = MakeSystem(10.0f);
        ps->GetSettings().lengthInSec = c.length;
        ps->GetSettings().looping = c.looping;
        ps->GetSettings().speed = c.speed;
        ps->Play();
        // A hostile time that made the update step without end would never
        // come back here: the run's time-out catches that, no clock here.
        if (c.simulate != 0.0f)
        {
            // Written as the negation of the valid range because comparisons with NaN are false:
            // NaN, infinity and -1 are refused, while 1e9 is accepted.
            const bool refused = !(c.simulate >= 0.0f && c.simulate <= FLT_MAX);
            LogCapture log;
            ps->Simulate(c.simulate, false);
            // Exactly one warning for a refused time and none for an accepted one, however large.
            EXPECT_EQ(refused ? 1u : 0u, log.Count("simulation time"));
            if (refused)
            {
                // No frame has run since Play, so a refused call must leave the clock, the owed
                // time and the particles at their starting zeros.
                EXPECT_EQ(0.0f, ps->GetState().time);
                EXPECT_EQ(0.0f, ps->GetState().accumulatedTime);
                EXPECT_EQ(0u, ps->GetParticles().GetCount());
            }
        }
        // Several frames, because a bad value kept in the state might do its harm only in the next
        // one. Cases with a simulated time have 0 frames here.
        for (int i = 0; i < c.frames; ++i)
            StepFrame(*ps, 1.0f / 30.0f);
        const ParticleSystemRuntimeState& state = ps->GetState();
        EXPECT_TRUE(std::isfinite(state.time));
        EXPECT_GE(state.time, 0.0f);
        // Holds for the single-run case as well: its clock stops at the duration instead of
        // running on.
        EXPECT_LE(state.time, c.length);
        // An infinite remainder would make the next update step without end, so it is checked
        // apart from the clock.
        EXPECT_TRUE(std::isfinite(state.accumulatedTime));
        EXPECT_GE(state.accumulatedTime, 0.0f);
        for (uint32_t i = 0; i < ps->GetParticles().GetCount(); ++i)
            EXPECT_TRUE(std::isfinite(ps->GetParticles().position[i].x));
    }
}
