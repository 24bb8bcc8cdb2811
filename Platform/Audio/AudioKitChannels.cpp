// The audio kit's channels and channel groups.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Audio/AudioKitInternal.h"

namespace AudioKit
{

// ---------------------------------------------------------------------------
// Channels

namespace
{
// Resets a pooled voice for a new playback. Both play calls take the channel handle only after
// this has run and then set the source, pause state and frequency.
void StartVoice(System::Impl& sys, Voice& v, int priority)
{
    // The assignment from a fresh Voice overwrites every field, so the generation and the history
    // buffer are taken out first and put back after. Without that, the generation would fall back
    // to its default, and the buffer's memory would be thrown away at each start.
    uint32_t generation = v.generation;
    std::vector<float> history = std::move(v.history);
    v = Voice();
    v.generation = generation;
    v.history = std::move(history);
    v.inUse = true;
    v.priority = priority;
    v.group = sys.master;
    // The history takes its shape at the first block (mixVoice).
    v.historyChannels = 0;
    // The buffer is reused, so it is cleared to keep the previous playback out of waveform and
    // spectrum reads.
    std::fill(v.history.begin(), v.history.end(), 0.0f);
    v.historyWrite = 0;
}
} // namespace

// Starts a sound on the voice with the given index, or on one from allocateVoice when the index is
// negative or past the last voice. The caller's channel is written only on success.
Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel* channel)
{
    AUDIOKIT_ENTER();
    if (!sound || !channel)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    Sound::Impl& s = *sound->m;
    // A stream plays once at a time: a new playback takes it over.
    if (s.isStream() && s.streamOwner)
        if (Voice* old = m->voice(s.streamOwner))
            m->stopVoice(*old);
    Voice* v = channelIndex >= 0 && channelIndex < (int)m->voices.size() ? &m->voices[(size_t)channelIndex]
                                                                         : m->allocateVoice(128);
    if (!v)
        return kErrChannelAlloc;
    // A voice picked by index may still be playing. It is stopped while its old state is intact,
    // because StartVoice wipes the fields.
    if (v->inUse)
        m->stopVoice(*v);
    StartVoice(*m, *v, 128);
    v->sound = sound;
    v->paused = paused;
    v->frequency = s.frequency;
    // Only the loop and 2D/3D bits are carried over from the sound, so getMode on the channel does
    // not report the sound's other mode bits.
    v->mode = (s.mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi | kMode2D | kMode3D));
    if (s.isStream())
    {
        // The decoder and its buffer belong to the sound, not to the voice, so a new playback has
        // to rewind them. The owner handle is what lets the next playSound find this voice and
        // stop it.
        s.streamOwner = m->handleOf(*v);
        s.streamBuffer.clear();
        s.streamBase = 0;
        s.streamEnd = -1;
        s.decoder->seek(0);
    }
    *channel = Channel(this, m->handleOf(*v));
    return kOK;
}

Result System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel* channel)
{
    AUDIOKIT_ENTER();
    if (!dsp || !channel)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    // A DSP with headOf set is refused here and in addDSP, so it can neither be played on a
    // channel nor be put in a chain.
    if (dsp->m->headOf)
        return kErrInvalidParam;
    // A DSP plays on one channel at a time, so a new playback ends the one it is still on.
    if (dsp->m->playingChannel)
        if (Voice* old = m->voice(dsp->m->playingChannel))
            m->stopVoice(*old);
    Voice* v = m->allocateVoice(128);
    if (!v)
        return kErrChannelAlloc;
    StartVoice(*m, *v, 128);
    v->dspSource = dsp;
    v->paused = paused;
    // A DSP source has no rate of its own, so it starts at the mixer's rate. setPosition and
    // getPosition use the same rate for voices without a sound.
    v->frequency = (float)m->sampleRate;
    dsp->m->playingChannel = m->handleOf(*v);
    *channel = Channel(this, m->handleOf(*v));
    return kOK;
}

// Resolves a channel to its voice, or null when the channel has no system. It takes no lock, so
// the caller should hold the system's lock for as long as it uses the pointer.
struct MixerAccess
{
    static Voice* voice(const Channel& c) { return c.m_System ? c.m_System->m->voice(c.m_Handle) : nullptr; }
};

// Common opening of most channel methods. It declares `v` and the lock guard in the method's own
// scope, so the lock is held until the method returns and `v` stays usable that long. The handle
// is looked up again on every call, and a handle without a voice ends the method with
// kErrInvalidHandle. The mutex is recursive, so a thread already holding it can call in again.
#define CHANNEL_CALL()                                                                                                 \
    AUDIOKIT_ENTER();                                                                                                  \
    if (!m_System)                                                                                                     \
        return kErrInvalidHandle;                                                                                      \
    std::lock_guard<std::recursive_mutex> lockGuard_(m_System->m->lock);                                               \
    Voice* v = m_System->m->voice(m_Handle);                                                                           \
    if (!v)                                                                                                            \
        return kErrInvalidHandle;

// Does not use CHANNEL_CALL, which would return as soon as the voice is gone. The list of ended
// channels must be purged in just that case.
Result Channel::stop()
{
    AUDIOKIT_ENTER();
    if (!m_System)
        return kErrInvalidHandle;
    System::Impl& sys = *m_System->m;
    std::lock_guard<std::recursive_mutex> lockGuard_(sys.lock);
    // A channel that already ended and is stopped by its owner is not
    // reported after all: the owner knows, and may free what its user data
    // points to.
    auto& ended = sys.endedChannels;
    // This comes before the voice lookup, so the pending entry is dropped even when the call then
    // returns kErrInvalidHandle.
    ended.erase(std::remove_if(ended.begin(), ended.end(),
                               [this](const System::Impl::EndedChannel& e) { return e.handle == m_Handle; }),
                ended.end());
    Voice* v = sys.voice(m_Handle);
    if (!v)
        return kErrInvalidHandle;
    sys.stopVoice(*v, false);
    return kOK;
}

Result Channel::setPaused(bool paused)
{
    CHANNEL_CALL();
    v->paused = paused;
    return kOK;
}

Result Channel::getPaused(bool* paused)
{
    CHANNEL_CALL();
    return PutRequired(paused, v->paused);
}

Result Channel::setVolume(float volume)
{
    CHANNEL_CALL();
    // The clamp alone would turn NaN into 0 and silence the channel without an error, since both
    // comparisons with NaN are false. Infinities need no check: they clamp to 0 or 1.
    if (std::isnan(volume))
        return kErrInvalidParam;
    v->volume = std::max(0.0f, std::min(volume, 1.0f));
    return kOK;
}

Result Channel::getVolume(float* volume)
{
    CHANNEL_CALL();
    return PutRequired(volume, v->volume);
}

Result Channel::setFrequency(float frequency)
{
    CHANNEL_CALL();
    // There is no upper clamp here, so infinity has to be refused along with NaN.
    if (!std::isfinite(frequency))
        return kErrInvalidParam;
    // Negative frequencies (reverse play) are held at 0.
    v->frequency = std::max(0.0f, frequency);
    return kOK;
}

Result Channel::getFrequency(float* frequency)
{
    CHANNEL_CALL();
    return PutRequired(frequency, v->frequency);
}

Result Channel::setPan(float pan)
{
    CHANNEL_CALL();
    // Without this check the clamp would turn NaN into -1, one end of the pan range.
    if (std::isnan(pan))
        return kErrInvalidParam;
    v->pan = std::max(-1.0f, std::min(pan, 1.0f));
    return kOK;
}

Result Channel::setMute(bool mute)
{
    CHANNEL_CALL();
    v->mute = mute;
    return kOK;
}

Result Channel::setPriority(int priority)
{
    CHANNEL_CALL();
    // Both ends are allowed. Voices start at 128, the middle of the range.
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    v->priority = priority;
    return kOK;
}

// Converts the position to frames, checks it against the sound's length, moves the decoder if the
// sound is a stream, and only then moves the voice. An error return leaves the voice's position as
// it was.
Result Channel::setPosition(unsigned position, unsigned timeUnit)
{
    CHANNEL_CALL();
    double frames;
    // Time is measured at the sound's own rate, not the channel's current frequency, so
    // setFrequency does not change what a millisecond position means. At 44100 Hz, 500 ms is frame
    // 22050.
    float rate = v->sound ? v->sound->m->frequency : (float)m_System->m->sampleRate;
    switch (timeUnit)
    {
    case kTimeUnitPCM:
        frames = position;
        break;
    case kTimeUnitMS:
        frames = (double)position * rate / 1000.0;
        break;
    case kTimeUnitPCMBytes:
        // With 4 bytes to a frame, as in 16-bit stereo, byte 400 is frame 100. Byte 402 gives
        // 100.5, which is rounded down to 100 below.
        frames = v->sound ? (double)position / (BytesPerSample(v->sound->m->format) * v->sound->m->channels) : 0.0;
        break;
    default:
        return kErrInvalidParam;
    }
    if (v->sound)
    {
        Sound::Impl& s = *v->sound->m;
        // The last valid position is one frame before the end. A length of 0 skips the check.
        if (s.lengthFrames && frames >= (double)s.lengthFrames)
            return kErrInvalidParam;
        if (s.isStream())
        {
            // The buffer is dropped only after the seek has succeeded, so a failed seek leaves the
            // decoded data and its bookkeeping alone.
            if (!s.decoder->seek((int64_t)frames))
                return kErrFileCouldNotSeek;
            s.streamBuffer.clear();
            // The now empty buffer starts at the new frame. Base and voice position have to move
            // together, or buffered samples would be matched to the wrong frames.
            s.streamBase = (int64_t)frames;
            s.streamEnd = -1;
        }
    }
    v->position = std::floor(frames);
    return kOK;
}

Result Channel::getPosition(unsigned* position, unsigned timeUnit)
{
    CHANNEL_CALL();
    if (!position)
        return kErrInvalidParam;
    double frames = v->position;
    // Folds a position beyond the length back into the sound: 2500 in a sound of 1000 frames reads
    // as 500. With a length of 0 the raw position is returned.
    if (v->sound && v->sound->m->lengthFrames)
        frames = std::fmod(frames, (double)v->sound->m->lengthFrames);
    float rate = v->sound ? v->sound->m->frequency : (float)m_System->m->sampleRate;
    switch (timeUnit)
    {
    case kTimeUnitPCM:
        *position = (unsigned)frames;
        break;
    // The reverse of setPosition: frame 22050 at 44100 Hz gives 500 ms.
    case kTimeUnitMS:
        *position = (unsigned)(frames * 1000.0 / rate);
        break;
    case kTimeUnitPCMBytes:
        *position =
            v->sound ? (unsigned)frames * (unsigned)(BytesPerSample(v->sound->m->format) * v->sound->m->channels) : 0u;
        break;
    default:
        return kErrInvalidParam;
    }
    return kOK;
}

// Stores both ticks as given and does not check their order. Each call replaces both, so to change
// one, read the pair with getDelay first.
Result Channel::setDelay(uint64_t startTick, uint64_t endTick)
{
    CHANNEL_CALL();
    v->startTick = startTick;
    v->endTick = endTick;
    return kOK;
}

Result Channel::getDelay(uint64_t* startTick, uint64_t* endTick)
{
    CHANNEL_CALL();
    PutIfAsked(startTick, v->startTick);
    PutIfAsked(endTick, v->endTick);
    return kOK;
}

// Loop bits and 2D/3D bits are handled as two separate groups. A group with no bit in `mode` keeps
// its setting, so a call with only a loop bit leaves the channel's 2D or 3D state alone.
Result Channel::setMode(uint32_t mode)
{
    CHANNEL_CALL();
    const uint32_t loopBits = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    if (mode & loopBits)
    {
        // A stream decides on looping as it decodes: it rewinds at its end.
        v->mode = (v->mode & ~loopBits) | (mode & loopBits);
        // The flag sits on the sound, next to the decoder it steers. Only kModeLoopNormal turns it
        // on; the other loop bits by themselves turn it off.
        if (v->sound && v->sound->m->isStream())
            v->sound->m->streamLoop = (mode & kModeLoopNormal) != 0;
    }
    if (mode & (kMode2D | kMode3D))
    {
        // Only a real change from 2D to 3D discards the earlier 3D inputs. Asking for 3D again on
        // a 3D channel keeps them.
        if ((mode & kMode3D) && !(v->mode & kMode3D))
            v->have3DInputs = false;
        // The two bits exclude each other on a voice. If the caller passes both, 3D wins.
        if (mode & kMode3D)
            v->mode = (v->mode & ~(uint32_t)kMode2D) | kMode3D;
        else
            v->mode = (v->mode & ~(uint32_t)kMode3D) | kMode2D;
        // The stored gains were worked out under the earlier mode, so they are marked as no longer
        // valid.
        v->gainsValid = false;
    }
    return kOK;
}

Result Channel::getMode(uint32_t* mode)
{
    CHANNEL_CALL();
    return PutRequired(mode, v->mode);
}

Result Channel::setLoopCount(int count)
{
    CHANNEL_CALL();
    if (count < -1)
        return kErrInvalidParam;
    v->loopCount = count;
    return kOK;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    CHANNEL_CALL();
    // Null means the master group. StartVoice and ChannelGroup::release also fall back to it, so a
    // playing voice is not left without a group.
    v->group = group ? group : m_System->m->master;
    return kOK;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    CHANNEL_CALL();
    return PutRequired(group, v->group);
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    CHANNEL_CALL();
    // Position and velocity are accepted only in 3D mode, while the other 3D setters below store
    // their values in either mode. A null argument leaves that half unchanged.
    if (!(v->mode & kMode3D))
        return kErrNeeds3D;
    if (position)
        v->position3D = *position;
    if (velocity)
        v->velocity3D = *velocity;
    return kOK;
}

Result Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    CHANNEL_CALL();
    PutIfAsked(position, v->position3D);
    PutIfAsked(velocity, v->velocity3D);
    return kOK;
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CHANNEL_CALL();
    // The comparisons are written as negated "in range" tests so that NaN fails them. A plain
    // `minDistance < 0` would let NaN through. Equal distances are allowed.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    v->minDistance = minDistance;
    v->maxDistance = maxDistance;
    return kOK;
}

Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    CHANNEL_CALL();
    // The inner angle may equal the outer one but not exceed it, and the outer one stops at 360.
    // NaN is refused by the same negated form as above.
    if (!(insideAngle >= 0.0f && insideAngle <= 360.0f) || !(outsideAngle >= insideAngle && outsideAngle <= 360.0f) ||
        !(outsideVolume >= 0.0f && outsideVolume <= 1.0f))
        return kErrInvalidParam;
    v->coneInside = insideAngle;
    v->coneOutside = outsideAngle;
    v->coneOutsideVolume = outsideVolume;
    return kOK;
}

Result Channel::set3DConeOrientation(const Vector* orientation)
{
    CHANNEL_CALL();
    if (!orientation)
        return kErrInvalidParam;
    v->coneOrientation = *orientation;
    return kOK;
}

Result Channel::set3DSpread(float angle)
{
    CHANNEL_CALL();
    if (!(angle >= 0.0f && angle <= 360.0f))
        return kErrInvalidParam;
    v->spread = angle;
    return kOK;
}

Result Channel::set3DPanLevel(float level)
{
    CHANNEL_CALL();
    if (!(level >= 0.0f && level <= 1.0f))
        return kErrInvalidParam;
    v->panLevel = level;
    return kOK;
}

Result Channel::set3DDopplerLevel(float level)
{
    CHANNEL_CALL();
    if (!(level >= 0.0f && level <= 5.0f))
        return kErrInvalidParam;
    v->dopplerLevel = level;
    return kOK;
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    CHANNEL_CALL();
    if (!properties)
        return kErrInvalidParam;
    v->reverb = *properties;
    return kOK;
}

Result Channel::setUserData(void* userData)
{
    CHANNEL_CALL();
    v->userData = userData;
    return kOK;
}

Result Channel::getUserData(void** userData)
{
    CHANNEL_CALL();
    return PutRequired(userData, v->userData);
}

// True means that the handle still has a voice, so a paused channel also counts as playing. The
// answer is set to false before the handle is checked, which gives the caller a defined value even
// with kErrInvalidHandle; CHANNEL_CALL would return too early for that.
Result Channel::isPlaying(bool* playing)
{
    AUDIOKIT_ENTER();
    if (!playing)
        return kErrInvalidParam;
    *playing = false;
    if (!m_System)
        return kErrInvalidHandle;
    std::lock_guard<std::recursive_mutex> g(m_System->m->lock);
    Voice* v = m_System->m->voice(m_Handle);
    if (!v)
        return kErrInvalidHandle;
    *playing = true;
    return kOK;
}

Result Channel::getCurrentSound(Sound** sound)
{
    CHANNEL_CALL();
    // A channel started by playDSP has a DSP as its source instead of a sound, so callers should
    // be ready for null.
    return PutRequired(sound, v->sound);
}

namespace
{
// The last `count` samples of one channel of a ring of interleaved frames
// whose next write is at frame `write`.
Result ReadHistory(const std::vector<float>& history, size_t write, int channels, float* data, int count,
                   int channelOffset)
{
    // The size in frames, with at least 1 as divisor so that zero channels cannot divide by zero.
    // An empty history gives 0 frames, and the count check then refuses the call before the modulo
    // by `frames` is reached.
    int frames = (int)(history.size() / (size_t)std::max(1, channels));
    if (!data || count <= 0 || count > frames || channelOffset < 0 || channelOffset >= channels)
        return kErrInvalidParam;
    for (int i = 0; i < count; ++i)
    {
        // Goes from oldest to newest. With 8 frames, the next write at 2 and a count of 4, it
        // reads frames 6, 7, 0 and 1. Adding `frames` before subtracting keeps the unsigned value
        // from wrapping below zero.
        size_t frame = (write + (size_t)frames - (size_t)count + (size_t)i) % (size_t)frames;
        data[i] = history[frame * (size_t)channels + (size_t)channelOffset];
    }
    return kOK;
}
} // namespace

namespace
{
// The history channel an output channel reads: a mono voice keeps one for
// all of them; -1 for an output channel that does not exist.
int HistoryChannelOf(const Voice& v, int outChannels, int channelOffset)
{
    // The offset is checked against the mixer's outputs even for a mono voice, so a bad offset is
    // not hidden by the mapping to 0. The callers pass the -1 on to ReadHistory, which refuses it,
    // or test for it themselves.
    if (channelOffset < 0 || channelOffset >= outChannels)
        return -1;
    return v.historyChannels == 1 ? 0 : channelOffset;
}
} // namespace

Result Channel::getWaveData(float* data, int count, int channelOffset)
{
    CHANNEL_CALL();
    // Zero history channels marks a voice that has not been mixed since StartVoice. The arguments
    // are still checked, so a bad call does not pass just because it came early.
    if (v->historyChannels == 0)
    {
        // Not played yet: silence.
        if (!data || count <= 0 || count > 8192 || HistoryChannelOf(*v, m_System->m->outChannels, channelOffset) < 0)
            return kErrInvalidParam;
        std::fill(data, data + count, 0.0f);
        return kOK;
    }
    return ReadHistory(v->history, v->historyWrite, v->historyChannels, data, count,
                       HistoryChannelOf(*v, m_System->m->outChannels, channelOffset));
}

namespace
{
// In-place forward radix-2 transform. The length must be a power of two and both vectors must have
// the same size; SpectrumRequestValid ensures the first for both getSpectrum methods.
void FFT(std::vector<float>& re, std::vector<float>& im)
{
    size_t n = re.size();
    // Puts the samples in bit-reversed order, with `j` counting from the top bit down. For n = 8,
    // i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped
    // back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Joins neighbouring transforms of len / 2 into one of `len`, doubling until the whole array
    // is one transform. The factors are computed afresh in double for each step, so rounding
    // errors do not build up along `k`.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        double angle = -2.0 * M_PI / (double)len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                float wr = (float)std::cos(angle * (double)k), wi = (float)std::sin(angle * (double)k);
                float ur = re[i + k], ui = im[i + k];
                float vr = re[i + k + len / 2] * wr - im[i + k + len / 2] * wi;
                float vi = re[i + k + len / 2] * wi + im[i + k + len / 2] * wr;
                re[i + k] = ur + vr;
                im[i + k] = ui + vi;
                re[i + k + len / 2] = ur - vr;
                im[i + k + len / 2] = ui - vi;
            }
    }
}
} // namespace

namespace
{
// Magnitudes of `count` bins of `samples` (2 × count of them) through the
// window.
Result SpectrumOf(const std::vector<float>& samples, float* data, int count, int window)
{
    int n = (int)samples.size();
    std::vector<float> re(samples), im((size_t)n, 0.0f);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // `x` runs from 0 at the first sample to exactly 1 at the last, which makes the windows
        // symmetric. The callers pass at least 128 samples, so the divisor is not zero.
        double x = (double)i / (n - 1), w = 1.0;
        // 1 is a triangle, 2 Hamming, 3 Hann, 4 Blackman and 5 Blackman-Harris. 0 keeps the weight
        // at 1, which means no window.
        switch (window)
        {
        case 1:
            w = 1.0 - std::fabs(2.0 * x - 1.0);
            break;
        case 2:
            w = 0.54 - 0.46 * std::cos(2 * M_PI * x);
            break;
        case 3:
            w = 0.5 - 0.5 * std::cos(2 * M_PI * x);
            break;
        case 4:
            w = 0.42 - 0.5 * std::cos(2 * M_PI * x) + 0.08 * std::cos(4 * M_PI * x);
            break;
        case 5:
            w = 0.35875 - 0.48829 * std::cos(2 * M_PI * x) + 0.14128 * std::cos(4 * M_PI * x) -
                0.01168 * std::cos(6 * M_PI * x);
            break;
        default:
            break;
        }
        re[(size_t)i] *= (float)w;
        // The sum of the weights makes levels comparable between windows. A sine of amplitude 1
        // centred on a bin has a magnitude of sum / 2 there: 64 for 128 unweighted samples, and 64
        // × 2 / 128 gives 1.
        sum += w;
    }
    FFT(re, im);
    // A full-scale sine in one bin reads about 1.
    float scale = (float)(2.0 / std::max(sum, 1e-9));
    // Only the first half of the transform is returned. For real input the upper half mirrors it
    // and adds nothing.
    for (int i = 0; i < count; ++i)
        data[i] = std::sqrt(re[(size_t)i] * re[(size_t)i] + im[(size_t)i] * im[(size_t)i]) * scale;
    return kOK;
}

bool SpectrumRequestValid(const float* data, int count, int window)
{
    // `count & (count - 1)` is zero only for powers of two: 128 & 127 is 0, but 100 & 99 is 96.
    // FFT depends on this, as twice a power of two is again one.
    return data && count >= 64 && count <= 8192 && (count & (count - 1)) == 0 && window >= 0 && window <= 5;
}
} // namespace

Result Channel::getSpectrum(float* data, int count, int channelOffset, int window)
{
    AUDIOKIT_ENTER();
    if (!SpectrumRequestValid(data, count, window))
        return kErrInvalidParam;
    if (!m_System)
        return kErrInvalidHandle;
    // The bins span half the rate, so the transform takes twice the samples.
    std::vector<float> samples((size_t)count * 2);
    {
        // The lock covers only the copy out of the history. The transform runs on the local
        // samples after it is released, so it does not hold up other users of the lock.
        std::lock_guard<std::recursive_mutex> g(m_System->m->lock);
        Voice* v = m_System->m->voice(m_Handle);
        if (!v)
            return kErrInvalidHandle;
        if (v->historyChannels == 0)
        {
            // A voice not mixed yet reads as silence. The output is cleared before the channel
            // offset is checked, so it is zeroed even when kErrInvalidParam is returned.
            std::fill(data, data + count, 0.0f);
            return HistoryChannelOf(*v, m_System->m->outChannels, channelOffset) < 0 ? kErrInvalidParam : kOK;
        }
        Result r = ReadHistory(v->history, v->historyWrite, v->historyChannels, samples.data(), count * 2,
                               HistoryChannelOf(*v, m_System->m->outChannels, channelOffset));
        if (r != kOK)
            return r;
    }
    return SpectrumOf(samples, data, count, window);
}

Result Channel::getAudibility(float* gain)
{
    CHANNEL_CALL();
    // Reports the distance gain alone. Volume, mute and group volumes are not included, and a 2D
    // channel reads 1.
    return PutRequired(gain, (v->mode & kMode3D) ? v->distanceGain : 1.0f);
}


// ---------------------------------------------------------------------------
// Channel groups

ChannelGroup::~ChannelGroup()
{
    delete m;
}

// Unlinks a group from both sides: the parent's list and its own parent pointer. The caller must
// hold the system's lock and pass the list of the group's current parent. The group itself is not
// deleted.
void Detach(ChannelGroup* g, ChannelGroup::Impl& impl, std::vector<ChannelGroup*>& parentChildren)
{
    parentChildren.erase(std::remove(parentChildren.begin(), parentChildren.end(), g), parentChildren.end());
    impl.parent = nullptr;
}

// Hands over or unlinks whatever still points to this group, then destroys it. The master cannot
// be released, because it is where the channels and child groups go.
Result ChannelGroup::release()
{
    AUDIOKIT_ENTER();
    // Kept in a local because `m` is gone after `delete this`. The mutex belongs to the system, so
    // the guard can still unlock it when the method returns.
    System::Impl* sys = m->system->m;
    std::lock_guard<std::recursive_mutex> g(sys->lock);
    if (m->isMaster)
        return kErrInvalidParam;
    // Its channels and groups go on playing in the master group.
    for (auto& v : sys->voices)
        if (v.inUse && v.group == this)
            v.group = sys->master;
    for (auto* child : m->children)
    {
        child->m->parent = sys->master;
        sys->master->m->children.push_back(child);
    }
    m->children.clear();
    if (m->parent)
        Detach(this, *m, m->parent->m->children);
    // The DSPs in the chain outlive the group. Clearing their owner keeps a later addDSP from
    // reaching into the deleted group's chain.
    for (auto* d : m->chain)
        d->m->owner = nullptr;
    sys->groups.erase(std::remove(sys->groups.begin(), sys->groups.end(), this), sys->groups.end());
    // Unlike the DSPs in the chain, the head belongs to the group and goes with it.
    delete m->head;
    delete this;
    return kOK;
}

Result ChannelGroup::setVolume(float volume)
{
    AUDIOKIT_ENTER();
    // An infinite gain would turn the group's silence into NaN, which then
    // stays in every effect's state.
    if (!std::isfinite(volume))
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    // There is no upper limit, so a group can amplify, while a channel's volume stops at 1.
    m->volume = std::max(0.0f, volume);
    return kOK;
}

Result ChannelGroup::getVolume(float* volume)
{
    AUDIOKIT_ENTER();
    return PutRequired(volume, m->volume);
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    AUDIOKIT_ENTER();
    return PutRequired(group, m->parent);
}

Result ChannelGroup::addGroup(ChannelGroup* group)
{
    AUDIOKIT_ENTER();
    if (!group || group == this || group->m->isMaster)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    // Walks from this group up to the root. Meeting `group` on the way means it already contains
    // this one, and adding it would close a loop: if B is inside A, B.addGroup(A) finds A and
    // fails.
    for (ChannelGroup* p = this; p; p = p->m->parent)
        if (p == group)
            return kErrDSPConnection;
    // Leaving the old parent first keeps a group in a single list of children. Adding it again to
    // the same parent just moves it to the end.
    if (group->m->parent)
        Detach(group, *group->m, group->m->parent->m->children);
    group->m->parent = this;
    m->children.push_back(group);
    return kOK;
}

Result ChannelGroup::getDSPHead(DSP** dsp)
{
    AUDIOKIT_ENTER();
    return PutRequired(dsp, m->head);
}

Result ChannelGroup::addDSP(DSP* dsp)
{
    AUDIOKIT_ENTER();
    if (!dsp || dsp->m->headOf)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    // A DSP sits in one chain at a time, so it leaves its former group first. Adding it again to
    // the same group moves it to the end of the chain.
    if (dsp->m->owner)
    {
        auto& chain = dsp->m->owner->m->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
    }
    // A DSP still playing on a channel is stopped there, so that it does not run both as a source
    // and as an effect.
    if (dsp->m->playingChannel)
        if (Voice* v = m->system->m->voice(dsp->m->playingChannel))
            m->system->m->stopVoice(*v);
    dsp->m->owner = this;
    m->chain.push_back(dsp);
    return kOK;
}

Result ChannelGroup::getWaveData(float* data, int count, int channelOffset)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    // Only the master group can be read. Its history is laid out by the mixer's output channels,
    // so the offset is used directly, without the mono mapping that channels need.
    if (!m->isMaster)
        return kErrUnsupported;
    return ReadHistory(m->history, m->historyWrite, m->system->m->outChannels, data, count, channelOffset);
}

Result ChannelGroup::getSpectrum(float* data, int count, int channelOffset, int window)
{
    AUDIOKIT_ENTER();
    if (!SpectrumRequestValid(data, count, window))
        return kErrInvalidParam;
    std::vector<float> samples((size_t)count * 2);
    {
        // As in Channel::getSpectrum, the lock is dropped before the transform.
        std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
        if (!m->isMaster)
            return kErrUnsupported;
        Result r = ReadHistory(m->history, m->historyWrite, m->system->m->outChannels, samples.data(), count * 2,
                               channelOffset);
        if (r != kOK)
            return r;
    }
    return SpectrumOf(samples, data, count, window);
}

Result ChannelGroup::getName(char* name, int length)
{
    AUDIOKIT_ENTER();
    if (!name || length <= 0)
        return kErrInvalidParam;
    // A name that does not fit is cut and still ends in a zero: with a length of 4, "Music"
    // becomes "Mus". The call returns kOK in that case too.
    snprintf(name, (size_t)length, "%s", m->name.c_str());
    return kOK;
}

} // namespace AudioKit
