#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataBuilder/DataDescription.h"

struct TypeTreeValue;

// The baked navigation mesh of a level, described by lines of their own in
// the description of its NavMesh object:
//
//   navmesh.grid = [origin x, y, origin z, tile size, cells]  the tile grid,
//                              square cells of tile size / cells, at height y
//   navmesh.box = [min x, min z, max x, max z]  a walkable area: every cell
//                              whose centre lies inside it is walkable
//   navmesh.link = [sx, sy, sz, ex, ey, ez]  a two-way link between two
//                              points, baked into the tile holding its start;
//                              its end lies in that tile or a neighbouring one
//
// The data builder writes the tile set into m_MeshData: one tile for every
// grid square that holds a walkable cell.
class NavMeshBake
{
public:
    static bool IsBakeLine(const std::string& fieldPath);

    // Takes one line; false with a message when it is malformed or comes
    // before the grid.
    bool Add(const DescriptionAssignment& line, std::string& error);
    bool IsEmpty() const { return m_FirstLine == 0; }
    int GetFirstLine() const { return m_FirstLine; }

    // The tile set's bytes; false with a message when the lines make no
    // walkable cell.
    bool Bake(std::vector<uint8_t>& out, std::string& error) const;
    bool WriteInto(TypeTreeValue& navMesh, std::string& error) const;

private:
    struct Box
    {
        float minX, minZ, maxX, maxZ;
    };
    struct Link
    {
        float start[3], end[3];
    };
    bool m_HasGrid = false;
    float m_Origin[3] = {0, 0, 0};
    float m_TileSize = 10.0f;
    int m_Cells = 4;
    std::vector<Box> m_Boxes;
    std::vector<Link> m_Links;
    int m_FirstLine = 0;
};
