/*
 * Picks, balances and draws the quadtree patches of a terrain tile, keeping their state from frame
 * to frame so that vertex buffers can be reused. A frame runs SelectPatches, BalanceWithNeighbors,
 * Render and then QueueDraws. Linked tiles must all finish one of the first two steps before a
 * tile starts the next, because balancing splits nodes in neighbouring tiles and edge masks read
 * their states. QueueDraws creates short-lived node renderers that point back at the tile, and
 * their Render fills and draws the buffers later through PrepareNodeBuffers.
 */
#include "Runtime/Terrain/TerrainPatchRenderer.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Terrain/PatchMeshes.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
const float kPatchRendererInfinity = std::numeric_limits<float>::infinity();
// The pool has to outlive the renderers placed in it: s_LiveNodeRenderers counts them, and
// s_NodeRendererPoolClosing asks the last Destroy to free the pool.
FixedBlockPool* s_NodeRendererPool = nullptr;
size_t s_LiveNodeRenderers = 0;
bool s_NodeRendererPoolClosing = false;

void NodeRendererPoolFree()
{
    delete s_NodeRendererPool;
    s_NodeRendererPool = nullptr;
    s_NodeRendererPoolClosing = false;
}
} // namespace

// A renderer still queued somewhere when the terrain shuts down keeps the
// pool until it is destroyed.
void CleanupQuadTreeNodeRendererPool()
{
    if (s_LiveNodeRenderers == 0)
        NodeRendererPoolFree();
    else
        s_NodeRendererPoolClosing = true;
}

// Returns null when the pool gives no block. The new renderer has no owner yet, so the caller must
// follow up with SetNode or Render draws nothing.
QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(const Matrix4x4f& matrix, const AABB& localBounds,
                                                   PPtr<Korva::Material> material, int layer, bool castShadows,
                                                   bool receiveShadows, Camera* camera)
{
    if (!s_NodeRendererPool)
        s_NodeRendererPool = new FixedBlockPool(true, "QuadTreeNodeRenderer", int(sizeof(QuadTreeNodeRenderer)),
                                                65536, kMemTerrain);
    void* block = s_NodeRendererPool->AllocateBlock();
    if (!block)
        return nullptr;
    ++s_LiveNodeRenderers;
    QuadTreeNodeRenderer* renderer = new (block) QuadTreeNodeRenderer();
    renderer->Initialize(matrix, nullptr, localBounds, material, layer, castShadows, receiveShadows, 0);
    IntermediateRenderers& list = camera ? camera->GetIntermediateRenderers() : GetSceneIntermediateRenderers();
    list.Add(renderer, renderer->GetLayer());
    return renderer;
}

QuadTreeNodeRenderer::~QuadTreeNodeRenderer()
{
    SetNode(nullptr, nullptr);
}

void QuadTreeNodeRenderer::Destroy()
{
    // The object was built by placement new in a pool block, so its destructor runs by hand and
    // the block goes back to the pool. The count drops last, since reaching zero may free the pool
    // itself.
    this->~QuadTreeNodeRenderer();
    s_NodeRendererPool->Deallocate(this);
    if (--s_LiveNodeRenderers == 0 && s_NodeRendererPoolClosing)
        NodeRendererPoolFree();
}

void QuadTreeNodeRenderer::SetNode(TerrainPatchRenderer* owner, QuadTreeNode* node)
{
    if (m_Owner)
    {
        // Swapped out of the owner's list in constant time.
        std::vector<QuadTreeNodeRenderer*>& queued = m_Owner->m_Queued;
        // With A, B, C queued, removing B moves C to slot 1, sets C's index to 1 and drops the
        // last slot. The last entry is copied onto itself, then popped.
        queued[m_QueuedIndex] = queued.back();
        queued[m_QueuedIndex]->m_QueuedIndex = m_QueuedIndex;
        queued.pop_back();
    }
    m_Owner = owner;
    m_Node = owner ? node : nullptr;
    if (owner)
    {
        m_QueuedIndex = owner->m_Queued.size();
        owner->m_Queued.push_back(this);
    }
}

void QuadTreeNodeRenderer::ForgetOwner()
{
    // The owner's list is left alone because ForgetQueuedRenderers is looping over it and clears
    // it afterwards. With m_Owner null, the destructor won't touch that list later.
    m_Owner = nullptr;
    m_Node = nullptr;
}

void QuadTreeNodeRenderer::Render(int, const VertexChannelMap& channels)
{
    if (!m_Owner || !m_Node)
        return;
    VBO* vbo = m_Owner->PrepareNodeBuffers(*m_Node);
    if (!vbo)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetCustomProperties(*m_CustomProperties);
    const SubMesh& range = m_Node->drawRange;
    if (range.indexCount > 0)
        vbo->DrawVBO(channels, range.firstByte, range.indexCount, range.topology, range.firstVertex,
                     range.vertexCount);
}

TerrainPatchRenderer::TerrainPatchRenderer(PPtr<TerrainData> data, const Vector3f& position, int lightmapIndex)
    : m_Position(position), m_TerrainData(data), m_LightmapIndex(lightmapIndex), m_SplatMaterials(new SplatMaterials(data))
{
    if (TerrainData* d = m_TerrainData.Dereference())
    {
        m_Scale = d->GetHeightmap().GetScale();
        m_Levels = d->GetHeightmap().GetLevels();
    }
    BuildNodes();
}

TerrainPatchRenderer::~TerrainPatchRenderer()
{
    // Queued renderers are cut loose first, as their destructors would otherwise edit the list of
    // a dead owner. Buffers held by nodes then join the free list, so DeletePooledBuffers covers
    // both kinds.
    ForgetQueuedRenderers();
    m_SplatMaterials.reset();
    for (QuadTreeNode& node : m_Nodes)
        ReturnBuffers(node);
    DeletePooledBuffers();
}

void TerrainPatchRenderer::ForgetQueuedRenderers()
{
    for (QuadTreeNodeRenderer* renderer : m_Queued)
        renderer->ForgetOwner();
    m_Queued.clear();
}

VBO* TerrainPatchRenderer::TakeBuffer()
{
    if (!m_VBOPool.empty())
    {
        VBO* vbo = m_VBOPool.back();
        m_VBOPool.pop_back();
        return vbo;
    }
    if (!IsGfxDevice())
        return nullptr;
    VBO* vbo = GetGfxDevice().CreateVBO();
    if (vbo)
        ++m_CreatedBuffers;
    return vbo;
}

void TerrainPatchRenderer::DeletePooledBuffers()
{
    if (IsGfxDevice())
        for (VBO* vbo : m_VBOPool)
            GetGfxDevice().DeleteVBO(vbo);
    m_VBOPool.clear();
}

TerrainData* TerrainPatchRenderer::GetTerrainData() const
{
    return m_TerrainData.Dereference();
}

void TerrainPatchRenderer::SetNeighbors(TerrainPatchRenderer* left, TerrainPatchRenderer* top,
                                        TerrainPatchRenderer* right, TerrainPatchRenderer* bottom)
{
    m_Neighbors.Set(left, top, right, bottom);
}

const Heightmap* TerrainPatchRenderer::GetNeighborHeightmap(int direction, const TerrainPatchRenderer*& renderer) const
{
    const TerrainPatchRenderer* n = GetNeighbor(direction);
    TerrainData* data = n ? n->GetTerrainData() : nullptr;
    if (!data)
        return nullptr;
    renderer = n;
    return &data->GetHeightmap();
}

// Nodes are stored from the finest level, 0, to the single root at the end, row by row within a
// level. With m_Levels 2 the levels hold 16, 4 and 1 nodes, so node (1, 0) of level 1 is 16 + 1 =
// 17 and the root is 20. Code that starts from m_Nodes.back() relies on this order.
int TerrainPatchRenderer::IndexOf(int x, int y, int level) const
{
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += 1 << (2 * (m_Levels - l));
    return index + x + y * (1 << (m_Levels - level));
}

void TerrainPatchRenderer::BuildNodes()
{
    TerrainData* data = m_TerrainData.Dereference();
    if (!data)
    {
        m_Nodes.clear();
        return;
    }
    const Heightmap& map = data->GetHeightmap();
    m_Nodes.resize(size_t(map.GetPatchCount()));
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int count = 1 << (m_Levels - level);
        for (int y = 0; y < count; ++y)
            for (int x = 0; x < count; ++x)
            {
                QuadTreeNode& node = m_Nodes[size_t(IndexOf(x, y, level))];
                node.x = x;
                node.y = y;
                node.level = level;
                node.error = map.GetPatchError(x, y, level);
                node.worldBounds = map.GetPatchBounds(x, y, level);
                node.worldBounds.m_Center += m_Position;
            }
    }
}

// Squared distance from the camera to the node's box, 0 inside it. An axis counts only where the
// camera lies beyond the box: with half-size 5 and offset 7 it adds (7 - 5)^2 = 4.
float TerrainPatchRenderer::DistanceSquared(const QuadTreeNode& node) const
{
    float d2 = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = m_CameraPosition[axis] - node.worldBounds.m_Center[axis];
        const float e = node.worldBounds.m_Extent[axis];
        if (o < -e)
            d2 += (o + e) * (o + e);
        else if (o > e)
            d2 += (o - e) * (o - e);
    }
    return d2;
}

bool TerrainPatchRenderer::NearBasemap(const QuadTreeNode& node) const
{
    return DistanceSquared(node) < m_BaseMapDistanceSquared;
}

void TerrainPatchRenderer::SelectPatches(const TerrainCameraView& camera, int maxLod, float pixelError,
                                         float baseMapDistance)
{
    // maxLod is the finest level allowed, so a larger value means coarser terrain, up to the root
    // alone. A negative value counts as 0.
    m_MaxLodLevel = maxLod >= 0 ? std::min(m_Levels, maxLod) : 0;
    const float n = camera.nearClip;
    const float tangent = std::fabs(n * std::tan(camera.fieldOfView * 0.5f / 360.0f * 2.0f * 3.14159265f));
    // Factor from a patch's error to the distance within which it is split. The near plane cancels
    // out: at 60 degrees n / tangent is about 1.732, and with pixelError 5 and pixelHeight 480 the
    // scale is 1.732 / (10 / 480), about 83. A patch of error 2 is then split within about 166
    // units.
    m_LodScale = (n / tangent) / (2.0f * pixelError / camera.pixelHeight);
    m_CameraPosition = camera.position;
    m_BaseMapDistanceSquared = baseMapDistance * baseMapDistance;
    if (!m_Nodes.empty())
        SelectNode(m_Nodes.back());
}

// Stops at a child that is already not drawn, relying on the rule that nothing below such a node
// is drawn. Code that changes states must keep that rule.
void TerrainPatchRenderer::SetDescendantsNotDrawn(QuadTreeNode& node)
{
    if (node.level == 0)
        return;
    for (int c = 0; c < 4; ++c)
    {
        QuadTreeNode* child = Child(node, c);
        if (child->state == QuadTreeNode::kNotDrawn)
            continue;
        child->state = QuadTreeNode::kNotDrawn;
        SetDescendantsNotDrawn(*child);
    }
}

void TerrainPatchRenderer::SelectNode(QuadTreeNode& node)
{
    const float d2 = DistanceSquared(node);
    const float limit = node.error * m_LodScale;
    // An infinite error gives an infinite limit, so such a node splits all the way down to
    // m_MaxLodLevel. That level is at least 0, so Child isn't called on a finest node.
    if (d2 > limit * limit || node.level == m_MaxLodLevel)
    {
        node.state = QuadTreeNode::kRendered;
        // A set flag means near enough for the splat passes, not for the base map: UpdateNode
        // copies it into TerrainPatchDraw::splat.
        node.flags = uint8_t((node.flags & ~QuadTreeNode::kFlagNearBasemap) |
                             (d2 < m_BaseMapDistanceSquared ? QuadTreeNode::kFlagNearBasemap : 0));
        SetDescendantsNotDrawn(node);
        return;
    }
    node.state = QuadTreeNode::kSplit;
    for (int c = 0; c < 4; ++c)
        SelectNode(*Child(node, c));
}

// Bit 0 of the child number steps x and bit 1 steps y: child 3 of node (2, 1) is (5, 3) one level
// finer, and Parent halves that back to (2, 1). The node must not be at level 0.
QuadTreeNode* TerrainPatchRenderer::Child(const QuadTreeNode& node, int child)
{
    return &m_Nodes[size_t(IndexOf(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1))];
}

QuadTreeNode* TerrainPatchRenderer::Parent(const QuadTreeNode& node)
{
    if (node.level >= m_Levels)
        return nullptr;
    return &m_Nodes[size_t(IndexOf(node.x / 2, node.y / 2, node.level + 1))];
}

// Coordinates may lie one step outside the tile; the loop then moves to the linked tile and its
// facing edge. With four nodes a side, x = -1 becomes x = 3 in the left tile. Returns null past an
// unlinked edge or when the tile reached has no such level; owner is written only when a node is
// found.
QuadTreeNode* TerrainPatchRenderer::FindNode(int x, int y, int level, TerrainPatchRenderer** owner)
{
    TerrainPatchRenderer* at = this;
    if (level < 0)
        return nullptr;
    while (at && level <= at->m_Levels && !at->m_Nodes.empty())
    {
        const int m = 1 << (at->m_Levels - level);
        if (x >= 0 && x < m && y >= 0 && y < m)
        {
            if (owner)
                *owner = at;
            return &at->m_Nodes[size_t(at->IndexOf(x, y, level))];
        }
        if (x == -1 && at->m_Neighbors.Get(0))
        {
            at = at->m_Neighbors.Get(0);
            x = (1 << (at->m_Levels - level)) - 1;
        }
        else if (x == m && at->m_Neighbors.Get(1))
        {
            at = at->m_Neighbors.Get(1);
            x = 0;
        }
        else if (y == m && at->m_Neighbors.Get(2))
        {
            at = at->m_Neighbors.Get(2);
            y = 0;
        }
        else if (y == -1 && at->m_Neighbors.Get(3))
        {
            at = at->m_Neighbors.Get(3);
            y = (1 << (at->m_Levels - level)) - 1;
        }
        else
            return nullptr;
    }
    return nullptr;
}

QuadTreeNode* TerrainPatchRenderer::SameLevelNeighbor(const QuadTreeNode& node, int direction,
                                                      TerrainPatchRenderer** owner)
{
    static const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, 1, -1};
    return FindNode(node.x + dx[direction], node.y + dy[direction], node.level, owner);
}

void TerrainPatchRenderer::BalanceWithNeighbors()
{
    if (!m_Nodes.empty())
        Balance(m_Nodes.back());
}

void TerrainPatchRenderer::Balance(QuadTreeNode& node)
{
    if (node.state == QuadTreeNode::kNotDrawn)
        return;
    if (node.state == QuadTreeNode::kSplit)
    {
        for (int c = 0; c < 4; ++c)
            Balance(*Child(node, c));
        return;
    }
    for (int d = 0; d < 4; ++d)
    {
        TerrainPatchRenderer* owner = nullptr;
        QuadTreeNode* n = SameLevelNeighbor(node, d, &owner);
        // A same-level neighbour that is not drawn lies under a coarser patch, while a finer one
        // shows up as split and is handled from its own side. If the neighbour's parent is drawn,
        // the gap is one level and may stay; if the parent is not drawn either, the gap is two or
        // more and must be closed.
        if (!n || n->state != QuadTreeNode::kNotDrawn || n->level >= owner->m_Levels)
            continue;
        QuadTreeNode* parent = owner->Parent(*n);
        if (parent && parent->state == QuadTreeNode::kNotDrawn)
            ForceSplit(*owner, *parent);
    }
}

// Makes an undrawn node drawn by splitting its ancestors from the top down. For a level 0 patch
// beside a drawn level 3 one, Balance passes the level 1 node: the recursion splits level 3 into
// level 2 nodes, then the level 2 parent is split into level 1 nodes.
void TerrainPatchRenderer::ForceSplit(TerrainPatchRenderer& owner, QuadTreeNode& node)
{
    QuadTreeNode* parent = owner.Parent(node);
    if (!parent)
        return;
    if (parent->state == QuadTreeNode::kNotDrawn)
        ForceSplit(owner, *parent);
    if (parent->state == QuadTreeNode::kRendered)
        owner.SplitRendered(*parent);
}

void TerrainPatchRenderer::SplitRendered(QuadTreeNode& node)
{
    for (int c = 0; c < 4; ++c)
    {
        QuadTreeNode& child = *Child(node, c);
        child.state = QuadTreeNode::kRendered;
        child.flags = uint8_t((child.flags & ~QuadTreeNode::kFlagNearBasemap) |
                              (NearBasemap(child) ? QuadTreeNode::kFlagNearBasemap : 0));
        SetDescendantsNotDrawn(child);
    }
    // All states are set before balancing starts, because Balance reads them through the
    // neighbours. The new children are finer than the patch they replace, so they can force
    // further splits around them, also in linked tiles.
    node.state = QuadTreeNode::kSplit;
    for (int c = 0; c < 4; ++c)
        Balance(*Child(node, c));
}

// Also drops pending rebuilds, so a caller that wants the node rebuilt must set the flags
// afterwards, as UpdateNode and UnloadVBOs do.
void TerrainPatchRenderer::ReturnBuffers(QuadTreeNode& node)
{
    if (node.vbo)
        m_VBOPool.push_back(node.vbo);
    node.vbo = nullptr;
    node.flags &= uint8_t(~(QuadTreeNode::kFlagRebuildVertices | QuadTreeNode::kFlagRebuildIndices));
}

// Walks last frame's tree through previousState, since state already describes the new one. It
// also resets previousState, because UpdateNode doesn't go below a node that is no longer split.
void TerrainPatchRenderer::ReleaseRenderedDescendants(QuadTreeNode& node)
{
    if (node.level == 0)
        return;
    for (int c = 0; c < 4; ++c)
    {
        QuadTreeNode& child = *Child(node, c);
        if (child.previousState == QuadTreeNode::kSplit)
            ReleaseRenderedDescendants(child);
        else if (child.previousState == QuadTreeNode::kRendered)
            ReturnBuffers(child);
        child.previousState = QuadTreeNode::kNotDrawn;
    }
}

void TerrainPatchRenderer::Render(std::vector<TerrainPatchDraw>& draws)
{
    if (!m_Nodes.empty() && m_TerrainData.Dereference())
        UpdateNode(m_Nodes.back(), draws);
}

void TerrainPatchRenderer::UpdateNode(QuadTreeNode& node, std::vector<TerrainPatchDraw>& draws)
{
    if (node.state == QuadTreeNode::kRendered)
    {
        // Bit d is set when the neighbour in direction d is not coarser, which includes a missing
        // neighbour. With a coarser patch on top only (direction 2), the mask is 1 + 2 + 8 = 11.
        int mask = 0;
        for (int d = 0; d < 4; ++d)
        {
            QuadTreeNode* n = SameLevelNeighbor(node, d, nullptr);
            if (!n || n->state != QuadTreeNode::kNotDrawn)
                mask |= 1 << d;
        }
        if (node.previousState != QuadTreeNode::kRendered)
        {
            ReturnBuffers(node);
            if (TerrainData* d = m_TerrainData.Dereference())
                node.drawRange.localAABB = d->GetHeightmap().GetPatchBounds(node.x, node.y, node.level);
            node.flags |= QuadTreeNode::kFlagRebuildVertices | QuadTreeNode::kFlagRebuildIndices;
            node.edgeMask = mask;
        }
        else if (node.error == kPatchRendererInfinity)
        {
            // A patch of infinite error has its vertices flagged again each frame it stays drawn,
            // even when its edges are unchanged.
            node.flags |= QuadTreeNode::kFlagRebuildVertices;
            if (mask != node.edgeMask)
            {
                node.flags |= QuadTreeNode::kFlagRebuildIndices;
                node.edgeMask = mask;
            }
        }
        else if (mask != node.edgeMask)
        {
            node.flags |= QuadTreeNode::kFlagRebuildIndices;
            node.edgeMask = mask;
        }
        draws.push_back({GetNodeIndex(node), (node.flags & QuadTreeNode::kFlagNearBasemap) != 0});
        if (node.previousState == QuadTreeNode::kSplit)
            ReleaseRenderedDescendants(node);
    }
    else if (node.state == QuadTreeNode::kSplit)
    {
        if (node.previousState == QuadTreeNode::kRendered)
            ReturnBuffers(node);
        for (int c = 0; c < 4; ++c)
            UpdateNode(*Child(node, c), draws);
    }
    else
    {
        if (node.previousState == QuadTreeNode::kRendered)
            ReturnBuffers(node);
        else if (node.previousState == QuadTreeNode::kSplit)
            ReleaseRenderedDescendants(node);
    }
    // Recorded last, as the branches above need the old value to tell a new patch from a kept one.
    node.previousState = node.state;
}

void TerrainPatchRenderer::ReloadAll()
{
    // The nodes may move: this frame's node renderers draw nothing more.
    ForgetQueuedRenderers();
    for (QuadTreeNode& node : m_Nodes)
    {
        if (node.state == QuadTreeNode::kRendered)
            ReturnBuffers(node);
        node.state = node.previousState = QuadTreeNode::kNotDrawn;
    }
    m_SplatMaterials.reset(new SplatMaterials(m_TerrainData));
    if (TerrainData* d = m_TerrainData.Dereference())
    {
        m_Scale = d->GetHeightmap().GetScale();
        // IndexOf depends on m_Levels, so it is refreshed before BuildNodes lays out the nodes.
        m_Levels = d->GetHeightmap().GetLevels();
    }
    BuildNodes();
}

void TerrainPatchRenderer::ReloadPrecomputedError()
{
    TerrainData* d = m_TerrainData.Dereference();
    if (!d)
        return;
    for (QuadTreeNode& node : m_Nodes)
        node.error = d->GetHeightmap().GetPatchError(node.x, node.y, node.level);
}

void TerrainPatchRenderer::ReloadBounds()
{
    TerrainData* d = m_TerrainData.Dereference();
    if (!d)
        return;
    for (QuadTreeNode& node : m_Nodes)
    {
        node.worldBounds = d->GetHeightmap().GetPatchBounds(node.x, node.y, node.level);
        node.worldBounds.m_Center += m_Position;
    }
}

void TerrainPatchRenderer::UnloadVBOs()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        ReturnBuffers(node);
        node.flags |= QuadTreeNode::kFlagRebuildVertices | QuadTreeNode::kFlagRebuildIndices;
    }
    DeletePooledBuffers();
}

void TerrainPatchRenderer::BuildNodeVertices(const QuadTreeNode& node, std::vector<float>& out) const
{
    // The output ends up 2312 floats long even without terrain data, but then no vertices are
    // written into it.
    out.resize(289 * 8);
    if (TerrainData* d = m_TerrainData.Dereference())
        d->GetHeightmap().BuildPatchVertices(node.x, node.y, node.level, this, out.data());
}

VBO* TerrainPatchRenderer::PrepareNodeBuffers(QuadTreeNode& node)
{
    TerrainData* data = m_TerrainData.Dereference();
    if (!data)
        return nullptr;
    if (!node.vbo)
    {
        node.vbo = TakeBuffer();
        if (!node.vbo)
            return nullptr;
        // A buffer from the free list may still hold another patch's mesh, so both parts are
        // rebuilt.
        node.flags |= QuadTreeNode::kFlagRebuildVertices | QuadTreeNode::kFlagRebuildIndices;
    }
    const Heightmap& map = data->GetHeightmap();
    if (node.flags & QuadTreeNode::kFlagRebuildVertices)
    {
        map.UpdatePatchMesh(*node.vbo, node.drawRange, node.x, node.y, node.level, this);
        node.flags &= uint8_t(~QuadTreeNode::kFlagRebuildVertices);
    }
    if (node.flags & QuadTreeNode::kFlagRebuildIndices)
    {
        map.UpdatePatchIndices(*node.vbo, node.drawRange, node.edgeMask);
        node.flags &= uint8_t(~QuadTreeNode::kFlagRebuildIndices);
    }
    return node.vbo;
}

// Render must have run first on the same nodes: the draws index m_Nodes, and the bounds and edge
// mask used here are the ones UpdateNode stored.
int TerrainPatchRenderer::QueueDraws(const std::vector<TerrainPatchDraw>& draws, Camera* camera, int layer,
                                     bool castShadows, Korva::Material* materialTemplate)
{
    TerrainData* data = m_TerrainData.Dereference();
    if (!data || draws.empty())
        return 0;
    int passCount = 0;
    Korva::Material** passes = m_SplatMaterials->GetSplatMaterials(materialTemplate, passCount);
    Korva::Material* baseMaterial = m_SplatMaterials->GetSplatBaseMaterial(materialTemplate);
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    int triangles = 0;
    auto queue = [&](QuadTreeNode& node, Korva::Material* material)
    {
        QuadTreeNodeRenderer* r = QuadTreeNodeRenderer::Create(matrix, node.drawRange.localAABB,
                                                               PPtr<Korva::Material>(material), layer, castShadows,
                                                               true, camera);
        if (!r)
            return;
        r->SetNode(this, &node);
        // Every queued patch carries the terrain's lightmap index.
        r->SetLightmapIndexInt(m_LightmapIndex);
        // Counted per queued renderer, so a patch with 3 splat passes adds its triangles three
        // times.
        triangles += int(GetPatchIndices(node.edgeMask & 15).size() / 3);
    };
    for (const TerrainPatchDraw& draw : draws)
    {
        QuadTreeNode& node = m_Nodes[size_t(draw.node)];
        if (draw.splat)
            for (int p = 0; p < passCount; ++p)
                queue(node, passes[p]);
        else if (baseMaterial)
            queue(node, baseMaterial);
    }
    return triangles;
}
