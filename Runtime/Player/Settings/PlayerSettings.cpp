/*
 * Applies the parts of the player settings that need more than a stored value: the default cursor,
 * the orientation switches and the colour space. The graphics device is asked through two
 * installable function pointers, so this code makes no direct call to it. The cursor is applied
 * from PostLoad when a device is there, or by the post-initialisation step, which does not ask for
 * one.
 */
#include "Runtime/Player/Settings/PlayerSettings.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Cursor/CursorRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

namespace
{
// Null until installed; both callers test the pointer before calling it.
bool (*s_SupportsSRGB)() = nullptr;
bool (*s_DeviceAvailable)() = nullptr;
} // namespace

void SetGfxSupportsSRGBQuery(bool (*query)())
{
    s_SupportsSRGB = query;
}

void SetGfxDeviceAvailableQuery(bool (*query)())
{
    s_DeviceAvailable = query;
}

void PlayerSettings::ApplyDefaultCursor()
{
    const int textureClassID = ClassIDFromCString("Texture2D");
    Object* texture = ObjectFromInstanceID(defaultCursor.m_InstanceID);
    // The class id is checked for -1 before it is used in the type test, and the null test comes
    // first because the last test calls the object.
    if (!texture || textureClassID == -1 || !texture->IsDerivedFrom(textureClassID))
        return;
    SetDefaultCursor(texture, cursorHotspot.x, cursorHotspot.y);
}

void PlayerSettings::RegisterFieldRenames()
{
    // The older stored name comes second to none in reading: data that holds defaultWebScreenWidth
    // fills defaultScreenWidthWeb.
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void PlayerSettings::ApplyDefaultCursorAfterInit()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}

void PlayerSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode == 1 || mode == 2) && s_DeviceAvailable && s_DeviceAvailable())
        ApplyDefaultCursor();
}

void PlayerSettings::ConvertLegacyTargetResolution()
{
    // Older data numbered the target resolutions differently.
    if (targetResolution == 2)
        targetResolution = 0;
    else if (targetResolution == 1)
        targetResolution = 6;
}

void PlayerSettings::CheckConsistency()
{
    // Out-of-range values move to the nearest limit: 7 becomes 2 and -1 becomes 0.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
}

bool PlayerSettings::IsOrientationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0:
        return allowedAutorotateToPortrait;
    case 1:
        return allowedAutorotateToPortraitUpsideDown;
    case 2:
        return allowedAutorotateToLandscapeRight;
    case 3:
        return allowedAutorotateToLandscapeLeft;
    default:
        ErrorString("orientation out of range");
        return false;
    }
}

int PlayerSettings::GetActiveColorSpace() const
{
    // The stored choice counts only when the device reports sRGB support; otherwise the answer is
    // 0, whatever was stored.
    return s_SupportsSRGB && s_SupportsSRGB() ? m_ActiveColorSpace : 0;
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetGameManagerOrNull(kPlayerSettings));
}

PlayerSettings& GetPlayerSettings()
{
    return *GetPlayerSettingsPtr();
}
