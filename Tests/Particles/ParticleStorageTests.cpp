/*
 * Checks the particle arrays and the collision event buffer directly, without stepping a system.
 * The arrays are parallel, one element per particle in each, and the tests follow them through
 * removal, growth, switching on optional arrays and conversion to and from flat records. Most
 * values are derived from the particle's index, so an element that ends up in the wrong slot can
 * be recognised.
 */
#include <cstring>

#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// Particle i gets x = i and seed 3 * i, so its origin can be read back after a move. The resize
// comes first because the loop writes by index. Optional arrays are left as they are.
void ParticleStorageFill(ParticleArrays& a, uint32_t n)
{
    a.Resize(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        a.position[i] = Vector3f(float(i), 0, 0);
        a.velocity[i] = Vector3f(0, float(i), 0);
        a.animatedVelocity[i] = Vector3f(0, 0, 0);
        a.rotation[i] = float(i);
        a.size[i] = 1.0f;
        a.color[i] = ColorRGBA32(uint8_t(i), 0, 0, 255);
        a.randomSeed[i] = i * 3;
        a.lifetime[i] = 1.0f;
        a.startLifetime[i] = 2.0f;
    }
}
} // namespace

TEST(ParticleArraysTest, KillingMovesTheLastParticleIntoTheSlot)
{
    ParticleArrays a;
    ParticleStorageFill(a, 5);
    // With five particles the last index is 4. Its data replaces slot 3, hence x = 4 and seed 4 *
    // 3 = 12 there, and the resize then drops the vacated tail. Order is not preserved by a
    // removal, so an index held across one may refer to another particle.
    a.KillParticle(3, 4);
    a.Resize(4);
    EXPECT_EQ(a.GetCount(), 4u);
    EXPECT_EQ(a.position[3].x, 4.0f);
    EXPECT_EQ(a.randomSeed[3], 12u);
    EXPECT_EQ(a.position[2].x, 2.0f);
}

TEST(ParticleArraysTest, OptionalArraysAreFilledWhenTurnedOn)
{
    ParticleArrays a;
    ParticleStorageFill(a, 3);
    a.EnableAxisOfRotation();
    a.EnableAngularVelocity();
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(a.axisOfRotation[i].y, 1.0f);
        EXPECT_EQ(a.angularVelocity[i], 0.0f);
    }
    a.SetEmitAccumulatorCount(2);
    a.emitAccumulator[0][1] = 5.0f;
    a.emitAccumulator[1][1] = 6.0f;
    a.SetEmitAccumulatorCount(1);
    a.SetEmitAccumulatorCount(2);
    // Only the array above the old count is zero-filled again.
    EXPECT_EQ(a.emitAccumulator[0][1], 5.0f);
    EXPECT_EQ(a.emitAccumulator[1][1], 0.0f);
    // Growing keeps every present array the same length.
    a.Resize(7);
    EXPECT_EQ(a.axisOfRotation.size(), 7u);
    EXPECT_EQ(a.angularVelocity.size(), 7u);
    EXPECT_EQ(a.emitAccumulator[1].size(), 7u);
}

TEST(ParticleArraysTest, RecordsRoundTripAndAddParticleClearsTheRest)
{
    ParticleArrays a;
    ParticleStorageFill(a, 2);
    a.EnableAxisOfRotation();
    a.EnableAngularVelocity();
    a.SetEmitAccumulatorCount(2);
    // Values other than the defaults make a field that is lost on the way to or from the records
    // show up in the comparison.
    a.angularVelocity[1] = 2.5f;
    a.emitAccumulator[1][1] = 0.25f;
    ParticleRecord out[2];
    // The comparison below covers whole records byte by byte, so both buffers start from zero;
    // bytes the copy does not write would otherwise be indeterminate.
    std::memset(out, 0, sizeof(out));
    a.CopyToRecords(out, 2);
    // Fixes the record's layout: adding, removing or reordering fields so that the size or this
    // offset changes fails here.
    EXPECT_EQ(ParticleRecord::Size(), 84);
    EXPECT_EQ(offsetof(ParticleRecord, startLifetime), 72u);
    ParticleArrays b;
    // The destination needs the same optional arrays as the source before copying, or their fields
    // would have nowhere to go and the second set of records would differ.
    b.EnableAxisOfRotation();
    b.EnableAngularVelocity();
    b.SetEmitAccumulatorCount(2);
    b.Resize(2);
    b.CopyFromRecords(out, 2);
    ParticleRecord again[2];
    std::memset(again, 0, sizeof(again));
    b.CopyToRecords(again, 2);
    EXPECT_EQ(std::memcmp(out, again, sizeof(out)), 0);

    ParticleRecord r = out[1];
    // The new particle lands at index 2. Its animated velocity starts at zero despite the 9s in
    // the record, while the angular velocity of 2.5 is taken over.
    r.animatedVelocity = Vector3f(9, 9, 9);
    b.AddParticle(r);
    EXPECT_EQ(b.GetCount(), 3u);
    EXPECT_EQ(b.animatedVelocity[2].x, 0.0f);
    EXPECT_EQ(b.emitAccumulator[0][2], 0.0f);
    EXPECT_EQ(b.angularVelocity[2], 2.5f);
}

TEST_F(ParticleTest, CollisionEventsAreQueriedByTheReceivingGameObject)
{
    Korva::GameObject* target = MakeGameObject("target");
    Korva::GameObject* other = MakeGameObject("other");
    const int32_t receiver = target->GetTransformPtr()->GetInstanceID();
    const int32_t foreign = other->GetTransformPtr()->GetInstanceID();
    ParticleArrays a;
    for (int i = 0; i < 5; ++i)
        a.collisionEvents.Append(
            ParticleCollisionEvent{Vector3f(float(i), 0, 0), Vector3f(0, 1, 0), Vector3f(), 77, receiver});
    a.collisionEvents.Append(ParticleCollisionEvent{Vector3f(), Vector3f(), Vector3f(), 78, foreign});
    // Appended events become readable with the swap; querying before it would miss them.
    a.collisionEvents.Swap();
    float records[10 * 10];
    std::memset(records, 0, sizeof(records));
    EXPECT_EQ(a.collisionEvents.ReadableSize(), 6);
    // Five events match, but the limit of 2 caps the result. The query takes a game object's ID
    // although the events store that of its transform, so the lookup has to go from component to
    // owner.
    EXPECT_EQ(a.collisionEvents.QueryByGameObject(target->GetInstanceID(), records, 2), 2);
    EXPECT_EQ(records[10], 1.0f); // the second record's point
    int32_t collider = 0;
    // A record is ten 4-byte values, so byte 36 is the tenth of the first record. It holds an
    // integer inside a float buffer, and copying the bytes reads it without a conversion.
    std::memcpy(&collider, reinterpret_cast<char*>(records) + 36, 4);
    EXPECT_EQ(collider, 77);
    EXPECT_EQ(a.collisionEvents.QueryByGameObject(MakeGameObject("none")->GetInstanceID(), records, 5), 0);
}
