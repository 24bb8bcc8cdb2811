/*
 * Splits a terrain's trees by vertical planes into leaves and supplies the box, region and index
 * helpers for drawing a leaf as billboards. Build moves the list held by the root down into the
 * leaves; Insert follows the same planes with the newest instance and drops the cached mesh of the
 * leaf it reaches. Both need the terrain's position and size, since instances store their
 * positions as fractions of that size.
 */
#include "Runtime/Terrain/TreeBatchHierarchy.h"

#include <cmath>

#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Terrain/TerrainDatabases.h"

TreeBatchNode::~TreeBatchNode()
{
    DestroyBillboardMesh();
}

void TreeBatchNode::DestroyBillboardMesh()
{
    if (Mesh* mesh = PPtr<Mesh>(billboardMesh).Dereference())
        DeleteObject(mesh);
    billboardMesh = 0;
}

Vector3f TreeWorldPivot(const TreeDatabase& database, int tree, const Vector3f& position, const Vector3f& size)
{
    const TreeInstance& t = const_cast<TreeDatabase&>(database).GetInstances()[size_t(tree)];
    // With the terrain at x = 200 and 1000 wide, a stored x of 0.5 gives 200 + 0.5 * 1000 = 700.
    return position + Vector3f(t.position.x * size.x, t.position.y * size.y, t.position.z * size.z);
}

AABB TreeWorldBox(const TreeDatabase& database, int tree, const Vector3f& position, const Vector3f& size)
{
    TreeDatabase& db = const_cast<TreeDatabase&>(database);
    const TreeInstance& t = db.GetInstances()[size_t(tree)];
    const Vector3f pivot = TreeWorldPivot(database, tree, position, size);
    // An index without a prototype keeps this empty box, so the tree's box shrinks to its pivot.
    AABB local(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (t.index >= 0 && size_t(t.index) < db.GetPrototypes().size())
        local = db.GetPrototypes()[size_t(t.index)].bounds;
    const float ws = t.widthScale, hs = t.heightScale;
    const Vector3f c = local.m_Center, e = local.m_Extent;
    AABB box;
    // Scales about the pivot, not the box centre: with centre y 5, extent 5 and height scale 2 the
    // box runs from 0 to 20 above the pivot.
    box.SetMinMax(pivot + Vector3f(ws * (c.x - e.x), hs * (c.y - e.y), ws * (c.z - e.z)),
                  pivot + Vector3f(ws * (c.x + e.x), hs * (c.y + e.y), ws * (c.z + e.z)));
    return box;
}

namespace
{
void TreeBatchGrow(AABB& bounds, const AABB& box)
{
    AABBEncapsulate(bounds, box.GetMin());
    AABBEncapsulate(bounds, box.GetMax());
}
} // namespace

void TreeBatchNode::Build(TreeBatchNode& node, const Vector3f& position, const Vector3f& size, int limit)
{
    if (node.trees.empty())
        return;
    const TreeDatabase& db = *node.database;
    node.bounds = AABB(TreeWorldPivot(db, node.trees[0], position, size), Vector3f(0, 0, 0));
    for (int32_t t : node.trees)
        TreeBatchGrow(node.bounds, TreeWorldBox(db, t, position, size));
    if (int(node.trees.size()) <= limit)
        return;
    AABB pivots(TreeWorldPivot(db, node.trees[0], position, size), Vector3f(0, 0, 0));
    for (int32_t t : node.trees)
        AABBEncapsulate(pivots, TreeWorldPivot(db, t, position, size));
    // Pivots that coincide in x and z cannot be parted by a vertical plane, so the node stays a
    // leaf even above the limit.
    if (std::fabs(pivots.m_Extent.x) < 1e-6f && std::fabs(pivots.m_Extent.z) < 1e-6f)
        return;
    node.splitNormal = pivots.m_Extent.x > pivots.m_Extent.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    // Puts the plane through the middle of the pivots: for x from 0 to 100 the distance is -50,
    // and a pivot exactly at 50 goes to the negative side.
    node.splitDistance = -Dot(node.splitNormal, pivots.m_Center);
    std::vector<int32_t> positiveTrees, negativeTrees;
    for (int32_t t : node.trees)
        (node.IsOnPositiveSide(TreeWorldPivot(db, t, position, size)) ? positiveTrees : negativeTrees).push_back(t);
    if (positiveTrees.empty() || negativeTrees.empty())
        return;
    node.trees.clear();
    node.positive.reset(new TreeBatchNode(*node.database));
    node.positive->trees.swap(positiveTrees);
    node.negative.reset(new TreeBatchNode(*node.database));
    node.negative->trees.swap(negativeTrees);
    Build(*node.positive, position, size, limit);
    Build(*node.negative, position, size, limit);
}

bool TreeBatchNode::Insert(TreeBatchNode& node, const Vector3f& position, const Vector3f& size, int limit)
{
    TreeDatabase& db = *node.database;
    if (db.GetInstances().empty())
        return false;
    const int t = int(db.GetInstances().size()) - 1;
    const AABB box = TreeWorldBox(db, t, position, size);
    TreeBatchGrow(node.bounds, box);
    if (!node.IsLeaf())
    {
        TreeBatchNode& child =
            node.IsOnPositiveSide(TreeWorldPivot(db, t, position, size)) ? *node.positive : *node.negative;
        return Insert(child, position, size, limit);
    }
    // The cached triangle order and mesh lack the new tree, so both are dropped here and made
    // again when the leaf is next drawn as billboards.
    node.sortedRegion = -1;
    if (node.meshState != kMeshNone)
    {
        node.DestroyBillboardMesh();
        node.meshState = kMeshNone;
    }
    if (node.trees.empty())
    {
        node.trees.push_back(t);
        // Restarts from the pivot, because the bounds of an empty node may still include the
        // origin they began with.
        node.bounds = AABB(TreeWorldPivot(db, t, position, size), Vector3f(0, 0, 0));
        TreeBatchGrow(node.bounds, box);
        return true;
    }
    if (int(node.trees.size()) >= 2 * limit)
        return false;
    node.trees.push_back(t);
    TreeBatchGrow(node.bounds, box);
    return true;
}

int TreeBatchRegion(const AABB& bounds, const Vector3f& camera)
{
    const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
    const int xr = camera.x > hi.x ? 2 : (camera.x > lo.x ? 1 : 0);
    const int zr = camera.z > hi.z ? 0 : (camera.z > lo.z ? 1 : 2);
    return xr + 3 * zr;
}

Vector3f TreeBatchRegionDirection(int region)
{
    // Rows point from the leaf towards the camera, so an ascending sort along them puts the
    // farthest tree first. Region 8, beyond x and below z, gives (1, -1).
    static const float kDirections[9][2] = {{-1, 1}, {0, 1},  {1, 1},  {-1, 0}, {0, 0},
                                            {1, 0},  {-1, -1}, {0, -1}, {1, -1}};
    if (region < 0 || region > 8)
        return Vector3f(0, 0, 0);
    return Vector3f(kDirections[region][0], 0, kDirections[region][1]);
}

void WriteBillboardIndices(const std::vector<int>& order, std::vector<uint16_t>& indices)
{
    indices.clear();
    indices.reserve(order.size() * 6);
    for (int j : order)
    {
        // Place 16383 is the last that fits 16 bits: its vertices are 65532 to 65535.
        const uint16_t b = uint16_t(4 * j);
        const uint16_t six[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                 uint16_t(b + 3)};
        indices.insert(indices.end(), six, six + 6);
    }
}
