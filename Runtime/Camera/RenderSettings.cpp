#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GlobalTextureProperties.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

namespace
{
const int kTexture2DClassID = 28;
const int kLightClassID = 108;
} // namespace

// The current fog mode is the one every pass without a fog mode of its own
// draws with, so it is kept in the shader system's own value.
int GetCurrentFogMode()
{
    return Glimweave::g_SceneFogMode;
}

RenderSettings::RenderSettings(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

void RenderSettings::InitializeClass()
{
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    InitializeLightManager();
}

void RenderSettings::CleanupClass()
{
    CleanupLightManager();
}

void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_SpotCookie = Texture2DReference();
    m_HaloTexture = Texture2DReference();
    m_SkyboxMaterial = MaterialReference();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::min(1.0f, std::max(0.0f, m_FogDensity));
    m_HaloStrength = std::min(1.0f, std::max(0.0f, m_HaloStrength));
}

void RenderSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The loader runs no consistency pass of its own: a stored fog density
    // that is not a number or lies outside [0, 1] would otherwise reach the
    // shaders as it is and fog the whole screen, the GUI included.
    CheckConsistency();
    // The built-in textures exist once graphics have started.
    if (Texture2D* attenuation = GetBuiltinAttenuationTexture())
        SetGlobalTextureProperty("_LightTextureB0", attenuation);
    ApplyFog();
    ApplyHaloTexture();
    if (IsGfxDevice())
        GetGfxDevice().DisableLightsFrom(0);
    if ((mode & 1) == 0)
        RefreshLights();
}

void RenderSettings::ApplyFog()
{
    const int mode = m_Fog ? m_FogMode : 0;
    Glimweave::g_SceneFogMode = mode;
    const float start = mode ? m_LinearFogStart : 10000.0f;
    const float end = mode ? m_LinearFogEnd : 20000.0f;
    const float density = mode ? m_FogDensity : 0.0f;
    static const int fogStart = CameraBuiltinVector("korva_FogStart");
    static const int fogEnd = CameraBuiltinVector("korva_FogEnd");
    static const int fogDensity = CameraBuiltinVector("korva_FogDensity");
    static const int fogColor = CameraBuiltinVector("korva_FogColor");
    SetBuiltinVector(fogStart, start, start, start, start);
    SetBuiltinVector(fogEnd, end, end, end, end);
    SetBuiltinVector(fogDensity, density, density, density, density);
    const ColorRGBAf c = GammaToActiveColorSpace(m_FogColor);
    SetBuiltinVector(fogColor, c.r, c.g, c.b, c.a);
}

void RenderSettings::ApplyHaloTexture()
{
    Texture2D* halo = m_HaloTexture.m_InstanceID ? PPtr<Texture2D>(m_HaloTexture.m_InstanceID).Dereference() : nullptr;
    if (!halo)
        halo = GetBuiltinHaloTexture();
    if (halo)
        SetGlobalTextureProperty("_HaloFalloff", halo);
}

void RenderSettings::RefreshLights()
{
    dynamic_array<Object*> lights(kMemTempAlloc);
    FindObjectsOfClass(kLightClassID, &lights, false);
    for (Object* object : lights)
    {
        Light* light = static_cast<Light*>(object);
        light->UpdateHalo();
        light->UpdateFlare();
    }
}

ColorRGBAf RenderSettings::GetAmbientLightInActiveColorSpace() const
{
    return GammaToActiveColorSpace(m_AmbientLight);
}

void RenderSettings::SetupAmbient()
{
    if (!IsGfxDevice())
        return;
    const ColorRGBAf c = GetAmbientLightInActiveColorSpace();
    const float rgba[4] = {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f};
    GetGfxDevice().SetAmbientColor(rgba);
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

Object* RenderSettings::GetDefaultSpotCookie()
{
    if (Object* cookie = ObjectFromInstanceID(m_SpotCookie.m_InstanceID))
        return cookie;
    if (m_BuiltinSpotCookieID)
        if (Object* cookie = ObjectFromInstanceID(m_BuiltinSpotCookieID))
            return cookie;
    Object* builtin = GetBuiltinResourceManager().GetResource(kTexture2DClassID, "Soft.psd");
    m_BuiltinSpotCookieID = builtin ? builtin->GetInstanceID() : 0;
    return builtin;
}

void RenderSettings::SetFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFog();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFog();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    ApplyFog();
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    RefreshLights();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshLights();
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    RefreshLights();
}

RenderSettings* GetRenderSettingsPtr()
{
    return CastToClass<RenderSettings>(GetGameManagerOrNull(kRenderSettings));
}
