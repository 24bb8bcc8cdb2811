#pragma once

#include <cstdint>

#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/Core/Graphics/VertexChannels.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// One vertex channel of vertex data: its stream, its offset inside the
// stream's vertex, its format (0 float, 1 half float, 2 colour bytes, 3
// signed byte) and its dimension (0 = absent).
struct VertexChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

// What a vertex buffer reads from a mesh's vertex data.
struct VertexBufferData
{
    VertexChannelInfo channels[kShaderChannelCount];
    VertexStreamSource source; // data block, vertex count, four streams
};

// 16-bit indices handed to a vertex buffer (not copied).
struct IndexBufferData
{
    const uint16_t* indices;
    uint32_t count;
};

// Where a mapped stream's vertices are.
struct VertexStreamMapping
{
    uint8_t* data;
    uint32_t channelMask;
    uint32_t stride;
    uint32_t vertexCount;
};

enum VertexStreamModeKind
{
    kVertexStreamStatic = 0,
    kVertexStreamMappable = 1,
    kVertexStreamDynamicMode = 2
};

// A device vertex buffer; the device keeps every live one on its list.
class VBO : public VBORegistryNode
{
public:
    VBO();
    virtual ~VBO();
    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    virtual void UpdateIndexData(const IndexBufferData& data) = 0;
    virtual void DrawVBO(const VertexChannelMap& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                         uint32_t firstVertex, uint32_t vertexCount) = 0;
    virtual void DrawCustomIndexed(const VertexChannelMap& channels, const uint16_t* indices, uint32_t indexCount,
                                   int topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                                   uint32_t vertexCount) = 0;
    virtual void Recreate() {}
    virtual bool MapVertexStream(VertexStreamMapping& out, int stream) = 0;
    virtual void UnmapVertexStream(int stream) = 0;
    virtual bool IsVertexStreamMapped(int stream) const { return m_StreamMapped[stream] != 0; }
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsIndexBufferLost() const { return false; }
    virtual bool HasNoVertexBuffer() const { return false; }
    virtual bool HasNoIndexBuffer() const { return false; }
    virtual void ReleaseVertexCopy() {}
    virtual void UnusedFlagHook(bool) {}
    virtual void SetVertexStreamMode(int stream, int mode)
    {
        if (stream >= 0 && stream < kMaxVertexStreams)
            m_StreamModes[stream] = uint8_t(mode);
    }
    virtual void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    virtual const uint8_t* GetVertexCopy() const = 0;
    virtual void MarkBuffersLost() {}
    virtual void UnusedHook() {}

    bool HasStreamWithMode(int mode) const;

protected:
    VertexStreamInfo m_Streams[kMaxVertexStreams] = {};
    uint8_t m_StreamModes[kMaxVertexStreams] = {};
    uint8_t m_StreamMapped[kMaxVertexStreams] = {};
    bool m_IndicesDynamic = false;
};

// A vertex buffer with a packed copy of its vertex data in main memory:
// the streams one after another, each on a 16-byte boundary, 16 spare bytes
// after the last.
class BufferedVBO : public VBO
{
public:
    ~BufferedVBO() override;
    bool MapVertexStream(VertexStreamMapping& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    void ReleaseVertexCopy() override;
    const uint8_t* GetVertexCopy() const override { return m_Copy; }

protected:
    void CopyVertexData(const VertexBufferData& data);

    VertexChannelInfo m_CopyChannels[kShaderChannelCount] = {};
    VertexStreamInfo m_PackedStreams[kMaxVertexStreams] = {};
    uint8_t* m_Copy = nullptr;
    uint32_t m_CopyUsed = 0;
    uint32_t m_CopyVertexCount = 0;
    uint32_t m_CopyAllocated = 0;
};
