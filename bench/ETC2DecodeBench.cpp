#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Textures/ETC2Decoder.h"
#include "Tests/Textures/MesaETC2Oracle.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kSize = 1024; // one megapixel

std::vector<uint8_t> RandomBlocks(int blockBytes)
{
    std::mt19937 random(1234);
    std::vector<uint8_t> data(size_t(kSize / 4) * (kSize / 4) * blockBytes);
    for (uint8_t& b : data)
        b = uint8_t(random());
    return data;
}

struct Format
{
    int blockBytes;
    GLenum glFormat;
    void (*decode)(uint8_t*, const uint8_t*, int, int, int);
};

const Format kFormats[3] = {
    {8, GL_COMPRESSED_RGB8_ETC2, &DecodeETC2RGBImage},
    {8, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, &DecodeETC2RGBA1Image},
    {16, GL_COMPRESSED_RGBA8_ETC2_EAC, &DecodeETC2RGBA8Image},
};

// One ES 3 context for every Mesa case, made at the first.
MesaETC2Oracle* TheMesaOracle()
{
    static MesaETC2Oracle* mesa = new MesaETC2Oracle;
    return mesa;
}

void SetMegapixelRate(benchmark::State& state)
{
    state.counters["MPix/s"] = benchmark::Counter(double(kSize) * kSize / 1e6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
} // namespace

// The engine's decoder, 1024 x 1024 texels of random blocks (every mode).
static void BM_ETC2SoftwareDecode(benchmark::State& state)
{
    const Format& format = kFormats[state.range(0)];
    const std::vector<uint8_t> blocks = RandomBlocks(format.blockBytes);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        format.decode(out.data(), blocks.data(), kSize, kSize, 0);
        benchmark::DoNotOptimize(out.data());
    }
    SetMegapixelRate(state);
}
BENCHMARK(BM_ETC2SoftwareDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Mesa: the same blocks uploaded to an ES 3 texture; llvmpipe has no ETC2
// sampling, so Mesa decodes them at upload.
static void BM_ETC2MesaUploadDecode(benchmark::State& state)
{
    MesaETC2Oracle* mesa = TheMesaOracle();
    if (!mesa->Ready())
    {
        state.SkipWithError(mesa->Error().c_str());
        return;
    }
    const Format& format = kFormats[state.range(0)];
    const std::vector<uint8_t> blocks = RandomBlocks(format.blockBytes);
    for (auto _ : state)
        mesa->Upload(format.glFormat, blocks.data(), blocks.size(), kSize, kSize);
    SetMegapixelRate(state);
}
BENCHMARK(BM_ETC2MesaUploadDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The engine's decode against Mesa's upload of the same blocks, alternated
// in short shuffled rounds (bench/AlternatedPair.h): the median of the
// rounds' ratios (the engine's time over Mesa's).
static void BM_ETC2DecodeOverMesaAlternated(benchmark::State& state)
{
    MesaETC2Oracle* mesa = TheMesaOracle();
    if (!mesa->Ready())
    {
        state.SkipWithError(mesa->Error().c_str());
        return;
    }
    const Format& format = kFormats[state.range(0)];
    const std::vector<uint8_t> blocks = RandomBlocks(format.blockBytes);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    const auto decode = [&]
    {
        format.decode(out.data(), blocks.data(), kSize, kSize, 0);
        benchmark::DoNotOptimize(out.data());
    };
    const auto upload = [&] { mesa->Upload(format.glFormat, blocks.data(), blocks.size(), kSize, kSize); };
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(decode, upload, KorvaBenchCount(21, 1), KorvaBenchCount(2, 1));
    SetAlternatedPairCounters(state, "decode_over_mesa", pair);
}
BENCHMARK(BM_ETC2DecodeOverMesaAlternated)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
