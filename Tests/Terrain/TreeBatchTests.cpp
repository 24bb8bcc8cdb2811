/*
 * Checks how terrain trees are grouped into a spatial hierarchy and turned into draws, from single
 * nodes up to the terrain instance. The fixture owns one terrain data asset, and tests append tree
 * instances to its database; nodes and renderers refer to trees by their index in that list. Trees
 * that should be in a hierarchy or renderer from the start must be added before it is built. A
 * later tree is appended first and then handed over by an insert or inject call. Value tests for
 * regions, index order, fade and bend need no engine and run without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TreeBatchHierarchy.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
// A 1000 x 100 x 1000 terrain with the test tree prototypes (0 with a
// mesh, 1 without).
class TreeBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartTerrainEngine();
        data = MakeTerrainData(33, Vector3f(1000, 100, 1000), nullptr);
        trees.Make(*data);
    }
    void TearDown() override
    {
        // Users go before what they use: the data refers to the prefabs, and the prefabs refer to
        // the mesh and material that Release() deletes last.
        DeleteObject(data);
        DestroyTerrainTestObjects();
        trees.Release();
    }
    // Positions are fractions of the terrain size, so x0 0.25 lands at 250 units on this terrain,
    // and dx 0 stacks all n trees on one spot. This appends to the database and nothing else: a
    // hierarchy or renderer that already exists does not learn of the new trees.
    void AddTrees(int n, float x0, float dx, float z, int prototype = 0)
    {
        for (int i = 0; i < n; ++i)
        {
            TreeInstance t;
            t.position = Vector3f(x0 + dx * float(i), 0, z);
            t.index = prototype;
            data->GetTreeDatabase().GetInstances().push_back(t);
        }
    }
    // Puts the index of each current instance in the root and lets Build split from there. The
    // position and size passed must match the fixture's terrain, because they turn the normalised
    // tree positions into world pivots.
    std::unique_ptr<TreeBatchNode> Root(int limit)
    {
        std::unique_ptr<TreeBatchNode> root(new TreeBatchNode(data->GetTreeDatabase()));
        for (size_t i = 0; i < data->GetTreeDatabase().GetInstances().size(); ++i)
            root->trees.push_back(int32_t(i));
        TreeBatchNode::Build(*root, Vector3f(0, 0, 0), Vector3f(1000, 100, 1000), limit);
        return root;
    }
    TerrainData* data = nullptr;
    TerrainTestTrees trees;
};

int32_t TreeBatchPropertyID(const char* name)
{
    FastPropertyName property;
    property.SetFromString(name);
    return property.index;
}
} // namespace

TEST_F(TreeBatchTest, BuildSplitsOnTheWiderAxisOnlyPastTheLimit)
{
    // Pivots run from x 100 to 599 in steps of one unit, all at z 500. Exactly 500 trees against a
    // limit of 500 must still make a single leaf.
    AddTrees(500, 0.1f, 0.001f, 0.5f);
    {
        std::unique_ptr<TreeBatchNode> rootNode = Root(500);
        TreeBatchNode& root = *rootNode;
        EXPECT_TRUE(root.IsLeaf());
        EXPECT_EQ(500u, root.trees.size());
        // Bounds: the trees' boxes (4 wide, 10 high) round their pivots.
        EXPECT_NEAR(100 - 2, root.bounds.GetMin().x, 1e-3f);
        EXPECT_NEAR(10, root.bounds.GetMax().y, 1e-3f);
    }
    // The 501st tree, at x 900, passes the limit. The pivots now spread 800 units along x and none
    // along z, so the split has to be on x.
    AddTrees(1, 0.9f, 0, 0.5f);
    {
        std::unique_ptr<TreeBatchNode> rootNode = Root(500);
        TreeBatchNode& root = *rootNode;
        ASSERT_FALSE(root.IsLeaf());
        EXPECT_EQ(Vector3f(1, 0, 0), root.splitNormal);
        EXPECT_TRUE(root.trees.empty());
        // A split hands the trees down and empties the parent; the two counts adding up to 501
        // shows that none was lost or listed twice.
        EXPECT_EQ(501u, root.positive->trees.size() + root.negative->trees.size());
        EXPECT_TRUE(root.positive->IsLeaf() && root.negative->IsLeaf());
    }
}

TEST_F(TreeBatchTest, TreesOnOneSpotNeverSplit)
{
    // No plane can separate pivots that coincide, so splitting would pass the same list down
    // without end. The limit gives way here: the leaf keeps all 1200 trees although the limit is
    // 500.
    AddTrees(1200, 0.4f, 0, 0.6f);
    std::unique_ptr<TreeBatchNode> rootNode = Root(500);
        TreeBatchNode& root = *rootNode;
    EXPECT_TRUE(root.IsLeaf());
    EXPECT_EQ(1200u, root.trees.size());
}

TEST_F(TreeBatchTest, APivotOnTheSplitPlaneGoesNegativeWhenBuildingAndInserting)
{
    // Pivots at x 250, 500 and 750: the plane runs through 500.
    AddTrees(3, 0.25f, 0.25f, 0.5f);
    std::unique_ptr<TreeBatchNode> rootNode = Root(2);
        TreeBatchNode& root = *rootNode;
    ASSERT_FALSE(root.IsLeaf());
    // A pivot's side is the sign of normal · pivot + splitDistance. At x 750 that is 250,
    // positive; at x 500 it is exactly 0, which counts as negative, as does -250 at x 250.
    EXPECT_NEAR(-500, root.splitDistance, 1e-3f);
    EXPECT_EQ(std::vector<int32_t>({2}), root.positive->trees);
    EXPECT_EQ(std::vector<int32_t>({0, 1}), root.negative->trees);
    // Insert takes no tree index, so the new instance, index 3, has to be the last one in the
    // database before the call. At x 500 it lies on the plane again and must follow the rule that
    // Build used.
    AddTrees(1, 0.5f, 0, 0.1f);
    ASSERT_TRUE(TreeBatchNode::Insert(root, Vector3f(0, 0, 0), Vector3f(1000, 100, 1000), 2));
    // The negative leaf now holds three trees with a limit of 2. Inserting may overfill a leaf and
    // does not split it.
    EXPECT_EQ(std::vector<int32_t>({0, 1, 3}), root.negative->trees);
    // The root's bounds grew to the new tree's box.
    EXPECT_NEAR(100 - 0, root.bounds.GetMin().z + 0, 1e-3f);
}

TEST_F(TreeBatchTest, InsertFailsOnlyIntoALeafOfTwiceTheLimit)
{
    struct Case
    {
        int trees;
        bool taken;
    };
    // With a limit of 500 a leaf takes trees while it holds fewer than 1000. 999 leaves room for
    // one more; 1000 does not.
    const Case cases[] = {{999, true}, {1000, false}};
    for (const Case& c : cases)
    {
        // Both cases share the fixture's data, so the trees of the previous case have to go first.
        data->GetTreeDatabase().GetInstances().clear();
        // Stacking the trees on one spot keeps the root a leaf far past the limit, which is the
        // state this test needs.
        AddTrees(c.trees, 0.5f, 0, 0.5f);
        std::unique_ptr<TreeBatchNode> rootNode = Root(500);
        TreeBatchNode& root = *rootNode;
        ASSERT_TRUE(root.IsLeaf());
        AddTrees(1, 0.5f, 0, 0.5f);
        EXPECT_EQ(c.taken, TreeBatchNode::Insert(root, Vector3f(0, 0, 0), Vector3f(1000, 100, 1000), 500))
            << c.trees;
        // A refused insert must leave the leaf as it was: 1000 trees afterwards in either case.
        EXPECT_EQ(size_t(c.trees + (c.taken ? 1 : 0)), root.trees.size());
    }
}

TEST(TreeBatchRegions, RegionsAndBillboardIndices)
{
    const AABB leaf(Vector3f(0, 0, 0), Vector3f(10, 5, 10));
    struct Case
    {
        Vector3f camera;
        int region;
    };
    const Case cases[] = {
        {Vector3f(-20, 0, 20), 0}, {Vector3f(0, 0, 20), 1},  {Vector3f(20, 0, 20), 2},
        {Vector3f(-20, 0, 0), 3},  {Vector3f(0, 50, 0), 4},  {Vector3f(20, 0, 0), 5},
        {Vector3f(-20, 0, -20), 6}, {Vector3f(10, 0, -10), 7}, {Vector3f(20, 0, -20), 8},
    };
    // The regions form a 3 x 3 grid round the leaf seen from above: columns go from -x to +x, rows
    // from +z to -z, and the number is row * 3 + column. Height plays no part, so the camera 50
    // units up is in region 4. A camera at x 10, the leaf's largest x, still counts as the middle
    // column.
    for (const Case& c : cases)
        EXPECT_EQ(c.region, TreeBatchRegion(leaf, c.camera)) << c.camera.x << " " << c.camera.z;
    // Region 8 is row 2, column 2, which gives x = 2 - 1 and z = 1 - 2. The middle region has no
    // direction, so its result is a zero vector that cannot be normalised.
    EXPECT_EQ(Vector3f(1, 0, -1), TreeBatchRegionDirection(8));
    EXPECT_EQ(Vector3f(0, 0, 0), TreeBatchRegionDirection(4));
    std::vector<uint16_t> indices;
    // Billboard i owns vertices 4i to 4i + 3, drawn as triangles 0 1 2 and 2 1 3. The order of the
    // list is the draw order, so {1, 0} writes the quad of billboard 1 first. Sixteen-bit indices
    // reach 16384 billboards at most.
    WriteBillboardIndices({1, 0}, indices);
    EXPECT_EQ(std::vector<uint16_t>({4, 5, 6, 6, 5, 7, 0, 1, 2, 2, 1, 3}), indices);
}

TEST(TreeRendererValues, FadeSquashAndBend)
{
    struct FadeCase
    {
        float distance;
        float fade;
    };
    // The fade falls in a straight line over the 5 units past 50 and is clamped at both ends: at
    // 52.5 it is (55 - 52.5) / 5 = 0.5. The function takes the squared distance, hence the product
    // in the loop.
    const FadeCase fades[] = {{40, 1}, {50, 1}, {52.5f, 0.5f}, {55, 0}, {60, 0}};
    for (const FadeCase& c : fades)
        EXPECT_NEAR(c.fade, TreeFadeFactor(50, 5, c.distance * c.distance), 1e-4f) << c.distance;
    EXPECT_EQ(1, TreeFadeFactor(50, 0, 1e6f)); // no cross-fade: full mesh
    // Both values lie on a line from 0.04 at fade 0 to 1 at fade 1: 0.04 + 0.96 * 0.5 = 0.52.
    EXPECT_FLOAT_EQ(0.52f, TreeSquashAmount(0.5f));
    EXPECT_FLOAT_EQ(1, TreeSquashAmount(1));
    // Zero wind has no axis to turn about. The result must be the exact identity, not the outcome
    // of normalising a zero vector.
    const Quaternionf still = TreeBendRotation(Vector4f(0, 0, 0, 0), 1, 1);
    EXPECT_EQ(1, still.w);
    EXPECT_EQ(0, still.x);
    // Wind of strength 2 along +x tips the tree 14 degrees about -z.
    const Quaternionf bent = TreeBendRotation(Vector4f(2, 0, 0, 0), 1, 1);
    // A quaternion stores the half angle, so a bend of 14 degrees shows up as the cosine and sine
    // of 7.
    EXPECT_NEAR(std::cos(7 * 3.14159265f / 180), bent.w, 1e-5f);
    EXPECT_NEAR(-std::sin(7 * 3.14159265f / 180), bent.z, 1e-5f);
    // Half faded, half the bend.
    EXPECT_NEAR(std::cos(3.5f * 3.14159265f / 180), TreeBendRotation(Vector4f(2, 0, 0, 0), 0.5f, 1).w, 1e-5f);
}

// Without render textures there is no atlas: trees within the billboard
// distance are mesh trees handed to the camera's culling with their kept
// renderers, nothing beyond it is drawn, and a tree without a mesh has no
// renderers.
TEST_F(TreeBatchTest, WithoutAnAtlasOnlyTreesWithinTheBillboardDistanceAreDrawn)
{
    // The camera at (500, 20, 100) looking along +z; trees 10, 49, 51 and 100
    // units ahead, and a meshless tree 20 ahead.
    const float ahead[4] = {10, 49, 51, 100};
    // Gives world z 110, 149, 151 and 200 for trees 0 to 3; the meshless tree added next becomes
    // index 4.
    for (float d : ahead)
        AddTrees(1, 0.5f, 0, (100 + d) / 1000);
    AddTrees(1, 0.5f, 0, 0.12f, 1);
    Korva::GameObject& go = MakeTerrainTestObject("Tree Camera", Vector3f(500, 20, 100));
    Camera* camera = static_cast<Camera*>(AddComponentByClassID(go, Camera::GetClassIDStatic(), nullptr, nullptr));
    ASSERT_NE(nullptr, camera);
    camera->SetFar(1000);

    TreeRenderer renderer(data->GetTreeDatabase(), Vector3f(0, 0, 0), -1);
    ASSERT_FALSE(renderer.IsEmpty());
    // The atlas object exists even when it cannot be used, so code has to ask IsUsable() and not
    // just test the pointer.
    ASSERT_NE(nullptr, renderer.GetAtlas());
    ASSERT_FALSE(renderer.GetAtlas()->IsUsable());
    EXPECT_TRUE(renderer.GetTreeRenderers(4).empty());
    EXPECT_EQ(1u, renderer.GetTreeRenderers(0).size());

    const int triangles = renderer.Render(*camera, {}, 50, 5000, 5, 13);
    std::vector<int> meshTrees = renderer.GetMeshTrees();
    std::sort(meshTrees.begin(), meshTrees.end());
    // Tree 1 is 49 ahead, but about 52.9 from the camera in a straight line, since the camera is
    // 20 up: sqrt(49² + 20²). It is still listed, so height does not enter the distance here. Tree
    // 4 is listed too, though it has nothing to draw.
    EXPECT_EQ(std::vector<int>({0, 1, 4}), meshTrees);
    EXPECT_TRUE(renderer.GetFarTrees().empty());
    EXPECT_TRUE(renderer.GetBillboardLeaves().empty());
    EXPECT_EQ(2, triangles); // one triangle per mesh tree with a mesh
    // Without an atlas there is nothing to fade to, so the range ends at the billboard distance,
    // 50² = 2500, and not at 55² = 3025.
    EXPECT_FLOAT_EQ(2500, renderer.GetFadeEndSquared());

    std::vector<RendererNode> nodes;
    std::vector<AABB> bounds;
    renderer.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(2u, nodes.size());
    ASSERT_EQ(2u, bounds.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(13, nodes[i].layer);
        EXPECT_EQ(13, nodes[i].renderer->GetLayer());
        EXPECT_TRUE(nodes[i].renderer->GetCastShadows()); // full mesh: shadows on
        const MaterialPropertyBlock* block = nodes[i].renderer->GetCustomProperties();
        ASSERT_NE(nullptr, block);
        const float* squash = block->GetFloat(TreeBatchPropertyID("_SquashAmount"));
        ASSERT_NE(nullptr, squash);
        EXPECT_FLOAT_EQ(1, *squash);
        const float* scale = block->GetVector(TreeBatchPropertyID("_Scale"));
        ASSERT_NE(nullptr, scale);
        EXPECT_FLOAT_EQ(1, scale[3]);
    }
    // The two trees' boxes, 4 wide and 10 high on their pivots 10 and 49
    // units ahead.
    const float nearZ = std::min(bounds[0].m_Center.z, bounds[1].m_Center.z);
    // The order of the collected renderers is not part of the contract, so the boxes are told
    // apart by their z.
    const float farZ = std::max(bounds[0].m_Center.z, bounds[1].m_Center.z);
    EXPECT_NEAR(110, nearZ, 1e-2f);
    EXPECT_NEAR(149, farZ, 1e-2f);
    EXPECT_NEAR(5, bounds[0].m_Center.y, 1e-3f);
    EXPECT_NEAR(2, bounds[0].m_Extent.x, 1e-3f);

    // A new tree joins without a rebuild.
    AddTrees(1, 0.5f, 0, 0.13f);
    // As with Insert, the tree must already be last in the database. Its renderers exist at once,
    // but the list of mesh trees changes with the next Render.
    renderer.InjectTree();
    EXPECT_EQ(1u, renderer.GetTreeRenderers(5).size());
    renderer.Render(*camera, {}, 50, 5000, 5, 13);
    meshTrees = renderer.GetMeshTrees();
    EXPECT_NE(meshTrees.end(), std::find(meshTrees.begin(), meshTrees.end(), 5));
}

// The first four of the given lights light the trees, in order: direction
// the light's negated forward axis, colour times intensity; the slots
// without a light get no colour.
TEST_F(TreeBatchTest, TheFirstFourLightsFeedTheTreeShaders)
{
    AddTrees(1, 0.5f, 0, 0.15f);
    Korva::GameObject& go = MakeTerrainTestObject("Light Camera", Vector3f(500, 20, 100));
    Camera* camera = static_cast<Camera*>(AddComponentByClassID(go, Camera::GetClassIDStatic(), nullptr, nullptr));
    std::vector<Light*> lights;
    // Six lights for four slots; the red value differs from light to light, so a wrong order would
    // show.
    for (int i = 0; i < 6; ++i)
    {
        Korva::GameObject& lightObject = MakeTerrainTestObject("Sun", Vector3f(0, 0, 0));
        // Light i faces down the x axis tilted by 10 i degrees of yaw.
        static_cast<Transform*>(lightObject.GetTransformPtr())->SetLocalEulerAngles(Vector3f(0, 10.0f * float(i), 0));
        Light* light =
            static_cast<Light*>(AddComponentByClassID(lightObject, Light::GetClassIDStatic(), nullptr, nullptr));
        ASSERT_NE(nullptr, light);
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(0.1f * float(i + 1), 0.5f, 0, 1));
        light->SetIntensity(2);
        lights.push_back(light);
    }
    TreeRenderer renderer(data->GetTreeDatabase(), Vector3f(0, 0, 0), -1);
    // A property that was not set comes back as -9 in each component, which fails the colour
    // checks as well as the zero check below.
    auto vectorOf = [](const std::string& name) {
        const float* v = Glimweave::FindPropertyVector(nullptr, TreeBatchPropertyID(name.c_str()), nullptr);
        return v ? Vector4f(v[0], v[1], v[2], v[3]) : Vector4f(-9, -9, -9, -9);
    };
    renderer.Render(*camera, lights, 50, 5000, 5, 0);
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f c = vectorOf("_TerrainTreeLightColors" + std::to_string(i));
        EXPECT_NEAR(0.2f * float(i + 1), c.x, 1e-5f) << i;
        EXPECT_NEAR(1, c.y, 1e-5f) << i;
        // Intensity scales alpha too: 1 * 2.
        EXPECT_NEAR(2, c.w, 1e-5f) << i;
        const Vector4f d = vectorOf("_TerrainTreeLightDirections" + std::to_string(i));
        // At yaw 0 a light's forward axis is +z, so slot 0 holds (0, 0, -1); light 1, at 10
        // degrees, gives about (-0.174, 0, -0.985).
        const float yaw = 10.0f * float(i) * 3.14159265f / 180;
        EXPECT_NEAR(-std::sin(yaw), d.x, 1e-5f) << i;
        EXPECT_NEAR(-std::cos(yaw), d.z, 1e-5f) << i;
        EXPECT_EQ(0, d.w);
    }
    // Slots 1 to 3 still hold colours from the first Render. With one light left they must be
    // cleared, or lights that are gone would go on lighting the trees. Light 5 moves to slot 0
    // with red 0.6 * 2 = 1.2.
    renderer.Render(*camera, std::vector<Light*>(1, lights[5]), 50, 5000, 5, 0);
    EXPECT_NEAR(1.2f, vectorOf("_TerrainTreeLightColors0").x, 1e-5f);
    for (int i = 1; i < 4; ++i)
    {
        const Vector4f c = vectorOf("_TerrainTreeLightColors" + std::to_string(i));
        EXPECT_EQ(0, c.x + c.y + c.z + c.w) << i;
    }
}

// A tree added through the terrain instance joins each camera's tree
// renderer: injected when there were trees, with a renderer made again when
// the list was empty.
TEST_F(TreeBatchTest, ATreeAddedThroughTheTerrainJoinsItsRenderers)
{
    Korva::GameObject& go = MakeTerrainTestObject("Tree Terrain", Vector3f(0, 0, 0));
    TerrainInstance instance(&go);
    instance.m_TerrainData = PPtr<TerrainData>(data);
    // The record outlives both additions, but the renderer inside it can be replaced, so
    // treeRenderer has to be read again after AddTreeInstance.
    TerrainInstance::CameraRenderers* record = instance.GetRenderersForCamera(this, 1);
    ASSERT_NE(nullptr, record);
    // With no hierarchy there is nothing to inject the first tree into, which is why that addition
    // makes a new renderer.
    ASSERT_EQ(nullptr, record->treeRenderer->GetBatchHierarchy()); // no trees yet
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    instance.AddTreeInstance(tree);
    const TreeRenderer* remade = record->treeRenderer.get();
    ASSERT_NE(nullptr, remade->GetBatchHierarchy());
    EXPECT_EQ(1u, remade->GetTreeRenderers(0).size());
    tree.position = Vector3f(0.25f, 0, 0.5f);
    instance.AddTreeInstance(tree);
    EXPECT_EQ(remade, record->treeRenderer.get()); // injected, not remade
    EXPECT_EQ(1u, record->treeRenderer->GetTreeRenderers(1).size());
    EXPECT_EQ(2u, record->treeRenderer->GetBatchHierarchy()->trees.size());
}
