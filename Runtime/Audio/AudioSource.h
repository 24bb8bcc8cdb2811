/*
 * Declares the state of one sound source and the layout in which its settings are stored. Transfer
 * passes the settings in a fixed order, after those of the base class. Playback state such as the
 * channel, the one-shots, the groups and the schedule flags is private and is not stored. The
 * manager reaches that state through a few public methods, and the kit through the rolloff
 * functions. Some setters only store a value, so a change made through them is seen when the field
 * is next read.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AnimationCurve.h"

// The component that makes sound in the scene: plays its clip on one kit
// channel and further clips as one-shots, through its dry and wet groups;
// every frame moves its channels in 3D and derives pan level and spread from
// its distance curves. The kit asks it for the distance gain.
class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82, "AudioSource", false)
public:
    AudioSource(MemLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    void Update() override;
    void FixedUpdate() override;
    // A filter added while the source plays joins its wet group.
    static void InitializeClass();
    void ApplyFilters();

    // 0 now; negative: a delay in seconds; positive: a time on the DSP clock.
    void Play(double delay = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying() const;
    bool IsPaused() const { return m_Paused; }
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);

    float GetSecPosition() const;
    void SetSecPosition(float seconds);
    unsigned GetSamplePosition() const;
    void SetSamplePosition(unsigned position);

    // Properties (setters pass the value to every channel of the source).
    AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(AudioClip* clip);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    float GetPan() const { return m_Pan2D; }
    void SetPan(float pan);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetPanLevel() const;
    void SetPanLevel(float level);
    float GetSpread() const;
    void SetSpread(float spread);
    int GetRolloffMode() const { return m_RolloffMode; }
    // Stores the mode and touches no channel; the new value counts from the next time the field is
    // read.
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    // Like SetRolloffMode, this only changes the flag.
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    void GetOutputData(float* samples, int count, int channel);
    void GetSpectrumData(float* samples, int count, int channel, int window);

    // For the manager.
    void ShiftScheduledTimes(int64_t delta);
    void CleanupAudio();
    void PauseOneShots(bool paused);
    // One of the source's channels ended or was taken by the kit.
    void ChannelStopped(const AudioKit::Channel& channel);
    // Counts the entries held in the list, whatever state their channels are in.
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    bool HasScheduledEnd() const { return m_HasScheduledEnd; }
    void SetHasScheduledStart(bool value) { m_HasScheduledStart = value; }
    AudioKit::Channel GetChannel() const { return m_Channel; }
    AudioKit::DSP* GetPlayedFilterDSP() const { return m_PlayedFilterDSP; }
    // The gain at `distance` by the rolloff mode (the kit's callback).
    float CalculateRolloff(float distance) const;
    static AudioSource* GetSourceFromChannelUserData(void* userData);
    // The rolloff inputs copied for the kit's mixer (see CalculateRolloff).
    struct RolloffInputs
    {
        int mode;
        float minDistance, maxDistance, rolloffScale;
        AnimationCurve curve;
    };
    // Being static, it has no source to read from, so mode, distances, scale and curve must all be
    // present in `inputs`.
    static float CalculateRolloff(const RolloffInputs& inputs, float distance);

    // Serialised.
    PPtr<AudioClip> m_AudioClip;
    // These fields are public: writing one directly changes the stored value without going through
    // its setter.
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    int m_RolloffMode = 0;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // One extra clip in flight, with a channel and a volume scale of its own beside those of the
    // source.
    struct OneShot
    {
        AudioKit::Channel channel;
        PPtr<AudioClip> clip;
        float volumeScale;
        // A plain pointer: the entry does not keep its source alive.
        AudioSource* source;
    };
    void SetupGroups();
    void ApplyParameters();
    // What a channel's 3D update takes from the source, computed once a frame.
    struct ChannelFrame
    {
        AudioKit::Vector position, velocity, forward;
        bool haveListener = false, withClip = false;
        float panLevel = 0.0f, spread = 0.0f;
    };
    void UpdateSource();
    void UpdateChannel(AudioKit::Channel& channel, const ChannelFrame& frame);
    // Takes a plain function pointer, so a lambda passed here cannot capture; what it needs must
    // come through the source and the scale.
    void ForEachChannel(void (*apply)(AudioKit::Channel& channel, AudioSource& source, float scale));
    void ResolveVelocityUpdateMode();

    float m_ConeInsideAngle = 360.0f, m_ConeOutsideAngle = 360.0f, m_ConeOutsideVolume = 1.0f;
    bool m_IgnoreListenerVolume = false;
    bool m_IgnoreListenerPause = false;
    int m_VelocityUpdateMode = 0;
    AudioKit::Channel m_Channel;
    // Each entry is a separate allocation, so a OneShot keeps its address while the vector grows
    // or other entries are erased. Storing the structs by value would break pointers held to them.
    std::vector<std::unique_ptr<OneShot>> m_OneShots;
    // Both groups start as null and are raw pointers, so overwriting one frees nothing.
    AudioKit::ChannelGroup* m_DryGroup = nullptr;
    AudioKit::ChannelGroup* m_WetGroup = nullptr;
    // The default is true, so IsPaused() alone does not tell a paused source from one that has not
    // started yet.
    bool m_Paused = true;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;
    Vector3f m_LastPosition;
    unsigned m_SamplePosition = 0;
    // The script filter's unit this source plays as its sound (no clip).
    AudioKit::DSP* m_PlayedFilterDSP = nullptr;
    bool m_Destroying = false;
    void ReleasePlayedFilter();
    void ReleaseGroups();
    void DetachFilters();
};

// The order and types of these calls are the stored layout. Reading and writing share them, so
// moving, adding or retyping a line changes both sides and no longer fits data stored before.
template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings name the fields in the data and follow no single pattern (m_audioClip, Loop,
    // rolloffMode). Keep them as they are when a member is renamed.
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    // A single bool precedes the floats; aligning pads the stream so that they start on a
    // boundary.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    // Three bools come before the curves, so the stream is padded again.
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}
