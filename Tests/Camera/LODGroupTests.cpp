/*
 * Checks which level of a level-of-detail group a camera keeps, by culling or rendering a small
 * scene and comparing visible cubes, masks, fades and pixels. The fixture builds a group with one
 * cube per level, and the tests then move the group, resize the view, or switch the group on and
 * off. The levels array is shared state: each MakeGroup call overwrites it, so Cull reports on the
 * cubes of the newest group. Distances are mostly written as viewed heights and divided by kView,
 * so a level of height h gives way at 1 / h: about 1.67, 3.33 and 10.
 */
#include <cmath>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/Camera/CameraDrawTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
const char* kRedShader = "Shader \"Test/Red\" { SubShader { Pass { SetTexture [_Dummy] { constantColor "
                         "(1,0,0,1) combine constant } } } }";
const char* kGreenShader = "Shader \"Test/Green\" { SubShader { Pass { SetTexture [_Dummy] { constantColor "
                           "(0,1,0,1) combine constant } } } }";
const char* kBlueShader = "Shader \"Test/Blue\" { SubShader { Pass { SetTexture [_Dummy] { constantColor "
                          "(0,0,1,1) combine constant } } } }";

// The camera of the draw fixture at the origin looking along +z with a
// 60-degree field of view: the viewed height at distance d is
// 2 tan(30 degrees) d. A group of size 1 with levels at 0.6, 0.3 and 0.1 of
// the screen height, one cube per level, stands at a chosen distance.
class LODGroupTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        // The orthographic test stands its cubes at z = 500; a far plane nearer than that would
        // cull them whatever level was chosen.
        camera->SetFar(1000);
        cube = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        BuildPrimitiveMesh(kPrimitiveMeshCube, *cube);
        materials[0] = NewMaterial(kRedShader);
        materials[1] = NewMaterial(kGreenShader);
        materials[2] = NewMaterial(kBlueShader);
        ASSERT_NE(GetLODGroupManager(), nullptr);
        // With bias 1 and highest level 0 the switch points are exactly 1 / height. The manager
        // holds these settings for every group, so a test that changes them affects all its later
        // culls.
        GetLODGroupManager()->SetLODBias(1);
        GetLODGroupManager()->SetMaximumLODLevel(0);
    }
    void TearDown() override
    {
        Scene& scene = GetScene();
        // Empties the scene before the base fixture is torn down. The count is read again on each
        // pass, so the index is always that of the present last node.
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        CameraDrawTest::TearDown();
    }
    // A null renderer becomes an entry with instance ID 0, which lets a test put an empty slot in
    // a level.
    static LOD Level(float height, std::initializer_list<Renderer*> renderers)
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        for (Renderer* r : renderers)
            lod.renderers.push_back(LODRenderer{RendererReference{r ? r->GetInstanceID() : 0}});
        return lod;
    }
    // A three-level group at (0, 0, z) with one cube per level.
    LODGroup* MakeGroup(float z, float transition = 0.0f)
    {
        Korva::GameObject* object = MakeGameObject("group");
        TransformOf(*object)->SetPosition(Vector3f(0, 0, z));
        for (int i = 0; i < 3; ++i)
            levels[i] = MakeMeshRendererObject(cube, materials[i], Vector3f(0, 0, z));
        Renderer::ProcessPendingSceneUpdates();
        LODGroup* group = AddComponent<LODGroup>(*object);
        group->SetScreenRelativeTransitionHeight(transition);
        group->SetLODs({Level(0.6f, {levels[0]}), Level(0.3f, {levels[1]}), Level(0.1f, {levels[2]})});
        // The levels are set before PostLoad, so the group already knows its renderers when it is
        // loaded.
        group->PostLoad(0);
        return group;
    }
    void MoveGroup(LODGroup& group, float z)
    {
        // Only the group's own object moves. The cubes stay where MakeGroup placed them, so a
        // change in what is visible comes from the chosen level and not from the cubes' distance.
        TransformOf(group.GetGameObject())->SetPosition(Vector3f(0, 0, z));
    }
    // Which of the three level cubes the camera's cull keeps, as bits, and
    // the group's computed mask and fade.
    struct CullResult
    {
        // Bit i stands for levels[i]: 1, 2 and 4 are single levels, 3 is levels 0 and 1 together,
        // and 0 means no cube was kept.
        int visible;
        int mask;
        float fade;
    };
    CullResult Cull(const LODGroup& group)
    {
        CameraCullOutput out;
        camera->CullForRenderManager(out);
        // Mask and fade start at -1 so that a group without a record in the cull output can be
        // told from a culled one, whose values are 0.
        CullResult result = {0, -1, -1.0f};
        for (const VisibleNode& node : out.visibleNodes)
            for (int i = 0; i < 3; ++i)
                if (node.renderer == static_cast<BaseRenderer*>(levels[i]))
                    result.visible |= 1 << i;
        const int index = group.GetLODGroupManagerIndex();
        if (index >= 0 && index < int(out.lodMasks.size()))
        {
            result.mask = out.lodMasks[size_t(index)];
            result.fade = out.lodFades[size_t(index)];
        }
        return result;
    }
    // Looks the node up through the renderer's current scene handle, so a test sees the LOD index
    // and mask the scene holds at that moment.
    const RendererNode& NodeOf(const Renderer& renderer)
    {
        return GetScene().GetNodes()[renderer.GetSceneHandle()];
    }

    Mesh* cube = nullptr;
    Korva::Material* materials[3] = {};
    MeshRenderer* levels[3] = {};
};

// v * d against 1 / 0.6, 1 / 0.3 and 1 / 0.1, with v = 2 tan(30 degrees).
const float kView = 2.0f * std::tan(3.14159265f / 6.0f);
} // namespace

TEST_F(LODGroupTest, CullShowsTheLevelOfTheScreenHeightWithBiasAndHighestLevel)
{
    LODGroup* group = MakeGroup(1.0f);
    struct Case
    {
        float viewedHeight; // v * distance
        float bias;
        int maximumLevel;
        int visible;
    };
    // With bias 2 the viewed height counts half: 3.30 acts as 1.65, still below 1.67, so level 0
    // shows, while 20.1 acts as 10.05 and is culled.
    const Case cases[] = {
        {1.60f, 1, 0, 1},  {1.70f, 1, 0, 2}, {3.30f, 1, 0, 2}, {3.40f, 1, 0, 4}, {9.90f, 1, 0, 4},
        {10.1f, 1, 0, 0},  // beyond the last level: culled
        {3.30f, 2, 0, 1},  // bias 2: every switch twice as far
        {19.9f, 2, 0, 4},  {20.1f, 2, 0, 0},
        {1.00f, 1, 1, 2},  // the highest level 1 never shows level 0
        {1.00f, 1, 3, 0},  // highest level at the level count: always culled
        {1.00f, 1, -1, 1}, // a negative highest level chooses from level 0
        {3.40f, 1, -1, 4},
    };
    for (const Case& c : cases)
    {
        GetLODGroupManager()->SetLODBias(c.bias);
        GetLODGroupManager()->SetMaximumLODLevel(c.maximumLevel);
        // Turns the viewed height into a distance: 1.60 / 1.1547 puts the group at z = 1.386.
        MoveGroup(*group, c.viewedHeight / kView);
        const CullResult result = Cull(*group);
        EXPECT_EQ(result.visible, c.visible) << "v*d " << c.viewedHeight << " bias " << c.bias << " max "
                                             << c.maximumLevel;
        // Without a transition band one level at most is active, so the group's mask has the same
        // bits as the visible cubes.
        EXPECT_EQ(result.mask, c.visible);
        EXPECT_EQ(result.fade, c.visible ? 1.0f : 0.0f);
    }
}

TEST_F(LODGroupTest, TransitionBandDrawsBothLevelsWithFallingFade)
{
    // Band width: 1 / (0.6 - 0.1) - 1 / 0.6 = 1 / 3 in viewed-height units.
    LODGroup* group = MakeGroup(1.0f, 0.1f);
    // 2 - 1.667 = 0.333. Within the band before a switch the fade is the remaining distance over
    // this width.
    const float band = 2.0f - 1.0f / 0.6f;
    struct Case
    {
        float viewedHeight;
        int visible;
        float fade;
    };
    // Half way through the first band is 1.667 - 0.167 = 1.5, where levels 0 and 1 both draw (bits
    // 3) with fade 0.5. A quarter band before the second switch is 3.25, giving levels 1 and 2
    // (bits 6) and fade 0.25.
    const Case cases[] = {
        {1.0f, 1, 1.0f},                                  // before the band
        {1.0f / 0.6f - band * 0.5f, 3, 0.5f},             // half way through
        {1.0f / 0.6f - band * 0.1f, 3, 0.1f},             // just before the switch
        {1.0f / 0.3f - band * 0.25f, 6, 0.25f},           // the same band before the next switch
        {5.0f, 4, 1.0f},
    };
    for (const Case& c : cases)
    {
        MoveGroup(*group, c.viewedHeight / kView);
        const CullResult result = Cull(*group);
        EXPECT_EQ(result.visible, c.visible) << c.viewedHeight;
        EXPECT_NEAR(result.fade, c.fade, 1e-3f) << c.viewedHeight;
    }
}

TEST_F(LODGroupTest, OrthographicCamerasCompareTheViewedHeightAlone)
{
    LODGroup* group = MakeGroup(500.0f);
    camera->SetOrthographic(true);
    // The viewed height is twice the orthographic size and the distance of 500 plays no part.
    // Sizes 0.5, 1 and 6 give heights 1, 2 and 12: level 0, level 1 and culled.
    camera->SetOrthographicSize(0.5f); // viewed height 1: level 0 below 1 / 0.6
    EXPECT_EQ(Cull(*group).visible, 1);
    camera->SetOrthographicSize(1.0f);
    EXPECT_EQ(Cull(*group).visible, 2);
    camera->SetOrthographicSize(6.0f);
    EXPECT_EQ(Cull(*group).visible, 0);
}

TEST_F(LODGroupTest, ForcedLevelShowsAtEveryDistanceAndDisabledGroupsHideTheirRenderers)
{
    // A viewed height of 100 is far beyond the last switch at 10, so only forcing can make a level
    // show here.
    LODGroup* group = MakeGroup(100.0f / kView);
    EXPECT_EQ(Cull(*group).visible, 0);
    ForceLODGroupLOD(*group, 1);
    EXPECT_EQ(Cull(*group).visible, 2) << "forced beyond the cull distance";
    // A level of -1 ends the forcing and the distance decides again.
    ForceLODGroupLOD(*group, -1);
    EXPECT_EQ(Cull(*group).visible, 0);

    MoveGroup(*group, 1.0f / kView);
    // A disabled group keeps its renderers but points them at record 0. Level 1 keeps its own bit,
    // 1 << 1 = 2, and matching that against an empty mask hides the cube.
    group->SetEnabled(false);
    EXPECT_EQ(group->GetLODGroupManagerIndex(), 0);
    EXPECT_EQ(NodeOf(*levels[1]).lodGroupIndex, 0);
    EXPECT_EQ(NodeOf(*levels[1]).lodMask, 2u);
    EXPECT_EQ(Cull(*group).visible, 0) << "record 0's mask is always 0";
    group->SetEnabled(true);
    EXPECT_EQ(Cull(*group).visible, 1);

    // Deactivated: the renderers are drawn without LOD culling.
    group->GetGameObject().SetActive(false);
    // Unlike disabling, deactivating the object releases the renderers: they lose their group and
    // their mask becomes 0.
    EXPECT_EQ(group->GetLODGroupManagerIndex(), -1);
    EXPECT_EQ(NodeOf(*levels[2]).lodMask, 0u);
    EXPECT_EQ(levels[2]->GetLODGroup(), nullptr);
}

TEST_F(LODGroupTest, RemovingAGroupMovesTheLastRecordAndRewritesItsRenderers)
{
    LODGroup* first = MakeGroup(1.0f);
    MakeGroup(2.0f);
    LODGroup* third = MakeGroup(3.0f);
    // Saved now because levels holds the third group's cubes only until the next MakeGroup call.
    MeshRenderer* thirdLevel0 = levels[0];
    const int firstIndex = first->GetLODGroupManagerIndex();
    const int count = GetLODGroupManager()->GetRecordCount();
    EXPECT_EQ(third->GetLODGroupManagerIndex(), count - 1);
    first->SetEnabled(false);
    first->SetEnabled(true); // leaves, then joins again at the end
    // The last record fills the gap the first group leaves. With groups at 1, 2 and 3 and a count
    // of 4, the third moves to 1 and the first comes back at 3. The moved group's nodes must
    // follow, or its cubes would read another group's mask.
    EXPECT_EQ(third->GetLODGroupManagerIndex(), firstIndex);
    EXPECT_EQ(NodeOf(*thirdLevel0).lodGroupIndex, firstIndex);
    EXPECT_EQ(GetLODGroupManager()->GetRecord(firstIndex).group, third);
    EXPECT_EQ(first->GetLODGroupManagerIndex(), count - 1);
}

TEST_F(LODGroupTest, ARendererInTwoGroupsStaysWithTheFirstAndDestroyedRenderersLeaveTheGroup)
{
    LODGroup* group = MakeGroup(1.0f);
    Korva::GameObject* object = MakeGameObject("other group");
    LODGroup* other = AddComponent<LODGroup>(*object);
    // One entry already belongs to the first group and the other is null, so this group registers
    // nothing.
    other->SetLODs({Level(0.5f, {levels[0], nullptr})});
    other->PostLoad(0);
    EXPECT_EQ(levels[0]->GetLODGroup(), group);
    EXPECT_EQ(other->GetRegisteredRendererCount(), 0);

    EXPECT_EQ(group->GetRegisteredRendererCount(), 3);
    // From here levels[1] refers to a destroyed renderer and must not be used.
    DestroyObjectChecked(levels[1]->GetGameObjectPtr(), false);
    EXPECT_EQ(group->GetRegisteredRendererCount(), 2);
    // Unregistering walks the remaining renderers only.
    group->SetEnabled(false);
    // Disabling keeps the link from renderer to group; destroying the group clears it.
    EXPECT_EQ(levels[0]->GetLODGroup(), group);
    DestroyObjectChecked(group->GetGameObjectPtr(), false);
    EXPECT_EQ(levels[0]->GetLODGroup(), nullptr);
}

TEST_F(LODGroupTest, AFarGroupDrawsItsLowLevel)
{
    // Red, green and blue cubes for levels 0, 1 and 2.
    LODGroup* group = MakeGroup(1.2f / kView);
    // Runs the whole render path instead of the cull alone. Pixels hold red in the top byte and
    // alpha in the lowest, and at 12, beyond the last switch, only the black background is left.
    const struct
    {
        float viewedHeight;
        uint32_t pixel;
    } cases[] = {{1.2f, 0xFF0000FFu}, {2.5f, 0x00FF00FFu}, {5.0f, 0x0000FFFFu}, {12.0f, 0x000000FFu}};
    for (const auto& c : cases)
    {
        MoveGroup(*group, c.viewedHeight / kView);
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
        EXPECT_EQ(Pixel(8, 8), c.pixel) << c.viewedHeight;
    }
}
