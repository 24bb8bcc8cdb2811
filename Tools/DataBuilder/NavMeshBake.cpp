/*
 * Turns the "navmesh." lines of a level description into the bytes of a tiled navigation mesh. Add
 * checks each line and stores the grid, boxes and links in world coordinates; Bake cuts the boxes
 * into tiles of square cells, attaches links to the tile of their start and serialises the result;
 * WriteInto puts those bytes into the object's m_MeshData array. The grid line has to come before
 * boxes and links, and Add expects a path that IsBakeLine has accepted. Bake changes no member, so
 * it can run repeatedly on the same lines.
 */
#include "Tools/DataBuilder/NavMeshBake.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Tests/Navigation/NavTestTileWriter.h"

namespace
{
const char kNavBakePrefix[] = "navmesh.";
const int kNavBakeMaxCells = 64;
const int kNavBakeMaxTiles = 1024;

// Reads a list of exactly `count` finite numbers into `out`, which must have room for them. On
// failure `out` may be partly overwritten, so callers use it only after true.
bool NavBakeNumbers(const DescriptionValue& value, size_t count, float* out)
{
    if (value.kind != DescriptionValue::kList || value.items.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const DescriptionValue& item = value.items[i];
        char* end = nullptr;
        // An item that is not a number leaves `end` null and is refused. The text must be consumed
        // whole, so "1.5x" fails, and a value too large for a float becomes infinite and fails the
        // finite test.
        out[i] = item.kind == DescriptionValue::kNumber ? std::strtof(item.text.c_str(), &end) : NAN;
        if (!end || *end != '\0' || !std::isfinite(out[i]))
            return false;
    }
    return true;
}
} // namespace

bool NavMeshBake::IsBakeLine(const std::string& fieldPath)
{
    // The minus one drops the terminating zero, leaving 8 characters to compare. A path shorter
    // than the prefix compares unequal.
    return fieldPath.compare(0, sizeof(kNavBakePrefix) - 1, kNavBakePrefix) == 0;
}

bool NavMeshBake::Add(const DescriptionAssignment& line, std::string& error)
{
    // substr throws when the path is shorter than the prefix, so this relies on the IsBakeLine
    // test having passed.
    const std::string kind = line.fieldPath.substr(sizeof(kNavBakePrefix) - 1);
    float f[6];
    if (kind == "grid")
    {
        // The order of the tests matters: f holds values only once NavBakeNumbers has succeeded.
        // The cell count arrives as a float and must be whole, so 4 passes and 4.5 is refused
        // before the cast to int.
        if (!NavBakeNumbers(line.value, 5, f) || f[3] <= 0.0f || f[4] < 1.0f || f[4] > float(kNavBakeMaxCells) ||
            f[4] != std::floor(f[4]))
        {
            error = "a navigation grid needs [origin x, y, origin z, tile size > 0, cells 1 to 64]";
            return false;
        }
        m_HasGrid = true;
        m_Origin[0] = f[0];
        m_Origin[1] = f[1];
        m_Origin[2] = f[2];
        m_TileSize = f[3];
        m_Cells = int(f[4]);
    }
    else if (kind == "box" || kind == "link")
    {
        if (!m_HasGrid)
        {
            error = "describe the navigation grid (navmesh.grid) before its boxes and links";
            return false;
        }
        if (kind == "box")
        {
            // Equal minimum and maximum are accepted; such a flat box covers just the cell centres
            // that lie exactly on it.
            if (!NavBakeNumbers(line.value, 4, f) || f[0] > f[2] || f[1] > f[3])
            {
                error = "a walkable box needs four numbers [min x, min z, max x, max z], minimum first";
                return false;
            }
            m_Boxes.push_back(Box{f[0], f[1], f[2], f[3]});
        }
        else
        {
            if (!NavBakeNumbers(line.value, 6, f))
            {
                error = "a navigation link needs six numbers [start x, y, z, end x, y, z]";
                return false;
            }
            m_Links.push_back(Link{{f[0], f[1], f[2]}, {f[3], f[4], f[5]}});
        }
    }
    else
    {
        error = "unknown navigation line '" + line.fieldPath + "' (grid, box or link)";
        return false;
    }
    // Keeps the line number of the first accepted line. Zero means "no lines yet" to IsEmpty, so
    // line numbers have to start above zero.
    if (m_FirstLine == 0)
        m_FirstLine = line.line;
    return true;
}

// `out` is assigned at the very end, so a failed bake leaves the caller's bytes as they were.
bool NavMeshBake::Bake(std::vector<uint8_t>& out, std::string& error) const
{
    // The tile range below starts from m_Boxes[0], which needs at least one box.
    if (m_Boxes.empty())
    {
        error = "a navigation mesh needs at least one walkable box";
        return false;
    }
    const float cell = m_TileSize / float(m_Cells);
    // Tile coordinates in double: boxes far off or a tiny tile size give
    // coordinates past any int, which must be refused, not wrapped.
    auto tileOf = [&](float v, float origin) { return std::floor((double(v) - origin) / double(m_TileSize)); };
    // Finds the range of tiles the boxes touch. Rounding down keeps negative coordinates right:
    // with origin 0 and tile size 10, a box from x = -3 to 12 gives tiles -1 to 1, where
    // truncation would put -3 into tile 0.
    double minTX = tileOf(m_Boxes[0].minX, m_Origin[0]), maxTX = minTX;
    double minTZ = tileOf(m_Boxes[0].minZ, m_Origin[2]), maxTZ = minTZ;
    for (const Box& b : m_Boxes)
    {
        minTX = std::min(minTX, tileOf(b.minX, m_Origin[0]));
        maxTX = std::max(maxTX, tileOf(b.maxX, m_Origin[0]));
        minTZ = std::min(minTZ, tileOf(b.minZ, m_Origin[2]));
        maxTZ = std::max(maxTZ, tileOf(b.maxZ, m_Origin[2]));
    }
    // Bounds the work of the loops below: 32 x 32 tiles are just accepted, 33 x 32 are not. The
    // count covers the whole rectangle around the boxes, including tiles that stay empty.
    if (!((maxTX - minTX + 1) * (maxTZ - minTZ + 1) <= double(kNavBakeMaxTiles)))
    {
        error = "the walkable boxes span more than 1024 tiles";
        return false;
    }
    // A single small box very far away spans few tiles and passes the test above, so the
    // coordinates themselves are bounded before they are cast to int.
    const double kNavBakeTileRange = double(1 << 30);
    if (!(std::fabs(minTX) < kNavBakeTileRange && std::fabs(maxTX) < kNavBakeTileRange &&
          std::fabs(minTZ) < kNavBakeTileRange && std::fabs(maxTZ) < kNavBakeTileRange))
    {
        error = "the walkable boxes lie past the grid's range of tiles";
        return false;
    }
    std::vector<NavTestTileSpec> specs;
    for (int tz = int(minTZ); tz <= int(maxTZ); ++tz)
        for (int tx = int(minTX); tx <= int(maxTX); ++tx)
        {
            NavTestTileSpec spec;
            spec.tileX = tx;
            spec.tileY = tz;
            spec.cells = m_Cells;
            spec.tileSize = m_TileSize;
            std::copy(m_Origin, m_Origin + 3, spec.origin);
            // Each cell starts as a hole, and a box can only open it, so overlapping boxes simply
            // join.
            spec.holes.assign(size_t(m_Cells * m_Cells), true);
            bool any = false;
            for (int cz = 0; cz < m_Cells; ++cz)
                for (int cx = 0; cx < m_Cells; ++cx)
                {
                    // Tests the cell's centre. With origin 0, tile size 10 and 4 cells, the
                    // centres of tile 0 are 1.25, 3.75, 6.25 and 8.75, so a box from 0 to 6 on
                    // both axes opens 2 x 2 cells.
                    const float x = m_Origin[0] + tx * m_TileSize + (cx + 0.5f) * cell;
                    const float z = m_Origin[2] + tz * m_TileSize + (cz + 0.5f) * cell;
                    for (const Box& b : m_Boxes)
                        if (x >= b.minX && x <= b.maxX && z >= b.minZ && z <= b.maxZ)
                        {
                            spec.holes[size_t(cz * m_Cells + cx)] = false;
                            any = true;
                        }
                }
            for (const Link& l : m_Links)
                if (tileOf(l.start[0], m_Origin[0]) == tx && tileOf(l.start[2], m_Origin[2]) == tz)
                {
                    NavTestOffMeshLink link;
                    std::copy(l.start, l.start + 3, link.start);
                    std::copy(l.end, l.end + 3, link.end);
                    link.area = 0;
                    // A link ends in its own tile or in a neighbouring one,
                    // named by the side its end lies on.
                    const double ex = tileOf(l.end[0], m_Origin[0]), ez = tileOf(l.end[2], m_Origin[2]);
                    // Diagonal neighbours are accepted as well, since each axis may differ by one
                    // tile.
                    if (!(std::fabs(ex - tx) <= 1 && std::fabs(ez - tz) <= 1))
                    {
                        error = "a navigation link must end in its start's tile or a neighbouring one";
                        return false;
                    }
                    if (ex != tx || ez != tz)
                    {
                        // The bounds are this tile's square with a practically unlimited height,
                        // so an end far above or below the start still falls within the height
                        // range when the side is chosen.
                        const float lo[3] = {m_Origin[0] + tx * m_TileSize, -1e30f, m_Origin[2] + tz * m_TileSize};
                        const float hi[3] = {lo[0] + m_TileSize, 1e30f, lo[2] + m_TileSize};
                        link.endSide = uint8_t(ClassifyPointOutsideBounds(l.end, lo, hi));
                    }
                    spec.links.push_back(link);
                }
            if (any)
                specs.push_back(spec);
        }
    // The largest tile sets the polygon limit for the whole set: one per cell, one per link and
    // one more. A tile of 4 x 4 cells with 2 links counts 16 + 2 + 1 = 19.
    size_t maxPolys = 1;
    for (const NavTestTileSpec& s : specs)
        maxPolys = std::max(maxPolys, size_t(s.cells * s.cells) + s.links.size() + 1);
    NavMeshGridParams params = NavTestGridParams(int(specs.size()), int(maxPolys), m_TileSize);
    std::copy(m_Origin, m_Origin + 3, params.origin);
    // Smallest bit counts whose power of two reaches each limit: a limit of 19 needs 5 bits (32),
    // a limit of 3 needs 2 and a limit of 1 needs none.
    uint32_t polyBits = 0, tileBits = 0;
    while ((1u << polyBits) < uint32_t(params.maxPolygonsPerTile))
        ++polyBits;
    while ((1u << tileBits) < uint32_t(params.maxTileCount))
        ++tileBits;
    std::vector<NavTestTileSetEntry> entries;
    // Packs the tile's index above the polygon bits and a single one above the tile bits; the
    // polygon bits stay zero. With 5 polygon and 2 tile bits, tile 2 gets 128 + 64 = 192.
    for (size_t i = 0; i < specs.size(); ++i)
        entries.push_back({(1u << (polyBits + tileBits)) | (uint32_t(i) << polyBits), WriteNavTestTile(specs[i])});
    out = WriteNavTestTileSet(params, entries);
    return true;
}

bool NavMeshBake::WriteInto(TypeTreeValue& navMesh, std::string& error) const
{
    // The field must hold exactly one child that is an array. This is checked before baking, and
    // the bytes go to a local first, so a failure leaves the object untouched.
    TypeTreeValue* data = navMesh.FindChild("m_MeshData");
    TypeTreeValue* byteArray =
        data && data->children.size() == 1 && data->children[0].IsArray() ? &data->children[0] : nullptr;
    if (!byteArray)
    {
        error = "navigation mesh data goes to a NavMesh object";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!Bake(bytes, error))
        return false;
    // The resize has to come first, as the loop addresses one existing child per byte.
    ResizeArray(*byteArray, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        byteArray->children[i].bytes.assign(1, bytes[i]);
    return true;
}
