#pragma once

#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

// A texture of six square faces sampled by direction: the six images of the
// Texture2D storage in the order +X, -X, +Y, -Y, +Z, -Z.
class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89, "Cubemap", false)
public:
    Cubemap(MemLabel label, ObjectCreationMode mode);

    int GetDimension() const override { return kTexDimCUBE; }
    void UploadPixels(bool forceFullUpload) override;
    void RegenerateMips() override;
    virtual bool CheckFaceSize(int width, int height, int format, int initFlags)
    {
        return InitCubemap(width, height, format, initFlags);
    }
    bool InitCubemap(int width, int height, int format, int initFlags);
    // Averages the texels along the cube's edges and corners on every mip
    // level and fades the correction smoothRegionWidth texels into the
    // faces; only for cube maps with pixel data and a mip chain.
    void SmoothEdges(int smoothRegionWidth);

    DECLARE_OBJECT_SERIALIZE()

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

// Smooths six float faces (e x e texels of four channels, row by row).
void SmoothCubeFaces(std::vector<float>* faces, int e, int regionWidth);

template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}
