/*
 * Checks skinning by computing the same deformation twice: once through the pass or the bake, once
 * by filling a skinning record by hand and calling the kernel directly. Generated meshes and a row
 * of bone transforms feed both sides, and fixed random seeds make the input repeat. Results are
 * compared exactly, which needs the same influences per vertex and the same root-relative base
 * matrix on both sides. The other tests feed in broken or borderline input and look at the return
 * value, the log and the record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshSkinning.h"
#include "Tests/Geometry/GeometryTestSupport.h"

namespace
{
// A skinned mesh of n vertices with positions and normals, bones bones,
// every vertex on bones (i % bones) and ((i + 1) % bones).
void MakeSkinnedMesh(Mesh& mesh, int n, int bones, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<Vector3f> p(static_cast<size_t>(n)), nrm(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        p[size_t(i)] = Vector3f(u(rng), u(rng), u(rng));
        nrm[size_t(i)] = Vector3f(0, 1, 0);
    }
    mesh.SetVertices(p.data(), n);
    mesh.SetNormals(nrm.data(), n);
    std::vector<uint32_t> tris;
    // Vertices after the last full triple stay unindexed: 331 vertices give 110 triangles, and
    // vertex 330 is in none of them.
    for (int i = 0; i + 2 < n; i += 3)
        tris.insert(tris.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    mesh.SetIndices(tris.data(), int(tris.size()), 0, kPrimitiveTriangles);
    std::vector<BoneInfluence> skin(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // The weights sum to 1 and the bone pair wraps round: with 3 bones, vertex 2 hangs on
        // bones 2 and 0.
        skin[size_t(i)].boneIndex[0] = i % bones;
        skin[size_t(i)].boneIndex[1] = (i + 1) % bones;
        skin[size_t(i)].weight[0] = 0.75f;
        skin[size_t(i)].weight[1] = 0.25f;
    }
    // A failure here returns from this helper only, not from the calling test.
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), n));
    std::vector<Matrix4x4f> poses(static_cast<size_t>(bones));
    // Bind pose b undoes the height b that Rig gives bone b, so only the sideways spread tells the
    // bones apart.
    for (int b = 0; b < bones; ++b)
        poses[size_t(b)].SetTranslate(Vector3f(0, -float(b), 0));
    mesh.SetBindposes(poses.data(), bones);
}

// Owns the bone transforms, while target holds plain pointers to them and to the mesh; rig and
// mesh must both outlive any use of the target.
struct Rig
{
    std::vector<std::unique_ptr<Transform>> transforms;
    SkinnedMeshSkinTarget target;
    Rig(Mesh& mesh, int bones, float spread)
    {
        // One transform more than there are bones: the last is the root, so with 3 bones it sits
        // at (3 * spread, 3, 0).
        for (int b = 0; b <= bones; ++b)
        {
            transforms.emplace_back(new Transform(kMemBaseObject, kCreateObjectDontRegister));
            transforms.back()->GetLocalPositionRef() = Vector3f(spread * float(b), float(b), 0);
        }
        target.mesh = &mesh;
        for (int b = 0; b < bones; ++b)
            target.bones.push_back(transforms[size_t(b)].get());
        target.root = transforms.back().get();
    }
};

// What the pass should produce for a rig: the plain deformation of the
// mesh with base = translation by the root's negated position.
std::vector<float> ExpectedPositions(Mesh& mesh, Rig& rig)
{
    SkinMeshInfo info;
    info.Clear();
    // The same number that callers comparing against this result set as the target's quality; with
    // another count the two sides would blend different influences.
    info.bonesPerVertex = 4;
    info.influences = mesh.GetSkin(4);
    info.boneCount = int(mesh.GetBindposes().size());
    std::vector<Matrix4x4f> matrices(size_t(info.boneCount));
    Matrix4x4f base;
    base.SetTranslate(-rig.target.root->GetPosition());
    // An EXPECT, since a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(CalculateSkinMatrices(rig.target, base, matrices.data()));
    info.matrices = matrices.data();
    const VertexData& vd = mesh.GetVertexData();
    info.source = vd.GetDataPtr() + vd.GetStream(0).offset;
    info.sourceStride = info.destinationStride = vd.GetStream(0).stride;
    info.hasNormals = true;
    info.normalOffset = vd.GetChannel(kShaderChannelNormal).offset;
    info.vertexCount = int(mesh.GetVertexCount());
    // The size is in floats: at a stride of 24 bytes, 300 vertices take 7200 bytes or 1800 floats.
    std::vector<float> out(size_t(info.sourceStride) * mesh.GetVertexCount() / 4);
    info.destination = reinterpret_cast<uint8_t*>(out.data());
    SkinMesh(info);
    return out;
}
} // namespace

// The cloth pass deforms every listed target into its CPU buffer through
// the job scheduler's workers; each result equals the plain deformation.
TEST(SkinningPassTest, PassOverManyTargetsOnWorkersEqualsPlainDeformation)
{
    CreateJobScheduler();
    ASSERT_NE(nullptr, GetJobScheduler());
    std::mt19937 rng(3);
    const int kTargets = 12;
    std::vector<std::unique_ptr<TestMesh>> meshes;
    std::vector<std::unique_ptr<Rig>> rigs;
    std::vector<SkinnedMeshSkinTarget*> visible;
    for (int t = 0; t < kTargets; ++t)
    {
        meshes.emplace_back(new TestMesh);
        MakeSkinnedMesh(*meshes.back(), 300 + 31 * t, 3 + t % 4, rng);
        rigs.emplace_back(new Rig(*meshes.back(), 3 + t % 4, 0.5f * float(t)));
        rigs.back()->target.hasCloth = true;
        rigs.back()->target.quality = 4;
        // Each rig is a separate heap object, so this pointer stays good while the vector of rigs
        // grows.
        visible.push_back(&rigs.back()->target);
    }
    // One target without cloth is not part of the cloth pass.
    rigs[5]->target.hasCloth = false;
    std::vector<SkinnedMeshSkinTarget*> prepared;
    SkinAllVisible(visible, false, true, &prepared);
    EXPECT_EQ(size_t(kTargets - 1), prepared.size());
    for (int t = 0; t < kTargets; ++t)
    {
        SCOPED_TRACE(t);
        if (t == 5)
        {
            EXPECT_TRUE(rigs[size_t(t)]->target.cpuSkinBuffer.empty());
            continue;
        }
        const std::vector<float> expected = ExpectedPositions(*meshes[size_t(t)], *rigs[size_t(t)]);
        const std::vector<uint8_t>& got = rigs[size_t(t)]->target.cpuSkinBuffer;
        // Sizes are asserted first because the memcmp below reads got.size() bytes from both
        // buffers.
        ASSERT_EQ(expected.size() * 4, got.size());
        EXPECT_EQ(0, std::memcmp(expected.data(), got.data(), got.size()));
    }
    DestroyJobScheduler();
}

// The first three blocks share one mesh and rig, so each puts back what it breaks or works on a
// copy; a leftover fault would make a later refusal come from the wrong cause.
TEST(SkinningPassTest, PreparationRefusesBadBonesAndBlendShapesNamingTheMesh)
{
    std::mt19937 rng(5);
    TestMesh mesh;
    mesh.SetName("Hero");
    MakeSkinnedMesh(mesh, 30, 3, rng);
    Rig rig(mesh, 3, 1);
    SkinMeshInfo info;

    {
        // A bone index at the bind-pose count.
        std::vector<BoneInfluence> skin = mesh.GetSkinInfluences();
        // Three bones allow indices 0 to 2, so 3 is the first bad one. The setter accepts it, and
        // the refusal comes from PrepareSkinning.
        skin[7].boneIndex[2] = 3;
        ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 30));
        Capture log;
        info.Clear();
        EXPECT_FALSE(PrepareSkinning(rig.target, 0, kSkinPassBake, info));
        EXPECT_TRUE(log.Has("Bone influences do not match bones."));
        EXPECT_EQ(nullptr, info.storage);
        skin[7].boneIndex[2] = -1;
        Capture refused;
        EXPECT_FALSE(mesh.SetBoneWeights(skin.data(), 30));
        EXPECT_TRUE(refused.Has("Mesh 'Hero' refused bone weights: vertex 7 names a negative bone index."));
        // Written in place past the setter's check, a negative index still
        // never reaches the kernels.
        mesh.GetSkinForWriting()[7].boneIndex[2] = -1;
        // A new capture, since the first one already holds this same message.
        Capture negative;
        info.Clear();
        EXPECT_FALSE(PrepareSkinning(rig.target, 0, kSkinPassBake, info));
        EXPECT_TRUE(negative.Has("Bone influences do not match bones."));
        skin[7].boneIndex[2] = 0;
        ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 30));
    }
    {
        // Every bone missing: nothing to deform with.
        SkinnedMeshSkinTarget missing = rig.target;
        // The reference clears the entries themselves, but only in the copied target, so
        // rig.target keeps its bones.
        for (Transform*& b : missing.bones)
            b = nullptr;
        info.Clear();
        EXPECT_FALSE(PrepareSkinning(missing, 0, kSkinPassBake, info));
        EXPECT_EQ(nullptr, info.storage) << "the record's block is freed on failure";
    }
    {
        // A blend-shape frame range beyond the shapes, made in place.
        BlendShapeData& shapes = mesh.GetBlendShapeData();
        MeshBlendShapeChannel c;
        c.name = "Smile";
        c.frameIndex = 0;
        // Frames 0 and 1 are claimed while only one shape exists, and the weight of 50 makes the
        // channel active.
        c.frameCount = 2;
        shapes.channels.push_back(c);
        shapes.shapes.resize(1);
        shapes.fullWeights = {100};
        rig.target.blendShapeWeights = {50};
        Capture log;
        info.Clear();
        EXPECT_FALSE(PrepareSkinning(rig.target, 0, kSkinPassBake, info));
        EXPECT_TRUE(log.Has("Mesh 'Hero' cannot be deformed: a blend-shape channel's frames lie outside its shapes."));
        shapes.Clear();
        rig.target.blendShapeWeights.clear();
    }
    {
        TestMesh plain;
        plain.SetName("Rock");
        const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        plain.SetVertices(p, 3);
        SkinnedMeshSkinTarget target;
        target.mesh = &plain;
        Capture log;
        EXPECT_FALSE(SkinBeforeDraw(target, 0));
        EXPECT_TRUE(log.Has("SkinnedMeshRenderer requires a mesh with skinning or blendshape information."));
    }
}

// Weights at or below 0.0001 are not active blend shapes: a skinned mesh
// with them goes to the device when GPU skinning is allowed and offered.
TEST(SkinningPassTest, TrailingTinyWeightsLeaveGpuSkinningOpen)
{
    std::mt19937 rng(9);
    TestMesh mesh;
    MakeSkinnedMesh(mesh, 12, 2, rng);
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (int i = 0; i < 3; ++i)
    {
        MeshBlendShapeChannel c;
        c.frameIndex = i;
        c.frameCount = 1;
        shapes.channels.push_back(c);
        shapes.shapes.push_back(MeshBlendShape());
        shapes.fullWeights.push_back(100);
    }
    Rig rig(mesh, 2, 1);
    rig.target.blendShapeWeights = {0, 0.00005f, 0};
    GpuSkinBuffer* offered = reinterpret_cast<GpuSkinBuffer*>(&rig); // never read by the pass
    rig.target.gpuSkin = offered;
    SkinningSettingsHooks hooks;
    hooks.gpuSkinning = [] { return true; };
    SetSkinningSettingsHooks(hooks);
    SkinMeshInfo info;
    info.Clear();
    ASSERT_TRUE(PrepareSkinning(rig.target, 0, kSkinPassAllowGpu | kSkinPassBake, info));
    EXPECT_TRUE(info.onGpu);
    EXPECT_EQ(0, info.blendWeightCount);
    // A successful preparation leaves its block to the caller, who frees it before the record is
    // cleared and used again.
    info.FreeStorage();
    rig.target.blendShapeWeights = {0, 0.5f, 0};
    info.Clear();
    ASSERT_TRUE(PrepareSkinning(rig.target, 0, kSkinPassAllowGpu | kSkinPassBake, info));
    EXPECT_FALSE(info.onGpu) << "active blend shapes keep the skin on the CPU";
    // The count runs up to the last active weight: channel 1 makes it 2, with the idle channel 0
    // included and the trailing zero cut.
    EXPECT_EQ(2, info.blendWeightCount);
    info.FreeStorage();
    // The hooks outlive the test, so default ones are put back for whatever runs next.
    SetSkinningSettingsHooks(SkinningSettingsHooks());
}

TEST(SkinningPassTest, BakeWritesTheDeformedMeshWithIndicesAndBounds)
{
    std::mt19937 rng(13);
    TestMesh mesh;
    MakeSkinnedMesh(mesh, 9, 2, rng);
    Rig rig(mesh, 2, 2);
    rig.target.quality = 4;
    TestMesh baked;
    ASSERT_TRUE(BakeSkinnedMesh(rig.target, baked));
    const std::vector<float> expected = ExpectedPositions(mesh, rig);
    std::vector<Vector3f> got(9);
    baked.GetVertices(got.data());
    // Positions open each vertex of the interleaved output: at 6 floats per vertex, vertex 2 has
    // its x at 12 and its z at 14.
    const int floatsPerVertex = int(expected.size() / 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(got[size_t(i)].x, expected[size_t(i * floatsPerVertex)]);
        EXPECT_EQ(got[size_t(i)].z, expected[size_t(i * floatsPerVertex + 2)]);
    }
    // The deformation is already in the positions, so the result must carry no skin that could
    // apply it again.
    EXPECT_TRUE(baked.GetSkinInfluences().empty());
    EXPECT_EQ(mesh.GetIndexBuffer(), baked.GetIndexBuffer());
    const AABB box = baked.GetLocalAABB();
    for (const Vector3f& p : got)
        EXPECT_LE(std::fabs(p.x - box.m_Center.x), box.m_Extent.x + 1e-5f);
}
