#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/AABB.h"

class VBO;
namespace Korva
{
class InteractiveCloth;
}

// Draws the interactive cloth on its game object from the cloth's render
// buffers through a vertex buffer of its own, refilled when the cloth has
// new data; pauses the cloth while invisible when asked to.
class ClothRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ClothRenderer, Renderer, 161, "ClothRenderer", false)
public:
    ClothRenderer(MemLabel label, ObjectCreationMode mode);
    ~ClothRenderer() override;
    DECLARE_OBJECT_SERIALIZE()

    void PostLoad(int mode) override;
    void Reset() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;

    bool m_PauseWhenNotVisible = true;

    bool IsPausedByVisibility() const { return m_PausedByVisibility; }
    uint32_t GetWrittenChannels() const { return m_WrittenChannels; }
    uint32_t GetMissingChannels() const { return m_MissingChannels; }
    const AABB& GetLocalClothBounds() const { return m_LocalBounds; }
    // Takes the cloth's new data and refreshes the bounds.
    void UpdateFromCloth();

private:
    Korva::InteractiveCloth* GetCloth() const;
    bool FillVertexBuffer(Korva::InteractiveCloth& cloth, uint32_t requested);

    VBO* m_VBO = nullptr;
    uint32_t m_WrittenChannels = 0;
    uint32_t m_MissingChannels = 0;
    AABB m_LocalBounds;
    bool m_PausedByVisibility = false;
    bool m_ClothBoundsDirty = true;
    std::vector<uint8_t> m_Vertices;
};

template <class TransferFunction> void ClothRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
    transfer.Align();
}
