#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Geometry/Mesh/MeshTypes.h"
#include "Runtime/Terrain/TerrainNeighbors.h"

class TerrainData;
class Heightmap;
class Camera;
class VBO;
class TerrainPatchRenderer;
class SplatMaterials;
namespace Korva
{
class Material;
}

// What patch selection needs of a camera.
struct TerrainCameraView
{
    Vector3f position = Vector3f(0, 0, 0);
    float fieldOfView = 60.0f; // degrees
    float nearClip = 0.3f;
    float pixelHeight = 480.0f;
};

// One patch of the quadtree as this renderer draws it.
struct QuadTreeNode
{
    enum
    {
        kNotDrawn = 0,
        kSplit = 1,
        kRendered = 2
    };
    enum
    {
        kFlagNearBasemap = 1,
        kFlagRebuildVertices = 2,
        kFlagRebuildIndices = 4
    };
    VBO* vbo = nullptr; // held only while the node is rendered
    SubMesh drawRange;
    int edgeMask = -1;
    float error = 1.0f;
    int state = kNotDrawn;
    int previousState = kNotDrawn;
    int x = 0, y = 0, level = 0;
    AABB worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint8_t flags = 0;
};

// One draw this frame: the node and whether it uses the splat passes (near)
// or the base map (far).
struct TerrainPatchDraw
{
    int node;
    bool splat;
};

// The one-frame draw of one rendered patch with one material: it draws the
// node's pooled vertex buffer, building its vertices and indices first when
// the node's flags ask for it (the first of a node's renderers to draw does
// the work). Taken from the fixed-block pool "QuadTreeNodeRenderer".
class QuadTreeNodeRenderer : public MeshIntermediateRenderer
{
public:
    ~QuadTreeNodeRenderer() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;
    void Destroy() override;

    // In the camera's list of one-frame draws, or the scene's without one.
    static QuadTreeNodeRenderer* Create(const Matrix4x4f& matrix, const AABB& localBounds,
                                        PPtr<Korva::Material> material, int layer, bool castShadows,
                                        bool receiveShadows, Camera* camera);
    void SetNode(TerrainPatchRenderer* owner, QuadTreeNode* node);
    // The owner is going: the renderer draws nothing from now on.
    void ForgetOwner();

private:
    friend class TerrainPatchRenderer;
    QuadTreeNodeRenderer() = default;
    TerrainPatchRenderer* m_Owner = nullptr;
    QuadTreeNode* m_Node = nullptr;
    size_t m_QueuedIndex = 0; // its place in the owner's list of queued renderers
};

// The node renderers' pool, made on first use and freed at shutdown.
void CleanupQuadTreeNodeRendererPool();

// Draws the heightmap of one terrain for one camera with quadtree level of
// detail: the coarsest patch level whose error stays below a pixel threshold,
// neighbours (also across tiles) at most one level apart, edges stitched to
// coarser neighbours.
class TerrainPatchRenderer
{
public:
    TerrainPatchRenderer(PPtr<TerrainData> data, const Vector3f& position, int lightmapIndex);
    ~TerrainPatchRenderer();
    TerrainPatchRenderer(const TerrainPatchRenderer&) = delete;
    TerrainPatchRenderer& operator=(const TerrainPatchRenderer&) = delete;

    void SetNeighbors(TerrainPatchRenderer* left, TerrainPatchRenderer* top, TerrainPatchRenderer* right,
                      TerrainPatchRenderer* bottom);
    void SelectPatches(const TerrainCameraView& camera, int maxLod, float pixelError, float baseMapDistance);
    void BalanceWithNeighbors();
    // Works out this frame's draws (edge masks, rebuild flags) into `draws`.
    void Render(std::vector<TerrainPatchDraw>& draws);
    void ReloadAll();
    void ReloadPrecomputedError();
    void ReloadBounds();
    void UnloadVBOs();
    void ReloadVBOs() {}

    // The heightmap across a neighbour link (d: 0 left, 1 right, 2 top,
    // 3 bottom), with the neighbour's renderer; null without one or when
    // its terrain data has gone.
    const Heightmap* GetNeighborHeightmap(int direction, const TerrainPatchRenderer*& renderer) const;
    TerrainData* GetTerrainData() const;
    const PPtr<TerrainData>& GetTerrainDataReference() const { return m_TerrainData; }

    QuadTreeNode* FindNode(int x, int y, int level, TerrainPatchRenderer** owner = nullptr);
    const std::vector<QuadTreeNode>& GetNodes() const { return m_Nodes; }
    std::vector<QuadTreeNode>& GetNodes() { return m_Nodes; }
    int GetNodeIndex(const QuadTreeNode& node) const { return int(&node - m_Nodes.data()); }
    int GetLevels() const { return m_Levels; }
    int GetMaxLodLevel() const { return m_MaxLodLevel; }
    const Vector3f& GetPosition() const { return m_Position; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    // The neighbour in direction d (0 left, 1 right, 2 top, 3 bottom).
    TerrainPatchRenderer* GetNeighbor(int direction) const { return m_Neighbors.Get(direction); }
    // Builds a node's 289 vertices (8 floats each).
    void BuildNodeVertices(const QuadTreeNode& node, std::vector<float>& out) const;
    // Queues this frame's draws in the camera's list (the scene's without a
    // camera): each drawn patch once per splat pass near the camera, once
    // with the base map far away, as node renderers. Returns the triangles
    // queued.
    int QueueDraws(const std::vector<TerrainPatchDraw>& draws, Camera* camera, int layer, bool castShadows,
                   Korva::Material* materialTemplate);
    // The node's vertex buffer (taken from the pool when it has none), its
    // vertices and indices built as its flags ask; null without a device.
    VBO* PrepareNodeBuffers(QuadTreeNode& node);
    size_t GetPooledBufferCount() const { return m_VBOPool.size(); }
    // Vertex buffers this renderer has asked the device for.
    size_t GetCreatedBufferCount() const { return m_CreatedBuffers; }

private:
    void BuildNodes();
    void SelectNode(QuadTreeNode& node);
    void SetDescendantsNotDrawn(QuadTreeNode& node);
    void Balance(QuadTreeNode& node);
    void ForceSplit(TerrainPatchRenderer& owner, QuadTreeNode& node);
    void SplitRendered(QuadTreeNode& node);
    void UpdateNode(QuadTreeNode& node, std::vector<TerrainPatchDraw>& draws);
    void ReleaseRenderedDescendants(QuadTreeNode& node);
    void ReturnBuffers(QuadTreeNode& node);
    VBO* TakeBuffer();
    void DeletePooledBuffers();
    void ForgetQueuedRenderers();
    QuadTreeNode* Child(const QuadTreeNode& node, int child);
    QuadTreeNode* Parent(const QuadTreeNode& node);
    QuadTreeNode* SameLevelNeighbor(const QuadTreeNode& node, int direction, TerrainPatchRenderer** owner);
    bool NearBasemap(const QuadTreeNode& node) const;
    float DistanceSquared(const QuadTreeNode& node) const;
    int IndexOf(int x, int y, int level) const;

    TerrainNeighbors<TerrainPatchRenderer> m_Neighbors;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    std::vector<QuadTreeNode> m_Nodes;
    int m_Levels = 0;
    Vector3f m_Position;
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    int m_MaxLodLevel = 0;
    float m_LodScale = 0;
    float m_BaseMapDistanceSquared = 0;
    PPtr<TerrainData> m_TerrainData;
    int m_LightmapIndex;
    // Free vertex buffers, reused last in, first out.
    std::vector<VBO*> m_VBOPool;
    size_t m_CreatedBuffers = 0;
    // This frame's node renderers that still point at this renderer.
    std::vector<QuadTreeNodeRenderer*> m_Queued;
    friend class QuadTreeNodeRenderer;
    std::unique_ptr<SplatMaterials> m_SplatMaterials;
};
