/*
 * Turns a light set or a single light into the shader constants, keywords and scissor that a draw
 * reads. The forward loop calls the base-light setter for a non-additive lit pass and the additive
 * setter once per pixel light, and both look up their constants through one shared table of ids.
 * Values go into global state and stay there until overwritten, so they must be set before the
 * pass that picks them up. The vertex-lit setters bypass those constants and program the device's
 * own light slots. The scissor helpers turn a light's screen rectangle into device pixels and
 * later restore the caller's state.
 */
#include "Runtime/Camera/RenderLoops/ForwardLightSetup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Ids of the built-in values and the keyword, resolved by name a single time so that the
// per-object setters below do no string lookups.
struct LightValueIDs
{
    int lightPos0, lightColor0, lightMatrix0;
    int posX, posY, posZ, atten;
    int vertexColor[4];
    int sh[7];
    int vertexLightOn;

    LightValueIDs()
    {
        vertexLightOn = ShaderKeywordFromName("VERTEXLIGHT_ON");
        lightPos0 = CameraBuiltinVector("_WorldSpaceLightPos0");
        lightColor0 = CameraBuiltinVector("_LightColor0");
        lightMatrix0 = CameraBuiltinMatrix("_LightMatrix0");
        posX = CameraBuiltinVector("korva_4LightPosX0");
        posY = CameraBuiltinVector("korva_4LightPosY0");
        posZ = CameraBuiltinVector("korva_4LightPosZ0");
        atten = CameraBuiltinVector("korva_4LightAtten0");
        const char* colors[4] = {"korva_LightColor0", "korva_LightColor1", "korva_LightColor2", "korva_LightColor3"};
        for (int i = 0; i < 4; ++i)
            vertexColor[i] = CameraBuiltinVector(colors[i]);
        // The order matters: SetSHConstants indexes channel ch as sh[ch] for the first three and
        // sh[3 + ch] for the next three, with the shared vector at 6.
        const char* names[7] = {"korva_SHAr", "korva_SHAg", "korva_SHAb", "korva_SHBr",
                                "korva_SHBg", "korva_SHBb", "korva_SHC"};
        for (int i = 0; i < 7; ++i)
            sh[i] = CameraBuiltinVector(names[i]);
    }
};

const LightValueIDs& LightValueIDsOnce()
{
    // A function-local static is built on the first call, not at program load, and the language
    // makes that first construction thread-safe.
    static const LightValueIDs ids;
    return ids;
}

// The light's backward axis (0, 0, -1) in world space: where directional
// light comes from.
Vector3f TowardsLight(const Light& light)
{
    return -light.GetWorldDirection();
}

// "_LightMatrix0", left as it was for a directional light without a cookie.
void ApplyLightMatrix(const Light& light)
{
    Matrix4x4f m;
    if (light.ComputeLightMatrix(light.GetWorldToLightMatrix(), m))
        SetBuiltinMatrix(LightValueIDsOnce().lightMatrix0, m);
}
} // namespace

// The coefficients are laid out coefficient by coefficient: coefficient k of
// channel c is sh[3k + c], as the forward light set, the deferred final pass
// and the light probes write them.
void SetSHConstants(const float sh[27])
{
    const LightValueIDs& ids = LightValueIDsOnce();
    // c is the square root of pi, the common divisor in the normalisation of the
    // spherical-harmonics basis.
    const float c = 1.7724539f;
    const float s3 = std::sqrt(3.0f), s5 = std::sqrt(5.0f), s15 = std::sqrt(15.0f);
    for (int ch = 0; ch < 3; ++ch)
    {
        float L[9];
        for (int k = 0; k < 9; ++k)
            L[k] = sh[3 * k + ch];
        // The basis function of L[6] is proportional to 3z² - 1. Its constant part is subtracted
        // here in w, next to the L[0] term, and its z² part goes into the third component of the
        // next vector, so the two must change together.
        SetBuiltinVector(ids.sh[ch], -s3 / (3 * c) * L[3], -s3 / (3 * c) * L[1], s3 / (3 * c) * L[2],
                         L[0] / (2 * c) - s5 / (16 * c) * L[6]);
        SetBuiltinVector(ids.sh[3 + ch], s15 / (8 * c) * L[4], -s15 / (8 * c) * L[5], 3 * s5 / (16 * c) * L[6],
                         -s15 / (8 * c) * L[7]);
    }
    // The last coefficient, k = 8, sits at sh[24] to sh[26], one entry per channel, so a single
    // vector serves all three colours.
    SetBuiltinVector(ids.sh[6], s15 / (16 * c) * sh[24], s15 / (16 * c) * sh[25], s15 / (16 * c) * sh[26], 1.0f);
}

void ApplyLightColor(const Light& light, float factor)
{
    const ColorRGBAf& c = light.GetFinalColor();
    SetBuiltinVector(LightValueIDsOnce().lightColor0, c.r * factor, c.g * factor, c.b * factor, c.a * factor);
}

void ApplyForwardBaseLights(const ForwardLightSet& set)
{
    const LightValueIDs& ids = LightValueIDsOnce();
    SetSHConstants(set.sh);
    float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
    ColorRGBAf colors[4] = {ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0),
                            ColorRGBAf(0, 0, 0, 0)};
    // The constants hold four lights, one per vector component. Further lights in the set are
    // dropped, and unused slots stay black with an attenuation of 1.
    const int count = set.vertexLightCount < 4 ? set.vertexLightCount : 4;
    const bool linear = GetEffectiveColorSpace() == 1;
    for (int k = 0; k < count; ++k)
    {
        const Light& L = *set.GetVertexLight(k)->light;
        float factor = 2.0f * L.GetIntensity();
        // The first vertex light takes the share that the last pixel light gives up: with a fade
        // of 0.25 the additive pass draws at 0.25 and this light at 0.75. This case wins over the
        // tail fade below when there is just one vertex light.
        if (k == 0 && set.lastPixelLightFade != 1.0f)
            factor *= 1.0f - set.lastPixelLightFade;
        else if (k == set.vertexLightCount - 1)
            factor *= set.lastVertexLightFade;
        ColorRGBAf c = L.GetColor();
        // Conversion comes before the factor, so intensity and fades scale the linear colour.
        if (linear)
            c = GammaToLinear(c);
        colors[k] = ColorRGBAf(c.r * factor, c.g * factor, c.b * factor, c.a * factor);
        const Vector3f& p = L.GetWorldPosition();
        x[k] = p.x;
        y[k] = p.y;
        z[k] = p.z;
        const float range = L.GetRange();
        // The falloff scales with the inverse square of the range: a range of 10 gives 0.25, and
        // at the range itself distance² times this value is 25. A zero range would divide by zero,
        // hence the fallback.
        atten[k] = range > 0.0f ? 25.0f / (range * range) : 1.0f;
    }
    // With the keyword off the vectors are not written and keep the previous object's values.
    if (count == 0)
        g_ShaderKeywords.Disable(ids.vertexLightOn);
    else
    {
        g_ShaderKeywords.Enable(ids.vertexLightOn);
        SetBuiltinVector(ids.posX, x[0], x[1], x[2], x[3]);
        SetBuiltinVector(ids.posY, y[0], y[1], y[2], y[3]);
        SetBuiltinVector(ids.posZ, z[0], z[1], z[2], z[3]);
        SetBuiltinVector(ids.atten, atten[0], atten[1], atten[2], atten[3]);
        for (int k = 0; k < 4; ++k)
            SetBuiltinVector(ids.vertexColor[k], colors[k].r, colors[k].g, colors[k].b, colors[k].a);
    }
    // Without a main light a black colour suffices; direction, matrix and light keyword are left
    // from the last light.
    if (!set.mainLight || !set.mainLight->light)
    {
        SetBuiltinVector(ids.lightColor0, 0, 0, 0, 0);
        return;
    }
    const Light& main = *set.mainLight->light;
    const Vector3f d = TowardsLight(main);
    SetBuiltinVector(ids.lightPos0, d.x, d.y, d.z, 0.0f);
    ApplyLightMatrix(main);
    main.ApplyLightKeyword();
    main.ApplyLightColorAndCookie(1.0f);
}

void ApplyForwardAddLight(const Light& light, float fade)
{
    const LightValueIDs& ids = LightValueIDsOnce();
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f d = TowardsLight(light);
        // The w component tells the shader how to read xyz: 0 marks a direction, 1 below a
        // position.
        SetBuiltinVector(ids.lightPos0, d.x, d.y, d.z, 0.0f);
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        SetBuiltinVector(ids.lightPos0, p.x, p.y, p.z, 1.0f);
    }
    ApplyLightMatrix(light);
    light.ApplyLightKeyword();
    light.ApplyLightColorAndCookie(fade);
}

void ApplyVertexLitLights(int count, const VisibleLight* const* lights)
{
    if (!IsGfxDevice())
        return;
    // A negative count becomes 0, which switches every device light off. The records are
    // dereferenced unchecked, so the first n must be non-null and carry a light.
    const int n = std::max(0, std::min(count, gGraphicsCaps.maxLights));
    for (int i = 0; i < n; ++i)
        lights[i]->light->ApplyVertexLight(i, lights[i]->fade);
    GetGfxDevice().DisableLightsFrom(n);
}

void ApplyVertexLights(Light* const* lights, int count)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf a = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBAf(0, 0, 0, 0);
    const float ambient[4] = {a.r * 0.5f, a.g * 0.5f, a.b * 0.5f, a.a};
    device.SetAmbientColor(ambient);
    // Slots are packed: for A, null, B the lights land in slots 0 and 1, and disabling starts at
    // 2.
    int next = 0;
    for (int i = 0; i < count; ++i)
        if (lights[i] && next < gGraphicsCaps.maxLights)
            lights[i]->ApplyVertexLight(next++, 1.0f);
    device.DisableLightsFrom(next);
}

Rectf LightScissorRect(const Rectf& rect, const Rectf& viewport, bool viewportRelative)
{
    // Position and size scale alike: x = 0.25 in a viewport 800 wide at x = 100 gives 200, or 300
    // once the corner is added.
    Rectf r(rect.x * viewport.width, rect.y * viewport.height, rect.width * viewport.width,
            rect.height * viewport.height);
    if (!viewportRelative)
    {
        r.x += viewport.x;
        r.y += viewport.y;
    }
    return r;
}

void SetLightScissorRect(const Rectf& rect, const Rectf& viewport, bool viewportRelative, GfxDevice& device)
{
    // A light's screen rectangle may reach far past the view (a large light
    // close to the camera) or be NaN: only its part inside the viewport can
    // be drawn, and keeping to it keeps the pixel conversion within range.
    const auto unit = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
    // The edges are clamped, not the width: x = -0.5 with width 1 becomes 0 to 0.5. In the lambda
    // 0 must stay the first argument of std::max, since that is what turns NaN into 0.
    const float x0 = unit(rect.x), y0 = unit(rect.y);
    const Rectf inside(x0, y0, unit(rect.x + rect.width) - x0, unit(rect.y + rect.height) - y0);
    const PixelRect p = FlipRectForDevice(RoundRectToPixels(LightScissorRect(inside, viewport, viewportRelative)));
    device.SetScissorRect(p.x, p.y, p.width, p.height);
}

// The rectangle is passed on as it is, without a flip, because the render loop hands back what it
// read from the device.
void ApplyScissor(int enable, const int rect[4], GfxDevice& device)
{
    if (enable == 1)
        device.SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
    else
        device.DisableScissor();
}
