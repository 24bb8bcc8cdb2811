#pragma once

#include <cmath>
#include <cstdint>
#include <sparsehash/dense_hash_map>

// Per particle system: the last hit found in a quantised cell for a coarse
// direction, so that particles crossing the same region the same way reuse
// it instead of querying the physics scene. Cells are four times taller than
// they are wide. Positions and directions are any vector type with x, y, z.
class ParticleCollisionCache
{
public:
    struct Hit
    {
        float values[4] = {0, 0, 0, 0};
    };

    ParticleCollisionCache();

    template <class Vector>
    bool Find(const Vector& position, const Vector& direction, Hit& hit, int32_t& identifier1, int32_t& identifier2,
              float cellSize) const
    {
        return FindKey(MakeKey(position.x, position.y, position.z, direction.x, direction.y, direction.z, cellSize),
                       hit, identifier1, identifier2);
    }

    // Stores (or overwrites) the entry; false only for the one cell whose key
    // the table reserves as its empty marker.
    template <class Vector>
    bool Insert(const Vector& position, const Vector& direction, const Hit& hit, int32_t identifier1,
                int32_t identifier2, float cellSize)
    {
        return InsertKey(MakeKey(position.x, position.y, position.z, direction.x, direction.y, direction.z, cellSize),
                         hit, identifier1, identifier2);
    }

    size_t GetEntryCount() const { return m_Map.size(); }

    static uint64_t MakeKey(float px, float py, float pz, float dx, float dy, float dz, float cellSize);
    static uint64_t KeyOfCell(int32_t x, int32_t y, int32_t z, int directionClass);
    static int32_t CellCoordinate(float value);
    static int DirectionClass(float dx, float dy, float dz);

private:
    struct Entry
    {
        Hit hit;
        int32_t identifier1 = 0;
        int32_t identifier2 = 0;
    };

    bool FindKey(uint64_t key, Hit& hit, int32_t& identifier1, int32_t& identifier2) const;
    bool InsertKey(uint64_t key, const Hit& hit, int32_t identifier1, int32_t identifier2);

    google::dense_hash_map<uint64_t, Entry> m_Map;
    uint64_t m_EmptyKey;
};
