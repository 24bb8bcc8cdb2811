/*
 * Builds the index lists that let a terrain patch meet coarser neighbours without cracks, and
 * makes the meshes the terrain draws with. BuildPatchTriangleList tiles the patch from three sets
 * of triangles that must not overlap: strips along stitched edges, corners that touch one, and the
 * plain cells left over. PatchMeshAdd evens out the winding, so its callers may name corners in
 * any order. GetPatchIndices keeps one 16-bit copy per mask.
 */
#include "Runtime/Terrain/PatchMeshes.h"

#include <array>
#include <memory>

#include "Runtime/Geometry/Mesh/Mesh.h"

namespace
{
struct PatchMeshCorner
{
    int a, b;
};

// Appends one triangle with the common winding (negative signed area in
// (a, b) space, as the first interior triangle has).
void PatchMeshAdd(std::vector<uint32_t>& out, PatchMeshCorner p, PatchMeshCorner q, PatchMeshCorner r)
{
    // Twice the signed area: (0,0), (0,1), (1,1) gives 0 * 1 - 1 * 1 = -1 and is kept, a positive
    // result swaps two corners. The mirrored corners below rely on this, since one mirroring flips
    // the winding.
    const int area = (q.a - p.a) * (r.b - p.b) - (q.b - p.b) * (r.a - p.a);
    if (area > 0)
        std::swap(q, r);
    out.push_back(uint32_t(17 * p.a + p.b));
    out.push_back(uint32_t(17 * q.a + q.b));
    out.push_back(uint32_t(17 * r.a + r.b));
}
} // namespace

std::vector<uint32_t> BuildPatchTriangleList(int mask)
{
    const bool s[4] = {!(mask & 1), !(mask & 2), !(mask & 4), !(mask & 8)};
    std::vector<uint32_t> out;
    // Full resolution is the largest case: 16 * 16 cells * 2 triangles * 3 indices = 1536.
    out.reserve(1536);
    // Stitched edges: edge vertices at even positions only.
    for (int d = 0; d < 4; ++d)
    {
        if (!s[d])
            continue;
        auto edge = [d](int p) -> PatchMeshCorner
        {
            switch (d)
            {
            case 0:
                return {0, p};
            case 1:
                return {16, p};
            case 2:
                return {p, 16};
            default:
                return {p, 0};
            }
        };
        auto inner = [d](int p) -> PatchMeshCorner
        {
            switch (d)
            {
            case 0:
                return {1, p};
            case 1:
                return {15, p};
            case 2:
                return {p, 15};
            default:
                return {p, 1};
            }
        };
        // Covers edge positions 2 to 14; the corners take the rest. For d = 0, k = 0 the triangles
        // are (1,2) (0,2) (1,3), then (0,2) (0,4) (1,3), then (0,4) (1,4) (1,3), so the odd vertex
        // (0,3) is skipped.
        for (int k = 0; k < 6; ++k)
        {
            const int p = 2 + 2 * k;
            PatchMeshAdd(out, inner(p), edge(p), inner(p + 1));
            PatchMeshAdd(out, edge(p), edge(p + 2), inner(p + 1));
            PatchMeshAdd(out, edge(p + 2), inner(p + 2), inner(p + 1));
        }
    }
    // Corners: (x-, y+), (x+, y+), (x-, y-), (x+, y-), each the corner at
    // V(0, 16) mirrored.
    const int cornerX[4] = {0, 1, 0, 1}, cornerY[4] = {2, 2, 3, 3};
    for (int c = 0; c < 4; ++c)
    {
        const bool xs = s[cornerX[c]], ys = s[cornerY[c]];
        if (!xs && !ys)
            continue;
        const bool mirrorX = c == 1 || c == 3, mirrorY = c >= 2;
        auto v = [mirrorX, mirrorY](int a, int b) -> PatchMeshCorner
        { return {mirrorX ? 16 - a : a, mirrorY ? 16 - b : b}; };
        // With both edges stitched, (0,15) and (1,16) are left out. With only the x edge stitched,
        // (1,16) must be used, because the full-resolution y edge has a vertex there; the last
        // case is the reverse.
        if (xs && ys)
        {
            PatchMeshAdd(out, v(0, 14), v(1, 15), v(1, 14));
            PatchMeshAdd(out, v(1, 15), v(2, 16), v(2, 15));
            PatchMeshAdd(out, v(0, 16), v(1, 15), v(0, 14));
            PatchMeshAdd(out, v(2, 16), v(1, 15), v(0, 16));
        }
        else if (xs)
        {
            PatchMeshAdd(out, v(1, 15), v(1, 14), v(0, 14));
            PatchMeshAdd(out, v(0, 16), v(1, 15), v(0, 14));
            PatchMeshAdd(out, v(1, 15), v(0, 16), v(1, 16));
        }
        else
        {
            PatchMeshAdd(out, v(0, 16), v(1, 15), v(0, 15));
            PatchMeshAdd(out, v(1, 15), v(2, 16), v(2, 15));
            PatchMeshAdd(out, v(2, 16), v(1, 15), v(0, 16));
        }
    }
    // The interior.
    for (int j = s[3] ? 1 : 0; j <= 15 - (s[2] ? 1 : 0); ++j)
        for (int i = s[0] ? 1 : 0; i <= 15 - (s[1] ? 1 : 0); ++i)
        {
            PatchMeshAdd(out, {i, j}, {i, j + 1}, {i + 1, j + 1});
            PatchMeshAdd(out, {i, j}, {i + 1, j + 1}, {i + 1, j});
        }
    return out;
}

const std::vector<uint16_t>& GetPatchIndices(int mask)
{
    static std::array<std::unique_ptr<std::vector<uint16_t>>, 16> s_PatchIndices;
    std::unique_ptr<std::vector<uint16_t>>& entry = s_PatchIndices[size_t(mask & 15)];
    if (!entry)
    {
        const std::vector<uint32_t> list = BuildPatchTriangleList(mask & 15);
        // The highest vertex number is 17 * 16 + 16 = 288, so narrowing to 16 bits loses nothing.
        entry.reset(new std::vector<uint16_t>(list.begin(), list.end()));
    }
    return *entry;
}

Mesh* NewTerrainOwnedMesh(bool dynamic)
{
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemTerrain, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetHideFlags(4);
    if (dynamic)
        mesh->MarkDynamic();
    return mesh;
}
