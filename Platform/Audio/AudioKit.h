#pragma once

#include <cstddef>
#include <cstdint>

// Our audio kit: a pull-based block mixer. Voices (channels) play sounds
// through a tree of channel groups, each with its chain of DSP units, into
// the master group and one output. Every call returns a result code, 0 for
// success; AudioKit::ErrorString gives the text of any code.
//
// Sounds decode WAV, AIFF, FLAC and Ogg Vorbis through libsndfile, MPEG
// audio through libmpg123 and tracker modules through libopenmpt. Samples
// keep their native PCM format (lockable by the engine); streams decode as
// they play. Mixing happens in blocks of the DSP buffer length: the offline
// and no-sound outputs render one update's worth of blocks inside
// System::update, so headless runs are deterministic; the WAV output writes
// what it renders to a file.
namespace AudioKit
{

// Result codes. The numbers the engine depends on: 20 seek failed, 22 end of
// file, 25 unsupported format, 36 invalid handle, 37 invalid parameter, 54
// not ready, 80 unsupported.
enum Result
{
    kOK = 0,
    kErrAlreadyLocked = 1,
    kErrBadCommand = 2,
    kErrChannelAlloc = 4,
    kErrChannelStolen = 5,
    kErrDSPConnection = 8,
    kErrDSPFormat = 9,
    kErrDSPNotFound = 10,
    kErrDSPRunning = 11,
    kErrFileBad = 17,
    kErrFileCouldNotSeek = 20,
    kErrFileDiskEjected = 21,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInitialization = 33,
    kErrInitialized = 34,
    kErrInternal = 35,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidSpeaker = 39,
    kErrMemory = 43,
    kErrNeeds3D = 46,
    kErrNotReady = 54,
    kErrOutputAllocated = 55,
    kErrOutputCreateBuffer = 56,
    kErrOutputDriverCall = 57,
    kErrOutputInit = 61,
    kErrOutputNoDrivers = 62,
    kErrRecord = 68,
    kErrReverbInstance = 69,
    kErrSubsoundAllocated = 70,
    kErrUnsupported = 80,
    kErrVersion = 82,
    kErrEventFailed = 83,
    kErrFaultInjected = 99,
};

// The kit's text for a result code ("Unknown error." for codes it does not
// know).
const char* ResultText(int result);

// Fault hook for tests: the nth kit call from now (1 is the next) fails with
// `result` without doing anything; 0 turns the hook off. Only calls made on
// the engine's behalf count (not queries of this hook).
void SetFaultAfter(int nth, int result);
// Kit calls made since the process started (lets a test enumerate the calls
// of a sequence before failing each in turn).
uint64_t CallCount();

// Mode bits of sounds and channels.
enum ModeBits : uint32_t
{
    kModeDefault = 0x0,
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kModeLoopBidi = 0x4,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeOpenOnly = 0x2000,
    kModeAccurateTime = 0x4000,
    kModeMPEGSearch = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeUnique = 0x20000,
    kModeUnicode = 0x1000000,
    kModeIgnoreTags = 0x2000000,
    kMode3DCustomRolloff = 0x4000000,
    kModeOpenMemoryPoint = 0x10000000,
};

// Sample formats (the engine's numbers).
enum SoundFormat
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
};
int BytesPerSample(int format);

// Sound types (the engine's numbers).
enum SoundType
{
    kTypeUnknown = 0,
    kTypeAIFF = 1,
    kTypeFLAC = 6,
    kTypeIT = 10,
    kTypeMOD = 12,
    kTypeMPEG = 13,
    kTypeOggVorbis = 14,
    kTypeRaw = 16,
    kTypeS3M = 17,
    kTypeUser = 19,
    kTypeWAV = 20,
    kTypeXM = 21,
    kTypeHardwareMPEG = 24,
};

enum OutputType
{
    kOutputAutoDetect = 0,
    kOutputUnknown = 1,
    kOutputNoSound = 2,
    kOutputWavWriter = 3,
    kOutputOffline = 4,
    kOutputDevice = 5, // a real-time device, mixed on the kit's own thread
};

enum SpeakerMode
{
    kSpeakerRaw = 0,
    kSpeakerMono = 1,
    kSpeakerStereo = 2,
    kSpeakerQuad = 3,
    kSpeakerSurround = 4,
    kSpeaker5Point1 = 5,
    kSpeaker7Point1 = 6,
    kSpeakerStereoMatrix = 7,
};
int SpeakerModeChannels(int mode);

// Capability bits of an output or record driver.
enum Caps : uint32_t
{
    kCapsNone = 0,
    kCapsHardware = 0x1,
    kCapsOutputMultichannel = 0x4,
    kCapsOutputFormatPCM8 = 0x8,
    kCapsOutputFormatPCM16 = 0x10,
    kCapsOutputFormatPCM24 = 0x20,
    kCapsOutputFormatPCM32 = 0x40,
    kCapsOutputFormatPCMFloat = 0x80,
};

enum InitFlags : uint32_t
{
    kInitNormal = 0,
    kInitEnableProfile = 0x20,
};

enum TimeUnit : uint32_t
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
    kTimeUnitRawBytes = 8,
};

enum SystemCallbackType
{
    kSystemCallbackDeviceListChanged = 0,
};

// Built-in DSP unit types (the numbers the engine's filters pass).
enum DSPType
{
    kDSPTypeUnknown = 0,
    kDSPTypeMixer = 1,
    kDSPTypeOscillator = 2,
    kDSPTypeLowPass = 3,
    kDSPTypeITLowPass = 4,
    kDSPTypeHighPass = 5,
    kDSPTypeEcho = 6,
    kDSPTypeFlange = 7,
    kDSPTypeDistortion = 8,
    kDSPTypeNormalize = 9,
    kDSPTypeParamEQ = 10,
    kDSPTypePitchShift = 11,
    kDSPTypeChorus = 12,
    kDSPTypeSFXReverb = 17,
};

class System;
class Channel;
class Sound;
class ChannelGroup;
class DSP;
class Reverb;

// 3D vector in the engine's left-handed space (x right, y up, z forward).
struct Vector
{
    float x, y, z;
};

// Reverb property record: 20 four-byte fields.
struct ReverbProperties
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};
static_assert(sizeof(ReverbProperties) == 80, "twenty four-byte fields");

// A channel's send to the 3D reverbs: room -10000 sends nothing.
struct ReverbChannelProperties
{
    int Direct;
    int Room;
    unsigned int Flags;
    DSP* ConnectionPoint;
};

// Callbacks.
typedef Result (*SoundPCMReadCallback)(Sound* sound, void* data, unsigned int byteLength);
typedef Result (*SoundPCMSetPosCallback)(Sound* sound, int subsound, unsigned int position, unsigned int timeUnit);
typedef Result (*FileOpenCallback)(const char* name, int unicode, unsigned int* fileSize, void** handle,
                                   void** userData);
typedef Result (*FileCloseCallback)(void* handle, void* userData);
typedef Result (*FileReadCallback)(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                                   void* userData);
typedef Result (*FileSeekCallback)(void* handle, unsigned int pos, void* userData);
typedef Result (*SystemCallback)(System* system, int type, void* data1, void* data2);
// Gain 0..1 of a 3D channel at `distance` from the listener; `channelUserData`
// is the channel's user data.
typedef float (*RolloffCallback)(void* channelUserData, float distance);
// A channel that ended by itself (its sound or its end delay reached) or was
// taken by the kit (its sound, unit or stream taken by another playback, or
// its voice given to a more important one). `channelUserData` is the user
// data it had; the channel's handle is no longer valid. Called from
// System::update on the caller's thread, outside the kit's lock. A channel
// the caller stops itself is not reported.
typedef void (*ChannelEndCallback)(const Channel& channel, void* channelUserData);
typedef void* (*MemoryAllocCallback)(unsigned int size, unsigned int type);
typedef void* (*MemoryReallocCallback)(void* ptr, unsigned int size, unsigned int type);
typedef void (*MemoryFreeCallback)(void* ptr, unsigned int type);

struct DSPState
{
    DSP* instance;
    void* plugindata;
};
// Reads `length` frames of `inChannels` interleaved floats from `in`, writes
// as many frames of `outChannels` to `out`.
typedef Result (*DSPReadCallback)(DSPState* state, float* in, float* out, unsigned int length, int inChannels,
                                  int outChannels);

struct DSPDescription
{
    char name[32];
    int channels; // 0: follows its input
    DSPReadCallback read;
    void* userdata;
};

// Creation info of a sound.
struct CreateSoundExInfo
{
    int cbsize;
    unsigned int length; // bytes of the data (memory, raw, user); for a file, bytes from fileoffset
    unsigned int fileoffset;
    int numchannels;
    int defaultfrequency;
    int format; // SoundFormat
    unsigned int decodebuffersize;
    int suggestedsoundtype; // SoundType
    SoundPCMReadCallback pcmreadcallback;
    SoundPCMSetPosCallback pcmsetposcallback;
    FileOpenCallback useropen;
    FileCloseCallback userclose;
    FileReadCallback userread;
    FileSeekCallback userseek;
    void* userdata;
    int audioqueuepolicy; // 0 hardware else software, 1 software only
};

// A channel is a handle: it stays valid while its playback lasts, and answers
// kErrInvalidHandle once the channel has ended or been reused.
class Channel
{
public:
    Channel() = default;
    bool isNull() const { return m_System == nullptr; }
    bool operator==(const Channel& o) const { return m_System == o.m_System && m_Handle == o.m_Handle; }
    bool operator!=(const Channel& o) const { return !(*this == o); }
    uint32_t handle() const { return m_Handle; }

    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result setMute(bool mute);
    Result setPriority(int priority);
    Result setPosition(unsigned int position, unsigned int timeUnit);
    Result getPosition(unsigned int* position, unsigned int timeUnit);
    // DSP-clock start (startDelay) and end (endDelay) ticks, each as high and
    // low 32 bits; 0 clears one.
    Result setDelay(uint64_t startTick, uint64_t endTick);
    Result getDelay(uint64_t* startTick, uint64_t* endTick);
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* mode);
    Result setLoopCount(int count);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result get3DAttributes(Vector* position, Vector* velocity);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    Result set3DConeOrientation(const Vector* orientation);
    Result set3DSpread(float angle);
    Result set3DPanLevel(float level);
    Result set3DDopplerLevel(float level);
    Result setReverbProperties(const ReverbChannelProperties* properties);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result isPlaying(bool* playing);
    Result getCurrentSound(Sound** sound);
    // The last `count` output samples of the channel's channel `channelOffset`.
    Result getWaveData(float* data, int count, int channelOffset);
    // Magnitudes of `count` bins (a power of two, 64..8192) of the channel's
    // recent output, windowed by `window` (0 rect, 1 triangle, 2 Hamming, 3
    // Hann, 4 Blackman, 5 Blackman-Harris).
    Result getSpectrum(float* data, int count, int channelOffset, int window);
    // The distance gain last taken from the rolloff callback (tests).
    Result getAudibility(float* gain);

private:
    friend class System;
    friend struct MixerAccess;
    Channel(System* system, uint32_t handle) : m_System(system), m_Handle(handle) {}
    System* m_System = nullptr;
    uint32_t m_Handle = 0;
};

class Sound
{
public:
    Result release();
    Result lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                unsigned int* len2);
    Result unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    Result getLength(unsigned int* length, unsigned int timeUnit);
    // Sound type, format, channel count, bits per sample.
    Result getFormat(int* type, int* format, int* channels, int* bits);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result getMode(uint32_t* mode);
    Result setMode(uint32_t mode);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getMemoryUsed(unsigned int* bytes);

private:
    friend class System;
    friend struct MixerAccess;
    Sound() = default;
    ~Sound();

public:
    struct Impl; // the kit's inside
    Impl* m = nullptr;
};

class ChannelGroup
{
public:
    Result release();
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result getParentGroup(ChannelGroup** group);
    Result addGroup(ChannelGroup* group);
    Result getDSPHead(DSP** dsp);
    // Puts `dsp` at the output end of this group's chain.
    Result addDSP(DSP* dsp);
    Result getName(char* name, int length);
    // The master group's recent output and its spectrum, as a channel's
    // (other groups keep no history: kErrUnsupported).
    Result getWaveData(float* data, int count, int channelOffset);
    Result getSpectrum(float* data, int count, int channelOffset, int window);

private:
    friend class System;
    friend class DSP;
    friend struct MixerAccess;
    ChannelGroup() = default;
    ~ChannelGroup();

public:
    struct Impl; // the kit's inside
    Impl* m = nullptr;
};

class DSP
{
public:
    Result release();
    // Takes the unit out of the chain it sits in.
    Result remove();
    // On a group's head: outputs detaches the group from its parent.
    Result disconnectAll(bool inputs, bool outputs);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value);
    Result getNumParameters(int* count);
    Result getType(int* type);
    Result setUserData(void* userData);
    Result getUserData(void** userData);

private:
    friend class System;
    friend class ChannelGroup;
    friend struct MixerAccess;
    DSP() = default;
    ~DSP();

public:
    struct Impl; // the kit's inside
    Impl* m = nullptr;
};

class Reverb
{
public:
    Result release();
    Result setActive(bool active);
    Result getActive(bool* active);
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    Result setProperties(const ReverbProperties* properties);
    Result getProperties(ReverbProperties* properties);

private:
    friend class System;
    friend struct MixerAccess;
    Reverb() = default;
    ~Reverb();

public:
    struct Impl; // the kit's inside
    Impl* m = nullptr;
};

// Kit-wide setup before a system exists.
Result Memory_Initialize(MemoryAllocCallback alloc, MemoryReallocCallback realloc, MemoryFreeCallback free);
Result Debug_SetLevel(int level);
Result System_Create(System** system);

// Where the default output drivers come from. The environment variable
// KORVA_AUDIO_OUTPUT picks them when set: "offline" (one offline driver, the
// default), "wav:<path>" (one driver writing the mix to <path>), "alsa" or
// "alsa:<pcm>" (the ALSA playback device "default" or <pcm>, played in real
// time by the kit's mixer thread), "none" (no drivers: the engine falls back
// to the no-sound output). Any other value keeps the offline driver, and
// System::getDeviceError says why after init.
struct OutputDriverConfig
{
    int driverCount = 1;
    char name[64] = "Offline";
    uint32_t caps = kCapsOutputMultichannel | kCapsOutputFormatPCM16 | kCapsOutputFormatPCMFloat;
    int speakerMode = kSpeakerStereo;
    int sampleRate = 44100;
    const char* wavPath = nullptr; // a WAV file receives the mix when set
    const char* devicePath = nullptr; // an ALSA playback device plays the mix in real time when set
};
void SetOutputDriverConfig(const OutputDriverConfig* config); // null: back to the environment's
// Record drivers: each reads a WAV file (looping) or captures from an ALSA
// device as its microphone. Until a program sets them, the environment
// variable KORVA_AUDIO_INPUT gives one when set: "file:<path>" (the WAV file
// <path>) or "alsa" / "alsa:<pcm>" (the ALSA capture device "default" or
// <pcm>, such as a sound server's monitor of its null sink); none without it.
struct RecordDriverConfig
{
    const char* name;
    const char* wavPath;
    uint32_t caps;
    int minFrequency, maxFrequency;
    const char* devicePath; // an ALSA capture device instead of the file when set
};
// A negative count goes back to the environment's drivers.
void SetRecordDrivers(const RecordDriverConfig* drivers, int count);

class System
{
public:
    Result release();
    Result getNumDrivers(int* count);
    Result getDriver(int* driver);
    Result setDriver(int driver);
    Result getDriverInfo(int driver, char* name, int nameLength);
    Result getDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* maxFrequency, int* speakerMode);
    Result setOutput(int outputType);
    Result getOutput(int* outputType);
    Result setSpeakerMode(int mode);
    Result getSpeakerMode(int* mode);
    Result setDSPBufferSize(unsigned int length, int numBuffers);
    Result getDSPBufferSize(unsigned int* length, int* numBuffers);
    Result setStreamBufferSize(unsigned int size, unsigned int timeUnit);
    Result getStreamBufferSize(unsigned int* size, unsigned int* timeUnit);
    Result setSoftwareFormat(int sampleRate, int format, int outputChannels, int maxInputChannels);
    Result getSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* maxInputChannels);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result setChannelEndCallback(ChannelEndCallback callback);
    Result init(int maxChannels, uint32_t flags, void* driverData);
    Result close();
    Result update();

    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                   const Vector* up);
    Result get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up);
    Result getDSPClock(unsigned int* high, unsigned int* low);
    uint64_t dspClock() const;

    Result createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel* channel);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createDSPByType(int type, DSP** dsp);
    Result playDSP(int channelIndex, DSP* dsp, bool paused, Channel* channel);
    Result createReverb(Reverb** reverb);
    Result getChannelsPlaying(int* count);

    Result getRecordNumDrivers(int* count);
    Result getRecordDriverInfo(int driver, char* name, int nameLength);
    Result getRecordDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* maxFrequency);
    Result recordStart(int driver, Sound* sound, bool loop);
    Result recordStop(int driver);
    Result isRecording(int driver, bool* recording);
    Result getRecordPosition(int driver, unsigned int* position);

    // Why the device output (or the WAV file) did not open at the last
    // init, which then failed with kErrOutputInit, or why the open device
    // stopped taking blocks for good (empty while it plays, or with no
    // device). With the offline output, why the environment's
    // KORVA_AUDIO_OUTPUT was not taken.
    Result getDeviceError(char* text, int length);

    // Offline rendering: the seconds of output one update renders (1/60 by
    // default), and a direct pull of `frames` frames (rounded up to whole
    // blocks) for tests and tools; kErrUnsupported on the device output,
    // whose mixer thread renders.
    Result setUpdateSeconds(double seconds);
    Result render(unsigned int frames);
    // Everything the offline output has rendered since init (interleaved,
    // output channel count per frame), capped at `capFrames` (10 minutes
    // by default; later frames are dropped, the clock keeps going).
    Result getOfflineBuffer(const float** samples, size_t* frames, int* channels);
    Result setOfflineCapacity(size_t capFrames);
    Result clearOfflineBuffer();

    struct Impl; // the kit's inside
    Impl* m = nullptr;

private:
    System() = default;
    ~System();
    friend Result System_Create(System** system);
};

// Native PCM of a sample format to floats and back. Float to integer
// saturates at the format's range (+1.0 stays the largest positive value);
// 24-bit samples are packed little-endian.
void NativeToFloatSamples(const void* src, int format, size_t count, float* dst);
void FloatToNativeSamples(const float* src, int format, size_t count, void* dst);

// A WAV file writer (16-bit PCM or 32-bit float) for the WAV output and the
// tools.
bool WriteWavFile(const char* path, const float* interleaved, size_t frames, int channels, int sampleRate,
                  bool asFloat);

} // namespace AudioKit
