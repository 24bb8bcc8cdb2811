/*
 * Holds a square grid of 16-bit height samples and keeps the data derived from it in step: an
 * error and a height range for each patch of a quadtree, the physics height field and the
 * colliders' shapes. Samples lie column by column, so x steps by m_Height and y by one.
 * SetHeights, SetResolution and SetSize change samples or scale, refresh the derived data, and
 * tell the owner last. Errors may be put off by marking them infinite, which
 * RecomputeInvalidPatches later resolves. The renderer's vertices and bounds are read from the
 * same samples and patch data.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Platform/Physics/KitHeightField.h"
#include "Runtime/Geometry/Mesh/MeshTypes.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Terrain/PatchMeshes.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"

namespace
{
const float kHeightmapNormalise = 0.00003051944f; // 1 / 32766 in single precision
// Doubles as the mark for a patch error still to be computed, which works because an error from
// finite heights is itself finite.
const float kHeightmapInfinity = std::numeric_limits<float>::infinity();

// Rounds a 0 to 1 height to the nearest sample: 0.25 gives 8191.5 + 0.5 = 8192.
int HeightmapQuantise(float v)
{
    float t = v * 32766.0f + 0.5f;
    if (t < 0)
        t += -0.99999994f;
    // Clamped before the conversion: a value past the integer range (or not
    // a number) has no integer, and must still end at a bound.
    if (!(t > 0))
        return 0;
    if (t >= float(Heightmap::kMaxSample))
        return Heightmap::kMaxSample;
    return int(t);
}

// Finds the doublings needed for a side of at least about n, rounding up: 100 / 17 is 5, the next
// power of two is 8, so 3 levels and a side of 16 * 8 + 1 = 129. The result is never below 1, so
// the smallest side is 33.
int HeightmapLevelsFor(int n)
{
    int q = n / 17;
    int levels = 0;
    if (q > 0)
    {
        // Capped: past the largest map the samples alone would not fit in
        // memory (and the side would overflow an int).
        int power = 1;
        while (power < q && levels < Heightmap::kMaxResolutionLevels)
        {
            power <<= 1;
            ++levels;
        }
    }
    return std::max(levels, 1);
}

// Each level has a quarter of the patches of the one below it: for 2 levels, 16 + 4 + 1 = 21.
int HeightmapPatchCount(int levels)
{
    int count = 0;
    for (int l = 0; l <= levels; ++l)
        count += 1 << (2 * (levels - l));
    return count;
}
} // namespace

Heightmap::Heightmap(TerrainData* owner) : m_Owner(owner) {}

Heightmap::~Heightmap()
{
    KitReleaseHeightField(m_HeightField);
    m_HeightField = nullptr;
    // Loops over a copy, so a collider that takes itself off m_Colliders during the call cannot
    // invalidate the iteration.
    for (TerrainCollider* collider : std::vector<TerrainCollider*>(m_Colliders))
        collider->ForgetHeightmap();
    m_Colliders.clear();
}

bool Heightmap::IsConsistent() const
{
    // The level range is checked first because the side below is computed with a shift by
    // m_Levels.
    if (m_Width < 2 || m_Height < 2 || m_Levels < 0 || m_Levels > 12)
        return false;
    if (m_Heights.size() != size_t(m_Width) * size_t(m_Height))
        return false;
    // The level-of-detail data and its users assume the quadtree shape.
    const int side = 16 * (1 << m_Levels) + 1;
    if (m_Width != side || m_Height != side)
        return false;
    // One error per patch, and two heights, lowest then highest.
    const size_t patches = size_t(HeightmapPatchCount(m_Levels));
    if (m_PrecomputedError.size() != patches || m_MinMaxPatchHeights.size() != 2 * patches)
        return false;
    return std::isfinite(m_Scale.x) && std::isfinite(m_Scale.y) && std::isfinite(m_Scale.z);
}

float Heightmap::GetHeight(int x, int y) const
{
    // Coordinates off the map repeat the edge sample. The normals and the interpolation rely on
    // this when they ask for a sample one past the border.
    x = std::min(std::max(x, 0), m_Width - 1);
    y = std::min(std::max(y, 0), m_Height - 1);
    // m_Scale.y is the height of a full sample: 16383 with a scale of 100 gives 50.
    return float(GetRawSample(x, y)) * m_Scale.y / 32766.0f;
}

// Fills out row by row, y being the row, with heights as fractions that ignore m_Scale. Unlike
// GetHeight it does not clamp, so the block must lie within the map.
void Heightmap::GetHeights(int xBase, int yBase, int width, int height, float* out) const
{
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            out[r * width + c] = float(GetRawSample(xBase + c, yBase + r)) * kHeightmapNormalise;
}

float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = u * float(m_Width - 1), fy = v * float(m_Height - 1);
    const int ix = int(fx), iy = int(fy);
    const float dx = fx - float(ix), dy = fy - float(iy);
    const float h00 = GetHeight(ix, iy);
    // Each cell is two triangles split along the diagonal from h00 to h11, and dx > dy picks the
    // one containing h10. With h00 = 0, h10 = 4, h11 = 8, dx = 0.75 and dy = 0.25, the height is 3
    // + 1 = 4. On the diagonal both formulas agree, so there is no step.
    if (dx > dy)
    {
        const float h10 = GetHeight(ix + 1, iy), h11 = GetHeight(ix + 1, iy + 1);
        return h00 + dx * (h10 - h00) + dy * (h11 - h10);
    }
    const float h01 = GetHeight(ix, iy + 1), h11 = GetHeight(ix + 1, iy + 1);
    return h00 + dx * (h11 - h01) + dy * (h01 - h00);
}

Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = u * float(m_Width - 1), fy = v * float(m_Height - 1);
    const int ix = int(fx), iy = int(fy);
    const float dx = fx - float(ix), dy = fy - float(iy);
    // Blends all four corner normals rather than following the triangle split, so the result
    // varies smoothly over the cell. Blending shortens the vector, hence the normalisation below.
    const Vector3f n = (1 - dy) * ((1 - dx) * GetSampleNormal(ix, iy) + dx * GetSampleNormal(ix + 1, iy)) +
                       dy * ((1 - dx) * GetSampleNormal(ix, iy + 1) + dx * GetSampleNormal(ix + 1, iy + 1));
    const float length = Magnitude(n);
    return length != 0 ? n / length : n;
}

float Heightmap::GetSteepness(float u, float v) const
{
    const Vector3f n = GetInterpolatedNormal(u, v);
    // Rounding can leave y just above 1, for which acos would return NaN.
    const float y = std::min(std::max(n.y, -1.0f), 1.0f);
    // Radians to degrees: a y of 0.5 gives 60.
    return std::acos(y) * 0.5f / 3.14159265f * 360.0f;
}

namespace
{
Vector3f HeightmapSobelNormal(const float h[3][3], const Vector3f& scale)
{
    // h[a + 1][b + 1] is the height at offset (a, b).
    const float gx = (h[2][0] + 2 * h[2][1] + h[2][2] - h[0][0] - 2 * h[0][1] - h[0][2]) / scale.x;
    const float gz = (h[0][2] + 2 * h[1][2] + h[2][2] - h[0][0] - 2 * h[1][0] - h[2][0]) / scale.z;
    return Vector3f(-gx, 8, -gz) / std::sqrt(gx * gx + 64 + gz * gz);
}
} // namespace

Vector3f Heightmap::GetSampleNormal(int x, int y) const
{
    float h[3][3];
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            h[a + 1][b + 1] = GetHeight(x + a, y + b);
    return HeightmapSobelNormal(h, m_Scale);
}

// Like GetSampleNormal, but a sample past the border is read from the adjoining terrain, so
// normals match along the seam. With a null renderer, or no neighbour on that side, the edge
// sample is repeated.
Vector3f Heightmap::GetSampleNormalAcrossNeighbors(int x, int y, const TerrainPatchRenderer* renderer) const
{
    float h[3][3];
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
        {
            int sx = x + a, sy = y + b;
            const Heightmap* map = this;
            const TerrainPatchRenderer* at = renderer;
            // Moves one terrain at a time, x before y, so a sample off a corner takes two steps.
            // If x has no neighbour, the y side is still tried.
            while (at)
            {
                const TerrainPatchRenderer* next = nullptr;
                const Heightmap* nextMap = nullptr;
                // Adjoining maps share their border samples, so the shift is the width less one.
                // At width 33, column -1 becomes 31 on the neighbour, and column 33 becomes 1 on
                // the other side.
                if (sx < 0 && (nextMap = at->GetNeighborHeightmap(0, next)))
                    sx += nextMap->m_Width - 1;
                else if (sx >= map->m_Width && (nextMap = at->GetNeighborHeightmap(1, next)))
                    sx += 1 - map->m_Width;
                else if (sy < 0 && (nextMap = at->GetNeighborHeightmap(3, next)))
                    sy += nextMap->m_Height - 1;
                else if (sy >= map->m_Height && (nextMap = at->GetNeighborHeightmap(2, next)))
                    sy += 1 - map->m_Height;
                else
                    break;
                map = nextMap;
                at = next;
            }
            h[a + 1][b + 1] = map->GetHeight(sx, sy);
        }
    return HeightmapSobelNormal(h, m_Scale);
}

Vector3f Heightmap::GetSize() const
{
    // The x and z scales are per cell, while y is already the full height: 33 samples spaced 2
    // apart span 64.
    return Vector3f(m_Scale.x * float(m_Width - 1), m_Scale.y, m_Scale.z * float(m_Height - 1));
}

int Heightmap::GetAdjustedSize(int n)
{
    return 16 * (1 << HeightmapLevelsFor(n)) + 1;
}

// Packs each sample into four bytes, the height first and then two material bytes; only the low
// seven bits of the material index fit, as the top bit of the third byte is set separately.
// SetHeights writes the same layout, so the two must change together.
void Heightmap::FillKitSamples(std::vector<uint8_t>& block) const
{
    const uint8_t m = uint8_t(GetMaterialIndex() & 0x7f);
    block.resize(m_Heights.size() * 4);
    for (size_t k = 0; k < m_Heights.size(); ++k)
    {
        std::memcpy(&block[k * 4], &m_Heights[k], 2);
        block[k * 4 + 2] = uint8_t(m | 0x80);
        block[k * 4 + 3] = m;
    }
}

// Writes a block of 0 to 1 heights given row by row. The block is not clamped and must lie within
// the map.
void Heightmap::SetHeights(int xBase, int yBase, int width, int height, const float* values, bool deferLod)
{
    const uint8_t m = uint8_t(GetMaterialIndex() & 0x7f);
    std::vector<uint8_t> block(size_t(width) * size_t(height) * 4);
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r)
        {
            const int16_t s = int16_t(HeightmapQuantise(values[r * width + c]));
            // The input is row by row but the storage is column by column: with m_Height 33,
            // sample (2, 5) goes to 2 * 33 + 5 = 71.
            m_Heights[size_t(xBase + c) * size_t(m_Height) + size_t(yBase + r)] = s;
            uint8_t* kit = &block[(size_t(c) * size_t(height) + size_t(r)) * 4];
            std::memcpy(kit, &s, 2);
            kit[2] = uint8_t(m | 0x80);
            kit[3] = m;
        }
    // Without a height field there is nothing to patch: GetPhysicsHeightField builds it from
    // m_Heights when first asked.
    if (m_HeightField)
    {
        m_HeightField->ReplaceBlock(xBase, yBase, width, height, block.data(), height * 4);
        NotifyColliders();
    }
    // When deferred, only the costly errors wait; the height ranges are brought up to date at
    // once, so patch bounds are current either way.
    RecomputePatchErrors(xBase, yBase, width, height, deferLod);
    if (m_Owner)
        m_Owner->NotifyUsers(deferLod ? kHeightsChangedLodDeferred : kHeightsChanged);
}

// Levels are stored one after another, finest first. With m_Levels 2, level 0 takes 0 to 15, level
// 1 takes 16 to 19 and level 2 is 20; patch (1, 1) of level 1 is 16 + 1 + 2 = 19.
int Heightmap::GetPatchIndex(int px, int py, int level) const
{
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += 1 << (2 * (m_Levels - l));
    return index + px + py * (1 << (m_Levels - level));
}

void Heightmap::RecomputePatchErrors(int x0, int y0, int w, int h, bool deferred)
{
    for (int i = 0; i <= m_Levels; ++i)
    {
        const int s = 1 << i, count = 1 << (m_Levels - i);
        for (int py = 0; py < count; ++py)
            for (int px = 0; px < count; ++px)
            {
                const int sx = 16 * s * px, sy = 16 * s * py;
                // Neighbouring patches share border samples, so an edit at x = 16 must refresh
                // level 0 patches 0 and 1. The test is inclusive and a little wide: it may take in
                // an untouched patch but does not miss a touched one.
                if (!(sx + 17 * s >= x0 && x0 + w >= sx && sy + 17 * s >= y0 && y0 + h >= sy))
                    continue;
                m_PrecomputedError[GetPatchIndex(px, py, i)] =
                    deferred ? kHeightmapInfinity : ComputePatchError(px, py, i);
                ComputePatchMinMax(px, py, i);
            }
    }
}

// Returns the largest vertical gap between the full-detail samples and the patch's own 17 by 17
// grid, blended bilinearly. It is in scaled height units, so it goes stale when m_Scale.y changes.
// The finest level uses every sample and has no error.
float Heightmap::ComputePatchError(int px, int py, int level) const
{
    if (level == 0)
        return 0;
    const int s = 1 << level, x0 = 16 * s * px, y0 = 16 * s * py;
    float coarse[17][17];
    for (int a = 0; a < 17; ++a)
        for (int b = 0; b < 17; ++b)
            coarse[a][b] = GetHeight(x0 + a * s, y0 + b * s);
    const float step = 1.0f / float(17 * s);
    float error = 0;
    for (int a = 0; a <= 16 * s; ++a)
    {
        // This is a / s, the position on the coarse grid: at s = 4, a = 6 gives 1.5, halfway
        // between coarse samples 1 and 2. At the last sample i1 is held at 16 to stay inside the
        // array.
        const float u = float(a) * step * 17.0f;
        const int i0 = int(u), i1 = std::min(i0 + 1, 16);
        const float fu = u - float(i0);
        for (int b = 0; b <= 16 * s; ++b)
        {
            const float v = float(b) * step * 17.0f;
            const int j0 = int(v), j1 = std::min(j0 + 1, 16);
            const float fv = v - float(j0);
            const float value = ((1 - fu) * coarse[i0][j0] + fu * coarse[i1][j0]) * (1 - fv) +
                                fv * (fu * coarse[i1][j1] + (1 - fu) * coarse[i0][j1]);
            error = std::max(error, std::fabs(GetHeight(x0 + a, y0 + b) - value));
        }
    }
    return error;
}

// Takes the range over the samples the patch draws at this level.
void Heightmap::ComputePatchMinMax(int px, int py, int level)
{
    const int s = 1 << level, x0 = 16 * s * px, y0 = 16 * s * py;
    float lo = kHeightmapInfinity, hi = -kHeightmapInfinity;
    for (int a = 0; a < 17; ++a)
        for (int b = 0; b < 17; ++b)
        {
            const float h = GetHeight(x0 + a * s, y0 + b * s);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    const int index = GetPatchIndex(px, py, level);
    // Stored as a fraction of the full height; GetPatchBounds multiplies by m_Scale.y again.
    m_MinMaxPatchHeights[2 * index] = lo / m_Scale.y;
    m_MinMaxPatchHeights[2 * index + 1] = hi / m_Scale.y;
}

// Finishes what deferred edits left behind and returns the indices of the patches it recomputed,
// or an empty list if none were pending.
std::vector<int> Heightmap::RecomputeInvalidPatches()
{
    std::vector<int> recomputed;
    for (int i = 0; i <= m_Levels; ++i)
    {
        const int count = 1 << (m_Levels - i);
        for (int py = 0; py < count; ++py)
            for (int px = 0; px < count; ++px)
            {
                const int index = GetPatchIndex(px, py, i);
                if (m_PrecomputedError[index] != kHeightmapInfinity)
                    continue;
                m_PrecomputedError[index] = ComputePatchError(px, py, i);
                ComputePatchMinMax(px, py, i);
                recomputed.push_back(index);
            }
    }
    // Patch indices grow level by level, so this is index order.
    return recomputed;
}

AABB Heightmap::GetPatchBounds(int px, int py, int level) const
{
    const int s = 1 << level;
    const int index = GetPatchIndex(px, py, level);
    // A patch spans 16 cells of its level: at level 1 with a spacing of 2, patch 1 runs from 64 to
    // 128.
    Vector3f lo(float(16 * s * px) * m_Scale.x, m_MinMaxPatchHeights[2 * index] * m_Scale.y,
                float(16 * s * py) * m_Scale.z);
    Vector3f hi(float(16 * s * (px + 1)) * m_Scale.x, m_MinMaxPatchHeights[2 * index + 1] * m_Scale.y,
                float(16 * s * (py + 1)) * m_Scale.z);
    AABB box;
    box.SetMinMax(lo, hi);
    return box;
}

// Discards all heights and starts flat. m_Scale is kept, so the terrain's width changes with the
// sample count until SetSize is called.
void Heightmap::SetResolution(int n)
{
    m_Levels = HeightmapLevelsFor(n);
    m_Width = m_Height = 16 * (1 << m_Levels) + 1;
    if (n / 17 > (1 << kMaxResolutionLevels))
    {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Heightmap resolution %d is larger than the largest, %d; the largest is used.", n, m_Width);
        WarningString(message);
    }
    m_Heights.assign(size_t(m_Width) * size_t(m_Height), 0);
    const int patches = HeightmapPatchCount(m_Levels);
    // Zero is the exact error and range of a flat map, so nothing needs computing here.
    m_PrecomputedError.assign(size_t(patches), 0.0f);
    m_MinMaxPatchHeights.assign(size_t(patches) * 2, 0.0f);
    if (m_HeightField)
        CreateOrReloadHeightField();
    NotifyColliders();
    if (m_Owner)
        m_Owner->NotifyUsers(kHeightsChanged);
}

void Heightmap::SetSize(const Vector3f& size)
{
    // Spacing depends on the current sample count, so the resolution has to be set before the
    // size.
    m_Scale = Vector3f(size.x / float(m_Width - 1), size.y, size.z / float(m_Height - 1));
    // Errors are measured in scaled heights, so a new size makes them all out of date.
    RecomputePatchErrors(0, 0, m_Width, m_Height, false);
    if (m_HeightField)
        CreateOrReloadHeightField();
    NotifyColliders();
    if (m_Owner)
        m_Owner->NotifyUsers(kHeightsChanged);
}

void Heightmap::SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultPhysicMaterial = material;
    // The material index is packed into every sample, so the whole field is filled again.
    if (m_HeightField)
        CreateOrReloadHeightField();
    NotifyColliders();
}

int Heightmap::GetMaterialIndex() const
{
    PhysicMaterial* material = m_DefaultPhysicMaterial.Dereference();
    return material ? material->GetMaterialIndex() : 0;
}

void Heightmap::CreateOrReloadHeightField()
{
    // With no samples no field is made, and GetPhysicsHeightField then returns null.
    if (m_Heights.empty())
        return;
    std::vector<uint8_t> block;
    FillKitSamples(block);
    KitHeightFieldDesc desc;
    // Rows run along x and columns along y, which matches the column-by-column order of m_Heights
    // and lets the samples go over without reordering.
    desc.rows = m_Width;
    desc.columns = m_Height;
    desc.samples = reinterpret_cast<const KitHeightFieldSample*>(block.data());
    // An existing field is reloaded in place, so pointers already handed out by
    // GetPhysicsHeightField stay the same.
    if (m_HeightField)
        m_HeightField->LoadFromDesc(desc);
    else
        m_HeightField = KitCreateHeightField(desc);
}

KitHeightField* Heightmap::GetPhysicsHeightField()
{
    if (!m_HeightField)
        CreateOrReloadHeightField();
    return m_HeightField;
}

void Heightmap::UpdatePhysics()
{
    CreateOrReloadHeightField();
    NotifyColliders();
}

void Heightmap::NotifyColliders()
{
    // A copy again, in case making a shape adds or removes colliders.
    for (TerrainCollider* collider : std::vector<TerrainCollider*>(m_Colliders))
        collider->CreateShape(nullptr);
}

void Heightmap::AddCollider(TerrainCollider* collider)
{
    // Keeps the list free of duplicates, so NotifyColliders rebuilds each shape once.
    if (std::find(m_Colliders.begin(), m_Colliders.end(), collider) == m_Colliders.end())
        m_Colliders.push_back(collider);
}

void Heightmap::RemoveCollider(TerrainCollider* collider)
{
    m_Colliders.erase(std::remove(m_Colliders.begin(), m_Colliders.end(), collider), m_Colliders.end());
}

// Writes 17 by 17 vertices of 8 floats (position, normal, texture coordinates), so out needs room
// for 2312 floats.
void Heightmap::BuildPatchVertices(int x, int y, int level, const TerrainPatchRenderer* renderer, float* out) const
{
    const int s = 1 << level;
    const float fs = float(s);
    const float du = fs / float(m_Width - 1), dv = fs / float(m_Height - 1);
    float u = float(16 * s * x) / float(m_Width - 1);
    for (int a = 0; a < 17; ++a, u += du)
    {
        const int sx = 16 * s * x + a * s;
        float v = float(16 * s * y) / float(m_Height - 1);
        for (int b = 0; b < 17; ++b, v += dv)
        {
            const int sy = 16 * s * y + b * s;
            // Vertices run along y first, then x, and the index lists have to follow that order.
            float* vertex = out + (17 * a + b) * 8;
            // Agrees with the sample read: at level 1, x = 1 and a = 3 give sample 32 + 6 = 38 and
            // position 19 * 2 = 38 cells.
            vertex[0] = float(16 * x + a) * m_Scale.x * fs;
            vertex[1] = float(GetRawSample(sx, sy)) * m_Scale.y / 32766.0f;
            vertex[2] = float(16 * y + b) * m_Scale.z * fs;
            // Taken from adjacent full-detail samples whatever the level, so a vertex keeps its
            // normal when the level of detail changes.
            const Vector3f n = GetSampleNormalAcrossNeighbors(sx, sy, renderer);
            vertex[3] = n.x;
            vertex[4] = n.y;
            vertex[5] = n.z;
            vertex[6] = u;
            vertex[7] = v;
        }
    }
}

void Heightmap::UpdatePatchMesh(VBO& vbo, SubMesh& range, int x, int y, int level,
                                const TerrainPatchRenderer* renderer) const
{
    const int kVertices = 17 * 17, kFloats = 8;
    std::vector<float> vertices(size_t(kVertices * kFloats));
    BuildPatchVertices(x, y, level, renderer, vertices.data());
    VertexBufferData data;
    std::memset(&data, 0, sizeof(data));
    const uint8_t stride = uint8_t(kFloats * sizeof(float));
    // Byte offsets into the 32-byte vertex: three floats, three floats, two floats. Both texture
    // coordinate channels read the same pair at 24, so it is stored once.
    data.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelNormal] = VertexChannelInfo{0, 12, kChannelFormatFloat, 3};
    data.channels[kShaderChannelTexCoord0] = VertexChannelInfo{0, 24, kChannelFormatFloat, 2};
    data.channels[kShaderChannelTexCoord1] = VertexChannelInfo{0, 24, kChannelFormatFloat, 2};
    data.source.data = reinterpret_cast<const uint8_t*>(vertices.data());
    data.source.vertexCount = kVertices;
    data.source.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                         (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
    data.source.streams[0].offset = 0;
    data.source.streams[0].stride = stride;
    vbo.UpdateVertexData(data);
    range.firstByte = 0;
    range.firstVertex = 0;
    range.vertexCount = kVertices;
    // The bounds come from the stored height range, not from these vertices, so that range must be
    // current.
    range.localAABB = GetPatchBounds(x, y, level);
}

void Heightmap::UpdatePatchIndices(VBO& vbo, SubMesh& range, int edgeMask) const
{
    // The strip is cached for the process, so the buffer may keep pointing
    // at it.
    const std::vector<uint16_t>& indices = GetPatchIndices(edgeMask & 15);
    IndexBufferData data;
    data.indices = indices.data();
    data.count = uint32_t(indices.size());
    vbo.UpdateIndexData(data);
    range.firstByte = 0;
    range.indexCount = uint32_t(indices.size());
    range.topology = kPrimitiveTriangles;
}
