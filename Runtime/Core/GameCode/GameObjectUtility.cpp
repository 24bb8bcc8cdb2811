#include "Runtime/Core/GameCode/GameObjectUtility.h"

#include <algorithm>
#include <cstdarg>
#include <map>
#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::map<int, std::vector<int>>* g_Conflicts = nullptr;
DelayedDestroyFunction g_DelayedDestroy = nullptr;

void CollectSubtree(Korva::GameObject& root, std::vector<Korva::GameObject*>& out)
{
    out.push_back(&root);
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    Korva::Component* transform = root.GetTransformPtr();
    if (!access || !transform)
        return;
    for (int i = 0; i < access->getChildCount(transform); ++i)
        if (Korva::GameObject* child = access->getChildGameObject(transform, i))
            CollectSubtree(*child, out);
}
} // namespace

const std::vector<int>& GetConflictingClasses(int classID)
{
    static const std::vector<int> none;
    if (!g_Conflicts)
        return none;
    auto it = g_Conflicts->find(classID);
    return it == g_Conflicts->end() ? none : it->second;
}

void AddConflictingClasses(int classID, int otherClassID)
{
    if (!g_Conflicts)
        g_Conflicts = new std::map<int, std::vector<int>>();
    std::vector<int>& a = (*g_Conflicts)[classID];
    if (std::find(a.begin(), a.end(), otherClassID) == a.end())
        a.push_back(otherClassID);
    std::vector<int>& b = (*g_Conflicts)[otherClassID];
    if (std::find(b.begin(), b.end(), classID) == b.end())
        b.push_back(classID);
}

void ClearConflictingClasses()
{
    delete g_Conflicts;
    g_Conflicts = nullptr;
}

Korva::Component* AddComponentByClassID(Korva::GameObject& gameObject, int classID, Object* script, EngineString* error)
{
    if (!IsDerivedFrom(classID, Korva::Component::GetClassIDStatic()))
    {
        if (error)
            *error = ("Class id " + std::to_string(classID) + " (" + ClassIDToName(classID).c_str() +
                      ") is not a registered component class")
                         .c_str();
        return nullptr;
    }
    if (Korva::Component* conflict = gameObject.FindComponentInConflict(classID))
    {
        if (error)
            *error =
                (std::string("The component ") + ClassIDToName(classID).c_str() + " cannot be added to game object '" +
                 gameObject.GetName() + "': it conflicts with its " + conflict->GetClassName())
                    .c_str();
        return nullptr;
    }
    Korva::Component* component =
        dynamic_korva_cast<Korva::Component>(CreateObjectFromClassID(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (!component)
    {
        if (error)
            *error = (std::string("The component class ") + ClassIDToName(classID).c_str() + " has no factory").c_str();
        return nullptr;
    }
    component->Reset();
    gameObject.AttachComponent(*component);
    return component;
}

Korva::GameObject* CreateGameObjectWithComponents(const char* name, const char* componentClassName, ...)
{
    Korva::GameObject* gameObject = static_cast<Korva::GameObject*>(
        CreateObjectFromClassID(Korva::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!gameObject)
        return nullptr;
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->PostLoad(4);

    va_list args;
    va_start(args, componentClassName);
    bool ok = true;
    for (const char* className = componentClassName; className; className = va_arg(args, const char*))
    {
        EngineString error;
        int classID = ClassIDFromCString(className);
        if (classID == -1 || !AddComponentByClassID(*gameObject, classID, nullptr, &error))
        {
            ErrorString(std::string("Could not create game object '") + (name ? name : "") + "' with component '" +
                        className + "'" + (error.empty() ? std::string() : ": " + std::string(error.c_str())));
            ok = false;
            break;
        }
    }
    va_end(args);
    if (!ok)
    {
        DestroyObjectChecked(gameObject, 0);
        return nullptr;
    }
    gameObject->Activate();
    return gameObject;
}

void SetDelayedDestroyFunction(DelayedDestroyFunction function)
{
    g_DelayedDestroy = function;
}

void DestroyObjectChecked(Object* object, float delay)
{
    if (!object)
        return;
    if (delay > 0 && g_DelayedDestroy)
    {
        g_DelayedDestroy(object, delay);
        return;
    }
    if (IsImmediateDestroyForbidden())
    {
        ErrorStringObject(std::string("Immediate destruction is forbidden inside physics and animation callbacks: ") +
                              object->GetClassName() + " '" + object->GetName() + "' was not destroyed",
                          object->GetInstanceID());
        return;
    }

    if (Korva::GameObject* gameObject = dynamic_korva_cast<Korva::GameObject>(object))
    {
        if (gameObject->IsActivating())
        {
            ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.",
                              gameObject->GetInstanceID());
            return;
        }
        gameObject->Deactivate(0);
        std::vector<Korva::GameObject*> subtree;
        CollectSubtree(*gameObject, subtree);
        const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
        if (Korva::Component* transform = gameObject->GetTransformPtr())
            if (access && access->detachFromFather)
                access->detachFromFather(transform);
        for (Korva::GameObject* go : subtree)
            go->BeginDestruction();
        // Components first (each by id: a destruction callback may already
        // have destroyed one), then the game objects.
        for (Korva::GameObject* go : subtree)
        {
            std::vector<int32_t> componentIDs;
            for (const auto& pair : go->GetComponentContainer())
                componentIDs.push_back(pair.component.GetInstanceID());
            for (int32_t id : componentIDs)
                DeleteObject(FindObjectUnlocked(id));
        }
        for (Korva::GameObject* go : subtree)
            DeleteObject(go);
        return;
    }

    if (Korva::Component* component = dynamic_korva_cast<Korva::Component>(object))
    {
        if (Korva::GameObject* owner = component->GetGameObjectPtr())
        {
            if (owner->IsActivating())
            {
                ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.",
                                  owner->GetInstanceID());
                return;
            }
            int index = owner->IndexOfComponent(component);
            if (owner->IsActiveInHierarchy())
                component->Deactivate(0);
            if (index >= 0)
                owner->DetachComponentAt(index);
        }
    }
    DeleteObject(object);
}
