/*
 * Declares an emitter shaped by two serialised fields, and the template that streams them after
 * the base emitter's data. It plugs into the base class by overriding SetupParticles, which Emit
 * calls with the index of the first new slot.
 */
#pragma once

#include "Runtime/Particles/Legacy/ParticleEmitter.h"

// Emits particles in an ellipsoid shell around the emitter, uniform by
// volume between an inner fraction and the full ellipsoid.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15, "EllipsoidParticleEmitter", false)
public:
    EllipsoidParticleEmitter(MemLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int firstIndex) override;
    void InitParticle(Particle& p, const Vector3f& velocity, const Matrix3x3f& rotation, float dt);

    Vector3f m_Ellipsoid = Vector3f(1, 1, 1);
    // At 0 the whole ellipsoid is filled; values near 1 leave a thin outer shell.
    float m_MinEmitterRange = 0.0f;
};

template <class TransferFunction> void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid");
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}
