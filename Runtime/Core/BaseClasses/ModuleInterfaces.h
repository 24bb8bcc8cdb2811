#pragma once

// Slots through which optional feature modules publish their one
// implementation object. A slot is null while its module is not running;
// callers then skip the feature. The slots own nothing: the module that set
// one deletes its object and clears the slot.
class IAnimationStateNetworkProvider;
class IPhysics;
class IRaycast;
class ITerrainManager;
class IAudio;
class IPhysics2D;
class IAnimation;
class ScreenManagerIPhone;

IAnimationStateNetworkProvider* GetAnimationStateNetworkProviderInterface();
void SetAnimationStateNetworkProviderInterface(IAnimationStateNetworkProvider* provider);
IPhysics* GetPhysicsInterface();
void SetPhysicsInterface(IPhysics* physics);
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);
ITerrainManager* GetTerrainManagerInterface();
void SetTerrainManagerInterface(ITerrainManager* terrain);
IAudio* GetAudioInterface();
void SetAudioInterface(IAudio* audio);
void SetPhysics2DInterface(IPhysics2D* physics2D);
IAnimation* GetAnimationInterface();
void SetAnimationInterface(IAnimation* animation);

// The colour space the renderer works in: -1 before the player settings
// exist; otherwise the answer of the installed query (the player settings'
// configured space filtered by the device capability), 0 (gamma) without one.
typedef int (*ActiveColorSpaceFunction)();
void SetActiveColorSpaceFunction(ActiveColorSpaceFunction function);
int GetEffectiveColorSpace();

// Start-up hook that receives the screen manager when it is created; it
// does nothing in this player.
void ScreenManagerCreated(ScreenManagerIPhone* screenManager);
