/*
 * Checks how the 2D joint components turn their settings into live Box2D joints. The tests add a
 * joint to a box, change it through the component's setters, then read the library joint behind
 * GetJoint or step the world and measure where the bodies end up. Some setters patch the live
 * joint and others replace it, so a joint pointer holds good only until the next rebuild.
 */
#include <cmath>

#include "Tests/Physics2D/Physics2DTestSupport.h"

namespace
{
const float kDeg = 0.017453292f;

// The result is dereferenced unchecked, so the object must already carry a Rigidbody2D.
Rigidbody2D& BodyOf2D(Korva::GameObject& go)
{
    return *static_cast<Rigidbody2D*>(go.FindComponentDerivedFrom(Rigidbody2D::GetClassIDStatic()));
}
} // namespace

TEST_F(Physics2DFixture, HingeWithoutConnectedBodyPinsToTheWorld)
{
    Korva::GameObject& go = Box("Pendulum", Vector3f(2, 0, 0));
    HingeJoint2D& hinge = Add<HingeJoint2D>(go);
    // With no connected body this anchor is a world position. The own anchor lies two units left
    // of a box at x = 2, so both anchors meet at the origin and the joint starts without a pull.
    hinge.SetConnectedAnchor(Vector2f(0, 0));
    hinge.SetAnchor(Vector2f(-2, 0));
    ASSERT_NE(hinge.GetJoint(), nullptr);
    EXPECT_EQ(hinge.GetJoint()->GetBodyB(), GetPhysics2DGroundBody());
    // The box starts level with the pivot, so gravity has to swing it downwards while its distance
    // from the pivot holds.
    Steps(60);
    const Vector3f p = T(go).GetPosition();
    // The box swings about the world origin, two units away.
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 0.05f);
    EXPECT_LT(p.y, -0.5f);
}

TEST_F(Physics2DFixture, LimitsReachTheLibraryInOrder)
{
    Korva::GameObject& go = Box("Hinged", Vector3f(0, 0, 0));
    HingeJoint2D& hinge = Add<HingeJoint2D>(go);
    JointAngleLimit2D limits;
    // The limits are given in reverse on purpose. Box2D asserts that the lower limit does not
    // exceed the upper one, so the component must swap 90 and -90 before passing them on in
    // radians.
    limits.m_LowerAngle = 90.0f;
    limits.m_UpperAngle = -90.0f;
    hinge.SetLimits(limits);
    EXPECT_EQ(hinge.GetLimits().m_LowerAngle, 90.0f) << "the stored limits stay as given";
    b2RevoluteJoint* live = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->IsLimitEnabled());
    EXPECT_NEAR(live->GetLowerLimit(), -90 * kDeg, 1e-5f);
    EXPECT_NEAR(live->GetUpperLimit(), 90 * kDeg, 1e-5f);
    hinge.ReCreate();
    // ReCreate replaces the joint, so the earlier pointer must be fetched again. The second check
    // covers the path that builds a joint from stored limits, not the setter's path.
    live = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    EXPECT_NEAR(live->GetLowerLimit(), -90 * kDeg, 1e-5f) << "also when the joint is made";

    Korva::GameObject& sliding = Box("Slider", Vector3f(5, 0, 0));
    SliderJoint2D& slider = Add<SliderJoint2D>(sliding);
    JointTranslationLimits2D range;
    // Translation limits are swapped in the same way but stay in length units: 2 and -1 arrive as
    // -1 and 2.
    range.m_LowerTranslation = 2.0f;
    range.m_UpperTranslation = -1.0f;
    slider.SetLimits(range);
    b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(slider.GetJoint());
    ASSERT_NE(prismatic, nullptr);
    EXPECT_FLOAT_EQ(prismatic->GetLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(prismatic->GetUpperLimit(), 2.0f);
}

TEST_F(Physics2DFixture, JointToItsOwnBodyIsRefusedWithAWarning)
{
    Korva::GameObject& go = Box("Loop", Vector3f(0, 0, 0));
    DistanceJoint2D& joint = Add<DistanceJoint2D>(go);
    // Before a body is connected the joint exists, so the null below comes from the refused
    // connection.
    ASSERT_NE(joint.GetJoint(), nullptr);
    joint.SetConnectedBody(&BodyOf2D(go));
    EXPECT_EQ(joint.GetJoint(), nullptr);
    bool warned = false;
    for (const std::string& line : Physics2DLogLines())
        warned |= line.find("Cannot create 2D joint on 'Loop' as it connects to itself.") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(Physics2DFixture, DistanceAndSpringSettersClampAndPatchTheLiveJoint)
{
    Korva::GameObject& a = Box("A", Vector3f(0, 0, 0));
    Korva::GameObject& b = Box("B", Vector3f(3, 0, 0));
    DistanceJoint2D& rope = Add<DistanceJoint2D>(a);
    rope.SetConnectedBody(&BodyOf2D(b));
    // A distance of zero is raised to 0.005, and the live joint must receive the raised value as
    // well.
    rope.SetDistance(0.0f);
    EXPECT_FLOAT_EQ(rope.GetDistance(), 0.005f);
    b2DistanceJoint* live = static_cast<b2DistanceJoint*>(rope.GetJoint());
    ASSERT_NE(live, nullptr);
    EXPECT_FLOAT_EQ(live->GetMaxLength(), 0.005f);
    rope.SetDistance(4.0f);
    EXPECT_EQ(rope.GetJoint(), live) << "patched, not rebuilt";
    EXPECT_FLOAT_EQ(live->GetMaxLength(), 4.0f);
    EXPECT_LE(live->GetMinLength(), b2_linearSlop) << "a rope only limits the longest distance";
    // Hanging a body from a rope longer than the gap lets it fall freely
    // until the rope is taut.
    BodyOf2D(a).SetIsKinematic(true);
    Steps(120);
    const float dx = T(b).GetPosition().x - T(a).GetPosition().x, dy = T(b).GetPosition().y - T(a).GetPosition().y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 4.0f, 0.1f);

    Korva::GameObject& c = Box("C", Vector3f(0, 10, 0));
    SpringJoint2D& spring = Add<SpringJoint2D>(c);
    // The damping ratio is capped at 1, so 2 is stored as 1.
    spring.SetDampingRatio(2.0f);
    EXPECT_FLOAT_EQ(spring.GetDampingRatio(), 1.0f);
    b2DistanceJoint* soft = static_cast<b2DistanceJoint*>(spring.GetJoint());
    ASSERT_NE(soft, nullptr);
    EXPECT_GT(soft->GetStiffness(), 0.0f) << "stiffness from the frequency and the masses";
    EXPECT_GT(soft->GetDamping(), 0.0f);
    // Without a frequency there is no stiffness to hold the length, so the shortest and longest
    // lengths must meet to keep the joint from going slack.
    spring.SetFrequency(0.0f);
    EXPECT_FLOAT_EQ(soft->GetStiffness(), 0.0f);
    EXPECT_FLOAT_EQ(soft->GetMinLength(), soft->GetMaxLength()) << "no frequency: a rod";
}

TEST_F(Physics2DFixture, SliderAxisFollowsTheAngleInTheBodysFrame)
{
    struct Case
    {
        float sliderAngle, bodyAngle;
        b2Vec2 axis;
    };
    // The expected world axis is (sin a, -cos a) for slider angle a: 0 gives (0, -1) and 90 gives
    // (1, 0). In the last row the body is turned by 90, and undoing that turn takes (1, 0) to (0,
    // -1) in its own frame.
    const Case cases[] = {
        {0, 0, b2Vec2(0, -1)},
        {90, 0, b2Vec2(1, 0)},
        {90, 90, b2Vec2(0, -1)},
    };
    for (const Case& c : cases)
    {
        Korva::GameObject& go = Box("Slide", Vector3f(0, 0, 0));
        // The rotation comes before the joint is added, because the local axis is worked out from
        // the body's angle.
        T(go).SetRotation(EulerToQuaternion(Vector3f(0, 0, c.bodyAngle * kDeg)));
        SliderJoint2D& slider = Add<SliderJoint2D>(go);
        slider.SetAngle(c.sliderAngle);
        b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(slider.GetJoint());
        ASSERT_NE(joint, nullptr);
        EXPECT_NEAR(joint->GetLocalAxisA().x, c.axis.x, 1e-5f) << c.sliderAngle << " " << c.bodyAngle;
        EXPECT_NEAR(joint->GetLocalAxisA().y, c.axis.y, 1e-5f) << c.sliderAngle << " " << c.bodyAngle;
    }
}

TEST_F(Physics2DFixture, RebuildingALiveHingeKeepsItsRestAngle)
{
    Korva::GameObject& a = Box("A", Vector3f(0, 0, 0));
    Korva::GameObject& b = Box("B", Vector3f(1, 0, 0));
    T(b).SetRotation(EulerToQuaternion(Vector3f(0, 0, 30 * kDeg)));
    HingeJoint2D& hinge = Add<HingeJoint2D>(a);
    hinge.SetConnectedBody(&BodyOf2D(b));
    // Switching the joint off and on makes it measure the rest angle afresh with B connected: 30
    // degrees minus 0.
    hinge.SetEnabled(false);
    hinge.SetEnabled(true);
    const float rest = static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetReferenceAngle();
    EXPECT_NEAR(rest, 30 * kDeg, 1e-4f) << "the connected body's angle minus the own one";
    T(b).SetRotation(EulerToQuaternion(Vector3f(0, 0, 60 * kDeg)));
    // Changing the anchor of an enabled hinge must carry the old rest angle over. Measuring again
    // here would give 60 degrees and shift the zero point of the hinge.
    hinge.SetAnchor(Vector2f(0.5f, 0));
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetReferenceAngle(), rest, 1e-6f);
    // Disabled and enabled again it takes the angle the bodies have now.
    hinge.SetEnabled(false);
    EXPECT_EQ(hinge.GetJoint(), nullptr);
    hinge.SetEnabled(true);
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetReferenceAngle(), 60 * kDeg, 1e-4f);
    // Destroying a body takes its joints with it.
    BodyOf2D(b).DestroyBody();
    EXPECT_EQ(hinge.GetJoint(), nullptr);
}
