/*
 * Turns the lights chosen for an object into the values its shaders read. The base call uploads
 * the spherical harmonics, up to four vertex lights and the main light; the additive call
 * overwrites the light position, matrix and colour for one pixel light. Both write the same
 * built-in values, so each must run just before the draw that needs it.
 */
#include "Runtime/Camera/ForwardLightSetup.h"

#include <cmath>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/ForwardLightSet.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"

namespace
{
struct LightValueIDs
{
    int lightPos0, lightColor0, lightMatrix0;
    int posX, posY, posZ, atten;
    int vertexColor[4];
    int sh[7];

    LightValueIDs()
    {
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
        const char* names[7] = {"korva_SHAr", "korva_SHAg", "korva_SHAb", "korva_SHBr",
                                "korva_SHBg", "korva_SHBb", "korva_SHC"};
        for (int i = 0; i < 7; ++i)
            sh[i] = CameraBuiltinVector(names[i]);
    }
};

const LightValueIDs& IDs()
{
    static const LightValueIDs ids;
    return ids;
}

// The light's backward axis (0, 0, -1) in world space: where directional
// light comes from.
Vector3f TowardsLight(const Light& light)
{
    return -light.GetWorldDirection();
}
} // namespace

void SetSHConstants(const float sh[27])
{
    const LightValueIDs& ids = IDs();
    const float c = 1.7724539f;
    const float s3 = std::sqrt(3.0f), s5 = std::sqrt(5.0f), s15 = std::sqrt(15.0f);
    // Each channel owns nine consecutive coefficients. The first vector takes the linear terms in
    // x, y, z and the constant in w: with L[0] = 1 and the rest 0, w is 1 / (2 * 1.7724539), about
    // 0.282.
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* L = sh + 9 * ch;
        SetBuiltinVector(ids.sh[ch], -s3 / (3 * c) * L[3], -s3 / (3 * c) * L[1], s3 / (3 * c) * L[2],
                         L[0] / (2 * c) - s5 / (16 * c) * L[6]);
        // L[6] scales 3zz - 1: the 3zz part sits here, and the -1 is already folded into w above,
        // so the two factors must change together.
        SetBuiltinVector(ids.sh[3 + ch], s15 / (8 * c) * L[4], -s15 / (8 * c) * L[5], 3 * s5 / (16 * c) * L[6],
                         -s15 / (8 * c) * L[7]);
    }
    // Entry 8 of each channel: 8, 9 + 8 = 17 and 18 + 8 = 26.
    SetBuiltinVector(ids.sh[6], s15 / (16 * c) * sh[8], s15 / (16 * c) * sh[17], s15 / (16 * c) * sh[26], 1.0f);
}

void ApplyLightColor(const Light& light, float factor)
{
    const ColorRGBAf& c = light.GetFinalColor();
    SetBuiltinVector(IDs().lightColor0, c.r * factor, c.g * factor, c.b * factor, c.a * factor);
}

void ApplyForwardBaseLights(const ForwardLightSet& set)
{
    const LightValueIDs& ids = IDs();
    SetSHConstants(set.sh);
    // The four slots are uploaded together, so those past the count stay black with an attenuation
    // of 1.
    float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
    ColorRGBAf colors[4] = {ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0),
                            ColorRGBAf(0, 0, 0, 0)};
    const int count = set.vertexLightCount < 4 ? set.vertexLightCount : 4;
    const bool linear = GetEffectiveColorSpace() == 1;
    for (int k = 0; k < count; ++k)
    {
        const Light& L = *set.GetVertexLight(k)->light;
        float factor = 2.0f * L.GetIntensity();
        // The first vertex light gets what the last pixel light's fade leaves over: at a fade of
        // 0.25 the additive pass draws with 0.25 and this slot with 0.75. This case comes first,
        // so a lone vertex light then skips lastVertexLightFade.
        if (k == 0 && set.lastPixelLightFade != 1.0f)
            factor *= 1.0f - set.lastPixelLightFade;
        else if (k == set.vertexLightCount - 1)
            factor *= set.lastVertexLightFade;
        ColorRGBAf c = L.GetColor();
        // Converted before scaling, so intensity and fades multiply linear values.
        if (linear)
            c = GammaToLinear(c);
        colors[k] = ColorRGBAf(c.r * factor, c.g * factor, c.b * factor, c.a * factor);
        const Vector3f& p = L.GetWorldPosition();
        x[k] = p.x;
        y[k] = p.y;
        z[k] = p.z;
        const float range = L.GetRange();
        // A range of 10 gives 25 / 100 = 0.25; a range of zero takes 1 and avoids the division.
        atten[k] = range > 0.0f ? 25.0f / (range * range) : 1.0f;
    }
    if (count > 0)
    {
        SetBuiltinVector(ids.posX, x[0], x[1], x[2], x[3]);
        SetBuiltinVector(ids.posY, y[0], y[1], y[2], y[3]);
        SetBuiltinVector(ids.posZ, z[0], z[1], z[2], z[3]);
        SetBuiltinVector(ids.atten, atten[0], atten[1], atten[2], atten[3]);
        for (int k = 0; k < 4; ++k)
            SetBuiltinVector(ids.vertexColor[k], colors[k].r, colors[k].g, colors[k].b, colors[k].a);
    }
    if (!set.mainLight || !set.mainLight->light)
    {
        SetBuiltinVector(ids.lightColor0, 0, 0, 0, 0);
        return;
    }
    const Light& main = *set.mainLight->light;
    const Vector3f d = TowardsLight(main);
    // w = 0 marks a direction, where ApplyForwardAddLight uses w = 1 for a position. The main
    // light's type is not checked here: it is taken as directional.
    SetBuiltinVector(ids.lightPos0, d.x, d.y, d.z, 0.0f);
    SetBuiltinMatrix(ids.lightMatrix0, main.GetWorldToLightMatrix());
    ApplyLightColor(main, 1.0f);
}

void ApplyForwardAddLight(const Light& light, float fade)
{
    const LightValueIDs& ids = IDs();
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f d = TowardsLight(light);
        SetBuiltinVector(ids.lightPos0, d.x, d.y, d.z, 0.0f);
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        SetBuiltinVector(ids.lightPos0, p.x, p.y, p.z, 1.0f);
    }
    SetBuiltinMatrix(ids.lightMatrix0, light.GetWorldToLightMatrix());
    ApplyLightColor(light, fade);
}
