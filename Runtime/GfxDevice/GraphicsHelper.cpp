/*
 * Decides for each state call whether property references are looked up now or handed on as they
 * are. Every setter asks the current device whether it is recording: if so, the references and the
 * sheet go to the matching Record call, otherwise ResolveValue and ResolveColor turn them into
 * numbers first. Both resolvers read the callbacks installed with SetGpuProgramPropertyServices,
 * so values that come from properties are zero until those are set.
 */
#include "Runtime/GfxDevice/GraphicsHelper.h"

#include "Runtime/GfxDevice/GpuProgram.h"

namespace GraphicsHelper
{
// An id of -1 marks a literal, which is returned without touching the sheet. Any other id,
// negative or not, goes to the callback.
float ResolveValue(const ShaderPropertyValueRef& ref, const Glimweave::PropertySheet* sheet)
{
    if (ref.propertyID == -1)
        return ref.value;
    const GpuProgramPropertyServices& services = GetGpuProgramPropertyServices();
    return services.findValue ? services.findValue(sheet, ref.propertyID) : 0.0f;
}

// A property for the whole colour wins over the four channel references, which are then ignored.
// Without one, each channel resolves on its own, so a literal red of 0.5 can be combined with an
// alpha read from a property.
ColorRGBAf ResolveColor(const ShaderColorValueRef& ref, const Glimweave::PropertySheet* sheet)
{
    if (ref.colorPropertyID != -1)
    {
        // Stays at zero, alpha included, when no vector callback is installed.
        float v[4] = {0, 0, 0, 0};
        const GpuProgramPropertyServices& services = GetGpuProgramPropertyServices();
        if (services.findVector)
            services.findVector(sheet, ref.colorPropertyID, v);
        return ColorRGBAf(v[0], v[1], v[2], v[3]);
    }
    return ColorRGBAf(ResolveValue(ref.r, sheet), ResolveValue(ref.g, sheet), ResolveValue(ref.b, sheet),
                      ResolveValue(ref.a, sheet));
}

void SetBlendState(const DeviceBlendState* state, const ShaderPropertyValueRef& alphaRef,
                   const Glimweave::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    // A recording device must not get a resolved number here, since that would fix the value at
    // recording time instead of leaving the lookup to the device.
    if (device.IsRecording())
        device.RecordSetBlendState(state, alphaRef, sheet);
    else
        device.SetBlendState(state, ResolveValue(alphaRef, sheet));
}

void SetMaterialColors(const ShaderColorValueRef& ambient, const ShaderColorValueRef& diffuse,
                       const ShaderColorValueRef& specular, const ShaderColorValueRef& emission,
                       const ShaderPropertyValueRef& shininess, const Glimweave::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
        device.RecordSetMaterial(ambient, diffuse, specular, emission, shininess, sheet);
    else
        device.SetMaterialColors(ResolveColor(ambient, sheet), ResolveColor(diffuse, sheet),
                                 ResolveColor(specular, sheet), ResolveColor(emission, sheet),
                                 ResolveValue(shininess, sheet));
}

void SetColor(const ShaderColorValueRef& color, const Glimweave::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
        device.RecordSetColor(color, sheet);
    else
        device.SetColor(ResolveColor(color, sheet));
}

void EnableFog(int fogMode, const ShaderPropertyValueRef& start, const ShaderPropertyValueRef& end,
               const ShaderPropertyValueRef& density, const ShaderColorValueRef& color,
               const Glimweave::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordEnableFog(fogMode, start, end, density, color, sheet);
        return;
    }
    // The fog mode is no property reference and passes through unchanged on both paths. Start, end
    // and density resolve separately, so a literal start of 10 can go with an end taken from the
    // sheet.
    FogParams fog;
    fog.mode = fogMode;
    fog.color = ResolveColor(color, sheet);
    fog.start = ResolveValue(start, sheet);
    fog.end = ResolveValue(end, sheet);
    fog.density = ResolveValue(density, sheet);
    device.EnableFog(fog);
}
} // namespace GraphicsHelper
