#pragma once

#include <cstdint>

// The component base of everything that can be enabled and disabled and
// wants per-frame calls. A behaviour is in its update lists exactly while it
// is enabled and its game object is active; the added flag keeps it from
// registering twice.
class Behaviour
{
public:
    static int GetClassIDStatic() { return 8; }
    static const char* GetClassStringStatic() { return "Behaviour"; }

    Behaviour() = default;
    virtual ~Behaviour() = default;

    // Creates the four update managers; the clean-up destroys them.
    static void InitializeClass();
    static void CleanupClass();

    // After load: join or leave the lists by the game object's state.
    virtual void PostLoad(int mode);
    virtual void Deactivate(int mode);

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded; }

    void UpdateManagerState(bool active);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Each kind of behaviour joins and leaves the managers it needs.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;
    // Whether the owning game object is active in the hierarchy (false
    // without one).
    virtual bool IsGameObjectActive() const = 0;

private:
    uint8_t m_Enabled = 1;
    bool m_IsAdded = false;
};

// Meta flags of "m_Enabled": shown as a toggle and kept out of animation.
enum
{
    kBehaviourEnabledMetaFlags = 0x101
};

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled", kBehaviourEnabledMetaFlags);
    transfer.Align();
}
