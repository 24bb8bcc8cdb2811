/*
 * Carries values between native and managed code: object wrappers, strings, arrays, GC handles,
 * class and method queries, and constructor calls. A wrapper and its engine object are linked both
 * ways, by a cached pointer and an instance id in the wrapper and by a reference in the object,
 * and BindManagedWrapper makes that link under the object-table lock. Strings pass through a short
 * ASCII path or a full conversion, and text for the runtime is checked as UTF-8 first. Many
 * helpers answer null input with null, zero or an empty value, so calls can be chained.
 */
#include "Runtime/Mono/ScriptingUtility.h"

#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/reflection.h>

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/PlatformString.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"

// ---- The managed-object link ------------------------------------------------

NativeObject* ScriptingObjectToObject(ScriptingObjectPtr wrapper, int classID)
{
    if (!wrapper)
        return nullptr;
    // The quick path for a linked wrapper; classID plays a part only when the object has to be
    // found by its id.
    if (void* cached = GetCachedNativePointer(wrapper))
        return (NativeObject*)cached;
    IScriptingObjectModel* model = GetScriptingObjectModel();
    int instanceID = GetScriptingObjectInstanceID(wrapper);
    if (!model || instanceID == 0)
        return nullptr;
    // The cached pointer is empty, but the id may still lead to an object, which the model can
    // load from its file.
    NativeObject* object = model->ObjectFromInstanceID(instanceID);
    if (object && model->IsDerivedFrom(model->GetClassID(object), classID))
        return object;
    return nullptr;
}

NativeObject* ScriptingObjectToObjectOrThrow(ScriptingObjectPtr wrapper, int classID)
{
    NativeObject* object = ScriptingObjectToObject(wrapper, classID);
    // A null wrapper, an id that leads nowhere and an object of another class all end in the same
    // exception.
    if (!object)
        RaiseNullObjectException(wrapper);
    return object;
}

bool IsScriptingObjectAlive(ScriptingObjectPtr wrapper)
{
    if (!wrapper)
        return false;
    if (GetCachedNativePointer(wrapper))
        return true;
    // kClassIDObject is the root class, so the class test does not narrow the search. A non-null
    // result also proves that the model exists, which the return statement relies on.
    NativeObject* object = ScriptingObjectToObject(wrapper, kClassIDObject);
    // A script behaviour counts as destroyed once its cached pointer is
    // cleared, even while its id still resolves.
    return object && GetScriptingObjectModel()->GetClassID(object) != kClassIDMonoBehaviour;
}

bool CompareBaseObjects(ScriptingObjectPtr a, ScriptingObjectPtr b)
{
    bool aDead = !IsScriptingObjectAlive(a);
    bool bDead = !IsScriptingObjectAlive(b);
    // A destroyed object equals null and any other destroyed object, but no living one: dead and
    // dead gives true, dead and alive gives false. Ids are compared only when both are alive.
    if (aDead || bDead)
        return aDead == bDead;
    return GetScriptingObjectInstanceID(a) == GetScriptingObjectInstanceID(b);
}

ScriptingObjectPtr BindManagedWrapper(ScriptingObjectPtr wrapper, NativeObject* object)
{
    IScriptingObjectModel* model = GetScriptingObjectModel();
    if (!wrapper || !object || !model)
        return nullptr;
    // Held across the check and the link, so two threads cannot both find the object without a
    // wrapper and each bind their own. The result may therefore be an older wrapper than the one
    // passed in, and callers must go on with the result.
    ScriptingObjectTableLock lock;
    if (ScriptingObjectPtr existing = model->GetCachedScriptingObject(object))
        return existing;
    SetCachedNativePointer(wrapper, object);
    SetScriptingObjectInstanceID(wrapper, model->GetInstanceID(object));
    // Done last, so a wrapper reached through the object already has its pointer and id.
    model->SetCachedScriptingObject(object, wrapper);
    return wrapper;
}

ScriptingObjectPtr GetOrCreateManagedWrapper(NativeObject* object)
{
    IScriptingObjectModel* model = GetScriptingObjectModel();
    if (!object || !model)
        return nullptr;
    // A first look without the lock avoids creating a wrapper for nothing; BindManagedWrapper
    // looks again under the lock.
    if (ScriptingObjectPtr existing = model->GetCachedScriptingObject(object))
        return existing;
    int classID = model->GetClassID(object);
    // All script behaviours share this class id, so it cannot tell which managed class to create;
    // they get a wrapper here only if one is linked already.
    if (classID == kClassIDMonoBehaviour)
        return nullptr;
    ScriptingObjectPtr wrapper = CreateScriptingObjectForClassID(classID);
    if (!wrapper)
        return nullptr;
    // If another thread linked a wrapper in the meantime, that one is returned and the new one is
    // left to the garbage collector.
    return BindManagedWrapper(wrapper, object);
}

ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID)
{
    IScriptingObjectModel* model = GetScriptingObjectModel();
    if (instanceID == 0 || !model)
        return nullptr;
    return GetOrCreateManagedWrapper(model->ObjectFromInstanceID(instanceID));
}

// The address of the handle is stored in the object as the address of the native record, so the
// handle must be the record's first member and the record must stay in place while the object is
// in use.
ScriptingObjectPtr GetOrCreateHeldScriptingObject(ScriptingGCHandle* holder, ScriptingClassPtr klass)
{
    if (*holder)
    {
        if (ScriptingObjectPtr target = ScriptingGCHandleGetTarget(*holder))
            return target;
        // The handle no longer has a target; it is freed before its slot is used for a new one.
        ScriptingGCHandleRelease(*holder);
        *holder = 0;
    }
    // This only allocates; no managed constructor runs.
    ScriptingObjectPtr object = CreateScriptingInstance(klass);
    if (!object)
        return nullptr;
    *holder = ScriptingGCHandleNew(object);
    // The first instance field holds the native record's address.
    *(void**)((char*)object + g_ScriptingLayout.objectHeaderSize) = holder;
    return object;
}

// ---- Strings -----------------------------------------------------------------

namespace
{
const size_t kAsciiFastPathUnits = 256;
}

bool IsAsciiUTF16(const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (units[i] >= 128)
            return false;
    return true;
}

// Adds no terminator, and on false the units before the first non-ASCII one have already been
// written, so the destination is meaningful only on true.
bool CopyAsciiUTF16(char* destination, const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = (char)units[i];
    }
    return true;
}

std::string ScriptingStringToStdString(ScriptingStringPtr string)
{
    if (!string)
        return std::string();
    size_t length = (size_t)mono_string_length(string);
    const uint16_t* units = (const uint16_t*)mono_string_chars(string);
    // Exactly 256 units still fit, because the string is built from a length and needs no
    // terminator in the buffer.
    if (length <= kAsciiFastPathUnits)
    {
        char buffer[kAsciiFastPathUnits];
        if (CopyAsciiUTF16(buffer, units, length))
            return std::string(buffer, length);
    }
    // The whole length is converted: a managed string may hold NULs.
    const EngineString utf8 = UTF16ToUTF8(reinterpret_cast<const char16_t*>(units), length);
    return std::string(utf8.data(), utf8.size());
}

EngineString ScriptingStringToEngineString(ScriptingStringPtr string)
{
    std::string text = ScriptingStringToStdString(string);
    return EngineString(text.data(), text.size());
}

bool IsValidUTF8(const char* text, size_t length)
{
    const unsigned char* p = (const unsigned char*)text;
    const unsigned char* end = p + length;
    while (p < end)
    {
        unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more;
        uint32_t value;
        // C0 and C1 could only start overlong forms of ASCII, and leads from F5 up would pass the
        // last code point. With C2 as the lowest lead, a two-byte form is at least 0x80 and needs
        // no check for overlong forms later.
        if (c >= 0xC2 && c <= 0xDF)
            more = 1, value = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, value = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, value = c & 0x07;
        else
            return false;
        // The sequence is cut off by the end of the text; this has to be known before p[i] is
        // read.
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // For E2 82 AC the value starts at 2, becomes 130 and then 8364, which is 0x20AC, the
            // euro sign. ED A0 80 gives 0xD800 and falls to the surrogate test below.
            value = (value << 6) | (p[i] & 0x3F);
        }
        p += more;
        // Overlong forms, surrogates and values past the last code point.
        if ((more == 2 && value < 0x800) || (more == 3 && value < 0x10000) || (value >= 0xD800 && value <= 0xDFFF) ||
            value > 0x10FFFF)
            return false;
    }
    return true;
}

ScriptingStringPtr CreateScriptingStringWithLength(const char* text, size_t length)
{
    MonoDomain* domain = mono_domain_get();
    // This runtime quietly drops bytes it cannot decode; text that is not
    // valid UTF-8 becomes the empty string instead, never a mangled one.
    MonoString* result =
        text && IsValidUTF8(text, length) ? mono_string_new_len(domain, text, (unsigned)length) : nullptr;
    // Null text, invalid text and a failed creation all give the empty string, so the managed side
    // gets a string to work with.
    return result ? result : mono_string_empty(domain);
}

ScriptingStringPtr CreateScriptingString(const char* utf8)
{
    return utf8 ? CreateScriptingStringWithLength(utf8, std::strlen(utf8)) : mono_string_empty(mono_domain_get());
}

ScriptingStringPtr CreateScriptingStringFromStd(const std::string& text)
{
    // The size is passed along, so NULs inside the text survive, unlike in CreateScriptingString,
    // which stops at the first one.
    return CreateScriptingStringWithLength(text.data(), text.size());
}

ScriptingStringPtr CreateScriptingStringFromEngine(const EngineString& text)
{
    return CreateScriptingStringWithLength(text.data(), text.size());
}

ScriptingStringPtr CreateScriptingStringFromCString(const char* text)
{
    return CreateScriptingString(text);
}

ScriptingStringPtr CreateScriptingStringFromUTF16(const uint16_t* units, size_t count)
{
    MonoDomain* domain = mono_domain_get();
    // The count is in 16-bit units, not bytes, and the units go to the runtime unchecked.
    MonoString* result = units ? mono_string_new_utf16(domain, (const mono_unichar2*)units, (int32_t)count) : nullptr;
    return result ? result : mono_string_empty(domain);
}

int GetScriptingStringLength(ScriptingStringPtr string)
{
    return string ? mono_string_length(string) : 0;
}

ScriptingArrayPtr StringVectorToScriptingArray(const std::vector<std::string>& strings)
{
    ScriptingArrayPtr array = CreateScriptingArray(mono_get_string_class(), strings.size());
    for (size_t i = 0; i < strings.size(); ++i)
    {
        // Each new string may collect; the array is held on this frame.
        ScriptingStringPtr text = CreateScriptingStringFromStd(strings[i]);
        SetScriptingArrayElementObject(array, i, (ScriptingObjectPtr)text);
    }
    return array;
}

// ---- Arrays ------------------------------------------------------------------

void SetScriptingArrayElementObject(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr value)
{
    // The store goes through the write barrier so that the garbage collector learns of the new
    // reference. The element size is that of a pointer, so this suits arrays of references only,
    // not arrays of structs or numbers.
    mono_gc_wbarrier_set_arrayref(array, ScriptingArrayElementAddress(array, index, sizeof(void*)), value);
}

ScriptingArrayPtr CreateScriptingArray(ScriptingClassPtr elementClass, size_t length)
{
    return mono_array_new(mono_domain_get(), elementClass, (uintptr_t)length);
}

ScriptingArrayPtr CreateScriptingArray2D(ScriptingClassPtr elementClass, size_t length0, size_t length1)
{
    uintptr_t lengths[2] = {length0, length1};
    // Rank 2 makes a true rectangular array, T[,] in C#, not an array of arrays; null for the
    // lower bounds starts both dimensions at 0.
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 2), lengths, nullptr);
}

ScriptingArrayPtr CreateScriptingArray3D(ScriptingClassPtr elementClass, size_t length0, size_t length1, size_t length2)
{
    uintptr_t lengths[3] = {length0, length1, length2};
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 3), lengths, nullptr);
}

// ---- GC handles ----------------------------------------------------------------

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    // The 1 asks for pinning: the object stays alive and at its address until
    // ScriptingGCHandleRelease is called for this handle.
    return mono_gchandle_new(object, 1);
}

void ScriptingGCHandleRelease(ScriptingGCHandle handle)
{
    // 0 stands for no handle, so a holder that was never filled can be released.
    if (handle)
        mono_gchandle_free(handle);
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return handle ? mono_gchandle_get_target(handle) : nullptr;
}

// ---- Classes and methods -------------------------------------------------------

const char* GetScriptingClassName(ScriptingClassPtr klass)
{
    return klass ? mono_class_get_name(klass) : "";
}

const char* GetScriptingClassNamespace(ScriptingClassPtr klass)
{
    return klass ? mono_class_get_namespace(klass) : "";
}

ScriptingClassPtr GetScriptingParentClass(ScriptingClassPtr klass)
{
    return klass ? mono_class_get_parent(klass) : nullptr;
}

bool IsScriptingSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (!klass || !base)
        return false;
    // The 1 includes interfaces, so base may also be an interface that the class implements. A
    // class counts as its own subclass.
    return klass == base || mono_class_is_subclass_of(klass, base, 1);
}

bool IsScriptingEnum(ScriptingClassPtr klass)
{
    return klass && mono_class_is_enum(klass);
}

ScriptingClassPtr GetManagedObjectClass(ScriptingObjectPtr object)
{
    // Gives the runtime's own class, whereas GetScriptingObjectClass maps it through the class
    // cache.
    return object ? mono_object_get_class(object) : nullptr;
}

ScriptingTypeObjectPtr GetScriptingTypeObject(ScriptingClassPtr klass)
{
    return klass ? mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)) : nullptr;
}

ScriptingClassPtr GetClassOfTypeObject(ScriptingTypeObjectPtr type)
{
    return type ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
}

ScriptingClassPtr GetClassOfType(ScriptingTypePtr type)
{
    return type ? mono_class_from_mono_type(type) : nullptr;
}

const char* GetScriptingMethodName(ScriptingMethodPtr method)
{
    return method ? mono_method_get_name(method) : "";
}

int GetScriptingMethodParameterCount(ScriptingMethodPtr method)
{
    MonoMethodSignature* signature = method ? mono_method_signature(method) : nullptr;
    // A method without a readable signature also gives 0, the same answer as a method without
    // parameters.
    return signature ? (int)mono_signature_get_param_count(signature) : 0;
}

ScriptingClassPtr GetScriptingMethodReturnClass(ScriptingMethodPtr method)
{
    MonoMethodSignature* signature = method ? mono_method_signature(method) : nullptr;
    MonoType* type = signature ? mono_signature_get_return_type(signature) : nullptr;
    // Null tells the caller that there is no result, for void as well as for an unreadable
    // signature.
    if (!type || mono_type_get_type(type) == MONO_TYPE_VOID)
        return nullptr;
    return mono_class_from_mono_type(type);
}

ScriptingClassPtr GetScriptingMethodFirstParameterClass(ScriptingMethodPtr method)
{
    MonoMethodSignature* signature = method ? mono_method_signature(method) : nullptr;
    if (!signature || mono_signature_get_param_count(signature) == 0)
        return nullptr;
    void* iterator = nullptr;
    // One step of the iteration, from a null iterator, yields the first parameter; `this` is not
    // among them.
    MonoType* type = mono_signature_get_params(signature, &iterator);
    return type ? mono_class_from_mono_type(type) : nullptr;
}

bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    MonoMethodSignature* signature = method ? mono_method_signature(method) : nullptr;
    return signature && mono_signature_is_instance(signature);
}

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    if (!method || !attributeClass)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method);
    if (!attributes)
        return false;
    // Kept in a local because the attribute data has to be freed before returning.
    bool has = mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return has;
}

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    // Allocates a zeroed object in the current domain without running a constructor; use
    // RunParameterlessConstructor or one of its relatives for that.
    return klass ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

ScriptingObjectPtr CreateScriptingInstance(ScriptingClassPtr klass)
{
    return ScriptingObjectNew(klass);
}

bool UnboxBoolean(ScriptingObjectPtr object)
{
    // The class must match exactly before the value is read as a boolean; a boxed int 1 gives
    // false.
    if (!object || mono_object_get_class(object) != mono_get_boolean_class())
        return false;
    return *(MonoBoolean*)mono_object_unbox(object) != 0;
}

MonoClassField* GetListItemsField(int typeCode, ScriptingTypePtr type)
{
    if (typeCode != MONO_TYPE_GENERICINST || !type)
        return nullptr;
    MonoClass* klass = mono_class_from_mono_type(type);
    // Names alone are not enough: a class of the same name and namespace in another assembly may
    // be laid out differently, so the image must be the core library.
    if (!klass || mono_class_get_image(klass) != mono_get_corlib() ||
        std::strcmp(mono_class_get_namespace(klass), "System.Collections.Generic") != 0 ||
        std::strcmp(mono_class_get_name(klass), "List`1") != 0)
        return nullptr;
    // The element array is the list's one declared instance field of array
    // type; looking it up by its type keeps this independent of the order
    // of the core library's declarations.
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        MonoType* fieldType = mono_field_get_type(field);
        // A static array belongs to the class and not to a single list, so it is passed over.
        if (mono_type_get_type(fieldType) == MONO_TYPE_SZARRAY && !(mono_field_get_flags(field) & 0x10 /* static */))
            return field;
    }
    return nullptr;
}

ScriptingMethodPtr FindParameterlessConstructor(ScriptingClassPtr klass, bool* complete)
{
    *complete = true;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        // The constructor may be the very method that cannot be read, so a null result is final
        // only when complete is still true. Methods after a found constructor are not looked at.
        if (!signature)
        {
            *complete = false;
            continue;
        }
        if (std::strcmp(mono_method_get_name(method), ".ctor") == 0 && mono_signature_get_param_count(signature) == 0)
            return method;
    }
    return nullptr;
}

void RunParameterlessConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    // Only the object's own class is searched, as constructors are not inherited. Without a
    // parameterless one nothing runs and the exception stays null.
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        const char* name = mono_method_get_name(method);
        MonoMethodSignature* signature = mono_method_signature(method);
        if (!signature)
        {
            ErrorString(std::string("Error looking up signature for method ") + mono_class_get_name(klass) + "." +
                        name);
            // One unreadable method does not end the search; the constructor may still follow.
            continue;
        }
        if (std::strcmp(name, ".ctor") != 0 || mono_signature_get_param_count(signature) != 0)
            continue;
        // The runtime may be entered only from a thread it knows. On any other thread the
        // constructor is skipped, with a log message and a null exception.
        if (!IsCurrentThreadAttachedToScripting())
        {
            EmitLogMessage("Thread is not attached to scripting runtime", 0, "", __LINE__, kLogModeThreadNotAttached, 0,
                           0);
            return;
        }
        // A managed exception lands in the caller's slot instead of unwinding through native
        // frames.
        mono_runtime_invoke(method, object, nullptr, (MonoObject**)exception);
        return;
    }
}

void RunFoundParameterlessConstructor(ScriptingMethodHandle* constructor, ScriptingObjectPtr object,
                                      ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    // A class without such a constructor is not an error; the object simply keeps its zeroed
    // fields.
    if (!constructor)
        return;
    if (!IsCurrentThreadAttachedToScripting())
    {
        EmitLogMessage("Thread is not attached to scripting runtime", 0, "", __LINE__, kLogModeThreadNotAttached, 0,
                       0);
        return;
    }
    // A constructor has no result to lose, so the call that drops results fits, and with a handle
    // found earlier there is no walk through the methods for each object.
    ScriptingMethodCallDroppingResult(constructor, object, exception);
}

void RunParameterlessConstructorLogged(ScriptingObjectPtr object)
{
    if (!object)
        return;
    ScriptingExceptionPtr exception = nullptr;
    RunParameterlessConstructor(object, &exception);
    // For callers with no use for the exception: it is logged here and goes no further.
    if (exception)
        LogScriptingException(exception, 0, "");
}

std::string FormatUnsupportedEnumError(ScriptingTypePtr fieldType, ScriptingClassPtr klass, const char* fieldName)
{
    char* typeName = mono_type_get_name(fieldType);
    // Missing names show as empty quotes. A field mode of type Big in class Door reads:
    // Unsupported enum type 'Big' used for field 'mode' in class 'Door'.
    std::string text = std::string("Unsupported enum type '") + (typeName ? typeName : "") + "' used for field '" +
                       (fieldName ? fieldName : "") + "' in class '" + GetScriptingClassName(klass) + "'";
    // The text holds its own copy by now, so the name the runtime allocated can be freed.
    mono_free(typeName);
    return text;
}
