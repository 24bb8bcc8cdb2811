#include "Runtime/Camera/ScriptGameObjects.h"

#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"

Korva::GameObject* CreateGameObjectForScript(const char* name)
{
    return CreateGameObjectWithComponents(name ? name : "New Game Object", "Transform", nullptr);
}

Korva::Component* AddComponentForScript(Korva::GameObject* gameObject, const char* className)
{
    EngineString error;
    Korva::Component* added = gameObject ? AddComponentByName(*gameObject, className, &error) : nullptr;
    if (!added)
    {
        if (!gameObject && error.empty())
            error = "Can't add component because there is no game object.";
        if (!error.empty())
            KORVA_LOG_AT(error.c_str(), kLogModeLog, gameObject ? gameObject->GetInstanceID() : 0);
    }
    return added;
}
