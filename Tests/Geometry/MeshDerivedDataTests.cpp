/*
 * Checks what a mesh works out from its raw data or its state: ids, normals, transformed copies,
 * triangle lists from strips, bone boxes, vertex layouts, and the result of decompressing packed
 * data. Each test builds its own meshes, sets positions before the indices or skin that refer to
 * them, and then compares the derived values with ones worked out by hand. The state that reaches
 * beyond a test is global: the pool of mesh ids and the device capabilities, one of which is
 * switched on and off again here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Tests/Geometry/GeometryTestSupport.h"

// PostLoad gives a mesh its id and UnloadRuntimeData hands it back. With ids k, k + 1 and k + 2 in
// use, freeing k + 1 means the next mesh gets k + 1 and not k + 3.
TEST(MeshDerivedDataTest, MeshIdsReuseTheLastFreedNumber)
{
    TestMesh a, b, c;
    a.PostLoad(4);
    b.PostLoad(4);
    c.PostLoad(4);
    // The consecutive numbers hold only if no freed ids are waiting for reuse when this test
    // starts.
    EXPECT_EQ(b.GetMeshID(), a.GetMeshID() + 1);
    EXPECT_EQ(c.GetMeshID(), b.GetMeshID() + 1);
    // Must be read before the unload, after which the mesh reports id 0.
    const uint32_t freed = b.GetMeshID();
    b.UnloadRuntimeData();
    EXPECT_EQ(b.GetMeshID(), 0u);
    TestMesh d;
    d.PostLoad(4);
    EXPECT_EQ(d.GetMeshID(), freed);
    a.PostLoad(4);
    EXPECT_EQ(d.GetMeshID(), freed) << "a mesh keeps its id across post-loads";
}

TEST(MeshDerivedDataTest, RecalculateNormalsAndCopyTransformed)
{
    TestMesh mesh;
    // Two triangles of a unit quad in the z = 0 plane, counter-clockwise
    // seen from +z.
    std::vector<Vector3f> p = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(p.data(), 4);
    // The triangles share the edge from 0 to 2. Their cross products are both (0, 0, 1), so the
    // shared corners 0 and 2 get the same normal as corners 1 and 3, and an exact comparison with
    // 1 works.
    const uint32_t tris[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(tris, 6, 0, kPrimitiveTriangles);
    mesh.RecalculateNormals();
    // The mesh was given positions only, so RecalculateNormals has to add the channel itself.
    ASSERT_TRUE(mesh.GetVertexData().HasChannel(kShaderChannelNormal));
    StrideIterator n = mesh.GetVertexData().GetChannelAccess(kShaderChannelNormal);
    for (int i = 0; i < 4; ++i)
    {
        const float* v = reinterpret_cast<const float*>(n.begin + i * n.stride);
        EXPECT_EQ(v[2], 1.0f) << i;
    }

    // Scale (2, 1, 1) and a move: positions move, normals stay unit length.
    Matrix4x4f m;
    // The quaternion is the identity, which leaves scale followed by the move: corner (1, 1, 0)
    // goes to (2, 1, 5).
    m.SetTRS(Vector3f(0, 0, 5), Quaternionf(0, 0, 0, 1), Vector3f(2, 1, 1));
    TestMesh copy;
    copy.CopyTransformed(mesh, m);
    std::vector<Vector3f> q(4);
    copy.GetVertices(q.data());
    EXPECT_EQ(q[2].x, 2.0f);
    EXPECT_EQ(q[2].z, 5.0f);
    StrideIterator cn = copy.GetVertexData().GetChannelAccess(kShaderChannelNormal);
    // One stride past the beginning is the normal of vertex 1.
    const float* v = reinterpret_cast<const float*>(cn.begin + cn.stride);
    EXPECT_FLOAT_EQ(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f);
    std::vector<uint32_t> t;
    copy.GetTriangles(t);
    EXPECT_EQ(t, std::vector<uint32_t>(tris, tris + 6));
    // The local bounds are copied untransformed.
    EXPECT_EQ(copy.GetLocalAABB().m_Extent.x, mesh.GetLocalAABB().m_Extent.x);
}

TEST(MeshDerivedDataTest, ClearKeepsOrDropsChannelsAndStripSubMeshesReadAsTriangles)
{
    TestMesh mesh;
    std::vector<Vector3f> p(5, Vector3f(0, 0, 0));
    for (int i = 0; i < 5; ++i)
        p[i] = Vector3f(float(i), float(i % 2), 0);
    mesh.SetVertices(p.data(), 5);
    // Five strip indices make 5 - 2 = 3 triangles. Each second one has its first two indices
    // swapped, because the winding alternates along a strip: (1, 2, 3) is read as (2, 1, 3).
    const uint32_t strip[5] = {0, 1, 2, 3, 4};
    ASSERT_TRUE(mesh.SetIndices(strip, 5, 0, kPrimitiveTriangleStrip));
    std::vector<uint32_t> t;
    mesh.GetTriangles(t);
    EXPECT_EQ(t, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
    EXPECT_EQ(mesh.GetPrimitiveCount(), 3u);
    mesh.Clear(true);
    EXPECT_EQ(mesh.GetAvailableChannels(), 1u);
    // One sub-mesh remains after the clear even though there are no indices left for it to cover.
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_TRUE(mesh.GetIndexBuffer().empty());
}

namespace
{
// A count of items that take no bytes at all.
template <class Packed> void ClaimWithoutBits(Packed& v)
{
    // 4294967280 items of 0 bits need 0 bytes, so comparing the needed bytes with the stored ones
    // finds nothing wrong with the empty data. The count itself has to be checked before anything
    // is allocated for it.
    v.m_NumItems = 0xFFFFFFF0u;
    v.m_BitSize = 0;
    v.m_Data.clear();
}
} // namespace

TEST(MeshDerivedDataTest, DecompressRefusesInconsistentPackedVectors)
{
    TestMesh source;
    std::vector<Vector3f> p = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    source.SetVertices(p.data(), 3);
    const uint32_t tri[3] = {0, 1, 2};
    source.SetIndices(tri, 3, 0, kPrimitiveTriangles);
    // The source needs a skin so that the case of missing bone indices has weights left without
    // their partners.
    std::vector<BoneInfluence> skin(3);
    for (BoneInfluence& b : skin)
        b.weight[0] = 1.0f;
    source.SetBoneWeights(skin.data(), 3);
    CompressedMesh good;
    good.Compress(source, 2);

    struct Case
    {
        // The damage is a plain function pointer, so the lambdas in the table cannot capture
        // anything and work only on the mesh passed to them.
        const char* what;
        void (*damage)(CompressedMesh&);
    } cases[] = {
        {"position bit size 40", [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 40; }},
        {"index bit size 33", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 33; }},
        {"index data short", [](CompressedMesh& c) { c.m_Triangles.m_Data.clear(); }},
        {"more vertices claimed than stored", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 300; }},
        {"bone indices missing", [](CompressedMesh& c) { c.m_BoneIndices = PackedIntVector(); }},
        // Bit size 0 stores no bytes: these counts cost nothing in the file
        // and would be decoded into gigabytes.
        {"billions of normal signs", [](CompressedMesh& c) { ClaimWithoutBits(c.m_NormalSigns); }},
        {"billions of colours", [](CompressedMesh& c) { ClaimWithoutBits(c.m_Colors); }},
        {"billions of indices", [](CompressedMesh& c) { ClaimWithoutBits(c.m_Triangles); }},
        {"billions of bind-pose values", [](CompressedMesh& c) { ClaimWithoutBits(c.m_BindPoses); }},
    };
    for (const Case& c : cases)
    {
        // A new copy for each case, so damage does not add up and a refusal belongs to the one
        // field changed.
        CompressedMesh bad = good;
        c.damage(bad);
        // The target starts empty, so anything found in it after the refusal would have been
        // written before the error was noticed.
        TestMesh target;
        std::string error;
        EXPECT_FALSE(bad.Decompress(target, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(target.GetVertexCount(), 0u) << c.what;
        EXPECT_TRUE(target.GetIndexBuffer().empty()) << c.what;
        EXPECT_TRUE(target.GetSkinInfluences().empty()) << c.what;
    }
    TestMesh target;
    // The undamaged data must still decode, which shows that the refusals above come from the
    // damage. The error pointer may be left out.
    EXPECT_TRUE(good.Decompress(target));
    EXPECT_EQ(target.GetVertexCount(), 3u);
}

// Bone boxes hold the bind-space positions each bone moves (blend-shape
// deltas included) and are rebuilt after positions change, not after
// colours change.
TEST(MeshDerivedDataTest, BoneBoundsFollowPositionsAndBlendShapes)
{
    TestMesh mesh;
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)};
    mesh.SetVertices(p, 3);
    std::vector<BoneInfluence> skin(3);
    skin[0].weight[0] = 1;
    skin[1].weight[0] = 0.5f;
    skin[1].weight[1] = 0.5f;
    skin[1].boneIndex[1] = 1;
    skin[2].weight[1] = 1; // weight 0 on bone 0: not in bone 0's box
    skin[2].boneIndex[1] = 1;
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 3));
    // Pose 0 stays as constructed and is expected to act as the identity, as the first box holds
    // the untransformed positions.
    Matrix4x4f poses[2];
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    mesh.SetBindposes(poses, 2);
    const std::vector<MinMaxAABB>* boxes = &mesh.GetCachedBoneBounds();
    ASSERT_EQ(2u, boxes->size());
    EXPECT_EQ(Vector3f(2, 0, 0), (*boxes)[0].m_Max);
    // Bone 1 moves vertices 1 and 2. Its bind pose adds 10 to x, giving (12, 0, 0) and (10, 3, 0),
    // hence a maximum of (12, 3, 0) and a minimum of (10, 0, 0).
    EXPECT_EQ(Vector3f(12, 3, 0), (*boxes)[1].m_Max);
    EXPECT_EQ(Vector3f(10, 0, 0), (*boxes)[1].m_Min);

    const ColorRGBA32 c[3];
    mesh.SetColors32(c, 3);
    EXPECT_EQ(Vector3f(2, 0, 0), mesh.GetCachedBoneBounds()[0].m_Max) << "colours leave the boxes";
    // Bone 0 moves vertices 0 and 1, so its box must now reach z = -1 through the first and x = 4
    // through the second.
    const Vector3f moved[3] = {Vector3f(0, 0, -1), Vector3f(4, 0, 0), Vector3f(0, 3, 0)};
    mesh.SetVertices(moved, 3);
    EXPECT_EQ(Vector3f(4, 0, 0), mesh.GetCachedBoneBounds()[0].m_Max);
    EXPECT_EQ(-1.0f, mesh.GetCachedBoneBounds()[0].m_Min.z);

    BlendShapeVertex delta;
    // Vertex 0 belongs to bone 0, so its y of 0 plus the delta of 5 raises the top of that box to
    // 5.
    delta.index = 0;
    delta.vertex = Vector3f(0, 5, 0);
    mesh.GetBlendShapeData().vertices.push_back(delta);
    mesh.SetVertices(moved, 3); // positions changed again: the boxes rebuild
    EXPECT_EQ(5.0f, mesh.GetCachedBoneBounds()[0].m_Max.y) << "blend-shape deltas widen the box";
}

// Skinned and blend-shape meshes keep plain float vertices even when the
// device offers half floats; channels are found by name and by hash.
TEST(MeshDerivedDataTest, DeformedMeshesKeepFloatVerticesAndChannelsAreFound)
{
    // This is process-wide state that the layout choice reads, so it is set before the first query
    // and reset at the end; left on, it would change the layouts other tests see.
    gGraphicsCaps.supportsHalfFloatVertices = true;
    TestMesh mesh;
    mesh.m_StreamCompression = 1;
    EXPECT_EQ(&kVertexChannelsCompressed, &mesh.GetChannelFormatLayout());
    MeshBlendShapeChannel a, b;
    a.name = "Smile";
    a.nameHash = 11;
    b.name = "Frown";
    b.nameHash = 22;
    // Having channels is enough to count as a blend-shape mesh here; no frames or deltas are
    // added. The order in this list gives the indices 0 and 1 expected below.
    mesh.GetBlendShapeData().channels = {a, b};
    EXPECT_EQ(&kVertexChannelsDefault, &mesh.GetChannelFormatLayout());
    EXPECT_EQ(&kVertexStreamsSkinned, &mesh.GetStreamLayout());
    EXPECT_EQ(1, mesh.GetBlendShapeChannelIndex("Frown"));
    // Names are compared with case, and a name or hash that is not found gives -1.
    EXPECT_EQ(-1, mesh.GetBlendShapeChannelIndex("frown"));
    EXPECT_EQ(0, mesh.FindBlendShapeChannelByHash(11));
    EXPECT_EQ(-1, mesh.FindBlendShapeChannelByHash(33));
    EXPECT_EQ("Smile", mesh.GetBlendShapeChannelName(0));
    gGraphicsCaps.supportsHalfFloatVertices = false;
}
