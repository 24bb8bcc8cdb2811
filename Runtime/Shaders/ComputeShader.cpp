#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)

namespace
{
const ComputeShaderResource* FindResource(const std::vector<ComputeShaderResource>& list, int32_t nameID, int* index)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].name.index == nameID)
        {
            *index = int(i);
            return &list[i];
        }
    }
    return nullptr;
}
} // namespace

ComputeShader::ComputeShader(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

ComputeShader::~ComputeShader()
{
    DestroyRuntimeData();
}

void ComputeShader::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Every load starts from zeroed constants and unbound resources.
    DestroyRuntimeData();
    if (!ValidateLayout())
    {
        m_Kernels.clear();
        m_ConstantBuffers.clear();
    }
    CreateRuntimeData();
}

bool ComputeShader::ValidateLayout() const
{
    std::string problem;
    if (m_ConstantBuffers.size() > size_t(kMaxSlots))
        problem = "more than 16 constant buffers";
    for (const ComputeShaderCB& cb : m_ConstantBuffers)
        if (cb.byteSize < 0)
            problem = "a constant buffer with a negative size";
    for (const ComputeShaderKernel& k : m_Kernels)
    {
        const size_t most = std::max(
            {k.cbs.size(), k.textures.size(), k.builtinSamplers.size(), k.inBuffers.size(), k.outBuffers.size()});
        if (most > size_t(kMaxSlots))
            problem = std::string("kernel '") + k.name.GetName() + "' with more than 16 entries in one list";
    }
    if (problem.empty())
        return true;
    ErrorStringObject(std::string("Compute shader '") + GetName() + "' is not loaded: it has " + problem,
                      GetInstanceID());
    return false;
}

void ComputeShader::CreateRuntimeData()
{
    // Without a device (tools, loading before graphics start) the kernels
    // get no programs and the constant buffers no handles.
    GfxDevice* device = GetGfxDevicePtr();
    m_KernelStateCount = int32_t(m_Kernels.size());
    m_KernelStates = m_KernelStateCount ? new KernelState[size_t(m_KernelStateCount)]() : nullptr; // zeroed
    for (int k = 0; k < m_KernelStateCount; ++k)
    {
        const ComputeShaderKernel& kernel = m_Kernels[size_t(k)];
        KernelState& state = m_KernelStates[k];
        state.program = device ? device->CreateComputeProgram(kernel.code.data(), int(kernel.code.size())) : nullptr;
        std::fill(state.cbBindPoints, state.cbBindPoints + kMaxSlots, -1);
        for (const ComputeShaderResource& cb : kernel.cbs)
        {
            for (size_t l = 0; l < m_ConstantBuffers.size(); ++l)
            {
                if (m_ConstantBuffers[l].name.index == cb.name.index)
                {
                    state.cbBindPoints[l] = cb.bindPoint;
                    break;
                }
            }
        }
        for (size_t i = 0; i < kernel.textures.size(); ++i)
            state.textureBindPoints[i] = kernel.textures[i].bindPoint;
        for (size_t i = 0; i < kernel.builtinSamplers.size(); ++i)
            state.builtinSamplers[i] =
                (uint32_t(kernel.builtinSamplers[i].sampler) << 16) | uint32_t(kernel.builtinSamplers[i].bindPoint);
        for (size_t i = 0; i < kernel.inBuffers.size(); ++i)
            state.inBufferBindPoints[i] = kernel.inBuffers[i].bindPoint;
        for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
            state.outBindPoints[i] = uint32_t(kernel.outBuffers[i].bindPoint);
    }

    m_ConstantDataSize = 0;
    m_DirtyMask = 0;
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
    {
        m_CBSizes[i] = uint32_t(m_ConstantBuffers[i].byteSize);
        m_CBOffsets[i] = uint32_t(m_ConstantDataSize);
        m_ConstantDataSize += m_ConstantBuffers[i].byteSize;
    }
    m_ConstantData = m_ConstantDataSize ? static_cast<uint8_t*>(AllocateMemory(size_t(m_ConstantDataSize), 16,
                                                                               GetMemoryLabel(), 0, __FILE__, __LINE__))
                                        : nullptr;
    if (m_ConstantData)
        std::memset(m_ConstantData, 0, size_t(m_ConstantDataSize));
    if (device)
        device->CreateComputeConstantBuffers(int(m_ConstantBuffers.size()), m_CBSizes, m_CBHandles);
}

void ComputeShader::DestroyRuntimeData()
{
    GfxDevice* device = GetGfxDevicePtr();
    for (int k = 0; k < m_KernelStateCount; ++k)
        if (device)
            device->DestroyComputeProgram(m_KernelStates[k].program);
    delete[] m_KernelStates;
    m_KernelStates = nullptr;
    m_KernelStateCount = 0;
    if (device)
        device->DestroyComputeConstantBuffers(int(m_ConstantBuffers.size()), m_CBHandles);
    std::fill(m_CBHandles, m_CBHandles + kMaxSlots, nullptr);
    if (m_ConstantData)
        FreeMemory(m_ConstantData, GetMemoryLabel());
    m_ConstantData = nullptr;
    m_ConstantDataSize = 0;
    m_DirtyMask = 0;
}

int ComputeShader::FindKernel(int32_t nameID) const
{
    for (size_t i = 0; i < m_Kernels.size(); ++i)
        if (m_Kernels[i].name.index == nameID)
            return int(i);
    return -1;
}

void ComputeShader::SetValue(int32_t nameID, int size, const void* data)
{
    if (!m_ConstantData || size < 0)
        return;
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
    {
        const ComputeShaderCB& cb = m_ConstantBuffers[i];
        for (const ComputeShaderParam& param : cb.params)
        {
            if (param.name.index != nameID)
                continue;
            // The test is against the whole buffer: an array written through
            // a scalar spills into the following values while it fits. A
            // value that does not fit (or an offset before the buffer) stops
            // the update here, in this and every later buffer.
            if (param.offset < 0 || param.offset >= cb.byteSize || int64_t(param.offset) + size > cb.byteSize)
                return;
            if (i < 32)
                m_DirtyMask |= 1u << i;
            std::memcpy(m_ConstantData + m_CBOffsets[i] + param.offset, data, size_t(size));
        }
    }
}

void ComputeShader::SetTexture(int kernel, int32_t nameID, TextureID texture)
{
    if (kernel < 0 || kernel >= m_KernelStateCount)
        return;
    const ComputeShaderKernel& k = m_Kernels[size_t(kernel)];
    KernelState& state = m_KernelStates[kernel];
    int index = 0;
    if (FindResource(k.textures, nameID, &index))
        state.textures[index] = texture;
    if (FindResource(k.outBuffers, nameID, &index))
    {
        state.outTextures[index] = texture;
        state.outBindPoints[index] |= kOutSlotIsTexture;
    }
}

void ComputeShader::SetBuffer(int kernel, int32_t nameID, ComputeBufferID buffer)
{
    if (kernel < 0 || kernel >= m_KernelStateCount)
        return;
    const ComputeShaderKernel& k = m_Kernels[size_t(kernel)];
    KernelState& state = m_KernelStates[kernel];
    int index = 0;
    if (FindResource(k.inBuffers, nameID, &index))
        state.inBuffers[index] = buffer;
    if (FindResource(k.outBuffers, nameID, &index))
    {
        state.outBuffers[index] = buffer;
        state.outBindPoints[index] &= ~kOutSlotIsTexture;
    }
}

void ComputeShader::Dispatch(int kernel, int x, int y, int z)
{
    if (!gGraphicsCaps.supportsComputeShaders)
    {
        ErrorString("Platform does not support compute shaders");
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || kernel < 0 || kernel >= m_KernelStateCount)
        return;
    const ComputeShaderKernel& k = m_Kernels[size_t(kernel)];
    KernelState& state = m_KernelStates[kernel];
    device->UpdateComputeConstantBuffers(int(m_ConstantBuffers.size()), m_CBHandles, m_DirtyMask, m_ConstantDataSize,
                                         m_ConstantData, m_CBSizes, m_CBOffsets, state.cbBindPoints);
    device->UpdateComputeResources(int(k.textures.size()), state.textures, state.textureBindPoints,
                                   int(k.builtinSamplers.size()), state.builtinSamplers, int(k.inBuffers.size()),
                                   state.inBuffers, state.inBufferBindPoints, int(k.outBuffers.size()),
                                   state.outBuffers, state.outTextures, state.outBindPoints);
    device->DispatchComputeProgram(state.program, x, y, z);
    for (size_t i = 0; i < m_ConstantBuffers.size() && i < 32; ++i)
        if (state.cbBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
}

ComputeBuffer::ComputeBuffer(int count, int stride, uint32_t type) : m_Count(count), m_Stride(stride), m_Type(type)
{
    CreateDeviceBuffer();
}

ComputeBuffer::~ComputeBuffer()
{
    ReleaseDeviceBuffer();
}

void ComputeBuffer::CreateDeviceBuffer()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    m_BufferHandle = device->CreateComputeBufferID();
    device->CreateComputeBuffer(m_BufferHandle, m_Count, m_Stride, m_Type);
}

void ComputeBuffer::ReleaseDeviceBuffer()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device && m_BufferHandle)
    {
        device->DestroyComputeBuffer(m_BufferHandle);
        device->FreeComputeBufferID(m_BufferHandle);
    }
    m_BufferHandle = 0;
}

int ComputeBuffer::TransferSize(int size) const
{
    if (m_Stride <= 0 || m_Count <= 0)
        return 0;
    const int64_t whole = int64_t(m_Count) * m_Stride;
    int64_t n = std::min<int64_t>(whole, size);
    n -= n % m_Stride;
    return int(n);
}

void ComputeBuffer::SetData(const void* data, int size)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!data || size <= 0 || !m_BufferHandle || !device)
        return;
    device->SetComputeBufferData(m_BufferHandle, data, TransferSize(size));
}

void ComputeBuffer::GetData(void* dest, int size)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!dest || size <= 0 || !m_BufferHandle || !device)
        return;
    device->GetComputeBufferData(m_BufferHandle, dest, TransferSize(size));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* dest, uint32_t destOffset)
{
    if (!source || !dest || !source->m_BufferHandle || !dest->m_BufferHandle)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || (source->m_Type & kCountableTypeMask) == 0)
        return;
    device->CopyComputeBufferCount(source->m_BufferHandle, dest->m_BufferHandle, destOffset);
}
