#pragma once

#include <string>

#include "Classes/UI/OrientationSupport.h"

// The launch image, shown from launch until the first frame.
class SplashScreen : public PlatformView
{
public:
    explicit SplashScreen(const PlatformRect& frame) : PlatformView(frame) {}
    static SplashScreen* Instance();
    // Chooses and loads the launch image for the orientation.
    void UpdateOrientation(int orientation);
    void UnloadImage() { image.clear(); }

    int splashImageOrient = 0;
    // Path of the loaded image; empty when none is loaded.
    std::string image;
    bool isPad = false;
    InfoPlistOrientations orientations;
};

// The launch image's file name: "Default" + orientation suffix + scale suffix
// + ".png".
std::string LaunchImageName(int orientation, bool isPad, float scale, float screenHeight,
                            const InfoPlistOrientations& flags);

struct SplashScreenController
{
    static SplashScreenController* Instance();
    // On the pad the launch image follows the coming orientation.
    void WillRotateToInterfaceOrientation(int orientation);
    // Elsewhere the splash is put back upright in portrait after a rotation.
    void DidRotateFromInterfaceOrientation(int fromOrientation);
    int interfaceOrientation = 1;
    SplashScreen* view = nullptr;
};

void CreateSplashScreen(PlatformWindow* window);
void DestroySplashScreen();

// The activity indicator, centred in the view it was shown in.
void ShowActivityIndicator(PlatformView* view, int style);
void HideActivityIndicator();
bool IsActivityIndicatorShown();
int ActivityIndicatorStyle();
