/*
 * Tests the platform-independent part of ScreenManager through a subclass that writes down the
 * platform calls it receives. Requests for a resolution or for full screen are only stored;
 * ApplyRequestedResolution turns what is pending into at most one platform call. The second test
 * covers the cursor, the autorotation bits with their change callback, and the mapping from stored
 * orientation settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Textures/ScreenManager.h"

namespace
{
// Records what the base asks of the platform.
class RecordingScreen : public ScreenManager
{
public:
    // Records a request as text such as "800x600 full 30". It updates the full-screen state but
    // not the size, so later requests still see the size given to SetWindowSize.
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        calls.push_back(std::to_string(width) + "x" + std::to_string(height) + (fullScreen ? " full " : " window ") +
                        std::to_string(refreshRate));
        // The base compares later full-screen requests with this state; without the update a
        // request already met would be applied again.
        m_FullScreen = fullScreen;
        return true;
    }
    void SetShowCursor(bool show) override { calls.push_back(show ? "show" : "hide"); }
    void SetLockCursor(bool lock) override { calls.push_back(lock ? "lock" : "unlock"); }
    std::vector<std::string> calls;
};

// Global because the callback is a plain function pointer with no room for context. A test must
// reset it before counting.
int s_SettingsChanged = 0;
void CountSettingsChanged()
{
    ++s_SettingsChanged;
}
} // namespace

TEST(ScreenManager, RequestsAreAppliedOncePerFrame)
{
    RecordingScreen screen;
    // Constructing a manager is enough to register it as the current one.
    EXPECT_EQ(&screen, GetScreenManagerIfCreated());
    // Sizes are rounded to the nearest integer: 319.6 to 320, 480.2 to 480.
    screen.SetWindowSize(319.6f, 480.2f);
    EXPECT_EQ(320, screen.GetWidth());
    EXPECT_EQ(480, screen.GetHeight());

    // Two requests in one frame: only the last is applied, with its
    // full-screen flag, and once.
    screen.RequestResolution(640, 480, false, 60);
    screen.RequestResolution(800, 600, true, 30);
    screen.ApplyRequestedResolution();
    // The first call used up the request, so this one must do nothing.
    screen.ApplyRequestedResolution();
    EXPECT_EQ(std::vector<std::string>({"800x600 full 30"}), screen.calls);

    // A full-screen request alone, at the current size; none when the state
    // already matches.
    screen.calls.clear();
    // The 800x600 request already left the screen full, so nothing needs to change.
    screen.RequestSetFullscreen(true);
    screen.ApplyRequestedResolution();
    EXPECT_TRUE(screen.calls.empty());
    screen.RequestSetFullscreen(false);
    screen.ApplyRequestedResolution();
    // Built from the stored window size, with 0 as the refresh rate.
    EXPECT_EQ(std::vector<std::string>({"320x480 window 0"}), screen.calls);
    // -1 means that no full-screen request is pending.
    EXPECT_EQ(-1, screen.GetRequestedFullScreen());
}

TEST(ScreenManager, CursorOrientationAndRotationFlags)
{
    RecordingScreen screen;
    screen.SetCursorInWindow(true);
    EXPECT_TRUE(screen.GetCursorInWindow());
    screen.SetAllowCursorLock(false);
    // The order counts: the cursor is shown before it is unlocked.
    EXPECT_EQ(std::vector<std::string>({"show", "unlock"}), screen.calls);
    EXPECT_EQ(ScreenManager::Resolution({0, 0, 0}).refreshRate, screen.GetCurrentResolution().refreshRate);
    EXPECT_EQ(-1, screen.GetSleepTimeout());
    EXPECT_EQ(1, screen.GetScreenOrientation());

    SetOrientationSettingsChangedCallback(&CountSettingsChanged);
    s_SettingsChanged = 0;
    screen.SetAutorotation(ScreenManager::kAutorotateLandscapeLeft, true);
    // The landscape-left bit is 4 and the portrait bit 1, so both together give 5.
    EXPECT_EQ(5, screen.SetOrientationAllowed(ScreenManager::kAutorotatePortrait, 1));
    // Only 1 sets a bit through the scripts' form: any other flag clears it.
    EXPECT_EQ(4, screen.SetOrientationAllowed(ScreenManager::kAutorotatePortrait, 2));
    EXPECT_EQ(4, screen.GetAutorotationFlags());
    // One notification for SetAutorotation and one for each SetOrientationAllowed.
    EXPECT_EQ(3, s_SettingsChanged);
    // Without player settings every orientation is allowed.
    screen.InitAutorotationFromSettings();
    // 15 is the four orientation bits together.
    EXPECT_EQ(15, screen.GetAutorotationFlags());
    // The callback is global too, so it is removed before later tests run.
    SetOrientationSettingsChangedCallback(nullptr);

    // Settings 3, 4 and 5 share one result, so the mapping can't be reversed.
    const int expected[6] = {1, 2, 4, 3, 3, 3};
    for (int setting = 0; setting < 6; ++setting)
    {
        screen.SetRequestedOrientationFromSettings(setting);
        EXPECT_EQ(expected[setting], screen.GetRequestedOrientation()) << setting;
    }
}
