/*
 * Exercises a mesh both in memory and in its stored byte form, using small vertex sets whose
 * results can be worked out by hand. The in-memory tests drive the setters and then read back
 * counts, bounds, channels and index ranges. The storage tests pass a mesh through Write and Read
 * and compare it with hand-built bytes, with the source data, or with what must remain after the
 * bytes are damaged. Refusals are observed in two ways: the text held by a Capture, and the state
 * the mesh is left in. Several tests patch bytes at fixed offsets, so a change to the stored
 * layout means updating the golden bytes, those offsets and the fixtures together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Tests/Geometry/GeometryTestSupport.h"

namespace
{

// Vertex i lies at (i, 2i - 3, 1), so each vertex is distinct and the box is easy to predict:
// three vertices span x from 0 to 2, an x extent of 1, and five span 0 to 4, an extent of 2.
std::vector<Vector3f> Positions(int n)
{
    std::vector<Vector3f> p;
    for (int i = 0; i < n; ++i)
        p.push_back(Vector3f(float(i), float(i * 2) - 3, 1.0f));
    return p;
}

// The bytes are copied into a vector because the cache that holds them is destroyed on return. The
// flags must match those later given to Read, as the copying case in the compressed test does with
// kTransferCopy.
std::vector<uint8_t> Write(Mesh& mesh, uint32_t flags = 0)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, flags);
    mesh.WriteBinary(writer);
    return std::vector<uint8_t>(cache.GetData(), cache.GetData() + cache.GetPosition());
}

// The result only tells whether the reader failed. Tests that feed damaged bytes ignore it and
// look at the log and the mesh instead.
bool Read(Mesh& mesh, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    CachedReader cache(bytes.data(), bytes.size());
    BinaryStreamReader reader(cache, flags);
    mesh.ReadBinary(reader);
    return !reader.HasFailed();
}

// Three vertices and one triangle, under a name that refusals quote.
void MakeNamedTriangle(Mesh& mesh, const char* name)
{
    mesh.SetName(name);
    std::vector<Vector3f> p = Positions(3);
    mesh.SetVertices(p.data(), 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh.SetIndices(tri, 3, 0, kPrimitiveTriangles);
}

// Builds an expected stream by hand, without going through the writer under test, so that a layout
// change made to both writer and reader still shows up as a difference.
struct Bytes
{
    std::vector<uint8_t> b;
    // Emits the low byte first whatever the host's byte order, so U32(1) gives 01 00 00 00.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    }
    void F(float f)
    {
        // Copying the bits with memcpy avoids the undefined behaviour of reading a float through
        // an integer pointer.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void U8(uint8_t v) { b.push_back(v); }
    // Alignment is counted from the start of the whole buffer, not from the last field: five bytes
    // become eight, and a length that is already a multiple of four gains nothing.
    void Pad()
    {
        while (b.size() % 4)
            b.push_back(0);
    }
};
} // namespace

// Pins the boundary from both sides: 65535 vertices are accepted, while 65536 are refused with a
// logged message and the earlier 65535 stay in place.
TEST(MeshTest, NewMeshAndVertexLimits)
{
    TestMesh mesh;
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    EXPECT_TRUE(mesh.m_IsReadable);
    EXPECT_EQ(mesh.GetMeshID(), 0u);
    EXPECT_EQ(mesh.GetLocalAABB().m_Extent.x, 0.0f);

    std::vector<Vector3f> big(65536, Vector3f(1, 2, 3));
    mesh.SetVertices(big.data(), 65535);
    EXPECT_EQ(mesh.GetVertexCount(), 65535u);
    Capture log;
    mesh.SetVertices(big.data(), 65536);
    EXPECT_TRUE(log.Has("A mesh may not have more than 65000 vertices"));
    EXPECT_EQ(mesh.GetVertexCount(), 65535u);
}

// The steps build on one another: the colours and texture coordinates set for three vertices are
// what the later growth to five has to preserve and extend.
TEST(MeshTest, SetVerticesBoundsAndGrowthDefaults)
{
    TestMesh mesh;
    std::vector<Vector3f> p = Positions(3);
    mesh.SetVertices(p.data(), 3);
    const std::vector<Vector2f> uv = {Vector2f(0.5f, 0.25f), Vector2f(1, 1), Vector2f(2, 2)};
    mesh.SetUV(0, uv.data(), 3);
    mesh.SetUV(1, uv.data(), 3);
    const std::vector<ColorRGBA32> c(3, ColorRGBA32(1, 2, 3, 4));
    mesh.SetColors32(c.data(), 3);
    AABB before = mesh.GetLocalAABB();
    EXPECT_EQ(before.m_Extent.x, 1.0f);

    // Same count: bounds untouched.
    std::vector<Vector3f> far = {Vector3f(100, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    // If the bounds were recomputed here, x would run from 0 to 100 and the extent would be 50
    // instead of 1.
    mesh.SetVertices(far.data(), 3);
    EXPECT_EQ(mesh.GetLocalAABB().m_Extent.x, before.m_Extent.x);

    // Growing to 5: new vertices get white and zero texture coordinates.
    std::vector<Vector3f> five = Positions(5);
    // Changing the count does recompute the bounds: x now runs from 0 to 4, giving an extent of 2.
    // Vertices 0 to 2 keep their colours and texture coordinates, and only 3 and 4 receive
    // defaults.
    mesh.SetVertices(five.data(), 5);
    EXPECT_EQ(mesh.GetLocalAABB().m_Extent.x, 2.0f);
    std::vector<ColorRGBA32> colors(5);
    mesh.GetColors32(colors.data());
    EXPECT_EQ(colors[2].GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());
    EXPECT_EQ(colors[3].GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(colors[4].GetUInt32(), 0xFFFFFFFFu);
    std::vector<Vector2f> uv0(5), uv1(5);
    mesh.GetUV(0, uv0.data());
    mesh.GetUV(1, uv1.data());
    EXPECT_EQ(uv0[1].x, 1.0f);
    for (int i = 3; i < 5; ++i)
    {
        EXPECT_EQ(uv0[i].x, 0.0f);
        EXPECT_EQ(uv1[i].y, 0.0f);
    }

    // An empty normals array removes the channel; a wrong count is refused.
    std::vector<Vector3f> n(5, Vector3f(0, 1, 0));
    mesh.SetNormals(n.data(), 5);
    EXPECT_TRUE(mesh.GetVertexData().HasChannel(kShaderChannelNormal));
    {
        Capture log;
        mesh.SetNormals(n.data(), 4);
        EXPECT_TRUE(log.Has("Mesh.normals is out of bounds"));
    }
    mesh.SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kShaderChannelNormal));

    // Stream-compressed meshes ignore the setters silently.
    mesh.m_StreamCompression = 1;
    Capture log;
    mesh.SetNormals(n.data(), 5);
    // Passing three vertices makes an ignored call visible, since the count would otherwise drop
    // from 5 to 3.
    mesh.SetVertices(p.data(), 3);
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kShaderChannelNormal));
    EXPECT_EQ(mesh.GetVertexCount(), 5u);
}

TEST(MeshTest, FirstSetVerticesWithDeclaredChannelsFillsThem)
{
    // Channels kept declared by Clear(true) on a mesh with no vertices would
    // otherwise be uploaded uninitialised.
    TestMesh mesh;
    std::vector<Vector3f> p = Positions(2);
    mesh.SetVertices(p.data(), 2);
    std::vector<ColorRGBA32> c(2, ColorRGBA32(9, 9, 9, 9));
    mesh.SetColors32(c.data(), 2);
    mesh.Clear(true);
    // Two bits remain after Clear(true), bit 0 for positions and bit 2 for colours, even though
    // the vertex count is 0.
    EXPECT_EQ(mesh.GetAvailableChannels(), 0x05u);
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    std::vector<Vector3f> q = Positions(4);
    // The four new vertices must come out white, neither the old value 9 nor leftover memory,
    // because no colours are supplied after the clear.
    mesh.SetVertices(q.data(), 4);
    std::vector<ColorRGBA32> out(4);
    mesh.GetColors32(out.data());
    for (const ColorRGBA32& col : out)
        EXPECT_EQ(col.GetUInt32(), 0xFFFFFFFFu);
    mesh.Clear(false);
    EXPECT_EQ(mesh.GetAvailableChannels(), 0u);
}

// Follows index data through refusal, replacement and conversion to triangles. Indices are stored
// as 16 bits, so byte offsets are twice the index counts.
TEST(MeshTest, TrianglesSubMeshesAndTopologies)
{
    TestMesh mesh;
    std::vector<Vector3f> p = Positions(8);
    mesh.SetVertices(p.data(), 8);
    const uint32_t seven[7] = {0, 1, 2, 3, 4, 5, 6};
    {
        Capture log;
        EXPECT_FALSE(mesh.SetIndices(seven, 7, 0, kPrimitiveTriangles));
        EXPECT_TRUE(log.Has("must be a multiple of 3"));
    }
    EXPECT_TRUE(mesh.SetIndices(seven, 4, 0, kPrimitiveQuads));
    const uint32_t bad[3] = {0, 1, 0xFFFFFFFFu}; // -1 as a 32-bit index
    {
        Capture log;
        EXPECT_FALSE(mesh.SetIndices(bad, 3, 0, kPrimitiveTriangles));
        // A new mesh has one sub-mesh, so index 5 does not exist. Both refusals land in the same
        // log and are checked together below.
        EXPECT_FALSE(mesh.SetIndices(seven, 3, 5, kPrimitiveTriangles));
        EXPECT_TRUE(log.Has("referencing out of bounds vertices"));
        EXPECT_TRUE(log.Has("Submesh index is out of bounds"));
    }

    // Going through 0 discards the quad set earlier, so that both sub-meshes start empty with
    // firstByte 0.
    mesh.SetSubMeshCount(0);
    mesh.SetSubMeshCount(2);
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 0u);
    const uint32_t tri[3] = {0, 1, 2};
    const uint32_t six[6] = {3, 4, 5, 5, 6, 7};
    ASSERT_TRUE(mesh.SetIndices(tri, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(six, 6, 1, kPrimitiveTriangles));
    // Sub-mesh 0 holds three indices of two bytes each, so sub-mesh 1 starts at byte 6.
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 6u);
    // Replacing sub-mesh 0 with a longer list must move the data behind it: six indices take 12
    // bytes, so sub-mesh 1 now starts at 12 while its own indices stay the same.
    ASSERT_TRUE(mesh.SetIndices(six, 6, 0, kPrimitiveTriangles));
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);
    std::vector<uint32_t> idx;
    mesh.GetIndices(idx, 1);
    EXPECT_EQ(idx, std::vector<uint32_t>(six, six + 6));
    // The vertex range is taken from the indices themselves: the lowest is 3 and the highest is 7,
    // so the count is 7 - 3 + 1 = 5.
    EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 3u);
    EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 5u);

    // A triangle then a quad: 9 indices.
    ASSERT_TRUE(mesh.SetIndices(tri, 3, 0, kPrimitiveTriangles));
    const uint32_t quad[4] = {4, 5, 6, 7};
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 1, kPrimitiveQuads));
    std::vector<uint32_t> all;
    // The quad 4, 5, 6, 7 is split along its 4-6 diagonal into 4, 5, 6 and 4, 6, 7. With the
    // single triangle that makes three, so triangle 2 is the last valid one and 3 is refused.
    mesh.GetTriangles(all);
    EXPECT_EQ(all, (std::vector<uint32_t>{0, 1, 2, 4, 5, 6, 4, 6, 7}));
    uint32_t t[3];
    EXPECT_TRUE(mesh.GetTriangle(2, t));
    EXPECT_FALSE(mesh.GetTriangle(3, t));
    EXPECT_EQ(mesh.GetPrimitiveCount(), 3u);

    // Shrinking below a referenced vertex is refused.
    Capture log;
    // The quad still uses vertex 7, so six vertices cannot hold it, and the mesh keeps all eight.
    mesh.SetVertices(p.data(), 6);
    EXPECT_TRUE(log.Has("Mesh.vertices is too small"));
    EXPECT_EQ(mesh.GetVertexCount(), 8u);
}

// Adding a skin moves texture coordinates from stream 0 to stream 1, and removing it moves them
// back. The vertex values must survive both moves.
TEST(MeshTest, SkinSwitchesStreamLayoutAndDerivedFormsAvoidZeroDivision)
{
    TestMesh mesh;
    std::vector<Vector3f> p = Positions(3);
    mesh.SetVertices(p.data(), 3);
    const std::vector<Vector2f> uv(3, Vector2f(0.5f, 0.5f));
    mesh.SetUV(0, uv.data(), 3);
    std::vector<BoneInfluence> skin(3);
    skin[0].weight[0] = 0.75f;
    skin[0].weight[1] = 0.25f;
    skin[0].boneIndex[1] = 4;
    // skin[1]: all weights 0; skin[2]: equal full weights.
    skin[2].weight[0] = skin[2].weight[1] = 1.0f;
    // The three entries cover a normal split, a vertex with no weight at all, and weights that add
    // up to 2 instead of 1.
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 3));
    EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0).stream, 1);
    std::vector<Vector3f> back(3);
    mesh.GetVertices(back.data());
    EXPECT_EQ(back[2].y, p[2].y);

    // The two-bone form is normalised: 0.75 and 0.25 stay as they are, weights of 0 and 0 become 1
    // and 0 without dividing by zero, and 1 and 1 become 0.5 each.
    const BoneInfluence2Cached* two = static_cast<const BoneInfluence2Cached*>(mesh.GetSkin(2));
    EXPECT_EQ(two[0].weight[0], 0.75f);
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    EXPECT_EQ(two[2].weight[0], 0.5f);
    // There is no three-bone form, so that request yields a null pointer.
    EXPECT_EQ(mesh.GetSkin(3), nullptr);
    EXPECT_EQ(mesh.GetMaxBoneIndex(), 4);

    {
        Capture log;
        EXPECT_FALSE(mesh.SetBoneWeights(skin.data(), 2));
        EXPECT_TRUE(log.Has("Mesh.boneWeights is out of bounds"));
    }
    ASSERT_TRUE(mesh.SetBoneWeights(nullptr, 0));
    EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0).stream, 0);
    std::vector<Vector2f> uvBack(3);
    mesh.GetUV(0, uvBack.data());
    EXPECT_EQ(uvBack[1].x, 0.5f);
}

TEST(MeshTest, BlendShapeDeltasWidenMeshBoundsOnly)
{
    TestMesh mesh;
    std::vector<Vector3f> p = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(p.data(), 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh.SetIndices(tri, 3, 0, kPrimitiveTriangles);
    BlendShapeVertex v;
    v.index = 1;
    v.vertex = Vector3f(3, 0, 0);
    mesh.GetBlendShapeData().vertices.push_back(v);
    // The delta was added straight to the blend shape data, so the bounds have to be recomputed
    // explicitly. Vertex 1 at x = 1 moved by 3 reaches 4 in the mesh box, while the sub-mesh box
    // stays at the unmoved 1.
    mesh.RecalculateBounds();
    EXPECT_EQ(mesh.GetLocalAABB().GetMax().x, 4.0f);
    EXPECT_EQ(mesh.GetSubMesh(0).localAABB.GetMax().x, 1.0f);
}

// Fixes the exact stored bytes of a one-triangle mesh. Any change in field order, width or padding
// fails here, including changes that a simple round trip would not notice.
TEST(MeshTest, StoredFormGoldenBytes)
{
    TestMesh mesh;
    mesh.SetName("m");
    std::vector<Vector3f> p = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
    mesh.SetVertices(p.data(), 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh.SetIndices(tri, 3, 0, kPrimitiveTriangles);

    Bytes e;
    e.U32(1);
    e.U8('m');
    e.Pad();
    e.U32(1); // sub-meshes
    // The sub-mesh record opens with first byte 0 and index count 3, and ends with first vertex 0
    // and vertex count 3.
    for (uint32_t v : {0u, 3u, 0u, 0u, 3u})
        e.U32(v);
    // Centre, then extent: x from 0 to 1 gives 0.5 and 0.5, y from 0 to 2 gives 1 and 1, and z is
    // flat.
    for (float f : {0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f})
        e.F(f);
    for (int i = 0; i < 4; ++i)
        e.U32(0); // blend shape arrays
    e.U32(0);     // bind poses
    e.U32(0);     // bone name hashes
    e.U32(0);     // root bone hash
    for (uint8_t b : {0, 0, 1, 0, 0})
        e.U8(b);
    e.Pad();
    // The index buffer is counted in bytes, three 16-bit indices making 6. Two bytes of padding
    // follow before the next word.
    e.U32(6);
    for (uint8_t b : {0, 0, 1, 0, 2, 0})
        e.U8(b);
    e.Pad();
    e.U32(0); // skin
    e.U32(1); // vertex data: channels
    e.U32(3);
    e.U32(6);
    // Channel 0 takes four bytes: the third is the format code that the corruption test patches,
    // and the last is the component count, 3. The five unused channels follow as 20 zero bytes.
    for (uint8_t b : {0, 0, 0, 3})
        e.U8(b);
    for (int i = 0; i < 20; ++i)
        e.U8(0);
    e.U32(4);
    e.U32(1); // stream 0: mask, offset, stride, divider, frequency
    e.U32(0);
    e.U8(12);
    e.U8(0);
    e.U8(0);
    e.U8(0);
    // Three unused streams of 12 bytes each, the same record size as stream 0 just above.
    for (int i = 0; i < 36; ++i)
        e.U8(0);
    // Three vertices with a stride of 12 bytes make 36.
    e.U32(36);
    for (const Vector3f& v : p)
    {
        e.F(v.x);
        e.F(v.y);
        e.F(v.z);
    }
    // An uncompressed mesh still stores its packed vectors, each one empty, so the layout has the
    // same fields either way.
    for (int i = 0; i < 5; ++i) // empty float vectors
    {
        e.U32(0);
        e.F(0);
        e.F(0);
        e.U32(0);
        e.U32(0);
    }
    for (int i = 0; i < 6; ++i) // empty integer vectors
    {
        e.U32(0);
        e.U32(0);
        e.U32(0);
    }
    // The mesh box equals the sub-mesh box here, because the only sub-mesh covers every vertex and
    // there are no blend shapes.
    for (float f : {0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f})
        e.F(f);
    e.U32(0);
    EXPECT_EQ(Write(mesh), e.b);

    TestMesh back;
    ASSERT_TRUE(Read(back, e.b));
    EXPECT_STREQ(back.GetName(), "m");
    EXPECT_EQ(back.GetVertexCount(), 3u);
    std::vector<Vector3f> q(3);
    back.GetVertices(q.data());
    EXPECT_EQ(q[2].y, 2.0f);
    // Writing the loaded mesh again must give the same bytes, which shows that reading neither
    // drops nor alters a stored field.
    EXPECT_EQ(Write(back), e.b);
}

// Packing loses precision, so positions, normals and uneven weights are compared within a
// tolerance, while indices, colours and full weights must come back exactly.
TEST(MeshTest, CompressedStoredFormRoundTripsThroughPackedVectors)
{
    TestMesh mesh;
    mesh.SetName("c");
    const int n = 20;
    std::vector<Vector3f> p = Positions(n), normals;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;
    std::vector<BoneInfluence> skin(n);
    for (int i = 0; i < n; ++i)
    {
        // The z sign alternates from vertex to vertex, so a normal rebuilt with the wrong sign
        // would miss the tolerance by a wide margin.
        normals.push_back(Normalize(Vector3f(float(i % 3) - 1, 1, i % 2 ? 1.0f : -1.0f)));
        uv.push_back(Vector2f(i / float(n), 1 - i / float(n)));
        colors.push_back(ColorRGBA32(255, 0, 0, 128));
        skin[i].weight[0] = 1.0f;
        skin[i].boneIndex[0] = i % 3;
    }
    // One vertex uses four uneven weights, so the form with several bones is packed beside the
    // single-bone vertices around it.
    skin[1] = BoneInfluence();
    skin[1].weight[0] = 0.4f;
    skin[1].weight[1] = 0.3f;
    skin[1].weight[2] = 0.2f;
    skin[1].weight[3] = 0.1f;
    skin[1].boneIndex[0] = 0;
    skin[1].boneIndex[1] = 1;
    skin[1].boneIndex[2] = 2;
    skin[1].boneIndex[3] = 3;
    mesh.SetVertices(p.data(), n);
    mesh.SetNormals(normals.data(), n);
    mesh.SetUV(0, uv.data(), n);
    mesh.SetColors32(colors.data(), n);
    // Four bind poses are needed because skin[1] refers to bone 3.
    std::vector<Matrix4x4f> poses(4);
    mesh.SetBindposes(poses.data(), 4);
    mesh.SetBoneWeights(skin.data(), n);
    std::vector<uint32_t> idx;
    for (int i = 0; i + 2 < n; ++i)
        idx.insert(idx.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    mesh.SetIndices(idx.data(), int(idx.size()), 0, kPrimitiveTriangles);
    mesh.m_MeshCompression = 1;

    std::vector<uint8_t> bytes = Write(mesh);
    TestMesh back;
    ASSERT_TRUE(Read(back, bytes));
    ASSERT_EQ(back.GetVertexCount(), uint32_t(n));
    std::vector<uint32_t> backIdx;
    back.GetIndices(backIdx, 0);
    EXPECT_EQ(backIdx, idx);
    std::vector<Vector3f> q(n);
    back.GetVertices(q.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(q[i].y, p[i].y, 1e-4f);
    std::vector<ColorRGBA32> c(n);
    back.GetColors32(c.data());
    EXPECT_EQ(c[5].a, 128); // the alpha survives the bit packing
    EXPECT_EQ(c[5].r, 255);
    const std::vector<BoneInfluence>& s = back.GetSkinInfluences();
    ASSERT_EQ(s.size(), size_t(n));
    EXPECT_EQ(s[0].weight[0], 1.0f);
    EXPECT_EQ(s[0].weight[1], 0.0f);
    EXPECT_EQ(s[1].boneIndex[3], 3);
    // Weights are stored in steps of 1/31: 0.4, 0.3 and 0.2 become 12, 9 and 6. The last weight is
    // not stored on its own but takes what is left, 4, and so reads 4/31 (about 0.129) rather than
    // 0.1.
    EXPECT_NEAR(s[1].weight[3], 4.0f / 31.0f, 1e-6f); // remainder: 31 - (12 + 9 + 6)
    StrideIterator nrm = back.GetVertexData().GetChannelAccess(kShaderChannelNormal);
    for (int i = 0; i < n; ++i)
    {
        Vector3f v;
        // Normals are unpacked into three full floats, so 12 bytes are copied for each vertex,
        // stepping by the channel's stride.
        std::memcpy(&v, nrm.begin + i * nrm.stride, 12);
        EXPECT_NEAR(v.z, normals[i].z, 0.02f) << i;
    }

    // Cloning copies the plain data and leaves the compressed form empty.
    std::vector<uint8_t> clone = Write(mesh, kTransferCopy);
    TestMesh copy;
    ASSERT_TRUE(Read(copy, clone, kTransferCopy));
    std::vector<Vector3f> exact(n);
    copy.GetVertices(exact.data());
    // Exact equality holds only because the copy skips packing, which also explains why its stream
    // is the larger one.
    EXPECT_EQ(exact[7].x, p[7].x);
    EXPECT_GT(clone.size(), bytes.size());
}

TEST(MeshTest, CorruptStoredFormsAreRefusedNamingTheMesh)
{
    TestMesh mesh;
    MakeNamedTriangle(mesh, "bad");
    const std::vector<uint8_t> good = Write(mesh);
    // Offsets inside the stored form above (name "bad" takes 8 bytes).
    const size_t subMeshIndexCount = 8 + 4 + 4;
    // Sums the sections in front of the index buffer: name 8, sub-mesh count and record 48, four
    // blend shape arrays 16, bind poses, bone hashes and root bone 4 each, and five padded bytes
    // 8. The total, 92, is where the index byte count stands.
    const size_t indexBytes = 8 + 48 + 16 + 4 + 4 + 4 + 8;
    // Past the index count and its padded data (12), the empty skin (4) and the channel mask (4),
    // which gives 112.
    const size_t vertexCount = indexBytes + 12 + 4 + 4;
    const size_t channel0Format = vertexCount + 4 + 4 + 2;

    // Each case damages one field and leaves the rest valid, so the expected message can only come
    // from that field's check. The first vertex 0xFFFFFFFF plus 3 would wrap to 2 in 32 bits and
    // look valid, and a vertex count of 50 needs 600 bytes where only 36 are stored.
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        bool asByte;
        const char* message;
    } cases[] = {
        {"sub-mesh range", subMeshIndexCount, 9, false, "sub-mesh range"},
        {"sub-mesh vertex count beyond vertices", subMeshIndexCount + 12, 4, false, "vertex range lies outside"},
        {"sub-mesh first vertex wraps", subMeshIndexCount + 8, 0xFFFFFFFFu, false, "vertex range lies outside"},
        {"index beyond vertices", indexBytes + 4 + 4, 7, true, "index refers to a vertex"},
        {"vertex count beyond bytes", vertexCount, 50, false, "exceed the stored vertex bytes"},
        {"format code outside table", channel0Format, 9, true, "format code outside the table"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        // Single-byte cases must leave neighbouring bytes alone. The index case sets the low byte
        // of the third index, turning 2 into 7 in a mesh of three vertices.
        if (c.asByte)
            bytes[c.at] = uint8_t(c.value);
        else
            std::memcpy(&bytes[c.at], &c.value, 4);
        TestMesh back;
        Capture log;
        Read(back, bytes);
        EXPECT_TRUE(log.Has("Mesh 'bad' refused")) << c.what << log.Text();
        EXPECT_TRUE(log.Has(c.message)) << c.what << log.Text();
        // Refusal empties the whole mesh, not just the damaged part, so no half-loaded indices
        // remain without their vertices.
        EXPECT_EQ(back.GetVertexCount(), 0u) << c.what;
        EXPECT_TRUE(back.GetIndexBuffer().empty()) << c.what;
    }

    // Truncated at every length: no crash, nothing out of range kept.
    for (size_t cut = 0; cut < good.size(); cut += 3)
    {
        // Steps of 3 make the cuts fall at every position within a 4-byte word, and the first cut
        // leaves an empty stream.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
        TestMesh back;
        Capture log;
        Read(back, bytes);
        std::vector<uint32_t> t;
        back.GetTriangles(t);
        for (uint32_t i : t)
            EXPECT_LT(i, back.GetVertexCount());
    }
}

// A compressed mesh (found by fuzzing, 1991 bytes) whose index vector has
// bit size 0 and a count far beyond what any mesh holds, under a sub-mesh
// that claims as many: it is refused before anything is decoded into
// memory.
TEST(MeshTest, CompressedIndicesOfBitSizeZeroAreBoundedBeforeDecoding)
{
    std::ifstream in(std::string(KORVA_TEST_FIXTURES) + "/Fixtures/degenerate-compressed-indices.mesh", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or altered fixture stops the test here, since a file that fails to open yields no
    // bytes.
    ASSERT_EQ(1991u, bytes.size());
    TestMesh back;
    Capture log;
    Read(back, bytes, kTransferFileRefs);
    EXPECT_TRUE(log.Has("more degenerate triangles than a mesh can hold")) << log.Text();
    EXPECT_TRUE(back.GetIndexBuffer().empty());
}

// A stored vertex count with no vertex stream to hold it takes no bytes, so
// nothing in the file bounds it; every copy of the vertices (the collision
// cooking's first) was sized by it: 1559 bytes asked for 12 GB.
TEST(MeshTest, AVertexCountHeldByNoStreamIsRefused)
{
    std::ifstream in(std::string(KORVA_TEST_FIXTURES) + "/Fixtures/vertex-count-held-by-no-stream.mesh", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(1559u, bytes.size());
    TestMesh back;
    Capture log;
    Read(back, bytes, kTransferFileRefs);
    // The message is checked as well as the count, because a read that stopped for another reason
    // could also leave zero vertices.
    EXPECT_TRUE(log.Has("the vertex count is held by no vertex stream")) << log.Text();
    EXPECT_EQ(back.GetVertexCount(), 0u);
}

// Stored skin and blend shapes that index outside the mesh: found by
// patching recognisable values in a written mesh.
TEST(MeshTest, StoredSkinAndBlendShapesOutOfRangeAreRefusedNamingTheMesh)
{
    TestMesh mesh;
    MakeNamedTriangle(mesh, "bad");
    // With 0x41 bind poses the highest valid bone is 0x40. That makes 0x40 a legal value to write
    // and find again, and 0x41 the first illegal one.
    std::vector<Matrix4x4f> poses(0x41);
    mesh.SetBindposes(poses.data(), int(poses.size()));
    std::vector<BoneInfluence> skin(3);
    skin[1].weight[0] = 1;
    skin[1].boneIndex[0] = 0x40; // the bone index to patch
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 3));
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    shapes.shapes.resize(1);
    shapes.fullWeights = {100};
    MeshBlendShapeChannel channel;
    channel.name = "Smile";
    channel.nameHash = 0x13572468;
    // The channel uses the only shape there is. Raising the count to 2 or setting the first frame
    // to -1 therefore takes it just outside.
    channel.frameIndex = 0;
    channel.frameCount = 1;
    shapes.channels = {channel};
    const std::vector<uint8_t> good = Write(mesh);
    // Scans byte by byte for the value and returns good.size() when it is not found, which the
    // ASSERT_LT checks turn into a failure instead of a write past the end.
    auto find = [&](uint32_t value, size_t after)
    {
        for (size_t i = after; i + 4 <= good.size(); ++i)
        {
            uint32_t v;
            std::memcpy(&v, &good[i], 4);
            if (v == value)
                return i;
        }
        return good.size();
    };
    const size_t hash = find(0x13572468, 0);
    ASSERT_LT(hash, good.size());
    // The name hash serves as an anchor: the first frame is stored 4 bytes after it and the frame
    // count 8 bytes after it. The bone index search starts beyond the hash, so earlier matches are
    // not patched by mistake.
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
        const char* message;
    } cases[] = {
        {"negative bone index", find(0x40, hash + 4), -1, "bone index is negative or beyond the bind poses"},
        {"bone beyond the bind poses", find(0x40, hash + 4), 0x41, "bone index is negative or beyond the bind poses"},
        {"frames beyond the shapes", hash + 8, 2, "frames lie outside its shapes"},
        {"negative first frame", hash + 4, -1, "frames lie outside its shapes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.at, good.size());
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[c.at], &c.value, 4);
        TestMesh back;
        Capture log;
        Read(back, bytes);
        EXPECT_TRUE(log.Has("Mesh 'bad' refused")) << log.Text();
        EXPECT_TRUE(log.Has(c.message)) << log.Text();
        EXPECT_EQ(back.GetVertexCount(), 0u);
        EXPECT_TRUE(back.GetSkinInfluences().empty());
        EXPECT_TRUE(back.GetBlendShapeData().channels.empty());
    }
}

// Stored forms of a mesh with every channel, two sub-meshes, skin and blend
// shapes, plain and compressed, damaged at random (bytes, bits, whole words
// set to edge values, truncation): whatever is refused or kept, the mesh
// only ever holds indices, skin and sub-mesh ranges that fit its vertices.
TEST(MeshTest, RandomlyDamagedStoredFormsKeepOnlyInRangeData)
{
    const int n = 12;
    std::vector<Vector3f> p = Positions(n), up(n, Vector3f(0, 1, 0));
    std::vector<Vector2f> uv(n, Vector2f(0.25f, 0.5f));
    std::vector<ColorRGBA32> colors(n, ColorRGBA32(255, 0, 0, 128));
    std::vector<Vector4f> tangents(n, Vector4f(1, 0, 0, 1));
    std::vector<BoneInfluence> skin(n);
    std::vector<uint32_t> idx;
    for (int i = 0; i < n; ++i)
    {
        skin[i].weight[0] = skin[i].weight[1] = 0.5f;
        skin[i].boneIndex[0] = i % 4;
        skin[i].boneIndex[1] = (i + 1) % 4;
        if (i + 2 < n)
            idx.insert(idx.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    }
    std::vector<Matrix4x4f> poses(4);
    // The table has 13 entries, and the modulus used to pick one below must change with it.
    const uint32_t edges[] = {0, 1, 3, 31, 32, 33, 255, 65535, 65536, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FC00000};
    uint32_t seed = 12345;
    // The fixed seed makes every run repeat the same damage. The low eight bits are dropped
    // because they repeat with short periods in this kind of generator. Adding or removing a call
    // shifts all later cases.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int compression = 0; compression < 4; ++compression)
    {
        SCOPED_TRACE(compression);
        TestMesh mesh;
        mesh.SetName("damaged");
        mesh.SetVertices(p.data(), n);
        mesh.SetNormals(up.data(), n);
        mesh.SetUV(0, uv.data(), n);
        mesh.SetUV(1, uv.data(), n);
        mesh.SetColors32(colors.data(), n);
        mesh.SetTangents(tangents.data(), n);
        mesh.SetSubMeshCount(2);
        ASSERT_TRUE(mesh.SetIndices(idx.data(), int(idx.size()), 0, kPrimitiveTriangles));
        // The second sub-mesh is a strip, so that GetTriangles has to convert damaged strips as
        // well as plain lists.
        ASSERT_TRUE(mesh.SetIndices(idx.data(), 6, 1, kPrimitiveTriangleStrip));
        mesh.SetBindposes(poses.data(), 4);
        ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), n));
        BlendShapeData& shapes = mesh.GetBlendShapeData();
        shapes.vertices.resize(3);
        for (uint32_t i = 0; i < 3; ++i)
            shapes.vertices[i].index = i * 2;
        // Shape 0 owns deltas 0 and 1 and shape 1 owns delta 2. The single channel spans both as
        // its two frames, so the undamaged mesh is consistent.
        shapes.shapes.resize(2);
        shapes.shapes[0].vertexCount = 2;
        shapes.shapes[1].firstVertex = 2;
        shapes.shapes[1].vertexCount = 1;
        shapes.fullWeights = {50, 100};
        MeshBlendShapeChannel channel;
        channel.name = "A";
        channel.frameCount = 2;
        shapes.channels = {channel};
        mesh.m_MeshCompression = uint8_t(compression);
        const std::vector<uint8_t> good = Write(mesh);

        for (int round = 0; round < 400; ++round)
        {
            std::vector<uint8_t> bytes = good;
            // Each round applies one to three kinds of damage to a fresh copy, so damage does not
            // build up from round to round.
            for (int k = 1 + int(next() % 3); k > 0; --k)
            {
                const size_t at = next() % bytes.size();
                const uint32_t kind = next() % 3;
                // Overwrites a byte, flips one bit, or replaces an aligned word with an edge
                // value. The word case is skipped when the last, incomplete word would run past
                // the end.
                if (kind == 0)
                    bytes[at] = uint8_t(next());
                else if (kind == 1)
                    bytes[at] ^= uint8_t(1u << (next() % 8));
                else if ((at & ~size_t(3)) + 4 <= bytes.size())
                    std::memcpy(&bytes[at & ~size_t(3)], &edges[next() % 13], 4);
            }
            // About one round in ten is also cut short, possibly down to nothing.
            if (next() % 10 == 0)
                bytes.resize(next() % bytes.size());
            TestMesh back;
            Capture log;
            Read(back, bytes);
            const uint32_t vertices = back.GetVertexCount();
            std::vector<uint32_t> t;
            back.GetTriangles(t);
            for (uint32_t i : t)
                ASSERT_LT(i, vertices) << round;
            // A skin is kept whole or not at all; a partial one would leave some vertices without
            // an influence.
            ASSERT_TRUE(back.GetSkinInfluences().empty() || back.GetSkinInfluences().size() == vertices) << round;
            for (uint32_t s = 0; s < back.GetSubMeshCount(); ++s)
            {
                const SubMesh& sub = back.GetSubMesh(s);
                // The sum is done in 64 bits, so a huge first byte or index count cannot wrap
                // round and pass the check. Each index takes two bytes.
                ASSERT_LE(uint64_t(sub.firstByte) + 2ull * sub.indexCount, back.GetIndexBuffer().size()) << round;
            }
            // These calls walk the indices, weights and bones that were kept. Nothing is asserted
            // about their results; the point is that they run to the end on whatever data
            // survived.
            back.RecalculateNormals();
            back.GetSkin(2);
            back.GetCachedBoneBounds();
        }
    }
}
