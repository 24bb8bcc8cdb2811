#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
int32_t DetailPropertyID(const char* name)
{
    FastPropertyName property;
    property.SetFromString(name);
    return property.index;
}

const char* const kDetailShaders[3] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                       "Hidden/TerrainEngine/Details/Vertexlit",
                                       "Hidden/TerrainEngine/Details/WavingDoublePass"};
} // namespace

DetailRenderer::DetailRenderer(PPtr<TerrainData> data, const Vector3f& position, int lightmapIndex)
    : m_TerrainData(data), m_LightmapIndex(uint8_t(lightmapIndex)), m_Position(position)
{
    ScriptMapper* mapper = GetScriptMapper();
    bool replaced = false;
    for (int i = 0; i < 3; ++i)
    {
        Shader* shader = mapper ? mapper->FindShader(kDetailShaders[i]) : nullptr;
        if (!shader)
        {
            replaced = true;
            shader = mapper ? mapper->FindShader("Diffuse") : nullptr;
        }
        Korva::Material* material = Korva::Material::CreateMaterial(shader, 13);
        if (material)
            material->SetFloat(DetailPropertyID("_Cutoff"), 0.375f);
        m_Materials[i] = PPtr<Korva::Material>(material);
    }
    if (replaced)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
}

DetailRenderer::~DetailRenderer()
{
    ResetAll();
    for (PPtr<Korva::Material>& m : m_Materials)
        if (Korva::Material* material = m.Get())
            DeleteObject(material);
}

void DetailRenderer::DeleteMesh(CachedPatch& patch)
{
    if (Mesh* mesh = PPtr<Mesh>(patch.mesh).Get())
        DeleteObject(mesh);
    patch.mesh = 0;
}

void DetailRenderer::ResetAll()
{
    for (std::map<int, CachedPatch>& cache : m_Patches)
    {
        for (auto& entry : cache)
            DeleteMesh(entry.second);
        cache.clear();
    }
}

void DetailRenderer::ReloadDirtyPatches()
{
    TerrainData* data = m_TerrainData.Get();
    if (!data)
        return;
    std::vector<DetailPatch>& patches = data->GetDetailDatabase().GetPatches();
    for (std::map<int, CachedPatch>& cache : m_Patches)
        for (auto it = cache.begin(); it != cache.end();)
            if (it->first >= 0 && size_t(it->first) < patches.size() && patches[size_t(it->first)].dirty)
            {
                DeleteMesh(it->second);
                it = cache.erase(it);
            }
            else
                ++it;
}

size_t DetailRenderer::GetCachedPatchCount() const
{
    return m_Patches[0].size() + m_Patches[1].size() + m_Patches[2].size();
}

DetailRenderer::CachedPatch& DetailRenderer::GetPatch(int px, int py, int mode, float density)
{
    DetailDatabase& details = m_TerrainData.Get()->GetDetailDatabase();
    const int key = px + py * details.GetPatchCount();
    auto found = m_Patches[mode].find(key);
    if (found == m_Patches[mode].end())
    {
        CachedPatch patch;
        Mesh* mesh = details.CreatePatchMesh(px, py, m_TerrainSize.x, m_TerrainSize.z, mode, density);
        patch.mesh = mesh ? mesh->GetInstanceID() : 0;
        patch.empty = mesh == nullptr;
        found = m_Patches[mode].emplace(key, patch).first;
    }
    found->second.lastFrame = m_Frame;
    return found->second;
}

int DetailRenderer::Render(Camera* camera, const Vector3f& cameraPosition, float viewDistance, int layer, float density)
{
    density = density > 0 ? std::min(density, 1.0f) : 0.0f;
    TerrainData* data = m_TerrainData.Get();
    if (!data)
        return 0;
    DetailDatabase& details = data->GetDetailDatabase();
    if (const TimeManager* time = GetTimeManagerPtr())
        m_WavePhase += time->GetDeltaTime() * details.m_WavingGrassStrength * 0.05f;
    ++m_Frame;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int P = details.GetPatchCount();
    if (P == 0)
        return 0;
    details.RefreshPrototypesIfDirty();
    // Without the packed atlas, each material draws the first drawable
    // prototype's own texture.
    Texture* texture = nullptr;
    for (const DetailPrototype& p : details.GetDetailPrototypes())
        if ((texture = p.prototypeTexture.Get()))
            break;
    const int32_t mainTex = DetailPropertyID("_MainTex");
    for (PPtr<Korva::Material>& m : m_Materials)
        if (Korva::Material* material = m.Get())
            if (material->HasProperty(mainTex))
                material->SetTexture(mainTex, texture);

    const Vector3f rel = cameraPosition - m_Position;
    auto floorToInt = [](float v) { return int(v < 0 ? v - 0.99999994f : v); };
    const int cx = floorToInt(rel.x * float(P) / m_TerrainSize.x + 0.5f);
    const int cz = floorToInt(rel.z * float(P) / m_TerrainSize.z + 0.5f);
    const int rx = int(std::ceil(viewDistance * float(P) / m_TerrainSize.x) + 1);
    const int rz = int(std::ceil(viewDistance * float(P) / m_TerrainSize.z) + 1);
    auto clamp = [P](int v) { return std::min(std::max(v, 0), P - 1); };
    const float d2 = viewDistance * viewDistance;
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    int queued = 0;
    for (int z = clamp(cz - rz); z <= clamp(cz + rz); ++z)
        for (int x = clamp(cx - rx); x <= clamp(cx + rx); ++x)
        {
            if (details.GetPatches()[size_t(x + z * P)].layerIndices.empty())
                continue;
            for (int mode = 0; mode < 3; ++mode)
            {
                CachedPatch& patch = GetPatch(x, z, mode, density);
                Mesh* mesh = PPtr<Mesh>(patch.mesh).Get();
                if (!mesh)
                    continue;
                const AABB bounds = mesh->GetLocalAABB();
                float distance2 = 0;
                for (int axis = 0; axis < 3; ++axis)
                {
                    const float o = std::fabs(rel[axis] - bounds.m_Center[axis]) - bounds.m_Extent[axis];
                    if (o > 0)
                        distance2 += o * o;
                }
                if (distance2 > d2)
                    continue;
                DrawMeshIntermediate(matrix, mesh, m_Materials[mode], layer, false, true, 0, camera);
                ++queued;
            }
        }
    // Patches not asked for this frame go.
    for (std::map<int, CachedPatch>& cache : m_Patches)
        for (auto it = cache.begin(); it != cache.end();)
            if (it->second.lastFrame != m_Frame)
            {
                DeleteMesh(it->second);
                it = cache.erase(it);
            }
            else
                ++it;
    return queued;
}
