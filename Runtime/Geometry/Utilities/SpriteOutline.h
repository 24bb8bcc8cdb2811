#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

// One bit per cell in rows; reading outside gives 0.
struct OutlineBitmap
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> words;

    void Resize(int w, int h);
    bool Get(int x, int y) const;
    void Set(int x, int y, bool value);
    void Flip(int x, int y);
};

struct OutlineVertex
{
    float x = 0.0f, y = 0.0f;
    float nx = 0.0f, ny = 0.0f;
    int convexity = 1;
    float accumulatedCost = 0.0f;
    float cost = 0.0f;
    float push = 0.0f;
};

// The boundary of an opaque region ('+') or of a hole in one ('-'), in
// pixel corners.
struct SpriteOutline
{
    std::vector<OutlineVertex> vertices;
    int imageWidth = 0, imageHeight = 0;
    char sign = '+';
    float area = 0.0f; // doubled, absolute
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    std::vector<OutlineVertex> original;
    std::vector<int> scratch;
};

struct SpriteOutlineSet
{
    std::vector<SpriteOutline> outlines;
    OutlineBitmap reference;
    OutlineBitmap tracing;
};

// Thresholds the alpha (a pixel is set above `alphaThreshold`), grows the
// set pixels by `dilation` (city-block) and makes both corner bitmaps.
void BuildOutlineBitmap(SpriteOutlineSet& set, const ColorRGBA32* pixels, int width, int height, int alphaThreshold,
                        int dilation);
// Traces, removes and returns the next outline of the tracing bitmap;
// false when none is left.
bool TraceNextOutline(SpriteOutlineSet& set, SpriteOutline& out);
void StraightenOutline(SpriteOutline& outline, float extrude);
void ComputeOutlineNormals(std::vector<OutlineVertex>& vertices);
// Cuts the outline down to n x (1 - detail) vertices: mode 1 removes the
// cheapest vertices by area, any other mode keeps the farthest-apart splits.
void SimplifyOutline(SpriteOutline& outline, float detail, int mode);

void GenerateSpriteOutlines(SpriteOutlineSet& set, const ColorRGBA32* pixels, int width, int height, float detail,
                            int alphaThreshold, int detectHoles, int dilation, float extrude, int simplificationMode);
bool GetSpriteOutlineRect(const SpriteOutlineSet& set, Rectf* rect);
// The outlines filled by the nonzero rule as triangles over shared points.
void TriangulateSpriteOutlines(const SpriteOutlineSet& set, std::vector<Vector2f>& vertices,
                               std::vector<uint32_t>& indices);

// Installs the tracer and triangulator for the sprites' tight meshes.
void InstallSpriteOutlineFunctions();
