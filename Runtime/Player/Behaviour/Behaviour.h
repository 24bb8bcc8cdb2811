#pragma once

#include <cstdint>

#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"

// The component base of everything that can be enabled and disabled and
// wants per-frame calls. A behaviour is in its update lists exactly while it
// is enabled and its game object is active; the added flag keeps it from
// registering twice.
class Behaviour : public Korva::Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Korva::Component, 8, "Behaviour", true)
public:
    Behaviour(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}

    // Creates the four update managers; the clean-up destroys them.
    static void InitializeClass();
    static void CleanupClass();

    // After load: join or leave the lists by the game object's state.
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // The per-frame call of the kind as a direct call, when the behaviour can
    // offer one now (its checks hold); none by default.
    virtual bool GetDirectCall(BehaviourCallKind kind, BehaviourDirectCall& out) { return false; }

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded; }

    void UpdateManagerState(bool active);

protected:
    // Each kind of behaviour joins and leaves the managers it needs.
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}
    // Whether the owning game object is active in the hierarchy (false
    // without one).
    bool IsGameObjectActive() const;

private:
    uint8_t m_Enabled = 1;
    bool m_IsAdded = false;
};

// Meta flags of "m_Enabled": shown as a toggle and kept out of animation.
enum
{
    kBehaviourEnabledMetaFlags = 0x101
};

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kBehaviourEnabledMetaFlags);
    transfer.Align();
}
