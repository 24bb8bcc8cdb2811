#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// One decoded picture in 32-bit BGRA, rows top to bottom, width * 4 bytes a
// row, with its presentation time in seconds.
struct DecodedVideoFrame
{
    int width = 0;
    int height = 0;
    double time = 0.0;
    std::vector<uint8_t> pixels;
};

// Reads the first video track of a movie file or stream and gives its
// pictures one by one, converted to BGRA. Local files are opened through the
// file protocol only, addresses through http and https only, so that a
// container cannot make the reader open anything else.
class MovieDecoder
{
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Opens a file path or an http(s) address; false with the reason in error.
    bool Open(const std::string& location, std::string* error);
    void Close();
    bool IsOpen() const { return m_Codec != nullptr; }

    int Width() const;
    int Height() const;
    // Seconds; 0 when the container does not say.
    double Duration() const;

    // The next picture; false at the end of the track or on a read error.
    bool ReadFrame(DecodedVideoFrame& frame);
    // Moves the reading position to the picture at or before the time.
    bool SeekTo(double seconds);

private:
    bool ReceivePicture();
    void Convert(DecodedVideoFrame& frame);

    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Picture = nullptr;
    AVPacket* m_Packet = nullptr;
    SwsContext* m_Scaler = nullptr;
    int m_Stream = -1;
    bool m_Draining = false;
};

// True for addresses the movie reader may open as streams.
bool IsStreamAddress(const std::string& location);
