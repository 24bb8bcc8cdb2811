#include <gtest/gtest.h>

#include <string>

#include "Runtime/Physics2D/Physics2DManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
// Three unit box colliders in a row along +x, on layers 0 (x 2), 2 (x 5) and
// 5 (x 8), made and destroyed by the scripts.
struct Collider2DRow
{
    Collider2DRow() { CallStaticString("Physics2DProbes", "MakeRow"); }
    ~Collider2DRow() { CallStaticString("Physics2DProbes", "DestroyRow"); }
};
} // namespace

// The default query layers skip layer 2 and an infinite ray reports
// distances; a buffer with room for two gets the two nearest; null and empty
// buffers get nothing; a miss is the all-zero record and empty arrays, never
// null; hits without a collider sort last.
TEST(Physics2DBindings, ScriptQueriesOrderFilterAndFillBuffers)
{
    ASSERT_NE(nullptr, GetPhysics2DManager());
    Collider2DRow row;
    EXPECT_EQ("L0@1.50 True True True;L0,L5 3;2 L5,L2 0.075;0 0;True False 0 0;0 True 0;3 L0 L0;1 -1 1 1",
              CallStaticString("Physics2DProbes", "Queries"));
}

TEST(Physics2DBindings, ScriptSettingsReachTheWorld)
{
    EXPECT_EQ("-20 1 True False", CallStaticString("Physics2DProbes", "Settings"));
}

// A script's body falls onto an edge ground: its script gets
// "OnCollisionEnter2D" with the ground's side of the pair (no body, the
// contacts' colliders ground/own, normals up towards it, its own downward
// velocity) and reads its own members back.
TEST(Physics2DBindings, ScriptReceivesItsCollisionRecord)
{
    CallStaticString("Physics2DProbes", "MakeFallingBox");
    for (int i = 0; i < 120; ++i)
        GetPhysics2DManager()->FixedUpdate();
    EXPECT_EQ("enter Ground True 2 Ground/Faller 1 down True;y=0.5 m=2 c=True shapes=1",
              CallStaticString("Physics2DProbes", "Report"));
    CallStaticString("Physics2DProbes", "DestroyFallingBox");
}

// Body, collider, polygon, edge, material and joint members; value records
// cross by value (a changed copy changes nothing until assigned back); a
// destroyed component raises NullReferenceException.
TEST(Physics2DBindings, ScriptMembersReadAndWriteTheNativeComponents)
{
    EXPECT_EQ("90 0 True True Interpolate;2,3 0.5 True;1 3 1 Path -1 does not exist. 1 1;1 2;Bouncy 1 True;"
              "0 30 True 90 -90 2 0 True destroyed",
              CallStaticString("Physics2DProbes", "Members"));
}
