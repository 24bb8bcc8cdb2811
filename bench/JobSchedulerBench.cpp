// Job group throughput: claim a group, submit a batch of small jobs, wait
// for it. Compared with running the same jobs inline on the caller, and the
// two alternated in one run (BM_GroupOverInlineAlternated).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// A small piece of work: `iterations` steps of an integer hash.
struct SmallJob
{
    uint32_t seed;
    int iterations;
};

int RunSmallJob(void* userData)
{
    const SmallJob* job = static_cast<const SmallJob*>(userData);
    uint32_t x = job->seed;
    for (int i = 0; i < job->iterations; ++i)
        x = (x ^ (x >> 15)) * 2246822519u + 374761393u;
    return (int)x;
}

std::vector<SmallJob> MakeJobs(int count, int iterations)
{
    std::vector<SmallJob> jobs((size_t)count);
    for (int i = 0; i < count; ++i)
        jobs[(size_t)i] = SmallJob{(uint32_t)i * 2654435761u, iterations};
    return jobs;
}

// Arguments: jobs per group, iterations per job.
void BM_Inline(benchmark::State& state)
{
    std::vector<SmallJob> jobs = MakeJobs((int)state.range(0), (int)state.range(1));
    std::vector<int> results(jobs.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < jobs.size(); ++i)
            results[i] = RunSmallJob(&jobs[i]);
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)jobs.size());
}

// Arguments: jobs per group, iterations per job, worker threads.
void BM_JobGroup(benchmark::State& state)
{
    std::vector<SmallJob> jobs = MakeJobs((int)state.range(0), (int)state.range(1));
    std::vector<int> results(jobs.size());
    JobScheduler scheduler((int)state.range(2), JobScheduler::kDefaultGroupCount, -1);
    for (auto _ : state)
    {
        int group = scheduler.ClaimGroup((int)jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i)
            scheduler.AddJob(group, &RunSmallJob, &jobs[i], &results[i]);
        scheduler.CompleteGroup(group);
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)jobs.size());
}

// The group against the same jobs inline, alternated in short shuffled
// rounds (bench/AlternatedPair.h): the median of the rounds' ratios (the
// group's wall time over the inline loop's). Arguments as BM_JobGroup's.
void BM_GroupOverInlineAlternated(benchmark::State& state)
{
    std::vector<SmallJob> jobs = MakeJobs((int)state.range(0), (int)state.range(1));
    std::vector<int> results(jobs.size());
    JobScheduler scheduler((int)state.range(2), JobScheduler::kDefaultGroupCount, -1);
    const auto group = [&]
    {
        int claimed = scheduler.ClaimGroup((int)jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i)
            scheduler.AddJob(claimed, &RunSmallJob, &jobs[i], &results[i]);
        scheduler.CompleteGroup(claimed);
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    };
    const auto inline_ = [&]
    {
        for (size_t i = 0; i < jobs.size(); ++i)
            results[i] = RunSmallJob(&jobs[i]);
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    };
    // About a millisecond of inline work a round's side.
    const int64_t steps = state.range(0) * state.range(1);
    const int calls = (int)std::max<int64_t>(1, std::min<int64_t>(2000, 1000000 / steps));
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(group, inline_, KorvaBenchCount(21, 1), KorvaBenchCount(calls, 1));
    SetAlternatedPairCounters(state, "group_over_inline", pair);
}

// Small jobs in small and large groups, plus a few long jobs as a frame's
// particle systems would submit them.
void InlineArguments(benchmark::internal::Benchmark* b)
{
    for (int iterations : {16, 256, 4096})
        for (int count : {64, 1024})
            b->Args({count, iterations});
    b->Args({16, 65536});
}

void GroupArguments(benchmark::internal::Benchmark* b)
{
    for (int iterations : {16, 256, 4096})
        for (int count : {64, 1024})
            for (int workers : {0, 1, 2, 3, 7})
                b->Args({count, iterations, workers});
    for (int workers : {0, 1, 2, 3, 7})
        b->Args({16, 65536, workers});
}
} // namespace

BENCHMARK(BM_Inline)->Apply(InlineArguments);
BENCHMARK(BM_JobGroup)->Apply(GroupArguments)->UseRealTime();
BENCHMARK(BM_GroupOverInlineAlternated)->Apply(GroupArguments)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
