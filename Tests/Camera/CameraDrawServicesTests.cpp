#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

using Korva::Material;

TEST_F(CameraDrawTest, AMeshDrawnImmediatelyUnderTheCurrentCamera)
{
    Mesh* mesh = static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry,
                                                            kCreateObjectDefault));
    // Two sub-meshes: the left and the right half of the screen.
    const Vector3f positions[] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    mesh->SetVertices(positions, 6);
    mesh->SetSubMeshCount(2);
    const uint32_t left[] = {0, 1, 2, 0, 2, 3};
    const uint32_t right[] = {1, 4, 5, 1, 5, 2};
    ASSERT_TRUE(mesh->SetIndices(left, 6, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices(right, 6, 1, kPrimitiveTriangles));
    Material* material = NewMaterial("Shader \"Flat\" { SubShader { Pass { Cull Off ZTest Always "
                                     "SetTexture [_D] { constantColor (1,1,0,1) combine constant } } } }");
    device->SetProjectionMatrix(Matrix4x4f());
    Matrix4x4f world;
    world.SetIdentity();

    Fill(0, 0, 0);
    const VertexChannelMap* channels = material->SetPass(0, 0);
    ASSERT_NE(nullptr, channels);
    DrawMeshWithMatrix(*channels, *mesh, world, 1);
    EXPECT_EQ(0x000000FFu, Pixel(3, 8)) << "only the second sub-mesh is drawn";
    EXPECT_EQ(0xFFFF00FFu, Pixel(12, 8));
    // The camera's view is in force during the draw: moved 0.5 to the right
    // (looking down the same axis), the mesh shifts left by a quarter.
    TransformOf(*go)->SetPosition(Vector3f(0.5f, 0, 0));
    Fill(0, 0, 0);
    DrawMeshWithMatrix(*channels, *mesh, world, -1);
    EXPECT_EQ(0xFFFF00FFu, Pixel(3, 8));
    EXPECT_EQ(0x000000FFu, Pixel(13, 8)) << "the right edge moved in to x = 0.5";
    EXPECT_TRUE(MatricesNearlyEqual(Matrix4x4f(), device->GetWorldMatrix()));
}
