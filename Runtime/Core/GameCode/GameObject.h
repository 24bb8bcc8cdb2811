#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

class PostLoadQueue;
struct MessageRecord;
struct MessageArgument;

// Supported-message bits: the union of what the components of a game object
// want, handed back to every component.
enum SupportedMessages
{
    kSupportsCollisionStay = 0x1,
    kSupportsCollisionEnterExit = 0x2,
    kSupportsTransformChanged = 0x8,
    kSupportsWillRenderObject = 0x10,
    kSupportsVelocityChanged = 0x20,
    kSupportsOnAnimatorMove = 0x40,
    kSupportsOnAnimatorIK = 0x80,
    kSupportsCollision2D = 0x100
};

namespace Korva
{
class GameObject;

// A node of an intrusive circular doubly-linked list; the list head is a
// sentinel node. A node is unlinked when its previous pointer is null.
struct GameObjectListNode
{
    GameObjectListNode* prev = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return prev != nullptr; }
    void RemoveFromList();
    void InsertBefore(GameObjectListNode& position);
};

struct GameObjectList
{
    GameObjectListNode head;
    GameObjectList() { head.prev = head.next = &head; }
    bool Empty() const { return head.next == &head; }
    void PushBack(GameObjectListNode& node) { node.InsertBefore(head); }
};

// The scene entity: a named container of components with a layer, a tag
// and its own active flag.
class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension, 1, "GameObject", false)
public:
    struct ComponentPair
    {
        int32_t classID = 0;
        CachedPPtr<Component> component;

        static const char* GetTypeString() { return "pair"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    typedef dynamic_array<ComponentPair> Container;

    GameObject(MemLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    static void InitializeClass();
    // A game object read from a file, before any object loaded with it is
    // post-loaded: its entries are resolved (which repairs an entry stored
    // under another class than its component's) and one without a
    // transform gets one, post-loaded with the others through the queue.
    static void RepairLoaded(Object& object, PostLoadQueue& queue);
    static void CleanupClass();

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;
    DECLARE_OBJECT_SERIALIZE()

    // Components.
    int GetComponentCount() const { return int(m_Component.size()); }
    Component* GetComponentPtrAtIndex(int index) const;
    // The entry's class id, checked against the component's own class (and
    // repaired with an error) the first time the entry is resolved.
    int GetComponentClassIDAtIndex(int index) const;
    Component* FindComponentExact(int classID) const;
    Component* FindComponentDerivedFrom(int classID) const;
    int CountComponentsDerivedFrom(int classID) const;
    Component* FindComponentInConflict(int classID) const;
    int IndexOfComponent(const Component* component) const;
    Component* GetTransformPtr() const { return FindComponentExact(kTransformClassIDValue); }

    void AttachComponent(Component& component);
    void AppendComponentEntry(Component& component);
    void DetachComponentAt(int index);

    // Activation.
    bool IsActiveInHierarchy() const;
    bool IsSelfActive() const { return (m_IsActive & 1) != 0; }
    void SetActive(bool state);
    void Activate();
    void Deactivate(int mode);
    void SetActiveRecursively(bool state);
    void ReevaluateActivation();
    bool IsActivating() const { return m_IsActivating; }
    bool IsDestroying() const { return m_IsDestroying; }
    void BeginDestruction();
    void UpdateActiveListMembership();

    // Layer and tag.
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    // Messages.
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    void SendMessageToComponents(const MessageRecord& message, MessageArgument& data);
    bool AnyComponentWillHandle(const MessageRecord& message);

    static bool GetIsStatic() { return false; }
    static void SetIsStatic(bool) {}
    static bool GetIsStaticBatchable() { return false; }

    const Container& GetComponentContainer() const { return m_Component; }
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveGONode; }

private:
    static const int kTransformClassIDValue = 4;

    void RunActivationPass(int deactivateMode);
    static void ActivationPassStep(GameObject& gameObject, int deactivateMode, PostLoadQueue& queue);
    void SetSelfActiveRecursively(bool state);
    // The entry's component. A resolved entry (every entry after its first
    // use) is read inline: component look-ups such as the transform's run
    // for many objects every frame.
    Component* ResolveComponent(size_t index) const
    {
        const ComponentPair& pair = m_Component[index];
        return pair.component.IsResolved() ? pair.component.Get() : ResolveStreamedComponent(index);
    }
    Component* ResolveStreamedComponent(size_t index) const;
    // An entry stored under another class than its component's takes the
    // component's class (the transform is found by its entry's class).
    void RepairEntryClass(size_t index, Component& component) const;
    // Drops entry index when its component names another game object (that
    // one destroys it); true when it did.
    bool ReleaseIfOwnedElsewhere(size_t index, Component& component);
    // Drops entry index when an earlier entry holds the same component; true
    // when it did.
    bool ReleaseIfRepeated(size_t index, Component& component);
    void ReleaseForeignAndRepeatedEntries();
    int EntryClassID(size_t index) const
    {
        ResolveComponent(index);
        return m_Component[index].classID;
    }

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    mutable uint8_t m_IsActiveCached;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_SupportedMessages;
    EngineString m_Name;
    GameObjectListNode m_ActiveGONode;
};

// The active game objects: list 0 those with a tag, list 1 the untagged.
struct ActiveGameObjectLists
{
    GameObjectList* tagged;
    GameObjectList* untagged;
};
ActiveGameObjectLists GetActiveGameObjectLists();

template <class TransferFunction> void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(classID, "first");
    int32_t before = component.GetInstanceID();
    PPtr<Component> reference(before);
    transfer.Transfer(reference, "second");
    if (transfer.IsReading() || (transfer.IsRemapping() && reference.GetInstanceID() != before))
        component.SetInstanceID(reference.GetInstanceID());
}
} // namespace Korva
