#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
MonoBoolean Object_CompareBaseObjectsInternal(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs)
{
    return CompareBaseObjects(lhs, rhs) ? 1 : 0;
}
} // namespace

void RegisterScriptingBridgeInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::CompareBaseObjectsInternal",
                                     Object_CompareBaseObjectsInternal);
}
