/*
 * Supplies the graphics device's shared base behaviour and keeps the process-wide state around it:
 * the current device pointer, the shell and sub-program hooks, the id counters and the map from
 * texture ids to native names. Start-up installs the shell hooks first, because
 * InitializeGfxDevice creates the device through them. Constructing a device prepares its
 * statistics, its ring of registered vertex buffers and the texture map; destroying it unlinks the
 * ring and frees the map. The map is shared between devices and guarded by a lock, while the ring
 * and the statistics belong to one device and take no lock here. The base recording calls only log
 * an error.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

namespace
{
// Owned from the moment it is stored: DestroyGfxDevice deletes whatever this points to.
GfxDevice* s_Device = nullptr;
GfxDeviceShellHooks s_ShellHooks;

// Ids are never reused: the first texture id is 11, the first compute buffer
// id 1.
std::atomic<uint32_t> s_TextureIDCounter{10};
std::atomic<uint32_t> s_ComputeBufferIDCounter{0};

// TextureID to GL texture name. Written on the main thread; the lock keeps
// a texture created from a loading thread from racing a lookup.
std::unordered_map<TextureID, intptr_t>* s_TextureIdMap = nullptr;
std::mutex s_TextureIdMapLock;
} // namespace

BuiltinParamValues::BuiltinParamValues()
{
    std::memset(vectors, 0, sizeof(vectors));
    for (int i = 0; i < kMatrixCount; ++i)
        matrices[i].SetZero();
    // Each light position starts as (1, 0, 0, 0), a non-zero vector, so this must come after the
    // memset.
    for (int i = 0; i < kLightPositionCount; ++i)
        vectors[kLightPositionFirst + i][0] = 1.0f;
    std::memset(stateVector, 0, sizeof(stateVector));
}

GfxDevice::GfxDevice()
{
    std::memset(&m_FogParams, 0, sizeof(m_FogParams));
    OnCreate();
}

GfxDevice::~GfxDevice()
{
    // Buffers still registered are detached, not destroyed: their owners
    // delete them through DeleteVBO.
    for (VBORegistryNode* n = m_VBOList.next; n && n != &m_VBOList;)
    {
        // The successor is read before the links are cleared, otherwise the walk would stop at the
        // first node.
        VBORegistryNode* next = n->next;
        n->prev = n->next = nullptr;
        n = next;
    }
    m_VBOList.prev = m_VBOList.next = nullptr;
    // The map is process-wide, so every device's entries go with it; InitTextureIdMap or
    // UpdateNativeTexture allocates a new one on demand.
    CleanupTextureIdMap();
    ReleaseStaticBatchIndices();
}

void GfxDevice::OnCreate()
{
    m_Stats.Reset();
    m_SavedStats.Reset();
    m_InsideFrame = false;
    m_Recording = false;
    m_Threadable = false;
    // The empty ring is the sentinel pointing at itself. Only a null link is initialised, so
    // running this step again keeps buffers that are already registered.
    if (!m_VBOList.next)
        m_VBOList.prev = m_VBOList.next = &m_VBOList;
    InitTextureIdMap();
}

void GfxDevice::LogRecordingUnsupported() const
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::SetMaxQueuedFrames(int frames)
{
    m_MaxQueuedFrames = frames;
}

void GfxDevice::RecordSetBlendState(const DeviceBlendState*, const ShaderPropertyValueRef&,
                                    const Glimweave::PropertySheet*)
{
    LogRecordingUnsupported();
}

void GfxDevice::RecordSetMaterial(const ShaderColorValueRef&, const ShaderColorValueRef&, const ShaderColorValueRef&,
                                  const ShaderColorValueRef&, const ShaderPropertyValueRef&,
                                  const Glimweave::PropertySheet*)
{
    LogRecordingUnsupported();
}

void GfxDevice::RecordSetColor(const ShaderColorValueRef&, const Glimweave::PropertySheet*)
{
    LogRecordingUnsupported();
}

void GfxDevice::RecordEnableFog(int, const ShaderPropertyValueRef&, const ShaderPropertyValueRef&,
                                const ShaderPropertyValueRef&, const ShaderColorValueRef&,
                                const Glimweave::PropertySheet*)
{
    LogRecordingUnsupported();
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& world, int transformType)
{
    SetWorldMatrix(world);
    // Bit 2 of the type asks for flipped winding: type 5 (binary 101) gives (5 >> 2) & 1 = 1, type
    // 1 gives 0. The mask picks out the normal mode.
    SetNormalizationAndWinding(transformType & kTransformTypeNormalModeMask, ((transformType >> 2) & 1) != 0);
}

void GfxDevice::SetObjectScaleParam(float scale)
{
    m_BuiltinParams.stateVector[0] = 0.0f;
    m_BuiltinParams.stateVector[1] = 0.0f;
    m_BuiltinParams.stateVector[2] = 0.0f;
    m_BuiltinParams.stateVector[3] = scale;
}

void GfxDevice::SetCustomProperties(const MaterialPropertyBlock& block)
{
    const auto& records = block.GetRecords();
    const auto& values = block.GetValues();
    // The records are passed as a size in bytes, the values as a count of floats.
    SetCustomPropertyData(records.data(), records.size() * sizeof(MaterialPropertyBlockRecord), values.data(),
                          values.size());
}

void GfxDevice::SetCustomPropertyData(const void* records, size_t recordBytes, const float* values, size_t valueCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(records);
    // The data is copied, so the caller's block need not outlive the call. A null pointer counts
    // as zero length and leaves the stored block empty.
    m_CustomPropertyRecords.assign(bytes, bytes + (records ? recordBytes : 0));
    m_CustomPropertyValues.assign(values, values + (values ? valueCount : 0));
}

GpuProgram* GfxDevice::CreateGpuProgram(const std::string& source, GpuProgramBuildOutput& output)
{
    return CreateGpuProgramFromText(source, output);
}

bool GfxDevice::SetRenderTargetsWithFlags(int colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                          int mipLevel, int cubeFace, uint32_t)
{
    // The base version drops the flags; a device that needs them has to override this slot.
    return SetRenderTargets(colorCount, colors, depth, mipLevel, cubeFace);
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height, int, int) const
{
    return width <= gGraphicsCaps.maxRenderTextureSize && height <= gGraphicsCaps.maxRenderTextureSize;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, hence the + 1: the counter at 10 yields id
    // 11 and stays at 11. Being atomic, it gives two threads different ids.
    return s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::InitTextureIdMap()
{
    std::lock_guard<std::mutex> lock(s_TextureIdMapLock);
    if (!s_TextureIdMap)
        s_TextureIdMap = new std::unordered_map<TextureID, intptr_t>;
}

void GfxDevice::CleanupTextureIdMap()
{
    std::lock_guard<std::mutex> lock(s_TextureIdMapLock);
    delete s_TextureIdMap;
    s_TextureIdMap = nullptr;
}

void GfxDevice::UpdateNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    std::lock_guard<std::mutex> lock(s_TextureIdMapLock);
    // The map may have been freed by a device's destruction, so it is made here when absent. An
    // existing entry for the id is overwritten.
    if (!s_TextureIdMap)
        s_TextureIdMap = new std::unordered_map<TextureID, intptr_t>;
    (*s_TextureIdMap)[texture] = nativeTexture;
}

intptr_t GfxDevice::GetNativeTextureID(TextureID texture)
{
    std::lock_guard<std::mutex> lock(s_TextureIdMapLock);
    if (!s_TextureIdMap)
        return 0;
    auto it = s_TextureIdMap->find(texture);
    // 0 means that no native texture is known for the id.
    return it == s_TextureIdMap->end() ? 0 : it->second;
}

void GfxDevice::RemoveNativeTexture(TextureID texture)
{
    std::lock_guard<std::mutex> lock(s_TextureIdMapLock);
    if (s_TextureIdMap)
        s_TextureIdMap->erase(texture);
}

void GfxDevice::RestartFrameTiming()
{
    m_FrameTimingRestarted = true;
    // Steady-clock seconds have an arbitrary origin, so the value is only useful when subtracted
    // from another reading of the same clock.
    m_FrameTimingStart =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.Reset();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginClientFrame();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndClientFrame();
}

void GfxDevice::SaveStats()
{
    // There is a single save slot: a second save before RestoreStats replaces the first, so pairs
    // cannot be nested.
    m_SavedStats.CopyFrom(m_Stats);
}

void GfxDevice::RestoreStats()
{
    m_Stats.CopyFrom(m_SavedStats);
}

void GfxDevice::AddVBOToList(VBORegistryNode* vbo)
{
    // A node can sit in the ring only once; adding it again moves it to the front.
    if (vbo->IsLinked())
        RemoveVBOFromList(vbo);
    vbo->next = m_VBOList.next;
    vbo->prev = &m_VBOList;
    // The old first node must be relinked before the sentinel's next is overwritten, since it is
    // reached through that pointer. With A registered, adding B gives sentinel, B, A.
    m_VBOList.next->prev = vbo;
    m_VBOList.next = vbo;
}

void GfxDevice::RemoveVBOFromList(VBORegistryNode* vbo)
{
    if (!vbo->IsLinked())
        return;
    // Thanks to the sentinel both neighbours always exist, so the first and last nodes need no
    // special case.
    vbo->prev->next = vbo->next;
    vbo->next->prev = vbo->prev;
    // Null links are what IsLinked tests, so removing the node a second time does nothing.
    vbo->prev = vbo->next = nullptr;
}

void GfxThreadableDevice::SetShadersMainThread(Glimweave::SubProgram* const[6], const Glimweave::PropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

namespace
{
GfxSubProgramAccess s_SubProgramAccess;
}

void SetGfxSubProgramAccess(const GfxSubProgramAccess& access)
{
    s_SubProgramAccess = access;
}

const GfxSubProgramAccess& GetGfxSubProgramAccess()
{
    return s_SubProgramAccess;
}

GfxDevice& GetGfxDevice()
{
    // Dereferences without a check; where a device may not exist yet, ask IsGfxDevice or use
    // GetGfxDevicePtr.
    return *s_Device;
}

GfxDevice& GetRealGfxDevice()
{
    return *s_Device;
}

bool IsGfxDevice()
{
    return s_Device != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    // Only replaces the pointer; a previous device is not deleted.
    s_Device = device;
}

GfxDevice* GetGfxDevicePtr()
{
    return s_Device;
}

void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks)
{
    s_ShellHooks = hooks;
}

const GfxDeviceShellHooks& GetGfxDeviceShellHooks()
{
    return s_ShellHooks;
}

bool InitializeGfxDevice()
{
    // Repeated calls succeed without creating a second device.
    if (s_Device)
        return true;
    GfxDevice* device = s_ShellHooks.createGfxDeviceForDisplay ? s_ShellHooks.createGfxDeviceForDisplay() : nullptr;
    SetGfxDevice(device);
    gGraphicsCaps.PostInitialize();
    return device != nullptr;
}

void DestroyGfxDevice()
{
    // The global pointer stays set while the destructor runs and is cleared afterwards, which lets
    // InitializeGfxDevice create a new device later. Deleting null is harmless.
    delete s_Device;
    s_Device = nullptr;
}
