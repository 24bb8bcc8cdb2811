// 10k legacy particles: emitting them with the ellipsoid emitter (random
// shell, velocity, spin and size), one animator step (ageing, colour keys,
// damping, forces, random force, swirl, growth) and building their
// billboard quads, each measured beside its floor in the same run: copying
// the particle array, a bare per-particle position update, and filling the
// 36-byte vertices with the particles' centres; and each beside its floor
// alternated in one run (LegacyPairsAlternated).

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
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// Every buffer size, copy length and item count below is taken from this one number, so Fill must
// leave exactly this many particles in the emitter.
const int kParticles = 10000;

// Creates the object through the class registry and resets it before handing it back. The caller
// gets a bare pointer and nothing here deletes it, so the scene's objects last as long as the
// process.
template <class T> T* MakeLegacyBenchObject()
{
    T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    o->Reset();
    return o;
}

// One game object with an emitter and an animator, shared by all the cases. The emitter's particle
// array is the state they have in common, so each case calls Fill before it relies on the
// contents.
struct LegacyBenchScene
{
    Korva::GameObject* go = nullptr;
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;

    LegacyBenchScene()
    {
        // The engine has to be up before the first object is created, which is why the members
        // start as null and are filled in here.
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
        // Long lives keep the array full while it is animated: at 1/60 a step, an energy of 1000
        // lasts 60,000 steps.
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
        // Without the clear, repeated calls would pile new particles on top of the old ones.
        emitter->ClearParticles();
        emitter->Emit(kParticles, 60.0f);
    }
};

LegacyBenchScene& Scene()
{
    // Built at the first call, so the engine starts only when a case runs.
    static LegacyBenchScene scene;
    return scene;
}

// Each case does its set-up untimed, then hands the body to measure to `use`, which times it alone
// or pairs it with another. The body refers to the case's locals, so `use` must finish calling it
// before it returns.
template <class Use> void LegacyEmit10kCase(Use&& use)
{
    LegacyBenchScene& s = Scene();
    use([&] {
        s.Fill();
        benchmark::DoNotOptimize(s.emitter->GetParticles().data());
    });
}

void LegacyEmit10k(benchmark::State& state)
{
    LegacyEmit10kCase(TimedLoop(state));
    state.SetItemsProcessed(state.iterations() * kParticles);
}

template <class Use> void LegacyEmitFloor10kCase(Use&& use)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    // A separate copy, because the paired emission case refills the emitter's own array between
    // calls of this floor.
    std::vector<Particle> source(s.emitter->GetParticles().begin(), s.emitter->GetParticles().end());
    ParticleArray target(kMemParticles);
    // Reserved up front so that the resizes in the measured body need not allocate.
    target.reserve(kParticles);
    use([&] {
        target.resize(0);
        // Growing from zero writes every element once before the copy, so the floor is a fill plus
        // a copy.
        target.resize(kParticles, ZeroParticle());
        std::memcpy(target.data(), source.data(), sizeof(Particle) * kParticles);
        benchmark::DoNotOptimize(target.data());
    });
}

void LegacyEmitFloor10k(benchmark::State& state)
{
    LegacyEmitFloor10kCase(TimedLoop(state));
    state.SetItemsProcessed(state.iterations() * kParticles);
}

template <class Use> void LegacyAnimate10kCase(Use&& use)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    // The emitter's own info is the base; only the three fields below are set by hand.
    ParticleEmitterInfo info = s.emitter->GetInfo();
    info.useWorldSpace = true;
    info.maxSize = 0.1f;
    info.maxEnergy = 2000.0f;
    // The array is not refilled between calls, so successive steps go on ageing and moving the
    // same particles.
    use([&] {
        s.animator->Update(s.emitter->GetParticles(), info, 1.0f / 60.0f);
        benchmark::DoNotOptimize(s.emitter->GetParticles().data());
    });
}

void LegacyAnimate10k(benchmark::State& state)
{
    LegacyAnimate10kCase(TimedLoop(state));
    // Shows whether particles died during the run; below 10000, the item rate counts more
    // particles than the last steps handled.
    state.counters["alive"] = double(Scene().emitter->GetParticleCount());
    state.SetItemsProcessed(state.iterations() * kParticles);
}

template <class Use> void LegacyAnimateFloor10kCase(Use&& use)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    ParticleArray& particles = s.emitter->GetParticles();
    const float dt = 1.0f / 60.0f;
    use([&] {
        for (Particle& p : particles)
        {
            p.energy -= dt;
            p.position = p.position + p.velocity * dt;
        }
        benchmark::DoNotOptimize(particles.data());
    });
}

void LegacyAnimateFloor10k(benchmark::State& state)
{
    LegacyAnimateFloor10kCase(TimedLoop(state));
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

template <class Use> void LegacyQuads10kCase(Use&& use)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    const LegacyQuadSettings settings = LegacyBenchSettings();
    // Four corners per particle, 40,000 vertices, allocated once outside the measured body.
    std::vector<LegacyParticleVertex> vertices(size_t(kParticles) * 4);
    use([&] {
        BuildLegacyParticleQuads(s.emitter->GetParticles().data(), kParticles, settings, vertices.data());
        benchmark::DoNotOptimize(vertices.data());
    });
}

void LegacyQuads10k(benchmark::State& state)
{
    LegacyQuads10kCase(TimedLoop(state));
    state.SetItemsProcessed(state.iterations() * kParticles);
}

template <class Use> void LegacyQuadsFloor10kCase(Use&& use)
{
    LegacyBenchScene& s = Scene();
    s.Fill();
    // This raw pointer is taken after Fill and holds only while the array is not reallocated, so
    // no other case may refill the emitter before the body has run.
    const Particle* particles = s.emitter->GetParticles().data();
    std::vector<LegacyParticleVertex> vertices(size_t(kParticles) * 4);
    use([&] {
        // Particle i fills vertices 4i to 4i+3, so particle 2 writes 8 to 11. Only position and
        // colour are written.
        LegacyParticleVertex* out = vertices.data();
        for (int i = 0; i < kParticles; ++i, out += 4)
            for (int k = 0; k < 4; ++k)
            {
                out[k].position = particles[i].position;
                out[k].color = particles[i].color;
            }
        benchmark::DoNotOptimize(vertices.data());
    });
}

void LegacyQuadsFloor10k(benchmark::State& state)
{
    LegacyQuadsFloor10kCase(TimedLoop(state));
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
        // The refill is part of the measured work here, unlike in the animation and quad cases.
        s.Fill();
        s.animator->Update(s.emitter->GetParticles(), info, 1.0f / 60.0f);
        // Takes the array's current size, since the animator may have removed particles; the
        // vertex buffer has room for kParticles at most.
        BuildLegacyParticleQuads(s.emitter->GetParticles().data(), s.emitter->GetParticles().size(), settings,
                                 vertices.data());
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// Each case above against its floor, alternated in short shuffled rounds
// (bench/AlternatedPair.h): the medians of the rounds' ratios.
void LegacyPairsAlternated(benchmark::State& state)
{
    const int rounds = KorvaBenchCount(41, 1), calls = KorvaBenchCount(10, 1);
    AlternatedPairResult emit, animate, quads;
    for (auto _ : state)
    {
        // Nesting keeps the outer case's locals alive while the inner one runs, so both bodies can
        // be called in turn.
        LegacyEmitFloor10kCase([&](auto floor) {
            LegacyEmit10kCase([&](auto emitter) { emit = RunAlternatedPair(emitter, floor, rounds, calls); });
        });
        // Both sides step the same array, so each continues from where the other left the
        // particles.
        LegacyAnimate10kCase([&](auto animator) {
            LegacyAnimateFloor10kCase([&](auto floor) { animate = RunAlternatedPair(animator, floor, rounds, calls); });
        });
        // The floor is the inner case so that its Fill comes last and its raw pointer stays
        // current; the builder fetches the pointer anew at each call.
        LegacyQuads10kCase([&](auto builder) {
            LegacyQuadsFloor10kCase([&](auto floor) { quads = RunAlternatedPair(builder, floor, rounds, calls); });
        });
    }
    SetAlternatedPairCounters(state, "emit_over_copy", emit);
    SetAlternatedPairCounters(state, "animate_over_bare_update", animate);
    SetAlternatedPairCounters(state, "quads_over_bare_fill", quads);
}
} // namespace

BENCHMARK(LegacyEmit10k);
BENCHMARK(LegacyEmitFloor10k);
BENCHMARK(LegacyAnimate10k);
BENCHMARK(LegacyAnimateFloor10k);
BENCHMARK(LegacyQuads10k);
BENCHMARK(LegacyQuadsFloor10k);
BENCHMARK(LegacyFrame10k);
// One iteration is enough, as the rounds inside do the repeating.
BENCHMARK(LegacyPairsAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
