#include <cmath>
#include <string>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Tests/Camera/CameraDrawTestSupport.h"
#include "Tests/Camera/SampleShaderText.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
// Draws over the whole screen after everything opaque and shows what a
// global texture holds at the pixel: the depth as grey, or the depth-normals
// texture's four channels as they are, never fogged.
std::string ProbeShader(const char* texture, const char* swizzle)
{
    return std::string("Shader \"Test/Probe\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { ZTest Always "
                       "ZWrite Off Cull Off Fog { Mode Off } Program \"vp\" { SubProgram \"gles \" { \"!!GLES "
                       "#ifdef VERTEX attribute vec4 _glesVertex; uniform highp mat4 glstate_matrix_mvp; varying "
                       "highp vec4 vScreen; void main() { gl_Position = glstate_matrix_mvp * _glesVertex; vScreen = "
                       "gl_Position; } #endif #ifdef FRAGMENT precision highp float; uniform sampler2D ") +
           texture + "; varying highp vec4 vScreen; void main() { vec2 uv = vScreen.xy / vScreen.w * 0.5 + 0.5; "
                     "gl_FragColor = texture2D(" +
           texture + ", uv)" + swizzle + "; } #endif\" } } } } }";
}

// The sample data's pixel-lit shader marked as opaque for the depth shaders'
// choice of sub-shader.
std::string OpaquePixelLit()
{
    std::string text = SampleShaderText(KORVA_SAMPLE_DATA_DESCRIPTION, "Korva/Pixel Lit");
    const size_t at = text.find("SubShader { ");
    if (at != std::string::npos)
        text.insert(at + 12, "Tags { \"RenderType\" = \"Opaque\" } ");
    return text;
}

int Channel(uint32_t p, int c)
{
    return int(p >> (24 - 8 * c) & 0xFF);
}

// A perspective camera at the origin looking along +z, near plane 1 and
// far plane 20, with the depth shaders found by name as in the player.
class DepthTextureTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetNear(1.0f);
        camera->SetFar(20.0f);
        mapper = MakeManager<ScriptMapper>(kScriptMapper);
        for (const char* name : {"Hidden/Camera-DepthTexture", "Hidden/Camera-DepthNormalTexture",
                                 "Hidden/Internal-CombineDepthNormals", "Hidden/Internal-PrePassLighting", "Hidden/BlitCopy"})
            ASSERT_TRUE(RegisterNamedShader(*mapper, name, SampleShaderText(KORVA_SAMPLE_DATA_DESCRIPTION, name)));
        settings = MakeManager<RenderSettings>(kRenderSettings);
        settings->SetAmbientLight(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        cube = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        BuildPrimitiveMesh(kPrimitiveMeshCube, *cube);
        opaque = NewMaterial(OpaquePixelLit().c_str());
    }
    void TearDown() override
    {
        SetGameManagerAtIndex(kRenderSettings, nullptr);
        SetGameManagerAtIndex(kScriptMapper, nullptr);
        RemoveAllSceneRenderers();
        CameraDrawTest::TearDown();
    }
    MeshRenderer* Cube(Korva::Material* material, const Vector3f& position, float scale,
                       const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        MeshRenderer* r = MakeMeshRendererObject(cube, material, position, Vector3f(scale, scale, scale));
        TransformOf(*r->GetGameObjectPtr())->SetRotation(rotation);
        return r;
    }
    // A cube round the camera's view between the two planes, drawn last.
    MeshRenderer* Probe(const char* texture, const char* swizzle)
    {
        return Cube(NewMaterial(ProbeShader(texture, swizzle).c_str()), Vector3f(0, 0, 1), 6.0f);
    }
    void RenderFrame(int path)
    {
        camera->SetRenderingPath(path);
        ASSERT_EQ(path, camera->CalculateRenderingPath());
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
    }

    ScriptMapper* mapper = nullptr;
    RenderSettings* settings = nullptr;
    Mesh* cube = nullptr;
    Korva::Material* opaque = nullptr;
    // The camera's copy to the screen samples its target through the copy
    // material's texture, as in the player.
    ScopedMaterialTextureServices textureServices;
};

TEST_F(DepthTextureTest, ForwardDepthTextureHoldsNearerObjectsAsSmallerDepths)
{
    // Near cube on the left (front face at z 2.5), far cube on the right
    // (front face at z 7), the sky between them.
    Cube(opaque, Vector3f(-1.0f, 0, 3), 1.0f);
    Cube(opaque, Vector3f(2.5f, 0, 8), 2.0f);
    Probe("_CameraDepthTexture", ".rrrr");
    camera->SetDepthTextureMode(1);
    RenderFrame(kRenderPathForward);
    const int nearDepth = Channel(Pixel(3, 8), 0), farDepth = Channel(Pixel(13, 8), 0);
    const int sky = Channel(Pixel(8, 8), 0);
    // Window depths of 2.5 and 7 between planes 1 and 20: about 0.63 and 0.90.
    EXPECT_NEAR(nearDepth, 161, 12);
    EXPECT_NEAR(farDepth, 229, 12);
    EXPECT_GT(sky, 250);
    EXPECT_EQ(nullptr, camera->GetDepthTexture()) << "the texture goes back to the pool after the render";
}

TEST_F(DepthTextureTest, ForwardDepthNormalsTextureEncodesTheFacesNormals)
{
    // A cube turned 45 degrees about y: its left face looks left and its
    // right face right, both half towards the camera.
    Cube(opaque, Vector3f(0, 0, 5), 2.0f, EulerToQuaternion(Vector3f(0, 3.14159265f / 4, 0)));
    Probe("_CameraDepthNormalsTexture", "");
    camera->SetDepthTextureMode(2);
    // The deferred loop combines its depth and normals into the same
    // encoding. Its first frame is read: the texture made during the loop
    // must already be what a material samples.
    for (int path : {kRenderPathForward, kRenderPathDeferred})
    {
        SCOPED_TRACE(path);
        RenderFrame(path);
        const uint32_t left = Pixel(6, 8), right = Pixel(9, 8), sky = Pixel(1, 1);
        // View-space x of the normal, times 0.5 plus 0.5: about 0.15 and 0.85.
        EXPECT_NEAR(Channel(left, 0), 38, 14);
        EXPECT_NEAR(Channel(right, 0), 217, 14);
        EXPECT_NEAR(Channel(left, 1), 128, 14);
        // Linear depth about 4 / 20 in the high byte.
        EXPECT_NEAR(Channel(left, 2), 51, 14);
        EXPECT_NEAR(Channel(sky, 0), 128, 2);
        EXPECT_NEAR(Channel(sky, 2), 255, 2);
    }
}

// Fog colours what is drawn for the screen, not the depth textures: with a
// fog that swallows everything past z 4 in magenta, both textures read as
// they do without fog, on the forward and the deferred path.
TEST_F(DepthTextureTest, SceneFogLeavesTheDepthTexturesUnchanged)
{
    Cube(opaque, Vector3f(-1.0f, 0, 3), 1.0f);
    Cube(opaque, Vector3f(2.5f, 0, 8), 2.0f);
    settings->SetFogMode(1); // linear
    settings->SetFogColor(ColorRGBAf(1, 0, 1, 1));
    settings->SetLinearFogStart(0.0f);
    settings->SetLinearFogEnd(4.0f);
    struct Case
    {
        int mode, path;
        const char* texture;
        const char* swizzle;
    };
    const Case cases[] = {{1, kRenderPathForward, "_CameraDepthTexture", ".rrrr"},
                          {2, kRenderPathForward, "_CameraDepthNormalsTexture", ""},
                          {2, kRenderPathDeferred, "_CameraDepthNormalsTexture", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.texture << " path " << c.path);
        MeshRenderer* probe = Probe(c.texture, c.swizzle);
        camera->SetDepthTextureMode(c.mode);
        uint32_t clear[kWidth], fogged[kWidth];
        for (bool fog : {false, true})
        {
            settings->SetFog(fog);
            RenderFrame(c.path);
            for (int x = 0; x < kWidth; ++x)
                (fog ? fogged : clear)[x] = Pixel(x, 8);
        }
        for (int x = 0; x < kWidth; ++x)
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(Channel(clear[x], channel), Channel(fogged[x], channel), 1)
                    << "x " << x << " channel " << channel;
        probe->SetEnabled(false);
    }
    // The fog is really on: the far cube drawn for the screen is magenta.
    camera->SetDepthTextureMode(0);
    RenderFrame(kRenderPathForward);
    const uint32_t far = Pixel(13, 8);
    EXPECT_GT(Channel(far, 0), 200);
    EXPECT_LT(Channel(far, 1), 40);
    EXPECT_GT(Channel(far, 2), 200);
    settings->SetFog(false);
}

// Which textures a camera's render makes before its loop, by rendering path
// and depth texture mode, with and without soft particles.
TEST_F(DepthTextureTest, BitRulesOfTheDepthTextures)
{
    Cube(opaque, Vector3f(0, 0, 5), 1.0f);
    Object* quality = CreateObjectFromClassID(QualitySettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    quality->Reset();
    quality->PostLoad(0);
    SetGameManagerAtIndex(kQualitySettings, quality);
    QualitySettings& q = *static_cast<QualitySettings*>(quality);
    const int softParticles = ShaderKeywordFromName("SOFTPARTICLES_ON");
    struct Case
    {
        int path, mode, level;
        bool depth, depthNormals, keyword;
    };
    // Level 3 has no soft particles, level 4 has them.
    const Case cases[] = {
        {kRenderPathForward, 0, 4, false, false, false},
        {kRenderPathForward, 1, 3, true, false, false},
        {kRenderPathForward, 1, 4, true, false, true},
        {kRenderPathForward, 2, 4, false, true, false},
        {kRenderPathForward, 3, 3, true, true, false},
        {kRenderPathVertexLit, 1, 3, true, false, false},
        // The deferred loop makes both itself from its buffers.
        {kRenderPathDeferred, 3, 3, false, false, false},
        {kRenderPathDeferred, 0, 4, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << " mode " << c.mode << " level " << c.level);
        q.SetCurrentIndex(c.level, false);
        camera->SetRenderingPath(c.path);
        camera->SetDepthTextureMode(c.mode);
        CameraCullOutput cull;
        camera->Cull(nullptr, "", cull);
        ASSERT_EQ(c.path, cull.sceneCullParameters.renderingPath);
        g_ShaderKeywords.Enable(softParticles);
        camera->RenderDepthTextures(cull);
        EXPECT_EQ(c.depth, camera->GetDepthTexture() != nullptr);
        EXPECT_EQ(c.depthNormals, camera->GetDepthNormalsTexture() != nullptr);
        EXPECT_EQ(c.keyword, g_ShaderKeywords.IsEnabled(softParticles));
        if (RenderTexture* t = camera->GetDepthTexture())
            EXPECT_EQ(kRTFormatDepth, t->GetColorFormat());
        // A full render gives the textures back.
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
        EXPECT_EQ(nullptr, camera->GetDepthTexture());
    }
    g_ShaderKeywords.Disable(softParticles);
    SetGameManagerAtIndex(kQualitySettings, nullptr);
    DeleteObject(quality);
}

TEST_F(DepthTextureTest, MissingDepthShadersSkipTheTexturesSilently)
{
    Cube(opaque, Vector3f(0, 0, 5), 1.0f);
    SetGameManagerAtIndex(kScriptMapper, nullptr);
    mapper = MakeManager<ScriptMapper>(kScriptMapper);
    camera->SetDepthTextureMode(3);
    CameraCullOutput cull;
    camera->Cull(nullptr, "", cull);
    const int created = GetTempRenderTexturePool()->GetCreatedCount();
    camera->RenderDepthTextures(cull);
    EXPECT_EQ(nullptr, camera->GetDepthTexture());
    EXPECT_EQ(nullptr, camera->GetDepthNormalsTexture());
    EXPECT_EQ(created, GetTempRenderTexturePool()->GetCreatedCount());
    // The frame still draws the cube.
    RenderFrame(kRenderPathForward);
    EXPECT_GT(Channel(Pixel(8, 8), 0) + Channel(Pixel(8, 8), 1) + Channel(Pixel(8, 8), 2), 0);
}
} // namespace

// The GUI's shaders draw screen-space colour whatever the scene's fog: a cube
// far inside a magenta fog drawn with each of them reads the same with the
// fog on as off.
class SceneFogTest : public DepthTextureTest
{
};

TEST_F(SceneFogTest, LeavesTheGUIShadersColoursAlone)
{
    settings->SetFogMode(1); // linear
    settings->SetFogColor(ColorRGBAf(1, 0, 1, 1));
    settings->SetLinearFogStart(0.0f);
    settings->SetLinearFogEnd(4.0f);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0.5f, 1));
    const uint32_t background = 0x000080FF;
    for (const char* name : {"Korva/GUI Texture Clip", "Korva/GUI Text Clip", "Korva/GUI Texture", "Korva/GUI Texture Blit"})
    {
        SCOPED_TRACE(name);
        MeshRenderer* r = Cube(NewMaterial(SampleShaderText(KORVA_SAMPLE_DATA_DESCRIPTION, name).c_str()),
                               Vector3f(0, 0, 8), 3.0f);
        uint32_t clear = 0, fogged = 0;
        for (bool fog : {false, true})
        {
            settings->SetFog(fog);
            RenderFrame(kRenderPathForward);
            (fog ? fogged : clear) = Pixel(8, 8);
        }
        EXPECT_GT(std::abs(Channel(clear, 2) - Channel(background, 2)) + Channel(clear, 0) + Channel(clear, 1), 8)
            << "the cube draws";
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(Channel(clear, channel), Channel(fogged, channel), 1) << "channel " << channel;
        r->SetEnabled(false);
    }
    settings->SetFog(false);
}
