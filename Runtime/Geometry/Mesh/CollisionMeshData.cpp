/*
 * Keeps cooked collision shapes as opaque pointers and makes, remakes and releases them through
 * one shared table of functions. A null entry in the table skips its step.
 */
#include "Runtime/Geometry/Mesh/CollisionMeshData.h"

namespace
{
MeshCollisionCooking s_Cooking;

void ReleaseShape(void*& shape)
{
    // The pointer is cleared even when no release function is installed.
    if (shape && s_Cooking.releaseShape)
        s_Cooking.releaseShape(shape);
    shape = nullptr;
}

void RecreateShape(void*& shape)
{
    if (!shape || !s_Cooking.recreateShape)
        return;
    // The new shape is made from the old one, so the old one is released last.
    void* old = shape;
    shape = s_Cooking.recreateShape(old);
    if (s_Cooking.releaseShape)
        s_Cooking.releaseShape(old);
}
} // namespace

void SetMeshCollisionCooking(const MeshCollisionCooking& cooking)
{
    s_Cooking = cooking;
}

const MeshCollisionCooking& GetMeshCollisionCooking()
{
    return s_Cooking;
}

void CollisionMeshData::Destroy()
{
    ReleaseShape(m_TriangleMesh);
    ReleaseShape(m_Convex);
    m_Dirty = false;
}

void CollisionMeshData::FinishOnMainThread(int mode)
{
    // Mode 0 only marks existing shapes dirty, 2 marks and remakes them, 3 remakes them without
    // marking.
    if (HasShape() && (mode & 1) == 0)
        m_Dirty = true;
    if (mode & 2)
    {
        RecreateShape(m_TriangleMesh);
        RecreateShape(m_Convex);
    }
}

void CollisionMeshData::PrepareOnLoadingThread(Mesh& mesh, int usageFlags)
{
    if (usageFlags & kMeshUsageCookTriangleMesh)
        GetSharedTriangleMesh(mesh);
    if (usageFlags & kMeshUsageCookConvex)
        GetSharedConvexMesh(mesh);
}

void* CollisionMeshData::GetSharedTriangleMesh(Mesh& mesh)
{
    // A null result is not remembered: the next request cooks again.
    if (!m_TriangleMesh && s_Cooking.cookTriangleMesh)
        m_TriangleMesh = s_Cooking.cookTriangleMesh(mesh);
    return m_TriangleMesh;
}

void* CollisionMeshData::GetSharedConvexMesh(Mesh& mesh)
{
    if (!m_Convex && s_Cooking.cookConvex)
        m_Convex = s_Cooking.cookConvex(mesh);
    return m_Convex;
}
