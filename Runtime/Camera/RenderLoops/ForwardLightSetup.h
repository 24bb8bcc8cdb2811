#pragma once

#include "Runtime/Core/Math/Rect.h"

struct ForwardLightSet;
struct VisibleLight;
class GfxDevice;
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
// The device's fixed-function lights: the first min(count, device limit)
// lights with their records' fades, the rest switched off.
void ApplyVertexLitLights(int count, const VisibleLight* const* lights);
// The scripts' vertex-light set-up: ambient at half the scene's, then every
// non-null light in order.
void ApplyVertexLights(Light* const* lights, int count);
// A light's screen rectangle (viewport units) in pixels of the viewport;
// the viewport's corner is added unless viewportRelative.
Rectf LightScissorRect(const Rectf& rect, const Rectf& viewport, bool viewportRelative);
void SetLightScissorRect(const Rectf& rect, const Rectf& viewport, bool viewportRelative, GfxDevice& device);
// enable 1 sets the pixel rectangle as the scissor, anything else turns it off.
void ApplyScissor(int enable, const int rect[4], GfxDevice& device);
