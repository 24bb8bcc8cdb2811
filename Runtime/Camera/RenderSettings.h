#pragma once

#include <cstdint>

#include "Runtime/Camera/InstanceReference.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"

// The scene's lighting environment: fog, ambient light, the sky material,
// halo and flare strengths, the halo texture and the default spot cookie.
// It pushes the fog and ambient state to the device whenever they change.
class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104, "RenderSettings", false)
public:
    RenderSettings(MemLabel label, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    void ApplyFog();
    void ApplyHaloTexture();
    void RefreshLights();
    void SetupAmbient();
    ColorRGBAf GetAmbientLightInActiveColorSpace() const;
    float CalcFogFactor(float distance) const;
    // The scene's spot cookie, else the built-in "Soft.psd" (looked up once
    // it exists), else null.
    Object* GetDefaultSpotCookie();

    bool GetFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    int GetSkyboxMaterialID() const { return m_SkyboxMaterial.m_InstanceID; }
    int GetHaloTextureID() const { return m_HaloTexture.m_InstanceID; }

    void SetFog(bool fog);
    void SetFogMode(int mode);
    void SetFogColor(const ColorRGBAf& color);
    void SetFogDensity(float density);
    void SetLinearFogStart(float start);
    void SetLinearFogEnd(float end);
    void SetAmbientLight(const ColorRGBAf& color);
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetFlareFadeSpeed(float speed);
    void SetSkyboxMaterialID(int materialID) { m_SkyboxMaterial.m_InstanceID = materialID; }
    void SetSpotCookieID(int textureID) { m_SpotCookie.m_InstanceID = textureID; }

private:
    ColorRGBAf m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = 3;
    ColorRGBAf m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    Texture2DReference m_SpotCookie;
    Texture2DReference m_HaloTexture;
    MaterialReference m_SkyboxMaterial;
    int m_BuiltinSpotCookieID = 0;
};

RenderSettings* GetRenderSettingsPtr();
// The fog mode in force for passes that set none of their own: the scene's
// mode while fog is on, else 0.
int GetCurrentFogMode();

template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 0x800);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}
