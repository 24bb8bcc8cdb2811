// The audio kit's block mixer: voices, 3D panning and the DSP graph mixed into each block.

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
// Mixing

namespace
{
float Dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector Sub(const Vector& a, const Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector Cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vector& a)
{
    return std::sqrt(Dot(a, a));
}

// The weights of 6-point, 5th-order Lagrange interpolation at fraction t
// of the frames -2 .. 3 around it: exact at whole positions, its error
// falls with the sixth power of the frequency (a 4-point cubic's with the
// fourth), so an audible tone stays far below the float mix's own noise.
// The weights depend on t alone and serve every channel of the frame.
struct InterpolationWeights
{
    float w[6];
};

inline InterpolationWeights LagrangeWeights(float t)
{
    // (t - j) for the nodes j = -2 .. 3, and the products of those before
    // and after each node.
    const float d0 = t + 2.0f, d1 = t + 1.0f, d2 = t, d3 = t - 1.0f, d4 = t - 2.0f, d5 = t - 3.0f;
    const float p1 = d0, p2 = p1 * d1, p3 = p2 * d2, p4 = p3 * d3, p5 = p4 * d4;
    const float s4 = d5, s3 = s4 * d4, s2 = s3 * d3, s1 = s2 * d2, s0 = s1 * d1;
    InterpolationWeights r;
    r.w[0] = s0 * (-1.0f / 120.0f);
    r.w[1] = p1 * s1 * (1.0f / 24.0f);
    r.w[2] = p2 * s2 * (-1.0f / 12.0f);
    r.w[3] = p3 * s3 * (1.0f / 12.0f);
    r.w[4] = p4 * s4 * (-1.0f / 24.0f);
    r.w[5] = p5 * (1.0f / 120.0f);
    return r;
}

// Frame 0 of `b` (a channel's sample, `stride` floats between frames)
// interpolated with the weights.
inline float Interpolate(const float* b, ptrdiff_t stride, const InterpolationWeights& r)
{
    return ((r.w[0] * b[-2 * stride] + r.w[1] * b[-stride]) + (r.w[2] * b[0] + r.w[3] * b[stride])) +
           (r.w[4] * b[2 * stride] + r.w[5] * b[3 * stride]);
}
} // namespace

void System::Impl::take3DInputs()
{
    Vector right = Cross(listenerUp, listenerFwd);
    float rl = Length(right);
    if (rl > 1e-6f)
        right = {right.x / rl, right.y / rl, right.z / rl};
    const float speedOfSound = 340.0f * distanceFactor;
    for (auto& v : voices)
    {
        if (!v.inUse)
            continue;
        v.have3DInputs = true;
        if (!(v.mode & kMode3D))
        {
            v.distanceGain = 1.0f;
            v.dopplerRatio = 1.0f;
            v.pan3D = 0.0f;
            continue;
        }
        Vector rel = Sub(v.position3D, listenerPos);
        float distance = Length(rel);
        float gain;
        if (rolloff)
            gain = rolloff(v.userData, distance);
        else
        {
            // Inverse-distance rolloff scaled by the rolloff scale.
            float d = std::max(distance, v.minDistance);
            d = std::min(d, v.maxDistance);
            gain = v.minDistance <= 0.0f ? 1.0f : v.minDistance / (v.minDistance + rolloffScale * (d - v.minDistance));
        }
        if (!std::isfinite(gain))
            gain = 0.0f;
        gain = std::max(0.0f, std::min(gain, 1.0f));
        // Cone: full inside, outside volume beyond the outside angle.
        if (v.coneOutside < 360.0f || v.coneInside < 360.0f)
        {
            float ol = Length(v.coneOrientation);
            if (ol > 1e-6f && distance > 1e-6f)
            {
                float cosAngle = -Dot(rel, v.coneOrientation) / (distance * ol);
                float angle = 2.0f * std::acos(std::max(-1.0f, std::min(cosAngle, 1.0f))) * 57.29578f;
                float cone = 1.0f;
                if (angle > v.coneOutside)
                    cone = v.coneOutsideVolume;
                else if (angle > v.coneInside)
                    cone = 1.0f + (v.coneOutsideVolume - 1.0f) * (angle - v.coneInside) /
                                      std::max(1e-6f, v.coneOutside - v.coneInside);
                gain *= cone;
            }
        }
        v.distanceGain = gain;
        v.pan3D = distance > 1e-6f ? Dot(rel, right) / distance : 0.0f;
        // Doppler: velocities along the line from source to listener.
        float ratio = 1.0f;
        float factor = dopplerScale * v.dopplerLevel;
        if (factor > 0.0f && distance > 1e-6f)
        {
            Vector toListener{-rel.x / distance, -rel.y / distance, -rel.z / distance};
            float limit = speedOfSound / factor * 0.99f;
            float vs = std::max(-limit, std::min(Dot(v.velocity3D, toListener), limit));
            float vl = std::max(-limit, std::min(Dot(listenerVel, toListener), limit));
            ratio = (speedOfSound - factor * vl) / (speedOfSound - factor * vs);
        }
        v.dopplerRatio = std::max(0.0f, ratio);
    }
}

Result System::Impl::renderBlocks(uint64_t blocks)
{
    size_t n = (size_t)dspLength * (size_t)outChannels;
    std::vector<float>& block = blockScratch;
    block.resize(n);
    for (uint64_t b = 0; b < blocks; ++b)
    {
        mixBlock(block.data());
        if (output == kOutputOffline)
        {
            size_t room = offlineCap * (size_t)outChannels - std::min(offline.size(), offlineCap * (size_t)outChannels);
            // A block the memory cannot hold is dropped, as those past the cap are.
            offline.append(block.data(), std::min(room, n));
        }
        else if (output == kOutputWavWriter)
        {
            limitOutput(block.data());
            wav.write(block.data(), dspLength);
        }
    }
    return kOK;
}

// The mix as it leaves for the device or the wave file: a peak limiter
// keeps every sample under the ceiling, so an effect over loud music is
// turned down for a moment instead of clipping at full scale. The gain
// drops at once to what the loudest channel of a frame needs and comes
// back towards 1 over about 50 ms. The mix the system keeps (its history,
// an offline capture) is the unlimited one.
void System::Impl::limitOutput(float* out)
{
    const float ceiling = 0.95f;
    const float release = 1.0f - std::exp(-1.0f / (0.05f * (float)std::max(1, sampleRate)));
    for (unsigned f = 0; f < dspLength; ++f)
    {
        float* frame = out + (size_t)f * (size_t)outChannels;
        float peak = 0.0f;
        for (int c = 0; c < outChannels; ++c)
            peak = std::max(peak, std::fabs(frame[c]));
        float gain = limiterGain + (1.0f - limiterGain) * release;
        if (peak * gain > ceiling)
            gain = ceiling / peak;
        limiterGain = gain;
        if (gain < 1.0f)
            for (int c = 0; c < outChannels; ++c)
                frame[c] *= gain;
    }
}

void System::Impl::mixForDevice(float* out)
{
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!initialized)
    {
        std::fill(out, out + (size_t)dspLength * (size_t)outChannels, 0.0f);
        return;
    }
    mixBlock(out);
    limitOutput(out);
}

void System::Impl::mixBlock(float* out)
{
    mixing = true;
    size_t n = (size_t)dspLength * (size_t)outChannels;
    std::fill(sendBus.begin(), sendBus.end(), 0.0f);
    mixGroup(master);
    memcpy(out, master->m->buffer.data(), n * sizeof(float));
    // The mix's recent output, for its wave data and spectrum.
    ChannelGroup::Impl& M = *master->m;
    const size_t historyFrames = 16384;
    if (M.history.size() != historyFrames * (size_t)outChannels)
    {
        M.history.assign(historyFrames * (size_t)outChannels, 0.0f);
        M.historyWrite = 0;
    }
    for (size_t done = 0; done < dspLength;)
    {
        size_t run = std::min<size_t>(dspLength - done, historyFrames - M.historyWrite);
        memcpy(M.history.data() + M.historyWrite * (size_t)outChannels, out + done * (size_t)outChannels,
               run * (size_t)outChannels * sizeof(float));
        done += run;
        M.historyWrite = (M.historyWrite + run) % historyFrames;
    }
    advanceRecordings(dspLength);
    clock += dspLength;
    mixing = false;
}

void System::Impl::mixGroup(ChannelGroup* g)
{
    ChannelGroup::Impl& G = *g->m;
    size_t n = (size_t)dspLength * (size_t)outChannels;
    if (G.buffer.size() != n)
        G.buffer.assign(n, 0.0f);
    std::fill(G.buffer.begin(), G.buffer.end(), 0.0f);
    for (auto& v : voices)
        if (v.inUse && v.group == g)
            mixVoice(v, G.buffer.data());
    for (size_t i = 0; i < G.children.size(); ++i)
    {
        ChannelGroup* child = G.children[i];
        mixGroup(child);
        const float* c = child->m->buffer.data();
        float* d = G.buffer.data();
        for (size_t k = 0; k < n; ++k)
            d[k] += c[k];
    }
    if (G.isMaster)
    {
        // The 3D reverbs take the send bus, weighted by the listener's place
        // in each reverb's sphere.
        for (auto* r : reverbs)
        {
            Reverb::Impl& R = *r->m;
            if (!R.active)
                continue;
            float d = Length(Sub(listenerPos, R.position));
            float w = d <= R.minDistance   ? 1.0f
                      : d >= R.maxDistance ? 0.0f
                                           : (R.maxDistance - d) / std::max(1e-6f, R.maxDistance - R.minDistance);
            if (w > 0.0f)
                R.engine.process(sendBus.data(), G.buffer.data(), dspLength, outChannels, sampleRate, w);
        }
    }
    // The group's units, input end first. A unit writes its output over a
    // copy of its input, so one that leaves its output alone passes sound on.
    for (auto* d : G.chain)
    {
        DSP::Impl& D = *d->m;
        if (D.bypass || D.playingChannel)
            continue;
        std::vector<float>& tmp = dspScratch;
        memcpy(tmp.data(), G.buffer.data(), n * sizeof(float));
        if (D.effect)
            D.effect->process(G.buffer.data(), tmp.data(), dspLength, outChannels, sampleRate);
        else if (D.description.read)
            D.description.read(&D.state, G.buffer.data(), tmp.data(), dspLength, outChannels, outChannels);
        G.buffer.swap(tmp);
    }
    if (G.volume != 1.0f)
        for (auto& x : G.buffer)
            x *= G.volume;
}

void System::Impl::fetch(Voice& v, int64_t first, int count, int channels, float* dst)
{
    Sound::Impl& s = *v.sound->m;
    bool loop = (v.mode & kModeLoopNormal) != 0;
    if (!s.isStream())
    {
        // Whole runs of frames at a time: the part before the start and past
        // the end is silence, or the sound again when it loops.
        const int64_t len = (int64_t)s.lengthFrames;
        const size_t frameFloats = (size_t)channels;
        int k = 0;
        while (k < count)
        {
            int64_t i = first + k;
            if (loop && len > 0)
                i = ((i % len) + len) % len;
            float* o = dst + (size_t)k * frameFloats;
            if (i < 0 || i >= len)
            {
                // Silence up to where the sound begins (or to the end).
                int run = i < 0 ? (int)std::min<int64_t>(-i, count - k) : count - k;
                std::fill(o, o + (size_t)run * frameFloats, 0.0f);
                k += run;
                continue;
            }
            int run = (int)std::min<int64_t>(len - i, count - k);
            memcpy(o, s.pcm.data() + (size_t)i * frameFloats, (size_t)run * frameFloats * sizeof(float));
            k += run;
        }
        return;
    }
    // A stream: keep the decoded frames from `first` on, decode what is
    // missing, rewind the decoder at its end when looping.
    s.streamLoop = loop;
    int64_t have = (int64_t)(s.streamBuffer.size() / (size_t)channels);
    int64_t drop = std::min(first - s.streamBase, have);
    if (drop > 0)
    {
        s.streamBuffer.erase(s.streamBuffer.begin(), s.streamBuffer.begin() + (long)(drop * channels));
        s.streamBase += drop;
        have -= drop;
    }
    const int64_t chunk = std::max<int64_t>(count, 1024);
    int emptyReads = 0;
    while (s.streamBase + have < first + count && s.streamEnd < 0)
    {
        size_t at = s.streamBuffer.size();
        s.streamBuffer.resize(at + (size_t)(chunk * channels));
        int64_t got = s.decoder->readFloat(s.streamBuffer.data() + at, chunk);
        got = std::max<int64_t>(got, 0);
        s.streamBuffer.resize(at + (size_t)(got * channels));
        have += got;
        if (got < chunk)
        {
            if (loop && (got > 0 || emptyReads == 0) && s.decoder->seek(0))
            {
                emptyReads += got == 0 ? 1 : 0;
                continue;
            }
            s.streamEnd = s.streamBase + have;
        }
    }
    for (int k = 0; k < count; ++k)
    {
        int64_t i = first + k - s.streamBase;
        float* o = dst + (size_t)k * (size_t)channels;
        if (i < 0 || i >= have)
            std::fill(o, o + channels, 0.0f);
        else
            memcpy(o, s.streamBuffer.data() + (size_t)i * (size_t)channels, (size_t)channels * sizeof(float));
    }
}

void System::Impl::mixVoice(Voice& v, float* buffer)
{
    if (v.paused || ((v.mode & kMode3D) && !v.have3DInputs))
        return;
    const uint64_t blockStart = clock, blockEnd = clock + dspLength;
    unsigned offset = 0, end = dspLength;
    if (v.startTick > blockStart)
    {
        if (v.startTick >= blockEnd)
            return;
        offset = (unsigned)(v.startTick - blockStart);
    }
    bool endsHere = false;
    if (v.endTick != 0 && v.endTick < blockEnd)
    {
        if (v.endTick <= blockStart + offset)
        {
            stopVoice(v);
            return;
        }
        end = (unsigned)(v.endTick - blockStart);
        endsHere = true;
    }
    unsigned frames = end - offset;
    const int C = outChannels;
    int S;
    const float* src;
    if (v.dspSource)
    {
        // A unit played as a sound: it writes over silence at the output rate.
        DSP::Impl& D = *v.dspSource->m;
        S = C;
        voiceScratch.assign((size_t)frames * (size_t)C, 0.0f);
        if (!D.bypass)
        {
            if (D.description.read)
                D.description.read(&D.state, zeros.data(), voiceScratch.data(), frames, C, C);
            else if (D.effect)
                D.effect->process(zeros.data(), voiceScratch.data(), frames, C, sampleRate);
        }
        src = voiceScratch.data();
        v.position += frames;
    }
    else
    {
        Sound::Impl& s = *v.sound->m;
        S = s.channels;
        double rate = (double)v.frequency / sampleRate * ((v.mode & kMode3D) ? v.dopplerRatio : 1.0);
        rate = std::min(rate, 16.0);
        double pos = v.position;
        // The interpolation reads two frames before each position and three
        // after it.
        int64_t first = (int64_t)std::floor(pos) - 2;
        int need = (int)(std::floor(pos + rate * frames) - (double)first) + 4;
        const float* f;
        if (!s.isStream() && first >= 0 && first + need <= (int64_t)s.lengthFrames)
            // The frames lie inside the sample: read them where they are.
            f = s.pcm.data() + (size_t)first * (size_t)S;
        else
        {
            fetchScratch.resize((size_t)need * (size_t)S);
            fetch(v, first, need, S, fetchScratch.data());
            f = fetchScratch.data();
        }
        voiceScratch.resize((size_t)frames * (size_t)S);
        float* o = voiceScratch.data();
        if (rate == 1.0 && pos == std::floor(pos))
            src = f + 2 * (size_t)S; // whole steps: the sample's own frames
        else
        {
            // Steps through the source with a whole index and a fraction.
            int64_t ip = (int64_t)std::floor(pos);
            double frac = pos - (double)ip;
            size_t base = (size_t)(ip - first);
            for (unsigned k = 0; k < frames; ++k)
            {
                const InterpolationWeights weights = LagrangeWeights((float)frac);
                const float* b = f + base * (size_t)S;
                if (S == 1)
                    o[k] = Interpolate(b, 1, weights);
                else
                    for (int c = 0; c < S; ++c)
                        o[(size_t)k * S + c] = Interpolate(b + c, S, weights);
                frac += rate;
                const int64_t whole = (int64_t)frac; // frac stays >= 0
                frac -= (double)whole;
                base += (size_t)whole;
            }
            src = o;
        }
        v.position = pos + rate * frames;
        // The end of a sound that does not loop.
        bool loop = (v.mode & kModeLoopNormal) != 0;
        if (!loop)
        {
            double length = s.isStream() ? (s.streamEnd >= 0 ? (double)s.streamEnd : -1.0) : (double)s.lengthFrames;
            if (length >= 0.0 && v.position >= length)
                endsHere = true;
        }
    }

    // Gains: volume, distance, pan (2D balance blended with the 3D pan by
    // the pan level; spread widens a 3D voice).
    float gain = v.mute ? 0.0f : v.volume;
    float pan = v.pan;
    if (v.mode & kMode3D)
    {
        gain *= v.distanceGain;
        float p3 = v.pan3D * (1.0f - v.spread / 360.0f);
        pan = v.pan * (1.0f - v.panLevel) + p3 * v.panLevel;
    }
    float target[16] = {};
    // Per source channel, its gain to its own output side: mono feeds every
    // output; stereo and more feed their channel modulo the outputs.
    auto balance = [&](int outChannel)
    {
        if (C < 2)
            return 1.0f;
        if (outChannel == 0)
            return std::min(1.0f, 1.0f - pan);
        if (outChannel == 1)
            return std::min(1.0f, 1.0f + pan);
        return 1.0f;
    };
    for (int c = 0; c < C && c < 16; ++c)
        target[c] = gain * balance(c);
    if (!v.started)
    {
        memcpy(v.lastGains, target, sizeof target);
        v.started = true;
    }
    float* out = buffer + (size_t)offset * (size_t)C;
    // The reverb send of a 3D voice: its own contribution, scaled.
    float send = 0.0f;
    if ((v.mode & kMode3D) && v.reverb.Room > -10000 && !reverbs.empty())
        send = std::pow(10.0f, (float)v.reverb.Room / 2000.0f);
    float* bus = sendBus.data() + (size_t)offset * (size_t)C;
    // A mono voice keeps one history channel (every output side takes the
    // same samples), others one per output channel.
    const int historyChannels = S == 1 ? 1 : C;
    if (v.historyChannels != historyChannels)
    {
        v.history.assign((size_t)8192 * (size_t)historyChannels, 0.0f);
        v.historyChannels = historyChannels;
        v.historyWrite = 0;
    }
    const size_t hf = v.history.size() / (size_t)v.historyChannels;
    const float step = frames > 1 ? 1.0f / (float)frames : 1.0f;
    // The voice's recent output, channel by channel, in at most two runs of
    // the ring.
    auto keepHistory = [&](int c, const float* x, int stride)
    {
        if (c >= v.historyChannels || !hf)
            return;
        const size_t hc = (size_t)v.historyChannels;
        size_t w = v.historyWrite;
        for (unsigned k = 0; k < frames;)
        {
            const unsigned run = (unsigned)std::min<size_t>(frames - k, hf - w);
            float* h = v.history.data() + w * hc + (size_t)c;
            const float* in = x + (size_t)k * (size_t)stride;
            for (unsigned j = 0; j < run; ++j)
                h[(size_t)j * hc] = gain * in[(size_t)j * (size_t)stride];
            k += run;
            w = (w + run) % hf;
        }
    };
    if (S == 1 && C == 2)
    {
        // The common case, mono into stereo: both sides in one pass.
        const float l0 = v.lastGains[0], r0 = v.lastGains[1];
        const float dl = (target[0] - l0) * step, dr = (target[1] - r0) * step;
        const float* x = src;
        for (unsigned k = 0; k < frames; ++k)
        {
            const float fk = (float)k, a = x[k];
            out[2 * k] += (l0 + dl * fk) * a;
            out[2 * k + 1] += (r0 + dr * fk) * a;
        }
        if (send > 0.0f)
            for (unsigned k = 0; k < frames; ++k)
            {
                const float fk = (float)k, a = send * x[k];
                bus[2 * k] += (l0 + dl * fk) * a;
                bus[2 * k + 1] += (r0 + dr * fk) * a;
            }
        keepHistory(0, x, 1);
    }
    else
        for (int c = 0; c < C; ++c)
        {
            // The source channel this output takes: mono feeds every output,
            // stereo its own side, more channels theirs modulo the outputs; a
            // mono output takes the mean of a stereo pair.
            const bool downmix = S == 2 && C == 1;
            const int from = S == 1 ? 0 : (c < S ? c : (S == 2 ? -1 : c % S));
            if (from < 0)
                continue;
            const float g0 = c < 16 ? v.lastGains[c] : gain;
            const float dg = c < 16 ? (target[c] - v.lastGains[c]) * step : 0.0f;
            float* o = out + c;
            const float* x = src + from;
            if (downmix)
                for (unsigned k = 0; k < frames; ++k)
                    o[(size_t)k * C] += (g0 + dg * (float)k) * 0.5f * (x[2 * k] + x[2 * k + 1]);
            else
                for (unsigned k = 0; k < frames; ++k)
                    o[(size_t)k * C] += (g0 + dg * (float)k) * x[(size_t)k * S];
            if (send > 0.0f)
                for (unsigned k = 0; k < frames; ++k)
                    bus[(size_t)k * C + c] += send * (g0 + dg * (float)k) * x[(size_t)k * S];
            keepHistory(c, x, S);
        }
    if (hf)
        v.historyWrite = (v.historyWrite + frames) % hf;
    memcpy(v.lastGains, target, sizeof target);
    if (endsHere)
        stopVoice(v);
}

} // namespace AudioKit
