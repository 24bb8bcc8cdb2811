/*
 * Turns terrain detail prototypes and per-cell object counts into one mesh per patch and render
 * mode. RefreshPrototypes comes first: it fills m_Geometry, index for index with
 * m_DetailPrototypes, and PackPrototypeAtlas moves the UVs into a shared atlas.
 * GenerateTextureAtlasThreaded can pack that atlas earlier, during loading, and hands it over
 * through m_ThreadedAtlas and m_AtlasRects. CreatePatchMesh then calls BuildPatchGeometry, which
 * places objects with a dither table and a generator reseeded per cell, so the same inputs give
 * the same patch again.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/PerlinNoise.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/TextureAtlas.h"

namespace
{
// The ordered-dither matrix that turns fractional densities into whole,
// repeatable object counts.
const int kDetailDither[8][8] = {
    {1, 49, 13, 61, 4, 52, 16, 64}, {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56},
    {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62},  {35, 19, 47, 31, 34, 18, 46, 30},
    {11, 59, 7, 55, 10, 58, 6, 54},  {43, 27, 39, 23, 42, 26, 38, 22},
};

// Returns an offset between 0.5/64 and 63.5/64, repeating every 8 cells. Added before truncation,
// it rounds a fraction up in a matching share of cells: count 1 at density 0.5 yields an object
// where the table holds 33 or more, which is 32 cells of 64. At density 1 it never adds an object,
// because it stays below 1.
float DetailDitherOffset(int x, int y)
{
    return (float(kDetailDither[x & 7][y & 7]) - 0.5f) * 0.015625f;
}

// Spreads one seed over four words with wrapping unsigned arithmetic. The + 1 matters: seed 0
// gives 0 and then 1, so the state is never all zeros, from which the xor steps of
// DetailNextRandom could not escape.
void DetailSeed(uint32_t state[4], uint32_t seed)
{
    state[0] = seed;
    for (int i = 1; i < 4; ++i)
        state[i] = state[i - 1] * 1812433253u + 1u;
}

// One xorshift step: the oldest word is mixed with the newest and the others move down. The low 23
// bits are divided by their maximum, so the result runs from 0 to 1 with both ends possible.
float DetailNextRandom(uint32_t state[4])
{
    uint32_t t = state[0] ^ (state[0] << 11);
    state[0] = state[1];
    state[1] = state[2];
    state[2] = state[3];
    state[3] = state[3] ^ (state[3] >> 19) ^ t ^ (t >> 8);
    return float(state[3] & 0x7FFFFF) * (1.0f / 8388607.0f);
}

ColorRGBA32 DetailToColor32(const ColorRGBAf& c)
{
    return c.ToColorRGBA32();
}

// Adding 1 to the instance channel lets 255 act as exactly one: (256 * 160) >> 8 is 160 again,
// while 127 gives (128 * 160) >> 8 = 80. The result fits in 8 bits for any pair of channels.
ColorRGBA32 DetailTint(const ColorRGBA32& prototype, const ColorRGBA32& instance)
{
    return ColorRGBA32(uint8_t(((instance.r + 1) * prototype.r) >> 8), uint8_t(((instance.g + 1) * prototype.g) >> 8),
                       uint8_t(((instance.b + 1) * prototype.b) >> 8), uint8_t(((instance.a + 1) * prototype.a) >> 8));
}
} // namespace

namespace
{
int32_t DetailAtlasMainTexID()
{
    // The name is resolved on the first call only; later calls reuse the index.
    static const int32_t id = []
    {
        FastPropertyName property;
        property.SetFromString("_MainTex");
        return property.index;
    }();
    return id;
}
} // namespace

// The two atlases are released differently because the threaded one was produced unregistered and
// has no instance ID until PackPrototypeAtlas adopts it.
DetailDatabase::~DetailDatabase()
{
    if (Texture2D* atlas = m_AtlasTexture.Dereference())
        DeleteObject(atlas);
    Object::DestroyAndFree(m_ThreadedAtlas);
}

// Either leaves a completely packed atlas with its rectangles or gives up and lets
// RefreshPrototypes do the packing. One missing or unreadable texture is enough to give up.
void DetailDatabase::GenerateTextureAtlasThreaded()
{
    if (m_PreloadTextureAtlasData.empty())
        return;
    // A texture not read yet is read here through the loader (which
    // integrates and uploads it on the main thread). A texture that is not
    // readable leaves the atlas to the main thread: its upload there drops
    // its pixels, possibly while they would be packed here.
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& reference : m_PreloadTextureAtlasData)
    {
        Texture2D* texture = CastToClass<Texture2D>(ObjectFromInstanceIDAnyThread(reference.GetInstanceID()));
        if (!texture || !texture->IsReadable())
            return;
        textures.push_back(texture);
    }
    // An atlas from an earlier call that was not adopted yet is freed here, or its pointer would
    // be lost.
    Object::DestroyAndFree(m_ThreadedAtlas);
    m_ThreadedAtlas = nullptr;
    // The atlas stays off the loader's upload list: the main thread uploads
    // it once, when it is registered, and never while it is being packed.
    Texture2D* atlas = static_cast<Texture2D*>(ProduceObject<Texture2D>(kMemTexture, kCreateObjectDontRegister));
    if (!atlas)
        return;
    atlas->Reset();
    // Rectangle i belongs to preload entry i, and PackPrototypeAtlas applies it to prototype i, so
    // the preload list has to keep the order of the prototypes.
    m_AtlasRects.assign(textures.size(), Rectf(0, 0, 0, 0));
    // One source with a nonzero color space sets it for the whole atlas, since all sources share
    // one texture.
    int colorSpace = 0;
    for (Texture2D* t : textures)
        if (t->GetStoredColorSpace() != 0)
            colorSpace = 1;
    atlas->SetStoredColorSpaceNoApply(colorSpace);
    // CPU pixels only, no device call: the sources' and the atlas's GPU
    // copies are the main thread's.
    if (!PackTextureAtlas(atlas, 2048, int(textures.size()), textures.data(), m_AtlasRects.data(), 0, false, false))
    {
        Object::DestroyAndFree(atlas);
        m_AtlasRects.clear();
        return;
    }
    // Stored only after packing succeeded, so a non-null m_ThreadedAtlas means that the pixels and
    // m_AtlasRects are ready.
    m_ThreadedAtlas = atlas;
}

// Rebuilds the geometry of all prototypes from scratch. A prototype that fails a check keeps its
// slot with empty geometry, so layer indices stay valid and BuildPatchGeometry passes over it.
void DetailDatabase::RefreshPrototypes()
{
    m_Geometry.assign(m_DetailPrototypes.size(), DetailPrototypeGeometry());
    // Each prototype's texture, packed into the atlas below.
    std::vector<Texture2D*> textures(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const DetailPrototype& p = m_DetailPrototypes[i];
        DetailPrototypeGeometry& g = m_Geometry[i];
        Korva::GameObject* go = p.prototype.Dereference();
        std::string failure;
        if (p.usePrototypeMesh && go)
        {
            MeshFilter* filter = static_cast<MeshFilter*>(go->FindComponentDerivedFrom(MeshFilter::GetClassIDStatic()));
            Renderer* renderer = static_cast<Renderer*>(go->FindComponentDerivedFrom(25));
            Mesh* mesh = filter ? filter->GetSharedMesh().Dereference() : nullptr;
            // The order of the checks matters: material 0 is read only once the count is known to
            // be 1, and the mesh's vertices and channels only once the mesh is known to exist.
            if (!renderer)
                failure = std::string("Missing renderer ") + go->GetName();
            else if (renderer->GetMaterialCount() != 1)
                failure = std::string(go->GetName()) + " must have exactly one material.";
            else if (!renderer->GetMaterial(0).Dereference())
                failure = std::string("Missing material ") + go->GetName();
            else if (!filter)
                failure = std::string("Missing mesh filter ") + go->GetName();
            else if (!mesh)
                failure = std::string("Missing mesh ") + go->GetName();
            else if (mesh->GetVertexCount() == 0)
                failure = std::string("No vertices available ") + go->GetName();
            else if (!(mesh->GetAvailableChannels() & (1u << kShaderChannelTexCoord0)))
                failure = std::string("No uvs available ") + go->GetName();
            else
            {
                std::vector<uint32_t> triangles;
                mesh->GetTriangles(triangles);
                if (triangles.empty())
                    failure = std::string("No triangles available ") + go->GetName();
                else
                {
                    const int n = int(mesh->GetVertexCount());
                    g.vertices.resize(size_t(n));
                    mesh->GetVertices(g.vertices.data());
                    g.uvs.resize(size_t(n));
                    mesh->GetUV(0, g.uvs.data());
                    // White is the neutral value for DetailTint and stands in when the mesh has no
                    // color channel. Filling the array first also keeps it as long as the vertex
                    // array.
                    g.colors.assign(size_t(n), ColorRGBA32(255, 255, 255, 255));
                    if (mesh->GetAvailableChannels() & (1u << kShaderChannelColor))
                        mesh->GetColors32(g.colors.data());
                    // The mesh's own normals are not read; its vertices get an upward normal.
                    g.normals.assign(size_t(n), Vector3f(0, 1, 0));
                    g.triangles.assign(triangles.begin(), triangles.end());
                    textures[i] = CastToClass<Texture2D>(
                        renderer->GetMaterial(0).Dereference()->GetTexture(DetailAtlasMainTexID()));
                }
            }
        }
        else if (!p.usePrototypeMesh && p.prototypeTexture.Dereference())
        {
            // A unit-wide quad standing on y = 0, in the order bottom left, top left, top right,
            // bottom right. The corner table in BuildPatchGeometry relies on this order. The
            // colors make the base darker, with alpha 0, and the top full white.
            g.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
            g.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
            g.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                        ColorRGBA32(160, 160, 160, 0)};
            g.triangles = {0, 1, 2, 2, 3, 0};
            textures[i] = p.prototypeTexture.Dereference();
        }
        else
            failure = go ? std::string("Missing prototype ") + go->GetName() : std::string("Missing prototype");
        if (!failure.empty())
        {
            // Clears whatever was filled in before the failure, so neither the geometry nor the
            // texture of a rejected prototype is used.
            g = DetailPrototypeGeometry();
            textures[i] = nullptr;
            WarningStringObject(failure, go ? go->GetInstanceID() : 0);
        }
    }
    // Packing rewrites the UVs in place, so it must run exactly once on freshly built geometry; a
    // second pass would map atlas coordinates into the rectangle again.
    PackPrototypeAtlas(textures);
    m_IsPrototypesDirty = false;
}

// Takes over the atlas packed during loading if there is one, otherwise packs the given textures
// now. The list has one entry per prototype, null for those without a texture.
void DetailDatabase::PackPrototypeAtlas(const std::vector<Texture2D*>& textures)
{
    if (Texture2D* threaded = m_ThreadedAtlas)
    {
        // Packed while loading: registered, rectangles applied and uploaded
        // here, on the main thread.
        m_ThreadedAtlas = nullptr;
        if (Texture2D* previous = m_AtlasTexture.Dereference())
            DeleteObject(previous);
        // Must come before the assignment to m_AtlasTexture, which finds its object by instance
        // ID.
        Object::AssignNewInstanceID(threaded);
        threaded->SetHideFlags(13);
        threaded->SetWrapMode(1);
        m_AtlasTexture = threaded;
        for (size_t i = 0; i < m_Geometry.size(); ++i)
        {
            // A prototype without a stored rectangle (a damaged asset) gets
            // the empty one, like a prototype without a texture.
            const Rectf rect = i < m_AtlasRects.size() ? m_AtlasRects[i] : Rectf(0, 0, 0, 0);
            // Maps the prototype's own 0 to 1 range into its rectangle: with x 0.5 and width 0.25,
            // u = 1 becomes 0.75. An empty rectangle collapses all UVs to its corner.
            for (Vector2f& uv : m_Geometry[i].uvs)
                uv = Vector2f(rect.x + uv.x * rect.width, rect.y + uv.y * rect.height);
        }
        threaded->PostLoad(0);
        return;
    }
    // An existing atlas object is packed again in place, so references to it stay valid. A new one
    // starts as a small 2 by 2 texture.
    Texture2D* atlas = m_AtlasTexture.Dereference();
    if (!atlas)
    {
        atlas = static_cast<Texture2D*>(
            CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
        if (!atlas)
            return;
        atlas->Reset();
        atlas->Resize(2, 2, kTexFormatARGB32, true);
        atlas->SetHideFlags(13);
        atlas->SetWrapMode(1);
        m_AtlasTexture = atlas;
    }
    int colorSpace = 0;
    for (Texture2D* t : textures)
        if (t && t->GetStoredColorSpace() != 0)
            colorSpace = 1;
    atlas->SetStoredColorSpaceNoApply(colorSpace);
    if (textures.empty())
        return;
    // Sized by prototype, including those without a texture, so that rects[i] lines up with
    // m_Geometry[i] below.
    std::vector<Rectf> rects(textures.size(), Rectf(0, 0, 0, 0));
    if (!PackTextureAtlas(atlas, 2048, int(textures.size()), textures.data(), rects.data(), 0, true, false))
    {
        ErrorStringObject("The detail textures could not be packed into one atlas", atlas->GetInstanceID());
        return;
    }
    for (size_t i = 0; i < m_Geometry.size(); ++i)
        for (Vector2f& uv : m_Geometry[i].uvs)
            uv = Vector2f(rects[i].x + uv.x * rects[i].width, rects[i].y + uv.y * rects[i].height);
}

// Works in two passes over the same layers: the first counts objects to fix the totals, the second
// places them and stops at the counted vertices. Returns false with empty arrays for a patch
// outside the grid or one with nothing to draw in this render mode. m_Geometry has to be refreshed
// beforehand, and m_TerrainData must be set.
bool DetailDatabase::BuildPatchGeometry(int px, int py, float sizeX, float sizeZ, int renderMode, float density,
                                        DetailPatchGeometry& out)
{
    out = DetailPatchGeometry();
    if (px < 0 || py < 0 || px >= m_PatchCount || py >= m_PatchCount)
        return false;
    const DetailPatch& patch = m_Patches[size_t(px + py * m_PatchCount)];
    const int s = m_PatchSamples, cells = s * s;
    // Both passes share this filter, so they agree on the layers. It also guarantees at least one
    // vertex, which the divisions by the vertex count depend on.
    auto usable = [&](size_t k) -> const DetailPrototypeGeometry*
    {
        const uint8_t layer = patch.layerIndices[k];
        if (layer >= m_DetailPrototypes.size() || layer >= m_Geometry.size() ||
            m_DetailPrototypes[layer].renderMode != renderMode || m_Geometry[layer].vertices.empty())
            return nullptr;
        return &m_Geometry[layer];
    };
    // Count first, so the arrays are sized once and never overrun.
    int vertexTotal = 0, indexTotal = 0;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
        if (const DetailPrototypeGeometry* g = usable(k))
        {
            // Counts are stored layer by layer, then row by row: with 8 samples per side, layer 1,
            // x = 3 and y = 2 is entry 64 + 2 * 8 + 3 = 83.
            int n = 0;
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                    if (const int c = patch.numberOfObjects[k * size_t(cells) + size_t(y * s + x)])
                        n += int(float(c) * density + DetailDitherOffset(x, y));
            // Limits the layer to whole objects that still fit: with 100 vertices left and 24 per
            // object, at most 4 remain. Earlier layers are served first.
            n = std::max(0, std::min(n, (kMaxPatchVertices - vertexTotal) / int(g->vertices.size())));
            vertexTotal += n * int(g->vertices.size());
            indexTotal += n * int(g->triangles.size());
        }
    if (vertexTotal == 0 || indexTotal == 0)
        return false;
    out.positions.reserve(size_t(vertexTotal));
    const Heightmap& map = m_TerrainData->GetHeightmap();
    // Cells along one side of the whole terrain, used to turn a cell into a normalized position.
    const int N = m_PatchCount * s;
    int written = 0;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototypeGeometry* g = usable(k);
        if (!g)
            continue;
        const DetailPrototype& p = m_DetailPrototypes[patch.layerIndices[k]];
        const int nv = int(g->vertices.size());
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
            {
                const int c = patch.numberOfObjects[k * size_t(cells) + size_t(y * s + x)];
                if (c == 0)
                    continue;
                // The same dither as in the counting pass, after capping the count to the room
                // left. Count 3 at density 0.5 gives int(1.5 + 0.508) = 2 where the table holds
                // 33, and int(1.5 + 0.008) = 1 where it holds 1.
                const int m = int(float(std::min(c, (kMaxPatchVertices - written) / nv)) * density +
                                  DetailDitherOffset(x, y));
                if (m < 1)
                    continue;
                // Seeding by patch, layer and cell makes the placement independent of what was
                // built before. With 4 patches per side and 8 samples, patch (1, 2), layer 0 and
                // cell (3, 2) get 6 * 1013 + 19 = 6097. Objects in a cell draw equally many
                // numbers within a render mode, so a higher density adds objects after the
                // existing ones instead of moving them.
                DetailSeed(m_Random, uint32_t((px * m_PatchCount + py) * 1013) + uint32_t(int(k) * cells + y * s + x));
                for (int i = 0; i < m && written + nv <= vertexTotal; ++i)
                {
                    // Two declarators rather than two calls in one expression, which fixes the
                    // order of the draws.
                    const float r1 = DetailNextRandom(m_Random), r2 = DetailNextRandom(m_Random);
                    // Patch origin, cell origin and a random shift within the cell, as a fraction
                    // of the terrain. With 4 patches of 8 cells, patch 1, cell 3 and r1 = 0.5 give
                    // 0.25 + 0.09375 + 0.015625 = 0.359375.
                    const float nx = float(px) / float(m_PatchCount) + float(x) / float(N) + r1 * (1.0f / float(N));
                    const float nz = float(py) / float(m_PatchCount) + float(y) / float(N) + r2 * (1.0f / float(N));
                    const Vector3f position(nx * sizeX, map.GetInterpolatedHeight(nx, nz), nz * sizeZ);
                    // Rescales noise from -0.69 to 0.793 onto 0 to 1; noise of 0 gives about
                    // 0.465. The value isn't clamped. It blends dry to healthy color and minimum
                    // to maximum size together, and because it depends on position, nearby objects
                    // look alike.
                    const float t =
                        (PerlinNoise2D(nx * sizeX * p.noiseSpread, nz * sizeZ * p.noiseSpread) + 0.69f) / 1.483f;
                    const ColorRGBA32 tint = DetailToColor32(
                        ColorRGBAf(p.dryColor.r * (1 - t) + p.healthyColor.r * t, p.dryColor.g * (1 - t) + p.healthyColor.g * t,
                                   p.dryColor.b * (1 - t) + p.healthyColor.b * t, p.dryColor.a * (1 - t) + p.healthyColor.a * t));
                    // Vertex numbers are 16 bits wide, so kMaxPatchVertices must not exceed 65536
                    // or indices would wrap to other objects.
                    const uint16_t first = uint16_t(out.positions.size());
                    const Vector3f groundNormal = map.GetInterpolatedNormal(nx, nz);
                    if (renderMode == 0)
                    {
                        const float height = p.minHeight + (p.maxHeight - p.minHeight) * t;
                        const float half = p.minWidth * 0.5f + (p.maxWidth - p.minWidth) * 0.5f * t;
                        // The largest sizes are kept because the positions alone don't show how
                        // far the quads reach; CreatePatchMesh widens the bounds with them.
                        out.largestHeight = std::max(out.largestHeight, height);
                        out.largestHalfWidth = std::max(out.largestHalfWidth, half);
                        const Vector4f corners[4] = {Vector4f(-half, 0, 0, 0), Vector4f(-half, height, 0, 0),
                                                     Vector4f(half, height, 0, 0), Vector4f(half, 0, 0, 0)};
                        // All vertices of the quad share the ground position and carry their
                        // corner offset in the tangent. The mask repeats the four corners if a
                        // prototype has more vertices.
                        for (int v = 0; v < nv; ++v)
                        {
                            out.positions.push_back(position);
                            out.tangents.push_back(corners[v & 3]);
                            out.normals.push_back(groundNormal);
                        }
                    }
                    else
                    {
                        // A third random number, drawn only in this branch and after the position,
                        // turns the object about the vertical axis. The quaternion takes half the
                        // angle.
                        const float angle = DetailNextRandom(m_Random) * 2.0f * 3.14159265f;
                        const Quaternionf rotation(0, std::sin(angle * 0.5f), 0, std::cos(angle * 0.5f));
                        const float w = p.minWidth * (1 - t) + p.maxWidth * t;
                        const float h = p.minHeight * (1 - t) + p.maxHeight * t;
                        Matrix4x4f trs;
                        trs.SetTRS(position, rotation, Vector3f(w, h, w));
                        for (int v = 0; v < nv; ++v)
                        {
                            out.positions.push_back(trs.MultiplyPoint3(g->vertices[size_t(v)]));
                            out.normals.push_back(renderMode == 2 ? groundNormal
                                                                  : RotateVectorByQuat(rotation, g->normals[size_t(v)]));
                        }
                    }
                    for (int v = 0; v < nv; ++v)
                    {
                        // The second UV set carries the object's normalized terrain position, the
                        // same for all its vertices.
                        out.uv0.push_back(g->uvs[size_t(v)]);
                        out.uv1.push_back(Vector2f(nx, nz));
                        out.colors.push_back(DetailTint(g->colors[size_t(v)], tint));
                    }
                    // Shifts the prototype's indices to where this object starts: with first = 8,
                    // the quad 0, 1, 2, 2, 3, 0 becomes 8, 9, 10, 10, 11, 8.
                    for (uint16_t index : g->triangles)
                        out.indices.push_back(uint16_t(first + index));
                    written += nv;
                }
            }
    }
    return !out.positions.empty() && !out.indices.empty();
}

// Returns null when the patch has nothing to draw in this mode, so callers have to expect that. No
// mesh object is created in that case.
Mesh* DetailDatabase::CreatePatchMesh(int px, int py, float sizeX, float sizeZ, int renderMode, float density)
{
    DetailPatchGeometry g;
    if (!BuildPatchGeometry(px, py, sizeX, sizeZ, renderMode, density, g))
        return nullptr;
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemTerrain, kCreateObjectDefault));
    mesh->Reset();
    mesh->PostLoad(4);
    mesh->SetHideFlags(13);
    // The vertex streams passed below are parallel arrays, so one count serves them all. Tangents
    // are filled only in mode 0 and are empty otherwise.
    const int n = int(g.positions.size());
    mesh->SetVertices(g.positions.data(), n);
    mesh->SetNormals(g.normals.data(), n);
    mesh->SetColors32(g.colors.data(), n);
    mesh->SetUV(0, g.uv0.data(), n);
    mesh->SetUV(1, g.uv1.data(), n);
    if (renderMode == 0)
        mesh->SetTangents(g.tangents.data(), n);
    // The patch holds 16-bit indices while SetIndices is given 32-bit ones, so they are widened in
    // a copy.
    std::vector<uint32_t> indices(g.indices.begin(), g.indices.end());
    mesh->SetIndices(indices.data(), int(indices.size()), 0, 0);
    mesh->RecalculateBounds();
    if (renderMode == 0)
    {
        // The shader spreads each quad from its corner tangents.
        AABB bounds = mesh->GetLocalAABB();
        // The computed box covers only the ground points. For a height of 2 and a half width of
        // 0.5, x and z grow by 2 on both sides; y gains 1 in extent and 1 in center, which keeps
        // the bottom in place and raises the top by 2.
        const float m = std::max(g.largestHalfWidth, g.largestHeight);
        bounds.m_Extent += Vector3f(m, g.largestHeight * 0.5f, m);
        bounds.m_Center.y += g.largestHeight * 0.5f;
        mesh->SetBounds(bounds);
    }
    return mesh;
}
