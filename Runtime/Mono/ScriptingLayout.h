#pragma once

#include <cstddef>

#include "Runtime/Mono/ScriptingTypes.h"

// Byte offsets of the managed layouts that native code reads directly. They
// are the runtime's own and differ by architecture, so they are measured
// from live objects when the runtime starts and from the engine's Object
// class once the engine assembly is loaded; nothing here is a fixed number.
struct ScriptingLayout
{
    size_t objectHeaderSize = 0;  // first instance field and boxed payload
    size_t arrayDataOffset = 0;   // element 0 of a one-dimensional array
    size_t stringCharsOffset = 0; // first UTF-16 unit of a string
    // The two link fields of a managed engine object; 0 until known.
    size_t instanceIDOffset = 0;
    size_t cachedPtrOffset = 0;
};

extern ScriptingLayout g_ScriptingLayout;

// Measures the object, array and string layouts; needs a running domain.
void MeasureScriptingLayout();
// Looks the link fields of "KorvaEngine"."Object" up by name and checks
// their types and sizes against the native side; logs and answers false on
// a mismatch, leaving the offsets at 0.
bool MeasureEngineObjectLayout(ScriptingClassPtr engineObjectClass);

// A managed value type or record that native code reads as a native struct:
// its instance fields by name with the native offsets, and the native size.
struct ManagedRecordField
{
    const char* name;
    size_t nativeOffset;
};

// Checks the runtime's layout of a managed record against the native one:
// same unboxed size, each named field at its native offset. Logs one error
// naming the record and answers false when they differ.
bool CheckManagedRecordLayout(ScriptingClassPtr klass, size_t nativeSize, const ManagedRecordField* fields,
                              size_t fieldCount);

// Whether the loaded engine assembly lays a record out as the native one,
// checked once per class the runtime hands out (a reload gives new ones).
struct ManagedRecordCheck
{
    ScriptingClassPtr checkedClass = nullptr;
    bool matches = false;
};

// Looks the engine class `className` up and checks its layout against the
// native record (again only when the runtime hands out another class);
// raises the engine's exception "The managed <name> does not match the
// engine's record" when it differs. Bindings call it before they write a
// record into managed memory.
void RequireManagedRecordLayout(ManagedRecordCheck& check, const char* className, size_t nativeSize,
                                const ManagedRecordField* fields, size_t fieldCount);
