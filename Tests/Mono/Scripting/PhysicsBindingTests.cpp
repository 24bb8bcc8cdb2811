#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/Cloth.h"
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

// A script's body falls onto a floor: the script gets "OnCollisionEnter"
// with the floor's side of the pair (no body, contact normals pointing up
// towards it) and "OnCollisionExit" once lifted away; the managed members
// read and write the native body.
TEST(PhysicsBindings, ScriptBodiesAndCollisionMessages)
{
    CallStaticString("BodyProbes", "MakeFallingBox");
    for (int i = 0; i < 120; ++i)
        PhysicsManager::FixedUpdate();
    EXPECT_EQ("enter Floor True True Faller/Floor 1;y=0.5 m=2 k=False g=True c=True",
              CallStaticString("BodyProbes", "Report"));
    EXPECT_EQ("40", CallStaticString("BodyProbes", "Lift"));
    PhysicsManager::FixedUpdate();
    EXPECT_NE(std::string::npos, CallStaticString("BodyProbes", "Report").find("exit Floor;"));
    // An impulse of 2 on a mass of 2; constraint bit 1 is no axis.
    EXPECT_EQ("1.0,126,True,4", CallStaticString("BodyProbes", "Push"));
    CallStaticString("BodyProbes", "Destroy");
}

// Script materials: name and values, combine modes in the scripts' own
// numbering, a collider's own copy made once and then shared; a collider
// without a material gets a default copy.
TEST(PhysicsBindings, ScriptMaterials)
{
    EXPECT_EQ("Ice,0.30,Multiply,Minimum,2.00,0.40;Ice (Instance),True,True,True,0.30;Default (Instance)",
              CallStaticString("MaterialAndSweepProbes", "Materials"));
}

// A ray onto a textured mesh collider reads the texture coordinate at the
// hit; a box gives (0, 0); the hit's transform is the static collider's.
TEST(PhysicsBindings, HitRecordsDeriveTheirValues)
{
    EXPECT_EQ("True,0.75,0.25,1.00,True,True;0.10,0.60;Block,0.00,0.00",
              CallStaticString("MaterialAndSweepProbes", "HitRecords"));
}

// Sweeps through the bindings (a zero direction answers nothing), the mass
// frame, the detection mode and the spin limit.
TEST(PhysicsBindings, BodySweepsAndMassFrame)
{
    EXPECT_EQ("True,Wall,4.0,1,False,True,0;0.25,0.25,3.00,Continuous,20.00,True;10.00",
              CallStaticString("MaterialAndSweepProbes", "Bodies"));
}

// A script's controller (radius 0.5 when added from code without a mesh)
// lands (touched below), walks into a wall (blocked sideways, still on the
// ground, stopped in front of the face by its radius and skin) and hears
// each touch, in the order of the move, with itself as the hit's
// controller; a destroyed one throws.
TEST(PhysicsBindings, ScriptCharacterController)
{
    EXPECT_EQ("0.0,False;Below;Sides, Below;Sides, Below;True;0.42;0.5,2,45,0.3,True;Wall/True/-1;Floor/True/0;;1",
              CallStaticString("ControllerProbes", "WalkIntoWall"));
    EXPECT_EQ("NullReferenceException", CallStaticString("ControllerProbes", "MoveDestroyed"));
}

// Joint records cross whole (the limits keep what was set, unclamped; the
// motor's free spin arrives as set); connected bodies go and come by
// reference; a spring joint added from code has its reset values.
TEST(PhysicsBindings, ScriptJointRecords)
{
    EXPECT_EQ("-400,30,0.5;True,90;3;True,False;True;1;0;True;True,True;0.5,2,0.2,2",
              CallStaticString("JointProbes", "Records"));
    // A character joint added from code has its reset limits and drive; the
    // bounciness alias is the bounciness; a zero target becomes identity.
    EXPECT_EQ("-30,0.25,70,40;Position,50,20;1;1", CallStaticString("JointProbes", "CharacterRecords"));
}

// A configurable joint keeps what scripts set, records and enumerations
// alike, including a zero target rotation the kit would not use.
TEST(PhysicsBindings, ScriptConfigurableJoint)
{
    EXPECT_EQ("Free,Free,0.1,5,True,1,XAndYZ,1;Locked,Limited,45,2,PositionAndVelocity,4,1,0,Slerp,"
              "Distance,True,True;NullReferenceException",
              CallStaticString("JointProbes", "ConfigurableRecords"));
}

// A script's fixed joint breaks once its break force is low: the script
// hears "OnJointBreak" once and the joint component is gone.
TEST(PhysicsBindings, ScriptJointBreaks)
{
    CallStaticString("JointProbes", "MakeWeight");
    for (int i = 0; i < 10; ++i)
        PhysicsManager::FixedUpdate();
    EXPECT_EQ("5", CallStaticString("JointProbes", "Weaken"));
    for (int i = 0; i < 10; ++i)
        PhysicsManager::FixedUpdate();
    EXPECT_EQ("break strong;True", CallStaticString("JointProbes", "Report"));
}

// A script's wheel keeps its settings (mass at least 1e-5, steering in
// degrees), carries its body on the floor and reports the floor as its
// ground hit.
TEST(PhysicsBindings, ScriptWheelCollider)
{
    EXPECT_EQ("0.5,1000,0.00001,30.0,20000,1", CallStaticString("WheelProbes", "MakeCar"));
    for (int i = 0; i < 100; ++i)
        PhysicsManager::FixedUpdate();
    EXPECT_EQ("True,True,Floor,1,True,0", CallStaticString("WheelProbes", "Report"));
}

namespace
{
std::vector<std::string> s_ClothBindingLog;
void RecordClothBindingLog(const char* text, int, const char*, int, int, int, int)
{
    s_ClothBindingLog.push_back(text);
}
size_t ClothBindingLogCount(const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : s_ClothBindingLog)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}
} // namespace

// A script's interactive cloth: defaults of one added from code, a zero
// stretching stiffness refused with its message, the sheet pinned along
// one edge with only a collider named, sagging as the physics steps; a
// destroyed one throws.
TEST(PhysicsBindings, ScriptInteractiveCloth)
{
    s_ClothBindingLog.clear();
    SetLogEntryObserver(&RecordClothBindingLog);
    EXPECT_EQ("0.5,1,0.5,0.2,0.2,1,True,0,True,True;1,1,True,9,1,1,False,True",
              CallStaticString("ClothProbes", "MakeSheetCloth"));
    SetLogEntryObserver(nullptr);
    EXPECT_EQ(1u, ClothBindingLogCount("value must be greater than 0"));
    EXPECT_EQ(1u, ClothBindingLogCount("value must be smaller than or equal to 1"));
    for (int i = 0; i < 50; ++i)
        PhysicsManager::FixedUpdate();
    EXPECT_EQ("True,True,True,False,NullReferenceException", CallStaticString("ClothProbes", "SheetReport"));
}

// A script's skinned cloth: one coefficient per vertex with the defaults;
// a list one short is refused with its message and changes nothing; fading
// out with the default time disables it after 0.5 s.
TEST(PhysicsBindings, ScriptSkinnedCloth)
{
    s_ClothBindingLog.clear();
    SetLogEntryObserver(&RecordClothBindingLog);
    const std::string made = CallStaticString("ClothProbes", "MakeCape");
    SetLogEntryObserver(nullptr);
    EXPECT_EQ(1u, ClothBindingLogCount("Number of coefficients must match number of vertices!"));
    const size_t split = made.rfind(';');
    ASSERT_NE(std::string::npos, split);
    EXPECT_EQ("9,0.05,0.5,0.5,1;0.05,0.25", made.substr(0, split));
    Korva::SkinnedCloth* cloth =
        CastToClass<Korva::SkinnedCloth>(FindObjectLocked(std::stoi(made.substr(split + 1))));
    ASSERT_NE(nullptr, cloth);
    cloth->LateUpdateWith(0.1f);
    EXPECT_EQ(1.0f, cloth->GetFade());
    CallStaticString("ClothProbes", "FadeOut");
    cloth->LateUpdateWith(0.25f);
    EXPECT_TRUE(cloth->GetEnabled());
    cloth->LateUpdateWith(0.25f);
    EXPECT_FALSE(cloth->GetEnabled());
    EXPECT_EQ("False", CallStaticString("ClothProbes", "CapeReport"));
}
