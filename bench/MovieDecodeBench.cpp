#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Classes/Korva/MovieDecoder.h"
#include "Tests/Shell/TestMovieClip.h"

// Decoding and converting every picture of a 640 x 480 clip to BGRA: the
// movie player's decoder against a bare libavcodec decode with sws_scale of
// the same pictures (the floor).
namespace
{
const int kFrames = 60;

const std::string& Clip()
{
    static std::string path;
    if (path.empty())
    {
        path = "/tmp/korva-movie-bench-" + std::to_string(getpid()) + ".mp4";
        std::string error;
        if (!WriteTestMovie(path, 640, 480, kFrames, 30, &error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    return path;
}

void BM_PlayerDecoder(benchmark::State& state)
{
    const std::string& clip = Clip();
    DecodedVideoFrame frame;
    for (auto _ : state)
    {
        MovieDecoder decoder;
        if (!decoder.Open(clip, nullptr))
        {
            state.SkipWithError("the clip does not open");
            return;
        }
        int frames = 0;
        while (decoder.ReadFrame(frame))
            ++frames;
        if (frames != kFrames)
            state.SkipWithError("wrong picture count");
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_PlayerDecoder)->Unit(benchmark::kMillisecond);

void BM_BareLibav(benchmark::State& state)
{
    const std::string& clip = Clip();
    std::vector<uint8_t> out(640 * 480 * 4);
    for (auto _ : state)
    {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, clip.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
        {
            state.SkipWithError("the clip does not open");
            return;
        }
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        avcodec_open2(context, codec, nullptr);
        AVFrame* picture = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        SwsContext* scaler = nullptr;
        int frames = 0;
        auto drain = [&] {
            while (avcodec_receive_frame(context, picture) == 0)
            {
                scaler = sws_getCachedContext(scaler, picture->width, picture->height, (AVPixelFormat)picture->format,
                                              picture->width, picture->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                              nullptr, nullptr);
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
            av_packet_unref(packet);
            drain();
        }
        avcodec_send_packet(context, nullptr);
        drain();
        if (frames != kFrames)
            state.SkipWithError("wrong picture count");
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&context);
        avformat_close_input(&format);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_BareLibav)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(Clip().c_str());
    return 0;
}
