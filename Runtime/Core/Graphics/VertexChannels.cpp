/*
 * Answers layout questions about interleaved vertices from one constant table, and moves vertex
 * and index data into memory supplied by the caller. Stride is a sum over the table, and offset is
 * the stride of a reduced mask, so the two always agree. Nothing here allocates or keeps state.
 */
#include "Runtime/Core/Graphics/VertexChannels.h"

#include <cstring>

namespace
{
struct ChannelInfo
{
    int byteSize;
    int dimension;
    int format;
};

// Indexed by ShaderChannel, so the rows must stay in the order of that enum.
const ChannelInfo kChannels[kShaderChannelCount] = {
    {12, 3, kChannelFormatFloat}, // position
    {12, 3, kChannelFormatFloat}, // normal
    {4, 1, kChannelFormatColor},  // colour
    {8, 2, kChannelFormatFloat},  // first texture coordinate
    {8, 2, kChannelFormatFloat},  // second texture coordinate
    {16, 4, kChannelFormatFloat}, // tangent
};
} // namespace

int VertexChannelByteSize(int channel)
{
    return kChannels[channel].byteSize;
}
int VertexChannelDimension(int channel)
{
    return kChannels[channel].dimension;
}
int VertexChannelFormat(int channel)
{
    return kChannels[channel].format;
}

int VertexStrideForChannels(uint32_t channelMask)
{
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            stride += kChannels[c].byteSize;
    return stride;
}

int VertexChannelOffset(uint32_t channelMask, int channel)
{
    // Keeps only the bits below the channel. For mask 13 (channels 0, 2 and 3) and channel 3, 13 &
    // 7 leaves 5, giving 12 + 4 = 16.
    return VertexStrideForChannels(channelMask & ((1u << channel) - 1u));
}

bool HasStreamWithMode(const VertexBufferStream (&streams)[kMaxVertexStreams], int mode)
{
    for (const VertexBufferStream& s : streams)
        if (s.channelMask != 0 && s.mode == mode)
            return true;
    return false;
}

void CopyVertexStreamData(const VertexStreamSource& vertexData, int stream, void* destination)
{
    if (vertexData.data == nullptr || stream < 0 || stream >= kMaxVertexStreams)
        return;
    const VertexStreamInfo& info = vertexData.streams[stream];
    // Widened to size_t before multiplying, so a large product does not wrap at 32 bits where
    // size_t is wider. The destination must hold it all.
    std::memcpy(destination, vertexData.data + info.offset, size_t(vertexData.vertexCount) * info.stride);
}

void ConvertQuadsToTriangles(uint16_t* destination, size_t destinationBytes, const uint16_t* quadIndices, int quadCount)
{
    // Six 16-bit indices per quad; the division drops a partial quad, so 30 bytes take two.
    const size_t room = destinationBytes / 12;
    const int n = quadCount < 0 ? 0 : (size_t(quadCount) < room ? quadCount : int(room));
    for (int q = 0; q < n; ++q)
    {
        // The output outgrows the input, so converting in place would overwrite indices not yet
        // read.
        const uint16_t* src = quadIndices + q * 4;
        uint16_t* dst = destination + q * 6;
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = src[0];
        dst[4] = src[2];
        dst[5] = src[3];
    }
}
