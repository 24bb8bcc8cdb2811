/*
 * Draws the same two coloured quads by different routes and requires the same pixels from them.
 * The base fixture compiles one program, uploads the quads and supplies an unbatched reference
 * image; a test then clears, draws through a batching path, and compares the whole framebuffer and
 * often the frame statistics. The collector tests add a second fixture whose callbacks stand in
 * for real renderers and count how draws reach them, through file-level state that is reset in
 * SetUp. The last test runs skinning jobs on worker threads and draws from the buffer they filled.
 * Reference images are taken before the clear and the statistics reset, as they use the same
 * framebuffer and counters.
 */
#include <atomic>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
// One text holds both stages, told apart by the VERTEX and FRAGMENT macros. The vertex colour
// passes through unchanged, so a pixel shows directly which quad covered it, and position depends
// on the matrix alone.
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
    // Three floats and four bytes pack into 16 bytes without padding, which puts the colour at
    // offset 12, as the channel table in SetUp states.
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
        // In gtest a fatal failure during SetUp keeps the test body from running, so no test draws
        // without a program.
        ASSERT_TRUE(program && program->IsSupported());
        // The extra bytes keep the buffer non-empty even if the program reports no values. It is a
        // member, so the pointer handed to the device stays good for the whole test.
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
            // Indices count from the start of the shared vertex array: the second quad uses 4, 5,
            // 6 and 4, 6, 7. Its six 16-bit indices begin at byte 12, hence the q * 12 offsets in
            // the draws.
            const uint16_t base = uint16_t(q * 4);
            const uint16_t tri[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                     base, uint16_t(base + 2), uint16_t(base + 3)};
            indices.insert(indices.end(), tri, tri + 6);
        }
        // The quads end up at x from -0.75 to -0.25 and from 0.25 to 0.75. They do not overlap, so
        // the order in which they are drawn cannot change the image.
        worlds[0].SetTranslate(Vector3f(-0.75f, -0.25f, 0));
        worlds[1].SetTranslate(Vector3f(0.25f, 0.1f, 0));
        // Clears the streams and channels not set below, so they describe nothing.
        std::memset(&data, 0, sizeof(data));
        data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        data.channels[kShaderChannelColor] = {0, 12, 2, 4};
        // Borrows the vector's storage, so vertices must not grow from here on. Tests that need
        // other positions copy both the vector and this description.
        data.source.data = reinterpret_cast<const uint8_t*>(vertices.data());
        data.source.vertexCount = uint32_t(vertices.size());
        data.source.streams[0] = {(1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 0, sizeof(Vertex)};
        vbo = device->CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(IndexBufferData{indices.data(), uint32_t(indices.size())});
    }
    void TearDown() override
    {
        // Buffer, program and build output are released before the base class tears down, the
        // reverse of the order in SetUp.
        device->DeleteVBO(vbo);
        delete program;
        output.Destroy();
        // A default set of services replaces the current one, so none carries over into a later
        // test.
        SetGpuProgramPropertyServices(GpuProgramPropertyServices());
        GfxDeviceTest::TearDown();
    }
    // Reads back the whole framebuffer, four bytes a pixel. Comparing two results is exact, with
    // no tolerance for rounding between the paths.
    std::vector<uint8_t> Image()
    {
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // Both quads went out as one batched draw of their 8 vertices and 4
    // triangles.
    static void ExpectOneBatchOfBothQuads(const GfxDeviceStats& stats)
    {
        EXPECT_EQ(1, stats.Get(GfxDeviceStats::kDrawCalls));
        EXPECT_EQ(1, stats.Get(GfxDeviceStats::kBatches));
        // Counts the draws merged into the batch, two here, while kDrawCalls above counts what was
        // issued.
        EXPECT_EQ(2, stats.Get(GfxDeviceStats::kBatchedDrawCalls));
        EXPECT_EQ(4, stats.Get(GfxDeviceStats::kBatchedTriangles));
        EXPECT_EQ(8, stats.Get(GfxDeviceStats::kBatchedVertices));
    }
    // Clears first, then issues one draw per quad with its own world matrix. It leaves the second
    // quad's matrix set and adds two draws to the frame statistics, so tests that count a batch
    // reset them afterwards.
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
    // Makes sure the reference shows the red quad; two blank images would also compare equal.
    EXPECT_EQ(0xFF0000FFu, Pixel(3, 7));
    ClearTo(0, 0, 0, 1);
    device->ResetFrameStats();
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    // Reserves room for both quads, 8 vertices and 12 indices. The meshes added below need an open
    // batch, so a refusal ends the test.
    ASSERT_TRUE(device->BeginDynamicBatching(*output.channels, channels, 8, 12, kPrimitiveTriangles));
    const IndexBufferData ib{indices.data(), uint32_t(indices.size())};
    // For the second quad this passes vertices 4 to 7 and the six indices from byte 12. Each mesh
    // brings its own matrix, as the merged draw can no longer apply one per quad.
    for (int q = 0; q < 2; ++q)
        device->DynamicBatchMesh(worlds[q], data, uint32_t(q * 4), 4, ib, q * 12, 6);
    device->EndDynamicBatching(0);
    EXPECT_EQ(reference, Image());
    const GfxDeviceStats& stats = device->GetFrameStats();
    ExpectOneBatchOfBothQuads(stats);
}

TEST_F(BatchingTest, DynamicQuadsBatchAsTriangles)
{
    // The same two quads given as quad lists.
    const std::vector<uint8_t> reference = Unbatched();
    // OpenGL ES has no quad primitive, so each group of four corners must be turned into two
    // triangles. The second group starts at byte 8, after four 16-bit indices.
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
    // i / 4 picks the matrix: vertices 0 to 3 belong to the first quad, 4 to 7 to the second. z is
    // left alone because neither matrix moves it.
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
    // This buffer gets no indices of its own; they come with the StaticBatchMesh calls.
    combined->UpdateVertexData(d);
    ClearTo(0, 0, 0, 1);
    device->ResetFrameStats();
    ASSERT_TRUE(device->BeginStaticBatching(*output.channels, kPrimitiveTriangles));
    const IndexBufferData ib{indices.data(), uint32_t(indices.size())};
    // The return value is the number of meshes in the batch so far, so a refused mesh shows up as
    // an unchanged count.
    EXPECT_EQ(1, device->StaticBatchMesh(0, 4, ib, 0, 6));
    EXPECT_EQ(2, device->StaticBatchMesh(4, 4, ib, 12, 6));
    // A range past the mesh's indices is refused, not read.
    EXPECT_EQ(2, device->StaticBatchMesh(4, 4, ib, 12, 600));
    // The positions already contain the world translation, so passing one of the worlds here would
    // move them twice.
    device->EndStaticBatching(*combined, Matrix4x4f(), 0, 0, 0);
    EXPECT_EQ(reference, Image());
    EXPECT_EQ(1, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    // Two quads of two triangles; the refused range of 600 indices added nothing.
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
    // The reference draws each outline as a real strip of five indices from positions already in
    // world space, hence the default matrix above. The second strip starts at byte 10.
    lines->DrawVBO(*output.channels, 0, 5, kPrimitiveLineStrip, 0, 4);
    lines->DrawVBO(*output.channels, 10, 5, kPrimitiveLineStrip, 4, 4);
    const std::vector<uint8_t> reference = Image();
    ASSERT_NE(std::vector<uint8_t>(reference.size(), 0), reference);

    ClearTo(0, 0, 0, 1);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    // A strip of five indices is four segments: 0-1, 1-2, 2-3, 3-0. Joining the strips end to end
    // would add a stray segment from vertex 0 to vertex 4, which the image comparison would catch.
    ASSERT_TRUE(device->BeginDynamicBatching(*output.channels, channels, 8, 10, kPrimitiveLineStrip));
    for (int q = 0; q < 2; ++q)
        device->DynamicBatchMesh(worlds[q], data, uint32_t(q * 4), 4, IndexBufferData{strip, 10}, q * 10, 5);
    device->EndDynamicBatching(0);
    EXPECT_EQ(reference, Image());
    device->DeleteVBO(lines);
}

namespace
{
// Stand-ins for the renderer classes above the device: the collector only
// hands their pointers back to the installed services.
struct QuadRenderer
{
    // Read back by the rendererKind service; the collector uses it to decide whether and with what
    // a draw can be batched.
    int kind;
    int quad;
    int renderMode;
};

class BatchRendererTest;
// The service callbacks capture nothing, so they reach the running test's buffers through this
// pointer. It is null outside a test of this fixture.
BatchRendererTest* s_Fixture = nullptr;
struct CollectorLog
{
    int direct = 0;
    int batchCalls = 0;
    // Sums the entries over the batch calls, so one call with two entries can be told from two
    // calls with one.
    int batchedEntries = 0;
};
CollectorLog s_Log;

// Undoes AsRenderer. The cast is valid because the renderer pointers in these tests come from
// there; the object behind them is a QuadRenderer and must not be used as a BaseRenderer.
const QuadRenderer& Quad(const BaseRenderer* r)
{
    return *reinterpret_cast<const QuadRenderer*>(r);
}
BaseRenderer* AsRenderer(QuadRenderer& r)
{
    return reinterpret_cast<BaseRenderer*>(&r);
}

class BatchRendererTest : public BatchingTest
{
protected:
    void SetUp() override
    {
        // Runs first because the callbacks below draw with the buffers it creates.
        BatchingTest::SetUp();
        s_Fixture = this;
        s_Log = CollectorLog();
        BatchRendererServices services;
        services.rendererKind = [](const BaseRenderer* r) { return Quad(r).kind; };
        services.renderMode = [](const BaseRenderer* r) { return Quad(r).renderMode; };
        // Draws a single entry. The subset selects the quad: subset 1 starts at index byte 12.
        services.render = [](BaseRenderer* r, int subset, const VertexChannelMap& channels)
        {
            ++s_Log.direct;
            s_Fixture->vbo->DrawVBO(channels, uint32_t(subset * 12), 6, kPrimitiveTriangles, 0, 4);
        };
        // The mesh kind's batch routine: the entries' subsets moved to world
        // space in one dynamic batch.
        services.drawMeshBatch = [](const BatchEntry* entries, int count, const VertexChannelMap* channels)
        {
            // Counted before the batch is opened, so a call is recorded even when the device
            // refuses the batch.
            ++s_Log.batchCalls;
            s_Log.batchedEntries += count;
            GfxDevice& device = GetGfxDevice();
            const uint32_t available = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
            if (!device.BeginDynamicBatching(*channels, available, uint32_t(count * 4), uint32_t(count * 6),
                                             kPrimitiveTriangles))
                return;
            const IndexBufferData ib{s_Fixture->indices.data(), uint32_t(s_Fixture->indices.size())};
            // An entry's subset picks its range as in the direct path: subset 1 means vertices
            // from 4 and indices from byte 12. The matrix is the one stored with the entry.
            for (int i = 0; i < count; ++i)
                device.DynamicBatchMesh(entries[i].matrix, s_Fixture->data, uint32_t(entries[i].subsetIndex * 4), 4, ib,
                                        entries[i].subsetIndex * 12, 6);
            // A batch has one transform type, so the first entry's is used for the whole run.
            device.EndDynamicBatching(entries[0].transformType);
        };
        SetBatchRendererServices(services);
    }
    void TearDown() override
    {
        // The services go before the pointer they rely on, so no callback can run with a null
        // fixture.
        SetBatchRendererServices(BatchRendererServices());
        s_Fixture = nullptr;
        BatchingTest::TearDown();
    }
};
} // namespace

TEST_F(BatchRendererTest, CollectedDrawsGiveTheDirectImageInOneCountedDraw)
{
    device->ResetFrameStats();
    const std::vector<uint8_t> reference = Unbatched();
    // A reference to the device's live counters: the checks after the second reset read the new
    // numbers through it.
    const GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(2, stats.Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ(8, stats.Get(GfxDeviceStats::kVertices));
    EXPECT_EQ(4, stats.Get(GfxDeviceStats::kTriangles));
    EXPECT_EQ(0, stats.Get(GfxDeviceStats::kBatches));

    ClearTo(0, 0, 0, 1);
    device->ResetFrameStats();
    QuadRenderer renderers[2] = {{kBatchKindMesh, 0, 0}, {kBatchKindMesh, 1, 0}};
    BatchRenderer batch;
    for (int q = 0; q < 2; ++q)
        batch.Add(AsRenderer(renderers[q]), q, output.channels, worlds[q], 0);
    EXPECT_EQ(2, batch.GetEntryCount());
    // Adding only queues the draws; the counter moves at Flush.
    EXPECT_EQ(0, stats.Get(GfxDeviceStats::kDrawCalls));
    batch.Flush();
    EXPECT_EQ(0, batch.GetEntryCount());
    EXPECT_EQ(reference, Image());
    EXPECT_EQ(1, s_Log.batchCalls);
    EXPECT_EQ(0, s_Log.direct);
    EXPECT_EQ(8, stats.Get(GfxDeviceStats::kVertices));
    ExpectOneBatchOfBothQuads(stats);
}

TEST_F(BatchRendererTest, RunsBreakOnChannelsAndKindAndUnbatchableDrawsGoAtOnce)
{
    QuadRenderer mesh[3] = {{kBatchKindMesh, 0, 0}, {kBatchKindMesh, 1, 0}, {kBatchKindMesh, 0, 0}};
    // A copy with the same bindings at another address. The run still breaks on it below, so maps
    // are told apart by pointer, not by content.
    VertexChannelMap other = *output.channels;
    BatchRenderer batch;

    // A channel map that does not feed the position input draws at once.
    VertexChannelMap noPosition;
    noPosition.Bind(kShaderChannelColor, 2);
    batch.Add(AsRenderer(mesh[0]), 0, &noPosition, worlds[0], 0);
    EXPECT_EQ(1, s_Log.direct);
    EXPECT_EQ(0, batch.GetEntryCount());

    // Two queued draws are flushed through the batch routine when a draw with
    // another channel map arrives; that one waits, and alone it is drawn
    // directly.
    batch.Add(AsRenderer(mesh[0]), 0, output.channels, worlds[0], 0);
    batch.Add(AsRenderer(mesh[1]), 1, output.channels, worlds[1], 0);
    batch.Add(AsRenderer(mesh[2]), 0, &other, worlds[0], 0);
    // The arrival of the third draw alone caused this call; Flush has not run yet.
    EXPECT_EQ(1, s_Log.batchCalls);
    EXPECT_EQ(2, s_Log.batchedEntries);
    EXPECT_EQ(1, batch.GetEntryCount());
    batch.Flush();
    // The waiting entry raises the direct count from 1 to 2 and leaves the batch count alone, as a
    // run of one gains nothing from batching.
    EXPECT_EQ(2, s_Log.direct);
    EXPECT_EQ(1, s_Log.batchCalls);

    // Particle systems in the excluded render mode, and kinds without a
    // batch routine of their own, draw at once.
    QuadRenderer particles = {kBatchKindParticleSystem, 0, kBatchExcludedParticleRenderMode};
    QuadRenderer line = {7, 0, 0};
    batch.Add(AsRenderer(particles), 0, output.channels, worlds[0], 0);
    batch.Add(AsRenderer(line), 0, output.channels, worlds[0], 0);
    // Two more direct draws, 2 + 2 = 4, without a Flush.
    EXPECT_EQ(4, s_Log.direct);
    EXPECT_EQ(0, batch.GetEntryCount());

    // A sprite run without an installed sprite routine still draws every
    // entry, one by one.
    QuadRenderer sprites[2] = {{kBatchKindSprite, 0, 0}, {kBatchKindSprite, 1, 0}};
    batch.Add(AsRenderer(sprites[0]), 0, output.channels, worlds[0], 0);
    batch.Add(AsRenderer(sprites[1]), 1, output.channels, worlds[1], 0);
    batch.Flush();
    // Both sprites came out singly, 4 + 2 = 6, and the mesh routine was not borrowed for them.
    EXPECT_EQ(6, s_Log.direct);
    EXPECT_EQ(1, s_Log.batchCalls);
}

TEST_F(BatchRendererTest, PositionTexGenKeepsDrawsOutOfBatches)
{
    // Fixed-function coordinates generated from positions would see world
    // space in a batch.
    GpuProgram* none[6] = {};
    GpuProgramParameters* noParams[6] = {};
    const uint8_t* noValues[6] = {};
    // Empties all six program slots, so the fixed-function texture state set next is what applies.
    device->SetShaderProgram(none, noParams, noValues);
    device->SetTextureTransform(0, kTexDim2D, 2, true, nullptr);
    ASSERT_TRUE(device->AnyPositionTexGen());
    QuadRenderer mesh = {kBatchKindMesh, 0, 0};
    BatchRenderer batch;
    batch.Add(AsRenderer(mesh), 0, output.channels, worlds[0], 0);
    // The same kind of mesh with the same channel map is queued in the tests above; the generated
    // coordinates alone make this one draw at once.
    EXPECT_EQ(1, s_Log.direct);
    EXPECT_EQ(0, batch.GetEntryCount());
}

TEST_F(BatchingTest, SpritesBatchWithTheirColourInWorldSpace)
{
    const std::vector<uint8_t> reference = Unbatched();
    // The two quads as sprites: position and texture coordinate, coloured
    // by the batch.
    struct SpriteVertex
    {
        float x, y, z, u, v;
    };
    std::vector<SpriteVertex> corners;
    // Four corners serve for both sprites: the quads have the same shape and differ in matrix and
    // colour, which are given per sprite.
    for (int i = 0; i < 4; ++i)
        corners.push_back({vertices[size_t(i)].x, vertices[size_t(i)].y, 0, 0, 0});
    const uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
    SpriteGeometry sprite;
    sprite.verticesBegin = reinterpret_cast<const uint8_t*>(corners.data());
    // The ranges are half-open: 4 vertices of 20 bytes end at byte 80. They point into corners and
    // tri, which must outlive the batching calls.
    sprite.verticesEnd = sprite.verticesBegin + corners.size() * sizeof(SpriteVertex);
    sprite.indicesBegin = tri;
    sprite.indicesEnd = tri + 6;

    ClearTo(0, 0, 0, 1);
    device->ResetFrameStats();
    const uint32_t channels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // Room for 8 vertices and 12 indices is exactly two sprites. The colour is listed although the
    // sprite vertices lack it, because the batch writes it.
    ASSERT_TRUE(device->BeginDynamicBatching(*output.channels, channels, 8, 12, kPrimitiveTriangles));
    EXPECT_EQ(1, device->DynamicBatchSprite(&worlds[0], &sprite, ColorRGBA32(255, 0, 0, 255)));
    EXPECT_EQ(2, device->DynamicBatchSprite(&worlds[1], &sprite, ColorRGBA32(0, 255, 0, 255)));
    // A third does not fit the batch's room and is refused.
    EXPECT_EQ(2, device->DynamicBatchSprite(nullptr, &sprite, ColorRGBA32(0, 0, 255, 255)));
    device->EndDynamicBatching(0);
    EXPECT_EQ(reference, Image());
    EXPECT_EQ(1, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    // The refused third sprite is not counted, and its blue would also have broken the image
    // comparison.
    EXPECT_EQ(2, device->GetFrameStats().Get(GfxDeviceStats::kBatchedDrawCalls));
}

namespace
{
// A skinning description as the mesh code would hand it over: the source
// vertices, the output and an offset the "deformation" moves positions by.
struct TestSkinJob
{
    const Vertex* source;
    // Filled in through setOutput when the target is a mapped buffer, or set by the caller when
    // the output is plain memory.
    uint8_t* output;
    float dx;
    int count;
};
// Atomic because the jobs that increment it run on worker threads.
std::atomic<int> s_SkinRuns{0};
std::atomic<int> s_SkinReleases{0};

GfxSkinningServices TestSkinningServices()
{
    GfxSkinningServices services;
    // The device sees a job as an opaque record, so it needs the size and these callbacks to
    // handle one.
    services.jobSize = sizeof(TestSkinJob);
    services.setOutput = [](void* record, void* output)
    { static_cast<TestSkinJob*>(record)->output = static_cast<uint8_t*>(output); };
    services.skinJob = [](void* record) -> int
    {
        const TestSkinJob& job = *static_cast<TestSkinJob*>(record);
        for (int i = 0; i < job.count; ++i)
        {
            // Works on a copy, leaving the shared source untouched, and stores it with memcpy
            // because the output is a raw byte pointer.
            Vertex v = job.source[i];
            v.x += job.dx;
            std::memcpy(job.output + size_t(i) * sizeof(Vertex), &v, sizeof(Vertex));
        }
        ++s_SkinRuns;
        return 0;
    };
    services.releaseSource = [](void*) { ++s_SkinReleases; };
    return services;
}
} // namespace

TEST_F(BatchingTest, SkinningJobsWriteIntoMappedBuffersOnTheWorkers)
{
    // The scheduler has to exist before skinning starts; it is destroyed last, once the buffers
    // and services are gone.
    CreateJobScheduler();
    SetGfxSkinningServices(TestSkinningServices());
    // The counters outlive a single test, so they start from zero here.
    s_SkinRuns = 0;
    s_SkinReleases = 0;
    // The red quad's four vertices in a dynamic buffer the jobs write into,
    // and a static one that cannot be mapped.
    VBO* target = device->CreateVBO();
    // This mode is what sets target apart from fixed, which is filled with the same data but
    // refused below.
    target->SetVertexStreamMode(0, kVertexStreamDynamicMode);
    VertexBufferData red = data;
    red.source.vertexCount = 4;
    target->UpdateVertexData(red);
    target->UpdateIndexData(IndexBufferData{indices.data(), 6});
    VBO* fixed = device->CreateVBO();
    fixed->UpdateVertexData(red);
    std::vector<Vertex> memoryOut(4);

    device->BeginSkinning(3);
    // The output is null: for a buffer target the address is known only once the buffer is mapped.
    TestSkinJob job = {vertices.data(), nullptr, 0.5f, 4};
    EXPECT_TRUE(device->SkinOnGPU(reinterpret_cast<const GfxSkinJob&>(job), target));
    EXPECT_FALSE(device->SkinOnGPU(reinterpret_cast<const GfxSkinJob&>(job), fixed));
    // The refused job's source is released at once, since no job will run for it. The accepted one
    // is still pending release.
    EXPECT_EQ(1, s_SkinReleases.load());
    TestSkinJob toMemory = {vertices.data(), reinterpret_cast<uint8_t*>(memoryOut.data()), 1.0f, 4};
    // Without a target buffer the job writes to the output already in its record.
    EXPECT_TRUE(device->SkinOnGPU(reinterpret_cast<const GfxSkinJob&>(toMemory), nullptr));
    device->EndSkinning();
    // EndSkinning waits for the jobs: two ran, and the three sources, including the refused one,
    // are released. The buffer is unmapped by then too, so it can be drawn from.
    EXPECT_EQ(2, s_SkinRuns.load());
    EXPECT_EQ(3, s_SkinReleases.load());
    EXPECT_FALSE(target->IsVertexStreamMapped(0));
    EXPECT_FLOAT_EQ(vertices[2].x + 1.0f, memoryOut[2].x);

    // The skinned buffer draws the quad half a unit to the right.
    ClearTo(0, 0, 0, 1);
    device->SetWorldMatrixAndType(worlds[0], 0);
    target->DrawVBO(*output.channels, 0, 6, kPrimitiveTriangles, 0, 4);
    // Shifted by 0.5, the quad spans x from -0.25 to 0.25. The pixel that was red in the reference
    // is background now, and one further right is red.
    EXPECT_EQ(0x000000FFu, Pixel(3, 7));
    EXPECT_EQ(0xFF0000FFu, Pixel(7, 7));

    device->DeleteVBO(target);
    device->DeleteVBO(fixed);
    SetGfxSkinningServices(GfxSkinningServices());
    DestroyJobScheduler();
}
