#pragma once

#include <vector>

#include "Runtime/GfxDevice/VBO.h"

// The OpenGL ES 2.0 vertex buffer: one GL buffer, or three in rotation for a
// dynamic stream's mapped writes (a whole upload goes to the first alone);
// indices in a buffer or drawn from the caller's memory.
class GLES2VBO : public BufferedVBO
{
public:
    GLES2VBO() {}
    ~GLES2VBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const VertexChannelMap& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const VertexChannelMap& channels, const uint16_t* indices, uint32_t indexCount, int topology,
                           uint32_t vertexRangeBegin, uint32_t vertexRangeEnd, uint32_t vertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamMapping& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    bool IsVertexBufferLost() const override { return m_VertexDataInBuffers && m_VertexBuffers[m_CurrentBuffer] == 0; }
    bool IsIndexBufferLost() const override { return m_IndicesInBuffer && m_IndexBuffer == 0; }
    bool HasNoVertexBuffer() const override { return m_VertexBuffers[0] == 0; }
    bool HasNoIndexBuffer() const override { return m_IndexBuffer == 0; }
    const uint8_t* GetVertexCopy() const override { return nullptr; }
    void MarkBuffersLost() override;
    void DeleteBuffers();

    int GetCurrentBufferIndex() const { return m_CurrentBuffer; }
    unsigned GetVertexBufferName(int i) const { return m_VertexBuffers[i]; }
    bool IsVertexDataInBuffers() const { return m_VertexDataInBuffers; }
    bool IsIndexDataInBuffer() const { return m_IndicesInBuffer; }

private:
    bool IsDynamic() const { return HasStreamWithMode(kVertexStreamDynamicMode); }
    void UploadVertexData(bool recreate);
    void FillSpareBuffers();
    void UploadIndexData();
    void DrawInternal(unsigned vertexBuffer, unsigned indexBuffer, const VertexChannelMap& channels,
                      const void* indices, uint32_t indexCount, int topology, uint32_t vertexCount);

    VertexChannelInfo m_Channels[kShaderChannelCount] = {};
    const uint16_t* m_Indices = nullptr;
    uint32_t m_IndexCount = 0;
    unsigned m_VertexBuffers[3] = {0, 0, 0};
    int m_CurrentBuffer = 0;
    unsigned m_IndexBuffer = 0;
    uint32_t m_IndexBufferSize = 0;
    const uint16_t* m_QuadSourceIndices = nullptr;
    unsigned m_VertexUsage = 0x88E4; // GL_STATIC_DRAW
    unsigned m_IndexUsage = 0x88E4;
    bool m_VertexDataInBuffers = false;
    bool m_IndicesInBuffer = false;
    // A dynamic VBO's second and third buffers hold the last upload's copy.
    bool m_SparesHoldCopy = false;
};

// GL buffers written in rotation from a staging area.
struct BufferRingGLES2
{
    unsigned target = 0;
    std::vector<unsigned> names;
    std::vector<uint32_t> sizes;
    int next = 0;
    int lastWritten = -1;
    uint8_t* staging = nullptr;
    uint32_t stagingCapacity = 0;
    uint32_t pending = 0;

    void Create(unsigned target, int count, uint32_t initialSize);
    void Destroy();
    void Recreate();
    uint8_t* BeginWrite(uint32_t bytes);
    void FinishWrite(uint32_t bytes);
    unsigned LastWritten() const { return lastWritten >= 0 ? names[size_t(lastWritten)] : 0; }
    uint32_t NextSize() const { return sizes.empty() ? 0 : sizes[size_t(next)]; }
};

// The device's one buffer for geometry that changes every frame.
class DynamicGLES2VBO : public DynamicVBO
{
public:
    enum
    {
        kMaxQuads = 16380
    };
    DynamicGLES2VBO();
    ~DynamicGLES2VBO() override;

    bool GetChunk(uint32_t shaderChannelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                  void** outVertexMemory, void** outIndexMemory) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const VertexChannelMap& channels) override;
    void Recreate() override;

    // Room for vertex bytes from the large vertex ring, or from the client
    // vertex memory (then FinishVertexWrite answers 0 and the room's address
    // is where the attributes point).
    uint8_t* BeginVertexWrite(uint32_t bytes);
    unsigned FinishVertexWrite(uint32_t bytes);
    // Room for indices from the large index ring (quad conversion of the
    // static buffers); null without rings.
    uint16_t* BeginIndexWrite(uint32_t bytes);
    unsigned FinishIndexWrite(uint32_t bytes);

private:
    BufferRingGLES2* PickRing(BufferRingGLES2& small, BufferRingGLES2& large, uint32_t room);
    unsigned QuadIndexBuffer();

    uintptr_t m_ChannelOffsets[kShaderChannelCount] = {};
    int m_PrimitiveType = 0;
    bool m_UseRings = false;
    BufferRingGLES2 m_SmallVertex, m_LargeVertex, m_SmallIndex, m_LargeIndex;
    BufferRingGLES2* m_VertexRing = nullptr;
    BufferRingGLES2* m_IndexRing = nullptr;
    std::vector<uint16_t> m_QuadIndices;
    unsigned m_QuadIndexBuffer = 0;
    uint8_t* m_ClientVertices = nullptr;
    uint32_t m_ClientVertexSize = 0;
    uint8_t* m_ClientIndices = nullptr;
    uint32_t m_ClientIndexSize = 0;
};

// Disables every vertex attribute array the draws may have enabled.
void ResetVertexAttributes();
