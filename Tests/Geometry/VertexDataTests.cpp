/*
 * Checks how a vertex table lays out, moves, converts, transforms and serializes its channels.
 * Tests size a VertexData from a channel mask, a stream table and a channel table, write known
 * values through strided channel pointers and look at them again after the operation under test.
 * Bit n of a mask stands for channel n, so 0x09 asks for channels 0 and 3. The serialization tests
 * go through memory caches, so stored bytes can be altered or built by hand before they are read.
 * Where a refusal is expected to be logged, the text is checked along with the state left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Geometry/Mesh/VertexData.h"

namespace
{
// Steps to a vertex by the channel's stride, since channels are interleaved within a stream. The
// cast suits channels stored as floats; half and byte normals are reached through GetChannelAccess
// instead. Callers ask again after a Resize, because the address depends on the layout.
float* Floats(const VertexData& vd, int channel, uint32_t vertex)
{
    StrideIterator it = vd.GetChannelAccess(channel);
    return reinterpret_cast<float*>(it.begin + size_t(vertex) * it.stride);
}

// Collects both output streams, so a message is found whichever of them the logger writes to. fn
// is a plain function pointer, which a lambda with captures cannot convert to, so state travels
// through arg.
std::string CaptureErrors(void (*fn)(void*), void* arg)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    fn(arg);
    std::string text = ::testing::internal::GetCapturedStdout();
    text += ::testing::internal::GetCapturedStderr();
    return text;
}
} // namespace

TEST(VertexDataTest, LayoutOfDefaultAndSplitTables)
{
    VertexData vd;
    // All six channels with no vertices: strides and offsets come from the formats, so they are
    // filled in although the data size is 0.
    vd.UpdateStreams(0x3F, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    EXPECT_EQ(vd.GetDataSize(), 0u);
    EXPECT_EQ(vd.GetStream(0).stride, 12 + 12 + 4 + 8 + 8 + 16);
    EXPECT_EQ(vd.GetStream(0).offset, 0u);
    EXPECT_EQ(vd.GetChannel(kShaderChannelTangent).offset, 44);

    // Position alone in stream 0; colour then UV0 in stream 1 from 12 * 5
    // rounded up to 16.
    vd.UpdateStreams(0x0D, 5, kVertexStreamsSkinned, kVertexChannelsDefault);
    EXPECT_EQ(vd.GetStream(0).channelMask, 0x01u);
    EXPECT_EQ(vd.GetStream(0).stride, 12);
    EXPECT_EQ(vd.GetStream(1).channelMask, 0x0Cu);
    EXPECT_EQ(vd.GetStream(1).stride, 12);
    EXPECT_EQ(vd.GetStream(1).offset, 64u);
    EXPECT_EQ(vd.GetChannel(kShaderChannelColor).stream, 1);
    EXPECT_EQ(vd.GetChannel(kShaderChannelColor).offset, 0);
    EXPECT_EQ(vd.GetChannel(kShaderChannelTexCoord0).offset, 4);
    // 64 bytes up to stream 1 plus 5 * 12 for its vertices. The end of the last stream is not
    // rounded up, or this would be 128.
    EXPECT_EQ(vd.GetDataSize(), 64u + 60u);

    // A channel no stream allows is dropped.
    VertexStreamsLayout onlyPosition = {{0x01, 0, 0, 0}};
    vd.UpdateStreams(0x03, 4, onlyPosition, kVertexChannelsDefault);
    // Position and normal were asked for, but the one stream with a mask accepts position alone.
    EXPECT_EQ(vd.GetChannelMask(), 0x01u);
    EXPECT_FALSE(vd.GetChannel(kShaderChannelNormal).IsValid());
}

TEST(VertexDataTest, ResizeKeepsSharedVerticesAndMovesStreams)
{
    VertexData vd;
    vd.Resize(10, 0x09, kVertexStreamsDefault, kVertexChannelsDefault);
    for (uint32_t i = 0; i < 10; ++i)
    {
        float* p = Floats(vd, 0, i);
        p[0] = float(i);
        p[1] = float(i) * 2;
        p[2] = -float(i);
        float* uv = Floats(vd, 3, i);
        uv[0] = 0.5f * i;
        uv[1] = 1.0f;
    }
    // Shrinking drops vertices 4 to 9. Growing again gives them room but no defined contents, so
    // the loops below compare just the first four.
    vd.Resize(4, 0x09, kVertexStreamsDefault, kVertexChannelsDefault);
    vd.Resize(10, 0x09, kVertexStreamsDefault, kVertexChannelsDefault);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Floats(vd, 0, i)[1], float(i) * 2);
        EXPECT_EQ(Floats(vd, 3, i)[0], 0.5f * i);
    }
    // Into the split layout: data follows the channels into their streams.
    vd.Resize(10, 0x0B, kVertexStreamsSkinned, kVertexChannelsDefault);
    // The texture coordinate has left stream 0, where it sat 12 bytes into each 20-byte vertex, so
    // copying the block byte for byte would fail the checks below.
    EXPECT_EQ(vd.GetChannel(kShaderChannelTexCoord0).stream, 1);
    EXPECT_EQ(vd.GetStream(1).offset % 16, 0u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Floats(vd, 0, i)[2], -float(i));
        EXPECT_EQ(Floats(vd, 3, i)[0], 0.5f * i);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vd.GetDataPtr()) % 32, 0u);
}

TEST(VertexDataTest, ConversionWidensHalfAndByteOnly)
{
    VertexData compact;
    compact.Resize(2, 0x23, kVertexStreamsDefault, kVertexChannelsCompressedAggressive);
    // Byte normal: 0 -> -1, 255 -> +1, 128 -> 128/255*2-1.
    uint8_t* n = compact.GetChannelAccess(kShaderChannelNormal).begin;
    n[0] = 0;
    n[1] = 255;
    n[2] = 128;
    // The fourth byte has no counterpart in the three-float normal of the wide table.
    n[3] = 7;
    VertexData half;
    half.Resize(2, 0x03, kVertexStreamsDefault, kVertexChannelsCompressed);
    const uint16_t halves[4] = {0x3C00, 0x8000, 0x0001, 0x7C00}; // 1, -0, smallest subnormal, +inf
    std::memcpy(half.GetChannelAccess(kShaderChannelNormal).begin, halves, 8);

    VertexData wide;
    wide.Resize(2, 0x23, kVertexStreamsDefault, kVertexChannelsDefault);
    VertexData::CopyChannels(1, 0x02, compact, wide);
    float* w = Floats(wide, kShaderChannelNormal, 0);
    EXPECT_EQ(w[0], -1.0f);
    EXPECT_EQ(w[1], 1.0f);
    // This is about 0.0039, and 127 gives the same below zero, so no byte decodes to exactly 0. A
    // decoder centred on 128 would fail here.
    EXPECT_FLOAT_EQ(w[2], 128.0f / 255.0f * 2.0f - 1.0f);
    EXPECT_NE(w[2], 0.0f);

    // w is still good, as wide has not been resized since, and this copy overwrites the results of
    // the first.
    VertexData::CopyChannels(1, 0x02, half, wide);
    EXPECT_EQ(w[0], 1.0f);
    // -0 compares equal to 0, so the sign needs its own check.
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_TRUE(std::signbit(w[1]));
    // 2^-24 is exact in a float, so plain equality works; a conversion that flushes subnormals to
    // zero fails here.
    EXPECT_EQ(w[2], std::ldexp(1.0f, -24)); // w dropped: a Float normal has 3
    // The copy dropped the infinity in the fourth half, so the conversion function is asked
    // directly. An exponent of all ones means infinity with a zero mantissa and NaN with a
    // non-zero one.
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7C00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));

    // Float into Half is refused with a message; the channel stays as it was.
    struct Args
    {
        VertexData* from;
        VertexData* to;
    } args{&wide, &half};
    std::memset(half.GetChannelAccess(kShaderChannelNormal).begin, 0xAB, 8);
    // The position the copy carries over is set here: a fresh table's bytes
    // are whatever its block held, a NaN among them at times, which no
    // comparison matches.
    Floats(wide, kShaderChannelVertex, 0)[0] = 2.5f;
    // Differs from 2.5, so the last check of this test fails unless the copy wrote the position.
    Floats(half, kShaderChannelVertex, 0)[0] = -7.0f;
    std::string log = CaptureErrors(
        [](void* a)
        {
            Args* p = static_cast<Args*>(a);
            VertexData::CopyChannels(1, 0x03, *p->from, *p->to);
        },
        &args);
    EXPECT_NE(log.find("Unsupported conversion of vertex formats"), std::string::npos);
    EXPECT_EQ(half.GetChannelAccess(kShaderChannelNormal).begin[0], 0xAB);
    EXPECT_EQ(2.5f, Floats(half, kShaderChannelVertex, 0)[0]); // position still copied
}

// Runs the same input through both settings of the last TransformVertices argument and compares
// bytes, not values, so the two paths must agree to the last bit.
TEST(VertexDataTest, TransformVerticesFastPathsEqualPlainLoop)
{
    VertexData vd;
    const uint32_t n = 7;
    vd.Resize(n, 0x3F, kVertexStreamsDefault, kVertexChannelsDefault);
    std::memset(vd.GetDataPtr(), 0, vd.GetDataSize());
    for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            StrideIterator it = vd.GetChannelAccess(c);
            const int bytes = c == kShaderChannelColor ? 4 : (c == 0 || c == 1 ? 12 : (c == 5 ? 16 : 8));
            for (int b = 0; b < bytes; b += 4)
            {
                // b advances by 4, so the next component is 1 larger: vertex 2, channel 1, third
                // float gives 21 + 2 = 23. The colour receives a float's bit pattern as its four
                // bytes.
                float v = float(i * 10 + c) + b * 0.25f;
                std::memcpy(it.begin + i * it.stride + b, &v, 4);
            }
        }
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(2, 3, 4));
    // Odd masks keep bit 0 set, so position is present in all 32 combinations of the other five
    // channels.
    for (uint32_t mask = 1; mask < 64; mask += 2)
    {
        StrideIterator ch[kShaderChannelCount];
        for (int c = 0; c < kShaderChannelCount; ++c)
            ch[c] = (mask & (1u << c)) ? vd.GetChannelAccess(c) : StrideIterator{nullptr, 0};
        std::vector<uint8_t> fast(n * 64), plain(n * 64);
        uint8_t* endFast = TransformVertices(ch, fast.data(), m, n, false);
        uint8_t* endPlain = TransformVertices(ch, plain.data(), m, n, true);
        // Has to hold before the comparison below, which uses the fast path's length for both
        // buffers.
        ASSERT_EQ(endFast - fast.data(), endPlain - plain.data()) << mask;
        EXPECT_EQ(0, std::memcmp(fast.data(), plain.data(), size_t(endFast - fast.data()))) << mask;
    }
    // The normal matrix is divided by the x axis length (2) and not renormalised.
    StrideIterator ch[kShaderChannelCount] = {vd.GetChannelAccess(0), vd.GetChannelAccess(1)};
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    std::vector<uint8_t> out(n * 24);
    TransformVertices(ch, out.data(), scale, n, false);
    float normal[3];
    // The normal follows the 12-byte position. Vertex 0 has the normal (1, 2, 3): the scale
    // doubles it and the division by 2 restores it, so x is 1 again, where renormalising would
    // give about 0.27.
    std::memcpy(normal, out.data() + 12, 12);
    EXPECT_EQ(normal[0], Floats(vd, 1, 0)[0]);
}

TEST(VertexDataTest, BinaryRoundTripRecomputesLayoutAndRefusesShortBlob)
{
    VertexData vd;
    // Two streams of 3 * 12 = 36 bytes, the second starting at 48, make a blob of 84 bytes.
    vd.Resize(3, 0x0D, kVertexStreamsSkinned, kVertexChannelsDefault);
    for (uint32_t i = 0; i < vd.GetDataSize(); ++i)
        vd.GetDataPtr()[i] = uint8_t(i * 7);
    std::vector<uint8_t> bytes;
    {
        CachedWriter cache;
        BinaryStreamWriter writer(cache, 0);
        vd.Transfer(writer);
        bytes.assign(cache.GetData(), cache.GetData() + cache.GetPosition());
    }
    // 4 + 4, 4 + 6*4, 4 + 4*12, 4 + blob (padded).
    EXPECT_EQ(bytes.size(), 8u + 28u + 52u + 4u + ((vd.GetDataSize() + 3) & ~3u));
    // Corrupt the stored stride of stream 1: it is recomputed on read.
    bytes[8 + 28 + 4 + 12 + 8] = 200;
    VertexData back;
    {
        CachedReader cache(bytes.data(), bytes.size());
        BinaryStreamReader reader(cache, 0);
        back.Transfer(reader);
        EXPECT_FALSE(reader.HasFailed());
    }
    // The altered byte, at 8 + 28 + 4 + 12 + 8 = 60, held the stride, so reading 12 and not 200
    // shows that the value is derived from the channels.
    EXPECT_EQ(back.GetStream(1).stride, 12);
    EXPECT_EQ(back.GetChannelMask(), 0x0Du);
    ASSERT_EQ(back.GetDataSize(), vd.GetDataSize());
    EXPECT_EQ(0, std::memcmp(back.GetDataPtr(), vd.GetDataPtr(), vd.GetDataSize()));
    EXPECT_STREQ(back.ValidateLayout(), "");

    // A blob length beyond the bytes that follow is refused.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 8);
    // The stored length still says 84, while 76 bytes are left after it.
    VertexData bad;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    {
        CachedReader cache(cut.data(), cut.size());
        BinaryStreamReader reader(cache, 0);
        bad.Transfer(reader);
        EXPECT_TRUE(reader.HasFailed());
    }
    std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("stored vertex byte count exceeds"), std::string::npos);
    // The mask and vertex count precede the blob and were readable, yet the refused table ends up
    // empty instead of describing data it does not hold.
    EXPECT_EQ(bad.GetDataSize(), 0u);
    EXPECT_EQ(bad.GetChannelMask(), 0u);
}

TEST(VertexDataTest, AllZeroStreamMasksFallBackToCurrentChannels)
{
    // m_CurrentChannels 0x09, 2 vertices, six zero channels, four zero streams, 40 bytes.
    std::vector<uint8_t> bytes;
    // Least significant byte first, so 0x09 becomes 09 00 00 00.
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    put32(0x09);
    put32(2);
    put32(6);
    bytes.resize(bytes.size() + 24, 0);
    put32(4);
    bytes.resize(bytes.size() + 48, 0);
    // 2 vertices * (12 + 8) bytes, the size of the layout that has to be rebuilt from the mask.
    put32(40);
    bytes.resize(bytes.size() + 40, 0x11);
    VertexData vd;
    CachedReader cache(bytes.data(), bytes.size());
    BinaryStreamReader reader(cache, 0);
    vd.Transfer(reader);
    // The zero stream masks name no channel, so the set comes from the stored 0x09. Position and
    // texture coordinate then take 12 and 8 bytes as floats, which gives the stride of 20.
    EXPECT_EQ(vd.GetChannelMask(), 0x09u);
    EXPECT_EQ(vd.GetStream(0).stride, 20);
    EXPECT_EQ(vd.GetChannel(kShaderChannelTexCoord0).format, kVertexFormatFloat);
    EXPECT_STREQ(vd.ValidateLayout(), "");
}
