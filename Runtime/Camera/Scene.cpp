/*
 * Keeps the table of renderers that can be drawn and works out which of them a camera sees. Nodes,
 * bounds and visibility bytes are parallel arrays indexed by a renderer's scene handle, so any
 * move of a node must move all three and tell the renderer its new handle. While baked occlusion
 * data is in use, the front of the table is ordered so that a node's index equals its occlusion
 * object's index, with placeholders for objects that have no renderer. CullScene fills an index
 * list for each node set, filters it by layer, level of detail and distance, and then builds the
 * visible nodes and sends the visibility messages. The table is locked while messages go out,
 * which refuses additions and defers removals.
 */
#include "Runtime/Camera/Scene.h"

#include <algorithm>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"

namespace
{
// A baked entry's renderer among the loaded objects only: the occlusion set-up
// never loads anything.
BaseRenderer* LoadedRendererFromObject(int32_t instanceID)
{
    return instanceID ? CastToClass<Renderer>(FindObjectUnlocked(instanceID)) : nullptr;
}

Scene* s_Scene = nullptr;
// Never null: passing null to SetRendererFromObjectFunction puts the default back.
RendererFromObjectFunction s_RendererFromObject = &LoadedRendererFromObject;
// Any of the hooks may be null, so each is tested before it is called.
OcclusionPortalHooks s_PortalHooks = {};

// Bits of a node's visibility byte. A node first seen goes 0, 1, then 5 once its message is sent;
// the next history update leaves 2. Seen again it becomes 3 and gets no new message; not seen it
// stays 2, and the following update reports it invisible and clears it.
enum
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4
};

// The locked stretch of a walk: removals are deferred until it ends.
struct SceneLock
{
    Scene& scene;
    explicit SceneLock(Scene& s) : scene(s) { scene.SetLocked(true); }
    ~SceneLock() { scene.SetLocked(false); }
};

// Brings stale renderer transforms up to date, then copies them by value, so the visible nodes
// keep this state even if the renderers move later.
void CopyTransformCaches(CameraCullOutput& output)
{
    for (VisibleNode& node : output.visibleNodes)
    {
        BaseRenderer* r = node.renderer;
        if (r->m_TransformDirty || r->m_BoundsDirty)
        {
            r->UpdateTransformInfo();
            r->m_TransformDirty = false;
            r->m_BoundsDirty = false;
        }
        static_cast<TransformInfo&>(node) = r->GetTransformInfo();
    }
}
} // namespace

// The old contents are dropped, not copied. A request for 0 still allocates room for one int, so
// the pointer is usable, but capacity stays 0.
void CullIndexList::Allocate(int n)
{
    Free();
    capacity = n;
    size = 0;
    indices = static_cast<int*>(KORVA_MALLOC_ALIGNED(kMemDynamicArray, size_t(std::max(n, 1)) * sizeof(int), 16));
}

// Leaves the list empty and the pointer null, so it can be called again or followed by Allocate.
void CullIndexList::Free()
{
    if (indices)
        KORVA_FREE(kMemDynamicArray, indices);
    indices = nullptr;
    size = capacity = 0;
}

// The output owns both objects; either may be null.
CameraCullOutput::~CameraCullOutput()
{
    delete occlusionVisibility;
    delete shadowCullData;
}

void SetRendererFromObjectFunction(RendererFromObjectFunction function)
{
    s_RendererFromObject = function ? function : &LoadedRendererFromObject;
}

// The hooks are read while occlusion data is being set up, so a change takes effect at the next
// set-up.
void SetOcclusionPortalHooks(const OcclusionPortalHooks& hooks)
{
    s_PortalHooks = hooks;
}

Scene::Scene() = default;

// Frees the occlusion query, which the scene owns. The renderers and the baked data are not
// deleted here.
Scene::~Scene()
{
    CleanupOcclusionData();
}

// Appends the renderer and returns its handle, or -1 for a null renderer or a locked scene, since
// growing the arrays could move them under a running walk. New nodes go after the static range, so
// the occlusion order is kept.
int Scene::AddRenderer(BaseRenderer* renderer)
{
    if (m_LockCount != 0 || !renderer)
        return -1;
    RendererNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    m_Nodes.push_back(node);
    m_Bounds.push_back(renderer->GetWorldAABB());
    m_Visibility.push_back(0);
    const int handle = int(m_Nodes.size()) - 1;
    renderer->SetSceneHandle(handle);
    return handle;
}

// The bounds passed in are current, so the dirty flag is cleared; an entry still waiting in
// m_DirtyList is then skipped by RecalculateDirtyBounds.
void Scene::RefreshNode(int handle, const AABB& bounds, bool willRender, int layer)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    m_Bounds[size_t(handle)] = bounds;
    RendererNode& node = m_Nodes[size_t(handle)];
    node.boundsDirty = 0;
    node.willRender = willRender ? 1 : 0;
    node.layer = layer;
}

void Scene::SetNodeLayer(int handle, int layer)
{
    if (handle >= 0 && handle < GetNodeCount())
        m_Nodes[size_t(handle)].layer = layer;
}

// A mask of 0 takes the node out of the level-of-detail test in IsNodeVisible.
void Scene::SetNodeLOD(int handle, int lodGroupIndex, uint32_t lodMask)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    m_Nodes[size_t(handle)].lodGroupIndex = lodGroupIndex;
    m_Nodes[size_t(handle)].lodMask = lodMask;
}

// Returns the removed renderer, or null for a bad handle. The handle stored in the renderer itself
// is not reset here.
BaseRenderer* Scene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    RendererNode& node = m_Nodes[size_t(handle)];
    BaseRenderer* renderer = node.renderer;
    // Under a lock the node stays in place so that indices in use remain valid; the pendingRemoval
    // flag hides it from later visibility tests.
    if (m_LockCount != 0)
    {
        m_PendingRemovals.push_back(handle);
        node.pendingRemoval = 1;
        return renderer;
    }
    // A static node can't be filled from the end, because its index must go on matching its
    // occlusion object. It becomes a placeholder without a renderer.
    if (m_OcclusionData && handle < GetStaticNodeCount())
    {
        m_Visibility[size_t(handle)] = 0;
        node.renderer = nullptr;
        node.boundsDirty = 0;
        return renderer;
    }
    RemoveNodeAt(handle);
    return renderer;
}

// Fills the gap with the last node so the arrays stay dense. With 5 nodes, removing 1 moves node 4
// to index 1 and tells its renderer; the other handles don't change.
void Scene::RemoveNodeAt(int handle)
{
    const size_t h = size_t(handle);
    const size_t last = m_Nodes.size() - 1;
    if (h != last && m_Nodes[last].renderer)
    {
        m_Nodes[h] = m_Nodes[last];
        m_Bounds[h] = m_Bounds[last];
        m_Visibility[h] = m_Visibility[last];
        // The moved node's entry in the dirty list still names its old index, which is about to
        // fall out of range, so the new one is queued too.
        if (m_Nodes[h].boundsDirty)
            m_DirtyList.push_back(handle);
        m_Nodes[h].renderer->SetSceneHandle(handle);
    }
    else if (h != last)
    {
        // The last node is a placeholder: it moves without a renderer to tell.
        m_Nodes[h] = m_Nodes[last];
        m_Bounds[h] = m_Bounds[last];
        m_Visibility[h] = m_Visibility[last];
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

// The flag keeps a handle from being queued again before its bounds are recalculated.
void Scene::MarkBoundsDirty(int handle)
{
    if (handle < 0 || handle >= GetNodeCount() || m_Nodes[size_t(handle)].boundsDirty)
        return;
    m_Nodes[size_t(handle)].boundsDirty = 1;
    m_DirtyList.push_back(handle);
}

// Entries can be out of date after removals, so handles out of range and nodes no longer dirty are
// skipped.
void Scene::RecalculateDirtyBounds()
{
    for (int32_t handle : m_DirtyList)
    {
        if (handle < 0 || handle >= GetNodeCount())
            continue;
        RendererNode& node = m_Nodes[size_t(handle)];
        if (!node.boundsDirty)
            continue;
        if (node.renderer)
            m_Bounds[size_t(handle)] = node.renderer->GetWorldAABB();
        node.boundsDirty = 0;
    }
    m_DirtyList.clear();
}

// The static nodes are the first ones in the table; without occlusion data every node counts as
// dynamic.
int Scene::GetStaticNodeCount() const
{
    return m_OcclusionData ? std::min(OcclusionObjectCount(m_OcclusionData), GetNodeCount()) : 0;
}

// Does nothing until occlusion data is set up. The query and m_OcclusionData are set and cleared
// together, so testing the query covers both.
void Scene::SetPortalOpen(int portalIndex, bool open)
{
    if (!m_OcclusionQuery)
        return;
    if (portalIndex < 0 || portalIndex >= OcclusionGateCount(m_OcclusionData))
    {
        ErrorString("Invalid portal index");
        return;
    }
    m_OcclusionQuery->gates.SetOpen(portalIndex, open);
}

// Rebuilds at most once for each time the data is marked stale, even when the settings turn out to
// hold no data.
void Scene::PrepareOcclusionData()
{
    if (!m_OcclusionDataStale)
        return;
    m_OcclusionDataStale = false;
    InitializeOcclusionData();
}

// Runs the deferred removals from the highest handle down. With 6 nodes and 2 and 5 pending, 5
// goes first and node 4 then fills 2. In rising order, pending node 5 would move into 2 and its
// own entry would point past the end.
void Scene::ApplyPendingRemovals()
{
    std::vector<int32_t> pending;
    // Taking the list first leaves the member empty, so the walk doesn't depend on a vector that
    // RemoveRenderer may append to.
    pending.swap(m_PendingRemovals);
    std::sort(pending.begin(), pending.end());
    // A handle queued twice must be removed once; the second removal would hit the node that had
    // moved into its place.
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        if (*it < GetNodeCount())
        {
            // Cleared first because a static node stays in the table as a placeholder.
            m_Nodes[size_t(*it)].pendingRemoval = 0;
            RemoveRenderer(*it);
        }
}

// The old data is dropped at once, so nothing uses it before PrepareOcclusionData builds the new
// set-up.
void Scene::MarkOcclusionDataStale()
{
    CleanupOcclusionData();
    m_OcclusionDataStale = true;
}

// Turns the table back into a plain one with no static range and no placeholders. The baked data
// is only forgotten, as it belongs to the settings; the query is deleted.
void Scene::CleanupOcclusionData()
{
    m_OcclusionData = nullptr;
    delete m_OcclusionQuery;
    m_OcclusionQuery = nullptr;
    m_GateStates.clear();
    for (RendererNode& node : m_Nodes)
        node.staticIndex = -1;
    // Going downwards, a node moved into a gap comes from an index already checked, so no
    // placeholder is missed.
    for (int i = GetNodeCount() - 1; i >= 0; --i)
        if (!m_Nodes[size_t(i)].renderer)
            RemoveNodeAt(i);
}

// Gives every occlusion object one node, moves those nodes to the front in object order, and then
// builds the query and its portal states. Without data in the settings the scene is left with no
// static nodes.
void Scene::InitializeOcclusionData()
{
    // The dirty list holds indices, and the swaps below don't update it, so it has to be emptied
    // before nodes change places.
    RecalculateDirtyBounds();
    CleanupOcclusionData();
    SceneSettings* settings = GetSceneSettingsPtr();
    const OcclusionData* data = settings ? settings->GetOcclusionData() : nullptr;
    if (!data)
        return;
    const int objects = OcclusionObjectCount(data);
    const std::vector<int32_t>& pvsObjects = settings->GetPVSObjects();
    for (int i = 0; i < objects; ++i)
    {
        const int32_t user = OcclusionObjectUserID(data, i);
        BaseRenderer* renderer = nullptr;
        if (user >= 0 && size_t(user) < pvsObjects.size())
            renderer = s_RendererFromObject(pvsObjects[size_t(user)]);
        const int handle = renderer ? renderer->GetSceneHandle() : -1;
        // The renderer must really sit in this scene under its handle, and its node must not be
        // claimed yet. A second object naming the same renderer gets a placeholder, so each static
        // index belongs to exactly one node.
        if (renderer && handle >= 0 && handle < GetNodeCount() && m_Nodes[size_t(handle)].renderer == renderer &&
            m_Nodes[size_t(handle)].staticIndex < 0)
            m_Nodes[size_t(handle)].staticIndex = i;
        else
        {
            RendererNode placeholder;
            placeholder.staticIndex = i;
            m_Nodes.push_back(placeholder);
            m_Bounds.push_back(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
            m_Visibility.push_back(0);
        }
    }
    // Every node with static index i moves to index i.
    for (int position = 0; position < GetNodeCount(); ++position)
    {
        // Each swap puts one node at its final index, so the loop ends. Static indices 2, -1, 0, 1
        // become 0, -1, 2, 1 at position 0, and 0, 1, 2, -1 at position 3; the dynamic node ends
        // up behind the static ones.
        while (m_Nodes[size_t(position)].staticIndex >= 0 && m_Nodes[size_t(position)].staticIndex != position)
        {
            const size_t target = size_t(m_Nodes[size_t(position)].staticIndex);
            std::swap(m_Nodes[size_t(position)], m_Nodes[target]);
            std::swap(m_Bounds[size_t(position)], m_Bounds[target]);
            std::swap(m_Visibility[size_t(position)], m_Visibility[target]);
            // Both swapped nodes have a new index, so both renderers are told; placeholders have
            // none to tell.
            if (m_Nodes[target].renderer)
                m_Nodes[target].renderer->SetSceneHandle(int(target));
            if (m_Nodes[size_t(position)].renderer)
                m_Nodes[size_t(position)].renderer->SetSceneHandle(position);
        }
    }
    // Set only after the reordering, because from here on GetStaticNodeCount treats the front of
    // the table as static.
    m_OcclusionData = data;
    m_OcclusionQuery = new OcclusionQuery;
    m_OcclusionQuery->data = data;
    const int gates = OcclusionGateCount(data);
    const std::vector<int32_t>& portals = settings->GetPVSPortals();
    if (gates > 0 && !portals.empty())
    {
        m_GateStates.assign(OcclusionGateVectorSize(data) / 4, 0);
        // The query points into m_GateStates without owning it, so that vector must not be resized
        // while the query is in use.
        m_OcclusionQuery->gates.words = m_GateStates.data();
        m_OcclusionQuery->gates.gateCount = gates;
        for (int g = 0; g < gates; ++g)
        {
            // Gate ids continue after the object ids: with 10 objects, id 12 means portals[2], and
            // an id below 10 gives a negative slot and is skipped. The 64-bit subtraction can't
            // overflow.
            const int64_t slot = int64_t(OcclusionGateUserID(data, g)) - int64_t(pvsObjects.size());
            if (slot < 0 || size_t(slot) >= portals.size())
                continue;
            const int32_t portal = portals[size_t(slot)];
            if (s_PortalHooks.isPortal && s_PortalHooks.isPortal(portal))
            {
                if (s_PortalHooks.setPortalIndex)
                    s_PortalHooks.setPortalIndex(portal, g);
                // Without a getOpen hook the portal counts as closed.
                m_OcclusionQuery->gates.SetOpen(g, s_PortalHooks.getOpen && s_PortalHooks.getOpen(portal));
            }
        }
    }
}

// Ends one frame of visibility and begins the next. A byte holding only the last-frame bit wasn't
// marked since the previous call, so its renderer is told before the shift discards that bit.
void Scene::UpdateVisibilityHistory()
{
    for (int i = 0; i < GetNodeCount(); ++i)
        if (m_Visibility[size_t(i)] == kVisibleLastFrame && m_Nodes[size_t(i)].renderer)
            m_Nodes[size_t(i)].renderer->BecameInvisible();
    for (uint8_t& v : m_Visibility)
        v = uint8_t((v << 1) & kVisibleLastFrame);
}

// Records what this camera saw and reports the renderers that have just come into view. Several
// cameras can add to the same bytes between two history updates.
void Scene::MarkVisible(CameraCullOutput& output)
{
    const int staticCount = GetStaticNodeCount();
    const CullIndexList& statics = output.indexLists[kNodeSetStatic];
    for (int i = 0; i < statics.size; ++i)
        if (statics.indices[i] < GetNodeCount())
            m_Visibility[size_t(statics.indices[i])] |= kVisibleThisFrame;
    const CullIndexList& dynamics = output.indexLists[kNodeSetDynamic];
    for (int i = 0; i < dynamics.size; ++i)
    {
        // Dynamic indices count from the start of their own set: with 100 static nodes, index 3 is
        // handle 103.
        const int handle = dynamics.indices[i] + staticCount;
        if (handle < GetNodeCount())
            m_Visibility[size_t(handle)] |= kVisibleThisFrame;
    }
    // BecameVisible may run code that removes renderers; the lock keeps the indices steady during
    // the walk.
    SceneLock lock(*this);
    // Exactly 1 means seen now, not seen last frame and not yet reported. The sent bit stops a
    // second camera in the same frame from repeating the message.
    for (int i = 0; i < GetNodeCount(); ++i)
        if (m_Visibility[size_t(i)] == kVisibleThisFrame)
        {
            if (m_Nodes[size_t(i)].renderer)
                m_Nodes[size_t(i)].renderer->BecameVisible();
            m_Visibility[size_t(i)] |= kBecameVisibleSent;
        }
}

RendererNodeSet Scene::GetIntermediateNodeSet() const
{
    return GetSceneIntermediateRenderers().GetNodeSet();
}

void Scene::ClearIntermediateRenderers()
{
    GetSceneIntermediateRenderers().Resize(0);
}

// Needs InitializeScene to have run; GetScenePtr is the form to use where the scene may not exist.
Scene& GetScene()
{
    return *s_Scene;
}

Scene* GetScenePtr()
{
    return s_Scene;
}

// A repeated call keeps the existing scene and its handles.
void InitializeScene()
{
    if (!s_Scene)
        s_Scene = new Scene();
}

void CleanupScene()
{
    delete s_Scene;
    s_Scene = nullptr;
}

// Applies the tests that don't depend on the frustum planes or occlusion. The layer range is
// checked first because a shift by 32 or more is undefined; a placeholder fails for want of a
// renderer.
bool IsNodeVisible(const RendererNode& node, const AABB& bounds, const SceneCullingParameters& params)
{
    if (node.layer < 0 || node.layer >= 32 || !(params.cullingMask & (1u << node.layer)) || !node.renderer ||
        node.pendingRemoval)
        return false;
    // The node needs a level in common with its group's current mask: 0b001 against 0b010 hides
    // it. If no masks are given or the group index is out of range, the node is hidden too.
    if (node.lodMask != 0)
    {
        if (!params.lodMasks || node.lodGroupIndex < 0 || node.lodGroupIndex >= params.lodMaskCount ||
            (params.lodMasks[node.lodGroupIndex] & node.lodMask) == 0)
            return false;
    }
    const float distance = params.layerFarDistances[node.layer];
    // A distance of 0 means no limit. Otherwise the box centre is compared, with squares to spare
    // a root: at distance 50, a squared length of 2600 is over 2500 and hides the node.
    if (params.distanceMode == kCullDistanceSpherical)
        return distance == 0.0f || SqrMagnitude(bounds.m_Center - params.position) <= distance * distance;
    if (params.distanceMode == kCullDistancePlanar)
    {
        // The layer's own far plane reuses the normal of planes[5] with another distance, so this
        // mode needs at least six planes.
        Plane far;
        far.normal = params.planes[5].normal;
        far.distance = distance;
        return IntersectAABBPlanes(&far, 1, bounds);
    }
    return true;
}

// Compacts the list in place and keeps its order. The write position never passes the read
// position, so no unread index is overwritten.
void FilterVisibleNodes(CullIndexList& list, const RendererNode* nodes, const AABB* bounds,
                        const SceneCullingParameters& params)
{
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int k = list.indices[i];
        if (IsNodeVisible(nodes[k], bounds[k], params))
            list.indices[kept++] = k;
    }
    list.size = kept;
}

// Tests every box of every set against the planes and leaves the survivors' indices in the lists.
// The lists are kept between calls and grow only when a set outgrows them.
void CullSceneFrustum(const SceneCullingParameters& params, CameraCullOutput& output)
{
    for (int s = 0; s < kNodeSetCount; ++s)
    {
        const RendererNodeSet& set = params.nodeSets[s];
        CullIndexList& list = output.indexLists[s];
        if (list.capacity < set.count)
            list.Allocate(set.count);
        list.size = 0;
        // The planes test of IntersectAABBPlanes, inline in the loop over
        // the boxes: the call per box cost the cull as much as its test.
        const int planeCount = params.planeCount;
        for (int k = 0; k < set.count; ++k)
        {
            const AABB& box = set.bounds[k];
            bool inside = true;
            for (int p = 0; p < planeCount; ++p)
                if (BoxBehindPlane(box, params.planes[p]))
                {
                    inside = false;
                    break;
                }
            if (inside)
                list.indices[list.size++] = k;
        }
        FilterVisibleNodes(list, set.nodes, set.bounds, params);
    }
}

// Lets the occlusion query find the static nodes and tests the other sets box by box. It can
// switch occlusion off in params, which is why they are not const.
void CullSceneWithOcclusion(SceneCullingParameters& params, CameraCullOutput& output)
{
    if (!output.occlusionVisibility)
        output.occlusionVisibility = new OcclusionVisibility;
    OcclusionVisibility& visibility = *output.occlusionVisibility;
    CullIndexList& statics = output.indexLists[kNodeSetStatic];
    if (statics.capacity < params.nodeSets[kNodeSetStatic].count)
        statics.Allocate(params.nodeSets[kNodeSetStatic].count);
    // The query writes its objects straight into the static list's buffer, which works because
    // object and node indices are equal. The buffer must therefore be allocated before its pointer
    // is shared here.
    output.occlusionObjects.indices = statics.indices;
    output.occlusionObjects.capacity = statics.capacity;
    output.occlusionObjects.size = 0;
    // At least one entry is kept so the cluster pointer is valid even when there are no clusters.
    output.occlusionClusterStorage.assign(size_t(std::max(1, OcclusionClusterCount(params.occlusionData))), 0);
    output.occlusionClusters.indices = output.occlusionClusterStorage.data();
    output.occlusionClusters.capacity = int(output.occlusionClusterStorage.size());
    output.occlusionClusters.size = 0;
    visibility.objects = &output.occlusionObjects;
    visibility.clusters = &output.occlusionClusters;

    OcclusionCameraTransform camera;
    camera.worldToClip = params.worldToClip;
    camera.position = params.position;
    // Planes after the first six are passed on, up to four: 8 planes give 2 extra, 12 give 4, and
    // 5 give none.
    camera.extraPlaneCount = std::min(4, std::max(0, params.planeCount - 6));
    for (int i = 0; i < camera.extraPlaneCount; ++i)
    {
        const Plane& p = params.planes[6 + i];
        camera.extraPlanes[i][0] = p.normal.x;
        camera.extraPlanes[i][1] = p.normal.y;
        camera.extraPlanes[i][2] = p.normal.z;
        camera.extraPlanes[i][3] = p.distance;
    }
    OcclusionQuery fallbackQuery;
    const OcclusionQuery& query = params.occlusionQuery ? *params.occlusionQuery : fallbackQuery;
    const int code = OcclusionQueryPortalVisibility(query, params.occlusionParameterB, visibility, camera);
    // The data has no answer for this camera, so the flags are cleared for the later light and
    // shadow steps too, and the whole cull is done again by frustum alone.
    if (code == kOcclusionQueryOutsideData)
    {
        params.useOcclusionCulling = false;
        params.occlusionForShadows = false;
        params.occlusionForLights = false;
        delete output.occlusionVisibility;
        output.occlusionVisibility = nullptr;
        CullSceneFrustum(params, output);
        return;
    }
    statics.size = std::min(output.occlusionObjects.size, statics.capacity);
    FilterVisibleNodes(statics, params.nodeSets[kNodeSetStatic].nodes, params.nodeSets[kNodeSetStatic].bounds, params);
    // Both lists share one buffer that was just compacted, so the object count has to shrink with
    // it.
    output.occlusionObjects.size = statics.size;
    for (int s = kNodeSetDynamic; s < kNodeSetCount; ++s)
    {
        const RendererNodeSet& set = params.nodeSets[s];
        CullIndexList& list = output.indexLists[s];
        if (list.capacity < set.count)
            list.Allocate(set.count);
        list.size = 0;
        for (int k = 0; k < set.count; ++k)
        {
            const AABB& b = set.bounds[k];
            // Only boxes that pass the planes go on to the occlusion test.
            if (IntersectAABBPlanes(params.planes, params.planeCount, b) &&
                OcclusionIsBoxVisible(visibility, b.GetMin(), b.GetMax()))
                list.indices[list.size++] = k;
        }
        FilterVisibleNodes(list, set.nodes, set.bounds, params);
    }
}

// Culls, lists the visible nodes, culls the lights if asked, sends the messages and copies the
// transforms last. Without a scene no messages go out, but the output is still filled.
void CullScene(SceneCullingParameters& params, CameraCullOutput& output)
{
    if (params.useOcclusionCulling)
        CullSceneWithOcclusion(params, output);
    else
        CullSceneFrustum(params, output);

    // Both lists are sized once for every visible node: grown a node at a
    // time they were reallocated several times each frame, for every camera.
    size_t visibleCount = 0;
    for (int s = 0; s < kNodeSetCount; ++s)
        visibleCount += size_t(output.indexLists[s].size);
    // Collected now and notified later, so that no script runs while the index lists are being
    // read.
    std::vector<BaseRenderer*> willRender;
    willRender.reserve(visibleCount);
    output.visibleNodes.clear();
    output.visibleNodes.reserve(visibleCount);
    for (int s = 0; s < kNodeSetCount; ++s)
    {
        const CullIndexList& list = output.indexLists[s];
        for (int i = 0; i < list.size; ++i)
        {
            const RendererNode& node = params.nodeSets[s].nodes[list.indices[i]];
            if (node.willRender & 1)
                willRender.push_back(node.renderer);
            VisibleNode visible;
            visible.renderer = node.renderer;
            visible.lodFade = 0.0f;
            output.visibleNodes.push_back(visible);
        }
    }
    if (params.cullLights)
        CullLightsAndObjectLights(params, output);
    Scene* scene = GetScenePtr();
    if (scene)
    {
        scene->MarkVisible(output);
        // MarkVisible has released its own lock, so the table is locked again while these messages
        // go out.
        SceneLock lock(*scene);
        for (BaseRenderer* renderer : willRender)
            if (Korva::GameObject* go = renderer->GetRendererGameObject())
            {
                MessageArgument none;
                go->SendMessageToComponents(kWillRenderObject, none);
            }
    }
    // Done after the messages, because a script may have moved a renderer in reply.
    CopyTransformCaches(output);
}

// Refreshes the transforms of an output that is already culled, without culling again.
void CopyVisibleNodeTransforms(CameraCullOutput& output)
{
    CopyTransformCaches(output);
}
