#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Camera/CameraDrawTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"
#include "Tools/DataBuilder/BuiltinMeshes.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/SampleTextures.h"

namespace
{
// A built-in shader's text as the sample data describes it.
std::string DeferredSampleShaderText(const std::string& name)
{
    std::string text, error;
    EXPECT_TRUE(ReadFileToString(KORVA_SAMPLE_DATA_DESCRIPTION, text));
    DataDescription description;
    EXPECT_TRUE(ParseDataDescription(text, "SampleData.txt", description, error)) << error;
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& object : file.objects)
        {
            std::string objectName, script;
            for (const DescriptionAssignment& a : object.assignments)
            {
                if (a.fieldPath == "m_Name")
                    objectName = a.value.text;
                if (a.fieldPath == "m_Script")
                    script = a.value.text;
            }
            if (objectName == name)
                return script;
        }
    ADD_FAILURE() << "no shader " << name << " in the sample data";
    return std::string();
}

Quaternionf Euler(float x, float y, float z)
{
    const float k = 3.14159265f / 180.0f;
    return EulerToQuaternion(Vector3f(x * k, y * k, z * k));
}

const char* kDeferredWhiteShader = "Shader \"Test/White\" { SubShader { Pass { SetTexture [_Dummy] { constantColor "
                                   "(1,1,1,1) combine constant } } } }";

// A perspective camera at the origin looking along +z over a black
// background, with the sample data's light-pass and pixel-lit shaders found
// by name as in the player.
class DeferredRenderLoopTest : public CameraDrawTest
{
protected:
    explicit DeferredRenderLoopTest(int size = kWidth) : CameraDrawTest(size, size) {}
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        mapper = MakeManager<ScriptMapper>(kScriptMapper);
        for (const char* name : {"Hidden/Internal-PrePassLighting", "Korva/Pixel Lit", "Korva/Shadow Receiver"})
            ASSERT_TRUE(RegisterNamedShader(*mapper, name, DeferredSampleShaderText(name)));
        settings = MakeManager<RenderSettings>(kRenderSettings);
        settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
        // The forward additive pass reads the attenuation ramp from here; the
        // light pass sets its own.
        Glimweave::GetGlobalProperties().SetTexture(DeferredPropertyID("_LightTextureB0"),
                                                    GetBuiltinAttenuationTexture());
        cube = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        BuildPrimitiveMesh(kPrimitiveMeshCube, *cube);
    }
    void TearDown() override
    {
        SetGameManagerAtIndex(kRenderSettings, nullptr);
        SetGameManagerAtIndex(kScriptMapper, nullptr);
        Scene& scene = GetScene();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        CameraDrawTest::TearDown();
    }
    ScopedMaterialTextureServices textureServices;
    Korva::Material* PixelLit(const ColorRGBAf& color)
    {
        Korva::Material* m = Korva::Material::CreateMaterial(mapper->FindShader("Korva/Pixel Lit"), 0);
        m->SetColor(DeferredPropertyID("_Color"), color);
        return m;
    }
    MeshRenderer* MakeCube(Korva::Material* material, const Vector3f& position, const Quaternionf& rotation,
                           float scale, int layer = 0)
    {
        Korva::GameObject* object = MakeGameObject("cube");
        object->SetLayer(layer);
        Transform* t = TransformOf(*object);
        t->SetPosition(position);
        t->SetRotation(rotation);
        t->SetLocalScale(Vector3f(scale, scale, scale));
        MeshFilter* filter = AddComponent<MeshFilter>(*object);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(*object);
        renderer->SetMaterialCount(1);
        renderer->SetMaterialID(PPtr<Korva::Material>(material), 0);
        filter->SetMesh(cube);
        renderer->PostLoad(0);
        return renderer;
    }
    Light* MakeLight(int type, const Vector3f& position, const Quaternionf& rotation, float intensity,
                     const ColorRGBAf& color)
    {
        Light* light = MakeLightObject(type, position, rotation, intensity, 6.0f);
        light->SetColor(color);
        return light;
    }
    // The whole frame of one rendering path, row by row.
    std::vector<uint32_t> Frame(int path)
    {
        camera->SetRenderingPath(path);
        EXPECT_EQ(path, camera->CalculateRenderingPath());
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
        std::vector<uint8_t> rgba(size_t(width * height * 4));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint32_t> pixels;
        for (size_t i = 0; i < rgba.size(); i += 4)
            pixels.push_back(uint32_t(rgba[i]) << 24 | uint32_t(rgba[i + 1]) << 16 | uint32_t(rgba[i + 2]) << 8 |
                             rgba[i + 3]);
        return pixels;
    }
    static int Channel(uint32_t p, int c) { return int(p >> (24 - 8 * c) & 0xFF); }
    // The largest difference of any colour channel between two frames.
    static int MaxDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(Channel(a[i], c) - Channel(b[i], c)));
        return worst;
    }
    // Pixels brighter than the ambient-lit cubes of these scenes.
    static int Lit(const std::vector<uint32_t>& frame)
    {
        int n = 0;
        for (uint32_t p : frame)
            n += Channel(p, 0) + Channel(p, 1) + Channel(p, 2) > 90;
        return n;
    }
    uint32_t At(const std::vector<uint32_t>& frame, int x, int y) const { return frame[size_t(y * width + x)]; }
    // Each colour channel of the pixel within the tolerance of the expected.
    static ::testing::AssertionResult Near(uint32_t pixel, int r, int g, int b, int tolerance)
    {
        const int expected[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
            if (std::abs(Channel(pixel, c) - expected[c]) > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel (" << Channel(pixel, 0) << ", " << Channel(pixel, 1) << ", " << Channel(pixel, 2)
                       << "), expected (" << r << ", " << g << ", " << b << ")";
        return ::testing::AssertionSuccess();
    }

    ScriptMapper* mapper = nullptr;
    RenderSettings* settings = nullptr;
    Mesh* cube = nullptr;
};
} // namespace

// A turned cube lit by a directional and a coloured point light: the
// deferred loop gives the forward loop's image within a few steps of
// rounding (the light buffer keeps 8 bits). Each light shows: without the
// point light the image changes, and without both only ambient is left.
TEST_F(DeferredRenderLoopTest, DeferredAndForwardGiveTheSameImage)
{
    MakeCube(PixelLit(ColorRGBAf(0.9f, 0.8f, 0.7f, 1)), Vector3f(0, 0, 4), Euler(25, 35, 0), 2.0f);
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Euler(40, 20, 0), 0.3f, ColorRGBAf(1, 1, 1, 1));
    Light* point = MakeLight(kLightPoint, Vector3f(-1.2f, 1.0f, 2.2f), Quaternionf(0, 0, 0, 1), 0.5f,
                             ColorRGBAf(0.2f, 0.6f, 1.0f, 1));

    const std::vector<uint32_t> forward = Frame(1);
    const std::vector<uint32_t> deferred = Frame(2);
    EXPECT_GT(Lit(forward), 40) << "the cube covers a good part of the frame";
    EXPECT_LE(MaxDifference(forward, deferred), 6);

    point->SetEnabled(false);
    const std::vector<uint32_t> sunOnly = Frame(2);
    EXPECT_GT(MaxDifference(deferred, sunOnly), 20) << "the point light adds to the deferred image";
    EXPECT_LE(MaxDifference(Frame(1), sunOnly), 6);

    sun->SetEnabled(false);
    const std::vector<uint32_t> ambientOnly = Frame(2);
    EXPECT_LE(MaxDifference(Frame(1), ambientOnly), 6) << "no light: the placeholder buffer leaves ambient only";
    EXPECT_EQ(0, Lit(ambientOnly));
}

// Ambient light reaches every colour channel on both paths: a white cube
// under ambient (0.2, 0.4, 0.6) and no light draws (51, 102, 153). A blue
// directional light the forward loop must fold into the spherical harmonics
// (not important: never a pixel light) lights the face it shines on blue
// only, as strongly as a pixel light would (2 x intensity).
TEST_F(DeferredRenderLoopTest, AmbientAndSHLightReachEveryChannel)
{
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 5), Quaternionf(0, 0, 0, 1), 2.0f);
    EXPECT_TRUE(Near(At(Frame(1), 8, 8), 51, 102, 153, 2)) << "forward";
    EXPECT_TRUE(Near(At(Frame(2), 8, 8), 51, 102, 153, 2)) << "deferred";

    settings->SetAmbientLight(ColorRGBAf(0, 0, 0, 1));
    Light* sh = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.25f, ColorRGBAf(0, 0, 1, 1));
    sh->SetRenderMode(kLightRenderNotImportant);
    EXPECT_TRUE(Near(At(Frame(1), 8, 8), 0, 0, 128, 3)) << "forward, the light in the harmonics";
}

// The seven SH vectors read coefficient k of channel c at 3k + c, the
// layout the light set, the deferred final pass and the light probes
// write: one coefficient at a time lands in its own channel's vectors only,
// scaled by its band's factor.
TEST_F(DeferredRenderLoopTest, SHConstantsReadCoefficientsChannelByChannel)
{
    const float c = 1.7724539f, s3 = std::sqrt(3.0f), s5 = std::sqrt(5.0f), s15 = std::sqrt(15.0f);
    // Per coefficient: the vector (0 = A, 1 = B, 2 = C) and component it
    // goes to with its factor; coefficient 6 also goes to A.w.
    const struct
    {
        int vector, component;
        float factor;
    } bands[9] = {{0, 3, 1 / (2 * c)},       {0, 1, -s3 / (3 * c)},  {0, 2, s3 / (3 * c)},
                  {0, 0, -s3 / (3 * c)},     {1, 0, s15 / (8 * c)},  {1, 1, -s15 / (8 * c)},
                  {1, 2, 3 * s5 / (16 * c)}, {1, 3, -s15 / (8 * c)}, {2, -1, s15 / (16 * c)}};
    const char* names[7] = {"korva_SHAr", "korva_SHAg", "korva_SHAb", "korva_SHBr",
                            "korva_SHBg", "korva_SHBb", "korva_SHC"};
    for (int k = 0; k < 9; ++k)
        for (int ch = 0; ch < 3; ++ch)
        {
            float sh[27] = {};
            sh[3 * k + ch] = 1.0f;
            SetSHConstants(sh);
            float expected[7][4] = {};
            expected[6][3] = 1.0f;
            if (bands[k].vector == 2)
                expected[6][ch] = bands[k].factor;
            else
                expected[3 * bands[k].vector + ch][bands[k].component] = bands[k].factor;
            if (k == 6)
                expected[ch][3] = -s5 / (16 * c);
            for (int v = 0; v < 7; ++v)
            {
                const float* actual = device->GetBuiltinParamValues().vectors[CameraBuiltinVector(names[v])];
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(expected[v][i], actual[i], 1e-6f)
                        << "coefficient " << k << " channel " << ch << ": " << names[v] << "[" << i << "]";
            }
        }
}

// A 30-degree spot light behind the camera shines on a white wall: inside
// its cone the wall is lit, attenuated by distance, outside it stays black
// (no ambient), on both paths alike. The cone comes from the built-in soft
// spot cookie, the render settings' default.
TEST_F(DeferredRenderLoopTest, ASpotLightLightsInsideItsConeOnly)
{
    settings->SetAmbientLight(ColorRGBAf(0, 0, 0, 1));
    Texture2D* cookie = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    ASSERT_TRUE(FillSoftSpotCookie(*cookie));
    cookie->UploadPixels(true);
    device->InvalidateState();
    settings->SetSpotCookieID(cookie->GetInstanceID());
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 7), Quaternionf(0, 0, 0, 1), 8.0f);
    // From z = -2 the cone's rim is 5 * tan(15) = 1.34 units wide on the
    // wall at z = 3: 6.2 pixels round the centre.
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, -2), Quaternionf(0, 0, 0, 1), 1.0f, ColorRGBAf(1, 1, 1, 1));
    spot->SetRange(10.0f);
    spot->SetSpotAngle(30.0f);
    for (int path : {1, 2})
    {
        const std::vector<uint32_t> frame = Frame(path);
        // The middle faces the light 5 units away: 2 x the attenuation
        // ramp at a quarter of the squared range.
        const int middle = int(255.0f * 2.0f * LightAttenuationCurve(0.25f) + 0.5f);
        EXPECT_TRUE(Near(At(frame, 8, 8), middle, middle, middle, 3)) << "path " << path << ": the cone's middle";
        EXPECT_GT(Channel(At(frame, 10, 9), 0), middle / 2) << "path " << path << ": 2.2 pixels from the middle";
        for (int i = 0; i < kWidth; ++i)
        {
            EXPECT_EQ(0, Channel(At(frame, i, 0), 0)) << "path " << path << ": bottom row, x " << i;
            EXPECT_EQ(0, Channel(At(frame, 0, i), 0)) << "path " << path << ": left column, y " << i;
            EXPECT_EQ(0, Channel(At(frame, 15, i), 0)) << "path " << path << ": right column, y " << i;
        }
    }
    EXPECT_LE(MaxDifference(Frame(1), Frame(2)), 6);
}

// Two samplers of one pass each read their own texture: a white and a red
// texture read through one program give (white.g, red.r, red.g); one unit
// shared by both would give (0, 255, 0) or (255, 255, 255).
TEST_F(DeferredRenderLoopTest, TwoSamplersInOnePassReadTwoTextures)
{
    Korva::Material* material = NewMaterial(
        "Shader \"Test/TwoSamplers\" { Properties { _A (\"A\", 2D) = \"black\" {} _B (\"B\", 2D) = \"black\" {} } "
        "SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #ifdef VERTEX attribute vec4 "
        "_glesVertex; uniform highp mat4 glstate_matrix_mvp; void main() { gl_Position = glstate_matrix_mvp * "
        "_glesVertex; } #endif #ifdef FRAGMENT uniform sampler2D _A; uniform sampler2D _B; void main() { vec4 a = "
        "texture2D(_A, vec2(0.5)); vec4 b = texture2D(_B, vec2(0.5)); gl_FragColor = vec4(a.g, b.r, b.g, 1.0); } "
        "#endif \" } } } } }");
    const auto solid = [](uint8_t r, uint8_t g, uint8_t b)
    {
        return CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, false, 1,
                                      [=](uint8_t* texel, int, int, int, int)
                                      { texel[0] = r, texel[1] = g, texel[2] = b, texel[3] = 255; });
    };
    material->SetTexture(DeferredPropertyID("_A"), solid(255, 255, 255));
    material->SetTexture(DeferredPropertyID("_B"), solid(255, 0, 0));
    device->InvalidateState();
    MakeCube(material, Vector3f(0, 0, 5), Quaternionf(0, 0, 0, 1), 4.0f);
    EXPECT_TRUE(Near(At(Frame(1), 8, 8), 255, 255, 0, 0));
}

// A point light without a cookie projects the built-in attenuation texture,
// made again for every test's objects.
TEST_F(DeferredRenderLoopTest, APointLightWithoutACookieProjectsTheAttenuationTexture)
{
    Texture2D* attenuation = GetBuiltinAttenuationTexture();
    ASSERT_NE(nullptr, attenuation);
    Light* point = MakeLight(kLightPoint, Vector3f(0, 0, 3), Quaternionf(0, 0, 0, 1), 1.0f, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(attenuation->GetInstanceID(), point->GetLightTextureID());
    EXPECT_EQ(3, point->GetLightKeyword()) << "POINT";
}

// In linear fog, a cube lit by a directional light (the base pass) and a
// point light (an additive pass) takes the fog colour once: each pixel is
// f * lit + (1 - f) * fog, where the fog factor f is read from the same frame
// in black fog (f * lit) and the lit colour from the frame without fog. An
// additive pass that fogged towards the fog colour would add it a second
// time.
TEST_F(DeferredRenderLoopTest, AdditiveLightsAddTheFogColourOnce)
{
    MakeCube(PixelLit(ColorRGBAf(0.9f, 0.8f, 0.7f, 1)), Vector3f(0, 0, 4), Euler(25, 35, 0), 2.0f);
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), Euler(40, 20, 0), 0.3f, ColorRGBAf(1, 1, 1, 1));
    MakeLight(kLightPoint, Vector3f(-1.2f, 1.0f, 2.2f), Quaternionf(0, 0, 0, 1), 0.5f, ColorRGBAf(0.2f, 0.6f, 1.0f, 1));

    const std::vector<uint32_t> lit = Frame(1);
    settings->SetFogMode(1);
    settings->SetLinearFogStart(1.0f);
    settings->SetLinearFogEnd(6.0f);
    settings->SetFog(true);
    settings->SetFogColor(ColorRGBAf(0, 0, 0, 1));
    const std::vector<uint32_t> dimmed = Frame(1);
    const float fog[3] = {0.45f, 0.35f, 0.25f};
    settings->SetFogColor(ColorRGBAf(fog[0], fog[1], fog[2], 1));
    const std::vector<uint32_t> fogged = Frame(1);

    int checked = 0, worst = 0, added = 0;
    for (size_t i = 0; i < lit.size(); ++i)
        for (int c = 0; c < 3; ++c)
        {
            const int unfogged = Channel(lit[i], c);
            // A dark channel gives a coarse factor; a saturated one hides
            // the lit colour.
            if (unfogged < 64 || unfogged > 250)
                continue;
            const float factor = float(Channel(dimmed[i], c)) / float(unfogged);
            const float expected = Channel(dimmed[i], c) + (1.0f - factor) * fog[c] * 255.0f;
            worst = std::max(worst, int(std::abs(float(Channel(fogged[i], c)) - expected) + 0.5f));
            added = std::max(added, Channel(fogged[i], c) - Channel(dimmed[i], c));
            ++checked;
        }
    EXPECT_GT(checked, 40) << "the lit cube covers a good part of the frame";
    EXPECT_GT(added, 15) << "the fog shows on the cube";
    EXPECT_LE(worst, 4) << "the fog colour is added more than once";
}

// Objects whose shader has no deferred passes are drawn by the forward loop
// after the deferred ones, with depth against them: an unlit white cube in
// front of a lit one hides it, one behind it is hidden.
TEST_F(DeferredRenderLoopTest, ObjectsWithoutDeferredPassesAreDrawnForward)
{
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f, ColorRGBAf(1, 0, 0, 1));
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 5), Quaternionf(0, 0, 0, 1), 1.0f);
    Korva::Material* white = NewMaterial(kDeferredWhiteShader);
    MakeCube(white, Vector3f(-1.2f, 0, 4), Quaternionf(0, 0, 0, 1), 1.0f);
    MakeCube(white, Vector3f(0.3f, 0, 7), Quaternionf(0, 0, 0, 1), 1.5f);
    const std::vector<uint32_t> deferred = Frame(2);
    const uint32_t centre = deferred[size_t(8 * kWidth + 8)];
    EXPECT_GT(Channel(centre, 0), 100) << "the lit cube is red, not hidden by the white one behind it";
    EXPECT_LT(Channel(centre, 1), 60);
    EXPECT_EQ(0xFFFFFFFFu, deferred[size_t(8 * kWidth + 2)]) << "the white cube in front is drawn";
    EXPECT_LE(MaxDifference(Frame(1), deferred), 6);
}

// A light whose culling mask leaves out a layer with a stencil bit does not
// light that layer's pixels, in both paths alike.
TEST_F(DeferredRenderLoopTest, ALightDoesNotLightTheLayersItExcludes)
{
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(-0.9f, 0, 5), Quaternionf(0, 0, 0, 1), 1.0f, 0);
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0.9f, 0, 5), Quaternionf(0, 0, 0, 1), 1.0f, 9);
    Light* light =
        MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f, ColorRGBAf(1, 1, 1, 1));
    light->SetCullingMask(~(1u << 9));
    const std::vector<uint32_t> deferred = Frame(2);
    EXPECT_GT(Channel(deferred[size_t(8 * kWidth + 4)], 0), 200) << "layer 0 is lit";
    EXPECT_LT(Channel(deferred[size_t(8 * kWidth + 11)], 0), 60) << "layer 9 shows ambient only";
    EXPECT_LE(MaxDifference(Frame(1), deferred), 6);
}

// The first four layers some light leaves unlit get stencil bits 3..0; a
// fifth gets none but still counts.
TEST(DeferredStencil, LayerBitsGoToTheFirstFourExcludedLayers)
{
    const uint32_t mask = (1u << 2) | (1u << 5) | (1u << 7) | (1u << 9) | (1u << 11);
    const LayerStencilBits bits = BuildLayerStencilBits(mask);
    EXPECT_EQ(5, bits.count);
    const int expected[][2] = {{2, 3}, {5, 2}, {7, 1}, {9, 0}, {11, -1}, {0, -1}, {3, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(e[1], bits.bitOfLayer[e[0]]) << "layer " << e[0];
    EXPECT_EQ(0, BuildLayerStencilBits(0).count);
    EXPECT_EQ((1 << 3) | (1 << 0), ExcludedLayerBits(~((1u << 2) | (1u << 9) | (1u << 11)), bits));
    EXPECT_EQ(0, ExcludedLayerBits(0xFFFFFFFFu, bits));
}

// The light passes by lightmapping: real-time lights one pass on every drawn
// pixel; lightmapped lights outside dual mode one pass on real-time-lit
// pixels; in dual mode (and baked lights) a second pass lights lightmapped
// pixels inside the shadow distance.
TEST(DeferredStencil, LightPassesFollowTheLightmapping)
{
    const struct
    {
        int lmMode, lightmapsMode, passes;
        int ref0, read0, ref1, read1;
    } rows[] = {
        {0, 1, 1, 0x80, 0x80, 0, 0},
        {1, 0, 1, 0xC0, 0xC0, 0, 0},
        {1, 1, 2, 0xC0, 0xC0, 0x80, 0xE0},
        {2, 2, 2, 0xC0, 0xC0, 0x80, 0xE0},
    };
    for (const auto& row : rows)
    {
        int refs[2];
        ASSERT_EQ(row.passes, LightPassReferences(row.lmMode, row.lightmapsMode, refs)) << row.lmMode;
        const LightPassStencil first = LightPassStencilFor(0, refs[0], row.lmMode, 0);
        EXPECT_EQ(row.ref0, first.ref);
        EXPECT_EQ(row.read0, first.readMask);
        if (row.passes == 2)
        {
            const LightPassStencil second = LightPassStencilFor(1, refs[1], row.lmMode, 0x4);
            EXPECT_EQ(row.ref1, second.ref);
            EXPECT_EQ(row.read1 | 0x4, second.readMask);
        }
    }
}

// The normals buffer, the private depth and the light buffer go back to the
// pool: frames after the first take the same targets again instead of
// making new ones.
TEST_F(DeferredRenderLoopTest, EveryFrameReusesTheSameTemporaryTargets)
{
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 5), Quaternionf(0, 0, 0, 1), 1.0f);
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f, ColorRGBAf(1, 1, 1, 1));
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    Frame(2);
    const int created = pool.GetCreatedCount();
    EXPECT_GE(created, 3) << "normals, depth and light buffer";
    for (int i = 0; i < 3; ++i)
        Frame(2);
    EXPECT_EQ(created, pool.GetCreatedCount());
    EXPECT_LE(pool.GetTakenCount(), size_t(created));
}

// An HDR camera keeps its light in a half-float buffer that the lights add
// into (its second light pass) and the final pass reads as it stands: the
// image is the one the 8-bit buffer gives.
TEST_F(DeferredRenderLoopTest, AnHDRLightBufferGivesTheSameImage)
{
    MakeCube(PixelLit(ColorRGBAf(0.9f, 0.8f, 0.7f, 1)), Vector3f(0, 0, 4), Euler(25, 35, 0), 2.0f);
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), Euler(40, 20, 0), 0.3f, ColorRGBAf(1, 1, 1, 1));
    MakeLight(kLightPoint, Vector3f(-1.2f, 1.0f, 2.2f), Quaternionf(0, 0, 0, 1), 0.5f, ColorRGBAf(0.2f, 0.6f, 1, 1));
    const std::vector<uint32_t> ldr = Frame(2);
    camera->SetHDR(true);
    const std::vector<uint32_t> hdr = Frame(2);
    if (!camera->GetUsingHDR())
        GTEST_SKIP() << "the device has no HDR render-texture format";
    EXPECT_GT(Lit(hdr), 40);
    EXPECT_LE(MaxDifference(ldr, hdr), 6);
}

namespace
{
// Deferred shadows: a quality level with shadows, a wall facing the camera
// and a small caster left of the middle, lit by a directional light turned
// to the right so that the caster's shadow falls right of it on the wall.
class DeferredShadowTest : public DeferredRenderLoopTest
{
protected:
    explicit DeferredShadowTest(int size = kWidth) : DeferredRenderLoopTest(size) {}
    void SetUp() override
    {
        DeferredRenderLoopTest::SetUp();
        quality = CreateObjectFromClassID(QualitySettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
        quality->Reset();
        quality->PostLoad(0);
        SetGameManagerAtIndex(kQualitySettings, quality);
        Quality().SetShadowDistance(50.0f);
        Quality().SetShadowProjection(0);
        Quality().SetShadowCascades(1);
        sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Euler(0, 30, 0), 0.5f, ColorRGBAf(1, 1, 1, 1));
        sun->SetShadows(1);
        sun->GetShadowSettings().m_Strength = 0.8f;
        sun->GetShadowSettings().m_Resolution = 3;
        // The map's memory budget is a share of the video memory, which the
        // test device does not report.
        savedVideoMemory = gGraphicsCaps.videoMemoryMB;
        gGraphicsCaps.videoMemoryMB = 256;
        caster = MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(-1.5f, 0, 5), Quaternionf(0, 0, 0, 1), 1.5f);
    }
    void TearDown() override
    {
        gGraphicsCaps.videoMemoryMB = savedVideoMemory;
        SetGameManagerAtIndex(kQualitySettings, nullptr);
        DeleteObject(quality);
        DeferredRenderLoopTest::TearDown();
    }
    QualitySettings& Quality() { return *static_cast<QualitySettings*>(quality); }
    // Pixels of the wall's rows that the caster's shadow darkens: darker by
    // more than 30 than in the same frame with the caster casting nothing.
    std::vector<int> Shadowed(int path)
    {
        caster->SetCastShadows(true);
        const std::vector<uint32_t> shadowed = Frame(path);
        caster->SetCastShadows(false);
        const std::vector<uint32_t> open = Frame(path);
        caster->SetCastShadows(true);
        std::vector<int> dark;
        for (int y = 6; y < 10; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const size_t i = size_t(y * kWidth + x);
                if (Channel(open[i], 0) - Channel(shadowed[i], 0) > 30)
                    dark.push_back(x);
            }
        return dark;
    }

    Object* quality = nullptr;
    float savedVideoMemory = 0;
    Light* sun = nullptr;
    MeshRenderer* caster = nullptr;
};
} // namespace

// The deferred light pass draws the light's shadow map and darkens the wall
// where the forward loop's shadow receiver is darkened: right of the
// caster, over the same columns.
TEST_F(DeferredShadowTest, ACasterDarkensTheWallInBothPaths)
{
    Korva::Material* receiver = Korva::Material::CreateMaterial(mapper->FindShader("Korva/Shadow Receiver"), 0);
    receiver->SetColor(DeferredPropertyID("_Color"), ColorRGBAf(0.8f, 0.8f, 0.8f, 1));
    MeshRenderer* wall = MakeCube(receiver, Vector3f(0, 0, 12), Quaternionf(0, 0, 0, 1), 8.0f);
    wall->SetCastShadows(false);
    const std::vector<int> forward = Shadowed(1);
    ASSERT_GE(forward.size(), 4u) << "the forward receiver shows the shadow";

    wall->SetMaterialID(PPtr<Korva::Material>(PixelLit(ColorRGBAf(1, 1, 1, 1))), 0);
    const std::vector<int> deferred = Shadowed(2);
    ASSERT_GE(deferred.size(), 4u) << "the deferred wall shows the shadow";
    // Columns as a histogram: the two paths darken the same columns, give
    // or take one at the shadow's edges.
    std::vector<int> columns(kWidth, 0);
    for (int x : forward)
        columns[size_t(x)]++;
    for (int x : deferred)
        columns[size_t(x)]--;
    int mismatched = 0;
    for (int c : columns)
        mismatched += std::abs(c);
    EXPECT_LE(mismatched, 3);
    for (int x : deferred)
        EXPECT_GE(x, 6) << "the shadow falls right of the caster";
}

// The pixel-lit shader receives the main light's shadow on the forward
// path too: with the same wall and caster, both paths darken the same
// columns and give the same frame.
TEST_F(DeferredShadowTest, ThePixelLitWallTakesTheSameShadowOnBothPaths)
{
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 12), Quaternionf(0, 0, 0, 1), 8.0f)
        ->SetCastShadows(false);
    const std::vector<int> forward = Shadowed(1);
    const std::vector<int> deferred = Shadowed(2);
    ASSERT_GE(forward.size(), 4u) << "the forward wall shows the shadow";
    EXPECT_EQ(forward, deferred);
    const std::vector<uint32_t> forwardFrame = Frame(1);
    const std::vector<uint32_t> deferredFrame = Frame(2);
    int differing = 0;
    for (size_t i = 0; i < forwardFrame.size(); ++i)
        differing += MaxDifference({forwardFrame[i]}, {deferredFrame[i]}) > 6;
    EXPECT_LE(differing, 3) << "pixels that differ by more than rounding";
}

// With no shadow distance the light draws no shadow map and the wall stays
// lit, as it does without a caster.
TEST_F(DeferredShadowTest, NoShadowDistanceLeavesTheWallLit)
{
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 12), Quaternionf(0, 0, 0, 1), 8.0f)
        ->SetCastShadows(false);
    ASSERT_FALSE(Shadowed(2).empty());
    Quality().SetShadowDistance(0.0f);
    EXPECT_TRUE(Shadowed(2).empty());
}

// The casters' depth is pushed away from the light by its shadow bias: a
// bias beyond the 7 units between the caster and the wall takes the shadow
// off the wall on both paths.
TEST_F(DeferredShadowTest, TheShadowBiasPushesCastersAwayFromTheLight)
{
    MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 12), Quaternionf(0, 0, 0, 1), 8.0f)
        ->SetCastShadows(false);
    for (int path : {1, 2})
    {
        sun->GetShadowSettings().m_Bias = 0.05f;
        EXPECT_FALSE(Shadowed(path).empty()) << "path " << path;
        sun->GetShadowSettings().m_Bias = 10.0f;
        EXPECT_TRUE(Shadowed(path).empty()) << "path " << path;
    }
}

// A sphere lit from the side shades its own dark side only: with the light's
// shadow bias (0.05, the default) no pixel of its lit side is darker with
// shadows than without, on both paths. Without a bias the caster pass's
// polygon offset alone keeps it so: the map's depth there changes by more
// than a bias of 0.05 from texel to texel (64 texels across here), and
// without the offset the forward path's lit side showed self-shadow
// speckles.
TEST_F(DeferredShadowTest, ALitSphereShowsNoSelfShadowSpeckles)
{
    caster->SetEnabled(false);
    Mesh* sphere =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    BuildPrimitiveMesh(kPrimitiveMeshSphere, *sphere);
    cube = sphere; // the fixture's objects take the fixture's mesh
    MeshRenderer* ball = MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 4), Quaternionf(0, 0, 0, 1), 3.0f);
    // Pixels of the lit side darker with the ball's shadow than without.
    auto speckles = [&](int path, float bias)
    {
        sun->GetShadowSettings().m_Bias = bias;
        ball->SetCastShadows(true);
        const std::vector<uint32_t> shadowed = Frame(path);
        ball->SetCastShadows(false);
        const std::vector<uint32_t> open = Frame(path);
        int lit = 0, dark = 0;
        for (size_t i = 0; i < open.size(); ++i)
            if (Channel(open[i], 0) > 60)
            {
                ++lit;
                dark += Channel(open[i], 0) - Channel(shadowed[i], 0) > 8;
            }
        EXPECT_GT(lit, 20) << "path " << path;
        return dark;
    };
    const float defaultBias = sun->GetShadowSettings().m_Bias;
    EXPECT_EQ(0.05f, defaultBias);
    for (int path : {1, 2})
    {
        EXPECT_EQ(0, speckles(path, defaultBias)) << "path " << path;
        EXPECT_EQ(0, speckles(path, 0.0f)) << "path " << path << ", no bias";
    }
}

// The light volumes hold what their light reaches: every face of the two
// spheres lies at least one unit from the centre, every face of the pyramid
// outside the cone through the unit circle at z = 1, and all faces are
// wound outward like the engine's other meshes (the light pass culls by
// winding).
TEST_F(DeferredRenderLoopTest, LightVolumeMeshesHoldTheirLightAndFaceOutward)
{
    struct Row
    {
        LightVolumeKind kind;
        Vector3f inside;
        size_t minTriangles;
    };
    const Row rows[] = {{kLightVolumeIcosahedron, Vector3f(0, 0, 0), 20},
                        {kLightVolumeIcosphere, Vector3f(0, 0, 0), 320},
                        {kLightVolumePyramid, Vector3f(0, 0, 0.75f), 6}};
    for (const Row& row : rows)
    {
        Mesh* mesh = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        BuildLightVolumeMesh(row.kind, *mesh);
        EXPECT_EQ(std::string(GetLightVolumeMeshName(row.kind)), std::string(mesh->GetName()));
        std::vector<Vector3f> p(mesh->GetVertexCount());
        mesh->GetVertices(p.data());
        std::vector<uint32_t> indices;
        mesh->GetIndices(indices, 0);
        ASSERT_GE(indices.size() / 3, row.minTriangles) << GetLightVolumeMeshName(row.kind);
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            const Vector3f& a = p[indices[i]];
            const Vector3f n = Normalize(Cross(p[indices[i + 1]] - a, p[indices[i + 2]] - a));
            EXPECT_GT(Dot(n, a - row.inside), 0.0f) << GetLightVolumeMeshName(row.kind) << " face " << i / 3;
            if (row.kind != kLightVolumePyramid)
                EXPECT_GE(Dot(n, a), 0.999f) << "a sphere face cuts into the light's range";
            else if (std::fabs(n.z) < 0.99f)
            {
                // A side face: the farthest point of the unit circle at z = 1
                // towards it stays behind it.
                const Vector3f towards = Normalize(Vector3f(n.x, n.y, 0));
                EXPECT_LE(Dot(n, Vector3f(towards.x, towards.y, 1) - a), 1e-4f) << "the cone pokes out";
            }
        }
        DeleteObject(mesh);
    }
}

namespace
{
// The shadow fixture at 128 x 128: a shadow artefact a pixel or two wide
// shows here, where the 16 x 16 frame has one pixel per artefact at best.
// The shadow map grows with the view (512 texels square here).
class DeferredShadowLargeTest : public DeferredShadowTest
{
protected:
    DeferredShadowLargeTest() : DeferredShadowTest(128) {}
};
} // namespace

// A sphere lit from the side and from above at full strength, so that its
// terminator crosses the middle of the frame: its surface grazes the light
// there and its depth in the map changes fastest. Both paths take the same
// shadow from the same map, the forward pass at the surface's own position
// and the light pass at the position it rebuilds from the depth buffer:
// no pixel differs by more than rounding (before the caster's slope offset
// and the full-precision depth reads, 10 differed by more than 8: the
// forward path's terminator speckles), the same pixels darken with
// the shadow on both (only the terminator's last facets, which face away
// from the light), and none where the surface faces the light clearly.
TEST_F(DeferredShadowLargeTest, ALitSphereTakesTheSameShadowOnBothPaths)
{
    caster->SetEnabled(false);
    Mesh* sphere =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    BuildPrimitiveMesh(kPrimitiveMeshSphere, *sphere);
    cube = sphere; // the fixture's objects take the fixture's mesh
    MeshRenderer* ball = MakeCube(PixelLit(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 4), Quaternionf(0, 0, 0, 1), 3.0f);
    TransformOf(*sun->GetGameObjectPtr())->SetRotation(Euler(30, 90, 0));
    sun->SetIntensity(1.0f);
    sun->GetShadowSettings().m_Strength = 1.0f;

    ball->SetCastShadows(false);
    const std::vector<uint32_t> forwardOpen = Frame(1);
    const std::vector<uint32_t> deferredOpen = Frame(2);
    ball->SetCastShadows(true);
    const std::vector<uint32_t> forward = Frame(1);
    const std::vector<uint32_t> deferred = Frame(2);
    int lit = 0, differing = 0, darkenedOnOnePath = 0, clearlyLitDarkened = 0;
    for (size_t i = 0; i < forward.size(); ++i)
    {
        differing += MaxDifference({forward[i]}, {deferred[i]}) > 8;
        const bool forwardDark = Channel(forwardOpen[i], 0) - Channel(forward[i], 0) > 8;
        const bool deferredDark = Channel(deferredOpen[i], 0) - Channel(deferred[i], 0) > 8;
        darkenedOnOnePath += forwardDark != deferredDark;
        // N.L above 0.1, beyond the terminator's last facets.
        if (Channel(forwardOpen[i], 0) > 80)
        {
            ++lit;
            clearlyLitDarkened += forwardDark || deferredDark;
        }
    }
    ASSERT_GT(lit, 2000) << "the lit side fills much of the frame";
    EXPECT_EQ(0, differing) << "pixels where the two paths differ by more than rounding";
    EXPECT_EQ(0, darkenedOnOnePath) << "pixels the shadow darkens on one path only";
    EXPECT_EQ(0, clearlyLitDarkened) << "pixels facing the light darkened by the sphere's own shadow";
}
