/*
 * Times PNG and JPEG decoding into an engine texture and mip chain building in memory, each next
 * to a baseline: the bare image library for the decodes, GL's own mip generation for the chain.
 * The inputs are encoded or expanded before the timing loops, so only the decode or mip work is
 * measured. The separate benchmarks give absolute times and throughput; the last one runs each
 * contender alternated with its baseline and reports ratios. The engine's class set-up happens
 * once per process, on the first texture made, while each GL benchmark creates and destroys its
 * own context.
 */
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureClasses.h"

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ImageBenchSupport.h"

namespace
{
using namespace ImageBench;

// The mip chain is built on one thread, so the GL implementation's own
// generation is timed on one as well: llvmpipe's rasteriser runs on the
// calling thread (LP_NUM_THREADS=0), fixed here before any context is made
// rather than inherited, as a machine's core count would otherwise decide
// the pair.
const bool s_OneRasteriserThread = setenv("LP_NUM_THREADS", "0", 1) == 0;

// Returns a new texture that the caller owns and must pass to DeleteObject. The first call also
// brings up the object model, since a benchmark filter can make any of the callers run first.
Texture2D* NewTexture()
{
    static bool started = false;
    if (!started)
    {
        started = true;
        RecordMainThread();
        ObjectModelStaticInitialize();
        // The texture callback is registered ahead of the record and initialise steps, and the
        // object is created only after both.
        RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
        RecordAllClassEntries();
        InitializeRecordedClasses();
    }
    // The cast is unchecked, so the class ID has to be the one registered for Texture2D.
    return static_cast<Texture2D*>(CreateObjectFromClassID(28, 0, kMemTexture, kCreateObjectDefault));
}

void BM_PNGDecodeIntoTexture(benchmark::State& state)
{
    const std::vector<uint8_t> png = EncodePNG();
    Texture2D* texture = NewTexture();
    for (auto _ : state)
        if (!LoadPNGIntoTexture(*texture, png.data(), png.size(), false))
            state.SkipWithError("PNG did not decode");
    // Throughput counts decoded RGBA bytes, not PNG bytes: 1024 * 1024 * 4 = 4,194,304 per
    // iteration. Widening the iteration count first keeps the product in 64 bits; as a 32-bit int
    // it would overflow at 512 iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
    DeleteObject(texture);
}
BENCHMARK(BM_PNGDecodeIntoTexture)->Unit(benchmark::kMillisecond);

// The floor: libpng alone, same transformations, into one reused buffer.
void BM_PNGDecodeBareLibpng(benchmark::State& state)
{
    RunBarePNGDecode(state);
}
BENCHMARK(BM_PNGDecodeBareLibpng)->Unit(benchmark::kMillisecond);

void BM_JPEGDecodeIntoTexture(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = EncodeJPEG();
    Texture2D* texture = NewTexture();
    for (auto _ : state)
        if (!LoadJPEGIntoTexture(*texture, jpeg.data(), jpeg.size(), false))
            state.SkipWithError("JPEG did not decode");
    // Three bytes a pixel here against four for PNG, so the two throughput figures are not
    // directly comparable; compare their times instead.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 3);
    DeleteObject(texture);
}
BENCHMARK(BM_JPEGDecodeIntoTexture)->Unit(benchmark::kMillisecond);

// The floor: libjpeg-turbo alone, rows straight into one reused buffer.
void BM_JPEGDecodeBareLibjpeg(benchmark::State& state)
{
    RunBareJPEGDecode(state);
}
BENCHMARK(BM_JPEGDecodeBareLibjpeg)->Unit(benchmark::kMillisecond);

void BM_CreateMipMapRGBA32(benchmark::State& state)
{
    // One buffer holds the full-size level at its start with room for the smaller levels after it.
    // It is filled once and reused by all iterations.
    std::vector<uint8_t> chain(size_t(CalculateFullMipChainSize(kSize, kSize, kTexFormatRGBA32)) + 16);
    const std::vector<uint8_t> rgb = SourcePixels();
    for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
    {
        // Expands packed RGB to RGBA with opaque alpha: pixel 2 is read from bytes 6 to 8, written
        // to bytes 8 to 10, and its alpha goes to byte 11.
        std::memcpy(&chain[i * 4], &rgb[i * 3], 3);
        chain[i * 4 + 3] = 255;
    }
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kSize, kSize, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_CreateMipMapRGBA32)->Unit(benchmark::kMillisecond);

// The comparison: the GL implementation's own mip generation of the same
// 1024x1024 RGBA level (Mesa llvmpipe), waited for with glFinish.
void BM_GLGenerateMipmapRGBA32(benchmark::State& state)
{
    std::string error;
    GLESContext* context = CreateGLESContext(2, nullptr, &error);
    if (!context || !SetCurrentGLESContext(context))
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    const std::vector<uint8_t> rgb = SourcePixels();
    // Prefilling with 255 supplies the alpha, as the copy below touches only the first three bytes
    // of each pixel.
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 255);
    for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
        std::memcpy(&rgba[i * 4], &rgb[i * 3], 3);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only level 0 is uploaded; the timed call derives the smaller levels from it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (auto _ : state)
    {
        glGenerateMipmap(GL_TEXTURE_2D);
        glFinish();
    }
    // The texture is deleted while its context is still current, and the context is released from
    // the thread before it is destroyed.
    glDeleteTextures(1, &texture);
    SetCurrentGLESContext(nullptr);
    DestroyGLESContext(context);
}
BENCHMARK(BM_GLGenerateMipmapRGBA32)->Unit(benchmark::kMillisecond);

// Each pair above alternated in short shuffled rounds
// (bench/AlternatedPair.h), the median of the rounds' ratios: the decodes
// into a texture against the bare libraries, and the mip chain against the
// GL implementation's own generation.
void BM_TexturePairsAlternated(benchmark::State& state)
{
    std::string error;
    GLESContext* context = CreateGLESContext(2, nullptr, &error);
    if (!context || !SetCurrentGLESContext(context))
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    const std::vector<uint8_t> png = EncodePNG();
    const std::vector<uint8_t> jpeg = EncodeJPEG();
    Texture2D* texture = NewTexture();
    std::vector<uint8_t> pixels;
    // Stays false after a single failed decode, because results are only ever and-ed in; it is
    // checked once, after the timing.
    bool decoded = true;
    const auto pngIntoTexture = [&] { decoded &= LoadPNGIntoTexture(*texture, png.data(), png.size(), false); };
    const auto pngBare = [&]
    {
        decoded &= DecodePNGBare(png, pixels);
        benchmark::DoNotOptimize(pixels.data());
    };
    const auto jpegIntoTexture = [&] { decoded &= LoadJPEGIntoTexture(*texture, jpeg.data(), jpeg.size(), false); };
    const auto jpegBare = [&]
    {
        DecodeJPEGBare(jpeg, pixels);
        benchmark::DoNotOptimize(pixels.data());
    };

    std::vector<uint8_t> chain(size_t(CalculateFullMipChainSize(kSize, kSize, kTexFormatRGBA32)) + 16);
    const std::vector<uint8_t> rgb = SourcePixels();
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 255);
    for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
    {
        std::memcpy(&rgba[i * 4], &rgb[i * 3], 3);
        // Copied from the RGBA buffer that is uploaded below, so both mip builders start from
        // identical pixels, alpha included.
        std::memcpy(&chain[i * 4], &rgba[i * 4], 4);
    }
    GLuint glTexture = 0;
    glGenTextures(1, &glTexture);
    glBindTexture(GL_TEXTURE_2D, glTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const auto mipChain = [&]
    {
        CreateMipMap(chain.data(), kSize, kSize, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    };
    // Captures nothing: it works on whichever texture is bound in the current context, so the
    // binding made above must stay in place until the pairs have run.
    const auto glMips = []
    {
        glGenerateMipmap(GL_TEXTURE_2D);
        glFinish();
    };

    // Declared outside the loop because the counters are set after it.
    AlternatedPairResult pngPair, jpegPair, mipPair;
    for (auto _ : state)
    {
        pngPair = RunAlternatedPair(pngIntoTexture, pngBare, KorvaBenchCount(21, 1), KorvaBenchCount(3, 1));
        jpegPair = RunAlternatedPair(jpegIntoTexture, jpegBare, KorvaBenchCount(21, 1), KorvaBenchCount(3, 1));
        mipPair = RunAlternatedPair(mipChain, glMips, KorvaBenchCount(21, 1), KorvaBenchCount(3, 1));
    }
    if (!decoded)
        state.SkipWithError("an image did not decode");
    state.counters["png_ratio_to_libpng"] = pngPair.ratio;
    state.counters["jpeg_ratio_to_libjpeg"] = jpegPair.ratio;
    state.counters["mip_ratio_to_gl"] = mipPair.ratio;
    // Nanoseconds to milliseconds: 2,500,000 becomes 2.5.
    state.counters["mip_ms"] = mipPair.firstNs / 1e6;
    state.counters["gl_mip_ms"] = mipPair.secondNs / 1e6;
    // The set-up the GL side ran with, as the process's environment holds it.
    const char* threads = s_OneRasteriserThread ? std::getenv("LP_NUM_THREADS") : nullptr;
    // Reports 0 for the intended set-up, and -1 when the variable could not be set or is no longer
    // present.
    state.counters["gl_rasteriser_threads"] = threads ? std::atoi(threads) : -1;
    glDeleteTextures(1, &glTexture);
    DeleteObject(texture);
    SetCurrentGLESContext(nullptr);
    DestroyGLESContext(context);
}
// One iteration is enough, as the rounds inside it do the repeating; a further iteration would
// overwrite the earlier results.
BENCHMARK(BM_TexturePairsAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

// Benchmark registration and the LP_NUM_THREADS setting are both static initialisers in this file,
// so they are done before main starts.
BENCHMARK_MAIN();
