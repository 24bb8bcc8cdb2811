#pragma once

class PlatformView;

// One finger on the screen as the platform reports it: the view it started
// in, its phase (0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled), its
// current and previous locations in window points (origin top left), its
// timestamp in seconds and its tap count. The platform keeps one object per
// finger for the finger's whole life and may reuse it afterwards.
struct PlatformTouch
{
    enum Phase
    {
        kBegan = 0,
        kMoved = 1,
        kStationary = 2,
        kEnded = 3,
        kCancelled = 4
    };

    PlatformView* view = nullptr;
    int phase = kBegan;
    float location[2] = {0, 0};
    float previousLocation[2] = {0, 0};
    double timestamp = 0;
    int tapCount = 1;

    // The current or previous location in the coordinates of `inView`
    // (points, origin at the view's top left).
    void LocationInView(const PlatformView* inView, float out[2]) const;
    void PreviousLocationInView(const PlatformView* inView, float out[2]) const;
};
