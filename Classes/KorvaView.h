#pragma once

#include <vector>

#include "Platform/Views/PlatformView.h"

struct PlatformTouch;

// The view that shows the engine's picture on the main screen. It rebuilds
// the main display's surface whenever the requested resolution, the
// anti-aliasing or the colour and depth settings no longer match it.
class KorvaView : public GLView
{
public:
    explicit KorvaView(const PlatformRect& frame);

    void LayoutSubviews() override;
    void WillRotateTo(int orientation);
    void DidRotate();
    int ContentOrientation() const { return _curOrientation; }
    bool RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();
    bool NeedsRecreate() const { return _recreateView; }

    // The platform's four touch callbacks: the event's changed touches and
    // all its touches go to the touch layer.
    typedef std::vector<const PlatformTouch*> TouchSet;
    void TouchesBegan(const TouchSet& touches, const TouchSet& allTouches);
    void TouchesMoved(const TouchSet& touches, const TouchSet& allTouches);
    void TouchesEnded(const TouchSet& touches, const TouchSet& allTouches);
    void TouchesCancelled(const TouchSet& touches, const TouchSet& allTouches);

private:
    float _surfaceSize[2];
    int _curOrientation = 1;
    bool _recreateView = false;
};
