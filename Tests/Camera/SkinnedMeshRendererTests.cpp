#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Geometry/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tools/DataBuilder/BuiltinMeshes.h"

namespace
{
// The geometry classes are recorded for every start of the object engine
// by the renderer tests of this binary.

Mesh* NewMesh()
{
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    return mesh;
}

// A unit quad facing -z with positions and normals only, as deformed
// meshes keep them.
void BuildPlainQuad(Mesh& mesh)
{
    const Vector3f positions[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0),
                                   Vector3f(-0.5f, 0.5f, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    const uint32_t indices[] = {1, 0, 3, 1, 3, 2};
    mesh.SetVertices(positions, 4);
    mesh.SetNormals(normals, 4);
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
    mesh.RecalculateBounds();
}

// Two blend-shape channels, "Smile" and "Frown", each one frame that moves
// vertex 0 by +1 (Smile) or -1 (Frown) in x at full weight 100.
void AddBlendShapes(Mesh& mesh)
{
    BlendShapeData& data = mesh.GetBlendShapeData();
    const char* names[] = {"Smile", "Frown"};
    for (int c = 0; c < 2; ++c)
    {
        BlendShapeVertex v;
        v.index = 0;
        v.vertex = Vector3f(c == 0 ? 1.0f : -1.0f, 0, 0);
        data.vertices.push_back(v);
        MeshBlendShape s;
        s.firstVertex = uint32_t(c);
        s.vertexCount = 1;
        data.shapes.push_back(s);
        data.fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        channel.name = names[c];
        channel.nameHash = ComputeCrc32(0, names[c], std::strlen(names[c]));
        channel.frameIndex = c;
        channel.frameCount = 1;
        data.channels.push_back(channel);
    }
}

class SkinnedMeshRendererTest : public CameraObjectTest
{
protected:
    // The sample level's two-bone strip under a renderer at `position`,
    // with its two bones as
    // children: the root bone at the renderer, the tip bone one unit up and
    // turned a quarter turn about z.
    SkinnedMeshRenderer* MakeStrip(const Vector3f& position, bool turnTip = true)
    {
        Korva::GameObject* go = MakeGameObject("strip");
        TransformOf(*go)->SetPosition(position);
        mesh = NewMesh();
        BuildTwoBoneStrip(*mesh);
        Korva::GameObject* root = MakeGameObject("root bone");
        Korva::GameObject* tip = MakeGameObject("tip bone");
        rootBone = TransformOf(*root);
        tipBone = TransformOf(*tip);
        rootBone->Reparent(TransformOf(*go));
        tipBone->Reparent(rootBone);
        rootBone->SetLocalPosition(Vector3f(0, 0, 0));
        tipBone->SetLocalPosition(Vector3f(0, 1, 0));
        if (turnTip)
            tipBone->SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
        SkinnedMeshRenderer* r = AddComponent<SkinnedMeshRenderer>(*go);
        r->SetMesh(PPtr<Mesh>(mesh));
        r->SetBones({PPtr<Transform>(rootBone), PPtr<Transform>(tipBone)});
        r->SetQuality(4);
        return r;
    }
    // A renderer of the plain quad with its two blend-shape channels.
    SkinnedMeshRenderer* MakeFace()
    {
        Korva::GameObject* go = MakeGameObject("face");
        mesh = NewMesh();
        BuildPlainQuad(*mesh);
        AddBlendShapes(*mesh);
        SkinnedMeshRenderer* r = AddComponent<SkinnedMeshRenderer>(*go);
        r->SetMesh(PPtr<Mesh>(mesh));
        return r;
    }
    Mesh* mesh = nullptr;
    Transform* rootBone = nullptr;
    Transform* tipBone = nullptr;
};

void ExpectVector(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}
} // namespace

// The tip bone turned a quarter turn about z at (0, 1): each row's vertices
// follow their bones' matrices, the middle row halfway between both, in the
// renderer's own space wherever it stands.
TEST_F(SkinnedMeshRendererTest, BakedVerticesFollowTheirWeightedBonesByHand)
{
    SkinnedMeshRenderer* r = MakeStrip(Vector3f(10, 0, 0));
    Mesh* baked = NewMesh();
    ASSERT_TRUE(r->BakeMesh(*baked));
    ASSERT_EQ(6u, baked->GetVertexCount());
    std::vector<Vector3f> out(6);
    baked->GetVertices(out.data());
    // (x, 2) on the tip bone: (-1, 1 + x); (x, 1) on both: (x / 2, 1 + x / 2).
    const Vector3f expected[6] = {Vector3f(-0.2f, 0, 0),   Vector3f(0.2f, 0, 0),  Vector3f(-0.1f, 0.9f, 0),
                                  Vector3f(0.1f, 1.1f, 0), Vector3f(-1, 0.8f, 0), Vector3f(-1, 1.2f, 0)};
    for (int i = 0; i < 6; ++i)
        ExpectVector(expected[i], out[size_t(i)], ("vertex " + std::to_string(i)).c_str());
}

// The stored bounds are the bones' boxes in the root's space, computed once
// and then carried rigidly with the root while not updated off screen.
TEST_F(SkinnedMeshRendererTest, BoundsComeFromTheBonesOnceAndMoveWithTheRoot)
{
    SkinnedMeshRenderer* r = MakeStrip(Vector3f(10, 0, 0));
    ASSERT_TRUE(r->IsBoundsDirty());
    const AABB world = r->GetWorldAABB();
    EXPECT_FALSE(r->IsBoundsDirty());
    // Bone 0's box x -0.2..0.2, y 0..1; bone 1's box turned: x -1..0,
    // y 0.8..1.2.
    ExpectVector(Vector3f(-0.4f, 0.6f, 0), r->GetStoredBounds().m_Center, "local centre");
    ExpectVector(Vector3f(0.6f, 0.6f, 0), r->GetStoredBounds().m_Extent, "local extent");
    ExpectVector(Vector3f(9.6f, 0.6f, 0), world.m_Center, "world centre");

    // Straightening the tip does not recompute the stored box; moving the
    // renderer moves it.
    tipBone->SetLocalRotation(Quaternionf(0, 0, 0, 1));
    TransformOf(*r->GetGameObjectPtr())->SetPosition(Vector3f(20, 0, 0));
    r->TransformChanged();
    ExpectVector(Vector3f(19.6f, 0.6f, 0), r->GetWorldAABB().m_Center, "moved rigidly");

    // Off-screen updates take the bones' current boxes every time.
    r->SetUpdateWhenOffscreen(true);
    r->TransformChanged();
    const AABB live = r->GetWorldAABB();
    ExpectVector(Vector3f(20, 1, 0), live.m_Center, "straight strip, world");
    ExpectVector(Vector3f(0.2f, 1, 0), live.m_Extent, "straight strip, extent");
    ExpectVector(Vector3f(0, 1, 0), r->GetLocalBounds().m_Center, "straight strip, local");
}

// Bad input: fewer bones than bind poses, no bone that resolves, and an
// influence naming a bone past the bind poses all leave the renderer
// undeformed (and the bounds a zero box); the last one says why.
TEST_F(SkinnedMeshRendererTest, MissingBonesAndBoneIndicesOutOfRangeAreRefused)
{
    SkinnedMeshRenderer* r = MakeStrip(Vector3f(0, 0, 0));
    Mesh* baked = NewMesh();

    r->SetBones({PPtr<Transform>(rootBone)});
    EXPECT_FALSE(r->BakeMesh(*baked)) << "one bone for two bind poses";
    EXPECT_EQ(0.0f, r->GetLocalBounds().m_Extent.y);
    EXPECT_TRUE(r->IsBoundsDirty());

    r->SetBones({PPtr<Transform>(), PPtr<Transform>()});
    EXPECT_FALSE(r->BakeMesh(*baked)) << "no bone resolves";

    r->SetBones({PPtr<Transform>(rootBone), PPtr<Transform>(tipBone)});
    for (int bad : {2, -1})
    {
        SCOPED_TRACE(bad);
        mesh->GetSkinForWriting()[5].boneIndex[0] = bad;
        LogCapture log;
        EXPECT_FALSE(r->BakeMesh(*baked));
        EXPECT_TRUE(log.Contains("Bone influences do not match bones."));
        r->SetBones({PPtr<Transform>(rootBone), PPtr<Transform>(tipBone)});
        EXPECT_EQ(0.0f, r->GetLocalBounds().m_Extent.y) << "bounds refuse the influences too";
    }
}

// Weights: one per channel, read as 0 past the end; setting at the channel
// count is refused with the out-of-bounds message, below it the list grows
// with zeros; a weight that is not a number is refused and changes nothing.
// The baked vertex shows the weighted shapes.
TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsAreCheckedAndDeformTheMesh)
{
    SkinnedMeshRenderer* r = MakeFace();
    ASSERT_EQ(2, r->GetBlendShapeChannelCount());
    EXPECT_TRUE(r->GetBlendShapeWeights().empty());
    EXPECT_EQ(0.0f, r->GetBlendShapeWeight(1));
    {
        LogCapture log;
        r->SetBlendShapeWeight(2, 50);
        EXPECT_TRUE(log.Contains("Array index (2) is out of bounds (size=0)"));
    }
    r->SetBlendShapeWeight(1, 25);
    ASSERT_EQ(2u, r->GetBlendShapeWeights().size());
    EXPECT_EQ(0.0f, r->GetBlendShapeWeight(0));
    EXPECT_EQ(25.0f, r->GetBlendShapeWeight(1));
    {
        LogCapture log;
        r->SetBlendShapeWeight(1, std::numeric_limits<float>::quiet_NaN());
        r->SetBlendShapeWeight(0, std::numeric_limits<float>::infinity());
        EXPECT_EQ(2u, log.Count("Blend-shape weight must be a finite number."));
    }
    EXPECT_EQ(25.0f, r->GetBlendShapeWeight(1));
    EXPECT_EQ(0.0f, r->GetBlendShapeWeight(0));

    r->SetBlendShapeWeight(0, 100);
    std::vector<Vector3f> before(mesh->GetVertexCount()), after(mesh->GetVertexCount());
    mesh->GetVertices(before.data());
    Mesh* baked = NewMesh();
    ASSERT_TRUE(r->BakeMesh(*baked));
    baked->GetVertices(after.data());
    EXPECT_NEAR(before[0].x + 1.0f - 0.25f, after[0].x, 1e-5f) << "Smile full, Frown a quarter";
    EXPECT_EQ(before[1].x, after[1].x);
}

// Loaded weights are checked as the setter checks them: a stored NaN or
// infinite weight reads as 0 with the setter's error, and the baked mesh
// stays finite.
TEST_F(SkinnedMeshRendererTest, LoadedBlendShapeWeightsThatAreNotFiniteReadAsZero)
{
    SkinnedMeshRenderer* r = MakeFace();
    r->SetBlendShapeWeight(0, 25);
    r->SetBlendShapeWeight(1, 50);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*r, bytes, 0);
    // The stored weights, found by their bytes, become NaN and +infinity.
    const float stored[2] = {25.0f, 50.0f};
    const float bad[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    size_t at = 0;
    for (; at + 8 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, stored, 8) == 0)
            break;
    ASSERT_LE(at + 8, bytes.size());
    std::memcpy(bytes.data() + at, bad, 8);

    SkinnedMeshRenderer* read = AddComponent<SkinnedMeshRenderer>(*MakeGameObject("loaded face"));
    {
        LogCapture log;
        ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0));
        read->PostLoad(0);
        EXPECT_EQ(1u, log.Count("Blend-shape weight must be a finite number."));
    }
    ASSERT_EQ(mesh, read->GetMesh());
    ASSERT_EQ(2u, read->GetBlendShapeWeights().size());
    EXPECT_EQ(0.0f, read->GetBlendShapeWeights()[0]);
    EXPECT_EQ(0.0f, read->GetBlendShapeWeights()[1]);
    Mesh* baked = NewMesh();
    ASSERT_TRUE(read->BakeMesh(*baked));
    std::vector<Vector3f> after(baked->GetVertexCount());
    baked->GetVertices(after.data());
    for (const Vector3f& v : after)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));

    // Finite weights load as stored.
    std::memcpy(bytes.data() + at, stored, 8);
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0));
    EXPECT_EQ(25.0f, read->GetBlendShapeWeights()[0]);
    EXPECT_EQ(50.0f, read->GetBlendShapeWeights()[1]);
}

// The curve binding: "blendShape." + name binds by the name's CRC-32 to the
// channel of the renderer's mesh; the prefix is case-sensitive; no mesh
// binds nothing; serialised paths map back to channel names in range only.
TEST_F(SkinnedMeshRendererTest, BlendShapeCurvesBindByNameHash)
{
    IAnimationBinding* binding = GetAnimationBinding(kBlendShapeBindingIndex);
    ASSERT_NE(nullptr, binding);
    Korva::GameObject* go = MakeGameObject("face");
    SkinnedMeshRenderer* r = AddComponent<SkinnedMeshRenderer>(*go);

    BoundCurve curve;
    EXPECT_FALSE(binding->GenerateBinding("blendshape.Smile", false, curve));
    EXPECT_FALSE(binding->GenerateBinding("blendShape.Smile", true, curve)) << "reference curves";
    ASSERT_TRUE(binding->GenerateBinding("blendShape.Smile", false, curve));
    EXPECT_EQ(0xc34b2c0bu, curve.attribute);
    int index = -1;
    EXPECT_EQ(-1, binding->BindValue(*r, curve, index)) << "no mesh";

    mesh = NewMesh();
    BuildPlainQuad(*mesh);
    AddBlendShapes(*mesh);
    r->SetMesh(PPtr<Mesh>(mesh));
    BoundCurve frown;
    ASSERT_TRUE(binding->GenerateBinding("blendShape.Frown", false, frown));
    EXPECT_EQ(BlendshapePropertyBinding::kFloatValueType, binding->BindValue(*r, frown, index));
    EXPECT_EQ(1, index);
    frown.targetObject = r;
    frown.boundIndex = index;
    binding->SetFloatValue(frown, 40);
    EXPECT_EQ(40.0f, r->GetBlendShapeWeight(1));
    EXPECT_EQ(40.0f, binding->GetFloatValue(frown));
    EXPECT_EQ("m_BlendShapeWeights.Array.data[1]", binding->CurveAttributeToSerializedPropertyPath(frown));

    EXPECT_EQ("blendShape.Frown",
              binding->SerializedPropertyPathToCurveAttribute(*r, "m_BlendShapeWeights.Array.data[1]"));
    EXPECT_EQ("", binding->SerializedPropertyPathToCurveAttribute(*r, "m_BlendShapeWeights.Array.data[2]"));
    EXPECT_EQ("", binding->SerializedPropertyPathToCurveAttribute(*r, "m_BlendShapeWeights.Array.data[99999999999]"));
    EXPECT_EQ("", binding->SerializedPropertyPathToCurveAttribute(*r, "m_Materials.Array.data[0]"));
}

// Only renderers a camera sees, enabled and active, are in the per-frame
// list, in the order they became visible.
TEST_F(SkinnedMeshRendererTest, VisibleListFollowsVisibilityInOrder)
{
    SkinnedMeshRenderer* a = MakeStrip(Vector3f(0, 0, 0));
    SkinnedMeshRenderer* b = MakeStrip(Vector3f(5, 0, 0));
    EXPECT_TRUE(SkinnedMeshRenderer::GetVisibleList().empty());
    b->BecameVisible();
    a->BecameVisible();
    ASSERT_EQ(2u, SkinnedMeshRenderer::GetVisibleList().size());
    EXPECT_EQ(b, SkinnedMeshRenderer::GetVisibleList()[0]);
    EXPECT_EQ(a, SkinnedMeshRenderer::GetVisibleList()[1]);
    b->BecameInvisible();
    ASSERT_EQ(1u, SkinnedMeshRenderer::GetVisibleList().size());
    EXPECT_EQ(a, SkinnedMeshRenderer::GetVisibleList()[0]);
    DestroyObjectChecked(a->GetGameObjectPtr(), false);
    EXPECT_TRUE(SkinnedMeshRenderer::GetVisibleList().empty()) << "a destroyed renderer leaves the list";
}

// The mesh tells its renderers when it changes (the renderer's bounds follow
// the new vertices) or goes away; a filter hands its mesh again to a
// renderer whose mesh differs when a component is added.
TEST_F(SkinnedMeshRendererTest, MeshUsersFollowChangesAndTheFilterRepushesOnComponentAdd)
{
    Korva::GameObject* go = MakeGameObject("cube");
    MeshFilter* filter = AddComponent<MeshFilter>(*go);
    mesh = NewMesh();
    BuildPrimitiveMesh(kPrimitiveMeshCube, *mesh);
    filter->SetMesh(mesh);
    MeshRenderer* r = AddComponent<MeshRenderer>(*go);
    ASSERT_EQ(mesh, r->GetMeshForRendering()) << "the renderer takes the filter's mesh when it loads";
    EXPECT_NEAR(0.5f, r->GetWorldAABB().m_Extent.x, 1e-5f);

    std::vector<Vector3f> v(mesh->GetVertexCount());
    mesh->GetVertices(v.data());
    for (Vector3f& p : v)
        p = p * 4.0f;
    mesh->SetVertices(v.data(), int(v.size()));
    mesh->RecalculateBounds();
    EXPECT_NEAR(2.0f, r->GetWorldAABB().m_Extent.x, 1e-5f) << "the changed mesh's bounds reach the renderer";

    r->SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(nullptr, r->GetMeshForRendering());
    AddComponent<SkinnedMeshRenderer>(*go);
    EXPECT_EQ(mesh, r->GetMeshForRendering()) << "re-pushed when a component was added";

    DestroyObjectChecked(mesh, false);
    EXPECT_EQ(nullptr, r->GetMeshForRendering());
}
