/*
 * Runs the legacy particle step: UpdateAll walks a linked list of emitters, and each one emits,
 * then passes its particle array and m_Info to the animator and collider on its game object and
 * notifies the renderer. TimedEmit turns a rate into a whole count, Emit adds zeroed slots and
 * works out the launch velocity, and the subclass's SetupParticles fills them, with the Init and
 * Apply helpers here to draw on. The four random generators live here too, and their draw order
 * decides the results.
 */
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Indexed by LegacyRandFamily. The table below is built from the same four seeds, so a change here
// must be made there too, or the first sequence would differ from the reseeded ones.
const uint32_t kLegacyRandSeeds[kLegacyRandFamilyCount] = {5, 3, 4, 2};

LegacyRand* LegacyRandTable()
{
    static LegacyRand table[kLegacyRandFamilyCount] = {LegacyRand(5), LegacyRand(3), LegacyRand(4), LegacyRand(2)};
    return table;
}

// The global list of emitters, in insertion order.
ParticleEmitter* s_EmitterListHead = nullptr;
ParticleEmitter* s_EmitterListTail = nullptr;

void ReseedEmissionRand()
{
    ReseedLegacyRand(kLegacyRandEmission);
}

// Clamps an energy to 0..1e20 (negative and NaN give 0).
float ClampEnergy(float e)
{
    if (!(e > 0.0f))
        return 0.0f;
    return std::min(e, 1e20f);
}
} // namespace

LegacyRand& GetLegacyRand(LegacyRandFamily family)
{
    return LegacyRandTable()[family];
}

void ReseedLegacyRand(LegacyRandFamily family)
{
    LegacyRandTable()[family].SetSeed(kLegacyRandSeeds[family]);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(Pipeline)

ParticleEmitter::ParticleEmitter(MemLabel label, ObjectCreationMode mode)
    : Korva::Component(label, mode), m_Particles(kMemParticles)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // UpdateAll would otherwise follow a pointer to a destroyed emitter.
    UpdateListMembership(false);
}

void ParticleEmitter::InitializeClass()
{
    ReseedEmissionRand();
    GetGlobalCallbacks().levelLoaded.Register(&ReseedEmissionRand);
}

void ParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&ReseedEmissionRand);
}

Transform* ParticleEmitter::GetEmitterTransform() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}

float ParticleEmitter::FrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetDeltaTime() : 0.0f;
}

// Links this emitter at the tail of the global list or takes it out, in constant time. Asking for
// the state it already has does nothing, so callers simply pass whether the game object is active.
// An emitter that leaves and returns goes to the end.
void ParticleEmitter::UpdateListMembership(bool linked)
{
    if (linked == m_Linked)
        return;
    if (linked)
    {
        m_ListPrev = s_EmitterListTail;
        m_ListNext = nullptr;
        if (s_EmitterListTail)
            s_EmitterListTail->m_ListNext = this;
        else
            s_EmitterListHead = this;
        s_EmitterListTail = this;
    }
    else
    {
        if (m_ListPrev)
            m_ListPrev->m_ListNext = m_ListNext;
        else
            s_EmitterListHead = m_ListNext;
        if (m_ListNext)
            m_ListNext->m_ListPrev = m_ListPrev;
        else
            s_EmitterListTail = m_ListPrev;
        m_ListPrev = m_ListNext = nullptr;
    }
    m_Linked = linked;
}

void ParticleEmitter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    Korva::GameObject* go = GetGameObjectPtr();
    const bool active = go && go->IsActiveInHierarchy();
    if (active)
        ResetEmitterPosition();
    // A one-shot emitter has to start empty, because TimedEmit fires its burst only while no
    // particles exist.
    if (m_OneShot)
        ClearParticles();
    UpdateListMembership(active);
}

void ParticleEmitter::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Autodestruct compares emitWasOn with emitOn to tell an emitter that has stopped from one
    // that never started, so the record starts afresh here.
    m_Info.emitWasOn = false;
    UpdateListMembership(false);
}

void ParticleEmitter::UpdateAll()
{
    const float dt = FrameDeltaTime();
    // Written as a negation so that a NaN step is skipped along with paused and tiny ones.
    if (!(dt >= 1e-4f))
        return;
    for (ParticleEmitter* e = s_EmitterListHead; e;)
    {
        // Read before the update, which can unlink e and so clear its m_ListNext.
        ParticleEmitter* next = e->m_ListNext;
        e->UpdateParticles(dt);
        e = next;
    }
}

void ParticleEmitter::UpdateParticles(float dt)
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy() || !m_Enabled)
        return;
    m_Info.maxSize = m_Info.maxParticleSize = m_MaxSize;
    // Same upper limit as ClampEnergy. TimedEmit sizes the array from this value and the animator
    // estimates the largest grown size with it.
    m_Info.maxEnergy = m_MaxEnergy < 0.0f ? 0.0f : std::min(m_MaxEnergy, 1e20f);
    m_Info.useWorldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_Info.emitWasOn = true;
    m_Info.emitOn = m_Emit;

    // The game object may be destroyed by the animator (autodestruct); its
    // components are then gone, so each is looked up again by id.
    const int32_t goID = go->GetInstanceID();
    ParticleAnimator* animator =
        static_cast<ParticleAnimator*>(go->FindComponentDerivedFrom(ParticleAnimator::GetClassIDStatic()));
    if (m_Emit)
    {
        // Emission comes before the animator, so new particles are aged and moved in the step they
        // are born. An empty one-shot emitter that is due to autodestruct is not refilled, as a
        // new burst would put the destruction off.
        if (!animator)
            TimedEmit(dt);
        else if (!m_OneShot || !m_Particles.empty() || !animator->ShouldAutodestruct(m_Info))
            TimedEmit(dt);
    }
    if (animator)
        animator->Update(m_Particles, m_Info, dt);

    if (!CastToClass<Korva::GameObject>(FindObjectLocked(goID)))
        return;
    if (WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(
            go->FindComponentDerivedFrom(WorldParticleCollider::GetClassIDStatic())))
        collider->Update(m_Particles, m_Info, dt);
    if (!CastToClass<Korva::GameObject>(FindObjectLocked(goID)))
        return;
    if (ParticleRenderer* renderer =
            static_cast<ParticleRenderer*>(go->FindComponentDerivedFrom(ParticleRenderer::GetClassIDStatic())))
        renderer->ParticlesChanged();
}

// Works out how many particles this step adds. The array's capacity is the budget: rate times
// lifetime for steady emission, or the size of one burst. The count is cut to the slots still
// free.
void ParticleEmitter::TimedEmit(float dt)
{
    const float maxEnergy = m_Info.maxEnergy;
    // The one-shot burst rounds; the steady state is rounded up. Adding
    // 0.99999994 in float would round 150 up to 151, so the ceiling is
    // taken instead. A negative or NaN rate reserves nothing.
    float cap;
    if (m_OneShot)
        cap = std::floor(std::min(float(kMaxLegacyParticles), m_MaxEmission) + 0.5f);
    else
        cap = std::ceil(std::min(float(kMaxLegacyParticles), m_MaxEmission * maxEnergy));
    const int capacity = cap > 0.0f ? int(cap) : 0;
    if (m_Particles.capacity() < size_t(capacity))
        m_Particles.reserve(size_t(capacity));
    const int room = int(m_Particles.capacity()) - int(m_Particles.size());

    float rate = RandomBetween(GetLegacyRand(kLegacyRandEmission), m_MinEmission, m_MaxEmission);
    if (rate > float(capacity))
        rate = float(capacity);

    int n = 0;
    if (!m_OneShot)
    {
        // The fraction of a particle left over is carried to the next step, so low rates still
        // emit. With a rate of 30 and a dt of 0.05, x is 1.5: one particle now and 0.5 carried,
        // then 2.0 gives two.
        const float x = rate * dt + m_EmissionRemainder;
        if (x >= 0.0f)
        {
            // Truncated in float first: a huge step (a script's Simulate)
            // cannot overflow the count, and the remainder stays the
            // fraction it is.
            const float whole = std::floor(x);
            m_EmissionRemainder = x - whole;
            n = whole >= float(kMaxLegacyParticles) ? kMaxLegacyParticles : int(whole);
        }
        else if (x < 0.0f)
            m_EmissionRemainder = x;
        else
            m_EmissionRemainder = 0.0f; // a NaN would poison every later step
    }
    else if (m_Particles.empty())
    {
        const float burst = rate + 0.5f;
        n = burst >= float(kMaxLegacyParticles) ? kMaxLegacyParticles : (burst > 0.0f ? int(burst) : 0);
    }
    n = std::min(n, std::max(room, 0));

    if (m_UseWorldSpace)
    {
        // The old position is saved before the new one is read, so the pair spans the emitter's
        // path over this step. CalculateEmitVelocity and ApplyPositionHistory both rely on that.
        m_PreviousEmitterPosition = m_EmitterPosition;
        if (Transform* t = GetEmitterTransform())
            m_EmitterPosition = t->GetPosition();
    }
    else
        m_PreviousEmitterPosition = m_EmitterPosition = Vector3f(0, 0, 0);

    if (n >= 1)
        Emit(n, dt > 1e-5f ? 1.0f / dt : 1.0f);
}

// Adds up to count particles and has the subclass set them up. The slots begin as zero records, so
// a SetupParticles that returns early leaves defined values behind.
void ParticleEmitter::Emit(int count, float invDt)
{
    if (count <= 0)
        return;
    if (m_FirstEmission)
    {
        // Makes both positions equal, so the first particles do not inherit a jump from wherever
        // the fields started.
        ResetEmitterPosition();
        m_FirstEmission = false;
    }
    const int old = int(m_Particles.size());
    // The sum is taken in 64 bits so that a huge count cannot overflow. With 16245 particles held
    // and a count of 10, wanted is 16250 and five are added.
    const int wanted = std::min(int64_t(old) + int64_t(count), int64_t(kMaxLegacyParticles)) > 0
                           ? int(std::min(int64_t(old) + int64_t(count), int64_t(kMaxLegacyParticles)))
                           : 0;
    if (wanted <= old)
        return;
    m_Particles.resize(size_t(wanted), ZeroParticle());
    Vector3f velocity;
    Matrix3x3f rotation;
    CalculateEmitVelocity(invDt, velocity, rotation);
    SetupParticles(m_Particles, velocity, rotation, old);
}

void ParticleEmitter::CalculateEmitVelocity(float invDt, Vector3f& velocity, Matrix3x3f& rotation)
{
    Transform* t = GetEmitterTransform();
    if (m_UseWorldSpace)
    {
        rotation.SetIdentity();
        if (t)
        {
            m_EmitterPosition = t->GetPosition();
            QuaternionToMatrix(t->GetRotation(), rotation);
        }
        // The emitter's own motion becomes a speed: a move of 0.5 units with an invDt of 50 is 25
        // units per second, before m_EmitterVelocityScale.
        velocity = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                   (m_EmitterPosition - m_PreviousEmitterPosition) * (m_EmitterVelocityScale * invDt);
    }
    else
    {
        // Local particles are simulated in the emitter's space, so no rotation or inherited motion
        // is added; the world velocity just has to be turned into local directions.
        rotation.SetIdentity();
        velocity = m_LocalVelocity + (t ? t->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
    }
}

void ParticleEmitter::ResetEmitterPosition()
{
    Transform* t = GetEmitterTransform();
    if (m_UseWorldSpace && t)
        m_EmitterPosition = m_PreviousEmitterPosition = t->GetPosition();
    else
        m_EmitterPosition = m_PreviousEmitterPosition = Vector3f(0, 0, 0);
}

void ParticleEmitter::InitParticleEnergy(LegacyRand& rand, Particle& particle, float dt) const
{
    const float e = ClampEnergy(RandomBetween(rand, m_MinEnergy, m_MaxEnergy));
    particle.startEnergy = e;
    // The extra dt makes up for the animator's subtraction in the same step, and the 0.001 keeps a
    // particle of zero energy alive through it. startEnergy leaves both out, so a newborn's ratio
    // is slightly above 1 and the animator limits it.
    particle.energy = e + dt + 0.001f;
}

// Spreads births over the step instead of bunching them at one point: the particle starts at the
// previous position, travels for a random part of dt, and is shifted by a random part of the
// emitter's path. Position is overwritten, so callers add their own offset afterwards.
void ParticleEmitter::ApplyPositionHistory(LegacyRand& rand, Particle& p, const Vector3f& velocity, float dt) const
{
    p.position = m_PreviousEmitterPosition;
    p.position = p.position + velocity * RandomBetween(rand, 0.0f, dt);
    p.position = p.position + (m_EmitterPosition - m_PreviousEmitterPosition) * rand.GetFloat();
}

void ParticleEmitter::ApplyRandomVelocity(LegacyRand& rand, Particle& p, const Matrix3x3f& rotation) const
{
    // Picks a point uniform by volume in a unit ball. z and theta give an even direction, and the
    // cube root corrects the radius, as half the radius holds just an eighth of the volume.
    // m_RndVelocity then stretches the ball along each axis before the rotation.
    const float z = 1.0f - 2.0f * rand.GetFloat();
    const float theta = RandomBetween(rand, 0.0f, 2.0f * kLegacyPi);
    const float rho = std::cbrt(rand.GetFloat());
    const float planar = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const Vector3f d(std::cos(theta) * planar * rho, std::sin(theta) * planar * rho, z * rho);
    p.velocity = p.velocity + rotation.MultiplyVector3(Scale(d, m_RndVelocity));
}

void ParticleEmitter::ApplyRotationAndSpin(LegacyRand& rand, Particle& p) const
{
    // No draw is made while m_RndRotation is off, so switching it shifts the later values from
    // this generator.
    p.rotation = m_RndRotation ? RandomBetween(rand, 0.0f, 2.0f * kLegacyPi) : 0.0f;
    p.angularVelocity =
        LegacyDegreesToRadians(m_AngularVelocity + RandomBetween(rand, -m_RndAngularVelocity, m_RndAngularVelocity));
}

void ParticleEmitter::ApplyColourAndSize(LegacyRand& rand, Particle& p) const
{
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.size = RandomBetween(rand, m_MinSize, m_MaxSize);
}

// Adds one particle exactly as given, with no random draws; angles arrive in degrees and are
// stored in radians. A full array drops the request silently.
void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                   const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees)
{
    if (int(m_Particles.size()) > kMaxLegacyParticles - 1)
        return;
    Particle p = ZeroParticle();
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = LegacyDegreesToRadians(rotationDegrees);
    p.angularVelocity = LegacyDegreesToRadians(angularVelocityDegrees);
    p.energy = p.startEnergy = energy;
    p.color = color;
    m_Particles.push_back(p);
    m_Info.GrowBounds(position);
    Korva::GameObject* go = GetGameObjectPtr();
    UpdateListMembership(go && go->IsActiveInHierarchy());
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.resize(0);
    Korva::GameObject* go = GetGameObjectPtr();
    UpdateListMembership(go && go->IsActiveInHierarchy());
}

void ParticleEmitter::SetParticles(const ScriptParticle* values, int n)
{
    if (n >= kMaxLegacyParticles + 1)
    {
        ErrorString(FormatString("You are assigning more than %d particles", kMaxLegacyParticles).c_str());
        n = kMaxLegacyParticles;
    }
    if (n < 0 || !values)
        n = 0;
    m_Info.ResetBounds();
    m_Particles.resize(size_t(n), ZeroParticle());
    // k counts the kept particles. An entry without energy does not advance it, so the next one
    // overwrites the slot: energies 1, 0, 2 end as two particles, and the last resize cuts the
    // spare slot.
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
        const ScriptParticle& v = values[i];
        Particle& p = m_Particles[size_t(k)];
        p.position = v.position;
        m_Info.GrowBounds(v.position);
        p.velocity = v.velocity;
        p.size = v.size;
        p.rotation = LegacyDegreesToRadians(v.rotation);
        p.angularVelocity = LegacyDegreesToRadians(v.angularVelocity);
        p.energy = v.energy;
        // Keeps the animator's energy ratio from starting above 1 when a caller passes a smaller
        // start value.
        p.startEnergy = std::max(v.startEnergy, v.energy);
        p.color = v.color.ToColorRGBA32();
        if (v.energy > 0.0f)
            ++k;
    }
    m_Particles.resize(size_t(k));
}

bool ParticleEmitter::ReadParticles(ScriptParticle* out, int start, int count) const
{
    // Checked in 64 bits so that start plus count cannot wrap. On failure out is left untouched.
    if (start < 0 || count < 0 || int64_t(start) + int64_t(count) > int64_t(m_Particles.size()))
    {
        ErrorString("Reading out of bounds particles");
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = m_Particles[size_t(start + i)];
        ScriptParticle& v = out[i];
        v.position = p.position;
        v.velocity = p.velocity;
        v.size = p.size;
        v.rotation = LegacyRadiansToDegrees(p.rotation);
        v.angularVelocity = LegacyRadiansToDegrees(p.angularVelocity);
        v.energy = p.energy;
        v.startEnergy = p.startEnergy;
        v.color = LegacyColorToFloat(p.color);
    }
    return true;
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    Korva::GameObject* go = GetGameObjectPtr();
    UpdateListMembership(go && go->IsActiveInHierarchy());
    // TimedEmit does not run while emission is off, so the stored position goes stale. Resetting
    // it stops the distance moved meanwhile from counting as one step's speed.
    if (emit)
        ResetEmitterPosition();
}
