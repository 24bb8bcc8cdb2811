/*
 * Keeps the list of quality levels and the current index valid, and pushes the current level to
 * other systems through a table of function pointers. PostLoad lets the saved player preference
 * override the loaded index, then applies that level. Later, SetCurrentIndex switches levels,
 * while the field setters edit the current level in place. Anti-aliasing and vertical sync take a
 * separate route: a change to them leads to a new resolution request. The table has to be filled
 * before PostLoad runs if the saved choice is to count.
 */
#include "Runtime/Player/Settings/QualitySettings.h"

#include <algorithm>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

namespace
{
// Zero-initialised, so a slot stays null until someone fills it through
// GetQualitySettingsServices; each call below tests its slot first.
QualitySettingsServices s_QualityServices = {};

// Leaves only 1, 2 or 4: 0 becomes 1, 3 drops to 2 and 9 becomes 4. CheckConsistency also uses it
// for blend weights, which are held to the same counts.
int ClampCascades(int v)
{
    v = std::clamp(v, 1, 4);
    return v == 3 ? 2 : v;
}

// Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 6 gives 4 and 16 is capped at 8.
// Negative counts give 0.
int RoundAntiAliasing(int v)
{
    if (v <= 1)
        return 0;
    if (v <= 3)
        return 2;
    if (v <= 7)
        return 4;
    return 8;
}

// max(0, v), with NaN read from a file ending at 0 as well.
float NotNegative(float v)
{
    // Comparisons with NaN are false, so the test must be this way round; "v < 0 ? 0 : v" would
    // let NaN through.
    return v > 0.0f ? v : 0.0f;
}
} // namespace

QualitySettingsServices& GetQualitySettingsServices()
{
    return s_QualityServices;
}

std::vector<QualitySetting> QualitySettings::MakeDefaultLevels()
{
    // The rows are filled by position, so the member order must match the columns; two swapped
    // ints would still compile.
    struct Row
    {
        const char* name;
        int pixelLights, shadows, shadowResolution, shadowProjection, cascades;
        float shadowDistance;
        int blendWeights, textureQuality, anisotropic, antiAliasing;
        bool softParticles, softVegetation;
        int vSync;
        float lodBias;
        int maximumLOD, raycastBudget;
    };
    static const Row rows[] = {
        {"Fastest", 0, 0, 0, 1, 1, 15, 1, 1, 0, 0, false, false, 0, 0.3f, 0, 4},
        {"Fast", 0, 0, 0, 1, 1, 20, 2, 0, 0, 0, false, false, 0, 0.4f, 0, 16},
        {"Simple", 1, 1, 0, 1, 1, 20, 2, 0, 1, 0, false, false, 0, 0.7f, 0, 64},
        {"Good", 2, 2, 1, 1, 2, 40, 2, 0, 1, 0, false, true, 1, 1.0f, 0, 256},
        {"Beautiful", 3, 2, 2, 1, 2, 70, 4, 0, 2, 2, true, true, 1, 1.5f, 0, 1024},
        {"Fantastic", 4, 2, 2, 1, 4, 150, 4, 0, 2, 2, true, true, 1, 2.0f, 0, 4096},
    };
    std::vector<QualitySetting> levels;
    for (const Row& r : rows)
    {
        // A field added to QualitySetting needs a column and a copy here, or all six levels
        // silently keep its "Fastest" default.
        QualitySetting q;
        q.name = r.name;
        q.pixelLightCount = r.pixelLights;
        q.shadows = r.shadows;
        q.shadowResolution = r.shadowResolution;
        q.shadowProjection = r.shadowProjection;
        q.shadowCascades = r.cascades;
        q.shadowDistance = r.shadowDistance;
        q.blendWeights = r.blendWeights;
        q.textureQuality = r.textureQuality;
        q.anisotropicTextures = r.anisotropic;
        q.antiAliasing = r.antiAliasing;
        q.softParticles = r.softParticles;
        q.softVegetation = r.softVegetation;
        q.vSyncCount = r.vSync;
        q.lodBias = r.lodBias;
        q.maximumLODLevel = r.maximumLOD;
        q.particleRaycastBudget = r.raycastBudget;
        levels.push_back(q);
    }
    return levels;
}

void QualitySettings::Reset()
{
    m_QualitySettings = MakeDefaultLevels();
    // Index 3 is "Good", the fourth default row. CheckConsistency picks its fallback by the same
    // position, so a row inserted before it changes both.
    m_CurrentQuality = 3;
}

// Needs a non-empty list: with no levels, an index of 0 or more would come out as -1. With six
// levels, -5 gives 0 and 9 gives 5.
int QualitySettings::ClampIndex(int index) const
{
    return index < 0 ? 0 : std::min(index, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::CheckConsistency()
{
    // One level must exist before the index is clamped below, and GetCurrent reads the list
    // without a check. The fallback level ends up at index 0.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeDefaultLevels()[3]);
    for (QualitySetting& q : m_QualitySettings)
    {
        q.pixelLightCount = std::max(0, q.pixelLightCount);
        q.shadows = std::clamp(q.shadows, 0, 2);
        q.shadowResolution = std::clamp(q.shadowResolution, 0, 3);
        q.shadowProjection = std::clamp(q.shadowProjection, 0, 1);
        q.shadowCascades = ClampCascades(q.shadowCascades);
        q.antiAliasing = RoundAntiAliasing(q.antiAliasing);
        q.shadowDistance = NotNegative(q.shadowDistance);
        q.blendWeights = ClampCascades(q.blendWeights);
        q.textureQuality = std::clamp(q.textureQuality, 0, 10);
        q.anisotropicTextures = std::clamp(q.anisotropicTextures, 0, 3);
        q.vSyncCount = std::clamp(q.vSyncCount, 0, 2);
        q.lodBias = NotNegative(q.lodBias);
        q.maximumLODLevel = std::clamp(q.maximumLODLevel, 0, 7);
    }
    // Comes last because the limit depends on the final length of the list.
    m_CurrentQuality = ClampIndex(m_CurrentQuality);
}

void QualitySettings::PostLoad(int)
{
    // Reading may leave the list empty or the index out of range; the
    // consistency check runs after every read, but PostLoad can run alone.
    if (m_QualitySettings.empty())
        CheckConsistency();
    // The loaded index doubles as the default of the preference read, so it stands when no choice
    // was saved.
    int chosen = m_CurrentQuality;
    if (s_QualityServices.prefsGetInt)
        chosen = s_QualityServices.prefsGetInt(GetPreferenceKey(), m_CurrentQuality);
    // The saved index may not fit this list: 5 with only three levels becomes 2.
    m_CurrentQuality = ClampIndex(chosen);
    ApplySettings(-1, false);
}

std::vector<EngineString> QualitySettings::GetQualitySettingsNames() const
{
    std::vector<EngineString> names;
    for (const QualitySetting& q : m_QualitySettings)
        names.push_back(q.name);
    return names;
}

// Saves the clamped index, not the requested one, so the preference names an existing level. The
// old index is taken before the overwrite because ApplySettings compares the two levels. Choosing
// the current level again still saves and applies it, but finds no difference that calls for a new
// resolution request.
void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const int newIndex = ClampIndex(index);
    const int oldIndex = m_CurrentQuality;
    m_CurrentQuality = newIndex;
    if (s_QualityServices.prefsSetInt)
        s_QualityServices.prefsSetInt(GetPreferenceKey(), newIndex);
    ApplySettings(oldIndex, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    if (s_QualityServices.setAnisotropicFilteringMode)
        s_QualityServices.setAnisotropicFilteringMode(level.anisotropicTextures);
    if (s_QualityServices.setMasterTextureLimit)
        s_QualityServices.setMasterTextureLimit(level.textureQuality, true);
    const bool lodManager = s_QualityServices.lodGroupManagerExists && s_QualityServices.lodGroupManagerExists();
    if (lodManager && s_QualityServices.setLODBias)
        s_QualityServices.setLODBias(level.lodBias);
    // In play mode the greater limit wins: a level limit of 0 with a stripped level of 2 gives 2.
    // With no isPlayMode slot, play mode is assumed.
    int maximumLOD = level.maximumLODLevel;
    const bool playing = s_QualityServices.isPlayMode ? s_QualityServices.isPlayMode() : true;
    if (playing && m_StrippedMaximumLODLevel > maximumLOD)
        maximumLOD = m_StrippedMaximumLODLevel;
    if (lodManager && s_QualityServices.setMaximumLODLevel)
        s_QualityServices.setMaximumLODLevel(maximumLOD);

    // Going from "Good" to "Beautiful" raises anti-aliasing from 0 to 2 and so requests the
    // resolution again; "Beautiful" to "Fantastic" keeps 2 samples and a sync count of 1, so it
    // does not. A previousIndex of -1 means there is no level to compare with.
    if (applyExpensiveChanges && previousIndex >= 0 && previousIndex < int(m_QualitySettings.size()))
    {
        const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ReapplyResolution();
    }
}

// Builds each part of the request from the pending one, or from the current screen where the
// pending part is -1. A pending 1280 by 720 with the rest unset keeps that size and takes the
// full-screen flag and refresh rate from the screen. Using the screen alone would replace a
// pending change with the old size.
void QualitySettings::ReapplyResolution()
{
    if (!s_QualityServices.requestResolution)
        return;
    int width = -1, height = -1, fullScreen = -1, refresh = -1;
    if (s_QualityServices.getResolutionRequest)
        s_QualityServices.getResolutionRequest(&width, &height, &fullScreen, &refresh);
    int currentWidth = 0, currentHeight = 0, currentRefresh = 0;
    bool currentFullScreen = false;
    if (s_QualityServices.getCurrentResolution)
        s_QualityServices.getCurrentResolution(&currentWidth, &currentHeight, &currentFullScreen, &currentRefresh);
    s_QualityServices.requestResolution(width != -1 ? width : currentWidth, height != -1 ? height : currentHeight,
                                        fullScreen != -1 ? fullScreen == 1 : currentFullScreen,
                                        refresh != -1 ? refresh : currentRefresh);
}

// Compares the raw value, before any clamping: asking for 3 samples while 2 are stored writes 3,
// has CheckConsistency round it back to 2, and still returns true. The field must belong to a
// level in the list.
template <class T> bool QualitySettings::StoreIfChanged(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    CheckConsistency();
    return true;
}

// This setter and the four after it only store the value. ApplySettings does not push these
// fields, so readers have to fetch them from the current level.
void QualitySettings::SetPixelLightCount(int value)
{
    if (!m_QualitySettings.empty())
        Current().pixelLightCount = value;
}

void QualitySettings::SetShadowProjection(int value)
{
    if (!m_QualitySettings.empty())
        Current().shadowProjection = std::clamp(value, 0, 1);
}

void QualitySettings::SetShadowCascades(int value)
{
    if (!m_QualitySettings.empty())
        Current().shadowCascades = ClampCascades(value);
}

void QualitySettings::SetShadowDistance(float value)
{
    if (!m_QualitySettings.empty())
        Current().shadowDistance = NotNegative(value);
}

void QualitySettings::SetSoftVegetation(bool value)
{
    if (!m_QualitySettings.empty())
        Current().softVegetation = value;
}

// Generates setters that do nothing on an empty list or an equal value. After is an expression
// evaluated only once the new value is stored and clamped, so it sees the final one.
#define KORVA_QUALITY_APPLY_SETTER(Name, Field, Type, After)                                                           \
    void QualitySettings::Name(Type value)                                                                             \
    {                                                                                                                  \
        if (!m_QualitySettings.empty() && StoreIfChanged(Current().Field, value))                                      \
            After;                                                                                                     \
    }

// The -1 and false keep ApplySettings away from the resolution; the last two setters below request
// it directly instead.
KORVA_QUALITY_APPLY_SETTER(SetAnisotropicFiltering, anisotropicTextures, int, ApplySettings(-1, false))
KORVA_QUALITY_APPLY_SETTER(SetLODBias, lodBias, float, ApplySettings(-1, false))
KORVA_QUALITY_APPLY_SETTER(SetMaximumLODLevel, maximumLODLevel, int, ApplySettings(-1, false))
KORVA_QUALITY_APPLY_SETTER(SetParticleRaycastBudget, particleRaycastBudget, int, ApplySettings(-1, false))
KORVA_QUALITY_APPLY_SETTER(SetBlendWeights, blendWeights, int, ApplySettings(-1, false))
KORVA_QUALITY_APPLY_SETTER(SetMasterTextureLimit, textureQuality, int, ApplySettings(-1, false))
KORVA_QUALITY_APPLY_SETTER(SetVSyncCount, vSyncCount, int, ReapplyResolution())
KORVA_QUALITY_APPLY_SETTER(SetAntiAliasing, antiAliasing, int, ReapplyResolution())

#undef KORVA_QUALITY_APPLY_SETTER

QualitySettings* GetQualitySettingsPtr()
{
    // The cast is unchecked, so the manager registered in this slot must be a QualitySettings. The
    // result may be null.
    return static_cast<QualitySettings*>(GetGameManagerOrNull(kQualitySettings));
}

QualitySettings& GetQualitySettings()
{
    // The manager must already exist, as the pointer is dereferenced untested; use
    // GetQualitySettingsPtr where it may be missing.
    return *GetQualitySettingsPtr();
}
