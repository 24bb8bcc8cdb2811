/*
 * Builds a square grid of synthetic tiles, wraps them in one tile set and loads that into a mesh
 * the struct owns and destroys. Build returns the load's status, so a test checks it before using
 * mesh.
 */
#pragma once

// A grid of test tiles loaded into a run-time mesh through a tile set.

#include <vector>

#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Tests/Navigation/NavTestTileWriter.h"

struct NavTestMesh
{
    RuntimeNavMesh* mesh = nullptr;
    // Outlives the mesh: the destructor body destroys mesh before the members go.
    std::vector<uint8_t> set;

    NavTestMesh() = default;
    NavTestMesh(const NavTestMesh&) = delete;
    NavTestMesh& operator=(const NavTestMesh&) = delete;
    ~NavTestMesh() { RuntimeNavMesh::Destroy(mesh); }

    // tiles x tiles tiles of cells x cells cells; `edit` may change each
    // tile's spec before it is written.
    NavStatus Build(int tiles, int cells, float tileSize = 10.0f,
                    const std::function<void(NavTestTileSpec&)>& edit = nullptr, int maxPolys = 0)
    {
        const int tileCount = tiles * tiles;
        NavMeshGridParams params = NavTestGridParams(tileCount, maxPolys ? maxPolys : cells * cells + 16, tileSize);
        std::vector<NavTestTileSetEntry> entries;
        uint32_t polyBits = 0, tileBits = 0;
        // Smallest bit count that can number every polygon: 32 polygons per tile (4 cells) give 5,
        // and 4 tiles give 2 tile bits.
        while ((1u << polyBits) < uint32_t(params.maxPolygonsPerTile))
            ++polyBits;
        while ((1u << tileBits) < uint32_t(params.maxTileCount))
            ++tileBits;
        for (int ty = 0; ty < tiles; ++ty)
            for (int tx = 0; tx < tiles; ++tx)
            {
                NavTestTileSpec spec;
                spec.tileX = tx;
                spec.tileY = ty;
                spec.cells = cells;
                spec.tileSize = tileSize;
                if (edit)
                    edit(spec);
                const uint32_t index = uint32_t(ty * tiles + tx);
                // Reference layout is salt 1, tile index, then zero polygon bits; with 5 and 2
                // bits, index 3 gives 128 + 96 = 224.
                entries.push_back({(1u << (polyBits + tileBits)) | (index << polyBits), WriteNavTestTile(spec)});
            }
        set = WriteNavTestTileSet(params, entries);
        mesh = RuntimeNavMesh::Create();
        return mesh->LoadTileSet(set.data(), int64_t(set.size()));
    }
};
