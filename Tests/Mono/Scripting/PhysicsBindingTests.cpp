#include <gtest/gtest.h>

#include <string>

#include "Runtime/Physics/PhysicsManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
// Three box colliders in a row along +z, on layers 0 (z 5), 2 (z 10) and
// 5 (z 15), made and destroyed by the scripts.
struct ColliderRow
{
    ColliderRow() { CallStaticString("PhysicsProbes", "MakeRow"); }
    ~ColliderRow() { CallStaticString("PhysicsProbes", "DestroyRow"); }
};
} // namespace

// Default rays skip layer 2 and reach infinity; masks pick layers; a
// disabled collider is missed and hit again once enabled; the hit's
// collider is the script's collider object.
TEST(PhysicsBindings, ScriptRaysAcrossLayers)
{
    ASSERT_NE(nullptr, GetPhysicsManagerPtr());
    ColliderRow row;
    EXPECT_EQ("L0;n-1;L2@9.50;L5@14.50;3;2;False;True;False;L5@14.50;L0@4.50",
              CallStaticString("PhysicsProbes", "Rays"));
}

TEST(PhysicsBindings, TriggersFollowTheRaycastsHitTriggersSetting)
{
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    ColliderRow row;
    manager.SetRaycastsHitTriggers(true);
    EXPECT_EQ("L0@4.50;L0@4.50", CallStaticString("PhysicsProbes", "TriggerRay"));
    manager.SetRaycastsHitTriggers(false);
    EXPECT_EQ("L2@9.50;L0@4.50", CallStaticString("PhysicsProbes", "TriggerRay"));
    manager.SetRaycastsHitTriggers(true);
}

// OverlapSphere's default takes every layer, CheckSphere's skips layer 2;
// a sphere cast is a capsule cast with both ends at the origin (one passing
// 0.4 above the box's top meets its front edge after 4.2).
TEST(PhysicsBindings, OverlapsAndSweeps)
{
    ColliderRow row;
    EXPECT_EQ("2;1;False;False;True;True;L0@4.2", CallStaticString("PhysicsProbes", "Overlaps"));
}

TEST(PhysicsBindings, HitReferencesSurviveCollections)
{
    ColliderRow row;
    EXPECT_EQ("L0,L0,L2,L5", CallStaticString("PhysicsProbes", "SurvivesCollections"));
}

// Size (2, 4, 6) under scale (1, -1, 0.5): half extents (1, 2, 1.5); the
// collider's own ray meets it; once disabled it has no shape and no hit.
TEST(PhysicsBindings, ScaledBoxAndColliderRay)
{
    EXPECT_EQ("1.00,2.00,1.50;1,2,3;True;True@4.00;False,True", CallStaticString("PhysicsProbes", "ScaledBox"));
}
