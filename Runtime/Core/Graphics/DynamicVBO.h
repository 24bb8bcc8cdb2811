#pragma once

#include <cstdint>

struct VertexChannelMap;

// Base of the per-frame streaming vertex buffer through which immediate
// geometry is drawn. A user takes a chunk with GetChunk, fills the lent
// memory, hands back the counts actually written with ReleaseChunk, then
// draws it with DrawChunk; one chunk is lent at a time. The graphics device
// provides the concrete buffer.
class DynamicVBO
{
public:
    enum RenderMode
    {
        kDrawTriangles = 0,
        kDrawTriangleStrip = 1,
        kDrawQuads = 2,
        kDrawIndexedTriangleStrip = 3,
        kDrawIndexedLines = 4,
        kDrawIndexedPoints = 5
    };

    DynamicVBO()
        : m_LastChunkShaderChannelMask(0), m_LastChunkStride(0), m_LastChunkVertices(0), m_LastChunkIndices(0),
          m_LendsChunk(false)
    {
    }
    virtual ~DynamicVBO() {}

    virtual bool GetChunk(uint32_t shaderChannelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                          void** outVertexMemory, void** outIndexMemory) = 0;
    virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
    virtual void DrawChunk(const VertexChannelMap& channels) = 0;
    // Drops device resources; the base holds none.
    virtual void Recreate() {}

protected:
    uint32_t m_LastChunkShaderChannelMask;
    uint32_t m_LastChunkStride;
    uint32_t m_LastChunkVertices;
    uint32_t m_LastChunkIndices;
    bool m_LendsChunk;
};
