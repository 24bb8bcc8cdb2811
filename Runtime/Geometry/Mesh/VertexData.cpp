/*
 * Stores a mesh's vertices as one memory block divided into streams of interleaved channels, and
 * converts, serializes and transforms them. UpdateStreams is the single place that derives
 * offsets, strides and the total size; Resize and RecomputeAfterRead go through it and Resize then
 * moves the bytes. The channel and stream tables describe the block, so tables and block have to
 * change together. ValidateLayout compares the tables with m_DataSize, which the blob reader sets
 * from the stored count. TransformVertices works on plain channel iterators and writes tightly
 * packed vertices for batching.
 */
#include "Runtime/Geometry/Mesh/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

// Bit c of a mask puts channel c into that stream. 0x3F places channels 0 to 5 together in stream
// 0.
const VertexStreamsLayout kVertexStreamsDefault = {{0x3F, 0, 0, 0}};
// 0x23 sets bits 0, 1 and 5, so positions, normals and tangents, which skinning rewrites, share
// stream 0. 0x1C puts colour and both texture coordinates in stream 1, which can stay untouched.
const VertexStreamsLayout kVertexStreamsSkinned = {{0x23, 0x1C, 0, 0}};
// With all channels present a vertex takes 12 + 12 + 4 + 8 + 8 + 16 = 60 bytes.
const VertexChannelsLayout kVertexChannelsDefault = {{{kVertexFormatFloat, 3},
                                                      {kVertexFormatFloat, 3},
                                                      {kVertexFormatColor, 1},
                                                      {kVertexFormatFloat, 2},
                                                      {kVertexFormatFloat, 2},
                                                      {kVertexFormatFloat, 4}}};
// The same channels take 12 + 8 + 4 + 4 + 4 + 8 = 40 bytes. Positions stay float, and normals have
// four halves so that each channel still fills a multiple of 4 bytes.
const VertexChannelsLayout kVertexChannelsCompressed = {{{kVertexFormatFloat, 3},
                                                         {kVertexFormatHalf, 4},
                                                         {kVertexFormatColor, 1},
                                                         {kVertexFormatHalf, 2},
                                                         {kVertexFormatHalf, 2},
                                                         {kVertexFormatHalf, 4}}};
// Normals and tangents shrink to four bytes each, which gives 12 + 4 + 4 + 4 + 4 + 4 = 32 bytes.
const VertexChannelsLayout kVertexChannelsCompressedAggressive = {{{kVertexFormatFloat, 3},
                                                                   {kVertexFormatByte, 4},
                                                                   {kVertexFormatColor, 1},
                                                                   {kVertexFormatHalf, 2},
                                                                   {kVertexFormatHalf, 2},
                                                                   {kVertexFormatByte, 4}}};

namespace
{
// Bytes per component, indexed by format code. A colour is one component of 4 bytes, which is why
// its dimension is 1 in the layouts above.
const int kFormatSizes[kVertexFormatCount] = {4, 2, 4, 1};
// Added to the block's size on allocation and reallocation but not counted in m_DataSize. A layout
// of zero bytes therefore still requests a real block.
const uint32_t kBlockSlack = 16;
const size_t kBlockAlignment = 32;
} // namespace

// An unknown format yields 0, so a channel with a bad code takes no space instead of reading past
// the table.
int GetVertexFormatSize(int format)
{
    return format >= 0 && format < kVertexFormatCount ? kFormatSizes[format] : 0;
}

// Moves the sign from bit 15 to bit 31, shifts the exponent's bias from 15 to 127 and widens the
// mantissa by 13 bits. 0x3800 has exponent 14, which becomes 126, so the result is 0.5. Exponent
// 31 maps to the float's all-ones exponent, which keeps infinities and NaNs.
float HalfToFloat(uint16_t half)
{
    uint32_t sign = uint32_t(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // Subnormal: normalise into a float's wider exponent range.
            int e = -1;
            // Shifts until the leading one reaches bit 10, where a normal number has its implicit
            // one. For 0x0001 that takes ten shifts and leaves e at 9, so the exponent is 127 - 15
            // - 9 = 103 and the value 2^-24, the smallest half. The mantissa is non-zero here, so
            // the loop ends.
            do
            {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400) == 0);
            bits = sign | uint32_t(127 - 15 - e) << 23 | (mantissa & 0x3FF) << 13;
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | mantissa << 13;
    else
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    float f;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules.
    std::memcpy(&f, &bits, 4);
    return f;
}

// The tables are cleared as raw bytes because Resize compares them with memcmp, and a zeroed
// channel reads as absent.
VertexData::VertexData()
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_VertexSize = 0;
    m_Data = nullptr;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

VertexData::~VertexData()
{
    FreeBlock();
}

// Overwrites m_Data without freeing it, so the caller must have released or saved the old block.
// The sum is done in size_t so that the slack cannot wrap a 32-bit size. The new bytes are not
// cleared here.
void VertexData::AllocateBlock(uint32_t size)
{
    m_Data = static_cast<uint8_t*>(KORVA_MALLOC_ALIGNED(kMemVertexData, size_t(size) + kBlockSlack, kBlockAlignment));
}

// Leaves the tables and m_DataSize alone; a caller that keeps the object has to set them again.
void VertexData::FreeBlock()
{
    if (m_Data)
        KORVA_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
}

// Computes the layout only and touches no vertex bytes. Three vertices with all channels, the
// skinned streams and default formats give stream 0 a stride of 40 and 120 bytes. Stream 1 starts
// at 128 with a stride of 20, so m_DataSize is 188 and m_VertexSize 60. The stream masks should
// not overlap, because a channel records a single stream.
void VertexData::UpdateStreams(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                               const VertexChannelsLayout& channels)
{
    // The mask arrives by value, so RecomputeAfterRead can pass m_CurrentChannels itself even
    // though it is reset here.
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint32_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        std::memset(&stream, 0, sizeof(stream));
        stream.channelMask = channelMask & streams.channelMasks[s];
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(stream.channelMask & (1u << c)))
                continue;
            ChannelInfo& channel = m_Channels[c];
            channel.stream = uint8_t(s);
            // The stride built up so far is the channel's offset, so channels lie in index order
            // with no gaps.
            channel.offset = stream.stride;
            channel.format = channels.channels[c].format;
            channel.dimension = channels.channels[c].dimension;
            stream.stride = uint8_t(stream.stride + GetVertexFormatSize(channel.format) * channel.dimension);
        }
        // Streams begin on 16-byte boundaries; the padding before a stream counts towards
        // m_DataSize but not towards m_VertexSize.
        offset = (offset + 15) & ~15u;
        stream.offset = offset;
        m_VertexSize += stream.stride;
        offset += vertexCount * stream.stride;
    }
    // Absent channels are zeroed so that they test as invalid and so that stale entries do not
    // make equal layouts differ in Resize.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            std::memset(&m_Channels[c], 0, sizeof(ChannelInfo));
    m_DataSize = offset;
}

// Keeps the contents of channels present in both layouts, for as many vertices as both sizes have.
// Vertices and channels that are new are not filled in here; that is left to the caller.
void VertexData::Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels)
{
    // UpdateStreams overwrites the tables in place, and the old ones are still needed to find the
    // old bytes.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    uint32_t oldChannelMask = m_CurrentChannels;
    uint32_t oldVertexCount = m_VertexCount;

    UpdateStreams(channelMask, vertexCount, streams, channels);

    // If no channel or stream moved, reallocation alone preserves the data. That is the case for a
    // single stream, whose offset stays 0 at any vertex count. With the skinned streams, going
    // from 3 to 4 vertices moves stream 1 from 128 to 160, so the channels must be copied one by
    // one.
    if (oldData && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        m_Data = static_cast<uint8_t*>(ReallocateMemory(oldData, size_t(m_DataSize) + kBlockSlack, kBlockAlignment,
                                                        kMemVertexData, 0, "", __LINE__));
        return;
    }

    AllocateBlock(m_DataSize);
    if (oldData)
    {
        // The smaller count stays inside both blocks, and the common mask skips channels that one
        // side lacks. The old block is freed only after this copy.
        CopyVertexChannels(std::min(oldVertexCount, vertexCount), oldChannelMask & m_CurrentChannels, oldChannels,
                           oldStreams, oldData, m_Channels, m_Streams, m_Data);
        KORVA_FREE(kMemVertexData, oldData);
    }
}

// Returns a null iterator with stride 0 for an absent channel or when there is no block, so
// callers test begin. Resize can move the block, after which earlier iterators are invalid.
StrideIterator VertexData::GetChannelAccess(int channel) const
{
    const ChannelInfo& info = m_Channels[channel];
    if (!info.IsValid() || !m_Data)
        return StrideIterator{nullptr, 0};
    const StreamInfo& stream = m_Streams[info.stream];
    return StrideIterator{m_Data + stream.offset + info.offset, stream.stride};
}

// An end marker for a strided loop, to be compared and not read. A normal at offset 12 with stride
// 40 and three vertices ends at byte 132 of its stream, although the stream's data stops at 120.
uint8_t* VertexData::GetChannelEnd(int channel) const
{
    StrideIterator it = GetChannelAccess(channel);
    return it.begin ? it.begin + size_t(m_VertexCount) * it.stride : nullptr;
}

// The distance between vertices in the channel's stream, not the size of the channel; 0 when it is
// absent.
int VertexData::GetChannelStride(int channel) const
{
    const ChannelInfo& info = m_Channels[channel];
    return info.IsValid() ? m_Streams[info.stream].stride : 0;
}

// Exchanges block pointers along with the tables, so no vertex is copied and each object goes on
// to free the block it now holds.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

// A subset test: streams may lack channels that the layout names, but a channel sitting in a
// different stream fails. A mask of 0x03 matches a layout mask of 0x3F.
bool VertexData::StreamsMatchLayout(const VertexStreamsLayout& streams) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask & ~streams.channelMasks[s])
            return false;
    return true;
}

// Absent channels are ignored, so a mesh with only positions matches a layout that agrees on
// positions.
bool VertexData::ChannelFormatsMatch(const VertexChannelsLayout& channels) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.IsValid() &&
            (info.format != channels.channels[c].format || info.dimension != channels.channels[c].dimension))
            return false;
    }
    return true;
}

// Together with GetChannelFormats this gives the arguments that let Resize rebuild the same layout
// elsewhere, as the skinned-mesh bake does for its destination.
void VertexData::GetStreamMasks(VertexStreamsLayout& out) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out.channelMasks[s] = m_Streams[s].channelMask;
}

// Absent channels come out with dimension 0. Asking for such a channel with these formats would
// give it no bytes.
void VertexData::GetChannelFormats(VertexChannelsLayout& out) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        out.channels[c].format = m_Channels[c].format;
        out.channels[c].dimension = m_Channels[c].dimension;
    }
}

// Does not resize anything: both sides must already hold at least vertexCount vertices.
void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                              VertexData& destination)
{
    CopyVertexChannels(vertexCount, channelMask, source.m_Channels, source.m_Streams, source.m_Data,
                       destination.m_Channels, destination.m_Streams, destination.m_Data);
}

// Returns an empty string when the tables are consistent, else the reason. Needed for tables that
// did not come from UpdateStreams, or when m_DataSize was read from a file.
const char* VertexData::ValidateLayout() const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (!info.IsValid())
            continue;
        // The format is checked before its size is used, and the stream number before it indexes
        // m_Streams.
        if (info.format >= kVertexFormatCount)
            return "a vertex channel has a format code outside the table";
        if (info.stream >= kMaxVertexStreams)
            return "a vertex channel lies in a stream that does not exist";
        const StreamInfo& stream = m_Streams[info.stream];
        if (info.offset + GetVertexFormatSize(info.format) * info.dimension > stream.stride)
            return "a vertex channel lies outside its stream's stride";
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.channelMask == 0)
            continue;
        // In 64 bits, so a huge stored vertex count cannot wrap to a small sum. For the layout of
        // 128 + 3 x 20 = 188 bytes, a stored size of 188 passes and 187 fails.
        if (uint64_t(stream.offset) + uint64_t(m_VertexCount) * stream.stride > m_DataSize)
            return "the vertex streams exceed the stored vertex bytes";
    }
    // Vertices that no stream holds take no bytes: nothing stored bounds
    // their count, and every copy of the vertices would be sized by it.
    bool held = false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        held = held || (m_Streams[s].channelMask != 0 && m_Streams[s].stride != 0);
    if (m_VertexCount > 0 && !held)
        return "the vertex count is held by no vertex stream";
    return "";
}

// Takes only the stream masks and the channels' formats and dimensions from the stored tables;
// offsets and strides are derived again by UpdateStreams. m_VertexCount must already be set, and
// so must m_CurrentChannels for data without streams.
void VertexData::RecomputeAfterRead(const ChannelInfo* channels, bool channelsValid, const StreamInfo* streams,
                                    bool streamsValid)
{
    if (channelsValid)
        std::memcpy(m_Channels, channels, sizeof(m_Channels));
    if (streamsValid)
        std::memcpy(m_Streams, streams, sizeof(m_Streams));
    else
        std::memset(m_Streams, 0, sizeof(m_Streams));

    // The masks are copied out first because UpdateStreams clears m_Streams while it reads its
    // layout argument.
    VertexStreamsLayout streamLayout;
    uint32_t mask = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        streamLayout.channelMasks[s] = m_Streams[s].channelMask;
        mask |= m_Streams[s].channelMask;
    }
    // With no stored stream masks, the data is taken as one stream of m_CurrentChannels in the
    // default formats.
    if (mask != 0)
    {
        VertexChannelsLayout formats;
        GetChannelFormats(formats);
        // Channels masked into a stream but stored without a dimension would
        // take no bytes: they are dropped rather than laid out empty.
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (formats.channels[c].dimension == 0)
                mask &= ~(1u << c);
        UpdateStreams(mask, m_VertexCount, streamLayout, formats);
    }
    else
        UpdateStreams(m_CurrentChannels, m_VertexCount, kVertexStreamsDefault, kVertexChannelsDefault);
}

// Reads the byte count and then the bytes, in the order the writer emits them. The old block is
// released first, because AllocateBlock would overwrite the pointer.
template <> void VertexData::TransferBlob(BinaryStreamReader& transfer)
{
    int32_t size = transfer.ReadArraySize();
    FreeBlock();
    // Tested before allocating, so a damaged count cannot request a huge block. On failure the
    // object is left empty, with no block, and the reader is marked as failed so that later reads
    // can tell.
    if (size < 0 || size_t(size) > transfer.GetCachedReader().GetRemaining())
    {
        ErrorString("VertexData: the stored vertex byte count exceeds the data that follows it");
        transfer.GetCachedReader().MarkFailed();
        UpdateStreams(0, 0, kVertexStreamsDefault, kVertexChannelsDefault);
        m_DataSize = 0;
        return;
    }
    m_DataSize = uint32_t(size);
    // Also runs for zero bytes, so m_Data is set after a successful read even if no bytes follow.
    AllocateBlock(m_DataSize);
    if (m_DataSize)
        transfer.VisitTypelessData(m_DataSize, m_Data);
}

// The count is the full m_DataSize, padding between streams included, so the reader gets the block
// back byte for byte.
template <> void VertexData::TransferBlob(BinaryStreamWriter& transfer)
{
    transfer.WriteArraySize(int32_t(m_DataSize));
    transfer.VisitTypelessData(m_DataSize, m_Data);
}

template <> void VertexData::TransferBlob(TypeTreeBuilder& transfer)
{
    transfer.VisitTypelessData(m_DataSize, "m_DataSize", 1);
}

// Vertex bytes hold no object references, so there is nothing to remap.
template <> void VertexData::TransferBlob(ReferenceRemapper&) {}

// ---------------------------------------------------------------------------
// Channel copy and conversion.

void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* srcChannels,
                        const StreamInfo* srcStreams, const uint8_t* srcData, const ChannelInfo* dstChannels,
                        const StreamInfo* dstStreams, uint8_t* dstData)
{
    // A missing block on either side makes the copy do nothing, for example when a source has
    // never been sized.
    if (!srcData || !dstData)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& src = srcChannels[c];
        const ChannelInfo& dst = dstChannels[c];
        if (!src.IsValid() || !dst.IsValid())
            continue;
        // Source and destination strides are independent, so a channel can move between
        // differently interleaved streams.
        const int srcStride = srcStreams[src.stream].stride;
        const int dstStride = dstStreams[dst.stream].stride;
        const uint8_t* in = srcData + srcStreams[src.stream].offset + src.offset;
        uint8_t* out = dstData + dstStreams[dst.stream].offset + dst.offset;

        if (src.format == dst.format)
        {
            const int size = GetVertexFormatSize(src.format) * src.dimension;
            // The branches do the same work; a constant size lets the compiler turn the memcpy
            // into a few moves for the common 4, 8 and 12 byte channels.
            switch (size)
            {
            case 4:
                for (uint32_t i = 0; i < vertexCount; ++i, in += srcStride, out += dstStride)
                    std::memcpy(out, in, 4);
                break;
            case 8:
                for (uint32_t i = 0; i < vertexCount; ++i, in += srcStride, out += dstStride)
                    std::memcpy(out, in, 8);
                break;
            case 12:
                for (uint32_t i = 0; i < vertexCount; ++i, in += srcStride, out += dstStride)
                    std::memcpy(out, in, 12);
                break;
            default:
                for (uint32_t i = 0; i < vertexCount; ++i, in += srcStride, out += dstStride)
                    std::memcpy(out, in, size_t(size));
                break;
            }
        }
        else if (dst.format == kVertexFormatFloat &&
                 (src.format == kVertexFormatHalf || src.format == kVertexFormatByte))
        {
            // Only components that both sides have are converted. Four-component half normals
            // going to three floats lose the fourth, while two components going to four leave the
            // rest at 0.
            const int common = std::min(src.dimension, dst.dimension);
            for (uint32_t i = 0; i < vertexCount; ++i, in += srcStride, out += dstStride)
            {
                float values[4] = {0, 0, 0, 0};
                for (int k = 0; k < common && k < 4; ++k)
                {
                    if (src.format == kVertexFormatHalf)
                    {
                        uint16_t h;
                        // Copied through a local because the address need not be aligned for a
                        // 16-bit read.
                        std::memcpy(&h, in + 2 * k, 2);
                        values[k] = HalfToFloat(h);
                    }
                    else
                        values[k] = float(in[k]) / 255.0f * 2.0f - 1.0f;
                }
                for (int k = 0; k < dst.dimension; ++k)
                {
                    float v = k < 4 ? values[k] : 0.0f;
                    std::memcpy(out + 4 * k, &v, 4);
                }
            }
        }
        else
            ErrorString("Unsupported conversion of vertex formats");
    }
}

// ---------------------------------------------------------------------------
// Dynamic-batching vertex transform.

namespace
{
// The rotation part used for directions. It has no translation column, so moving an object does
// not change its normals.
struct NormalMatrix
{
    float m[9]; // column-major 3x3
    // The inputs are read into locals first, so in and out may be the same array.
    void Apply(const float* in, float* out) const
    {
        const float x = in[0], y = in[1], z = in[2];
        out[0] = m[0] * x + m[3] * y + m[6] * z;
        out[1] = m[1] * x + m[4] * y + m[7] * z;
        out[2] = m[2] * x + m[5] * y + m[8] * z;
    }
};

// Treats the point as having w = 1: elements 12 to 14 of the column-major matrix add the
// translation, and there is no perspective divide.
inline void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m.m_Data[0] * x + m.m_Data[4] * y + m.m_Data[8] * z + m.m_Data[12];
    out[1] = m.m_Data[1] * x + m.m_Data[5] * y + m.m_Data[9] * z + m.m_Data[13];
    out[2] = m.m_Data[2] * x + m.m_Data[6] * y + m.m_Data[10] * z + m.m_Data[14];
}

// The plain loop: every wanted channel per vertex, in channel order. The
// template form lets the compiler drop the per-vertex tests for a fixed
// channel combination; both produce the same bytes.
template <bool kPos, bool kNormal, bool kColor, bool kUV0, bool kUV1, bool kTangent>
uint8_t* TransformLoop(const StrideIterator (&ch)[kShaderChannelCount], uint8_t* out, const Matrix4x4f& matrix,
                       const NormalMatrix& nm, uint32_t count)
{
    // Each channel gets its own cursor, since strides can differ. Pointers of absent channels may
    // be null and are never used, because their template flag is false.
    const uint8_t* p[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
        p[c] = ch[c].begin;
    for (uint32_t i = 0; i < count; ++i)
    {
        float tmp[4];
        if (kPos)
        {
            float in[3];
            // The sizes are fixed at three floats for positions and normals, so the channels must
            // be in the default formats; an iterator carries no format to check.
            std::memcpy(in, p[0], 12);
            TransformPoint(matrix, in, tmp);
            std::memcpy(out, tmp, 12);
            out += 12;
            p[0] += ch[0].stride;
        }
        if (kNormal)
        {
            float in[3];
            std::memcpy(in, p[1], 12);
            nm.Apply(in, tmp);
            std::memcpy(out, tmp, 12);
            // The output is packed in channel order with no padding: position, normal and one
            // texture coordinate take 12 + 12 + 8 = 32 bytes per vertex.
            out += 12;
            p[1] += ch[1].stride;
        }
        if (kColor)
        {
            std::memcpy(out, p[2], 4);
            out += 4;
            p[2] += ch[2].stride;
        }
        if (kUV0)
        {
            std::memcpy(out, p[3], 8);
            out += 8;
            p[3] += ch[3].stride;
        }
        if (kUV1)
        {
            std::memcpy(out, p[4], 8);
            out += 8;
            p[4] += ch[4].stride;
        }
        if (kTangent)
        {
            float in[4];
            std::memcpy(in, p[5], 16);
            nm.Apply(in, tmp);
            // The first three components are a direction and get rotated; the fourth is not part
            // of it and is carried over unchanged.
            tmp[3] = in[3];
            std::memcpy(out, tmp, 16);
            out += 16;
            p[5] += ch[5].stride;
        }
    }
    return out;
}

typedef uint8_t* (*TransformFunc)(const StrideIterator (&)[kShaderChannelCount], uint8_t*, const Matrix4x4f&,
                                  const NormalMatrix&, uint32_t);

// Indexed by colour (bit 0), texture coordinates 0 (bit 1), texture
// coordinates 1 (bit 2).
#define KORVA_TRANSFORM_ROW(N, T)                                                                                      \
    {                                                                                                                  \
        &TransformLoop<true, N, false, false, false, T>, &TransformLoop<true, N, true, false, false, T>,               \
            &TransformLoop<true, N, false, true, false, T>, &TransformLoop<true, N, true, true, false, T>,             \
            &TransformLoop<true, N, false, false, true, T>, &TransformLoop<true, N, true, false, true, T>,             \
            &TransformLoop<true, N, false, true, true, T>, &TransformLoop<true, N, true, true, true, T>                \
    }
// The entries of these tables all include positions, and there is no table for tangents without
// normals. TransformVertices must send such input to TransformPlain.
const TransformFunc kTransformPositionOnly[8] = KORVA_TRANSFORM_ROW(false, false);
const TransformFunc kTransformWithNormal[8] = KORVA_TRANSFORM_ROW(true, false);
const TransformFunc kTransformWithNormalTangent[8] = KORVA_TRANSFORM_ROW(true, true);
#undef KORVA_TRANSFORM_ROW

// Accepts any combination of channels by testing the cursors for each vertex. A cursor is null
// only if its channel is absent, and a present one is advanced after use.
uint8_t* TransformPlain(const StrideIterator (&ch)[kShaderChannelCount], uint8_t* out, const Matrix4x4f& matrix,
                        const NormalMatrix& nm, uint32_t count)
{
    const uint8_t* p[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
        p[c] = ch[c].begin;
    for (uint32_t i = 0; i < count; ++i)
    {
        float in[4], tmp[4];
        if (p[0])
        {
            std::memcpy(in, p[0], 12);
            TransformPoint(matrix, in, tmp);
            std::memcpy(out, tmp, 12);
            out += 12;
            p[0] += ch[0].stride;
        }
        if (p[1])
        {
            std::memcpy(in, p[1], 12);
            nm.Apply(in, tmp);
            std::memcpy(out, tmp, 12);
            out += 12;
            p[1] += ch[1].stride;
        }
        if (p[2])
        {
            std::memcpy(out, p[2], 4);
            out += 4;
            p[2] += ch[2].stride;
        }
        for (int c = 3; c <= 4; ++c)
            if (p[c])
            {
                std::memcpy(out, p[c], 8);
                out += 8;
                p[c] += ch[c].stride;
            }
        if (p[5])
        {
            std::memcpy(in, p[5], 16);
            nm.Apply(in, tmp);
            tmp[3] = in[3];
            std::memcpy(out, tmp, 16);
            out += 16;
            p[5] += ch[5].stride;
        }
    }
    return out;
}
} // namespace

// Returns the position just past the last byte written, so a caller can append the next object's
// vertices there. The destination must have room for vertexCount packed vertices.
uint8_t* TransformVertices(const StrideIterator (&channels)[kShaderChannelCount], uint8_t* destination,
                           const Matrix4x4f& matrix, uint32_t vertexCount, bool multiStream)
{
    NormalMatrix nm;
    const float* m = matrix.m_Data;
    // The length of the first column is taken as the scale of the whole matrix. With a uniform
    // scale of 2 it is 2, the 3x3 part is halved and normals keep their length. A length near zero
    // would make the division blow up, so the matrix is then used undivided.
    const float s = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float k = s > 1e-6f ? 1.0f / s : 1.0f;
    // Copies the upper 3x3 from columns of four to columns of three, leaving out the translation.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            nm.m[col * 3 + row] = s > 1e-6f ? m[col * 4 + row] * k : m[col * 4 + row];

    const bool pos = channels[0].begin != nullptr;
    const bool normal = channels[1].begin != nullptr;
    const bool color = channels[2].begin != nullptr;
    const bool uv0 = channels[3].begin != nullptr;
    const bool uv1 = channels[4].begin != nullptr;
    const bool tangent = channels[5].begin != nullptr;
    // Lists the combinations kept off the tables. The first two have no entry there at all.
    const bool plainOnly = !pos || (tangent && !normal) || (color && uv1 && !uv0);
    if (multiStream || plainOnly)
        return TransformPlain(channels, destination, matrix, nm, vertexCount);
    // Must follow the tables' entry order. Colour with the first texture coordinates gives 1 | 2 =
    // 3, the entry compiled with just those two options.
    const int index = (color ? 1 : 0) | (uv0 ? 2 : 0) | (uv1 ? 4 : 0);
    const TransformFunc* table =
        tangent ? kTransformWithNormalTangent : (normal ? kTransformWithNormal : kTransformPositionOnly);
    return table[index](channels, destination, matrix, nm, vertexCount);
}
