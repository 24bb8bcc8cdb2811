#pragma once

#include "Runtime/GfxDevice/BatchRenderer.h"

#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Geometry/Renderers/LineBuilder.h"

class Sprite;


// The largest index total of one sprite batch.
const uint32_t kMaxSpriteBatchIndices = 2048;

// The largest vertex total of one sprite batch: every vertex of a batch
// must be reachable by a 16-bit index.
const uint32_t kMaxSpriteBatchVertices = 65536;

// Cuts a run of index counts (-1 for an item that is skipped) and the
// matching vertex counts into groups of at most kMaxSpriteBatchIndices
// indices and kMaxSpriteBatchVertices vertices, in order; an item larger
// than either is a group of its own. Each group is the list of item
// positions.
std::vector<std::vector<size_t>> PlanSpriteBatches(const std::vector<int>& indexCounts,
                                                   const std::vector<uint32_t>& vertexCounts);

// Draws one 2D sprite, tinted, from the sprite's own vertices and indices,
// written into the device's dynamic buffer at every draw.
class SpriteRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer, 212, "SpriteRenderer", false)
public:
    SpriteRenderer(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;
    void ResetWithDefaults() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;

    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }

    void UpdateTextureProperties();
    // Vertex and index counts; both 0 when there is nothing to draw.
    void GetGeometrySize(uint32_t* vertices, uint32_t* indices) const;
    // The tint as drawn: converted to linear space first when the project
    // renders in linear space.
    ColorRGBA32 GetDrawColor() const;
    // Writes the sprite's vertices (positions through `world`, when given)
    // and indices offset by `firstVertex`. Writes nothing past the counts
    // of GetGeometrySize.
    void WriteGeometry(const Matrix4x4f* world, StreamVertex* vertices, uint16_t* indices, uint32_t firstVertex) const;

    // The dynamic batcher's routine for sprite renderers.
    static void RenderMultiple(const BatchEntry* items, int count, const VertexChannelMap& channels);

private:
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
};
