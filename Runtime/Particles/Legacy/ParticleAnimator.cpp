/*
 * Advances particles by one step, in place. Update first deals with an empty array, where
 * autodestruct may destroy the game object. It then works out the factors that are the same for
 * every particle in this dt, and loops once to age, recolour, push, move and resize each one. The
 * bounds are rebuilt along the way, and the largest expected size is estimated at the end.
 */
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"

namespace
{
void ReseedAnimatorRand()
{
    ReseedLegacyRand(kLegacyRandAnimator);
}

void SetDefaultColorKeys(ColorRGBA32 keys[5])
{
    const uint8_t alpha[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        keys[i] = ColorRGBA32(255, 255, 255, alpha[i]);
}

// c0 + floor((c1 − c0) × w ÷ 256) on every byte, two channels at a time in
// 16-bit lanes of the packed colour.
uint32_t BlendPackedColour(uint32_t c0, uint32_t c1, uint32_t w)
{
    // w runs from 0 to 255, so a rising channel stops just short of c1. From 10 to 180 with w =
    // 128 gives 10 + 85 = 95.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = int((c0 >> shift) & 0xFF);
        const int b = int((c1 >> shift) & 0xFF);
        // An arithmetic shift floors negative differences, as the packed
        // lanes do.
        const int v = a + ((b - a) * int(w) >> 8);
        out |= uint32_t(v & 0xFF) << shift;
    }
    return out;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

ParticleAnimator::ParticleAnimator(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode)
{
    SetDefaultColorKeys(m_ColorAnimation);
}

void ParticleAnimator::InitializeClass()
{
    ReseedAnimatorRand();
    GetGlobalCallbacks().levelLoaded.Register(&ReseedAnimatorRand);
}

void ParticleAnimator::CleanupClass()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&ReseedAnimatorRand);
}

void ParticleAnimator::Reset()
{
    Super::Reset();
    m_WorldRotationAxis = m_LocalRotationAxis = m_RndForce = m_Force = Vector3f(0, 0, 0);
    m_Damping = 1.0f;
    m_SizeGrow = 0.0f;
    SetDefaultColorKeys(m_ColorAnimation);
    m_Autodestruct = 0;
    m_DoesAnimateColor = true;
    m_StopSimulation = false;
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf out[5]) const
{
    for (int i = 0; i < 5; ++i)
        out[i] = LegacyColorToFloat(m_ColorAnimation[i]);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf values[5])
{
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = values[i].ToColorRGBA32();
}

bool ParticleAnimator::ShouldAutodestruct(const ParticleEmitterInfo& info) const
{
    // Callers ask this once the array is empty. State 2 is then enough; in state 1 emission must
    // have started and stopped.
    return m_Autodestruct != 0 && IsPlayMode() && (m_Autodestruct == 2 || (info.emitWasOn && !info.emitOn));
}

void ParticleAnimator::Update(ParticleArray& particles, ParticleEmitterInfo& info, float dt)
{
    if (particles.empty())
    {
        if (ShouldAutodestruct(info))
            if (Korva::GameObject* go = GetGameObjectPtr())
                DestroyObjectDelayed(go, -100.0f);
        return;
    }
    // Remembers that particles have existed, so a later empty array can trigger the destruction.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (m_StopSimulation)
        return;
    info.ResetBounds();

    Korva::GameObject* go = GetGameObjectPtr();
    Transform* t = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    Vector3f axis;
    // The axis is built in the space the particles are simulated in, so one of its two parts is
    // turned by the transform.
    if (info.useWorldSpace)
        axis = m_WorldRotationAxis + (t ? t->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        axis = m_LocalRotationAxis + (t ? t->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis);
    const Vector3f a = axis * dt;
    // Powers of dt make damping and growth independent of the frame rate: damping 0.25 over 0.5 s
    // keeps half the velocity, and two such steps keep 0.25.
    const float d = std::pow(m_Damping, dt);
    const float g = std::pow(1.0f + m_SizeGrow, dt);
    const Vector3f F = m_Force * dt;
    const Vector3f R = m_RndForce * dt;
    uint32_t table[5];
    // Reversed, because the lookup runs on remaining energy: table[0] is the colour at death and
    // table[4] the one at birth.
    for (int k = 0; k < 5; ++k)
        table[k] = m_ColorAnimation[4 - k].GetUInt32();
    LegacyRand& rand = GetLegacyRand(kLegacyRandAnimator);

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        p.energy -= dt;
        if (!(p.energy > 0.0f))
        {
            // Fills the gap with the last particle, so order is not kept. i stays put, as the
            // moved particle has not been stepped yet.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // Maps the remaining life onto four spans. Half the life left gives 2.0, so k is 2 and
            // w is 0, which is the middle key. The limit just below 4 keeps table[k + 1] inside
            // the five entries.
            const float t4 = std::min(4.0f * p.energy / p.startEnergy, 4.0f - 1e-5f);
            // A NaN ratio (0/0 cannot happen here: energy is positive) or a
            // negative one picks the death key.
            const float tc = t4 > 0.0f ? t4 : 0.0f;
            const int k = int(tc);
            const float f = tc - float(k);
            const uint32_t w = uint32_t(f * 255.0f + 0.5f);
            p.color.SetUInt32(BlendPackedColour(table[k], table[k + 1], w));
        }
        p.velocity = p.velocity * d + F;
        const float rx = RandomBetween(rand, -R.x, R.x);
        const float ry = RandomBetween(rand, -R.y, R.y);
        const float rz = RandomBetween(rand, -R.z, R.z);
        p.velocity = p.velocity + Vector3f(rx, ry, rz);
        p.velocity = p.velocity + Cross(a, p.velocity);
        p.position = p.position + p.velocity * dt;
        p.size *= g;
        info.GrowBounds(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }

    // Shrinking particles are largest at birth; growing ones are taken at the size they reach
    // after the longest lifetime.
    if (m_SizeGrow < 0.0f)
        info.maxParticleSize = info.maxSize;
    else
        info.maxParticleSize = info.maxSize * std::pow(1.0f + m_SizeGrow, info.maxEnergy);
}
