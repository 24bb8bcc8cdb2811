#pragma once

// Times the two sides of a pair (a case and its floor) in short rounds that
// alternate them, each round's order drawn at random, so a burst of other
// work on the machine meets both sides instead of deciding the pair; the
// pair's figure is the median of the rounds' ratios. A first round of both
// sides is run untimed (caches, pages and lazily made state warmed).
// Pairs whose sides are whole runs (a player process, a tool's run) that
// cannot be cut into short rounds alternate their runs instead, A B B A.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

struct AlternatedPairResult
{
    // The median over the rounds of the first side's time over the second's.
    double ratio = 0;
    // The medians of each side's time for one call, in nanoseconds.
    double firstNs = 0, secondNs = 0;
    // The spread of the rounds' ratios and the number of rounds measured.
    double minRatio = 0, maxRatio = 0;
    int rounds = 0;
};

inline double AlternatedPairMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline AlternatedPairResult AlternatedPairSummary(const std::vector<double>& ratios, const std::vector<double>& firsts,
                                                  const std::vector<double>& seconds)
{
    AlternatedPairResult result;
    result.ratio = AlternatedPairMedian(ratios);
    result.firstNs = AlternatedPairMedian(firsts);
    result.secondNs = AlternatedPairMedian(seconds);
    if (!ratios.empty())
    {
        result.minRatio = *std::min_element(ratios.begin(), ratios.end());
        result.maxRatio = *std::max_element(ratios.begin(), ratios.end());
    }
    result.rounds = int(ratios.size());
    return result;
}

// Runs `rounds` rounds, each calling every side `calls` times in a row.
// `enterFirst` and `enterSecond` run untimed before each of their side's
// runs of calls: the set-up the two sides do not share (a pair that times
// the same work on different schedulers makes the side's scheduler there).
template <class First, class Second, class EnterFirst, class EnterSecond>
AlternatedPairResult RunAlternatedPair(First&& first, Second&& second, int rounds, int calls,
                                       EnterFirst&& enterFirst, EnterSecond&& enterSecond)
{
    typedef std::chrono::steady_clock Clock;
    const auto time = [calls](auto& enter, auto& side)
    {
        enter();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < calls; ++i)
            side();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
    };
    time(enterFirst, first);
    time(enterSecond, second);
    std::mt19937 order(7);
    std::vector<double> ratios, firsts, seconds;
    for (int round = 0; round < rounds; ++round)
    {
        double a, b;
        if (order() & 1)
        {
            a = time(enterFirst, first);
            b = time(enterSecond, second);
        }
        else
        {
            b = time(enterSecond, second);
            a = time(enterFirst, first);
        }
        firsts.push_back(a);
        seconds.push_back(b);
        if (b > 0)
            ratios.push_back(a / b);
    }
    return AlternatedPairSummary(ratios, firsts, seconds);
}

template <class First, class Second>
AlternatedPairResult RunAlternatedPair(First&& first, Second&& second, int rounds, int calls)
{
    const auto none = [] {};
    return RunAlternatedPair(first, second, rounds, calls, none, none);
}

// Alternates two sides that are whole runs, `pairs` pairs of runs in the
// order A B, B A, A B, ... so that neither side always runs first. Each run
// hands back its time in nanoseconds, or a negative value when it failed,
// which ends the pairs: the result's `rounds` then falls short of `pairs`.
// The first run of each side is untimed (a warm-up) when `warm` is set.
template <class First, class Second>
AlternatedPairResult RunAlternatedRuns(First&& first, Second&& second, int pairs, bool warm = false)
{
    std::vector<double> ratios, firsts, seconds;
    if (warm && (first() < 0 || second() < 0))
        return AlternatedPairSummary(ratios, firsts, seconds);
    for (int pair = 0; pair < pairs; ++pair)
    {
        double a, b;
        if (pair % 2 == 0)
        {
            a = first();
            b = a < 0 ? -1 : second();
        }
        else
        {
            b = second();
            a = b < 0 ? -1 : first();
        }
        if (a < 0 || b < 0)
            break;
        firsts.push_back(a);
        seconds.push_back(b);
        if (b > 0)
            ratios.push_back(a / b);
    }
    return AlternatedPairSummary(ratios, firsts, seconds);
}

// The counters of one alternated pair: `name` (the median ratio), its
// spread as `name`_min and `name`_max, and the rounds as "rounds" (the
// pairs of one benchmark run as many rounds each).
inline void SetAlternatedPairCounters(benchmark::State& state, const std::string& name, const AlternatedPairResult& pair)
{
    state.counters[name] = pair.ratio;
    state.counters[name + "_min"] = pair.minRatio;
    state.counters[name + "_max"] = pair.maxRatio;
    state.counters["rounds"] = pair.rounds;
}

// A case written as `Case(use)`, which makes its set-up and hands its timed
// step to `use`, runs as the library's own loop with `use` =
// TimedLoop(state); a pair nests two cases and alternates their steps:
//   CaseA([&](auto a) { CaseB([&](auto b) { pair = RunAlternatedPair(a, b, ...); }); });
inline auto TimedLoop(benchmark::State& state)
{
    return [&state](auto&& step)
    {
        for (auto _ : state)
            step();
    };
}

// The same with each side's median time: `first` and `second` in units of
// `unitNs` nanoseconds (1e3 for microseconds, 1e6 for milliseconds; a run's
// own unit for alternated runs, with 1).
inline void SetAlternatedPairCounters(benchmark::State& state, const std::string& name, const std::string& first,
                                      const std::string& second, const AlternatedPairResult& pair, double unitNs)
{
    SetAlternatedPairCounters(state, name, pair);
    state.counters[first] = pair.firstNs / unitNs;
    state.counters[second] = pair.secondNs / unitNs;
}
