#include "Runtime/Core/GameCode/GameObject.h"

#include <cstdio>
#include <string>

#include "Runtime/Core/BaseClasses/ObjectLinkEpoch.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

namespace
{
struct GameObjectListHeads
{
    Korva::GameObjectList* tagged = nullptr;
    Korva::GameObjectList* untagged = nullptr;
};
GameObjectListHeads g_ActiveLists;

void LogObjectError(const std::string& text, int line, int32_t instanceID)
{
    EmitLogMessage(text.c_str(), 0, "", line, kLogModeError, instanceID, 0);
}

// Hide flags given to a component removed because it belongs elsewhere.
const int kHideAndDontSaveFlags = 13;
// PostLoad mode for objects made at run time.
const int kPostLoadRuntimeObject = 4;
// PostLoad mode for objects woken by activation.
const int kPostLoadActivation = 8;
} // namespace

namespace Korva
{
void GameObjectListNode::RemoveFromList()
{
    if (!prev)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

void GameObjectListNode::InsertBefore(GameObjectListNode& position)
{
    RemoveFromList();
    prev = position.prev;
    next = &position;
    prev->next = this;
    position.prev = this;
}

ActiveGameObjectLists GetActiveGameObjectLists()
{
    return ActiveGameObjectLists{g_ActiveLists.tagged, g_ActiveLists.untagged};
}

GameObject::GameObject(MemLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(kMemBaseObject), m_Layer(0), m_Tag(0), m_IsActive(0),
      m_IsActiveCached(255), m_IsDestroying(false), m_IsActivating(false), m_SupportedMessages(0)
{
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    m_ActiveGONode.RemoveFromList();
}

void GameObject::InitializeClass()
{
    SetLoadedObjectRepair(&GameObject::RepairLoaded);
    if (!g_ActiveLists.tagged)
        g_ActiveLists.tagged = new GameObjectList();
    if (!g_ActiveLists.untagged)
        g_ActiveLists.untagged = new GameObjectList();
}

void GameObject::RepairLoaded(Object& object, PostLoadQueue& queue)
{
    GameObject* go = dynamic_korva_cast<GameObject>(&object);
    if (!go)
        return;
    // Entries the reader resolved at once were never checked against their
    // component's class: a transform stored under another class would not
    // be found as one.
    // An entry whose component could not be read is dropped, as the
    // consistency check drops it: a transform entry left so would hide the
    // one added below.
    go->ReleaseForeignAndRepeatedEntries();
    for (size_t i = 0; i < go->m_Component.size();)
    {
        Component* component = go->ResolveComponent(i);
        if (!component)
        {
            LogObjectError(std::string("Failed to load component (") +
                               ClassIDToName(go->m_Component[i].classID).c_str() + ")! Removing it!",
                           645, go->GetInstanceID());
            go->m_Component.erase(go->m_Component.begin() + i, go->m_Component.begin() + i + 1);
            continue;
        }
        go->RepairEntryClass(i, *component);
        ++i;
    }
    if (go->GetTransformPtr())
        return;
    LogObjectError("Transform component could not be found on game object. Adding one!", 686, go->GetInstanceID());
    Component* transform = dynamic_korva_cast<Component>(
        CreateObjectFromClassID(kTransformClassIDValue, 0, kMemBaseObject, kCreateObjectDefault));
    if (!transform)
        return;
    transform->Reset();
    go->AppendComponentEntry(*transform);
    transform->SetHideFlags(go->GetHideFlags());
    queue.Add(*transform);
}

void GameObject::CleanupClass()
{
    SetLoadedObjectRepair(nullptr);
    GameObjectList** lists[] = {&g_ActiveLists.tagged, &g_ActiveLists.untagged};
    for (GameObjectList** slot : lists)
    {
        GameObjectList*& list = *slot;
        if (!list)
            continue;
        while (!list->Empty())
            list->head.next->RemoveFromList();
        delete list;
        list = nullptr;
    }
    DestroyMessageHandlerTable();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name = name ? name : "";
}

void GameObject::PostLoad(int mode)
{
    // Read from a file: an entry naming a component that another game object
    // owns would keep the component's address after its owner destroys it,
    // and a component listed twice would be destroyed twice with this one.
    if (mode & kPostLoadFromFile)
        ReleaseForeignAndRepeatedEntries();
    UpdateSupportedMessages();
    UpdateActiveListMembership();
}

bool GameObject::ReleaseIfOwnedElsewhere(size_t index, Component& component)
{
    GameObject* owner = component.GetGameObjectPtr();
    if (!owner || owner == this)
        return false;
    LogObjectError(std::string("Failed to load component (") + component.GetClassName() + ")! Removing it!", 639,
                   GetInstanceID());
    component.SetHideFlags(kHideAndDontSaveFlags);
    m_Component.erase(m_Component.begin() + index, m_Component.begin() + index + 1);
    return true;
}

bool GameObject::ReleaseIfRepeated(size_t index, Component& component)
{
    for (size_t j = 0; j < index; ++j)
        if (m_Component[j].component.Get() == &component)
        {
            LogObjectError(std::string("Component (") + component.GetClassName() +
                               ") is listed twice by its game object. Removing the repeated entry!",
                           0, GetInstanceID());
            m_Component.erase(m_Component.begin() + index, m_Component.begin() + index + 1);
            return true;
        }
    return false;
}

void GameObject::ReleaseForeignAndRepeatedEntries()
{
    // Resolving an entry can load further objects, whose own repairs may add
    // entries here: the size is read every turn. Entries before i are
    // resolved already, so comparing with them loads nothing.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = ResolveComponent(i);
        if (component && (ReleaseIfOwnedElsewhere(i, *component) || ReleaseIfRepeated(i, *component)))
            continue;
        ++i;
    }
}

void GameObject::SetHideFlags(int flags)
{
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveComponent(i))
            component->SetHideFlags(flags);
}

Component* GameObject::ResolveStreamedComponent(size_t index) const
{
    // First use of an entry read from a stream: the class id stored with it
    // picks message handlers and casts (the transform is the entry of class
    // 4), so it must be the component's own class. Resolving may load the
    // component, and its loading may add entries to this list (moving it):
    // the entry is looked up again afterwards.
    Component* component = m_Component[index].component.Get();
    if (component)
        RepairEntryClass(index, *component);
    // A component read with no game object of its own would stay at this
    // address after it is destroyed (destroying it removes it only from the
    // game object it names): it is taken as this one's, as the consistency
    // check repairs it.
    if (component && !component->GetGameObjectPtr())
    {
        LogObjectError(std::string("Component (") + component->GetClassName() +
                           ") has a broken GameObject reference. Fixing!",
                       634, GetInstanceID());
        component->SetGameObjectInternal(const_cast<GameObject*>(this));
    }
    return component;
}

void GameObject::RepairEntryClass(size_t index, Component& component) const
{
    const ComponentPair& pair = m_Component[index];
    if (component.GetClassID() == pair.classID)
        return;
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer),
                  "Component %d of game object '%s' is stored as class %d (%s) but is a %s (%d). Repairing the "
                  "entry!",
                  int(index), m_Name.c_str(), int(pair.classID), ClassIDToName(pair.classID).c_str(),
                  component.GetClassName(), component.GetClassID());
    LogObjectError(buffer, 0, GetInstanceID());
    const_cast<ComponentPair&>(pair).classID = component.GetClassID();
}

int GameObject::GetComponentClassIDAtIndex(int index) const
{
    return EntryClassID(size_t(index));
}

Component* GameObject::GetComponentPtrAtIndex(int index) const
{
    if (index < 0 || size_t(index) >= m_Component.size())
    {
        ErrorString("Component index " + std::to_string(index) + " is out of range (" +
                    std::to_string(m_Component.size()) + " components)");
        return nullptr;
    }
    return ResolveComponent(size_t(index));
}

Component* GameObject::FindComponentExact(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (EntryClassID(i) == classID)
            return ResolveComponent(i);
    return nullptr;
}

Component* GameObject::FindComponentDerivedFrom(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (::IsDerivedFrom(EntryClassID(i), classID))
            return ResolveComponent(i);
    return nullptr;
}

int GameObject::CountComponentsDerivedFrom(int classID) const
{
    int count = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (::IsDerivedFrom(EntryClassID(i), classID))
            ++count;
    return count;
}

Component* GameObject::FindComponentInConflict(int classID) const
{
    const std::vector<int>& conflicts = GetConflictingClasses(classID);
    if (conflicts.empty())
        return nullptr;
    for (size_t i = 0; i < m_Component.size(); ++i)
        for (int conflict : conflicts)
            if (::IsDerivedFrom(EntryClassID(i), conflict))
                return ResolveComponent(i);
    return nullptr;
}

int GameObject::IndexOfComponent(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (ResolveComponent(i) == component)
            return int(i);
    return -1;
}

void GameObject::AppendComponentEntry(Component& component)
{
    ComponentPair pair;
    pair.classID = component.GetClassID();
    pair.component.Set(&component);
    m_Component.push_back(pair);
    component.SetGameObjectInternal(this);
}

void GameObject::AttachComponent(Component& component)
{
    AppendComponentEntry(component);
    component.SetHideFlags(GetHideFlags());
    component.PostLoad(IsActiveInHierarchy() ? kPostLoadActivation : 0);
    MessageArgument data = MessageArgument::FromObject(&component, 2);
    SendMessageToComponents(kDidAddComponent, data);
    UpdateSupportedMessages();
}

void GameObject::DetachComponentAt(int index)
{
    if (index < 0 || size_t(index) >= m_Component.size())
    {
        ErrorString("Cannot detach component " + std::to_string(index) + " of game object '" + m_Name.c_str() +
                    "': it has " + std::to_string(m_Component.size()) + " components");
        return;
    }
    Component* component = ResolveComponent(size_t(index));
    m_Component.erase(m_Component.begin() + index, m_Component.begin() + index + 1);
    if (component)
        component->SetGameObjectInternal(nullptr);
    UpdateSupportedMessages();
}

bool GameObject::IsActiveInHierarchy() const
{
    if (m_IsActiveCached != 255)
        return m_IsActiveCached != 0;
    m_IsActiveCached = ((m_IsActive & 1) && !IsPersistent() && !ResidesInPrefab()) ? 1 : 0;
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    Component* transform = GetTransformPtr();
    if (access && transform)
    {
        if (GameObject* father = access->getFatherGameObject(transform))
        {
            bool fatherActive = father->IsActiveInHierarchy();
            if (m_IsActiveCached)
                m_IsActiveCached = fatherActive ? 1 : 0;
        }
    }
    return m_IsActiveCached != 0;
}

void GameObject::RunActivationPass(int deactivateMode)
{
    PostLoadQueue queue(kMemTempAlloc);
    ActivationPassStep(*this, deactivateMode, queue);
    queue.RunInExecutionOrder(kPostLoadActivation);
}

void GameObject::ActivationPassStep(GameObject& go, int deactivateMode, PostLoadQueue& queue)
{
    if (go.m_IsActivating)
    {
        LogObjectError("GameObject is already being activated or deactivated.", 187, go.GetInstanceID());
        return;
    }
    go.m_IsActivating = true;

    uint8_t old = go.m_IsActiveCached;
    bool changed;
    bool state;
    if (old == 255)
    {
        state = go.IsActiveInHierarchy();
        changed = true;
    }
    else
    {
        go.m_IsActiveCached = 255;
        ObjectLinksChanged();
        state = go.IsActiveInHierarchy();
        changed = state != (old != 0);
    }

    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    if (access)
    {
        if (Component* transform = go.GetTransformPtr())
        {
            for (int i = 0; i < access->getChildCount(transform); ++i)
                if (GameObject* child = access->getChildGameObject(transform, i))
                    ActivationPassStep(*child, deactivateMode, queue);
        }
    }

    if (changed)
    {
        if (state)
        {
            for (size_t i = 0; i < go.m_Component.size(); ++i)
            {
                if (Component* component = go.ResolveComponent(i))
                {
                    component->SetGameObjectInternal(&go);
                    queue.Add(*component);
                }
            }
            go.UpdateActiveListMembership();
        }
        else
        {
            for (size_t i = 0; i < go.m_Component.size(); ++i)
                if (Component* component = go.ResolveComponent(i))
                    component->Deactivate(deactivateMode);
            go.m_ActiveGONode.RemoveFromList();
        }
    }
    go.m_IsActivating = false;
}

void GameObject::SetActive(bool state)
{
    if (state)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    m_IsActive = 1;
    RunActivationPass(0);
}

void GameObject::Deactivate(int mode)
{
    if (IsActiveInHierarchy())
    {
        m_IsActive = 0;
        RunActivationPass(mode);
    }
    else
        m_IsActive = 0;
}

void GameObject::SetSelfActiveRecursively(bool state)
{
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    Component* transform = GetTransformPtr();
    if (access && transform)
        for (int i = 0; i < access->getChildCount(transform); ++i)
            if (GameObject* child = access->getChildGameObject(transform, i))
                child->SetSelfActiveRecursively(state);
    m_IsActive = state ? 1 : 0;
}

void GameObject::SetActiveRecursively(bool state)
{
    if (ResidesInPrefab())
    {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "Prefab GameObject's can not be made active! (%s)", m_Name.c_str());
        LogObjectError(buffer, 254, 0);
        return;
    }
    SetSelfActiveRecursively(state);
    RunActivationPass(0);
}

void GameObject::ReevaluateActivation()
{
    if (m_IsActiveCached != 255)
        RunActivationPass(0);
}

void GameObject::UpdateActiveListMembership()
{
    m_ActiveGONode.RemoveFromList();
    if (!IsActiveInHierarchy())
        return;
    GameObjectList* list = m_Tag == 0 ? g_ActiveLists.untagged : g_ActiveLists.tagged;
    if (list)
        list->PushBack(m_ActiveGONode);
}

void GameObject::BeginDestruction()
{
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveComponent(i))
            component->OwnerDestructionStarted();
}

void GameObject::UpdateSupportedMessages()
{
    uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveComponent(i))
            mask |= component->GetMessageInterest();
    m_SupportedMessages = mask;
    if (mask == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveComponent(i))
            component->MessageInterestChanged(mask);
}

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= 32)
    {
        LogObjectError("A game object can only be in one layer. The layer needs to be in the range [0...31]", 708, 0);
        return;
    }
    m_Layer = layer;
    MessageArgument empty;
    SendMessageToComponents(kLayersChanged, empty);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    UpdateActiveListMembership();
    MessageArgument empty;
    SendMessageToComponents(kLayersChanged, empty);
}

void GameObject::SendMessageToComponents(const MessageRecord& message, MessageArgument& data)
{
    MessageHandlerTable* table = GetMessageHandlerTable();
    if (!table || !message.HasValidMessageID())
        return;
    // Handlers may add or remove components: the size is read every turn.
    // A handler may also destroy this game object: the delivery ends as soon
    // as its id no longer names it (its memory may already hold another).
    const int32_t id = GetInstanceID();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        int classID = EntryClassID(i);
        if (!table->HasMessageCallback(message.messageID, classID))
            continue;
        Component* component = ResolveComponent(i);
        const ClassMessageHandlers* handlers = table->GetClassHandlers(classID);
        if (!component || !handlers)
            continue;
        DispatchToHandler(*handlers, *component, message.messageID, data);
        if (FindObjectLocked(id) != this)
            return;
    }
}

bool GameObject::AnyComponentWillHandle(const MessageRecord& message)
{
    MessageHandlerTable* table = GetMessageHandlerTable();
    if (!table || !message.HasValidMessageID())
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        int classID = EntryClassID(i);
        if (!table->HasMessageCallback(message.messageID, classID))
            continue;
        Component* component = ResolveComponent(i);
        const ClassMessageHandlers* handlers = table->GetClassHandlers(classID);
        if (component && handlers && ObjectAcceptsMessage(*handlers, *component, message))
            return true;
    }
    return false;
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const int32_t id = GetInstanceID();

    // 1. Entries whose object can be neither found nor loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        int32_t componentID = m_Component[i].component.GetInstanceID();
        if (!IsInstanceIDResolvable(componentID))
        {
            char buffer[256];
            std::snprintf(buffer, sizeof(buffer),
                          "Component %s could not be loaded when loading game object. Cleaning up!",
                          ClassIDToName(m_Component[i].classID).c_str());
            LogObjectError(buffer, 600, id);
            m_Component.erase(m_Component.begin() + i, m_Component.begin() + i + 1);
            continue;
        }
        ++i;
    }

    // 2. Resolve everything that is left.
    for (size_t i = 0; i < m_Component.size(); ++i)
        ResolveComponent(i);

    // 3. Back links.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = ResolveComponent(i);
        if (!component)
        {
            LogObjectError(std::string("Failed to load component (") + ClassIDToName(m_Component[i].classID).c_str() +
                               ")! Removing it!",
                           645, id);
            m_Component.erase(m_Component.begin() + i, m_Component.begin() + i + 1);
            continue;
        }
        if (!component->GetGameObjectPtr())
        {
            component->SetGameObjectInternal(this);
            LogObjectError(std::string("Component (") + component->GetClassName() +
                               ") has a broken GameObject reference. Fixing!",
                           634, id);
            continue;
        }
        if (!ReleaseIfOwnedElsewhere(i, *component))
            ++i;
    }

    // 4. Exactly one transform.
    int transforms = 0;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (m_Component[i].classID != kTransformClassIDValue)
        {
            ++i;
            continue;
        }
        ++transforms;
        if (transforms <= 1)
        {
            ++i;
            continue;
        }
        if (IsPersistent())
        {
            LogObjectError("Object has multiple transform components!", 680, id);
            ++i;
            continue;
        }
        Component* transform = ResolveComponent(i);
        const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
        if (access && access->makeRoot && transform)
            access->makeRoot(transform);
        DetachComponentAt(int(i));
        GameObject* orphan = static_cast<GameObject*>(
            CreateObjectFromClassID(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (orphan)
        {
            orphan->Reset();
            orphan->PostLoad(kPostLoadRuntimeObject);
            orphan->SetName("!! ORPHAN TRANSFORM !!");
            if (transform)
                orphan->AttachComponent(*transform);
        }
        LogObjectError("Object has multiple transform components. Created dummy GameObject and added transform to it!",
                       676, id);
    }

    if (transforms > 0)
    {
        UpdateSupportedMessages();
        return;
    }

    // 6. None at all: add one.
    LogObjectError("Transform component could not be found on game object. Adding one!", 686, id);
    EngineString error;
    AddComponentByClassID(*this, kTransformClassIDValue, nullptr, &error);
    UpdateSupportedMessages();
}

template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if (!(transfer.GetFlags() & kTransferCopy))
        transfer.Transfer(m_Component, "m_Component", 0x10041);
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    bool isActive = (m_IsActive & 1) != 0;
    transfer.Transfer(isActive, "m_IsActive");
    if (transfer.IsReading())
        m_IsActive = isActive ? 1 : 0;
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)
} // namespace Korva
