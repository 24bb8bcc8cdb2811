// Matrix products (a 40-deep chain and 10k independent products) against
// glm, and the skinning kernels against their scalar forms, in vertices per
// second for 1, 2 and 4 bones. The kernels' pairs are also timed alternated
// with their references in short shuffled rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "Runtime/Core/Math/MathKernels.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// A chain of 40 matrices takes 39 products, which is why the chain benchmarks count kChainDepth -
// 1 items per iteration.
const int kChainDepth = 40;
const size_t kIndependentCount = 10000;
const int kSkinVertices = 20000;

// Products of random near-rotations stay bounded over a long chain.
std::vector<Matrix4x4f> RandomMatrices(size_t n, unsigned seed)
{
    // The generator is seeded on every call, so equal n and seed give equal matrices within one
    // build. The benchmarks rely on this to hand the same operands to the kernel, the scalar form
    // and glm.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<Matrix4x4f> v(n);
    for (Matrix4x4f& m : v)
    {
        // With w fixed at 1 the quaternion can never have zero length, so Normalize is well
        // defined. Unit scale keeps lengths unchanged, and each translation is at most about 0.87
        // long, so 40 chained matrices move a point by less than 35 and no float overflows or
        // fades to denormals.
        m.SetTRS(Vector3f(d(rng), d(rng), d(rng)), Normalize(Quaternionf(d(rng), d(rng), d(rng), 1.0f)),
                 Vector3f(1.0f, 1.0f, 1.0f));
    }
    return v;
}

std::vector<glm::mat4> ToGlm(const std::vector<Matrix4x4f>& v)
{
    // Both are column-major, 16 floats.
    std::vector<glm::mat4> out(v.size());
    // The byte count comes from the source type, so this holds only while Matrix4x4f and glm::mat4
    // are both 64 bytes. A padded or row-major type on either side would need a conversion per
    // element.
    std::memcpy(out.data(), v.data(), v.size() * sizeof(Matrix4x4f));
    return out;
}

void BM_MatrixChain40_Kernel(benchmark::State& state)
{
    const std::vector<Matrix4x4f> m = RandomMatrices(kChainDepth, 1);
    for (auto _ : state)
    {
        // Each iteration restarts from a copy of the first matrix, so every pass multiplies the
        // same values. The running product is both the left operand and the destination of each
        // call, so the multiply has to accept an output that aliases its first input.
        Matrix4x4f r = m[0];
        for (int i = 1; i < kChainDepth; ++i)
            MultiplyMatrix4x4(&r, &m[i], &r);
        // Only the final product is consumed. Since each product feeds the next, that is enough to
        // keep the whole chain from being removed, and it also means the steps cannot overlap as
        // independent products can.
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * (kChainDepth - 1));
}

void BM_MatrixChain40_Scalar(benchmark::State& state)
{
    const std::vector<Matrix4x4f> m = RandomMatrices(kChainDepth, 1);
    for (auto _ : state)
    {
        Matrix4x4f r = m[0];
        for (int i = 1; i < kChainDepth; ++i)
            MultiplyMatrix4x4Scalar(&r, &m[i], &r);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * (kChainDepth - 1));
}

void BM_MatrixChain40_Glm(benchmark::State& state)
{
    // Converted from the same seed as the other two chains, before timing starts, so neither
    // generation nor conversion is measured.
    const std::vector<glm::mat4> m = ToGlm(RandomMatrices(kChainDepth, 1));
    for (auto _ : state)
    {
        glm::mat4 r = m[0];
        for (int i = 1; i < kChainDepth; ++i)
            r = r * m[i];
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * (kChainDepth - 1));
}

void BM_Independent10k_Kernel(benchmark::State& state)
{
    // Seeds 2 and 3 give different left and right operands, and the scalar and glm variants use
    // the same pair of seeds.
    const std::vector<Matrix4x4f> a = RandomMatrices(kIndependentCount, 2), b = RandomMatrices(kIndependentCount, 3);
    std::vector<Matrix4x4f> out(kIndependentCount);
    for (auto _ : state)
    {
        MultiplyMatrixArray4x4(a.data(), b.data(), out.data(), kIndependentCount);
        // Makes the compiler treat the stored results as read, so that writes to out are not
        // dropped or put off past the iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kIndependentCount);
}

void BM_Independent10k_Scalar(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(kIndependentCount, 2), b = RandomMatrices(kIndependentCount, 3);
    std::vector<Matrix4x4f> out(kIndependentCount);
    for (auto _ : state)
    {
        // One call per pair, in contrast to the kernel variant, which passes the whole array in a
        // single call. The gap between them therefore includes the cost of the calls.
        for (size_t i = 0; i < kIndependentCount; ++i)
            MultiplyMatrix4x4Scalar(&a[i], &b[i], &out[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kIndependentCount);
}

void BM_Independent10k_Glm(benchmark::State& state)
{
    const std::vector<glm::mat4> a = ToGlm(RandomMatrices(kIndependentCount, 2));
    const std::vector<glm::mat4> b = ToGlm(RandomMatrices(kIndependentCount, 3));
    std::vector<glm::mat4> out(kIndependentCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kIndependentCount; ++i)
            out[i] = a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kIndependentCount);
}

// Inputs and the output buffer shared by the skinning benchmarks. The three influence arrays each
// hold one entry per vertex, and a run reads just the one that matches its bone count.
struct SkinData
{
    std::vector<Matrix4x4f> bones;
    std::vector<float> vertices; // position, normal, tangent: 10 floats
    std::vector<BoneInfluence1> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence4> four;
    std::vector<float> out;
};

const SkinData& GetSkinData()
{
    // Built once, on the first call. Callers fetch it before their timed loop, so the set-up is
    // not measured, and later benchmarks reuse the same data.
    static SkinData data = []
    {
        SkinData d;
        d.bones = RandomMatrices(64, 4);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> f(-1.0f, 1.0f);
        std::uniform_real_distribution<float> w(0.0f, 1.0f);
        // Both ends of the range are included, so 63 is the highest index and matches the 64 bones
        // above. The two numbers must change together.
        std::uniform_int_distribution<int> bone(0, 63);
        // Sized for the widest layout, 10 floats per vertex. Narrower layouts read a shorter run
        // from the front of the same array, so the values are plain random numbers and the normals
        // are not unit length.
        d.vertices.resize(size_t(kSkinVertices) * 10);
        for (float& v : d.vertices)
            v = f(rng);
        for (int i = 0; i < kSkinVertices; ++i)
        {
            d.one.push_back(BoneInfluence1{bone(rng)});
            const float a = w(rng);
            // The weights of a vertex sum to 1: a and 1 - a here, and 0.4 + 0.3 + 0.2 + 0.1 below.
            d.two.push_back(BoneInfluence2{{a, 1.0f - a}, {bone(rng), bone(rng)}});
            d.four.push_back(BoneInfluence4{{0.4f, 0.3f, 0.2f, 0.1f}, {bone(rng), bone(rng), bone(rng), bone(rng)}});
        }
        // As large as the widest input, so every channel combination fits in the output.
        d.out.resize(d.vertices.size());
        return d;
    }();
    return data;
}

// Arguments: bones per vertex, channels (0 position, 1 + normal, 2 + tangent).
template <bool Vector> void BM_Skin(benchmark::State& state)
{
    const int bones = int(state.range(0));
    const int channels = int(state.range(1));
    const bool normals = channels >= 1, tangents = channels == 2;
    // The cast is defined behaviour because the static object itself is not const. It is needed
    // since the kernels write into d.out.
    SkinData& d = const_cast<SkinData&>(GetSkinData());
    // The function is chosen before the loop, so the timing covers the skinning call and not the
    // selection.
    const SkinVerticesFunc fn = Vector ? GetSkinVerticesFunction(bones, normals, tangents)
                                       : GetSkinVerticesFunctionScalar(bones, normals, tangents);
    // Floats per vertex: 3 for positions only, 6 with normals, 10 with tangents too. For 20000
    // vertices the end pointer then lies 60000, 120000 or 200000 floats past the start.
    const size_t elementFloats = 3 + (normals ? 3 : 0) + (tangents ? 4 : 0);
    // The kernel takes the influences as an untyped pointer, so the compiler cannot catch a
    // mismatch: the array picked here must agree with the bone count given to the function lookup.
    // Any count other than 1 or 2 falls through to the four-bone array.
    const void* influences = bones == 1   ? static_cast<const void*>(d.one.data())
                             : bones == 2 ? static_cast<const void*>(d.two.data())
                                          : static_cast<const void*>(d.four.data());
    const float* begin = d.vertices.data();
    const float* end = begin + elementFloats * kSkinVertices;
    for (auto _ : state)
    {
        fn(d.bones.data(), begin, end, influences, d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinVertices);
}

void SkinArgs(benchmark::internal::Benchmark* b)
{
    // Nine combinations, each bone count with each channel level.
    for (int bones : {1, 2, 4})
        for (int channels : {0, 1, 2})
            b->Args({bones, channels});
    b->ArgNames({"bones", "channels"});
}
// The kernels against glm and their scalar forms, each pair alternated in
// one run: the chain, the independent products and the four-bone skinning
// with every channel.
void BM_MathKernelsAlternated(benchmark::State& state)
{
    const std::vector<Matrix4x4f> chain = RandomMatrices(kChainDepth, 1);
    // Converted from the very matrices the kernel uses, so both sides of a pair multiply equal
    // values.
    const std::vector<glm::mat4> chainGlm = ToGlm(chain);
    const auto chainKernel = [&]
    {
        Matrix4x4f r = chain[0];
        for (int i = 1; i < kChainDepth; ++i)
            MultiplyMatrix4x4(&r, &chain[i], &r);
        benchmark::DoNotOptimize(r);
    };
    const auto chainScalar = [&]
    {
        Matrix4x4f r = chain[0];
        for (int i = 1; i < kChainDepth; ++i)
            MultiplyMatrix4x4Scalar(&r, &chain[i], &r);
        benchmark::DoNotOptimize(r);
    };
    const auto chainReference = [&]
    {
        glm::mat4 r = chainGlm[0];
        for (int i = 1; i < kChainDepth; ++i)
            r = r * chainGlm[i];
        benchmark::DoNotOptimize(r);
    };
    const std::vector<Matrix4x4f> a = RandomMatrices(kIndependentCount, 2), b = RandomMatrices(kIndependentCount, 3);
    const std::vector<glm::mat4> aGlm = ToGlm(a), bGlm = ToGlm(b);
    std::vector<Matrix4x4f> out(kIndependentCount);
    std::vector<glm::mat4> outGlm(kIndependentCount);
    const auto independentKernel = [&]
    {
        MultiplyMatrixArray4x4(a.data(), b.data(), out.data(), kIndependentCount);
        benchmark::ClobberMemory();
    };
    const auto independentScalar = [&]
    {
        for (size_t i = 0; i < kIndependentCount; ++i)
            MultiplyMatrix4x4Scalar(&a[i], &b[i], &out[i]);
        benchmark::ClobberMemory();
    };
    const auto independentReference = [&]
    {
        for (size_t i = 0; i < kIndependentCount; ++i)
            outGlm[i] = aGlm[i] * bGlm[i];
        benchmark::ClobberMemory();
    };
    SkinData& d = const_cast<SkinData&>(GetSkinData());
    const SkinVerticesFunc vector = GetSkinVerticesFunction(4, true, true);
    const SkinVerticesFunc scalar = GetSkinVerticesFunctionScalar(4, true, true);
    const float* begin = d.vertices.data();
    // The whole array is used here, 10 floats per vertex, because normals and tangents are both
    // requested above.
    const float* end = begin + 10 * size_t(kSkinVertices);
    const auto skinVector = [&]
    {
        vector(d.bones.data(), begin, end, d.four.data(), d.out.data());
        benchmark::ClobberMemory();
    };
    const auto skinScalar = [&]
    {
        scalar(d.bones.data(), begin, end, d.four.data(), d.out.data());
        benchmark::ClobberMemory();
    };
    const int rounds = KorvaBenchCount(31, 1);
    // Declared outside the loop because the counters are set from them after it ends.
    AlternatedPairResult chainOverGlm, chainOverScalar, independentOverGlm, independentOverScalar, skin;
    for (auto _ : state)
    {
        // The repeat counts shrink as one call grows: a chain is 39 products, an independent pass
        // 10000 products and a skinning pass 20000 vertices.
        chainOverGlm = RunAlternatedPair(chainKernel, chainReference, rounds, KorvaBenchCount(20000, 1));
        chainOverScalar = RunAlternatedPair(chainKernel, chainScalar, rounds, KorvaBenchCount(20000, 1));
        independentOverGlm = RunAlternatedPair(independentKernel, independentReference, rounds, KorvaBenchCount(50, 1));
        independentOverScalar = RunAlternatedPair(independentKernel, independentScalar, rounds, KorvaBenchCount(50, 1));
        skin = RunAlternatedPair(skinVector, skinScalar, rounds, KorvaBenchCount(20, 1));
    }
    // The factor follows the unit in the counter names: 1e3 goes with microseconds, from times
    // held in nanoseconds.
    SetAlternatedPairCounters(state, "chain_over_glm", "chain_kernel_us", "chain_glm_us", chainOverGlm, 1e3);
    SetAlternatedPairCounters(state, "chain_over_scalar", "chain_kernel_us", "chain_scalar_us", chainOverScalar, 1e3);
    SetAlternatedPairCounters(state, "independent_over_glm", "independent_kernel_us", "independent_glm_us",
                              independentOverGlm, 1e3);
    SetAlternatedPairCounters(state, "independent_over_scalar", "independent_kernel_us", "independent_scalar_us",
                              independentOverScalar, 1e3);
    SetAlternatedPairCounters(state, "skin4_over_scalar", "skin4_vector_us", "skin4_scalar_us", skin, 1e3);
}
} // namespace

// A single iteration is enough, since the repetition happens inside the alternated rounds.
BENCHMARK(BM_MathKernelsAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixChain40_Kernel);
BENCHMARK(BM_MatrixChain40_Scalar);
BENCHMARK(BM_MatrixChain40_Glm);
BENCHMARK(BM_Independent10k_Kernel);
BENCHMARK(BM_Independent10k_Scalar);
BENCHMARK(BM_Independent10k_Glm);
// The vector and scalar forms get the same argument list, so their rows can be compared one to
// one.
BENCHMARK_TEMPLATE(BM_Skin, true)->Apply(SkinArgs);
BENCHMARK_TEMPLATE(BM_Skin, false)->Apply(SkinArgs);

BENCHMARK_MAIN();
