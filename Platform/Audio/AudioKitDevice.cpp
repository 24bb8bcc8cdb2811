// The real-time output: an ALSA playback device fed by the kit's mixer
// thread, one block of the DSP buffer length at a time.

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdarg>
#include <mutex>
#include <thread>

#include "Platform/Audio/AudioKitInternal.h"

namespace AudioKit
{

namespace
{
// alsa-lib prints its configuration failures to the standard error; the kit
// reports them through its results instead.
void DeviceQuietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// The output whose mixer thread this is (none on every other thread).
thread_local const void* t_DeviceMixerOf = nullptr;
} // namespace

struct DeviceOutput::State
{
    snd_pcm_t* pcm = nullptr;
    int channels = 2;
    int sampleRate = 44100;
    unsigned blockFrames = 1024;
    int blocks = 4;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> writeFailed{false};
    std::string failure; // written once, before writeFailed is set
    std::atomic<uint64_t> blocksWritten{0};
};

DeviceOutput::DeviceOutput() : m(new State()) {}

DeviceOutput::~DeviceOutput()
{
    stop();
    if (m->pcm)
        snd_pcm_close(m->pcm);
}

std::unique_ptr<DeviceOutput> DeviceOutput::Open(const std::string& name, int channels, int sampleRate,
                                                 unsigned blockFrames, int blocks, std::string* error)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&DeviceQuietErrorHandler); });
    snd_pcm_t* pcm = nullptr;
    int e = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (e < 0)
    {
        *error = snd_strerror(e);
        return nullptr;
    }
    // The device holds the kit's ring of DSP buffers; alsa-lib converts the
    // rate when the hardware runs at another one.
    unsigned latencyMicroseconds = (unsigned)((uint64_t)blockFrames * (uint64_t)blocks * 1000000u / (uint64_t)sampleRate);
    e = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, (unsigned)channels,
                           (unsigned)sampleRate, 1, latencyMicroseconds);
    if (e < 0)
    {
        *error = snd_strerror(e);
        snd_pcm_close(pcm);
        return nullptr;
    }
    std::unique_ptr<DeviceOutput> device(new DeviceOutput());
    device->m->pcm = pcm;
    device->m->channels = channels;
    device->m->sampleRate = sampleRate;
    device->m->blockFrames = blockFrames;
    device->m->blocks = blocks;
    return device;
}

void DeviceOutput::start(std::function<void(float*)> mix)
{
    State* s = m.get();
    s->stopping = false;
    s->thread = std::thread(
        [s, mix]()
        {
            t_DeviceMixerOf = s;
            std::vector<float> block((size_t)s->blockFrames * (size_t)s->channels);
            const auto begin = std::chrono::steady_clock::now();
            const uint64_t ring = (uint64_t)s->blockFrames * (uint64_t)s->blocks;
            uint64_t written = 0;
            while (!s->stopping.load())
            {
                mix(block.data());
                const float* p = block.data();
                snd_pcm_uframes_t left = s->blockFrames;
                while (left > 0 && !s->writeFailed.load() && !s->stopping.load())
                {
                    snd_pcm_sframes_t n = snd_pcm_writei(s->pcm, p, left);
                    if (n == -EAGAIN)
                        continue;
                    if (n < 0)
                    {
                        // An underrun or a suspended device starts again;
                        // anything else leaves the mix running unheard.
                        int e = snd_pcm_recover(s->pcm, (int)n, 1);
                        if (e < 0)
                        {
                            s->failure = snd_strerror(e);
                            s->writeFailed.store(true, std::memory_order_release);
                        }
                        continue;
                    }
                    p += (size_t)n * (size_t)s->channels;
                    left -= (snd_pcm_uframes_t)n;
                }
                written += s->blockFrames;
                s->blocksWritten.fetch_add(1);
                // A device that takes blocks faster than it plays them (the
                // null device, or one that failed) is paced by the clock: the
                // mix runs at most one ring of buffers ahead of real time.
                const double due = (double)(written > ring ? written - ring : 0) / s->sampleRate;
                std::this_thread::sleep_until(begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(due)));
            }
        });
}

void DeviceOutput::stop()
{
    if (!m->thread.joinable())
        return;
    m->stopping = true;
    m->thread.join();
    if (m->pcm)
        snd_pcm_drop(m->pcm);
}

bool DeviceOutput::onMixerThread() const
{
    return t_DeviceMixerOf == m.get();
}

bool DeviceOutput::writeFailed(std::string* reason) const
{
    if (!m->writeFailed.load(std::memory_order_acquire))
        return false;
    if (reason)
        *reason = m->failure;
    return true;
}

std::unique_ptr<DeviceInput> DeviceInput::Open(const std::string& name, int sampleRate, std::string* error)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&DeviceQuietErrorHandler); });
    snd_pcm_t* pcm = nullptr;
    int e = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (e >= 0)
        e = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, (unsigned)sampleRate, 1,
                               200000);
    if (e >= 0)
        e = snd_pcm_start(pcm);
    if (e < 0)
    {
        *error = snd_strerror(e);
        if (pcm)
            snd_pcm_close(pcm);
        return nullptr;
    }
    std::unique_ptr<DeviceInput> input(new DeviceInput());
    input->m_PCM = pcm;
    return input;
}

DeviceInput::~DeviceInput()
{
    if (m_PCM)
        snd_pcm_close(static_cast<snd_pcm_t*>(m_PCM));
}

size_t DeviceInput::read(float* dst, size_t frames)
{
    auto* pcm = static_cast<snd_pcm_t*>(m_PCM);
    size_t done = 0;
    while (done < frames)
    {
        snd_pcm_sframes_t n = snd_pcm_readi(pcm, dst + done, frames - done);
        if (n == -EAGAIN || n == 0)
            break;
        if (n < 0)
        {
            // An overrun starts the capture again; the frames it lost stay
            // lost.
            if (snd_pcm_recover(pcm, (int)n, 1) < 0 || snd_pcm_start(pcm) < 0)
                break;
            continue;
        }
        done += (size_t)n;
    }
    return done;
}

} // namespace AudioKit
