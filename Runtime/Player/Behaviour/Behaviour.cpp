/*
 * Holds the four per-frame managers and decides when a behaviour belongs to them. Loading,
 * deactivation and enabling all end in UpdateManagerState, which calls the virtual add or remove
 * hook only when membership really changes. InitializeClass has to run before the manager getters
 * are used.
 */
#include "Runtime/Player/Behaviour/Behaviour.h"

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;
} // namespace

void Behaviour::InitializeClass()
{
    // One pointer stands for all four, since they are created and cleared together; a repeated
    // call keeps the existing lists.
    if (s_BehaviourManager)
        return;
    s_BehaviourManager = new BehaviourManager();
    s_FixedBehaviourManager = new FixedBehaviourManager();
    s_LateBehaviourManager = new LateBehaviourManager();
    s_UpdateManager = new UpdateManager();
}

void Behaviour::CleanupClass()
{
    delete s_BehaviourManager;
    delete s_FixedBehaviourManager;
    delete s_LateBehaviourManager;
    delete s_UpdateManager;
    // Cleared so that BehaviourManagersExist answers false and a later InitializeClass creates new
    // managers.
    s_BehaviourManager = nullptr;
    s_FixedBehaviourManager = nullptr;
    s_LateBehaviourManager = nullptr;
    s_UpdateManager = nullptr;
}

bool BehaviourManagersExist()
{
    return s_BehaviourManager != nullptr;
}

BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *s_UpdateManager;
}

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

bool Behaviour::IsGameObjectActive() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return go && go->IsActiveInHierarchy();
}

void Behaviour::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateManagerState(IsGameObjectActive());
}

void Behaviour::Deactivate(int)
{
    // Leaves the enabled flag alone, so the behaviour can rejoin later.
    UpdateManagerState(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerState(IsGameObjectActive());
}

void Behaviour::UpdateManagerState(bool active)
{
    const bool wants = active && GetEnabled();
    if (wants == m_IsAdded)
        return;
    // Recorded before the hook runs, so a nested call with the same state returns early.
    m_IsAdded = wants;
    if (wants)
        AddToManager();
    else
        RemoveFromManager();
}
