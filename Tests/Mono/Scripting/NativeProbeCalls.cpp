/*
 * Native bodies for calls made by test scripts: they raise various managed exceptions, pass
 * strings and structs across the boundary, resolve wrappers and force a collection.
 * RegisterNativeProbeCalls binds them to their managed names, which must happen before a script
 * calls one. Some raising bodies hold a DestructorProbe, whose count shows that C++ locals were
 * destroyed although the body ended in a raise.
 */
#include "Runtime/Core/BaseClasses/BaseObject.h"
// Internal calls of the test scripts' NativeProbe class, registered through
// the raising-safe outer entry like every engine internal call.

#include <mono/metadata/mono-gc.h>

#include <string>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Has external linkage so that other test files can read it. Nothing here resets it, so compare
// against an earlier value.
int g_ProbeDestructorsRun = 0;

namespace
{
// Crosses to scripts as raw memory, so its three floats must match the managed struct's layout.
struct ProbeVector3
{
    float x, y, z;
};

// Proves that the native body's destructors run before the raise.
struct DestructorProbe
{
    ~DestructorProbe() { ++g_ProbeDestructorsRun; }
};

void RaiseNullReference(ScriptingStringPtr text)
{
    DestructorProbe probe;
    std::string message = ScriptingStringToStdString(text);
    // The fixed format keeps percent signs in the script's text from being read as conversions.
    RaiseNullReferenceException("%s", message.c_str());
}

void RaiseArgument(ScriptingStringPtr text)
{
    DestructorProbe probe;
    RaiseArgumentException("bad argument '%s'", ScriptingStringToStdString(text).c_str());
}

void RaiseIndex(int index)
{
    RaiseIndexOutOfRangeException("index %d is out of range", index);
}

// The script chooses the message length: 5 gives "kkkkk".
void RaiseKorva(int length)
{
    std::string text((size_t)length, 'k');
    RaiseKorvaException("%s", text.c_str());
}

void RaiseNullObject()
{
    RaiseNullObjectException(nullptr);
}

int RequireNonNullLength(ScriptingStringPtr text)
{
    // A null string raises in the inner call, before its length is read.
    return GetScriptingStringLength(RequireNonNull(text));
}

ScriptingStringPtr RoundTrip(ScriptingStringPtr text)
{
    return CreateScriptingStringFromStd(ScriptingStringToStdString(text));
}

ProbeVector3 MakeVector(float x, float y, float z)
{
    return ProbeVector3{x, y, z};
}

// Returns the struct through a pointer, where MakeVector returns it by value.
void INTERNAL_get_vector(ProbeVector3* value)
{
    *value = ProbeVector3{4.0f, 5.5f, -6.0f};
}

// A full collection, which moves the young objects it keeps.
void CollectEverything()
{
    // Naming the oldest generation makes the collection cover the younger ones too.
    mono_gc_collect(mono_gc_max_generation());
}

int ResolveOrThrow(ScriptingObjectPtr wrapper)
{
    NativeObject* object = ScriptingObjectToObjectOrThrow(wrapper, 0);
    // No null check is needed, as an unresolved wrapper has already raised.
    return object->GetInstanceID();
}
} // namespace

void RegisterNativeProbeCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::RaiseNullReference", RaiseNullReference);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::RaiseArgument", RaiseArgument);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::RaiseIndex", RaiseIndex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::RaiseKorva", RaiseKorva);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::RaiseNullObject", RaiseNullObject);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::RequireNonNullLength", RequireNonNullLength);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::RoundTrip", RoundTrip);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::MakeVector", MakeVector);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::INTERNAL_get_vector", INTERNAL_get_vector);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.NativeProbe::ResolveOrThrow", ResolveOrThrow);
    // Bound to the Collector class, unlike the calls above.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaTests.Collector::CollectEverything", CollectEverything);
}
