#include "Runtime/Terrain/SplatMaterials.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
int32_t SplatMaterialPropertyID(const char* name)
{
    FastPropertyName property;
    property.SetFromString(name);
    return property.index;
}

int32_t SplatMainTexID()
{
    static const int32_t id = SplatMaterialPropertyID("_MainTex");
    return id;
}

int32_t SplatControlID()
{
    static const int32_t id = SplatMaterialPropertyID("_Control");
    return id;
}

Shader* SplatFindShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper ? mapper->FindShader(name) : nullptr;
}
} // namespace

void SplatMaterials::Cleanup()
{
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    for (Korva::Material*& m : m_Passes)
    {
        if (m)
            DeleteObject(m);
        m = nullptr;
    }
    if (m_BaseMapMaterial)
        DeleteObject(m_BaseMapMaterial);
    m_BaseMapMaterial = nullptr;
    m_Template = 0;
}

void SplatMaterials::LoadSplatShaders(Korva::Material* templateMaterial)
{
    const int32_t templateID = templateMaterial ? templateMaterial->GetInstanceID() : 0;
    if (m_BaseMapShader && templateID == m_Template)
        return;
    if (templateID != m_Template)
    {
        Cleanup();
        m_Template = templateID;
    }
    if (templateMaterial)
        if (Shader* shader = templateMaterial->GetShader())
        {
            m_FirstPassShader = shader;
            m_AddPassShader = shader->GetDependency("AddPassShader");
            m_BaseMapShader = shader->GetDependency("BaseMapShader");
        }
    if (!m_BaseMapShader)
        m_BaseMapShader = SplatFindShader("Diffuse");
    if (!m_FirstPassShader)
        m_FirstPassShader = SplatFindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    if (!m_AddPassShader)
        m_AddPassShader = SplatFindShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    if (!m_FirstPassShader || !m_AddPassShader)
    {
        if (!m_FirstPassShader)
            m_FirstPassShader = SplatFindShader("Diffuse");
        if (!m_AddPassShader)
            m_AddPassShader = SplatFindShader("Diffuse");
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
    }
}

void SplatMaterials::SetSplatTextures(Korva::Material& material, int channel, int layer)
{
    char splatName[16], normalName[16];
    std::snprintf(splatName, sizeof(splatName), "_Splat%d", channel);
    std::snprintf(normalName, sizeof(normalName), "_Normal%d", channel);
    const int32_t splat = SplatMaterialPropertyID(splatName), normal = SplatMaterialPropertyID(normalName);
    TerrainData* data = m_TerrainData.Get();
    const std::vector<SplatPrototype>* layers = data ? &data->GetSplatDatabase().GetSplatPrototypes() : nullptr;
    if (!layers || layer >= int(layers->size()))
    {
        if (material.HasProperty(splat))
            material.SetTexture(splat, nullptr);
        if (material.HasProperty(normal))
            material.SetTexture(normal, nullptr);
        return;
    }
    const SplatPrototype& p = (*layers)[size_t(layer)];
    const Vector3f size = data->GetHeightmap().GetSize();
    if (material.HasProperty(splat))
    {
        material.SetTexture(splat, p.texture.Get());
        const Vector2f scale(size.x / p.tileSize.x, size.z / p.tileSize.y);
        material.SetTextureScale(splat, scale);
        material.SetTextureOffset(splat, Vector2f(scale.x * p.tileOffset.x / size.x, scale.y * p.tileOffset.y / size.z));
    }
    if (material.HasProperty(normal))
        material.SetTexture(normal, p.normalMap.Get());
}

Korva::Material** SplatMaterials::GetSplatMaterials(Korva::Material* templateMaterial, int& passCount)
{
    LoadSplatShaders(templateMaterial);
    TerrainData* data = m_TerrainData.Get();
    SplatDatabase* splats = data ? &data->GetSplatDatabase() : nullptr;
    const int layers = splats ? splats->GetDepth() : 0;
    // Layers beyond the pass slots are not drawn.
    const int count = std::min(std::max(1, layers), kMaxPasses * 4);
    int lastPass = -1;
    for (int i = 0; i < count; ++i)
    {
        const int n = i / 4;
        if (n != lastPass)
        {
            lastPass = n;
            if (!m_Passes[n])
            {
                m_Passes[n] = Korva::Material::CreateMaterial(n == 0 ? m_FirstPassShader : m_AddPassShader, 13);
                if (!m_Passes[n])
                {
                    passCount = n;
                    return m_Passes;
                }
                const int queue = m_Passes[n]->GetActualRenderQueue() + n;
                if (queue != m_Passes[n]->GetActualRenderQueue())
                    m_Passes[n]->SetCustomRenderQueue(queue);
            }
            if (templateMaterial)
                m_Passes[n]->CopyPropertiesFrom(*templateMaterial);
            if (m_Passes[n]->HasProperty(SplatMainTexID()) && splats)
                m_Passes[n]->SetTexture(SplatMainTexID(), splats->GetBasemap());
            if (std::string(m_Passes[n]->GetTag("SplatCount", false, "").c_str()) != "4")
            {
                passCount = n + 1;
                return m_Passes;
            }
        }
        m_Passes[n]->SetTexture(SplatControlID(), layers > 0 && splats ? splats->GetAlphaTexture(n) : nullptr);
        SetSplatTextures(*m_Passes[n], i - 4 * n, i);
    }
    passCount = lastPass + 1;
    return m_Passes;
}

Korva::Material* SplatMaterials::GetSplatBaseMaterial(Korva::Material* templateMaterial)
{
    LoadSplatShaders(templateMaterial);
    TerrainData* data = m_TerrainData.Get();
    Texture2D* basemap = data ? data->GetSplatDatabase().GetBasemap() : nullptr;
    if (!m_BaseMapMaterial || !m_BaseMapMaterial->GetTexture(SplatMainTexID()))
    {
        if (m_BaseMapMaterial)
            DeleteObject(m_BaseMapMaterial);
        m_BaseMapMaterial = Korva::Material::CreateMaterial(m_BaseMapShader, 13);
        if (m_BaseMapMaterial)
            m_BaseMapMaterial->SetTexture(SplatMainTexID(), basemap);
    }
    if (templateMaterial && m_BaseMapMaterial)
    {
        m_BaseMapMaterial->CopyPropertiesFrom(*templateMaterial);
        m_BaseMapMaterial->SetTexture(SplatMainTexID(), basemap);
    }
    return m_BaseMapMaterial;
}
