#pragma once

// Inside of the audio kit: decoders, sounds, voices, groups and units. Only
// the kit's own sources include this.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "Platform/Audio/AudioKit.h"

namespace AudioKit
{

// Counts a kit call and answers the fault hook: a non-zero result means the
// call must fail with it and do nothing.
Result EnterCall();
#define AUDIOKIT_ENTER()                                                                                               \
    do                                                                                                                 \
    {                                                                                                                  \
        Result faultResult_ = ::AudioKit::EnterCall();                                                                 \
        if (faultResult_ != kOK)                                                                                       \
            return faultResult_;                                                                                       \
    } while (0)

void* KitAlloc(size_t bytes);
void KitFree(void* ptr);

// Bytes a decoder reads: memory, a file region, or the engine's callbacks.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Bytes in all (-1 unknown).
    virtual int64_t size() const = 0;
    // Reads up to `bytes`; `result` gets kErrFileEOF at the end, kErrNotReady
    // when the engine's source has no bytes yet.
    virtual size_t read(void* dst, size_t bytes, Result* result) = 0;
    virtual bool seek(int64_t position) = 0;
    virtual int64_t tell() const = 0;
};

// Opens the bytes a sound is created from. `error` gets the failure.
std::unique_ptr<ByteSource> OpenMemorySource(const void* data, size_t size, bool copy);
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path, uint64_t offset, uint64_t length, Result* error);
std::unique_ptr<ByteSource> OpenCallbackSource(const char* name, const CreateSoundExInfo& info, Result* error);

// Decodes a sound's bytes to PCM frames.
class Decoder
{
public:
    virtual ~Decoder() = default;
    int type = kTypeUnknown;
    int format = kFormatPCM16; // the native format of a decoded sample
    int channels = 0;
    int sampleRate = 0;
    int64_t frames = -1; // -1 unknown
    // Frames read (0 at the end); interleaved floats in -1..1.
    virtual int64_t readFloat(float* dst, int64_t frames) = 0;
    // Frames read in the native format (BytesPerSample(format) × channels
    // per frame).
    virtual int64_t readNative(void* dst, int64_t frames);
    virtual bool seek(int64_t frame) = 0;
};

// Picks the decoder by the suggested type, else by the first bytes.
std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<ByteSource> source, int suggestedType, Result* error);
// Raw PCM of the given format.
std::unique_ptr<Decoder> OpenRawDecoder(std::unique_ptr<ByteSource> source, int format, int channels, int rate);

// Native PCM to float and back; float to integer saturates at the format's
// range, so +1.0 stays the largest positive value.
void NativeToFloat(const void* src, int format, size_t count, float* dst);
void FloatToNative(const float* src, int format, size_t count, void* dst);

// A real-time playback device and its mixer thread: the thread calls `mix`
// for each block (frames of the DSP buffer length, interleaved) and writes
// it to the device, never more than the ring of `blocks` buffers ahead of
// real time.
class DeviceOutput
{
public:
    // Null with `error` set when the device does not open or refuses the
    // format (float samples at `sampleRate`, `channels` interleaved).
    static std::unique_ptr<DeviceOutput> Open(const std::string& name, int channels, int sampleRate,
                                              unsigned blockFrames, int blocks, std::string* error);
    ~DeviceOutput();
    void start(std::function<void(float*)> mix);
    // Ends the mixer thread and drops what the device still holds.
    void stop();
    bool onMixerThread() const;
    // The device failed for good (alsa-lib's reason in `reason`); the
    // thread goes on mixing, unheard.
    bool writeFailed(std::string* reason) const;

private:
    DeviceOutput();
    struct State;
    std::unique_ptr<State> m;
};

// A real-time capture device: mono float samples at the rate asked for,
// read without waiting.
class DeviceInput
{
public:
    static std::unique_ptr<DeviceInput> Open(const std::string& name, int sampleRate, std::string* error);
    ~DeviceInput();
    // Frames read into `dst` (at most `frames`; 0 when none are waiting).
    size_t read(float* dst, size_t frames);

private:
    DeviceInput() = default;
    void* m_PCM = nullptr;
};

struct Sound::Impl
{
    System* system = nullptr;
    uint32_t mode = 0;
    int type = kTypeUnknown;
    int format = kFormatPCM16;
    int channels = 0;
    int bits = 16;
    float frequency = 44100.0f;
    uint64_t lengthFrames = 0;
    void* userData = nullptr;

    // A sample: native bytes (what lock hands out) and their float mirror
    // (what the mixer reads).
    std::vector<uint8_t> native;
    std::vector<float> pcm;
    bool locked = false;

    // A stream or a user-fed sound: decodes as it plays, one playback at a
    // time. streamBuffer holds frames [streamBase, streamBase + count) of the
    // unwrapped timeline; a looping stream rewinds its decoder at the end.
    std::unique_ptr<Decoder> decoder;
    SoundPCMReadCallback pcmRead = nullptr;
    SoundPCMSetPosCallback pcmSetPos = nullptr;
    std::vector<float> streamBuffer;
    std::vector<uint8_t> userScratch;
    int64_t streamBase = 0;
    int64_t streamDecoded = 0; // unwrapped frames decoded so far
    int64_t streamEnd = -1;    // unwrapped frame where a non-looping stream ends
    bool streamLoop = false;
    uint32_t streamOwner = 0; // handle of the channel that plays it

    bool isStream() const { return (mode & kModeCreateStream) != 0; }
};

struct Voice
{
    uint32_t generation = 1;
    bool inUse = false;
    Sound* sound = nullptr;
    DSP* dspSource = nullptr;
    ChannelGroup* group = nullptr;
    bool paused = false;
    bool mute = false;
    float volume = 1.0f;
    float frequency = 44100.0f;
    float pan = 0.0f;
    int priority = 128;
    uint32_t mode = kModeLoopOff | kMode2D;
    int loopCount = -1;
    double position = 0.0; // source frames on the unwrapped timeline
    uint64_t startTick = 0, endTick = 0;
    Vector position3D{0, 0, 0}, velocity3D{0, 0, 0};
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    Vector coneOrientation{0, 0, 1};
    float spread = 0.0f, panLevel = 1.0f, dopplerLevel = 1.0f;
    ReverbChannelProperties reverb{0, 0, 0, nullptr};
    void* userData = nullptr;
    // Taken at update under the kit's lock: what the mixer uses. A 3D voice
    // stays silent until an update has taken its inputs.
    bool have3DInputs = false;
    float distanceGain = 1.0f;
    float dopplerRatio = 1.0f;
    float pan3D = 0.0f;
    bool gainsValid = false;
    float lastGains[16] = {};
    bool started = false; // the first block played (no ramp before it)
    // The channel's recent output (getWaveData, getSpectrum).
    std::vector<float> history;
    size_t historyWrite = 0;
    int historyChannels = 0;
};

struct ChannelGroup::Impl
{
    System* system = nullptr;
    std::string name;
    float volume = 1.0f;
    ChannelGroup* parent = nullptr;
    std::vector<ChannelGroup*> children;
    std::vector<DSP*> chain; // input end first
    DSP* head = nullptr;
    bool isMaster = false;
    std::vector<float> buffer;
    // The master group's recent output (getWaveData, getSpectrum).
    std::vector<float> history;
    size_t historyWrite = 0;
};

struct BuiltinEffect;

struct DSP::Impl
{
    System* system = nullptr;
    int type = kDSPTypeUnknown;
    DSPDescription description{};
    std::unique_ptr<BuiltinEffect> effect;
    std::vector<float> parameters;
    bool bypass = false;
    void* userData = nullptr;
    ChannelGroup* owner = nullptr;  // the group whose chain holds it
    ChannelGroup* headOf = nullptr; // the group it is the head of
    uint32_t playingChannel = 0;    // a channel that plays it as a sound
    DSPState state{};
};

// The kit's built-in effects (low-pass, high-pass, echo, distortion, chorus,
// reverb): parameters by index, processing in blocks.
struct BuiltinEffect
{
    virtual ~BuiltinEffect() = default;
    virtual int parameterCount() const = 0;
    virtual float defaultParameter(int index) const = 0;
    virtual void setParameter(int index, float value) = 0;
    virtual void process(const float* in, float* out, unsigned frames, int channels, int sampleRate) = 0;
};
std::unique_ptr<BuiltinEffect> CreateBuiltinEffect(int type);

// The 3D reverb shared by reverb zones and the reverb unit.
struct ReverbEngine
{
    ReverbEngine();
    ~ReverbEngine();
    void setProperties(const ReverbProperties& properties, float dryLevelMB);
    // Adds the reverb of `in` (mono or more channels) to `out` at `weight`;
    // `out` keeps its content.
    void process(const float* in, float* out, unsigned frames, int channels, int sampleRate, float weight);
    struct State;
    std::unique_ptr<State> state;
    ReverbProperties properties{};
};

struct Reverb::Impl
{
    System* system = nullptr;
    bool active = true;
    Vector position{0, 0, 0};
    float minDistance = 0.0f, maxDistance = 0.0f;
    ReverbProperties properties{};
    ReverbEngine engine;
};


// Writes the value through an out-parameter the caller may leave null.
template <typename T, typename V>
void PutIfAsked(T* out, const V& value)
{
    if (out)
        *out = value;
}

// Writes the value through an out-parameter the call needs: a null one is
// an invalid parameter.
template <typename T, typename V>
Result PutRequired(T* out, const V& value)
{
    if (!out)
        return kErrInvalidParam;
    *out = value;
    return kOK;
}

// The record drivers (AudioKit.cpp): set by a program or read from the
// environment; read and changed under g_ConfigMutex.
struct RecordDriverEntry
{
    std::string name, wavPath, devicePath;
    RecordDriverConfig config;
};
extern std::mutex g_ConfigMutex;
extern std::vector<RecordDriverEntry> g_RecordDrivers;
// The record drivers in force. Called with g_ConfigMutex held.
const std::vector<RecordDriverEntry>& RecordDrivers();

// Incremental 16-bit WAV writing; the header sizes are patched at close.
// The offline output's samples: one run of memory that grows by remapping
// its pages rather than by copying them, so the block that crosses a
// growth step costs what any block costs (a vector's doubling copied
// everything rendered so far, tens of megabytes in a long headless run).
class OfflineSamples
{
public:
    OfflineSamples() = default;
    ~OfflineSamples()
    {
        if (m_Data)
            munmap(m_Data, m_Bytes);
    }
    OfflineSamples(const OfflineSamples&) = delete;
    OfflineSamples& operator=(const OfflineSamples&) = delete;

    const float* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    void clear() { m_Size = 0; }
    // Appends the samples; false (nothing appended) when no memory is left.
    bool append(const float* samples, size_t count)
    {
        if (count == 0)
            return true;
        if ((m_Size + count) * sizeof(float) > m_Bytes && !grow((m_Size + count) * sizeof(float)))
            return false;
        memcpy(m_Data + m_Size, samples, count * sizeof(float));
        m_Size += count;
        return true;
    }

private:
    bool grow(size_t needed)
    {
        size_t bytes = m_Bytes ? m_Bytes : size_t(1) << 20;
        while (bytes < needed)
            bytes *= 2;
        void* moved = m_Data ? mremap(m_Data, m_Bytes, bytes, MREMAP_MAYMOVE)
                             : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (moved == MAP_FAILED)
            return false;
        m_Data = static_cast<float*>(moved);
        m_Bytes = bytes;
        return true;
    }

    float* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Bytes = 0;
};

struct WavStream
{
    FILE* file = nullptr;
    uint64_t frames = 0;
    int channels = 2, rate = 44100;
    bool open(const std::string& path, int ch, int sr)
    {
        file = fopen(path.c_str(), "wb");
        if (!file)
            return false;
        channels = ch;
        rate = sr;
        frames = 0;
        uint8_t header[44] = {};
        fwrite(header, 1, sizeof header, file);
        return true;
    }
    void write(const float* s, size_t n)
    {
        if (!file)
            return;
        std::vector<int16_t> out(n * (size_t)channels);
        FloatToNative(s, kFormatPCM16, out.size(), out.data());
        fwrite(out.data(), 2, out.size(), file);
        frames += n;
        patchHeader();
    }
    // The header always tells the frames written so far, so a process that
    // ends without closing the output still leaves a whole file.
    void patchHeader();
    void close();
};

struct Recording
{
    bool active = false;
    Sound* sound = nullptr;
    bool loop = false;
    std::vector<float> source; // the driver's samples, mono
    std::unique_ptr<DeviceInput> input; // or its capture device
    std::vector<float> inputScratch;
    int sourceRate = 44100;
    double sourcePos = 0.0;
    uint64_t writePos = 0; // frames written into the sound
};

inline uint32_t MakeHandle(uint32_t generation, size_t index)
{
    return generation << 12 | (uint32_t)(index + 1);
}

// The system's state: its outputs, its objects and its voices.
struct System::Impl
{
    std::recursive_mutex lock;
    System* self = nullptr;
    bool initialized = false;
    int output = kOutputAutoDetect;
    int driver = 0;
    OutputDriverConfig drivers;
    std::string wavPath;
    std::string devicePath;
    std::unique_ptr<DeviceOutput> device;
    std::string deviceError;
    std::string configError; // why the environment's output was not taken
    bool mixing = false; // inside a block: the mix's units and callbacks run
    int speakerMode = kSpeakerStereo;
    unsigned dspLength = 1024;
    int dspBuffers = 4;
    unsigned streamBufferSize = 16384, streamBufferUnit = kTimeUnitRawBytes;
    int sampleRate = 44100;
    bool sampleRateSet = false; // set by the engine: the driver's rate does not replace it
    int softwareFormat = kFormatPCMFloat;
    int outChannels = 2;
    int maxInputChannels = 6;
    SystemCallback callback = nullptr;
    RolloffCallback rolloff = nullptr;
    ChannelEndCallback channelEnd = nullptr;
    // Channels that ended by themselves or were taken by the kit since the
    // last update, with the user data they had: System::update reports them.
    struct EndedChannel
    {
        uint32_t handle;
        void* userData;
    };
    std::vector<EndedChannel> endedChannels;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    Vector listenerPos{0, 0, 0}, listenerVel{0, 0, 0}, listenerFwd{0, 0, 1}, listenerUp{0, 1, 0};
    uint64_t clock = 0;
    double updateSeconds = 1.0 / 60.0;
    double pendingFrames = 0.0;

    ChannelGroup* master = nullptr;
    std::vector<ChannelGroup*> groups;
    std::vector<Sound*> sounds;
    std::vector<DSP*> dsps;
    std::vector<Reverb*> reverbs;
    std::vector<Voice> voices;

    OfflineSamples offline;
    size_t offlineCap = 44100 * 600;
    WavStream wav;
    std::vector<Recording> recordings;

    // Block scratch.
    std::vector<float> fetchScratch, voiceScratch, dspScratch, sendBus, zeros, blockScratch;

    Voice* voice(uint32_t handle)
    {
        size_t index = (handle & 0xfff);
        if (index == 0 || index > voices.size())
            return nullptr;
        Voice& v = voices[index - 1];
        if (!v.inUse || MakeHandle(v.generation, index - 1) != handle)
            return nullptr;
        return &v;
    }
    uint32_t handleOf(const Voice& v) const { return MakeHandle(v.generation, (size_t)(&v - voices.data())); }

    // Ends a voice; unless the caller stopped it (`reported` false), a voice
    // with user data is kept for the end callback of the next update.
    void stopVoice(Voice& v, bool reported = true)
    {
        if (!v.inUse)
            return;
        if (reported && v.userData && channelEnd)
            endedChannels.push_back({handleOf(v), v.userData});
        if (v.sound && v.sound->m->streamOwner == handleOf(v))
            v.sound->m->streamOwner = 0;
        if (v.dspSource && v.dspSource->m->playingChannel == handleOf(v))
            v.dspSource->m->playingChannel = 0;
        v.inUse = false;
        v.sound = nullptr;
        v.dspSource = nullptr;
        v.group = nullptr;
        v.userData = nullptr;
        v.generation = (v.generation + 1) & 0xfffff;
        if (v.generation == 0)
            v.generation = 1;
    }

    Voice* allocateVoice(int priority)
    {
        for (auto& v : voices)
            if (!v.inUse)
                return &v;
        // Every channel busy: take the least important one at most as
        // important as the new one.
        Voice* victim = nullptr;
        for (auto& v : voices)
            if (v.priority >= priority && (!victim || v.priority > victim->priority))
                victim = &v;
        if (victim)
            stopVoice(*victim);
        return victim;
    }

    void ensureBuffers()
    {
        size_t n = (size_t)dspLength * (size_t)outChannels;
        sendBus.assign(n, 0.0f);
        zeros.assign(n, 0.0f);
        dspScratch.assign(n, 0.0f);
        for (auto* g : groups)
            g->m->buffer.assign(n, 0.0f);
    }

    // The gain of the output's limiter (1 while the mix stays under its
    // ceiling).
    float limiterGain = 1.0f;

    void take3DInputs();
    // Calls the end callback for each ended channel, one at a time outside
    // the lock, so a callback may stop other channels (which drops their
    // notices).
    void reportEndedChannels();
    void limitOutput(float* out);
    void mixForDevice(float* out);
    void mixBlock(float* out);
    void mixGroup(ChannelGroup* g);
    void mixVoice(Voice& v, float* buffer);
    void fetch(Voice& v, int64_t first, int count, int channels, float* dst);
    void advanceRecordings(unsigned frames);
    Result renderBlocks(uint64_t blocks);
};

// Holds the system's lock for the rest of a System call (m is its Impl).
#define LOCKED() std::lock_guard<std::recursive_mutex> lockGuard_(m->lock)

// Takes a group out of its parent's children (AudioKitChannels.cpp).
void Detach(ChannelGroup* g, ChannelGroup::Impl& impl, std::vector<ChannelGroup*>& parentChildren);

} // namespace AudioKit
