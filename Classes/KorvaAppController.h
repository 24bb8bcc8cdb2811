#pragma once

#include <memory>

#include "Platform/Application/Application.h"

class DisplayConnection;
class DisplayLink;
class KorvaView;
class PlatformView;
struct PlatformWindow;
class RenderPluginDelegate;
class KorvaDefaultViewController;

// The delegate's re-posted events.
extern const char* const kKorvaDidReceiveLocalNotification;
extern const char* const kKorvaDidReceiveRemoteNotification;
extern const char* const kKorvaDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kKorvaDidFailToRegisterForRemoteNotificationsWithError;
extern const char* const kKorvaOnOpenURL;

// The application delegate: builds the window and views on launch, starts the
// engine one run-loop turn later and drives every frame from a display link.
class KorvaAppController : public ApplicationDelegate
{
public:
    KorvaAppController();
    ~KorvaAppController() override;

    static KorvaAppController* Current();

    bool DidFinishLaunching(const LaunchOptions& options) override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void WillTerminate() override;
    void DidReceiveMemoryWarning() override;
    void DidReceiveLocalNotification(PlatformObject* notification) override;
    void DidReceiveRemoteNotification(PlatformObject* userInfo) override;
    void DidRegisterForRemoteNotifications(PlatformObject* deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(PlatformObject* error) override;
    bool OpenURL(const char* url, const char* sourceApplication, const char* annotation) override;
    unsigned SupportedInterfaceOrientations() override { return 30; }

    // Runs on the run-loop turn after launch.
    void StartKorva();
    void RepaintDisplayLink();
    void Repaint();
    void OnForcedOrientation(int orientation);

    virtual PlatformView* InitKorvaViewImpl();
    PlatformView* InitKorvaView();
    virtual void CreateViewHierarchyImpl();
    void CreateViewHierarchy();
    void ShowGameUI(PlatformWindow* window);
    // Empty hooks for subclasses.
    virtual void PreStartKorva() {}
    virtual void ShouldAttachRenderDelegate() {}

    KorvaView* korvaView() const { return _korvaView; }
    PlatformView* rootView() const { return _rootView; }
    KorvaDefaultViewController* rootViewController() const { return _rootController; }
    RenderPluginDelegate* renderDelegate() const { return _renderDelegate; }
    void setRenderDelegate(RenderPluginDelegate* delegate);
    DisplayLink* displayLink() const { return m_DisplayLink.get(); }

protected:
    KorvaView* _korvaView = nullptr;
    PlatformView* _rootView = nullptr;
    KorvaDefaultViewController* _rootController = nullptr;
    RenderPluginDelegate* _renderDelegate = nullptr;

private:
    std::unique_ptr<DisplayLink> m_DisplayLink;
};

// Makes the class known to the application loop by its name.
void RegisterKorvaAppControllerClass();

// Shell state shared by the shell's parts (main thread only).
bool IsAppPaused();
bool IsEngineStarted();
bool IsPresentSuppressed();
void SetPresentSuppressed(bool suppressed);
int GetContentOrientation();
void SetContentOrientation(int orientation);
void SetPendingOrientation(int orientation);
void MarkOrientationPermissionsChanged();

// The display link's rate.
int EffectiveTargetFrameRate();
// Frame interval at start-up: 60 / EffectiveTargetFrameRate().
int StartupFrameInterval();
// Frame interval for a rate set later: 1 for 0 or less, else 60 / rate (at
// least 1).
int FrameIntervalForRate(int rate);
void SetDisplayLinkFrameRate(int rate);

// Presents the main display unless paused or suppressed.
void PresentMainDisplay();
// Applies a controller's orientation: stores it, tells the screen manager and
// the render delegate, and rotates the views.
void ApplyControllerOrientation(int interfaceOrientation);
void ApplyOrientation(int orientation);
void FollowDeviceOrientation();
void ShowFirstFrame();
void ShowLaunchUI();

PlatformWindow* AppMainWindow();
KorvaView* AppKorvaView();
float GetMainScreenScale();
void ApplyMainScreenScale(PlatformView* view);
void StartActivityIndicator();
void StopActivityIndicator();
