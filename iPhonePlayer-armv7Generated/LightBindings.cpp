/*
 * Backs the managed Light and LightProbeGroup. A property call resolves the wrapper through
 * LightSelf, then reads from or passes a value to the native light, converting enums, masks,
 * booleans and object references on the way. The pixel light count and the light query are not
 * tied to one light: they go to the quality settings and the light manager, and both cope with
 * these not being there. RegisterLightInternalCalls binds everything to the managed names and has
 * to run before scripts use them.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/Texture.h"

// The native halves of the managed Light and LightProbeGroup. The light's own
// setters clamp, invalidate and redo its set-up; these calls only resolve
// the light and pass the value.
namespace
{
// Asks for Light's class id, which is what the static_cast relies on. The callers below
// dereference the result at once and leave the failure case to the throwing lookup.
Light& LightSelf(ScriptingObjectPtr self)
{
    return *static_cast<Light*>(ScriptingObjectToObjectOrThrow(self, Light::GetClassIDStatic()));
}

int Light_get_type(ScriptingObjectPtr self)
{
    return LightSelf(self).GetType();
}
void Light_set_type(ScriptingObjectPtr self, int value)
{
    LightSelf(self).SetType(value);
}
void Light_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* value)
{
    *value = LightSelf(self).GetColor();
}
void Light_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    LightSelf(self).SetColor(*value);
}
float Light_get_intensity(ScriptingObjectPtr self)
{
    return LightSelf(self).GetIntensity();
}
void Light_set_intensity(ScriptingObjectPtr self, float value)
{
    LightSelf(self).SetIntensity(value);
}
int Light_get_shadows(ScriptingObjectPtr self)
{
    return LightSelf(self).GetShadows();
}
void Light_set_shadows(ScriptingObjectPtr self, int value)
{
    LightSelf(self).SetShadows(value);
}

// The shadow settings other than the type are plain fields.
#define LIGHT_SHADOW_FIELD(Name, Field)                                                                                \
    float Light_get_##Name(ScriptingObjectPtr self)                                                                    \
    {                                                                                                                  \
        return LightSelf(self).GetShadowSettings().Field;                                                              \
    }                                                                                                                  \
    void Light_set_##Name(ScriptingObjectPtr self, float value)                                                        \
    {                                                                                                                  \
        LightSelf(self).GetShadowSettings().Field = value;                                                             \
    }
// GetShadowSettings gives access to the light's own settings, so the setter's assignment changes
// the light itself. The value is stored as given, with no range check and no call to a setter of
// the light.
LIGHT_SHADOW_FIELD(shadowStrength, m_Strength)
LIGHT_SHADOW_FIELD(shadowBias, m_Bias)
LIGHT_SHADOW_FIELD(shadowSoftness, m_Softness)
LIGHT_SHADOW_FIELD(shadowSoftnessFade, m_SoftnessFade)
#undef LIGHT_SHADOW_FIELD

float Light_get_range(ScriptingObjectPtr self)
{
    return LightSelf(self).GetRange();
}
void Light_set_range(ScriptingObjectPtr self, float value)
{
    LightSelf(self).SetRange(value);
}
float Light_get_spotAngle(ScriptingObjectPtr self)
{
    return LightSelf(self).GetSpotAngle();
}
void Light_set_spotAngle(ScriptingObjectPtr self, float value)
{
    LightSelf(self).SetSpotAngle(value);
}
float Light_get_cookieSize(ScriptingObjectPtr self)
{
    return LightSelf(self).GetCookieSize();
}
void Light_set_cookieSize(ScriptingObjectPtr self, float value)
{
    LightSelf(self).SetCookieSize(value);
}
ScriptingObjectPtr Light_get_cookie(ScriptingObjectPtr self)
{
    Texture* cookie = LightSelf(self).GetCookie();
    // A light without a cookie gives the script null instead of asking for a wrapper.
    return cookie ? GetOrCreateManagedWrapper(cookie) : nullptr;
}
// The light must resolve or the call raises, but the cookie uses the lookup that may give null. In
// that case null is passed on, so the light ends up without a cookie.
void Light_set_cookie(ScriptingObjectPtr self, ScriptingObjectPtr cookie)
{
    Light& light = LightSelf(self);
    light.SetCookie(static_cast<Texture*>(ScriptingObjectToObject(cookie, Texture::GetClassIDStatic())));
}
// The light holds its flare as an instance id and not as a pointer, so the id is turned back into
// a managed object on each read.
ScriptingObjectPtr Light_get_flare(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(LightSelf(self).GetFlareID());
}

// Only a live engine object is taken as the flare; anything else clears it.
void Light_set_flare(ScriptingObjectPtr self, ScriptingObjectPtr flare)
{
    Light& light = LightSelf(self);
    NativeObject* native = ScriptingObjectToObject(flare, kClassIDObject);
    light.SetFlareID(native ? native->GetInstanceID() : 0);
}
int Light_get_renderMode(ScriptingObjectPtr self)
{
    return LightSelf(self).GetRenderMode();
}
void Light_set_renderMode(ScriptingObjectPtr self, int value)
{
    LightSelf(self).SetRenderMode(value);
}
MonoBoolean Light_get_alreadyLightmapped(ScriptingObjectPtr self)
{
    return LightSelf(self).GetActuallyLightmapped();
}
void Light_set_alreadyLightmapped(ScriptingObjectPtr self, MonoBoolean value)
{
    LightSelf(self).SetActuallyLightmapped(value != 0);
}
int Light_get_cullingMask(ScriptingObjectPtr self)
{
    // The casts keep all 32 bits in both directions. A script's -1 becomes 0xFFFFFFFF, every
    // layer, and reads back as -1.
    return int(LightSelf(self).GetCullingMask());
}
void Light_set_cullingMask(ScriptingObjectPtr self, int value)
{
    LightSelf(self).SetCullingMask(uint32_t(value));
}
// Takes no light: the count belongs to the current quality level and is shared by all lights. The
// level count is tested before GetCurrent, which needs a level to return; without settings or
// levels the answer is 0.
int Light_get_pixelLightCount()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().pixelLightCount : 0;
}
void Light_set_pixelLightCount(int value)
{
    // Without quality settings the value is dropped silently, and the getter goes on answering 0.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetPixelLightCount(value);
}

// The low 8 bits of the layer number the mask bit; 32 and above match nothing.
ScriptingArrayPtr Light_GetLights(int type, int layer)
{
    std::vector<Light*> lights;
    // Without a light manager the list stays empty and the script gets an array of length 0, not
    // null. For the mask, layer 260 becomes 260 & 0xFF = 4 and so asks for layer 4.
    if (HasLightManager())
        lights = GetLightManager().GetLights(type, layer & 0xFF);
    ScriptingClassPtr klass = GetMonoManager().GetClassForClassID(Light::GetClassIDStatic());
    ScriptingArrayPtr array = CreateScriptingArray(klass, lights.size());
    // The array is allocated at its final size first, then filled in the manager's order; a light
    // that has no managed wrapper yet gets one here.
    for (size_t i = 0; i < lights.size(); ++i)
        SetScriptingArrayElementObject(array, i, GetOrCreateManagedWrapper(lights[i]));
    return array;
}

// Light probes are not used on this device: the group keeps no positions.
ScriptingArrayPtr LightProbeGroup_get_probePositions(ScriptingObjectPtr)
{
    // An empty array and not null, so a script can read its length or loop over it without a test.
    return CreateScriptingArray(GetMonoManager().GetCommonClasses().vector3, 0);
}
// Accepts and ignores the positions, so reading them back after an assignment still gives an empty
// array.
void LightProbeGroup_set_probePositions(ScriptingObjectPtr, ScriptingArrayPtr) {}
} // namespace

// Fixes the Light class on both sides: get_range gives "KorvaEngine.Light::get_range" and
// Light_get_range.
#define LIGHT_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Light::" #method, Light_##method)

void RegisterLightInternalCalls()
{
    LIGHT_CALL(get_type);
    LIGHT_CALL(set_type);
    LIGHT_CALL(INTERNAL_get_color);
    LIGHT_CALL(INTERNAL_set_color);
    LIGHT_CALL(get_intensity);
    LIGHT_CALL(set_intensity);
    LIGHT_CALL(get_shadows);
    LIGHT_CALL(set_shadows);
    LIGHT_CALL(get_shadowStrength);
    LIGHT_CALL(set_shadowStrength);
    LIGHT_CALL(get_shadowBias);
    LIGHT_CALL(set_shadowBias);
    LIGHT_CALL(get_shadowSoftness);
    LIGHT_CALL(set_shadowSoftness);
    LIGHT_CALL(get_shadowSoftnessFade);
    LIGHT_CALL(set_shadowSoftnessFade);
    LIGHT_CALL(get_range);
    LIGHT_CALL(set_range);
    LIGHT_CALL(get_spotAngle);
    LIGHT_CALL(set_spotAngle);
    LIGHT_CALL(get_cookieSize);
    LIGHT_CALL(set_cookieSize);
    LIGHT_CALL(get_cookie);
    LIGHT_CALL(set_cookie);
    LIGHT_CALL(get_flare);
    LIGHT_CALL(set_flare);
    LIGHT_CALL(get_renderMode);
    LIGHT_CALL(set_renderMode);
    LIGHT_CALL(get_alreadyLightmapped);
    LIGHT_CALL(set_alreadyLightmapped);
    LIGHT_CALL(get_cullingMask);
    LIGHT_CALL(set_cullingMask);
    LIGHT_CALL(get_pixelLightCount);
    LIGHT_CALL(set_pixelLightCount);
    LIGHT_CALL(GetLights);
    // Written out in full because LIGHT_CALL can only name members of Light.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightProbeGroup::get_probePositions",
                                     LightProbeGroup_get_probePositions);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightProbeGroup::set_probePositions",
                                     LightProbeGroup_set_probePositions);
}

#undef LIGHT_CALL
