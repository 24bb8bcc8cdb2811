/*
 * Draws the active terrains for a camera and keeps the renderers this needs, one set per terrain
 * and camera. A cull call works through the manager's active list, lets each terrain in the mask
 * bring its renderers up to date, selects heightmap patches, balances them across neighbouring
 * tiles and then queues heightmap, details and trees in that order. Edits reach the renderers in
 * two ways: some methods call them at once, while OnTerrainChanged mostly stores flags that the
 * next cull applies. Renderers are built lazily and can be dropped at any time between culls,
 * since the next cull makes them again from the terrain data. The manager is a single object,
 * registered behind an interface for code outside the terrain module.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
TerrainManager* s_TerrainManager = nullptr;
}

void CreateTerrainManager()
{
    // A second call keeps the existing manager, so its list of active terrains survives.
    if (s_TerrainManager)
        return;
    s_TerrainManager = new TerrainManager;
    SetTerrainManagerInterface(s_TerrainManager);
}

void DestroyTerrainManager()
{
    // The interface is cleared before the delete, so it never points to a freed manager. Resetting
    // the static pointer afterwards lets CreateTerrainManager make a new one.
    SetTerrainManagerInterface(nullptr);
    delete s_TerrainManager;
    s_TerrainManager = nullptr;
}

TerrainManager* GetTerrainManager()
{
    return s_TerrainManager;
}

// ---- terrain instance --------------------------------------------------

void TerrainInstance::AddToTerrainDataUsers()
{
    if (TerrainData* data = m_TerrainData.Dereference())
        data->AddUser(m_GameObject);
}

// Looks up whatever m_TerrainData refers to now, so it has to run before that field is given other
// data; otherwise the game object stays registered with the old data.
void TerrainInstance::RemoveFromTerrainDataUsers()
{
    if (TerrainData* data = m_TerrainData.Dereference())
        data->RemoveUser(m_GameObject);
}

// Reads the transform afresh, unlike m_Position, which holds the position seen by the last cull.
// Without a game object or transform the terrain sits at the origin.
Vector3f TerrainInstance::GetPosition() const
{
    Transform* t = m_GameObject ? static_cast<Transform*>(m_GameObject->GetTransformPtr()) : nullptr;
    return t ? t->GetPosition() : Vector3f(0, 0, 0);
}

void TerrainInstance::RemoveTrees(const Vector2f& position, float radius, int prototype)
{
    // Data that no longer resolves, or a removal that finds no tree, leaves the renderers alone.
    // Otherwise the change is just flagged, and the tree renderers reload at the next
    // ApplyPendingChanges.
    if (TerrainData* data = m_TerrainData.Dereference())
        if (data->GetTreeDatabase().RemoveTrees(position, radius, prototype) != 0)
            OnTerrainChanged(kTreesChanged);
}

// Destroys the renderers of every camera, which also invalidates any CameraRenderers pointer
// handed out earlier.
void TerrainInstance::Flush()
{
    m_Renderers.clear();
}


// Gives the height relative to the terrain's own position: p.y is not added, unlike in
// TerrainManager::GetInterpolatedHeight. Unresolved data gives 0.
float TerrainInstance::SampleHeight(const Vector3f& point) const
{
    TerrainData* data = m_TerrainData.Dereference();
    if (!data)
        return 0;
    const Heightmap& map = data->GetHeightmap();
    const Vector3f p = GetPosition();
    // A map of n samples has n - 1 intervals. With a scale of 2 and 513 samples the side is 2 *
    // 512 = 1024 units, so a point 256 units from the terrain's origin gives u = 0.25.
    const float u = (point.x - p.x) / (map.GetScale().x * float(map.GetWidth() - 1));
    const float v = (point.z - p.z) / (map.GetScale().z * float(map.GetHeight() - 1));
    return map.GetInterpolatedHeight(u, v);
}

void TerrainInstance::OnTerrainChanged(int flags)
{
    // Dirty detail patches are reloaded immediately rather than at the next cull.
    if (flags & kDetailPatchesDirty)
        for (CameraRenderers& r : m_Renderers)
            r.detailRenderer->ReloadDirtyPatches();
    // With the renderers gone there is nothing left to update, so the flags of this call are not
    // stored. Flags stored by earlier calls stay pending.
    if (flags & kReloadAll)
    {
        Flush();
        return;
    }
    // Flags add up until the next cull, so many edits in one frame cost one reload per renderer.
    m_PendingChanges |= flags;
}

void TerrainInstance::ApplyPendingChanges()
{
    if (m_PendingChanges & kHeightsChangedLodDeferred)
        for (CameraRenderers& r : m_Renderers)
            r.patchRenderer->ReloadPrecomputedError();
    if (m_PendingChanges & kHeightsChanged)
        for (CameraRenderers& r : m_Renderers)
        {
            r.detailRenderer->ResetAll();
            r.patchRenderer->ReloadAll();
        }
    // Changed heights reload the trees too, not just changes to the tree list.
    if (m_PendingChanges & (kHeightsChanged | kTreesChanged))
        for (CameraRenderers& r : m_Renderers)
            r.treeRenderer->ReloadTrees();
    // Cleared once all the renderers have been told, and also when there are none.
    m_PendingChanges = 0;
}

void TerrainInstance::ApplyDelayedHeightmapModification()
{
    TerrainData* data = m_TerrainData.Dereference();
    if (!data)
        return;
    // Does the deferred height work and reports what it touched; an empty result means no heights
    // were waiting, so trees and renderers are left as they are.
    if (data->GetHeightmap().RecomputeInvalidPatches().empty())
        return;
    // Tree positions belong to the shared data and are recalculated once, ahead of the loop over
    // this terrain's cameras.
    data->GetTreeDatabase().RecalculateTreePositions();
    for (CameraRenderers& r : m_Renderers)
    {
        r.patchRenderer->ReloadPrecomputedError();
        r.patchRenderer->ReloadBounds();
        r.detailRenderer->ResetAll();
    }
}

void TerrainInstance::SetLightmapIndex(int index)
{
    // Stored as well as passed on, because renderers made later take the index from this field.
    m_LightmapIndex = index;
    for (CameraRenderers& r : m_Renderers)
    {
        r.patchRenderer->SetLightmapIndex(index);
        // The detail renderer receives just the low byte: -1 arrives as 255, and 300 would arrive
        // as 44.
        r.detailRenderer->SetLightmapIndex(index & 0xFF);
        r.treeRenderer->SetLightmapIndex(index);
    }
}

void TerrainInstance::AddTreeInstance(const TreeInstance& tree)
{
    TerrainData* data = m_TerrainData.Dereference();
    if (!data)
        return;
    TreeDatabase& trees = data->GetTreeDatabase();
    // Has to be read before AddTree, after which the list is no longer empty.
    const bool wasEmpty = trees.GetInstances().empty();
    trees.AddTree(tree);
    for (CameraRenderers& r : m_Renderers)
        if (!wasEmpty)
            r.treeRenderer->InjectTree();
        else
            r.treeRenderer.reset(new TreeRenderer(trees, GetPosition(), m_LightmapIndex));
}

void TerrainInstance::SetDetailObjectDensity(float density)
{
    // Clamping comes before the comparison, so asking for 1.5 when the density is already 1
    // returns early and does not reset the detail renderers.
    const float clamped = std::min(std::max(density, 0.0f), 1.0f);
    if (clamped == m_DetailObjectDensity)
        return;
    m_DetailObjectDensity = clamped;
    for (CameraRenderers& r : m_Renderers)
        r.detailRenderer->ResetAll();
}

namespace
{
// Every live terrain instance, so that one going away can be unlinked from
// its neighbours' links.
std::vector<TerrainInstance*>& TerrainLiveInstances()
{
    // A function-local static is built on first use, so it is ready even for an instance
    // constructed during static initialisation.
    static std::vector<TerrainInstance*> instances;
    return instances;
}
} // namespace

TerrainInstance::TerrainInstance(Korva::GameObject* gameObject) : m_GameObject(gameObject)
{
    TerrainLiveInstances().push_back(this);
}

TerrainInstance::~TerrainInstance()
{
    std::vector<TerrainInstance*>& live = TerrainLiveInstances();
    // Taken off the list first, so the loop below visits just the instances that remain. Links are
    // plain pointers and can be one-sided, which is why all the others are searched and not merely
    // this tile's own neighbours.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (TerrainInstance* other : live)
        for (TerrainInstance*& link : other->m_Neighbors.links)
            if (link == this)
                link = nullptr;
}

// Returns a pointer into m_Renderers. It holds until a record is added or removed, so callers use
// it straight away and look the camera up again later.
TerrainInstance::CameraRenderers* TerrainInstance::GetRenderersForCamera(const void* camera, uint32_t frame)
{
    for (CameraRenderers& r : m_Renderers)
        if (r.camera == camera)
        {
            // The patch renderer's data can go away while the record lives on. Then all cameras'
            // records are dropped, and the break is required because Flush has just emptied the
            // vector being iterated. Control falls through to build a new record if m_TerrainData
            // resolves.
            if (r.patchRenderer->GetTerrainData())
            {
                r.lastUsedFrame = frame;
                return &r;
            }
            Flush();
            break;
        }
    if (!m_TerrainData.Dereference())
        return nullptr;
    CameraRenderers record;
    record.camera = camera;
    // All three renderers are given the position at construction, so a terrain that moves needs
    // new ones; the cull sees to that.
    record.patchRenderer.reset(new TerrainPatchRenderer(m_TerrainData, GetPosition(), m_LightmapIndex));
    record.treeRenderer.reset(
        new TreeRenderer(m_TerrainData.Dereference()->GetTreeDatabase(), GetPosition(), m_LightmapIndex));
    record.detailRenderer.reset(new DetailRenderer(m_TerrainData, GetPosition(), m_LightmapIndex));
    record.lastUsedFrame = frame;
    m_Renderers.push_back(std::move(record));
    return &m_Renderers.back();
}

void TerrainInstance::UnloadVBOs()
{
    for (CameraRenderers& r : m_Renderers)
        r.patchRenderer->UnloadVBOs();
}

// A plain lookup: unlike GetRenderersForCamera it neither creates a record nor refreshes
// lastUsedFrame.
TerrainInstance::CameraRenderers* TerrainInstance::FindRecordForCamera(const void* camera)
{
    for (CameraRenderers& r : m_Renderers)
        if (r.camera == camera)
            return &r;
    return nullptr;
}

TerrainPatchRenderer* TerrainInstance::FindPatchRendererForCamera(const void* camera) const
{
    for (const CameraRenderers& r : m_Renderers)
        if (r.camera == camera)
            return r.patchRenderer.get();
    return nullptr;
}

// The subtraction is unsigned, so it survives a wrap of the frame counter: last used at 0xFFFFFFFE
// and now at 3 gives 5 idle frames. A record idle for 100 frames stays, and one idle for 101 goes.
void TerrainInstance::GarbageCollectRenderers(uint32_t frame)
{
    // A record goes only once its camera has been idle for more than the
    // kept frames, so a camera that still draws never loses its renderers.
    m_Renderers.erase(std::remove_if(m_Renderers.begin(), m_Renderers.end(),
                                     [frame](const CameraRenderers& r)
                                     { return !r.camera || uint32_t(frame - r.lastUsedFrame) > kIdleFramesKept; }),
                      m_Renderers.end());
}

// ---- manager -----------------------------------------------------------

KitHeightField* TerrainManager::GetHeightField(Heightmap& heightmap)
{
    return heightmap.GetPhysicsHeightField();
}

int TerrainManager::GetPhysicMaterialIndex(Heightmap& heightmap)
{
    return heightmap.GetMaterialIndex();
}

Vector3f TerrainManager::GetTerrainSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

// Here p is the terrain's position and q the point asked about. On false, for an object that is
// not terrain data or a point outside the map, height is left unwritten.
bool TerrainManager::GetInterpolatedHeight(Object* object, const Vector3f& p, const Vector3f& q, float& height)
{
    TerrainData* data = CastToClass<TerrainData>(object);
    if (!data)
        return false;
    const Heightmap& map = data->GetHeightmap();
    // Written so that a NaN coordinate (or a zero scale's 0 / 0) is outside
    // too: it never reaches the sample lookup.
    const float u = (q.x - p.x) / (map.GetScale().x * float(map.GetWidth() - 1));
    if (!(u >= 0 && u <= 1))
        return false;
    const float v = (q.z - p.z) / (map.GetScale().z * float(map.GetHeight() - 1));
    if (!(v >= 0 && v <= 1))
        return false;
    // The map's height is relative to the terrain, so a sample of 5 on a terrain at y = 10 gives
    // 15.
    height = p.y + map.GetInterpolatedHeight(u, v);
    return true;
}

void TerrainManager::AddTerrainAndSetActive(TerrainInstance* terrain)
{
    // Adding a terrain twice does not list it twice, which would cull and draw it twice, but it
    // does make it the active one again.
    if (std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain) == m_ActiveTerrains.end())
        m_ActiveTerrains.push_back(terrain);
    m_ActiveTerrain = terrain;
}

// The manager holds plain pointers and does not own the terrains, so a terrain must be removed
// here before it is destroyed. If it was the active one, no other takes its place.
void TerrainManager::RemoveTerrain(TerrainInstance* terrain)
{
    auto it = std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain);
    if (it != m_ActiveTerrains.end())
        m_ActiveTerrains.erase(it);
    if (m_ActiveTerrain == terrain)
        m_ActiveTerrain = nullptr;
}

void TerrainManager::SetLightmapIndexOnAllTerrains(int index)
{
    for (TerrainInstance* t : m_ActiveTerrains)
        t->SetLightmapIndex(index);
}

void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    for (TerrainInstance* t : m_ActiveTerrains)
        t->UnloadVBOs();
}

// Runs as separate passes because balancing compares tiles: every culled terrain needs its patches
// selected and its links set before the first one is balanced, and the draws must be read after
// balancing.
void TerrainManager::CullAllTerrains(const void* camera, const TerrainCameraView& view, uint32_t cullingMask,
                                     uint32_t frame,
                                     std::vector<std::pair<TerrainInstance*, std::vector<TerrainPatchDraw>>>& draws)
{
    m_CulledThisPass.clear();
    for (TerrainInstance* t : m_ActiveTerrains)
    {
        Korva::GameObject* go = t->GetGameObject();
        const uint32_t layer = go ? uint32_t(go->GetLayer()) : 0;
        // The mask has one bit per layer, so layer 8 tests 0x100. A terrain without a game object
        // counts as layer 0.
        if (!(cullingMask & (1u << layer)))
            continue;
        m_CulledThisPass.push_back(t);
        const Vector3f p = t->GetPosition();
        // The renderers keep the position they were built with, so a moved terrain drops them
        // here, before any is used in this pass.
        if (p.x != t->m_Position.x || p.y != t->m_Position.y || p.z != t->m_Position.z)
        {
            t->m_Position = p;
            t->Flush();
        }
        t->GarbageCollectRenderers(frame);
        // Comes before the lookup below, so existing renderers are current before patches are
        // selected; a record made by that lookup is built after the edits.
        t->ApplyPendingChanges();
        if (TerrainInstance::CameraRenderers* r = t->GetRenderersForCamera(camera, frame))
        {
            if (TerrainData* data = t->m_TerrainData.Dereference())
                data->GetSplatDatabase().RecalculateBasemapIfDirty();
            if (t->m_EditorRenderFlags & kDrawHeightmap)
                r->patchRenderer->SelectPatches(view, t->m_HeightmapMaximumLOD, t->m_HeightmapPixelError,
                                                t->m_EditorRenderFlags == 1 ? std::numeric_limits<float>::max()
                                                                            : t->m_BasemapDistance);
        }
    }
    for (TerrainInstance* t : m_CulledThisPass)
    {
        TerrainPatchRenderer* own = t->FindPatchRendererForCamera(camera);
        if (!own || !(t->m_EditorRenderFlags & kDrawHeightmap))
            continue;
        TerrainPatchRenderer* n[4];
        // A missing neighbour, or one with no renderer for this camera, is passed on as null.
        for (int d = 0; d < 4; ++d)
            n[d] = t->GetNeighbor(d) ? t->GetNeighbor(d)->FindPatchRendererForCamera(camera) : nullptr;
        // The directions are passed in the order 0, 2, 1, 3, not in index order; keep this in step
        // with the numbering GetNeighbor uses.
        own->SetNeighbors(n[0], n[2], n[1], n[3]);
    }
    for (TerrainInstance* t : m_CulledThisPass)
        if (TerrainPatchRenderer* own = t->FindPatchRendererForCamera(camera))
            if (t->m_EditorRenderFlags & kDrawHeightmap)
                own->BalanceWithNeighbors();
    for (TerrainInstance* t : m_CulledThisPass)
        if (TerrainInstance::CameraRenderers* r = t->GetRenderersForCamera(camera, frame))
            if (t->m_EditorRenderFlags & kDrawHeightmap)
            {
                draws.emplace_back(t, std::vector<TerrainPatchDraw>());
                r->patchRenderer->Render(draws.back().second);
            }
}

void TerrainManager::CullAllTerrains(uint32_t cullingMask, std::vector<RendererNode>& treeNodes,
                                     std::vector<AABB>& treeBounds)
{
    // Reset before the early return, so a pass with no camera or an empty mask reports zero
    // triangles.
    m_LastTriangleCount = 0;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (!camera || cullingMask == 0)
        return;
    TerrainCameraView view;
    view.position = camera->GetPosition();
    view.fieldOfView = camera->GetFov();
    view.nearClip = camera->GetNear();
    view.pixelHeight = camera->GetPixelRect().height;
    const TimeManager* time = GetTimeManagerPtr();
    const uint32_t frame = time ? uint32_t(time->GetFrameCount()) : 0;
    std::vector<std::pair<TerrainInstance*, std::vector<TerrainPatchDraw>>> draws;
    // The camera's address is the key of the renderer records. This call also fills
    // m_CulledThisPass, which the detail and tree loops below rely on.
    CullAllTerrains(camera, view, cullingMask, frame, draws);
    for (auto& entry : draws)
    {
        TerrainInstance* t = entry.first;
        TerrainPatchRenderer* renderer = t->FindPatchRendererForCamera(camera);
        if (!renderer)
            continue;
        Korva::GameObject* go = t->GetGameObject();
        m_LastTriangleCount += renderer->QueueDraws(entry.second, camera, go ? go->GetLayer() : 0, t->m_CastShadows,
                                                    CastToClass<Korva::Material>(t->m_MaterialTemplate.Dereference()));
    }
    for (TerrainInstance* t : m_CulledThisPass)
    {
        TerrainInstance::CameraRenderers* r = t->FindRecordForCamera(camera);
        // Details need their render flag, the shared trees and foliage switch and a distance above
        // 0.001; a distance of 0 therefore turns them off. Their triangles are not added to
        // m_LastTriangleCount.
        if (!r || !r->detailRenderer || !(t->m_EditorRenderFlags & kDrawDetails) || !t->m_DrawTreesAndFoliage ||
            t->m_DetailObjectDistance <= 0.001f)
            continue;
        Korva::GameObject* go = t->GetGameObject();
        r->detailRenderer->Render(camera, view.position, t->m_DetailObjectDistance, go ? go->GetLayer() : 0,
                                  t->GetDetailObjectDensity());
    }
    for (TerrainInstance* t : m_CulledThisPass)
    {
        TerrainInstance::CameraRenderers* r = t->FindRecordForCamera(camera);
        if (!r || !r->treeRenderer || !(t->m_EditorRenderFlags & kDrawTrees) || !t->m_DrawTreesAndFoliage ||
            t->m_TreeDistance <= 0.001f)
            continue;
        Korva::GameObject* go = t->GetGameObject();
        const int layer = go ? go->GetLayer() : 0;
        // Directional lights are fetched per terrain because the list depends on the terrain's
        // layer.
        const std::vector<Light*> lights = GetLightManager().GetLights(kLightDirectional, layer);
        m_LastTriangleCount += r->treeRenderer->Render(*camera, lights, t->m_TreeBillboardDistance, t->m_TreeDistance,
                                                       t->m_TreeCrossFadeLength, layer);
        // Follows Render for the same camera and hands the tree nodes and their bounds to the
        // caller through the two output lists.
        r->treeRenderer->CollectTreeRenderers(treeNodes, treeBounds);
    }
}
