#pragma once

#include <cstdint>
#include <vector>

class Mesh;

// The index data of a 17 x 17-vertex terrain patch for each of the 16 edge
// masks. Bit 2^d of a mask (d: 0 x-, 1 x+, 2 y+, 3 y-) set means that edge
// is drawn at full resolution; clear means it is stitched to a neighbour
// drawn one level coarser, using only the edge's even vertices. Vertex
// (a, b) is number 17 * a + b. Every cell is split along its diagonal from
// (i, j) to (i + 1, j + 1), and every triangle has the winding of
// (V(0,0), V(0,1), V(1,1)).
std::vector<uint32_t> BuildPatchTriangleList(int mask);

// The process-wide cached 16-bit triangle indices of a mask (built on first
// use, kept until exit).
const std::vector<uint16_t>& GetPatchIndices(int mask);

// A new mesh that the terrain owns and draws itself: reset, hidden with
// hide flags 4 (never saved), marked dynamic when it is rewritten often.
Mesh* NewTerrainOwnedMesh(bool dynamic);
