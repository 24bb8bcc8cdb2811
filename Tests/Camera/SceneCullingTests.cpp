/*
 * Exercises the path from scene nodes to a camera's list of visible renderers: frustum, layer and
 * distance tests, visibility messages, deferred removals, dirty bounds and baked occlusion. The
 * scene tests add renderers to the shared scene, cull with a camera and compare the resulting
 * pointers in order, so a node's place in the table matters as well as its visibility. The
 * occlusion layer tests work below that, on descriptions written to bytes, loaded and queried.
 * Where the two meet, SceneSettings must hold the object list and the bytes before
 * PrepareOcclusionData arranges the node table, and the cull comes last.
 */
#include <memory>

#include "Platform/Occlusion/OcclusionCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"
#include "Tools/DataBuilder/OcclusionBake.h"

namespace
{
// Owns the test renderers while the scene refers to them by raw pointer, so their lifetime has to
// span everything the scene does with them.
class SceneCullingTest : public CameraObjectTest
{
protected:
    // A camera at the origin looking down +z (60 degrees, aspect 2,
    // near 0.3, far 100).
    Camera* Eye()
    {
        Camera* camera = MakeCamera("eye");
        camera->SetFar(100);
        // The tests that use this camera bake no data, so with the flag on they also cover
        // occlusion culling that has nothing to work with.
        camera->SetUseOcclusionCulling(true);
        return camera;
    }
    TestRenderer* Add(const Vector3f& center, float halfSize = 0.5f, int layer = 0)
    {
        // The vector holds pointers, not renderers, so when it grows the renderers stay where they
        // are and the addresses given to the scene and to the test remain valid.
        renderers.emplace_back(new TestRenderer(AABB(center, Vector3f(halfSize, halfSize, halfSize)), layer));
        GetScene().AddRenderer(renderers.back().get());
        return renderers.back().get();
    }
    // The renderers seen by one cull of the camera.
    std::vector<BaseRenderer*> Cull(Camera& camera)
    {
        // The output is fresh for each call, so nothing from an earlier cull can leak into the
        // comparison. The order of visibleNodes is kept, and the tests rely on it.
        CameraCullOutput out;
        camera.CullForRenderManager(out);
        std::vector<BaseRenderer*> seen;
        for (const VisibleNode& node : out.visibleNodes)
            seen.push_back(node.renderer);
        return seen;
    }
    void TearDown() override
    {
        // The base class tears down first, while the renderers the scene was given still exist.
        // Clearing the vector before that would leave the scene with dangling pointers during the
        // base teardown.
        CameraObjectTest::TearDown();
        renderers.clear();
    }
    std::vector<std::unique_ptr<TestRenderer>> renderers;
};
} // namespace

TEST_F(SceneCullingTest, FrustumCullingKeepsBoxesInsideThePlanesOnVisibleLayers)
{
    // At 60 degrees and aspect 2 the view at z = 10 is about 5.8 high and 11.5 wide to each side
    // of the axis, so the box at x = -60 is far outside.
    Camera* camera = Eye();
    TestRenderer* ahead = Add(Vector3f(0, 0, 10));
    TestRenderer* behind = Add(Vector3f(0, 0, -10));
    TestRenderer* farAway = Add(Vector3f(0, 0, 150));
    // Half size 2 makes this box span z 98 to 102. It crosses the far plane at 100 and is kept,
    // while the box around z = 150 lies wholly beyond it and is dropped.
    TestRenderer* straddlingFar = Add(Vector3f(0, 0, 100), 2);
    TestRenderer* leftOut = Add(Vector3f(-60, 0, 10));
    // Same place and size as the first box, so the layer is the one thing that can tell the two
    // apart once the mask changes.
    TestRenderer* otherLayer = Add(Vector3f(0, 0, 10), 0.5f, 3);
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{ahead, straddlingFar, otherLayer}));
    // Clears bit 3 and leaves the other 31 layers visible, so just the renderer on layer 3 drops
    // out.
    camera->SetCullingMask(~(1u << 3));
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{ahead, straddlingFar}));
    (void)behind, (void)farAway, (void)leftOut;
}

TEST_F(SceneCullingTest, LayerDistancesCullPlanarOrSpherical)
{
    Camera* camera = Eye();
    // Half size 0.5 gives this box z 7.5 to 8.5. It stays inside each of the distances tried below
    // and acts as the control for layer 2.
    TestRenderer* near = Add(Vector3f(0, 0, 8), 0.5f, 2);
    // The box spans z 11.5 to 12.5, and its centre is sqrt(3*3 + 12*12), about 12.37, from the
    // camera. The planar test is decided by the first figure, the spherical one by the second.
    TestRenderer* mid = Add(Vector3f(3, 0, 12), 0.5f, 2);
    TestRenderer* defaultLayer = Add(Vector3f(0, 0, 50));
    // A zero entry sets no limit of its own: the default layer's box at z = 50 passes in each cull
    // here, held just by the camera's far plane at 100.
    float distances[32] = {};
    distances[2] = 12.0f;
    camera->SetLayerCullDistances(distances, 32);
    // Planar: the layer's far plane at 12 still cuts through mid's box.
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{near, mid, defaultLayer}));
    // The near face of mid is at 11.5, so a layer plane at 11 no longer reaches the box, where 12
    // still did.
    distances[2] = 11.0f;
    camera->SetLayerCullDistances(distances, 32);
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{near, defaultLayer}));
    // Spherical: the distance of mid's centre is about 12.4.
    camera->SetLayerCullSpherical(true);
    // The limits 12.3 and 12.5 bracket the centre's 12.37. Both are greater than the box's near
    // face at 11.5, so a planar test would keep the box both times and could not give the two
    // different answers.
    distances[2] = 12.3f;
    camera->SetLayerCullDistances(distances, 32);
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{near, defaultLayer}));
    distances[2] = 12.5f;
    camera->SetLayerCullDistances(distances, 32);
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{near, mid, defaultLayer}));
}

TEST_F(SceneCullingTest, VisibilityMessagesComeOncePerFrameAndInvisibleTwoFramesLater)
{
    // Each frame is an UpdateVisibilityHistory call followed by that frame's culls. The message
    // for becoming visible is sent during a cull, the one for becoming invisible during the
    // history update, so the order of these calls is what the test checks.
    Camera* a = Eye();
    Camera* b = MakeCamera("second");
    TestRenderer* r = Add(Vector3f(0, 0, 10));
    Scene& scene = GetScene();
    // Frame 1: two cameras see it, one "OnBecameVisible".
    scene.UpdateVisibilityHistory();
    Cull(*a);
    Cull(*b);
    EXPECT_EQ(r->events, (std::vector<std::string>{"visible"}));
    // Frame 2: still visible, no new message; frame 3: not culled by anyone;
    // frame 4 starts with "OnBecameInvisible".
    scene.UpdateVisibilityHistory();
    Cull(*a);
    // Frame 3 starts here and has no cull. The renderer was still seen in frame 2, so no message
    // may come yet.
    scene.UpdateVisibilityHistory();
    EXPECT_EQ(r->events.size(), 1u);
    scene.UpdateVisibilityHistory();
    EXPECT_EQ(r->events, (std::vector<std::string>{"visible", "invisible"}));
    // A further frame without a cull must not repeat the invisible message.
    scene.UpdateVisibilityHistory();
    EXPECT_EQ(r->events.size(), 2u);
}

TEST_F(SceneCullingTest, RemovalsDuringALockedStretchWaitAndInvalidHandlesAreRefused)
{
    Scene& scene = GetScene();
    // The handles are 0, 1 and 2 in order of adding, which is why 0 below names a and why c is the
    // last node.
    TestRenderer* a = Add(Vector3f(0, 0, 10));
    TestRenderer* b = Add(Vector3f(0, 0, 11));
    TestRenderer* c = Add(Vector3f(0, 0, 12));
    scene.SetLocked(true);
    EXPECT_EQ(scene.AddRenderer(a), -1) << "no additions while locked";
    // The removed renderer is returned at once although its node stays in the table until the
    // pending removals are applied. Moving nodes during the locked stretch would change handles
    // that are in use.
    EXPECT_EQ(scene.RemoveRenderer(0), a);
    EXPECT_EQ(scene.GetNodeCount(), 3) << "deferred";
    // Unlocking alone does not compact the table. The next cull still lists b before c; had the
    // removal been applied, c would already sit in slot 0.
    scene.SetLocked(false);
    // A node waiting for removal no longer passes the filter.
    EXPECT_EQ(Cull(*Eye()), (std::vector<BaseRenderer*>{b, c}));
    // The hole at 0 is filled from the end instead of shifting the rest, so a removal changes the
    // handle of one other node: c goes from 2 to 0 and b keeps 1.
    scene.ApplyPendingRemovals();
    ASSERT_EQ(scene.GetNodeCount(), 2);
    EXPECT_EQ(c->GetSceneHandle(), 0) << "the last node moved into the hole";
    LogCapture log;
    // Two nodes are left, so 7 is out of range. The call must log and return null without touching
    // the table.
    EXPECT_EQ(scene.RemoveRenderer(7), nullptr);
    EXPECT_TRUE(log.Contains("Invalid SceneHandle"));
}

TEST_F(SceneCullingTest, DirtyBoundsAreRefreshedBeforeTheCull)
{
    Camera* camera = Eye();
    TestRenderer* r = Add(Vector3f(0, 0, -10));
    EXPECT_TRUE(Cull(*camera).empty());
    // Writing the bounds on the renderer does not tell the scene, which was last given the box at
    // z = -10. The dirty mark makes the next cull fetch the new box.
    r->m_Bounds.m_Center = Vector3f(0, 0, 10);
    GetScene().MarkBoundsDirty(r->GetSceneHandle());
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{r}));
}

// ---- the occlusion layer

namespace
{
// Two cells split at z = 0 (the camera's is z < 0); a wall from z 4 to 5
// hides what lies behind it as seen from the first cell, but not the
// view out past its edge.
OcclusionDataDescription TwoCells()
{
    // User ids are positions in the settings' renderer list. Object 0 is behind the wall, object 1
    // lies far to the side, and object 2 stands between the camera's cell and the wall.
    OcclusionDataDescription d;
    d.objectUserIDs = {0, 1, 2};
    d.objectBounds = {{Vector3f(-0.5f, -0.5f, 9.5f), Vector3f(0.5f, 0.5f, 10.5f)},
                      {Vector3f(19.5f, -0.5f, 9.5f), Vector3f(20.5f, 0.5f, 10.5f)},
                      {Vector3f(-0.5f, -0.5f, 1.5f), Vector3f(0.5f, 0.5f, 2.5f)}};
    OcclusionDataDescription::Cell front;
    front.bounds = {Vector3f(-50, -50, -50), Vector3f(50, 50, 0)};
    // The cell lists object 0 as visible although the wall covers it, so hiding it is left to the
    // occluder test at cull time and not to this list.
    front.visibleObjects = {0, 1, 2};
    front.occluders = {{Vector3f(-5, -5, 4), Vector3f(5, 5, 5)}};
    OcclusionDataDescription::Cell back;
    back.bounds = {Vector3f(-50, -50, 0), Vector3f(50, 50, 50)};
    back.visibleObjects = {0};
    d.cells = {front, back};
    d.gateUserIDs = {3};
    d.gateBounds = {{Vector3f(-1, -1, 7), Vector3f(1, 1, 7.5f)}};
    return d;
}

OcclusionVisibility VisibilityAt(const Vector3f& camera, const std::vector<OcclusionBox>& occluders)
{
    // Fills in the camera and occluders by hand, without loaded data or a query, so a failure
    // points at the box test itself.
    OcclusionVisibility v;
    v.cameraPosition = camera;
    v.occluders = occluders;
    return v;
}
} // namespace

TEST(OcclusionLayer, ABoxIsHiddenOnlyWhenEveryLineToItCrossesAnOccluder)
{
    // From the origin the wall's near face gives the wider shadow: its edge at x = 5, z = 4 has
    // slope 1.25, which reaches x = 11.25 at z = 9. The box from 12 to 14 has a corner at slope
    // 12/9, about 1.33, and is seen. The box from 8 to 10 peaks at 10/9, about 1.11, and is
    // hidden.
    const std::vector<OcclusionBox> wall = {{Vector3f(-5, -5, 4), Vector3f(5, 5, 5)}};
    const struct
    {
        const char* what;
        Vector3f min, max;
        bool visible;
    } cases[] = {
        {"right behind the wall", Vector3f(-1, -1, 9), Vector3f(1, 1, 10), false},
        {"in front of the wall", Vector3f(-1, -1, 1), Vector3f(1, 1, 2), true},
        {"behind, but reaching past its shadow", Vector3f(12, -1, 9), Vector3f(14, 1, 10), true},
        {"off to the side yet still in its shadow", Vector3f(8, -1, 9), Vector3f(10, 1, 10), false},
        {"wider than the wall's shadow", Vector3f(-20, -1, 9), Vector3f(20, 1, 10), true},
        {"straddling the wall", Vector3f(-1, -1, 3), Vector3f(1, 1, 9), true},
    };
    const OcclusionVisibility v = VisibilityAt(Vector3f(0, 0, 0), wall);
    for (const auto& c : cases)
        EXPECT_EQ(OcclusionIsBoxVisible(v, c.min, c.max), c.visible) << c.what;
    // Seen from behind the wall the same box is in the open.
    EXPECT_TRUE(OcclusionIsBoxVisible(VisibilityAt(Vector3f(0, 0, 20), {}), Vector3f(-1, -1, 9), Vector3f(1, 1, 10)));
}

TEST(OcclusionLayer, DataRoundTripsAndBadBytesAreRefused)
{
    // Writes and reloads the two-cell description, then checks that the loader refuses input
    // shorter than it claims to be.
    const std::vector<uint8_t> bytes = WriteOcclusionData(TwoCells());
    OcclusionData* data = OcclusionLoadData(bytes.data(), bytes.size());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(OcclusionObjectCount(data), 3);
    EXPECT_EQ(OcclusionGateCount(data), 1);
    EXPECT_EQ(OcclusionClusterCount(data), 2);
    EXPECT_EQ(OcclusionGateUserID(data, 0), 3);
    // The size is in bytes: one gate needs one bit, and the vector is made of whole 32-bit words.
    EXPECT_EQ(OcclusionGateVectorSize(data), 4u);
    EXPECT_EQ(OcclusionDataSize(data), bytes.size());
    EXPECT_FALSE(OcclusionIsOutdated(data));
    // The caller owns what OcclusionLoadData returned and has to free it.
    OcclusionFreeData(data);
    // The cuts cover no bytes at all, an end before the object count at offset 8, an end in the
    // middle, and a single missing byte.
    for (size_t cut : {size_t(0), size_t(7), bytes.size() / 2, bytes.size() - 1})
        EXPECT_EQ(OcclusionLoadData(bytes.data(), cut), nullptr) << "cut at " << cut;
    std::vector<uint8_t> overclaimed = bytes;
    // The length is unchanged while the count now claims more objects than the bytes hold, so the
    // loader has to check counts against the size before it reads the entries.
    overclaimed[8] = 0xFF; // the object count
    EXPECT_EQ(OcclusionLoadData(overclaimed.data(), overclaimed.size()), nullptr);
}

TEST_F(SceneCullingTest, BakedDataHidesStaticAndDynamicBoxesAndCullingFallsBackOutsideItsCells)
{
    // The three baked renderers: one behind the wall, one off to the side
    // out of view, one in front of the wall; a dynamic one behind the wall
    // and a dynamic one in the open.
    TestRenderer* hidden = Add(Vector3f(0, 0, 10));
    TestRenderer* aside = Add(Vector3f(20, 0, 10));
    TestRenderer* front = Add(Vector3f(0, 0, 2));
    // The look-up below is a lambda without captures, which can reach this map because it is
    // static. Being static it outlives the test, so it is assigned afresh here instead of being
    // filled by its initialiser.
    static std::map<int32_t, BaseRenderer*> s_ByID;
    s_ByID = {{101, hidden}, {102, aside}, {103, front}};
    SetRendererFromObjectFunction([](int32_t id) { return s_ByID.count(id) ? s_ByID[id] : nullptr; });
    SceneSettings* settings = MakeManager<SceneSettings>(kSceneSettings);
    // Entry i of this list belongs to the baked object with user id i: 101 is the box behind the
    // wall, 102 the one aside, 103 the one in front.
    settings->SetPVSObjects({101, 102, 103});
    settings->SetOcclusionBytes(WriteOcclusionData(TwoCells()));
    TestRenderer* dynamicHidden = Add(Vector3f(0.5f, 0, 12));
    // This box just reaches into view: its far side is 4.5 in front of the camera, where the
    // frustum's top is at about 2.6, and its lower edge is at 2.5.
    TestRenderer* dynamicOpen = Add(Vector3f(0, 3, 3));

    // At z = -1 the camera is clearly inside the first cell. The origin would lie on the plane
    // that both cells share.
    Camera* camera = MakeCamera("eye", Vector3f(0, 0, -1));
    camera->SetFar(100);
    GetScene().PrepareOcclusionData();
    ASSERT_NE(GetScene().GetOcclusionData(), nullptr);
    EXPECT_EQ(GetScene().GetStaticNodeCount(), 3);
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{front, dynamicOpen}));
    // Without occlusion culling the camera sees everything in its frustum.
    camera->SetUseOcclusionCulling(false);
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{hidden, front, dynamicHidden, dynamicOpen}));
    // Outside every cell the kit answers that it cannot help: frustum
    // culling, the same answer as without the data.
    camera->SetUseOcclusionCulling(true);
    // The cells end at z = -50, so -80 is outside both. From there the box at x = 20 is 90 away,
    // where the view is about 104 wide to each side, so it enters the result as well.
    TransformOf(camera->GetGameObject())->SetPosition(Vector3f(0, 0, -80));
    camera->OnTransformChanged();
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{hidden, aside, front, dynamicHidden, dynamicOpen}));

    // A removed baked renderer leaves a placeholder: the table keeps its
    // static part.
    GetScene().RemoveRenderer(hidden->GetSceneHandle());
    EXPECT_EQ(GetScene().GetStaticNodeCount(), 3);
    // A baked node cannot be filled from the end as a dynamic one is, because its index has to
    // keep matching the baked object. The slot stays and loses its renderer.
    EXPECT_EQ(GetScene().GetNodes()[0].renderer, nullptr);
    // Uninstalls the look-up so that later tests do not resolve ids through this map, whose
    // renderers are about to be destroyed.
    SetRendererFromObjectFunction(nullptr);
}

// The baked renderer list names loaded renderer objects by instance id: with
// no look-up installed the scene finds them itself, so they become its static
// nodes in the data's order; an id of an object that is no renderer leaves a
// placeholder. Culling then answers from the baked data.
TEST_F(SceneCullingTest, BakedEntriesFindTheirLoadedRendererObjects)
{
    // Builds a real renderer: a unit quad facing along z as the mesh, and a game object that
    // places it. Unlike TestRenderer it has an instance id by which the scene can find it.
    auto makeRenderer = [this](const char* name, const Vector3f& position)
    {
        Mesh* mesh = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        const Vector3f corners[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        mesh->SetVertices(corners, 4);
        const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
        Korva::GameObject* owner = MakeGameObject(name);
        TransformOf(*owner)->SetPosition(position);
        MeshRenderer* r = AddComponent<MeshRenderer>(*owner);
        r->SetSharedMesh(PPtr<Mesh>(mesh));
        return r;
    };
    // The creation order front, hidden, aside differs on purpose from the baked order hidden,
    // aside, front, so the handles checked below show that the nodes were rearranged.
    MeshRenderer* front = makeRenderer("front", Vector3f(0, 0, 2));
    MeshRenderer* hidden = makeRenderer("hidden", Vector3f(0, 0, 10));
    MeshRenderer* aside = makeRenderer("aside", Vector3f(20, 0, 10));
    // The renderers must have scene nodes before the baked list is applied. The count taken next
    // then shows whether they are moved or added a second time.
    PrepareRenderersForFrame();
    ASSERT_GE(front->GetSceneHandle(), 0);
    const int rendererNodes = GetScene().GetNodeCount();
    Korva::GameObject* plain = MakeGameObject("no renderer");

    SceneSettings* settings = MakeManager<SceneSettings>(kSceneSettings);
    // Kit objects 0, 1, 2 are entries 0, 1, 2: hidden, aside, front; a fourth
    // names the plain game object.
    settings->SetPVSObjects(
        {hidden->GetInstanceID(), aside->GetInstanceID(), front->GetInstanceID(), plain->GetInstanceID()});
    OcclusionDataDescription d = TwoCells();
    // User id 3 points at the fourth list entry. Object count and list length grow together, and
    // both cells list the new object so that the data stays consistent.
    d.objectUserIDs.push_back(3);
    d.objectBounds.push_back({Vector3f(0, 0, 30), Vector3f(1, 1, 31)});
    for (OcclusionDataDescription::Cell& cell : d.cells)
        cell.visibleObjects.push_back(3);
    settings->SetOcclusionBytes(WriteOcclusionData(d));
    Camera* camera = MakeCamera("eye", Vector3f(0, 0, -1));
    camera->SetFar(100);
    GetScene().PrepareOcclusionData();
    ASSERT_EQ(GetScene().GetStaticNodeCount(), 4);
    const RendererNode* nodes = GetScene().GetNodes();
    EXPECT_EQ(nodes[0].renderer, static_cast<BaseRenderer*>(hidden));
    EXPECT_EQ(nodes[1].renderer, static_cast<BaseRenderer*>(aside));
    EXPECT_EQ(nodes[2].renderer, static_cast<BaseRenderer*>(front));
    EXPECT_EQ(nodes[3].renderer, nullptr);
    EXPECT_EQ(hidden->GetSceneHandle(), 0);
    EXPECT_EQ(front->GetSceneHandle(), 2);
    // The three renderers keep one node each and change places, so the table grows by a single
    // node.
    EXPECT_EQ(GetScene().GetNodeCount(), rendererNodes + 1) << "only the plain object's entry is a placeholder";
    EXPECT_EQ(Cull(*camera), (std::vector<BaseRenderer*>{front}));
}

TEST_F(SceneCullingTest, OutdatedOcclusionDataIsDroppedWithAWarning)
{
    SceneSettings* settings = MakeManager<SceneSettings>(kSceneSettings);
    OcclusionDataDescription old = TwoCells();
    // Makes the writer mark its output as the outdated format. The settings must then hold no
    // data, so that culling does not use it.
    old.outdatedFormat = true;
    LogCapture log;
    settings->SetOcclusionBytes(WriteOcclusionData(old));
    EXPECT_EQ(settings->GetOcclusionData(), nullptr);
    EXPECT_TRUE(log.Contains("Loading deprecated Occlusion Culling is not supported"));
}

TEST(OcclusionLayer, AClosedPortalHidesWhatLiesBehindItAndAnOpenOneDoesNot)
{
    // One cell without occluders and one portal across the view.
    OcclusionDataDescription d;
    // Without occluders in the cell, the gate is the one thing that can hide a box.
    OcclusionDataDescription::Cell cell;
    cell.bounds = {Vector3f(-50, -50, -50), Vector3f(50, 50, 50)};
    d.cells = {cell};
    d.gateUserIDs = {0};
    d.gateBounds = {{Vector3f(-1, -1, 7), Vector3f(1, 1, 7.5f)}};
    const std::vector<uint8_t> bytes = WriteOcclusionData(d);
    OcclusionData* data = OcclusionLoadData(bytes.data(), bytes.size());
    ASSERT_NE(data, nullptr);
    // The vector size is in bytes, hence the division by 4 to get words. Zero bits mean closed
    // gates, so the first query sees the portal shut.
    std::vector<uint32_t> gates(OcclusionGateVectorSize(data) / 4, 0);
    OcclusionQuery query;
    query.data = data;
    // The query borrows this memory, so the vector must outlive it and must not be resized while
    // the query is in use.
    query.gates.words = gates.data();
    query.gates.gateCount = OcclusionGateCount(data);
    OcclusionCameraTransform camera;
    camera.position = Vector3f(0, 0, 0);
    OcclusionVisibility visibility;
    // The corners have slope 0.2/8 = 0.025, well inside the gate's 1/7, about 0.14, so a closed
    // gate covers the whole box.
    const Vector3f behindMin(-0.2f, -0.2f, 8), behindMax(0.2f, 0.2f, 8.5f);
    ASSERT_EQ(OcclusionQueryPortalVisibility(query, 0, visibility, camera), int(kOcclusionQueryOK));
    EXPECT_FALSE(OcclusionIsBoxVisible(visibility, behindMin, behindMax)) << "closed";
    EXPECT_TRUE(OcclusionIsBoxVisible(visibility, Vector3f(-0.2f, -0.2f, 3), Vector3f(0.2f, 0.2f, 4))) << "in front";
    // The box test reads the visibility that a query has filled in, so a change of gate state is
    // followed by a new query.
    query.gates.SetOpen(0, true);
    OcclusionQueryPortalVisibility(query, 0, visibility, camera);
    EXPECT_TRUE(OcclusionIsBoxVisible(visibility, behindMin, behindMax)) << "open";
    OcclusionFreeData(data);
}

TEST_F(SceneCullingTest, SceneSettingsStoreTheBakedBytesAndReloadThemWhenRead)
{
    SceneSettings* settings = MakeManager<SceneSettings>(kSceneSettings);
    // Null entries are enough here: the list has three of them to match the three objects in the
    // bytes, and nothing is resolved.
    settings->SetPVSObjects({0, 0, 0});
    settings->SetOcclusionBytes(WriteOcclusionData(TwoCells()));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*settings, bytes, 0);
    SceneSettings* read = MakeManager<SceneSettings>(kSceneSettings);
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0));
    // The loaded data is built from the stored bytes during the read; no SetOcclusionBytes call
    // has been made on this object.
    ASSERT_NE(read->GetOcclusionData(), nullptr);
    EXPECT_EQ(OcclusionObjectCount(read->GetOcclusionData()), 3);
    EXPECT_EQ(read->GetPVSObjects().size(), 3u);
    TypeTree tree;
    GenerateTypeTree(*read, tree, 0);
    const TypeTree* data = FindTypeTreeNode(tree, "m_PVSData.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data->m_Type.c_str(), "UInt8");
    EXPECT_NE(FindTypeTreeNode(tree, "m_PVSObjectsArray.Array.data.m_PathID"), nullptr);
    // Bytes that are not occlusion data leave none, with an error.
    LogCapture log;
    // The object already holds good data at this point. Refused bytes must clear it and not leave
    // the earlier data in place.
    read->SetOcclusionBytes({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(read->GetOcclusionData(), nullptr);
    EXPECT_TRUE(log.Contains("The baked occlusion data could not be read"));
}

namespace
{
DescriptionAssignment BakeLine(const char* kind, std::vector<const char*> numbers, int line)
{
    // Builds a list assignment whose numbers are still text, which lets a case give the wrong
    // count or order of values.
    DescriptionAssignment a;
    a.fieldPath = std::string("occlusion.") + kind;
    a.value.kind = DescriptionValue::kList;
    for (const char* n : numbers)
    {
        DescriptionValue item;
        item.kind = DescriptionValue::kNumber;
        item.text = n;
        a.value.items.push_back(item);
    }
    a.line = line;
    return a;
}
} // namespace

// The data builder's occlusion lines of a SceneSettings become its baked
// bytes: objects by the renderer list's order, each cell seeing them all with
// its occluders. Lines that do not make whole data are refused.
TEST_F(SceneCullingTest, TheBuildersOcclusionLinesBecomeTheSettingsBakedData)
{
    SceneSettings* settings = MakeManager<SceneSettings>(kSceneSettings);
    settings->SetPVSObjects({0, 0});
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    // Turns the current settings into an editable field tree by writing and re-reading them. The
    // result goes through a reference because a fatal assertion needs a function that returns
    // void.
    auto fieldsOf = [&](TypeTreeValue& root)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(*settings, bytes, 0);
        size_t position = 0;
        ASSERT_TRUE(ReadTypeTreeValue(tree, bytes.data(), bytes.size(), position, root));
    };
    const char* box[] = {"-1", "-1", "9", "1", "1", "11"};
    const char* cell[] = {"-50", "-50", "-50", "50", "50", "0"};
    const char* wall[] = {"-5", "-5", "4", "5", "5", "5"};
    // Objects get their ids in the order they are added, and an occluder goes to the cell added
    // before it, so the order of these lines carries meaning.
    OcclusionBake bake;
    std::string error;
    ASSERT_TRUE(bake.Add(BakeLine("object", {box, box + 6}, 3), error)) << error;
    ASSERT_TRUE(bake.Add(BakeLine("object", {"19", "-1", "9", "21", "1", "11"}, 4), error)) << error;
    ASSERT_TRUE(bake.Add(BakeLine("cell", {cell, cell + 6}, 5), error)) << error;
    ASSERT_TRUE(bake.Add(BakeLine("occluder", {wall, wall + 6}, 6), error)) << error;
    EXPECT_EQ(bake.GetFirstLine(), 3);
    TypeTreeValue root;
    fieldsOf(root);
    // The bake changes just the field tree. The tree is then written to bytes and read back into
    // the settings, which is what loads the occlusion data.
    ASSERT_TRUE(bake.WriteInto(root, error)) << error;
    std::vector<uint8_t> changed;
    WriteTypeTreeValue(root, changed);
    dynamic_array<uint8_t> input(kMemTempAlloc);
    input.assign(changed.begin(), changed.end());
    ASSERT_TRUE(ReadObjectFromVector(*settings, input, 0));
    const OcclusionData* data = settings->GetOcclusionData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(OcclusionObjectCount(data), 2);
    EXPECT_EQ(OcclusionClusterCount(data), 1);
    EXPECT_EQ(OcclusionObjectUserID(data, 1), 1);
    // The same bytes as the kit's writer gives for the data spelled out.
    OcclusionDataDescription expected;
    expected.objectUserIDs = {0, 1};
    expected.objectBounds = {{Vector3f(-1, -1, 9), Vector3f(1, 1, 11)}, {Vector3f(19, -1, 9), Vector3f(21, 1, 11)}};
    OcclusionDataDescription::Cell only;
    only.bounds = {Vector3f(-50, -50, -50), Vector3f(50, 50, 0)};
    // The second object lies off to the side and is still listed, since a baked cell sees each
    // object and leaves hiding to its occluders.
    only.visibleObjects = {0, 1};
    only.occluders = {{Vector3f(-5, -5, 4), Vector3f(5, 5, 5)}};
    expected.cells = {only};
    const std::vector<uint8_t> written(OcclusionDataBytes(data), OcclusionDataBytes(data) + OcclusionDataSize(data));
    EXPECT_EQ(written, WriteOcclusionData(expected));

    // Two objects match the two list entries in the last case, so the missing cell is what gets
    // reported. The case before it has a cell and fails on the count, 1 against 2.
    const struct
    {
        std::vector<DescriptionAssignment> lines;
        const char* error;
    } refused[] = {
        {{BakeLine("occluder", {wall, wall + 6}, 2)}, "an occluder belongs to a cell"},
        {{BakeLine("cell", {"0", "0", "0", "1", "1"}, 2)}, "six numbers"},
        {{BakeLine("cell", {"2", "0", "0", "1", "1", "1"}, 2)}, "minimum lies above its maximum"},
        {{BakeLine("portal", {cell, cell + 6}, 2)}, "unknown occlusion line 'occlusion.portal'"},
        {{BakeLine("object", {box, box + 6}, 2), BakeLine("cell", {cell, cell + 6}, 3)},
         "the occlusion data bounds 1 objects, m_PVSObjectsArray names 2"},
        {{BakeLine("object", {box, box + 6}, 2), BakeLine("object", {box, box + 6}, 3)},
         "occlusion data needs at least one cell"},
    };
    for (const auto& c : refused)
    {
        OcclusionBake b;
        std::string message;
        bool added = true;
        // Stops adding at the first refused line, so the message of that line is not overwritten
        // by a later one.
        for (const DescriptionAssignment& line : c.lines)
            added = added && b.Add(line, message);
        // Lines that are accepted one by one can still be incomplete together. In that case
        // WriteInto has to refuse them and supply the message.
        if (added)
        {
            TypeTreeValue fields;
            fieldsOf(fields);
            EXPECT_FALSE(b.WriteInto(fields, message)) << c.error;
        }
        EXPECT_NE(message.find(c.error), std::string::npos) << "got: " << message;
    }
}
