/*
 * Checks terrain colliders by casting rays through the physics manager and comparing the hits with
 * the heightmap. A typical test builds terrain data, attaches it to a collider on a game object,
 * then changes heights, position, size, trees or the life of the data and looks at whether the
 * collider follows. The tests share one physics manager, so each teardown destroys the game
 * objects and then resets it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
float ColliderTestHills(float u, float v)
{
    // Stays between 0.05 and 0.55, inside the normalised height range. The axes use different
    // waves, so swapping u and v would change the result.
    return 0.3f + 0.25f * std::sin(u * 7.0f + 1.0f) * std::cos(v * 5.0f);
}

struct TerrainColliderTest : ::testing::Test
{
    void SetUp() override { StartTerrainEngine(); }
    void TearDown() override
    {
        DestroyTerrainTestObjects();
        // StartTerrainEngine creates the manager once per process, so its state has to be put back
        // here for the next test.
        GetPhysicsManagerPtr()->Reset();
        GetPhysicsManagerPtr()->PostLoad(0);
    }
    TerrainCollider& AddCollider(Korva::GameObject& go, TerrainData* data)
    {
        TerrainCollider* c = static_cast<TerrainCollider*>(
            AddComponentByClassID(go, TerrainCollider::GetClassIDStatic(), nullptr, nullptr));
        c->SetTerrainData(data);
        return *c;
    }
    static bool Down(float x, float z, RaycastHitRecord& hit)
    {
        PhysicsRay ray;
        // From y = 500 over 1000 units the ray reaches down to y = -500, so test terrains must lie
        // between the two.
        ray.origin = Vector3f(x, 500, z);
        ray.direction = Vector3f(0, -1, 0);
        return GetPhysicsManagerPtr()->Raycast(ray, 1000, hit, -1);
    }
};
} // namespace

TEST_F(TerrainColliderTest, RaycastsAnswerTheInterpolatedHeight)
{
    TerrainData* data = MakeTerrainData(65, Vector3f(128, 40, 96), &ColliderTestHills);
    // Unequal offsets, together with a size that is not square, make a dropped offset or a swapped
    // axis visible.
    const Vector3f origin(-20, 3, 10);
    Korva::GameObject& go = MakeTerrainTestObject("Terrain", origin);
    TerrainCollider& collider = AddCollider(go, data);
    ASSERT_NE(nullptr, collider.GetShape());
    const Heightmap& map = data->GetHeightmap();
    // With 64 cells a side, 0.5 lands on sample 32 while 0.13 falls at 8.32, inside a cell, where
    // interpolation matters. The last point is the terrain's corner, and a ray on the border must
    // still hit.
    const float points[][2] = {{0.5f, 0.5f}, {0.13f, 0.71f}, {0.9f, 0.05f}, {0.333f, 0.777f}, {0.0f, 0.0f}};
    for (const auto& p : points)
    {
        const float x = origin.x + p[0] * 128, z = origin.z + p[1] * 96;
        RaycastHitRecord hit;
        ASSERT_TRUE(Down(x, z, hit)) << p[0] << "," << p[1];
        EXPECT_EQ(&collider, hit.collider);
        EXPECT_NEAR(origin.y + map.GetInterpolatedHeight(p[0], p[1]), hit.point.y, 2e-3f) << p[0] << "," << p[1];
        // The hit's texture coordinate is its normalised terrain position.
        const Vector2f uv = CalculateRaycastTexCoord(&collider, Vector2f(0, 0), hit.point, hit.faceIndex, 0);
        EXPECT_NEAR(p[0], uv.x, 1e-4f);
        EXPECT_NEAR(p[1], uv.y, 1e-4f);
    }
    EXPECT_FLOAT_EQ(1.0f / 128, collider.GetInverseSize().x);
    EXPECT_FLOAT_EQ(1.0f / 40, collider.GetInverseSize().y);

    // Heights written later reach the shape in place.
    const float raised = 0.9f;
    std::vector<float> block(3 * 3, raised);
    // Samples 31 to 33 are raised on both axes, so the middle sample, 32, has level ground around
    // it. It lies 64 units along x and 48 along z, and its world height becomes 3 + 0.9 * 40 = 39.
    data->GetHeightmap().SetHeights(31, 31, 3, 3, block.data(), false);
    RaycastHitRecord hit;
    ASSERT_TRUE(Down(origin.x + 64, origin.z + 48, hit));
    EXPECT_NEAR(origin.y + 0.9f * 40, hit.point.y, 2e-2f);

    // Moving the terrain moves the shape.
    static_cast<Transform*>(go.GetTransformPtr())->SetPosition(origin + Vector3f(0, 10, 0));
    ASSERT_TRUE(Down(origin.x + 64, origin.z + 48, hit));
    EXPECT_NEAR(origin.y + 10 + 0.9f * 40, hit.point.y, 2e-2f);
    DeleteObject(data);
}

TEST_F(TerrainColliderTest, DestroyedDataAloneReleasesTheShape)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), &ColliderTestHills);
    Korva::GameObject& go = MakeTerrainTestObject("Terrain", Vector3f(0, 0, 0));
    TerrainCollider& collider = AddCollider(go, data);
    ASSERT_NE(nullptr, collider.GetShape());
    KitShape* shape = collider.GetShape();
    collider.SetTerrainData(data); // the same data: nothing rebuilt
    EXPECT_EQ(shape, collider.GetShape());
    // The release needs kDataDestroyed on its own. Combined with kHeightsChanged, the same bit
    // leaves the shape in place.
    MessageArgument both = MessageArgument::FromInt(kDataDestroyed | kHeightsChanged);
    go.SendMessageToComponents(kTerrainChanged, both);
    EXPECT_NE(nullptr, collider.GetShape());
    // Users are notified when the data is deleted, and through this entry the message reaches the
    // object that holds the collider.
    data->AddUser(&go);
    DeleteObject(data);
    EXPECT_EQ(nullptr, collider.GetShape());
    RaycastHitRecord hit;
    EXPECT_FALSE(Down(16, 16, hit));
}

TEST_F(TerrainColliderTest, TreeCapsulesWhilePlaying)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), nullptr);
    Korva::GameObject& prefab = MakeTerrainTestObject("TreePrefab", Vector3f(0, 0, 0));
    CapsuleCollider* capsule = static_cast<CapsuleCollider*>(
        AddComponentByClassID(prefab, CapsuleCollider::GetClassIDStatic(), nullptr, nullptr));
    capsule->SetRadius(0.5f);
    capsule->SetHeight(4);
    TreePrototype prototype;
    prototype.prefab = PPtr<Korva::GameObject>(&prefab);
    data->GetTreeDatabase().SetTreePrototypes(std::vector<TreePrototype>(1, prototype));
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    // The negative width checks the sign handling: the radius must come out positive, while the
    // capsule's sideways offset keeps the sign.
    tree.widthScale = -1.5f;
    tree.heightScale = 2;
    data->GetTreeDatabase().AddTree(tree);
    tree.index = 1; // no such prototype: logged, skipped
    // Goes straight into the instance list, so the index arrives as it was written.
    data->GetTreeDatabase().GetInstances().push_back(tree);

    // The player is always playing: the collider makes one capsule per tree
    // it can resolve.
    Korva::GameObject& go = MakeTerrainTestObject("Terrain", Vector3f(100, 0, 0));
    TerrainCollider& collider = AddCollider(go, data);
    ASSERT_EQ(1u, collider.GetTreeActors().size());
    const KitShape* shape = collider.GetTreeActors()[0]->GetShape(0);
    // The prefab radius times the size of the width scale: 0.5 * 1.5 = 0.75.
    EXPECT_FLOAT_EQ(0.75f, shape->GetRadius());
    // The shape's height leaves out the two round caps: 4 * 2 - 2 * 0.75 = 6.5.
    EXPECT_FLOAT_EQ(6.5f, shape->GetHeight());
    // The tree stands halfway along 32 units, on a terrain that starts at x = 100, so its base is
    // at 116 before the scaled centre is added.
    EXPECT_NEAR(100 + 16 - 1.5f * capsule->GetCenter().x, collider.GetTreeActors()[0]->GetGlobalPose().position.x,
                1e-4f);
    collider.ReleaseShape();
    EXPECT_TRUE(collider.GetTreeActors().empty());
    DeleteObject(data);
}

// Sizes a script may write, flat, inverted or not numbers, leave a collider
// that a ray can still be cast against.
TEST_F(TerrainColliderTest, OddSizesKeepTheColliderUsable)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(64, 10, 64), &ColliderTestHills);
    Korva::GameObject& go = MakeTerrainTestObject("Terrain", Vector3f(0, 0, 0));
    TerrainCollider& collider = AddCollider(go, data);
    const float nan = std::nanf("");
    // The ordinary size comes last, so the final ray shows that the collider recovers from the odd
    // ones.
    const Vector3f sizes[] = {Vector3f(0, 0, 0), Vector3f(-64, -10, -64), Vector3f(nan, nan, nan),
                              Vector3f(1e30f, 1e30f, 1e30f), Vector3f(64, 10, 64)};
    for (const Vector3f& size : sizes)
    {
        data->GetHeightmap().SetSize(size);
        RaycastHitRecord hit;
        // The results are ignored because these casts only have to return. The second point, (-10,
        // -10), is where an inverted terrain would lie.
        Down(10, 10, hit);
        Down(-10, -10, hit);
    }
    RaycastHitRecord hit;
    ASSERT_TRUE(Down(10, 10, hit));
    EXPECT_EQ(&collider, hit.collider);
}
