#pragma once

#include "Platform/Views/PlatformView.h"

// Engine orientations: 1 portrait, 2 portrait upside down, 3 landscape left,
// 4 landscape right, 5 auto-rotation (requests only). They equal the
// platform's interface orientations 1 to 4.

// The engine orientation of a platform orientation (1 for anything outside
// 1 to 4), and its auto-rotation bit when bit is given.
int InterfaceOrientationToOrientation(int platformOrientation, int* bit);
int OrientationToInterfaceOrientation(int orientation);
// The rotation (radians) of a forced orientation.
float MakeOrientationTransform(int orientation);
PlatformRect OrientedScreenBounds(int orientation);
void ApplyViewOrientation(PlatformView* view, int orientation);

// Answers of the root and video view controllers, from the screen manager's
// request and auto-rotation set.
bool ControllerShouldAutorotateTo(int platformOrientation);
unsigned ControllerSupportedOrientations();
bool ControllerShouldAutorotate();
// The same answers from explicit values (request, auto-rotation bits).
bool ShouldAutorotateTo(int requested, int allowedBits, int platformOrientation);
unsigned SupportedOrientations(int requested, int allowedBits);

// The Info.plist orientation flags, read each time a splash is created.
struct InfoPlistOrientations
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false;
    bool landscapeLeft = false;
    bool several = false;
};
InfoPlistOrientations ReadInfoPlistOrientations();
// Splash answers: 1 portrait, 2 upside down, 3 landscape right, 4 landscape
// left.
bool SplashShouldAutorotateTo(const InfoPlistOrientations& flags, int orientation);
unsigned SplashSupportedOrientations(const InfoPlistOrientations& flags);

bool StatusBarHiddenFromInfoPlist();
int StatusBarStyleFromInfoPlist();
