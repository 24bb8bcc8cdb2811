#pragma once

#include <cstdint>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

// The scripting bridge's names for the managed runtime's types. Native code
// outside Runtime/Mono uses these, never the runtime's own names.
typedef MonoObject* ScriptingObjectPtr;
typedef MonoClass* ScriptingClassPtr;
typedef MonoMethod* ScriptingMethodPtr;
typedef MonoString* ScriptingStringPtr;
typedef MonoArray* ScriptingArrayPtr;
typedef MonoException* ScriptingExceptionPtr;
typedef MonoImage* ScriptingImagePtr;
typedef MonoType* ScriptingTypePtr;
typedef MonoReflectionType* ScriptingTypeObjectPtr;
typedef MonoVTable* ScriptingVTablePtr;
typedef uint32_t ScriptingGCHandle;

// A typed null reference, for internal calls that have nothing to return.
inline ScriptingObjectPtr ScriptingNull(ScriptingClassPtr)
{
    return nullptr;
}
