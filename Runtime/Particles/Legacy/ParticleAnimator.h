/*
 * Declares the animator's settings, its autodestruct state and the template that streams them. The
 * emitter calls Update once per step with its own particle array and shared info, so the animator
 * keeps no particles itself.
 */
#pragma once

#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Particles/Legacy/LegacyParticleTypes.h"

// Ages, colours, moves, grows and spins the particles of the emitter beside
// it once per emitter step, removing the dead, and destroys its game object
// when autodestruct is on and the particles are gone.
class ParticleAnimator : public Korva::Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Korva::Component, 12, "ParticleAnimator", false)
public:
    ParticleAnimator(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;

    void Update(ParticleArray& particles, ParticleEmitterInfo& info, float dt);
    bool ShouldAutodestruct(const ParticleEmitterInfo& info) const;

    void GetColorAnimation(ColorRGBAf out[5]) const;
    void SetColorAnimation(const ColorRGBAf values[5]);
    bool GetAutodestruct() const { return m_Autodestruct != 0; }
    // Turning it on returns to state 1 even from state 2, so particles must be seen again, or
    // emission must stop, before the object can be destroyed.
    void SetAutodestruct(bool on) { m_Autodestruct = on ? 1 : 0; }
    int GetAutodestructState() const { return m_Autodestruct; }

    Vector3f m_WorldRotationAxis = Vector3f(0, 0, 0);
    Vector3f m_LocalRotationAxis = Vector3f(0, 0, 0);
    Vector3f m_RndForce = Vector3f(0, 0, 0);
    Vector3f m_Force = Vector3f(0, 0, 0);
    // Fraction of the velocity kept after one second; 1 means no damping.
    float m_Damping = 1.0f;
    // Growth per second: 0.5 multiplies the size by 1.5 each second.
    float m_SizeGrow = 0.0f;
    // Key 0 is the colour at birth and key 4 the one at death, spread evenly over the life.
    ColorRGBA32 m_ColorAnimation[5];
    bool m_DoesAnimateColor = true;
    bool m_StopSimulation = false;

private:
    // 0 off, 1 on without particles seen yet, 2 on with particles seen.
    int32_t m_Autodestruct = 0;

    static float ClampDamping(float d)
    {
        if (d < 0.0f)
            return 0.0f;
        // A NaN fails the comparison too and becomes 1, which is no damping.
        if (!(d <= 1.0f))
            return 1.0f;
        return d;
    }
};

template <class TransferFunction> void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kKeyNames[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                             "colorAnimation[3]", "colorAnimation[4]"};
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(m_ColorAnimation[i], kKeyNames[i]);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow");
    transfer.Transfer(m_RndForce, "rndForce");
    transfer.Transfer(m_Force, "force");
    transfer.Transfer(m_Damping, "damping");
    // Clamped after the transfer, so that loaded data is in range before Update raises it to a
    // power.
    m_Damping = ClampDamping(m_Damping);
    transfer.Transfer(m_StopSimulation, "stopSimulation");
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
    {
        // The stream holds a bool, while the field has three states. Reading true leaves state 2
        // alone, so reading into a live object does not forget the particles seen.
        if (!autodestruct)
            m_Autodestruct = 0;
        else if (m_Autodestruct == 0)
            m_Autodestruct = 1;
    }
}
