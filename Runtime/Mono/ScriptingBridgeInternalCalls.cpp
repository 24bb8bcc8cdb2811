/*
 * Exposes object comparison and destruction to scripts as internal calls. The destroy wrappers
 * turn a managed reference into an instance id or a native object before they call the object
 * services. The registration function binds the wrappers to their managed names, then runs the
 * registrations of the other script services.
 */
#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptGameObjectQueries.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
MonoBoolean Object_CompareBaseObjectsInternal(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs)
{
    return CompareBaseObjects(lhs, rhs) ? 1 : 0;
}

void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    // A null reference becomes id 0 and is still passed on.
    ScriptDestroyObject(object ? GetScriptingObjectInstanceID(object) : 0, delay);
}

void Object_DestroyImmediate(ScriptingObjectPtr object, MonoBoolean)
{
    // Does nothing when the reference yields no native object; the MonoBoolean has no effect.
    if (Object* native = ScriptingObjectToObject(object, 0))
        DestroyObjectImmediateFromScript(native);
}
} // namespace

void RegisterScriptingBridgeInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::CompareBaseObjectsInternal",
                                     Object_CompareBaseObjectsInternal);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::Destroy", Object_Destroy);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::DestroyImmediate", Object_DestroyImmediate);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::DestroyObject", Object_Destroy);
    RegisterScriptBehaviourInternalCalls();
    RegisterScriptObjectServiceInternalCalls();
    RegisterScriptGameObjectQueryInternalCalls();
}
