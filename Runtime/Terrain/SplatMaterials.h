#pragma once

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

class TerrainData;

// The materials that draw one terrain: one per pass of four texture layers
// near the camera, and one with the blended base map far away. A material
// template's shader (with its "AddPassShader" and "BaseMapShader"
// dependencies) replaces the built-in splat shaders.
class SplatMaterials
{
public:
    static const int kMaxPasses = 32;

    explicit SplatMaterials(PPtr<TerrainData> data) : m_TerrainData(data) {}
    ~SplatMaterials() { Cleanup(); }
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void Cleanup();
    void LoadSplatShaders(Korva::Material* templateMaterial);
    Korva::Material** GetSplatMaterials(Korva::Material* templateMaterial, int& passCount);
    Korva::Material* GetSplatBaseMaterial(Korva::Material* templateMaterial);

private:
    void SetSplatTextures(Korva::Material& material, int channel, int layer);

    PPtr<TerrainData> m_TerrainData;
    // Held by id: the engine's final clean-up may delete any of them first.
    PPtr<Shader> m_BaseMapShader;
    PPtr<Shader> m_FirstPassShader;
    PPtr<Shader> m_AddPassShader;
    PPtr<Korva::Material> m_Passes[kMaxPasses];
    Korva::Material* m_PassPointers[kMaxPasses] = {};
    PPtr<Korva::Material> m_BaseMapMaterial;
    int32_t m_Template = 0;
};
