/*
 * Ties the animation classes to the engine's class and module lists and gives the network code
 * access to the states of legacy animations. RegisterAnimationModule hands over one function that
 * lists the callbacks of each class, and those callbacks register and initialize the classes. The
 * callbacks of Animation also set up and take down what the module shares with the engine: the
 * clip hook, the player loop hook and the network provider. RegisterPathID stands apart and turns
 * text into identifiers.
 */
#include "Runtime/Animation/AnimationModule.h"

#include <cstring>

#include <zlib.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorManager.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/GenericBinding.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/IAnimationStateNetworkProvider.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"

namespace
{
// Works by index alone: record i belongs to state i, so records fit only an Animation that has the
// same states in the same order. An object of another class counts as having no states.
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Object& object) override
    {
        auto* animation = CastToClass<Animation>(&object);
        return animation ? animation->GetStateCount() : 0;
    }
    void GetStates(Object& object, NetworkedAnimationState* records, int count) override
    {
        auto* animation = CastToClass<Animation>(&object);
        if (!animation)
            return;
        for (int i = 0; i < count; ++i)
        {
            // If there is no state at an index the copy ends, and the remaining records keep what
            // the caller put in them.
            AnimationState* state = animation->GetStateAtIndex(i);
            if (!state)
                return;
            records[i].enabled = state->GetEnabled() ? 1 : 0;
            records[i].weight = state->GetWeight();
            // The state keeps its unwrapped time as a double; the record holds a float, so a state
            // that has run for very long loses precision here.
            records[i].time = float(state->GetTime());
        }
    }
    void SetStates(Object& object, const NetworkedAnimationState* records, int count) override
    {
        auto* animation = CastToClass<Animation>(&object);
        if (!animation)
            return;
        for (int i = 0; i < count; ++i)
        {
            AnimationState* state = animation->GetStateAtIndex(i);
            if (!state)
                return;
            // Only the lowest bit counts. Enabling a disabled state restarts its clock at the
            // current time, so the next update does not add the disabled period to the time set
            // below.
            state->SetEnabled((records[i].enabled & 1) != 0);
            state->SetWeight(records[i].weight);
            state->SetTime(records[i].time);
        }
    }
};

// Owned here: created by InitializeAnimationModule, deleted by CleanupAnimationModule.
AnimationStateNetworkProvider* s_Provider = nullptr;
// Clean-up does not reset this, so the module is listed once per run.
bool s_ModuleListed = false;

void RegisterAnimationClass()
{
    Animation::RegisterClassInfo();
}
void RegisterAnimationClipClass()
{
    AnimationClip::RegisterClassInfo();
}
void RegisterMotionClass()
{
    Motion::RegisterClassInfo();
}
void RegisterRuntimeAnimatorControllerClass()
{
    RuntimeAnimatorController::RegisterClassInfo();
}
void RegisterAnimatorOverrideControllerClass()
{
    AnimatorOverrideController::RegisterClassInfo();
}
void RegisterAvatarClass()
{
    Avatar::RegisterClassInfo();
}
void InitializeAvatarClass()
{
    Avatar::InitializeClass();
}
void InitializeAnimationClipClass()
{
    AnimationClip::InitializeClass();
}
void RegisterAnimatorControllerClass()
{
    AnimatorController::RegisterClassInfo();
}
void InitializeAnimatorControllerClass()
{
    AnimatorController::InitializeClass();
}
void InitializeAnimatorOverrideControllerClass()
{
    AnimatorOverrideController::InitializeClass();
}
void RegisterAnimatorClass()
{
    Animator::RegisterClassInfo();
}
// What is created here is destroyed in CleanupAnimatorClass, so the two must change together.
void InitializeAnimatorClass()
{
    Animator::InitializeClass();
    CreateAnimatorManager();
    CreateKinvoraAnimation();
}
void CleanupAnimatorClass()
{
    DestroyAnimatorManager();
    DestroyKinvoraAnimation();
}
} // namespace

void LegacyAnimationUpdateHook()
{
    // Without a manager the hook does nothing.
    if (LegacyAnimationManager* manager = GetLegacyAnimationManager())
        manager->UpdateAll();
}

void InitializeAnimationModule()
{
    InstallAnimationClipUserCallback();
    InitializeLegacyAnimationManager();
    GetPlayerLoopHooks().animationUpdate = &LegacyAnimationUpdateHook;
    // A second start without a clean-up in between reuses the provider instead of leaking the
    // first one.
    if (!s_Provider)
        s_Provider = new AnimationStateNetworkProvider();
    SetAnimationStateNetworkProviderInterface(s_Provider);
    Animation::InitializeClass();
}

void CleanupAnimationModule()
{
    RemoveAnimationClipUserCallback();
    CleanupLegacyAnimationManager();
    // The slot is cleared only while it still holds this module's hook; a hook put there by others
    // stays.
    if (GetPlayerLoopHooks().animationUpdate == &LegacyAnimationUpdateHook)
        GetPlayerLoopHooks().animationUpdate = nullptr;
    // Cleared before the delete, so that the interface does not hand out a pointer to a deleted
    // provider.
    SetAnimationStateNetworkProviderInterface(nullptr);
    delete s_Provider;
    s_Provider = nullptr;
    CleanupAnimationBinder();
    CleanupAnimationBindingRegistry();
}

void RegisterAnimationModuleClasses()
{
    RegisterClassCallbacks(Animation::GetClassIDStatic(), &RegisterAnimationClass, &InitializeAnimationModule, nullptr,
                           &CleanupAnimationModule);
    RegisterClassCallbacks(AnimationClip::GetClassIDStatic(), &RegisterAnimationClipClass,
                           &InitializeAnimationClipClass, nullptr, nullptr);
    RegisterClassCallbacks(RuntimeAnimatorController::GetClassIDStatic(), &RegisterRuntimeAnimatorControllerClass,
                           nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Motion::GetClassIDStatic(), &RegisterMotionClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AnimatorOverrideController::GetClassIDStatic(), &RegisterAnimatorOverrideControllerClass,
                           &InitializeAnimatorOverrideControllerClass, nullptr, nullptr);
    RegisterClassCallbacks(AnimatorController::GetClassIDStatic(), &RegisterAnimatorControllerClass,
                           &InitializeAnimatorControllerClass, nullptr, nullptr);
    RegisterClassCallbacks(Avatar::GetClassIDStatic(), &RegisterAvatarClass, &InitializeAvatarClass, nullptr, nullptr);
    RegisterClassCallbacks(Animator::GetClassIDStatic(), &RegisterAnimatorClass, &InitializeAnimatorClass, nullptr,
                           &CleanupAnimatorClass);
}

void RegisterAnimationModule()
{
    if (s_ModuleListed)
        return;
    s_ModuleListed = true;
    // The function is passed, not called, which leaves the moment of class registration to the
    // module list.
    RegisterModuleCallbacks(&RegisterAnimationModuleClasses, nullptr);
}

uint32_t RegisterPathID(std::map<uint32_t, std::string>& table, const char* text)
{
    // The text must be non-null and zero-terminated; the terminator is not part of the sum. For
    // "123456789" the result is 0xCBF43926.
    const uint32_t id = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
    // An existing entry is kept: if two texts share a CRC, the table holds the first one, while
    // both calls return the same identifier.
    table.insert(std::make_pair(id, std::string(text)));
    return id;
}
