/*
 * Draws small meshes through the device's static, dynamic and per-frame chunk buffers, then judges
 * them by the pixels, the frame statistics and the recorded GL calls. Mesh tests describe their
 * vertices in a VertexBufferData, upload it, draw and delete the VBO; chunk tests borrow memory
 * with GetChunk, fill it, state the used size with ReleaseChunk and then call DrawChunk. The
 * device, the bound program and the channel table in output come from the base fixture. Statistics
 * build up across draws, so a test that checks them resets them just before the draw it measures.
 */
#include <cstddef>
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/GLES/VBOGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/VertexColorProgramFixture.h"

namespace
{
// Sixteen bytes: three floats, then the colour at byte 12. Data() repeats that offset by hand, and
// the chunk tests copy this struct straight into lent memory, so a change of layout has to be made
// in step with both.
struct Vertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};

class VertexBufferTest : public VertexColorProgramTest
{
protected:
    // Describes interleaved vertices in stream 0. The result points into the caller's vector,
    // which must therefore stay alive and unresized until the upload call has returned.
    static VertexBufferData Data(const std::vector<Vertex>& vertices)
    {
        VertexBufferData d;
        // Channels and streams not set below must read as zero, since the struct would otherwise
        // hold indeterminate values.
        std::memset(&d, 0, sizeof(d));
        d.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        d.channels[kShaderChannelColor] = {0, 12, 2, 4};
        d.source.data = reinterpret_cast<const uint8_t*>(vertices.data());
        d.source.vertexCount = uint32_t(vertices.size());
        d.source.streams[0] = {(1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 0, sizeof(Vertex)};
        return d;
    }
    // Being a member gives it the protected device and output. A failed ASSERT inside returns from
    // this helper alone, so the calling test goes on to its next pass.
    void WriteThroughTheRotation();
};

// Clip-space corners (-1, -1), (0, -1) and (-1, 1), so nothing right of the middle is touched and
// pixels there keep the clear colour.
const std::vector<Vertex> kLeftRedTriangle = {
    {-1, -1, 0, 255, 0, 0, 255}, {0, -1, 0, 255, 0, 0, 255}, {-1, 1, 0, 255, 0, 0, 255}};
} // namespace

TEST_F(VertexBufferTest, StaticTriangleDrawsAndIsCounted)
{
    VBO* vbo = device->CreateVBO();
    vbo->UpdateVertexData(Data(kLeftRedTriangle));
    const uint16_t indices[3] = {0, 1, 2};
    vbo->UpdateIndexData(IndexBufferData{indices, 3});
    // A static stream's copy is dropped after the upload.
    VertexStreamMapping mapping;
    EXPECT_FALSE(vbo->MapVertexStream(mapping, 0));
    EXPECT_EQ(nullptr, vbo->GetVertexCopy());
    device->ResetFrameStats();
    vbo->DrawVBO(*output.channels, 0, 3, kPrimitiveTriangles, 0, 3);
    // Pixel values hold red in the top byte and alpha in the lowest: 0xFF0000FF is opaque red, and
    // 0x000000FF is the opaque black of the clear.
    EXPECT_EQ(0xFF0000FFu, Pixel(1, 8));
    EXPECT_EQ(0x000000FFu, Pixel(14, 8));
    const GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(1, stats.Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ(1, stats.Get(GfxDeviceStats::kTriangles));
    EXPECT_EQ(3, stats.Get(GfxDeviceStats::kVertices));
    // Indices past the buffer's are refused, not read.
    vbo->DrawVBO(*output.channels, 2, 3, kPrimitiveTriangles, 0, 3);
    EXPECT_EQ(1, stats.Get(GfxDeviceStats::kDrawCalls));
    device->DeleteVBO(vbo);
}

TEST_F(VertexBufferTest, QuadListBecomesTwoTrianglesPerQuad)
{
    // The quad fills the right half of the target, with its corners listed in order round the
    // edge, which makes 0-2 and 1-3 its diagonals.
    const std::vector<Vertex> quad = {
        {0, -1, 0, 0, 255, 0, 255}, {1, -1, 0, 0, 255, 0, 255}, {1, 1, 0, 0, 255, 0, 255}, {0, 1, 0, 0, 255, 0, 255}};
    VBO* vbo = device->CreateVBO();
    vbo->UpdateVertexData(Data(quad));
    const uint16_t indices[4] = {0, 1, 2, 3};
    vbo->UpdateIndexData(IndexBufferData{indices, 4});
    device->ResetFrameStats();
    // Created after the uploads, so that the count covers the draw alone.
    GLCallRecorder gl;
    vbo->DrawVBO(*output.channels, 0, 4, kPrimitiveQuads, 0, 4);
    EXPECT_EQ(1, gl.Count("glDrawElements"));
    // On a 16 by 16 target these two pixels lie on opposite sides of either diagonal, so losing
    // one of the two triangles would leave one of them black.
    EXPECT_EQ(0x00FF00FFu, Pixel(10, 3));
    EXPECT_EQ(0x00FF00FFu, Pixel(14, 13));
    EXPECT_EQ(0x000000FFu, Pixel(3, 8));
    EXPECT_EQ(2, device->GetFrameStats().Get(GfxDeviceStats::kTriangles));
    device->DeleteVBO(vbo);
}

TEST_F(VertexBufferTest, DynamicChunkTrianglesAndQuads)
{
    DynamicVBO& dynamic = device->GetDynamicVBO();
    // The mask alone tells the buffer the vertex layout; the copies below rely on position
    // followed by colour with no gap, as in Vertex.
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(mask, 3, 3, DynamicVBO::kDrawTriangles, &vertices, &indices));
    std::memcpy(vertices, kLeftRedTriangle.data(), sizeof(Vertex) * 3);
    const uint16_t tri[3] = {0, 1, 2};
    std::memcpy(indices, tri, sizeof(tri));
    dynamic.ReleaseChunk(3, 3);
    dynamic.DrawChunk(*output.channels);
    EXPECT_EQ(0xFF0000FFu, Pixel(1, 8));

    const std::vector<Vertex> quad = {
        {0, -1, 0, 0, 0, 255, 255}, {1, -1, 0, 0, 0, 255, 255}, {1, 1, 0, 0, 0, 255, 255}, {0, 1, 0, 0, 0, 255, 255}};
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    // The pointer still held the first chunk's index memory, so null here shows that GetChunk
    // overwrites it when no indices are asked for.
    EXPECT_EQ(nullptr, indices);
    std::memcpy(vertices, quad.data(), sizeof(Vertex) * 4);
    dynamic.ReleaseChunk(4, 0);
    // Resetting after the triangle chunk leaves the quad alone in the counts: four vertices, two
    // triangles.
    device->ResetFrameStats();
    dynamic.DrawChunk(*output.channels);
    EXPECT_EQ(0x0000FFFFu, Pixel(10, 3));
    EXPECT_EQ(0x0000FFFFu, Pixel(14, 13));
    // The red triangle is still there, so drawing the second chunk neither cleared the target nor
    // disturbed the first one's result.
    EXPECT_EQ(0xFF0000FFu, Pixel(1, 8));
    EXPECT_EQ(2, device->GetFrameStats().Get(GfxDeviceStats::kTriangles));
    EXPECT_EQ(4, device->GetFrameStats().Get(GfxDeviceStats::kVertices));
}

// One frame of many chunks, with no finish between them: every pixel of the
// target gets its own quad in its own colour, so each ring of buffers wraps
// several times while earlier draws are still pending, and every eighth
// chunk asks for more room than the large rings hold (they grow mid-frame).
// A chunk that overwrote geometry a pending draw still reads shows as a
// pixel of the wrong colour.
TEST_F(VertexBufferTest, ManyChunksInOneFrameEachKeepTheirGeometry)
{
    DynamicVBO& dynamic = device->GetDynamicVBO();
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    // Red is the low byte of i, so two chunks fewer than 256 apart never share a colour. The casts
    // wrap: i = 40 gives red 40, green 215 and blue 280 - 256 = 24.
    auto colourOf = [](int i) { return Vertex{0, 0, 0, uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255}; };
    for (int i = 0; i < kWidth * kHeight; ++i)
    {
        // The clip-space cell of pixel i, counted row by row. With a width of 16, i = 17 is column
        // 1, whose left edge is 2 / 16 - 1 = -0.875; the quad is one pixel wide and so leaves its
        // neighbours alone.
        const float x0 = float(i % kWidth) * 2 / kWidth - 1, y0 = float(i / kWidth) * 2 / kHeight - 1;
        const float x1 = x0 + 2.0f / kWidth, y1 = y0 + 2.0f / kHeight;
        // Chunks 0, 8, 16 and so on ask for far more than they use. All chunks release just 4
        // vertices and 6 indices, so the released size may be well below the requested one.
        const bool large = i % 8 == 0;
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(mask, large ? 8192 : 4, large ? 24576 : 6, DynamicVBO::kDrawTriangles,
                                     &vertices, &indices))
            << i;
        Vertex quad[4] = {colourOf(i), colourOf(i), colourOf(i), colourOf(i)};
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (int v = 0; v < 4; ++v)
        {
            quad[v].x = corners[v][0];
            quad[v].y = corners[v][1];
        }
        std::memcpy(vertices, quad, sizeof(quad));
        const uint16_t tris[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(indices, tris, sizeof(tris));
        dynamic.ReleaseChunk(4, 6);
        dynamic.DrawChunk(*output.channels);
    }
    // Pixels are read after the last draw; a read-back inside the loop could make the pending
    // draws finish and hide an overwritten buffer.
    int wrong = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
    {
        const Vertex c = colourOf(i);
        const uint32_t expected = (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | 0xFF;
        const uint32_t got = Pixel(i % kWidth, i / kWidth);
        // The count rises on each mismatch, but only the first five are described, which keeps a
        // broad failure readable.
        if (got != expected && ++wrong <= 5)
            ADD_FAILURE() << "pixel of chunk " << i << ": " << std::hex << got << " instead of " << expected;
    }
    EXPECT_EQ(0, wrong);
}

TEST_F(VertexBufferTest, EmptyChunkDrawsNothing)
{
    DynamicVBO& dynamic = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1u << kShaderChannelVertex, 0, 6, DynamicVBO::kDrawTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(0, 0);
    // Recording starts after the release, so the test demands silence from DrawChunk itself and
    // says nothing of the calls made while lending the memory.
    GLCallRecorder gl;
    dynamic.DrawChunk(*output.channels);
    EXPECT_EQ(0u, gl.Total());
}

// A request whose byte size does not fit is refused; it is never lent a
// buffer smaller than asked for (2^31 indices of two bytes wrap to zero in
// 32 bits).
TEST_F(VertexBufferTest, AChunkTooLargeToSizeIsRefused)
{
    DynamicVBO& dynamic = device->GetDynamicVBO();
    // The vertex count wraps too: 2^31 positions of 12 bytes are 6 * 2^32 bytes, which is zero in
    // 32 bits. The last case wraps to a large number instead, 0xFFFFFFFF * 2 becoming 0xFFFFFFFE,
    // so a check for zero alone would not catch it.
    const struct
    {
        uint32_t vertices, indices;
    } cases[] = {{0x80000000u, 6}, {4, 0x80000000u}, {4, 0xFFFFFFFFu}};
    for (const auto& c : cases)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        EXPECT_FALSE(dynamic.GetChunk(1u << kShaderChannelVertex, c.vertices, c.indices, DynamicVBO::kDrawTriangles,
                                      &vertices, &indices))
            << c.vertices << " vertices, " << c.indices << " indices";
        // A release follows the refusal as it would a granted chunk, and must leave the buffer
        // ready for the next request.
        dynamic.ReleaseChunk(0, 0);
    }
    // The buffer still lends ordinary chunks afterwards.
    void* vertices = nullptr;
    void* indices = nullptr;
    EXPECT_TRUE(dynamic.GetChunk(1u << kShaderChannelVertex, 3, 3, DynamicVBO::kDrawTriangles, &vertices, &indices));
    EXPECT_NE(nullptr, indices);
    dynamic.ReleaseChunk(0, 0);
}

TEST_F(VertexBufferTest, DynamicStreamRotatesThroughThreeBuffers)
{
    VBO* vbo = device->CreateVBO();
    // The mode is set before the first upload, after which the third buffer is expected to exist
    // already.
    vbo->SetVertexStreamMode(0, kVertexStreamDynamicMode);
    vbo->UpdateVertexData(Data(kLeftRedTriangle));
    GLES2VBO* gles = static_cast<GLES2VBO*>(vbo);
    EXPECT_NE(0u, gles->GetVertexBufferName(2));
    std::vector<int> written;
    for (int i = 0; i < 3; ++i)
    {
        VertexStreamMapping mapping;
        ASSERT_TRUE(vbo->MapVertexStream(mapping, 0));
        EXPECT_EQ(3u, mapping.vertexCount);
        // Read while the stream is mapped: the index has already moved on, so mapping, not
        // unmapping, advances the rotation. The upload leaves it at 0, hence 1, 2, 0.
        written.push_back(gles->GetCurrentBufferIndex());
        vbo->UnmapVertexStream(0);
    }
    EXPECT_EQ((std::vector<int>{1, 2, 0}), written);
    device->DeleteVBO(vbo);
}

// A dynamic mesh of two streams, positions (dynamic) and colours (static):
// a whole update is one upload, and each mapped write of the positions,
// into the next buffer of the rotation, draws with the colours all the
// same, in every one of the three buffers; with buffer mapping and without
// it (then the write goes to the copy, which the unmap uploads).
TEST_F(VertexBufferTest, MappedWritesThroughTheRotationKeepTheOtherStream)
{
    // With neither kind of mapping available both passes would take the copy path, and the first
    // would prove nothing.
    ASSERT_TRUE(gGraphicsCaps.supportsMapBuffer || gGraphicsCaps.supportsMapBufferRange);
    // The mapping pass has to come first, because the capability flags cleared for the second pass
    // are not set again in this loop.
    for (bool mapping : {true, false})
    {
        SCOPED_TRACE(mapping ? "buffer mapping" : "no buffer mapping");
        if (!mapping)
            gGraphicsCaps.supportsMapBuffer = gGraphicsCaps.supportsMapBufferRange = false;
        WriteThroughTheRotation();
    }
}

// Runs one pass on a fresh VBO under the capability flags in force: two whole updates, then three
// mapped writes, each drawn and checked.
void VertexBufferTest::WriteThroughTheRotation()
{
    // The streams lie one after the other, not interleaved: 36 bytes of positions, then 12 bytes
    // of colours starting at offset 36. The strides 12 and 4 in dataOf follow from this.
    struct Mesh
    {
        float positions[3][3];
        uint8_t colours[3][4];
    };
    auto dataOf = [](const Mesh& m)
    {
        VertexBufferData d;
        std::memset(&d, 0, sizeof(d));
        d.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        d.channels[kShaderChannelColor] = {1, 0, 2, 4};
        d.source.data = reinterpret_cast<const uint8_t*>(&m);
        d.source.vertexCount = 3;
        d.source.streams[0] = {1u << kShaderChannelVertex, 0, 12};
        d.source.streams[1] = {1u << kShaderChannelColor, uint32_t(offsetof(Mesh, colours)), 4};
        return d;
    };
    const uint8_t green[4] = {0, 255, 0, 255};
    Mesh mesh = {{{-1, -1, 0}, {0, -1, 0}, {-1, 1, 0}}, {}};
    for (auto& c : mesh.colours)
        std::memcpy(c, green, 4);
    // The second pass would otherwise start on the picture left by the first.
    ClearTo(0, 0, 0, 1);
    VBO* vbo = device->CreateVBO();
    vbo->SetVertexStreamMode(0, kVertexStreamDynamicMode);
    vbo->UpdateVertexData(dataOf(mesh));
    const uint16_t indices[3] = {0, 1, 2};
    vbo->UpdateIndexData(IndexBufferData{indices, 3});
    {
        // The recorder's own scope limits the count to this one update. Either upload call will
        // do, but the two together must make exactly one, although the data spans two streams.
        GLCallRecorder gl;
        mesh.positions[1][0] = 0.5f;
        vbo->UpdateVertexData(dataOf(mesh));
        EXPECT_EQ(1, gl.Count("glBufferSubData") + gl.Count("glBufferData"));
    }
    vbo->DrawVBO(*output.channels, 0, 3, kPrimitiveTriangles, 0, 3);
    EXPECT_EQ(0x00FF00FFu, Pixel(1, 8));

    // Each write moves the triangle to a column of its own.
    const float columns[3] = {-0.5f, 0.0f, 0.5f};
    // The downcast gives access to the rotation index, which the test otherwise reads nowhere from
    // the VBO interface.
    GLES2VBO* gles = static_cast<GLES2VBO*>(vbo);
    std::vector<int> written;
    for (float left : columns)
    {
        ClearTo(0, 0, 0, 1);
        VertexStreamMapping mapping;
        ASSERT_TRUE(vbo->MapVertexStream(mapping, 0));
        // All three positions are written, as the map has moved to another buffer and its earlier
        // contents cannot be relied on.
        const float moved[3][3] = {{left, -1, 0}, {left + 0.5f, -1, 0}, {left, 1, 0}};
        std::memcpy(mapping.data, moved, sizeof(moved));
        vbo->UnmapVertexStream(0);
        written.push_back(gles->GetCurrentBufferIndex());
        vbo->DrawVBO(*output.channels, 0, 3, kPrimitiveTriangles, 0, 3);
        // The second pixel column from the triangle's left edge: on a width of 16 the three writes
        // give 5, 9 and 13. At half height the triangle is only about two such pixels wide, so a
        // larger step would miss it.
        const int x = int((left + 1) * 0.5f * kWidth) + 1;
        EXPECT_EQ(0x00FF00FFu, Pixel(x, 8)) << "buffer " << written.back();
        // Black here shows that the first triangle's positions, which covered this pixel, are no
        // longer the ones drawn.
        EXPECT_EQ(0x000000FFu, Pixel(1, 8)) << "buffer " << written.back();
    }
    EXPECT_EQ((std::vector<int>{1, 2, 0}), written);
    device->DeleteVBO(vbo);
}

TEST_F(VertexBufferTest, ContextLossTellsEveryRegisteredBufferOnce)
{
    VBO* a = device->CreateVBO();
    VBO* b = device->CreateVBO();
    a->UpdateVertexData(Data(kLeftRedTriangle));
    b->UpdateVertexData(Data(kLeftRedTriangle));
    EXPECT_FALSE(a->IsVertexBufferLost());
    // Both VBOs hold uploaded data at this point, so the loss has something to take away from
    // each.
    device->ReleaseContextResources();
    EXPECT_TRUE(a->IsVertexBufferLost());
    EXPECT_TRUE(b->HasNoVertexBuffer());
    int count = 0;
    device->ForEachVBO([&](VBORegistryNode*) { ++count; });
    // Losing the context leaves the buffers registered; it is DeleteVBO that takes them off the
    // list, as the final count of zero shows.
    EXPECT_EQ(2, count);
    device->DeleteVBO(a);
    device->DeleteVBO(b);
    count = 0;
    device->ForEachVBO([&](VBORegistryNode*) { ++count; });
    EXPECT_EQ(0, count);
}
