#pragma once

#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Particles/Legacy/LegacyParticleTypes.h"

class Transform;
class ParticleAnimator;

// The abstract legacy emitter: owns the particle array, emits on a rate or
// in one-shot bursts, and drives the frame of the components beside it
// (animator, world collider, renderer, in that order). The concrete
// emitters place the new particles.
class ParticleEmitter : public Korva::Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Korva::Component, 88, "ParticleEmitter", true)
public:
    ParticleEmitter(MemLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;
    void Deactivate(int mode) override;

    // Initialises every particle from firstIndex to the end of the array.
    // Each concrete emitter places them its own way; the class itself is
    // registered abstract, so no plain emitter is ever made.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                int firstIndex)
    {
    }

    // Runs one step of every linked emitter (the frame's legacy-particle
    // step); nothing when the frame's delta is below 1e-4 s.
    static void UpdateAll();
    void UpdateParticles(float dt);
    void TimedEmit(float dt);
    void Emit(int count, float invDt);
    void CalculateEmitVelocity(float invDt, Vector3f& velocity, Matrix3x3f& rotation);
    void InitParticleEnergy(LegacyRand& rand, Particle& particle, float dt) const;
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                      const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees);
    void ClearParticles();
    // Script particles are 60-byte records (see ScriptParticle).
    bool ReadParticles(struct ScriptParticle* out, int start, int count) const;
    void SetParticles(const struct ScriptParticle* values, int count);
    void SetEmit(bool emit);
    bool GetEmit() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    void ResetEmitterPosition();
    void UpdateListMembership(bool linked);
    bool IsLinked() const { return m_Linked; }

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    int GetParticleCount() const { return int(m_Particles.size()); }
    ParticleEmitterInfo& GetInfo() { return m_Info; }
    const ParticleEmitterInfo& GetInfo() const { return m_Info; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    const Vector3f& GetCurrentPosition() const { return m_EmitterPosition; }
    const Vector3f& GetPreviousPosition() const { return m_PreviousEmitterPosition; }

    // The emitter's transform, or null.
    Transform* GetEmitterTransform() const;

    // Tunable fields (plain, read by scripts and the concrete emitters).
    float m_MinSize = 0.1f, m_MaxSize = 0.1f;
    float m_MinEnergy = 3.0f, m_MaxEnergy = 3.0f;
    float m_MinEmission = 50.0f, m_MaxEmission = 50.0f;
    float m_EmitterVelocityScale = 0.05f;
    Vector3f m_WorldVelocity = Vector3f(0, 0, 0);
    Vector3f m_LocalVelocity = Vector3f(0, 0, 0);
    Vector3f m_TangentVelocity = Vector3f(0, 0, 0);
    Vector3f m_RndVelocity = Vector3f(0, 0, 0);
    bool m_UseWorldSpace = true;
    bool m_RndRotation = false;
    float m_RndAngularVelocity = 0.0f; // degrees per second
    float m_AngularVelocity = 0.0f;    // degrees per second
    bool m_OneShot = false;

protected:
    // The shared per-particle steps of the concrete emitters; dt is the
    // frame's delta time.
    void ApplyPositionHistory(LegacyRand& rand, Particle& p, const Vector3f& velocity, float dt) const;
    void ApplyRandomVelocity(LegacyRand& rand, Particle& p, const Matrix3x3f& rotation) const;
    void ApplyRotationAndSpin(LegacyRand& rand, Particle& p) const;
    void ApplyColourAndSize(LegacyRand& rand, Particle& p) const;
    static float FrameDeltaTime();

    Vector3f m_EmitterPosition = Vector3f(0, 0, 0);
    Vector3f m_PreviousEmitterPosition = Vector3f(0, 0, 0);
    ParticleArray m_Particles;
    ParticleEmitterInfo m_Info;
    float m_EmissionRemainder = 0.0f;
    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_FirstEmission = true;

private:
    ParticleEmitter* m_ListPrev = nullptr;
    ParticleEmitter* m_ListNext = nullptr;
    bool m_Linked = false;
};

// The script's 60-byte particle: degrees and a float colour.
struct ScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // degrees
    float angularVelocity; // degrees per second
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(ScriptParticle) == 60, "the script particle is 60 bytes");

// The script's argument record of a single emission (56 bytes).
struct ScriptEmitParticleArguments
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    float rotation;        // degrees
    float angularVelocity; // degrees per second
};
static_assert(sizeof(ScriptEmitParticleArguments) == 56, "the emission arguments are 56 bytes");

// The empty component that scenes may hold beside the legacy emitters.
class Pipeline : public Korva::Component
{
    DECLARE_OBJECT_CLASS(Pipeline, Korva::Component, 17, "Pipeline", false)
public:
    Pipeline(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
};

template <class TransferFunction> void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_Emit, "m_Emit");
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize");
    transfer.Transfer(m_MaxSize, "maxSize");
    transfer.Transfer(m_MinEnergy, "minEnergy");
    transfer.Transfer(m_MaxEnergy, "maxEnergy");
    transfer.Transfer(m_MinEmission, "minEmission");
    transfer.Transfer(m_MaxEmission, "maxEmission");
    transfer.Transfer(m_WorldVelocity, "worldVelocity");
    transfer.Transfer(m_LocalVelocity, "localVelocity");
    transfer.Transfer(m_RndVelocity, "rndVelocity");
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity");
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity");
    transfer.Transfer(m_RndRotation, "rndRotation");
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}
