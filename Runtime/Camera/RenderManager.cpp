/*
 * Keeps the cameras in depth order, split into onscreen and offscreen lists, and renders each list
 * in turn. Cameras are stored by instance ID and resolved at each use, so a destroyed one shows up
 * as null instead of a dangling pointer. While a list renders, additions and removals are queued
 * and then applied after the pass. The manager also keeps renderables keyed by queue, which a walk
 * draws between objects, and a ring of callback nodes that it links but does not own.
 */
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDrawServices.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
RenderManager* s_RenderManager = nullptr;

Camera* Resolve(int32_t id)
{
    return CastToClass<Camera>(ObjectFromInstanceID(id));
}

// Removes every occurrence, and does nothing when the ID is absent.
void EraseAll(std::vector<int32_t>& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}
} // namespace

RenderManager::RenderManager()
{
    m_CurrentViewport.width = 128;
    m_CurrentViewport.height = 128;
    // The head is a sentinel linked to itself when the ring is empty, so linking and unlinking
    // need no null checks for the ends.
    m_OnRenderObjectHead.prev = m_OnRenderObjectHead.next = &m_OnRenderObjectHead;
}

// Nodes belong to others, so they are unlinked and not deleted. They end with the null links that
// RemoveOnRenderObject leaves, and next is read before it is cleared.
RenderManager::~RenderManager()
{
    RenderObjectNode* node = m_OnRenderObjectHead.next;
    while (node != &m_OnRenderObjectHead)
    {
        RenderObjectNode* next = node->next;
        node->prev = node->next = nullptr;
        node = next;
    }
}

void RenderManager::AddCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    // During a pass the camera is only queued, and the latest request wins: a pending removal of
    // the same camera is cancelled.
    if (m_InsideRender)
    {
        EraseAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Erasing the ID everywhere first makes a repeated call move the camera, for instance after
    // its depth or target texture changed, without listing it twice.
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    EraseAll(m_Onscreen, id);
    EraseAll(m_Offscreen, id);
    std::vector<int32_t>& list = camera.GetTargetTexture() ? m_Offscreen : m_Onscreen;
    auto at = list.begin();
    for (; at != list.end(); ++at)
    {
        Camera* other = Resolve(*at);
        // The strict comparison puts a camera after those of equal depth: adding depth 1 to 0, 1,
        // 2 gives index 2. IDs that no longer resolve are stepped over.
        if (other && other->GetDepth() > camera.GetDepth())
            break;
    }
    list.insert(at, id);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    if (m_InsideRender)
        m_CamerasToRemove.push_back(id);
    else
    {
        EraseAll(m_Onscreen, id);
        EraseAll(m_Offscreen, id);
    }
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen.front();
}

void RenderManager::ApplyPendingChanges()
{
    // The queues are swapped into locals because RemoveCamera and AddCamera edit the member lists,
    // which would invalidate a loop over them.
    std::vector<int32_t> remove;
    remove.swap(m_CamerasToRemove);
    for (int32_t id : remove)
        if (Camera* camera = Resolve(id))
            RemoveCamera(*camera);
        else
        {
            // The camera object is gone, so RemoveCamera cannot be called and its ID is erased
            // directly.
            EraseAll(m_Onscreen, id);
            EraseAll(m_Offscreen, id);
        }
    std::vector<int32_t> add;
    add.swap(m_CamerasToAdd);
    for (int32_t id : add)
        if (Camera* camera = Resolve(id))
            AddCamera(*camera);
}

void RenderManager::RenderCameraList(std::vector<int32_t>& list, bool onscreen)
{
    m_InsideRender = true;
    const PixelRect savedViewport = m_CurrentViewport;
    Scene* scene = GetScenePtr();
    // The pass walks a copy: entries added or removed meanwhile wait.
    const std::vector<int32_t> cameras = list;
    for (int32_t id : cameras)
    {
        Camera* camera = Resolve(id);
        if (!camera)
        {
            m_CurrentCamera = 0;
            continue;
        }
        m_CurrentCamera = id;
        if (onscreen && scene)
            scene->PrepareOcclusionData();
        {
            // The inner block ends the life of the cull output before the scene applies its
            // pending removals below.
            CameraCullOutput cull;
            if (camera->GetEnabled())
            {
                camera->CullForRenderManager(cull);
                // Tested again because the camera may have been disabled during culling.
                if (camera->GetEnabled())
                    camera->RenderFromCullResults(cull, kRenderSetTarget);
                // What this camera's grab passes copied is not the next one's.
                ClearGrabTextures();
            }
        }
        if (onscreen && scene)
            scene->ApplyPendingRemovals();
    }
    if (!onscreen)
        m_CurrentViewport = savedViewport;
    // Must be cleared first; otherwise AddCamera and RemoveCamera would just queue the changes
    // again.
    m_InsideRender = false;
    ApplyPendingChanges();
}

void RenderManager::RenderOffscreenCameras()
{
    RenderCameraList(m_Offscreen, false);
}

void RenderManager::RenderCameras()
{
    RenderCameraList(m_Onscreen, true);
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    for (int32_t id : m_Onscreen)
        if (Camera* camera = Resolve(id))
            camera->ResetAspectIfImplicit();
}

Camera* RenderManager::GetCurrentCamera() const
{
    return Resolve(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera ? camera->GetInstanceID() : 0;
}

void RenderManager::RestoreCurrentCamera(Camera* camera)
{
    if (camera)
        camera->SetupCurrent();
    else
        SetCurrentCamera(nullptr);
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int key)
{
    // Equal keys keep their order of insertion. The same renderable may be registered several
    // times, and RemoveCameraRenderable drops all its entries.
    m_Renderables.insert(std::make_pair(key, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

CameraRenderableWalk::CameraRenderableWalk(const CameraCullOutput& cull, int queueStart, int queueEnd)
    : m_Cull(cull), m_QueueStart(queueStart), m_QueueEnd(queueEnd)
{
    if (!HasRenderManager())
        return;
    const std::multimap<int, Renderable*>& renderables = GetRenderManager().GetRenderables();
    // Entries below the range count as already drawn. With keys 10, 20 and 30 and a start of 20,
    // the walk begins at the second entry.
    for (auto it = renderables.begin(); it != renderables.end() && it->first < m_QueueStart; ++it)
        ++m_Drawn;
}

void CameraRenderableWalk::DrawUpTo(int queue)
{
    // The limit is exclusive, so one is added to include the queue itself; the 64-bit type keeps
    // that from overflowing at the largest int.
    DrawBelow(int64_t(queue) + 1);
}

void CameraRenderableWalk::DrawBelow(int64_t limit)
{
    if (!HasRenderManager())
        return;
    // A renderable may leave the map while it draws: the walk finds its
    // place again from the start each time.
    for (;;)
    {
        const std::multimap<int, Renderable*>& renderables = GetRenderManager().GetRenderables();
        if (m_Drawn >= renderables.size())
            return;
        auto it = std::next(renderables.begin(), std::ptrdiff_t(m_Drawn));
        if (int64_t(it->first) >= limit)
            return;
        // Advanced before the call, so the position is already past this entry while the
        // renderable runs.
        ++m_Drawn;
        it->second->RenderRenderable(m_Cull);
    }
}

void RenderManager::RemoveOnRenderObject(RenderObjectNode& node)
{
    if (!node.IsLinked())
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

void RenderManager::AddOnRenderObject(RenderObjectNode& node)
{
    // Unlinking first keeps a node in the ring once; adding it again moves it to the end.
    RemoveOnRenderObject(node);
    node.prev = m_OnRenderObjectHead.prev;
    node.next = &m_OnRenderObjectHead;
    m_OnRenderObjectHead.prev->next = &node;
    m_OnRenderObjectHead.prev = &node;
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    // An empty ring must leave here, since moving it would put the sentinel itself among the
    // pending nodes and the loop would treat it as a callback.
    if (m_OnRenderObjectHead.next == &m_OnRenderObjectHead)
        return;
    // Move the whole list onto a detached head, then take each node back
    // before calling it: a script may unlink itself or others meanwhile.
    RenderObjectNode pending;
    pending.next = m_OnRenderObjectHead.next;
    pending.prev = m_OnRenderObjectHead.prev;
    pending.next->prev = &pending;
    pending.prev->next = &pending;
    m_OnRenderObjectHead.prev = m_OnRenderObjectHead.next = &m_OnRenderObjectHead;
    while (pending.next != &pending)
    {
        RenderObjectNode* node = pending.next;
        RemoveOnRenderObject(*node);
        // Linked back before the call, so a callback that unlinks its own node stays unlinked.
        // Nodes newly added by callbacks join the main ring, not the pending one, and wait for the
        // next round.
        AddOnRenderObject(*node);
        if (node->invoke)
            node->invoke(*node);
    }
}

bool HasRenderManager()
{
    return s_RenderManager != nullptr;
}

// Dereferences without a check, so InitializeRenderManager must have run; callers that cannot be
// sure ask HasRenderManager first.
RenderManager& GetRenderManager()
{
    return *s_RenderManager;
}

void InitializeRenderManager()
{
    if (!s_RenderManager)
        s_RenderManager = new RenderManager();
}

void CleanupRenderManager()
{
    // Resetting the pointer makes a second call harmless and lets InitializeRenderManager create a
    // new manager.
    delete s_RenderManager;
    s_RenderManager = nullptr;
}

namespace
{
// Either hook may be null, in which case its step is skipped.
ParticleUpdateHook s_ParticleEndUpdateAll = nullptr;
ParticleUpdateHook s_ParticleCompletePending = nullptr;
} // namespace

void SetParticleUpdateHooks(ParticleUpdateHook endUpdateAll, ParticleUpdateHook completePending)
{
    s_ParticleEndUpdateAll = endUpdateAll;
    s_ParticleCompletePending = completePending;
}

void EndParticleUpdateAndPrepareRenderers()
{
    if (s_ParticleEndUpdateAll)
        s_ParticleEndUpdateAll();
    PrepareRenderersForFrame();
}

void PrepareRenderersForFrame()
{
    // Runs before the scene updates, so what the particle hook completes is in place when those
    // are processed.
    if (s_ParticleCompletePending)
        s_ParticleCompletePending();
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (hooks.processPendingSceneUpdates)
        hooks.processPendingSceneUpdates();
}
