#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/SerializedPropertyName.h"

// A named resource slot of a kernel: the property it is bound by and the
// device's bind point.
struct ComputeShaderResource
{
    FastPropertyName name;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

// One value inside a constant buffer. Only the name and the byte offset are
// used here; the rest describes the value for a device that runs kernels and
// is kept as stored.
struct ComputeShaderParam
{
    FastPropertyName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
};

struct ComputeShaderCB
{
    FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

// A precompiled kernel: its name, the resources it uses and the device's
// code bytes.
struct ComputeShaderKernel
{
    FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    std::vector<uint8_t> code;

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code", kMetaInner);
        transfer.Align();
    }
};

// An asset of compute kernels sharing one set of constant buffers. Scripts
// set constants, textures and buffers by property name and dispatch kernels;
// the values are kept here and handed to the device at dispatch. Devices
// without compute support refuse the dispatch.
class ComputeShader : public NamedObject
{
    DECLARE_OBJECT_CLASS(ComputeShader, NamedObject, 72, "ComputeShader", false)
public:
    // Every per-kernel list and the constant buffers hold at most this many
    // entries; a file with more is rejected when it loads.
    static const int kMaxSlots = 16;
    // The top bit of an out bind point: the slot holds a texture.
    static const uint32_t kOutSlotIsTexture = 0x80000000u;

    struct KernelState
    {
        ComputeProgramHandle program;
        int cbBindPoints[kMaxSlots];
        int textureBindPoints[kMaxSlots];
        TextureID textures[kMaxSlots];
        uint32_t builtinSamplers[kMaxSlots];
        int inBufferBindPoints[kMaxSlots];
        ComputeBufferID inBuffers[kMaxSlots];
        uint32_t outBindPoints[kMaxSlots];
        ComputeBufferID outBuffers[kMaxSlots];
        TextureID outTextures[kMaxSlots];
    };

    ComputeShader(MemLabel label, ObjectCreationMode mode);
    ~ComputeShader() override;

    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    // Index of the first kernel with the name, -1 when none.
    int FindKernel(int32_t nameID) const;
    // Copies `size` bytes to every constant-buffer value of the name, in
    // buffer order; a value that would not fit its buffer stops the update.
    void SetValue(int32_t nameID, int size, const void* data);
    void SetTexture(int kernel, int32_t nameID, TextureID texture);
    void SetBuffer(int kernel, int32_t nameID, ComputeBufferID buffer);
    void Dispatch(int kernel, int x, int y, int z);

    void CreateRuntimeData();
    void DestroyRuntimeData();

    std::vector<ComputeShaderKernel>& GetKernels() { return m_Kernels; }
    std::vector<ComputeShaderCB>& GetConstantBuffers() { return m_ConstantBuffers; }
    const KernelState* GetKernelState(int kernel) const
    {
        return kernel >= 0 && kernel < m_KernelStateCount ? &m_KernelStates[kernel] : nullptr;
    }
    int GetKernelStateCount() const { return m_KernelStateCount; }
    const uint8_t* GetConstantData() const { return m_ConstantData; }
    int GetConstantDataSize() const { return m_ConstantDataSize; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    uint32_t GetConstantBufferOffset(int index) const { return m_CBOffsets[index]; }

private:
    // Whether the loaded data fits the fixed-size runtime lists; logs why not.
    bool ValidateLayout() const;

    std::vector<ComputeShaderKernel> m_Kernels;
    std::vector<ComputeShaderCB> m_ConstantBuffers;
    KernelState* m_KernelStates = nullptr;
    int32_t m_KernelStateCount = 0;
    uint8_t* m_ConstantData = nullptr;
    int32_t m_ConstantDataSize = 0;
    uint32_t m_DirtyMask = 0;
    uint32_t m_CBOffsets[kMaxSlots] = {};
    uint32_t m_CBSizes[kMaxSlots] = {};
    ComputeConstantBufferHandle m_CBHandles[kMaxSlots] = {};
};

template <class TransferFunction> void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Kernels, "kernels");
    transfer.Transfer(m_ConstantBuffers, "constantBuffers");
}

// A typed array of fixed-size elements on the graphics device. The device id
// is taken when the buffer is made and given back when it is destroyed.
class ComputeBuffer
{
public:
    // Types with either of these bits can have their count copied.
    static const uint32_t kCountableTypeMask = 6;

    ComputeBuffer(int count, int stride, uint32_t type);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // At most count x stride bytes, and only whole elements.
    void SetData(const void* data, int size);
    void GetData(void* dest, int size);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* dest, uint32_t destOffset);

    int GetCount() const { return m_Count; }
    int GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    ComputeBufferID GetBufferHandle() const { return m_BufferHandle; }

private:
    void CreateDeviceBuffer();
    void ReleaseDeviceBuffer();
    // The bytes a transfer of `size` moves.
    int TransferSize(int size) const;

    int32_t m_Count;
    int32_t m_Stride;
    uint32_t m_Type;
    ComputeBufferID m_BufferHandle = 0;
};
