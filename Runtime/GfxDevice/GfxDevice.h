#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The graphics device: every drawing request of the engine goes through the
// virtual operations (slots) of GfxDevice, in the order below; the slot
// numbers are given in the comments. GfxThreadableDevice adds slots
// 172-176. The one concrete device is the OpenGL ES 2.0 device (GLES/).

class DynamicVBO;
class GpuProgram;
class GpuProgramParameters;
class ImageReference;
class MaterialPropertyBlock;
class VBO;
struct GfxSkinJob;
struct IndexBufferData;
struct VertexBufferData;
struct SpriteGeometry;
struct GpuSkinBuffer;
struct GpuProgramBuildOutput;
namespace Glimweave
{
class PropertySheet;
class SubProgram;
struct TextureStage;
} // namespace Glimweave

// State objects of this device (defined by the GLES device).
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

typedef void* ComputeProgramHandle;
typedef void* ComputeConstantBufferHandle;

// Positions in the built-in vector, matrix and state-matrix lists (the
// property-name registry's numbering) that the device writes itself.
enum BuiltinVectorParamIndex
{
    kBuiltinVecLightColor0 = 0,
    kBuiltinVecLightPosition0 = 8,
    kBuiltinVecSpotDirection0 = 16,
    kBuiltinVecLightAtten0 = 24,
    kBuiltinVecLightModelAmbient = 32,
    kBuiltinVecFFColor = 101,
    kBuiltinVecTextureEnvColor0 = 102,
    kBuiltinVecFrontMaterialEmission = 110,
    kBuiltinVecFrontMaterialAmbient = 111,
    kBuiltinVecFrontMaterialDiffuse = 112,
    kBuiltinVecFrontMaterialSpecular = 113,
    kBuiltinVecFrontMaterialShininess = 114,
    kBuiltinVecAlphaTestReference = 115,
    kBuiltinVecFogColor = 116,
    kBuiltinVecFogParams = 117
};
enum BuiltinMatrixParamIndex
{
    kBuiltinMatrixView = 0,
    kBuiltinMatrixProjection = 1,
    kBuiltinMatrixViewProjection = 2
};
enum StateMatrixParamIndex
{
    kStateMatrixMVP = 0,
    kStateMatrixModelView = 1,
    kStateMatrixObject2World = 2,
    kStateMatrixWorld2Object = 3,
    kStateMatrixTransposeModelView = 4,
    kStateMatrixInvTransModelView = 5,
    kStateMatrixTexture0 = 6,
    kStateMatrixNormal = 14
};

// The values of the built-in shader parameters, one block per device.
struct BuiltinParamValues
{
    enum
    {
        kVectorCount = 118,
        kMatrixCount = 15,
        kLightPositionFirst = 8, // korva_LightPosition0 to 7: vectors 8-15
        kLightPositionCount = 8
    };
    float vectors[kVectorCount][4];
    Matrix4x4f matrices[kMatrixCount];
    float stateVector[4]; // korva_Scale

    BuiltinParamValues();
};

// A node of the device's registry of live vertex buffers (circular, with a
// sentinel). VBO derives from it.
struct VBORegistryNode
{
    VBORegistryNode* prev = nullptr;
    VBORegistryNode* next = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice(); // slots 0, 1

    virtual void InvalidateState() = 0;                                                          // 2
    virtual void SetMaxQueuedFrames(int frames);                                                 // 3
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0; // 4
    virtual void SetRenderingToTexture(bool) = 0;                                                // 5
    virtual bool IsRenderingToTexture() const = 0;                                               // 6
    virtual const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) = 0;            // 7
    virtual const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) = 0;            // 8
    virtual const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) = 0;      // 9
    virtual const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) = 0;         // 10
    virtual void RecordSetBlendState(const DeviceBlendState* state, const ShaderPropertyValueRef& alphaRef,
                                     const Glimweave::PropertySheet* sheet);                    // 11
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;              // 12
    virtual void SetRasterState(const DeviceRasterState* state) = 0;                            // 13
    virtual void SetDepthState(const DeviceDepthState* state) = 0;                              // 14
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;          // 15
    virtual void SetSRGBWrite(bool enable) = 0;                                                 // 16
    virtual bool GetSRGBWrite() = 0;                                                            // 17
    virtual void SetRevertBackfacing(bool enable) = 0;                                          // 18
    virtual void SetWireframe(bool enable) = 0;                                                 // 19
    virtual bool GetWireframe() const = 0;                                                      // 20
    virtual void SetWorldMatrixAndType(const Matrix4x4f& world, int transformType);             // 21
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;                                  // 22
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;                                   // 23
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;                             // 24
    virtual void GetWorldViewMatrix(Matrix4x4f& outMatrix) = 0;                                 // 25
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;                                       // 26
    virtual const Matrix4x4f& GetViewMatrix() const = 0;                                        // 27
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;                                  // 28
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;                            // 29
    virtual void SetObjectScaleParam(float scale);                                              // 30
    virtual void SetNormalizationAndWinding(int normalMode, bool flipWinding) = 0;              // 31
    virtual void SetLightingModes(bool lighting, bool separateSpecular, int colorMaterial) = 0; // 32
    virtual void RecordSetMaterial(const ShaderColorValueRef& ambient, const ShaderColorValueRef& diffuse,
                                   const ShaderColorValueRef& specular, const ShaderColorValueRef& emission,
                                   const ShaderPropertyValueRef& shininess,
                                   const Glimweave::PropertySheet* sheet); // 33
    virtual void SetMaterialColors(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                                   const ColorRGBAf& emission, float shininess) = 0;                      // 34
    virtual void RecordSetColor(const ShaderColorValueRef& color, const Glimweave::PropertySheet* sheet); // 35
    virtual void SetColor(const ColorRGBAf& color) = 0;                                                   // 36
    virtual void SetViewport(int x, int y, int width, int height) = 0;                                    // 37
    virtual void GetViewport(int out[4]) const = 0;                                                       // 38
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;                                 // 39
    virtual void DisableScissor() = 0;                                                                    // 40
    virtual bool IsScissorEnabled() const = 0;                                                            // 41
    virtual void GetScissorRect(int out[4]) const = 0;                                                    // 42
    virtual TextureCombinersHandle CreateTextureCombiners(int stageCount, const Glimweave::TextureStage* stages,
                                                          const Glimweave::PropertySheet* sheet, bool hasVertexColor,
                                                          bool separateSpecular) = 0;                              // 43
    virtual void DeleteTextureCombiners(TextureCombinersHandle& combiners) = 0;                                    // 44
    virtual void SetTextureCombiners(TextureCombinersHandle combiners, const Glimweave::PropertySheet* sheet) = 0; // 45
    virtual void SetTexture(int shaderStage, int unit, int samplerUnit, TextureID texture, TextureDimension dim,
                            float mipBias) = 0; // 46
    virtual void SetTextureParams(TextureID texture, TextureDimension dim, int filterMode, int wrapMode, int anisoLevel,
                                  bool hasMipMap, int colorSpace) = 0; // 47
    virtual void SetTextureTransform(int unit, TextureDimension dim, int texGenMode, bool identity,
                                     const float matrix[16]) = 0;                                   // 48
    virtual void SetTextureLabel(TextureID texture, const char* name) = 0;                          // 49
    virtual void SetCustomProperties(const MaterialPropertyBlock& block);                           // 50
    virtual GpuProgram* CreateGpuProgram(const std::string& source, GpuProgramBuildOutput& output); // 51
    virtual void SetShadersMainThread(Glimweave::SubProgram* const programs[6],
                                      const Glimweave::PropertySheet* sheet) = 0; // 52
    virtual bool HasActiveProgram() = 0;                                          // 53
    virtual void DestroySubProgram(Glimweave::SubProgram* subProgram) = 0;        // 54
    virtual void ReservedHook55(int) {}                                           // 55
    virtual void DisableLightsFrom(int firstLight) = 0;                           // 56
    virtual void SetLight(int index, const GfxVertexLight& light) = 0;            // 57
    virtual void SetAmbientColor(const float rgba[4]) = 0;                        // 58
    virtual void RecordEnableFog(int fogMode, const ShaderPropertyValueRef& start, const ShaderPropertyValueRef& end,
                                 const ShaderPropertyValueRef& density, const ShaderColorValueRef& color,
                                 const Glimweave::PropertySheet* sheet);                   // 59
    virtual void EnableFog(const FogParams& fog) = 0;                                      // 60
    virtual void DisableFog() = 0;                                                         // 61
    virtual VBO* CreateVBO() = 0;                                                          // 62
    virtual void DeleteVBO(VBO* vbo) = 0;                                                  // 63
    virtual DynamicVBO& GetDynamicVBO() = 0;                                               // 64
    virtual void BeginSkinning(int maxJobs);                                               // 65
    virtual bool SkinOnGPU(const GfxSkinJob& job, VBO* destination);                       // 66
    virtual void EndSkinning();                                                            // 67
    virtual bool BeginStaticBatching(const VertexChannelMap& channels, int primitiveType); // 68
    virtual int StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                                int firstIndexByte, int indexCount); // 69
    virtual void EndStaticBatching(VBO& vbo, const Matrix4x4f& world, int transformType, int sourceChannels,
                                   int unused); // 70
    virtual bool BeginDynamicBatching(const VertexChannelMap& channels, uint32_t availableChannels,
                                      uint32_t maxVertices, uint32_t maxIndices, int primitiveType); // 71
    virtual int DynamicBatchMesh(const Matrix4x4f& world, const VertexBufferData& vertices, uint32_t firstVertex,
                                 uint32_t vertexCount, const IndexBufferData& indices, int firstIndexByte,
                                 int indexCount);                                                             // 72
    virtual void EndDynamicBatching(int transformType);                                                       // 73
    virtual int DynamicBatchSprite(const Matrix4x4f* world, const SpriteGeometry* sprite, ColorRGBA32 color); // 74
    virtual void AddBatchingStats(int triangles, int vertices, int batchedDraws);                             // 75
    virtual GpuSkinBuffer* CreateGpuSkinBuffer() = 0;                                                         // 76
    virtual void DeleteGpuSkinBuffer(GpuSkinBuffer* buffer) = 0;                                              // 77
    virtual void DrawGpuSkinnedMesh(GpuSkinBuffer* buffer, int subset) = 0;                                   // 78
    virtual void UpdateGpuSkinSource(GpuSkinBuffer* buffer, int size, const void* data, bool dirty) = 0;      // 79
    virtual void SkinWithGpuBuffer(GpuSkinBuffer* buffer, const void* bones, int count) = 0;                  // 80
    virtual RenderSurfaceHandle CreateColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                   TextureDimension dim, int format, uint32_t createFlags) = 0; // 81
    virtual RenderSurfaceHandle CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                   TextureDimension dim, int depthFormat,
                                                   uint32_t createFlags) = 0; // 82
    virtual void DestroySurface(RenderSurfaceHandle& surface) = 0;            // 83
    virtual bool SetRenderTargets(int colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                  int cubeFace) = 0; // 84
    virtual bool SetRenderTargetsWithFlags(int colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                           int mipLevel, int cubeFace, uint32_t flags);                  // 85
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;   // 86
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;                                      // 87
    virtual void PrepareTargetSwitch() {}                                                                // 88
    virtual void MarkSurfaceRestoreExpected(RenderSurfaceHandle) {}                                      // 89
    virtual void ReservedHook90(int) {}                                                                  // 90
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) = 0;                              // 91
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;                                       // 92
    virtual RenderSurfaceHandle GetBackBufferColorSurface() { return m_BackBufferColor; }                // 93
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() { return m_BackBufferDepth; }                // 94
    virtual void SetBackBufferColorSurface(RenderSurfaceHandle surface) { m_BackBufferColor = surface; } // 95
    virtual void SetBackBufferDepthSurface(RenderSurfaceHandle surface) { m_BackBufferDepth = surface; } // 96
    virtual bool IsRenderTargetSizeSupported(int width, int height, int format, int depthFormat) const;  // 97
    virtual void SetSurfaceParams(RenderSurfaceHandle surface, int, int) = 0;                            // 98
    virtual TextureID CreateTextureID();                                                                 // 99
    virtual void FreeTextureID(TextureID) {}                                                             // 100
    virtual intptr_t RegisterNativeTexture(intptr_t nativeTexture) const { return nativeTexture; }       // 101
    virtual void UpdateNativeTexture(TextureID texture, intptr_t nativeTexture);                         // 102
    // Drops the id from the texture-id map (DeleteTexture of the device).
    static void RemoveNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, int dataSize, int width,
                                 int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                                 int usageMode, int colorSpace) = 0; // 103
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                        int y, int width, int height, int format, int colorSpace) = 0; // 104
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                   int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0; // 105
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                                 int format, int mipCount, uint32_t uploadFlags) = 0;         // 106
    virtual void DeleteTexture(TextureID texture) = 0;                                        // 107
    virtual bool PresentsAtFrameEnd() const = 0;                                              // 108
    virtual void BeginFrame() = 0;                                                            // 109
    virtual void EndFrame() = 0;                                                              // 110
    virtual void PresentFrame() = 0;                                                          // 111
    virtual bool IsValidState() = 0;                                                          // 112
    virtual bool HandleInvalidState() { return true; }                                        // 113
    virtual void ReservedHook114(int) {}                                                      // 114
    virtual bool ReservedQuery115() { return true; }                                          // 115
    virtual void FinishRendering() = 0;                                                       // 116
    virtual int FinishSkinningFrame() { return 0; }                                           // 117
    virtual int BeginSkinningFrame() { return 0; }                                            // 118
    virtual void ReleaseFrameToken(int) {}                                                    // 119
    virtual void ReservedHook120(int) {}                                                      // 120
    virtual void ReservedHook121(int) {}                                                      // 121
    virtual void ImmediateShape(float x, float y, float z, float scale, int shape);           // 122
    virtual void ImmediateVertex(float x, float y, float z) = 0;                              // 123
    virtual void ImmediateNormal(float x, float y, float z) = 0;                              // 124
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;                      // 125
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;                         // 126
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;                  // 127
    virtual void ImmediateBegin(int primitive) = 0;                                           // 128
    virtual void ImmediateEnd() = 0;                                                          // 129
    virtual bool ReadbackPixelsRGBA32(int x, int y, int width, int height, uint8_t* out) = 0; // 130
    virtual bool ReadbackImage(ImageReference& destination, int x, int y, int width, int height, int destX,
                               int destY) = 0; // 131
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                       int height) = 0;                                              // 132
    virtual void BeforeDrawCall(bool immediateMode) = 0;                                             // 133
    virtual void AfterDrawCall(int) {}                                                               // 134
    virtual bool IsPositionTexGen(int unit) const = 0;                                               // 135
    virtual bool IsNormalTexGen(int unit) const = 0;                                                 // 136
    virtual bool AnyPositionTexGen() const = 0;                                                      // 137
    virtual bool AnyNormalTexGen() const = 0;                                                        // 138
    virtual void ReservedHook139(int) {}                                                             // 139
    virtual void ResetFrameStats();                                                                  // 140
    virtual void BeginFrameStats();                                                                  // 141
    virtual void EndFrameStats();                                                                    // 142
    virtual void SaveStats();                                                                        // 143
    virtual void RestoreStats();                                                                     // 144
    virtual void ReservedHook145(int) {}                                                             // 145
    virtual void ReleaseContextResources() = 0;                                                      // 146
    virtual int GetDefaultRTFormat() const { return kRTFormatARGB32; }                               // 147
    virtual int GetDefaultHDRRTFormat() const { return kRTFormatARGBHalf; }                          // 148
    virtual int ReservedQuery149() { return 0; }                                                     // 149
    virtual intptr_t GetNativeTexturePointer(TextureID) { return 0; }                                // 150
    virtual intptr_t GetNativeTextureID(TextureID texture);                                          // 151
    virtual void InsertPluginEvent(int) {}                                                           // 152
    virtual ComputeBufferID CreateComputeBufferID();                                                 // 153
    virtual void FreeComputeBufferID(ComputeBufferID) {}                                             // 154
    virtual void SetComputeBufferData(ComputeBufferID, const void*, int) {}                          // 155
    virtual void GetComputeBufferData(ComputeBufferID, void*, int) {}                                // 156
    virtual void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}               // 157
    virtual void SetRandomWriteTargetTexture(int, TextureID) {}                                      // 158
    virtual void SetRandomWriteTargetBuffer(int, ComputeBufferID) {}                                 // 159
    virtual void ClearRandomWriteTargets() {}                                                        // 160
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t*, int) { return nullptr; }       // 161
    virtual void DestroyComputeProgram(ComputeProgramHandle&) {}                                     // 162
    virtual void CreateComputeConstantBuffers(int, const uint32_t*, ComputeConstantBufferHandle*) {} // 163
    virtual void DestroyComputeConstantBuffers(int, ComputeConstantBufferHandle*) {}                 // 164
    virtual void CreateComputeBuffer(ComputeBufferID, int, int, uint32_t) {}                         // 165
    virtual void DestroyComputeBuffer(ComputeBufferID) {}                                            // 166
    // The constant buffers of a dispatch: count, handles, dirty mask, the
    // data's total size and bytes, each buffer's size and offset in it, and
    // the kernel's bind point for each buffer (-1 when unused).
    virtual void UpdateComputeConstantBuffers(int, ComputeConstantBufferHandle*, uint32_t, int, const uint8_t*,
                                              const uint32_t*, const uint32_t*, const int*)
    {
    } // 167
    // The resources of a dispatch: textures (count, ids, bind points),
    // built-in samplers (count, entries), input buffers (count, ids, bind
    // points) and outputs (count, buffer ids, texture ids, bind points).
    virtual void UpdateComputeResources(int, const TextureID*, const int*, int, const uint32_t*, int,
                                        const ComputeBufferID*, const int*, int, const ComputeBufferID*,
                                        const TextureID*, const uint32_t*)
    {
    }                                                                           // 168
    virtual void DispatchComputeProgram(ComputeProgramHandle, int, int, int) {} // 169
    virtual void DrawProcedural(int, int, int) {}                               // 170
    virtual void DrawProceduralIndirect(int, ComputeBufferID, uint32_t) {}      // 171

    // Base state read directly by other subsystems.
    BuiltinParamValues& GetBuiltinParamValues() { return m_BuiltinParams; }
    const BuiltinParamValues& GetBuiltinParamValues() const { return m_BuiltinParams; }
    const FogParams& GetFogParams() const { return m_FogParams; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    bool IsRecording() const { return m_Recording; }
    bool IsThreadableDevice() const { return m_Threadable; }
    // The frame-time measurement starts again now (after the first level's
    // load, so that the load's time is not counted as a frame): it is marked
    // restarted and the time, in seconds of the steady clock, stored.
    void RestartFrameTiming();
    bool IsFrameTimingRestarted() const { return m_FrameTimingRestarted; }
    double GetFrameTimingStart() const { return m_FrameTimingStart; }
    // A count that moves with every call that may change the render state a
    // pass sets (fog, programs and their values, lighting modes, material
    // colours, the colour, the four state objects and their references), and
    // this device's identity among all devices made: a pass that finds both
    // where it left them knows the device still holds what the pass set.
    uint32_t GetPassStateSerial() const { return m_PassStateSerial; }
    uint64_t GetDeviceIdentity() const { return m_DeviceIdentity; }
    int GetRenderer() const { return m_RendererKind; }
    bool UsesOpenGLTextureCoords() const { return m_OpenGLConventions; }
    bool UsesHalfTexelOffset() const { return m_HalfTexelOffset; }
    int GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }
    // The custom property block of the last slot 50 call.
    const std::vector<uint8_t>& GetCustomPropertyRecords() const { return m_CustomPropertyRecords; }
    const std::vector<float>& GetCustomPropertyValues() const { return m_CustomPropertyValues; }
    void SetCustomPropertyData(const void* records, size_t recordBytes, const float* values, size_t valueCount);

    // The registry of live vertex buffers.
    void AddVBOToList(VBORegistryNode* vbo);
    void RemoveVBOFromList(VBORegistryNode* vbo);
    // Calls visit on each registered buffer, newest first.
    template <class Visit> void ForEachVBO(Visit visit)
    {
        for (VBORegistryNode* n = m_VBOList.next; n != &m_VBOList;)
        {
            VBORegistryNode* next = n->next;
            visit(n);
            n = next;
        }
    }

    // The largest index count of one static batch.
    static int MaxStaticBatchIndices() { return 49152; }

    // The texture-id map (process-wide).
    static void InitTextureIdMap();
    static void CleanupTextureIdMap();

protected:
    // The creation step: statistics cleared, flags cleared, the vertex-buffer
    // registry and the texture-id map prepared. The GLES device runs it again
    // after its own construction.
    void OnCreate();
    void LogRecordingUnsupported() const;

    void PassStateChanged() { ++m_PassStateSerial; }
    static uint64_t NextDeviceIdentity()
    {
        static std::atomic<uint64_t> s_Devices{0};
        return s_Devices.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    BuiltinParamValues m_BuiltinParams;
    FogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_FrameTimingRestarted = false;
    double m_FrameTimingStart = 0.0;
    bool m_Recording = false;
    bool m_Threadable = false;
    std::vector<uint8_t> m_CustomPropertyRecords;
    std::vector<float> m_CustomPropertyValues;
    int m_RendererKind = 0;
    bool m_OpenGLConventions = false;
    bool m_HalfTexelOffset = false;
    int m_MaxQueuedFrames = -1;
    uint32_t m_PassStateSerial = 0;
    uint64_t m_DeviceIdentity = NextDeviceIdentity();
    RenderSurfaceHandle m_BackBufferColor = nullptr;
    RenderSurfaceHandle m_BackBufferDepth = nullptr;
    VBORegistryNode m_VBOList;
};

// A device driven through GraphicsHelper and already-resolved programs and
// texture stages.
class GfxThreadableDevice : public GfxDevice
{
public:
    void SetShadersMainThread(Glimweave::SubProgram* const programs[6], const Glimweave::PropertySheet* sheet) override;
    virtual void ReservedHook172(int) {}   // 172
    virtual bool IsThreadable() const = 0; // 173
    virtual void SetTextureStages(TextureCombinersHandle combiners, const TexEnvData* records,
                                  const float constantColors[][4]) = 0; // 174
    virtual void SetShaderProgram(GpuProgram* const programs[6], GpuProgramParameters* const params[6],
                                  const uint8_t* const values[6]) = 0;                // 175
    virtual int CreateSubProgram(Glimweave::SubProgram* subProgram, int fogMode) = 0; // 176
};

// What the device needs of the shader system's program variants (slots 54
// and 176): the shader system sits above the device and installs these.
struct GfxSubProgramAccess
{
    GpuProgram* (*getGpuProgram)(Glimweave::SubProgram* subProgram) = nullptr;
    GpuProgramParameters* (*getParameters)(Glimweave::SubProgram* subProgram, int fogMode) = nullptr;
    VertexChannelMap* (*getChannels)(Glimweave::SubProgram* subProgram) = nullptr;
    void (*destroy)(Glimweave::SubProgram* subProgram) = nullptr;
};
void SetGfxSubProgramAccess(const GfxSubProgramAccess& access);
const GfxSubProgramAccess& GetGfxSubProgramAccess();

// A sprite's geometry as the sprite code hands it to slot 74: 20-byte
// vertices (position, then texture coordinate) and 16-bit indices, each a
// begin/end range.
struct SpriteGeometry
{
    const uint8_t* verticesBegin = nullptr;
    const uint8_t* verticesEnd = nullptr;
    const uint16_t* indicesBegin = nullptr;
    const uint16_t* indicesEnd = nullptr;
};

// What the skinning-job slots (65-67) need of the mesh code, which sits
// above the device: the size of its skinning description (the GfxSkinJob the
// slots take is that description, copied whole into the job record), how to
// point a record's output at a mapped buffer, the job routine run on the
// workers, and the release of a record's source data. The mesh module
// installs them at start-up; without them slot 66 refuses every job.
struct GfxSkinningServices
{
    size_t jobSize = 0;
    void (*setOutput)(void* record, void* output) = nullptr;
    int (*skinJob)(void* record) = nullptr;
    void (*releaseSource)(void* record) = nullptr;
};
void SetGfxSkinningServices(const GfxSkinningServices& services);
// Frees the static batches' shared index buffer (the device's destruction;
// the next static batch allocates it again).
void ReleaseStaticBatchIndices();
const GfxSkinningServices& GetGfxSkinningServices();

// The global device: null until start-up stores it.
GfxDevice& GetGfxDevice();
GfxDevice& GetRealGfxDevice();
bool IsGfxDevice();
void SetGfxDevice(GfxDevice* device);
// The pointer itself (null when there is none), for the shell's checks.
GfxDevice* GetGfxDevicePtr();

// Hooks through which the device reaches the shell (the device never includes
// shell headers): the device creation for the main display and its present.
struct GfxDeviceShellHooks
{
    GfxDevice* (*createGfxDeviceForDisplay)() = nullptr;
    void (*presentMainDisplay)() = nullptr;
    // Whether the main display draws multisampled, and its colour surface
    // (whose renderbuffer holds the samples).
    bool (*mainDisplayIsMultisampled)() = nullptr;
    RenderSurfaceHandle (*mainDisplayColorSurface)() = nullptr;
    // Whether the main display's colour buffer still holds the presented
    // frame when the next one starts (drawn straight into it, no samples
    // resolved, no lower-resolution copy): a frame that repeats the previous
    // one's calls then draws nothing.
    bool (*mainDisplayKeepsFrame)() = nullptr;
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);
const GfxDeviceShellHooks& GetGfxDeviceShellHooks();

// Creates the global device through the shell, post-checks the
// capabilities; true when there is a device.
bool InitializeGfxDevice();
// Destroys the global device (player shutdown, tests).
void DestroyGfxDevice();
// The OpenGL ES 2.0 device over the current context.
GfxDevice* CreateGfxDeviceGLES20();
