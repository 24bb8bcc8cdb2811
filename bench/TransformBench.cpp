// World matrices of transforms, in matrices per second:
// - a 40-deep chain after its root moved: the leaf alone, and every link of
//   the chain (what a frame that draws them all asks for);
// - 10k siblings under one moved root, every sibling;
// each by the transform's cache, by an uncached walk up the father chain
// (local matrices multiplied with the engine's kernels) and by glm building
// and multiplying the same local matrices. The MoveRootOnly cases time the
// change notification that every other case includes. The every-matrix
// cases of the cache are also timed alternated with the walk and with glm in
// short shuffled rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Transform/Transform.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kChainDepth = 40;
const int kSiblingCount = 10000;

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RecordAllClassEntries();
    InitializeRecordedClasses();
}

Transform* NewTransform(Transform* father, int i)
{
    Transform* t = static_cast<Transform*>(
        CreateObjectFromClassID(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    if (father)
        t->Reparent(father, kReparentNoOptions);
    const float a = 0.01f * float(i % 97);
    t->SetLocalTRS(Vector3f(0.1f, 0.2f * std::sin(a), 0.05f), Normalize(Quaternionf(a, 0.5f * a, 0.1f, 1.0f)),
                   i % 5 == 0 ? Vector3f(1.01f, 0.99f, 1.0f) : Vector3f(1, 1, 1));
    return t;
}

std::vector<Transform*> MakeChain()
{
    StartEngine();
    std::vector<Transform*> chain;
    for (int i = 0; i < kChainDepth; ++i)
        chain.push_back(NewTransform(chain.empty() ? nullptr : chain.back(), i));
    return chain;
}

std::vector<Transform*> MakeSiblings()
{
    StartEngine();
    std::vector<Transform*> all{NewTransform(nullptr, 0)};
    for (int i = 1; i <= kSiblingCount; ++i)
        all.push_back(NewTransform(all[0], i));
    return all;
}

void Destroy(std::vector<Transform*>& transforms)
{
    for (Transform* t : transforms)
        t->Reparent(nullptr, kReparentNoChangeNotification);
    for (Transform* t : transforms)
        DeleteObject(t);
    transforms.clear();
}

// The world matrix without any cache: local matrices multiplied from the
// transform up to the root.
Matrix4x4f UncachedWorldMatrix(const Transform* t)
{
    Matrix4x4f m;
    t->GetLocalMatrix(m);
    for (const Transform* a = t->GetFather(); a; a = a->GetFather())
    {
        Matrix4x4f local;
        a->GetLocalMatrix(local);
        MultiplyMatrix4x4(&local, &m, &m);
    }
    return m;
}

glm::mat4 GlmLocalMatrix(const Transform* t)
{
    const Vector3f& p = t->GetLocalPosition();
    const Quaternionf& q = t->GetLocalRotation();
    const Vector3f& s = t->GetLocalScale();
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(p.x, p.y, p.z));
    m *= glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
    return glm::scale(m, glm::vec3(s.x, s.y, s.z));
}

glm::mat4 GlmWorldMatrix(const Transform* t)
{
    glm::mat4 m = GlmLocalMatrix(t);
    for (const Transform* a = t->GetFather(); a; a = a->GetFather())
        m = GlmLocalMatrix(a) * m;
    return m;
}

// What moving the root costs the cache: every matrix below is dropped.
void MoveRoot(Transform* root, int64_t iteration)
{
    root->SetLocalPosition(Vector3f(float(iteration & 7), 0, 0));
}

void BM_Chain40Leaf_Cached(benchmark::State& state)
{
    std::vector<Transform*> chain = MakeChain();
    int64_t n = 0;
    for (auto _ : state)
    {
        MoveRoot(chain[0], ++n);
        Matrix4x4f m;
        chain.back()->ComputeWorldMatrix(m);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
    Destroy(chain);
}

void BM_Chain40Leaf_UncachedWalk(benchmark::State& state)
{
    std::vector<Transform*> chain = MakeChain();
    int64_t n = 0;
    for (auto _ : state)
    {
        MoveRoot(chain[0], ++n);
        Matrix4x4f m = UncachedWorldMatrix(chain.back());
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
    Destroy(chain);
}

void BM_Chain40Leaf_Glm(benchmark::State& state)
{
    std::vector<Transform*> chain = MakeChain();
    int64_t n = 0;
    for (auto _ : state)
    {
        MoveRoot(chain[0], ++n);
        glm::mat4 m = GlmWorldMatrix(chain.back());
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
    Destroy(chain);
}

template <class Compute> void EveryMatrix(benchmark::State& state, std::vector<Transform*> (*make)(), Compute compute)
{
    std::vector<Transform*> transforms = make();
    int64_t n = 0;
    for (auto _ : state)
    {
        MoveRoot(transforms[0], ++n);
        for (Transform* t : transforms)
            compute(t);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(transforms.size()));
    Destroy(transforms);
}

// The change notification alone, so that the matrix work of the cases
// above can be told apart from it.
void NoMatrix(Transform*) {}

void CachedMatrix(Transform* t)
{
    Matrix4x4f m;
    t->ComputeWorldMatrix(m);
    benchmark::DoNotOptimize(m);
}
void UncachedMatrix(Transform* t)
{
    Matrix4x4f m = UncachedWorldMatrix(t);
    benchmark::DoNotOptimize(m);
}
void GlmMatrix(Transform* t)
{
    glm::mat4 m = GlmWorldMatrix(t);
    benchmark::DoNotOptimize(m);
}

void BM_Chain40_MoveRootOnly(benchmark::State& state)
{
    EveryMatrix(state, &MakeChain, &NoMatrix);
}
void BM_Siblings10k_MoveRootOnly(benchmark::State& state)
{
    EveryMatrix(state, &MakeSiblings, &NoMatrix);
}
void BM_Chain40All_Cached(benchmark::State& state)
{
    EveryMatrix(state, &MakeChain, &CachedMatrix);
}
void BM_Chain40All_UncachedWalk(benchmark::State& state)
{
    EveryMatrix(state, &MakeChain, &UncachedMatrix);
}
void BM_Chain40All_Glm(benchmark::State& state)
{
    EveryMatrix(state, &MakeChain, &GlmMatrix);
}
void BM_Siblings10k_Cached(benchmark::State& state)
{
    EveryMatrix(state, &MakeSiblings, &CachedMatrix);
}
void BM_Siblings10k_UncachedWalk(benchmark::State& state)
{
    EveryMatrix(state, &MakeSiblings, &UncachedMatrix);
}
void BM_Siblings10k_Glm(benchmark::State& state)
{
    EveryMatrix(state, &MakeSiblings, &GlmMatrix);
}

// The cache against the walk and glm on one set of transforms, each side a
// root move and every matrix.
void CachedOverReferences(benchmark::State& state, std::vector<Transform*> (*make)(), int calls)
{
    std::vector<Transform*> transforms = make();
    int64_t n = 0;
    const auto side = [&](void (*compute)(Transform*))
    {
        return [&, compute]
        {
            MoveRoot(transforms[0], ++n);
            for (Transform* t : transforms)
                compute(t);
        };
    };
    const int rounds = KorvaBenchCount(31, 1);
    AlternatedPairResult overWalk, overGlm;
    for (auto _ : state)
    {
        overWalk = RunAlternatedPair(side(&CachedMatrix), side(&UncachedMatrix), rounds, calls);
        overGlm = RunAlternatedPair(side(&CachedMatrix), side(&GlmMatrix), rounds, calls);
    }
    SetAlternatedPairCounters(state, "cached_over_walk", "cached_us", "walk_us", overWalk, 1e3);
    SetAlternatedPairCounters(state, "cached_over_glm", "cached_us", "glm_us", overGlm, 1e3);
    Destroy(transforms);
}

void BM_Chain40All_CachedOverReferences(benchmark::State& state)
{
    CachedOverReferences(state, &MakeChain, KorvaBenchCount(2000, 1));
}
void BM_Siblings10k_CachedOverReferences(benchmark::State& state)
{
    CachedOverReferences(state, &MakeSiblings, KorvaBenchCount(20, 1));
}
} // namespace

BENCHMARK(BM_Chain40Leaf_Cached);
BENCHMARK(BM_Chain40Leaf_UncachedWalk);
BENCHMARK(BM_Chain40Leaf_Glm);
BENCHMARK(BM_Chain40_MoveRootOnly);
BENCHMARK(BM_Chain40All_Cached);
BENCHMARK(BM_Chain40All_UncachedWalk);
BENCHMARK(BM_Chain40All_Glm);
BENCHMARK(BM_Siblings10k_MoveRootOnly);
BENCHMARK(BM_Siblings10k_Cached);
BENCHMARK(BM_Siblings10k_UncachedWalk);
BENCHMARK(BM_Siblings10k_Glm);
BENCHMARK(BM_Chain40All_CachedOverReferences)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Siblings10k_CachedOverReferences)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
