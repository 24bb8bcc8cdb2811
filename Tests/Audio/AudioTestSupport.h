#pragma once

// Helpers of the audio tests: tones, frequency and level measurement, a
// temporary folder, and the independent tools (sox, oggenc, lame) that make
// and read fixtures.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

inline std::vector<float> SineTone(double frequency, int rate, size_t frames, float amplitude)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = amplitude * (float)std::sin(2.0 * M_PI * frequency * (double)i / rate);
    return out;
}

// The frequency of a tone from its rising zero crossings, interpolated
// between samples, over samples[skip..].
inline double MeasureFrequency(const std::vector<float>& s, size_t skip, int rate)
{
    double first = -1, last = -1;
    int periods = -1;
    for (size_t i = skip + 1; i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
        {
            double t = (double)(i - 1) + s[i - 1] / (double)(s[i - 1] - s[i]);
            if (first < 0)
                first = t;
            last = t;
            ++periods;
        }
    if (periods <= 0)
        return 0.0;
    return periods * (double)rate / (last - first);
}

inline double Rms(const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i)
        sum += (double)s[i] * s[i];
    return to > from ? std::sqrt(sum / (double)(to - from)) : 0.0;
}

struct TempDir
{
    std::string path;
    TempDir()
    {
        char tmpl[] = "/tmp/korva-audio-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

inline bool RunTool(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

inline std::string ToolOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline std::vector<int16_t> ReadRaw16(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (int16_t)((uint8_t)bytes[2 * i] | (uint8_t)bytes[2 * i + 1] << 8);
    return out;
}
