// The audio kit's system: sounds, channels, groups, units, reverbs, the block
// mixer and its outputs.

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
// Errors, the fault hook, memory

const char* ResultText(int result)
{
    switch (result)
    {
    case kOK:
        return "No errors.";
    case kErrAlreadyLocked:
        return "Tried to call lock a second time before unlock was called.";
    case kErrBadCommand:
        return "Tried to call a function on a data type that does not allow this type of functionality.";
    case kErrChannelAlloc:
        return "Error trying to allocate a channel.";
    case kErrChannelStolen:
        return "The specified channel has been reused to play another sound.";
    case kErrDSPConnection:
        return "DSP connection error. Connection possibly caused a cyclic dependency.";
    case kErrDSPFormat:
        return "DSP format error. A DSP unit may have attempted to connect to this network with the wrong format.";
    case kErrDSPNotFound:
        return "DSP error. Could not find the DSP unit specified.";
    case kErrDSPRunning:
        return "DSP error. Cannot perform this operation while the network is in the middle of running.";
    case kErrFileBad:
        return "Error loading file.";
    case kErrFileCouldNotSeek:
        return "Couldn't perform seek operation. This is a limitation of the medium or the file format.";
    case kErrFileDiskEjected:
        return "Media was ejected while reading.";
    case kErrFileEOF:
        return "End of file unexpectedly reached while trying to read essential data (truncated data?).";
    case kErrFileNotFound:
        return "File not found.";
    case kErrFormat:
        return "Unsupported file or audio format.";
    case kErrInitialization:
        return "The audio system has not been initialized correctly to support this function.";
    case kErrInitialized:
        return "Cannot call this command after the system has been initialized.";
    case kErrInternal:
        return "An error occurred that wasn't supposed to. Contact support.";
    case kErrInvalidHandle:
        return "An invalid object handle was used.";
    case kErrInvalidParam:
        return "An invalid parameter was passed to this function.";
    case kErrInvalidSpeaker:
        return "An invalid speaker was passed to this function based on the current speaker mode.";
    case kErrMemory:
        return "Not enough memory or resources.";
    case kErrNeeds3D:
        return "Tried to call a command on a 2d sound when the command was meant for 3d sound.";
    case kErrNotReady:
        return "Operation could not be performed because specified sound/DSP connection is not ready.";
    case kErrOutputAllocated:
        return "Error initializing output device, but more specifically, the output device is already in use and "
               "cannot be reused.";
    case kErrOutputCreateBuffer:
        return "Error creating hardware sound buffer.";
    case kErrOutputDriverCall:
        return "A call to a standard soundcard driver failed, which could possibly mean a bug in the driver or "
               "resources were missing or exhausted.";
    case kErrOutputInit:
        return "Error initializing output device.";
    case kErrOutputNoDrivers:
        return "The output device has no drivers installed.";
    case kErrRecord:
        return "An error occurred trying to initialize the recording device.";
    case kErrReverbInstance:
        return "Specified instance in reverb properties is invalid.";
    case kErrSubsoundAllocated:
        return "This subsound is already being used by another sound.";
    case kErrUnsupported:
        return "A command issued was not supported by this object.";
    case kErrVersion:
        return "The version number of this file format is not supported.";
    case kErrEventFailed:
        return "An event failed.";
    case kErrFaultInjected:
        return "A failure was injected for testing.";
    default:
        return "Unknown error.";
    }
}

namespace
{
std::atomic<int> g_FaultCountdown{0};
std::atomic<int> g_FaultResult{kErrFaultInjected};
std::atomic<uint64_t> g_CallCount{0};
MemoryAllocCallback g_Alloc = nullptr;
MemoryReallocCallback g_Realloc = nullptr;
MemoryFreeCallback g_Free = nullptr;
std::mutex g_ConfigMutex;
bool g_HaveOutputConfig = false;
OutputDriverConfig g_OutputConfig;
std::string g_OutputWavPath;
std::string g_OutputDevicePath;
struct RecordDriverEntry
{
    std::string name, wavPath, devicePath;
    RecordDriverConfig config;
};
std::vector<RecordDriverEntry> g_RecordDrivers;
bool g_RecordDriversSet = false;
} // namespace

namespace
{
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
} // namespace

void SetFaultAfter(int nth, int result)
{
    g_FaultResult = result == kOK ? kErrFaultInjected : result;
    g_FaultCountdown = nth < 0 ? 0 : nth;
}

uint64_t CallCount()
{
    return g_CallCount.load();
}

Result EnterCall()
{
    g_CallCount.fetch_add(1);
    int c = g_FaultCountdown.load();
    while (c > 0)
    {
        if (g_FaultCountdown.compare_exchange_weak(c, c - 1))
            return c == 1 ? (Result)g_FaultResult.load() : kOK;
    }
    return kOK;
}

void* KitAlloc(size_t bytes)
{
    return g_Alloc ? g_Alloc((unsigned)bytes, 0) : malloc(bytes);
}
void KitFree(void* ptr)
{
    if (g_Free)
        g_Free(ptr, 0);
    else
        free(ptr);
}

Result Memory_Initialize(MemoryAllocCallback alloc, MemoryReallocCallback realloc, MemoryFreeCallback free)
{
    AUDIOKIT_ENTER();
    if ((alloc == nullptr) != (free == nullptr))
        return kErrInvalidParam;
    g_Alloc = alloc;
    g_Realloc = realloc;
    g_Free = free;
    return kOK;
}

// This kit has one debug level; any request is answered as unsupported.
Result Debug_SetLevel(int)
{
    AUDIOKIT_ENTER();
    return kErrUnsupported;
}

int BytesPerSample(int format)
{
    switch (format)
    {
    case kFormatPCM8:
        return 1;
    case kFormatPCM16:
        return 2;
    case kFormatPCM24:
        return 3;
    case kFormatPCM32:
    case kFormatPCMFloat:
        return 4;
    default:
        return 0;
    }
}

int SpeakerModeChannels(int mode)
{
    switch (mode)
    {
    case kSpeakerMono:
        return 1;
    case kSpeakerQuad:
        return 4;
    case kSpeakerSurround:
        return 5;
    case kSpeaker5Point1:
        return 6;
    case kSpeaker7Point1:
        return 8;
    default:
        return 2;
    }
}

void SetOutputDriverConfig(const OutputDriverConfig* config)
{
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    g_HaveOutputConfig = config != nullptr;
    if (config)
    {
        g_OutputConfig = *config;
        g_OutputWavPath = config->wavPath ? config->wavPath : "";
        g_OutputDevicePath = config->devicePath ? config->devicePath : "";
    }
}

namespace
{
// The record drivers, from the environment until a program sets them.
// Called with g_ConfigMutex held.
const std::vector<RecordDriverEntry>& RecordDrivers()
{
    if (g_RecordDriversSet)
        return g_RecordDrivers;
    g_RecordDriversSet = true;
    const char* env = getenv("KORVA_AUDIO_INPUT");
    const uint32_t caps = kCapsOutputFormatPCM16;
    if (env && strncmp(env, "file:", 5) == 0 && env[5])
        g_RecordDrivers.push_back({"Microphone file", env + 5, "", {nullptr, nullptr, caps, 8000, 48000, nullptr}});
    else if (env && (strcmp(env, "alsa") == 0 || strncmp(env, "alsa:", 5) == 0))
    {
        std::string pcm = env[4] == ':' && env[5] ? env + 5 : "default";
        g_RecordDrivers.push_back({"ALSA " + pcm, "", pcm, {nullptr, nullptr, caps, 8000, 48000, nullptr}});
    }
    return g_RecordDrivers;
}
} // namespace

void SetRecordDrivers(const RecordDriverConfig* drivers, int count)
{
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    g_RecordDrivers.clear();
    for (int i = 0; i < count; ++i)
        g_RecordDrivers.push_back({drivers[i].name ? drivers[i].name : "", drivers[i].wavPath ? drivers[i].wavPath : "",
                                   drivers[i].devicePath ? drivers[i].devicePath : "", drivers[i]});
    // A negative count reads the environment again at the next use.
    g_RecordDriversSet = count >= 0;
}

namespace
{
OutputDriverConfig CurrentOutputConfig(std::string* wavPath, std::string* devicePath, std::string* configError)
{
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    if (g_HaveOutputConfig)
    {
        *wavPath = g_OutputWavPath;
        *devicePath = g_OutputDevicePath;
        return g_OutputConfig;
    }
    OutputDriverConfig c;
    const char* env = getenv("KORVA_AUDIO_OUTPUT");
    if (env && strcmp(env, "none") == 0)
        c.driverCount = 0;
    else if (env && strncmp(env, "wav:", 4) == 0 && env[4])
    {
        *wavPath = env + 4;
        snprintf(c.name, sizeof c.name, "WAV file");
    }
    else if (env && (strcmp(env, "alsa") == 0 || strncmp(env, "alsa:", 5) == 0))
    {
        *devicePath = env[4] == ':' && env[5] ? env + 5 : "default";
        snprintf(c.name, sizeof c.name, "ALSA %s", devicePath->c_str());
    }
    else if (env && env[0] && strcmp(env, "offline") != 0)
        // A misspelt output must not pass for the one meant.
        *configError = std::string("KORVA_AUDIO_OUTPUT=") + env +
                       " names no audio output (offline, wav:<file>, alsa[:<pcm>] or none); the mix stays offline";
    return c;
}

// Incremental 16-bit WAV writing; the header sizes are patched at close.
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

void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void WavHeader(uint8_t* h, uint64_t frames, int channels, int rate, bool asFloat)
{
    int bytes = asFloat ? 4 : 2;
    uint32_t data = (uint32_t)std::min<uint64_t>(frames * (uint64_t)channels * (uint64_t)bytes, 0xffffffffull - 36);
    memcpy(h, "RIFF", 4);
    PutU32(h + 4, 36 + data);
    memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    PutU16(h + 20, asFloat ? 3 : 1);
    PutU16(h + 22, (uint16_t)channels);
    PutU32(h + 24, (uint32_t)rate);
    PutU32(h + 28, (uint32_t)(rate * channels * bytes));
    PutU16(h + 32, (uint16_t)(channels * bytes));
    PutU16(h + 34, (uint16_t)(bytes * 8));
    memcpy(h + 36, "data", 4);
    PutU32(h + 40, data);
}

void WavStream::patchHeader()
{
    uint8_t header[44];
    WavHeader(header, frames, channels, rate, false);
    fseek(file, 0, SEEK_SET);
    fwrite(header, 1, sizeof header, file);
    fseek(file, 0, SEEK_END);
    fflush(file);
}

void WavStream::close()
{
    if (!file)
        return;
    patchHeader();
    fclose(file);
    file = nullptr;
}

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

uint32_t MakeHandle(uint32_t generation, size_t index)
{
    return generation << 12 | (uint32_t)(index + 1);
}

} // namespace

bool WriteWavFile(const char* path, const float* interleaved, size_t frames, int channels, int sampleRate, bool asFloat)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    uint8_t header[44];
    WavHeader(header, frames, channels, sampleRate, asFloat);
    bool ok = fwrite(header, 1, sizeof header, f) == sizeof header;
    size_t count = frames * (size_t)channels;
    if (asFloat)
        ok = ok && fwrite(interleaved, 4, count, f) == count;
    else
    {
        std::vector<int16_t> out(count);
        FloatToNative(interleaved, kFormatPCM16, count, out.data());
        ok = ok && fwrite(out.data(), 2, count, f) == count;
    }
    return fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------------------
// The system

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

    std::vector<float> offline;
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

    void stopVoice(Voice& v)
    {
        if (!v.inUse)
            return;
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
    void limitOutput(float* out);
    void mixForDevice(float* out);
    void mixBlock(float* out);
    void mixGroup(ChannelGroup* g);
    void mixVoice(Voice& v, float* buffer);
    void fetch(Voice& v, int64_t first, int count, int channels, float* dst);
    void advanceRecordings(unsigned frames);
    Result renderBlocks(uint64_t blocks);
};

System::~System()
{
    delete m;
}

Result System_Create(System** system)
{
    AUDIOKIT_ENTER();
    if (!system)
        return kErrInvalidParam;
    auto* s = new System();
    s->m = new System::Impl();
    s->m->self = s;
    std::string wav, device;
    s->m->drivers = CurrentOutputConfig(&wav, &device, &s->m->configError);
    s->m->wavPath = wav;
    s->m->devicePath = device;
    *system = s;
    return kOK;
}

#define LOCKED() std::lock_guard<std::recursive_mutex> lockGuard_(m->lock)

Result System::release()
{
    AUDIOKIT_ENTER();
    close();
    delete this;
    return kOK;
}

Result System::getNumDrivers(int* count)
{
    AUDIOKIT_ENTER();
    if (!count)
        return kErrInvalidParam;
    LOCKED();
    *count = m->output == kOutputNoSound ? 0 : m->drivers.driverCount;
    return kOK;
}

Result System::getDriver(int* driver)
{
    AUDIOKIT_ENTER();
    return PutRequired(driver, m->driver);
}

Result System::setDriver(int driver)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (driver < 0 || driver >= std::max(1, m->drivers.driverCount))
        return kErrInvalidParam;
    m->driver = driver;
    return kOK;
}

Result System::getDriverInfo(int driver, char* name, int nameLength)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (driver < 0 || driver >= m->drivers.driverCount || !name || nameLength <= 0)
        return kErrInvalidParam;
    snprintf(name, (size_t)nameLength, "%s", m->drivers.name);
    return kOK;
}

Result System::getDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* maxFrequency, int* speakerMode)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (m->output == kOutputNoSound)
    {
        PutIfAsked(caps, kCapsOutputFormatPCMFloat);
        PutIfAsked(speakerMode, kSpeakerStereo);
        PutIfAsked(minFrequency, 8000);
        PutIfAsked(maxFrequency, 192000);
        return kOK;
    }
    if (driver < 0 || driver >= m->drivers.driverCount)
        return kErrInvalidParam;
    PutIfAsked(caps, m->drivers.caps);
    PutIfAsked(speakerMode, m->drivers.speakerMode);
    PutIfAsked(minFrequency, 8000);
    PutIfAsked(maxFrequency, 192000);
    return kOK;
}

Result System::setOutput(int outputType)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (m->initialized)
        return kErrInitialized;
    if (outputType < kOutputAutoDetect || outputType > kOutputDevice)
        return kErrInvalidParam;
    m->output = outputType;
    return kOK;
}

Result System::getOutput(int* outputType)
{
    AUDIOKIT_ENTER();
    return PutRequired(outputType, m->output);
}

Result System::setSpeakerMode(int mode)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (m->initialized)
        return kErrInitialized;
    if (mode < kSpeakerRaw || mode > kSpeakerStereoMatrix)
        return kErrInvalidParam;
    m->speakerMode = mode;
    m->outChannels = SpeakerModeChannels(mode);
    return kOK;
}

Result System::getSpeakerMode(int* mode)
{
    AUDIOKIT_ENTER();
    return PutRequired(mode, m->speakerMode);
}

Result System::setDSPBufferSize(unsigned length, int numBuffers)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (m->initialized)
        return kErrInitialized;
    if (length < 64 || length > 16384 || numBuffers < 2)
        return kErrInvalidParam;
    m->dspLength = length;
    m->dspBuffers = numBuffers;
    return kOK;
}

Result System::getDSPBufferSize(unsigned* length, int* numBuffers)
{
    AUDIOKIT_ENTER();
    PutIfAsked(length, m->dspLength);
    PutIfAsked(numBuffers, m->dspBuffers);
    return kOK;
}

Result System::setStreamBufferSize(unsigned size, unsigned timeUnit)
{
    AUDIOKIT_ENTER();
    if (size == 0 || (timeUnit != kTimeUnitMS && timeUnit != kTimeUnitPCM && timeUnit != kTimeUnitPCMBytes &&
                      timeUnit != kTimeUnitRawBytes))
        return kErrInvalidParam;
    LOCKED();
    m->streamBufferSize = size;
    m->streamBufferUnit = timeUnit;
    return kOK;
}

Result System::getStreamBufferSize(unsigned* size, unsigned* timeUnit)
{
    AUDIOKIT_ENTER();
    PutIfAsked(size, m->streamBufferSize);
    PutIfAsked(timeUnit, m->streamBufferUnit);
    return kOK;
}

Result System::setSoftwareFormat(int sampleRate, int format, int outputChannels, int maxInputChannels)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (m->initialized)
        return kErrInitialized;
    if (sampleRate < 8000 || sampleRate > 192000 || outputChannels < 0 || outputChannels > 16 || maxInputChannels < 0 ||
        maxInputChannels > 16)
        return kErrInvalidParam;
    m->sampleRate = sampleRate;
    m->sampleRateSet = true;
    m->softwareFormat = format;
    if (outputChannels > 0)
        m->outChannels = outputChannels;
    if (maxInputChannels > 0)
        m->maxInputChannels = maxInputChannels;
    return kOK;
}

Result System::getSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* maxInputChannels)
{
    AUDIOKIT_ENTER();
    PutIfAsked(sampleRate, m->sampleRate);
    PutIfAsked(format, m->softwareFormat);
    PutIfAsked(outputChannels, m->outChannels);
    PutIfAsked(maxInputChannels, m->maxInputChannels);
    return kOK;
}

Result System::setCallback(SystemCallback callback)
{
    AUDIOKIT_ENTER();
    LOCKED();
    m->callback = callback;
    return kOK;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    AUDIOKIT_ENTER();
    LOCKED();
    m->rolloff = callback;
    return kOK;
}

Result System::init(int maxChannels, uint32_t flags, void* driverData)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (m->initialized)
        return kErrInitialized;
    if (maxChannels <= 0 || maxChannels > 4000)
        return kErrInvalidParam;
    if (m->output == kOutputAutoDetect)
    {
        if (m->drivers.driverCount <= 0)
            return kErrOutputNoDrivers;
        m->output = !m->devicePath.empty() ? kOutputDevice
                    : m->wavPath.empty()     ? kOutputOffline
                                             : kOutputWavWriter;
        if (!m->sampleRateSet && m->drivers.sampleRate > 0)
            m->sampleRate = m->drivers.sampleRate;
    }
    m->deviceError = m->output == kOutputOffline ? m->configError : std::string();
    if (m->output == kOutputWavWriter)
    {
        if (m->wavPath.empty() || !m->wav.open(m->wavPath, m->outChannels, m->sampleRate))
        {
            m->deviceError = "cannot write " + m->wavPath + ": " + strerror(errno);
            return kErrOutputInit;
        }
    }
    if (m->output == kOutputDevice)
    {
        m->device = DeviceOutput::Open(m->devicePath.empty() ? "default" : m->devicePath, m->outChannels,
                                       m->sampleRate, m->dspLength, m->dspBuffers, &m->deviceError);
        if (!m->device)
            return kErrOutputInit;
    }
    m->voices.assign((size_t)maxChannels, Voice());
    auto* master = new ChannelGroup();
    master->m = new ChannelGroup::Impl();
    master->m->system = this;
    master->m->name = "ChannelGroup";
    master->m->isMaster = true;
    m->master = master;
    m->groups.push_back(master);
    auto* head = new DSP();
    head->m = new DSP::Impl();
    head->m->system = this;
    head->m->type = kDSPTypeMixer;
    head->m->headOf = master;
    master->m->head = head;
    m->clock = 0;
    m->pendingFrames = 0.0;
    m->offline.clear();
    m->ensureBuffers();
    {
        std::lock_guard<std::mutex> g(g_ConfigMutex);
        m->recordings.clear();
        m->recordings.resize(RecordDrivers().size());
    }
    m->initialized = true;
    if (m->device)
    {
        Impl* impl = m;
        m->device->start([impl](float* out) { impl->mixForDevice(out); });
    }
    return kOK;
}

Result System::close()
{
    AUDIOKIT_ENTER();
    {
        LOCKED();
        // A callback of the mix cannot take the mix apart under itself.
        if (m->mixing)
            return kErrDSPRunning;
    }
    // The mixer thread ends before anything it mixes is freed; it takes the
    // kit's lock for each block, so it is stopped outside it.
    if (m->device)
        m->device->stop();
    LOCKED();
    m->device.reset();
    if (!m->initialized)
        return kOK;
    for (auto& v : m->voices)
        m->stopVoice(v);
    for (auto* s : m->sounds)
        delete s;
    m->sounds.clear();
    for (auto* d : m->dsps)
        delete d;
    m->dsps.clear();
    for (auto* g : m->groups)
    {
        delete g->m->head;
        g->m->head = nullptr;
        delete g;
    }
    m->groups.clear();
    m->master = nullptr;
    for (auto* r : m->reverbs)
        delete r;
    m->reverbs.clear();
    m->recordings.clear();
    m->wav.close();
    m->initialized = false;
    m->output = kOutputAutoDetect;
    return kOK;
}

Result System::update()
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    m->take3DInputs();
    if (m->output == kOutputDevice)
        return kOK;
    m->pendingFrames += m->updateSeconds * m->sampleRate;
    uint64_t blocks = (uint64_t)(m->pendingFrames / m->dspLength);
    m->pendingFrames -= (double)blocks * m->dspLength;
    return m->renderBlocks(blocks);
}

Result System::setUpdateSeconds(double seconds)
{
    AUDIOKIT_ENTER();
    if (!(seconds >= 0.0) || seconds > 10.0)
        return kErrInvalidParam;
    LOCKED();
    m->updateSeconds = seconds;
    return kOK;
}

Result System::render(unsigned frames)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    if (m->output == kOutputDevice)
        return kErrUnsupported;
    m->take3DInputs();
    return m->renderBlocks((frames + m->dspLength - 1) / m->dspLength);
}

Result System::getDeviceError(char* text, int length)
{
    AUDIOKIT_ENTER();
    if (!text || length <= 0)
        return kErrInvalidParam;
    LOCKED();
    std::string stopped;
    if (m->device && m->device->writeFailed(&stopped))
        snprintf(text, (size_t)length, "%s", stopped.c_str());
    else
        snprintf(text, (size_t)length, "%s", m->deviceError.c_str());
    return kOK;
}

Result System::getOfflineBuffer(const float** samples, size_t* frames, int* channels)
{
    AUDIOKIT_ENTER();
    LOCKED();
    PutIfAsked(samples, m->offline.data());
    if (frames)
        *frames = m->offline.size() / (size_t)m->outChannels;
    PutIfAsked(channels, m->outChannels);
    return kOK;
}

Result System::setOfflineCapacity(size_t capFrames)
{
    AUDIOKIT_ENTER();
    LOCKED();
    m->offlineCap = capFrames;
    return kOK;
}

Result System::clearOfflineBuffer()
{
    AUDIOKIT_ENTER();
    LOCKED();
    m->offline.clear();
    return kOK;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    AUDIOKIT_ENTER();
    if (!group)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    *group = m->master;
    return kOK;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    AUDIOKIT_ENTER();
    if (!group)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    auto* g = new ChannelGroup();
    g->m = new ChannelGroup::Impl();
    g->m->system = this;
    g->m->name = name ? name : "";
    g->m->buffer.assign((size_t)m->dspLength * (size_t)m->outChannels, 0.0f);
    auto* head = new DSP();
    head->m = new DSP::Impl();
    head->m->system = this;
    head->m->type = kDSPTypeMixer;
    head->m->headOf = g;
    g->m->head = head;
    // A new group plays into the master group until it is added elsewhere.
    g->m->parent = m->master;
    m->master->m->children.push_back(g);
    m->groups.push_back(g);
    *group = g;
    return kOK;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    AUDIOKIT_ENTER();
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
        return kErrInvalidParam;
    LOCKED();
    m->dopplerScale = dopplerScale;
    m->distanceFactor = distanceFactor;
    m->rolloffScale = rolloffScale;
    return kOK;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    AUDIOKIT_ENTER();
    LOCKED();
    PutIfAsked(dopplerScale, m->dopplerScale);
    PutIfAsked(distanceFactor, m->distanceFactor);
    PutIfAsked(rolloffScale, m->rolloffScale);
    return kOK;
}

Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    AUDIOKIT_ENTER();
    if (listener != 0)
        return kErrInvalidParam;
    LOCKED();
    if (position)
        m->listenerPos = *position;
    if (velocity)
        m->listenerVel = *velocity;
    if (forward)
        m->listenerFwd = *forward;
    if (up)
        m->listenerUp = *up;
    return kOK;
}

Result System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up)
{
    AUDIOKIT_ENTER();
    if (listener != 0)
        return kErrInvalidParam;
    LOCKED();
    PutIfAsked(position, m->listenerPos);
    PutIfAsked(velocity, m->listenerVel);
    PutIfAsked(forward, m->listenerFwd);
    PutIfAsked(up, m->listenerUp);
    return kOK;
}

Result System::getDSPClock(unsigned* high, unsigned* low)
{
    AUDIOKIT_ENTER();
    LOCKED();
    PutIfAsked(high, (unsigned)(m->clock >> 32));
    PutIfAsked(low, (unsigned)m->clock);
    return kOK;
}

uint64_t System::dspClock() const
{
    std::lock_guard<std::recursive_mutex> g(m->lock);
    return m->clock;
}

Result System::getChannelsPlaying(int* count)
{
    AUDIOKIT_ENTER();
    if (!count)
        return kErrInvalidParam;
    LOCKED();
    int n = 0;
    for (auto& v : m->voices)
        n += v.inUse ? 1 : 0;
    *count = n;
    return kOK;
}

// ---------------------------------------------------------------------------
// Sounds

namespace
{
// A user-fed sound: the engine's read callback fills its PCM in blocks of at
// most 16384 bytes (what one script array takes).
class UserDecoder : public Decoder
{
public:
    Sound* sound = nullptr;
    SoundPCMReadCallback read = nullptr;
    SoundPCMSetPosCallback setPos = nullptr;
    int64_t position = 0;
    std::vector<uint8_t> scratch;

    int64_t readNative(void* dst, int64_t n) override
    {
        if (frames >= 0)
            n = std::min<int64_t>(n, frames - position);
        if (n <= 0)
            return 0;
        size_t frameBytes = (size_t)(BytesPerSample(format) * channels);
        size_t maxFrames = std::max<size_t>(1, 16384 / frameBytes);
        auto* out = static_cast<uint8_t*>(dst);
        int64_t done = 0;
        while (done < n)
        {
            size_t chunk = (size_t)std::min<int64_t>(n - done, (int64_t)maxFrames);
            uint8_t* target = out + (size_t)done * frameBytes;
            if (read)
                read(sound, target, (unsigned)(chunk * frameBytes));
            else
                memset(target, 0, chunk * frameBytes);
            done += (int64_t)chunk;
        }
        position += n;
        return n;
    }
    int64_t readFloat(float* dst, int64_t n) override
    {
        if (format == kFormatPCMFloat)
            return readNative(dst, n);
        scratch.resize((size_t)n * BytesPerSample(format) * channels);
        int64_t got = readNative(scratch.data(), n);
        NativeToFloat(scratch.data(), format, (size_t)(got * channels), dst);
        return got;
    }
    bool seek(int64_t frame) override
    {
        position = frame;
        if (setPos)
            setPos(sound, 0, (unsigned)frame, kTimeUnitPCM);
        return true;
    }
};

constexpr uint64_t kMaxSampleBytes = 1ull << 31; // a decoded sample larger than this is refused

std::string Utf16ToUtf8(const char* data)
{
    std::string out;
    const auto* p = reinterpret_cast<const uint16_t*>(data);
    for (; *p; ++p)
    {
        uint32_t c = *p;
        if (c >= 0xd800 && c < 0xdc00 && p[1] >= 0xdc00 && p[1] < 0xe000)
            c = 0x10000 + ((c - 0xd800) << 10) + (*++p - 0xdc00);
        if (c < 0x80)
            out += (char)c;
        else if (c < 0x800)
        {
            out += (char)(0xc0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char)(0xe0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3f));
            out += (char)(0x80 | (c & 0x3f));
        }
        else
        {
            out += (char)(0xf0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3f));
            out += (char)(0x80 | ((c >> 6) & 0x3f));
            out += (char)(0x80 | (c & 0x3f));
        }
    }
    return out;
}
} // namespace

Sound::~Sound()
{
    delete m;
}

Result System::createStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return createSound(nameOrData, mode | kModeCreateStream, exinfo, sound);
}

Result System::createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    AUDIOKIT_ENTER();
    if (!sound)
        return kErrInvalidParam;
    *sound = nullptr;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    CreateSoundExInfo info{};
    if (exinfo)
        info = *exinfo;

    Result error = kOK;
    std::unique_ptr<Decoder> decoder;
    bool memoryMode = (mode & (kModeOpenMemory | kModeOpenMemoryPoint)) != 0;
    if (mode & kModeOpenUser)
    {
        int bps = BytesPerSample(info.format);
        if (bps == 0 || info.numchannels <= 0 || info.numchannels > 16 || info.defaultfrequency <= 0 ||
            info.length == 0)
            return kErrInvalidParam;
        auto user = std::make_unique<UserDecoder>();
        user->type = kTypeUser;
        user->format = info.format;
        user->channels = info.numchannels;
        user->sampleRate = info.defaultfrequency;
        user->frames = info.length / (unsigned)(bps * info.numchannels);
        user->read = info.pcmreadcallback;
        user->setPos = info.pcmsetposcallback;
        decoder = std::move(user);
    }
    else
    {
        std::unique_ptr<ByteSource> source;
        if (info.useropen)
            source = OpenCallbackSource(nameOrData, info, &error);
        else if (memoryMode)
        {
            if (!nameOrData || info.length == 0)
                return kErrInvalidParam;
            // Streams keep reading from the bytes as they play: the kit keeps
            // its own copy unless the caller promises to keep them.
            source = OpenMemorySource(nameOrData, info.length, (mode & kModeOpenMemoryPoint) == 0);
        }
        else
        {
            if (!nameOrData)
                return kErrInvalidParam;
            std::string path = (mode & kModeUnicode) ? Utf16ToUtf8(nameOrData) : std::string(nameOrData);
            source = OpenFileSource(path, info.fileoffset, info.length, &error);
        }
        if (!source)
            return error;
        if (mode & kModeOpenRaw)
        {
            if (BytesPerSample(info.format) == 0 || info.numchannels <= 0 || info.numchannels > 16 ||
                info.defaultfrequency <= 0)
                return kErrInvalidParam;
            decoder = OpenRawDecoder(std::move(source), info.format, info.numchannels, info.defaultfrequency);
        }
        else
            decoder = OpenDecoder(std::move(source), info.suggestedsoundtype, &error);
        if (!decoder)
            return error;
    }

    auto* s = new Sound();
    s->m = new Sound::Impl();
    Sound::Impl& d = *s->m;
    d.system = this;
    d.mode = mode;
    d.type = decoder->type;
    d.format = decoder->format;
    d.channels = decoder->channels;
    d.bits = BytesPerSample(d.format) * 8;
    d.frequency = (float)decoder->sampleRate;
    d.userData = info.userdata;
    if (auto* user = dynamic_cast<UserDecoder*>(decoder.get()))
        user->sound = s;

    if (mode & kModeCreateStream)
    {
        d.lengthFrames = decoder->frames > 0 ? (uint64_t)decoder->frames : 0;
        d.decoder = std::move(decoder);
    }
    else
    {
        // A sample: decode everything now, in the native format.
        int frameBytes = BytesPerSample(d.format) * d.channels;
        int64_t known = decoder->frames;
        if (known > 0 && (uint64_t)known * (uint64_t)frameBytes > kMaxSampleBytes)
        {
            delete s;
            return kErrMemory;
        }
        if (known > 0)
            d.native.reserve((size_t)known * (size_t)frameBytes);
        const int64_t chunk = 16384;
        std::vector<uint8_t> buffer((size_t)chunk * (size_t)frameBytes);
        for (;;)
        {
            int64_t want = chunk;
            if (known >= 0)
                want = std::min<int64_t>(chunk, known - (int64_t)(d.native.size() / (size_t)frameBytes));
            if (want <= 0)
                break;
            int64_t got = decoder->readNative(buffer.data(), want);
            if (got <= 0)
                break;
            d.native.insert(d.native.end(), buffer.data(), buffer.data() + (size_t)got * (size_t)frameBytes);
            if (d.native.size() > kMaxSampleBytes)
            {
                delete s;
                return kErrMemory;
            }
        }
        d.lengthFrames = d.native.size() / (size_t)frameBytes;
        if (d.lengthFrames == 0 && !(mode & kModeOpenUser))
        {
            delete s;
            return kErrFileEOF;
        }
        d.pcm.resize(d.native.size() / (size_t)BytesPerSample(d.format));
        NativeToFloat(d.native.data(), d.format, d.pcm.size(), d.pcm.data());
    }
    m->sounds.push_back(s);
    *sound = s;
    return kOK;
}

Result Sound::release()
{
    AUDIOKIT_ENTER();
    System::Impl* sys = m->system->m;
    std::lock_guard<std::recursive_mutex> g(sys->lock);
    for (auto& v : sys->voices)
        if (v.inUse && v.sound == this)
            sys->stopVoice(v);
    for (auto& r : sys->recordings)
        if (r.sound == this)
            r = Recording();
    sys->sounds.erase(std::remove(sys->sounds.begin(), sys->sounds.end(), this), sys->sounds.end());
    delete this;
    return kOK;
}

Result Sound::lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (!ptr1 || !len1)
        return kErrInvalidParam;
    if (m->isStream())
        return kErrBadCommand;
    if (m->locked)
        return kErrAlreadyLocked;
    size_t size = m->native.size();
    if (offset >= size && !(offset == 0 && size == 0))
        return kErrInvalidParam;
    size_t first = std::min<size_t>(length, size - offset);
    size_t second = std::min<size_t>(length - first, offset); // wraps around to the start
    *ptr1 = m->native.data() + offset;
    *len1 = (unsigned)first;
    PutIfAsked(ptr2, second ? m->native.data() : nullptr);
    PutIfAsked(len2, (unsigned)second);
    m->locked = true;
    return kOK;
}

Result Sound::unlock(void* ptr1, void* ptr2, unsigned len1, unsigned len2)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (!m->locked)
        return kErrInvalidParam;
    m->locked = false;
    int bps = BytesPerSample(m->format);
    auto refresh = [&](void* p, unsigned len)
    {
        if (!p || !len)
            return;
        size_t start = (size_t)(static_cast<uint8_t*>(p) - m->native.data());
        if (start + len > m->native.size())
            return;
        NativeToFloat(static_cast<uint8_t*>(p), m->format, len / (size_t)bps, m->pcm.data() + start / (size_t)bps);
    };
    refresh(ptr1, len1);
    refresh(ptr2, len2);
    return kOK;
}

Result Sound::getLength(unsigned* length, unsigned timeUnit)
{
    AUDIOKIT_ENTER();
    if (!length)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    switch (timeUnit)
    {
    case kTimeUnitPCM:
        *length = (unsigned)m->lengthFrames;
        break;
    case kTimeUnitMS:
        *length = (unsigned)(m->lengthFrames * 1000ull / (uint64_t)std::max(1.0f, m->frequency));
        break;
    case kTimeUnitPCMBytes:
        *length = (unsigned)(m->lengthFrames * (uint64_t)(BytesPerSample(m->format) * m->channels));
        break;
    default:
        return kErrInvalidParam;
    }
    return kOK;
}

Result Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    AUDIOKIT_ENTER();
    PutIfAsked(type, m->type);
    PutIfAsked(format, m->format);
    PutIfAsked(channels, m->channels);
    PutIfAsked(bits, m->bits);
    return kOK;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    AUDIOKIT_ENTER();
    PutIfAsked(frequency, m->frequency);
    PutIfAsked(volume, 1.0f);
    PutIfAsked(pan, 0.0f);
    PutIfAsked(priority, 128);
    return kOK;
}

Result Sound::getMode(uint32_t* mode)
{
    AUDIOKIT_ENTER();
    return PutRequired(mode, m->mode);
}

Result Sound::setMode(uint32_t mode)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    // Only the loop and the 2D/3D bits change after creation.
    if (mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi))
        m->mode = (m->mode & ~(uint32_t)(kModeLoopOff | kModeLoopNormal | kModeLoopBidi)) |
                  (mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi));
    if (mode & (kMode2D | kMode3D))
        m->mode = (m->mode & ~(uint32_t)(kMode2D | kMode3D)) | (mode & (kMode2D | kMode3D));
    return kOK;
}

Result Sound::setUserData(void* userData)
{
    AUDIOKIT_ENTER();
    m->userData = userData;
    return kOK;
}

Result Sound::getUserData(void** userData)
{
    AUDIOKIT_ENTER();
    return PutRequired(userData, m->userData);
}

Result Sound::getMemoryUsed(unsigned* bytes)
{
    AUDIOKIT_ENTER();
    if (!bytes)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    *bytes = (unsigned)(sizeof(Impl) + m->native.capacity() + m->pcm.capacity() * sizeof(float) +
                        m->streamBuffer.capacity() * sizeof(float));
    return kOK;
}

// ---------------------------------------------------------------------------
// Channels

namespace
{
void StartVoice(System::Impl& sys, Voice& v, int priority)
{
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
    std::fill(v.history.begin(), v.history.end(), 0.0f);
    v.historyWrite = 0;
}
} // namespace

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
    if (v->inUse)
        m->stopVoice(*v);
    StartVoice(*m, *v, 128);
    v->sound = sound;
    v->paused = paused;
    v->frequency = s.frequency;
    v->mode = (s.mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi | kMode2D | kMode3D));
    if (s.isStream())
    {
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
    if (dsp->m->headOf)
        return kErrInvalidParam;
    if (dsp->m->playingChannel)
        if (Voice* old = m->voice(dsp->m->playingChannel))
            m->stopVoice(*old);
    Voice* v = m->allocateVoice(128);
    if (!v)
        return kErrChannelAlloc;
    StartVoice(*m, *v, 128);
    v->dspSource = dsp;
    v->paused = paused;
    v->frequency = (float)m->sampleRate;
    dsp->m->playingChannel = m->handleOf(*v);
    *channel = Channel(this, m->handleOf(*v));
    return kOK;
}

struct MixerAccess
{
    static Voice* voice(const Channel& c) { return c.m_System ? c.m_System->m->voice(c.m_Handle) : nullptr; }
};

#define CHANNEL_CALL()                                                                                                 \
    AUDIOKIT_ENTER();                                                                                                  \
    if (!m_System)                                                                                                     \
        return kErrInvalidHandle;                                                                                      \
    std::lock_guard<std::recursive_mutex> lockGuard_(m_System->m->lock);                                               \
    Voice* v = m_System->m->voice(m_Handle);                                                                           \
    if (!v)                                                                                                            \
        return kErrInvalidHandle;

Result Channel::stop()
{
    CHANNEL_CALL();
    m_System->m->stopVoice(*v);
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
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    v->priority = priority;
    return kOK;
}

Result Channel::setPosition(unsigned position, unsigned timeUnit)
{
    CHANNEL_CALL();
    double frames;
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
        frames = v->sound ? (double)position / (BytesPerSample(v->sound->m->format) * v->sound->m->channels) : 0.0;
        break;
    default:
        return kErrInvalidParam;
    }
    if (v->sound)
    {
        Sound::Impl& s = *v->sound->m;
        if (s.lengthFrames && frames >= (double)s.lengthFrames)
            return kErrInvalidParam;
        if (s.isStream())
        {
            if (!s.decoder->seek((int64_t)frames))
                return kErrFileCouldNotSeek;
            s.streamBuffer.clear();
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
    if (v->sound && v->sound->m->lengthFrames)
        frames = std::fmod(frames, (double)v->sound->m->lengthFrames);
    float rate = v->sound ? v->sound->m->frequency : (float)m_System->m->sampleRate;
    switch (timeUnit)
    {
    case kTimeUnitPCM:
        *position = (unsigned)frames;
        break;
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

Result Channel::setMode(uint32_t mode)
{
    CHANNEL_CALL();
    const uint32_t loopBits = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    if (mode & loopBits)
    {
        // A stream decides on looping as it decodes: it rewinds at its end.
        v->mode = (v->mode & ~loopBits) | (mode & loopBits);
        if (v->sound && v->sound->m->isStream())
            v->sound->m->streamLoop = (mode & kModeLoopNormal) != 0;
    }
    if (mode & (kMode2D | kMode3D))
    {
        if ((mode & kMode3D) && !(v->mode & kMode3D))
            v->have3DInputs = false;
        if (mode & kMode3D)
            v->mode = (v->mode & ~(uint32_t)kMode2D) | kMode3D;
        else
            v->mode = (v->mode & ~(uint32_t)kMode3D) | kMode2D;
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
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    v->minDistance = minDistance;
    v->maxDistance = maxDistance;
    return kOK;
}

Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    CHANNEL_CALL();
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
    return PutRequired(sound, v->sound);
}

namespace
{
// The last `count` samples of one channel of a ring of interleaved frames
// whose next write is at frame `write`.
Result ReadHistory(const std::vector<float>& history, size_t write, int channels, float* data, int count,
                   int channelOffset)
{
    int frames = (int)(history.size() / (size_t)std::max(1, channels));
    if (!data || count <= 0 || count > frames || channelOffset < 0 || channelOffset >= channels)
        return kErrInvalidParam;
    for (int i = 0; i < count; ++i)
    {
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
    if (channelOffset < 0 || channelOffset >= outChannels)
        return -1;
    return v.historyChannels == 1 ? 0 : channelOffset;
}
} // namespace

Result Channel::getWaveData(float* data, int count, int channelOffset)
{
    CHANNEL_CALL();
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
void FFT(std::vector<float>& re, std::vector<float>& im)
{
    size_t n = re.size();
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
        double x = (double)i / (n - 1), w = 1.0;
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
        sum += w;
    }
    FFT(re, im);
    // A full-scale sine in one bin reads about 1.
    float scale = (float)(2.0 / std::max(sum, 1e-9));
    for (int i = 0; i < count; ++i)
        data[i] = std::sqrt(re[(size_t)i] * re[(size_t)i] + im[(size_t)i] * im[(size_t)i]) * scale;
    return kOK;
}

bool SpectrumRequestValid(const float* data, int count, int window)
{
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
        std::lock_guard<std::recursive_mutex> g(m_System->m->lock);
        Voice* v = m_System->m->voice(m_Handle);
        if (!v)
            return kErrInvalidHandle;
        if (v->historyChannels == 0)
        {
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
    return PutRequired(gain, (v->mode & kMode3D) ? v->distanceGain : 1.0f);
}

// ---------------------------------------------------------------------------
// Channel groups

ChannelGroup::~ChannelGroup()
{
    delete m;
}

namespace
{
void Detach(ChannelGroup* g, ChannelGroup::Impl& impl, std::vector<ChannelGroup*>& parentChildren)
{
    parentChildren.erase(std::remove(parentChildren.begin(), parentChildren.end(), g), parentChildren.end());
    impl.parent = nullptr;
}
} // namespace

Result ChannelGroup::release()
{
    AUDIOKIT_ENTER();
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
    for (auto* d : m->chain)
        d->m->owner = nullptr;
    sys->groups.erase(std::remove(sys->groups.begin(), sys->groups.end(), this), sys->groups.end());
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
    for (ChannelGroup* p = this; p; p = p->m->parent)
        if (p == group)
            return kErrDSPConnection;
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
    if (dsp->m->owner)
    {
        auto& chain = dsp->m->owner->m->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
    }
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
    snprintf(name, (size_t)length, "%s", m->name.c_str());
    return kOK;
}

// ---------------------------------------------------------------------------
// DSP units

DSP::~DSP()
{
    delete m;
}

Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    AUDIOKIT_ENTER();
    if (!description || !dsp)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    auto* d = new DSP();
    d->m = new DSP::Impl();
    d->m->system = this;
    d->m->description = *description;
    d->m->userData = description->userdata;
    d->m->state.instance = d;
    d->m->state.plugindata = description->userdata;
    m->dsps.push_back(d);
    *dsp = d;
    return kOK;
}

Result System::createDSPByType(int type, DSP** dsp)
{
    AUDIOKIT_ENTER();
    if (!dsp)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    std::unique_ptr<BuiltinEffect> effect = CreateBuiltinEffect(type);
    if (!effect)
        return kErrUnsupported;
    auto* d = new DSP();
    d->m = new DSP::Impl();
    d->m->system = this;
    d->m->type = type;
    d->m->parameters.resize((size_t)effect->parameterCount());
    for (int i = 0; i < effect->parameterCount(); ++i)
        d->m->parameters[(size_t)i] = effect->defaultParameter(i);
    d->m->effect = std::move(effect);
    d->m->state.instance = d;
    m->dsps.push_back(d);
    *dsp = d;
    return kOK;
}

Result DSP::release()
{
    AUDIOKIT_ENTER();
    System::Impl* sys = m->system->m;
    std::lock_guard<std::recursive_mutex> g(sys->lock);
    if (m->headOf)
        return kErrInvalidParam;
    if (m->owner)
    {
        auto& chain = m->owner->m->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
    }
    if (m->playingChannel)
        if (Voice* v = sys->voice(m->playingChannel))
            sys->stopVoice(*v);
    sys->dsps.erase(std::remove(sys->dsps.begin(), sys->dsps.end(), this), sys->dsps.end());
    delete this;
    return kOK;
}

Result DSP::remove()
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (m->headOf)
        return kErrInvalidParam;
    if (m->owner)
    {
        auto& chain = m->owner->m->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
        m->owner = nullptr;
    }
    return kOK;
}

Result DSP::disconnectAll(bool inputs, bool outputs)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (m->headOf)
    {
        ChannelGroup* group = m->headOf;
        if (outputs && group->m->parent)
            Detach(group, *group->m, group->m->parent->m->children);
        return kOK;
    }
    if (outputs || inputs)
        return remove();
    return kOK;
}

Result DSP::setBypass(bool bypass)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    m->bypass = bypass;
    return kOK;
}

Result DSP::getBypass(bool* bypass)
{
    AUDIOKIT_ENTER();
    return PutRequired(bypass, m->bypass);
}

Result DSP::setParameter(int index, float value)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (!m->effect || index < 0 || index >= (int)m->parameters.size() || std::isnan(value))
        return kErrInvalidParam;
    m->parameters[(size_t)index] = value;
    m->effect->setParameter(index, value);
    return kOK;
}

Result DSP::getParameter(int index, float* value)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (!value || index < 0 || index >= (int)m->parameters.size())
        return kErrInvalidParam;
    *value = m->parameters[(size_t)index];
    return kOK;
}

Result DSP::getNumParameters(int* count)
{
    AUDIOKIT_ENTER();
    return PutRequired(count, (int)m->parameters.size());
}

Result DSP::getType(int* type)
{
    AUDIOKIT_ENTER();
    return PutRequired(type, m->type);
}

Result DSP::setUserData(void* userData)
{
    AUDIOKIT_ENTER();
    m->userData = userData;
    m->state.plugindata = userData;
    return kOK;
}

Result DSP::getUserData(void** userData)
{
    AUDIOKIT_ENTER();
    return PutRequired(userData, m->userData);
}

// ---------------------------------------------------------------------------
// Reverbs

Reverb::~Reverb()
{
    delete m;
}

Result System::createReverb(Reverb** reverb)
{
    AUDIOKIT_ENTER();
    if (!reverb)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    auto* r = new Reverb();
    r->m = new Reverb::Impl();
    r->m->system = this;
    m->reverbs.push_back(r);
    *reverb = r;
    return kOK;
}

Result Reverb::release()
{
    AUDIOKIT_ENTER();
    System::Impl* sys = m->system->m;
    std::lock_guard<std::recursive_mutex> g(sys->lock);
    sys->reverbs.erase(std::remove(sys->reverbs.begin(), sys->reverbs.end(), this), sys->reverbs.end());
    delete this;
    return kOK;
}

Result Reverb::setActive(bool active)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    m->active = active;
    return kOK;
}

Result Reverb::getActive(bool* active)
{
    AUDIOKIT_ENTER();
    return PutRequired(active, m->active);
}

Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    AUDIOKIT_ENTER();
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (position)
        m->position = *position;
    m->minDistance = minDistance;
    m->maxDistance = maxDistance;
    return kOK;
}

Result Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    AUDIOKIT_ENTER();
    PutIfAsked(position, m->position);
    PutIfAsked(minDistance, m->minDistance);
    PutIfAsked(maxDistance, m->maxDistance);
    return kOK;
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    AUDIOKIT_ENTER();
    if (!properties)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    m->properties = *properties;
    m->engine.setProperties(*properties, 0.0f);
    return kOK;
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    AUDIOKIT_ENTER();
    return PutRequired(properties, m->properties);
}

// ---------------------------------------------------------------------------
// Recording: each record driver plays a WAV file as its microphone.

Result System::getRecordNumDrivers(int* count)
{
    AUDIOKIT_ENTER();
    if (!count)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    *count = (int)RecordDrivers().size();
    return kOK;
}

Result System::getRecordDriverInfo(int driver, char* name, int nameLength)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    if (driver < 0 || driver >= (int)RecordDrivers().size() || !name || nameLength <= 0)
        return kErrInvalidParam;
    snprintf(name, (size_t)nameLength, "%s", g_RecordDrivers[(size_t)driver].name.c_str());
    return kOK;
}

Result System::getRecordDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* maxFrequency)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    if (driver < 0 || driver >= (int)RecordDrivers().size())
        return kErrInvalidParam;
    const RecordDriverConfig& c = g_RecordDrivers[(size_t)driver].config;
    PutIfAsked(caps, c.caps);
    PutIfAsked(minFrequency, c.minFrequency);
    PutIfAsked(maxFrequency, c.maxFrequency);
    return kOK;
}

Result System::recordStart(int driver, Sound* sound, bool loop)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    std::string path, device;
    {
        std::lock_guard<std::mutex> g(g_ConfigMutex);
        if (driver < 0 || driver >= (int)RecordDrivers().size() || !sound || sound->m->isStream())
            return kErrInvalidParam;
        path = g_RecordDrivers[(size_t)driver].wavPath;
        device = g_RecordDrivers[(size_t)driver].devicePath;
    }
    if ((size_t)driver >= m->recordings.size())
        m->recordings.resize((size_t)driver + 1);
    if (!device.empty())
    {
        // A capture device delivers at the sound's own rate.
        std::string reason;
        Recording r;
        r.input = DeviceInput::Open(device, (int)sound->m->frequency, &reason);
        if (!r.input)
            return kErrRecord;
        r.active = true;
        r.sound = sound;
        r.loop = loop;
        r.sourceRate = (int)sound->m->frequency;
        m->recordings[(size_t)driver] = std::move(r);
        return kOK;
    }
    Result error = kOK;
    auto source = OpenFileSource(path, 0, 0, &error);
    if (!source)
        return kErrRecord;
    auto decoder = OpenDecoder(std::move(source), kTypeUnknown, &error);
    if (!decoder)
        return kErrRecord;
    Recording r;
    r.active = true;
    r.sound = sound;
    r.loop = loop;
    r.sourceRate = decoder->sampleRate;
    std::vector<float> frames(4096 * (size_t)decoder->channels);
    for (;;)
    {
        int64_t got = decoder->readFloat(frames.data(), 4096);
        if (got <= 0)
            break;
        for (int64_t i = 0; i < got; ++i)
            r.source.push_back(frames[(size_t)(i * decoder->channels)]);
    }
    m->recordings[(size_t)driver] = std::move(r);
    return kOK;
}

Result System::recordStop(int driver)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (driver < 0 || driver >= (int)m->recordings.size())
        return kErrInvalidParam;
    m->recordings[(size_t)driver].active = false;
    m->recordings[(size_t)driver].input.reset();
    return kOK;
}

Result System::isRecording(int driver, bool* recording)
{
    AUDIOKIT_ENTER();
    if (!recording)
        return kErrInvalidParam;
    LOCKED();
    *recording = driver >= 0 && driver < (int)m->recordings.size() && m->recordings[(size_t)driver].active;
    return kOK;
}

Result System::getRecordPosition(int driver, unsigned* position)
{
    AUDIOKIT_ENTER();
    if (!position)
        return kErrInvalidParam;
    LOCKED();
    if (driver < 0 || driver >= (int)m->recordings.size())
        return kErrInvalidParam;
    const Recording& r = m->recordings[(size_t)driver];
    *position = r.sound && r.sound->m->lengthFrames ? (unsigned)(r.writePos % r.sound->m->lengthFrames) : 0u;
    return kOK;
}

void System::Impl::advanceRecordings(unsigned frames)
{
    for (auto& r : recordings)
    {
        if (!r.active || !r.sound)
            continue;
        Sound::Impl& s = *r.sound->m;
        if (s.lengthFrames == 0 || s.locked)
            continue;
        double step = (double)r.sourceRate / s.frequency;
        uint64_t count = (uint64_t)std::llround((double)frames * s.frequency / sampleRate);
        int bps = BytesPerSample(s.format);
        if (r.input)
        {
            // What the device has captured since the last block.
            r.inputScratch.resize((size_t)count);
            count = r.input->read(r.inputScratch.data(), (size_t)count);
        }
        for (uint64_t i = 0; i < count; ++i)
        {
            if (!r.loop && r.writePos >= s.lengthFrames)
            {
                r.active = false;
                break;
            }
            float x;
            if (r.input)
                x = r.inputScratch[(size_t)i];
            else
                x = r.source.empty() ? 0.0f : r.source[(size_t)r.sourcePos % r.source.size()];
            size_t frame = (size_t)(r.writePos % s.lengthFrames);
            for (int c = 0; c < s.channels; ++c)
            {
                size_t k = frame * (size_t)s.channels + (size_t)c;
                s.pcm[k] = x;
                FloatToNative(&x, s.format, 1, s.native.data() + k * (size_t)bps);
            }
            r.sourcePos += step;
            ++r.writePos;
        }
    }
}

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
            offline.insert(offline.end(), block.begin(), block.begin() + (long)std::min(room, n));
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
        }
        v.position = pos + rate * frames;
        if (!(rate == 1.0 && pos == std::floor(pos)))
            src = voiceScratch.data();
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
