#include "Runtime/Camera/CameraDrawServices.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Textures/ImmediateDrawing.h"

namespace
{
Camera* CurrentCamera()
{
    return HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
}

uint32_t ChannelMask(const VertexChannelMap& channels)
{
    return channels.sourceMask;
}
} // namespace

void InstallCameraDrawServices()
{
    ImmediateMeshFunctions mesh;
    mesh.getSubMeshCount = [](Mesh& m) { return int(m.GetSubMeshCount()); };
    mesh.getSubMesh = [](Mesh& m, int index)
    {
        const SubMesh& s = m.GetSubMesh(uint32_t(index));
        SubMeshDrawRecord record;
        record.firstIndexByte = s.firstByte;
        record.indexCount = s.indexCount;
        record.topology = s.topology;
        record.firstVertex = s.firstVertex;
        record.vertexCount = s.vertexCount;
        return record;
    };
    mesh.getSharedVBO = [](Mesh& m, const VertexChannelMap& channels) { return m.GetSharedVBO(ChannelMask(channels)); };
    SetImmediateMeshFunctions(mesh);
    SetImmediateCameraViewFunction(
        [](Matrix4x4f* worldToCamera)
        {
            Camera* camera = CurrentCamera();
            if (!camera)
                return false;
            *worldToCamera = camera->GetWorldToCameraMatrix();
            return true;
        });
}
