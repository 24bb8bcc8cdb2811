// The audio kit's system: errors, the fault hook, memory, the output and
// record drivers' configuration, WAV writing and the system object. Sounds
// and recording, channels and groups, the DSP graph and the mixer have files
// of their own.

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
    // The texts are string literals, so the caller never frees them. The parameter is an int
    // rather than a Result so that a number outside the enum can come in and reach the default
    // case.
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
// These three are atomics because EnterCall reads and changes them without taking a lock.
std::atomic<int> g_FaultCountdown{0};
std::atomic<int> g_FaultResult{kErrFaultInjected};
std::atomic<uint64_t> g_CallCount{0};
// While these are null, KitAlloc and KitFree use malloc and free.
MemoryAllocCallback g_Alloc = nullptr;
MemoryReallocCallback g_Realloc = nullptr;
MemoryFreeCallback g_Free = nullptr;
bool g_HaveOutputConfig = false;
OutputDriverConfig g_OutputConfig;
// Own copies of the two paths, since the pointers inside g_OutputConfig still aim at memory the
// caller of SetOutputDriverConfig owns. Read these strings, not those pointers.
std::string g_OutputWavPath;
std::string g_OutputDevicePath;
// Tells a list not yet read from the environment from one that is known and empty.
bool g_RecordDriversSet = false;
} // namespace

// The output and record drivers' configuration (under g_ConfigMutex).
std::mutex g_ConfigMutex;
// Stays empty until RecordDrivers has run or a program has set drivers, so read it through
// RecordDrivers.
std::vector<RecordDriverEntry> g_RecordDrivers;

// The result is stored before the countdown, so a call on another thread that sees the new
// countdown also finds the new result. A result of kOK would make the failure look like success,
// so kErrFaultInjected takes its place; a negative nth counts as 0, which is off.
void SetFaultAfter(int nth, int result)
{
    g_FaultResult = result == kOK ? kErrFaultInjected : result;
    g_FaultCountdown = nth < 0 ? 0 : nth;
}

uint64_t CallCount()
{
    return g_CallCount.load();
}

// Counts the call, then takes one step off the countdown. After SetFaultAfter(3, r) the countdown
// reads 3, 2 and 1 at the next three calls, and the one that moves it from 1 to 0 returns r. At 0
// the loop is skipped, so a fault fires once and must be armed again.
Result EnterCall()
{
    g_CallCount.fetch_add(1);
    int c = g_FaultCountdown.load();
    while (c > 0)
    {
        // Another thread may have changed the countdown since it was read. A failed exchange
        // reloads c, and the loop tries again with the new value, so two calls can't both take the
        // step from 1 to 0.
        if (g_FaultCountdown.compare_exchange_weak(c, c - 1))
            return c == 1 ? (Result)g_FaultResult.load() : kOK;
    }
    return kOK;
}

void* KitAlloc(size_t bytes)
{
    return g_Alloc ? g_Alloc((unsigned)bytes, 0) : malloc(bytes);
}
// Must run with the same hooks in place as the KitAlloc that gave the block, or the block goes to
// the wrong allocator's free.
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
    // Allocation and free have to come from the same allocator, so one without the other is
    // refused. Both null goes back to malloc and free. Call this before any block is allocated, as
    // blocks already handed out are not tracked.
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
    // An unknown format or kFormatNone gives 0, so check the result before dividing by it.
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
    // Raw, stereo, stereo matrix and any unknown mode all count as two channels, so the result is
    // never 0.
    default:
        return 2;
    }
}

// System_Create takes its copy of this configuration once, so a change here reaches systems
// created afterwards and not those that exist already.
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

// The record drivers, from the environment until a program sets them.
// Called with g_ConfigMutex held.
const std::vector<RecordDriverEntry>& RecordDrivers()
{
    // The returned reference is to the shared list itself, so it may be used only while
    // g_ConfigMutex stays held.
    if (g_RecordDriversSet)
        return g_RecordDrivers;
    // Set before the variable is looked at, so an unset or unrecognised value is remembered as an
    // empty list and the environment is not read again at each use.
    g_RecordDriversSet = true;
    const char* env = getenv("KORVA_AUDIO_INPUT");
    const uint32_t caps = kCapsOutputFormatPCM16;
    if (env && strncmp(env, "file:", 5) == 0 && env[5])
        g_RecordDrivers.push_back({"Microphone file", env + 5, "", {nullptr, nullptr, caps, 8000, 48000, nullptr}});
    else if (env && (strcmp(env, "alsa") == 0 || strncmp(env, "alsa:", 5) == 0))
    {
        // "alsa" and "alsa:" both give "default", and "alsa:hw:1" gives "hw:1". For plain "alsa",
        // env[4] is the terminator, and the test of it stops the expression before env[5] is read.
        std::string pcm = env[4] == ':' && env[5] ? env + 5 : "default";
        // The config's own name and path pointers stay null; the strings beside it carry the name
        // and the device.
        g_RecordDrivers.push_back({"ALSA " + pcm, "", pcm, {nullptr, nullptr, caps, 8000, 48000, nullptr}});
    }
    return g_RecordDrivers;
}

void SetRecordDrivers(const RecordDriverConfig* drivers, int count)
{
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    g_RecordDrivers.clear();
    // With a count of 0 nothing is added, yet the list counts as set, so there are no record
    // drivers whatever the environment says.
    for (int i = 0; i < count; ++i)
        g_RecordDrivers.push_back({drivers[i].name ? drivers[i].name : "", drivers[i].wavPath ? drivers[i].wavPath : "",
                                   drivers[i].devicePath ? drivers[i].devicePath : "", drivers[i]});
    // A negative count reads the environment again at the next use.
    g_RecordDriversSet = count >= 0;
}

namespace
{
// A configuration set by the program wins over the environment. The two path strings are filled
// only for the output that needs them, and init later picks the output type by which of them is
// not empty. configError is written only for a value that names no output.
OutputDriverConfig CurrentOutputConfig(std::string* wavPath, std::string* devicePath, std::string* configError)
{
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    if (g_HaveOutputConfig)
    {
        *wavPath = g_OutputWavPath;
        *devicePath = g_OutputDevicePath;
        return g_OutputConfig;
    }
    // The defaults describe one offline driver. An unset or empty variable, "offline" and an
    // unrecognised value all leave them as they are. "wav:" without a path matches no output and
    // ends in the error text, while "alsa:" without a device means "default".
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


// WAV numbers are little-endian. Writing them byte by byte gives the same file on any host: 36
// becomes 24 00 00 00 in hex.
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

// Fills the 44 bytes of a plain RIFF header. For 44100 stereo 16-bit frames at 44100 Hz, data is
// 44100 * 2 * 2 = 176400, the RIFF size is 176436, the byte rate is 176400 and the frame size is
// 4.
void WavHeader(uint8_t* h, uint64_t frames, int channels, int rate, bool asFloat)
{
    int bytes = asFloat ? 4 : 2;
    // The product is taken in 64 bits and capped 36 below the 32-bit limit, because the RIFF size
    // written next is 36 + data and would otherwise wrap to a small number.
    uint32_t data = (uint32_t)std::min<uint64_t>(frames * (uint64_t)channels * (uint64_t)bytes, 0xffffffffull - 36);
    memcpy(h, "RIFF", 4);
    // The RIFF size counts what follows its own field: the 44 header bytes less the first 8, plus
    // the data.
    PutU32(h + 4, 36 + data);
    memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    // WAV format tag 3 means IEEE float and 1 means integer PCM.
    PutU16(h + 20, asFloat ? 3 : 1);
    PutU16(h + 22, (uint16_t)channels);
    PutU32(h + 24, (uint32_t)rate);
    PutU32(h + 28, (uint32_t)(rate * channels * bytes));
    PutU16(h + 32, (uint16_t)(channels * bytes));
    PutU16(h + 34, (uint16_t)(bytes * 8));
    memcpy(h + 36, "data", 4);
    PutU32(h + 40, data);
}



} // namespace

// Writes the header again with the frame count reached so far. The file must be open, and its
// samples are always described as 16-bit PCM.
void WavStream::patchHeader()
{
    uint8_t header[44];
    WavHeader(header, frames, channels, rate, false);
    fseek(file, 0, SEEK_SET);
    fwrite(header, 1, sizeof header, file);
    // Back to the end, or the next block would overwrite the samples just after the header. The
    // flush then hands the file over with a header that matches its data.
    fseek(file, 0, SEEK_END);
    fflush(file);
}

// Does nothing when no file is open, so System::close can call it for every output and more than
// once.
void WavStream::close()
{
    if (!file)
        return;
    patchHeader();
    fclose(file);
    file = nullptr;
}


bool WriteWavFile(const char* path, const float* interleaved, size_t frames, int channels, int sampleRate, bool asFloat)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    uint8_t header[44];
    WavHeader(header, frames, channels, sampleRate, asFloat);
    // From here ok gathers the outcome: once a write has failed the later ones are skipped, but
    // the file is still closed below. With no frames, count is 0 and the result is a valid file
    // holding just the header.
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
    // fclose comes first in the test so that it runs even after a failed write. Its result matters
    // because buffered samples may reach the disk only now, and a full disk would show up here.
    return fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------------------
// The system
System::~System()
{
    // Frees just the Impl. The sounds, units, groups and reverbs are deleted by close, which
    // release calls first.
    delete m;
}

Result System_Create(System** system)
{
    AUDIOKIT_ENTER();
    if (!system)
        return kErrInvalidParam;
    auto* s = new System();
    s->m = new System::Impl();
    // The Impl needs the way back to its System to build the Channel handles it passes to the
    // channel end callback.
    s->m->self = s;
    std::string wav, device;
    s->m->drivers = CurrentOutputConfig(&wav, &device, &s->m->configError);
    s->m->wavPath = wav;
    s->m->devicePath = device;
    *system = s;
    return kOK;
}

Result System::release()
{
    AUDIOKIT_ENTER();
    close();
    // The object is gone after this, so nothing below may touch a member, and the caller's pointer
    // must not be used again.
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
    // Driver 0 is accepted even when there are no drivers, so selecting the default doesn't fail
    // on the no-sound output.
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
    // Every driver index has the same name, since one configuration describes them all. A name too
    // long for the buffer is cut and still terminated.
    snprintf(name, (size_t)nameLength, "%s", m->drivers.name);
    return kOK;
}

Result System::getDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* maxFrequency, int* speakerMode)
{
    AUDIOKIT_ENTER();
    LOCKED();
    // The no-sound output reports no drivers but must still describe itself, so here the index is
    // not checked.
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
    // The output can't change under a running mix. close sets it back to auto-detect, so a choice
    // made here has to be made again before the next init.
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
    // setSoftwareFormat writes the same field, so the later of the two calls decides the channel
    // count: 5.1 gives 6 here, and a software format with 2 output channels then makes it 2.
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
    // update and render divide by the block length, so it must never be 0.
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
    // Records that the program chose the rate, so that init doesn't replace it with the driver's.
    m->sampleRateSet = true;
    m->softwareFormat = format;
    // A count of 0 keeps the present value, here and for the input channels below.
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

Result System::setChannelEndCallback(ChannelEndCallback callback)
{
    AUDIOKIT_ENTER();
    LOCKED();
    m->channelEnd = callback;
    // Without a callback the waiting ends would stay queued and reach whichever callback is set
    // next, with user data that may be stale by then.
    if (!callback)
        m->endedChannels.clear();
    return kOK;
}

// Delivers the queued ends oldest first, one for each pass. The lock is held only to copy the
// callback and take the entry off, and is free during the call, so the callback may use the kit or
// replace itself. The queue and the callback are read afresh each pass, so ends added meanwhile
// are delivered too.
void System::Impl::reportEndedChannels()
{
    for (;;)
    {
        ChannelEndCallback callback;
        EndedChannel ended;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (endedChannels.empty() || !channelEnd)
                return;
            callback = channelEnd;
            ended = endedChannels.front();
            endedChannels.erase(endedChannels.begin());
        }
        callback(Channel(self, ended.handle), ended.userData);
    }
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
        // A device path wins over a WAV path, and with neither the mix stays offline. The type
        // found is stored in place of auto-detect, so getOutput reports the real one until close.
        m->output = !m->devicePath.empty() ? kOutputDevice
                    : m->wavPath.empty()     ? kOutputOffline
                                             : kOutputWavWriter;
        // The driver's rate counts only on this auto-detect path, and only when setSoftwareFormat
        // hasn't been called.
        if (!m->sampleRateSet && m->drivers.sampleRate > 0)
            m->sampleRate = m->drivers.sampleRate;
    }
    // Clears the text of an earlier failed init. A rejected environment value is mentioned only
    // when the mix really is offline.
    m->deviceError = m->output == kOutputOffline ? m->configError : std::string();
    if (m->output == kOutputWavWriter)
    {
        // The outputs open before the voices and the master group are made, so a failure returns
        // with none of those to take down.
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
    // The pool of voices gets its full size here, so maxChannels is the most that
    // getChannelsPlaying can count.
    m->voices.assign((size_t)maxChannels, Voice());
    // The master group is the root that createChannelGroup hangs new groups under, so it has to
    // exist before initialized is set.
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
    // Group and head point at each other. The head is not put in the dsps list; close deletes it
    // along with its group.
    head->m->headOf = master;
    master->m->head = head;
    m->clock = 0;
    m->pendingFrames = 0.0;
    m->offline.clear();
    m->ensureBuffers();
    {
        // RecordDrivers needs this mutex. It is taken inside the kit's lock, so code holding it
        // must not go on to take the kit's lock, or two threads could wait for each other.
        std::lock_guard<std::mutex> g(g_ConfigMutex);
        m->recordings.clear();
        // One fresh entry for each record driver known now. Drivers set later don't change the
        // size before the next init.
        m->recordings.resize(RecordDrivers().size());
    }
    m->initialized = true;
    // The mixer thread starts last, when all it mixes is in place. It holds the bare Impl pointer,
    // so it must be stopped before the Impl is deleted, which close sees to.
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
    // Closing a system that is not running succeeds and changes nothing more, so close can be
    // called twice.
    if (!m->initialized)
        return kOK;
    // Voices stop first, while the sounds, units and groups they may refer to still exist.
    for (auto& v : m->voices)
        m->stopVoice(v, false);
    // Ends still queued are dropped, so no callback arrives for a channel after close.
    m->endedChannels.clear();
    for (auto* s : m->sounds)
        delete s;
    m->sounds.clear();
    for (auto* d : m->dsps)
        delete d;
    m->dsps.clear();
    for (auto* g : m->groups)
    {
        delete g->m->head;
        // The head was just deleted, so the group must not keep a pointer to it when its own
        // destructor runs.
        g->m->head = nullptr;
        delete g;
    }
    m->groups.clear();
    m->master = nullptr;
    for (auto* r : m->reverbs)
        delete r;
    m->reverbs.clear();
    m->recordings.clear();
    // Writes the final frame count into the header, if the WAV output was in use.
    m->wav.close();
    m->initialized = false;
    m->output = kOutputAutoDetect;
    return kOK;
}

Result System::update()
{
    AUDIOKIT_ENTER();
    Result result = kOK;
    {
        LOCKED();
        if (!m->initialized)
            return kErrInitialization;
        m->take3DInputs();
        // The device output is mixed by its own thread, so update only passes on the 3D inputs
        // there.
        if (m->output != kOutputDevice)
        {
            // Whole blocks are rendered and the rest is carried over, so the output keeps pace
            // with the updates. At 44100 Hz and 1/60 s an update adds 735 frames; with 512-frame
            // blocks the first renders 1 and keeps 223, the second has 958, renders 1 and keeps
            // 446, and the third has 1181, renders 2 and keeps 157.
            m->pendingFrames += m->updateSeconds * m->sampleRate;
            uint64_t blocks = (uint64_t)(m->pendingFrames / m->dspLength);
            m->pendingFrames -= (double)blocks * m->dspLength;
            result = m->renderBlocks(blocks);
        }
    }
    // Outside the block above, so that the lock taken there is released before any callback runs.
    // It runs even when rendering returned an error.
    m->reportEndedChannels();
    return result;
}

Result System::setUpdateSeconds(double seconds)
{
    AUDIOKIT_ENTER();
    // Written as a negated comparison so that NaN is refused too. 0 is allowed and makes an update
    // add no frames.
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
    // Rounds up to whole blocks: with 512-frame blocks, 1000 frames give (1000 + 511) / 512 = 2
    // blocks, or 1024 frames. The remainder update carries is left alone, and channels that end
    // here are reported by the next update.
    return m->renderBlocks((frames + m->dspLength - 1) / m->dspLength);
}

Result System::getDeviceError(char* text, int length)
{
    AUDIOKIT_ENTER();
    if (!text || length <= 0)
        return kErrInvalidParam;
    LOCKED();
    std::string stopped;
    // A device that opened and later failed is reported first; otherwise the text is the one init
    // left.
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
    // The pointer leads into the live buffer, so rendering, clearing or a new init can make it
    // stale. Copy the samples before any of these.
    PutIfAsked(samples, m->offline.data());
    // The buffer holds single floats, so 2048 of them in stereo are 1024 frames.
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
    // One block of interleaved floats, 1024 for 512 stereo frames. It can be sized once here
    // because the block length and the channel count can't be changed after init.
    g->m->buffer.assign((size_t)m->dspLength * (size_t)m->outChannels, 0.0f);
    auto* head = new DSP();
    head->m = new DSP::Impl();
    head->m->system = this;
    head->m->type = kDSPTypeMixer;
    head->m->headOf = g;
    g->m->head = head;
    // A new group plays into the master group until it is added elsewhere.
    g->m->parent = m->master;
    // The parent pointer and the parent's child list describe the same link and must change
    // together. The groups list below is what close walks to delete the group.
    m->master->m->children.push_back(g);
    m->groups.push_back(g);
    *group = g;
    return kOK;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    AUDIOKIT_ENTER();
    // The negated comparisons also refuse NaN. All three values are checked before any is stored,
    // so a refused call leaves the settings as they were.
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
    // There is one listener, number 0.
    if (listener != 0)
        return kErrInvalidParam;
    LOCKED();
    // A null vector keeps the value set before, so a caller can move the listener without
    // repeating its orientation.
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
    // Splits the 64-bit clock in two: 0x100000005 gives high 1 and low 5. Both halves are read
    // under one lock, so they belong to the same moment.
    PutIfAsked(high, (unsigned)(m->clock >> 32));
    PutIfAsked(low, (unsigned)m->clock);
    return kOK;
}

uint64_t System::dspClock() const
{
    // Unlike getDSPClock, this read doesn't go through AUDIOKIT_ENTER and has no result code to
    // return. It takes the lock itself so that the mixer can't change the clock during the read.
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

} // namespace AudioKit
