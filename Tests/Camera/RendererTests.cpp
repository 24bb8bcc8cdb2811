#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraTestSupport.h"

using Korva::Material;

namespace
{
// The object engine starts once per process, with whichever fixture runs
// first: the geometry, material and shader classes are recorded for every
// start.
void RecordRendererTestClasses()
{
    RecordGeometryClasses();
    RegisterMaterialClasses();
    RegisterShaderClasses();
}
const bool kRendererTestClassesRecorded = AddTestClassRecorder(&RecordRendererTestClasses);

class RendererTest : public CameraObjectTest
{
protected:
    // Other tests of this process replace the camera's render hooks; the
    // renderer tests run with the ones start-up installs.
    void SetUp() override
    {
        CameraObjectTest::SetUp();
        InstallRenderLoopHooks();
    }

    // A mesh renderer showing a unit cube at a position.
    MeshRenderer* MakeCubeRenderer(const char* name, const Vector3f& position, bool active = true)
    {
        Korva::GameObject* go = MakeGameObject(name, active);
        TransformOf(*go)->SetPosition(position);
        MeshFilter* filter = AddComponent<MeshFilter>(*go);
        Mesh* mesh = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        BuildPrimitiveMesh(kPrimitiveMeshCube, *mesh);
        filter->SetMesh(mesh);
        MeshRenderer* r = AddComponent<MeshRenderer>(*go);
        r->PostLoad(0);
        return r;
    }
};
} // namespace

// Joining the scene waits for the next frame's preparation; leaving it is
// immediate, and a renderer under an inactive game object never joins.
TEST_F(RendererTest, SceneMembershipIsDeferredToTheFrameAndRemovalIsImmediate)
{
    Scene& scene = GetScene();
    const int before = scene.GetNodeCount();
    MeshRenderer* r = MakeCubeRenderer("cube", Vector3f(1, 2, 3));
    MeshRenderer* hidden = MakeCubeRenderer("hidden", Vector3f(0, 0, 0), false);
    EXPECT_EQ(-1, r->GetSceneHandle());
    EXPECT_TRUE(r->IsQueuedForSceneUpdate());
    EXPECT_FALSE(hidden->IsQueuedForSceneUpdate());

    PrepareRenderersForFrame();
    ASSERT_NE(-1, r->GetSceneHandle());
    EXPECT_EQ(-1, hidden->GetSceneHandle());
    EXPECT_EQ(before + 1, scene.GetNodeCount());
    // The node's bounds are the cube's, moved to the renderer's position.
    const AABB& b = scene.GetBounds()[r->GetSceneHandle()];
    EXPECT_NEAR(1.0f, b.m_Center.x, 1e-5f);
    EXPECT_NEAR(2.0f, b.m_Center.y, 1e-5f);
    EXPECT_NEAR(0.5f, b.m_Extent.z, 1e-5f);

    r->BecameVisible();
    r->SetEnabled(false);
    EXPECT_EQ(-1, r->GetSceneHandle());
    EXPECT_FALSE(r->IsVisibleInScene());
    EXPECT_EQ(before, scene.GetNodeCount());
    r->SetEnabled(true);
    EXPECT_EQ(-1, r->GetSceneHandle());
    PrepareRenderersForFrame();
    EXPECT_NE(-1, r->GetSceneHandle());
}

TEST_F(RendererTest, LightmapIndexSortingKeyAndSubsetTables)
{
    MeshRenderer* r = MakeCubeRenderer("cube", Vector3f(0, 0, 0));
    struct Row
    {
        int set, read;
        bool lightmapped;
    };
    const Row rows[] = {{-1, -1, false}, {0, 0, true}, {253, 253, true}, {254, 254, false}, {256, -1, false}};
    for (const Row& row : rows)
    {
        r->SetLightmapIndexInt(row.set);
        EXPECT_EQ(row.read, r->GetLightmapIndexInt()) << row.set;
        EXPECT_EQ(row.lightmapped, r->IsLightmappedForRendering()) << row.set;
    }

    r->SetSortingOrder(-1);
    EXPECT_EQ(0xFFFF0000u, r->GetSortingKey());
    r->SetSortingLayerValue(-2);
    r->SetSortingOrder(3);
    EXPECT_EQ(0x0003FFFEu, r->GetSortingKey());

    // A new renderer has one slot; a subset index past it grows the list.
    ASSERT_EQ(1, r->GetMaterialCount());
    r->SetMaterialCount(3);
    r->SetSubsetIndex(2, 7);
    EXPECT_EQ(0, r->GetSubsetIndex(0));
    EXPECT_EQ(1, r->GetSubsetIndex(1));
    EXPECT_EQ(7, r->GetSubsetIndex(2));
    // Growing a statically batched renderer extends its subsets with their
    // own indices.
    r->SetMaterialCount(5);
    EXPECT_EQ(3, r->GetSubsetIndex(3));
    EXPECT_EQ(4, r->GetSubsetIndex(4));
    // Statically batched without a root: drawn with the identity transform.
    EXPECT_EQ(GetRendererIdentityTransform(), r->GetRenderTransform());
    r->ClearSubsetIndices();
    EXPECT_EQ(TransformOf(r->GetGameObject()), r->GetRenderTransform());

    // A slot past the end is refused with an error; nothing is written.
    {
        LogCapture log;
        r->SetMaterialID(PPtr<Material>(), 5);
        r->SetMaterialID(PPtr<Material>(), -1);
        EXPECT_EQ(2u, log.Count("Material slot out of range"));
    }
    EXPECT_EQ(5, r->GetMaterialCount());
}

TEST_F(RendererTest, PropertyBlocksWithEqualValuesHashEqually)
{
    MeshRenderer* a = MakeCubeRenderer("a", Vector3f(0, 0, 0));
    MeshRenderer* b = MakeCubeRenderer("b", Vector3f(0, 0, 0));
    EXPECT_EQ(0u, a->GetCustomPropertiesHash());
    MaterialPropertyBlock pa, pb;
    pa.AddFloat(1, 0.5f);
    pb.AddFloat(2, 0.5f);
    a->SetPropertyBlock(pa);
    b->SetPropertyBlock(pb);
    EXPECT_NE(0u, a->GetCustomPropertiesHash());
    EXPECT_EQ(a->GetCustomPropertiesHash(), b->GetCustomPropertiesHash());
    pb.SetFloat(2, 0.25f);
    b->SetPropertyBlock(pb);
    EXPECT_NE(a->GetCustomPropertiesHash(), b->GetCustomPropertiesHash());
    a->ClearPropertyBlock();
    EXPECT_EQ(0u, a->GetCustomPropertiesHash());
    EXPECT_EQ(nullptr, a->GetCustomProperties());
}

// Which passes the forward loop draws, by light mode and object state.
TEST(ForwardPassSelection, PassesByLightModeAndState)
{
    using namespace Glimweave;
    struct Row
    {
        int mode;
        bool lightmapped, rgbm, vertexLit, additional;
        uint32_t passOptions;
        bool drawn;
    };
    const Row rows[] = {
        {kLightModeAlways, false, false, false, false, 0, true},
        {kLightModeForwardBase, false, false, false, false, 0, true},
        {kLightModeForwardAdd, false, false, false, false, 0, false},
        {kLightModeForwardAdd, false, false, false, true, 0, true},
        {kLightModeVertex, false, false, false, false, 0, false},
        {kLightModeVertex, false, false, true, false, 0, true},
        {kLightModeVertex, true, false, true, false, 0, false},
        {kLightModeVertexLM, true, false, true, false, 0, true},
        {kLightModeVertexLM, true, true, true, false, 0, false},
        {kLightModeVertexLMRGBM, true, true, true, false, 0, true},
        {kLightModeForwardBase, false, false, true, false, 0, false},
        {kLightModeShadowCaster, false, false, false, true, 0, false},
        // A pass needing soft vegetation where it is off.
        {kLightModeAlways, false, false, false, false, kForwardOptionSoftVegetation, false},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        const Row& r = rows[i];
        EXPECT_EQ(r.drawn,
                  ShouldRenderForwardPass(0, r.passOptions, r.mode, r.lightmapped, r.rgbm, r.vertexLit, r.additional))
            << "row " << i;
    }
    EXPECT_TRUE(ShouldRenderForwardPass(kForwardOptionSoftVegetation, kForwardOptionSoftVegetation, kLightModeAlways,
                                        false, false, false, false));
}

// The two draw orders over a fixed set of records.
TEST(ForwardPassOrder, OpaqueAndTransparentOrders)
{
    RenderObjectDataList objects(5);
    // 0 and 1: same queue, different materials (null pointers compare as
    // instance id 0, so the material index decides), 1 nearer.
    objects[0].queue = 2000;
    objects[0].materialIndex = 1;
    objects[0].distance = -100.0f;
    objects[1].queue = 2000;
    objects[1].materialIndex = 0;
    objects[1].distance = -4.0f;
    // 2: an earlier queue.
    objects[2].queue = 1000;
    // 3: a higher sorting layer draws after everything, whatever its queue.
    objects[3].queue = 0;
    objects[3].sortingKey = 1;
    // 4: a lower sorting order draws before everything in the same layer.
    objects[4].queue = 4000;
    objects[4].sortingKey = 0xFFFF0000u;
    std::vector<ForwardPassItem> items;
    for (int i = 0; i < 5; ++i)
        items.push_back({i, 1u << 24});
    std::vector<ForwardPassItem> opaque = items;
    std::sort(opaque.begin(), opaque.end(),
              [&](const ForwardPassItem& a, const ForwardPassItem& b) { return ForwardOpaqueLess(objects, a, b); });
    const int opaqueOrder[] = {4, 2, 1, 0, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(opaqueOrder[i], opaque[size_t(i)].objectIndex) << i;

    // Transparent: in one queue the farther draws first, even with another
    // material.
    std::vector<ForwardPassItem> transparent = items;
    std::sort(transparent.begin(), transparent.end(),
              [&](const ForwardPassItem& a, const ForwardPassItem& b)
              { return ForwardTransparentLess(objects, a, b); });
    const int transparentOrder[] = {4, 2, 0, 1, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(transparentOrder[i], transparent[size_t(i)].objectIndex) << i;

    // Within one object's passes the first pass goes first in both orders.
    objects.assign(1, RenderObjectData());
    const ForwardPassItem first = {0, 3u | (1u << 24) | (1u << 25)};
    const ForwardPassItem second = {0, 1u | (1u << 25)};
    EXPECT_TRUE(ForwardOpaqueLess(objects, first, second));
    EXPECT_FALSE(ForwardOpaqueLess(objects, second, first));
    EXPECT_TRUE(ForwardTransparentLess(objects, first, second));
}

// The loop's keyed sort gives exactly the comparators' orders: signed
// layers, orders and queues, static batches (which hide the material slot),
// shaders and materials by signed instance id, equal and signed-zero
// distances, several passes per record, items in and out of record order; with
// few distinct values, keys that fit in one 64-bit word; and, with too many
// distinct wide values to pack, through the comparators themselves. Each
// kind of record both many times over and as a UI camera's handful (whose
// one-word keys take the small sort).
TEST_F(RendererTest, KeyedSortMatchesTheComparators)
{
    std::vector<Shader*> shaders;
    std::vector<Material*> materials;
    for (int i = 0; i < 3; ++i)
    {
        shaders.push_back(static_cast<Shader*>(
            CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        materials.push_back(Material::NewMaterialObject(4, kMemBaseObject));
    }
    shaders.push_back(nullptr);
    materials.push_back(nullptr);
    std::mt19937 rng(5);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int kind : {0, 1, 2, 3, 4, 5})
    {
        const bool narrow = kind % 3 == 0, wide = kind % 3 == 2;
        RenderObjectDataList objects(kind < 3 ? 400 : 9);
        for (RenderObjectData& r : objects)
        {
            const int16_t layers[] = {-3, 0, 2};
            const int16_t orders[] = {-1, 0, 7};
            r.sortingKey = uint32_t(uint16_t(layers[pick(3)])) | (uint32_t(uint16_t(orders[pick(3)])) << 16);
            r.queue = int16_t(wide ? int(rng()) : 1990 + 10 * pick(4) - (pick(8) == 0 && !narrow ? 3000 : 0));
            r.lightmapIndex = uint16_t(wide ? rng() : (pick(3) == 0 && !narrow ? 255 : pick(3)));
            r.staticBatchIndex = wide ? int32_t(rng()) : (pick(3) == 0 ? pick(4) - 1 : 0);
            r.materialIndex = int16_t(pick(4) - (narrow ? 0 : 1));
            r.shader = shaders[size_t(pick(narrow ? 3 : 4))];
            r.material = materials[size_t(pick(narrow ? 3 : 4))];
            const float distances[] = {-0.0f, 0.0f, -4.5f, 12.0f, -1e30f};
            r.distance = wide     ? float(int(rng())) * 1e-3f
                         : narrow ? 1.5f
                                  : (pick(3) == 0 ? distances[pick(5)] : -float(pick(1000)));
        }
        std::vector<ForwardPassItem> items;
        for (int i = 0; i < int(objects.size()); ++i)
        {
            const int passes = 1 + pick(3);
            for (int p = 0; p < passes; ++p)
                items.push_back({i, uint32_t(p * 2 + pick(2)) | (uint32_t(pick(4)) << 8) | (p == 0 ? 1u << 24 : 0u) |
                                        (passes > 1 ? 1u << 25 : 0u)});
        }
        // In record order, as the loop builds them, then shuffled.
        for (bool recordOrder : {true, false})
        {
            if (!recordOrder)
                std::shuffle(items.begin(), items.end(), rng);
            for (bool opaque : {true, false})
            {
                std::vector<ForwardPassItem> expected = items;
                std::sort(expected.begin(), expected.end(),
                          [&](const ForwardPassItem& a, const ForwardPassItem& b) {
                              return opaque ? ForwardOpaqueLess(objects, a, b) : ForwardTransparentLess(objects, a, b);
                          });
                std::vector<ForwardPassItem> sorted = items;
                SortForwardPassItems(objects, sorted, opaque);
                ASSERT_EQ(expected.size(), sorted.size());
                for (size_t i = 0; i < sorted.size(); ++i)
                {
                    ASSERT_EQ(expected[i].objectIndex, sorted[i].objectIndex)
                        << "kind " << kind << " record order " << recordOrder << " opaque " << opaque << " at " << i;
                    ASSERT_EQ(expected[i].flags, sorted[i].flags) << i;
                }
            }
        }
    }
    for (size_t i = 0; i < 3; ++i)
    {
        DeleteObject(shaders[i]);
        DeleteObject(materials[i]);
    }
}

// The records a camera's cull turns into: one per material slot, split at
// queue 2500, none for a renderer scaled to zero.
TEST_F(RendererTest, RecordsSplitAtTheOpaqueQueueLimit)
{
    // The queues come from the materials themselves.
    Material* opaque = Material::NewMaterialObject(4, kMemBaseObject);
    Material* transparent = Material::NewMaterialObject(4, kMemBaseObject);
    ASSERT_TRUE(opaque && transparent);
    opaque->SetCustomRenderQueue(2500);
    transparent->SetCustomRenderQueue(2501);

    MeshRenderer* r = MakeCubeRenderer("cube", Vector3f(0, 0, 5));
    r->SetMaterialCount(2);
    r->SetMaterialID(PPtr<Material>(opaque), 0);
    r->SetMaterialID(PPtr<Material>(transparent), 1);
    Camera* camera = MakeCamera("camera");
    RenderLoop& loop = camera->GetRenderLoop();
    loop.worldToCamera = camera->GetWorldToCameraMatrix();
    loop.cameraPosition = camera->GetPosition();

    CameraCullOutput cull;
    VisibleNode node;
    static_cast<TransformInfo&>(node) = r->GetTransformInfo();
    node.worldAABB = r->GetWorldAABB();
    node.renderer = r;
    cull.visibleNodes.push_back(node);
    BuildRenderObjectLists(loop, cull);
    ASSERT_EQ(1u, loop.opaqueList.size());
    ASSERT_EQ(1u, loop.transparentList.size());
    EXPECT_EQ(opaque, loop.opaqueList[0].material);
    EXPECT_EQ(2500, loop.opaqueList[0].queue);
    EXPECT_EQ(1, loop.transparentList[0].materialIndex);
    // Sorted by distance: minus the squared distance to the box centre.
    EXPECT_NEAR(-25.0f, loop.opaqueList[0].distance, 1e-3f);

    // Orthographic, default sort mode: distance is the view depth alone, so
    // lateral offsets do not change it.
    loop.sortByViewDepth = true;
    cull.visibleNodes.push_back(node);
    cull.visibleNodes[1].worldAABB.m_Center.x += 3.0f;
    BuildRenderObjectLists(loop, cull);
    ASSERT_EQ(2u, loop.opaqueList.size());
    EXPECT_FLOAT_EQ(loop.opaqueList[0].distance, loop.opaqueList[1].distance);

    cull.visibleNodes[1].invScale = std::numeric_limits<float>::infinity();
    BuildRenderObjectLists(loop, cull);
    EXPECT_EQ(1u, loop.opaqueList.size());
}
