/*
 * Carries static managed calls for screen, quality, fog and lighting values over to the engine's
 * singletons, and registers each one under a "KorvaEngine.Class::method" name. Quality calls go
 * through one helper that gives null when there is no level to read, and render settings calls
 * through a second helper, so the callers choose the fallback value. Most property pairs are
 * stamped out by macros, and the function names these paste together must agree with the names the
 * registration macros build at the end. No state is kept here: a value read back comes from the
 * engine each time.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/ScreenManager.h"

// The native halves of the managed Screen, QualitySettings and
// RenderSettings: thin reads and writes of the screen manager, the quality
// levels and the scene's render settings. All three classes are static on
// the managed side, so no receiver is resolved; a singleton that is missing
// reads as defaults and takes no writes.
namespace
{
// One element of the managed resolution array, written straight into the array's memory. The three
// 32-bit fields make 12 bytes, and their order and size have to match the managed struct, because
// nothing converts them on the way.
struct ScriptingResolution
{
    int32_t width, height, refreshRate;
};

// Autorotation bits in the order of the managed properties.
const int kPortrait = 1, kPortraitUpsideDown = 2, kLandscapeLeft = 4, kLandscapeRight = 8;

// ---- Screen ------------------------------------------------------------------

ScriptingArrayPtr Screen_get_resolutions()
{
    std::vector<ScreenManager::Resolution> list;
    GetScreenManager().GetResolutions(list);
    // The array takes its length from the list, so a screen manager that reports no resolutions
    // gives a zero-length array and not null.
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().resolution, list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Elements are stored in place and unboxed, so the address depends on the element size:
        // with 12 bytes each, element 2 starts 24 bytes into the data.
        ScriptingResolution* element =
            static_cast<ScriptingResolution*>(ScriptingArrayElementAddress(array, i, sizeof(ScriptingResolution)));
        *element = {list[i].width, list[i].height, list[i].refreshRate};
    }
    return array;
}
ScriptingResolution Screen_get_currentResolution()
{
    const ScreenManager& screen = GetScreenManager();
    // The refresh rate is a fixed 60 here, not a value asked of the screen manager.
    return {screen.GetWidth(), screen.GetHeight(), 60};
}
void Screen_SetResolution(int width, int height, MonoBoolean fullScreen, int preferredRefreshRate)
{
    // Size and rate are passed on as given. Only the flag is converted, so that a nonzero managed
    // boolean counts as true.
    GetScreenManager().RequestResolution(width, height, fullScreen != 0, preferredRefreshRate);
}
MonoBoolean Screen_get_showCursor()
{
    // The cursor properties have no state behind them: showCursor reads 1 and lockCursor reads 0,
    // whatever a script has set before.
    return 1;
}
// Empty, but still needed: the registration of showCursor names both a getter and a setter.
void Screen_set_showCursor(MonoBoolean) {}
MonoBoolean Screen_get_lockCursor()
{
    return 0;
}
void Screen_set_lockCursor(MonoBoolean) {}
// Without a screen (a GUI pass run before the platform made one) the size
// reads as 0 rather than through a missing manager.
int Screen_get_width()
{
    ScreenManager* screen = GetScreenManagerIfCreated();
    return screen ? screen->GetWidth() : 0;
}
int Screen_get_height()
{
    // Follows the same rule as the width, so a script that runs before there is a screen sees 0 by
    // 0.
    ScreenManager* screen = GetScreenManagerIfCreated();
    return screen ? screen->GetHeight() : 0;
}
float Screen_get_dpi()
{
    // Takes the manager by reference, with no fallback value as the width and height have.
    return GetScreenManager().GetDPI();
}
MonoBoolean Screen_get_fullScreen()
{
    return GetScreenManager().IsFullScreen();
}
void Screen_set_fullScreen(MonoBoolean value)
{
    ScreenManager& screen = GetScreenManager();
    // Both sides are compared as bools, and a request goes out only on a real change: setting true
    // while already full screen does nothing.
    if ((value != 0) != screen.IsFullScreen())
        screen.RequestSetFullscreen(value != 0);
}

// Makes the getter and setter for one autorotation bit. With autorotateToLandscapeLeft and
// kLandscapeLeft it defines Screen_get_autorotateToLandscapeLeft, which asks the manager about bit
// 4, and the matching setter, which passes that bit with 1 or 0.
#define SCREEN_AUTOROTATION(Name, Bit)                                                                                 \
    MonoBoolean Screen_get_##Name()                                                                                    \
    {                                                                                                                  \
        return GetScreenManager().GetAutorotation(Bit);                                                                \
    }                                                                                                                  \
    void Screen_set_##Name(MonoBoolean value)                                                                          \
    {                                                                                                                  \
        GetScreenManager().SetOrientationAllowed(Bit, value != 0 ? 1 : 0);                                            \
    }
// The first argument becomes part of the function name, so it must be spelled as in the
// registration list below, or that list no longer compiles.
SCREEN_AUTOROTATION(autorotateToPortrait, kPortrait)
SCREEN_AUTOROTATION(autorotateToPortraitUpsideDown, kPortraitUpsideDown)
SCREEN_AUTOROTATION(autorotateToLandscapeLeft, kLandscapeLeft)
SCREEN_AUTOROTATION(autorotateToLandscapeRight, kLandscapeRight)
#undef SCREEN_AUTOROTATION

int Screen_get_orientation()
{
    // Reads the screen's orientation, while the setter hands over a requested one. These are
    // separate calls on the manager, so a value just set need not be the one read back.
    return GetScreenManager().GetScreenOrientation();
}
void Screen_set_orientation(int orientation)
{
    GetScreenManager().SetRequestedOrientation(orientation);
}
int Screen_get_sleepTimeout()
{
    return GetScreenManager().GetSleepTimeout();
}
void Screen_set_sleepTimeout(int value)
{
    // The value goes to the manager unaltered; no range is applied at this point.
    GetScreenManager().SetSleepTimeout(value);
}

// ---- QualitySettings -------------------------------------------------------------

QualitySettings* Quality()
{
    // Settings without any level count as missing, because the current level could not be read
    // from an empty list. Callers therefore have one null test for both cases.
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetQualitySettingsCount() > 0 ? quality : nullptr;
}

// A field of the current level, or the type's zero without quality settings.
template <class T> T CurrentLevelField(T QualitySetting::*field)
{
    // T is deduced from the member pointer, so the fallback suits the field: 0 for an int, 0.0f
    // for a float, false for a bool.
    QualitySettings* quality = Quality();
    return quality ? quality->GetCurrent().*field : T();
}

ScriptingArrayPtr QualitySettings_get_names()
{
    // Names are copied into std::string because the array helper takes a vector of those. Without
    // levels the vector stays empty and is converted all the same.
    std::vector<std::string> names;
    if (QualitySettings* quality = Quality())
        for (const EngineString& name : quality->GetQualitySettingsNames())
            names.push_back(name.c_str());
    return StringVectorToScriptingArray(names);
}
int QualitySettings_GetQualityLevel()
{
    QualitySettings* quality = Quality();
    // A result of 0 can mean the first level or no quality settings at all; the caller cannot tell
    // them apart.
    return quality ? quality->GetCurrentIndex() : 0;
}
void QualitySettings_SetQualityLevel(int index, MonoBoolean applyExpensiveChanges)
{
    // The index is handed over as it came, so what becomes of one outside the levels is decided in
    // SetCurrentIndex.
    if (QualitySettings* quality = Quality())
        quality->SetCurrentIndex(index, applyExpensiveChanges != 0);
}
int QualitySettings_get_currentLevel()
{
    return QualitySettings_GetQualityLevel();
}
void QualitySettings_set_currentLevel(int level)
{
    // Writing the property always asks for the expensive changes too. A script that wants to hold
    // them back has to call SetQualityLevel with false.
    QualitySettings_SetQualityLevel(level, 1);
}
void QualitySettings_IncreaseLevel(MonoBoolean applyExpensiveChanges)
{
    // Works on the index, so level 2 asks for level 3. Without quality settings the read gives 0
    // and the write of 1 is dropped.
    QualitySettings_SetQualityLevel(QualitySettings_GetQualityLevel() + 1, applyExpensiveChanges);
}
void QualitySettings_DecreaseLevel(MonoBoolean applyExpensiveChanges)
{
    // From level 0 this asks for -1, which SetCurrentIndex receives unaltered.
    QualitySettings_SetQualityLevel(QualitySettings_GetQualityLevel() - 1, applyExpensiveChanges);
}

// Makes a getter that reads the field of the current level and a setter that goes through the
// named QualitySettings method, not into the field. Name is the managed spelling and Field the
// native one, and the two may differ: masterTextureLimit reads textureQuality.
#define QUALITY_FIELD(Name, Field, Type, Setter)                                                                       \
    Type QualitySettings_get_##Name()                                                                                  \
    {                                                                                                                  \
        return CurrentLevelField(&QualitySetting::Field);                                                              \
    }                                                                                                                  \
    void QualitySettings_set_##Name(Type value)                                                                        \
    {                                                                                                                  \
        if (QualitySettings* quality = Quality())                                                                      \
            quality->Setter(value);                                                                                    \
    }
// Columns are managed name, native field, managed type and native setter. A new row also needs a
// STATIC_PROPERTY line in the registration below before scripts can reach it.
QUALITY_FIELD(pixelLightCount, pixelLightCount, int, SetPixelLightCount)
QUALITY_FIELD(shadowProjection, shadowProjection, int, SetShadowProjection)
QUALITY_FIELD(shadowCascades, shadowCascades, int, SetShadowCascades)
QUALITY_FIELD(shadowDistance, shadowDistance, float, SetShadowDistance)
QUALITY_FIELD(masterTextureLimit, textureQuality, int, SetMasterTextureLimit)
QUALITY_FIELD(anisotropicFiltering, anisotropicTextures, int, SetAnisotropicFiltering)
QUALITY_FIELD(lodBias, lodBias, float, SetLODBias)
QUALITY_FIELD(maximumLODLevel, maximumLODLevel, int, SetMaximumLODLevel)
QUALITY_FIELD(particleRaycastBudget, particleRaycastBudget, int, SetParticleRaycastBudget)
QUALITY_FIELD(vSyncCount, vSyncCount, int, SetVSyncCount)
QUALITY_FIELD(antiAliasing, antiAliasing, int, SetAntiAliasing)
QUALITY_FIELD(blendWeights, blendWeights, int, SetBlendWeights)
#undef QUALITY_FIELD

MonoBoolean QualitySettings_get_softVegetation()
{
    // Written out by hand because QUALITY_FIELD passes its value to the setter unchanged, while a
    // managed boolean has to become a bool first.
    return CurrentLevelField(&QualitySetting::softVegetation);
}
void QualitySettings_set_softVegetation(MonoBoolean value)
{
    if (QualitySettings* quality = Quality())
        quality->SetSoftVegetation(value != 0);
}
int QualitySettings_get_maxQueuedFrames()
{
    // Without a graphics device the answer is -1, which is also the lowest value the setter lets
    // through.
    return IsGfxDevice() ? GetGfxDevice().GetMaxQueuedFrames() : -1;
}
void QualitySettings_set_maxQueuedFrames(int value)
{
    // Limits the value to -1 through 10: 25 becomes 10, -7 becomes -1 and 3 stays 3. Without a
    // device the value is dropped, not kept for later.
    if (IsGfxDevice())
        GetGfxDevice().SetMaxQueuedFrames(std::clamp(value, -1, 10));
}
int QualitySettings_get_desiredColorSpace()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Comes from the player settings alone and takes no account of what the device supports; 0
    // when there are no settings.
    return settings ? settings->GetActiveColorSpace() : 0;
}
int QualitySettings_get_activeColorSpace()
{
    // Gives the desired colour space only where the device supports sRGB. On other devices it is
    // 0, whatever the settings say.
    return gGraphicsCaps.supportsSRGB ? QualitySettings_get_desiredColorSpace() : 0;
}

// ---- RenderSettings ----------------------------------------------------------------

RenderSettings* Render()
{
    // May be null, so every caller below tests the result before using it.
    return GetRenderSettingsPtr();
}

// Makes a getter and setter over a pair of RenderSettings methods. The getter converts the result
// to the managed type and gives that type's zero when there are no settings; the setter then does
// nothing.
#define RENDER_FIELD(Name, Type, Getter, Setter)                                                                       \
    Type RenderSettings_get_##Name()                                                                                   \
    {                                                                                                                  \
        RenderSettings* settings = Render();                                                                           \
        return settings ? Type(settings->Getter()) : Type();                                                           \
    }                                                                                                                  \
    void RenderSettings_set_##Name(Type value)                                                                         \
    {                                                                                                                  \
        if (RenderSettings* settings = Render())                                                                       \
            settings->Setter(value);                                                                                   \
    }
// The managed and native names are matched up here: fogStartDistance and fogEndDistance are the
// linear fog's start and end.
RENDER_FIELD(fogMode, int, GetFogMode, SetFogMode)
RENDER_FIELD(fogDensity, float, GetFogDensity, SetFogDensity)
RENDER_FIELD(fogStartDistance, float, GetLinearFogStart, SetLinearFogStart)
RENDER_FIELD(fogEndDistance, float, GetLinearFogEnd, SetLinearFogEnd)
RENDER_FIELD(haloStrength, float, GetHaloStrength, SetHaloStrength)
RENDER_FIELD(flareStrength, float, GetFlareStrength, SetFlareStrength)
RENDER_FIELD(flareFadeSpeed, float, GetFlareFadeSpeed, SetFlareFadeSpeed)
#undef RENDER_FIELD

MonoBoolean RenderSettings_get_fog()
{
    RenderSettings* settings = Render();
    return settings && settings->GetFog();
}
void RenderSettings_set_fog(MonoBoolean value)
{
    if (RenderSettings* settings = Render())
        settings->SetFog(value != 0);
}
void RenderSettings_INTERNAL_get_fogColor(ColorRGBAf* value)
{
    // The colour returns through the pointer. It is written in both cases, so the caller never
    // reads an unset value; without settings all four parts are 0, alpha included.
    RenderSettings* settings = Render();
    *value = settings ? settings->GetFogColor() : ColorRGBAf(0, 0, 0, 0);
}
void RenderSettings_INTERNAL_set_fogColor(const ColorRGBAf* value)
{
    // The pointer is read only when there are settings to receive the colour.
    if (RenderSettings* settings = Render())
        settings->SetFogColor(*value);
}
void RenderSettings_INTERNAL_get_ambientLight(ColorRGBAf* value)
{
    RenderSettings* settings = Render();
    *value = settings ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 0);
}
void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBAf* value)
{
    if (RenderSettings* settings = Render())
        settings->SetAmbientLight(*value);
}
ScriptingObjectPtr RenderSettings_get_skybox()
{
    RenderSettings* settings = Render();
    // The settings hold the skybox as an instance ID, so the object is looked up again on each
    // read.
    return settings ? InstanceIDToScriptingObject(settings->GetSkyboxMaterialID()) : nullptr;
}

// Only a live engine object is stored; anything else clears the skybox.
void RenderSettings_set_skybox(ScriptingObjectPtr material)
{
    RenderSettings* settings = Render();
    // Leaves before the material is resolved, since there is nowhere to store its ID.
    if (!settings)
        return;
    NativeObject* native = ScriptingObjectToObject(material, kClassIDObject);
    settings->SetSkyboxMaterialID(native ? native->GetInstanceID() : 0);
}
} // namespace

// Builds the managed name and the function name from the same two words: Screen and get_width give
// "KorvaEngine.Screen::get_width" and Screen_get_width. A function that breaks this naming pattern
// cannot be registered this way.
#define STATIC_CALL(klass, method)                                                                                     \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)
// Expands to two statements, the last one closed by the caller's semicolon. Under an if without
// braces only the getter would be covered.
#define STATIC_PROPERTY(klass, name)                                                                                   \
    STATIC_CALL(klass, get_##name);                                                                                    \
    STATIC_CALL(klass, set_##name)

// Has to run before scripts use these classes, because it is what ties the managed names to the
// functions above.
void RegisterScreenInternalCalls()
{
    STATIC_CALL(Screen, get_resolutions);
    STATIC_CALL(Screen, get_currentResolution);
    STATIC_CALL(Screen, SetResolution);
    STATIC_PROPERTY(Screen, showCursor);
    STATIC_PROPERTY(Screen, lockCursor);
    // Width, height and dpi are read-only, so only their getters are registered.
    STATIC_CALL(Screen, get_width);
    STATIC_CALL(Screen, get_height);
    STATIC_CALL(Screen, get_dpi);
    STATIC_PROPERTY(Screen, fullScreen);
    STATIC_PROPERTY(Screen, autorotateToPortrait);
    STATIC_PROPERTY(Screen, autorotateToPortraitUpsideDown);
    STATIC_PROPERTY(Screen, autorotateToLandscapeLeft);
    STATIC_PROPERTY(Screen, autorotateToLandscapeRight);
    STATIC_PROPERTY(Screen, orientation);
    STATIC_PROPERTY(Screen, sleepTimeout);

    STATIC_CALL(QualitySettings, get_names);
    STATIC_CALL(QualitySettings, GetQualityLevel);
    STATIC_CALL(QualitySettings, SetQualityLevel);
    STATIC_PROPERTY(QualitySettings, currentLevel);
    STATIC_CALL(QualitySettings, IncreaseLevel);
    STATIC_CALL(QualitySettings, DecreaseLevel);
    STATIC_PROPERTY(QualitySettings, pixelLightCount);
    STATIC_PROPERTY(QualitySettings, shadowProjection);
    STATIC_PROPERTY(QualitySettings, shadowCascades);
    STATIC_PROPERTY(QualitySettings, shadowDistance);
    STATIC_PROPERTY(QualitySettings, masterTextureLimit);
    STATIC_PROPERTY(QualitySettings, anisotropicFiltering);
    STATIC_PROPERTY(QualitySettings, lodBias);
    STATIC_PROPERTY(QualitySettings, maximumLODLevel);
    STATIC_PROPERTY(QualitySettings, particleRaycastBudget);
    STATIC_PROPERTY(QualitySettings, softVegetation);
    STATIC_PROPERTY(QualitySettings, maxQueuedFrames);
    STATIC_PROPERTY(QualitySettings, vSyncCount);
    STATIC_PROPERTY(QualitySettings, antiAliasing);
    // Both colour spaces can only be read from script.
    STATIC_CALL(QualitySettings, get_desiredColorSpace);
    STATIC_CALL(QualitySettings, get_activeColorSpace);
    STATIC_PROPERTY(QualitySettings, blendWeights);

    STATIC_PROPERTY(RenderSettings, fog);
    STATIC_PROPERTY(RenderSettings, fogMode);
    // Colours travel by pointer under INTERNAL_ names, which STATIC_PROPERTY cannot form, so each
    // half is registered by itself.
    STATIC_CALL(RenderSettings, INTERNAL_get_fogColor);
    STATIC_CALL(RenderSettings, INTERNAL_set_fogColor);
    STATIC_PROPERTY(RenderSettings, fogDensity);
    STATIC_PROPERTY(RenderSettings, fogStartDistance);
    STATIC_PROPERTY(RenderSettings, fogEndDistance);
    STATIC_CALL(RenderSettings, INTERNAL_get_ambientLight);
    STATIC_CALL(RenderSettings, INTERNAL_set_ambientLight);
    STATIC_PROPERTY(RenderSettings, haloStrength);
    STATIC_PROPERTY(RenderSettings, flareStrength);
    STATIC_PROPERTY(RenderSettings, flareFadeSpeed);
    STATIC_PROPERTY(RenderSettings, skybox);
}

#undef STATIC_PROPERTY
#undef STATIC_CALL
