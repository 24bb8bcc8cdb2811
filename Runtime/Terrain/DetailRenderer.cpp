/*
 * Draws a terrain's detail patches for a camera through three materials, one per render mode.
 * Render works out which patches lie round the camera, takes each mode's mesh from GetPatch, which
 * builds it on first use, culls it by distance and frustum, and queues it. The three caches share
 * one frame counter: GetPatch stamps an entry with it, and the end of Render drops entries with
 * another stamp. Meshes are held by instance id, so a cache entry must go through DeleteMesh
 * before it leaves its map.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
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

// The position in this list is the render mode, and the same number indexes m_Materials, m_Patches
// and the property blocks in Render. Mode 0 is the one Render leaves out when its shader is
// unsupported.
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
        // A missing shader falls back to Diffuse for that mode alone; the flag lets the message
        // below appear once, however many modes fell back.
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
    // The maps hold plain ids, so destroying them would leave the mesh objects alive. They are
    // deleted here, while the ids are still known.
    ResetAll();
    for (PPtr<Korva::Material>& m : m_Materials)
        if (Korva::Material* material = m.Dereference())
            DeleteObject(material);
}

void DetailRenderer::DeleteMesh(CachedPatch& patch)
{
    if (Mesh* mesh = PPtr<Mesh>(patch.mesh).Dereference())
        DeleteObject(mesh);
    // With the id cleared, a second call on the same entry cannot reach an object that has since
    // taken that id.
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
    TerrainData* data = m_TerrainData.Dereference();
    if (!data)
        return;
    // Cache keys are indices into this list. The range test below keeps a key made when the list
    // was longer from reading past its end; such an entry is left alone here.
    std::vector<DetailPatch>& patches = data->GetDetailDatabase().GetPatches();
    for (std::map<int, CachedPatch>& cache : m_Patches)
        for (auto it = cache.begin(); it != cache.end();)
            if (it->first >= 0 && size_t(it->first) < patches.size() && patches[size_t(it->first)].dirty)
            {
                DeleteMesh(it->second);
                // Erasing invalidates the iterator, so the loop goes on from the one that erase
                // returns.
                it = cache.erase(it);
            }
            else
                ++it;
}

size_t DetailRenderer::GetCachedPatchCount() const
{
    // Counts cache entries, including those kept for patches that produced no mesh.
    return m_Patches[0].size() + m_Patches[1].size() + m_Patches[2].size();
}

// Relies on Render having checked the terrain data and set m_TerrainSize and m_Frame for this
// call; the data pointer is not tested again here.
DetailRenderer::CachedPatch& DetailRenderer::GetPatch(int px, int py, int mode, float density)
{
    DetailDatabase& details = m_TerrainData.Dereference()->GetDetailDatabase();
    // Same numbering as the database's patch list: with 4 patches a side, patch (3, 2) has key 3 +
    // 2 * 4 = 11.
    const int key = px + py * details.GetPatchCount();
    auto found = m_Patches[mode].find(key);
    if (found == m_Patches[mode].end())
    {
        CachedPatch patch;
        Mesh* mesh = details.CreatePatchMesh(px, py, m_TerrainSize.x, m_TerrainSize.z, mode, density);
        // A null result is cached too, as id 0, so a patch with nothing to draw in this mode is
        // not built again every frame.
        patch.mesh = mesh ? mesh->GetInstanceID() : 0;
        patch.empty = mesh == nullptr;
        found = m_Patches[mode].emplace(key, patch).first;
    }
    // The stamp is set for new and found entries alike; without it the sweep at the end of Render
    // would delete the mesh just handed out.
    found->second.lastFrame = m_Frame;
    return found->second;
}

int DetailRenderer::Render(Camera* camera, const Vector3f& cameraPosition, float viewDistance, int layer, float density)
{
    // Written so that a NaN fails the comparison and becomes 0, like a negative density.
    density = density > 0 ? std::min(density, 1.0f) : 0.0f;
    TerrainData* data = m_TerrainData.Dereference();
    if (!data)
        return 0;
    DetailDatabase& details = data->GetDetailDatabase();
    // The phase is accumulated, not computed from absolute time, so a change of strength alters
    // the speed without making the grass jump.
    if (const TimeManager* time = GetTimeManagerPtr())
        m_WavePhase += time->GetDeltaTime() * details.m_WavingGrassStrength * 0.05f;
    ++m_Frame;
    m_TerrainSize = data->GetHeightmap().GetSize();
    // With a count of 0 the clamp below would yield -1 and index outside the patch list, so this
    // must return first.
    const int P = details.GetPatchCount();
    if (P == 0)
        return 0;
    // Has to come before the atlas is fetched and any patch mesh is built, as both depend on the
    // prototypes.
    details.RefreshPrototypesIfDirty();
    // Every detail material draws from the prototypes' packed atlas.
    Texture* texture = details.GetAtlasTexture();
    const int32_t mainTex = DetailPropertyID("_MainTex");
    for (PPtr<Korva::Material>& m : m_Materials)
        if (Korva::Material* material = m.Dereference())
            if (material->HasProperty(mainTex))
                material->SetTexture(mainTex, texture);

    // The terrain is only translated, never rotated or scaled, so a subtraction gives the camera
    // in the same space as the mesh bounds.
    const Vector3f rel = cameraPosition - m_Position;
    // A cast truncates towards zero, so negatives are first moved down by almost one: -0.25
    // becomes about -1.25 and then -1, where a bare cast gives 0.
    auto floorToInt = [](float v) { return int(v < 0 ? v - 0.99999994f : v); };
    // Centre and reach are in patches. With 16 patches over 200 units, a camera at 50 gives 4 +
    // 0.5, so 4; a view distance of 80 gives 6.4, rounded up to 7, plus 1. That spans -4 to 12,
    // clamped to 0 to 12. The extra 1 covers the rounding of the centre.
    const int cx = floorToInt(rel.x * float(P) / m_TerrainSize.x + 0.5f);
    const int cz = floorToInt(rel.z * float(P) / m_TerrainSize.z + 0.5f);
    const int rx = int(std::ceil(viewDistance * float(P) / m_TerrainSize.x) + 1);
    const int rz = int(std::ceil(viewDistance * float(P) / m_TerrainSize.z) + 1);
    auto clamp = [P](int v) { return std::min(std::max(v, 0), P - 1); };
    const float d2 = viewDistance * viewDistance;
    Plane planes[6];
    if (camera)
        ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    // The camera's up (world up flattened into its view plane), back and
    // right, for the shaders that turn grass towards it.
    Vector3f up(0, 0, 0), right(0, 0, 0);
    const Transform* cameraTransform =
        camera && camera->GetGameObjectPtr()
            ? static_cast<const Transform*>(camera->GetGameObjectPtr()->GetTransformPtr())
            : nullptr;
    if (cameraTransform)
    {
        const Transform& t = *cameraTransform;
        Vector3f localUp = t.InverseTransformDirection(Vector3f(0, 1, 0));
        localUp.z = 0;
        up = t.TransformDirection(localUp);
        // Looking straight up or down leaves almost no up vector; zero is passed on instead of
        // dividing by a tiny length, and right then becomes zero too.
        const float upLength = Magnitude(up);
        up = upLength > 1e-5f ? up / upLength : Vector3f(0, 0, 0);
        // For an unrotated camera, back (0, 0, -1) crossed with up (0, 1, 0) gives (1, 0, 0), so
        // the operand order matters.
        const Vector3f back = t.TransformDirection(Vector3f(0, 0, -1));
        right = Cross(back, up);
        const float rightLength = Magnitude(right);
        right = rightLength > 1e-5f ? right / rightLength : Vector3f(0, 0, 0);
    }
    MaterialPropertyBlock blocks[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        MaterialPropertyBlock& b = blocks[mode];
        b.AddFloat(DetailPropertyID("_maxDistanceSqr"), d2);
        const float cameraPosition4[4] = {rel.x, rel.y, rel.z, 1.0f / d2};
        b.AddVector(DetailPropertyID("_CameraPosition"), cameraPosition4);
        // Mode 1 gets no wave amount, which is the one value that differs between modes and the
        // reason for three blocks.
        const float wave[4] = {m_WavePhase, details.m_WavingGrassSpeed * 0.4f,
                               mode == 1 ? 0.0f : details.m_WavingGrassAmount * 6.0f, d2};
        b.AddVector(DetailPropertyID("_WaveAndDistance"), wave);
        b.AddColor(DetailPropertyID("_WavingTint"), details.m_WavingGrassTint);
        const float right4[4] = {right.x, right.y, right.z, 0}, up4[4] = {up.x, up.y, up.z, 0};
        b.AddVector(DetailPropertyID("_CameraRight"), right4);
        b.AddVector(DetailPropertyID("_CameraUp"), up4);
    }
    // Billboard grass is drawn only while its shader runs on this device;
    // otherwise none of its meshes is made or drawn.
    const Korva::Material* billboard = m_Materials[0].Dereference();
    const Shader* billboardShader = billboard ? billboard->GetShader() : nullptr;
    const bool drawBillboards = billboardShader && billboardShader->IsSupported();
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    int queued = 0;
    for (int z = clamp(cz - rz); z <= clamp(cz + rz); ++z)
        for (int x = clamp(cx - rx); x <= clamp(cx + rx); ++x)
        {
            // Such a patch never reaches GetPatch, so meshes cached for it earlier are dropped by
            // the sweep below.
            if (details.GetPatches()[size_t(x + z * P)].layerIndices.empty())
                continue;
            for (int mode = drawBillboards ? 0 : 1; mode < 3; ++mode)
            {
                // Asked for before culling on purpose: the stamp keeps meshes that are near but
                // out of view, so turning the camera does not rebuild them.
                CachedPatch& patch = GetPatch(x, z, mode, density);
                Mesh* mesh = PPtr<Mesh>(patch.mesh).Dereference();
                if (!mesh)
                    continue;
                const AABB bounds = mesh->GetLocalAABB();
                float distance2 = 0;
                for (int axis = 0; axis < 3; ++axis)
                {
                    // Distance from the camera to the box along one axis: camera at 20, centre 10,
                    // extent 4 gives 6. A negative value means the camera is within the box's span
                    // there and adds nothing. Gaps of 6 and 8 sum to 100, compared with d2 without
                    // a square root.
                    const float o = std::fabs(rel[axis] - bounds.m_Center[axis]) - bounds.m_Extent[axis];
                    if (o > 0)
                        distance2 += o * o;
                }
                if (distance2 > d2)
                    continue;
                // The planes are in world space, so the local bounds are moved by the terrain's
                // position first. Without a camera the planes are unset and must not be read.
                if (camera && !IntersectAABBFrustum(AABB(bounds.m_Center + m_Position, bounds.m_Extent), planes))
                    continue;
                if (MeshIntermediateRenderer* r =
                        DrawMeshIntermediate(matrix, mesh, m_Materials[mode], layer, false, true, 0, camera))
                    r->SetPropertyBlock(blocks[mode]);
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
