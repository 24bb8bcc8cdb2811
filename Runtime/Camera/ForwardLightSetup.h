#pragma once

struct ForwardLightSet;
class Light;

// The shader values of one object's base-pass lights: SH, vertex lights and
// the main directional light.
void ApplyForwardBaseLights(const ForwardLightSet& set);
// The shader values of one additive pixel light.
void ApplyForwardAddLight(const Light& light, float fade);
// The seven SH vectors from 27 coefficients (9 per colour channel).
void SetSHConstants(const float sh[27]);
// "_LightColor0" = the light's final colour x factor.
void ApplyLightColor(const Light& light, float factor);
