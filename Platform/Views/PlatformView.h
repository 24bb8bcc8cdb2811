#pragma once

#include <vector>

#include "Platform/OpenGLES/GLESContext.h"

struct PlatformScreen;

enum AutoresizingMask
{
    kAutoresizingFlexibleWidth = 1 << 1,
    kAutoresizingFlexibleHeight = 1 << 4
};

// A rectangle in points.
struct PlatformRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// A view of the platform's view tree: bounds, content scale, a rotation
// transform and subviews. Views do not own their subviews.
class PlatformView
{
public:
    explicit PlatformView(const PlatformRect& frame);
    virtual ~PlatformView();

    PlatformRect bounds;
    // The view's top left in its superview's coordinates (points).
    float frameOrigin[2] = {0, 0};
    float contentScale = 1.0f;
    int autoresizingMask = 0;
    // Subviews follow this view's size changes by their autoresizing masks.
    bool autoresizesSubviews = false;
    // The transform: a rotation in radians.
    float rotation = 0.0f;
    bool multipleTouchEnabled = false;
    bool hidden = false;
    bool exclusiveTouch = false;

    void AddSubview(PlatformView* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(PlatformView* view);
    PlatformView* Superview() const { return m_Superview; }
    const std::vector<PlatformView*>& Subviews() const { return m_Subviews; }

    // The frame: the origin in the superview and the bounds' size.
    PlatformRect Frame() const { return {frameOrigin[0], frameOrigin[1], bounds.width, bounds.height}; }
    void SetFrame(const PlatformRect& frame);
    // A rectangle of this view's coordinates in the coordinates of `view`
    // (both in one window).
    PlatformRect ConvertRectToView(const PlatformRect& rect, const PlatformView* view) const;

    // Changes the bounds and lets the view lay itself out again.
    void SetBounds(const PlatformRect& rect);
    virtual void LayoutSubviews() {}
    // The GL layer when the view draws through GL, else null.
    virtual GLESLayer* Layer() { return nullptr; }

private:
    PlatformView* m_Superview = nullptr;
    std::vector<PlatformView*> m_Subviews;
};

// A view whose layer is the platform GL layer.
class GLView : public PlatformView
{
public:
    explicit GLView(const PlatformRect& frame);
    GLESLayer* Layer() override;
    void SyncLayerBounds();

private:
    GLESLayer m_Layer;
};

// A window on one screen.
struct PlatformWindow
{
    explicit PlatformWindow(const PlatformRect& frame) : frame(frame) {}
    PlatformRect frame;
    PlatformScreen* screen = nullptr;
    bool hidden = true;
    bool keyWindow = false;
    void* rootViewController = nullptr;
    PlatformView content{PlatformRect()};
    void MakeKeyAndVisible()
    {
        hidden = false;
        keyWindow = true;
    }
};
