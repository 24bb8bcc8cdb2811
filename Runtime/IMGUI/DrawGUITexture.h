#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

class Texture;
struct VertexChannelMap;
namespace Korva
{
class Material;
}
namespace Glimweave
{
class PropertySheet;
}

// One vertex of a GUI texture quad or grid: 24 bytes, position (z 0),
// packed colour, texture coordinate.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24, "GUI texture vertices are 24 bytes");

extern const uint16_t kGUIQuadIndices[6];
extern const uint16_t kGUINineSliceIndices[54];

// The vertices of a textured rectangle: 4 for a plain quad (all borders 0),
// else a 4 x 4 nine-slice grid (vertex 4 x row + column, rows from the bottom
// edge up). Returns the vertex count written to `out` (room for 16).
int BuildGUITextureVertices(const Rectf& screenRect, float textureWidth, float textureHeight, const Rectf& sourceRect,
                            int leftBorder, int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color,
                            GUITextureVertex* out);

// Draws a texture into a GUI-pixel rectangle (y down) with the given
// material, or the shared GUI texture material when none.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Korva::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Korva::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Korva::Material* material);

// Copies the vertices and triangle indices into the device's dynamic buffer
// and draws them with the current pass; false when the device refuses.
bool DrawGUIVertices(const GUITextureVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                     const VertexChannelMap& channels);

void BindGUITexture(Glimweave::PropertySheet& sheet, Texture& texture);
// Whether a texture of this size is sampled over its whole image as it is:
// it is not two-dimensional, both sides are powers of two, or the device
// samples other sizes directly. Otherwise its image was stored padded and
// the GUI scales its coordinates down to the used part.
bool GUITextureKeepsScale(Texture& texture, int width, int height);
Korva::Material* GetGUITextureMaterial();
// Forgets the shared shader and material (class clean-up).
void CleanupGUITextureMaterial();
