/*
 * Runs the modules of a particle system on hand-placed particles and compares positions,
 * velocities and draw values with figures worked out beforehand. A helper appends particles to the
 * system's arrays, the test sets module fields, and an update then runs over an index range for a
 * given step; the shape test births its particles by emission instead. World collision goes
 * through a globally registered raycast service, for which a fake with horizontal planes is set
 * and which the fixture clears afterwards. Particles, settings and runtime state live in the
 * system, so later sections of a test start from what earlier ones left there.
 */
#include <cmath>
#include <cstring>
#include <map>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/BaseClasses/IRaycast.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// Horizontal planes at given heights and axis-aligned boxes, standing in
// for the physics scene; counts what it is asked.
class ParticleModuleTestRaycast : public IRaycast
{
public:
    // An endless horizontal plane at y = height. The two ids are handed back in a hit, so a test
    // can tell which of them ends up where.
    struct Plane
    {
        float height;
        int32_t collider;
        int32_t body;
    };
    std::vector<Plane> planes;
    int segmentsCast = 0;
    int calls = 0;
    bool lastStaticOnly = false;

    // Gives at most one hit per segment, the earliest downward crossing of any plane. The layer
    // mask is ignored, and staticOnly is recorded without changing the result.
    int Intersect(const std::vector<Segment>& segments, std::vector<SegmentHit>& hits, uint32_t,
                  bool staticOnly) override
    {
        hits.clear();
        ++calls;
        lastStaticOnly = staticOnly;
        segmentsCast += int(segments.size());
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const Segment& s = segments[i];
            // A crossing has t in [0, 1), so any real one beats this start value.
            float best = 2.0f;
            const Plane* found = nullptr;
            for (const Plane& p : planes)
            {
                const float a = s.start.y - p.height, b = s.end.y - p.height;
                // Only downward crossings count. A segment starting exactly on the plane hits at t
                // = 0, while one ending exactly on it does not hit.
                if (a >= 0.0f && b < 0.0f)
                {
                    // Heights above the plane at both ends give the fraction: from 0.1 above to
                    // 0.1 below is 0.1 / 0.2 = 0.5.
                    const float t = a / (a - b);
                    if (t < best)
                        best = t, found = &p;
                }
            }
            if (!found)
                continue;
            SegmentHit h;
            // Misses leave no entry, so a hit's position in the list is not its segment's number;
            // the caller needs this index to find the particle.
            h.segmentIndex = int32_t(i);
            h.point = s.start + (s.end - s.start) * best;
            h.normal = Vector3f(0, 1, 0);
            h.colliderInstanceID = found->collider;
            h.bodyInstanceID = found->body;
            hits.push_back(h);
        }
        return int(hits.size());
    }
    bool Raycast(const Ray&, float, uint32_t, Hit&) override { return false; }
};

class ParticleModuleTest : public ParticleTest
{
protected:
    // The service registered by a test is a local of the test body and no longer exists when this
    // runs, so the global pointer is cleared before the base teardown can reach it.
    void TearDown() override
    {
        SetRaycastInterface(nullptr);
        ParticleTest::TearDown();
    }
    // One particle at a position with a velocity, its lifetime left.
    static void Put(ParticleArrays& a, const Vector3f& p, const Vector3f& v, float lifetime = 1.0f, float start = 1.0f)
    {
        // Appends at the end and fills the fields by hand after the resize, so no test depends on
        // what a resize leaves in a new slot.
        const uint32_t i = a.GetCount();
        a.Resize(i + 1);
        a.position[i] = p;
        a.velocity[i] = v;
        a.animatedVelocity[i] = Vector3f(0, 0, 0);
        a.rotation[i] = 0.0f;
        a.size[i] = 1.0f;
        a.color[i] = ColorRGBA32(255, 255, 255, 255);
        // Gives neighbours different seeds; a test that needs equal ones has to copy them itself.
        a.randomSeed[i] = 1234u + i;
        a.lifetime[i] = lifetime;
        a.startLifetime[i] = start;
    }
};

// Compares component by component with an absolute tolerance. Failures are not fatal, so one run
// reports every component that is off.
void ParticleModuleExpectVector(const Vector3f& v, const Vector3f& e, const char* what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, tolerance) << what;
    EXPECT_NEAR(v.y, e.y, tolerance) << what;
    EXPECT_NEAR(v.z, e.z, tolerance) << what;
}
} // namespace

TEST_F(ParticleModuleTest, ParticlesBounceOffPlanesByDampenAndBounce)
{
    // The end position and velocity are read only when survives is true; dying cases leave them
    // empty.
    struct Case
    {
        Vector3f position, velocity;
        float dampen, bounce, minKillSpeed, lifetime, startLifetime, energyLoss;
        bool survives;
        Vector3f endPosition, endVelocity;
        const char* what;
    };
    // The expected values come from moving a particle back along its velocity to 0.01 above the
    // plane, then forward for the same time with the new velocity. In the dampen case y = 0 is
    // 0.01 too low, so 0.005 s back at (2, -2) gives (-0.01, 0.01), and 0.005 s at (1, 1) gives
    // (-0.005, 0.015). The first case goes back 0.51 s, far more than the 0.02 s step, and ends at
    // 0.01 + 0.51 = 0.52.
    const Case cases[] = {
        {Vector3f(0, -0.5f, 0), Vector3f(0, -1, 0), 0, 1, 0, 1, 1, 0, true, Vector3f(0, 0.52f, 0), Vector3f(0, 1, 0),
         "put back on its line 0.01 above the plane, then mirrored"},
        {Vector3f(0, -0.5f, 0), Vector3f(0, -1, 0), 0, 0, 0, 1, 1, 0, true, Vector3f(0, 0.01f, 0), Vector3f(0, 0, 0),
         "no bounce: rests on the plane"},
        {Vector3f(0, -0.5f, 0), Vector3f(0, -1, 0), 0, 0, 0.1f, 1, 1, 0, false, Vector3f(), Vector3f(),
         "and dies below the kill speed"},
        {Vector3f(0, 0, 0), Vector3f(2, -2, 0), 0.5f, 1, 0, 1, 1, 0, true, Vector3f(-0.005f, 0.015f, 0),
         Vector3f(1, 1, 0), "dampen halves both parts"},
        {Vector3f(0, 0, 0), Vector3f(0, -1, 0), 0, 1, 0, 0.5f, 4, 0.25f, false, Vector3f(), Vector3f(),
         "a quarter of 4 s of life lost with 0.5 s left"},
        {Vector3f(0, 0.5f, 0), Vector3f(0, -1, 0), 0, 1, 0, 1, 1, 0, true, Vector3f(0, 0.5f, 0), Vector3f(0, -1, 0),
         "in front of the plane: untouched"},
    };
    Korva::GameObject* ground = MakeGameObject("ground");
    for (const Case& c : cases)
    {
        // A new system for each case keeps a surviving particle of one case out of the count of
        // the next.
        ParticleSystem* ps = MakeSystem(0.0f);
        CollisionModule& m = *ps->m_CollisionModule;
        m.enabled = true;
        m.type = 0;
        m.planes[0] = TransformOf(*ground);
        m.planes[1] = PPtr<Transform>(); // an empty slot is left out
        m.dampen = c.dampen;
        m.bounce = c.bounce;
        m.minKillSpeed = c.minKillSpeed;
        m.energyLossOnCollision = c.energyLoss;
        ParticleSystemRuntimeState& state = ps->GetState();
        // PreUpdate collects the planes from the transforms in the slots, so it has to follow the
        // slot assignments and come before Update.
        m.PreUpdate(ps->GetSettings(), state);
        ASSERT_EQ(state.collisionPlanes.size(), 1u);
        ParticleArrays& a = ps->GetParticles();
        Put(a, c.position, c.velocity, c.lifetime, c.startLifetime);
        m.Update(ps->GetSettings(), state, a, 0, 0.02f);
        // Fatal on a mismatch because the checks below read element 0, which exists only if the
        // particle survived.
        ASSERT_EQ(a.GetCount(), c.survives ? 1u : 0u) << c.what;
        if (!c.survives)
            continue;
        ParticleModuleExpectVector(a.position[0], c.endPosition, c.what);
        // The sum is compared, so the module may put the bounced velocity in either array.
        ParticleModuleExpectVector(a.velocity[0] + a.animatedVelocity[0], c.endVelocity, c.what);
        EXPECT_EQ(a.collisionEvents.Writing().size(), 0u) << "planes make no events";
    }
}

TEST_F(ParticleModuleTest, WorldCollisionCastsThroughTheRaycastServiceAndRecordsEvents)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    CollisionModule& m = *ps->m_CollisionModule;
    m.enabled = true;
    m.type = 1;
    m.collisionMessages = true;
    ParticleArrays& a = ps->GetParticles();
    ParticleSystemRuntimeState& state = ps->GetState();

    // Without physics nothing collides and nothing fails.
    Put(a, Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0));
    // At this point no raycast service is registered, so the module has nothing to ask and leaves
    // the particle below the ground where it was.
    m.Update(ps->GetSettings(), state, a, 0, 0.2f);
    ParticleModuleExpectVector(a.position[0], Vector3f(0, -0.1f, 0), "no service");

    ParticleModuleTestRaycast world;
    // Collider and body get different ids so that the event checks can tell the two apart.
    world.planes.push_back({0.0f, 1001, 1002});
    SetRaycastInterface(&world);
    // The particle sits at the end of its move: y = -0.1 at speed -1 over 0.2 s means the path
    // began at 0.1 and met the ground at 0. The 0.1 left over is mirrored upwards.
    m.Update(ps->GetSettings(), state, a, 0, 0.2f);
    EXPECT_EQ(world.segmentsCast, 1);
    // With the quality left as created the query covers moving bodies too; the medium quality test
    // expects the opposite.
    EXPECT_FALSE(world.lastStaticOnly);
    // Crossed the ground half way through the step: reflected about the hit.
    ParticleModuleExpectVector(a.position[0], Vector3f(0, 0.10002f, 0), "bounced");
    ParticleModuleExpectVector(a.velocity[0], Vector3f(0, 1, 0), "reflected");
    ASSERT_EQ(a.collisionEvents.Writing().size(), 1u);
    EXPECT_EQ(a.collisionEvents.Writing()[0].colliderInstanceID, 1001);
    // The event's receiver is the body that was hit, not its collider.
    EXPECT_EQ(a.collisionEvents.Writing()[0].receiverInstanceID, 1002);
    ParticleModuleExpectVector(a.collisionEvents.Writing()[0].velocity, Vector3f(0, -1, 0), "velocity before");
    // Without messages the lists are freed.
    m.collisionMessages = false;
    // The particle is now moving up, so this step adds no hit; what changes is that switching
    // messages off also drops the event storage.
    m.Update(ps->GetSettings(), state, a, 0, 0.2f);
    EXPECT_FALSE(a.UsesCollisionEvents());
}

TEST_F(ParticleModuleTest, MediumQualityCastsTheBudgetAndAnswersTheRestFromTheCache)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    CollisionModule& m = *ps->m_CollisionModule;
    m.enabled = true;
    m.type = 1;
    m.quality = 1;
    // With x between 0 and 0.099 and the same y, all 100 particles share one cell, so a single
    // cached plane can answer for each of them.
    m.voxelSize = 100.0f; // one cell holds every particle
    ParticleModuleTestRaycast world;
    world.planes.push_back({0.0f, 5, 5});
    SetRaycastInterface(&world);
    ParticleArrays& a = ps->GetParticles();
    for (int i = 0; i < 100; ++i)
        Put(a, Vector3f(0.001f * float(i), 0.05f, 0), Vector3f(0, -1, 0));
    ParticleSystemRuntimeState& state = ps->GetState();
    // Ten casts for a hundred particles forces the other ninety to the cache.
    state.raycastBudget = 10;
    state.raycastCursor = 0;
    m.Update(ps->GetSettings(), state, a, 0, 0.1f);
    EXPECT_EQ(world.segmentsCast, 10);
    EXPECT_TRUE(world.lastStaticOnly);
    // The cursor moves on by the number of particles cast, and the budget is used up in the same
    // step.
    EXPECT_EQ(state.raycastCursor, 10);
    EXPECT_EQ(state.raycastBudget, 0);
    // The cast particles do not cross the plane within this step (their
    // fixed-length segments reach it); the rest were looked up in the cache.
    EXPECT_EQ(m.cache.GetEntryCount(), 1u);
    // The path of this step ran from y = 0.15 to 0.05, above the plane throughout, so the velocity
    // must be exactly the one put in.
    for (uint32_t i = 0; i < a.GetCount(); ++i)
        EXPECT_EQ(a.velocity[i].y, -1.0f) << "crossings beyond the step are ignored";
    // Below the plane now, having crossed it inside the step: with no
    // budget left every particle is answered from the cache and reflected.
    for (uint32_t i = 0; i < a.GetCount(); ++i)
        a.position[i].y = -0.02f;
    // Ending at -0.02 after 0.1 s at speed -1, each path started at 0.08 and crossed the plane.
    // The budget was not refilled, so the cast count below has to stay at 10.
    m.Update(ps->GetSettings(), state, a, 0, 0.1f);
    EXPECT_EQ(world.segmentsCast, 10);
    for (uint32_t i = 0; i < a.GetCount(); ++i)
        EXPECT_NEAR(a.velocity[i].y, 1.0f, 1e-5f) << i;
}

TEST_F(ParticleModuleTest, VelocityForceAndLimitChangeTheMotionAsSpecified)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    ParticleArrays& a = ps->GetParticles();
    ParticleSystemMainSettings& settings = ps->GetSettings();
    ParticleSystemRuntimeState& state = ps->GetState();

    // Velocity over lifetime: a world system whose emitter is turned 90° about
    // y gets the module's local x as world -z; it lasts one step.
    settings.moveWithTransform = false;
    // The emitter's matrix is written straight into the runtime state, and its inverse has to be
    // renewed with it because the two are separate fields.
    Quaternionf turn;
    LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &turn);
    state.localToWorld.SetTR(Vector3f(0, 0, 0), turn);
    InvertMatrix4x4Affine(state.localToWorld, state.worldToLocal);
    VelocityModule& v = *ps->m_VelocityModule;
    v.x.SetScalar(2.0f);
    v.y.SetScalar(0.0f);
    v.z.SetScalar(0.0f);
    Put(a, Vector3f(), Vector3f());
    v.Update(settings, state, a, 0, 1);
    // A rotation keeps length, so the speed is still 2 whatever the direction; the next check
    // settles the direction.
    EXPECT_NEAR(Magnitude(a.animatedVelocity[0]), 2.0f, 1e-5f);
    ParticleModuleExpectVector(a.animatedVelocity[0], state.localToWorld.MultiplyVector3(Vector3f(2, 0, 0)), "turned");
    settings.moveWithTransform = true;
    // The initial module clears the animated velocity at the start of a step. Without that the
    // velocity module's share would pile up from step to step.
    ps->m_InitialModule.Update(settings, state, a, 0, 1, 0.02f);
    EXPECT_EQ(SqrMagnitude(a.animatedVelocity[0]), 0.0f);

    // Force 10 along y for 0.02 s.
    ForceModule& f = *ps->m_ForceModule;
    f.x.SetScalar(0.0f);
    f.y.SetScalar(10.0f);
    f.z.SetScalar(0.0f);
    // Unlike the velocity module, a force goes into the lasting velocity: 10 × 0.02 = 0.2, with
    // the animated part left at zero.
    f.Update(settings, state, a, 0, 1, 0.02f);
    ParticleModuleExpectVector(a.velocity[0], Vector3f(0, 0.2f, 0), "force");
    EXPECT_EQ(SqrMagnitude(a.animatedVelocity[0]), 0.0f);

    // Random per frame: equal seeds differ; from seeds: equal.
    f.y.minCurve.GetKeys()[0].value = -10.0f;
    // The lower constant was just made negative while the upper one stays positive, so there is a
    // real range to draw from; without it the inequality below could not hold.
    f.y.SetState(MinMaxCurve::kRandomConstants);
    Put(a, Vector3f(), Vector3f());
    // The helper gave the two particles different seeds, and the first still carries the earlier
    // force, so both seed and velocity are made equal before comparing.
    a.randomSeed[1] = a.randomSeed[0];
    a.velocity[0] = a.velocity[1] = Vector3f();
    f.Update(settings, state, a, 0, 2, 0.02f);
    EXPECT_EQ(a.velocity[0].y, a.velocity[1].y);
    f.randomizePerFrame = true;
    // Both velocities are equal going in, so any difference afterwards comes from this one update.
    f.Update(settings, state, a, 0, 2, 0.02f);
    EXPECT_NE(a.velocity[0].y, a.velocity[1].y);

    // Limits: single mode (3, 4, 0) with animated (1, 0, 0) under 1, dampen 1.
    ClampVelocityModule& c = *ps->m_ClampVelocityModule;
    c.magnitude.SetScalar(1.0f);
    c.dampen = 1.0f;
    a.velocity[0] = Vector3f(2, 4, 0);
    a.animatedVelocity[0] = Vector3f(1, 0, 0);
    c.Update(settings, state, a, 0, 1);
    // The limit applies to the sum (3, 4, 0), whose speed 5 is cut to 1, giving (0.6, 0.8, 0). The
    // animated (1, 0, 0) is then taken off again, because only the lasting velocity is stored
    // back.
    ParticleModuleExpectVector(a.velocity[0], Vector3f(-0.4f, 0.8f, 0), "single");
    // A speed of 1e-6 has no direction: the total becomes zero.
    a.velocity[0] = Vector3f(1e-6f, 0, 0);
    a.animatedVelocity[0] = Vector3f(0, 0, 0);
    // The limit is far above the speed here, so the zero result comes from the missing direction
    // and not from clamping.
    c.magnitude.SetScalar(5.0f);
    c.Update(settings, state, a, 0, 1);
    EXPECT_EQ(SqrMagnitude(a.velocity[0]), 0.0f);
    // Separate axes (1, 1, 1), dampen 0.5: (-3, 0.5, 2) becomes (-2, 0.5, 1.5).
    c.separateAxis = true;
    c.dampen = 0.5f;
    c.x.SetScalar(1.0f);
    c.y.SetScalar(1.0f);
    c.z.SetScalar(1.0f);
    a.velocity[0] = Vector3f(-3, 0.5f, 2);
    // Each axis loses half of what exceeds 1 and keeps its sign: -3 is 2 over and becomes -2, 2 is
    // 1 over and becomes 1.5, and 0.5 is under the limit and stays.
    c.Update(settings, state, a, 0, 1);
    ParticleModuleExpectVector(a.velocity[0], Vector3f(-2, 0.5f, 1.5f), "separate");
}

TEST_F(ParticleModuleTest, WindZonesPushAndPullParticles)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    ParticleArrays& a = ps->GetParticles();
    ParticleSystemRuntimeState& state = ps->GetState();
    ExternalForcesModule& m = *ps->m_ExternalForcesModule;
    m.multiplier = 2.0f;
    // A directional zone pushes along its direction wherever the particle is: multiplier 2 ×
    // strength 1 × 0.1 s = 0.2 along z.
    state.windZones = {WindZoneSample{Vector3f(), Vector3f(0, 0, 1), kWindDirectional, 0.0f, 1.0f}};
    Put(a, Vector3f(3, 0, 0), Vector3f());
    m.Update(ps->GetSettings(), state, a, 0, 1, 0.1f);
    ParticleModuleExpectVector(a.velocity[0], Vector3f(0, 0, 0.2f), "directional");

    struct Case
    {
        Vector3f position;
        Vector3f gain;
        const char* what;
    };
    // A spherical zone of positive strength pulls towards its centre. At distance 2 of radius 4
    // the gain is 0.75 × 0.1 = 0.075 along negative x.
    const Case cases[] = {{Vector3f(2, 0, 0), Vector3f(-0.75f * 0.1f, 0, 0), "half the radius: 3/4 strength"},
                          {Vector3f(5, 0, 0), Vector3f(0, 0, 0), "beyond the radius"},
                          {Vector3f(0, 0, 0), Vector3f(0, 0, 0), "at the centre: no direction"}};
    m.multiplier = 1.0f;
    state.windZones = {WindZoneSample{Vector3f(), Vector3f(), kWindSpherical, 4.0f, 1.0f}};
    // The particle box has to overlap the sphere, or the zone would be dropped before any distance
    // is looked at.
    state.boundsMin = Vector3f(-10, -10, -10);
    state.boundsMax = Vector3f(10, 10, 10);
    for (const Case& c : cases)
    {
        a.position[0] = c.position;
        a.velocity[0] = Vector3f();
        m.Update(ps->GetSettings(), state, a, 0, 1, 0.1f);
        ParticleModuleExpectVector(a.velocity[0], c.gain, c.what);
    }
    // A zone whose sphere misses the particle box affects nothing.
    state.boundsMin = Vector3f(50, 50, 50);
    state.boundsMax = Vector3f(60, 60, 60);
    // This position lies inside the sphere and gained speed above, so a zero now shows that the
    // box check alone decides.
    a.position[0] = Vector3f(2, 0, 0);
    a.velocity[0] = Vector3f();
    m.Update(ps->GetSettings(), state, a, 0, 1, 0.1f);
    EXPECT_EQ(SqrMagnitude(a.velocity[0]), 0.0f);
}

TEST_F(ParticleModuleTest, ColourSizeRotationAndSheetValuesAreDrawnFromTheParticles)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    ParticleArrays& a = ps->GetParticles();
    Put(a, Vector3f(), Vector3f(20, 0, 0), 0.5f, 1.0f); // half its life, speed 20
    a.color[0] = ColorRGBA32(200, 200, 200, 255);
    // The draw values only point at these arrays, so they must outlive every call below and hold
    // as many entries as the capacity says.
    ColorRGBA32 colors[1];
    float sizes[1], frames[1];
    ParticleDrawValues v;
    v.colors = colors;
    v.sizes = sizes;
    v.frames = frames;
    v.capacity = 1;

    ps->m_ColorModule->enabled = true;
    ps->m_ColorModule->gradient.maxColor = ColorRGBA32(128, 128, 128, 255);
    ps->GetDrawValues(a, v, 0, 1);
    // Stored and gradient colours are multiplied as fractions of 255: 200 × 128 / 255 is about
    // 100.4, kept as 100.
    EXPECT_EQ(colors[0], ColorRGBA32(100, 100, 100, 255));
    EXPECT_EQ(a.color[0], ColorRGBA32(200, 200, 200, 255)); // stored colour unchanged
    EXPECT_EQ(frames[0], 0.0f);                             // sheet off: zero frames

    ps->m_SizeModule->enabled = true;
    // Both keys are negative so that the curve is -0.5 at any age; the drawn size must stop at
    // zero instead of turning the quad inside out.
    ps->m_SizeModule->curve.maxCurve.GetKeys()[0].value = -0.5f;
    ps->m_SizeModule->curve.maxCurve.GetKeys()[1].value = -0.5f;
    ps->m_SizeModule->curve.SetState(MinMaxCurve::kCurve);
    ps->GetDrawValues(a, v, 0, 1);
    EXPECT_EQ(sizes[0], 0.0f);

    // Sheet: whole sheet, linear frame curve: half its life is 0.5.
    UVModule& uv = *ps->m_UVModule;
    uv.enabled = true;
    uv.tilesX = uv.tilesY = 4;
    Keyframe k0(0.0f, 0.0f), k1(1.0f, 1.0f);
    // Slopes of 1 at both ends make the curve a straight line from 0 to 1, so its value equals the
    // share of life used.
    k0.inSlope = k0.outSlope = k1.inSlope = k1.outSlope = 1.0f;
    uv.frameOverTime.maxCurve.GetKeys().clear();
    uv.frameOverTime.maxCurve.GetKeys().push_back(k0);
    uv.frameOverTime.maxCurve.GetKeys().push_back(k1);
    uv.frameOverTime.SetState(MinMaxCurve::kCurve);
    ps->GetDrawValues(a, v, 0, 1);
    EXPECT_NEAR(frames[0], 0.5f, 1e-5f);
    uv.cycles = 2.0f;
    // A quarter of life left means age 0.75; two cycles give 1.5, and the fraction 0.5 is the
    // frame.
    a.lifetime[0] = 0.25f;
    ps->GetDrawValues(a, v, 0, 1);
    EXPECT_NEAR(frames[0], 0.5f, 1e-5f);
    // Single row 4 × 2, row 1: values in [0.5, 1).
    uv.cycles = 1.0f;
    uv.tilesX = 4;
    uv.tilesY = 2;
    uv.animationType = 1;
    uv.randomRow = false;
    uv.rowIndex = 1;
    ps->GetDrawValues(a, v, 0, 1);
    // Row 1 of 2 begins at 0.5 and is 0.5 wide; at age 0.75 the frame is 0.5 + 0.375 = 0.875.
    EXPECT_NEAR(frames[0], 0.5f + 0.5f * 0.75f, 1e-5f);
    // A random row always stays inside the sheet.
    uv.randomRow = true;
    // Sevenths are not exact in floating point, so the last row's end could round up to 1. The
    // quad writer multiplies the frame by the tile count, and a 1 would name the tile after the
    // last.
    uv.tilesY = 7;
    for (uint32_t seed = 0; seed < 2000; ++seed)
    {
        a.randomSeed[0] = seed * 7919u;
        ps->GetDrawValues(a, v, 0, 1);
        ASSERT_LT(frames[0], 1.0f);
    }

    // Rotation over lifetime constant 3: 0.3 after a step of 0.1, not 0.6
    // after the next one's clear.
    ps->m_UVModule->enabled = false;
    a.EnableAngularVelocity();
    ps->m_RotationModule->enabled = true;
    ps->m_RotationModule->curve.SetScalar(3.0f);
    ps->m_InitialModule.startLifetime.SetScalar(100.0f);
    // A life of 100 s keeps the particle far from its end through both steps.
    a.lifetime[0] = a.startLifetime[0] = 100.0f;
    a.rotation[0] = 0.0f;
    ps->SimulateStep(a, 0, 0.1f);
    EXPECT_NEAR(a.rotation[0], 0.3f, 1e-5f);
    ps->SimulateStep(a, 0, 0.1f);
    // Each step adds 3 × 0.1. If the angular velocity were not cleared between steps it would be 6
    // in the second one and the rotation would reach 0.9.
    EXPECT_NEAR(a.rotation[0], 0.6f, 1e-5f);
    EXPECT_NEAR(a.angularVelocity[0], 3.0f, 1e-5f);
}

TEST_F(ParticleModuleTest, GravityComesFromThePhysicsWorldScaledByTheModifier)
{
    ParticleSystem* ps = MakeSystem(0.0f);
    ParticleArrays& a = ps->GetParticles();
    Put(a, Vector3f(), Vector3f());
    ps->m_InitialModule.gravityModifier = 0.5f;
    ps->m_InitialModule.Update(ps->GetSettings(), ps->GetState(), a, 0, 1, 0.02f);
    EXPECT_EQ(SqrMagnitude(a.velocity[0]), 0.0f); // no physics: no gravity
    // The provider is asked for the gravity vector; half of 9.81 over 0.02 s gives the 0.0981
    // below.
    SetParticleSystemGravityProvider([] { return Vector3f(0, -9.81f, 0); });
    ps->m_InitialModule.Update(ps->GetSettings(), ps->GetState(), a, 0, 1, 0.02f);
    ParticleModuleExpectVector(a.velocity[0], Vector3f(0, -0.0981f, 0), "half gravity");
    // A step of 1e-5 s stays below the threshold.
    a.velocity[0] = Vector3f();
    ps->m_InitialModule.gravityModifier = 1.0f;
    // With the full modifier the change would be only 9.81e-5, so it is dropped and the velocity
    // stays exactly zero.
    ps->m_InitialModule.Update(ps->GetSettings(), ps->GetState(), a, 0, 1, 1e-5f);
    EXPECT_EQ(SqrMagnitude(a.velocity[0]), 0.0f);
}

TEST_F(ParticleModuleTest, ShapesPlaceParticlesInsideTheirVolumes)
{
    struct Case
    {
        int type;
        float angle;
        const char* what;
    };
    // Each row pairs a shape with a cone angle; the shapes without a cone get a value that plays
    // no part in their checks. For the cone volume only the number of births is checked.
    const Case cases[] = {{ShapeModule::kHemisphere, 25, "hemisphere"},
                          {ShapeModule::kConeShell, 25, "rim"},
                          {ShapeModule::kBox, 25, "box"},
                          {ShapeModule::kCone, 0, "cone of angle 0"},
                          {ShapeModule::kSphere, 25, "sphere"},
                          {ShapeModule::kConeVolume, 25, "cone volume"}};
    for (const Case& c : cases)
    {
        ParticleSystem* ps = MakeSystem(0.0f);
        ShapeModule& s = ps->m_ShapeModule;
        s.enabled = true;
        s.type = c.type;
        s.angle = c.angle;
        s.radius = 2.0f;
        s.boxX = 2.0f;
        ps->Emit(200);
        const ParticleArrays& a = ps->GetParticles();
        ASSERT_EQ(a.GetCount(), 200u) << c.what;
        for (uint32_t i = 0; i < a.GetCount(); ++i)
        {
            const Vector3f& p = a.position[i];
            if (c.type == ShapeModule::kHemisphere)
                EXPECT_GE(p.z, 0.0f) << c.what;
            // These births lie on the edge of the base circle, so the distance from the z axis
            // equals the radius and is not just below it.
            if (c.type == ShapeModule::kConeShell)
                EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 1e-4f) << c.what;
            // The box is centred on the emitter, so a width of 2 reaches 1 to each side.
            if (c.type == ShapeModule::kBox)
                EXPECT_LE(std::fabs(p.x), 1.0f) << c.what;
            // With no opening angle every particle leaves straight along z at speed 1.
            if (c.type == ShapeModule::kCone && c.angle == 0.0f)
                ParticleModuleExpectVector(a.velocity[i], Vector3f(0, 0, 1), c.what);
            if (c.type == ShapeModule::kSphere)
                EXPECT_LE(Magnitude(p), 2.0001f) << c.what;
        }
    }
    // The world scale stretches the birth points.
    ParticleSystem* ps = MakeSystem(0.0f);
    // The scale is set before emitting because it acts on the points at birth.
    TransformOf(ps->GetGameObject())->SetLocalScale(Vector3f(2, 1, 1));
    ps->m_ShapeModule.enabled = true;
    ps->m_ShapeModule.type = ShapeModule::kSphereShell;
    ps->m_ShapeModule.radius = 1.0f;
    ps->Emit(300);
    float widest = 0.0f;
    for (uint32_t i = 0; i < ps->GetParticles().GetCount(); ++i)
        widest = std::max(widest, std::fabs(ps->GetParticles().position[i].x));
    // A shell of radius 1 cannot reach beyond 1 without the scale, so 1.5 proves the stretching,
    // and the upper bound of 2 proves it is applied once.
    EXPECT_GT(widest, 1.5f);
    EXPECT_LE(widest, 2.0001f);
}
