// Sampling 200 curves of a muscle clip at 60 steps a second over its 10
// seconds, walking the streamed frames forward and, after a rewind, from the
// start, against evaluating the same cubic segments found by binary search;
// and the layer-weighted blend of 4 states over 500 curve values against
// evaluating the 500 values of one state. Each pair is also timed with its
// sides alternated in one run (BM_AnimationPairsAlternated).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/MuscleClip.h"
#include "Tests/Animation/MuscleClipBaker.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kCurves = 200;
const int kKeys = 40;
const float kLength = 10.0f;
const int kSteps = 600;

std::vector<AnimationCurve> MakeCurves(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<AnimationCurve> curves(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < kKeys; ++k)
        {
            Keyframe key(kLength * float(k) / float(kKeys - 1), value(rng));
            key.inSlope = key.outSlope = value(rng);
            curves[size_t(c)].AddKey(key);
        }
    return curves;
}

struct Segments
{
    std::vector<float> times;  // per curve kKeys times
    std::vector<float> coeffs; // per curve (kKeys - 1) x 4
};

Segments MakeSegments(const std::vector<AnimationCurve>& curves)
{
    Segments s;
    for (const AnimationCurve& curve : curves)
    {
        const auto& keys = curve.GetKeys();
        for (const Keyframe& k : keys)
            s.times.push_back(k.time);
        for (size_t k = 0; k + 1 < keys.size(); ++k)
        {
            const Keyframe& a = keys[k];
            const Keyframe& b = keys[k + 1];
            float dt = b.time - a.time, dv = b.value - a.value;
            s.coeffs.push_back(((a.outSlope + b.inSlope) * dt - 2 * dv) / (dt * dt * dt));
            s.coeffs.push_back((3 * dv - (2 * a.outSlope + b.inSlope) * dt) / (dt * dt));
            s.coeffs.push_back(a.outSlope);
            s.coeffs.push_back(a.value);
        }
    }
    return s;
}

// One pass of the 600 steps over the baked clip's streamed frames.
struct StreamedSampling
{
    std::vector<AnimationCurve> curves = MakeCurves(kCurves, 1);
    kinvora::memory::ChainedAllocator allocator{1 << 20};
    kinvora::Clip* clip = muscle_clip_baker::BakeClip(curves, allocator);
    std::vector<float> out = std::vector<float>(kCurves);
    kinvora::StreamedClipCursor cursor;
    bool rewindEachStep;

    explicit StreamedSampling(bool rewind) : rewindEachStep(rewind) {}

    void operator()()
    {
        for (int step = 0; step < kSteps; ++step)
        {
            float t = kLength * float(step) / float(kSteps);
            if (rewindEachStep)
                cursor.lastTime = 1e30f; // the time went back: the walk restarts at the first frame
            kinvora::SampleClip(*clip, cursor, t, out.data());
        }
        benchmark::DoNotOptimize(out.data());
        cursor.lastTime = 1e30f;
    }
};

// The floor: the same 600 steps, each curve's segment found by binary search.
struct BinarySearchSampling
{
    Segments s = MakeSegments(MakeCurves(kCurves, 1));
    std::vector<float> out = std::vector<float>(kCurves);

    void operator()()
    {
        for (int step = 0; step < kSteps; ++step)
        {
            float t = kLength * float(step) / float(kSteps);
            for (int c = 0; c < kCurves; ++c)
            {
                const float* times = &s.times[size_t(c) * kKeys];
                int lo = 0, hi = kKeys - 1;
                while (hi - lo > 1)
                {
                    int mid = (lo + hi) / 2;
                    if (times[mid] <= t)
                        lo = mid;
                    else
                        hi = mid;
                }
                const float* k = &s.coeffs[(size_t(c) * (kKeys - 1) + size_t(lo)) * 4];
                float d = t - times[lo];
                out[size_t(c)] = ((k[0] * d + k[1]) * d + k[2]) * d + k[3];
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
};

void SampleStreamed(benchmark::State& state, bool rewindEachStep)
{
    StreamedSampling sampling(rewindEachStep);
    for (auto _ : state)
        sampling();
    state.SetItemsProcessed(state.iterations() * kSteps * kCurves);
}

void BM_SampleStreamedForward(benchmark::State& state)
{
    SampleStreamed(state, false);
}

// Every sample comes after a rewind, so each walks the frames from the
// start up to its time.
void BM_SampleStreamedAfterRewind(benchmark::State& state)
{
    SampleStreamed(state, true);
}

void BM_SampleBinarySearch(benchmark::State& state)
{
    BinarySearchSampling sampling;
    for (auto _ : state)
        sampling();
    state.SetItemsProcessed(state.iterations() * kSteps * kCurves);
}

const int kBlendValues = 500;
const int kBlendStates = 4;

// The component's blend of one bound value: the layer weights of the states
// that have a curve for it, and the weighted sum of their values at their
// times.
struct BlendOf4States
{
    std::vector<AnimationCurve> curves = MakeCurves(kBlendValues * kBlendStates, 2);
    AnimationState states[kBlendStates];
    AnimationState* slots[kBlendStates];
    bool takesPart[kBlendStates] = {true, true, true, true};
    std::vector<float> out = std::vector<float>(kBlendValues);
    float t = 0;

    BlendOf4States()
    {
        for (int j = 0; j < kBlendStates; ++j)
        {
            states[j].SetLayer(j / 2);
            states[j].SetWeight(0.3f + 0.2f * float(j));
            slots[j] = &states[j];
        }
    }

    void operator()()
    {
        t = t > kLength ? 0 : t + 0.0167f;
        float weights[kBlendStates];
        CalculateLayerWeights(slots, kBlendStates, takesPart, weights);
        for (int v = 0; v < kBlendValues; ++v)
        {
            float sum = 0;
            for (int j = 0; j < kBlendStates; ++j)
                sum += curves[size_t(v * kBlendStates + j)].EvaluateClamped(t + 0.1f * float(j)) * weights[j];
            out[size_t(v)] = sum;
        }
        benchmark::DoNotOptimize(out.data());
    }
};

// The floor: the same 500 values of one state, evaluated without blending.
struct OneStateOf500Values
{
    std::vector<AnimationCurve> curves = MakeCurves(kBlendValues, 2);
    std::vector<float> out = std::vector<float>(kBlendValues);
    float t = 0;

    void operator()()
    {
        t = t > kLength ? 0 : t + 0.0167f;
        for (int v = 0; v < kBlendValues; ++v)
            out[size_t(v)] = curves[size_t(v)].EvaluateClamped(t);
        benchmark::DoNotOptimize(out.data());
    }
};

void BM_Blend4StatesOf500Values(benchmark::State& state)
{
    BlendOf4States blend;
    for (auto _ : state)
        blend();
    state.SetItemsProcessed(state.iterations() * kBlendValues);
}

void BM_EvaluateOneStateOf500Values(benchmark::State& state)
{
    OneStateOf500Values evaluate;
    for (auto _ : state)
        evaluate();
    state.SetItemsProcessed(state.iterations() * kBlendValues);
}

// Each pair above alternated in short shuffled rounds
// (bench/AlternatedPair.h), the median of the rounds' ratios: the streamed
// samplings against the binary search, the blend against one state.
void BM_AnimationPairsAlternated(benchmark::State& state)
{
    StreamedSampling forward(false), afterRewind(true);
    BinarySearchSampling binarySearch;
    BlendOf4States blend;
    OneStateOf500Values oneState;
    const int rounds = KorvaBenchCount(41, 1);
    AlternatedPairResult forwardPair, rewindPair, blendPair;
    for (auto _ : state)
    {
        forwardPair = RunAlternatedPair(forward, binarySearch, rounds, KorvaBenchCount(5, 1));
        rewindPair = RunAlternatedPair(afterRewind, binarySearch, rounds, KorvaBenchCount(2, 1));
        blendPair = RunAlternatedPair(blend, oneState, rounds, KorvaBenchCount(200, 1));
    }
    SetAlternatedPairCounters(state, "forward_over_binary_search", forwardPair);
    SetAlternatedPairCounters(state, "rewind_over_binary_search", rewindPair);
    SetAlternatedPairCounters(state, "blend_over_one_state", blendPair);
}
} // namespace

BENCHMARK(BM_SampleStreamedForward);
BENCHMARK(BM_SampleStreamedAfterRewind);
BENCHMARK(BM_SampleBinarySearch);
BENCHMARK(BM_Blend4StatesOf500Values);
BENCHMARK(BM_EvaluateOneStateOf500Values);
BENCHMARK(BM_AnimationPairsAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
