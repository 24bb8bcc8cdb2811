/*
 * Keeps particle properties in parallel arrays and moves particles between them, script records
 * and flat snapshots. An index means the same particle in every present array, so each operation
 * here has to treat all of them alike; the flags and the accumulator count tell which optional
 * arrays take part. The length of position serves as the particle count. Collision events are
 * written to one list, sorted by receiver and then queried from the other list once the two have
 * been swapped.
 */
#include "Runtime/Particles/ParticleArrays.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/Component.h"

namespace
{
// Raises the capacity to n first when it is too small, so the resize itself finds enough room.
template <class T> void ParticleArraysResize(dynamic_array<T>& a, uint32_t n)
{
    if (n > a.capacity())
        a.reserve(n);
    a.resize(n);
}

// Yields 0 when the object no longer exists or is not a component, so such a receiver matches no
// query for a nonzero ID.
int32_t ParticleArraysGameObjectOf(int32_t componentID)
{
    Object* o = FindObjectUnlocked(componentID);
    Korva::Component* c = o ? CastToClass<Korva::Component>(o) : nullptr;
    return c ? c->GetGameObjectInstanceID() : 0;
}

// Sizes the array to count, fills it and moves the caller's cursor on, so consecutive calls read
// consecutive arrays. With count 0 the memcpy is skipped, since data() of an empty array may be
// null.
template <class T> void ParticleArraysCopyIn(dynamic_array<T>& a, const char*& p, uint32_t count)
{
    a.resize(count);
    if (count)
        std::memcpy(a.data(), p, count * sizeof(T));
    p += count * sizeof(T);
}

// Counterpart of ParticleArraysCopyIn: it advances the cursor by the same number of bytes, which
// keeps the two in step.
template <class T> void ParticleArraysCopyOut(const dynamic_array<T>& a, char*& p, uint32_t count)
{
    if (count)
        std::memcpy(p, a.data(), count * sizeof(T));
    p += count * sizeof(T);
}
} // namespace

// Brings all events of one receiver together, which QueryByGameObject needs. It has to run before
// Swap, because it sorts the list still being written. The order among events of the same receiver
// is not kept.
void CollisionEventBuffer::SortWriting()
{
    dynamic_array<ParticleCollisionEvent>& list = m_Lists[m_Index];
    std::sort(list.begin(), list.end(),
              [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b)
              { return a.receiverInstanceID < b.receiverInstanceID; });
}

int CollisionEventBuffer::QueryByGameObject(int32_t gameObjectID, void* out, int max) const
{
    const dynamic_array<ParticleCollisionEvent>& list = Readable();
    char* dst = static_cast<char*>(out);
    size_t i = 0;
    // Finds the first event whose receiver belongs to the game object; if there is none, i ends at
    // the list size and the result is 0.
    while (i < list.size() && ParticleArraysGameObjectOf(list[i].receiverInstanceID) != gameObjectID)
        ++i;
    int copied = 0;
    for (; i < list.size() && copied < max; ++i)
    {
        // The copy covers one unbroken run and ends at the first receiver of another object.
        if (ParticleArraysGameObjectOf(list[i].receiverInstanceID) != gameObjectID)
            break;
        // Records are packed 40 bytes apart though an event takes 44, so the receiver ID at the
        // end is left out. The third record starts at byte 80, and out must have room for max * 40
        // bytes.
        std::memcpy(dst + size_t(copied) * 40, &list[i], 40);
        ++copied;
    }
    return copied;
}

// Sets every present array to the same length. An optional array that is switched off is left
// alone, so its length says nothing about the particle count.
void ParticleArrays::Resize(uint32_t n)
{
    ParticleArraysResize(position, n);
    ParticleArraysResize(velocity, n);
    ParticleArraysResize(animatedVelocity, n);
    ParticleArraysResize(rotation, n);
    ParticleArraysResize(size, n);
    ParticleArraysResize(color, n);
    ParticleArraysResize(randomSeed, n);
    ParticleArraysResize(lifetime, n);
    ParticleArraysResize(startLifetime, n);
    if (hasAngularVelocity)
        ParticleArraysResize(angularVelocity, n);
    if (hasAxisOfRotation)
        ParticleArraysResize(axisOfRotation, n);
    for (int k = 0; k < emitAccumulatorCount; ++k)
        ParticleArraysResize(emitAccumulator[k], n);
}

void ParticleArrays::AddParticle(const ParticleRecord& r)
{
    // The index must be read before Resize, which changes the count.
    const uint32_t i = GetCount();
    Resize(i + 1);
    position[i] = r.position;
    velocity[i] = r.velocity;
    // A new particle starts without curve velocity and, further down, with empty emit
    // accumulators; the record's values for these are not used.
    animatedVelocity[i] = Vector3f(0, 0, 0);
    rotation[i] = r.rotation;
    size[i] = r.size;
    color[i] = r.color;
    randomSeed[i] = r.randomSeed;
    lifetime[i] = r.lifetime;
    startLifetime[i] = r.startLifetime;
    if (hasAngularVelocity)
        angularVelocity[i] = r.angularVelocity;
    if (hasAxisOfRotation)
        axisOfRotation[i] = r.axisOfRotation;
    for (int k = 0; k < emitAccumulatorCount; ++k)
        emitAccumulator[k][i] = 0.0f;
}

// Overwrites particle i with the last one, which avoids shifting the arrays but changes the order.
// The count stays as it is, so the caller must shrink it: with 5 particles, killing 1 with last =
// 4 leaves the old particle 4 in both slots until Resize(4). A loop over the particles must look
// at slot i again, as it now holds another one.
void ParticleArrays::KillParticle(uint32_t i, uint32_t last)
{
    position[i] = position[last];
    velocity[i] = velocity[last];
    animatedVelocity[i] = animatedVelocity[last];
    rotation[i] = rotation[last];
    size[i] = size[last];
    color[i] = color[last];
    randomSeed[i] = randomSeed[last];
    lifetime[i] = lifetime[last];
    startLifetime[i] = startLifetime[last];
    if (hasAngularVelocity)
        angularVelocity[i] = angularVelocity[last];
    if (hasAxisOfRotation)
        axisOfRotation[i] = axisOfRotation[last];
    for (int k = 0; k < emitAccumulatorCount; ++k)
        emitAccumulator[k][i] = emitAccumulator[k][last];
}

// Any property added to the class must be swapped here as well, or two particles would end up with
// each other's values.
void ParticleArrays::SwapParticles(uint32_t i, uint32_t j)
{
    std::swap(position[i], position[j]);
    std::swap(velocity[i], velocity[j]);
    std::swap(animatedVelocity[i], animatedVelocity[j]);
    std::swap(rotation[i], rotation[j]);
    std::swap(size[i], size[j]);
    std::swap(color[i], color[j]);
    std::swap(randomSeed[i], randomSeed[j]);
    std::swap(lifetime[i], lifetime[j]);
    std::swap(startLifetime[i], startLifetime[j]);
    if (hasAngularVelocity)
        std::swap(angularVelocity[i], angularVelocity[j]);
    if (hasAxisOfRotation)
        std::swap(axisOfRotation[i], axisOfRotation[j]);
    for (int k = 0; k < emitAccumulatorCount; ++k)
        std::swap(emitAccumulator[k][i], emitAccumulator[k][j]);
}

void ParticleArrays::EnableAxisOfRotation()
{
    hasAxisOfRotation = true;
    // Clearing first gives every particle the default axis, also when the array holds old values.
    // Calling this again therefore discards the axes set so far.
    axisOfRotation.clear();
    axisOfRotation.resize(GetCount(), Vector3f(0, 1, 0));
}

void ParticleArrays::EnableAngularVelocity()
{
    // The flag makes the other methods resize and copy this array, so the array is brought to the
    // particle count right here.
    hasAngularVelocity = true;
    angularVelocity.clear();
    angularVelocity.resize(GetCount(), 0.0f);
}

void ParticleArrays::SetEmitAccumulatorCount(int k)
{
    // There are only two accumulator arrays, so the count is held to 0 to 2.
    k = std::max(0, std::min(k, 2));
    // Only newly enabled accumulators are zeroed: going from 1 to 2 keeps the values of the first.
    // Lowering the count leaves the old data in place, and it is cleared if that accumulator is
    // enabled again.
    for (int i = emitAccumulatorCount; i < k; ++i)
    {
        emitAccumulator[i].clear();
        emitAccumulator[i].resize(GetCount(), 0.0f);
    }
    emitAccumulatorCount = k;
}

void ParticleArrays::SetUsesCollisionEvents(bool flag)
{
    // Setting the same value again must not throw away events already collected.
    if (flag == usesCollisionEvents)
        return;
    usesCollisionEvents = flag;
    if (!flag)
        collisionEvents.Free();
}

// Does not resize: the arrays must already hold n particles. The axis and both accumulators are
// written without a check, so they have to be enabled beforehand; only the angular velocity may be
// absent.
void ParticleArrays::CopyFromRecords(const ParticleRecord* records, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const ParticleRecord& r = records[i];
        position[i] = r.position;
        velocity[i] = r.velocity;
        animatedVelocity[i] = r.animatedVelocity;
        axisOfRotation[i] = r.axisOfRotation;
        rotation[i] = r.rotation;
        if (hasAngularVelocity)
            angularVelocity[i] = r.angularVelocity;
        size[i] = r.size;
        color[i] = r.color;
        randomSeed[i] = r.randomSeed;
        lifetime[i] = r.lifetime;
        startLifetime[i] = r.startLifetime;
        emitAccumulator[0][i] = r.emitAccumulator[0];
        emitAccumulator[1][i] = r.emitAccumulator[1];
    }
}

// Has the same preconditions as CopyFromRecords. Without an angular velocity array the record's
// field keeps whatever the caller had in it.
void ParticleArrays::CopyToRecords(ParticleRecord* records, uint32_t n) const
{
    for (uint32_t i = 0; i < n; ++i)
    {
        ParticleRecord& r = records[i];
        r.position = position[i];
        r.velocity = velocity[i];
        r.animatedVelocity = animatedVelocity[i];
        r.axisOfRotation = axisOfRotation[i];
        r.rotation = rotation[i];
        if (hasAngularVelocity)
            r.angularVelocity = angularVelocity[i];
        r.size = size[i];
        r.color = color[i];
        r.randomSeed = randomSeed[i];
        r.lifetime = lifetime[i];
        r.startLifetime = startLifetime[i];
        r.emitAccumulator[0] = emitAccumulator[0][i];
        r.emitAccumulator[1] = emitAccumulator[1][i];
    }
}

// Writes all particles of s from slot at onwards, and this object must already have been resized
// to hold them: 3 particles at 10 fill slots 10 to 12. The optional arrays of this object decide
// what is written.
void ParticleArrays::CopyRange(const ParticleArrays& s, uint32_t at, bool withAxis, bool withAccumulators)
{
    const uint32_t n = s.GetCount();
    for (uint32_t k = 0; k < n; ++k)
    {
        const uint32_t i = at + k;
        position[i] = s.position[k];
        velocity[i] = s.velocity[k];
        animatedVelocity[i] = s.animatedVelocity[k];
        rotation[i] = s.rotation[k];
        if (hasAngularVelocity)
            angularVelocity[i] = s.hasAngularVelocity ? s.angularVelocity[k] : 0.0f;
        size[i] = s.size[k];
        color[i] = s.color[k];
        randomSeed[i] = s.randomSeed[k];
        lifetime[i] = s.lifetime[k];
        startLifetime[i] = s.startLifetime[k];
        if (withAxis && hasAxisOfRotation)
            axisOfRotation[i] = s.hasAxisOfRotation ? s.axisOfRotation[k] : Vector3f(0, 0, 1);
        // An accumulator the source does not have is set to 0, which also keeps the index within
        // the source's valid arrays.
        if (withAccumulators)
            for (int a = 0; a < emitAccumulatorCount; ++a)
                emitAccumulator[a][i] = a < s.emitAccumulatorCount ? s.emitAccumulator[a][k] : 0.0f;
    }
}

// Must add up exactly what CopyToSnapshot writes. The fixed properties take 60 bytes a particle;
// with angular velocity, axis and two accumulators it is 84.
size_t ParticleArrays::SnapshotBytes(uint32_t count, bool angular, bool axis, int accumulators)
{
    size_t per = 3 * sizeof(Vector3f) + sizeof(float) * 4 + sizeof(ColorRGBA32) + sizeof(uint32_t);
    if (angular)
        per += sizeof(float);
    if (axis)
        per += sizeof(Vector3f);
    per += size_t(accumulators) * sizeof(float);
    return per * count;
}

// The block carries neither a count nor flags, so whoever keeps it must remember them. It needs
// SnapshotBytes for the present count, flags and accumulator count.
void ParticleArrays::CopyToSnapshot(void* block) const
{
    char* p = static_cast<char*>(block);
    const uint32_t n = GetCount();
    ParticleArraysCopyOut(position, p, n);
    ParticleArraysCopyOut(velocity, p, n);
    ParticleArraysCopyOut(animatedVelocity, p, n);
    ParticleArraysCopyOut(rotation, p, n);
    if (hasAngularVelocity)
        ParticleArraysCopyOut(angularVelocity, p, n);
    ParticleArraysCopyOut(size, p, n);
    ParticleArraysCopyOut(color, p, n);
    ParticleArraysCopyOut(randomSeed, p, n);
    ParticleArraysCopyOut(lifetime, p, n);
    ParticleArraysCopyOut(startLifetime, p, n);
    if (hasAxisOfRotation)
        ParticleArraysCopyOut(axisOfRotation, p, n);
    for (int k = 0; k < emitAccumulatorCount; ++k)
        ParticleArraysCopyOut(emitAccumulator[k], p, n);
}

// The order of the arrays must mirror CopyToSnapshot line by line. The flags and accumulator count
// must be set as they were at saving time before this call, or each later array would be read from
// the wrong place; the lengths are set here.
void ParticleArrays::CopyFromSnapshot(const void* block, uint32_t count)
{
    const char* p = static_cast<const char*>(block);
    ParticleArraysCopyIn(position, p, count);
    ParticleArraysCopyIn(velocity, p, count);
    ParticleArraysCopyIn(animatedVelocity, p, count);
    ParticleArraysCopyIn(rotation, p, count);
    if (hasAngularVelocity)
        ParticleArraysCopyIn(angularVelocity, p, count);
    ParticleArraysCopyIn(size, p, count);
    ParticleArraysCopyIn(color, p, count);
    ParticleArraysCopyIn(randomSeed, p, count);
    ParticleArraysCopyIn(lifetime, p, count);
    ParticleArraysCopyIn(startLifetime, p, count);
    if (hasAxisOfRotation)
        ParticleArraysCopyIn(axisOfRotation, p, count);
    for (int k = 0; k < emitAccumulatorCount; ++k)
        ParticleArraysCopyIn(emitAccumulator[k], p, count);
}
