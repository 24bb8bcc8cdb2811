#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Graphics/VertexChannels.h"
#include <vector>

#include "Runtime/Core/Serialize/SerializeTraits.h"

class Matrix4x4f;

// Component formats of a vertex channel.
enum VertexFormat
{
    kVertexFormatFloat = 0,
    kVertexFormatHalf = 1,
    kVertexFormatColor = 2, // one packed RGBA colour, dimension 1
    kVertexFormatByte = 3,  // unsigned byte v standing for v / 255 * 2 - 1
    kVertexFormatCount = 4
};

// Bytes per component of a format; 0 for a code outside the table.
int GetVertexFormatSize(int format);

struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension; // 0: channel absent

    bool IsValid() const { return dimension != 0; }
    bool operator==(const ChannelInfo& o) const
    {
        return stream == o.stream && offset == o.offset && format == o.format && dimension == o.dimension;
    }
    bool operator!=(const ChannelInfo& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint16_t frequency;
    uint8_t stride;
    uint8_t dividerOp;

    bool operator==(const StreamInfo& o) const
    {
        return channelMask == o.channelMask && offset == o.offset && frequency == o.frequency && stride == o.stride &&
               dividerOp == o.dividerOp;
    }
    bool operator!=(const StreamInfo& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "StreamInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(channelMask, "channelMask");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(stride, "stride");
        transfer.Transfer(dividerOp, "dividerOp");
        transfer.Transfer(frequency, "frequency");
    }
};

// Which channels each of the four streams may hold.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

// (format, dimension) for each of the six channels.
struct VertexChannelsLayout
{
    struct Channel
    {
        uint8_t format;
        uint8_t dimension;
    };
    Channel channels[kShaderChannelCount];
};

extern const VertexStreamsLayout kVertexStreamsDefault; // everything in stream 0
extern const VertexStreamsLayout kVertexStreamsSkinned; // position, normal, tangent | colour, both UV sets
extern const VertexChannelsLayout kVertexChannelsDefault;
extern const VertexChannelsLayout kVertexChannelsCompressed;           // half floats
extern const VertexChannelsLayout kVertexChannelsCompressedAggressive; // bytes for normal and tangent

struct StrideIterator
{
    uint8_t* begin;
    int stride;
};

// The vertex store of a mesh: up to six channels in up to four streams of
// one 32-byte aligned block (each stream starting on 16 bytes).
class VertexData
{
public:
    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Computes the layout for the wanted channels; allocates nothing.
    void UpdateStreams(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels);
    // Brings the block to the new layout, keeping the vertices and channels
    // both layouts share. New vertices and channels are left uninitialised.
    void Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);

    StrideIterator GetChannelAccess(int channel) const;
    uint8_t* GetChannelEnd(int channel) const;
    void Swap(VertexData& other);

    bool StreamsMatchLayout(const VertexStreamsLayout& streams) const;
    bool ChannelFormatsMatch(const VertexChannelsLayout& channels) const;
    void GetStreamMasks(VertexStreamsLayout& out) const;
    void GetChannelFormats(VertexChannelsLayout& out) const;
    static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                             VertexData& destination);

    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    // Channel stride of a present channel, 0 when absent.
    int GetChannelStride(int channel) const;

    // The vertex store's consistency for data read from outside: every
    // present channel's format in the table, inside its stream's stride, and
    // the streams inside the stored bytes. Empty text when sound.
    const char* ValidateLayout() const;

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void AllocateBlock(uint32_t size);
    void FreeBlock();
    template <class TransferFunction> void TransferBlob(TransferFunction& transfer);
    void RecomputeAfterRead(const ChannelInfo* channels, bool channelsValid, const StreamInfo* streams,
                            bool streamsValid);

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
};

// Converts or copies channels between two layouts (`CopyChannels` above).
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* srcChannels,
                        const StreamInfo* srcStreams, const uint8_t* srcData, const ChannelInfo* dstChannels,
                        const StreamInfo* dstStreams, uint8_t* dstData);

// IEEE half to float, exact for every half (subnormals, infinities, NaNs).
float HalfToFloat(uint16_t half);

// The dynamic-batching copy: per vertex the wanted channels (non-null
// `channels[i].begin`) written packed into `destination` in world space.
// Returns the byte just after the last vertex written.
uint8_t* TransformVertices(const StrideIterator (&channels)[kShaderChannelCount], uint8_t* destination,
                           const Matrix4x4f& matrix, uint32_t vertexCount, bool multiStream);

class BinaryStreamReader;
class BinaryStreamWriter;
class TypeTreeBuilder;
class ReferenceRemapper;
template <> void VertexData::TransferBlob(BinaryStreamReader& transfer);
template <> void VertexData::TransferBlob(BinaryStreamWriter& transfer);
template <> void VertexData::TransferBlob(TypeTreeBuilder& transfer);
template <> void VertexData::TransferBlob(ReferenceRemapper& transfer);

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", 1);
    transfer.Transfer(m_VertexCount, "m_VertexCount", 1);
    if (transfer.IsReading())
    {
        std::vector<ChannelInfo> channels;
        std::vector<StreamInfo> streams;
        transfer.Transfer(channels, "m_Channels", 1);
        transfer.Transfer(streams, "m_Streams", 1);
        RecomputeAfterRead(channels.data(), channels.size() == kShaderChannelCount, streams.data(),
                           streams.size() == kMaxVertexStreams);
    }
    else
    {
        std::vector<ChannelInfo> channels(m_Channels, m_Channels + kShaderChannelCount);
        std::vector<StreamInfo> streams(m_Streams, m_Streams + kMaxVertexStreams);
        transfer.Transfer(channels, "m_Channels", 1);
        transfer.Transfer(streams, "m_Streams", 1);
    }
    TransferBlob(transfer);
}
