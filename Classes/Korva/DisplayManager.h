#pragma once

#include <functional>
#include <map>
#include <vector>

#include "Classes/Korva/KorvaRenderingSurface.h"
#include "Platform/Views/PlatformView.h"

struct PlatformScreen;
class PlatformNotification;

// One connected screen: its window, its view and its rendering surface.
class DisplayConnection
{
public:
    explicit DisplayConnection(PlatformScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    DisplayConnection* CreateView(bool useForRendering);
    DisplayConnection* CreateView(bool useForRendering, bool showRightAway);
    void ShouldShowWindow(bool show);
    void CreateContext(GLESContext* share);
    // Returns the RebuildSteps that ran.
    unsigned RecreateSurface(const RenderingSurfaceParams& params);
    void Present();
    void RequestRenderingResolution(float width, float height);

    PlatformScreen* screen = nullptr;
    PlatformWindow* window = nullptr;
    PlatformView* view = nullptr;
    float screenSize[2] = {0.0f, 0.0f};
    KorvaRenderingSurface surface;
    bool needRecreateSurface = false;
    float requestedRenderingSize[2] = {-1.0f, -1.0f};

private:
    void UpdateScreenSizeFromView();
    bool m_OwnsView = false;
};

// Drawn over the main display's finished frame just before it is presented
// (the plug-ins' toasts): the frame's size in pixels and the pixels per point.
// It returns whether it drew. Null draws nothing.
void SetMainDisplayOverlay(bool (*draw)(unsigned width, unsigned height, float scale));

// One connection per connected screen; follows screens coming and going.
class DisplayManager
{
public:
    // Creates the instance; a second call is an assertion failure.
    static void Initialize();
    static DisplayManager& Instance();
    // Releases every connection and the instance (process end and tests).
    static void Shutdown();
    static bool Exists();

    void RegisterScreen(PlatformScreen* screen);
    size_t DisplayCount() const { return m_Connections.size(); }
    DisplayConnection* Display(PlatformScreen* screen) const;
    bool DisplayAvailable(PlatformScreen* screen) const { return Display(screen) != nullptr; }
    DisplayConnection* MainDisplay() const { return m_MainDisplay; }
    // Connections in the platform's screen order.
    std::vector<DisplayConnection*> ConnectionsInScreenOrder() const;

    void UpdateDisplayListInKorva();
    void PresentAll();
    void PresentAllButMain();

    void ScreenDidConnect(const PlatformNotification& notification);
    void ScreenDidDisconnect(const PlatformNotification& notification);

    // The main view comes from the application delegate.
    static void SetMainViewFactory(std::function<PlatformView*()> factory);
    static PlatformView* CreateMainView();

private:
    DisplayManager();
    ~DisplayManager();
    std::map<PlatformScreen*, DisplayConnection*> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// Engine-facing display operations.
bool IsDisplayAvailable(PlatformScreen* screen);
void EnsureDisplaySurface(DisplayConnection* connection);
void GetDisplaySystemSize(PlatformScreen* screen, int* width, int* height);
void GetDisplayRenderingBuffers(PlatformScreen* screen, RenderSurfaceHandle* color, RenderSurfaceHandle* depth);
void SetDisplayRenderingResolution(PlatformScreen* screen, int width, int height);
// Waits for GL; cameras targeting either surface then lose their target.
void DetachCamerasFromSurface(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface);
[[noreturn]] void AbortProcess();
