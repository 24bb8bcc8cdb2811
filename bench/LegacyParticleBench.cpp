// 10k legacy particles: emitting them with the ellipsoid emitter (random
// shell, velocity, spin and size), one animator step (ageing, colour keys,
// damping, forces, random force, swirl, growth) and building their
// billboard quads, each measured beside its floor in the same run: copying
// the particle array, a bare per-particle position update, and filling the
// 36-byte vertices with the particles' centres.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

namespace
{
const int kParticles = 10000;

template <class T> T* MakeLegacyBenchObject()
{
    T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    o->Reset();
    return o;
}

struct LegacyBenchScene
{
    Korva::GameObject* go = nullptr;
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;

    LegacyBenchScene()
    {
        StartDataBuilderEngine();
        go = MakeLegacyBenchObject<Korva::GameObject>();
        go->PostLoad(4);
        go->AttachComponent(*MakeLegacyBenchObject<Transform>());
        go->Activate();
        emitter = MakeLegacyBenchObject<EllipsoidParticleEmitter>();
        go->AttachComponent(*emitter);
        emitter->PostLoad(8);
        emitter->m_RndVelocity = Vector3f(1, 1, 1);
        emitter->m_RndRotation = true;
        emitter->m_RndAngularVelocity = 90.0f;
        emitter->m_MinEnergy = 1000.0f;
        emitter->m_MaxEnergy = 2000.0f;
        animator = MakeLegacyBenchObject<ParticleAnimator>();
        go->AttachComponent(*animator);
        animator->m_Force = Vector3f(0, -9.8f, 0);
        animator->m_RndForce = Vector3f(1, 1, 1);
        animator->m_Damping = 0.9f;
        animator->m_SizeGrow = 0.1f;
        animator->m_WorldRotationAxis = Vector3f(0, 1, 0);
    }
    void Fill()
    {
        emitter->ClearParticles();
        emitter->Emit(kParticles, 60.0f);
    }
};

LegacyBenchScene& Scene()
{
    static LegacyBenchScene scene;
    return scene;
}

void LegacyEmit10k(benchmark::State& state)
{
    LegacyBenchScene& s = Scene();
    for (auto _ : state)
    {
        s.Fill();
        benchmark::DoNotOptimize(s.emitter->GetParticles().data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void LegacyEmitFloor10k(benchmark::State& state)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    std::vector<Particle> source(s.emitter->GetParticles().begin(), s.emitter->GetParticles().end());
    ParticleArray target(kMemParticles);
    target.reserve(kParticles);
    for (auto _ : state)
    {
        target.resize(0);
        target.resize(kParticles, ZeroParticle());
        std::memcpy(target.data(), source.data(), sizeof(Particle) * kParticles);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void LegacyAnimate10k(benchmark::State& state)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    ParticleEmitterInfo info = s.emitter->GetInfo();
    info.useWorldSpace = true;
    info.maxSize = 0.1f;
    info.maxEnergy = 2000.0f;
    for (auto _ : state)
    {
        s.animator->Update(s.emitter->GetParticles(), info, 1.0f / 60.0f);
        benchmark::DoNotOptimize(s.emitter->GetParticles().data());
    }
    state.counters["alive"] = double(s.emitter->GetParticleCount());
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void LegacyAnimateFloor10k(benchmark::State& state)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    ParticleArray& particles = s.emitter->GetParticles();
    const float dt = 1.0f / 60.0f;
    for (auto _ : state)
    {
        for (Particle& p : particles)
        {
            p.energy -= dt;
            p.position = p.position + p.velocity * dt;
        }
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

LegacyQuadSettings LegacyBenchSettings()
{
    LegacyQuadSettings settings;
    settings.toCamera.SetTranslate(Vector3f(0, 0, -20));
    settings.orthographic = false;
    settings.sizeLimit = -0.25f;
    return settings;
}

void LegacyQuads10k(benchmark::State& state)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    const LegacyQuadSettings settings = LegacyBenchSettings();
    std::vector<LegacyParticleVertex> vertices(size_t(kParticles) * 4);
    for (auto _ : state)
    {
        BuildLegacyParticleQuads(s.emitter->GetParticles().data(), kParticles, settings, vertices.data());
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void LegacyQuadsFloor10k(benchmark::State& state)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    const Particle* particles = s.emitter->GetParticles().data();
    std::vector<LegacyParticleVertex> vertices(size_t(kParticles) * 4);
    for (auto _ : state)
    {
        LegacyParticleVertex* out = vertices.data();
        for (int i = 0; i < kParticles; ++i, out += 4)
            for (int k = 0; k < 4; ++k)
            {
                out[k].position = particles[i].position;
                out[k].color = particles[i].color;
            }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// The whole step a frame makes of one emitter: emission, animation and
// quads, from an empty array.
void LegacyFrame10k(benchmark::State& state)
{
    LegacyBenchScene& s = Scene();
    ParticleEmitterInfo info;
    info.useWorldSpace = true;
    info.maxSize = 0.1f;
    info.maxEnergy = 2000.0f;
    const LegacyQuadSettings settings = LegacyBenchSettings();
    std::vector<LegacyParticleVertex> vertices(size_t(kParticles) * 4);
    for (auto _ : state)
    {
        s.Fill();
        s.animator->Update(s.emitter->GetParticles(), info, 1.0f / 60.0f);
        BuildLegacyParticleQuads(s.emitter->GetParticles().data(), s.emitter->GetParticles().size(), settings,
                                 vertices.data());
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
} // namespace

BENCHMARK(LegacyEmit10k);
BENCHMARK(LegacyEmitFloor10k);
BENCHMARK(LegacyAnimate10k);
BENCHMARK(LegacyAnimateFloor10k);
BENCHMARK(LegacyQuads10k);
BENCHMARK(LegacyQuadsFloor10k);
BENCHMARK(LegacyFrame10k);
BENCHMARK_MAIN();
