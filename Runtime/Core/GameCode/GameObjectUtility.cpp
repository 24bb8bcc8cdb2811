/*
 * Builds game objects out of class ids and class names, and holds the process-wide conflict table
 * and hooks this relies on. Creation by name turns each name into a class id and adds it through
 * the class-id path, or hands it to the script hook when the name has no id. A failed addition
 * sends the half-built object to the installed destruction hook. Start-up code therefore has to
 * set the hooks and conflicts before the first creation that depends on them.
 */
#include "Runtime/Core/GameCode/GameObjectUtility.h"

#include <algorithm>
#include <cstdarg>
#include <map>
#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Null until the first pair is recorded and again after a clear, so readers test it before use.
std::map<int, std::vector<int>>* g_Conflicts = nullptr;
CheckedDestroyFunction g_CheckedDestroy = nullptr;
AddScriptComponentFunction g_AddScriptComponent = nullptr;
} // namespace

const std::vector<int>& GetConflictingClasses(int classID)
{
    static const std::vector<int> none;
    if (!g_Conflicts)
        return none;
    // Using find keeps a mere query from inserting an empty entry. The returned reference points
    // into the table, so it must not be kept across ClearConflictingClasses.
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
    // The pair is stored both ways so that a query from either side finds it: (5, 9) puts 9 under
    // 5 and 5 under 9. With equal ids both references name one vector, and this second search
    // stops a duplicate.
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
        CastToClass<Korva::Component>(CreateObjectFromClassID(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (!component)
    {
        if (error)
            *error = (std::string("The component class ") + ClassIDToName(classID).c_str() + " has no factory").c_str();
        return nullptr;
    }
    // Resetting before attaching means the game object never receives a component that has not
    // been reset.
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
    // The first name is the named parameter and the rest come from va_arg, so "A", "B", null adds
    // A, then B, then stops. A null first name gives an object with no components added here.
    for (const char* className = componentClassName; className; className = va_arg(args, const char*))
    {
        EngineString error;
        int classID = ClassIDFromCString(className);
        Korva::Component* added = nullptr;
        if (classID != -1)
            added = AddComponentByClassID(*gameObject, classID, nullptr, &error);
        else if (g_AddScriptComponent)
            added = g_AddScriptComponent(*gameObject, className, &error);
        if (!added)
        {
            ErrorString(std::string("Could not create game object '") + (name ? name : "") + "' with component '" +
                        className + "'" + (error.empty() ? std::string() : ": " + std::string(error.c_str())));
            ok = false;
            break;
        }
    }
    // Placed ahead of the failure branch so that both exits have ended the argument list.
    va_end(args);
    if (!ok)
    {
        DestroyObjectByRules(gameObject);
        return nullptr;
    }
    // Activation waits until all the named components are attached.
    gameObject->Activate();
    return gameObject;
}

void SetAddScriptComponentFunction(AddScriptComponentFunction function)
{
    g_AddScriptComponent = function;
}

void SetCheckedDestroyFunction(CheckedDestroyFunction function)
{
    g_CheckedDestroy = function;
}

bool DestroyObjectByRules(Object* object)
{
    if (!object)
        return false;
    if (!g_CheckedDestroy)
    {
        ErrorStringObject(std::string("Cannot destroy ") + object->GetClassName() + " '" + object->GetName() +
                              "': the player runtime's destruction is not installed",
                          object->GetInstanceID());
        return false;
    }
    // Passing false leaves the hook's removal check in force.
    return g_CheckedDestroy(object, false);
}
