/*
 * Turns a touch's stored window points into a view's own coordinates by subtracting frame origins
 * up the superview chain; a null view leaves them unchanged.
 */
#include "Platform/Input/PlatformTouch.h"

#include "Platform/Views/PlatformView.h"

namespace
{
void ToView(const PlatformView* view, const float window[2], float out[2])
{
    float x = window[0], y = window[1];
    // Origins of (10, 20) inside (0, 100) turn window (50, 150) into (40, 30).
    for (const PlatformView* v = view; v; v = v->Superview())
    {
        x -= v->frameOrigin[0];
        y -= v->frameOrigin[1];
    }
    out[0] = x;
    out[1] = y;
}
} // namespace

void PlatformTouch::LocationInView(const PlatformView* inView, float out[2]) const
{
    ToView(inView, location, out);
}

void PlatformTouch::PreviousLocationInView(const PlatformView* inView, float out[2]) const
{
    ToView(inView, previousLocation, out);
}
