/*
 * Builds one-triangle meshes, combines them with CombineMeshes or CombineMeshIndices and reads the
 * target back to check its vertices, indices, channels and sub-meshes. MakeTriangle fills a
 * source, Instance wraps it with a transform and a sub-mesh index, and Triangles fetches the
 * resulting indices of one sub-mesh. A Capture is created just before a call whose log messages
 * matter and is queried right after it. Expected indices follow from one rule: a source's own
 * indices are shifted by the number of vertices placed before it, or by a given vertex offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshCombiner.h"
#include "Tests/Geometry/GeometryTestSupport.h"

namespace
{
// One triangle (0, 1, 2) at x offset dx, optionally with normals (0, 0, 1).
void MakeTriangle(Mesh& mesh, const char* name, float dx, bool normals)
{
    mesh.SetName(name);
    const Vector3f p[3] = {Vector3f(dx, 0, 0), Vector3f(dx + 1, 0, 0), Vector3f(dx, 1, 0)};
    mesh.SetVertices(p, 3);
    if (normals)
    {
        const Vector3f n[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        mesh.SetNormals(n, 3);
    }
    const uint32_t tris[3] = {0, 1, 2};
    mesh.SetIndices(tris, 3, 0, kPrimitiveTriangles);
}

// Sets only the mesh, sub-mesh and transform. The remaining fields keep what CombineInstance's
// constructor gives them, so a test that needs lightmapScaleOffset or vertexOffset assigns it on
// the returned value.
CombineInstance Instance(Mesh* mesh, const Matrix4x4f& m = Matrix4x4f(), int subMesh = 0)
{
    CombineInstance ci;
    ci.mesh = mesh;
    ci.subMeshIndex = subMesh;
    ci.transform = m;
    return ci;
}

std::vector<uint32_t> Triangles(const Mesh& mesh, int subMesh)
{
    std::vector<uint32_t> t;
    mesh.GetTriangles(t, subMesh);
    return t;
}
} // namespace

// Instances (A, null, B) without merging: one sub-mesh per slot, the null
// one empty, B's vertices directly after A's; a mirrored B keeps facing
// forward through reversed order; only A has normals.
TEST(MeshCombinerTest, SubMeshPerSlotMirroringAndMissingNormals)
{
    TestMesh a, b, target;
    MakeTriangle(a, "A", 0, true);
    MakeTriangle(b, "B", 5, false);
    // A scale of -1 on one axis turns the winding round, so the combiner has to reverse B's index
    // order or its triangle would face backwards.
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-1, 1, 1));
    Capture log;
    CombineMeshes({Instance(&a), Instance(nullptr), Instance(&b, mirror)}, target, false, true);
    EXPECT_TRUE(log.Has("Combine mesh instance 1 is null."));
    // 3 + 0 + 3: the null instance takes up a sub-mesh slot but no vertices, so B's first vertex
    // is number 3.
    ASSERT_EQ(6u, target.GetVertexCount());
    ASSERT_EQ(3u, target.GetSubMeshCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Triangles(target, 0));
    EXPECT_TRUE(Triangles(target, 1).empty());
    // B's indices 0, 1, 2 become 3, 4, 5 with its base vertex 3, and are then reversed because of
    // the mirror.
    EXPECT_EQ((std::vector<uint32_t>{5, 4, 3}), Triangles(target, 2));
    std::vector<Vector3f> p(6);
    target.GetVertices(p.data());
    // Vertex 3 is B's vertex 0, which was at x = 5 before mirroring.
    EXPECT_EQ(-5.0f, p[3].x);
    const StrideIterator n = target.GetVertexData().GetChannelAccess(kShaderChannelNormal);
    ASSERT_NE(nullptr, n.begin);
    Vector3f n0, n4;
    // Channels may be interleaved, so vertex i is found at begin + i * stride. The 12 bytes are
    // the three floats of one normal.
    std::memcpy(&n0, n.begin, 12);
    std::memcpy(&n4, n.begin + 4 * n.stride, 12);
    EXPECT_EQ(1.0f, n0.z);
    EXPECT_TRUE(n4.x == 0 && n4.y == 1 && n4.z == 0) << "a source without normals gives (0, 1, 0)";
    // B spans x from 5 to 6 and is mirrored to -6 to -5, while A spans 0 to 1, so the combined
    // minimum is -6.
    EXPECT_EQ(-6.0f, target.GetLocalAABB().GetMin().x) << "bounds recomputed";
}

// The refusals: each leaves the target as it was.
TEST(MeshCombinerTest, RefusalsLeaveTheTargetUnchanged)
{
    TestMesh a, target;
    MakeTriangle(a, "A", 0, false);
    MakeTriangle(target, "T", 0, false);
    // setUp runs just before the combine and may alter the shared target. The last case clears
    // m_IsReadable and nothing sets it again, so the change would carry over into any case placed
    // after it.
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        CombineInstances instances;
        const char* message;
    };
    TestMesh locked;
    MakeTriangle(locked, "Locked", 0, false);
    // Locked has the same geometry as A, so this flag is what sets the two sources apart.
    locked.m_IsReadable = false;
    const std::vector<Case> cases = {
        {"target among inputs",
         [] {},
         {Instance(&a), Instance(&target)},
         "Cannot combine into a mesh that is also in the CombineInstances input: T"},
        {"unreadable source",
         [] {},
         {Instance(&a), Instance(&locked)},
         "Cannot combine mesh that does not allow access: Locked"},
        {"unreadable target",
         [&] { target.m_IsReadable = false; },
         {Instance(&a)},
         "Cannot combine into mesh that does not allow access: T"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.setUp();
        Capture log;
        CombineMeshes(c.instances, target, true, true);
        EXPECT_TRUE(log.Has(c.message));
        EXPECT_EQ(3u, target.GetVertexCount());
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Triangles(target, 0));
    }
}

// A sub-mesh index of -1 warns and contributes neither vertices nor
// indices; more than 65535 combined vertices are refused, not wrapped.
TEST(MeshCombinerTest, InvalidSubMeshAndTheVertexLimit)
{
    TestMesh a, b, target;
    MakeTriangle(a, "A", 0, false);
    MakeTriangle(b, "B", 2, false);
    {
        // The enclosing block ends this Capture before the second one begins, which keeps the
        // messages of the two calls apart.
        Capture log;
        CombineMeshes({Instance(&a), Instance(&b, Matrix4x4f(), -1)}, target, true, false);
        EXPECT_TRUE(log.Has("Submesh index -1 is invalid for mesh B."));
        EXPECT_EQ(3u, target.GetVertexCount());
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Triangles(target, 0));
    }
    TestMesh big;
    // One mesh of 40000 vertices is within the limit, but two instances of it need 80000. Wrapped
    // to 16 bits, index 40000 + 39999 = 79999 would become 14463 and point at an unrelated vertex.
    std::vector<Vector3f> p(40000, Vector3f(0, 0, 0));
    big.SetVertices(p.data(), int(p.size()));
    const uint32_t tri[3] = {0, 1, 39999};
    big.SetIndices(tri, 3, 0, kPrimitiveTriangles);
    Capture log;
    CombineMeshes({Instance(&big), Instance(&big)}, target, true, false);
    EXPECT_TRUE(log.Has("more than the 65535 a mesh may have"));
    // The three vertices are those left by the first combine, since the refused call must not
    // touch the target.
    EXPECT_EQ(3u, target.GetVertexCount());
}

// Normals under uniform scale keep their length; under non-uniform scale
// they come out unit length. Second texture coordinates take the
// scale-offset; skin indices move past the bind poses placed before.
TEST(MeshCombinerTest, NormalMatricesScaleOffsetAndSkin)
{
    TestMesh a, b, target;
    MakeTriangle(a, "A", 0, true);
    MakeTriangle(b, "B", 0, true);
    // The length is 1 to begin with (0.36 + 0.64), so any other length in the result comes from
    // the transform.
    const Vector3f tilted[3] = {Vector3f(0.6f, 0.8f, 0), Vector3f(0.6f, 0.8f, 0), Vector3f(0.6f, 0.8f, 0)};
    b.SetNormals(tilted, 3);
    const Vector2f uv[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0.5f, 1)};
    a.SetUV(0, uv, 3);
    // Every vertex of both meshes hangs fully on bone 1. That index needs two bind poses per mesh,
    // and it is not 0, so a shifted index can be told from a plain one.
    std::vector<BoneInfluence> skin(3);
    for (BoneInfluence& s : skin)
    {
        s.weight[0] = 1;
        s.boneIndex[0] = 1;
    }
    ASSERT_TRUE(a.SetBoneWeights(skin.data(), 3));
    ASSERT_TRUE(b.SetBoneWeights(skin.data(), 3));
    const Matrix4x4f poses[2];
    a.SetBindposes(poses, 2);
    b.SetBindposes(poses, 2);
    // Set on the first source only; the combined mesh is expected to take it over.
    a.m_RootBoneNameHash = 77;

    Matrix4x4f uniform, stretched;
    uniform.SetScale(Vector3f(2, 2, 2));
    stretched.SetScale(Vector3f(3, 1, 1));
    CombineInstance ia = Instance(&a, uniform);
    ia.lightmapScaleOffset = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    CombineMeshes({ia, Instance(&b, stretched)}, target, true, true);
    ASSERT_EQ(6u, target.GetVertexCount());
    const StrideIterator n = target.GetVertexData().GetChannelAccess(kShaderChannelNormal);
    Vector3f na, nb;
    std::memcpy(&na, n.begin, 12);
    std::memcpy(&nb, n.begin + 3 * n.stride, 12);
    EXPECT_NEAR(1.0f, Magnitude(na), 1e-6);
    EXPECT_NEAR(1.0f, Magnitude(nb), 1e-6);
    // The inverse transpose of scale (3, 1, 1) divides x by 3: (0.6, 0.8, 0) becomes (0.2, 0.8,
    // 0), and normalising gives x of about 0.243. Using the matrix itself would give (1.8, 0.8, 0)
    // and x of about 0.914.
    EXPECT_NEAR(0.6f / 3 / Magnitude(Vector3f(0.2f, 0.8f, 0)), nb.x, 1e-5) << "inverse-transpose for non-uniform";
    // Source A has only texture coordinate set 0, yet set 1 of the target is filled from it. The
    // first two components of the scale-offset multiply and the last two are added: u = 1 gives
    // 0.1 + 0.5 = 0.6, v = 1 gives 0.2 + 0.25 = 0.45.
    std::vector<Vector2f> uv1(6);
    target.GetUV(1, uv1.data());
    EXPECT_NEAR(0.1f + 0.5f * 1.0f, uv1[1].x, 1e-6);
    EXPECT_NEAR(0.2f + 0.25f * 1.0f, uv1[2].y, 1e-6);
    EXPECT_EQ(0.0f, uv1[4].x) << "a source without texture coordinates gives (0, 0)";
    ASSERT_EQ(6u, target.GetSkinInfluences().size());
    EXPECT_EQ(1, target.GetSkinInfluences()[0].boneIndex[0]);
    // B's bone 1 comes after A's two bind poses, so it becomes 1 + 2 = 3. Without the shift B's
    // vertices would follow A's bones.
    EXPECT_EQ(3, target.GetSkinInfluences()[3].boneIndex[0]);
    EXPECT_EQ(4u, target.GetBindposes().size());
    EXPECT_EQ(77u, target.m_RootBoneNameHash);
    EXPECT_EQ(&kVertexStreamsSkinned, &target.GetStreamLayout()) << "the skinned layout is applied";
}

// The static-batching path: indices placed at given vertex offsets; an
// offset that would push an index past 16 bits is refused, not wrapped.
TEST(MeshCombinerTest, GivenVertexOffsetsPlaceIndicesAndNeverWrap)
{
    TestMesh a, target;
    MakeTriangle(a, "A", 0, false);
    // 65535 vertices is the largest count a mesh may have, so 65534 is the highest usable index.
    std::vector<Vector3f> p(65535, Vector3f(0, 0, 0));
    target.SetVertices(p.data(), int(p.size()));
    CombineInstance first = Instance(&a), second = Instance(&a), far = Instance(&a);
    first.vertexOffset = 10;
    // The triangle's highest index is 2, so this offset reaches 65532 + 2 = 65534, exactly the
    // last vertex. The offset 65534 below reaches 65536, which in 16 bits would wrap to 0.
    second.vertexOffset = 65532;
    far.vertexOffset = 65534;
    CombineMeshIndices({first, second}, target, false, true);
    EXPECT_EQ((std::vector<uint32_t>{10, 11, 12}), Triangles(target, 0));
    EXPECT_EQ((std::vector<uint32_t>{65532, 65533, 65534}), Triangles(target, 1));
    Capture log;
    // Merging puts both instances into sub-mesh 0, so an index from the refused one would show up
    // after 10, 11, 12.
    CombineMeshIndices({first, far}, target, true, true);
    EXPECT_TRUE(log.Has("Cannot combine the triangles of mesh A: vertex 65536 lies past the 65535"));
    EXPECT_EQ((std::vector<uint32_t>{10, 11, 12}), Triangles(target, 0)) << "only the refused instance is left out";
}
