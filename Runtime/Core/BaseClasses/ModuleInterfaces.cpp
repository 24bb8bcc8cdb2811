/*
 * Holds one file-local pointer per optional module, plus a colour space query, behind plain get
 * and set functions. A setter overwrites whatever was there, without a check or a release, so the
 * last caller wins and passing null empties the slot. The slots start as null constants, so a
 * getter called during static initialisation already gives a valid answer.
 */
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"

#include "Runtime/Core/Managers/ManagerContext.h"

namespace
{
IAnimationStateNetworkProvider* g_AnimationStateNetworkProvider = nullptr;
IPhysics* g_Physics = nullptr;
IRaycast* g_Raycast = nullptr;
ITerrainManager* g_TerrainManager = nullptr;
IAudio* g_Audio = nullptr;
IPhysics2D* g_Physics2D = nullptr;
IAnimation* g_Animation = nullptr;
ActiveColorSpaceFunction g_ActiveColorSpace = nullptr;
} // namespace

IAnimationStateNetworkProvider* GetAnimationStateNetworkProviderInterface()
{
    return g_AnimationStateNetworkProvider;
}
void SetAnimationStateNetworkProviderInterface(IAnimationStateNetworkProvider* provider)
{
    g_AnimationStateNetworkProvider = provider;
}
IPhysics* GetPhysicsInterface()
{
    return g_Physics;
}
void SetPhysicsInterface(IPhysics* physics)
{
    g_Physics = physics;
}
IRaycast* GetRaycastInterface()
{
    return g_Raycast;
}
void SetRaycastInterface(IRaycast* raycast)
{
    g_Raycast = raycast;
}
ITerrainManager* GetTerrainManagerInterface()
{
    return g_TerrainManager;
}
void SetTerrainManagerInterface(ITerrainManager* terrain)
{
    g_TerrainManager = terrain;
}
IAudio* GetAudioInterface()
{
    return g_Audio;
}
void SetAudioInterface(IAudio* audio)
{
    g_Audio = audio;
}
void SetPhysics2DInterface(IPhysics2D* physics2D)
{
    g_Physics2D = physics2D;
}
IAnimation* GetAnimationInterface()
{
    return g_Animation;
}
void SetAnimationInterface(IAnimation* animation)
{
    g_Animation = animation;
}

void SetActiveColorSpaceFunction(ActiveColorSpaceFunction function)
{
    g_ActiveColorSpace = function;
}

int GetEffectiveColorSpace()
{
    // The settings are tested first, so an installed query is not called before they exist.
    if (!GetGameManagerOrNull(kPlayerSettings))
        return -1;
    // With settings present and no query the result is 0; a query returning 1 gives 1.
    return g_ActiveColorSpace ? g_ActiveColorSpace() : 0;
}

void ScreenManagerCreated(ScreenManagerIPhone*) {}
