#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/BaseClasses/ObjectLinkEpoch.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

struct MessageRecord;
struct MessageArgument;

namespace Korva
{
class GameObject;

// The PostLoad mode bit of objects read from a file (the persistent
// manager's loads, threaded or not), as opposed to made or woken at run time.
const int kPostLoadFromFile = 1;

// The base of everything attached to a game object. It holds the back link
// to its game object and the four operations through which the game object
// talks to it.
class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension, 2, "Component", false)
public:
    Component(MemLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    DECLARE_OBJECT_SERIALIZE()

    // The supported-message bits this component wants of its game object.
    virtual uint32_t GetMessageInterest() const { return 0; }
    virtual void MessageInterestChanged(uint32_t mask) {}
    virtual void OwnerDestructionStarted() {}
    virtual void Deactivate(int mode) {}

    GameObject* GetGameObjectPtr() const;
    GameObject& GetGameObject() const { return *GetGameObjectPtr(); }
    int32_t GetGameObjectInstanceID() const;
    void SetGameObjectInternal(GameObject* gameObject);

    void SendMessageToGameObject(const MessageRecord& message, MessageArgument& data);

private:
    CachedPPtr<GameObject> m_GameObject;
};

// The stream form of the back link: a reference to a game object.
struct GameObjectReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<GameObject>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Copies made for cloning are linked to their game objects by the
    // cloning code.
    if (transfer.GetFlags() & kTransferCopy)
        return;
    GameObjectReference reference;
    reference.instanceID = m_GameObject.GetInstanceID();
    int32_t before = reference.instanceID;
    transfer.Transfer(reference, "m_GameObject", 0x10041);
    if (transfer.IsReading() || (transfer.IsRemapping() && reference.instanceID != before))
    {
        m_GameObject.SetInstanceID(reference.instanceID);
        // The same id names the same game object: only a different one is a
        // change the call lists must see (the count is a full barrier to
        // move, and a loaded component without a game object reads 0 over 0).
        if (reference.instanceID != before)
            ObjectLinksChanged();
    }
}
} // namespace Korva
