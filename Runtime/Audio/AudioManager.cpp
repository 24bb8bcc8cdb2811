/*
 * Starts, drives and shuts down the audio kit, and keeps the lists of listeners, reverb zones and
 * sources. PostLoad brings the system up; a new speaker mode, sample rate or buffer size goes
 * through a close and a reload, which then rebuilds sounds, filters and zones. A scheduled source
 * waits until Update gives it its start time and moves it to the playing or the paused list.
 * Pauses are measured in ticks of the kit's clock, which runs on meanwhile, and are subtracted
 * from the time the game sees. Recording uses the same system object.
 */
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/Audio/AudioFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/UserAuthorization/UserAuthorizationManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Serialize/PersistentManager.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

AudioManager& GetAudioManager()
{
    return *static_cast<AudioManager*>(GetGameManagerByIndex(kAudioManager));
}

// For callers that may run when there is no manager, such as a component destroyed at shutdown.
// GetAudioManager has no such answer: it dereferences what it finds.
AudioManager* GetAudioManagerIfExists()
{
    return static_cast<AudioManager*>(GetGameManagerOrNull(kAudioManager));
}

namespace
{
// Takes out every entry equal to item and keeps the order of the rest. An item that is not in the
// list changes nothing.
template <class T> void Erase(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The kit's memory goes through the engine's allocator, 16-byte aligned.
void* KitAlloc(unsigned size, unsigned)
{
    void* p = nullptr;
    // A size of 0 still asks for 16 bytes, so the kit gets a real block and cannot take the answer
    // for a failure. Null means that the allocation failed.
    return posix_memalign(&p, 16, size ? size : 16) == 0 ? p : nullptr;
}
void* KitRealloc(void* ptr, unsigned size, unsigned)
{
    return realloc(ptr, size);
}
void KitFree(void* ptr, unsigned)
{
    free(ptr);
}
} // namespace

AudioManager::AudioManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

// CloseAudioSystem keeps the system object so that it can be initialized again, which is why the
// object itself is released here.
AudioManager::~AudioManager()
{
    CloseAudioSystem();
    if (m_System)
        m_System->release();
    m_System = nullptr;
}

// Keeps the newest failure; a later success does not clear it.
void AudioManager::StoreError(Result result)
{
    m_LastErrorText = ResultText(result);
    m_LastErrorCode = result;
}

// Returns true on success, so set-up steps can be chained and stop at the first failure. A failure
// is stored and logged as the message followed by the kit's own text.
bool AudioManager::CheckResult(Result result, const char* message)
{
    if (result == kOK)
        return true;
    StoreError(result);
    ErrorString(std::string(message) + AudioKit::ResultText(result));
    return false;
}

// Creates the system object if there is none, then sets up the output, the callbacks and the
// channel groups. It returns false at the first step that fails, without undoing the earlier ones.
// The groups come after SetupOutputDevice because that call initializes the kit.
bool AudioManager::InitAudioSystem()
{
    std::string level = GetFirstValueForArgument("fmoddebuglevel");
    // Without the argument the level is 0, and atoi gives 0 as well for text that does not start
    // with a number.
    Debug_SetLevel(level.empty() ? 0 : atoi(level.c_str()));
    if (!m_System)
    {
        // The allocator has to be in place before System_Create makes the kit's first allocations.
        // A reload still has its system object and skips both calls.
        Memory_Initialize(KitAlloc, KitRealloc, KitFree);
        System* system = nullptr;
        if (!CheckResult(System_Create(&system), "FMOD failed to initialize ... "))
            return false;
        m_System = system;
    }
    if (!SetupOutputDevice())
        return false;
    // The size is counted in raw bytes, as the unit says, not in samples or time.
    if (!CheckResult(m_System->setStreamBufferSize(64000, kTimeUnitRawBytes), "FMOD failed to initialize ... "))
        return false;
    if (!CheckResult(m_System->setCallback(DeviceChangedCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckResult(m_System->set3DRolloffCallback(RolloffCallback), "FMOD failed to setup channel callbacks ... ") ||
        !CheckResult(m_System->setChannelEndCallback(ChannelEndCallback), "FMOD failed to setup channel callbacks ... "))
        return false;
    const char* groups = "FMOD failed to setup channel groups ... ";
    // Builds two branches under the master group, one that passes through the listener's filters
    // and one that does not. In each, the UseVol group is a child of the IgnoreVol group. The
    // listener volume is set on the child, so sound played straight into the parent is not changed
    // by it, while filters on FX_IgnoreVol process the sound of both.
    if (!CheckResult(m_System->getMasterChannelGroup(&m_Master), groups) ||
        !CheckResult(m_System->createChannelGroup("FX_IgnoreVol", &m_FXIgnoreVolume), groups) ||
        !CheckResult(m_System->createChannelGroup("FX_UseVol", &m_FXUseVolume), groups) ||
        !CheckResult(m_System->createChannelGroup("NoFX_IgnoreVol", &m_NoFXIgnoreVolume), groups) ||
        !CheckResult(m_System->createChannelGroup("NoFX_UseVol", &m_NoFXUseVolume), groups) ||
        !CheckResult(m_Master->addGroup(m_FXIgnoreVolume), groups) ||
        !CheckResult(m_FXIgnoreVolume->addGroup(m_FXUseVolume), groups) ||
        !CheckResult(m_Master->addGroup(m_NoFXIgnoreVolume), groups) ||
        !CheckResult(m_NoFXIgnoreVolume->addGroup(m_NoFXUseVolume), groups))
        return false;
    // From here the active mode equals the requested one, so the comparisons in PostLoad and
    // SetSpeakerMode see no difference and do not reload again at once.
    m_ActiveSpeakerMode = m_RequestedSpeakerMode;
    // The offline output says why it stands in for the output the
    // environment named.
    int output = kOutputAutoDetect;
    char reason[256] = "";
    if (m_System->getOutput(&output) == kOK && output == kOutputOffline &&
        m_System->getDeviceError(reason, sizeof reason) == kOK && reason[0])
        WarningString(reason);
    // The sample arrays exist before any script unit or reader can ask for
    // them on the kit's mixer thread.
    GetScriptBufferPool();
    return true;
}

// Has to run while the system is not initialized: the output, speaker mode and buffer size are all
// chosen before init, the last step.
bool AudioManager::SetupOutputDevice()
{
    int drivers = 0;
    if (!CheckResult(m_System->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // With no driver, or with audio disabled, the no-sound output is chosen and the set-up goes
    // on, so the rest of the engine still has a system to talk to.
    if (drivers == 0 || m_DisableAudio)
    {
        if (!CheckResult(m_System->setOutput(kOutputNoSound), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    m_System->getDriver(&driver);
    if (!CheckResult(m_System->getDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &m_DriverSpeakerMode),
                     "FMOD failed to get driver capabilities ... "))
        return false;
    m_ActiveSpeakerMode = m_RequestedSpeakerMode;
    // The driver's mode replaces the requested one when its value is lower. A request for the
    // stereo matrix is kept whatever the driver reports.
    if (m_DriverSpeakerMode < m_RequestedSpeakerMode && m_RequestedSpeakerMode != kSpeakerStereoMatrix)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    // A refused mode does not end the set-up; stereo is tried next, and just a refusal of stereo
    // returns false.
    if (m_System->setSpeakerMode(m_ActiveSpeakerMode) != kOK)
    {
        ErrorString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                    "stereo.");
        m_ActiveSpeakerMode = kSpeakerStereo;
        if (!CheckResult(m_System->setSpeakerMode(kSpeakerStereo), "FMOD failed to set speaker mode ... "))
            return false;
    }
    uint32_t flags = HasArgument("fmodprofiler") ? kInitEnableProfile : kInitNormal;
    // The audio-session data of the platform: category, then two bytes. This
    // platform has no audio session; the kit takes it and ignores it.
    struct
    {
        int category;
        uint8_t first, mixWithOthers;
    } driverData{1, 0, 1};
    // A size of 0 leaves the kit's own setting alone. Otherwise four buffers are used: a size of
    // 1024 gives 4 * 1024 = 4096 samples.
    if (m_DSPBufferSize != 0 && !CheckResult(m_System->setDSPBufferSize((unsigned)m_DSPBufferSize, 4),
                                             "FMOD failed to set DSP Buffer size ... "))
        return false;
    Result result = m_System->init(100, flags, &driverData);
    int output = kOutputAutoDetect;
    // Just a failure to open the output, and just for a device or the WAV writer, is tried again
    // offline. Any other error goes on to CheckResult below, as does the result of the second
    // init.
    if (result == kErrOutputInit && m_System->getOutput(&output) == kOK &&
        (output == kOutputDevice || output == kOutputWavWriter))
    {
        // A real-time device or a WAV file that does not open leaves the
        // game running with the deterministic offline mix instead.
        char name[256] = "", reason[256] = "";
        // The name and the reason are read while the failed output is still the selected one.
        m_System->getDriverInfo(driver, name, sizeof name);
        m_System->getDeviceError(reason, sizeof reason);
        WarningString(FormatString("The audio device %s did not open (%s); audio is mixed offline instead", name, reason));
        if (m_System->setOutput(kOutputOffline) == kOK)
            result = m_System->init(100, flags, &driverData);
    }
    return CheckResult(result, "FMOD failed to initialize ... ");
}

// The order matters: sources, zones, groups, clips and filters let go of their kit objects first,
// and the system closes after them. SetOutputSampleRate and SetDSPBufferSize lead to a second call
// in a row through ReloadAudioSystem, which finds the group pointers already null.
void AudioManager::CloseAudioSystem()
{
    // Makes the next Update ask again which output is in use.
    m_DeviceWatch = kDeviceWatchUnknown;
    if (m_System)
    {
        // These loops run over copies, so a source may leave the lists while it is being cleaned
        // up.
        for (AudioSource* s : std::vector<AudioSource*>(m_Playing))
            s->CleanupAudio();
        for (AudioSource* s : std::vector<AudioSource*>(m_Paused))
            s->CleanupAudio();
        for (auto& s : std::vector<std::pair<AudioSource*, double>>(m_Scheduled))
            s.first->CleanupAudio();
        for (AudioReverbZone* z : m_Zones)
            z->ReleaseReverb();
        // A set-up that stopped halfway can leave some of these null.
        for (ChannelGroup* g : {m_FXIgnoreVolume, m_NoFXIgnoreVolume, m_FXUseVolume, m_NoFXUseVolume})
            if (g)
                CheckResult(g->release(), "FMOD failed to release channel group ... ");
        m_FXIgnoreVolume = m_NoFXIgnoreVolume = m_FXUseVolume = m_NoFXUseVolume = nullptr;
        // The master group belongs to the kit, so the pointer is dropped without a release. Null
        // here is what tells PostLoad, Update and FixedUpdate that the system is not running.
        m_Master = nullptr;
        // Clips let go of their sounds; the system object lives on until the
        // manager goes.
        dynamic_array<Object*> clips(kMemTempAlloc);
        FindObjectsOfClass(AudioClip::GetClassIDStatic(), &clips, false);
        for (Object* o : clips)
            static_cast<AudioClip*>(o)->ReleaseSounds();
        // Every filter lets go of its unit before the kit frees them all.
        dynamic_array<Object*> filters(kMemTempAlloc);
        FindObjectsOfClass(AudioFilter::GetClassIDStatic(), &filters, false);
        for (Object* o : filters)
            static_cast<AudioFilter*>(o)->ReleaseDSP();
        AudioScriptFilter::ReleaseAllDSPs();
        m_System->close();
    }
    // Deleted after close(), when the kit's mixer no longer runs. The next call of
    // GetScriptBufferPool makes a new pool with the sizes in force then.
    delete m_ScriptBuffers;
    m_ScriptBuffers = nullptr;
}

// Rebuilds in order of need: the system, then the clips, then the sources, whose PostLoad should
// find the clips' sounds in place, and last the listeners' filters and the zones' reverbs.
void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitAudioSystem();
    // InitAudioSystem can return before it reaches the pool, so it is asked for again here. A pool
    // that exists is simply returned.
    GetScriptBufferPool();
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindObjectsOfClass(AudioClip::GetClassIDStatic(), &clips, false);
    for (Object* o : clips)
    {
        // A clip with its own bytes (or reader, resource file or download)
        // makes its sound again; one whose bytes were freed after decoding
        // is read again from its file.
        auto* clip = static_cast<AudioClip*>(o);
        if (clip->CanReloadSound())
            clip->LoadSound();
        else if (clip->IsPersistent())
            if (PersistentManager* persistent = GetPersistentManagerInstance())
                persistent->ReloadObjectFromDisk(*clip);
    }
    dynamic_array<Object*> sources(kMemTempAlloc);
    FindObjectsOfClass(AudioSource::GetClassIDStatic(), &sources, false);
    for (Object* o : sources)
        static_cast<AudioSource*>(o)->PostLoad(0);
    // Closing released the filter units; this creates new ones and puts them into the new effect
    // group.
    for (AudioListener* l : m_Listeners)
        l->AttachFilters();
    for (AudioReverbZone* z : m_Zones)
        z->CreateReverb();
}

// Corrects the stored values, starts the system if it is not running, reloads it if the speaker
// mode differs, and then applies volume and 3D settings. It returns early when the system did not
// come up, since the groups used at the end would be null.
void AudioManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Defaults outside their ranges come back inside.
    m_Volume = std::max(0.0f, std::min(m_Volume, 1.0f));
    // The negated test also catches a value that is not a number, for which every comparison is
    // false; a plain test for less than 0 would let it through. The same holds for the Doppler
    // factor below.
    if (!(m_RolloffScale >= 0.0f))
        m_RolloffScale = 1.0f;
    if (!(m_DopplerFactor >= 0.0f))
        m_DopplerFactor = 1.0f;
    if (m_DSPBufferSize < 0)
        m_DSPBufferSize = 0;
    if (!m_System || !m_Master)
    {
        InitAudioSystem();
        m_IsPaused = false;
    }
    if (!m_System || !m_Master)
        return;
    if (m_RequestedSpeakerMode != m_ActiveSpeakerMode)
    {
        ReloadAudioSystem();
        if (!m_System || !m_Master)
            return;
    }
    // m_Volume is the stored setting and m_AppliedVolume the one in force. SetVolume changes just
    // the second, so another PostLoad goes back to the stored one.
    m_AppliedVolume = m_Volume;
    m_FXUseVolume->setVolume(m_AppliedVolume);
    m_NoFXUseVolume->setVolume(m_AppliedVolume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

// Without a system the mode is just remembered, and the next start uses it.
void AudioManager::SetSpeakerMode(int mode)
{
    m_RequestedSpeakerMode = mode;
    if (m_System && mode != m_ActiveSpeakerMode)
        ReloadAudioSystem();
}

void AudioManager::SetVolume(float volume)
{
    if (!m_System || !m_FXUseVolume)
        return;
    // A volume the kit refuses (no number, infinite) leaves the applied one.
    if (m_FXUseVolume->setVolume(volume) != kOK)
        return;
    // Reached once the first group has taken the value, so a refused volume changes neither group.
    m_NoFXUseVolume->setVolume(volume);
    m_AppliedVolume = volume;
}

uint64_t AudioManager::GetDSPClock() const
{
    if (!m_System)
        return 0;
    unsigned hi = 0, lo = 0;
    m_System->getDSPClock(&hi, &lo);
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. For example,
    // hi = 1 and lo = 5 give 4294967301.
    return (uint64_t)hi << 32 | lo;
}

// Gives 0 without a system, so a caller must test the rate before dividing by it, as GetDSPTime
// does.
int AudioManager::GetOutputSampleRate() const
{
    int rate = 0;
    if (m_System)
        m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr);
    return rate;
}

// The format is set between closing and starting the system, so a change of rate costs a full
// reload. The reload follows even when the rate is refused, since the system is closed by then.
// Asking for the current rate does nothing.
void AudioManager::SetOutputSampleRate(int rate)
{
    if (!m_System || rate == GetOutputSampleRate())
        return;
    CloseAudioSystem();
    if (m_System->setSoftwareFormat(rate, kFormatPCM16, 0, 8) != kOK)
        ErrorString(FormatString("%dHz is an invalid output samplerate for this platform", rate));
    ReloadAudioSystem();
}

void AudioManager::SetDSPBufferSize(int length, int count)
{
    // Brought into the range 64 to 4096: 10 becomes 64 and 10000 becomes 4096.
    length = std::max(64, std::min(length, 4096));
    if (!m_System)
        return;
    CloseAudioSystem();
    // m_DSPBufferSize changes just on success, because SetupOutputDevice sets the size from it
    // during the reload. After a refusal the reload therefore goes back to the size kept before.
    if (m_System->setDSPBufferSize((unsigned)length, count) != kOK)
        ErrorString(FormatString("DSP ringbuffer of %d samples (x %d) is invalid for this platform", length, count));
    else
        m_DSPBufferSize = length;
    ReloadAudioSystem();
}

// Both results are 0 without a system.
void AudioManager::GetDSPBufferSize(int* length, int* count) const
{
    unsigned l = 0;
    int c = 0;
    if (m_System)
    {
        Result r = m_System->getDSPBufferSize(&l, &c);
        if (r != kOK)
            ErrorString(AudioKit::ResultText(r));
    }
    *length = (int)l;
    *count = c;
}

// Stops or resumes the sources and keeps the tick counts that GetDSPTime needs. A call with the
// current state returns at once; otherwise a second pause would overwrite the start tick and lose
// the time already paused.
void AudioManager::SetPause(bool paused)
{
    if (paused == m_IsPaused)
        return;
    m_IsPaused = paused;
    uint64_t now = GetDSPClock();
    if (paused)
    {
        m_PauseStartTicks = now;
        // A copy, because the loop takes sources out of m_Playing as it goes.
        for (AudioSource* s : std::vector<AudioSource*>(m_Playing))
        {
            if (s->IsPlaying())
            {
                s->Pause();
                Erase(m_Playing, s);
                m_Paused.push_back(s);
            }
            s->PauseOneShots(true);
        }
    }
    else
    {
        // Paused at tick 48000 and resumed at 96000, this adds 48000 to m_PausedTicks, and
        // GetDSPTime goes on from the value at which it stopped.
        uint64_t pauseLength = now - m_PauseStartTicks;
        m_PausedTicks += pauseLength;
        for (AudioSource* s : std::vector<AudioSource*>(m_Paused))
        {
            s->Play(0.0);
            // Scheduled times are held against the kit's clock, which ran on during the pause, so
            // they have to move later by the length of the pause.
            if (s->HasScheduledStart() || s->HasScheduledEnd())
                s->ShiftScheduledTimes((int64_t)pauseLength);
        }
        for (AudioSource* s : m_Playing)
            s->PauseOneShots(m_IsPaused && !s->GetIgnoreListenerPause());
    }
}

// Seconds on the kit's clock without the paused spans. During a pause the start tick of the pause
// stands in for the clock, so the result stands still. At 48000 Hz, a clock of 144000 with 48000
// paused ticks gives 96000 / 48000 = 2.0. It is 0 without a system or a rate.
double AudioManager::GetDSPTime() const
{
    int rate = GetOutputSampleRate();
    if (!m_System || rate <= 0)
        return 0.0;
    uint64_t clock = m_IsPaused ? m_PauseStartTicks : GetDSPClock();
    return (double)(clock - m_PausedTicks) / rate;
}

// Starts the scheduled sources, then lets listeners, sources and zones hand over their state, and
// after that runs the kit's own update, so the kit works with the values of this frame. The check
// of the device comes last.
void AudioManager::Update()
{
    if (!m_System || !m_Master)
        return;
    uint64_t now = GetDSPClock();
    int rate = GetOutputSampleRate();
    for (auto& entry : m_Scheduled)
    {
        AudioSource* s = entry.first;
        double t = entry.second;
        Channel channel = s->GetChannel();
        if (t != 0.0)
        {
            // A positive time is a point in the time of GetDSPTime, a negative one a delay from
            // now, and 0 starts without a delay. Paused ticks are added to a point in time because
            // the kit's clock includes them. At 48000 Hz with 48000 paused ticks, 2.0 gives tick
            // 96000 + 48000 = 144000; -0.5 at clock 100000 gives 124000.
            uint64_t tick = t > 0.0 ? AddTicks(SecondsToTicks(t, rate), m_PausedTicks)
                                    : AddTicks(now, SecondsToTicks(-t, rate));
            // Set before setPaused below, so that a channel let go there already has its start
            // tick.
            channel.setDelay(tick, 0);
            s->SetHasScheduledStart(true);
        }
        // A source that ignores the listener pause starts even while everything else is paused.
        bool paused = s->IsPaused() || (m_IsPaused && !s->GetIgnoreListenerPause());
        channel.setPaused(paused);
        if (paused)
            m_Paused.push_back(s);
        else
            m_Playing.push_back(s);
    }
    m_Scheduled.clear();
    // Listeners and sources are visited through copies, so an Update may add or remove entries
    // without breaking the loop.
    for (AudioListener* l : std::vector<AudioListener*>(m_Listeners))
        l->Update();
    for (AudioSource* s : std::vector<AudioSource*>(m_Playing))
        s->Update();
    for (AudioReverbZone* z : m_Zones)
        z->Update();
    m_System->update();
    // The output is asked for once after each start, and just a real device is watched from then
    // on.
    if (m_DeviceWatch == kDeviceWatchUnknown)
    {
        int output = kOutputAutoDetect;
        m_System->getOutput(&output);
        m_DeviceWatch = output == kOutputDevice ? kDeviceWatching : kDeviceNotWatched;
    }
    if (m_DeviceWatch == kDeviceWatching)
    {
        // A device that stops for good leaves the mix running unheard; it is
        // said once.
        char reason[256] = "";
        m_System->getDeviceError(reason, sizeof reason);
        if (reason[0])
        {
            char name[256] = "";
            int driver = 0;
            m_System->getDriver(&driver);
            m_System->getDriverInfo(driver, name, sizeof name);
            ErrorString(FormatString("The audio device %s stopped playing (%s); the mix goes on unheard", name, reason));
            m_DeviceWatch = kDeviceNotWatched;
        }
    }
}

// Passes the fixed step to listeners and playing sources. A listener does its work either here or
// in Update, according to its velocity mode.
void AudioManager::FixedUpdate()
{
    if (!m_System || !m_Master)
        return;
    for (AudioListener* l : std::vector<AudioListener*>(m_Listeners))
        l->FixedUpdate();
    for (AudioSource* s : std::vector<AudioSource*>(m_Playing))
        s->FixedUpdate();
}

// Adding a listener again moves it to the end instead of listing it twice, so GetActiveListener
// may then return a different one.
void AudioManager::AddListener(AudioListener& listener)
{
    Erase(m_Listeners, &listener);
    m_Listeners.push_back(&listener);
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    Erase(m_Listeners, &listener);
}

// The front of the list: of the listeners still in it, the one added first. Null when there is
// none.
AudioListener* AudioManager::GetActiveListener() const
{
    return m_Listeners.empty() ? nullptr : m_Listeners.front();
}

void AudioManager::SetListenerAttributes(const Vector& position, const Vector& velocity, const Vector& up,
                                         const Vector& forward)
{
    // The kit takes forward before up, the reverse of this method's own parameters. Both are plain
    // vectors, so the compiler would not notice a swap.
    if (m_System)
        m_System->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    Erase(m_Zones, &zone);
    m_Zones.push_back(&zone);
}

void AudioManager::RemoveReverbZone(AudioReverbZone& zone)
{
    Erase(m_Zones, &zone);
}

// Clears the source from all three lists, whatever its state. ScheduleSource, AddPlaying and
// AddPaused call this first, so a source they add is not left in another list. The scheduled list
// holds pairs and needs its own search.
void AudioManager::RemoveSource(AudioSource& source)
{
    m_Scheduled.erase(std::remove_if(m_Scheduled.begin(), m_Scheduled.end(),
                                     [&](const std::pair<AudioSource*, double>& e) { return e.first == &source; }),
                      m_Scheduled.end());
    Erase(m_Playing, &source);
    Erase(m_Paused, &source);
}

// Drops the fraction: 0.5 s at 44100 Hz gives 22050. Zero, negative times and values that are not
// a number give 0. A product too large for 64 bits gives the highest tick, because converting such
// a double is undefined.
uint64_t AudioManager::SecondsToTicks(double seconds, int rate)
{
    double ticks = seconds * (double)rate;
    if (!(ticks > 0.0))
        return 0;
    return ticks >= 18446744073709551615.0 ? UINT64_MAX : (uint64_t)ticks;
}

// The time follows the sign rule used in Update, and the channel is not touched before then.
// Scheduling a waiting source again replaces its earlier time.
void AudioManager::ScheduleSource(AudioSource& source, double time)
{
    RemoveSource(source);
    m_Scheduled.push_back({&source, time});
}

void AudioManager::AddPlaying(AudioSource& source)
{
    RemoveSource(source);
    m_Playing.push_back(&source);
}

void AudioManager::AddPaused(AudioSource& source)
{
    RemoveSource(source);
    m_Paused.push_back(&source);
}

// Returns null without a system, or after an error that it stores and logs.
Sound* AudioManager::CreateSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, bool useHardware)
{
    if (!m_System)
        return nullptr;
    // File paths go to the kit as UTF-16 with the unicode bit.
    std::u16string wide;
    const char* name = nameOrData;
    // Just names are widened. Data in memory, sounds read through user callbacks and names marked
    // as unicode already are passed on as they are.
    if (nameOrData && !(mode & (kModeOpenUser | kModeOpenMemory | kModeUnicode | kModeOpenMemoryPoint)) &&
        !(info && info->useropen))
    {
        for (const char* p = nameOrData; *p; ++p)
            wide.push_back((char16_t)(unsigned char)*p);
        wide.push_back(0);
        // The name now points into wide, which is declared outside this block so that it lives
        // until the createSound calls below are done.
        name = reinterpret_cast<const char*>(wide.data());
        mode |= kModeUnicode;
    }
    // A copy, zeroed when the caller gives no info, so the sound type can be changed below without
    // touching the caller's own.
    CreateSoundExInfo local{};
    if (info)
        local = *info;
    if ((mode & kModeCreateStream) && local.suggestedsoundtype == kTypeMPEG)
    {
        local.suggestedsoundtype = kTypeHardwareMPEG;
        local.audioqueuepolicy = useHardware ? 0 : 1;
    }
    Sound* sound = nullptr;
    Result r = m_System->createSound(name, mode, &local, &sound);
    // A streamed MPEG is tried as the hardware type first. If the kit answers with a format error,
    // it gets one more try as plain MPEG; other errors are not tried again.
    if (r == kErrFormat && local.suggestedsoundtype == kTypeHardwareMPEG)
    {
        local.suggestedsoundtype = kTypeMPEG;
        r = m_System->createSound(name, mode, &local, &sound);
    }
    if (r != kOK)
    {
        StoreError(r);
        ErrorString(std::string("Error loading sound: ") + AudioKit::ResultText(r));
        return nullptr;
    }
    // The sound comes back with looping off whatever the mode asked for, so a caller that wants a
    // loop has to set it afterwards.
    sound->setMode(kModeLoopOff);
    return sound;
}

// Returns a default Channel without a system or a sound, or when the kit refuses. A refusal is
// stored as the last error but not logged, unlike in CreateSound.
Channel AudioManager::PlaySound(Sound* sound, bool paused)
{
    Channel channel;
    if (!m_System || !sound)
        return channel;
    Result r = m_System->playSound(-1, sound, paused, &channel);
    if (r != kOK)
    {
        StoreError(r);
        return Channel();
    }
    return channel;
}

// The kit asks here for the gain at a distance, and the source works it out. A channel that has no
// source gets 0, which is silence.
float AudioManager::RolloffCallback(void* channelUserData, float distance)
{
    AudioSource* source = AudioSource::GetSourceFromChannelUserData(channelUserData);
    return source ? source->CalculateRolloff(distance) : 0.0f;
}

// A channel that ended goes back to its source (main thread, from the kit's
// update).
void AudioManager::ChannelEndCallback(const Channel& channel, void* channelUserData)
{
    if (AudioSource* source = AudioSource::GetSourceFromChannelUserData(channelUserData))
        source->ChannelStopped(channel);
}

// Reacts to a changed device list by selecting driver 0; other events are accepted and ignored.
// With no driver left there is nothing to switch to, and the result of the count is returned.
Result AudioManager::DeviceChangedCallback(System* system, int type, void*, void*)
{
    if (type != kSystemCallbackDeviceListChanged)
        return kOK;
    int drivers = 0;
    Result r = system->getNumDrivers(&drivers);
    if (r != kOK || drivers == 0)
        return r;
    r = system->setDriver(0);
    if (r != kOK)
        ErrorString(FormatString(
            "Default audio device was changed, but the audio system failed to initialize it (%s). This may be because "
            "the audio device that Korva was started on and the device switched to have different sampling rates or "
            "speaker configurations. To get sound back you can either adjust the sampling rate on the new device (on "
            "Windows using the control panel, on Mac via the Audio MIDI Setup application), switch back to the old "
            "device or restart Korva.",
            AudioKit::ResultText(r)));
    return r;
}

// Creates the pool on first use and keeps it until CloseAudioSystem, with the sizes in force at
// that moment. The larger of the two channel counts is used, so a buffer holds a block of either
// kind: 1024 samples with 2 outputs and 6 inputs give 1024 * 6 = 6144.
ScriptSampleBuffers& AudioManager::GetScriptBufferPool()
{
    if (!m_ScriptBuffers)
    {
        unsigned length = 1024;
        int outputs = 2, inputs = 6;
        if (m_System)
        {
            m_System->getDSPBufferSize(&length, nullptr);
            m_System->getSoftwareFormat(nullptr, nullptr, &outputs, &inputs);
        }
        m_ScriptBuffers = new ScriptSampleBuffers(4096, (int)length * std::max(outputs, inputs));
    }
    return *m_ScriptBuffers;
}

// Fills the table from name to device index as it builds the list, so a name should be looked up
// against the newest list. Without a system or the user's authorization the list is empty, and the
// old table is gone too.
std::vector<std::string> AudioManager::GetRecordDevices()
{
    std::vector<std::string> names;
    m_RecordDeviceNames.clear();
    if (!m_System || !GetUserAuthorizationManager().HasUserAuthorization(2))
        return names;
    int count = 0;
    if (m_System->getRecordNumDrivers(&count) != kOK)
        return names;
    for (int i = 0; i < count; ++i)
    {
        // The array is zeroed and the kit is told of one byte less than it holds, so the text ends
        // with a zero even when it is cut.
        char buffer[256] = {};
        m_System->getRecordDriverInfo(i, buffer, 255);
        std::string name = buffer;
        // Equal names get a number so that each stays a key of its own: three devices called Mic
        // become Mic, Mic 1 and Mic 2.
        for (int n = 1; m_RecordDeviceNames.count(name); ++n)
            name = FormatString("%s %i", buffer, n);
        names.push_back(name);
        m_RecordDeviceNames[name] = i;
    }
    return names;
}

// Fills the table first if it is empty. An unknown name gives 0, the same answer as for the first
// device, so the caller cannot tell the two apart.
int AudioManager::GetMicrophoneDeviceIndex(const std::string& name)
{
    if (m_RecordDeviceNames.empty())
        GetRecordDevices();
    auto it = m_RecordDeviceNames.find(name);
    return it == m_RecordDeviceNames.end() ? 0 : it->second;
}

// Creates an empty mono sound of the full length, starts recording into it and wraps it in a clip.
// Failures are logged and return null; without a system or the user's authorization it returns
// null with no message.
AudioClip* AudioManager::StartRecord(int device, bool loop, int seconds, int frequency)
{
    if (!m_System || !GetUserAuthorizationManager().HasUserAuthorization(2))
        return nullptr;
    if (seconds < 1)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return nullptr;
    }
    if (frequency < 1)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return nullptr;
    }
    uint32_t caps = 0;
    Result r = m_System->getRecordDriverCaps(device, &caps, nullptr, nullptr);
    if (r != kOK)
    {
        ErrorString(
            FormatString("%s. result=%d (%s)", "Failed to get record driver caps", (int)r, AudioKit::ResultText(r)));
        return nullptr;
    }
    // The first format that the device reports wins, in the order 16, 8, 24, 32 bits and float.
    // When none is reported, 16 bits stays the choice.
    int format = kFormatPCM16, bytes = 2;
    if (caps & kCapsOutputFormatPCM16)
        ;
    else if (caps & kCapsOutputFormatPCM8)
        format = kFormatPCM8, bytes = 1;
    else if (caps & kCapsOutputFormatPCM24)
        format = kFormatPCM24, bytes = 3;
    else if (caps & kCapsOutputFormatPCM32)
        format = kFormatPCM32, bytes = 4;
    else if (caps & kCapsOutputFormatPCMFloat)
        format = kFormatPCMFloat, bytes = 4;
    CreateSoundExInfo info{};
    info.numchannels = 1;
    info.format = format;
    info.defaultfrequency = frequency;
    // Bytes, multiplied in 64 bits so that the product cannot wrap before the test below: 10 s at
    // 44100 Hz with 2 bytes is 882000. Anything above 2147483647 is turned down and reported as a
    // memory error.
    uint64_t length = (uint64_t)frequency * (uint64_t)seconds * (uint64_t)bytes;
    if (length > 0x7fffffff)
    {
        ErrorString(FormatString("%s. result=%d (%s)", "Failed to create sound clip for recording", (int)kErrMemory,
                                 AudioKit::ResultText(kErrMemory)));
        return nullptr;
    }
    info.length = (unsigned)length;
    Sound* sound = nullptr;
    r = m_System->createSound(nullptr, kModeOpenUser | kModeSoftware | kMode2D, &info, &sound);
    if (r != kOK)
    {
        ErrorString(FormatString("%s. result=%d (%s)", "Failed to create sound clip for recording", (int)r,
                                 AudioKit::ResultText(r)));
        return nullptr;
    }
    r = m_System->recordStart(device, sound, loop);
    if (r != kOK)
    {
        ErrorString(FormatString("%s. result=%d (%s)", "Starting Microphone failed", (int)r, AudioKit::ResultText(r)));
        // No clip holds the sound yet, so it has to be released here.
        sound->release();
        return nullptr;
    }
    // Made after recording has started, so the failures above leave no clip behind.
    auto* clip = static_cast<AudioClip*>(
        CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    clip->Reset();
    clip->AttachSound(sound);
    clip->SetName("Microphone");
    return clip;
}

void AudioManager::EndRecord(int device)
{
    if (m_System)
        m_System->recordStop(device);
}

bool AudioManager::IsRecording(int device)
{
    bool recording = false;
    if (m_System)
        m_System->isRecording(device, &recording);
    return recording;
}

// Gives 0 without a system as well as at the start of a recording; IsRecording tells the two
// apart.
int AudioManager::GetRecordPosition(int device)
{
    unsigned position = 0;
    if (m_System)
        m_System->getRecordPosition(device, &position);
    return (int)position;
}

void AudioManager::GetRecordDeviceCaps(int device, int* minFrequency, int* maxFrequency)
{
    *minFrequency = *maxFrequency = 0;
    // Without a system both results keep the 0 set above.
    if (m_System)
        m_System->getRecordDriverCaps(device, nullptr, minFrequency, maxFrequency);
}

int32_t AudioTransferTarget(BinaryStreamWriter& writer)
{
    return writer.GetBuildTarget();
}
