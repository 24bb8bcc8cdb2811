/*
 * Converts colour components between gamma and linear space with a straight segment near zero and
 * power curves above it, the colour overloads applying the scalar form to r, g and b.
 */
#include "Runtime/Core/Math/ColorSpaceConversion.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"

namespace
{
float LinearToGammaExponent()
{
    const uint32_t bits = 0x3ED55476u;
    float exponent;
    std::memcpy(&exponent, &bits, sizeof(exponent));
    return exponent;
}
} // namespace

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.4f);
}

float LinearToGammaSpace(float value)
{
    // Negative input gives 0 here, while GammaToLinearSpace divides it by 12.92, so negative
    // values do not survive a round trip.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    static const float exponent = LinearToGammaExponent();
    const float p = std::pow(value, exponent);
    // At 1 both branches give 1 (1.055 - 0.055), so the curve has no step.
    return value <= 1.0f ? 1.055f * p - 0.055f : p;
}

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& color)
{
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

ColorRGBAf LinearToGammaSpace(const ColorRGBAf& color)
{
    return ColorRGBAf(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b), color.a);
}

bool IsLinearColorSpaceActive()
{
    return GetEffectiveColorSpace() == 1;
}
