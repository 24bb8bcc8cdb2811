/*
 * Runs a particle system component: elapsed time becomes steps, and the steps age, move, kill and
 * start particles. An update goes through PreUpdate, Update and FinishUpdate in that order, and
 * SimulateNow runs the three in one go. Particles are either stepped one time slice after another
 * or, in analytic mode, rebuilt from recorded emission batches by closed formulas. m_State carries
 * the clock, the emission carry, the cached matrices and the sub-emitter lists between these
 * methods and the modules. Particles that another system hands over in mid-update wait in
 * m_StagingParticles until MergeStaging, so arrays being stepped are not resized.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/Time/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

namespace
{
// Falls back to 0.02 s when there is no time manager, so callers still get a usable step.
float ParticleSystemFixedStep()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFixedDeltaTime() : 0.02f;
}

// Grows the box in place. The caller must have put a real point or box into mn and mx first.
void ParticleSystemWiden(Vector3f& mn, Vector3f& mx, const Vector3f& p)
{
    mn = Min(mn, p);
    mx = Max(mx, p);
}

// The longest chain of start lifetimes through a system's sub-emitters; the
// depth limit ends cycles.
float ParticleSystemLifetimeChain(const ParticleSystem& system, int depth)
{
    // The first call passes depth 0, so levels 0 to 6 add to the sum. The system's own lifetime is
    // not part of the result: with a sub-emitter living up to 2 s whose own sub-emitter lives up
    // to 3 s, the result is 5, and PrepareSimulation compares that with the system's lifetime
    // itself.
    if (depth > 6 || !system.m_SubModule->enabled)
        return 0.0f;
    ParticleSystem* subs[6];
    const int n = system.m_SubModule->GetSubEmitters(subs);
    float best = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // A system listed as its own sub-emitter would otherwise add its lifetime again at each
        // level down to the depth limit.
        if (subs[i] == &system)
            continue;
        float lo, hi;
        subs[i]->m_InitialModule.startLifetime.GetRange(lo, hi);
        best = std::max(best, hi + ParticleSystemLifetimeChain(*subs[i], depth + 1));
    }
    return best;
}
} // namespace

ParticleSystem* ParticleSystemRef::Get() const
{
    return CastToClass<ParticleSystem>(ObjectFromInstanceID(instanceID));
}

ParticleSystem::ParticleSystem(MemLabel label, ObjectCreationMode mode)
    : Korva::Component(label, mode), m_SizeModule(new SizeModule), m_RotationModule(new RotationModule),
      m_ColorModule(new ColorModule), m_UVModule(new UVModule), m_VelocityModule(new VelocityModule),
      m_ForceModule(new ForceModule), m_ExternalForcesModule(new ExternalForcesModule),
      m_ClampVelocityModule(new ClampVelocityModule), m_SizeBySpeedModule(new SizeBySpeedModule),
      m_RotationBySpeedModule(new RotationBySpeedModule), m_ColorBySpeedModule(new ColorBySpeedModule),
      m_CollisionModule(new CollisionModule), m_SubModule(new SubModule)
{
    // The modules and the static helpers are handed the state rather than the system, and this
    // pointer leads from the one back to the other.
    m_State.owner = this;
}

ParticleSystem::~ParticleSystem()
{
    // A system destroyed without being deactivated first must not stay in
    // the playing list as a dangling entry.
    RemoveFromPlayingList();
    m_ShapeModule.ForgetMesh();
}

void ParticleSystem::InitializeClass()
{
    // The shape module works from a mesh it does not own. It must let go of the mesh when that is
    // deleted, and rebuild the data it cached from it when the mesh changes.
    RegisterMessageHandler(
        GetClassIDStatic(), kDidDeleteMesh,
        [](Object* receiver, int, MessageArgument&)
        { static_cast<ParticleSystem*>(receiver)->m_ShapeModule.ForgetMesh(); },
        kDidDeleteMesh.parameterClassID);
    RegisterMessageHandler(
        GetClassIDStatic(), kDidModifyMesh,
        [](Object* receiver, int, MessageArgument&)
        { static_cast<ParticleSystem*>(receiver)->m_ShapeModule.BuildMeshCache(); },
        kDidModifyMesh.parameterClassID);
}

void ParticleSystem::CleanupClass() {}

void ParticleSystem::Reset()
{
    Super::Reset();
    EnsureRenderer();
}

// A particle system draws through the renderer beside it: one is added when
// the game object has none, with one material slot and no material in it.
void ParticleSystem::EnsureRenderer()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || GetRenderer())
        return;
    EngineString error;
    Korva::Component* added = AddComponentByClassID(*go, ParticleSystemRenderer::GetClassIDStatic(), nullptr, &error);
    if (!added)
        ErrorStringObject(error.c_str(), GetInstanceID());
    else
        static_cast<ParticleSystemRenderer*>(added)->SetMaterialCount(1);
}

void ParticleSystem::ClampMainSettings()
{
    // The length is a divisor and an fmod argument throughout the update, so it must never reach
    // zero. The constant stands first in each std::max on purpose: the comparison with a NaN is
    // false and the first argument is returned, so a NaN length becomes 0.1 and a NaN delay or
    // speed becomes 0.
    m_Settings.lengthInSec = std::min(100000.0f, std::max(0.1f, m_Settings.lengthInSec));
    m_Settings.startDelay = std::max(0.0f, m_Settings.startDelay);
    m_Settings.speed = std::max(0.0f, m_Settings.speed);
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    // Looked up again on each call and null when the object has no renderer, so callers have to
    // test the result.
    Korva::GameObject* go = GetGameObjectPtr();
    return go ? static_cast<ParticleSystemRenderer*>(go->FindComponentExact(ParticleSystemRenderer::GetClassIDStatic()))
              : nullptr;
}

void ParticleSystem::CacheTransform()
{
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* t = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    // Without a transform the matrices cached last stay in use.
    if (!t)
        return;
    m_State.localToWorld = t->GetWorldPoseMatrix();
    InvertMatrix4x4Affine(m_State.localToWorld, m_State.worldToLocal);
    m_State.worldScale = t->GetApproximateWorldScale();
}

void ParticleSystem::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Seed and mesh are set up before the early return, so an inactive system has them too.
    m_InitialModule.ResetSeed(m_Settings);
    m_ShapeModule.AttachMesh(this, m_Settings);
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy() || mode == 0)
        return;
    // PreUpdate takes the emitter velocity from the difference to the position cached before.
    // Without a fresh position here, the first update after an activation would see a jump from
    // wherever the system was last cached.
    CacheTransform();
    m_State.maxSize = 0.0f;
    m_State.invalidateProcedural = false;
    if (IsPlayMode() && m_Settings.playOnAwake)
        Play(true);
    if (m_Particles.GetCount() > 0 || m_State.playing)
        AddToPlayingList();
}

void ParticleSystem::Deactivate(int mode)
{
    Super::Deactivate(mode);
    CompletePendingUpdate();
    RemoveFromPlayingList();
}

// ---- Play state ----------------------------------------------------------

void ParticleSystem::Play(bool allowPrewarm)
{
    Korva::GameObject* go = GetGameObjectPtr();
    // A sub-emitter is driven by its parent's hand-offs, so it refuses to play by itself.
    // PrepareSubEmitters sets that flag.
    if (!go || !go->IsActiveInHierarchy() || m_State.isSubEmitter)
        return;
    m_State.stopEmitting = false;
    m_State.playing = true;
    // This flag decides between restarting and going on. Stop sets it, so the next Play begins at
    // time zero with fresh emission state; Pause clears it, so Play then continues from the time
    // already reached.
    if (m_State.stopped)
    {
        if (m_Settings.prewarm)
        {
            // Prewarm goes through Simulate, which calls Play(false). The false argument is what
            // ends that recursion.
            if (allowPrewarm)
                Prewarm();
        }
        else
            m_State.delayLeft = m_Settings.startDelay;
        // Set a second time because Simulate, reached through Prewarm, leaves playing false. The
        // clock is also put back to zero here, since the prewarm run has moved it.
        m_State.playing = true;
        m_State.time = 0.0f;
        m_State.loopCount = 0;
        m_State.accumulatedTime = 0.0f;
        m_State.emissionState = EmissionState();
        m_State.invalidateProcedural = false;
    }
    if (m_State.culled && IsAnalyticValid())
    {
        // While out of view an analytic system costs no updates. Cull notes the present time, and
        // Uncull later works out the state from it. As stopEmitting is false by now, the Clear
        // inside Cull leaves playing set, which Uncull requires.
        Cull();
        return;
    }
    AddToPlayingList();
}

void ParticleSystem::Stop()
{
    // Only emission ends here. The system stays in the playing list, so the particles still alive
    // run out their lifetimes.
    m_State.stopped = true;
    m_State.stopEmitting = true;
}

void ParticleSystem::Pause()
{
    m_State.playing = false;
    m_State.stopped = false;
    RemoveFromPlayingList();
}

void ParticleSystem::Clear(bool finish)
{
    m_Particles.Resize(0);
    m_StagingParticles.Resize(0);
    // The batches have to go with the particles, or the next analytic rebuild would bring the
    // cleared particles back.
    m_State.batches.clear();
    // With emission ended and no particles left there is nothing more to update. A system still
    // emitting keeps playing through a Clear.
    if (m_State.stopEmitting)
    {
        m_State.playing = false;
        RemoveFromPlayingList();
    }
    if (finish)
    {
        // With no particles this yields an empty box at the origin, and FinishUpdate passes the
        // new bounds on to the renderer. Cull leaves this part out.
        UpdateBounds(m_Particles);
        FinishUpdate();
    }
}

bool ParticleSystem::IsAlive() const
{
    // A paused system counts as alive even with no particles, because Pause clears the stopped
    // flag.
    return m_State.playing || !m_State.stopped || m_Particles.GetCount() > 0;
}

void ParticleSystem::Simulate(float t, bool restart)
{
    // A time that is not a finite, non-negative number would be owed for
    // ever (a NaN stops every later step; a negative time is paid back
    // first): it changes nothing.
    if (!(t >= 0.0f && t <= FLT_MAX))
    {
        WarningStringObject("Particle system simulation time must be a finite number of seconds, 0 or more; the "
                            "call is ignored",
                            GetInstanceID());
        return;
    }
    if (!restart)
    {
        // Update runs steps only while playing is set, so it is switched on for this one call.
        // Afterwards the system is left as if paused, and a later Play goes on from here.
        m_State.playing = true;
        SimulateNow(t, true, false);
        m_State.playing = false;
        m_State.stopped = false;
        RemoveFromPlayingList();
        return;
    }
    m_InitialModule.ResetSeed(m_Settings);
    m_ShapeModule.Reseed(m_Settings);
    // Both flags are needed: stopEmitting makes Clear end the old playback, and stopped makes Play
    // take its restart branch.
    m_State.stopped = true;
    m_State.stopEmitting = true;
    Clear(true);
    Play(false);
    if (m_State.delayLeft > 0.0f)
    {
        // The start delay is paid out of the requested time. With a delay of 2 and t = 5 the
        // difference is -3, so 3 s are simulated; with t = 1 a delay of 1 remains and t becomes 0.
        m_State.delayLeft -= t;
        if (m_State.delayLeft > 0.0f)
            t = 0.0f;
        else
        {
            t = -m_State.delayLeft;
            m_State.delayLeft = 0.0f;
        }
    }
    float span = 0.0f;
    // This has to come after Play(false), which zeroes the time and the emission state that
    // PrepareSimulation then fills in.
    if (!PrepareSimulation(t, span))
    {
        m_State.stopped = true;
        m_State.stopEmitting = true;
        Clear(true);
        return;
    }
    SimulateNow(span, true, IsAnalyticValid());
    m_State.playing = false;
    m_State.stopped = false;
    RemoveFromPlayingList();
}

bool ParticleSystem::PrepareSimulation(float x, float& span)
{
    // Finds a late starting point from which a short run gives the particles alive at time x,
    // instead of stepping from zero. With a looping length of 5, lifetimes up to 3, a step of
    // 0.02, no prewarm and x = 100.01, the rest is 0.01, the span 3.01 and the start 97, which is
    // time 2 within its loop.
    const float h = ParticleSystemFixedStep();
    const float duration = m_Settings.lengthInSec;
    float lo, L;
    m_InitialModule.startLifetime.GetRange(lo, L);
    // Past its length plus the longest lifetime a system that does not loop has no particles left.
    // With a length of 5 and a lifetime of 2, x = 8 returns false and the caller clears the
    // system.
    if (!m_Settings.looping && L + duration < x)
        return false;
    float chained = L;
    if (m_SubModule->enabled)
        chained = std::max(L, ParticleSystemLifetimeChain(*this, 0));
    const float rest = h > 0.0f ? std::fmod(x, h) : 0.0f;
    // At most a bounded number of fixed steps: older time is skipped.
    if (h > 0.0f && chained + rest > float(kParticleSystemMaxSimulationSteps) * h)
        chained = std::max(0.0f, float(kParticleSystemMaxSimulationSteps) * h - rest);
    span = chained + rest;
    const float start = x - chained - rest;
    float s, d;
    int direction = 1;
    if (!m_Settings.prewarm)
    {
        span = std::min(x, span);
        s = d = std::max(0.0f, start);
    }
    else
    {
        // A prewarmed system may begin before time zero. With x = 0, a lifetime of 3 and a length
        // of 5, start is -3 and s wraps to -3 + 5 = 2; running 3 s from there ends on the loop
        // boundary, which is time zero of the next loop.
        direction = start >= 0.0f ? 1 : -1;
        d = std::fabs(start);
        s = start;
        if (s < 0.0f)
            s = s - std::floor(s / duration) * duration;
    }
    m_State.time = std::fmod(s, duration);
    // Stops when a step is too small to change the time as a float, since the counting loop below
    // would then never advance. At 1048576 floats lie 0.125 apart, so adding 0.02 rounds back to
    // the same value. The negated comparisons also reject a zero step and NaN.
    if (!(s + h > s) || !((s + d) + h > s + d))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely "
                          "a too large value.",
                          GetInstanceID());
        return false;
    }
    // A dry run of the emission before the starting point. The counts are thrown away and no
    // particle is made; only the carry is wanted, so that the real run continues the emission
    // rhythm rather than starting a new one.
    EmissionState counting;
    if (m_EmissionModule.enabled && h > 0.0f)
    {
        float current = s;
        const float end = s + d;
        if (end - current > float(kParticleSystemMaxSimulationSteps) * h)
            current = end - float(kParticleSystemMaxSimulationSteps) * h;
        int continuous = 0;
        // A remainder of 0.0001 s or less is taken for rounding in the sum, not for another step.
        while (current + 1e-4f < end)
        {
            const float next = current + h;
            EmissionModule::ComputeEmissionCount(counting, m_EmissionModule.settings, Vector3f(0, 0, 0),
                                                 std::fmod(current, duration), std::fmod(next, duration), h, duration,
                                                 continuous);
            current = next;
        }
    }
    // For a start before time zero the time was counted backwards, so the carry is mirrored: 0.3
    // becomes 0.7, before the small constant is added.
    m_State.emissionState.carry = (direction == -1 ? 1.0f - counting.carry : counting.carry) + 1e-4f;
    return true;
}

void ParticleSystem::Prewarm()
{
    // Asking for time 0 is enough. With prewarm set, PrepareSimulation moves the start back by the
    // longest lifetime, and the run then leads up to zero.
    if (m_Settings.prewarm && m_Settings.looping)
        Simulate(0.0f, true);
}

void ParticleSystem::StartForEmit()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy())
        return;
    // Keeps the system updating the particles handed to it while it emits none of its own: steps
    // need playing, and RunSteps skips emission as long as stopEmitting is set.
    m_State.playing = true;
    m_State.stopEmitting = true;
    AddToPlayingList();
}

void ParticleSystem::Emit(int count)
{
    if (count < 1)
        return;
    StartForEmit();
    // The particles must start at the transform's present place, but the matrices of the last
    // update are put back afterwards. PreUpdate divides the movement since that update by the
    // whole dt; if the newer position stayed cached, the part of the movement before this call
    // would be missing from the emitter velocity.
    const Matrix4x4f l2w = m_State.localToWorld, w2l = m_State.worldToLocal;
    const Vector3f scale = m_State.worldScale;
    CacheTransform();
    StartParticles(m_Particles, m_State.time, 0.0f, 0, count, 0);
    m_State.localToWorld = l2w;
    m_State.worldToLocal = w2l;
    m_State.worldScale = scale;
}

void ParticleSystem::EmitParticle(ParticleRecord record)
{
    // An analytic update empties the array and rebuilds it from batches, and this particle belongs
    // to none of them. From here on the particles have to be stepped.
    m_State.invalidateProcedural = true;
    // Remaining lifetime may not exceed the start lifetime, as their difference is used as the
    // particle's age.
    record.lifetime = std::min(record.lifetime, record.startLifetime);
    // UpdateBounds derives its margin from the module's size range, which a size given from
    // outside may exceed.
    m_State.maxSize = std::max(m_State.maxSize, record.size);
    if (!(record.lifetime > 0.0f))
        return;
    StartForEmit();
    m_Particles.AddParticle(record);
    // StartForEmit leaves an inactive system as it was. If it is not playing no update will
    // follow, so the bounds are brought up to date here.
    if (!m_State.playing)
        UpdateBounds(m_Particles);
}

void ParticleSystem::SetParticles(const ParticleRecord* records, int n)
{
    n = std::max(0, n);
    m_State.invalidateProcedural = true;
    // The caller's records are const, so lifetimes are limited in a copy. A negative count has
    // become 0 above and empties the system.
    std::vector<ParticleRecord> copy(records, records + n);
    for (ParticleRecord& r : copy)
    {
        r.lifetime = std::min(r.lifetime, r.startLifetime);
        m_State.maxSize = std::max(m_State.maxSize, r.size);
    }
    // The optional arrays are switched on before the copy, as GetParticles does before it reads,
    // so both directions work with the same set of arrays.
    if (!m_Particles.hasAxisOfRotation)
        m_Particles.EnableAxisOfRotation();
    m_Particles.SetEmitAccumulatorCount(2);
    m_Particles.Resize(uint32_t(n));
    m_Particles.CopyFromRecords(copy.data(), uint32_t(n));
    uint32_t count = uint32_t(n);
    // Removing a particle puts the last one in its place and lowers count, so i stays put until
    // the newcomer has been tested as well. A lifetime of exactly 0 is kept.
    for (uint32_t i = 0; i < count;)
    {
        if (m_Particles.lifetime[i] < 0.0f)
            KillParticle(m_Settings, m_State, m_Particles, i, count);
        else
            ++i;
    }
    m_Particles.Resize(count);
    if (!m_State.playing)
        UpdateBounds(m_Particles);
}

int ParticleSystem::GetParticles(ParticleRecord* records, int max)
{
    if (!m_Particles.hasAxisOfRotation)
        m_Particles.EnableAxisOfRotation();
    m_Particles.SetEmitAccumulatorCount(2);
    // A negative max counts as 0. The return value is the number of records written, which may be
    // below the number of particles alive.
    const uint32_t n = std::min<uint32_t>(m_Particles.GetCount(), uint32_t(std::max(0, max)));
    m_Particles.CopyToRecords(records, n);
    return int(n);
}

int ParticleSystem::GetCollisionEvents(int32_t gameObjectID, void* events, int max) const
{
    return m_Particles.collisionEvents.QueryByGameObject(gameObjectID, events, max);
}

int ParticleSystem::GetSafeCollisionEventSize() const
{
    return m_Particles.collisionEvents.ReadableSize();
}

// ---- Culling -------------------------------------------------------------

bool ParticleSystem::IsAnalyticValid() const
{
    if (!m_State.supportsProcedural || m_State.invalidateProcedural)
        return false;
    ParticleSystemRenderer* r = GetRenderer();
    // Stretched particles trail behind their position along their velocity, and only the
    // per-particle branch of UpdateBounds accounts for that.
    return !(r && r->GetRenderMode() == kParticleRenderStretched);
}

void ParticleSystem::Cull()
{
    if (!IsPlayMode())
        return;
    m_State.culled = true;
    Clear(false);
    TimeManager* time = GetTimeManagerPtr();
    m_State.cullTime = time ? time->GetCurTime() : 0.0;
    RemoveFromPlayingList();
}

void ParticleSystem::CullIfInvisible()
{
    if (!m_State.culled && IsAnalyticValid())
        Cull();
}

void ParticleSystem::Uncull()
{
    if (!m_State.culled)
        return;
    // Must be cleared before Simulate, which calls Play: with the flag still set, Play would cull
    // the system again at once.
    m_State.culled = false;
    if (m_State.stopEmitting || !m_State.playing || !IsPlayMode() || !IsAnalyticValid())
        return;
    TimeManager* time = GetTimeManagerPtr();
    const double now = time ? time->GetCurTime() : m_State.cullTime;
    // Total time the system would have reached if it had kept running. At time 2 in loop 3 with a
    // length of 5, culled for 10 s, this is 2 + 15 + 10 = 27. The sum is done in double because
    // the clock values can grow large.
    const double t =
        double(m_State.time) + double(m_State.loopCount) * double(m_Settings.lengthInSec) + (now - m_State.cullTime);
    Simulate(float(t), true);
    // Simulate ends with both playing and stopped false, so this continues from the computed state
    // and does not restart.
    Play(true);
}

bool ParticleSystem::CanSimulateAnalytically() const
{
    // Analytic mode needs each particle's state to follow from its seed and age alone. Particles
    // left behind in world space also depend on where the emitter was when they started.
    if (!m_Settings.moveWithTransform)
        return false;
    const int lifetimeState = m_InitialModule.startLifetime.GetState();
    if (lifetimeState != MinMaxCurve::kConstant && lifetimeState != MinMaxCurve::kCurve)
        return false;
    // This type of emission starts its particles directly in Update and records no batch, so a
    // rebuild would lose them.
    if (m_EmissionModule.settings.type == 1)
        return false;
    // BuildFromEmissionBatches has closed forms for the rotation, velocity and force modules.
    // These modules have no counterpart there and work only step by step.
    if (m_ExternalForcesModule->enabled || m_ClampVelocityModule->enabled || m_RotationBySpeedModule->enabled ||
        m_CollisionModule->enabled || m_SubModule->enabled)
        return false;
    if (m_RotationModule->enabled && !m_RotationModule->curve.CanUseAnalyticBounds())
        return false;
    if (m_VelocityModule->enabled &&
        !(m_VelocityModule->x.CanUseAnalyticBounds() && m_VelocityModule->y.CanUseAnalyticBounds() &&
          m_VelocityModule->z.CanUseAnalyticBounds()))
        return false;
    if (m_ForceModule->enabled && (m_ForceModule->randomizePerFrame || !(m_ForceModule->x.CanUseAnalyticBounds() &&
                                                                         m_ForceModule->y.CanUseAnalyticBounds() &&
                                                                         m_ForceModule->z.CanUseAnalyticBounds())))
        return false;
    return true;
}

// ---- The update cycle ----------------------------------------------------

void ParticleSystem::PreUpdate(float dt)
{
    // Read before CacheTransform overwrites it. The difference gives the emitter velocity: 0.5
    // units in 0.02 s are 25 units per second. A dt of 0.0001 s or less keeps the old velocity
    // instead of dividing by almost nothing.
    const Vector3f oldPosition = m_State.localToWorld.GetPosition();
    CacheTransform();
    if (m_State.playing && dt > 1e-4f)
        m_State.emitterVelocity =
            m_Settings.moveWithTransform ? Vector3f(0, 0, 0) : (m_State.localToWorld.GetPosition() - oldPosition) / dt;
    MergeStaging();
    if (ParticleSystemRenderer* r = GetRenderer())
        if (r->GetRenderMode() == kParticleRenderMesh)
            r->EnableMeshAxes(*this);
    // Both arrays get the optional data, because particles started in the staging array are later
    // copied into the main one.
    if (m_RotationModule->enabled || m_RotationBySpeedModule->enabled)
    {
        if (!m_Particles.hasAngularVelocity)
            m_Particles.EnableAngularVelocity();
        if (!m_StagingParticles.hasAngularVelocity)
            m_StagingParticles.EnableAngularVelocity();
    }
    if (m_SubModule->enabled)
    {
        const int births = m_SubModule->CountSubEmitters(kSubEmitterBirth);
        if (births > 0)
        {
            m_Particles.SetEmitAccumulatorCount(births);
            m_StagingParticles.SetEmitAccumulatorCount(births);
        }
    }
    const int subCount = PrepareSubEmitters();
    if (m_State.recordSubEmits)
    {
        // Reserves room for the hand-offs of the coming update. Two sub-emitters and an estimate
        // of 300 give 600 entries, while an estimate of 900 is held to 1024. HandOffToSubEmitter
        // drops what exceeds the capacity, so the vector does not grow while particles are being
        // stepped.
        const long long wanted = (long long)subCount * (long long)EstimateParticleCount(dt);
        m_State.commandCapacity = size_t(std::min<long long>(wanted, 1024));
        m_State.commands.clear();
        m_State.commands.reserve(m_State.commandCapacity);
    }
    if (m_CollisionModule->enabled)
        m_CollisionModule->PreUpdate(m_Settings, m_State);
    if (m_ExternalForcesModule->enabled)
        ExternalForcesModule::PreUpdate(m_Settings, m_State);
}

void ParticleSystem::SimulateNow(float dt, bool fixedStep, bool analytic, int commandArg)
{
    // Without recording, sub-emitters receive their particles at the moment of the hand-off, in
    // their staging arrays.
    m_State.recordSubEmits = false;
    PreUpdate(dt);
    Update(m_Particles, dt, fixedStep, analytic, commandArg);
    FinishUpdate();
}

void ParticleSystem::Update(ParticleArrays& arrays, float dt, bool fixedStep, bool analytic, int commandArg)
{
    m_State.raycastBudget = commandArg;
    dt *= std::max(0.0f, m_Settings.speed);
    float h;
    if (fixedStep)
        h = ParticleSystemFixedStep();
    else
        h = dt <= 0.03f ? dt : dt / std::ceil(dt / 0.03f);
    // Written as a negated comparison so that a NaN step returns here too, along with a zero dt or
    // zero speed.
    if (!(h >= 1e-5f))
        return;
    if (m_State.playing)
    {
        m_State.accumulatedTime += dt;
        m_State.analytic = analytic;
        // This type is counted once for the whole update, before the steps. RunSteps has not moved
        // the clock yet, so the end time is worked out here, wrapped for a looping system and held
        // at the length for others.
        if (m_EmissionModule.enabled && m_EmissionModule.settings.type == 1 && !m_State.stopEmitting)
        {
            const float duration = m_Settings.lengthInSec;
            float tNow = m_State.time + m_State.accumulatedTime;
            tNow = m_Settings.looping ? std::fmod(tNow, duration) : std::min(tNow, duration);
            int continuous = 0;
            const int count = EmissionModule::ComputeEmissionCount(m_State.emissionState, m_EmissionModule.settings,
                                                                   m_State.emitterVelocity, m_State.time, tNow, dt,
                                                                   duration, continuous);
            StartParticles(arrays, tNow, dt, continuous, count, 0);
        }
        RunSteps(arrays, h, analytic);
        // Steps in analytic mode only advance clocks and record batches, so one rebuild at the end
        // is enough however many steps ran.
        if (analytic)
            BuildFromEmissionBatches();
        m_State.analytic = false;
    }
    UpdateBounds(arrays);
}

void ParticleSystem::SkipTime(double span)
{
    if (!(span > 0.0))
        return;
    // Moves the clock without stepping particles. For a looping system at time 4 with a length of
    // 5, a span of 13 ends at 17: three loops are added and the time becomes 2. A system that does
    // not loop stops at its length and ends its emission.
    const double duration = m_Settings.lengthInSec;
    const double end = double(m_State.time) + span;
    if (!m_Settings.looping)
    {
        m_State.time = float(std::min(end, duration));
        if (end >= duration)
            m_State.stopped = m_State.stopEmitting = true;
        return;
    }
    if (!std::isfinite(end))
    {
        m_State.time = 0.0f;
        return;
    }
    const double loops = std::floor(end / duration);
    m_State.time = float(end - loops * duration);
    // Converting to float can round a value just under the length up to the length itself, which
    // belongs to the start of the next loop.
    if (!(m_State.time < float(duration)))
        m_State.time = 0.0f;
    const double count = double(m_State.loopCount) + loops;
    // The loop count stays at its maximum rather than overflowing.
    m_State.loopCount = count < double(INT32_MAX) ? int32_t(count) : INT32_MAX;
}

void ParticleSystem::RunSteps(ParticleArrays& arrays, float h, bool analytic)
{
    float acc = m_State.accumulatedTime;
    if (m_State.delayLeft > 0.0f)
    {
        // The delay uses up time before any step runs. A delay of 0.5 and 0.02 of time leave 0.48
        // and no step; once the delay is used up, the time beyond it is simulated.
        m_State.delayLeft -= acc;
        if (m_State.delayLeft <= 0.0f)
        {
            acc = -m_State.delayLeft;
            m_State.delayLeft = 0.0f;
        }
        else
            acc = 0.0f;
    }
    // Not a number (a script's time) runs no step either: it must not reach
    // the step count's conversion.
    if (!(acc >= h))
    {
        m_State.accumulatedTime = acc;
        return;
    }
    const float duration = m_Settings.lengthInSec;
    // One system never makes a frame unbounded: a huge playback speed or
    // scripted time would need more steps than the accumulated time can
    // count down in float. At most the step cap runs; the older time is
    // skipped, the system's time moving over it as the steps would have.
    const float cap = float(kParticleSystemMaxSimulationSteps) * h;
    if (acc > cap)
    {
        // The fraction below one step is kept, so the skipped span, the capped steps and this rest
        // add up to the original time. An infinite time has no such fraction, and SkipTime handles
        // the infinite span by going to zero.
        const float rest = std::isfinite(acc) ? std::fmod(acc, h) : 0.0f;
        SkipTime(double(acc) - double(cap) - double(rest));
        acc = cap + rest;
    }
    // The number of steps that follow the first. For three steps planned is 2, so planned - i runs
    // 2, 1, 0 and tells StartParticles how many steps are still to come after the current one.
    const int planned = int(acc / h) - 1;
    for (int i = 0; acc >= h; ++i)
    {
        const float before = m_State.time;
        m_State.time += h;
        // Hand-offs queued in earlier steps grow older with each step, and EmitFromCommand later
        // moves their particles on by that age.
        for (SubEmitterCommand& c : m_State.commands)
            c.age += h;
        if (!m_Settings.looping)
            m_State.time = std::min(m_State.time, duration);
        else if (m_State.time > duration)
        {
            m_State.time -= duration;
            if (m_State.loopCount < INT32_MAX)
                m_State.loopCount++;
        }
        // Checked before emission, so the step that reaches the end of the length emits nothing.
        if (!m_Settings.looping && m_State.time >= duration)
        {
            m_State.stopped = true;
            m_State.stopEmitting = true;
        }
        // Existing particles are stepped before new ones start. A new particle is moved by its own
        // share of this step in InitializeParticles and would otherwise get a full step on top.
        if (!analytic)
            SimulateStep(arrays, 0, h);
        else
            m_State.batchElapsed += h;
        if (m_EmissionModule.enabled && m_EmissionModule.settings.type != 1 && !m_State.stopEmitting)
        {
            int continuous = 0;
            const int count = EmissionModule::ComputeEmissionCount(m_State.emissionState, m_EmissionModule.settings,
                                                                   m_State.emitterVelocity, before, m_State.time, h,
                                                                   duration, continuous);
            if (analytic)
                RecordEmissionBatch(m_State.time, h, continuous, count);
            else
                StartParticles(arrays, m_State.time, h, continuous, count, planned - i);
        }
        acc -= h;
        MergeStaging();
        // The external forces module sees the system through m_State, so the bounds there are
        // renewed between steps. After the last step Update does it anyway.
        if (!analytic && acc >= h && m_ExternalForcesModule->enabled)
            UpdateBounds(arrays);
    }
    m_State.accumulatedTime = acc;
}

namespace
{
void ParticleSystemModuleSteps(ParticleSystem& s, ParticleArrays& arrays, uint32_t from, uint32_t to, float dt)
{
    // The order counts: forces change the velocity before the speed limit is applied, and rotation
    // by speed comes last, when the velocity of this step is final. Positions, lifetimes and
    // rotations are advanced by the callers, since SimulateStep moves a range by a full step and
    // InitializeParticles a single particle by a fraction.
    const ParticleSystemMainSettings& settings = s.GetSettings();
    ParticleSystemRuntimeState& state = s.GetState();
    s.m_InitialModule.Update(settings, state, arrays, from, to, dt);
    if (s.m_RotationModule->enabled)
        s.m_RotationModule->Update(arrays, from, to);
    if (s.m_VelocityModule->enabled)
        s.m_VelocityModule->Update(settings, state, arrays, from, to);
    if (s.m_ForceModule->enabled)
        s.m_ForceModule->Update(settings, state, arrays, from, to, dt);
    if (s.m_ExternalForcesModule->enabled)
        s.m_ExternalForcesModule->Update(settings, state, arrays, from, to, dt);
    if (s.m_ClampVelocityModule->enabled)
        s.m_ClampVelocityModule->Update(settings, state, arrays, from, to);
    if (s.m_RotationBySpeedModule->enabled)
        s.m_RotationBySpeedModule->Update(arrays, from, to);
}
} // namespace

void ParticleSystem::SimulateStep(ParticleArrays& arrays, uint32_t from, float h)
{
    // Starting at from lets EmitFromCommand catch up its new particles without moving the older
    // ones a second time.
    const uint32_t total = arrays.GetCount();
    if (from < total)
        ParticleSystemModuleSteps(*this, arrays, from, total, h);
    uint32_t count = total;
    for (uint32_t i = from; i < count;)
    {
        arrays.lifetime[i] -= h;
        // The particle moved into slot i has not been aged yet, so i advances only when nothing
        // was removed. Otherwise that particle would skip this step's aging.
        if (arrays.lifetime[i] < 0.0f)
            KillParticle(m_Settings, m_State, arrays, i, count);
        else
            ++i;
    }
    arrays.Resize(count);
    for (uint32_t i = from; i < count; ++i)
        arrays.position[i] = arrays.position[i] + (arrays.velocity[i] + arrays.animatedVelocity[i]) * h;
    if (arrays.hasAngularVelocity)
        for (uint32_t i = from; i < count; ++i)
            arrays.rotation[i] += arrays.angularVelocity[i] * h;
    if (m_SubModule->enabled)
        m_SubModule->Update(m_Settings, m_State, arrays, from, count, h);
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(m_Settings, m_State, arrays, from, h);
}

void ParticleSystem::StartParticles(ParticleArrays& arrays, float t, float h, int continuousCount, int count,
                                    int stepsLeft)
{
    if (count <= 0)
        return;
    const uint32_t from = arrays.GetCount();
    const uint32_t limit = uint32_t(std::max(0, m_InitialModule.maxNumParticles));
    // Emission beyond the maximum is dropped, not put off: with 990 alive, a limit of 1000 and a
    // count of 50, ten particles start. The sum is made in 64 bits so that it cannot overflow.
    const uint32_t wanted = uint32_t(std::min<long long>((long long)from + count, limit));
    if (wanted <= from)
        return;
    arrays.Resize(wanted);
    const Matrix4x4f emitter = m_Settings.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
    InitializeParticles(m_State.emissionState, m_State.emitterVelocity, emitter, arrays, from, h, t, continuousCount,
                        stepsLeft);
}

void ParticleSystem::InitializeParticles(EmissionState& emission, const Vector3f& emitterVelocity,
                                         const Matrix4x4f& emitter, ParticleArrays& arrays, uint32_t from, float h,
                                         float t, int continuousCount, int stepsLeft)
{
    const uint32_t total = arrays.GetCount();
    m_InitialModule.Start(m_Settings, m_State, arrays, emitter, from, t);
    if (m_ShapeModule.enabled)
        m_ShapeModule.Start(m_Settings, m_State, arrays, emitter, from, t);
    const float normalized = t / m_Settings.lengthInSec;
    const Vector3f inherited = emitterVelocity * m_InitialModule.inheritVelocity;
    for (uint32_t i = from; i < total; ++i)
    {
        // Up to here velocity holds the start direction, and now it is scaled by speed.
        // BuildFromEmissionBatches uses the same seed offset, so a particle gets the same random
        // value for its speed on both routes; change the two together.
        const float speed =
            m_InitialModule.startSpeed.Evaluate(normalized, RandomFromSeed(arrays.randomSeed[i], 0x96AA4DE3u));
        arrays.velocity[i] = arrays.velocity[i] * speed + inherited;
    }
    uint32_t count = total;
    int k = 0;
    // k numbers the started particles and i the array slots. They part ways when a particle dies
    // at once, because its slot is filled again while the emission position moves on.
    for (uint32_t i = from; i < count; ++k)
    {
        float f = 0.0f;
        if (k < continuousCount)
        {
            // The share of the step that the particle has already lived, so continuous emission is
            // spread out and does not appear in clumps. With a carry of 0.2 and an interval of
            // 0.25 the values are 0.05, 0.3, 0.55 and 0.8. Particles beyond continuousCount get 0.
            f = std::min(1.0f, (float(k) + emission.carry) * emission.interval);
            if (f < 0.0f)
                f = 0.0f;
        }
        const float fh = f * h;
        ParticleSystemModuleSteps(*this, arrays, i, i + 1, fh);
        // The emitter matrix is that of the end of the update, so the particle is moved back along
        // the emitter's path to where it was emitted. At a velocity of 10, a step of 0.02, f = 0.5
        // and two steps left, that is 10 * 2.5 * 0.02 = 0.5 units.
        arrays.position[i] = arrays.position[i] - emitterVelocity * ((f + float(stepsLeft)) * h);
        arrays.lifetime[i] -= fh;
        if (arrays.lifetime[i] < 0.0f)
        {
            KillParticle(m_Settings, m_State, arrays, i, count);
            continue;
        }
        arrays.position[i] = arrays.position[i] + (arrays.velocity[i] + arrays.animatedVelocity[i]) * fh;
        if (arrays.hasAngularVelocity)
            arrays.rotation[i] += arrays.angularVelocity[i] * fh;
        if (m_SubModule->enabled)
            m_SubModule->Update(m_Settings, m_State, arrays, i, i + 1, fh);
        ++i;
    }
    arrays.Resize(count);
}

void ParticleSystem::MergeStaging()
{
    const uint32_t n = m_StagingParticles.GetCount();
    if (n == 0)
        return;
    const uint32_t at = m_Particles.GetCount();
    // Nothing is checked against the maximum here, because EmitFromCommand limits the staging
    // array when it fills it.
    m_Particles.Resize(at + n);
    m_Particles.CopyRange(m_StagingParticles, at, m_Particles.hasAxisOfRotation, m_Particles.emitAccumulatorCount > 0);
    m_StagingParticles.Resize(0);
}

void ParticleSystem::UpdateBounds(const ParticleArrays& arrays)
{
    ParticleSystemRuntimeState& s = m_State;
    const uint32_t n = arrays.GetCount();
    if (n == 0)
    {
        s.boundsMin = s.boundsMax = Vector3f(0, 0, 0);
        return;
    }
    float lifeLow, L;
    m_InitialModule.startLifetime.GetRange(lifeLow, L);
    // In analytic mode the box comes from the module ranges at the longest lifetime, not from the
    // particles. Gravity adds half of g times the lifetime squared: a lifetime of 2 and g = -10 on
    // one axis lower the minimum there by 20.
    if (IsAnalyticValid())
    {
        float sLow, sHigh;
        m_InitialModule.startSpeed.GetRange(sLow, sHigh);
        s.boundsMin = s.boundsMax = Vector3f(0, 0, 0);
        ParticleSystemWiden(s.boundsMin, s.boundsMax, Vector3f(0, 0, L * sLow));
        ParticleSystemWiden(s.boundsMin, s.boundsMax, Vector3f(0, 0, L * sHigh));
        if (m_ShapeModule.enabled)
            m_ShapeModule.GetEmissionBounds(s.boundsMin, s.boundsMax, s.worldScale, L * sLow, L * sHigh);
        const Vector3f g = m_InitialModule.GetGravity(m_Settings, s);
        for (int a = 0; a < 3; ++a)
        {
            const float v = 0.5f * L * L * g[a];
            if (v > 0.0f)
                s.boundsMax[a] += v;
            else
                s.boundsMin[a] += v;
        }
        Vector3f mn, mx;
        if (m_VelocityModule->enabled)
        {
            m_VelocityModule->GetBounds(s.localToWorld, L, mn, mx);
            s.boundsMin = s.boundsMin + mn;
            s.boundsMax = s.boundsMax + mx;
        }
        if (m_ForceModule->enabled)
        {
            m_ForceModule->GetBounds(s.localToWorld, L, mn, mx);
            s.boundsMin = s.boundsMin + mn;
            s.boundsMax = s.boundsMax + mx;
        }
    }
    else
    {
        s.boundsMin = s.boundsMax = arrays.position[0];
        for (uint32_t i = 1; i < n; ++i)
            ParticleSystemWiden(s.boundsMin, s.boundsMax, arrays.position[i]);
        ParticleSystemRenderer* r = GetRenderer();
        if (r && r->GetRenderMode() == kParticleRenderStretched)
            for (uint32_t i = 0; i < n; ++i)
            {
                const Vector3f v = arrays.velocity[i] + arrays.animatedVelocity[i];
                const float sq = SqrMagnitude(v);
                // The far end of a stretched particle lies behind it by the velocity scale plus a
                // length proportional to its size. Dividing by the speed turns the velocity into a
                // direction, hence the check against almost zero. Speed 4, size 0.5, length scale
                // 2 and velocity scale 0 give a tail of 1 unit.
                if (sq > 1e-5f)
                    ParticleSystemWiden(s.boundsMin, s.boundsMax,
                                        arrays.position[i] -
                                            arrays.velocity[i] * (r->m_VelocityScale +
                                                                  r->m_LengthScale * arrays.size[i] / std::sqrt(sq)));
            }
    }
    float sizeLow, sizeHigh;
    m_InitialModule.startSize.GetRange(sizeLow, sizeHigh);
    // The box so far holds particle centres, so it grows by a margin for their size, taken from
    // the largest start size and the highest values of the size curves. A size of 2 and a curve
    // peak of 1.5 give 0.71 * 2 * 1.5 = 2.13. maxSize takes over when a particle set from outside
    // is larger.
    float grow = 0.71f * sizeHigh;
    if (m_SizeModule->enabled)
    {
        float lo, hi;
        m_SizeModule->curve.GetRange(lo, hi);
        grow *= hi;
    }
    if (m_SizeBySpeedModule->enabled)
    {
        float lo, hi;
        m_SizeBySpeedModule->curve.GetRange(lo, hi);
        grow *= hi;
    }
    grow = std::max(s.maxSize, grow);
    s.boundsMin = s.boundsMin - Vector3f(grow, grow, grow);
    s.boundsMax = s.boundsMax + Vector3f(grow, grow, grow);
}

void ParticleSystem::FinishUpdate()
{
    // The queued hand-offs run first, while the queue and its ages are still there. The steps are
    // over, so sub-emitters can put the particles straight into their main arrays.
    ExecuteSubEmitterCommands();
    // The lists hold plain pointers to other systems and are valid for one update only. PreUpdate
    // fills them again.
    for (std::vector<SubEmitterData>& list : m_State.subEmitters)
        list.clear();
    m_State.commands.clear();
    m_State.commands.shrink_to_fit();
    m_State.commandCapacity = 0;
    CollisionModule::Finish(m_State);
    ExternalForcesModule::Finish(m_State);
    MergeStaging();
    if (ParticleSystemRenderer* r = GetRenderer())
    {
        // Starts as an inverted box, so that the first bounds combined into it replace both
        // corners.
        Vector3f mn(FLT_MAX, FLT_MAX, FLT_MAX), mx(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        r->CombineBounds(*this, mn, mx, true);
        r->SetLocalAABB(AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f));
    }
}

void ParticleSystem::GetDrawValues(const ParticleArrays& arrays, ParticleDrawValues& out, uint32_t first,
                                   uint32_t end) const
{
    for (uint32_t i = first; i < end; ++i)
    {
        // Colours and sizes are copied first and the modules then work on the copies, so the
        // stored start values remain as they are for the next frame. Output is indexed by particle
        // number, not from zero at first, so the buffers must reach up to end.
        out.colors[i] = arrays.color[i];
        out.sizes[i] = arrays.size[i];
    }
    if (m_ColorModule->enabled)
        m_ColorModule->Apply(arrays, out.colors, first, end);
    if (m_ColorBySpeedModule->enabled)
        m_ColorBySpeedModule->Apply(arrays, out.colors, first, end);
    if (m_SizeModule->enabled)
        m_SizeModule->Apply(arrays, out.sizes, first, end);
    if (m_SizeBySpeedModule->enabled)
        m_SizeBySpeedModule->Apply(arrays, out.sizes, first, end);
    // Frames are optional: a null pointer skips them, and a disabled module writes frame 0.
    if (out.frames)
    {
        if (m_UVModule->enabled)
            m_UVModule->Apply(arrays, out.frames, first, end);
        else
            for (uint32_t i = first; i < end; ++i)
                out.frames[i] = 0.0f;
    }
}

void ParticleSystem::GetUVTiles(int& x, int& y) const
{
    if (m_UVModule->enabled)
        m_UVModule->GetTiles(x, y);
    else
        x = y = 1;
}

// ---- Sub-emitters --------------------------------------------------------

int ParticleSystem::PrepareSubEmitters()
{
    for (std::vector<SubEmitterData>& list : m_State.subEmitters)
        list.clear();
    if (!m_SubModule->enabled)
        return 0;
    int total = 0;
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        ParticleSystem* subs[2];
        const int n = m_SubModule->GetSubEmittersOfKind(kind, subs);
        for (int i = 0; i < n; ++i)
        {
            ParticleSystem& sub = *subs[i];
            SubEmitterData data;
            // A copy of the settings, so that an emission module that is switched off can be given
            // a zero rate and no bursts here without touching the sub-emitter.
            data.emission = sub.m_EmissionModule.settings;
            if (!sub.m_EmissionModule.enabled)
            {
                data.emission.burstCount = 0;
                data.emission.rate.SetState(MinMaxCurve::kConstant);
                data.emission.rate.SetScalar(0.0f);
            }
            if (kind == kSubEmitterBirth)
            {
                data.startLifetime = sub.m_InitialModule.startLifetime.GetScalar();
                data.startDelay = sub.m_Settings.startDelay;
                // A looping sub-emitter keeps emitting for as long as its parent particle lives,
                // so it gets a duration without a practical end.
                data.duration = sub.m_Settings.looping ? FLT_MAX : sub.m_Settings.lengthInSec;
            }
            data.system = &sub;
            // From now on the sub-emitter emits only on behalf of its parent: its own clock starts
            // nothing, Play refuses it, and its particles are stepped because no batch describes
            // them.
            sub.m_State.stopEmitting = true;
            sub.m_State.invalidateProcedural = true;
            sub.m_State.isSubEmitter = true;
            m_State.subEmitters[kind].push_back(data);
            ++total;
        }
    }
    return total;
}

int ParticleSystem::EstimateParticleCount(float dt) const
{
    long long running = m_Particles.GetCount();
    const float h = dt <= 0.03f ? dt : dt / std::ceil(dt / 0.03f);
    if (!(h >= 1e-5f) || !m_EmissionModule.enabled)
        return int(std::min<long long>(running + 5, 1 << 30));
    const int steps = std::max(1, int(std::lround(dt / h)));
    // Counts with its own emission state, so the carry of the real emission is untouched. Deaths
    // are not subtracted. The running count is summed over the steps because a particle may hand
    // off in each of them: 10 alive and 3 new in each of two steps give 13 + 16, plus 16 and 5,
    // which is 50.
    EmissionState counting;
    long long sum = 0;
    float t = m_State.time;
    const float duration = m_Settings.lengthInSec;
    for (int i = 0; i < steps; ++i)
    {
        float next = t + h;
        if (m_Settings.looping && next > duration)
            next -= duration;
        else if (!m_Settings.looping)
            next = std::min(next, duration);
        int continuous = 0;
        running += EmissionModule::ComputeEmissionCount(counting, m_EmissionModule.settings, m_State.emitterVelocity, t,
                                                        next, h, duration, continuous);
        sum += running;
        t = next;
    }
    return int(std::min<long long>(sum + running + 5, 1 << 30));
}

int ParticleSystem::HandOffToSubEmitter(EmissionState& emission, const SubEmitterData& data,
                                        const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                                        const ParticleArrays& arrays, int kind, int index, uint32_t particle,
                                        float start, float span, float length)
{
    if (!data.system)
        return 0;
    Vector3f position = arrays.position[particle];
    Vector3f velocity = arrays.velocity[particle] + arrays.animatedVelocity[particle];
    // Commands carry world-space values, since parent and sub-emitter may live in different
    // spaces. EmitFromCommand converts them into the space of the receiver.
    if (settings.moveWithTransform)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
    int continuous = 0;
    const int count = EmissionModule::ComputeEmissionCount(emission, data.emission, velocity, start,
                                                           std::min(length, start + span), span, length, continuous);
    if (count <= 0)
        return count;
    SubEmitterCommand command;
    // Copied after the count, which may have updated the carry and interval that
    // InitializeParticles needs to spread the particles over the span.
    command.emissionState = emission;
    command.position = position;
    command.velocity = velocity;
    command.kind = kind;
    command.index = index;
    command.particleCount = count;
    command.continuousCount = continuous;
    command.timeSpan = span;
    command.startTime = start;
    // Emits at once into the receiver's staging array, or queues for FinishUpdate. When the queue
    // is full the hand-off is dropped, though the count is still returned.
    if (!state.recordSubEmits)
        data.system->EmitFromCommand(command, true);
    else if (state.commands.size() < state.commandCapacity)
        state.commands.push_back(command);
    return count;
}

void ParticleSystem::KillParticle(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                                  ParticleArrays& arrays, uint32_t i, uint32_t& count)
{
    // The death hand-offs must come before the removal, which overwrites slot i with the last
    // particle. The caller keeps its own count, must look at slot i again and resizes the arrays
    // once its loop is done.
    const std::vector<SubEmitterData>& deaths = state.subEmitters[kSubEmitterDeath];
    for (size_t j = 0; j < deaths.size(); ++j)
    {
        EmissionState fresh;
        HandOffToSubEmitter(fresh, deaths[j], settings, state, arrays, kSubEmitterDeath, int(j), i, 0.0f, 1e-4f, 1.0f);
    }
    arrays.KillParticle(i, count - 1);
    --count;
}

void ParticleSystem::ExecuteSubEmitterCommands()
{
    if (m_State.commands.empty())
        return;
    // The commands run over a copy: emitting can reach this system again.
    std::vector<SubEmitterCommand> commands;
    commands.swap(m_State.commands);
    for (const SubEmitterCommand& c : commands)
    {
        ParticleSystem* subs[2];
        const int n = m_SubModule->GetSubEmittersOfKind(c.kind, subs);
        // The index is the position among the sub-emitters of its kind at the time of recording.
        // The list is fetched anew here and may have become shorter, so the index is checked.
        if (c.index < n)
            subs[c.index]->EmitFromCommand(c, false);
    }
}

void ParticleSystem::EmitFromCommand(const SubEmitterCommand& command, bool toStaging)
{
    if (command.particleCount < 1)
        return;
    Quaternionf rotation(0, 0, 0, 1);
    Vector3f velocity = command.velocity;
    // Turns the emitter so that it looks along the parent particle's velocity. A particle almost
    // at rest has no usable direction, and the unturned rotation stays.
    if (Magnitude(velocity) > 1e-5f)
        LookRotationToQuaternion(Normalize(velocity), Vector3f(0, 1, 0), &rotation);
    Matrix4x4f emitter;
    emitter.SetTR(command.position, rotation);
    if (m_Settings.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyAffine(m_State.worldToLocal, emitter, local);
        emitter = local;
        velocity = m_State.worldToLocal.MultiplyVector3(velocity);
    }
    const float h = ParticleSystemFixedStep();
    float start = command.startTime;
    if (m_Settings.looping)
        start = std::fmod(start, m_Settings.lengthInSec);
    ParticleArrays& target = toStaging ? m_StagingParticles : m_Particles;
    // Noted before the resize. A target that already had particles is taken to be running, so the
    // system is started only for the first ones.
    const bool wasEmpty = target.GetCount() == 0;
    const uint32_t from = target.GetCount();
    const uint32_t limit = uint32_t(std::max(0, m_InitialModule.maxNumParticles));
    const uint32_t wanted = uint32_t(std::min<long long>((long long)from + command.particleCount, limit));
    if (wanted <= from)
        return;
    target.Resize(wanted);
    EmissionState emission = command.emissionState;
    InitializeParticles(emission, velocity, emitter, target, from, command.timeSpan, start, command.continuousCount, 0);
    if (wasEmpty)
        StartForEmit();
    // Catches up the time since the hand-off in whole steps: an age of 0.05 with a step of 0.02
    // runs two steps and drops the remaining 0.01. The check on h keeps the loop from running for
    // ever on a zero step.
    if (h > 1e-4f)
    {
        float age = command.age;
        while (age >= h)
        {
            age -= h;
            SimulateStep(target, from, h);
        }
    }
}

void ParticleSystem::RecordEmissionBatch(float t, float h, int continuousCount, int count)
{
    // Batches stand for particles that do not exist yet, so the maximum is applied to the sum of
    // their counts.
    long long total = 0;
    for (const EmissionBatch& b : m_State.batches)
        total += b.count;
    const long long limit = std::max(0, m_InitialModule.maxNumParticles);
    if (count <= 0 || total >= limit)
        return;
    EmissionBatch batch;
    batch.time = t;
    batch.carry = m_State.emissionState.carry;
    batch.stepInterval = h * m_State.emissionState.interval;
    batch.count = int(std::min<long long>(count, limit - total));
    batch.continuousCount = continuousCount;
    // Only the clock reading is stored. The rebuild gets the age by subtraction: recorded at 1.0
    // and rebuilt at 1.5 gives 0.5, with no need to touch the batches in each step.
    batch.elapsedAtRecord = m_State.batchElapsed;
    m_State.batches.push_back(batch);
}

void ParticleSystem::BuildFromEmissionBatches()
{
    ParticleArrays& arrays = m_Particles;
    arrays.Resize(0);
    const Matrix4x4f emitter = m_Settings.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
    for (size_t b = 0; b < m_State.batches.size();)
    {
        EmissionBatch& batch = m_State.batches[b];
        batch.age = float(m_State.batchElapsed - batch.elapsedAtRecord);
        const uint32_t from = arrays.GetCount();
        m_InitialModule.StartBatch(m_Settings, m_State, arrays, batch);
        // A batch that yields no particles is discarded. The last batch takes its place, so b
        // stays where it is and that one is handled next.
        if (arrays.GetCount() == from)
        {
            m_State.batches[b] = m_State.batches.back();
            m_State.batches.pop_back();
            continue;
        }
        if (m_ShapeModule.enabled)
            m_ShapeModule.Start(m_Settings, m_State, arrays, emitter, from, batch.time);
        const Vector3f g = m_InitialModule.GetGravity(m_Settings, m_State);
        const float normalized = batch.time / m_Settings.lengthInSec;
        for (uint32_t m = from; m < arrays.GetCount(); ++m)
        {
            const float speed =
                m_InitialModule.startSpeed.Evaluate(normalized, RandomFromSeed(arrays.randomSeed[m], 0x96AA4DE3u));
            arrays.velocity[m] = arrays.velocity[m] * speed;
            // Moves the particle to its age in one go. With a start velocity of 3, g = -10 and an
            // age of 0.5 the position changes by 1.5 - 1.25 = 0.25 and the velocity becomes -2.
            // The position has to be computed first, because the formula needs the start velocity.
            const float a = arrays.startLifetime[m] - arrays.lifetime[m];
            arrays.position[m] = arrays.position[m] + arrays.velocity[m] * a + g * (0.5f * a * a);
            arrays.velocity[m] = arrays.velocity[m] + g * a;
        }
        ++b;
    }
    // These run once over the whole array, after all batches are in place, and add in closed form
    // what the modules would otherwise contribute step by step.
    if (m_RotationModule->enabled)
        m_RotationModule->ApplyAnalytic(arrays);
    if (m_VelocityModule->enabled)
        m_VelocityModule->ApplyAnalytic(m_Settings, m_State, arrays);
    if (m_ForceModule->enabled)
        m_ForceModule->ApplyAnalytic(m_Settings, m_State, arrays);
}
