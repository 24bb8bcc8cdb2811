#include <cmath>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"
#include "Runtime/Camera/ShaderWarmup.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Tests/Camera/CameraDrawTestSupport.h"
#include "Tests/Materials/MaterialTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
const char* kLoopWhiteShader = "Shader \"Test/White\" { SubShader { Pass { SetTexture [_Dummy] { constantColor "
                           "(1,1,1,1) combine constant } } } }";

// A full-screen orthographic camera at the origin looking along +z (one
// world unit is 8 pixels) over a black background, and built-in cubes
// placed in front of it.
class RenderLoopPixelTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        cube = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        BuildPrimitiveMesh(kPrimitiveMeshCube, *cube);
    }
    MeshRenderer* MakeCube(Korva::Material* material, const Vector3f& position, const Vector3f& scale)
    {
        return MakeMeshRendererObject(cube, material, position, scale);
    }
    void TearDown() override
    {
        SetGameManagerAtIndex(kRenderSettings, nullptr);
        // The scene outlives the test's renderers: empty it.
        RemoveAllSceneRenderers();
        CameraDrawTest::TearDown();
    }
    // The frame's renderer preparation, then the cameras.
    void Render()
    {
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
    }
    bool IsWhite(int x, int y) { return Pixel(x, y) == 0xFFFFFFFFu; }
    Light* MakeLight(int type, const Vector3f& position, const Quaternionf& rotation, float intensity)
    {
        return MakeLightObject(type, position, rotation, intensity, 10.0f);
    }
    // The red channel of a pixel.
    int Red(int x, int y) { return int(Pixel(x, y) >> 24); }
    // A grey wall that only receives shadows, a small caster in front of it
    // and a light with half-strength shadows at full resolution, drawn on
    // the forward path; the quality settings stay installed.
    Light* MakeShadowScene(const char* receiver, const char* caster, const Vector3f& casterPosition, int lightType,
                           const Vector3f& lightPosition, const Quaternionf& lightRotation)
    {
        MakeManager<QualitySettings>(kQualitySettings)->SetShadowProjection(0);
        // The map's memory budget is a share of the video memory, which the
        // test device does not report.
        gGraphicsCaps.videoMemoryMB = 256;
        MeshRenderer* wall = MakeCube(NewMaterial(receiver), Vector3f(0, 0, 5), Vector3f(4, 4, 0.1f));
        wall->SetCastShadows(false);
        MakeCube(NewMaterial(caster), casterPosition, Vector3f(0.5f, 0.5f, 0.5f));
        Light* light = MakeLight(lightType, lightPosition, lightRotation, 1.0f);
        light->GetShadowSettings().m_Resolution = 3;
        light->GetShadowSettings().m_Strength = 0.5f;
        camera->SetRenderingPath(1);
        return light;
    }

    Mesh* cube = nullptr;
};
} // namespace

// A non-uniformly scaled renderer draws with its scale: the draw's world
// matrix holds rotation and position only, so the scale goes into a private
// copy of the mesh. A wide flat box covers pixels a unit cube would not, and
// leaves uncovered pixels a unit cube would cover.
TEST_F(RenderLoopPixelTest, NonUniformlyScaledMeshDrawsWithItsScale)
{
    Korva::Material* white = NewMaterial(kLoopWhiteShader);
    MeshRenderer* renderer = MakeCube(white, Vector3f(0, 0, 5), Vector3f(1.5f, 0.5f, 1.0f));
    Render();
    EXPECT_TRUE(IsWhite(8, 8)) << "centre";
    EXPECT_TRUE(IsWhite(2, 8)) << "x = -0.69: inside the 1.5-wide box, outside a unit cube";
    EXPECT_TRUE(IsWhite(13, 7)) << "x = 0.69 on the other side";
    EXPECT_FALSE(IsWhite(8, 5)) << "y = -0.31: outside the 0.5-high box, inside a unit cube";
    EXPECT_FALSE(IsWhite(8, 10)) << "y = 0.31";
    EXPECT_FALSE(IsWhite(0, 8)) << "x = -0.94: beyond the box";
    ASSERT_NE(nullptr, renderer->GetScaledMesh());

    // Back to a uniform scale: the copy goes and the shared mesh draws with
    // the scale in its world matrix.
    TransformOf(*renderer->GetGameObjectPtr())->SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    Render();
    EXPECT_TRUE(IsWhite(8, 8));
    EXPECT_FALSE(IsWhite(5, 8)) << "x = -0.31: outside the half-size cube";
    EXPECT_EQ(nullptr, renderer->GetScaledMesh());
}

namespace
{
Quaternionf AboutY(float degrees)
{
    return EulerToQuaternion(Vector3f(0, degrees * 3.14159265f / 180.0f, 0));
}
Quaternionf AboutX(float degrees)
{
    return EulerToQuaternion(Vector3f(degrees * 3.14159265f / 180.0f, 0, 0));
}

// Six passes of constant colours, pass i for face i (+z, -z, +x, -x, +y,
// -y): red, green, blue, yellow, cyan, magenta.
const char* kSixFaceSky =
    "Shader \"Test/Six Faces\" { SubShader { "
    "Pass { ZWrite Off Cull Off SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } "
    "Pass { ZWrite Off Cull Off SetTexture [_Dummy] { constantColor (0,1,0,1) combine constant } } "
    "Pass { ZWrite Off Cull Off SetTexture [_Dummy] { constantColor (0,0,1,1) combine constant } } "
    "Pass { ZWrite Off Cull Off SetTexture [_Dummy] { constantColor (1,1,0,1) combine constant } } "
    "Pass { ZWrite Off Cull Off SetTexture [_Dummy] { constantColor (0,1,1,1) combine constant } } "
    "Pass { ZWrite Off Cull Off SetTexture [_Dummy] { constantColor (1,0,1,1) combine constant } } } }";
} // namespace

// A camera clearing to the sky sees, in the middle of its view, the face of
// the six-sided sky it looks at, drawn with that face's pass; a camera that
// clears to its colour draws no sky.
TEST_F(RenderLoopPixelTest, SixSidedSkyDrawsEachFaceWithItsPass)
{
    camera->SetOrthographic(false);
    camera->SetClearFlags(kCameraClearSkybox);
    Skybox* sky = AddComponent<Skybox>(*go);
    sky->SetMaterial(NewMaterial(kSixFaceSky));
    sky->PostLoad(0);
    const struct
    {
        const char* looking;
        Quaternionf rotation;
        uint32_t colour;
    } faces[] = {
        {"+z", Quaternionf(0, 0, 0, 1), 0xFF0000FFu},
        {"-z", AboutY(180), 0x00FF00FFu},
        {"+x", AboutY(90), 0x0000FFFFu},
        {"-x", AboutY(-90), 0xFFFF00FFu},
        {"+y", AboutX(-90), 0x00FFFFFFu},
        {"-y", AboutX(90), 0xFF00FFFFu},
    };
    for (const auto& face : faces)
    {
        TransformOf(*go)->SetRotation(face.rotation);
        Render();
        EXPECT_EQ(face.colour, Pixel(8, 8)) << "looking along " << face.looking;
    }
    camera->SetClearFlags(kCameraClearSolidColor);
    Render();
    EXPECT_EQ(0x000000FFu, Pixel(8, 8)) << "solid-colour clear: no sky";
}

// Without a Skybox component the camera takes the render settings' sky; a
// one-pass sky covers the whole view whatever the direction, the
// orthographic camera included. A disabled Skybox component gives way to
// the render settings' sky.
TEST_F(RenderLoopPixelTest, OnePassSkyFromTheRenderSettingsCoversTheView)
{
    RenderSettings* settings = MakeManager<RenderSettings>(kRenderSettings);
    Korva::Material* sky = NewMaterial("Shader \"Test/Sky\" { SubShader { Pass { ZWrite Off Cull Off "
                                       "SetTexture [_Dummy] { constantColor (0,0.5,1,1) combine constant } } } }");
    settings->SetSkyboxMaterialID(sky->GetInstanceID());
    camera->SetClearFlags(kCameraClearSkybox);
    Render();
    EXPECT_NEAR(int(Pixel(8, 8) >> 16 & 0xFF), 128, 2) << "orthographic camera";
    EXPECT_EQ(0u, Pixel(0, 15) >> 24) << "corner: red 0";
    EXPECT_EQ(0xFFu, Pixel(0, 15) >> 8 & 0xFF) << "corner: blue 1";

    camera->SetOrthographic(false);
    TransformOf(*go)->SetRotation(AboutX(60));
    Skybox* own = AddComponent<Skybox>(*go);
    own->SetMaterial(NewMaterial(kSixFaceSky));
    own->SetEnabled(false);
    Render();
    EXPECT_EQ(0xFFu, Pixel(15, 0) >> 8 & 0xFF) << "the disabled component's sky is not drawn";
    EXPECT_EQ(0u, Pixel(15, 0) >> 24);
}

namespace
{
// A white face lit per vertex: diffuse and ambient white, drawn by either
// path's vertex pass.
const char* kVertexLitWhite = "Shader \"Test/Vertex Lit\" { SubShader { Pass { Tags { \"LightMode\" = "
                              "\"Vertex\" } Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } Lighting On "
                              "SetTexture [_Dummy] { combine primary } } } }";
} // namespace

// The vertex-lit loop lights the camera-facing side of a cube by the
// device's vertex lights: a light that shines on it brightens it by its
// intensity, one behind it or out of range does not; the forward loop,
// which draws the same vertex pass with the same lights, gives the same
// colour.
TEST_F(RenderLoopPixelTest, VertexLitLightingFollowsTheLights)
{
    RenderSettings* settings = MakeManager<RenderSettings>(kRenderSettings);
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    Korva::Material* lit = NewMaterial(kVertexLitWhite);
    MakeCube(lit, Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    const struct
    {
        const char* setup;
        int type;
        Vector3f position;
        Quaternionf rotation;
        float intensity;
        int minRed, maxRed;
    } rows[] = {
        {"no light: ambient only", -1, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0, 0, 40},
        {"directional along +z, onto the face", kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f,
         130, 170},
        {"directional from behind", kLightDirectional, Vector3f(0, 0, 0), AboutY(180), 1.0f, 0, 40},
        {"directional at 60 degrees: half", kLightDirectional, Vector3f(0, 0, 0), AboutY(60), 1.0f, 130, 170},
        // Lit per vertex: at the face's corners the light is 1.22 away at
        // 35 degrees (0.73 x 0.82 of full), which the centre interpolates.
        {"point light just in front", kLightPoint, Vector3f(0, 0, 3.5f), Quaternionf(0, 0, 0, 1), 1.0f, 160, 200},
        {"point light behind the cube", kLightPoint, Vector3f(0, 0, 7), Quaternionf(0, 0, 0, 1), 1.0f, 0, 40},
    };
    for (const auto& row : rows)
    {
        Light* light = row.type < 0 ? nullptr : MakeLight(row.type, row.position, row.rotation, row.intensity);
        camera->SetRenderingPath(0);
        Render();
        const int vertexLit = Red(8, 8);
        EXPECT_GE(vertexLit, row.minRed) << row.setup;
        EXPECT_LE(vertexLit, row.maxRed) << row.setup;
        EXPECT_EQ(Pixel(8, 8) >> 24, Pixel(8, 8) >> 8 & 0xFF) << row.setup << ": white light keeps grey";
        camera->SetRenderingPath(1);
        Render();
        EXPECT_NEAR(Red(8, 8), vertexLit, 2) << row.setup << ": forward loop agrees";
        if (light)
            light->SetEnabled(false);
    }
}

// One-frame draws: one made without a camera is drawn by every camera that
// renders this frame and gone once the frame ends; one made for a camera is
// drawn by that camera only, once. Out-of-range layers and sub-meshes fall
// back to 0, and a mesh deleted before the render leaves a draw of nothing.
TEST_F(RenderLoopPixelTest, IntermediateRenderersAreDrawnForOneFrame)
{
    Korva::Material* white = NewMaterial(kLoopWhiteShader);
    // A second camera over the right half, drawn after the first.
    Korva::GameObject* rightObject = MakeGameObject("right camera");
    Camera* right = AddComponent<Camera>(*rightObject);
    right->SetOrthographic(true);
    right->SetOrthographicSize(1.0f);
    right->SetClearFlags(kCameraClearSolidColor);
    right->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    right->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    right->SetDepth(1);
    right->PostLoad(0);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));

    Matrix4x4f at;
    at.SetTranslate(Vector3f(0, 0, 5));
    MeshIntermediateRenderer* scene =
        DrawMeshIntermediate(at, cube, PPtr<Korva::Material>(white), 40, true, true, -1, nullptr);
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(0, scene->GetLayer());
    EXPECT_EQ(1u, scene->GetLayerMask());
    EXPECT_EQ(0, scene->GetSubMeshIndex());
    Render();
    EXPECT_TRUE(IsWhite(4, 8)) << "the scene's draw in the left camera";
    EXPECT_TRUE(IsWhite(12, 8)) << "and in the right one";
    GetScene().ClearIntermediateRenderers();
    Render();
    EXPECT_FALSE(IsWhite(4, 8)) << "gone the next frame";
    EXPECT_FALSE(IsWhite(12, 8));

    DrawMeshIntermediate(at, cube, PPtr<Korva::Material>(white), 0, true, true, 1, right);
    EXPECT_EQ(1u, right->GetIntermediateRenderers().GetCount());
    Render();
    EXPECT_FALSE(IsWhite(4, 8)) << "not in the other camera";
    EXPECT_TRUE(IsWhite(12, 8)) << "in its own camera";
    EXPECT_EQ(0u, right->GetIntermediateRenderers().GetCount()) << "emptied after its camera's render";
    Render();
    EXPECT_FALSE(IsWhite(12, 8));

    // The mesh goes between the request and the render.
    Mesh* doomed =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    BuildPrimitiveMesh(kPrimitiveMeshCube, *doomed);
    MeshIntermediateRenderer* orphan =
        DrawMeshIntermediate(at, doomed, PPtr<Korva::Material>(white), 0, true, true, 0, nullptr);
    DeleteObject(doomed);
    EXPECT_EQ(nullptr, orphan->GetMesh());
    Render();
    EXPECT_FALSE(IsWhite(4, 8));
    GetScene().ClearIntermediateRenderers();

    // Without a mesh: a point at the matrix's translation.
    MeshIntermediateRenderer* empty =
        DrawMeshIntermediate(at, nullptr, PPtr<Korva::Material>(white), 0, true, true, 3, nullptr);
    EXPECT_EQ(Vector3f(0, 0, 5), empty->GetWorldAABB().m_Center);
    EXPECT_EQ(Vector3f(0, 0, 0), empty->GetWorldAABB().m_Extent);
    EXPECT_EQ(3, empty->GetSubMeshIndex());
    GetScene().ClearIntermediateRenderers();
}

namespace
{
Shader* NewShader(const char* text)
{
    Shader* shader =
        static_cast<Shader*>(CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    EXPECT_TRUE(shader->SetShaderText(text));
    return shader;
}

std::string TaggedWhite(const char* name, const char* tags)
{
    return std::string("Shader \"") + name + "\" { SubShader { " + tags +
           " Pass { SetTexture [_Dummy] { constantColor (1,1,1,1) combine constant } } } }";
}

// Red for "Cutout", green for "Opaque", and a later blue "Opaque" that the
// first match hides.
const char* kReplacement =
    "Shader \"Test/Replacement\" { "
    "SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { SetTexture [_Dummy] { constantColor (1,0,0,1) "
    "combine constant } } } "
    "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { SetTexture [_Dummy] { constantColor (0,1,0,1) "
    "combine constant } } } "
    "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { SetTexture [_Dummy] { constantColor (0,0,1,1) "
    "combine constant } } } }";
} // namespace

// Drawing with a replacement shader by tag: each object takes the first
// sub-shader of the replacement whose "RenderType" equals its own shader's;
// an object without the tag is left out; without a tag name everything
// draws with sub-shader 0. The camera's render with a replacement shader
// and the replacement routine over the same cull agree.
TEST_F(RenderLoopPixelTest, ReplacementShadersPickSubShadersByTag)
{
    const std::string opaque = TaggedWhite("Test/Opaque", "Tags { \"RenderType\" = \"Opaque\" }");
    const std::string cutout = TaggedWhite("Test/Cutout", "Tags { \"RenderType\" = \"Cutout\" }");
    MakeCube(NewMaterial(opaque.c_str()), Vector3f(-0.6f, 0, 5), Vector3f(0.5f, 0.5f, 0.5f));
    MakeCube(NewMaterial(cutout.c_str()), Vector3f(0, 0, 5), Vector3f(0.5f, 0.5f, 0.5f));
    MakeCube(NewMaterial(kLoopWhiteShader), Vector3f(0.6f, 0, 5), Vector3f(0.5f, 0.5f, 0.5f));
    Shader* replacement = NewShader(kReplacement);
    const struct
    {
        const char* tag;
        uint32_t left, middle, right;
    } rows[] = {
        {"RenderType", 0x00FF00FFu, 0xFF0000FFu, 0x000000FFu},
        {"", 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu},
    };
    PrepareRenderersForFrame();
    for (const auto& row : rows)
    {
        CameraCullOutput cull;
        camera->Cull(nullptr, "", cull);
        Fill(0, 0, 0);
        camera->SetupRender(0);
        RenderNodesWithReplacement(cull.visibleNodes, replacement, row.tag);
        EXPECT_EQ(row.left, Pixel(3, 8)) << "tag '" << row.tag << "': opaque-tagged cube";
        EXPECT_EQ(row.middle, Pixel(8, 8)) << "tag '" << row.tag << "': cutout-tagged cube";
        EXPECT_EQ(row.right, Pixel(13, 8)) << "tag '" << row.tag << "': untagged cube";
    }
    // The camera's own render with the replacement shader and the tag (a
    // script render puts the device's target back afterwards, so it comes
    // last here).
    Fill(0, 0, 0);
    camera->Render(0, replacement, "RenderType");
    EXPECT_EQ(rows[0].left, Pixel(3, 8)) << "camera render";
    EXPECT_EQ(rows[0].middle, Pixel(8, 8)) << "camera render";
    EXPECT_EQ(rows[0].right, Pixel(13, 8)) << "camera render";
}

// An object's lightmap state: an index past the entries (255 for none) or
// an entry without a first texture selects the "off" keywords; an entry
// with one selects "LIGHTMAP_ON", and "DIRLIGHTMAP_ON" only in the
// directional mode.
TEST_F(RenderLoopPixelTest, LightmapStateFollowsTheEntryAndTheMode)
{
    LightmapSettings* settings = MakeManager<LightmapSettings>(kLightmapSettings);
    Texture2D* map = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    std::vector<LightmapData> entries(2);
    entries[0].m_Lightmap = PPtr<Texture2D>(map);
    settings->SetLightmaps(entries);
    const int on = ShaderKeywordFromName("LIGHTMAP_ON"), off = ShaderKeywordFromName("LIGHTMAP_OFF");
    const int dirOn = ShaderKeywordFromName("DIRLIGHTMAP_ON"), dirOff = ShaderKeywordFromName("DIRLIGHTMAP_OFF");
    const struct
    {
        const char* what;
        int index, mode;
        bool lightmapped, directional;
    } rows[] = {
        {"entry 0 with a texture, dual mode", 0, 1, true, false},
        {"entry 0, directional mode", 0, 2, true, true},
        {"entry 1 without a texture", 1, 2, false, false},
        {"no lightmap (255)", 255, 2, false, false},
        {"past the entries", 2, 1, false, false},
    };
    for (const auto& row : rows)
    {
        settings->SetLightmapsMode(row.mode);
        EXPECT_EQ(row.lightmapped, SetupObjectLightmaps(settings, row.index, Vector4f(1, 1, 0, 0), true)) << row.what;
        EXPECT_EQ(row.lightmapped, g_ShaderKeywords.IsEnabled(on)) << row.what;
        EXPECT_EQ(!row.lightmapped, g_ShaderKeywords.IsEnabled(off)) << row.what;
        EXPECT_EQ(row.directional, g_ShaderKeywords.IsEnabled(dirOn)) << row.what;
        EXPECT_EQ(!row.directional, g_ShaderKeywords.IsEnabled(dirOff)) << row.what;
    }
    SetGameManagerAtIndex(kLightmapSettings, nullptr);
}

// Consecutive cubes with one material and no overrides share one pass set-up
// and one batched draw; the same scene with dynamic batching switched off in
// the build settings draws each cube on its own, pixel for pixel the same. A
// cube with its own property block never joins the run: it draws alone, with
// its own tint (which stays in the shared material for the draws after it,
// batched or not).
TEST_F(RenderLoopPixelTest, ConsecutiveEqualDrawsShareOneBatchedDraw)
{
    Korva::Material* tinted =
        NewMaterial("Shader \"Test/Tinted\" { Properties { _Tint (\"Tint\", Color) = (1, 1, 1, 1) } SubShader { "
                    "Pass { SetTexture [_Dummy] { constantColor [_Tint] combine constant } } } }");
    const float xs[] = {-0.75f, -0.25f, 0.25f, 0.75f};
    std::vector<MeshRenderer*> cubes;
    for (float x : xs)
        cubes.push_back(MakeCube(tinted, Vector3f(x, 0, 5), Vector3f(0.25f, 0.25f, 0.25f)));
    BuildSettings* build = MakeManager<BuildSettings>(kBuildSettings);

    struct Frame
    {
        int drawCalls;
        std::vector<uint32_t> pixels;
    };
    auto renderFrame = [&](bool batching)
    {
        build->enableDynamicBatching = batching;
        device->ResetFrameStats();
        Render();
        Frame f;
        f.drawCalls = device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls);
        for (int x = 0; x < kWidth; ++x)
            f.pixels.push_back(Pixel(x, kHeight / 2));
        return f;
    };
    // Pixel columns 1-3, 5-7, 9-11 and 13-15 hold the four cubes.
    auto cubeColor = [](const Frame& f, int cube) { return f.pixels[size_t(4 * cube + 2)]; };

    const Frame batched = renderFrame(true);
    const Frame single = renderFrame(false);
    EXPECT_EQ(1, batched.drawCalls) << "four equal cubes make one batched draw";
    EXPECT_EQ(4, single.drawCalls);
    EXPECT_EQ(single.pixels, batched.pixels);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(0xFFFFFFFFu, cubeColor(batched, c)) << "cube " << c;

    MaterialPropertyBlock block;
    block.AddColor(PropertyID("_Tint"), ColorRGBAf(1, 0, 0, 1));
    cubes[3]->SetPropertyBlock(block);
    const Frame batchedWithBlock = renderFrame(true);
    const Frame singleWithBlock = renderFrame(false);
    EXPECT_EQ(2, batchedWithBlock.drawCalls) << "the cube with a property block draws alone";
    EXPECT_EQ(4, singleWithBlock.drawCalls);
    EXPECT_EQ(singleWithBlock.pixels, batchedWithBlock.pixels);
    EXPECT_EQ(0xFF0000FFu, cubeColor(batchedWithBlock, 3));

    // The override reaches only its own renderer's pass: the shared material
    // keeps its own value, and the cubes drawn after the overridden one in a
    // frame show it.
    const ColorRGBAf kept = tinted->GetColor(PropertyID("_Tint"));
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), kept) << "the block's colour stayed in the shared material";
    cubes[3]->SetPropertyBlock(MaterialPropertyBlock());
    cubes[0]->SetPropertyBlock(block);
    for (bool batching : {true, false})
    {
        const Frame f = renderFrame(batching);
        EXPECT_EQ(0xFF0000FFu, cubeColor(f, 0)) << "batching " << batching;
        for (int c = 1; c < 4; ++c)
            EXPECT_EQ(0xFFFFFFFFu, cubeColor(f, c)) << "cube " << c << " batching " << batching;
    }
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), tinted->GetColor(PropertyID("_Tint")));
    SetGameManagerAtIndex(kBuildSettings, nullptr);
}

namespace
{
// A white cube that casts shadows: its visible pass draws white, its caster
// pass only depth.
const char* kCasterWhite =
    "Shader \"Test/Caster\" { SubShader { Pass { SetTexture [_Dummy] { constantColor (1,1,1,1) combine constant } } "
    "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\" } } } } }";

// A grey receiver: without shadows its constant colour; with them the
// fragment's depth in the shadow map against the map's own (a depth texture
// read as colour), darkened to the light's shadow strength.
const char* kReceiverGrey =
    "Shader \"Test/Receiver\" { Properties { _Color (\"Color\", Color) = (0.8,0.8,0.8,1) } SubShader { Pass { "
    "Tags { \"LightMode\" = \"ForwardBase\" } Program \"vp\" { SubProgram \"gles \" { Keywords { \"SHADOWS_OFF\" } "
    "\"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n#endif\" } "
    "SubProgram \"gles \" { Keywords { \"SHADOWS_SCREEN\" } \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\nuniform mat4 korva_World2Shadow;\n"
    "varying highp vec4 vShadowCoord;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
    "vShadowCoord = korva_World2Shadow * (_Object2World * _glesVertex); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nuniform highp vec4 _LightShadowData;\n"
    "uniform sampler2D _ShadowMapTexture;\nvarying highp vec4 vShadowCoord;\nvoid main() { "
    "highp float depth = texture2D(_ShadowMapTexture, vShadowCoord.xy).x; "
    "lowp float lit = depth < vShadowCoord.z - 0.005 ? _LightShadowData.x : 1.0; "
    "gl_FragColor = vec4(_Color.rgb * lit, _Color.a); }\n#endif\" } } } } }";
} // namespace

// A directional light 30 degrees off the view axis, with shadows of half
// strength: the caster cube in front of a grey wall darkens the wall where
// the cube blocks the light (offset to +x behind it) to half its grey, and
// the wall elsewhere keeps its colour. Without the light's shadows the same
// pixel is lit.
TEST_F(RenderLoopPixelTest, ACasterDarkensTheReceiverBehindItUnderADirectionalLight)
{
    Light* light = MakeShadowScene(kReceiverGrey, kCasterWhite, Vector3f(-0.5f, 0, 3), kLightDirectional,
                                   Vector3f(0, 0, 0), AboutY(30));

    light->SetShadows(1);
    Render();
    EXPECT_EQ(0xFFFFFFFFu, Pixel(4, 8)) << "the caster itself";
    EXPECT_NEAR(204, Red(8, 8), 3) << "lit wall beside the shadow";
    EXPECT_NEAR(102, Red(12, 8), 3) << "the wall in the cube's shadow";
    EXPECT_NEAR(204, Red(12, 13), 3) << "lit wall above the shadow";
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount()) << "the map went back to the pool";

    light->SetShadows(0);
    Render();
    EXPECT_NEAR(204, Red(12, 8), 3) << "no shadows: lit";
    SetGameManagerAtIndex(kQualitySettings, nullptr);
}

namespace
{
// A caster for every kind of map: its caster pass writes the distance to the
// point light over the light's range (the cube map's colour); depth maps
// keep only its depth.
const char* kCasterDistance =
    "Shader \"Test/Distance Caster\" { SubShader { Pass { SetTexture [_Dummy] { constantColor (1,1,1,1) combine "
    "constant } } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\n"
    "uniform highp vec4 _LightPositionRange;\nvarying highp float vDistance;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; vDistance = length((_Object2World * "
    "_glesVertex).xyz - _LightPositionRange.xyz) * _LightPositionRange.w; }\n#endif\n"
    "#ifdef FRAGMENT\nvarying highp float vDistance;\nvoid main() { gl_FragColor = vec4(vDistance); }\n#endif\" } "
    "} } } }";

// Black in the base pass; each additional light adds its grey, and a point
// light with a cube shadow map adds it darkened to the shadow strength
// where the map holds a nearer caster along the same direction.
const char* kReceiverCube =
    "Shader \"Test/Cube Receiver\" { Properties { _Color (\"Color\", Color) = (0.8,0.8,0.8,1) } SubShader { Pass { "
    "Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_Dummy] { constantColor (0,0,0,1) combine constant } } "
    "Pass { Tags { \"LightMode\" = \"ForwardAdd\" } ZWrite Off Blend One One Program \"vp\" { SubProgram \"gles \" "
    "{ Keywords { \"SHADOWS_OFF\" } \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
    "uniform mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n#endif\" } "
    "SubProgram \"gles \" { Keywords { \"SHADOWS_CUBE\" } \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\nuniform highp vec4 _LightPositionRange;\n"
    "varying highp vec3 vToLight;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
    "vToLight = (_Object2World * _glesVertex).xyz - _LightPositionRange.xyz; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nuniform highp vec4 _LightShadowData;\n"
    "uniform highp vec4 _LightPositionRange;\nuniform samplerCube _ShadowMapTexture;\n"
    "varying highp vec3 vToLight;\nvoid main() { highp float stored = textureCube(_ShadowMapTexture, vToLight).r; "
    "lowp float lit = stored < length(vToLight) * _LightPositionRange.w - 0.02 ? _LightShadowData.x : 1.0; "
    "gl_FragColor = vec4(_Color.rgb * lit, 0.0); }\n#endif\" } } } } }";
} // namespace

// A point light left of the view axis with shadows of half strength: its
// cube map holds the caster's distances, and the wall behind the caster
// (offset to +x) is darkened to half its grey where the caster hides the
// light; elsewhere, and with the light's shadows off, it keeps its grey.
TEST_F(RenderLoopPixelTest, ACasterNearAPointLightDarkensTheReceiverBehindIt)
{
    Light* light = MakeShadowScene(kReceiverCube, kCasterDistance, Vector3f(-0.5f, 0, 3.5f), kLightPoint,
                                   Vector3f(-1, 0, 2.5f), Quaternionf(0, 0, 0, 1));

    light->SetShadows(1);
    Render();
    EXPECT_EQ(0xFFFFFFFFu, Pixel(4, 8)) << "the caster itself";
    EXPECT_NEAR(102, Red(11, 8), 4) << "the wall in the caster's shadow";
    EXPECT_NEAR(204, Red(11, 15), 4) << "lit wall above the shadow";
    EXPECT_NEAR(204, Red(0, 8), 4) << "lit wall left of the caster";
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount()) << "the map went back to the pool";

    light->SetShadows(0);
    Render();
    EXPECT_NEAR(204, Red(11, 8), 4) << "no shadows: lit";

    // Without cube render textures a point light gets no map and lights the
    // wall unshadowed.
    light->SetShadows(1);
    gGraphicsCaps.supportsRenderToCubemap = false;
    Render();
    gGraphicsCaps.supportsRenderToCubemap = true;
    EXPECT_NEAR(204, Red(11, 8), 4) << "no cube render textures: lit";
    SetGameManagerAtIndex(kQualitySettings, nullptr);
}
