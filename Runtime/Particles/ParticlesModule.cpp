/*
 * Registers the particle classes and plugs their static update functions into the player loop.
 * RegisterParticlesModule hands RecordParticleClasses to the module system as a callback rather
 * than calling it, then stores function pointers that the frame code calls later. A file-level
 * flag makes the setup run once per process.
 */
#include "Runtime/Particles/ParticlesModule.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"

namespace
{
bool s_ParticlesModuleRegistered = false;
} // namespace

void RecordParticleClasses()
{
    // The null argument leaves one callback slot empty; the renderer below also passes no cleanup
    // function.
    RegisterClassCallbacks(ParticleSystem::GetClassIDStatic(), &ParticleSystem::RegisterClassInfo,
                           &ParticleSystem::InitializeClass, nullptr, &ParticleSystem::CleanupClass);
    RegisterClassCallbacks(ParticleSystemRenderer::GetClassIDStatic(), &ParticleSystemRenderer::RegisterClassInfo,
                           &ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
}

void RegisterParticlesModule()
{
    if (s_ParticlesModuleRegistered)
        return;
    // Nothing here clears the flag, so later calls return above.
    s_ParticlesModuleRegistered = true;
    RegisterModuleCallbacks(&RecordParticleClasses, nullptr);
    GetPlayerFrameServices().particlesBeginUpdate = &ParticleSystem::BeginUpdateAll;
    SetParticleUpdateHooks(&ParticleSystem::EndUpdateAll, &ParticleSystem::CompletePendingUpdate);
}
