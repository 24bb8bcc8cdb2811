/*
 * Detects when the main display's surface is out of date and rebuilds it. Layout only sets a flag;
 * DidRotate and RecreateGLESSurfaceIfNeeded act on it later, and RecreateGLESSurface does the
 * rebuild and clears it. Touch callbacks pass straight through to the touch layer.
 */
#include "Classes/KorvaView.h"

#include "Classes/Korva/DisplayManager.h"
#include "Classes/KorvaAppController.h"
#include "Classes/PlayerStartup.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/TouchInput.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"

KorvaView::KorvaView(const PlatformRect& frame) : GLView(frame)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    // Starting from the frame's size means a first layout at that same size does not mark the
    // surface for a rebuild.
    _surfaceSize[0] = frame.width;
    _surfaceSize[1] = frame.height;
}

void KorvaView::LayoutSubviews()
{
    if (bounds.width != _surfaceSize[0] || bounds.height != _surfaceSize[1])
    {
        _surfaceSize[0] = bounds.width;
        _surfaceSize[1] = bounds.height;
        _recreateView = true;
    }
}

void KorvaView::WillRotateTo(int orientation)
{
    _curOrientation = orientation;
    CallRenderDelegateWithArgument(kRenderDelegateOnOrientationChange, orientation);
    SetScreenOrientation(orientation);
    SetContentOrientation(orientation);
}

void KorvaView::DidRotate()
{
    if (_recreateView)
    {
        RecreateGLESSurface();
        // Runs after the rebuild has lifted the present suppression, so this frame can be
        // presented, unlike the one drawn inside RecreateGLESSurface.
        PlayerFrame();
    }
}

// Returns true only when it ran a rebuild. With no main display it returns false and leaves the
// flag set for a later call.
bool KorvaView::RecreateGLESSurfaceIfNeeded()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (!main)
        return false;
    const KorvaRenderingSurface& s = main->surface;
    bool same = s.use32bitColor == GetUse32BitDisplayBuffer() && s.use24bitDepth == GetUse24BitDepthBuffer();
    unsigned w = 0, h = 0;
    GetScreenManagerSize(&w, &h);
    same = same && s.targetW == w && s.targetH == h;
    // Without multisample support the sample count is left out, so a differing quality setting
    // cannot force a rebuild on every call.
    if (GLESExtensions().multisample)
        same = same && s.msaaSamples == GetQualityAntiAliasing(0);
    if (same && !_recreateView)
        return false;
    RecreateGLESSurface();
    return true;
}

void KorvaView::RecreateGLESSurface()
{
    if (IsMainDisplayRenderingInitialized())
    {
        RenderingSurfaceParams params;
        params.sampleCount = GetQualityAntiAliasing(0);
        unsigned w = 0, h = 0;
        GetScreenManagerSize(&w, &h);
        params.renderWidth = int(w);
        params.renderHeight = int(h);
        params.use32bitColor = GetUse32BitDisplayBuffer();
        params.use24bitDepth = GetUse24BitDepthBuffer();
        params.useCVTextureCache = false;

        // The params must be complete here: the delegate gets their address before the surface is
        // rebuilt from them.
        CallRenderDelegateWithParams(kRenderDelegateOnBeforeMainDisplaySurfaceRecreate, &params);
        DisplayManager::Instance().MainDisplay()->RecreateSurface(params);
        CallRenderDelegate(kRenderDelegateOnAfterMainDisplaySurfaceRecreate);

        if (IsEngineStarted())
        {
            // Fills the new surface with a frame that is not presented. Suppression must span both
            // the frame and the finish call, and end before returning, or later frames would stay
            // hidden.
            SetPresentSuppressed(true);
            BindMainDisplayRenderFramebuffer();
            PlayerFrame();
            GfxDeviceFinish();
            SetPresentSuppressed(false);
        }
    }
    _recreateView = false;
}

// All four callbacks make the same call, so the touch phase is not passed along as an argument.
void KorvaView::TouchesBegan(const TouchSet& touches, const TouchSet& allTouches)
{
    ProcessTouches(touches, allTouches);
}

void KorvaView::TouchesMoved(const TouchSet& touches, const TouchSet& allTouches)
{
    ProcessTouches(touches, allTouches);
}

void KorvaView::TouchesEnded(const TouchSet& touches, const TouchSet& allTouches)
{
    ProcessTouches(touches, allTouches);
}

void KorvaView::TouchesCancelled(const TouchSet& touches, const TouchSet& allTouches)
{
    ProcessTouches(touches, allTouches);
}
