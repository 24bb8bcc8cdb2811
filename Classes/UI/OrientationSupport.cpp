/*
 * Turns orientation numbers into the forms the views and controllers need: auto-rotation bits,
 * angles, screen bounds and masks. The controller answers read the screen manager's request and
 * allowed set, then hand them to the functions with explicit values. The splash answers rest on
 * flags read from Info.plist instead.
 */
#include "Classes/UI/OrientationSupport.h"

#include <cmath>

#include "Classes/ScreenManagerIPhone.h"
#include "Platform/Foundation/InfoPlist.h"
#include "Platform/Screen/PlatformScreen.h"

namespace
{
bool s_StatusBarHidden = true;
bool s_StatusBarLight = false;
const float kPi = 3.14159265358979323846f;
} // namespace

int InterfaceOrientationToOrientation(int platformOrientation, int* bit)
{
    int o = (platformOrientation >= 1 && platformOrientation <= 4) ? platformOrientation : 1;
    // The bit is one place below the orientation's number: orientation 3 gives 1 << 2 = 4. An
    // input of 7 falls back to 1 and gives bit 1.
    if (bit)
        *bit = 1 << (o - 1);
    return o;
}

int OrientationToInterfaceOrientation(int orientation)
{
    return (orientation >= 1 && orientation <= 4) ? orientation : 1;
}

float MakeOrientationTransform(int orientation)
{
    switch (orientation)
    {
    case 2:
        return kPi;
    case 3:
        return kPi / 2.0f;
    case 4:
        return -kPi / 2.0f;
    default:
        return 0.0f;
    }
}

PlatformRect OrientedScreenBounds(int orientation)
{
    const PlatformScreen* s = MainScreen();
    PlatformRect r;
    r.width = s->boundsWidth;
    r.height = s->boundsHeight;
    // The screen's bounds are taken as portrait, so 320 x 480 becomes 480 x 320 for 3 and 4.
    if (orientation == 3 || orientation == 4)
    {
        std::swap(r.x, r.y);
        std::swap(r.width, r.height);
    }
    return r;
}

void ApplyViewOrientation(PlatformView* view, int orientation)
{
    if (!view)
        return;
    view->rotation = MakeOrientationTransform(orientation);
    view->SetBounds(OrientedScreenBounds(orientation));
}

// A request of 5 tests the allowed bits; any other request accepts just the orientation equal to
// it.
bool ShouldAutorotateTo(int requested, int allowedBits, int platformOrientation)
{
    if (requested == 5)
    {
        // The range check must come before the shift, since shifting by a negative count is
        // undefined.
        if (platformOrientation < 1 || platformOrientation > 4)
            return false;
        return (allowedBits & (1 << (platformOrientation - 1))) != 0;
    }
    return platformOrientation == requested;
}

// The result has bit 1 << orientation, one place above the auto-rotation bits: allowed bits 5
// (orientations 1 and 3) give 2 | 8 = 10. A fixed request of 4 gives 16, and an unknown request
// gives 2, portrait.
unsigned SupportedOrientations(int requested, int allowedBits)
{
    if (requested == 5)
    {
        unsigned mask = 0;
        if (allowedBits & 1)
            mask |= 2;
        if (allowedBits & 2)
            mask |= 4;
        if (allowedBits & 4)
            mask |= 8;
        if (allowedBits & 8)
            mask |= 16;
        return mask;
    }
    if (requested >= 1 && requested <= 4)
        return 1u << requested;
    return 2;
}

bool ControllerShouldAutorotateTo(int platformOrientation)
{
    const ScreenManagerIPhone* sm = GetScreenManagerPtr();
    // Without a screen manager the request counts as 1, so portrait alone is accepted.
    return ShouldAutorotateTo(sm ? sm->GetRequestedOrientation() : 1, sm ? sm->GetAllowedOrientations() : 0,
                              platformOrientation);
}

unsigned ControllerSupportedOrientations()
{
    const ScreenManagerIPhone* sm = GetScreenManagerPtr();
    return SupportedOrientations(sm ? sm->GetRequestedOrientation() : 1, sm ? sm->GetAllowedOrientations() : 0);
}

bool ControllerShouldAutorotate()
{
    const ScreenManagerIPhone* sm = GetScreenManagerPtr();
    return sm && sm->GetRequestedOrientation() == 5;
}

InfoPlistOrientations ReadInfoPlistOrientations()
{
    InfoPlistOrientations f;
    const std::vector<std::string> list = InfoPlist::Main().GetArray("UISupportedInterfaceOrientations");
    for (const std::string& item : list)
    {
        if (item == "UIInterfaceOrientationPortrait")
            f.portrait = true;
        else if (item == "UIInterfaceOrientationPortraitUpsideDown")
            f.portraitUpsideDown = true;
        else if (item == "UIInterfaceOrientationLandscapeRight")
            f.landscapeRight = true;
        else if (item == "UIInterfaceOrientationLandscapeLeft")
            f.landscapeLeft = true;
    }
    // This counts the raw entries, so a repeated or unrecognised name counts too.
    f.several = list.size() > 1;
    return f;
}

bool SplashShouldAutorotateTo(const InfoPlistOrientations& f, int orientation)
{
    switch (orientation)
    {
    case 1:
        return f.portrait;
    case 2:
        return f.portraitUpsideDown;
    case 3:
        return f.landscapeRight;
    case 4:
        return f.landscapeLeft;
    default:
        return false;
    }
}

unsigned SplashSupportedOrientations(const InfoPlistOrientations& f)
{
    // Each flag counts as 0 or 1, giving the same layout as SupportedOrientations: portrait and
    // landscape right make 2 + 8 = 10.
    return 2u * f.portrait + 4u * f.portraitUpsideDown + 8u * f.landscapeRight + 16u * f.landscapeLeft;
}

bool StatusBarHiddenFromInfoPlist()
{
    s_StatusBarHidden = InfoPlist::Main().GetBool("UIStatusBarHidden", true);
    return s_StatusBarHidden;
}

int StatusBarStyleFromInfoPlist()
{
    const std::string style = InfoPlist::Main().GetString("UIStatusBarStyle");
    if (style == "UIStatusBarStyleBlackOpaque" || style == "UIStatusBarStyleBlackTranslucent")
        s_StatusBarLight = true;
    return s_StatusBarLight ? 1 : 0;
}
