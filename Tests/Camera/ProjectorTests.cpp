#include <cmath>

#include "Runtime/Camera/Projector.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

namespace
{
const char* kWhiteShader = "Shader \"Test/White\" { SubShader { Pass { SetTexture [_Dummy] { constantColor "
                           "(1,1,1,1) combine constant } } } }";

// Red where the projector's texture coordinates fall inside 0..1 (and the
// point is between its near and far planes), nothing elsewhere; drawn over
// the lit surface with an equal depth.
const char* kProjectedRed =
    "Shader \"Test/Projected Red\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { ZWrite Off ZTest "
    "LEqual Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform mat4 _Projector;\nuniform mat4 _ProjectorClip;\n"
    "varying vec4 uv;\nvarying float depth;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _Projector * _glesVertex; "
    "depth = (_ProjectorClip * _glesVertex).x; }\n#endif\n"
    "#ifdef FRAGMENT\nvarying highp vec4 uv;\nvarying highp float depth;\nvoid main() { highp vec2 t = uv.xy / uv.w; "
    "if (t.x < 0.0 || t.x > 1.0 || t.y < 0.0 || t.y > 1.0 || depth < 0.0 || depth > 1.0) discard; "
    "gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n#endif\n\" } } } } }";

// Two passes of a constant colour, for counting draws.
const char* kTwoPassShader = "Shader \"Test/Two Pass\" { SubShader { Pass { SetTexture [_Dummy] { constantColor "
                             "(0,1,0,1) combine constant } } Pass { SetTexture [_Dummy] { constantColor (0,1,0,1) "
                             "combine constant } } } }";

const char* kIgnoringShader = "Shader \"Test/Ignores\" { SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { "
                              "SetTexture [_Dummy] { constantColor (1,1,1,1) combine constant } } } }";

// An orthographic full-screen camera at the origin looking along +z over
// black (8 pixels a world unit), a white wall at z = 5 filling the view,
// and a projector.
class ProjectorTest : public CameraDrawTest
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
        white = NewMaterial(kWhiteShader);
    }
    void TearDown() override
    {
        Scene& scene = GetScene();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        CameraDrawTest::TearDown();
    }
    MeshRenderer* MakeBox(const Vector3f& position, const Vector3f& scale, int materials = 1,
                          Korva::Material* material = nullptr)
    {
        Korva::GameObject* object = MakeGameObject("box");
        Transform* t = TransformOf(*object);
        t->SetPosition(position);
        t->SetLocalScale(scale);
        MeshFilter* filter = AddComponent<MeshFilter>(*object);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(*object);
        renderer->SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
            renderer->SetMaterialID(PPtr<Korva::Material>(material ? material : white), i);
        filter->SetMesh(cube);
        renderer->PostLoad(0);
        return renderer;
    }
    Projector* MakeProjector(Korva::Material* material, const Vector3f& position)
    {
        Korva::GameObject* object = MakeGameObject("projector");
        TransformOf(*object)->SetPosition(position);
        Projector* projector = AddComponent<Projector>(*object);
        projector->Reset();
        projector->SetMaterialID(material ? material->GetInstanceID() : 0);
        // The render order is taken when the projector registers: as after a
        // load, register with the material in place.
        projector->SetEnabled(false);
        projector->SetEnabled(true);
        return projector;
    }
    void Render()
    {
        PrepareRenderersForFrame();
        GetRenderManager().RenderCameras();
    }
    int DrawCallsOfFrame()
    {
        const int before = device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls);
        Render();
        return device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls) - before;
    }
    bool IsRed(int x, int y) { return Pixel(x, y) == 0xFF0000FFu; }
    bool IsWhite(int x, int y) { return Pixel(x, y) == 0xFFFFFFFFu; }

    Mesh* cube = nullptr;
    Korva::Material* white = nullptr;
};
} // namespace

// An orthographic projector of half-height 0.25 at (0.5, -0.25) throws its
// colour onto the square x in 0.25..0.75, y in -0.5..0 of the wall: pixels
// 10-13 across and 4-7 up (row 0 at the bottom). Outside it the wall stays
// white; the projector's matrices put the colour there and nowhere else.
TEST_F(ProjectorTest, ProjectedColourLandsWhereTheMatrixSays)
{
    MakeBox(Vector3f(0, 0, 5), Vector3f(4, 4, 0.1f));
    Projector* projector = MakeProjector(NewMaterial(kProjectedRed), Vector3f(0.5f, -0.25f, 0));
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(0.25f);
    projector->SetFarClipPlane(10.0f);
    Render();
    for (int y = 4; y <= 7; ++y)
        for (int x = 10; x <= 13; ++x)
            EXPECT_TRUE(IsRed(x, y)) << x << ", " << y << ": " << std::hex << Pixel(x, y);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE(IsWhite(i, 9)) << "row above the square, x " << i;
        EXPECT_TRUE(IsWhite(i, 2)) << "row below the square, x " << i;
        EXPECT_TRUE(IsWhite(8, i)) << "column left of the square, y " << i;
        EXPECT_TRUE(IsWhite(15, i)) << "column right of the square, y " << i;
    }

    // The far plane in front of the wall: the clip matrix's depth passes 1
    // there, so nothing is coloured.
    projector->SetFarClipPlane(4.0f);
    Render();
    EXPECT_TRUE(IsWhite(11, 5));
}

// A perspective projector widens with depth: at 60 degrees and aspect 1 its
// half-height at the wall 5 units away is 5 * tan(30) = 2.89, covering the
// whole view.
TEST_F(ProjectorTest, PerspectiveProjectorCoversItsFrustum)
{
    MakeBox(Vector3f(0, 0, 5), Vector3f(4, 4, 0.1f));
    MakeProjector(NewMaterial(kProjectedRed), Vector3f(0, 0, 0));
    Render();
    EXPECT_TRUE(IsRed(0, 0));
    EXPECT_TRUE(IsRed(15, 15));
    EXPECT_TRUE(IsRed(8, 8));
}

// Draws per projector pass: one per material slot of each touched renderer;
// renderers outside the frustum, on an ignored layer or with a shader that
// asks to be left alone are not drawn again.
TEST_F(ProjectorTest, DrawCountsFollowPassesSlotsAndFilters)
{
    MeshRenderer* three = MakeBox(Vector3f(0, 0, 5), Vector3f(0.5f, 0.5f, 0.5f), 3);
    Projector* projector = MakeProjector(NewMaterial(kTwoPassShader), Vector3f(0, 0, 0));
    // The projector's own draws: a frame with it less a frame without it.
    auto projectorDraws = [&]
    {
        projector->SetEnabled(true);
        const int with = DrawCallsOfFrame();
        projector->SetEnabled(false);
        const int without = DrawCallsOfFrame();
        projector->SetEnabled(true);
        return with - without;
    };
    EXPECT_EQ(2 * 3, projectorDraws()) << "two passes times three slots";

    MakeBox(Vector3f(0.8f, 0.8f, 5), Vector3f(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(2 * 4, projectorDraws()) << "the small box is inside the wide frustum";
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(0.3f);
    EXPECT_EQ(2 * 3, projectorDraws()) << "and outside the narrow one";

    three->GetGameObjectPtr()->SetLayer(4);
    projector->SetIgnoreLayers(1u << 4);
    EXPECT_EQ(0, projectorDraws()) << "an ignored layer";

    projector->SetIgnoreLayers(0);
    three->SetMaterialID(PPtr<Korva::Material>(NewMaterial(kIgnoringShader)), 1);
    EXPECT_EQ(2 * 2, projectorDraws()) << "the slot whose shader ignores projectors";
}

TEST_F(ProjectorTest, CheckConsistencyRepairsDegenerateFields)
{
    struct Case
    {
        bool orthographic;
        float nearIn, farIn, fov, nearOut, farOut, fovOut;
    };
    const Case cases[] = {
        {false, 0.0f, 0.0f, 60.0f, 0.01f, 0.02f, 60.0f},
        {true, 5.0f, 4.995f, 60.0f, 5.0f, 4.99f, 60.0f},
        {true, 5.0f, 5.005f, 60.0f, 5.0f, 5.01f, 60.0f},
        {false, 1.0f, 10.0f, 0.0f, 1.0f, 10.0f, 1e-8f},
        {false, 1.0f, 10.0f, -1e-9f, 1.0f, 10.0f, -1e-8f},
    };
    for (const Case& c : cases)
    {
        Projector* p = MakeProjector(nullptr, Vector3f(0, 0, 0));
        p->SetOrthographic(c.orthographic);
        p->SetNearClipPlane(c.nearIn);
        p->SetFarClipPlane(c.farIn);
        p->SetFieldOfView(c.fov);
        p->CheckConsistency();
        EXPECT_FLOAT_EQ(c.nearOut, p->GetNearClipPlane());
        EXPECT_NEAR(c.farOut, p->GetFarClipPlane(), 1e-5f);
        EXPECT_FLOAT_EQ(c.fovOut, p->GetFieldOfView());
    }
}

// The projector's render order is its material's queue, 2501 for the
// default geometry queue or without a material.
TEST_F(ProjectorTest, RegistersAtItsMaterialQueue)
{
    auto keyOf = [](Projector* p)
    {
        for (const auto& r : GetRenderManager().GetRenderables())
            if (r.second == p)
                return r.first;
        return -1;
    };
    EXPECT_EQ(2501, keyOf(MakeProjector(nullptr, Vector3f(0, 0, 0))));
    EXPECT_EQ(2501, keyOf(MakeProjector(white, Vector3f(0, 0, 0))));
    EXPECT_EQ(3000, keyOf(MakeProjector(NewMaterial(kProjectedRed), Vector3f(0, 0, 0))));
}

// The binary form keeps the fields and the alignment after the flag; the
// reference is a material reference.
TEST_F(ProjectorTest, SerialisedFormRoundTrips)
{
    Projector* p = MakeProjector(white, Vector3f(0, 0, 0));
    p->SetOrthographic(true);
    p->SetOrthographicSize(2.5f);
    p->SetIgnoreLayers(0x30);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*p, bytes, 0);
    Projector* read = static_cast<Projector*>(
        CreateObjectFromClassID(Projector::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0));
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_EQ(2.5f, read->GetOrthographicSize());
    EXPECT_EQ(0x30u, read->GetIgnoreLayers());
    EXPECT_EQ(white->GetInstanceID(), read->GetMaterialID());
    TypeTree tree;
    GenerateTypeTree(*p, tree, 0);
    const TypeTree* material = FindTypeTreeNode(tree, "m_Material");
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("PPtr<Material>", material->m_Type.c_str());
    ASSERT_NE(nullptr, FindTypeTreeNode(tree, "m_IgnoreLayers.m_Bits"));
}
