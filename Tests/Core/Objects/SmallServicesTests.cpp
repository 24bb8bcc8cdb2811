/*
 * Covers a handful of small services: an id allocator with a free list, a collision cache keyed by
 * cell and direction class, the cursor registry, the module interface slots and the color space
 * query. The allocator and cache tests work on local objects. The cursor and module tests change
 * process-wide state instead, so they put it back at the end for the tests that run after them.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include <cmath>

#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Cursor/CursorRegistry.h"
#include "Runtime/Core/IDAllocator/IDAllocator.h"
#include "Runtime/Core/ParticleCollision/ParticleCollisionCache.h"

TEST(IDAllocatorTest, HandsOutFromOneAndReusesTheLastFreedFirst)
{
    IDAllocator ids;
    EXPECT_EQ(ids.Allocate(), 1);
    EXPECT_EQ(ids.Allocate(), 2);
    EXPECT_EQ(ids.Allocate(), 3);
    // Freed as 2, then 1, so they come back as 1, then 2. Only when the free list is empty does
    // the next new id, 4, appear.
    ids.Free(2);
    ids.Free(1);
    EXPECT_EQ(ids.Allocate(), 1);
    EXPECT_EQ(ids.Allocate(), 2);
    EXPECT_EQ(ids.Allocate(), 4);
}

TEST(IDAllocatorTest, OutOfRangeIDsAreRefusedAndClearStartsOver)
{
    IDAllocator ids;
    ids.Allocate();
    {
        LogCapture log;
        ids.Free(0);
        ids.Free(-3);
        // Only id 1 has been given out, so 50 is refused for being too high, just as 0 and -3 are
        // for being too low.
        ids.Free(50);
        EXPECT_EQ(log.Count("was never handed out"), 3u);
    }
    // Had a refused id entered the free list, it would come out here instead of 2.
    EXPECT_EQ(ids.Allocate(), 2);
    ids.Clear();
    EXPECT_EQ(ids.Allocate(), 1);
    EXPECT_EQ(ids.Allocate(), 2);
}

TEST(IDAllocatorTest, FreeingAnIDTwiceIsRefusedAndKeepsTheFreeList)
{
    IDAllocator ids;
    EXPECT_EQ(ids.Allocate(), 1);
    EXPECT_EQ(ids.Allocate(), 2);
    ids.Free(2);
    {
        LogCapture log;
        ids.Free(2);
        EXPECT_EQ(log.Count("id 2 is already free"), 1u);
    }
    // A looped free list would hand 2 out again and again.
    EXPECT_EQ(ids.Allocate(), 2);
    EXPECT_EQ(ids.Allocate(), 3);
    EXPECT_EQ(ids.Allocate(), 4);
    // Freed and handed out again, the id can be freed once more.
    ids.Free(3);
    EXPECT_EQ(ids.Allocate(), 3);
}

namespace
{
struct V
{
    float x, y, z;
};
} // namespace

TEST(ParticleCollisionCacheTest, CellsAreFourTimesTallerThanWide)
{
    ParticleCollisionCache cache;
    const float s = 1.0f;
    V right{1, 0, 0};
    // At size 1 a cell spans 1 in x and z but 4 in y, so heights 3.9 and 0.1 share a cell and 4.1
    // is in the next one.
    EXPECT_EQ(ParticleCollisionCache::MakeKey(0.2f, 3.9f, 0.7f, 1, 0, 0, s),
              ParticleCollisionCache::MakeKey(0.9f, 0.1f, 0.1f, 1, 0, 0, s));
    EXPECT_NE(ParticleCollisionCache::MakeKey(0.2f, 3.9f, 0.7f, 1, 0, 0, s),
              ParticleCollisionCache::MakeKey(0.2f, 4.1f, 0.7f, 1, 0, 0, s));
    // Rounds down and not towards zero, otherwise the cells on both sides of the origin would
    // merge.
    EXPECT_EQ(ParticleCollisionCache::CellCoordinate(-0.5f), -1);
    // Values beyond the int32 range stop at its limits and NaN becomes 0, since C++ leaves a
    // direct cast of them undefined.
    EXPECT_EQ(ParticleCollisionCache::CellCoordinate(1e20f), 2147483647);
    EXPECT_EQ(ParticleCollisionCache::CellCoordinate(-1e20f), -2147483647 - 1);
    EXPECT_EQ(ParticleCollisionCache::CellCoordinate(std::nanf("")), 0);

    // The origin's cell in direction class 0 is an ordinary cell.
    ParticleCollisionCache::Hit hit;
    hit.values[0] = 3;
    EXPECT_TRUE(cache.Insert(V{0.5f, 0.5f, 0.5f}, right, hit, 7, 9, s));
    ParticleCollisionCache::Hit out;
    int32_t a = 0, b = 0;
    // Another point of the same cell, and a direction that is also mostly +x, so the stored hit is
    // found.
    EXPECT_TRUE(cache.Find(V{0.1f, 2.0f, 0.9f}, V{2, 1, 0}, out, a, b, s));
    EXPECT_EQ(out.values[0], 3);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    EXPECT_FALSE(cache.Find(V{0.1f, 2.0f, 0.9f}, V{-1, 0, 0}, out, a, b, s));
}

TEST(ParticleCollisionCacheTest, DirectionClassesAndOverwrite)
{
    // The class comes from the longest axis and its sign: 0 and 1 for x, 2 and 3 for y, 4 and 5
    // for z. A tie between x and y goes to x, and the zero vector ends up in class 1.
    struct Case
    {
        V d;
        int expected;
    } cases[] = {{{1, 1, 0}, 0}, {{1, 0.5f, 0}, 0}, {{-1, 0, 0}, 1}, {{0, 0, 0}, 1},
                 {{0, 3, 1}, 2}, {{0, -3, 1}, 3},   {{0, 0, 2}, 4},  {{0, 0, -2}, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(ParticleCollisionCache::DirectionClass(c.d.x, c.d.y, c.d.z), c.expected);

    ParticleCollisionCache cache;
    ParticleCollisionCache::Hit first, second;
    first.values[1] = 1;
    second.values[1] = 2;
    cache.Insert(V{5, 5, 5}, V{0, 1, 0}, first, 1, 1, 2.0f);
    // At size 2, x and z of 5 and 5.5 both fall in cell 2, and y of 5 and 6 in the cell from 0 to
    // 8. The second hit therefore replaces the first.
    cache.Insert(V{5.5f, 6, 5.5f}, V{0, 1, 0}, second, 2, 2, 2.0f);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    ParticleCollisionCache::Hit out;
    int32_t a = 0, b = 0;
    ASSERT_TRUE(cache.Find(V{5, 5, 5}, V{0, 1, 0}, out, a, b, 2.0f));
    EXPECT_EQ(out.values[1], 2);
    EXPECT_EQ(a, 2);
    // The one key the table reserves is refused instead of corrupting it.
    V far{1e30f, 1e30f, 1e30f};
    // All three coordinates stop at 2147483647, which together with direction class 0 makes up the
    // reserved key.
    EXPECT_FALSE(cache.Insert(far, V{1, 0, 0}, first, 0, 0, 1.0f));
    EXPECT_FALSE(cache.Find(far, V{1, 0, 0}, out, a, b, 1.0f));
}

namespace
{
uint32_t DeviceIDOfTexture(Object* texture)
{
    // Gives each texture its own device id, distinct from its instance id: -2 becomes 6.
    return uint32_t(-texture->GetInstanceID()) * 3;
}
} // namespace

TEST_F(ObjectModelTest, CursorRegistryRemembersEachTextureWithItsHotspot)
{
    DestroyCursorRegistry();
    SetCursorTextureDeviceIDFunction(&DeviceIDOfTexture);
    Object* texture = CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault);
    Object* fallback = CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault);

    SetCursor(nullptr, 0, 0);
    EXPECT_EQ(GetCursorRegistry().currentCursor.texture, 0);

    SetCursor(texture, 1, 1);
    SetCursor(texture, 1, 1);
    EXPECT_EQ(GetCursorRegistry().cursors.size(), 1u);
    // A hotspot this close to the stored one counts as unchanged and 1.0 is kept, while 1.000002
    // below is far enough to replace it.
    SetCursor(texture, 1.0000005f, 1);
    EXPECT_EQ(GetCursorRegistry().currentCursor.hotspotX, 1.0f);
    SetCursor(texture, 1.000002f, 1);
    EXPECT_FLOAT_EQ(GetCursorRegistry().currentCursor.hotspotX, 1.000002f);
    SetCursor(texture, 2, 2);
    // A new hotspot updates the texture's existing entry and adds no second one.
    ASSERT_EQ(GetCursorRegistry().cursors.size(), 1u);
    EXPECT_EQ(GetCursorRegistry().cursors.begin()->second.hotspotX, 2.0f);

    SetDefaultCursor(nullptr, 5, 5);
    EXPECT_FALSE(GetCursorRegistry().defaultSet);
    SetDefaultCursor(fallback, 4, 3);
    EXPECT_TRUE(GetCursorRegistry().defaultSet);
    SetCursor(texture, 2, 2);
    // Once a default is set, a null texture selects it together with its hotspot.
    SetCursor(nullptr, 0, 0);
    EXPECT_EQ(GetCursorRegistry().currentCursor.texture, fallback->GetInstanceID());
    EXPECT_EQ(GetCursorRegistry().currentCursor.hotspotY, 3.0f);
    DestroyCursorRegistry();
    EXPECT_FALSE(GetCursorRegistry().defaultSet);
    // The registry was asked for again after being destroyed, so it is torn down once more.
    DestroyCursorRegistry();
    SetCursorTextureDeviceIDFunction(nullptr);
}

TEST(ModuleInterfaceTest, SlotsAreEmptyUntilAModuleSetsThem)
{
    EXPECT_EQ(GetPhysicsInterface(), nullptr);
    EXPECT_EQ(GetAudioInterface(), nullptr);
    // A made-up address is enough because the slot only stores the pointer and nothing here calls
    // through it.
    IPhysics* physics = reinterpret_cast<IPhysics*>(0x1000);
    SetPhysicsInterface(physics);
    EXPECT_EQ(GetPhysicsInterface(), physics);
    SetPhysicsInterface(nullptr);
    EXPECT_EQ(GetPhysicsInterface(), nullptr);
    EXPECT_EQ(GetAnimationInterface(), nullptr);
}

TEST_F(ObjectModelTest, EffectiveColorSpaceIsUnknownBeforeThePlayerSettingsExist)
{
    // The result is -1 when there are no player settings to take a color space from.
    EXPECT_EQ(GetEffectiveColorSpace(), -1);
}
