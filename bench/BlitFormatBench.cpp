/*
 * Times the blitter's format conversions and its halving of an image against plain reference
 * loops. A row's arguments are texture format numbers, from which Images builds the pixel buffers,
 * the mask descriptions the reference loops read and the surfaces BlitSurfaces takes, so both
 * sides work on the same bytes. That set-up sits ahead of each timed loop and is not measured. The
 * separate rows report pixels per second, the alternated rows one ratio of the two sides.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Tests/GfxDevice/Formats/BlitReference.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

// Each conversion runs on a 512x512 image, once through the blitter (a
// dedicated loop where both formats are in its list, else the generic
// shift-and-mask loop) and once through a plain per-pixel reference that
// looks every channel up by its format and re-encodes it; the Alternated
// rows time the two in one run, alternated.
namespace
{
// Must stay even: the halving reads whole 2x2 blocks and writes kSize / 2 pixels a side.
const int kSize = 512;

// Gives the bytes per pixel, then the red, green, blue and alpha masks within the loaded pixel
// value; a zero mask means the format lacks that channel, as alpha in RGB565. A format number used
// in a registration below needs a case here, since the buffer sizes and row strides come from the
// result.
blitref::Format ReferenceOf(int textureFormat)
{
    switch (textureFormat)
    {
    case kTexFormatARGB4444:
        return blitref::MakeColour(2, 0x0F00, 0x00F0, 0x000F, 0xF000, 4);
    case kTexFormatRGB24:
        return blitref::MakeColour(3, 0xFF, 0xFF00, 0xFF0000, 0);
    case kTexFormatRGBA32:
        return blitref::MakeColour(4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u);
    case kTexFormatARGB32:
        return blitref::MakeColour(4, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF);
    case kTexFormatRGB565:
        return blitref::MakeColour(2, 0xF800, 0x07E0, 0x001F, 0, 1);
    case kTexFormatBGRA32:
        return blitref::MakeColour(4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 5);
    }
    return blitref::Format();
}

// Owns the pixels of both images. The surfaces are built on raw pointers into the two vectors, so
// the vectors get their final size first and must not be resized afterwards.
struct Images
{
    std::vector<uint8_t> source, destination;
    BlitSurface src, dst;
    blitref::Format srcRef, dstRef;
    Images(int from, int to, int dstW, int dstH)
    {
        srcRef = ReferenceOf(from);
        dstRef = ReferenceOf(to);
        source.resize(kSize * kSize * srcRef.bytes);
        destination.resize(dstW * dstH * dstRef.bytes);
        // The fixed seed gives every run and both sides of a comparison the same source bytes.
        std::mt19937 rng(7);
        for (uint8_t& b : source)
            b = (uint8_t)rng();
        BlitPixelFormat sf, df;
        GetBlitPixelFormat(&sf, from);
        GetBlitPixelFormat(&df, to);
        // Rows are packed without padding: an RGB565 row takes 512 * 2 = 1024 bytes. The reference
        // loops index on that assumption.
        src = BlitSurface(kSize, kSize, kSize * srcRef.bytes, sf, source.data());
        dst = BlitSurface(dstW, dstH, dstW * dstRef.bytes, df, destination.data());
    }
};

void ReferenceConvert(Images& im)
{
    // Settled once for the whole image, as it depends on the formats alone: RGB565 (1) to BGRA32
    // (5) is direct.
    const bool direct = im.srcRef.known >= 0 && im.dstRef.known >= 0;
    const int n = kSize * kSize;
    for (int i = 0; i < n; ++i)
    {
        const uint32_t p = blitref::Load(&im.source[i * im.srcRef.bytes], im.srcRef.bytes);
        blitref::Store(&im.destination[i * im.dstRef.bytes], im.dstRef.bytes,
                       blitref::Convert(im.dstRef, im.srcRef, p, direct));
    }
}

// Bilinear halving per channel with 8-bit weights (exactly 0.5 here).
void ReferenceHalve(Images& im)
{
    // The source format also serves for storing, so this loop needs images whose two formats are
    // equal, as the halving benchmarks make them.
    const blitref::Format& f = im.srcRef;
    const blitref::Channel* channels[4] = {&f.r, &f.g, &f.b, &f.a};
    const int h = kSize / 2, rowBytes = kSize * f.bytes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < h; ++x)
        {
            // Output pixel (x, y) covers source columns 2x and 2x + 1 and rows 2y and 2y + 1. The
            // last one, (255, 255), reads up to column and row 511, so no clamping at the edge is
            // needed.
            const uint8_t* s = &im.source[(2 * y) * rowBytes + 2 * x * f.bytes];
            const uint32_t p00 = blitref::Load(s, f.bytes), p01 = blitref::Load(s + f.bytes, f.bytes);
            const uint32_t p10 = blitref::Load(s + rowBytes, f.bytes),
                           p11 = blitref::Load(s + rowBytes + f.bytes, f.bytes);
            uint32_t out = 0;
            for (const blitref::Channel* c : channels)
            {
                // Each of the two steps rounds down, so the result can fall below the true mean.
                // With 0 and 1 above 1 and 2, top is 128 >> 8 = 0, bottom is 384 >> 8 = 1, and the
                // final value is 128 >> 8 = 0, though the mean is 1.
                const uint32_t top = (blitref::Get(*c, p00) * 128 + blitref::Get(*c, p01) * 128) >> 8;
                const uint32_t bottom = (blitref::Get(*c, p10) * 128 + blitref::Get(*c, p11) * 128) >> 8;
                out |= blitref::Put(*c, (top * 128 + bottom * 128) >> 8);
            }
            blitref::Store(&im.destination[(y * h + x) * f.bytes], f.bytes, out);
        }
}

void BM_Convert(benchmark::State& state)
{
    Images im((int)state.range(0), (int)state.range(1), kSize, kSize);
    for (auto _ : state)
    {
        BlitSurfaces(im.dst, im.src, 0);
        // Makes the compiler treat the written pixels as observed, so that it cannot drop the
        // stores.
        benchmark::ClobberMemory();
    }
    // The product has to be 64 bits wide: 8,192 iterations of 262,144 pixels already exceed an
    // int.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void BM_ConvertReference(benchmark::State& state)
{
    Images im((int)state.range(0), (int)state.range(1), kSize, kSize);
    for (auto _ : state)
    {
        ReferenceConvert(im);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void BM_Halve(benchmark::State& state)
{
    const int f = (int)state.range(0);
    Images im(f, f, kSize / 2, kSize / 2);
    for (auto _ : state)
    {
        BlitSurfaces(im.dst, im.src, 2);
        benchmark::ClobberMemory();
    }
    // Counts pixels written, not read: 65,536 per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize / 4);
}

void BM_HalveReference(benchmark::State& state)
{
    const int f = (int)state.range(0);
    Images im(f, f, kSize / 2, kSize / 2);
    for (auto _ : state)
    {
        ReferenceHalve(im);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize / 4);
}

// The blitter against the reference on the same images, alternated in short
// shuffled rounds (bench/AlternatedPair.h): the median of the rounds' ratios
// (the blitter's time over the reference's).
void BM_ConvertAlternated(benchmark::State& state)
{
    Images im((int)state.range(0), (int)state.range(1), kSize, kSize);
    const auto blit = [&im]
    {
        BlitSurfaces(im.dst, im.src, 0);
        benchmark::ClobberMemory();
    };
    const auto reference = [&im]
    {
        ReferenceConvert(im);
        benchmark::ClobberMemory();
    };
    AlternatedPairResult pair;
    // The registration fixes one iteration, and the rounds run inside this call; with more
    // iterations only the last result would be reported. The blitter goes first because the
    // counter's name promises its time over the reference's.
    for (auto _ : state)
        pair = RunAlternatedPair(blit, reference, KorvaBenchCount(21, 1), KorvaBenchCount(4, 1));
    SetAlternatedPairCounters(state, "blit_over_reference", pair);
}

void BM_HalveAlternated(benchmark::State& state)
{
    const int f = (int)state.range(0);
    Images im(f, f, kSize / 2, kSize / 2);
    const auto blit = [&im]
    {
        BlitSurfaces(im.dst, im.src, 2);
        benchmark::ClobberMemory();
    };
    const auto reference = [&im]
    {
        ReferenceHalve(im);
        benchmark::ClobberMemory();
    };
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(blit, reference, KorvaBenchCount(21, 1), KorvaBenchCount(4, 1));
    SetAlternatedPairCounters(state, "blit_over_reference", pair);
}

// (source, destination): 565 -> BGRA32, 4444 -> BGRA32, BGRA32 -> 565 take
// dedicated loops; RGB24 -> RGBA32, ARGB32 -> RGBA32, RGBA32 -> 565 the
// generic ones.
#define CONVERSIONS ->Args({7, 37})->Args({2, 37})->Args({37, 7})->Args({3, 4})->Args({5, 4})->Args({4, 7})
} // namespace

// The macro is a bare chain of ->Args calls, so it has to follow BENCHMARK(...) directly. Sharing
// it keeps the rows of the three conversion benchmarks on the same format pairs.
BENCHMARK(BM_Convert) CONVERSIONS;
BENCHMARK(BM_ConvertReference) CONVERSIONS;
// 565 and BGRA32 halve through dedicated loops, RGBA32 through the generic one.
BENCHMARK(BM_Halve)->Arg(7)->Arg(37)->Arg(4);
BENCHMARK(BM_HalveReference)->Arg(7)->Arg(37)->Arg(4);
BENCHMARK(BM_ConvertAlternated) CONVERSIONS->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalveAlternated)->Arg(7)->Arg(37)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
