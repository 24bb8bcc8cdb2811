/*
 * Runs the application from launch to shutdown: it sets up the main display and views, starts the
 * engine, draws a frame for each display link tick and passes on pauses, notifications, opened
 * addresses and orientation changes. Launch goes from DidFinishLaunching through StartKorva to
 * ShowFirstFrame, and the display link starts only after that. The delegate methods and the free
 * functions share their state through the file's static variables, such as the pause flag and the
 * content orientation. Orientation changes from the view controllers, the device and scripts all
 * end in ApplyOrientation.
 */
#include "Classes/KorvaAppController.h"

#include "Classes/MoviePlayer.h"

#include <atomic>

#include "Classes/Korva/DisplayManager.h"
#include "Classes/Korva/GLESHelpers.h"
#include "Classes/KorvaView.h"
#include "Classes/MotionSensors.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerStartup.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/UI/Keyboard.h"
#include "Assets/Plugins/iOS/PaymentService.h"
#include "Classes/UI/KorvaViewControllerBase.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/NotificationStore.h"
#include "Platform/Application/DisplayLink.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/InfoPlist.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Platform/Views/X11Window.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"

const char* const kKorvaDidReceiveLocalNotification = "kKorvaDidReceiveLocalNotification";
const char* const kKorvaDidReceiveRemoteNotification = "kKorvaDidReceiveRemoteNotification";
const char* const kKorvaDidRegisterForRemoteNotificationsWithDeviceToken =
    "kKorvaDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kKorvaDidFailToRegisterForRemoteNotificationsWithError =
    "kKorvaDidFailToRegisterForRemoteNotificationsWithError";
const char* const kKorvaOnOpenURL = "kKorvaOnOpenURL";

namespace
{
KorvaAppController* s_Current = nullptr;
// Null until DidFinishLaunching has initialised the display manager, so functions that can be
// called earlier test it.
DisplayConnection* s_MainDisplay = nullptr;
bool s_Paused = false;
// Set once the first level is loaded. Until then ApplyOrientation does not wait for the graphics
// device.
bool s_EngineStarted = false;
// Lets the player run a frame that PresentMainDisplay does not show; ShowFirstFrame uses it.
bool s_PresentSuppressed = false;
// Read from the motion queue too (sensor compensation), hence atomic.
std::atomic<int> s_ContentOrientation{1};
// 0 means that no change is waiting. FollowDeviceOrientation applies and clears it at the start of
// the next frame.
int s_PendingOrientation = 0;
bool s_OrientationPermissionsChanged = false;
bool s_LaunchUIShown = false;
} // namespace

void RegisterKorvaAppControllerClass()
{
    RegisterApplicationDelegateClass("KorvaAppController",
                                     []() -> ApplicationDelegate* { return new KorvaAppController; });
}

KorvaAppController::KorvaAppController()
{
    s_Current = this;
}

KorvaAppController::~KorvaAppController()
{
    // The link's callback captures this object, so it must stop before the object is gone.
    if (m_DisplayLink)
        m_DisplayLink->Invalidate();
    HideActivityIndicator();
    DestroySplashScreen();
    StopMotionSensors();
    // A newer controller may have registered itself meanwhile and must stay current.
    if (s_Current == this)
        s_Current = nullptr;
}

KorvaAppController* KorvaAppController::Current()
{
    return s_Current;
}

void KorvaAppController::setRenderDelegate(RenderPluginDelegate* delegate)
{
    _renderDelegate = delegate;
    SetRenderDelegate(delegate);
}

bool KorvaAppController::DidFinishLaunching(const LaunchOptions& options)
{
    ConsolePrint("-> applicationDidFinishLaunching()\n");
    // Launch notifications go to the notification store, where scripts read
    // them once they run.
    if (options.localNotification && options.localNotification->GetKind() == PlatformObject::kKindLocalNotification)
        NotificationStore::Get().AddLocal(static_cast<PlatformLocalNotification*>(options.localNotification));
    if (options.remoteNotification)
        NotificationStore::Get().AddRemote(options.remoteNotification);
    SharedApplicationState().generatingDeviceOrientationNotifications = true;

    // Set before the display manager starts, so that the main display can get its view from it.
    // The call also fills _korvaView, which CreateViewHierarchy needs later.
    DisplayManager::SetMainViewFactory([this]() { return InitKorvaView(); });
    DisplayManager::Initialize();
    s_MainDisplay = DisplayManager::Instance().MainDisplay();
    s_MainDisplay->CreateView(true, false);
    KeyboardDelegate::Initialize();
    // A run for a person shows the main view's frames in the window.
    if (IsX11WindowOpen() && s_MainDisplay->view && s_MainDisplay->view->Layer())
    {
        std::string error;
        // Failing to attach is only printed; the launch goes on without the window showing frames.
        if (!AttachLayerToWindow(s_MainDisplay->view->Layer(), X11WindowHandle(), &error))
            ConsolePrint("The window cannot show the main screen: %s\n", error.c_str());
    }
    // The -screenshot option reads the main display's last presented frame.
    SetMainFrameReader(
        [](std::string* rgba, unsigned* width, unsigned* height)
        {
            // The reader is kept and called later, so it tests the display each time and reports
            // failure when there is none.
            return s_MainDisplay &&
                   ReadLayerPixels(s_MainDisplay->surface.context, s_MainDisplay->surface.layer, rgba, width, height);
        });

    // Must come before the platform services, because it creates the root view that they are
    // given.
    ShowLaunchUI();
    // The platform services: payment configuration and service, toasts.
    LaunchPlatformServices(rootView());
    PreStartKorva();
    // The engine starts on a later turn of the run loop, after this method has returned, with the
    // launch screen already set up.
    RunLoop::Main().PerformOnNextTurn([this]() { StartKorva(); });
    return true;
}

// Builds the view hierarchy and puts up the splash screen with its activity indicator. The root
// view is not added to the window yet; ShowGameUI does that when the first frame is due.
void ShowLaunchUI()
{
    KorvaAppController* app = KorvaAppController::Current();
    if (!app)
        return;
    s_LaunchUIShown = true;
    app->CreateViewHierarchy();
    PlatformWindow* window = AppMainWindow();
    if (window)
        window->MakeKeyAndVisible();
    // Animations stay off during start-up, and ShowFirstFrame turns them on again.
    SharedApplicationState().viewAnimationsEnabled = false;
    CreateSplashScreen(window);
    const int style = InfoPlist::Main().GetInt("Korva_LoadingActivityIndicatorStyle", -1);
    ShowActivityIndicator(SplashScreen::Instance(), style);
}

// The order is fixed: the player must be up before it is told of the displays, and the orientation
// is set before the first level loads, so that its scripts already find it.
void KorvaAppController::StartKorva()
{
    PlayerStartup(MainBundlePath());
    DisplayManager::Instance().UpdateDisplayListInKorva();
    // The splash controller's orientation becomes the first content orientation.
    SplashScreenController* splash = SplashScreenController::Instance();
    // Without a splash controller interface orientation 1 is used.
    ApplyControllerOrientation(splash ? splash->interfaceOrientation : 1);
    LoadFirstLevel();
    s_EngineStarted = true;
    ShowFirstFrame();

    // EffectiveTargetFrameRate never exceeds 60, so the interval is at least 1.
    const int interval = StartupFrameInterval();
    if (interval < 1)
        AssertString("animationFrameInterval >= 1");
    // Created last, so no tick can ask for a frame before the first one has been drawn.
    m_DisplayLink.reset(new DisplayLink([this]() { RepaintDisplayLink(); }));
    m_DisplayLink->SetFrameInterval(interval);
    m_DisplayLink->AddToMainRunLoop();
}

// Replaces the splash screen with the game. The orientation is applied first, the surface is
// recreated for the view as it then stands, and only after that is the view put into the window.
void ShowFirstFrame()
{
    KorvaAppController* app = KorvaAppController::Current();
    HideActivityIndicator();
    DestroySplashScreen();
    if (app && app->rootViewController())
        ApplyControllerOrientation(app->rootViewController()->interfaceOrientation);
    if (KorvaView* view = AppKorvaView())
        view->RecreateGLESSurface();
    if (app)
        app->ShowGameUI(AppMainWindow());
    // The first player frame is run without being presented. The Repaint that follows draws the
    // next one, which can be shown.
    SetPresentSuppressed(true);
    PlayerFrame();
    SetPresentSuppressed(false);
    if (app)
        app->Repaint();
    SharedApplicationState().viewAnimationsEnabled = true;
}

// One tick of the display link. While paused it draws and presents nothing, on the other displays
// too.
void KorvaAppController::RepaintDisplayLink()
{
    if (s_Paused)
        return;
    Repaint();
    DisplayManager::Instance().PresentAllButMain();
    // Presenting the other displays can leave another framebuffer bound, so the main one is bound
    // again for whatever draws next.
    BindMainDisplayRenderFramebuffer();
}

// Orientation comes before the surface check because turning the view can change its size; the
// surface is then remade before input is read and the frame is drawn.
void KorvaAppController::Repaint()
{
    BindMainDisplayRenderFramebuffer();
    FollowDeviceOrientation();
    if (_korvaView)
        _korvaView->RecreateGLESSurfaceIfNeeded();
    PumpInput();
    PlayerFrame();
}

PlatformView* KorvaAppController::InitKorvaViewImpl()
{
    PlatformRect frame;
    frame.width = MainScreen()->boundsWidth;
    frame.height = MainScreen()->boundsHeight;
    return new KorvaView(frame);
}

PlatformView* KorvaAppController::InitKorvaView()
{
    PlatformView* view = InitKorvaViewImpl();
    // A view of another type leaves _korvaView null, which is why its users test it before each
    // call.
    _korvaView = dynamic_cast<KorvaView*>(view);
    if (view)
    {
        view->contentScale = GetMainScreenScale();
        view->autoresizingMask = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight;
    }
    return view;
}

void KorvaAppController::CreateViewHierarchyImpl()
{
    _rootView = _korvaView;
    _rootController = new KorvaDefaultViewController;
}

void KorvaAppController::CreateViewHierarchy()
{
    // The step that makes the objects is separate from the set-up here; it has to assign both the
    // root view and the root controller, which are checked afterwards.
    CreateViewHierarchyImpl();
    if (!_rootView)
        AssertString("createViewHierarchyImpl must assign _rootView");
    if (!_rootController)
        AssertString("createViewHierarchyImpl must assign _rootController");
    // Returns here so that a run that continues past the asserts does not use a null pointer.
    if (!_rootView || !_rootController)
        return;
    _rootView->contentScale = GetMainScreenScale();
    _rootView->autoresizingMask = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight;
    _rootController->wantsFullScreenLayout = true;
    _rootController->view = _rootView;
    _rootController->AssignKorvaView(_korvaView);
}

void KorvaAppController::ShowGameUI(PlatformWindow* window)
{
    if (!window || !_rootView)
        return;
    window->content.AddSubview(_rootView);
    window->rootViewController = _rootController;
    window->content.BringSubviewToFront(_rootView);
}

// The rendering view is told before and after the turn, with the new orientation and layout
// applied in between, so that DidRotate finds the final size.
void KorvaAppController::OnForcedOrientation(int orientation)
{
    if (_korvaView)
        _korvaView->WillRotateTo(orientation);
    ApplyViewOrientation(_rootView, orientation);
    if (_rootView)
        _rootView->LayoutSubviews();
    if (_korvaView)
        _korvaView->DidRotate();
}

void KorvaAppController::DidBecomeActive()
{
    ConsolePrint("-> applicationDidBecomeActive()\n");
    // Only a real pause is undone: the first activation after launch finds s_Paused false and
    // leaves the player alone.
    if (s_Paused)
        SetPlayerPaused(false);
    s_Paused = false;
}

void KorvaAppController::WillResignActive()
{
    ConsolePrint("-> applicationWillResignActive()\n");
    // The movie's controller resumes the player as it goes, so the movie
    // stops first and the player's pause comes after.
    StopCurrentMovie();
    // Pausing the player and setting the flag belong together: the flag stops the display link's
    // frames and presents of the main display.
    SetPlayerPaused(true);
    s_Paused = true;
}

void KorvaAppController::DidEnterBackground()
{
    ConsolePrint("-> applicationDidEnterBackground()\n");
}

void KorvaAppController::WillEnterForeground()
{
    ConsolePrint("-> applicationWillEnterForeground()\n");
    if (_korvaView)
        _korvaView->RecreateGLESSurfaceIfNeeded();
}

void KorvaAppController::WillTerminate()
{
    ConsolePrint("-> applicationWillTerminate()\n");
    ConsolePrint("-> player loop ran %d frames\n", GetPlayerLoopFrameCount());
    PlayerShutdown();
}

void KorvaAppController::DidReceiveMemoryWarning()
{
    ConsolePrint("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void KorvaAppController::DidReceiveLocalNotification(PlatformObject* notification)
{
    // Only an object of the right kind is stored, but observers are notified in every case.
    if (notification && notification->GetKind() == PlatformObject::kKindLocalNotification)
        NotificationStore::Get().AddLocal(static_cast<PlatformLocalNotification*>(notification));
    NotificationCenter::Default().Post(kKorvaDidReceiveLocalNotification, this, notification);
}

void KorvaAppController::DidReceiveRemoteNotification(PlatformObject* userInfo)
{
    NotificationStore::Get().AddRemote(userInfo);
    NotificationCenter::Default().Post(kKorvaDidReceiveRemoteNotification, this, userInfo);
}

void KorvaAppController::DidRegisterForRemoteNotifications(PlatformObject* deviceToken)
{
    // A token that is not data is stored as null, while observers still receive the object as it
    // came. A failed registration below is handled the same way with its error.
    NotificationStore::Get().SetDeviceToken(deviceToken && deviceToken->GetKind() == PlatformObject::kKindData
                                                ? static_cast<PlatformData*>(deviceToken)
                                                : nullptr);
    NotificationCenter::Default().Post(kKorvaDidRegisterForRemoteNotificationsWithDeviceToken, this, deviceToken);
}

void KorvaAppController::DidFailToRegisterForRemoteNotifications(PlatformObject* error)
{
    NotificationStore::Get().SetRegistrationError(
        error && error->GetKind() == PlatformObject::kKindError ? static_cast<PlatformError*>(error) : nullptr);
    NotificationCenter::Default().Post(kKorvaDidFailToRegisterForRemoteNotificationsWithError, this, error);
}

bool KorvaAppController::OpenURL(const char* url, const char* sourceApplication, const char* annotation)
{
    // Only the values that were given become keys, so observers must allow for missing ones. The
    // reference keeps the dictionary alive while the notification is posted.
    PlatformRef<PlatformDictionary> info(new PlatformDictionary);
    if (url)
        info->values["url"] = url;
    if (sourceApplication)
        info->values["sourceApplication"] = sourceApplication;
    if (annotation)
        info->values["annotation"] = annotation;
    NotificationCenter::Default().Post(kKorvaOnOpenURL, this, info.get());
    return true;
}

bool IsAppPaused()
{
    return s_Paused;
}

bool IsEngineStarted()
{
    return s_EngineStarted;
}

bool IsPresentSuppressed()
{
    return s_PresentSuppressed;
}

void SetPresentSuppressed(bool suppressed)
{
    s_PresentSuppressed = suppressed;
}

int GetContentOrientation()
{
    return s_ContentOrientation;
}

void SetContentOrientation(int orientation)
{
    s_ContentOrientation = orientation;
}

void SetPendingOrientation(int orientation)
{
    s_PendingOrientation = orientation;
}

void MarkOrientationPermissionsChanged()
{
    s_OrientationPermissionsChanged = true;
}

// Limits the requested rate to what the start-up uses: 0 or a negative rate becomes 30, 120
// becomes 60, and 45 stays 45.
int EffectiveTargetFrameRate()
{
    const int rate = GetTargetFrameRate();
    if (rate <= 0)
        return 30;
    return rate > 60 ? 60 : rate;
}

int StartupFrameInterval()
{
    // The interval counts refreshes at 60 a second and is rounded down, so the real rate can be
    // higher than asked: 30 gives 2, but 45 gives 1.33, which becomes 1.
    return int(60.0 / EffectiveTargetFrameRate());
}

// Unlike the start-up interval, a rate of 0 or less means every refresh here. A rate of 120 gives
// 0.5, cut to 0 and raised to 1; 24 gives 2.5, cut to 2.
int FrameIntervalForRate(int rate)
{
    if (rate <= 0)
        return 1;
    const int interval = int(60.0 / rate);
    return interval < 1 ? 1 : interval;
}

void SetDisplayLinkFrameRate(int rate)
{
    KorvaAppController* app = KorvaAppController::Current();
    // Before StartKorva has made the link there is nothing to set; it computes its first interval
    // from the target frame rate itself.
    if (app && app->displayLink())
        app->displayLink()->SetFrameInterval(FrameIntervalForRate(rate));
}

void PresentMainDisplay()
{
    // Besides a pause and the hidden first frame, this covers calls made before the main display
    // exists.
    if (s_Paused || s_PresentSuppressed || !s_MainDisplay)
        return;
    s_MainDisplay->Present();
}

// Converts a controller's interface orientation and stores and announces it before the views turn,
// so that code called during the turn already reads the new value.
void ApplyControllerOrientation(int interfaceOrientation)
{
    const int o = InterfaceOrientationToOrientation(interfaceOrientation, nullptr);
    s_ContentOrientation = o;
    SetScreenOrientation(o);
    CallRenderDelegateWithArgument(kRenderDelegateOnOrientationChange, o);
    ApplyOrientation(o);
}

void ApplyOrientation(int o)
{
    // Waits for the graphics device before the views change size. During start-up, before
    // s_EngineStarted is set, this is skipped.
    if (s_EngineStarted)
        GfxDeviceFinish();
    // The keyboard is told before and after the turn, so Finish must follow each Start.
    KeyboardDelegate::StartReorientation();
    if (KorvaAppController* app = KorvaAppController::Current())
        app->OnForcedOrientation(o);
    SharedApplicationState().statusBarOrientation = OrientationToInterfaceOrientation(o);
    KeyboardDelegate::FinishReorientation();
    // ApplyControllerOrientation has stored this already, but FollowDeviceOrientation relies on it
    // here; otherwise it would apply the same orientation again every frame.
    s_ContentOrientation = o;
}

// Runs once a frame. A pending orientation takes precedence over the requested one, and a request
// of 5 is never applied itself: orientation then changes only through the pending value.
void FollowDeviceOrientation()
{
    const int requested = GetRequestedOrientation();
    if (requested == 5)
    {
        if (OSVersion().atLeast50 && s_OrientationPermissionsChanged)
            ++SharedApplicationState().deviceOrientationReevaluations;
        s_OrientationPermissionsChanged = false;
    }
    if (s_PendingOrientation != 0)
    {
        // Turning to the current orientation is skipped, which saves the wait and the layout, but
        // the pending value is cleared either way.
        if (s_PendingOrientation != s_ContentOrientation)
            ApplyOrientation(s_PendingOrientation);
        s_PendingOrientation = 0;
    }
    else if (requested != 5 && requested != s_ContentOrientation)
    {
        ApplyOrientation(requested);
    }
}

PlatformWindow* AppMainWindow()
{
    return s_MainDisplay ? s_MainDisplay->window : nullptr;
}

KorvaView* AppKorvaView()
{
    KorvaAppController* app = KorvaAppController::Current();
    return app ? app->korvaView() : nullptr;
}

float GetMainScreenScale()
{
    return MainScreen()->scale;
}

void ApplyMainScreenScale(PlatformView* view)
{
    if (view)
        view->contentScale = GetMainScreenScale();
}

void StartActivityIndicator()
{
    KorvaAppController* app = KorvaAppController::Current();
    ShowActivityIndicator(app ? app->rootView() : nullptr, GetActivityIndicatorStyle());
}

void StopActivityIndicator()
{
    HideActivityIndicator();
}
