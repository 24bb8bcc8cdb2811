#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

// Sets the render states whose values may come from material properties: a
// recording device gets the references unresolved, any other device the
// values resolved against the sheet (through the property services of the
// program parameter tables).
namespace GraphicsHelper
{
float ResolveValue(const ShaderPropertyValueRef& ref, const Glimweave::PropertySheet* sheet);
ColorRGBAf ResolveColor(const ShaderColorValueRef& ref, const Glimweave::PropertySheet* sheet);

void SetBlendState(const DeviceBlendState* state, const ShaderPropertyValueRef& alphaRef,
                   const Glimweave::PropertySheet* sheet);
void SetMaterialColors(const ShaderColorValueRef& ambient, const ShaderColorValueRef& diffuse,
                       const ShaderColorValueRef& specular, const ShaderColorValueRef& emission,
                       const ShaderPropertyValueRef& shininess, const Glimweave::PropertySheet* sheet);
void SetColor(const ShaderColorValueRef& color, const Glimweave::PropertySheet* sheet);
void EnableFog(int fogMode, const ShaderPropertyValueRef& start, const ShaderPropertyValueRef& end,
               const ShaderPropertyValueRef& density, const ShaderColorValueRef& color,
               const Glimweave::PropertySheet* sheet);
} // namespace GraphicsHelper
