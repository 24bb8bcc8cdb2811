/*
 * Connects the managed audio classes to the native sources, listener, clips, global settings and
 * microphone recording. Calls on an object turn the wrapper into a native reference and forward to
 * it, while global calls fetch the AudioManager anew each time and fall back to zero, null, an
 * empty list or no action when there is none. Script-made clips add the opposite direction: native
 * code calls two hooks that attach the current thread to scripting if necessary and invoke the
 * clip's managed callbacks. RegisterAudioInternalCalls is the entry point; it binds the managed
 * names and runs the narrower registration functions, one of which installs those hooks.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"

// The native halves of the managed AudioSource, AudioListener and AudioClip.
// `this` resolves through the class's throwing resolver; optional object
// arguments resolve without raising.
namespace
{
// The class ID asked for and the type cast to must name the same class, here and in the two
// resolvers below, since the cast itself checks nothing.
AudioSource& Source(ScriptingObjectPtr self)
{
    return *static_cast<AudioSource*>(ScriptingObjectToObjectOrThrow(self, AudioSource::GetClassIDStatic()));
}
AudioClip& Clip(ScriptingObjectPtr self)
{
    return *static_cast<AudioClip*>(ScriptingObjectToObjectOrThrow(self, AudioClip::GetClassIDStatic()));
}
AudioListener& Listener(ScriptingObjectPtr self)
{
    return *static_cast<AudioListener*>(ScriptingObjectToObjectOrThrow(self, AudioListener::GetClassIDStatic()));
}

// Source properties passed straight to the component's setter.
#define SOURCE_PROPERTY(Type, Name, Getter, Setter)                                                                    \
    Type AudioSource_get_##Name(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        return (Type)Source(self).Getter();                                                                            \
    }                                                                                                                  \
    void AudioSource_set_##Name(ScriptingObjectPtr self, Type value)                                                   \
    {                                                                                                                  \
        Source(self).Setter(value);                                                                                    \
    }
// Each line produces a getter and a setter: volume becomes AudioSource_get_volume and
// AudioSource_set_volume. The getter casts its result to the type the managed side expects, such
// as int or MonoBoolean. A new line here also needs its SOURCE_PROPERTY_CALLS entry in
// RegisterAudioInternalCalls, or scripts cannot reach it.
SOURCE_PROPERTY(float, volume, GetVolume, SetVolume)
SOURCE_PROPERTY(float, pan, GetPan, SetPan)
SOURCE_PROPERTY(float, panLevel, GetPanLevel, SetPanLevel)
SOURCE_PROPERTY(float, spread, GetSpread, SetSpread)
SOURCE_PROPERTY(float, dopplerLevel, GetDopplerLevel, SetDopplerLevel)
SOURCE_PROPERTY(float, minDistance, GetMinDistance, SetMinDistance)
SOURCE_PROPERTY(float, maxDistance, GetMaxDistance, SetMaxDistance)
SOURCE_PROPERTY(int, priority, GetPriority, SetPriority)
SOURCE_PROPERTY(int, rolloffMode, GetRolloffMode, SetRolloffMode)
SOURCE_PROPERTY(int, velocityUpdateMode, GetVelocityUpdateMode, SetVelocityUpdateMode)
SOURCE_PROPERTY(MonoBoolean, loop, GetLoop, SetLoop)
SOURCE_PROPERTY(MonoBoolean, mute, GetMute, SetMute)
SOURCE_PROPERTY(MonoBoolean, playOnAwake, GetPlayOnAwake, SetPlayOnAwake)
SOURCE_PROPERTY(MonoBoolean, ignoreListenerPause, GetIgnoreListenerPause, SetIgnoreListenerPause)
SOURCE_PROPERTY(MonoBoolean, ignoreListenerVolume, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
SOURCE_PROPERTY(MonoBoolean, bypassEffects, GetBypassEffects, SetBypassEffects)
SOURCE_PROPERTY(MonoBoolean, bypassListenerEffects, GetBypassListenerEffects, SetBypassListenerEffects)
SOURCE_PROPERTY(MonoBoolean, bypassReverbZones, GetBypassReverbZones, SetBypassReverbZones)
SOURCE_PROPERTY(float, time, GetSecPosition, SetSecPosition)
#undef SOURCE_PROPERTY

float AudioSource_get_pitch(ScriptingObjectPtr self)
{
    return Source(self).GetPitch();
}
// Non-finite pitches are refused here with their warnings, tied to the
// source when it still resolves.
void AudioSource_set_pitch(ScriptingObjectPtr self, float value)
{
    // This lookup does not raise, so a bad value on a dead source only logs its warning, with
    // context 0. Only a value that passes both tests reaches the throwing Source(self) at the end.
    auto* resolved = static_cast<AudioSource*>(ScriptingObjectToObject(self, AudioSource::GetClassIDStatic()));
    const int context = resolved ? resolved->GetInstanceID() : 0;
    if (std::isinf(value))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", context);
        return;
    }
    if (std::isnan(value))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", context);
        return;
    }
    Source(self).SetPitch(value);
}
int AudioSource_get_timeSamples(ScriptingObjectPtr self)
{
    return (int)Source(self).GetSamplePosition();
}
void AudioSource_set_timeSamples(ScriptingObjectPtr self, int value)
{
    // The clamp has to come before the cast: -1 turned straight into unsigned would be 4294967295,
    // whereas here it becomes sample 0.
    Source(self).SetSamplePosition((unsigned)std::max(value, 0));
}
ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioClip* clip = Source(self).GetAudioClip();
    return clip ? GetOrCreateManagedWrapper(clip) : nullptr;
}
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // The source is resolved first, so a dead source raises whatever the clip is. A null or dead
    // clip is no error and reaches SetAudioClip as null.
    AudioSource& source = Source(self);
    source.SetAudioClip(static_cast<AudioClip*>(ScriptingObjectToObject(clip, AudioClip::GetClassIDStatic())));
}
MonoBoolean AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return Source(self).IsPlaying();
}
// The start values of the source's play: a delay in samples always counts
// at 44100 per second; negative delays and times start at once.
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    AudioSource& source = Source(self);
    if (delay != 0)
        WarningStringObject(
            "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
            source.GetInstanceID());
    // The component's Play takes a single number whose sign tells its meaning: below zero is a
    // delay in seconds, above zero is a scheduled time. A delay of 22050 samples becomes -0.5. A
    // delay of 0 becomes -0.0, which compares equal to zero and so is no delay.
    source.Play(-((double)delay * (1.0 / 44100.0)));
}
void AudioSource_PlayDelayed(ScriptingObjectPtr self, float delay)
{
    // The delay is negated to mark it as one, so 1.5 is passed as -1.5. A negative delay must be
    // clamped first, because negating it would give a positive number, which reads as a scheduled
    // time.
    Source(self).Play(delay < 0.0f ? 0.0 : -(double)delay);
}
void AudioSource_PlayScheduled(ScriptingObjectPtr self, double time)
{
    // The mirror case of PlayDelayed: the time goes through unchanged, and a negative one is
    // clamped because it would otherwise be taken for a delay.
    Source(self).Play(time < 0.0 ? 0.0 : time);
}
void AudioSource_Stop(ScriptingObjectPtr self)
{
    Source(self).Stop(true);
}
void AudioSource_INTERNAL_CALL_Pause(ScriptingObjectPtr self)
{
    Source(self).Pause();
}
// A null or dead clip does nothing, without resolving the source.
void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    if (auto* native = static_cast<AudioClip*>(ScriptingObjectToObject(clip, AudioClip::GetClassIDStatic())))
        Source(self).PlayOneShot(*native, volumeScale);
}
void AudioSource_SetScheduledStartTime(ScriptingObjectPtr self, double time)
{
    Source(self).SetScheduledStartTime(time);
}
void AudioSource_SetScheduledEndTime(ScriptingObjectPtr self, double time)
{
    Source(self).SetScheduledEndTime(time);
}
void AudioSource_GetOutputDataHelper(ScriptingObjectPtr self, ScriptingArrayPtr samples, int channel)
{
    // Resolving comes before the array test, so a dead source raises even when the array is null.
    // The samples are then written straight into the managed array, whose length decides how many
    // are asked for; its elements must be floats.
    AudioSource& source = Source(self);
    if (!samples)
        return;
    int count = GetScriptingArrayLength(samples);
    source.GetOutputData(static_cast<float*>(ScriptingArrayElementAddress(samples, 0, sizeof(float))), count, channel);
}
void AudioSource_GetSpectrumDataHelper(ScriptingObjectPtr self, ScriptingArrayPtr samples, int channel, int window)
{
    // Works like GetOutputDataHelper, with the array's length as the size of the spectrum. The
    // window arrives as a plain int and is passed on as it is.
    AudioSource& source = Source(self);
    if (!samples)
        return;
    int count = GetScriptingArrayLength(samples);
    source.GetSpectrumData(static_cast<float*>(ScriptingArrayElementAddress(samples, 0, sizeof(float))), count, channel,
                           window);
}

// Settings the source no longer has: each use logs its replacement.
#define UNSUPPORTED_SOURCE_PROPERTY(Name)                                                                              \
    float AudioSource_get_##Name(ScriptingObjectPtr)                                                                   \
    {                                                                                                                  \
        ErrorString(#Name " is not supported anymore. Use min-, maxDistance and rolloffMode instead.");                \
        return 0.0f;                                                                                                   \
    }                                                                                                                  \
    void AudioSource_set_##Name(ScriptingObjectPtr, float)                                                             \
    {                                                                                                                  \
        ErrorString(#Name " is not supported anymore. Use min-, maxDistance and rolloffMode instead.");                \
    }
// These never resolve self, so even a dead source logs the message and does not raise. Getters
// return 0 and setters drop the value. They stay registered, so a script that still uses one gets
// the message and not a missing internal call.
UNSUPPORTED_SOURCE_PROPERTY(minVolume)
UNSUPPORTED_SOURCE_PROPERTY(maxVolume)
UNSUPPORTED_SOURCE_PROPERTY(rolloffFactor)
#undef UNSUPPORTED_SOURCE_PROPERTY

// The whole mix's recent output, and its spectrum; without an audio system
// the array keeps its contents.
AudioKit::ChannelGroup* MasterGroup()
{
    AudioManager* m = GetAudioManagerIfExists();
    // Starts as null and stays so unless the audio system fills it in, so the callers' single null
    // test covers a missing manager, a missing system and a group that could not be had.
    AudioKit::ChannelGroup* master = nullptr;
    if (m && m->HasSystem())
        m->GetSystem()->getMasterChannelGroup(&master);
    return master;
}
void AudioListener_GetOutputDataHelper(ScriptingArrayPtr samples, int channel)
{
    // There is no self here: the data comes from the master group and not from a particular
    // listener. A null array and a missing group are both silent no-ops.
    AudioKit::ChannelGroup* master = MasterGroup();
    if (samples && master)
        master->getWaveData(static_cast<float*>(ScriptingArrayElementAddress(samples, 0, sizeof(float))),
                            GetScriptingArrayLength(samples), channel);
}
void AudioListener_GetSpectrumDataHelper(ScriptingArrayPtr samples, int channel, int window)
{
    AudioKit::ChannelGroup* master = MasterGroup();
    if (samples && master)
        master->getSpectrum(static_cast<float*>(ScriptingArrayElementAddress(samples, 0, sizeof(float))),
                            GetScriptingArrayLength(samples), channel, window);
}

// Volume and pause take no self because they live in the AudioManager, so one value applies to the
// whole audio output. Without a manager the volume reads as 0, pause reads as false, and writes
// are dropped.
float AudioListener_get_volume()
{
    AudioManager* m = GetAudioManagerIfExists();
    return m ? m->GetVolume() : 0.0f;
}
void AudioListener_set_volume(float value)
{
    if (AudioManager* m = GetAudioManagerIfExists())
        m->SetVolume(value);
}
MonoBoolean AudioListener_get_pause()
{
    AudioManager* m = GetAudioManagerIfExists();
    return m && m->GetPause();
}
void AudioListener_set_pause(MonoBoolean value)
{
    if (AudioManager* m = GetAudioManagerIfExists())
        m->SetPause(value != 0);
}
// Unlike volume and pause, this setting belongs to a single listener, so self is resolved and a
// dead listener raises.
int AudioListener_get_velocityUpdateMode(ScriptingObjectPtr self)
{
    return Listener(self).GetVelocityUpdateMode();
}
void AudioListener_set_velocityUpdateMode(ScriptingObjectPtr self, int value)
{
    Listener(self).SetVelocityUpdateMode(value);
}

float AudioClip_get_length(ScriptingObjectPtr self)
{
    return Clip(self).GetLengthSeconds();
}
int AudioClip_get_samples(ScriptingObjectPtr self)
{
    return (int)Clip(self).GetSampleCount();
}
int AudioClip_get_channels(ScriptingObjectPtr self)
{
    return Clip(self).GetChannels();
}
int AudioClip_get_frequency(ScriptingObjectPtr self)
{
    return Clip(self).GetFrequency();
}
MonoBoolean AudioClip_get_isReadyToPlay(ScriptingObjectPtr self)
{
    return Clip(self).IsReadyToPlay();
}
// Samples per channel: the array's length over the clip's channel count.
void AudioClip_GetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int offsetSamples)
{
    AudioClip& clip = Clip(self);
    // The channel test protects the division below from a zero divisor.
    if (!data || clip.GetChannels() <= 0)
        return;
    // The count is in samples per channel, and the division rounds down: 4096 floats for a stereo
    // clip ask for 2048, and 7 floats ask for 3, which leaves the last float untouched.
    int count = GetScriptingArrayLength(data) / clip.GetChannels();
    clip.GetData(static_cast<float*>(ScriptingArrayElementAddress(data, 0, sizeof(float))), count, offsetSamples);
}
void AudioClip_SetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int offsetSamples)
{
    AudioClip& clip = Clip(self);
    if (!data || clip.GetChannels() <= 0)
        return;
    // Rounds down as in GetData, so floats at the end that do not make up a full set of channels
    // are not written to the clip.
    int count = GetScriptingArrayLength(data) / clip.GetChannels();
    clip.SetData(static_cast<const float*>(ScriptingArrayElementAddress(data, 0, sizeof(float))), count, offsetSamples);
}
} // namespace

// Builds the managed name and the function name from the same two words: AUDIO_CALL(AudioClip,
// GetData) binds "KorvaEngine.AudioClip::GetData" to AudioClip_GetData. The C++ names are
// therefore part of the binding, and renaming a function here also changes the managed name it
// answers to.
#define AUDIO_CALL(Class, method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #Class "::" #method, Class##_##method)
// Expands to two statements, the last without its semicolon, so it must not be the unbraced body
// of an if or a loop.
#define SOURCE_PROPERTY_CALLS(Name)                                                                                    \
    AUDIO_CALL(AudioSource, get_##Name);                                                                               \
    AUDIO_CALL(AudioSource, set_##Name)

// Declared outside the anonymous namespace so that the calls below bind to functions with external
// linkage.
void RegisterAudioSettingsInternalCalls();
void RegisterAudioFilterInternalCalls();
void RegisterAudioClipCreationInternalCalls();

// Beside the properties generated by the macro, the list has to carry the hand-written ones:
// pitch, timeSamples and clip. A function without an entry here compiles but cannot be called from
// managed code.
void RegisterAudioInternalCalls()
{
    RegisterAudioSettingsInternalCalls();
    RegisterAudioFilterInternalCalls();
    RegisterAudioClipCreationInternalCalls();
    SOURCE_PROPERTY_CALLS(volume);
    SOURCE_PROPERTY_CALLS(pitch);
    SOURCE_PROPERTY_CALLS(time);
    SOURCE_PROPERTY_CALLS(timeSamples);
    SOURCE_PROPERTY_CALLS(clip);
    SOURCE_PROPERTY_CALLS(loop);
    SOURCE_PROPERTY_CALLS(ignoreListenerVolume);
    SOURCE_PROPERTY_CALLS(playOnAwake);
    SOURCE_PROPERTY_CALLS(ignoreListenerPause);
    SOURCE_PROPERTY_CALLS(velocityUpdateMode);
    SOURCE_PROPERTY_CALLS(panLevel);
    SOURCE_PROPERTY_CALLS(bypassEffects);
    SOURCE_PROPERTY_CALLS(bypassListenerEffects);
    SOURCE_PROPERTY_CALLS(bypassReverbZones);
    SOURCE_PROPERTY_CALLS(dopplerLevel);
    SOURCE_PROPERTY_CALLS(spread);
    SOURCE_PROPERTY_CALLS(priority);
    SOURCE_PROPERTY_CALLS(mute);
    SOURCE_PROPERTY_CALLS(minDistance);
    SOURCE_PROPERTY_CALLS(maxDistance);
    SOURCE_PROPERTY_CALLS(pan);
    SOURCE_PROPERTY_CALLS(rolloffMode);
    AUDIO_CALL(AudioSource, get_isPlaying);
    AUDIO_CALL(AudioSource, Play);
    AUDIO_CALL(AudioSource, PlayDelayed);
    AUDIO_CALL(AudioSource, PlayScheduled);
    AUDIO_CALL(AudioSource, Stop);
    // The prefix is part of the managed name as well, since the macro takes the method's name
    // letter for letter.
    AUDIO_CALL(AudioSource, INTERNAL_CALL_Pause);
    AUDIO_CALL(AudioSource, PlayOneShot);
    AUDIO_CALL(AudioSource, SetScheduledStartTime);
    AUDIO_CALL(AudioSource, SetScheduledEndTime);
    AUDIO_CALL(AudioSource, GetOutputDataHelper);
    AUDIO_CALL(AudioSource, GetSpectrumDataHelper);
    SOURCE_PROPERTY_CALLS(minVolume);
    SOURCE_PROPERTY_CALLS(maxVolume);
    SOURCE_PROPERTY_CALLS(rolloffFactor);
    AUDIO_CALL(AudioListener, get_volume);
    AUDIO_CALL(AudioListener, set_volume);
    AUDIO_CALL(AudioListener, get_pause);
    AUDIO_CALL(AudioListener, set_pause);
    AUDIO_CALL(AudioListener, get_velocityUpdateMode);
    AUDIO_CALL(AudioListener, set_velocityUpdateMode);
    AUDIO_CALL(AudioListener, GetOutputDataHelper);
    AUDIO_CALL(AudioListener, GetSpectrumDataHelper);
    AUDIO_CALL(AudioClip, get_length);
    AUDIO_CALL(AudioClip, get_samples);
    AUDIO_CALL(AudioClip, get_channels);
    AUDIO_CALL(AudioClip, get_frequency);
    AUDIO_CALL(AudioClip, get_isReadyToPlay);
    AUDIO_CALL(AudioClip, GetData);
    AUDIO_CALL(AudioClip, SetData);
}

namespace
{
// The settings belong to the manager, so none of these functions takes a self. Without a manager
// the getters return 0 and the setters do nothing; no exception is raised in either case.
int AudioSettings_get_driverCaps()
{
    AudioManager* m = GetAudioManagerIfExists();
    return m ? m->GetDriverSpeakerMode() : 0;
}
int AudioSettings_get_speakerMode()
{
    AudioManager* m = GetAudioManagerIfExists();
    return m ? m->GetSpeakerMode() : 0;
}
void AudioSettings_set_speakerMode(int mode)
{
    if (AudioManager* m = GetAudioManagerIfExists())
        m->SetSpeakerMode(mode);
}
double AudioSettings_get_dspTime()
{
    AudioManager* m = GetAudioManagerIfExists();
    return m ? m->GetDSPTime() : 0.0;
}
int AudioSettings_get_outputSampleRate()
{
    AudioManager* m = GetAudioManagerIfExists();
    return m ? m->GetOutputSampleRate() : 0;
}
void AudioSettings_set_outputSampleRate(int rate)
{
    if (AudioManager* m = GetAudioManagerIfExists())
        m->SetOutputSampleRate(rate);
}
void AudioSettings_SetDSPBufferSize(int length, int count)
{
    if (AudioManager* m = GetAudioManagerIfExists())
        m->SetDSPBufferSize(length, count);
}
// Both outputs are zeroed before the manager is looked up, so the managed caller reads defined
// values even when there is no manager to fill them.
void AudioSettings_GetDSPBufferSize(int* length, int* count)
{
    *length = *count = 0;
    if (AudioManager* m = GetAudioManagerIfExists())
        m->GetDSPBufferSize(length, count);
}

// A null name is looked up as an empty string, so scripts may pass either for the same device. The
// 0 returned without a manager is not a real index, but the callers here test for a manager before
// they ask.
int DeviceIndex(ScriptingStringPtr name)
{
    AudioManager* m = GetAudioManagerIfExists();
    return m ? m->GetMicrophoneDeviceIndex(name ? ScriptingStringToStdString(name) : std::string()) : 0;
}
ScriptingObjectPtr Microphone_Start(ScriptingStringPtr device, MonoBoolean loop, int seconds, int frequency)
{
    AudioManager* m = GetAudioManagerIfExists();
    if (!m)
        return nullptr;
    // A recording that yields no clip reaches the script as null and not as an exception.
    AudioClip* clip = m->StartRecord(DeviceIndex(device), loop != 0, seconds, frequency);
    return clip ? GetOrCreateManagedWrapper(clip) : nullptr;
}
void Microphone_End(ScriptingStringPtr device)
{
    if (AudioManager* m = GetAudioManagerIfExists())
        m->EndRecord(DeviceIndex(device));
}
ScriptingArrayPtr Microphone_get_devices()
{
    AudioManager* m = GetAudioManagerIfExists();
    // Without a manager an empty list is converted, so scripts can loop over the result without a
    // null test.
    return StringVectorToScriptingArray(m ? m->GetRecordDevices() : std::vector<std::string>());
}
MonoBoolean Microphone_IsRecording(ScriptingStringPtr device)
{
    AudioManager* m = GetAudioManagerIfExists();
    // The short circuit matters: without a manager the device name is not looked up at all.
    return m && m->IsRecording(DeviceIndex(device));
}
int Microphone_GetPosition(ScriptingStringPtr device)
{
    AudioManager* m = GetAudioManagerIfExists();
    return m ? m->GetRecordPosition(DeviceIndex(device)) : 0;
}
// Zeroes both limits first for the same reason as GetDSPBufferSize.
void Microphone_GetDeviceCaps(ScriptingStringPtr device, int* minFrequency, int* maxFrequency)
{
    *minFrequency = *maxFrequency = 0;
    if (AudioManager* m = GetAudioManagerIfExists())
        m->GetRecordDeviceCaps(DeviceIndex(device), minFrequency, maxFrequency);
}
} // namespace

void RegisterAudioSettingsInternalCalls()
{
    AUDIO_CALL(AudioSettings, get_driverCaps);
    AUDIO_CALL(AudioSettings, get_speakerMode);
    AUDIO_CALL(AudioSettings, set_speakerMode);
    AUDIO_CALL(AudioSettings, get_dspTime);
    AUDIO_CALL(AudioSettings, get_outputSampleRate);
    AUDIO_CALL(AudioSettings, set_outputSampleRate);
    AUDIO_CALL(AudioSettings, SetDSPBufferSize);
    AUDIO_CALL(AudioSettings, GetDSPBufferSize);
    AUDIO_CALL(Microphone, Start);
    AUDIO_CALL(Microphone, End);
    AUDIO_CALL(Microphone, get_devices);
    AUDIO_CALL(Microphone, IsRecording);
    AUDIO_CALL(Microphone, GetPosition);
    AUDIO_CALL(Microphone, GetDeviceCaps);
}

namespace
{
// A script-made clip: its native half, not initialised yet.
ScriptingObjectPtr AudioClip_Construct_Internal()
{
    auto* clip = static_cast<AudioClip*>(
        CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    // The reset comes before the wrapper is made, so a script never gets hold of the clip ahead of
    // it. Init_Internal must follow to give the clip its name, length and format.
    clip->Reset();
    return GetOrCreateManagedWrapper(clip);
}

void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, int lengthSamples, int channels,
                             int frequency, MonoBoolean threeD, MonoBoolean stream)
{
    AudioClip& clip = Clip(self);
    // The temporary string lives only until this call ends, so the name pointer is valid for the
    // duration of InitPCMReader and no longer.
    clip.InitPCMReader(ScriptingStringToStdString(name).c_str(), lengthSamples, (int16_t)channels, frequency,
                       threeD != 0, stream != 0);
}

// The kit's mixer thread takes a slot of the scripting thread table for a
// clip's reader while it runs; with every slot taken the reader is skipped
// (logged once until a slot is found again).
class ClipReaderThreadSlot
{
public:
    explicit ClipReaderThreadSlot(AudioClip& clip)
    {
        // One flag is shared by all clips and threads. It is atomic because several threads may
        // fail at once: exchange returns the old value, so only the thread that turns false into
        // true logs the error. A successful attach clears it and so arms the message again.
        static std::atomic<bool> s_ClipReaderAttachFailureLogged{false};
        // The main thread already belongs to the scripting runtime. Returning early keeps the
        // defaults, ready but not attached, so the destructor leaves the thread alone.
        if (CurrentThreadIsMainThread())
            return;
        m_Attached = AttachCurrentThreadToScripting(mono_get_root_domain()) != 0;
        m_Ready = m_Attached;
        if (m_Attached)
            s_ClipReaderAttachFailureLogged = false;
        else if (!s_ClipReaderAttachFailureLogged.exchange(true))
            ErrorString(FormatString("The audio mixer thread cannot read the audio clip %s from its script: every "
                                     "scripting thread slot is taken",
                                     clip.GetName()));
    }
    // Detaches only what the constructor attached; detaching the main thread would cut it off from
    // the runtime.
    ~ClipReaderThreadSlot()
    {
        if (m_Attached)
            DetachCurrentThreadFromScripting();
    }
    bool Ready() const { return m_Ready; }

private:
    // Two flags are needed because the main thread is ready without being attached. On other
    // threads they agree: both true after a successful attach, both false when no slot was free.
    bool m_Attached = false;
    bool m_Ready = true;
};

// The kit asks a script-made clip for samples: the clip's managed reader
// fills one pinned array of the block's size, copied into the kit's buffer.
void ReadScriptClip(AudioClip& clip, float* data, int count)
{
    // Must come before anything that touches managed memory and stay alive to the end of the
    // function, because its destructor may detach the thread.
    ClipReaderThreadSlot slot(clip);
    if (!slot.Ready())
    {
        // The kit's buffer is filled on every path, so a skipped read is heard as silence and not
        // as whatever the buffer held before.
        std::fill(data, data + count, 0.0f);
        return;
    }
    AudioManager* manager = GetAudioManagerIfExists();
    // A missing manager and a pool that returns no array end the same way, with a block of
    // silence.
    auto array = manager ? (ScriptingArrayPtr)manager->GetScriptBufferPool().GetClipReadArray(count) : nullptr;
    if (!array)
    {
        std::fill(data, data + count, 0.0f);
        return;
    }
    // This raw pointer is used again after the managed call, which may run a collection. That
    // works only because the array is pinned and cannot move.
    float* samples = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
    // Clears what an earlier read may have left in the array, so samples the script does not write
    // come out as silence.
    std::fill(samples, samples + count, 0.0f);
    ScriptingInvocation invocation("KorvaEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
    invocation.object = GetOrCreateManagedWrapper(&clip);
    invocation.objectInstanceIDContextForException = clip.GetInstanceID();
    invocation.arguments.AddArray(array);
    ScriptingExceptionPtr exception = nullptr;
    // The exception is caught in a local and does not stop the function: the copy below still
    // runs, so a reader that throws halfway delivers the samples written so far and zeros for the
    // rest.
    invocation.Invoke(&exception);
    std::copy(samples, samples + count, data);
}

// Tells the clip's script where reading continues, under the same thread rule as ReadScriptClip.
// There is no buffer to fill, so when no slot is free it simply returns and the script is not told
// of the new position.
void SetScriptClipPosition(AudioClip& clip, int position)
{
    ClipReaderThreadSlot slot(clip);
    if (!slot.Ready())
        return;
    // The managed method is named by strings, so renaming it on the managed side breaks this call
    // without a compile error.
    ScriptingInvocation invocation("KorvaEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
    invocation.object = GetOrCreateManagedWrapper(&clip);
    invocation.objectInstanceIDContextForException = clip.GetInstanceID();
    invocation.arguments.AddInt(position);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

void RegisterAudioClipCreationInternalCalls()
{
    // Hands the clip class its way back into scripts. The hooks are set on the class and not on a
    // clip, so one pair serves all script-made clips, and each call says which clip it is for.
    AudioClip::SetScriptReaderHooks(&ReadScriptClip, &SetScriptClipPosition);
    AUDIO_CALL(AudioClip, Construct_Internal);
    AUDIO_CALL(AudioClip, Init_Internal);
}
