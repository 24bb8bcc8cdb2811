/*
 * Pulls the pictures of one video track out of a container with FFmpeg and hands them over as
 * BGRA. Open sets up the demuxer, the decoder and one reused picture and packet. ReadFrame then
 * lets ReceivePicture feed packets until a picture comes out, and Convert copies it into the
 * caller's frame. m_Draining records that the input has ended, and stays set until SeekTo or Close
 * clears it.
 */
#include "Classes/Korva/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace
{
std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    return text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so no length check is needed.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}
} // namespace

bool IsStreamAddress(const std::string& location)
{
    return StartsWith(location, "http://") || StartsWith(location, "https://");
}

MovieDecoder::MovieDecoder() = default;

MovieDecoder::~MovieDecoder()
{
    Close();
}

bool MovieDecoder::Open(const std::string& location, std::string* error)
{
    Close();
    const bool stream = IsStreamAddress(location);
    if (!stream && location.find("://") != std::string::npos)
    {
        if (error)
            *error = "only http and https addresses can be streamed";
        return false;
    }
    AVDictionary* options = nullptr;
    // http and https run over tcp and tls, so those must be listed as well.
    av_dict_set(&options, "protocol_whitelist", stream ? "http,https,tcp,tls" : "file", 0);
    // Streams over https check the server's certificate and host name
    // against the system's trusted roots, as web requests do.
    if (stream)
        av_dict_set(&options, "tls_verify", "1", 0);
    // A local path is opened as a file even when it contains a colon.
    const std::string url = stream ? location : "file:" + location;
    int result = avformat_open_input(&m_Format, url.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (result < 0)
    {
        if (error)
            *error = AvError(result);
        m_Format = nullptr;
        return false;
    }
    if ((result = avformat_find_stream_info(m_Format, nullptr)) < 0)
    {
        if (error)
            *error = AvError(result);
        Close();
        return false;
    }
    const AVCodec* codec = nullptr;
    m_Stream = av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_Stream < 0 || !codec)
    {
        if (error)
            *error = "no video track";
        Close();
        return false;
    }
    m_Codec = avcodec_alloc_context3(codec);
    if (!m_Codec || avcodec_parameters_to_context(m_Codec, m_Format->streams[m_Stream]->codecpar) < 0 ||
        (result = avcodec_open2(m_Codec, codec, nullptr)) < 0 || m_Codec->width <= 0 || m_Codec->height <= 0)
    {
        if (error)
            *error = "the video track cannot be decoded";
        Close();
        return false;
    }
    m_Picture = av_frame_alloc();
    m_Packet = av_packet_alloc();
    return m_Picture && m_Packet;
}

void MovieDecoder::Close()
{
    // The FFmpeg free calls accept null and the pointers end up null, so Close works on a
    // half-opened decoder and can be repeated.
    sws_freeContext(m_Scaler);
    m_Scaler = nullptr;
    av_packet_free(&m_Packet);
    av_frame_free(&m_Picture);
    avcodec_free_context(&m_Codec);
    if (m_Format)
        avformat_close_input(&m_Format);
    m_Stream = -1;
    m_Draining = false;
}

int MovieDecoder::Width() const
{
    return m_Codec ? m_Codec->width : 0;
}

int MovieDecoder::Height() const
{
    return m_Codec ? m_Codec->height : 0;
}

double MovieDecoder::Duration() const
{
    if (!m_Format)
        return 0.0;
    const AVStream* stream = m_Format->streams[m_Stream];
    // Stream durations count in the track's time base: 900000 at 1/90000 is 10 seconds. The
    // container's own duration, the fallback, counts in AV_TIME_BASE units.
    if (stream->duration != AV_NOPTS_VALUE)
        return stream->duration * av_q2d(stream->time_base);
    if (m_Format->duration != AV_NOPTS_VALUE)
        return m_Format->duration / (double)AV_TIME_BASE;
    return 0.0;
}

bool MovieDecoder::ReceivePicture()
{
    for (;;)
    {
        const int received = avcodec_receive_frame(m_Codec, m_Picture);
        if (received == 0)
            return true;
        if (received != AVERROR(EAGAIN) || m_Draining)
            return false;
        // The decoder wants more input: the next packet of the video track.
        int read;
        // Packets of other tracks are released here, before the packet is reused.
        while ((read = av_read_frame(m_Format, m_Packet)) == 0 && m_Packet->stream_index != m_Stream)
            av_packet_unref(m_Packet);
        if (read < 0)
        {
            // The end of the data and a read error are treated alike: a null packet makes the
            // decoder give out the pictures it still holds, and only then does the loop return
            // false.
            m_Draining = true;
            avcodec_send_packet(m_Codec, nullptr);
            continue;
        }
        const int sent = avcodec_send_packet(m_Codec, m_Packet);
        av_packet_unref(m_Packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return false;
    }
}

void MovieDecoder::Convert(DecodedVideoFrame& frame)
{
    const int w = m_Picture->width, h = m_Picture->height;
    // The context is reused until the picture's size or format changes.
    m_Scaler = sws_getCachedContext(m_Scaler, w, h, (AVPixelFormat)m_Picture->format, w, h, AV_PIX_FMT_BGRA,
                                    SWS_POINT, nullptr, nullptr, nullptr);
    frame.width = w;
    frame.height = h;
    frame.pixels.resize((size_t)w * h * 4);
    uint8_t* planes[4] = {frame.pixels.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {w * 4, 0, 0, 0};
    if (m_Scaler)
        sws_scale(m_Scaler, m_Picture->data, m_Picture->linesize, 0, h, planes, pitches);
    const AVStream* stream = m_Format->streams[m_Stream];
    const int64_t pts = m_Picture->best_effort_timestamp;
    // Times count from the track's start: pts 93000 with start 90000 at 1/90000 gives about 0.033
    // seconds.
    frame.time = pts == AV_NOPTS_VALUE ? 0.0 : (pts - (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time)) *
                                                   av_q2d(stream->time_base);
}

bool MovieDecoder::ReadFrame(DecodedVideoFrame& frame)
{
    if (!m_Codec || !ReceivePicture())
        return false;
    Convert(frame);
    av_frame_unref(m_Picture);
    return true;
}

bool MovieDecoder::SeekTo(double seconds)
{
    if (!m_Codec)
        return false;
    const AVStream* stream = m_Format->streams[m_Stream];
    // The reverse of Convert's time: 2 seconds at 1/90000 is 180000, plus a start of 90000 is
    // 270000.
    int64_t target = (int64_t)(seconds / av_q2d(stream->time_base));
    if (stream->start_time != AV_NOPTS_VALUE)
        target += stream->start_time;
    if (av_seek_frame(m_Format, m_Stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Flushing drops pictures from the old position and ends draining, so reading works again
    // after the end was reached.
    avcodec_flush_buffers(m_Codec);
    m_Draining = false;
    return true;
}
