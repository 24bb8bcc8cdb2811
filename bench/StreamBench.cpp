#include <benchmark/benchmark.h>

#include <lzma.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchIterations.h"
#include "Runtime/Player/Streams/FileStream.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

// A 10 MB bundle body shaped like serialised assets: vertex streams of
// slowly varying floats, index lists and names, compressed once with the
// LZMA SDK's encoder (8 MB dictionary, the data builder's settings). The
// test command's single run takes a 1 MB body: compressing 10 MB is most of
// that run, and it only has to show every decoder path works.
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
        // lzmp takes its input by its ".lzma" name.
        char path[] = "/tmp/korva-stream-benchXXXXXX.lzma";
        int fd = mkstemps(path, 5);
        if (fd < 0 || write(fd, compressed.data(), compressed.size()) != ssize_t(compressed.size()))
            std::abort();
        close(fd);
        compressedPath = path;
    }
    ~Fixture() { unlink(compressedPath.c_str()); }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}
} // namespace

// The engine's decoder path: the body fed to an in-memory file stream in
// the web stream's 131072-byte blocks.
static void BM_LzmaDecode_FileStream(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        CompressedFileStreamMemory stream(uint32_t(f.content.size()));
        for (size_t at = 0; at < f.compressed.size(); at += kWebStreamBlockSize)
            stream.FeedData(f.compressed.data() + at,
                            uint32_t(std::min<size_t>(kWebStreamBlockSize, f.compressed.size() - at)));
        if (stream.GetProcessedSize() != f.content.size() || stream.HasError())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(stream.GetProcessedSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}
BENCHMARK(BM_LzmaDecode_FileStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole web stream: the feeder, the download thread and the decoder.
static void BM_LzmaDecode_WebStream(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        KorvaWebStream* stream = new KorvaWebStream("", 0, 0);
        stream->Retain();
        stream->FeedDownloadedData(f.stream.data(), f.stream.size(), true);
        stream->WaitAndUpdate();
        if (stream->IsFailed() || !stream->IsDone())
            state.SkipWithError(stream->GetError().c_str());
        stream->Release();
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
    {
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("liblzma init failed");
        s.next_in = f.compressed.data();
        s.avail_in = f.compressed.size();
        s.next_out = out.data();
        s.avail_out = out.size();
        lzma_ret r = lzma_code(&s, LZMA_FINISH);
        if ((r != LZMA_STREAM_END && r != LZMA_OK) || s.total_out != f.content.size())
            state.SkipWithError("liblzma decode failed");
        lzma_end(&s);
        benchmark::DoNotOptimize(out.data());
    }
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

BENCHMARK_MAIN();
