#pragma once

// The iteration count of a benchmark that fixes its own (whole player runs,
// too slow for the library to choose a count): the count asked for when the
// benchmark is run by hand, one in the test command's single run
// (KORVA_BENCH_ONCE=1, set by korva_bench), where only that every case runs
// matters and its figures are not read.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

inline bool KorvaBenchRunsOnce()
{
    const char* once = std::getenv("KORVA_BENCH_ONCE");
    return once && std::strcmp(once, "1") == 0;
}

inline benchmark::IterationCount KorvaBenchIterations(benchmark::IterationCount iterations)
{
    return KorvaBenchRunsOnce() ? 1 : iterations;
}

// A size of a benchmark's own work (frames, queries) that the test
// command's single run takes smaller: `count` by hand, `onceCount` there,
// where the case only has to run through every step.
inline int KorvaBenchCount(int count, int onceCount)
{
    return KorvaBenchRunsOnce() ? onceCount : count;
}
