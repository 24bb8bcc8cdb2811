// The physics kit's ray queries against Bullet's own (the floor: the same
// broad phase and narrow phase without the kit's filtering and hit
// conversion), and a stack of bodies stepping against the same stack in
// Bullet alone, each also stepped alternated with its counterpart in one run.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "Platform/Physics/PhysicsKit.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// The layout splits a box's index into decimal digits, so 1,000 fills its 10 x 10 x 10 grid
// exactly. The stacks further down write their 1,000 out, so changing this constant alters the ray
// worlds alone.
const int kBoxes = 1000;
const int kRays = 10000;

// 1,000 unit boxes on a 10 x 10 x 10 grid, 3 units apart, and 10,000 rays
// from outside the grid towards random points inside it.
struct Layout
{
    std::vector<Vector3f> boxes, origins, directions;
    Layout()
    {
        // The units digit gives x, the tens y and the hundreds z: box 234 stands at (12, 9, 6).
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back(Vector3f(float(i % 10) * 3, float(i / 10 % 10) * 3, float(i / 100) * 3));
        // The fixed seed gives the kit and Bullet the same rays, in whichever order the cases run.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> inside(0, 27), side(-20, 47);
        for (int i = 0; i < kRays; ++i)
        {
            // Origins lie at z = -30 and the nearest box faces at z = -0.5, so no ray starts
            // inside a box. Targets have z of 0 or more, which keeps the difference normalized
            // below at least 30 long and never zero.
            const Vector3f origin(side(random), side(random), -30);
            const Vector3f target(inside(random), inside(random), inside(random));
            origins.push_back(origin);
            directions.push_back(Normalize(target - origin));
        }
    }
};
const Layout& GetLayout()
{
    // Built on the first call and kept until the program ends, so the references the cases hold
    // stay valid.
    static Layout layout;
    return layout;
}

void KitClosestRaycasts(benchmark::State& state)
{
    const Layout& layout = GetLayout();
    KitScene scene(Vector3f(0, -9.81f, 0));
    for (const Vector3f& at : layout.boxes)
    {
        KitShapeDesc box;
        box.boxHalfExtents = Vector3f(0.5f, 0.5f, 0.5f);
        // The box's index is its address less the start of the vector, so the loop variable must
        // stay a reference; a copy would have an unrelated address. Box 10 gets group 2.
        box.group = uint32_t(&at - layout.boxes.data()) % 8;
        KitPose pose;
        pose.position = at;
        scene.CreateActor(pose, {box}, nullptr);
    }
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRays; ++i)
        {
            KitRaycastHit hit;
            // The farthest target is about 88 units from its origin, so a length of 200 carries
            // each ray past the grid.
            hits +=
                scene.RaycastClosest(layout.origins[size_t(i)], layout.directions[size_t(i)], 200.0f, 0xFFFFFFFFu, hit);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(KitClosestRaycasts)->Unit(benchmark::kMillisecond);

void BulletClosestRaycasts(benchmark::State& state)
{
    const Layout& layout = GetLayout();
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    // Declared after the world, so these objects are destroyed before it; the removal loop at the
    // end has to take them out of the world first.
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Vector3f& at : layout.boxes)
    {
        objects.emplace_back(new btCollisionObject);
        // Bullet keeps a pointer to the shape, so one box serves all the objects and must outlive
        // them.
        objects.back()->setCollisionShape(&shape);
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRays; ++i)
        {
            const Vector3f& o = layout.origins[size_t(i)];
            // Bullet takes two end points where the kit takes a unit direction and a length, so
            // the same 200 units are added to the origin here.
            const Vector3f d = layout.directions[size_t(i)] * 200.0f;
            const btVector3 from(o.x, o.y, o.z), to(o.x + d.x, o.y + d.y, o.z + d.z);
            // A new callback for each ray: it keeps the nearest hit fraction so far, and a reused
            // one would cut later rays short and still report the old hit.
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            world.rayTest(from, to, cb);
            hits += cb.hasHit();
        }
    }
    benchmark::DoNotOptimize(hits);
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BulletClosestRaycasts)->Unit(benchmark::kMillisecond);

// 1,000 boxes in 10 x 10 columns of 10 on a floor, stepped at 50 Hz.
struct KitStack
{
    KitScene scene{Vector3f(0, -9.81f, 0)};
    KitStack()
    {
        KitShapeDesc floor;
        floor.boxHalfExtents = Vector3f(100, 0.5f, 100);
        KitPose floorPose;
        // Half a unit high either way and centred at -0.5, the floor has its top at y = 0, where
        // the lowest boxes' undersides start.
        floorPose.position = Vector3f(0, -0.5f, 0);
        scene.CreateActor(floorPose, {floor}, nullptr);
        KitShapeDesc box;
        box.boxHalfExtents = Vector3f(0.5f, 0.5f, 0.5f);
        KitBodyDesc body;
        for (int i = 0; i < 1000; ++i)
        {
            KitPose pose;
            // Box 345 starts at (7.5, 3.53, 6): column 5 by 4, fourth layer. Layers start 0.01
            // apart and columns 0.5 apart, so no boxes overlap at the start.
            pose.position = Vector3f(float(i % 10) * 1.5f, 0.5f + float(i / 100) * 1.01f, float(i / 10 % 10) * 1.5f);
            scene.CreateActor(pose, {box}, &body);
        }
    }
    void Step()
    {
        // Fetching the results belongs to the step, so its cost is timed too.
        scene.Simulate(0.02f);
        scene.FetchResults();
    }
};

void StackOf1000Bodies(benchmark::State& state)
{
    // One stack serves all iterations, so each step continues from where the last left the boxes.
    // An item in the rate is one step of the whole stack.
    KitStack stack;
    for (auto _ : state)
        stack.Step();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StackOf1000Bodies)->Unit(benchmark::kMillisecond);

// The same stack in a Bullet world of its own (the floor: no report
// differencing, materials or continuous sweeps of the kit).
struct BulletStack
{
    // Member order matters: the world points to the four objects above it, and the bodies point to
    // the shapes and motion states. Destruction runs in reverse, so each user goes before what it
    // uses.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(100, 0.5f, 100)};
    btCollisionObject floor;
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletStack()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(&floor);
        btVector3 inertia(0, 0, 0);
        // One result serves every box, as all share a shape and a mass of 1: about 0.167 on each
        // axis. Left at zero, Bullet would not let the boxes rotate.
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < 1000; ++i)
        {
            const btVector3 at(float(i % 10) * 1.5f, 0.5f + float(i / 100) * 1.01f, float(i / 10 % 10) * 1.5f);
            motions.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), at)));
            btRigidBody::btRigidBodyConstructionInfo info(1, motions.back().get(), &boxShape, inertia);
            // The body copies its settings from this structure when constructed, so the damping
            // has to be set before that.
            info.m_angularDamping = 0.05f;
            bodies.emplace_back(new btRigidBody(info));
            world.addRigidBody(bodies.back().get());
        }
    }
    ~BulletStack()
    {
        // Runs before any member is destroyed, while the world and the bodies are both still
        // alive.
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        world.removeCollisionObject(&floor);
    }
    // With zero substeps allowed, Bullet advances exactly once by the time given, without
    // accumulating or interpolating, so each call is one 0.02 s step like the kit's.
    void Step() { world.stepSimulation(0.02f, 0, 0.02f); }
};

void BulletStackOf1000Bodies(benchmark::State& state)
{
    BulletStack stack;
    for (auto _ : state)
        stack.Step();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BulletStackOf1000Bodies)->Unit(benchmark::kMillisecond);

// The two stacks stepped side by side, alternated in short shuffled rounds
// (bench/AlternatedPair.h), so both have settled as far at each round: the
// median of the rounds' ratios.
void StackOf1000BodiesOverBullet(benchmark::State& state)
{
    KitStack kit;
    BulletStack bullet;
    AlternatedPairResult result;
    for (auto _ : state)
        result = RunAlternatedPair([&] { kit.Step(); }, [&] { bullet.Step(); }, KorvaBenchCount(41, 1),
                                   KorvaBenchCount(5, 1));
    state.counters["ratio_to_bullet"] = result.ratio;
    // The first time belongs to the first callable passed above, the kit's, and the second to
    // Bullet's; swapping the callables would swap these labels and invert the ratio. Nanoseconds
    // become milliseconds: 2,500,000 gives 2.5.
    state.counters["kit_ms"] = result.firstNs / 1e6;
    state.counters["bullet_ms"] = result.secondNs / 1e6;
}
// One iteration already holds all the rounds, so the library's own time covers the whole set; the
// counters give the times to compare.
BENCHMARK(StackOf1000BodiesOverBullet)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
