// The 2D physics module against raw Box2D stepping and querying the same
// worlds (the floor): what the engine adds is the fixed-step write-back of
// poses into transforms, the contact report, the query filtering and
// de-duplication and the collider rebuilds. Each pair is timed alone and
// the two sides alternated in short shuffled rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Tessellation/PolygonTessellator.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kPyramidRows = 44; // 990 boxes, and 10 more in a row beside them
// Fixed steps a pyramid run takes: 12 s of game time by hand, 60 steps in
// the test command's single run, where the stack's contacts are all made
// and only that both worlds step matters.
const int kSteps = KorvaBenchCount(600, 60);
const int kGrid = 100; // 10,000 colliders
const int kQueries = 1000;
const float kStep = 0.02f;

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterGeometryClassModule();
    RegisterPhysics2DModule();
    RecordAllClassEntries();
    InitializeRecordedClasses();
    Object* settings =
        CreateObjectFromClassID(Physics2DSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    settings->Reset();
    SetGameManagerAtIndex(kPhysics2DSettings, settings);
    InitializePhysics2D();
}

std::vector<b2Vec2> BoxPositions()
{
    std::vector<b2Vec2> at;
    for (int row = 0; row < kPyramidRows; ++row)
        for (int i = 0; i < kPyramidRows - row; ++i)
            at.push_back(b2Vec2(-float(kPyramidRows - row) * 0.55f + float(i) * 1.1f, 0.5f + float(row) * 1.0f));
    for (int i = 0; i < 10; ++i)
        at.push_back(b2Vec2(40.0f + float(i) * 1.1f, 0.5f));
    return at;
}

struct EngineScene
{
    std::vector<int32_t> objects;
    ~EngineScene()
    {
        for (int32_t id : objects)
            if (Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id)))
                DestroyObjectChecked(go, false);
    }
    Korva::GameObject& Make(const Vector3f& position)
    {
        Korva::GameObject* go = CreateGameObjectWithComponents("Body", "Transform", nullptr);
        objects.push_back(go->GetInstanceID());
        static_cast<Transform*>(go->GetTransformPtr())->SetPosition(position);
        return *go;
    }
    template <class T> T& Add(Korva::GameObject& go)
    {
        return *static_cast<T*>(AddComponentByClassID(go, T::GetClassIDStatic(), nullptr, nullptr));
    }
};

// The engine's pyramid: the ground and the boxes as game objects with 2D
// bodies and colliders.
struct EnginePyramidScene
{
    EngineScene scene;
    explicit EnginePyramidScene(const std::vector<b2Vec2>& boxes)
    {
        EdgeCollider2D& ground = scene.Add<EdgeCollider2D>(scene.Make(Vector3f(0, 0, 0)));
        const Vector2f points[] = {Vector2f(-100, 0), Vector2f(100, 0)};
        ground.SetPoints(points, 2);
        for (const b2Vec2& p : boxes)
        {
            Korva::GameObject& go = scene.Make(Vector3f(p.x, p.y, 0));
            scene.Add<Rigidbody2D>(go);
            scene.Add<BoxCollider2D>(go);
        }
    }
    void Step()
    {
        PlayerLoopHook fixedStep = GetPlayerLoopHooks().physics2DFixedStep;
        for (int i = 0; i < kSteps; ++i)
            fixedStep();
    }
};

// The same bodies and fixtures (density 1, friction 0.4, mass 1) in a world
// of their own, stepped directly.
struct RawPyramidWorld
{
    b2World world{b2Vec2(0, -9.81f)};
    explicit RawPyramidWorld(const std::vector<b2Vec2>& boxes)
    {
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(-100, 0), b2Vec2(100, 0));
        b2FixtureDef groundFixture;
        groundFixture.shape = &edge;
        groundFixture.friction = 0.4f;
        ground->CreateFixture(&groundFixture);
        for (const b2Vec2& p : boxes)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = p;
            def.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1.0f;
            fixture.friction = 0.4f;
            body->CreateFixture(&fixture);
        }
    }
    void Step()
    {
        for (int i = 0; i < kSteps; ++i)
            world.Step(kStep, 8, 3);
    }
};

void EnginePyramid(benchmark::State& state)
{
    StartEngine();
    const std::vector<b2Vec2> boxes = BoxPositions();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            EnginePyramidScene scene(boxes);
            state.ResumeTiming();
            scene.Step();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(EnginePyramid)->Unit(benchmark::kMillisecond)->Iterations(KorvaBenchIterations(3));

void RawPyramid(benchmark::State& state)
{
    const std::vector<b2Vec2> boxes = BoxPositions();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            RawPyramidWorld world(boxes);
            state.ResumeTiming();
            world.Step();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(RawPyramid)->Unit(benchmark::kMillisecond)->Iterations(KorvaBenchIterations(3));

// The two pyramids' steps alternated, each round on a new scene or world
// made (and the last one freed) untimed before its side runs. It runs before
// the query cases, whose grid would stand in the engine's world.
void EnginePyramidOverRaw(benchmark::State& state)
{
    StartEngine();
    const std::vector<b2Vec2> boxes = BoxPositions();
    std::unique_ptr<EnginePyramidScene> scene;
    std::unique_ptr<RawPyramidWorld> world;
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { scene->Step(); }, [&] { world->Step(); }, KorvaBenchCount(7, 1), 1,
                                 [&]
                                 {
                                     scene.reset();
                                     scene.reset(new EnginePyramidScene(boxes));
                                 },
                                 [&]
                                 {
                                     world.reset();
                                     world.reset(new RawPyramidWorld(boxes));
                                 });
    scene.reset();
    world.reset();
    SetAlternatedPairCounters(state, "ratio_to_floor", "engine_ms", "raw_ms", pair, 1e6);
}
BENCHMARK(EnginePyramidOverRaw)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 static colliders on a 100 x 100 grid two units apart, alternately
// circles and boxes, and 1,000 random rays across the grid and circles in it.
struct QueryLayout
{
    std::vector<b2Vec2> origins, ends, centres;
    QueryLayout()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> inside(0, 2.0f * kGrid);
        for (int i = 0; i < kQueries; ++i)
        {
            origins.push_back(b2Vec2(inside(random), -5));
            ends.push_back(b2Vec2(inside(random), 2.0f * kGrid + 5));
            centres.push_back(b2Vec2(inside(random), inside(random)));
        }
    }
};
const QueryLayout& GetQueryLayout()
{
    static QueryLayout layout;
    return layout;
}

// One grid serves every query case: a grid of its own per case would leave
// the world of the second case holding both grids, twice the colliders the
// raw world holds.
struct EngineGrid
{
    EngineScene scene;
    EngineGrid()
    {
        StartEngine();
        for (int i = 0; i < kGrid * kGrid; ++i)
        {
            Korva::GameObject& go = scene.Make(Vector3f(float(i % kGrid) * 2.0f, float(i / kGrid) * 2.0f, 0));
            if (i % 2)
                scene.Add<CircleCollider2D>(go);
            else
                scene.Add<BoxCollider2D>(go);
        }
    }
};

const EngineGrid& SharedEngineGrid()
{
    static EngineGrid grid;
    return grid;
}

struct RawGrid
{
    b2World world{b2Vec2(0, -9.81f)};
    RawGrid()
    {
        b2BodyDef def;
        b2Body* ground = world.CreateBody(&def);
        for (int i = 0; i < kGrid * kGrid; ++i)
        {
            const b2Vec2 p(float(i % kGrid) * 2.0f, float(i / kGrid) * 2.0f);
            b2FixtureDef fixture;
            b2CircleShape circle;
            b2PolygonShape box;
            if (i % 2)
            {
                circle.m_p = p;
                circle.m_radius = 0.5f;
                fixture.shape = &circle;
            }
            else
            {
                box.SetAsBox(0.5f, 0.5f, p, 0.0f);
                fixture.shape = &box;
            }
            ground->CreateFixture(&fixture);
        }
    }
};

RawGrid& SharedRawGrid()
{
    static RawGrid grid;
    return grid;
}

// The colliders the engine's ray casts of every query found.
struct EngineRaycasts
{
    Physics2DManager& manager = (SharedEngineGrid(), *GetPhysics2DManager());
    const QueryLayout& q = GetQueryLayout();
    std::vector<RaycastHit2DRecord> hits;
    size_t operator()()
    {
        size_t total = 0;
        for (int i = 0; i < kQueries; ++i)
        {
            hits.clear();
            const b2Vec2 d = q.ends[size_t(i)] - q.origins[size_t(i)];
            total += size_t(manager.RaycastAll(Vector2f(q.origins[size_t(i)].x, q.origins[size_t(i)].y),
                                               Vector2f(d.x, d.y), d.Length(), -1, -INFINITY, INFINITY, hits));
        }
        return total;
    }
};

struct RawAllHits : b2RayCastCallback
{
    std::vector<b2Fixture*> hits;
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override
    {
        hits.push_back(fixture);
        return 1.0f;
    }
};

struct RawRaycasts
{
    RawGrid& grid = SharedRawGrid();
    const QueryLayout& q = GetQueryLayout();
    RawAllHits callback;
    size_t operator()()
    {
        size_t total = 0;
        for (int i = 0; i < kQueries; ++i)
        {
            callback.hits.clear();
            grid.world.RayCast(&callback, q.origins[size_t(i)], q.ends[size_t(i)]);
            total += callback.hits.size();
        }
        return total;
    }
};

struct EngineOverlaps
{
    Physics2DManager& manager = (SharedEngineGrid(), *GetPhysics2DManager());
    const QueryLayout& q = GetQueryLayout();
    std::vector<Collider2D*> found;
    size_t operator()()
    {
        size_t total = 0;
        for (int i = 0; i < kQueries; ++i)
            total += size_t(manager.OverlapCircleAll(Vector2f(q.centres[size_t(i)].x, q.centres[size_t(i)].y), 3.0f,
                                                     -1, -INFINITY, INFINITY, found));
        return total;
    }
};

struct RawOverlap : b2QueryCallback
{
    b2CircleShape circle;
    b2Transform identity;
    std::vector<b2Fixture*> found;
    RawOverlap() { identity.SetIdentity(); }
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (b2TestOverlap(&circle, 0, fixture->GetShape(), 0, identity, fixture->GetBody()->GetTransform()))
            found.push_back(fixture);
        return true;
    }
};

struct RawOverlaps
{
    RawGrid& grid = SharedRawGrid();
    const QueryLayout& q = GetQueryLayout();
    RawOverlap callback;
    size_t operator()()
    {
        callback.circle.m_radius = 3.0f;
        size_t total = 0;
        for (int i = 0; i < kQueries; ++i)
        {
            callback.found.clear();
            callback.circle.m_p = q.centres[size_t(i)];
            b2AABB box;
            box.lowerBound = q.centres[size_t(i)] - b2Vec2(3, 3);
            box.upperBound = q.centres[size_t(i)] + b2Vec2(3, 3);
            grid.world.QueryAABB(&callback, box);
            total += callback.found.size();
        }
        return total;
    }
};

// A query case: every query of the layout each iteration.
template <class Queries> void RunQueries(benchmark::State& state)
{
    Queries queries;
    size_t total = 0;
    for (auto _ : state)
        total += queries();
    state.SetItemsProcessed(state.iterations() * kQueries);
    // Both sides of a pair find the same colliders: the same work.
    state.counters["found"] = double(total) / double(state.iterations() * kQueries);
}

void EngineRaycastAll(benchmark::State& state) { RunQueries<EngineRaycasts>(state); }
BENCHMARK(EngineRaycastAll)->Unit(benchmark::kMillisecond);

void RawRaycastAll(benchmark::State& state) { RunQueries<RawRaycasts>(state); }
BENCHMARK(RawRaycastAll)->Unit(benchmark::kMillisecond);

void EngineOverlapCircle(benchmark::State& state) { RunQueries<EngineOverlaps>(state); }
BENCHMARK(EngineOverlapCircle)->Unit(benchmark::kMillisecond);

void RawOverlapCircle(benchmark::State& state) { RunQueries<RawOverlaps>(state); }
BENCHMARK(RawOverlapCircle)->Unit(benchmark::kMillisecond);

// The engine's queries against the raw world's, each pair alternated, with
// what each side found a query (the engine's de-duplication of its hits can
// leave its ray casts' count a little under the raw world's).
void EngineQueriesOverRaw(benchmark::State& state)
{
    EngineRaycasts engineRays;
    RawRaycasts rawRays;
    EngineOverlaps engineOverlaps;
    RawOverlaps rawOverlaps;
    size_t engineRayFound = 0, rawRayFound = 0, engineOverlapFound = 0, rawOverlapFound = 0;
    AlternatedPairResult rays, overlaps;
    const int rounds = KorvaBenchCount(21, 1);
    for (auto _ : state)
    {
        rays = RunAlternatedPair([&] { engineRayFound = engineRays(); }, [&] { rawRayFound = rawRays(); }, rounds, 1);
        overlaps = RunAlternatedPair([&] { engineOverlapFound = engineOverlaps(); },
                                     [&] { rawOverlapFound = rawOverlaps(); }, rounds, 1);
    }
    SetAlternatedPairCounters(state, "raycast_ratio", "raycast_engine_ms", "raycast_raw_ms", rays, 1e6);
    SetAlternatedPairCounters(state, "overlap_ratio", "overlap_engine_ms", "overlap_raw_ms", overlaps, 1e6);
    state.counters["raycast_engine_found"] = double(engineRayFound) / kQueries;
    state.counters["raycast_raw_found"] = double(rawRayFound) / kQueries;
    state.counters["overlap_engine_found"] = double(engineOverlapFound) / kQueries;
    state.counters["overlap_raw_found"] = double(rawOverlapFound) / kQueries;
}
BENCHMARK(EngineQueriesOverRaw)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 200-vertex star: every other vertex is a reflex one.
std::vector<Vector2f> Star()
{
    std::vector<Vector2f> points;
    for (int i = 0; i < 200; ++i)
    {
        const float a = 6.2831853f * float(i) / 200.0f;
        const float r = (i % 2) ? 3.0f : 5.0f;
        points.push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    return points;
}

void EnginePolygonRebuild(benchmark::State& state)
{
    StartEngine();
    EngineScene scene;
    Korva::GameObject& go = scene.Make(Vector3f(0, 0, 0));
    scene.Add<Rigidbody2D>(go);
    PolygonCollider2D& poly = scene.Add<PolygonCollider2D>(go);
    poly.GetPolygonForEdit().SetPathCount(1);
    poly.GetPolygonForEdit().SetPath(0, Star());
    int fixtures = 0;
    for (auto _ : state)
    {
        poly.RecreateCollider();
        fixtures = poly.GetShapeCount();
        // The world steps between rebuilds, as in the player, which empties
        // the broad phase's buffer of moved proxies.
        state.PauseTiming();
        GetPhysics2DWorld()->Step(0.0f, 8, 3);
        state.ResumeTiming();
    }
    if (fixtures == 0)
        state.SkipWithError("the outline built no fixtures");
    state.counters["fixtures"] = fixtures;
}
BENCHMARK(EnginePolygonRebuild)->Unit(benchmark::kMicrosecond);

// The floor of the rebuild: the tessellation of the same outline alone.
void TessellateOutline(benchmark::State& state)
{
    const std::vector<Vector2f> star = Star();
    int pieces = 0;
    for (auto _ : state)
    {
        PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
        PolygonTessellator::AddContour(tess, 2, star.data(), sizeof(Vector2f), int(star.size()));
        PolygonTessellator::Tessellate(tess, kTessWindingOdd, kTessPolygons, 8, 2, nullptr);
        pieces = PolygonTessellator::GetElementCount(tess);
        PolygonTessellator::Destroy(tess);
    }
    state.counters["pieces"] = pieces;
}
BENCHMARK(TessellateOutline)->Unit(benchmark::kMicrosecond);

// The rebuild against the tessellation alone, alternated; the world steps
// between rebuilds, untimed, as in the player.
void EnginePolygonRebuildOverTessellation(benchmark::State& state)
{
    StartEngine();
    EngineScene scene;
    Korva::GameObject& go = scene.Make(Vector3f(0, 0, 0));
    scene.Add<Rigidbody2D>(go);
    PolygonCollider2D& poly = scene.Add<PolygonCollider2D>(go);
    const std::vector<Vector2f> star = Star();
    poly.GetPolygonForEdit().SetPathCount(1);
    poly.GetPolygonForEdit().SetPath(0, star);
    const auto tessellate = [&]
    {
        PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
        PolygonTessellator::AddContour(tess, 2, star.data(), sizeof(Vector2f), int(star.size()));
        PolygonTessellator::Tessellate(tess, kTessWindingOdd, kTessPolygons, 8, 2, nullptr);
        benchmark::DoNotOptimize(PolygonTessellator::GetElementCount(tess));
        PolygonTessellator::Destroy(tess);
    };
    const auto none = [] {};
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { poly.RecreateCollider(); }, tessellate, KorvaBenchCount(41, 1), 1,
                                 [] { GetPhysics2DWorld()->Step(0.0f, 8, 3); }, none);
    if (poly.GetShapeCount() == 0)
        state.SkipWithError("the outline built no fixtures");
    SetAlternatedPairCounters(state, "ratio_to_floor", "rebuild_us", "tessellate_us", pair, 1e3);
}
BENCHMARK(EnginePolygonRebuildOverTessellation)->Unit(benchmark::kMicrosecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
