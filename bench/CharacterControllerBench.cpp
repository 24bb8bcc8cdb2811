// 100 character controllers walking on a floor among obstacle blocks and
// steps, each moved once per frame (climb, slide, fall). The floor is the
// bare cost of the capsule sweeps such a frame needs at least: three per
// controller (up, sideways and down), in the same scene, without sliding,
// filtering or hit reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Platform/Physics/KitController.h"
#include "Platform/Physics/PhysicsKit.h"

namespace
{
const int kControllers = 100;

// Sends the controller manager's memory to the global operator new and delete, so a failed
// allocation throws instead of returning null.
struct BenchHeap : KitUserAllocator
{
    void* Malloc(size_t size) override { return ::operator new(size); }
    void* MallocDebug(size_t size, const char*, int) override { return ::operator new(size); }
    void* Realloc(void*, size_t) override { return nullptr; }
    void Free(void* memory) override { ::operator delete(memory); }
};

// One instance serves all the controllers. Only contacts with shapes are counted; meetings of two
// controllers are not.
struct BenchHits : KitControllerHitReport
{
    int hits = 0;
    int OnShapeHit(const KitControllerShapeHit&) override
    {
        ++hits;
        return 0;
    }
    int OnControllerHit(KitController&, KitController&) override { return 0; }
};

// A floor, a grid of walls and low steps between the walkers.
void BuildWorld(KitScene& scene)
{
    KitShapeDesc floor;
    floor.boxHalfExtents = Vector3f(100, 0.5f, 100);
    KitPose at;
    // Half a unit down puts the top of the floor, 0.5 thick either way, at y = 0.
    at.position = Vector3f(0, -0.5f, 0);
    scene.CreateActor(at, {floor}, nullptr);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
        {
            KitShapeDesc block;
            // Blocks alternate like a chessboard, 50 of each kind: steps 0.3 high, equal to the
            // controllers' step offset, and walls 2 high. Using the half height as the centre's y
            // stands each on the floor.
            const bool step = (i + j) % 2 == 0;
            block.boxHalfExtents = step ? Vector3f(0.5f, 0.15f, 0.5f) : Vector3f(0.3f, 1.0f, 0.3f);
            at.position = Vector3f(float(i) * 4 + 1.5f, block.boxHalfExtents.y, float(j) * 4 + 0.7f);
            scene.CreateActor(at, {block}, nullptr);
        }
}

// A step of 0.05 sideways and 0.1 down. The direction turns 0.01 radians a frame, so an unhindered
// walker circles with a radius of about 5 units in some 628 frames. It depends on index and frame
// alone, which gives both benchmarks the same sequence.
Vector3f Heading(int index, int frame)
{
    const float angle = float(index) * 0.7f + float(frame) * 0.01f;
    return Vector3f(std::cos(angle) * 0.05f, -0.1f, std::sin(angle) * 0.05f);
}

void ControllersMovingPerFrame(benchmark::State& state)
{
    KitScene scene(Vector3f(0, -9.81f, 0));
    BuildWorld(scene);
    BenchHeap heap;
    KitControllerManager* manager = KitCreateControllerManager(heap);
    BenchHits report;
    std::vector<KitController*> controllers;
    for (int i = 0; i < kControllers; ++i)
    {
        KitCapsuleControllerDesc desc;
        desc.radius = 0.3f;
        desc.height = 1.4f;
        desc.skinWidth = 0.08f;
        desc.stepOffset = 0.3f;
        desc.callback = &report;
        // A 10 x 10 grid with the blocks' spacing of 4: controller 37 starts at x = 28, z = 12.
        desc.position.x = double(i % 10) * 4;
        desc.position.y = 1.1;
        desc.position.z = double(i / 10) * 4;
        controllers.push_back(manager->CreateController(scene, desc));
    }
    int frame = 0;
    for (auto _ : state)
    {
        manager->ReportSceneChanged();
        for (int i = 0; i < kControllers; ++i)
            benchmark::DoNotOptimize(controllers[size_t(i)]->Move(Heading(i, frame), 0xFFFFFFFFu, 0.0f));
        ++frame;
    }
    // The guard avoids dividing by zero when no frame ran.
    state.counters["hits/frame"] = benchmark::Counter(double(report.hits) / double(frame > 0 ? frame : 1));
    // Released by hand while the heap, the hit report and the scene, all locals declared earlier,
    // still exist.
    KitReleaseControllerManager(manager);
}
BENCHMARK(ControllersMovingPerFrame)->Unit(benchmark::kMicrosecond);

void BareSweepsPerFrame(benchmark::State& state)
{
    KitScene scene(Vector3f(0, -9.81f, 0));
    BuildWorld(scene);
    std::vector<Vector3f> centres;
    // The centres stay put from frame to frame; only the sideways direction changes.
    for (int i = 0; i < kControllers; ++i)
        centres.push_back(Vector3f(float(i % 10) * 4, 1.08f, float(i / 10) * 4));
    std::vector<KitRaycastHit> hits;
    int frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kControllers; ++i)
        {
            const Vector3f c = centres[size_t(i)], d = Heading(i, frame);
            const Vector3f half(0, 0.7f, 0);
            // Up, sideways, and down by the 0.38 rise plus the 0.1 fall of Heading. All three
            // sweeps start from the same capsule, not from where the previous one ended. Its
            // radius of 0.38 equals the controllers' 0.3 plus their skin of 0.08.
            const Vector3f moves[3] = {Vector3f(0, 0.38f, 0), Vector3f(d.x, 0, d.z), Vector3f(0, -0.48f, 0)};
            for (const Vector3f& m : moves)
            {
                // Clearing keeps the capacity, so the vector's storage is reused between sweeps.
                hits.clear();
                scene.CapsuleSweep(c - half, c + half, 0.38f, m, 0xFFFFFFFFu, 64, hits);
                benchmark::DoNotOptimize(hits.data());
            }
        }
        ++frame;
    }
}
BENCHMARK(BareSweepsPerFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
