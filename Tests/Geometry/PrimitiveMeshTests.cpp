/*
 * Builds each built-in shape into a fresh mesh and checks it against one row of a table of names,
 * counts and half sizes. The finished mesh is then read back, positions beside normals, so that
 * winding and normal length are judged on what the builder stored. A failed expectation leaves the
 * loop running, so one bad shape does not hide the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Tests/Geometry/GeometryTestSupport.h"

// Each built-in shape: its vertex and triangle counts, its bounds, and every
// triangle wound counter-clockwise towards its vertices' normals.
TEST(PrimitiveMeshTest, CountsBoundsAndOutwardWinding)
{
    struct Case
    {
        PrimitiveMeshKind kind;
        const char* name;
        uint32_t vertices, triangles;
        Vector3f extent;
    };
    // The products follow a grid: the sphere has 25 x 17 = 425 vertices for 24 x 16 cells, at two
    // triangles a cell less one for each of the 24 cells at either pole, so 768 - 48 = 720.
    const Case cases[] = {
        {kPrimitiveMeshCube, "Cube.fbx", 24, 12, Vector3f(0.5f, 0.5f, 0.5f)},
        {kPrimitiveMeshSphere, "New-Sphere.fbx", 25 * 17, 24 * 16 * 2 - 2 * 24, Vector3f(0.5f, 0.5f, 0.5f)},
        {kPrimitiveMeshCapsule, "New-Capsule.fbx", 25 * 18, 24 * 17 * 2 - 2 * 24, Vector3f(0.5f, 1.0f, 0.5f)},
        {kPrimitiveMeshCylinder, "New-Cylinder.fbx", 25 * 2 + 2 * 26, 24 * 2 + 2 * 24, Vector3f(0.5f, 1.0f, 0.5f)},
        {kPrimitiveMeshPlane, "New-Plane.fbx", 121, 200, Vector3f(5, 0, 5)},
        {kPrimitiveMeshQuad, "Quad.fbx", 4, 2, Vector3f(0.5f, 0.5f, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestMesh mesh;
        BuildPrimitiveMesh(c.kind, mesh);
        EXPECT_STREQ(c.name, mesh.GetName());
        EXPECT_STREQ(c.name, GetPrimitiveMeshName(c.kind));
        EXPECT_EQ(c.vertices, mesh.GetVertexCount());
        EXPECT_EQ(c.triangles, mesh.GetPrimitiveCount());
        EXPECT_EQ(1u, mesh.GetSubMeshCount());
        const AABB& box = mesh.GetLocalAABB();
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(0.0f, box.m_Center[a], 1e-5);
            EXPECT_NEAR(c.extent[a], box.m_Extent[a], 1e-5);
        }
        // Compared for equality, so an extra channel fails as surely as a missing one.
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                  (1u << kShaderChannelTangent) | (1u << kShaderChannelTexCoord0);
        EXPECT_EQ(channels, mesh.GetAvailableChannels());
        std::vector<Vector3f> p(mesh.GetVertexCount()), n(mesh.GetVertexCount());
        mesh.GetVertices(p.data());
        // The stride steps over other channels that may lie between two normals.
        const StrideIterator normals = mesh.GetVertexData().GetChannelAccess(kShaderChannelNormal);
        for (size_t i = 0; i < n.size(); ++i)
            std::memcpy(&n[i], normals.begin + i * size_t(normals.stride), 12);
        std::vector<uint32_t> tris;
        mesh.GetTriangles(tris, 0);
        int wrong = 0;
        for (size_t t = 0; t < tris.size(); t += 3)
        {
            const Vector3f face = Cross(p[tris[t + 1]] - p[tris[t]], p[tris[t + 2]] - p[tris[t]]);
            // A triangle without area has a zero cross product and counts as wrong too.
            if (Dot(face, n[tris[t]] + n[tris[t + 1]] + n[tris[t + 2]]) <= 0)
                ++wrong;
        }
        EXPECT_EQ(0, wrong) << "triangles facing away from their normals";
        for (const Vector3f& v : n)
            EXPECT_NEAR(1.0f, Magnitude(v), 1e-5);
    }
}
