#pragma once

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Physics/MemoryStream.h"

class Mesh;

// The mesh's collision data: its positions and triangle indices (strips
// come as triangles). False, with the reason logged, for a mesh that is
// not readable or holds other primitives; false without a word for a mesh
// without vertices.
bool ExtractCollisionMeshData(Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint32_t>& indices);

// Cooks the mesh into the stream (the matrix applied to the vertices when
// options is not 0); a single triangle is stored twice.
bool CookMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int options, MemoryStream& stream);
// The kit mesh of a cooked stream, or null when the stream is not one:
// its counts are checked against the bytes it holds and every index
// against the vertex count before anything is built.
KitMesh* CreateKitMeshFromStream(bool convex, MemoryStream& stream);
KitMesh* CreateKitMeshFromMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int options);

// Installs the mesh's cooking hooks, so meshes keep shared kit meshes.
void InstallMeshCollisionCooking();
void RemoveMeshCollisionCooking();
