/*
 * Checks the arithmetic behind tree drawing and the objects that feed it. The first tests call
 * plain functions that pick how a tree is drawn at a distance, lay out the imposter atlas and
 * weigh the camera pitch; they need no engine. The last two start the engine, build game objects
 * by hand, and check the wind passed to a tree's renderer and what the database derives from a
 * prototype's prefab. They have no fixture, so each destroys what it made at its end.
 */
#include <gtest/gtest.h>

#include "Runtime/Terrain/TreeRenderer.h"

// Each limit belongs to the nearer kind: 50 is still a mesh, 55 still a cross-fade and 5000 still
// a billboard, and half a unit further the next kind starts.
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
    // 643 is 131 from 512 and 381 from 1024, so it takes 512; 384 is 128 from both 256 and 512 and
    // goes up. 5000 would round to 4096 but is capped at 2048.
    for (const auto& c : cases)
        EXPECT_EQ(c[1], TreeImposterTextureWidth(c[0])) << c[0];
    // Two prototypes, one narrow: shares in proportion, a texel in from each
    // edge, left to right.
    const TreeImposterLayout layout = ComputeTreeImposterLayout({0.5f, 2.0f});
    // A strip is 256 pixels times the aspect, held to 256 at most, plus one pixel of padding:
    // aspect 0.5 gives 128, and 2.0 gives 256 rather than 512. The sum of 386 is nearer 512 than
    // 256.
    const float s0 = 128, s1 = 256, sum = s0 + 1 + s1 + 1;
    EXPECT_EQ(TreeImposterTextureWidth(int(sum + 0.5f)), layout.width);
    ASSERT_EQ(2u, layout.areas.size());
    EXPECT_FLOAT_EQ(1.0f / layout.width, layout.areas[0].x);
    // The share is taken of the strips' sum, the inset of the texture's width. Two texels go from
    // the width, one for each edge, so that filtering does not reach into the neighbouring image.
    EXPECT_FLOAT_EQ(s0 / sum - 2.0f / layout.width, layout.areas[0].width);
    EXPECT_FLOAT_EQ(s0 / sum + 1.0f / layout.width, layout.areas[1].x);
    EXPECT_LT(layout.areas[1].x + layout.areas[1].width, 1.0f);
    // Three prototypes: strips of 128, 256 and 256 pixels, 1 padding pixel
    // each, so the shares are 128/643, 256/643 and 256/643.
    const TreeImposterLayout three = ComputeTreeImposterLayout({0.5f, 1.0f, 2.0f});
    ASSERT_EQ(3u, three.areas.size());
    EXPECT_EQ(512, three.width);
    const float shares[] = {128, 256, 256};
    float offset = 0;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(offset + 1.0f / 512, three.areas[size_t(i)].x) << i;
        EXPECT_FLOAT_EQ(shares[i] / 643 - 2.0f / 512, three.areas[size_t(i)].width) << i;
        // The next strip starts after the full share, not after the trimmed width; the inset is
        // taken inside each strip.
        offset += shares[i] / 643;
    }
    // Thirteen square prototypes sum to 3341 and take the capped width; a
    // prototype whose aspect is not a number (a mesh with empty bounds) takes
    // the narrowest strip rather than spoiling the layout.
    EXPECT_EQ(2048, ComputeTreeImposterLayout(std::vector<float>(13, 1.0f)).width);
    // 13 * (256 + 1) = 3341. The cap squeezes the strips in proportion: each gets 256 / 3341 of
    // 2048 texels, about 157 before the inset.
    EXPECT_FLOAT_EQ(256.0f / 3341 - 2.0f / 2048, ComputeTreeImposterLayout(std::vector<float>(13, 1.0f)).areas[0].width);
    const TreeImposterLayout odd = ComputeTreeImposterLayout({std::nanf(""), 1.0f});
    // The sum is 0 + 1 + 256 + 1 = 258, so the strip without a valid aspect adds its padding and
    // nothing more. Comparisons with NaN are false, so a clamp that let it through would turn the
    // sum, and with it each area, into NaN.
    EXPECT_EQ(256, odd.width);
    EXPECT_FLOAT_EQ(256.0f / 258 - 2.0f / 256, odd.areas[1].width);
}

TEST(TreeImposterAtlasLayout, PitchFactors)
{
    float p, q;
    // A level view gives p = 1 - cos(0) = 0, while q does not drop below 0.1.
    TreeImposterPitchFactors(0, p, q);
    EXPECT_FLOAT_EQ(0, p);
    EXPECT_FLOAT_EQ(0.1f, q);
    TreeImposterPitchFactors(3.14159265f / 2, p, q);
    EXPECT_NEAR(1, p, 1e-5f);
    EXPECT_NEAR(1, q, 1e-5f);
    // 65 degrees: halfway through the smooth step.
    TreeImposterPitchFactors(65 * 3.14159265f / 180, p, q);
    // 0.5 is the middle of a step from 0 to 1; a step starting at 0.1 would give 0.55 here. So 0.1
    // is a floor under the step, not its starting value.
    EXPECT_NEAR(0.5f, q, 1e-4f);
    // Pitch past 90 degrees counts from the other side.
    TreeImposterPitchFactors(350 * 3.14159265f / 180, p, q);
    // 350 degrees is 10 degrees the other way, so p is 1 - cos(10°), about 0.015.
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
    // Put in the block before the call to show that the component replaces the contents instead of
    // adding to them. Custom properties that other code sets on this renderer do not survive
    // OnWillRenderObject.
    renderer->GetOrCreateCustomProperties().AddVector(other.index, stale);
    tree->OnWillRenderObject();
    FastPropertyName wind;
    wind.SetFromString("_Wind");
    const MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    const float* value = block.GetVector(wind.index);
    ASSERT_NE(nullptr, value);
    // The wind is taken at the renderer's world bounds. Both sides run the same computation on the
    // same input, so the comparison can be exact.
    const Vector4f expected = GetWindManager().ComputeWindForce(renderer->GetWorldAABB());
    EXPECT_EQ(expected.x, value[0]);
    EXPECT_EQ(expected.w, value[3]);
    EXPECT_EQ(nullptr, block.GetVector(other.index)); // dropped each frame
    DestroyTerrainTestObjects();
}

#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"

TEST(TreePrototypes, MeasurementsAndMaterialCopies)
{
    StartTerrainEngine();
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), nullptr);
    Korva::GameObject& prefab = MakeTerrainTestObject("Tree Prefab", Vector3f(0, 0, 0));
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponentByClassID(prefab, MeshFilter::GetClassIDStatic(), nullptr, nullptr));
    Renderer* renderer = static_cast<Renderer*>(AddComponentByClassID(prefab, 23, nullptr, nullptr));
    Mesh* mesh = static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    mesh->Reset();
    // Two opposite corners are enough to give bounds of 4 x 10 x 6; no triangles are needed for
    // the measurements.
    const Vector3f corners[2] = {Vector3f(-2, 0, -3), Vector3f(2, 10, 3)};
    mesh->SetVertices(corners, 2);
    mesh->RecalculateBounds();
    filter->SetMesh(mesh);
    Korva::Material* cutout = Korva::Material::CreateMaterialFromString(
        "Shader \"Test/Cutout\" { Properties { _Color (\"Color\", Color) = (0.5,0.25,1,1) _Cutoff (\"Cutoff\", Float) = "
        "0.25 } SubShader { Pass { SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }",
        0);
    Korva::Material* plain = Korva::Material::CreateMaterialFromString("Shader \"Test/Plain\" { SubShader { Pass { SetTexture [_Dummy] { constantColor (1,1,1,1) combine constant } } } }", 0);
    ASSERT_NE(nullptr, cutout);
    ASSERT_NE(nullptr, plain);
    renderer->SetMaterialCount(2);
    renderer->SetMaterialID(PPtr<Korva::Material>(cutout), 0);
    renderer->SetMaterialID(PPtr<Korva::Material>(plain), 1);
    TreePrototype prototype;
    prototype.prefab = PPtr<Korva::GameObject>(&prefab);
    prototype.bendFactor = 0.7f;
    // The prototype is measured and its materials are copied from the prefab as it stands, so the
    // mesh and both material slots have to be set before this call.
    data->GetTreeDatabase().SetTreePrototypes(std::vector<TreePrototype>(1, prototype));
    const TreeDatabase::Prototype& p = data->GetTreeDatabase().GetPrototypes()[0];
    EXPECT_FLOAT_EQ(10, p.treeHeight);
    EXPECT_FLOAT_EQ(10, p.treeTop);
    // 5.7 is 0.95 of 6, the larger of the two horizontal sizes 4 and 6, and the aspect is that
    // width over the height: 5.7 / 10.
    EXPECT_FLOAT_EQ(5.7f, p.treeWidth);
    EXPECT_FLOAT_EQ(0.57f, p.aspect);
    EXPECT_FLOAT_EQ(0.7f, p.bendFactor);
    // Without a graphics device the test shaders expose no properties, so
    // both materials take the defaults: inverse cutoff 1, white.
    ASSERT_EQ(2u, p.inverseCutoffs.size());
    EXPECT_FLOAT_EQ(1, p.inverseCutoffs[1]);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), p.baseColors[1]);
    ASSERT_EQ(2u, p.imageMaterials.size());
    // Own copies, hidden, not the prefab's materials.
    Korva::Material* copy = PPtr<Korva::Material>(p.meshMaterials[0]).Dereference();
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(cutout, copy);
    EXPECT_EQ(13, copy->GetHideFlags());
    // Only the ID is kept, because the copy itself does not outlive the refresh. Looking the ID up
    // afterwards finds nothing, so a pointer to a copy must not be held across
    // RefreshPrototypes().
    const int32_t copyID = copy->GetInstanceID();
    // Refreshing replaces the copies.
    data->GetTreeDatabase().RefreshPrototypes();
    EXPECT_EQ(nullptr, PPtr<Korva::Material>(copyID).Dereference());
    // The data goes first, then the materials and the prefab, and the mesh last, after the filter
    // that uses it.
    DeleteObject(data);
    DeleteObject(cutout);
    DeleteObject(plain);
    DestroyTerrainTestObjects();
    DeleteObject(mesh);
}
