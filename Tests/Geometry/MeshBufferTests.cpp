/*
 * Checks how a mesh fills, refreshes and gives up its buffer object, and how skinned vertices
 * reach one of their own. Upload and deletion counts are tested on a device that differs from the
 * real one only in handing out recording buffers; drawing is tested on the real device by reading
 * pixels. A test that wants the fakes must call UseFakeBuffers before its mesh first asks for a
 * buffer. The fixture restores the real device afterwards. Most tests share one quad covering the
 * left half of the view, so a pixel on each side tells where it was drawn.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshSkinning.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tests/GfxDevice/VertexColorProgramFixture.h"

namespace
{
// A buffer object that keeps what it was handed and can be told that the
// context took its data.
class FakeVBO : public VBO
{
public:
    void UpdateVertexData(const VertexBufferData& data) override
    {
        ++vertexUploads;
        vertex = data;
        // An upload ends the lost state, as a refill does. If the flag stayed set, the mesh would
        // see a lost buffer at the next request too.
        lostVertices = false;
    }
    void UpdateIndexData(const IndexBufferData& data) override
    {
        ++indexUploads;
        // Copied because the pointer belongs to the caller, while the tests read the indices after
        // the call has returned.
        indices.assign(data.indices, data.indices + data.count);
        lostIndices = false;
    }
    void DrawVBO(const VertexChannelMap&, uint32_t firstIndexByte, uint32_t indexCount, int, uint32_t,
                 uint32_t) override
    {
        // Each entry is the first index byte, then the index count; the other arguments are not
        // kept.
        drawn.push_back({firstIndexByte, indexCount});
    }
    void DrawCustomIndexed(const VertexChannelMap&, const uint16_t*, uint32_t, int, uint32_t, uint32_t,
                           uint32_t) override
    {
    }
    bool MapVertexStream(VertexStreamMapping&, int) override { return false; }
    void UnmapVertexStream(int) override {}
    bool IsVertexBufferLost() const override { return lostVertices; }
    bool IsIndexBufferLost() const override { return lostIndices; }
    const uint8_t* GetVertexCopy() const override { return nullptr; }
    int StreamMode(int s) const { return m_StreamModes[s]; }
    bool IndicesDynamic() const { return m_IndicesDynamic; }

    int vertexUploads = 0, indexUploads = 0;
    bool lostVertices = false, lostIndices = false;
    VertexBufferData vertex = {};
    std::vector<uint16_t> indices;
    std::vector<std::pair<uint32_t, uint32_t>> drawn;
};

// The real device, except that mesh buffer objects are fakes.
class FakeBufferDevice : public GfxDeviceGLES20
{
public:
    VBO* CreateVBO() override
    {
        // Entries stay in the list after their buffer is deleted, so its size counts all buffers
        // ever created, and an entry must not be followed once its buffer is gone.
        created.push_back(new FakeVBO);
        return created.back();
    }
    void DeleteVBO(VBO* vbo) override
    {
        ++deleted;
        delete vbo;
    }
    std::vector<FakeVBO*> created;
    int deleted = 0;
};

// Channel masks carry one bit per shader channel, at the position given by the channel's number.
const uint32_t kPos = 1u << kShaderChannelVertex;
const uint32_t kNormal = 1u << kShaderChannelNormal;
const uint32_t kColor = 1u << kShaderChannelColor;

// A quad over the left half of clip space, two triangles.
void MakeLeftQuad(Mesh& mesh)
{
    const Vector3f p[4] = {Vector3f(-1, -1, 0), Vector3f(0, -1, 0), Vector3f(0, 1, 0), Vector3f(-1, 1, 0)};
    mesh.SetVertices(p, 4);
    const uint32_t tris[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(tris, 6, 0, kPrimitiveTriangles);
}

class MeshBufferTest : public VertexColorProgramTest
{
protected:
    void TearDown() override
    {
        // The real device goes back in before the fake is deleted, so the base class never tears
        // down with a deleted device current. In tests that never asked for the fake the pointer
        // is null, and deleting it does nothing.
        SetGfxDevice(device);
        delete fake;
        VertexColorProgramTest::TearDown();
    }
    FakeBufferDevice& UseFakeBuffers()
    {
        // The fixture owns the device. Meshes local to a test body are destroyed before TearDown,
        // so their buffers are still deleted through it.
        fake = new FakeBufferDevice;
        SetGfxDevice(fake);
        return *fake;
    }

    FakeBufferDevice* fake = nullptr;
};
} // namespace

TEST_F(MeshBufferTest, BufferIsFilledLazilyGrowsItsChannelsAndRefillsWhatTheContextLost)
{
    FakeBufferDevice& dev = UseFakeBuffers();
    TestMesh mesh;
    MakeLeftQuad(mesh);
    const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    mesh.SetUV(0, uv, 4);
    EXPECT_TRUE(dev.created.empty()) << "nothing is uploaded before a renderer asks";

    VBO* vbo = mesh.GetSharedVBO(0);
    ASSERT_EQ(1u, dev.created.size());
    FakeVBO& f = *dev.created[0];
    EXPECT_EQ(vbo, &f);
    EXPECT_EQ(kPos, mesh.GetUploadedChannels()) << "mask 0 stands for position only";
    EXPECT_EQ(1, f.vertexUploads);
    EXPECT_EQ(1, f.indexUploads);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), f.indices);
    // The second set of texture coordinates reads the first.
    const VertexChannelInfo& uv0 = f.vertex.channels[kShaderChannelTexCoord0];
    const VertexChannelInfo& uv1 = f.vertex.channels[kShaderChannelTexCoord1];
    // Both sets share one offset in one stream, so the second costs no vertex data; the stream's
    // channel mask must still name it, as checked next.
    EXPECT_TRUE(uv1.dimension == 2 && uv1.offset == uv0.offset && uv1.stream == uv0.stream);
    EXPECT_TRUE(f.vertex.source.streams[uv0.stream].channelMask & (1u << kShaderChannelTexCoord1));
    EXPECT_EQ(4u, f.vertex.source.vertexCount);

    mesh.GetSharedVBO(0);
    EXPECT_EQ(1, f.vertexUploads) << "an up-to-date buffer is not uploaded again";
    mesh.RecalculateNormals();
    // The uploaded channels so far are position only, so asking for normals needs a second upload.
    mesh.GetSharedVBO(kPos | kNormal);
    EXPECT_EQ(2, f.vertexUploads);
    EXPECT_EQ(1, f.indexUploads) << "a vertex change leaves the indices alone";
    EXPECT_EQ(kPos | kNormal, mesh.GetUploadedChannels());

    // Each kind of loss is repaired alone: lost vertices raise only the vertex count, to 3, and
    // lost indices only the index count, to 2.
    f.lostVertices = true;
    mesh.GetSharedVBO(0);
    EXPECT_EQ(3, f.vertexUploads);
    EXPECT_EQ(1, f.indexUploads);
    f.lostIndices = true;
    mesh.GetSharedVBO(0);
    EXPECT_EQ(3, f.vertexUploads);
    EXPECT_EQ(2, f.indexUploads);

    // A pass that reads colour gives a mesh without colours a white channel.
    mesh.GetSharedVBO(kColor);
    // The white channel becomes part of the mesh itself and not just of the upload, so it can be
    // read back through the mesh.
    EXPECT_TRUE(mesh.GetAvailableChannels() & kColor);
    std::vector<ColorRGBA32> colors(4);
    mesh.GetColors32(colors.data());
    for (const ColorRGBA32& c : colors)
        EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255);

    // A sub-mesh index past the count draws the last sub-mesh.
    VertexChannelMap map = {};
    // The mesh has a single sub-mesh, so index 7 falls back to it and its 6 indices are drawn. The
    // empty channel map is enough because the fake ignores it.
    EXPECT_TRUE(mesh.DrawSubMesh(map, 0, 7));
    ASSERT_EQ(1u, f.drawn.size());
    EXPECT_EQ(6u, f.drawn[0].second);

    // Without indices the buffer object goes away.
    mesh.SetIndices(nullptr, 0, 0, kPrimitiveTriangles);
    // From here on f refers to a deleted buffer, so the checks below look only at the device and
    // the mesh.
    EXPECT_EQ(nullptr, mesh.GetSharedVBO(0));
    EXPECT_EQ(1, dev.deleted);
    EXPECT_FALSE(mesh.DrawSubMesh(map, 0, 0));
}

TEST_F(MeshBufferTest, DynamicMeshesAskForDynamicStreamsAndUnloadDeletesTheBuffer)
{
    FakeBufferDevice& dev = UseFakeBuffers();
    {
        // The inner block destroys the mesh before the test ends, which makes the deletion visible
        // to the check after it.
        TestMesh mesh;
        MakeLeftQuad(mesh);
        // Marked before the first request, so the buffer is dynamic by the time it is first handed
        // out.
        mesh.MarkDynamic();
        mesh.GetSharedVBO(0);
        ASSERT_EQ(1u, dev.created.size());
        EXPECT_EQ(int(kVertexStreamDynamicMode), dev.created[0]->StreamMode(0));
        EXPECT_TRUE(dev.created[0]->IndicesDynamic());
    }
    EXPECT_EQ(1, dev.deleted) << "the destroyed mesh deleted its buffer object";
    // A mesh without skin fills its buffer at post-load, and keeps its CPU
    // copy when it becomes unreadable.
    TestMesh loaded;
    MakeLeftQuad(loaded);
    loaded.m_IsReadable = false;
    loaded.PostLoad(0);
    // Two, because the first mesh's deleted buffer still counts. No request was made for the
    // second one: post-load alone created and filled it.
    ASSERT_EQ(2u, dev.created.size());
    EXPECT_EQ(1, dev.created[1]->vertexUploads);
    EXPECT_FALSE(loaded.m_IsReadable);
    EXPECT_EQ(4u, loaded.GetVertexCount());
}

// A mesh drawn through the real device's buffer object, before and after
// the context dropped its buffers.
TEST_F(MeshBufferTest, MeshDrawsOnTheRealContextAndAfterItsBuffersWereLost)
{
    TestMesh mesh;
    MakeLeftQuad(mesh);
    const ColorRGBA32 red[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255),
                                ColorRGBA32(255, 0, 0, 255)};
    mesh.SetColors32(red, 4);
    ASSERT_TRUE(mesh.DrawSubMesh(*output.channels, kPos | kColor, 0));
    // Pixels read as red, green, blue, alpha from the highest byte down. Column 2 lies under the
    // quad, column 13 in the untouched right half.
    EXPECT_EQ(0xFF0000FFu, Pixel(2, 8));
    EXPECT_EQ(0x000000FFu, Pixel(13, 8));
    // Kept across the loss: the context drops the buffer's contents, but the object lives on and
    // is refilled in place.
    VBO* first = mesh.GetVBO();
    device->ReleaseContextResources();
    EXPECT_TRUE(first->IsVertexBufferLost());
    // Without clearing, red left from the first draw would pass the last check even if the second
    // draw did nothing.
    ClearTo(0, 0, 0, 1);
    ASSERT_TRUE(mesh.DrawSubMesh(*output.channels, kPos | kColor, 0));
    EXPECT_FALSE(first->IsVertexBufferLost()) << "the mesh refilled its buffer from the CPU copy";
    EXPECT_EQ(0xFF0000FFu, Pixel(2, 8));
}

// The draw-time skinning path on the real device: one bone moves the quad
// to the right half, written by a skinning job into the renderer's own
// dynamic buffer; the cloth pass writes the CPU buffer that is then copied
// into the same buffer.
TEST_F(MeshBufferTest, SkinnedQuadIsDeformedIntoItsOwnBufferAndDrawn)
{
    TestMesh mesh;
    MakeLeftQuad(mesh);
    const ColorRGBA32 green(0, 255, 0, 255);
    const ColorRGBA32 colors[4] = {green, green, green, green};
    mesh.SetColors32(colors, 4);
    std::vector<BoneInfluence> skin(4);
    for (BoneInfluence& b : skin)
        b.weight[0] = 1.0f;
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 4));
    // With an identity bind pose the bone's own transform is the whole deformation: moving it by 1
    // takes x from -1..0 to 0..1.
    const Matrix4x4f identity;
    mesh.SetBindposes(&identity, 1);

    Transform bone(kMemBaseObject, kCreateObjectDontRegister);
    bone.GetLocalPositionRef() = Vector3f(1, 0, 0);
    SkinnedMeshSkinTarget target;
    target.mesh = &mesh;
    target.bones = {&bone};
    target.quality = 1;
    // Colour is requested although skinning moves only positions, because the draw below reads it
    // from this same buffer.
    ASSERT_TRUE(SkinBeforeDraw(target, kPos | kColor));
    ASSERT_NE(nullptr, target.vbo);
    const SubMesh& s = mesh.GetSubMesh(0);
    auto draw = [&]
    {
        // Clearing first means each pixel check sees only the latest draw. The sub-mesh's ranges
        // still apply, as skinning moves vertices without renumbering them.
        ClearTo(0, 0, 0, 1);
        target.vbo->DrawVBO(*output.channels, s.firstByte, s.indexCount, s.topology, s.firstVertex, s.vertexCount);
    };
    draw();
    EXPECT_EQ(0x000000FFu, Pixel(2, 8));
    EXPECT_EQ(0x00FF00FFu, Pixel(13, 8));

    // Back to the left through the cloth pass and the cloth upload.
    Transform restBone(kMemBaseObject, kCreateObjectDontRegister);
    // This bone keeps its default position, so the quad should return to where it was modelled, on
    // the left.
    target.bones = {&restBone};
    target.hasCloth = true;
    std::vector<SkinnedMeshSkinTarget*> prepared;
    SkinAllVisible({&target}, false, true, &prepared);
    ASSERT_EQ(1u, prepared.size());
    // Room for four whole vertices of the mesh's first stream, so the buffer has the layout the
    // later copy needs.
    EXPECT_EQ(size_t(mesh.GetVertexData().GetStream(0).stride) * 4, target.cpuSkinBuffer.size());
    draw();
    // The buffer object still holds the first skinning result, so the quad stays on the right
    // until the upload below.
    EXPECT_EQ(0x00FF00FFu, Pixel(13, 8)) << "the cloth pass writes only the CPU buffer";
    UploadClothVertices(prepared);
    draw();
    EXPECT_EQ(0x00FF00FFu, Pixel(2, 8));
    EXPECT_EQ(0x000000FFu, Pixel(13, 8));
    // Released explicitly while the device that made the buffer is still current, before the
    // fixture tears it down.
    target.ReleaseBuffers();
}
