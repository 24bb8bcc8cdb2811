/*
 * Chooses the shaders for a terrain's texture layers and keeps the materials made from them up to
 * date. Both getters first call LoadSplatShaders, which throws the materials away when the
 * template changes, and then create what is missing and refresh textures and template properties.
 * The pass getter groups layers by four and hands each to SetSplatTextures. Materials are reused
 * between calls, so a caller gets pointers that hold only until the next Cleanup or template
 * change.
 */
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
    // A local static, so the name is looked up once, on first use.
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
    // Null without a script mapper as well as for an unknown name; LoadSplatShaders tests for null
    // before each fallback.
    return mapper ? mapper->FindShader(name) : nullptr;
}
} // namespace

void SplatMaterials::Cleanup()
{
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = PPtr<Shader>();
    for (PPtr<Korva::Material>& m : m_Passes)
    {
        // Dereference gives null for a material that is already gone, so nothing is deleted twice.
        if (Korva::Material* material = m.Dereference())
            DeleteObject(material);
        m = PPtr<Korva::Material>();
    }
    if (Korva::Material* material = m_BaseMapMaterial.Dereference())
        DeleteObject(material);
    m_BaseMapMaterial = PPtr<Korva::Material>();
    m_Template = 0;
}

void SplatMaterials::LoadSplatShaders(Korva::Material* templateMaterial)
{
    const int32_t templateID = templateMaterial ? templateMaterial->GetInstanceID() : 0;
    // The template is compared by instance id, with 0 for none. The base map shader stands for all
    // three here, as they are loaded together.
    if (m_BaseMapShader.Dereference() && templateID == m_Template)
        return;
    if (templateID != m_Template)
    {
        // The existing materials were created with the previous template's shaders, so they go
        // too. Cleanup also sets m_Template to 0, hence the new id is stored after it.
        Cleanup();
        m_Template = templateID;
    }
    if (templateMaterial)
        if (Shader* shader = templateMaterial->GetShader())
        {
            m_FirstPassShader = shader;
            // Either dependency may be missing; that slot is then filled by the built-in shader
            // below, while the template's own shader stays as the first pass.
            m_AddPassShader = shader->GetDependency("AddPassShader");
            m_BaseMapShader = shader->GetDependency("BaseMapShader");
        }
    if (!m_BaseMapShader.Dereference())
        m_BaseMapShader = SplatFindShader("Diffuse");
    if (!m_FirstPassShader.Dereference())
        m_FirstPassShader = SplatFindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    if (!m_AddPassShader.Dereference())
        m_AddPassShader = SplatFindShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    // Last resort: plain Diffuse keeps the terrain visible, and the error says why the splat
    // layers are not shown.
    if (!m_FirstPassShader.Dereference() || !m_AddPassShader.Dereference())
    {
        if (!m_FirstPassShader.Dereference())
            m_FirstPassShader = SplatFindShader("Diffuse");
        if (!m_AddPassShader.Dereference())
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
    TerrainData* data = m_TerrainData.Dereference();
    const std::vector<SplatPrototype>* layers = data ? &data->GetSplatDatabase().GetSplatPrototypes() : nullptr;
    if (!layers || layer >= int(layers->size()))
    {
        // A channel without a layer is emptied, so a texture left by the template or an earlier
        // call does not show.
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
        material.SetTexture(splat, p.texture.Dereference());
        // The scale is the number of repeats across the terrain and the offset comes to tileOffset
        // / tileSize. A size of 1000 with tiles of 10 and an offset of 5 gives a scale of 100 and
        // an offset of 100 * 5 / 1000 = 0.5. The y values of the tile run along the terrain's z.
        const Vector2f scale(size.x / p.tileSize.x, size.z / p.tileSize.y);
        material.SetTextureScale(splat, scale);
        material.SetTextureOffset(splat, Vector2f(scale.x * p.tileOffset.x / size.x, scale.y * p.tileOffset.y / size.z));
    }
    if (material.HasProperty(normal))
        material.SetTexture(normal, p.normalMap.Dereference());
}

Korva::Material** SplatMaterials::GetSplatMaterials(Korva::Material* templateMaterial, int& passCount)
{
    LoadSplatShaders(templateMaterial);
    TerrainData* data = m_TerrainData.Dereference();
    SplatDatabase* splats = data ? &data->GetSplatDatabase() : nullptr;
    const int layers = splats ? splats->GetDepth() : 0;
    // Layers beyond the pass slots are not drawn.
    const int count = std::min(std::max(1, layers), kMaxPasses * 4);
    int lastPass = -1;
    passCount = 0;
    for (int i = 0; i < count; ++i)
    {
        // Six layers give i = 0 to 3 in pass 0 and 4 and 5 in pass 1, so passCount ends as 2. With
        // no layers the count is still 1, so one pass is set up.
        const int n = i / 4;
        Korva::Material* pass = m_Passes[n].Dereference();
        if (n != lastPass)
        {
            lastPass = n;
            if (!pass)
            {
                pass = Korva::Material::CreateMaterial(
                    n == 0 ? m_FirstPassShader.Dereference() : m_AddPassShader.Dereference(), 13);
                if (!pass)
                    break;
                m_Passes[n] = PPtr<Korva::Material>(pass);
                // Each pass is queued one step after the pass before it, so added passes draw on
                // top of the first. Pass 0 keeps its shader's queue.
                const int queue = pass->GetActualRenderQueue() + n;
                if (queue != pass->GetActualRenderQueue())
                    pass->SetCustomRenderQueue(queue);
            }
            m_PassPointers[n] = pass;
            passCount = n + 1;
            // Copied before the terrain's own textures are set, so that those win over the
            // template's.
            if (templateMaterial)
                pass->CopyPropertiesFrom(*templateMaterial);
            if (pass->HasProperty(SplatMainTexID()) && splats)
                pass->SetTexture(SplatMainTexID(), splats->GetBasemap());
            // A shader that does not declare four splat channels ends the list with this pass,
            // which is still counted but gets no layer textures.
            if (std::string(pass->GetTag("SplatCount", false, "").c_str()) != "4")
                return m_PassPointers;
        }
        SetSplatTextures(*pass, i - 4 * n, i);
    }
    return m_PassPointers;
}

Korva::Material* SplatMaterials::GetSplatBaseMaterial(Korva::Material* templateMaterial)
{
    LoadSplatShaders(templateMaterial);
    TerrainData* data = m_TerrainData.Dereference();
    Texture2D* basemap = data ? data->GetSplatDatabase().GetBasemap() : nullptr;
    Korva::Material* material = m_BaseMapMaterial.Dereference();
    // A material whose main texture is gone is made anew with the current base map.
    if (!material || !material->GetTexture(SplatMainTexID()))
    {
        if (material)
            DeleteObject(material);
        material = Korva::Material::CreateMaterial(m_BaseMapShader.Dereference(), 13);
        m_BaseMapMaterial = PPtr<Korva::Material>(material);
        if (material)
            material->SetTexture(SplatMainTexID(), basemap);
    }
    if (templateMaterial && material)
    {
        // The copy may replace the main texture, so the base map is set again after it, on each
        // call with a template.
        material->CopyPropertiesFrom(*templateMaterial);
        material->SetTexture(SplatMainTexID(), basemap);
    }
    return material;
}
