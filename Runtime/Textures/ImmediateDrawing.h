#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class VBO;
class Mesh;

// One sub-mesh as a vertex buffer draws it.
struct SubMeshDrawRecord
{
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    int topology = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// Draws one sub-mesh through the vertex buffer; an index at or past the
// count (a negative one read as unsigned too) draws the last one.
void DrawVBOSubMesh(VBO& vbo, const SubMeshDrawRecord* subMeshes, int subMeshCount, const VertexChannelMap& channels,
                    int subMeshIndex);

// What the mesh module gives immediate drawing: the sub-mesh records and
// the shared vertex buffer for a channel set. Registered at start-up.
struct ImmediateMeshFunctions
{
    int (*getSubMeshCount)(Mesh& mesh);
    SubMeshDrawRecord (*getSubMesh)(Mesh& mesh, int index);
    VBO* (*getSharedVBO)(Mesh& mesh, const VertexChannelMap& channels);
};
void SetImmediateMeshFunctions(const ImmediateMeshFunctions& functions);
// The current camera's world-to-camera matrix (false without a current
// camera); registered by the render manager.
void SetImmediateCameraViewFunction(bool (*function)(Matrix4x4f* worldToCamera));

void DrawMeshSubMesh(const VertexChannelMap& channels, Mesh& mesh, int subMeshIndex);
// Draws under the current camera with the given world matrix and leaves the
// device's view and world matrices as they were; sub-mesh -1 draws them all.
void DrawMeshNow(const VertexChannelMap& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                 int transformType);
void DrawMeshWithMatrix(const VertexChannelMap& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
void DrawMeshWithPositionRotation(const VertexChannelMap& channels, Mesh& mesh, const Vector3f& position,
                                  const Quaternionf& rotation, int subMeshIndex);

void DrawProcedural(int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(int topology, ComputeBufferID buffer, uint32_t argumentsOffset);
void GfxClear(uint32_t clearFlags, const float color[4], float depth, int stencil);

// A save stack of 16 matrices: Push stores the current top, Pop goes back.
class MatrixStack
{
public:
    static const int kMaxDepth = 16;
    MatrixStack() { Reset(); }
    void Reset();
    void Push(const Matrix4x4f& matrix);
    void Pop();
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int m_Depth = 1;
};

// The world, view and projection stacks behind the scripts' matrix push and
// pop.
void GLPushMatrix();
void GLPopMatrix();
void GLResetMatrixStacks();
