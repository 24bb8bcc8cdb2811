#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class Camera;
class TreeDatabase;

// How a tree at a given distance from the camera is drawn: as its mesh up
// to the billboard distance, cross-faded over the fade length beyond it,
// and as a billboard out to the tree distance; nothing farther.
enum TreeDrawKind
{
    kTreeDrawNothing = 0,
    kTreeDrawMesh = 1,
    kTreeDrawCrossFade = 2,
    kTreeDrawBillboard = 3,
};
TreeDrawKind ClassifyTreeDistance(float distance, float billboardDistance, float crossFadeLength, float treeDistance);

// Draws a terrain's trees for one camera. Mesh trees (and the mesh half of
// a cross-fade) are queued as one-frame draws of the prototype prefab's mesh
// with its renderer's materials, at the tree's pivot scaled by
// (widthScale, heightScale, widthScale). Returns the triangles queued.
class TreeRenderer
{
public:
    TreeRenderer(TreeDatabase& database, const Vector3f& position) : m_Database(database), m_Position(position) {}

    int Render(Camera* camera, const Vector3f& cameraPosition, float billboardDistance, float treeDistance,
               float crossFadeLength, int layer);
    // Every tree's draw kind from the last render, in instance order.
    const std::vector<TreeDrawKind>& GetLastKinds() const { return m_LastKinds; }

private:
    TreeDatabase& m_Database;
    Vector3f m_Position;
    std::vector<TreeDrawKind> m_LastKinds;
};
