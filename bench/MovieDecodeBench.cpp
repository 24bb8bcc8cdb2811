/*
 * Times complete decodes of one generated clip along two paths and reports how they compare. The
 * clip is written once per process, and each benchmark fetches its path before the timed loop. A
 * timed pass opens the file, decodes to the end and closes it again, so opening costs count on
 * both sides. Both decode functions return a picture count, which is checked against the expected
 * number so that a partial decode is not reported as a fast one.
 */
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Classes/Korva/MovieDecoder.h"
#include "Tests/Shell/TestMovieClip.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "Tests/TempFolders.h"

// Decoding and converting every picture of a 640 x 480 clip to BGRA: the
// movie player's decoder against a bare libavcodec decode with sws_scale of
// the same pictures (the floor), each alone and the two alternated in short
// shuffled rounds (bench/AlternatedPair.h).
namespace
{
const int kFrames = 60;

const std::string& Clip()
{
    static std::string path;
    // The path is set before writing, so the clip is attempted only once. A write error is just
    // printed here; if the file then cannot be opened, the decoders return -1 and the benchmark is
    // skipped with an error.
    if (path.empty())
    {
        // The folder goes when the process exits.
        const std::string folder = MakeProcessTempFolder("korva-movie-bench-");
        path = folder + "/clip.mp4";
        std::string error;
        if (!WriteTestMovie(path, 640, 480, kFrames, 30, &error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    return path;
}

// The pictures the player's decoder gave for the clip, -1 when it does not open.
int DecodeWithPlayer(const std::string& clip, DecodedVideoFrame& frame)
{
    MovieDecoder decoder;
    if (!decoder.Open(clip, nullptr))
        return -1;
    int frames = 0;
    // A false return ends the loop whatever its cause, so a decode that stops early shows up only
    // as a low count.
    while (decoder.ReadFrame(frame))
        ++frames;
    benchmark::DoNotOptimize(frame.pixels.data());
    return frames;
}

// The pictures a bare libavcodec decode and sws_scale gave, -1 when the clip
// does not open.
int DecodeBare(const std::string& clip, std::vector<uint8_t>& out)
{
    // Must start as null, which tells avformat_open_input to allocate the context itself.
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clip.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
        return -1;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = nullptr;
    int frames = 0;
    // Takes every picture the decoder has ready. One packet may yield none or several, so it loops
    // until the decoder asks for more input or reports the end.
    auto drain = [&] {
        while (avcodec_receive_frame(context, picture) == 0)
        {
            // The cached context is kept while size and format stay the same, so the scaler is set
            // up once per decode in the usual case. Source and target sizes are equal, so only the
            // pixel format changes.
            scaler = sws_getCachedContext(scaler, picture->width, picture->height, (AVPixelFormat)picture->format,
                                          picture->width, picture->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                          nullptr, nullptr);
            // BGRA is packed into a single plane, so the other three stay null. At 640 pixels a
            // row takes 2560 bytes, and out must already hold height times that, because nothing
            // here resizes it.
            uint8_t* planes[4] = {out.data(), nullptr, nullptr, nullptr};
            int pitches[4] = {picture->width * 4, 0, 0, 0};
            sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, planes, pitches);
            ++frames;
        }
    };
    while (av_read_frame(format, packet) == 0)
    {
        if (packet->stream_index == stream)
            avcodec_send_packet(context, packet);
        // Each packet read holds a reference that must be released, including packets of other
        // streams. The decoder keeps its own reference to what it was sent.
        av_packet_unref(packet);
        // Emptied after every packet, because a decoder with pictures still waiting can refuse
        // further input.
        drain();
    }
    // A null packet starts the flush. Decoders may hold back pictures for reordering, and without
    // this step the last ones would be missing from the count.
    avcodec_send_packet(context, nullptr);
    drain();
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    benchmark::DoNotOptimize(out.data());
    return frames;
}

// Gives true only for exactly kFrames pictures; otherwise it marks the benchmark as skipped, with
// separate messages for a clip that did not open and for a wrong count.
bool CheckFrames(benchmark::State& state, int frames)
{
    if (frames < 0)
        state.SkipWithError("the clip does not open");
    else if (frames != kFrames)
        state.SkipWithError("wrong picture count");
    return frames == kFrames;
}

void BM_PlayerDecoder(benchmark::State& state)
{
    const std::string& clip = Clip();
    DecodedVideoFrame frame;
    for (auto _ : state)
        if (!CheckFrames(state, DecodeWithPlayer(clip, frame)))
            return;
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_PlayerDecoder)->Unit(benchmark::kMillisecond);

void BM_BareLibav(benchmark::State& state)
{
    const std::string& clip = Clip();
    // Room for one 640 x 480 picture at 4 bytes per pixel, overwritten by each picture in turn.
    std::vector<uint8_t> out(640 * 480 * 4);
    for (auto _ : state)
        if (!CheckFrames(state, DecodeBare(clip, out)))
            return;
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_BareLibav)->Unit(benchmark::kMillisecond);

void BM_PlayerDecoderOverBareLibav(benchmark::State& state)
{
    const std::string& clip = Clip();
    DecodedVideoFrame frame;
    std::vector<uint8_t> out(640 * 480 * 4);
    // These start at the expected count and keep the minimum over all rounds, so one short or
    // failed decode is still visible after the loop.
    int playerFrames = kFrames, bareFrames = kFrames;
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { playerFrames = std::min(playerFrames, DecodeWithPlayer(clip, frame)); },
                                 [&] { bareFrames = std::min(bareFrames, DecodeBare(clip, out)); },
                                 KorvaBenchCount(15, 1), 1);
    // The second check runs only if the first passes, so at most one error is set.
    if (!CheckFrames(state, playerFrames) || !CheckFrames(state, bareFrames))
        return;
    // The factor 1e6 turns nanoseconds into the milliseconds named in the counters.
    SetAlternatedPairCounters(state, "ratio_to_floor", "player_ms", "bare_ms", pair, 1e6);
}
BENCHMARK(BM_PlayerDecoderOverBareLibav)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Removes the benchmark library's own flags from the arguments, so it has to run before the
    // benchmarks. Arguments it does not recognise are ignored.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
