/*
 * Turns a tile spec into the binary image the run-time mesh loads, and packs several such images
 * into a set. The tile writer first works out vertices, polygon numbers and counts, then emits a
 * header followed by its sections in a fixed order: vertices, polygons, link slots, detail meshes,
 * detail triangles, tree, off-mesh links. The header counts are written before the sections they
 * describe, so a change to what a section emits needs the matching count changed too.
 */
#pragma once

// A small writer of 'DNAV' tiles and 'MSET' tile sets for the tests: a tile
// is a grid of square cells, one quad polygon per cell that is not a hole,
// with border edges coded toward the neighbouring tiles, optional detail
// triangles, a flat bounds tree and baked off-mesh links.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavMeshTypes.h"

struct NavTestOffMeshLink
{
    float start[3];
    float end[3];
    float radius = 0.5f;
    bool bidirectional = true;
    int area = 2;
    uint8_t endSide = 0xFF;
    uint32_t userId = 0;
    float costOverride = -1.0f;
};

struct NavTestTileSpec
{
    int tileX = 0, tileY = 0, layer = 0;
    int cells = 4;
    float tileSize = 10.0f;
    float origin[3] = {0, 0, 0};
    // Empty means no holes; otherwise it needs all cells * cells entries, as the lookup does not
    // check the size.
    std::vector<bool> holes; // cells * cells, row z outer, true = no polygon
    // An area must stay below 32, because it is also used as a shift count in the 32-bit flags.
    std::vector<uint8_t> areas; // per cell, default 0; flags = 1 << area
    bool tree = true;
    bool detail = true;
    float agentRadius = 0.5f, agentHeight = 2.0f, agentClimb = 0.9f;
    std::vector<NavTestOffMeshLink> links;
    // Zero is taken literally and yields a tile with no link slots.
    int linkCapacity = -1; // -1: room for every link the tile can make
    // Called with world x and z of each grid corner, and replaces origin[1] when set.
    std::function<float(float, float)> height;
};

// Appends values with no padding or alignment, in the byte order of the machine running the tests.
class NavTestByteWriter
{
public:
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void I32(int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

inline std::vector<uint8_t> WriteNavTestTile(const NavTestTileSpec& spec)
{
    const int n = spec.cells;
    const float cs = spec.tileSize / float(n);
    const float ox = spec.origin[0] + spec.tileX * spec.tileSize;
    const float oz = spec.origin[2] + spec.tileY * spec.tileSize;
    auto hole = [&](int cx, int cz) { return !spec.holes.empty() && spec.holes[size_t(cz * n + cx)]; };
    auto heightAt = [&](float x, float z) { return spec.height ? spec.height(x, z) : spec.origin[1]; };

    std::vector<float> verts;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
        {
            const float wx = ox + x * cs, wz = oz + z * cs;
            verts.insert(verts.end(), {wx, heightAt(wx, wz), wz});
        }
    // Vertices are shared between cells and stored with z as the outer loop, n + 1 per row.
    // Indices are 16 bits wide, so the ground and link vertices together must not exceed 65536.
    auto vid = [&](int x, int z) { return uint16_t(z * (n + 1) + x); };

    // Polygon numbers skip holes: a 2 x 2 tile with a hole at cell 1 gets 0, -1, 1, 2. The table
    // is completed before any polygon is written because a cell refers to neighbours that are
    // numbered after it.
    std::vector<int> cellPoly(size_t(n * n), -1);
    int groundCount = 0;
    for (int cz = 0; cz < n; ++cz)
        for (int cx = 0; cx < n; ++cx)
            if (!hole(cx, cz))
                cellPoly[size_t(cz * n + cx)] = groundCount++;
    const int linkCount = int(spec.links.size());
    // Link polygons follow the ground polygons, so this is both the ground count and the index of
    // the first link polygon.
    const int offMeshBase = groundCount;
    const int polyCount = groundCount + linkCount;
    const int groundVertCount = int(verts.size() / 3);
    for (const NavTestOffMeshLink& l : spec.links)
    {
        verts.insert(verts.end(), {l.start[0], l.start[1], l.start[2]});
        verts.insert(verts.end(), {l.end[0], l.end[1], l.end[2]});
    }
    const int vertCount = int(verts.size() / 3);
    // With 16 ground polygons and one link the default is 16 * 8 + 6 = 134 slots.
    const int linkCapacity = spec.linkCapacity >= 0 ? spec.linkCapacity : groundCount * 8 + linkCount * 6;
    const int detailMeshCount = spec.detail ? groundCount : 0;
    const int detailTriCount = spec.detail ? groundCount * 2 : 0;
    const int treeCount = spec.tree ? groundCount : 0;

    float ymin = verts[1], ymax = verts[1];
    // Only ground vertices count here; link end points are appended after them and do not widen
    // the tile bounds.
    for (int i = 0; i < groundVertCount; ++i)
    {
        ymin = std::fmin(ymin, verts[size_t(i * 3 + 1)]);
        ymax = std::fmax(ymax, verts[size_t(i * 3 + 1)]);
    }
    const float bmin[3] = {ox, ymin, oz};
    const float bmax[3] = {ox + spec.tileSize, ymax, oz + spec.tileSize};
    // Tree boxes use 1000 steps across the tile's width, so a 10 unit tile has 100 steps per unit.
    // Heights use the same scale and must also fit 16 bits.
    const float quant = 1000.0f / spec.tileSize;

    NavTestByteWriter w;
    w.U32(kNavTileMagic);
    w.U32(kNavTileVersion);
    w.I32(spec.tileX);
    w.I32(spec.tileY);
    w.I32(spec.layer);
    w.U32(0);
    w.I32(polyCount);
    w.I32(vertCount);
    w.I32(linkCapacity);
    w.I32(detailMeshCount);
    w.I32(0);
    w.I32(detailTriCount);
    w.I32(treeCount);
    w.I32(linkCount);
    w.I32(offMeshBase);
    w.U32(spec.detail ? 0u : uint32_t(kNavTileFlagPolygonSurface));
    w.F32(spec.agentHeight);
    w.F32(spec.agentRadius);
    w.F32(spec.agentClimb);
    for (float v : bmin)
        w.F32(v);
    for (float v : bmax)
        w.F32(v);
    w.F32(quant);
    for (float v : verts)
        w.F32(v);
    for (int cz = 0; cz < n; ++cz)
        for (int cx = 0; cx < n; ++cx)
        {
            if (hole(cx, cz))
                continue;
            // The corner order fixes the edge order: edge e runs from vs[e] to the next corner, so
            // edge 0 is the west side. The neighbour and side tables below must keep that order.
            const uint16_t vs[4] = {vid(cx, cz), vid(cx, cz + 1), vid(cx + 1, cz + 1), vid(cx + 1, cz)};
            // West, north, east and south neighbours; the tile border toward
            // sides 4, 2, 0 and 6.
            const int nx[4] = {cx - 1, cx, cx + 1, cx};
            const int nz[4] = {cz, cz + 1, cz, cz - 1};
            const int side[4] = {4, 2, 0, 6};
            uint16_t neis[4];
            for (int e = 0; e < 4; ++e)
            {
                if (nx[e] < 0 || nx[e] >= n || nz[e] < 0 || nz[e] >= n)
                    neis[e] = uint16_t(kNavBorderEdge | side[e]);
                else
                {
                    const int p = cellPoly[size_t(nz[e] * n + nx[e])];
                    // Neighbours are stored plus one, leaving 0 for an edge that faces a hole;
                    // polygon 0 is therefore written as 1.
                    neis[e] = p < 0 ? 0 : uint16_t(p + 1);
                }
            }
            w.U32(0xFFFFFFFFu);
            // Each polygon record has six slots; a quad fills four and pads the rest with zeros,
            // and the count written below says how many are used.
            for (int k = 0; k < 6; ++k)
                w.U16(k < 4 ? vs[k] : 0);
            for (int k = 0; k < 6; ++k)
                w.U16(k < 4 ? neis[k] : 0);
            const uint8_t area = spec.areas.empty() ? 0 : spec.areas[size_t(cz * n + cx)];
            w.U32(1u << area);
            w.U8(4);
            w.U8(area & 0x3F);
            w.U16(0);
        }
    for (int i = 0; i < linkCount; ++i)
    {
        const NavTestOffMeshLink& l = spec.links[size_t(i)];
        w.U32(0xFFFFFFFFu);
        // Each link owns two consecutive vertices. In a tile of 4 cells the ground takes 25, so
        // link 1 uses 27 and 28.
        w.U16(uint16_t(groundVertCount + i * 2));
        w.U16(uint16_t(groundVertCount + i * 2 + 1));
        for (int k = 2; k < 6; ++k)
            w.U16(k == 5 ? 7 : 0); // the sixth slot carries the link type
        for (int k = 0; k < 6; ++k)
            w.U16(0);
        w.U32(1u << l.area);
        w.U8(2);
        // The low six bits hold the area and the top two the polygon type, which stays 0 for
        // ground polygons.
        w.U8(uint8_t((l.area & 0x3F) | (kNavPolyTypeOffMeshLink << 6)));
        w.U16(0);
    }
    // Slots are written zeroed, three 32-bit words each, purely to reserve the space the header
    // announces.
    for (int i = 0; i < linkCapacity; ++i)
    {
        w.U32(0);
        w.U32(0);
        w.U32(0);
    }
    for (int i = 0; i < detailMeshCount; ++i)
    {
        w.U32(0);
        // Mesh i owns two triangles starting at i * 2, so mesh 3 uses triangles 6 and 7.
        w.U32(uint32_t(i * 2));
        w.U16(0);
        w.U16(2);
    }
    for (int i = 0; i < detailTriCount; ++i)
    {
        // Even and odd entries split the quad along its 0-2 diagonal: corners 0, 1, 2 and then 0,
        // 2, 3.
        const bool first = (i & 1) == 0;
        w.U16(0);
        w.U16(first ? 1 : 2);
        w.U16(first ? 2 : 3);
        w.U16(0);
    }
    if (spec.tree)
        for (int cz = 0; cz < n; ++cz)
            for (int cx = 0; cx < n; ++cx)
            {
                const int p = cellPoly[size_t(cz * n + cx)];
                if (p < 0)
                    continue;
                // Each leaf spans the whole tile's height range, not the cell's own.
                const float lo[3] = {ox + cx * cs, ymin, oz + cz * cs};
                const float hi[3] = {ox + (cx + 1) * cs, ymax, oz + (cz + 1) * cs};
                // Low corners round down and high corners round up, so quantizing does not shrink
                // a box. In a 10 unit tile of 4 cells, cell 1 spans 250 to 500 in x.
                for (int k = 0; k < 3; ++k)
                    w.U16(uint16_t(std::floor((lo[k] - bmin[k]) * quant)));
                for (int k = 0; k < 3; ++k)
                    w.U16(uint16_t(std::ceil((hi[k] - bmin[k]) * quant)));
                w.I32(p);
            }
    for (int i = 0; i < linkCount; ++i)
    {
        const NavTestOffMeshLink& l = spec.links[size_t(i)];
        for (float v : l.start)
            w.F32(v);
        for (float v : l.end)
            w.F32(v);
        w.F32(l.radius);
        w.F32(l.costOverride);
        // Ties the link to its polygon, and relies on both loops walking spec.links in the same
        // order.
        w.U16(uint16_t(offMeshBase + i));
        w.U8(l.bidirectional ? 1 : 0);
        w.U8(l.endSide);
        w.U32(l.userId);
    }
    return w.bytes;
}

struct NavTestTileSetEntry
{
    uint32_t reference;
    std::vector<uint8_t> data;
};

inline std::vector<uint8_t> WriteNavTestTileSet(const NavMeshGridParams& params,
                                                const std::vector<NavTestTileSetEntry>& tiles)
{
    NavTestByteWriter w;
    w.U32(kNavTileSetMagic);
    w.U32(kNavTileSetVersion);
    w.I32(int32_t(tiles.size()));
    // The parameters go out as their raw memory image, so the loader must use the same struct
    // layout.
    w.Raw(&params, sizeof(params));
    for (const NavTestTileSetEntry& t : tiles)
    {
        w.U32(t.reference);
        // The size lets a reader step from one tile to the next, as tiles follow each other
        // without padding.
        w.U32(uint32_t(t.data.size()));
        w.Raw(t.data.data(), t.data.size());
    }
    return w.bytes;
}

// The grid origin is fixed at zero, matching the default spec.origin; a spec with another x or z
// origin places its tile off this grid.
inline NavMeshGridParams NavTestGridParams(int maxTiles, int maxPolys, float tileSize = 10.0f)
{
    NavMeshGridParams p;
    p.origin[0] = p.origin[1] = p.origin[2] = 0.0f;
    p.tileWidth = p.tileDepth = tileSize;
    p.maxTileCount = maxTiles;
    p.maxPolygonsPerTile = maxPolys;
    return p;
}
