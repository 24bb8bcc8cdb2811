#include "Tests/Shell/TestMovieClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace
{
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

bool Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet)
{
    int r;
    while ((r = avcodec_receive_packet(codec, packet)) == 0)
    {
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0)
            return false;
    }
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
}
} // namespace

bool WriteTestMovie(const std::string& path, int width, int height, int frames, int fps, std::string* error)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0 || !format)
        return Fail(error, "no mp4 muxer");
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = encoder ? avformat_new_stream(format, nullptr) : nullptr;
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = stream && codec && picture && packet;
    if (ok)
    {
        codec->width = width;
        codec->height = height;
        codec->time_base = AVRational{1, fps};
        codec->framerate = AVRational{fps, 1};
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->gop_size = 10;
        codec->bit_rate = 2000000;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        stream->time_base = codec->time_base;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, codec) >= 0 &&
             avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
    }
    if (ok)
    {
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        ok = av_frame_get_buffer(picture, 0) >= 0;
    }
    for (int i = 0; ok && i < frames; ++i)
    {
        ok = av_frame_make_writable(picture) >= 0;
        const int level = (i * 16) % 256;
        const int barStart = (i * width / 16) % width, barEnd = barStart + width / 16;
        for (int y = 0; ok && y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture->data[0][y * picture->linesize[0] + x] = (x >= barStart && x < barEnd) ? 235 : level;
        for (int y = 0; ok && y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
            {
                picture->data[1][y * picture->linesize[1] + x] = 128;
                picture->data[2][y * picture->linesize[2] + x] = 128;
            }
        picture->pts = i;
        ok = ok && avcodec_send_frame(codec, picture) >= 0 && Drain(codec, format, stream, packet);
    }
    if (ok)
        ok = avcodec_send_frame(codec, nullptr) >= 0 && Drain(codec, format, stream, packet) &&
             av_write_trailer(format) == 0;
    if (format && format->pb)
        avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return ok || Fail(error, "the test movie could not be encoded");
}
