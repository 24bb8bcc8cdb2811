#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
// Root ("A", "A" with "Leaf", "B") and a separate root "Other", all with
// identity poses; whatever is still alive at the end is destroyed.
struct TestHierarchy
{
    std::vector<int32_t> ids;
    Transform* root;
    Transform* other;

    TestHierarchy()
    {
        root = Make("Root", nullptr);
        Make("A", root);
        Transform* a2 = Make("A", root);
        Make("Leaf", a2);
        Make("B", root);
        other = Make("Other", nullptr);
    }
    ~TestHierarchy()
    {
        for (int32_t id : ids)
            if (Object* go = ObjectFromInstanceID(id))
                DestroyObjectChecked(go, 0.0f);
    }
    Transform* Make(const char* name, Transform* parent)
    {
        Korva::GameObject* go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        EXPECT_NE(nullptr, go);
        ids.push_back(go->GetInstanceID());
        Transform* transform = static_cast<Transform*>(go->GetTransformPtr());
        if (parent)
        {
            EXPECT_TRUE(transform->Reparent(parent, kReparentNoOptions));
        }
        return transform;
    }
};

std::string RunCase(const char* name, TestHierarchy& hierarchy)
{
    ScriptingArgumentList arguments;
    arguments.AddString(name);
    arguments.AddObject(GetOrCreateManagedWrapper(hierarchy.root));
    arguments.AddObject(GetOrCreateManagedWrapper(hierarchy.other));
    return CallStaticString("TransformProbes", "Run", &arguments);
}

const char* const kOutOfBounds = "KorvaException:Transform child out of bounds";
} // namespace

// Positions and rotations are rounded to three decimals; 0.707 is the half
// of a quarter turn's quaternion. The parent of the children is turned 90
// degrees about x in the rotation cases, which makes world and self space
// differ.
TEST(TransformBindings, MovingTurningAndConvertingThroughScripts)
{
    struct Case
    {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        // Self space follows the transform's own axes; any value but 0 is
        // self space when translating.
        {"translate", "(0,0,-1) (1,0,-1) (1,0,-2)"},
        {"translate relative to a transform", "(0,1,0) (1,1,0)"},
        // Self (1) multiplies the local rotation; world (0) and any other
        // value turn about the world axis.
        {"rotate by euler angles", "(0,0.707,0,0.707) (0,0,-0.707,0.707) (0,0,-0.707,0.707)"},
        {"rotate about an axis", "(0,0.707,0,0.707) (0,0,-0.707,0.707) (0,0,-0.707,0.707)"},
        // The point-less front turns 90 radians; about a point, 90 degrees;
        // about the own position only the rotation changes.
        {"rotate around", "(0,0.851,0,0.525) (0,0,-1)(0,0.707,0,0.707) (2,0,0)(0,0.707,0,0.707)"},
        // A tiny or zero axis changes nothing.
        {"rotate around a local axis", "(-0.5,0.5,0.5,0.5) True"},
        // Behind, straight up (no look rotation with up y), at the own
        // position (unchanged), at a transform with another up.
        {"look at", "(0,180,0) (270,0,0) True (0.5,0.5,0.5,0.5)"},
        {"look at a destroyed transform", "none none True"},
        {"direction axes", "(0,0,-1)(0,1,0)(1,0,0) (-1,0,0) (1,0,0) (0,1,0) (0,0,0,1)"},
        {"euler angles", "(30,45,60) (0,90,0) (0,180,0)"},
        // Root at (1, 2, 3), turned 90 degrees about y, scale 2; its child
        // at (1, 0, 0) with scale (1, 3, 1).
        {"space conversions", "(1,2,1)(1,0,0) (1,2,1) (0,0,-1)(1,0,0) (2,6,2) (1,2,1)(1,0,0) (0,0,0)"},
    };
    for (const Case& c : cases)
    {
        TestHierarchy hierarchy;
        std::string result;
        std::string log;
        {
            // The log is checked after the capture, which also takes what
            // the test framework prints.
            LogCapture capture;
            result = RunCase(c.name, hierarchy);
            log = capture.Text();
        }
        EXPECT_EQ(c.expected, result) << c.name;
        if (std::string(c.name) == "direction axes")
        {
            EXPECT_NE(std::string::npos, log.find("Look rotation viewing vector is zero"));
        }
    }
}

TEST(TransformBindings, HierarchyThroughScripts)
{
    struct Case
    {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"children", std::string("3,3,0 True,True,True,True,True ") + kOutOfBounds + " " + kOutOfBounds},
        {"find", "True,True,True,True,True,True,True,True,True"},
        {"is child of", "True,True,True,False,False NullReferenceException"},
        // World placement is kept both ways; null makes a root.
        {"set parent", "(1,2,3)(-3,2,-4)True,0,1 (1,2,3)True,0"},
        {"detach children", "0 True,True,True (0,0,3)(0,0,3)"},
        // Clearing the flag touches only that transform; a change sets it on
        // the descendants too.
        {"has changed", "False,True True,True"},
        // The enumerator reads the children anew at each step.
        {"enumerator", std::string("3 False True,True ") + kOutOfBounds + " False"},
        {"null receiver", "NullReferenceException NullReferenceException NullReferenceException"},
        {"getters", "True,True,True,True"},
    };
    for (const Case& c : cases)
    {
        TestHierarchy hierarchy;
        EXPECT_EQ(c.expected, RunCase(c.name, hierarchy)) << c.name;
    }
}

TEST(TransformBindings, DestroyedTransformsRaiseNullReference)
{
    TestHierarchy hierarchy;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(hierarchy.root));
    CallStatic("TransformProbes", "Keep", &arguments);
    DestroyObjectChecked(hierarchy.root->GetGameObjectPtr(), 0.0f);
    std::string expected;
    for (int i = 0; i < 8; ++i)
        expected += "NullReferenceException ";
    EXPECT_EQ(expected + "True", CallStaticString("TransformProbes", "UseKept"));
}

TEST(TransformBindings, TheTransformGetterOfADetachedComponentRaises)
{
    Object* detached = NewObject(Transform::GetClassIDStatic());
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(detached));
    EXPECT_EQ("KorvaException:The component is not attached to any game object!",
              CallStaticString("TransformProbes", "DetachedComponent", &arguments));
    DestroyTestObject(detached);
}
