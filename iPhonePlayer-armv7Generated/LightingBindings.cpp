// The native halves of the managed Gradient (a script-owned colour
// gradient) and LightmapSettings (the level's lightmap settings manager).

#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/ScriptOwnedRecords.h"

namespace
{
static_assert(sizeof(GradientColorKey) == 20 && sizeof(GradientAlphaKey) == 8,
              "gradient keys cross as the managed key records");

ScriptOwnedRecords<Gradient> s_Gradients;

Gradient& SelfGradient(ScriptingObjectPtr self)
{
    Gradient* gradient = s_Gradients.Find(self);
    if (!gradient)
        RaiseNullReferenceException("%s", "");
    return *gradient;
}

void Gradient_Init(ScriptingObjectPtr self)
{
    s_Gradients.Adopt(RequireNonNull(self), new Gradient);
}

// The handle is cleared with the release, so a second one frees nothing.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    if (Gradient* gradient = s_Gradients.Release(self))
    {
        s_Gradients.Forget(gradient);
        delete gradient;
    }
}

ColorRGBAf Gradient_Evaluate(ScriptingObjectPtr self, float time)
{
    const ColorRGBA32 c = SelfGradient(self).Evaluate(time);
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Null or more than eight keys are refused with an error; null is returned
// then and the keys stay as they were.
template <typename Key>
const Key* CheckedKeys(ScriptingArrayPtr keys, const char* nullMessage, const char* tooManyFormat, int* count)
{
    if (!keys)
    {
        ErrorString(nullMessage);
        return nullptr;
    }
    *count = GetScriptingArrayLength(keys);
    if (*count > Gradient::kMaxKeys)
    {
        ErrorString(FormatString(tooManyFormat, int(Gradient::kMaxKeys), *count).c_str());
        return nullptr;
    }
    return (const Key*)ScriptingArrayElementAddress(keys, 0, sizeof(Key));
}

const GradientColorKey* CheckedColorKeys(ScriptingArrayPtr keys, int* count)
{
    return CheckedKeys<GradientColorKey>(keys, "SetKeys: Invalid input ColorKey array",
                                         "Max number of color keys is %d (given %d)", count);
}

const GradientAlphaKey* CheckedAlphaKeys(ScriptingArrayPtr keys, int* count)
{
    return CheckedKeys<GradientAlphaKey>(keys, "SetKeys: Invalid input AlphaKey array",
                                         "Max number of alpha keys is %d (given %d)", count);
}

ScriptingArrayPtr NewKeyArray(const char* className, int count)
{
    return CreateScriptingArray(GetMonoManager().GetEngineClass(className), count);
}

// Colour keys read back with alpha 1; times as the stored 16-bit steps.
ScriptingArrayPtr Gradient_get_colorKeys(ScriptingObjectPtr self)
{
    const Gradient& gradient = SelfGradient(self);
    const int count = gradient.GetNumColorKeys();
    ScriptingArrayPtr keys = NewKeyArray("GradientColorKey", count);
    for (int i = 0; i < count; ++i)
    {
        const ColorRGBA32& c = gradient.GetKey(i);
        GradientColorKey key{ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f),
                             gradient.GetColorTime(i) / 65535.0f};
        *(GradientColorKey*)ScriptingArrayElementAddress(keys, i, sizeof(GradientColorKey)) = key;
    }
    return keys;
}

void Gradient_set_colorKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    Gradient& gradient = SelfGradient(self);
    int count = 0;
    if (const GradientColorKey* checked = CheckedColorKeys(keys, &count))
        gradient.SetColorKeys(checked, count);
}

ScriptingArrayPtr Gradient_get_alphaKeys(ScriptingObjectPtr self)
{
    const Gradient& gradient = SelfGradient(self);
    const int count = gradient.GetNumAlphaKeys();
    ScriptingArrayPtr keys = NewKeyArray("GradientAlphaKey", count);
    for (int i = 0; i < count; ++i)
    {
        GradientAlphaKey key{gradient.GetKey(i).a / 255.0f, gradient.GetAlphaTime(i) / 65535.0f};
        *(GradientAlphaKey*)ScriptingArrayElementAddress(keys, i, sizeof(GradientAlphaKey)) = key;
    }
    return keys;
}

void Gradient_set_alphaKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    Gradient& gradient = SelfGradient(self);
    int count = 0;
    if (const GradientAlphaKey* checked = CheckedAlphaKeys(keys, &count))
        gradient.SetAlphaKeys(checked, count);
}

void Gradient_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr colorKeys, ScriptingArrayPtr alphaKeys)
{
    Gradient& gradient = SelfGradient(self);
    int colorCount = 0, alphaCount = 0;
    const GradientColorKey* colors = CheckedColorKeys(colorKeys, &colorCount);
    const GradientAlphaKey* alphas = colors ? CheckedAlphaKeys(alphaKeys, &alphaCount) : nullptr;
    if (colors && alphas)
        gradient.SetKeys(colors, colorCount, alphas, alphaCount);
}

// ---- LightmapSettings -----------------------------------------------------------

// Without a loaded level the settings read as zeros and take nothing.
int LightmapSettings_get_lightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetLightmapsMode() : 0;
}

void LightmapSettings_set_lightmapsMode(int mode)
{
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmapsMode(mode);
}

int LightmapSettings_get_bakedColorSpace()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetBakedColorSpace() : 0;
}

// The baked colour space is the bake's, not the player's to change.
void LightmapSettings_set_bakedColorSpace(int)
{
}
} // namespace

void RegisterGradientInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::Init", Gradient_Init);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::Cleanup", Gradient_Cleanup);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::Evaluate", Gradient_Evaluate);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::get_colorKeys", Gradient_get_colorKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::set_colorKeys", Gradient_set_colorKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::get_alphaKeys", Gradient_get_alphaKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::set_alphaKeys", Gradient_set_alphaKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::SetKeys", Gradient_SetKeys);
}

void RegisterLightmapSettingsInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::get_lightmapsMode",
                                     LightmapSettings_get_lightmapsMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::set_lightmapsMode",
                                     LightmapSettings_set_lightmapsMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::get_bakedColorSpace",
                                     LightmapSettings_get_bakedColorSpace);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::set_bakedColorSpace",
                                     LightmapSettings_set_bakedColorSpace);
}
