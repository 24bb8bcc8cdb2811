#include "Runtime/Player/GameObjects/GameObjectDestruction.h"

#include <set>
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"

using Korva::Component;
using Korva::GameObject;

namespace
{
const int kDestroyedAssetBundleClassID = 142;

const char* kMultipleDestroy =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* kGameObjectBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";

// The object model destroys through the checked destruction from the moment
// this code is linked in; the player's start-up installs it as well.
const bool s_CheckedDestroyInstalled = (SetCheckedDestroyFunction(&DestroyObjectChecked), true);

void DestroyWhenDue(Object* object, void*)
{
    DestroyObjectChecked(object, false);
}

bool StillExists(int32_t id)
{
    return FindObjectLocked(id) != nullptr;
}

GameObject* FatherOf(GameObject& go)
{
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    Component* transform = go.GetTransformPtr();
    return access && transform && access->getFatherGameObject ? access->getFatherGameObject(transform) : nullptr;
}

void ForEachChild(GameObject& go, std::vector<GameObject*>& children)
{
    children.clear();
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    Component* transform = go.GetTransformPtr();
    if (!access || !transform || !access->getChildCount || !access->getChildGameObject)
        return;
    const int count = access->getChildCount(transform);
    for (int i = 0; i < count; ++i)
        if (GameObject* child = access->getChildGameObject(transform, i))
            children.push_back(child);
}

void DetachFromFather(GameObject& go)
{
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    Component* transform = go.GetTransformPtr();
    if (access && transform && access->detachFromFather)
        access->detachFromFather(transform);
}

bool DestroyComponentChecked(Component& component, bool skipRemovalCheck)
{
    const int32_t id = component.GetInstanceID();
    const ComponentScriptServices& scripts = GetComponentScriptServices();
    if (scripts.isScriptBeingDestroyed && scripts.isScriptBeingDestroyed(&component))
    {
        ErrorStringObject(kMultipleDestroy, id);
        return false;
    }
    GameObject* go = component.GetGameObjectPtr();
    if (!go)
    {
        component.OwnerDestructionStarted();
        if (StillExists(id))
            DeleteObject(&component);
        return true;
    }
    if (IsImmediateDestroyForbidden())
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          id);
        return false;
    }
    if (go->IsDestroying())
    {
        ErrorString(kMultipleDestroy);
        return false;
    }
    if (go->IsActivating())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          go->GetInstanceID());
        return false;
    }
    if (!skipRemovalCheck)
    {
        EngineString error;
        if (!CanRemoveComponent(component, -1, error))
        {
            ErrorStringObject(error.c_str(), id);
            return false;
        }
    }
    if (go->IsActiveInHierarchy())
    {
        component.Deactivate(2);
        if (!StillExists(id))
            return false;
    }
    component.OwnerDestructionStarted();
    if (!StillExists(id))
        return false;
    // The game object may have gone while the component was told.
    go = component.GetGameObjectPtr();
    const int index = go ? go->IndexOfComponent(&component) : -1;
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        go->DetachComponentAt(index);
    DeleteObject(&component);
    return true;
}

// Marks the subtree as being destroyed and tells its components; answers the
// number of objects the destruction list needs.
size_t MarkHierarchy(GameObject& go)
{
    if (go.IsActivating())
    {
        ErrorString(kGameObjectBeingActivated);
        return 0;
    }
    go.BeginDestruction();
    size_t count = size_t(go.GetComponentCount()) + 1;
    std::vector<GameObject*> children;
    ForEachChild(go, children);
    // A child's components, told of their destruction, may destroy a later
    // sibling at once: each child is looked up again before it is visited.
    std::vector<int32_t> childIDs;
    for (GameObject* child : children)
        childIDs.push_back(child->GetInstanceID());
    for (int32_t childID : childIDs)
        if (GameObject* child = CastToClass<GameObject>(FindObjectLocked(childID)))
            count += MarkHierarchy(*child);
    return count;
}

void AddToList(Object* object, DestructionList& list, size_t capacity)
{
    if (!object || list.objects.size() >= capacity)
        return;
    if (object->IsPersistent())
    {
        if (PersistentManagerServices* persistent = GetPersistentManager())
            persistent->ForgetObject(object->GetInstanceID(), 1);
        object->SetPersistentFlag(false);
    }
    list.objects.push_back(object);
}

// Children first, then the components, then the game object itself.
void FillPostOrder(GameObject& go, DestructionList& list, size_t capacity)
{
    if (go.IsActivating())
    {
        DetachFromFather(go);
        ErrorString(kGameObjectBeingActivated);
        return;
    }
    std::vector<GameObject*> children;
    ForEachChild(go, children);
    for (GameObject* child : children)
        FillPostOrder(*child, list, capacity);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        AddToList(go.GetComponentPtrAtIndex(i), list, capacity);
    AddToList(&go, list, capacity);
}
} // namespace

bool DestroyObjectChecked(Object* object, bool skipRemovalCheck)
{
    if (!object)
        return false;
    if (Component* component = CastToClass<Component>(object))
        return DestroyComponentChecked(*component, skipRemovalCheck);

    GameObject* go = CastToClass<GameObject>(object);
    if (!go)
    {
        if (object->IsDerivedFrom(kDestroyedAssetBundleClassID))
        {
            ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
                              "destroy an asset bundle.",
                              object->GetInstanceID());
            return false;
        }
        DeleteObject(object);
        return true;
    }
    if (IsImmediateDestroyForbidden())
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          go->GetInstanceID());
        return false;
    }
    if (go->IsDestroying())
    {
        ErrorStringObject(kMultipleDestroy, go->GetInstanceID());
        return false;
    }
    GameObject* father = FatherOf(*go);
    if (go->IsActivating() || (father && father->IsActivating()))
    {
        ErrorStringObject(kGameObjectBeingActivated, go->GetInstanceID());
        return false;
    }
    DestroyGameObjectHierarchy(*go);
    return true;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (!calls)
    {
        // Without the delayed calls (no player loop) nothing would run it
        // later: it goes now.
        DestroyObjectChecked(object, false);
        return;
    }
    calls->Schedule(&DestroyWhenDue, object ? object->GetInstanceID() : 0, delay, nullptr, 0.0f, nullptr,
                    kRunFixedFrameRate | kRunDynamicFrameRate);
}

void DestroyGameObjectHierarchy(GameObject& go)
{
    go.Deactivate(3);
    const size_t count = MarkHierarchy(go);
    DetachFromFather(go);
    DestructionList list;
    list.objects.reserve(count);
    if (count > 0)
        FillPostOrder(go, list, count);
    DestroyObjectsBatch(list);
}

void DestroyObjectsBatch(DestructionList& list)
{
    LockObjectTable();
    for (Object* object : list.objects)
        if (object)
            DeleteObjectUnlocked(object);
    UnlockObjectTable();
    list.objects.clear();
    list.objects.shrink_to_fit();
}

void DestroyObjectsByInstanceID(const int32_t* ids, size_t count)
{
    DestructionList list;
    // An id given twice is deleted once; its later entries stay empty.
    std::set<int32_t> seen;
    for (size_t i = 0; i < count; ++i)
        list.objects.push_back(seen.insert(ids[i]).second ? FindObjectLocked(ids[i]) : nullptr);
    DestroyObjectsBatch(list);
}

void SendMessageToAllActiveGameObjects(const MessageRecord& message, MessageArgument& data)
{
    std::set<int32_t> ids;
    const Korva::ActiveGameObjectLists lists = Korva::GetActiveGameObjectLists();
    for (Korva::GameObjectList* list : {lists.tagged, lists.untagged})
    {
        if (!list)
            continue;
        for (Korva::GameObjectListNode* n = list->head.next; n != &list->head; n = n->next)
            if (n->owner && n->owner->IsActiveInHierarchy())
                ids.insert(n->owner->GetInstanceID());
    }
    for (int32_t id : ids)
    {
        GameObject* go = CastToClass<GameObject>(FindObjectLocked(id));
        if (go && go->IsActiveInHierarchy())
        {
            MessageArgument copy = data;
            go->SendMessageToComponents(message, copy);
        }
    }
}

GameObject* FindGameObjectWithTag(int tag)
{
    const Korva::ActiveGameObjectLists lists = Korva::GetActiveGameObjectLists();
    if (!lists.tagged)
        return nullptr;
    for (Korva::GameObjectListNode* n = lists.tagged->head.next; n != &lists.tagged->head; n = n->next)
        if (n->owner && n->owner->GetTag() == tag)
            return n->owner;
    return nullptr;
}

void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& out)
{
    const Korva::ActiveGameObjectLists lists = Korva::GetActiveGameObjectLists();
    if (!lists.tagged)
        return;
    for (Korva::GameObjectListNode* n = lists.tagged->head.next; n != &lists.tagged->head; n = n->next)
        if (n->owner && n->owner->GetTag() == tag)
            out.push_back(n->owner);
}

void GetComponentsInChildren(GameObject& go, bool includeInactive, int classID, std::vector<Component*>& out)
{
    if (includeInactive || go.IsActiveInHierarchy())
    {
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (IsDerivedFrom(go.GetComponentClassIDAtIndex(i), classID))
                if (Component* c = go.GetComponentPtrAtIndex(i))
                    out.push_back(c);
    }
    std::vector<GameObject*> children;
    ForEachChild(go, children);
    for (GameObject* child : children)
        GetComponentsInChildren(*child, includeInactive, classID, out);
}

Component* GetComponentInParents(GameObject& go, int classID)
{
    for (GameObject* at = &go; at; at = FatherOf(*at))
        if (Component* c = at->FindComponentDerivedFrom(classID))
            return c;
    return nullptr;
}

Component* FindMainCamera()
{
    const int kMainCameraTag = 5;
    const int kCameraClassID = 20;
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* go : tagged)
    {
        Component* camera = go->FindComponentExact(kCameraClassID);
        Behaviour* behaviour = CastToClass<Behaviour>(camera);
        if (behaviour && behaviour->GetEnabled())
            return camera;
    }
    return nullptr;
}

Component* FindComponentOfClassOrScript(GameObject& go, int classID, Object* script)
{
    const int kScriptComponentClassID = 114;
    if (classID != kScriptComponentClassID)
        return go.FindComponentDerivedFrom(classID);
    const ComponentScriptServices& scripts = GetComponentScriptServices();
    if (!script || !scripts.getScriptClass || !scripts.getInstanceClass || !scripts.isSubclassOrSame)
        return nullptr;
    ManagedClassHandle wanted = scripts.getScriptClass(script);
    if (!wanted)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (go.GetComponentClassIDAtIndex(i) != kScriptComponentClassID)
            continue;
        Component* c = go.GetComponentPtrAtIndex(i);
        ManagedClassHandle own = c ? scripts.getInstanceClass(c) : nullptr;
        if (own && scripts.isSubclassOrSame(own, wanted))
            return c;
    }
    return nullptr;
}

EngineString GetObjectDescription(Object* object)
{
    if (!object)
        return "null";
    const ComponentScriptServices& scripts = GetComponentScriptServices();
    if (object->GetClassID() == 114)
    {
        Component* component = static_cast<Component*>(object);
        Object* script = scripts.getComponentScript ? scripts.getComponentScript(component) : nullptr;
        ManagedClassHandle klass = script && scripts.getScriptClass ? scripts.getScriptClass(script) : nullptr;
        std::string ns, name;
        if (klass && scripts.getClassName)
            scripts.getClassName(klass, ns, name);
        if (name.empty())
            return FormatString("%s (KorvaEngine.%s)", object->GetName(), object->GetClassName());
        return FormatString("%s (%s)", object->GetName(), (ns.empty() ? name : ns + "." + name).c_str());
    }
    return FormatString("%s (KorvaEngine.%s)", object->GetName(), object->GetClassName());
}

void ResetAndPostLoad(Object& object)
{
    object.Reset();
    object.ResetWithDefaults();
    object.PostLoad(0);
}
