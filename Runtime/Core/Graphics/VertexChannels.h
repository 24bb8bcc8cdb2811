#pragma once

#include <cstddef>
#include <cstdint>

// The six vertex channels every vertex buffer of the engine uses. A channel
// mask has bit i set for channel i.
enum ShaderChannel
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTangent = 5,
    kShaderChannelCount = 6
};

enum VertexChannelFormat
{
    kChannelFormatFloat = 0,
    kChannelFormatColor = 2 // packed 32-bit colour
};

enum
{
    kMaxVertexStreams = 4
};

// Stream mode byte of a vertex buffer stream.
enum VertexStreamMode
{
    kStreamModeDynamic = 2
};

// Per-channel facts; valid for channels 0 to 5.
int VertexChannelByteSize(int channel);
int VertexChannelDimension(int channel);
int VertexChannelFormat(int channel);

// The stride of a vertex holding the channels of `channelMask`, and the byte
// offset of `channel` inside it (the sizes of the lower channels present).
int VertexStrideForChannels(uint32_t channelMask);
int VertexChannelOffset(uint32_t channelMask, int channel);

// One stream of a vertex buffer: the channels it carries and its mode.
struct VertexBufferStream
{
    uint32_t channelMask;
    uint8_t mode;
};

// One stream of vertex data: its channels, its byte offset into the data
// block and its stride.
struct VertexStreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint32_t stride;
};

// What the copy of a vertex stream reads from vertex data.
struct VertexStreamSource
{
    const uint8_t* data; // null when the vertex data has no block
    uint32_t vertexCount;
    VertexStreamInfo streams[kMaxVertexStreams];
};

// True when some stream has a non-empty channel mask and the given mode.
bool HasStreamWithMode(const VertexBufferStream (&streams)[kMaxVertexStreams], int mode);

// Copies vertexCount * stride bytes of the stream from its offset in the
// data block; nothing when there is no block or the stream index is not 0-3.
void CopyVertexStreamData(const VertexStreamSource& vertexData, int stream, void* destination);

// Writes the triangles (a, b, c) and (a, c, d) for each quad (a, b, c, d),
// for as many quads as both the quad count and the destination size
// (12 bytes per quad) allow.
void ConvertQuadsToTriangles(uint16_t* destination, size_t destinationBytes, const uint16_t* quadIndices,
                             int quadCount);
