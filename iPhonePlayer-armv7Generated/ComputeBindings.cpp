/*
 * Lets scripts fill compute shader parameters, bind textures and buffers, dispatch kernels and
 * move data in and out of compute buffers. Shader calls resolve the native shader, turn names into
 * integer ids and pass on raw bytes or device handles. Buffer calls read a native address from the
 * managed object and accept it only while s_Buffers lists it. InitBuffer adds a record to that set
 * and DestroyBuffer takes it out before deleting it, both under one mutex. Two functions outside
 * the namespace give other native code the same checked lookup.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

// The native halves of the managed ComputeShader and ComputeBuffer. The
// shader keeps its parameters and bindings; dispatching is the device's,
// which on GL ES 2.0 refuses it. A managed buffer holds the address of its
// native record in a field that scripts can reach, so an address is used
// only when it is one of the live records listed here.
namespace
{
// Held only while the set is searched or changed, never while a record is built or deleted.
std::mutex s_BuffersMutex;
// Membership means that InitBuffer made the record and DestroyBuffer hasn't yet claimed it for
// deletion.
std::unordered_set<ComputeBuffer*> s_Buffers;

ComputeShader& ComputeSelf(ScriptingObjectPtr self)
{
    return *static_cast<ComputeShader*>(ScriptingObjectToObjectOrThrow(self, ComputeShader::GetClassIDStatic()));
}

// Kernels, values, textures and buffers all turn their names into ids through here.
int32_t PropertyID(ScriptingStringPtr name)
{
    FastPropertyName id;
    return id.SetFromString(ScriptingStringToStdString(name).c_str());
}

// The managed buffer's record field (its first instance field).
ComputeBuffer** RecordField(ScriptingObjectPtr buffer)
{
    // The first field begins right after the object header: with a header of 8 bytes, at address
    // buffer + 8. Putting another instance field ahead of it in the managed class would make every
    // buffer call read the wrong slot.
    return reinterpret_cast<ComputeBuffer**>(reinterpret_cast<char*>(buffer) + g_ScriptingLayout.objectHeaderSize);
}

// The live record of a managed buffer, or null.
ComputeBuffer* FindRecord(ScriptingObjectPtr buffer)
{
    if (!buffer)
        return nullptr;
    ComputeBuffer* record = *RecordField(buffer);
    std::lock_guard<std::mutex> lock(s_BuffersMutex);
    // The address is only compared with the set, never followed, so a stale or overwritten field
    // gives null instead of a read through it.
    return record && s_Buffers.count(record) ? record : nullptr;
}

// For calls that can't go on without a record: a null, disposed or unknown buffer ends in a
// managed null-reference exception.
ComputeBuffer& RequireRecord(ScriptingObjectPtr buffer)
{
    ComputeBuffer* record = FindRecord(buffer);
    if (!record)
        RaiseNullReferenceException("%s", "");
    return *record;
}

// ---- ComputeShader ------------------------------------------------------------

int ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ComputeShader& shader = ComputeSelf(self);
    return shader.FindKernel(PropertyID(name));
}
void ComputeShader_SetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    ComputeShader& shader = ComputeSelf(self);
    shader.SetValue(PropertyID(name), sizeof(value), &value);
}
// The four bytes are passed as they are, with no conversion to float: 1 is stored as integer 1,
// not as 1.0.
void ComputeShader_SetInt(ScriptingObjectPtr self, ScriptingStringPtr name, int value)
{
    ComputeShader& shader = ComputeSelf(self);
    shader.SetValue(PropertyID(name), sizeof(value), &value);
}
// The pointer must lead to four floats, since 16 bytes are read from it.
void ComputeShader_INTERNAL_CALL_SetVector(ScriptingObjectPtr self, ScriptingStringPtr name, const float* value)
{
    ComputeShader& shader = ComputeSelf(self);
    shader.SetValue(PropertyID(name), 4 * sizeof(float), value);
}

// Four bytes per element; an array too long for one write is refused.
void SetValues(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingArrayPtr values)
{
    ComputeShader& shader = ComputeSelf(self);
    RequireNonNull(values);
    // Widened before multiplying, because 600000000 elements make 2400000000 bytes, which
    // overflows an int. The check below can then see the true size and refuse it.
    const int64_t bytes = int64_t(GetScriptingArrayLength(values)) * 4;
    if (bytes > INT32_MAX)
        RaiseArgumentException("%s", "Too many values for one compute shader parameter");
    shader.SetValue(PropertyID(name), int(bytes), ScriptingArrayElementAddress(values, 0, 4));
}
void ComputeShader_Internal_SetFloats(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingArrayPtr values)
{
    SetValues(self, name, values);
}
void ComputeShader_Internal_SetInts(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingArrayPtr values)
{
    SetValues(self, name, values);
}
// Shader and texture must both exist, or the call raises before anything is bound. The shader
// receives the texture's GPU id, not the Texture.
void ComputeShader_SetTexture(ScriptingObjectPtr self, int kernel, ScriptingStringPtr name, ScriptingObjectPtr texture)
{
    ComputeShader& shader = ComputeSelf(self);
    Texture& native = *static_cast<Texture*>(ScriptingObjectToObjectOrThrow(texture, Texture::GetClassIDStatic()));
    shader.SetTexture(kernel, PropertyID(name), native.GetGpuTextureID());
}
void ComputeShader_SetBuffer(ScriptingObjectPtr self, int kernel, ScriptingStringPtr name, ScriptingObjectPtr buffer)
{
    ComputeShader& shader = ComputeSelf(self);
    ComputeBuffer& record = RequireRecord(buffer);
    shader.SetBuffer(kernel, PropertyID(name), record.GetBufferHandle());
}
void ComputeShader_Dispatch(ScriptingObjectPtr self, int kernel, int x, int y, int z)
{
    ComputeSelf(self).Dispatch(kernel, x, y, z);
}

// ---- ComputeBuffer ------------------------------------------------------------

void ComputeBuffer_InitBuffer(ScriptingObjectPtr buffer, int count, int stride, int type)
{
    RequireNonNull(buffer);
    // Built before the lock is taken, then listed before its address is written to the managed
    // field, so the field never shows a record the set doesn't know.
    ComputeBuffer* record = new ComputeBuffer(count, stride, uint32_t(type));
    {
        std::lock_guard<std::mutex> lock(s_BuffersMutex);
        s_Buffers.insert(record);
    }
    *RecordField(buffer) = record;
}

// Also reached from the finalizer thread, hence the lock around the list.
void ComputeBuffer_DestroyBuffer(ScriptingObjectPtr buffer)
{
    if (!buffer)
        return;
    ComputeBuffer* record = *RecordField(buffer);
    {
        std::lock_guard<std::mutex> lock(s_BuffersMutex);
        // erase returns 0 for an unlisted address. If a script disposes a buffer and the finalizer
        // comes later, or both arrive at once, only one caller sees 1 and goes on to delete.
        if (!record || !s_Buffers.erase(record))
            return;
    }
    *RecordField(buffer) = nullptr;
    // By now the record is out of the set and the field is null, so later lookups can't find it.
    delete record;
}
int ComputeBuffer_get_count(ScriptingObjectPtr self)
{
    return RequireRecord(self).GetCount();
}
int ComputeBuffer_get_stride(ScriptingObjectPtr self)
{
    return RequireRecord(self).GetStride();
}

// The bytes of the array, in 64 bits, capped at what one transfer can say;
// the record cuts it to its own size in whole elements.
int TransferBytes(ScriptingArrayPtr data, int elementSize)
{
    // A negative element size counts as 0 and so moves nothing; 1000 elements of 12 bytes give
    // 12000.
    const int64_t bytes = int64_t(GetScriptingArrayLength(data)) * std::max(elementSize, 0);
    return int(std::min<int64_t>(bytes, INT32_MAX));
}
void ComputeBuffer_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int elementSize)
{
    ComputeBuffer& record = RequireRecord(self);
    // A null or empty array gives 0 bytes and the transfer is skipped, though a missing record has
    // already raised.
    const int bytes = data ? TransferBytes(data, elementSize) : 0;
    if (bytes > 0)
        record.SetData(ScriptingArrayElementAddress(data, 0, 1), bytes);
}
void ComputeBuffer_InternalGetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int elementSize)
{
    ComputeBuffer& record = RequireRecord(self);
    const int bytes = data ? TransferBytes(data, elementSize) : 0;
    // The element size of 1 has no effect on the address, because the index is 0; the real size is
    // already in bytes.
    if (bytes > 0)
        record.GetData(ScriptingArrayElementAddress(data, 0, 1), bytes);
}
void ComputeBuffer_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int destinationOffset)
{
    // Uses FindRecord and not RequireRecord, so a missing source or destination is passed on as
    // null and raises nothing here.
    ComputeBuffer::CopyCount(FindRecord(source), FindRecord(destination), uint32_t(destinationOffset));
}
} // namespace

// Gives native callers outside this namespace the same check against the live set; they have to
// handle null.
ComputeBuffer* ScriptingObjectToComputeBuffer(ScriptingObjectPtr buffer)
{
    return FindRecord(buffer);
}

// Returns 0 when there is no live record, so callers needn't test the buffer first.
ComputeBufferID ScriptingObjectToComputeBufferHandle(ScriptingObjectPtr buffer)
{
    ComputeBuffer* record = FindRecord(buffer);
    return record ? record->GetBufferHandle() : 0;
}

// COMPUTE_CALL(ComputeBuffer, get_count) binds ComputeBuffer_get_count to
// "KorvaEngine.ComputeBuffer::get_count", so function names must follow the managed class and
// method.
#define COMPUTE_CALL(klass, method)                                                                                    \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

void RegisterComputeInternalCalls()
{
    COMPUTE_CALL(ComputeShader, FindKernel);
    COMPUTE_CALL(ComputeShader, SetFloat);
    COMPUTE_CALL(ComputeShader, SetInt);
    COMPUTE_CALL(ComputeShader, INTERNAL_CALL_SetVector);
    COMPUTE_CALL(ComputeShader, Internal_SetFloats);
    COMPUTE_CALL(ComputeShader, Internal_SetInts);
    COMPUTE_CALL(ComputeShader, SetTexture);
    COMPUTE_CALL(ComputeShader, SetBuffer);
    COMPUTE_CALL(ComputeShader, Dispatch);
    COMPUTE_CALL(ComputeBuffer, InitBuffer);
    COMPUTE_CALL(ComputeBuffer, DestroyBuffer);
    COMPUTE_CALL(ComputeBuffer, get_count);
    COMPUTE_CALL(ComputeBuffer, get_stride);
    COMPUTE_CALL(ComputeBuffer, InternalSetData);
    COMPUTE_CALL(ComputeBuffer, InternalGetData);
    COMPUTE_CALL(ComputeBuffer, CopyCount);
}

#undef COMPUTE_CALL
