#pragma once

#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Particles/Legacy/LegacyParticleTypes.h"

// Bounces the particles of the emitter beside it off the colliders of the
// physics scene: one ray per moving particle per step through the raycast
// service, reflection with a bounce factor, an energy cost per hit and
// removal of particles that are too slow or spent.
class WorldParticleCollider : public Korva::Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Korva::Component, 76, "WorldParticleCollider", false)
public:
    WorldParticleCollider(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;

    void Update(ParticleArray& particles, ParticleEmitterInfo& info, float dt);

    float m_MinKillVelocity = 0.0f;
    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    BitField m_CollidesWith;
    bool m_SendCollisionMessage = false;

private:
    // Hit colliders of the current step whose messages go out once the walk
    // over the particles is over.
    std::vector<int32_t> m_PendingMessages;
};

template <class TransferFunction> void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}
