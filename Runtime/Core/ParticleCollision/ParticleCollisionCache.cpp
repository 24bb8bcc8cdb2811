/*
 * Turns a position and direction into a 64-bit key and keeps the last hit stored under it in a
 * hash table. The position becomes a cell and the direction one of six classes, so storing and
 * finding a hit must use the same cellSize. One key marks empty slots and is refused by both.
 */
#include "Runtime/Core/ParticleCollision/ParticleCollisionCache.h"

#include <cstring>
#include <limits>

#include "Runtime/Core/Utilities/Hash.h"

namespace
{
const uint64_t kCellHashSeed = 0xdeadbeef186726feull;
} // namespace

// floor puts -0.5 in cell -1, apart from 0.5 in cell 0. Out-of-range values are clamped because
// converting them to int32_t is undefined.
int32_t ParticleCollisionCache::CellCoordinate(float value)
{
    float cell = std::floor(value);
    if (std::isnan(cell))
        return 0;
    if (cell >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (cell <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(cell);
}

// Picks the dominant axis and its sign: (0, -9, 2) gives 3. Ties favour x, then y; a zero vector
// gives 1.
int ParticleCollisionCache::DirectionClass(float dx, float dy, float dz)
{
    float ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
    if (ax >= ay && ax >= az)
        return dx > 0 ? 0 : 1;
    if (ay >= az)
        return dy > 0 ? 2 : 3;
    return dz > 0 ? 4 : 5;
}

uint64_t ParticleCollisionCache::KeyOfCell(int32_t x, int32_t y, int32_t z, int directionClass)
{
    int32_t cell[3] = {x, y, z};
    // The class, 0 to 5, changes only the low three bits, so one cell's six directions get
    // distinct keys.
    return ComputeMurmurHash64A(cell, sizeof(cell), kCellHashSeed) ^ uint64_t(uint32_t(directionClass));
}

uint64_t ParticleCollisionCache::MakeKey(float px, float py, float pz, float dx, float dy, float dz, float cellSize)
{
    return KeyOfCell(CellCoordinate(px / cellSize), CellCoordinate(py / (4 * cellSize)), CellCoordinate(pz / cellSize),
                     DirectionClass(dx, dy, dz));
}

ParticleCollisionCache::ParticleCollisionCache()
{
    const int32_t maxCell = std::numeric_limits<int32_t>::max();
    m_EmptyKey = KeyOfCell(maxCell, maxCell, maxCell, 0);
    // dense_hash_map requires its empty key before any insertion or lookup.
    m_Map.set_empty_key(m_EmptyKey);
    // No deleted key: entries are never erased one by one, and reserving one
    // would make a real cell (the origin's) impossible to store.
}

bool ParticleCollisionCache::FindKey(uint64_t key, Hit& hit, int32_t& identifier1, int32_t& identifier2) const
{
    if (key == m_EmptyKey)
        return false;
    auto it = m_Map.find(key);
    if (it == m_Map.end())
        return false;
    hit = it->second.hit;
    identifier1 = it->second.identifier1;
    identifier2 = it->second.identifier2;
    return true;
}

bool ParticleCollisionCache::InsertKey(uint64_t key, const Hit& hit, int32_t identifier1, int32_t identifier2)
{
    if (key == m_EmptyKey)
        return false;
    Entry& entry = m_Map[key];
    entry.hit = hit;
    entry.identifier1 = identifier1;
    entry.identifier2 = identifier2;
    return true;
}
