#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/PatchMeshes.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
const int kSeamDrawSize = 256;

// One bumpy continuous surface over a 2 x 2 grid of tiles (x and y in
// tiles).
float SeamDrawHills(float x, float y)
{
    return 0.5f + 0.25f * std::sin(x * 23.0f) * std::sin(y * 19.0f) + 0.2f * std::sin(x * 61.0f + y * 47.0f);
}

// A 256 x 256 colour and depth target on a true ES 2.0 context, made once.
class TerrainPatchDrawTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        s_Ready = CreateOffscreenTarget(kSeamDrawSize, kSeamDrawSize, OffscreenDepth::kDepth16, &s_Target, &error);
        s_Error = error;
        if (!s_Ready)
            return;
        StartTerrainEngine();
        GfxDeviceGLES20* device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
        SetGfxDevice(device);
        device->SetMainFramebuffer(s_Target.framebuffer);
    }
    void SetUp() override { ASSERT_TRUE(s_Ready) << s_Error; }
    void TearDown() override { DestroyTerrainTestObjects(); }

    static OffscreenTarget s_Target;
    static bool s_Ready;
    static std::string s_Error;
};
OffscreenTarget TerrainPatchDrawTest::s_Target;
bool TerrainPatchDrawTest::s_Ready = false;
std::string TerrainPatchDrawTest::s_Error;

// Pixels of the background (pure red) left in the frame.
int SeamDrawBackgroundPixels()
{
    std::vector<uint8_t> rgba(size_t(kSeamDrawSize) * kSeamDrawSize * 4);
    glReadPixels(0, 0, kSeamDrawSize, kSeamDrawSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        n += rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 0;
    return n;
}
} // namespace

// Four tiles of one surface, balanced to one level across the tile borders
// for a camera low over one corner, drawn in white on red from high above
// the middle looking steeply down, so that the whole view shows the ground:
// no background pixel shows through, on the tile borders or anywhere else.
// The same patches with their edges left unstitched do show cracks, which
// proves the frame would show a seam.
TEST_F(TerrainPatchDrawTest, TwoByTwoTilesDrawWithNoSeamPixels)
{
    TerrainCameraView view;
    view.position = Vector3f(4, 30, 4);
    view.pixelHeight = 600;
    TerrainTileGrid grid(30, &SeamDrawHills, view, 30.0f);
    TerrainPatchRenderer* const* renderers = grid.renderers;
    std::vector<TerrainPatchDraw>* draws = grid.draws;
    std::vector<int> levels;
    for (int i = 0; i < 4; ++i)
        for (const TerrainPatchDraw& d : draws[i])
            levels.push_back(renderers[i]->GetNodes()[size_t(d.node)].level);
    ASSERT_LT(*std::min_element(levels.begin(), levels.end()), *std::max_element(levels.begin(), levels.end()))
        << "the frame mixes levels of detail";

    Korva::GameObject& eye = MakeTerrainTestObject("Seam Camera", Vector3f(64, 70, 55));
    Camera* camera = static_cast<Camera*>(AddComponentByClassID(eye, Camera::GetClassIDStatic(), nullptr, nullptr));
    ASSERT_NE(nullptr, camera);
    static_cast<Transform*>(eye.GetTransformPtr())->SetLocalEulerAngles(Vector3f(80, 0, 0));
    camera->SetAspect(1);
    camera->SetFar(500);
    Korva::Material* white = Korva::Material::CreateMaterialFromString(
        "Shader \"Test/SeamWhite\" { SubShader { Pass { Cull Off ZTest LEqual SetTexture [_Dummy] { constantColor "
        "(1,1,1,1) combine constant } } } }",
        0);
    ASSERT_NE(nullptr, white);
    GfxDevice& device = GetGfxDevice();

    auto drawFrame = [&]() {
        device.SetViewport(0, 0, kSeamDrawSize, kSeamDrawSize);
        const float red[4] = {1, 0, 0, 1};
        device.Clear(kGfxClearAll, red, 1, 0);
        device.SetProjectionMatrix(camera->GetProjectionMatrix());
        device.SetViewMatrix(camera->GetWorldToCameraMatrix());
        for (int i = 0; i < 4; ++i)
        {
            Matrix4x4f matrix;
            matrix.SetTranslate(renderers[i]->GetPosition());
            for (const TerrainPatchDraw& d : draws[i])
            {
                QuadTreeNode& node = renderers[i]->GetNodes()[size_t(d.node)];
                VBO* vbo = renderers[i]->PrepareNodeBuffers(node);
                ASSERT_NE(nullptr, vbo);
                device.SetWorldMatrix(matrix);
                const VertexChannelMap* channels = white->SetPass(0);
                ASSERT_NE(nullptr, channels);
                const SubMesh& range = node.drawRange;
                vbo->DrawVBO(*channels, range.firstByte, range.indexCount, range.topology, range.firstVertex,
                             range.vertexCount);
            }
        }
        glFinish();
    };
    drawFrame();
    EXPECT_EQ(0, SeamDrawBackgroundPixels());

    // The same patches with every edge drawn unstitched.
    for (int i = 0; i < 4; ++i)
        for (const TerrainPatchDraw& d : draws[i])
        {
            QuadTreeNode& node = renderers[i]->GetNodes()[size_t(d.node)];
            node.edgeMask = 0;
            node.flags |= QuadTreeNode::kFlagRebuildIndices;
        }
    drawFrame();
    EXPECT_GT(SeamDrawBackgroundPixels(), 0);

    DeleteObject(white);
}

// Each queued patch carries the terrain's lightmap index, so a lightmapped
// terrain draws with its lightmap.
TEST_F(TerrainPatchDrawTest, QueuedPatchesCarryTheLightmapIndex)
{
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        CreateObjectFromClassID(ScriptMapper::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    SetGameManagerAtIndex(kScriptMapper, mapper);
    Shader* diffuse =
        static_cast<Shader*>(CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_TRUE(diffuse->SetShaderText("Shader \"Diffuse\" { SubShader { Pass { SetTexture [_MainTex] { combine "
                                       "texture } } } }"));
    mapper->AddShader(diffuse, "Diffuse");
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), &SeamDrawHills);
    {
        TerrainPatchRenderer renderer(PPtr<TerrainData>(data), Vector3f(0, 0, 0), 3);
        TerrainCameraView view;
        view.position = Vector3f(16, 20, 16);
        view.pixelHeight = 600;
        // Base map distance 0: every patch draws once with the base map.
        renderer.SelectPatches(view, 0, 5.0f, 0.0f);
        std::vector<TerrainPatchDraw> draws;
        renderer.Render(draws);
        ASSERT_FALSE(draws.empty());
        IntermediateRenderers& queued = GetSceneIntermediateRenderers();
        queued.Resize(0);
        EXPECT_GT(renderer.QueueDraws(draws, nullptr, 13, false, nullptr), 0);
        ASSERT_EQ(draws.size(), queued.GetCount());
        for (size_t i = 0; i < queued.GetCount(); ++i)
        {
            EXPECT_EQ(3, queued.GetNodes()[i].renderer->GetLightmapIndexInt());
            EXPECT_EQ(13, queued.GetNodes()[i].layer);
        }
        queued.Resize(0);
    }
    SetGameManagerAtIndex(kScriptMapper, nullptr);
    DeleteObject(data);
    DeleteObject(mapper);
    DeleteObject(diffuse);
}

// Patches are queued as node renderers from their own pool, and each
// rendered patch draws a vertex buffer of the renderer's pool: buffers are
// built when a queued renderer draws, go back to the pool when their patch
// stops being drawn, and are taken from it again when the camera moves on,
// so a renderer never asks the device for more buffers than patches it drew
// at once. Renderers still queued when their terrain renderer goes draw
// nothing.
TEST_F(TerrainPatchDrawTest, PatchesDrawPooledBuffersThroughPooledNodeRenderers)
{
    TerrainData* data = MakeTerrainData(129, Vector3f(256, 30, 256), &SeamDrawHills);
    Korva::Material* white = Korva::Material::CreateMaterialFromString(
        "Shader \"Test/PoolWhite\" { SubShader { Pass { SetTexture [_Dummy] { constantColor (1,1,1,1) combine "
        "constant } } } }",
        0);
    ASSERT_NE(nullptr, white);
    IntermediateRenderers& queued = GetSceneIntermediateRenderers();
    queued.Resize(0);
    auto* renderer = new TerrainPatchRenderer(PPtr<TerrainData>(data), Vector3f(0, 0, 0), -1);
    size_t mostDrawn = 0;
    for (int frame = 0; frame < 12; ++frame)
    {
        TerrainCameraView view;
        view.position = Vector3f(10.0f + 20.0f * float(frame), 15, 10.0f + 20.0f * float(frame));
        view.pixelHeight = 600;
        renderer->SelectPatches(view, 0, 4.0f, 0.0f);
        renderer->BalanceWithNeighbors();
        std::vector<TerrainPatchDraw> draws;
        renderer->Render(draws);
        ASSERT_FALSE(draws.empty());
        mostDrawn = std::max(mostDrawn, draws.size());
        // Base map distance 0 and a base material: one renderer per patch.
        renderer->QueueDraws(draws, nullptr, 0, false, white);
        ASSERT_EQ(draws.size(), queued.GetCount());
        const VertexChannelMap* channels = white->SetPass(0);
        ASSERT_NE(nullptr, channels);
        for (size_t i = 0; i < queued.GetCount(); ++i)
        {
            auto* node = dynamic_cast<QuadTreeNodeRenderer*>(queued.GetNodes()[i].renderer);
            ASSERT_NE(nullptr, node);
            node->Render(0, *channels);
        }
        for (const TerrainPatchDraw& d : draws)
        {
            const QuadTreeNode& node = renderer->GetNodes()[size_t(d.node)];
            ASSERT_NE(nullptr, node.vbo);
            EXPECT_EQ(0, node.flags & (QuadTreeNode::kFlagRebuildVertices | QuadTreeNode::kFlagRebuildIndices));
            EXPECT_EQ(289u, node.drawRange.vertexCount);
            EXPECT_EQ(GetPatchIndices(node.edgeMask & 15).size(), size_t(node.drawRange.indexCount));
        }
        size_t holding = 0;
        for (const QuadTreeNode& node : renderer->GetNodes())
            holding += node.vbo != nullptr;
        EXPECT_EQ(draws.size(), holding) << "only rendered patches hold buffers";
        EXPECT_EQ(renderer->GetCreatedBufferCount(), holding + renderer->GetPooledBufferCount());
        queued.Resize(0);
    }
    EXPECT_GT(renderer->GetPooledBufferCount(), 0u) << "the camera's path let patches go";
    EXPECT_LE(renderer->GetCreatedBufferCount(), mostDrawn);

    // Queued, then the terrain renderer goes before the frame is drawn.
    std::vector<TerrainPatchDraw> draws;
    renderer->Render(draws);
    renderer->QueueDraws(draws, nullptr, 0, false, white);
    ASSERT_GT(queued.GetCount(), 0u);
    delete renderer;
    const VertexChannelMap* channels = white->SetPass(0);
    for (size_t i = 0; i < queued.GetCount(); ++i)
        queued.GetNodes()[i].renderer->Render(0, *channels);
    queued.Resize(0);
    DeleteObject(white);
    DeleteObject(data);
}

// With render textures the tree renderer has a usable atlas. Its images are
// drawn again only when the viewing camera turned by a tenth of a degree or
// more (a turn across 360 degrees counts the short way round), and the
// cross-fade range follows the billboard and tree distances.
TEST_F(TerrainPatchDrawTest, AtlasRedrawsOnATurnAndTheFadeRangeFollowsTheDistances)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(100, 20, 100), nullptr);
    TerrainTestTrees trees;
    trees.Make(*data);
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    data->GetTreeDatabase().GetInstances().push_back(tree);
    Korva::GameObject& eye = MakeTerrainTestObject("Atlas Viewer", Vector3f(50, 5, 10));
    Camera* viewer = static_cast<Camera*>(AddComponentByClassID(eye, Camera::GetClassIDStatic(), nullptr, nullptr));
    ASSERT_NE(nullptr, viewer);
    Transform* t = static_cast<Transform*>(eye.GetTransformPtr());
    {
        TreeImposterAtlas atlas(data->GetTreeDatabase());
        ASSERT_TRUE(atlas.IsUsable());
        ASSERT_EQ(2u, atlas.GetAreas().size());
        ASSERT_NE(nullptr, atlas.GetTexture());
        // Strips of 98 (aspect 0.38) and 257 pixels: 357 lies nearer 256 than 512.
        EXPECT_EQ(256, atlas.GetTexture()->GetPixelWidth());
        struct Turn
        {
            float yaw;
            bool redraws;
        };
        const Turn turns[] = {{0, true},        {0.05f, false}, {0.2f, true},  {359.95f, true},
                              {0.02f, false},   {0.02f, false}, {0.5f, true}};
        for (const Turn& turn : turns)
        {
            t->SetLocalEulerAngles(Vector3f(10, turn.yaw, 0));
            EXPECT_EQ(turn.redraws, atlas.UpdateImages(*viewer)) << turn.yaw;
        }
        // The image of prototype 0 (a triangle 4 wide at its base and 10
        // high) fills its area: its base spans the area, its apex stands at
        // the area's middle. The meshless prototype's area keeps the
        // background colour (0.2 grey).
        RenderTexture::SetActive(atlas.GetTexture(), 0, -1, 0);
        const int w = atlas.GetTexture()->GetPixelWidth();
        std::vector<uint8_t> px(size_t(w) * 256 * 4);
        glReadPixels(0, 0, w, 256, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        auto drawn = [&](int x, int y) { return px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 1] != 51; };
        const Rectf& area = atlas.GetAreas()[0];
        const int left = int(area.x * float(w)), right = int((area.x + area.width) * float(w));
        int base = 0, apexColumn = -1, apexHeight = 0, outside = 0;
        for (int x = 0; x < w; ++x)
        {
            int column = 0;
            for (int y = 0; y < 256; ++y)
                column += drawn(x, y);
            if (x < left - 1 || x > right + 1)
                outside += column;
            if (column > apexHeight)
            {
                apexHeight = column;
                apexColumn = x;
            }
            base += drawn(x, 2);
        }
        EXPECT_EQ(0, outside);
        EXPECT_GE(base, (right - left) * 9 / 10);
        EXPECT_NEAR((left + right) / 2, apexColumn, 3);
        EXPECT_GT(apexHeight, 200);
        float p = 0, q = 0;
        atlas.GetPitchFactors(p, q);
        EXPECT_NEAR(1 - std::cos(10 * 3.14159265f / 180), p, 1e-4f);
        EXPECT_FLOAT_EQ(0.1f, q);
    }
    {
        TreeRenderer renderer(data->GetTreeDatabase(), Vector3f(0, 0, 0), -1);
        ASSERT_TRUE(renderer.GetAtlas()->IsUsable());
        struct Range
        {
            float billboard, treeDistance, crossFade, fadeEnd;
        };
        const Range ranges[] = {
            {50, 5000, 5, 55}, {80, 60, 5, 60}, {50, 5000, -3, 50}, {50, 120, 100, 120},
        };
        for (const Range& r : ranges)
        {
            renderer.Render(*viewer, {}, r.billboard, r.treeDistance, r.crossFade, 0);
            EXPECT_FLOAT_EQ(r.fadeEnd * r.fadeEnd, renderer.GetFadeEndSquared()) << r.billboard << " " << r.crossFade;
            EXPECT_FLOAT_EQ(r.treeDistance * r.treeDistance, renderer.GetTreeDistanceSquared());
        }
    }
    DeleteObject(data);
    trees.Release();
}
