/*
 * Holds the installed player runtime and decides when a behaviour joins or leaves its manager.
 * Loading, enabling and deactivating all go through UpdateManagerState, which compares the wanted
 * state with m_IsAdded and calls an add or remove hook only on a change.
 */
#include "Runtime/Mono/ScriptBehaviourRuntime.h"

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

namespace
{
IScriptBehaviourRuntime* s_Runtime = nullptr;
}

void SetScriptBehaviourRuntime(IScriptBehaviourRuntime* runtime)
{
    s_Runtime = runtime;
}

IScriptBehaviourRuntime* GetScriptBehaviourRuntime()
{
    return s_Runtime;
}

IMPLEMENT_OBJECT_SERIALIZE(ScriptBehaviourBase)

bool ScriptBehaviourBase::IsGameObjectActive() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return go && go->IsActiveInHierarchy();
}

void ScriptBehaviourBase::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateManagerState(IsGameObjectActive());
}

void ScriptBehaviourBase::Deactivate(int)
{
    UpdateManagerState(false);
}

void ScriptBehaviourBase::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerState(IsGameObjectActive());
}

void ScriptBehaviourBase::UpdateManagerState(bool active)
{
    const bool wants = active && GetEnabled();
    if (wants == m_IsAdded)
        return;
    // Recorded before the hook runs, so a nested call from inside it that wants the same state
    // returns early instead of adding or removing twice.
    m_IsAdded = wants;
    if (wants)
        AddToManager();
    else
        RemoveFromManager();
}
