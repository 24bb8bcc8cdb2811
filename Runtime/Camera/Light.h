#pragma once

#include <cstdint>

#include "Runtime/Camera/InstanceReference.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class Texture;

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightBaked = 3
};

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2
};

// The light's shadow settings as stored.
struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    void Reset() { *this = ShadowSettings(); }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// A layer mask as stored: one "m_Bits" word.
struct BitField
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

class Light;

// The halo and lens-flare modules keep their registrations for lights
// through these; without them a light has no halo or flare.
struct LightEffectHooks
{
    // Halo: add (returns a handle, 0 = none), update, remove.
    int (*addHalo)();
    void (*updateHalo)(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layers);
    void (*removeHalo)(int handle);
    // Flare: add (returns a handle, -1 = none), update, remove.
    int (*addFlare)();
    void (*updateFlare)(int handle, int flareID, const Vector3f& position, bool infinite, float strength,
                        const ColorRGBAf& color, float fadeSpeed, uint32_t layers, uint32_t ignoreLayers);
    void (*removeFlare)(int handle);
};
void SetLightEffectHooks(const LightEffectHooks& hooks);

// A light on a game object: its settings, checked and clamped, and the
// values the render loops read every frame (pose, final colour, spot terms,
// projected texture and shader keyword). While enabled on an active game
// object it is in the light manager's list.
class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, 108, "Light", false)
public:
    Light(MemLabel label, ObjectCreationMode mode);
    ~Light() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    // The light manager's links (both null outside the list).
    Light* m_ListPrev = nullptr;
    Light* m_ListNext = nullptr;
    bool IsInLightList() const { return m_ListNext != nullptr; }

    // Settings, with what each setter recomputes.
    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size);
    Texture* GetCookie() const;
    void SetCookie(Texture* cookie);
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetLightmappingMode() const { return m_Lightmapping; }
    void SetLightmappingMode(int mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool lightmapped);
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw);
    int GetFlareID() const { return m_Flare.m_InstanceID; }
    void SetFlareID(int flareID);
    ShadowSettings& GetShadowSettings() { return m_Shadows; }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    int GetShadows() const { return m_Shadows.m_Type; }
    void SetShadows(int type) { m_Shadows.m_Type = type; }
    int GetShadowResolution() const;

    // Derived values.
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    const Matrix4x4f& GetLightToWorldMatrix() const { return m_LightToWorld; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The light's forward axis (0, 0, 1) in world space.
    Vector3f GetWorldDirection() const { return m_LightToWorld.MultiplyVector3(Vector3f(0, 0, 1)); }
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    int GetLightTextureID() const { return m_LightTextureID; }
    int GetLightTextureKind() const { return m_LightTextureKind; }
    int GetLightKeyword() const { return m_LightKeyword; }
    bool IsVertexRecordCurrent() const { return m_VertexRecordCurrent; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    bool IsValidForRendering() const;

    // What the shaders and the device's vertex lights get of the light.
    // The light's own keyword among the five light keywords of the global set.
    void ApplyLightKeyword() const;
    // "_LightColor0" = final colour x factor; the projected texture, when it
    // resolves, as the global "_LightTexture0".
    void ApplyLightColorAndCookie(float factor) const;
    // "_LightMatrix0" from the world-to-light matrix; false (out untouched)
    // for a directional light without a cookie.
    bool ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    // The fixed-function record of the light.
    void FillVertexLightData(GfxVertexLight& out) const;
    // Hands the (cached) record, its colour x factor, to device light index.
    void ApplyVertexLight(int index, float factor);

    // 1 / (1 + d² × 25 / range²). Inline: the light selection takes it for
    // each light of each object.
    float AttenuationAt(float sqrDistance) const { return 1.0f / (1.0f + sqrDistance * 25.0f / (m_Range * m_Range)); }

    void UpdateDerivedValues();
    void UpdateHalo();
    void UpdateFlare();
    // Refreshes the cached world pose from the transform.
    void RefreshPose();
    void OnTransformChanged();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void Invalidate() { m_VertexRecordCurrent = false; }

    int32_t m_Type = kLightPoint;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    FlareReference m_Flare;
    int32_t m_RenderMode = kLightRenderAuto;
    BitField m_CullingMask;
    int32_t m_Lightmapping = kLightmappingAuto;

    Matrix4x4f m_WorldToLight;
    Matrix4x4f m_LightToWorld;
    Vector3f m_WorldPosition = Vector3f(0, 0, 0);
    ColorRGBAf m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    float m_CotanHalfSpotAngle = 3.7320508f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    int m_LightTextureID = 0;
    int m_LightTextureKind = 3;
    int m_LightKeyword = 1;
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
    bool m_VertexRecordCurrent = false;
    GfxVertexLight m_VertexRecord = {};
};

// 25 / range².
float LightQuadraticAttenuation(float range);
// The curve of the built-in attenuation texture over x = d² / range².
float LightAttenuationCurve(float x);

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800000);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}
