#include <benchmark/benchmark.h>

#include <lzma.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "Runtime/Player/Streams/FileStream.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Tools/DataBuilder/WebStreamWriter.h"
#include "Tests/TempFolders.h"

// A 10 MB bundle body shaped like serialised assets: vertex streams of
// slowly varying floats, index lists and names, compressed once with the
// LZMA SDK's encoder (8 MB dictionary, the data builder's settings). The
// test command's single run takes a 1 MB body: compressing 10 MB is most of
// that run, and it only has to show every decoder path works. The engine's
// decoders and CRC are also timed alternated with liblzma and zlib in short
// shuffled rounds (bench/AlternatedPair.h).
namespace
{
const size_t kContentSize = size_t(KorvaBenchCount(10, 1)) * 1024 * 1024;

struct Fixture
{
    std::vector<uint8_t> content;
    std::vector<uint8_t> compressed; // 13-byte header, then the LZMA data
    std::vector<uint8_t> stream;     // the whole web stream of it
    std::string compressedPath;

    Fixture()
    {
        std::vector<WebStreamEntry> entries;
        uint32_t seed = 12345;
        size_t total = 0;
        for (int file = 0; total < kContentSize; ++file)
        {
            WebStreamEntry entry;
            entry.name = "CAB-bench-" + std::to_string(file);
            size_t size = std::min<size_t>(1 << 20, kContentSize - total);
            entry.bytes.resize(size);
            for (size_t i = 0; i + 4 <= size; i += 4)
            {
                seed = seed * 1664525u + 1013904223u;
                float value = std::sin(float(i) * 0.001f) * 100.0f + float(seed >> 28);
                if ((i / 4096) % 3 == 2)
                    value = float((i / 4) % 65536); // index-like runs
                std::memcpy(&entry.bytes[i], &value, 4);
            }
            total += size;
            entries.push_back(entry);
        }
        content = BuildStreamContent(entries, nullptr);
        WebStreamWriteOptions options;
        options.compressed = true;
        std::string error;
        if (!WriteWebStream(entries, options, stream, error))
            std::abort();
        WebStreamHeader header;
        ParseWebStreamHeader(header, stream.data(), stream.data() + stream.size());
        compressed.assign(stream.begin() + header.headerSize, stream.end());
        // lzmp takes its input by its ".lzma" name; the folder goes when
        // the process exits.
        const std::string folder = MakeProcessTempFolder("korva-stream-bench-");
        if (folder.empty())
            std::abort();
        compressedPath = folder + "/stream.lzma";
        std::ofstream out(compressedPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(compressed.data()), std::streamsize(compressed.size()));
        if (!out.flush())
            std::abort();
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// The body fed to an in-memory file stream in the web stream's blocks;
// false when it did not decode whole.
bool DecodeWithFileStream(Fixture& f)
{
    CompressedFileStreamMemory stream(uint32_t(f.content.size()));
    for (size_t at = 0; at < f.compressed.size(); at += kWebStreamBlockSize)
        stream.FeedData(f.compressed.data() + at,
                        uint32_t(std::min<size_t>(kWebStreamBlockSize, f.compressed.size() - at)));
    benchmark::DoNotOptimize(stream.GetProcessedSize());
    return stream.GetProcessedSize() == f.content.size() && !stream.HasError();
}

// The whole web stream; its error, empty when it finished.
std::string DecodeWithWebStream(Fixture& f)
{
    KorvaWebStream* stream = new KorvaWebStream("", 0, 0);
    stream->Retain();
    stream->FeedDownloadedData(f.stream.data(), f.stream.size(), true);
    stream->WaitAndUpdate();
    const std::string error = stream->IsFailed() || !stream->IsDone() ? stream->GetError() + " " : "";
    stream->Release();
    return error;
}

// liblzma's decoder of the same bytes; false when it failed.
bool DecodeWithLiblzma(Fixture& f, std::vector<uint8_t>& out)
{
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK)
        return false;
    s.next_in = f.compressed.data();
    s.avail_in = f.compressed.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    const lzma_ret r = lzma_code(&s, LZMA_FINISH);
    const bool whole = (r == LZMA_STREAM_END || r == LZMA_OK) && s.total_out == f.content.size();
    lzma_end(&s);
    benchmark::DoNotOptimize(out.data());
    return whole;
}
} // namespace

// The engine's decoder path: the body fed to an in-memory file stream in
// the web stream's 131072-byte blocks.
static void BM_LzmaDecode_FileStream(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        if (!DecodeWithFileStream(f))
            state.SkipWithError("decode failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}
BENCHMARK(BM_LzmaDecode_FileStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole web stream: the feeder, the download thread and the decoder.
static void BM_LzmaDecode_WebStream(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        const std::string error = DecodeWithWebStream(f);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}
BENCHMARK(BM_LzmaDecode_WebStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// liblzma's decoder of the same bytes (its LZMA-alone format is the same
// 13-byte header and data).
static void BM_LzmaDecode_Liblzma(benchmark::State& state)
{
    Fixture& f = GetFixture();
    std::vector<uint8_t> out(f.content.size());
    for (auto _ : state)
        if (!DecodeWithLiblzma(f, out))
            state.SkipWithError("liblzma decode failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}
BENCHMARK(BM_LzmaDecode_Liblzma)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lzmp tool as a process, wall time, output discarded.
static void BM_LzmaDecode_LzmpProcess(benchmark::State& state)
{
    Fixture& f = GetFixture();
    std::string command = "lzmp -d -c '" + f.compressedPath + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("lzmp -d failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}
BENCHMARK(BM_LzmaDecode_LzmpProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Crc32_Stream(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCrc32(0, f.content.data(), f.content.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}
BENCHMARK(BM_Crc32_Stream)->Unit(benchmark::kMillisecond);

static void BM_Crc32_Zlib(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, f.content.data(), uInt(f.content.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);

// The engine's two decoder paths against liblzma and its CRC against
// zlib's, each pair alternated; a side that fails marks the case.
static void BM_StreamOverLibraries(benchmark::State& state)
{
    Fixture& f = GetFixture();
    std::vector<uint8_t> out(f.content.size());
    bool whole = true;
    std::string error;
    const int rounds = KorvaBenchCount(15, 1);
    const auto liblzma = [&] { whole = DecodeWithLiblzma(f, out) && whole; };
    AlternatedPairResult fileStream, webStream, crc;
    for (auto _ : state)
    {
        fileStream = RunAlternatedPair([&] { whole = DecodeWithFileStream(f) && whole; }, liblzma, rounds, 1);
        webStream = RunAlternatedPair([&] { error += DecodeWithWebStream(f); }, liblzma, rounds, 1);
        crc = RunAlternatedPair([&] { benchmark::DoNotOptimize(ComputeCrc32(0, f.content.data(), f.content.size())); },
                                [&] { benchmark::DoNotOptimize(crc32(0L, f.content.data(), uInt(f.content.size()))); },
                                rounds, KorvaBenchCount(10, 1));
    }
    if (!whole || !error.empty())
        state.SkipWithError(!error.empty() ? error.c_str() : "a decode failed");
    SetAlternatedPairCounters(state, "file_stream_over_liblzma", "file_stream_ms", "liblzma_ms", fileStream, 1e6);
    SetAlternatedPairCounters(state, "web_stream_over_liblzma", "web_stream_ms", "web_stream_liblzma_ms", webStream, 1e6);
    SetAlternatedPairCounters(state, "crc32_over_zlib", "crc32_ms", "zlib_crc32_ms", crc, 1e6);
}
BENCHMARK(BM_StreamOverLibraries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
