#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

// One particle as it crosses to scripts: 84 bytes, no padding.
struct ParticleRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f axisOfRotation;
    float rotation;
    float angularVelocity;
    float size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float lifetime;
    float startLifetime;
    float emitAccumulator[2];

    static int Size() { return 84; }
};
static_assert(sizeof(ParticleRecord) == 84, "the script particle is 84 bytes");

// A collision of one particle: the first 40 bytes are what a script gets.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID; // the collider's rigid body, else the collider
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "event layout");

// Two event lists: one the collision module writes, the other readable by
// scripts and the message dispatch.
class CollisionEventBuffer
{
public:
    void Append(const ParticleCollisionEvent& e) { m_Lists[m_Index].push_back(e); }
    void Swap()
    {
        m_Index = (m_Index + 1) % 2;
        m_Lists[m_Index] = dynamic_array<ParticleCollisionEvent>(kMemDynamicArray);
    }
    void SortWriting();
    const dynamic_array<ParticleCollisionEvent>& Readable() const { return m_Lists[(m_Index + 1) % 2]; }
    const dynamic_array<ParticleCollisionEvent>& Writing() const { return m_Lists[m_Index]; }
    int ReadableSize() const { return int(Readable().size()); }
    void Free()
    {
        m_Lists[0] = dynamic_array<ParticleCollisionEvent>(kMemDynamicArray);
        m_Lists[1] = dynamic_array<ParticleCollisionEvent>(kMemDynamicArray);
    }
    // Copies up to max events (40 bytes each) of the readable list whose
    // receiver belongs to the game object; resolves receivers through the
    // object table without loading.
    int QueryByGameObject(int32_t gameObjectID, void* out40ByteRecords, int max) const;

private:
    dynamic_array<ParticleCollisionEvent> m_Lists[2] = {dynamic_array<ParticleCollisionEvent>(kMemDynamicArray),
                                                        dynamic_array<ParticleCollisionEvent>(kMemDynamicArray)};
    int32_t m_Index = 0;
};

// The live particles of a system as one array per property; a particle is
// an index. Optional arrays exist only while their flag (or accumulator
// count) says so.
class ParticleArrays
{
public:
    uint32_t GetCount() const { return uint32_t(position.size()); }
    void Resize(uint32_t n);
    void AddParticle(const ParticleRecord& record);
    void KillParticle(uint32_t i, uint32_t last);
    void SwapParticles(uint32_t i, uint32_t j);
    void EnableAxisOfRotation();
    void EnableAngularVelocity();
    void SetEmitAccumulatorCount(int k);
    void SetUsesCollisionEvents(bool flag);
    bool UsesCollisionEvents() const { return usesCollisionEvents; }
    void CopyFromRecords(const ParticleRecord* records, uint32_t n);
    void CopyToRecords(ParticleRecord* records, uint32_t n) const;
    void CopyRange(const ParticleArrays& source, uint32_t at, bool withAxis, bool withAccumulators);
    // The flat block holding every present array one after the other.
    static size_t SnapshotBytes(uint32_t count, bool angular, bool axis, int accumulators);
    void CopyToSnapshot(void* block) const;
    void CopyFromSnapshot(const void* block, uint32_t count);

    dynamic_array<Vector3f> position{kMemDynamicArray};
    dynamic_array<Vector3f> velocity{kMemDynamicArray};
    dynamic_array<Vector3f> animatedVelocity{kMemDynamicArray};
    dynamic_array<Vector3f> axisOfRotation{kMemDynamicArray};
    dynamic_array<float> rotation{kMemDynamicArray};
    dynamic_array<float> angularVelocity{kMemDynamicArray};
    dynamic_array<float> size{kMemDynamicArray};
    dynamic_array<ColorRGBA32> color{kMemDynamicArray};
    dynamic_array<uint32_t> randomSeed{kMemDynamicArray};
    dynamic_array<float> lifetime{kMemDynamicArray};
    dynamic_array<float> startLifetime{kMemDynamicArray};
    dynamic_array<float> emitAccumulator[2] = {dynamic_array<float>(kMemDynamicArray),
                                               dynamic_array<float>(kMemDynamicArray)};
    CollisionEventBuffer collisionEvents;
    bool hasAxisOfRotation = false;
    bool hasAngularVelocity = false;
    bool usesCollisionEvents = false;
    int32_t emitAccumulatorCount = 0;
};

// The normalised age of a particle; a particle born without lifetime counts
// as at the end of its life rather than dividing 0 by 0.
inline float ParticleNormalizedAge(float startLifetime, float lifetime)
{
    if (!(startLifetime > 0.0f))
        return 1.0f;
    return (startLifetime - lifetime) / startLifetime;
}
