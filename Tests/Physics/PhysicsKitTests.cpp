#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Physics/KitController.h"
#include "Platform/Physics/KitInternal.h"
#include "Platform/Physics/PhysicsKit.h"

namespace
{
KitShapeDesc Box(const Vector3f& halfExtents, uint32_t group = 0)
{
    KitShapeDesc d;
    d.type = kKitShapeBox;
    d.boxHalfExtents = halfExtents;
    d.group = group;
    return d;
}

KitPose At(float x, float y, float z)
{
    KitPose p;
    p.position = Vector3f(x, y, z);
    return p;
}

KitActor* StaticBox(KitScene& scene, const Vector3f& at, const Vector3f& half, uint32_t group = 0)
{
    return scene.CreateActor(At(at.x, at.y, at.z), {Box(half, group)}, nullptr);
}

struct RecordingReports : KitTriggerReport, KitContactReport
{
    std::vector<int> triggerStatus;
    std::vector<uint32_t> contactEvents;
    void OnTrigger(KitShape&, KitShape&, int status) override { triggerStatus.push_back(status); }
    void OnContact(const KitContactPair&, uint32_t events) override { contactEvents.push_back(events); }
};
} // namespace

TEST(PhysicsKit, DescriptorValidity)
{
    struct Case
    {
        const char* what;
        KitShapeDesc desc;
        bool valid;
    };
    std::vector<Case> cases;
    cases.push_back({"zero-thickness box", Box(Vector3f(1, 0, 1)), true});
    cases.push_back({"negative box", Box(Vector3f(1, -1, 1)), false});
    KitShapeDesc nanPose = Box(Vector3f(1, 1, 1));
    nanPose.localPose.position.x = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({"NaN pose", nanPose, false});
    cases.push_back({"group 32", Box(Vector3f(1, 1, 1), 32), false});
    KitShapeDesc sphere;
    sphere.type = kKitShapeSphere;
    sphere.radius = 0;
    cases.push_back({"zero sphere", sphere, false});
    sphere.radius = 1e-5f;
    cases.push_back({"tiny sphere", sphere, true});
    KitShapeDesc capsule;
    capsule.type = kKitShapeCapsule;
    capsule.height = std::numeric_limits<float>::infinity();
    cases.push_back({"infinite capsule", capsule, false});
    KitShapeDesc skin = Box(Vector3f(1, 1, 1));
    skin.skinWidth = -0.5f;
    cases.push_back({"negative skin width", skin, false});
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, c.desc.IsValid()) << c.what;

    KitScene scene(Vector3f(0, -9.81f, 0));
    EXPECT_EQ(nullptr, scene.CreateActor(KitPose(), {Box(Vector3f(-1, 1, 1))}, nullptr));
    EXPECT_EQ(0, scene.GetActorCount());
}

// Closest, any and all over a row of boxes; group masks and the no-raycast
// flag take shapes out; an infinite ray reaches the far box.
TEST(PhysicsKit, RaycastsFilterByGroupAndFlag)
{
    KitScene scene(Vector3f(0, -9.81f, 0));
    KitActor* near = StaticBox(scene, Vector3f(0, 0, 5), Vector3f(1, 1, 1), 0);
    KitActor* mid = StaticBox(scene, Vector3f(0, 0, 10), Vector3f(1, 1, 1), 2);
    KitActor* far = StaticBox(scene, Vector3f(0, 0, 1000), Vector3f(1, 1, 1), 5);
    near->GetShape(0)->userData = near;
    const Vector3f origin(0, 0, 0), forward(0, 0, 1);
    const float inf = std::numeric_limits<float>::max();

    KitRaycastHit hit;
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, inf, 0xFFFFFFFFu, hit));
    EXPECT_EQ(near->GetShape(0), hit.shape);
    EXPECT_NEAR(4.0f, hit.distance, 1e-3f);
    EXPECT_NEAR(-1.0f, hit.normal.z, 1e-4f);
    EXPECT_NEAR(4.0f, hit.point.z, 1e-3f);

    ASSERT_TRUE(scene.RaycastClosest(origin, forward, inf, 1u << 2 | 1u << 5, hit));
    EXPECT_EQ(mid->GetShape(0), hit.shape);
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, inf, 1u << 5, hit));
    EXPECT_EQ(far->GetShape(0), hit.shape);
    EXPECT_NEAR(999.0f, hit.distance, 1e-2f);
    EXPECT_FALSE(scene.RaycastClosest(origin, forward, 500.0f, 1u << 5, hit));
    EXPECT_FALSE(scene.RaycastAny(origin, forward, 3.9f, 0xFFFFFFFFu));
    EXPECT_TRUE(scene.RaycastAny(origin, forward, 4.1f, 0xFFFFFFFFu));

    std::vector<KitRaycastHit> all;
    scene.RaycastAll(origin, forward, inf, 0xFFFFFFFFu, all);
    EXPECT_EQ(3u, all.size());

    near->GetShape(0)->SetFlag(kKitShapeNoRaycast, true);
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, inf, 0xFFFFFFFFu, hit));
    EXPECT_EQ(mid->GetShape(0), hit.shape);
    all.clear();
    scene.RaycastAll(origin, forward, inf, 0xFFFFFFFFu, all);
    EXPECT_EQ(2u, all.size());

    // Moving a static actor moves its shape for the queries.
    mid->SetGlobalPose(At(10, 0, 10));
    ASSERT_TRUE(scene.RaycastClosest(origin, forward, inf, 0xFFFFFFFFu, hit));
    EXPECT_EQ(far->GetShape(0), hit.shape);
    scene.ReleaseActor(*far);
    EXPECT_FALSE(scene.RaycastAny(origin, forward, inf, 0xFFFFFFFFu));
}

TEST(PhysicsKit, OverlapsAndSweeps)
{
    KitScene scene(Vector3f(0, -9.81f, 0));
    KitActor* a = StaticBox(scene, Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0);
    KitActor* b = StaticBox(scene, Vector3f(5, 0, 0), Vector3f(1, 1, 1), 2);
    std::vector<KitShape*> shapes;
    scene.OverlapSphere(Vector3f(2.5f, 0, 0), 2.0f, 0xFFFFFFFFu, shapes);
    EXPECT_EQ(2u, shapes.size());
    shapes.clear();
    scene.OverlapSphere(Vector3f(2.5f, 0, 0), 2.0f, ~(1u << 2), shapes);
    ASSERT_EQ(1u, shapes.size());
    EXPECT_EQ(a->GetShape(0), shapes[0]);
    EXPECT_FALSE(scene.CheckSphere(Vector3f(2.5f, 0, 0), 1.0f, 0xFFFFFFFFu));
    EXPECT_TRUE(scene.CheckCapsule(Vector3f(2.5f, 3, 0), Vector3f(2.5f, -3, 0), 1.6f, 0xFFFFFFFFu));
    EXPECT_FALSE(scene.CheckCapsule(Vector3f(2.5f, 3, 0), Vector3f(2.5f, -3, 0), 1.4f, 0xFFFFFFFFu));

    std::vector<KitRaycastHit> hits;
    scene.CapsuleSweep(Vector3f(-5, 0.5f, 0), Vector3f(-5, -0.5f, 0), 0.5f, Vector3f(20, 0, 0), 0xFFFFFFFFu, 128, hits);
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ(a->GetShape(0), hits[0].shape);
    EXPECT_NEAR(3.5f / 20.0f, hits[0].distance, 1e-3f);
    EXPECT_EQ(b->GetShape(0), hits[1].shape);
    EXPECT_TRUE(a->GetShape(0)->OverlapsSphere(Vector3f(1.5f, 0, 0), 0.6f));
    EXPECT_FALSE(a->GetShape(0)->OverlapsSphere(Vector3f(1.5f, 0, 0), 0.4f));
}

// A box dropped onto a static plane comes to rest on it; the touch starts,
// stays and, when the box is lifted away, ends.
TEST(PhysicsKit, BoxComesToRestAndReportsTouches)
{
    KitScene scene(Vector3f(0, -9.81f, 0));
    RecordingReports reports;
    scene.SetContactReport(&reports);
    scene.SetActorGroupPairFlags(1, 0, kKitTouchStart | kKitTouchEnd | kKitTouch);
    StaticBox(scene, Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50));
    KitBodyDesc body;
    body.mass = 1;
    KitActor* box = scene.CreateActor(At(0, 2, 0), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, &body);
    ASSERT_NE(nullptr, box);
    box->SetGroup(1);
    for (int i = 0; i < 240; ++i)
    {
        scene.Simulate(1.0f / 60.0f);
        scene.FetchResults();
    }
    EXPECT_NEAR(0.5f, box->GetGlobalPose().position.y, 0.05f);
    EXPECT_NEAR(0.0f, box->GetLinearVelocity().y, 0.05f);
    ASSERT_GE(reports.contactEvents.size(), 2u);
    EXPECT_EQ(uint32_t(kKitTouchStart | kKitTouch), reports.contactEvents[0]);
    EXPECT_EQ(uint32_t(kKitTouch), reports.contactEvents.back());
    for (size_t i = 1; i < reports.contactEvents.size(); ++i)
        EXPECT_FALSE(reports.contactEvents[i] & kKitTouchStart) << i;

    reports.contactEvents.clear();
    box->SetGlobalPose(At(0, 10, 0));
    box->SetLinearVelocity(Vector3f(0, 0, 0));
    scene.Simulate(1.0f / 60.0f);
    scene.FetchResults();
    ASSERT_EQ(1u, reports.contactEvents.size());
    EXPECT_EQ(uint32_t(kKitTouchEnd), reports.contactEvents[0]);
}

// A bench of two feet rests on the floor and a box rests on one foot:
// every step reports each touching actor pair once, in the actors' order of
// its first report, with the points of all the shapes that touch (the
// floor meets both feet, each through a contact set of its own) and a
// normal force along the points' normals, the floor's holding up more
// than the box's.
TEST(PhysicsKit, RestingPairsReportOnceWithAllTheirPoints)
{
    struct Pairs : KitContactReport
    {
        std::vector<KitContactPair> pairs;
        void OnContact(const KitContactPair& pair, uint32_t) override { pairs.push_back(pair); }
    } reports;
    KitScene scene(Vector3f(0, -10, 0));
    scene.SetContactReport(&reports);
    scene.SetActorGroupPairFlags(0, 0, kKitTouchStart | kKitTouch);
    KitActor* floor = StaticBox(scene, Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50));
    KitShapeDesc left = Box(Vector3f(0.5f, 0.5f, 0.5f)), right = left;
    left.localPose.position = Vector3f(-1, 0, 0);
    right.localPose.position = Vector3f(1, 0, 0);
    KitBodyDesc heavy;
    heavy.mass = 2;
    KitActor* bench = scene.CreateActor(At(0, 0.5f, 0), {left, right}, &heavy);
    KitBodyDesc light;
    light.mass = 1;
    KitActor* box = scene.CreateActor(At(1, 1.5f, 0), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, &light);
    ASSERT_TRUE(bench && box);
    const KitActor* firstOf[2] = {nullptr, nullptr};
    std::vector<const KitShape*> feet[2];
    for (int step = 0; step < 120; ++step)
    {
        reports.pairs.clear();
        scene.Simulate(1.0f / 60.0f);
        scene.FetchResults();
        ASSERT_EQ(2u, reports.pairs.size()) << step;
        float force[2] = {0, 0};
        for (const KitContactPair& pair : reports.pairs)
        {
            const bool onFloor = pair.actor0 == floor || pair.actor1 == floor;
            const KitActor*& first = firstOf[onFloor ? 0 : 1];
            if (!first)
                first = pair.actor0;
            EXPECT_EQ(first, pair.actor0) << step;
            ASSERT_FALSE(pair.points.empty()) << step;
            for (const KitContactPoint& point : pair.points)
            {
                const KitShape* own = pair.actor0 == bench ? point.shape0 : point.shape1;
                ASSERT_EQ(bench, &own->GetActor()) << step;
                std::vector<const KitShape*>& seen = feet[onFloor ? 0 : 1];
                if (std::find(seen.begin(), seen.end(), own) == seen.end())
                    seen.push_back(own);
                // Each point's normal is the first actor's: the force points
                // along it, pushing the two apart.
                EXPECT_GT(Dot(pair.normalForce, point.normal), 0.0f) << step;
            }
            force[onFloor ? 0 : 1] = Magnitude(pair.normalForce);
        }
        EXPECT_GT(force[0], force[1]) << step;
    }
    // The floor met both feet, the box one.
    EXPECT_EQ(2u, feet[0].size());
    EXPECT_EQ(1u, feet[1].size());
}

namespace
{
// One step's poses, sleep states and reports of a scene, every float by its
// bits. Touch ends are sorted: the kit finds them by a table keyed by the
// actors' addresses, whose order differs between any two scenes.
struct StepTrace : KitContactReport, KitTriggerReport
{
    const std::vector<KitActor*>* actors = nullptr;
    std::string text;
    std::vector<std::string> ends;
    int touchStarts = 0;

    void Bits(float f)
    {
        uint32_t u;
        memcpy(&u, &f, sizeof u);
        char hex[12];
        snprintf(hex, sizeof hex, " %08x", u);
        text += hex;
    }
    void Vector(const Vector3f& v)
    {
        Bits(v.x);
        Bits(v.y);
        Bits(v.z);
    }
    int ActorIndex(const KitActor* actor) const
    {
        return int(std::find(actors->begin(), actors->end(), actor) - actors->begin());
    }
    std::string ShapeName(const KitShape* shape) const
    {
        if (!shape)
            return "none";
        const KitActor& actor = shape->GetActor();
        int index = 0;
        while (index < actor.GetShapeCount() && actor.GetShape(index) != shape)
            ++index;
        return std::to_string(ActorIndex(&actor)) + "." + std::to_string(index);
    }
    void OnContact(const KitContactPair& pair, uint32_t events) override
    {
        std::string saved;
        saved.swap(text);
        text = "contact " + std::to_string(ActorIndex(pair.actor0)) + " " + std::to_string(ActorIndex(pair.actor1)) +
               " " + std::to_string(events);
        for (const KitContactPoint& point : pair.points)
        {
            text += " [" + ShapeName(point.shape0) + " " + ShapeName(point.shape1);
            Vector(point.point);
            Vector(point.normal);
            text += "]";
        }
        Vector(pair.normalForce);
        Vector(pair.frictionForce);
        text += "\n";
        touchStarts += (events & kKitTouchStart) ? 1 : 0;
        if (events == kKitTouchEnd)
            ends.push_back(text);
        else
            saved += text;
        text.swap(saved);
    }
    void OnTrigger(KitShape& trigger, KitShape& other, int status) override
    {
        text += "trigger " + ShapeName(&trigger) + " " + ShapeName(&other) + " " + std::to_string(status) + "\n";
    }
    std::string Take()
    {
        std::sort(ends.begin(), ends.end());
        for (const std::string& end : ends)
            text += end;
        for (const KitActor* actor : *actors)
        {
            const KitPose pose = actor->GetGlobalPose();
            Vector(pose.position);
            Bits(pose.rotation.x);
            Bits(pose.rotation.y);
            Bits(pose.rotation.z);
            Bits(pose.rotation.w);
            text += actor->IsSleeping() ? " asleep\n" : "\n";
        }
        ends.clear();
        std::string out;
        out.swap(text);
        return out;
    }
};

// Steps a scene of one-shape bodies of every kind (stacked boxes that
// settle onto each other, round and convex bodies falling on a floor, a
// ramp mesh and a static sphere), bodies of two shapes, a shape off its
// body's origin and a moved centre of mass, a kinematic box and triggers,
// through filter, shape, material, size, kinematic, sleep and collision
// switches; returns each step's trace. `direct` chooses the kit's own
// pairing of one-shape bodies or Bullet's walk of their compounds.
std::vector<std::string> SteppedTrace(bool direct, bool& installed, int& touchStarts)
{
    KitScene scene(Vector3f(0, -9.81f, 0));
    installed = KitInternal::KitUseCompoundPairs(*scene.GetImpl(), direct);
    StepTrace trace;
    std::vector<KitActor*> actors;
    trace.actors = &actors;
    scene.SetContactReport(&trace);
    scene.SetTriggerReport(&trace);
    for (uint32_t g = 0; g < 4; ++g)
        for (uint32_t h = 0; h < 4; ++h)
            scene.SetActorGroupPairFlags(g, h, kKitTouchStart | kKitTouch | kKitTouchEnd);
    auto add = [&](const KitPose& pose, std::vector<KitShapeDesc> shapes, bool body)
    {
        KitBodyDesc desc;
        actors.push_back(scene.CreateActor(pose, shapes, body ? &desc : nullptr));
        return actors.back();
    };
    add(At(0, -0.5f, 0), {Box(Vector3f(50, 0.5f, 50))}, false);
    KitMesh* convex = KitCreateMesh({{-.4f, -.4f, -.4f}, {.4f, -.4f, -.4f}, {0, -.4f, .4f}, {0, .5f, 0}}, {}, true);
    KitMesh* ramp = KitCreateMesh({{-3, 0, -3}, {3, 0, -3}, {3, 2, 3}, {-3, 2, 3}}, {0, 2, 1, 0, 3, 2}, false);
    KitShapeDesc rampShape, ball, capsule, hull;
    rampShape.type = kKitShapeMesh;
    rampShape.mesh = ramp;
    ball.type = kKitShapeSphere;
    ball.radius = 0.4f;
    capsule.type = kKitShapeCapsule;
    capsule.radius = 0.3f;
    capsule.height = 0.8f;
    hull.type = kKitShapeConvex;
    hull.mesh = convex;
    add(At(12, 0.1f, 0), {rampShape}, false);
    add(At(4, 0.3f, 4), {ball}, false);
    KitShapeDesc zone = Box(Vector3f(1.5f, 1, 1.5f));
    zone.flags |= kKitTriggerFlags;
    add(At(6, 1, -4), {zone}, false);
    const KitShapeDesc cube = Box(Vector3f(0.5f, 0.5f, 0.5f));
    KitShapeDesc offset = ball;
    offset.localPose.position = Vector3f(0.6f, 0, 0);
    // Three columns of boxes, the outer two on bodies of two shapes, one
    // made before its column and one after: Bullet walks the compound of
    // the pair made first.
    add(At(-4, 0.5f, 0), {cube, offset}, true);
    for (int i = 0; i < 12; ++i)
        add(At(float(i / 4) * 2 - 4, 0.5f + float(i % 4) * 1.01f + (i / 4 != 1 ? 1.0f : 0.0f), 0), {cube}, true);
    add(At(0, 0.5f, 0), {cube, offset}, true);
    const size_t firstRound = actors.size();
    for (int i = 0; i < 18; ++i)
    {
        KitShapeDesc shape = i % 3 == 0 ? ball : i % 3 == 1 ? capsule : hull;
        shape.group = uint32_t(i % 3);
        const float x = 0.3f * float(i % 5), y = 0.2f, z = 0.1f * float(i % 4);
        const float n = std::sqrt(x * x + y * y + z * z + 1);
        KitPose pose = At(float(i % 6) * 1.2f + (i >= 12 ? 9.0f : 2.0f), 1 + float(i / 6) * 1.3f, float(i % 4) - 1.5f);
        pose.rotation = Quaternionf(x / n, y / n, z / n, 1 / n);
        add(pose, {shape}, true);
    }
    KitShapeDesc shifted = cube;
    shifted.localPose.position = Vector3f(0.3f, 0.1f, 0);
    add(At(3, 3, 4), {shifted}, true);
    KitActor* moved = add(At(-6, 1, 3), {cube}, true);
    moved->SetCenterOfMassLocalPose(KitPose{Vector3f(0.2f, -0.1f, 0), Quaternionf(0, 0, 0, 1)});
    KitActor* sweeper = add(At(-8, 0.6f, -1.5f), {cube}, true);
    sweeper->SetKinematic(true);
    KitShapeDesc sensor = ball;
    sensor.flags |= kKitTriggerFlags;
    sensor.radius = 1;
    add(At(6, 4, -4), {sensor}, true);
    KitMaterial slippery;
    slippery.staticFriction = slippery.dynamicFriction = 0.01f;
    const uint32_t ice = scene.CreateMaterial(slippery);
    KitActor* column = actors[5];
    KitActor* round = actors[firstRound];
    KitShape& roundShape = *round->GetShape(0);
    KitShape& floorShape = *actors[0]->GetShape(0);
    struct Switch
    {
        int step;
        std::function<void()> make;
    };
    const Switch switches[] = {
        {40, [&] { scene.SetShapePairIgnored(roundShape, floorShape, true); }},
        {60, [&] { scene.SetShapePairIgnored(roundShape, floorShape, false); }},
        {50, [&] { scene.SetGroupCollisionFlag(1, 2, false); }},
        {90, [&] { scene.SetGroupCollisionFlag(1, 2, true); }},
        {70, [&] { actors[9]->SetKinematic(true); }},
        {100, [&] { actors[9]->SetKinematic(false); }},
        {80, [&] { column->CreateShape(offset); }},
        {130, [&] { column->ReleaseShape(*column->GetShape(1)); }},
        {110, [&] { actors[13]->GetShape(0)->SetLocalPose(At(0.2f, 0, 0)); }},
        {150, [&] { actors[13]->GetShape(0)->SetLocalPose(At(0, 0, 0)); }},
        {120, [&] { actors[12]->GetShape(0)->SetBoxDimensions(Vector3f(0.55f, 0.5f, 0.55f)); }},
        {95, [&] { actors[7]->GetShape(0)->SetMaterialIndex(ice); }},
        {105, [&] { actors[firstRound + 4]->GetShape(0)->SetGroup(3); }},
        {140, [&] { actors[11]->PutToSleep(); }},
        {160, [&] { actors[11]->WakeUp(); }},
        {170, [&] { actors[firstRound + 7]->SetCollisionsDisabled(true); }},
        {190, [&] { actors[firstRound + 7]->SetCollisionsDisabled(false); }},
    };
    std::vector<std::string> steps;
    for (int step = 0; step < 240; ++step)
    {
        sweeper->SetGlobalPose(At(-8 + 0.05f * float(step), 0.6f, -1.5f));
        for (const Switch& change : switches)
            if (change.step == step)
                change.make();
        scene.Simulate(0.02f);
        scene.FetchResults();
        steps.push_back(trace.Take());
    }
    touchStarts = trace.touchStarts;
    KitReleaseMesh(convex);
    KitReleaseMesh(ramp);
    return steps;
}
} // namespace

// Bodies of one shape are paired by the kit directly rather than through
// Bullet's walk of their compounds: the same steps must come out, bit for
// bit: every pose and sleep state, every reported pair in its order with its
// points (position, normal, the shapes they name) and forces, and every
// trigger report, through the switches of shapes, filters and body kinds.
TEST(PhysicsKit, OneShapeBodiesStepAsTheirCompoundsWould)
{
    bool installed = false, walked = true;
    int touches = 0, walkedTouches = 0;
    const std::vector<std::string> direct = SteppedTrace(true, installed, touches);
    const std::vector<std::string> compound = SteppedTrace(false, walked, walkedTouches);
    ASSERT_TRUE(installed);
    // The scene makes and ends touches of every kind of pair.
    EXPECT_GT(touches, 40);
    ASSERT_EQ(compound.size(), direct.size());
    for (size_t step = 0; step < direct.size(); ++step)
        ASSERT_EQ(compound[step], direct[step]) << "step " << step;
}

// The kit's pairs of one-shape bodies keep their shapes' pair rule and
// combined materials from step to step: every change of what they depend on
// (the group rules, a shape's group, ignored pairs, a material's values, a
// material released or made where a shape names it) reaches pairs that
// already touch at the next step, as it reaches Bullet's walk of the
// compounds (the reference, which looks both up every step). A box slides
// across a box that slides across the floor; each change comes while they
// slide, and must change the steps that follow.
TEST(PhysicsKit, TouchingPairsFollowContactSettingChanges)
{
    struct Scene
    {
        KitScene scene{Vector3f(0, -9.81f, 0)};
        KitActor* lower = nullptr;
        KitActor* upper = nullptr;
        uint32_t material = 0, spare = 0;
    };
    const struct
    {
        const char* name;
        std::function<void(Scene&)> setUp, change;
    } cases[] = {
        {"group rule", [](Scene&) {}, [](Scene& s) { s.scene.SetGroupCollisionFlag(1, 2, false); }},
        {"shape group", [](Scene& s) { s.scene.SetGroupCollisionFlag(1, 3, false); },
         [](Scene& s) { s.upper->GetShape(0)->SetGroup(3); }},
        {"ignored pair", [](Scene&) {},
         [](Scene& s) { s.scene.SetShapePairIgnored(*s.upper->GetShape(0), *s.lower->GetShape(0), true); }},
        {"material values", [](Scene&) {},
         [](Scene& s)
         {
             KitMaterial rough;
             rough.staticFriction = rough.dynamicFriction = 0.9f;
             rough.restitution = 0.2f;
             s.scene.SetMaterial(s.material, rough);
         }},
        {"default material", [](Scene&) {},
         [](Scene& s)
         {
             KitMaterial slick;
             slick.staticFriction = slick.dynamicFriction = 0.05f;
             s.scene.SetMaterial(0, slick);
         }},
        {"material released", [](Scene&) {}, [](Scene& s) { s.scene.ReleaseMaterial(s.material); }},
        {"material made", [](Scene& s) { s.upper->GetShape(0)->SetMaterialIndex(s.spare); },
         [](Scene& s)
         {
             KitMaterial slick;
             slick.staticFriction = slick.dynamicFriction = 0.05f;
             EXPECT_EQ(s.spare, s.scene.CreateMaterial(slick));
         }},
    };
    auto trace = [](const auto& c, bool direct, bool changed)
    {
        Scene s;
        KitInternal::KitUseCompoundPairs(*s.scene.GetImpl(), direct);
        KitMaterial sliding;
        sliding.staticFriction = sliding.dynamicFriction = 0.3f;
        s.material = s.scene.CreateMaterial(sliding);
        s.spare = s.scene.CreateMaterial(sliding);
        s.scene.ReleaseMaterial(s.spare);
        StaticBox(s.scene, Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50));
        KitBodyDesc body;
        s.lower = s.scene.CreateActor(At(0, 0.5f, 0), {Box(Vector3f(0.5f, 0.5f, 0.5f), 1)}, &body);
        KitShapeDesc top = Box(Vector3f(0.4f, 0.4f, 0.4f), 2);
        top.materialIndex = s.material;
        s.upper = s.scene.CreateActor(At(0, 1.4f, 0), {top}, &body);
        c.setUp(s);
        s.lower->SetLinearVelocity(Vector3f(2, 0, 0));
        s.upper->SetLinearVelocity(Vector3f(3, 0, 0.5f));
        std::vector<std::string> steps;
        for (int step = 0; step < 60; ++step)
        {
            std::string text;
            if (step == 10 && changed)
                c.change(s);
            s.scene.Simulate(0.02f);
            s.scene.FetchResults();
            for (const KitActor* actor : {s.lower, s.upper})
            {
                const KitPose pose = actor->GetGlobalPose();
                for (float f : {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x, pose.rotation.y,
                                pose.rotation.z, pose.rotation.w})
                {
                    uint32_t u;
                    memcpy(&u, &f, sizeof u);
                    text += std::to_string(u) + " ";
                }
            }
            steps.push_back(text);
        }
        return steps;
    };
    // The first step at which two traces part, or -1.
    auto parting = [](const std::vector<std::string>& a, const std::vector<std::string>& b)
    {
        const auto at = std::mismatch(a.begin(), a.end(), b.begin());
        return at.first == a.end() ? -1 : int(at.first - a.begin());
    };
    for (const auto& c : cases)
    {
        const std::vector<std::string> direct = trace(c, true, true);
        EXPECT_EQ(-1, parting(trace(c, false, true), direct)) << c.name;
        // (A point kept from an earlier step keeps its materials until the
        // narrow phase finds it again.)
        const int changed = parting(trace(c, true, false), direct);
        EXPECT_TRUE(changed >= 10 && changed <= 12) << c.name << ": the change shows at step " << changed;
    }
}

// Only a pair with a body the step moves makes contacts: overlapping static
// actors and kinematic bodies, in any mix, report no touch, while either
// against a dynamic body does. A kinematic body made dynamic where it
// overlaps a static box starts touching it, and made kinematic again the
// touch ends. A static trigger still reports a kinematic body.
TEST(PhysicsKit, OnlyPairsWithAMovingBodyTouch)
{
    enum Kind
    {
        Static,
        Kinematic,
        Dynamic
    };
    const struct
    {
        Kind a, b;
        bool touches;
    } cases[] = {
        {Static, Static, false},     {Static, Kinematic, false}, {Kinematic, Kinematic, false},
        {Static, Dynamic, true},     {Kinematic, Dynamic, true}, {Dynamic, Dynamic, true},
    };
    for (const auto& c : cases)
    {
        KitScene scene(Vector3f(0, 0, 0));
        RecordingReports reports;
        scene.SetContactReport(&reports);
        scene.SetActorGroupPairFlags(1, 1, kKitTouchStart | kKitTouchEnd | kKitTouch);
        KitActor* actors[2] = {};
        const Kind kinds[2] = {c.a, c.b};
        for (int i = 0; i < 2; ++i)
        {
            KitBodyDesc body;
            body.kinematic = kinds[i] == Kinematic;
            actors[i] = scene.CreateActor(At(0.5f * float(i), 0, 0), {Box(Vector3f(0.5f, 0.5f, 0.5f))},
                                          kinds[i] == Static ? nullptr : &body);
            ASSERT_NE(nullptr, actors[i]);
            actors[i]->SetGroup(1);
        }
        scene.Simulate(1.0f / 60.0f);
        scene.FetchResults();
        const std::string label = std::to_string(int(c.a)) + "-" + std::to_string(int(c.b));
        if (c.touches)
        {
            ASSERT_EQ(1u, reports.contactEvents.size()) << label;
            EXPECT_EQ(uint32_t(kKitTouchStart | kKitTouch), reports.contactEvents[0]) << label;
        }
        else
            EXPECT_TRUE(reports.contactEvents.empty()) << label;
    }

    KitScene scene(Vector3f(0, 0, 0));
    RecordingReports reports;
    scene.SetContactReport(&reports);
    scene.SetTriggerReport(&reports);
    scene.SetActorGroupPairFlags(1, 1, kKitTouchStart | kKitTouchEnd | kKitTouch);
    KitActor* wall = StaticBox(scene, Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    KitShapeDesc zone = Box(Vector3f(0.5f, 0.5f, 0.5f));
    zone.flags |= kKitTriggerFlags;
    ASSERT_NE(nullptr, scene.CreateActor(At(0, 0, 0), {zone}, nullptr));
    KitBodyDesc body;
    body.kinematic = true;
    KitActor* mover = scene.CreateActor(At(0.5f, 0, 0), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, &body);
    ASSERT_NE(nullptr, mover);
    wall->SetGroup(1);
    mover->SetGroup(1);
    auto step = [&]()
    {
        reports.contactEvents.clear();
        reports.triggerStatus.clear();
        scene.Simulate(1.0f / 60.0f);
        scene.FetchResults();
    };
    step();
    EXPECT_TRUE(reports.contactEvents.empty());
    EXPECT_EQ(std::vector<int>{kKitTriggerEnter}, reports.triggerStatus);
    mover->SetKinematic(false);
    step();
    EXPECT_EQ(std::vector<uint32_t>{uint32_t(kKitTouchStart | kKitTouch)}, reports.contactEvents);
    mover->SetKinematic(true);
    mover->SetGlobalPose(At(0.5f, 0, 0));
    step();
    EXPECT_EQ(std::vector<uint32_t>{uint32_t(kKitTouchEnd)}, reports.contactEvents);
    EXPECT_EQ(std::vector<int>{kKitTriggerStay}, reports.triggerStatus);
}

// Groups that do not collide and ignored shape pairs let the box fall
// through; a trigger reports enter, stay and leave and never stops it.
TEST(PhysicsKit, FilteringAndTriggers)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        KitScene scene(Vector3f(0, -9.81f, 0));
        RecordingReports reports;
        scene.SetTriggerReport(&reports);
        KitShapeDesc ground = Box(Vector3f(50, 0.5f, 50), 4);
        if (mode == 2)
            ground.flags |= kKitTriggerFlags;
        KitActor* plane = scene.CreateActor(At(0, -0.5f, 0), {ground}, nullptr);
        KitBodyDesc body;
        KitActor* box = scene.CreateActor(At(0, 2, 0), {Box(Vector3f(0.5f, 0.5f, 0.5f), 6)}, &body);
        if (mode == 0)
            scene.SetGroupCollisionFlag(4, 6, false);
        if (mode == 1)
            scene.SetShapePairIgnored(*plane->GetShape(0), *box->GetShape(0), true);
        for (int i = 0; i < 120; ++i)
        {
            scene.Simulate(1.0f / 60.0f);
            scene.FetchResults();
        }
        EXPECT_LT(box->GetGlobalPose().position.y, -5.0f) << mode;
        if (mode == 2)
        {
            ASSERT_GE(reports.triggerStatus.size(), 3u);
            EXPECT_EQ(kKitTriggerEnter, reports.triggerStatus.front());
            EXPECT_EQ(kKitTriggerStay, reports.triggerStatus[1]);
            EXPECT_EQ(kKitTriggerLeave, reports.triggerStatus.back());
        }
        else
            EXPECT_TRUE(reports.triggerStatus.empty());
    }
}

namespace
{
struct KitTestHeap : KitUserAllocator
{
    int live = 0;
    void* Malloc(size_t size) override
    {
        ++live;
        return std::malloc(size);
    }
    void* MallocDebug(size_t size, const char*, int) override { return Malloc(size); }
    void* Realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void Free(void* memory) override
    {
        --live;
        std::free(memory);
    }
};

struct KitHitCounter : KitControllerHitReport
{
    std::vector<KitShape*> shapes;
    int controllerHits = 0;
    int OnShapeHit(const KitControllerShapeHit& hit) override
    {
        shapes.push_back(hit.shape);
        return 0;
    }
    int OnControllerHit(KitController&, KitController&) override
    {
        ++controllerHits;
        return 0;
    }
};
} // namespace

// The controller's description rules, the minimum move distance, the group
// filter, another controller as an obstacle that is reported apart, and
// collisions switched off; the manager's memory comes back whole.
TEST(PhysicsKit, CapsuleControllers)
{
    KitTestHeap heap;
    {
        KitScene scene(Vector3f(0, -9.81f, 0));
        StaticBox(scene, Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50), 0);
        KitActor* wall = StaticBox(scene, Vector3f(2, 1, 0), Vector3f(0.5f, 1, 2), 3);
        KitControllerManager* manager = KitCreateControllerManager(heap);
        ASSERT_NE(nullptr, manager);
        KitHitCounter report;
        KitCapsuleControllerDesc desc;
        desc.radius = 0.3f;
        desc.height = 1.4f;
        desc.skinWidth = 0.08f;
        desc.stepOffset = 0.3f;
        desc.callback = &report;
        desc.position.y = 1.1;
        KitCapsuleControllerDesc bad = desc;
        bad.stepOffset = -1;
        EXPECT_EQ(nullptr, manager->CreateController(scene, bad));
        bad = desc;
        bad.radius = 0;
        EXPECT_EQ(nullptr, manager->CreateController(scene, bad));
        KitController* a = manager->CreateController(scene, desc);
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(kKitControllerDown, a->Move(Vector3f(0, -1, 0), 0xFFFFFFFFu, 0));
        const float ground = a->GetDebugPosition().y;
        EXPECT_NEAR(1.08f, ground, 0.01f);

        // Shorter than the minimum distance: nothing moves, nothing is met.
        report.shapes.clear();
        EXPECT_EQ(0u, a->Move(Vector3f(0.05f, -0.05f, 0), 0xFFFFFFFFu, 0.1f));
        EXPECT_EQ(0.0f, a->GetDebugPosition().x);
        EXPECT_TRUE(report.shapes.empty());

        // Group 3 is not active: the wall is passed through.
        a->Move(Vector3f(2, 0, 0), 0xFFFFFFFFu & ~(1u << 3), 0);
        EXPECT_NEAR(2.0f, a->GetDebugPosition().x, 1e-3f);
        a->SetPosition(KitExtendedVec3{0, 1.1, 0});
        EXPECT_TRUE(a->Move(Vector3f(2, 0, 0), 0xFFFFFFFFu, 0) & kKitControllerSides);
        EXPECT_NEAR(1.5f - 0.38f, a->GetDebugPosition().x, 0.01f);
        EXPECT_NE(report.shapes.end(), std::find(report.shapes.begin(), report.shapes.end(), wall->GetShape(0)));

        // A second controller blocks the first but is reported apart.
        desc.position.x = -2;
        KitController* b = manager->CreateController(scene, desc);
        ASSERT_NE(nullptr, b);
        report.shapes.clear();
        a->SetPosition(KitExtendedVec3{0, ground, 0});
        EXPECT_TRUE(a->Move(Vector3f(-2, 0, 0), 0xFFFFFFFFu, 0) & kKitControllerSides);
        EXPECT_NEAR(-2 + 0.6f + 0.08f, a->GetDebugPosition().x, 0.02f);
        EXPECT_EQ(1, report.controllerHits);
        EXPECT_EQ(report.shapes.end(), std::find(report.shapes.begin(), report.shapes.end(), b->GetShape()));

        // Without collisions the controller passes through everything.
        a->SetCollision(false);
        EXPECT_EQ(0u, a->Move(Vector3f(0, -5, 0), 0xFFFFFFFFu, 0));
        EXPECT_NEAR(ground - 5, a->GetDebugPosition().y, 1e-4f);
        EXPECT_EQ(2, manager->GetNbControllers());
        manager->ReleaseController(*b);
        EXPECT_EQ(1, manager->GetNbControllers());
        KitReleaseControllerManager(manager);
    }
    EXPECT_EQ(0, heap.live);
}

// The tire curve: rising to the extremum, easing to the asymptote, flat
// beyond, odd in the slip, scaled by the stiffness; its validity rules.
TEST(PhysicsKit, TireForceCurve)
{
    KitTireFunction f;
    f.extremumSlip = 1;
    f.extremumValue = 20000;
    f.asymptoteSlip = 2;
    f.asymptoteValue = 10000;
    f.stiffnessFactor = 1;
    const struct
    {
        float slip, force;
    } cases[] = {{0, 0}, {0.5f, 15000}, {1, 20000}, {1.5f, 15000}, {2, 10000}, {5, 10000}, {-1, -20000}};
    for (const auto& k : cases)
        EXPECT_NEAR(k.force, f.Evaluate(k.slip), 1.0f) << k.slip;
    f.stiffnessFactor = 0.5f;
    EXPECT_NEAR(10000, f.Evaluate(1), 1.0f);
    EXPECT_TRUE(f.IsValid());
    KitTireFunction bad = f;
    bad.asymptoteSlip = 1;
    EXPECT_FALSE(bad.IsValid());
    bad = f;
    bad.extremumValue = 0;
    EXPECT_FALSE(bad.IsValid());
    EXPECT_TRUE(KitTireFunction().IsValid());
}

// A ray meets a box at its face, whatever the box's size, its turn or the
// ray's length: a small box a fraction of a unit in front of a wide, flat one
// is the one met first (a tap on a link in front of its line).
TEST(PhysicsKit, RaysMeetBoxesAtTheirFaces)
{
    struct Case
    {
        const char* what;
        Vector3f centre, half;
        float turnDegrees; // about Y
        Vector3f origin;
        float expected;
    } cases[] = {
        {"unit box", Vector3f(0, 0, 5), Vector3f(1, 1, 1), 0, Vector3f(0, 0, 0), 4.0f},
        {"wide flat box", Vector3f(0, 0, 5), Vector3f(1.5f, 0.03f, 0.0014f), 0, Vector3f(0, 0, 0), 4.9986f},
        {"wide flat box off centre", Vector3f(0, 0, 5), Vector3f(1.5f, 0.03f, 0.0014f), 0, Vector3f(1.2f, 0.02f, 0), 4.9986f},
        {"wide box, long ray", Vector3f(0, 0, 400), Vector3f(50, 50, 0.5f), 0, Vector3f(3, -7, 0), 399.5f},
        {"thin box", Vector3f(0, 0, 2), Vector3f(0.5f, 0.5f, 0.0001f), 0, Vector3f(0, 0, 0), 1.9999f},
        {"box turned 90 degrees", Vector3f(0, 0, 5), Vector3f(0.002f, 1, 2), 90, Vector3f(0, 0, 0), 4.998f},
    };
    for (const Case& c : cases)
    {
        KitScene scene(Vector3f(0, -9.81f, 0));
        KitPose pose = At(c.centre.x, c.centre.y, c.centre.z);
        const float half = c.turnDegrees * 3.14159265f / 360.0f;
        pose.rotation = Quaternionf(0, std::sin(half), 0, std::cos(half));
        KitActor* actor = scene.CreateActor(pose, {Box(c.half)}, nullptr);
        ASSERT_NE(nullptr, actor) << c.what;
        KitRaycastHit hit;
        ASSERT_TRUE(scene.RaycastClosest(c.origin, Vector3f(0, 0, 1), 1000.0f, 0xFFFFFFFFu, hit)) << c.what;
        EXPECT_NEAR(c.expected, hit.distance, 1e-4f * std::max(1.0f, c.expected)) << c.what;
        EXPECT_NEAR(c.origin.z + c.expected, hit.point.z, 1e-4f * std::max(1.0f, c.expected)) << c.what;
        EXPECT_NEAR(-1.0f, hit.normal.z, 1e-3f) << c.what;
        KitRaycastHit own;
        ASSERT_TRUE(actor->GetShape(0)->Raycast(c.origin, Vector3f(0, 0, 1), 1000.0f, own)) << c.what;
        EXPECT_NEAR(c.expected, own.distance, 1e-4f * std::max(1.0f, c.expected)) << c.what;
        // A ray that passes just beside the box meets nothing.
        const Vector3f beside(c.origin.x, c.centre.y + c.half.y + 0.0005f, c.origin.z);
        EXPECT_FALSE(scene.RaycastClosest(beside, Vector3f(0, 0, 1), 1000.0f, 0xFFFFFFFFu, hit)) << c.what;
    }

    // A link's box a quarter of its depth in front of its line's wide box.
    KitScene scene(Vector3f(0, -9.81f, 0));
    KitActor* line = StaticBox(scene, Vector3f(0.8f, 0, 0), Vector3f(0.8f, 0.03f, 0.0014f));
    KitActor* link = StaticBox(scene, Vector3f(0.9f, 0, -0.0007f), Vector3f(0.1f, 0.03f, 0.0014f));
    for (float x : {0.85f, 0.9f, 0.99f})
    {
        KitRaycastHit hit;
        ASSERT_TRUE(scene.RaycastClosest(Vector3f(x, 0, -10), Vector3f(0, 0, 1), 100.0f, 0xFFFFFFFFu, hit));
        EXPECT_EQ(link->GetShape(0), hit.shape) << x;
        EXPECT_NEAR(10.0f - 0.0021f, hit.distance, 1e-4f) << x;
        std::vector<KitRaycastHit> all;
        scene.RaycastAll(Vector3f(x, 0, -10), Vector3f(0, 0, 1), 100.0f, 0xFFFFFFFFu, all);
        ASSERT_EQ(2u, all.size()) << x;
        std::sort(all.begin(), all.end(), [](const KitRaycastHit& a, const KitRaycastHit& b) { return a.distance < b.distance; });
        EXPECT_EQ(link->GetShape(0), all[0].shape) << x;
        EXPECT_EQ(line->GetShape(0), all[1].shape) << x;
        EXPECT_NEAR(10.0f - 0.0014f, all[1].distance, 1e-4f) << x;
    }
}

// Values a script can pass unchecked: rays with non-finite or zero parts
// and negative lengths find nothing; a body given non-finite velocities,
// forces or mass keeps the scene stepping and the other queries answering.
TEST(PhysicsKit, NonFiniteQueriesAndBodyValuesLeaveTheSceneWorking)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    KitScene scene(Vector3f(0, -9.81f, 0));
    StaticBox(scene, Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    struct Ray
    {
        const char* what;
        Vector3f origin, direction;
        float length;
    } rays[] = {
        {"NaN origin", Vector3f(nan, 0, 0), Vector3f(0, 0, 1), largest},
        {"NaN direction", Vector3f(0, 0, 0), Vector3f(0, nan, 1), largest},
        {"zero direction", Vector3f(0, 0, 0), Vector3f(0, 0, 0), largest},
        {"infinite origin", Vector3f(0, 0, -inf), Vector3f(0, 0, 1), largest},
        {"NaN length", Vector3f(0, 0, 0), Vector3f(0, 0, 1), nan},
        {"negative length", Vector3f(0, 0, 0), Vector3f(0, 0, 1), -10},
    };
    for (const Ray& r : rays)
    {
        KitRaycastHit hit;
        EXPECT_FALSE(scene.RaycastClosest(r.origin, r.direction, r.length, 0xFFFFFFFFu, hit)) << r.what;
        EXPECT_FALSE(scene.RaycastAny(r.origin, r.direction, r.length, 0xFFFFFFFFu)) << r.what;
        std::vector<KitRaycastHit> all;
        scene.RaycastAll(r.origin, r.direction, r.length, 0xFFFFFFFFu, all);
        EXPECT_TRUE(all.empty()) << r.what;
    }

    KitBodyDesc body;
    KitActor* a = scene.CreateActor(At(0, 3, 5), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, &body);
    KitActor* b = scene.CreateActor(At(0, 6, 5), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, &body);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    a->SetLinearVelocity(Vector3f(nan, 0, 0));
    a->AddForce(Vector3f(0, inf, 0));
    a->AddTorque(Vector3f(nan, nan, nan));
    a->SetMass(nan);
    b->SetMass(-1);
    b->SetAngularVelocity(Vector3f(largest, largest, largest));
    for (int i = 0; i < 20; ++i)
    {
        scene.Simulate(0.02f);
        scene.FetchResults();
    }
    KitRaycastHit hit;
    ASSERT_TRUE(scene.RaycastClosest(Vector3f(0, 0, 0), Vector3f(0, 0, 1), largest, 0xFFFFFFFFu, hit));
    EXPECT_NEAR(4.0f, hit.distance, 1e-3f);
}

// Ray hits on round shapes are placed exactly: the normal is the unit
// vector from the sphere's centre (or the capsule's nearest axis point) to
// the hit point. A sphere swept past a box's edge, a sphere or a capsule
// stops at the exact distance where it first touches, with the normal from
// the touched point to the sphere's centre.
TEST(PhysicsKit, RoundShapesAndSphereSweepsAreExact)
{
    KitScene scene(Vector3f(0, -9.81f, 0));
    KitShapeDesc ball;
    ball.type = kKitShapeSphere;
    ball.radius = 1.0f;
    scene.CreateActor(At(0, 0, 0), {ball}, nullptr);
    KitShapeDesc pill;
    pill.type = kKitShapeCapsule;
    pill.radius = 0.5f;
    pill.height = 2.0f; // along Y, end-sphere centres at y = -1 and 1
    scene.CreateActor(At(10, 0, 0), {pill}, nullptr);
    scene.CreateActor(At(20, 0, 0), {Box(Vector3f(1, 1, 1))}, nullptr);

    const struct
    {
        const char* what;
        Vector3f origin, centre; // centre: the point the normal leaves from
        float radius;
    } rays[] = {
        {"sphere off centre", Vector3f(0.3f, 0.2f, -5), Vector3f(0, 0, 0), 1.0f},
        {"sphere near its rim", Vector3f(0.8f, -0.55f, -5), Vector3f(0, 0, 0), 1.0f},
        {"capsule side", Vector3f(10.2f, 0.4f, -5), Vector3f(10, 0.4f, 0), 0.5f},
        {"capsule top cap", Vector3f(10.1f, 1.3f, -5), Vector3f(10, 1, 0), 0.5f},
    };
    for (const auto& r : rays)
    {
        SCOPED_TRACE(r.what);
        const double dx = r.origin.x - r.centre.x, dy = r.origin.y - r.centre.y;
        const double depth = std::sqrt(double(r.radius) * r.radius - dx * dx - dy * dy);
        const double z = r.centre.z - depth;
        KitRaycastHit hit;
        ASSERT_TRUE(scene.RaycastClosest(r.origin, Vector3f(0, 0, 1), 100.0f, 0xFFFFFFFFu, hit));
        EXPECT_NEAR(z - r.origin.z, hit.distance, 1e-5);
        EXPECT_NEAR(z, hit.point.z, 1e-5);
        EXPECT_NEAR(dx / r.radius, hit.normal.x, 1e-6);
        EXPECT_NEAR(dy / r.radius, hit.normal.y, 1e-6);
        EXPECT_NEAR(-depth / r.radius, hit.normal.z, 1e-6);
        KitRaycastHit own;
        ASSERT_TRUE(hit.shape->Raycast(r.origin, Vector3f(0, 0, 1), 100.0f, own));
        EXPECT_NEAR(hit.distance, own.distance, 1e-6f);
        EXPECT_NEAR(hit.normal.x, own.normal.x, 1e-6f);
    }

    // Spheres of radius 0.5 swept 20 along +z from z = -10.
    const struct
    {
        const char* what;
        Vector3f origin;
        float distance;
        Vector3f normal, point;
    } sweeps[] = {
        // Beside the face x = 21, 0.4 out: touches the edge x = 21, z = -1
        // when 0.3 short of it along z.
        {"box edge", Vector3f(21.4f, 0, -10), 8.7f, Vector3f(0.8f, 0, -0.6f), Vector3f(21, 0, -1)},
        {"box corner", Vector3f(21.2f, 1.3f, -10), 10 - 1 - std::sqrt(0.25f - 0.04f - 0.09f),
         Vector3f(0.4f, 0.6f, -std::sqrt(0.25f - 0.04f - 0.09f) * 2), Vector3f(21, 1, -1)},
        {"box face", Vector3f(20.5f, 0.5f, -10), 8.5f, Vector3f(0, 0, -1), Vector3f(20.5f, 0.5f, -1)},
        {"sphere", Vector3f(0.9f, 0, -10), 8.8f, Vector3f(0.6f, 0, -0.8f), Vector3f(0.6f, 0, -0.8f)},
        {"capsule side", Vector3f(10.6f, 0.5f, -10), 9.2f, Vector3f(0.6f, 0, -0.8f), Vector3f(10.3f, 0.5f, -0.4f)},
    };
    for (const auto& s : sweeps)
    {
        SCOPED_TRACE(s.what);
        std::vector<KitRaycastHit> hits;
        scene.CapsuleSweep(s.origin, s.origin, 0.5f, Vector3f(0, 0, 20), 0xFFFFFFFFu, 8, hits);
        ASSERT_EQ(1u, hits.size());
        EXPECT_NEAR(s.distance, hits[0].distance * 20, 1e-5f);
        EXPECT_NEAR(s.normal.x, hits[0].normal.x, 1e-5f);
        EXPECT_NEAR(s.normal.y, hits[0].normal.y, 1e-5f);
        EXPECT_NEAR(s.normal.z, hits[0].normal.z, 1e-5f);
        EXPECT_NEAR(s.point.x, hits[0].point.x, 1e-5f);
        EXPECT_NEAR(s.point.y, hits[0].point.y, 1e-5f);
        EXPECT_NEAR(s.point.z, hits[0].point.z, 1e-5f);
    }
}

// A larger sphere off the origin, met by a diagonal ray and by a small
// sphere swept past its side: the hits are exact and the normals of unit
// length from the centre.
TEST(PhysicsKit, RoundShapesOfOtherSizesAndPlacesHitExactly)
{
    KitScene scene(Vector3f(0, -9.81f, 0));
    KitShapeDesc ball;
    ball.type = kKitShapeSphere;
    ball.radius = 2.5f;
    scene.CreateActor(At(3, -1, 7), {ball}, nullptr);
    // A diagonal ray at the sphere: exact point, unit normal from the centre.
    const Vector3f c(3, -1, 7);
    const Vector3f origin(-10, 4, 1);
    Vector3f dir = Vector3f(3.4f, -1.3f, 7.2f) - origin;
    dir = dir / Magnitude(dir);
    KitRaycastHit hit;
    ASSERT_TRUE(scene.RaycastClosest(origin, dir, 100.0f, 0xFFFFFFFFu, hit));
    const Vector3f oc = origin - c;
    const double b = Dot(oc, dir), cc = Dot(oc, oc) - 2.5 * 2.5;
    const double t = -b - std::sqrt(b * b - cc);
    EXPECT_NEAR(t, hit.distance, 2e-5);
    const Vector3f p = origin + dir * float(t);
    const Vector3f n = (p - c) / 2.5f;
    EXPECT_NEAR(n.x, hit.normal.x, 2e-6);
    EXPECT_NEAR(n.y, hit.normal.y, 2e-6);
    EXPECT_NEAR(n.z, hit.normal.z, 2e-6);
    EXPECT_NEAR(1.0, Magnitude(hit.normal), 1e-6);

    // A sphere of radius 0.25 swept diagonally against it.
    std::vector<KitRaycastHit> hits;
    const Vector3f from(-5, -1, 7.6f), motion(20, 0, 0);
    scene.CapsuleSweep(from, from, 0.25f, motion, 0xFFFFFFFFu, 8, hits);
    ASSERT_EQ(1u, hits.size());
    // Touch when |(x,-1,7.6)-(3,-1,7)| = 2.75 -> (x-3)^2 = 2.75^2 - 0.36
    const double x = 3 - std::sqrt(2.75 * 2.75 - 0.36);
    EXPECT_NEAR((x + 5) / 20.0, hits[0].distance, 1e-6);
    const Vector3f centreAt(float(x), -1, 7.6f);
    const Vector3f nn = (centreAt - c) / Magnitude(centreAt - c);
    EXPECT_NEAR(nn.x, hits[0].normal.x, 1e-5);
    EXPECT_NEAR(nn.z, hits[0].normal.z, 1e-5);
}
