/*
 * Times two hash functions over the same generated bytes at four sizes, from 12 bytes to 1 MiB,
 * and reports bytes per second. Each benchmark fills its buffer before the timed loop, so filling
 * it is not measured.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Utilities/Hash.h"

// Throughput of the two Murmur hashes over buffers from a shader keyword's
// size up to a large data block.
static std::vector<unsigned char> MakeBuffer(size_t size)
{
    std::vector<unsigned char> buffer(size);
    // The product is cut to its low byte, so the contents are the same on every run: 7, 138, then
    // 269 - 256 = 13.
    for (size_t i = 0; i < size; ++i)
        buffer[i] = static_cast<unsigned char>(i * 131 + 7);
    return buffer;
}

static void BM_MurmurHash2(benchmark::State& state)
{
    std::vector<unsigned char> buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeMurmurHash2(buffer.data(), buffer.size(), kMurmurHash2Seed));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHash2)->Arg(12)->Arg(64)->Arg(4096)->Arg(1 << 20);

static void BM_MurmurHash64A(benchmark::State& state)
{
    std::vector<unsigned char> buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeMurmurHash64A(buffer.data(), buffer.size(), 0xdeadbeef186726feULL));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHash64A)->Arg(12)->Arg(64)->Arg(4096)->Arg(1 << 20);

BENCHMARK_MAIN();
