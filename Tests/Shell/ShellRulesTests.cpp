/*
 * Checks the rules of the application shell through its functions and process-wide objects: frame
 * pacing, versions, orientation, splash images, plist answers, plugin entry points, listeners and
 * the keyboard. Many cases are tables that feed in a value and compare the answer. Others change
 * state shared by the whole process, such as the render delegate, the notification centre or the
 * interface idiom, and reset it at the end so that later cases do not inherit it. The delegate and
 * listener cases register a local recorder, raise an event and read what arrived. Calls made on
 * another thread arrive only once the case runs the main loop's deferred calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Assets/Plugins/iOS/PaymentService.h"
#include "Classes/KorvaAppController.h"
#include "Classes/OSVersion.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/PluginEntryPoints.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/InfoPlist.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PlatformObject.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Tests/Shell/ShellTestSupport.h"

// The table fits 60 divided by the rate, cut to a whole number and held to at least 1: 20 gives 3,
// 45 gives 1, and 200 would give 0 but stays at 1. A rate of zero or below sets no target and
// gives 2 during start-up and 1 afterwards.
TEST(FrameRate, DisplayLinkIntervalFollowsTheTargetFrameRate)
{
    struct Case
    {
        int rate;
        int startup;
        int later;
    };
    const Case cases[] = {
        {-1, 2, 1}, {0, 2, 1}, {1, 60, 60}, {20, 3, 3}, {30, 2, 2}, {45, 1, 1}, {60, 1, 1}, {61, 1, 1}, {200, 1, 1},
    };
    for (const Case& c : cases)
    {
        // The start-up interval takes no argument and reads the stored target, so the rate has to
        // be set before it is asked for.
        SetTargetFrameRate(c.rate);
        EXPECT_EQ(c.startup, StartupFrameInterval()) << c.rate;
        EXPECT_EQ(c.later, FrameIntervalForRate(c.rate)) << c.rate;
    }
    // Goes back to having no target, so the last row's 200 does not stay in force for other cases.
    SetTargetFrameRate(-1);
}

TEST(OSVersion, VersionsCompareNumerically)
{
    // Parts are compared as numbers: 10 is greater than 2, although as text "4.10" would sort
    // before "4.2".
    EXPECT_EQ(1, CompareVersionStrings("4.10", "4.2"));
    // A missing part counts as zero, so "5" equals "5.0".
    EXPECT_EQ(0, CompareVersionStrings("5.0", "5"));
    EXPECT_EQ(-1, CompareVersionStrings("4.2", "4.3"));
    // A kernel-style suffix does no harm here, because the second part already decides: 1 against
    // 0.
    EXPECT_EQ(1, CompareVersionStrings("6.1.0-18-amd64", "6.0"));
    DetectOSVersion("4.10");
    EXPECT_TRUE(OSVersion().atLeast42);
    EXPECT_TRUE(OSVersion().atLeast43);
    EXPECT_FALSE(OSVersion().atLeast50);
    DetectOSVersion("7.0");
    EXPECT_TRUE(OSVersion().atLeast70);
    // Detecting an older version after 7.0 must clear the 7.0 flag again, so the flags are worked
    // out afresh on each call and not only raised.
    DetectOSVersion("6.1.4");
    EXPECT_TRUE(OSVersion().atLeast60);
    EXPECT_FALSE(OSVersion().atLeast70);
}

TEST(ScreenManager, ResolutionFollowsOrientationAndNPOTSupport)
{
    ScreenManagerIPhone sm;
    sm.SetSystemScreenSize(640, 960);
    // Portrait keeps the short side across.
    EXPECT_TRUE(sm.SetResolutionImmediate(480, 320, true, 60));
    EXPECT_EQ(320, sm.GetWidth());
    EXPECT_EQ(480, sm.GetHeight());
    // Turning to landscape swaps them.
    EXPECT_EQ(3, sm.SetOrientation(3));
    EXPECT_EQ(480, sm.GetWidth());
    EXPECT_EQ(320, sm.GetHeight());
    // Out of range and unchanged orientations change nothing.
    EXPECT_EQ(3, sm.SetOrientation(6));
    EXPECT_EQ(3, sm.SetOrientation(-1));
    EXPECT_EQ(480, sm.GetWidth());

    sm.SetNPOTRenderTargetsSupported(false);
    testing::internal::CaptureStdout();
    // Neither 100 nor 200 is a power of two, so the request is refused and the earlier 480 by 320
    // stays.
    EXPECT_FALSE(sm.SetResolutionImmediate(100, 200, true, 60));
    EXPECT_EQ("NPOT RTs are not supported: ignoring SetResolution\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(480, sm.GetWidth());
    // 640 and 960 are not powers of two either, but they match the system screen size set above
    // and are accepted. The manager is still in landscape, so the width becomes 960.
    EXPECT_TRUE(sm.SetResolutionImmediate(640, 960, true, 60));
    EXPECT_EQ(960, sm.GetWidth());

    // -1 is stored as given, while 0 is replaced and reads back as 15.
    sm.SetScreenTimeout(-1);
    EXPECT_EQ(-1, sm.GetScreenTimeout());
    sm.SetScreenTimeout(0);
    EXPECT_EQ(15, sm.GetScreenTimeout());
}

TEST(ScreenManager, DefaultOrientationSettingMapsToRequests)
{
    ScreenManagerIPhone sm;
    // Indexed by the setting. The order is not a plain offset of one: setting 2 asks for
    // orientation 4 and setting 3 for orientation 3.
    const int expected[] = {1, 2, 4, 3, 5};
    for (int setting = 0; setting <= 4; ++setting)
    {
        sm.SetRequestedOrientationFromSettings(setting);
        EXPECT_EQ(expected[setting], sm.GetRequestedOrientation()) << setting;
    }
    // A setting outside 0 to 4 ends up like setting 4, as a request for 5, which is auto-rotation.
    sm.SetRequestedOrientationFromSettings(9);
    EXPECT_EQ(5, sm.GetRequestedOrientation());
}

TEST(Orientation, ControllerAnswersAndScreenBounds)
{
    // Auto-rotation with portrait and landscape left allowed.
    EXPECT_EQ(10u, SupportedOrientations(5, 1 | 4));
    EXPECT_TRUE(ShouldAutorotateTo(5, 1 | 4, 3));
    EXPECT_FALSE(ShouldAutorotateTo(5, 1 | 4, 4));
    // A fixed request ignores the allowed flags: orientation 4 alone gives bit 4, which is 16.
    EXPECT_EQ(16u, SupportedOrientations(4, 0));
    // An unknown request falls back to portrait, bit 1.
    EXPECT_EQ(2u, SupportedOrientations(9, 0));
    EXPECT_TRUE(ShouldAutorotateTo(2, 0, 2));
    EXPECT_FALSE(ShouldAutorotateTo(2, 0, 1));

    int bit = 0;
    EXPECT_EQ(4, InterfaceOrientationToOrientation(4, &bit));
    // The bit handed back follows the allowed-flag numbering: orientation 4 gives 1 shifted by 3,
    // which is 8. The unknown value 7 becomes portrait, with bit 1.
    EXPECT_EQ(8, bit);
    EXPECT_EQ(1, InterfaceOrientationToOrientation(7, &bit));
    EXPECT_EQ(1, bit);

    // The landscape bounds swap the portrait 320 by 480. Upside-down portrait, orientation 2,
    // keeps them.
    const PlatformRect landscape = OrientedScreenBounds(3);
    EXPECT_EQ(480.0f, landscape.width);
    EXPECT_EQ(320.0f, landscape.height);
    EXPECT_EQ(320.0f, OrientedScreenBounds(2).width);
}

// On a phone the name depends on height and scale: 568 adds "-568h" and scale 2 adds "@2x". On a
// pad it depends on orientation, but one the application does not support gives way to one it
// does.
TEST(SplashScreen, LaunchImageNameFollowsDeviceScaleAndOrientations)
{
    InfoPlistOrientations portraitOnly, landscapeOnly, both;
    portraitOnly.portrait = true;
    landscapeOnly.landscapeLeft = landscapeOnly.landscapeRight = true;
    both.portrait = both.landscapeLeft = true;
    struct Case
    {
        int orientation;
        bool pad;
        // The height does not grow with the scale: 480 and 568 appear unchanged at both scale 1
        // and scale 2.
        float scale, height;
        // Points at one of the three locals above, which outlive the table.
        const InfoPlistOrientations* flags;
        const char* name;
    };
    const Case cases[] = {
        {1, false, 1, 480, &both, "Default.png"},
        {1, false, 2, 480, &both, "Default@2x.png"},
        {1, false, 2, 568, &both, "Default-568h@2x.png"},
        {1, false, 1, 568, &both, "Default-568h.png"},
        {1, true, 1, 1024, &landscapeOnly, "Default-Landscape.png"},
        {3, true, 2, 1024, &portraitOnly, "Default-Portrait@2x.png"},
        {3, true, 1, 1024, &both, "Default-Landscape.png"},
        {1, true, 1, 1024, &both, "Default-Portrait.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, LaunchImageName(c.orientation, c.pad, c.scale, c.height, *c.flags)) << c.name;
}

TEST(ActivityIndicator, NegativeStyleOrASecondShowShowsNothingNew)
{
    ShowActivityIndicator(nullptr, -1);
    EXPECT_FALSE(IsActivityIndicatorShown());
    ShowActivityIndicator(nullptr, 2);
    // The indicator is already up, so this call is ignored and the style stays 2 instead of
    // becoming 0.
    ShowActivityIndicator(nullptr, 0);
    EXPECT_EQ(2, ActivityIndicatorStyle());
    HideActivityIndicator();
    EXPECT_FALSE(IsActivityIndicatorShown());
}

TEST(PlatformObjectExports, HandlesAreCheckedBeforeUse)
{
    PlatformError* error = new PlatformError(-1009, "offline", "no network", true);
    PlatformError* plain = new PlatformError(3, "plain", "", false);
    // A handle is simply the object's address as an integer and holds no reference of its own.
    const intptr_t e = reinterpret_cast<intptr_t>(error), p = reinterpret_cast<intptr_t>(plain);
    EXPECT_EQ(-1009, KorvaNSError_Code(e));
    EXPECT_STREQ("offline", KorvaNSError_Description(e));
    EXPECT_STREQ("no network", KorvaNSError_Reason(e));
    // This error was made with an empty reason and false, and the export answers null, not an
    // empty string.
    EXPECT_EQ(nullptr, KorvaNSError_Reason(p));

    // Retain and release keep the count balanced.
    EXPECT_EQ(e, KorvaNSObject_RetainObject(e));
    EXPECT_EQ(2, error->RetainCount());
    KorvaNSObject_ReleaseObject(e);
    EXPECT_EQ(1, error->RetainCount());

    // A handle that is not a live object of the expected kind is refused.
    testing::internal::CaptureStdout();
    // The address is valid memory but holds no object. The last check on it makes sure that retain
    // and release wrote nothing there.
    int notAnObject = 12345;
    const intptr_t bogus = reinterpret_cast<intptr_t>(&notAnObject);
    EXPECT_EQ(0, KorvaNSError_Code(bogus));
    EXPECT_EQ(nullptr, KorvaNSError_Description(bogus));
    // The error is a live object but of the wrong kind, so being alive is not enough: the
    // notification export refuses it too.
    EXPECT_EQ(nullptr, KorvaNSNotification_Name(e));
    EXPECT_EQ(0, KorvaNSObject_RetainObject(bogus));
    KorvaNSObject_ReleaseObject(bogus);
    // Drops the only reference to this error. The handle p keeps its old value, and the export
    // must now treat it as unknown.
    plain->Release();
    EXPECT_EQ(0, KorvaNSError_Code(p));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("KorvaNSError_Code: 0x")) << out;
    EXPECT_EQ(12345, notAnObject);
    error->Release();
}

TEST(PluginEntryPoints, ServicesThisSystemLacksReportFailure)
{
    // No social framework with accounts here; a purchase without the
    // payment service (never launched in this process) is refused.
    EXPECT_FALSE(_isSocialnetConnected());
    EXPECT_FALSE(_isTwitterConnected());
    // The service is process-wide. If something has started it, this part is skipped, because the
    // purchase would then not be refused.
    if (!DralmServiceManager::GetInstance().GetPaymentService())
    {
        testing::internal::CaptureStderr();
        InAppPurchase("{}");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, err.find("InAppPurchase: the payment service is not running")) << err;
    }
}

namespace
{
// Writes each call it receives into a log shared by several delegates, so one comparison checks
// both who was called and in what order. It does not own the log, which must outlive it.
struct RecordingDelegate : RenderPluginDelegate
{
    RecordingDelegate(std::vector<std::string>* log, const char* name, unsigned responds)
        : log(log), name(name), responds(responds)
    {
    }
    // The answer is a bit mask of callbacks. It is set per instance, so a delegate can implement a
    // method here and still claim not to respond to it.
    unsigned RespondsTo() const override { return responds; }
    void OnFrameResolved() override
    {
        // The suffix makes a call on the wrong thread fail the plain string comparison in the
        // cases.
        log->push_back(name + ".OnFrameResolved" + (CurrentThreadIsMainThread() ? "" : " (off main)"));
    }
    void OnOrientationChange(int o) override
    {
        log->push_back(name + ".OnOrientationChange(" + std::to_string(o) + ")");
    }
    std::vector<std::string>* log;
    std::string name;
    unsigned responds;
};

// Counts activations. It claims just one of the life-cycle methods, and the number of
// subscriptions follows from that mask, not from the overrides.
struct ActivationListener : LifeCycleListener
{
    unsigned ImplementedLifeCycleMethods() const override { return kDidBecomeActive; }
    void DidBecomeActive(const PlatformNotification&) override { ++activations; }
    int activations = 0;
};
} // namespace

TEST(RenderPluginDelegates, TheArrayForwardsInOrderToDelegatesThatRespond)
{
    std::vector<std::string> log;
    // a answers only to resolved frames, b only to orientation changes and c to both. Each event
    // should therefore give two entries, in array order.
    RecordingDelegate a(&log, "a", kRenderDelegateOnFrameResolved), b(&log, "b", kRenderDelegateOnOrientationChange),
        c(&log, "c", kRenderDelegateOnFrameResolved | kRenderDelegateOnOrientationChange);
    RenderPluginArrayDelegate array;
    array.delegateArray = {&a, &b, &c};
    SetRenderDelegate(&array);
    CallRenderDelegate(kRenderDelegateOnFrameResolved);
    CallRenderDelegateWithArgument(kRenderDelegateOnOrientationChange, 3);
    EXPECT_EQ((std::vector<std::string>{"a.OnFrameResolved", "c.OnFrameResolved", "b.OnOrientationChange(3)",
                                        "c.OnOrientationChange(3)"}),
              log);
    // The delegate is kept as a pointer to a local, so it has to be cleared before the case
    // returns.
    SetRenderDelegate(nullptr);
}

TEST(RenderPluginDelegates, CallsFromOtherThreadsArriveOnTheMainThread)
{
    std::vector<std::string> log;
    RecordingDelegate d(&log, "d", kRenderDelegateOnFrameResolved);
    SetRenderDelegate(&d);
    // The thread is joined first, so the empty log below means that the call was queued, not that
    // it had yet to be made.
    std::thread([]() { CallRenderDelegate(kRenderDelegateOnFrameResolved); }).join();
    EXPECT_TRUE(log.empty());
    // The case's own thread counts as the main thread. Running the deferred calls here delivers
    // the queued one, without the "off main" suffix.
    RunLoop::Main().RunDeferredCalls();
    EXPECT_EQ((std::vector<std::string>{"d.OnFrameResolved"}), log);
    SetRenderDelegate(nullptr);
}

TEST(LifeCycleListeners, OneSubscriptionPerImplementedMethodAndEachRegistrationCounts)
{
    ActivationListener listener;
    RegisterLifeCycleListener(&listener);
    EXPECT_EQ(1u, NotificationCenter::Default().ObserverCount(&listener));
    RaiseApplicationEvent(kEventDidBecomeActive);
    EXPECT_EQ(1, listener.activations);
    // A second registration is not merged with the first. The next event reaches the listener
    // twice, taking the count from 1 to 3.
    RegisterLifeCycleListener(&listener);
    RaiseApplicationEvent(kEventDidBecomeActive);
    EXPECT_EQ(3, listener.activations);
    // An activation raised on another thread reaches the listener on the
    // main thread's next turn.
    std::thread([]() { NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, nullptr, nullptr); })
        .join();
    EXPECT_EQ(3, listener.activations);
    RunLoop::Main().RunDeferredCalls();
    // One post, two registrations: 3 + 2 = 5, and only after the deferred calls have run.
    EXPECT_EQ(5, listener.activations);
    // The listener is a local, so the centre must forget it before the case ends.
    NotificationCenter::Default().RemoveObserver(&listener);
}

namespace
{
// Keeps the last opened URL and counts memory warnings. Its mask names two methods, which is why
// the case expects two subscriptions.
struct URLListener : AppDelegateListener
{
    unsigned ImplementedAppDelegateMethods() const override { return kOnOpenURL | kApplicationDidReceiveMemoryWarning; }
    void OnOpenURL(const PlatformNotification& n) override
    {
        // The cast relies on the sender attaching a dictionary to this notification, with the
        // address under "url".
        url = static_cast<PlatformDictionary*>(n.UserInfo())->values["url"];
    }
    void ApplicationDidReceiveMemoryWarning(const PlatformNotification&) override { ++warnings; }
    std::string url;
    int warnings = 0;
};
} // namespace

TEST(AppDelegateListeners, FollowTheRepostedDelegateEventsTheyImplement)
{
    URLListener listener;
    RegisterAppDelegateListener(&listener);
    EXPECT_EQ(2u, NotificationCenter::Default().ObserverCount(&listener));
    KorvaAppController app;
    // Raised application events go to this delegate, so it has to be set before the memory warning
    // is raised. The URL call further down is made on the object directly.
    SetApplicationDelegate(&app);
    app.OpenURL("korva://listener", nullptr, nullptr);
    EXPECT_EQ("korva://listener", listener.url);
    testing::internal::CaptureStdout();
    // The event passes through the controller, which prints its line, and then reaches the
    // listener as a notification. Both effects are checked.
    RaiseApplicationEvent(kEventDidReceiveMemoryWarning);
    EXPECT_EQ("WARNING -> applicationDidReceiveMemoryWarning()\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, listener.warnings);
    // The controller and the listener are both locals. Each is taken out of the shared state
    // before it is destroyed.
    SetApplicationDelegate(nullptr);
    NotificationCenter::Default().RemoveObserver(&listener);
}

TEST(InfoPlistKeys, StatusBarAndOrientationAnswersComeFromTheBundlesInfoPlist)
{
    const std::string made = MakeTempFolder("korva-plist-");
    ASSERT_FALSE(made.empty());
    const char* folder = made.c_str();
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = getenv("KORVA_BUNDLE_PATH") ? getenv("KORVA_BUNDLE_PATH") : "";
    // Points the bundle at an empty folder. The plist is held in memory, so a change of folder or
    // file shows only after a reload.
    setenv("KORVA_BUNDLE_PATH", folder, 1);

    // Without the keys: hidden status bar, default style, no orientations.
    InfoPlist::ReloadMain();
    EXPECT_TRUE(StatusBarHiddenFromInfoPlist());
    EXPECT_EQ(0, StatusBarStyleFromInfoPlist());
    EXPECT_EQ(0u, SplashSupportedOrientations(ReadInfoPlistOrientations()));

    FILE* f = fopen((std::string(folder) + "/Info.plist").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("UIStatusBarHidden = NO\n"
          "UIStatusBarStyle = UIStatusBarStyleBlackTranslucent\n"
          "UISupportedInterfaceOrientations = [UIInterfaceOrientationLandscapeLeft, "
          "UIInterfaceOrientationLandscapeRight]\n",
          f);
    // Closing the file writes out the buffered text, so it must come before the reload.
    fclose(f);
    InfoPlist::ReloadMain();
    EXPECT_FALSE(StatusBarHiddenFromInfoPlist());
    EXPECT_EQ(1, StatusBarStyleFromInfoPlist());
    const InfoPlistOrientations o = ReadInfoPlistOrientations();
    EXPECT_TRUE(o.several);
    // Bit o stands for orientation o, so the landscape orientations 3 and 4 give 8 + 16.
    EXPECT_EQ(8u + 16u, SplashSupportedOrientations(o));
    EXPECT_TRUE(SplashShouldAutorotateTo(o, 3));
    EXPECT_FALSE(SplashShouldAutorotateTo(o, 1));

    // An empty string stands for a variable that was not set, so it is removed instead of being
    // set to nothing.
    if (saved.empty())
        unsetenv("KORVA_BUNDLE_PATH");
    else
        setenv("KORVA_BUNDLE_PATH", saved.c_str(), 1);
    // Reads the plist again from the restored location, so later cases do not see the values
    // written here.
    InfoPlist::ReloadMain();
}

TEST(SplashScreen, RotationReloadsTheImageOnThePadAndKeepsThePhoneUpright)
{
    struct Case
    {
        // 1 stands for the pad and 0 for the phone.
        int idiom;
        int to;
        int imageOrient; // orientation whose launch image is loaded afterwards
        float rotation;  // the splash view's transform afterwards
        float width;     // the splash view's bounds afterwards
    };
    const float pi = 3.14159265358979f;
    const Case cases[] = {
        // Pad: the image follows the new orientation; the view is rotated by the
        // system with its window, not put back.
        {1, 1, 1, 0.0f, 320.0f},
        {1, 2, 2, pi, 320.0f},
        {1, 3, 3, pi / 2, 480.0f},
        {1, 4, 4, -pi / 2, 480.0f},
        // Phone: the image stays the portrait one and the view is set upright again.
        {0, 2, 1, 0.0f, 320.0f},
        {0, 3, 1, 0.0f, 320.0f},
        {0, 4, 1, 0.0f, 320.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "idiom " << c.idiom << " to " << c.to);
        // The idiom has to be set before the splash screen is created, because the view's pad flag
        // and resizing mask are checked straight after creation.
        SetUserInterfaceIdiom(c.idiom);
        CreateSplashScreen(nullptr);
        SplashScreenController* controller = SplashScreenController::Instance();
        SplashScreen* splash = SplashScreen::Instance();
        ASSERT_NE(nullptr, splash);
        EXPECT_EQ(c.idiom != 0, splash->isPad);
        const int resize = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight;
        // Only the pad's view resizes with its window. The phone's has no mask, since it is put
        // back upright.
        EXPECT_EQ(c.idiom ? resize : 0, splash->autoresizingMask);
        EXPECT_EQ(c.idiom != 0, splash->autoresizesSubviews);

        // The order copies a real rotation: the announcement, then the turn of the view, then the
        // completion. On the phone the view has been turned by the middle step, so the expected
        // rotation of 0 shows that it was set back.
        controller->WillRotateToInterfaceOrientation(c.to);
        // The system turns the controller's view with the interface.
        ApplyViewOrientation(splash, c.to);
        controller->DidRotateFromInterfaceOrientation(1);

        EXPECT_EQ(c.imageOrient, splash->splashImageOrient);
        EXPECT_NEAR(c.rotation, splash->rotation, 1e-5f);
        EXPECT_EQ(c.width, splash->bounds.width);
        // Ends the shared instance, so the next row builds a new view for its own idiom.
        DestroySplashScreen();
    }
    SetUserInterfaceIdiom(0);
}

// Only the first two letters count and case does not matter: "Fr-CA.UTF-8" is read as "fr" and
// gives 14. Different codes may share a number, as "HR" and "sr_RS" do with 31, and a name that is
// not recognised, or is empty, gives 40.
TEST(DeviceQueries, LanguageNumbersFollowTheFirstTwoLettersAndVibrationNeedsAPhone)
{
    struct Case
    {
        const char* language;
        int code;
    };
    const Case cases[] = {
        {"zh-Hans", 6}, {"pt-BR", 28}, {"HR", 31},          {"sr_RS", 31}, {"sw", 40}, {"en_GB.UTF-8", 10},
        {"iw", 17},     {"nb_NO", 26}, {"in", 20},          {"C", 40},     {"", 40},   {"de", 15},
        {"vi", 39},     {"af", 0},     {"Fr-CA.UTF-8", 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, SystemLanguageFromName(c.language)) << c.language;

    EXPECT_TRUE(ModelSupportsVibration("iPhone5,2"));
    // The answer depends on the model name: of those tried, only the iPhone one is accepted, and a
    // null name gives false.
    EXPECT_FALSE(ModelSupportsVibration("iPad2,5"));
    EXPECT_FALSE(ModelSupportsVibration("iPod5,1"));
    EXPECT_FALSE(ModelSupportsVibration("x86_64"));
    EXPECT_FALSE(ModelSupportsVibration(nullptr));
}

TEST(Keyboard, TheEntryPointsKeepTheStateOfTheRequestedKeyboard)
{
    KeyboardRecord record;
    // Fills the record and also opens the keyboard, so the state functions below already report it
    // as active and visible.
    TouchScreenKeyboard_InternalConstructorHelper(&record, "name", 3, false, true, false, true, "Your name");
    EXPECT_EQ(3, record.keyboardType);
    EXPECT_EQ("Your name", record.placeholder);
    EXPECT_FALSE(record.autocorrection);
    EXPECT_TRUE(record.multiline);
    EXPECT_TRUE(record.alert);
    EXPECT_TRUE(TouchScreenKeyboard_get_active());
    EXPECT_TRUE(TouchScreenKeyboard_get_visible());
    EXPECT_FALSE(TouchScreenKeyboard_get_done());
    EXPECT_EQ("name", TouchScreenKeyboard_get_text());
    // The entry points and the shell's own functions work on the same keyboard state: text set
    // through one is read through the other.
    TouchScreenKeyboard_set_text("Korva");
    EXPECT_EQ("Korva", GetKeyboardText());
    // Starting from 1 shows that the call writes all four values, since untouched ones would not
    // add up to zero.
    float x = 1, y = 1, w = 1, h = 1;
    TouchScreenKeyboard_get_area(&x, &y, &w, &h);
    EXPECT_EQ(0.0f, x + y + w + h);

    // Hiding finishes the request; reopening from the record starts a new
    // one without text.
    HideKeyboard();
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_TRUE(IsKeyboardDone());
    // Hiding counts as finishing, not as cancelling.
    EXPECT_FALSE(WasKeyboardCanceled());
    // The text is not part of what the record brings back: neither "name" nor "Korva" returns.
    TouchScreenKeyboard_set_active(&record, 1);
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_EQ("", GetKeyboardText());
    TouchScreenKeyboard_set_active(&record, 0);
    EXPECT_FALSE(IsKeyboardActive());

    TouchScreenKeyboard_set_hideInput(true);
    EXPECT_TRUE(TouchScreenKeyboard_get_hideInput());
    TouchScreenKeyboard_set_hideInput(false);
    EXPECT_FALSE(IsKeyboardInputHidden());
    // The record itself is a local, so Destroy only clears its contents, as the empty placeholder
    // shows.
    TouchScreenKeyboard_Destroy(&record);
    EXPECT_EQ("", record.placeholder);
}
