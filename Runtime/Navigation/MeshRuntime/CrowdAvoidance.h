/*
 * Holds the data layouts and interfaces for looking up neighbours by cell and for choosing a
 * velocity by sampling. Both classes are made by Create and released by Destroy. Each is filled
 * anew through Clear and its insert or add methods before it is queried, and both have fixed
 * limits beyond which further entries are dropped. AvoidanceSettings carries the weights and the
 * sampling density.
 */
#pragma once

#include <cstdint>

// A spatial hash of everything that moves in the crowd, and the velocity
// sampler that scores candidate velocities against neighbours and walls.

struct AvoidanceSettings
{
    // Share of the desired velocity used as the sampling centre; the rest of the maximum speed
    // becomes the radius.
    float bias;
    float desiredVelocityWeight;
    float currentVelocityWeight;
    float sideWeight;
    float timeToImpactWeight;
    // Longest impact time considered; must not be 0, as its inverse is taken.
    float horizon;
    // BuildPattern raises 0 divisions or rings to 1 and caps them at 32 and 4. A depth of 0 skips
    // scoring altogether.
    uint8_t divisions;
    uint8_t rings;
    uint8_t depth;

    void SetDefaults()
    {
        bias = 0.7f;
        desiredVelocityWeight = 0.2f;
        currentVelocityWeight = 0.1f;
        sideWeight = 0.8f;
        timeToImpactWeight = 1.0f;
        horizon = 2.0f;
        // Seven points on three rings plus the centre make 22 candidates, so three levels score at
        // most 66.
        divisions = 7;
        rings = 3;
        depth = 3;
    }
};

struct CrowdSpatialHashItem
{
    uint16_t id;
    // Index of the next item in the same bucket, with 0xFFFF ending the chain.
    uint16_t next;
    // Queries compare these with full integers, so cells must lie within the 16-bit signed range
    // to be found.
    int16_t cellX;
    int16_t cellY;
};

class CrowdSpatialHash
{
public:
    static CrowdSpatialHash* Create();
    static void Destroy(CrowdSpatialHash* hash);
    bool Allocate(int capacity);
    void Clear(float cellSizeX, float cellSizeZ);
    void InsertBounds(int id, float minX, float minZ, float maxX, float maxZ);
    int CollectInBounds(float minX, float minZ, float maxX, float maxZ, int* ids, int maximum, int directionFlags) const;
    // Counts one item per covered cell, so it can exceed the number of ids inserted.
    int GetItemCount() const { return m_ItemCount; }
    int GetCapacity() const { return m_ItemCapacity; }

private:
    CrowdSpatialHash() = default;
    ~CrowdSpatialHash();
    int Bucket(int x, int y) const
    {
        // The unsigned casts let negative cells wrap in a defined way before the mask picks a
        // bucket.
        return int((uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) & uint32_t(m_BucketCount - 1));
    }
    int CellX(float x) const;
    int CellZ(float z) const;

    float m_InvCellX = 1.0f;
    float m_InvCellZ = 1.0f;
    CrowdSpatialHashItem* m_Items = nullptr;
    int m_ItemCount = 0;
    int m_ItemCapacity = 0;
    uint16_t* m_Buckets = nullptr;
    int m_BucketCount = 0;
    // Lowest X and Z cell, then highest X and Z cell, of all inserts since the last Clear.
    int m_Bounds[4] = {65535, 65535, -65535, -65535};
};

// Swept bounds of a disc over two seconds of its velocity.
void SweptBounds(const float* position, const float* velocity, float radius, float& minX, float& minZ, float& maxX,
                 float& maxZ);

struct AvoidanceDisc
{
    float position[3];
    float velocity[3];
    float radius;
    float weight;
    float desiredVelocity[3];
    float direction[3];
    // Unit direction to the disc and its perpendicular, both filled by PrecomputeShapes rather
    // than AddDisc.
    float sideNormal[3];
};

struct AvoidanceWall
{
    float p[3];
    float q[3];
    uint8_t touching;
};

class VelocitySampler
{
public:
    // The pattern limit is the centre plus 4 rings of 32 points, so it has to change together with
    // the caps in BuildPattern.
    enum { kMaxDiscs = 8, kMaxWalls = 8, kMaxPatternPoints = 129 };
    static VelocitySampler* Create();
    static void Destroy(VelocitySampler* sampler);
    // Needed before shapes for another agent are added, since PickVelocity leaves the old ones in
    // place.
    void Clear() { m_DiscCount = m_WallCount = 0; }
    void AddDisc(const float* position, float radius, float weight, const float* velocity, const float* desiredVelocity);
    void AddWall(const float* p, const float* q);
    void PrecomputeShapes(const float* position, const float* desiredVelocity, float maxSpeed,
                          const AvoidanceSettings& settings);
    float ScoreCandidate(const float* candidate, const float* position, float radius, const float* velocity,
                         const float* desiredVelocity) const;
    int PickVelocity(const float* position, float radius, float maxSpeed, const float* velocity,
                     const float* desiredVelocity, float* newVelocity, const AvoidanceSettings& settings);
    int GetDiscCount() const { return m_DiscCount; }
    int GetWallCount() const { return m_WallCount; }

    // The sampling pattern: (0, 0) then rings of points; returns the count.
    static int BuildPattern(const float* desiredVelocity, const AvoidanceSettings& settings, float* pattern);

private:
    // Copied by PrecomputeShapes along with the two inverses, so ScoreCandidate sees the values of
    // the latest call.
    AvoidanceSettings m_Settings;
    float m_InvHorizon = 0.0f;
    float m_InvMaxSpeed = 0.0f;
    AvoidanceDisc m_Discs[kMaxDiscs];
    AvoidanceWall m_Walls[kMaxWalls];
    int m_DiscCount = 0;
    int m_WallCount = 0;
};
