/*
 * Checks how a channel mask turns into a vertex layout, how streams are copied and quads turned
 * into triangles, and how a DynamicVBO lends its chunk. Each mask bit stands for one channel, and
 * the chosen channels lie in the vertex in bit order, so the sizes in the first test explain the
 * strides and offsets in the others.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/Core/Graphics/VertexChannels.h"

TEST(VertexChannelsTest, ChannelTable)
{
    // The three tables are indexed by channel number and have six entries, so a new channel needs
    // one in each. Each size is the dimension times four bytes.
    const int sizes[] = {12, 12, 4, 8, 8, 16};
    const int dims[] = {3, 3, 1, 2, 2, 4};
    const int formats[] = {0, 0, 2, 0, 0, 0};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        EXPECT_EQ(VertexChannelByteSize(c), sizes[c]) << c;
        EXPECT_EQ(VertexChannelDimension(c), dims[c]) << c;
        EXPECT_EQ(VertexChannelFormat(c), formats[c]) << c;
    }
}

TEST(VertexChannelsTest, StrideAndOffsetsFollowTheMask)
{
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // The sizes 12, 4 and 8 add up to 24, and channels not in the mask take no room. All six below
    // give 12 + 12 + 4 + 8 + 8 + 16 = 60.
    EXPECT_EQ(VertexStrideForChannels(mask), 24);
    EXPECT_EQ(VertexChannelOffset(mask, kShaderChannelVertex), 0);
    EXPECT_EQ(VertexChannelOffset(mask, kShaderChannelColor), 12);
    EXPECT_EQ(VertexChannelOffset(mask, kShaderChannelTexCoord0), 16);
    EXPECT_EQ(VertexStrideForChannels(0x3F), 60);
    EXPECT_EQ(VertexStrideForChannels(0), 0);
}

TEST(VertexChannelsTest, StreamWithMode)
{
    VertexBufferStream streams[kMaxVertexStreams] = {{0x1, 0}, {0x0, kStreamModeDynamic}, {0, 0}, {0, 0}};
    // The only dynamic stream carries no channels.
    EXPECT_FALSE(HasStreamWithMode(streams, kStreamModeDynamic));
    EXPECT_TRUE(HasStreamWithMode(streams, 0));
    streams[3] = {0x4, kStreamModeDynamic};
    EXPECT_TRUE(HasStreamWithMode(streams, kStreamModeDynamic));
}

TEST(VertexChannelsTest, CopyVertexStreamData)
{
    std::vector<uint8_t> block(64);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i);
    VertexStreamSource data = {};
    data.data = block.data();
    data.vertexCount = 3;
    // Stream 1 starts at byte 20 with a stride of 8, so three vertices are bytes 20 to 43 of the
    // block. The stride sets the amount copied, not the 4 bytes of the channel in the mask.
    data.streams[1] = VertexStreamInfo{0x4, 20, 8};

    std::vector<uint8_t> out(32, 0xFF);
    CopyVertexStreamData(data, 1, out.data());
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(out[i], 20 + i);
    // The byte after the 24 copied ones keeps its fill value, which shows that the copy stops in
    // time.
    EXPECT_EQ(out[24], 0xFF);

    // Without a data block nothing is copied.
    std::vector<uint8_t> untouched(32, 0xFF);
    data.data = nullptr;
    CopyVertexStreamData(data, 1, untouched.data());
    EXPECT_EQ(untouched, std::vector<uint8_t>(32, 0xFF));
}

TEST(VertexChannelsTest, QuadsToTrianglesStopsAtTheDestinationSize)
{
    const uint16_t quads[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    uint16_t out[16];
    std::fill(out, out + 16, 0xFFFF);
    // The size is in bytes. A quad becomes six 16-bit indices, 12 bytes, so 30 bytes hold two
    // whole quads and the remaining 6 stay unwritten. Corners 0 1 2 3 become 0 1 2 and 0 2 3.
    ConvertQuadsToTriangles(out, 30, quads, 5);
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(out[12], 0xFFFF);

    // Fewer quads than room: the quad count limits.
    std::fill(out, out + 16, 0xFFFF);
    ConvertQuadsToTriangles(out, sizeof(out), quads, 1);
    EXPECT_EQ(out[5], 3);
    EXPECT_EQ(out[6], 0xFFFF);
    // Less than one quad's room writes nothing.
    std::fill(out, out + 16, 0xFFFF);
    ConvertQuadsToTriangles(out, 11, quads, 5);
    EXPECT_EQ(out[0], 0xFFFF);
}

namespace
{
// A buffer over plain memory, enough to drive the base's calling order.
class MemoryDynamicVBO : public DynamicVBO
{
public:
    uint8_t vertices[256];
    uint16_t indices[64];
    int draws = 0;

    bool GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, RenderMode, void** outVB,
                  void** outIB) override
    {
        const uint32_t stride = uint32_t(VertexStrideForChannels(mask));
        // All checks come before any member changes, so a refused request leaves the lent chunk's
        // mask and stride as they were. At a stride of 28, nine vertices (252 bytes) fit.
        if (m_LendsChunk || maxVertices * stride > sizeof(vertices) || maxIndices > 64)
            return false;
        m_LastChunkShaderChannelMask = mask;
        m_LastChunkStride = stride;
        m_LendsChunk = true;
        *outVB = vertices;
        *outIB = indices;
        return true;
    }
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override
    {
        m_LastChunkVertices = actualVertices;
        m_LastChunkIndices = actualIndices;
        // Ends the loan; until then GetChunk refuses every request.
        m_LendsChunk = false;
    }
    void DrawChunk(const VertexChannelMap&) override { ++draws; }

    uint32_t Stride() const { return m_LastChunkStride; }
    uint32_t Vertices() const { return m_LastChunkVertices; }
    bool Lending() const { return m_LendsChunk; }
};
} // namespace

TEST(VertexChannelsTest, DynamicVBOBaseStartsEmptyAndLendsOneChunk)
{
    MemoryDynamicVBO vbo;
    // The subclass sets none of these before GetChunk, so the values come from the base class.
    EXPECT_EQ(vbo.Stride(), 0u);
    EXPECT_EQ(vbo.Vertices(), 0u);
    EXPECT_FALSE(vbo.Lending());
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(vbo.GetChunk(0x7, 4, 6, DynamicVBO::kDrawQuads, &vb, &ib));
    // Mask 0x7 takes the first three channels: 12 + 12 + 4 = 28.
    EXPECT_EQ(vbo.Stride(), 28u);
    // One small vertex would fit; it is refused only because the first chunk is still lent. The
    // same request succeeds at the end, after ReleaseChunk.
    EXPECT_FALSE(vbo.GetChunk(0x1, 1, 0, DynamicVBO::kDrawTriangles, &vb, &ib));
    vbo.ReleaseChunk(4, 0);
    EXPECT_EQ(vbo.Vertices(), 4u);
    vbo.Recreate(); // the base holds nothing to drop
    EXPECT_TRUE(vbo.GetChunk(0x1, 1, 0, DynamicVBO::kDrawTriangles, &vb, &ib));
}
