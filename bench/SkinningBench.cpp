// Skinning throughput: eight skinned meshes of 10k or 65k vertices
// (position, normal, tangent) with 1, 2 or 4 bones per vertex, deformed as
// skinning jobs on 1 or 8 workers, against the plain scalar loop on one
// thread and against a memory copy of the same bytes (the bandwidth floor).
// Bytes counted per vertex: 40 read, 40 written and the influence record.
// The jobs are also timed alternated with each reference in short shuffled
// rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Geometry/Mesh/MeshSkinning.h"
#include "Runtime/Geometry/Mesh/MeshTypes.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// Builds sets of random meshes in plain memory and times deforming them through the job scheduler,
// through the scalar function and, as a floor, through a memory copy. A SkinSet owns the buffers
// and the records that point into them; SkinAsJobs and SkinScalar each make one pass over those
// records. Sets, scheduler and copy buffers are built before the timed loop, so only the passes
// are measured. The last benchmark alternates the jobs with each reference and reports ratios.
const int kMeshes = 8;
const int kStride = 40;
const int kBones = 32;

// Bytes of one vertex's influence record. A single bone needs no weight, just a 4-byte index. Only
// 1, 2 and 4 may be passed: 3 would also give 4 bytes here, while SkinSet would write a whole
// BoneInfluence into them.
int InfluenceSize(int bones)
{
    return bones == 4 ? int(sizeof(BoneInfluence)) : bones == 2 ? int(sizeof(BoneInfluence2Cached)) : 4;
}

// The records hold raw pointers into the other vectors, so a set must outlive its passes, and a
// copy of it would still point at the buffers of the first.
struct SkinSet
{
    std::vector<Matrix4x4f> bones;
    std::vector<std::vector<uint8_t>> source, destination, influences;
    std::vector<SkinMeshInfo> records;

    SkinSet(int vertices, int bonesPerVertex)
    {
        // The fixed seed makes two sets of the same arguments hold the same data, which the
        // comparison of jobs and scalar loop relies on.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-1, 1);
        std::uniform_int_distribution<int> pick(0, kBones - 1);
        bones.resize(kBones);
        for (Matrix4x4f& m : bones)
            for (int e = 0; e < 12; ++e)
                m.m_Data[e] = u(rng);
        for (int k = 0; k < kMeshes; ++k)
        {
            // Growing the outer vectors moves the inner ones without moving their bytes, so the
            // pointers stored in earlier records stay valid.
            source.emplace_back(size_t(vertices) * kStride);
            destination.emplace_back(size_t(vertices) * kStride);
            influences.emplace_back(size_t(vertices) * size_t(InfluenceSize(bonesPerVertex)));
            float* f = reinterpret_cast<float*>(source.back().data());
            for (size_t i = 0; i < source.back().size() / 4; ++i)
                f[i] = u(rng);
            for (int i = 0; i < vertices; ++i)
            {
                uint8_t* r = influences.back().data() + size_t(i) * size_t(InfluenceSize(bonesPerVertex));
                if (bonesPerVertex == 1)
                {
                    const int32_t b = pick(rng);
                    std::memcpy(r, &b, 4);
                }
                else if (bonesPerVertex == 2)
                {
                    const BoneInfluence2Cached b = {{0.6f, 0.4f}, {pick(rng), pick(rng)}};
                    std::memcpy(r, &b, sizeof(b));
                }
                else
                {
                    BoneInfluence b;
                    for (int j = 0; j < 4; ++j)
                    {
                        // Four equal weights sum to 1; the same bone may be picked more than once
                        // for a vertex.
                        b.weight[j] = 0.25f;
                        b.boneIndex[j] = pick(rng);
                    }
                    std::memcpy(r, &b, sizeof(b));
                }
            }
            SkinMeshInfo info;
            info.Clear();
            info.bonesPerVertex = bonesPerVertex;
            info.influences = influences.back().data();
            info.boneCount = kBones;
            info.matrices = bones.data();
            info.source = source.back().data();
            info.destination = destination.back().data();
            info.sourceStride = info.destinationStride = kStride;
            // The 40-byte vertex is a position of 12 bytes, a normal of 12 and a tangent of 16, so
            // the offsets must change together with kStride.
            info.normalOffset = 12;
            info.tangentOffset = 24;
            info.hasNormals = info.hasTangents = true;
            info.vertexCount = vertices;
            records.push_back(info);
        }
    }
    int64_t BytesPerPass(int bonesPerVertex) const
    {
        // With one bone and 10,000 vertices this is 8 * 10,000 * (80 + 4) = 6,720,000 bytes.
        return int64_t(kMeshes) * records[0].vertexCount * (2 * kStride + InfluenceSize(bonesPerVertex));
    }
};

// One pass of the set's meshes as skinning jobs on the scheduler.
void SkinAsJobs(SkinSet& set, JobScheduler& scheduler)
{
    const int group = scheduler.ClaimGroup(kMeshes);
    for (SkinMeshInfo& info : set.records)
        if (group < 0 || !scheduler.AddJob(group, SkinMeshJob, &info, nullptr))
            SkinMeshJob(&info);
    // The group is completed inside the pass, so the timing takes in the workers' share and not
    // just the queueing.
    if (group >= 0)
        scheduler.CompleteGroup(group);
    benchmark::DoNotOptimize(set.destination[0].data());
}

// The function takes the end of the source instead of a vertex count: for 10,000 vertices that is
// 400,000 bytes past the start.
void SkinScalar(SkinSet& set, SkinVerticesFunc scalar)
{
    for (SkinMeshInfo& info : set.records)
        scalar(info.matrices, info.source, info.source + size_t(info.vertexCount) * kStride, info.influences,
               info.destination);
    benchmark::DoNotOptimize(set.destination[0].data());
}

// The bytes the floor copies: as many as a pass reads and writes.
struct CopyFloor
{
    // Declared before a and b because members are initialised in this order and both take their
    // size from it. At 10,000 vertices it is 8 * 10,000 * 56 = 4,480,000.
    size_t bytes;
    std::vector<uint8_t> a, b;
    explicit CopyFloor(int vertices)
        : bytes(size_t(kMeshes) * size_t(vertices) * (kStride + 16)), a(bytes, 1), b(bytes)
    {
    }
    void operator()()
    {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
};

void BM_SkinJobs(benchmark::State& state)
{
    const int vertices = int(state.range(0)), bonesPerVertex = int(state.range(1)), workers = int(state.range(2));
    SkinSet set(vertices, bonesPerVertex);
    JobScheduler scheduler(workers, JobScheduler::kDefaultGroupCount, -1);
    for (auto _ : state)
        SkinAsJobs(set, scheduler);
    state.SetBytesProcessed(state.iterations() * set.BytesPerPass(bonesPerVertex));
}

void BM_SkinScalarLoop(benchmark::State& state)
{
    const int vertices = int(state.range(0)), bonesPerVertex = int(state.range(1));
    SkinSet set(vertices, bonesPerVertex);
    // Both flags are true to match the records, which carry normals and tangents.
    const SkinVerticesFunc scalar = GetSkinVerticesFunctionScalar(bonesPerVertex, true, true);
    for (auto _ : state)
        SkinScalar(set, scalar);
    state.SetBytesProcessed(state.iterations() * set.BytesPerPass(bonesPerVertex));
}

// The floor: copying the same number of bytes as a pass reads and writes.
void BM_MemoryCopyFloor(benchmark::State& state)
{
    CopyFloor copy(int(state.range(0)));
    for (auto _ : state)
        copy();
    // Doubled because each copied byte is read once and written once.
    state.SetBytesProcessed(state.iterations() * int64_t(copy.bytes) * 2);
}

// The jobs against the scalar loop and against the copy, each alternated.
void BM_SkinJobsOverReferences(benchmark::State& state)
{
    const int vertices = int(state.range(0)), bonesPerVertex = int(state.range(1)), workers = int(state.range(2));
    // Each side has its own set, so the two never share source or destination memory.
    SkinSet set(vertices, bonesPerVertex), scalarSet(vertices, bonesPerVertex);
    JobScheduler scheduler(workers, JobScheduler::kDefaultGroupCount, -1);
    const SkinVerticesFunc scalar = GetSkinVerticesFunctionScalar(bonesPerVertex, true, true);
    CopyFloor copy(vertices);
    // The larger meshes get fewer calls per round, 5 instead of 30, to keep the rounds short.
    const int rounds = KorvaBenchCount(21, 1), calls = KorvaBenchCount(vertices > 10000 ? 5 : 30, 1);
    AlternatedPairResult overScalar, overCopy;
    for (auto _ : state)
    {
        overScalar = RunAlternatedPair([&] { SkinAsJobs(set, scheduler); }, [&] { SkinScalar(scalarSet, scalar); },
                                       rounds, calls);
        overCopy = RunAlternatedPair([&] { SkinAsJobs(set, scheduler); }, copy, rounds, calls);
    }
    SetAlternatedPairCounters(state, "jobs_over_scalar", "jobs_us", "scalar_us", overScalar, 1e3);
    SetAlternatedPairCounters(state, "jobs_over_copy", "jobs_us", "copy_us", overCopy, 1e3);
}
} // namespace

// Real time is used because the skinning runs on worker threads, whose work the main thread's CPU
// time would miss.
BENCHMARK(BM_SkinJobs)
    ->ArgNames({"vertices", "bones", "workers"})
    ->ArgsProduct({{10000, 65000}, {1, 2, 4}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinScalarLoop)
    ->ArgNames({"vertices", "bones"})
    ->ArgsProduct({{10000, 65000}, {1, 2, 4}})
    ->Unit(benchmark::kMicrosecond);
// Takes no bone count, so one copy size serves as the floor for 1, 2 and 4 bones alike.
BENCHMARK(BM_MemoryCopyFloor)->ArgName("vertices")->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
// Two bones are left out here, which makes 2 * 2 * 2 = 8 cases. One iteration is enough, as the
// rounds repeat the work inside it.
BENCHMARK(BM_SkinJobsOverReferences)
    ->ArgNames({"vertices", "bones", "workers"})
    ->ArgsProduct({{10000, 65000}, {1, 4}, {1, 8}})
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
