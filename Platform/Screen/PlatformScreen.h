#pragma once

#include <string>
#include <vector>

// A screen of the platform: its bounds in points, its scale and its modes.
struct PlatformScreen
{
    float boundsWidth = 0.0f;
    float boundsHeight = 0.0f;
    float scale = 1.0f;
    // Pixel size of the current mode (0 when the screen has no mode).
    float modeWidth = 0.0f;
    float modeHeight = 0.0f;
    bool hasPreferredMode = false;
    bool supportsOverscanCompensation = false;
    int overscanCompensation = 0;
    bool isMain = false;
};

// The device's own screen: 320 x 480 points, at the scale its model's screen
// has (ScreenScaleForModel of the model the device reports).
PlatformScreen* MainScreen();
// The pixels a point of a model's screen has: 1 for the phones and music
// players made before the high-density screens (the first two phone
// families, "iPhone1," and "iPhone2,", and the first three music players,
// "iPod1," to "iPod3,"), 2 for every other model (the tablets among them:
// the main screen is a phone's) and for a machine that is no device.
float ScreenScaleForModel(const std::string& model);
// The device's user-interface idiom: 0 phone, 1 pad (the large-screen
// device). The headless host is a phone unless told otherwise.
int UserInterfaceIdiom();
void SetUserInterfaceIdiom(int idiom);

// Every connected screen, the main screen first.
const std::vector<PlatformScreen*>& ConnectedScreens();

// An external screen appears (connected notification posted, sender the
// screen) or goes away (disconnected notification posted, then the screen is
// freed). Main thread only.
PlatformScreen* ConnectExternalScreen(float width, float height, float scale);
void DisconnectExternalScreen(PlatformScreen* screen);
