/*
 * Holds a rectangle as a minimum corner plus a size, with the far edges computed on demand.
 */
#pragma once

// Rectangle by corner and size.
struct Rectf
{
    float x, y, width, height;

    Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    Rectf(float inX, float inY, float w, float h) : x(inX), y(inY), width(w), height(h) {}

    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    // The low edges are inside and the high edges outside, so rectangles sharing an edge do not
    // both claim a point on it. A zero width or height contains nothing.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }
};
