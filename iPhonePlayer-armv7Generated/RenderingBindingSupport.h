#pragma once

#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"

// What the mesh and renderer bindings share: turning a managed object into
// its native object of one class, wrapping results, and copying packed
// value-type arrays between the two sides.

// The managed RenderBuffer: the render texture's instance id (0 for the
// screen) and the device's surface handle.
struct ScriptingRenderBuffer
{
    int32_t renderTextureInstanceID;
    RenderSurfaceHandle surface;
};

// The native object behind a managed object: its cached pointer as it is,
// else its instance id resolved and accepted only when of class T; null for
// anything else.
template <class T> inline T* ScriptingObjectToNative(ScriptingObjectPtr object)
{
    return static_cast<T*>(ScriptingObjectToObject(object, T::GetClassIDStatic()));
}

// The same for `this` and for arguments that must be there: a managed object
// that does not resolve raises the message-less null-reference exception.
template <class T> inline T& ScriptingObjectToNativeOrThrow(ScriptingObjectPtr object)
{
    return *static_cast<T*>(ScriptingObjectToObjectOrThrow(object, T::GetClassIDStatic()));
}

inline CommonScriptingClasses& RenderingCommonClasses()
{
    return GetMonoManager().GetCommonClasses();
}

// A new managed array of count packed elements copied from data (which may
// be null when count is 0).
template <class E>
inline ScriptingArrayPtr CreatePackedScriptingArray(ScriptingClassPtr elementClass, const E* data, size_t count)
{
    ScriptingArrayPtr array = CreateScriptingArray(elementClass, count);
    if (count)
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(E)), data, count * sizeof(E));
    return array;
}

template <class E>
inline ScriptingArrayPtr CreatePackedScriptingArray(ScriptingClassPtr elementClass, const std::vector<E>& values)
{
    return CreatePackedScriptingArray(elementClass, values.data(), values.size());
}

// The first element of a managed array of packed records, after checking
// that the runtime lays the elements out with the size the native record
// has; null for a null or empty array. A mismatch raises ArgumentException
// rather than reading records at the wrong stride.
template <class E> inline const E* PackedScriptingArrayData(ScriptingArrayPtr array, size_t elementSize = sizeof(E))
{
    if (!array || GetScriptingArrayLength(array) == 0)
        return nullptr;
    int actual = mono_array_element_size(mono_object_get_class((MonoObject*)array));
    if (actual != int(elementSize))
        RaiseArgumentException("The array's elements are %d bytes; %d are needed", actual, int(elementSize));
    return static_cast<const E*>(ScriptingArrayElementAddress(array, 0, elementSize));
}

class MaterialPropertyBlock;
class ComputeBuffer;
struct VertexChannelMap;

// The native record of a managed ComputeBuffer when it names a live buffer;
// null for a null object, a released buffer or a forged address.
ComputeBuffer* ScriptingObjectToComputeBuffer(ScriptingObjectPtr buffer);
// Its device handle, 0 without a live record.
ComputeBufferID ScriptingObjectToComputeBufferHandle(ScriptingObjectPtr buffer);

// The engine block of a managed MaterialPropertyBlock when its handle names
// a live block; null for a null object, a freed block or a forged handle.
MaterialPropertyBlock* ScriptingObjectToPropertyBlock(ScriptingObjectPtr block);

// The vertex channels of the pass the last successful Material.SetPass set
// up, while that material still exists; null otherwise. Immediate draws
// (Renderer.Render, Graphics.DrawMeshNow) draw with them.
const VertexChannelMap* GetCurrentScriptPassChannels();
