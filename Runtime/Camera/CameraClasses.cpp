#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/CameraClasses.h"

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDrawServices.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneSettings.h"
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
    if (!camera)
        return false;
    const PixelRect rect = RoundRectToPixels(camera->GetPixelRect());
    *width = rect.width;
    *height = rect.height;
    return true;
}
} // namespace

void RegisterCameraClasses()
{
    GraphicsSettingsClassHooks graphics;
    graphics.initialize = &InitializeRenderManager;
    graphics.cleanup = &CleanupRenderManager;
    SetGraphicsSettingsClassHooks(graphics);
    InstallCameraDrawServices();
    SetCurrentCameraPixelSizeFunction(&CurrentCameraPixelSize);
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
    // What light culling asks of the scene's lightmaps and probes.
    LightmapQueries lightmaps;
    lightmaps.lightmapsMode = []
    {
        LightmapSettings* settings = GetLightmapSettings();
        return settings ? settings->GetLightmapsMode() : 0;
    };
    lightmaps.hasLightProbes = []
    {
        LightProbes* probes = GetLightProbes();
        return probes && probes->GetCellCount() > 0;
    };
    SetLightmapQueries(lightmaps);
    InstallSkyboxHooks();
    RegisterClassCallbacks(RenderSettings::GetClassIDStatic(), &RenderSettings::RegisterClassInfo,
                           &RenderSettings::InitializeClass, nullptr, &RenderSettings::CleanupClass);
    RegisterClassCallbacks(SceneSettings::GetClassIDStatic(), &SceneSettings::RegisterClassInfo,
                           &SceneSettings::InitializeClass, nullptr, &SceneSettings::CleanupClass);
}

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
    frame.particlesEndUpdateAndPrepareRenderers = &PrepareRenderersForFrame;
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
        if (Scene* scene = GetScenePtr())
            scene->ClearIntermediateRenderers();
    };
}
