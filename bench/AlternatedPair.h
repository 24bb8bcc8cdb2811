#pragma once

// Times the two sides of a pair (a case and its floor) in short rounds that
// alternate them, each round's order drawn at random, so a burst of other
// work on the machine meets both sides instead of deciding the pair; the
// pair's figure is the median of the rounds' ratios. A first round of both
// sides is run untimed (caches, pages and lazily made state warmed).

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

struct AlternatedPairResult
{
    // The median over the rounds of the first side's time over the second's.
    double ratio = 0;
    // The medians of each side's time for one call, in nanoseconds.
    double firstNs = 0, secondNs = 0;
};

inline double AlternatedPairMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    AlternatedPairResult result;
    result.ratio = AlternatedPairMedian(ratios);
    result.firstNs = AlternatedPairMedian(firsts);
    result.secondNs = AlternatedPairMedian(seconds);
    return result;
}

template <class First, class Second>
AlternatedPairResult RunAlternatedPair(First&& first, Second&& second, int rounds, int calls)
{
    const auto none = [] {};
    return RunAlternatedPair(first, second, rounds, calls, none, none);
}
