#pragma once

#include <string>

#include "Runtime/Textures/ScreenManager.h"

// The screen manager of this platform: keeps the rendering resolution in step
// with the orientation, refuses resolutions the GPU cannot render to, and maps
// the screen-sleep setting onto the idle timer, over the engine's screen
// manager.
class ScreenManagerIPhone : public ScreenManager
{
public:
    ScreenManagerIPhone();
    ~ScreenManagerIPhone() override {}

    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    Resolution GetCurrentResolution() const override { return {m_Width, m_Height, 60}; }
    int GetSleepTimeout() const override { return GetScreenTimeout(); }
    void SetSleepTimeout(int value) override { SetScreenTimeout(value); }
    float GetDPI() const override;
    virtual int GetScreenTimeout() const;
    virtual void SetScreenTimeout(int value);
    virtual int SetOrientation(int orientation);

    void SetSystemScreenSize(int width, int height);
    int GetSystemWidth() const { return m_SystemWidth; }
    int GetSystemHeight() const { return m_SystemHeight; }

    int GetOrientation() const { return m_Orientation; }
    // Auto-rotation bits: 1 portrait, 2 upside down, 4 landscape left,
    // 8 landscape right.
    int GetAllowedOrientations() const { return GetAutorotationFlags(); }
    // The start-up request: "defaultScreenOrientation" 4 asks for
    // auto-rotation (5); the others map as the engine's screen manager has it.
    void SetRequestedOrientationFromSettings(int defaultScreenOrientation);

    // Whether render targets of any size are supported (from the device).
    void SetNPOTRenderTargetsSupported(bool supported) { m_NPOTSupported = supported; }

private:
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
