/*
 * Defines the record for one quality level, the manager that owns the list of levels, and the
 * function table through which a level takes effect. The two Transfer templates describe the
 * serialized form once for whichever transfer type they are given; the manager's hands over the
 * whole list of records. Getters read the current level straight from the list by index, so they
 * rely on CheckConsistency having left at least one level and an index in range.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"

// One quality level. A new record starts as the "Fastest" level.
struct QualitySetting
{
    EngineString name = "Fastest";
    int32_t pixelLightCount = 0;
    // CheckConsistency holds this to 0..2.
    int32_t shadows = 0;
    // Held to 0..3.
    int32_t shadowResolution = 0;
    // Held to 0 or 1; anything above 1 becomes 1.
    int32_t shadowProjection = 1;
    // 1, 2 or 4; a loaded 3 becomes 2.
    int32_t shadowCascades = 1;
    // Not negative; a negative or NaN distance becomes 0.
    float shadowDistance = 15.0f;
    // 1, 2 or 4, by the same rounding as the cascades.
    int32_t blendWeights = 1;
    // Held to 0..10 and passed on as the master texture limit.
    int32_t textureQuality = 1;
    // Held to 0..3 and passed on as the filtering mode.
    int32_t anisotropicTextures = 0;
    // 0, 2, 4 or 8 samples, rounded down. A change takes effect through a resolution request, not
    // a direct push.
    int32_t antiAliasing = 0;
    // Held to 0..2; like anti-aliasing, it is applied through a resolution request.
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    float lodBias = 0.3f;
    // Held to 0..7. In play mode, the manager's stripped level can raise the value that is pushed,
    // but not the one stored here.
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    static int GetTypeTreeVersion() { return 2; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Meta flags of the quality fields.
enum
{
    // The second value is the first with the lowest bit set as well; only softVegetation, the last
    // bool before an alignment, uses it.
    kQualityFieldMetaFlags = 0x800,
    kQualityLastBoolMetaFlags = 0x801
};

// The order of these calls is the serialized order, and it differs from the member order:
// vSyncCount follows the two bools. Moving a call or changing a name string changes the format, so
// existing data may no longer match.
template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(GetTypeTreeVersion());
    const uint32_t f = kQualityFieldMetaFlags;
    transfer.Transfer(name, "name", f);
    // The name has a variable length, so the stream is aligned again before the numbers.
    transfer.Align();
    transfer.Transfer(pixelLightCount, "pixelLightCount", f);
    transfer.Transfer(shadows, "shadows", f);
    transfer.Transfer(shadowResolution, "shadowResolution", f);
    transfer.Transfer(shadowProjection, "shadowProjection", f);
    transfer.Transfer(shadowCascades, "shadowCascades", f);
    transfer.Transfer(shadowDistance, "shadowDistance", f);
    transfer.Transfer(blendWeights, "blendWeights", f);
    transfer.Transfer(textureQuality, "textureQuality", f);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", f);
    transfer.Transfer(antiAliasing, "antiAliasing", f);
    transfer.Transfer(softParticles, "softParticles", f);
    transfer.Transfer(softVegetation, "softVegetation", kQualityLastBoolMetaFlags);
    // Two bools do not fill an aligned unit; this restores alignment before vSyncCount.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", f);
    transfer.Transfer(lodBias, "lodBias", f);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", f);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", f);
    transfer.Align();
}

// What applying a quality level reaches: the player preference that keeps
// the chosen level, texture settings, the LOD-group manager and the screen
// manager. Empty slots are skipped (the preference read answers its default).
struct QualitySettingsServices
{
    // Gets the index from the loaded data as defaultValue, to be returned when nothing is saved
    // under the key.
    int (*prefsGetInt)(const char* key, int defaultValue);
    void (*prefsSetInt)(const char* key, int value);
    void (*setAnisotropicFilteringMode)(int mode);
    void (*setMasterTextureLimit)(int limit, bool reload);
    // Asked before either LOD slot is used; if this slot is empty, the LOD values are not pushed
    // at all.
    bool (*lodGroupManagerExists)();
    void (*setLODBias)(float bias);
    void (*setMaximumLODLevel)(int level);
    // An empty slot counts as play mode.
    bool (*isPlayMode)();
    // The screen manager's pending request (-1 parts unset) and the current
    // screen, then a new request.
    void (*getResolutionRequest)(int* width, int* height, int* fullScreen, int* refreshRate);
    void (*getCurrentResolution)(int* width, int* height, bool* fullScreen, int* refreshRate);
    void (*requestResolution)(int width, int height, bool fullScreen, int refreshRate);
};

QualitySettingsServices& GetQualitySettingsServices();

// The named quality levels and the current one. Changing the level, or a
// field of the current level, pushes the new values to the subsystems that
// cache them; the chosen level survives restarts in a player preference.
class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47, "QualitySettings", false)
public:
    static int GetTypeTreeVersion() { return 5; }
    // Saved choices are found by this exact text; changing it makes players fall back to the
    // loaded index.
    static const char* GetPreferenceKey() { return "KorvaGraphicsQuality"; }

    // Leaves the list empty. Reset, a read or CheckConsistency has to supply levels before
    // GetCurrent may be called.
    QualitySettings(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static std::vector<QualitySetting> MakeDefaultLevels();

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    std::vector<EngineString> GetQualitySettingsNames() const;
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetQualitySettingsCount() const { return int(m_QualitySettings.size()); }
    const QualitySetting& GetCurrent() const { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    // No range check: index must lie in 0..GetQualitySettingsCount() - 1.
    const QualitySetting& GetLevel(int index) const { return m_QualitySettings[size_t(index)]; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }

    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);
    void ReapplyResolution();

    void SetPixelLightCount(int value);
    void SetShadowProjection(int value);
    void SetShadowCascades(int value);
    void SetShadowDistance(float value);
    void SetSoftVegetation(bool value);
    void SetAnisotropicFiltering(int value);
    void SetLODBias(float value);
    void SetMaximumLODLevel(int value);
    void SetParticleRaycastBudget(int value);
    void SetBlendWeights(int value);
    void SetMasterTextureLimit(int value);
    void SetVSyncCount(int value);
    void SetAntiAliasing(int value);

    // A lower bound for the maximum LOD level pushed in play mode, whichever quality level is
    // current.
    int32_t m_StrippedMaximumLODLevel = 0;

private:
    QualitySetting& Current() { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    int ClampIndex(int index) const;
    template <class T> bool StoreIfChanged(T& field, T value);

    // Indexes m_QualitySettings. The two must change together, since Current and GetCurrent do not
    // check the range.
    int32_t m_CurrentQuality = 0;
    std::vector<QualitySetting> m_QualitySettings;
};

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(GetTypeTreeVersion());
    // The index is transferred before the list, so it cannot be checked here against the number of
    // levels; CheckConsistency clamps it once both are read.
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kQualityFieldMetaFlags);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kQualityFieldMetaFlags);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

QualitySettings* GetQualitySettingsPtr();
QualitySettings& GetQualitySettings();
