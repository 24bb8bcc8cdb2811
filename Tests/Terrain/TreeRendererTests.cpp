#include <gtest/gtest.h>

#include "Runtime/Terrain/TreeRenderer.h"

TEST(TreeDrawDistances, MeshCrossFadeBillboardAndBeyond)
{
    // The default distances: billboards from 50, a 5-unit cross-fade, trees
    // out to 5000.
    const struct
    {
        float distance;
        TreeDrawKind kind;
    } cases[] = {{0, kTreeDrawMesh},         {50, kTreeDrawMesh},          {50.5f, kTreeDrawCrossFade},
                 {55, kTreeDrawCrossFade},   {55.5f, kTreeDrawBillboard},  {5000, kTreeDrawBillboard},
                 {5000.5f, kTreeDrawNothing}};
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, ClassifyTreeDistance(c.distance, 50, 5, 5000)) << c.distance;
    // A tree distance inside the billboard distance draws no billboards.
    EXPECT_EQ(kTreeDrawNothing, ClassifyTreeDistance(40, 50, 5, 30));
}

#include <cmath>

#include "Runtime/Terrain/TreeImposterLayout.h"

TEST(TreeImposterAtlasLayout, WidthsAndAreas)
{
    // The nearer power of two round the strips' sum; a tie takes the larger.
    const int cases[][2] = {{643, 512}, {384, 512}, {258, 256}, {1, 1}, {700, 512}, {800, 1024}, {5000, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], TreeImposterTextureWidth(c[0])) << c[0];
    // Two prototypes, one narrow: shares in proportion, a texel in from each
    // edge, left to right.
    const TreeImposterLayout layout = ComputeTreeImposterLayout({0.5f, 2.0f});
    const float s0 = 129, s1 = 257, sum = s0 + 1 + s1 + 1;
    EXPECT_EQ(TreeImposterTextureWidth(int(sum + 0.5f)), layout.width);
    ASSERT_EQ(2u, layout.areas.size());
    EXPECT_FLOAT_EQ(1.0f / layout.width, layout.areas[0].x);
    EXPECT_FLOAT_EQ(s0 / sum - 2.0f / layout.width, layout.areas[0].width);
    EXPECT_FLOAT_EQ(s0 / sum + 1.0f / layout.width, layout.areas[1].x);
    EXPECT_LT(layout.areas[1].x + layout.areas[1].width, 1.0f);
}

TEST(TreeImposterAtlasLayout, PitchFactors)
{
    float p, q;
    TreeImposterPitchFactors(0, p, q);
    EXPECT_FLOAT_EQ(0, p);
    EXPECT_FLOAT_EQ(0.1f, q);
    TreeImposterPitchFactors(3.14159265f / 2, p, q);
    EXPECT_NEAR(1, p, 1e-5f);
    EXPECT_NEAR(1, q, 1e-5f);
    // 65 degrees: halfway through the smooth step.
    TreeImposterPitchFactors(65 * 3.14159265f / 180, p, q);
    EXPECT_NEAR(0.5f, q, 1e-4f);
    // Pitch past 90 degrees counts from the other side.
    TreeImposterPitchFactors(350 * 3.14159265f / 180, p, q);
    EXPECT_NEAR(1 - std::cos(10 * 3.14159265f / 180), p, 1e-5f);
}

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/Tree.h"
#include "Tests/Terrain/TerrainTestSupport.h"

TEST(TreeComponent, WindReachesOnlyAMeshRenderer)
{
    StartTerrainEngine();
    Korva::GameObject& bare = MakeTerrainTestObject("Bare Tree", Vector3f(0, 0, 0));
    Tree* lonely = static_cast<Tree*>(AddComponentByClassID(bare, Tree::GetClassIDStatic(), nullptr, nullptr));
    ASSERT_NE(nullptr, lonely);
    EXPECT_EQ(16u, lonely->GetMessageInterest());
    lonely->OnWillRenderObject(); // no mesh renderer: nothing happens

    Korva::GameObject& go = MakeTerrainTestObject("Tree", Vector3f(0, 0, 0));
    Renderer* renderer = static_cast<Renderer*>(AddComponentByClassID(go, 23, nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    Tree* tree = static_cast<Tree*>(AddComponentByClassID(go, Tree::GetClassIDStatic(), nullptr, nullptr));
    FastPropertyName other;
    other.SetFromString("_Other");
    const float stale[4] = {9, 9, 9, 9};
    renderer->GetOrCreateCustomProperties().AddVector(other.index, stale);
    tree->OnWillRenderObject();
    FastPropertyName wind;
    wind.SetFromString("_Wind");
    const MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    const float* value = block.GetVector(wind.index);
    ASSERT_NE(nullptr, value);
    const Vector4f expected = GetWindManager().ComputeWindForce(renderer->GetWorldAABB());
    EXPECT_EQ(expected.x, value[0]);
    EXPECT_EQ(expected.w, value[3]);
    EXPECT_EQ(nullptr, block.GetVector(other.index)); // dropped each frame
    DestroyTerrainTestObjects();
}
