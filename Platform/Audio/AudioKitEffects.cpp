// The audio kit's built-in effects and its reverb.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Audio/AudioKitInternal.h"

namespace AudioKit
{

namespace
{

// Turns hundredths of a decibel into a linear gain: 0 gives 1, -2000 gives 0.1. At -10000 and
// below the result is exactly 0, which lets ReverbEngine::process test for silence.
float MilliBels(float mB)
{
    return mB <= -10000.0f ? 0.0f : std::pow(10.0f, mB / 2000.0f);
}

// One row per parameter. The constructor of EffectBase takes def without clamping it, so it has to
// lie between min and max.
struct ParameterTable
{
    float min, max, def;
};

// Parameters are kept as given and clamped to the unit's range when used.
template <int N> struct EffectBase : BuiltinEffect
{
    float p[N];
    // Points to a table of at least N rows that must outlive the effect; the tables in this
    // namespace are constants.
    const ParameterTable* table;
    explicit EffectBase(const ParameterTable* t) : table(t)
    {
        for (int i = 0; i < N; ++i)
            p[i] = t[i].def;
    }
    int parameterCount() const override { return N; }
    float defaultParameter(int index) const override { return table[index].def; }
    // The index is not checked here: DSP::setParameter has compared it with the parameter count
    // before calling.
    void setParameter(int index, float value) override
    {
        p[index] = std::max(table[index].min, std::min(value, table[index].max));
        changed = true;
    }
    // Starts true so that the first block derives its coefficients. Effects that read p directly
    // in each block ignore it.
    bool changed = true;
};

// RBJ biquad low- and high-pass, cutoff and resonance (Q).
struct Biquad
{
    // Until design() runs, these coefficients pass the input through unchanged.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // Filter memory per channel. It survives design(), so a parameter change in mid-sound goes on
    // from the current state.
    float z1[16] = {}, z2[16] = {};
    void design(bool high, float cutoff, float q, int rate)
    {
        // Keeps the cutoff below half the sample rate, where the formulas stop working: 22000 Hz
        // at a rate of 44100 becomes 21609 Hz.
        float f = std::min(cutoff, 0.49f * rate);
        double w = 2.0 * M_PI * f / rate, cw = std::cos(w), alpha = std::sin(w) / (2.0 * std::max(q, 0.01f));
        double a0 = 1.0 + alpha;
        // For a constant input, b0 + b1 + b2 comes to 0 in the high-pass, which blocks it, and to
        // 1 + a1 + a2 in the low-pass, which passes it at gain 1.
        if (high)
        {
            b0 = (float)((1.0 + cw) / 2.0 / a0);
            b1 = (float)(-(1.0 + cw) / a0);
        }
        else
        {
            b0 = (float)((1.0 - cw) / 2.0 / a0);
            b1 = (float)((1.0 - cw) / a0);
        }
        b2 = b0;
        // All coefficients are divided by a0, so run() needs no division per sample.
        a1 = (float)(-2.0 * cw / a0);
        a2 = (float)((1.0 - alpha) / a0);
    }
    // A transposed direct form II filter with two stored values per channel. The channel bound of
    // 16 matches the size of z1 and z2.
    void run(const float* in, float* out, unsigned frames, int channels)
    {
        for (unsigned k = 0; k < frames; ++k)
            for (int c = 0; c < channels && c < 16; ++c)
            {
                float x = in[(size_t)k * channels + c];
                float y = b0 * x + z1[c];
                // Uses z2 from the previous frame, so it must come before z2 is updated.
                z1[c] = b1 * x - a1 * y + z2[c];
                z2[c] = b2 * x - a2 * y;
                out[(size_t)k * channels + c] = y;
            }
    }
};

const ParameterTable kLowPassTable[] = {{10, 22000, 5000}, {1, 10, 1}};
const ParameterTable kHighPassTable[] = {{10, 22000, 5000}, {1, 10, 1}};

struct PassFilter : EffectBase<2>
{
    bool high;
    Biquad bq;
    int designedRate = 0;
    PassFilter(bool h) : EffectBase<2>(h ? kHighPassTable : kLowPassTable), high(h) {}
    void process(const float* in, float* out, unsigned frames, int channels, int rate) override
    {
        // The design needs trigonometry, so it is redone just when a parameter or the sample rate
        // has changed.
        if (changed || designedRate != rate)
        {
            bq.design(high, p[0], p[1], rate);
            designedRate = rate;
            changed = false;
        }
        bq.run(in, out, frames, channels);
    }
};

// Echo: delay (ms), decay, (max channels), dry, wet. The delay line holds the
// echo; each pass feeds back at the decay ratio.
const ParameterTable kEchoTable[] = {{10, 5000, 500}, {0, 1, 0.5f}, {0, 16, 0}, {0, 1, 1}, {0, 1, 1}};
struct Echo : EffectBase<5>
{
    std::vector<float> line;
    size_t length = 0, cursor = 0;
    int lineChannels = 0;
    Echo() : EffectBase<5>(kEchoTable) {}
    void process(const float* in, float* out, unsigned frames, int channels, int rate) override
    {
        // 500 ms at 44100 Hz gives 22050 frames. The minimum of 1 keeps the modulo on the cursor
        // defined.
        size_t want = std::max<size_t>(1, (size_t)std::lround(p[0] * rate / 1000.0));
        // A new delay or channel count changes the layout of the line, so it is cleared and the
        // echoes in flight are dropped.
        if (want != length || channels != lineChannels)
        {
            length = want;
            lineChannels = channels;
            line.assign(length * (size_t)channels, 0.0f);
            cursor = 0;
        }
        float decay = p[1], dry = p[3], wet = p[4];
        for (unsigned k = 0; k < frames; ++k)
        {
            for (int c = 0; c < channels; ++c)
            {
                float x = in[(size_t)k * channels + c];
                // This slot was written length frames ago, so it holds the delayed signal until it
                // is overwritten below.
                float& slot = line[cursor * (size_t)channels + (size_t)c];
                float echo = slot;
                // With a decay of 0.5, a single sample of 1 comes back as 1, then 0.5, then 0.25,
                // one delay apart.
                slot = x + echo * decay;
                out[(size_t)k * channels + c] = dry * x + wet * echo;
            }
            cursor = (cursor + 1) % length;
        }
    }
};

const ParameterTable kDistortionTable[] = {{0, 1, 0.5f}};
struct Distortion : EffectBase<1>
{
    Distortion() : EffectBase<1>(kDistortionTable) {}
    void process(const float* in, float* out, unsigned frames, int channels, int) override
    {
        // Held below 1 because the next line divides by 1 - level.
        float level = std::min(p[0], 0.999f);
        float k = 2.0f * level / (1.0f - level);
        for (size_t i = 0; i < (size_t)frames * (size_t)channels; ++i)
        {
            float x = in[i];
            // A soft curve that keeps 0 and ±1 in place and lifts what lies between. At level 0.5,
            // k is 2 and an input of 0.5 becomes 1.5 / 2 = 0.75. At level 0 the signal is
            // unchanged.
            out[i] = (1.0f + k) * x / (1.0f + k * std::fabs(x));
        }
    }
};

// Chorus: dry, three wet taps on LFOs a third of a cycle apart, delay (ms),
// rate (Hz), depth, feedback.
const ParameterTable kChorusTable[] = {{0, 1, 0.5f},    {0, 1, 0.5f},  {0, 1, 0.5f},  {0, 1, 0.5f},
                                       {0.1f, 100, 40}, {0, 20, 0.8f}, {0, 1, 0.03f}, {0, 1, 0}};
struct Chorus : EffectBase<8>
{
    std::vector<float> line;
    size_t length = 0, cursor = 0;
    int lineChannels = 0;
    double phase = 0.0;
    Chorus() : EffectBase<8>(kChorusTable) {}
    void process(const float* in, float* out, unsigned frames, int channels, int rate) override
    {
        // The longest delay of 100 ms at full depth reaches 200 ms, or 8820 frames at 44100 Hz.
        // The 4 extra frames leave room for interpolation.
        size_t want = (size_t)(0.2 * rate) + 4; // twice the longest delay
        if (want != length || channels != lineChannels)
        {
            length = want;
            lineChannels = channels;
            line.assign(length * (size_t)channels, 0.0f);
            cursor = 0;
        }
        double centre = p[4] * rate / 1000.0;
        for (unsigned k = 0; k < frames; ++k)
        {
            for (int c = 0; c < channels; ++c)
            {
                float x = in[(size_t)k * channels + c];
                float y = p[0] * x;
                float fb = 0.0f;
                for (int tap = 0; tap < 3; ++tap)
                {
                    double lfo = std::sin(2.0 * M_PI * (phase + tap / 3.0));
                    // Depth scales the swing around the centre: 40 ms at 44100 Hz is 1764 frames,
                    // and a depth of 0.03 moves it by about 53 either way. Under one frame, the
                    // interpolation would mix in the cursor's slot, which still holds the oldest
                    // sample.
                    double d = std::max(1.0, centre * (1.0 + p[6] * lfo));
                    double readPos = (double)cursor - d;
                    // The position must be positive before the cast to size_t.
                    while (readPos < 0)
                        readPos += (double)length;
                    size_t i0 = (size_t)readPos % length, i1 = (i0 + 1) % length;
                    float t = (float)(readPos - std::floor(readPos));
                    float s = line[i0 * channels + c] * (1.0f - t) + line[i1 * channels + c] * t;
                    y += p[1 + tap] * s;
                    fb += s;
                }
                // Written after the taps are read. The feedback is the mean of the three taps,
                // before their wet levels.
                line[cursor * (size_t)channels + (size_t)c] = x + p[7] * fb / 3.0f;
                out[(size_t)k * channels + c] = y;
            }
            cursor = (cursor + 1) % length;
            // The phase counts cycles and moves once per frame, so all channels sweep together.
            // Wrapping it keeps the sine's argument small.
            phase += p[5] / rate;
            if (phase >= 1.0)
                phase -= 1.0;
        }
    }
};

} // namespace

// The reverb: a pre-delay line, an early reflection tap, eight damped comb
// filters in parallel and four all-passes in series (per output side), with
// comb feedback from the decay time and damping from the HF ratio.
struct ReverbEngine::State
{
    static constexpr int kCombs = 8, kAllpasses = 4;
    // Zero matches no real format, so the first process call builds the lines.
    int rate = 0, channels = 0;
    std::vector<float> pre;
    size_t preLength = 1, preCursor = 0;
    size_t reflectionTap = 0, lateTap = 0;
    struct Comb
    {
        std::vector<float> line;
        size_t cursor = 0;
        // store is the low-pass memory inside the comb's feedback loop.
        float store = 0.0f, feedback = 0.0f;
    };
    struct Allpass
    {
        std::vector<float> line;
        size_t cursor = 0;
    };
    std::vector<Comb> combs;        // kCombs per side
    std::vector<Allpass> allpasses; // kAllpasses per side
    float damp = 0.2f, room = 0.0f, reflections = 0.0f, late = 0.0f, diffusion = 0.5f, hfCut = 1.0f;
    float hfState[16] = {};
    bool dirty = true;
};

ReverbEngine::ReverbEngine() : state(new State()) {}
// Defined here, where State is complete, because the unique_ptr's deleter needs the full type.
ReverbEngine::~ReverbEngine() = default;

void ReverbEngine::setProperties(const ReverbProperties& p, float)
{
    properties = p;
    state->dirty = true;
}

// Both sides are fed by the same mono signal and differ just in their line lengths, which makes
// the left and right tails differ. The lines keep their content between calls, so the sound must
// arrive as consecutive blocks.
void ReverbEngine::process(const float* in, float* out, unsigned frames, int channels, int rate, float weight)
{
    State& s = *state;
    // Line lengths in frames at 44100 Hz, scaled to the actual rate below.
    static const int kCombTuning[State::kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllpassTuning[State::kAllpasses] = {556, 441, 341, 225};
    int sides = std::min(channels, 2);
    if (s.rate != rate || s.channels != channels)
    {
        s.rate = rate;
        s.channels = channels;
        // Room for 0.4 seconds of delay. The extra slot lets the longest tap stay apart from the
        // sample being written.
        s.preLength = (size_t)(0.4 * rate) + 1;
        s.pre.assign(s.preLength, 0.0f);
        s.preCursor = 0;
        double density = std::max(0.1f, properties.Density / 100.0f);
        s.combs.assign((size_t)(State::kCombs * sides), State::Comb());
        s.allpasses.assign((size_t)(State::kAllpasses * sides), State::Allpass());
        for (int side = 0; side < sides; ++side)
        {
            // The second side's lines are 23 frames longer at 44100 Hz: 1139 instead of 1116 for
            // the first comb at full density. The lower limits keep each line non-empty, as the
            // cursors wrap by its size.
            for (int i = 0; i < State::kCombs; ++i)
                s.combs[(size_t)(side * State::kCombs + i)].line.assign(
                    (size_t)std::max(8.0, (kCombTuning[i] + 23 * side) * rate / 44100.0 * density), 0.0f);
            for (int i = 0; i < State::kAllpasses; ++i)
                s.allpasses[(size_t)(side * State::kAllpasses + i)].line.assign(
                    (size_t)std::max(4.0, (kAllpassTuning[i] + 23 * side) * rate / 44100.0), 0.0f);
        }
        // The comb feedback depends on the line lengths, so it has to be worked out again.
        s.dirty = true;
    }
    if (s.dirty)
    {
        const ReverbProperties& p = properties;
        float decay = std::max(0.1f, p.DecayTime);
        // Chosen so that a comb falls by 60 dB in the decay time whatever its length. For 1116
        // frames at 44100 Hz and 1 second, the feedback is about 0.84, and some 39.5 passes bring
        // it to 0.001.
        for (auto& c : s.combs)
            c.feedback = (float)std::pow(10.0, -3.0 * (double)c.line.size() / (decay * rate));
        // A lower HF ratio damps more: 1 gives 0.2 and 0.5 gives 0.6. Ratios above 1 count as 1,
        // and the cap of 0.9 keeps some signal flowing.
        s.damp = std::max(0.0f, std::min(0.9f, 1.0f - std::min(p.DecayHFRatio, 1.0f) * 0.8f));
        s.room = MilliBels((float)p.Room);
        s.hfCut = MilliBels((float)p.RoomHF);
        s.reflections = MilliBels((float)p.Reflections);
        s.late = MilliBels((float)p.Reverb) * 0.25f;
        s.diffusion = 0.3f + 0.4f * std::max(0.0f, std::min(p.Diffusion, 100.0f)) / 100.0f;
        // Delays beyond the pre-delay line are cut to its last slot. The late tap adds both
        // delays, as the reverb delay counts from the first reflection.
        s.reflectionTap = (size_t)std::min<double>(s.preLength - 1, std::max(0.0f, p.ReflectionsDelay) * rate);
        s.lateTap = (size_t)std::min<double>(
            s.preLength - 1, (std::max(0.0f, p.ReflectionsDelay) + std::max(0.0f, p.ReverbDelay)) * rate);
        s.dirty = false;
    }
    // Nothing is added to out, and the delay lines stand still until a later call goes on with
    // them.
    if (s.room <= 0.0f || weight <= 0.0f)
        return;
    float hfCoeff = 1.0f - s.hfCut; // a one-pole low-pass: RoomHF darkens the input
    for (unsigned k = 0; k < frames; ++k)
    {
        float mono = 0.0f;
        for (int c = 0; c < channels; ++c)
            mono += in[(size_t)k * channels + c];
        mono /= (float)channels;
        // With hfCut at 1 the factor is 1 and the input passes unfiltered. With hfCut at 0 it is
        // 0.05, so even the strongest setting lets the filter follow its input.
        s.hfState[0] += (1.0f - hfCoeff * 0.95f) * (mono - s.hfState[0]);
        float x = s.hfState[0] * s.room;
        s.pre[s.preCursor] = x;
        // The current sample is already stored, so a tap of 0 reads it without delay. Adding
        // preLength first keeps the unsigned subtraction from wrapping.
        float early = s.pre[(s.preCursor + s.preLength - s.reflectionTap) % s.preLength] * s.reflections;
        float lateIn = s.pre[(s.preCursor + s.preLength - s.lateTap) % s.preLength];
        s.preCursor = (s.preCursor + 1) % s.preLength;
        for (int side = 0; side < sides; ++side)
        {
            float acc = 0.0f;
            for (int i = 0; i < State::kCombs; ++i)
            {
                auto& c = s.combs[(size_t)(side * State::kCombs + i)];
                float y = c.line[c.cursor];
                // The low-pass sits in the feedback path, so high frequencies lose more on each
                // pass and fade sooner than low ones.
                c.store = y * (1.0f - s.damp) + c.store * s.damp;
                c.line[c.cursor] = lateIn + c.store * c.feedback;
                c.cursor = (c.cursor + 1) % c.line.size();
                acc += y;
            }
            acc *= 1.0f / State::kCombs;
            // Each all-pass takes the previous one's output through acc, thickening the echoes of
            // the combs.
            for (int i = 0; i < State::kAllpasses; ++i)
            {
                auto& a = s.allpasses[(size_t)(side * State::kAllpasses + i)];
                float b = a.line[a.cursor];
                float y = -acc + b;
                a.line[a.cursor] = acc + b * s.diffusion;
                a.cursor = (a.cursor + 1) % a.line.size();
                acc = y;
            }
            // The early reflection is the same on both sides. Even channels get side 0 and odd
            // channels side 1.
            float wet = (early + acc * s.late) * weight;
            if (channels == 1)
                out[k] += wet;
            else
                for (int c = side; c < channels; c += 2)
                    out[(size_t)k * channels + c] += wet;
        }
    }
}

namespace
{
// The reverb unit: parameters 0..13 (dry level, room, room HF, decay time,
// decay HF ratio, reflections, reflect delay, reverb, reverb delay,
// diffusion, density, HF reference, room LF, LF reference).
const ParameterTable kReverbTable[] = {{-10000, 0, 0},   {-10000, 0, -10000},    {-10000, 0, 0},   {0.1f, 20, 1},
                                       {0.1f, 2, 0.5f},  {-10000, 1000, -10000}, {0, 0.3f, 0.02f}, {-10000, 2000, 0},
                                       {0, 0.1f, 0.04f}, {0, 100, 100},          {0, 100, 100},    {20, 20000, 5000},
                                       {-10000, 0, 0},   {20, 1000, 250}};
// By default the dry level is 0 mB and the room is -10000 mB, so a new unit passes its input
// through with no reverb until parameter 1 is raised.
struct ReverbUnit : EffectBase<14>
{
    ReverbEngine engine;
    ReverbUnit() : EffectBase<14>(kReverbTable) {}
    void process(const float* in, float* out, unsigned frames, int channels, int rate) override
    {
        if (changed)
        {
            ReverbProperties r{};
            // Levels that are whole numbers in ReverbProperties lose their fraction here.
            r.Room = (int)p[1];
            r.RoomHF = (int)p[2];
            r.DecayTime = p[3];
            r.DecayHFRatio = p[4];
            r.Reflections = (int)p[5];
            r.ReflectionsDelay = p[6];
            r.Reverb = (int)p[7];
            r.ReverbDelay = p[8];
            r.Diffusion = p[9];
            r.Density = p[10];
            r.HFReference = p[11];
            r.RoomLF = (int)p[12];
            r.LFReference = p[13];
            engine.setProperties(r, p[0]);
            changed = false;
        }
        float dry = MilliBels(p[0]);
        if (p[0] >= 0.0f)
            dry = 1.0f;
        // Assigns rather than adds, so it must run before the engine, which adds its reverb on
        // top. The engine reads in after this loop, so with a dry gain other than 1, in and out
        // must be separate buffers.
        for (size_t i = 0; i < (size_t)frames * (size_t)channels; ++i)
            out[i] = in[i] * dry;
        engine.process(in, out, frames, channels, rate, 1.0f);
    }
};
} // namespace

// Each call makes a new effect with its own delay lines and filter memory, so units of one type do
// not disturb each other. For an unknown type, createDSPByType turns the null into
// kErrUnsupported.
std::unique_ptr<BuiltinEffect> CreateBuiltinEffect(int type)
{
    switch (type)
    {
    case kDSPTypeLowPass:
        return std::make_unique<PassFilter>(false);
    case kDSPTypeHighPass:
        return std::make_unique<PassFilter>(true);
    case kDSPTypeEcho:
        return std::make_unique<Echo>();
    case kDSPTypeDistortion:
        return std::make_unique<Distortion>();
    case kDSPTypeChorus:
        return std::make_unique<Chorus>();
    case kDSPTypeSFXReverb:
        return std::make_unique<ReverbUnit>();
    default:
        return nullptr;
    }
}

} // namespace AudioKit
