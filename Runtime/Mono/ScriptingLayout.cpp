/*
 * Measures where the runtime places data inside managed objects and verifies that managed records
 * have the layout native code expects. MeasureScriptingLayout has to run first, because the engine
 * object check and the record check both use the header size it stores in g_ScriptingLayout.
 * Lookup and layout mismatches are logged and answered with false; RequireManagedRecordLayout
 * turns a failed check into a managed exception.
 */
#include "Runtime/Mono/ScriptingLayout.h"

#include <mono/metadata/metadata.h>

#include <cstdint>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"

ScriptingLayout g_ScriptingLayout;

void MeasureScriptingLayout()
{
    MonoDomain* domain = mono_domain_get();
    MonoArray* probe = mono_array_new(domain, mono_get_byte_class(), 1);
    // The address of element 0 minus the object's start gives the offset. Index 0 makes the
    // element size irrelevant, so the result serves arrays of other element types too.
    g_ScriptingLayout.arrayDataOffset = (size_t)((char*)mono_array_addr_with_size(probe, 1, 0) - (char*)probe);

    MonoString* text = mono_string_new(domain, "x");
    g_ScriptingLayout.stringCharsOffset = (size_t)((char*)mono_string_chars(text) - (char*)text);

    int32_t value = 0x1234;
    // Only the distance from the box to its payload matters here; the boxed number is never read.
    MonoObject* boxed = mono_value_box(domain, mono_get_int32_class(), &value);
    g_ScriptingLayout.objectHeaderSize = (size_t)((char*)mono_object_unbox(boxed) - (char*)boxed);
}

namespace
{
// Writes offset only on success. The offset counts from the object's start, header included.
bool FieldOffset(ScriptingClassPtr klass, const char* name, int expectedType, size_t& offset)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (!field)
    {
        ErrorString(std::string("The managed engine object has no field ") + name);
        return false;
    }
    int type = mono_type_get_type(mono_field_get_type(field));
    if (type != expectedType)
    {
        ErrorString(std::string("The managed engine object's field ") + name + " has an unexpected type");
        return false;
    }
    offset = mono_field_get_offset(field);
    return true;
}
} // namespace

bool MeasureEngineObjectLayout(ScriptingClassPtr engineObjectClass)
{
    // Cleared first so that a failed measurement after a reload does not leave offsets of the
    // former class in use.
    g_ScriptingLayout.instanceIDOffset = 0;
    g_ScriptingLayout.cachedPtrOffset = 0;
    if (!engineObjectClass)
        return false;
    // Both offsets stay in locals until every check has passed, so the layout never holds one link
    // field without the other.
    size_t idOffset = 0, ptrOffset = 0;
    if (!FieldOffset(engineObjectClass, "m_InstanceID", MONO_TYPE_I4, idOffset) ||
        !FieldOffset(engineObjectClass, "m_CachedNativePointer", MONO_TYPE_I, ptrOffset))
        return false;
    // The native pointer field must hold a native pointer, and both fields
    // must lie inside the instance.
    int32_t alignment = 0;
    // The instance size includes the header, as field offsets do, so the two compare directly: a
    // pointer at 16 ends at 24 on a 64-bit platform and fits an instance of 32 bytes.
    int32_t instanceSize = mono_class_instance_size(engineObjectClass);
    if (mono_type_size(mono_field_get_type(mono_class_get_field_from_name(engineObjectClass, "m_CachedNativePointer")),
                       &alignment) != (int)sizeof(void*) ||
        idOffset < g_ScriptingLayout.objectHeaderSize || ptrOffset + sizeof(void*) > (size_t)instanceSize)
    {
        ErrorString("The managed engine object's link fields do not match the native layout");
        return false;
    }
    g_ScriptingLayout.instanceIDOffset = idOffset;
    g_ScriptingLayout.cachedPtrOffset = ptrOffset;
    return true;
}

bool CheckManagedRecordLayout(ScriptingClassPtr klass, size_t nativeSize, const ManagedRecordField* fields,
                              size_t fieldCount)
{
    if (!klass)
        return false;
    std::string name = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
    // Offsets of a value type's fields count from the boxed object's start.
    size_t base = mono_class_is_valuetype(klass) ? g_ScriptingLayout.objectHeaderSize : 0;
    uint32_t alignment = 0;
    // The value size already leaves out the header, while the instance size contains it and needs
    // it subtracted.
    size_t managedSize = mono_class_is_valuetype(klass)
                             ? (size_t)mono_class_value_size(klass, &alignment)
                             : (size_t)mono_class_instance_size(klass) - g_ScriptingLayout.objectHeaderSize;
    if (managedSize != nativeSize)
    {
        ErrorString("The managed record " + name + " has " + std::to_string(managedSize) +
                    " bytes where native code expects " + std::to_string(nativeSize));
        return false;
    }
    for (size_t i = 0; i < fieldCount; ++i)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, fields[i].name);
        // For a value type with a 16-byte header, a field at 20 becomes 4. A missing field gives
        // the largest size_t, which equals no real native offset, and is reported like a misplaced
        // one.
        size_t offset = field ? (size_t)mono_field_get_offset(field) - base : (size_t)-1;
        if (offset != fields[i].nativeOffset)
        {
            ErrorString("The managed record " + name + " does not place field " + fields[i].name +
                        " where native code expects it");
            return false;
        }
    }
    return true;
}

void RequireManagedRecordLayout(ManagedRecordCheck& check, const char* className, size_t nativeSize,
                                const ManagedRecordField* fields, size_t fieldCount)
{
    ScriptingClassPtr klass = GetMonoManager().GetEngineClass(className, true);
    // A failed result is kept as well, so a mismatch is logged once per class but raised on each
    // call. A class that is null from the start equals the initial checkedClass, skips the check
    // and raises because matches is still false.
    if (klass != check.checkedClass)
    {
        check.checkedClass = klass;
        check.matches = klass && CheckManagedRecordLayout(klass, nativeSize, fields, fieldCount);
    }
    if (!check.matches)
        RaiseKorvaException("The managed %s does not match the engine's record", className);
}
