// Mixing N moving 3D voices of 1024 frames each: the audio kit's block
// mixer against OpenAL Soft's loopback device on the same clips (a mono
// 16-bit tone per voice, stereo float output at 44100 Hz). And the kit's
// resampler (6-point Lagrange) against libsoxr at ratio 1.5: THD+N of a resampled
// 1 kHz tone, reported as a counter in dB. And three minutes of a headless
// player's sound rendered one display frame (735 frames) a call into the
// offline output, which keeps all of it, against the same mix into no
// output, the two systems' calls alternated: the worst call of each and
// the median of each (a capture that copied what it held as it grew had
// its worst call many times the other's). The mixes and the resamplers are
// also timed against their peers alternated in one run (MixPairsAlternated).

#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kRate = 44100;
const int kBlock = 1024;

std::vector<int16_t> Tone(double frequency, int frames)
{
    std::vector<int16_t> out((size_t)frames);
    for (int i = 0; i < frames; ++i)
        out[(size_t)i] = (int16_t)std::lrint(8000.0 * std::sin(2.0 * M_PI * frequency * i / kRate));
    return out;
}

// Plays a looping tone of `hz` (16-bit mono PCM at the mix rate) on `sys`,
// positioned as `mode` says (2D or 3D).
AudioKit::Channel PlayLoopingTone(AudioKit::System* sys, double hz, unsigned mode)
{
    std::vector<int16_t> pcm = Tone(hz, kRate);
    AudioKit::CreateSoundExInfo info{};
    info.length = (unsigned)(pcm.size() * 2);
    info.format = AudioKit::kFormatPCM16;
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    AudioKit::Sound* s = nullptr;
    sys->createSound(reinterpret_cast<const char*>(pcm.data()),
                     AudioKit::kModeOpenMemory | AudioKit::kModeOpenRaw | mode | AudioKit::kModeLoopNormal, &info,
                     &s);
    AudioKit::Channel ch;
    sys->playSound(-1, s, false, &ch);
    return ch;
}

// The kit's system with `voices` moving 3D voices; each call moves them all
// (new positions, velocities: Doppler) and mixes one block.
struct KitMixer
{
    int voices;
    AudioKit::OutputDriverConfig config;
    AudioKit::System* sys = nullptr;
    std::vector<AudioKit::Channel> channels;
    int frame = 0;

    explicit KitMixer(int voiceCount) : voices(voiceCount)
    {
        AudioKit::SetOutputDriverConfig(&config);
        AudioKit::System_Create(&sys);
        sys->setDSPBufferSize(kBlock, 4);
        sys->setOutput(AudioKit::kOutputNoSound);
        sys->init(voices + 4, 0, nullptr);
        for (int v = 0; v < voices; ++v)
        {
            AudioKit::Channel ch = PlayLoopingTone(sys, 200.0 + 10.0 * v, AudioKit::kMode3D);
            ch.setMode(AudioKit::kModeLoopNormal);
            ch.set3DMinMaxDistance(1.0f, 100.0f);
            channels.push_back(ch);
        }
    }

    void operator()()
    {
        for (int v = 0; v < voices; ++v)
        {
            float a = 0.01f * (float)frame + (float)v;
            AudioKit::Vector p{10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a)};
            AudioKit::Vector vel{-5.0f * std::sin(a), 0.0f, 5.0f * std::cos(a)};
            channels[(size_t)v].set3DAttributes(&p, &vel);
        }
        sys->render(kBlock);
        ++frame;
    }

    ~KitMixer()
    {
        sys->release();
        AudioKit::SetOutputDriverConfig(nullptr);
    }
};

// OpenAL Soft's loopback device with the same voices, moved and mixed alike.
struct OpenALMixer
{
    int voices;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> buffers, sources;
    std::vector<float> out = std::vector<float>((size_t)kBlock * 2);
    int frame = 0;

    explicit OpenALMixer(int voiceCount) : voices(voiceCount)
    {
        auto openLoopback = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
        render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
        if (!openLoopback || !render)
            return;
        device = openLoopback(nullptr);
        ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,           ALC_FREQUENCY,   kRate,
                               ALC_MONO_SOURCES,         voices + 4,      0};
        context = alcCreateContext(device, attributes);
        alcMakeContextCurrent(context);
        buffers.resize((size_t)voices);
        sources.resize((size_t)voices);
        alGenBuffers(voices, buffers.data());
        alGenSources(voices, sources.data());
        for (int v = 0; v < voices; ++v)
        {
            std::vector<int16_t> pcm = Tone(200.0 + 10.0 * v, kRate);
            alBufferData(buffers[(size_t)v], AL_FORMAT_MONO16, pcm.data(), (ALsizei)(pcm.size() * 2), kRate);
            alSourcei(sources[(size_t)v], AL_BUFFER, (ALint)buffers[(size_t)v]);
            alSourcei(sources[(size_t)v], AL_LOOPING, AL_TRUE);
            alSourcef(sources[(size_t)v], AL_REFERENCE_DISTANCE, 1.0f);
            alSourcef(sources[(size_t)v], AL_MAX_DISTANCE, 100.0f);
            alSourcePlay(sources[(size_t)v]);
        }
    }

    bool Ready() const { return context != nullptr; }

    void operator()()
    {
        for (int v = 0; v < voices; ++v)
        {
            float a = 0.01f * (float)frame + (float)v;
            alSource3f(sources[(size_t)v], AL_POSITION, 10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a));
            alSource3f(sources[(size_t)v], AL_VELOCITY, -5.0f * std::sin(a), 0.0f, 5.0f * std::cos(a));
        }
        render(device, out.data(), kBlock);
        ++frame;
    }

    ~OpenALMixer()
    {
        if (!context)
            return;
        alDeleteSources(voices, sources.data());
        alDeleteBuffers(voices, buffers.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
};

void KitMix(benchmark::State& state)
{
    KitMixer mix((int)state.range(0));
    for (auto _ : state)
        mix();
    state.SetItemsProcessed(state.iterations() * kBlock * mix.voices);
}

void OpenALMix(benchmark::State& state)
{
    OpenALMixer mix((int)state.range(0));
    if (!mix.Ready())
    {
        state.SkipWithError("no loopback device");
        return;
    }
    for (auto _ : state)
        mix();
    state.SetItemsProcessed(state.iterations() * kBlock * mix.voices);
}

// THD+N of `out` against the best-fitting sine of `frequency`, in dB.
double THDN(const std::vector<float>& out, double frequency, int rate)
{
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        double s = std::sin(2 * M_PI * frequency * (double)i / rate),
               c = std::cos(2 * M_PI * frequency * (double)i / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += out[i] * s;
        xc += out[i] * c;
    }
    double det = ss * cc - sc * sc;
    double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double signal = 0, residual = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        double fit = a * std::sin(2 * M_PI * frequency * (double)i / rate) +
                     b * std::cos(2 * M_PI * frequency * (double)i / rate);
        signal += fit * fit;
        residual += (out[i] - fit) * (out[i] - fit);
    }
    return 10.0 * std::log10(residual / signal);
}

std::vector<float> FloatTone(double frequency, int rate, int frames)
{
    std::vector<float> out((size_t)frames);
    for (int i = 0; i < frames; ++i)
        out[(size_t)i] = 0.5f * (float)std::sin(2.0 * M_PI * frequency * i / rate);
    return out;
}

// The kit plays a 1 kHz tone at pitch 1.5: 1.5 kHz out, ratio 1.5. A
// system made, half a second rendered, released; the THD+N in dB.
double KitResample(const std::vector<float>& tone)
{
    AudioKit::System* sys = nullptr;
    AudioKit::System_Create(&sys);
    sys->init(4, 0, nullptr);
    AudioKit::CreateSoundExInfo info{};
    info.length = (unsigned)(tone.size() * 4);
    info.format = AudioKit::kFormatPCMFloat;
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    AudioKit::Sound* s = nullptr;
    sys->createSound(reinterpret_cast<const char*>(tone.data()),
                     AudioKit::kModeOpenMemory | AudioKit::kModeOpenRaw | AudioKit::kMode2D, &info, &s);
    AudioKit::Channel ch;
    sys->playSound(-1, s, true, &ch);
    ch.setFrequency(kRate * 1.5f);
    ch.setPaused(false);
    sys->render(kRate / 2);
    const float* data;
    size_t frames;
    int channels;
    sys->getOfflineBuffer(&data, &frames, &channels);
    std::vector<float> left;
    for (size_t i = 4096; i < 4096 + 16384; ++i)
        left.push_back(data[i * (size_t)channels]);
    const double thdn = THDN(left, 1500.0, kRate);
    sys->release();
    return thdn;
}

// libsoxr on the same samples taken as a 1.5 kHz tone at 66150 Hz, to 44100.
double SoxrResample(const std::vector<float>& tone)
{
    std::vector<float> out(tone.size());
    size_t done = 0;
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_oneshot(kRate * 1.5, kRate, 1, tone.data(), tone.size(), nullptr, out.data(), out.size(), &done, nullptr, &quality,
                 nullptr);
    out.resize(done);
    std::vector<float> mid(out.begin() + 4096, out.begin() + 4096 + 16384);
    return THDN(mid, 1500.0, kRate);
}

void KitResampler(benchmark::State& state)
{
    AudioKit::OutputDriverConfig config;
    AudioKit::SetOutputDriverConfig(&config);
    std::vector<float> tone = FloatTone(1000.0, kRate, kRate * 2);
    double thdn = 0;
    for (auto _ : state)
        thdn = KitResample(tone);
    state.counters["THD+N_dB"] = thdn;
    AudioKit::SetOutputDriverConfig(nullptr);
}

void SoxrResampler(benchmark::State& state)
{
    std::vector<float> tone = FloatTone(1000.0, kRate, kRate * 2);
    double thdn = 0;
    for (auto _ : state)
        thdn = SoxrResample(tone);
    state.counters["THD+N_dB"] = thdn;
}

// The mixes and the resamplers against their peers, alternated in short
// shuffled rounds (bench/AlternatedPair.h): the medians of the rounds'
// ratios (the kit's time over the peer's).
void MixPairsAlternated(benchmark::State& state)
{
    const int rounds = KorvaBenchCount(41, 1);
    AlternatedPairResult mix32, mix100, resample;
    for (auto _ : state)
    {
        for (int voices : {32, 100})
        {
            KitMixer kit(voices);
            OpenALMixer openAL(voices);
            if (!openAL.Ready())
            {
                state.SkipWithError("no loopback device");
                return;
            }
            // Each side's context current while it mixes: the kit needs none.
            const auto openALCurrent = [&openAL] { alcMakeContextCurrent(openAL.context); };
            const auto none = [] {};
            (voices == 32 ? mix32 : mix100) =
                RunAlternatedPair(kit, openAL, rounds, KorvaBenchCount(50, 1), none, openALCurrent);
        }
        AudioKit::OutputDriverConfig config;
        AudioKit::SetOutputDriverConfig(&config);
        const std::vector<float> tone = FloatTone(1000.0, kRate, kRate * 2);
        resample = RunAlternatedPair([&tone] { benchmark::DoNotOptimize(KitResample(tone)); },
                                     [&tone] { benchmark::DoNotOptimize(SoxrResample(tone)); }, rounds, 1);
        AudioKit::SetOutputDriverConfig(nullptr);
    }
    SetAlternatedPairCounters(state, "kit_over_openal_32", mix32);
    SetAlternatedPairCounters(state, "kit_over_openal_100", mix100);
    SetAlternatedPairCounters(state, "kit_over_soxr_resampler", resample);
}
} // namespace

// A system of 8 looping 2D voices mixing into `output`.
AudioKit::System* FrameMixSystem(int output)
{
    AudioKit::System* sys = nullptr;
    AudioKit::System_Create(&sys);
    sys->setDSPBufferSize(kBlock, 4);
    sys->setOutput(output);
    sys->init(12, 0, nullptr);
    for (int v = 0; v < 8; ++v)
    {
        PlayLoopingTone(sys, 200.0 + 10.0 * v, AudioKit::kMode2D);
    }
    return sys;
}

void OfflineCaptureFrames(benchmark::State& state)
{
    AudioKit::OutputDriverConfig config;
    AudioKit::SetOutputDriverConfig(&config);
    const int kFrameSamples = kRate / 60;
    const int calls = 3 * 60 * 60;
    std::vector<double> captured, dropped;
    for (auto _ : state)
    {
        AudioKit::System* offline = FrameMixSystem(AudioKit::kOutputOffline);
        AudioKit::System* none = FrameMixSystem(AudioKit::kOutputNoSound);
        std::mt19937 order(7);
        captured.clear();
        dropped.clear();
        const auto time = [&](AudioKit::System* sys, std::vector<double>& into)
        {
            const auto start = std::chrono::steady_clock::now();
            sys->update(); // one display frame's sound, 1/60 s
            into.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        };
        for (int i = 0; i < calls; ++i)
        {
            if (order() & 1)
            {
                time(offline, captured);
                time(none, dropped);
            }
            else
            {
                time(none, dropped);
                time(offline, captured);
            }
        }
        const float* data = nullptr;
        size_t frames = 0;
        offline->getOfflineBuffer(&data, &frames, nullptr);
        if (frames + kBlock < size_t(calls) * size_t(kFrameSamples))
            state.SkipWithError("the offline output did not keep every frame");
        offline->release();
        none->release();
    }
    AudioKit::SetOutputDriverConfig(nullptr);
    const auto median = [](std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double worstCaptured = *std::max_element(captured.begin(), captured.end());
    const double worstDropped = *std::max_element(dropped.begin(), dropped.end());
    state.counters["offline_worst_us"] = worstCaptured;
    state.counters["none_worst_us"] = worstDropped;
    state.counters["offline_median_us"] = median(captured);
    state.counters["none_median_us"] = median(dropped);
    state.counters["worst_ratio"] = worstCaptured / worstDropped;
}

BENCHMARK(KitMix)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenALMix)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(KitResampler)->Unit(benchmark::kMillisecond);
BENCHMARK(SoxrResampler)->Unit(benchmark::kMillisecond);
BENCHMARK(OfflineCaptureFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MixPairsAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
