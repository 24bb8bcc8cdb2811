/*
 * Shows the launch image in a view of its own until it is destroyed, and keeps the record of a
 * single activity indicator. CreateSplashScreen builds the view and its controller together, and
 * rotations then reach the view through that controller. On the pad a rotation picks another
 * image; elsewhere the view is turned back to portrait.
 */
#include "Classes/UI/SplashScreen.h"

#include <sys/stat.h>

#include "Classes/KorvaAppController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Screen/PlatformScreen.h"

namespace
{
SplashScreen* s_Splash = nullptr;
SplashScreenController* s_Controller = nullptr;

struct ActivityIndicator
{
    PlatformView* view = nullptr;
    int style = -1;
};
ActivityIndicator* s_Indicator = nullptr;
} // namespace

std::string LaunchImageName(int o, bool isPad, float scale, float screenHeight, const InfoPlistOrientations& f)
{
    const char* scaleSuffix = scale > 1.0f ? "@2x" : "";
    const char* orientSuffix = "";
    if (isPad)
    {
        const bool portraitSupported = f.portrait || f.portraitUpsideDown;
        const bool landscapeSupported = f.landscapeLeft || f.landscapeRight;
        orientSuffix = (portraitSupported && (!(o == 3 || o == 4) || !landscapeSupported)) ? "-Portrait" : "-Landscape";
    }
    else if (screenHeight == 568.0f)
    {
        orientSuffix = "-568h";
    }
    return std::string("Default") + orientSuffix + scaleSuffix + ".png";
}

SplashScreen* SplashScreen::Instance()
{
    return s_Splash;
}

void SplashScreen::UpdateOrientation(int orientation)
{
    const PlatformScreen* screen = MainScreen();
    // The old path is cleared first, so a failed lookup can't leave the image of the previous
    // orientation in place.
    UnloadImage();
    const std::string path =
        MainBundlePath() + "/" + LaunchImageName(orientation, isPad, screen->scale, screen->boundsHeight, orientations);
    struct stat info;
    // A missing launch image leaves the splash without an image.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        image = path;
    splashImageOrient = orientation;
}

SplashScreenController* SplashScreenController::Instance()
{
    return s_Controller;
}

void SplashScreenController::WillRotateToInterfaceOrientation(int orientation)
{
    interfaceOrientation = orientation;
    if (view && view->isPad)
        view->UpdateOrientation(orientation);
}

void SplashScreenController::DidRotateFromInterfaceOrientation(int)
{
    if (view && !view->isPad)
        ApplyViewOrientation(view, 1);
}

void CreateSplashScreen(PlatformWindow* window)
{
    // The controller marks an existing splash: a second call changes nothing.
    if (s_Controller)
        return;
    s_Controller = new SplashScreenController;
    PlatformRect bounds;
    bounds.width = MainScreen()->boundsWidth;
    bounds.height = MainScreen()->boundsHeight;
    s_Splash = new SplashScreen(bounds);
    s_Splash->orientations = ReadInfoPlistOrientations();
    ApplyMainScreenScale(s_Splash);
    s_Splash->isPad = UserInterfaceIdiom() != 0;
    if (s_Splash->isPad)
    {
        // On the pad the splash follows its window's size as it rotates.
        s_Splash->autoresizingMask = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight;
        s_Splash->autoresizesSubviews = true;
    }
    s_Controller->view = s_Splash;
    if (window)
    {
        window->content.AddSubview(s_Splash);
        window->rootViewController = s_Controller;
        window->content.BringSubviewToFront(s_Splash);
    }
    // The image name depends on isPad and the Info.plist flags, so both must be set before this
    // call.
    s_Splash->UpdateOrientation(s_Controller->interfaceOrientation);
    ApplyViewOrientation(s_Splash, s_Splash->isPad ? s_Controller->interfaceOrientation : 1);
}

void DestroySplashScreen()
{
    if (s_Splash)
    {
        // The view leaves its parent before it is deleted, so the parent isn't left holding a dead
        // child.
        s_Splash->RemoveFromSuperview();
        s_Splash->UnloadImage();
        delete s_Splash;
        s_Splash = nullptr;
    }
    delete s_Controller;
    // With both pointers null a repeated call does nothing, and a new splash can be created.
    s_Controller = nullptr;
}

void ShowActivityIndicator(PlatformView* view, int style)
{
    // The first indicator stays until it is hidden, and a negative style shows none.
    if (s_Indicator || style < 0)
        return;
    s_Indicator = new ActivityIndicator;
    s_Indicator->view = view;
    s_Indicator->style = style;
}

void HideActivityIndicator()
{
    delete s_Indicator;
    s_Indicator = nullptr;
}

bool IsActivityIndicatorShown()
{
    return s_Indicator != nullptr;
}

int ActivityIndicatorStyle()
{
    return s_Indicator ? s_Indicator->style : -1;
}
