/*
 * Decides per frame which trees of a terrain are drawn as meshes and which as billboards, and sets
 * up both. Render refreshes the squared tree distances, walks the hierarchy to sort trees into
 * cached leaf meshes, a list of single far trees and a list of mesh trees, then submits the
 * billboards and updates the mesh renderers' properties. CollectTreeRenderers afterwards hands out
 * the scene nodes of those mesh trees. The renderers are made ahead of time, one per drawn
 * submesh, and found through a range per tree, so ranges must stay in the order of the database's
 * instances.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/PerlinNoise.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/PatchMeshes.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Passed as the limit for splitting. Insert lets a leaf grow to twice this, 1000 trees, before the
// hierarchy is built again.
const int kTreeLeafLimit = 500;
const size_t kTreeRendererBlockSize = 8192;
// Billboard meshes index their vertices with 16 bits: four per tree.
const size_t kTreeBillboardMeshMaxTrees = 16384;

int32_t TreePropertyID(const char* name)
{
    FastPropertyName property;
    property.SetFromString(name);
    return property.index;
}

void TreeAddVector(MaterialPropertyBlock& block, const char* name, const Vector3f& v, float w)
{
    const float value[4] = {v.x, v.y, v.z, w};
    block.AddVector(TreePropertyID(name), value);
}

const Transform* TreeCameraTransform(const Camera& camera)
{
    const Korva::GameObject* go = camera.GetGameObjectPtr();
    return go ? static_cast<const Transform*>(go->GetTransformPtr()) : nullptr;
}
} // namespace

// Takes plain distances, not squared ones, and the outer limit wins over the others. With
// billboards from 50, a fade of 10 and a limit of 100, a distance of 50 gives a mesh, 60 a
// cross-fade, 61 a billboard and 101 nothing.
TreeDrawKind ClassifyTreeDistance(float distance, float billboardDistance, float crossFadeLength, float treeDistance)
{
    if (distance > treeDistance)
        return kTreeDrawNothing;
    if (distance <= billboardDistance)
        return kTreeDrawMesh;
    if (distance <= billboardDistance + crossFadeLength)
        return kTreeDrawCrossFade;
    return kTreeDrawBillboard;
}

// The last argument is a squared distance, as kept in temporaryDistance; the first two are plain.
// With start 50, fade 10 and 3025 the distance is 55, t is 0.5 and the smoothed result 0.5. It is
// 1 up to the start and 0 from the end of the fade on.
float TreeFadeFactor(float start, float fade, float cameraDistance)
{
    // A fade of zero length would divide by zero; such trees count as full meshes.
    if (std::fabs(fade) < 1e-6f)
        return 1;
    const float t = std::min(1.0f, std::max(0.0f, (start + fade - std::sqrt(cameraDistance)) / fade));
    return 3 * t * t - 2 * t * t * t;
}

float TreeSquashAmount(float fade)
{
    // Keeps 4 percent of the depth at a fade of 0, so the amount does not reach zero; a fade of
    // 0.5 gives 0.52.
    return fade + (1 - fade) * 0.04f;
}

Quaternionf TreeBendRotation(const Vector4f& wind, float fade, float bendFactor)
{
    const float m = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    // A wind without a horizontal part has no direction to bend in, and dividing by its length
    // would fail.
    if (m <= 1e-5f)
        return Quaternionf();
    // The axis is horizontal and at right angles to the wind, so the top leans downwind. Wind (1,
    // 0, 0) gives axis (0, 0, -1) and, at fade and bend factor 1, an angle of 7 degrees.
    const Vector3f axis(wind.z / m, 0, -wind.x / m);
    const float angle = fade * bendFactor * 7 * (3.14159265f / 180.0f) * m;
    const float s = std::sin(angle / 2);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex)
    : m_Position(position), m_LightmapIndex(lightmapIndex)
{
    bool drawable = false;
    for (const TreeDatabase::Prototype& p : database.GetPrototypes())
        drawable = drawable || !p.meshMaterials.empty();
    // Leaves the database pointer null when no prototype has mesh materials; Render, InjectTree
    // and ReloadTrees test it and do nothing.
    if (!drawable)
        return;
    m_Database = &database;
    m_TerrainSize = database.GetOwner().GetHeightmap().GetSize();
    m_Atlas.reset(new TreeImposterAtlas(database));
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader("Hidden/TerrainEngine/BillboardTree") : nullptr;
    // Falls back to a common shader after logging. That lookup can give null as well, so the
    // material made from it is checked before use.
    if (!shader)
    {
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
        shader = mapper ? mapper->FindShader("Diffuse") : nullptr;
    }
    Korva::Material* material = Korva::Material::CreateMaterial(shader, 13);
    m_BillboardMaterial = material ? material->GetInstanceID() : 0;
    if (material && material->HasProperty(TreePropertyID("_MainTex")))
        material->SetTexture(TreePropertyID("_MainTex"), m_Atlas->GetTexture());
    // With no trees the hierarchy stays null, and InjectTree builds it when the first one arrives.
    if (database.GetInstances().empty())
        return;
    BuildHierarchy();
    for (size_t i = 0; i < database.GetInstances().size(); ++i)
        CreateRenderers(int(i));
}

TreeRenderer::~TreeRenderer()
{
    // The leaves belong to the hierarchy, a member that still exists while this body runs, so the
    // pointers are valid here.
    for (TreeBatchNode* leaf : m_BillboardLeaves)
    {
        leaf->DestroyBillboardMesh();
        leaf->meshState = TreeBatchNode::kMeshNone;
    }
    if (Mesh* mesh = GetFarTreeMesh())
        DeleteObject(mesh);
    if (Korva::Material* material = GetBillboardMaterial())
        DeleteObject(material);
    DestroyRenderers();
}

Mesh* TreeRenderer::GetFarTreeMesh() const
{
    return PPtr<Mesh>(m_FarTreeMesh).Dereference();
}

Korva::Material* TreeRenderer::GetBillboardMaterial() const
{
    return PPtr<Korva::Material>(m_BillboardMaterial).Dereference();
}

// Replaces the whole hierarchy, which deletes the old nodes along with their meshes. The pointers
// in m_BillboardLeaves dangle afterwards, so a caller that may hold some has to clear that list
// before the next Render.
void TreeRenderer::BuildHierarchy()
{
    m_Hierarchy.reset(new TreeBatchNode(*m_Database));
    const size_t n = m_Database->GetInstances().size();
    for (size_t i = 0; i < n; ++i)
        m_Hierarchy->trees.push_back(int32_t(i));
    TreeBatchNode::Build(*m_Hierarchy, m_Position, m_TerrainSize, kTreeLeafLimit);
}

// Hands out aligned room for one renderer from fixed blocks, moving to the next block when the
// current one is full. If a renderer took 400 bytes, a block would hold 20, as a 21st would end at
// 8400, past 8192. The caller constructs the object in place.
void* TreeRenderer::AllocateRenderer()
{
    const size_t align = alignof(TreeMeshIntermediateRenderer);
    const size_t size = (sizeof(TreeMeshIntermediateRenderer) + align - 1) / align * align;
    static_assert(sizeof(TreeMeshIntermediateRenderer) <= kTreeRendererBlockSize, "a renderer fits a block");
    m_BlockUsed = (m_BlockUsed + align - 1) / align * align;
    if (m_Blocks.empty() || m_BlockUsed + size > kTreeRendererBlockSize)
    {
        // The very first block has index 0, so the index advances only when a block already
        // exists.
        if (!m_Blocks.empty())
            ++m_CurrentBlock;
        // After DestroyRenderers the index restarts at 0 with the old blocks still there; a new
        // one is allocated just when those run out.
        if (m_CurrentBlock >= m_Blocks.size())
            m_Blocks.emplace_back(new char[kTreeRendererBlockSize]);
        m_BlockUsed = 0;
    }
    void* at = m_Blocks[m_CurrentBlock].get() + m_BlockUsed;
    m_BlockUsed += size;
    return at;
}

void TreeRenderer::DestroyRenderers()
{
    // The renderers were built in place, so each is ended by its own Destroy before the counters
    // let their memory be handed out again. The blocks themselves are kept.
    for (TreeMeshIntermediateRenderer* r : m_Renderers)
        r->Destroy();
    m_Renderers.clear();
    m_CurrentBlock = 0;
    m_BlockUsed = 0;
    m_SceneNodes.clear();
    m_SceneBounds.clear();
    m_TreeRanges.clear();
}

// Appends exactly one range, even for a tree that gets no renderer, because the position in
// m_TreeRanges is the tree's index. Call it once per tree, in database order.
void TreeRenderer::CreateRenderers(int tree)
{
    TreeInstance& t = m_Database->GetInstances()[size_t(tree)];
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    Mesh* mesh = t.index >= 0 && size_t(t.index) < prototypes.size()
                     ? PPtr<Mesh>(prototypes[size_t(t.index)].mesh).Dereference()
                     : nullptr;
    if (!mesh)
    {
        // A first value of -1 marks a tree without renderers; the readers of the ranges test for
        // it.
        m_TreeRanges.emplace_back(-1, 0);
        return;
    }
    const TreeDatabase::Prototype& prototype = prototypes[size_t(t.index)];
    Matrix4x4f matrix;
    // The matrix carries no scale. The tree's scale reaches the shader as "_Scale" in
    // DrawMeshTrees, so the bounds have to be scaled separately.
    matrix.SetTRS(TreeWorldPivot(*m_Database, tree, m_Position, m_TerrainSize), Quaternionf(), Vector3f(1, 1, 1));
    // A submesh without a material, or a material without a submesh, gets no renderer.
    const int n = int(std::min<size_t>(mesh->GetSubMeshCount(), prototype.meshMaterials.size()));
    m_TreeRanges.emplace_back(int(m_SceneNodes.size()), n);
    const AABB& b = mesh->GetLocalAABB();
    // Raising the centre by the added extent keeps the bottom of the box in place: centre 5,
    // extent 5 and height scale 2 give centre 10 and extent 10, so 0 to 10 becomes 0 to 20.
    const AABB local(Vector3f(b.m_Center.x, b.m_Center.y + b.m_Extent.y * (t.heightScale - 1), b.m_Center.z),
                     Vector3f(b.m_Extent.x * t.widthScale, b.m_Extent.y * t.heightScale, b.m_Extent.z * t.widthScale));
    for (int k = 0; k < n; ++k)
    {
        TreeMeshIntermediateRenderer* r = new (AllocateRenderer()) TreeMeshIntermediateRenderer();
        r->Initialize(matrix, mesh, local, PPtr<Korva::Material>(prototype.meshMaterials[size_t(k)]), 0, false, false,
                      k);
        m_Renderers.push_back(r);
        RendererNode node;
        node.renderer = r;
        node.layer = 0;
        node.staticIndex = -1;
        // Nodes and bounds are pushed in pairs, so one index serves both vectors.
        m_SceneNodes.push_back(node);
        m_SceneBounds.push_back(r->GetWorldAABB());
    }
}

// Returns an empty list for an index out of range and for a tree without renderers.
std::vector<TreeMeshIntermediateRenderer*> TreeRenderer::GetTreeRenderers(int tree) const
{
    std::vector<TreeMeshIntermediateRenderer*> out;
    if (tree < 0 || size_t(tree) >= m_TreeRanges.size() || m_TreeRanges[size_t(tree)].first < 0)
        return out;
    for (int k = 0; k < m_TreeRanges[size_t(tree)].second; ++k)
        out.push_back(static_cast<TreeMeshIntermediateRenderer*>(
            m_SceneNodes[size_t(m_TreeRanges[size_t(tree)].first + k)].renderer));
    return out;
}

// Expects the new tree to be the last instance in the database already, since both Insert and
// CreateRenderers take that one.
void TreeRenderer::InjectTree()
{
    if (!m_Database || m_Database->GetInstances().empty())
        return;
    // Insert fails when the leaf is full. Building again then deletes the nodes the billboard list
    // points to, which is why it is cleared.
    if (!m_Hierarchy || !TreeBatchNode::Insert(*m_Hierarchy, m_Position, m_TerrainSize, kTreeLeafLimit))
    {
        BuildHierarchy();
        m_BillboardLeaves.clear();
    }
    CreateRenderers(int(m_Database->GetInstances().size()) - 1);
}

void TreeRenderer::ReloadTrees()
{
    if (!m_Database)
        return;
    if (m_Database->GetInstances().empty())
        m_Hierarchy.reset();
    else
        BuildHierarchy();
    // The nodes these pointers referred to went with the old hierarchy, so Render must not find
    // them.
    m_BillboardLeaves.clear();
    DestroyRenderers();
    // DestroyRenderers emptied the ranges, so all trees are added again from index 0 to keep
    // ranges and instances in step.
    for (size_t i = 0; i < m_Database->GetInstances().size(); ++i)
        CreateRenderers(int(i));
}

// Uses the list left by the last Render, so it has to run after it to get the current layers and
// properties.
void TreeRenderer::CollectTreeRenderers(std::vector<RendererNode>& nodes, std::vector<AABB>& bounds) const
{
    for (int tree : m_MeshTrees)
    {
        // The trees may have been reloaded since that Render, leaving indices past the end of the
        // ranges.
        if (tree < 0 || size_t(tree) >= m_TreeRanges.size())
            continue;
        const std::pair<int, int>& range = m_TreeRanges[size_t(tree)];
        if (range.first < 0 || range.second < 1)
            continue;
        for (int k = 0; k < range.second; ++k)
        {
            nodes.push_back(m_SceneNodes[size_t(range.first + k)]);
            bounds.push_back(m_SceneBounds[size_t(range.first + k)]);
        }
    }
}

// Writes four vertices per tree, in the order of the list. Without indices the mesh cannot be
// drawn yet; CullNode adds them to leaf meshes in sorted order, while the far trees arrive sorted
// and get theirs here.
void TreeRenderer::GenerateBillboardMesh(Mesh& mesh, const std::vector<int>& trees, bool withIndices) const
{
    const size_t n = std::min(trees.size(), kTreeBillboardMeshMaxTrees);
    std::vector<Vector3f> positions(n * 4);
    std::vector<ColorRGBA32> colors(n * 4);
    std::vector<Vector2f> uv0(n * 4), uv1(n * 4);
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    const std::vector<Rectf>* areas = m_Atlas ? &m_Atlas->GetAreas() : nullptr;
    AABB bounds;
    for (size_t j = 0; j < n; ++j)
    {
        const TreeInstance& t = m_Database->GetInstances()[size_t(trees[j])];
        const Vector3f pivot = TreeWorldPivot(*m_Database, trees[j], m_Position, m_TerrainSize);
        // A tree with an unknown prototype becomes a unit quad with an atlas strip of no width.
        float H = 1, T = 1, W = 1, ax = 0, aw = 0;
        if (t.index >= 0 && size_t(t.index) < prototypes.size())
        {
            const TreeDatabase::Prototype& p = prototypes[size_t(t.index)];
            H = p.treeHeight;
            T = p.treeTop;
            W = p.treeWidth;
        }
        if (areas && t.index >= 0 && size_t(t.index) < areas->size())
        {
            ax = (*areas)[size_t(t.index)].x;
            aw = (*areas)[size_t(t.index)].width;
        }
        const float ws = t.widthScale, hs = t.heightScale, M = std::max(H, W), B = T - H;
        // Widens the shorter side so the quad matches the atlas image. For a tree 10 high, topped
        // at 10 and 20 wide, the longer side is 20 and the quad runs from -5 to 15, still centred
        // on 5.
        const float bottom = (B - (M - H) / 2) * hs, top = (T + (M - H) / 2) * hs;
        // Multiplies both colours as fractions: 128 with a lightmap value of 255 stays about 0.5.
        auto tint = [&t](int c) { return (float(t.color[c]) / 255) * (float(t.lightmapColor[c]) / 255); };
        const ColorRGBA32 color = ColorRGBAf(tint(0), tint(1), tint(2), tint(3)).ToColorRGBA32();
        // Both sets hold offsets to be applied around the pivot, in units already scaled for this
        // tree. The first also carries the left or right edge of the atlas strip.
        const Vector2f first[4] = {Vector2f(ax, -M * ws / 2), Vector2f(ax + aw, -M * ws / 2),
                                   Vector2f(ax, M * ws / 2), Vector2f(ax + aw, M * ws / 2)};
        const Vector2f second[4] = {Vector2f(-W * ws / 2, bottom), Vector2f(W * ws / 2, bottom),
                                    Vector2f(-W * ws / 2, top), Vector2f(W * ws / 2, top)};
        for (int v = 0; v < 4; ++v)
        {
            // All four corners share the pivot, so the quad has no area until the offsets in the
            // texture coordinates spread it.
            positions[j * 4 + size_t(v)] = pivot;
            colors[j * 4 + size_t(v)] = color;
            uv0[j * 4 + size_t(v)] = first[v];
            uv1[j * 4 + size_t(v)] = second[v];
        }
        // Built from the tree's real size, since the vertices alone would give a box that is just
        // the pivots.
        const AABB box(Vector3f(pivot.x, pivot.y + (T - H / 2) * hs, pivot.z),
                       Vector3f(W * ws / 2, H * hs / 2, W * ws / 2));
        if (j == 0)
            bounds = box;
        else
        {
            AABBEncapsulate(bounds, box.GetMin());
            AABBEncapsulate(bounds, box.GetMax());
        }
    }
    // A reused mesh may hold indices for more vertices than it is about to get, so they are
    // removed before the vertices change.
    if (withIndices)
        mesh.SetTriangles(nullptr, 0, 0, 0, kSetTriangles16Bit);
    mesh.SetVertices(positions.data(), int(positions.size()));
    mesh.SetColors32(colors.data(), int(colors.size()));
    mesh.SetUV(0, uv0.data(), int(uv0.size()));
    mesh.SetUV(1, uv1.data(), int(uv1.size()));
    if (withIndices)
    {
        std::vector<int> order(n);
        for (size_t j = 0; j < n; ++j)
            order[j] = int(j);
        std::vector<uint16_t> indices;
        WriteBillboardIndices(order, indices);
        mesh.SetTriangles(indices.data(), int(indices.size()), 0, 0, kSetTriangles16Bit);
    }
    // With no trees the box was not filled in, so the mesh keeps its own bounds.
    if (n > 0)
        mesh.SetBounds(bounds);
}

// Makes the leaf's mesh if it has none and lists the leaf for drawing. A leaf marked for release
// still has its mesh from the previous frame and is taken back into use without a rebuild.
void TreeRenderer::PrepareLeafMesh(TreeBatchNode& leaf)
{
    if (leaf.meshState == TreeBatchNode::kMeshNone)
    {
        leaf.DestroyBillboardMesh();
        Mesh* mesh = NewTerrainOwnedMesh(false);
        mesh->SetName("tree billboard");
        GenerateBillboardMesh(*mesh, leaf.trees, false);
        leaf.billboardMesh = mesh->GetInstanceID();
        // A new mesh has no indices; the invalid region makes CullNode write them.
        leaf.sortedRegion = -1;
    }
    leaf.meshState = TreeBatchNode::kMeshInUse;
    m_BillboardLeaves.push_back(&leaf);
}

// Sorts the trees below a node into the three groups Render draws. Needs temporaryDistance of all
// instances and the squared limits to be current.
void TreeRenderer::CullNode(TreeBatchNode* node, const Plane planes[6], std::vector<int>& farTrees,
                            const Vector3f& c)
{
    if (!node)
        return;
    const Vector3f lo = node->bounds.GetMin(), hi = node->bounds.GetMax();
    // Measures from the camera to the nearest point of the bounds, ignoring height: 0 within, and
    // for bounds ending at x = 100 with the camera at x = 130 and inside in z, 30 squared, or 900.
    const float ox = c.x < lo.x ? lo.x - c.x : (c.x > hi.x ? c.x - hi.x : 0);
    const float oz = c.z < lo.z ? lo.z - c.z : (c.z > hi.z ? c.z - hi.z : 0);
    const float d = ox * ox + oz * oz;
    if (d > m_TreeDistanceSquared)
        return;
    if (!IntersectAABBFrustum(node->bounds, planes))
    {
        m_MeshTrees.insert(m_MeshTrees.end(), node->trees.begin(), node->trees.end());
        return;
    }
    if (!node->IsLeaf())
    {
        // Visits the side away from the camera first, so the leaves land in m_BillboardLeaves from
        // far to near, the order in which Render submits them.
        if (node->IsOnPositiveSide(c))
        {
            CullNode(node->negative.get(), planes, farTrees, c);
            CullNode(node->positive.get(), planes, farTrees, c);
        }
        else
        {
            CullNode(node->positive.get(), planes, farTrees, c);
            CullNode(node->negative.get(), planes, farTrees, c);
        }
        return;
    }
    std::vector<TreeInstance>& instances = m_Database->GetInstances();
    // Even the nearest point of the leaf lies past the cross-fade, so it can be drawn whole from
    // its cached mesh.
    if (d > m_FadeEndSquared)
    {
        node->region = TreeBatchRegion(node->bounds, c);
        PrepareLeafMesh(*node);
        // The order depends on the region alone, so the indices stay valid until the camera
        // crosses into another one.
        if (node->region == node->sortedRegion)
            return;
        node->sortedRegion = node->region;
        const size_t n = std::min(node->trees.size(), kTreeBillboardMeshMaxTrees);
        std::vector<std::pair<float, int>> keys(n);
        const Vector3f direction = TreeBatchRegionDirection(node->region);
        // The key is the position along the direction to the camera, paired with the tree's place
        // in the leaf, which is also its place in the vertex data.
        for (size_t j = 0; j < n; ++j)
            keys[j] = {node->region == 4 ? 0.0f : Dot(instances[size_t(node->trees[j])].position, direction), int(j)};
        // Above the leaf there is no direction to sort by, and the trees keep their order in the
        // list.
        if (node->region != 4)
            std::sort(keys.begin(), keys.end(),
                      [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
        std::vector<int> order(n);
        for (size_t j = 0; j < n; ++j)
            order[j] = keys[j].second;
        std::vector<uint16_t> indices;
        WriteBillboardIndices(order, indices);
        if (Mesh* mesh = PPtr<Mesh>(node->billboardMesh).Dereference())
        {
            // The bounds are kept across the index change, as a box worked out from the vertices
            // would cover just the pivots and miss the trees' height.
            const AABB bounds = mesh->GetLocalAABB();
            mesh->SetTriangles(indices.data(), int(indices.size()), 0, 0, kSetTriangles16Bit);
            mesh->SetBounds(bounds);
        }
        return;
    }
    for (int32_t tree : node->trees)
    {
        // Squared and horizontal, like the limits it is compared with.
        const float q = instances[size_t(tree)].temporaryDistance;
        if (q >= m_TreeDistanceSquared)
            continue;
        // Up to the end of the fade a tree needs its mesh, out of view or not. Beyond it, a
        // visible tree becomes a billboard, and one out of view goes to the mesh list.
        if (q <= m_FadeEndSquared)
            m_MeshTrees.push_back(tree);
        else if (IntersectAABBFrustum(TreeWorldBox(*m_Database, tree, m_Position, m_TerrainSize), planes))
            farTrees.push_back(tree);
        else
            m_MeshTrees.push_back(tree);
    }
}

// Publishes up to four lights as global shader properties; further lights are ignored.
void TreeRenderer::SetLights(const std::vector<Light*>& lights)
{
    Glimweave::PropertySheet& globals = Glimweave::GetGlobalProperties();
    const size_t n = std::min<size_t>(4, lights.size());
    const bool linear = GetEffectiveColorSpace() == 1;
    static const char* const kDirections[4] = {"_TerrainTreeLightDirections0", "_TerrainTreeLightDirections1",
                                               "_TerrainTreeLightDirections2", "_TerrainTreeLightDirections3"};
    static const char* const kColors[4] = {"_TerrainTreeLightColors0", "_TerrainTreeLightColors1",
                                           "_TerrainTreeLightColors2", "_TerrainTreeLightColors3"};
    for (size_t i = 0; i < n; ++i)
    {
        const Light* light = lights[i];
        const Korva::GameObject* go = light ? light->GetGameObjectPtr() : nullptr;
        const Transform* t = go ? static_cast<const Transform*>(go->GetTransformPtr()) : nullptr;
        const Vector3f forward = t ? t->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        // Negated, so the vector points towards the light.
        globals.SetVector4(TreePropertyID(kDirections[i]), -forward.x, -forward.y, -forward.z, 0);
        ColorRGBAf c = light ? light->GetColor() : ColorRGBAf(0, 0, 0, 0);
        const float intensity = light ? light->GetIntensity() : 0;
        float rgba[4] = {c.r * intensity, c.g * intensity, c.b * intensity, c.a * intensity};
        // Converted after the intensity is multiplied in, and for the three colour parts only;
        // alpha stays as it is.
        if (linear)
            for (int k = 0; k < 3; ++k)
                rgba[k] = GammaToLinearSpace(rgba[k]);
        globals.SetVector(TreePropertyID(kColors[i]), rgba);
    }
    // Unused slots get a black colour, which also makes the direction left there from an earlier
    // call harmless.
    for (size_t i = n; i < 4; ++i)
        globals.SetVector4(TreePropertyID(kColors[i]), 0, 0, 0, 0);
}

// Submits with an identity matrix because the vertices already hold world pivots. The properties
// are taken from m_Properties, so Render fills that block first.
void TreeRenderer::DrawBillboardMesh(Mesh* mesh, Camera& camera, int layer)
{
    if (!mesh)
        return;
    Matrix4x4f identity;
    if (MeshIntermediateRenderer* r = DrawMeshIntermediate(identity, mesh, PPtr<Korva::Material>(m_BillboardMaterial),
                                                           layer, true, true, 0, &camera))
        r->SetPropertyBlock(m_Properties);
}

int TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, float billboardDistance,
                         float treeDistance, float crossFadeLength, int layer)
{
    if (!m_Hierarchy || !m_Database)
        return 0;
    // Render texture support has changed since the atlas was made. The material must be given the
    // new atlas's texture, as the old one is destroyed with its atlas.
    if (m_Atlas->IsUsable() != RenderTexture::IsEnabled())
    {
        m_Atlas.reset(new TreeImposterAtlas(*m_Database));
        if (Korva::Material* material = GetBillboardMaterial())
            material->SetTexture(TreePropertyID("_MainTex"), m_Atlas->GetTexture());
    }
    const bool usable = m_Atlas->IsUsable();
    float fade = 0;
    if (usable)
    {
        // Clips the start and the fade to the tree distance: with billboards from 80, a limit of
        // 100 and a fade of 50, the fade is cut to 20 and ends at 100. A negative fade counts as
        // none.
        m_FadeStart = std::min(billboardDistance, treeDistance);
        fade = crossFadeLength < 0 ? 0 : std::min(crossFadeLength, treeDistance - m_FadeStart);
        m_TreeDistanceSquared = treeDistance * treeDistance;
    }
    else
    {
        // Without images the limit moves in to the billboard distance. It then equals the end of
        // the fade, so no tree qualifies as a billboard in CullNode.
        m_FadeStart = billboardDistance;
        m_TreeDistanceSquared = billboardDistance * billboardDistance;
    }
    m_CrossFadeLength = fade;
    m_FadeEndSquared = (m_FadeStart + fade) * (m_FadeStart + fade);

    const Transform* cameraTransform = TreeCameraTransform(camera);
    const Vector3f cameraPosition = camera.GetPosition();
    const Vector3f forward = cameraTransform ? cameraTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);

    // The copy is needed because CullNode refills the member list. Leaves drawn last time are
    // marked for release, PrepareLeafMesh marks those still wanted as in use, and the loop after
    // culling destroys the meshes of the rest.
    std::vector<TreeBatchNode*> previous = m_BillboardLeaves;
    for (TreeBatchNode* leaf : previous)
        if (leaf->meshState == TreeBatchNode::kMeshInUse)
            leaf->meshState = TreeBatchNode::kMeshRelease;
    m_BillboardLeaves.clear();
    m_MeshTrees.clear();
    m_FarTrees.clear();

    std::vector<TreeInstance>& instances = m_Database->GetInstances();
    // Refreshed for all instances before culling, as CullNode, the sort below and the fade in
    // DrawMeshTrees read it.
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const Vector3f pivot = TreeWorldPivot(*m_Database, int(i), m_Position, m_TerrainSize);
        const float dx = pivot.x - cameraPosition.x, dz = pivot.z - cameraPosition.z;
        instances[i].temporaryDistance = dx * dx + dz * dz;
    }
    CullNode(m_Hierarchy.get(), planes, m_FarTrees, cameraPosition);
    for (TreeBatchNode* leaf : previous)
        if (leaf->meshState == TreeBatchNode::kMeshRelease)
        {
            leaf->DestroyBillboardMesh();
            leaf->meshState = TreeBatchNode::kMeshNone;
        }
    // Farthest first, so nearer billboards are drawn over those behind them; it also puts the
    // trees to drop at the front of the list.
    std::sort(m_FarTrees.begin(), m_FarTrees.end(), [&instances](int a, int b) {
        return instances[size_t(a)].temporaryDistance > instances[size_t(b)].temporaryDistance;
    });
    // One billboard mesh holds the nearest of the far trees when there are
    // more than its 16-bit indices reach.
    if (m_FarTrees.size() > kTreeBillboardMeshMaxTrees)
        m_FarTrees.erase(m_FarTrees.begin(), m_FarTrees.end() - std::ptrdiff_t(kTreeBillboardMeshMaxTrees));

    SetLights(lights);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    if (usable)
    {
        // Comes first because it refreshes the cached pitch and the camera matrix read just below.
        // When nothing was redrawn, both still match the images in the texture.
        m_Atlas->UpdateImages(camera);
        float p = 0, q = 1;
        m_Atlas->GetPitchFactors(p, q);
        const Matrix4x4f& m = m_Atlas->GetCameraMatrix();
        // The block is shared: it serves the billboard draws here, and DrawMeshTrees clears and
        // refills it for each submesh.
        m_Properties.Clear();
        TreeAddVector(m_Properties, "_TreeBillboardCameraRight", m.GetAxis(0), 0);
        // The fourth components of the up and position vectors carry the squash factor q and the
        // pitch factor p.
        TreeAddVector(m_Properties, "_TreeBillboardCameraUp", m.GetAxis(1), q);
        TreeAddVector(m_Properties, "_TreeBillboardCameraFront", m.GetAxis(2), 0);
        TreeAddVector(m_Properties, "_TreeBillboardCameraPos", cameraPosition, p);
        TreeAddVector(m_Properties, "_TreeBillboardDistances", Vector3f(m_TreeDistanceSquared, 0, 0), 0);
    }
    int triangles = 0;
    for (TreeBatchNode* leaf : m_BillboardLeaves)
    {
        DrawBillboardMesh(PPtr<Mesh>(leaf->billboardMesh).Dereference(), camera, layer);
        // Two triangles per tree, with the same cap as the mesh: 500 trees count as 1000.
        triangles += int(std::min(leaf->trees.size(), kTreeBillboardMeshMaxTrees)) * 2;
    }
    if (usable && !m_FarTrees.empty())
    {
        Mesh* mesh = GetFarTreeMesh();
        // Created at the first need and kept; its contents are generated again in each frame that
        // has far trees.
        if (!mesh)
        {
            mesh = NewTerrainOwnedMesh(true);
            m_FarTreeMesh = mesh->GetInstanceID();
        }
        GenerateBillboardMesh(*mesh, m_FarTrees, true);
        DrawBillboardMesh(mesh, camera, layer);
        triangles += int(m_FarTrees.size()) * 2;
    }
    return triangles + DrawMeshTrees(forward, layer);
}

// Sets the properties, layer and shadows of the existing renderers of the mesh trees and returns
// their triangle count. It submits nothing itself; the renderers reach the scene through
// CollectTreeRenderers.
int TreeRenderer::DrawMeshTrees(const Vector3f& forward, int layer)
{
    float p = 0, q = 1;
    if (m_Atlas->IsUsable())
        m_Atlas->GetPitchFactors(p, q);
    const TimeManager* time = GetTimeManagerPtr();
    const float s = time ? time->GetTimeSinceLevelLoad() : 0.0f;
    std::vector<TreeInstance>& instances = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    int triangles = 0;
    for (int tree : m_MeshTrees)
    {
        const TreeInstance& t = instances[size_t(tree)];
        // Skips trees without a valid prototype or without a range, before either is indexed.
        if (t.index < 0 || size_t(t.index) >= prototypes.size() || size_t(tree) >= m_TreeRanges.size())
            continue;
        const TreeDatabase::Prototype& prototype = prototypes[size_t(t.index)];
        Mesh* mesh = PPtr<Mesh>(prototype.mesh).Dereference();
        const std::pair<int, int> range = m_TreeRanges[size_t(tree)];
        if (!mesh || range.first < 0 || range.second == 0)
            continue;
        const float f = TreeFadeFactor(m_FadeStart, m_CrossFadeLength, t.temporaryDistance);
        const Vector3f pivot = TreeWorldPivot(*m_Database, tree, m_Position, m_TerrainSize);
        const Vector3f e = prototype.bounds.m_Extent;
        // The wind is sampled over a box around the pivot with the tree's scaled extents.
        const Vector4f w = GetWindManager().ComputeWindForce(
            AABB(pivot, Vector3f(e.x * t.widthScale, e.y * t.heightScale, e.z * t.widthScale)));
        const Quaternionf bend = TreeBendRotation(w, f, prototype.bendFactor);
        // The wind's fourth component scales the turbulence, and the product is turned from
        // degrees to radians: fade 1, bend factor 1 and a value of 10 give about 0.17.
        const float k = f * prototype.bendFactor * w.w * 3.14159265f / 180.0f;
        // Time scrolls the noise, and the pivot offsets it, so that trees at different places sway
        // out of step.
        const float nx = PerlinNoise2D(pivot.x * 0.22f - s * 4.7f, pivot.x * 9.005f);
        const float nz = PerlinNoise2D(pivot.z * 0.22f - s * 4.3f, pivot.z * 9.005f);
        // Adding 0.69 and dividing by 1.483 maps noise from -0.69 to 0.793 onto 0 to 1, so the
        // turbulence tilts one way from rest.
        const Quaternionf turbulence = EulerToQuaternion(
            Vector3f(0.7f * (nx + 0.69f) / 1.483f * k, 0, 0.5f * (nz + 0.69f) / 1.483f * k));
        Matrix4x4f bendMatrix;
        bendMatrix.SetTRS(Vector3f(0, 0, 0), bend * turbulence, Vector3f(1, 1, 1));
        float tint[4];
        // Adding 1 before the shift lets a full lightmap value leave the colour unchanged: 255 *
        // 256 >> 8 is 255. A colour of 200 with a lightmap value of 127 gives 100, or about 0.39.
        for (int c = 0; c < 4; ++c)
            tint[c] = float((int(t.color[c]) * (int(t.lightmapColor[c]) + 1)) >> 8) / 255.0f;
        // Shadows stop as soon as the cross-fade begins, since the factor is 1 just up to its
        // start.
        const bool shadows = f >= 1;
        // Mesh and materials may differ from when the renderers were made, so the count is limited
        // to the renderers this tree has.
        const int n = std::min(range.second, int(std::min<size_t>(mesh->GetSubMeshCount(),
                                                                   prototype.meshMaterials.size())));
        for (int sub = 0; sub < n; ++sub)
        {
            // Submeshes without stored values use white and an inverse cutoff of 1.
            const ColorRGBAf base = sub < int(prototype.baseColors.size()) ? prototype.baseColors[size_t(sub)]
                                                                           : ColorRGBAf(1, 1, 1, 1);
            const float inverseCutoff =
                sub < int(prototype.inverseCutoffs.size()) ? prototype.inverseCutoffs[size_t(sub)] : 1.0f;
            m_Properties.Clear();
            m_Properties.AddMatrix(TreePropertyID("_TerrainEngineBendTree"), bendMatrix.GetPtr());
            m_Properties.AddColor(TreePropertyID("_Color"), ColorRGBAf(base.r * tint[0], base.g * tint[1],
                                                                       base.b * tint[2], base.a * tint[3]));
            // An inverse cutoff of 1 gives 0.5 and one of 2 gives 0.25.
            m_Properties.AddFloat(TreePropertyID("_Cutoff"), 0.5f / inverseCutoff);
            TreeAddVector(m_Properties, "_Scale", Vector3f(t.widthScale, t.heightScale, t.widthScale), 1);
            // The fourth component is the plane's offset: half the scaled width times q, so 0.3
            // for a tree 6 wide at q = 0.1.
            TreeAddVector(m_Properties, "_SquashPlaneNormal", forward,
                          prototype.treeWidth * t.widthScale * 0.5f * q);
            m_Properties.AddFloat(TreePropertyID("_SquashAmount"), TreeSquashAmount(f));
            const float wind[4] = {w.x, w.y, w.z, w.w};
            m_Properties.AddVector(TreePropertyID("_Wind"), wind);
            // Taken by reference because the layer written below must be in the node that
            // CollectTreeRenderers copies; renderer and node are given the same layer.
            RendererNode& node = m_SceneNodes[size_t(range.first + sub)];
            TreeMeshIntermediateRenderer* r = static_cast<TreeMeshIntermediateRenderer*>(node.renderer);
            r->SetLayer(layer);
            r->SetShadows(shadows, shadows);
            // The terrain's own index is not passed on; it just decides between the two values, -1
            // standing for no lightmap.
            r->SetLightmapIndexInt(m_LightmapIndex != -1 ? 254 : -1);
            r->SetPropertyBlock(m_Properties);
            node.layer = layer;
            triangles += int(mesh->GetPrimitiveCount());
        }
    }
    return triangles;
}
