/*
 * Hooks the legacy particle classes into the class registry and the emitter update into the player
 * loop. RegisterLegacyParticlesModule passes RecordLegacyParticleClasses on as a callback and sets
 * the frame hook; the recorder lists each class with its set-up and clean-up functions.
 */
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"

namespace
{
bool s_LegacyParticlesRegistered = false;
} // namespace

void RecordLegacyParticleClasses()
{
    RegisterClassCallbacks(ParticleEmitter::GetClassIDStatic(), &ParticleEmitter::RegisterClassInfo,
                           &ParticleEmitter::InitializeClass, nullptr, &ParticleEmitter::CleanupClass);
    RegisterClassCallbacks(EllipsoidParticleEmitter::GetClassIDStatic(), &EllipsoidParticleEmitter::RegisterClassInfo,
                           &EllipsoidParticleEmitter::InitializeClass, nullptr,
                           &EllipsoidParticleEmitter::CleanupClass);
    RegisterClassCallbacks(MeshParticleEmitter::GetClassIDStatic(), &MeshParticleEmitter::RegisterClassInfo,
                           &MeshParticleEmitter::InitializeClass, nullptr, &MeshParticleEmitter::CleanupClass);
    RegisterClassCallbacks(ParticleAnimator::GetClassIDStatic(), &ParticleAnimator::RegisterClassInfo,
                           &ParticleAnimator::InitializeClass, nullptr, &ParticleAnimator::CleanupClass);
    // The collider, the renderer and Pipeline have no static set-up or clean-up, so they pass null
    // for both.
    RegisterClassCallbacks(WorldParticleCollider::GetClassIDStatic(), &WorldParticleCollider::RegisterClassInfo,
                           nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ParticleRenderer::GetClassIDStatic(), &ParticleRenderer::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Pipeline::GetClassIDStatic(), &Pipeline::RegisterClassInfo, nullptr, nullptr, nullptr);
}

void RegisterLegacyParticlesModule()
{
    // A repeated call stops here, so the class callbacks are not handed over twice.
    if (s_LegacyParticlesRegistered)
        return;
    s_LegacyParticlesRegistered = true;
    RegisterModuleCallbacks(&RecordLegacyParticleClasses, nullptr);
    // One hook serves all emitters, as UpdateAll walks the global emitter list itself.
    GetPlayerFrameServices().legacyParticlesUpdate = &ParticleEmitter::UpdateAll;
}
