#pragma once

#include <vector>

// The engine's view of the display: the current size, resolution requests
// applied once per frame, full-screen state, cursor flags, sleep timeout,
// orientation and the allowed auto-rotations. The platform's subclass
// overrides the operations that need the platform.
class ScreenManager
{
public:
    struct Resolution
    {
        int width, height, refreshRate;
    };

    // Auto-rotation bits.
    enum
    {
        kAutorotatePortrait = 1,
        kAutorotatePortraitUpsideDown = 2,
        kAutorotateLandscapeLeft = 4,
        kAutorotateLandscapeRight = 8
    };

    // The one instance registers itself as the engine's screen manager.
    ScreenManager();
    virtual ~ScreenManager();

    virtual void ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int, int, bool, int) { return false; }
    virtual void GetResolutions(std::vector<Resolution>& out) const { out.clear(); }
    virtual Resolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool) {}
    virtual bool GetCursorFlag() const { return true; }
    virtual void SetCursorFlag(bool) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool GetFurtherFlag() const { return true; }
    virtual void SetFurtherFlag(bool) {}
    virtual bool GetCursorInWindow() const { return m_CursorInWindow; }
    virtual void SetCursorInWindow(bool value);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual int GetScreenOrientation() const { return m_Orientation; }
    virtual void SetScreenOrientation(int orientation) { m_Orientation = orientation; }
    virtual void SetWindowSize(float width, float height);

    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    void RequestSetFullscreen(bool fullScreen) { m_RequestedFullScreen = fullScreen ? 1 : 0; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }

    int GetAutorotationFlags() const { return m_AutorotationFlags; }
    bool GetAutorotation(int bit) const { return (m_AutorotationFlags & bit) != 0; }
    void SetAutorotation(int bit, bool enable);
    // Sets (allow 1) or clears (any other value) one auto-rotation bit
    // through SetAutorotation; returns the new bits.
    int SetOrientationAllowed(int bit, int allow);
    void InitAutorotationFromSettings();
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    // "defaultScreenOrientation" 0 to 3 requests orientation 1, 2, 4 or 3;
    // any other value leaves the request.
    void SetRequestedOrientationFromSettings(int setting);

    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullScreen() const { return m_RequestedFullScreen; }

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_CursorInWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AutorotationFlags = 0;
    int m_Orientation = 1;
    int m_RequestedOrientation = 0;
};

// The engine's screen manager (made by the platform at engine start); null
// before and after.
ScreenManager* GetScreenManagerIfCreated();
ScreenManager& GetScreenManager();

// The application shell is told whenever the orientation settings change;
// it installs the callback at start-up.
void SetOrientationSettingsChangedCallback(void (*callback)());
