#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Core/Math/Rect.h"

class Camera;
struct CameraCullOutput;

// Something that draws itself at a render-queue position inside every
// camera's loop (halos, projectors), given that camera's cull.
class Renderable
{
public:
    virtual ~Renderable() {}
    virtual void RenderRenderable(const CameraCullOutput& cull) = 0;
};

// Walks the render manager's renderables in key order during one half of a
// camera's loop, so that each is drawn once when the drawn queues pass its
// key. Keys below the half's queue range were the other half's to draw.
class CameraRenderableWalk
{
public:
    CameraRenderableWalk(const CameraCullOutput& cull, int queueStart, int queueEnd);
    // Draws the renderables not drawn yet whose key is at most the queue.
    void DrawUpTo(int queue);
    // Draws the rest of the range (keys below its end).
    void Finish() { DrawBelow(m_QueueEnd); }

private:
    void DrawBelow(int64_t limit);
    const CameraCullOutput& m_Cull;
    int m_QueueStart;
    int m_QueueEnd;
    size_t m_Drawn = 0;
};

// A script instance's place in the "OnRenderObject" list: the node lives in
// the script instance.
struct RenderObjectNode
{
    RenderObjectNode* prev = nullptr;
    RenderObjectNode* next = nullptr;
    void (*invoke)(RenderObjectNode& node) = nullptr;
    bool IsLinked() const { return prev != nullptr; }
};

// The engine's cameras in depth order (those drawing into render textures
// and those drawing to the screen), the current camera, the window and
// viewport, the camera renderables and the "OnRenderObject" receivers.
// Changes asked for while a pass runs wait until the pass ends.
class RenderManager
{
public:
    RenderManager();
    ~RenderManager();

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void RenderOffscreenCameras();
    void RenderCameras();

    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const PixelRect& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const PixelRect& viewport) { m_CurrentViewport = viewport; }
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    // Makes a remembered camera current again and redoes its render set-up;
    // with none, no camera is current.
    void RestoreCurrentCamera(Camera* camera);

    void AddCameraRenderable(Renderable* renderable, int key);
    void RemoveCameraRenderable(Renderable* renderable);
    const std::multimap<int, Renderable*>& GetRenderables() const { return m_Renderables; }

    // Links at the end (unlinking first when already linked).
    void AddOnRenderObject(RenderObjectNode& node);
    static void RemoveOnRenderObject(RenderObjectNode& node);
    void InvokeOnRenderObjectCallbacks();

    const std::vector<int32_t>& GetOnscreenCameras() const { return m_Onscreen; }
    const std::vector<int32_t>& GetOffscreenCameras() const { return m_Offscreen; }
    bool IsInsideRender() const { return m_InsideRender; }

private:
    void RenderCameraList(std::vector<int32_t>& list, bool onscreen);
    void ApplyPendingChanges();

    int32_t m_CurrentCamera = 0;
    std::vector<int32_t> m_Onscreen;
    std::vector<int32_t> m_Offscreen;
    std::vector<int32_t> m_CamerasToAdd;
    std::vector<int32_t> m_CamerasToRemove;
    bool m_InsideRender = false;
    Rectf m_WindowRect = Rectf(0, 0, 128, 128);
    PixelRect m_CurrentViewport;
    std::multimap<int, Renderable*> m_Renderables;
    RenderObjectNode m_OnRenderObjectHead;
};

bool HasRenderManager();
RenderManager& GetRenderManager();
void InitializeRenderManager();
void CleanupRenderManager();

// Completes pending particle work and lets waiting renderers join the scene
// before any camera renders.
void PrepareRenderersForFrame();
// The particle module's frame end (completes its jobs, sends its messages,
// drops finished systems) and its wait for pending jobs; the player loop
// runs the first before PrepareRenderersForFrame, which runs the second.
typedef void (*ParticleUpdateHook)();
void SetParticleUpdateHooks(ParticleUpdateHook endUpdateAll, ParticleUpdateHook completePending);
// The frame step after the late updates: the particles' end of frame, then
// PrepareRenderersForFrame.
void EndParticleUpdateAndPrepareRenderers();
