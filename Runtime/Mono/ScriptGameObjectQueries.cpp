/*
 * Answers two script calls about tags: whether a game object carries a tag, and which object can
 * be found by one. Both turn the tag name into a number through TagNameToNumber first, so an
 * undefined name raises before tags are compared or searched.
 */
#include "Runtime/Mono/ScriptGameObjectQueries.h"

#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"

int TagNameToNumber(ScriptingStringPtr name)
{
    const std::string text = name ? ScriptingStringToStdString(name) : std::string();
    // A null string skips the lookup and takes -1, the same value as an undefined name, so both
    // reach the raise below.
    const int tag = name ? TagFromName(text.c_str()) : -1;
    if (tag == -1)
        RaiseKorvaException("Tag: %s is not defined!", text.c_str());
    return tag;
}

namespace
{
MonoBoolean GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    Korva::GameObject& go = *static_cast<Korva::GameObject*>(ScriptingObjectToObjectOrThrow(self, 1));
    return TagNameToNumber(tag) == go.GetTag();
}

ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    Korva::GameObject* found = FindGameObjectWithTag(TagNameToNumber(tag));
    // When no object has the tag the script gets null, not an exception.
    return found ? GetOrCreateManagedWrapper(found) : nullptr;
}
} // namespace

void RegisterScriptGameObjectQueryInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::CompareTag", GameObject_CompareTag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::FindGameObjectWithTag", GameObject_FindGameObjectWithTag);
}
