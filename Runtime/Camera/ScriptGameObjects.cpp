/*
 * Adds components to game objects on behalf of scripts, by class name or by managed type, and
 * turns a failed add into a log entry and a null result. Both add functions note the game object's
 * id, let the shared engine calls fill an error text, and finish in ReportAdd.
 */
#include "Runtime/Camera/ScriptGameObjects.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"

namespace
{
// Logs a refused add. The add may have destroyed the game object (a script's
// Awake can), so the context is looked up again by id.
Korva::Component* ReportAdd(Korva::Component* added, int32_t gameObjectID, EngineString& error)
{
    // Success wins over any text left in error; a failure that gave no text for an existing game
    // object returns null without logging.
    if (added)
        return added;
    if (gameObjectID == 0 && error.empty())
        error = "Can't add component because there is no game object.";
    if (!error.empty())
        KORVA_LOG_AT(error.c_str(), kLogModeLog, ObjectFromInstanceID(gameObjectID) ? gameObjectID : 0);
    return nullptr;
}
} // namespace

Korva::GameObject* CreateGameObjectForScript(const char* name)
{
    return CreateGameObjectWithComponents(name ? name : "New Game Object", "Transform", nullptr);
}

Korva::Component* AddComponentForScript(Korva::GameObject* gameObject, const char* className)
{
    EngineString error;
    // Read before the add, since the pointer may no longer be valid afterwards; 0 stands for no
    // game object and selects ReportAdd's own message.
    const int32_t id = gameObject ? gameObject->GetInstanceID() : 0;
    Korva::Component* added = gameObject ? AddComponentByName(*gameObject, className, &error) : nullptr;
    return ReportAdd(added, id, error);
}

Korva::Component* AddComponentWithTypeForScript(Korva::GameObject* gameObject, ScriptingClassPtr klass,
                                                bool createScript)
{
    EngineString error;
    const int32_t id = gameObject ? gameObject->GetInstanceID() : 0;
    Korva::Component* added = nullptr;
    if (gameObject)
    {
        // The script-behaviour base itself is no script: it goes the engine
        // class way.
        ScriptingClassPtr behaviour = HasMonoManager() ? GetMonoManager().GetCommonClasses().monoBehaviour : nullptr;
        // Without a Mono manager behaviour is null, so this branch is skipped and the manager
        // calls inside it are not reached.
        if (klass && behaviour && klass != behaviour && IsScriptingSubclassOf(klass, behaviour))
        {
            MonoScript* script = nullptr;
            // With createScript the lookup is skipped, script stays null and a new one is made
            // below; a lookup that yields no MonoScript ends in the same creation.
            if (!createScript)
                script = CastToClass<MonoScript>(ObjectFromInstanceID(GetMonoManager().FindScriptByClass(klass)));
            if (!script)
                script = CreateMonoScriptForClass(klass);
            added = AddComponentChecked(*gameObject, MonoBehaviour::GetClassIDStatic(), script, &error);
        }
        else
        {
            // A null klass becomes -1 here without being looked up, and so takes the by-name route
            // together with types that have no engine class.
            const int classID = klass ? GetClassIDForScriptingClass(klass) : -1;
            // A type that maps to no engine class is refused under its name.
            added = classID != -1 ? AddComponentChecked(*gameObject, classID, nullptr, &error)
                                  : AddComponentByName(*gameObject, klass ? GetScriptingClassName(klass) : "", &error);
        }
    }
    return ReportAdd(added, id, error);
}
