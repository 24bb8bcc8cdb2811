#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class Mesh;

// One source of a combine: a mesh (may be null), the sub-mesh whose indices
// are taken, its transform, the scale-offset for its second texture
// coordinates and, for callers that place sources themselves, its first
// vertex in the target.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform;
    Vector4f lightmapScaleOffset = Vector4f(1, 1, 0, 0);
    int vertexOffset = 0;
};

typedef std::vector<CombineInstance> CombineInstances;

// Checks the instances and the target, then merges the valid instances'
// vertices and indices into the target and recomputes its bounds. Errors
// leave the target as it was.
void CombineMeshes(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices);
// The vertex step: every vertex of each valid instance, with the union of
// their channels (and skin when some source is skinned). False, with the
// target unchanged, when the total exceeds the mesh vertex limit.
bool CombineMeshVertices(const CombineInstances& instances, const std::string& name, Mesh& target, bool useMatrices);
// The index step: the instances' sub-meshes as one sub-mesh or one per
// instance, mirrored transforms written in reverse order.
void CombineMeshIndices(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useVertexOffsets);
