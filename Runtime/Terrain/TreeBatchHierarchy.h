#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;
class TreeDatabase;

// A node of the binary space partition over a terrain's trees. Leaves hold
// at most a few hundred trees; a leaf wholly in the billboard range is drawn
// as one cached billboard mesh whose triangle order follows the camera.
struct TreeBatchNode
{
    enum MeshState
    {
        kMeshNone = 0,
        kMeshInUse = 1,
        kMeshRelease = -1,
    };

    explicit TreeBatchNode(TreeDatabase& database) : database(&database) {}
    ~TreeBatchNode();
    TreeBatchNode(const TreeBatchNode&) = delete;
    TreeBatchNode& operator=(const TreeBatchNode&) = delete;

    // Splits a node that holds a tree list until every leaf has at most
    // `limit` trees or cannot be split.
    static void Build(TreeBatchNode& node, const Vector3f& position, const Vector3f& size, int limit);
    // Adds the database's newest tree; false when its leaf is full (twice the
    // limit) and the hierarchy must be built again.
    static bool Insert(TreeBatchNode& node, const Vector3f& position, const Vector3f& size, int limit);

    bool IsLeaf() const { return !positive; }
    bool IsOnPositiveSide(const Vector3f& p) const { return Dot(splitNormal, p) + splitDistance > 0; }
    void DestroyBillboardMesh();

    TreeDatabase* database;
    std::vector<int32_t> trees;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int32_t billboardMesh = 0;
    int32_t sortedRegion = -1;
    int32_t region = 0;
    int32_t meshState = kMeshNone;
    Vector3f splitNormal = Vector3f(1, 0, 0);
    float splitDistance = 0;
    std::unique_ptr<TreeBatchNode> positive;
    std::unique_ptr<TreeBatchNode> negative;
};

// The world pivot and the box of a tree of the database.
Vector3f TreeWorldPivot(const TreeDatabase& database, int tree, const Vector3f& position, const Vector3f& size);
AABB TreeWorldBox(const TreeDatabase& database, int tree, const Vector3f& position, const Vector3f& size);
// The camera's region (0..8) around a leaf's bounds: x part 2 beyond the
// maximum, 1 inside, 0 below; z part 0 beyond the maximum, 1 inside, 2 below.
int TreeBatchRegion(const AABB& bounds, const Vector3f& camera);
// The sort direction of a region (region 4, the camera above the leaf, has
// none).
Vector3f TreeBatchRegionDirection(int region);
// Six 16-bit indices per tree at vertex base 4 x (its place), in the given
// order of places.
void WriteBillboardIndices(const std::vector<int>& order, std::vector<uint16_t>& indices);
