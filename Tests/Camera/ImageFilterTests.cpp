#include <memory>
#include <GLES2/gl2.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Tests/Camera/CameraDrawTestSupport.h"
#include "Tests/Camera/SampleShaderText.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
const char* kInvertShader = "Shader \"Test/Invert\" { Properties { _MainTex (\"Source\", 2D) = \"white\" {} } "
                            "SubShader { Pass { ZTest Always Cull Off ZWrite Off BindChannels { Bind \"Vertex\", "
                            "vertex Bind \"TexCoord\", texcoord } SetTexture [_MainTex] { combine one - texture } } } }";
const char* kColorShader = "Shader \"Test/Color\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } SubShader { "
                           "Pass { SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }";
const char* kTransparentWhite = "Shader \"Test/Glass\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { "
                                "ZWrite Off SetTexture [_Dummy] { constantColor (1,1,1,1) combine constant } } } }";

// The copy shader exactly as the built-in resources carry it.
std::string BuiltinBlitCopyText()
{
    const std::string text = SampleShaderText(KORVA_SAMPLE_DATA_DESCRIPTION, "Hidden/BlitCopy");
    EXPECT_FALSE(text.empty()) << "no Hidden/BlitCopy shader in the sample data";
    return text;
}

// The filter callbacks of the tests: each owner component's material
// blitted from source to destination, and the owners in calling order.
std::vector<Object*> s_Calls;
std::map<Object*, Korva::Material*> s_FilterMaterials;
void BlitWithOwnersMaterial(Object* owner, Object* source, Object* destination)
{
    s_Calls.push_back(owner);
    GraphicsBlit(static_cast<Texture*>(source), static_cast<RenderTexture*>(destination), *s_FilterMaterials[owner],
                 -1, true);
}

bool Near(uint32_t pixel, int r, int g, int b)
{
    const int got[3] = {int(pixel >> 24), int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF)};
    const int want[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 3)
            return false;
    return true;
}

// A perspective camera at the origin over a (51, 102, 153) background, a
// white cube straight ahead, and filters that are mesh filters of the
// camera's game object standing in for scripts.
class ImageFilterTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        gGraphicsCaps.npotRenderTextureSupport = 2;
        ASSERT_NE(nullptr, GetTempRenderTexturePool());
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
        cube = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        BuildPrimitiveMesh(kPrimitiveMeshCube, *cube);
        textureServices.reset(new ScopedMaterialTextureServices);
        invert = NewMaterial(kInvertShader);
        s_Calls.clear();
        s_FilterMaterials.clear();
    }
    void TearDown() override
    {
        Scene& scene = GetScene();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        CameraDrawTest::TearDown();
        textureServices.reset();
    }
    MeshRenderer* MakeObject(Korva::Material* material, const Vector3f& position, float scale = 1.0f)
    {
        Korva::GameObject* object = MakeGameObject("object");
        TransformOf(*object)->SetPosition(position);
        TransformOf(*object)->SetLocalScale(Vector3f(scale, scale, scale));
        MeshFilter* filter = AddComponent<MeshFilter>(*object);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(*object);
        renderer->SetMaterialCount(1);
        renderer->SetMaterialID(PPtr<Korva::Material>(material), 0);
        filter->SetMesh(cube);
        renderer->PostLoad(0);
        return renderer;
    }
    Korva::Material* ColorMaterial(float r, float g, float b)
    {
        Korva::Material* m = NewMaterial(kColorShader);
        FastPropertyName color;
        m->SetColor(color.SetFromString("_Color"), ColorRGBAf(r, g, b, 1));
        return m;
    }
    // A component on the camera's game object whose filter blits with
    // material.
    Object* AddFilter(Korva::Material* material, bool opaque = false)
    {
        Object* owner = AddComponent<MeshFilter>(*go);
        s_FilterMaterials[owner] = material;
        camera->AddImageFilter({owner, &BlitWithOwnersMaterial, false, opaque});
        return owner;
    }
    void FillLeftHalf(float r, float g, float b)
    {
        device->SetScissorRect(0, 0, 8, 16);
        Fill(r, g, b);
        device->DisableScissor();
    }
    void Render()
    {
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
    }
    Mesh* cube = nullptr;
    Korva::Material* invert = nullptr;
    // Materials find their textures as in the player.
    std::unique_ptr<ScopedMaterialTextureServices> textureServices;
};
} // namespace

// One filter writes the screen directly from the camera's texture; two
// inverting filters give back the frame; three ping-pong through a spare
// texture and reuse the first one.
TEST_F(ImageFilterTest, InvertingFiltersInvertTheFrameAnOddNumberOfTimes)
{
    MakeObject(ColorMaterial(1, 1, 1), Vector3f(0, 0, 4));
    for (int count = 0; count <= 3; ++count)
    {
        if (count > 0)
            AddFilter(invert);
        s_Calls.clear();
        Render();
        EXPECT_EQ(size_t(count), s_Calls.size());
        const bool inverted = count % 2 == 1;
        EXPECT_TRUE(Near(Pixel(8, 8), inverted ? 0 : 255, inverted ? 0 : 255, inverted ? 0 : 255))
            << count << " filters: the cube, " << std::hex << Pixel(8, 8);
        EXPECT_TRUE(Near(Pixel(0, 0), inverted ? 204 : 51, inverted ? 153 : 102, inverted ? 102 : 153))
            << count << " filters: the background, " << std::hex << Pixel(0, 0);
    }
    // Every temporary went back to the pool.
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
    EXPECT_EQ(nullptr, camera->GetRenderLoop().GetImageFilters().GetFirstTarget());
}

// Filters run in the order of their components on the game object, not in
// the order they were enabled; a removed filter no longer runs.
TEST_F(ImageFilterTest, FiltersRunInComponentOrder)
{
    Object* first = AddComponent<MeshFilter>(*go);
    Object* second = AddComponent<MeshFilter>(*go);
    s_FilterMaterials[first] = s_FilterMaterials[second] = invert;
    camera->AddImageFilter({second, &BlitWithOwnersMaterial, false, false});
    camera->AddImageFilter({first, &BlitWithOwnersMaterial, false, false});
    Render();
    ASSERT_EQ(2u, s_Calls.size());
    EXPECT_EQ(first, s_Calls[0]);
    EXPECT_EQ(second, s_Calls[1]);

    camera->RemoveImageFilter({first, &BlitWithOwnersMaterial, false, false});
    s_Calls.clear();
    Render();
    EXPECT_EQ(std::vector<Object*>{second}, s_Calls);
}

// An opaque filter runs before the transparent objects: the glass in front
// of the cube is drawn after the inversion (white, depth-tested against the
// scene), the background and cube around it are inverted.
TEST_F(ImageFilterTest, OpaqueFiltersRunBeforeTransparentObjects)
{
    MakeObject(ColorMaterial(1, 1, 1), Vector3f(0, 0, 4));
    // Behind the cube: hidden by its depth except where it sticks out.
    MakeObject(NewMaterial(kTransparentWhite), Vector3f(0, 0, 8), 6.0f);
    AddFilter(invert, true);
    Render();
    ASSERT_EQ(1u, s_Calls.size());
    EXPECT_TRUE(Near(Pixel(8, 8), 0, 0, 0)) << "the inverted cube in front of the glass, " << std::hex << Pixel(8, 8);
    EXPECT_TRUE(Near(Pixel(0, 0), 255, 255, 255)) << "the glass over the inverted background, " << std::hex
                                                  << Pixel(0, 0);
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
}

// Blits to a render texture and to the screen through the built-in copy
// shader, and a pass outside the material's passes draws nothing.
TEST_F(ImageFilterTest, BlitsCopyIntoRenderTexturesAndTheScreen)
{
    Shader* copy = static_cast<Shader*>(
        CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_TRUE(copy->SetShaderText(BuiltinBlitCopyText()));
    Korva::Material* copyMaterial = Korva::Material::CreateMaterial(copy, 0);

    RenderTexture* source = GetTempRenderTexturePool()->Get(16, 16, 0, kRTFormatARGB32, 0, 1, 1);
    RenderTexture* middle = GetTempRenderTexturePool()->Get(16, 16, 0, kRTFormatARGB32, 0, 1, 1);
    ASSERT_TRUE(source && middle);
    RenderTexture::SetActive(source, 0, -1, 0);
    Fill(1, 0, 0);
    FillLeftHalf(0, 0, 1);

    GraphicsBlit(source, middle, *copyMaterial, -1, true);
    EXPECT_EQ(middle, RenderTexture::GetActive());
    EXPECT_TRUE(Near(Pixel(2, 8), 0, 0, 255)) << std::hex << Pixel(2, 8);
    EXPECT_TRUE(Near(Pixel(13, 8), 255, 0, 0)) << std::hex << Pixel(13, 8);

    GraphicsBlit(middle, nullptr, *invert, -1, true);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_TRUE(Near(Pixel(2, 8), 255, 255, 0)) << std::hex << Pixel(2, 8);
    EXPECT_TRUE(Near(Pixel(13, 8), 0, 255, 255)) << std::hex << Pixel(13, 8);

    Fill(0, 0, 0);
    {
        LogCapture log;
        GraphicsBlit(middle, nullptr, *copyMaterial, 3, true);
        EXPECT_TRUE(log.Contains("Invalid pass number for Graphics.Blit"));
    }
    EXPECT_TRUE(Near(Pixel(2, 8), 0, 0, 0)) << "nothing drawn";
    // The source was the material's main texture only for the blit.
    FastPropertyName mainTex;
    EXPECT_EQ(nullptr, copyMaterial->GetTexture(mainTex.SetFromString("_MainTex")));
    GetTempRenderTexturePool()->Release(source);
    GetTempRenderTexturePool()->Release(middle);
}

// The multi-tap blit shifts each texture coordinate set by its offset in
// source texels: a one-texel step to the right samples the next column.
TEST_F(ImageFilterTest, MultiTapBlitOffsetsAreInSourceTexels)
{
    Korva::Material* copy = NewMaterial(BuiltinBlitCopyText().c_str());
    RenderTexture* source = GetTempRenderTexturePool()->Get(16, 16, 0, kRTFormatARGB32, 0, 1, 1);
    ASSERT_NE(nullptr, source);
    source->SetFilterMode(0);
    RenderTexture::SetActive(source, 0, -1, 0);
    Fill(1, 0, 0);
    FillLeftHalf(0, 1, 0); // columns 0-7 green, 8-15 red

    const Vector2f step[] = {Vector2f(1, 0)};
    GraphicsBlitMultiTap(source, nullptr, *copy, step, 1);
    EXPECT_TRUE(Near(Pixel(6, 8), 0, 255, 0)) << std::hex << Pixel(6, 8);
    EXPECT_TRUE(Near(Pixel(7, 8), 255, 0, 0)) << "column 7 samples column 8, " << std::hex << Pixel(7, 8);
    GetTempRenderTexturePool()->Release(source);
}

// A soft screen-space shadow texture is blurred with the built-in rotated
// blur: a hard black-to-white edge comes out as a ramp a few texels wide,
// while texels further from it than the pattern reaches keep their value.
// The input goes back to the pool and the blurred texture is the caller's.
TEST_F(ImageFilterTest, SoftScreenSpaceShadowsBlurAcrossTheirEdges)
{
    ScriptMapper* mapper = MakeManager<ScriptMapper>(kScriptMapper);
    for (const char* name : {"Hidden/Shadow-ScreenBlur", "Hidden/Shadow-ScreenBlurRotated"})
        ASSERT_TRUE(RegisterNamedShader(*mapper, name, SampleShaderText(KORVA_SAMPLE_DATA_DESCRIPTION, name)));
    RenderTexture* shadows = GetTempRenderTexturePool()->Get(16, 16, 0, kRTFormatARGB32, 0, 1, 1);
    ASSERT_NE(nullptr, shadows);
    RenderTexture::SetActive(shadows, 0, -1, 0);
    Fill(1, 1, 1);
    FillLeftHalf(0, 0, 0); // columns 0-7 in shadow

    // The blurred texture has the screen's size, as the collected shadows
    // do in the player; here both are 16 x 16.
    RenderTexture* blurred = BlurScreenSpaceShadows(shadows, 20.0f, 2.0f, 1.0f);
    ASSERT_NE(nullptr, blurred);
    ASSERT_NE(shadows, blurred);
    EXPECT_EQ(blurred, RenderTexture::GetActive());
    const auto red = [&](int x) { return int(Pixel(x, 8) >> 24); };
    EXPECT_LT(red(1), 8) << "deep in the shadow";
    EXPECT_GT(red(14), 247) << "far in the light";
    EXPECT_GT(red(7), 10) << "the last shadowed column takes some light";
    EXPECT_LT(red(8), 245) << "the first lit column takes some shadow";
    EXPECT_LT(red(7), red(8));
    EXPECT_LE(red(5), red(7));
    EXPECT_LE(red(8), red(10));
    GetTempRenderTexturePool()->Release(blurred);
    SetGameManagerAtIndex(kScriptMapper, nullptr);
}

namespace
{
// The colour each face of a cube render must see: the one of the object
// placed in that direction.
struct FaceProbe
{
    Vector3f direction;
    float r, g, b;
};
const FaceProbe kFaces[6] = {
    {Vector3f(1, 0, 0), 1, 0, 0},  {Vector3f(-1, 0, 0), 0, 1, 0}, {Vector3f(0, 1, 0), 0, 0, 1},
    {Vector3f(0, -1, 0), 1, 1, 0}, {Vector3f(0, 0, 1), 0, 1, 1},  {Vector3f(0, 0, -1), 1, 0, 1},
};
} // namespace

// Six coloured cubes around the camera: each face of a cube render texture
// and of a cube map shows the one in its direction, and the camera keeps
// its own field of view, aspect and target afterwards.
TEST_F(ImageFilterTest, EachCubeFaceRendersItsDirection)
{
    for (const FaceProbe& f : kFaces)
        MakeObject(ColorMaterial(f.r, f.g, f.b), f.direction * 4.0f, 2.0f);
    camera->SetFov(50.0f);
    const float aspect = camera->GetAspect();

    RenderTexture* cubeTarget = static_cast<RenderTexture*>(
        CreateObjectFromClassID(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    cubeTarget->SetWidth(16);
    cubeTarget->SetHeight(16);
    cubeTarget->SetDimension(kTexDimCUBE);
    // The renderers join the scene as at the start of a frame.
    PrepareRenderersForFrame();
    ASSERT_TRUE(camera->RenderToCubemap(cubeTarget, 0x3F));
    EXPECT_FLOAT_EQ(50.0f, camera->GetFov());
    EXPECT_FLOAT_EQ(aspect, camera->GetAspect());
    EXPECT_EQ(nullptr, camera->GetTargetTexture());
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cubeTarget, 0, face, 0);
        const FaceProbe& f = kFaces[face];
        EXPECT_TRUE(Near(Pixel(8, 8), int(f.r * 255), int(f.g * 255), int(f.b * 255)))
            << "render texture face " << face << ": " << std::hex << Pixel(8, 8);
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0);

    Cubemap* cubemap =
        static_cast<Cubemap*>(CreateObjectFromClassID(Cubemap::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    ASSERT_TRUE(cubemap->InitCubemap(16, 16, kTexFormatARGB32, 0));
    ASSERT_TRUE(camera->RenderToCubemap(cubemap, 0x3F));
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBAf c = cubemap->GetPixel(face, 8, 8);
        const FaceProbe& f = kFaces[face];
        EXPECT_NEAR(f.r, c.r, 0.02f) << "cube map face " << face;
        EXPECT_NEAR(f.g, c.g, 0.02f) << "cube map face " << face;
        EXPECT_NEAR(f.b, c.b, 0.02f) << "cube map face " << face;
    }
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
}

TEST_F(ImageFilterTest, CubeRendersRefuseTargetsTheyCannotFill)
{
    RenderTexture* flat = static_cast<RenderTexture*>(
        CreateObjectFromClassID(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    Cubemap* rgba =
        static_cast<Cubemap*>(CreateObjectFromClassID(Cubemap::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    ASSERT_TRUE(rgba->InitCubemap(16, 16, kTexFormatRGBA32, 0));
    const struct
    {
        std::function<bool()> render;
        const char* message;
    } cases[] = {
        {[&] { return camera->RenderToCubemap(flat, 0x3F); }, "Render texture must be a cubemap"},
        {[&] { return camera->RenderToCubemap(static_cast<Cubemap*>(nullptr), 0x3F); }, "Cubemap is null"},
        {[&] { return camera->RenderToCubemap(rgba, 0x3F); },
         "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(c.render());
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
}
