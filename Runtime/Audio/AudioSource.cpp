/*
 * Plays an audio clip, or a script filter's unit when there is no clip, on one main channel, and
 * any number of one-shots on channels of their own. These channels feed the dry group; unless
 * effects are bypassed, that group sits in the wet group, which carries the game object's filters
 * and leads to one of four manager groups. Setters store a value and push it to the live channels,
 * and ApplyParameters replays the stored values onto a new one. Play and PlayOneShot set up the
 * groups first, then configure the channel, and set its pause state last. UpdateSource refreshes
 * pose, velocity and distance effects, while Stop and ChannelStopped take the source off the
 * manager's lists once nothing plays.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioComponentSupport.h"
#include "Runtime/Audio/AudioFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Core/BaseClasses/IPhysics.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

namespace
{
// Leaves a single key at time 0, so the curve reads as a constant. The old keys are cleared
// directly in the key array, so the caches are reset afterwards.
void SetOneKey(AnimationCurve& curve, float value)
{
    curve.GetKeys().clear();
    curve.AddKey(Keyframe(0.0f, value));
    curve.ResetCaches();
}

Vector ToKit(const Vector3f& v)
{
    return Vector{v.x, v.y, v.z};
}

// Velocity update from the game object: fixed step when it or a parent has
// a rigidbody, else per frame.
int ResolveMode(const Korva::Component& c)
{
    // The walk starts at the object itself and ends at the first rigidbody found. The result 1
    // makes FixedUpdate drive the source and 2 makes Update drive it; an object without a
    // transform gets 2.
    for (Transform* t = AudioTransformOf(c); t; t = t->GetFather())
    {
        Korva::GameObject* go = t->GetGameObjectPtr();
        if (go && go->FindComponentDerivedFrom(kAudioRigidbodyClassID))
            return 1;
    }
    return 2;
}
} // namespace

void AudioSource::InitializeClass()
{
    // A component added to the object triggers a new pass over its filters, so a filter added
    // during play joins the chain at once. Before the wet group exists the call does nothing, and
    // Play collects the filters later.
    RegisterMessageHandler(
        GetClassIDStatic(), kDidAddComponent,
        [](Object* receiver, int, MessageArgument&) { static_cast<AudioSource*>(receiver)->ApplyFilters(); },
        kDidAddComponent.parameterClassID);
}

AudioSource::AudioSource(MemLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // A constant pan level of 1 and a spread of 0. The rolloff curve runs from 1 at time 0 to 0 at
    // time 1, where time is distance divided by the maximum distance.
    SetOneKey(m_PanLevelCustomCurve, 1.0f);
    SetOneKey(m_SpreadCustomCurve, 0.0f);
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
}

AudioSource::~AudioSource()
{
    // Detached from every kit channel before the memory goes, so the
    // rolloff callback never meets a freed source. The object's other
    // components may be gone already: they are not visited.
    m_Destroying = true;
    CleanupAudio();
    if (AudioManager* m = GetAudioManagerIfExists())
        m->RemoveSource(*this);
}

void AudioSource::Reset()
{
    // The code below writes fields only. A channel that is already live keeps its settings until
    // ApplyParameters or a setter runs.
    Super::Reset();
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = false;
    m_Mute = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = 0;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_RolloffCustomCurve.GetKeys().clear();
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    m_RolloffCustomCurve.ResetCaches();
    SetOneKey(m_PanLevelCustomCurve, 1.0f);
    SetOneKey(m_SpreadCustomCurve, 0.0f);
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::max(0.0f, std::min(m_Volume, 1.0f));
    // Tested before the clamp, because comparisons with NaN are false: NaN would come out of the
    // next line as -3, and infinity as 3. Both become the normal pitch of 1 instead.
    if (!std::isfinite(m_Pitch))
        m_Pitch = 1.0f;
    m_Pitch = std::max(-3.0f, std::min(m_Pitch, 3.0f));
    m_Priority = std::max(0, std::min(m_Priority, 255));
    m_DopplerLevel = std::max(0.0f, std::min(m_DopplerLevel, 5.0f));
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Derived from the minimum, so it must follow the minimum's own clamp. A minimum of 1 gives a
    // maximum of at least 1.000001; for large values the addend is lost to float rounding, so code
    // that divides by the range must still accept zero, as CalculateRolloff does.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);
    m_Pan2D = std::max(-1.0f, std::min(m_Pan2D, 1.0f));
}

void AudioSource::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Only a source already with the manager pushes its loaded values now. Any other source has
    // them applied when Play runs ApplyParameters.
    if (IsAddedToManager())
    {
        SetupGroups();
        ApplyParameters();
    }
}

void AudioSource::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Mode 1 keeps the kit groups. After any other mode the pointers are null, and the next
    // SetupGroups creates new groups.
    if (mode != 1)
        ReleaseGroups();
}

void AudioSource::ReleaseGroups()
{
    // The pointer is cleared even when the release fails, so SetupGroups makes a new group rather
    // than reusing the old one.
    for (ChannelGroup** group : {&m_WetGroup, &m_DryGroup})
        if (*group)
        {
            Result r = (*group)->release();
            if (r != kOK)
                ErrorStringObject(AudioKit::ResultText(r), GetInstanceID());
            *group = nullptr;
        }
}

void AudioSource::AddToManager()
{
    // Seeds the position that the velocity is measured from. With a stale origin, an object placed
    // at x = 100 would report a speed of 5000 on its first update at 50 updates per second.
    m_LastPosition = AudioTransformOf(*this) ? AudioTransformOf(*this)->GetPosition() : Vector3f();
    if (m_PlayOnAwake && !IsPlaying())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    if (AudioManager* m = GetAudioManagerIfExists())
        m->RemoveSource(*this);
}

// Turns a channel's user data back into its source. The main channel stores the source pointer
// itself; a one-shot stores its record's address with the lowest bit set, which alignment leaves
// free: 0x1001 means the record at 0x1000. Null, which Stop writes, comes back as null.
AudioSource* AudioSource::GetSourceFromChannelUserData(void* userData)
{
    auto bits = reinterpret_cast<uintptr_t>(userData);
    if (bits & 1)
        return reinterpret_cast<OneShot*>(bits & ~uintptr_t(1))->source;
    return static_cast<AudioSource*>(userData);
}

// Creates whichever groups are missing and links them to match the bypass and ignore flags. It can
// be called repeatedly, and the flag setters rely on this to reroute live sound. Without an audio
// system it does nothing.
void AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || !manager->HasSystem())
        return;
    System* system = manager->GetSystem();
    auto check = [](Result r)
    {
        if (r != kOK)
            ErrorString(AudioKit::ResultText(r));
    };
    if (!m_DryGroup)
        check(system->createChannelGroup("Dry Group", &m_DryGroup));
    if (!m_WetGroup)
        check(system->createChannelGroup("Wet Group", &m_WetGroup));
    // If one creation failed, routing is skipped. The group that was made is kept, and the next
    // call tries only the missing one.
    if (!m_DryGroup || !m_WetGroup)
        return;
    // Two independent flags choose one of four manager groups: with or without listener effects,
    // and following or ignoring the listener volume.
    ChannelGroup* target = !m_BypassListenerEffects
                               ? (m_IgnoreListenerVolume ? manager->GetChannelGroupFXIgnoreVolume()
                                                         : manager->GetChannelGroupFXUseVolume())
                               : (m_IgnoreListenerVolume ? manager->GetChannelGroupNoFXIgnoreVolume()
                                                         : manager->GetChannelGroupNoFXUseVolume());
    ChannelGroup* parent = nullptr;
    m_DryGroup->getParentGroup(&parent);
    // Bypassed, the dry group hangs directly under the target and sound no longer passes through
    // the wet group, where the filters are. The wet group itself is kept, so the bypass can be
    // undone without collecting the filters again.
    if (m_BypassEffects)
    {
        if (parent != target)
            check(target->addGroup(m_DryGroup));
        DSP* head = nullptr;
        m_WetGroup->getDSPHead(&head);
        if (head)
            check(head->disconnectAll(false, true));
    }
    else
    {
        if (parent != m_WetGroup)
            check(m_WetGroup->addGroup(m_DryGroup));
        // Done without a parent check: the listener flags may have changed the target while the
        // dry group stayed in place, and an earlier bypass may have disconnected the wet group's
        // head.
        check(target->addGroup(m_WetGroup));
    }
    // Reverb is set per channel, not per group, so it goes to each live channel here. PlayOneShot
    // sets the same values itself, because its channel is not in m_OneShots when it calls this
    // method.
    ReverbChannelProperties reverb{0, m_BypassReverbZones ? -10000 : 0, 0, nullptr};
    if (!m_Channel.isNull())
        m_Channel.setReverbProperties(&reverb);
    for (auto& shot : m_OneShots)
        shot->channel.setReverbProperties(&reverb);
}

// Runs one setting over the main channel and the one-shots. The callback is a plain function
// pointer, so it cannot capture and gets the source as an argument. The scale matters for volume
// only: a source volume of 0.5 and a one-shot scale of 0.4 give 0.2.
void AudioSource::ForEachChannel(void (*apply)(Channel& channel, AudioSource& source, float scale))
{
    if (!m_Channel.isNull())
        apply(m_Channel, *this, 1.0f);
    for (auto& shot : m_OneShots)
        apply(shot->channel, *this, shot->volumeScale);
}

void AudioSource::ApplyParameters()
{
    ForEachChannel([](Channel& c, AudioSource& s, float)
                   { c.set3DConeSettings(s.m_ConeInsideAngle, s.m_ConeOutsideAngle, s.m_ConeOutsideVolume); });
    // Play has already called this to obtain the dry group. This second call is what gives the
    // newly made channel its reverb setting.
    SetupGroups();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // The minimum goes first because SetMaxDistance clamps against it. With fields of 10 and 5,
    // the maximum becomes 10.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan2D);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    AudioClip* clip = m_AudioClip;
    // Applies only with a clip. The channel of a played script filter gets its mode in Play.
    if (clip && !m_Channel.isNull())
        m_Channel.setMode(clip->Is3D() ? kMode3D : kMode2D);
}

// Resumes a paused channel in place, or stops a running one and starts again, or starts fresh. A
// disabled source only warns.
void AudioSource::Play(double delay)
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || manager->IsAudioDisabled())
        return;
    if (!GetEnabled() || !IsGameObjectActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    SetupGroups();
    AudioClip* clip = m_AudioClip;
    // This returns before anything is stopped, so a channel that is still playing carries on when
    // the clip is not ready.
    if (clip && !clip->IsReadyToPlay())
        return;
    if (!m_Channel.isNull())
    {
        bool paused = false;
        if (m_Channel.getPaused(&paused) == kOK)
        {
            m_Channel.setChannelGroup(m_DryGroup);
            // Resuming keeps the channel with its position and scheduled times, and the delay
            // argument is not used. If getPaused fails or the channel is running, control falls
            // through to Stop and a new channel.
            if (paused)
            {
                ApplyParameters();
                bool hold = manager->GetPause() && !m_IgnoreListenerPause;
                m_Channel.setPaused(hold);
                if (hold)
                    manager->AddPaused(*this);
                else
                    manager->AddPlaying(*this);
                return;
            }
        }
        // One-shots keep sounding through a restart. Stopping also frees a played filter unit, so
        // it can be picked up again below.
        Stop(false);
    }
    if (clip)
        m_Channel = clip->CreateChannel();
    else if (Korva::GameObject* go = GetGameObjectPtr())
    {
        // Without a clip the first filter of the object plays as the sound,
        // when it is a script's.
        std::vector<DSP*> dsps;
        CollectFilterDSPs(*go, dsps, true);
        if (!dsps.empty())
        {
            AudioScriptFilter* filter = AudioScriptFilter::FromDSP(dsps.front());
            if (filter)
            {
                // The unit learns its player so that it can stop this source when it goes.
                // Recording it in m_PlayedFilterDSP makes ApplyFilters skip it; otherwise the same
                // unit would be both the sound and an effect on that sound.
                filter->SetPlayer(this);
                m_PlayedFilterDSP = dsps.front();
                // The unit may still sit in the wet group from an earlier pass, so it leaves that
                // chain before being played.
                m_PlayedFilterDSP->remove();
                Channel channel;
                Result r = manager->GetSystem()->playDSP(-1, m_PlayedFilterDSP, true, &channel);
                if (r != kOK)
                    ErrorStringObject(AudioKit::ResultText(r), GetInstanceID());
                else
                {
                    m_Channel = channel;
                    // Set here because ApplyParameters chooses a mode only when there is a clip.
                    m_Channel.setMode(kMode3D);
                }
            }
            else
                WarningStringObject(FormatString("Only custom filters can be played. Please add a custom filter or an "
                                                 "audioclip to the audiosource (%s).",
                                                 go->GetName()),
                                    GetInstanceID());
        }
    }
    if (m_Channel.isNull())
        return;
    // From here the order matters: the groups, filters, user data, parameters and 3D pose are all
    // in place before the last line may let the channel sound.
    m_Channel.setChannelGroup(m_DryGroup);
    ApplyFilters();
    m_Channel.setUserData(this);
    ApplyParameters();
    UpdateSource();
    // Starts at the stored position, so a position set while silent takes effect here.
    // ChannelStopped sets it back to 0 when a channel ends; Stop leaves it as it is.
    m_Channel.setPosition(m_SamplePosition, kTimeUnitPCM);
    manager->ScheduleSource(*this, delay);
    m_Paused = false;
    // Under a listener pause the channel stays held unless the source ignores that pause. m_Paused
    // is false, so IsPlaying still reports the source as playing.
    bool hold = manager->GetPause() && !m_IgnoreListenerPause;
    m_Channel.setPaused(hold);
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || manager->IsAudioDisabled())
        return;
    if (!GetEnabled() || !IsGameObjectActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    SetupGroups();
    if (!clip.IsReadyToPlay())
        return;
    Channel channel = clip.CreateChannel();
    if (channel.isNull())
        return;
    auto shot = std::make_unique<OneShot>();
    shot->channel = channel;
    shot->clip = &clip;
    shot->volumeScale = volumeScale;
    shot->source = this;
    channel.setChannelGroup(m_DryGroup);
    // The address stays valid when m_OneShots grows or shrinks, because the vector moves the
    // unique_ptr and not the record it owns.
    channel.setUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot.get()) | 1));
    channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    channel.set3DDopplerLevel(m_DopplerLevel);
    // The settings are written to the channel directly, because the setters reach only channels
    // already in m_OneShots. A pitch of 2 on a 44100 Hz clip gives 88200.
    channel.setFrequency(m_Pitch * (float)clip.GetFrequency());
    channel.setPriority(m_Priority);
    channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    channel.setPan(m_Pan2D);
    channel.setVolume(m_Volume * volumeScale);
    // A one-shot never loops, even when the source does; SetLoop keeps the same rule.
    channel.setMode(kModeLoopOff);
    channel.setMute(m_Mute);
    ReverbChannelProperties reverb{0, m_BypassReverbZones ? -10000 : 0, 0, nullptr};
    channel.setReverbProperties(&reverb);
    // Stored before UpdateSource, whose loop over m_OneShots gives this channel its pose while it
    // is still being prepared.
    m_OneShots.push_back(std::move(shot));
    UpdateSource();
    channel.setPaused(manager->GetPause() && !m_IgnoreListenerPause);
    // A source whose main channel waits in the paused list stays there: the
    // end of the listener pause plays it again and then unpauses its
    // one-shots with the playing ones. Any other source joins the playing
    // list, whose one-shots the end of the pause unpauses.
    const std::vector<AudioSource*>& waiting = manager->GetPausedSources();
    if (std::find(waiting.begin(), waiting.end(), this) == waiting.end())
        manager->AddPlaying(*this);
}

// The filters of the game object, in component order, into the wet group.
void AudioSource::ApplyFilters()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !m_WetGroup)
        return;
    std::vector<DSP*> dsps;
    CollectFilterDSPs(*go, dsps);
    for (DSP* dsp : dsps)
    {
        if (dsp == m_PlayedFilterDSP)
            continue;
        // Taking a unit out before adding it makes repeated calls rebuild the chain in component
        // order instead of adding a unit twice. If the removal fails, the add is not tried.
        if (dsp->remove() != kOK || m_WetGroup->addDSP(dsp) != kOK)
            ErrorStringObject("Could not attach an audio filter to its source", GetInstanceID());
    }
}

// A channel of this source ended by itself or was taken by the kit (the
// kit's end callback, through the manager): the main channel is forgotten
// with its scheduled times and played filter, a one-shot's record is freed.
// When nothing plays any more the source leaves the manager's lists.
void AudioSource::ChannelStopped(const Channel& channel)
{
    if (!m_Channel.isNull() && channel == m_Channel)
    {
        m_HasScheduledStart = m_HasScheduledEnd = false;
        m_Channel.stop();
        m_Channel = Channel();
        m_SamplePosition = 0; // the next start begins at the clip's start
        ReleasePlayedFilter();
    }
    else
    {
        auto shot = std::find_if(m_OneShots.begin(), m_OneShots.end(),
                                 [&](const std::unique_ptr<OneShot>& s) { return s->channel == channel; });
        // A channel that is neither the main one nor a known one-shot changes nothing, and the
        // manager's lists stay as they are.
        if (shot == m_OneShots.end())
            return;
        (*shot)->channel.stop();
        m_OneShots.erase(shot);
    }
    if (m_Channel.isNull() && m_OneShots.empty())
    {
        DetachFilters();
        if (AudioManager* m = GetAudioManagerIfExists())
            m->RemoveSource(*this);
    }
}

void AudioSource::Stop(bool stopOneShots)
{
    if (!m_Channel.isNull())
    {
        // Cleared before the stop, so an end callback for this channel finds no source and cannot
        // run ChannelStopped in the middle of this method.
        m_Channel.setUserData(nullptr);
        m_Channel.stop();
    }
    m_Channel = Channel();
    m_HasScheduledStart = m_HasScheduledEnd = false;
    if (stopOneShots)
    {
        for (auto& shot : m_OneShots)
        {
            // The same order matters more here: ChannelStopped erases from m_OneShots, which would
            // break the loop walking it.
            shot->channel.setUserData(nullptr);
            shot->channel.stop();
        }
        m_OneShots.clear();
    }
    ReleasePlayedFilter();
    // Remaining one-shots still sound through the wet group, so the filters and the place in the
    // manager's lists are given up only when none are left.
    if (m_OneShots.empty())
    {
        DetachFilters();
        if (AudioManager* m = GetAudioManagerIfExists())
            m->RemoveSource(*this);
    }
}

void AudioSource::ReleasePlayedFilter()
{
    if (!m_PlayedFilterDSP)
        return;
    m_PlayedFilterDSP->remove();
    // The unit forgets its player, so its later release does not stop a source that no longer
    // plays it. It is now in no chain; since ApplyFilters no longer skips it, the next pass can
    // add it as an ordinary filter.
    if (AudioScriptFilter* filter = AudioScriptFilter::FromDSP(m_PlayedFilterDSP))
        filter->SetPlayer(nullptr);
    m_PlayedFilterDSP = nullptr;
}

// The object's existing filter units leave the source's chain.
void AudioSource::DetachFilters()
{
    Korva::GameObject* go = m_Destroying ? nullptr : GetGameObjectPtr();
    if (!go || !m_WetGroup)
        return;
    std::vector<DSP*> dsps;
    CollectFilterDSPs(*go, dsps, false);
    for (DSP* dsp : dsps)
        if (dsp->remove() != kOK)
            ErrorStringObject("Could not detach an audio filter from its source", GetInstanceID());
}

void AudioSource::Pause()
{
    // Marks a pause asked for on this source, as opposed to one imposed by the listener. The
    // channel is kept so that Play can resume it, and one-shots are not paused.
    m_Paused = true;
    if (!m_Channel.isNull())
        m_Channel.setPaused(true);
}

bool AudioSource::IsPlaying() const
{
    bool playing = false, paused = false;
    Channel channel = m_Channel;
    if (!channel.isNull() && channel.isPlaying(&playing) == kOK && playing)
    {
        channel.getPaused(&paused);
        // A channel held only by the listener pause counts as playing; one paused through Pause
        // does not, even while the listener is paused too. One-shots are not considered.
        return !paused || (GetAudioManagerIfExists() && GetAudioManagerIfExists()->GetPause() && !m_Paused);
    }
    return false;
}

void AudioSource::PauseOneShots(bool paused)
{
    for (auto& shot : m_OneShots)
        shot->channel.setPaused(paused);
}

void AudioSource::SetScheduledStartTime(double time)
{
    AudioManager* m = GetAudioManagerIfExists();
    if (!m || m_Channel.isNull())
        return;
    int rate = m->GetOutputSampleRate();
    uint64_t start = 0, end = 0;
    // Start and end are written as a pair, so the current end is read first and passed back
    // unchanged.
    m_Channel.getDelay(&start, &end);
    // Times on the DSP clock leave out the listener pause; the channel's
    // ticks count it.
    m_Channel.setDelay(AudioManager::AddTicks(AudioManager::SecondsToTicks(time, rate), m->GetPausedTicks()), end);
    // ShiftScheduledTimes moves only the times flagged this way.
    m_HasScheduledStart = true;
}

void AudioSource::SetScheduledEndTime(double time)
{
    AudioManager* m = GetAudioManagerIfExists();
    if (!m || m_Channel.isNull())
        return;
    int rate = m->GetOutputSampleRate();
    uint64_t start = 0, end = 0;
    m_Channel.getDelay(&start, &end);
    m_Channel.setDelay(start, AudioManager::AddTicks(AudioManager::SecondsToTicks(time, rate), m->GetPausedTicks()));
    m_HasScheduledEnd = true;
}

// Moves the scheduled times by a signed number of ticks. A zero time means none is set and stays
// zero, since shifting it would turn it into a real time. The cast relies on unsigned wrap-around
// for a negative delta: 1000 shifted by -100 becomes 900.
void AudioSource::ShiftScheduledTimes(int64_t delta)
{
    uint64_t start = 0, end = 0;
    if (m_Channel.getDelay(&start, &end) != kOK)
        return;
    if (m_HasScheduledStart && start)
        start = AudioManager::AddTicks(start, (uint64_t)delta);
    if (m_HasScheduledEnd && end)
        end = AudioManager::AddTicks(end, (uint64_t)delta);
    m_Channel.setDelay(start, end);
}

void AudioSource::CleanupAudio()
{
    // Must come before the groups are released: DetachFilters, called from Stop, does nothing
    // without a wet group, and the filter units have to leave it first.
    Stop(true);
    ReleaseGroups();
}

float AudioSource::GetSecPosition() const
{
    AudioClip* clip = m_AudioClip;
    int frequency = clip ? clip->GetFrequency() : 0;
    // Sample 22050 at 44100 Hz is 0.5 seconds. No clip, or a frequency of zero, gives 0 and avoids
    // the division.
    return frequency > 0 ? (float)GetSamplePosition() / (float)frequency : 0.0f;
}

void AudioSource::SetSecPosition(float seconds)
{
    AudioClip* clip = m_AudioClip;
    // Without a clip there is no rate to convert with, so the call is ignored. Negative times and
    // NaN also fail this test.
    if (clip && seconds >= 0.0f)
    {
        // A time past the 32-bit sample range stays past the clip's end.
        double samples = (double)seconds * (double)clip->GetFrequency();
        // Converting a double beyond the unsigned range is undefined in C++, hence the test first:
        // 100000 seconds at 48000 Hz is 4.8 billion samples and becomes UINT32_MAX.
        SetSamplePosition(samples >= 4294967295.0 ? UINT32_MAX : (unsigned)samples);
    }
}

unsigned AudioSource::GetSamplePosition() const
{
    unsigned position = m_SamplePosition;
    Channel channel = m_Channel;
    if (!channel.isNull())
        channel.getPosition(&position, kTimeUnitPCM);
    return position;
}

void AudioSource::SetSamplePosition(unsigned position)
{
    // Stored as well as pushed, because Play starts the next channel from this field.
    m_SamplePosition = position;
    if (!m_Channel.isNull())
        m_Channel.setPosition(position, kTimeUnitPCM);
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Setting the same clip again does not interrupt playback. A different clip stops the main
    // channel and the one-shots.
    if ((AudioClip*)m_AudioClip == clip)
        return;
    Stop(true);
    m_AudioClip = clip;
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::max(0.0f, std::min(volume, 1.0f));
    ForEachChannel([](Channel& c, AudioSource& s, float scale) { c.setVolume(s.m_Volume * scale); });
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        ErrorStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        ErrorStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    // Any finite value is kept as given; the -3 to 3 limit is applied in CheckConsistency. A
    // rejected value leaves the old pitch in place.
    m_Pitch = pitch;
    ForEachChannel(
        [](Channel& c, AudioSource& s, float)
        {
            Sound* sound = nullptr;
            float frequency = 0;
            // The pitch multiplies the sound's default frequency, not the channel's current one,
            // so repeated calls do not build up: 1.5 on 44100 gives 66150 each time. A channel
            // that reports no sound keeps its frequency.
            if (c.getCurrentSound(&sound) == kOK && sound &&
                sound->getDefaults(&frequency, nullptr, nullptr, nullptr) == kOK)
                c.setFrequency(s.m_Pitch * frequency);
        });
}

void AudioSource::SetPan(float pan)
{
    m_Pan2D = std::max(-1.0f, std::min(pan, 1.0f));
    ForEachChannel([](Channel& c, AudioSource& s, float) { c.setPan(s.m_Pan2D); });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::max(0, std::min(priority, 255));
    ForEachChannel([](Channel& c, AudioSource& s, float) { c.setPriority(s.m_Priority); });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([](Channel& c, AudioSource& s, float) { c.setMute(s.m_Mute); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (!m_Channel.isNull())
        m_Channel.setMode(m_Loop ? kModeLoopNormal : kModeLoopOff);
    for (auto& shot : m_OneShots)
        shot->channel.setMode(kModeLoopOff);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    ForEachChannel([](Channel& c, AudioSource& s, float) { c.set3DMinMaxDistance(s.m_MinDistance, s.m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachChannel([](Channel& c, AudioSource& s, float) { c.set3DMinMaxDistance(s.m_MinDistance, s.m_MaxDistance); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::max(0.0f, std::min(level, 5.0f));
    ForEachChannel([](Channel& c, AudioSource& s, float) { c.set3DDopplerLevel(s.m_DopplerLevel); });
}

float AudioSource::GetPanLevel() const
{
    // Reads the first key only, so for a distance curve this is the value at its start.
    return m_PanLevelCustomCurve.GetKeyCount() ? m_PanLevelCustomCurve.GetKey(0).value : 1.0f;
}

void AudioSource::SetPanLevel(float level)
{
    // Replaces a distance curve with one constant value.
    SetOneKey(m_PanLevelCustomCurve, std::max(0.0f, std::min(level, 1.0f)));
}

float AudioSource::GetSpread() const
{
    return m_SpreadCustomCurve.GetKeyCount() ? m_SpreadCustomCurve.GetKey(0).value * 360.0f : 0.0f;
}

void AudioSource::SetSpread(float spread)
{
    // The curve stores spread as a fraction of a full circle: 90 degrees is kept as 0.25, and
    // UpdateSource multiplies by 360 again.
    SetOneKey(m_SpreadCustomCurve, std::max(0.0f, std::min(spread, 360.0f)) / 360.0f);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    SetupGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    SetupGroups();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    SetupGroups();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    m_IgnoreListenerVolume = ignore;
    SetupGroups();
}

void AudioSource::GetOutputData(float* samples, int count, int channel)
{
    // Without a main channel the buffer is left untouched, so the caller must not expect it to be
    // filled. One-shots are not part of the result.
    if (!m_Channel.isNull())
        m_Channel.getWaveData(samples, count, channel);
}

void AudioSource::GetSpectrumData(float* samples, int count, int channel, int window)
{
    if (!m_Channel.isNull())
        m_Channel.getSpectrum(samples, count, channel, window);
}

float AudioSource::CalculateRolloff(float distance) const
{
    // Gathers what the static overload needs, so that one works without a source. The curve is
    // copied only in mode 2, and the scale is 1 without a manager.
    RolloffInputs in{m_RolloffMode, m_MinDistance, m_MaxDistance,
                     GetAudioManagerIfExists() ? GetAudioManagerIfExists()->GetRolloffScale() : 1.0f, AnimationCurve()};
    if (m_RolloffMode == 2)
        in.curve = m_RolloffCustomCurve;
    return CalculateRolloff(in, distance);
}

float AudioSource::CalculateRolloff(const RolloffInputs& in, float distance)
{
    float gain;
    switch (in.mode)
    {
    case 0: // logarithmic: the minimum distance over the (scaled) distance
    {
        float d = distance;
        // The scale stretches only the part beyond the minimum distance. With minimum 1, scale 2
        // and distance 3, d is 5 and the gain 0.2 instead of a third. Inside the minimum the ratio
        // exceeds 1 and the final clamp makes it full gain.
        if (d > in.minDistance && in.rolloffScale != 1.0f)
            d = in.minDistance + in.rolloffScale * (d - in.minDistance);
        gain = in.minDistance / std::max(d, 0.000001f);
        break;
    }
    case 1: // linear from the minimum to the maximum distance; no range is full gain
    {
        float range = in.maxDistance - in.minDistance;
        // With a range of 1 to 5, distance 2 gives 0.75. Past the maximum the value is negative
        // and clamps to 0.
        gain = range <= 0.0f ? 1.0f : (in.maxDistance - distance) / range;
        break;
    }
    case 2: // the custom curve by distance / maximum distance
    {
        AnimationCurve curve = in.curve;
        gain = in.maxDistance > 0.0f ? curve.Evaluate(distance / in.maxDistance) : 1.0f;
        break;
    }
    default: // a mode this engine does not know attenuates nothing
        gain = 1.0f;
        break;
    }
    // Must precede the clamp, which would turn positive infinity into full gain; here it becomes
    // silence.
    if (!std::isfinite(gain))
        gain = 0.0f;
    return std::max(0.0f, std::min(gain, 1.0f));
}

void AudioSource::ResolveVelocityUpdateMode()
{
    // Mode 0 means undecided. The choice is stored, so a rigidbody added later changes nothing
    // until the field is 0 again.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = ResolveMode(*this);
}

void AudioSource::Update()
{
    ResolveVelocityUpdateMode();
    // Update and FixedUpdate test for different modes, so only one of them drives the source and
    // m_LastPosition advances at a single rate.
    if (m_VelocityUpdateMode == 2)
        UpdateSource();
}

void AudioSource::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateSource();
}

// The source's 3D state for this frame: its pose and velocity, and what the
// distance to the active listener gives its channels. Ended channels are
// dropped by the kit's end callback (ChannelStopped), so only live ones are
// left here.
void AudioSource::UpdateSource()
{
    if (!GetEnabled() || !IsGameObjectActive())
        return;
    Transform* t = AudioTransformOf(*this);
    if (!t)
        return;
    ChannelFrame frame;
    Vector3f position = t->GetPosition();
    // A rigid body on the object gives its own velocity; anything else
    // moves by its position's change over the frame.
    Vector3f velocity;
    Korva::GameObject* owner = GetGameObjectPtr();
    Korva::Component* body = owner ? owner->FindComponentDerivedFrom(kAudioRigidbodyClassID) : nullptr;
    if (IPhysics* physics = body ? GetPhysicsInterface() : nullptr)
        velocity = physics->GetRigidbodyVelocity(*body);
    else
    {
        // Moving 0.5 units with an inverse delta of 50 gives a speed of 25. Without a time manager
        // the velocity is zero.
        float inv = GetTimeManagerPtr() ? GetTimeManagerPtr()->GetInvDeltaTime() : 0.0f;
        velocity = Vector3f((position.x - m_LastPosition.x) * inv, (position.y - m_LastPosition.y) * inv,
                            (position.z - m_LastPosition.z) * inv);
    }
    // Stored only after the velocity has been taken from the old value, and also when physics
    // supplied the velocity.
    m_LastPosition = position;
    Vector3f forward = t->TransformDirection(Vector3f(0, 0, 1));
    frame.position = ToKit(position);
    frame.velocity = ToKit(velocity);
    frame.forward = ToKit(forward);
    // Pan level and spread follow the distance to the active listener.
    float distance = 0.0f;
    AudioManager* manager = GetAudioManagerIfExists();
    if (AudioListener* listener = manager ? manager->GetActiveListener() : nullptr)
        if (Transform* lt = AudioTransformOf(*listener))
        {
            Vector3f lp = lt->GetPosition();
            float dx = lp.x - position.x, dy = lp.y - position.y, dz = lp.z - position.z;
            distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    frame.haveListener = manager && manager->GetActiveListener();
    // At distance 50 with a maximum of 500 this is 0.1. It can exceed 1, which curveAt holds to
    // the curve's last key.
    float relative = m_MaxDistance > 0.0f ? distance / m_MaxDistance : 0.0f;
    // A curve of one key is that key's value; a longer one is read at the
    // relative distance, held inside its time range.
    auto curveAt = [relative](AnimationCurve& curve)
    {
        int keys = curve.GetKeyCount();
        if (keys == 0)
            return 0.0f;
        if (keys == 1)
            return curve.GetKey(0).value;
        float t = std::max(curve.GetKey(0).time, std::min(relative, curve.GetKey(keys - 1).time));
        return curve.Evaluate(t);
    };
    frame.panLevel = std::max(0.0f, std::min(curveAt(m_PanLevelCustomCurve), 1.0f));
    frame.spread = std::max(0.0f, std::min(curveAt(m_SpreadCustomCurve), 1.0f)) * 360.0f;
    // A low-pass filter on the object with a distance curve follows the
    // listener's distance.
    if (frame.haveListener)
        if (Korva::GameObject* go = GetGameObjectPtr())
            if (auto* lowPass = static_cast<AudioLowPassFilter*>(
                    go->FindComponentDerivedFrom(AudioLowPassFilter::GetClassIDStatic())))
                if (lowPass->m_LowpassLevelCustomCurve.GetKeyCount() > 1)
                {
                    // Curve value 0 gives 22000, 0.5 gives 11005 and 1 gives 10. This overwrites
                    // the filter's cutoff on each pass, which is why a curve with fewer than two
                    // keys is left out and the filter's own cutoff stands.
                    lowPass->m_CutoffFrequency = 22000.0f - 21990.0f * curveAt(lowPass->m_LowpassLevelCustomCurve);
                    lowPass->Update();
                }
    frame.withClip = (AudioClip*)m_AudioClip != nullptr;
    if (!m_Channel.isNull())
        UpdateChannel(m_Channel, frame);
    for (auto& shot : m_OneShots)
        UpdateChannel(shot->channel, frame);
}

// One channel given the frame's 3D state; a handle the kit no longer knows
// is left alone.
void AudioSource::UpdateChannel(Channel& channel, const ChannelFrame& frame)
{
    bool playing = false;
    // Only an invalid handle ends the call; a valid channel that is not playing yet still gets its
    // pose, which Play and PlayOneShot depend on.
    if (channel.isPlaying(&playing) == kErrInvalidHandle)
        return;
    // Local copies, because the const frame is shared by all of the source's channels and the kit
    // is handed pointers.
    Vector position = frame.position, velocity = frame.velocity, forward = frame.forward;
    channel.set3DConeOrientation(&forward);
    channel.set3DAttributes(&position, &velocity);
    // Without a listener there is no meaningful distance, so pan level and spread keep their
    // previous values.
    if (!frame.haveListener)
        return;
    channel.set3DPanLevel(frame.panLevel);
    if (frame.withClip)
        channel.set3DSpread(frame.spread);
}
