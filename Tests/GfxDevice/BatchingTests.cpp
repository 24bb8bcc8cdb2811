#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
const char* kProgram = "!!GLES\n"
                       "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "attribute vec4 _glesColor;\n"
                       "uniform mat4 glstate_matrix_mvp;\n"
                       "varying lowp vec4 v_Color;\n"
                       "void main() { v_Color = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "varying lowp vec4 v_Color;\n"
                       "void main() { gl_FragColor = v_Color; }\n"
                       "#endif\n";

struct Vertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};

// Two unit quads (red and green) in one vertex array, each placed by a world
// matrix; drawn one by one, statically batched and dynamically batched.
class BatchingTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        InstallPropertyNameServices();
        output.Clear();
        program = CreateGpuProgramFromText(kProgram, output);
        ASSERT_TRUE(program && program->IsSupported());
        values.resize(size_t(output.params->GetValuesSize()) + 16);
        GpuProgram* programs[6] = {nullptr, program};
        GpuProgramParameters* tables[6] = {nullptr, output.params};
        const uint8_t* buffers[6] = {nullptr, values.data()};
        device->SetShaderProgram(programs, tables, buffers);
        for (int q = 0; q < 2; ++q)
        {
            const uint8_t r = q == 0 ? 255 : 0, g = q == 0 ? 0 : 255;
            const float corners[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
            for (const auto& c : corners)
                vertices.push_back(Vertex{c[0], c[1], 0, r, g, 0, 255});
            const uint16_t base = uint16_t(q * 4);
            const uint16_t tri[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                     base, uint16_t(base + 2), uint16_t(base + 3)};
            indices.insert(indices.end(), tri, tri + 6);
        }
        worlds[0].SetTranslate(Vector3f(-0.75f, -0.25f, 0));
        worlds[1].SetTranslate(Vector3f(0.25f, 0.1f, 0));
        std::memset(&data, 0, sizeof(data));
        data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        data.channels[kShaderChannelColor] = {0, 12, 2, 4};
        data.source.data = reinterpret_cast<const uint8_t*>(vertices.data());
        data.source.vertexCount = uint32_t(vertices.size());
        data.source.streams[0] = {(1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 0, sizeof(Vertex)};
        vbo = device->CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(IndexBufferData{indices.data(), uint32_t(indices.size())});
    }
    void TearDown() override
    {
        device->DeleteVBO(vbo);
        delete program;
        output.Destroy();
        SetGpuProgramPropertyServices(GpuProgramPropertyServices());
        GfxDeviceTest::TearDown();
    }
    std::vector<uint8_t> Image()
    {
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    std::vector<uint8_t> Unbatched()
    {
        ClearTo(0, 0, 0, 1);
        for (int q = 0; q < 2; ++q)
        {
            device->SetWorldMatrixAndType(worlds[q], 0);
            vbo->DrawVBO(*output.channels, uint32_t(q * 12), 6, kPrimitiveTriangles, 0, 4);
        }
        return Image();
    }

    GpuProgramBuildOutput output;
    GpuProgram* program = nullptr;
    std::vector<uint8_t> values;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    Matrix4x4f worlds[2];
    VertexBufferData data;
    VBO* vbo = nullptr;
};
} // namespace

TEST_F(BatchingTest, DynamicBatchDrawsTheSameImageInOneDraw)
{
    const std::vector<uint8_t> reference = Unbatched();
    EXPECT_EQ(0xFF0000FFu, Pixel(3, 7));
    ClearTo(0, 0, 0, 1);
    device->ResetFrameStats();
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(device->BeginDynamicBatching(*output.channels, channels, 8, 12, kPrimitiveTriangles));
    const IndexBufferData ib{indices.data(), uint32_t(indices.size())};
    for (int q = 0; q < 2; ++q)
        device->DynamicBatchMesh(worlds[q], data, uint32_t(q * 4), 4, ib, q * 12, 6);
    device->EndDynamicBatching(0);
    EXPECT_EQ(reference, Image());
    const GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(1, stats.Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ(1, stats.Get(GfxDeviceStats::kBatches));
    EXPECT_EQ(2, stats.Get(GfxDeviceStats::kBatchedDrawCalls));
    EXPECT_EQ(4, stats.Get(GfxDeviceStats::kBatchedTriangles));
    EXPECT_EQ(8, stats.Get(GfxDeviceStats::kBatchedVertices));
}

TEST_F(BatchingTest, DynamicQuadsBatchAsTriangles)
{
    // The same two quads given as quad lists.
    const std::vector<uint8_t> reference = Unbatched();
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ClearTo(0, 0, 0, 1);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(device->BeginDynamicBatching(*output.channels, channels, 8, 8, kPrimitiveQuads));
    for (int q = 0; q < 2; ++q)
        device->DynamicBatchMesh(worlds[q], data, uint32_t(q * 4), 4, IndexBufferData{quads, 8}, q * 8, 4);
    device->EndDynamicBatching(0);
    EXPECT_EQ(reference, Image());
}

TEST_F(BatchingTest, StaticBatchOfPreTransformedMeshes)
{
    // Static batches draw vertices already in place: world-space copies.
    std::vector<Vertex> placed = vertices;
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const Vector3f p = worlds[i / 4].MultiplyPoint3(Vector3f(placed[i].x, placed[i].y, placed[i].z));
        placed[i].x = p.x;
        placed[i].y = p.y;
    }
    const std::vector<uint8_t> reference = Unbatched();
    VBO* combined = device->CreateVBO();
    VertexBufferData d = data;
    d.source.data = reinterpret_cast<const uint8_t*>(placed.data());
    combined->UpdateVertexData(d);
    ClearTo(0, 0, 0, 1);
    device->ResetFrameStats();
    ASSERT_TRUE(device->BeginStaticBatching(*output.channels, kPrimitiveTriangles));
    const IndexBufferData ib{indices.data(), uint32_t(indices.size())};
    EXPECT_EQ(1, device->StaticBatchMesh(0, 4, ib, 0, 6));
    EXPECT_EQ(2, device->StaticBatchMesh(4, 4, ib, 12, 6));
    // A range past the mesh's indices is refused, not read.
    EXPECT_EQ(2, device->StaticBatchMesh(4, 4, ib, 12, 600));
    device->EndStaticBatching(*combined, Matrix4x4f(), 0, 0, 0);
    EXPECT_EQ(reference, Image());
    EXPECT_EQ(1, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ(4, device->GetFrameStats().Get(GfxDeviceStats::kBatchedTriangles));
    device->DeleteVBO(combined);
}

TEST_F(BatchingTest, DynamicLineStripsBatchAsLines)
{
    // Each quad's outline as a line strip of its four corners and back.
    const uint16_t strip[10] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4};
    VBO* lines = device->CreateVBO();
    std::vector<Vertex> placed = vertices;
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const Vector3f p = worlds[i / 4].MultiplyPoint3(Vector3f(placed[i].x, placed[i].y, placed[i].z));
        placed[i].x = p.x;
        placed[i].y = p.y;
    }
    VertexBufferData d = data;
    d.source.data = reinterpret_cast<const uint8_t*>(placed.data());
    lines->UpdateVertexData(d);
    lines->UpdateIndexData(IndexBufferData{strip, 10});
    ClearTo(0, 0, 0, 1);
    device->SetWorldMatrixAndType(Matrix4x4f(), 0);
    lines->DrawVBO(*output.channels, 0, 5, kPrimitiveLineStrip, 0, 4);
    lines->DrawVBO(*output.channels, 10, 5, kPrimitiveLineStrip, 4, 4);
    const std::vector<uint8_t> reference = Image();
    ASSERT_NE(std::vector<uint8_t>(reference.size(), 0), reference);

    ClearTo(0, 0, 0, 1);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(device->BeginDynamicBatching(*output.channels, channels, 8, 10, kPrimitiveLineStrip));
    for (int q = 0; q < 2; ++q)
        device->DynamicBatchMesh(worlds[q], data, uint32_t(q * 4), 4, IndexBufferData{strip, 10}, q * 10, 5);
    device->EndDynamicBatching(0);
    EXPECT_EQ(reference, Image());
    device->DeleteVBO(lines);
}
