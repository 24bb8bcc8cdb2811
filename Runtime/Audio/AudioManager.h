#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioTransferHelpers.h"
#include "Runtime/Core/BaseClasses/GameManager.h"

class AudioSource;
class AudioListener;
class AudioReverbZone;
class AudioClip;
class ScriptSampleBuffers;

// The global manager that owns the audio kit: starts and stops the kit
// system, builds the channel-group tree, keeps the lists of listeners,
// sources and zones, runs the per-frame audio update, pauses and resumes all
// audio and reports the DSP clock. Without a kit system every operation does
// nothing, so a game without audio output runs silent.
class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11, "AudioManager", false)
public:
    AudioManager(MemLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    bool InitAudioSystem();
    void CloseAudioSystem();
    void ReloadAudioSystem();
    bool HasSystem() const { return m_System != nullptr; }
    AudioKit::System* GetSystem() const { return m_System; }

    void SetSpeakerMode(int mode);
    int GetSpeakerMode() const { return m_RequestedSpeakerMode; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    void SetVolume(float volume);
    float GetVolume() const { return m_AppliedVolume; }
    void SetPause(bool paused);
    bool GetPause() const { return m_IsPaused; }
    double GetDSPTime() const;
    // DSP ticks spent in the listener pause so far.
    uint64_t GetPausedTicks() const { return m_PausedTicks; }
    // Seconds as ticks at the given rate: no number counts as 0, and times
    // past the 64-bit range saturate instead of wrapping (to "now").
    static uint64_t SecondsToTicks(double seconds, int rate);
    static uint64_t AddTicks(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
    uint64_t GetDSPClock() const;
    int GetOutputSampleRate() const;
    void SetOutputSampleRate(int rate);
    void SetDSPBufferSize(int length, int count);
    void GetDSPBufferSize(int* length, int* count) const;
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    float GetRolloffScale() const { return m_RolloffScale; }

    void Update();
    void FixedUpdate();

    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    AudioListener* GetActiveListener() const;
    void SetListenerAttributes(const AudioKit::Vector& position, const AudioKit::Vector& velocity,
                               const AudioKit::Vector& up, const AudioKit::Vector& forward);
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);
    // Source lists: scheduled (with its start time), playing, paused.
    void ScheduleSource(AudioSource& source, double time);
    void AddPlaying(AudioSource& source);
    void AddPaused(AudioSource& source);
    void RemoveSource(AudioSource& source);
    const std::vector<AudioSource*>& GetPlayingSources() const { return m_Playing; }
    const std::vector<AudioSource*>& GetPausedSources() const { return m_Paused; }

    // Kit calls for clips; a failure stores the kit's text and code and
    // answers null.
    AudioKit::Sound* CreateSound(const char* nameOrData, uint32_t mode, AudioKit::CreateSoundExInfo* info,
                                 bool useHardware);
    AudioKit::Channel PlaySound(AudioKit::Sound* sound, bool paused);

    AudioKit::ChannelGroup* GetChannelGroupFXIgnoreVolume() const { return m_FXIgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroupFXUseVolume() const { return m_FXUseVolume; }
    AudioKit::ChannelGroup* GetChannelGroupNoFXIgnoreVolume() const { return m_NoFXIgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroupNoFXUseVolume() const { return m_NoFXUseVolume; }

    const std::string& GetLastErrorText() const { return m_LastErrorText; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

    ScriptSampleBuffers& GetScriptBufferPool();

    // Microphone.
    std::vector<std::string> GetRecordDevices();
    int GetMicrophoneDeviceIndex(const std::string& name);
    AudioClip* StartRecord(int device, bool loop, int seconds, int frequency);
    void EndRecord(int device);
    bool IsRecording(int device);
    int GetRecordPosition(int device);
    void GetRecordDeviceCaps(int device, int* minFrequency, int* maxFrequency);

    // Serialised settings.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    int m_RequestedSpeakerMode = AudioKit::kSpeakerStereo;
    int m_DSPBufferSize = 0;
    bool m_DisableAudio = false;

private:
    bool SetupOutputDevice();
    bool CheckResult(AudioKit::Result result, const char* message);
    void StoreError(AudioKit::Result result);
    static float RolloffCallback(void* channelUserData, float distance);
    static void ChannelEndCallback(const AudioKit::Channel& channel, void* channelUserData);
    static AudioKit::Result DeviceChangedCallback(AudioKit::System* system, int type, void*, void*);

    AudioKit::System* m_System = nullptr;
    AudioKit::ChannelGroup* m_Master = nullptr;
    AudioKit::ChannelGroup* m_FXIgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_FXUseVolume = nullptr;
    AudioKit::ChannelGroup* m_NoFXIgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_NoFXUseVolume = nullptr;
    float m_AppliedVolume = 1.0f;
    bool m_IsPaused = false;
    int m_ActiveSpeakerMode = AudioKit::kSpeakerStereo;
    uint32_t m_DriverCaps = 0;
    int m_DriverSpeakerMode = AudioKit::kSpeakerStereo;
    std::string m_LastErrorText;
    int m_LastErrorCode = 0;
    uint64_t m_PausedTicks = 0;
    uint64_t m_PauseStartTicks = 0;
    ScriptSampleBuffers* m_ScriptBuffers = nullptr;
    // Whether the kit plays through a real-time device that has not yet
    // been reported as stopped: asked of the kit at the first update.
    enum DeviceWatch
    {
        kDeviceWatchUnknown,
        kDeviceWatching,
        kDeviceNotWatched
    };
    DeviceWatch m_DeviceWatch = kDeviceWatchUnknown;

    std::vector<AudioSource*> m_Playing;
    std::vector<AudioSource*> m_Paused;
    std::vector<std::pair<AudioSource*, double>> m_Scheduled;
    std::vector<AudioListener*> m_Listeners;
    std::vector<AudioReverbZone*> m_Zones;
    std::map<std::string, int> m_RecordDeviceNames;
};

enum
{
    kAudioManagerVolumeMetaFlags = 0x800
};

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kAudioManagerVolumeMetaFlags);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    // The two compact targets store neither the speed of sound nor the
    // Doppler factor, speaker mode and DSP buffer; every read takes all.
    if (!IsAudioCompactTarget(AudioTransferTarget(transfer)))
    {
        transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_RequestedSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    }
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Align();
}

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerIfExists();
