// Updating particle systems of 10,000 and 100,000 particles on the job
// scheduler with one and eight workers, and building their quads. Each
// update case runs beside its floor: the same systems stepped on the
// calling thread, so the ratio shows what the workers buy under the
// machine's load; the quads also alternated with their floor in one run.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kSystems = 16;

struct ParticleBenchWorld
{
    ParticleBenchWorld()
    {
        StartDataBuilderEngine();
        time = static_cast<TimeManager*>(
            CreateObjectFromClassID(TimeManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        time->Reset();
        SetGameManagerAtIndex(kTimeManager, time);
        time->SetCaptureFramerate(60);
        time->Update();
    }
    TimeManager* time = nullptr;
};

ParticleBenchWorld& World()
{
    static ParticleBenchWorld world;
    return world;
}

// Systems whose particles never die, filled to `total` particles between
// them, each with gravity-free force and a cone shape.
std::vector<ParticleSystem*> MakeSystems(int total)
{
    std::vector<ParticleSystem*> systems;
    for (int k = 0; k < kSystems; ++k)
    {
        Korva::GameObject* go = CreateGameObjectWithComponents("bench", "Transform", nullptr);
        ParticleSystem* ps = static_cast<ParticleSystem*>(
            AddComponentByClassID(*go, ParticleSystem::GetClassIDStatic(), nullptr, nullptr));
        ps->GetSettings().randomSeed = uint32_t(k + 1);
        ps->m_InitialModule.maxNumParticles = total / kSystems;
        ps->m_InitialModule.startLifetime.SetScalar(100000.0f);
        ps->m_ForceModule->enabled = true;
        ps->m_ForceModule->y.SetScalar(-1.0f);
        ps->m_EmissionModule.settings.rate.SetScalar(0.0f);
        ps->Emit(total / kSystems);
        systems.push_back(ps);
    }
    return systems;
}

// Leaves the systems out of every later frame and frees their particles.
void DestroySystems(std::vector<ParticleSystem*>& systems)
{
    for (ParticleSystem* ps : systems)
    {
        ps->Pause();
        ps->Clear(false);
    }
    systems.clear();
}

// Workers 0 is the floor: every job runs on the calling thread.
void BM_ParticleUpdate(benchmark::State& state)
{
    ParticleBenchWorld& world = World();
    const int total = int(state.range(0));
    CreateJobScheduler(int(state.range(1)));
    std::vector<ParticleSystem*> systems = MakeSystems(total);
    for (auto _ : state)
    {
        world.time->Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::CompletePendingUpdate();
    }
    state.SetItemsProcessed(state.iterations() * total);
    DestroySystems(systems);
    DestroyJobScheduler();
}
BENCHMARK(BM_ParticleUpdate)
    ->ArgNames({"particles", "workers"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 8})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 8})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The update on the workers and on the calling thread alternated in short
// shuffled rounds (bench/AlternatedPair.h), each round on a scheduler made
// for its side before it is timed; the median of the rounds' ratios.
void BM_ParticleUpdateOverInline(benchmark::State& state)
{
    ParticleBenchWorld& world = World();
    const int total = int(state.range(0));
    const int workers = int(state.range(1));
    std::vector<ParticleSystem*> systems = MakeSystems(total);
    const auto update = [&]
    {
        world.time->Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::CompletePendingUpdate();
    };
    // A fresh scheduler's workers have not run yet: one untimed update
    // starts them.
    const auto onWorkers = [&]
    {
        CreateJobScheduler(workers);
        update();
    };
    const auto inline_ = [&]
    {
        CreateJobScheduler(0);
        update();
    };
    const int calls = total >= 100000 ? 5 : 20;
    AlternatedPairResult result;
    for (auto _ : state)
        result =
            RunAlternatedPair(update, update, KorvaBenchCount(41, 1), KorvaBenchCount(calls, 1), onWorkers, inline_);
    state.counters["ratio_to_inline"] = result.ratio;
    state.counters["workers_us"] = result.firstNs / 1000;
    state.counters["inline_us"] = result.secondNs / 1000;
    DestroySystems(systems);
    DestroyJobScheduler();
}
BENCHMARK(BM_ParticleUpdateOverInline)
    ->ArgNames({"particles", "workers"})
    ->Args({10000, 8})
    ->Args({100000, 8})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The quads of one system: draw values, then four vertices per particle.
// Its floor copies the same number of vertex bytes.
void BM_ParticleQuads(benchmark::State& state)
{
    World();
    const int total = int(state.range(0));
    std::vector<ParticleSystem*> systems = MakeSystems(total * kSystems);
    ParticleSystem& ps = *systems[0];
    const ParticleArrays& a = ps.GetParticles();
    const uint32_t n = a.GetCount();
    std::vector<ColorRGBA32> colors(n);
    std::vector<float> sizes(n);
    std::vector<ParticleQuadVertex> out(size_t(n) * 4);
    ParticleDrawValues values;
    values.colors = colors.data();
    values.sizes = sizes.data();
    values.capacity = n;
    ParticleDrawContext ctx;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -50));
    BuildParticleDrawContext(ctx, view, kParticleRenderBillboard, 0.5f, 1.0f, false, 200.0f, 100.0f, Vector3f(), 1, 1,
                             false);
    for (auto _ : state)
    {
        ps.GetDrawValues(a, values, 0, n);
        WriteParticleQuads(out.data(), ctx, view, a, values, 0, n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    DestroySystems(systems);
}
BENCHMARK(BM_ParticleQuads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ParticleQuadsFloor(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    std::vector<ParticleQuadVertex> in(n * 4), out(n * 4);
    for (auto _ : state)
    {
        std::copy(in.begin(), in.end(), out.begin());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_ParticleQuadsFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The quads of one system and their floor alternated in short shuffled
// rounds (bench/AlternatedPair.h): the median of the rounds' ratios.
void BM_ParticleQuadsOverFloor(benchmark::State& state)
{
    World();
    const int total = int(state.range(0));
    std::vector<ParticleSystem*> systems = MakeSystems(total * kSystems);
    ParticleSystem& ps = *systems[0];
    const ParticleArrays& a = ps.GetParticles();
    const uint32_t n = a.GetCount();
    std::vector<ColorRGBA32> colors(n);
    std::vector<float> sizes(n);
    std::vector<ParticleQuadVertex> out(size_t(n) * 4), in(size_t(n) * 4), copied(size_t(n) * 4);
    ParticleDrawValues values;
    values.colors = colors.data();
    values.sizes = sizes.data();
    values.capacity = n;
    ParticleDrawContext ctx;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -50));
    BuildParticleDrawContext(ctx, view, kParticleRenderBillboard, 0.5f, 1.0f, false, 200.0f, 100.0f, Vector3f(), 1, 1,
                             false);
    const auto quads = [&]
    {
        ps.GetDrawValues(a, values, 0, n);
        WriteParticleQuads(out.data(), ctx, view, a, values, 0, n);
        benchmark::DoNotOptimize(out.data());
    };
    const auto floor = [&]
    {
        std::copy(in.begin(), in.end(), copied.begin());
        benchmark::DoNotOptimize(copied.data());
    };
    const int calls = total >= 100000 ? 5 : 50;
    AlternatedPairResult result;
    for (auto _ : state)
        result = RunAlternatedPair(quads, floor, KorvaBenchCount(41, 1), KorvaBenchCount(calls, 1));
    state.counters["ratio_to_floor"] = result.ratio;
    state.counters["quads_us"] = result.firstNs / 1000;
    state.counters["floor_us"] = result.secondNs / 1000;
    DestroySystems(systems);
}
BENCHMARK(BM_ParticleQuadsOverFloor)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
