/*
 * Holds a light's settings and derives from them what rendering uses: final colour, cone factors,
 * projected texture, shader keyword, light matrix and vertex-light record. Setters that affect
 * shading store a value and run UpdateDerivedValues, which also refreshes the halo and flare
 * through hooks installed from outside. The world pose is a cached copy of the transform's, read
 * by RefreshPose when an active light loads, when it joins the manager and when its transform
 * changes while listed. The Apply methods pass the cached results on to the shader globals and the
 * device.
 */
#include "Runtime/Camera/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(Light)

namespace
{
// All hooks start null, so each call below tests its hook first; without hooks a light simply gets
// no halo or flare.
LightEffectHooks s_EffectHooks = {};
const int kCookieCubemapClassID = 89;

// The unchecked cast relies on InitializeClass registering this handler for the Light class ID.
void LightTransformChanged(Object* receiver, int, MessageArgument&)
{
    static_cast<Light*>(receiver)->OnTransformChanged();
}
} // namespace

void SetLightEffectHooks(const LightEffectHooks& hooks)
{
    s_EffectHooks = hooks;
}

// Range 10 gives 0.25, so 1 / (1 + 0.25 * d * d) falls to 1/26 at the edge of the range.
float LightQuadraticAttenuation(float range)
{
    return 25.0f / (range * range);
}

// Takes x as squared distance over squared range, which makes 25 * x equal to
// LightQuadraticAttenuation times the squared distance. From x = 0.64, which is 80% of the range,
// a linear factor pulls the curve to exactly 0 at x = 1. At x = 0.82 that factor is 0.5, so 1 /
// 21.5 becomes about 0.023.
float LightAttenuationCurve(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64f)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * (1.0f - (x - 0.64f) / 0.36f);
}

Light::Light(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Light::~Light()
{
    // The manager may be absent when a light is destroyed, so its existence is tested before it is
    // fetched.
    if (IsInLightList() && HasLightManager())
        GetLightManager().RemoveLight(*this);
}

void Light::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &LightTransformChanged,
                           kTransformChanged.parameterClassID);
}

void Light::Reset()
{
    Super::Reset();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows.Reset();
    m_DrawHalo = false;
    m_RenderMode = kLightRenderAuto;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = kLightmappingAuto;
    // These are the cotangent and inverse cosine of 15 degrees, half the default spot angle above.
    // Change them together with that angle, since Reset does not call UpdateDerivedValues.
    m_CotanHalfSpotAngle = 3.7320508f;
    m_InvCosHalfSpotAngle = 1.0352762f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = m_Cookie.Dereference())
    {
        // A point light takes only a cubemap cookie, and the other types only a cookie that is not
        // a cubemap. A mismatch clears the reference instead of converting anything.
        const bool isCube = cookie->GetClassID() == kCookieCubemapClassID;
        if ((m_Type == kLightPoint) != isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetPixelWidth() != cookie->GetPixelHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    // The lower limit is the first argument of std::max, so a NaN setting becomes that limit. With
    // the arguments swapped NaN would pass through. The same holds for the limits below.
    m_Range = std::max(0.0f, m_Range);
    m_SpotAngle = std::min(179.0f, std::max(1.0f, m_SpotAngle));
    m_CookieSize = std::max(0.0f, m_CookieSize);
    m_Shadows.m_Bias = std::min(10.0f, std::max(0.0f, m_Shadows.m_Bias));
    m_Shadows.m_Softness = std::min(8.0f, std::max(1.0f, m_Shadows.m_Softness));
    m_Shadows.m_SoftnessFade = std::min(5.0f, std::max(0.1f, m_Shadows.m_SoftnessFade));
}

void Light::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 1) == 0 && GetEnabled() && IsGameObjectActive())
    {
        // The pose comes first because the halo and flare are placed from it.
        RefreshPose();
        UpdateHalo();
        UpdateFlare();
    }
    Invalidate();
    UpdateDerivedValues();
}

// The pose is read again here because OnTransformChanged does not refresh it while the light is
// unlisted, so the cached one may be stale.
void Light::AddToManager()
{
    RefreshPose();
    if (HasLightManager())
        GetLightManager().AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    if (IsInLightList() && HasLightManager())
        GetLightManager().RemoveLight(*this);
    if (m_HaloHandle != 0)
    {
        if (s_EffectHooks.removeHalo)
            s_EffectHooks.removeHalo(m_HaloHandle);
        // The handle is cleared even without a remove hook, so a second call does not release it
        // again. 0 means no halo, while for flares the empty value is -1.
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (s_EffectHooks.removeFlare)
            s_EffectHooks.removeFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::OnTransformChanged()
{
    if (IsInLightList())
    {
        RefreshPose();
        // The halo and flare follow the light through this call, so it has to come after the pose
        // is refreshed.
        UpdateDerivedValues();
    }
    Invalidate();
}

// Uses position and rotation but no scale, so scaling the object does not change the light's
// space. Without a game object or transform the previous pose stays.
void Light::RefreshPose()
{
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    if (!transform)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    m_WorldPosition = position;
    m_LightToWorld.SetTR(position, rotation);
    m_WorldToLight.SetInverseTR(position, rotation);
}

void Light::SetType(int type)
{
    m_Type = type;
    Invalidate();
    UpdateDerivedValues();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    Invalidate();
    UpdateDerivedValues();
}

void Light::SetIntensity(float intensity)
{
    // Limits the intensity to 0 through 8; NaN becomes 0.
    m_Intensity = std::min(8.0f, std::max(0.0f, intensity));
    Invalidate();
    UpdateDerivedValues();
}

void Light::SetRange(float range)
{
    // A range that is not above 0, NaN included, becomes 0, as the
    // consistency check makes it.
    m_Range = std::max(0.0f, range);
    Invalidate();
    UpdateDerivedValues();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    // The raw angle has to be limited before the derived values are computed: 200 becomes 179,
    // whereas an angle of 0 or 180 would bring the sine or cosine of the half angle to zero. The
    // check covers the other settings too, so it can also drop an unsuitable cookie.
    CheckConsistency();
    Invalidate();
    UpdateDerivedValues();
}

void Light::SetCookieSize(float size)
{
    m_CookieSize = size;
    CheckConsistency();
    Invalidate();
    UpdateDerivedValues();
}

Texture* Light::GetCookie() const
{
    return m_Cookie.Dereference();
}

void Light::SetCookie(Texture* cookie)
{
    const PPtr<Texture> reference(cookie);
    if (reference.GetInstanceID() == m_Cookie.GetInstanceID())
        return;
    m_Cookie = reference;
    // The check may reject the cookie just stored. A cubemap given to a spot light, for example,
    // is cleared, and UpdateDerivedValues then falls back to the default spot cookie.
    CheckConsistency();
    UpdateDerivedValues();
}

void Light::SetRenderMode(int mode)
{
    m_RenderMode = mode;
    Invalidate();
}

void Light::SetActuallyLightmapped(bool lightmapped)
{
    if (m_ActuallyLightmapped != lightmapped)
        Invalidate();
    m_ActuallyLightmapped = lightmapped;
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    UpdateHalo();
}

void Light::SetFlareID(int flareID)
{
    if (flareID == m_Flare.m_InstanceID)
        return;
    m_Flare.m_InstanceID = flareID;
    // An inactive light only stores the ID; AddToManager creates the flare later.
    if (GetEnabled() && IsGameObjectActive())
        UpdateFlare();
}

// A stored resolution of -1 defers to the current quality level, or to 0 when there are no quality
// settings.
int Light::GetShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().shadowResolution : 0;
}

// ComputeLightMatrix divides by the range of spot and point lights, and this test rules out ranges
// at or near zero. Other types have no range requirement.
bool Light::IsValidForRendering() const
{
    if (m_Type == kLightSpot && (m_Range < 0.001f || m_SpotAngle < 0.001f))
        return false;
    if (m_Type == kLightPoint && m_Range < 1e-8f)
        return false;
    return true;
}

// Chooses the texture, its kind and the keyword by type. The kind selects the branch in
// ComputeLightMatrix, and the keyword is an index into LightShaderIDs::keywords, so these numbers
// must change together. A type without a case keeps its previous three values but still gets a new
// colour and cone factors.
void Light::UpdateDerivedValues()
{
    Texture* cookie = m_Cookie.Dereference();
    switch (m_Type)
    {
    case kLightSpot:
    {
        // The light's own cookie comes first, then the render settings' default spot cookie, and
        // finally 0 for no texture.
        int texture = cookie ? cookie->GetInstanceID() : 0;
        if (!texture)
            if (RenderSettings* settings = GetRenderSettingsPtr())
                if (Object* spot = settings->GetDefaultSpotCookie())
                    texture = spot->GetInstanceID();
        m_LightTextureID = texture;
        m_LightTextureKind = 0;
        m_LightKeyword = 0;
        break;
    }
    case kLightDirectional:
        m_LightTextureID = cookie ? cookie->GetInstanceID() : 0;
        m_LightTextureKind = cookie ? 2 : 3;
        m_LightKeyword = cookie ? 2 : 1;
        break;
    case kLightPoint:
        // Without a cookie a point light projects the built-in attenuation
        // texture (none before graphics start-up).
        if (cookie)
            m_LightTextureID = cookie->GetInstanceID();
        else
        {
            Texture2D* attenuation = GetBuiltinAttenuationTexture();
            m_LightTextureID = attenuation ? attenuation->GetInstanceID() : 0;
        }
        m_LightTextureKind = 1;
        m_LightKeyword = cookie ? 4 : 3;
        break;
    default:
        break;
    }
    // The colour is converted before the intensity is applied, so intensity scales the result
    // linearly in the active colour space.
    const ColorRGBAf c = GammaToActiveColorSpace(m_Color);
    m_FinalColor = ColorRGBAf(c.r * m_Intensity, c.g * m_Intensity, c.b * m_Intensity, c.a * m_Intensity);
    const double h = double(m_SpotAngle) * 0.5 / 360.0 * 2.0 * 3.14159265358979323846;
    m_CotanHalfSpotAngle = float(std::cos(h) / std::sin(h));
    m_InvCosHalfSpotAngle = float(1.0 / std::cos(h));
    // The effects come last because the flare is drawn with the final colour computed above.
    UpdateHalo();
    UpdateFlare();
}

// Creates, updates or removes the halo so that it matches the current state, which makes repeated
// calls harmless. If the add hook yields no handle, the next call tries again.
void Light::UpdateHalo()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (m_DrawHalo && GetEnabled() && go && go->IsActiveInHierarchy())
    {
        RenderSettings* settings = GetRenderSettingsPtr();
        const float s = settings ? settings->GetHaloStrength() : 0.5f;
        if (m_HaloHandle == 0)
        {
            m_HaloHandle = s_EffectHooks.addHalo ? s_EffectHooks.addHalo() : 0;
            if (m_HaloHandle == 0)
                return;
        }
        // Halos use the unconverted colour, not m_FinalColor. Strength 0.5, intensity 2 and alpha
        // 0.5 give k = 0.5, and a range of 10 gives a halo size of 5.
        const float k = s * m_Intensity * m_Color.a;
        const ColorRGBA32 color =
            ColorRGBAf(m_Color.r * k, m_Color.g * k, m_Color.b * k, m_Color.a * k).ToColorRGBA32();
        if (s_EffectHooks.updateHalo)
            s_EffectHooks.updateHalo(m_HaloHandle, m_WorldPosition, color, s * m_Range, go->GetLayerMask());
    }
    else if (m_HaloHandle != 0)
    {
        if (s_EffectHooks.removeHalo)
            s_EffectHooks.removeHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    Korva::GameObject* go = GetGameObjectPtr();
    // An ID that no longer resolves counts as no flare, so a flare already shown is removed in the
    // branch below.
    if (m_Flare.m_InstanceID != 0 && IsInstanceIDResolvable(m_Flare.m_InstanceID) && GetEnabled() && go &&
        go->IsActiveInHierarchy())
    {
        // A directional light has no meaningful position, so its direction is passed instead and
        // the flag tells the hook how to read the vector.
        const bool infinite = m_Type == kLightDirectional;
        const Vector3f position = infinite ? GetWorldDirection() : m_WorldPosition;
        if (m_FlareHandle == -1)
        {
            m_FlareHandle = s_EffectHooks.addFlare ? s_EffectHooks.addFlare() : -1;
            if (m_FlareHandle == -1)
                return;
        }
        RenderSettings* settings = GetRenderSettingsPtr();
        if (s_EffectHooks.updateFlare)
            s_EffectHooks.updateFlare(m_FlareHandle, m_Flare.m_InstanceID, position, infinite,
                                      settings ? settings->GetFlareStrength() : 1.0f, m_FinalColor,
                                      settings ? settings->GetFlareFadeSpeed() : 3.0f, go->GetLayerMask(), 6);
    }
    else if (m_FlareHandle != -1)
    {
        if (s_EffectHooks.removeFlare)
            s_EffectHooks.removeFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// ---- what the shaders and the device get of the light

namespace
{
struct LightShaderIDs
{
    int keywords[5];
    int lightTexture0, lightColor0;
    LightShaderIDs()
    {
        // The order is fixed by the values UpdateDerivedValues gives m_LightKeyword: 0 for SPOT up
        // to 4 for POINT_COOKIE.
        const char* names[5] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE"};
        for (int i = 0; i < 5; ++i)
            keywords[i] = ShaderKeywordFromName(names[i]);
        FastPropertyName name;
        lightTexture0 = name.SetFromString("_LightTexture0");
        lightColor0 = CameraBuiltinVector("_LightColor0");
    }
};
const LightShaderIDs& ShaderIDs()
{
    // Built on first use, so the names are not looked up during static initialisation, before the
    // shader systems may be ready.
    static const LightShaderIDs ids;
    return ids;
}
} // namespace

void Light::ApplyLightKeyword() const
{
    // Keywords are global state. All five are turned off first, otherwise the previous light's
    // keyword would stay on beside this one.
    const LightShaderIDs& ids = ShaderIDs();
    for (int k : ids.keywords)
        g_ShaderKeywords.Disable(k);
    if (m_LightKeyword >= 0 && m_LightKeyword < 5)
        g_ShaderKeywords.Enable(ids.keywords[m_LightKeyword]);
}

void Light::ApplyLightColorAndCookie(float factor) const
{
    const LightShaderIDs& ids = ShaderIDs();
    const ColorRGBAf& c = m_FinalColor;
    SetBuiltinVector(ids.lightColor0, c.r * factor, c.g * factor, c.b * factor, c.a * factor);
    // When the ID is 0 or does not resolve, the global texture property keeps its earlier value.
    if (Texture* texture = m_LightTextureID ? PPtr<Texture>(m_LightTextureID).Dereference() : nullptr)
        Glimweave::GetGlobalProperties().SetTexture(ids.lightTexture0, texture);
}

// Builds the matrix from world space to light texture space for the kind set by
// UpdateDerivedValues. The rightmost factor applies first: world to light, then scale, then
// projection or offset. For a directional light without a cookie it returns false and leaves out
// untouched.
bool Light::ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    Matrix4x4f scale;
    switch (m_LightTextureKind)
    {
    case 0: // spot: the cone's projection over the range
    {
        const float inv = 1.0f / m_Range;
        scale.SetScale(Vector3f(inv, inv, inv));
        Matrix4x4f projection;
        projection.Get(3, 0) = 0.0f;
        projection.Get(3, 1) = 0.0f;
        // Makes w the full width of the cone at depth z, 2 * z * tan(half angle), so dividing by w
        // fits the cookie to the cone. At 30 degrees the factor is 2 / 3.732, about 0.536.
        projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        Matrix4x4f scaled;
        MultiplyMatrix4x4(&scale, &worldToLight, &scaled);
        MultiplyMatrix4x4(&projection, &scaled, &out);
        return true;
    }
    case 1: // point: the light's space over its range
    {
        // The result's length is the distance as a fraction of the range: with range 10, a point 5
        // units away has length 0.5.
        const float inv = 1.0f / m_Range;
        scale.SetScale(Vector3f(inv, inv, inv));
        MultiplyMatrix4x4(&scale, &worldToLight, &out);
        return true;
    }
    case 2: // directional cookie: tiled every cookie size, centred
    {
        // Depth is scaled to 0, so the cookie is the same all along the light's direction. The
        // offset puts its centre on the light's axis: with size 10, x = 0 maps to 0.5 and x = 5 to
        // 1.
        scale.SetScale(Vector3f(1.0f / m_CookieSize, 1.0f / m_CookieSize, 0.0f));
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f scaled;
        MultiplyMatrix4x4(&scale, &worldToLight, &scaled);
        MultiplyMatrix4x4(&translate, &scaled, &out);
        return true;
    }
    default:
        return false;
    }
}

void Light::FillVertexLightData(GfxVertexLight& out) const
{
    const Vector3f forward = m_LightToWorld.MultiplyVector3(Vector3f(0, 0, 1));
    // A position w of 1 marks a point in space and 0 a direction, and a spot angle of -1 marks a
    // light without a cone. Baked and unsupported types leave the position, direction, attenuation
    // and angle in out as the caller had them; colour, range and type are written in every case.
    switch (m_Type)
    {
    case kLightSpot:
        out.position[0] = m_WorldPosition.x;
        out.position[1] = m_WorldPosition.y;
        out.position[2] = m_WorldPosition.z;
        out.position[3] = 1.0f;
        out.spotDirection[0] = forward.x;
        out.spotDirection[1] = forward.y;
        out.spotDirection[2] = forward.z;
        out.spotDirection[3] = 0.0f;
        out.quadraticAttenuation = LightQuadraticAttenuation(m_Range);
        out.spotAngle = m_SpotAngle;
        break;
    case kLightDirectional:
        out.position[0] = forward.x;
        out.position[1] = forward.y;
        out.position[2] = forward.z;
        out.position[3] = 0.0f;
        out.spotDirection[0] = 1.0f;
        out.spotDirection[1] = out.spotDirection[2] = out.spotDirection[3] = 0.0f;
        out.quadraticAttenuation = 0.0f;
        out.spotAngle = -1.0f;
        break;
    case kLightPoint:
        out.position[0] = m_WorldPosition.x;
        out.position[1] = m_WorldPosition.y;
        out.position[2] = m_WorldPosition.z;
        out.position[3] = 1.0f;
        out.spotDirection[0] = 1.0f;
        out.spotDirection[1] = out.spotDirection[2] = out.spotDirection[3] = 0.0f;
        out.quadraticAttenuation = LightQuadraticAttenuation(m_Range);
        out.spotAngle = -1.0f;
        break;
    case kLightBaked:
        break;
    default:
        ErrorStringObject("Unsupported light type", GetInstanceID());
        break;
    }
    out.color = m_FinalColor;
    out.range = m_Range;
    out.type = m_Type;
}

void Light::ApplyVertexLight(int index, float factor)
{
    // The record is rebuilt only when it is marked out of date, so code that changes anything
    // FillVertexLightData reads must clear this flag.
    if (!m_VertexRecordCurrent)
    {
        FillVertexLightData(m_VertexRecord);
        m_VertexRecordCurrent = true;
    }
    // The factor goes into a copy so that the cached record stays unscaled for the next call.
    // Alpha is not multiplied by it.
    GfxVertexLight record = m_VertexRecord;
    record.color.r = m_FinalColor.r * factor;
    record.color.g = m_FinalColor.g * factor;
    record.color.b = m_FinalColor.b * factor;
    if (IsGfxDevice())
        GetGfxDevice().SetLight(index, record);
}
