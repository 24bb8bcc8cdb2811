/*
 * Runs the 2D physics components against a live Box2D world and checks the bodies and fixtures
 * behind them. The tests build small scenes of game objects, change them through transforms,
 * setters, messages or stored bytes, step the world where motion matters, and then compare poses,
 * shapes and settings with worked-out values. Whether a collider made new fixtures is read from a
 * friction mark, so MarkFixtures has to run before the action under test and Rebuilt after it. The
 * later tests feed in NaN, infinities, mutated bytes and an object with no transform, and expect
 * the world to keep stepping with finite poses. Physics settings and managers are reached through
 * global getters, so a test that swaps or damages one puts it back at its end.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Messages/RootMotionData.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Physics2D/Physics2DTestSupport.h"
#include "Tests/StoredBytesMutation.h"

namespace
{
// Marks the collider's first fixture; a rebuild makes fresh fixtures with
// the material's friction, so the mark tells whether one happened.
void MarkFixtures(Collider2D& c)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it does keep front() from
    // running on an empty list.
    ASSERT_FALSE(c.GetFixtures().empty());
    // 7 is far from the 0.4 that a fixture gets without a material, so a fresh fixture cannot
    // carry the mark by chance.
    c.GetFixtures().front()->SetFriction(7.0f);
}
// An empty fixture list counts as rebuilt, so a false result also proves that the marked fixture
// is still there. The exact comparison works because 7.0f is stored and read back unchanged.
bool Rebuilt(const Collider2D& c)
{
    return c.GetFixtures().empty() || c.GetFixtures().front()->GetFriction() != 7.0f;
}
// The object must already hold a Rigidbody2D, since the lookup's result is dereferenced directly.
Rigidbody2D& BodyOf(Korva::GameObject& go)
{
    return *static_cast<Rigidbody2D*>(go.FindComponentDerivedFrom(Rigidbody2D::GetClassIDStatic()));
}
} // namespace

// The ground body is shared by colliders that have no rigid body, so a move cannot be passed on by
// moving the body. The shape holds the pose and has to be made anew for position, rotation and
// scale alike.
TEST_F(Physics2DFixture, ColliderWithoutRigidbodySitsOnTheGroundBodyAndRebuildsOnEveryMove)
{
    Korva::GameObject& go = Make("Static", Vector3f(1, 2, 0));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    EXPECT_TRUE(box.UsesGroundBody());
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(box.GetFixtures().front()->GetBody(), GetPhysics2DGroundBody());
    // The point lies 0.2 from the centre on both axes, inside the half size of 0.5.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(1.2f, 2.2f)));
    for (int step = 0; step < 3; ++step)
    {
        // Each rebuild throws the marked fixture away, so the mark is set again for each kind of
        // move.
        MarkFixtures(box);
        if (step == 0)
            T(go).SetPosition(Vector3f(5, 2, 0));
        else if (step == 1)
            T(go).SetRotation(EulerToQuaternion(Vector3f(0, 0, 0.5f)));
        else
            T(go).SetLocalScale(Vector3f(2, 2, 1));
        EXPECT_TRUE(Rebuilt(box)) << step;
    }
    // The point is 0.8 from the new centre. The scale of 2 makes the half size 1, so it is inside
    // at any angle; an unscaled box reaches only about 0.71 at its corners and would miss it.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(5.8f, 2.0f)));
    // The old place must be empty, which shows that the earlier fixtures were removed and not just
    // added to.
    EXPECT_FALSE(box.OverlapPoint(Vector2f(1.2f, 2.2f)));
}

// Adding a collider builds its fixtures once: the broad phase's tree over a
// grid of colliders added one by one is the tree of the same fixtures
// created directly, and a later post-load still rebuilds.
TEST_F(Physics2DFixture, AddedCollidersBuildTheirFixturesOnceAndPostLoadRebuilds)
{
    b2World& world = *GetPhysics2DWorld();
    // The tree's shape depends on the order of inserts and removals, so the comparison holds only
    // if both worlds start empty.
    ASSERT_EQ(world.GetProxyCount(), 0);
    // The reference world gets each fixture exactly once, in the same order. A collider that
    // built, dropped and rebuilt its fixture would add extra removals and inserts to the other
    // tree, which height and quality can reveal.
    b2World direct(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = direct.CreateBody(&groundDef);
    Collider2D* last = nullptr;
    for (int i = 0; i < 400; ++i)
    {
        // Twenty cells to a row, two units apart: i = 45 gives column 5 and row 2, so the point
        // (10, 4). Shapes one unit wide never touch their neighbours.
        const b2Vec2 p(float(i % 20) * 2.0f, float(i / 20) * 2.0f);
        Korva::GameObject& go = Make("Cell", Vector3f(p.x, p.y, 0));
        // The shapes are declared outside the branches because def.shape only points at one of
        // them until CreateFixture copies it.
        b2CircleShape circle;
        b2PolygonShape box;
        b2FixtureDef def;
        if (i % 2)
        {
            last = &Add<CircleCollider2D>(go);
            circle.m_p = p;
            circle.m_radius = 0.5f;
            def.shape = &circle;
        }
        else
        {
            last = &Add<BoxCollider2D>(go);
            // The position goes into the shape because the ground body itself stays at the origin.
            box.SetAsBox(0.5f, 0.5f, p, 0.0f);
            def.shape = &box;
        }
        ground->CreateFixture(&def);
    }
    // Circles and boxes take one proxy each, so a fixture left over from a second build would push
    // the count past 400.
    EXPECT_EQ(world.GetProxyCount(), 400);
    EXPECT_EQ(world.GetTreeHeight(), direct.GetTreeHeight());
    EXPECT_FLOAT_EQ(world.GetTreeQuality(), direct.GetTreeQuality());
    // This is the circle of i = 399, the last cell made.
    MarkFixtures(*last);
    last->PostLoad(0);
    EXPECT_TRUE(Rebuilt(*last));
    EXPECT_EQ(last->GetShapeCount(), 1);
}

// With a rigid body on the same object the pose lives in the body and the shape is stored relative
// to it, so moving and turning leave the fixtures alone. Scale has no place in a Box2D body; it is
// part of the shape's size and needs new fixtures.
TEST_F(Physics2DFixture, ColliderOnTheRigidbodysObjectRebuildsOnlyOnScale)
{
    Korva::GameObject& go = Box("Body", Vector3f(0, 0, 0));
    Collider2D& c = *static_cast<Collider2D*>(go.FindComponentDerivedFrom(53));
    EXPECT_EQ(c.GetAttachedRigidbody(), &BodyOf(go));
    MarkFixtures(c);
    T(go).SetPosition(Vector3f(3, 0, 0));
    T(go).SetRotation(EulerToQuaternion(Vector3f(0, 0, 1)));
    EXPECT_FALSE(Rebuilt(c));
    // Moving the transform teleports the body.
    EXPECT_NEAR(BodyOf(go).GetBody()->GetPosition().x, 3.0f, 1e-5f);
    T(go).SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_TRUE(Rebuilt(c));
}

// What counts for a child collider is its pose relative to the body that carries it, not its world
// pose. The steps below change one and then the other.
TEST_F(Physics2DFixture, ChildColliderUsesTheAncestorsBodyAndItsOwnLocalPose)
{
    Korva::GameObject& parent = Make("Parent", Vector3f(0, 0, 0));
    Add<Rigidbody2D>(parent);
    Korva::GameObject& child = Make("Child", Vector3f(2, 0, 0), &T(parent));
    CircleCollider2D& circle = Add<CircleCollider2D>(child);
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    EXPECT_EQ(circle.GetFixtures().front()->GetBody(), BodyOf(parent).GetBody());
    // The shape sits in the body's space: two units along x.
    const b2CircleShape* shape = static_cast<const b2CircleShape*>(circle.GetFixtures().front()->GetShape());
    EXPECT_NEAR(shape->m_p.x, 2.0f, 1e-5f);

    MarkFixtures(circle);
    // The child's world position changes here, but its offset from the parent's body stays at two
    // units.
    T(parent).SetPosition(Vector3f(0, 4, 0));
    EXPECT_FALSE(Rebuilt(circle)) << "moving the ancestor";
    T(child).SetLocalPosition(T(child).GetLocalPosition());
    EXPECT_FALSE(Rebuilt(circle)) << "the same local pose again";
    T(child).SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(Rebuilt(circle)) << "a new local pose";

    // Re-parenting under another rigid body moves the fixtures there.
    Korva::GameObject& other = Make("Other", Vector3f(10, 0, 0));
    Add<Rigidbody2D>(other);
    // A Box2D fixture belongs to one body for its whole life, so changing the body means finding
    // the new ancestor and creating the fixtures again.
    T(child).Reparent(&T(other));
    EXPECT_EQ(circle.GetAttachedRigidbody(), &BodyOf(other));
}

// The search for a body goes up through the ancestors and takes the nearest rigid body that really
// has a b2Body, falling back to the ground body when none is left.
TEST_F(Physics2DFixture, InactiveAncestorRigidbodyIsSkipped)
{
    Korva::GameObject& top = Make("Top", Vector3f(0, 0, 0));
    Add<Rigidbody2D>(top);
    Korva::GameObject& middle = Make("Middle", Vector3f(0, 0, 0), &T(top));
    Add<Rigidbody2D>(middle);
    Korva::GameObject& leaf = Make("Leaf", Vector3f(0, 0, 0), &T(middle));
    BoxCollider2D& box = Add<BoxCollider2D>(leaf);
    EXPECT_EQ(box.GetAttachedRigidbody(), &BodyOf(middle));
    // Without a body the middle one no longer qualifies.
    BodyOf(middle).DestroyBody();
    box.Recreate(nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &BodyOf(top));
    BodyOf(top).DestroyBody();
    box.Recreate(nullptr);
    EXPECT_TRUE(box.UsesGroundBody());
}

// Each step writes simulated poses back into the transforms. Those writes must not be taken for
// moves made by a script, or falling bodies would rebuild their colliders on every step.
TEST_F(Physics2DFixture, WriteBackMovesTransformsWithoutRebuildingColliders)
{
    Ground();
    Korva::GameObject& body = Box("Body", Vector3f(0, 3, 0));
    // The child has its own collider on the parent's body, so the write-back reaches it through
    // the hierarchy as well.
    Korva::GameObject& child = Make("Child", Vector3f(1, 3, 0), &T(body));
    CircleCollider2D& circle = Add<CircleCollider2D>(child);
    Collider2D& own = *static_cast<Collider2D*>(body.FindComponentDerivedFrom(53));
    MarkFixtures(own);
    MarkFixtures(circle);
    Steps(10);
    EXPECT_LT(T(body).GetPosition().y, 3.0f);
    EXPECT_FALSE(Rebuilt(own));
    EXPECT_FALSE(Rebuilt(circle));
    // The transform keeps its depth; only x, y and the z angle come back.
    T(body).SetPosition(Vector3f(0, 3, 4));
    Steps(5);
    EXPECT_FLOAT_EQ(T(body).GetPosition().z, 4.0f);
}

// Disabling the component and deactivating its object both remove the shapes, and undoing either
// brings them back without further calls.
TEST_F(Physics2DFixture, DisabledOrInactiveColliderHasNoShape)
{
    Korva::GameObject& go = Make("Go", Vector3f(0, 0, 0));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    EXPECT_EQ(box.GetShapeCount(), 1);
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShapeCount(), 0);
    EXPECT_FALSE(box.OverlapPoint(Vector2f(0, 0)));
    box.SetEnabled(true);
    EXPECT_EQ(box.GetShapeCount(), 1);
    go.SetActive(false);
    EXPECT_EQ(box.GetShapeCount(), 0);
    EXPECT_FALSE(box.OverlapPoint(Vector2f(0, 0)));
    go.SetActive(true);
    EXPECT_EQ(box.GetShapeCount(), 1);
    // The trigger flag rebuilds only when it changes.
    MarkFixtures(box);
    // The flag is already false, so this call must change nothing.
    box.SetIsTrigger(false);
    EXPECT_FALSE(Rebuilt(box));
    box.SetIsTrigger(true);
    EXPECT_TRUE(box.GetFixtures().front()->IsSensor());
}

TEST_F(Physics2DFixture, ShapesFollowScaleAndLimits)
{
    Korva::GameObject& go = Make("Go", Vector3f(0, 0, 0));
    T(go).SetLocalScale(Vector3f(-2, 3, 1));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    // The centre is scaled with its sign, 1 * -2 = -2, while the width uses the magnitude, 1 * 2 =
    // 2.
    box.SetCenter(Vector2f(1, 0));
    // The mirrored box is a valid box of twice the width and three times the
    // height; its centre follows the signed scale.
    const b2AABB bounds = box.GetFixtures().front()->GetAABB(0);
    // Box2D grows a polygon's bounds by its skin radius, 0.01, on each side, hence twice that on
    // top of the size.
    EXPECT_NEAR(bounds.upperBound.x - bounds.lowerBound.x, 2.0f + 2 * 0.01f, 1e-3f);
    EXPECT_NEAR(bounds.upperBound.y - bounds.lowerBound.y, 3.0f + 2 * 0.01f, 1e-3f);
    EXPECT_NEAR((bounds.upperBound.x + bounds.lowerBound.x) * 0.5f, -2.0f, 1e-3f);

    Korva::GameObject& round = Make("Round", Vector3f(0, 0, 0));
    T(round).SetLocalScale(Vector3f(1, 3, 1));
    CircleCollider2D& circle = Add<CircleCollider2D>(round);
    // A circle cannot be stretched on one axis, so the larger scale wins: 0.5 * 3 = 1.5.
    EXPECT_NEAR(circle.GetFixtures().front()->GetShape()->m_radius, 1.5f, 1e-5f);
    // The radius is held between 0.0001 and 1000000, so zero never reaches Box2D as a degenerate
    // circle.
    circle.SetRadius(0.0f);
    EXPECT_FLOAT_EQ(circle.GetRadius(), 0.0001f);
    circle.SetRadius(1e7f);
    EXPECT_FLOAT_EQ(circle.GetRadius(), 1000000.0f);

    // A negative size is raised to the minimum like zero is; it is not mirrored to 3.
    box.SetSize(Vector2f(0, -3));
    EXPECT_FLOAT_EQ(box.GetSize().x, 0.0001f);
    EXPECT_FLOAT_EQ(box.GetSize().y, 0.0001f);
}

TEST_F(Physics2DFixture, EdgePointsAreCheckedAndRepeatsDropped)
{
    Korva::GameObject& go = Make("Edge", Vector3f(0, 0, 0));
    EdgeCollider2D& edge = Add<EdgeCollider2D>(go);
    EXPECT_EQ(edge.GetPointCount(), 2);
    EXPECT_EQ(edge.GetEdgeCount(), 1);
    EXPECT_EQ(edge.GetShapeCount(), 1);
    const Vector2f one[] = {Vector2f(3, 3)};
    // A single point cannot form a segment, so the call is refused and the earlier points and
    // shape stay in use.
    EXPECT_FALSE(edge.SetPoints(one, 1));
    EXPECT_EQ(edge.GetPointCount(), 2);
    EXPECT_EQ(edge.GetShapeCount(), 1);
    const Vector2f repeated[] = {Vector2f(0, 0), Vector2f(0, 0), Vector2f(1, 0)};
    EXPECT_TRUE(edge.SetPoints(repeated, 3));
    EXPECT_EQ(edge.GetFixtures().size(), 1u) << "one segment after the repeat is dropped";
    // Neighbouring points are 0.003 and about 0.0036 apart, below Box2D's linear slop of 0.005.
    // The points are accepted yet yield no shape, so a true result from SetPoints does not promise
    // a fixture.
    const Vector2f close[] = {Vector2f(0, 0), Vector2f(0.003f, 0), Vector2f(0.006f, 0.002f)};
    EXPECT_TRUE(edge.SetPoints(close, 3));
    EXPECT_EQ(edge.GetShapeCount(), 0);
}

// An edge has no thickness and no inner side. One box falls onto it and the other is pulled up
// against it, and both should rest half a box height, 0.5, from the line. The x offsets keep them
// from meeting.
TEST_F(Physics2DFixture, EdgeGroundStopsBodiesFromBothSides)
{
    Ground();
    Korva::GameObject& above = Box("Above", Vector3f(-2, 2, 0));
    Korva::GameObject& below = Box("Below", Vector3f(2, -2, 0));
    BodyOf(below).SetGravityScale(-1.0f);
    Steps(200);
    EXPECT_NEAR(T(above).GetPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(T(below).GetPosition().y, -0.5f, 0.05f);
}

TEST_F(Physics2DFixture, RigidbodySettingsReachTheBody)
{
    Korva::GameObject& go = Make("Body", Vector3f(0, 0, 0));
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    ASSERT_NE(rb.GetBody(), nullptr);
    rb.SetMass(2.0f);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetMass(), 2.0f);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetInertia(), 20.0f) << "a body without fixtures";
    // Box2D works out a body's mass again from density when a dense fixture is added, so the
    // configured mass has to be applied once more after that.
    Add<BoxCollider2D>(go);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetMass(), 2.0f) << "the mass setting wins over the density";

    rb.SetAngularVelocity(90.0f);
    EXPECT_NEAR(rb.GetAngularVelocity(), 90.0f, 1e-3f);
    // Gives the body a velocity to lose, since turning kinematic must clear both the linear and
    // the angular one.
    rb.SetVelocity(Vector2f(3, 4));
    rb.SetIsKinematic(true);
    EXPECT_EQ(rb.GetVelocity(), Vector2f(0, 0));
    EXPECT_FLOAT_EQ(rb.GetAngularVelocity(), 0.0f);
    EXPECT_TRUE(rb.GetBody()->IsAwake());
    rb.AddForce(Vector2f(100, 0));
    EXPECT_EQ(rb.GetBody()->GetType(), b2_kinematicBody);
    Steps(1);
    EXPECT_EQ(rb.GetVelocity(), Vector2f(0, 0)) << "a force on a kinematic body does nothing";
    rb.SetIsKinematic(false);

    rb.SetSleeping(true);
    EXPECT_TRUE(rb.IsSleeping());
    rb.SetSleepMode(2);
    rb.SetSleeping(false);
    EXPECT_FALSE(rb.IsSleeping()) << "sleep mode 2 does not put an awake body to sleep";
    rb.SetCollisionDetectionMode(1);
    EXPECT_TRUE(rb.GetBody()->IsBullet());
    rb.SetFixedAngle(true);
    EXPECT_TRUE(rb.GetBody()->IsFixedRotation());

    // The component outlives its b2Body here, so the getters have to answer with neutral values
    // instead of reading the body.
    rb.DestroyBody();
    EXPECT_FALSE(rb.IsSleeping()) << "without a body a rigid body is awake";
    EXPECT_EQ(rb.GetVelocity(), Vector2f(0, 0));
}

// The mode setters take any number and leave the repair to CheckConsistency, which puts an
// out-of-range mode back to a default. Mass and drag are limited in their setters, as the last
// lines show with no repair call in between.
TEST_F(Physics2DFixture, RigidbodyConsistencyRepairsStoredValues)
{
    Korva::GameObject& go = Make("Body", Vector3f(0, 0, 0));
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    rb.SetInterpolation(5);
    rb.SetSleepMode(7);
    rb.SetCollisionDetectionMode(3);
    EXPECT_EQ(rb.GetInterpolation(), 5) << "the mode setters store what they are given";
    rb.CheckConsistency();
    EXPECT_EQ(rb.GetInterpolation(), 0);
    EXPECT_EQ(rb.GetSleepMode(), 1);
    EXPECT_EQ(rb.GetCollisionDetectionMode(), 0);
    rb.SetMass(-4);
    EXPECT_FLOAT_EQ(rb.GetMass(), 0.0001f);
    rb.SetDrag(-1);
    EXPECT_FLOAT_EQ(rb.GetDrag(), 0.0f);
}

TEST_F(Physics2DFixture, InterpolationBlendsBetweenTheLastTwoSteps)
{
    Korva::GameObject& go = Box("Body", Vector3f(0, 10, 0));
    Rigidbody2D& rb = BodyOf(go);
    rb.SetInterpolation(1);
    rb.SetVelocity(Vector2f(0, -10));
    Physics2DManager& m = *GetPhysics2DManager();
    // Starts the smoothing from the current pose, so the step below has a known beginning.
    m.ResetInterpolations();
    Steps(1);
    // The interpolation record holds the pose before the step and the body the pose after it;
    // these are the two ends of the blend.
    const float before = rb.GetInterpolationInfo()->position.y;
    const float after = rb.GetBody()->GetPosition().y;
    ASSERT_LT(after, before);
    // The blend factor is the first argument over the second: 0 / 0.02 = 0 gives the old pose and
    // 0.01 / 0.02 = 0.5 the midpoint. Below, 0.5 / 0.02 = 25 is cut to 1.
    m.DynamicUpdateAt(0.0, 0.02f);
    EXPECT_NEAR(T(go).GetPosition().y, before, 1e-5f);
    m.DynamicUpdateAt(0.01, 0.02f);
    EXPECT_NEAR(T(go).GetPosition().y, (before + after) * 0.5f, 1e-4f);
    // Past the step the blend stops at the simulated pose.
    m.DynamicUpdateAt(0.5, 0.02f);
    EXPECT_NEAR(T(go).GetPosition().y, after, 1e-5f);
    // Smoothing never teleports the body.
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().y, after);
    // A script's move disables smoothing until the next step.
    T(go).SetPosition(Vector3f(0, 50, 0));
    // A factor of 0 would pull the object back to the old pose near 10 if smoothing were still on.
    m.DynamicUpdateAt(0.0, 0.02f);
    EXPECT_FLOAT_EQ(T(go).GetPosition().y, 50.0f);
}

// Extrapolation runs ahead of the simulated pose: 0.01 s at a speed of 4 adds 0.04. Gravity is off
// so that the velocity stays level.
TEST_F(Physics2DFixture, ExtrapolationPredictsFromVelocity)
{
    Korva::GameObject& go = Box("Body", Vector3f(0, 10, 0));
    Rigidbody2D& rb = BodyOf(go);
    rb.SetGravityScale(0.0f);
    rb.SetInterpolation(2);
    rb.SetVelocity(Vector2f(4, 0));
    Steps(1);
    const float x = rb.GetBody()->GetPosition().x;
    GetPhysics2DManager()->DynamicUpdateAt(0.01, 0.02f);
    EXPECT_NEAR(T(go).GetPosition().x, x + 0.04f, 1e-4f);
}

TEST_F(Physics2DFixture, SettingsLayersGravityAndIterations)
{
    Physics2DSettings& s = *GetPhysics2DSettings();
    Korva::GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
    floor.SetLayer(3);
    // The floor is one unit thick around y = -0.5, so its top is at 0 and a box that collides with
    // it could not sink below -1.
    Add<BoxCollider2D>(floor).SetSize(Vector2f(20, 1));
    Korva::GameObject& box = Box("Box", Vector3f(0, 1, 0));
    box.SetLayer(5);
    // The box got its collider before its layer, so the fixtures are made again with layer 5. The
    // floor had its layer set first.
    static_cast<Collider2D*>(box.FindComponentDerivedFrom(53))->Recreate(nullptr);
    s.IgnoreLayerCollision(3, 5, true);
    // Asked with the layers swapped, because the ignore table has to be symmetric.
    EXPECT_TRUE(s.GetIgnoreLayerCollision(5, 3));
    Steps(60);
    EXPECT_LT(T(box).GetPosition().y, -1.0f) << "ignored layers pass through each other";

    s.IgnoreLayerCollision(32, 0, true);
    s.IgnoreLayerCollision(-1, 0, true);
    EXPECT_FALSE(s.GetIgnoreLayerCollision(0, 32));
    int errors = 0;
    for (const std::string& line : Physics2DLogLines())
        errors += line.find("layer numbers must be between 0 and 32") != std::string::npos;
    // Two refused setter calls and the query with layer 32 log one line each. Despite the wording
    // of the message, 32 itself is refused.
    EXPECT_EQ(errors, 3);

    Rigidbody2D& rb = BodyOf(box);
    rb.SetSleeping(true);
    // Without gravity a resting body has no reason to move, so it may sleep on. A new non-zero
    // gravity has to wake it, as Box2D does not apply gravity to sleeping bodies.
    s.SetGravity(Vector2f(0, 0));
    EXPECT_TRUE(rb.IsSleeping());
    s.SetGravity(Vector2f(0, -3));
    EXPECT_FALSE(rb.IsSleeping());
    s.SetVelocityIterations(0);
    EXPECT_EQ(s.GetVelocityIterations(), 1);
}

TEST_F(Physics2DFixture, MaterialsGiveFrictionAndBouncinessAtTheNextRebuild)
{
    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(
        CreateObjectFromClassID(PhysicsMaterial2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    EXPECT_FLOAT_EQ(material->GetFriction(), 0.4f);
    // Both values are held in the range 0 to 1, friction from below and bounciness from above.
    material->SetFriction(-1);
    material->SetBounciness(2);
    EXPECT_FLOAT_EQ(material->GetFriction(), 0.0f);
    EXPECT_FLOAT_EQ(material->GetBounciness(), 1.0f);
    Korva::GameObject& go = Make("Go", Vector3f(0, 0, 0));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    EXPECT_FLOAT_EQ(box.GetFixtures().front()->GetFriction(), 0.4f);
    // Setting a material only stores the reference; friction and restitution are read from it when
    // fixtures are created.
    box.SetMaterial(material);
    EXPECT_FLOAT_EQ(box.GetFixtures().front()->GetRestitution(), 0.0f) << "live fixtures keep their values";
    box.Recreate(nullptr);
    EXPECT_FLOAT_EQ(box.GetFixtures().front()->GetRestitution(), 1.0f);
    EXPECT_FLOAT_EQ(box.GetFixtures().front()->GetFriction(), 0.0f);
    // The collider lets go of the material before it is deleted, so no reference to a dead object
    // stays behind.
    box.SetMaterial(PPtr<PhysicsMaterial2D>());
    DeleteObject(material);
}

// The animator's root motion: a kinematic body moves by the delta and turns
// to the target at once; a dynamic body takes the delta as a velocity over
// the frame, its fall blended by the gravity weight; a record already
// applied is left alone.
TEST_F(Physics2DFixture, RootMotionMovesKinematicAndDynamicBodies)
{
    TimeManager* time = static_cast<TimeManager*>(
        CreateObjectFromClassID(TimeManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    time->Reset();
    // Fixes the frame length at 1/50 s whatever the real clock does, which the velocity worked out
    // below depends on.
    time->SetCaptureFramerate(50);
    SetGameManagerAtIndex(kTimeManager, time);
    time->Update();
    time->Update();
    // A turn of 90 degrees about z: both parts are the sine and cosine of the half angle, 45
    // degrees. As a body angle that is 1.5707964 radians.
    const Quaternionf quarterTurn(0, 0, 0.70710677f, 0.70710677f);
    auto send = [](Korva::GameObject& go, RootMotionData& motion)
    {
        // The record travels as a raw address and the receiver writes didApply into it, so it has
        // to stay alive until the send returns.
        MessageArgument argument(kRootMotionParameter, reinterpret_cast<intptr_t>(&motion));
        go.SendMessageToComponents(kAnimatorMoveBuiltin, argument);
    };

    Korva::GameObject& walker = Make("Kinematic", Vector3f(1, 2, 0));
    Rigidbody2D& kinematic = Add<Rigidbody2D>(walker);
    kinematic.SetIsKinematic(true);
    RootMotionData step;
    // The z part has no counterpart in a 2D body; only x and y are expected to arrive.
    step.deltaPosition = Vector3f(0.5f, -0.25f, 3);
    step.targetRotation = quarterTurn;
    send(walker, step);
    EXPECT_TRUE(step.didApply);
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().x, 1.5f, 1e-5f);
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().y, 1.75f, 1e-5f);
    EXPECT_NEAR(kinematic.GetBody()->GetAngle(), 1.5707964f, 1e-5f);
    // The record still has didApply set from the first send. Applying it twice would put x at 2.0.
    send(walker, step);
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().x, 1.5f, 1e-5f) << "an applied record moves nothing";

    Korva::GameObject& runner = Make("Dynamic", Vector3f(0, 5, 0));
    Rigidbody2D& dynamic = Add<Rigidbody2D>(runner);
    RootMotionData run;
    run.deltaPosition = Vector3f(0.1f, 0.2f, 0);
    run.targetRotation = quarterTurn;
    run.gravityWeight = 0.5f;
    send(runner, run);
    EXPECT_TRUE(run.didApply);
    // 0.1 and 0.2 over 1/50 s; half of the upward 10 kept, half of the
    // current 0.
    EXPECT_NEAR(dynamic.GetVelocity().x, 5.0f, 1e-3f);
    EXPECT_NEAR(dynamic.GetVelocity().y, 5.0f, 1e-3f);
    EXPECT_NEAR(dynamic.GetBody()->GetAngle(), 1.5707964f, 1e-5f);
    EXPECT_NEAR(dynamic.GetBody()->GetPosition().y, 5.0f, 1e-5f) << "the body is not moved, only set going";
    EXPECT_TRUE(dynamic.GetBody()->IsAwake());

    // The manager is taken out of the global table before it is destroyed, so no later lookup
    // finds a dead object.
    SetGameManagerAtIndex(kTimeManager, nullptr);
    DestroyObjectChecked(time, false);
}

// Values no file or script should hand over (NaN, infinities, huge sizes)
// never reach the world: the step goes on and the other bodies keep
// falling and answering queries.
TEST_F(Physics2DFixture, NonFiniteValuesNeverReachTheWorld)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    Ground(0.0f);
    Korva::GameObject& healthy = Box("Healthy", Vector3f(0, 3, 0));
    Korva::GameObject& bad = Box("Bad", Vector3f(5, 3, 0));
    Rigidbody2D& rb = *static_cast<Rigidbody2D*>(bad.FindComponentExact(Rigidbody2D::GetClassIDStatic()));
    BoxCollider2D& box = *static_cast<BoxCollider2D*>(bad.FindComponentExact(BoxCollider2D::GetClassIDStatic()));
    // All the bad values go in before the first step, so one that slipped through would be part of
    // the simulation for the whole run.
    rb.SetMass(nan);
    rb.SetDrag(nan);
    rb.SetAngularDrag(inf);
    rb.SetGravityScale(nan);
    rb.SetVelocity(Vector2f(nan, inf));
    rb.SetAngularVelocity(nan);
    rb.AddForce(Vector2f(inf, nan));
    rb.AddTorque(nan);
    box.SetSize(Vector2f(nan, inf));
    box.SetCenter(Vector2f(inf, 0));
    Korva::GameObject& ball = Make("Ball", Vector3f(8, 3, 0));
    Add<Rigidbody2D>(ball);
    Add<CircleCollider2D>(ball).SetRadius(nan);
    EXPECT_TRUE(std::isfinite(rb.GetMass()));
    EXPECT_TRUE(std::isfinite(rb.GetDrag()));
    EXPECT_TRUE(std::isfinite(rb.GetGravityScale()));
    // Joints: a hinge whose limits are not numbers (the library's limit
    // setter asserts on them), a slider and anchors likewise.
    Korva::GameObject& hinged = Box("Hinged", Vector3f(-5, 3, 0));
    HingeJoint2D& hinge = Add<HingeJoint2D>(hinged);
    hinge.SetConnectedAnchor(Vector2f(-5, 3));
    JointAngleLimit2D limits;
    // Only the lower end is bad, which shows that each end is checked by itself and not just the
    // pair.
    limits.m_LowerAngle = nan;
    limits.m_UpperAngle = 45.0f;
    hinge.SetLimits(limits);
    JointMotor2D motor;
    motor.m_MotorSpeed = nan;
    motor.m_MaximumMotorForce = inf;
    hinge.SetMotor(motor);
    hinge.SetAnchor(Vector2f(nan, 0));
    EXPECT_EQ(hinge.GetLimits().m_LowerAngle, 0.0f) << "a NaN keeps the limit held before";
    Korva::GameObject& sliding = Box("Sliding", Vector3f(-8, 3, 0));
    SliderJoint2D& slider = Add<SliderJoint2D>(sliding);
    slider.SetConnectedAnchor(Vector2f(-8, 3));
    JointTranslationLimits2D range;
    range.m_LowerTranslation = 1.0f;
    // Box2D asserts that the lower limit is not above the upper one, and any comparison with NaN
    // is false, so this pair would trip it.
    range.m_UpperTranslation = nan;
    slider.SetLimits(range);
    // Gravity and materials keep their values.
    Physics2DSettings& settings = *GetPhysics2DSettings();
    settings.SetGravity(Vector2f(nan, -9.81f));
    EXPECT_TRUE(std::isfinite(settings.GetGravity().x));
    Steps(200);
    // The body that received the bad values must itself stay finite, beyond leaving its neighbours
    // unharmed.
    const b2Vec2 p = rb.GetBody()->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(std::isfinite(rb.GetVelocity().x) && std::isfinite(rb.GetVelocity().y));
    EXPECT_NEAR(T(healthy).GetPosition().y, 0.5f, 0.05f) << "the healthy box rests on the ground";
}

// Queries given values that are not numbers, or infinite ones, answer
// without reaching the library's assertions.
TEST_F(Physics2DFixture, QueriesWithNonFiniteValuesAnswer)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    Ground(0.0f);
    Box("Target", Vector3f(3, 0.5f, 0), false);
    Physics2DManager& m = *GetPhysics2DManager();
    std::vector<RaycastHit2DRecord> hits;
    std::vector<Collider2D*> found;
    // The lists below make 4 * 4 * 5 = 80 combinations with six queries each. 1e30 is a finite
    // float whose square overflows, so a plain finiteness check on the input does not cover it.
    const Vector2f origins[] = {Vector2f(0, 0.5f), Vector2f(nan, 0), Vector2f(inf, 0), Vector2f(-inf, 1e30f)};
    const Vector2f directions[] = {Vector2f(1, 0), Vector2f(nan, 1), Vector2f(inf, 0), Vector2f(0, 0)};
    const float distances[] = {10.0f, nan, inf, -1.0f, 1e30f};
    for (const Vector2f& o : origins)
        for (const Vector2f& d : directions)
            for (float r : distances)
            {
                m.RaycastAll(o, d, r, -1, -inf, inf, hits);
                // The end point is derived from the same values and can turn bad on its own: a
                // zero direction times an infinite distance is NaN.
                m.LinecastAll(o, Vector2f(o.x + d.x * r, o.y + d.y * r), -1, -inf, inf, hits);
                m.OverlapCircleAll(o, r, -1, nan, inf, found);
                m.OverlapAreaAll(o, Vector2f(o.x + r, o.y + r), -1, -inf, inf, found);
                m.OverlapPointAll(o, -1, -inf, nan, found);
                m.GetRayIntersectionAll(Vector3f(o.x, o.y, -10), Vector3f(d.x, d.y, r), r, -1, hits);
            }
    // The finite ray still finds its target.
    EXPECT_EQ(m.RaycastAll(Vector2f(0, 0.5f), Vector2f(1, 0), 10.0f, -1, -inf, inf, hits), 1);
}


// Damaged stored 2D components: each kind's bytes, mutated by a fixed-seed
// generator, read back into the component and loaded again. The world
// steps on and its bodies stay finite (the library asserts on shapes and
// limits that are not numbers).
TEST_F(Physics2DFixture, DamagedStoredComponentsLoadWithoutBreakingTheWorld)
{
    Ground(0.0f);
    Korva::GameObject& anchor = Box("Anchor", Vector3f(0, 4, 0));
    // A fixed seed repeats the same damage on every run, so the round number in a failure message
    // is enough to find the case again.
    uint32_t state = 777u;
    auto next = [&state]
    {
        // Unsigned arithmetic wraps at 2^32 by definition. The shift drops the lowest bits, which
        // repeat after very few draws in a generator of this kind.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int kinds[] = {Rigidbody2D::GetClassIDStatic(),    BoxCollider2D::GetClassIDStatic(),
                         CircleCollider2D::GetClassIDStatic(), EdgeCollider2D::GetClassIDStatic(),
                         PolygonCollider2D::GetClassIDStatic(), HingeJoint2D::GetClassIDStatic(),
                         SliderJoint2D::GetClassIDStatic(),    SpringJoint2D::GetClassIDStatic(),
                         DistanceJoint2D::GetClassIDStatic()};
    // Nine kinds over 1800 rounds give each kind 200 turns. The x position cycles through seven
    // places from -3 to 3, and as 7 and 9 share no factor, each kind visits all of them.
    for (int round = 0; round < 1800; ++round)
    {
        const int kind = kinds[round % 9];
        Korva::GameObject& go = Make("Damaged", Vector3f(float(round % 7) - 3.0f, 2, 0));
        // In a Rigidbody2D round the body is itself the component to damage, so none is added
        // beforehand.
        Rigidbody2D* body = kind == Rigidbody2D::GetClassIDStatic() ? nullptr : &Add<Rigidbody2D>(go);
        (void)body;
        if (kind != BoxCollider2D::GetClassIDStatic())
            Add<CircleCollider2D>(go);
        Object* component = AddByID(go, kind);
        // Joints are tied to the anchor, which lives through all rounds, so a bad joint would
        // leave its trace on a body that is checked to the end.
        if (Joint2D* joint = dynamic_korva_cast<Joint2D>(component))
            joint->SetConnectedBody(static_cast<Rigidbody2D*>(anchor.FindComponentExact(Rigidbody2D::GetClassIDStatic())));
        CachedWriter out;
        BinaryStreamWriter writer(out, 0);
        component->WriteBinary(writer);
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetPosition());
        // Whole floats of the fields after the component's references.
        MutateStoredWords(bytes, next);
        CachedReader in(bytes.data(), bytes.size());
        BinaryStreamReader reader(in, 0);
        component->ReadBinary(reader);
        // A read that ran out of data is not followed by a post-load, but the component stays in
        // the world for the steps below all the same.
        if (!reader.HasFailed())
            component->PostLoad(1);
        Steps(10);
        // Walks the whole world and not just the damaged object, since a bad value can spread
        // through contacts and joints.
        for (b2Body* b = GetPhysics2DWorld()->GetBodyList(); b; b = b->GetNext())
            EXPECT_TRUE(std::isfinite(b->GetPosition().x) && std::isfinite(b->GetPosition().y)) << "round " << round;
        // Each round removes its object, so damage does not pile up and a failure belongs to its
        // own round.
        DestroyObjectChecked(&go, false);
    }
    // The anchor box still falls onto the ground.
    Steps(120);
    EXPECT_NEAR(T(anchor).GetPosition().y, 0.5f, 0.05f);
}

// A stored gravity that is not a number is loaded as the default.
TEST_F(Physics2DFixture, StoredGravityThatIsNotANumberLoadsAsTheDefault)
{
    Physics2DSettings& settings = *GetPhysics2DSettings();
    // Sets a known value so that its four bytes can be found in the written data.
    settings.SetGravity(Vector2f(0.0f, -9.81f));
    CachedWriter out;
    BinaryStreamWriter writer(out, 0);
    settings.WriteBinary(writer);
    const std::vector<uint8_t> clean(out.GetData(), out.GetData() + out.GetPosition());
    std::vector<uint8_t> bytes = clean;
    const float down = -9.81f, nan = std::nanf("");
    bool patched = false;
    // The search moves one byte at a time and so assumes nothing about alignment. The bound i + 4
    // <= size keeps the comparison inside the buffer.
    for (size_t i = 0; i + 4 <= bytes.size() && !patched; ++i)
        if (std::memcmp(&bytes[i], &down, 4) == 0)
        {
            std::memcpy(&bytes[i], &nan, 4);
            patched = true;
        }
    // The default gravity equals the value set above, so without this check the test would also
    // pass on data that was never changed.
    ASSERT_TRUE(patched);
    auto load = [&settings](const std::vector<uint8_t>& data)
    {
        CachedReader in(data.data(), data.size());
        BinaryStreamReader reader(in, 0);
        settings.ReadBinary(reader);
        settings.PostLoad(1);
    };
    load(bytes);
    EXPECT_EQ(settings.GetGravity(), Vector2f(0.0f, -9.81f));
    // The world keeps its own gravity, so the repaired value has to reach it as well as the
    // settings object.
    EXPECT_FLOAT_EQ(GetPhysics2DWorld()->GetGravity().y, -9.81f);
    // Loads the undamaged bytes again so that the shared settings end as they were written.
    load(clean);
}

// A game object with no transform (one a damaged file left without one,
// before its repair) takes every 2D collider and a 2D body without a
// crash: they read the transform to make their shapes and body, and make
// none while there is none.
TEST_F(Physics2DFixture, CollidersAndBodiesOfAGameObjectWithoutATransformMakeNothing)
{
    Ground();
    Korva::GameObject* go = static_cast<Korva::GameObject*>(
        CreateObjectFromClassID(Korva::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, go);
    go->Reset();
    go->PostLoad(4);
    made.push_back(go->GetInstanceID());
    // This is the condition under test; with a transform present the checks below would mean
    // something else.
    ASSERT_EQ(nullptr, go->GetTransformPtr());
    // The object has to be active, because an inactive one has no shapes anyway and the empty
    // fixture lists would prove nothing.
    go->Activate();
    ASSERT_TRUE(go->IsActiveInHierarchy());
    const int kinds[] = {BoxCollider2D::GetClassIDStatic(), CircleCollider2D::GetClassIDStatic(),
                         EdgeCollider2D::GetClassIDStatic(), PolygonCollider2D::GetClassIDStatic()};
    for (int kind : kinds)
    {
        SCOPED_TRACE(kind);
        Collider2D* collider = static_cast<Collider2D*>(AddByID(*go, kind));
        ASSERT_NE(nullptr, collider);
        EXPECT_TRUE(collider->GetFixtures().empty());
    }
    Rigidbody2D& body = Add<Rigidbody2D>(*go);
    EXPECT_EQ(nullptr, body.GetBody());
    // The step also has to cope with a rigid body component that owns no b2Body.
    Steps(3);
}
