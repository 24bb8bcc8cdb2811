/*
 * Generates the built-in shapes in code. BuildPrimitiveMesh picks a shape function, which appends
 * vertices and triangle indices to a local Builder, and Into then hands the finished arrays to the
 * mesh. Round shapes are described as rings of a profile that Revolve sweeps about y, and Disc
 * adds the flat caps. Revolve, Disc and the plane number their vertices from the Builder's current
 * size, so several pieces can share one Builder, as the cylinder's side and caps do.
 */
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"

#include <cmath>
#include <vector>

#include "Runtime/Geometry/Mesh/Mesh.h"

namespace
{
const float kPi = 3.14159265358979323846f;

// The four vertex arrays run in parallel: element i of each belongs to vertex i, and the indices
// refer to all of them at once. Add keeps them the same length, so vertices should not be pushed
// into one array alone.
struct Builder
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv;
    std::vector<uint32_t> indices;

    uint32_t Add(const Vector3f& p, const Vector3f& n, const Vector4f& t, const Vector2f& texcoord)
    {
        positions.push_back(p);
        normals.push_back(n);
        tangents.push_back(t);
        uv.push_back(texcoord);
        return uint32_t(positions.size() - 1);
    }
    // Triangles (a, b, c) and (a, c, d) of a quad wound counter-clockwise
    // seen from where it faces.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { indices.insert(indices.end(), {a, b, c, a, c, d}); }
    void Into(Mesh& mesh, const char* name)
    {
        mesh.SetName(name);
        // One count, taken from the positions, is passed for all four attributes, which is why the
        // arrays must be equally long.
        const int n = int(positions.size());
        mesh.SetVertices(positions.data(), n);
        mesh.SetNormals(normals.data(), n);
        mesh.SetTangents(tangents.data(), n);
        mesh.SetUV(0, uv.data(), n);
        mesh.SetIndices(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
        mesh.RecalculateBounds();
    }
};

// Each face gets its own four corners because a corner has a different normal on each of its three
// faces: 24 vertices and 36 indices in all. For the +x face, c is (0.5, 0, 0) and the first corner
// comes out as (0.5, -0.5, 0.5).
void BuildCube(Builder& b)
{
    // Per face: normal, the face's u and v directions (u x v = normal).
    const Vector3f faces[6][3] = {
        {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)},
        {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, -1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const auto& f : faces)
    {
        const Vector3f n = f[0], u = f[1], v = f[2];
        // The tangent follows u, the direction in which the texture's u grows. As n x u = v, a w
        // of 1 puts the bitangent along growing v.
        const Vector4f t(u.x, u.y, u.z, 1);
        const Vector3f c = n * 0.5f;
        const uint32_t a = b.Add(c - u * 0.5f - v * 0.5f, n, t, Vector2f(0, 0));
        const uint32_t b1 = b.Add(c + u * 0.5f - v * 0.5f, n, t, Vector2f(1, 0));
        const uint32_t c1 = b.Add(c + u * 0.5f + v * 0.5f, n, t, Vector2f(1, 1));
        const uint32_t d = b.Add(c - u * 0.5f + v * 0.5f, n, t, Vector2f(0, 1));
        b.Quad(a, b1, c1, d);
    }
}

// A surface of revolution about y: for each ring, its height, radius and
// the normal's y and radial parts; seam vertices repeated for the texture.
struct Ring
{
    float y, radius, ny, nr, v;
};

// Appends (segments + 1) vertices per ring, then joins neighbouring rings with triangles. The
// rings must come from top to bottom, or the triangles would face inwards.
void Revolve(Builder& b, const std::vector<Ring>& rings, int segments)
{
    const uint32_t first = uint32_t(b.positions.size());
    for (const Ring& r : rings)
        for (int s = 0; s <= segments; ++s)
        {
            // The angle starts at +z and turns towards +x. The tangent (z, 0, -x) is the
            // derivative of (sin a, cos a), so it points the way u grows.
            const float a = 2.0f * kPi * float(s) / float(segments);
            const float x = std::sin(a), z = std::cos(a);
            b.Add(Vector3f(x * r.radius, r.y, z * r.radius), Vector3f(x * r.nr, r.ny, z * r.nr), Vector4f(z, 0, -x, 1),
                  Vector2f(float(s) / float(segments), r.v));
        }
    // Rings run from top to bottom: a quad (ring r, r + 1) faces outwards
    // when wound top-left, bottom-left, bottom-right, top-right. At a pole
    // (a ring of radius 0) only the triangle that has an area is kept.
    const uint32_t w = uint32_t(segments + 1);
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s)
        {
            // With 24 segments w is 25, so ring 2, segment 3 starts at first + 53, and the vertex
            // below it is first + 78.
            const uint32_t a = first + uint32_t(r) * w + uint32_t(s);
            if (rings[r].radius > 0)
                b.indices.insert(b.indices.end(), {a, a + w + 1, a + 1});
            // The test must stay "> 0": at the bottom pole sin(kPi) in float is a tiny negative
            // number rather than 0, and "!= 0" would keep the empty triangles.
            if (rings[r + 1].radius > 0)
                b.indices.insert(b.indices.end(), {a, a + w, a + w + 1});
        }
}

// A fan around a centre vertex. facing is used directly as the normal's y, so it has to be 1 or
// -1, and its sign also picks the winding.
void Disc(Builder& b, float y, float radius, float facing, int segments)
{
    const Vector3f n(0, facing, 0);
    const uint32_t centre = b.Add(Vector3f(0, y, 0), n, Vector4f(1, 0, 0, 1), Vector2f(0.5f, 0.5f));
    const uint32_t first = uint32_t(b.positions.size());
    for (int s = 0; s <= segments; ++s)
    {
        const float a = 2.0f * kPi * float(s) / float(segments);
        const float x = std::sin(a), z = std::cos(a);
        b.Add(Vector3f(x * radius, y, z * radius), n, Vector4f(1, 0, 0, 1), Vector2f(0.5f + 0.5f * x, 0.5f + 0.5f * z));
    }
    for (int s = 0; s < segments; ++s)
    {
        const uint32_t p = first + uint32_t(s), q = p + 1;
        if (facing > 0)
            b.indices.insert(b.indices.end(), {centre, p, q});
        else
            b.indices.insert(b.indices.end(), {centre, q, p});
    }
}

// Returns rings + 1 rings from top to bottom for either half, so the result can go straight to
// Revolve. Halfway down the sphere's top half (i = 4 of 8) phi is 45 degrees, which gives y and
// radius of about 0.354 and v = 0.75.
std::vector<Ring> Hemisphere(float centreY, float radius, bool top, int rings, float v0, float v1)
{
    std::vector<Ring> out;
    for (int i = 0; i <= rings; ++i)
    {
        // Polar angle from the pole (top) or from the equator (bottom).
        const float t = float(i) / float(rings);
        const float phi = top ? t * 0.5f * kPi : 0.5f * kPi + t * 0.5f * kPi;
        out.push_back({centreY + radius * std::cos(phi), radius * std::sin(phi), std::cos(phi), std::sin(phi),
                       v0 + (v1 - v0) * t});
    }
    return out;
}

void BuildSphere(Builder& b)
{
    std::vector<Ring> rings = Hemisphere(0, 0.5f, true, 8, 1.0f, 0.5f);
    std::vector<Ring> lower = Hemisphere(0, 0.5f, false, 8, 0.5f, 0.0f);
    // Both halves contain the equator, so the lower one's copy is dropped: 9 + 8 = 17 rings, or 16
    // bands.
    rings.insert(rings.end(), lower.begin() + 1, lower.end());
    Revolve(b, rings, 24);
}

void BuildCapsule(Builder& b)
{
    std::vector<Ring> rings = Hemisphere(0.5f, 0.5f, true, 8, 1.0f, 0.75f);
    std::vector<Ring> lower = Hemisphere(-0.5f, 0.5f, false, 8, 0.25f, 0.0f);
    // Here both equators stay, at y = 0.5 and y = -0.5: the band between them is the capsule's
    // straight side, with v running from 0.75 to 0.25.
    rings.insert(rings.end(), lower.begin(), lower.end());
    Revolve(b, rings, 24);
}

void BuildCylinder(Builder& b)
{
    // The side's normals are purely radial. The caps repeat the rim's positions because they need
    // vertical normals there.
    Revolve(b, {{1, 0.5f, 0, 1, 1}, {-1, 0.5f, 0, 1, 0}}, 24);
    Disc(b, 1, 0.5f, 1, 24);
    Disc(b, -1, 0.5f, -1, 24);
}

void BuildPlane(Builder& b)
{
    const int n = 10;
    const uint32_t first = uint32_t(b.positions.size());
    // Rows from +z to -z so that the grid's quads face +y.
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            b.Add(Vector3f(float(c) - 5.0f, 0, 5.0f - float(r)), Vector3f(0, 1, 0), Vector4f(1, 0, 0, 1),
                  Vector2f(float(c) / n, 1.0f - float(r) / n));
    const uint32_t w = n + 1;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            const uint32_t a = first + uint32_t(r) * w + uint32_t(c);
            // a + 1 lies towards +x and a + w towards -z, so this order turns counter-clockwise
            // seen from above.
            b.Quad(a, a + 1, a + w + 1, a + w);
        }
}

void BuildQuad(Builder& b)
{
    const Vector3f n(0, 0, -1);
    const Vector4f t(1, 0, 0, 1);
    const uint32_t a = b.Add(Vector3f(-0.5f, -0.5f, 0), n, t, Vector2f(0, 0));
    const uint32_t c = b.Add(Vector3f(0.5f, -0.5f, 0), n, t, Vector2f(1, 0));
    const uint32_t d = b.Add(Vector3f(0.5f, 0.5f, 0), n, t, Vector2f(1, 1));
    const uint32_t e = b.Add(Vector3f(-0.5f, 0.5f, 0), n, t, Vector2f(0, 1));
    // Counter-clockwise seen from -z.
    b.Quad(a, e, d, c);
}
} // namespace

const char* GetPrimitiveMeshName(PrimitiveMeshKind kind)
{
    // The names follow the order of the enum. A kind added without a name here would get a null
    // pointer, not an empty string.
    static const char* const kNames[kPrimitiveMeshKindCount] = {"Cube.fbx",         "New-Sphere.fbx", "New-Capsule.fbx",
                                                                "New-Cylinder.fbx", "New-Plane.fbx",  "Quad.fbx"};
    return kind >= 0 && kind < kPrimitiveMeshKindCount ? kNames[kind] : "";
}

void BuildPrimitiveMesh(PrimitiveMeshKind kind, Mesh& mesh)
{
    Builder b;
    switch (kind)
    {
    case kPrimitiveMeshCube:
        BuildCube(b);
        break;
    case kPrimitiveMeshSphere:
        BuildSphere(b);
        break;
    case kPrimitiveMeshCapsule:
        BuildCapsule(b);
        break;
    case kPrimitiveMeshCylinder:
        BuildCylinder(b);
        break;
    case kPrimitiveMeshPlane:
        BuildPlane(b);
        break;
    case kPrimitiveMeshQuad:
        BuildQuad(b);
        break;
    default:
        // An unknown kind returns before Into, so the mesh keeps its contents.
        return;
    }
    b.Into(mesh, GetPrimitiveMeshName(kind));
}
