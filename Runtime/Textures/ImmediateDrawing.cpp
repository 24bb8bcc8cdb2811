/*
 * Draws meshes and procedural geometry at once on the current graphics device and keeps the matrix
 * stacks behind matrix push and pop. Mesh data comes through function pointers that other modules
 * register, so the mesh draws depend on that registration having happened first. The mesh entry
 * points funnel into DrawMeshNow, which sets the matrices, then DrawMeshSubMesh, which fetches
 * buffer and record, then DrawVBOSubMesh, which issues the draw. Without a device, the functions
 * that need one return quietly.
 */
#include "Runtime/Textures/ImmediateDrawing.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Starts zeroed, so the draw functions can test each pointer for null before registration.
ImmediateMeshFunctions s_Mesh = {};
bool (*s_CameraView)(Matrix4x4f*) = nullptr;
// The three stacks are pushed, popped and reset together, which keeps their depths equal.
MatrixStack s_WorldStack, s_ViewStack, s_ProjectionStack;
} // namespace

void SetImmediateMeshFunctions(const ImmediateMeshFunctions& functions)
{
    s_Mesh = functions;
}

void SetImmediateCameraViewFunction(bool (*function)(Matrix4x4f*))
{
    s_CameraView = function;
}

void DrawVBOSubMesh(VBO& vbo, const SubMeshDrawRecord* subMeshes, int subMeshCount, const VertexChannelMap& channels,
                    int subMeshIndex)
{
    if (!subMeshes || subMeshCount <= 0)
        return;
    const unsigned last = unsigned(subMeshCount - 1);
    // The cast turns a negative index into a huge one, so one comparison covers both ends: with 3
    // sub-meshes, 5 and -1 both become 2. The meaning "draw all" for -1 exists only in
    // DrawMeshNow.
    const unsigned index = unsigned(subMeshIndex) > last ? last : unsigned(subMeshIndex);
    const SubMeshDrawRecord& s = subMeshes[index];
    vbo.DrawVBO(channels, s.firstIndexByte, s.indexCount, s.topology, s.firstVertex, s.vertexCount);
}

void DrawMeshSubMesh(const VertexChannelMap& channels, Mesh& mesh, int subMeshIndex)
{
    if (!s_Mesh.getSubMeshCount || !s_Mesh.getSubMesh || !s_Mesh.getSharedVBO)
    {
        ErrorString("Meshes cannot be drawn: no mesh module is registered");
        return;
    }
    VBO* vbo = s_Mesh.getSharedVBO(mesh, channels);
    if (!vbo)
        return;
    // A mesh without sub-meshes has nothing to draw.
    const int count = s_Mesh.getSubMeshCount(mesh);
    if (count <= 0)
        return;
    // The index is clamped here already because getSubMesh receives it directly. The one record
    // fetched is then passed on as an array of length 1 with index 0.
    const unsigned index = unsigned(subMeshIndex) >= unsigned(count) ? unsigned(count - 1) : unsigned(subMeshIndex);
    const SubMeshDrawRecord record = s_Mesh.getSubMesh(mesh, int(index));
    DrawVBOSubMesh(*vbo, &record, 1, channels, 0);
}

void DrawMeshNow(const VertexChannelMap& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                 int transformType)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    Matrix4x4f worldToCamera;
    // The device's present view matrix stays in use when no camera function is registered or it
    // reports no camera.
    if (s_CameraView && s_CameraView(&worldToCamera))
        device->SetViewMatrix(worldToCamera);
    device->SetWorldMatrixAndType(matrix, transformType);
    if (subMeshIndex == -1)
    {
        // The count getter is tested here because the loop needs it before DrawMeshSubMesh makes
        // its own check. With no getter the count is 0 and nothing is drawn or logged.
        const int count = s_Mesh.getSubMeshCount ? s_Mesh.getSubMeshCount(mesh) : 0;
        for (int i = 0; i < count; ++i)
            DrawMeshSubMesh(channels, mesh, i);
    }
    else
        DrawMeshSubMesh(channels, mesh, subMeshIndex);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

void DrawMeshWithMatrix(const VertexChannelMap& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMeshNow(channels, mesh, matrix, subMeshIndex, 1);
}

void DrawMeshWithPositionRotation(const VertexChannelMap& channels, Mesh& mesh, const Vector3f& position,
                                  const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    DrawMeshNow(channels, mesh, matrix, subMeshIndex, 0);
}

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // Only two or more instances need the instancing capability; a count of 1 passes on any
    // device.
    if (instanceCount >= 2 && !gGraphicsCaps.supportsInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    device->DrawProcedural(topology, vertexCount, instanceCount);
    GfxDeviceStats& stats = device->GetFrameStats();
    // Widening before the multiplication avoids signed overflow in the product, which is then
    // narrowed to the 32-bit counter type.
    const int32_t primitives = int32_t(int64_t(vertexCount) * instanceCount);
    stats.Add(GfxDeviceStats::kDrawCalls, 1);
    stats.Add(GfxDeviceStats::kTriangles, primitives);
    stats.Add(GfxDeviceStats::kTrianglesSent, primitives);
    stats.Add(GfxDeviceStats::kVertices, primitives);
}

void DrawProceduralIndirect(int topology, ComputeBufferID buffer, uint32_t argumentsOffset)
{
    if (!gGraphicsCaps.supportsInstancing || !gGraphicsCaps.supportsComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (buffer == 0)
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    device->DrawProceduralIndirect(topology, buffer, argumentsOffset);
    GfxDeviceStats& stats = device->GetFrameStats();
    // The real counts sit in the argument buffer and are not read here, so each counter goes up by
    // a flat 1.
    for (int counter : {GfxDeviceStats::kDrawCalls, GfxDeviceStats::kTriangles, GfxDeviceStats::kTrianglesSent,
                        GfxDeviceStats::kVertices})
        stats.Add(counter, 1);
}

void GfxClear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->Clear(clearFlags, color, depth, stencil);
}

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

// Stores into the current slot and then moves up, so a saved matrix is read back with GetMatrix
// after the matching Pop. Depth starts at 1 and a push at depth 16 is refused, which leaves room
// for 15 saves.
void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kMaxDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

// Slot 0 is never popped away, so GetMatrix has a valid index at any depth.
void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

void GLPushMatrix()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    s_WorldStack.Push(device->GetWorldMatrix());
    s_ViewStack.Push(device->GetViewMatrix());
    s_ProjectionStack.Push(device->GetProjectionMatrix());
}

// The stacks step down before their tops are read, because the matrices saved by the matching push
// lie one slot below the current depth.
void GLPopMatrix()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    s_WorldStack.Pop();
    s_ViewStack.Pop();
    s_ProjectionStack.Pop();
    device->SetViewMatrix(s_ViewStack.GetMatrix());
    device->SetWorldMatrix(s_WorldStack.GetMatrix());
    device->SetProjectionMatrix(s_ProjectionStack.GetMatrix());
}

void GLResetMatrixStacks()
{
    s_WorldStack.Reset();
    s_ViewStack.Reset();
    s_ProjectionStack.Reset();
}
