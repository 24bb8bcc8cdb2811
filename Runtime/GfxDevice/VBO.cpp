/*
 * Takes destroyed vertex buffers off the device's list and manages the main-memory copy of vertex
 * data. CopyVertexData packs the used streams into one block and records their offsets;
 * MapVertexStream then hands out pointers into that block.
 */
#include "Runtime/GfxDevice/VBO.h"

#include <cstdlib>
#include <cstring>

VBO::VBO() {}

VBO::~VBO()
{
    // The device may already be gone when a buffer dies, so it is checked before its list is
    // touched.
    if (IsLinked() && IsGfxDevice())
        GetGfxDevice().RemoveVBOFromList(this);
}

bool VBO::HasStreamWithMode(int mode) const
{
    // Streams without channels are passed over, whatever mode they were given.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask != 0 && m_StreamModes[s] == mode)
            return true;
    return false;
}

BufferedVBO::~BufferedVBO()
{
    ReleaseVertexCopy();
}

void BufferedVBO::ReleaseVertexCopy()
{
    std::free(m_Copy);
    m_Copy = nullptr;
    m_CopyAllocated = 0;
}

void BufferedVBO::CopyVertexData(const VertexBufferData& data)
{
    std::memcpy(m_CopyChannels, data.channels, sizeof(m_CopyChannels));
    // Offsets and sizes are summed in 64 bits and refused beyond 32, so a
    // huge vertex count cannot wrap the copy's size.
    uint64_t total = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& in = data.source.streams[s];
        if (in.channelMask == 0)
        {
            m_PackedStreams[s] = VertexStreamInfo{0, 0, 0};
            continue;
        }
        m_PackedStreams[s] = VertexStreamInfo{in.channelMask, uint32_t(total), in.stride};
        total += uint64_t(in.stride) * data.source.vertexCount;
        // Rounds up to the next 16-byte boundary: 3 vertices of stride 12 end at 36, so the next
        // stream starts at 48.
        total = (total + 15) & ~uint64_t(15);
    }
    // Dropping the copy here makes MapVertexStream fail instead of exposing old data.
    if (total + 16 > 0xFFFFFFFFu)
    {
        ReleaseVertexCopy();
        m_CopyUsed = 0;
        m_CopyVertexCount = 0;
        return;
    }
    const uint32_t size = uint32_t(total) + 16;
    // An equal size reuses the block; any other size frees it and invalidates pointers from
    // earlier mappings.
    if (size != m_CopyAllocated || !m_Copy)
    {
        ReleaseVertexCopy();
        // aligned_alloc expects a size that is a multiple of the alignment, hence the rounding to
        // 32.
        m_Copy = static_cast<uint8_t*>(std::aligned_alloc(32, (size + 31) & ~31u));
        m_CopyAllocated = size;
    }
    m_CopyUsed = uint32_t(total);
    m_CopyVertexCount = data.source.vertexCount;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_PackedStreams[s].channelMask)
            CopyVertexStreamData(data.source, s, m_Copy + m_PackedStreams[s].offset);
}

bool BufferedVBO::MapVertexStream(VertexStreamMapping& out, int stream)
{
    // Modes start as static, so SetVertexStreamMode must be called before a stream can be mapped.
    if (stream < 0 || stream >= kMaxVertexStreams || m_StreamModes[stream] == kVertexStreamStatic || !m_Copy)
        return false;
    const VertexStreamInfo& s = m_PackedStreams[stream];
    out.data = m_Copy + s.offset;
    out.channelMask = s.channelMask;
    out.stride = s.stride;
    out.vertexCount = m_CopyVertexCount;
    m_StreamMapped[stream] = 1;
    return true;
}

void BufferedVBO::UnmapVertexStream(int stream)
{
    if (stream >= 0 && stream < kMaxVertexStreams)
        m_StreamMapped[stream] = 0;
}
