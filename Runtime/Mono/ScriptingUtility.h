#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingObjectModel.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct ScriptingMethodHandle;

// The primitives through which native code meets managed objects: the link
// between an engine object and its managed wrapper, strings, arrays, GC
// handles and small queries on classes and methods.

// ---- The managed-object link ------------------------------------------------

inline void* GetCachedNativePointer(ScriptingObjectPtr wrapper)
{
    if (!wrapper || !g_ScriptingLayout.cachedPtrOffset)
        return nullptr;
    return *(void**)((char*)wrapper + g_ScriptingLayout.cachedPtrOffset);
}

inline void SetCachedNativePointer(ScriptingObjectPtr wrapper, void* pointer)
{
    if (wrapper && g_ScriptingLayout.cachedPtrOffset)
        *(void**)((char*)wrapper + g_ScriptingLayout.cachedPtrOffset) = pointer;
}

inline int GetScriptingObjectInstanceID(ScriptingObjectPtr wrapper)
{
    if (!wrapper || !g_ScriptingLayout.instanceIDOffset)
        return 0;
    return *(int32_t*)((char*)wrapper + g_ScriptingLayout.instanceIDOffset);
}

inline void SetScriptingObjectInstanceID(ScriptingObjectPtr wrapper, int instanceID)
{
    if (wrapper && g_ScriptingLayout.instanceIDOffset)
        *(int32_t*)((char*)wrapper + g_ScriptingLayout.instanceIDOffset) = instanceID;
}

// The native object behind a wrapper: the cached pointer as it is, else the
// instance id resolved (loading from its file when needed) and accepted only
// when its class is or derives from classID.
NativeObject* ScriptingObjectToObject(ScriptingObjectPtr wrapper, int classID);
// The same; a null result raises RaiseNullObjectException.
NativeObject* ScriptingObjectToObjectOrThrow(ScriptingObjectPtr wrapper, int classID);

bool IsScriptingObjectAlive(ScriptingObjectPtr wrapper);
bool CompareBaseObjects(ScriptingObjectPtr a, ScriptingObjectPtr b);

// The object's wrapper, creating and linking one of the mapped managed class
// when it has none; null for null, for unmapped classes and for script
// behaviours (class 114), which get theirs when their script is bound.
ScriptingObjectPtr GetOrCreateManagedWrapper(NativeObject* object);
// Links wrapper and object under the object-table lock; when the object
// already has a wrapper that one is returned and the new one stays unlinked.
ScriptingObjectPtr BindManagedWrapper(ScriptingObjectPtr wrapper, NativeObject* object);
ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID);
// The wrapper of a component, for the component accessor internal calls.
inline ScriptingObjectPtr GetOrCreateComponentWrapper(NativeObject* component)
{
    return GetOrCreateManagedWrapper(component);
}

// A native record whose first word is a GC handle hands out one managed
// object of the class; see GetOrCreateHeldScriptingObject in the source.
ScriptingObjectPtr GetOrCreateHeldScriptingObject(ScriptingGCHandle* holder, ScriptingClassPtr klass);

// ---- Strings -----------------------------------------------------------------

std::string ScriptingStringToStdString(ScriptingStringPtr string);
EngineString ScriptingStringToEngineString(ScriptingStringPtr string);
ScriptingStringPtr CreateScriptingString(const char* utf8);
ScriptingStringPtr CreateScriptingStringFromStd(const std::string& text);
ScriptingStringPtr CreateScriptingStringFromEngine(const EngineString& text);
ScriptingStringPtr CreateScriptingStringFromCString(const char* text);
ScriptingStringPtr CreateScriptingStringFromUTF16(const uint16_t* units, size_t count);
ScriptingStringPtr CreateScriptingStringWithLength(const char* text, size_t length);
bool IsValidUTF8(const char* text, size_t length);
bool IsAsciiUTF16(const uint16_t* units, size_t count);
bool CopyAsciiUTF16(char* destination, const uint16_t* units, size_t count);
int GetScriptingStringLength(ScriptingStringPtr string);
// The text of a managed string read from a field (null reads as empty).
inline std::string ScriptingStringRefToStdString(const ScriptingStringPtr& reference)
{
    return ScriptingStringToStdString(reference);
}
ScriptingArrayPtr StringVectorToScriptingArray(const std::vector<std::string>& strings);

// ---- Arrays ------------------------------------------------------------------

inline int GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? (int)mono_array_length(array) : 0;
}
inline int GetScriptingArrayLengthNoNullCheck(ScriptingArrayPtr array)
{
    return (int)mono_array_length(array);
}
// No bounds check: callers check.
inline void* ScriptingArrayElementAddress(ScriptingArrayPtr array, size_t index, size_t elementSize)
{
    return (char*)array + g_ScriptingLayout.arrayDataOffset + index * elementSize;
}
inline int GetScriptingArrayElementInt(ScriptingArrayPtr array, size_t index)
{
    return *(int32_t*)ScriptingArrayElementAddress(array, index, sizeof(int32_t));
}
// A pointer-sized element that the collector does not trace (IntPtr).
inline void SetScriptingArrayElementPointer(ScriptingArrayPtr array, size_t index, void* value)
{
    *(void**)ScriptingArrayElementAddress(array, index, sizeof(void*)) = value;
}
inline ScriptingObjectPtr GetScriptingArrayElementObject(ScriptingArrayPtr array, size_t index)
{
    return *(ScriptingObjectPtr*)ScriptingArrayElementAddress(array, index, sizeof(void*));
}
// A reference element: stored through the collector's write barrier.
void SetScriptingArrayElementObject(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr value);
ScriptingArrayPtr CreateScriptingArray(ScriptingClassPtr elementClass, size_t length);
ScriptingArrayPtr CreateScriptingArray2D(ScriptingClassPtr elementClass, size_t length0, size_t length1);
ScriptingArrayPtr CreateScriptingArray3D(ScriptingClassPtr elementClass, size_t length0, size_t length1,
                                         size_t length2);

// ---- GC handles ----------------------------------------------------------------

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);
void ScriptingGCHandleRelease(ScriptingGCHandle handle);
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);

// ---- Classes and methods -------------------------------------------------------

const char* GetScriptingClassName(ScriptingClassPtr klass);
const char* GetScriptingClassNamespace(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingParentClass(ScriptingClassPtr klass);
bool IsScriptingSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
bool IsScriptingEnum(ScriptingClassPtr klass);
ScriptingClassPtr GetManagedObjectClass(ScriptingObjectPtr object);
ScriptingTypeObjectPtr GetScriptingTypeObject(ScriptingClassPtr klass);
ScriptingClassPtr GetClassOfTypeObject(ScriptingTypeObjectPtr type);
ScriptingClassPtr GetClassOfType(ScriptingTypePtr type);
const char* GetScriptingMethodName(ScriptingMethodPtr method);
int GetScriptingMethodParameterCount(ScriptingMethodPtr method);
ScriptingClassPtr GetScriptingMethodReturnClass(ScriptingMethodPtr method);
ScriptingClassPtr GetScriptingMethodFirstParameterClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
ScriptingObjectPtr CreateScriptingInstance(ScriptingClassPtr klass);
bool UnboxBoolean(ScriptingObjectPtr object);
// The field of a generic list that holds its element array, for a type of
// code 21 (generic instance) that is the core library's List`1; else null.
MonoClassField* GetListItemsField(int typeCode, ScriptingTypePtr type);

// Runs the first parameterless ".ctor" of the object's class; the exception
// slot is null when there is none.
void RunParameterlessConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
void RunParameterlessConstructorLogged(ScriptingObjectPtr object);
// The constructor RunParameterlessConstructor runs for instances of the
// class, or null; complete is false when a method's signature could not be
// read (that run then logs it, so the answer is not to be kept).
ScriptingMethodPtr FindParameterlessConstructor(ScriptingClassPtr klass, bool* complete);
// Runs a constructor found that way (a handle of it; null runs nothing),
// through the runtime's thunk where it gives one, as a script's other
// parameterless calls; the exception slot is null when none was thrown.
void RunFoundParameterlessConstructor(ScriptingMethodHandle* constructor, ScriptingObjectPtr object,
                                      ScriptingExceptionPtr* exception);

std::string FormatUnsupportedEnumError(ScriptingTypePtr fieldType, ScriptingClassPtr klass, const char* fieldName);
