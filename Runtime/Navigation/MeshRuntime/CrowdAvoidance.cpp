/*
 * Finds a crowd agent's neighbours and picks a velocity that steers around them. The spatial hash
 * is cleared with a cell size, filled with bounds and then queried for ids. The sampler is handed
 * discs and walls, after which PickVelocity precomputes per-shape data, lays a ring pattern around
 * the desired velocity and refines towards the candidate with the lowest penalty. The two classes
 * do not call each other; the caller carries neighbours from one to the other.
 */
#include "Runtime/Navigation/MeshRuntime/CrowdAvoidance.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"

CrowdSpatialHash* CrowdSpatialHash::Create()
{
    // The object is built inside a NavMemAlloc block, so Destroy has to run the destructor by hand
    // and return the block through NavMemFree rather than delete.
    void* block = NavMemAlloc(sizeof(CrowdSpatialHash));
    return block ? new (block) CrowdSpatialHash() : nullptr;
}

void CrowdSpatialHash::Destroy(CrowdSpatialHash* hash)
{
    if (!hash)
        return;
    hash->~CrowdSpatialHash();
    NavMemFree(hash);
}

CrowdSpatialHash::~CrowdSpatialHash()
{
    NavMemFree(m_Items);
    NavMemFree(m_Buckets);
}

bool CrowdSpatialHash::Allocate(int capacity)
{
    // Item indices are 16 bits and 0xFFFF ends a chain. With at most 65535 items the highest index
    // is 65534, which leaves the end mark free.
    if (capacity > 65535)
        capacity = 65535;
    if (capacity < 1)
        capacity = 1;
    // Bucket masks with the count minus one, so the count must be a power of two: capacity 100
    // gives 128 buckets.
    int buckets = 1;
    while (buckets < capacity)
        buckets <<= 1;
    CrowdSpatialHashItem* items =
        static_cast<CrowdSpatialHashItem*>(NavMemRealloc(m_Items, sizeof(CrowdSpatialHashItem) * size_t(capacity)));
    if (!items)
        return false;
    // Stored at once, since the old block may be gone after the reallocation even if the next one
    // fails.
    m_Items = items;
    uint16_t* heads = static_cast<uint16_t*>(NavMemRealloc(m_Buckets, sizeof(uint16_t) * size_t(buckets)));
    if (!heads)
        return false;
    m_Buckets = heads;
    m_ItemCapacity = capacity;
    m_BucketCount = buckets;
    Clear(1.0f, 1.0f);
    return true;
}

// Must run before each new fill, because stored cells depend on the cell size. Both sizes must be
// non-zero.
void CrowdSpatialHash::Clear(float cellSizeX, float cellSizeZ)
{
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = 0xFFFF;
    m_ItemCount = 0;
    // Inverted bounds mark the hash as empty: the first insert replaces them, and a query before
    // that finds no overlap and returns 0.
    m_Bounds[0] = m_Bounds[1] = 65535;
    m_Bounds[2] = m_Bounds[3] = -65535;
    m_InvCellX = 1.0f / cellSizeX;
    m_InvCellZ = 1.0f / cellSizeZ;
}

int CrowdSpatialHash::CellX(float x) const
{
    // Rounding down rather than towards zero keeps cells equally wide around the origin: -0.5
    // falls in cell -1, not 0.
    return int(std::floor(x * m_InvCellX));
}

int CrowdSpatialHash::CellZ(float z) const
{
    return int(std::floor(z * m_InvCellZ));
}

// Adds one item for each covered cell. With a cell size of 2, a span from 1 to 5 covers cells 0 to
// 2 on that axis. Once the items run out, the remaining cells are left without this id.
void CrowdSpatialHash::InsertBounds(int id, float minX, float minZ, float maxX, float maxZ)
{
    const int x0 = CellX(minX), y0 = CellZ(minZ), x1 = CellX(maxX), y1 = CellZ(maxZ);
    m_Bounds[0] = x0 < m_Bounds[0] ? x0 : m_Bounds[0];
    m_Bounds[1] = y0 < m_Bounds[1] ? y0 : m_Bounds[1];
    m_Bounds[2] = x1 > m_Bounds[2] ? x1 : m_Bounds[2];
    m_Bounds[3] = y1 > m_Bounds[3] ? y1 : m_Bounds[3];
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            if (m_ItemCount >= m_ItemCapacity)
                return;
            const int bucket = Bucket(x, y);
            CrowdSpatialHashItem& item = m_Items[m_ItemCount];
            item.id = uint16_t(id);
            // New items go to the head of the bucket's chain, so the old head must be read before
            // it is replaced.
            item.next = m_Buckets[bucket];
            item.cellX = int16_t(x);
            item.cellY = int16_t(y);
            m_Buckets[bucket] = uint16_t(m_ItemCount++);
        }
}

// Gathers distinct ids from the overlapped cells, up to maximum. The direction flags reverse the
// walk, 1 for X and 2 for Z, which decides who is found first when the limit cuts the list short.
int CrowdSpatialHash::CollectInBounds(float minX, float minZ, float maxX, float maxZ, int* ids, int maximum,
                                      int directionFlags) const
{
    int x0 = CellX(minX), y0 = CellZ(minZ), x1 = CellX(maxX), y1 = CellZ(maxZ);
    // Clamping to the filled area avoids walking empty cells when the query is much larger than
    // the crowd.
    x0 = x0 > m_Bounds[0] ? x0 : m_Bounds[0];
    y0 = y0 > m_Bounds[1] ? y0 : m_Bounds[1];
    x1 = x1 < m_Bounds[2] ? x1 : m_Bounds[2];
    y1 = y1 < m_Bounds[3] ? y1 : m_Bounds[3];
    int n = 0;
    if (x0 > x1 || y0 > y1 || maximum <= 0)
        return 0;
    // An id inserted once has a single item per cell, so one cell needs no duplicate check.
    if (x0 == x1 && y0 == y1)
    {
        for (uint16_t i = m_Buckets[Bucket(x0, y0)]; i != 0xFFFF && n < maximum; i = m_Items[i].next)
            if (m_Items[i].cellX == x0 && m_Items[i].cellY == y0)
                ids[n++] = m_Items[i].id;
        return n;
    }
    const int rows = y1 - y0 + 1, cols = x1 - x0 + 1;
    for (int r = 0; r < rows; ++r)
    {
        const int y = (directionFlags & 2) ? y1 - r : y0 + r;
        for (int c = 0; c < cols; ++c)
        {
            const int x = (directionFlags & 1) ? x1 - c : x0 + c;
            for (uint16_t i = m_Buckets[Bucket(x, y)]; i != 0xFFFF; i = m_Items[i].next)
            {
                const CrowdSpatialHashItem& item = m_Items[i];
                // Different cells can share a bucket, so the stored cell has to match as well.
                if (item.cellX != x || item.cellY != y)
                    continue;
                bool seen = false;
                // An id spanning several cells turns up once in each of them; the scan over the
                // results so far keeps one.
                for (int k = 0; k < n && !seen; ++k)
                    seen = ids[k] == item.id;
                if (seen)
                    continue;
                ids[n++] = item.id;
                if (n >= maximum)
                    return n;
            }
        }
    }
    return n;
}

void SweptBounds(const float* p, const float* v, float r, float& minX, float& minZ, float& maxX, float& maxZ)
{
    // With position 1, velocity 3 and radius 0.5 on one axis, the end point is 7 and the bounds
    // are 0.5 to 7.5. A negative velocity puts the end point on the low side, hence the
    // comparisons.
    const float ex = p[0] + 2.0f * v[0], ez = p[2] + 2.0f * v[2];
    minX = (p[0] < ex ? p[0] : ex) - r;
    minZ = (p[2] < ez ? p[2] : ez) - r;
    maxX = (p[0] > ex ? p[0] : ex) + r;
    maxZ = (p[2] > ez ? p[2] : ez) + r;
}

VelocitySampler* VelocitySampler::Create()
{
    void* block = NavMemAlloc(sizeof(VelocitySampler));
    return block ? new (block) VelocitySampler() : nullptr;
}

void VelocitySampler::Destroy(VelocitySampler* sampler)
{
    if (!sampler)
        return;
    sampler->~VelocitySampler();
    NavMemFree(sampler);
}

void VelocitySampler::AddDisc(const float* position, float radius, float weight, const float* velocity,
                              const float* desiredVelocity)
{
    // Discs beyond the limit are ignored, so callers should add the most important neighbours
    // first.
    if (m_DiscCount >= kMaxDiscs)
        return;
    AvoidanceDisc& d = m_Discs[m_DiscCount++];
    NavVecCopy(d.position, position);
    NavVecCopy(d.velocity, velocity);
    NavVecCopy(d.desiredVelocity, desiredVelocity);
    d.radius = radius;
    d.weight = weight;
}

void VelocitySampler::AddWall(const float* p, const float* q)
{
    if (m_WallCount >= kMaxWalls)
        return;
    AvoidanceWall& w = m_Walls[m_WallCount++];
    NavVecCopy(w.p, p);
    NavVecCopy(w.q, q);
    w.touching = 0;
}

void VelocitySampler::PrecomputeShapes(const float* position, const float* desiredVelocity, float maxSpeed,
                                       const AvoidanceSettings& settings)
{
    for (int i = 0; i < m_DiscCount; ++i)
    {
        AvoidanceDisc& d = m_Discs[i];
        NavVecSub(d.direction, d.position, position);
        // Coincident centres have no direction; a fixed X axis avoids dividing by zero below.
        if (NavVecLenSqr(d.direction) < 0.00001f)
            d.direction[0] = 1.0f;
        const float len = NavVecLen(d.direction);
        NavVecScale(d.direction, d.direction, 1.0f / len);
        float dv[3];
        NavVecSub(dv, d.desiredVelocity, desiredVelocity);
        // Chooses which perpendicular is penalised, from the difference in desired velocities. For
        // direction (1, 0, 0), equal velocities give the normal (0, 0, 1), and a difference of (0,
        // 0, -1) gives (0, 0, -1).
        if (d.direction[2] * dv[0] - d.direction[0] * dv[2] < 0.01f)
            NavVecSet(d.sideNormal, -d.direction[2], 0.0f, d.direction[0]);
        else
            NavVecSet(d.sideNormal, d.direction[2], 0.0f, -d.direction[0]);
    }
    for (int i = 0; i < m_WallCount; ++i)
    {
        float t;
        // Touching means within 0.01 units, as the distance is squared.
        m_Walls[i].touching = PointSegmentDistanceSqrXZ(position, m_Walls[i].p, m_Walls[i].q, t) < 0.0001f ? 1 : 0;
    }
    m_Settings = settings;
    m_InvHorizon = 1.0f / settings.horizon;
    m_InvMaxSpeed = 1.0f / maxSpeed;
}

// Returns a penalty, lower being better, from the deviation from desired and current velocity, the
// side of passing and the time to impact. Relies on PrecomputeShapes having run for the same
// agent.
float VelocitySampler::ScoreCandidate(const float* candidate, const float* position, float radius,
                                      const float* velocity, const float* desiredVelocity) const
{
    float side = 0.0f;
    float t = m_Settings.horizon;
    for (int i = 0; i < m_DiscCount; ++i)
    {
        const AvoidanceDisc& d = m_Discs[i];
        // The weight blends the agent's velocity with the disc's: at 0.5, velocities 2 and 4 give
        // 3 to subtract from the candidate; at 1 the disc's velocity is used alone.
        const float rel[2] = {candidate[0] - (velocity[0] + (d.velocity[0] - velocity[0]) * d.weight),
                              candidate[2] - (velocity[2] + (d.velocity[2] - velocity[2]) * d.weight)};
        float s0 = 0.5f + 0.5f * (d.direction[0] * rel[0] + d.direction[2] * rel[1]);
        const float s1 = 2.0f * (d.sideNormal[0] * rel[0] + d.sideNormal[2] * rel[1]);
        s0 = s0 < s1 ? s0 : s1;
        side += s0 < 0.0f ? 0.0f : (s0 > 1.0f ? 1.0f : s0);
        const float relSqr = rel[0] * rel[0] + rel[1] * rel[1];
        if (relSqr >= 0.0001f)
        {
            const float s[2] = {d.position[0] - position[0], d.position[2] - position[2]};
            const float r = radius + d.radius;
            // Solves for when the distance between centres equals the summed radii. With offset 5,
            // radii sum 1 and relative speed 2, b is 10, c is 24 and the first contact t0 is 2.
            const float b = rel[0] * s[0] + rel[1] * s[1];
            const float c = s[0] * s[0] + s[1] * s[1] - r * r;
            const float disc = b * b - relSqr * c;
            if (disc >= 0.0f)
            {
                const float root = std::sqrt(disc);
                float t0 = (b - root) / relSqr;
                const float t1 = (b + root) / relSqr;
                // Opposite signs mean the discs already overlap. With offset 1, radii sum 2 and
                // speed 1 inwards, t0 goes from -1 to 0.5; moving outwards it goes from -3 to 1.5,
                // so leaving costs less.
                if (t0 < 0.0f && t1 > 0.0f)
                    t0 = -0.5f * t0;
                if (t0 >= 0.0f && t0 < t)
                    t = t0;
            }
        }
    }
    if (m_DiscCount > 0)
        side /= float(m_DiscCount);
    float w = m_Settings.horizon;
    for (int i = 0; i < m_WallCount; ++i)
    {
        const AvoidanceWall& wall = m_Walls[i];
        const float e[2] = {wall.q[0] - wall.p[0], wall.q[2] - wall.p[2]};
        if (wall.touching)
        {
            // Beside a touched wall only candidates on one side of its p to q line pass; the
            // others, zero velocity included, count as immediate impact. Nothing can go below 0,
            // so the loop stops.
            if (e[1] * candidate[0] - e[0] * candidate[2] <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            continue;
        }
        const float d = candidate[2] * e[0] - candidate[0] * e[1];
        if (std::fabs(d) < 0.000001f)
            continue;
        const float g[2] = {position[0] - wall.p[0], position[2] - wall.p[2]};
        // Here h is the time at which the candidate's path meets the wall's line and s the
        // fraction along the wall; outside 0 to 1 the path misses it.
        const float h = (e[1] * g[0] - e[0] * g[1]) / d;
        if (h < 0.0f)
            continue;
        const float s = (candidate[2] * g[0] - candidate[0] * g[1]) / d;
        if (s < 0.0f || s > 1.0f)
            continue;
        w = w < h ? w : h;
    }
    // Wall times count double, so a wall 0.5 away in time weighs like a disc at 1.
    t = t < 2.0f * w ? t : 2.0f * w;
    const float dv[2] = {candidate[0] - desiredVelocity[0], candidate[2] - desiredVelocity[2]};
    const float cv[2] = {candidate[0] - velocity[0], candidate[2] - velocity[2]};
    // The 0.1 keeps the impact term finite: with weight 1 it is 10 at time 0 and about 0.91 at the
    // full horizon.
    return m_Settings.desiredVelocityWeight * std::sqrt(dv[0] * dv[0] + dv[1] * dv[1]) * m_InvMaxSpeed +
           m_Settings.currentVelocityWeight * std::sqrt(cv[0] * cv[0] + cv[1] * cv[1]) * m_InvMaxSpeed +
           m_Settings.sideWeight * side + m_Settings.timeToImpactWeight / (0.1f + t * m_InvHorizon);
}

// Writes the centre, then rings from the outside in, starting along the desired direction. Three
// rings have radii 1, 2/3 and 1/3; every second ring is turned by half a step to fill the gaps.
int VelocitySampler::BuildPattern(const float* desiredVelocity, const AvoidanceSettings& settings, float* pattern)
{
    int n = settings.divisions ? settings.divisions : 1;
    n = n > 32 ? 32 : n;
    int m = settings.rings ? settings.rings : 1;
    m = m > 4 ? 4 : m;
    int count = 0;
    pattern[count * 2] = 0.0f;
    pattern[count * 2 + 1] = 0.0f;
    ++count;
    const float a0 = std::atan2(desiredVelocity[2], desiredVelocity[0]);
    const float da = 2.0f * 3.14159265f / float(n);
    for (int j = 0; j < m; ++j)
    {
        const float r = float(m - j) / float(m);
        const float start = a0 + ((j & 1) ? 0.5f * da : 0.0f);
        for (int i = 0; i < n; ++i)
        {
            const float a = start + float(i) * da;
            pattern[count * 2] = std::cos(a) * r;
            pattern[count * 2 + 1] = std::sin(a) * r;
            ++count;
        }
    }
    return count;
}

// Returns the number of candidates scored, 0 when no sampling was needed. The result is zeroed
// before the inputs are read, so newVelocity must not share memory with them.
int VelocitySampler::PickVelocity(const float* position, float radius, float maxSpeed, const float* velocity,
                                  const float* desiredVelocity, float* newVelocity, const AvoidanceSettings& settings)
{
    if (m_DiscCount == 0 && m_WallCount == 0)
    {
        NavVecCopy(newVelocity, desiredVelocity);
        return 0;
    }
    NavVecSet(newVelocity, 0, 0, 0);
    if (maxSpeed < 0.00001f)
        return 0;
    PrecomputeShapes(position, desiredVelocity, maxSpeed, settings);
    float pattern[kMaxPatternPoints * 2];
    const int points = BuildPattern(desiredVelocity, settings, pattern);
    // Bias shifts the pattern towards the desired velocity and shrinks it by the same share. At
    // 0.7 with a desired and maximum speed of 3.5, the centre is 2.45 and the radius 1.05, so the
    // outer ring just reaches 3.5.
    float centre[3] = {desiredVelocity[0] * settings.bias, 0.0f, desiredVelocity[2] * settings.bias};
    float sampleRadius = maxSpeed * (1.0f - settings.bias);
    if (settings.depth == 0)
    {
        NavVecCopy(newVelocity, centre);
        return 0;
    }
    // The small margin lets candidates exactly at maximum speed survive rounding.
    const float limitSqr = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    int scored = 0;
    float best[3] = {0, 0, 0};
    for (int level = 0; level < settings.depth; ++level)
    {
        NavVecSet(best, 0, 0, 0);
        float lowest = FLT_MAX;
        for (int i = 0; i < points; ++i)
        {
            const float candidate[3] = {centre[0] + pattern[i * 2] * sampleRadius, 0.0f,
                                        centre[2] + pattern[i * 2 + 1] * sampleRadius};
            if (candidate[0] * candidate[0] + candidate[2] * candidate[2] > limitSqr)
                continue;
            const float penalty = ScoreCandidate(candidate, position, radius, velocity, desiredVelocity);
            ++scored;
            if (penalty < lowest)
            {
                lowest = penalty;
                NavVecCopy(best, candidate);
            }
        }
        // The next level scores this point again as its centre, so restarting the search for the
        // lowest penalty does not lose it. Halving the radius refines around it.
        NavVecCopy(centre, best);
        sampleRadius *= 0.5f;
    }
    NavVecCopy(newVelocity, best);
    return scored;
}
