#include "Runtime/Terrain/TreeImposterLayout.h"

#include <algorithm>
#include <cmath>

int TreeImposterTextureWidth(int u)
{
    int v = 1;
    while (v < u)
        v <<= 1;
    const int width = (u - v / 2 < v - u) ? v / 2 : v;
    return std::min(width, 2048);
}

TreeImposterLayout ComputeTreeImposterLayout(const std::vector<float>& aspects)
{
    TreeImposterLayout layout;
    std::vector<float> strips;
    float sum = 0;
    for (float aspect : aspects)
    {
        // An image 256 pixels high is at most as wide as high; each strip
        // adds one padding pixel to the sum. An aspect that is not a number
        // (a mesh with empty bounds) gets no image width.
        const float s = aspect > 0 ? 256.0f * std::min(aspect, 1.0f) : 0.0f;
        strips.push_back(s);
        sum += s + 1.0f;
    }
    layout.width = TreeImposterTextureWidth(int(sum + 0.5f));
    const float texel = 1.0f / float(layout.width);
    float offset = 0;
    for (float s : strips)
    {
        layout.areas.push_back(Rectf(offset + texel, 0, s / sum - 2 * texel, 1));
        offset += s / sum;
    }
    return layout;
}

void TreeImposterPitchFactors(float pitch, float& p, float& q)
{
    float c = pitch * 0.5f / 3.14159265f * 360.0f;
    if (c > 90)
        c -= 360;
    p = 1 - std::cos(c * 3.14159265f / 180.0f);
    q = 0;
    if (std::fabs(c) >= 40)
    {
        const float t = std::min(1.0f, (std::fabs(c) - 40) / 50);
        q = 3 * t * t - 2 * t * t * t;
    }
    q = std::max(q, 0.1f);
}
