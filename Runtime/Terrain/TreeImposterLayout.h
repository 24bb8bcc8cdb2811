#pragma once

#include <vector>

#include "Runtime/Core/Math/Rect.h"

// The layout of the tree billboard atlas: one strip per prototype, 256
// pixels high and 256 x min(aspect, 1) wide with a pixel of padding, the
// texture width the nearer of the two powers of two round the strips' sum
// (the larger on a tie, at most 2048), and each prototype's area one texel in
// from both edges of its share, in texture coordinates.
struct TreeImposterLayout
{
    int width = 0;
    std::vector<Rectf> areas;
};
TreeImposterLayout ComputeTreeImposterLayout(const std::vector<float>& aspects);
// The texture width for a sum of strip widths u (in pixels).
int TreeImposterTextureWidth(int u);
// The billboard shaders' squash factors from the viewing pitch (radians):
// p = 1 - cos(pitch), q rising smoothly from 0.1 at 40 degrees to 1 at 90.
void TreeImposterPitchFactors(float pitch, float& p, float& q);
