#pragma once

#include <cstdint>

#include "Runtime/Core/GameCode/Component.h"

class Object;
class MonoBehaviour;

// What script components use of the player runtime: the enabled state and
// the update lists of a behaviour, and the delayed calls. The player runtime
// installs its implementation (behaviour managers, delayed-call manager);
// without one, script components are bound and called by name but join no
// list and schedule nothing.

// The enabled-and-active bookkeeping of a behaviour: a behaviour is in its
// update lists exactly while it is enabled and its game object is active.
// Same operations and field layout as the player's Behaviour (class id 8).
class ScriptBehaviourBase : public Korva::Component
{
    DECLARE_OBJECT_CLASS(ScriptBehaviourBase, Korva::Component, 8, "Behaviour", true)
public:
    ScriptBehaviourBase(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}

    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded; }
    void UpdateManagerState(bool active);

protected:
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}
    bool IsGameObjectActive() const;

private:
    uint8_t m_Enabled = 1;
    bool m_IsAdded = false;
};

template <class TransferFunction> void ScriptBehaviourBase::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

typedef void ScriptDelayedCall(Object* object, void* userData);
typedef void ScriptDelayedCallCleanup(void* userData);
typedef bool ScriptShouldCancelCall(void* userData, void* matchData);

// Delayed-call mode bits.
enum
{
    kScriptCallFixedStep = 1,
    kScriptCallUpdatePasses = 2,
    kScriptCallStartOfFrame = 4,
    kScriptCallNotBeforeNextFrame = 8,
    kScriptCallAfterLevelLoad = 16,
    kScriptCallEndOfFrame = 32
};

enum ScriptUpdateList
{
    kScriptUpdateListUpdate = 0,
    kScriptUpdateListFixedUpdate,
    kScriptUpdateListLateUpdate,
    kScriptUpdateListCount
};

class IScriptBehaviourRuntime
{
public:
    virtual ~IScriptBehaviourRuntime() {}
    // Joins one update list under an order key (lower runs first); leaving a
    // list the behaviour is not in does nothing.
    virtual void AddToUpdateList(ScriptUpdateList list, MonoBehaviour& behaviour, int order) = 0;
    virtual void RemoveFromUpdateList(ScriptUpdateList list, MonoBehaviour& behaviour) = 0;
    // Delayed calls: due after delay seconds of game time, in the passes
    // of the mode bits; a repeat rate above 0 reschedules it.
    virtual void CallDelayed(ScriptDelayedCall* call, int objectInstanceID, float delay, void* userData,
                             float repeatRate, ScriptDelayedCallCleanup* cleanup, int mode) = 0;
    // Cancels (running each clean-up) the object's calls of that callback
    // that shouldCancel accepts (all of them without a predicate).
    virtual void CancelCallDelayed(int objectInstanceID, ScriptDelayedCall* call, ScriptShouldCancelCall* shouldCancel,
                                   void* matchData) = 0;
    virtual void CancelAllCallDelayed(int objectInstanceID, ScriptDelayedCall* callA, ScriptDelayedCall* callB) = 0;
    virtual bool HasDelayedCall(int objectInstanceID, ScriptDelayedCall* call, ScriptShouldCancelCall* shouldCancel,
                                void* matchData) = 0;
};

void SetScriptBehaviourRuntime(IScriptBehaviourRuntime* runtime);
IScriptBehaviourRuntime* GetScriptBehaviourRuntime();
