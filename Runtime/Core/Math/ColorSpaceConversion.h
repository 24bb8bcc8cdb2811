#pragma once

#include "Runtime/Core/Math/Color.h"

// Conversions between colours as authored (gamma space) and the linear values
// the renderer works with when the player runs in linear colour space. Only
// r, g and b are converted; alpha is coverage, never a light level.

// One component, gamma to linear (the sRGB curve; values at or above 1 follow
// the power curve alone so that overbright colours stay overbright).
float GammaToLinearSpace(float value);
// One component, linear to gamma. The exponent is the single-precision value
// 0.41666 (not 1/2.4), so a round trip is exact only to about 1e-5.
float LinearToGammaSpace(float value);

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& color);
ColorRGBAf LinearToGammaSpace(const ColorRGBAf& color);

// Whether colours are converted at all: the player settings select linear
// colour space (GetEffectiveColorSpace answers 1).
bool IsLinearColorSpaceActive();
