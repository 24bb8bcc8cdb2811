#include "Runtime/Textures/TextureClasses.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GLES/TextureUploadGLES20.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/DXTDecoder.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/VideoTexture.h"

namespace
{
void (*s_PreviousGraphicsInitializations)() = nullptr;

// The built-in textures are made once the graphics device is up, after any
// class graphics initialisation registered before this module.
void InitializeTexturesForGraphics()
{
    if (s_PreviousGraphicsInitializations)
        s_PreviousGraphicsInitializations();
    InitializeBuiltinTextures();
}
} // namespace

void RegisterTextureClasses()
{
    RegisterClassCallbacks(Texture::GetClassIDStatic(), &Texture::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Texture2D::GetClassIDStatic(), &Texture2D::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Cubemap::GetClassIDStatic(), &Cubemap::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Texture3D::GetClassIDStatic(), &Texture3D::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RenderTexture::GetClassIDStatic(), &RenderTexture::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(LightmapSettings::GetClassIDStatic(), &LightmapSettings::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Sprite::GetClassIDStatic(), &Sprite::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterVideoTextureClasses();
    RegisterClassCallbacks(LightProbeGroup::GetClassIDStatic(), &LightProbeGroup::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    // The device decodes the levels it cannot sample through the texture
    // subsystem's block decoders.
    SetDecompressTextureBlocksFunction(&DecodeTextureLevelForDevice);
    // Textures the loading thread queued are uploaded at the start of each
    // integration step, before their objects are integrated.
    PersistentManager::SetIntegrationStepCallback(&Texture2D::ProcessPendingUploads);
    PlayerRuntimeServices& services = GetPlayerRuntimeServices();
    if (services.runClassGraphicsInitializations != &InitializeTexturesForGraphics)
    {
        s_PreviousGraphicsInitializations = services.runClassGraphicsInitializations;
        services.runClassGraphicsInitializations = &InitializeTexturesForGraphics;
    }
    // The engine's temporary render-texture pool, aged once per frame.
    CreateTempRenderTexturePool();
    GetPlayerFrameServices().renderTexturePoolUpdate = []
    {
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->CollectUnused(15);
    };
    // At shutdown the pooled textures go with the other objects (under the
    // object table's lock), and the pool itself after the renderer state.
    services.releasePooledRenderTextures = []
    {
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->DestroyAll();
    };
    services.releaseRenderTexturePool = &DestroyTempRenderTexturePool;
}
