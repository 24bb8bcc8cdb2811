#include "Runtime/Player/Utilities/WeldVertices.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint32_t PositionBucket(const WeldVector3& p, uint32_t tableMask)
{
    const uint32_t h = (Bits(p.x) + 11u * Bits(p.y) - 17u * Bits(p.z)) & 0x7fffffffu;
    return (h ^ (h >> 22) ^ (h >> 12)) & tableMask;
}

bool SamePosition(const WeldVector3& a, const WeldVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameInfluence(const WeldBoneInfluence& a, const WeldBoneInfluence& b)
{
    for (int k = 0; k < 4; ++k)
    {
        if (std::fabs(a.weight[k] - b.weight[k]) > 1e-6f || a.boneIndex[k] != b.boneIndex[k])
            return false;
    }
    return true;
}
} // namespace

bool WeldVertices(std::vector<WeldVector3>& positions, std::vector<WeldBoneInfluence>* boneInfluences,
                  std::vector<uint16_t>& indices)
{
    const size_t n = positions.size();
    // Influences that do not cover every vertex cannot be compared per
    // vertex: weld by position only rather than read past their end.
    if (boneInfluences && boneInfluences->size() != n)
    {
        ErrorString("WeldVertices: bone weights do not match the vertex count; welding by position only");
        boneInfluences = nullptr;
    }

    uint32_t tableSize = 1;
    while (tableSize < n)
        tableSize <<= 1;
    std::vector<int32_t> buckets(tableSize, -1);
    std::vector<int32_t> chain(n, -1);
    std::vector<uint32_t> remap(n);

    uint32_t kept = 0;
    for (size_t v = 0; v < n; ++v)
    {
        const WeldVector3 p = positions[v];
        const uint32_t bucket = PositionBucket(p, tableSize - 1);
        int32_t match = -1;
        for (int32_t u = buckets[bucket]; u != -1; u = chain[size_t(u)])
        {
            if (SamePosition(positions[size_t(u)], p) &&
                (!boneInfluences || SameInfluence((*boneInfluences)[size_t(u)], (*boneInfluences)[v])))
            {
                match = u;
                break;
            }
        }
        if (match >= 0)
        {
            remap[v] = uint32_t(match);
            continue;
        }
        remap[v] = kept;
        positions[kept] = p;
        if (boneInfluences)
            (*boneInfluences)[kept] = (*boneInfluences)[v];
        chain[kept] = buckets[bucket];
        buckets[bucket] = int32_t(kept);
        kept++;
    }

    if (kept == n)
        return false;
    positions.resize(kept);
    if (boneInfluences)
        boneInfluences->resize(kept);
    bool badIndex = false;
    for (uint16_t& index : indices)
    {
        if (index < n)
            index = uint16_t(remap[index]);
        else
            badIndex = true;
    }
    if (badIndex)
        ErrorString("WeldVertices: an index names no vertex and was left unchanged");
    return true;
}
