#pragma once

#include "Platform/Views/PlatformView.h"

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

private:
    float _surfaceSize[2];
    int _curOrientation = 1;
    bool _recreateView = false;
};
