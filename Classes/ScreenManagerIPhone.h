#pragma once

#include <string>

// The screen manager of this platform: keeps the rendering resolution in step
// with the orientation, refuses resolutions the GPU cannot render to, and maps
// the screen-sleep setting onto the idle timer. The base fields are those of
// the engine's screen manager.
class ScreenManagerIPhone
{
public:
    ScreenManagerIPhone();
    virtual ~ScreenManagerIPhone() {}

    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    struct Resolution
    {
        int width, height, refreshRate;
    };
    virtual Resolution GetCurrentResolution() const { return {m_CurrentWidth, m_CurrentHeight, 60}; }
    virtual int GetScreenTimeout() const;
    virtual void SetScreenTimeout(int value);
    virtual int GetWidth() const { return m_CurrentWidth; }
    virtual int GetHeight() const { return m_CurrentHeight; }
    virtual float GetDPI() const;
    virtual int SetOrientation(int orientation);

    // Stores a request for the next frame.
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Applies a pending request through SetResolutionImmediate.
    void ApplyRequestedResolution();
    void SetSystemScreenSize(int width, int height);
    int GetSystemWidth() const { return m_SystemWidth; }
    int GetSystemHeight() const { return m_SystemHeight; }

    int GetOrientation() const { return m_CurrentOrientation; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    // Auto-rotation bits: 1 portrait, 2 upside down, 4 landscape left,
    // 8 landscape right.
    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    void SetAllowedOrientationsFromSettings();
    void SetRequestedOrientationFromSettings(int defaultScreenOrientation);
    int SetOrientationAllowed(int bit, int allow);

    // Whether render targets of any size are supported (from the device).
    void SetNPOTRenderTargetsSupported(bool supported) { m_NPOTSupported = supported; }

private:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    int m_CurrentWidth = 0;
    int m_CurrentHeight = 0;
    int m_AllowedOrientations = 0;
    int m_CurrentOrientation = 1;
    int m_RequestedOrientation = 1;
    int m_SystemWidth = 0;
    int m_SystemHeight = 0;
    bool m_NPOTSupported = true;
};

// The process-wide screen manager; null until the engine creates it.
ScreenManagerIPhone* GetScreenManagerPtr();
ScreenManagerIPhone& CreateScreenManager();
void DestroyScreenManager();

// System information.
std::string GetOperatingSystemName();
std::string GetProcessorType();
int QueryProcessorCount();
int QueryPhysicalMemoryMB();
std::string GetDocumentsFolder();
std::string GetCachesFolder();
// The system language number: the user's first preferred language by its
// first two letters, ignoring case (10 "en", 14 "fr", ..., 40 anything else
// or none); worked out once.
int GetSystemLanguage();
int SystemLanguageFromName(const std::string& language);
// Whether the device can vibrate: its model name starts with "iPhone"
// (decided once).
bool SupportsVibration();
bool ModelSupportsVibration(const char* model);

// The clipboard, kept in the process.
std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);
