/*
 * Keeps the display state that needs no platform code and turns stored resolution and full-screen
 * requests into calls of the virtual SetResolutionImmediate. RequestResolution just records
 * values, with -1 meaning nothing asked, and ApplyRequestedResolution later consumes them.
 * Auto-rotation changes pass through SetAutorotation, which notifies the one installed callback.
 */
#include "Runtime/Textures/ScreenManager.h"

#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
void (*s_OrientationSettingsChanged)() = nullptr;
ScreenManager* s_Instance = nullptr;
} // namespace

ScreenManager::ScreenManager()
{
    s_Instance = this;
}

ScreenManager::~ScreenManager()
{
    // Destroying an older manager must not clear the pointer to one built after it.
    if (s_Instance == this)
        s_Instance = nullptr;
}

ScreenManager* GetScreenManagerIfCreated()
{
    return s_Instance;
}

ScreenManager& GetScreenManager()
{
    // No null test: call this between the manager's construction and destruction, and
    // GetScreenManagerIfCreated at other times.
    return *s_Instance;
}

void SetOrientationSettingsChangedCallback(void (*callback)())
{
    s_OrientationSettingsChanged = callback;
}

void ScreenManager::ApplyRequestedResolution()
{
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        // A full-screen request made with the resolution goes with it.
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen == 1, m_RequestedRefreshRate);
        // Resetting the full-screen value too keeps the block below from acting on the same
        // request again.
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    }
    if (m_RequestedFullScreen != -1)
    {
        if ((m_RequestedFullScreen == 1) != IsFullScreen())
            SetResolutionImmediate(GetWidth(), GetHeight(), m_RequestedFullScreen == 1, 0);
        m_RequestedFullScreen = -1;
    }
}

void ScreenManager::SetCursorInWindow(bool value)
{
    m_CursorInWindow = value;
    // Passing the current value back lets an override of SetShowCursor react to the new flag.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetWindowSize(float width, float height)
{
    // Rounds sizes of zero or more to the nearest pixel: 799.6 becomes 800, 799.4 becomes 799.
    m_Width = int(width + 0.5f);
    m_Height = int(height + 0.5f);
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

void ScreenManager::SetAutorotation(int bit, bool enable)
{
    // Runs ahead of the bit change, so inside the callback GetAutorotationFlags still gives the
    // old bits.
    if (s_OrientationSettingsChanged)
        s_OrientationSettingsChanged();
    if (enable)
        m_AutorotationFlags |= bit;
    else
        m_AutorotationFlags &= ~bit;
}

int ScreenManager::SetOrientationAllowed(int bit, int allow)
{
    SetAutorotation(bit, allow == 1);
    return m_AutorotationFlags;
}

void ScreenManager::InitAutorotationFromSettings()
{
    // Without player settings every orientation is allowed, as the
    // settings' defaults have it.
    const PlayerSettings* s = GetPlayerSettingsPtr();
    SetAutorotation(kAutorotatePortrait, !s || s->allowedAutorotateToPortrait);
    SetAutorotation(kAutorotatePortraitUpsideDown, !s || s->allowedAutorotateToPortraitUpsideDown);
    SetAutorotation(kAutorotateLandscapeRight, !s || s->allowedAutorotateToLandscapeRight);
    SetAutorotation(kAutorotateLandscapeLeft, !s || s->allowedAutorotateToLandscapeLeft);
}

void ScreenManager::SetRequestedOrientationFromSettings(int setting)
{
    static const int kOrientations[4] = {1, 2, 4, 3};
    if (setting >= 0 && setting <= 3)
        m_RequestedOrientation = kOrientations[setting];
}
