#include <cstring>
#include <vector>

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Camera/CameraDrawTestSupport.h"
#include "Tests/Camera/SampleShaderText.h"

namespace
{
struct V
{
    float x, y, z, u, v;
};

void ExpectVertices(const std::vector<V>& expected, const StreamVertex* actual, const ColorRGBA32& color)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const V& e = expected[i];
        const StreamVertex& a = actual[i];
        EXPECT_NEAR(e.x, a.position.x, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(e.y, a.position.y, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(e.z, a.position.z, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(e.u, a.uv.x, 1e-6f) << "vertex " << i;
        EXPECT_NEAR(e.v, a.uv.y, 1e-6f) << "vertex " << i;
        EXPECT_EQ(color.GetUInt32(), a.color.GetUInt32()) << "vertex " << i;
    }
}
} // namespace

// A halo of size 1 at 1.5 units in front of the camera: its colour is scaled
// by 129/256 and its strip of 21 vertices is the centre (lifted towards the
// camera by a third of the size) alternating with the ring.
TEST(HaloVertices, StripOfOneHaloWithTheNearFade)
{
    HaloEntry e;
    e.position = Vector3f(2, 3, -1.5f);
    e.color = ColorRGBA32(200, 100, 255, 255);
    e.size = 1.0f;
    e.layerMask = 1;
    StreamVertex out[kHaloVertexCount];
    ASSERT_EQ(1, BuildHaloVertices(&e, 1, Matrix4x4f(), 1u, out));
    const V c = {2, 3, -1.5f + 0.333f, 0.5f, 0.5f};
    const float z = -1.5f;
    const std::vector<V> expected = {c,
                                     c,
                                     {1, 3, z, 0, 0.5f},
                                     c,
                                     {1, 2, z, 0, 0},
                                     c,
                                     {2, 2, z, 0.5f, 0},
                                     c,
                                     {3, 2, z, 1, 0},
                                     c,
                                     {3, 3, z, 1, 0.5f},
                                     c,
                                     {3, 4, z, 1, 1},
                                     c,
                                     {2, 4, z, 0.5f, 1},
                                     c,
                                     {1, 4, z, 0, 1},
                                     c,
                                     {1, 3, z, 0, 0.5f},
                                     c,
                                     c};
    ExpectVertices(expected, out, ColorRGBA32(100, 50, 128, 128));
}

// Which halos make it into the strip: wholly in front of the camera, on a
// rendered layer, and only the first 3120 of the list.
TEST(HaloVertices, SkipsHalosBehindCloseOrOnHiddenLayers)
{
    struct Case
    {
        float z, size;
        int layerMask;
        int drawn;
    };
    const Case cases[] = {
        {-3.0f, 1.0f, 1, 1}, // far enough: unfaded
        {-1.0f, 1.0f, 1, 1}, // exactly one size away
        {-0.5f, 1.0f, 1, 0}, // closer than its size
        {2.0f, 1.0f, 1, 0},  // behind
        {-3.0f, 1.0f, 2, 0}, // a layer the camera does not render
    };
    for (const Case& c : cases)
    {
        HaloEntry e;
        e.position = Vector3f(0, 0, c.z);
        e.size = c.size;
        e.layerMask = c.layerMask;
        e.color = ColorRGBA32(10, 20, 30, 40);
        StreamVertex out[kHaloVertexCount];
        EXPECT_EQ(c.drawn, BuildHaloVertices(&e, 1, Matrix4x4f(), 1u, out)) << "z " << c.z;
        if (c.drawn && c.z <= -2.0f)
        {
            EXPECT_EQ(ColorRGBA32(10, 20, 30, 40).GetUInt32(), out[0].color.GetUInt32());
        }
    }
    std::vector<HaloEntry> many(4000);
    for (HaloEntry& e : many)
        e.position = Vector3f(0, 0, -5);
    std::vector<StreamVertex> out(size_t(kMaxHalos) * kHaloVertexCount);
    EXPECT_EQ(kMaxHalos, BuildHaloVertices(many.data(), int(many.size()), Matrix4x4f(), ~0u, out.data()));
}

TEST(FlareImageRanges, LayoutsOfSubImages)
{
    struct Case
    {
        int layout;
        uint32_t image;
        FlareImageRange range;
    };
    const float h = 0.01f;
    const Case cases[] = {
        {0, 0, {0 + h, 1 - h, 0 + h, 0.5f - h}},
        {0, 4, {0.5f + h, 1 - h, 0.75f + h, 1 - h}},
        {1, 0, {0, 1 - h, 0, 0.5f - h}},
        {1, 2, {0, 0.5f - h, 0.75f, 1 - h}},
        {1, 6, {0.75f + h, 1 - h, 0.625f + h, 0.75f - h}},
        {2, 0, {0 + h, 1 - h, 0 + h, 1 - h}},
        {4, 5, {2.0f / 3 + h, 1 - h, 1.0f / 3 + h, 2.0f / 3 - h}},
    };
    for (const Case& c : cases)
    {
        const FlareImageRange r = GetFlareImageRange(c.layout, c.image, h, h);
        EXPECT_NEAR(c.range.uMin, r.uMin, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(c.range.uMax, r.uMax, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(c.range.vMin, r.vMin, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(c.range.vMax, r.vMax, 1e-6f) << c.layout << "/" << c.image;
    }
    // An index with the top bit set runs off the texture downwards in its
    // own column, like any other index past the layout's end.
    const FlareImageRange first = GetFlareImageRange(3, 1, h, h);
    const FlareImageRange far = GetFlareImageRange(3, 0x80000001u, h, h);
    EXPECT_NEAR(first.uMin, far.uMin, 1e-6f);
    EXPECT_NEAR(first.uMax, far.uMax, 1e-6f);
    EXPECT_GT(far.vMin, 1.0f);
    EXPECT_GT(GetFlareImageRange(0, 0x80000000u, h, h).vMin, 1.0f);
}

class FlareTest : public CameraDrawTest
{
protected:
    Flare* NewFlare()
    {
        Flare* flare = static_cast<Flare*>(
            CreateObjectFromClassID(Flare::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
        flare->Reset();
        return flare;
    }
};

// The quads of a flare: a plain element at the flare, and a rotated one
// mirrored through the screen centre, in a 2 x 2 grid texture.
TEST_F(FlareTest, QuadsOfPlainAndRotatedElements)
{
    Flare* flare = NewFlare();
    flare->SetTextureLayout(3);
    flare->RefreshHalfTexel(); // no texture: no inset
    std::vector<FlareElement>& elements = flare->GetElements();
    elements[0].m_Color = ColorRGBAf(1, 0.5f, 0, 1);
    elements[0].m_ImageIndex = 3; // column 1, row 1
    FlareElement rotated;
    rotated.m_Position = 2.0f;
    rotated.m_Rotate = true;
    rotated.m_Zoom = false;
    rotated.m_UseLightColor = false;
    rotated.m_Size = 1.0f;
    rotated.m_Color = ColorRGBAf(1, 1, 1, 1);
    elements.push_back(rotated);

    // p = (3, 4, -10): direction (0.6, 0.8); brightness 0.5; entry colour
    // (1, 1, 0.5, 1).
    StreamVertex out[8];
    ASSERT_EQ(8, BuildFlareVertices(*flare, Vector3f(3, 4, -10), 0.5f, ColorRGBAf(1, 1, 0.5f, 1), out));
    // First: zoomed, s = 0.005, h = 0.5 * -10 * 0.005 = -0.025 = a = b.
    const float h = -0.025f;
    ExpectVertices({{3 - h, 4 - h, -10, 1, 0.5f},
                    {3 + h, 4 - h, -10, 0.5f, 0.5f},
                    {3 + h, 4 + h, -10, 0.5f, 0},
                    {3 - h, 4 + h, -10, 1, 0}},
                   out, ColorRGBA32(128, 64, 0, 128));
    // Second: h = 1 * -10 * 0.01 = -0.1, a = 1.4 h sin, b = 1.4 h cos,
    // centre (-3, -4), image 0 of the grid; colour times the brightness.
    const float a = 1.4f * -0.1f * 0.8f, b = 1.4f * -0.1f * 0.6f;
    ExpectVertices({{-3 - b, -4 - a, -10, 0.5f, 1},
                    {-3 + a, -4 - b, -10, 0, 1},
                    {-3 + b, -4 + a, -10, 0, 0.5f},
                    {-3 - a, -4 + b, -10, 0.5f, 0.5f}},
                   out + 4, ColorRGBA32(128, 128, 128, 128));
}

// An element's colour is packed as every engine colour is (clamped, times
// 255, plus 0.5, truncated): a channel whose product with 255 lands just
// below one half gives 1, where rounding the product itself would give 0.
TEST_F(FlareTest, ElementColourIsPackedByTheEngineConversion)
{
    Flare* flare = NewFlare();
    FlareElement& element = flare->GetElements()[0];
    element.m_UseLightColor = false;
    element.m_Color = ColorRGBAf(0x1.0101p-9f, 2.0f, -1.0f, 1.0f);
    ASSERT_GT(0.5f, element.m_Color.r * 255.0f);
    StreamVertex out[4];
    ASSERT_EQ(4, BuildFlareVertices(*flare, Vector3f(0, 0, -5), 1.0f, ColorRGBAf(1, 1, 1, 1), out));
    EXPECT_EQ(ColorRGBA32(1, 255, 0, 255).GetUInt32(), out[0].color.GetUInt32());
}

// At the screen centre the direction is (1, 0): a rotated element's quad
// has a = 0.
TEST_F(FlareTest, CentredFlareRotatesAlongX)
{
    Flare* flare = NewFlare();
    flare->GetElements()[0].m_Rotate = true;
    flare->GetElements()[0].m_Zoom = false;
    flare->GetElements()[0].m_Size = 1.0f;
    StreamVertex out[4];
    ASSERT_EQ(4, BuildFlareVertices(*flare, Vector3f(0, 0, -5), 1.0f, ColorRGBAf(1, 1, 1, 1), out));
    const float b = 1.4f * -0.05f;
    EXPECT_NEAR(-b, out[0].position.x, 1e-6f);
    EXPECT_NEAR(0.0f, out[0].position.y, 1e-6f);
    EXPECT_NEAR(0.0f, out[1].position.x, 1e-6f);
    EXPECT_NEAR(-b, out[1].position.y, 1e-6f);
}

namespace
{
bool s_Blocked = false;
bool BlockedRay(const Vector3f&, const Vector3f&, float, uint32_t)
{
    return s_Blocked;
}
} // namespace

// Brightness per camera: fades in at the fade speed per frame (a whole
// second a frame outside a running clock), out at half of it, stops at 0
// and 1; off-screen and beyond-far flares are hidden; a flare whose own
// layer is ignored keeps its value.
TEST_F(FlareTest, VisibilityFadesInAndOutPerCamera)
{
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    const int i = manager.AddFlare();
    manager.UpdateFlare(i, 0, Vector3f(0, 0, 10), false, 1, ColorRGBAf(1, 1, 1, 1), 0.25f, 1, 6);
    auto value = [&] { return (*manager.GetBrightness(*camera))[size_t(i)]; };
    SetFlareRaycastFunction(&BlockedRay);
    s_Blocked = false;
    for (float expected : {0.25f, 0.5f, 0.75f, 1.0f, 1.0f})
    {
        manager.UpdateVisibility(*camera);
        EXPECT_FLOAT_EQ(expected, value());
    }
    s_Blocked = true;
    for (int frame = 0; frame < 8; ++frame)
        manager.UpdateVisibility(*camera);
    EXPECT_FLOAT_EQ(0.0f, value()) << "eight half steps of 0.125";
    manager.UpdateVisibility(*camera);
    EXPECT_FLOAT_EQ(0.0f, value());

    s_Blocked = false;
    manager.UpdateFlare(i, 0, Vector3f(0, 0, camera->GetFar() + 1), false, 1, ColorRGBAf(1, 1, 1, 1), 0.25f, 1, 6);
    manager.UpdateVisibility(*camera);
    EXPECT_FLOAT_EQ(0.0f, value()) << "beyond the far plane";

    manager.UpdateFlare(i, 0, Vector3f(0, 0, 10), false, 1, ColorRGBAf(1, 1, 1, 1), 0.25f, 2, 6);
    manager.UpdateVisibility(*camera);
    EXPECT_FLOAT_EQ(0.0f, value()) << "its own layer (1) is ignored: frozen";
    SetFlareRaycastFunction(nullptr);
    manager.DeleteFlare(i);
    EXPECT_EQ(i, manager.AddFlare()) << "a freed index is taken again";
    EXPECT_FLOAT_EQ(0.0f, value());
    manager.DeleteFlare(i);
    manager.RemoveCamera(*camera);
    EXPECT_EQ(nullptr, manager.GetBrightness(*camera));
}

// A camera with an enabled flare layer draws the flares after its scene,
// through the shipped flare shader: a red flare ahead of the camera, whose
// texture is white on its left half and black on its right, lights the
// left of its quad and not the right once it has faded in, and a camera
// without the layer draws none.
TEST_F(FlareTest, ACameraWithAFlareLayerDrawsItsFlares)
{
    ScopedMaterialTextureServices textureServices;
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        CreateObjectFromClassID(ScriptMapper::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    SetGameManagerAtIndex(kScriptMapper, mapper);
    ASSERT_TRUE(RegisterNamedShader(*mapper, "Hidden/Internal-Flare",
                                    SampleShaderText(KORVA_SAMPLE_DATA_DESCRIPTION, "Hidden/Internal-Flare")));

    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Flare* flare = NewFlare();
    Texture2D* halves = CreateBuiltinTexture2D(64, 64, kTexFormatRGBA32, false, 1,
                                               [](uint8_t* texel, int x, int, int width, int)
                                               { std::memset(texel, x < width / 2 ? 255 : 0, 4); });
    ASSERT_NE(nullptr, halves);
    flare->SetTextureID(halves->GetInstanceID());
    flare->GetElements()[0] = FlareElement();
    flare->GetElements()[0].m_Size = 30.0f; // a quad over pixels 4 to 11 of the view
    flare->GetElements()[0].m_Zoom = false;
    flare->GetElements()[0].m_UseLightColor = false;
    flare->GetElements()[0].m_Color = ColorRGBAf(1, 0, 0, 1);
    flare->SetUseFog(false);

    Korva::GameObject* source = MakeGameObject("flare source");
    TransformOf(*source)->SetPosition(Vector3f(0.01f, 0.01f, 10));
    LensFlare* lensFlare = AddComponent<LensFlare>(*source);
    lensFlare->SetFlare(flare->GetInstanceID());
    ASSERT_NE(-1, lensFlare->GetHandle());

    GetRenderManager().RenderCameras();
    EXPECT_EQ(0x000000FFu, Pixel(8, 8)) << "no flare layer: no flares";

    FlareLayer* layer = AddComponent<FlareLayer>(*go);
    ASSERT_NE(nullptr, GetFlareManager().GetBrightness(*camera));
    GetRenderManager().RenderCameras();
    for (int i = 0; i < kWidth; ++i)
    {
        const bool inQuad = i >= 4 && i < 12;
        EXPECT_EQ(inQuad && i < 8 ? 0xFF0000FFu : 0x000000FFu, Pixel(i, 8)) << "row 8, x " << i;
        EXPECT_EQ(inQuad ? 0xFF0000FFu : 0x000000FFu, Pixel(5, i)) << "column 5, y " << i;
    }

    layer->SetEnabled(false);
    EXPECT_EQ(nullptr, GetFlareManager().GetBrightness(*camera));
    GetRenderManager().RenderCameras();
    EXPECT_EQ(0x000000FFu, Pixel(8, 8));
    SetGameManagerAtIndex(kScriptMapper, nullptr);
}

// The halo manager has no fields of its own: it writes nothing, and that
// empty form is what its type tree describes, so data can hold one.
TEST_F(FlareTest, TheFieldlessHaloManagerWritesWhatItsTypeTreeDescribes)
{
    HaloManager* manager = static_cast<HaloManager*>(
        CreateObjectFromClassID(HaloManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*manager, bytes, 0);
    EXPECT_EQ(0u, bytes.size());
    TypeTreeValue root;
    size_t position = 0;
    EXPECT_TRUE(ReadTypeTreeValue(tree, bytes.data(), bytes.size(), position, root));
    EXPECT_EQ(0u, position);
    // A leaf that claims no size is still refused below the root.
    TypeTree parent;
    parent.m_Children.emplace_back();
    parent.m_Children.back().m_ByteSize = 0;
    const uint8_t none[1] = {0};
    position = 0;
    EXPECT_FALSE(ReadTypeTreeValue(parent, none, 1, position, root));
}
