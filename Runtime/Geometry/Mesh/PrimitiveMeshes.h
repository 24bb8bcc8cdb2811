#pragma once

#include <string>

class Mesh;

// The engine's built-in shapes, generated into meshes with positions,
// normals, tangents and one set of texture coordinates, counter-clockwise
// triangles facing outwards, in one sub-mesh:
// - "Cube.fbx": a cube of side 1 centred on the origin, 4 vertices a face;
// - "New-Sphere.fbx": a sphere of radius 0.5 (24 segments x 16 rings);
// - "New-Capsule.fbx": a capsule of height 2 and radius 0.5 along y;
// - "New-Cylinder.fbx": a cylinder of height 2 and radius 0.5 along y, capped;
// - "New-Plane.fbx": a 10 x 10 plane in x and z facing +y, 10 x 10 quads;
// - "Quad.fbx": a 1 x 1 quad in x and y facing -z.
enum PrimitiveMeshKind
{
    kPrimitiveMeshCube,
    kPrimitiveMeshSphere,
    kPrimitiveMeshCapsule,
    kPrimitiveMeshCylinder,
    kPrimitiveMeshPlane,
    kPrimitiveMeshQuad,
    kPrimitiveMeshKindCount
};

// The built-in resource name of a kind ("Cube.fbx", ...).
const char* GetPrimitiveMeshName(PrimitiveMeshKind kind);
// Fills the mesh with the shape, names it and computes its bounds.
void BuildPrimitiveMesh(PrimitiveMeshKind kind, Mesh& mesh);
