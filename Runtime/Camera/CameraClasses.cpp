/*
 * Connects the camera area to the engine when classes are recorded and when the player's frame
 * steps are set. RegisterCameraClasses hands over class callbacks and function tables, so lights,
 * light culling, the graphics settings and the temporary texture pool can reach camera code
 * through pointers. InstallCameraFrameServices fills the player's frame table in the same way. The
 * lambdas hold no state; they look up their manager, scene or settings when they run, so those
 * objects may be created after the lambdas are installed.
 */
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/CameraClasses.h"

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDrawServices.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Geometry/Mesh/MeshRendererClasses.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// Size-0 temporary render textures take the current camera's pixel
// rectangle, rounded to whole pixels.
bool CurrentCameraPixelSize(int* width, int* height)
{
    Camera* camera = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    // Without a current camera the outputs stay unwritten, so a caller may read the sizes only
    // after a true result.
    if (!camera)
        return false;
    const PixelRect rect = RoundRectToPixels(camera->GetPixelRect());
    *width = rect.width;
    *height = rect.height;
    return true;
}
// Lights keep their halos and flares in the halo and flare managers.
void InstallLightEffectHooks()
{
    // The halo hooks test the manager for null on each call, while the flare hooks use the
    // reference GetFlareManager returns, so the flare manager has to be available whenever a light
    // calls them.
    LightEffectHooks hooks;
    hooks.addHalo = []
    {
        HaloManager* manager = GetHaloManager();
        return manager ? manager->AddHalo() : 0;
    };
    hooks.updateHalo = [](int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layers)
    {
        if (HaloManager* manager = GetHaloManager())
            manager->UpdateHalo(handle, position, color, size, int(layers));
    };
    hooks.removeHalo = [](int handle)
    {
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(handle);
    };
    hooks.addFlare = [] { return GetFlareManager().AddFlare(); };
    hooks.updateFlare = [](int handle, int flareID, const Vector3f& position, bool infinite, float strength,
                           const ColorRGBAf& color, float fadeSpeed, uint32_t layers, uint32_t ignoreLayers)
    {
        GetFlareManager().UpdateFlare(handle, flareID, position, infinite, strength, color, fadeSpeed, int(layers),
                                      int(ignoreLayers));
    };
    hooks.removeFlare = [](int handle) { GetFlareManager().DeleteFlare(handle); };
    SetLightEffectHooks(hooks);
}
} // namespace

void RegisterCameraClasses()
{
    // InitializeRenderManager and CleanupRenderManager run as part of the graphics settings' life,
    // which is why users here ask HasRenderManager before they call GetRenderManager.
    GraphicsSettingsClassHooks graphics;
    graphics.initialize = &InitializeRenderManager;
    graphics.cleanup = &CleanupRenderManager;
    SetGraphicsSettingsClassHooks(graphics);
    InstallCameraDrawServices();
    SetCurrentCameraPixelSizeFunction(&CurrentCameraPixelSize);
    // The arguments after the class id are the info function, the initializer, a slot left null
    // throughout this function, and the cleanup. Camera passes no cleanup; classes with something
    // to undo, such as Renderer, fill the last slot.
    RegisterClassCallbacks(Camera::GetClassIDStatic(), &Camera::RegisterClassInfo, &Camera::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(Light::GetClassIDStatic(), &Light::RegisterClassInfo, &Light::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(Renderer::GetClassIDStatic(), &Renderer::RegisterClassInfo, &Renderer::InitializeClass,
                           nullptr, &Renderer::CleanupClass);
    RegisterMeshRendererClasses();
    InstallRenderLoopHooks();
    InstallImageFilterServices();
    RegisterClassCallbacks(Skybox::GetClassIDStatic(), &Skybox::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(LightProbes::GetClassIDStatic(), &LightProbes::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterHaloClasses();
    RegisterFlareClasses();
    RegisterOcclusionClasses();
    InstallLightEffectHooks();
    RegisterClassCallbacks(Projector::GetClassIDStatic(), &Projector::RegisterClassInfo, &Projector::InitializeClass,
                           nullptr, nullptr);
    // What light culling asks of the scene's lightmaps and probes.
    LightmapQueries lightmaps;
    lightmaps.lightmapsMode = []
    {
        LightmapSettings* settings = GetLightmapSettings();
        // Missing lightmap settings read as mode 0.
        return settings ? settings->GetLightmapsMode() : 0;
    };
    lightmaps.hasLightProbes = []
    {
        LightProbes* probes = GetLightProbes();
        // A probes object without cells counts as having no probes.
        return probes && probes->GetCellCount() > 0;
    };
    SetLightmapQueries(lightmaps);
    InstallSkyboxHooks();
    RegisterClassCallbacks(RenderSettings::GetClassIDStatic(), &RenderSettings::RegisterClassInfo,
                           &RenderSettings::InitializeClass, nullptr, &RenderSettings::CleanupClass);
    RegisterClassCallbacks(SceneSettings::GetClassIDStatic(), &SceneSettings::RegisterClassInfo,
                           &SceneSettings::InitializeClass, nullptr, &SceneSettings::CleanupClass);
    RegisterClassCallbacks(LODGroup::GetClassIDStatic(), &LODGroup::RegisterClassInfo, &LODGroup::InitializeClass,
                           nullptr, &LODGroup::CleanupClass);
    RegisterClassCallbacks(WindZone::GetClassIDStatic(), &WindZone::RegisterClassInfo, nullptr, nullptr, nullptr);
}

// Writes into the player's service tables by reference, so calling it again just replaces the same
// entries. The scene and camera steps skip themselves when the scene or the render manager does
// not exist.
void InstallCameraFrameServices()
{
    // The modules' "graphics started" callbacks run at the end of the
    // engine's graphics start-up.
    GetPlayerRuntimeServices().runGraphicsCallbacks = [] { GetGlobalCallbacks().graphicsInitialized.Invoke(); };
    PlayerFrameServices& frame = GetPlayerFrameServices();
    frame.sceneVisibilityUpdate = []
    {
        if (Scene* scene = GetScenePtr())
            scene->UpdateVisibilityHistory();
    };
    frame.particlesEndUpdateAndPrepareRenderers = &EndParticleUpdateAndPrepareRenderers;
    frame.renderOffscreenCameras = []
    {
        if (HasRenderManager())
            GetRenderManager().RenderOffscreenCameras();
    };
    frame.renderOnscreenCameras = []
    {
        if (HasRenderManager())
            GetRenderManager().RenderCameras();
    };
    frame.sceneEndFrame = []
    {
        // Drops the scene's intermediate renderers, the node set that culling receives as
        // kNodeSetSceneIntermediate, so one frame's draws do not carry into the next.
        if (Scene* scene = GetScenePtr())
            scene->ClearIntermediateRenderers();
    };
}
