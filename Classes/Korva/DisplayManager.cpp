/*
 * Carries each screen from window and view through GL context and rendering surface to the
 * presented frame. The view must come first, because the context is refused without one and the
 * surface draws into the view's layer. Secondary displays share GL objects with the main display's
 * context. Screen notifications add and drop connections while the manager lives, and the free
 * functions near the end look a connection up by screen and build its surface on demand. A
 * resolution request on a connection is only recorded, then applied at the end of its next
 * Present.
 */
#include "Classes/Korva/DisplayManager.h"

#include <cmath>
#include <cstdlib>

#include "Classes/Korva/CVTextureCache.h"
#include "Classes/Korva/GLESHelpers.h"
#include "Classes/KorvaView.h"
#include "Classes/PlayerStartup.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
DisplayManager* s_Instance = nullptr;
std::function<PlatformView*()> s_MainViewFactory;

PlatformRect ScreenBounds(const PlatformScreen* screen)
{
    PlatformRect r;
    r.width = screen->boundsWidth;
    r.height = screen->boundsHeight;
    return r;
}
} // namespace

DisplayConnection::DisplayConnection(PlatformScreen* s) : screen(s)
{
    // Bounds are in points and the mode is in pixels: 320 x 480 at scale 2 gives 640 x 960.
    // Without a preferred mode the size the screen already holds is kept. Either way it is only
    // the first value of screenSize, which the view's size replaces later.
    if (screen->hasPreferredMode)
    {
        screen->modeWidth = screen->boundsWidth * screen->scale;
        screen->modeHeight = screen->boundsHeight * screen->scale;
    }
    if (screen->supportsOverscanCompensation)
        screen->overscanCompensation = 2;
    screenSize[0] = screen->modeWidth;
    screenSize[1] = screen->modeHeight;
}

DisplayConnection::~DisplayConnection()
{
    // The surface goes before the view because it holds that view's layer.
    if (surface.context)
        DestroyRenderingSurface(&surface);
    // The main display's view comes from the factory and is not deleted here; only views made by
    // CreateView are.
    if (m_OwnsView)
        delete view;
    view = nullptr;
    delete window;
    window = nullptr;
}

DisplayConnection* DisplayConnection::CreateView(bool useForRendering)
{
    return CreateView(useForRendering, true);
}

DisplayConnection* DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    // A second call changes nothing, even with other arguments: the first view and window stay.
    if (view)
        return this;
    window = new PlatformWindow(ScreenBounds(screen));
    window->screen = screen;
    if (screen == MainScreen())
    {
        view = DisplayManager::CreateMainView();
        // A null view fails this cast too, so a factory that was never set is reported here. The
        // steps below accept a null view.
        if (!dynamic_cast<KorvaView*>(view))
            AssertString("You MUST use KorvaView subclass as korva view");
        m_OwnsView = false;
    }
    else
    {
        view = useForRendering ? new GLView(ScreenBounds(screen)) : new PlatformView(ScreenBounds(screen));
        view->contentScale = screen->scale;
        m_OwnsView = true;
    }
    if (showRightAway && view)
    {
        window->content.AddSubview(view);
        window->MakeKeyAndVisible();
    }
    UpdateScreenSizeFromView();
    return this;
}

void DisplayConnection::UpdateScreenSizeFromView()
{
    if (!view)
        return;
    // Points are rounded before scaling, so the size is a whole number of points: 320.4 at scale 2
    // gives 640, where rounding last would give 641.
    screenSize[0] = std::round(view->bounds.width) * view->contentScale;
    screenSize[1] = std::round(view->bounds.height) * view->contentScale;
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (!window)
        return;
    window->hidden = !show;
    window->screen = show ? screen : nullptr;
}

void DisplayConnection::CreateContext(GLESContext* share)
{
    if (surface.context || !view)
        return;
    surface.layer = view->Layer();
    std::string error;
    // A sharing context asks for the same API version as the one it shares with; with nothing to
    // share, version 2 is used. On failure the context stays null, and RecreateSurface then
    // reports that nothing was rebuilt.
    surface.context = CreateGLESContext(share ? GetGLESContextAPI(share) : 2, share, &error);
    if (!surface.context)
        ConsolePrint("Could not create the OpenGL ES context: %s\n", error.c_str());
}

unsigned DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    // The main display passes null here, since it cannot share with itself. Another display shares
    // only if the main context already exists when its own is created, because CreateContext never
    // replaces an existing context.
    CreateContext(main && main != this ? main->surface.context : nullptr);
    if (!surface.context || !surface.layer)
        return kRebuiltNothing;
    // The layer follows the view's bounds (a rotation swaps them), so the
    // drawable is made at the same size as the rest of the surface.
    surface.layer = view->Layer();
    UpdateScreenSizeFromView();
    return RebuildRenderingSurface(&surface, params, unsigned(screenSize[0]), unsigned(screenSize[1]));
}

static bool (*s_MainDisplayOverlay)(unsigned, unsigned, float) = nullptr;

void SetMainDisplayOverlay(bool (*draw)(unsigned width, unsigned height, float scale))
{
    s_MainDisplayOverlay = draw;
}

void DisplayConnection::Present()
{
    if (!surface.context)
        return;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    ResolveFrameForPresent(&surface, main ? main->surface.context : surface.context);
    {
        ScopedGLESContext scope(surface.context);
        if (this == main && s_MainDisplayOverlay && surface.systemW && surface.systemH)
        {
            // The overlay goes straight into the system framebuffer after the resolve, so it lies
            // on top of the finished picture at full screen resolution.
            GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB));
            // Pixels per point: a surface 640 wide in a window 320 wide gives 2. Without a window
            // the scale is 1.
            const float scale = screenSize[0] > 0 && window ? surface.systemW / window->frame.width : 1.0f;
            // What the overlay drew went behind the graphics device's back.
            if (s_MainDisplayOverlay(surface.systemW, surface.systemH, scale > 0 ? scale : 1.0f))
                if (GfxDevice* device = GetGfxDevicePtr())
                    device->InvalidateState();
        }
        GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB));
        PresentLayerRenderbuffer(surface.context, surface.layer, surface.systemColorRB);
    }
    // A pending resize waits until the frame drawn at the old size has been shown. Everything but
    // the rendering size is copied from the present surface, so the rebuild keeps its sample count
    // and formats.
    if (needRecreateSurface)
    {
        RenderingSurfaceParams params;
        params.sampleCount = surface.msaaSamples;
        params.renderWidth = int(requestedRenderingSize[0]);
        params.renderHeight = int(requestedRenderingSize[1]);
        params.use32bitColor = surface.use32bitColor;
        params.use24bitDepth = surface.use24bitDepth;
        params.useCVTextureCache = surface.cvTextureCache != nullptr;
        RecreateSurface(params);
        needRecreateSurface = false;
        // The request is replaced by the size the surface really has, so a value of 0 or less,
        // meaning the screen size, does not remain.
        requestedRenderingSize[0] = float(surface.targetW);
        requestedRenderingSize[1] = float(surface.targetH);
    }
}

void DisplayConnection::RequestRenderingResolution(float width, float height)
{
    requestedRenderingSize[0] = width;
    requestedRenderingSize[1] = height;
    needRecreateSurface = true;
}

void DisplayManager::SetMainViewFactory(std::function<PlatformView*()> factory)
{
    s_MainViewFactory = std::move(factory);
}

PlatformView* DisplayManager::CreateMainView()
{
    return s_MainViewFactory ? s_MainViewFactory() : nullptr;
}

void DisplayManager::Initialize()
{
    // Instance() also creates the manager, so calling it before Initialize ends up here as well;
    // the existing manager is kept.
    if (s_Instance)
    {
        AssertString("[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Instance = new DisplayManager;
}

DisplayManager& DisplayManager::Instance()
{
    if (!s_Instance)
        s_Instance = new DisplayManager;
    return *s_Instance;
}

bool DisplayManager::Exists()
{
    return s_Instance != nullptr;
}

void DisplayManager::Shutdown()
{
    // The pointer is cleared only after the delete, so code that calls Instance() during teardown
    // reaches the old manager instead of creating another.
    delete s_Instance;
    s_Instance = nullptr;
}

// s_Instance is still null while this runs. Nothing called from here may use Instance(), or it
// would start building a second manager.
DisplayManager::DisplayManager()
{
    NotificationCenter& center = NotificationCenter::Default();
    center.AddObserver(this, kScreenDidConnectNotification,
                       [this](const PlatformNotification& n) { ScreenDidConnect(n); });
    center.AddObserver(this, kScreenDidDisconnectNotification,
                       [this](const PlatformNotification& n) { ScreenDidDisconnect(n); });
    for (PlatformScreen* screen : ConnectedScreens())
        RegisterScreen(screen);
    if (m_Connections.empty())
        RegisterScreen(MainScreen());
    m_MainDisplay = Display(MainScreen());
}

DisplayManager::~DisplayManager()
{
    // The observers capture this, so they are removed before any connection goes.
    NotificationCenter::Default().RemoveObserver(this);
    // The main display's context is the share root: release it last.
    for (auto& entry : m_Connections)
        if (entry.second != m_MainDisplay)
            delete entry.second;
    delete m_MainDisplay;
    m_Connections.clear();
    m_MainDisplay = nullptr;
}

// Registering a known screen again destroys its connection and makes a fresh one without view or
// surface, so pointers kept from Display() become invalid. The main pointer is cleared first,
// which lets the last step aim it at the replacement.
void DisplayManager::RegisterScreen(PlatformScreen* screen)
{
    auto it = m_Connections.find(screen);
    if (it != m_Connections.end())
    {
        if (it->second == m_MainDisplay)
            m_MainDisplay = nullptr;
        delete it->second;
    }
    m_Connections[screen] = new DisplayConnection(screen);
    if (screen == MainScreen() && !m_MainDisplay)
        m_MainDisplay = m_Connections[screen];
}

DisplayConnection* DisplayManager::Display(PlatformScreen* screen) const
{
    auto it = m_Connections.find(screen);
    return it == m_Connections.end() ? nullptr : it->second;
}

std::vector<DisplayConnection*> DisplayManager::ConnectionsInScreenOrder() const
{
    std::vector<DisplayConnection*> result;
    // The map is sorted by pointer value, which says nothing about screen order, so the platform's
    // list leads. A connection whose screen is not in that list is left out.
    for (PlatformScreen* screen : ConnectedScreens())
        if (DisplayConnection* c = Display(screen))
            result.push_back(c);
    return result;
}

void DisplayManager::UpdateDisplayListInKorva()
{
    NotifyDisplayListChanged();
}

void DisplayManager::PresentAll()
{
    for (DisplayConnection* c : ConnectionsInScreenOrder())
        c->Present();
}

void DisplayManager::PresentAllButMain()
{
    for (DisplayConnection* c : ConnectionsInScreenOrder())
        if (c != m_MainDisplay)
            c->Present();
}

void DisplayManager::ScreenDidConnect(const PlatformNotification& notification)
{
    RegisterScreen(static_cast<PlatformScreen*>(const_cast<void*>(notification.Sender())));
    UpdateDisplayListInKorva();
}

void DisplayManager::ScreenDidDisconnect(const PlatformNotification& notification)
{
    PlatformScreen* screen = static_cast<PlatformScreen*>(const_cast<void*>(notification.Sender()));
    auto it = m_Connections.find(screen);
    // The main connection survives even when its screen goes, since other contexts may share with
    // it.
    if (it != m_Connections.end() && it->second != m_MainDisplay)
    {
        DisplayConnection* connection = it->second;
        // Cameras are detached while the surface's buffers still exist; the delete below destroys
        // them.
        if (connection->surface.systemFB)
            DetachCamerasFromSurface(connection->surface.korvaColorBuffer, connection->surface.korvaDepthBuffer);
        m_Connections.erase(it);
        delete connection;
    }
    UpdateDisplayListInKorva();
}

bool IsDisplayAvailable(PlatformScreen* screen)
{
    return DisplayManager::Instance().DisplayAvailable(screen);
}

void EnsureDisplaySurface(DisplayConnection* connection)
{
    if (!connection)
        return;
    if (!connection->view)
        connection->CreateView(true, true);
    // A nonzero system framebuffer marks a surface that is already built, which makes repeated
    // calls cheap.
    if (connection->surface.systemFB)
        return;
    RenderingSurfaceParams params;
    params.sampleCount = 0;
    params.renderWidth = -1;
    params.renderHeight = -1;
    PlayerSettings* settings = GetPlayerSettingsPtr();
    params.use32bitColor = settings ? settings->use32BitDisplayBuffer : true;
    params.use24bitDepth = settings ? settings->use24BitDepthBuffer : true;
    params.useCVTextureCache = false;
    connection->RecreateSurface(params);
    // The main display's context and framebuffer are bound again, so rendering goes on there
    // whatever the build left current.
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main && main->surface.context)
    {
        SetCurrentGLESContext(main->surface.context);
        BindRenderingSurfaceFramebuffer(&main->surface);
    }
}

void GetDisplaySystemSize(PlatformScreen* screen, int* width, int* height)
{
    DisplayConnection* c = DisplayManager::Instance().Display(screen);
    *width = *height = 0;
    if (!c)
        return;
    // Asking for the size can create the window, view and surface. An unknown screen reports 0 x
    // 0.
    EnsureDisplaySurface(c);
    *width = int(c->surface.systemW);
    *height = int(c->surface.systemH);
}

void GetDisplayRenderingBuffers(PlatformScreen* screen, RenderSurfaceHandle* color, RenderSurfaceHandle* depth)
{
    DisplayConnection* c = DisplayManager::Instance().Display(screen);
    // For an unknown screen the outputs are left untouched, unlike the size query above, so
    // callers should set them beforehand.
    if (!c)
        return;
    EnsureDisplaySurface(c);
    if (color)
        *color = c->surface.korvaColorBuffer;
    if (depth)
        *depth = c->surface.korvaDepthBuffer;
}

void SetDisplayRenderingResolution(PlatformScreen* screen, int width, int height)
{
    DisplayConnection* c = DisplayManager::Instance().Display(screen);
    if (!c)
        return;
    EnsureDisplaySurface(c);
    // The main display's request takes its own route; for other screens the new size shows only
    // after their next Present.
    if (screen == MainScreen())
        RequestMainDisplayResolution(unsigned(width), unsigned(height));
    else
        c->RequestRenderingResolution(float(width), float(height));
}

void DetachCamerasFromSurface(RenderSurfaceHandle, RenderSurfaceHandle)
{
    // Cameras are not part of the engine yet: there is no camera whose target
    // could be the surface. The GL work is still finished first, so the
    // surface can be released safely.
    glFinish();
}

void AbortProcess()
{
    std::abort();
}
